// The cascade proof obligations of the six passes that rewrite only where a
// cascade argument shows that no winner changes (shorthand-combining,
// stale-prefix-removal, scope-flatten, layer-flatten, supports-static-eval,
// dead-supports-branch-removal): one obligation per candidate rewrite, with
// what had to be proved, whether it holds and why not, its canonical solver
// input, that input's entry in the embedded discharge ledger, ledger-backed
// discharge evidence where the ledger settles it, and the proof itself.
//
// Invariant: pure apart from reading the embedded ledger; nothing fails. An
// obligation that cannot be discharged says so with accepted false and its
// blocked reason; refusing the pass is the executor's business. Every proof
// is asked of the built-in stub solver backend.
#pragma once

#include "zavel-cascade-proof/src/lib.hpp"
#include "zavel-cascade/src/proofs.hpp"
#include "zavel-cascade/src/supports.hpp"
#include "zavel-parser/src/closed_world/contract.hpp"
#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/lib.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-passes/src/model.hpp"
#include "zavel-transform-passes/src/runtime/pass_collectors.hpp"
#include "zavel-transform-passes/src/runtime/text_local.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::runtime::cascade_proof {

using model::TransformCascadeProofObligationReportV0;
using model::TransformCascadeProofObligationV0;
using model::TransformDischargeEvidenceV0;
using model::TransformExecutionContextV0;
using pass_collectors::TransformPassCollectorsV0;
using zavel_cascade_proof::CanonicalSmtInputV0;
using zavel_cascade_proof::CascadeSMTProofV0;
using zavel_parser::closed_world::contract::ClosedWorldBundleV0;
using zavel_syntax::StyleDialect;
using zavel_transform_cst::TransformPassKind;
using zavel_transform_cst::transform_ir::TransformIrV0;

/// The obligations of `kind` over the candidates the collectors find by
/// lexing `source`; only the presence of `bundle` is read. None for a pass
/// outside the six.
std::vector<TransformCascadeProofObligationV0> collect_cascade_proof_obligations_for_pass_input(
    std::string_view pass_id, TransformPassKind kind, std::string_view source, StyleDialect dialect,
    const TransformExecutionContextV0& context, const ClosedWorldBundleV0* bundle,
    const TransformPassCollectorsV0& collectors =
        pass_collectors::default_transform_pass_collectors());

/// Whether the obligations of `kind` that `collectors` would find in a text
/// are made of the candidates the pass's own step reads there: for
/// stale-prefix-removal and shorthand-combining, when `collectors` binds the
/// default reader of their candidates, which is the one the step calls.
bool pass_step_reads_collected_candidates(TransformPassKind kind,
                                          const TransformPassCollectorsV0& collectors);

/// The obligations of `candidates`, those of one pass input, as
/// `collect_cascade_proof_obligations_for_pass_input` makes them of the
/// candidates its collectors find there: shorthand merges first, then stale
/// prefixes (one pass has only one of the two).
std::vector<TransformCascadeProofObligationV0>
cascade_proof_obligations_of_candidates(std::string_view pass_id,
                                        const text_local::TextLocalProofCandidatesV0& candidates);

/// The same over the candidates found in `ir`; the flatten and @supports
/// passes only.
std::vector<TransformCascadeProofObligationV0> collect_cascade_proof_obligations_for_ir_pass_input(
    std::string_view pass_id, TransformPassKind kind, const TransformIrV0& ir,
    const TransformExecutionContextV0& context, const ClosedWorldBundleV0* bundle,
    const TransformPassCollectorsV0& collectors =
        pass_collectors::default_transform_pass_collectors());

/// Gives the IR to read, which it may lower on the call; called on the
/// caller's thread before the collection returns, and never kept.
using IrReader = std::function<const TransformIrV0&()>;

/// The same, asking `read_ir` for the IR only when a collector bound for
/// `kind` reads it: a caller whose text is not lowered yet lowers it for
/// none of the others (no pass outside the flatten and @supports passes,
/// "layer-flatten" without a bundle, a pass none of whose IR collectors is
/// bound) and gets the obligations the IR would give.
std::vector<TransformCascadeProofObligationV0> collect_cascade_proof_obligations_for_ir_pass_input(
    std::string_view pass_id, TransformPassKind kind, const IrReader& read_ir,
    const TransformExecutionContextV0& context, const ClosedWorldBundleV0* bundle,
    const TransformPassCollectorsV0& collectors);

/// The report of an execution's obligations, in the order given.
TransformCascadeProofObligationReportV0
summarize_cascade_proof_obligations(std::vector<TransformCascadeProofObligationV0> obligations);

/// A canonical input and whether it is discharged: no term starts with
/// "unknown:" and no requirement term is false.
struct ClassifiedCanonicalInputV0 {
  bool discharged = false;
  CanonicalSmtInputV0 input{};
  bool operator==(const ClassifiedCanonicalInputV0&) const = default;
};

ClassifiedCanonicalInputV0 classify_canonical_requirements_v0(CanonicalSmtInputV0 input);

/// The evidence that the discharge ledger settles `proof`: its cell matched
/// and accepted, with a boundedness, and the proof's evidence node a
/// ledger-backed discharge in its evidence graph. None otherwise.
std::optional<TransformDischargeEvidenceV0>
ledger_backed_discharge_evidence(const CascadeSMTProofV0& proof);

/// The same for a layer-flatten inversion verdict.
std::optional<TransformDischargeEvidenceV0> ledger_backed_discharge_evidence(
    const zavel_cascade_proof::LayerFlattenInversionVerdictV0& verdict);

// -- One obligation per candidate ----------------------------------------------------

/// Unwrapping an @layer block: proved as if it had no peer layers, since
/// the closed bundle orders those.
TransformCascadeProofObligationV0
layer_obligation(std::string_view pass_id, uint64_t start, uint64_t end,
                 zavel_cascade::proofs::LayerFlattenInputV0 input,
                 const zavel_cascade::proofs::LayerFlattenProofV0& proof);

/// Flattening layers whose declarations compete for one property.
TransformCascadeProofObligationV0 layer_inversion_obligation(
    std::string_view pass_id, uint64_t start, uint64_t end,
    std::span<const zavel_cascade_proof::LayerInversionDeclarationV0> declarations);

/// "layer-flatten" without a closed-world bundle: one unaccepted obligation
/// without span.
std::vector<TransformCascadeProofObligationV0>
layer_flatten_missing_bundle_obligation(std::string_view pass_id);

TransformCascadeProofObligationV0
scope_obligation(std::string_view pass_id, uint64_t start, uint64_t end,
                 zavel_cascade::proofs::ScopeFlattenInputV0 input,
                 const zavel_cascade::proofs::ScopeFlattenProofV0& proof);

/// Accepted when the witness decided the condition, true or false.
TransformCascadeProofObligationV0
supports_obligation(std::string_view pass_id, uint64_t start, uint64_t end,
                    const zavel_cascade::supports::StaticSupportsEvalWitnessV0& witness);

TransformCascadeProofObligationV0
shorthand_obligation(std::string_view pass_id, uint64_t start, uint64_t end,
                     std::string_view shorthand_property,
                     std::span<const std::string> longhand_properties,
                     std::span<const zavel_cascade::proofs::BoxLonghandInputV0> longhands,
                     const zavel_cascade::proofs::ShorthandCombinationProofV0& proof);

/// Always accepted: the collector found an exact unprefixed peer.
TransformCascadeProofObligationV0 stale_prefix_removal_obligation(
    std::string_view pass_id, uint64_t start, uint64_t end, std::string_view prefixed_property,
    std::string_view unprefixed_property, std::string_view value, bool important);

}  // namespace zavel_transform_passes::runtime::cascade_proof
