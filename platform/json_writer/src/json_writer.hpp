// Writers for JSON documents of fixed shape. A record writes itself once, as a
// sequence of events into a `JsonSink`; the sink decides whether the events
// become text (pretty or compact, in a string or streamed to an output) or an
// in-memory value tree.
//
// Invariant: keys and members come out exactly in the order they are written;
// nothing is sorted or deduplicated here.
#pragma once

#include <cassert>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace json_writer {

/// A key that is short and needs no escape (no double quote, no backslash,
/// no control character below 0x20), as every key of a record's field table
/// is. A text sink copies it as it is, without looking at its bytes. The
/// check is an assertion, so a key made in a constant expression, as a
/// table's are, is checked when the program is compiled. The key's text stays
/// owned by the caller (a literal, as a rule).
class PlainKey {
public:
  /// The longest key that may be plain.
  static constexpr std::size_t MAX_SIZE = 64;

  explicit constexpr PlainKey(std::string_view text) : text_(text) {
    assert(is_plain(text) && "a plain key is short and needs no escape");
  }

  constexpr std::string_view text() const { return text_; }
  constexpr operator std::string_view() const { return text_; }

private:
  static constexpr bool is_plain(std::string_view text) {
    if (text.size() > MAX_SIZE) return false;
    for (const char c : text) {
      if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') return false;
    }
    return true;
  }

  std::string_view text_;
};

/// The most bytes `put_unsigned_decimal` writes.
inline constexpr std::size_t MAX_UNSIGNED_DECIMAL_SIZE = 20;

/// Writes `value` in decimal at `out`, which has room for
/// `MAX_UNSIGNED_DECIMAL_SIZE` bytes, and returns the end of what it wrote:
/// the digits a text sink writes for it. For writers of records of fixed
/// shape that format them themselves.
char* put_unsigned_decimal(char* out, uint64_t value);

/// The room `put_string_literal` needs for `value`: six bytes for each byte,
/// the most an escape takes, and the quotes.
constexpr std::size_t string_literal_room(std::string_view value) { return 6 * value.size() + 2; }

/// Writes `value` quoted and escaped at `out`, which has room for
/// `string_literal_room(value)` bytes, and returns the end of what it wrote:
/// the literal a text sink writes for it.
char* put_string_literal(char* out, std::string_view value);

/// A member of an object whose value is an unsigned integer.
struct UnsignedIntegerMember {
  PlainKey name;
  uint64_t value = 0;
};

/// Receives one JSON document as events. Callers keep the events well formed:
/// inside an object every value is preceded by `key`, and every begin has its
/// end. Implementations assert on misuse.
class JsonSink {
public:
  virtual ~JsonSink() = default;

  virtual void begin_object() = 0;
  virtual void end_object() = 0;
  virtual void begin_array() = 0;
  virtual void end_array() = 0;
  virtual void key(std::string_view name) = 0;
  virtual void string(std::string_view value) = 0;
  virtual void unsigned_integer(uint64_t value) = 0;
  virtual void signed_integer(int64_t value) = 0;
  virtual void boolean(bool value) = 0;
  virtual void null() = 0;
  /// A number as the shortest text that reads back to the same double
  /// ("2" for 2.0, "0.1", "1e-300"); a NaN or an infinity, which JSON has no
  /// number for, as null. Reports are compared byte for byte, so every
  /// sink writes the one text.
  virtual void floating(double value);
  /// A value given as its JSON text, one well-formed JSON value in UTF-8,
  /// which the sink does not check: a value that arrived as text and is
  /// echoed back (a request's id), or one already written as text once (to be
  /// hashed, say), goes into a larger document without its events being
  /// written again. A text sink copies the text as it is, whatever its
  /// layout; a tree sink parses it.
  virtual void raw_value(std::string_view json) = 0;

  /// A member of the innermost object in one event: the same as `key(name)`
  /// and then the value's own event, which is what a sink does unless it
  /// writes the pair more cheaply at once. Reports consist mostly of such
  /// members. (Defined out of line, so that callers make one indirect call
  /// rather than a guessed inline copy of this default.)
  virtual void string_member(std::string_view name, std::string_view value);
  virtual void unsigned_integer_member(std::string_view name, uint64_t value);

  /// The events above for a key that needs no escape, the same as they are
  /// for its text unless a sink writes such a key more cheaply.
  virtual void key(PlainKey name);
  virtual void string_member(PlainKey name, std::string_view value);
  virtual void unsigned_integer_member(PlainKey name, uint64_t value);

  /// A whole object of unsigned integers in one event: the same as
  /// `begin_object`, `unsigned_integer_member` for each member in order and
  /// `end_object`. Positions and spans, a good part of a report's records,
  /// are such objects.
  virtual void unsigned_integer_object(std::span<const UnsignedIntegerMember> members);
};

enum class Layout : uint8_t {
  /// No white space at all.
  Compact,
  /// Two-space indentation: every member of a non-empty object or array on a
  /// line of its own, "{}" and "[]" when empty, one space after each colon,
  /// no line break after the closing bracket.
  Pretty,
};

/// Turns the events into JSON text in a byte buffer that a subclass owns:
/// `TextWriter` grows it into a string, `StreamWriter` hands it to an output
/// whenever it fills. Strings are written as UTF-8 without escaping non-ASCII
/// characters; only the double quote, the backslash and the control characters
/// below 0x20 are escaped. Consecutive documents are written back to back.
/// Not thread-safe.
class TextFormatter : public JsonSink {
public:
  // The cursor points into a buffer that the subclass owns.
  TextFormatter(const TextFormatter&) = delete;
  TextFormatter& operator=(const TextFormatter&) = delete;

  /// Bytes of a string escaped in one step; each takes at most six bytes of
  /// text.
  static constexpr std::size_t STRING_STEP = 4096;
  /// The most room one call of `make_room` asks for: long strings and deep
  /// indentation are written in steps that each fit.
  static constexpr std::size_t MAX_ROOM = 6 * STRING_STEP + 2;

  void begin_object() final;
  void end_object() final;
  void begin_array() final;
  void end_array() final;
  void key(std::string_view name) final;
  void string(std::string_view value) final;
  void unsigned_integer(uint64_t value) final;
  void signed_integer(int64_t value) final;
  void boolean(bool value) final;
  void null() final;
  void raw_value(std::string_view json) final;
  void string_member(std::string_view name, std::string_view value) final;
  void unsigned_integer_member(std::string_view name, uint64_t value) final;
  void key(PlainKey name) final;
  void string_member(PlainKey name, std::string_view value) final;
  void unsigned_integer_member(PlainKey name, uint64_t value) final;
  void unsigned_integer_object(std::span<const UnsignedIntegerMember> members) final;

  /// For a caller that formats a value of fixed shape itself, in `layout()`:
  /// begins the next value as any value event does (the separator and line
  /// break of an array's member; nothing after a key). The value's line
  /// starts at `depth()`: in the pretty layout its members are indented one
  /// level deeper and its closing bracket at that depth. The caller then
  /// hands the whole value to `append_formatted`.
  void begin_formatted_value();
  /// Writes `text`, as it is: the whole value begun by
  /// `begin_formatted_value`, or, inside an array, that value and further
  /// members of the array, each after the separator and line break the
  /// formatter would write before it. A sink may hand a long text on without
  /// copying it into its buffer.
  virtual void append_formatted(std::string_view text);
  Layout layout() const { return layout_; }
  /// The objects and arrays open.
  std::size_t depth() const { return levels_.size(); }

protected:
  explicit TextFormatter(Layout layout) : layout_(layout) {}

  /// Gives at least `size` bytes (at most `MAX_ROOM`) between `cursor_` and
  /// `limit_`, keeping the bytes written before `cursor_`, which may move.
  virtual void make_room(std::size_t size) = 0;
  void ensure_room(std::size_t size) {
    if (static_cast<std::size_t>(limit_ - cursor_) < size) make_room(size);
  }

  /// True when no document is open: before the first event and after each
  /// complete document.
  bool is_between_documents() const { return levels_.empty() && !after_key_; }

  /// Where the next byte goes, and the end of the room for it.
  char* cursor_ = nullptr;
  char* limit_ = nullptr;

private:
  struct Level {
    bool is_object = false;
    bool is_empty = true;
  };

  // The `put_` functions write at `out`, into room that the caller made, and
  // return the end of what they wrote. Working on a local pointer rather
  // than `cursor_` lets the compiler keep it in a register: every byte
  // stored through a `char*` might otherwise have changed any member.

  void open(char bracket, bool is_object);
  void close(char bracket, bool is_object);
  // Writes what goes before a value: the separator and indentation inside an
  // array; nothing after a key.
  void before_value();
  // Writes the separator and, in the pretty layout, the line break of a new
  // member of the innermost container.
  void begin_member();
  // True when the indentation of a member of the innermost container is
  // short enough for the fast paths that copy it as one fixed block.
  bool is_shallow() const;
  // `begin_member` for a shallow container.
  char* put_member_start(char* out);
  // The start of a member at `depth` (at most `MAX_BLOCK_DEPTH`): the comma
  // unless it is the first and, in the pretty layout, the line break.
  char* put_member_start(char* out, bool is_first, std::size_t depth) const;
  // A plain key, quoted, and the colon.
  char* put_plain_key(char* out, PlainKey name) const;
  // A line feed and the indentation of `depth` levels; `put_line_break` is
  // for shallow depths.
  void write_line_break(std::size_t depth);
  static char* put_line_break(char* out, std::size_t depth);
  void write_string_literal(std::string_view value);
  // Writes the start of a member of the innermost object, its key and the
  // colon, leaving the value to the caller.
  void write_key(std::string_view name);
  // `write_key` for a key that needs no escape.
  void write_plain_key(PlainKey name);
  // The colon after a key, with its space in the pretty layout.
  char* put_colon(char* out) const;

  Layout layout_;
  std::vector<Level> levels_;
  bool after_key_ = false;
};

/// Writes the events as JSON text into a string it owns.
class TextWriter final : public TextFormatter {
public:
  explicit TextWriter(Layout layout);

  /// The text written so far. Not const: the string doubles as the writer's
  /// buffer and is trimmed to the text here.
  const std::string& text() &;
  const std::string& text() && = delete;
  std::string take_text();

private:
  void make_room(std::size_t size) override;
  std::size_t written_size() const;

  // The text, then room that holds nothing yet.
  std::string text_;
};

/// Writes the events as JSON text to `out` through a fixed buffer, handing the
/// buffer to `out` each time it fills, so that a document of any size takes
/// the same memory. The first failed write is latched: from then on bytes are
/// dropped and `out` is not written again. Bytes not flushed when the writer
/// is destroyed are dropped. `out` must outlive the writer.
class StreamWriter final : public TextFormatter {
public:
  StreamWriter(Layout layout, std::ostream& out);

  /// Hands every byte written so far to the output, then flushes the output.
  void flush();
  /// Ends the document just finished with a line feed and flushes, so that
  /// each document reaches the reader as one whole line.
  void end_line();
  /// The first write or flush of the output that failed, as errno right after
  /// it (a code of 0 when the output gave no reason); none while all succeeded.
  std::optional<std::error_code> failure() const { return failure_; }

  /// A text of half the buffer or more goes to the output as it is, after
  /// the bytes before it.
  void append_formatted(std::string_view text) override;

private:
  void make_room(std::size_t size) override;
  void write_buffer();
  // Writes `size` bytes at `bytes` to the output unless a write failed.
  void write_out(const char* bytes, std::size_t size);

  std::ostream& out_;
  std::unique_ptr<char[]> buffer_;
  std::optional<std::error_code> failure_;
};

/// Builds an in-memory value tree from the events. Not thread-safe.
class TreeWriter final : public JsonSink {
public:
  TreeWriter();
  ~TreeWriter() override;

  void begin_object() override;
  void end_object() override;
  void begin_array() override;
  void end_array() override;
  void key(std::string_view name) override;
  using JsonSink::key;
  void string(std::string_view value) override;
  void unsigned_integer(uint64_t value) override;
  void signed_integer(int64_t value) override;
  void boolean(bool value) override;
  void null() override;
  void raw_value(std::string_view json) override;

  /// The finished document; call once, after the root value was written.
  nlohmann::ordered_json take();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace json_writer
