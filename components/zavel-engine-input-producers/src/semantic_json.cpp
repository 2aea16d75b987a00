/*
 * Writes the semantic records as JSON objects: each write_json overload hands its record to
 * json_record::write_object with a constant table that pairs output keys with struct members. The
 * evaluator candidates and the bundle share one layout, the head fields followed by the nested
 * records under sourceSide and expressionDomain.
 */
#include "zavel-engine-input-producers/src/semantic.hpp"

#include "zavel-engine-input-producers/src/record_head_fields.hpp"

#include "json_record/src/record.hpp"

namespace engine_input_producers::semantic {

using fields::RECORD_HEAD_FIELDS;
using json_record::field;
using json_writer::JsonSink;
using EvaluatorCandidates = SemanticEvaluatorCandidatesV0;
using Bundle = SemanticCanonicalCandidateBundleV0;
using Signal = SemanticCanonicalProducerSignalV0;

static constexpr auto EVALUATOR_CANDIDATES = json_record::table<EvaluatorCandidates>(
    RECORD_HEAD_FIELDS<EvaluatorCandidates>, field("sourceSide", &EvaluatorCandidates::source_side),
    field("expressionDomain", &EvaluatorCandidates::expression_domain));

static constexpr auto BUNDLE = json_record::table<Bundle>(
    RECORD_HEAD_FIELDS<Bundle>, field("sourceSide", &Bundle::source_side),
    field("expressionDomain", &Bundle::expression_domain));

void write_json(JsonSink& sink, const EvaluatorCandidates& record) {
  json_record::write_object(sink, record, EVALUATOR_CANDIDATES);
}
void write_json(JsonSink& sink, const Bundle& bundle) {
  json_record::write_object(sink, bundle, BUNDLE);
}
// The signal takes its table from the shared SIGNAL_TABLE template, so its layout is changed there
// and not in this namespace.
void write_json(JsonSink& sink, const Signal& signal) {
  json_record::write_object(sink, signal, fields::SIGNAL_TABLE<Signal>);
}

}  // namespace engine_input_producers::semantic
