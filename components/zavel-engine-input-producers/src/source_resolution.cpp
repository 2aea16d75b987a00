#include "zavel-engine-input-producers/src/source_resolution.hpp"

#include "zavel-engine-input-producers/src/expression_domain.hpp"
#include "zavel-engine-input-producers/src/row_order.hpp"
#include "zavel-engine-input-producers/src/validation.hpp"
#include "zavel-engine-input-producers/src/value_constraints.hpp"

#include "zavel-abstract-value/src/facts.hpp"

#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace engine_input_producers::source_resolution {

namespace {

using zavel_abstract_value::ExternalStringTypeFactsV0;

// The four rows of a type fact joined to `style`, the style its class
// expression names (whose path is that expression's module path), indexed
// as `selectors`. The rows that hold the facts' details start from them, as
// their base.
void append_joined_rows(SourceResolutionInputRows& rows, const TypeFactEntryV2Json& type_fact,
                        const StyleAnalysisInputV2& style, const StyleSelectorIndex& selectors,
                        std::optional<SelectorCertaintyFlowHedge> hedge) {
  const ExternalStringTypeFactsV0 facts = abstract_value_facts(type_fact.facts);
  const ValueConstraintsV0 constraints = value_constraints_of(type_fact.facts);
  const std::string& id = type_fact.expression_id;
  std::vector<std::string> selector_names = resolve_selector_names(selectors, type_fact.facts);
  SelectorCertaintyProjection projection =
      map_selector_certainty_projection(type_fact.facts, selector_names.size(), hedge);

  SourceResolutionEvaluatorCandidatePayloadV0 payload{constraints};
  payload.expression_id = id;
  payload.style_file_path = style.file_path;
  payload.selector_names = std::move(selector_names);
  payload.finite_values = zavel_abstract_value::facts::finite_values_from_facts(facts);
  payload.selector_certainty = std::move(projection.certainty);
  payload.value_certainty = map_value_certainty(type_fact.facts);
  payload.selector_certainty_shape_kind = std::move(projection.shape_kind);
  payload.selector_certainty_shape_label = std::move(projection.shape_label);
  payload.value_certainty_shape_kind = map_value_certainty_shape_kind(type_fact.facts);
  payload.value_certainty_shape_label =
      zavel_abstract_value::facts::value_certainty_shape_label_from_facts(facts);
  payload.selector_constraint_kind = facts.constraint_kind;
  payload.value_certainty_constraint_kind = facts.constraint_kind;

  SourceResolutionFragmentV0 fragment{constraints};
  fragment.query_id = id;
  fragment.expression_id = id;
  fragment.style_file_path = style.file_path;
  fragment.value_certainty_shape_kind = payload.value_certainty_shape_kind;
  fragment.value_certainty_constraint_kind = facts.constraint_kind;
  rows.fragments.push_back(std::move(fragment));
  rows.match_fragments.push_back({.query_id = id,
                                  .expression_id = id,
                                  .style_file_path = style.file_path,
                                  .selector_names = payload.selector_names,
                                  .finite_values = payload.finite_values});
  // The candidate is the payload under its query id.
  rows.candidates.push_back({payload, id});
  rows.evaluator_candidates.push_back(
      {.file_path = type_fact.file_path, .query_id = id, .payload = std::move(payload)});
}

SourceResolutionCanonicalCandidateBundleV0 bundle_of(SourceResolutionInputRows& rows,
                                                     const std::string& input_version) {
  return {.input_version = input_version,
          .query_fragments = std::move(rows.query_fragments),
          .fragments = std::move(rows.fragments),
          .match_fragments = std::move(rows.match_fragments),
          .candidates = std::move(rows.candidates)};
}

}  // namespace

SourceResolutionInputRows collect_source_resolution_input_rows(const EngineInputV2& input) {
  const expression_domain::SelectorCertaintyFlowHedgeMap hedges =
      expression_domain::collect_expression_domain_selector_certainty_flow_hedges(input);

  // The last class expression with an id and the last style with a path win
  // the join; every expression still asks its own query.
  std::vector<const ClassExpressionInputV2*> queried;
  std::unordered_map<std::string_view, const ClassExpressionInputV2*> expressions;
  for (const SourceAnalysisInputV2& source : input.sources) {
    for (const ClassExpressionInputV2& expression : source.document.class_expressions) {
      expressions.insert_or_assign(expression.id, &expression);
      queried.push_back(&expression);
    }
  }
  std::unordered_map<std::string_view, const StyleAnalysisInputV2*> styles;
  for (const StyleAnalysisInputV2& style : input.styles)
    styles.insert_or_assign(style.file_path, &style);
  // Every type fact joined to a style resolves against its selectors: they
  // are indexed once per style that wins its path.
  std::unordered_map<const StyleAnalysisInputV2*, StyleSelectorIndex> selector_indexes;
  selector_indexes.reserve(styles.size());
  for (const auto& [path, style] : styles) selector_indexes.try_emplace(style, *style);

  struct JoinedTypeFact {
    const TypeFactEntryV2Json* type_fact;
    const StyleAnalysisInputV2* style;
  };
  std::vector<JoinedTypeFact> joined;
  for (const TypeFactEntryV2Json& type_fact : input.type_facts) {
    const auto expression = expressions.find(type_fact.expression_id);
    if (expression == expressions.end()) continue;
    const auto style = styles.find(expression->second->scss_module_path);
    if (style == styles.end()) continue;
    joined.push_back({&type_fact, style->second});
  }

  // Every row sorts by its query id, the expression id, ties in input order:
  // the expressions and the joined type facts are put in that order once and
  // their rows built in it, rather than every built row moved through five
  // sorts.
  sort_rows_by_key(queried, [](const ClassExpressionInputV2* expression) -> const std::string& {
    return expression->id;
  });
  sort_rows_by_key(joined, [](const JoinedTypeFact& fact) -> const std::string& {
    return fact.type_fact->expression_id;
  });

  SourceResolutionInputRows rows;
  rows.query_fragments.reserve(queried.size());
  for (const ClassExpressionInputV2* expression : queried) {
    rows.query_fragments.push_back({.query_id = expression->id,
                                    .expression_id = expression->id,
                                    .expression_kind = expression->kind,
                                    .style_file_path = expression->scss_module_path});
  }
  rows.fragments.reserve(joined.size());
  rows.match_fragments.reserve(joined.size());
  rows.candidates.reserve(joined.size());
  rows.evaluator_candidates.reserve(joined.size());
  for (const JoinedTypeFact& fact : joined) {
    const TypeFactEntryV2Json& type_fact = *fact.type_fact;
    const auto hedge = hedges.find({type_fact.file_path, type_fact.expression_id});
    append_joined_rows(rows, type_fact, *fact.style, selector_indexes.at(fact.style),
                       hedge == hedges.end() ? std::nullopt : std::optional(hedge->second));
  }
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
        ++summary.style_access_count;
        if (expression.access_path)
          summary.style_access_path_depth_sum += expression.access_path->size();
      } else if (expression.kind == "symbolRef" && expression.root_binding_decl_id) {
        ++summary.symbol_ref_with_binding_count;
      }
    }
  }
  return summary;
}

SourceResolutionQueryFragmentsV0
summarize_source_resolution_query_fragments_input(const EngineInputV2& input) {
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
  return bundle_of(rows, input.version);
}

SourceResolutionCanonicalProducerSignalV0
summarize_source_resolution_canonical_producer_signal_input(const EngineInputV2& input) {
  SourceResolutionInputRows rows = collect_source_resolution_input_rows(input);
  return {.input_version = input.version,
          .canonical_bundle = bundle_of(rows, input.version),
          .evaluator_candidates = {.input_version = input.version,
                                   .results = std::move(rows.evaluator_candidates)}};
}

}  // namespace engine_input_producers::source_resolution
