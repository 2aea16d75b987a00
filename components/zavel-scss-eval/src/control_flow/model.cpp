/*
 * Turns the graph's edge list into per-block successor lists and names the first block as the
 * entry, which is how a generic flow walk reads the graph.
 */
#include "zavel-scss-eval/src/control_flow/model.hpp"

#include <map>

namespace zavel_scss_eval::control_flow::model {

std::vector<std::pair<uint32_t, std::vector<uint32_t>>>
ZavelScssEvalControlFlowGraphV0::successor_block_ids_by_source() const {
  std::map<uint32_t, std::vector<uint32_t>> successors;
  // Entering every block first gives one without targeted edges an empty list.
  for (const ZavelScssEvalControlFlowGraphBlockV0& block : blocks) successors[block.id];
  for (const ZavelScssEvalControlFlowEdgeV0& edge : edges) {
    std::vector<uint32_t>& targets = successors[edge.source_block_id];
    if (edge.target_block_id) targets.push_back(*edge.target_block_id);
  }
  return {successors.begin(), successors.end()};
}

std::optional<uint32_t> ZavelScssEvalControlFlowGraphV0::entry_block_id() const {
  if (blocks.empty()) return std::nullopt;
  return blocks.front().id;
}

}  // namespace zavel_scss_eval::control_flow::model
