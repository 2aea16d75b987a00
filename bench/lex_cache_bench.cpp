// The transform runtime's text bookkeeping on a real sheet: splicing the
// token list of a changed text against lexing it whole, carrying the span
// coordinate map through a pass and stamping its spans, and applying many
// value edits to the transform IR in one transaction. The 1x, 2x and 4x
// sizes show how each grows with its input.
#include "fixture.hpp"
#include "heap_window.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/helpers/ir_transaction.hpp"
#include "zavel-transform-passes/src/runtime/coordinate_map.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"
#include "zavel-transform-passes/src/runtime/provenance.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace zavel_transform_passes;
using zavel_syntax::StyleDialect;

std::optional<std::string> bulma(std::size_t copies) {
  return zavel_bench::read_bulma_copies(copies);
}

// The sheet with the value of one declaration changed, the first after
// `from` (by default, near its middle).
std::string with_one_declaration_changed(const std::string& sheet,
                                         std::optional<std::size_t> from = std::nullopt) {
  const std::size_t colon = sheet.find("color:", from.value_or(sheet.size() / 2));
  const std::size_t value = colon + 6;
  const std::size_t end = sheet.find_first_of(";}", value);
  return sheet.substr(0, value) + " #123456" + sheet.substr(end);
}

// The sheet with the value of every `every`-th "color:" declaration
// changed: a pass that rewrites values all over the text, whose splice has
// hundreds of windows and so copies every token into a list of its own.
std::string with_declarations_changed(const std::string& sheet, std::size_t every) {
  std::string changed;
  std::size_t copied = 0;
  std::size_t seen = 0;
  for (std::size_t colon = sheet.find("color:"); colon != std::string::npos;
       colon = sheet.find("color:", colon + 1)) {
    if (seen++ % every != 0) continue;
    const std::size_t value = colon + 6;
    const std::size_t end = sheet.find_first_of(";}", value);
    if (end == std::string::npos) break;
    changed.append(sheet, copied, value - copied).append(" #123456");
    copied = end;
  }
  return changed.append(sheet, copied);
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
// With `every`, the new text changes every `every`-th colour declaration
// instead of one.
void splice(benchmark::State& state, bool first, std::optional<std::size_t> every = std::nullopt) {
  const std::optional<std::string> sheet = bulma(static_cast<std::size_t>(state.range(0)));
  if (!sheet) return state.SkipWithError("bulma.css missing (run scripts/setup)");
  const std::string changed =
      every ? with_declarations_changed(*sheet, *every) : with_one_declaration_changed(*sheet);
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
void splice_after_many_declarations(benchmark::State& state) { splice(state, false, 20); }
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
BENCHMARK(splice_after_many_declarations)
    ->Arg(1)
    ->Arg(4)
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond);

// The byte ranges of the root rules and at-rules of a sheet lexed as
// `tokens`: the windows a pass of the token-window lane reads one by one.
std::vector<std::pair<std::size_t, std::size_t>>
root_windows(const runtime::lex_cache::LexTokenList& tokens) {
  std::vector<std::pair<std::size_t, std::size_t>> windows;
  std::optional<std::size_t> open;
  int depth = 0;
  for (const runtime::lex_cache::LexToken& token : tokens) {
    if (!open && !zavel_syntax::is_trivia(token.kind)) open = token.range.start;
    if (token.kind == zavel_syntax::SyntaxKind::LeftBrace) ++depth;
    const bool closes = (token.kind == zavel_syntax::SyntaxKind::RightBrace && --depth == 0) ||
                        (token.kind == zavel_syntax::SyntaxKind::Semicolon && depth == 0);
    if (open && closes) {
      windows.emplace_back(*open, token.range.end);
      open.reset();
    }
  }
  return windows;
}

// A pass over every root window of the current text, whose list the cache
// holds: with `in_place`, each window a view into the text (read out of the
// text's list); otherwise a copy of its own (stored on the first pass and
// found by its hash on the others, as a window of an earlier text is). The
// first pass is not timed. The time per window should not grow with the
// sheet.
void window_lookups(benchmark::State& state, bool in_place) {
  const std::optional<std::string> sheet = bulma(static_cast<std::size_t>(state.range(0)));
  if (!sheet) return state.SkipWithError("bulma.css missing (run scripts/setup)");
  runtime::lex_cache::TransformLexCacheScope cache;
  const runtime::lex_cache::SharedLexTokens whole =
      runtime::lex_cache::active_lex_tokens(*sheet, StyleDialect::Css);
  const auto windows = root_windows(*whole);
  std::vector<std::string> copies;
  for (const auto& [start, end] : windows) copies.push_back(sheet->substr(start, end - start));
  const auto read_every_window = [&] {
    std::size_t tokens = 0;
    for (std::size_t at = 0; at < windows.size(); ++at) {
      const std::string_view text =
          in_place ? std::string_view(*sheet).substr(windows[at].first,
                                                     windows[at].second - windows[at].first)
                   : std::string_view(copies[at]);
      tokens += runtime::lex_cache::active_lex_tokens(text, StyleDialect::Css)->size();
    }
    return tokens;
  };
  read_every_window();
  for (auto _ : state) benchmark::DoNotOptimize(read_every_window());
  state.counters["windows"] = static_cast<double>(windows.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sheet->size()));
}

void windows_in_place(benchmark::State& state) { window_lookups(state, true); }
void windows_copied(benchmark::State& state) { window_lookups(state, false); }
BENCHMARK(windows_in_place)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(windows_copied)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// The lex cache through a chain of 12 passes over the sheet, as the
// executor drives it: each pass lexes its text whole, reads every root
// window, and writes the text with one declaration changed, whose list is
// spliced in; then, with the argument's second value 1, the executor says
// the old text is superseded. The most heap the cache and its lists held at
// once, per byte of the sheet: bounded by the live texts when the executor
// says so, by the cache's own limit otherwise.
void chain_peak_heap(benchmark::State& state) {
  const std::optional<std::string> sheet = bulma(static_cast<std::size_t>(state.range(0)));
  if (!sheet) return state.SkipWithError("bulma.css missing (run scripts/setup)");
  const bool released = state.range(1) != 0;
  std::size_t peak = 0;
  for (auto _ : state) {
    std::string text = *sheet;
    const zavel_bench::HeapWindow heap;
    {
      runtime::lex_cache::TransformLexCacheScope cache;
      for (int pass = 0; pass < 12; ++pass) {
        const runtime::lex_cache::SharedLexTokens whole =
            runtime::lex_cache::active_lex_tokens(text, StyleDialect::Css);
        for (const auto& [start, end] : root_windows(*whole)) {
          runtime::lex_cache::active_lex_tokens(std::string_view(text).substr(start, end - start),
                                                StyleDialect::Css);
        }
        std::string next = with_one_declaration_changed(text, text.size() * (pass + 1) / 14);
        runtime::lex_cache::splice_active_lex_cache(
            StyleDialect::Css, text, next,
            runtime::provenance::derive_transform_mutation_spans(text, next));
        if (released) runtime::lex_cache::release_superseded_lex_text(StyleDialect::Css, text);
        text = std::move(next);
      }
    }
    peak = std::max(peak, heap.peak());
  }
  state.counters["peak_B/src_B"] = static_cast<double>(peak) / static_cast<double>(sheet->size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 12 * sheet->size()));
}
BENCHMARK(chain_peak_heap)->Args({1, 0})->Args({1, 1})->Args({4, 1})->Unit(benchmark::kMillisecond);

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
