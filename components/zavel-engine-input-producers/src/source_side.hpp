// The source-side group: what the engine input says of the script or markup
// side of its class-name expressions, as the expression-semantics and the
// source-resolution families see it, side by side. The records nest those
// families' records unchanged, each with its own head.
//
// Invariants: every entry point is a pure function of one validated input
// and computes nothing of its own; each nested record equals what its
// family's entry point returns for the same input.
#pragma once

#include "zavel-engine-input-producers/src/engine_input.hpp"
#include "zavel-engine-input-producers/src/expression_semantics.hpp"
#include "zavel-engine-input-producers/src/source_resolution.hpp"

#include <string>

namespace json_writer {
class JsonSink;
}

namespace engine_input_producers::source_side {

struct SourceSideEvaluatorCandidatesV0 {
  std::string input_version{};
  expression_semantics::ExpressionSemanticsEvaluatorCandidatesV0 expression_semantics{};
  source_resolution::SourceResolutionEvaluatorCandidatesV0 source_resolution{};
  bool operator==(const SourceSideEvaluatorCandidatesV0&) const = default;
};

struct SourceSideCanonicalCandidateBundleV0 {
  std::string input_version{};
  expression_semantics::ExpressionSemanticsCanonicalCandidateBundleV0 expression_semantics{};
  source_resolution::SourceResolutionCanonicalCandidateBundleV0 source_resolution{};
  bool operator==(const SourceSideCanonicalCandidateBundleV0&) const = default;
};

/// The bundle and the evaluator candidates, each with its own head.
struct SourceSideCanonicalProducerSignalV0 {
  std::string input_version{};
  SourceSideCanonicalCandidateBundleV0 canonical_bundle{};
  SourceSideEvaluatorCandidatesV0 evaluator_candidates{};
  bool operator==(const SourceSideCanonicalProducerSignalV0&) const = default;
};

void write_json(json_writer::JsonSink& sink, const SourceSideEvaluatorCandidatesV0& record);
void write_json(json_writer::JsonSink& sink, const SourceSideCanonicalCandidateBundleV0& bundle);
void write_json(json_writer::JsonSink& sink, const SourceSideCanonicalProducerSignalV0& signal);

/// The two families' evaluator candidates, and their bundles.
SourceSideEvaluatorCandidatesV0
summarize_source_side_evaluator_candidates_input(const EngineInputV2& input);
SourceSideCanonicalCandidateBundleV0
summarize_source_side_canonical_candidate_bundle_input(const EngineInputV2& input);

/// The bundle and the evaluator candidates above. Each family's rows are
/// collected once, through its own producer signal, whose bundle and
/// evaluator candidates are those of its own entry points.
SourceSideCanonicalProducerSignalV0
summarize_source_side_canonical_producer_signal_input(const EngineInputV2& input);

}  // namespace engine_input_producers::source_side
