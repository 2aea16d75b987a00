// The control-flow corpus report: every control-flow product of this
// directory run over every fixture of the corpus, what each produced, counts
// over the whole corpus, and the fixed experiments that show how the
// analyses behave at their bounds: a propagation chain longer than the
// fixpoint's pass bound, and a loop whose class-name string would grow
// without end.
//
// Invariants: no input and nothing fails: a product a fixture cannot have is
// reported unavailable with zero counts. The same program always gives the
// same records. Everything is recomputed on every call; pure functions, any
// thread.
#pragma once

#include "zavel-abstract-value/src/types.hpp"
#include "zavel-scss-eval/src/control_flow/transfer.hpp"

#include <cstdint>
#include <string_view>

namespace json_writer {
class JsonSink;
}

namespace zavel_scss_eval::control_flow::oracle_corpus {

/// "zavel-scss-eval.control-flow-propagation-depth-witness": the value
/// fixpoint over a chain of 40 loop blocks, each fed by the next, the last
/// one holding a value. Reverse postorder carries the value down the chain
/// in one pass, though the chain is longer than the pass bound.
struct ZavelScssEvalControlFlowPropagationDepthWitnessV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-scss-eval.control-flow-propagation-depth-witness";
  std::string_view mode = "oracleOnly";
  std::string_view value_type = "AbstractCssValueV0";
  std::string_view policy = "reversePostorderBoundedJoinFixpoint";
  uint64_t max_iterations = transfer::MAX_CONTROL_FLOW_FIXPOINT_ITERATIONS;
  uint64_t node_count = 0;
  bool converged = false;
  uint64_t iteration_count = 0;
  uint64_t widened_to_top_count = 0;
  uint64_t output_top_count = 0;  // nodes whose output is top
  bool operator==(const ZavelScssEvalControlFlowPropagationDepthWitnessV0&) const = default;
};

/// "zavel-scss-eval.control-flow-ascending-chain-witness": the class-value
/// flow over a loop that appends "x" to "item-" on every turn, which the
/// flow stops at the loop header by widening.
struct ZavelScssEvalControlFlowAscendingChainWitnessV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-scss-eval.control-flow-ascending-chain-witness";
  std::string_view mode = "oracleOnly";
  std::string_view value_type = "AbstractClassValueV0";
  std::string_view policy = "loopHeaderPrefixWideningAndNarrowing";
  uint64_t max_iterations = transfer::MAX_CONTROL_FLOW_FIXPOINT_ITERATIONS;
  uint64_t node_count = 0;
  bool converged = false;
  uint64_t iteration_count = 0;
  std::string_view solver_product{};       // the flow record's product id
  std::string_view context_sensitivity{};  // the flow record's label
  std::string_view result_node_id = "loop-header";
  /// The result node's kind label, or "missingResultNode" without it.
  std::string_view result_kind{};
  zavel_abstract_value::AbstractClassValueV0 result_value{};  // bottom without the node
  uint64_t output_top_count = 0;                              // result nodes whose value is top
  bool operator==(const ZavelScssEvalControlFlowAscendingChainWitnessV0&) const = default;
};

/// The propagation-depth witness; the same on every call.
ZavelScssEvalControlFlowPropagationDepthWitnessV0
summarize_scss_control_flow_propagation_depth_witness();

/// The ascending-chain witness; the same on every call.
ZavelScssEvalControlFlowAscendingChainWitnessV0
summarize_scss_control_flow_ascending_chain_witness();

/// One JSON object per record, keys in field order.
void write_json(json_writer::JsonSink& sink,
                const ZavelScssEvalControlFlowPropagationDepthWitnessV0& witness);
void write_json(json_writer::JsonSink& sink,
                const ZavelScssEvalControlFlowAscendingChainWitnessV0& witness);

}  // namespace zavel_scss_eval::control_flow::oracle_corpus
