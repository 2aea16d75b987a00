// The source-resolution family: for every class-name expression that a type
// fact describes, which selectors of the style module the expression names
// its value can select, how sure that is, and what is known of the value
// itself. One collector joins each type fact to its class expression (by
// expression id) and that expression's style (by module path) and builds
// five row lists; the entry points wrap one or more of them into versioned
// records, and the plan counts the class expressions without any join.
//
// Invariants: every entry point is a pure function of one validated input;
// joins compare whole strings byte for byte, the last class expression with
// an id and the last style with a path winning; a type fact that does not
// join yields no row and no error; every row list is sorted by its
// "queryId" with `sort_rows_by_key`, ties in input order. Records leave
// absent optional keys out.
#pragma once

#include "zavel-engine-input-producers/src/engine_input.hpp"
#include "zavel-engine-input-producers/src/type_fact_join.hpp"
#include "zavel-engine-input-producers/src/value_constraints.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace engine_input_producers::source_resolution {

/// One per class expression, repeated ids included.
struct SourceResolutionQueryFragmentV0 {
  std::string query_id{};
  std::string expression_id{};
  std::string expression_kind{};
  std::string style_file_path{};  // the expression's module path
  bool operator==(const SourceResolutionQueryFragmentV0&) const = default;
};

/// The value facts of one joined type fact; the details of its facts
/// follow the constraint kind.
struct SourceResolutionFragmentV0 : ValueConstraintsV0 {
  std::string query_id{};
  std::string expression_id{};
  std::string style_file_path{};
  std::string value_certainty_shape_kind{};
  std::optional<std::string> value_certainty_constraint_kind{};
  bool operator==(const SourceResolutionFragmentV0&) const = default;
};

/// The selector names one joined type fact can select.
struct SourceResolutionMatchFragmentV0 {
  std::string query_id{};
  std::string expression_id{};
  std::string style_file_path{};
  std::vector<std::string> selector_names{};  // may be empty
  std::optional<std::vector<std::string>> finite_values{};
  bool operator==(const SourceResolutionMatchFragmentV0&) const = default;
};

/// The whole answer for one joined type fact but its query id: the
/// candidate's keys after "queryId", and the evaluator candidate's
/// "payload". The certainties follow the selector names, the details of its
/// facts come last.
struct SourceResolutionEvaluatorCandidatePayloadV0 : ValueConstraintsV0, JoinedCertaintiesV0 {
  std::string expression_id{};
  std::string style_file_path{};
  std::vector<std::string> selector_names{};
  std::optional<std::vector<std::string>> finite_values{};
  bool operator==(const SourceResolutionEvaluatorCandidatePayloadV0&) const = default;
};

/// One flat record: "queryId", then the payload's keys in place.
struct SourceResolutionCandidateV0 : SourceResolutionEvaluatorCandidatePayloadV0 {
  std::string query_id{};
  bool operator==(const SourceResolutionCandidateV0&) const = default;
};

/// A candidate in the shape of an engine-output query result, "kind"
/// "source-expression-resolution"; the payload is the candidate's.
struct SourceResolutionEvaluatorCandidateV0 {
  std::string file_path{};  // the type fact's
  std::string query_id{};
  SourceResolutionEvaluatorCandidatePayloadV0 payload{};
  bool operator==(const SourceResolutionEvaluatorCandidateV0&) const = default;
};

/// The five lists of the family, each sorted by query id.
struct SourceResolutionInputRows {
  std::vector<SourceResolutionQueryFragmentV0> query_fragments{};
  std::vector<SourceResolutionFragmentV0> fragments{};
  std::vector<SourceResolutionMatchFragmentV0> match_fragments{};
  std::vector<SourceResolutionCandidateV0> candidates{};
  std::vector<SourceResolutionEvaluatorCandidateV0> evaluator_candidates{};
  bool operator==(const SourceResolutionInputRows&) const = default;
};

struct SourceResolutionQueryFragmentsV0 {
  std::string input_version{};
  std::vector<SourceResolutionQueryFragmentV0> fragments{};
  bool operator==(const SourceResolutionQueryFragmentsV0&) const = default;
};

struct SourceResolutionFragmentsV0 {
  std::string input_version{};
  std::vector<SourceResolutionFragmentV0> fragments{};
  bool operator==(const SourceResolutionFragmentsV0&) const = default;
};

struct SourceResolutionMatchFragmentsV0 {
  std::string input_version{};
  std::vector<SourceResolutionMatchFragmentV0> fragments{};
  bool operator==(const SourceResolutionMatchFragmentsV0&) const = default;
};

struct SourceResolutionCandidatesV0 {
  std::string input_version{};
  std::vector<SourceResolutionCandidateV0> candidates{};
  bool operator==(const SourceResolutionCandidatesV0&) const = default;
};

/// Written with the key "results", as an engine output holds query results.
struct SourceResolutionEvaluatorCandidatesV0 {
  std::string input_version{};
  std::vector<SourceResolutionEvaluatorCandidateV0> results{};
  bool operator==(const SourceResolutionEvaluatorCandidatesV0&) const = default;
};

struct SourceResolutionCanonicalCandidateBundleV0 {
  std::string input_version{};
  std::vector<SourceResolutionQueryFragmentV0> query_fragments{};
  std::vector<SourceResolutionFragmentV0> fragments{};
  std::vector<SourceResolutionMatchFragmentV0> match_fragments{};
  std::vector<SourceResolutionCandidateV0> candidates{};
  bool operator==(const SourceResolutionCanonicalCandidateBundleV0&) const = default;
};

/// The bundle and the evaluator candidates, each with its own head.
struct SourceResolutionCanonicalProducerSignalV0 {
  std::string input_version{};
  SourceResolutionCanonicalCandidateBundleV0 canonical_bundle{};
  SourceResolutionEvaluatorCandidatesV0 evaluator_candidates{};
  bool operator==(const SourceResolutionCanonicalProducerSignalV0&) const = default;
};

/// Counts over the class expressions, before any join: ids in input order
/// with repeats; kinds and paths in byte order. Kinds compare exactly, so
/// "StyleAccess" counts as a kind of its own only.
struct SourceResolutionPlanSummaryV0 {
  std::string input_version{};
  std::vector<std::string> planned_expression_ids{};
  std::map<std::string, uint64_t> expression_kind_counts{};
  std::set<std::string> distinct_style_file_paths{};
  uint64_t symbol_ref_with_binding_count = 0;  // "symbolRef" with a root binding, "" included
  uint64_t style_access_count = 0;
  uint64_t style_access_path_depth_sum = 0;  // access path items; none counts 0
  bool operator==(const SourceResolutionPlanSummaryV0&) const = default;
};

void write_json(json_writer::JsonSink& sink, const SourceResolutionQueryFragmentV0& fragment);
void write_json(json_writer::JsonSink& sink, const SourceResolutionFragmentV0& fragment);
void write_json(json_writer::JsonSink& sink, const SourceResolutionMatchFragmentV0& fragment);
void write_json(json_writer::JsonSink& sink,
                const SourceResolutionEvaluatorCandidatePayloadV0& payload);
void write_json(json_writer::JsonSink& sink, const SourceResolutionCandidateV0& candidate);
void write_json(json_writer::JsonSink& sink, const SourceResolutionEvaluatorCandidateV0& candidate);
void write_json(json_writer::JsonSink& sink, const SourceResolutionQueryFragmentsV0& record);
void write_json(json_writer::JsonSink& sink, const SourceResolutionFragmentsV0& record);
void write_json(json_writer::JsonSink& sink, const SourceResolutionMatchFragmentsV0& record);
void write_json(json_writer::JsonSink& sink, const SourceResolutionCandidatesV0& record);
void write_json(json_writer::JsonSink& sink, const SourceResolutionEvaluatorCandidatesV0& record);
void write_json(json_writer::JsonSink& sink,
                const SourceResolutionCanonicalCandidateBundleV0& bundle);
void write_json(json_writer::JsonSink& sink,
                const SourceResolutionCanonicalProducerSignalV0& signal);
void write_json(json_writer::JsonSink& sink, const SourceResolutionPlanSummaryV0& summary);

/// The five lists of `input`. A type fact joins when its expression id names
/// a class expression and that expression's module path names a style; it
/// then gives one row to each of the four type-fact lists, whatever
/// selectors it resolves. Its selector certainty is hedged by the flow
/// analysis of its control-flow graph, when it has one.
SourceResolutionInputRows collect_source_resolution_input_rows(const EngineInputV2& input);

/// Walks the class expressions only; styles and type facts are not read.
SourceResolutionPlanSummaryV0 summarize_source_resolution_plan_input(const EngineInputV2& input);

/// The collected lists, one record each; the bundle holds the four fragment
/// and candidate lists, the signal the bundle and the evaluator candidates,
/// equal to what the bundle and evaluator-candidates entry points return.
SourceResolutionQueryFragmentsV0
summarize_source_resolution_query_fragments_input(const EngineInputV2& input);
SourceResolutionFragmentsV0 summarize_source_resolution_fragments_input(const EngineInputV2& input);
SourceResolutionMatchFragmentsV0
summarize_source_resolution_match_fragments_input(const EngineInputV2& input);
SourceResolutionCandidatesV0
summarize_source_resolution_candidates_input(const EngineInputV2& input);
SourceResolutionEvaluatorCandidatesV0
summarize_source_resolution_evaluator_candidates_input(const EngineInputV2& input);
SourceResolutionCanonicalCandidateBundleV0
summarize_source_resolution_canonical_candidate_bundle_input(const EngineInputV2& input);
SourceResolutionCanonicalProducerSignalV0
summarize_source_resolution_canonical_producer_signal_input(const EngineInputV2& input);

}  // namespace engine_input_producers::source_resolution
