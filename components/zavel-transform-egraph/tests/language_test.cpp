#include "zavel-transform-egraph/src/language.hpp"

#include "egraph/src/sexpr.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace zavel_transform_egraph::language {
namespace {

TEST(Language, ReadsOperatorsOnlyWithTheirArity) {
  struct Case {
    std::string_view text;
    std::size_t children;
    std::optional<CssRewriteKind> kind;
  };
  const Case cases[] = {
      {"unit", 2, CssRewriteKind::Unit},
      {"unit", 1, std::nullopt},
      {"calc", 2, std::nullopt},
      {"-", 2, CssRewriteKind::Sub},
      {"decl", 3, CssRewriteKind::Declaration},
      {"stale-prefix-decl", 4, CssRewriteKind::StalePrefixDeclaration},
      {"box4", 4, CssRewriteKind::Box4},
      {"box4", 2, std::nullopt},
      // Leaves have no operator text; an empty operator names nothing.
      {"", 0, std::nullopt},
      {"Unit", 2, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(inner_kind_of(c.text, c.children), c.kind);
  }
}

TEST(Language, ReadsAndPrintsTerms) {
  // The printed text, or none for an unreadable one.
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"(unit 3 px)", "(unit 3 px)"},
      {"(unit 30 %)", "(unit 30 \"%\")"},
      {"(unit 3)", std::nullopt},
      {"(calc 1 2)", std::nullopt},
      {"(unit)", std::nullopt},
      {"(5)", std::nullopt},
      {"(frobnicate 1)", std::nullopt},
      {"(+ (unit 1 px) (unit 2 px))", "(+ (unit 1 px) (unit 2 px))"},
      {"(decl color red normal)", "(decl color red normal)"},
      {" ( is\n(list a\ta) ) ", "(is (list a a))"},
      {"+5", "5"},
      {"\"a b\"", "\"a b\""},
      {"(box4 1 2", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, printed] : cases) {
    SCOPED_TRACE(text);
    const base::Result<egraph::Term> term = read_css_term(text);
    ASSERT_EQ(term.has_value(), printed.has_value());
    if (term) {
      EXPECT_EQ(egraph::print_term(css_rewrite_language(), *term), *printed);
    }
  }
}

TEST(Language, ReadsLeavesAsNumbersOrSymbols) {
  const std::pair<std::string_view, CssRewriteKind> cases[] = {
      {"-7", CssRewriteKind::Num},       {"9223372036854775808", CssRewriteKind::Symbol},
      {"px", CssRewriteKind::Symbol},    {"+", CssRewriteKind::Symbol},
      {"\"%\"", CssRewriteKind::Symbol},
  };
  for (const auto& [text, kind] : cases) {
    SCOPED_TRACE(text);
    const base::Result<egraph::Term> term = read_css_term(text);
    ASSERT_TRUE(term);
    EXPECT_EQ(term->op(term->root()), op_of(kind));
  }
  const base::Result<egraph::Term> unit = read_css_term("(unit 3 px)");
  ASSERT_TRUE(unit);
  const auto children = unit->children(unit->root());
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(unit->op(children[0]), op_of(CssRewriteKind::Num));
  EXPECT_EQ(unit->op(children[1]), op_of(CssRewriteKind::Symbol));
  EXPECT_EQ(unit->leaf(children[1]), "px");
}

TEST(Language, ReadsNumberLeavesInsideSixtyFourBits) {
  const std::pair<std::string_view, std::optional<int64_t>> cases[] = {
      {"3", 3},
      {"-7", -7},
      {"+5", 5},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"1a", std::nullopt},
      {"px", std::nullopt},
      {"--3", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_number_leaf(text), value);
  }
}

TEST(Language, EncodesAnyTextAsASafeSymbol) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "empty"},
      {"empty", "empty"},
      {"5", "v_5"},
      {"\xC3\x84", "_c3_84"},  // Ä
      {"-webkit-transition", "_2dwebkit_2dtransition"},
      {"Ease", "ease"},
      {"0.3s", "v_0_2e3s"},
      {"a_b", "a_5fb"},
      {"rgba(0, 0, 0, .5)", "rgba_280_2c_200_2c_200_2c_20_2e5_29"},
  };
  for (const auto& [text, symbol] : cases) {
    SCOPED_TRACE(text);
    const std::string encoded = egraph_safe_symbol(text);
    EXPECT_EQ(encoded, symbol);
    EXPECT_FALSE(read_number_leaf(encoded));
    EXPECT_FALSE(egraph::leaf_needs_quotes(encoded));
  }
}

TEST(Language, ParsesCalcOperands) {
  const std::pair<std::string_view, std::optional<CalcNumericValue>> cases[] = {
      {"10px", CalcNumericValue{10, "px"}},
      {"-5%", CalcNumericValue{-5, "%"}},
      {"+3em", CalcNumericValue{3, "em"}},
      {"7", CalcNumericValue{7, ""}},
      {"0", CalcNumericValue{0, ""}},
      {"-0px", CalcNumericValue{0, "px"}},
      {"12PX", CalcNumericValue{12, "PX"}},
      {"1.5px", std::nullopt},
      {"1e3", std::nullopt},
      {"px", std::nullopt},
      {"1-2", std::nullopt},
      {"--3", std::nullopt},
      {"+", std::nullopt},
      {"", std::nullopt},
      {"1 px", std::nullopt},
      {"9223372036854775808px", std::nullopt},
  };
  for (const auto& [text, operand] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_calc_numeric_value(text), operand);
  }
}

TEST(Language, WritesCalcOperandTerms) {
  EXPECT_EQ(calc_numeric_term({-4, "rem"}), "(unit -4 rem)");
  EXPECT_EQ(calc_numeric_term({30, "%"}), "(unit 30 %)");
  EXPECT_EQ(calc_numeric_term({-7, ""}), "-7");
}

}  // namespace
}  // namespace zavel_transform_egraph::language
