/*
 * Finds which control-flow blocks can still be reached once decided conditions are taken into
 * account. The source entry points parse once, build the graph, run the value analysis on the same
 * parse and hand both to the prune. The prune derives edges from the block nesting, then repeats a
 * reachability walk without the edges that a condition rules out or that start in an unreachable
 * block, until the set stops changing. A block is named by its position throughout, so graph,
 * analysis and nesting must share one order.
 */
#include "zavel-scss-eval/src/control_flow/prune_reachability.hpp"

#include "json_record/src/record.hpp"
#include "zavel-abstract-value/src/flow.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/control_flow/edge_ir.hpp"
#include "zavel-scss-eval/src/control_flow/nesting.hpp"
#include "zavel-scss-eval/src/control_flow/value_analysis.hpp"

#include <map>
#include <set>

namespace zavel_scss_eval::control_flow::prune_reachability {
namespace {

using model::ControlFlowEdgeKind;
using Record = ZavelScssEvalControlFlowPruneReachabilityV0;

struct NestingEdge {
  uint32_t source = 0;
  uint32_t target = 0;
  ControlFlowEdgeKind kind = ControlFlowEdgeKind::Fallthrough;
};

// The edges control takes between the blocks, by their nesting; see the
// header.
std::vector<NestingEdge>
nesting_edges(const std::vector<model::ZavelScssEvalControlFlowBlockV0>& blocks) {
  const std::vector<nesting::ControlFlowBlockNesting> nesting =
      nesting::control_flow_block_nesting(blocks);
  // For an @if, its @else and a later @while at 0, 1 and 2, none with nested blocks, this gives 0
  // to 1 as Else, then 0 to 2 and 1 to 2 as Fallthrough: three edges.
  std::vector<NestingEdge> edges;
  for (uint32_t at = 0; at < blocks.size(); ++at) {
    const nesting::ControlFlowBlockNesting& entry = nesting[at];
    if (entry.first_child) {
      const bool is_loop = blocks[at].kind == model::ControlFlowBlockKind::Loop;
      edges.push_back({at, *entry.first_child,
                       is_loop ? ControlFlowEdgeKind::Body : ControlFlowEdgeKind::Then});
    }
    // Two @if rules in a row are siblings but no chain. The second runs whatever the first
    // decides, so it must be reached by a Fallthrough edge and not by an Else edge.
    if (entry.next_sibling && nesting::continues_chain(blocks[at], blocks[*entry.next_sibling])) {
      edges.push_back({at, *entry.next_sibling, ControlFlowEdgeKind::Else});
    }
    if (entry.after_chain)
      edges.push_back({at, *entry.after_chain, ControlFlowEdgeKind::Fallthrough});
  }
  return edges;
}

// Whether a decided condition rules the edge out: false its body, true the
// rest of its chain.
bool is_ruled_out(ControlFlowEdgeKind kind, bool decided) {
  switch (kind) {
  case ControlFlowEdgeKind::Then:
  case ControlFlowEdgeKind::Body:
    return !decided;
  case ControlFlowEdgeKind::Else:
    return decided;
  case ControlFlowEdgeKind::Fallthrough:
    return false;
  }
  assert(false && "every edge kind is handled");
  return false;
}

using json_record::field;

constexpr auto PRUNE = json_record::table<Record>(
    field("schemaVersion", &Record::schema_version), field("product", &Record::product),
    field("mode", &Record::mode), field("dialect", &Record::dialect),
    field("blockIdType", &Record::block_id_type), field("nodeKeyType", &Record::node_key_type),
    field("maxIterations", &Record::max_iterations),
    field("iterationCount", &Record::iteration_count), field("converged", &Record::converged),
    field("flatCssCfgBuilt", &Record::flat_css_cfg_built),
    field("mergedCrossFileGraph", &Record::merged_cross_file_graph),
    field("blockCount", &Record::block_count),
    field("originalEdgeCount", &Record::original_edge_count),
    field("prunedEdgeCount", &Record::pruned_edge_count),
    field("reachableBlockCount", &Record::reachable_block_count),
    field("unreachableBlockCount", &Record::unreachable_block_count),
    field("haveTerminalsChanged", &Record::have_terminals_changed),
    field("reachableBlockIds", &Record::reachable_block_ids),
    field("unreachableBlockIds", &Record::unreachable_block_ids));

}  // namespace

std::optional<Record> summarize_scss_control_flow_prune_reachability_with_initial_bindings(
    std::string_view source, zavel_syntax::StyleDialect dialect,
    const static_stylesheet::variables::ScssVariableBindings& initial_bindings) {
  if (dialect == zavel_syntax::StyleDialect::Less) return std::nullopt;
  // One parse serves the graph and the declarations its analysis reads.
  const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse_only(source, dialect);
  const std::optional<model::ZavelScssEvalControlFlowGraphV0> graph =
      edge_ir::build_scss_control_flow_graph(source, parse);
  if (!graph) return std::nullopt;
  // Without blocks there is nothing to analyse, and the empty analysis is not read, since the
  // prune returns its default record first.
  if (graph->blocks.empty()) return prune_scss_control_flow_graph(*graph, {});
  return prune_scss_control_flow_graph(
      *graph, value_analysis::analyze_scss_control_flow_graph_values(source, parse, *graph,
                                                                     initial_bindings, true));
}

Record prune_scss_control_flow_graph(
    const model::ZavelScssEvalControlFlowGraphV0& graph,
    const value_analysis::ZavelScssEvalControlFlowValueAnalysisV0& analysis) {
  Record record{.dialect = graph.dialect, .block_count = graph.blocks.size()};
  if (graph.blocks.empty()) return record;

  // The analysis lists the graph's blocks in the same order.
  std::vector<std::optional<bool>> decided(graph.blocks.size());
  // A block without a label, or past the end of the analysis, stays undecided and keeps its edges
  // while reachable. A label other than "truthy" counts as false.
  for (uint32_t at = 0; at < analysis.blocks.size() && at < decided.size(); ++at) {
    const std::optional<std::string_view> label = analysis.blocks[at].transfer_truthiness;
    if (label) decided[at] = *label == "truthy";
  }

  std::vector<model::ZavelScssEvalControlFlowBlockV0> blocks;
  blocks.reserve(graph.blocks.size());
  for (const model::ZavelScssEvalControlFlowGraphBlockV0& block : graph.blocks) {
    blocks.push_back(block.block);
  }
  const std::vector<NestingEdge> edges = nesting_edges(blocks);
  record.original_edge_count = edges.size();

  // The baseline comes from the graph itself and not from the nesting edges. It seeds the first
  // round and is kept for the comparison at the end.
  const std::set<uint32_t> initial =
      zavel_abstract_value::flow::reachable_control_flow_block_ids(graph);
  std::set<uint32_t> current = initial;
  uint64_t kept = 0;
  // The field starts out true for graphs without blocks, so it is cleared here and set again only
  // by a round that changes nothing.
  record.converged = false;
  while (record.iteration_count < MAX_PRUNE_ITERATIONS) {
    ++record.iteration_count;
    std::map<uint32_t, std::vector<uint32_t>> successors;
    kept = 0;
    for (const NestingEdge& edge : edges) {
      // Looking up the source before the checks gives it a map entry even when its edges are all
      // dropped, so the walk is given a block with no successors rather than no block.
      std::vector<uint32_t>& targets = successors[edge.source];
      // Edges out of a block already found unreachable count as pruned although no condition rules
      // them out, so a later round can keep fewer edges even though the decisions are fixed.
      if (!current.contains(edge.source)) continue;
      if (decided[edge.source] && is_ruled_out(edge.kind, *decided[edge.source])) continue;
      targets.push_back(edge.target);
      ++kept;
    }
    std::set<uint32_t> next = zavel_abstract_value::flow::reachable_control_flow_block_ids(
        zavel_abstract_value::flow::BlockSuccessorMapGraphV0(successors));
    // Equal sets mean that another round would drop the same edges, as the decisions do not change
    // within the loop.
    if (next == current) {
      record.converged = true;
      break;
    }
    current = std::move(next);
  }

  record.pruned_edge_count =
      record.original_edge_count > kept ? record.original_edge_count - kept : 0;
  for (uint32_t id = 0; id < graph.blocks.size(); ++id) {
    (current.contains(id) ? record.reachable_block_ids : record.unreachable_block_ids)
        .push_back(id);
  }
  record.reachable_block_count = record.reachable_block_ids.size();
  record.unreachable_block_count = record.unreachable_block_ids.size();
  // The second test catches a reachable set that differs from the graph's own walk though no
  // nesting edge was dropped.
  record.have_terminals_changed = record.pruned_edge_count > 0 || current != initial;
  return record;
}

std::optional<Record>
summarize_scss_control_flow_prune_reachability(std::string_view source,
                                               zavel_syntax::StyleDialect dialect) {
  return summarize_scss_control_flow_prune_reachability_with_initial_bindings(source, dialect, {});
}

void write_json(json_writer::JsonSink& sink, const Record& record) {
  json_record::write_object(sink, record, PRUNE);
}

}  // namespace zavel_scss_eval::control_flow::prune_reachability
