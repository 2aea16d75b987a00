/*
 * Pins the numbers, names and fixed texts of `SyntaxKind` and the values and names of
 * `StyleDialect`. The expected values are literals in the tests, so a change to the library's
 * tables shows up as a failure here. One helper lists the valid raw numbers, and both the
 * round-trip and the distinct-name tests walk that list; the other tests check chosen rows or the
 * whole range up to the limit.
 */
#include "zavel-syntax/src/lib.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_syntax {
namespace {

// Every raw number that is a kind, written out block by block as the fixed
// interface states them, independently of the table inside the library.
std::vector<uint32_t> all_kind_raw_numbers() {
  // Both ends belong to the block, so {1024, 1033} stands for ten numbers.
  struct Block {
    uint32_t first;
    uint32_t last;
  };
  const Block blocks[] = {
      {0, 103},     {1024, 1033}, {1040, 1052}, {4096, 4219}, {5120, 5147},
      {5152, 5167}, {8192, 8236}, {8448, 8449}, {8702, 8703},
  };
  // Blocks are listed in ascending order, and the result must stay so: the round-trip test
  // compares it element by element and takes its last entry as the largest kind.
  std::vector<uint32_t> raws;
  for (const Block& block : blocks) {
    for (uint32_t raw = block.first; raw <= block.last; ++raw) raws.push_back(raw);
  }
  return raws;
}

TEST(SyntaxKind, EveryRawNumberRoundTrips) {
  const std::vector<uint32_t> raws = all_kind_raw_numbers();
  // The blocks add up to 344 numbers, so adding a kind means extending a block here as well as the
  // library.
  ASSERT_EQ(raws.size(), SYNTAX_KIND_COUNT);
  std::vector<uint32_t> listed;
  for (SyntaxKind kind : ALL_SYNTAX_KINDS) listed.push_back(into_raw(kind));
  // Comparing whole vectors checks order and duplicates too, not just membership.
  EXPECT_EQ(listed, raws);
  // The limit is one past the largest kind: 8703 + 1 = 8704.
  EXPECT_EQ(SYNTAX_KIND_RAW_LIMIT, raws.back() + 1);
  for (uint32_t raw : raws) {
    SCOPED_TRACE(raw);
    const std::optional<SyntaxKind> kind = from_raw_kind(raw);
    ASSERT_TRUE(kind.has_value());
    EXPECT_EQ(into_raw(*kind), raw);
    EXPECT_EQ(from_raw(raw), *kind);
  }
}

// 65539 is 65536 + 3, so a lookup that cut its argument to 16 bits would take it for kind 3 and
// fail here.
TEST(SyntaxKind, NumbersBetweenBlocksAreNoKind) {
  // The first and last number of every gap, and numbers far past the end.
  const uint32_t gaps[] = {
      104,  1023, 1034, 1039, 1053, 4095,  4220,
      5119, 5148, 5150, 5151, 5168, 8191,  8237,
      8447, 8450, 8701, 8704, 8705, 65539, std::numeric_limits<uint32_t>::max()};
  for (uint32_t raw : gaps) {
    SCOPED_TRACE(raw);
    EXPECT_EQ(from_raw_kind(raw), std::nullopt);
    EXPECT_EQ(from_raw(raw), SyntaxKind::Unknown);
  }
}

TEST(SyntaxKind, SpecialKindsConvertToThemselves) {
  // `from_raw` also answers `Unknown` for numbers that are no kind, so only the optional form
  // shows that 8702 is a kind itself.
  EXPECT_EQ(from_raw_kind(8702), SyntaxKind::Unknown);
  EXPECT_EQ(from_raw(8703), SyntaxKind::Tombstone);
  EXPECT_EQ(from_raw_kind(1040), SyntaxKind::LessVariable);
  EXPECT_EQ(from_raw(8448), SyntaxKind::Root);
  EXPECT_EQ(from_raw(8449), SyntaxKind::Eof);
}

TEST(SyntaxKind, HasFixedTextExactlyWhenAFixedTextExists) {
  // Past the last kind too: numbers that are no kind have no fixed text.
  for (uint32_t raw = 0; raw < SYNTAX_KIND_RAW_LIMIT + 16; ++raw) {
    SCOPED_TRACE(raw);
    const std::optional<SyntaxKind> kind = from_raw_kind(raw);
    if (!kind) {
      // The number is cast directly because there is no kind to dereference; the predicate has to
      // answer false for such a value as well.
      EXPECT_FALSE(has_static_text(static_cast<SyntaxKind>(raw)));
      continue;
    }
    EXPECT_EQ(has_static_text(*kind), static_text(*kind).has_value());
  }
}

// Different kinds may share a text, as `StarEquals` and `SubstringMatch` do with "*=", so a text
// alone does not identify its kind.
TEST(SyntaxKind, FixedTexts) {
  struct Case {
    SyntaxKind kind;
    std::string_view text;
  };
  const Case cases[] = {
      {SyntaxKind::Eof, ""},
      {SyntaxKind::Dot, "."},
      {SyntaxKind::StarEquals, "*="},
      {SyntaxKind::SubstringMatch, "*="},
      {SyntaxKind::DashMatch, "|="},
      {SyntaxKind::DoublePipe, "||"},
      {SyntaxKind::ColumnCombinator, "||"},
      {SyntaxKind::DoubleColon, "::"},
      {SyntaxKind::Arrow, "=>"},
      {SyntaxKind::KeywordAnd, "and"},
      {SyntaxKind::KeywordFontFace, "font-face"},
      {SyntaxKind::KeywordStartingStyle, "starting-style"},
      {SyntaxKind::KeywordIn, "in"},
      {SyntaxKind::Cdo, "<!--"},
      {SyntaxKind::Cdc, "-->"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kind_name(c.kind));
    // An optional without a value equals no string, so a listed kind that lost its fixed text
    // fails.
    EXPECT_EQ(static_text(c.kind), c.text);
  }
}

TEST(SyntaxKind, TextFormIsTheEnumeratorName) {
  // The edges of every block catch a table that is shifted by one.
  struct Case {
    uint32_t raw;
    std::string_view name;
  };
  const Case cases[] = {
      {0, "Whitespace"},
      {15, "Important"},
      {16, "Dot"},
      {60, "IdName"},
      {102, "Cdc"},
      {103, "IfBranchSemicolon"},
      {1024, "ScssVariable"},
      {1033, "SassOptionalSemicolon"},
      {1040, "LessVariable"},
      {1048, "LessPropertyVariableToken"},
      {1051, "TemplatePlaceholder"},
      {1052, "LessJavaScriptEscape"},
      {4096, "Stylesheet"},
      {4099, "Declaration"},
      {4219, "IfRule"},
      {5120, "ScssStylesheet"},
      {5145, "ScssVariableFlag"},
      {5147, "ScssRestArgument"},
      {5152, "LessStylesheet"},
      {5166, "LessCondition"},
      {5167, "LessExtendStatement"},
      {8192, "BogusToken"},
      {8222, "BogusSassIndentation"},
      {8236, "BogusLessCondition"},
      {8448, "Root"},
      {8449, "Eof"},
      {8702, "Unknown"},
      {8703, "Tombstone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    // A number the table no longer knows comes back as `Unknown`, so its row fails on the name.
    EXPECT_EQ(kind_name(from_raw(c.raw)), c.name);
  }
}

TEST(SyntaxKind, TextFormsAreDistinct) {
  std::set<std::string_view> names;
  for (uint32_t raw : all_kind_raw_numbers()) {
    const std::string_view name = kind_name(from_raw(raw));
    EXPECT_FALSE(name.empty()) << raw;
    // `insert` reports false in `second` when the name is already present. The set keeps views, so
    // the names must outlive the calls that return them.
    EXPECT_TRUE(names.insert(name).second) << name << " is used twice";
  }
}

TEST(SyntaxKind, TriviaAreWhitespaceAndComments) {
  EXPECT_TRUE(is_trivia(SyntaxKind::Whitespace));
  EXPECT_TRUE(is_trivia(SyntaxKind::LineComment));
  EXPECT_TRUE(is_trivia(SyntaxKind::BlockComment));
  EXPECT_FALSE(is_trivia(SyntaxKind::Ident));
  // Code that skips trivia still meets this kind.
  EXPECT_FALSE(is_trivia(SyntaxKind::SassIndentedNewline));
}

TEST(StyleDialect, ValuesAndTextForms) {
  // Checked when the test is compiled; one byte of storage also means the cast to `uint8_t` below
  // drops no bits.
  static_assert(sizeof(StyleDialect) == 1);
  struct Case {
    StyleDialect dialect;
    uint8_t value;
    std::string_view name;
  };
  const Case cases[] = {
      {StyleDialect::Css, 0, "css"},
      {StyleDialect::Scss, 1, "scss"},
      {StyleDialect::Sass, 2, "sass"},
      {StyleDialect::Less, 3, "less"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(static_cast<uint8_t>(c.dialect), c.value);
    EXPECT_EQ(dialect_name(c.dialect), c.name);
  }
}

}  // namespace
}  // namespace zavel_syntax
