// The transform runtime's text bookkeeping on a real sheet: splicing the
// token list of a changed text against lexing it whole, carrying the span
// coordinate map through a pass and stamping its spans, and applying many
// value edits to the transform IR in one transaction. The 1x, 2x and 4x
// sizes show how each grows with its input.
#include "fixture.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/helpers/ir_transaction.hpp"
#include "zavel-transform-passes/src/runtime/coordinate_map.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"
#include "zavel-transform-passes/src/runtime/provenance.hpp"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace zavel_transform_passes;
using zavel_syntax::StyleDialect;

std::optional<std::string> bulma(std::size_t copies) {
  return zavel_bench::read_bulma_copies(copies);
}

// The sheet with the value of one declaration near its middle changed.
std::string with_one_declaration_changed(const std::string& sheet) {
  const std::size_t colon = sheet.find("color:", sheet.size() / 2);
  const std::size_t value = colon + 6;
  const std::size_t end = sheet.find_first_of(";}", value);
  return sheet.substr(0, value) + " #123456" + sheet.substr(end);
}

void full_lex(benchmark::State& state) {
  const std::optional<std::string> sheet = bulma(static_cast<std::size_t>(state.range(0)));
  if (!sheet) return state.SkipWithError("bulma.css missing (run scripts/setup)");
  const std::string changed = with_one_declaration_changed(*sheet);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        runtime::lex_cache::materialize_lex_tokens(changed, StyleDialect::Css));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * changed.size()));
}
BENCHMARK(full_lex)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The splice of an execution's next pass: the cache holds the old text,
// whose context-freedom an earlier splice already found (as it has for every
// text a splice stored), and the new text has just been written by the pass.
// With `first`, the old text has only been lexed: what the splice must know of
// it beyond its tokens, the lex found while copying it. What fills the cache is
// not timed.
void splice(benchmark::State& state, bool first) {
  const std::optional<std::string> sheet = bulma(static_cast<std::size_t>(state.range(0)));
  if (!sheet) return state.SkipWithError("bulma.css missing (run scripts/setup)");
  const std::string changed = with_one_declaration_changed(*sheet);
  const std::string other = with_one_declaration_changed(changed);
  const auto spans = runtime::provenance::derive_transform_mutation_spans(*sheet, changed);
  const auto other_spans = runtime::provenance::derive_transform_mutation_spans(*sheet, other);
  bool stored = true;
  std::string written;
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<runtime::lex_cache::TransformLexCacheScope> cache(std::in_place);
    runtime::lex_cache::active_lex_tokens(*sheet, StyleDialect::Css);
    if (!first) {
      runtime::lex_cache::splice_active_lex_cache(StyleDialect::Css, *sheet, other, other_spans);
    }
    written = changed;
    state.ResumeTiming();
    runtime::lex_cache::splice_active_lex_cache(StyleDialect::Css, *sheet, written, spans);
    state.PauseTiming();
    stored = stored && runtime::lex_cache::cached_lex_tokens(changed, StyleDialect::Css);
    cache.reset();
    state.ResumeTiming();
  }
  if (!stored) state.SkipWithError("the splice stored nothing");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * changed.size()));
}

void splice_after_one_declaration(benchmark::State& state) { splice(state, false); }
void first_splice_after_lex(benchmark::State& state) { splice(state, true); }
// Fixed counts: every iteration also lexes the old text, untimed.
BENCHMARK(splice_after_one_declaration)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(400)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(first_splice_after_lex)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(400)
    ->Unit(benchmark::kMicrosecond);

// 10,000 segments (times the argument), one 5-byte replacement in each, and
// five initial nodes per segment.
void map_spans_and_stamp(benchmark::State& state) {
  const uint64_t count = 10'000 * static_cast<uint64_t>(state.range(0));
  runtime::coordinate_map::TransformSpanCoordinateMapV0 map;
  std::vector<model::TransformProvenanceMutationSpanV0> spans;
  std::vector<zavel_transform_cst::stable_ir::StableTransformIrNodeV0> nodes;
  for (uint64_t i = 0; i < count; ++i) {
    map.segments.push_back({i * 100, i * 100 + 90, i * 100});
    spans.push_back({.source_span_start = i * 100 + 40,
                     .source_span_end = i * 100 + 45,
                     .generated_span_start = i * 100 + 40,
                     .generated_span_end = i * 100 + 46});
  }
  for (uint64_t j = 0; j < count * 5; ++j) {
    zavel_transform_cst::stable_ir::push_ir_node(
        nodes, zavel_transform_cst::stable_ir::StableTransformIrNodeKindV0::ClassSelector,
        "n" + std::to_string(j), j * 20, j * 20 + 15);
    nodes.back().set_additive_node_key_seed(0);
  }
  for (auto _ : state) {
    runtime::coordinate_map::TransformSpanCoordinateMapV0 next = map;
    std::vector<model::TransformProvenanceMutationSpanV0> stamped = spans;
    runtime::coordinate_map::stamp_mutation_span_node_keys(stamped, map.segments, nodes);
    next.apply_mutation_spans(stamped);
    benchmark::DoNotOptimize(next);
  }
}
BENCHMARK(map_spans_and_stamp)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// 10,000 rules (times the argument), each with one value replaced.
void replace_value_spans(benchmark::State& state) {
  const uint64_t count = 10'000 * static_cast<uint64_t>(state.range(0));
  std::string sheet;
  std::vector<helpers::ir_transaction::TransformIrSourceReplacementV0> edits;
  for (uint64_t i = 0; i < count; ++i) {
    sheet += ".c" + std::to_string(i) + "{color:red}\n";
    const uint64_t value = sheet.size() - 5;
    edits.push_back({"blue", value, value + 3, 3});
  }
  const auto ir = zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      sheet, StyleDialect::Css, "bench");
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = ir;
    state.ResumeTiming();
    const auto result = helpers::ir_transaction::replace_ir_node_spans_in_ir(copy, "bench", edits);
    if (!result) state.SkipWithError("the edits were refused");
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(replace_value_spans)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
