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
#include <type_traits>
#include <utility>

#include <nlohmann/json_fwd.hpp>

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

/// The JSON value of a message `body`. Fails with the JSON reader's text for a
/// body nested deeper than the reader's cap, before any tree is built, so no
/// tree or walk over one is deeper than that; and with the JSON parser's text
/// for a body that is not JSON. Any thread.
base::Result<nlohmann::ordered_json> parse_lsp_message(const std::string& body);

/// One message for the editor, serialised once when it is made: the compact
/// JSON text of its body, or the serialiser's failure (a string that is not
/// UTF-8), which writing the message then reports.
class LspMessageText {
public:
  /// The message `null`.
  LspMessageText();
  /// The text of `message`, a value built as a tree. Implicit, so that code
  /// that builds its messages as trees hands them on as they are; a template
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

/// `write_lsp_message` of the text of `message`.
base::Result<void> write_lsp_response(std::ostream& out, const nlohmann::ordered_json& message);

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
