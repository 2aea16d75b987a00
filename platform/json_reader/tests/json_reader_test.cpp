/*
 * Runs small JSON documents through the pull reader and compares the value, or the failure's
 * reason, line, column and path, with what a table of cases expects. Two helpers wrap
 * `read_json_text`: one reads the document as a string, the other skips over it, so grammar can be
 * tested without asking for a type. Where a place matters, the input usually carries a caret that
 * `split_caret` removes and turns into the expected line and column. Later tests cover the nesting
 * limit, paths, and errors moved from a value's own text back into its document.
 */
#include "json_reader/src/json_reader.hpp"

#include "json_reader/tests/caret_fixture.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using json_reader::JsonReader;
using json_reader::JsonReadError;
using json_reader::MAX_NESTING_DEPTH;
using json_reader::read_json_text;
using json_reader::testing::split_caret;

tl::expected<std::string, JsonReadError> read_string_document(std::string_view text) {
  std::string value;
  // The string leaves the callback through the captured variable, because the result of
  // `read_json_text` tells only success or failure.
  auto read = read_json_text(text, [&value](JsonReader& reader) { value = reader.read_string(); });
  if (!read) return tl::make_unexpected(read.error());
  return value;
}

// Checks the document as JSON without asking for a type: a string, number or container passes
// alike, so a failure here comes from the syntax, encoding or depth.
tl::expected<void, JsonReadError> skip_document(std::string_view text) {
  return read_json_text(text, [](JsonReader& reader) { reader.skip_value(); });
}

// The error without its path, for the tests of reasons and places; paths
// have a test of their own.
JsonReadError without_path(JsonReadError error) {
  // The parameter is a copy, so the caller's error keeps its path.
  error.path.clear();
  return error;
}

// `marked` carries a caret where reading must stop.
void expect_skip_fails(std::string_view marked, std::string_view reason) {
  SCOPED_TRACE(marked);
  // The caret has to go before reading, since it would itself be a syntax error in most places.
  const auto fixture = split_caret(marked);
  const auto read = skip_document(fixture.text);
  // The assertion guards the `error()` call below, which needs a failed result. Being in a helper,
  // it returns only from here, so the caller's loop still runs its remaining cases.
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(without_path(read.error()),
            (JsonReadError{std::string(reason), fixture.line, fixture.column}));
}

TEST(JsonReader, DecodesEveryEscape) {
  struct Case {
    std::string_view json;
    std::string_view value;
  };
  // Raw literals let the backslashes reach the reader instead of the compiler. A surrogate pair
  // must join into one code point: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  // The value with a NUL inside states its length, 3, because a view made from the bare literal
  // would end at the NUL.
  const Case cases[] = {
      {R"("plain é€")", "plain é€"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC")", "Aé€"},
      {R"("\ud83d\ude00 \uD83D\uDE00")", "😀 😀"},
      {R"("a\u0000b")", std::string_view("a\0b", 3)},
      {R"("")", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(read_string_document(c.json), std::string(c.value));
  }
}

// A run of plain bytes ends at an escape, a non-ASCII byte or the closing
// quote wherever it falls in the eight-byte words the run is read by.
TEST(JsonReader, EndsPlainRunsAtEveryPlace) {
  // Lengths 0 to 17 put the end of the run at each offset of a word, and go past two whole words
  // (2 * 8 + 1).
  for (std::size_t plain = 0; plain <= 17; ++plain) {
    const std::string run(plain, 'x');
    SCOPED_TRACE(plain);
    // The second run shows that plain reading resumes correctly after the interruption, from a
    // start that shifts with `plain`.
    EXPECT_EQ(read_string_document("\"" + run + "\\n" + run + "\""), run + "\n" + run);
    EXPECT_EQ(read_string_document("\"" + run + "\xC3\xA9" + run + "\""), run + "\xC3\xA9" + run);
    // The spaces put more bytes behind the closing quote; they must neither join the value nor
    // count as trailing characters.
    EXPECT_EQ(read_string_document("\"" + run + "\"   "), run);
  }
}

TEST(JsonReader, RefusesBadStrings) {
  struct Case {
    std::string_view marked;
    std::string_view reason;
  };
  const Case cases[] = {
      {R"("\ud800"^)", "lone leading surrogate in hex escape"},
      {R"("\ud800\n^")", "lone leading surrogate in hex escape"},
      {R"("\ud800\u0041^")", "lone leading surrogate in hex escape"},
      {R"("\udc00^")", "lone trailing surrogate in hex escape"},
      {R"("\x^")", "invalid escape"},
      {R"("\u12g^4")", "invalid escape"},
      {"\"a\t^\"", "control character found while parsing a string"},
      {"\"a\n^\"", "control character found while parsing a string"},
      {"\"abcdefghij\x1F^\"", "control character found while parsing a string"},
      {R"("abc^)", "EOF while parsing a string"},
      {R"("\ud800^)", "EOF while parsing a string"},
      // Bytes that are no UTF-8: a lone continuation byte, a truncated
      // sequence, an overlong form, a surrogate, a code point past U+10FFFF.
      {"\"a\x80^\"", "invalid unicode code point"},
      {"\"abcdefghij\x80^\"", "invalid unicode code point"},
      {"\"\xC3^", "invalid unicode code point"},
      {"\"\xC0^\xAF\"", "invalid unicode code point"},
      {"\"\xED^\xA0\x80\"", "invalid unicode code point"},
      {"\"\xF4^\x90\x80\x80\"", "invalid unicode code point"},
  };
  for (const Case& c : cases) expect_skip_fails(c.marked, c.reason);
}

TEST(JsonReader, FollowsTheNumberGrammar) {
  // The thirty-digit number fits no 64-bit integer, yet passes: skipping checks how a number is
  // written, not its range.
  for (const std::string_view number :
       {"0", "-0", "12", "1.5", "-1.5e+10", "1E5", "0.0e-0", "123456789012345678901234567890"}) {
    SCOPED_TRACE(number);
    EXPECT_TRUE(skip_document(number).has_value());
  }
  struct Case {
    std::string_view marked;
    std::string_view reason;
  };
  // Input that stops where a digit is still due reports EOF, while a wrong character there is an
  // invalid number. In `[1.5x]` the number is complete before the `x`, so the fault belongs to the
  // array, which wanted a comma or bracket.
  const Case cases[] = {
      {"01^", "invalid number"},          {"-^", "EOF while parsing a value"},
      {"-a^", "invalid number"},          {"1.^", "EOF while parsing a value"},
      {"1.e^5", "invalid number"},        {"1e+^", "EOF while parsing a value"},
      {"+^1", "expected value"},          {".^5", "expected value"},
      {"[1.5x^]", "expected `,` or `]`"},
  };
  for (const Case& c : cases) expect_skip_fails(c.marked, c.reason);
}

TEST(JsonReader, ReadsNumbersAsTheNearestDouble) {
  const std::pair<std::string_view, double> cases[] = {
      {"2", 2.0},
      {"0.5", 0.5},
      {"0.30000000000000004", 0.1 + 0.2},
      {"1e-300", 1e-300},
      {"-0", -0.0},
      {"5e-324", 5e-324},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"12E-1", 1.2}};
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    // No case expects 1, so a callback that stored nothing would show up.
    double read = 1;
    ASSERT_TRUE(
        read_json_text(text, [&](JsonReader& reader) { read = reader.read_double("f64"); }));
    // Comparing bits tells -0.0 from 0.0, which `==` treats as equal, and allows no rounding
    // difference at all.
    EXPECT_EQ(std::bit_cast<uint64_t>(read), std::bit_cast<uint64_t>(value));
  }
  // 1e400 lies beyond the largest double and must fail rather than become infinity. The name
  // passed to `read_double` comes back as the expected type in the reason.
  for (const auto& [text, reason] :
       {std::pair<std::string_view, std::string_view>{
            "1e400", "invalid value: floating point `1e400`, expected f64"},
        {"\"1\"", "invalid type: string \"1\", expected f64"},
        {"null", "invalid type: null, expected f64"}}) {
    SCOPED_TRACE(text);
    const auto failed =
        read_json_text(text, [](JsonReader& reader) { (void)reader.read_double("f64"); });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().reason, reason);
  }
}

TEST(JsonReader, NamesTheTypeFoundAfterReadingIt) {
  struct Case {
    std::string_view marked;
    std::string_view reason;
  };
  const Case cases[] = {
      {"5^", "invalid type: integer `5`, expected a string"},
      {" -12^ ", "invalid type: integer `-12`, expected a string"},
      {"1.5^", "invalid type: floating point `1.5`, expected a string"},
      {"1e3^", "invalid type: floating point `1e3`, expected a string"},
      {"true^", "invalid type: boolean `true`, expected a string"},
      {"false^", "invalid type: boolean `false`, expected a string"},
      {"null^", "invalid type: null, expected a string"},
      {"[1, {\"a\": []}]^", "invalid type: array, expected a string"},
      {"{\n\"a\": [1]\n}^", "invalid type: object, expected a string"},
      // A malformed value reports its own fault, not the type mismatch.
      {"[1,^", "EOF while parsing an array"},
      {"nul^", "EOF while parsing a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marked);
    // Same comparison as in `expect_skip_fails`, but through a string read, because a skip would
    // accept these well-formed values.
    const auto fixture = split_caret(c.marked);
    const auto read = read_string_document(fixture.text);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(without_path(read.error()),
              (JsonReadError{std::string(c.reason), fixture.line, fixture.column}));
  }
}

TEST(JsonReader, ChecksLiteralsAndContainers) {
  // The repeated key passes on purpose: the pull reader does not refuse duplicates, the record
  // layer above it does.
  for (const std::string_view json :
       {"true", "false", "null", "[]", "{}", " [1, [2, {\"a\": null}], \"x\"] ",
        "{\"a\":1,\"a\":2}", "\r\n\t {\"a\" : [ ] }\n\n"}) {
    SCOPED_TRACE(json);
    EXPECT_TRUE(skip_document(json).has_value());
  }
  struct Case {
    std::string_view marked;
    std::string_view reason;
  };
  // A trailing comma is recognised only once the closing bracket has been read, hence the caret
  // behind it. A broken literal fails at its first wrong character, even a space. Form feed and
  // no-break space are not JSON white space, so they count as the start of a bad value.
  const Case cases[] = {
      {"^", "EOF while parsing a value"},
      {" \n\t^", "EOF while parsing a value"},
      {"nulx^", "invalid literal"},
      {"tru ^e", "invalid literal"},
      {"[1,]^", "trailing comma"},
      {"[1 2^]", "expected `,` or `]`"},
      {"[^", "EOF while parsing an array"},
      {"{\"a\" 1^}", "expected `:`"},
      {"{1^:2}", "key must be a string"},
      {"{\"a\":1,}^", "trailing comma"},
      {"{\"a\":1 \"^b\":2}", "expected `,` or `}`"},
      {"{\"a\":1^", "EOF while parsing an object"},
      {"{\"a\"^", "EOF while parsing an object"},
      {"1 2^", "trailing characters"},
      {"{} {^}", "trailing characters"},
      {"\f^1", "expected value"},
      {"\u00a0^1", "expected value"},
  };
  for (const Case& c : cases) expect_skip_fails(c.marked, c.reason);
}

TEST(JsonReader, CountsColumnsInCharactersPerLine) {
  struct Case {
    std::string_view marked;
    std::string_view reason;
  };
  const Case cases[] = {
      {"[\"é€😀\", x^]", "expected value"},
      {"[\r\n1,\r\n \"é\"\r\n x^]", "expected `,` or `]`"},
      {"\n\n\n^", "EOF while parsing a value"},
  };
  for (const Case& c : cases) expect_skip_fails(c.marked, c.reason);
}

TEST(JsonReader, LimitsNestingDepth) {
  // All openings come before all closings, so text inserted at depth times the length of `open`
  // lands in the innermost container. For `{"a":` that length is 5, and the inserted `{}` supplies
  // the value the innermost member would lack.
  const auto nested = [](std::size_t depth, std::string_view open, std::string_view close) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += open;
    for (std::size_t i = 0; i < depth; ++i) text += close;
    return text;
  };
  // The limit itself is still allowed; only one level more is refused.
  EXPECT_TRUE(skip_document(nested(MAX_NESTING_DEPTH, "[", "]")).has_value());
  // Objects count the same: 126 nested members around one empty object.
  EXPECT_TRUE(
      skip_document(
          nested(MAX_NESTING_DEPTH - 1, "{\"a\":", "}").insert((MAX_NESTING_DEPTH - 1) * 5, "{}"))
          .has_value());

  const std::string too_deep = nested(MAX_NESTING_DEPTH + 1, "[", "]");
  const auto read = skip_document(too_deep);
  ASSERT_FALSE(read.has_value());
  // The opening bracket one level too deep is the last character read.
  EXPECT_EQ(without_path(read.error()),
            (JsonReadError{"recursion limit exceeded", 1, MAX_NESTING_DEPTH + 1}));

  // Objects and arrays draw on one shared count: 64 pairs make 128 levels, one more than the limit
  // of 127, although neither kind alone comes near it.
  const auto mixed = skip_document(nested(64, "{\"a\":[", "]}"));
  ASSERT_FALSE(mixed.has_value());
  EXPECT_EQ(mixed.error().reason, "recursion limit exceeded");
}

TEST(JsonReader, NamesThePathToTheValueBeingRead) {
  struct Case {
    std::string_view text;
    std::string_view path;
  };
  // Elements count from 0 and keys are joined by dots. In `{"a": {"b": [0, {"c": x}]}}` the fault
  // is under `c` in the second element, so the path is `a.b[1].c`.
  const Case cases[] = {
      {"x", ""},
      {"[1, 2, x]", "[2]"},
      {R"({"a": {"b": [0, {"c": x}]}})", "a.b[1].c"},
      {R"({"a": 1, "b": [[], [[x]]]})", "b[1][0][0]"},
      // A key whose value is not yet read is part of the path; a closed
      // container is not.
      {R"({"a": [1], "b" x})", "b"},
      {R"({"a": {"b": 1}, x})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = skip_document(c.text);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().path, c.path);
  }
}

// A value's text read on its own fails where the whole document's read
// fails, once the failure is placed within that document.
TEST(JsonReader, PlacesFailuresInAValuesTextWithinItsDocument) {
  struct Case {
    std::string_view document;
    std::string_view path;  // of the value whose read fails
  };
  const Case cases[] = {
      {R"({"doc": {"b": 1}})", "doc"},
      {R"({"é€": "😀", "doc": {"a": [1], "b": true}})", "doc"},
      {"{\n  \"x\": 1,\n  \"é\": 2, \"doc\": {\n    \"b\": [\n      2]}}", "doc"},
      {"[{\"doc\": {\"a\": 1}},\r\n {\"doc\": {\"b\":\r\n null}}]", "[1].doc"},
      {R"({"doc": 3})", "doc"},
  };
  // Reads member "b" of an object as a text.
  const auto read_b = [](JsonReader& reader) {
    reader.begin_object();
    // Each key's value is read or skipped before the next key is requested. An object without "b"
    // passes.
    while (const auto key = reader.next_key()) {
      if (*key == "b") {
        (void)reader.read_string();
      } else {
        reader.skip_value();
      }
    }
  };
  // Calls `at_doc` for member "doc" of the document's object or of each
  // object of its array.
  const auto each_doc = [](JsonReader& reader, const auto& at_doc) {
    const auto object = [&] {
      reader.begin_object();
      while (const auto key = reader.next_key()) {
        if (*key == "doc") {
          at_doc(reader);
        } else {
          reader.skip_value();
        }
      }
    };
    // Peeking leaves the value unread, so `begin_object` or `begin_array` can still consume its
    // opening.
    if (reader.peek_kind() != json_reader::JsonValueKind::Array) return object();
    reader.begin_array();
    while (reader.next_element()) object();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    // The read of the whole document supplies the expected error, so no place is written by hand
    // here.
    const auto direct =
        read_json_text(c.document, [&](JsonReader& reader) { each_doc(reader, read_b); });
    ASSERT_FALSE(direct.has_value());
    std::vector<JsonReader::PlacedText> texts;
    // This pass must succeed although the values have the wrong type for `read_b`: taking a
    // value's text checks only that it is JSON.
    ASSERT_TRUE(read_json_text(c.document, [&](JsonReader& reader) {
      each_doc(reader, [&texts](JsonReader& at) { texts.push_back(at.read_placed_value_text()); });
    }));
    std::optional<JsonReadError> placed;
    for (const JsonReader::PlacedText& text : texts) {
      auto read = read_json_text(text.text, read_b);
      // A `doc` without a faulty "b", such as the first element of the array case, reads cleanly
      // and is passed over. The first failure ends the loop, as it would end the direct read.
      if (read) continue;
      placed = json_reader::error_within(std::move(read.error()), c.path, text.place);
      break;
    }
    ASSERT_TRUE(placed.has_value());
    // Paths are compared here too, since `error_within` has to put the value's path in front of
    // the one found inside the text.
    EXPECT_EQ(*placed, direct.error());
  }
}

TEST(JsonReader, CheckingADocumentGivesTheReasonWithItsPlace) {
  struct Case {
    std::string text;
    std::optional<std::string> error;  // none: the document passes
  };
  // Brackets inside strings add no depth. The 100000 nested arrays are given up at the 128th
  // bracket, so the input's size does not decide how deep reading goes.
  const std::vector<Case> cases = {
      {R"({"a": ["[[[", "{{"]} )", std::nullopt},
      {std::string(100000, '[') + std::string(100000, ']'),
       "line 1 column 128: recursion limit exceeded"},
      {"{} x", "line 1 column 4: trailing characters"},
      {"", "line 1 column 0: EOF while parsing a value"},
      {"\xff", "line 1 column 1: expected value"},
  };
  for (const Case& c : cases) {
    const tl::expected<void, std::string> checked = json_reader::check_json_document(c.text);
    // The excerpt of 40 characters keeps the 200000-character case from flooding the test output.
    EXPECT_EQ(checked.has_value(), !c.error) << c.text.substr(0, 40);
    // Both conditions are needed: the expectation above does not stop the test on a mismatch, and
    // `error()` or `*c.error` may then have nothing to give.
    if (c.error && !checked) {
      EXPECT_EQ(checked.error(), *c.error) << c.text.substr(0, 40);
    }
  }
}

}  // namespace
