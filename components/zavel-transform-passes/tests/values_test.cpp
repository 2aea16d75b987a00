#include "zavel-transform-passes/src/helpers/values.hpp"

#include "zavel-transform-passes/src/helpers/ascii.hpp"
#include "zavel-transform-passes/src/helpers/collections.hpp"
#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::helpers::values {
namespace values_test {
namespace {

TEST(Values, FindsTheEndOfAFunctionCall) {
  struct Case {
    std::string_view text;
    uint64_t start;
    std::optional<uint64_t> end;
  };
  const Case cases[] = {
      {"f(a(b)c)", 1, 8},
      {"f(\")\")", 1, 6},  // the quoted ")" does not count
      {"f('a\\')')", 0, 9},
      {"f(a", 0, std::nullopt},
      {"a)b(c)", 0, std::nullopt},  // a ")" before any "("
      {"f(a)", 4, std::nullopt},
      {"f('\\", 0, std::nullopt},
      {"\xC3\xA9(\xE2\x82\xAC)", 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(matching_function_end(c.text, c.start), c.end);
  }
}

TEST(Values, ReadsStaticStrings) {
  struct Case {
    std::string_view text;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"'abc'", "abc"},   {" \"a'b\" ", "a'b"}, {"''", ""},
      {"'a\\62 c'", std::nullopt}, {"'abc\"", std::nullopt}, {"'", std::nullopt},
      {"'a\nb'", std::nullopt},    {"abc", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(static_css_string_value(c.text), c.value);
  }
}

TEST(Values, CompactsSpacesBetweenAdjacentCalls) {
  struct Case {
    std::string_view text;
    std::string_view compacted;
  };
  const Case cases[] = {
      {"translate(1px) rotate(2deg)", "translate(1px)rotate(2deg)"},
      {"translate(1px) \n translate3d(1px, 0, 0)", "translate(1px) \n translate3d(1px, 0, 0)"},
      {"rotate(1deg) , scale(2)", "rotate(1deg) , scale(2)"},
      {"f(a) g(b c) h(d)", "f(a)g(b c)h(d)"},
      {"f(g(a) h(b))", "f(g(a) h(b))"},  // never inside parentheses
      {"f(a) ", "f(a) "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(compact_adjacent_css_function_separators(c.text), c.compacted);
  }
}

TEST(Values, NormalizesWhiteSpaceAndKeepsListsUnique) {
  EXPECT_EQ(ascii::normalize_ascii_whitespace(" \t a \n\v b\xC2\xA0" "c  "), "a b c");
  EXPECT_EQ(ascii::normalize_ascii_whitespace(" \t "), "");
  std::vector<std::string> list;
  for (const char* value : {"a", "b", "a"}) collections::push_unique_string(list, value);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
}

// The filter may let a text through that no name of the list is, never
// stop one that is.
TEST(Values, NameShapesStopOnlyTextsNoNameShares) {
  static constexpr std::string_view NAMES[] = {"color", "fill", "-webkit-mask"};
  constexpr ascii::NameShapes shapes(NAMES);
  struct Case {
    std::string_view text;
    bool may_hold;
  };
  const Case cases[] = {
      {"color", true},
      {"fill", true},
      {"-webkit-mask", true},
      {"caret", true},  // a first byte and length of "color"
      {"colors", false},
      {"margin", false},
      {"Color", false},  // no folding
      {"", false},
      {"\xC3\xA9t\xC3\xA9", false},
      {std::string_view("c\0lor", 5), true},  // the first byte and the length only
  };
  for (const Case& c : cases) EXPECT_EQ(shapes.may_hold(c.text), c.may_hold) << c.text;
  EXPECT_FALSE(shapes.may_hold(std::string(64, 'c')));  // longer than any name can be
}

TEST(Values, NameShapesFindNamesWrittenBeforeAColon) {
  static constexpr std::string_view NAMES[] = {"color", "fill", "-webkit-mask"};
  constexpr ascii::NameShapes shapes(NAMES);
  const std::string_view written[] = {
      "a{color:red}",
      "a{COLOR:red}",
      "a{Color \t\n:red}",
      "a{color\xC2\xA0:red}",  // white space beyond ASCII
      "a{-WebKit-Mask:none}",
      "a{background-color:red}",  // a name ending a longer one is let through
      "fill:",
  };
  for (const std::string_view text : written) {
    EXPECT_TRUE(shapes.written_before_a_colon(text)) << text;
  }
  const std::string_view not_written[] = {
      "a{colour:red}",
      "a{color/**/:red}",
      "a{color;x:red}",
      "a{width:1px} .color{x:y}",
      "a:hover{color}",
      ":color",
      "",
  };
  for (const std::string_view text : not_written) {
    EXPECT_FALSE(shapes.written_before_a_colon(text)) << text;
  }
}

// Every simple declaration of a listed property the reader finds is written
// before a colon as the filter looks for it, however its name and colon are
// spelt: a pass that skips a text the filter stops skips nothing it reads.
TEST(Values, NameShapesLetThroughEveryDeclarationOfAName) {
  static constexpr std::string_view NAMES[] = {"color", "fill"};
  constexpr ascii::NameShapes shapes(NAMES);
  const std::string_view pieces[] = {"Color", "fill", "--color", "c\\olor", " ",         "\xC2\xA0",
                                     ":",     ";",    "x",       "/**/",    "!important"};
  constexpr std::size_t LONGEST = 4;
  std::vector<std::size_t> digits;
  std::size_t named_sources = 0;
  while (digits.size() <= LONGEST) {
    std::string source = "a{";
    for (const std::size_t d : digits) source += pieces[d];
    source += "}";
    const runtime::lex_cache::LexTokenList tokens =
        runtime::lex_cache::materialize_lex_tokens(source, zavel_syntax::StyleDialect::Css);
    declarations::SimpleDeclarationBlockReader blocks(tokens);
    std::string scratch;
    bool named = false;
    while (const auto block = blocks.next()) {
      for (const declarations::SimpleDeclarationTokens& declaration : block->declarations) {
        const std::string_view property =
            declarations::declaration_property(tokens, declaration, scratch);
        named = named || std::ranges::find(NAMES, property) != std::end(NAMES);
      }
    }
    named_sources += named ? 1 : 0;
    if (named) {
      EXPECT_TRUE(shapes.written_before_a_colon(source)) << source;
    }
    // The next sequence, shortest first.
    std::size_t at = 0;
    while (at < digits.size() && ++digits[at] == std::size(pieces)) digits[at++] = 0;
    if (at == digits.size()) digits.push_back(0);
  }
  EXPECT_GT(named_sources, 0u);  // the pieces make some
}

}  // namespace
}  // namespace values_test
}  // namespace zavel_transform_passes::helpers::values
