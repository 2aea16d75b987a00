// White-space normalisation of short texts, and a quick filter for names
// looked up in a fixed list.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zavel_transform_passes::helpers::ascii {

/// `text` with A to Z folded onto a to z.
std::string ascii_lowercase(std::string_view text);

/// The non-empty pieces of `text` between runs of white space (the Unicode
/// White_Space set), joined with one space; empty for a blank text.
std::string normalize_ascii_whitespace(std::string_view text);

/// The first byte and the length of each name of a list, as a bit per
/// length for each ASCII first byte: a text whose pair no name has is in no
/// list of them, told with one load, where a search of the list compares
/// texts. Most properties a pass meets are in none of its short lists.
/// Every name must be non-empty, ASCII-led and shorter than 64 bytes.
class NameShapes {
public:
  consteval explicit NameShapes(std::span<const std::string_view> names) {
    for (const std::string_view name : names) {
      if (name.empty() || static_cast<unsigned char>(name[0]) >= 128 || name.size() >= 64) {
        throw "a name NameShapes cannot hold";  // a compile-time error
      }
      lengths_[static_cast<unsigned char>(name[0])] |= uint64_t{1} << name.size();
    }
  }

  /// False when no name of the list has `text`'s first byte and length; true
  /// for every name of it (and for some other texts).
  constexpr bool may_hold(std::string_view text) const {
    if (text.empty() || text.size() >= 64) return false;
    const auto first = static_cast<unsigned char>(text[0]);
    return first < 128 && (lengths_[first] >> text.size() & 1) != 0;
  }

private:
  std::array<uint64_t, 128> lengths_{};
};

}  // namespace zavel_transform_passes::helpers::ascii
