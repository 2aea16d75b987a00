// The one surface through which the runner and the query layer ask for the
// engine-input summaries: an entry point per summary, named after it, that
// answers with the record of the producer computing it, and the fragment
// bundle that gathers the query fragments of the three query families.
//
// Invariants: every entry point takes the validated input (borrowed), answers
// a fresh record the caller owns and never fails; a forwarder answers exactly
// what the function it forwards to answers for the same input. The
// incremental flow analysis alone also takes state: the caller's runtime.
#pragma once

#include "zavel-query-core/src/flow_runtime.hpp"
#include "zavel-query-core/src/selector_projection.hpp"

#include "zavel-engine-input-producers/src/expression_domain.hpp"
#include "zavel-engine-input-producers/src/expression_semantics.hpp"
#include "zavel-engine-input-producers/src/selector_usage.hpp"
#include "zavel-engine-input-producers/src/source_resolution.hpp"

#include "zavel-abstract-value/src/domain.hpp"

#include "zavel-resolver/src/source_runtime.hpp"

#include <string>
#include <string_view>

namespace zavel_query_core {

namespace expression_domain = engine_input_producers::expression_domain;
namespace expression_semantics = engine_input_producers::expression_semantics;
namespace selector_usage = engine_input_producers::selector_usage;
namespace source_resolution = engine_input_producers::source_resolution;

/// "zavel-query.fragment-bundle": the query fragments of the three query
/// families, in memory only. The query layer's boundary summary reads how
/// many each holds.
struct ZavelQueryFragmentBundleV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-query.fragment-bundle";
  std::string input_version{};
  expression_semantics::ExpressionSemanticsQueryFragmentsV0 expression_semantics_query_fragments{};
  source_resolution::SourceResolutionQueryFragmentsV0 source_resolution_query_fragments{};
  selector_usage::SelectorUsageQueryFragmentsV0 selector_usage_query_fragments{};
  bool operator==(const ZavelQueryFragmentBundleV0&) const = default;
};

ZavelQueryFragmentBundleV0 summarize_zavel_query_fragment_bundle(const EngineInputV2& input);

expression_semantics::ExpressionSemanticsQueryFragmentsV0
summarize_zavel_query_expression_semantics_query_fragments(const EngineInputV2& input);
expression_semantics::ExpressionSemanticsCanonicalProducerSignalV0
summarize_zavel_query_expression_semantics_canonical_producer_signal(const EngineInputV2& input);

selector_usage::SelectorUsageQueryFragmentsV0
summarize_zavel_query_selector_usage_query_fragments(const EngineInputV2& input);
selector_usage::SelectorUsageCanonicalProducerSignalV0
summarize_zavel_query_selector_usage_canonical_producer_signal(const EngineInputV2& input);

source_resolution::SourceResolutionQueryFragmentsV0
summarize_zavel_query_source_resolution_query_fragments(const EngineInputV2& input);
source_resolution::SourceResolutionCanonicalProducerSignalV0
summarize_zavel_query_source_resolution_canonical_producer_signal(const EngineInputV2& input);
/// The resolver's runtime index, over the input as the resolver reads it and
/// the producers answering from the whole input.
zavel_resolver::source_runtime::ZavelResolverSourceResolutionRuntimeIndexV0
summarize_zavel_query_source_resolution_runtime(const EngineInputV2& input);

expression_domain::ExpressionDomainFlowAnalysisV0
summarize_zavel_query_expression_domain_flow_analysis(const EngineInputV2& input);
expression_domain::ExpressionDomainControlFlowAnalysisV0
summarize_zavel_query_expression_domain_control_flow_analysis(const EngineInputV2& input);
expression_domain::ExpressionDomainCallSiteFlowAnalysisV0
summarize_zavel_query_expression_domain_call_site_flow_analysis(const EngineInputV2& input);
expression_domain::ExpressionDomainProvenanceExplanationsV0
summarize_zavel_query_expression_domain_provenance_explanations(const EngineInputV2& input);
expression_domain::ExpressionDomainReducedProductIterationV0
summarize_zavel_query_expression_domain_reduced_product_iteration(const EngineInputV2& input);

ZavelQueryExpressionDomainSelectorProjectionV0
summarize_zavel_query_expression_domain_selector_projection(const EngineInputV2& input);

/// The flow analysis of `input` through the caller's `runtime`, which is
/// lent exclusively for the call.
ZavelQueryExpressionDomainIncrementalFlowAnalysisV0
summarize_zavel_query_expression_domain_incremental_flow_analysis(
    const EngineInputV2& input, ZavelQueryExpressionDomainFlowRuntimeV0& runtime);

/// What the abstract value domain can do; takes no input.
zavel_abstract_value::domain::AbstractValueDomainSummaryV0
summarize_zavel_query_core_abstract_value_domain();

}  // namespace zavel_query_core
