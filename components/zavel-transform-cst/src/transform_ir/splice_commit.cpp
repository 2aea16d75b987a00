#include "zavel-transform-cst/src/transform_ir/splice_commit.hpp"

#include "base/src/saturating.hpp"
#include "zavel-transform-cst/src/transform_ir/clean_splice.hpp"
#include "zavel-transform-cst/src/transform_ir/sealed_metadata_refresh.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace zavel_transform_cst::transform_ir {
namespace {

/// What the commit knows of one splice before it writes.
struct Splice {
  IrNodeIdV0 first_copy = 0;           // the id of the copy of the fragment's first node
  uint64_t first_key = 0;              // the order key of that copy
  std::optional<IrNodeIdV0> parent{};  // the anchor's
  std::size_t roots_from = 0;          // where the ids of its roots' copies start in `root_copies`
  uint64_t printed_end = 0;            // where its fragment's text ends in the printed text
};

/// Reserves `size` elements for `array`, a fresh vector, asking the kernel
/// to back what it can of them with huge pages. The arrays the commit writes
/// anew run to tens of megabytes on large sheets: the first time their
/// memory is written it costs a fault per 4 KiB on ordinary pages, which
/// outweighed the writing itself, and every pass over them misses the TLB
/// less on huge ones. The advice changes no contents, and a kernel that
/// declines it leaves ordinary pages.
template <class T> void reserve_on_huge_pages(std::vector<T>& array, std::size_t size) {
  array.reserve(size);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(array.data());
  const std::uintptr_t end = begin + array.capacity() * sizeof(T);
  // Only whole huge pages inside the block: advice spilling past it would
  // reach memory the allocator hands to others.
  const std::uintptr_t first = (begin + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
  const std::uintptr_t last = end & ~(HUGE_PAGE - 1);
  if (last > first) {
    // Advice only: on failure the pages are ordinary ones.
    static_cast<void>(madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE));
  }
#endif
}

/// What the node pass learns of a node and the steps after it read again,
/// side by side: the pass reads a node's and its parent's.
struct NodeFacts {
  uint32_t anchor_of = 0;  // the splice + 1 whose anchor it is, or 0
  uint32_t hidden_in = 0;  // the splice + 1 of the anchor at or above it, or 0
  uint32_t parent = 0;     // the parent + 1, or 0
  uint32_t below = 0;      // the anchors below it
  bool places = false;     // whether a declaration below it is placed
};

}  // namespace

bool commit_clean_splices_in_place(TransformIrV0& ir, std::span<const IrRootSpliceV0> splices,
                                   const IrParsedTextV0* parsed) {
  const std::string_view source = ir.source;
  const std::size_t count = ir.nodes.size();
  if (splices.empty() || parsed == nullptr || !reads_blocks_by_braces(ir.language) ||
      parsed->language != ir.language || !ir.source_parses_cleanly || ir.parse_error_count != 0 ||
      !ir.parse_error_spans.empty() || ir.source_len != source.size() ||
      ir.origins.size() != count || !ir.replacement_texts.empty() || !ir.producer_labels.empty() ||
      count >= UINT32_MAX) {
    return false;
  }

  // The anchors: live, apart and by start, each owning its block. The
  // copies follow the nodes, splice by splice.
  std::vector<Splice> placed(splices.size());
  std::vector<IrByteSpanV0> anchors;
  anchors.reserve(splices.size());
  std::vector<CleanSpliceBlocksV0> placements;
  placements.reserve(splices.size());
  std::vector<int64_t> shift_after;  // [k]: what splices 0..k added
  shift_after.reserve(splices.size());
  std::vector<NodeFacts> facts;
  reserve_on_huge_pages(facts, count);
  facts.resize(count);
  std::vector<uint64_t> anchor_keys(splices.size());
  uint64_t copies = 0;
  int64_t shift = 0;
  constexpr std::size_t LINE = 64;
  for (std::size_t k = 0; k < splices.size(); ++k) {
    // The anchors lie apart in the node array, and each fragment apart in
    // the heap: both are asked for a few splices ahead (in the loop itself,
    // as GCC drops a call to a function that only prefetches, taking it for
    // one without effects).
    constexpr std::size_t ANCHORS_AHEAD = 8;
    if (k + ANCHORS_AHEAD < splices.size()) {
      const IrRootSpliceV0& ahead = splices[k + ANCHORS_AHEAD];
      if (ahead.anchor < count) __builtin_prefetch(&ir.nodes[ahead.anchor]);
      const char* const fields = reinterpret_cast<const char*>(ahead.fragment);
      for (std::size_t at = 0; at < sizeof(TransformIrV0); at += LINE) {
        __builtin_prefetch(fields + at);
      }
    }
    const IrRootSpliceV0& splice = splices[k];
    if (splice.anchor >= count || splice.fragment == nullptr) return false;
    const TransformIrV0& fragment = *splice.fragment;
    const IrNodeV0& anchor = ir.nodes[splice.anchor];
    if (anchor.deleted || anchor.id != splice.anchor || anchor.start >= anchor.end ||
        anchor.end > source.size() || (!anchors.empty() && anchor.start < anchors.back().second) ||
        !owns_block_on_its_span(ir, anchor)) {
      return false;
    }
    placed[k] = {.first_copy = count + copies,
                 .parent = anchor.parent,
                 .printed_end = static_cast<uint64_t>(static_cast<int64_t>(anchor.start) + shift) +
                                fragment.source.size()};
    anchor_keys[k] = anchor.order_key;
    facts[splice.anchor].anchor_of = static_cast<uint32_t>(k + 1);
    anchors.emplace_back(anchor.start, anchor.end);
    placements.push_back(
        {.fragment = &fragment,
         .printed_at = static_cast<uint64_t>(static_cast<int64_t>(anchor.start) + shift),
         .anchor_enclosing_block = anchor.enclosing_block_index});
    shift += static_cast<int64_t>(fragment.source.size()) -
             static_cast<int64_t>(anchor.end - anchor.start);
    shift_after.push_back(shift);
    copies += fragment.nodes.size();
  }
  // The printed text's blocks, which the caller parsed (the text is checked
  // to be theirs once the fragments are).
  const std::span<const IrBlockSpanV0> blocks = parsed->block_spans;
  std::optional<SplicedBlockMap> block_map = SplicedBlockMap::make(
      ir.block_spans, source.size(), anchors, placements, shift_after, blocks);
  if (!block_map) return false;

  // Each splice opens as many keys just before its anchor's as it copies:
  // a key moves up by the copies of every anchor at or below it.
  std::vector<std::size_t> by_key(splices.size());
  for (std::size_t k = 0; k < by_key.size(); ++k) by_key[k] = k;
  // Anchors by start mostly come by key already.
  const auto key_of = [&](std::size_t k) { return anchor_keys[k]; };
  if (!std::ranges::is_sorted(by_key, {}, key_of)) std::ranges::sort(by_key, {}, key_of);
  std::vector<uint64_t> keys;
  keys.reserve(by_key.size());
  std::vector<uint64_t> key_shifts{0};  // [j]: the copies of the j lowest anchors
  key_shifts.reserve(by_key.size() + 1);
  for (const std::size_t k : by_key) {
    placed[k].first_key = anchor_keys[k] + key_shifts.back();
    keys.push_back(anchor_keys[k]);
    key_shifts.push_back(key_shifts.back() + splices[k].fragment->nodes.size());
  }

  // One pass over the nodes: each is one a commit accepts and printing
  // walks as the source reads, and is written as materialising leaves it:
  // moved by what the splices before it added, or, below an anchor, hidden
  // where the anchor's fragment ends; its blocks carried, or searched for
  // below.
  std::vector<IrNodeV0> nodes;
  reserve_on_huge_pages(nodes, count + copies);
  std::vector<NodeTextOriginV0> origins;
  reserve_on_huge_pages(origins, count + copies);
  struct Holder {
    IrNodeIdV0 id = 0;
    std::size_t around = 0;  // the anchors inside it
  };
  std::vector<Holder> holders;
  std::vector<IrNodeIdV0> searched;
  AnchorSearch search(anchors);
  AnchorSearch end_search(anchors);
  uint64_t listed = 0;
  uint64_t parented = 0;
  uint64_t hidden_count = 0;
  std::size_t ancestors = 0;  // the nodes with an anchor below them
  std::size_t next_key = 0;   // the first anchor key above the node's
  // The sizes the loop checks against, read once: the loop writes through
  // other vectors, which the compiler cannot tell apart from these.
  const IrNodeV0* const old_nodes = ir.nodes.data();
  const std::size_t old_blocks = ir.block_spans.size();
  const IrNodeIdV0* const old_child_ids = ir.child_ids.data();
  const std::size_t old_child_count = ir.child_ids.size();
  const std::size_t key_count = keys.size();
  for (std::size_t id = 0; id < count; ++id) {
    const IrNodeV0& node = old_nodes[id];
    const auto* origin = std::get_if<OriginalTextOriginV0>(&ir.origins[id]);
    if (node.id != id || node.deleted || node.dirty || node.replacement_index ||
        node.origin != id || origin == nullptr || origin->start != node.start ||
        origin->end != node.end || !is_text_range(source, node.start, node.end) ||
        (id > 0 && node.order_key <= old_nodes[id - 1].order_key) ||
        (node.block_index && *node.block_index >= old_blocks) ||
        (node.enclosing_block_index && *node.enclosing_block_index >= old_blocks) ||
        node.child_list.first + uint64_t{node.child_list.count} > old_child_count) {
      return false;
    }
    NodeFacts& fact = facts[id];
    uint32_t under = fact.anchor_of;
    bool placed_here = false;
    if (node.parent) {
      const IrNodeIdV0 parent = *node.parent;
      if (parent >= id) return false;
      ++parented;
      fact.parent = static_cast<uint32_t>(parent + 1);
      // The nodes around an anchor are its ancestors, each around as many
      // as lie below it: counted here, while the anchor's facts are at hand.
      if (fact.anchor_of != 0) {
        for (uint32_t up = fact.parent; up != 0; up = facts[up - 1].parent) {
          if (facts[up - 1].below++ == 0) ++ancestors;
        }
      }
      const NodeFacts& above = facts[parent];
      if (under == 0) {
        under = above.hidden_in;
      } else if (above.hidden_in != 0) {
        return false;  // an anchor below another
      }
      placed_here = above.places;
    }
    // A deleted anchor is not asked to be placed.
    if (node.kind == IrNodeKindV0::Declaration && !placed_here && fact.anchor_of == 0) return false;
    // A declaration below a rule, at-rule or selector is placed, as a commit
    // asks of every declaration.
    fact.places = placed_here || node.kind == IrNodeKindV0::Rule ||
                  node.kind == IrNodeKindV0::AtRule || node.kind == IrNodeKindV0::Selector;
    fact.hidden_in = under;
    // Each child names its parent and is listed once: after the one before.
    const std::span<const IrNodeIdV0> children(old_child_ids + node.child_list.first,
                                               node.child_list.count);
    const IrNodeV0* previous = nullptr;
    for (const IrNodeIdV0 child : children) {
      if (child >= count) return false;
      const IrNodeV0& next = old_nodes[child];
      if (next.parent != id ||
          (previous != nullptr && std::pair(next.start, next.order_key) <=
                                      std::pair(previous->start, previous->order_key))) {
        return false;
      }
      previous = &next;
    }
    listed += children.size();
    IrByteSpanV0 span;
    lowering::IrBlockIndicesV0 indices;
    if (under != 0) {
      const uint64_t at = placed[under - 1].printed_end;
      span = {at, at};
      ++hidden_count;
    } else {
      if (!prints_in_order(ir, children, node.start, node.end)) return false;
      // No visible node inside an anchor, and one around anchors only as
      // their ancestor, owning a block whose body holds them.
      const std::size_t lo = search.first_ending_after(node.start);
      if (node.start == node.end) {
        if (lo < anchors.size() && anchors[lo].first <= node.start) return false;
      } else if (const std::size_t hi = search.first_from(node.end); hi > lo) {
        if (anchors[lo].first <= node.start || anchors[hi - 1].second > node.end ||
            !owns_block_on_its_span(ir, node)) {
          return false;
        }
        const IrBlockSpanV0& block = ir.block_spans[*node.block_index];
        if (anchors[lo].first < block.open_end || anchors[hi - 1].second > block.close_start) {
          return false;
        }
        holders.push_back({id, hi - lo});
      }
      span = {search.moved(node.start, shift_after), end_search.moved(node.end, shift_after)};
      // An empty span is placed in no block.
      if (node.start != node.end && !block_map->carry(node, indices)) searched.push_back(id);
    }
    while (next_key < key_count && keys[next_key] <= node.order_key) ++next_key;
    nodes.push_back({.parent = node.parent,
                     .child_list = node.child_list,
                     .id = id,
                     .start = span.first,
                     .end = span.second,
                     .origin = id,
                     .order_key = node.order_key + key_shifts[next_key],
                     .block_index = indices.block,
                     .enclosing_block_index = indices.enclosing_block,
                     .deleted = under != 0,
                     .kind = node.kind});
    origins.emplace_back(OriginalTextOriginV0{.start = span.first, .end = span.second});
  }
  // Every node listed once by its parent, every other one a root, the roots
  // in order.
  if (listed != parented || ir.roots.size() != count - parented ||
      !prints_in_order(ir, ir.roots, 0, source.size())) {
    return false;
  }
  const IrNodeV0* before = nullptr;
  for (const IrNodeIdV0 root : ir.roots) {
    const IrNodeV0& node = ir.nodes[root];
    if (node.parent || (before != nullptr && std::pair(node.start, node.order_key) <=
                                                 std::pair(before->start, before->order_key))) {
      return false;
    }
    before = &node;
  }
  if (ancestors != holders.size()) return false;
  for (const Holder& holder : holders) {
    if (facts[holder.id].below != holder.around) return false;
  }

  // One pass over the fragments: each clean, listed as a copy walks it, its
  // copies where printing finds them, each written where its fragment's
  // text printed, with their child lists written as the copy writes them (a
  // node's once its subtree is copied).
  const std::size_t child_base = ir.child_ids.size();
  std::vector<IrNodeIdV0> added_child_ids;
  added_child_ids.reserve(copies + splices.size());
  CleanFragmentWalk walk;
  // The roots' copies, splice by splice: relinking them into the anchors'
  // lists then reads no fragment again.
  std::vector<IrNodeIdV0> root_copies;
  root_copies.reserve(splices.size() + 1);
  std::vector<IrByteSpanV0> final_spans;
  std::vector<lowering::IrBlockIndicesV0> copy_indices;
  std::vector<std::size_t> searched_copies;
  std::string printed;
  printed.reserve(static_cast<std::size_t>(static_cast<int64_t>(source.size()) + shift));
  uint64_t copied = 0;
  // Each fragment is allocated apart: the first bytes of each table the
  // walk reads are asked for a few fragments ahead, which would otherwise
  // wait on a cache miss per table.
  constexpr std::size_t PREFETCH_AHEAD = 4;
  constexpr std::size_t MOST_NODE_BYTES = 32 * LINE;
  for (std::size_t k = 0; k < splices.size(); ++k) {
    for (std::size_t ahead = k == 0 ? 0 : k + PREFETCH_AHEAD;
         ahead <= k + PREFETCH_AHEAD && ahead < splices.size(); ++ahead) {
      const TransformIrV0& next = *splices[ahead].fragment;
      const char* const nodes = reinterpret_cast<const char*>(next.nodes.data());
      const std::size_t node_bytes =
          std::min(next.nodes.size() * sizeof(IrNodeV0), MOST_NODE_BYTES);
      for (std::size_t at = 0; at < node_bytes; at += LINE) __builtin_prefetch(nodes + at);
      __builtin_prefetch(next.source.data());
      __builtin_prefetch(next.roots.data());
      __builtin_prefetch(next.child_ids.data());
      __builtin_prefetch(next.block_spans.data());
    }
    const TransformIrV0& fragment = *splices[k].fragment;
    const Splice& splice = placed[k];
    const std::size_t size = fragment.nodes.size();
    final_spans.resize(size);
    if (!walk.walk(fragment, ir.language, final_spans)) return false;
    placed[k].roots_from = root_copies.size();
    for (const IrNodeIdV0 root : fragment.roots) root_copies.push_back(splice.first_copy + root);
    printed.append(source, copied, anchors[k].first - copied);
    printed += fragment.source;
    copied = anchors[k].second;
    const uint64_t at = placements[k].printed_at;
    for (IrByteSpanV0& span : final_spans) span = {at + span.first, at + span.second};
    copy_indices.assign(size, {});
    searched_copies.clear();
    block_map->place_copies(k, final_spans, copy_indices, searched_copies);
    for (std::size_t j = 0; j < size; ++j) {
      const IrNodeV0& from = fragment.nodes[j];
      const IrNodeIdV0 id = splice.first_copy + j;
      nodes.push_back(
          {.parent = from.parent ? std::optional(splice.first_copy + *from.parent) : splice.parent,
           .id = id,
           .start = final_spans[j].first,
           .end = final_spans[j].second,
           .origin = id,
           .order_key = splice.first_key + j,
           .block_index = copy_indices[j].block,
           .enclosing_block_index = copy_indices[j].enclosing_block,
           .kind = from.kind});
      origins.emplace_back(
          OriginalTextOriginV0{.start = final_spans[j].first, .end = final_spans[j].second});
    }
    for (const std::size_t j : searched_copies) searched.push_back(splice.first_copy + j);
    // A node's child list is written once its subtree is copied.
    for (const IrNodeIdV0 done : walk.closing()) {
      const std::span<const IrNodeIdV0> children = node_children(fragment, fragment.nodes[done]);
      nodes[splice.first_copy + done].child_list = {
          static_cast<uint32_t>(child_base + added_child_ids.size()),
          static_cast<uint32_t>(children.size())};
      const std::size_t from = added_child_ids.size();
      added_child_ids.resize(from + children.size());
      for (std::size_t c = 0; c < children.size(); ++c) {
        added_child_ids[from + c] = splice.first_copy + children[c];
      }
    }
    if (child_base + added_child_ids.size() > UINT32_MAX) return false;
  }
  printed.append(source, copied);
  if (printed != parsed->text) return false;

  // The lists that hold anchors, each written again once with the copies'
  // roots just before their anchor, as the splice links them. A list holds
  // its anchors by start, as the splices come: the splices grouped by list
  // meet them in one walk of it.
  std::vector<std::size_t> by_list(splices.size());
  for (std::size_t k = 0; k < by_list.size(); ++k) by_list[k] = k;
  const auto list_of = [&](std::size_t k) { return placed[k].parent; };
  // Anchors by start mostly come with their parents in order already.
  if (!std::ranges::is_sorted(by_list, {}, list_of)) {
    std::ranges::stable_sort(by_list, {}, list_of);
  }
  std::optional<std::vector<IrNodeIdV0>> roots;
  std::vector<IrNodeIdV0> rebuilt;
  for (std::size_t from = 0; from < by_list.size();) {
    const std::optional<IrNodeIdV0> parent = placed[by_list[from]].parent;
    std::size_t to = from;
    while (to < by_list.size() && placed[by_list[to]].parent == parent) ++to;
    const std::span<const IrNodeIdV0> old =
        parent ? node_children(ir, ir.nodes[*parent]) : std::span<const IrNodeIdV0>(ir.roots);
    rebuilt.clear();
    rebuilt.reserve(old.size() + root_copies.size());
    std::size_t next = from;
    for (const IrNodeIdV0 id : old) {
      if (next < to && splices[by_list[next]].anchor == id) {
        const std::size_t k = by_list[next++];
        const std::size_t end =
            k + 1 < placed.size() ? placed[k + 1].roots_from : root_copies.size();
        rebuilt.insert(rebuilt.end(),
                       root_copies.begin() + static_cast<std::ptrdiff_t>(placed[k].roots_from),
                       root_copies.begin() + static_cast<std::ptrdiff_t>(end));
      }
      rebuilt.push_back(id);
    }
    if (next != to) return false;  // an anchor its list does not hold in order
    from = to;
    if (!parent) {
      roots = rebuilt;
      continue;
    }
    if (child_base + added_child_ids.size() + rebuilt.size() > UINT32_MAX) return false;
    nodes[*parent].child_list = {static_cast<uint32_t>(child_base + added_child_ids.size()),
                                 static_cast<uint32_t>(rebuilt.size())};
    added_child_ids.insert(added_child_ids.end(), rebuilt.begin(), rebuilt.end());
  }

  // Nothing can fail from here on.
  std::vector<IrByteSpanV0> searched_spans;
  searched_spans.reserve(searched.size());
  for (const IrNodeIdV0 id : searched) searched_spans.emplace_back(nodes[id].start, nodes[id].end);
  std::vector<lowering::IrBlockIndicesV0> found(searched.size());
  search_block_indices(searched_spans, blocks, found);
  for (std::size_t at = 0; at < searched.size(); ++at) {
    nodes[searched[at]].block_index = found[at].block;
    nodes[searched[at]].enclosing_block_index = found[at].enclosing_block;
  }
  ir.nodes = std::move(nodes);
  ir.origins = std::move(origins);
  ir.child_ids.insert(ir.child_ids.end(), added_child_ids.begin(), added_child_ids.end());
  if (roots) ir.roots = std::move(*roots);
  ir.block_spans.assign(blocks.begin(), blocks.end());
  ir.source_parses_cleanly = parsed->parses_cleanly;
  ir.source = std::move(printed);
  ir.source_len = ir.source.size();
  ir.revision = base::saturating_increment(ir.revision);
  ir.original_node_count = count - hidden_count + copies;
  ir.synthesized_node_count = 0;
  // A mutation a splice, and one an anchor's deletion.
  count_committed_and_materialised(2 * splices.size());
  return true;
}

}  // namespace zavel_transform_cst::transform_ir
