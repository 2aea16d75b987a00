/*
 * Builds the source-side records by calling the matching entry points of the expression-semantics
 * and source-resolution families on the same input and placing the results side by side under the
 * input's version. No rows are built or changed here.
 */
#include "zavel-engine-input-producers/src/source_side.hpp"

#include "zavel-engine-input-producers/src/query_family_records.hpp"

namespace engine_input_producers::source_side {

SourceSideEvaluatorCandidatesV0
summarize_source_side_evaluator_candidates_input(const EngineInputV2& input) {
  return {
      .input_version = input.version,
      .expression_semantics =
          expression_semantics::summarize_expression_semantics_evaluator_candidates_input(input),
      .source_resolution =
          source_resolution::summarize_source_resolution_evaluator_candidates_input(input)};
}

SourceSideCanonicalCandidateBundleV0
summarize_source_side_canonical_candidate_bundle_input(const EngineInputV2& input) {
  return {
      .input_version = input.version,
      .expression_semantics =
          expression_semantics::summarize_expression_semantics_canonical_candidate_bundle_input(
              input),
      .source_resolution =
          source_resolution::summarize_source_resolution_canonical_candidate_bundle_input(input)};
}

SourceSideCanonicalProducerSignalV0
summarize_source_side_canonical_producer_signal_input(const EngineInputV2& input) {
  // Joining the results of the two functions above instead would make source resolution collect
  // its rows twice for the same input, once for the bundle and once for the evaluator candidates.
  return signal_of_pair<SourceSideCanonicalProducerSignalV0>(
      expression_semantics::summarize_expression_semantics_canonical_producer_signal_input(input),
      source_resolution::summarize_source_resolution_canonical_producer_signal_input(input),
      input.version);
}

}  // namespace engine_input_producers::source_side
