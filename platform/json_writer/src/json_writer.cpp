#include "json_writer/src/json_writer.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ostream>

namespace json_writer {

namespace {

// Per byte: 0 when it stands for itself inside a string literal, otherwise the
// letter written after the backslash, 'u' for the \u00XX form.
constexpr std::array<char, 256> ESCAPE_LETTERS = [] {
  std::array<char, 256> letters{};
  for (std::size_t byte = 0; byte < 0x20; ++byte) letters[byte] = 'u';
  letters['"'] = '"';
  letters['\\'] = '\\';
  letters['\b'] = 'b';
  letters['\f'] = 'f';
  letters['\n'] = 'n';
  letters['\r'] = 'r';
  letters['\t'] = 't';
  return letters;
}();

// Strings up to this size (nearly every key and value of a report) are
// written whole after one check for room; longer ones go in steps.
constexpr std::size_t SHORT_STRING = 64;
constexpr std::size_t SHORT_LITERAL_ROOM = 6 * SHORT_STRING + 2;

// A line feed and the widest indentation written in one piece; deeper lines
// take further pieces of spaces.
constexpr std::size_t INDENT_PIECE = 256;
constexpr std::array<char, 1 + INDENT_PIECE> LINE_FEED_AND_SPACES = [] {
  std::array<char, 1 + INDENT_PIECE> text{};
  text.fill(' ');
  text[0] = '\n';
  return text;
}();

// A line break at a shallow depth is copied as a block of this fixed size
// from the start of LINE_FEED_AND_SPACES, a copy the compiler turns into a
// few moves, and the cursor then advances over the line's own part of it;
// bytes past the cursor are free to hold anything.
constexpr std::size_t LINE_BLOCK = 32;
constexpr std::size_t MAX_BLOCK_DEPTH = (LINE_BLOCK - 1) / 2;
// Room for a member's comma and line break at a depth within the block.
constexpr std::size_t MEMBER_START_ROOM = 1 + LINE_BLOCK;

// Digits of the widest 64-bit integer, its sign included; at least the word
// that digits are written in.
constexpr std::size_t MAX_INTEGER_SIZE = 20;
// Room for a shallow member's start, a short key, the colon and the space.
constexpr std::size_t KEY_ROOM = MEMBER_START_ROOM + SHORT_LITERAL_ROOM + 2;
// Room for a shallow member's start, a plain key, the colon and the space
// and an integer.
constexpr std::size_t UNSIGNED_MEMBER_ROOM =
    MEMBER_START_ROOM + PlainKey::MAX_SIZE + 4 + MAX_INTEGER_SIZE;

static_assert(1 + 1 + INDENT_PIECE <= TextFormatter::MAX_ROOM &&
              KEY_ROOM <= TextFormatter::MAX_ROOM && MAX_INTEGER_SIZE <= TextFormatter::MAX_ROOM &&
              UNSIGNED_MEMBER_ROOM <= TextFormatter::MAX_ROOM);

// Text is checked for bytes that need an escape a word at a time, as one
// unsigned integer whose first byte in memory is the lowest.
static_assert(std::endian::native == std::endian::little);

// The high bit of each byte of `word` that is below `bound`. Exact up to the
// first marked byte; a borrow may falsely mark bytes after it.
template <class Word> constexpr Word bytes_below(Word word, uint8_t bound) {
  constexpr Word EVERY_BYTE = static_cast<Word>(~Word{0}) / 0xFF;
  return static_cast<Word>((word - EVERY_BYTE * bound) & ~word & (EVERY_BYTE * 0x80));
}

// Marks the bytes of `word` that need an escape (control characters, the
// double quote, the backslash) as `bytes_below` does: the lowest mark, if
// any, is the first such byte.
template <class Word> constexpr Word escape_marks(Word word) {
  constexpr Word EVERY_BYTE = static_cast<Word>(~Word{0}) / 0xFF;
  return bytes_below(word, 0x20) | bytes_below(static_cast<Word>(word ^ (EVERY_BYTE * '"')), 1) |
         bytes_below(static_cast<Word>(word ^ (EVERY_BYTE * '\\')), 1);
}

// Sixteen bytes as one value of the compiler's vector extension (GCC and
// Clang), whose element-wise operators become a few SIMD instructions.
using ByteVector = uint8_t __attribute__((vector_size(16)));
using WordVector = uint64_t __attribute__((vector_size(16)));

// True when no byte of `words` needs an escape.
bool is_plain(WordVector words) {
  const auto bytes = std::bit_cast<ByteVector>(words);
  const auto marks = std::bit_cast<WordVector>((bytes < 0x20) | (bytes == '"') | (bytes == '\\'));
  return (marks[0] | marks[1]) == 0;
}

// True when no byte of `first` and `last` needs an escape. Narrow words are
// joined into one wider word, repeated to fill a vector, and words of
// sixteen bytes are checked one vector each.
bool are_plain(uint32_t first, uint32_t last) {
  const uint64_t both = uint64_t{first} | uint64_t{last} << 32;
  return is_plain(WordVector{both, both});
}
bool are_plain(uint64_t first, uint64_t last) { return is_plain(WordVector{first, last}); }
bool are_plain(WordVector first, WordVector last) { return is_plain(first) && is_plain(last); }

// The first and the last `Word` of a text one to two words long; the two
// overlap unless the text is two words long.
template <class Word> struct FirstAndLastWords {
  Word first;
  Word last;
};

template <class Word> FirstAndLastWords<Word> load_first_and_last(std::string_view text) {
  FirstAndLastWords<Word> words{};
  std::memcpy(&words.first, text.data(), sizeof(Word));
  std::memcpy(&words.last, text.data() + text.size() - sizeof(Word), sizeof(Word));
  return words;
}

// Writes the text of `size` bytes that `words` were loaded from at `out`.
template <class Word>
void store_first_and_last(char* out, std::size_t size, const FirstAndLastWords<Word>& words) {
  std::memcpy(out, &words.first, sizeof(Word));
  std::memcpy(out + size - sizeof(Word), &words.last, sizeof(Word));
}

// Copies `text`, at least one `Word` and at most two long, to `out` when no
// byte needs an escape; otherwise only returns false.
template <class Word> bool copy_words_if_plain(char* out, std::string_view text) {
  const auto words = load_first_and_last<Word>(text);
  if (!are_plain(words.first, words.last)) return false;
  store_first_and_last(out, text.size(), words);
  return true;
}

// Writes `text`, which needs no escape and is at most `PlainKey::MAX_SIZE`
// bytes long, at `out` and returns the end of what it wrote: a few word
// moves, rather than a call of `memcpy` for a handful of bytes.
inline char* put_plain(char* out, std::string_view text) {
  const std::size_t size = text.size();
  if (size > 32) {
    std::memcpy(out, text.data(), size);
  } else if (size >= 16) {
    store_first_and_last(out, size, load_first_and_last<WordVector>(text));
  } else if (size >= 8) {
    store_first_and_last(out, size, load_first_and_last<uint64_t>(text));
  } else if (size >= 4) {
    store_first_and_last(out, size, load_first_and_last<uint32_t>(text));
  } else if (size > 0) {
    // The first, the middle and the last byte are all of one to three bytes.
    out[0] = text[0];
    out[size / 2] = text[size / 2];
    out[size - 1] = text[size - 1];
  }
  return out + size;
}

// Most strings of a report are a few plain bytes: copies `text` to `out`
// and returns true when it is at most 32 bytes long and needs no escape;
// otherwise returns false, leaving `out` for the escaping to overwrite.
inline bool copy_if_short_and_plain(char* out, std::string_view text) {
  const std::size_t size = text.size();
  if (size >= 16) return size <= 32 && copy_words_if_plain<WordVector>(out, text);
  if (size >= 8) return copy_words_if_plain<uint64_t>(out, text);
  if (size >= 4) return copy_words_if_plain<uint32_t>(out, text);
  if (size == 0) return true;
  // The first, the middle and the last byte are all of one to three bytes.
  const char first = text[0];
  const char middle = text[size / 2];
  const char last = text[size - 1];
  const auto letter = [](char c) { return ESCAPE_LETTERS[static_cast<unsigned char>(c)]; };
  if ((letter(first) | letter(middle) | letter(last)) != 0) return false;
  out[0] = first;
  out[size / 2] = middle;
  out[size - 1] = last;
  return true;
}

// Writes the escape of `c`, a byte that needs one, at `out`, which has room
// for six bytes, and returns the end of what it wrote.
char* put_escape(char* out, char c) {
  static constexpr char HEX[] = "0123456789abcdef";
  const auto byte = static_cast<unsigned char>(c);
  const char letter = ESCAPE_LETTERS[byte];
  out[0] = '\\';
  out[1] = letter;
  if (letter != 'u') return out + 2;
  out[2] = '0';
  out[3] = '0';
  out[4] = HEX[byte >> 4];
  out[5] = HEX[byte & 0x0F];
  return out + 6;
}

// Writes `text` escaped at `out`, which has room for six bytes per byte of
// `text`, and returns the end of what it wrote. Runs of plain bytes go eight
// at a time: each word is stored before it is checked, which the room
// allows, and the cursor then advances over its plain bytes only.
char* escape_into(char* out, std::string_view text) {
  const char* in = text.data();
  const char* const end = in + text.size();
  while (in != end) {
    if (end - in >= 8) {
      uint64_t word = 0;
      std::memcpy(&word, in, 8);
      std::memcpy(out, &word, 8);
      const uint64_t marks = escape_marks(word);
      if (marks == 0) {
        in += 8;
        out += 8;
        continue;
      }
      const auto plain = static_cast<std::size_t>(std::countr_zero(marks) / 8);
      in += plain;
      out += plain;
    } else if (ESCAPE_LETTERS[static_cast<unsigned char>(*in)] == 0) {
      *out++ = *in++;
      continue;
    }
    out = put_escape(out, *in++);
  }
  return out;
}

// The digits of a value below 10^8 fill one word, one byte each.
constexpr uint64_t WORD_DIGITS_BOUND = 100'000'000;

// The eight decimal digits of `value`, below 10^8, leading zeros included,
// as numbers 0 to 9 in the bytes of one word, the first digit in the lowest.
// The value is split into lanes of the word and each step divides every
// lane at once by a multiplication and a shift, which no lane overflows and
// which are exact over the lanes' ranges: by 100 as * 10486 / 2^20 below
// 10^4, by 10 as * 103 / 2^10 below 100.
constexpr uint64_t eight_digits(uint64_t value) {
  // Lanes of 32 bits: the first four digits, then the last four.
  const uint64_t fours = value / 10'000 | (value % 10'000) << 32;
  const uint64_t fours_by_100 = (fours * 10486 >> 20) & 0x0000'007F'0000'007F;
  // Lanes of 16 bits: the four pairs of digits in order.
  const uint64_t pairs = fours_by_100 | (fours - fours_by_100 * 100) << 16;
  const uint64_t pairs_by_10 = (pairs * 103 >> 10) & 0x000F'000F'000F'000F;
  // Lanes of 8 bits: the digits.
  return pairs_by_10 | (pairs - pairs_by_10 * 10) << 8;
}
static_assert(eight_digits(12'345'678) == 0x0807'0605'0403'0201);

// Each digit of `eight_digits` as its character.
constexpr uint64_t ZERO_CHARACTERS = 0x3030'3030'3030'3030;

inline char* put_decimal(char* out, uint64_t value);

// `put_decimal` for a value of more than eight digits: the digits before the
// last eight, then those eight. Kept out of line, where its call back into
// `put_decimal` leaves the common values' path free of register saves.
[[gnu::noinline]] char* put_long_decimal(char* out, uint64_t value) {
  out = put_decimal(out, value / WORD_DIGITS_BOUND);
  const uint64_t digits = eight_digits(value % WORD_DIGITS_BOUND) + ZERO_CHARACTERS;
  std::memcpy(out, &digits, sizeof digits);
  return out + sizeof digits;
}

// Writes `value` in decimal at `out`, which has room for its digits and at
// least eight bytes, and returns the end of what it wrote. One or two digits,
// as most column numbers have, take a division by ten; the tens digit is
// stored either way and overwritten by the units when it is zero. Up to
// eight digits go as one word, shifted to drop the leading zeros, which are
// the zero bytes below the first nonzero digit.
inline char* put_decimal(char* out, uint64_t value) {
  if (value < 100) {
    const std::size_t tens_size = value < 10 ? 0 : 1;
    out[0] = static_cast<char>('0' + value / 10);
    out[tens_size] = static_cast<char>('0' + value % 10);
    return out + tens_size + 1;
  }
  if (value >= WORD_DIGITS_BOUND) return put_long_decimal(out, value);
  const uint64_t digits = eight_digits(value);
  const auto leading_zeros = static_cast<std::size_t>(std::countr_zero(digits) / 8);
  const uint64_t text = (digits + ZERO_CHARACTERS) >> (8 * leading_zeros);
  std::memcpy(out, &text, sizeof text);
  return out + sizeof text - leading_zeros;
}

// Writes `value` as a string literal at `out`, which has room for
// `SHORT_LITERAL_ROOM` bytes, and returns the end of what it wrote.
inline char* put_short_string_literal(char* out, std::string_view value) {
  assert(value.size() <= SHORT_STRING && "a short string");
  *out++ = '"';
  out = copy_if_short_and_plain(out, value) ? out + value.size() : escape_into(out, value);
  *out++ = '"';
  return out;
}

}  // namespace

char* put_unsigned_decimal(char* out, uint64_t value) {
  static_assert(MAX_UNSIGNED_DECIMAL_SIZE == MAX_INTEGER_SIZE);
  return put_decimal(out, value);
}

char* put_string_literal(char* out, std::string_view value) {
  if (value.size() <= SHORT_STRING) return put_short_string_literal(out, value);
  *out++ = '"';
  out = escape_into(out, value);
  *out++ = '"';
  return out;
}

void JsonSink::floating(double value) {
  if (!std::isfinite(value)) {
    null();
    return;
  }
  // The shortest round-trip form of a double takes at most 24 characters.
  std::array<char, 32> text{};
  const std::to_chars_result written = std::to_chars(text.data(), text.data() + text.size(), value);
  raw_value(std::string_view(text.data(), static_cast<std::size_t>(written.ptr - text.data())));
}

void JsonSink::string_member(std::string_view name, std::string_view value) {
  key(name);
  string(value);
}

void JsonSink::unsigned_integer_member(std::string_view name, uint64_t value) {
  key(name);
  unsigned_integer(value);
}

void JsonSink::key(PlainKey name) { key(name.text()); }

void JsonSink::string_member(PlainKey name, std::string_view value) {
  string_member(name.text(), value);
}

void JsonSink::unsigned_integer_member(PlainKey name, uint64_t value) {
  unsigned_integer_member(name.text(), value);
}

void JsonSink::unsigned_integer_object(std::span<const UnsignedIntegerMember> members) {
  begin_object();
  for (const UnsignedIntegerMember& member : members) {
    unsigned_integer_member(member.name, member.value);
  }
  end_object();
}

inline char* TextFormatter::put_line_break(char* out, std::size_t depth) {
  assert(depth <= MAX_BLOCK_DEPTH && "the indentation fits the block");
  std::memcpy(out, LINE_FEED_AND_SPACES.data(), LINE_BLOCK);
  return out + 1 + 2 * depth;
}

void TextFormatter::write_line_break(std::size_t depth) {
  if (depth <= MAX_BLOCK_DEPTH) {
    ensure_room(LINE_BLOCK);
    cursor_ = put_line_break(cursor_, depth);
    return;
  }
  std::size_t spaces = depth * 2;
  std::size_t piece = std::min(spaces, INDENT_PIECE);
  ensure_room(1 + piece);
  cursor_ = std::copy_n(LINE_FEED_AND_SPACES.data(), 1 + piece, cursor_);
  for (spaces -= piece; spaces > 0; spaces -= piece) {
    piece = std::min(spaces, INDENT_PIECE);
    ensure_room(piece);
    cursor_ = std::copy_n(LINE_FEED_AND_SPACES.data() + 1, piece, cursor_);
  }
}

void TextFormatter::write_string_literal(std::string_view value) {
  if (value.size() <= SHORT_STRING) {
    ensure_room(SHORT_LITERAL_ROOM);
    cursor_ = put_short_string_literal(cursor_, value);
    return;
  }
  // One step at a time, so that the room asked for stays within MAX_ROOM
  // however long the string; each step's room holds the closing quote, the
  // first one's the opening quote too.
  ensure_room(6 * std::min(value.size(), STRING_STEP) + 2);
  *cursor_++ = '"';
  for (;;) {
    const std::string_view step = value.substr(0, STRING_STEP);
    cursor_ = escape_into(cursor_, step);
    value.remove_prefix(step.size());
    if (value.empty()) break;
    ensure_room(6 * std::min(value.size(), STRING_STEP) + 1);
  }
  *cursor_++ = '"';
}

inline bool TextFormatter::is_shallow() const { return levels_.size() <= MAX_BLOCK_DEPTH; }

inline char* TextFormatter::put_member_start(char* out, bool is_first, std::size_t depth) const {
  assert(depth <= MAX_BLOCK_DEPTH && "the indentation fits the block");
  // The comma is stored either way and kept only after an earlier member,
  // which saves a branch on every member.
  *out = ',';
  out += is_first ? 0 : 1;
  return layout_ == Layout::Pretty ? put_line_break(out, depth) : out;
}

inline char* TextFormatter::put_member_start(char* out) {
  Level& level = levels_.back();
  const bool is_first = level.is_empty;
  level.is_empty = false;
  return put_member_start(out, is_first, levels_.size());
}

void TextFormatter::begin_member() {
  if (is_shallow()) {
    ensure_room(MEMBER_START_ROOM);
    cursor_ = put_member_start(cursor_);
    return;
  }
  Level& level = levels_.back();
  const bool is_first = level.is_empty;
  level.is_empty = false;
  if (!is_first) {
    ensure_room(1);
    *cursor_++ = ',';
  }
  if (layout_ == Layout::Pretty) write_line_break(levels_.size());
}

void TextFormatter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  assert(!levels_.back().is_object && "a value inside an object needs a key first");
  begin_member();
}

void TextFormatter::open(char bracket, bool is_object) {
  before_value();
  ensure_room(1);
  *cursor_++ = bracket;
  levels_.push_back(Level{.is_object = is_object});
}

void TextFormatter::close(char bracket, bool is_object) {
  assert(!levels_.empty() && levels_.back().is_object == is_object && "unbalanced JSON events");
  assert(!after_key_ && "a key needs a value");
  const bool was_empty = levels_.back().is_empty;
  levels_.pop_back();
  if (!was_empty && layout_ == Layout::Pretty) write_line_break(levels_.size());
  ensure_room(1);
  *cursor_++ = bracket;
}

void TextFormatter::begin_object() { open('{', true); }
void TextFormatter::end_object() { close('}', true); }
void TextFormatter::begin_array() { open('[', false); }
void TextFormatter::end_array() { close(']', false); }

inline char* TextFormatter::put_colon(char* out) const {
  const std::size_t size = layout_ == Layout::Pretty ? 2 : 1;
  std::memcpy(out, ": ", 2);
  return out + size;
}

inline void TextFormatter::write_key(std::string_view name) {
  assert(!levels_.empty() && levels_.back().is_object && !after_key_ &&
         "a key belongs in an object");
  if (name.size() <= SHORT_STRING && is_shallow()) {
    // The common key: one check for room covers the member's start, the
    // name, the colon and the space.
    ensure_room(KEY_ROOM);
    char* out = put_member_start(cursor_);
    out = put_short_string_literal(out, name);
    cursor_ = put_colon(out);
    return;
  }
  begin_member();
  write_string_literal(name);
  ensure_room(2);
  cursor_ = put_colon(cursor_);
}

// A plain key fits the room of the common key, as a short one.
static_assert(PlainKey::MAX_SIZE <= SHORT_STRING);

inline char* TextFormatter::put_plain_key(char* out, PlainKey name) const {
  *out++ = '"';
  out = put_plain(out, name);
  *out++ = '"';
  return put_colon(out);
}

inline void TextFormatter::write_plain_key(PlainKey name) {
  if (!is_shallow()) {
    write_key(name);
    return;
  }
  assert(!levels_.empty() && levels_.back().is_object && !after_key_ &&
         "a key belongs in an object");
  ensure_room(KEY_ROOM);
  cursor_ = put_plain_key(put_member_start(cursor_), name);
}

void TextFormatter::key(std::string_view name) {
  write_key(name);
  after_key_ = true;
}

void TextFormatter::string(std::string_view value) {
  before_value();
  write_string_literal(value);
}

void TextFormatter::unsigned_integer(uint64_t value) {
  before_value();
  ensure_room(MAX_INTEGER_SIZE);
  cursor_ = put_decimal(cursor_, value);
}

void TextFormatter::signed_integer(int64_t value) {
  before_value();
  ensure_room(MAX_INTEGER_SIZE);
  char* out = cursor_;
  if (value < 0) *out++ = '-';
  // The magnitude as unsigned, which holds that of the most negative value.
  const uint64_t magnitude =
      value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  cursor_ = put_decimal(out, magnitude);
}

void TextFormatter::boolean(bool value) {
  before_value();
  const std::string_view text = value ? "true" : "false";
  ensure_room(text.size());
  cursor_ = std::copy(text.begin(), text.end(), cursor_);
}

void TextFormatter::null() {
  before_value();
  constexpr std::string_view TEXT = "null";
  ensure_room(TEXT.size());
  cursor_ = std::copy(TEXT.begin(), TEXT.end(), cursor_);
}

void TextFormatter::raw_value(std::string_view json) {
  begin_formatted_value();
  append_formatted(json);
}

void TextFormatter::string_member(std::string_view name, std::string_view value) {
  write_key(name);
  write_string_literal(value);
}

void TextFormatter::unsigned_integer_member(std::string_view name, uint64_t value) {
  write_key(name);
  ensure_room(MAX_INTEGER_SIZE);
  cursor_ = put_decimal(cursor_, value);
}

void TextFormatter::key(PlainKey name) {
  write_plain_key(name);
  after_key_ = true;
}

void TextFormatter::string_member(PlainKey name, std::string_view value) {
  write_plain_key(name);
  write_string_literal(value);
}

void TextFormatter::unsigned_integer_member(PlainKey name, uint64_t value) {
  write_plain_key(name);
  ensure_room(MAX_INTEGER_SIZE);
  cursor_ = put_decimal(cursor_, value);
}

void TextFormatter::unsigned_integer_object(std::span<const UnsignedIntegerMember> members) {
  // The depth of the members, one below the object's.
  const std::size_t depth = levels_.size() + 1;
  if (depth > MAX_BLOCK_DEPTH) {
    JsonSink::unsigned_integer_object(members);
    return;
  }
  // No level is opened for the object: it is written whole here, each member
  // after one check for room that covers the whole member.
  before_value();
  ensure_room(1);
  *cursor_++ = '{';
  bool is_first = true;
  for (const UnsignedIntegerMember& member : members) {
    ensure_room(UNSIGNED_MEMBER_ROOM);
    char* out = put_plain_key(put_member_start(cursor_, is_first, depth), member.name);
    cursor_ = put_decimal(out, member.value);
    is_first = false;
  }
  ensure_room(1 + LINE_BLOCK);
  char* out = cursor_;
  if (!is_first && layout_ == Layout::Pretty) out = put_line_break(out, depth - 1);
  *out++ = '}';
  cursor_ = out;
}

void TextFormatter::begin_formatted_value() { before_value(); }

void TextFormatter::append_formatted(std::string_view text) {
  while (!text.empty()) {
    const std::size_t step = std::min(text.size(), MAX_ROOM);
    ensure_room(step);
    cursor_ = std::copy_n(text.data(), step, cursor_);
    text.remove_prefix(step);
  }
}

TextWriter::TextWriter(Layout layout) : TextFormatter(layout) {
  cursor_ = text_.data();
  limit_ = cursor_;
}

std::size_t TextWriter::written_size() const {
  return static_cast<std::size_t>(cursor_ - text_.data());
}

void TextWriter::make_room(std::size_t size) {
  const std::size_t written = written_size();
  // Doubling keeps the bytes moved in proportion to the text.
  text_.resize(std::max({text_.size() * 2, written + size, std::size_t{256}}));
  cursor_ = text_.data() + written;
  limit_ = text_.data() + text_.size();
}

const std::string& TextWriter::text() & {
  text_.resize(written_size());
  // Shrinking keeps the block, so the cursor stays valid; the next event
  // makes room again.
  limit_ = cursor_;
  return text_;
}

std::string TextWriter::take_text() {
  text_.resize(written_size());
  std::string text = std::move(text_);
  text_.clear();
  cursor_ = text_.data();
  limit_ = cursor_;
  return text;
}

// Big enough that writes to the output are few, small enough to stay in cache.
constexpr std::size_t STREAM_BUFFER_SIZE = std::size_t{1} << 16;
static_assert(TextFormatter::MAX_ROOM <= STREAM_BUFFER_SIZE);

StreamWriter::StreamWriter(Layout layout, std::ostream& out)
    : TextFormatter(layout), out_(out), buffer_(new char[STREAM_BUFFER_SIZE]) {
  cursor_ = buffer_.get();
  limit_ = buffer_.get() + STREAM_BUFFER_SIZE;
}

void StreamWriter::write_out(const char* bytes, std::size_t size) {
  if (size == 0 || failure_) return;
  errno = 0;
  if (!out_.write(bytes, static_cast<std::streamsize>(size))) {
    failure_ = std::error_code(errno, std::system_category());
  }
}

void StreamWriter::write_buffer() {
  const auto size = static_cast<std::size_t>(cursor_ - buffer_.get());
  cursor_ = buffer_.get();
  write_out(buffer_.get(), size);
}

void StreamWriter::append_formatted(std::string_view text) {
  if (text.size() < STREAM_BUFFER_SIZE / 2) {
    TextFormatter::append_formatted(text);
    return;
  }
  write_buffer();
  write_out(text.data(), text.size());
}

void StreamWriter::make_room(std::size_t size) {
  assert(size <= STREAM_BUFFER_SIZE && "room asked for beyond the buffer");
  write_buffer();
}

void StreamWriter::flush() {
  write_buffer();
  if (failure_) return;
  errno = 0;
  if (!out_.flush()) failure_ = std::error_code(errno, std::system_category());
}

void StreamWriter::end_line() {
  assert(is_between_documents() && "a line holds whole documents");
  ensure_room(1);
  *cursor_++ = '\n';
  flush();
}

struct TreeWriter::Impl {
  nlohmann::ordered_json root;
  // The open objects and arrays, innermost last. Pointers stay valid because
  // a container is only appended to while it is the innermost open one.
  std::vector<nlohmann::ordered_json*> open;
  std::string pending_key;
  bool has_key = false;
  bool has_root = false;

  nlohmann::ordered_json& place(nlohmann::ordered_json value) {
    if (open.empty()) {
      assert(!has_root && "a document has one root value");
      has_root = true;
      root = std::move(value);
      return root;
    }
    nlohmann::ordered_json& parent = *open.back();
    if (parent.is_object()) {
      assert(has_key && "a value inside an object needs a key first");
      has_key = false;
      return parent[pending_key] = std::move(value);
    }
    parent.push_back(std::move(value));
    return parent.back();
  }
};

TreeWriter::TreeWriter() : impl_(std::make_unique<Impl>()) {}
TreeWriter::~TreeWriter() = default;

void TreeWriter::begin_object() {
  impl_->open.push_back(&impl_->place(nlohmann::ordered_json::object()));
}

void TreeWriter::end_object() {
  assert(!impl_->open.empty() && impl_->open.back()->is_object() && "unbalanced JSON events");
  impl_->open.pop_back();
}

void TreeWriter::begin_array() {
  impl_->open.push_back(&impl_->place(nlohmann::ordered_json::array()));
}

void TreeWriter::end_array() {
  assert(!impl_->open.empty() && impl_->open.back()->is_array() && "unbalanced JSON events");
  impl_->open.pop_back();
}

void TreeWriter::key(std::string_view name) {
  assert(!impl_->open.empty() && impl_->open.back()->is_object() && "a key belongs in an object");
  impl_->pending_key.assign(name);
  impl_->has_key = true;
}

void TreeWriter::string(std::string_view value) { impl_->place(std::string(value)); }
void TreeWriter::unsigned_integer(uint64_t value) { impl_->place(value); }
void TreeWriter::signed_integer(int64_t value) { impl_->place(value); }
void TreeWriter::boolean(bool value) { impl_->place(value); }
void TreeWriter::null() { impl_->place(nullptr); }
void TreeWriter::raw_value(std::string_view json) {
  impl_->place(nlohmann::ordered_json::parse(json));
}

nlohmann::ordered_json TreeWriter::take() {
  assert(impl_->has_root && impl_->open.empty() && "the document is not finished");
  return std::move(impl_->root);
}

}  // namespace json_writer
