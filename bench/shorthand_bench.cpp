// The shorthand families over a real sheet and over one huge block. Every
// family is asked about every window of every block, in the order and with
// the window loops the combining pass uses: skipping windows of 8, 5 and 4
// (the first family that answers wins), then all windows of 2 and 3, then the
// logical axis merges. Tokens are lexed once outside the timed loop, as the
// lex cache hands them to the pass; collecting each block's declarations is
// timed. The goal on the real-world sheet is 150 MB/s on one core. The
// 20,000-declaration margin and logical blocks at 1x, 2x and 4x show that the
// work grows linearly with the length of one block.
#include "real_world_css.hpp"
#include "zavel-transform-passes/src/domains/shorthand.hpp"
#include "zavel-transform-passes/src/domains/shorthand_logical.hpp"
#include "zavel-transform-passes/src/domains/shorthand_motion.hpp"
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
using Window = std::span<const SimpleDeclarationSlice>;
using Replacements = std::vector<SourceReplacement>;

// Skipping windows of `length`: after a merge the next window starts after
// it.
template <class Merge>
void skipping_windows(Window block, std::size_t length, Replacements& out, Merge merge) {
  for (std::size_t i = 0; i + length <= block.size();) {
    if (std::optional<SourceReplacement> r = merge(block.subspan(i, length))) {
      out.push_back(std::move(*r));
      i += length;
    } else {
      ++i;
    }
  }
}

template <class Merge>
void all_windows(Window block, std::size_t length, Replacements& out, Merge merge) {
  for (std::size_t i = 0; i + length <= block.size(); ++i) {
    if (std::optional<SourceReplacement> r = merge(block.subspan(i, length))) {
      out.push_back(std::move(*r));
    }
  }
}

void visit_block(const LexTokenList& tokens, Window block, Replacements& out) {
  namespace motion = domains::shorthand_motion;
  namespace box = domains::shorthand;
  skipping_windows(block, 8, out, [&](Window w) {
    return motion::animation_shorthand_replacement_for_declarations(tokens, w, 8);
  });
  skipping_windows(block, 5, out, [&](Window w) {
    return box::border_image_shorthand_replacement_for_declarations(tokens, w, StyleDialect::Css);
  });
  skipping_windows(block, 4, out, [&](Window w) {
    if (auto r = box::box_shorthand_replacement_for_declarations(tokens, w)) return r;
    if (auto r = box::border_radius_shorthand_replacement_for_declarations(tokens, w)) return r;
    if (auto r = box::inset_shorthand_replacement_for_declarations(tokens, w)) return r;
    return motion::transition_shorthand_replacement_for_declarations(tokens, w, 4);
  });
  all_windows(block, 2, out,
              [&](Window w) { return box::overflow_axis_replacement_for_declarations(tokens, w); });
  all_windows(block, 2, out,
              [&](Window w) { return box::place_axis_replacement_for_declarations(tokens, w); });
  all_windows(block, 2, out,
              [&](Window w) { return box::gap_axis_replacement_for_declarations(tokens, w); });
  all_windows(block, 3, out, [&](Window w) {
    return box::background_component_shorthand_replacement_for_declarations(tokens, block, w);
  });
  all_windows(block, 2, out,
              [&](Window w) { return box::flex_flow_replacement_for_declarations(tokens, w); });
  all_windows(block, 3, out,
              [&](Window w) { return box::flex_longhand_replacement_for_declarations(tokens, w); });
  Replacements logical =
      domains::shorthand_logical::collect_logical_two_axis_replacements(tokens, block);
  out.insert(out.end(), logical.begin(), logical.end());
}

// The replacements of every block of `tokens`.
std::size_t visit_sheet(const LexTokenList& tokens) {
  Replacements out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != zavel_syntax::SyntaxKind::LeftBrace) continue;
    const std::optional<std::size_t> right = helpers::tokens::matching_right_brace_index(tokens, i);
    if (!right) continue;
    const std::vector<SimpleDeclarationSlice> declarations =
        helpers::declarations::collect_simple_declarations_in_block(tokens, i, *right);
    visit_block(tokens, declarations, out);
  }
  return out.size();
}

void shorthand_families_real_world(benchmark::State& state) {
  const std::optional<std::string> sheet = zavel_bench::read_real_world_css();
  if (!sheet) return state.SkipWithError("real-world sheet missing (run scripts/setup)");
  const LexTokenList tokens = runtime::lex_cache::materialize_lex_tokens(*sheet, StyleDialect::Css);
  std::size_t merges = 0;
  for (auto _ : state) {
    merges = visit_sheet(tokens);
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
  for (auto _ : state) benchmark::DoNotOptimize(visit_sheet(tokens));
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
