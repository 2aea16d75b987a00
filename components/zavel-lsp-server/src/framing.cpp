/*
 * Carries messages between byte streams and the server's routing. On the way in, a header block
 * yields a length, the length yields a checked UTF-8 body, and a separate step picks out of that
 * body the members routing needs. On the way out, a message is serialised when it is made, and
 * writing it only adds the header and flushes. Failures travel as error values, including
 * exceptions caught from the stream buffer and the JSON library. The output lock lets one holder
 * at a time reach the stream, and refuses everyone after a holder has left by an exception.
 */
#include "zavel-lsp-server/src/framing.hpp"

#include "json_reader/src/json_reader.hpp"
#include "json_writer/src/tree.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <exception>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string_view>
#include <system_error>

namespace zavel_lsp_server::framing {

namespace {

using Traits = std::streambuf::traits_type;

constexpr std::string_view CONTENT_LENGTH = "Content-Length:";

// The most body bytes asked of the stream at once: a declared length is
// trusted only as far as bytes arrive.
constexpr std::size_t BODY_PIECE = std::size_t{1} << 16;

// Reads one line, its line feed included (the input's last line may lack
// one), into `line`. False when the input had ended before the line began.
bool read_line(std::streambuf& input, std::string& line) {
  line.clear();
  for (;;) {
    const Traits::int_type next = input.sbumpc();
    // An unterminated last line is still handed out; the call after it finds the line empty and
    // reports the end.
    if (Traits::eq_int_type(next, Traits::eof())) return !line.empty();
    line.push_back(Traits::to_char_type(next));
    if (line.back() == '\n') return true;
  }
}

// `text` as a double-quoted literal with backslash escapes; requires UTF-8.
std::string quote(std::string_view text) { return nlohmann::json(text).dump(); }

// For " +12" the trim leaves "+12", the sign is dropped and "12" gives 12. A lone "+" leaves no
// digits and is refused.
base::Result<uint64_t> parse_content_length(std::string_view header_value) {
  const std::string_view value = zavel_syntax::utf8::trim_white_space(header_value);
  if (value.empty()) return tl::make_unexpected(std::string("empty Content-Length value"));
  const std::string_view digits = value.front() == '+' ? value.substr(1) : value;
  // from_chars stops at the first character it can't use and still succeeds, so "12x" would read
  // as 12 without this check. Once it has passed, being out of range is the only failure left, as
  // for 18446744073709551616.
  const bool all_digits =
      !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
  if (!all_digits) {
    return tl::make_unexpected("invalid digit in Content-Length value " + quote(value));
  }
  uint64_t length = 0;
  const std::from_chars_result parsed =
      std::from_chars(digits.data(), digits.data() + digits.size(), length);
  if (parsed.ec == std::errc::result_out_of_range) {
    return tl::make_unexpected("Content-Length value " + quote(value) + " is too large");
  }
  return length;
}

// A length of 150000 is read as 65536, 65536 and 18928 bytes. A length of 0 skips the loop and
// gives an empty body.
base::Result<std::string> read_body(std::streambuf& input, uint64_t length) {
  std::string body;
  while (body.size() < length) {
    const std::size_t read = body.size();
    const std::size_t piece =
        static_cast<std::size_t>(std::min<uint64_t>(length - read, BODY_PIECE));
    body.resize(read + piece);
    const auto got = static_cast<std::size_t>(
        input.sgetn(body.data() + read, static_cast<std::streamsize>(piece)));
    // Cuts off the bytes that were made room for but never arrived, so the size in the error below
    // counts only received bytes.
    body.resize(read + got);
    if (got < piece) {
      return tl::make_unexpected(
          "unexpected end of input in a message body: " + std::to_string(body.size()) + " of " +
          std::to_string(length) + " bytes");
    }
  }
  // The check waits for the whole body because a multi-byte character may be split between two
  // pieces.
  if (const std::optional<std::size_t> offset = zavel_syntax::utf8::find_ill_formed(body)) {
    return tl::make_unexpected("message body is not valid UTF-8: invalid byte at offset " +
                               std::to_string(*offset));
  }
  return body;
}

// The header lines of one block are read until a blank one, which hands over to read_body; the
// next call starts at the first byte after that body.
base::Result<std::optional<std::string>> read_message(std::streambuf& input) {
  std::optional<uint64_t> length;
  std::string line;
  while (read_line(input, line)) {
    if (const std::optional<std::size_t> offset = zavel_syntax::utf8::find_ill_formed(line)) {
      return tl::make_unexpected("header line is not valid UTF-8: invalid byte at offset " +
                                 std::to_string(*offset));
    }
    // For a line of only "\r\n" the search returns npos, and adding 1 wraps it to 0, which gives
    // the empty header that ends the block.
    const std::string_view header =
        std::string_view(line).substr(0, line.find_last_not_of("\r\n") + 1);
    if (header.empty()) {
      if (!length) return tl::make_unexpected(std::string("missing Content-Length header"));
      return read_body(input, *length);
    }
    if (header.starts_with(CONTENT_LENGTH)) {
      base::Result<uint64_t> parsed = parse_content_length(header.substr(CONTENT_LENGTH.size()));
      if (!parsed) return tl::make_unexpected(std::move(parsed.error()));
      length = *parsed;
    }
  }
  return std::nullopt;
}

}  // namespace

base::Result<std::optional<std::string>> read_lsp_payload(std::istream& in) {
  // Reading the buffer directly leaves the stream's own end and failure flags untouched, so the
  // outcome shows only in the returned value.
  std::streambuf* input = in.rdbuf();
  if (input == nullptr) return tl::make_unexpected(std::string("input stream has no buffer"));
  // A buffer reports a failed read by throwing (the standard library's own
  // would show it as an end of input).
  try {
    return read_message(*input);
  } catch (const std::exception& failure) {
    // Any standard exception ends up here, so running out of memory while the body grows is also
    // reported as a read failure.
    return tl::make_unexpected(std::string("failed to read input: ") + failure.what());
  }
}

// Replies have always echoed the JSON library's form of the id, so it is
// kept in that form.
LspMessageId read_message_id(std::string_view json) {
  // Throws when the text is not JSON, so callers pass text that a reader has already accepted.
  const nlohmann::ordered_json id = nlohmann::ordered_json::parse(json);
  LspMessageId read{.json = id.dump()};
  if (id.is_number()) {
    // The key follows the number's written form, so 7 gives "n:7" while 7.0 gives "n:7.0", a
    // different request.
    read.request_key = "n:" + read.json;
  } else if (id.is_string()) {
    read.request_key = "s:" + id.get<std::string>();
  }
  return read;
}

bool read_lenient_json(json_reader::JsonReader& reader, LspMessageId& id) {
  id = read_message_id(reader.read_value_text());
  return true;
}

namespace {

// Why `body` is no message: the nesting check's text, or the JSON parser's.
std::string unreadable_body_reason(const std::string& body) {
  // The nesting check goes first, so its text wins for a body that fails both checks.
  if (tl::expected<void, std::string> checked = json_reader::check_json_document(body); !checked) {
    return std::move(checked.error());
  }
  try {
    // Parsed only for the exception it may throw; the value is dropped. If both checks accept a
    // body the reader refused, the general text below is returned.
    [[maybe_unused]] const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(body);
  } catch (const nlohmann::json::exception& failure) {
    return failure.what();
  }
  return "unreadable message body";
}

}  // namespace

base::Result<LspIncomingMessage> read_lsp_message(const std::string& body) {
  using json_reader::JsonValueKind;
  LspIncomingMessage message;
  std::optional<std::string_view> id_text;
  const tl::expected<void, json_reader::JsonReadError> read =
      json_reader::read_json_text(body, [&](json_reader::JsonReader& reader) {
        if (reader.peek_kind() != JsonValueKind::Object) {
          // A body such as [] or 7 is stepped over, and the message keeps its defaults: no id, no
          // method, no flags.
          reader.skip_value();
          return;
        }
        reader.begin_object();
        while (const std::optional<std::string_view> key = reader.next_key()) {
          if (*key == "id") {
            // Only the text is kept here. It is converted after the whole body has been read
            // without error, and of repeated ids only the last is converted.
            id_text = reader.read_value_text();
          } else if (*key == "method") {
            message.has_method = true;
            // Clears an earlier "method", so that a later one of another type leaves none: "a"
            // followed by 1 ends with has_method true and no method.
            message.method.reset();
            if (reader.peek_kind() == JsonValueKind::String) {
              message.method = reader.read_string();
            } else {
              reader.skip_value();
            }
          } else if (*key == "params") {
            message.params = reader.read_value_text();
          } else {
            // The flags record that the key is present, not its value, so a "result" of null
            // counts.
            message.has_result = message.has_result || *key == "result";
            message.has_error = message.has_error || *key == "error";
            reader.skip_value();
          }
        }
      });
  if (!read) return tl::make_unexpected(unreadable_body_reason(body));
  if (id_text) message.id = read_message_id(*id_text);
  return message;
}

LspMessageText::LspMessageText() : body_("null") {}

// The library's dump throws on a string that is not UTF-8; keeping that as a value lets a message
// be built anywhere and fail only when it is written.
base::Result<std::string> LspMessageText::serialised(const nlohmann::ordered_json& message) {
  try {
    return message.dump();
  } catch (const nlohmann::json::exception& failure) {
    return tl::make_unexpected(std::string(failure.what()));
  }
}

// `write` may run twice, first into text and then into a tree, so it must produce the same value
// each time.
LspMessageText LspMessageText::written(const std::function<void(json_writer::JsonSink&)>& write) {
  json_writer::TextWriter text(json_writer::Layout::Compact);
  write(text);
  std::string body = text.take_text();
  if (!zavel_syntax::utf8::find_ill_formed(body)) return LspMessageText(std::move(body));
  // Rare, and only to fail with the serialiser's own words for the text.
  json_writer::TreeWriter tree;
  write(tree);
  return LspMessageText(serialised(tree.take()));
}

base::Result<void> write_lsp_message(std::ostream& out, const LspMessageText& message) {
  if (!message.body()) return tl::make_unexpected(message.body().error());
  const std::string& body = *message.body();
  // The length counts bytes, not characters: the body "é" with its quotes is 4 bytes long.
  const std::string header = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  // The stream's buffer may leave the system's reason for a failed write.
  errno = 0;
  // The chain stops at the first failure, so no body follows a header that could not be written.
  // The flush is part of the test because buffered bytes may fail only then.
  if (out.write(header.data(), static_cast<std::streamsize>(header.size())) &&
      out.write(body.data(), static_cast<std::streamsize>(body.size())) && out.flush()) {
    return {};
  }
  // Copied at once, since building the error text may itself change errno.
  const int error = errno;
  if (error != 0) return tl::make_unexpected(std::system_category().message(error));
  return tl::make_unexpected(std::string("failed to write a message"));
}

LspOutputLock::Guard::Guard(LspOutputLock& lock, std::unique_lock<std::mutex> held)
    : lock_(&lock), held_(std::move(held)), uncaught_at_entry_(std::uncaught_exceptions()) {}

// A guard that was moved from no longer owns the mutex and marks nothing. The flag is set while
// the mutex is still held, because held_ is released only after this body ends. A guard taken
// during unwinding starts at 1 and is marked only if the count is higher when it goes.
LspOutputLock::Guard::~Guard() {
  if (held_.owns_lock() && std::uncaught_exceptions() > uncaught_at_entry_) lock_->poisoned_ = true;
}

// The flag is read under the mutex, so a waiter sees the mark left by the holder before it. On
// failure `held` unlocks on return, and as nothing resets the flag, later calls fail too.
base::Result<LspOutputLock::Guard> LspOutputLock::lock() {
  std::unique_lock<std::mutex> held(mutex_);
  if (poisoned_) return tl::make_unexpected(std::string("stdout lock poisoned"));
  return Guard(*this, std::move(held));
}

}  // namespace zavel_lsp_server::framing
