/*
 * Checks message framing in both directions: bytes on a stream are cut into bodies by their
 * Content-Length headers, a body is read into the fields routing needs, and a message is written
 * out behind its own header. The read_all helpers drive the reader until it stops, so one list
 * shows both the bodies delivered and how the input ended. Written output also goes back through
 * that reader as a round trip. The last test covers the lock on the output stream, which refuses
 * further use after a holder left by exception.
 */
#include "zavel-lsp-server/src/framing.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

namespace zavel_lsp_server::framing {
namespace framing_test {
namespace {

// What successive reads of `input` give, up to the end or the first error:
// each body as it is, "<end>", or "error: " and the message.
std::vector<std::string> read_all(std::istream& in) {
  std::vector<std::string> outcomes;
  for (;;) {
    // The result has three states: an error, an empty optional for the end of input, and a string
    // for a body. A body may itself be empty, so "Content-Length: 0" yields "" and reading goes
    // on.
    base::Result<std::optional<std::string>> payload = read_lsp_payload(in);
    if (!payload) {
      outcomes.push_back("error: " + payload.error());
      return outcomes;
    }
    if (!*payload) {
      outcomes.push_back("<end>");
      return outcomes;
    }
    outcomes.push_back(**payload);
  }
}

std::vector<std::string> read_all(const std::string& input) {
  std::istringstream in(input);
  return read_all(in);
}

TEST(ReadLspPayload, CutsMessagesOutOfHeaderBlocks) {
  struct Case {
    std::string input;
    std::vector<std::string> outcomes;
  };
  // Header names match by exact case, and the last Content-Length wins: 12 followed by 2 reads two
  // bytes. No separator follows a body, so in the first case the next header starts right after
  // "{}". 18446744073709551615 is the largest 64-bit unsigned value, and one more is refused as
  // too large.
  const Case cases[] = {
      {"Content-Length: 2\r\n\r\n{}Content-Length: 3\r\n\r\n[1]", {"{}", "[1]", "<end>"}},
      {"content-length: 2\r\n\r\n{}", {"error: missing Content-Length header"}},
      {"Content-Length:2\r\n\r\n{}", {"{}", "<end>"}},
      {"Content-Length:\t2 \r\n\r\n{}", {"{}", "<end>"}},
      {"Content-Length: +2\r\n\r\n{}", {"{}", "<end>"}},
      {"Content-Length: 12\r\nContent-Length: 2\r\n\r\n{}", {"{}", "<end>"}},
      {"Content-Type: a\r\nContent-Length: 2\r\nContent-Type: b\r\n\r\n{}", {"{}", "<end>"}},
      // Line feeds alone, and extra carriage returns, end lines too.
      {"Content-Length: 2\n\n{}", {"{}", "<end>"}},
      {"Content-Length: 2\r\r\n\r\r\n{}", {"{}", "<end>"}},
      {"Content-Length: 0\r\n\r\n", {"", "<end>"}},
      {"", {"<end>"}},
      // An unfinished header block is a normal end of input.
      {"Content-Length: 2\r\n", {"<end>"}},
      {"Content-Type: a", {"<end>"}},
      // A stray empty line is an empty header block.
      {"Content-Length: 2\r\n\r\n{}\r\nContent-Length: 2\r\n\r\n{}",
       {"{}", "error: missing Content-Length header"}},
      {"Content-Length: 5\r\n\r\n{}",
       {"error: unexpected end of input in a message body: 2 of 5 bytes"}},
      // The largest length is taken at its word, but costs only what arrives.
      {"Content-Length: 18446744073709551615\r\n\r\n{}",
       {"error: unexpected end of input in a message body: 2 of 18446744073709551615 bytes"}},
      {"Content-Length: 18446744073709551616\r\n\r\n",
       {"error: Content-Length value \"18446744073709551616\" is too large"}},
      {"Content-Length: -12\r\n\r\n", {"error: invalid digit in Content-Length value \"-12\""}},
      {"Content-Length: +\r\n\r\n", {"error: invalid digit in Content-Length value \"+\""}},
      {"Content-Length: 1 2\r\n\r\n", {"error: invalid digit in Content-Length value \"1 2\""}},
      {"Content-Length: \r\n\r\n", {"error: empty Content-Length value"}},
      {"X-\xff\r\n", {"error: header line is not valid UTF-8: invalid byte at offset 2"}},
      {"Content-Length: 2\r\n\r\n{\xff",
       {"error: message body is not valid UTF-8: invalid byte at offset 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(read_all(c.input), c.outcomes);
  }
}

// Serves its text, then fails the next read as a descriptor's buffer does.
class FailingBuffer final : public std::streambuf {
public:
  // The read area points straight into text_, so that member has to keep its storage unchanged
  // while the buffer is in use.
  explicit FailingBuffer(std::string text) : text_(std::move(text)) {
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }

protected:
  // Called only once the read area is used up, so the whole text is delivered before the failure.
  int_type underflow() override { throw std::system_error(EIO, std::system_category()); }

private:
  std::string text_;
};

TEST(ReadLspPayload, ReportsReadFailures) {
  // The wording for EIO depends on the platform, so the expected text is taken from the same
  // exception type at run time.
  const std::string failure = std::system_error(EIO, std::system_category()).what();
  struct Case {
    std::string input;
    std::vector<std::string> outcomes;
  };
  // A header block cut off by a plain end of input counts as a normal end, but cut off by a failed
  // read it is an error. A body that arrived in part, 2 of 4 bytes here, is not delivered.
  const Case cases[] = {
      {"", {"error: failed to read input: " + failure}},
      {"Content-Length: 2\r\n\r\n{}Content-Len", {"{}", "error: failed to read input: " + failure}},
      {"Content-Length: 4\r\n\r\n{}", {"error: failed to read input: " + failure}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    FailingBuffer buffer(c.input);
    std::istream in(&buffer);
    EXPECT_EQ(read_all(in), c.outcomes);
  }
}

TEST(ReadLspMessage, ReadsWhatRoutingNeedsOnce) {
  struct Case {
    std::string body;
    LspIncomingMessage message;
  };
  // The request key carries the id's type, "n:" or "s:", so the number 7 and the string "7" stay
  // apart; an array id has JSON text but no key. Params keep their source spacing, while ids are
  // rewritten: 1.50 becomes 1.5. The last duplicate of "method" wins, and a final null still
  // counts as present. A body that is not an object reads as a message with nothing set.
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","id":7,"method":"textDocument/didChange","params": {"a" : [1, "x"]} })",
       {.id = LspMessageId{.json = "7", .request_key = "n:7"},
        .has_method = true,
        .method = "textDocument/didChange",
        .params = R"({"a" : [1, "x"]})"}},
      // Ids come back in the form replies always gave them.
      {R"({"id":"A","method":1,"params":null})",
       {.id = LspMessageId{.json = R"("A")", .request_key = "s:A"},
        .has_method = true,
        .params = "null"}},
      {R"({"id":1.50,"result":{},"error":null})",
       {.id = LspMessageId{.json = "1.5", .request_key = "n:1.5"},
        .has_result = true,
        .has_error = true}},
      {R"({"id":[1, 2],"method":"a","method":"b"})",
       {.id = LspMessageId{.json = "[1,2]"}, .has_method = true, .method = "b"}},
      {R"({"method":"a","method":null})", {.has_method = true}},
      {R"(["textDocument/hover"])", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const base::Result<LspIncomingMessage> read = read_lsp_message(c.body);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, c.message);
  }
  // The first body is cut short. The second is well-formed but nests 200 arrays, which the reader
  // refuses, although it accepts a shallow array above.
  for (const std::string& body :
       {std::string(R"({"id": )"), std::string(200, '[') + std::string(200, ']')}) {
    const base::Result<LspIncomingMessage> read = read_lsp_message(body);
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.error().starts_with("line 1 column ")) << read.error();
  }
}

TEST(WriteLspResponse, FramesCompactBodiesInInsertionOrder) {
  // "z" comes before "a" to show that keys are not sorted. The é takes two bytes, and the length
  // in the header counts bytes, not characters.
  const nlohmann::ordered_json message = {
      {"jsonrpc", "2.0"}, {"id", 7}, {"result", {{"z", "\xc3\xa9"}, {"a", {1, 2}}}}};
  std::ostringstream out;
  ASSERT_TRUE(write_lsp_message(out, LspMessageText(message)));
  const std::string body = R"({"jsonrpc":"2.0","id":7,"result":{"z":"é","a":[1,2]}})";
  EXPECT_EQ(out.str(), "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  std::istringstream in(out.str());
  EXPECT_EQ(read_all(in), (std::vector<std::string>{body, "<end>"}));
}

TEST(WriteLspResponse, WritesNothingOnFailure) {
  std::ostringstream out;
  // The lone byte 0xff cannot be serialised. The stream must stay empty, because a header already
  // sent would promise a body that never comes.
  const base::Result<void> unserialisable =
      write_lsp_message(out, LspMessageText(nlohmann::ordered_json{{"text", "\xff"}}));
  ASSERT_FALSE(unserialisable);
  EXPECT_NE(unserialisable.error().find("invalid UTF-8"), std::string::npos)
      << unserialisable.error();
  EXPECT_EQ(out.str(), "");

  out.setstate(std::ios::badbit);
  const base::Result<void> unwritable =
      write_lsp_message(out, LspMessageText(nlohmann::ordered_json{{"id", 1}}));
  ASSERT_FALSE(unwritable);
  EXPECT_EQ(unwritable.error(), "failed to write a message");
}

// A message written from events is the tree's text, and fails as the tree
// does when a string is not UTF-8, with the same words.
TEST(LspMessageText, WrittenFromEventsIsTheTreesText) {
  // The last three are invalid in different ways: a stray 0xff, a lead byte with nothing after it,
  // and the three-byte encoding of the surrogate U+D800.
  const char* const texts[] = {"plain", "\xc3\xa9 \"q\" \x01 /", "a\xff", "\xc3", "\xed\xa0\x80"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const LspMessageText written = LspMessageText::written([&](json_writer::JsonSink& sink) {
      sink.begin_object();
      sink.key("text");
      sink.string(text);
      sink.end_object();
    });
    EXPECT_EQ(written, LspMessageText(nlohmann::ordered_json{{"text", text}}));
  }
}

TEST(LspOutputLock, HolderLeavingByExceptionPoisonsIt) {
  std::ostringstream out;
  LspOutputLock lock(out);
  {
    // The inner block ends the guard's life, so the lock is free again before the next attempt.
    base::Result<LspOutputLock::Guard> guard = lock.lock();
    ASSERT_TRUE(guard);
  }
  // This guard is a temporary that is gone after the check, which lets the try block take the lock
  // again.
  ASSERT_TRUE(lock.lock()) << "a clean release leaves the lock usable";
  try {
    base::Result<LspOutputLock::Guard> guard = lock.lock();
    ASSERT_TRUE(guard);
    // Leaves a header without its body on the stream. Anything written after it would be read as
    // part of the broken message, which is why the lock must not be handed out again.
    guard->stream() << "Content-Length: 9";
    throw std::runtime_error("stopped half way");
  } catch (const std::runtime_error&) {
  }
  const base::Result<LspOutputLock::Guard> after = lock.lock();
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error(), "stdout lock poisoned");
}

}  // namespace
}  // namespace framing_test
}  // namespace zavel_lsp_server::framing
