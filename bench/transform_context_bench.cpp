// Reading and writing a transform execution context of about 1 MB: 10,000
// class-name rewrites and 1,000 cascade-environment declarations, the shape a
// CSS Modules build with a surrounding cascade hands the runtime. Goal: at
// least 50 MB/s each way on one core.
#include "json_writer/src/json_writer.hpp"
#include "zavel-transform-passes/src/model.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

namespace model = zavel_transform_passes::model;

// Built from the loop indices alone, so both benchmarks below work on the same content in each
// run.
model::TransformExecutionContextV0 large_context() {
  // The environment is set here because the declaration loop below writes through it with `->`,
  // which needs a value to be present.
  model::TransformExecutionContextV0 context{
      .cascade_environment =
          model::TransformCascadeEnvironmentV0{.stylesheet_source_order_base = 7}};
  for (int i = 0; i < 10'000; ++i) {
    const std::string name = "component-part-" + std::to_string(i);
    // The product stays below 80 million, so it fits an int. For i = 13 it is 102,947, and the
    // remainder 2,944 gives "_h2944_component-part-13".
    context.class_name_rewrites.push_back(
        {.original_name = name,
         .rewritten_name = "_h" + std::to_string(i * 7919 % 100'003) + "_" + name});
  }
  for (uint32_t i = 0; i < 1'000; ++i) {
    // The moduli mix the optional and boolean fields: i = 15 is important with layer rank 3, while
    // i = 16 is neither important nor ranked.
    context.cascade_environment->declarations.push_back(
        {.declaration_id = "environment.css#" + std::to_string(i),
         .selector = ".layout .component-part-" + std::to_string(i) + " > a:hover",
         .property = i % 2 == 0 ? "color" : "margin-inline-start",
         .value = i % 2 == 0 ? "rgb(12 34 56 / 50%)" : "calc(1rem + 2px)",
         .origin = model::CascadeOriginV0::Author,
         .important = i % 5 == 0,
         .layer_rank = i % 3 == 0 ? std::optional<uint32_t>(i % 4) : std::nullopt,
         .source_order = i});
  }
  return context;
}

std::string compact(const model::TransformExecutionContextV0& context) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, context);
  return writer.take_text();
}

void BM_ReadTransformExecutionContext(benchmark::State& state) {
  // Serialized before the loop, so only reading is timed, and the reader gets exactly what the
  // writer prints.
  const std::string text = compact(large_context());
  for (auto _ : state) {
    auto context = model::read_transform_execution_context(text);
    benchmark::DoNotOptimize(context);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadTransformExecutionContext)->Unit(benchmark::kMillisecond);

void BM_WriteTransformExecutionContext(benchmark::State& state) {
  const model::TransformExecutionContextV0 context = large_context();
  // Kept outside the loop for the byte count after it; the context is const, so the last length
  // stands for every iteration.
  std::size_t size = 0;
  for (auto _ : state) {
    std::string text = compact(context);
    size = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_WriteTransformExecutionContext)->Unit(benchmark::kMillisecond);

}  // namespace
