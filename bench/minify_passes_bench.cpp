// The token-window passes of the minify profile on the real-world corpus
// (the unminified CSS of eight widely used libraries, 1.45 MB): each pass
// alone over the whole corpus, file by file, in whole-source mode and with a
// fresh lex cache per run, so that lexing is part of the time. Counters:
// bytes processed (MB/s) and the bytes each pass saves. The chain runs every
// pass in plan order. `minify_pass_by_window` runs each pass root window by
// root window, as the executor does.
//
// Goals, on one core: comment-strip and whitespace-strip at least 300 MB/s,
// unit-normalization, calc-reduction and shorthand-combining at least
// 100 MB/s, url-quote-strip, string-quote-normalize,
// selector-is-where-compression, stale-prefix-removal, vendor-prefixing and
// logical-to-physical each at least 100 MB/s, and the longhand-merge proof
// candidates collected at least 100 MB/s. Once the ten token-window passes
// of the minify profile exist, the chain within 60 ms and at or below the
// reference bundler's 1,229,583 bytes on these files (the reference minifier
// writes 1,206,464): `minify_profile`, whose label names the passes it runs.
// `minify_chain` runs every row of the harness table. The target passes
// (`target_pass`) add text and are in neither chain. shorthand-combining
// over one block of 20,000 longhands at 1x, 2x and 4x shows that its overlap
// checks keep the work linear in the length of a block.
// `custom_property_static_resolve` runs custom-property substitution over
// each whole file, as its binding does: goal at least 100 MB/s on one core.
#include "zavel-transform-cst/src/pass_descriptor.hpp"
#include "zavel-transform-passes/src/domains/shorthand.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"
#include "zavel-transform-passes/src/runtime/root_windows.hpp"
#include "zavel-transform-passes/tests/minify_corpus.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zavel_transform_passes::testing;
using zavel_syntax::StyleDialect;

std::vector<std::string> corpus() {
  std::vector<std::string> files;
  for (const std::string_view path : MINIFY_CORPUS_FILES) {
    std::optional<std::string> text = read_minify_corpus_file(path);
    if (!text) return {};
    files.push_back(std::move(*text));
  }
  return files;
}

// `run` over every corpus file, each inside a fresh lex cache.
template <class Run> void time_corpus(benchmark::State& state, Run run) {
  const std::vector<std::string> files = corpus();
  if (files.empty()) return state.SkipWithError("corpus missing (run scripts/setup)");
  uint64_t input_bytes = 0;
  uint64_t output_bytes = 0;
  for (auto _ : state) {
    input_bytes = output_bytes = 0;
    for (const std::string& file : files) {
      zavel_transform_passes::runtime::lex_cache::with_transform_lex_cache([&] {
        const RewriteResult result = run(file);
        input_bytes += file.size();
        output_bytes += result.text.size();
        benchmark::DoNotOptimize(result);
      });
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input_bytes));
  state.counters["bytes_out"] = static_cast<double>(output_bytes);
  state.counters["bytes_saved"] =
      static_cast<double>(input_bytes) - static_cast<double>(output_bytes);
}

void minify_pass(benchmark::State& state) {
  const TokenWindowPass& pass = TOKEN_WINDOW_PASSES[state.range(0)];
  state.SetLabel(std::string(pass.id));
  time_corpus(state, [&](const std::string& file) { return pass.run(file, StyleDialect::Css); });
}
BENCHMARK(minify_pass)
    ->DenseRange(0, static_cast<int64_t>(std::size(TOKEN_WINDOW_PASSES)) - 1)
    ->Unit(benchmark::kMillisecond);

// Each pass over every root window of each corpus file, one window at a
// time, as the executor runs a pass of the token-window lane: the file's
// tokens are in the cache (lexed untimed), and a window's are read out of
// them. Most windows need nothing of most passes, which a pass should tell
// at little cost. Counter: the windows read per run.
void minify_pass_by_window(benchmark::State& state) {
  const TokenWindowPass& pass = TOKEN_WINDOW_PASSES[state.range(0)];
  state.SetLabel(std::string(pass.id));
  const std::vector<std::string> files = corpus();
  if (files.empty()) return state.SkipWithError("corpus missing (run scripts/setup)");
  namespace lex_cache = zavel_transform_passes::runtime::lex_cache;
  uint64_t input_bytes = 0;
  uint64_t windows = 0;
  for (auto _ : state) {
    input_bytes = windows = 0;
    for (const std::string& file : files) {
      // A file without root windows ends the benchmark, not only its own run.
      if (state.error_occurred()) break;
      lex_cache::with_transform_lex_cache([&] {
        state.PauseTiming();
        const auto spans =
            zavel_transform_passes::runtime::root_windows::root_rule_spans_from_tokens(
                *lex_cache::active_lex_tokens(file, StyleDialect::Css), StyleDialect::Css);
        state.ResumeTiming();
        if (!spans) return state.SkipWithError("a corpus file without root windows");
        for (const auto& window : *spans) {
          const RewriteResult result =
              pass.run(std::string_view(file).substr(window.start, window.end - window.start),
                       StyleDialect::Css);
          benchmark::DoNotOptimize(result);
        }
        input_bytes += file.size();
        windows += spans->size();
      });
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input_bytes));
  state.counters["windows"] = static_cast<double>(windows);
}
BENCHMARK(minify_pass_by_window)
    ->DenseRange(0, static_cast<int64_t>(std::size(TOKEN_WINDOW_PASSES)) - 1)
    ->Unit(benchmark::kMillisecond);

void target_pass(benchmark::State& state) {
  const TokenWindowPass& pass = TARGET_TOKEN_WINDOW_PASSES[state.range(0)];
  state.SetLabel(std::string(pass.id));
  time_corpus(state, [&](const std::string& file) { return pass.run(file, StyleDialect::Css); });
}
BENCHMARK(target_pass)
    ->DenseRange(0, static_cast<int64_t>(std::size(TARGET_TOKEN_WINDOW_PASSES)) - 1)
    ->Unit(benchmark::kMillisecond);

void custom_property_static_resolve(benchmark::State& state) {
  constexpr TokenWindowPass PASS{"custom-property-static-resolve"};
  time_corpus(state, [&](const std::string& file) { return PASS.run(file, StyleDialect::Css); });
}
BENCHMARK(custom_property_static_resolve)->Unit(benchmark::kMillisecond);

// The token-window passes of the minify profile that exist, number
// compression included, in plan order: the chain the time and size goals
// are set for (rows of the harness outside the profile left out).
std::vector<TokenWindowPass> minify_profile_chain() {
  std::vector<TokenWindowPass> rows(std::begin(TOKEN_WINDOW_PASSES), std::end(TOKEN_WINDOW_PASSES));
  rows.push_back({"number-compression"});
  const std::vector<std::string> profile =
      zavel_transform_cst::pass_descriptor::semantic_minify_build_profile().pass_ids;
  std::vector<zavel_transform_passes::runtime::planner::TransformPassKind> kinds;
  for (const TokenWindowPass& row : rows) {
    if (std::find(profile.begin(), profile.end(), row.id) == profile.end()) continue;
    if (auto kind = zavel_transform_passes::runtime::planner::transform_pass_kind_from_id(row.id)) {
      kinds.push_back(*kind);
    }
  }
  std::vector<TokenWindowPass> chain;
  for (const std::string& id :
       zavel_transform_passes::runtime::planner::plan_transform_passes(kinds).ordered_pass_ids) {
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const TokenWindowPass& pass) { return pass.id == id; });
    if (row != rows.end()) chain.push_back(*row);
  }
  return chain;
}

void minify_profile(benchmark::State& state) {
  const std::vector<TokenWindowPass> chain = minify_profile_chain();
  std::string label;
  for (const TokenWindowPass& pass : chain)
    label += (label.empty() ? "" : ",") + std::string(pass.id);
  state.SetLabel(label);
  time_corpus(state, [&](const std::string& file) {
    return run_token_window_chain(chain, file, StyleDialect::Css);
  });
}
BENCHMARK(minify_profile)->Unit(benchmark::kMillisecond);

void minify_chain(benchmark::State& state) {
  const std::vector<TokenWindowPass> chain = token_window_passes_in_plan_order();
  time_corpus(state, [&](const std::string& file) {
    return run_token_window_chain(chain, file, StyleDialect::Css);
  });
}
BENCHMARK(minify_chain)->Unit(benchmark::kMillisecond);

// One block of 20,000 times `copies` declarations that merge into every kind
// of result the overlap checks meet: box sides, overlapping gap pairs, line
// longhands and a flex longhand that a later `flex` overrides.
void shorthand_combining_one_block(benchmark::State& state) {
  constexpr std::array<std::string_view, 12> declarations{
      "margin-top:0",         "margin-right:0",       "margin-bottom:0",
      "margin-left:0",        "row-gap:1px",          "column-gap:2px",
      "row-gap:3px",          "border-top-width:1px", "border-top-style:solid",
      "border-top-color:red", "flex-grow:1",          "flex:none"};
  std::string block = "a{";
  for (std::size_t i = 0; i < 20'000 * static_cast<std::size_t>(state.range(0)); ++i) {
    block.append(declarations[i % declarations.size()]).append(";");
  }
  block += '}';
  uint64_t count = 0;
  for (auto _ : state) {
    zavel_transform_passes::runtime::lex_cache::with_transform_lex_cache([&] {
      const RewriteResult result =
          zavel_transform_passes::domains::shorthand::combine_css_shorthands_with_lexer(
              block, StyleDialect::Css);
      count = result.count;
      benchmark::DoNotOptimize(result);
    });
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block.size()));
  state.counters["rewrites"] = static_cast<double>(count);
}
BENCHMARK(shorthand_combining_one_block)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The proof candidates of shorthand-combining over the corpus, lexing
// included.
void longhand_merge_candidates(benchmark::State& state) {
  const std::vector<std::string> files = corpus();
  if (files.empty()) return state.SkipWithError("corpus missing (run scripts/setup)");
  uint64_t bytes = 0;
  std::size_t candidates = 0;
  for (auto _ : state) {
    bytes = 0;
    candidates = 0;
    for (const std::string& file : files) {
      zavel_transform_passes::runtime::lex_cache::with_transform_lex_cache([&] {
        const auto found = zavel_transform_passes::domains::shorthand::
            collect_longhand_merge_proof_candidates_with_lexer(file, StyleDialect::Css);
        candidates += found.size();
        bytes += file.size();
        benchmark::DoNotOptimize(found);
      });
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["candidates"] = static_cast<double>(candidates);
}
BENCHMARK(longhand_merge_candidates)->Unit(benchmark::kMillisecond);

}  // namespace
