// Which blocks of an SCSS, indented Sass or CSS source can run once the
// conditions the value analysis decides are taken into account. Control
// follows the nesting of the blocks: into a block's body ("then", "body"),
// along an @if/@else chain ("else"), and from each block of a chain or loop
// to the first block after it ("fallthrough"). A condition decided false
// drops the edges into its body, one decided true the "else" edge to the
// rest of its chain; what follows a chain stays reachable either way.
// Reachability is recomputed until it stops changing, at most 32 times, and
// reported as the record "zavel-scss-eval.control-flow-prune-reachability".
//
// Invariants: nothing fails; Less, and a source without a graph, give no
// record; the reachable and unreachable ids together list every block once.
// Pure functions, any thread.
#pragma once

#include "zavel-scss-eval/src/control_flow/model.hpp"
#include "zavel-scss-eval/src/control_flow/value_analysis.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variables.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_scss_eval::control_flow::prune_reachability {

/// Rounds of pruning before the walk gives up without converging.
inline constexpr uint64_t MAX_PRUNE_ITERATIONS = 32;

/// "zavel-scss-eval.control-flow-prune-reachability".
struct ZavelScssEvalControlFlowPruneReachabilityV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-scss-eval.control-flow-prune-reachability";
  std::string_view mode = "oracleOnlyPrunedReachability";
  std::string_view dialect{};  // "css", "scss" or "sass"
  std::string_view block_id_type = "u32";
  std::string_view node_key_type = "StableNodeKeyV0";
  uint64_t max_iterations = MAX_PRUNE_ITERATIONS;
  uint64_t iteration_count = 0;  // the last round run; 0 without blocks
  bool converged = true;
  bool flat_css_cfg_built = true;
  bool merged_cross_file_graph = false;
  uint64_t block_count = 0;
  uint64_t original_edge_count = 0;
  uint64_t pruned_edge_count = 0;  // edges not kept in the last round
  uint64_t reachable_block_count = 0;
  uint64_t unreachable_block_count = 0;
  /// Edges were pruned, or else the reachable blocks differ from those of
  /// the unpruned graph.
  bool have_terminals_changed = false;
  std::vector<uint32_t> reachable_block_ids{};    // ascending
  std::vector<uint32_t> unreachable_block_ids{};  // ascending
  bool operator==(const ZavelScssEvalControlFlowPruneReachabilityV0&) const = default;
};

/// The prune of `source` read as `dialect`, without initial bindings.
std::optional<ZavelScssEvalControlFlowPruneReachabilityV0>
summarize_scss_control_flow_prune_reachability(std::string_view source,
                                               zavel_syntax::StyleDialect dialect);

/// The prune with `initial_bindings` (canonical names) overriding the
/// source's own declarations of those names, as in the value analysis.
std::optional<ZavelScssEvalControlFlowPruneReachabilityV0>
summarize_scss_control_flow_prune_reachability_with_initial_bindings(
    std::string_view source, zavel_syntax::StyleDialect dialect,
    const static_stylesheet::variables::ScssVariableBindings& initial_bindings);

/// The prune of `graph` under the conditions `analysis` (the value analysis
/// of the same graph) decides, for a caller that holds both already.
ZavelScssEvalControlFlowPruneReachabilityV0 prune_scss_control_flow_graph(
    const model::ZavelScssEvalControlFlowGraphV0& graph,
    const value_analysis::ZavelScssEvalControlFlowValueAnalysisV0& analysis);

/// One JSON object, keys in field order.
void write_json(json_writer::JsonSink& sink,
                const ZavelScssEvalControlFlowPruneReachabilityV0& record);

}  // namespace zavel_scss_eval::control_flow::prune_reachability
