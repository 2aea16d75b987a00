#include "zavel-engine-input-producers/src/expression_domain.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace engine_input_producers::expression_domain {

namespace abstract_value = zavel_abstract_value;

namespace {

std::string graph_id(const TypeFactEntryV2Json& type_fact, std::string_view suffix) {
  std::string id;
  id.reserve(type_fact.file_path.size() + type_fact.expression_id.size() + suffix.size() + 2);
  id.append(type_fact.file_path).append(":").append(type_fact.expression_id).append(":");
  id.append(suffix);
  return id;
}

ExpressionDomainFlowGraphEntryV0 flow_graph_entry(const TypeFactEntryV2Json& type_fact) {
  flow::ClassValueFlowNodeV0 node{
      .id = type_fact.expression_id,
      .boundary_effect = flow::ClassBoundaryEffectV0::UnknownBoundary,
      .transfer = {.kind = flow::FlowTransferKind::AssignFacts,
                   .facts = abstract_value_facts(type_fact.facts)},
  };
  return {.graph_id = graph_id(type_fact, "expression-domain-flow"),
          .file_path = type_fact.file_path,
          .graph = {.nodes = {std::move(node)}}};
}

flow::ClassBoundaryEffectV0 boundary_effect(std::string_view text) {
  if (text == "concatAtTokenBoundary") return flow::ClassBoundaryEffectV0::ConcatAtTokenBoundary;
  if (text == "concatInsideToken") return flow::ClassBoundaryEffectV0::ConcatInsideToken;
  return flow::ClassBoundaryEffectV0::UnknownBoundary;
}

ExpressionDomainControlFlowGraphEntryV0 control_flow_graph_entry(
    const TypeFactEntryV2Json& type_fact,
    const engine_contract_v2_idl_generated::TypeFactControlFlowGraphV2Json& control_flow_graph) {
  // A node's predecessors are the blocks that name its block as successor.
  // Lists of ids that name no block are built too, and never read.
  std::unordered_map<std::string_view, std::vector<std::string_view>> predecessor_blocks;
  for (const TypeFactControlFlowBlockV2Json& block : control_flow_graph.blocks) {
    for (const std::string& successor : block.successor_block_ids) {
      predecessor_blocks[successor].push_back(block.id);
    }
  }
  const auto node_id = [&type_fact](std::string_view block_id) {
    std::string id;
    id.reserve(type_fact.expression_id.size() + block_id.size() + 1);
    id.append(type_fact.expression_id).append(":").append(block_id);
    return id;
  };

  ExpressionDomainControlFlowGraphEntryV0 entry{
      .graph_id = graph_id(type_fact, "expression-domain-control-flow"),
      .file_path = type_fact.file_path,
      .expression_id = type_fact.expression_id,
      .graph = {.entry_block_id = control_flow_graph.entry_block_id},
  };
  entry.graph.blocks.reserve(control_flow_graph.blocks.size());
  for (const TypeFactControlFlowBlockV2Json& block : control_flow_graph.blocks) {
    flow::ClassValueFlowNodeV0 node{
        .id = node_id(block.id),
        .boundary_effect = boundary_effect(block.boundary_effect),
        .transfer =
            type_fact_control_flow_transfer(block, type_fact.facts)
                .value_or(flow::ClassValueFlowTransferV0{.kind = flow::FlowTransferKind::Join}),
    };
    if (const auto found = predecessor_blocks.find(block.id); found != predecessor_blocks.end()) {
      // Every listed predecessor is a block of this graph, so each maps to
      // a node.
      node.predecessor_ids.reserve(found->second.size());
      for (std::string_view predecessor : found->second) {
        node.predecessor_ids.push_back(node_id(predecessor));
      }
    }
    entry.graph.blocks.push_back({.id = block.id,
                                  .nodes = {std::move(node)},
                                  .successor_block_ids = block.successor_block_ids});
  }
  return entry;
}

// Whether the analysis widened some node's value because it ran out of
// passes.
bool reached_iteration_limit(const flow::ClassValueFlowAnalysisV0& analysis) {
  return std::ranges::any_of(analysis.nodes, [](const flow::ClassValueFlowNodeResultV0& node) {
    return abstract_value::class_value_provenance(node.value) ==
           abstract_value::AbstractClassValueProvenanceV0::FlowIterationLimit;
  });
}

}  // namespace

std::vector<ExpressionDomainFlowGraphEntryV0>
collect_expression_domain_flow_graphs(const EngineInputV2& input) {
  std::vector<ExpressionDomainFlowGraphEntryV0> entries;
  entries.reserve(input.type_facts.size());
  for (const TypeFactEntryV2Json& type_fact : input.type_facts) {
    entries.push_back(flow_graph_entry(type_fact));
  }
  return entries;
}

std::vector<ExpressionDomainControlFlowGraphEntryV0>
collect_expression_domain_control_flow_graphs(const EngineInputV2& input) {
  std::vector<ExpressionDomainControlFlowGraphEntryV0> entries;
  for (const TypeFactEntryV2Json& type_fact : input.type_facts) {
    if (!type_fact.control_flow_graph) continue;
    entries.push_back(control_flow_graph_entry(type_fact, *type_fact.control_flow_graph));
  }
  return entries;
}

std::optional<flow::ClassValueFlowTransferV0>
type_fact_control_flow_transfer(const TypeFactControlFlowBlockV2Json& block,
                                const StringTypeFactsV2Json& type_fact_facts) {
  const bool assigns = block.transfer_kind == "assignFacts";
  if (!assigns && block.transfer_kind != "concatFacts") return std::nullopt;
  // A block that states its own facts has computed its value: it assigns
  // them whatever its kind.
  if (block.facts) {
    return flow::ClassValueFlowTransferV0{.kind = flow::FlowTransferKind::AssignFacts,
                                          .facts = abstract_value_facts(*block.facts)};
  }
  return flow::ClassValueFlowTransferV0{.kind = assigns ? flow::FlowTransferKind::AssignFacts
                                                        : flow::FlowTransferKind::ConcatFacts,
                                        .facts = abstract_value_facts(type_fact_facts)};
}

SelectorCertaintyFlowHedgeMap
collect_expression_domain_selector_certainty_flow_hedges(const EngineInputV2& input) {
  SelectorCertaintyFlowHedgeMap hedges;
  for (const ExpressionDomainControlFlowGraphEntryV0& entry :
       collect_expression_domain_control_flow_graphs(input)) {
    // Validation refused graphs with a repeated block id, and node ids are
    // the block ids behind one expression id, so the analysis cannot fail.
    const flow::ClassValueFlowAnalysisV0 analysis =
        flow::analyze_class_value_control_flow_graph(entry.graph).value().flow_analysis;
    hedges.insert_or_assign(
        {entry.file_path, entry.expression_id},
        SelectorCertaintyFlowHedge{.converged = analysis.converged,
                                   .iteration_limit_reached = reached_iteration_limit(analysis)});
  }
  return hedges;
}

}  // namespace engine_input_producers::expression_domain
