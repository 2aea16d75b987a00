// Transactions: the only way a transform IR is edited. A transaction works on
// a private copy of the IR; its owner marks nodes replaced or deleted, widens
// a node to a covering span, or splices in the roots of another IR, and then
// either commits, which checks the copy and puts it in place of the edited IR,
// or drops the transaction, which leaves the edited IR as it was.
//
// Invariant: until a successful commit the edited IR is not touched; every
// node a transaction marks or creates carries a synthesized origin labelled
// with the transaction's label.
#pragma once

#include "zavel-transform-cst/src/transform_ir.hpp"

#include <tl/expected.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zavel_transform_cst::transform_ir {

/// Why an edit or a commit was refused. The numbering is the record's.
enum class IrTransactionErrorKindV0 : uint8_t {
  DanglingLink = 0,       // node, the out-of-range id it links to
  InconsistentLink = 1,   // the two node ids whose links disagree
  OrphanDeclaration = 2,  // declaration
  DuplicateOrderKey = 3,  // the key
  InvalidOrigin = 4,      // node
  OutsideWindow = 5,      // node, window start, window end
  ParseErrorOverlap = 6,  // node
  NodeOutOfRange = 7,     // node id
  InvalidSpan = 8,        // node, start, end
};

/// A refused edit or commit: its kind and the numbers listed beside the kind.
struct IrTransactionErrorV0 {
  IrTransactionErrorKindV0 kind = IrTransactionErrorKindV0::DanglingLink;
  std::vector<uint64_t> numbers{};
  bool operator==(const IrTransactionErrorV0&) const = default;
};

/// The value of a transaction operation, or why it was refused.
template <class T> using IrTransactionResultV0 = tl::expected<T, IrTransactionErrorV0>;

/// One splice of nodes from another IR into a transaction's working copy.
/// `source` must outlive the context.
struct IrSubtreeCopyContextV0 {
  const TransformIrV0* source = nullptr;
  // The copied text of some source nodes instead of their own: each node
  // with the range of `source`'s text it carries, by ascending node id.
  std::vector<std::pair<IrNodeIdV0, IrByteSpanV0>> overrides{};
  std::vector<std::optional<IrNodeIdV0>> copies{};  // by source node id: its copy, once made
  uint64_t next_order_key = 0;                      // the key of the next copy
  IrNodeIdV0 anchor = 0;                            // the copies print where it starts
  std::vector<IrNodeIdV0> created{};                // ids of the copies, in creation order
  // The synthesized origin the copies share (one producer, one anchor), once
  // made: a copy then costs no origin of its own.
  std::optional<uint64_t> origin{};
};

/// One fragment to splice before an anchor node. `fragment` must outlive
/// the call that splices it.
struct IrRootSpliceV0 {
  IrNodeIdV0 anchor = 0;
  const TransformIrV0* fragment = nullptr;
};

/// Where a splice put its copies: the copies of the nodes of `fragment`,
/// made in the order the splice walks them, are the nodes [`first_copy`,
/// `first_copy` + `count`) of the working copy, spliced before `anchor`.
/// `fragment` must outlive whoever reads the record.
struct IrSplicedFragmentV0 {
  IrNodeIdV0 anchor = 0;
  const TransformIrV0* fragment = nullptr;
  IrNodeIdV0 first_copy = 0;
  uint64_t count = 0;
  bool operator==(const IrSplicedFragmentV0&) const = default;
};

/// One edit of a transform IR, from opening to commit or drop.
///
/// One thread only: the transaction, its working copy and the edited IR
/// belong to the thread that opened it. The edited IR must outlive the
/// transaction and is read through `working()` meanwhile.
class IrTransactionV0 {
public:
  /// Copies `base` whole (texts, nodes, origins, links, counters). Every node
  /// mutated by the commit must lie in [`window_start`, `window_end`).
  IrTransactionV0(TransformIrV0& base, std::string label, uint64_t window_start,
                  uint64_t window_end);
  /// As above, with room in the copy's node and origin lists for
  /// `spare_nodes` more, for an owner that knows how many it will add: the
  /// copy of a large IR is then not copied again to grow.
  IrTransactionV0(TransformIrV0& base, std::string label, uint64_t window_start,
                  uint64_t window_end, std::size_t spare_nodes);
  /// Takes `base` over as the working copy instead of copying it, with room
  /// in its origin list for `spare_origins` more (every mark adds one), for
  /// an owner that drops `base` unless the commit succeeds: `base` is left
  /// empty but for its revision until a successful commit puts the working
  /// copy in its place. Nothing is kept for `take_replaced_ir`: the IR it
  /// then gives is that empty one. This saves the copy of the IR and, after
  /// the commit, the destruction of the one it replaced.
  static IrTransactionV0 taking_over(TransformIrV0& base, std::string label, uint64_t window_start,
                                     uint64_t window_end, std::size_t spare_origins);
  IrTransactionV0(IrTransactionV0&&) = default;
  IrTransactionV0& operator=(IrTransactionV0&&) = default;
  IrTransactionV0(const IrTransactionV0&) = delete;
  IrTransactionV0& operator=(const IrTransactionV0&) = delete;

  /// The working copy. Edit routines may append ready-made nodes to it, link
  /// them with `insert_node_in_parent`, name them in `add_mutated` and count
  /// them with `record_transform_ir_mutation`; the commit checks whatever
  /// they built.
  TransformIrV0& working() { return working_; }
  const TransformIrV0& working() const { return working_; }
  const std::string& label() const { return label_; }
  /// Every node marked or created, in the order of the operations; a node may
  /// occur more than once.
  const std::vector<IrNodeIdV0>& mutated() const { return mutated_; }
  void add_mutated(IrNodeIdV0 id) { mutated_.push_back(id); }

  /// Gives `id` a new synthesized origin, sets `dirty`, sets `deleted` to
  /// `deleted` (so marking with it clear revives a node) and replaces its
  /// `replacement_text`. Span, kind, blocks and links stay. `NodeOutOfRange`
  /// when `id` is no node.
  IrTransactionResultV0<void> mark_node_synthesized(IrNodeIdV0 id, std::string replacement_text,
                                                    bool deleted);

  /// Marks `id` deleted with an empty replacement text.
  IrTransactionResultV0<void> delete_node(IrNodeIdV0 id);

  /// Marks `id` as `mark_node_synthesized` does and widens its span to
  /// [`start`, `end`), which must contain the current span, end within the
  /// source and start and end on character boundaries; otherwise
  /// `InvalidSpan` {id, start, end} and nothing changes.
  IrTransactionResultV0<void> mark_node_covering_span(IrNodeIdV0 id, std::string replacement_text,
                                                      bool deleted, uint64_t start, uint64_t end);

  /// Puts `node` just before the first `anchor` in the list that holds it
  /// (its parent's children, or the roots when it has none), or at the end
  /// when `anchor` is not there. Requires `node` and its parent to be ids of
  /// the working copy. Marks nothing.
  void insert_node_in_parent(IrNodeIdV0 anchor, IrNodeIdV0 node);

  /// Appends a synthesized origin labelled with the transaction's label whose
  /// source is `node`; returns its index.
  uint64_t push_synthesized_origin(IrNodeIdV0 node);

  /// Copies node `source_id` of `context.source` and, in order of `start`
  /// then `order_key`, its children that are not deleted, as dirty nodes with
  /// an empty span where the anchor starts, the copied text as replacement
  /// and the synthesized origin of `context`. A node copied before in `context` is not copied
  /// again: its copy's id is returned. `InvalidSpan` when a node's text is no valid range of the
  /// source; copies made before the error stay. Requires `source_id` to be a node of
  /// `context.source`.
  IrTransactionResultV0<IrNodeIdV0> copy_ir_subtree_before_anchor(IrSubtreeCopyContextV0& context,
                                                                  IrNodeIdV0 source_id,
                                                                  std::optional<IrNodeIdV0> parent);

  /// Splices the roots of `other` that are not deleted, in order of `start`
  /// then `order_key`, with their subtrees, just before `anchor`: the copies
  /// take the anchor's order key and the following ones, and every node from
  /// the anchor's key on moves up to make room. Each root carries the text
  /// from its start to the next root's start (the first from the start of
  /// the text, the last to its end), so text between roots travels with the
  /// root before it. Returns the new root ids; none, and no change, when
  /// `other` has no visible root. `NodeOutOfRange` when `anchor` is no node;
  /// `InvalidSpan` {root, start, end} when a root's text is no valid range
  /// (the keys stay shifted).
  IrTransactionResultV0<std::vector<IrNodeIdV0>> insert_ir_roots_before(IrNodeIdV0 anchor,
                                                                        const TransformIrV0& other);

  /// `insert_ir_roots_before` for each splice, as if one after the other in
  /// the order given, but with one pass over the working copy's order keys
  /// and one rebuild of each list the anchors sit in, so that splicing many
  /// fragments costs no more than splicing one. The anchors must be distinct
  /// nodes that are not deleted. Returns the new root ids of each splice;
  /// the errors are those of `insert_ir_roots_before`, `NodeOutOfRange`
  /// before any change.
  IrTransactionResultV0<std::vector<std::vector<IrNodeIdV0>>>
  insert_ir_roots_before_each(std::span<const IrRootSpliceV0> splices);

  /// Every splice `insert_ir_roots_before_each` made, in order; kept after a
  /// commit, for the printing that follows it.
  const std::vector<IrSplicedFragmentV0>& spliced() const { return spliced_; }

  /// Checks the working copy and, when every check passes, puts it in place
  /// of the edited IR with its counts refreshed and its `revision` one
  /// higher. A refusal leaves the edited IR as it was.
  IrTransactionResultV0<void> commit() &&;

  /// After a successful commit, the edited IR as it was before it; an empty
  /// IR otherwise. Lets an owner undo the commit without having copied the
  /// IR beforehand.
  TransformIrV0 take_replaced_ir() &&;

private:
  IrTransactionV0(TransformIrV0&& working, TransformIrV0& base, std::string label,
                  uint64_t window_start, uint64_t window_end);

  // Puts each splice's new roots just before its anchor in the list that
  // holds the anchor, or at that list's end when the anchor is not in it.
  void link_roots_before_anchors(std::span<const IrRootSpliceV0> splices,
                                 const std::vector<std::vector<IrNodeIdV0>>& new_roots);

  // `copy_ir_subtree_before_anchor` with the copied children of the nodes
  // being copied stacked on `child_stack_`, so that a copy allocates no list
  // of its own.
  IrTransactionResultV0<IrNodeIdV0> copy_subtree(IrSubtreeCopyContextV0& context,
                                                 IrNodeIdV0 source_id,
                                                 std::optional<IrNodeIdV0> parent);

  // `copy_subtree` for fragments whose nodes are listed in the order the
  // walk copies them (`lists_in_preorder`), in one pass over the node list;
  // the copies, their texts and lists, and any error, are the walk's.
  // `context.overrides` holds the texts of `roots`, in their order.
  IrTransactionResultV0<void> copy_preorder_fragment(IrSubtreeCopyContextV0& context,
                                                     std::span<const IrNodeIdV0> roots,
                                                     std::optional<IrNodeIdV0> parent,
                                                     std::vector<IrNodeIdV0>& copied_roots);

  TransformIrV0 working_;
  std::vector<IrNodeIdV0> child_stack_;
  std::vector<uint64_t> subtree_sizes_;  // by node of the fragment being copied
  std::string label_;
  std::optional<IrTextIndexV0> label_index_;  // of `label_` in the working copy, once used
  std::vector<IrNodeIdV0> mutated_;
  std::vector<IrSplicedFragmentV0> spliced_;
  TransformIrV0* base_;
  uint64_t window_start_ = 0;
  uint64_t window_end_ = 0;
  bool committed_ = false;  // `working_` then holds the IR the commit replaced
};

/// Whether the nodes of `ir` are listed in the order a copy of `roots` walks
/// them (each node, then its children's subtrees in document order), with
/// none deleted: then a node's subtree is the run of ids from it, as long
/// as `sizes` (filled here, by id) says. Such a fragment is copied in one
/// pass, its copies' ids in its own order.
bool lists_in_preorder(const TransformIrV0& ir, std::span<const IrNodeIdV0> roots,
                       std::vector<uint64_t>& sizes);

/// The text of `fragment` a splice carries for the root `roots[r]` (the
/// fragment's visible roots in document order): from its start (the text's
/// start for the first) to the next root's start (the text's end for the
/// last), so that the copies print the whole text. Printing then places the
/// copy on the root's own span inside it, as a lowering of the printed text
/// does: the white space around belongs to no root.
IrByteSpanV0 spliced_root_text_span(const TransformIrV0& fragment,
                                    std::span<const IrNodeIdV0> roots, std::size_t r);

/// The nodes of `id`'s subtree that are not deleted; a deleted node hides its
/// whole subtree. Requires `id` to be a node of `ir`.
uint64_t active_subtree_node_count(const TransformIrV0& ir, IrNodeIdV0 id);

/// Whether `id` or any of its descendants is dirty or deleted. Requires `id`
/// to be a node of `ir`. Walks the subtree without recursion.
bool node_subtree_has_mutation(const TransformIrV0& ir, IrNodeIdV0 id);

/// One caller's thread only. The answers of `node_subtree_has_mutation` for
/// one IR, each found once: rendering asks it of every node it passes, and
/// each answer anew walks the node's subtree, so a deep tree would cost its
/// depth over again at every level. Owned by the one caller that renders, which passes it down; the IR
/// must outlive it and not change meanwhile.
class SubtreeMutationAnswers {
public:
  explicit SubtreeMutationAnswers(const TransformIrV0& ir);
  SubtreeMutationAnswers(const SubtreeMutationAnswers&) = delete;
  SubtreeMutationAnswers& operator=(const SubtreeMutationAnswers&) = delete;

  /// `node_subtree_has_mutation(ir, id)` for the IR this was made for.
  bool has_mutation(IrNodeIdV0 id);

private:
  const TransformIrV0& ir_;
  // What is known of each node: 0 not yet, 1 being walked, 2 no mutation,
  // 3 a mutation.
  std::vector<uint8_t> states_;
};

/// `node_subtree_has_mutation`, from `answers` when the caller keeps them for
/// `ir`, else walked afresh.
bool node_subtree_has_mutation(const TransformIrV0& ir, IrNodeIdV0 id,
                               SubtreeMutationAnswers* answers);

/// Counts one mutation in the calling thread's IR telemetry, for owners that
/// change a working copy directly.
void record_transform_ir_mutation();

}  // namespace zavel_transform_cst::transform_ir
