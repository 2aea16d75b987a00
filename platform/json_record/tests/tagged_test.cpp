/*
 * Checks records whose form depends on a tag: a variant is written as one flat object, with the
 * tag ahead of the fields of the alternative it holds. Reading picks the alternative's table by
 * the tag, wherever the tag stands among the keys. The overloads for `Shape` tie the variant to
 * its form, so that `read_record` can reach it.
 */
#include "json_record/src/tagged.hpp"

#include "json_reader/tests/caret_fixture.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <variant>

namespace shapes {

struct Circle {
  uint32_t radius = 0;
  bool operator==(const Circle&) const = default;
};

struct Square {
  uint32_t side = 0;
  std::string fill{};
  bool operator==(const Square&) const = default;
};

struct Shape {
  std::variant<Circle, Square> variant{};
  bool operator==(const Shape&) const = default;
};

// The tags, the tables and the alternatives of the variant match by position: `circle` is index 0
// in all three and `square` index 1. A new alternative must go to the same place in each.
constexpr auto SHAPE_FORM = json_record::tagged_form(
    "kind", std::array<std::string_view, 2>{"circle", "square"},
    json_record::table<Circle>(json_record::field("radius", &Circle::radius)),
    json_record::table<Square>(json_record::field("side", &Square::side),
                               json_record::field("fill", &Square::fill)));

void write_json(json_writer::JsonSink& sink, const Shape& shape) {
  json_record::write_tagged(sink, shape.variant, SHAPE_FORM);
}
void read_json(json_record::JsonReader& reader, Shape& shape) {
  json_record::read_tagged(reader, shape.variant, SHAPE_FORM, "struct Shape");
}

}  // namespace shapes

namespace {

using json_reader::JsonReadError;
using json_reader::testing::split_caret;
using shapes::Shape;

TEST(JsonRecordTagged, WritesTheTagFirstAndReadsItWhereverItStands) {
  const Shape square{.variant = shapes::Square{.side = 2, .fill = "red"}};
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, square);
  EXPECT_EQ(writer.text(), R"({"kind":"square","side":2,"fill":"red"})");
  // `fill` and `side` come before the tag that says which table they belong to, so they must not
  // be lost or refused until `kind` is known.
  EXPECT_EQ(json_record::read_record<Shape>(R"({"fill":"red","side":2,"kind":"square"})"), square);
  EXPECT_EQ(json_record::read_record<Shape>(R"({"radius":1,"kind":"circle","x":[{}]})"),
            (Shape{.variant = shapes::Circle{.radius = 1}}));
}

TEST(JsonRecordTagged, FailsAtTheTagOrInTheAlternativesTable) {
  struct Case {
    std::string_view marked;
    std::string_view reason;
    std::string_view path;
  };
  // An unknown tag fails at the tag itself, but a missing one only at the closing brace, since
  // `kind` could still have come as the last key.
  const Case cases[] = {
      {R"({"side":2,"kind":"oval"^})", "unknown variant `oval`, expected one of `circle`, `square`",
       "kind"},
      {R"({"radius":1}^)", "missing field `kind`", ""},
      {R"({"kind":"square","side":2}^)", "missing field `fill`", ""},
      {R"([1]^)", "invalid type: array, expected struct Shape", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marked);
    const auto fixture = split_caret(c.marked);
    const auto read = json_record::read_record<Shape>(fixture.text);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), (JsonReadError{std::string(c.reason), fixture.line, fixture.column,
                                           std::string(c.path)}));
  }
}

}  // namespace
