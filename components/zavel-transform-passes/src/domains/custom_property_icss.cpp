/*
 * Gathers the entries of ":export" rules from the IR and tests whether an exported name is wanted.
 * The collector builds one declaration index, then walks the flat rule views and asks the index
 * for what lies inside each matching block. The reachability test stands apart: it reads no IR and
 * compares names only.
 */
#include "zavel-transform-passes/src/domains/custom_property_icss.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/domains/css_modules_composes.hpp"
#include "zavel-transform-passes/src/domains/custom_property.hpp"

#include <algorithm>
#include <utility>

namespace zavel_transform_passes::domains::custom_property_icss {
namespace {

using zavel_syntax::keyword::CssKeywordText;
using zavel_syntax::utf8::trim_white_space;

// `name` trimmed, without the "--" it begins with when it has two bytes or
// more: an ICSS export names what a custom property names with that prefix.
std::string_view without_custom_property_prefix(std::string_view name) {
  std::string_view trimmed = trim_white_space(name);
  // Only one prefix goes: "----x" becomes "--x", and "--" alone becomes empty.
  if (trimmed.size() >= 2 && trimmed.starts_with("--")) trimmed.remove_prefix(2);
  return trimmed;
}

}  // namespace

std::vector<CustomPropertyIcssExportRule>
collect_custom_property_icss_export_rules_from_ir(const TransformIrV0& ir) {
  std::vector<CustomPropertyIcssExportRule> rules;
  const custom_property::CustomPropertyDeclarationIndex declarations(ir);
  for (const auto& view : css_modules_composes::collect_css_module_flat_rule_views_from_ir(ir)) {
    if (!CssKeywordText(trim_white_space(view.rule.selector)).equals(":export")) continue;
    // The recorded span is the whole rule's, while entries are looked up between its block bounds
    // only.
    CustomPropertyIcssExportRule rule{.start = view.rule.start, .end = view.rule.end};
    for (auto& declaration : declarations.between(view.rule.block_start, view.rule.block_end)) {
      rule.declarations.push_back({.name = std::move(declaration.name),
                                   .value = std::move(declaration.value),
                                   .start = declaration.start,
                                   .end = declaration.end});
    }
    // Nothing is sorted or merged here: rules keep the order of the views, and two ":export"
    // blocks stay two rules.
    if (!rule.declarations.empty()) rules.push_back(std::move(rule));
  }
  return rules;
}

bool custom_property_icss_export_is_reachable(std::string_view name,
                                              std::span<const std::string> reachable_names) {
  const std::string_view bare = without_custom_property_prefix(name);
  return std::ranges::any_of(reachable_names, [&](const std::string& reachable) {
    // Equal bytes would pass the second test too, so the first merely spares the trimming. Case
    // counts: "--Primary" does not match "primary".
    return reachable == name || without_custom_property_prefix(reachable) == bare;
  });
}

}  // namespace zavel_transform_passes::domains::custom_property_icss
