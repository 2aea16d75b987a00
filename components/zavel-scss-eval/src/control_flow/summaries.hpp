// The two per-file reports of the control-flow analysis: the control-flow IR
// summary (the blocks of a source with their counts) and the call-return IR
// summary (the nodes and edges of its mixins, functions, calls and returns,
// with counts of their static values, recursion and call depth), each a
// versioned JSON record.
//
// Invariants: a report covers one file and never merges files; nothing
// fails: a source without such a report gives none. The value counts of a
// group add up to its total. The source is parsed afresh on every call and
// nothing is kept. Pure functions, any thread.
#pragma once

#include "zavel-scss-eval/src/control_flow/call_resolution.hpp"
#include "zavel-scss-eval/src/control_flow/call_return_nodes.hpp"
#include "zavel-scss-eval/src/control_flow/model.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_scss_eval::control_flow::summaries {

/// "zavel-scss-eval.control-flow-ir".
struct ZavelScssEvalControlFlowIrSummaryV0 {
  std::string_view dialect{};  // "css", "scss" or "sass"; static
  uint64_t block_count = 0;
  uint64_t branch_block_count = 0;
  uint64_t loop_block_count = 0;
  uint64_t back_edge_count = 0;
  uint64_t edge_count = 0;  // the blocks' declared successor counts, added up
  std::vector<model::ZavelScssEvalControlFlowBlockV0> blocks{};  // in document order
  bool operator==(const ZavelScssEvalControlFlowIrSummaryV0&) const = default;
};

/// How many values of one group there are, by kind.
struct ScssValueKindCounts {
  uint64_t total = 0;
  uint64_t exact = 0;
  uint64_t finite_set = 0;
  uint64_t raw = 0;
  uint64_t top = 0;
  uint64_t bottom = 0;
  bool operator==(const ScssValueKindCounts&) const = default;
};

/// "zavel-scss-eval.call-return-ir".
struct ZavelScssEvalCallReturnIrSummaryV0 {
  std::string_view dialect{};  // "scss" or "sass"; static
  uint64_t node_count = 0;
  uint64_t declaration_node_count = 0;
  uint64_t call_node_count = 0;
  uint64_t return_node_count = 0;
  ScssValueKindCounts return_values{};                // nodes with a return value
  ScssValueKindCounts call_resolved_return_values{};  // function calls with one
  ScssValueKindCounts call_argument_values{};         // the arguments of every node
  uint64_t edge_count = 0;
  uint64_t recursive_edge_count = 0;
  uint64_t capped_recursive_call_count = 0;
  uint64_t max_stack_depth_observed = 0;
  std::vector<call_return_nodes::ZavelScssEvalCallReturnNodeV0> nodes{};  // in node order
  std::vector<call_return_nodes::ZavelScssEvalCallReturnEdgeV0> edges{};  // in edge order
  bool operator==(const ZavelScssEvalCallReturnIrSummaryV0&) const = default;
};

/// The control-flow IR summary of `source` read as `dialect`: none for Less
/// and for CSS without blocks; SCSS or Sass without blocks gives zero counts.
std::optional<ZavelScssEvalControlFlowIrSummaryV0>
summarize_scss_control_flow_ir(std::string_view source, zavel_syntax::StyleDialect dialect);

/// The call-return IR summary of `source` read as `dialect`: none for CSS
/// and Less. Function calls carry the values their callees return for them.
std::optional<ZavelScssEvalCallReturnIrSummaryV0>
summarize_scss_call_return_ir(std::string_view source, zavel_syntax::StyleDialect dialect);

/// One JSON object each: "schemaVersion" "0", "product", "mode"
/// "oracleOnly", "dialect", "nodeKeyType" "StableNodeKeyV0", then the fixed
/// flags, the counts (a value group as its total, then exact, finite-set,
/// raw, top and bottom), and the blocks, or the nodes and edges.
/// `json_writer::to_tree` gives the same keys, in the same order, as a
/// value tree.
void write_json(json_writer::JsonSink& sink, const ZavelScssEvalControlFlowIrSummaryV0& summary);
void write_json(json_writer::JsonSink& sink, const ZavelScssEvalCallReturnIrSummaryV0& summary);

}  // namespace zavel_scss_eval::control_flow::summaries
