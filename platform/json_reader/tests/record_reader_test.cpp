/*
 * Reads JSON objects into two small records, one nested in the other, through their `RecordFields`
 * tables. One test compares whole records after reordered and unknown keys; the other checks the
 * reason and place of failures, using a caret in the input.
 */
#include "json_reader/src/record_reader.hpp"

#include "json_reader/tests/caret_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// A record holding another, to show that a field's value may itself be a
// record read through its own table.
struct Point {
  std::string x;
  std::string y;
  bool operator==(const Point&) const = default;
};

struct Label {
  std::string text;
  Point at;
  bool operator==(const Label&) const = default;
};

}  // namespace

// The unnamed namespace is closed around the tables because a specialisation must be declared in a
// namespace that encloses the template's own.
template <> struct json_reader::RecordFields<Point> {
  static constexpr std::array FIELDS{field<&Point::x>("x"), field<&Point::y>("y")};
};

// Point's table has to come first: the entry for `at` selects the record overload of `read_value`,
// which requires that table. The order of entries also decides which of several missing keys is
// reported.
template <> struct json_reader::RecordFields<Label> {
  static constexpr std::array FIELDS{field<&Label::text>("text"), field<&Label::at>("at")};
};

namespace {

using json_reader::JsonReadError;
using json_reader::read_record;
using json_reader::testing::split_caret;

TEST(RecordReader, ReadsFieldsInAnyOrderAndSkipsUnknownKeys) {
  const Label expected{.text = "t", .at = {.x = "1", .y = "2"}};
  // The third input hides a "text" key inside the unknown "z"; skipping that value whole keeps it
  // from being taken for the record's own.
  for (const std::string_view json : {
           R"({"text":"t","at":{"x":"1","y":"2"}})",
           R"({ "at" : { "y" : "2", "x" : "1" }, "text" : "\u0074" })",
           R"({"z":[1,{"text":"no"}],"text":"t","at":{"x":"1","w":null,"y":"2"},"q":{}})",
       }) {
    SCOPED_TRACE(json);
    EXPECT_EQ(read_record<Label>(json), expected);
  }
}

TEST(RecordReader, FailsWhereTheFaultWasFound) {
  struct Case {
    std::string_view marked;
    std::string_view reason;
  };
  // A duplicate is refused before its second value is read, a missing key only once the object has
  // closed. In `tru,` the comma is read as the literal's fourth character, so the caret follows
  // it.
  const Case cases[] = {
      {R"({"text":"t","text"^:"u","at":{"x":"1","y":"2"}})", "duplicate field `text`"},
      {R"({"text":"t","at":{"x":"1","x"^:"1","y":"2"}})", "duplicate field `x`"},
      {R"({"text":"t"}^)", "missing field `at`"},
      {"{\"text\":\"t\",\"at\":{\n\"x\":\"1\"\n}^}", "missing field `y`"},
      {R"({"text":["t"]^,"at":{"x":"1","y":"2"}})", "invalid type: array, expected a string"},
      {R"({"text":"t","at":"here"^})", "invalid type: string \"here\", expected an object"},
      // The value of an unknown key is read, and its faults are the record's.
      {R"({"text":"t","extra":tru,^"at":{"x":"1","y":"2"}})", "invalid literal"},
      {R"({"text":"t","at":{"x":"1","y":"2"}},^)", "trailing characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marked);
    const auto fixture = split_caret(c.marked);
    const auto read = read_record<Label>(fixture.text);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), (JsonReadError{std::string(c.reason), fixture.line, fixture.column}));
  }
}

}  // namespace
