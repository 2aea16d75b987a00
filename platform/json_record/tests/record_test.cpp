/*
 * Checks how tables of fields turn structs into JSON and back. Each struct in `shapes` has a
 * constexpr table, and thin `write_json`, `read_json` or `read_lenient_json` overloads hand it to
 * the library, which thus also reaches structs held in vectors and optionals. A strict read ends
 * in a value or in an error with a reason, place and path. A lenient read keeps what has the right
 * form and skips or defaults the rest. In the failure cases a caret marks the place to be
 * reported.
 */
#include "json_record/src/record.hpp"

#include "json_record/src/json_text.hpp"

#include "json_reader/tests/caret_fixture.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shapes {

enum class Corner : uint8_t { TopLeft, BottomRight };
// The texts stand in enumerator order, so a new enumerator needs its text at the same index. The
// parameter has no name because only its type matters, for picking the overload.
constexpr std::array<std::string_view, 2> enum_texts(Corner) { return {"topLeft", "bottomRight"}; }

// The narrow members give the range checks something to refuse: 256 does not fit `y`, and
// -2147483649 is one below the least `x`.
struct Point {
  int32_t x = 0;
  uint8_t y = 0;
  bool operator==(const Point&) const = default;
};

struct Label {
  std::string text;
  std::optional<std::string> note{};  // null when absent
  std::optional<uint64_t> weight{};   // left out when absent
  bool is_bold = false;               // left out when false
  Corner corner = Corner::TopLeft;
  std::vector<Point> points{};
  std::map<std::string, uint32_t> counts{};  // always written; absent reads as empty
  std::string anchor{};                      // written only for the bottom-right corner
  bool operator==(const Label&) const = default;
};

constexpr auto POINT = json_record::named_table<Point>(
    "struct Point", json_record::field("x", &Point::x), json_record::field("y", &Point::y));

// Groups may hold groups; a table lays them all out in place.
constexpr auto HEADER =
    json_record::group(json_record::constant("kind", std::string_view("label")),
                       json_record::group(json_record::field("text", &Label::text),
                                          json_record::field("note", &Label::note)));

// Keys are written in this order, the header's first. On reading, `kind` may be missing and
// `pointCount` may even be a string, as neither fills a member. `counts` may be missing too, while
// a missing `text` is an error.
constexpr auto LABEL = json_record::named_table<Label>(
    "struct Label", HEADER, json_record::omit_absent("weight", &Label::weight),
    json_record::omit_default("isBold", &Label::is_bold),
    json_record::field("corner", &Label::corner), json_record::field("points", &Label::points),
    json_record::computed("pointCount",
                          [](const Label& label) { return uint64_t(label.points.size()); }),
    json_record::defaulted("counts", &Label::counts),
    json_record::when([](const Label& label) { return label.corner == Corner::BottomRight; },
                      json_record::field("anchor", &Label::anchor)));

// A record of unsigned integers only, which goes to the sink as one event.
struct Extent {
  uint64_t start = 0;
  uint16_t length = 0;
  bool operator==(const Extent&) const = default;
};

constexpr auto EXTENT = json_record::table<Extent>(json_record::field("start", &Extent::start),
                                                   json_record::field("length", &Extent::length));

// Declared in the namespace of the record so that the library's templates, included earlier, find
// it by argument-dependent lookup when they meet an `Extent` inside a vector.
void write_json(json_writer::JsonSink& sink, const Extent& extent) {
  json_record::write_object(sink, extent, EXTENT);
}
void read_json(json_record::JsonReader& reader, Extent& extent) {
  json_record::read_object(reader, extent, EXTENT);
}

void write_json(json_writer::JsonSink& sink, const Point& point) {
  json_record::write_object(sink, point, POINT);
}
void read_json(json_record::JsonReader& reader, Point& point) {
  json_record::read_object(reader, point, POINT);
}
void write_json(json_writer::JsonSink& sink, const Label& label) {
  json_record::write_object(sink, label, LABEL);
}
void read_json(json_record::JsonReader& reader, Label& label) {
  json_record::read_object(reader, label, LABEL);
}

// An input read leniently, as the editor's messages are.
struct Entry {
  std::string text;
  std::optional<int64_t> version{};
  bool operator==(const Entry&) const = default;
};

struct Note {
  std::optional<std::string> uri{};
  uint8_t count = 0;
  bool is_open = false;
  std::vector<Entry> entries{};
  std::optional<Entry> first{};
  bool operator==(const Note&) const = default;
};

// Without a string under `text` the whole entry is dropped: a list skips it and an optional stays
// empty. A bad `version` costs only itself: 9223372036854775808 is one above the greatest int64_t,
// so the version stays absent and the entry is kept.
constexpr auto ENTRY =
    json_record::table<Entry>(json_record::lenient_required("text", &Entry::text),
                              json_record::lenient("version", &Entry::version));

// No member is required, so even an empty text or a lone string in place of the object gives a
// note, with its defaults.
constexpr auto NOTE = json_record::table<Note>(
    json_record::lenient("uri", &Note::uri), json_record::lenient("count", &Note::count),
    json_record::lenient("isOpen", &Note::is_open), json_record::lenient("entries", &Note::entries),
    json_record::lenient("first", &Note::first));

bool read_lenient_json(json_record::JsonReader& reader, Entry& entry) {
  return json_record::read_lenient_object(reader, entry, ENTRY);
}
bool read_lenient_json(json_record::JsonReader& reader, Note& note) {
  return json_record::read_lenient_object(reader, note, NOTE);
}

// A record that also reads as an array of its fields, and holds any JSON.
struct Mark {
  uint64_t at = 0;
  std::optional<std::string> label{};
  json_record::JsonText data{};
  bool operator==(const Mark&) const = default;
};

// The order of the fields is also that of the array's elements, so moving one changes what an
// array means. An array needs all three, with null for an absent label; an object may leave out
// `label` but not `data`.
constexpr auto MARK = json_record::positional_table<Mark>(
    "struct Mark", json_record::field("at", &Mark::at), json_record::field("label", &Mark::label),
    json_record::field("data", &Mark::data));

void read_json(json_record::JsonReader& reader, Mark& mark) {
  json_record::read_object(reader, mark, MARK);
}

// A record with doubles, each written as its shortest round-trip text.
struct Score {
  double value = 0;
  std::optional<double> weight{};
  bool operator==(const Score&) const = default;
};

constexpr auto SCORE =
    json_record::named_table<Score>("struct Score", json_record::field("value", &Score::value),
                                    json_record::field("weight", &Score::weight));

void write_json(json_writer::JsonSink& sink, const Score& score) {
  json_record::write_object(sink, score, SCORE);
}
void read_json(json_record::JsonReader& reader, Score& score) {
  json_record::read_object(reader, score, SCORE);
}

}  // namespace shapes

namespace {

using json_reader::JsonReadError;
using json_reader::testing::split_caret;
using shapes::Corner;
using shapes::Extent;
using shapes::Label;
using shapes::Point;

std::string compact(const Label& label) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, label);
  return writer.take_text();
}

TEST(JsonRecord, WritesKeysInTableOrderUnderTheirPresenceRules) {
  struct Case {
    Label label;
    std::string_view json;
  };
  // The first label shows what defaults do: `weight` and `isBold` vanish, while `note` stays as
  // null. The second sets `weight` to 0, which is still written, as only absence leaves it out. It
  // lists `z` before `a`, but a std::map iterates in key order, so `a` comes first.
  const Case cases[] = {
      {Label{.text = "a"},
       R"({"kind":"label","text":"a","note":null,"corner":"topLeft","points":[],"pointCount":0,)"
       R"("counts":{}})"},
      {Label{.text = "b",
             .note = "n",
             .weight = 0,
             .is_bold = true,
             .corner = Corner::BottomRight,
             .points = {{.x = -3, .y = 200}},
             .counts = {{"z", 1}, {"a", 2}},
             .anchor = "se"},
       R"({"kind":"label","text":"b","note":"n","weight":0,"isBold":true,"corner":"bottomRight",)"
       R"("points":[{"x":-3,"y":200}],"pointCount":1,"counts":{"a":2,"z":1},"anchor":"se"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(compact(c.label), c.json);
    // What the table writes, it reads back; the computed key is skipped.
    EXPECT_EQ(json_record::read_record<Label>(c.json), c.label);
  }
}

TEST(JsonRecord, WritesARecordOfUnsignedIntegersLikeAnyOther) {
  // The default extent covers a lone zero. The second start is the greatest uint64_t, which
  // `put_decimal` writes in three parts, 1844, 67440737 and 09551615; the last part must keep its
  // leading zero.
  const std::vector<Extent> extents = {{}, {.start = 18446744073709551615u, .length = 65535}};
  json_writer::TextWriter pretty(json_writer::Layout::Pretty);
  // With the array as the one open level, the extent's members are indented for depth 2, four
  // spaces, and its closing brace for depth 1, two spaces. `TextFormatter` opens no level for such
  // an object and works out both depths itself.
  json_record::write_value(pretty, extents);
  EXPECT_EQ(pretty.text(), R"([
  {
    "start": 0,
    "length": 0
  },
  {
    "start": 18446744073709551615,
    "length": 65535
  }
])");
  json_writer::TextWriter compact(json_writer::Layout::Compact);
  json_record::write_value(compact, extents);
  const std::string_view json = R"([{"start":0,"length":0},)"
                                R"({"start":18446744073709551615,"length":65535}])";
  EXPECT_EQ(compact.text(), json);
  std::vector<Extent> read;
  ASSERT_TRUE(json_reader::read_json_text(
      json, [&](json_record::JsonReader& reader) { json_record::read_value(reader, read); }));
  EXPECT_EQ(read, extents);
}

TEST(JsonRecord, WritesAndReadsDoublesBackToTheSameValue) {
  // 0.1 + 0.2 needs seventeen digits to be told from its neighbours, while 2.0 needs only `2`, so
  // a double must also read from text without a point. 5e-324 is the least positive double, which
  // a read that rounds tiny values to zero would lose.
  const std::pair<shapes::Score, std::string_view> cases[] = {
      {{.value = 0.1 + 0.2}, R"({"value":0.30000000000000004,"weight":null})"},
      {{.value = 2.0, .weight = 1e-300}, R"({"value":2,"weight":1e-300})"},
      {{.value = -0.5, .weight = 5e-324}, R"({"value":-0.5,"weight":5e-324})"},
  };
  for (const auto& [score, text] : cases) {
    json_writer::TextWriter writer(json_writer::Layout::Compact);
    write_json(writer, score);
    EXPECT_EQ(writer.text(), text);
    // Starts from a value that no case holds, so a read that leaves `value` alone cannot pass.
    shapes::Score read{.value = 7};
    ASSERT_TRUE(json_reader::read_json_text(
        text, [&](json_record::JsonReader& reader) { read_json(reader, read); }));
    EXPECT_EQ(read, score);
  }
}

TEST(JsonRecord, ReadsInAnyKeyOrderWithOptionalKeysLeftOut) {
  // The first text turns the keys round, inside the point too. The second gives null for absent
  // members and adds an unknown key with nested values. The third leaves out `counts`, which then
  // reads as empty.
  const Label expected{.text = "t", .points = {{.x = 1, .y = 2}}};
  for (const std::string_view json : {
           R"({"points":[{"y":2,"x":1}],"counts":{},"corner":"topLeft","text":"t"})",
           R"({"text":"t","note":null,"weight":null,"corner":"topLeft","points":[{"x":1,"y":2}],
              "counts":{},"unknown":[{"deep":[1,2,{"x":null}]}],"pointCount":"ignored"})",
           R"({"text":"t","corner":"topLeft","points":[{"x":1,"y":2}]})",
       }) {
    SCOPED_TRACE(json);
    EXPECT_EQ(json_record::read_record<Label>(json), expected);
  }
}

TEST(JsonRecord, KeepsAMapKeyWhileItsValueOpensDeeperLevels) {
  // A map's key is taken after its value is read; values that open new
  // levels must leave the key where it was.
  using Deep = std::map<std::string, std::vector<std::vector<std::map<std::string, uint32_t>>>>;
  std::string json = "{";
  Deep expected;
  for (const std::string key : {"atrules", "properties", "selectors"}) {
    // Each value opens two arrays and an object before the next key comes. The last entry's comma
    // becomes the closing brace after the loop, which therefore needs at least one key.
    json += "\"" + key + "\":[[{\"n\":1}]],";
    expected[key] = {{{{"n", 1}}}};
  }
  json.back() = '}';
  Deep read;
  ASSERT_TRUE(json_reader::read_json_text(
      json, [&](json_record::JsonReader& reader) { json_record::read_value(reader, read); }));
  EXPECT_EQ(read, expected);
}

TEST(JsonRecord, FailsWithThePathAndPlaceOfTheFault) {
  struct Case {
    std::string_view marked;
    std::string_view reason;
    std::string_view path;
  };
  // A wrong value is reported at its end, even a whole array, a missing field only after the
  // object's closing brace, and a repeated key before its colon. The path leads to the value at
  // fault, as in `points[1].y`; for a missing field it leads to the object that lacks it, so it is
  // empty for the label itself.
  const Case cases[] = {
      {R"({"corner":"topLeft","points":[],"counts":{}}^)", "missing field `text`", ""},
      {R"({"text":"t","corner":"topLeft","points":[{"x":1,"y":2},{"x":1}^]})", "missing field `y`",
       "points[1]"},
      {R"({"text":"t","corner":"topLeft","points":[{"x":1,"y":2},{"x":1,"y":"2"^}]})",
       "invalid type: string \"2\", expected u8", "points[1].y"},
      {R"({"text":"t","corner":"topLeft","points":[{"x":1,"y":256^}]})",
       "invalid value: integer `256`, expected u8", "points[0].y"},
      {R"({"text":"t","corner":"topLeft","points":[{"x":-2147483649^,"y":2}]})",
       "invalid value: integer `-2147483649`, expected i32", "points[0].x"},
      {R"({"text":"t","corner":"topLeft","points":[{"x":1.5^,"y":2}]})",
       "invalid type: floating point `1.5`, expected i32", "points[0].x"},
      {R"({"text":"t","corner":"topLeft","points":[[1,2]^]})",
       "invalid type: array, expected struct Point", "points[0]"},
      {R"({"text":"t","corner":"middle"^,"points":[]})",
       "unknown variant `middle`, expected one of `topLeft`, `bottomRight`", "corner"},
      {R"({"text":"t","text"^:"u"})", "duplicate field `text`", "text"},
      {R"({"text":"t","counts":{"a":true^}})", "invalid type: boolean `true`, expected u32",
       "counts.a"},
      {R"({"text":"t","counts":[]^})", "invalid type: array, expected a map", "counts"},
      {R"("label"^)", "invalid type: string \"label\", expected struct Label", ""},
      {R"({"text":"t","unknown":[1,{"a":trux^}]})", "invalid literal", "unknown[1].a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marked);
    const auto fixture = split_caret(c.marked);
    const auto read = json_record::read_record<Label>(fixture.text);
    // Ends the whole test when a read succeeds, as there is then no error to compare; later cases
    // do not run.
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), (JsonReadError{std::string(c.reason), fixture.line, fixture.column,
                                           std::string(c.path)}));
  }
}

TEST(JsonRecord, ReadsLenientFieldsAsFarAsTheyHaveTheirForm) {
  using shapes::Entry;
  using shapes::Note;
  struct Case {
    std::string_view json;
    Note note;
  };
  // For `count`, a uint8_t, -1 and 256 are out of range, 1.0 is not written as an integer and
  // 18446744073709551616 is one more than even a uint64_t holds; each leaves 0. An empty `text` is
  // still a string, so the last case keeps its entry.
  const Case cases[] = {
      {"", {}},
      {R"("file:///a.css")", {}},
      {R"({"uri":"file:///a.css","count":7,"isOpen":true,"unknown":{"x":[1]}})",
       {.uri = "file:///a.css", .count = 7, .is_open = true}},
      {R"({"uri":1,"count":"7","isOpen":1,"entries":{},"first":[]})", {}},
      {R"({"uri":null,"count":-1})", {}},
      {R"({"count":256})", {}},
      {R"({"count":1.0})", {}},
      {R"({"count":-0})", {.count = 0}},
      {R"({"count":18446744073709551616})", {}},
      // The last of a key given twice counts, even when it is of the wrong form.
      {R"({"uri":"a","uri":"b","count":3,"count":"3"})", {.uri = "b"}},
      // Entries without a text in the right form are skipped; other members
      // of the wrong form keep their defaults.
      {R"({"entries":[{"text":"a","version":-9223372036854775808},{"version":2},
                      {"text":null},"b",{"text":"c","version":9223372036854775808}],
           "first":{"version":1}})",
       {.entries = {{.text = "a", .version = INT64_MIN}, {.text = "c"}}}},
      {R"({"first":{"text":"","version":-2}})", {.first = Entry{.text = "", .version = -2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(json_record::read_lenient_record<Note>(c.json), c.note);
  }
}

TEST(JsonRecord, DescribesAFailureWithItsPathAndPlace) {
  const auto read = json_record::read_record<Label>("{\"text\":\"t\",\n\"points\":[{\"x\":true");
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(json_reader::describe(read.error()),
            "points[0].x: invalid type: boolean `true`, expected i32 at line 2 column 19");
}

}  // namespace

namespace {

using shapes::Mark;

// Leaves the place at its default, so comparing with a value read from a document works only while
// equality goes by the text.
json_record::JsonText json_text(std::string text) { return {.text = std::move(text)}; }

TEST(JsonRecord, ReadsAPositionalRecordFromAnObjectOrAnArray) {
  struct Case {
    std::string_view text;
    Mark mark;
  };
  // `data` keeps its source text with the inner spaces as they stand. A null element makes `label`
  // absent, but gives `data` the text `null`.
  const Case cases[] = {
      {R"({"data": [1, {"a": 2}], "at": 3})", {.at = 3, .data = json_text(R"([1, {"a": 2}])")}},
      {R"([3, "x", {"a" : null}])", {.at = 3, .label = "x", .data = json_text(R"({"a" : null})")}},
      {"[3, null, null]", {.at = 3, .data = json_text("null")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(json_record::read_record<Mark>(c.text), c.mark);
  }
}

TEST(JsonRecord, FailsAPositionalRecordOfTheWrongLengthOrShape) {
  struct Case {
    std::string_view marked;
    std::string_view reason;
    std::string_view path;
  };
  // The length is judged at the closing bracket, so all five elements are counted, not just the
  // first one too many. An element of the wrong type fails at once, under its index and not its
  // field's name.
  const Case cases[] = {
      {"[]^", "invalid length 0, expected struct Mark with 3 elements", ""},
      {"[1, \"x\"]^", "invalid length 2, expected struct Mark with 3 elements", ""},
      {"[1, \"x\", 2, 3, [4]]^", "invalid length 5, expected struct Mark with 3 elements", ""},
      {"[1, 2^, 3]", "invalid type: integer `2`, expected a string", "[1]"},
      {"\"x\"^", "invalid type: string \"x\", expected struct Mark", ""},
      {R"({"at": 1}^)", "missing field `data`", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marked);
    const auto fixture = split_caret(c.marked);
    const auto read = json_record::read_record<Mark>(fixture.text);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), (JsonReadError{std::string(c.reason), fixture.line, fixture.column,
                                           std::string(c.path)}));
  }
}

// A value held as text, read later, fails where it stood in its document.
TEST(JsonRecord, ReadsAHeldValueLaterWithItsPlaceInTheDocument) {
  const std::string_view document = "{\"at\": 1, \"label\": \"é\",\n \"data\": {\"a\":\n  [true]}}";
  const auto mark = json_record::read_record<Mark>(document);
  ASSERT_TRUE(mark.has_value());
  EXPECT_EQ(mark->data.text, "{\"a\":\n  [true]}");
  EXPECT_EQ(mark->data.place, (json_reader::JsonTextPlace{2, 9}));
  // Parses only the held text, but counts from its stored place; the name given here becomes the
  // start of the path.
  const auto read = json_record::read_json_text_within(
      mark->data, "data", [](json_record::JsonReader& reader) {
        std::map<std::string, std::vector<std::string>> map;
        json_record::read_value(reader, map);
      });
  ASSERT_FALSE(read.has_value());
  // The second line of the held text is the third of the document. There two spaces, the bracket
  // and `true` end at column 7.
  EXPECT_EQ(read.error(),
            (JsonReadError{"invalid type: boolean `true`, expected a string", 3, 7, "data.a[0]"}));
}

// Records that share members through a base share the base's fields: the
// group names the base's members and lays them out in each record's table.
struct Pin : Point {
  std::string name{};
  bool operator==(const Pin&) const = default;
};

// Pointers to members of `Point` also apply to a `Pin`, which derives from it. `PIN` lists this
// group after `name`, so the JSON follows the table and not the struct, where the base comes
// first.
constexpr auto POINT_FIELDS =
    json_record::group(json_record::field("x", &Point::x), json_record::field("y", &Point::y));
constexpr auto PIN = json_record::table<Pin>(json_record::field("name", &Pin::name), POINT_FIELDS);

// Without this overload a call with a `Pin` could settle on the one for `Point`, since a `Pin`
// binds to a reference to its base, and `name` would go unread.
void read_json(json_record::JsonReader& reader, Pin& pin) {
  json_record::read_object(reader, pin, PIN);
}

TEST(JsonRecord, WritesAndReadsTheFieldsOfABaseInPlace) {
  Pin pin{};
  pin.x = -3;
  pin.y = 7;
  pin.name = "p";
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  // Names the table directly, as `Pin` has no `write_json` of its own; that call would take the
  // overload for `Point` and leave out `name`.
  json_record::write_object(writer, pin, PIN);
  const std::string text = writer.take_text();
  EXPECT_EQ(text, R"({"name":"p","x":-3,"y":7})");
  EXPECT_EQ(json_record::read_record<Pin>(text), pin);
}

}  // namespace
