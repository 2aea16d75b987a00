// ICSS ":export" rules as custom-property readers: the entries a CSS Module
// exports, and whether the closed style world asks for one by name.
// Threading: pure functions; the IR belongs to the caller's thread.
#pragma once

#include "zavel-transform-cst/src/transform_ir.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::custom_property_icss {

using zavel_transform_cst::transform_ir::TransformIrV0;

/// One entry of an ":export" rule.
struct CustomPropertyIcssExportDeclaration {
  std::string name{};  // as its declaration view names it
  std::string value{};
  uint64_t start = 0;  // its declaration node's span
  uint64_t end = 0;
  bool operator==(const CustomPropertyIcssExportDeclaration&) const = default;
};

/// One flat style rule whose trimmed selector is ":export" (ASCII case
/// folded) with at least one entry.
struct CustomPropertyIcssExportRule {
  std::vector<CustomPropertyIcssExportDeclaration> declarations{};
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const CustomPropertyIcssExportRule&) const = default;
};

/// The export rules of `ir`, sorted by (start, end).
std::vector<CustomPropertyIcssExportRule>
collect_custom_property_icss_export_rules_from_ir(const TransformIrV0& ir);

/// Whether `name` is one of `reachable_names`: byte for byte, or once both
/// are trimmed and each side of at least two bytes has lost a leading "--"
/// (so "primary" matches "--primary").
bool custom_property_icss_export_is_reachable(std::string_view name,
                                              std::span<const std::string> reachable_names);

}  // namespace zavel_transform_passes::domains::custom_property_icss
