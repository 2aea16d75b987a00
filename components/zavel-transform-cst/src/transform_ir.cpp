/*
 * Resolves the indices that nodes and origins hold into the IR's shared tables, and edits those
 * tables for child lists and replacement texts. Edits append to a table and repoint the node, so a
 * superseded entry stays behind and other nodes' indices remain valid. The ordering helpers share
 * one comparator, which keeps the check and the sort in agreement. Index bounds are mostly
 * asserted, so callers must pass ids and nodes that belong to the given IR.
 */
#include "zavel-transform-cst/src/transform_ir.hpp"

#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <cassert>
#include <utility>

namespace zavel_transform_cst::transform_ir {

uint8_t lowering_rank(IrNodeKindV0 kind) {
  switch (kind) {
  case IrNodeKindV0::Rule:
    return 0;
  case IrNodeKindV0::AtRule:
    return 1;
  case IrNodeKindV0::Selector:
    return 2;
  case IrNodeKindV0::Declaration:
    return 3;
  case IrNodeKindV0::Value:
    return 4;
  case IrNodeKindV0::UrlValue:
    return 5;
  }
  // Reached only by a value that is no enumerator; it ranks last, level with `UrlValue`.
  return 5;
}

namespace {

std::optional<IrBlockSpanV0> block_at(const TransformIrV0& ir,
                                      std::optional<IrBlockIndexV0> index) {
  if (!index) return std::nullopt;
  assert(*index < ir.block_spans.size() && "a block index past the IR's blocks");
  return ir.block_spans[*index];
}

// Whether node `a` of `ir` comes before node `b` in document order.
auto document_order(const TransformIrV0& ir) {
  // Holds `ir` by reference, so the comparator must not outlive it. Equal starts fall back to the
  // order key: (10, 4) comes before (10, 7), and both before (12, 1).
  return [&ir](IrNodeIdV0 a, IrNodeIdV0 b) {
    const IrNodeV0& left = ir.nodes[a];
    const IrNodeV0& right = ir.nodes[b];
    return std::pair(left.start, left.order_key) < std::pair(right.start, right.order_key);
  };
}

}  // namespace

void set_node_children(TransformIrV0& ir, IrNodeIdV0 id, std::vector<IrNodeIdV0> children) {
  assert(id < ir.nodes.size() && "setting the children of a node the IR does not have");
  IrChildListV0& list = ir.nodes[id].child_list;
  // Compares with the current count, not with the room the list once had: a list cut from 3 ids to
  // 1 moves to the end when given 2.
  if (children.size() > list.count) {
    assert(ir.child_ids.size() + children.size() <= UINT32_MAX &&
           "more child ids than a list's start holds");
    // The start must be read before the resize. With 40 ids in the table, a list of 2 that gets 3
    // children starts at 40 and the table grows to 43.
    list.first = static_cast<uint32_t>(ir.child_ids.size());
    ir.child_ids.resize(ir.child_ids.size() + children.size());
  }
  list.count = static_cast<uint32_t>(children.size());
  std::ranges::copy(children, ir.child_ids.begin() + list.first);
}

std::optional<IrBlockSpanV0> node_block(const TransformIrV0& ir, const IrNodeV0& node) {
  return block_at(ir, node.block_index);
}

std::optional<IrBlockSpanV0> node_enclosing_block(const TransformIrV0& ir, const IrNodeV0& node) {
  return block_at(ir, node.enclosing_block_index);
}

bool node_is_hidden(const TransformIrV0& ir, const IrNodeV0& node) {
  const IrNodeV0* at = &node;
  // One step more than there are nodes, since `node` may be a copy held outside `ir.nodes`.
  for (std::size_t steps = 0; steps <= ir.nodes.size(); ++steps) {
    if (at->deleted) return true;
    // A parent id past the table ends the walk as a root would.
    if (!at->parent || *at->parent >= ir.nodes.size()) return false;
    at = &ir.nodes[*at->parent];
  }
  return false;
}

std::optional<std::string_view> node_replacement_text(const TransformIrV0& ir,
                                                      const IrNodeV0& node) {
  if (!node.replacement_index) return std::nullopt;
  assert(*node.replacement_index < ir.replacement_texts.size() &&
         "a replacement index past the IR's texts");
  return ir.replacement_texts[*node.replacement_index];
}

// Leaves `dirty` as it is; a caller that wants the text printed sets the flag itself.
void set_node_replacement_text(TransformIrV0& ir, IrNodeIdV0 id, std::string text) {
  assert(id < ir.nodes.size() && "replacing the text of a node the IR does not have");
  assert(ir.replacement_texts.size() < UINT32_MAX && "more replacement texts than an index holds");
  // The index is the table's size before the append, hence the position the text is about to take.
  ir.nodes[id].replacement_index = static_cast<IrTextIndexV0>(ir.replacement_texts.size());
  ir.replacement_texts.push_back(std::move(text));
}

std::string_view origin_label(const TransformIrV0& ir, const NodeTextOriginV0& origin) {
  if (const auto* synthesized = std::get_if<SynthesizedTextOriginV0>(&origin)) {
    assert(synthesized->label < ir.producer_labels.size() && "a label index past the IR's labels");
    return ir.producer_labels[synthesized->label];
  }
  return ir.source_label;
}

bool is_in_document_order(const TransformIrV0& ir, std::span<const IrNodeIdV0> ids) {
  return std::ranges::is_sorted(ids, document_order(ir));
}

std::vector<IrNodeIdV0> nodes_in_document_order(const TransformIrV0& ir,
                                                std::span<const IrNodeIdV0> ids) {
  std::vector<IrNodeIdV0> ordered(ids.begin(), ids.end());
  // Lists of a lowered IR come in document order already.
  if (!is_in_document_order(ir, ordered)) std::ranges::stable_sort(ordered, document_order(ir));
  return ordered;
}

std::span<const IrNodeIdV0> in_document_order(const TransformIrV0& ir,
                                              std::span<const IrNodeIdV0> ids,
                                              std::vector<IrNodeIdV0>& sorted) {
  if (is_in_document_order(ir, ids)) return ids;
  // `sorted` is written only on this path, and the result then views it, so it must live as long
  // as the span is used.
  sorted = nodes_in_document_order(ir, ids);
  return sorted;
}

std::optional<uint64_t> find_text_from(std::string_view text, std::string_view needle,
                                       uint64_t from) {
  // A `from` equal to the size passes, so an empty needle is found there: in "abc" from 3 it gives
  // 3, from 4 none.
  if (from > text.size()) return std::nullopt;
  const size_t at = text.find(needle, from);
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

uint64_t leading_white_space_length(std::string_view text) {
  const std::string_view trimmed = zavel_syntax::utf8::trim_white_space(text);
  // The subtraction relies on `trimmed` being a view into `text`: "  a " gives 2. Blank text is
  // answered by its size, without relying on where an empty view points.
  return trimmed.empty() ? text.size() : static_cast<uint64_t>(trimmed.data() - text.data());
}

}  // namespace zavel_transform_cst::transform_ir
