/*
 * Runs the SCSS control-flow analyses over a list of sample sources and over two hand-built
 * graphs, and gathers the outcome in one report that can be written as JSON. Each sample goes
 * through the control-flow summary, the value analysis, the prune reachability and the call-return
 * summary, and becomes one fixture report. The corpus totals are counted from the finished fixture
 * reports, so that list has to be filled first. The two witnesses use no sample: one sends a value
 * down a long chain of blocks, the other runs a loop whose string keeps growing.
 */
#include "zavel-scss-eval/src/control_flow/oracle_corpus.hpp"

#include "json_record/src/record.hpp"
#include "zavel-abstract-value/src/flow.hpp"
#include "zavel-scss-eval/src/control_flow/blocks.hpp"
#include "zavel-scss-eval/src/control_flow/prune_reachability.hpp"
#include "zavel-scss-eval/src/control_flow/summaries.hpp"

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

// What the two summaries say of their graph, the same for every source: the
// control-flow IR is built over the flat blocks of one file, the call-return
// IR over neither.
constexpr bool CONTROL_FLOW_IR_FLAT_CSS_CFG_BUILT = true;
// While this is false, a call-return summary cannot mark a fixture as having a flat CSS graph;
// only the control-flow summary or the value analysis can.
constexpr bool CALL_RETURN_IR_FLAT_CSS_CFG_BUILT = false;
constexpr bool SUMMARY_MERGED_CROSS_FILE_GRAPH = false;

using FixtureReport = ZavelScssEvalControlFlowOracleCorpusFixtureReportV0;

// The fixture reports for which `has` holds.
template <class Has> uint64_t count_fixtures(const std::vector<FixtureReport>& fixtures, Has has) {
  // `count_if` calls `has` through `std::invoke`, so callers may pass a pointer to a data member
  // as well as a lambda. The cast is needed because the algorithm returns a signed difference.
  return static_cast<uint64_t>(std::ranges::count_if(fixtures, has));
}

// Whether a report's count `count` is above 0.
constexpr auto is_above_zero(uint64_t FixtureReport::*count) {
  // The member pointer is captured by value, so the predicate can outlive this call. A fixture
  // with 3 loops and one with 1 both count once, and one with 0 does not count: the totals built
  // on this number fixtures, not loops.
  return [count](const FixtureReport& fixture) { return fixture.*count > 0; };
}

using PropagationWitness = ZavelScssEvalControlFlowPropagationDepthWitnessV0;
using AscendingWitness = ZavelScssEvalControlFlowAscendingChainWitnessV0;
using json_record::field;

// The schema, product, mode, value type, policy and pass bound are not set where the witness is
// built; they go out with the record's own default values.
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

// `resultNodeId` is an input as well as an output: it keeps the record's default, and the witness
// looks up the node with that id to fill `resultKind` and `resultValue`.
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

// The part of an absent product keeps the record's defaults, so the matching "Available" entry is
// needed to tell a measured figure from one that was never taken.
constexpr auto FIXTURE_REPORT = json_record::table<FixtureReport>(
    field("id", &FixtureReport::id), field("dialect", &FixtureReport::dialect),
    field("supportedDialect", &FixtureReport::supported_dialect),
    field("controlFlowAvailable", &FixtureReport::control_flow_available),
    field("valueAnalysisAvailable", &FixtureReport::value_analysis_available),
    field("callReturnAvailable", &FixtureReport::call_return_available),
    field("controlFlowBlockCount", &FixtureReport::control_flow_block_count),
    field("branchBlockCount", &FixtureReport::branch_block_count),
    field("loopBlockCount", &FixtureReport::loop_block_count),
    field("backEdgeCount", &FixtureReport::back_edge_count),
    field("callReturnNodeCount", &FixtureReport::call_return_node_count),
    field("callReturnEdgeCount", &FixtureReport::call_return_edge_count),
    field("callResolvedReturnValueCount", &FixtureReport::call_resolved_return_value_count),
    field("exactCallResolvedReturnValueCount",
          &FixtureReport::exact_call_resolved_return_value_count),
    field("topCallResolvedReturnValueCount", &FixtureReport::top_call_resolved_return_value_count),
    field("recursiveEdgeCount", &FixtureReport::recursive_edge_count),
    field("cappedRecursiveCallCount", &FixtureReport::capped_recursive_call_count),
    field("valueAnalysisConverged", &FixtureReport::value_analysis_converged),
    field("valueAnalysisIterationCount", &FixtureReport::value_analysis_iteration_count),
    field("widenedToTopCount", &FixtureReport::widened_to_top_count),
    field("pruneReachabilityAvailable", &FixtureReport::prune_reachability_available),
    field("pruneReachabilityConverged", &FixtureReport::prune_reachability_converged),
    field("pruneReachabilityFlatCssCfgBuilt",
          &FixtureReport::prune_reachability_flat_css_cfg_built),
    field("pruneReachabilityHaveTerminalsChanged",
          &FixtureReport::prune_reachability_have_terminals_changed),
    field("flatCssCfgBuilt", &FixtureReport::flat_css_cfg_built),
    field("mergedCrossFileGraph", &FixtureReport::merged_cross_file_graph));

using CorpusReport = ZavelScssEvalControlFlowOracleCorpusReportV0;
// The widening witness entries repeat the propagation depth figures under a second name, as both
// are filled from the same run.
constexpr auto CORPUS_REPORT = json_record::table<CorpusReport>(
    field("schemaVersion", &CorpusReport::schema_version), field("product", &CorpusReport::product),
    field("mode", &CorpusReport::mode), field("valueType", &CorpusReport::value_type),
    field("nodeKeyType", &CorpusReport::node_key_type),
    field("recursionCap", &CorpusReport::recursion_cap),
    field("fixtureCount", &CorpusReport::fixture_count),
    field("scssFixtureCount", &CorpusReport::scss_fixture_count),
    field("sassFixtureCount", &CorpusReport::sass_fixture_count),
    field("supportedFixtureCount", &CorpusReport::supported_fixture_count),
    field("rejectedFlatCssFixtureCount", &CorpusReport::rejected_flat_css_fixture_count),
    field("controlFlowFixtureCount", &CorpusReport::control_flow_fixture_count),
    field("branchFixtureCount", &CorpusReport::branch_fixture_count),
    field("loopFixtureCount", &CorpusReport::loop_fixture_count),
    field("backEdgeFixtureCount", &CorpusReport::back_edge_fixture_count),
    field("callReturnFixtureCount", &CorpusReport::call_return_fixture_count),
    field("resolvedCallReturnFixtureCount", &CorpusReport::resolved_call_return_fixture_count),
    field("topCallReturnFixtureCount", &CorpusReport::top_call_return_fixture_count),
    field("recursiveCallFixtureCount", &CorpusReport::recursive_call_fixture_count),
    field("convergedValueAnalysisFixtureCount",
          &CorpusReport::converged_value_analysis_fixture_count),
    field("widenedToTopFixtureCount", &CorpusReport::widened_to_top_fixture_count),
    field("propagationDepthWitnessWidenedToTopCount",
          &CorpusReport::propagation_depth_witness_widened_to_top_count),
    field("propagationDepthWitnessConverged", &CorpusReport::propagation_depth_witness_converged),
    field("ascendingChainWitnessConverged", &CorpusReport::ascending_chain_witness_converged),
    field("ascendingChainWitnessResultKind", &CorpusReport::ascending_chain_witness_result_kind),
    field("wideningWitnessWidenedToTopCount", &CorpusReport::widening_witness_widened_to_top_count),
    field("wideningWitnessConverged", &CorpusReport::widening_witness_converged),
    field("pruneReachabilityFixtureCount", &CorpusReport::prune_reachability_fixture_count),
    field("pruneReachabilityChangedFixtureCount",
          &CorpusReport::prune_reachability_changed_fixture_count),
    field("pruneReachabilityFlatCssCfgBuiltCount",
          &CorpusReport::prune_reachability_flat_css_cfg_built_count),
    field("flatCssCfgBuiltCount", &CorpusReport::flat_css_cfg_built_count),
    field("mergedCrossFileGraphCount", &CorpusReport::merged_cross_file_graph_count),
    field("allSupportedFixturesConverged", &CorpusReport::all_supported_fixtures_converged),
    field("noFlatCssCfgBuilt", &CorpusReport::no_flat_css_cfg_built),
    field("noMergedCrossFileGraph", &CorpusReport::no_merged_cross_file_graph),
    field("propagationDepthWitness", &CorpusReport::propagation_depth_witness),
    field("ascendingChainWitness", &CorpusReport::ascending_chain_witness),
    field("wideningWitness", &CorpusReport::widening_witness),
    field("typedValueLatticeWitness", &CorpusReport::typed_value_lattice_witness),
    field("fixtures", &CorpusReport::fixtures));

}  // namespace

// Reads one row through four passes that do not depend on each other and copies the figures of
// those that gave a result. A pass without a result does not stop the others, so every row yields
// a report, even one in an unsupported dialect.
FixtureReport scss_control_flow_oracle_corpus_fixture_report(
    const corpus_fixtures::ScssControlFlowCorpusRowV0& row) {
  using zavel_syntax::StyleDialect;
  const auto control_flow = summaries::summarize_scss_control_flow_ir(row.source, row.dialect);
  const auto analysis = value_analysis::analyze_scss_control_flow_values_with_truthiness_consumer(
      row.source, row.dialect, {}, true);
  const auto prune =
      prune_reachability::summarize_scss_control_flow_prune_reachability(row.source, row.dialect);
  const auto call_return = summaries::summarize_scss_call_return_ir(row.source, row.dialect);

  // Support is judged by the dialect alone and availability by the results alone. Keeping them
  // apart lets the corpus find rows that are unsupported and gave nothing, and supported rows that
  // lack an analysis.
  FixtureReport report{.id = row.id,
                       .dialect = zavel_syntax::dialect_name(row.dialect),
                       .supported_dialect =
                           row.dialect == StyleDialect::Scss || row.dialect == StyleDialect::Sass,
                       .control_flow_available = control_flow.has_value(),
                       .value_analysis_available = analysis.has_value(),
                       .call_return_available = call_return.has_value(),
                       .prune_reachability_available = prune.has_value()};
  if (control_flow) {
    report.control_flow_block_count = control_flow->block_count;
    report.branch_block_count = control_flow->branch_block_count;
    report.loop_block_count = control_flow->loop_block_count;
    report.back_edge_count = control_flow->back_edge_count;
  }
  if (call_return) {
    report.call_return_node_count = call_return->node_count;
    report.call_return_edge_count = call_return->edge_count;
    report.call_resolved_return_value_count = call_return->call_resolved_return_values.total;
    report.exact_call_resolved_return_value_count = call_return->call_resolved_return_values.exact;
    report.top_call_resolved_return_value_count = call_return->call_resolved_return_values.top;
    report.recursive_edge_count = call_return->recursive_edge_count;
    report.capped_recursive_call_count = call_return->capped_recursive_call_count;
  }
  if (analysis) {
    report.value_analysis_converged = analysis->converged;
    report.value_analysis_iteration_count = analysis->iteration_count;
    report.widened_to_top_count = analysis->widened_to_top_count;
  }
  if (prune) {
    report.prune_reachability_converged = prune->converged;
    report.prune_reachability_flat_css_cfg_built = prune->flat_css_cfg_built;
    report.prune_reachability_have_terminals_changed = prune->have_terminals_changed;
  }
  // A product that says false does not decide: the next one present is asked.
  report.flat_css_cfg_built = (control_flow && CONTROL_FLOW_IR_FLAT_CSS_CFG_BUILT) ||
                              (analysis && analysis->flat_css_cfg_built) ||
                              (call_return && CALL_RETURN_IR_FLAT_CSS_CFG_BUILT);
  // The shared constant is false, so only a value analysis that reports a merged graph can set
  // this. The flag above differs: its control-flow constant is true, so the presence of a
  // control-flow summary is enough.
  report.merged_cross_file_graph = (control_flow && SUMMARY_MERGED_CROSS_FILE_GRAPH) ||
                                   (analysis && analysis->merged_cross_file_graph) ||
                                   (call_return && SUMMARY_MERGED_CROSS_FILE_GRAPH);
  return report;
}

// Works in three steps: the fixture reports in row order, the two witnesses, then the totals.
// Totals are taken once and not kept in step afterwards, so a fixture added or changed after the
// counting would not show in them.
CorpusReport summarize_scss_control_flow_oracle_corpus() {
  CorpusReport report;
  for (const corpus_fixtures::ScssControlFlowCorpusRowV0& row :
       corpus_fixtures::scss_control_flow_oracle_corpus_rows()) {
    report.fixtures.push_back(scss_control_flow_oracle_corpus_fixture_report(row));
  }
  report.propagation_depth_witness = summarize_scss_control_flow_propagation_depth_witness();
  report.ascending_chain_witness = summarize_scss_control_flow_ascending_chain_witness();

  const auto& fixtures = report.fixtures;
  report.fixture_count = fixtures.size();
  // A row in any dialect but these two is in neither this total nor the next, so the two need not
  // add up to `fixture_count`.
  report.scss_fixture_count = count_fixtures(
      fixtures, [](const FixtureReport& fixture) { return fixture.dialect == "scss"; });
  report.sass_fixture_count = count_fixtures(
      fixtures, [](const FixtureReport& fixture) { return fixture.dialect == "sass"; });
  report.supported_fixture_count = count_fixtures(fixtures, &FixtureReport::supported_dialect);
  report.rejected_flat_css_fixture_count =
      count_fixtures(fixtures, [](const FixtureReport& fixture) {
        // Prune reachability is not asked: an unsupported row with a prune result but none of
        // these three products still counts as rejected, while one with a value analysis does not.
        return !fixture.supported_dialect && !fixture.control_flow_available &&
               !fixture.value_analysis_available && !fixture.call_return_available;
      });
  // Being available is enough here, whereas the next three totals need a count above 0. A summary
  // with 1 branch block and no loop block adds 1 to this total and to the branch total, and
  // nothing to the loop total.
  report.control_flow_fixture_count =
      count_fixtures(fixtures, &FixtureReport::control_flow_available);
  report.branch_fixture_count =
      count_fixtures(fixtures, is_above_zero(&FixtureReport::branch_block_count));
  report.loop_fixture_count =
      count_fixtures(fixtures, is_above_zero(&FixtureReport::loop_block_count));
  report.back_edge_fixture_count =
      count_fixtures(fixtures, is_above_zero(&FixtureReport::back_edge_count));
  // Asks for at least one node, so a call-return summary that is present but empty does not count.
  report.call_return_fixture_count =
      count_fixtures(fixtures, is_above_zero(&FixtureReport::call_return_node_count));
  report.resolved_call_return_fixture_count =
      count_fixtures(fixtures, is_above_zero(&FixtureReport::call_resolved_return_value_count));
  report.top_call_return_fixture_count =
      count_fixtures(fixtures, is_above_zero(&FixtureReport::top_call_resolved_return_value_count));
  report.recursive_call_fixture_count =
      count_fixtures(fixtures, is_above_zero(&FixtureReport::recursive_edge_count));
  report.converged_value_analysis_fixture_count =
      count_fixtures(fixtures, &FixtureReport::value_analysis_converged);
  report.widened_to_top_fixture_count =
      count_fixtures(fixtures, is_above_zero(&FixtureReport::widened_to_top_count));
  // These lines copy from the witnesses, so both witnesses must be set before this point;
  // otherwise the defaults would be copied.
  report.propagation_depth_witness_widened_to_top_count =
      report.propagation_depth_witness.widened_to_top_count;
  report.propagation_depth_witness_converged = report.propagation_depth_witness.converged;
  report.ascending_chain_witness_converged = report.ascending_chain_witness.converged;
  report.ascending_chain_witness_result_kind = report.ascending_chain_witness.result_kind;
  report.widening_witness_widened_to_top_count =
      report.propagation_depth_witness.widened_to_top_count;
  report.widening_witness_converged = report.propagation_depth_witness.converged;
  report.prune_reachability_fixture_count =
      count_fixtures(fixtures, &FixtureReport::prune_reachability_available);
  report.prune_reachability_changed_fixture_count =
      count_fixtures(fixtures, &FixtureReport::prune_reachability_have_terminals_changed);
  report.prune_reachability_flat_css_cfg_built_count =
      count_fixtures(fixtures, &FixtureReport::prune_reachability_flat_css_cfg_built);
  report.flat_css_cfg_built_count = count_fixtures(fixtures, &FixtureReport::flat_css_cfg_built);
  report.merged_cross_file_graph_count =
      count_fixtures(fixtures, &FixtureReport::merged_cross_file_graph);
  // An unsupported row passes whatever it holds. A supported one needs an analysis that converged,
  // so a missing analysis makes the flag false. `all_of` over no rows gives true, so an empty
  // corpus reads as converged.
  report.all_supported_fixtures_converged =
      std::ranges::all_of(fixtures, [](const FixtureReport& fixture) {
        return !fixture.supported_dialect ||
               (fixture.value_analysis_available && fixture.value_analysis_converged);
      });
  // Must follow the two counts it reads. One fixture with a control-flow summary already makes the
  // first count 1 and this flag false.
  report.no_flat_css_cfg_built = report.flat_css_cfg_built_count == 0;
  report.no_merged_cross_file_graph = report.merged_cross_file_graph_count == 0;

  report.typed_value_lattice_witness = value_analysis::summarize_typed_value_lattice_witness();
  report.widening_witness = report.propagation_depth_witness;
  return report;
}

// Builds 40 loop blocks in which the value enters at the last one and has to reach block 0. Each
// block reads the one after it, so a walk in list order moves the value one block a pass: block 38
// gets it in the second pass, block 37 in the third, block 0 only in the fortieth. A walk from the
// last block down can carry it all the way in one pass.
PropagationWitness summarize_scss_control_flow_propagation_depth_witness() {
  std::vector<transfer::ScssControlFlowAnalysisNode> nodes;
  nodes.reserve(PROPAGATION_CHAIN_LENGTH);
  for (uint32_t at = 0; at < PROPAGATION_CHAIN_LENGTH; ++at) {
    transfer::ScssControlFlowAnalysisNode& node = nodes.emplace_back();
    // The spans are made up, 0 to 1, 1 to 2 and so on, with no source text behind them; they keep
    // the blocks disjoint and give each key its own offsets.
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
      // The bound keeps the index inside the list: block 38 reads block 39, and block 39 has no
      // predecessor.
      node.predecessors = {at + 1};
    } else {
      // This is the only value put into the chain, and it is exact, so a top among the outputs
      // does not stem from the input.
      node.transfer = {.kind = transfer::ControlFlowTransferKind::LoopCondition,
                       .bindings = {},
                       .value = AbstractCssValueV0{AbstractCssValueV0::Exact{.value = "1px"}}};
    }
  }
  const transfer::ScssControlFlowFixpointResult fixpoint =
      transfer::run_scss_control_flow_fixpoint(nodes);
  // `widened_to_top_count` is the solver's own tally, while `output_top_count` is counted here
  // from the final values of all blocks.
  return {.node_count = nodes.size(),
          .converged = fixpoint.converged,
          .iteration_count = fixpoint.iteration_count,
          .widened_to_top_count = fixpoint.widened_to_top_count,
          .output_top_count =
              static_cast<uint64_t>(std::ranges::count_if(fixpoint.output_values, is_top))};
}

// Runs the class-value flow over a loop that appends to its own input. The header joins `item-`
// from the seed with what the body sends back, and the body adds `x`, so the exact strings would
// go `item-`, `item-x`, `item-xx` and on without end. The analysis can settle only by trading the
// exact strings for a coarser value, and the witness records which kind the result node ends with.
AscendingWitness summarize_scss_control_flow_ascending_chain_witness() {
  using zavel_abstract_value::flow::ClassBoundaryEffectV0;
  using zavel_abstract_value::flow::ClassValueFlowNodeV0;
  using zavel_abstract_value::flow::FlowTransferKind;
  // A join takes its value from its predecessors, so it gets default facts and its `text` is
  // ignored; the other kinds carry `text` as an exact string.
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
  // The header and the body name each other as predecessors, which makes the cycle. Nodes are tied
  // together by id, so renaming one means changing each list that mentions it.
  const zavel_abstract_value::flow::ClassValueFlowGraphV0 graph{
      .nodes = {node("seed", {}, FlowTransferKind::AssignFacts, "item-"),
                node("loop-header", {"seed", "loop-body"}, FlowTransferKind::Join, ""),
                node("loop-body", {"loop-header"}, FlowTransferKind::ConcatFacts, "x")},
      .context_key = "scss-control-ascending-chain-witness"};
  auto analysis = zavel_abstract_value::flow::analyze_class_value_flow(graph);
  assert(analysis && "the witness graph's node ids are distinct");
  // The kind and value set here stay when there is no analysis or no node has the wanted id. The
  // label then tells a failed lookup from a node whose value really is bottom.
  AscendingWitness witness{.node_count = graph.nodes.size(),
                           .result_kind = "missingResultNode",
                           .result_value = AbstractClassValueV0{AbstractClassValueV0::Bottom{}}};
  // With `NDEBUG` defined the assert is gone, and this return keeps the code below from reading an
  // empty result.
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
  // Counts over all three nodes, so a top elsewhere in the loop shows even when the result node
  // holds a narrower value.
  witness.output_top_count =
      static_cast<uint64_t>(std::ranges::count_if(analysis->nodes, [](const auto& result_node) {
        return std::holds_alternative<AbstractClassValueV0::Top>(result_node.value.shape);
      }));
  return witness;
}

// The record type of the second argument picks the overload, and each overload names the table for
// its type; a new record needs both.
void write_json(json_writer::JsonSink& sink, const PropagationWitness& witness) {
  json_record::write_object(sink, witness, PROPAGATION_WITNESS);
}

void write_json(json_writer::JsonSink& sink, const AscendingWitness& witness) {
  json_record::write_object(sink, witness, ASCENDING_WITNESS);
}

void write_json(json_writer::JsonSink& sink, const FixtureReport& report) {
  json_record::write_object(sink, report, FIXTURE_REPORT);
}

// Totals go out as stored and are not recounted from the fixtures, so a report altered after the
// summary can contradict itself in the JSON.
void write_json(json_writer::JsonSink& sink, const CorpusReport& report) {
  json_record::write_object(sink, report, CORPUS_REPORT);
}

}  // namespace zavel_scss_eval::control_flow::oracle_corpus
