// The producer families as the resolver and the semantic evidence ask for
// them: the validated engine input reduced to what those consumers read, and
// an implementation of their producer interface that answers from the
// families' own records. The consumers sit below the producers, so they see
// only the reduced shapes; this module is where the two meet.
//
// Invariant: the reduced input is a pure function of the validated one, and
// every answer is the family's record for the validated input, mapped field
// by field onto the reduced record (nothing is computed here).
#pragma once

#include "zavel-resolver/src/engine_input.hpp"

#include <vector>

namespace engine_input_producers {
struct EngineInputV2;
}  // namespace engine_input_producers

namespace zavel_query_core::producers {

/// `input` as the resolver and the semantic evidence read it: its version,
/// each source's class expressions, each style's path and selectors (name,
/// canonical name and composes entries), each type fact's expression id, all
/// in input order. A composes entry keeps whether its "fromGlobal" is exactly
/// the JSON value true and its "from" when that is a string, as the
/// selector-usage family reads it; an entry that is no object keeps neither.
/// Pure; never fails.
zavel_resolver::engine_input::EngineInputV2
project_engine_input(const engine_input_producers::EngineInputV2& input);

/// The producer families over one validated engine input. Immutable after
/// construction and thread-safe: every member is a pure function of the
/// borrowed input.
///
/// The validated input is held by reference, not copied (it is the whole
/// analysis problem, documents included): it must outlive this object and
/// must not change while it lives; one over a temporary does not compile.
///
/// Each member takes the reduced input only because the interface does: it
/// must be `project_engine_input` of the input this object was built over.
/// Any other is a programming error, asserted in debug builds.
class ZavelQueryEngineInputProducersV0 final
    : public zavel_resolver::engine_input::EngineInputProducersV0 {
public:
  explicit ZavelQueryEngineInputProducersV0(const engine_input_producers::EngineInputV2& input)
      : input_(input) {}
  explicit ZavelQueryEngineInputProducersV0(const engine_input_producers::EngineInputV2&&) = delete;

  /// The selector-usage family's evaluator candidates, in its order; an
  /// editable direct site becomes a "direct" "source" site.
  std::vector<zavel_resolver::engine_input::SelectorUsageEvaluatorCandidateV0>
  summarize_selector_usage_evaluator_candidates_input(
      const zavel_resolver::engine_input::EngineInputV2& reduced) const override;

  /// The expression-semantics family's evaluator candidates, in its order.
  std::vector<zavel_resolver::engine_input::ExpressionSemanticsEvaluatorCandidateV0>
  summarize_expression_semantics_evaluator_candidates_input(
      const zavel_resolver::engine_input::EngineInputV2& reduced) const override;

  /// The source-resolution family's canonical producer signal; of its
  /// evaluator candidates only their number is kept.
  zavel_resolver::engine_input::SourceResolutionCanonicalProducerSignalV0
  summarize_source_resolution_canonical_producer_signal_input(
      const zavel_resolver::engine_input::EngineInputV2& reduced) const override;

  zavel_resolver::engine_input::SourceResolutionQueryFragmentsV0
  summarize_source_resolution_query_fragments_input(
      const zavel_resolver::engine_input::EngineInputV2& reduced) const override;

private:
  /// Asserts, in debug builds, that `reduced` is the projection of `input_`.
  void check_projection(const zavel_resolver::engine_input::EngineInputV2& reduced) const;

  const engine_input_producers::EngineInputV2& input_;
};

}  // namespace zavel_query_core::producers
