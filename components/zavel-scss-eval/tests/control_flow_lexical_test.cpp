/*
 * Checks the scopes, variables and callables collected from a stylesheet, and the questions put to
 * them by offset: which scope is innermost, which values are visible and whether a name exists. An
 * existence answer is true, false, or nullopt where the source does not settle it. Scopes refer to
 * their parents by index, with the root at index 0, and a name is found under either spelling of
 * "_" and "-". Small marked sources fix the rules one at a time. The last test then compares the
 * collection with a plain scan of the same data over generated sources.
 */
#include "zavel-scss-eval/src/control_flow/lexical.hpp"

#include "zavel-abstract-value/src/property_value.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/tests/marked_source.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variables.hpp"
#include "zavel-scss-eval/tests/abstract_value_printer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::control_flow::lexical {
namespace control_flow_lexical_test {

using zavel_abstract_value::AbstractCssValueV0;
using zavel_abstract_value::property_value::abstract_css_value_from_text;
using zavel_syntax::StyleDialect;

// Stands for a variable that was assigned in a block that does not enclose the place asked about,
// so its value is unknown there.
const AbstractCssValueV0 TOP{AbstractCssValueV0::Top{}};

// Narrows to the offset type that scopes and bindings use. An index without a mark throws and does
// not read past the end.
uint32_t mark(const zavel_parser::testing::Marked& marked, std::size_t index) {
  return static_cast<uint32_t>(marked.marks.at(index));
}

// Gives nullopt if the braces do not balance, which differs from the single root scope of an empty
// source.
std::optional<std::vector<LexicalScssScope>> scopes_of(std::string_view source,
                                                       StyleDialect dialect) {
  const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse_only(source, dialect);
  // The source length is passed along with the tree because it is the end of the root scope.
  return collect_lexical_scss_scopes_from_cst(static_cast<uint32_t>(source.size()),
                                              parse.syntax()->root());
}

TEST(ControlFlowLexical, ScopesOpenAfterBracesAndIndentsAndCloseWhereTheirEndsStart) {
  // Without its marks the text is "a{b{}} c{}", 10 bytes long. The root covers 0 to 10, the block
  // of a 2 to 5, and the empty block of b 4 to 4, with start and end equal. A parent is listed
  // before its children, and the block of c points back to the root.
  const auto braces = zavel_parser::testing::marked("a{^b{^}^} c{^}");
  EXPECT_EQ(scopes_of(braces.text, StyleDialect::Scss),
            (std::vector<LexicalScssScope>{
                {std::nullopt, 0, static_cast<uint32_t>(braces.text.size())},
                {0, mark(braces, 0), mark(braces, 2)},
                {1, mark(braces, 1), mark(braces, 1)},
                {0, mark(braces, 3), mark(braces, 3)},
            }));
  // An indented block starts at its first declaration, after the indent, and ends where the next
  // unindented line starts. Here that gives 5 to 11 and 16 to 21, the second one ending together
  // with the source.
  const auto indented = zavel_parser::testing::marked(".a\n  ^$x: 1\n^.b\n  ^c: d\n^");
  EXPECT_EQ(scopes_of(indented.text, StyleDialect::Sass),
            (std::vector<LexicalScssScope>{
                {std::nullopt, 0, static_cast<uint32_t>(indented.text.size())},
                {0, mark(indented, 0), mark(indented, 1)},
                {0, mark(indented, 2), mark(indented, 3)},
            }));
  // Even an empty source has its root scope, with no parent and no length.
  EXPECT_EQ(scopes_of("", StyleDialect::Scss), (std::vector<LexicalScssScope>{{}}));
  // The last text has one brace of each kind but in the wrong order, so equal counts are not
  // enough.
  for (const std::string_view unbalanced : {"}", "a {", "a { } }", "} a {"}) {
    EXPECT_EQ(scopes_of(unbalanced, StyleDialect::Scss), std::nullopt) << unbalanced;
  }
}

// One extra "}" at the very end discards everything, including the valid declarations before it.
// Callers then see no scopes and no variables and not a partial result.
TEST(ControlFlowLexical, UnbalancedBracesCollectNothing) {
  const std::string_view source = "$a: 1; @mixin m { } }";
  const LexicalScssBindings bindings = collect_lexical_scss_bindings(source, StyleDialect::Scss);
  EXPECT_TRUE(bindings.scopes().empty());
  EXPECT_TRUE(bindings.bindings().empty());
  EXPECT_TRUE(bindings.callables().empty());
  EXPECT_TRUE(bindings.visible_at(3).empty());
  EXPECT_TRUE(collect_scss_global_variable_declarations(source, StyleDialect::Scss).empty());
}

// After the block, $a is top and does not go back to 1: the latest declaration up to the offset
// decides, and the one in .x no longer encloses the place.
TEST(ControlFlowLexical, AnInnerDeclarationIsVisibleInsideItsBlockOnly) {
  const auto marked = zavel_parser::testing::marked("$a: 1; .x { $a: 2;^ } ^.y {}");
  const LexicalScssBindings bindings =
      collect_lexical_scss_bindings(marked.text, StyleDialect::Scss);
  EXPECT_EQ(bindings.visible_at(mark(marked, 0)),
            (static_stylesheet::variables::ScssVariableBindings{
                {"$a", abstract_css_value_from_text("2")}}));
  EXPECT_EQ(bindings.visible_at(mark(marked, 1)),
            (static_stylesheet::variables::ScssVariableBindings{{"$a", TOP}}));
}

// The same rule for the indented syntax. At the first mark $z is missing, since it is declared
// later. At the second, $x-y is still listed but as top, although no outer scope ever declared it.
TEST(ControlFlowLexical, IndentedBlocksScopeTheirDeclarations) {
  const auto marked = zavel_parser::testing::marked(".a\n  $x_y: 1\n  ^c: d\n$z: 2\n^.b\n  e: f\n");
  const LexicalScssBindings bindings =
      collect_lexical_scss_bindings(marked.text, StyleDialect::Sass);
  EXPECT_EQ(bindings.visible_at(mark(marked, 0)),
            (static_stylesheet::variables::ScssVariableBindings{
                {"$x-y", abstract_css_value_from_text("1")}}));
  EXPECT_EQ(bindings.visible_at(mark(marked, 1)),
            (static_stylesheet::variables::ScssVariableBindings{
                {"$x-y", TOP}, {"$z", abstract_css_value_from_text("2")}}));
}

// Bindings need a value, so "$x: ;" is left out and $y, at offset 6, is the only one. The flag is
// not split off: the value is that of the text "1 !default".
TEST(ControlFlowLexical, DeclarationsWithoutValueBindNothingAndFlagsStayInTheValue) {
  const LexicalScssBindings bindings =
      collect_lexical_scss_bindings("$x: ; $y: 1 !default;", StyleDialect::Scss);
  ASSERT_EQ(bindings.bindings().size(), 1u);
  EXPECT_EQ(bindings.bindings()[0].name, "$y");
  EXPECT_EQ(bindings.bindings()[0].position, 6u);
  EXPECT_EQ(bindings.bindings()[0].value, abstract_css_value_from_text("1 !default"));
}

// A name may be given with or without its "$". A declaration at or before the offset makes the
// answer true, one that comes later in a scope that counts makes it nullopt, and no such
// declaration makes it false.
TEST(ControlFlowLexical, VariableExistenceAtAnOffset) {
  const auto marked =
      zavel_parser::testing::marked("^$a: 1; .x { ^$b: 2; ^} .y { ^} ^$c: 3; .z { $c: 4; }");
  const LexicalScssBindings bindings =
      collect_lexical_scss_bindings(marked.text, StyleDialect::Scss);
  struct Case {
    std::string_view name;
    std::size_t mark;
    // Looks at the innermost scope and all that enclose it, while the field below looks at the
    // root alone. For $b at its own mark the two differ.
    ExistenceAnswer visible;
    ExistenceAnswer global;
  };
  for (const Case& c : std::vector<Case>{
           // Visible from the start of its name on.
           {"$a", 0, true, true},
           {"b", 1, true, false},
           // Declared in a block that has closed.
           {"$b", 2, false, false},
           {"$b", 3, false, false},
           // Declared later in an enclosing scope.
           {"$c", 3, std::nullopt, std::nullopt},
           {"c", 4, true, true},
           {"$d", 4, false, false},
       }) {
    EXPECT_EQ(bindings.visible_variable_metadata_exists(c.name, mark(marked, c.mark)), c.visible)
        << c.name << " at mark " << c.mark;
    EXPECT_EQ(bindings.global_variable_metadata_exists(c.name, mark(marked, c.mark)), c.global)
        << c.name << " at mark " << c.mark;
  }
  // The offset is past the end, where no scope applies, so the answer is unknown even for a name
  // that is declared.
  EXPECT_EQ(bindings.visible_variable_metadata_exists("$a", 1000), std::nullopt);
}

// The answer is true or nullopt, never false, as a loaded module might supply the name. Mixins and
// functions are kept apart, so foo-bar is not found as a function. Mark 0, at the "@" of the
// mixin, still comes before the recorded position.
TEST(ControlFlowLexical, CallablesExistFromTheirDeclarationOnAndAreNeverKnownAbsent) {
  const auto marked =
      zavel_parser::testing::marked("^@mixin foo_bar { } ^@function f-n() { @return 1; } ^");
  const LexicalScssBindings bindings =
      collect_lexical_scss_bindings(marked.text, StyleDialect::Scss);
  struct Case {
    ScssCallableKind kind;
    std::string_view name;
    std::size_t mark;
    ExistenceAnswer exists;
  };
  for (const Case& c : std::vector<Case>{
           {ScssCallableKind::Mixin, "foo-bar", 1, true},
           {ScssCallableKind::Mixin, "foo_bar", 2, true},
           {ScssCallableKind::Mixin, "foo-bar", 0, std::nullopt},
           {ScssCallableKind::Mixin, "foo", 2, std::nullopt},
           {ScssCallableKind::Function, "foo-bar", 2, std::nullopt},
           {ScssCallableKind::Function, "f_n", 2, true},
       }) {
    EXPECT_EQ(bindings.visible_callable_metadata_exists(c.kind, c.name, mark(marked, c.mark)),
              c.exists)
        << c.name << " at mark " << c.mark;
  }
}

// The list goes by the scope in which a declaration stands, so $b inside .x is absent despite its
// flag. It keeps source order and repeats a name that is declared twice. Unlike the bindings, it
// includes $c-d, which has no value.
TEST(ControlFlowLexical, GlobalDeclarationsAreThoseOfTheRootScope) {
  const auto marked =
      zavel_parser::testing::marked("^$a: 1; .x { $b: 2 !global; } ^$c_d: ; ^$a: 3;");
  const std::vector<ScssGlobalVariableDeclaration> globals =
      collect_scss_global_variable_declarations(marked.text, StyleDialect::Scss);
  EXPECT_EQ(globals,
            (std::vector<ScssGlobalVariableDeclaration>{
                {"$a", mark(marked, 0)}, {"$c-d", mark(marked, 1)}, {"$a", mark(marked, 2)}}));
  // At its own position $c-d exists, before it the answer is open, and $b is false because the
  // list does not hold it at all.
  EXPECT_EQ(scss_global_variable_metadata_exists("c_d", mark(marked, 1), globals), true);
  EXPECT_EQ(scss_global_variable_metadata_exists("$c-d", mark(marked, 0), globals), std::nullopt);
  EXPECT_EQ(scss_global_variable_metadata_exists("$b", mark(marked, 2), globals), false);
}

// A cheap check on the text that tells whether a header is worth a closer look. It ignores case
// and finds calls nested in other calls or after a module prefix, but the "(" must follow the name
// directly: "variable-exists (a)" does not count.
TEST(ControlFlowLexical, QuickTestFindsEveryExistenceCallInAnyCase) {
  for (const std::string_view text :
       {"Global-Variable-Exists($x)", "global-variable-exists(x)", "META.function-exists(f)",
        "if(mixin-exists(m), 1, 2)", "not variable-exists(a)"}) {
    EXPECT_TRUE(static_scss_metadata_exists_call_may_need_resolution(text)) << text;
  }
  for (const std::string_view text : {"function-exists", "variable-exists (a)", "$exists"}) {
    EXPECT_FALSE(static_scss_metadata_exists_call_may_need_resolution(text)) << text;
  }
}

// The answers as written out over every binding, scope and callable, for
// comparing the indexed ones against.
struct DirectAnswers {
  // Holds a reference and no copy, so the collection must outlive this object.
  const LexicalScssBindings& lexical;

  // The last match wins, which relies on outer scopes being listed before inner ones. The end is
  // exclusive: at the offset of a closing brace the block is already left, and at the end of the
  // source there is no scope.
  std::optional<uint32_t> innermost(uint32_t offset) const {
    std::optional<uint32_t> found;
    for (uint32_t index = 0; index < lexical.scopes().size(); ++index) {
      const LexicalScssScope& scope = lexical.scopes()[index];
      if (scope.start <= offset && offset < scope.end) found = index;
    }
    return found;
  }

  // Climbs from `inner` through its parents. A scope encloses itself, and the root, which has no
  // parent, ends the walk.
  bool encloses(uint32_t scope, uint32_t inner) const {
    for (std::optional<uint32_t> at = inner; at; at = lexical.scopes()[*at].parent) {
      if (*at == scope) return true;
    }
    return false;
  }

  static_stylesheet::variables::ScssVariableBindings visible_at(uint32_t offset) const {
    static_stylesheet::variables::ScssVariableBindings visible;
    const std::optional<uint32_t> scope = innermost(offset);
    if (!scope) return visible;
    for (const LexicalScssBinding& binding : lexical.bindings()) {
      // Skips and does not stop, so a binding listed after one with a higher position is still
      // considered.
      if (binding.position > offset) continue;
      // Later entries overwrite earlier ones of the same name. After "$v0-a: 1; .r { $v0-a: 2; }"
      // the entry is first 1 and then TOP, because the second binding does not enclose the offset.
      visible[binding.name] = encloses(binding.scope_index, *scope) ? binding.value : TOP;
    }
    return visible;
  }

  // Does not look for a scope at the offset, so it still answers past the end of the source, where
  // `visible` gives nullopt.
  ExistenceAnswer global(std::string_view name, uint32_t offset) const {
    ExistenceAnswer answer = false;
    for (const LexicalScssBinding& binding : lexical.bindings()) {
      if (binding.scope_index != 0 ||
          binding.name != static_stylesheet::variables::canonical_scss_variable_name(name))
        continue;
      if (binding.position <= offset) return true;
      // A later declaration merely leaves the answer open. The loop goes on, since another entry
      // may still lie at or before the offset and make it true.
      answer = std::nullopt;
    }
    return answer;
  }

  ExistenceAnswer visible(std::string_view name, uint32_t offset) const {
    const std::optional<uint32_t> scope = innermost(offset);
    if (!scope) return std::nullopt;
    ExistenceAnswer answer = false;
    for (const LexicalScssBinding& binding : lexical.bindings()) {
      // Differs from `global` in this test: any scope around the offset counts, not just the root.
      if (!encloses(binding.scope_index, *scope) ||
          binding.name != static_stylesheet::variables::canonical_scss_variable_name(name))
        continue;
      if (binding.position <= offset) return true;
      answer = std::nullopt;
    }
    return answer;
  }

  ExistenceAnswer callable(ScssCallableKind kind, std::string_view name, uint32_t offset) const {
    // Callables carry a position and a kind but no scope here, so one declared earlier is found
    // from every later offset.
    for (const LexicalScssCallableDeclaration& callable : lexical.callables()) {
      if (callable.is_mixin == (kind == ScssCallableKind::Mixin) &&
          callable.name == static_stylesheet::variables::canonical_scss_callable_name(name) &&
          callable.position <= offset) {
        return true;
      }
    }
    return std::nullopt;
  }
};

// Balanced blocks with declarations of a few names, "_" and "-" mixed.
std::string generated_source(std::mt19937& random) {
  std::string source;
  int depth = 0;
  for (int step = 0; step < 24; ++step) {
    // Of four equally likely outcomes one opens a block, one closes a block and two declare a
    // variable. With only three names, redeclarations in nested and closed blocks come up often.
    switch (random() % 4) {
    case 0:
      source += ".r {";
      ++depth;
      break;
    case 1:
      // At depth 0 this step adds nothing, which keeps a stray "}" out of the source.
      if (depth > 0) {
        source += "} ";
        --depth;
      }
      break;
    default:
      source += "$v" + std::to_string(random() % 3) + (random() % 2 == 0 ? "_a" : "-a") + ": " +
                std::to_string(random() % 5) + "; ";
    }
  }
  // Closes what is still open. An unbalanced source would collect no scopes and the test could
  // compare nothing.
  source.append(static_cast<std::size_t>(depth), '}');
  return source;
}

TEST(ControlFlowLexical, IndexedAnswersEqualTheAnswersOverEveryBinding) {
  // A fixed seed, so the generator yields the same numbers on each run.
  std::mt19937 random(20261218);
  // "$none" does not occur in the generated text, so it can enter only through the pushes below.
  const std::vector<std::string_view> names{"$v0-a", "v1_a", "$v2_a", "$none"};
  for (int round = 0; round < 150; ++round) {
    const std::string source = generated_source(random);
    LexicalScssBindings bindings = collect_lexical_scss_bindings(source, StyleDialect::Scss);
    ASSERT_FALSE(bindings.scopes().empty()) << source;
    const auto length = static_cast<uint32_t>(source.size());
    // Bindings pushed after the source's own, as initial values are, and
    // callables at random places.
    for (int extra = 0; extra < 3; ++extra) {
      // Scope and position are drawn independently, so a binding may lie outside the scope it
      // names. The first extra sits at offset 0, as an initial value would.
      const auto scope = static_cast<uint32_t>(random() % bindings.scopes().size());
      // The values 10 to 12 cannot be confused with those in the source, which run from 0 to 4.
      bindings.push(names[random() % names.size()], extra == 0 ? 0 : random() % length, scope,
                    abstract_css_value_from_text(std::to_string(10 + extra)));
    }
    std::vector<LexicalScssCallableDeclaration> callables;
    for (int callable = 0; callable < 4; ++callable) {
      // Two names and two kinds for four entries, in no order of position, so duplicates and
      // unsorted entries both occur.
      callables.push_back({.name = random() % 2 == 0 ? "m-a" : "m-b",
                           .position = static_cast<uint32_t>(random() % length),
                           .is_mixin = random() % 2 == 0});
    }
    // Callables are handed over at construction, so a second collection is built and the bindings
    // are pushed again in their listed order, which decides the value that wins for a repeated
    // name.
    LexicalScssBindings with_callables(bindings.scopes(), callables);
    for (const LexicalScssBinding& binding : bindings.bindings()) {
      with_callables.push(binding.name, binding.position, binding.scope_index, binding.value);
    }
    const DirectAnswers direct{with_callables};
    // Goes two offsets beyond the last byte, to cover the exclusive end of the root and a place
    // past it.
    for (uint32_t offset = 0; offset <= length + 1; ++offset) {
      ASSERT_EQ(with_callables.innermost_scope_at(offset), direct.innermost(offset))
          << source << " at " << offset;
      const static_stylesheet::variables::ScssVariableBindings visible = direct.visible_at(offset);
      ASSERT_EQ(with_callables.visible_at(offset), visible) << source << " at " << offset;
      // Asked for some names, in any spelling: those among the visible ones.
      static_stylesheet::variables::ScssVariableBindings asked;
      for (const std::string_view name : {"$v0-a", "$none"}) {
        if (const auto found = visible.find(name); found != visible.end()) asked.insert(*found);
      }
      // Two spellings of one variable and a name that may be unbound: the first must give a single
      // entry, and a name without a visible binding must give none.
      const std::vector<std::string> spellings{"v0_a", "$none", "$v0-a"};
      ASSERT_EQ(with_callables.visible_at(offset, spellings), asked) << source << " at " << offset;
      for (const std::string_view name : names) {
        ASSERT_EQ(with_callables.global_variable_metadata_exists(name, offset),
                  direct.global(name, offset))
            << source << " " << name << " at " << offset;
        ASSERT_EQ(with_callables.visible_variable_metadata_exists(name, offset),
                  direct.visible(name, offset))
            << source << " " << name << " at " << offset;
      }
      for (const ScssCallableKind kind : {ScssCallableKind::Mixin, ScssCallableKind::Function}) {
        // "m-c" is never declared, so both sides have to leave it open; "m_a" asks for "m-a" in
        // the other spelling.
        for (const std::string_view name : {"m_a", "m-b", "m-c"}) {
          ASSERT_EQ(with_callables.visible_callable_metadata_exists(kind, name, offset),
                    direct.callable(kind, name, offset))
              << source << " " << name << " at " << offset;
        }
      }
    }
  }
}

}  // namespace control_flow_lexical_test
}  // namespace zavel_scss_eval::control_flow::lexical
