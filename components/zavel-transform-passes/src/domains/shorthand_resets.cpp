/*
 * Answers whether a block declares again, after a merge window, each longhand that the merged
 * shorthand would reset. The per-shorthand lists are flattened at compile time into one sorted
 * name table, and a name's place in it is its slot in the per-block arrays. The first question
 * walks the declarations once and stores the last ordinal per slot; later questions compare those
 * ordinals with the end of the window. The cached index is not renewed, so the borrowed
 * declarations must stay unchanged once it is built.
 */
#include "zavel-transform-passes/src/domains/shorthand_resets.hpp"

#include <algorithm>
#include <array>

namespace zavel_transform_passes::domains::shorthand_resets {
namespace {

struct ShorthandResets {
  std::string_view shorthand;
  std::span<const std::string_view> others;
};

constexpr std::array<std::string_view, 3> ANIMATION_OTHER_RESETS{
    "animation-timeline", "animation-range", "animation-trigger"};

constexpr std::array<std::string_view, 5> BACKGROUND_OTHER_RESETS{
    "background-position", "background-size", "background-origin", "background-clip",
    "background-attachment"};

constexpr std::array<std::string_view, 1> BORDER_OTHER_RESETS{"border-image"};

// The font-variant longhands other than caps, and the properties `font`
// resets without being able to set them. All of them inherit, so a reset
// reaches elements that only inherit them as well.
constexpr std::array<std::string_view, 12> FONT_OTHER_RESETS{
    "font-variant-ligatures", "font-variant-alternates",
    "font-variant-numeric",   "font-variant-east-asian",
    "font-variant-position",  "font-variant-emoji",
    "font-feature-settings",  "font-kerning",
    "font-language-override", "font-optical-sizing",
    "font-size-adjust",       "font-variation-settings"};

constexpr std::array<std::string_view, 1> TRANSITION_OTHER_RESETS{"transition-behavior"};

// A new row, or a new name in a row, also needs RESET_LONGHAND_COUNT raised to the new total: 3 +
// 5 + 1 + 12 + 1 = 22 now.
constexpr std::array<ShorthandResets, 5> SHORTHAND_RESETS{{
    {"animation", ANIMATION_OTHER_RESETS},
    {"background", BACKGROUND_OTHER_RESETS},
    {"border", BORDER_OTHER_RESETS},
    {"font", FONT_OTHER_RESETS},
    {"transition", TRANSITION_OTHER_RESETS},
}};

// Every reset longhand once, sorted, so a declaration's name is looked up by
// binary search.
constexpr std::array<std::string_view, RESET_LONGHAND_COUNT> RESET_LONGHANDS = [] {
  std::array<std::string_view, RESET_LONGHAND_COUNT> names{};
  std::size_t at = 0;
  for (const ShorthandResets& row : SHORTHAND_RESETS) {
    // With more names than slots this would write past the array, which a constant expression
    // rejects, so a count that is too small fails to compile.
    for (const std::string_view name : row.others) names[at++] = name;
  }
  std::sort(names.begin(), names.end());
  return names;
}();

static_assert(std::adjacent_find(RESET_LONGHANDS.begin(), RESET_LONGHANDS.end()) ==
                  RESET_LONGHANDS.end(),
              "a longhand is listed twice");
// Unfilled slots hold empty names, which sort to the front, so looking at the first one reveals a
// count that is too large.
static_assert(!RESET_LONGHANDS.front().empty(), "RESET_LONGHAND_COUNT exceeds the table");

std::optional<std::size_t> reset_longhand_slot(std::string_view property) {
  const auto found = std::lower_bound(RESET_LONGHANDS.begin(), RESET_LONGHANDS.end(), property);
  if (found == RESET_LONGHANDS.end() || *found != property) return std::nullopt;
  return static_cast<std::size_t>(found - RESET_LONGHANDS.begin());
}

bool is_background_property(std::string_view property) {
  // The hyphen in the prefix keeps out names that merely begin with the same letters.
  return property == "background" || property.starts_with("background-");
}

}  // namespace

const ShorthandBlock::Index& ShorthandBlock::index() const {
  if (index_) return *index_;
  Index& index = index_.emplace();
  // Zero is a valid ordinal, so the zero-filled arrays need a separate marker for "not declared".
  index.last.fill(NOT_DECLARED);
  index.last_important.fill(NOT_DECLARED);
  for (const SimpleDeclarationSlice& declaration : declarations_) {
    if (is_background_property(declaration.property)) ++index.background_declaration_count;
    const std::optional<std::size_t> slot = reset_longhand_slot(declaration.property);
    if (!slot) continue;
    // Later declarations overwrite earlier ones, so the highest ordinal remains as long as the
    // block is in order.
    index.last[*slot] = declaration.index;
    if (declaration.important) index.last_important[*slot] = declaration.index;
  }
  return index;
}

bool ShorthandBlock::resets_are_redeclared_later(
    std::string_view shorthand, std::span<const SimpleDeclarationSlice> window) const {
  const auto resets =
      std::find_if(SHORTHAND_RESETS.begin(), SHORTHAND_RESETS.end(),
                   [&](const ShorthandResets& row) { return row.shorthand == shorthand; });
  if (resets == SHORTHAND_RESETS.end() || window.empty()) return false;
  // One important declaration is enough to ask for important redeclarations, since a normal one
  // could not override an important reset.
  const bool important = std::any_of(window.begin(), window.end(),
                                     [](const SimpleDeclarationSlice& d) { return d.important; });
  const uint32_t window_last = window.back().index;
  return std::all_of(resets->others.begin(), resets->others.end(), [&](std::string_view longhand) {
    // The dereference holds because the names in `others` are the ones RESET_LONGHANDS was built
    // from.
    const std::size_t slot = *reset_longhand_slot(longhand);
    const uint32_t last = important ? index().last_important[slot] : index().last[slot];
    // NOT_DECLARED is the largest uint32_t and would pass the "later" comparison, so it is
    // excluded first. With a window ending at ordinal 7, a last declaration at 9 counts and one at
    // 3 does not.
    return last != NOT_DECLARED && last > window_last;
  });
}

}  // namespace zavel_transform_passes::domains::shorthand_resets
