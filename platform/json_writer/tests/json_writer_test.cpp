#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

using json_writer::JsonSink;
using json_writer::Layout;
using json_writer::PlainKey;
using json_writer::UnsignedIntegerMember;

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
  sink.string_member("member", "x\"y");
  sink.unsigned_integer_member("size", 7);
  sink.key(PlainKey("span"));
  const UnsignedIntegerMember span[] = {{PlainKey("start"), 0}, {PlainKey("end"), 123456789}};
  sink.unsigned_integer_object(span);
  sink.key(PlainKey("spans"));
  sink.begin_array();
  sink.unsigned_integer_object(span);
  sink.unsigned_integer_object({});
  sink.end_array();
  sink.string_member(PlainKey("plain"), "text");
  sink.unsigned_integer_member(PlainKey("line"), 42);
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
  "empty": {},
  "member": "x\"y",
  "size": 7,
  "span": {
    "start": 0,
    "end": 123456789
  },
  "spans": [
    {
      "start": 0,
      "end": 123456789
    },
    {}
  ],
  "plain": "text",
  "line": 42
})");
}

TEST(TextWriter, CompactLayoutHasNoWhiteSpace) {
  json_writer::TextWriter writer(Layout::Compact);
  write_sample(writer);
  EXPECT_EQ(writer.text(),
            R"({"name":"a\"b\\c\n\t\u0001é","count":18446744073709551615,)"
            R"("delta":-3,"flags":[true,null,{},[]],"empty":{},"member":"x\"y","size":7,)"
            R"("span":{"start":0,"end":123456789},"spans":[{"start":0,"end":123456789},{}],)"
            R"("plain":"text","line":42})");
}

// The shortest text that reads back to the same double, so that reports
// compare byte for byte; JSON has no number for a NaN or an infinity.
TEST(TextWriter, WritesDoublesAsTheirShortestRoundTripText) {
  struct Case {
    double value;
    std::string_view text;
  };
  const Case cases[] = {
      {2.0, "2"},
      {0.5, "0.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e-300, "1e-300"},
      {-0.0, "-0"},
      {1e21, "1e+21"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    for (const Layout layout : {Layout::Compact, Layout::Pretty}) {
      json_writer::TextWriter writer(layout);
      writer.begin_array();
      writer.floating(c.value);
      writer.end_array();
      const std::string expected = layout == Layout::Compact
                                       ? "[" + std::string(c.text) + "]"
                                       : "[\n  " + std::string(c.text) + "\n]";
      EXPECT_EQ(writer.text(), expected);
    }
  }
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

// Strings of every length around the word sizes and the short-string bound,
// each with one byte that needs an escape (or none) at each position, as
// values and as keys, in separate events and in one member event, against
// the JSON library's own printing.
TEST(TextWriter, EscapesAtEveryPositionOfShortAndLongStrings) {
  const std::string_view specials[] = {"\"", "\\", "\n", "\x1f", "\x7f", "\xc3\xa9", "\x20", "!"};
  nlohmann::ordered_json expected = nlohmann::ordered_json::array();
  json_writer::TextWriter writer(Layout::Pretty);
  writer.begin_array();
  for (std::size_t size = 0; size <= 80; ++size) {
    for (std::size_t at = 0; at <= size; ++at) {
      for (const std::string_view special : specials) {
        std::string text(size, 'a');
        text.insert(at, special);
        writer.begin_object();
        writer.key(text);
        writer.string(text);
        writer.end_object();
        writer.begin_object();
        writer.string_member(text, text);
        writer.end_object();
        expected.push_back({{text, text}});
        expected.push_back({{text, text}});
      }
    }
  }
  writer.end_array();
  EXPECT_TRUE(writer.text() == expected.dump(2));
}

// Plain keys of every length up to the bound, in each event that takes one,
// against the JSON library's own printing.
TEST(TextWriter, CopiesPlainKeysOfEveryLength) {
  nlohmann::ordered_json expected = nlohmann::ordered_json::array();
  json_writer::TextWriter writer(Layout::Pretty);
  writer.begin_array();
  for (std::size_t size = 0; size <= PlainKey::MAX_SIZE; ++size) {
    std::string text;
    for (std::size_t at = 0; at < size; ++at) text += static_cast<char>('a' + at % 26);
    const PlainKey key(text);
    writer.begin_object();
    writer.key(key);
    writer.boolean(true);
    writer.end_object();
    writer.begin_object();
    writer.string_member(key, text);
    writer.end_object();
    writer.begin_object();
    writer.unsigned_integer_member(key, size);
    writer.end_object();
    const UnsignedIntegerMember members[] = {{PlainKey("first"), 1}, {key, size}};
    writer.unsigned_integer_object(members);
    expected.push_back({{text, true}});
    expected.push_back({{text, text}});
    expected.push_back({{text, size}});
    expected.push_back({{"first", 1}, {text, size}});
  }
  writer.end_array();
  EXPECT_TRUE(writer.text() == expected.dump(2));
}

TEST(TextWriter, WritesIntegersAtEveryDigitCount) {
  nlohmann::ordered_json expected = nlohmann::ordered_json::array();
  json_writer::TextWriter writer(Layout::Compact);
  writer.begin_array();
  const auto write_both = [&](uint64_t magnitude) {
    writer.unsigned_integer(magnitude);
    expected.push_back(magnitude);
    writer.begin_object();
    writer.unsigned_integer_member("n", magnitude);
    writer.end_object();
    expected.push_back({{"n", magnitude}});
    if (magnitude > uint64_t{1} << 63) return;
    const auto negative = static_cast<int64_t>(uint64_t{0} - magnitude);
    writer.signed_integer(negative);
    expected.push_back(negative);
  };
  uint64_t power = 1;
  for (int digits = 1; digits <= 19; ++digits, power *= 10) {
    for (const uint64_t value : {power - 1, power, power + 1, power * 2 - 1}) write_both(value);
  }
  for (int bits = 0; bits < 64; ++bits) write_both(uint64_t{1} << bits);
  write_both(18446744073709551615u);
  write_both(uint64_t{1} << 63);
  writer.signed_integer(9223372036854775807);
  expected.push_back(int64_t{9223372036854775807});
  writer.end_array();
  EXPECT_EQ(writer.text(), expected.dump());
}

// A caller that formats values itself with the writer's own pieces writes
// what the events write: strings with escapes at both ends and of the
// lengths that take each path, integers of every digit count, in an array
// (where the writer puts the separator) and after a key (where it puts
// nothing), each value longer than the room of one step in the last case.
TEST(TextWriter, FormattedValuesMatchTheEvents) {
  std::vector<std::string> texts;
  for (const std::size_t size : {0, 1, 7, 8, 31, 32, 33, 64, 65, 200}) {
    texts.push_back(std::string(size, 'a'));
    texts.push_back("\"" + std::string(size, 'b') + "\n");
  }
  texts.push_back(std::string(json_writer::TextFormatter::MAX_ROOM * 3, 'c'));
  const auto formatted = [](json_writer::TextFormatter& writer, auto put) {
    writer.begin_formatted_value();
    const std::size_t depth = writer.depth();
    std::string text(json_writer::TextFormatter::MAX_ROOM * 24, '\0');
    text.resize(static_cast<std::size_t>(put(text.data()) - text.data()));
    writer.append_formatted(text);
    return depth;
  };
  for (const Layout layout : {Layout::Pretty, Layout::Compact}) {
    SCOPED_TRACE(layout == Layout::Pretty ? "pretty" : "compact");
    json_writer::TextWriter events(layout);
    json_writer::TextWriter pieces(layout);
    events.begin_array();
    pieces.begin_array();
    for (const std::string& text : texts) {
      events.string(text);
      EXPECT_EQ(
          formatted(pieces, [&](char* out) { return json_writer::put_string_literal(out, text); }),
          1u);
    }
    uint64_t power = 1;
    for (int digits = 1; digits <= 20; ++digits, power *= 10) {
      events.unsigned_integer(power);
      formatted(pieces, [&](char* out) { return json_writer::put_unsigned_decimal(out, power); });
    }
    events.begin_object();
    pieces.begin_object();
    events.string_member("k", texts[3]);
    pieces.key("k");
    EXPECT_EQ(formatted(pieces,
                        [&](char* out) { return json_writer::put_string_literal(out, texts[3]); }),
              2u);
    events.end_object();
    pieces.end_object();
    events.end_array();
    pieces.end_array();
    EXPECT_EQ(pieces.text(), events.text());
  }
}

// A document that crosses the stream's buffer many times over, with strings
// longer than the buffer, escapes split across steps of the escaping,
// indentation deeper than one piece of spaces, and members and objects of
// integers too deep for the indentation's fixed block.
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
    sink.key(PlainKey("range"));
    const UnsignedIntegerMember range[] = {{PlainKey("line"), i}, {PlainKey("character"), i % 7}};
    sink.unsigned_integer_object(range);
    sink.end_object();
  }
  sink.end_array();
  sink.key("deep");
  for (int depth = 0; depth < 300; ++depth) sink.begin_array();
  sink.signed_integer(-1);
  for (int depth = 0; depth < 300; ++depth) sink.end_array();
  for (int depth = 0; depth < 20; ++depth) {
    sink.string_member("level", "of objects");
    sink.unsigned_integer_member("depth", 99999999 + depth);
    sink.string_member(PlainKey("plain"), "of objects");
    sink.unsigned_integer_member(PlainKey("plainDepth"), depth);
    sink.key(PlainKey("span"));
    const UnsignedIntegerMember span[] = {{PlainKey("start"), 9}, {PlainKey("end"), 100}};
    sink.unsigned_integer_object(span);
    sink.key("inner");
    sink.begin_object();
  }
  for (int depth = 0; depth < 20; ++depth) sink.end_object();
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

// A formatted text longer than half the buffer goes to the output as it is,
// after the bytes written before it and before those written after it; a
// short one goes through the buffer.
TEST(StreamWriter, HandsLongFormattedTextsOnInOrder) {
  for (const std::size_t size : {std::size_t{10}, std::size_t{1} << 15, std::size_t{1} << 18}) {
    SCOPED_TRACE(size);
    const std::string text(size, 'x');
    std::string literal(json_writer::string_literal_room(text), '\0');
    literal.resize(static_cast<std::size_t>(json_writer::put_string_literal(literal.data(), text) -
                                            literal.data()));
    json_writer::TextWriter expected(Layout::Pretty);
    std::ostringstream out;
    json_writer::StreamWriter writer(Layout::Pretty, out);
    for (json_writer::TextFormatter* sink : {static_cast<json_writer::TextFormatter*>(&expected),
                                             static_cast<json_writer::TextFormatter*>(&writer)}) {
      sink->begin_array();
      sink->string("before");
    }
    expected.string(text);
    writer.begin_formatted_value();
    writer.append_formatted(literal);
    for (json_writer::TextFormatter* sink : {static_cast<json_writer::TextFormatter*>(&expected),
                                             static_cast<json_writer::TextFormatter*>(&writer)}) {
      sink->string("after");
      sink->end_array();
    }
    writer.flush();
    EXPECT_EQ(out.str(), expected.text());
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

// Raw values where any value may stand: a member, array elements after a
// separator, and the document itself.
void write_raw_values(JsonSink& sink) {
  sink.begin_object();
  sink.key(PlainKey("id"));
  sink.raw_value(R"({"a":[1.50,"\u0041"]})");
  sink.key("list");
  sink.begin_array();
  sink.raw_value("null");
  sink.raw_value("-7");
  sink.end_array();
  sink.end_object();
}

TEST(RawValue, IsWrittenAsGivenWhereverAValueGoes) {
  json_writer::TextWriter compact(Layout::Compact);
  write_raw_values(compact);
  EXPECT_EQ(compact.text(), R"({"id":{"a":[1.50,"\u0041"]},"list":[null,-7]})");
  json_writer::TextWriter pretty(Layout::Pretty);
  write_raw_values(pretty);
  EXPECT_EQ(pretty.text(), "{\n  \"id\": {\"a\":[1.50,\"\\u0041\"]},\n  \"list\": [\n    null,\n"
                           "    -7\n  ]\n}");
  json_writer::TextWriter root(Layout::Compact);
  root.raw_value("\"x\"");
  EXPECT_EQ(root.text(), "\"x\"");
  // A tree holds the value the text stands for.
  json_writer::TreeWriter tree;
  write_raw_values(tree);
  EXPECT_EQ(tree.take(), nlohmann::ordered_json::parse(R"({"id":{"a":[1.5,"A"]},"list":[null,-7]})"));
}

// A value's text in place of its events, at the root, after a key and as a
// later member of an array, gives every sink the document the events give.
TEST(JsonSink, RawValuesStandForTheirEvents) {
  const auto write = [](JsonSink& sink, bool raw) {
    const auto value = [&](std::string_view text, auto events) {
      if (raw) {
        sink.raw_value(text);
      } else {
        events();
      }
    };
    sink.begin_object();
    sink.key(PlainKey("list"));
    sink.begin_array();
    sink.unsigned_integer(1);
    value(R"({"a":[true,null],"b":"\u00e9\""})", [&] {
      sink.begin_object();
      sink.key("a");
      sink.begin_array();
      sink.boolean(true);
      sink.null();
      sink.end_array();
      sink.string_member("b", "é\"");
      sink.end_object();
    });
    value("[]", [&] {
      sink.begin_array();
      sink.end_array();
    });
    sink.end_array();
    sink.key("n");
    value("-3", [&] { sink.signed_integer(-3); });
    sink.end_object();
  };
  json_writer::TextWriter events(Layout::Compact);
  write(events, false);
  json_writer::TextWriter raw(Layout::Compact);
  write(raw, true);
  EXPECT_EQ(raw.text(), R"({"list":[1,{"a":[true,null],"b":"\u00e9\""},[]],"n":-3})");
  // Parsing turns the escape into its character, as the events have it.
  EXPECT_EQ(nlohmann::ordered_json::parse(raw.text()),
            nlohmann::ordered_json::parse(events.text()));

  json_writer::TreeWriter event_tree;
  write(event_tree, false);
  json_writer::TreeWriter raw_tree;
  write(raw_tree, true);
  EXPECT_EQ(raw_tree.take(), event_tree.take());

  // A text sink copies the text as it is: a compact value stays compact in
  // the pretty layout.
  json_writer::TextWriter pretty(Layout::Pretty);
  pretty.begin_array();
  pretty.raw_value("{\"a\":1}");
  pretty.end_array();
  EXPECT_EQ(pretty.text(), "[\n  {\"a\":1}\n]");

  // A text longer than the stream's buffer arrives whole and in order.
  const std::string long_text = "\"" + std::string(200000, 'x') + "\"";
  std::ostringstream out;
  json_writer::StreamWriter stream(Layout::Compact, out);
  stream.begin_array();
  stream.raw_value(long_text);
  stream.raw_value(long_text);
  stream.end_array();
  stream.flush();
  EXPECT_EQ(out.str(), "[" + long_text + "," + long_text + "]");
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
