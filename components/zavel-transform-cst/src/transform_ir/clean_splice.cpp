#include "zavel-transform-cst/src/transform_ir/clean_splice.hpp"

#include "zavel-transform-cst/src/transform_ir/transaction.hpp"

#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <utility>

namespace zavel_transform_cst::transform_ir {
namespace {

bool is_ascii_blank(std::string_view text) {
  // Mostly a byte or two between a fragment's rules: no search is called.
  return std::ranges::all_of(text, [](char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r';
  });
}

/// What `lowering::block_indices_for_spans` gives the non-empty `span`,
/// found by testing every block: the first block on its very extent, else,
/// when a block starts inside it, the least (length, index) block inside
/// it; and the least (body length, index) block whose body holds it.
lowering::IrBlockIndicesV0 block_indices_by_testing_each(IrByteSpanV0 span,
                                                         std::span<const IrBlockSpanV0> blocks) {
  const auto [start, end] = span;
  std::optional<std::size_t> exact;
  std::optional<std::size_t> inside;
  // The blocks start in order: those on or inside the span start in it.
  const auto first = std::ranges::lower_bound(blocks, start, {}, &IrBlockSpanV0::start);
  const bool starts_inside = first != blocks.end() && first->start < end;
  for (auto block = first; block != blocks.end() && block->start < end; ++block) {
    const auto b = static_cast<std::size_t>(block - blocks.begin());
    if (block->start == start && block->close_end == end && !exact) exact = b;
    if (block->close_end <= end &&
        (!inside ||
         block->close_end - block->start < blocks[*inside].close_end - blocks[*inside].start)) {
      inside = b;
    }
  }
  // A body holding the span opens before it.
  std::optional<std::size_t> holding;
  uint64_t holding_length = 0;
  for (std::size_t b = 0; b < blocks.size() && blocks[b].start <= start; ++b) {
    const IrBlockSpanV0& block = blocks[b];
    if (block.open_end <= start && end <= block.close_start &&
        (!holding || block.close_start - block.open_end < holding_length)) {
      holding = b;
      holding_length = block.close_start - block.open_end;
    }
  }
  const auto index = [](std::optional<std::size_t> at) {
    return at ? std::optional<IrBlockIndexV0>(static_cast<IrBlockIndexV0>(*at)) : std::nullopt;
  };
  return {.block = exact           ? index(exact)
                   : starts_inside ? index(inside)
                                   : std::nullopt,
          .enclosing_block = index(holding)};
}

/// Whether the first occurrence of `needle` in `text` at or after `from`
/// (as `find_text_from` finds it) is at `at`. Printing finds a child so; it
/// usually stands a few bytes on from where the one before ended, so the
/// bytes before it are tried in place.
inline bool found_first_at(std::string_view text, std::string_view needle, uint64_t from,
                           uint64_t at) {
  // A child's text is read from the very bytes it stands on: those are
  // equal without comparing them.
  if (at < from || at > text.size() || needle.size() > text.size() - at ||
      (text.data() + at != needle.data() && text.compare(at, needle.size(), needle) != 0)) {
    return false;
  }
  if (needle.empty()) return at == from;
  for (uint64_t earlier = from; earlier < at; ++earlier) {
    if (text[earlier] == needle.front() && needle.size() <= text.size() - earlier &&
        text.compare(earlier, needle.size(), needle) == 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool owns_block_on_its_span(const TransformIrV0& ir, const IrNodeV0& node) {
  if (!node.block_index || *node.block_index >= ir.block_spans.size()) return false;
  const IrBlockSpanV0& block = ir.block_spans[*node.block_index];
  return block.start == node.start && block.close_end == node.end;
}

namespace {

// The parts of a clean fragment but its nodes' own places: read cleanly in
// `language`, its blocks well formed in its text, and its roots rules or
// at-rules each ending in its own block, with only white space around them.
bool reads_cleanly(const TransformIrV0& fragment, std::string_view language) {
  return fragment.language == language && fragment.source_parses_cleanly &&
         fragment.parse_error_count == 0 && fragment.parse_error_spans.empty() &&
         !fragment.roots.empty();
}

bool has_blocks_in_its_text(const TransformIrV0& fragment) {
  return std::ranges::all_of(fragment.block_spans, [&](const IrBlockSpanV0& block) {
    return block.start <= block.open_start && block.open_start <= block.open_end &&
           block.open_end <= block.close_start && block.close_start <= block.close_end &&
           block.close_end <= fragment.source.size();
  });
}

bool has_blank_separated_statement_roots(const TransformIrV0& fragment) {
  const std::string_view text = fragment.source;
  uint64_t cursor = 0;
  for (const IrNodeIdV0 id : fragment.roots) {
    if (id >= fragment.nodes.size()) return false;
    const IrNodeV0& root = fragment.nodes[id];
    if (root.parent || root.start < cursor || root.end > text.size() ||
        !is_ascii_blank(text.substr(cursor, root.start - cursor)) ||
        (root.kind != IrNodeKindV0::Rule && root.kind != IrNodeKindV0::AtRule) ||
        !owns_block_on_its_span(fragment, root)) {
      return false;
    }
    cursor = root.end;
  }
  return is_ascii_blank(text.substr(cursor));
}

// What a node of a fragment must keep within, read once for all its nodes:
// the walks write through pointers the compiler cannot tell apart from the
// fragment's own sizes.
struct FragmentBounds {
  explicit FragmentBounds(const TransformIrV0& fragment)
      : text(fragment.source), blocks(fragment.block_spans.size()),
        child_ids(fragment.child_ids.size()) {}
  std::string_view text;
  std::size_t blocks;
  std::size_t child_ids;
};

// Whether `node`, the node at `at` of a fragment, has a place of its own:
// its id its index, not deleted, on a span of the text, its blocks among
// the fragment's and its children among its child ids.
inline bool has_own_place(const FragmentBounds& bounds, const IrNodeV0& node, std::size_t at) {
  return node.id == at && !node.deleted && is_text_range(bounds.text, node.start, node.end) &&
         (!node.block_index || *node.block_index < bounds.blocks) &&
         (!node.enclosing_block_index || *node.enclosing_block_index < bounds.blocks) &&
         node.child_list.first + uint64_t{node.child_list.count} <= bounds.child_ids;
}

// Whether printing finds `child`'s text first at its own place in
// `region` (the text at `region_start` of its parent's), searching on
// from `cursor`, after the end of the child before.
inline bool printing_finds(std::string_view text, uint64_t region_start, std::string_view region,
                           uint64_t cursor, const IrNodeV0& child) {
  return child.start >= region_start && child.end <= region_start + region.size() &&
         zavel_syntax::utf8::is_boundary(region, cursor) &&
         found_first_at(region,
                        std::string_view(text.data() + child.start, child.end - child.start),
                        cursor, child.start - region_start);
}

}  // namespace

bool is_clean_fragment(const TransformIrV0& fragment, std::string_view language) {
  if (!reads_cleanly(fragment, language)) return false;
  const FragmentBounds bounds(fragment);
  for (std::size_t at = 0; at < fragment.nodes.size(); ++at) {
    if (!has_own_place(bounds, fragment.nodes[at], at)) return false;
  }
  return has_blocks_in_its_text(fragment) && has_blank_separated_statement_roots(fragment);
}

bool spliced_fragment_spans(const TransformIrV0& fragment, std::span<IrByteSpanV0> spans) {
  const std::string_view text = fragment.source;
  // A root's text, as the splice carries it; every other node has a parent
  // before it.
  std::size_t parentless = 0;
  for (std::size_t j = 0; j < fragment.nodes.size(); ++j) {
    const IrNodeV0& from = fragment.nodes[j];
    spans[j] = {from.start, from.end};
    if (!from.parent) {
      ++parentless;
    } else if (*from.parent >= j) {
      return false;
    }
  }
  if (parentless != fragment.roots.size()) return false;
  // A root's children are searched for in the text it carries, as printing
  // searches for them.
  for (std::size_t r = 0; r < fragment.roots.size(); ++r) {
    spans[fragment.roots[r]] = spliced_root_text_span(fragment, fragment.roots, r);
  }
  for (std::size_t j = 0; j < fragment.nodes.size(); ++j) {
    const auto [start, end] = spans[j];
    // The spans lie in the text: a clean fragment's nodes do, and the roots'
    // texts run between their starts.
    const std::string_view region(text.data() + start, end - start);
    const std::span<const IrNodeIdV0> originals = node_children(fragment, fragment.nodes[j]);
    uint64_t cursor = 0;
    for (std::size_t c = 0; c < originals.size(); ++c) {
      const IrNodeIdV0 child = originals[c];
      if (child <= j || child >= fragment.nodes.size() || (c > 0 && child <= originals[c - 1])) {
        return false;
      }
      const IrNodeV0& inner = fragment.nodes[child];
      if (inner.parent != j || !printing_finds(text, start, region, cursor, inner)) {
        return false;
      }
      cursor = inner.end - start;
    }
  }
  for (const IrNodeIdV0 root : fragment.roots) {
    spans[root] = {fragment.nodes[root].start, fragment.nodes[root].end};
  }
  return true;
}

bool CleanFragmentWalk::walk(const TransformIrV0& fragment, std::string_view language,
                             std::span<IrByteSpanV0> spans) {
  closed_ = 0;
  if (!reads_cleanly(fragment, language) || !has_blocks_in_its_text(fragment) ||
      !has_blank_separated_statement_roots(fragment)) {
    return false;
  }
  const std::string_view text = fragment.source;
  const std::size_t size = fragment.nodes.size();
  const IrNodeV0* const nodes = fragment.nodes.data();
  const IrNodeIdV0* const child_ids = fragment.child_ids.data();
  const std::span<const IrNodeIdV0> roots = fragment.roots;
  if (open_.size() < size) {
    open_.resize(size);
    closing_.resize(size);
  }
  const FragmentBounds bounds(fragment);
  Open* const open = open_.data();
  IrNodeIdV0* const closing = closing_.data();
  std::size_t closed = 0;
  // The walk a copy takes: each node, then its children's subtrees; the
  // node it visits next is the next child of the innermost open node, or,
  // with none open, the next root. Each must be the next in the list.
  std::size_t depth = 0;
  std::size_t next_root = 0;
  for (std::size_t j = 0; j < size; ++j) {
    const IrNodeV0& node = nodes[j];
    if (!has_own_place(bounds, node, j)) return false;
    while (depth > 0 && open[depth - 1].next == open[depth - 1].end) {
      const Open& done = open[--depth];
      if (done.next != done.begin) closing[closed++] = done.id;
    }
    IrByteSpanV0 span{node.start, node.end};  // where its children are searched for
    if (depth == 0) {
      // A root: the roots are apart, so in document order unless two share
      // an empty span.
      if (next_root == roots.size() || roots[next_root] != j ||
          (next_root > 0 && node.start == nodes[roots[next_root - 1]].start &&
           node.order_key < nodes[roots[next_root - 1]].order_key)) {
        return false;
      }
      // Its children are searched for in the text it carries, as printing
      // searches for them.
      span = spliced_root_text_span(fragment, roots, next_root);
      ++next_root;
    } else {
      Open& parent = open[depth - 1];
      const std::string_view region(text.data() + parent.span.first,
                                    parent.span.second - parent.span.first);
      if (*parent.next != j || node.parent != parent.id ||
          (parent.next != parent.begin &&
           std::pair(node.start, node.order_key) < std::pair(parent.last_start, parent.last_key)) ||
          !printing_finds(text, parent.span.first, region, parent.cursor, node)) {
        return false;
      }
      ++parent.next;
      parent.cursor = node.end - parent.span.first;
      parent.last_start = node.start;
      parent.last_key = node.order_key;
    }
    // Every copy stands on its own span.
    spans[j] = {node.start, node.end};
    const IrNodeIdV0* const children = child_ids + node.child_list.first;
    open[depth++] = {.id = static_cast<IrNodeIdV0>(j),
                     .begin = children,
                     .next = children,
                     .end = children + node.child_list.count,
                     .span = span};
  }
  for (; depth > 0; --depth) {
    const Open& done = open[depth - 1];
    if (done.next != done.end) return false;
    if (done.next != done.begin) closing[closed++] = done.id;
  }
  closed_ = closed;
  return next_root == roots.size();
}

bool prints_in_order(const TransformIrV0& ir, std::span<const IrNodeIdV0> list, uint64_t start,
                     uint64_t end) {
  uint64_t reached = start;
  const IrNodeV0* previous = nullptr;
  for (const IrNodeIdV0 id : list) {
    if (id >= ir.nodes.size()) return false;
    const IrNodeV0& node = ir.nodes[id];
    if (previous != nullptr &&
        std::pair(node.start, node.order_key) < std::pair(previous->start, previous->order_key)) {
      return false;
    }
    const bool twin = previous != nullptr && previous->start < previous->end &&
                      previous->start == node.start && previous->end == node.end;
    if ((!twin && node.start < reached) || node.end > end || node.start < start) return false;
    reached = std::max(reached, node.end);
    previous = &node;
  }
  return true;
}

std::optional<IrBlockIndexV0> SplicedBlockMap::index_of(const IrBlockSpanV0& block) {
  const std::span<const IrBlockSpanV0> blocks = blocks_;
  // Most often the next block: a fragment's blocks stand one after another.
  if (last_found_ + 1 < blocks.size() && blocks[last_found_ + 1] == block) {
    return static_cast<IrBlockIndexV0>(++last_found_);
  }
  constexpr std::size_t NEAR_BLOCKS = 8;
  std::size_t at = last_found_;
  const std::size_t near = std::min(blocks.size(), at + NEAR_BLOCKS);
  if (at < blocks.size() && (at == 0 || blocks[at - 1] < block)) {
    while (at < near && blocks[at] < block) ++at;
  }
  if (at == near || (at > 0 && !(blocks[at - 1] < block)) ||
      (at < blocks.size() && blocks[at] < block)) {
    at = static_cast<std::size_t>(std::ranges::lower_bound(blocks, block) - blocks.begin());
  }
  if (at == blocks.size() || blocks[at] != block) return std::nullopt;
  last_found_ = at;
  return static_cast<IrBlockIndexV0>(at);
}

std::size_t SplicedBlockMap::first_block_from(uint64_t offset) {
  const std::span<const IrBlockSpanV0> blocks = blocks_;
  constexpr std::size_t NEAR_BLOCKS = 8;
  std::size_t at = std::min(from_hint_, blocks.size());
  if (at > 0 && blocks[at - 1].start >= offset) {
    at = static_cast<std::size_t>(
        std::ranges::lower_bound(blocks.first(at), offset, {}, &IrBlockSpanV0::start) -
        blocks.begin());
  } else {
    const std::size_t near = std::min(blocks.size(), at + NEAR_BLOCKS);
    while (at < near && blocks[at].start < offset) ++at;
    if (at == near && at < blocks.size() && blocks[at].start < offset) {
      at = static_cast<std::size_t>(
          std::ranges::lower_bound(blocks.subspan(at), offset, {}, &IrBlockSpanV0::start) -
          blocks.begin());
    }
  }
  return from_hint_ = at;
}

std::optional<SplicedBlockMap> SplicedBlockMap::make(std::span<const IrBlockSpanV0> old_blocks,
                                                     uint64_t source_size,
                                                     std::span<const IrByteSpanV0> anchors,
                                                     std::span<const CleanSpliceBlocksV0> splices,
                                                     std::span<const int64_t> shift_after,
                                                     std::span<const IrBlockSpanV0> blocks) {
  if (blocks.size() > UINT32_MAX) return std::nullopt;
  SplicedBlockMap map(blocks, splices);
  map.kept_.resize(old_blocks.size());
  map.moved_.resize(old_blocks.size());
  map.meets_changed_block_.resize(splices.size());
  AnchorSearch search(anchors);
  AnchorSearch open_search(anchors);
  AnchorSearch end_search(anchors);
  for (std::size_t b = 0; b < old_blocks.size(); ++b) {
    const IrBlockSpanV0& block = old_blocks[b];
    if (block.start > block.close_end || block.close_end > source_size) return std::nullopt;
    const std::size_t lo = search.first_ending_after(block.start);
    const std::size_t hi = end_search.first_from(block.close_end);
    if (hi == lo + 1 && anchors[lo].first <= block.start && block.close_end <= anchors[lo].second) {
      continue;  // printed no more
    }
    IrBlockSpanV0 printed_block{search.moved(block.start, shift_after),
                                open_search.moved(block.open_start, shift_after),
                                open_search.moved(block.open_end, shift_after),
                                end_search.moved(block.close_start, shift_after),
                                end_search.moved(block.close_end, shift_after)};
    bool changed = false;
    bool placed = true;
    for (std::size_t k = lo; k < hi; ++k) {
      const IrByteSpanV0 anchor = anchors[k];
      if (block.open_end <= anchor.first && anchor.second <= block.close_start) continue;
      changed = true;
      map.meets_changed_block_[k] = true;
      const std::span<const IrBlockSpanV0> own = splices[k].fragment->block_spans;
      if (own.empty() || block.start > anchor.first) {
        placed = false;
        continue;
      }
      const uint64_t at = splices[k].printed_at;
      if (anchor.first <= block.open_start && block.open_end <= anchor.second) {
        const IrBlockSpanV0& first_open =
            *std::ranges::min_element(own, {}, &IrBlockSpanV0::open_start);
        printed_block.open_start = at + first_open.open_start;
        printed_block.open_end = at + first_open.open_end;
      }
      if (anchor.first <= block.close_start && block.close_end <= anchor.second) {
        const IrBlockSpanV0& last_close =
            *std::ranges::max_element(own, {}, &IrBlockSpanV0::close_end);
        printed_block.close_start = at + last_close.close_start;
        printed_block.close_end = at + last_close.close_end;
      }
    }
    if (!placed) continue;
    map.moved_[b] = map.index_of(printed_block);
    if (!changed) {
      if (!map.moved_[b]) return std::nullopt;
      map.kept_[b] = map.moved_[b];
    }
  }
  return map;
}

void SplicedBlockMap::place_copies(std::size_t k, std::span<const IrByteSpanV0> final_spans,
                                   std::span<lowering::IrBlockIndicesV0> indices,
                                   std::vector<std::size_t>& searched) {
  const std::span<const IrBlockSpanV0> blocks = blocks_;
  const CleanSpliceBlocksV0& splice = splices_[k];
  const TransformIrV0& fragment = *splice.fragment;
  const uint64_t at = splice.printed_at;
  const uint64_t end = at + fragment.source.size();
  // The blocks of the fragment's rules, each within one root, and where
  // they stand in the printed text; the printed text has no other block
  // inside the fragment's.
  std::vector<std::optional<IrBlockIndexV0>>& placed = placed_;
  placed.assign(fragment.block_spans.size(), std::nullopt);
  std::size_t inside = 0;
  bool known = !meets_changed_block_[k];
  for (std::size_t b = 0; b < fragment.block_spans.size() && known; ++b) {
    const IrBlockSpanV0& block = fragment.block_spans[b];
    const auto root = std::ranges::upper_bound(
        fragment.roots, block.start, {}, [&](IrNodeIdV0 id) { return fragment.nodes[id].start; });
    if (root == fragment.roots.begin() || fragment.nodes[*(root - 1)].end < block.close_end) {
      continue;
    }
    placed[b] = index_of({at + block.start, at + block.open_start, at + block.open_end,
                          at + block.close_start, at + block.close_end});
    known = placed[b].has_value();
    ++inside;
  }
  std::size_t printed_inside = 0;
  for (auto block = blocks.begin() + static_cast<std::ptrdiff_t>(first_block_from(at));
       known && block != blocks.end() && block->start < end; ++block) {
    known = block->close_end <= end;
    ++printed_inside;
  }
  known = known && printed_inside == inside;
  std::optional<IrBlockIndexV0> around;
  known = known && carry_old(splice.anchor_enclosing_block, moved_, around);
  for (std::size_t j = 0; j < fragment.nodes.size(); ++j) {
    const IrNodeV0& from = fragment.nodes[j];
    const auto [start, stop] = final_spans[j];
    if (start == stop) continue;
    if (!known) {
      searched.push_back(j);
      continue;
    }
    const auto own = [&](std::optional<IrBlockIndexV0> index) {
      return index ? placed[*index] : std::nullopt;
    };
    lowering::IrBlockIndicesV0& chosen = indices[j];
    chosen.enclosing_block = from.enclosing_block_index && own(from.enclosing_block_index)
                                 ? own(from.enclosing_block_index)
                                 : around;
    // Every copy stands on its own span: a block it owns outside every root
    // is none of the printed text's.
    if (from.block_index && !own(from.block_index)) {
      searched.push_back(j);
      continue;
    }
    chosen.block = own(from.block_index);
  }
}

void search_block_indices(std::span<const IrByteSpanV0> spans,
                          std::span<const IrBlockSpanV0> blocks,
                          std::span<lowering::IrBlockIndicesV0> indices) {
  // A few spans are tested against the blocks that can hold them: the
  // batched search sorts every block first, which costs as much as a few
  // dozen such tests.
  constexpr std::size_t MOST_DIRECT_SEARCHES = 32;
  if (spans.size() <= MOST_DIRECT_SEARCHES) {
    for (std::size_t at = 0; at < spans.size(); ++at) {
      indices[at] = block_indices_by_testing_each(spans[at], blocks);
    }
    return;
  }
  const std::vector<lowering::IrBlockIndicesV0> found =
      lowering::block_indices_for_spans(spans, blocks);
  std::ranges::copy(found, indices.begin());
}

}  // namespace zavel_transform_cst::transform_ir
