/*
 * Checks the value helpers at the root of the library: splitting at the top level, trimming white
 * space, the number and unit predicates, and the canonical text of a CSS value. Splitting and
 * trimming come first because lists are read component by component. The canonical tests then
 * state which texts are given one spelling and which give none, and the equality test shows how
 * two values compare when no canonical form exists. Expected results sit in tables, while the zero
 * test compares two readings of generated texts.
 */
#include "zavel-value-lattice/src/lib.hpp"

#include "zavel-value-lattice/src/color.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace zavel_value_lattice {
namespace {

// The segment texts of a split, or none when the split is absent.
std::optional<std::vector<std::string>> texts_of(std::string_view value, SplitMode mode) {
  const auto segments = split_top_level_segments(value, 0, mode);
  // An absent split stays absent rather than turning into an empty list, so the tables can tell a
  // refusal from a result.
  if (!segments) return std::nullopt;
  std::vector<std::string> texts;
  for (const ValueSegmentV0& segment : *segments) texts.emplace_back(segment.text);
  return texts;
}

using Texts = std::optional<std::vector<std::string>>;

TEST(SplitTopLevelSegments, CutsOnlyAtDepthZeroOutsideStrings) {
  struct Case {
    std::string_view value;
    SplitMode mode;
    Texts expected;
  };
  const Case cases[] = {
      {"a, b ,c", SplitMode::Comma, Texts{{"a", "b", "c"}}},
      {"a,,b", SplitMode::Comma, std::nullopt},
      {"a,", SplitMode::Comma, std::nullopt},
      {",a", SplitMode::Comma, std::nullopt},
      {"a  b", SplitMode::WhiteSpace, Texts{{"a", "b"}}},
      {" a\u00a0b\u3000", SplitMode::WhiteSpace, Texts{{"a", "b"}}},
      {"a,b c", SplitMode::WhiteSpace, Texts{{"a,b", "c"}}},
      {"  ", SplitMode::Comma, std::nullopt},
      {"  ", SplitMode::WhiteSpace, std::nullopt},
      {"", SplitMode::Comma, std::nullopt},
      {"f(a, b), c", SplitMode::Comma, Texts{{"f(a, b)", "c"}}},
      {"[a, b]", SplitMode::Comma, Texts{{"[a, b]"}}},
      {"{a, b}", SplitMode::Comma, Texts{{"{a, b}"}}},
      {"a) , b", SplitMode::Comma, std::nullopt},
      {"(a", SplitMode::Comma, std::nullopt},
      {"(a]", SplitMode::Comma, std::nullopt},
      {"'a, b', c", SplitMode::Comma, Texts{{"'a, b'", "c"}}},
      {"'it\\'s', x", SplitMode::Comma, Texts{{"'it\\'s'", "x"}}},
      {"\"a(\" b", SplitMode::WhiteSpace, Texts{{"\"a(\"", "b"}}},
      {"'open, x", SplitMode::Comma, std::nullopt},
      {"url(a b) c", SplitMode::WhiteSpace, Texts{{"url(a b)", "c"}}},
      {"a/**/b, c", SplitMode::Comma, Texts{{"a/**/b", "c"}}},
      {"/* x, y */", SplitMode::Comma, Texts{{"/* x", "y */"}}},
      {"a\\,b", SplitMode::Comma, Texts{{"a\\", "b"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(texts_of(c.value, c.mode), c.expected) << c.value;
  }
}

TEST(SplitTopLevelSegments, OffsetsAreThoseOfTheTrimmedTextsPlusTheBase) {
  const auto segments = split_top_level_value_arguments("a, b ,c", 10);
  // Asserted, not expected, because the lines below dereference the result and must not run when
  // it is absent.
  ASSERT_TRUE(segments);
  // Ends are exclusive and the base is added to both offsets. In "a, b ,c" the "b" sits at 3 once
  // the space before it is trimmed, so with base 10 it spans 13 to 14.
  const std::vector<ValueSegmentV0> expected = {
      {.text = "a", .start = 10, .end = 11},
      {.text = "b", .start = 13, .end = 14},
      {.text = "c", .start = 16, .end = 17},
  };
  EXPECT_EQ(*segments, expected);
  // Multi-byte white space is trimmed as whole characters.
  const auto spaced = split_top_level_segments("\u3000é\u3000x", 0, SplitMode::WhiteSpace);
  ASSERT_TRUE(spaced);
  // Offsets count bytes, not characters: U+3000 takes three bytes in UTF-8 and "é" two, so the
  // text spans 3 to 5 and the next one starts at 8.
  EXPECT_EQ((*spaced)[0], (ValueSegmentV0{.text = "é", .start = 3, .end = 5}));
  EXPECT_EQ((*spaced)[1], (ValueSegmentV0{.text = "x", .start = 8, .end = 9}));
}

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAndKeepsEverythingElse) {
  EXPECT_EQ(trim_white_space("\t\n\u2028 a b\u00a0\u205f"), "a b");
  // The space after the zero-width space stays as well, since trimming stops at the first
  // character that isn't white space.
  EXPECT_EQ(trim_white_space("\u200b a"), "\u200b a");  // zero-width space is no white space
  EXPECT_EQ(trim_white_space("\xff "), "\xff");          // an invalid byte is kept whole
  EXPECT_EQ(trim_white_space(" \u3000 "), "");
}

// The zero test reads a plain literal's bytes instead of its value; it
// agrees with the read value on every text of up to six bytes over signs,
// digits, a point, an exponent letter, a unit letter and a space, and on
// long literals at the edge of the double range ("0.000…1" underflows).
TEST(NumberPredicates, ZeroAgreesWithTheReadValue) {
  std::vector<std::string> texts;
  // Eight bytes at lengths one to six cover malformed texts such as "+-" and "0e" as well as
  // numbers. For those that don't parse, the predicate has to answer false.
  const std::string_view alphabet = "+-05.ex ";
  std::vector<std::string> level = {""};
  for (int length = 1; length <= 6; ++length) {
    std::vector<std::string> next;
    for (const std::string& prefix : level) {
      for (char c : alphabet) next.push_back(prefix + c);
    }
    texts.insert(texts.end(), next.begin(), next.end());
    level = std::move(next);
  }
  // "0." with n zeros and a 1 is 10^-(n+1), so the range runs across the smallest positive double,
  // about 4.9e-324. "1" with n zeros passes the largest double, about 1.8e308, once n reaches 309.
  for (std::size_t zeros = 280; zeros <= 340; ++zeros) {
    const std::string run(zeros, '0');
    for (const std::string& text : {"0." + run + "1", "-." + run + "5", "." + run, "1" + run}) {
      texts.push_back(text);
    }
  }
  for (const std::string& text : texts) {
    const auto number = number::parse_numeric_value_with_unit(text);
    // A text counts as zero only if it parses, has no unit and reads as 0; negative zero compares
    // equal to 0 and so counts too.
    EXPECT_EQ(css_number_is_zero(text), number && number->unit.empty() && number->value == 0)
        << text;
  }
}

TEST(NumberPredicates, ZeroAndUnitTables) {
  for (std::string_view zero : {"0", "-0", "+0.0", ".0e5", " 0 "}) {
    EXPECT_TRUE(css_number_is_zero(zero)) << zero;
  }
  // A zero with a unit isn't a plain zero here; dropping units is decided by the unit tables
  // below.
  for (std::string_view other : {"0px", "0%", "0 0", "1", "", "zero"}) {
    EXPECT_FALSE(css_number_is_zero(other)) << other;
  }
  EXPECT_TRUE(is_container_query_length_unit("CQMIN"));
  EXPECT_TRUE(is_container_query_length_unit("cqw"));
  EXPECT_FALSE(is_container_query_length_unit("cq"));
  // This table matches lower case only, unlike the container unit check above, so a caller has to
  // fold the unit first. "q" is accepted and "Q" is not.
  EXPECT_TRUE(is_absolute_zero_collapsible_unit("q"));
  EXPECT_TRUE(is_absolute_zero_collapsible_unit("turn"));
  EXPECT_FALSE(is_absolute_zero_collapsible_unit("Q"));
  EXPECT_FALSE(is_absolute_zero_collapsible_unit("em"));
  EXPECT_FALSE(is_absolute_zero_collapsible_unit("%"));
}

using Canonical = std::optional<std::string>;

TEST(CanonicalizeCssValue, OneSpellingPerValueOrNone) {
  struct Case {
    std::string_view text;
    Canonical expected;
  };
  // A colour function is accepted as a whole value but not as a list component, so "1px solid
  // rgb(255 0 0)" gives none. In the mix of 20% and 20% the shares add up to 40%: the colours mix
  // evenly and alpha becomes 0.4 * 255 = 102, or 66 in hex. Units aren't converted, and a zero
  // time or percentage keeps its unit. Keywords keep their case, unlike colour names. One
  // component without a canonical form makes the whole list give none.
  const Case cases[] = {
      // Colours take their shortest form.
      {"  #FF0000 ", "red"},
      {"rgb(255 0 0)", "red"},
      {"hsl(0 100% 50%)", "red"},
      {"RED", "red"},
      {"rgba(255, 0, 0, 0.5)", "#ff000080"},
      {"transparent", "#0000"},
      {"color-mix(in srgb, red, blue)", "purple"},
      {"color(srgb 1 0 0)", "red"},
      {"color(srgb-linear 0.5 0.5 0.5)", "#bcbcbc"},
      {"oklab(1 0 0)", "#fff"},
      {"color-mix(in srgb, red 20%, blue 20%)", "#80008066"},
      {"rgb(from red r g b)", std::nullopt},
      {"oklab(0.5 0.4 0)", std::nullopt},
      // Numbers in the few unit families that have a canonical spelling.
      {"0px", "0"},
      {"0deg", "0"},
      {"-0", "0"},
      {"0Q", "0"},
      {"0em", std::nullopt},
      {"0%", "0%"},
      {"-0%", "0%"},
      {"0ms", "0ms"},
      {"10PX", "10px"},
      {"1.50s", "1.5s"},
      {"0.50", "0.5"},
      {"1.5em", std::nullopt},
      {"1in", "1in"},
      {"1e999px", std::nullopt},
      // Strings, keywords and lists.
      {"'a b'", "'a b'"},
      {"'it\\'s'", "'it\\'s'"},
      {"'a' 'b'", "'a' 'b'"},
      {"'a", std::nullopt},
      {"1px solid #F00", "1px solid red"},
      {"solid \t RED", "solid red"},
      {"1px solid rgb(255 0 0)", std::nullopt},
      {"10px 0em", std::nullopt},
      {"[a b]", std::nullopt},
      {"auto", "auto"},
      {"Auto", "Auto"},
      {"a/b", std::nullopt},
      {"", std::nullopt},
      {" \u3000 ", std::nullopt},
      // References are never static, whatever their case.
      {"var(--x)", std::nullopt},
      {"Var(--x)", std::nullopt},
      {"1px VAR(--x)", std::nullopt},
      {"eNv(safe-area-inset-top)", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(canonicalize_css_value(c.text), c.expected) << c.text;
  }
}

TEST(CssValuesCanonicallyEqual, ComparesTextsThenCanonicalForms) {
  struct Case {
    std::string_view left;
    std::string_view right;
    bool equal;
  };
  // Equal trimmed texts are enough, which is why "1em" and "var(--x)" equal themselves without
  // having a canonical form. Two absent forms must not count as equal, or "1em" would match
  // "1.0em" and "var(--x)" would match "var(--y)".
  const Case cases[] = {
      {"0px", "0", true},        {"RED", "#f00", true},
      {"1em", " 1em ", true},    {"var(--x)", "var(--x) ", true},
      {"1em", "1.0em", false},   {"var(--x)", "var(--y)", false},
      {"1s", "1000ms", false},   {"'a'", "\"a\"", false},
      {"Solid", "solid", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(css_values_canonically_equal(c.left, c.right), c.equal) << c.left << " | " << c.right;
  }
}

TEST(CanonicalizeNumericValue, TrimsAndFoldsTheUnit) {
  struct Case {
    number::NumericValueWithUnit number;
    Canonical expected;
  };
  // The unit is trimmed and folded before its family is looked up. The value is written with at
  // most six decimals here, so 1/3 becomes 0.333333 and 1e-8 prints as zero. Infinity has no
  // spelling and gives none.
  const Case cases[] = {
      {{.value = 5, .unit = " PX "}, "5px"},
      {{.value = 0, .unit = "S"}, "0s"},
      {{.value = -0.0, .unit = ""}, "0"},
      {{.value = 2.5, .unit = "DEG"}, "2.5deg"},
      {{.value = 1.0 / 3, .unit = "%"}, "0.333333%"},
      // Values that print as zero take the zero spelling, so that the
      // canonical text is its own canonical text.
      {{.value = 1e-8, .unit = "q"}, "0"},
      {{.value = -1e-8, .unit = "%"}, "0%"},
      {{.value = -1e-8, .unit = "ms"}, "0ms"},
      {{.value = 0, .unit = "fr"}, std::nullopt},
      {{.value = std::numeric_limits<double>::infinity(), .unit = "px"}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(canonicalize_numeric_value(c.number), c.expected) << c.number.unit;
  }
}

TEST(CanonicalForms, ColoursListsAndKeywordsOnTheirOwn) {
  // Whiteness and blackness add up to 120%, so they are scaled down: 60 / 120 is half white, which
  // is the named colour gray.
  EXPECT_EQ(canonicalize_static_color_value("hwb(0 60% 60%)"), "gray");
  // These helpers work on text the caller has already trimmed; canonicalize_css_value accepts the
  // same colour with spaces around it.
  EXPECT_EQ(canonicalize_static_color_value(" red"), std::nullopt);  // untrimmed
  EXPECT_EQ(canonicalize_static_whitespace_list_value("0px  auto"), "0 auto");
  // A single component isn't a list, so it is refused here even though "0px" alone has the
  // canonical form "0".
  EXPECT_EQ(canonicalize_static_whitespace_list_value("0px"), std::nullopt);
  for (std::string_view keyword : {"auto", "sans-serif", "_x", "A-b_C"}) {
    EXPECT_TRUE(is_css_keyword_like(keyword)) << keyword;
  }
  // Only ASCII letters, "-" and "_" pass, so a digit refuses the name even after a letter.
  for (std::string_view other : {"", "a1", "a b", "\xc3\xa9"}) {
    EXPECT_FALSE(is_css_keyword_like(other)) << other;
  }
  EXPECT_EQ(parse_basic_named_srgb_color("Navy"), (color::SrgbColor{0, 0, 128}));
  // The name is chosen because "navy" is shorter than "#000080".
  EXPECT_EQ(shortest_named_srgb_color({0, 0, 128}), "navy");
}

// Hostile input: deep brackets and long lists are answered without recursing
// deeper than a list's components.
TEST(CanonicalizeCssValue, HostileInputStaysShallow) {
  const std::string open(4096, '(');
  EXPECT_EQ(canonicalize_css_value(open), std::nullopt);
  EXPECT_EQ(canonicalize_css_value(std::string(4096, '[')), std::nullopt);
  // The brackets balance in this text, so the refusal can't rest on an unclosed one as in the two
  // cases above.
  EXPECT_EQ(canonicalize_css_value("rgb(" + open + std::string(4096, ')') + ")"), std::nullopt);
  std::string list;
  std::string expected;
  for (int i = 0; i < 1000; ++i) {
    // The trailing space after the last item must not add an empty component, and the upper-case
    // unit makes each item go through folding instead of being copied.
    list += "0PX ";
    expected += i == 0 ? "0" : " 0";
  }
  EXPECT_EQ(canonicalize_css_value(list), expected);
}

}  // namespace
}  // namespace zavel_value_lattice
