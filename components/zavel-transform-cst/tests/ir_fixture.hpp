// Test support: small transform IRs written by hand as a source text and its
// nodes in document order, each named by its text, so that a test shows the
// tree it edits without counting offsets.
#pragma once

#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-cst/src/transform_ir/transaction.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_cst::transform_ir::testing {

using Kind = IrNodeKindV0;
using ErrorKind = IrTransactionErrorKindV0;

/// A transaction window that holds every node.
inline constexpr uint64_t WHOLE_SOURCE = std::numeric_limits<uint64_t>::max();

inline IrTransactionErrorV0 error(ErrorKind kind, std::vector<uint64_t> numbers) {
  return {.kind = kind, .numbers = std::move(numbers)};
}

/// One node: its kind, its text (found in the source at or after the start
/// of the node before it) and the index of its parent among the nodes.
struct FixtureNode {
  IrNodeKindV0 kind = IrNodeKindV0::Rule;
  std::string_view text{};
  std::optional<IrNodeIdV0> parent{};
};

/// The block a rule or at-rule spanning [`start`, `end`) of `source` owns:
/// from its first `{` to its last `}`; none without braces.
inline std::optional<IrBlockSpanV0> fixture_block(std::string_view source, uint64_t start,
                                                  uint64_t end) {
  const std::string_view text = source.substr(start, end - start);
  const size_t open = text.find('{');
  const size_t close = text.rfind('}');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    return std::nullopt;
  }
  return IrBlockSpanV0{.start = start,
                       .open_start = start + open,
                       .open_end = start + open + 1,
                       .close_start = start + close,
                       .close_end = start + close + 1};
}

/// The children of node `id` of `ir`, as a list to compare.
inline std::vector<IrNodeIdV0> children_of(const TransformIrV0& ir, IrNodeIdV0 id) {
  const std::span<const IrNodeIdV0> children = node_children(ir, ir.nodes[id]);
  return {children.begin(), children.end()};
}

/// The IR a lowering of `source` would give for `nodes`: ids and order keys
/// in list order, original origins, rules and at-rules owning their braces,
/// every node enclosed by its parent's block, links both ways.
inline TransformIrV0 make_fixture_ir(std::string source, const std::vector<FixtureNode>& nodes,
                                     std::string language = "css") {
  TransformIrV0 ir{
      .source_label = "fixture", .source = std::move(source), .language = std::move(language)};
  ir.source_len = ir.source.size();
  // Each node's own block and enclosing block, turned into indices once the
  // block list is sorted.
  std::vector<std::optional<IrBlockSpanV0>> blocks;
  std::vector<std::optional<IrBlockSpanV0>> enclosing_blocks;
  std::vector<std::vector<IrNodeIdV0>> children(nodes.size());
  uint64_t search_from = 0;
  for (const FixtureNode& spec : nodes) {
    const size_t start = ir.source.find(spec.text, search_from);
    if (start == std::string::npos) {
      ADD_FAILURE() << "fixture node not in the source: " << spec.text;
      continue;
    }
    search_from = start;
    const IrNodeIdV0 id = ir.nodes.size();
    IrNodeV0 node{.parent = spec.parent,
                  .id = id,
                  .start = start,
                  .end = start + spec.text.size(),
                  .origin = id,
                  .order_key = id,
                  .kind = spec.kind};
    std::optional<IrBlockSpanV0> block;
    if (spec.kind == IrNodeKindV0::Rule || spec.kind == IrNodeKindV0::AtRule) {
      block = fixture_block(ir.source, node.start, node.end);
      if (block) ir.block_spans.push_back(*block);
    }
    if (spec.parent) {
      enclosing_blocks.push_back(blocks[*spec.parent]);
      children[*spec.parent].push_back(id);
    } else {
      enclosing_blocks.emplace_back();
      ir.roots.push_back(id);
    }
    blocks.push_back(block);
    ir.origins.emplace_back(OriginalTextOriginV0{.start = node.start, .end = node.end});
    ir.nodes.push_back(std::move(node));
  }
  std::sort(ir.block_spans.begin(), ir.block_spans.end());
  ir.block_spans.erase(std::unique(ir.block_spans.begin(), ir.block_spans.end()),
                       ir.block_spans.end());
  const auto index_of = [&ir](const std::optional<IrBlockSpanV0>& block) {
    std::optional<IrBlockIndexV0> index;
    if (block) {
      index = static_cast<IrBlockIndexV0>(
          std::lower_bound(ir.block_spans.begin(), ir.block_spans.end(), *block) -
          ir.block_spans.begin());
    }
    return index;
  };
  for (IrNodeV0& node : ir.nodes) {
    node.block_index = index_of(blocks[node.id]);
    node.enclosing_block_index = index_of(enclosing_blocks[node.id]);
    set_node_children(ir, node.id, std::move(children[node.id]));
  }
  ir.original_node_count = ir.nodes.size();
  return ir;
}

}  // namespace zavel_transform_cst::transform_ir::testing
