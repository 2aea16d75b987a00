// The wire format between the server and the editor, and the one lock under
// which anything is written to standard output.
//
// A message is a header block (lines ended by a line feed, closed by a line
// that is empty once its trailing carriage returns and line feeds are gone)
// and a body of exactly "Content-Length:" bytes of UTF-8 JSON text. Written
// messages carry that one header and a compact body whose object members keep
// their insertion order.
//
// Invariant: no global state; the reader reads only the stream it is given,
// so the reader thread and a fuzz target drive it alike.
#pragma once

#include "base/src/result.hpp"

#include <concepts>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json_fwd.hpp>

namespace json_reader {
class JsonReader;
}

namespace json_writer {
class JsonSink;
}

namespace zavel_lsp_server::framing {

/// Reads one message body from `in`. Any stream works: standard input through
/// a buffer over its descriptor whose read failures throw (the exception's
/// text becomes the error), a string stream in tests and fuzzing.
///
/// Returns the body; none when the input ended before a header line began,
/// also in the middle of a header block; or an error: a header block without
/// a "Content-Length:" line ("missing Content-Length header"), a length that
/// is no unsigned 64-bit decimal (one optional plus sign, then digits; white
/// space around it is trimmed), a header line or body that is not UTF-8, an
/// input that ends inside the body, or a read failure. The last length line of
/// a block wins; other header lines are skipped. The body is read in pieces as
/// it arrives, so a declared length costs nothing until its bytes come.
/// Reader thread only.
base::Result<std::optional<std::string>> read_lsp_payload(std::istream& in);

/// A message's "id" as the server keeps it.
struct LspMessageId {
  /// The id's JSON text as replies write it back, in the JSON library's form
  /// of the value received ("7", "\"a\"", "null", "1.5").
  std::string json;
  /// The text under which the request is registered in flight and recorded
  /// as cancelled: "n:" and `json` for a number ("n:7"), "s:" and the string
  /// for a string ("s:7"), so the number 7 and the string "7" stay apart;
  /// none for any other id, whose request can be neither registered nor
  /// cancelled.
  std::optional<std::string> request_key{};
  bool operator==(const LspMessageId&) const = default;
};

/// The id whose JSON text is `json`, which must be JSON.
LspMessageId read_message_id(std::string_view json);

/// Reads any value as an id, for the records that hold one.
bool read_lenient_json(json_reader::JsonReader& reader, LspMessageId& id);

/// A message as the server routes it, read once from its body: a body that
/// is no object reads as a message without members.
struct LspIncomingMessage {
  std::optional<LspMessageId> id{};     // none when "id" is absent
  bool has_method = false;              // whether "method" is there, whatever its type
  std::optional<std::string> method{};  // "method" when it is a string
  /// The text of "params" as received, for the route to read with its own
  /// record; empty when absent.
  std::string params{};
  bool has_result = false;  // whether "result" is there
  bool has_error = false;   // whether "error" is there
  bool operator==(const LspIncomingMessage&) const = default;
};

/// The message `body` holds. Of a key given twice the last counts. Fails with
/// the JSON reader's text for a body nested deeper than the reader's cap, and
/// with the JSON parser's text for a body that is not JSON. Any thread.
base::Result<LspIncomingMessage> read_lsp_message(const std::string& body);

/// One message for the editor, serialised once when it is made: the compact
/// JSON text of its body, or the serialiser's failure (a string that is not
/// UTF-8), which writing the message then reports.
class LspMessageText {
public:
  /// The message `null`.
  LspMessageText();
  /// The text of `message`, a value built as a tree. Implicit, so that tests
  /// that build their messages as trees hand them on as they are; a template
  /// so that a braced list, which the JSON library would read as an array or
  /// an object depending on its elements, cannot be taken for one.
  template <class Value>
  requires std::same_as<std::remove_cvref_t<Value>, nlohmann::ordered_json>
  LspMessageText(const Value& message) : body_(serialised(message)) {}

  /// The text that `write` writes as one JSON value into a sink. When it is
  /// not UTF-8, the failure is the one the same value fails with as a tree.
  static LspMessageText written(const std::function<void(json_writer::JsonSink&)>& write);

  const base::Result<std::string>& body() const { return body_; }
  bool operator==(const LspMessageText&) const = default;

private:
  explicit LspMessageText(base::Result<std::string> body) : body_(std::move(body)) {}
  static base::Result<std::string> serialised(const nlohmann::ordered_json& message);

  base::Result<std::string> body_;
};

/// Writes `message` to `out` as one framed message and flushes it. Fails with
/// the message's serialiser failure before anything is written, or with the
/// first write failure (the system's reason when the stream's buffer left one
/// in errno), after which nothing more is written. The caller holds the
/// output lock and passes its stream.
base::Result<void> write_lsp_message(std::ostream& out, const LspMessageText& message);

/// Standard output, shared by every thread that writes to the editor: one
/// whole message at a time, under one mutex. A holder that leaves by an
/// exception marks the lock failed, since the stream may hold half a message;
/// every later `lock` then fails with "stdout lock poisoned". Thread-safe;
/// the stream outlives the lock.
class LspOutputLock {
public:
  explicit LspOutputLock(std::ostream& out) : out_(out) {}
  LspOutputLock(const LspOutputLock&) = delete;
  LspOutputLock& operator=(const LspOutputLock&) = delete;

  /// The lock held, and the stream it guards. Releasing it while an
  /// exception unwinds past it marks the lock failed.
  class Guard {
  public:
    Guard(Guard&&) = default;
    Guard& operator=(Guard&&) = delete;
    ~Guard();

    std::ostream& stream() const { return lock_->out_; }

  private:
    friend class LspOutputLock;
    Guard(LspOutputLock& lock, std::unique_lock<std::mutex> held);

    LspOutputLock* lock_;
    std::unique_lock<std::mutex> held_;
    // Exceptions already in flight when the lock was taken: a guard released
    // by a handler's own clean-up during unwinding must not mark the lock.
    int uncaught_at_entry_;
  };

  /// Waits for the lock. Fails with "stdout lock poisoned", lock released,
  /// when an earlier holder left by an exception.
  base::Result<Guard> lock();

private:
  std::mutex mutex_;
  std::ostream& out_;     /* GUARDED_BY(mutex_) */
  bool poisoned_ = false; /* GUARDED_BY(mutex_) */
};

}  // namespace zavel_lsp_server::framing
