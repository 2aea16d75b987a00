/*
 * Forwards each summary request to the producer, resolver, runtime or domain function that
 * computes it, adding no logic of its own in most cases. Two functions do more: the fragment
 * bundle gathers three summaries into one record, and the source resolution runtime pairs a
 * reduced copy of the input with producers that answer from the full one. No state is kept here;
 * the incremental flow analysis changes the runtime its caller passes in.
 */
#include "zavel-query-core/src/entry_points.hpp"

#include "zavel-query-core/src/producers.hpp"

namespace zavel_query_core {

ZavelQueryFragmentBundleV0 summarize_zavel_query_fragment_bundle(const EngineInputV2& input) {
  // Naming just the version leaves the schema version and product at the defaults the struct
  // declares; the three fragment fields start empty and are filled below.
  ZavelQueryFragmentBundleV0 bundle{.input_version = input.version};
  // The bundle goes through the entry points of this namespace rather than to the producers, so
  // each part equals what a caller gets by asking for that summary alone. The three calls do not
  // depend on one another's results.
  bundle.expression_semantics_query_fragments =
      summarize_zavel_query_expression_semantics_query_fragments(input);
  bundle.source_resolution_query_fragments =
      summarize_zavel_query_source_resolution_query_fragments(input);
  bundle.selector_usage_query_fragments = summarize_zavel_query_selector_usage_query_fragments(input);
  return bundle;
}

expression_semantics::ExpressionSemanticsQueryFragmentsV0
summarize_zavel_query_expression_semantics_query_fragments(const EngineInputV2& input) {
  return expression_semantics::summarize_expression_semantics_query_fragments_input(input);
}

expression_semantics::ExpressionSemanticsCanonicalProducerSignalV0
summarize_zavel_query_expression_semantics_canonical_producer_signal(const EngineInputV2& input) {
  return expression_semantics::summarize_expression_semantics_canonical_producer_signal_input(input);
}

selector_usage::SelectorUsageQueryFragmentsV0
summarize_zavel_query_selector_usage_query_fragments(const EngineInputV2& input) {
  return selector_usage::summarize_selector_usage_query_fragments_input(input);
}

selector_usage::SelectorUsageCanonicalProducerSignalV0
summarize_zavel_query_selector_usage_canonical_producer_signal(const EngineInputV2& input) {
  return selector_usage::summarize_selector_usage_canonical_producer_signal_input(input);
}

// The resolver's own forwarders of these two would answer the same records;
// asking the producers directly keeps the resolver below the query core.
source_resolution::SourceResolutionQueryFragmentsV0
summarize_zavel_query_source_resolution_query_fragments(const EngineInputV2& input) {
  return source_resolution::summarize_source_resolution_query_fragments_input(input);
}

source_resolution::SourceResolutionCanonicalProducerSignalV0
summarize_zavel_query_source_resolution_canonical_producer_signal(const EngineInputV2& input) {
  return source_resolution::summarize_source_resolution_canonical_producer_signal_input(input);
}

zavel_resolver::source_runtime::ZavelResolverSourceResolutionRuntimeIndexV0
summarize_zavel_query_source_resolution_runtime(const EngineInputV2& input) {
  // Both arguments of the call below must derive from the same input. The resolver works on the
  // projection, while `families` answers from the input given here, and debug builds assert that a
  // reduced input handed to it equals a fresh projection of its own. Changing one argument without
  // the other breaks that match.
  const producers::ZavelQueryEngineInputProducersV0 families(input);
  return zavel_resolver::source_runtime::summarize_zavel_resolver_source_resolution_runtime(
      producers::project_engine_input(input), families);
}

expression_domain::ExpressionDomainFlowAnalysisV0
summarize_zavel_query_expression_domain_flow_analysis(const EngineInputV2& input) {
  return expression_domain::summarize_expression_domain_flow_analysis_input(input);
}

expression_domain::ExpressionDomainControlFlowAnalysisV0
summarize_zavel_query_expression_domain_control_flow_analysis(const EngineInputV2& input) {
  return expression_domain::summarize_expression_domain_control_flow_analysis_input(input);
}

expression_domain::ExpressionDomainCallSiteFlowAnalysisV0
summarize_zavel_query_expression_domain_call_site_flow_analysis(const EngineInputV2& input) {
  return expression_domain::summarize_expression_domain_call_site_flow_analysis_input(input);
}

expression_domain::ExpressionDomainProvenanceExplanationsV0
summarize_zavel_query_expression_domain_provenance_explanations(const EngineInputV2& input) {
  return expression_domain::summarize_expression_domain_provenance_explanations_input(input);
}

expression_domain::ExpressionDomainReducedProductIterationV0
summarize_zavel_query_expression_domain_reduced_product_iteration(const EngineInputV2& input) {
  return expression_domain::summarize_expression_domain_reduced_product_iteration_input(input);
}

ZavelQueryExpressionDomainSelectorProjectionV0
summarize_zavel_query_expression_domain_selector_projection(const EngineInputV2& input) {
  return summarize_zavel_query_expression_domain_selector_projection_with_precision(input);
}

ZavelQueryExpressionDomainIncrementalFlowAnalysisV0
summarize_zavel_query_expression_domain_incremental_flow_analysis(
    const EngineInputV2& input, ZavelQueryExpressionDomainFlowRuntimeV0& runtime) {
  // Not repeatable like the other summaries: the call advances the runtime's revision and replaces
  // its stored state. The same input sent twice through a new runtime gives records with revision
  // 1 and then revision 2, so the two do not compare equal.
  return runtime.analyze_input(input);
}

zavel_abstract_value::domain::AbstractValueDomainSummaryV0
summarize_zavel_query_core_abstract_value_domain() {
  return zavel_abstract_value::domain::summarize_zavel_abstract_value_domain();
}

}  // namespace zavel_query_core
