/*
 * Checks how a Sass variable is resolved at a given place in one stylesheet, and what a stylesheet
 * offers to other modules. A marked source is turned into scopes, then declarations, then an
 * index, and the resolvers are asked through that index for a text or for an abstract answer with
 * outcome and reason. The later tests skip the marked place and hand whole sources to the export
 * functions, ending with a walk over a small in-memory workspace that calls back into them. An
 * empty optional stands for "no static answer", which is a different result from a wrong value.
 */
#include "zavel-scss-eval/src/scss/scss_exports.hpp"
#include "zavel-scss-eval/src/scss/scss_variables.hpp"

#include "zavel-parser/src/facts.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scopes.hpp"
#include "zavel-semantic/src/sass_module_configuration.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet {
namespace {

using model::StaticValueResolutionOutcome;
using model::StaticValueResolutionReason;
using scss_variables::StaticScssResolutionSet;
using zavel_syntax::StyleDialect;

// One stylesheet with the place of a question marked by "^".
struct Sheet {
  std::string source;
  // Byte offset into `source` after the mark has been taken out, so it names the character that
  // followed the mark.
  std::size_t position = 0;
  std::vector<scopes::StaticStylesheetScope> scopes;
  std::vector<declarations::StaticStylesheetScopedVariableDeclaration> declarations;
  // Optional because it can be built only after the three members it is made from have been filled
  // in the constructor body.
  std::optional<scss_visibility::StaticScssVariableIndex> index;

  // Without a mark the question is asked at the end of the given text. For "$a: 1; ^" the mark is
  // at 7; taking it out leaves seven characters, so position 7 is the end, and the line break
  // added afterwards makes that offset a real character of the sheet.
  explicit Sheet(std::string_view marked, StyleDialect dialect = StyleDialect::Scss) {
    const std::size_t caret = marked.find('^');
    source = std::string(marked);
    if (caret != std::string_view::npos) source.erase(caret, 1);
    // Taken before the line break is appended, otherwise an unmarked sheet would be asked one
    // character further on.
    position = caret == std::string_view::npos ? source.size() : caret;
    source += '\n';  // so that a place at the end is still inside the root
    const auto facts = zavel_parser::parse::collect_style_facts(source, dialect);
    // The results are unwrapped without a check, so a sheet may be built only from a source that
    // both collectors accept. The scopes come first because the declarations are assigned to them.
    scopes = scopes::collect_static_stylesheet_scopes(source, dialect).value();
    declarations = declarations::collect_static_scss_variable_declarations(source, dialect,
                                                                           facts.variables, scopes)
                       .value();
    index.emplace(source, scopes, declarations);
  }

  // The set of active resolutions starts empty for a question and has to be empty again
  // afterwards. A resolver that enters a name must therefore take it out on each way back, also
  // where it gives up, or a later reference to that name would look like a cycle.
  std::optional<std::string> text(std::string_view name) const {
    StaticScssResolutionSet active;
    auto value = scss_variables::resolve_static_scss_variable_value_at_position(*index, name,
                                                                                position, active);
    EXPECT_TRUE(active.empty());
    return value;
  }

  // The default fuel of 128 is what FuelBoundsNestedResolution counts against; changing it moves
  // the boundary between "$v127" and "$v128" there.
  value_resolution_model::StaticStylesheetAbstractResolution abstract(std::string_view name,
                                                                      uint64_t fuel = 128) const {
    StaticScssResolutionSet active;
    auto answer = scss_variables::resolve_static_scss_variable_abstract_value_at_position(
        *index, name, position, active, fuel);
    EXPECT_TRUE(active.empty());
    return answer;
  }
};

// The cases vary place, scope and flags. A declaration counts from its end onwards, so "$a: 1; $a:
// $a + 1;" reads the earlier 1 and gives 2, while "$a: $a;" finds nothing before it. An assignment
// in a rule shadows a global variable, but one that may or may not have run, as under "@if",
// leaves the value unknown. Names treat "_" and "-" as the same character.
TEST(ScssVariables, VisibleDeclarationAtAPlace) {
  const struct {
    std::string_view source;
    std::optional<std::string> value;
  } cases[] = {
      {"$a: 1; .x { $a: 2; w: ^; }", "2"},
      {"$a: 1; .x { w: ^; $a: 2; }", "1"},
      {"$a: 1; .x { $a: 2; } ^", "1"},
      {"$a: 1; $a: 2 !default; ^", "1"},
      {"$a: 2 !default; $a: 3; ^", "3"},
      {"$a: 1 !default; ^", "1"},
      {"$a: null; $a: 2 !default; ^", "2"},  // null counts as unassigned
      {"$a: null; .x { $a: 2 !default; w: ^; }", "2"},
      // A computed value may be null: whether the default applies is unknown.
      {"$m: (a: 1); $a: map-get($m, z); $a: 2 !default; ^", std::nullopt},
      {"$a: f(1); .x { $a: 2 !default; w: ^; }", std::nullopt},
      {"$a: 1; .x { $a: 2 !default; w: ^; }", "1"},
      {".x { $a: 2 !default; w: ^; }", "2"},
      {".x { $g: 1 !global; } ^", "1"},
      {".x { w: ^; $g: 1 !global; }", std::nullopt},
      {"$a: 1^;", std::nullopt},  // not inside its own statement
      {"$a: 1; $a: $a + 1; ^", "2"},
      {"$a: $a; ^", std::nullopt},
      {"$a: $b; $b: 1; ^", std::nullopt},
      {"$a_b: 3px; $c: $a-b * 2; ^", "6px"},
      {"$s: 'x{'; $t: $s; ^", std::nullopt},
      // An assignment in a nested block changes a local variable, or a
      // global one from control flow reaching up to the root.
      {"$x: 1; @if true { $x: 2; } .b { w: ^; }", std::nullopt},
      {"$x: 1; @each $i in a b { $x: $i; } ^", std::nullopt},
      {".a { $x: 1; .b { $x: 2; } w: ^; }", std::nullopt},
      {"$x: 1; .a { $x: 2; } .b { w: ^; }", "1"},
      {"$x: 1; .a { @if true { $x: 2; } } .b { w: ^; }", "1"},
      // A "/" beside a variable divides; beside its text it would not.
      {"$a: 12px; $c: $a / 2; ^", std::nullopt},
      {"$c: 12px / 2; ^", "12px / 2"},
      {"$y: 1; $x: if(variable-exists(y), 1, 2); ^", "1"},
      {"$x: if(variable-exists(y), 1, 2); ^", "2"},
      // A loaded module may declare what this sheet does not: the test
      // stays as written.
      {"@use 'lib' as *; $x: if(variable-exists(y), 1, 2); ^", "if(variable-exists(y), 1, 2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const Sheet sheet(c.source);
    // The name asked for is picked from the source text, and the first match wins. "$a_b: 3px; $c:
    // $a-b * 2; ^" contains "$c", so it asks for "$c" and not for "$a". A new case that mentions
    // "$g", "$x:", "$c" or "$t" just as a helper would be asked about that helper.
    const std::string_view name = c.source.find("$g") != std::string_view::npos    ? "$g"
                                  : c.source.find("$x:") != std::string_view::npos ? "$x"
                                  : c.source.find("$c") != std::string_view::npos  ? "$c"
                                  : c.source.find("$t") != std::string_view::npos  ? "$t"
                                                                                   : "$a";
    EXPECT_EQ(sheet.text(name), c.value);
  }
}

// Two ways of stopping are told apart. Top comes without a rendered value, since no declaration
// could be used; Raw keeps the value's own text, as with "foo(1)", because the declaration was
// found but could not be evaluated.
TEST(ScssVariables, AbstractAnswersSayWhyTheyStopped) {
  const struct {
    std::string_view source;
    StaticValueResolutionOutcome outcome;
    StaticValueResolutionReason reason;
    std::optional<std::string> rendered;
  } cases[] = {
      {"$a: 2px + 3px; ^", StaticValueResolutionOutcome::Resolved,
       StaticValueResolutionReason::Resolved, "5px"},
      {"$a: $b; $b: 1; ^", StaticValueResolutionOutcome::Top,
       StaticValueResolutionReason::UnresolvedReference, std::nullopt},
      {"$a: $a; ^", StaticValueResolutionOutcome::Top,
       StaticValueResolutionReason::UnresolvedReference, std::nullopt},
      {"^", StaticValueResolutionOutcome::Top, StaticValueResolutionReason::UnresolvedReference,
       std::nullopt},
      // The brace test of a composite value does not look at quotes.
      {"$b: 1; $a: $b + '{'; ^", StaticValueResolutionOutcome::Raw,
       StaticValueResolutionReason::UnsupportedDynamic, "$b + '{'"},
      {"$a: foo(1); ^", StaticValueResolutionOutcome::Raw,
       StaticValueResolutionReason::UnsupportedDynamic, "foo(1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    // The sheet is a temporary that is gone after this statement, so the answer must not point
    // into its source or index.
    const auto answer = Sheet(c.source).abstract("$a");
    EXPECT_EQ(answer.outcome, c.outcome);
    EXPECT_EQ(answer.reason, c.reason);
    EXPECT_EQ(answer.rendered_value, c.rendered);
  }
}

// Builds `length` declarations in which each one after the first refers to the one before:
// chain(3) declares "$v0: 1px", "$v1: $v0" and "$v2: $v1". The highest name is therefore "$v"
// followed by length - 1.
std::string chain(int length) {
  std::string source = "$v0: 1px;\n";
  for (int i = 1; i < length; ++i) {
    source += "$v" + std::to_string(i) + ": $v" + std::to_string(i - 1) + ";\n";
  }
  return source;
}

// With 129 declarations, resolving "$v128" goes through 129 values, one more than the default fuel
// allows, and "$v127" goes through exactly 128. Testing both sides pins the limit. The text answer
// for "$v128" shows that the chain itself is resolvable and that fuel alone stopped the abstract
// one.
TEST(ScssVariables, FuelBoundsNestedResolution) {
  const Sheet sheet(chain(129));
  const auto last = sheet.abstract("$v128");
  EXPECT_EQ(last.outcome, StaticValueResolutionOutcome::Top);
  EXPECT_EQ(last.reason, StaticValueResolutionReason::FuelExhausted);
  EXPECT_EQ(sheet.abstract("$v127").rendered_value, "1px");
  EXPECT_EQ(sheet.text("$v128"), "1px");
}

TEST(ScssVariables, HostileChainsEndWithoutAnswer) {
  // Text resolution has no fuel: past its depth cap a chain gives none.
  const Sheet deep(chain(100000));
  EXPECT_EQ(deep.text("$v99999"), std::nullopt);
  EXPECT_EQ(deep.abstract("$v99999").reason, StaticValueResolutionReason::FuelExhausted);
  // Each step doubles the text; the size cap stops it.
  std::string doubling = "$d0: abcdefgh;\n";
  // "$d1" is 17 characters and "$d2" is 35, so "$dn" has 9 * 2^n - 1, which for "$d39" is nearly
  // five trillion. The 40 links are far fewer than the 129 that text resolution follows above, so
  // the depth cap cannot be what ends this.
  for (int i = 1; i < 40; ++i) {
    doubling += "$d" + std::to_string(i) + ": $d" + std::to_string(i - 1) + " $d" +
                std::to_string(i - 1) + ";\n";
  }
  EXPECT_EQ(Sheet(doubling).text("$d39"), std::nullopt);
}

// The sheet has no mark, so the tests are judged at its end, where "$top" is visible.
TEST(ScssVariables, ExistenceTestsInsideAFunctionBody) {
  const Sheet sheet("$top: 1; @function later() { @return 1; }");
  // No functions or mixins are listed, so "function-exists(rgba)" can be true only through
  // knowledge of the built-in functions.
  const scss_variables::StaticScssFunctionMetadataContext context{
      .functions = {}, .mixins = {}, .variables = *sheet.index};
  // Stands for a bound parameter: it exists as a variable but is local, which is why
  // `variable-exists(param)` is true and `global-variable-exists(param)` is false.
  const scss_variables::StaticScssBindings bound{{"param", "1"}};
  const struct {
    std::string_view text;
    std::optional<std::string> rewritten;
  } cases[] = {
      {"variable-exists(param)", "true"},         {"variable-exists(top)", "true"},
      {"global-variable-exists(param)", "false"}, {"function-exists(nope)", "false"},
      {"function-exists(rgba)", "true"},          {"mixin-exists(nope)", "false"},
      {"function-exists($name)", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(scss_variables::reduce_static_scss_metadata_with_function_context(
                  c.text, bound, sheet.position, context),
              c.rewritten);
  }
}

using Exports = std::map<std::string, std::string>;
using Names = std::set<std::string>;

// Exported names lose their "$" and have "_" written as "-", so "$gap_size" becomes "gap-size".
// Names starting with "_" or "-" stay private, and a variable of a rule is exported only with
// "!global". A single "!default" makes a name configurable even if an earlier declaration supplies
// the value: "$a: 1; $a: 2 !default;" exports 1 and lists "a". An unclosed sheet or a value that
// cannot be resolved adds no entry.
TEST(ScssExports, PublicValuesAndConfigurableNames) {
  const struct {
    std::string_view source;
    StyleDialect dialect;
    Exports exports;
    Names configurable;
  } cases[] = {
      {"$a: 1; $_b: 2; $c: $a !default;", StyleDialect::Scss, {{"a", "1"}, {"c", "1"}}, {"c"}},
      {"$a: 1\n$b: 2 !default\n", StyleDialect::Sass, {{"a", "1"}, {"b", "2"}}, {"b"}},
      {"$a: 1; $a: 2 !default; $-p: 3 !default;", StyleDialect::Scss, {{"a", "1"}}, {"a"}},
      {"$gap_size: 4px; .x { $local: 1; $g: 2 !global; }",
       StyleDialect::Scss,
       {{"g", "2"}, {"gap-size", "4px"}},
       {}},
      {"$a: 1; .x {", StyleDialect::Scss, {}, {}},
      {"$a: unknown-fn($b);", StyleDialect::Scss, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(
        scss_exports::derive_static_scss_stylesheet_module_variable_exports(c.source, c.dialect),
        c.exports);
    EXPECT_EQ(scss_exports::derive_static_scss_stylesheet_module_configurable_variable_names(
                  c.source, c.dialect),
              c.configurable);
  }
}

// The evaluator behind the module configuration walk: a module's own
// "!default" names, read in the dialect of its path.
struct EvaluatorConfigurationContext {
  // Joins root and source as plain text and ignores the importing path. The root must end in "/":
  // "/w/" and "theme.sass" give "/w/theme.sass", which is a key of the workspace below.
  std::optional<std::string> resolve_style_module_source(std::string_view, std::string_view source,
                                                         const std::string& root) const {
    return root + std::string(source);
  }
  // The dialect is handed through unchanged, because "theme.sass" has no semicolons and needs the
  // indented syntax.
  zavel_semantic::sass_module_graph::SassConfigurableNames
  derive_static_scss_stylesheet_module_configurable_variable_names(std::string_view source,
                                                                   StyleDialect dialect) const {
    return scss_exports::derive_static_scss_stylesheet_module_configurable_variable_names(source,
                                                                                          dialect);
  }
};

// "main.scss" contributes "own" and, through its "@forward", "primary" from the other file.
// "fixed" has no "!default" and must not appear.
TEST(ScssExports, DrivesTheModuleConfigurationWalk) {
  using zavel_semantic::sass_module_graph::SassWorkspaceSources;
  const SassWorkspaceSources workspace{
      {"/w/theme.sass", "$primary: red !default\n$fixed: 1\n"},
      {"/w/main.scss", "$own: 1 !default;\n@forward 'theme.sass';"},
  };
  EXPECT_EQ(zavel_semantic::sass_module_graph::derive_sass_module_configurable_variable_names(
                "/w/main.scss", workspace.at("/w/main.scss"), std::string("/w/"), workspace,
                EvaluatorConfigurationContext{}),
            (Names{"own", "primary"}));
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet
