// A strict pull reader for one JSON document, made for decoding input records.
// It exists beside the project's JSON value library because a failed read must
// name the exact line and column where reading stopped, and the library does
// not expose them. It sits below every component, so that the runner and any
// layer that checks an input record give the same positioned errors.
//
// Invariant: accepts exactly the JSON grammar: whitespace is space, tab, line
// feed and carriage return; strings take every escape, with surrogate pairs
// joined and lone surrogates refused; control characters inside strings are
// refused, and so are bytes that are not well-formed UTF-8; numbers follow the
// JSON number grammar. Arrays and objects nest at
// most `MAX_NESTING_DEPTH` levels.
// Invariant: a failure stops reading at once. Its column counts the characters
// (code points) read on its line, and a character looked at to detect the
// failure counts as read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace json_reader {

/// Deepest nesting of arrays and objects that a document may have; the
/// opening bracket one level deeper fails the read.
inline constexpr std::size_t MAX_NESTING_DEPTH = 127;

/// Why and where reading a document stopped. `line` counts from 1; `column` is
/// the number of characters read on that line, 0 before its first character.
/// `path` names the value being read when it stopped, from the document's
/// root: member keys joined by "." and array indices in brackets
/// ("styles[3].path"); it is empty at the root.
struct JsonReadError {
  std::string reason;
  uint64_t line = 0;
  uint64_t column = 0;
  std::string path{};
  bool operator==(const JsonReadError&) const = default;
};

/// Where a value begins in its document: `line` counts from 1, `column` is
/// the number of characters before the value on its line.
struct JsonTextPlace {
  uint64_t line = 1;
  uint64_t column = 0;
  bool operator==(const JsonTextPlace&) const = default;
};

/// `place`, counted in the text of one value on its own, as counted in the
/// document the value was taken from, where it begins at `origin`.
JsonTextPlace place_within(JsonTextPlace place, JsonTextPlace origin);

/// `error`, found reading the text of one value on its own, as reading the
/// whole document it was taken from reports it: the value begins at `origin`
/// there and `path` names it (empty at the root).
JsonReadError error_within(JsonReadError error, std::string_view path, JsonTextPlace origin);

/// The error as one line of text: "<path>: <reason> at line L column C", the
/// path and its colon left out at the root.
std::string describe(const JsonReadError& error);

/// What the next value of a document is, told from its first character.
enum class JsonValueKind : uint8_t { Null, Boolean, Number, String, Array, Object };

/// A cursor over one document, handed out only by `read_json_text`. Every
/// member that finds a fault ends reading by unwinding to `read_json_text`,
/// which turns the fault into a `JsonReadError`. Single-threaded; the text
/// given to `read_json_text` must outlive it.
///
/// Type mismatches read the whole offending value first and fail after it
/// with "invalid type: <what was found>, expected <expected>", so that a
/// malformed value reports its own fault instead.
class JsonReader {
public:
  JsonReader(const JsonReader&) = delete;
  JsonReader& operator=(const JsonReader&) = delete;

  /// The kind of the next value, which stays unread.
  JsonValueKind peek_kind();

  /// Reads a string value.
  std::string read_string();

  /// Reads `true` or `false`.
  bool read_boolean();

  /// Reads an integer written without fraction or exponent that lies in
  /// [0, max]; `expected` names the type in failures ("u64"). A number with
  /// a fraction or an exponent is of the wrong type; an integer outside the
  /// range fails with "invalid value: integer `…`, expected <expected>".
  uint64_t read_unsigned(uint64_t max, std::string_view expected);

  /// As `read_unsigned`, for an integer in [min, max].
  int64_t read_signed(int64_t min, int64_t max, std::string_view expected);

  /// Reads any number as the double nearest to it; `expected` names the
  /// type in failures ("f64"). A number beyond the doubles' range fails with
  /// "invalid value: floating point `…`, expected <expected>".
  double read_double(std::string_view expected);

  /// Reads the next value when it is null and tells whether it was.
  bool read_null();

  /// Reads the opening brace of an object; `expected` names what the caller
  /// wanted in the failure for any other value.
  void begin_object(std::string_view expected = "an object");

  /// Reads the next key of the object opened last, or its closing brace, in
  /// which case it returns none. After a key, read its value (any read or
  /// `skip_value`) before asking for the next key; the colon is read with the
  /// value, so a failure raised right after this call sits just after the key.
  /// The key stays valid until the next call for this object.
  std::optional<std::string_view> next_key();

  /// Reads the opening bracket of an array.
  void begin_array(std::string_view expected = "a sequence");

  /// Moves to the next element of the array opened last and tells whether
  /// there is one; false after reading its closing bracket.
  bool next_element();

  /// Reads and checks any value, keeping nothing of it.
  void skip_value();

  /// Reads and checks any value and gives its text as written, without the
  /// white space around it: for a part of a document that is read later, by
  /// a reader chosen from what came before it. The view lives in the text.
  std::string_view read_value_text();

  /// A value's text, as `read_value_text` gives it, and where it begins.
  struct PlacedText {
    std::string_view text;
    JsonTextPlace place;
  };

  /// `read_value_text` with the place of the value, so that a later read of
  /// the text can report its failures where they stand in this document.
  /// Places are counted on from the last one asked for, so taking the texts
  /// of a document's values in order costs one pass over it.
  PlacedText read_placed_value_text();

  /// An integer as written, its sign apart so that "-0" stays zero.
  struct IntegerValue {
    uint64_t magnitude = 0;
    bool is_negative = false;
  };

  /// Reads any value and gives the integer it is when it is a number
  /// without fraction or exponent whose magnitude fits 64 bits; none for any
  /// other value, which is read past: for readers that take what has the
  /// shape they want and pass over the rest.
  std::optional<IntegerValue> read_integer_if_any();

  /// The text of member `key` of the object that is the next value, which
  /// stays unread: for values tagged by one of their members, wherever the
  /// tag stands. Fails as `begin_object(expected)` would when the next value
  /// is no object, with "missing field `key`" after the object when the key is
  /// absent, and as `read_string` when its value is no string.
  std::string peek_member_text(std::string_view key, std::string_view expected);

  /// Ends reading with `reason`, positioned after everything read so far.
  [[noreturn]] void fail(std::string reason) const;

  /// Reads the next value whatever it is and fails with "invalid type".
  [[noreturn]] void fail_invalid_type(std::string_view expected);

private:
  struct Frame {
    bool is_object = false;
    bool has_members = false;
    // Between a key (or an array's next element) and the separator after its
    // value: the value read there is the one the path names.
    bool is_in_member = false;
    std::size_t index = 0;  // of the current element, in an array
    std::string key{};      // the current key, in an object
  };
  struct Number {
    std::string_view text;
    bool is_integer = true;
  };

  // The frames never outgrow the nesting cap, so reserving it once keeps the
  // key a caller holds from `next_key` in place while deeper values are read.
  explicit JsonReader(std::string_view text) : text_(text) { frames_.reserve(MAX_NESTING_DEPTH); }
  friend tl::expected<void, JsonReadError>
  read_json_text(std::string_view text, const std::function<void(JsonReader&)>& read_value);

  // Reads the colon owed after a key, skips whitespace and tells what the next
  // value is from its first character, which stays unread.
  JsonValueKind begin_value();
  std::string read_string_body();
  void read_escape(std::string& out);
  uint32_t read_hex_escape_unit();
  Number read_number();
  struct Integer {
    std::string_view text;
    uint64_t magnitude = 0;
    bool is_negative = false;
  };
  // The magnitude of an integer's text, none beyond 64 bits.
  static std::optional<uint64_t> integer_magnitude(std::string_view digits);
  // Reads an integer for `read_unsigned` and `read_signed`, or fails naming
  // `expected`; a magnitude beyond 64 bits is out of range.
  Integer read_integer(std::string_view expected);
  [[noreturn]] void fail_out_of_range(const Integer& integer, std::string_view expected) const;
  void read_literal(std::string_view literal);
  void open_container(bool is_object);
  void skip_started_value(JsonValueKind kind);
  // Fails with the next character counted as read: it is what shows the fault.
  [[noreturn]] void fail_at_next(std::string reason);
  // Fails for the end of the text inside a string, a container or a value.
  [[noreturn]] void fail_at_end(std::string_view inside) const;
  std::string path() const;
  void skip_whitespace();
  bool at_end() const { return position_ == text_.size(); }
  char peek() const { return text_[position_]; }
  // Only whitespace may follow the document's value.
  void finish();

  // The place of the character at `position`.
  JsonTextPlace place_at(std::size_t position);

  std::string_view text_;
  std::size_t position_ = 0;
  // Where `place_at` last counted to, and the place there.
  std::size_t counted_position_ = 0;
  JsonTextPlace counted_place_{};
  std::vector<Frame> frames_;
  bool owes_colon_ = false;
};

/// Reads `text` as exactly one JSON value through `read_value`, which pulls
/// the value from the reader it is given; only whitespace may follow the value
/// ("trailing characters" otherwise). The empty
/// text fails at line 1, column 0 because a value was expected.
tl::expected<void, JsonReadError>
read_json_text(std::string_view text, const std::function<void(JsonReader&)>& read_value);

/// Succeeds when `text` is one JSON document nested no deeper than
/// `MAX_NESTING_DEPTH`; otherwise fails with "line L column C: " and the
/// reason. Readers that hand outside text to a tree-building JSON library
/// check it first, so that no tree, and no walk over one, is as deep as the
/// input. Linear in the text; never throws.
tl::expected<void, std::string> check_json_document(std::string_view text);

}  // namespace json_reader
