/*
 * Builds the two summary records from one source text and gives each its JSON layout. The
 * control-flow path parses the source, collects its blocks and tallies them in one pass. The
 * call-return path is a fixed chain: symbol and return candidates are merged and sorted, turned
 * into nodes in place, stamped with their context, linked by edges, given resolved call values and
 * counted last. Each step fills fields of the same summary object, so the counting step has to see
 * the finished nodes and edges. Both JSON tables are constants that map member pointers to keys,
 * and the writers only apply them.
 */
#include "zavel-scss-eval/src/control_flow/summaries.hpp"

#include "json_record/src/record.hpp"
#include "zavel-parser/src/facts/sass.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/control_flow/blocks.hpp"
#include "zavel-scss-eval/src/control_flow/call_return_resolution.hpp"
#include "zavel-scss-eval/src/control_flow/lexical.hpp"
#include "zavel-scss-eval/src/control_flow/return_candidates.hpp"
#include "zavel-scss-eval/src/control_flow/symbol_candidates.hpp"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <utility>

namespace zavel_scss_eval::control_flow::summaries {

namespace {

using call_return_nodes::CallReturnNodeKind;
using call_return_nodes::ZavelScssEvalCallReturnNodeV0;
using model::ControlFlowBlockKind;
using zavel_abstract_value::AbstractCssValueV0;
using zavel_syntax::StyleDialect;

// Total goes up outside the visit, and at most one branch compiles in for a given shape. A shape
// added to the lattice without a branch here would raise the total alone, and the kinds would no
// longer add up to it.
void count_value(ScssValueKindCounts& counts, const AbstractCssValueV0& value) {
  ++counts.total;
  std::visit(
      [&counts]<class Shape>(const Shape&) {
        if constexpr (std::is_same_v<Shape, AbstractCssValueV0::Exact>) ++counts.exact;
        if constexpr (std::is_same_v<Shape, AbstractCssValueV0::FiniteSet>) ++counts.finite_set;
        if constexpr (std::is_same_v<Shape, AbstractCssValueV0::Raw>) ++counts.raw;
        if constexpr (std::is_same_v<Shape, AbstractCssValueV0::Top>) ++counts.top;
        if constexpr (std::is_same_v<Shape, AbstractCssValueV0::Bottom>) ++counts.bottom;
      },
      value.shape);
}

// Expects a freshly built summary: most counters are incremented from their zero defaults, so a
// second run over the same object would double them, while the node and edge counts are plainly
// assigned.
void count_call_return_ir(ZavelScssEvalCallReturnIrSummaryV0& summary) {
  summary.node_count = summary.nodes.size();
  for (const ZavelScssEvalCallReturnNodeV0& node : summary.nodes) {
    if (call_return_nodes::is_declaration_kind(node.kind)) ++summary.declaration_node_count;
    if (call_return_nodes::is_call_kind(node.kind)) ++summary.call_node_count;
    if (node.kind == CallReturnNodeKind::FunctionReturn) ++summary.return_node_count;
    // Tested on every node whatever its kind, so this group's total may differ from
    // return_node_count, which looks at the kind alone.
    if (node.return_value) count_value(summary.return_values, *node.return_value);
    if (node.kind == CallReturnNodeKind::FunctionCall && node.call_resolved_return_value) {
      count_value(summary.call_resolved_return_values, *node.call_resolved_return_value);
    }
    for (const auto& argument : node.argument_values) {
      count_value(summary.call_argument_values, argument.value);
    }
  }
  summary.edge_count = summary.edges.size();
  for (const auto& edge : summary.edges) {
    // The two flags are counted independently: an edge carrying both adds one to each counter.
    if (edge.recursive) ++summary.recursive_edge_count;
    if (edge.capped_by_recursion_cap) ++summary.capped_recursive_call_count;
  }
  summary.max_stack_depth_observed =
      call_resolution::max_call_stack_depth_observed(summary.nodes, summary.edges);
}

}  // namespace

// With one loop block that has a back edge and one branch block, each declaring two successors,
// the result is two blocks, one loop, one branch, one back edge and four edges.
std::optional<ZavelScssEvalControlFlowIrSummaryV0>
summarize_scss_control_flow_ir(std::string_view source, StyleDialect dialect) {
  // Tested before parsing, so a Less source costs nothing. The CSS case below can be decided only
  // once the blocks are known.
  if (dialect == StyleDialect::Less) return std::nullopt;
  const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse_only(source, dialect);
  ZavelScssEvalControlFlowIrSummaryV0 summary{
      .dialect = zavel_syntax::dialect_name(dialect),
      .blocks = blocks::collect_scss_control_flow_blocks(parse.syntax()->root(), source, dialect)};
  if (dialect == StyleDialect::Css && summary.blocks.empty()) return std::nullopt;
  summary.block_count = summary.blocks.size();
  for (const model::ZavelScssEvalControlFlowBlockV0& block : summary.blocks) {
    // Whatever is not a loop counts as a branch, so the loop and branch counts add up to
    // block_count.
    if (block.kind == ControlFlowBlockKind::Loop) {
      ++summary.loop_block_count;
    } else {
      ++summary.branch_block_count;
    }
    if (block.has_back_edge) ++summary.back_edge_count;
    summary.edge_count += block.successor_count;
  }
  return summary;
}

// The order of the steps below matters: each stamping call writes into summary.nodes, and later
// calls take those nodes, or the edges made from them, as input.
std::optional<ZavelScssEvalCallReturnIrSummaryV0>
summarize_scss_call_return_ir(std::string_view source, StyleDialect dialect) {
  if (dialect != StyleDialect::Scss && dialect != StyleDialect::Sass) return std::nullopt;
  const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse_only(source, dialect);
  const green_tree::SyntaxNode root = parse.syntax()->root();
  // The Sass symbols are the only facts read: their collector alone spares
  // the walks of every other fact list.
  const std::vector<zavel_parser::facts::ParsedSassSymbolFact> symbols =
      zavel_parser::facts::sass::collect_sass_symbol_facts_from_cst(source, parse);

  // Symbols yield declarations, includes and function calls but no return nodes; those come from
  // the separate collector below.
  std::vector<call_return_nodes::ScssCallReturnCandidate> candidates =
      symbol_candidates::call_return_candidates_from_sass_symbols_cst(source, symbols, root);
  std::vector<call_return_nodes::ScssCallReturnCandidate> returns =
      return_candidates::collect_scss_return_candidates_from_cst(source, root, dialect);
  candidates.reserve(candidates.size() + returns.size());
  std::ranges::move(returns, std::back_inserter(candidates));
  // The two lists were only appended one after the other, so sorting is what interleaves returns
  // with the symbols. It runs before nodes and edges exist, and the node order of the report
  // follows from it.
  call_return_nodes::sort_call_return_candidates(candidates);

  ZavelScssEvalCallReturnIrSummaryV0 summary{.dialect = zavel_syntax::dialect_name(dialect),
                                             .nodes = std::move(candidates)};
  // Each node is moved out and its converted form assigned back to the same slot, which keeps the
  // sorted order and needs no second vector.
  for (ZavelScssEvalCallReturnNodeV0& node : summary.nodes) {
    node = call_return_nodes::call_return_node_from_candidate(std::move(node));
  }
  call_return_nodes::stamp_containing_declarations_from_cst(summary.nodes, root);
  const std::vector<lexical::ScssGlobalVariableDeclaration> globals =
      lexical::collect_scss_global_variable_declarations(source, parse);
  call_resolution::stamp_contextual_return_values(summary.nodes, globals);
  // Has to precede the next call, which takes the edges to resolve what function calls return;
  // with an empty edge list it would have no callee links to follow.
  summary.edges = call_resolution::build_call_return_edges(summary.nodes);
  call_return_resolution::stamp_call_resolved_return_values(summary.nodes, summary.edges, globals);
  // Runs last because it reads the resolved call values and the edge flags; any earlier and those
  // groups would be counted as empty.
  count_call_return_ir(summary);
  return summary;
}

using json_record::computed;
using json_record::constant;
using json_record::field;
using ControlFlowIr = ZavelScssEvalControlFlowIrSummaryV0;
using CallReturnIr = ZavelScssEvalCallReturnIrSummaryV0;

// The mode and the two graph flags are constants of the record, not results: no summary can change
// them. Only the entries bound to a member pointer vary with the source.
static constexpr auto CONTROL_FLOW_IR = json_record::table<ControlFlowIr>(
    json_record::product_header("0", "zavel-scss-eval.control-flow-ir"),
    constant("mode", std::string_view("oracleOnly")), field("dialect", &ControlFlowIr::dialect),
    constant("nodeKeyType", std::string_view("StableNodeKeyV0")), constant("flatCssCfgBuilt", true),
    constant("mergedCrossFileGraph", false), field("blockCount", &ControlFlowIr::block_count),
    field("branchBlockCount", &ControlFlowIr::branch_block_count),
    field("loopBlockCount", &ControlFlowIr::loop_block_count),
    field("backEdgeCount", &ControlFlowIr::back_edge_count),
    field("edgeCount", &ControlFlowIr::edge_count), field("blocks", &ControlFlowIr::blocks));

// The six keys of one value group: its total, then the count of each kind.
template <ScssValueKindCounts CallReturnIr::*Group>
constexpr auto value_kind_count_fields(std::string_view total, std::string_view exact,
                                       std::string_view finite_set, std::string_view raw,
                                       std::string_view top, std::string_view bottom) {
  // Group is a template parameter, so the lambdas reach the member without capturing anything. All
  // six keys have the same type: swapping two at a call site still compiles and puts a count under
  // the wrong name. For call_argument_values, the first key, "callArgumentValueCount", reads that
  // group's total.
  return json_record::group(
      computed(total, [](const CallReturnIr& summary) { return (summary.*Group).total; }),
      computed(exact, [](const CallReturnIr& summary) { return (summary.*Group).exact; }),
      computed(finite_set, [](const CallReturnIr& summary) { return (summary.*Group).finite_set; }),
      computed(raw, [](const CallReturnIr& summary) { return (summary.*Group).raw; }),
      computed(top, [](const CallReturnIr& summary) { return (summary.*Group).top; }),
      computed(bottom, [](const CallReturnIr& summary) { return (summary.*Group).bottom; }));
}

// The recursion cap is written from the constant itself, so a reader can judge
// cappedRecursiveCallCount against the limit in force, and changing the constant changes the
// report with it.
static constexpr auto CALL_RETURN_IR = json_record::table<CallReturnIr>(
    json_record::product_header("0", "zavel-scss-eval.call-return-ir"),
    constant("mode", std::string_view("oracleOnly")), field("dialect", &CallReturnIr::dialect),
    constant("nodeKeyType", std::string_view("StableNodeKeyV0")),
    constant("recursionCap", call_resolution::RECURSION_CAP), constant("flatCssCfgBuilt", false),
    constant("mergedCrossFileGraph", false), field("nodeCount", &CallReturnIr::node_count),
    field("declarationNodeCount", &CallReturnIr::declaration_node_count),
    field("callNodeCount", &CallReturnIr::call_node_count),
    field("returnNodeCount", &CallReturnIr::return_node_count),
    value_kind_count_fields<&CallReturnIr::return_values>(
        "returnValueCount", "exactReturnValueCount", "finiteSetReturnValueCount",
        "rawReturnValueCount", "topReturnValueCount", "bottomReturnValueCount"),
    value_kind_count_fields<&CallReturnIr::call_resolved_return_values>(
        "callResolvedReturnValueCount", "exactCallResolvedReturnValueCount",
        "finiteSetCallResolvedReturnValueCount", "rawCallResolvedReturnValueCount",
        "topCallResolvedReturnValueCount", "bottomCallResolvedReturnValueCount"),
    value_kind_count_fields<&CallReturnIr::call_argument_values>(
        "callArgumentValueCount", "exactCallArgumentValueCount", "finiteSetCallArgumentValueCount",
        "rawCallArgumentValueCount", "topCallArgumentValueCount", "bottomCallArgumentValueCount"),
    field("edgeCount", &CallReturnIr::edge_count),
    field("recursiveEdgeCount", &CallReturnIr::recursive_edge_count),
    field("cappedRecursiveCallCount", &CallReturnIr::capped_recursive_call_count),
    field("maxStackDepthObserved", &CallReturnIr::max_stack_depth_observed),
    field("nodes", &CallReturnIr::nodes), field("edges", &CallReturnIr::edges));

void write_json(json_writer::JsonSink& sink, const ZavelScssEvalControlFlowIrSummaryV0& summary) {
  json_record::write_object(sink, summary, CONTROL_FLOW_IR);
}

void write_json(json_writer::JsonSink& sink, const ZavelScssEvalCallReturnIrSummaryV0& summary) {
  json_record::write_object(sink, summary, CALL_RETURN_IR);
}

}  // namespace zavel_scss_eval::control_flow::summaries
