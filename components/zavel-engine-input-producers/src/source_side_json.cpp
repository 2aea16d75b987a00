/*
 * Writes the source-side records as JSON objects, each made of the shared head fields and the two
 * families' records under keys of their own. The tables name only the nested records as a whole,
 * so the layout inside them is set by the families.
 */
#include "zavel-engine-input-producers/src/source_side.hpp"

#include "zavel-engine-input-producers/src/record_head_fields.hpp"

#include "json_record/src/record.hpp"

namespace engine_input_producers::source_side {

using fields::RECORD_HEAD_FIELDS;
using json_record::field;
using json_writer::JsonSink;
using EvaluatorCandidates = SourceSideEvaluatorCandidatesV0;
using Bundle = SourceSideCanonicalCandidateBundleV0;
using Signal = SourceSideCanonicalProducerSignalV0;

// The bundle's table below uses the same two family keys, but they hold different records:
// evaluator candidates here, candidate bundles there.
static constexpr auto EVALUATOR_CANDIDATES = json_record::table<EvaluatorCandidates>(
    RECORD_HEAD_FIELDS<EvaluatorCandidates>,
    field("expressionSemantics", &EvaluatorCandidates::expression_semantics),
    field("sourceResolution", &EvaluatorCandidates::source_resolution));

static constexpr auto BUNDLE = json_record::table<Bundle>(
    RECORD_HEAD_FIELDS<Bundle>, field("expressionSemantics", &Bundle::expression_semantics),
    field("sourceResolution", &Bundle::source_resolution));

void write_json(JsonSink& sink, const EvaluatorCandidates& record) {
  json_record::write_object(sink, record, EVALUATOR_CANDIDATES);
}
void write_json(JsonSink& sink, const Bundle& bundle) {
  json_record::write_object(sink, bundle, BUNDLE);
}
void write_json(JsonSink& sink, const Signal& signal) {
  json_record::write_object(sink, signal, fields::SIGNAL_TABLE<Signal>);
}

}  // namespace engine_input_producers::source_side
