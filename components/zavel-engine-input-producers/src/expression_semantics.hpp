// The expression-semantics family: for every class-name expression that a
// type fact describes, which selectors of the style module the expression
// names its value can select, which class names it may stand for, how sure
// both are, and what is known of the value itself, with how its domain
// reduces and where it came from. The collector joins each type fact as the
// source-resolution family does (`join_type_facts`) and builds five row
// lists; the entry points wrap one or more of them into versioned records.
//
// Invariants: every entry point is a pure function of one validated input;
// a type fact that does not join yields no row and no error; every row list
// is sorted by its "queryId" with `sort_rows_by_key`, ties in input order.
// Records leave absent optional keys out.
#pragma once

#include "zavel-engine-input-producers/src/engine_input.hpp"
#include "zavel-engine-input-producers/src/type_fact_join.hpp"
#include "zavel-engine-input-producers/src/value_constraints.hpp"

#include "zavel-abstract-value/src/facts.hpp"
#include "zavel-abstract-value/src/provenance.hpp"

#include <optional>
#include <string>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace engine_input_producers::expression_semantics {

/// One per class expression, repeated ids included.
struct ExpressionSemanticsQueryFragmentV0 {
  std::string query_id{};
  std::string expression_id{};
  std::string expression_kind{};
  std::string style_file_path{};  // the expression's module path
  bool operator==(const ExpressionSemanticsQueryFragmentV0&) const = default;
};

/// The value facts of one joined type fact, the details of its facts last.
struct ExpressionSemanticsFragmentV0 : ValueConstraintsV0 {
  std::string query_id{};
  std::string expression_id{};
  std::string expression_kind{};
  std::string style_file_path{};
  std::string value_domain_kind{};  // the facts' kind, "unknown" read as "none"
  std::optional<std::string> value_constraint_kind{};
  bool operator==(const ExpressionSemanticsFragmentV0&) const = default;
};

/// The selector names one joined type fact can select, and the class names
/// it may stand for: its finite values when the facts list them, else those
/// selector names.
struct ExpressionSemanticsMatchFragmentV0 {
  std::string query_id{};
  std::string expression_id{};
  std::string style_file_path{};
  std::vector<std::string> selector_names{};  // may be empty
  std::vector<std::string> candidate_names{};
  std::optional<std::vector<std::string>> finite_values{};
  bool operator==(const ExpressionSemanticsMatchFragmentV0&) const = default;
};

/// What the candidate and the evaluator candidate's payload both say of one
/// joined type fact: the candidate's keys after "queryId". The certainties
/// follow the value-domain kind; the facts' constraint kind comes a third
/// time, then its details.
struct ExpressionSemanticsAnswer : ValueConstraintsV0, JoinedCertaintiesV0 {
  std::string expression_id{};
  std::string expression_kind{};
  std::string style_file_path{};
  std::vector<std::string> selector_names{};
  std::vector<std::string> candidate_names{};
  std::optional<std::vector<std::string>> finite_values{};
  std::string value_domain_kind{};
  std::optional<std::string> value_constraint_kind{};
  bool operator==(const ExpressionSemanticsAnswer&) const = default;
};

/// One flat record: "queryId", then the answer's keys in place.
struct ExpressionSemanticsCandidateV0 : ExpressionSemanticsAnswer {
  std::string query_id{};
  bool operator==(const ExpressionSemanticsCandidateV0&) const = default;
};

/// The answer, then how the facts' domain reduces and the provenance of
/// their reduced value.
struct ExpressionSemanticsEvaluatorCandidatePayloadV0 : ExpressionSemanticsAnswer {
  zavel_abstract_value::facts::ReducedClassValueDerivationV0 value_domain_derivation{};
  zavel_abstract_value::provenance::AbstractClassValueProvenanceTreeV0
      value_domain_provenance_tree{};
  bool operator==(const ExpressionSemanticsEvaluatorCandidatePayloadV0&) const = default;
};

/// A candidate in the shape of an engine-output query result, "kind"
/// "expression-semantics".
struct ExpressionSemanticsEvaluatorCandidateV0 {
  std::string file_path{};  // the type fact's
  std::string query_id{};
  ExpressionSemanticsEvaluatorCandidatePayloadV0 payload{};
  bool operator==(const ExpressionSemanticsEvaluatorCandidateV0&) const = default;
};

/// The five lists of the family, each sorted by query id.
struct ExpressionSemanticsInputRows {
  std::vector<ExpressionSemanticsQueryFragmentV0> query_fragments{};
  std::vector<ExpressionSemanticsFragmentV0> fragments{};
  std::vector<ExpressionSemanticsMatchFragmentV0> match_fragments{};
  std::vector<ExpressionSemanticsCandidateV0> candidates{};
  std::vector<ExpressionSemanticsEvaluatorCandidateV0> evaluator_candidates{};
  bool operator==(const ExpressionSemanticsInputRows&) const = default;
};

struct ExpressionSemanticsQueryFragmentsV0 {
  std::string input_version{};
  std::vector<ExpressionSemanticsQueryFragmentV0> fragments{};
  bool operator==(const ExpressionSemanticsQueryFragmentsV0&) const = default;
};

struct ExpressionSemanticsFragmentsV0 {
  std::string input_version{};
  std::vector<ExpressionSemanticsFragmentV0> fragments{};
  bool operator==(const ExpressionSemanticsFragmentsV0&) const = default;
};

struct ExpressionSemanticsMatchFragmentsV0 {
  std::string input_version{};
  std::vector<ExpressionSemanticsMatchFragmentV0> fragments{};
  bool operator==(const ExpressionSemanticsMatchFragmentsV0&) const = default;
};

struct ExpressionSemanticsCandidatesV0 {
  std::string input_version{};
  std::vector<ExpressionSemanticsCandidateV0> candidates{};
  bool operator==(const ExpressionSemanticsCandidatesV0&) const = default;
};

/// Written with the key "results", as an engine output holds query results.
struct ExpressionSemanticsEvaluatorCandidatesV0 {
  std::string input_version{};
  std::vector<ExpressionSemanticsEvaluatorCandidateV0> results{};
  bool operator==(const ExpressionSemanticsEvaluatorCandidatesV0&) const = default;
};

struct ExpressionSemanticsCanonicalCandidateBundleV0 {
  std::string input_version{};
  std::vector<ExpressionSemanticsQueryFragmentV0> query_fragments{};
  std::vector<ExpressionSemanticsFragmentV0> fragments{};
  std::vector<ExpressionSemanticsMatchFragmentV0> match_fragments{};
  std::vector<ExpressionSemanticsCandidateV0> candidates{};
  bool operator==(const ExpressionSemanticsCanonicalCandidateBundleV0&) const = default;
};

/// The bundle and the evaluator candidates, each with its own head.
struct ExpressionSemanticsCanonicalProducerSignalV0 {
  std::string input_version{};
  ExpressionSemanticsCanonicalCandidateBundleV0 canonical_bundle{};
  ExpressionSemanticsEvaluatorCandidatesV0 evaluator_candidates{};
  bool operator==(const ExpressionSemanticsCanonicalProducerSignalV0&) const = default;
};

void write_json(json_writer::JsonSink& sink, const ExpressionSemanticsQueryFragmentV0& fragment);
void write_json(json_writer::JsonSink& sink, const ExpressionSemanticsFragmentV0& fragment);
void write_json(json_writer::JsonSink& sink, const ExpressionSemanticsMatchFragmentV0& fragment);
void write_json(json_writer::JsonSink& sink, const ExpressionSemanticsCandidateV0& candidate);
void write_json(json_writer::JsonSink& sink,
                const ExpressionSemanticsEvaluatorCandidatePayloadV0& payload);
void write_json(json_writer::JsonSink& sink,
                const ExpressionSemanticsEvaluatorCandidateV0& candidate);
void write_json(json_writer::JsonSink& sink, const ExpressionSemanticsQueryFragmentsV0& record);
void write_json(json_writer::JsonSink& sink, const ExpressionSemanticsFragmentsV0& record);
void write_json(json_writer::JsonSink& sink, const ExpressionSemanticsMatchFragmentsV0& record);
void write_json(json_writer::JsonSink& sink, const ExpressionSemanticsCandidatesV0& record);
void write_json(json_writer::JsonSink& sink,
                const ExpressionSemanticsEvaluatorCandidatesV0& record);
void write_json(json_writer::JsonSink& sink,
                const ExpressionSemanticsCanonicalCandidateBundleV0& bundle);
void write_json(json_writer::JsonSink& sink,
                const ExpressionSemanticsCanonicalProducerSignalV0& signal);

/// The five lists of `input`. Every joined type fact gives one row to each
/// of the four type-fact lists, whatever selectors it resolves; its selector
/// certainty is hedged by the flow analysis of its control-flow graph, when
/// it has one.
ExpressionSemanticsInputRows collect_expression_semantics_input_rows(const EngineInputV2& input);

/// The collected lists, one record each; the bundle holds the four fragment
/// and candidate lists, the signal the bundle and the evaluator candidates,
/// equal to what the bundle and evaluator-candidates entry points return.
ExpressionSemanticsQueryFragmentsV0
summarize_expression_semantics_query_fragments_input(const EngineInputV2& input);
ExpressionSemanticsFragmentsV0
summarize_expression_semantics_fragments_input(const EngineInputV2& input);
ExpressionSemanticsMatchFragmentsV0
summarize_expression_semantics_match_fragments_input(const EngineInputV2& input);
ExpressionSemanticsCandidatesV0
summarize_expression_semantics_candidates_input(const EngineInputV2& input);
ExpressionSemanticsEvaluatorCandidatesV0
summarize_expression_semantics_evaluator_candidates_input(const EngineInputV2& input);
ExpressionSemanticsCanonicalCandidateBundleV0
summarize_expression_semantics_canonical_candidate_bundle_input(const EngineInputV2& input);
ExpressionSemanticsCanonicalProducerSignalV0
summarize_expression_semantics_canonical_producer_signal_input(const EngineInputV2& input);

}  // namespace engine_input_producers::expression_semantics
