// Test support: closed-world rule queries with set answers. A rule is kept
// when it has no owner class or one of its owner classes is reachable; the
// keyframes references are whatever the test sets.
#pragma once

#include "zavel-transform-passes/src/domains/closed_world_rules.hpp"
#include "zavel-transform-passes/src/domains/keyframes.hpp"
#include "zavel-transform-passes/src/helpers/selectors.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace zavel_transform_passes::fakes {

class FakeClosedWorldRuleQueries final
    : public domains::closed_world_rules::ClosedWorldRuleQueries {
public:
  using KeyframesRuleSlice = domains::closed_world_rules::KeyframesRuleSlice;
  using CssModulesScopeWrapperRule = domains::closed_world_rules::CssModulesScopeWrapperRule;
  using TransformIrV0 = zavel_transform_cst::transform_ir::TransformIrV0;

  /// The answer about keyframe references; none by default.
  std::optional<std::vector<std::string>> referenced_keyframes{};

  std::vector<KeyframesRuleSlice>
  collect_keyframes_rules_from_ir(const TransformIrV0& ir) const override {
    return domains::keyframes::collect_keyframes_rules_from_ir(ir);
  }

  std::optional<std::vector<std::string>>
  collect_referenced_keyframe_names_from_ir(const TransformIrV0&,
                                            std::span<const std::string>) const override {
    return referenced_keyframes;
  }

  bool rule_slice_matches_reachable_class_context(
      const helpers::rules::SimpleRuleSlice& rule, std::span<const CssModulesScopeWrapperRule>,
      std::span<const std::string> reachable_class_names) const override {
    const auto owners = helpers::selectors::selector_list_owner_class_names(rule.selector);
    if (!owners) return true;
    return std::ranges::any_of(*owners, [&](const std::string& owner) {
      return std::ranges::find(reachable_class_names, owner) != reachable_class_names.end();
    });
  }
};

}  // namespace zavel_transform_passes::fakes
