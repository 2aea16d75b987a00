#include "zavel-transform-cst/src/transform_ir/value_commit.hpp"

#include "base/src/saturating.hpp"
#include "zavel-transform-cst/src/transform_ir/commit.hpp"
#include "zavel-transform-cst/src/transform_ir/materialize.hpp"
#include "zavel-transform-cst/src/transform_ir/render.hpp"
#include "zavel-transform-cst/src/transform_ir/sealed_metadata_refresh.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace zavel_transform_cst::transform_ir {
namespace {

// What the node pass hands each node's children.
enum NodeFlag : uint8_t {
  UNDER_RULE = 1,   // a rule, at-rule or selector above them
  INSIDE_EDIT = 2,  // a rewritten declaration above them, so placed where printing places them
};

bool is_rule_like(IrNodeKindV0 kind) {
  return kind == IrNodeKindV0::Rule || kind == IrNodeKindV0::AtRule ||
         kind == IrNodeKindV0::Selector;
}

/// `first_ending_after` past its first step: a few more steps, then a
/// search.
[[gnu::noinline]] std::size_t first_ending_after_search(std::span<const uint64_t> ends,
                                                        std::size_t from, uint64_t offset) {
  for (const std::size_t near = std::min(ends.size(), from + 4); from < near; ++from) {
    if (ends[from] > offset) return from;
  }
  if (from == ends.size()) return from;
  return static_cast<std::size_t>(
      std::upper_bound(ends.begin() + static_cast<std::ptrdiff_t>(from), ends.end(), offset) -
      ends.begin());
}

/// The smallest `k` at or after `from` with `ends[k] > offset` (the size
/// when none). Offsets are asked mostly in ascending order and near the
/// last one, most often at `from` itself, which is tried inline.
[[gnu::always_inline]] inline std::size_t first_ending_after(std::span<const uint64_t> ends,
                                                             std::size_t from, uint64_t offset) {
  if (from < ends.size() && ends[from] > offset) return from;
  return first_ending_after_search(ends, from, offset);
}

/// Whether `offset` of `text` is no byte inside a character.
inline bool is_boundary(std::string_view text, uint64_t offset) {
  return offset == text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

/// Where `needle` first occurs in `text`, as `find_text_from(text, needle,
/// 0)` finds it, by a plain walk: both are a declaration's few bytes, too
/// few for the library's search to pay for its calls.
std::optional<uint64_t> first_occurrence(std::string_view text, std::string_view needle) {
  if (needle.empty()) return 0;
  if (needle.size() > text.size()) return std::nullopt;
  const std::size_t last = needle.size() - 1;
  for (std::size_t at = 0; at + last < text.size(); ++at) {
    if (text[at] == needle[0] && text[at + last] == needle[last] &&
        std::memcmp(text.data() + at + 1, needle.data() + 1, last) == 0) {
      return at;
    }
  }
  return std::nullopt;
}

/// Where the projection of the old text of a node on `node` onto `text` (see
/// `dirty_node_text_projection`) places its child on `child`, worked out for the common
/// case without building it: a lead before the value (`name: `) and a tail
/// after it (`;`) that `text` keeps, for a value whose own text `text` does
/// not hold. The lead then lies in the shared prefix and the tail in the
/// shared suffix, so the value's start stays and its end keeps its distance
/// from the end. None when the text keeps no such lead and tail; the
/// projection is then asked.
std::optional<IrByteSpanV0> project_kept_lead_and_tail(std::string_view source, IrByteSpanV0 node,
                                                       IrByteSpanV0 child, std::string_view text) {
  const std::string_view old_text = source.substr(node.first, node.second - node.first);
  const uint64_t lead = child.first - node.first;
  const uint64_t tail = node.second - child.second;
  if (lead + tail > text.size() || !is_boundary(text, lead) ||
      !is_boundary(text, text.size() - tail) || !text.starts_with(old_text.substr(0, lead)) ||
      !text.ends_with(old_text.substr(old_text.size() - tail))) {
    return std::nullopt;
  }
  // The suffix the projection shares is no longer than what the shared
  // prefix leaves of the shorter text; as the value's text is not found
  // again, the prefix ends inside it.
  const uint64_t shorter = std::min<uint64_t>(old_text.size(), text.size());
  uint64_t shared = lead;
  while (shared < shorter && old_text[shared] == text[shared]) ++shared;
  if (shorter - shared < tail) return std::nullopt;
  return IrByteSpanV0{lead, text.size() - tail};
}

/// Where printing places the one child of the rewritten declaration `node`
/// on `span`, a value without children on `child`, in the declaration's new
/// text `text`, as `render_dirty_node_with_children_and_spans` finds it:
/// where its own text occurs, else through the projection of the old text
/// onto the new. None when neither places it; the renderer is then asked.
std::optional<IrByteSpanV0> place_only_value(const TransformIrV0& ir, IrNodeIdV0 node,
                                             IrByteSpanV0 span, IrByteSpanV0 child,
                                             std::string_view text) {
  const std::string_view source = ir.source;
  const std::string_view own = source.substr(child.first, child.second - child.first);
  std::optional<IrByteSpanV0> placed;
  if (const std::optional<uint64_t> at = first_occurrence(text, own)) {
    placed = IrByteSpanV0{*at, *at + own.size()};
  } else if (const std::optional<IrByteSpanV0> projected =
                 project_kept_lead_and_tail(source, span, child, text)) {
    placed = projected;
  } else {
    const IrRenderResultV0<TextProjectionV0> projection =
        dirty_node_text_projection(ir, node, text);
    if (!projection) return std::nullopt;
    const std::optional<uint64_t> start =
        project_source_offset(*projection, span.first, child.first);
    const std::optional<uint64_t> end =
        project_source_offset(*projection, span.first, child.second);
    if (!start || !end) return std::nullopt;
    placed = IrByteSpanV0{*start, *end};
  }
  if (!is_text_range(text, placed->first, placed->second)) return std::nullopt;
  return placed;
}

/// The rewrites as spans of the source: each declaration's and each value's
/// (`whole_value_edit`'s), and what the rewrites before each gained.
struct EditSpans {
  /// Room for `count` rewrites, left unset: the pass writes each entry
  /// before it reads it, and zero-filling them all would cost a write of
  /// every one more.
  explicit EditSpans(std::size_t count)
      : start_storage(std::make_unique_for_overwrite<uint64_t[]>(count)),
        end_storage(std::make_unique_for_overwrite<uint64_t[]>(count)),
        value_start_storage(std::make_unique_for_overwrite<uint64_t[]>(count + 1)),
        value_end_storage(std::make_unique_for_overwrite<uint64_t[]>(count)),
        gained_storage(std::make_unique_for_overwrite<int64_t[]>(count + 1)),
        starts(start_storage.get(), count), ends(end_storage.get(), count),
        value_starts(value_start_storage.get(), count), value_ends(value_end_storage.get(), count),
        gained(gained_storage.get(), count + 1) {
    // Past the last value: no offset lies inside it.
    value_start_storage[count] = UINT64_MAX;
  }

  std::unique_ptr<uint64_t[]> start_storage;
  std::unique_ptr<uint64_t[]> end_storage;
  std::unique_ptr<uint64_t[]> value_start_storage;
  std::unique_ptr<uint64_t[]> value_end_storage;
  std::unique_ptr<int64_t[]> gained_storage;
  std::span<uint64_t> starts;        // of the declarations
  std::span<uint64_t> ends;          // of the declarations
  std::span<uint64_t> value_starts;  // of the values, one more entry past them
  std::span<uint64_t> value_ends;    // of the values
  std::span<int64_t> gained;         // [k]: by the rewrites before k; one more entry

  /// Whether a node starting at `start` and ending at `end` keeps apart
  /// from the declarations' insides and twins none of them, `from` being
  /// `first_ending_after(ends, …, start)`.
  bool keeps_apart(std::size_t from, uint64_t start, uint64_t end) const {
    // Most nodes end before the next declaration starts.
    if (from == ends.size() || starts[from] >= end) return true;
    if (starts[from] < start || (starts[from] == start && ends[from] == end)) return false;
    const std::size_t last = first_ending_after(ends, from, end);
    return last == ends.size() || starts[last] >= end;
  }

  /// Whether a declaration lies inside [`start`, `end`).
  bool any_inside(uint64_t start, uint64_t end) const {
    const auto first = std::ranges::lower_bound(starts, start);
    return first != starts.end() && ends[static_cast<std::size_t>(first - starts.begin())] <= end;
  }
};

/// A node's span before the commit, kept to put it back; a plain pair, so
/// that its table is left unset until written.
struct OldSpan {
  uint64_t start;
  uint64_t end;
};

/// A node's place as printing orders it.
struct Place {
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t order_key = 0;
};

Place place_of(const IrNodeV0& node) { return {node.start, node.end, node.order_key}; }

/// Whether `after`, the sibling listed after `before`, prints after it as
/// the renderer walks a list: in document order, from where the one before
/// ended, or on its very span (twins, which print once) when no rewrite
/// lies inside them, which the renderer would place the other twin in.
inline bool print_in_order(const Place& before, const Place& after, const EditSpans& edits) {
  if (std::pair(after.start, after.order_key) <= std::pair(before.start, before.order_key)) {
    return false;
  }
  if (after.start >= before.end) return true;
  const bool twins = before.start == after.start && before.end == after.end;
  return twins && !edits.any_inside(before.start, before.end);
}

/// Whether the subtree below `id` lists its children within the child ids,
/// each a later node naming its lister as parent: what the renderer needs to
/// walk it, checked before the node pass reaches the subtree.
bool lists_subtree_soundly(const TransformIrV0& ir, IrNodeIdV0 id) {
  std::vector<IrNodeIdV0> pending{id};
  while (!pending.empty()) {
    const IrNodeIdV0 lister = pending.back();
    pending.pop_back();
    const IrChildListV0 list = ir.nodes[lister].child_list;
    if (list.first + uint64_t{list.count} > ir.child_ids.size()) return false;
    for (uint32_t k = 0; k < list.count; ++k) {
      const IrNodeIdV0 child = ir.child_ids[list.first + k];
      if (child <= lister || child >= ir.nodes.size() || ir.nodes[child].parent != lister) {
        return false;
      }
      pending.push_back(child);
    }
  }
  return true;
}

/// The new source as the pass writes it, and where printing placed the
/// subtree of the rewrite met last, which the nodes inside rewrites lie in.
struct RewritePrinter {
  std::string printed;
  uint64_t copied = 0;  // of the source into `printed`
  // The renderer's table of every node, only when it is asked.
  RenderedSpanTableV0 rendered;
  // Where printing placed the rewrite's only value without the renderer
  // (none: the node count), or whether the renderer placed its subtree.
  IrNodeIdV0 placed_value = 0;
  IrByteSpanV0 placed_value_span{};
  bool current_rendered = false;

  /// Prints `rewrite` of declaration `id`, whose listed `children` are
  /// checked and whose last listed child is `last_child`, and places its
  /// subtree; records its value's old span in `edits` at `k`. Its new span,
  /// or none when printing cannot place the subtree or the value. Apart
  /// from the node pass, which then keeps its own values in registers.
  [[gnu::noinline]] std::optional<IrByteSpanV0> print(const TransformIrV0& ir, IrNodeIdV0 id,
                                                      const IrDeclarationRewriteV0& rewrite,
                                                      std::span<const IrNodeIdV0> children,
                                                      const IrNodeV0* last_child, EditSpans& edits,
                                                      std::size_t k) {
    // The declaration's new text, written in its place and read there
    // until `printed` grows again, its subtree placed as printing places
    // it.
    const std::string_view source = ir.source;
    const std::size_t count = ir.nodes.size();
    const auto [start, end] = rewrite.span;
    // The source up to the declaration and its kept lead, in one piece.
    const uint64_t new_start = printed.size() + (start - copied);
    printed.append(source.data() + copied, start + rewrite.kept_lead - copied);
    copied = end;
    printed += rewrite.text;
    if (rewrite.kept_tail != 0) {
      printed.append(source.data() + end - rewrite.kept_tail, rewrite.kept_tail);
    }
    const std::string_view text = std::string_view(printed).substr(new_start);
    current_rendered = false;
    placed_value = count;
    if (children.size() == 1 && last_child->kind == IrNodeKindV0::Value &&
        last_child->child_list.count == 0) {
      if (const std::optional<IrByteSpanV0> value =
              place_only_value(ir, id, rewrite.span, {last_child->start, last_child->end}, text)) {
        placed_value = children.front();
        placed_value_span = {new_start + value->first, new_start + value->second};
      }
    }
    if (placed_value == count && !children.empty()) {
      // The renderer writes the text itself, from a copy of it, and walks
      // the subtree the pass has not reached yet.
      const std::string whole(text);
      printed.resize(new_start);
      if (rendered.empty()) rendered.resize(count);
      if (!lists_subtree_soundly(ir, id) ||
          !render_dirty_node_with_children_and_spans(ir, id, whole, printed, rendered) ||
          printed.size() - new_start != whole.size()) {
        return std::nullopt;
      }
      current_rendered = true;
    }
    // What `whole_value_edit` reads of the declaration, checked by the pass.
    const IrNodeV0 declaration{
        .id = id, .start = start, .end = end, .kind = IrNodeKindV0::Declaration};
    const std::optional<IrValueEditV0> edit =
        whole_value_edit(ir, declaration, {new_start, printed.size()}, printed);
    if (!edit) return std::nullopt;
    edits.value_starts[k] = edit->old_start;
    edits.value_ends[k] = edit->old_end;
    return IrByteSpanV0{new_start, printed.size()};
  }
};

}  // namespace

bool commit_declaration_rewrites_in_place(TransformIrV0& ir,
                                          std::span<const IrDeclarationRewriteV0> rewrites) {
  const std::string_view source = ir.source;
  const std::size_t count = ir.nodes.size();
  if (rewrites.empty() || !ir.source_parses_cleanly || ir.parse_error_count != 0 ||
      !ir.parse_error_spans.empty() || !reads_blocks_by_braces(ir.language) ||
      ir.origins.size() != count || !ir.replacement_texts.empty() || !ir.producer_labels.empty()) {
    return false;
  }

  // The rewritten declarations, apart and by span, as the caller read them
  // (the node pass checks each node against its rewrite's span), and what
  // the rewrites before each gain: each prints its new text as it stands.
  EditSpans edits(rewrites.size());
  edits.gained[0] = 0;
  std::size_t new_length = source.size();
  uint64_t previous_end = 0;
  for (std::size_t k = 0; k < rewrites.size(); ++k) {
    const IrDeclarationRewriteV0& rewrite = rewrites[k];
    const auto [start, end] = rewrite.span;
    if (rewrite.node >= count || (k > 0 && rewrite.node <= rewrites[k - 1].node) || start >= end ||
        start < previous_end || !is_text_range(source, start, end) ||
        rewrite.kept_lead > end - start || rewrite.kept_tail > end - start - rewrite.kept_lead ||
        !is_boundary(source, start + rewrite.kept_lead) ||
        !is_boundary(source, end - rewrite.kept_tail)) {
      return false;
    }
    previous_end = end;
    edits.starts[k] = start;
    edits.ends[k] = end;
    const uint64_t written = rewrite.kept_lead + rewrite.text.size() + rewrite.kept_tail;
    edits.gained[k + 1] =
        edits.gained[k] + static_cast<int64_t>(written) - static_cast<int64_t>(end - start);
    new_length = new_length - (end - start) + written;
  }

  // One pass over the nodes, which on a large sheet are more than the
  // caches hold, so each is read once: the IR is one a commit accepts and
  // printing walks as the source reads (see `places_unedited_subtree`),
  // each node is known to be rewritten, inside a rewrite, or apart from
  // them; each rewritten declaration is printed where the pass meets it,
  // and every node takes its new span at once, the old one logged so that
  // a refusal, here or later, puts it back. The pass goes run by run: the
  // nodes up to the next rewritten one only move, and are checked and
  // moved without a call; the rewritten one is printed.
  RewritePrinter printer;
  printer.printed.reserve(new_length);
  printer.placed_value = count;
  // [id]: the old span of each node the pass went past, written once each,
  // so left unset until then.
  const auto old_spans = std::make_unique_for_overwrite<OldSpan[]>(count);
  std::size_t passed = 0;
  const auto refuse = [&] {
    for (std::size_t id = 0; id < passed; ++id) {
      std::tie(ir.nodes[id].start, ir.nodes[id].end) =
          std::pair(old_spans[id].start, old_spans[id].end);
      // Only original origins are let past.
      *std::get_if<OriginalTextOriginV0>(&ir.origins[id]) = {.start = old_spans[id].start,
                                                             .end = old_spans[id].end};
    }
    return false;
  };
  // The tables the pass reads, held apart from the IR it writes, so that
  // their sizes are not read again after every write.
  const std::span<IrNodeV0> nodes = ir.nodes;
  const std::span<NodeTextOriginV0> origins = ir.origins;
  const std::span<const IrBlockSpanV0> block_spans = ir.block_spans;
  const std::span<const IrNodeIdV0> child_ids = ir.child_ids;
  const std::span<const IrNodeIdV0> roots = ir.roots;
  const std::span<const uint64_t> edit_starts = edits.starts;
  const std::span<const uint64_t> edit_ends = edits.ends;
  const std::span<const int64_t> gained = edits.gained;
  const uint64_t source_size = source.size();
  // The source's bytes with the NUL a string keeps past its end, so that an
  // offset up to the end is a boundary as `is_boundary` tells, without
  // comparing it with the size.
  const char* const bytes = ir.source.c_str();
  const auto on_boundary = [bytes](uint64_t offset) {
    return (static_cast<unsigned char>(bytes[offset]) & 0xC0) != 0x80;
  };
  // [id]: what a node's children inherit (`NodeFlag`), written as the pass
  // leaves the node, before any child reads it.
  const auto flags = std::make_unique_for_overwrite<uint8_t[]>(count);
  std::size_t next_edit = 0;  // the first rewrite ending after the node's start
  std::size_t next_root = 0;  // roots met on their nodes
  std::optional<Place> previous_root;
  // Of the node before, which ids follow in document order.
  uint64_t previous_start = 0;
  uint64_t previous_order_key = 0;
  uint64_t listed_children = 0;
  uint64_t parented = 0;
  // Checks node `id`, rewritten when `EDITED` (as rewrite `next_edit`), and
  // gives it its new span; false to refuse.
  const auto visit = [&]<bool EDITED>(std::size_t id) __attribute__((always_inline))->bool {
    IrNodeV0& node = nodes[id];
    const OldSpan old_span{node.start, node.end};
    auto* origin = std::get_if<OriginalTextOriginV0>(&origins[id]);
    if (node.id != id || node.deleted || node.dirty || node.replacement_index ||
        node.origin != id || origin == nullptr || origin->start != node.start ||
        origin->end != node.end || node.start > node.end || node.end > source_size ||
        !on_boundary(node.start) || !on_boundary(node.end) ||
        (id > 0 && (node.start < previous_start || node.order_key <= previous_order_key)) ||
        (node.enclosing_block_index && *node.enclosing_block_index >= block_spans.size())) {
      return false;
    }
    previous_start = node.start;
    previous_order_key = node.order_key;
    if (node.block_index) {
      if (EDITED || *node.block_index >= block_spans.size()) return false;
      const IrBlockSpanV0& block = block_spans[*node.block_index];
      if (block.start != node.start || block.close_end != node.end) return false;
    }
    uint8_t inherited = 0;
    if (node.parent) {
      // The parent's span as it was: the pass moved it already.
      const IrNodeIdV0 parent = *node.parent;
      if (parent >= id || node.start < old_spans[parent].start ||
          node.end > old_spans[parent].end) {
        return false;
      }
      ++parented;
      inherited = flags[parent];
    } else {
      // A root: the next one listed, printed after the one before. Checked
      // here, as every node is read here in order, not off the list.
      if (next_root == roots.size() || roots[next_root] != id ||
          (previous_root && !print_in_order(*previous_root, place_of(node), edits))) {
        return false;
      }
      ++next_root;
      previous_root = place_of(node);
    }
    if (node.kind == IrNodeKindV0::Declaration && (inherited & UNDER_RULE) == 0) return false;
    if constexpr (EDITED) {
      // The rewrite's node, on the span its caller read.
      if (node.kind != IrNodeKindV0::Declaration || node.start != edit_starts[next_edit] ||
          node.end != edit_ends[next_edit]) {
        return false;
      }
    } else {
      // The starts ascend, so the rewrite is found by stepping on from the
      // one before: a step per rewrite over the whole pass.
      while (next_edit < edit_ends.size() && edit_ends[next_edit] <= node.start) ++next_edit;
      if ((inherited & INSIDE_EDIT) != 0) {
        // Placed by rendering its declaration; it owns no block, which a
        // value's words could not keep in place.
        if (node.block_index) return false;
      } else if (!edits.keeps_apart(next_edit, node.start, node.end)) {
        return false;
      }
    }
    flags[id] = static_cast<uint8_t>(inherited | (is_rule_like(node.kind) ? UNDER_RULE : 0) |
                                     (EDITED ? INSIDE_EDIT : 0));
    if (node.child_list.first + uint64_t{node.child_list.count} > child_ids.size()) return false;
    // The list was just checked to lie inside the child ids: read without
    // `node_children`'s checks, as this is asked of every node. The
    // children lie ahead, their spans not moved yet. As ids ascend in
    // document order (checked of each node as the pass meets it), a list
    // prints in order exactly when its ids ascend and each child starts
    // where the one before it ended or twins it.
    const std::span<const IrNodeIdV0> children(child_ids.data() + node.child_list.first,
                                               node.child_list.count);
    const IrNodeV0* before = nullptr;
    IrNodeIdV0 previous_child = id;
    for (const IrNodeIdV0 child : children) {
      if (child >= count || child <= previous_child) return false;
      const IrNodeV0& after = nodes[child];
      if (after.parent != id || (before != nullptr && after.start < before->end &&
                                 !(after.start == before->start && after.end == before->end &&
                                   !edits.any_inside(before->start, before->end)))) {
        return false;
      }
      before = &after;
      previous_child = child;
    }
    listed_children += children.size();

    IrByteSpanV0 new_span;
    if constexpr (EDITED) {
      const std::optional<IrByteSpanV0> printed =
          printer.print(ir, id, rewrites[next_edit], children, before, edits, next_edit);
      if (!printed) return false;
      new_span = *printed;
    } else if ((inherited & INSIDE_EDIT) != 0) {
      // Inside the rewrite met last, as the nodes of a subtree follow its
      // root.
      if (printer.placed_value == id) {
        new_span = printer.placed_value_span;
      } else if (printer.current_rendered && printer.rendered[id]) {
        new_span = *printer.rendered[id];
      } else {
        return false;
      }
      if ((new_span.first == new_span.second) != (node.start == node.end)) return false;
    } else {
      // Moved by what the rewrites before its ends gained.
      const std::size_t end_edit = next_edit == edit_ends.size() || edit_ends[next_edit] > node.end
                                       ? next_edit
                                       : first_ending_after(edit_ends, next_edit + 1, node.end);
      new_span = {static_cast<uint64_t>(static_cast<int64_t>(node.start) + gained[next_edit]),
                  static_cast<uint64_t>(static_cast<int64_t>(node.end) + gained[end_edit])};
    }
    old_spans[id] = old_span;
    ++passed;
    std::tie(node.start, node.end) = new_span;
    *origin = {.start = new_span.first, .end = new_span.second};
    return true;
  };
  // The rewritten nodes ascend with their spans (checked above), so each
  // run ends at the next one.
  std::size_t id = 0;
  for (std::size_t k = 0;; ++k) {
    const std::size_t stop = k < rewrites.size() ? rewrites[k].node : count;
    for (; id < stop; ++id) {
      if (!visit.template operator()<false>(id)) return refuse();
    }
    if (k == rewrites.size()) break;
    // Met on its own node, its start one the rewrites before end at or
    // before: the first rewrite ending after it.
    next_edit = k;
    if (!visit.template operator()<true>(id)) return refuse();
    ++id;
  }
  // Every node listed once by its parent, every other one listed as a root.
  if (listed_children != parented || next_root != roots.size()) return refuse();
  std::string& printed = printer.printed;
  printed.append(source, printer.copied);
  // Printing an unchanged text keeps no blocks by shifting them.
  if (printed == source) return refuse();

  // The blocks, each offset moved by what the values before it gained; none
  // lies inside a value, which holds no brace.
  std::vector<IrBlockSpanV0> blocks;
  blocks.reserve(ir.block_spans.size());
  const std::span<const uint64_t> value_ends = edits.value_ends;
  // One entry past the values, which no offset lies after.
  const uint64_t* const value_starts = edits.value_starts.data();
  std::size_t next_value = 0;  // the first value ending after the block's start
  bool refused = false;
  for (const IrBlockSpanV0& block : ir.block_spans) {
    if (!blocks.empty() && block.start < ir.block_spans[blocks.size() - 1].start) next_value = 0;
    next_value = first_ending_after(value_ends, next_value, block.start);
    // A block's offsets ascend, so each is looked for from the one before
    // (a block whose offsets do not is left to the full path).
    std::size_t from = next_value;
    uint64_t previous = block.start;
    const auto moved = [&](uint64_t offset) __attribute__((always_inline)) {
      from = first_ending_after(value_ends, from, offset);
      refused = refused || offset < previous || value_starts[from] < offset;
      previous = offset;
      return static_cast<uint64_t>(static_cast<int64_t>(offset) + gained[from]);
    };
    const uint64_t start = moved(block.start);
    const uint64_t open_start = moved(block.open_start);
    const uint64_t open_end = moved(block.open_end);
    const uint64_t close_start = moved(block.close_start);
    blocks.push_back({.start = start,
                      .open_start = open_start,
                      .open_end = open_end,
                      .close_start = close_start,
                      .close_end = moved(block.close_end)});
  }
  if (refused) return refuse();

  // Nothing can fail from here on: the nodes and their origins have their
  // new spans.
  ir.block_spans = std::move(blocks);
  ir.source = std::move(printed);
  ir.source_len = ir.source.size();
  ir.revision = base::saturating_increment(ir.revision);
  ir.original_node_count = count;
  ir.synthesized_node_count = 0;
  // As marking each node, committing (which refreshes the counts) and
  // materialising (which refreshes them again) count.
  count_committed_and_materialised(rewrites.size());
  return true;
}

}  // namespace zavel_transform_cst::transform_ir
