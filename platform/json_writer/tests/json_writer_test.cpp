#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using json_writer::JsonSink;
using json_writer::Layout;

// One document with every event kind, nested and empty containers included.
void write_sample(JsonSink& sink) {
  sink.begin_object();
  sink.key("name");
  sink.string("a\"b\\c\n\t\x01é");
  sink.key("count");
  sink.unsigned_integer(18446744073709551615u);
  sink.key("delta");
  sink.signed_integer(-3);
  sink.key("flags");
  sink.begin_array();
  sink.boolean(true);
  sink.null();
  sink.begin_object();
  sink.end_object();
  sink.begin_array();
  sink.end_array();
  sink.end_array();
  sink.key("empty");
  sink.begin_object();
  sink.end_object();
  sink.end_object();
}

TEST(TextWriter, PrettyLayoutUsesTwoSpacesAndNoTrailingNewline) {
  json_writer::TextWriter writer(Layout::Pretty);
  write_sample(writer);
  EXPECT_EQ(writer.text(), R"({
  "name": "a\"b\\c\n\t\u0001é",
  "count": 18446744073709551615,
  "delta": -3,
  "flags": [
    true,
    null,
    {},
    []
  ],
  "empty": {}
})");
}

TEST(TextWriter, CompactLayoutHasNoWhiteSpace) {
  json_writer::TextWriter writer(Layout::Compact);
  write_sample(writer);
  EXPECT_EQ(writer.text(), R"({"name":"a\"b\\c\n\t\u0001é","count":18446744073709551615,)"
                           R"("delta":-3,"flags":[true,null,{},[]],"empty":{}})");
}

TEST(TextWriter, EscapesEveryControlCharacter) {
  struct Case {
    std::string_view input;
    std::string_view literal;
  };
  const Case cases[] = {
      {"\b\f\r", R"("\b\f\r")"},
      {std::string_view("\0", 1), R"("\u0000")"},
      {"\x1f\x7f", "\"\\u001f\x7f\""},  // DEL is not a control character below 0x20
      {"plain", R"("plain")"},
  };
  for (const Case& c : cases) {
    std::string out;
    json_writer::append_json_string(out, c.input);
    EXPECT_EQ(out, c.literal);
  }
}

TEST(TreeWriter, BuildsTheSameDocumentInKeyOrder) {
  json_writer::TreeWriter tree;
  write_sample(tree);
  nlohmann::ordered_json value = tree.take();
  json_writer::TextWriter text(Layout::Compact);
  write_sample(text);
  EXPECT_EQ(value, nlohmann::ordered_json::parse(text.text()));
  EXPECT_EQ(value.begin().key(), "name");
  EXPECT_EQ(value["flags"].size(), 4u);
}

}  // namespace
