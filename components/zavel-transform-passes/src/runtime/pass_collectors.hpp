// What the verification of a rewrite reads of the structural and
// token-window passes: how a nested selector expands, the semantic facts of
// CSS Modules @value and custom properties, what a tree-shaking pass would
// remove, and the proof candidates of the passes that rewrite only under a
// cascade proof. The readers belong to the pass domains; the runtime reaches
// them through one record of bound functions, as it reaches the passes
// through their binding tables, so that tests bind fakes and a domain that
// lands binds its reader in one place.
//
// Invariant: every reader is pure and only reads the text or IR it is
// given; an unbound reader (null) answers nothing (no expansion, no facts,
// no removals, no candidates), which the verification treats as the
// conservative answer.
#pragma once

#include "zavel-cascade-proof/src/lib.hpp"
#include "zavel-cascade/src/proofs.hpp"
#include "zavel-cascade/src/supports.hpp"
#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-egraph/src/witnesses.hpp"
#include "zavel-transform-passes/src/domains/cascade_flatten.hpp"
#include "zavel-transform-passes/src/domains/shorthand.hpp"
#include "zavel-transform-passes/src/domains/static_eval.hpp"
#include "zavel-transform-passes/src/pass/records.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::runtime::pass_collectors {

using model::TransformSemanticRemovalCandidate;
using zavel_cascade::supports::SupportsTargetCapabilityV0;
using zavel_syntax::StyleDialect;
using zavel_transform_cst::transform_ir::TransformIrV0;

/// One semantic fact of a sheet that is no declaration of a rule: a kind
/// label, the subject it is about, its detail text and its source span.
struct TransformSemanticFactV0 {
  std::string kind_label{};
  std::string subject{};
  std::string detail{};
  uint64_t start = 0;
  uint64_t end = 0;  // exclusive
  bool operator==(const TransformSemanticFactV0&) const = default;
};

using domains::cascade_flatten::LayerFlattenProofCandidateV0;
using domains::cascade_flatten::LayerInversionBundleCandidateV0;
using domains::cascade_flatten::ScopeFlattenProofCandidateV0;
using domains::shorthand::LonghandMergeProofCandidateV0;
using domains::static_eval::StaticSupportsProofCandidateV0;
using zavel_transform_egraph::witnesses::StaleVendorPrefixCandidateCollector;
using zavel_transform_egraph::witnesses::StaleVendorPrefixRemovalProofCandidateV0;

using NestedSelectorExpansion = std::optional<std::string> (*)(std::string_view outer,
                                                               std::string_view inner);
using IrFactCollector = std::vector<TransformSemanticFactV0> (*)(const TransformIrV0& ir,
                                                                 StyleDialect dialect);
using KeyframeRemovalCollector = std::vector<TransformSemanticRemovalCandidate> (*)(
    const TransformIrV0& ir, std::span<const std::string> keyframe_names,
    std::span<const std::string> class_names);
/// For @value (the reachable @value names) and custom properties (the
/// reachable custom property names).
using NamedReplacementCollector = std::vector<TransformSemanticRemovalCandidate> (*)(
    const TransformIrV0& ir, StyleDialect dialect, std::span<const std::string> reachable_names,
    std::span<const std::string> keyframe_names, std::span<const std::string> class_names);
using ReferencedKeyframeNamesCollector = std::optional<std::vector<std::string>> (*)(
    const TransformIrV0& ir, std::span<const std::string> class_names);

/// The readers bound for an execution; see the file comment.
struct TransformPassCollectorsV0 {
  /// The inner selector expanded against the outer one as one flat selector
  /// list, none when it cannot be.
  NestedSelectorExpansion expand_nested_selector = nullptr;
  IrFactCollector css_modules_value_semantic_facts = nullptr;
  IrFactCollector css_custom_property_semantic_facts = nullptr;
  KeyframeRemovalCollector tree_shake_keyframe_removals = nullptr;
  NamedReplacementCollector tree_shake_value_replacements = nullptr;
  NamedReplacementCollector tree_shake_custom_property_replacements = nullptr;
  ReferencedKeyframeNamesCollector referenced_keyframe_names = nullptr;

  std::vector<LonghandMergeProofCandidateV0> (*longhand_merge_candidates)(
      std::string_view source, StyleDialect dialect) = nullptr;
  const StaleVendorPrefixCandidateCollector* stale_vendor_prefixes = nullptr;
  std::vector<ScopeFlattenProofCandidateV0> (*scope_flatten_candidates)(
      std::string_view source, StyleDialect dialect) = nullptr;
  std::vector<ScopeFlattenProofCandidateV0> (*scope_flatten_candidates_from_ir)(
      const TransformIrV0& ir) = nullptr;
  /// The last argument is the closed-bundle witness flag.
  std::vector<LayerFlattenProofCandidateV0> (*layer_flatten_candidates)(
      std::string_view source, StyleDialect dialect, bool closed_bundle) = nullptr;
  std::vector<LayerFlattenProofCandidateV0> (*layer_flatten_candidates_from_ir)(
      const TransformIrV0& ir, bool closed_bundle) = nullptr;
  std::vector<LayerInversionBundleCandidateV0> (*layer_inversion_candidates)(
      std::string_view source, StyleDialect dialect) = nullptr;
  std::vector<LayerInversionBundleCandidateV0> (*layer_inversion_candidates_from_ir)(
      const TransformIrV0& ir) = nullptr;
  std::vector<StaticSupportsProofCandidateV0> (*static_supports_candidates)(
      std::string_view source, StyleDialect dialect,
      const std::optional<SupportsTargetCapabilityV0>& capability) = nullptr;
  std::vector<StaticSupportsProofCandidateV0> (*static_supports_candidates_from_ir)(
      const TransformIrV0& ir,
      const std::optional<SupportsTargetCapabilityV0>& capability) = nullptr;
};

/// The readers landed so far: the nested-selector expansion of
/// nesting-unwrap, the @value facts and tree-shake-value removals, the
/// longhand-merge and stale vendor-prefix candidates, the flatten and
/// layer-inversion candidates and the static @supports candidates, each
/// of both kinds. Immutable, any thread.
const TransformPassCollectorsV0& default_transform_pass_collectors();

}  // namespace zavel_transform_passes::runtime::pass_collectors
