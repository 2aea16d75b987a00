// What the passes that prune under a closed style world ask about its rules:
// which @keyframes rules an IR holds, which keyframe names its kept rules
// use, and whether a rule is kept for the reachable class names. The
// default answers as the passes that remove rules do: a rule is judged by
// its reachable owner classes (the class tree shaking's own answer), and
// the keyframes rules and references are those the keyframes tree shaking
// reads.
//
// Threading: implementations are immutable and may be asked from any thread.
#pragma once

#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-passes/src/domains/keyframes.hpp"
#include "zavel-transform-passes/src/helpers/rules.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zavel_transform_passes::domains::closed_world_rules {

using helpers::rules::SimpleRuleSlice;
using keyframes::KeyframesRuleSlice;
using zavel_transform_cst::transform_ir::TransformIrV0;

/// A ":local" or ":global" rule of a CSS Module, whose body scopes the rules
/// inside it. Offsets are bytes of the IR source.
struct CssModulesScopeWrapperRule {
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t body_start = 0;  // just after the "{"
  uint64_t body_end = 0;    // the "}"
  bool global = false;
  bool operator==(const CssModulesScopeWrapperRule&) const = default;
};

/// The questions, asked of one IR at a time.
class ClosedWorldRuleQueries {
public:
  virtual ~ClosedWorldRuleQueries() = default;

  /// The live @keyframes rules of `ir`, in source order.
  virtual std::vector<KeyframesRuleSlice>
  collect_keyframes_rules_from_ir(const TransformIrV0& ir) const = 0;

  /// The keyframe names that the rules kept for `reachable_class_names` use
  /// in "animation-name" and "animation"; none when that cannot be told.
  virtual std::optional<std::vector<std::string>> collect_referenced_keyframe_names_from_ir(
      const TransformIrV0& ir, std::span<const std::string> reachable_class_names) const = 0;

  /// Whether `rule` is kept in the closed style world: `wrappers` are the
  /// scope wrapper rules of its IR, ordered by start and end.
  virtual bool rule_slice_matches_reachable_class_context(
      const SimpleRuleSlice& rule, std::span<const CssModulesScopeWrapperRule> wrappers,
      std::span<const std::string> reachable_class_names) const = 0;
};

/// The answers described above; lives for the whole program.
const ClosedWorldRuleQueries& default_closed_world_rule_queries();

}  // namespace zavel_transform_passes::domains::closed_world_rules
