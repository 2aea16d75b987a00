// The CSS property metadata the cascade needs to compute a value: one row per
// property of the pinned specification data (whether it is inherited, what
// its initial value is, its longhands and where it is defined), and the
// longhands of the box shorthands.
//
// Invariants: the rows are sorted by name in ascending byte order and their
// names are unique; the table is compiled into the program (generated at build
// time by scripts/gen-webref-tables from the pinned package and the
// reviewed inputs in components/zavel-cascade/data/, which fail the build on
// any difference from the pinned tallies). Every view points into static
// storage and lives as long as the process. Names are compared byte for byte:
// nothing here folds case.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zavel_cascade::properties {

/// Whether a property inherits by default.
enum class PropertyInheritance : uint8_t { NotInherited = 0, Inherited = 1, Unknown = 2 };

/// One property of the table. The optional texts are the specification's own
/// entries, absent where it gives none; `initial_value` is what the computed
/// value of "initial" uses and may differ from `initial_text` (see
/// `compatibility_note`).
struct CssPropertyMetadata {
  std::string_view name{};
  std::string_view canonical_name{};              // equal to `name`
  std::string_view specification_link{};          // the definition in its specification
  std::span<const std::string_view> longhands{};  // specification order; empty unless a shorthand
  std::string_view boundary{};                    // "in-boundary" or "forward-tier"
  std::string_view source{};                      // why the row is in or out of the boundary
  std::string_view value_grammar{};               // empty where the specification gives none
  std::optional<std::string_view> inherited_text{};
  std::optional<std::string_view> initial_text{};
  std::optional<std::string_view> initial_value{};
  std::optional<std::string_view> applies_to{};
  std::optional<std::string_view> percentages{};
  std::optional<std::string_view> computed_value_text{};
  std::optional<std::string_view> animation_type{};
  std::optional<std::string_view> legacy_alias_of{};  // the standard property an alias stands for
  std::optional<std::string_view> compatibility_note{};
  PropertyInheritance inheritance = PropertyInheritance::Unknown;
};

/// Every row, sorted by name. Defined by the generated source.
std::span<const CssPropertyMetadata> css_property_metadata_rows();

/// The row named exactly `name` (byte for byte, no case folding), or null.
const CssPropertyMetadata* css_property_metadata_for_property(std::string_view name);

/// The four longhands of a box shorthand in the order top, right, bottom,
/// left: "margin", "padding", "border-color", "border-style", "border-width",
/// "scroll-margin" and "scroll-padding". None for any other name, including
/// these in other letter case and "border" itself.
std::optional<std::array<std::string_view, 4>>
box_shorthand_longhands_v0(std::string_view property);

}  // namespace zavel_cascade::properties
