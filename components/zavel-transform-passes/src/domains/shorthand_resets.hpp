// The longhands that a shorthand resets beyond those its merge families read
// (`background` resets position, size, origin, clip and attachment; `border`
// resets border-image; `font` the other font-variant longhands and the
// reset-only font properties; `animation` the timeline, range and trigger;
// `transition` the behaviour), and one block's index of where it declares
// them. A merge into such a shorthand would reset what another rule sets for
// the same element, unless the block sets each of them again after the
// merged window.
//
// Invariant: pure; the index is built once per block in one pass over its
// declarations, so each check costs a look-up instead of a scan of the block.
#pragma once

#include "zavel-transform-passes/src/helpers/declarations.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zavel_transform_passes::domains::shorthand_resets {

using helpers::declarations::SimpleDeclarationSlice;

/// How many longhands the shorthands reset beyond their merge windows, all
/// shorthands together.
inline constexpr std::size_t RESET_LONGHAND_COUNT = 22;

/// What `ShorthandBlock` finds of a block: its background declarations, and
/// per reset longhand the ordinal of the last declaration of it and of the
/// last important one (`UINT32_MAX` for none).
struct ShorthandResetIndex {
  std::size_t background_declaration_count = 0;
  std::array<uint32_t, RESET_LONGHAND_COUNT> last{};
  std::array<uint32_t, RESET_LONGHAND_COUNT> last_important{};
};

/// The declarations of one block, and for each reset longhand the ordinal
/// of its last declaration in the block and of its last important one. The
/// index is built on the first question, since most blocks are never asked.
/// One thread at a time; borrows the declarations, which must outlive it and
/// carry their ordinals within the block (`index`).
class ShorthandBlock {
public:
  explicit ShorthandBlock(std::span<const SimpleDeclarationSlice> declarations)
      : declarations_(declarations) {}

  std::span<const SimpleDeclarationSlice> declarations() const { return declarations_; }

  /// How many declarations of the block are named "background" or
  /// "background-*".
  std::size_t background_declaration_count() const { return index().background_declaration_count; }

  /// Whether every longhand that `shorthand` resets beyond its merge window
  /// is declared again after `window` (declarations of this block), and as
  /// important when a declaration of the window is. False for a shorthand
  /// that resets nothing beyond its longhands, and for an empty window.
  bool resets_are_redeclared_later(std::string_view shorthand,
                                   std::span<const SimpleDeclarationSlice> window) const;

private:
  static constexpr uint32_t NOT_DECLARED = UINT32_MAX;

  using Index = ShorthandResetIndex;

  const Index& index() const;

  std::span<const SimpleDeclarationSlice> declarations_;
  mutable std::optional<Index> index_;
};

}  // namespace zavel_transform_passes::domains::shorthand_resets
