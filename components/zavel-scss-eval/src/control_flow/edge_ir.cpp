/*
 * Turns an ordered list of control-flow blocks into a graph of blocks and edges. The builder
 * parses the source when the caller holds no parse, collects the blocks, asks the edge function
 * for the edges that leave each block, and only then moves the blocks into the graph. The edge
 * function looks at two blocks at most, the one asked about and its successor, so ids and list
 * positions must stay the same numbers.
 */
#include "zavel-scss-eval/src/control_flow/edge_ir.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/control_flow/blocks.hpp"

#include <algorithm>
#include <utility>

namespace zavel_scss_eval::control_flow::edge_ir {

namespace {

using model::ControlFlowBlockKind;
using model::ControlFlowEdgeKind;
using model::ZavelScssEvalControlFlowBlockIdV0;
using model::ZavelScssEvalControlFlowBlockV0;
using model::ZavelScssEvalControlFlowEdgeV0;

// Only `name` is lowered, since the pattern is lower case already. Lengths must match as well:
// "@ELSE" passes, "@else if" does not.
bool is_ascii_else_keyword(std::string_view name) {
  constexpr std::string_view ELSE = "@else";
  return std::ranges::equal(name, ELSE, [](char left, char right) {
    const auto lower = [](char byte) {
      return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
    };
    return lower(left) == right;
  });
}

// Only the start of `inner` is tested, with both bounds exclusive. For an outer span of 10 to 40,
// a start of 11 or 39 is inside, 10 or 40 is not.
bool starts_inside(const ZavelScssEvalControlFlowBlockV0& inner,
                   const ZavelScssEvalControlFlowBlockV0& outer) {
  return inner.source_span_start > outer.source_span_start &&
         inner.source_span_start < outer.source_span_end;
}

}  // namespace

std::vector<ZavelScssEvalControlFlowEdgeV0>
block_control_flow_edges(ZavelScssEvalControlFlowBlockIdV0 source, std::size_t index,
                         std::span<const ZavelScssEvalControlFlowBlockV0> blocks) {
  if (index >= blocks.size()) return {};
  const ZavelScssEvalControlFlowBlockV0& block = blocks[index];
  const ZavelScssEvalControlFlowBlockV0* next =
      index + 1 < blocks.size() ? &blocks[index + 1] : nullptr;
  // A block's id is its position, so the next block's id is its index.
  const std::optional<ZavelScssEvalControlFlowBlockIdV0> next_id =
      next != nullptr ? std::optional(static_cast<ZavelScssEvalControlFlowBlockIdV0>(index + 1))
                      : std::nullopt;
  const auto edge = [source](ControlFlowEdgeKind kind,
                             std::optional<ZavelScssEvalControlFlowBlockIdV0> target) {
    return ZavelScssEvalControlFlowEdgeV0{
        .source_block_id = source, .target_block_id = target, .kind = kind};
  };

  // Loops return before the nesting test, so a block nested first in a loop is reached by the
  // loop's "fallthrough" edge.
  if (block.kind == ControlFlowBlockKind::Loop) {
    return {edge(ControlFlowEdgeKind::Body, source),
            edge(ControlFlowEdgeKind::Fallthrough, next_id)};
  }
  const bool enters_next = next != nullptr && starts_inside(*next, block);
  // A block of another kind still counts as a branch when its header text yields an else-if
  // condition.
  const bool is_branch = block.kind == ControlFlowBlockKind::BranchIf ||
                         blocks::scss_else_if_header_condition(block.header_text).has_value();
  if (!is_branch) {
    return {
        edge(enters_next ? ControlFlowEdgeKind::Then : ControlFlowEdgeKind::Fallthrough, next_id)};
  }
  // Nesting is tested before the else keyword. Without a next block this stays at fallthrough and
  // `next_id` is empty, so all three edges below lack a target.
  ControlFlowEdgeKind taken = ControlFlowEdgeKind::Fallthrough;
  if (enters_next) {
    taken = ControlFlowEdgeKind::Then;
  } else if (next != nullptr && is_ascii_else_keyword(next->at_rule_name)) {
    taken = ControlFlowEdgeKind::Else;
  }
  std::vector<ZavelScssEvalControlFlowEdgeV0> edges;
  for (const ControlFlowEdgeKind kind :
       {ControlFlowEdgeKind::Then, ControlFlowEdgeKind::Else, ControlFlowEdgeKind::Fallthrough}) {
    edges.push_back(edge(kind, kind == taken ? next_id : std::nullopt));
  }
  return edges;
}

std::optional<model::ZavelScssEvalControlFlowGraphV0>
build_scss_control_flow_graph(std::string_view source, zavel_syntax::StyleDialect dialect) {
  // Checked before parsing, so a Less source costs no parse.
  if (dialect == zavel_syntax::StyleDialect::Less) return std::nullopt;
  return build_scss_control_flow_graph(source, zavel_parser::parse::parse_only(source, dialect));
}

std::optional<model::ZavelScssEvalControlFlowGraphV0>
build_scss_control_flow_graph(std::string_view source,
                              const zavel_parser::parse::ParseResult& parse) {
  const zavel_syntax::StyleDialect dialect = parse.dialect;
  if (dialect == zavel_syntax::StyleDialect::Less) return std::nullopt;
  std::vector<ZavelScssEvalControlFlowBlockV0> blocks =
      blocks::collect_scss_control_flow_blocks(parse.syntax()->root(), source, dialect);
  if (dialect == zavel_syntax::StyleDialect::Css && blocks.empty()) return std::nullopt;

  model::ZavelScssEvalControlFlowGraphV0 graph;
  graph.dialect = zavel_syntax::dialect_name(dialect);
  // Edges come first because the next loop moves the blocks away, and the edge function still
  // reads the header text and at-rule name of a block and its successor.
  for (std::size_t index = 0; index < blocks.size(); ++index) {
    const auto id = static_cast<ZavelScssEvalControlFlowBlockIdV0>(index);
    for (ZavelScssEvalControlFlowEdgeV0& edge : block_control_flow_edges(id, index, blocks)) {
      // A lone @if with nothing after it adds three edges and no targeted one.
      graph.targeted_edge_count += edge.target_block_id.has_value() ? 1 : 0;
      graph.edges.push_back(edge);
    }
  }
  graph.blocks.reserve(blocks.size());
  for (ZavelScssEvalControlFlowBlockV0& block : blocks) {
    // The id is read before the push, so ids run 0, 1, 2 and match those the edges used.
    graph.blocks.push_back(
        {.id = static_cast<ZavelScssEvalControlFlowBlockIdV0>(graph.blocks.size()),
         .block = std::move(block)});
  }
  graph.block_count = graph.blocks.size();
  graph.edge_count = graph.edges.size();
  return graph;
}

}  // namespace zavel_scss_eval::control_flow::edge_ir
