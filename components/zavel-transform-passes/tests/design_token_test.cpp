/*
 * Routes `var()` references to design token values through a whole stylesheet and compares the
 * resulting text, character for character, with what is expected. The table-driven tests go
 * through `check`, which lowers a source to an IR, lets the pass edit that IR in place and then
 * reads its text back. The other tests skip the stylesheet: they build a `DesignTokenRoutes` index
 * from a route list and ask it for single names or values, or call the small value parsers
 * directly. A route list is ordered, and where two usable routes share a name the earlier one
 * decides.
 */
#include "zavel-transform-passes/src/domains/design_token.hpp"

#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::design_token {
namespace design_token_test {
namespace {

using zavel_syntax::StyleDialect;
using Routes = std::vector<TransformDesignTokenRouteV0>;

// One stylesheet run. The views point at string literals, while the routes are owned by the case.
struct Case {
  std::string_view name;
  std::string_view source;
  Routes routes;
  // The whole sheet after the pass, equal to `source` when nothing may be routed.
  std::string_view routed;
  // Used both to parse the source and to route it. SCSS is needed where a `//` comment occurs,
  // since plain CSS has no such comment.
  StyleDialect dialect = StyleDialect::Css;
};

// Returns void because `ASSERT_TRUE` needs that. A failed assertion leaves this helper, so the
// remaining cases of the table are not run.
void check(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Opened anew for each case and before the IR is lowered, so lowering and routing run within
    // the same scope and it closes with the case.
    runtime::lex_cache::TransformLexCacheScope scope;
    auto ir = zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
        c.source, c.dialect, "test");
    const auto count = route_design_token_values_with_ir_transaction_on_ir(ir, c.dialect, c.routes);
    ASSERT_TRUE(count);
    EXPECT_EQ(ir.source, c.routed);
    // The count must be zero exactly when the text is unchanged. This catches an edit that was
    // made but not counted, and also a counted one that changed nothing.
    EXPECT_EQ(*count == 0, c.routed == c.source);
  }
}

const Routes BRAND = {{"--brand", "#0055ff"}};

// A routed declaration is written out afresh, not patched: `c{color:var(--brand)}` gains a space
// after the colon and a closing semicolon, and `! important` becomes `!important` directly after
// the value. A declaration left alone keeps its bytes, so an expected text without the added
// semicolon means that no edit took place.
TEST(DesignTokenRouting, RewritesRoutedReferencesInDeclarations) {
  // The same value text can have two outcomes: `var(--brand)` stays in `--brand`, which would
  // otherwise route itself, but is replaced in `--x`. A result remembered by value alone would
  // therefore be wrong. A fallback survives only while the routed value is itself a reference:
  // `var(--brand, red)` becomes `var(--ds-primary, red)`, but just `#0055ff` for a plain colour.
  const Case cases[] = {
      {"whole value", "a { color: var(--brand) }", BRAND, "a { color: #0055ff; }"},
      {"important", "a { color: var(--brand) !important }", BRAND,
       "a { color: #0055ff!important; }"},
      {"the property as written", "a { COLOR: var(--brand) ! important; }", BRAND,
       "a { COLOR: #0055ff!important; }"},
      {"a custom property never routes itself", "a { --brand: var(--brand) }", BRAND,
       "a { --brand: var(--brand) }"},
      {"another custom property", "a { --x: 1px var(--brand) }", BRAND, "a { --x: 1px #0055ff; }"},
      {"any case of var", "a { color: VAR(--brand) }", BRAND, "a { color: #0055ff; }"},
      // The url() node would find no place in the new text.
      {"a fallback url the route drops", "a { background: var(--brand, url(x.png)) }", BRAND,
       "a { background: var(--brand, url(x.png)) }"},
      {"and the other declarations", "a { b: var(--brand, URL(x)); color: var(--brand) }", BRAND,
       "a { b: var(--brand, URL(x)); color: #0055ff; }"},
      {"a url the route keeps", "a { background: url(x.png) var(--brand, red) }", BRAND,
       "a { background: url(x.png) #0055ff; }"},
      {"in a string", "a { content: 'VAR(--brand)' }", BRAND, "a { content: 'VAR(--brand)' }"},
      {"another function", "a { color: myvar(--brand) }", BRAND, "a { color: myvar(--brand) }"},
      {"a commented declaration", "a { color: var(--brand) /* c */ }", BRAND,
       "a { color: var(--brand) /* c */ }"},
      {"a reference only in a comment", "a { color: red /* var(--brand) */ }", BRAND,
       "a { color: red /* var(--brand) */ }"},
      {"an escaped name", "a { color: var(--br\\61nd) }", BRAND, "a { color: var(--br\\61nd) }"},
      {"an escaped var", "a { color: \\76 ar(--brand) }", BRAND, "a { color: \\76 ar(--brand) }"},
      {"var apart from its parenthesis", "a { color: var (--brand) }", BRAND,
       "a { color: var (--brand) }"},
      {"repeated declarations",
       "a { color: var(--brand) } b { color: var(--brand) } c{color:var(--brand)}", BRAND,
       "a { color: #0055ff; } b { color: #0055ff; } c{color: #0055ff;}"},
      {"one text in a custom property and out of it",
       "a { --brand: var(--brand); --x: var(--brand) } b { --brand: var(--brand); }", BRAND,
       "a { --brand: var(--brand); --x: #0055ff; } b { --brand: var(--brand); }"},
      {"a line comment in SCSS", "a { color: var(--brand); // c\n}", BRAND,
       "a { color: #0055ff; // c\n}", StyleDialect::Scss},
      {"fallback to another property",
       "a { color: var(--brand, red) }",
       {{"--brand", "var(--ds-primary)"}},
       "a { color: var(--ds-primary, red); }"},
      {"fallback dropped", "a { color: var(--brand, red) }", BRAND, "a { color: #0055ff; }"},
      {"fallback routed",
       "a { color: var(--x, var(--brand)) }",
       {{"--x", "var(--y)"}, {"--brand", "blue"}},
       "a { color: var(--y, blue); }"},
      {"the first valid route wins",
       "a { color: var(--brand) }",
       {{"--brand", "red;"}, {"--brand", "blue"}, {"--brand", "green"}},
       "a { color: blue; }"},
      {"routes that could not stand alone",
       "a { color: var(--brand) }",
       {{"--brand", "/* x"},
        {"--brand", "'x"},
        {"--brand", "f("},
        {"--brand", " "},
        {"--brand", ":x"}},
       "a { color: var(--brand) }"},
      // Each of these reads as words, yet the parser rejects its call's
      // arguments: routed, it would leave the sheet with a parse error.
      {"routes whose calls the parser rejects",
       "a { color: var(--brand) }",
       {{"--brand", "var(--) 1px"},
        {"--brand", "var(x)"},
        {"--brand", "1px var()"},
        {"--brand", "calc(1px, 2px)"},
        {"--brand", "blue"}},
       "a { color: blue; }"},
      // A substitution holds back the checks of the call around it; the
      // routed value must pass them.
      {"a call the route leaves wrong",
       "a { width: calc(var(--a)); color: color-mix(var(--b), red, blue) }",
       {{"--a", "1px, 2px"}, {"--b", "red"}},
       "a { width: calc(var(--a)); color: color-mix(var(--b), red, blue) }"},
      {"a call the route leaves right",
       "a { width: calc(var(--a)) }",
       {{"--a", "1px + 2px"}},
       "a { width: calc(1px + 2px); }"},
      {"a route whose call its own route leaves wrong",
       "a { width: var(--a) }",
       {{"--a", "calc(var(--b))"}, {"--b", "1px, 2px"}},
       "a { width: var(--a) }"},
      {"a chain",
       "a { color: var(--a) }",
       {{"--a", "var(--b)"}, {"--b", "#fff"}},
       "a { color: #fff; }"},
      {"routes naming each other",
       "a { color: var(--a) }",
       {{"--a", "var(--b)"}, {"--b", "var(--a)"}},
       "a { color: var(--b); }"},
      {"a cycle through composite values",
       "a { color: var(--a) }",
       {{"--a", "1px var(--b)"}, {"--b", "2px var(--a)"}},
       "a { color: 1px 2px var(--a); }"},
      {"a cycle back through a single reference",
       "a { color: var(--a) }",
       {{"--a", "1px var(--b)"}, {"--b", "var(--a)"}},
       "a { color: 1px 1px var(--b); }"},
  };
  // The cycle cases at the end of the table pin down where expansion stops, not merely that it
  // does. With `--a` as `1px var(--b)` and `--b` as `2px var(--a)`, each route is applied once and
  // the result is `1px 2px var(--a)`, with the repeated reference left in place.
  check(cases);
}

// The prelude has to remain a valid condition after routing, so `#fff` is refused for `@media`
// although it would do as a declaration value.
TEST(DesignTokenRouting, RewritesConditionPreludesButNotScope) {
  // One case uses both routes in a single run. `40em` is five characters shorter than `var(--bp)`,
  // so the declaration behind the prelude moves while both edits must still land correctly.
  const Routes routes = {{"--bp", "40em"}, {"--brand", "red"}};
  const Case cases[] = {
      {"media", "@media (min-width: var(--bp)) { a { b: c } }", routes,
       "@media (min-width: 40em) { a { b: c } }"},
      {"media and a declaration inside it",
       "@media (min-width: var(--bp)) { a { color: var(--brand) } }", routes,
       "@media (min-width: 40em) { a { color: red; } }"},
      {"scope", "@scope (var(--bp)) { a { b: c } }", routes, "@scope (var(--bp)) { a { b: c } }"},
      {"a commented prelude", "@media (min-width: var(--bp)) /* c */ { a { b: c } }", routes,
       "@media (min-width: var(--bp)) /* c */ { a { b: c } }"},
      {"a value that is no condition",
       "@media var(--c) { a { b: c } }",
       {{"--c", "#fff"}},
       "@media var(--c) { a { b: c } }"},
  };
  check(cases);
}

// Routes that multiply their text at every step stop at a bound instead of
// growing without one; the value stays as written.
TEST(DesignTokenRouting, SelfMultiplyingRoutesStayAsWritten) {
  Routes routes;
  // Each name stands for two references to the next, so `--t0` expanded in full would hold 2^40
  // references to `--t40`, which has no route.
  for (int i = 0; i < 40; ++i) {
    const std::string next = "var(--t" + std::to_string(i + 1) + ")";
    routes.push_back({"--t" + std::to_string(i), next + " " + next});
  }
  const DesignTokenRoutes index(routes, StyleDialect::Css);
  EXPECT_FALSE(route_design_token_references_in_value("var(--t0)", index, std::nullopt));
}

// A call's arguments split at its top-level commas, trimmed; an empty one
// leaves the call as written.
TEST(DesignTokenRouting, ReadsTheArgumentsOfACall) {
  const Routes routes = {{"--a", "var(--b)"}, {"--c", "1px"}};
  const DesignTokenRoutes index(routes, StyleDialect::Css);
  // An expected `nullopt` means no replacement is offered. Only the first top-level comma
  // separates name from fallback: `var(--a,red,blue)` gives `var(--b, red, blue)`, and commas
  // inside a string or `rgb()` split nothing. Arguments are joined again with a comma and one
  // space.
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"var( --a , red )", "var(--b, red)"},
      {"var(--a,red,blue)", "var(--b, red, blue)"},
      {"var(--a, 'x,y')", "var(--b, 'x,y')"},
      {"var(--a, rgb(1, 2, 3))", "var(--b, rgb(1, 2, 3))"},
      {"var(--a, é)", "var(--b, é)"},
      {"var(--a,)", std::nullopt},
      {"var(--a, ,red)", std::nullopt},
      {"var( , --a)", std::nullopt},
      {"var(\t--c\n)", "1px"},
      {"var(--c, x) var(--a)", "1px var(--b)"},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(route_design_token_references_in_value(value, index, std::nullopt), expected)
        << value;
  }
}

// Many routes share the table's slots: each name finds its own value, and
// names near them (a prefix, one more byte, another case) find none.
TEST(DesignTokenRouting, FindsEachOfManyRoutes) {
  Routes routes;
  for (int i = 0; i < 3000; ++i) {
    routes.push_back({"--t" + std::to_string(i), std::to_string(i) + "px"});
  }
  // A duplicate behind the 3000 distinct names: the loop below still expects `7px` for `--t7`, so
  // a later route must not replace an earlier one.
  routes.push_back({"--t7", "ignored"});
  const DesignTokenRoutes index(routes, StyleDialect::Css);
  for (int i = 0; i < 3000; ++i) {
    ASSERT_EQ(index.find("--t" + std::to_string(i)), std::to_string(i) + "px") << i;
  }
  EXPECT_EQ(index.find("--t"), std::nullopt);
  EXPECT_EQ(index.find("--t30000"), std::nullopt);
  EXPECT_EQ(index.find("--T1"), std::nullopt);
  // An index without routes must still answer look-ups, with no match.
  EXPECT_TRUE(DesignTokenRoutes({}, StyleDialect::Css).empty());
  EXPECT_EQ(DesignTokenRoutes({}, StyleDialect::Css).find("--t1"), std::nullopt);
}

// `nullopt` is distinct from an unchanged value: `red` carries no `!important`, so there is
// nothing to strip. A single reference is one `var()` with a name and no fallback; spaces around
// it and inside it are accepted, but two bare dashes are not a name.
TEST(DesignTokenRouting, ReadsImportantAndSingleReferences) {
  EXPECT_EQ(declaration_value_without_important("red !IMPORTANT"), "red");
  EXPECT_EQ(declaration_value_without_important("red ! important"), "red");
  EXPECT_EQ(declaration_value_without_important("red"), std::nullopt);
  EXPECT_EQ(parse_single_custom_property_var_reference(" var( --a ) "), "--a");
  EXPECT_EQ(parse_single_custom_property_var_reference("var(--a, b)"), std::nullopt);
  EXPECT_EQ(parse_single_custom_property_var_reference("var(--)"), std::nullopt);
}

}  // namespace
}  // namespace design_token_test
}  // namespace zavel_transform_passes::domains::design_token
