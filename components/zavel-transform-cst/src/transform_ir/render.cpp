#include "zavel-transform-cst/src/transform_ir/render.hpp"

#include "base/src/common_affix.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-cst/src/transform_ir/transaction.hpp"

#include <algorithm>
#include <cassert>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace zavel_transform_cst::transform_ir {
namespace {

using zavel_syntax::utf8::is_boundary;
using zavel_syntax::utf8::trim_white_space;

tl::unexpected<IrRenderErrorV0> render_error(IrRenderErrorKindV0 kind,
                                             std::vector<uint64_t> numbers) {
  return tl::make_unexpected(IrRenderErrorV0{.kind = kind, .numbers = std::move(numbers)});
}

/// The source text [`start`, `end`) copied on behalf of `id`.
IrRenderResultV0<std::string_view> source_range(const TransformIrV0& ir, IrNodeIdV0 id,
                                                uint64_t start, uint64_t end) {
  if (!is_text_range(ir.source, start, end)) {
    return render_error(IrRenderErrorKindV0::InvalidSourceSpan,
                        {id, start, end, static_cast<uint64_t>(ir.source.size())});
  }
  return std::string_view(ir.source).substr(start, end - start);
}

/// A copy spliced in from another IR: it has no source text of its own, only
/// its replacement.
bool is_spliced_copy(const TransformIrV0& ir, const IrNodeV0& node) {
  return node.start == node.end && node.origin < ir.origins.size() &&
         std::holds_alternative<SynthesizedTextOriginV0>(ir.origins[node.origin]);
}

/// The children of `id` in printing order, without `id` itself, which a
/// broken link could list. A lowered IR's lists are in that order already
/// and are read in place; any other is sorted into `sorted`, which the
/// result then views.
std::span<const IrNodeIdV0> printed_children(const TransformIrV0& ir, IrNodeIdV0 id,
                                             std::vector<IrNodeIdV0>& sorted) {
  const std::span<const IrNodeIdV0> children = node_children(ir, ir.nodes[id]);
  if (std::ranges::find(children, id) == children.end()) {
    return in_document_order(ir, children, sorted);
  }
  sorted = nodes_in_document_order(ir, children);
  std::erase(sorted, id);
  return sorted;
}

/// Whether `a` and `b` stand on one span, not empty: two nodes of one text
/// (a value that is one url(), a rule that is all selector), which print
/// once.
bool are_twins(const TransformIrV0& ir, IrNodeIdV0 a, IrNodeIdV0 b) {
  const IrNodeV0& first = ir.nodes[a];
  const IrNodeV0& second = ir.nodes[b];
  return first.start < first.end && first.start == second.start && first.end == second.end;
}

/// Appends the source text [`start`, `end`) with each of `siblings` (in
/// printing order) that starts at or after the previous one's end and lies
/// inside the range (with an `owner`: children must lie inside it) emitted by
/// `emit(sibling)` in its place. Of twins, one
/// prints: the edited one, or the first when none is; `place_twin(twin,
/// printed)` is told of each other one, and two edited twins are refused
/// (`UnplacedChild` {printed, twin}), since only one text can stand there. A
/// copied range that is no range of the source is `InvalidSourceSpan`
/// {`owner`, or the sibling that follows it without an owner, then the range
/// and the source length}.
template <class Emit, class PlaceTwin>
IrRenderResultV0<void>
render_siblings_over_source(const TransformIrV0& ir, std::optional<IrNodeIdV0> owner,
                            std::span<const IrNodeIdV0> siblings, uint64_t start, uint64_t end,
                            std::string& output, SubtreeMutationAnswers* answers, Emit emit,
                            PlaceTwin place_twin) {
  uint64_t position = start;
  const auto copy_source = [&](IrNodeIdV0 next, uint64_t to) -> IrRenderResultV0<void> {
    const IrRenderResultV0<std::string_view> text =
        source_range(ir, owner.value_or(next), position, to);
    if (!text) return tl::make_unexpected(text.error());
    output += *text;
    return {};
  };
  for (std::size_t first = 0; first < siblings.size();) {
    std::size_t last = first + 1;
    while (last < siblings.size() && are_twins(ir, siblings[first], siblings[last])) ++last;
    const std::span<const IrNodeIdV0> run = siblings.subspan(first, last - first);
    first = last;
    const auto edited = std::ranges::find_if(
        run, [&ir, answers](IrNodeIdV0 id) { return node_subtree_has_mutation(ir, id, answers); });
    const IrNodeIdV0 printed = edited == run.end() ? run.front() : *edited;
    const IrNodeV0& inner = ir.nodes[printed];
    // A child must lie inside its parent; a root outside the source is
    // refused by its own rendering.
    if (inner.start < position || (owner && (inner.end < inner.start || inner.end > end))) {
      continue;
    }
    if (IrRenderResultV0<void> copied = copy_source(printed, inner.start); !copied) return copied;
    if (IrRenderResultV0<void> written = emit(printed); !written) return written;
    position = std::max(position, inner.end);
    for (IrNodeIdV0 twin : run) {
      if (twin == printed) continue;
      if (node_subtree_has_mutation(ir, twin, answers)) {
        return render_error(IrRenderErrorKindV0::UnplacedChild, {printed, twin});
      }
      if (IrRenderResultV0<void> placed = place_twin(twin, printed); !placed) return placed;
    }
  }
  return copy_source(0, end);
}

/// Appends the untouched node `id`: its source text with its children
/// rendered in their places, as `render_siblings_over_source` does.
template <class EmitChild, class PlaceTwin>
IrRenderResultV0<void> render_untouched(const TransformIrV0& ir, IrNodeIdV0 id, std::string& output,
                                        SubtreeMutationAnswers* answers, EmitChild emit_child,
                                        PlaceTwin place_twin) {
  const IrNodeV0& node = ir.nodes[id];
  std::vector<IrNodeIdV0> sorted;
  return render_siblings_over_source(ir, id, printed_children(ir, id, sorted), node.start, node.end,
                                     output, answers, emit_child, place_twin);
}

RenderNodeTextFn node_text_renderer(SubtreeMutationAnswers* answers);

/// Places the untouched `twin` where `printed`, its twin, printed: by
/// offsets when that printed its source text, else by locating the twin's
/// children in what it printed.
IrRenderResultV0<void> place_twin_with_spans(const TransformIrV0& ir, IrNodeIdV0 twin,
                                             IrNodeIdV0 printed, const std::string& output,
                                             RenderedSpanTableV0& spans,
                                             SubtreeMutationAnswers* answers) {
  const IrByteSpanV0 span = *spans[printed];
  if (!node_subtree_has_mutation(ir, printed, answers)) {
    return assign_direct_original_subtree_spans(ir, twin, span.first, ir.nodes[twin].start, spans);
  }
  return assign_rendered_subtree_spans(ir, twin, span.first, span.second, output, spans,
                                       node_text_renderer(answers));
}

/// Whether the untouched node `id`, none of whose subtree is edited, prints
/// its source text as it stands, as `render_untouched` finds child by child:
/// every child it prints lies inside it in order, and every range between
/// them is a range of the source. With `spans`, each node it prints (twins
/// placed as `place_twin_with_spans` places them) gets its span moved by
/// `shift` (unsigned arithmetic wraps). False wherever that rendering would
/// fail, so the caller renders the long way and reports that; `spans` may
/// then hold some of the entries, as that rendering gives them too. An
/// edited sheet is mostly untouched subtrees, and this prints each of them
/// as one copy instead of a piece between every two nodes.
bool places_unedited_subtree(const TransformIrV0& ir, IrNodeIdV0 id, uint64_t shift,
                             RenderedSpanTableV0* spans) {
  const IrNodeV0& node = ir.nodes[id];
  const std::span<const IrNodeIdV0> children = node_children(ir, node);
  // As `printed_children` reads them in place: in document order, without
  // `id` itself.
  for (std::size_t k = 0; k < children.size(); ++k) {
    if (children[k] == id) return false;
    if (k == 0) continue;
    const IrNodeV0& before = ir.nodes[children[k - 1]];
    const IrNodeV0& after = ir.nodes[children[k]];
    if (std::pair(after.start, after.order_key) < std::pair(before.start, before.order_key)) {
      return false;
    }
  }
  uint64_t position = node.start;
  for (std::size_t first = 0; first < children.size();) {
    std::size_t last = first + 1;
    while (last < children.size() && are_twins(ir, children[first], children[last])) ++last;
    const std::span<const IrNodeIdV0> run = children.subspan(first, last - first);
    first = last;
    const IrNodeV0& inner = ir.nodes[run.front()];
    if (inner.start < position || inner.end < inner.start || inner.end > node.end) continue;
    if (!is_text_range(ir.source, position, inner.start) ||
        !places_unedited_subtree(ir, run.front(), shift, spans)) {
      return false;
    }
    position = inner.end;
    if (spans == nullptr) continue;
    for (IrNodeIdV0 twin : run.subspan(1)) {
      if (!assign_direct_original_subtree_spans(ir, twin, inner.start + shift, ir.nodes[twin].start,
                                                *spans)) {
        return false;
      }
    }
  }
  if (!is_text_range(ir.source, position, node.end)) return false;
  if (spans != nullptr) (*spans)[id] = IrByteSpanV0{node.start + shift, node.end + shift};
  return true;
}

/// Where `own`, the text of an edited child that a projection placed on
/// `range` of its parent's `replacement`, stands there. White space the
/// replacement put at an end of the child's text (the space after a
/// declaration's colon, the indent before a closing brace) lies where the
/// projection cannot tell the child's text from the parent's, and so falls
/// into or out of the range; printing the child there would drop or double
/// it. None unless the range is the child's text but for white space at its
/// ends and the replacement holds that text whole, white space and all.
std::optional<IrByteSpanV0> own_text_range(std::string_view replacement, IrByteSpanV0 range,
                                           std::string_view own) {
  const std::string_view covered = replacement.substr(range.first, range.second - range.first);
  const std::string_view core = trim_white_space(own);
  const std::string_view covered_core = trim_white_space(covered);
  if (own == covered || core.empty() || core != covered_core) return std::nullopt;
  const auto lead = static_cast<uint64_t>(core.data() - own.data());
  const uint64_t core_start =
      range.first + static_cast<uint64_t>(covered_core.data() - covered.data());
  if (core_start < lead || replacement.substr(core_start - lead, own.size()) != own) {
    return std::nullopt;
  }
  return IrByteSpanV0{core_start - lead, core_start - lead + own.size()};
}

IrRenderResultV0<void> append_node_css(const TransformIrV0& ir, IrNodeIdV0 id, std::string& output,
                                       SubtreeMutationAnswers* answers);

/// Appends the dirty node `id` rendered alone: its replacement text with the
/// edited children that the projection places there rendered in their
/// places.
IrRenderResultV0<void> append_dirty_alone(const TransformIrV0& ir, IrNodeIdV0 id,
                                          std::string_view replacement, std::string& output,
                                          SubtreeMutationAnswers* answers) {
  if (is_spliced_copy(ir, ir.nodes[id])) {
    output += replacement;
    return {};
  }
  const IrRenderResultV0<TextProjectionV0> projection =
      dirty_node_text_projection(ir, id, replacement);
  if (!projection) return tl::make_unexpected(projection.error());
  struct Placed {
    IrNodeIdV0 child;
    uint64_t start;
    uint64_t end;
  };
  std::vector<Placed> placed;
  uint64_t previous_end = 0;
  std::vector<IrNodeIdV0> sorted;
  for (IrNodeIdV0 child : printed_children(ir, id, sorted)) {
    if (!node_subtree_has_mutation(ir, child, answers)) continue;
    const IrNodeV0& inner = ir.nodes[child];
    const std::optional<uint64_t> start =
        project_source_offset(*projection, ir.nodes[id].start, inner.start);
    const std::optional<uint64_t> end =
        project_source_offset(*projection, ir.nodes[id].start, inner.end);
    // An edited child the replacement does not keep in place is taken to be
    // rewritten by it.
    if (!start || !end || *start < previous_end || !is_text_range(replacement, *start, *end)) {
      output += replacement;
      return {};
    }
    placed.push_back({child, *start, *end});
    previous_end = *end;
  }
  uint64_t position = 0;
  for (std::size_t at = 0; at < placed.size(); ++at) {
    const Placed& child = placed[at];
    const std::size_t gap_start = output.size();
    output.append(replacement, position, child.start - position);
    const std::size_t child_start = output.size();
    if (IrRenderResultV0<void> rendered = append_node_css(ir, child.child, output, answers);
        !rendered) {
      return rendered;
    }
    // Where the replacement holds the child's text already, up to the next
    // child, it is printed as it stands, white space and all.
    const uint64_t next = at + 1 < placed.size() ? placed[at + 1].start : replacement.size();
    const std::optional<IrByteSpanV0> own = own_text_range(
        replacement, {child.start, child.end}, std::string_view(output).substr(child_start));
    if (own && own->first >= position && own->second <= next) {
      output.resize(gap_start);
      output.append(replacement, position, own->second - position);
      position = own->second;
      continue;
    }
    position = child.end;
  }
  output.append(replacement, position);
  return {};
}

/// Appends the text `render_node_css` gives for `id` to `output`: every
/// level of a subtree writes into the one buffer, so each byte is copied
/// once however deep it sits.
IrRenderResultV0<void> append_node_css(const TransformIrV0& ir, IrNodeIdV0 id, std::string& output,
                                       SubtreeMutationAnswers* answers) {
  const IrNodeV0& node = ir.nodes[id];
  if (node.deleted) return {};
  if (node.dirty) {
    const std::optional<std::string_view> replacement = node_replacement_text(ir, node);
    if (!replacement) return render_error(IrRenderErrorKindV0::MissingReplacementText, {id});
    return append_dirty_alone(ir, id, *replacement, output, answers);
  }
  if (!node_subtree_has_mutation(ir, id, answers) && places_unedited_subtree(ir, id, 0, nullptr)) {
    output.append(ir.source, node.start, node.end - node.start);
    return {};
  }
  return render_untouched(
      ir, id, output, answers,
      [&](IrNodeIdV0 child) { return append_node_css(ir, child, output, answers); },
      [](IrNodeIdV0, IrNodeIdV0) { return IrRenderResultV0<void>{}; });
}

/// The text `render_node_css` gives for `id`: for an untouched node without
/// children, or an unedited subtree that prints as it stands, its source
/// text, viewed in place, else rendered into `storage`.
IrRenderResultV0<std::string_view> rendered_text(const TransformIrV0& ir, IrNodeIdV0 id,
                                                 std::string& storage,
                                                 SubtreeMutationAnswers* answers) {
  const IrNodeV0& node = ir.nodes[id];
  if (is_untouched_leaf(node)) return source_range(ir, id, node.start, node.end);
  if (!node.deleted && !node.dirty && !node_subtree_has_mutation(ir, id, answers) &&
      places_unedited_subtree(ir, id, 0, nullptr)) {
    return std::string_view(ir.source).substr(node.start, node.end - node.start);
  }
  if (IrRenderResultV0<void> rendered = append_node_css(ir, id, storage, answers); !rendered) {
    return tl::make_unexpected(rendered.error());
  }
  return std::string_view(storage);
}

/// `render_node_css` for the span routines, asking `answers` (when given)
/// which subtrees hold edits.
RenderNodeTextFn node_text_renderer(SubtreeMutationAnswers* answers) {
  const RenderNodeTextFn::Answering render =
      [](const TransformIrV0& ir, IrNodeIdV0 id,
         SubtreeMutationAnswers* known) -> IrRenderResultV0<std::string> {
    std::string text;
    if (IrRenderResultV0<void> rendered = append_node_css(ir, id, text, known); !rendered) {
      return tl::make_unexpected(rendered.error());
    }
    return text;
  };
  return RenderNodeTextFn(render, answers);
}

/// Offsets of child `id` in a replacement text that is, white space aside,
/// exactly the source text of the parent's children [`first`, `last`).
std::optional<IrByteSpanV0> group_offsets(const TransformIrV0& ir, IrNodeIdV0 id,
                                          std::optional<IrByteSpanV0> children_range,
                                          std::string_view replacement) {
  if (!children_range || !is_text_range(ir.source, children_range->first, children_range->second)) {
    return std::nullopt;
  }
  const std::string_view group = std::string_view(ir.source).substr(
      children_range->first, children_range->second - children_range->first);
  if (trim_white_space(group) != trim_white_space(replacement)) return std::nullopt;
  const uint64_t group_start = children_range->first + leading_white_space_length(group);
  const IrNodeV0& node = ir.nodes[id];
  if (node.start < group_start || node.end > children_range->second || node.end < node.start) {
    return std::nullopt;
  }
  const uint64_t shift = leading_white_space_length(replacement);
  const IrByteSpanV0 offsets{node.start - group_start + shift, node.end - group_start + shift};
  if (!is_text_range(replacement, offsets.first, offsets.second)) return std::nullopt;
  return offsets;
}

/// Where rule or at-rule `id` sits in `text` by its trimmed source prelude,
/// searched from `cursor`, up to the end of the block of `text` that the
/// prelude opens.
std::optional<IrByteSpanV0> offsets_by_prelude(const TransformIrV0& ir, IrNodeIdV0 id,
                                               std::span<const IrBlockSpanV0> blocks,
                                               std::string_view text, uint64_t cursor) {
  const std::optional<std::string_view> prelude = trimmed_source_prelude(ir, id);
  if (!prelude) return std::nullopt;
  const std::optional<uint64_t> at = find_text_from(text, *prelude, cursor);
  if (!at) return std::nullopt;
  const std::optional<IrBlockSpanV0> block = block_with_prelude_at(blocks, text, *at);
  if (!block) return std::nullopt;
  return IrByteSpanV0{*at, block->close_end};
}

/// Where nested rule `id` sits in `text`: as a chunk up to the next sibling's
/// selector; by its block's source text opening a block of `text`; or by its
/// prelude opening one.
std::optional<IrByteSpanV0> rule_offsets(const TransformIrV0& ir, IrNodeIdV0 parent, IrNodeIdV0 id,
                                         std::span<const IrBlockSpanV0> blocks,
                                         std::string_view text, uint64_t cursor) {
  if (std::optional<IrByteSpanV0> chunk = style_rule_offsets_by_nested_selector_chunk(
          ir, node_children(ir, ir.nodes[parent]), id, text, cursor)) {
    return chunk;
  }
  const std::optional<IrBlockSpanV0> own_block = node_block(ir, ir.nodes[id]);
  if (!own_block) return std::nullopt;
  if (is_text_range(ir.source, own_block->open_start, own_block->close_end)) {
    const std::string_view body = std::string_view(ir.source).substr(
        own_block->open_start, own_block->close_end - own_block->open_start);
    if (const std::optional<uint64_t> open = find_text_from(text, body, cursor)) {
      for (const IrBlockSpanV0& block : blocks) {
        if (block.open_start != *open || !is_text_range(text, block.start, *open)) continue;
        const uint64_t start =
            block.start + leading_white_space_length(text.substr(block.start, *open - block.start));
        return IrByteSpanV0{start, *open + body.size()};
      }
    }
  }
  return offsets_by_prelude(ir, id, blocks, text, cursor);
}

/// Where the `@nest` at-rule `id` sits in `text`: from its expanded selector
/// to where a later sibling starts, or the end, without trailing white space.
std::optional<IrByteSpanV0> nest_at_rule_offsets(const TransformIrV0& ir, IrNodeIdV0 parent,
                                                 IrNodeIdV0 id, std::string_view text,
                                                 uint64_t cursor) {
  const std::optional<std::string> selector = expanded_nest_at_rule_selector(ir, id);
  if (!selector) return std::nullopt;
  const std::optional<uint64_t> at = find_text_from(text, *selector, cursor);
  if (!at) return std::nullopt;
  const IrNodeV0& node = ir.nodes[id];
  uint64_t end = text.size();
  for (IrNodeIdV0 sibling : node_children(ir, ir.nodes[parent])) {
    const IrNodeV0& later = ir.nodes[sibling];
    if (sibling == id || later.deleted || later.parent != node.parent ||
        later.order_key <= node.order_key) {
      continue;
    }
    if (const std::optional<uint64_t> hint = rendered_node_start_hint(ir, sibling, text, *at)) {
      end = std::min(end, *hint);
    }
  }
  const std::string_view chunk = trim_white_space(text.substr(*at, end - *at));
  if (chunk.empty()) return IrByteSpanV0{*at, *at};
  return IrByteSpanV0{*at, static_cast<uint64_t>(chunk.data() - text.data()) + chunk.size()};
}

/// How a child of a dirty node was found in its replacement text.
struct ChildPlacement {
  IrByteSpanV0 range{};
  enum class By : uint8_t { Search, Projection, Group } by = By::Search;
};

/// `dirty_node_text_projection` of a dirty node whose span was found to be a
/// range of the source, worked out when first read: most children of a
/// replaced rule are found by their text or by its prelude, and comparing
/// the ends of the rule's two texts would be done for nothing.
class DeferredProjection {
public:
  DeferredProjection(const TransformIrV0& ir, IrNodeIdV0 id, std::string_view replacement)
      : ir_(ir), id_(id), replacement_(replacement) {}

  const TextProjectionV0& get() {
    if (!projection_) {
      const IrRenderResultV0<TextProjectionV0> made =
          dirty_node_text_projection(ir_, id_, replacement_);
      assert(made && "the node's span was found to be a range of the source");
      projection_ = *made;
    }
    return *projection_;
  }

private:
  const TransformIrV0& ir_;
  IrNodeIdV0 id_;
  std::string_view replacement_;
  std::optional<TextProjectionV0> projection_;
};

/// Where child `child` of the dirty node `id` sits in `replacement`, at or
/// after `cursor`.
IrRenderResultV0<ChildPlacement> place_child(const TransformIrV0& ir, IrNodeIdV0 id,
                                             IrNodeIdV0 child, std::string_view replacement,
                                             uint64_t cursor, DeferredProjection& projection,
                                             std::optional<IrByteSpanV0> children_range,
                                             NewTextBlocks& blocks,
                                             SubtreeMutationAnswers* answers) {
  const IrNodeV0& node = ir.nodes[id];
  const IrNodeV0& inner = ir.nodes[child];

  // A selector in its rule's block (Less `&:extend(…)`) is no part of the
  // prelude; it is found by its text, as a statement is.
  const std::optional<IrBlockSpanV0> block = node_block(ir, node);
  const bool is_prelude_selector = node.kind == IrNodeKindV0::Rule &&
                                   inner.kind == IrNodeKindV0::Selector &&
                                   !(block && inner.start >= block->open_start);
  std::optional<IrByteSpanV0> found;
  std::string storage;
  std::optional<std::string_view> rendered;  // the child alone, for all but prelude selectors
  if (is_prelude_selector) {
    found = blocks.selectors().locate(child, cursor);
  } else {
    const IrRenderResultV0<std::string_view> text = rendered_text(ir, child, storage, answers);
    if (!text) return tl::make_unexpected(text.error());
    rendered = *text;
    if (const std::optional<uint64_t> at = find_text_from(replacement, *rendered, cursor)) {
      found = IrByteSpanV0{*at, *at + rendered->size()};
    } else if (inner.kind == IrNodeKindV0::Rule) {
      found = rule_offsets(ir, id, child, blocks.get(), replacement, cursor);
    } else if (inner.kind == IrNodeKindV0::AtRule && inner.block_index) {
      const bool is_nest = expanded_nest_at_rule_selector(ir, child).has_value();
      found = is_nest ? nest_at_rule_offsets(ir, id, child, replacement, cursor)
                      : offsets_by_prelude(ir, child, blocks.get(), replacement, cursor);
    } else if (inner.kind == IrNodeKindV0::Declaration) {
      found =
          declaration_offsets_by_property(ir.source, {inner.start, inner.end}, replacement, cursor);
    }
  }

  // Locators know the statements and selectors better than offsets do; a
  // value is trusted to a locator only inside its declaration.
  const bool trusts_search =
      inner.kind == IrNodeKindV0::Rule || inner.kind == IrNodeKindV0::Declaration ||
      inner.kind == IrNodeKindV0::Selector ||
      (inner.kind == IrNodeKindV0::Value && node.kind == IrNodeKindV0::Declaration);
  std::optional<ChildPlacement> placement;
  // Offsets are read only where the search is not trusted: the child's
  // range in the replacement, none unless both of its ends map.
  const auto mapped_range = [&]() -> std::optional<IrByteSpanV0> {
    const std::optional<uint64_t> start =
        project_source_offset(projection.get(), node.start, inner.start);
    const std::optional<uint64_t> end =
        project_source_offset(projection.get(), node.start, inner.end);
    if (!start || !end) return std::nullopt;
    return IrByteSpanV0{*start, *end};
  };
  if (found && trusts_search) {
    placement = ChildPlacement{*found, ChildPlacement::By::Search};
  } else if (const std::optional<IrByteSpanV0> mapped = mapped_range()) {
    IrByteSpanV0 range = *mapped;
    // An edited child prints its own text in place of the range.
    if (rendered && node_subtree_has_mutation(ir, child, answers)) {
      const std::optional<IrByteSpanV0> own = own_text_range(replacement, range, *rendered);
      if (own && own->first >= cursor) range = *own;
    }
    placement = ChildPlacement{range, ChildPlacement::By::Projection};
  } else if (const std::optional<IrByteSpanV0> grouped =
                 group_offsets(ir, child, children_range, replacement)) {
    placement = ChildPlacement{*grouped, ChildPlacement::By::Group};
  } else if (found) {
    placement = ChildPlacement{*found, ChildPlacement::By::Search};
  }
  if (!placement || placement->range.first < cursor ||
      !is_text_range(replacement, placement->range.first, placement->range.second)) {
    return render_error(IrRenderErrorKindV0::UnplacedChild, {id, child});
  }
  return *placement;
}

/// The source range from the first to the end of the last child of `id`
/// that is not deleted; none without such children.
std::optional<IrByteSpanV0> visible_children_range(const TransformIrV0& ir,
                                                   std::span<const IrNodeIdV0> children) {
  std::optional<IrByteSpanV0> range;
  for (IrNodeIdV0 child : children) {
    const IrNodeV0& node = ir.nodes[child];
    if (node.deleted) continue;
    if (!range) range = IrByteSpanV0{node.start, node.end};
    range->second = node.end;
  }
  return range;
}

/// `render_dirty_node_with_children_and_spans`, the text's first block
/// opening at `written_first_open` when its writer said where.
IrRenderResultV0<void> render_dirty_node_with_spans(const TransformIrV0& ir, IrNodeIdV0 id,
                                                    std::string_view replacement,
                                                    std::string& output, RenderedSpanTableV0& spans,
                                                    std::optional<uint64_t> written_first_open,
                                                    SubtreeMutationAnswers* answers);

/// The replacement text of the dirty node `id` rendered as
/// `render_node_css_with_spans` renders it.
IrRenderResultV0<void> render_replaced_node_with_spans(const TransformIrV0& ir, IrNodeIdV0 id,
                                                       std::string& output,
                                                       RenderedSpanTableV0& spans,
                                                       std::optional<uint64_t> written_first_open,
                                                       SubtreeMutationAnswers* answers) {
  const std::optional<std::string_view> replacement = node_replacement_text(ir, ir.nodes[id]);
  if (!replacement) return render_error(IrRenderErrorKindV0::MissingReplacementText, {id});
  return render_dirty_node_with_spans(ir, id, *replacement, output, spans, written_first_open,
                                      answers);
}

/// `render_node_css_with_spans`, asking `answers` (when given) which
/// subtrees hold edits.
IrRenderResultV0<void> render_node_with_spans(const TransformIrV0& ir, IrNodeIdV0 id,
                                              std::string& output, RenderedSpanTableV0& spans,
                                              SubtreeMutationAnswers* answers);

}  // namespace

IrRenderResultV0<TextProjectionV0>
dirty_node_text_projection(const TransformIrV0& ir, IrNodeIdV0 id, std::string_view replacement) {
  const IrNodeV0& node = ir.nodes[id];
  const IrRenderResultV0<std::string_view> source = source_range(ir, id, node.start, node.end);
  if (!source) return tl::make_unexpected(source.error());
  if (source->empty()) return TextProjectionV0{.new_suffix_start = replacement.size()};
  // Shared bytes are shared characters only up to the last boundary of both.
  const auto shared_whole_characters = [&](uint64_t length, auto boundaries) {
    while (length > 0 && !boundaries(length)) --length;
    return length;
  };
  const uint64_t prefix = shared_whole_characters(
      base::common_prefix_length(*source, replacement),
      [&](uint64_t at) { return is_boundary(*source, at) && is_boundary(replacement, at); });
  const uint64_t suffix_room = std::min(source->size(), replacement.size()) - prefix;
  uint64_t suffix = base::common_suffix_length(*source, replacement, suffix_room);
  suffix = shared_whole_characters(suffix, [&](uint64_t length) {
    return is_boundary(*source, source->size() - length) &&
           is_boundary(replacement, replacement.size() - length);
  });
  return TextProjectionV0{.prefix_len = prefix,
                          .old_suffix_start = source->size() - suffix,
                          .new_suffix_start = replacement.size() - suffix};
}

IrRenderResultV0<std::string> render_node_css(const TransformIrV0& ir, IrNodeIdV0 id) {
  return node_text_renderer(nullptr)(ir, id);
}

IrRenderResultV0<void> render_node_css_with_spans(const TransformIrV0& ir, IrNodeIdV0 id,
                                                  std::string& output, RenderedSpanTableV0& spans) {
  return render_node_with_spans(ir, id, output, spans, nullptr);
}

namespace {

IrRenderResultV0<void> render_node_with_spans(const TransformIrV0& ir, IrNodeIdV0 id,
                                              std::string& output, RenderedSpanTableV0& spans,
                                              SubtreeMutationAnswers* answers) {
  assert(spans.size() == ir.nodes.size() && "one span table entry per node");
  const IrNodeV0& node = ir.nodes[id];
  if (node.deleted) {
    assign_deleted_subtree_spans(ir, id, output.size(), spans);
    return {};
  }
  if (node.dirty) {
    return render_replaced_node_with_spans(ir, id, output, spans, std::nullopt, answers);
  }
  const uint64_t printed_start = output.size();
  if (!node_subtree_has_mutation(ir, id, answers) &&
      places_unedited_subtree(ir, id, printed_start - node.start, &spans)) {
    output.append(ir.source, node.start, node.end - node.start);
    return {};
  }
  IrRenderResultV0<void> rendered = render_untouched(
      ir, id, output, answers,
      [&](IrNodeIdV0 child) { return render_node_with_spans(ir, child, output, spans, answers); },
      [&](IrNodeIdV0 twin, IrNodeIdV0 printed) {
        return place_twin_with_spans(ir, twin, printed, output, spans, answers);
      });
  if (!rendered) return rendered;
  spans[id] = IrByteSpanV0{printed_start, output.size()};
  return {};
}

}  // namespace

IrRenderResultV0<void> render_roots_with_spans(const TransformIrV0& ir, std::string& output,
                                               RenderedSpanTableV0& spans,
                                               std::span<const WrittenBlockOpen> written_opens) {
  assert(spans.size() == ir.nodes.size() && "one span table entry per node");
  assert(std::ranges::is_sorted(written_opens, {}, &WrittenBlockOpen::root) &&
         "written opens sorted by root");
  // Printing asks of every node whether its subtree was edited.
  SubtreeMutationAnswers answers(ir);
  const std::vector<IrNodeIdV0> roots = nodes_in_document_order(ir, ir.roots);
  const auto emit_root = [&](IrNodeIdV0 root) {
    const IrNodeV0& node = ir.nodes[root];
    const auto written = std::ranges::lower_bound(written_opens, root, {}, &WrittenBlockOpen::root);
    if (written == written_opens.end() || written->root != root || node.deleted || !node.dirty) {
      return render_node_with_spans(ir, root, output, spans, &answers);
    }
    return render_replaced_node_with_spans(ir, root, output, spans, written->open, &answers);
  };
  return render_siblings_over_source(ir, std::nullopt, roots, 0, ir.source.size(), output, &answers,
                                     emit_root, [&](IrNodeIdV0 twin, IrNodeIdV0 printed) {
                                       return place_twin_with_spans(ir, twin, printed, output,
                                                                    spans, &answers);
                                     });
}

IrRenderResultV0<void> render_dirty_node_with_children_and_spans(const TransformIrV0& ir,
                                                                 IrNodeIdV0 id,
                                                                 std::string_view replacement,
                                                                 std::string& output,
                                                                 RenderedSpanTableV0& spans) {
  return render_dirty_node_with_spans(ir, id, replacement, output, spans, std::nullopt, nullptr);
}

namespace {

IrRenderResultV0<void> render_dirty_node_with_spans(const TransformIrV0& ir, IrNodeIdV0 id,
                                                    std::string_view replacement,
                                                    std::string& output, RenderedSpanTableV0& spans,
                                                    std::optional<uint64_t> written_first_open,
                                                    SubtreeMutationAnswers* answers) {
  assert(spans.size() == ir.nodes.size() && "one span table entry per node");
  const IrNodeV0& node = ir.nodes[id];
  const uint64_t printed_start = output.size();
  if (is_spliced_copy(ir, node)) {
    output += replacement;
    return assign_rendered_subtree_spans(ir, id, printed_start, output.size(), output, spans,
                                         node_text_renderer(answers));
  }
  // The projection's one refusal, a span that is no range of the source,
  // comes before any child is placed.
  if (const IrRenderResultV0<std::string_view> source = source_range(ir, id, node.start, node.end);
      !source) {
    return tl::make_unexpected(source.error());
  }
  DeferredProjection projection(ir, id, replacement);
  std::vector<IrNodeIdV0> sorted;
  const std::span<const IrNodeIdV0> children = printed_children(ir, id, sorted);
  const std::optional<IrByteSpanV0> children_range = visible_children_range(ir, children);
  // Rules and at-rules are placed by their blocks, and so are a rule's
  // selectors (their list ends at its block); reading the blocks parses the
  // replacement, which a node of declarations need not pay for.
  const bool places_blocks =
      std::any_of(children.begin(), children.end(), [&ir, &node](IrNodeIdV0 child) {
        const IrNodeKindV0 kind = ir.nodes[child].kind;
        return kind == IrNodeKindV0::Rule || kind == IrNodeKindV0::AtRule ||
               (node.kind == IrNodeKindV0::Rule && kind == IrNodeKindV0::Selector);
      });
  NewTextBlocks blocks(ir, id, replacement, places_blocks, node_text_renderer(answers),
                       written_first_open);
  // An untouched child copied from the replacement: where it was found
  // there, and where that copy printed.
  struct CopiedChild {
    IrNodeIdV0 id = 0;
    ChildPlacement::By by = ChildPlacement::By::Search;
    uint64_t start = 0;          // in the replacement
    uint64_t printed_start = 0;  // in the output
    uint64_t printed_end = 0;
  };
  const auto place_copy = [&](IrNodeIdV0 child, const CopiedChild& copy) {
    switch (copy.by) {
    case ChildPlacement::By::Group:
      return assign_direct_original_subtree_spans(ir, child, copy.printed_start,
                                                  ir.nodes[child].start, spans);
    case ChildPlacement::By::Search:
      return assign_rendered_subtree_spans(ir, child, copy.printed_start, copy.printed_end, output,
                                           spans, node_text_renderer(answers));
    case ChildPlacement::By::Projection:
      // Children rendered earlier may have changed length, so the child's
      // place in the output, not in the replacement, anchors its subtree;
      // the shifted start plus `copy.start` is that place (unsigned
      // arithmetic wraps).
      return assign_projected_original_subtree_spans(
          ir, child, copy.printed_start - copy.start, projection.get(), node.start, replacement,
          blocks.get(), spans, node_text_renderer(answers));
    }
    assert(false && "every placement has a rule for the subtree");
    return IrRenderResultV0<void>{};
  };
  std::optional<CopiedChild> copied;
  uint64_t cursor = 0;
  for (IrNodeIdV0 child : children) {
    const IrRenderResultV0<ChildPlacement> placement = place_child(
        ir, id, child, replacement, cursor, projection, children_range, blocks, answers);
    if (!placement) {
      // A twin of the child copied just before lies in that copy, as it.
      if (copied && is_unedited_twin_of(ir, copied->id, child, answers)) {
        if (auto placed = place_copy(child, *copied); !placed) return placed;
        continue;
      }
      return tl::make_unexpected(placement.error());
    }
    copied.reset();
    const auto [start, end] = placement->range;
    output += replacement.substr(cursor, start - cursor);
    if (node_subtree_has_mutation(ir, child, answers)) {
      if (auto rendered = render_node_with_spans(ir, child, output, spans, answers); !rendered) {
        return rendered;
      }
    } else {
      const uint64_t printed_start = output.size();
      output += replacement.substr(start, end - start);
      copied = CopiedChild{.id = child,
                           .by = placement->by,
                           .start = start,
                           .printed_start = printed_start,
                           .printed_end = output.size()};
      if (auto placed = place_copy(child, *copied); !placed) return placed;
    }
    cursor = end;
  }
  output += replacement.substr(cursor);
  spans[id] = IrByteSpanV0{printed_start, output.size()};
  return {};
}

}  // namespace

IrRenderResultV0<void> validate_node_origins(const TransformIrV0& ir) {
  for (const IrNodeV0& node : ir.nodes) {
    if (node.origin >= ir.origins.size()) {
      return render_error(IrRenderErrorKindV0::MissingOrigin, {node.id});
    }
    const auto* original = std::get_if<OriginalTextOriginV0>(&ir.origins[node.origin]);
    if (original && !is_text_range(ir.source, original->start, original->end)) {
      return tl::make_unexpected(source_range(ir, node.id, original->start, original->end).error());
    }
  }
  return {};
}

}  // namespace zavel_transform_cst::transform_ir
