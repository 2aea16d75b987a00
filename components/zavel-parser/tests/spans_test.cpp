/*
 * Checks how byte spans, positions and ranges are written as JSON, read back and ordered. Records
 * pass through two writing paths, a streaming text writer and a JSON value tree, and both must
 * give the same compact text. Ranges then go back through the text reader, which has to return an
 * equal record or an error that gives the path, the cause and the position. The tests share no
 * state beyond constants and small helpers, so they can run in any order.
 */
#include "zavel-parser/src/spans.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <ostream>

namespace zavel_parser::spans {
// Failures print records in their JSON form.
void PrintTo(const ParserRangeV0& range, std::ostream* out) { *out << to_json(range).dump(); }
// Both overloads must stay in the namespace of the records, because gtest finds PrintTo by
// argument-dependent lookup.
void PrintTo(const ParserByteSpanV0& span, std::ostream* out) { *out << to_json(span).dump(); }
}  // namespace zavel_parser::spans

namespace {

using zavel_parser::spans::ParserByteSpanV0;
using zavel_parser::spans::ParserPositionV0;
using zavel_parser::spans::ParserRangeV0;
using zavel_parser::spans::range_from_json;

// Needs all 64 bits: passing it through a double or a signed 64-bit integer would change the
// digits, so it exposes any narrowing on the way out or in.
constexpr uint64_t MAX = std::numeric_limits<uint64_t>::max();

template <class Record> std::string compact_json(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

TEST(Spans, JsonFormKeepsFieldOrderAndFullWidth) {
  const ParserRangeV0 range{.start = {.line = 1, .character = 2},
                            .end = {.line = MAX, .character = 0}};
  const std::string range_text =
      R"({"start":{"line":1,"character":2},"end":{"line":18446744073709551615,"character":0}})";
  EXPECT_EQ(compact_json(ParserByteSpanV0{.start = 3, .end = MAX}),
            R"({"start":3,"end":18446744073709551615})");
  EXPECT_EQ(compact_json(ParserPositionV0{.line = 4, .character = 5}),
            R"({"line":4,"character":5})");
  EXPECT_EQ(compact_json(range), range_text);
  // The value tree keeps the order and the width too.
  EXPECT_EQ(to_json(range).dump(), range_text);
  EXPECT_EQ(to_json(ParserByteSpanV0{.start = 3, .end = MAX}).dump(),
            R"({"start":3,"end":18446744073709551615})");
  EXPECT_EQ(to_json(ParserPositionV0{.line = 4, .character = 5}).dump(),
            R"({"line":4,"character":5})");
}

// Uses EXPECT because ASSERT macros need a function that returns void. After a failed read the
// fallback value lets the caller carry on, and the error is evaluated only when the expectation
// fails.
ParserRangeV0 read_valid_range(std::string_view text) {
  const base::Result<ParserRangeV0> read = range_from_json(text);
  EXPECT_TRUE(read.has_value()) << read.error();
  return read.value_or(ParserRangeV0{});
}

TEST(Spans, RangeReadsBackWhatItWrites) {
  const ParserRangeV0 ranges[] = {
      {},
      {.start = {.line = 1, .character = 2}, .end = {.line = 3, .character = 4}},
      {.start = {.line = MAX, .character = MAX}, .end = {.line = MAX, .character = MAX}},
  };
  for (const ParserRangeV0& range : ranges) {
    SCOPED_TRACE(compact_json(range));
    EXPECT_EQ(read_valid_range(compact_json(range)), range);
    // The reader has to accept the whitespace of the pretty layout as well, not only the compact
    // form.
    json_writer::TextWriter pretty(json_writer::Layout::Pretty);
    write_json(pretty, range);
    EXPECT_EQ(read_valid_range(pretty.text()), range);
  }
  // Key order and extra members do not matter when reading.
  EXPECT_EQ(
      read_valid_range(
          R"({"end":{"character":4,"line":3},"start":{"line":1,"character":2},"x":[0,{}]})"),
      (ParserRangeV0{.start = {.line = 1, .character = 2}, .end = {.line = 3, .character = 4}}));
}

TEST(Spans, RangeReadingNamesWhatIsWrong) {
  struct Case {
    std::string_view json;
    std::string_view error;
  };
  // A column counts from 1 and names the last character read when the error was found. A missing
  // field is noticed at the closing brace of its object: without `start` the outer object ends at
  // column 32, while a missing `line` inside `start` is reported at column 24. A wrong value is
  // reported at its own last character, so `"1"` with its quotes ends at column 20. Errors inside
  // a member carry its path in front, such as `start.line: `.
  const Case cases[] = {
      {"[]", "invalid type: array, expected an object at line 1 column 2"},
      {"null", "invalid type: null, expected an object at line 1 column 4"},
      {R"({"end":{"line":0,"character":0}})", "missing field `start` at line 1 column 32"},
      {R"({"start":{"line":0,"character":0}})", "missing field `end` at line 1 column 34"},
      {R"({"start":5,"end":{"line":0,"character":0}})",
       "start: invalid type: integer `5`, expected an object at line 1 column 10"},
      {R"({"start":{"character":0},"end":{"line":0,"character":0}})",
       "start: missing field `line` at line 1 column 24"},
      {R"({"start":{"line":0,"character":0},"end":{"line":0}})",
       "end: missing field `character` at line 1 column 50"},
      {R"({"start":{"line":"1","character":0},"end":{"line":0,"character":0}})",
       "start.line: invalid type: string \"1\", expected u64 at line 1 column 20"},
      {R"({"start":{"line":-1,"character":0},"end":{"line":0,"character":0}})",
       "start.line: invalid value: integer `-1`, expected u64 at line 1 column 19"},
      {R"({"start":{"line":0,"character":0},"end":{"line":0,"character":1.5}})",
       "end.character: invalid type: floating point `1.5`, expected u64 at line 1 column 65"},
      {R"({"start":{"line":0,"character":null},"end":{"line":0,"character":0}})",
       "start.character: invalid type: null, expected u64 at line 1 column 35"},
      {R"({"start":{"line":0,"character":0},"end":{"line":0,"character":0}} x)",
       "trailing characters at line 1 column 67"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const auto read = range_from_json(c.json);
    // Stops the whole test if a case is accepted, since there would be no error to compare on the
    // next line.
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), c.error);
  }
}

TEST(Spans, RangesOrderByStartThenEndEachByLineThenCharacter) {
  const auto range = [](uint64_t start_line, uint64_t start_character, uint64_t end_line,
                        uint64_t end_character) {
    return ParserRangeV0{.start = {.line = start_line, .character = start_character},
                         .end = {.line = end_line, .character = end_character}};
  };
  // Each list is strictly increasing.
  const ParserRangeV0 increasing[] = {
      range(0, 0, 0, 0), range(0, 0, 0, 9), range(0, 0, 1, 0),   range(0, 1, 0, 0),
      range(0, 9, 9, 9), range(1, 0, 0, 0), range(MAX, 0, 0, 0),
  };
  // Compares neighbours only, so the seven ranges give six pairs. The pair (0,0,1,0) and (0,1,0,0)
  // shows that the start character decides before the end line is looked at.
  for (std::size_t i = 0; i + 1 < std::size(increasing); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(increasing[i], increasing[i + 1]);
    EXPECT_NE(increasing[i], increasing[i + 1]);
  }
  EXPECT_EQ(range(1, 2, 3, 4), range(1, 2, 3, 4));
  // The start decides even though the first span has the larger end. The outer parentheses keep
  // the commas inside the braces from splitting the macro arguments.
  EXPECT_LT((ParserByteSpanV0{.start = 1, .end = 9}), (ParserByteSpanV0{.start = 2, .end = 3}));
}

}  // namespace
