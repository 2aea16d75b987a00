// The semantic group: everything the engine input says of its class-name
// expressions at once, the source-side records beside the expression-domain
// family's. The records nest those records unchanged, each with its own
// head, so a semantic signal holds the head at three depths below its own.
//
// Invariants: every entry point is a pure function of one validated input
// and computes nothing of its own; each nested record equals what its own
// entry point returns for the same input.
#pragma once

#include "zavel-engine-input-producers/src/engine_input.hpp"
#include "zavel-engine-input-producers/src/expression_domain.hpp"
#include "zavel-engine-input-producers/src/source_side.hpp"

#include <string>

namespace json_writer {
class JsonSink;
}

namespace engine_input_producers::semantic {

struct SemanticEvaluatorCandidatesV0 {
  std::string input_version{};
  source_side::SourceSideEvaluatorCandidatesV0 source_side{};
  expression_domain::ExpressionDomainEvaluatorCandidatesV0 expression_domain{};
  bool operator==(const SemanticEvaluatorCandidatesV0&) const = default;
};

struct SemanticCanonicalCandidateBundleV0 {
  std::string input_version{};
  source_side::SourceSideCanonicalCandidateBundleV0 source_side{};
  expression_domain::ExpressionDomainCanonicalCandidateBundleV0 expression_domain{};
  bool operator==(const SemanticCanonicalCandidateBundleV0&) const = default;
};

/// The bundle and the evaluator candidates, each with its own head.
struct SemanticCanonicalProducerSignalV0 {
  std::string input_version{};
  SemanticCanonicalCandidateBundleV0 canonical_bundle{};
  SemanticEvaluatorCandidatesV0 evaluator_candidates{};
  bool operator==(const SemanticCanonicalProducerSignalV0&) const = default;
};

void write_json(json_writer::JsonSink& sink, const SemanticEvaluatorCandidatesV0& record);
void write_json(json_writer::JsonSink& sink, const SemanticCanonicalCandidateBundleV0& bundle);
void write_json(json_writer::JsonSink& sink, const SemanticCanonicalProducerSignalV0& signal);

/// The source-side evaluator candidates and the expression-domain ones, and
/// the two groups' bundles.
SemanticEvaluatorCandidatesV0
summarize_semantic_evaluator_candidates_input(const EngineInputV2& input);
SemanticCanonicalCandidateBundleV0
summarize_semantic_canonical_candidate_bundle_input(const EngineInputV2& input);

/// The bundle and the evaluator candidates above. Each family's rows are
/// collected once, through the source-side signal and the expression-domain
/// signal, whose bundles and evaluator candidates are those of their own
/// entry points.
SemanticCanonicalProducerSignalV0
summarize_semantic_canonical_producer_signal_input(const EngineInputV2& input);

}  // namespace engine_input_producers::semantic
