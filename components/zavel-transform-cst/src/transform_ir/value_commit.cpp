#include "zavel-transform-cst/src/transform_ir/value_commit.hpp"

#include "base/src/saturating.hpp"
#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/transform_ir/commit.hpp"
#include "zavel-transform-cst/src/transform_ir/materialize.hpp"
#include "zavel-transform-cst/src/transform_ir/render.hpp"
#include "zavel-transform-cst/src/transform_ir/sealed_metadata_refresh.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace zavel_transform_cst::transform_ir {
namespace {

// What the node pass learns of each node.
enum NodeFlag : uint8_t {
  EDITED = 1,       // a rewritten declaration
  INSIDE_EDIT = 2,  // below one, so placed where printing places it
  UNDER_RULE = 4,   // a rule, at-rule or selector above it
};

/// Whether printing a clean sheet of `language` keeps its blocks, shifted,
/// past value rewrites: the dialects read by braces (indented Sass reads
/// lines, which a value's words do not show).
bool shifts_blocks(std::string_view language) {
  using zavel_syntax::StyleDialect;
  return language == zavel_syntax::dialect_name(StyleDialect::Css) ||
         language == zavel_syntax::dialect_name(StyleDialect::Scss) ||
         language == zavel_syntax::dialect_name(StyleDialect::Less);
}

bool is_rule_like(IrNodeKindV0 kind) {
  return kind == IrNodeKindV0::Rule || kind == IrNodeKindV0::AtRule ||
         kind == IrNodeKindV0::Selector;
}

/// `first_ending_after` past its first step: a few more steps, then a
/// search.
[[gnu::noinline]] std::size_t first_ending_after_search(const std::vector<uint64_t>& ends,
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
[[gnu::always_inline]] inline std::size_t first_ending_after(const std::vector<uint64_t>& ends,
                                                             std::size_t from, uint64_t offset) {
  if (from < ends.size() && ends[from] > offset) return from;
  return first_ending_after_search(ends, from, offset);
}

/// Whether `offset` of `text` is no byte inside a character.
inline bool is_boundary(std::string_view text, uint64_t offset) {
  return offset == text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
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
  if (const std::optional<uint64_t> at = find_text_from(text, own, 0)) {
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
  std::vector<uint64_t> starts;        // of the declarations
  std::vector<uint64_t> ends;          // of the declarations
  std::vector<uint64_t> value_starts;  // of the values
  std::vector<uint64_t> value_ends;    // of the values
  std::vector<int64_t> gained;         // [k]: by the rewrites before k; one more entry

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

/// What printing a rewritten declaration needs of its subtree, gathered by
/// the node pass, which reads every node in order anyway: the printing loop
/// then reads no node, each of which would be a miss of the caches on a
/// large sheet.
struct EditedDeclaration {
  uint32_t child_count = 0;
  IrNodeIdV0 only_child = 0;         // when it has one
  IrByteSpanV0 child_span{};         // the only child's
  bool child_is_bare_value = false;  // a value without children
};

/// A node inside a rewrite, with what is checked of it once printing placed
/// it.
struct InsideNode {
  IrNodeIdV0 id = 0;
  bool empty = false;  // of an empty span
};

/// Whether `after`, the sibling listed after `before`, prints after it as
/// the renderer walks a list: in document order, from where the one before
/// ended, or on its very span (twins, which print once) when no rewrite
/// lies inside them, which the renderer would place the other twin in.
bool print_in_order(const IrNodeV0& before, const IrNodeV0& after, const EditSpans& edits) {
  if (std::pair(after.start, after.order_key) <= std::pair(before.start, before.order_key)) {
    return false;
  }
  if (after.start >= before.end) return true;
  const bool twins = before.start == after.start && before.end == after.end;
  return twins && !edits.any_inside(before.start, before.end);
}

}  // namespace

bool commit_declaration_rewrites_in_place(TransformIrV0& ir,
                                          std::span<const IrDeclarationRewriteV0> rewrites) {
  const std::string_view source = ir.source;
  const std::size_t count = ir.nodes.size();
  if (rewrites.empty() || !ir.source_parses_cleanly || ir.parse_error_count != 0 ||
      !ir.parse_error_spans.empty() || !shifts_blocks(ir.language) || ir.origins.size() != count ||
      !ir.replacement_texts.empty() || !ir.producer_labels.empty()) {
    return false;
  }

  // The rewritten declarations, apart and by span, as the caller read them:
  // the node pass checks each node against its rewrite's span.
  EditSpans edits;
  edits.starts.resize(rewrites.size());
  edits.ends.resize(rewrites.size());
  uint64_t previous_end = 0;
  for (std::size_t k = 0; k < rewrites.size(); ++k) {
    const IrDeclarationRewriteV0& rewrite = rewrites[k];
    const auto [start, end] = rewrite.span;
    if (rewrite.node >= count || start >= end || start < previous_end ||
        !is_text_range(source, start, end) || rewrite.kept_lead > end - start ||
        rewrite.kept_tail > end - start - rewrite.kept_lead ||
        !is_boundary(source, start + rewrite.kept_lead) ||
        !is_boundary(source, end - rewrite.kept_tail)) {
      return false;
    }
    previous_end = end;
    edits.starts[k] = start;
    edits.ends[k] = end;
  }

  // One pass over the nodes: the IR is one a commit accepts and printing
  // walks as the source reads (see `places_unedited_subtree`), each node is
  // known to be rewritten, inside a rewrite, or apart from them, and what
  // printing needs of each rewrite's subtree is gathered.
  std::vector<uint8_t> flags(count);
  std::vector<InsideNode> inside;
  inside.reserve(rewrites.size());  // a value each, mostly
  std::vector<EditedDeclaration> edited(rewrites.size());
  std::size_t next_edit = 0;  // the first rewrite ending after the node's start
  std::size_t reached = 0;    // rewrites met on their nodes
  std::size_t next_root = 0;  // roots met on their nodes
  const IrNodeV0* previous_root = nullptr;
  uint64_t listed_children = 0;
  uint64_t parented = 0;
  for (std::size_t id = 0; id < count; ++id) {
    const IrNodeV0& node = ir.nodes[id];
    const auto* origin = std::get_if<OriginalTextOriginV0>(&ir.origins[id]);
    if (node.id != id || node.deleted || node.dirty || node.replacement_index ||
        node.origin != id || origin == nullptr || origin->start != node.start ||
        origin->end != node.end || node.start > node.end || node.end > source.size() ||
        !is_boundary(source, node.start) || !is_boundary(source, node.end) ||
        (id > 0 &&
         (node.start < ir.nodes[id - 1].start || node.order_key <= ir.nodes[id - 1].order_key)) ||
        (node.enclosing_block_index && *node.enclosing_block_index >= ir.block_spans.size())) {
      return false;
    }
    if (node.block_index) {
      if (*node.block_index >= ir.block_spans.size()) return false;
      const IrBlockSpanV0& block = ir.block_spans[*node.block_index];
      if (block.start != node.start || block.close_end != node.end) return false;
    }
    uint8_t flag = 0;
    if (node.parent) {
      const IrNodeIdV0 parent = *node.parent;
      if (parent >= id || node.start < ir.nodes[parent].start || node.end > ir.nodes[parent].end) {
        return false;
      }
      ++parented;
      if (is_rule_like(ir.nodes[parent].kind) || (flags[parent] & UNDER_RULE) != 0) {
        flag |= UNDER_RULE;
      }
      if ((flags[parent] & (EDITED | INSIDE_EDIT)) != 0) flag |= INSIDE_EDIT;
    } else {
      // A root: the next one listed, printed after the one before. Checked
      // here, as every node is read here in order, not off the list.
      if (next_root == ir.roots.size() || ir.roots[next_root] != id ||
          (previous_root != nullptr && !print_in_order(*previous_root, node, edits))) {
        return false;
      }
      ++next_root;
      previous_root = &node;
    }
    if (node.kind == IrNodeKindV0::Declaration && (flag & UNDER_RULE) == 0) return false;
    next_edit = first_ending_after(edits.ends, next_edit, node.start);
    EditedDeclaration* declaration = nullptr;
    if (next_edit < rewrites.size() && rewrites[next_edit].node == id) {
      // The rewrite's node, on the span its caller read.
      if (node.kind != IrNodeKindV0::Declaration || node.block_index ||
          node.start != edits.starts[next_edit] || node.end != edits.ends[next_edit]) {
        return false;
      }
      flag |= EDITED;
      ++reached;
      declaration = &edited[next_edit];
      declaration->child_count = node.child_list.count;
    } else if ((flag & INSIDE_EDIT) != 0) {
      // Placed by rendering its declaration; it owns no block, which a
      // value's words could not keep in place.
      if (node.block_index) return false;
      inside.push_back({.id = id, .empty = node.start == node.end});
    } else if (!edits.keeps_apart(next_edit, node.start, node.end)) {
      return false;
    }
    flags[id] = flag;
    if (node.child_list.first + uint64_t{node.child_list.count} > ir.child_ids.size()) {
      return false;
    }
    // The list was just checked to lie inside the child ids: read without
    // `node_children`'s checks, as this is asked of every node.
    const std::span<const IrNodeIdV0> children(ir.child_ids.data() + node.child_list.first,
                                               node.child_list.count);
    const IrNodeV0* before = nullptr;
    for (const IrNodeIdV0 child : children) {
      if (child >= count) return false;
      const IrNodeV0& after = ir.nodes[child];
      if (after.parent != id || (before != nullptr && !print_in_order(*before, after, edits))) {
        return false;
      }
      before = &after;
    }
    if (declaration != nullptr && children.size() == 1) {
      declaration->only_child = children.front();
      declaration->child_span = {before->start, before->end};
      declaration->child_is_bare_value =
          before->kind == IrNodeKindV0::Value && before->child_list.count == 0;
    }
    listed_children += children.size();
  }
  // Every rewrite met on its node, every node listed once by its parent,
  // every other one listed as a root.
  if (reached != rewrites.size() || listed_children != parented || next_root != ir.roots.size()) {
    return false;
  }

  // The new source, each rewritten declaration rendered in its place (its
  // subtree placed as printing places it), and the values rewritten; from
  // the rewrites and what the node pass gathered, reading no node.
  std::string printed;
  // The spans printing gives the nodes inside rewrites, as `inside` lists
  // them; the renderer's table of every node only when it is asked.
  std::vector<IrByteSpanV0> inside_spans(inside.size());
  RenderedSpanTableV0 rendered;
  std::size_t next_inside = 0;
  edits.value_starts.resize(rewrites.size());
  edits.value_ends.resize(rewrites.size());
  edits.gained.resize(rewrites.size() + 1);
  std::size_t new_length = source.size();
  for (const IrDeclarationRewriteV0& rewrite : rewrites) {
    new_length += rewrite.kept_lead + rewrite.text.size() + rewrite.kept_tail;
    new_length -= rewrite.span.second - rewrite.span.first;
  }
  printed.reserve(new_length);
  uint64_t copied = 0;
  for (std::size_t k = 0; k < rewrites.size(); ++k) {
    const IrDeclarationRewriteV0& rewrite = rewrites[k];
    const auto [start, end] = rewrite.span;
    printed.append(source, copied, start - copied);
    copied = end;
    const uint64_t new_start = printed.size();
    // The declaration's new text, written in its place and read there
    // until `printed` grows again.
    printed.append(source, start, rewrite.kept_lead);
    printed += rewrite.text;
    printed.append(source, end - rewrite.kept_tail, rewrite.kept_tail);
    const std::string_view text = std::string_view(printed).substr(new_start);
    // The nodes inside this declaration: those listed before the next one.
    const IrNodeIdV0 next_rewritten = k + 1 < rewrites.size() ? rewrites[k + 1].node : count;
    const std::size_t first_inside = next_inside;
    while (next_inside < inside.size() && inside[next_inside].id < next_rewritten) ++next_inside;
    const EditedDeclaration& declaration = edited[k];
    std::optional<IrByteSpanV0> value;
    if (declaration.child_count == 1 && next_inside - first_inside == 1 &&
        inside[first_inside].id == declaration.only_child && declaration.child_is_bare_value) {
      value = place_only_value(ir, rewrite.node, rewrite.span, declaration.child_span, text);
    }
    if (value) {
      inside_spans[first_inside] = {new_start + value->first, new_start + value->second};
    } else if (declaration.child_count != 0) {
      // The renderer writes the text itself, from a copy of it.
      const std::string whole(text);
      printed.resize(new_start);
      if (rendered.empty()) rendered.resize(count);
      if (!render_dirty_node_with_children_and_spans(ir, rewrite.node, whole, printed, rendered) ||
          printed.size() - new_start != whole.size()) {
        return false;
      }
      for (std::size_t at = first_inside; at < next_inside; ++at) {
        if (!rendered[inside[at].id]) return false;
        inside_spans[at] = *rendered[inside[at].id];
      }
    }
    // What `whole_value_edit` reads of the declaration, which the node
    // pass checked.
    const IrNodeV0 node{
        .id = rewrite.node, .start = start, .end = end, .kind = IrNodeKindV0::Declaration};
    const std::optional<IrValueEditV0> edit =
        whole_value_edit(ir, node, {new_start, printed.size()}, printed);
    if (!edit) return false;
    edits.value_starts[k] = edit->old_start;
    edits.value_ends[k] = edit->old_end;
    edits.gained[k + 1] = edits.gained[k] + static_cast<int64_t>(printed.size() - new_start) -
                          static_cast<int64_t>(end - start);
  }
  printed.append(source, copied);
  // Printing an unchanged text keeps no blocks by shifting them.
  if (printed == source) return false;
  for (std::size_t at = 0; at < inside.size(); ++at) {
    if ((inside_spans[at].first == inside_spans[at].second) != inside[at].empty) return false;
  }

  // The blocks, each offset moved by what the values before it gained; none
  // lies inside a value, which holds no brace.
  std::vector<IrBlockSpanV0> blocks;
  blocks.reserve(ir.block_spans.size());
  std::size_t next_value = 0;  // the first value ending after the block's start
  bool refused = false;
  // A block's offsets ascend, so each is looked for from the one before
  // (a block whose offsets do not is left to the full path).
  std::size_t from = 0;
  uint64_t previous = 0;
  const auto moved = [&](uint64_t offset) {
    from = first_ending_after(edits.value_ends, from, offset);
    refused = refused || offset < previous ||
              (from < rewrites.size() && edits.value_starts[from] < offset);
    previous = offset;
    return static_cast<uint64_t>(static_cast<int64_t>(offset) + edits.gained[from]);
  };
  for (const IrBlockSpanV0& block : ir.block_spans) {
    if (!blocks.empty() && block.start < ir.block_spans[blocks.size() - 1].start) next_value = 0;
    next_value = first_ending_after(edits.value_ends, next_value, block.start);
    from = next_value;
    previous = block.start;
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
  if (refused) return false;

  // Nothing can fail from here on. Each node moves by what the rewrites
  // before its ends gained, or takes the span printing placed it on, and
  // becomes an original node of the new text again.
  next_edit = 0;
  next_inside = 0;
  for (std::size_t id = 0; id < count; ++id) {
    IrNodeV0& node = ir.nodes[id];
    if ((flags[id] & INSIDE_EDIT) != 0) {
      std::tie(node.start, node.end) = inside_spans[next_inside++];
    } else {
      next_edit = first_ending_after(edits.ends, next_edit, node.start);
      const std::size_t end_edit =
          next_edit == edits.ends.size() || edits.ends[next_edit] > node.end
              ? next_edit
              : first_ending_after(edits.ends, next_edit + 1, node.end);
      node.start =
          static_cast<uint64_t>(static_cast<int64_t>(node.start) + edits.gained[next_edit]);
      node.end = static_cast<uint64_t>(static_cast<int64_t>(node.end) + edits.gained[end_edit]);
    }
    // Every origin is an original one: the node pass made sure.
    std::get<OriginalTextOriginV0>(ir.origins[id]) = {.start = node.start, .end = node.end};
  }
  ir.block_spans = std::move(blocks);
  ir.source = std::move(printed);
  ir.source_len = ir.source.size();
  ir.revision = base::saturating_increment(ir.revision);
  ir.original_node_count = count;
  ir.synthesized_node_count = 0;
  // As marking each node, committing (which refreshes the counts) and
  // materialising (which refreshes them again) count.
  for (std::size_t k = 0; k < rewrites.size(); ++k) {
    count_transform_ir_event(TransformIrTelemetryCounter::Mutations);
  }
  count_transform_ir_event(TransformIrTelemetryCounter::TransactionCommits);
  count_transform_ir_event(TransformIrTelemetryCounter::MetadataRefreshes);
  count_transform_ir_event(TransformIrTelemetryCounter::Materializations);
  count_transform_ir_event(TransformIrTelemetryCounter::MetadataRefreshes);
  return true;
}

}  // namespace zavel_transform_cst::transform_ir
