#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>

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
    json_writer::TextWriter writer(Layout::Compact);
    writer.string(c.input);
    EXPECT_EQ(writer.text(), c.literal);
  }
}

// A document that crosses the stream's buffer many times over, with strings
// longer than the buffer, escapes split across steps of the escaping, and
// indentation deeper than one piece of spaces.
void write_large_document(JsonSink& sink) {
  std::string long_text;
  for (int i = 0; i < 20000; ++i) long_text += "a\"\n\x01é ";
  sink.begin_object();
  sink.key(long_text);
  sink.string(long_text);
  sink.key("tokens");
  sink.begin_array();
  for (uint64_t i = 0; i < 20000; ++i) {
    sink.begin_object();
    sink.key("text");
    sink.string(std::string(i % 50, 'x'));
    sink.key("start");
    sink.unsigned_integer(i * 1000003);
    sink.end_object();
  }
  sink.end_array();
  sink.key("deep");
  for (int depth = 0; depth < 300; ++depth) sink.begin_array();
  sink.signed_integer(-1);
  for (int depth = 0; depth < 300; ++depth) sink.end_array();
  sink.end_object();
}

TEST(StreamWriter, WritesTheSameTextAsTheStringWriter) {
  for (const Layout layout : {Layout::Pretty, Layout::Compact}) {
    json_writer::TextWriter text(layout);
    write_large_document(text);
    std::ostringstream out;
    json_writer::StreamWriter stream(layout, out);
    write_large_document(stream);
    stream.flush();
    EXPECT_FALSE(stream.failure());
    ASSERT_GT(text.text().size(), std::size_t{1} << 20);
    EXPECT_TRUE(out.str() == text.text());
    const int indent = layout == Layout::Pretty ? 2 : -1;
    EXPECT_TRUE(out.str() == nlohmann::ordered_json::parse(out.str()).dump(indent));
  }
}

TEST(StreamWriter, HoldsBytesBackUntilFlushedOrFull) {
  std::ostringstream out;
  json_writer::StreamWriter stream(Layout::Compact, out);
  write_sample(stream);
  EXPECT_EQ(out.str(), "");
  stream.end_line();
  const std::string first_line = out.str();
  EXPECT_EQ(first_line.back(), '\n');
  write_sample(stream);
  stream.end_line();
  EXPECT_EQ(out.str(), first_line + first_line);
}

// An output whose writes all fail with `error_` in errno, counting them.
class FailingOutput : public std::streambuf {
public:
  explicit FailingOutput(int error) : error_(error) {}
  int write_count = 0;

protected:
  int_type overflow(int_type) override {
    ++write_count;
    errno = error_;
    return traits_type::eof();
  }
  std::streamsize xsputn(const char*, std::streamsize) override {
    ++write_count;
    errno = error_;
    return 0;
  }

private:
  int error_;
};

TEST(StreamWriter, LatchesTheFirstFailedWriteAndStopsWriting) {
  FailingOutput output(EPIPE);
  std::ostream out(&output);
  json_writer::StreamWriter stream(Layout::Pretty, out);
  write_large_document(stream);
  stream.flush();
  EXPECT_EQ(output.write_count, 1);
  EXPECT_EQ(stream.failure(), std::error_code(EPIPE, std::system_category()));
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
