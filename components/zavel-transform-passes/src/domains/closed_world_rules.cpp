/*
 * Passes each closed-world question unchanged to the keyframes or reachability function that
 * decides it, so callers of the interface and direct callers of those functions get the same
 * answer.
 */
#include "zavel-transform-passes/src/domains/closed_world_rules.hpp"

#include "zavel-transform-passes/src/domains/keyframes.hpp"
#include "zavel-transform-passes/src/domains/reachability.hpp"

namespace zavel_transform_passes::domains::closed_world_rules {
namespace {

class DefaultClosedWorldRuleQueries final : public ClosedWorldRuleQueries {
public:
  std::vector<KeyframesRuleSlice>
  collect_keyframes_rules_from_ir(const TransformIrV0& ir) const override {
    return keyframes::collect_keyframes_rules_from_ir(ir);
  }

  // An absent result must stay distinct from an empty list: absent means the names cannot be told,
  // empty that no kept rule uses one.
  std::optional<std::vector<std::string>> collect_referenced_keyframe_names_from_ir(
      const TransformIrV0& ir, std::span<const std::string> reachable_class_names) const override {
    return keyframes::collect_referenced_keyframe_names_from_ir(ir, reachable_class_names);
  }

  // Nothing here sorts or checks `wrappers`; their order is the caller's duty.
  bool rule_slice_matches_reachable_class_context(
      const SimpleRuleSlice& rule, std::span<const CssModulesScopeWrapperRule> wrappers,
      std::span<const std::string> reachable_class_names) const override {
    return reachability::rule_slice_matches_reachable_class_context(rule, wrappers,
                                                                    reachable_class_names);
  }
};

}  // namespace

const ClosedWorldRuleQueries& default_closed_world_rule_queries() {
  // Built once on the first call, even if threads race to it; static storage keeps the returned
  // reference valid after the return.
  static const DefaultClosedWorldRuleQueries queries;
  return queries;
}

}  // namespace zavel_transform_passes::domains::closed_world_rules
