/*
 * Checks the static rewriting of Sass existence calls such as function-exists(a) into true or
 * false. A fixture context answers which names a small source declares, and table tests run texts
 * through the reducer with it, comparing the whole rewritten text or the lack of a rewrite. Two
 * further tests put the same questions to the real sass through Node.js, and skip when Node.js is
 * not on the path. The fixture's names and the source handed to sass must describe the same
 * declarations, or the comparison means nothing.
 */
#include "zavel-scss-eval/src/control_flow/scss_metadata.hpp"

#include "zavel-scss-eval/tests/sass_oracle.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zavel_scss_eval::scss_metadata {
namespace {

// The declarations of a small source: what it declares is found; what it
// does not is absent only when it loads no other module.
class DeclaredNames : public ScssMetadataContext {
public:
  // The transparent comparator lets a string_view be looked up without building a std::string.
  // Names are stored with hyphens and compared exactly, so a query for my_fn matches only because
  // it arrives here as my-fn.
  std::set<std::string, std::less<>> functions;
  std::set<std::string, std::less<>> mixins;
  std::set<std::string, std::less<>> variables;
  // When false, a name missing from the sets may still come from a loaded module, so a miss
  // answers Unknown instead of NotFound.
  bool sees_every_declaration = true;

  MetadataExistence function_exists(std::string_view name) const override {
    return look_up(functions, name);
  }
  MetadataExistence mixin_exists(std::string_view name) const override {
    return look_up(mixins, name);
  }
  MetadataExistence variable_exists(std::string_view name) const override {
    return look_up(variables, name);
  }
  // Shares the set with variable_exists, since the fixture's source declares its variable at the
  // top level, where both calls see it.
  MetadataExistence global_variable_exists(std::string_view name) const override {
    return look_up(variables, name);
  }

private:
  MetadataExistence look_up(const std::set<std::string, std::less<>>& names,
                            std::string_view name) const {
    // A hit is conclusive whatever the flag says; only a miss depends on it.
    if (names.contains(name)) return MetadataExistence::Found;
    return sees_every_declaration ? MetadataExistence::NotFound : MetadataExistence::Unknown;
  }
};

DeclaredNames closed_source() {
  DeclaredNames names;
  names.functions = {"my-fn"};
  names.mixins = {"my-mixin"};
  names.variables = {"my-var"};
  return names;
}

struct Case {
  std::string_view text;
  // The full text after rewriting, not just the replaced call; nullopt means that nothing in the
  // text was rewritten.
  std::optional<std::string_view> rewritten;
};

void check(const ScssMetadataContext& context, std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(reduce_static_scss_metadata_with_context(c.text, context), c.rewritten);
  }
}

TEST(ScssMetadata, RewritesWhatAContextOfEveryDeclarationDecides) {
  // Built-in functions count without being declared: darken is not in the fixture, yet
  // function-exists(darken) is true while mixin-exists(darken) is false. Function names ignore
  // case, but arguments do not, so Darken is false. In the nested case only the inner call becomes
  // false; the outer one then stays as written.
  const Case cases[] = {
      {"meta.function-exists('darken')", "true"},
      {"FUNCTION-EXISTS(darken)", "true"},
      {"function-exists(my_fn)", "true"},
      {"function-exists(\"my-fn\")", "true"},
      {"function-exists(change-color)", "true"},
      {"function-exists(Darken)", "false"},
      {"mixin-exists(my_mixin)", "true"},
      {"mixin-exists(darken)", "false"},
      {"variable-exists(my-var)", "true"},
      {"global-variable-exists(other)", "false"},
      {"if(mixin-exists(foo), 1, 2)", "if(false, 1, 2)"},
      {"function-exists(a) and mixin-exists(b)", "false and false"},
      {"function-exists(function-exists(a))", "function-exists(false)"},
      // Not calls.
      {"xfunction-exists(a)", std::nullopt},
      {"my.mixin-exists(a)", std::nullopt},
      {"function-exists (a)", std::nullopt},
      {"'function-exists(a)'", std::nullopt},
      {"\"\\\"function-exists(a)\"", std::nullopt},
      // Calls that stay as written.
      {"variable-exists($x)", std::nullopt},
      {"function-exists('a b')", std::nullopt},
      {"function-exists('darken ')", std::nullopt},
      {"function-exists('a\\62')", std::nullopt},
      {"function-exists(a, b)", std::nullopt},
      {"function-exists()", std::nullopt},
      {"function-exists(a", std::nullopt},
      // Sass refuses these arguments: no string.
      {"function-exists(red)", std::nullopt},
      {"function-exists(1px)", std::nullopt},
      {"function-exists(null)", std::nullopt},
      {"function-exists(not)", std::nullopt},
  };
  check(closed_source(), cases);
}

TEST(ScssMetadata, AContextThatCannotSeeEveryDeclarationDecidesOnlyWhatItFinds) {
  // Same declarations as before, so that only the flag differs: foo turns from false to undecided,
  // while my-fn and darken stay true.
  DeclaredNames loads_modules = closed_source();
  loads_modules.sees_every_declaration = false;
  const Case cases[] = {
      {"function-exists(foo)", std::nullopt},
      {"mixin-exists(foo)", std::nullopt},
      {"function-exists(my-fn)", "true"},
      {"function-exists(darken)", "true"},
  };
  check(loads_modules, cases);
  // A context that knows nothing leaves all but sass's own functions.
  const Case unknowing[] = {
      {"function-exists(foo)", std::nullopt},
      {"mixin-exists(foo)", std::nullopt},
      {"variable-exists(foo)", std::nullopt},
      {"function-exists(lighten) or function-exists(foo)", "true or function-exists(foo)"},
  };
  // The base class itself serves as the context. In the mixed case lighten is settled by the
  // built-in table, and the undecided call beside it does not block that rewrite.
  check(ScssMetadataContext(), unknowing);
}

TEST(ScssMetadata, FindsCallsOnlyAtANameBoundary) {
  EXPECT_EQ(static_scss_metadata_call_at("meta.mixin-exists(a)", 0),
            (ScssMetadataCallMatch{"meta.mixin-exists", ScssMetadataCallKind::Mixin}));
  // Offset 5 is the m of mixin-exists, but the dot before it makes it the tail of a longer name,
  // so no call starts there.
  EXPECT_EQ(static_scss_metadata_call_at("meta.mixin-exists(a)", 5), std::nullopt);
  // An opening parenthesis is a boundary. The match reports the name in lower case, however the
  // source spells it.
  EXPECT_EQ(static_scss_metadata_call_at("(Variable-Exists(a)", 1),
            (ScssMetadataCallMatch{"variable-exists", ScssMetadataCallKind::Variable}));
  // A name without an opening parenthesis is no call, and a position beyond the end of the text
  // gives no match.
  EXPECT_EQ(static_scss_metadata_call_at("function-exists", 0), std::nullopt);
  EXPECT_EQ(static_scss_metadata_call_at("a", 5), std::nullopt);
}

// Every name of the table, asked of sass as a global function.
TEST(ScssMetadata, KnownGlobalFunctionsAreSasss) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "the sass oracle needs Node.js";
  // Quoted, since sass reads red, green and blue bare as colours.
  const auto ask = [](std::string_view name) {
    return testing::SassCase{"value", "function-exists(\"" + std::string(name) + "\")"};
  };
  std::vector<testing::SassCase> cases;
  // The table's names must go in first: the loop over the answers tells known names from module
  // members by index alone.
  for (std::string_view name : static_scss_global_builtin_function_names()) {
    cases.push_back(ask(name));
  }
  // Module members, which are no global functions.
  for (std::string_view name :
       {"div", "sqrt", "whiteness", "channel", "accepts-content", "slash"}) {
    EXPECT_FALSE(static_scss_known_global_builtin_function_exists(name)) << name;
    cases.push_back(ask(name));
  }
  const auto answers = testing::ask_sass(cases);
  // Stops the test here when sass could not be asked, since the loop below dereferences the
  // answers.
  ASSERT_TRUE(answers) << answers.error();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].text);
    const bool known = i < static_scss_global_builtin_function_names().size();
    EXPECT_EQ((*answers)[i], nlohmann::json({{"value", known ? "true" : "false"}}));
  }
}

// Existence calls on a table of names, in a small source that declares some
// of them: every rewrite must print what sass prints.
TEST(ScssMetadata, AgreesWithSassWhereItRewrites) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "the sass oracle needs Node.js";
  // Must declare what closed_source lists. Sass treats hyphens and underscores in names as equal,
  // so my_mixin here and my-mixin there are the same mixin.
  const std::string declarations =
      "@function my-fn() { @return 1; }\n@mixin my_mixin { c: d; }\n$my-var: 1;\n";
  const std::vector<std::string> functions = {"function-exists", "mixin-exists", "variable-exists",
                                              "global-variable-exists"};
  const std::vector<std::string> names = {
      "darken",        "Darken",   "adjust_hue", "my-fn",       "my_fn", "\"my-fn\"",
      "'my_mixin'",    "my-mixin", "my-var",     "my_var",      "other", "change-color",
      "module-mixins", "if",       "\"a b\"",    "\"darken \"", "red",   "1px",
      "null",          "-a",       "--b",        "_c",          "\"\"",  "and"};
  struct Generated {
    std::string value;
    bool loads_modules;
  };
  std::vector<Generated> generated;
  for (const std::string& function : functions) {
    for (const std::string& name : names) {
      // Each call is tried in two forms: bare in a source that loads nothing, and with the meta.
      // prefix in one that loads sass:meta.
      generated.push_back({function + "(" + name + ")", false});
      generated.push_back({"meta." + function + "(" + name + ")", true});
    }
  }
  std::vector<testing::SassCase> cases;
  for (const Generated& g : generated) {
    // Sass wants @use ahead of other rules, so it precedes the declarations.
    cases.push_back({"source", (g.loads_modules ? "@use \"sass:meta\";\n" : "") + declarations +
                                   "a { b: " + g.value + "; }"});
  }
  const auto answers = testing::ask_sass(cases);
  ASSERT_TRUE(answers) << answers.error();
  std::size_t rewritten = 0;
  for (std::size_t i = 0; i < generated.size(); ++i) {
    DeclaredNames context = closed_source();
    // A source that loads a module is given the less certain context, where a missing name must be
    // left undecided.
    context.sees_every_declaration = !generated[i].loads_modules;
    const auto result = reduce_static_scss_metadata_with_context(generated[i].value, context);
    // Leaving a call alone is accepted whatever sass answers, errors included; only actual
    // rewrites are compared.
    if (!result) continue;
    ++rewritten;
    SCOPED_TRACE(generated[i].value + " -> sass " + (*answers)[i].dump());
    EXPECT_EQ((*answers)[i], nlohmann::json({{"css", "a {\n  b: " + *result + ";\n}"}}));
  }
  // Keeps the test from passing because the reducer gave up on nearly everything: 4 functions, 24
  // names and 2 forms make 192 cases, so at least 65 must be rewritten.
  EXPECT_GT(rewritten, generated.size() / 3);
}

}  // namespace
}  // namespace zavel_scss_eval::scss_metadata
