#include "zavel-engine-input-producers/src/source_side.hpp"

#include <utility>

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
  auto semantics =
      expression_semantics::summarize_expression_semantics_canonical_producer_signal_input(input);
  auto resolution =
      source_resolution::summarize_source_resolution_canonical_producer_signal_input(input);
  return {
      .input_version = input.version,
      .canonical_bundle = {.input_version = input.version,
                           .expression_semantics = std::move(semantics.canonical_bundle),
                           .source_resolution = std::move(resolution.canonical_bundle)},
      .evaluator_candidates = {.input_version = input.version,
                               .expression_semantics = std::move(semantics.evaluator_candidates),
                               .source_resolution = std::move(resolution.evaluator_candidates)}};
}

}  // namespace engine_input_producers::source_side
