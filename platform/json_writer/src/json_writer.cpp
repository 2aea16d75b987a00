#include "json_writer/src/json_writer.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <charconv>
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

// A line feed and the widest indentation written in one piece; deeper lines
// take further pieces of spaces.
constexpr std::size_t INDENT_PIECE = 256;
constexpr std::array<char, 1 + INDENT_PIECE> LINE_FEED_AND_SPACES = [] {
  std::array<char, 1 + INDENT_PIECE> text{};
  text.fill(' ');
  text[0] = '\n';
  return text;
}();

// Digits of the widest 64-bit integer, its sign included.
constexpr std::size_t MAX_INTEGER_SIZE = 20;

// Writes `text` escaped at `out`, which has room for six bytes per byte of
// `text`, and returns the end of what it wrote.
char* escape_into(char* out, std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const char letter = ESCAPE_LETTERS[byte];
    if (letter == 0) {
      *out++ = c;
      continue;
    }
    out[0] = '\\';
    out[1] = letter;
    if (letter != 'u') {
      out += 2;
      continue;
    }
    out[2] = '0';
    out[3] = '0';
    out[4] = HEX[byte >> 4];
    out[5] = HEX[byte & 0x0F];
    out += 6;
  }
  return out;
}

}  // namespace

static_assert(1 + 1 + INDENT_PIECE <= TextFormatter::MAX_ROOM &&
              MAX_INTEGER_SIZE <= TextFormatter::MAX_ROOM);

void TextFormatter::write_line_break(bool after_comma, std::size_t depth) {
  std::size_t spaces = depth * 2;
  std::size_t piece = std::min(spaces, INDENT_PIECE);
  ensure_room(1 + 1 + piece);
  if (after_comma) *cursor_++ = ',';
  cursor_ = std::copy_n(LINE_FEED_AND_SPACES.data(), 1 + piece, cursor_);
  for (spaces -= piece; spaces > 0; spaces -= piece) {
    piece = std::min(spaces, INDENT_PIECE);
    ensure_room(piece);
    cursor_ = std::copy_n(LINE_FEED_AND_SPACES.data() + 1, piece, cursor_);
  }
}

void TextFormatter::write_string_literal(std::string_view value) {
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

template <class Integer> void TextFormatter::write_integer(Integer value) {
  ensure_room(MAX_INTEGER_SIZE);
  const auto [end, error] = std::to_chars(cursor_, cursor_ + MAX_INTEGER_SIZE, value);
  assert(error == std::errc() && "20 bytes hold every 64-bit integer");
  cursor_ = end;
}

void TextFormatter::begin_member() {
  Level& level = levels_.back();
  const bool is_first = level.is_empty;
  level.is_empty = false;
  if (layout_ == Layout::Pretty) {
    write_line_break(!is_first, levels_.size());
  } else if (!is_first) {
    ensure_room(1);
    *cursor_++ = ',';
  }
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
  if (!was_empty && layout_ == Layout::Pretty) write_line_break(false, levels_.size());
  ensure_room(1);
  *cursor_++ = bracket;
}

void TextFormatter::begin_object() { open('{', true); }
void TextFormatter::end_object() { close('}', true); }
void TextFormatter::begin_array() { open('[', false); }
void TextFormatter::end_array() { close(']', false); }

void TextFormatter::key(std::string_view name) {
  assert(!levels_.empty() && levels_.back().is_object && !after_key_ &&
         "a key belongs in an object");
  begin_member();
  write_string_literal(name);
  ensure_room(2);
  *cursor_++ = ':';
  if (layout_ == Layout::Pretty) *cursor_++ = ' ';
  after_key_ = true;
}

void TextFormatter::string(std::string_view value) {
  before_value();
  write_string_literal(value);
}

void TextFormatter::unsigned_integer(uint64_t value) {
  before_value();
  write_integer(value);
}

void TextFormatter::signed_integer(int64_t value) {
  before_value();
  write_integer(value);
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

void StreamWriter::write_buffer() {
  const auto size = static_cast<std::streamsize>(cursor_ - buffer_.get());
  cursor_ = buffer_.get();
  if (size == 0 || failure_) return;
  errno = 0;
  if (!out_.write(buffer_.get(), size)) failure_ = std::error_code(errno, std::system_category());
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

nlohmann::ordered_json TreeWriter::take() {
  assert(impl_->has_root && impl_->open.empty() && "the document is not finished");
  return std::move(impl_->root);
}

}  // namespace json_writer
