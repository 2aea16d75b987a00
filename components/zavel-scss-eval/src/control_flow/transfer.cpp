/*
 * Turns control-flow blocks into the nodes of a bounded join fixpoint, runs it, and reads
 * truthiness labels off abstract values. Predecessor positions become node keys on the way in.
 * Results come back in node order, so the values at index i belong to `nodes[i]`. The label reader
 * works on a single value and needs no run before it.
 */
#include "zavel-scss-eval/src/control_flow/transfer.hpp"

#include "zavel-abstract-value/src/flow.hpp"
#include "zavel-abstract-value/src/property_value.hpp"
#include "zavel-scss-eval/src/value_eval/truthiness.hpp"

#include <string>
#include <utility>
#include <variant>

namespace zavel_scss_eval::control_flow::transfer {
namespace {

using value_eval::truthiness::static_scss_literal_truthiness;
using Value = zavel_abstract_value::AbstractCssValueV0;

// The truthiness the members of a finite set agree on, those of unknown
// truthiness left out.
std::optional<bool> agreed_truthiness(const std::vector<std::string>& members) {
  std::optional<bool> agreed;
  for (const std::string& member : members) {
    const auto truthiness = static_scss_literal_truthiness(member);
    if (!truthiness) continue;
    // Both sides hold a value here, so this compares the two booleans: a falsey member after a
    // truthy one ends the search with none.
    if (agreed && agreed != truthiness) return std::nullopt;
    agreed = truthiness;
  }
  return agreed;
}

// One overload per shape and no catch-all, so a new alternative in the variant has to be given a
// meaning here.
struct Label {
  std::optional<bool> operator()(const Value::Bottom&) const { return std::nullopt; }
  std::optional<bool> operator()(const Value::Top&) const { return std::nullopt; }
  std::optional<bool> operator()(const Value::Exact& exact) const {
    return static_scss_literal_truthiness(exact.value);
  }
  std::optional<bool> operator()(const Value::Raw& raw) const {
    return static_scss_literal_truthiness(raw.value);
  }
  std::optional<bool> operator()(const Value::FiniteSet& set) const {
    return agreed_truthiness(set.values);
  }
};

}  // namespace

ScssControlFlowFixpointResult
run_scss_control_flow_fixpoint(std::span<const ScssControlFlowAnalysisNode> nodes) {
  using zavel_abstract_value::flow::ScssControlFlowTransfer;
  using FixpointNode =
      zavel_abstract_value::flow::BoundedJoinFixpointNodeV0<ScssControlFlowTransfer>;
  std::vector<FixpointNode> fixpoint_nodes;
  fixpoint_nodes.reserve(nodes.size());
  for (const ScssControlFlowAnalysisNode& node : nodes) {
    FixpointNode& fixpoint_node = fixpoint_nodes.emplace_back();
    fixpoint_node.id = node.block.node_key;
    for (const uint32_t predecessor : node.predecessors) {
      // A position outside the graph keeps its number as id: predecessor 7 among 3 nodes becomes
      // "7", a key without a node, through which top flows in.
      fixpoint_node.predecessor_ids.push_back(predecessor < nodes.size()
                                                  ? nodes[predecessor].block.node_key
                                                  : std::to_string(predecessor));
    }
    const bool joins_value = node.transfer.kind != ControlFlowTransferKind::PassThrough;
    fixpoint_node.transfer =
        ScssControlFlowTransfer{.kind = joins_value ? ScssControlFlowTransfer::Kind::Assign
                                                    : ScssControlFlowTransfer::Kind::PassThrough,
                                .value = node.transfer.value};
  }
  // Bottom and top have the same type, so swapping them would still compile: the first is for
  // nodes without predecessors, the second for unknown ones.
  const auto fixpoint = zavel_abstract_value::flow::analyze_bounded_join_fixpoint(
      std::span<const FixpointNode>(fixpoint_nodes), MAX_CONTROL_FLOW_FIXPOINT_ITERATIONS,
      Value{Value::Bottom{}}, Value{Value::Top{}},
      zavel_abstract_value::property_value::join_abstract_css_values);
  ScssControlFlowFixpointResult result;
  // Node keys are distinct (a key names a kind and a span), so the fixpoint
  // refuses nothing; should it, every value is unknown.
  if (!fixpoint) {
    // `converged` stays false and both counts stay 0 on this path, so these tops are not reported
    // as widened.
    result.input_values.assign(nodes.size(), Value{Value::Top{}});
    result.output_values.assign(nodes.size(), Value{Value::Top{}});
    return result;
  }
  for (auto& node : fixpoint->nodes) {
    result.input_values.push_back(std::move(node.incoming));
    result.output_values.push_back(std::move(node.outgoing));
  }
  result.iteration_count = fixpoint->iteration_count;
  result.converged = fixpoint->converged;
  if (!result.converged) {
    // A run cut short may hold values that further passes would still have raised, and top is the
    // one value that covers them. Of three outputs with one already top, two are counted.
    for (Value& output : result.output_values) {
      if (std::holds_alternative<Value::Top>(output.shape)) continue;
      output = Value{Value::Top{}};
      ++result.widened_to_top_count;
    }
  }
  return result;
}

std::optional<std::string_view> scss_static_truthiness_label(const Value& value) {
  return value_eval::truthiness::truthiness_label(std::visit(Label{}, value.shape));
}

}  // namespace zavel_scss_eval::control_flow::transfer
