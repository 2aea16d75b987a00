/*
 * Decodes one JSON text by moving a single cursor, `position_`, through it as the caller pulls
 * values. Value reads start in `begin_value`, which settles the colon owed after a key and
 * classifies the value by its first character; a matching routine then consumes it. `next_key` and
 * `next_element` walk the open containers, kept as a stack of frames from which an error's path is
 * built. A fault throws from `fail` and becomes a returned error in `read_json_text`. The
 * functions at the end move an error found in a value's own text to its place in the whole
 * document.
 */
#include "json_reader/src/json_reader.hpp"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace json_reader {
namespace {

// Carries a failure from deep inside a read to `read_json_text`, the only
// place that catches it; it never leaves this module.
struct ReadFailure {
  // Complete when thrown: `fail` works out the place and the path while the cursor and the frames
  // still stand where the fault was found.
  JsonReadError error;
};

// Spelled out because `std::isspace` also takes vertical tab and form feed, which JSON refuses
// between tokens.
bool is_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Continuation bytes have the bits 10xxxxxx. Leaving them out of a count gives characters instead
// of bytes: "é" is C3 A9 and counts once.
bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

int hex_digit_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Expects a code point that is no surrogate; `read_escape` has joined or refused those before it
// calls. U+20AC takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, uint32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// The length of the well-formed UTF-8 sequence that `text` starts with, 0
// when it starts with none: a lone continuation byte, a truncated or overlong
// sequence, a surrogate or a code point beyond U+10FFFF.
std::size_t utf8_sequence_length(std::string_view text) {
  // `text` must not be empty, since the lead byte is read at once. An ASCII lead also yields 0, so
  // the caller asks only about bytes from 0x80 up.
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  // The range of the second byte narrows where the lead byte alone would
  // allow an overlong form, a surrogate or a code point past U+10FFFF.
  unsigned char second_min = 0x80;
  unsigned char second_max = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // With lead E0 a second byte below A0 would encode less than U+0800, which fits two bytes.
    // With lead ED one above 9F would land in the surrogates: ED A0 80 would be U+D800.
    if (lead == 0xE0) second_min = 0xA0;
    if (lead == 0xED) second_max = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_min = 0x90;
    if (lead == 0xF4) second_max = 0x8F;
  } else {
    return 0;
  }
  // The size is tested first so that `byte(1)` and the loop below stay inside the text.
  if (text.size() < length || byte(1) < second_min || byte(1) > second_max) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!is_continuation_byte(text[i])) return 0;
  }
  return length;
}

bool is_leading_surrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

bool is_trailing_surrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

void JsonReader::fail(std::string reason) const {
  // Positions are computed only here: reading succeeds far more often than it
  // fails, and a failure ends the read.
  const std::string_view read = text_.substr(0, position_);
  const std::size_t last_line_feed = read.rfind('\n');
  const std::string_view line =
      last_line_feed == std::string_view::npos ? read : read.substr(last_line_feed + 1);
  throw ReadFailure{JsonReadError{
      .reason = std::move(reason),
      .line = 1 + static_cast<uint64_t>(std::ranges::count(read, '\n')),
      .column = static_cast<uint64_t>(
          std::ranges::count_if(line, [](char c) { return !is_continuation_byte(c); })),
      .path = path(),
  }};
}

// Joins the frames from the outermost inwards. An object at key "levels", an array at index 2 and
// an object at key "name" give "levels[2].name". A frame that is between members adds nothing, so
// a fault in a separator is reported for the container itself.
std::string JsonReader::path() const {
  std::string out;
  for (const Frame& frame : frames_) {
    if (!frame.is_in_member) continue;
    if (!frame.is_object) {
      out += '[' + std::to_string(frame.index) + ']';
      continue;
    }
    if (!out.empty()) out += '.';
    out += frame.key;
  }
  return out;
}

void JsonReader::fail_at_next(std::string reason) {
  // Counting the lead byte counts the whole character.
  if (!at_end()) ++position_;
  fail(std::move(reason));
}

void JsonReader::fail_at_end(std::string_view inside) const {
  fail("EOF while parsing " + std::string(inside));
}

void JsonReader::skip_whitespace() {
  while (!at_end() && is_whitespace(peek())) ++position_;
}

// Calling this again before the value is consumed changes nothing: the colon is already paid and
// no whitespace is left to skip. `peek_kind`, `read_null` and `fail_invalid_type` rely on that,
// since another `begin_value` follows or precedes them on the same value.
JsonValueKind JsonReader::begin_value() {
  if (owes_colon_) {
    skip_whitespace();
    if (at_end()) fail_at_end("an object");
    if (peek() != ':') fail_at_next("expected `:`");
    ++position_;
    owes_colon_ = false;
  }
  skip_whitespace();
  if (at_end()) fail_at_end("a value");
  const char c = peek();
  // One character decides the kind, and the rest is checked by whoever consumes the value: "nul"
  // is classified as null here and refused in `read_literal`.
  if (c == 'n') return JsonValueKind::Null;
  if (c == 't' || c == 'f') return JsonValueKind::Boolean;
  if (c == '"') return JsonValueKind::String;
  if (c == '[') return JsonValueKind::Array;
  if (c == '{') return JsonValueKind::Object;
  if (c == '-' || is_digit(c)) return JsonValueKind::Number;
  fail_at_next("expected value");
}

JsonValueKind JsonReader::peek_kind() { return begin_value(); }

std::string JsonReader::read_string() {
  if (begin_value() != JsonValueKind::String) fail_invalid_type("a string");
  ++position_;
  return read_string_body();
}

bool JsonReader::read_boolean() {
  if (begin_value() != JsonValueKind::Boolean) fail_invalid_type("a boolean");
  const bool value = peek() == 't';
  read_literal(value ? "true" : "false");
  return value;
}

// When the answer is false the value is still unread, though a colon before it has been consumed,
// so the caller can go on with another read of the same value.
bool JsonReader::read_null() {
  if (begin_value() != JsonValueKind::Null) return false;
  read_literal("null");
  return true;
}

double JsonReader::read_double(std::string_view expected) {
  if (begin_value() != JsonValueKind::Number) fail_invalid_type(expected);
  const Number number = read_number();
  double value = 0;
  const std::from_chars_result read =
      std::from_chars(number.text.data(), number.text.data() + number.text.size(), value);
  // `read_number` has already checked the grammar, so what remains to fail here is mainly the
  // range: 1e999 is a valid JSON number that no finite double holds.
  if (read.ec != std::errc() || read.ptr != number.text.data() + number.text.size()) {
    fail("invalid value: floating point `" + std::string(number.text) + "`, expected " +
         std::string(expected));
  }
  return value;
}

JsonReader::Integer JsonReader::read_integer(std::string_view expected) {
  if (begin_value() != JsonValueKind::Number) fail_invalid_type(expected);
  const Number number = read_number();
  if (!number.is_integer) {
    fail("invalid type: floating point `" + std::string(number.text) + "`, expected " +
         std::string(expected));
  }
  // The text keeps its minus sign for use in failure messages, while the magnitude is computed
  // from the digits after it.
  Integer integer{.text = number.text, .is_negative = number.text.front() == '-'};
  const std::optional<uint64_t> magnitude =
      integer_magnitude(number.text.substr(integer.is_negative ? 1 : 0));
  if (!magnitude) fail_out_of_range(integer, expected);
  integer.magnitude = *magnitude;
  return integer;
}

std::optional<uint64_t> JsonReader::integer_magnitude(std::string_view digits) {
  uint64_t magnitude = 0;
  for (const char digit : digits) {
    const auto value = static_cast<uint64_t>(digit - '0');
    // Tests before multiplying, so the sum cannot wrap. At 1844674407370955161 a further digit 5
    // passes and gives 18446744073709551615, the largest 64-bit value; a 6 lowers the bound to
    // 1844674407370955160 and is refused.
    if (magnitude > (UINT64_MAX - value) / 10) return std::nullopt;
    magnitude = magnitude * 10 + value;
  }
  return magnitude;
}

// Whatever the outcome, the value has been consumed and the caller can go on to the next one.
// Malformed input still fails the read; none is returned only for well-formed values such as "a",
// 1.0 or an integer beyond 64 bits.
std::optional<JsonReader::IntegerValue> JsonReader::read_integer_if_any() {
  const JsonValueKind kind = begin_value();
  if (kind != JsonValueKind::Number) {
    skip_started_value(kind);
    return std::nullopt;
  }
  const Number number = read_number();
  if (!number.is_integer) return std::nullopt;
  const bool is_negative = number.text.front() == '-';
  const std::optional<uint64_t> magnitude =
      integer_magnitude(number.text.substr(is_negative ? 1 : 0));
  if (!magnitude) return std::nullopt;
  return IntegerValue{.magnitude = *magnitude, .is_negative = is_negative};
}

void JsonReader::fail_out_of_range(const Integer& integer, std::string_view expected) const {
  fail("invalid value: integer `" + std::string(integer.text) + "`, expected " +
       std::string(expected));
}

uint64_t JsonReader::read_unsigned(uint64_t max, std::string_view expected) {
  const Integer integer = read_integer(expected);
  // "-0" passes as zero, while "-5" is refused for its sign even though its magnitude may be
  // within `max`.
  if ((integer.is_negative && integer.magnitude != 0) || integer.magnitude > max) {
    fail_out_of_range(integer, expected);
  }
  return integer.magnitude;
}

int64_t JsonReader::read_signed(int64_t min, int64_t max, std::string_view expected) {
  assert(min < 0 && max > 0 && "a signed range spans zero");
  const Integer integer = read_integer(expected);
  // The largest magnitude of each sign, computed without overflow.
  const uint64_t limit =
      integer.is_negative ? static_cast<uint64_t>(-(min + 1)) + 1 : static_cast<uint64_t>(max);
  if (integer.magnitude > limit) fail_out_of_range(integer, expected);
  // The subtraction is unsigned, so a magnitude of 2^63 converts to the lowest int64_t without a
  // signed overflow.
  return integer.is_negative ? static_cast<int64_t>(0 - integer.magnitude)
                             : static_cast<int64_t>(integer.magnitude);
}

namespace {

constexpr uint64_t EACH_BYTE = 0x0101010101010101;
constexpr uint64_t HIGH_BITS = 0x8080808080808080;

// Whether none of the eight bytes of `word` ends a run of plain string bytes:
// a quote, a backslash, a control character or a byte from 0x80 up. Each
// test is exact for the word as a whole, which is all that is asked.
constexpr bool is_plain_word(uint64_t word) {
  // Subtracting one from a zero byte sets its high bit, and `~value` drops bytes whose high bit
  // was set beforehand. A borrow can mark a neighbouring byte wrongly, but it starts only at a
  // byte that is zero, so the answer for the whole word stays right.
  const auto has_zero_byte = [](uint64_t value) {
    return ((value - EACH_BYTE) & ~value & HIGH_BITS) != 0;
  };
  // The same test with 0x20 in place of 1: a line feed, 0x0A, wraps to 0xEA and is marked, while
  // "A", 0x41, becomes 0x21 and is not.
  const bool has_control = ((word - 0x20 * EACH_BYTE) & ~word & HIGH_BITS) != 0;
  // XOR turns a byte equal to the quote or the backslash into zero, which reduces both searches to
  // the zero-byte test.
  return (word & HIGH_BITS) == 0 && !has_control && !has_zero_byte(word ^ ('"' * EACH_BYTE)) &&
         !has_zero_byte(word ^ ('\\' * EACH_BYTE));
}

}  // namespace

// Starts just after the opening quote and ends just after the closing one; object keys are read
// through it as well. Each round copies one plain run, then deals with the single thing that ended
// it: the end of the text, the closing quote, a multi-byte character, a control character or an
// escape.
std::string JsonReader::read_string_body() {
  std::string out;
  while (true) {
    const std::size_t run_start = position_;
    // A long string is mostly plain: a word at a time, then byte by byte to
    // the run's end.
    for (uint64_t word = 0; position_ + sizeof word <= text_.size(); position_ += sizeof word) {
      // Copied with `memcpy` because the position need not be aligned for a 64-bit load. Byte
      // order does not matter, as the test asks only whether such a byte occurs somewhere in the
      // word.
      std::memcpy(&word, text_.data() + position_, sizeof word);
      if (!is_plain_word(word)) break;
    }
    while (!at_end() && peek() != '"' && peek() != '\\' &&
           static_cast<unsigned char>(peek()) >= 0x20 && static_cast<unsigned char>(peek()) < 0x80)
      ++position_;
    out.append(text_.substr(run_start, position_ - run_start));
    if (at_end()) fail_at_end("a string");
    if (peek() == '"') {
      ++position_;
      return out;
    }
    // This has to come before the backslash check below, which takes anything else left over for a
    // control character.
    if (static_cast<unsigned char>(peek()) >= 0x80) {
      const std::size_t length = utf8_sequence_length(text_.substr(position_));
      if (length == 0) fail_at_next("invalid unicode code point");
      out.append(text_.substr(position_, length));
      position_ += length;
      continue;
    }
    if (peek() != '\\') fail_at_next("control character found while parsing a string");
    ++position_;
    read_escape(out);
  }
}

void JsonReader::read_escape(std::string& out) {
  if (at_end()) fail_at_end("a string");
  // The character is consumed before it is judged, so the plain `fail` under `default` already
  // counts it in the column.
  const char c = text_[position_++];
  switch (c) {
  case '"':
  case '\\':
  case '/':
    out.push_back(c);
    return;
  case 'b':
    out.push_back('\b');
    return;
  case 'f':
    out.push_back('\f');
    return;
  case 'n':
    out.push_back('\n');
    return;
  case 'r':
    out.push_back('\r');
    return;
  case 't':
    out.push_back('\t');
    return;
  case 'u':
    break;
  default:
    fail("invalid escape");
  }
  uint32_t code_point = read_hex_escape_unit();
  // A unit from DC00 to DFFF is valid only as the second half of a pair, and the pair is consumed
  // whole below, so meeting one here means it has no partner.
  if (is_trailing_surrogate(code_point)) fail("lone trailing surrogate in hex escape");
  if (is_leading_surrogate(code_point)) {
    // The pair's second half must follow at once as another \u escape.
    for (const char expected : {'\\', 'u'}) {
      if (at_end()) fail_at_end("a string");
      if (peek() != expected) fail_at_next("lone leading surrogate in hex escape");
      ++position_;
    }
    const uint32_t trailing = read_hex_escape_unit();
    if (!is_trailing_surrogate(trailing)) fail("lone leading surrogate in hex escape");
    code_point = 0x10000 + ((code_point - 0xD800) << 10) + (trailing - 0xDC00);
  }
  append_utf8(out, code_point);
}

// Takes exactly four hex digits, the highest first, in either case: "20AC" grows as 0x2, 0x20,
// 0x20A, 0x20AC.
uint32_t JsonReader::read_hex_escape_unit() {
  uint32_t unit = 0;
  for (int i = 0; i < 4; ++i) {
    if (at_end()) fail_at_end("a string");
    const int digit = hex_digit_value(peek());
    if (digit < 0) fail_at_next("invalid escape");
    ++position_;
    unit = unit * 16 + static_cast<uint32_t>(digit);
  }
  return unit;
}

// Must be called with the cursor on a minus sign or a digit. It stops at the first character that
// cannot continue the number and leaves it unread, so for "1x" the x is refused later, by the
// separator check or by `finish`.
JsonReader::Number JsonReader::read_number() {
  const std::size_t start = position_;
  bool is_integer = true;
  // Demands at least one digit, which is what refuses "-", "1." and "1e".
  const auto read_digits = [this] {
    if (at_end()) fail_at_end("a value");
    if (!is_digit(peek())) fail_at_next("invalid number");
    while (!at_end() && is_digit(peek())) ++position_;
  };
  if (peek() == '-') ++position_;
  if (!at_end() && peek() == '0') {
    ++position_;
    // A leading zero stands alone; "01" is no number.
    if (!at_end() && is_digit(peek())) fail_at_next("invalid number");
  } else {
    read_digits();
  }
  if (!at_end() && peek() == '.') {
    is_integer = false;
    ++position_;
    read_digits();
  }
  if (!at_end() && (peek() == 'e' || peek() == 'E')) {
    is_integer = false;
    ++position_;
    if (!at_end() && (peek() == '+' || peek() == '-')) ++position_;
    read_digits();
  }
  return Number{.text = text_.substr(start, position_ - start), .is_integer = is_integer};
}

// Compares one character at a time so that the failure sits on the first wrong one: "nulx" stops
// after the x. What follows the literal is left to the caller.
void JsonReader::read_literal(std::string_view literal) {
  for (const char expected : literal) {
    if (at_end()) fail_at_end("a value");
    if (peek() != expected) fail_at_next("invalid literal");
    ++position_;
  }
}

void JsonReader::open_container(bool is_object) {
  // Checked before the frame is added, so the stack never exceeds the capacity reserved in the
  // constructor. Growing past it would move the frames and leave dangling the reference held in
  // `next_key` and the key views handed to callers.
  if (frames_.size() == MAX_NESTING_DEPTH) fail_at_next("recursion limit exceeded");
  ++position_;
  frames_.push_back(Frame{.is_object = is_object});
}

void JsonReader::begin_object(std::string_view expected) {
  if (begin_value() != JsonValueKind::Object) fail_invalid_type(expected);
  open_container(true);
}

// An empty key still returns a view, so loops that test the result end only at the closing brace.
std::optional<std::string_view> JsonReader::next_key() {
  assert(!frames_.empty() && frames_.back().is_object && "next_key outside an object");
  assert(!owes_colon_ && "the value of the previous key was not read");
  Frame& frame = frames_.back();
  // Cleared before anything is read, so that a missing comma or a bad key is reported for the
  // object and not for the member just finished.
  frame.is_in_member = false;
  skip_whitespace();
  if (at_end()) fail_at_end("an object");
  if (peek() == '}') {
    ++position_;
    frames_.pop_back();
    return std::nullopt;
  }
  // A comma is required from the second member on. After one, a closing brace is refused here,
  // because the check above would otherwise have accepted it as the end.
  if (frame.has_members) {
    if (peek() != ',') fail_at_next("expected `,` or `}`");
    ++position_;
    skip_whitespace();
    if (at_end()) fail_at_end("an object");
    if (peek() == '}') fail_at_next("trailing comma");
  }
  if (peek() != '"') fail_at_next("key must be a string");
  ++position_;
  frame.key = read_string_body();
  frame.has_members = true;
  frame.is_in_member = true;
  // The colon is left for `begin_value`, so a caller that rejects the key itself fails with the
  // cursor right behind the key.
  owes_colon_ = true;
  return std::string_view(frame.key);
}

void JsonReader::begin_array(std::string_view expected) {
  if (begin_value() != JsonValueKind::Array) fail_invalid_type(expected);
  open_container(false);
}

bool JsonReader::next_element() {
  assert(!frames_.empty() && !frames_.back().is_object && "array element outside an array");
  Frame& frame = frames_.back();
  frame.is_in_member = false;
  skip_whitespace();
  if (at_end()) fail_at_end("an array");
  if (peek() == ']') {
    ++position_;
    frames_.pop_back();
    return false;
  }
  if (frame.has_members) {
    if (peek() != ',') fail_at_next("expected `,` or `]`");
    ++position_;
    skip_whitespace();
    if (at_end()) fail_at_end("an array");
    if (peek() == ']') fail_at_next("trailing comma");
    // Counted only once a comma and a further element are certain, so the first element has index
    // 0 and a trailing comma does not move it.
    ++frame.index;
  }
  frame.has_members = true;
  frame.is_in_member = true;
  return true;
}

void JsonReader::skip_value() { skip_started_value(begin_value()); }

std::string_view JsonReader::read_value_text() {
  const JsonValueKind kind = begin_value();
  // Taken after `begin_value`, so the colon and the whitespace before the value stay out of the
  // text.
  const std::size_t start = position_;
  skip_started_value(kind);
  return text_.substr(start, position_ - start);
}

JsonReader::PlacedText JsonReader::read_placed_value_text() {
  const JsonValueKind kind = begin_value();
  const std::size_t start = position_;
  const JsonTextPlace place = place_at(start);
  skip_started_value(kind);
  return {text_.substr(start, position_ - start), place};
}

JsonTextPlace JsonReader::place_at(std::size_t position) {
  if (position < counted_position_) {
    counted_position_ = 0;
    counted_place_ = {};
  }
  for (; counted_position_ < position; ++counted_position_) {
    const char c = text_[counted_position_];
    if (c == '\n') {
      ++counted_place_.line;
      counted_place_.column = 0;
    } else if (!is_continuation_byte(c)) {
      ++counted_place_.column;
    }
  }
  return counted_place_;
}

// Expects the cursor on the first character of a value that `begin_value` has just classified as
// `kind`. Containers recurse through `skip_value`, and `open_container` bounds the depth of that
// recursion.
void JsonReader::skip_started_value(JsonValueKind kind) {
  switch (kind) {
  case JsonValueKind::Null:
    read_literal("null");
    return;
  case JsonValueKind::Boolean:
    read_literal(peek() == 't' ? "true" : "false");
    return;
  case JsonValueKind::Number:
    read_number();
    return;
  case JsonValueKind::String:
    ++position_;
    read_string_body();
    return;
  case JsonValueKind::Array:
    open_container(false);
    while (next_element()) skip_value();
    return;
  case JsonValueKind::Object:
    open_container(true);
    while (next_key()) skip_value();
    return;
  }
  assert(false && "unhandled JsonValueKind");
}

// The object is scanned to its closing brace even after the member is found, so a fault anywhere
// in it fails here, and a later full read goes over the same text again. Of duplicate keys the
// first one counts.
std::string JsonReader::peek_member_text(std::string_view key, std::string_view expected) {
  // Reads ahead through the object and comes back: the reader's state is its
  // position, the colon it may owe and its frames, of which the look-ahead
  // adds only deeper ones.
  const std::size_t position = position_;
  const bool owes_colon = owes_colon_;
  const std::size_t depth = frames_.size();
  std::optional<std::string> text;
  begin_object(expected);
  while (const auto member = next_key()) {
    if (*member == key && !text) {
      text = read_string();
    } else {
      skip_value();
    }
  }
  if (!text) fail("missing field `" + std::string(key) + "`");
  position_ = position;
  // At the restored position the colon is again unread, so the debt must come back too, or the
  // next read would meet ":" where it expects a value.
  owes_colon_ = owes_colon;
  frames_.resize(depth);
  return *std::move(text);
}

void JsonReader::fail_invalid_type(std::string_view expected) {
  // The whole value is read first, so the failure sits after it and a
  // malformed value reports its own fault instead.
  std::string found;
  const JsonValueKind kind = begin_value();
  switch (kind) {
  case JsonValueKind::Null:
    read_literal("null");
    found = "null";
    break;
  case JsonValueKind::Boolean:
    // Decided before skipping, since the cursor no longer stands on the literal afterwards.
    found = peek() == 't' ? "boolean `true`" : "boolean `false`";
    skip_started_value(kind);
    break;
  case JsonValueKind::Number: {
    const Number number = read_number();
    found = (number.is_integer ? "integer `" : "floating point `") + std::string(number.text) + "`";
    break;
  }
  case JsonValueKind::String:
    ++position_;
    found = "string \"" + read_string_body() + "\"";
    break;
  case JsonValueKind::Array:
    skip_started_value(kind);
    found = "array";
    break;
  case JsonValueKind::Object:
    skip_started_value(kind);
    found = "object";
    break;
  }
  fail("invalid type: " + found + ", expected " + std::string(expected));
}

void JsonReader::finish() {
  assert(frames_.empty() && !owes_colon_ && "the document's value was not read whole");
  skip_whitespace();
  if (!at_end()) fail_at_next("trailing characters");
}

tl::expected<void, JsonReadError>
read_json_text(std::string_view text, const std::function<void(JsonReader&)>& read_value) {
  JsonReader reader(text);
  try {
    read_value(reader);
    // Runs after the callback has consumed the value, so a callback that leaves a container open
    // trips the assertion in `finish`.
    reader.finish();
  } catch (ReadFailure& failure) {
    return tl::make_unexpected(std::move(failure.error));
  }
  return {};
}

JsonTextPlace place_within(JsonTextPlace place, JsonTextPlace origin) {
  // Only the value's first line shares its line with what stands before it.
  if (place.line == 1) place.column += origin.column;
  place.line += origin.line - 1;
  return place;
}

JsonReadError error_within(JsonReadError error, std::string_view path, JsonTextPlace origin) {
  const JsonTextPlace place = place_within({error.line, error.column}, origin);
  error.line = place.line;
  error.column = place.column;
  std::string inner = std::move(error.path);
  error.path = path;
  // A dot separates only a member key from what precedes it: "levels[2]" with "name" gives
  // "levels[2].name", and with "[0]" it gives "levels[2][0]".
  if (!inner.empty() && !path.empty() && inner.front() != '[') error.path += '.';
  error.path += inner;
  return error;
}

std::string describe(const JsonReadError& error) {
  std::string text = error.path.empty() ? error.reason : error.path + ": " + error.reason;
  return text + " at line " + std::to_string(error.line) + " column " +
         std::to_string(error.column);
}

tl::expected<void, std::string> check_json_document(std::string_view text) {
  auto checked = read_json_text(text, [](JsonReader& reader) { reader.skip_value(); });
  if (checked) return {};
  const JsonReadError& error = checked.error();
  // The path in the error is left out; this message carries the place and the reason.
  return tl::make_unexpected("line " + std::to_string(error.line) + " column " +
                             std::to_string(error.column) + ": " + error.reason);
}

}  // namespace json_reader
