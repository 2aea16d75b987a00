/*
 * Runs the url, string and declaration passes over tables that give an input, the expected text
 * and the expected number of changes, with a dialect where a row needs one. Rows with count 0
 * matter as much as the others: they pin down the texts a pass must leave alone. The declaration
 * pass both shortens values and removes overridden ones in a single run, so its count adds up both
 * kinds of change. The last test calls two of the helpers for font values directly.
 */
#include "zavel-transform-passes/src/domains/text.hpp"

#include "zavel-transform-passes/tests/pass_case.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zavel_transform_passes::domains::text {
namespace text_test {
namespace {

using testing::PassCase;
using zavel_syntax::StyleDialect;

// In an unquoted url a blank, a quote, a parenthesis or a control character would end the token or
// make it invalid, so arguments with these keep their quotes. Arguments with a backslash or a byte
// beyond ASCII are left alone too, as are calls with blanks around the string and functions other
// than url.
TEST(UrlQuoteStrip, UnquotesArgumentsThatCanStandBare) {
  // The dialect rows are narrow: in SCSS "#{" and "$" keep the quotes but a plain "#x" loses them,
  // while in Less "@" keeps them even without a brace.
  const PassCase cases[] = {
      {"a{b:url('a.png')}", "a{b:url(a.png)}", 1},
      {"a{b:URL(\"a.png\")}", "a{b:URL(a.png)}", 1},
      {"a{b:url('')}", "a{b:url()}", 1},
      {"a{b:url('a.png') url(\"b.png\")}", "a{b:url(a.png) url(b.png)}", 2},
      {"@import url('x.css');", "@import url(x.css);", 1},
      {"a{b:url('a b.png')}", "a{b:url('a b.png')}", 0},
      {"a{b:url('a(1).png')}", "a{b:url('a(1).png')}", 0},
      {"a{b:url('a\\'b.png')}", "a{b:url('a\\'b.png')}", 0},
      {"a{b:url('a\"b.png')}", "a{b:url('a\"b.png')}", 0},
      {"a{b:url('a\xC2\xA0.png')}", "a{b:url('a\xC2\xA0.png')}", 0},
      {"a{b:url( 'a.png' )}", "a{b:url( 'a.png' )}", 0},
      {"a{b:url('a.png\")}", "a{b:url('a.png\")}", 0},
      {"a{b:url('a\x01.png')}", "a{b:url('a\x01.png')}", 0},
      {"a{b:url('a\x7F.png')}", "a{b:url('a\x7F.png')}", 0},
      {"a{b:src('a.png')}", "a{b:src('a.png')}", 0},
      {"url('a.png')", "url(a.png)", 1},  // a call that starts the text
      // What a preprocessor reads differently without quotes stays quoted.
      {"a{b:url('#{$x}.png')}", "a{b:url('#{$x}.png')}", 0, StyleDialect::Scss},
      {"a{b:url('$x.png')}", "a{b:url('$x.png')}", 0, StyleDialect::Scss},
      {"a{b:url('#x')}", "a{b:url(#x)}", 1, StyleDialect::Scss},
      {"a{b:url('@{x}.png')}", "a{b:url('@{x}.png')}", 0, StyleDialect::Less},
      {"a{b:url('@x')}", "a{b:url('@x')}", 0, StyleDialect::Less},
      {"a{b:url('x.png')}", "a{b:url(x.png)}", 1, StyleDialect::Less},
  };
  for (const PassCase& c : cases) testing::check_pass_case(strip_css_url_quotes_with_lexer, c);
}

TEST(StringQuoteNormalize, WritesSingleQuotedStringsWithDoubleQuotes) {
  // A double quote inside the string would end it early once the outer quotes change, so that
  // string stays. Strings with a backslash, Less escapes written with "~" and strings that are
  // never closed are left as they are as well.
  const PassCase cases[] = {
      {"a{content:'x'}", "a{content:\"x\"}", 1},
      {"a{content:'a\"b'}", "a{content:'a\"b'}", 0},
      {"a{content:'a\\62'}", "a{content:'a\\62'}", 0},
      {"a{content:\"x\"}", "a{content:\"x\"}", 0},
      {"[a='b']{}", "[a=\"b\"]{}", 1},
      {"@charset 'utf-8';", "@charset \"utf-8\";", 1},
      {"a{b:~'x'}", "a{b:~'x'}", 0, StyleDialect::Less},
      {"a{content:'open", "a{content:'open", 0},
  };
  for (const PassCase& c : cases) {
    testing::check_pass_case(normalize_css_string_quotes_with_lexer, c);
  }
}

TEST(FontDeclarations, WritesKeywordsInTheirShortForm) {
  // The count is one per declaration, even if both name and value change, as in "POSITION:Sticky".
  // An upper-case name alone is no reason to rewrite: "CURSOR: pointer" stays. Family names keep
  // their quotes where bare words would mean something else: 'serif' would become the generic
  // family, and the two blanks in 'My  Font' would be read as one.
  const PassCase cases[] = {
      {"a{cursor: POINTER}", "a{cursor: pointer}", 1},
      {"a{cursor:POINTER;}", "a{cursor:pointer;}", 1},
      {"a{CURSOR: pointer}", "a{CURSOR: pointer}", 0},
      {"a{cursor: url(x.cur), auto}", "a{cursor: url(x.cur), auto}", 0},
      {"a{cursor: Hand}", "a{cursor: Hand}", 0},
      {"a{POSITION:Sticky;visibility:HIDDEN;text-align:Left;user-select:NONE}",
       "a{position:sticky;visibility:hidden;text-align:left;user-select:none}", 4},
      {"a{display: block flow}", "a{display: block}", 1},
      {"a{display: inline flow-root}", "a{display: inline-block}", 1},
      {"a{display: list-item inline flow-root}", "a{display: inline flow-root list-item}", 1},
      {"a{display: flow-root list-item block}", "a{display: flow-root list-item}", 1},
      {"a{display: Block}", "a{display: block}", 1},
      {"a{display: block ruby}", "a{display: block ruby}", 0},
      {"a{display: inline-block}", "a{display: inline-block}", 0},
      {"a{display: flex !important}", "a{display: flex !important}", 0},
      {"a{font-weight: bold}", "a{font-weight: 700}", 1},
      // A rule is left unread unless one of these names is written in it,
      // in any case.
      {"a{Font-Weight: bold}", "a{font-weight: 700}", 1},
      // ... before its colon, white space between them, beyond ASCII too.
      {"a{Font-Weight\n\t:bold}", "a{font-weight:700}", 1},
      {"a{font-weight\xC2\xA0:bold}", "a{font-weight:700}", 1},
      {"font-weight{x:bold}", "font-weight{x:bold}", 0},
      {"a{font-weight: Normal;}", "a{font-weight: 400;}", 1},
      {"a{font-weight: bold !important}", "a{font-weight: bold !important}", 0},
      {"a{font-stretch: condensed}", "a{font-stretch: 75%}", 1},
      {"a{font-stretch: SEMI-EXPANDED}", "a{font-stretch: 112.5%}", 1},
      {"a{font-family: 'Open Sans', 'serif'}", "a{font-family: Open Sans,'serif'}", 1},
      {"a{font-family: 'Open Sans', serif !important}",
       "a{font-family: Open Sans,serif !important}", 1},
      {"a{font-family: Arial, serif}", "a{font-family: Arial, serif}", 0},
      {"a{font-family: 'My  Font', \"default\"}", "a{font-family: 'My  Font', \"default\"}", 0},
  };
  for (const PassCase& c : cases) {
    testing::check_pass_case(normalize_css_font_declarations_with_lexer, c);
  }
}

// An earlier value may go only if the later one is sure to replace it. A browser drops an invalid
// declaration and falls back to the earlier one, so values such as 1001 or -1% remove nothing. The
// result of var() is not known here, a difference in !important changes which one wins, and a
// nested rule is a block of its own.
TEST(FontDeclarations, RemovesStaticFontValuesALaterOneOverrides) {
  // For "bold" followed by "normal" the count is 3: two keywords turned into numbers and one
  // declaration removed. Three numeric weights give 2, as only removals happen.
  const PassCase cases[] = {
      {"a{font-weight:400;font-weight:700}", "a{font-weight:700}", 1},
      {"a{font-weight:400;color:red;font-weight:700}", "a{color:red;font-weight:700}", 1},
      {"a{font-weight:400;font-weight:var(--w)}", "a{font-weight:400;font-weight:var(--w)}", 0},
      {"a{font-weight:400!important;font-weight:700}",
       "a{font-weight:400!important;font-weight:700}", 0},
      {"a{font-weight:400;font-weight:700!important}",
       "a{font-weight:400;font-weight:700!important}", 0},
      {"a{font-weight:bold;font-weight:normal}", "a{font-weight:400}", 3},
      {"a{font-weight:1;font-weight:100;font-weight:1000}", "a{font-weight:1000}", 2},
      {"a{font-weight:400;font-weight:1001}", "a{font-weight:400;font-weight:1001}", 0},
      {"a{font-weight:400;font-weight:5.}", "a{font-weight:400;font-weight:5.}", 0},
      {"a{font-stretch:50%;font-stretch:expanded}", "a{font-stretch:125%}", 2},
      {"a{font-stretch:50%;font-stretch:-1%}", "a{font-stretch:50%;font-stretch:-1%}", 0},
      {"a{font-weight:400;b{font-weight:700}}", "a{font-weight:400;b{font-weight:700}}", 0,
       StyleDialect::Scss},
  };
  for (const PassCase& c : cases) {
    testing::check_pass_case(normalize_css_font_declarations_with_lexer, c);
  }
}

TEST(FontDeclarations, KnowsStaticOverrideCandidates) {
  using helpers::declarations::SimpleDeclarationSlice;
  // Fills in just the property and value; the other fields of the slice keep their defaults.
  const auto candidate = [](std::string_view property, std::string_view value) {
    return is_static_font_override_candidate(
        SimpleDeclarationSlice{.property = std::string(property), .value = std::string(value)});
  };
  EXPECT_TRUE(candidate("font-weight", "BOLD"));
  // 1e3 is 1000, the highest weight allowed, so the upper bound is inclusive and exponents are
  // read. The 0 below falls under the lowest weight, 1.
  EXPECT_TRUE(candidate("font-weight", "1e3"));
  EXPECT_FALSE(candidate("font-weight", "0"));
  // `bolder` depends on the inherited weight, so it has no fixed number.
  EXPECT_FALSE(candidate("font-weight", "bolder"));
  EXPECT_TRUE(candidate("font-stretch", "0%"));
  // A stretch needs its percent sign; a bare number is not a valid value, while 0% is.
  EXPECT_FALSE(candidate("font-stretch", "50"));
  EXPECT_FALSE(candidate("font-size", "12px"));
  // Blanks around the keyword and its case do not matter. A text that is no stretch value gives no
  // result instead of an empty string.
  EXPECT_EQ(normalize_static_font_stretch_value(" Ultra-Condensed "), "50%");
  EXPECT_EQ(normalize_static_font_stretch_value(""), std::nullopt);
}

}  // namespace
}  // namespace text_test
}  // namespace zavel_transform_passes::domains::text
