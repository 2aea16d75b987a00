/*
 * Turns the expression-semantics records into JSON objects, using one compile-time field table per
 * record shape, whose order is the order of the keys. Each `write_json` overload only pairs its
 * record type with a table. Single rows list their own keys, the list records put the shared head
 * in front of one list, and the bundle and the signal use table templates shared with other
 * families. Nothing is computed here: values come straight from the record, apart from the
 * constants that the tables supply.
 */
#include "zavel-engine-input-producers/src/expression_semantics.hpp"

#include "zavel-engine-input-producers/src/record_head_fields.hpp"
#include "zavel-engine-input-producers/src/type_fact_join_fields.hpp"
#include "zavel-engine-input-producers/src/value_constraints_fields.hpp"

#include "json_record/src/record.hpp"

#include <string_view>

namespace engine_input_producers::expression_semantics {

using fields::RECORD_HEAD_FIELDS;
using json_record::field;
using json_record::omit_absent;
using json_writer::JsonSink;
using QueryFragment = ExpressionSemanticsQueryFragmentV0;
using Fragment = ExpressionSemanticsFragmentV0;
using MatchFragment = ExpressionSemanticsMatchFragmentV0;
using Answer = ExpressionSemanticsAnswer;
using Candidate = ExpressionSemanticsCandidateV0;
using Payload = ExpressionSemanticsEvaluatorCandidatePayloadV0;
using EvaluatorCandidate = ExpressionSemanticsEvaluatorCandidateV0;
using QueryFragments = ExpressionSemanticsQueryFragmentsV0;
using Fragments = ExpressionSemanticsFragmentsV0;
using MatchFragments = ExpressionSemanticsMatchFragmentsV0;
using Candidates = ExpressionSemanticsCandidatesV0;
using EvaluatorCandidates = ExpressionSemanticsEvaluatorCandidatesV0;
using Bundle = ExpressionSemanticsCanonicalCandidateBundleV0;
using Signal = ExpressionSemanticsCanonicalProducerSignalV0;

// The keys come from a list templated on the record type, so they are changed in that list and not
// here.
static constexpr auto QUERY_FRAGMENT =
    json_record::table<QueryFragment>(fields::CLASS_EXPRESSION_QUERY_FIELDS<QueryFragment>);

// "valueConstraintKind" is left out when the fragment has none. The constraint's details follow it
// from `VALUE_CONSTRAINT_FIELDS`, the same group that closes `ANSWER_FIELDS`.
static constexpr auto FRAGMENT = json_record::table<Fragment>(
    field("queryId", &Fragment::query_id), field("expressionId", &Fragment::expression_id),
    field("expressionKind", &Fragment::expression_kind),
    field("styleFilePath", &Fragment::style_file_path),
    field("valueDomainKind", &Fragment::value_domain_kind),
    omit_absent("valueConstraintKind", &Fragment::value_constraint_kind),
    fields::VALUE_CONSTRAINT_FIELDS);

// Only "finiteValues" can be missing from a row; the two name lists are plain fields and keep
// their keys even when they hold no names.
static constexpr auto MATCH_FRAGMENT =
    json_record::table<MatchFragment>(field("queryId", &MatchFragment::query_id),
                                      field("expressionId", &MatchFragment::expression_id),
                                      field("styleFilePath", &MatchFragment::style_file_path),
                                      field("selectorNames", &MatchFragment::selector_names),
                                      field("candidateNames", &MatchFragment::candidate_names),
                                      omit_absent("finiteValues", &MatchFragment::finite_values));

// The candidate's keys after "queryId".
static constexpr auto ANSWER_FIELDS = json_record::group(
    field("expressionId", &Answer::expression_id),
    field("expressionKind", &Answer::expression_kind),
    field("styleFilePath", &Answer::style_file_path),
    field("selectorNames", &Answer::selector_names),
    field("candidateNames", &Answer::candidate_names),
    omit_absent("finiteValues", &Answer::finite_values),
    field("valueDomainKind", &Answer::value_domain_kind), fields::JOINED_CERTAINTY_FIELDS,
    omit_absent("valueConstraintKind", &Answer::value_constraint_kind),
    fields::VALUE_CONSTRAINT_FIELDS);

// The member pointers in `ANSWER_FIELDS` belong to `Answer`, so `Candidate` has to keep `Answer`
// as a base for this table to apply; the same holds for `Payload` below.
static constexpr auto CANDIDATE =
    json_record::table<Candidate>(field("queryId", &Candidate::query_id), ANSWER_FIELDS);

// Holds the answer keys of a candidate without "queryId", which the enclosing evaluator candidate
// writes. A key added to `ANSWER_FIELDS` therefore appears in both outputs, and here it lands
// ahead of the two derivation keys.
static constexpr auto PAYLOAD = json_record::table<Payload>(
    ANSWER_FIELDS, field("valueDomainDerivation", &Payload::value_domain_derivation),
    field("valueDomainProvenanceTree", &Payload::value_domain_provenance_tree));

// "kind" is a constant of the table with no member behind it, so producers cannot set it per row.
static constexpr auto EVALUATOR_CANDIDATE = json_record::table<EvaluatorCandidate>(
    json_record::constant("kind", std::string_view("expression-semantics")),
    field("filePath", &EvaluatorCandidate::file_path),
    field("queryId", &EvaluatorCandidate::query_id),
    field("payload", &EvaluatorCandidate::payload));

// Here "fragments" holds the query fragments. In the bundle the same rows stand under
// "queryFragments", and "fragments" there means the rows of `FRAGMENT`.
static constexpr auto QUERY_FRAGMENTS = json_record::table<QueryFragments>(
    RECORD_HEAD_FIELDS<QueryFragments>, field("fragments", &QueryFragments::fragments));

static constexpr auto FRAGMENTS = json_record::table<Fragments>(
    RECORD_HEAD_FIELDS<Fragments>, field("fragments", &Fragments::fragments));

// These rows also change key between records: "fragments" here, "matchFragments" in the bundle.
static constexpr auto MATCH_FRAGMENTS = json_record::table<MatchFragments>(
    RECORD_HEAD_FIELDS<MatchFragments>, field("fragments", &MatchFragments::fragments));

static constexpr auto CANDIDATES = json_record::table<Candidates>(
    RECORD_HEAD_FIELDS<Candidates>, field("candidates", &Candidates::candidates));

// The list key is "results", not "candidates" as in the table above.
static constexpr auto EVALUATOR_CANDIDATES = json_record::table<EvaluatorCandidates>(
    RECORD_HEAD_FIELDS<EvaluatorCandidates>, field("results", &EvaluatorCandidates::results));

void write_json(JsonSink& sink, const QueryFragment& fragment) {
  json_record::write_object(sink, fragment, QUERY_FRAGMENT);
}
void write_json(JsonSink& sink, const Fragment& fragment) {
  json_record::write_object(sink, fragment, FRAGMENT);
}
void write_json(JsonSink& sink, const MatchFragment& fragment) {
  json_record::write_object(sink, fragment, MATCH_FRAGMENT);
}
void write_json(JsonSink& sink, const Candidate& candidate) {
  json_record::write_object(sink, candidate, CANDIDATE);
}
void write_json(JsonSink& sink, const Payload& payload) {
  json_record::write_object(sink, payload, PAYLOAD);
}
void write_json(JsonSink& sink, const EvaluatorCandidate& candidate) {
  json_record::write_object(sink, candidate, EVALUATOR_CANDIDATE);
}
void write_json(JsonSink& sink, const QueryFragments& record) {
  json_record::write_object(sink, record, QUERY_FRAGMENTS);
}
void write_json(JsonSink& sink, const Fragments& record) {
  json_record::write_object(sink, record, FRAGMENTS);
}
void write_json(JsonSink& sink, const MatchFragments& record) {
  json_record::write_object(sink, record, MATCH_FRAGMENTS);
}
void write_json(JsonSink& sink, const Candidates& record) {
  json_record::write_object(sink, record, CANDIDATES);
}
void write_json(JsonSink& sink, const EvaluatorCandidates& record) {
  json_record::write_object(sink, record, EVALUATOR_CANDIDATES);
}
// The table template reads the head's version and the four lists by member name, so renaming one
// of them in `Bundle` stops this from compiling.
void write_json(JsonSink& sink, const Bundle& bundle) {
  json_record::write_object(sink, bundle, fields::QUERY_BUNDLE_TABLE<Bundle>);
}
// The bundle and the evaluator candidates inside a signal write heads of their own, so
// "schemaVersion" and "inputVersion" each occur three times: at the top, in "canonicalBundle" and
// in "evaluatorCandidates".
void write_json(JsonSink& sink, const Signal& signal) {
  json_record::write_object(sink, signal, fields::SIGNAL_TABLE<Signal>);
}

}  // namespace engine_input_producers::expression_semantics
