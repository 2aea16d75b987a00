#include "json_writer/src/json_writer.hpp"

#include <nlohmann/json.hpp>

#include <cassert>
#include <charconv>

namespace json_writer {

void append_json_string(std::string& out, std::string_view value) {
  static constexpr char HEX[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    out.append(value, run_start, i - run_start);
    run_start = i + 1;
    out.push_back('\\');
    switch (byte) {
    case '"':
      out.push_back('"');
      break;
    case '\\':
      out.push_back('\\');
      break;
    case '\b':
      out.push_back('b');
      break;
    case '\f':
      out.push_back('f');
      break;
    case '\n':
      out.push_back('n');
      break;
    case '\r':
      out.push_back('r');
      break;
    case '\t':
      out.push_back('t');
      break;
    default:
      out.append("u00");
      out.push_back(HEX[byte >> 4]);
      out.push_back(HEX[byte & 0x0F]);
      break;
    }
  }
  out.append(value, run_start, value.size() - run_start);
  out.push_back('"');
}

void TextWriter::newline_and_indent(std::size_t depth) {
  text_.push_back('\n');
  text_.append(depth * 2, ' ');
}

void TextWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  assert(!level.is_object && "a value inside an object needs a key first");
  if (!level.is_empty) text_.push_back(',');
  level.is_empty = false;
  if (layout_ == Layout::Pretty) newline_and_indent(levels_.size());
}

void TextWriter::open(char bracket, bool is_object) {
  before_value();
  text_.push_back(bracket);
  levels_.push_back(Level{.is_object = is_object});
}

void TextWriter::close(char bracket, bool is_object) {
  assert(!levels_.empty() && levels_.back().is_object == is_object && "unbalanced JSON events");
  assert(!after_key_ && "a key needs a value");
  const bool was_empty = levels_.back().is_empty;
  levels_.pop_back();
  if (!was_empty && layout_ == Layout::Pretty) newline_and_indent(levels_.size());
  text_.push_back(bracket);
}

void TextWriter::begin_object() { open('{', true); }
void TextWriter::end_object() { close('}', true); }
void TextWriter::begin_array() { open('[', false); }
void TextWriter::end_array() { close(']', false); }

void TextWriter::key(std::string_view name) {
  assert(!levels_.empty() && levels_.back().is_object && !after_key_ &&
         "a key belongs in an object");
  Level& level = levels_.back();
  if (!level.is_empty) text_.push_back(',');
  level.is_empty = false;
  if (layout_ == Layout::Pretty) newline_and_indent(levels_.size());
  append_json_string(text_, name);
  text_.push_back(':');
  if (layout_ == Layout::Pretty) text_.push_back(' ');
  after_key_ = true;
}

void TextWriter::string(std::string_view value) {
  before_value();
  append_json_string(text_, value);
}

template <class Integer> static void append_integer(std::string& out, Integer value) {
  char digits[24];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  assert(error == std::errc() && "24 bytes hold every 64-bit integer");
  out.append(digits, end);
}

void TextWriter::unsigned_integer(uint64_t value) {
  before_value();
  append_integer(text_, value);
}

void TextWriter::signed_integer(int64_t value) {
  before_value();
  append_integer(text_, value);
}

void TextWriter::boolean(bool value) {
  before_value();
  text_.append(value ? "true" : "false");
}

void TextWriter::null() {
  before_value();
  text_.append("null");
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
