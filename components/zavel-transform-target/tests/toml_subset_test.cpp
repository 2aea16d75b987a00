/*
 * Pins what the small TOML reader accepts and the exact wording of its errors, first value by
 * value and then through the threshold and binding parsers. A helper turns each result into one
 * line of text, so that successes and failures can be compared in the same table. The value test
 * runs every input through the string, array and u16 readers alike, which shows what each makes of
 * input meant for another. The file tests cover which error is reported, how rows open, and how
 * comments, defaults and repeated keys behave.
 */
#include "zavel-transform-target/src/thresholds.hpp"
#include "zavel-transform-target/src/toml_subset.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_target::toml_subset {
namespace {

using thresholds::BrowserFeatureThresholdV0;
using thresholds::parse_browser_threshold_data;

// The value's error text, or "ok: <value>" so that both show in one column.
template <class Result> std::string outcome(const Result& result) {
  // The error is returned as it stands, without a prefix, so the expected column holds the
  // reader's full message.
  if (!result) return result.error();
  // The branches are chosen at compile time, since std::to_string would not compile for a string
  // or a vector.
  if constexpr (std::is_same_v<typename Result::value_type, std::string>) {
    return "ok: " + *result;
  } else if constexpr (std::is_same_v<typename Result::value_type, std::vector<std::string>>) {
    // No space follows the colon, so an empty array reads `ok:` alone. The angle brackets show
    // where each item begins and ends, as in `ok: <caniuse> <mdn-bcd>`.
    std::string text = "ok:";
    for (const std::string& item : *result) text += " <" + item + ">";
    return text;
  } else {
    return "ok: " + std::to_string(*result);
  }
}

TEST(TomlSubset, ReadsValues) {
  struct Case {
    // One input and the outcome of each of the three readers for it.
    std::string_view value;
    std::string string;
    std::string array;
    std::string u16;
  };
  // The first row shows that outer spaces are dropped, even from the text quoted in errors. In the
  // second, the backslash and the `n` come back as two characters, because escapes are not
  // translated. A lone quote cannot both open and close a string. The numbers probe the edges of
  // u16: 65535 fits and 65536 does not, a leading plus is accepted, while a bare sign and a minus
  // count as bad digits.
  const Case cases[] = {
      {R"( "light_dark" )", "ok: light_dark", "expected string array, got `\"light_dark\"`",
       "invalid u16 `\"light_dark\"`: invalid digit found in string"},
      {R"("a\nb")", R"(ok: a\nb)", R"(expected string array, got `"a\nb"`)",
       R"(invalid u16 `"a\nb"`: invalid digit found in string)"},
      {R"(")", R"(expected quoted string, got `"`)", R"(expected string array, got `"`)",
       R"(invalid u16 `"`: invalid digit found in string)"},
      {"", "expected quoted string, got ``", "expected string array, got ``",
       "invalid u16 ``: cannot parse integer from empty string"},
      {"[ ]", "expected quoted string, got `[ ]`",
       "ok:", "invalid u16 `[ ]`: invalid digit found in string"},
      {R"(["caniuse", "mdn-bcd"])", R"(expected quoted string, got `["caniuse", "mdn-bcd"]`)",
       "ok: <caniuse> <mdn-bcd>",
       R"(invalid u16 `["caniuse", "mdn-bcd"]`: invalid digit found in string)"},
      // A trailing comma fails on the empty last item; a comma inside a quoted
      // item splits it.
      {R"(["caniuse",])", R"(expected quoted string, got `["caniuse",]`)",
       "expected quoted string, got ``",
       R"(invalid u16 `["caniuse",]`: invalid digit found in string)"},
      {R"(["a,b"])", R"(expected quoted string, got `["a,b"]`)",
       R"(expected quoted string, got `"a`)",
       R"(invalid u16 `["a,b"]`: invalid digit found in string)"},
      {"+17", "expected quoted string, got `+17`", "expected string array, got `+17`", "ok: 17"},
      {"65535", "expected quoted string, got `65535`", "expected string array, got `65535`",
       "ok: 65535"},
      {"65536", "expected quoted string, got `65536`", "expected string array, got `65536`",
       "invalid u16 `65536`: number too large to fit in target type"},
      {"+", "expected quoted string, got `+`", "expected string array, got `+`",
       "invalid u16 `+`: invalid digit found in string"},
      {"-1", "expected quoted string, got `-1`", "expected string array, got `-1`",
       "invalid u16 `-1`: invalid digit found in string"},
  };
  for (const Case& c : cases) {
    // Names the input in a failure message, as the expectations in the loop share their lines
    // between all cases.
    SCOPED_TRACE(c.value);
    EXPECT_EQ(outcome(parse_toml_string(c.value)), c.string);
    EXPECT_EQ(outcome(parse_toml_string_array(c.value)), c.array);
    EXPECT_EQ(outcome(parse_toml_u16(c.value)), c.u16);
  }
  // The largest 64-bit value, 2^64 - 1, must still be read, and one more must be refused rather
  // than wrap to 0.
  EXPECT_EQ(outcome(parse_toml_usize("18446744073709551615")), "ok: 18446744073709551615");
  EXPECT_EQ(outcome(parse_toml_usize("18446744073709551616")),
            "invalid usize `18446744073709551616`: number too large to fit in target type");
}

// The first error of a threshold file, or "ok".
std::string threshold_outcome(std::string_view text) {
  const auto data = parse_browser_threshold_data(text);
  return data ? "ok" : data.error();
}

TEST(TomlSubset, ReportsTheFirstErrorOfAFile) {
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  // Each text breaks at one place, apart from the last, which breaks twice. Keys are matched with
  // their case, so `Product` is unknown although `product` is a root key.
  const Case cases[] = {
      // The "#" starts a comment even inside quotes, which takes the closing
      // quote with it.
      {"[[threshold]]\ncaniuse_key = \"css#sticky\"\n", "expected quoted string, got `\"css`"},
      {"[[threshold]]\nmin_major = 65536\n",
       "invalid u16 `65536`: number too large to fit in target type"},
      {"[[threshold]]\nsource_quorum = [\"caniuse\",]\n", "expected quoted string, got ``"},
      {"quorum_min_sources = three\n", "invalid usize `three`: invalid digit found in string"},
      // Once a row is open, root keys are row keys, and unknown ones.
      {"[[threshold]]\nrefreshed_at = \"2026-07-27\"\n",
       "unknown browser threshold key `refreshed_at`"},
      {"table = \"light_dark\"\n", "unknown browser threshold root key `table`"},
      {"[[binding]]\n", "invalid assignment `[[binding]]`"},
      {"[[threshold]]\ntable \"light_dark\"\n", "invalid assignment `table \"light_dark\"`"},
      {"Product = \"x\"\n", "unknown browser threshold root key `Product`"},
      // The first error wins.
      {"[[threshold]]\nmin_major = x\nmin_minor = y\n",
       "invalid u16 `x`: invalid digit found in string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(threshold_outcome(c.text), c.error);
  }
  // The binding parser has its own set of row keys: `min_major` is valid in a threshold row but
  // unknown here. The known root key in front shows that the error comes from the row.
  const auto bindings = thresholds::parse_pass_feature_binding_data(
      "schema_version = \"0\"\n[[binding]]\nmin_major = 1\n");
  ASSERT_FALSE(bindings.has_value());
  EXPECT_EQ(bindings.error(), "unknown pass feature binding key `min_major`");
  // Asking for the error directly relies on the parse failing, since error() is undefined on a
  // result that holds a value.
  EXPECT_EQ(thresholds::parse_pass_feature_binding_data("table = \"x\"").error(),
            "unknown pass feature binding root key `table`");
}

TEST(TomlSubset, ReadsRowsWithCommentsDefaultsAndRepeatedKeys) {
  // Mixes CR LF and LF endings, spacing around `=` and a last line without a newline. The repeated
  // `min_major` must end as 18, the later value, and the second header is followed at once by a
  // third, which leaves an empty row between them.
  constexpr std::string_view text = "# generator line one\r\n"
                                    "# generator line two\r\n"
                                    "refreshed_at = \"2026-07-27\"   # the date\r\n"
                                    "quorum_min_sources = +3\r\n"
                                    "\r\n"
                                    "[[threshold]]\r\n"
                                    "table=\"light_dark\"\r\n"
                                    "min_major   =   17 # comment after a number\r\n"
                                    "min_major = 18\r\n"
                                    "source_quorum = [  ]\r\n"
                                    "[[threshold]]\r\n"
                                    "[[threshold]]\n"
                                    "browser = \"safari\"";
  const auto data = parse_browser_threshold_data(text);
  ASSERT_TRUE(data.has_value()) << data.error();
  EXPECT_EQ(data->refreshed_at, "2026-07-27");
  EXPECT_EQ(data->quorum_min_sources, 3U);
  // Fields left out here have their defaults, so a row comes out of a header alone and equals
  // `{}`.
  const std::vector<BrowserFeatureThresholdV0> rows{
      {.table = "light_dark", .min_major = 18},
      {},
      {.browser = "safari"},
  };
  EXPECT_EQ(data->rows, rows);
  // CR LF lines read exactly as LF lines.
  std::string lf(text);
  std::erase(lf, '\r');
  // Compares the whole results, including that both succeeded.
  EXPECT_EQ(parse_browser_threshold_data(lf), data);
}

}  // namespace
}  // namespace zavel_transform_target::toml_subset
