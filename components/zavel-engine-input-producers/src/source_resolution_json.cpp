/*
 * Maps the family's records to JSON. Each table lists the keys of one record beside the members
 * they come from, and each write_json overload passes its record and table to
 * json_record::write_object. The list records put the shared head fields before a single array,
 * while the bundle and the signal use shared table templates. Keys are string literals, so
 * renaming a member leaves the output as it is, while editing a literal changes it for every
 * reader.
 */
#include "zavel-engine-input-producers/src/source_resolution.hpp"

#include "zavel-engine-input-producers/src/record_head_fields.hpp"
#include "zavel-engine-input-producers/src/type_fact_join_fields.hpp"
#include "zavel-engine-input-producers/src/value_constraints_fields.hpp"

#include "json_record/src/record.hpp"

#include <string_view>

namespace engine_input_producers::source_resolution {

using json_record::field;
using json_record::omit_absent;
using json_writer::JsonSink;
using QueryFragment = SourceResolutionQueryFragmentV0;
using Fragment = SourceResolutionFragmentV0;
using MatchFragment = SourceResolutionMatchFragmentV0;
using Payload = SourceResolutionEvaluatorCandidatePayloadV0;
using Candidate = SourceResolutionCandidateV0;
using EvaluatorCandidate = SourceResolutionEvaluatorCandidateV0;
using Bundle = SourceResolutionCanonicalCandidateBundleV0;
using Signal = SourceResolutionCanonicalProducerSignalV0;
using Plan = SourceResolutionPlanSummaryV0;

// The fields come from a shared template that is filled in with the row type, so QueryFragment has
// to keep the members that template names.
static constexpr auto QUERY_FRAGMENT =
    json_record::table<QueryFragment>(fields::CLASS_EXPRESSION_QUERY_FIELDS<QueryFragment>);

// The constraint details are members of the ValueConstraintsV0 base, so a shared field group can
// write them in place, after the constraint kind they belong to. When there is no constraint kind,
// its key is left out.
static constexpr auto FRAGMENT = json_record::table<Fragment>(
    field("queryId", &Fragment::query_id), field("expressionId", &Fragment::expression_id),
    field("styleFilePath", &Fragment::style_file_path),
    field("valueCertaintyShapeKind", &Fragment::value_certainty_shape_kind),
    omit_absent("valueCertaintyConstraintKind", &Fragment::value_certainty_constraint_kind),
    fields::VALUE_CONSTRAINT_FIELDS);

// The two lists differ when there is nothing to show: selectorNames is written even with no names
// in it, while an absent finiteValues drops its key.
static constexpr auto MATCH_FRAGMENT =
    json_record::table<MatchFragment>(field("queryId", &MatchFragment::query_id),
                                      field("expressionId", &MatchFragment::expression_id),
                                      field("styleFilePath", &MatchFragment::style_file_path),
                                      field("selectorNames", &MatchFragment::selector_names),
                                      omit_absent("finiteValues", &MatchFragment::finite_values));

// The candidate's keys after "queryId".
static constexpr auto PAYLOAD_FIELDS =
    json_record::group(field("expressionId", &Payload::expression_id),
                       field("styleFilePath", &Payload::style_file_path),
                       field("selectorNames", &Payload::selector_names),
                       omit_absent("finiteValues", &Payload::finite_values),
                       fields::JOINED_CERTAINTY_FIELDS, fields::VALUE_CONSTRAINT_FIELDS);

// The group as an object of its own, the form that an evaluator candidate nests.
static constexpr auto PAYLOAD = json_record::table<Payload>(PAYLOAD_FIELDS);

// Candidate derives from Payload, so the payload's member pointers work on it and the same group
// is spliced in after queryId. A key added to PAYLOAD_FIELDS therefore appears in the candidates
// and in the evaluator candidates' payloads alike.
static constexpr auto CANDIDATE =
    json_record::table<Candidate>(field("queryId", &Candidate::query_id), PAYLOAD_FIELDS);

// The kind is a constant of the table and not a member, so comparing two records does not look at
// it. The payload stays an object under its own key here, where a candidate has the same keys at
// its top level.
static constexpr auto EVALUATOR_CANDIDATE = json_record::table<EvaluatorCandidate>(
    json_record::constant("kind", std::string_view("source-expression-resolution")),
    field("filePath", &EvaluatorCandidate::file_path),
    field("queryId", &EvaluatorCandidate::query_id),
    field("payload", &EvaluatorCandidate::payload));

// This record and the two below all write their rows under "fragments", so that key alone does not
// tell which row type a list holds.
static constexpr auto QUERY_FRAGMENTS = json_record::table<SourceResolutionQueryFragmentsV0>(
    fields::RECORD_HEAD_FIELDS<SourceResolutionQueryFragmentsV0>,
    field("fragments", &SourceResolutionQueryFragmentsV0::fragments));

static constexpr auto FRAGMENTS = json_record::table<SourceResolutionFragmentsV0>(
    fields::RECORD_HEAD_FIELDS<SourceResolutionFragmentsV0>,
    field("fragments", &SourceResolutionFragmentsV0::fragments));

static constexpr auto MATCH_FRAGMENTS = json_record::table<SourceResolutionMatchFragmentsV0>(
    fields::RECORD_HEAD_FIELDS<SourceResolutionMatchFragmentsV0>,
    field("fragments", &SourceResolutionMatchFragmentsV0::fragments));

static constexpr auto CANDIDATES = json_record::table<SourceResolutionCandidatesV0>(
    fields::RECORD_HEAD_FIELDS<SourceResolutionCandidatesV0>,
    field("candidates", &SourceResolutionCandidatesV0::candidates));

static constexpr auto EVALUATOR_CANDIDATES =
    json_record::table<SourceResolutionEvaluatorCandidatesV0>(
        fields::RECORD_HEAD_FIELDS<SourceResolutionEvaluatorCandidatesV0>,
        field("results", &SourceResolutionEvaluatorCandidatesV0::results));

// The kinds sit in a std::map and the paths in a std::set, which iterate in sorted order, so these
// two do not depend on the order of the sources. The planned ids do.
static constexpr auto PLAN = json_record::table<Plan>(
    fields::RECORD_HEAD_FIELDS<Plan>, field("plannedExpressionIds", &Plan::planned_expression_ids),
    field("expressionKindCounts", &Plan::expression_kind_counts),
    field("distinctStyleFilePaths", &Plan::distinct_style_file_paths),
    field("symbolRefWithBindingCount", &Plan::symbol_ref_with_binding_count),
    field("styleAccessCount", &Plan::style_access_count),
    field("styleAccessPathDepthSum", &Plan::style_access_path_depth_sum));

void write_json(JsonSink& sink, const QueryFragment& fragment) {
  json_record::write_object(sink, fragment, QUERY_FRAGMENT);
}
void write_json(JsonSink& sink, const Fragment& fragment) {
  json_record::write_object(sink, fragment, FRAGMENT);
}
void write_json(JsonSink& sink, const MatchFragment& fragment) {
  json_record::write_object(sink, fragment, MATCH_FRAGMENT);
}
void write_json(JsonSink& sink, const Payload& payload) {
  json_record::write_object(sink, payload, PAYLOAD);
}
// Without this overload a candidate would still compile: it would bind to the Payload overload
// through its base class and lose its queryId.
void write_json(JsonSink& sink, const Candidate& candidate) {
  json_record::write_object(sink, candidate, CANDIDATE);
}
void write_json(JsonSink& sink, const EvaluatorCandidate& candidate) {
  json_record::write_object(sink, candidate, EVALUATOR_CANDIDATE);
}
void write_json(JsonSink& sink, const SourceResolutionQueryFragmentsV0& record) {
  json_record::write_object(sink, record, QUERY_FRAGMENTS);
}
void write_json(JsonSink& sink, const SourceResolutionFragmentsV0& record) {
  json_record::write_object(sink, record, FRAGMENTS);
}
void write_json(JsonSink& sink, const SourceResolutionMatchFragmentsV0& record) {
  json_record::write_object(sink, record, MATCH_FRAGMENTS);
}
void write_json(JsonSink& sink, const SourceResolutionCandidatesV0& record) {
  json_record::write_object(sink, record, CANDIDATES);
}
void write_json(JsonSink& sink, const SourceResolutionEvaluatorCandidatesV0& record) {
  json_record::write_object(sink, record, EVALUATOR_CANDIDATES);
}
// The table is a shared template, so Bundle must keep the member names that template reads.
void write_json(JsonSink& sink, const Bundle& bundle) {
  json_record::write_object(sink, bundle, fields::QUERY_BUNDLE_TABLE<Bundle>);
}
void write_json(JsonSink& sink, const Signal& signal) {
  json_record::write_object(sink, signal, fields::SIGNAL_TABLE<Signal>);
}
void write_json(JsonSink& sink, const Plan& summary) {
  json_record::write_object(sink, summary, PLAN);
}

}  // namespace engine_input_producers::source_resolution
