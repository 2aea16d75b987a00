// Winner equality: for every element shape and property that a rewrite
// touched, the cascade winner before and after it, with the cascade model,
// and whether it stayed the same, changed, or cannot be told, and why. A
// pair whose candidates sit under @media, @supports or @container is also
// compared as a guarded winner function over those conditions.
//
// Layer ranks live in the cascade key as 32-bit values: a layered normal
// declaration ranks by its layer ordinal, a layered important one by
// (2^32 - 1) - ordinal, an unlayered normal one 2^31 - 1 and an unlayered
// important one 2^31, so that the first layer's important declarations beat
// every other important declaration and unlayered normal ones beat every
// layered normal one. The key's field is signed; a rank is stored by its
// bits, which keeps the order within every cascade level, since the ranks
// of one level are all below 2^31 (normal) or all at or above it
// (important), and levels are compared before ranks.
//
// Invariant: pure apart from reporting each ranking to the cascade census.
// Every undecidable point becomes an absence with its axis and reason;
// nothing fails. Only candidates that a mutation span overlaps, or that lie
// in a block whose prelude it overlaps, make pairs, and each pair reads only
// the candidates of its property.
#pragma once

#include "zavel-semantic/src/types.hpp"
#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/lib.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-passes/src/model.hpp"
#include "zavel-transform-passes/src/runtime/semantic_preservation.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zavel_transform_passes::runtime::winner_equality {

using model::TransformCascadeEnvironmentV0;
using model::TransformProvenanceMutationSpanV0;
using model::TransformSemanticGuaranteeTierV0;
using model::TransformWinnerEqualityAbsenceV0;
using model::TransformWinnerEqualityAxisV0;
using model::TransformWinnerEqualityObligationV0;
using model::TransformWinnerEqualityWitnessV0;
using semantic_preservation::SemanticDeclarationCandidateV0;
using semantic_preservation::SemanticObservationScopeV0;
using zavel_semantic::types::StyleLayerIndexV0;
using zavel_syntax::StyleDialect;
using zavel_transform_cst::TransformPassKind;
using zavel_transform_cst::transform_ir::TransformIrV0;

/// What one evaluation found.
struct TransformWinnerEqualityEvaluationV0 {
  /// "winnerEqualityObserved" with the driven axes, or "absent" with reasons.
  TransformSemanticGuaranteeTierV0 tier{};
  /// One per affected pair, in pair-key order.
  std::vector<TransformWinnerEqualityObligationV0> obligations{};
  /// The reasons of every "absent" observation, in obligation order.
  std::vector<TransformWinnerEqualityAbsenceV0> absences{};
  bool operator==(const TransformWinnerEqualityEvaluationV0&) const = default;
};

/// What the evaluation knows of its run besides the two IRs.
struct TransformWinnerEqualityContextV0 {
  const TransformCascadeEnvironmentV0* environment = nullptr;
  SemanticObservationScopeV0 input_scope{};
  SemanticObservationScopeV0 output_scope{};
};

/// One side of a rewrite: its IR, the observation candidates of that IR
/// under that side's scope, and its layer order when already known (null:
/// read from the IR's source when a declaration needs its layer).
struct WinnerEqualitySideV0 {
  const TransformIrV0* ir = nullptr;
  std::span<const SemanticDeclarationCandidateV0> candidates{};
  const StyleLayerIndexV0* layer_order = nullptr;
};

/// Compares the winners of every pair that `spans` touched, from the
/// candidates of each side's IR under its scope.
TransformWinnerEqualityEvaluationV0 evaluate_transform_winner_equality(
    TransformPassKind kind, const TransformIrV0& input, const TransformIrV0& output,
    std::span<const TransformProvenanceMutationSpanV0> spans, StyleDialect dialect,
    const TransformWinnerEqualityContextV0& context,
    const semantic_preservation::TransformPassCollectorsV0& collectors =
        pass_collectors::default_transform_pass_collectors());

/// How a pair finds the candidates it weighs: through an index of what an
/// element needs for each selector to match it, or, for a test that checks
/// the index against the plain reading, by asking the selector matcher about
/// every candidate of its property. Both give the same records.
enum class WinnerCandidateSearchV0 : uint8_t { Indexed, EveryCandidate };

/// The same from candidates already at hand (the executor's semantic check
/// made them): what a pass that touched one rule pays is its pairs, and
/// each pair the candidates that may match its element.
TransformWinnerEqualityEvaluationV0 evaluate_transform_winner_equality_of_sides(
    TransformPassKind kind, const WinnerEqualitySideV0& input, const WinnerEqualitySideV0& output,
    std::span<const TransformProvenanceMutationSpanV0> spans, StyleDialect dialect,
    const TransformCascadeEnvironmentV0* environment,
    WinnerCandidateSearchV0 search = WinnerCandidateSearchV0::Indexed);

/// The axes a strict run requires of `kind`, from its observation contract:
/// axis codes 1, 7, 8 and 10 among the touched and preserved axes give
/// cascade level, layer rank, specificity and source order, witness code 9
/// gives scope proximity; in axis order.
std::vector<TransformWinnerEqualityAxisV0> strict_required_winner_axes(TransformPassKind kind);

/// The driven winner axes of the cascade census, as winner-equality axes,
/// in census order.
std::vector<TransformWinnerEqualityAxisV0> driven_winner_equality_axes();

/// The layer rank of a declaration of layer ordinal `ordinal` (none:
/// unlayered); see the file comment.
uint32_t winner_layer_rank(std::optional<uint32_t> ordinal, bool important);

/// Same winner id, property and value, and equal level, layer rank, scope
/// proximity, specificity and module rank; the source order is not
/// compared, so a rewrite that only moves the winning rule keeps it equal.
bool winner_witnesses_are_observationally_equal(const TransformWinnerEqualityWitnessV0& a,
                                                const TransformWinnerEqualityWitnessV0& b);

/// {axis, winnerChanged} for every axis of `axes` on which the two proofs
/// differ when the winners are the same declaration, and for every axis of
/// `axes` otherwise (also when they differ on none).
std::vector<TransformWinnerEqualityAbsenceV0>
winner_difference_absences(const TransformWinnerEqualityWitnessV0& a,
                           const TransformWinnerEqualityWitnessV0& b,
                           std::span<const TransformWinnerEqualityAxisV0> axes);

/// Sorts `absences` stably by axis name, reason name and the reason's
/// fields as text, and drops adjacent repeats.
void canonicalize_winner_absences(std::vector<TransformWinnerEqualityAbsenceV0>& absences);

}  // namespace zavel_transform_passes::runtime::winner_equality
