// The lexical questions the value analysis asks at every header of a source
// made of n sibling @if/@else chains, each in a block that declares a local
// and assigns one of 16 shared variables: the variables visible at the
// header and whether two of them exist there. Indexed by name and position,
// the questions over all n headers should grow as n log n (the reported
// complexity), not as n² as a scan of every binding per question would.
#include "zavel-scss-eval/src/control_flow/lexical.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace zavel_scss_eval::control_flow::lexical;

struct ChainSource {
  std::string text;
  std::vector<uint32_t> header_offsets;
};

ChainSource chain_source(int64_t chains) {
  ChainSource source;
  for (int64_t chain = 0; chain < chains; ++chain) {
    const std::string number = std::to_string(chain);
    source.text += "$v" + std::to_string(chain % 16) + ": " + number + ";\n.r" + number +
                   " {\n  $local: " + number + ";\n  @if ";
    source.header_offsets.push_back(static_cast<uint32_t>(source.text.size()));
    source.text += "$local == 1 { a: b; } @else if $v0 == 2 { a: c; } @else { a: d; }\n}\n";
  }
  return source;
}

void BM_LexicalQuestionsAtEveryHeader(benchmark::State& state) {
  const ChainSource source = chain_source(state.range(0));
  const LexicalScssBindings bindings =
      collect_lexical_scss_bindings(source.text, zavel_syntax::StyleDialect::Scss);
  for (auto _ : state) {
    for (const uint32_t offset : source.header_offsets) {
      benchmark::DoNotOptimize(bindings.visible_at(offset));
      benchmark::DoNotOptimize(bindings.visible_variable_metadata_exists("$local", offset));
      benchmark::DoNotOptimize(bindings.global_variable_metadata_exists("$v3", offset));
    }
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LexicalQuestionsAtEveryHeader)
    ->RangeMultiplier(4)
    ->Range(64, 4096)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace
