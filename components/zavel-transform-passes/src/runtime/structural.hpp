// The structural lane: the twenty-one passes that edit the transform IR
// through IR transactions. Each has one row in the dispatch table (its
// messages and its reachability guarantee); its runner checks the pass's
// own preconditions, calls the pass's IR entry point and turns the answer
// into a decision draft. The entry points belong to the pass domains and
// are bound to their passes through a binding table, one row per pass; a
// pass whose entry point is not bound has no lane yet. The table, its lookup
// and the default bindings are read out of the one row per pass of
// `bindings.hpp`.
//
// Invariant: runners never fail; a refusal is a draft. A runner edits only
// the IR it is handed, and only through its entry point, whose IR
// transactions leave the IR untouched when they fail; whether a committed
// edit stays is the executor's decision.
#pragma once

#include "zavel-abstract-value/src/domain.hpp"
#include "zavel-parser/src/closed_world/contract.hpp"
#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/lib.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-passes/src/helpers/ir_transaction.hpp"
#include "zavel-transform-passes/src/model.hpp"
#include "zavel-transform-passes/src/runtime/dispatch.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::runtime::structural {

using helpers::ir_transaction::IrHelperResult;
using model::FactPrecision;
using model::SupportsTargetCapabilityV0;
using model::TransformClassNameRewriteV0;
using model::TransformCssModuleComposesResolutionV0;
using model::TransformDesignTokenRouteV0;
using model::TransformExecutionContextV0;
using model::TransformImportInlineV0;
using model::TransformSemanticRemovalCandidate;
using zavel_parser::closed_world::contract::ClosedWorldBundleV0;
using zavel_syntax::StyleDialect;
using zavel_transform_cst::TransformPassKind;
using zavel_transform_cst::transform_ir::TransformIrV0;

/// What reachability evidence a pass needs. A floor of 0 to 3 is the least
/// precise `FactPrecision` it accepts (the tree-shaking passes); 4 marks a
/// pass that removes or folds only what is statically decided, 5 one that
/// needs accepted flatten obligations, 6 one that prunes nothing.
struct TransformStructuralGuaranteeV0 {
  std::string_view statement{};
  TransformPassKind kind = TransformPassKind::RuleDeduplication;
  uint8_t floor = 6;
  bool operator==(const TransformStructuralGuaranteeV0&) const = default;
};

/// One row of the structural dispatch table.
struct TransformStructuralDispatchRowV0 {
  TransformStructuralGuaranteeV0 guarantee{};
  std::string_view applied_detail{};
  std::string_view rejected_detail{};
  constexpr TransformPassKind kind() const { return guarantee.kind; }
};

/// The twenty-one rows, in kind order.
std::span<const TransformStructuralDispatchRowV0> structural_dispatch_table();

/// The row of `kind`; null for a pass outside the lane.
const TransformStructuralDispatchRowV0* structural_dispatch_row(TransformPassKind kind);

/// The four reachable-name lists of closed-world evidence.
struct TransformClosedWorldNameListsV0 {
  std::vector<std::string> class_names{};
  std::vector<std::string> keyframe_names{};
  std::vector<std::string> value_names{};
  std::vector<std::string> custom_property_names{};
  bool operator==(const TransformClosedWorldNameListsV0&) const = default;
};

/// What a runner hands its entry point besides the IR: the dialect and
/// the inputs of its pass (the rest empty).
struct StructuralEntryInputV0 {
  StyleDialect dialect = StyleDialect::Css;
  std::span<const TransformImportInlineV0> import_inlines{};
  std::span<const TransformCssModuleComposesResolutionV0> composes_resolutions{};
  std::span<const TransformDesignTokenRouteV0> design_token_routes{};
  std::span<const TransformClassNameRewriteV0> class_name_rewrites{};
  const SupportsTargetCapabilityV0* supports_target_capability = nullptr;
  bool drop_dark_mode_media_queries = false;
  bool closed_bundle = false;
  std::span<const std::string> class_names{};
  std::span<const std::string> keyframe_names{};
  std::span<const std::string> value_names{};
  std::span<const std::string> custom_property_names{};
};

/// An entry point's answer: its mutation count, and for a tree-shaking pass
/// what it removed (then the count is their number).
struct StructuralEntryAnswerV0 {
  uint64_t mutation_count = 0;
  std::vector<TransformSemanticRemovalCandidate> removals{};
};

/// A pass's IR entry point: edits `ir` through IR transactions, or refuses
/// and leaves it untouched.
using StructuralEntryPoint = IrHelperResult<StructuralEntryAnswerV0> (*)(
    TransformIrV0& ir, const StructuralEntryInputV0& input);

/// The composes resolutions that apply to `ir`: `given` and those its own
/// composes declarations give.
using ComposesResolutionCollector = std::vector<TransformCssModuleComposesResolutionV0> (*)(
    const TransformIrV0& ir, StyleDialect dialect,
    std::span<const TransformCssModuleComposesResolutionV0> given);

/// Whether the entry point of a pass is sure to find nothing to edit in the
/// IR `text` lowers to in `dialect`, told without lowering it (from the
/// text's tokens, say); false whenever it cannot be sure. Given only to a
/// pass whose runner has no precondition and carries nothing over, so that
/// such an answer stands for the whole run: a no-change draft, the IR as it
/// was.
using StructuralNoEditScreen = bool (*)(std::string_view text, StyleDialect dialect);

/// Binds one pass to its entry point and, when it has one, to the screen
/// that speaks for that entry point.
struct StructuralEntryBindingV0 {
  TransformPassKind kind = TransformPassKind::RuleDeduplication;
  StructuralEntryPoint entry = nullptr;
  StructuralNoEditScreen finds_no_edit = nullptr;
};

/// The entry points bound so far and the composes collector (none: the
/// resolutions given are all that apply).
struct StructuralOperationsV0 {
  std::span<const StructuralEntryBindingV0> entries{};
  ComposesResolutionCollector composes_resolutions = nullptr;

  /// The binding of `kind`; null when none is.
  const StructuralEntryBindingV0* binding_for(TransformPassKind kind) const;
};

/// The @media, @supports and @container evaluations, import-inline, CSS
/// Modules class hashing and composes resolution (with the composes
/// collector of the registry), the class and @value tree shaking,
/// design-token routing and nesting unwrap.
StructuralOperationsV0 default_structural_operations();

/// What the executor hands a runner.
struct TransformStructuralRunInputV0 {
  /// Replaces the class names of the closed-world evidence when given.
  const std::vector<std::string>* reachable_class_names = nullptr;
  std::string_view pass_id{};
  uint64_t input_byte_len = 0;
  const ClosedWorldBundleV0* closed_world = nullptr;
  /// Replaces each list of the bundle when given.
  const TransformClosedWorldNameListsV0* closed_world_override = nullptr;
  TransformStructuralGuaranteeV0 guarantee{};
  TransformIrV0* ir = nullptr;
  const TransformExecutionContextV0* context = nullptr;
  FactPrecision precision = FactPrecision::Unknown;
  StyleDialect dialect = StyleDialect::Css;
};

/// The draft `run_structural_pass` makes for the pass of `row` when its
/// entry point edits nothing in an IR whose text is `byte_len` bytes: no
/// change for want of a mutation.
dispatch::TransformDecisionDraftV0
unedited_structural_draft(const TransformStructuralDispatchRowV0& row, std::string_view pass_id,
                          uint64_t byte_len);

/// Runs the pass of `row` through `entry`: its preconditions first (a
/// missing input blocks it), then the entry point, whose count makes an
/// applied or no-change draft and whose refusal a rejected one. The IR-kept
/// flag is set whenever the entry point succeeds, except for class hashing,
/// which keeps only an edit that changed something.
dispatch::TransformPassDispatchResultV0
run_structural_pass(const TransformStructuralDispatchRowV0& row, StructuralEntryPoint entry,
                    ComposesResolutionCollector composes_resolutions,
                    const TransformStructuralRunInputV0& input);

/// The precision a run works with: the evidence's own (with a bundle exact
/// when exact is requested, else conservative; without one heuristic when
/// the context names any reachable name, else unknown), or the requested
/// one when that is less precise.
FactPrecision classify_transform_reachability_precision(const TransformExecutionContextV0& context,
                                                        bool bundle_given,
                                                        std::optional<FactPrecision> requested);

}  // namespace zavel_transform_passes::runtime::structural
