/*
 * Turns an engine input into the source-resolution rows and wraps them into versioned records. The
 * collector takes the query fragments from the class expressions, then joins and sorts the type
 * facts and lets each joined fact append one row to four lists. The list, bundle and signal entry
 * points run that whole collector and keep what they need, while the plan summary walks the class
 * expressions by itself. Nothing is kept between calls, so asking for two records separately joins
 * the input twice.
 */
#include "zavel-engine-input-producers/src/source_resolution.hpp"

#include "zavel-engine-input-producers/src/query_family_records.hpp"
#include "zavel-engine-input-producers/src/type_fact_join.hpp"
#include "zavel-engine-input-producers/src/validation.hpp"
#include "zavel-engine-input-producers/src/value_constraints.hpp"

#include "zavel-abstract-value/src/facts.hpp"

#include <string>
#include <utility>
#include <vector>

namespace engine_input_producers::source_resolution {

namespace {

// The four rows of a joined type fact. The rows that hold the facts'
// details start from them, as their base.
void append_joined_rows(SourceResolutionInputRows& rows, const JoinedTypeFact& joined) {
  const TypeFactEntryV2Json& type_fact = *joined.type_fact;
  const std::string& id = type_fact.expression_id;
  const std::string& style_file_path = joined.style->file_path;
  // Computed once and used as the base of both the fragment and the payload, so the two rows carry
  // the same constraint details.
  const ValueConstraintsV0 constraints = value_constraints_of(type_fact.facts);
  std::vector<std::string> selector_names =
      resolve_selector_names(*joined.selectors, type_fact.facts);

  // The braces fill the two base classes in declaration order, constraints and then certainties.
  // The selector count has to be read here, before the names are moved into the payload; after the
  // move it could no longer be relied on.
  SourceResolutionEvaluatorCandidatePayloadV0 payload{
      constraints, joined_certainties_of(joined, selector_names.size())};
  payload.expression_id = id;
  payload.style_file_path = style_file_path;
  payload.selector_names = std::move(selector_names);
  payload.finite_values =
      zavel_abstract_value::facts::finite_values_from_facts(abstract_value_facts(type_fact.facts));

  SourceResolutionFragmentV0 fragment{constraints};
  fragment.query_id = id;
  fragment.expression_id = id;
  fragment.style_file_path = style_file_path;
  fragment.value_certainty_shape_kind = payload.value_certainty_shape_kind;
  fragment.value_certainty_constraint_kind = type_fact.facts.constraint_kind;
  rows.fragments.push_back(std::move(fragment));
  rows.match_fragments.push_back({.query_id = id,
                                  .expression_id = id,
                                  .style_file_path = style_file_path,
                                  .selector_names = payload.selector_names,
                                  .finite_values = payload.finite_values});
  // The candidate is the payload under its query id.
  rows.candidates.push_back({payload, id});
  // Comes last because it moves the payload away, and the rows above copy from it. The id stays
  // usable, as it refers to a string in the input. The file path is the type fact's own, not the
  // style's.
  rows.evaluator_candidates.push_back(
      {.file_path = type_fact.file_path, .query_id = id, .payload = std::move(payload)});
}

}  // namespace

SourceResolutionInputRows collect_source_resolution_input_rows(const EngineInputV2& input) {
  SourceResolutionInputRows rows{
      .query_fragments = class_expression_query_fragments<SourceResolutionQueryFragmentV0>(input)};
  // Query fragments come in row order; the joined facts are put in it.
  TypeFactJoin join = join_type_facts(input);
  // Sorting the facts before any row is built puts all four lists in the same order, so the rows
  // at one index come from the same fact.
  sort_by_expression_id(join.facts);
  rows.fragments.reserve(join.facts.size());
  rows.match_fragments.reserve(join.facts.size());
  rows.candidates.reserve(join.facts.size());
  rows.evaluator_candidates.reserve(join.facts.size());
  for (const JoinedTypeFact& joined : join.facts) append_joined_rows(rows, joined);
  return rows;
}

SourceResolutionPlanSummaryV0 summarize_source_resolution_plan_input(const EngineInputV2& input) {
  SourceResolutionPlanSummaryV0 summary{.input_version = input.version};
  for (const SourceAnalysisInputV2& source : input.sources) {
    for (const ClassExpressionInputV2& expression : source.document.class_expressions) {
      summary.planned_expression_ids.push_back(expression.id);
      summary.distinct_style_file_paths.insert(expression.scss_module_path);
      ++summary.expression_kind_counts[expression.kind];
      if (expression.kind == "styleAccess") {
        // An access without a path still counts here but adds no depth: one access with a path of
        // two items and one without give a count of 2 and a sum of 2.
        ++summary.style_access_count;
        if (expression.access_path)
          summary.style_access_path_depth_sum += expression.access_path->size();
      } else if (expression.kind == "symbolRef" && expression.root_binding_decl_id) {
        // A symbolRef without a root binding is left out here but still counted among the kinds.
        ++summary.symbol_ref_with_binding_count;
      }
    }
  }
  return summary;
}

SourceResolutionQueryFragmentsV0
summarize_source_resolution_query_fragments_input(const EngineInputV2& input) {
  // The list is moved out of the temporary rows; the other four lists are built and dropped.
  return {.input_version = input.version,
          .fragments = collect_source_resolution_input_rows(input).query_fragments};
}

SourceResolutionFragmentsV0
summarize_source_resolution_fragments_input(const EngineInputV2& input) {
  return {.input_version = input.version,
          .fragments = collect_source_resolution_input_rows(input).fragments};
}

SourceResolutionMatchFragmentsV0
summarize_source_resolution_match_fragments_input(const EngineInputV2& input) {
  return {.input_version = input.version,
          .fragments = collect_source_resolution_input_rows(input).match_fragments};
}

SourceResolutionCandidatesV0
summarize_source_resolution_candidates_input(const EngineInputV2& input) {
  return {.input_version = input.version,
          .candidates = collect_source_resolution_input_rows(input).candidates};
}

SourceResolutionEvaluatorCandidatesV0
summarize_source_resolution_evaluator_candidates_input(const EngineInputV2& input) {
  return {.input_version = input.version,
          .results = collect_source_resolution_input_rows(input).evaluator_candidates};
}

SourceResolutionCanonicalCandidateBundleV0
summarize_source_resolution_canonical_candidate_bundle_input(const EngineInputV2& input) {
  SourceResolutionInputRows rows = collect_source_resolution_input_rows(input);
  // The evaluator candidates are collected too, but the bundle has no member for them.
  return bundle_of_rows<SourceResolutionCanonicalCandidateBundleV0>(rows, input.version);
}

SourceResolutionCanonicalProducerSignalV0
summarize_source_resolution_canonical_producer_signal_input(const EngineInputV2& input) {
  // One collection serves both halves of the signal, so the bundle and the evaluator candidates
  // come from the same rows.
  return signal_of_rows<SourceResolutionCanonicalProducerSignalV0>(
      collect_source_resolution_input_rows(input), input.version);
}

}  // namespace engine_input_producers::source_resolution
