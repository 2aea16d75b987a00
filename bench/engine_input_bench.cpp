// Reading and validating a generated engine input of about 90 MB (10,000
// sources of 20 class-name expressions, 2,000 styles of 100 selectors,
// 200,000 type facts of every kind, a tenth with a control-flow graph), and
// reading an engine output of about the same size. Goal: at least 50 MB/s
// each on one core.
//
// The producers' records over an input of about 22 MB (2,500 sources of 20
// expressions, 500 styles of 100 selectors, 50,000 type facts), and over the
// same sources and styles with a half and a quarter of its type facts: the
// source-resolution signal, and the expression-domain signal with all five
// analyses, and the semantic signal that nests every family. Goal: each
// within 1 s on one core (the semantic signal 2 s), growing linearly in the
// type facts. Writing them as JSON is measured on its own. The selector-usage
// signal runs over the large input's shape with composing styles (below).
// The query core's selector projection runs over the producer input too.
#include "engine_input_generator.hpp"
#include "json_writer/src/json_writer.hpp"
#include "zavel-engine-input-producers/src/engine_input.hpp"
#include "zavel-engine-input-producers/src/engine_output.hpp"
#include "zavel-engine-input-producers/src/expression_domain.hpp"
#include "zavel-engine-input-producers/src/selector_usage.hpp"
#include "zavel-engine-input-producers/src/semantic.hpp"
#include "zavel-engine-input-producers/src/source_resolution.hpp"
#include "zavel-query-core/src/entry_points.hpp"
#include "zavel-query-core/src/flow_runtime.hpp"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace {

namespace generator = zavel_bench::engine_input;
namespace producers = engine_input_producers;

void BM_ReadEngineInput(benchmark::State& state) {
  const std::string text = generator::generate_engine_input(generator::LARGE_INPUT);
  if (!producers::read_engine_input(text)) {
    state.SkipWithError("the generated input does not validate");
    return;
  }
  for (auto _ : state) {
    auto input = producers::read_engine_input(text);
    benchmark::DoNotOptimize(input);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadEngineInput)->Unit(benchmark::kMillisecond);

void BM_ReadEngineOutput(benchmark::State& state) {
  const std::string text = generator::generate_engine_output(generator::LARGE_OUTPUT);
  if (!producers::engine_contract_v2_idl_generated::read_engine_output_json(text)) {
    state.SkipWithError("the generated output does not read");
    return;
  }
  for (auto _ : state) {
    auto output = producers::engine_contract_v2_idl_generated::read_engine_output_json(text);
    benchmark::DoNotOptimize(output);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadEngineOutput)->Unit(benchmark::kMillisecond);

// The producer input with `state.range(0)` type facts, validated.
producers::EngineInputV2 producer_input(benchmark::State& state) {
  generator::InputScale scale = generator::PRODUCER_INPUT;
  scale.type_facts = static_cast<std::size_t>(state.range(0));
  auto input = producers::read_engine_input(generator::generate_engine_input(scale));
  if (!input) {
    state.SkipWithError("the generated input does not validate");
    return {};
  }
  return std::move(*input);
}

void BM_SourceResolutionSignal(benchmark::State& state) {
  const producers::EngineInputV2 input = producer_input(state);
  for (auto _ : state) {
    auto signal =
        producers::source_resolution::summarize_source_resolution_canonical_producer_signal_input(
            input);
    benchmark::DoNotOptimize(signal);
  }
  state.counters["type_facts"] = static_cast<double>(input.type_facts.size());
}
BENCHMARK(BM_SourceResolutionSignal)
    ->Arg(12'500)
    ->Arg(25'000)
    ->Arg(50'000)
    ->Unit(benchmark::kMillisecond);

// Each record is made and dropped in turn, as a run of one mode after
// another makes them.
void BM_ExpressionDomainSignalWithAnalyses(benchmark::State& state) {
  namespace domain = producers::expression_domain;
  const producers::EngineInputV2 input = producer_input(state);
  const auto make = [&input](auto summarize) {
    auto record = summarize(input);
    benchmark::DoNotOptimize(record);
  };
  for (auto _ : state) {
    make(domain::summarize_expression_domain_canonical_producer_signal_input);
    make(domain::summarize_expression_domain_flow_analysis_input);
    make(domain::summarize_expression_domain_control_flow_analysis_input);
    make(domain::summarize_expression_domain_call_site_flow_analysis_input);
    make(domain::summarize_expression_domain_provenance_explanations_input);
    make(domain::summarize_expression_domain_reduced_product_iteration_input);
  }
  state.counters["type_facts"] = static_cast<double>(input.type_facts.size());
}
BENCHMARK(BM_ExpressionDomainSignalWithAnalyses)
    ->Arg(12'500)
    ->Arg(25'000)
    ->Arg(50'000)
    ->Unit(benchmark::kMillisecond);

// The design-system input with a quarter, a half and all of its styles, and
// its sources and type facts in proportion (2,000 styles: about 90 MB).
void BM_SelectorUsageSignal(benchmark::State& state) {
  generator::InputScale scale = generator::DESIGN_SYSTEM_INPUT;
  const auto share = static_cast<std::size_t>(state.range(0));
  scale.styles = share;
  scale.sources = scale.sources * share / generator::DESIGN_SYSTEM_INPUT.styles;
  scale.type_facts = scale.type_facts * share / generator::DESIGN_SYSTEM_INPUT.styles;
  auto input = producers::read_engine_input(generator::generate_engine_input(scale));
  if (!input) {
    state.SkipWithError("the generated input does not validate");
    return;
  }
  for (auto _ : state) {
    auto signal =
        producers::selector_usage::summarize_selector_usage_canonical_producer_signal_input(*input);
    benchmark::DoNotOptimize(signal);
  }
  state.counters["styles"] = static_cast<double>(input->styles.size());
}
BENCHMARK(BM_SelectorUsageSignal)->Arg(500)->Arg(1'000)->Arg(2'000)->Unit(benchmark::kMillisecond);

// Every family nested. Goal: within 2 s on one core.
void BM_SemanticSignal(benchmark::State& state) {
  const producers::EngineInputV2 input = producer_input(state);
  for (auto _ : state) {
    auto signal = producers::semantic::summarize_semantic_canonical_producer_signal_input(input);
    benchmark::DoNotOptimize(signal);
  }
  state.counters["type_facts"] = static_cast<double>(input.type_facts.size());
}
BENCHMARK(BM_SemanticSignal)->Arg(12'500)->Arg(25'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

// Every flow node projected onto its target styles' selectors. Goal: within
// 1 s on one core over the whole producer input.
void BM_SelectorProjection(benchmark::State& state) {
  const producers::EngineInputV2 input = producer_input(state);
  for (auto _ : state) {
    auto projection =
        zavel_query_core::summarize_zavel_query_expression_domain_selector_projection(input);
    benchmark::DoNotOptimize(projection);
  }
  state.counters["type_facts"] = static_cast<double>(input.type_facts.size());
}
BENCHMARK(BM_SelectorProjection)
    ->Arg(12'500)
    ->Arg(25'000)
    ->Arg(50'000)
    ->Unit(benchmark::kMillisecond);

// Writing the records of both families as compact JSON, as a run reports
// them: they hold every selector name and every flow analysis per type
// fact, so they weigh ten times the input.
void BM_WriteProducerSignals(benchmark::State& state) {
  namespace domain = producers::expression_domain;
  const producers::EngineInputV2 input = producer_input(state);
  const auto resolution =
      producers::source_resolution::summarize_source_resolution_canonical_producer_signal_input(
          input);
  const auto signal = domain::summarize_expression_domain_canonical_producer_signal_input(input);
  const auto flow = domain::summarize_expression_domain_flow_analysis_input(input);
  const auto control_flow = domain::summarize_expression_domain_control_flow_analysis_input(input);
  const auto call_sites = domain::summarize_expression_domain_call_site_flow_analysis_input(input);
  const auto explanations =
      domain::summarize_expression_domain_provenance_explanations_input(input);
  const auto iterations =
      domain::summarize_expression_domain_reduced_product_iteration_input(input);
  std::size_t bytes = 0;
  const auto write = [&bytes](const auto& record) {
    json_writer::TextWriter writer(json_writer::Layout::Compact);
    write_json(writer, record);
    bytes += writer.take_text().size();
  };
  for (auto _ : state) {
    bytes = 0;
    write(resolution);
    write(signal);
    write(flow);
    write(control_flow);
    write(call_sites);
    write(explanations);
    write(iterations);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["bytes_written"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteProducerSignals)->Arg(50'000)->Unit(benchmark::kMillisecond);

// The incremental flow runtime over the producer input: the first call on a
// fresh runtime, and a call on a runtime that has analysed the same input
// already, as a daemon answers a repeated request. Both include dropping
// the previous answer; making and dropping a runtime is not timed. Goal:
// the repeat re-analyses no graph and costs under a fifth of the first call.
void run_flow_runtime(benchmark::State& state, bool is_repeat) {
  const producers::EngineInputV2 input = producer_input(state);
  zavel_query_core::ZavelQueryExpressionDomainIncrementalFlowAnalysisV0 answer;
  zavel_query_core::ZavelQueryExpressionDomainFlowRuntimeV0 runtime;
  if (is_repeat) answer = runtime.analyze_input(input);
  for (auto _ : state) {
    if (!is_repeat) {
      state.PauseTiming();
      runtime = {};
      state.ResumeTiming();
    }
    answer = runtime.analyze_input(input);
    benchmark::DoNotOptimize(answer);
  }
  state.counters["graphs"] = static_cast<double>(answer.graph_count);
  state.counters["dirty_graphs"] = static_cast<double>(answer.dirty_graph_count);
  state.counters["reused_graphs"] = static_cast<double>(answer.reused_graph_count);
}

void BM_FlowRuntimeFirstCall(benchmark::State& state) { run_flow_runtime(state, false); }
BENCHMARK(BM_FlowRuntimeFirstCall)->Arg(50'000)->Unit(benchmark::kMillisecond);

void BM_FlowRuntimeSecondCall(benchmark::State& state) { run_flow_runtime(state, true); }
BENCHMARK(BM_FlowRuntimeSecondCall)->Arg(50'000)->Unit(benchmark::kMillisecond);

}  // namespace
