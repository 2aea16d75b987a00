#include "zavel-value-lattice/src/segments.hpp"

#include "zavel-syntax/src/utf8.hpp"

namespace zavel_value_lattice {

using zavel_syntax::utf8::CodePoint;
using zavel_syntax::utf8::decode;

bool push_trimmed_segment(std::string_view value, std::size_t start, std::size_t end,
                          uint64_t base_offset, std::vector<ValueSegmentV0>& segments) {
  const std::string_view untrimmed = value.substr(start, end - start);
  const std::string_view text = trim_white_space(untrimmed);
  if (text.empty()) return true;
  const uint64_t text_start =
      base_offset + start + static_cast<uint64_t>(text.data() - untrimmed.data());
  segments.push_back({.text = text, .start = text_start, .end = text_start + text.size()});
  return false;
}

std::optional<std::vector<ValueSegmentV0>>
split_top_level_segments(std::string_view value, uint64_t base_offset, SplitMode mode) {
  std::vector<ValueSegmentV0> segments;
  std::size_t segment_start = 0;
  char quote = 0;  // the quote that opened the current string, or 0 outside strings
  bool escaped = false;
  std::size_t parens = 0;
  std::size_t brackets = 0;
  std::size_t braces = 0;
  // Closes a bracket kind; false when none of that kind is open.
  const auto close = [](std::size_t& depth) {
    if (depth == 0) return false;
    --depth;
    return true;
  };

  std::size_t at = 0;
  while (at < value.size()) {
    const CodePoint code_point = decode(value, at);
    const std::size_t next = at + code_point.length;
    const uint32_t c = code_point.value;
    if (quote != 0) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == static_cast<unsigned char>(quote)) {
        quote = 0;
      }
      at = next;
      continue;
    }
    switch (c) {
    case '"':
    case '\'':
      quote = static_cast<char>(c);
      break;
    case '(':
      ++parens;
      break;
    case '[':
      ++brackets;
      break;
    case '{':
      ++braces;
      break;
    case ')':
      if (!close(parens)) return std::nullopt;
      break;
    case ']':
      if (!close(brackets)) return std::nullopt;
      break;
    case '}':
      if (!close(braces)) return std::nullopt;
      break;
    default:
      if (parens != 0 || brackets != 0 || braces != 0) break;
      if (mode == SplitMode::Comma && c == ',') {
        if (push_trimmed_segment(value, segment_start, at, base_offset, segments)) {
          return std::nullopt;
        }
        segment_start = next;
      } else if (mode == SplitMode::WhiteSpace && is_white_space(c)) {
        push_trimmed_segment(value, segment_start, at, base_offset, segments);
        segment_start = next;
      }
      break;
    }
    at = next;
  }
  if (quote != 0 || parens != 0 || brackets != 0 || braces != 0) return std::nullopt;
  const bool last_empty =
      push_trimmed_segment(value, segment_start, value.size(), base_offset, segments);
  if (mode == SplitMode::Comma && last_empty) return std::nullopt;
  if (segments.empty()) return std::nullopt;
  return segments;
}

std::optional<std::vector<ValueSegmentV0>> split_top_level_value_arguments(std::string_view value,
                                                                           uint64_t base_offset) {
  return split_top_level_segments(value, base_offset, SplitMode::Comma);
}

}  // namespace zavel_value_lattice
