#include "zavel-engine-input-producers/src/semantic.hpp"

#include <utility>

namespace engine_input_producers::semantic {

SemanticEvaluatorCandidatesV0
summarize_semantic_evaluator_candidates_input(const EngineInputV2& input) {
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
  auto side = source_side::summarize_source_side_canonical_producer_signal_input(input);
  auto domain =
      expression_domain::summarize_expression_domain_canonical_producer_signal_input(input);
  return {.input_version = input.version,
          .canonical_bundle = {.input_version = input.version,
                               .source_side = std::move(side.canonical_bundle),
                               .expression_domain = std::move(domain.canonical_bundle)},
          .evaluator_candidates = {.input_version = input.version,
                                   .source_side = std::move(side.evaluator_candidates),
                                   .expression_domain = std::move(domain.evaluator_candidates)}};
}

}  // namespace engine_input_producers::semantic
