#include "zavel-transform-passes/src/helpers/ascii.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <bit>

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

bool NameShapes::written_before_a_colon(std::string_view text) const {
  using zavel_syntax::keyword::fold_ascii;
  for (std::size_t colon = text.find(':'); colon != std::string_view::npos;
       colon = text.find(':', colon + 1)) {
    // Back over every byte white space may be made of: each name ends in an
    // ASCII byte above U+0020, where the walk stops.
    std::size_t end = colon;
    while (end > 0 && (static_cast<unsigned char>(text[end - 1]) <= ' ' ||
                       static_cast<unsigned char>(text[end - 1]) >= 0x80)) {
      --end;
    }
    if (end == 0) continue;
    // The lengths of the names that end in that byte and fit before it:
    // most colons follow a name no name of the list ends like.
    uint64_t lengths = lasts_[static_cast<unsigned char>(fold_ascii(text[end - 1]))];
    if (end < 63) lengths &= (uint64_t{2} << end) - 1;
    for (; lengths != 0; lengths &= lengths - 1) {
      const auto length = static_cast<std::size_t>(std::countr_zero(lengths));
      const std::string_view word = text.substr(end - length, length);
      const auto first = static_cast<unsigned char>(fold_ascii(word.front()));
      if (first >= 128 || (firsts_[first] >> length & 1) == 0) continue;
      const bool named = std::ranges::any_of(names_, [&](std::string_view name) {
        return name.size() == length &&
               std::ranges::equal(word, name, [](char a, char b) { return fold_ascii(a) == b; });
      });
      if (named) return true;
    }
  }
  return false;
}

}  // namespace zavel_transform_passes::helpers::ascii
