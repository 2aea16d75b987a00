#include "zavel-engine-input-producers/src/expression_domain.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace expression_domain_test {

using namespace engine_input_producers;
using namespace engine_input_producers::expression_domain;
using engine_contract_v2_idl_generated::TypeFactControlFlowGraphV2Json;
using flow::ClassBoundaryEffectV0;
using flow::FlowTransferKind;
using Texts = std::vector<std::string>;

StringTypeFactsV2Json exact(std::string value) {
  return {.kind = "exact", .values = Texts{std::move(value)}};
}

TypeFactControlFlowBlockV2Json block(std::string id, std::string transfer_kind, Texts successors,
                                     std::optional<StringTypeFactsV2Json> facts = std::nullopt) {
  return {.id = std::move(id),
          .transfer_kind = std::move(transfer_kind),
          .successor_block_ids = std::move(successors),
          .boundary_effect = "concatAtTokenBoundary",
          .facts = std::move(facts)};
}

TypeFactEntryV2Json type_fact(std::string file_path, std::string expression_id,
                              StringTypeFactsV2Json facts,
                              std::optional<TypeFactControlFlowGraphV2Json> graph = std::nullopt) {
  return {.file_path = std::move(file_path),
          .expression_id = std::move(expression_id),
          .facts = std::move(facts),
          .control_flow_graph = std::move(graph)};
}

flow::ClassValueFlowTransferV0 transfer(FlowTransferKind kind, const StringTypeFactsV2Json& facts) {
  return {.kind = kind, .facts = abstract_value_facts(facts)};
}

TEST(ExpressionDomainGraphs, AnInputWithoutTypeFactsGivesNoGraphs) {
  const EngineInputV2 input{.version = "v"};
  EXPECT_TRUE(collect_expression_domain_flow_graphs(input).empty());
  EXPECT_TRUE(collect_expression_domain_control_flow_graphs(input).empty());
  EXPECT_TRUE(collect_expression_domain_selector_certainty_flow_hedges(input).empty());
}

TEST(ExpressionDomainGraphs, BlockTransferFollowsItsKindAndItsOwnFacts) {
  const StringTypeFactsV2Json fact_facts = exact("whole");
  const StringTypeFactsV2Json block_facts = exact("own");
  struct Case {
    std::string transfer_kind;
    std::optional<StringTypeFactsV2Json> block_facts;
    std::optional<flow::ClassValueFlowTransferV0> expected;
  };
  const std::vector<Case> cases = {
      {"assignFacts", std::nullopt, transfer(FlowTransferKind::AssignFacts, fact_facts)},
      {"concatFacts", std::nullopt, transfer(FlowTransferKind::ConcatFacts, fact_facts)},
      {"assignFacts", block_facts, transfer(FlowTransferKind::AssignFacts, block_facts)},
      {"concatFacts", block_facts, transfer(FlowTransferKind::AssignFacts, block_facts)},
      {"refineFacts", std::nullopt, std::nullopt},
      {"refineFacts", block_facts, std::nullopt},
      {"ConcatFacts", std::nullopt, std::nullopt},
      {"", block_facts, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        type_fact_control_flow_transfer(block("b", c.transfer_kind, {}, c.block_facts), fact_facts),
        c.expected)
        << c.transfer_kind << (c.block_facts ? " with facts" : "");
  }
}

TEST(ExpressionDomainGraphs, FlowGraphIsOneAssigningNodePerTypeFact) {
  const StringTypeFactsV2Json facts{.kind = "constrained", .prefix = "btn-"};
  const EngineInputV2 input{
      .type_facts = {type_fact("src/a.tsx", "e1", facts), type_fact("src/a.tsx", "", {.kind = ""})},
  };
  const std::vector<ExpressionDomainFlowGraphEntryV0> expected = {
      {.graph_id = "src/a.tsx:e1:expression-domain-flow",
       .file_path = "src/a.tsx",
       .graph = {.nodes = {{.id = "e1",
                            .boundary_effect = ClassBoundaryEffectV0::UnknownBoundary,
                            .transfer = transfer(FlowTransferKind::AssignFacts, facts)}}}},
      {.graph_id = "src/a.tsx::expression-domain-flow",
       .file_path = "src/a.tsx",
       .graph = {.nodes = {{.id = "",
                            .boundary_effect = ClassBoundaryEffectV0::UnknownBoundary,
                            .transfer = transfer(FlowTransferKind::AssignFacts, {.kind = ""})}}}},
  };
  EXPECT_EQ(collect_expression_domain_flow_graphs(input), expected);
}

TEST(ExpressionDomainGraphs, ControlFlowBlocksBecomeNodesWithTheirPredecessors) {
  TypeFactControlFlowGraphV2Json graph{
      .entry_block_id = "1",
      .blocks = {block("1", "assignFacts", {"3", "3", "9"}, exact("a")),
                 block("2", "concatFacts", {"3"}), block("3", "refineFacts", {})},
  };
  graph.blocks[1].boundary_effect = "concatInsideToken";
  graph.blocks[2].boundary_effect = "ConcatInsideToken";
  const StringTypeFactsV2Json facts = exact("x");
  const EngineInputV2 input{
      .type_facts = {type_fact("src/a.tsx", "e0", facts),
                     type_fact("src/a.tsx", "e1", facts, graph)},
  };
  const flow::ClassValueFlowTransferV0 join{.kind = FlowTransferKind::Join};
  const std::vector<ExpressionDomainControlFlowGraphEntryV0> expected = {{
      .graph_id = "src/a.tsx:e1:expression-domain-control-flow",
      .file_path = "src/a.tsx",
      .expression_id = "e1",
      .graph =
          {.entry_block_id = "1",
           .blocks = {{.id = "1",
                       .nodes = {{.id = "e1:1",
                                  .boundary_effect = ClassBoundaryEffectV0::ConcatAtTokenBoundary,
                                  .transfer = transfer(FlowTransferKind::AssignFacts, exact("a"))}},
                       .successor_block_ids = {"3", "3", "9"}},
                      {.id = "2",
                       .nodes = {{.id = "e1:2",
                                  .boundary_effect = ClassBoundaryEffectV0::ConcatInsideToken,
                                  .transfer = transfer(FlowTransferKind::ConcatFacts, facts)}},
                       .successor_block_ids = {"3"}},
                      {.id = "3",
                       .nodes = {{.id = "e1:3",
                                  .predecessor_ids = {"e1:1", "e1:1", "e1:2"},
                                  .boundary_effect = ClassBoundaryEffectV0::UnknownBoundary,
                                  .transfer = join}}}}},
  }};
  EXPECT_EQ(collect_expression_domain_control_flow_graphs(input), expected);
}

TEST(ExpressionDomainGraphs, HedgeSaysWhetherTheControlFlowAnalysisSettled) {
  // Block "l" appends "a" to itself forever; from two start values its
  // strings share no prefix to widen to, so the analysis runs out of passes.
  const TypeFactControlFlowGraphV2Json settles{
      .entry_block_id = "1",
      .blocks = {block("1", "assignFacts", {"2"}), block("2", "concatFacts", {})}};
  const TypeFactControlFlowGraphV2Json grows{
      .entry_block_id = "e",
      .blocks = {block("e", "assignFacts", {"l"},
                       StringTypeFactsV2Json{.kind = "finiteSet", .values = Texts{"p", "q"}}),
                 block("l", "concatFacts", {"l"})}};
  const EngineInputV2 input{
      .type_facts = {type_fact("b.tsx", "e1", exact("a"), grows),
                     type_fact("a.tsx", "e1", exact("a")),
                     type_fact("a.tsx", "e2", exact("a"), settles)},
  };
  const SelectorCertaintyFlowHedgeMap expected = {
      {{"a.tsx", "e2"}, {.converged = true, .iteration_limit_reached = false}},
      {{"b.tsx", "e1"}, {.converged = false, .iteration_limit_reached = true}},
  };
  EXPECT_EQ(collect_expression_domain_selector_certainty_flow_hedges(input), expected);
}

}  // namespace expression_domain_test
