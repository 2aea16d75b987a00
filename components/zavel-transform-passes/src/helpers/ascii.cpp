#include "zavel-transform-passes/src/helpers/ascii.hpp"

#include "zavel-syntax/src/utf8.hpp"

namespace zavel_transform_passes::helpers::ascii {

std::string ascii_lowercase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string normalize_ascii_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending_space = false;
  std::size_t at = 0;
  while (at < text.size()) {
    const zavel_syntax::utf8::CodePoint point = zavel_syntax::utf8::decode(text, at);
    if (zavel_syntax::utf8::is_white_space(point.value)) {
      pending_space = !out.empty();
    } else {
      if (pending_space) out.push_back(' ');
      pending_space = false;
      out.append(text.substr(at, point.length));
    }
    at += point.length;
  }
  return out;
}

}  // namespace zavel_transform_passes::helpers::ascii
