// What one control-flow block contributes to the value analysis (the value
// of its condition, or the values its loop binds), the fixpoint that carries
// those values along the graph's edges, and what the analysis reads off an
// abstract value as it passes a branch: whether it is statically truthy.
//
// Invariants: the fixpoint is the abstract-value flow's bounded join
// fixpoint, at most 32 passes, and a run that does not settle widens every
// output to top; pure functions, any thread.
#pragma once

#include "zavel-abstract-value/src/types.hpp"
#include "zavel-scss-eval/src/control_flow/loop_values.hpp"
#include "zavel-scss-eval/src/control_flow/model.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::control_flow::transfer {

/// Passes of the fixpoint before it gives up and widens.
inline constexpr uint64_t MAX_CONTROL_FLOW_FIXPOINT_ITERATIONS = 32;

enum class ControlFlowTransferKind : uint8_t {
  BranchCondition,      // @if, @else if, @else; CSS @when, @else, if()
  LoopCondition,        // @while
  LoopCarriedBindings,  // @for, @each
  PassThrough,
};
constexpr std::array<std::string_view, 4> enum_texts(ControlFlowTransferKind) {
  return {"branchCondition", "loopCondition", "loopCarriedBindings", "passThrough"};
}

/// What one block adds to the value flowing through it: every kind but a
/// pass-through joins `value` in; `bindings` belong to the two loop kinds.
struct ScssControlFlowBlockTransfer {
  ControlFlowTransferKind kind = ControlFlowTransferKind::PassThrough;
  std::vector<loop_values::ScssControlFlowBindingValue> bindings{};
  zavel_abstract_value::AbstractCssValueV0 value{};
  bool operator==(const ScssControlFlowBlockTransfer&) const = default;
};

/// One block of a graph as the fixpoint sees it; `predecessors` are block
/// positions, ascending and distinct.
struct ScssControlFlowAnalysisNode {
  ScssControlFlowBlockTransfer transfer{};
  model::ZavelScssEvalControlFlowBlockV0 block{};
  std::vector<uint32_t> predecessors{};
  bool operator==(const ScssControlFlowAnalysisNode&) const = default;
};

/// Values per node in node order, and how the run went.
struct ScssControlFlowFixpointResult {
  std::vector<zavel_abstract_value::AbstractCssValueV0> input_values{};
  std::vector<zavel_abstract_value::AbstractCssValueV0> output_values{};
  uint64_t iteration_count = 0;
  uint64_t widened_to_top_count = 0;
  bool converged = false;
  bool operator==(const ScssControlFlowFixpointResult&) const = default;
};

/// The bounded join fixpoint over `nodes`, named by their blocks' node keys:
/// bottom flows into a node without predecessors, top from a predecessor
/// that is no node. When 32 passes do not settle it, every output that is
/// not top becomes top and is counted; inputs are left as they were.
ScssControlFlowFixpointResult
run_scss_control_flow_fixpoint(std::span<const ScssControlFlowAnalysisNode> nodes);

/// The truthiness label ("truthy", "falsey") of `value`: an exact or raw
/// value by the literal truthiness of its text; a finite set by the one
/// truthiness its members agree on, members of unknown truthiness left out
/// (none when they disagree or none is known); bottom and top have none.
std::optional<std::string_view>
scss_static_truthiness_label(const zavel_abstract_value::AbstractCssValueV0& value);

}  // namespace zavel_scss_eval::control_flow::transfer
