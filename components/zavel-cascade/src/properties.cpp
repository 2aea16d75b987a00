/*
 * Answers two lookups by exact property name: a binary search over the generated metadata rows,
 * and a short scan of a fixed list of box shorthands. Neither allocates, and a name that is not
 * found gives null or an empty optional.
 */
#include "zavel-cascade/src/properties.hpp"

#include <algorithm>

namespace zavel_cascade::properties {

// The search is correct only while the rows stay sorted in the order this comparison uses; an
// unsorted row could be missed.
const CssPropertyMetadata* css_property_metadata_for_property(std::string_view name) {
  const std::span<const CssPropertyMetadata> rows = css_property_metadata_rows();
  // std::string_view compares byte-wise as unsigned char, the order the
  // generator sorted by, and a prefix before its extensions.
  const auto row = std::lower_bound(rows.begin(), rows.end(), name,
                                    [](const CssPropertyMetadata& candidate, std::string_view key) {
                                      return candidate.name < key;
                                    });
  // `lower_bound` gives the first row not less than `name`, which for an absent name is its next
  // greater neighbour or the end. Hence the end test, then the equality test.
  return row != rows.end() && row->name == name ? &*row : nullptr;
}

std::optional<std::array<std::string_view, 4>>
box_shorthand_longhands_v0(std::string_view property) {
  struct BoxShorthand {
    std::string_view shorthand;
    std::array<std::string_view, 4> longhands;
  };
  // Order within each entry is significant: `prove_longhand_merge` compares position by position,
  // so given the "margin" entry it blocks a run that starts with "margin-right".
  static constexpr std::array<BoxShorthand, 7> BOX_SHORTHANDS{{
      {"margin", {"margin-top", "margin-right", "margin-bottom", "margin-left"}},
      {"padding", {"padding-top", "padding-right", "padding-bottom", "padding-left"}},
      {"border-color",
       {"border-top-color", "border-right-color", "border-bottom-color", "border-left-color"}},
      {"border-style",
       {"border-top-style", "border-right-style", "border-bottom-style", "border-left-style"}},
      {"border-width",
       {"border-top-width", "border-right-width", "border-bottom-width", "border-left-width"}},
      {"scroll-margin",
       {"scroll-margin-top", "scroll-margin-right", "scroll-margin-bottom", "scroll-margin-left"}},
      {"scroll-padding",
       {"scroll-padding-top", "scroll-padding-right", "scroll-padding-bottom",
        "scroll-padding-left"}},
  }};
  for (const BoxShorthand& box : BOX_SHORTHANDS) {
    // The array is copied out, but its views refer to string literals and stay valid.
    if (box.shorthand == property) return box.longhands;
  }
  return std::nullopt;
}

}  // namespace zavel_cascade::properties
