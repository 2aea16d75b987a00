// The control-flow graph of one style sheet: its blocks (see `blocks`) in
// document order and the edges that leave each. Every edge leads from a
// block to itself (a loop's body), to the block right after it in document
// order, or out of the graph; a branch also lists the two ways it did not
// take, without a target, so a consumer sees every way out of it.
//
// Invariant: built from scratch for one source; nothing survives a call and
// nothing is merged across files. Pure functions, any thread.
#pragma once

#include "zavel-scss-eval/src/control_flow/model.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zavel_parser::parse {
struct ParseResult;
}

namespace zavel_scss_eval::control_flow::edge_ir {

/// The edges leaving `blocks[index]`, all from `source`; empty when `index`
/// is past the end.
/// - A loop: "body" back to `source`, then "fallthrough" to the next block.
/// - A branch (an if, or an «@else if»): "then", "else", "fallthrough", of
///   which only the one taken has a target, and only when there is a next
///   block: "then" when the next block starts strictly inside this one,
///   else "else" when the next block is an "@else" (ASCII case ignored),
///   else "fallthrough".
/// - A plain else: one edge to the next block, "then" when it starts inside
///   this one, else "fallthrough"; without a next block, "fallthrough" out.
std::vector<model::ZavelScssEvalControlFlowEdgeV0>
block_control_flow_edges(model::ZavelScssEvalControlFlowBlockIdV0 source, std::size_t index,
                         std::span<const model::ZavelScssEvalControlFlowBlockV0> blocks);

/// The graph of `source` parsed as `dialect`; parse errors never stop it.
/// None for Less, and for CSS without a block; SCSS or Sass without control
/// flow gives a graph without blocks or edges.
std::optional<model::ZavelScssEvalControlFlowGraphV0>
build_scss_control_flow_graph(std::string_view source, zavel_syntax::StyleDialect dialect);

/// The same over `parse`, the parse of `source` in its dialect that the
/// caller holds, so that the graph and the analysis of one source share one
/// parse.
std::optional<model::ZavelScssEvalControlFlowGraphV0>
build_scss_control_flow_graph(std::string_view source,
                              const zavel_parser::parse::ParseResult& parse);

}  // namespace zavel_scss_eval::control_flow::edge_ir
