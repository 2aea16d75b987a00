// The records of the control-flow graph of one style sheet: a block per
// control construct (an SCSS or Sass `@if`, `@else`, loop, a CSS conditional
// rule or `if()` call), the edges that leave each block, and the graph that
// holds both and answers the abstract-value flow's reachability walk.
//
// Invariants: a graph block's id is its position in the block list; edges
// are grouped by source block in block order, and every edge leads to its
// own block (a loop's body), to the block right after it, or out of the
// graph. The graph is built afresh per file and never merged across files.
#pragma once

#include "zavel-abstract-value/src/flow.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_scss_eval::control_flow::model {

/// A block's position in its graph's block list.
using ZavelScssEvalControlFlowBlockIdV0 = uint32_t;

/// A node key that stays put while text after the node changes:
/// «<family>:<kind>@<start>..<end>», offsets in decimal bytes.
using StableNodeKeyV0 = std::string;

enum class ControlFlowBlockKind : uint8_t { BranchIf, BranchElse, Loop };
constexpr std::array<std::string_view, 3> enum_texts(ControlFlowBlockKind) {
  return {"branchIf", "branchElse", "loop"};
}

enum class ControlFlowEdgeKind : uint8_t { Then, Else, Fallthrough, Body };
constexpr std::array<std::string_view, 4> enum_texts(ControlFlowEdgeKind) {
  return {"then", "else", "fallthrough", "body"};
}

/// One control construct of a source.
struct ZavelScssEvalControlFlowBlockV0 {
  StableNodeKeyV0 node_key{};
  ControlFlowBlockKind kind = ControlFlowBlockKind::BranchIf;
  /// The at-keyword as written ("@if", "@ELSE", "@when"), or "if()".
  std::string at_rule_name{};
  /// The trimmed header after the at-keyword, or the trimmed inside of the
  /// parentheses of an `if()` call.
  std::string header_text{};
  uint64_t source_span_start = 0;  // where the at-keyword or the `if` starts
  uint64_t source_span_end = 0;    // exclusive
  /// Declared, not counted: a branch has three edge records whatever this
  /// says.
  uint64_t successor_count = 0;
  bool has_back_edge = false;  // the SCSS and Sass loops
  bool operator==(const ZavelScssEvalControlFlowBlockV0&) const = default;
};

/// A block as its graph holds it. `block.node_key` serves as both its node
/// key and its stable node key.
struct ZavelScssEvalControlFlowGraphBlockV0 {
  ZavelScssEvalControlFlowBlockIdV0 id = 0;
  ZavelScssEvalControlFlowBlockV0 block{};
  bool operator==(const ZavelScssEvalControlFlowGraphBlockV0&) const = default;
};

/// One edge; no target means it leaves the graph.
struct ZavelScssEvalControlFlowEdgeV0 {
  ZavelScssEvalControlFlowBlockIdV0 source_block_id = 0;
  std::optional<ZavelScssEvalControlFlowBlockIdV0> target_block_id{};
  ControlFlowEdgeKind kind = ControlFlowEdgeKind::Fallthrough;
  bool operator==(const ZavelScssEvalControlFlowEdgeV0&) const = default;
};

/// The graph of one source. It has no JSON form: consumers copy what they
/// report. As an edge graph its entry is block 0 (none without blocks) and
/// its successors are the targets of its edges. Immutable after it is built;
/// any thread may read it.
struct ZavelScssEvalControlFlowGraphV0 final : zavel_abstract_value::flow::ControlFlowEdgeGraphV0 {
  std::vector<ZavelScssEvalControlFlowGraphBlockV0> blocks{};  // in document order
  std::vector<ZavelScssEvalControlFlowEdgeV0> edges{};         // grouped by source, in block order
  std::string_view schema_version = "0";
  std::string_view product = "zavel-scss-eval.control-flow-edge-ir";
  std::string_view mode = "oracleOnly";
  std::string_view dialect{};  // "css", "scss" or "sass"; a static view
  std::string_view block_id_type = "u32";
  std::string_view node_key_type = "StableNodeKeyV0";
  uint64_t block_count = 0;
  uint64_t targeted_edge_count = 0;
  uint64_t edge_count = 0;
  bool flat_css_cfg_built = true;
  bool merged_cross_file_graph = false;

  /// Per block, in id order, the targets of its edges in edge order: one
  /// entry for every block, even one without targeted edges; repeated
  /// targets are kept.
  std::vector<std::pair<uint32_t, std::vector<uint32_t>>>
  successor_block_ids_by_source() const override;
  std::optional<uint32_t> entry_block_id() const override;
};

/// One JSON object with the keys "nodeKey", "kind", "atRuleName",
/// "headerText", "sourceSpanStart", "sourceSpanEnd", "successorCount" and
/// "hasBackEdge", in that order. `json_writer::to_tree` gives the same keys,
/// in the same order, as a value tree.
void write_json(json_writer::JsonSink& sink, const ZavelScssEvalControlFlowBlockV0& block);

}  // namespace zavel_scss_eval::control_flow::model
