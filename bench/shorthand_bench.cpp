// The shorthand families over a real sheet and over one huge block, asked
// by the combining pass's driver about every window of every block in its
// eighteen steps. Tokens are lexed once outside the timed loop, as the lex
// cache hands them to the pass; collecting each block's declarations is
// timed. The goal on the real-world sheet is 150 MB/s on one core. The
// 20,000-declaration margin and logical blocks at 1x, 2x and 4x show that the
// work grows linearly with the length of one block.
#include "real_world_css.hpp"
#include "zavel-transform-passes/src/domains/shorthand.hpp"
#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-transform-passes/src/helpers/tokens.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zavel_transform_passes;
using helpers::declarations::LexTokenList;
using helpers::declarations::SimpleDeclarationSlice;
using helpers::source_rewrite::SourceReplacement;
using zavel_syntax::StyleDialect;
using Replacements = std::vector<SourceReplacement>;

// The replacements of every block of `tokens`.
std::size_t visit_sheet(std::string_view sheet, const LexTokenList& tokens) {
  Replacements out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != zavel_syntax::SyntaxKind::LeftBrace) continue;
    const std::optional<std::size_t> right = helpers::tokens::matching_right_brace_index(tokens, i);
    if (!right) continue;
    const std::vector<SimpleDeclarationSlice> declarations =
        helpers::declarations::collect_simple_declarations_in_block(tokens, i, *right);
    std::vector<SourceReplacement> found =
        domains::shorthand::collect_shorthand_replacements_for_declarations(
            sheet, tokens, declarations, StyleDialect::Css);
    out.insert(out.end(), found.begin(), found.end());
  }
  return out.size();
}

void shorthand_families_real_world(benchmark::State& state) {
  const std::optional<std::string> sheet = zavel_bench::read_real_world_css();
  if (!sheet) return state.SkipWithError("real-world sheet missing (run scripts/setup)");
  const LexTokenList tokens = runtime::lex_cache::materialize_lex_tokens(*sheet, StyleDialect::Css);
  std::size_t merges = 0;
  for (auto _ : state) {
    merges = visit_sheet(*sheet, tokens);
    benchmark::DoNotOptimize(merges);
  }
  state.counters["merges"] = static_cast<double>(merges);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sheet->size()));
}
BENCHMARK(shorthand_families_real_world)->Unit(benchmark::kMillisecond);

// One block of 20,000 times `copies` side longhands, four sides in turn.
std::string one_block(std::span<const std::string_view> sides, std::size_t copies) {
  std::string block = "a{";
  for (std::size_t i = 0; i < 20'000 * copies; ++i) {
    block.append(sides[i % sides.size()]).append(":").append(i % 3 == 0 ? "1px" : "0").append(";");
  }
  block += '}';
  return block;
}

void run_one_block(benchmark::State& state, std::span<const std::string_view> sides) {
  const std::string block = one_block(sides, static_cast<std::size_t>(state.range(0)));
  const LexTokenList tokens = runtime::lex_cache::materialize_lex_tokens(block, StyleDialect::Css);
  for (auto _ : state) benchmark::DoNotOptimize(visit_sheet(block, tokens));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block.size()));
}

constexpr std::array<std::string_view, 4> MARGIN_SIDES{"margin-top", "margin-right",
                                                       "margin-bottom", "margin-left"};
constexpr std::array<std::string_view, 4> LOGICAL_SIDES{"margin-block-start", "margin-block-end",
                                                        "margin-inline-start", "margin-inline-end"};

void shorthand_families_margin_block(benchmark::State& state) {
  run_one_block(state, MARGIN_SIDES);
}
BENCHMARK(shorthand_families_margin_block)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void shorthand_families_logical_block(benchmark::State& state) {
  run_one_block(state, LOGICAL_SIDES);
}
BENCHMARK(shorthand_families_logical_block)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
