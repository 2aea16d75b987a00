#include "zavel-engine-input-producers/src/expression_semantics.hpp"

#include "zavel-engine-input-producers/src/query_family_records.hpp"
#include "zavel-engine-input-producers/src/validation.hpp"

#include <string>
#include <utility>
#include <vector>

namespace engine_input_producers::expression_semantics {

namespace {

namespace facts = zavel_abstract_value::facts;

// The four rows of a joined type fact. The rows that hold the facts'
// details start from them, as their base.
void append_joined_rows(ExpressionSemanticsInputRows& rows, const JoinedTypeFact& joined) {
  const TypeFactEntryV2Json& type_fact = *joined.type_fact;
  const zavel_abstract_value::ExternalStringTypeFactsV0 value_facts =
      abstract_value_facts(type_fact.facts);
  const std::string& id = type_fact.expression_id;
  const ValueConstraintsV0 constraints = value_constraints_of(type_fact.facts);
  std::vector<std::string> selector_names =
      resolve_selector_names(*joined.selectors, type_fact.facts);

  ExpressionSemanticsAnswer answer{constraints,
                                   joined_certainties_of(joined, selector_names.size())};
  answer.expression_id = id;
  answer.expression_kind = joined.expression->kind;
  answer.style_file_path = joined.style->file_path;
  answer.finite_values = facts::finite_values_from_facts(value_facts);
  answer.candidate_names = answer.finite_values.value_or(selector_names);
  answer.selector_names = std::move(selector_names);
  answer.value_domain_kind = facts::expression_value_domain_kind_from_facts(value_facts);
  answer.value_constraint_kind = type_fact.facts.constraint_kind;

  ExpressionSemanticsFragmentV0 fragment{constraints};
  fragment.query_id = id;
  fragment.expression_id = id;
  fragment.expression_kind = answer.expression_kind;
  fragment.style_file_path = answer.style_file_path;
  fragment.value_domain_kind = answer.value_domain_kind;
  fragment.value_constraint_kind = answer.value_constraint_kind;
  rows.fragments.push_back(std::move(fragment));
  rows.match_fragments.push_back({.query_id = id,
                                  .expression_id = id,
                                  .style_file_path = answer.style_file_path,
                                  .selector_names = answer.selector_names,
                                  .candidate_names = answer.candidate_names,
                                  .finite_values = answer.finite_values});
  rows.candidates.push_back({answer, id});
  rows.evaluator_candidates.push_back(
      {.file_path = type_fact.file_path,
       .query_id = id,
       .payload = {std::move(answer), facts::reduced_class_value_derivation_from_facts(value_facts),
                   map_reduced_expression_value_domain_provenance_tree(type_fact.facts)}});
}

}  // namespace

ExpressionSemanticsInputRows collect_expression_semantics_input_rows(const EngineInputV2& input) {
  ExpressionSemanticsInputRows rows{
      .query_fragments =
          class_expression_query_fragments<ExpressionSemanticsQueryFragmentV0>(input)};
  // Query fragments come in row order; the joined facts are put in it.
  TypeFactJoin join = join_type_facts(input);
  sort_by_expression_id(join.facts);
  rows.fragments.reserve(join.facts.size());
  rows.match_fragments.reserve(join.facts.size());
  rows.candidates.reserve(join.facts.size());
  rows.evaluator_candidates.reserve(join.facts.size());
  for (const JoinedTypeFact& joined : join.facts) append_joined_rows(rows, joined);
  return rows;
}

ExpressionSemanticsQueryFragmentsV0
summarize_expression_semantics_query_fragments_input(const EngineInputV2& input) {
  return {.input_version = input.version,
          .fragments = collect_expression_semantics_input_rows(input).query_fragments};
}

ExpressionSemanticsFragmentsV0
summarize_expression_semantics_fragments_input(const EngineInputV2& input) {
  return {.input_version = input.version,
          .fragments = collect_expression_semantics_input_rows(input).fragments};
}

ExpressionSemanticsMatchFragmentsV0
summarize_expression_semantics_match_fragments_input(const EngineInputV2& input) {
  return {.input_version = input.version,
          .fragments = collect_expression_semantics_input_rows(input).match_fragments};
}

ExpressionSemanticsCandidatesV0
summarize_expression_semantics_candidates_input(const EngineInputV2& input) {
  return {.input_version = input.version,
          .candidates = collect_expression_semantics_input_rows(input).candidates};
}

ExpressionSemanticsEvaluatorCandidatesV0
summarize_expression_semantics_evaluator_candidates_input(const EngineInputV2& input) {
  return {.input_version = input.version,
          .results = collect_expression_semantics_input_rows(input).evaluator_candidates};
}

ExpressionSemanticsCanonicalCandidateBundleV0
summarize_expression_semantics_canonical_candidate_bundle_input(const EngineInputV2& input) {
  ExpressionSemanticsInputRows rows = collect_expression_semantics_input_rows(input);
  return bundle_of_rows<ExpressionSemanticsCanonicalCandidateBundleV0>(rows, input.version);
}

ExpressionSemanticsCanonicalProducerSignalV0
summarize_expression_semantics_canonical_producer_signal_input(const EngineInputV2& input) {
  return signal_of_rows<ExpressionSemanticsCanonicalProducerSignalV0>(
      collect_expression_semantics_input_rows(input), input.version);
}

}  // namespace engine_input_producers::expression_semantics
