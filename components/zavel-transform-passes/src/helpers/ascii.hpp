// White-space normalisation of short texts, and quick filters for names
// looked up in a fixed list or searched for in a text.
#pragma once

#include <algorithm>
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
/// The same of each name's last byte tells where a name may end a text,
/// which finds the names written before a colon (`written_before_a_colon`).
/// Every name must be non-empty, ASCII at both ends, end in no white space
/// or control, hold no upper-case letter and be shorter than 64 bytes; the
/// list is kept, and must outlive the shapes (a constant does).
class NameShapes {
public:
  consteval explicit NameShapes(std::span<const std::string_view> names) : names_(names) {
    for (const std::string_view name : names) {
      if (name.empty() || static_cast<unsigned char>(name.front()) >= 128 ||
          static_cast<unsigned char>(name.back()) >= 128 || name.back() <= ' ' ||
          name.size() >= 64 ||
          std::ranges::any_of(name, [](char c) { return c >= 'A' && c <= 'Z'; })) {
        throw "a name NameShapes cannot hold";  // a compile-time error
      }
      firsts_[static_cast<unsigned char>(name.front())] |= uint64_t{1} << name.size();
      lasts_[static_cast<unsigned char>(name.back())] |= uint64_t{1} << name.size();
    }
  }

  /// False when no name of the list has `text`'s first byte and length; true
  /// for every name of it (and for some other texts).
  constexpr bool may_hold(std::string_view text) const {
    if (text.empty() || text.size() >= 64) return false;
    const auto first = static_cast<unsigned char>(text[0]);
    return first < 128 && (firsts_[first] >> text.size() & 1) != 0;
  }

  /// Whether a name of the list is written in `text` right before a colon,
  /// in any ASCII case, with nothing between them but bytes white space may
  /// be made of (ASCII space and controls, and every byte beyond ASCII).
  /// The property token of a simple declaration is followed by white space
  /// tokens and its colon, so a text for which this is false has no
  /// declaration of a property of the list, whatever else it holds; the
  /// name may end a longer word ("xcolor:" holds "color"), so a few texts
  /// without one are let through.
  bool written_before_a_colon(std::string_view text) const;

private:
  std::span<const std::string_view> names_;
  std::array<uint64_t, 128> firsts_{};
  std::array<uint64_t, 128> lasts_{};
};

}  // namespace zavel_transform_passes::helpers::ascii
