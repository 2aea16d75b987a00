/*
 * Checks the dialect name parser from both sides: the four exact lower-case names give their
 * dialects, and near misses, such as another letter case or a stray space, fail with a message
 * that repeats the text unchanged.
 */
#include "veridrive/src/main/dialect.hpp"

#include <gtest/gtest.h>

namespace {

using veridrive::main::dialect::parse_zavel_parser_style_dialect;
using zavel_syntax::StyleDialect;

TEST(ParseZavelParserStyleDialect, AcceptsTheFourLowerCaseNames) {
  struct Case {
    std::string_view text;
    StyleDialect dialect;
  };
  const Case cases[] = {
      {"css", StyleDialect::Css},
      {"scss", StyleDialect::Scss},
      {"sass", StyleDialect::Sass},
      {"less", StyleDialect::Less},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_zavel_parser_style_dialect(c.text), c.dialect);
  }
}

TEST(ParseZavelParserStyleDialect, RefusesEveryOtherSpellingAsGiven) {
  for (const std::string_view text : {"CSS", "Scss", "", " css", "css ", "indented", "stylus"}) {
    SCOPED_TRACE(text);
    const auto parsed = parse_zavel_parser_style_dialect(text);
    // Stops the test here on a wrong success, since error() may be called only on a failed result.
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error(), "unsupported zavel parser style dialect: " + std::string(text));
  }
}

}  // namespace
