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
#include "zavel-scss-eval/src/control_flow/corpus_fixtures.hpp"
#include "zavel-scss-eval/src/control_flow/transfer.hpp"
#include "zavel-scss-eval/src/control_flow/value_analysis.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

/// What the control-flow products made of one corpus fixture. A count of a
/// product the fixture does not have is 0, a flag of one false.
struct ZavelScssEvalControlFlowOracleCorpusFixtureReportV0 {
  std::string id{};
  std::string_view dialect{};      // "css", "scss", "sass" or "less"; static
  bool supported_dialect = false;  // SCSS or Sass
  bool control_flow_available = false;
  bool value_analysis_available = false;
  bool call_return_available = false;
  uint64_t control_flow_block_count = 0;
  uint64_t branch_block_count = 0;
  uint64_t loop_block_count = 0;
  uint64_t back_edge_count = 0;
  uint64_t call_return_node_count = 0;
  uint64_t call_return_edge_count = 0;
  uint64_t call_resolved_return_value_count = 0;
  uint64_t exact_call_resolved_return_value_count = 0;
  uint64_t top_call_resolved_return_value_count = 0;
  uint64_t recursive_edge_count = 0;
  uint64_t capped_recursive_call_count = 0;
  bool value_analysis_converged = false;
  uint64_t value_analysis_iteration_count = 0;
  uint64_t widened_to_top_count = 0;
  bool prune_reachability_available = false;
  bool prune_reachability_converged = false;
  bool prune_reachability_flat_css_cfg_built = false;
  bool prune_reachability_have_terminals_changed = false;
  /// What the first product present (control-flow IR summary, value
  /// analysis, call-return IR summary) says of a flat graph; false without
  /// any.
  bool flat_css_cfg_built = false;
  bool merged_cross_file_graph = false;  // the same, of a merged graph
  bool operator==(const ZavelScssEvalControlFlowOracleCorpusFixtureReportV0&) const = default;
};

/// "zavel-scss-eval.control-flow-oracle-corpus": the fixture reports in
/// table order, counts over them (each "…FixtureCount" counts reports), and
/// the three witnesses. The propagation-depth witness stands twice, also as
/// the widening witness.
struct ZavelScssEvalControlFlowOracleCorpusReportV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-scss-eval.control-flow-oracle-corpus";
  std::string_view mode = "oracleOnly";
  std::string_view value_type = "AbstractCssValueV0";
  std::string_view node_key_type = "StableNodeKeyV0";
  uint64_t recursion_cap = 32;
  uint64_t fixture_count = 0;
  uint64_t scss_fixture_count = 0;
  uint64_t sass_fixture_count = 0;
  uint64_t supported_fixture_count = 0;
  /// Reports with no supported dialect and no product at all.
  uint64_t rejected_flat_css_fixture_count = 0;
  uint64_t control_flow_fixture_count = 0;
  uint64_t branch_fixture_count = 0;
  uint64_t loop_fixture_count = 0;
  uint64_t back_edge_fixture_count = 0;
  uint64_t call_return_fixture_count = 0;
  uint64_t resolved_call_return_fixture_count = 0;
  uint64_t top_call_return_fixture_count = 0;
  uint64_t recursive_call_fixture_count = 0;
  uint64_t converged_value_analysis_fixture_count = 0;
  uint64_t widened_to_top_fixture_count = 0;
  uint64_t propagation_depth_witness_widened_to_top_count = 0;
  bool propagation_depth_witness_converged = false;
  bool ascending_chain_witness_converged = false;
  std::string_view ascending_chain_witness_result_kind{};
  uint64_t widening_witness_widened_to_top_count = 0;
  bool widening_witness_converged = false;
  uint64_t prune_reachability_fixture_count = 0;
  uint64_t prune_reachability_changed_fixture_count = 0;
  uint64_t prune_reachability_flat_css_cfg_built_count = 0;
  uint64_t flat_css_cfg_built_count = 0;
  uint64_t merged_cross_file_graph_count = 0;
  /// Every supported fixture has a value analysis, and it converged.
  bool all_supported_fixtures_converged = false;
  bool no_flat_css_cfg_built = false;
  bool no_merged_cross_file_graph = false;
  ZavelScssEvalControlFlowPropagationDepthWitnessV0 propagation_depth_witness{};
  ZavelScssEvalControlFlowAscendingChainWitnessV0 ascending_chain_witness{};
  ZavelScssEvalControlFlowPropagationDepthWitnessV0 widening_witness{};
  value_analysis::ZavelScssEvalTypedValueLatticeWitnessV0 typed_value_lattice_witness{};
  std::vector<ZavelScssEvalControlFlowOracleCorpusFixtureReportV0> fixtures{};  // table order
  bool operator==(const ZavelScssEvalControlFlowOracleCorpusReportV0&) const = default;
};

/// The report of one fixture: its control-flow IR summary, value analysis
/// (typed truthiness on), prune reachability and call-return IR summary,
/// none with initial bindings.
ZavelScssEvalControlFlowOracleCorpusFixtureReportV0 scss_control_flow_oracle_corpus_fixture_report(
    const corpus_fixtures::ScssControlFlowCorpusRowV0& row);

/// The whole corpus report; the same on every call.
ZavelScssEvalControlFlowOracleCorpusReportV0 summarize_scss_control_flow_oracle_corpus();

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
void write_json(json_writer::JsonSink& sink,
                const ZavelScssEvalControlFlowOracleCorpusFixtureReportV0& report);
void write_json(json_writer::JsonSink& sink,
                const ZavelScssEvalControlFlowOracleCorpusReportV0& report);

}  // namespace zavel_scss_eval::control_flow::oracle_corpus
