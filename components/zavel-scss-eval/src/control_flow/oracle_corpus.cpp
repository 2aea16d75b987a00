#include "zavel-scss-eval/src/control_flow/oracle_corpus.hpp"

#include "json_record/src/record.hpp"
#include "zavel-abstract-value/src/flow.hpp"
#include "zavel-scss-eval/src/control_flow/blocks.hpp"
#include "zavel-scss-eval/src/control_flow/value_analysis.hpp"

#include <algorithm>
#include <cassert>
#include <variant>
#include <vector>

namespace zavel_scss_eval::control_flow::oracle_corpus {
namespace {

using zavel_abstract_value::AbstractClassValueV0;
using zavel_abstract_value::AbstractCssValueV0;

// Longer than the fixpoint's pass bound, so that only the visiting order can
// settle it in time.
constexpr uint32_t PROPAGATION_CHAIN_LENGTH = 40;
constexpr std::string_view PROPAGATION_FAMILY = "scss-control-propagation-depth-witness";

bool is_top(const AbstractCssValueV0& value) {
  return std::holds_alternative<AbstractCssValueV0::Top>(value.shape);
}

using PropagationWitness = ZavelScssEvalControlFlowPropagationDepthWitnessV0;
using AscendingWitness = ZavelScssEvalControlFlowAscendingChainWitnessV0;
using json_record::field;

constexpr auto PROPAGATION_WITNESS = json_record::table<PropagationWitness>(
    field("schemaVersion", &PropagationWitness::schema_version),
    field("product", &PropagationWitness::product), field("mode", &PropagationWitness::mode),
    field("valueType", &PropagationWitness::value_type),
    field("policy", &PropagationWitness::policy),
    field("maxIterations", &PropagationWitness::max_iterations),
    field("nodeCount", &PropagationWitness::node_count),
    field("converged", &PropagationWitness::converged),
    field("iterationCount", &PropagationWitness::iteration_count),
    field("widenedToTopCount", &PropagationWitness::widened_to_top_count),
    field("outputTopCount", &PropagationWitness::output_top_count));

constexpr auto ASCENDING_WITNESS = json_record::table<AscendingWitness>(
    field("schemaVersion", &AscendingWitness::schema_version),
    field("product", &AscendingWitness::product), field("mode", &AscendingWitness::mode),
    field("valueType", &AscendingWitness::value_type), field("policy", &AscendingWitness::policy),
    field("maxIterations", &AscendingWitness::max_iterations),
    field("nodeCount", &AscendingWitness::node_count),
    field("converged", &AscendingWitness::converged),
    field("iterationCount", &AscendingWitness::iteration_count),
    field("solverProduct", &AscendingWitness::solver_product),
    field("contextSensitivity", &AscendingWitness::context_sensitivity),
    field("resultNodeId", &AscendingWitness::result_node_id),
    field("resultKind", &AscendingWitness::result_kind),
    field("resultValue", &AscendingWitness::result_value),
    field("outputTopCount", &AscendingWitness::output_top_count));

}  // namespace

PropagationWitness summarize_scss_control_flow_propagation_depth_witness() {
  std::vector<transfer::ScssControlFlowAnalysisNode> nodes;
  nodes.reserve(PROPAGATION_CHAIN_LENGTH);
  for (uint32_t at = 0; at < PROPAGATION_CHAIN_LENGTH; ++at) {
    transfer::ScssControlFlowAnalysisNode& node = nodes.emplace_back();
    node.block = {.node_key =
                      blocks::scss_eval_stable_node_key(PROPAGATION_FAMILY, "loop", at, at + 1),
                  .kind = model::ControlFlowBlockKind::Loop,
                  .at_rule_name = "@while",
                  .header_text = "$i < $limit",
                  .source_span_start = at,
                  .source_span_end = at + 1,
                  .successor_count = 1,
                  .has_back_edge = true};
    // The last block starts the chain; each other block reads the one after it.
    if (at + 1 < PROPAGATION_CHAIN_LENGTH) {
      node.predecessors = {at + 1};
    } else {
      node.transfer = {.kind = transfer::ControlFlowTransferKind::LoopCondition,
                       .bindings = {},
                       .value = AbstractCssValueV0{AbstractCssValueV0::Exact{.value = "1px"}}};
    }
  }
  const transfer::ScssControlFlowFixpointResult fixpoint =
      transfer::run_scss_control_flow_fixpoint(nodes);
  return {.node_count = nodes.size(),
          .converged = fixpoint.converged,
          .iteration_count = fixpoint.iteration_count,
          .widened_to_top_count = fixpoint.widened_to_top_count,
          .output_top_count =
              static_cast<uint64_t>(std::ranges::count_if(fixpoint.output_values, is_top))};
}

AscendingWitness summarize_scss_control_flow_ascending_chain_witness() {
  using zavel_abstract_value::flow::ClassBoundaryEffectV0;
  using zavel_abstract_value::flow::ClassValueFlowNodeV0;
  using zavel_abstract_value::flow::FlowTransferKind;
  const auto node = [](std::string id, std::vector<std::string> predecessors, FlowTransferKind kind,
                       std::string_view text) {
    return ClassValueFlowNodeV0{
        .id = std::move(id),
        .predecessor_ids = std::move(predecessors),
        .boundary_effect = ClassBoundaryEffectV0::UnknownBoundary,
        .transfer = {.kind = kind,
                     .facts = kind == FlowTransferKind::Join
                                  ? zavel_abstract_value::ExternalStringTypeFactsV0{}
                                  : value_analysis::exact_string_type_facts(text)}};
  };
  const zavel_abstract_value::flow::ClassValueFlowGraphV0 graph{
      .nodes = {node("seed", {}, FlowTransferKind::AssignFacts, "item-"),
                node("loop-header", {"seed", "loop-body"}, FlowTransferKind::Join, ""),
                node("loop-body", {"loop-header"}, FlowTransferKind::ConcatFacts, "x")},
      .context_key = "scss-control-ascending-chain-witness"};
  auto analysis = zavel_abstract_value::flow::analyze_class_value_flow(graph);
  assert(analysis && "the witness graph's node ids are distinct");
  AscendingWitness witness{.node_count = graph.nodes.size(),
                           .result_kind = "missingResultNode",
                           .result_value = AbstractClassValueV0{AbstractClassValueV0::Bottom{}}};
  if (!analysis) return witness;
  witness.converged = analysis->converged;
  witness.iteration_count = analysis->iteration_count;
  witness.solver_product = analysis->product;
  witness.context_sensitivity = analysis->context_sensitivity;
  const auto result =
      std::ranges::find(analysis->nodes, witness.result_node_id,
                        &zavel_abstract_value::flow::ClassValueFlowNodeResultV0::id);
  if (result != analysis->nodes.end()) {
    witness.result_kind = zavel_abstract_value::class_value_kind_label(result->value);
    witness.result_value = result->value;
  }
  witness.output_top_count =
      static_cast<uint64_t>(std::ranges::count_if(analysis->nodes, [](const auto& result_node) {
        return std::holds_alternative<AbstractClassValueV0::Top>(result_node.value.shape);
      }));
  return witness;
}

void write_json(json_writer::JsonSink& sink, const PropagationWitness& witness) {
  json_record::write_object(sink, witness, PROPAGATION_WITNESS);
}

void write_json(json_writer::JsonSink& sink, const AscendingWitness& witness) {
  json_record::write_object(sink, witness, ASCENDING_WITNESS);
}

}  // namespace zavel_scss_eval::control_flow::oracle_corpus
