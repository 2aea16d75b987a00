// Fuzz target for the control-flow value analysis and the prune. The first
// input byte picks the dialect (byte modulo 4: Css, Scss, Sass, Less); the
// rest is the source, any bytes at all. Besides crashes, hangs and sanitizer
// reports, a finding is any break of what their readers rely on:
//   - Less has neither record; the prune has one exactly when the analysis
//     has one or the graph has no blocks;
//   - the fixpoint stays within 32 passes, and one that does not converge
//     has run all 32 and left no output below top;
//   - binding frames across nested loops stay within 64;
//   - one value block per graph block; the prune stays within 32 rounds and
//     lists every block once, reachable or not, with counts that match.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz scss-flow-fuzz
//   build-fuzz/fuzz/scss-flow-fuzz build-fuzz/fuzz/scss-flow-corpus fuzz/seeds/scss_flow \
//     -max_len=4096 -timeout=10 -max_total_time=600 -artifact_prefix=build-fuzz/fuzz/
#include "invariants.hpp"
#include "zavel-scss-eval/src/control_flow/edge_ir.hpp"
#include "zavel-scss-eval/src/control_flow/loop_values.hpp"
#include "zavel-scss-eval/src/control_flow/prune_reachability.hpp"
#include "zavel-scss-eval/src/control_flow/value_analysis.hpp"

#include <cstddef>
#include <cstdint>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

using namespace zavel_scss_eval::control_flow;
using zavel_abstract_value::AbstractCssValueV0;
using zavel_syntax::StyleDialect;

constexpr const char* TARGET = "scss-flow-fuzz";

void check_analysis(const value_analysis::ZavelScssEvalControlFlowValueAnalysisV0& analysis) {
  if (analysis.iteration_count > transfer::MAX_CONTROL_FLOW_FIXPOINT_ITERATIONS)
    zavel_fuzz::fail(TARGET, "the fixpoint ran past its bound");
  if (analysis.blocks.size() != analysis.block_count)
    zavel_fuzz::fail(TARGET, "not one value block per block");
  if (!analysis.converged &&
      analysis.iteration_count != transfer::MAX_CONTROL_FLOW_FIXPOINT_ITERATIONS) {
    zavel_fuzz::fail(TARGET, "a fixpoint stopped early without converging");
  }
  for (const auto& block : analysis.blocks) {
    if (!analysis.converged && !std::holds_alternative<AbstractCssValueV0::Top>(block.output_value.shape))
      zavel_fuzz::fail(TARGET, "an unsettled fixpoint left an output below top");
  }
}

// The frames of the first few loops of the source, read as if nested.
void check_frames(std::string_view source, StyleDialect dialect) {
  const auto graph = edge_ir::build_scss_control_flow_graph(source, dialect);
  if (!graph) return;
  std::vector<loop_values::ScssControlFlowLoopContext> contexts;
  for (const auto& block : graph->blocks) {
    if (block.block.kind != model::ControlFlowBlockKind::Loop || contexts.size() == 3) continue;
    const auto body = loop_values::control_flow_block_body_text(source, block.block);
    contexts.push_back({.header = block.block.at_rule_name + " " + block.block.header_text,
                        .body = body ? std::optional<std::string>(*body) : std::nullopt});
    const auto frames = loop_values::loop_carried_binding_frames_for_contexts(contexts, {});
    if (frames && frames->size() > 64) zavel_fuzz::fail(TARGET, "more than 64 binding frames");
  }
}

void check_prune(const prune_reachability::ZavelScssEvalControlFlowPruneReachabilityV0& prune) {
  if (prune.iteration_count > prune_reachability::MAX_PRUNE_ITERATIONS)
    zavel_fuzz::fail(TARGET, "the prune ran past its bound");
  std::set<uint32_t> listed(prune.reachable_block_ids.begin(), prune.reachable_block_ids.end());
  listed.insert(prune.unreachable_block_ids.begin(), prune.unreachable_block_ids.end());
  if (listed.size() != prune.block_count ||
      prune.reachable_block_ids.size() + prune.unreachable_block_ids.size() != prune.block_count ||
      (!listed.empty() && *listed.rbegin() != prune.block_count - 1)) {
    zavel_fuzz::fail(TARGET, "the prune does not list every block once");
  }
  if (prune.reachable_block_count != prune.reachable_block_ids.size() ||
      prune.unreachable_block_count != prune.unreachable_block_ids.size() ||
      prune.pruned_edge_count > prune.original_edge_count) {
    zavel_fuzz::fail(TARGET, "the prune's counts do not match its lists");
  }
  if (prune.block_count > 0 && prune.reachable_block_ids.front() != 0)
    zavel_fuzz::fail(TARGET, "the first block is not reachable");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto dialect = static_cast<StyleDialect>(data[0] % 4);
  const std::string source(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto analysis = value_analysis::analyze_scss_control_flow_values(source, dialect);
  const auto prune =
      prune_reachability::summarize_scss_control_flow_prune_reachability(source, dialect);
  if (dialect == StyleDialect::Less && (analysis || prune))
    zavel_fuzz::fail(TARGET, "a Less source has a record");
  if (analysis) check_analysis(*analysis);
  if (prune) check_prune(*prune);
  if (analysis.has_value() != prune.has_value())
    zavel_fuzz::fail(TARGET, "one record without the other");
  check_frames(source, dialect);
  return 0;
}
