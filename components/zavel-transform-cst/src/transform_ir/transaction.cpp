#include "zavel-transform-cst/src/transform_ir/transaction.hpp"

#include "zavel-transform-cst/src/transform_ir/sealed_metadata_refresh.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <span>
#include <utility>

namespace zavel_transform_cst::transform_ir {
namespace {

IrTransactionErrorV0 transaction_error(IrTransactionErrorKindV0 kind,
                                       std::vector<uint64_t> numbers) {
  return {.kind = kind, .numbers = std::move(numbers)};
}

}  // namespace

IrTransactionV0::IrTransactionV0(TransformIrV0& base, std::string label, uint64_t window_start,
                                 uint64_t window_end)
    : working_(base), label_(std::move(label)), base_(&base), window_start_(window_start),
      window_end_(window_end) {}

namespace {

// `ir` whole, with room for `spare` more nodes and origins. Its two largest
// lists are set aside while the rest is copied, and copied into lists of
// the final capacity.
TransformIrV0 copy_with_room(TransformIrV0& ir, std::size_t spare) {
  if (spare == 0) return ir;
  struct SetAside {
    TransformIrV0& ir;
    std::vector<IrNodeV0> nodes;
    std::vector<NodeTextOriginV0> origins;
    explicit SetAside(TransformIrV0& from)
        : ir(from), nodes(std::move(from.nodes)), origins(std::move(from.origins)) {}
    ~SetAside() {
      ir.nodes = std::move(nodes);
      ir.origins = std::move(origins);
    }
    SetAside(const SetAside&) = delete;
    SetAside& operator=(const SetAside&) = delete;
  };
  TransformIrV0 copy;
  {
    const SetAside aside(ir);
    copy = ir;
    copy.nodes.reserve(aside.nodes.size() + spare);
    copy.nodes.assign(aside.nodes.begin(), aside.nodes.end());
    copy.origins.reserve(aside.origins.size() + spare);
    copy.origins.assign(aside.origins.begin(), aside.origins.end());
  }
  return copy;
}

}  // namespace

IrTransactionV0::IrTransactionV0(TransformIrV0& base, std::string label, uint64_t window_start,
                                 uint64_t window_end, std::size_t spare_nodes)
    : working_(copy_with_room(base, spare_nodes)), label_(std::move(label)), base_(&base),
      window_start_(window_start), window_end_(window_end) {}

IrTransactionV0::IrTransactionV0(TransformIrV0&& working, TransformIrV0& base, std::string label,
                                 uint64_t window_start, uint64_t window_end)
    : working_(std::move(working)), label_(std::move(label)), base_(&base),
      window_start_(window_start), window_end_(window_end) {}

IrTransactionV0 IrTransactionV0::taking_over(TransformIrV0& base, std::string label,
                                             uint64_t window_start, uint64_t window_end,
                                             std::size_t spare_origins) {
  const uint64_t revision = base.revision;
  IrTransactionV0 transaction(std::move(base), base, std::move(label), window_start, window_end);
  // The commit counts from the revision the IR had.
  base = TransformIrV0{.revision = revision};
  transaction.working_.origins.reserve(transaction.working_.origins.size() + spare_origins);
  return transaction;
}

uint64_t IrTransactionV0::push_synthesized_origin(IrNodeIdV0 node) {
  if (!label_index_) {
    // Several transactions of one producer may edit an IR before it is
    // materialised; they share one entry.
    std::vector<std::string>& labels = working_.producer_labels;
    label_index_ = static_cast<IrTextIndexV0>(std::find(labels.begin(), labels.end(), label_) -
                                              labels.begin());
    if (*label_index_ == labels.size()) labels.push_back(label_);
  }
  working_.origins.emplace_back(SynthesizedTextOriginV0{.label = *label_index_, .sources = {node}});
  return working_.origins.size() - 1;
}

IrTransactionResultV0<void>
IrTransactionV0::mark_node_synthesized(IrNodeIdV0 id, std::string replacement_text, bool deleted) {
  if (id >= working_.nodes.size()) {
    return tl::make_unexpected(transaction_error(IrTransactionErrorKindV0::NodeOutOfRange, {id}));
  }
  const uint64_t origin = push_synthesized_origin(id);
  IrNodeV0& node = working_.nodes[id];
  node.origin = origin;
  node.dirty = true;
  node.deleted = deleted;
  set_node_replacement_text(working_, id, std::move(replacement_text));
  mutated_.push_back(id);
  record_transform_ir_mutation();
  return {};
}

IrTransactionResultV0<void> IrTransactionV0::delete_node(IrNodeIdV0 id) {
  return mark_node_synthesized(id, std::string(), true);
}

IrTransactionResultV0<void> IrTransactionV0::mark_node_covering_span(IrNodeIdV0 id,
                                                                     std::string replacement_text,
                                                                     bool deleted, uint64_t start,
                                                                     uint64_t end) {
  if (id >= working_.nodes.size()) {
    return tl::make_unexpected(transaction_error(IrTransactionErrorKindV0::NodeOutOfRange, {id}));
  }
  const IrNodeV0& node = working_.nodes[id];
  const bool covers = start <= node.start && node.end <= end && end <= working_.source_len &&
                      is_text_range(working_.source, start, end);
  if (!covers) {
    return tl::make_unexpected(
        transaction_error(IrTransactionErrorKindV0::InvalidSpan, {id, start, end}));
  }
  auto marked = mark_node_synthesized(id, std::move(replacement_text), deleted);
  assert(marked && "the id was checked above");
  working_.nodes[id].start = start;
  working_.nodes[id].end = end;
  return marked;
}

void IrTransactionV0::insert_node_in_parent(IrNodeIdV0 anchor, IrNodeIdV0 node) {
  assert(node < working_.nodes.size() && "inserting a node the working copy does not have");
  const std::optional<IrNodeIdV0> parent = working_.nodes[node].parent;
  assert((!parent || *parent < working_.nodes.size()) && "inserting under a missing parent");
  if (!parent) {
    working_.roots.insert(std::ranges::find(working_.roots, anchor), node);
    return;
  }
  const std::span<const IrNodeIdV0> siblings = node_children(working_, working_.nodes[*parent]);
  std::vector<IrNodeIdV0> children(siblings.begin(), siblings.end());
  children.insert(std::ranges::find(children, anchor), node);
  set_node_children(working_, *parent, std::move(children));
}

IrTransactionResultV0<IrNodeIdV0> IrTransactionV0::copy_ir_subtree_before_anchor(
    IrSubtreeCopyContextV0& context, IrNodeIdV0 source_id, std::optional<IrNodeIdV0> parent) {
  const std::size_t stacked = child_stack_.size();
  IrTransactionResultV0<IrNodeIdV0> copy = copy_subtree(context, source_id, parent);
  child_stack_.resize(stacked);
  return copy;
}

IrTransactionResultV0<IrNodeIdV0> IrTransactionV0::copy_subtree(IrSubtreeCopyContextV0& context,
                                                                IrNodeIdV0 source_id,
                                                                std::optional<IrNodeIdV0> parent) {
  const TransformIrV0& source = *context.source;
  assert(source_id < source.nodes.size() && "copying a node the source IR does not have");
  assert(context.anchor < working_.nodes.size() && "copying before a missing anchor");
  if (context.copies.size() < source.nodes.size()) context.copies.resize(source.nodes.size());
  if (context.copies[source_id]) return *context.copies[source_id];

  const IrNodeV0& original = source.nodes[source_id];
  IrByteSpanV0 text_span{original.start, original.end};
  if (const auto override_span = std::ranges::lower_bound(
          context.overrides, source_id, {}, &std::pair<IrNodeIdV0, IrByteSpanV0>::first);
      override_span != context.overrides.end() && override_span->first == source_id) {
    text_span = override_span->second;
  } else if (!is_text_range(source.source, original.start, original.end)) {
    return tl::make_unexpected(transaction_error(IrTransactionErrorKindV0::InvalidSpan,
                                                 {source_id, original.start, original.end}));
  }
  std::string text = source.source.substr(text_span.first, text_span.second - text_span.first);

  if (!context.origin) context.origin = push_synthesized_origin(context.anchor);
  const uint64_t origin = *context.origin;
  const uint64_t anchor_start = working_.nodes[context.anchor].start;
  const IrNodeIdV0 id = working_.nodes.size();
  working_.nodes.push_back(IrNodeV0{.parent = parent,
                                    .id = id,
                                    .start = anchor_start,
                                    .end = anchor_start,
                                    .origin = origin,
                                    .order_key = context.next_order_key++,
                                    .dirty = true,
                                    .kind = original.kind});
  set_node_replacement_text(working_, id, std::move(text));
  context.copies[source_id] = id;
  context.created.push_back(id);

  // The copies of the children go on the stack above those of the nodes
  // still being copied, and leave it as this node's list. Lowering lists
  // children in document order already.
  const std::size_t first_child = child_stack_.size();
  const auto copy_children = [&](std::span<const IrNodeIdV0> children) {
    for (IrNodeIdV0 child : children) {
      if (source.nodes[child].deleted) continue;
      auto copy = copy_subtree(context, child, id);
      if (!copy) return copy;
      child_stack_.push_back(*copy);
    }
    return IrTransactionResultV0<IrNodeIdV0>(id);
  };
  const std::span<const IrNodeIdV0> children = node_children(source, original);
  IrTransactionResultV0<IrNodeIdV0> copied =
      is_in_document_order(source, children)
          ? copy_children(children)
          : copy_children(nodes_in_document_order(source, children));
  if (!copied) return copied;
  // As `set_node_children` lists them for a node without children yet.
  if (const std::size_t count = child_stack_.size() - first_child; count > 0) {
    assert(working_.child_ids.size() + count <= UINT32_MAX &&
           "more child ids than a list's start holds");
    working_.nodes[id].child_list = {static_cast<uint32_t>(working_.child_ids.size()),
                                     static_cast<uint32_t>(count)};
    working_.child_ids.insert(working_.child_ids.end(),
                              child_stack_.begin() + static_cast<std::ptrdiff_t>(first_child),
                              child_stack_.end());
  }
  child_stack_.resize(first_child);
  return id;
}

bool lists_in_preorder(const TransformIrV0& ir, std::span<const IrNodeIdV0> roots,
                       std::vector<uint64_t>& sizes) {
  const std::size_t count = ir.nodes.size();
  sizes.assign(count, 1);
  for (std::size_t id = count; id-- > 0;) {
    const IrNodeV0& node = ir.nodes[id];
    if (node.deleted || node.id != id) return false;
    const std::span<const IrNodeIdV0> children = node_children(ir, node);
    uint64_t next = id + 1;
    for (const IrNodeIdV0 child : children) {
      if (child != next || child >= count) return false;
      next += sizes[child];
    }
    sizes[id] = next - id;
    if (children.size() > 1 && !is_in_document_order(ir, children)) return false;
  }
  uint64_t next = 0;
  for (const IrNodeIdV0 root : roots) {
    if (root != next) return false;
    next += sizes[root];
  }
  return next == count;
}

IrTransactionResultV0<void> IrTransactionV0::copy_preorder_fragment(
    IrSubtreeCopyContextV0& context, std::span<const IrNodeIdV0> roots,
    std::optional<IrNodeIdV0> parent, std::vector<IrNodeIdV0>& copied_roots) {
  const TransformIrV0& source = *context.source;
  const IrNodeIdV0 first = working_.nodes.size();
  const uint64_t anchor_start = working_.nodes[context.anchor].start;
  // The nodes whose subtrees are being copied, innermost last: a node's
  // child list is written once its subtree is, as the walk writes them.
  std::vector<IrNodeIdV0>& open = child_stack_;
  const std::size_t bottom = open.size();
  const auto close_up_to = [&](IrNodeIdV0 next) {
    while (open.size() > bottom && open.back() + subtree_sizes_[open.back()] <= next) {
      const IrNodeIdV0 done = open.back();
      open.pop_back();
      const std::span<const IrNodeIdV0> children = node_children(source, source.nodes[done]);
      if (children.empty()) continue;
      assert(working_.child_ids.size() + children.size() <= UINT32_MAX &&
             "more child ids than a list's start holds");
      working_.nodes[first + done].child_list = {static_cast<uint32_t>(working_.child_ids.size()),
                                                 static_cast<uint32_t>(children.size())};
      for (const IrNodeIdV0 child : children) working_.child_ids.push_back(first + child);
    }
  };
  std::size_t next_root = 0;
  for (IrNodeIdV0 id = 0; id < source.nodes.size(); ++id) {
    close_up_to(id);
    const IrNodeV0& original = source.nodes[id];
    IrByteSpanV0 text_span{original.start, original.end};
    const bool is_root = next_root < roots.size() && roots[next_root] == id;
    if (is_root) {
      text_span = context.overrides[next_root].second;
      ++next_root;
    } else if (!is_text_range(source.source, original.start, original.end)) {
      open.resize(bottom);
      return tl::make_unexpected(transaction_error(IrTransactionErrorKindV0::InvalidSpan,
                                                   {id, original.start, original.end}));
    }
    if (!context.origin) context.origin = push_synthesized_origin(context.anchor);
    working_.nodes.push_back(
        IrNodeV0{.parent = original.parent ? std::optional(first + *original.parent) : parent,
                 .id = first + id,
                 .start = anchor_start,
                 .end = anchor_start,
                 .origin = *context.origin,
                 .order_key = context.next_order_key++,
                 .dirty = true,
                 .kind = original.kind});
    set_node_replacement_text(
        working_, first + id,
        source.source.substr(text_span.first, text_span.second - text_span.first));
    context.created.push_back(first + id);
    if (is_root) copied_roots.push_back(first + id);
    open.push_back(id);
  }
  close_up_to(source.nodes.size());
  return {};
}

IrTransactionResultV0<std::vector<IrNodeIdV0>>
IrTransactionV0::insert_ir_roots_before(IrNodeIdV0 anchor, const TransformIrV0& other) {
  const IrRootSpliceV0 splice{anchor, &other};
  IrTransactionResultV0<std::vector<std::vector<IrNodeIdV0>>> inserted =
      insert_ir_roots_before_each({&splice, 1});
  if (!inserted) return tl::make_unexpected(std::move(inserted.error()));
  return std::move(inserted->front());
}

IrTransactionResultV0<std::vector<std::vector<IrNodeIdV0>>>
IrTransactionV0::insert_ir_roots_before_each(std::span<const IrRootSpliceV0> splices) {
  for (const IrRootSpliceV0& splice : splices) {
    if (splice.anchor >= working_.nodes.size()) {
      return tl::make_unexpected(
          transaction_error(IrTransactionErrorKindV0::NodeOutOfRange, {splice.anchor}));
    }
  }
  // Each splice's visible roots and the number of nodes it copies.
  std::vector<std::vector<IrNodeIdV0>> roots(splices.size());
  std::vector<uint64_t> counts(splices.size(), 0);
  for (std::size_t i = 0; i < splices.size(); ++i) {
    const TransformIrV0& other = *splices[i].fragment;
    roots[i] = nodes_in_document_order(other, other.roots);
    std::erase_if(roots[i], [&other](IrNodeIdV0 root) { return other.nodes[root].deleted; });
    for (IrNodeIdV0 root : roots[i]) counts[i] += active_subtree_node_count(other, root);
  }
  // The lists the copies grow, grown once: doubling a list of a large IR
  // asks for fresh pages of twice its size. A splice usually replaces its
  // anchor, which its owner marks next.
  uint64_t copied = 0;
  for (const uint64_t count : counts) copied += count;
  working_.nodes.reserve(working_.nodes.size() + copied);
  working_.child_ids.reserve(working_.child_ids.size() + copied);
  // One origin for the copies of each splice, one for each anchor's mark.
  working_.origins.reserve(working_.origins.size() + 2 * splices.size());
  working_.replacement_texts.reserve(working_.replacement_texts.size() + copied + splices.size());
  mutated_.reserve(mutated_.size() + copied + splices.size());

  // Open as many consecutive keys just before each anchor as its splice
  // copies: a key moves up by the copies of every anchor at or below it, and
  // a splice's copies start at its anchor's key moved by those below it.
  std::vector<std::size_t> by_key(splices.size());
  for (std::size_t i = 0; i < by_key.size(); ++i) by_key[i] = i;
  const auto key_of = [&](std::size_t i) { return working_.nodes[splices[i].anchor].order_key; };
  std::sort(by_key.begin(), by_key.end(),
            [&](std::size_t a, std::size_t b) { return key_of(a) < key_of(b); });
  std::vector<uint64_t> keys;
  std::vector<uint64_t> shifts{0};  // shifts[j]: the copies of the j lowest anchors
  for (std::size_t i : by_key) {
    keys.push_back(key_of(i));
    shifts.push_back(shifts.back() + counts[i]);
  }
  std::vector<uint64_t> first_keys(splices.size());
  for (std::size_t j = 0; j < by_key.size(); ++j) first_keys[by_key[j]] = keys[j] + shifts[j];
  // Nodes mostly come in key order, so the anchor keys at or below a node's
  // key are found by moving on from the previous node's.
  std::size_t at = 0;
  uint64_t previous_key = 0;
  for (IrNodeV0& node : working_.nodes) {
    if (node.order_key < previous_key) {
      at = static_cast<std::size_t>(std::upper_bound(keys.begin(), keys.end(), node.order_key) -
                                    keys.begin());
    } else {
      while (at < keys.size() && keys[at] <= node.order_key) ++at;
    }
    previous_key = node.order_key;
    node.order_key += shifts[at];
  }

  std::vector<std::vector<IrNodeIdV0>> new_roots(splices.size());
  // One context for all splices, so that its lists are allocated once.
  IrSubtreeCopyContextV0 context;
  for (std::size_t i = 0; i < splices.size(); ++i) {
    if (roots[i].empty()) continue;
    const TransformIrV0& other = *splices[i].fragment;
    context.source = &other;
    context.copies.assign(other.nodes.size(), std::nullopt);
    context.next_order_key = first_keys[i];
    context.anchor = splices[i].anchor;
    context.created.clear();
    context.overrides.clear();
    context.origin.reset();
    for (std::size_t r = 0; r < roots[i].size(); ++r) {
      const auto [start, end] = spliced_root_text_span(other, roots[i], r);
      if (!is_text_range(other.source, start, end)) {
        return tl::make_unexpected(
            transaction_error(IrTransactionErrorKindV0::InvalidSpan, {roots[i][r], start, end}));
      }
      context.overrides.emplace_back(roots[i][r], IrByteSpanV0{start, end});
    }
    // A root listed twice carries the text of its first place.
    std::ranges::stable_sort(context.overrides, {}, &std::pair<IrNodeIdV0, IrByteSpanV0>::first);
    const std::optional<IrNodeIdV0> parent = working_.nodes[splices[i].anchor].parent;
    new_roots[i].reserve(roots[i].size());
    if (lists_in_preorder(other, roots[i], subtree_sizes_)) {
      if (auto copied = copy_preorder_fragment(context, roots[i], parent, new_roots[i]); !copied) {
        return tl::make_unexpected(std::move(copied.error()));
      }
    } else {
      for (IrNodeIdV0 root : roots[i]) {
        auto copy = copy_ir_subtree_before_anchor(context, root, parent);
        if (!copy) return tl::make_unexpected(std::move(copy.error()));
        new_roots[i].push_back(*copy);
      }
    }
    mutated_.insert(mutated_.end(), context.created.begin(), context.created.end());
    if (!context.created.empty()) {
      spliced_.push_back({.anchor = splices[i].anchor,
                          .fragment = &other,
                          .first_copy = context.created.front(),
                          .count = context.created.size()});
    }
    record_transform_ir_mutation();
  }
  link_roots_before_anchors(splices, new_roots);
  return new_roots;
}

void IrTransactionV0::link_roots_before_anchors(
    std::span<const IrRootSpliceV0> splices,
    const std::vector<std::vector<IrNodeIdV0>>& new_roots) {
  // The splice of each anchor (its index + 1, by node id), and the splices
  // grouped by the list (a parent's children, or the roots) their anchor
  // sits in, in order within each group: each list is built again once, and
  // reads only its own splices, so that many anchors in many lists (a rule
  // in each of many blocks) cost no more than one list of them.
  std::vector<uint32_t> splice_of(working_.nodes.size(), 0);
  std::vector<std::pair<std::optional<IrNodeIdV0>, std::size_t>> by_list;
  by_list.reserve(splices.size());
  for (std::size_t i = 0; i < splices.size(); ++i) {
    if (new_roots[i].empty()) continue;
    assert(splices.size() < UINT32_MAX && "more splices than an index holds");
    // The first splice before an anchor is the one placed, as a map keeps
    // the first entry of a key.
    if (splice_of[splices[i].anchor] == 0)
      splice_of[splices[i].anchor] = static_cast<uint32_t>(i + 1);
    by_list.emplace_back(working_.nodes[splices[i].anchor].parent, i);
  }
  std::sort(by_list.begin(), by_list.end());
  std::vector<uint8_t> placed(splices.size(), 0);
  std::vector<IrNodeIdV0> rebuilt;
  for (std::size_t group = 0; group < by_list.size();) {
    const std::optional<IrNodeIdV0> parent = by_list[group].first;
    std::size_t group_end = group + 1;
    while (group_end < by_list.size() && by_list[group_end].first == parent) ++group_end;
    // Read in place: the list is written only once it is rebuilt.
    const std::span<const IrNodeIdV0> old = parent
                                                ? node_children(working_, working_.nodes[*parent])
                                                : std::span<const IrNodeIdV0>(working_.roots);
    rebuilt.clear();
    rebuilt.reserve(old.size());
    for (IrNodeIdV0 id : old) {
      if (id < splice_of.size() && splice_of[id] != 0 && placed[splice_of[id] - 1] == 0) {
        const std::vector<IrNodeIdV0>& copies = new_roots[splice_of[id] - 1];
        placed[splice_of[id] - 1] = 1;
        rebuilt.insert(rebuilt.end(), copies.begin(), copies.end());
      }
      rebuilt.push_back(id);
    }
    // A copy whose anchor is not in the list goes at its end.
    for (std::size_t k = group; k < group_end; ++k) {
      const std::size_t i = by_list[k].second;
      if (placed[splice_of[splices[i].anchor] - 1] != 0) continue;
      rebuilt.insert(rebuilt.end(), new_roots[i].begin(), new_roots[i].end());
    }
    if (parent) {
      set_node_children(working_, *parent, rebuilt);
    } else {
      working_.roots = rebuilt;
    }
    group = group_end;
  }
}

IrByteSpanV0 spliced_root_text_span(const TransformIrV0& fragment,
                                    std::span<const IrNodeIdV0> roots, std::size_t r) {
  return {r == 0 ? 0 : fragment.nodes[roots[r]].start,
          r + 1 < roots.size() ? fragment.nodes[roots[r + 1]].start : fragment.source.size()};
}

uint64_t active_subtree_node_count(const TransformIrV0& ir, IrNodeIdV0 id) {
  assert(id < ir.nodes.size() && "counting a node the IR does not have");
  const IrNodeV0& node = ir.nodes[id];
  if (node.deleted) return 0;
  uint64_t count = 1;
  for (IrNodeIdV0 child : node_children(ir, node)) count += active_subtree_node_count(ir, child);
  return count;
}

namespace {

enum MutationState : uint8_t { Unknown = 0, Walking = 1, Unmutated = 2, Mutated = 3 };

// Decides `id` and every node of its subtree it has to look at, leaving the
// answers in `states`. A walk does not enter a node it is walking already
// (only a broken IR links one so), and reads such a child as unmutated.
bool subtree_has_mutation(const TransformIrV0& ir, IrNodeIdV0 id, std::vector<uint8_t>& states) {
  if (states[id] >= Unmutated) return states[id] == Mutated;
  struct Frame {
    IrNodeIdV0 id;
    std::size_t next_child = 0;
  };
  std::vector<Frame> walk{{id}};
  states[id] = Walking;
  while (!walk.empty()) {
    Frame& frame = walk.back();
    const IrNodeV0& node = ir.nodes[frame.id];
    const std::span<const IrNodeIdV0> children = node_children(ir, node);
    uint8_t decided = node.dirty || node.deleted ? Mutated : Unknown;
    while (decided == Unknown && frame.next_child < children.size()) {
      const IrNodeIdV0 child = children[frame.next_child];
      if (states[child] == Mutated) {
        decided = Mutated;
      } else if (states[child] == Unknown) {
        break;
      } else {
        ++frame.next_child;
      }
    }
    if (decided == Unknown && frame.next_child < children.size()) {
      const IrNodeIdV0 child = children[frame.next_child];
      states[child] = Walking;
      walk.push_back({child});
      continue;
    }
    states[frame.id] = decided == Mutated ? Mutated : Unmutated;
    walk.pop_back();
  }
  return states[id] == Mutated;
}

// Decides at once each node whose children all come after it in the node
// list and are decided already, going from the last node back: its answer
// is its own mark or one of its children's. A lowered IR lists every node
// before its children, so it is decided whole in one pass; any other node
// is left to the walk, which alone knows how to step around a broken IR's
// cycles.
void decide_forward_subtrees(const TransformIrV0& ir, std::vector<uint8_t>& states) {
  for (std::size_t id = ir.nodes.size(); id-- > 0;) {
    const IrNodeV0& node = ir.nodes[id];
    if (node.dirty || node.deleted) {
      states[id] = Mutated;
      continue;
    }
    uint8_t decided = Unmutated;
    for (const IrNodeIdV0 child : node_children(ir, node)) {
      // A child at or before `id` is not decided yet.
      if (child >= states.size() || states[child] < Unmutated) {
        decided = Unknown;
        break;
      }
      if (states[child] == Mutated) decided = Mutated;
    }
    states[id] = decided;
  }
}

}  // namespace

bool node_subtree_has_mutation(const TransformIrV0& ir, IrNodeIdV0 id) {
  assert(id < ir.nodes.size() && "inspecting a node the IR does not have");
  // Each node once, in a tree; a walk longer than the node list is going
  // round a broken IR's cycle, which holds nothing more.
  std::vector<IrNodeIdV0> pending{id};
  for (std::size_t steps = 0; !pending.empty() && steps <= ir.nodes.size(); ++steps) {
    const IrNodeV0& node = ir.nodes[pending.back()];
    pending.pop_back();
    if (node.dirty || node.deleted) return true;
    const std::span<const IrNodeIdV0> children = node_children(ir, node);
    pending.insert(pending.end(), children.begin(), children.end());
  }
  return false;
}

SubtreeMutationAnswers::SubtreeMutationAnswers(const TransformIrV0& ir)
    : ir_(ir), states_(ir.nodes.size(), Unknown) {
  decide_forward_subtrees(ir, states_);
}

bool SubtreeMutationAnswers::has_mutation(IrNodeIdV0 id) {
  assert(states_.size() == ir_.nodes.size() && "the IR changed under its answers");
  assert(id < ir_.nodes.size() && "inspecting a node the IR does not have");
  return subtree_has_mutation(ir_, id, states_);
}

bool node_subtree_has_mutation(const TransformIrV0& ir, IrNodeIdV0 id,
                               SubtreeMutationAnswers* answers) {
  return answers != nullptr ? answers->has_mutation(id) : node_subtree_has_mutation(ir, id);
}

void record_transform_ir_mutation() {
  count_transform_ir_event(TransformIrTelemetryCounter::Mutations);
}

}  // namespace zavel_transform_cst::transform_ir
