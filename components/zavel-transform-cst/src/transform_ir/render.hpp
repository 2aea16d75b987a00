// Rendering: the text a transform IR prints after transactions marked nodes
// replaced or deleted. Every byte no edit touched is copied from the source
// (comments, white space, text between nodes); a deleted node prints as
// nothing; a replaced ("dirty") node prints its replacement text, in which
// the children that were themselves edited are found and printed in their
// turn. Alongside the text, rendering with spans records where every node
// ended up, so that materialisation can rebase the IR onto the printed text.
//
// Children are always visited in order of `start`, then `order_key`.
//
// Invariant: rendering reads the IR and never changes it; it writes only the
// output text and the span table it is given. A replaced node whose children
// cannot be placed is refused (`UnplacedChild`), never printed with spans
// that would be wrong.
#pragma once

#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-cst/src/transform_ir/commit.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zavel_transform_cst::transform_ir {

/// The current text of node `id`: nothing when deleted; for a dirty node its
/// replacement text, with the edited children that the projection of its
/// source text places there rendered in their places (the replacement text
/// unchanged when one of them does not map); for an untouched node its
/// source text with each child that lies inside it, in order, rendered in
/// its place. `MissingReplacementText` for a dirty node without text,
/// `InvalidSourceSpan` {node, start, end, source length} for a source range
/// that is no valid range. Requires `id` to be a node of `ir`.
IrRenderResultV0<std::string> render_node_css(const TransformIrV0& ir, IrNodeIdV0 id);

/// Appends the text of `id` to `output` and records in `spans` where it and
/// its subtree landed: a deleted node and its subtree get the empty span
/// where they would have printed; a dirty node prints as
/// `render_dirty_node_with_children_and_spans` does. Errors as
/// `render_node_css`, and `UnplacedChild` from placing children. On error
/// `output` and `spans` hold a partial rendering. Requires `spans` to have
/// one entry per node.
IrRenderResultV0<void> render_node_css_with_spans(const TransformIrV0& ir, IrNodeIdV0 id,
                                                  std::string& output, RenderedSpanTableV0& spans);

/// Where the writer of the replacement text of `root`, a replaced root, put
/// the `{` of the text's first block: exactly where the text's tokens open
/// it, which rendering then need not read.
struct WrittenBlockOpen {
  IrNodeIdV0 root = 0;
  uint64_t open = 0;  // in the replacement text
  bool operator==(const WrittenBlockOpen&) const = default;
};

/// Appends the printed text of the whole of `ir` to `output`: the source
/// before, between and after its roots verbatim (around deleted roots too),
/// each root rendered with spans in its place (a replaced one in
/// `written_opens`, sorted by root, from the block opening there). Roots on
/// one span print once, as twin children do (the edited one, the other
/// placed in its text; two edited ones are `UnplacedChild`); a root
/// overlapping the one before is not printed, and so has no span. Errors as
/// `render_node_css_with_spans`, and `InvalidSourceSpan` {root, start, end,
/// source length} for the source before a root ({0, …} after the last) that
/// is no valid range.
IrRenderResultV0<void>
render_roots_with_spans(const TransformIrV0& ir, std::string& output, RenderedSpanTableV0& spans,
                        std::span<const WrittenBlockOpen> written_opens = {});

/// Appends `replacement`, the text of the dirty node `id`, to `output`: each
/// child is located in it (through the projection of the node's source
/// text, a selector or declaration locator, its own rendering or its
/// block), edited children are rendered in place of what they cover, and
/// untouched ones are copied and placed. A spliced copy (an empty span with
/// a synthesized origin) prints its text as it is. `UnplacedChild` {node,
/// child} for a child found nowhere, or out of order.
IrRenderResultV0<void> render_dirty_node_with_children_and_spans(const TransformIrV0& ir,
                                                                 IrNodeIdV0 id,
                                                                 std::string_view replacement,
                                                                 std::string& output,
                                                                 RenderedSpanTableV0& spans);

/// How the source text S of `id` maps onto `replacement` T: the longest
/// shared prefix and then the longest shared tail that does not overlap it
/// in either text, both in whole characters. {0, 0, |T|} for an empty span;
/// `InvalidSourceSpan` {node, start, end, source length} when the span is no
/// valid range of the source.
IrRenderResultV0<TextProjectionV0>
dirty_node_text_projection(const TransformIrV0& ir, IrNodeIdV0 id, std::string_view replacement);

/// Ok when every node's `origin` indexes `origins` (else `MissingOrigin`
/// {node}) and every original origin's span is a valid range of the source
/// (else `InvalidSourceSpan` {node, start, end, source length}).
IrRenderResultV0<void> validate_node_origins(const TransformIrV0& ir);

}  // namespace zavel_transform_cst::transform_ir
