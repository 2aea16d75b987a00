// Writers for JSON documents of fixed shape. A record writes itself once, as a
// sequence of events into a `JsonSink`; the sink decides whether the events
// become text (pretty or compact) or an in-memory value tree.
//
// Invariant: keys and members come out exactly in the order they are written;
// nothing is sorted or deduplicated here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace json_writer {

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
};

enum class Layout : uint8_t {
  /// No white space at all.
  Compact,
  /// Two-space indentation: every member of a non-empty object or array on a
  /// line of its own, "{}" and "[]" when empty, one space after each colon,
  /// no line break after the closing bracket.
  Pretty,
};

/// Writes the events as JSON text. Strings are written as UTF-8 without
/// escaping non-ASCII characters; only the double quote, the backslash and the
/// control characters below 0x20 are escaped. Not thread-safe.
class TextWriter final : public JsonSink {
public:
  explicit TextWriter(Layout layout) : layout_(layout) {}

  void begin_object() override;
  void end_object() override;
  void begin_array() override;
  void end_array() override;
  void key(std::string_view name) override;
  void string(std::string_view value) override;
  void unsigned_integer(uint64_t value) override;
  void signed_integer(int64_t value) override;
  void boolean(bool value) override;
  void null() override;

  /// The text written so far.
  const std::string& text() const& { return text_; }
  const std::string& text() const&& = delete;
  std::string take_text() { return std::move(text_); }

private:
  struct Level {
    bool is_object = false;
    bool is_empty = true;
  };

  void open(char bracket, bool is_object);
  void close(char bracket, bool is_object);
  // Writes what goes before a value: the separator and indentation inside an
  // array; nothing after a key.
  void before_value();
  void newline_and_indent(std::size_t depth);

  Layout layout_;
  std::string text_;
  std::vector<Level> levels_;
  bool after_key_ = false;
};

/// Appends `value` to `out` as a JSON string literal, quotes included, with
/// the escaping `TextWriter` uses.
void append_json_string(std::string& out, std::string_view value);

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
  void string(std::string_view value) override;
  void unsigned_integer(uint64_t value) override;
  void signed_integer(int64_t value) override;
  void boolean(bool value) override;
  void null() override;

  /// The finished document; call once, after the root value was written.
  nlohmann::ordered_json take();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace json_writer
