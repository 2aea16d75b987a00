#include "zavel-query-core/src/entry_points.hpp"

#include "zavel-query-core/src/producers.hpp"

#include "engine_input_generator.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace entry_points_test {

using namespace zavel_query_core;
namespace generator = zavel_bench::engine_input;

EngineInputV2 generated(const generator::InputScale& scale) {
  auto input = engine_input_producers::read_engine_input(generator::generate_engine_input(scale));
  EXPECT_TRUE(input.has_value());
  return input ? *std::move(input) : EngineInputV2{};
}

std::size_t expression_count(const EngineInputV2& input) {
  std::size_t count = 0;
  for (const auto& source : input.sources) count += source.document.class_expressions.size();
  return count;
}

struct Forwarder {
  std::string name;
  std::function<bool(const EngineInputV2&)> answers_as_its_producer;
};

template <class Record>
Forwarder forwarder(std::string name, Record (*entry_point)(const EngineInputV2&),
                    Record (*producer)(const EngineInputV2&)) {
  return {std::move(name),
          [=](const EngineInputV2& input) { return entry_point(input) == producer(input); }};
}

TEST(QueryCoreEntryPoints, EveryForwarderAnswersAsTheProducerItNames) {
  const EngineInputV2 small = generated(generator::SMALL_INPUT);
  const std::vector<Forwarder> forwarders = {
      forwarder("expression-semantics query fragments",
                summarize_zavel_query_expression_semantics_query_fragments,
                expression_semantics::summarize_expression_semantics_query_fragments_input),
      forwarder("expression-semantics signal",
                summarize_zavel_query_expression_semantics_canonical_producer_signal,
                expression_semantics::summarize_expression_semantics_canonical_producer_signal_input),
      forwarder("selector-usage query fragments", summarize_zavel_query_selector_usage_query_fragments,
                selector_usage::summarize_selector_usage_query_fragments_input),
      forwarder("selector-usage signal", summarize_zavel_query_selector_usage_canonical_producer_signal,
                selector_usage::summarize_selector_usage_canonical_producer_signal_input),
      forwarder("source-resolution query fragments",
                summarize_zavel_query_source_resolution_query_fragments,
                source_resolution::summarize_source_resolution_query_fragments_input),
      forwarder("source-resolution signal",
                summarize_zavel_query_source_resolution_canonical_producer_signal,
                source_resolution::summarize_source_resolution_canonical_producer_signal_input),
      forwarder("flow analysis", summarize_zavel_query_expression_domain_flow_analysis,
                expression_domain::summarize_expression_domain_flow_analysis_input),
      forwarder("control-flow analysis", summarize_zavel_query_expression_domain_control_flow_analysis,
                expression_domain::summarize_expression_domain_control_flow_analysis_input),
      forwarder("call-site flow analysis",
                summarize_zavel_query_expression_domain_call_site_flow_analysis,
                expression_domain::summarize_expression_domain_call_site_flow_analysis_input),
      forwarder("provenance explanations",
                summarize_zavel_query_expression_domain_provenance_explanations,
                expression_domain::summarize_expression_domain_provenance_explanations_input),
      forwarder("reduced-product iteration",
                summarize_zavel_query_expression_domain_reduced_product_iteration,
                expression_domain::summarize_expression_domain_reduced_product_iteration_input),
      forwarder("selector projection", summarize_zavel_query_expression_domain_selector_projection,
                summarize_zavel_query_expression_domain_selector_projection_with_precision),
  };
  for (const generator::InputScale& scale :
       {generator::SMALL_INPUT, generator::InputScale{.sources = 12,
                                                      .expressions_per_source = 5,
                                                      .styles = 4,
                                                      .selectors_per_style = 20,
                                                      .type_facts = 80}}) {
    const EngineInputV2 input = generated(scale);
    for (const Forwarder& row : forwarders) {
      EXPECT_TRUE(row.answers_as_its_producer(input)) << row.name << " over " << scale.type_facts;
    }
  }
  // The runtime index is the resolver's, over the family's signal.
  const producers::ZavelQueryEngineInputProducersV0 families(small);
  const auto runtime = summarize_zavel_query_source_resolution_runtime(small);
  EXPECT_EQ(runtime,
            zavel_resolver::source_runtime::summarize_zavel_resolver_source_resolution_runtime(
                families.summarize_source_resolution_canonical_producer_signal_input(
                    producers::project_engine_input(small))));
  EXPECT_EQ(runtime.entries.size(), expression_count(small));
  // The incremental analysis goes through the caller's runtime: a second
  // call of the same input answers as a second call of a runtime of its own.
  ZavelQueryExpressionDomainFlowRuntimeV0 lent;
  ZavelQueryExpressionDomainFlowRuntimeV0 own;
  for (int call = 0; call < 2; ++call) {
    EXPECT_EQ(summarize_zavel_query_expression_domain_incremental_flow_analysis(small, lent),
              own.analyze_input(small));
  }
  EXPECT_EQ(lent.revision(), 2u);
  EXPECT_EQ(summarize_zavel_query_core_abstract_value_domain(),
            zavel_abstract_value::domain::summarize_zavel_abstract_value_domain());
}

TEST(QueryCoreEntryPoints, FragmentBundleGathersTheThreeFamiliesQueryFragments) {
  const ZavelQueryFragmentBundleV0 empty =
      summarize_zavel_query_fragment_bundle(EngineInputV2{.version = "empty-1"});
  EXPECT_EQ(empty.schema_version, "0");
  EXPECT_EQ(empty.product, "zavel-query.fragment-bundle");
  EXPECT_EQ(empty.input_version, "empty-1");
  EXPECT_TRUE(empty.expression_semantics_query_fragments.fragments.empty());
  EXPECT_TRUE(empty.source_resolution_query_fragments.fragments.empty());
  EXPECT_TRUE(empty.selector_usage_query_fragments.fragments.empty());
  EXPECT_EQ(empty.selector_usage_query_fragments.input_version, "empty-1");

  const EngineInputV2 input = generated(generator::SMALL_INPUT);
  const ZavelQueryFragmentBundleV0 bundle = summarize_zavel_query_fragment_bundle(input);
  EXPECT_EQ(bundle.expression_semantics_query_fragments,
            summarize_zavel_query_expression_semantics_query_fragments(input));
  EXPECT_EQ(bundle.source_resolution_query_fragments,
            summarize_zavel_query_source_resolution_query_fragments(input));
  EXPECT_EQ(bundle.selector_usage_query_fragments,
            summarize_zavel_query_selector_usage_query_fragments(input));
  EXPECT_FALSE(bundle.selector_usage_query_fragments.fragments.empty());
}

}  // namespace entry_points_test
