#include "zavel-transform-passes/src/domains/css_modules_values.hpp"

#include "zavel-transform-passes/src/helpers/css_modules_imports.hpp"
#include "zavel-transform-passes/src/helpers/css_modules_values.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::css_modules_values {
namespace css_modules_values_test {
namespace {

using helpers::css_modules_imports::StaticCssModulesValueImportBinding;
using zavel_syntax::StyleDialect;
using Resolutions = std::vector<TransformCssModuleValueResolutionV0>;

TEST(CssModulesValueStatements, ReadOnlyPlainTopLevelStatements) {
  const std::string source = "@value a: 1px solid;\n"
                             "@VALUE b:c;\n"
                             "@value d: x /* c */;\n"
                             "@value e: @f;\n"
                             ".r { @value g: 1px; }\n"
                             "@value h 2px;\n"
                             "@value x, y as z, x from './a.css';\n"
                             "@value p: q from './b.css';\n"
                             "@value from 'c';\n"
                             "@value w from;\n"
                             "@value v from 'x' /* c */;\n"
                             "@value last: 1";
  const auto tokens = runtime::lex_cache::materialize_lex_tokens(source, StyleDialect::Css);
  const auto definitions =
      helpers::css_modules_values::collect_static_local_css_modules_value_definitions(tokens);
  std::vector<std::pair<std::string, std::string>> read;
  for (const auto& definition : definitions) read.emplace_back(definition.name, definition.value);
  EXPECT_EQ(read, (std::vector<std::pair<std::string, std::string>>{
                      {"a", "1px solid"}, {"b", "c"}, {"p", "q from './b.css'"}}));
  ASSERT_FALSE(definitions.empty());
  EXPECT_EQ(source.substr(definitions[0].start, definitions[0].end - definitions[0].start),
            "@value a: 1px solid;");

  const auto imports =
      helpers::css_modules_imports::collect_static_css_modules_value_import_statements(tokens);
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(imports[0].local_names, (std::vector<std::string>{"x", "z"}));
  EXPECT_EQ(imports[0].source_clause, "from './a.css'");
  ASSERT_EQ(imports[0].bindings.size(), 2u);
  const StaticCssModulesValueImportBinding& renamed = imports[0].bindings[1];
  EXPECT_EQ(renamed.source, "y as z");
  EXPECT_EQ(source.substr(renamed.start, renamed.end - renamed.start), "y as z");
}

TEST(CssModulesValueResolution, ResolvesOnlyUniqueStaticDefinitions) {
  struct Case {
    std::string_view source;
    Resolutions resolved;
  };
  const Case cases[] = {
      {"@value a: b; @value b: a;", {}},
      {"@value a: 10PX;", {{"a", "10PX"}}},
      {"@value a: 2mm;", {}},
      {"@value a: 1px solid red;", {}},
      {"@value base: 1px; @value gap: base solid red;",
       {{"base", "1px"}, {"gap", "1px solid red"}}},
      {"@value base: 4px; @value double: base base;", {{"base", "4px"}, {"double", "4px 4px"}}},
      // A duplicated name is no local definition, so it reads as a keyword.
      {"@value a: 1px; @value a: 2px; @value b: a;", {{"b", "a"}}},
      {"@value c: #F0a; @value n: tomato; @value i: auto; @value d: .x; @value h: #x;",
       {{"c", "#F0a"}, {"d", ".x"}, {"h", "#x"}, {"i", "auto"}, {"n", "tomato"}}},
      {"@value d: . x; @value e: #abcd;", {{"e", "#abcd"}}},
      // A function name is no use of a value.
      {"@value rgb: 1px; @value c: rgb(1 2 3);", {{"rgb", "1px"}}},
      {"@value self: self;", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    runtime::lex_cache::TransformLexCacheScope scope;
    EXPECT_EQ(
        resolve_static_css_modules_local_value_resolutions_from_source(c.source, StyleDialect::Css),
        c.resolved);
  }
}

TEST(CssModulesValueResolution, DoublingDefinitionsStopGrowing) {
  std::string source = "@value v0: 1px;";
  for (int i = 1; i <= 40; ++i) {
    source += " @value v" + std::to_string(i) + ": v" + std::to_string(i - 1) + " v" +
              std::to_string(i - 1) + ";";
  }
  const auto resolved =
      resolve_static_css_modules_local_value_resolutions_from_source(source, StyleDialect::Css);
  for (const auto& resolution : resolved) EXPECT_LE(resolution.resolved_value.size(), 65536u);
  EXPECT_LT(resolved.size(), 41u);
}

struct PassCase {
  std::string_view source;
  std::string_view expected;
  uint64_t count = 0;
  Resolutions resolutions{};
  StyleDialect dialect = StyleDialect::Css;
};

void check(std::span<const PassCase> cases) {
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.source);
    runtime::lex_cache::TransformLexCacheScope scope;
    const RewriteResult result =
        resolve_static_css_modules_values_with_lexer(c.source, c.dialect, c.resolutions);
    EXPECT_EQ(result.text, c.expected);
    EXPECT_EQ(result.count, c.count);
  }
}

TEST(CssModulesValuePass, SubstitutesAndDropsResolvedDefinitions) {
  const PassCase cases[] = {
      {"@value primary: #f00;\na{color: primary}", "\na{color: #f00;}", 2},
      {"@value a: 1px;\n@value a: 2px;\nb{c: a}", "@value a: 1px;\n@value a: 2px;\nb{c: a}", 0},
      {"@value a: 1px;\n@value a: 2px;\nb{c: a}",
       "@value a: 1px;\n@value a: 2px;\nb{c: 3px;}",
       1,
       {{"a", "3px"}}},
      {"@value base: 1px;\n@value gap: base solid red;\na{ border: gap; }",
       "\n\na{ border: 1px solid red; }", 3},
      {"@value brand, accent from './c.css';\na{color: brand}",
       "@value accent from './c.css';\na{color: #00f;}",
       2,
       {{"brand", "#00f"}}},
      {"@value brand, accent from './c.css';\na{color: brand accent}",
       "\na{color: #00f red;}",
       2,
       {{"brand", "#00f"}, {"accent", "red"}}},
      {"@value bp: 40em;\n@media screen and (min-width: bp) { a { b: c } }",
       "\n@media screen and (min-width: 40em) { a { b: c } }", 2},
      {"@value card: .c;\n@value content: .d;\n@scope (card) to (content) { a { b: c } }",
       "\n\n@scope (.c) to (.d) { a { b: c } }", 4},
      {"@value w: 10px;\n@media (width >= w) { a { b: w !important } }",
       "\n@media (width >= 10px) { a { b: 10px !important; } }", 3},
      {"@value a: 1px; b { COLOR: a; --x: a }", " b { color: 1px; --x: 1px; }", 3},
      {"a { b: c }", "a { b: c }", 0},
  };
  check(cases);
}

// A definition goes only when no use is left behind, and a caller's value
// that could not stand in a declaration is not written.
TEST(CssModulesValuePass, KeepsWhatAUseStillNeeds) {
  const PassCase cases[] = {
      {"@value primary: red;\na{color: primary /* c */}\nb{color: primary}",
       "@value primary: red;\na{color: primary /* c */}\nb{color: red;}", 1},
      {"@value primary: red;\n.primary{color: primary}",
       "@value primary: red;\n.primary{color: red;}", 1},
      {"@value rgb: 1px;\na{color: rgb(1,2,3)}", "@value rgb: 1px;\na{color: rgb(1,2,3)}", 0},
      // The duplicated definition stays with its value, so what it uses stays.
      {"@value base: 1px;\n@value x: base;\n@value x: 2px;\na{b: base}",
       "@value base: 1px;\n@value x: base;\n@value x: 2px;\na{b: 1px;}", 1},
      // A caller's value that names an import keeps that import.
      {"@value a, b from './c.css';\nx{y: a}",
       "@value b from './c.css';\nx{y: b;}",
       2,
       {{"a", "b"}, {"b", "1px"}}},
      {"@value brand from './c.css';\n@value x: brand;\na{b: x}",
       "@value brand from './c.css';\n\na{b: brand;}", 2},
      {"a{b: x}", "a{b: x}", 0, {{"x", "1px;color:red"}}},
      {"a{b: x}", "a{b: x}", 0, {{"x", "/* x"}}},
      {"a{b: x}", "a{b: x}", 0, {{"x", "'open"}}},
      {"a{b: x}", "a{b: x}", 0, {{"x", "f(1"}}},
      {"a{b: x}", "a{b: x}", 0, {{"x", "a\\"}}},
      {"a{b: x}", "a{b: x}", 0, {{"x", "1px // x"}}, StyleDialect::Scss},
      {"a{b: x}", "a{b: 1px // x;}", 1, {{"x", "1px // x"}}},
      {"a{b: x}", "a{b: x}", 0, {{"x", " "}}},
  };
  check(cases);
}

TEST(CssModulesValuePrelude, NamesStandAfterAColonOrBesideAComparison) {
  struct Case {
    std::string_view prelude;
    std::string_view identifier;
    bool reference;
  };
  const Case cases[] = {
      {"@media (max-width: tablet)", "tablet", true},
      {"@media (max-width: tablet)", "max-width", false},
      {"@media (width >= tablet)", "tablet", true},
      {"@media (width >= tablet)", "width", false},
      {"@media (tablet <= width)", "tablet", true},
      {"@media screen", "screen", false},
      {"@media (color: c)", "color", false},
      {"@scope (card) to (content)", "card", true},
      {"@scope (card) to (content)", "content", true},
      {"@scope (card) to (content)", "to", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prelude) + " / " + std::string(c.identifier));
    const auto tokens = runtime::lex_cache::materialize_lex_tokens(c.prelude, StyleDialect::Css);
    std::optional<std::size_t> index;
    for (std::size_t at = 0; at < tokens.size(); ++at) {
      if (tokens[at].text == c.identifier) index = at;
    }
    ASSERT_TRUE(index);
    EXPECT_EQ(query_prelude_ident_is_css_modules_value_reference(tokens, *index, 1, tokens[0].text),
              c.reference);
  }
}

}  // namespace
}  // namespace css_modules_values_test
}  // namespace zavel_transform_passes::domains::css_modules_values
