#include "zavel-transform-passes/src/domains/nesting.hpp"

#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/lib.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace zavel_transform_passes::domains::nesting {
namespace nesting_test {
namespace {

using zavel_syntax::StyleDialect;

TEST(NestedSelectorExpansion, WritesEachParentWithEachNestedSelector) {
  struct Case {
    std::string_view parent;
    std::string_view nested;
    std::optional<std::string_view> expanded;
  };
  const Case cases[] = {
      {".a, .b", "& > .c, .d", ".a > .c, .a .d, .b > .c, .b .d"},
      {".a, .b", ".c &", ".c .a, .c .b"},
      {".a, .b", "&:hover", ".a:hover, .b:hover"},
      {".a .b", "&.c", ".a .b.c"},
      {".a .b", "& + .c", ".a .b + .c"},
      {".a .b", ".c", ".a .b .c"},
      {".a .b", ".c&", std::nullopt},
      {".a .b", ".c &", std::nullopt},
      {".a .b", "& .c &", std::nullopt},
      {"div", ".c&", std::nullopt},
      {"div", ".c &", ".c div"},
      {"div", ":is(&)", ":is(div)"},
      {"*", "&.x", "*.x"},
      {".a", "&-b", std::nullopt},
      {".a", "&b", std::nullopt},
      {".a", "[title='&'] &", "[title='&'] .a"},
      {".a", ":is(.b .c) &", ":is(.b .c) .a"},
      {"", ".b", std::nullopt},
      {".a", "", std::nullopt},
      {".a, ", ".b", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.parent) + " / " + std::string(c.nested));
    EXPECT_EQ(expand_nested_selector(c.parent, c.nested), c.expanded);
  }
  EXPECT_EQ(expand_css_nested_selector(".a", "&:hover"), ".a:hover");
}

TEST(NestedSelectorExpansion, RefusesListsPastItsBound) {
  std::string many = ".s0";
  for (int i = 1; i < 100; ++i) many += ", .s" + std::to_string(i);
  EXPECT_TRUE(expand_nested_selector(many, ".x, .y"));
  EXPECT_FALSE(expand_nested_selector(many, many));
}

TEST(NestingAtRules, ReadNestAndConditionalGroups) {
  EXPECT_EQ(parse_nest_at_rule_selector("@nest .x &"), ".x &");
  EXPECT_EQ(parse_nest_at_rule_selector("  @NEST\t.x &, &.y"), ".x &, &.y");
  EXPECT_EQ(parse_nest_at_rule_selector("@nest .x"), std::nullopt);
  EXPECT_EQ(parse_nest_at_rule_selector("@nester .x &"), std::nullopt);
  EXPECT_TRUE(is_supported_nested_conditional_group_rule("@media (x)"));
  EXPECT_TRUE(is_supported_nested_conditional_group_rule(" @LAYER base"));
  EXPECT_TRUE(is_supported_nested_conditional_group_rule("@starting-style"));
  EXPECT_FALSE(is_supported_nested_conditional_group_rule("@mediax (x)"));
  EXPECT_FALSE(is_supported_nested_conditional_group_rule("@scope (.a)"));
}

TEST(NestingSegments, CarryOnlyPlainDeclarations) {
  using Texts = std::vector<std::string>;
  EXPECT_EQ(declaration_texts_from_source_segment(" COLOR:red; --X : a ;; background: url(a;b) "),
            (Texts{"color: red;", "--X: a;", "background: url(a;b);"}));
  for (std::string_view segment : {"w: #{$w};", ".m();", "$x: 1;", "*zoom: 1;", "a:;", "a"}) {
    SCOPED_TRACE(segment);
    EXPECT_EQ(declaration_texts_from_source_segment(segment), std::nullopt);
  }
}

struct PassCase {
  std::string_view name;
  std::string_view source;
  std::string_view flat;
  StyleDialect dialect = StyleDialect::Css;
};

void check(std::span<const PassCase> cases) {
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto ir = zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
        c.source, c.dialect, "test");
    const auto count = unwrap_css_nesting_with_ir_transaction_on_ir(ir, c.dialect);
    ASSERT_TRUE(count);
    EXPECT_EQ(ir.source, c.flat);
    EXPECT_EQ(*count == 0, c.flat == c.source);
  }
}

TEST(NestingUnwrap, FlattensRulesWhoseBodiesItCarriesWhole) {
  const PassCase cases[] = {
      {"rules and groups", ".a { color: red; & .b { color: blue; } @media (x) { color: green; } }",
       ".a { color: red; } .a .b { color: blue; } @media (x) { .a { color: green; } }"},
      {"deeper", "x{} .a { .b { .c { d: e } } } y{}", "x{} .a .b .c { d: e; } y{}"},
      {"a rule inside a group inside the rule", ".a { @media (x) { .b { c: d } } }",
       "@media (x) { .a .b { c: d; } }"},
      {"@nest", ".a { @nest .x & { b: c } }", ".x .a { b: c; }"},
      {"a compound on a complex parent", ".a .b { &.c {x: y} }", ".a .b.c { x: y; }"},
      {"property case", ".a { COLOR: red; --V: 1; .b { c: d } }",
       ".a { color: red; --V: 1; } .a .b { c: d; }"},
      {"a list of equal weight", ".a, .b { .c { d: e } }", ".a .c, .b .c { d: e; }"},
      {"a type parent", "div { .c & { x: y } }", ".c div { x: y; }"},
      {"inside a top-level group", "@media (x) { .a { .b { c: d } } }",
       "@media (x) { .a .b { c: d; } }"},
  };
  check(cases);
}

TEST(NestingUnwrap, LeavesRulesItCouldNotCarryWhole) {
  const PassCase cases[] = {
      {"no nested rule", ".a { color: red }", ".a { color: red }"},
      {"a comment", ".a { /* c */ .b { c: d } }", ".a { /* c */ .b { c: d } }"},
      {"a nested @font-face", ".a { @font-face { src: x } }", ".a { @font-face { src: x } }"},
      {"a nested @scope", ".a { @scope (.b) { c: d } }", ".a { @scope (.b) { c: d } }"},
      {"@nest without &", ".a { @nest .x { b: c } }", ".a { @nest .x { b: c } }"},
      {"an empty nested rule", ".a { .b { } }", ".a { .b { } }"},
      {"a compound after a complex parent", ".a .b { .c& {x: y} }", ".a .b { .c& {x: y} }"},
      {"a compound before a type", "div { .c& {x: y} }", "div { .c& {x: y} }"},
      {"a declaration after a nested rule", ".a { .b { c: d } e: f }", ".a { .b { c: d } e: f }"},
      {"parents of differing weight", ".a, #b { .c { d: e } }", ".a, #b { .c { d: e } }"},
      {"a top-level &", "& .a { .b { c: d } }", "& .a { .b { c: d } }"},
      {"a group below a comment", ".a { /* c */ @media (x) { .b { .c { d: e } } } }",
       ".a { /* c */ @media (x) { .b { .c { d: e } } } }"},
  };
  check(cases);
}

TEST(NestingUnwrap, LeavesWhatOtherDialectsMeanAsWritten) {
  const PassCase cases[] = {
      {"interpolation", ".a { w: #{$w}; .b { c: d } }", ".a { w: #{$w}; .b { c: d } }",
       StyleDialect::Scss},
      {"an include", ".a { @include m; .b { c: d } }", ".a { @include m; .b { c: d } }",
       StyleDialect::Scss},
      {"a local variable", ".a { $w: 1px; .b { c: $w } }", ".a { $w: 1px; .b { c: $w } }",
       StyleDialect::Scss},
      {"a line comment", ".a { // c\n .b { c: d } }", ".a { // c\n .b { c: d } }",
       StyleDialect::Scss},
      {"SCSS lists its parents textually", ".a, #b { .c { d: e } }", ".a .c, #b .c { d: e; }",
       StyleDialect::Scss},
      {"Less rules may be mixins", ".a { .b { c: d } }", ".a { .b { c: d } }", StyleDialect::Less},
  };
  check(cases);
}

}  // namespace
}  // namespace nesting_test
}  // namespace zavel_transform_passes::domains::nesting
