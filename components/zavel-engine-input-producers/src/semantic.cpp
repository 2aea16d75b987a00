/*
 * Builds the semantic records by calling the matching source-side and expression-domain entry
 * points on the same input and placing their results side by side under the input's version.
 */
#include "zavel-engine-input-producers/src/semantic.hpp"

#include "zavel-engine-input-producers/src/query_family_records.hpp"

namespace engine_input_producers::semantic {

SemanticEvaluatorCandidatesV0
summarize_semantic_evaluator_candidates_input(const EngineInputV2& input) {
  // Designated initialisers must follow the order in which the struct declares its members, so
  // reordering those members means reordering these too.
  return {.input_version = input.version,
          .source_side = source_side::summarize_source_side_evaluator_candidates_input(input),
          .expression_domain =
              expression_domain::summarize_expression_domain_evaluator_candidates_input(input)};
}

SemanticCanonicalCandidateBundleV0
summarize_semantic_canonical_candidate_bundle_input(const EngineInputV2& input) {
  return {
      .input_version = input.version,
      .source_side = source_side::summarize_source_side_canonical_candidate_bundle_input(input),
      .expression_domain =
          expression_domain::summarize_expression_domain_canonical_candidate_bundle_input(input)};
}

SemanticCanonicalProducerSignalV0
summarize_semantic_canonical_producer_signal_input(const EngineInputV2& input) {
  // Starts from the two families' finished signals instead of calling the two functions above,
  // which would run each family's collection once for the bundle and again for the evaluator
  // candidates.
  return signal_of_pair<SemanticCanonicalProducerSignalV0>(
      source_side::summarize_source_side_canonical_producer_signal_input(input),
      expression_domain::summarize_expression_domain_canonical_producer_signal_input(input),
      input.version);
}

}  // namespace engine_input_producers::semantic
