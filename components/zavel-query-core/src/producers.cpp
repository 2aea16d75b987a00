/*
 * Lets the resolver, which has its own smaller input and record types, use the summaries computed
 * from the full engine input. One half projects the full input onto the resolver's types; the
 * other half is a set of methods that run a producer family on the stored full input and copy the
 * result, field by field, into reduced records. The reduced input that each method receives is not
 * used to compute the answer: it is checked in debug builds against a fresh projection. Both
 * halves must therefore change together with the resolver's types.
 */
#include "zavel-query-core/src/producers.hpp"

#include "zavel-engine-input-producers/src/engine_input.hpp"
#include "zavel-engine-input-producers/src/expression_semantics.hpp"
#include "zavel-engine-input-producers/src/selector_usage.hpp"
#include "zavel-engine-input-producers/src/source_resolution.hpp"

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zavel_query_core::producers {

namespace full = engine_input_producers;
namespace resolver_input = zavel_resolver::engine_input;
namespace selector_usage = engine_input_producers::selector_usage;
namespace expression_semantics = engine_input_producers::expression_semantics;
namespace source_resolution = engine_input_producers::source_resolution;

namespace {

// The families write "schemaVersion" as this constant; the reduced records
// carry it as data.
constexpr const char* SCHEMA_VERSION = "0";

// -- Projection -----------------------------------------------------------------------

resolver_input::ClassExpressionInputV2
reduced_expression(const full::ClassExpressionInputV2& expression) {
  // Debug builds compare whole projections, so a field added to the reduced type takes part in
  // that comparison too and has to be filled here to reach the resolver.
  return {.id = expression.id,
          .kind = expression.kind,
          .scss_module_path = expression.scss_module_path,
          .class_name = expression.class_name,
          .root_binding_decl_id = expression.root_binding_decl_id,
          .access_path = expression.access_path};
}

resolver_input::StyleSelectorV2 reduced_selector(const full::StyleSelectorV2& selector) {
  resolver_input::StyleSelectorV2 reduced{.name = selector.name,
                                          .canonical_name = selector.canonical_name};
  // Keeps an absent list apart from an empty one: without `composes` the reduced field stays
  // unset, whereas a list of 0 entries becomes a set but empty vector.
  if (selector.composes) {
    std::vector<resolver_input::ComposesEntryV2> entries;
    entries.reserve(selector.composes->size());
    for (const json_record::JsonText& text : *selector.composes) {
      // Each entry is held as JSON text and parsed by the selector usage family's own reader, so
      // that no second interpretation of the text exists here. The parsed entry is a local, which
      // is why its `from` can be moved out on the next line.
      selector_usage::SelectorUsageComposesEntry entry = selector_usage::read_composes_entry(text);
      entries.push_back({.is_from_global = entry.from_global, .from = std::move(entry.from)});
    }
    reduced.composes = std::move(entries);
  }
  return reduced;
}

// -- Family records -------------------------------------------------------------------

resolver_input::RangeV2 reduced_range(const full::RangeV2& range) {
  return {.start = {.line = range.start.line, .character = range.start.character},
          .end = {.line = range.end.line, .character = range.end.character}};
}

resolver_input::SelectorUsageReferenceSiteV0
reduced_site(const selector_usage::SelectorUsageReferenceSiteV0& site) {
  // Expansion and kind are taken from the site itself here, in contrast to the overload for
  // editable sites, which has to supply them.
  return {.file_path = site.file_path,
          .range = reduced_range(site.range),
          .expansion = site.expansion,
          .reference_kind = site.reference_kind};
}

// An editable site is a direct class expression of a source: the site the
// family lists for it among all sites has this expansion and kind.
resolver_input::SelectorUsageReferenceSiteV0
reduced_site(const selector_usage::SelectorUsageEditableDirectSiteV0& site) {
  return {.file_path = site.file_path,
          .range = reduced_range(site.range),
          .expansion = "direct",
          .reference_kind = "source"};
}

// Serves both site types through the `reduced_site` overloads. Those must stay declared above this
// template: the argument types live in another namespace, so an overload added below it would not
// be found when the template is instantiated. Order and count are kept, and an empty list gives an
// empty list.
template <class Site>
std::vector<resolver_input::SelectorUsageReferenceSiteV0>
reduced_sites(const std::vector<Site>& sites) {
  std::vector<resolver_input::SelectorUsageReferenceSiteV0> reduced;
  reduced.reserve(sites.size());
  for (const Site& site : sites) reduced.push_back(reduced_site(site));
  return reduced;
}

resolver_input::ExpressionSemanticsEvaluatorCandidatePayloadV0 reduced_payload(
    const expression_semantics::ExpressionSemanticsEvaluatorCandidatePayloadV0& payload) {
  const auto& derivation = payload.value_domain_derivation;
  // The explicit strings make the reduced record own its text, so it stays valid after the
  // family's record is destroyed.
  resolver_input::ValueDomainDerivationV0 reduced_derivation{
      .product = std::string(derivation.product),
      .reduced_kind = std::string(derivation.reduced_kind)};
  reduced_derivation.steps.reserve(derivation.steps.size());
  // A step is cut down to its operation, but none is dropped or merged: a derivation of 3 steps
  // gives 3 reduced steps in the same order.
  for (const auto& step : derivation.steps)
    reduced_derivation.steps.push_back({.operation = std::string(step.operation)});
  return {.selector_names = payload.selector_names,
          .selector_certainty = payload.selector_certainty,
          .selector_certainty_shape_kind = payload.selector_certainty_shape_kind,
          .selector_certainty_shape_label = payload.selector_certainty_shape_label,
          .selector_constraint_kind = payload.selector_constraint_kind,
          .value_domain_kind = payload.value_domain_kind,
          .finite_values = payload.finite_values,
          .value_constraint_kind = payload.value_constraint_kind,
          .value_domain_derivation = std::move(reduced_derivation)};
}

// Shared by the canonical signal and the plain query fragments, so that both show the resolver a
// fragment in the same form. One row goes out per row in, in order, duplicates included.
std::vector<resolver_input::SourceResolutionQueryFragmentV0> reduced_fragments(
    const std::vector<source_resolution::SourceResolutionQueryFragmentV0>& fragments) {
  std::vector<resolver_input::SourceResolutionQueryFragmentV0> reduced;
  reduced.reserve(fragments.size());
  for (const auto& fragment : fragments) {
    reduced.push_back({.query_id = fragment.query_id,
                       .expression_id = fragment.expression_id,
                       .expression_kind = fragment.expression_kind,
                       .style_file_path = fragment.style_file_path});
  }
  return reduced;
}

resolver_input::SourceResolutionCandidateV0
reduced_candidate(const source_resolution::SourceResolutionCandidateV0& candidate) {
  return {.expression_id = candidate.expression_id,
          .selector_names = candidate.selector_names,
          .finite_values = candidate.finite_values,
          .selector_certainty = candidate.selector_certainty,
          .value_certainty = candidate.value_certainty,
          .selector_certainty_shape_kind = candidate.selector_certainty_shape_kind,
          .value_certainty_shape_kind = candidate.value_certainty_shape_kind};
}

}  // namespace

// Builds a fresh reduced copy that owns its data. Sources, styles and type facts keep their order
// and number, and an element with nothing inside still yields an entry: two sources with 3 and 0
// class expressions become two reduced sources with 3 and 0. The result depends on the input
// alone, which the equality check in `check_projection` relies on.
resolver_input::EngineInputV2 project_engine_input(const full::EngineInputV2& input) {
  resolver_input::EngineInputV2 reduced{.version = input.version};
  reduced.sources.reserve(input.sources.size());
  for (const full::SourceAnalysisInputV2& source : input.sources) {
    // The reference stays valid while it is used, since the outer vector does not grow again until
    // the next pass, which takes a new one.
    resolver_input::SourceAnalysisInputV2& into = reduced.sources.emplace_back();
    into.class_expressions.reserve(source.document.class_expressions.size());
    for (const full::ClassExpressionInputV2& expression : source.document.class_expressions)
      into.class_expressions.push_back(reduced_expression(expression));
  }
  reduced.styles.reserve(input.styles.size());
  for (const full::StyleAnalysisInputV2& style : input.styles) {
    resolver_input::StyleAnalysisInputV2& into = reduced.styles.emplace_back(
        resolver_input::StyleAnalysisInputV2{.file_path = style.file_path});
    into.selectors.reserve(style.document.selectors.size());
    for (const full::StyleSelectorV2& selector : style.document.selectors)
      into.selectors.push_back(reduced_selector(selector));
  }
  reduced.type_facts.reserve(input.type_facts.size());
  // Just the expression id is carried over; a type fact's other content stays with the full input,
  // from which the families answer.
  for (const full::TypeFactEntryV2Json& type_fact : input.type_facts)
    reduced.type_facts.push_back({.expression_id = type_fact.expression_id});
  return reduced;
}

// A whole fresh projection is compared, not just the version and list sizes:
// a reduced input kept across an edit of the validated one (a renamed
// selector, a changed expression id) keeps its sizes. The cost, one more pass
// over the input per call, is paid in debug builds only.
void ZavelQueryEngineInputProducersV0::check_projection(
    [[maybe_unused]] const resolver_input::EngineInputV2& reduced) const {
  // With NDEBUG defined the whole expression disappears, the projection included, so `reduced`
  // goes unused and needs its attribute. The condition must stay free of side effects for the same
  // reason.
  assert(reduced == project_engine_input(input_) &&
         "the reduced input is not the projection of the producers' own input");
}

std::vector<resolver_input::SelectorUsageEvaluatorCandidateV0>
ZavelQueryEngineInputProducersV0::summarize_selector_usage_evaluator_candidates_input(
    const resolver_input::EngineInputV2& reduced) const {
  // The check comes first, so a debug build stops before a family computes an answer for a reduced
  // input that does not belong to `input_`.
  check_projection(reduced);
  const auto record = selector_usage::summarize_selector_usage_evaluator_candidates_input(input_);
  std::vector<resolver_input::SelectorUsageEvaluatorCandidateV0> rows;
  rows.reserve(record.results.size());
  for (const auto& result : record.results) {
    // The two site lists have different types in the family's record and the same type in the
    // reduced one. A site that is in both lists is copied twice, once into each.
    rows.push_back({.file_path = result.file_path,
                    .query_id = result.query_id,
                    .payload = {.all_sites = reduced_sites(result.payload.all_sites),
                                .editable_direct_sites =
                                    reduced_sites(result.payload.editable_direct_sites)}});
  }
  return rows;
}

std::vector<resolver_input::ExpressionSemanticsEvaluatorCandidateV0>
ZavelQueryEngineInputProducersV0::summarize_expression_semantics_evaluator_candidates_input(
    const resolver_input::EngineInputV2& reduced) const {
  check_projection(reduced);
  // The family's record is held in a local for the whole loop, because the rows are copied out of
  // it by reference.
  const auto record =
      expression_semantics::summarize_expression_semantics_evaluator_candidates_input(input_);
  std::vector<resolver_input::ExpressionSemanticsEvaluatorCandidateV0> rows;
  rows.reserve(record.results.size());
  for (const auto& result : record.results) {
    rows.push_back({.file_path = result.file_path,
                    .query_id = result.query_id,
                    .payload = reduced_payload(result.payload)});
  }
  return rows;
}

resolver_input::SourceResolutionCanonicalProducerSignalV0
ZavelQueryEngineInputProducersV0::summarize_source_resolution_canonical_producer_signal_input(
    const resolver_input::EngineInputV2& reduced) const {
  check_projection(reduced);
  const auto signal =
      source_resolution::summarize_source_resolution_canonical_producer_signal_input(input_);
  // A reference into `signal`, which must therefore outlive the building of the answer below.
  const auto& bundle = signal.canonical_bundle;
  std::vector<resolver_input::SourceResolutionCandidateV0> candidates;
  candidates.reserve(bundle.candidates.size());
  for (const auto& candidate : bundle.candidates)
    candidates.push_back(reduced_candidate(candidate));
  // The schema version is set on the signal and again on the bundle nested in it, and each takes
  // the input version from its own counterpart. Of the evaluator candidates just the number is
  // passed on: 4 results give a `result_count` of 4 and no rows.
  return {.schema_version = SCHEMA_VERSION,
          .input_version = signal.input_version,
          .canonical_bundle = {.schema_version = SCHEMA_VERSION,
                               .input_version = bundle.input_version,
                               .query_fragments = reduced_fragments(bundle.query_fragments),
                               .candidates = std::move(candidates)},
          .evaluator_candidates = {.result_count = signal.evaluator_candidates.results.size()}};
}

resolver_input::SourceResolutionQueryFragmentsV0
ZavelQueryEngineInputProducersV0::summarize_source_resolution_query_fragments_input(
    const resolver_input::EngineInputV2& reduced) const {
  check_projection(reduced);
  const auto record = source_resolution::summarize_source_resolution_query_fragments_input(input_);
  // Returns the fragments without candidates or counts, for a caller that needs no more than the
  // queries; the rows have the same reduced form as those in the canonical bundle.
  return {.schema_version = SCHEMA_VERSION,
          .input_version = record.input_version,
          .fragments = reduced_fragments(record.fragments)};
}

}  // namespace zavel_query_core::producers
