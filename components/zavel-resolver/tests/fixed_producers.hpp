// A stand-in for the engine-input producer families in tests: it answers
// every input with the rows it was given, so a test states the rows a
// consumer sees instead of deriving them.
#pragma once

#include "zavel-resolver/src/engine_input.hpp"

#include <vector>

namespace zavel_resolver::engine_input::testing {

struct FixedProducers final : EngineInputProducersV0 {
  std::vector<SelectorUsageEvaluatorCandidateV0> selector_usage;
  std::vector<ExpressionSemanticsEvaluatorCandidateV0> expression_semantics;
  SourceResolutionCanonicalProducerSignalV0 canonical_signal;
  SourceResolutionQueryFragmentsV0 query_fragments;

  std::vector<SelectorUsageEvaluatorCandidateV0>
  summarize_selector_usage_evaluator_candidates_input(const EngineInputV2&) const override {
    return selector_usage;
  }
  std::vector<ExpressionSemanticsEvaluatorCandidateV0>
  summarize_expression_semantics_evaluator_candidates_input(const EngineInputV2&) const override {
    return expression_semantics;
  }
  SourceResolutionCanonicalProducerSignalV0
  summarize_source_resolution_canonical_producer_signal_input(const EngineInputV2&) const override {
    return canonical_signal;
  }
  SourceResolutionQueryFragmentsV0
  summarize_source_resolution_query_fragments_input(const EngineInputV2&) const override {
    return query_fragments;
  }
};

}  // namespace zavel_resolver::engine_input::testing
