// Checked e-graph rewrites and their witnesses. Each admitted example is one
// execution (decision, kernel certificate check for selectors, saturation,
// extraction, comparison); the goal is at most 100 µs each. The witnesses of
// the real-world sheet, at one, two and four copies, against a copy with its
// one-operator calc() folded: MB/s of source, and a time per byte that grows
// no faster than the logarithm of the input, since the output is read once
// for all candidates.
#include "real_world_css.hpp"
#include "zavel-transform-egraph/src/checked_rewrite.hpp"
#include "zavel-transform-egraph/src/witnesses.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace checked_rewrite = zavel_transform_egraph::checked_rewrite;
namespace witnesses = zavel_transform_egraph::witnesses;

struct NoStalePrefixes final : witnesses::StaleVendorPrefixCandidateCollector {
  std::vector<witnesses::StaleVendorPrefixRemovalProofCandidateV0>
  collect_stale_vendor_prefix_removal_proof_candidates_from_source(
      std::string_view, zavel_syntax::StyleDialect) const override {
    return {};
  }
};

const std::vector<std::string> WITNESS_PASSES = {"selector-is-where-compression", "calc-reduction",
                                                 "stale-prefix-removal"};

// One witness example: a source and an output that shows its rewrite.
struct Example {
  std::string_view source;
  std::string_view output;
};

constexpr Example EXAMPLES[] = {
    {"a{width:calc(1px + 2px)}", "a{width:3px}"}, {"a{width:calc(10% + 20%)}", "a{width:30%}"},
    {"a{width:calc(5px - 5px)}", "a{width:0px}"}, {":is(.foo-bar){}", ".foo-bar{}"},
    {":where(.a, .a){}", ":where(.a){}"},
};

void BM_WitnessExample(benchmark::State& state) {
  const Example& example = EXAMPLES[state.range(0)];
  state.SetLabel(std::string(example.source));
  const NoStalePrefixes collector;
  bool accepted = false;
  for (auto _ : state) {
    const std::vector<witnesses::EgraphRewriteSourceWitnessV0> found =
        witnesses::execute_egraph_rewrite_witnesses_for_css_source(collector, example.source,
                                                                   zavel_syntax::StyleDialect::Css,
                                                                   example.output, WITNESS_PASSES);
    accepted = found.size() == 1 && found.front().execution.accepted;
    benchmark::DoNotOptimize(found.data());
  }
  if (!accepted) state.SkipWithError("the example was not accepted");
}

BENCHMARK(BM_WitnessExample)->DenseRange(0, std::size(EXAMPLES) - 1)->Unit(benchmark::kMicrosecond);

void BM_ShorthandCheckedRewrite(benchmark::State& state) {
  const checked_rewrite::CheckedEgraphRewriteProofV0 proof{
      .specificity = checked_rewrite::not_independently_checked("bench"),
      .provenance = checked_rewrite::not_independently_checked("bench"),
      .cascade_safety = checked_rewrite::not_independently_checked("bench"),
      .computed_value_preserved = true,
      .before_term = "(box4 1 2 1 2)",
      .after_term = "(box2 1 2)",
      .pass_id = "shorthand-combining"};
  bool accepted = false;
  for (auto _ : state) {
    const checked_rewrite::EgraphRewriteExecutionV0 execution =
        checked_rewrite::execute_checked_egraph_rewrite(proof);
    accepted = execution.accepted;
    benchmark::DoNotOptimize(execution.after.data());
  }
  if (!accepted) state.SkipWithError("the shorthand rewrite was not accepted");
}

BENCHMARK(BM_ShorthandCheckedRewrite)->Unit(benchmark::kMicrosecond);

// `sheet` with every one-operator calc() that a witness would check replaced
// by its result, as the calc pass would print it.
std::string fold_one_operator_calcs(std::string_view sheet) {
  std::string folded;
  folded.reserve(sheet.size());
  std::size_t copied = 0;
  for (std::size_t at = sheet.find("calc("); at != std::string_view::npos;
       at = sheet.find("calc(", at)) {
    const std::size_t close = sheet.find(')', at + 5);
    if (close == std::string_view::npos) break;
    const std::optional<witnesses::CalcRewriteCandidate> candidate =
        witnesses::calc_rewrite_candidate(sheet.substr(at + 5, close - at - 5));
    if (candidate) {
      folded.append(sheet.substr(copied, at - copied));
      folded += candidate->after_css;
      copied = close + 1;
    }
    at = close + 1;
  }
  folded.append(sheet.substr(copied));
  return folded;
}

void BM_RealWorldWitnesses(benchmark::State& state) {
  const auto copies = static_cast<std::size_t>(state.range(0));
  const std::optional<std::string> sheet = zavel_bench::read_real_world_css(copies);
  if (!sheet || sheet->size() != copies * zavel_bench::REAL_WORLD_CSS_BYTES) {
    state.SkipWithError("the real-world sheet is missing under node_modules/ or not the one "
                        "these figures are for");
    return;
  }
  const std::string output = fold_one_operator_calcs(*sheet);
  const NoStalePrefixes collector;
  std::size_t witness_count = 0;
  for (auto _ : state) {
    const std::vector<witnesses::EgraphRewriteSourceWitnessV0> found =
        witnesses::execute_egraph_rewrite_witnesses_for_css_source(
            collector, *sheet, zavel_syntax::StyleDialect::Css, output, WITNESS_PASSES);
    witness_count = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(sheet->size()));
  state.counters["witnesses"] = static_cast<double>(witness_count);
}

BENCHMARK(BM_RealWorldWitnesses)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
