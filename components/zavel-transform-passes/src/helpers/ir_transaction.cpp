#include "zavel-transform-passes/src/helpers/ir_transaction.hpp"

#include "base/src/sorted.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-cst/src/transform_ir/materialize.hpp"
#include "zavel-transform-cst/src/transform_ir/splice_commit.hpp"
#include "zavel-transform-cst/src/transform_ir/value_commit.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>

namespace zavel_transform_passes::helpers::ir_transaction {
namespace {

using zavel_transform_cst::transform_ir::IrNodeV0;
using zavel_transform_cst::transform_ir::IrTransactionErrorKindV0;
using zavel_transform_cst::transform_ir::IrTransactionV0;
using zavel_transform_cst::transform_ir::is_text_range;
using Edit = TransformIrSourceReplacementV0;
using Target = TransformIrReplacementTargetV0;
using Operation = IrReplacementOperationV0;

thread_local TransformStructuralIrTransactionTelemetryV0 STRUCTURAL_IR_TRANSACTION_TELEMETRY;
thread_local std::vector<std::vector<TransformProvenanceMutationSpanV0>>
    STRUCTURAL_IR_TRANSACTION_MUTATION_SPAN_BATCHES;

tl::unexpected<IrTransactionHelperError> fail(auto shape) {
  return tl::make_unexpected(IrTransactionHelperError{std::move(shape)});
}

tl::unexpected<IrTransactionHelperError> unknown_node(IrNodeIdV0 id) {
  return fail(TransactionFailure{{IrTransactionErrorKindV0::NodeOutOfRange, {id}}});
}

// The IR node kind an edit's target kind names; the helpers swap selector
// and declaration relative to the IR's numbering.
std::optional<IrNodeKindV0> node_kind_of(uint8_t target_kind) {
  switch (target_kind) {
  case 0:
    return IrNodeKindV0::Rule;
  case 1:
    return IrNodeKindV0::AtRule;
  case 2:
    return IrNodeKindV0::Selector;
  case 3:
    return IrNodeKindV0::Declaration;
  default:
    return std::nullopt;
  }
}

IrByteSpanV0 span_of(const IrNodeV0& node) { return {node.start, node.end}; }

bool contains(IrByteSpanV0 outer, IrByteSpanV0 inner) {
  return outer.first <= inner.first && inner.second <= outer.second;
}

// The live nodes of one kind sorted by (start, end, id), with the largest
// end up to each: the nodes holding a span are found walking back from the
// last one starting at or before it until no earlier node reaches its end.
class KindIndex {
public:
  KindIndex(const TransformIrV0& ir, IrNodeKindV0 kind) : ir_(ir) {
    // The spans side by side, so that a search reads them and not the
    // nodes, which lie far apart. Nodes of one kind rarely nest, so their
    // ids often come in span order already, which the one pass tells.
    bool sorted = true;
    for (const IrNodeV0& node : ir.nodes) {
      if (node.deleted || node.kind != kind) continue;
      const IrByteSpanV0 span = span_of(node);
      sorted = sorted && (spans_.empty() || spans_.back() <= span);  // ids rise
      ids_.push_back(node.id);
      spans_.push_back(span);
    }
    if (!sorted) {
      const auto by_span = [&](IrNodeIdV0 l, IrNodeIdV0 r) {
        return std::tuple(ir.nodes[l].start, ir.nodes[l].end, l) <
               std::tuple(ir.nodes[r].start, ir.nodes[r].end, r);
      };
      std::sort(ids_.begin(), ids_.end(), by_span);
      for (std::size_t i = 0; i < ids_.size(); ++i) spans_[i] = span_of(ir.nodes[ids_[i]]);
    }
    uint64_t largest = 0;
    running_end_.reserve(spans_.size());
    for (const IrByteSpanV0& span : spans_) {
      largest = std::max(largest, span.second);
      running_end_.push_back(largest);
    }
  }

  // The first node in node order on exactly `span`.
  std::optional<IrNodeIdV0> exact(IrByteSpanV0 span) const {
    const auto found = std::lower_bound(spans_.begin(), spans_.end(), span);
    if (found == spans_.end() || *found != span) return std::nullopt;
    return ids_[static_cast<std::size_t>(found - spans_.begin())];  // equal spans sort by id
  }

  // The shortest node holding `span`, the first in node order on a tie.
  std::optional<IrNodeIdV0> innermost_covering(IrByteSpanV0 span) const {
    std::size_t i = upper_start(span.first);
    std::optional<IrNodeIdV0> best;
    while (i > 0 && running_end_[i - 1] >= span.second) {
      const IrNodeIdV0 id = ids_[--i];
      const IrByteSpanV0 node = spans_[i];
      if (!contains(node, span)) continue;
      if (!best || length(node) < length(span_of(ir_.nodes[*best])) ||
          (length(node) == length(span_of(ir_.nodes[*best])) && id < *best)) {
        best = id;
      }
    }
    return best;
  }

  // The nodes lying wholly inside `span`, by start, end and document order,
  // without those inside a longer one of them.
  std::vector<IrNodeIdV0> outermost_contained(IrByteSpanV0 span) const {
    std::vector<IrNodeIdV0> inside;
    const auto first =
        std::lower_bound(ids_.begin(), ids_.end(), span.first,
                         [&](IrNodeIdV0 id, uint64_t at) { return ir_.nodes[id].start < at; });
    for (auto it = first; it != ids_.end() && ir_.nodes[*it].start <= span.second; ++it) {
      if (ir_.nodes[*it].end <= span.second) inside.push_back(*it);
    }
    std::stable_sort(inside.begin(), inside.end(), [&](IrNodeIdV0 l, IrNodeIdV0 r) {
      const IrNodeV0& a = ir_.nodes[l];
      const IrNodeV0& b = ir_.nodes[r];
      return std::tuple(a.start, a.end, a.order_key) < std::tuple(b.start, b.end, b.order_key);
    });
    // A node is inside a longer one when one starting before it reaches its
    // end, or one starting with it ends later.
    std::vector<IrNodeIdV0> outermost;
    uint64_t before_end = 0;
    bool any_before = false;
    for (std::size_t i = 0; i < inside.size();) {
      std::size_t group_end = i;
      uint64_t group_max = 0;
      while (group_end < inside.size() &&
             ir_.nodes[inside[group_end]].start == ir_.nodes[inside[i]].start) {
        group_max = std::max(group_max, ir_.nodes[inside[group_end]].end);
        ++group_end;
      }
      for (std::size_t j = i; j < group_end; ++j) {
        const uint64_t end = ir_.nodes[inside[j]].end;
        const bool nested = (any_before && before_end >= end) || group_max > end;
        if (!nested) outermost.push_back(inside[j]);
      }
      before_end = any_before ? std::max(before_end, group_max) : group_max;
      any_before = true;
      i = group_end;
    }
    return outermost;
  }

  std::vector<IrByteSpanV0> candidate_spans() const {
    std::vector<IrNodeIdV0> by_id = ids_;
    std::sort(by_id.begin(), by_id.end());
    std::vector<IrByteSpanV0> spans;
    spans.reserve(by_id.size());
    for (IrNodeIdV0 id : by_id) spans.push_back(span_of(ir_.nodes[id]));
    return spans;
  }

private:
  static uint64_t length(IrByteSpanV0 span) {
    return span.second > span.first ? span.second - span.first : 0;
  }
  std::size_t upper_start(uint64_t at) const {
    return static_cast<std::size_t>(std::upper_bound(spans_.begin(), spans_.end(), at,
                                                     [](uint64_t value, const IrByteSpanV0& span) {
                                                       return value < span.first;
                                                     }) -
                                    spans_.begin());
  }

  const TransformIrV0& ir_;
  std::vector<IrNodeIdV0> ids_;
  std::vector<IrByteSpanV0> spans_;  // of `ids_`
  std::vector<uint64_t> running_end_;
};

// One index per kind, built on first use for the edits of one request.
class TargetIndexes {
public:
  explicit TargetIndexes(const TransformIrV0& ir) : ir_(ir) {}
  const KindIndex& of(IrNodeKindV0 kind) {
    std::optional<KindIndex>& index = indexes_[static_cast<std::size_t>(kind)];
    if (!index) index.emplace(ir_, kind);
    return *index;
  }

private:
  const TransformIrV0& ir_;
  std::array<std::optional<KindIndex>, 6> indexes_{};
};

bool edit_is_range(const TransformIrV0& ir, const Edit& edit) {
  return edit.start <= edit.end && edit.end <= ir.source.size();
}

tl::unexpected<IrTransactionHelperError> no_target(TargetIndexes& indexes, const Edit& edit) {
  const std::optional<IrNodeKindV0> kind = node_kind_of(edit.target_kind);
  return fail(
      NoReplacementTarget{kind ? indexes.of(*kind).candidate_spans() : std::vector<IrByteSpanV0>{},
                          edit.start, edit.end, edit.target_kind});
}

// The node of the edit's kind on exactly its span.
IrHelperResult<IrNodeIdV0> exact_node(TargetIndexes& indexes, const TransformIrV0& ir,
                                      const Edit& edit) {
  const std::optional<IrNodeKindV0> kind = node_kind_of(edit.target_kind);
  if (!kind || !edit_is_range(ir, edit)) return no_target(indexes, edit);
  const std::optional<IrNodeIdV0> id = indexes.of(*kind).exact({edit.start, edit.end});
  if (!id) return no_target(indexes, edit);
  return *id;
}

IrHelperResult<void> exact_replacement_node_target(TargetIndexes& indexes, const TransformIrV0& ir,
                                                   const Edit& edit, std::vector<Target>& targets) {
  const IrHelperResult<IrNodeIdV0> id = exact_node(indexes, ir, edit);
  if (!id) return tl::make_unexpected(id.error());
  targets.push_back({.operation = Operation::ReplaceText,
                     .replacement_text = edit.text,
                     .node_text = edit.text,
                     .handle = {*id, ir.revision},
                     .node_id = *id,
                     .node_span = {edit.start, edit.end},
                     .replacement_span = {edit.start, edit.end}});
  return {};
}

IrHelperResult<Target> target_for_node(const TransformIrV0& ir, const Edit& edit, IrNodeIdV0 id) {
  const IrNodeV0& node = ir.nodes[id];
  IrHelperResult<std::string> text =
      canonical_text_for_node_span(ir.source, edit, node.start, node.end);
  if (!text) return tl::make_unexpected(text.error());
  const bool deleted = text->empty();
  return Target{.operation = deleted ? Operation::Delete : Operation::ReplaceText,
                .replacement_text = edit.text,
                .node_text = std::move(*text),
                .handle = {id, ir.revision},
                .node_id = id,
                .node_span = span_of(node),
                .replacement_span = {edit.start, edit.end}};
}

std::optional<IrNodeIdV0> parent_of(const TransformIrV0& ir, IrNodeIdV0 id) {
  return ir.nodes[id].parent;
}

// Appends the targets of `edit` to `targets`.
IrHelperResult<void> find_replacement_targets(TargetIndexes& indexes, const TransformIrV0& ir,
                                              const Edit& edit, std::vector<Target>& targets) {
  const std::optional<IrNodeKindV0> kind = node_kind_of(edit.target_kind);
  if (!kind || !edit_is_range(ir, edit)) return no_target(indexes, edit);
  const KindIndex& index = indexes.of(*kind);
  const IrByteSpanV0 edit_span{edit.start, edit.end};
  std::optional<IrNodeIdV0> node = index.exact(edit_span);
  if (!node) node = index.innermost_covering(edit_span);
  if (node) {
    IrHelperResult<Target> target = target_for_node(ir, edit, *node);
    if (!target) return tl::make_unexpected(target.error());
    targets.push_back(std::move(*target));
    return {};
  }
  const std::vector<IrNodeIdV0> contained = index.outermost_contained(edit_span);
  if (contained.empty()) return no_target(indexes, edit);
  for (IrNodeIdV0 id : contained) {
    if (parent_of(ir, id) != parent_of(ir, contained.front())) {
      return fail(ReplacementSpanMismatch{edit_span, span_of(ir.nodes[contained.front()])});
    }
  }
  if (contained.size() == 1) {
    IrHelperResult<Target> target = target_for_node(ir, edit, contained.front());
    if (!target) return tl::make_unexpected(target.error());
    targets.push_back(std::move(*target));
    return {};
  }
  // Several siblings: one receives the whole edit, the others go.
  std::optional<IrNodeIdV0> receiving;
  if (edit.target_kind == 1 && !edit.text.empty()) {
    for (IrNodeIdV0 id : contained) {
      const IrNodeV0& candidate = ir.nodes[id];
      if (ir.source.substr(candidate.start, candidate.end - candidate.start).find(edit.text) !=
          std::string::npos) {
        receiving = id;
        break;
      }
    }
  }
  for (IrNodeIdV0 id : contained) {
    const IrByteSpanV0 own = span_of(ir.nodes[id]);
    const bool receives = receiving ? id == *receiving : id == contained.front();
    if (receives) {
      targets.push_back({.operation = Operation::ReplaceTextCoveringSpan,
                         .cover_span = edit_span,
                         .replacement_text = edit.text,
                         .node_text = edit.text,
                         .handle = {id, ir.revision},
                         .node_id = id,
                         .node_span = receiving ? own : edit_span,
                         .replacement_span = edit_span});
    } else {
      targets.push_back({.operation = Operation::Delete,
                         .replacement_text = edit.text,
                         .handle = {id, ir.revision},
                         .node_id = id,
                         .node_span = own,
                         .replacement_span = own});
    }
  }
  return {};
}

// Whether an edit of one target may lie inside the node of another, so that
// the edits have to be merged: not when every target's node and edit keep
// apart from the previous targets' by at least one byte, as edits of
// distinct declarations do.
bool targets_may_nest(std::span<const Target> targets) {
  std::optional<uint64_t> end;
  for (const Target& target : targets) {
    const uint64_t first = std::min(target.node_span.first, target.replacement_span.first);
    const uint64_t last = std::max(target.node_span.second, target.replacement_span.second);
    if (end && first <= *end) return true;
    end = end ? std::max(*end, last) : last;
  }
  return false;
}

// For every target, the replace-text target with the longest node span
// holding its replacement span (the lowest index on a tie), or itself.
std::vector<std::size_t> coalescing_roots(std::span<const Target> targets) {
  std::vector<std::size_t> replacing;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (targets[i].operation == Operation::ReplaceText) replacing.push_back(i);
  }
  std::stable_sort(replacing.begin(), replacing.end(), [&](std::size_t l, std::size_t r) {
    return targets[l].node_span.first < targets[r].node_span.first;
  });
  std::vector<uint64_t> running_end;
  running_end.reserve(replacing.size());
  uint64_t largest = 0;
  for (std::size_t i : replacing) {
    largest = std::max(largest, targets[i].node_span.second);
    running_end.push_back(largest);
  }
  std::vector<std::size_t> roots(targets.size());
  for (std::size_t index = 0; index < targets.size(); ++index) {
    const IrByteSpanV0 span = targets[index].replacement_span;
    std::size_t i =
        static_cast<std::size_t>(std::upper_bound(replacing.begin(), replacing.end(), span.first,
                                                  [&](uint64_t at, std::size_t t) {
                                                    return at < targets[t].node_span.first;
                                                  }) -
                                 replacing.begin());
    std::optional<std::size_t> best;
    const auto length = [&](std::size_t t) {
      return targets[t].node_span.second -
             std::min(targets[t].node_span.first, targets[t].node_span.second);
    };
    while (i > 0 && running_end[i - 1] >= span.second) {
      const std::size_t t = replacing[--i];
      if (!contains(targets[t].node_span, span)) continue;
      if (!best || length(t) > length(*best) || (length(t) == length(*best) && t < *best)) best = t;
    }
    roots[index] = best.value_or(index);
  }
  return roots;
}

IrHelperResult<void> validate_targets(const TransformIrV0& ir, std::span<const Target> targets) {
  for (const Target& target : targets) {
    if (target.handle.revision != ir.revision) {
      return fail(StaleReplacementTarget{target.handle.revision, ir.revision});
    }
    if (target.node_id >= ir.nodes.size()) return unknown_node(target.node_id);
  }
  return {};
}

// Commits, re-materialises and records: the end every helper shares. With
// `previous`, a commit leaves there the IR as it was before, for the caller
// to put back; `on_printing_failure` says what a failed print leaves.
IrHelperResult<uint64_t>
commit_and_record(TransformIrV0& ir, IrTransactionV0 transaction, uint64_t old_length,
                  std::span<const IrByteSpanV0> spans, uint64_t count,
                  OnPrintingFailure on_printing_failure = OnPrintingFailure::KeepCommit,
                  const zavel_transform_cst::transform_ir::IrParsedTextV0* parsed = nullptr,
                  std::optional<TransformIrV0>* previous = nullptr) {
  if (auto committed = std::move(transaction).commit(); !committed) {
    return fail(TransactionFailure{committed.error()});
  }
  const auto printed = zavel_transform_cst::transform_ir::materialize_transform_ir_printed_source(
      ir, parsed, transaction.spliced());
  if (!printed) {
    if (on_printing_failure == OnPrintingFailure::RestoreIr) {
      ir = std::move(transaction).take_replaced_ir();
    } else if (previous != nullptr) {
      *previous = std::move(transaction).take_replaced_ir();
    }
    return fail(MaterializationFailure{printed.error()});
  }
  if (previous != nullptr) *previous = std::move(transaction).take_replaced_ir();
  record_ir_transaction_commit_with_spans(old_length, printed->size(), spans);
  return count;
}

// From the smallest start (at most the source length) to the largest end.
IrByteSpanV0 affected_span(const TransformIrV0& ir, std::span<const IrByteSpanV0> spans) {
  IrByteSpanV0 affected{ir.source.size(), 0};
  for (const IrByteSpanV0& span : spans) {
    affected.first = std::min(affected.first, span.first);
    affected.second = std::max(affected.second, span.second);
  }
  return affected;
}

// Moves the target's text into the transaction.
IrHelperResult<void> apply_target(IrTransactionV0& transaction, Target& target) {
  zavel_transform_cst::transform_ir::IrTransactionResultV0<void> applied;
  switch (target.operation) {
  case Operation::ReplaceText:
    applied = transaction.mark_node_synthesized(target.node_id, std::move(target.node_text), false);
    break;
  case Operation::ReplaceTextCoveringSpan:
    applied =
        transaction.mark_node_covering_span(target.node_id, std::move(target.node_text), false,
                                            target.cover_span.first, target.cover_span.second);
    break;
  case Operation::Delete:
    applied = transaction.delete_node(target.node_id);
    break;
  }
  if (!applied) return fail(TransactionFailure{applied.error()});
  return {};
}

// `edits` by start (equal starts in the order given), without those that
// overlap an earlier one.
std::vector<const Edit*> non_overlapping_edits(std::vector<const Edit*> edits) {
  const auto by_start = [](const Edit* l, const Edit* r) { return l->start < r->start; };
  // Planners mostly hand their edits over in order already.
  if (!std::is_sorted(edits.begin(), edits.end(), by_start)) {
    std::stable_sort(edits.begin(), edits.end(), by_start);
  }
  uint64_t running_end = 0;
  std::erase_if(edits, [&](const Edit* edit) {
    if (edit->start < running_end) return true;
    running_end = edit->end;
    return false;
  });
  return edits;
}

// The edits that do not overlap an earlier one, as `non_overlapping_replacements`
// keeps them, without copying their texts.
std::vector<const Edit*> kept_edits(std::span<const Edit> edits) {
  std::vector<const Edit*> all;
  all.reserve(edits.size());
  for (const Edit& edit : edits) all.push_back(&edit);
  return non_overlapping_edits(std::move(all));
}

// When each of `kept` (by start, apart) falls on a live declaration, on its
// very span or inside it, and the in-place commit takes the declarations'
// new texts (values of plain words, the common case of a large sheet),
// commits and records them as resolving them (`find_replacement_targets`:
// the declaration on the edit's span, else the innermost holding it) and
// `apply_targets` would, without a transaction's copy and print. The
// declarations are met by a forward merge of the edits against the node
// list, which lists nodes by start after lowering and printing, and nests
// them: the in-place commit refuses any other list, in which the merge
// could miss the node the target index finds. An edit without such a
// declaration leaves the IR to the full path. With
// `exact_only`, an edit must fall on the declaration's very span.
bool commit_declaration_rewrites(TransformIrV0& ir, std::span<const Edit* const> kept,
                                 bool exact_only) {
  namespace transform_ir = zavel_transform_cst::transform_ir;
  const std::string_view source = ir.source;
  std::vector<transform_ir::IrDeclarationRewriteV0> rewrites;
  rewrites.reserve(kept.size());
  const std::vector<IrNodeV0>& all = ir.nodes;
  const auto is_live_declaration = [&](std::size_t id) {
    return !all[id].deleted && all[id].kind == IrNodeKindV0::Declaration;
  };
  // The first node at or after `from` starting at or after `offset`: a
  // search widening from `from`, since the next edit's node lies near.
  const auto first_starting_at = [&](std::size_t from, uint64_t offset) {
    return from + base::first_where_near(std::span(all).subspan(from), 0,
                                         [offset](const IrNodeV0& node) {
                                           return node.start >= offset;
                                         });
  };
  // How far back the innermost declaration holding an edit is looked for.
  constexpr std::size_t HOLDER_REACH = 32;
  std::size_t at = 0;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const Edit& edit = *kept[k];
    if (edit.target_kind != 3 || edit.text.empty() ||
        !is_text_range(source, edit.start, edit.end)) {
      return false;
    }
    at = first_starting_at(at, edit.start);
    std::size_t past = at;  // past the nodes starting with the edit
    std::optional<std::size_t> exact;
    for (; past < all.size() && all[past].start == edit.start; ++past) {
      if (!exact && all[past].end == edit.end && is_live_declaration(past)) exact = past;
    }
    if (exact) {
      rewrites.push_back({.node = *exact, .span = {edit.start, edit.end}, .text = edit.text});
      continue;
    }
    if (exact_only) return false;
    // The last live declaration starting at or before the edit.
    std::optional<std::size_t> holder;
    for (std::size_t back = past; back > 0 && past - back < HOLDER_REACH && !holder; --back) {
      if (is_live_declaration(back - 1)) holder = back - 1;
    }
    if (!holder || all[*holder].start > edit.start || all[*holder].end < edit.end) return false;
    // The declaration's text around the edit is kept, not copied.
    const IrNodeV0& node = all[*holder];
    rewrites.push_back({.node = *holder,
                        .span = {node.start, node.end},
                        .text = edit.text,
                        .kept_lead = edit.start - node.start,
                        .kept_tail = node.end - edit.end});
  }
  const uint64_t old_length = ir.source.size();
  if (!transform_ir::commit_declaration_rewrites_in_place(ir, rewrites)) return false;
  std::vector<IrByteSpanV0> spans;
  spans.reserve(kept.size());
  for (const Edit* edit : kept) spans.emplace_back(edit->start, edit->end);
  record_ir_transaction_commit_with_spans(old_length, ir.source.size(), spans);
  return true;
}

// When every kept edit has text to be parsed, its fragment (`fragments[i]`
// for `kept[i]`) spliced before its anchor, and the printed text was read
// whole (`printed`, with its blocks), and the in-place splice commit takes
// them (clean fragments before rules owning their blocks, in a clean
// sheet), commits and records them as the transaction that splices them,
// deletes the anchors, commits and materialises would, without its copy.
bool commit_clean_splices(TransformIrV0& ir, std::span<const Edit* const> kept,
                          const std::vector<bool>& parse, std::span<const IrNodeIdV0> anchors,
                          const IrInsertedFragmentsV0& fragments,
                          std::span<const IrByteSpanV0> spans) {
  namespace transform_ir = zavel_transform_cst::transform_ir;
  if (!fragments.printed || fragments.fragments.size() != kept.size()) return false;
  std::vector<transform_ir::IrRootSpliceV0> splices;
  splices.reserve(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (kept[i]->text.empty() || !parse[i]) return false;
    splices.push_back({anchors[i], &fragments.fragments[i]});
  }
  const TransformIrV0& printed = *fragments.printed;
  const transform_ir::IrParsedTextV0 parsed{.language = printed.language,
                                            .text = printed.source,
                                            .block_spans = printed.block_spans,
                                            .parses_cleanly = printed.source_parses_cleanly};
  const uint64_t old_length = ir.source.size();
  if (!transform_ir::commit_clean_splices_in_place(ir, splices, &parsed)) return false;
  record_ir_transaction_commit_with_spans(old_length, ir.source.size(), spans);
  return true;
}

// Every kept edit resolved in order to its targets; the first failure wins.
template <class Resolve>
IrHelperResult<std::vector<Target>> resolve_edits(std::span<const Edit* const> kept,
                                                  Resolve resolve) {
  std::vector<Target> targets;
  targets.reserve(kept.size());
  for (const Edit* edit : kept) {
    if (auto found = resolve(*edit, targets); !found) return tl::make_unexpected(found.error());
  }
  return targets;
}

// Validates resolved targets, applies them in order as one transaction over
// the span their nodes (and cover spans) take, and commits; the recorded
// spans are the targets' replacement spans.
IrHelperResult<uint64_t>
apply_targets(TransformIrV0& ir, std::string_view pass_id, std::span<Target> targets,
              uint64_t count, OnPrintingFailure on_printing_failure = OnPrintingFailure::KeepCommit,
              std::optional<TransformIrV0>* previous = nullptr) {
  if (auto valid = validate_targets(ir, targets); !valid) return tl::make_unexpected(valid.error());
  std::vector<IrByteSpanV0> node_spans;
  std::vector<IrByteSpanV0> spans;
  node_spans.reserve(targets.size());
  spans.reserve(targets.size());
  for (const Target& target : targets) {
    node_spans.push_back(target.node_span);
    if (target.operation == Operation::ReplaceTextCoveringSpan)
      node_spans.push_back(target.cover_span);
    spans.push_back(target.replacement_span);
  }
  const uint64_t old_length = ir.source.size();
  const IrByteSpanV0 affected = affected_span(ir, node_spans);
  IrTransactionV0 transaction(ir, std::string(pass_id), affected.first, affected.second);
  // Each target adds an origin and at most one text: the tables grow once.
  TransformIrV0& working = transaction.working();
  working.origins.reserve(working.origins.size() + targets.size());
  working.replacement_texts.reserve(working.replacement_texts.size() + targets.size());
  for (Target& target : targets) {
    if (auto applied = apply_target(transaction, target); !applied) {
      return tl::make_unexpected(applied.error());
    }
  }
  return commit_and_record(ir, std::move(transaction), old_length, spans, count,
                           on_printing_failure, nullptr, previous);
}

bool is_white_space_only(std::string_view text) {
  return zavel_syntax::utf8::trim_white_space(text).empty();
}

// Whether the parsed fragment is a clean list of top-level nodes that can
// stand in the anchor's place: at least one, no statement at-rule among
// several, in order, with only white space around and between them.
bool is_structural_fragment(const TransformIrV0& fragment, std::span<const IrNodeIdV0> roots) {
  if (roots.empty()) return false;
  uint64_t cursor = 0;
  for (IrNodeIdV0 id : roots) {
    const IrNodeV0& root = fragment.nodes[id];
    if (roots.size() >= 2 && root.kind == IrNodeKindV0::AtRule && !root.block_index) return false;
    if (root.start < cursor || root.end > fragment.source.size()) return false;
    if (!is_white_space_only(
            std::string_view(fragment.source).substr(cursor, root.start - cursor))) {
      return false;
    }
    cursor = root.end;
  }
  return is_white_space_only(std::string_view(fragment.source).substr(cursor));
}

// The roots of `fragment` that are not deleted, in document order.
std::vector<IrNodeIdV0> visible_roots(const TransformIrV0& fragment) {
  std::vector<IrNodeIdV0> roots;
  for (IrNodeIdV0 root : fragment.roots) {
    if (root < fragment.nodes.size() && !fragment.nodes[root].deleted) roots.push_back(root);
  }
  const auto document_order = [&](IrNodeIdV0 l, IrNodeIdV0 r) {
    return std::pair(fragment.nodes[l].start, fragment.nodes[l].order_key) <
           std::pair(fragment.nodes[r].start, fragment.nodes[r].order_key);
  };
  // Lowering lists them in order already.
  if (!std::is_sorted(roots.begin(), roots.end(), document_order)) {
    std::sort(roots.begin(), roots.end(), document_order);
  }
  return roots;
}

// The part of `whole` on [`offset`, `offset` + `text`'s size) holding the
// subtrees of `roots`, as an IR of `text` alone: what splicing reads of a
// fragment (its text, roots, nodes, links and spans), with the nodes in the
// same order. None when a node of theirs reaches out of that span. `new_ids`
// maps the ids of `whole`; `ids` and `pending` are scratch.
std::optional<TransformIrV0> cut_fragment(const TransformIrV0& whole, std::string_view text,
                                          uint64_t offset, std::span<const IrNodeIdV0> roots,
                                          std::vector<IrNodeIdV0>& new_ids,
                                          std::vector<IrNodeIdV0>& ids,
                                          std::vector<IrNodeIdV0>& pending) {
  ids.clear();
  pending.assign(roots.rbegin(), roots.rend());
  while (!pending.empty()) {
    const IrNodeIdV0 id = pending.back();
    pending.pop_back();
    const IrNodeV0& node = whole.nodes[id];
    if (node.start < offset || node.end > offset + text.size()) return std::nullopt;
    ids.push_back(id);
    const std::span<const IrNodeIdV0> children = node_children(whole, node);
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  // Ids follow document order after lowering, and so does this walk.
  if (!std::is_sorted(ids.begin(), ids.end())) std::sort(ids.begin(), ids.end());
  for (std::size_t i = 0; i < ids.size(); ++i) new_ids[ids[i]] = i;
  TransformIrV0 cut{
      .source = std::string(text), .language = whole.language, .source_len = text.size()};
  cut.nodes.reserve(ids.size());
  cut.child_ids.reserve(ids.size());
  // The blocks inside the text, as its own (not those of the whole's list
  // of statements, which run past it).
  using zavel_transform_cst::transform_ir::IrBlockIndexV0;
  using zavel_transform_cst::transform_ir::IrBlockSpanV0;
  const auto first_block =
      std::ranges::lower_bound(whole.block_spans, offset, {}, &IrBlockSpanV0::start);
  const auto first_index = static_cast<uint64_t>(first_block - whole.block_spans.begin());
  std::vector<std::optional<IrBlockIndexV0>> local_blocks;
  for (auto block = first_block;
       block != whole.block_spans.end() && block->start < offset + text.size(); ++block) {
    if (block->close_end > offset + text.size()) {
      local_blocks.emplace_back();
      continue;
    }
    local_blocks.emplace_back(static_cast<IrBlockIndexV0>(cut.block_spans.size()));
    cut.block_spans.push_back({block->start - offset, block->open_start - offset,
                               block->open_end - offset, block->close_start - offset,
                               block->close_end - offset});
  }
  const auto own_block = [&](std::optional<IrBlockIndexV0> index) -> std::optional<IrBlockIndexV0> {
    if (!index || *index < first_index || *index - first_index >= local_blocks.size()) {
      return std::nullopt;
    }
    return local_blocks[*index - first_index];
  };
  for (IrNodeIdV0 id : ids) {
    const IrNodeV0& node = whole.nodes[id];
    if (node.block_index && !own_block(node.block_index)) return std::nullopt;
    const std::span<const IrNodeIdV0> children = node_children(whole, node);
    const zavel_transform_cst::transform_ir::IrChildListV0 child_list{
        static_cast<uint32_t>(cut.child_ids.size()), static_cast<uint32_t>(children.size())};
    for (IrNodeIdV0 child : children) cut.child_ids.push_back(new_ids[child]);
    cut.nodes.push_back(
        {.parent = node.parent ? std::optional(new_ids[*node.parent]) : std::nullopt,
         .child_list = child_list,
         .id = cut.nodes.size(),
         .start = node.start - offset,
         .end = node.end - offset,
         .order_key = cut.nodes.size(),
         .block_index = own_block(node.block_index),
         .enclosing_block_index = own_block(node.enclosing_block_index),
         .deleted = node.deleted,
         .kind = node.kind});
  }
  cut.source_parses_cleanly = whole.source_parses_cleanly;
  for (IrNodeIdV0 root : roots) cut.roots.push_back(new_ids[root]);
  return cut;
}

// Cuts the fragment of each edit out of `whole`, a lowering of a text that
// holds the text of edit i at `offsets[i]` (ascending): a fragment keeps
// its cut when `whole` reads cleanly, no root of it runs across the start
// or end of an edit's text, and the cut is a clean list of rules, which its
// text alone then also is. The others stay none.
std::vector<std::optional<TransformIrV0>> cut_fragments(const TransformIrV0& whole,
                                                        std::span<const Edit* const> kept,
                                                        std::span<const uint64_t> offsets) {
  std::vector<std::optional<TransformIrV0>> cuts(kept.size());
  std::vector<std::vector<IrNodeIdV0>> roots(kept.size());
  bool apart = whole.parse_error_count == 0 && whole.parse_error_spans.empty();
  for (IrNodeIdV0 root : visible_roots(whole)) {
    if (!apart) break;
    const IrNodeV0& node = whole.nodes[root];
    const auto after = std::upper_bound(offsets.begin(), offsets.end(), node.start);
    if (after != offsets.begin()) {
      const auto at = static_cast<std::size_t>(after - offsets.begin() - 1);
      if (node.start < offsets[at] + kept[at]->text.size()) {
        apart = node.end <= offsets[at] + kept[at]->text.size();
        roots[at].push_back(root);
        continue;
      }
    }
    // Between the texts of two edits: it must end before the next starts.
    apart = after == offsets.end() || node.end <= *after;
  }
  if (!apart) return cuts;
  std::vector<IrNodeIdV0> new_ids(whole.nodes.size());
  std::vector<IrNodeIdV0> ids;
  std::vector<IrNodeIdV0> pending;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    cuts[i] = cut_fragment(whole, kept[i]->text, offsets[i], roots[i], new_ids, ids, pending);
    if (cuts[i] && !is_structural_fragment(*cuts[i], visible_roots(*cuts[i]))) cuts[i].reset();
  }
  return cuts;
}

// Whether `text` may hold a CSS Modules statement or declaration, whose
// lowering reads facts of the whole sheet rather than of one statement.
bool may_hold_css_modules_facts(std::string_view text) {
  // The markers by their first byte, as written, and what follows it, in
  // either case.
  struct MarkersAfter {
    char first;
    std::array<std::string_view, 2> rests;
  };
  static constexpr std::array<MarkersAfter, 4> MARKERS = {{{'@', {"value", ""}},
                                                           {'c', {"omposes", ""}},
                                                           {'C', {"omposes", ""}},
                                                           {':', {"import", "export"}}}};
  // Whether a marker begins at `at`, before the last byte.
  const auto marker_at = [&](std::size_t at) {
    for (const auto& [first, rests] : MARKERS) {
      if (text[at] != first) continue;
      for (const std::string_view rest : rests) {
        if (!rest.empty() && text.size() - at - 1 >= rest.size() &&
            std::equal(rest.begin(), rest.end(), text.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                       [](char m, char t) { return zavel_syntax::keyword::fold_ascii(t) == m; })) {
          return true;
        }
      }
    }
    return false;
  };
  std::size_t at = 0;
#if defined(__SSE2__)
  // The text is often the whole printed sheet, where "c", "co" and ":"
  // stand in many declarations: sixteen places at a time are kept only
  // where their first bytes may begin a marker ("@v", "com", ":i", ":e",
  // all but "@" and ":" in either case), which few are.
  const auto load = [&](std::size_t from) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
  };
  const __m128i lower = _mm_set1_epi8(0x20);
  const auto is = [](__m128i bytes, char byte) {
    return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(byte));
  };
  for (; at + 18 <= text.size(); at += 16) {
    const __m128i first = load(at);
    const __m128i second = _mm_or_si128(load(at + 1), lower);
    const __m128i third = _mm_or_si128(load(at + 2), lower);
    const __m128i may_begin =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(is(first, '@'), is(second, 'v')),
                                  _mm_and_si128(_mm_and_si128(is(_mm_or_si128(first, lower), 'c'),
                                                              is(second, 'o')),
                                                is(third, 'm'))),
                     _mm_and_si128(is(first, ':'), _mm_or_si128(is(second, 'i'), is(second, 'e'))));
    for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(may_begin)); mask != 0;
         mask &= mask - 1) {
      if (marker_at(at + static_cast<std::size_t>(std::countr_zero(mask)))) return true;
    }
  }
#endif
  for (; at + 1 < text.size(); ++at) {
    if (marker_at(at)) return true;
  }
  return false;
}

using LoweredFragments = IrInsertedFragmentsV0;

// The text a request prints: the source with the span of each of `kept`
// replaced by its text; `offsets` gets where the text of each of `lowered`
// (some of `kept`, in order) starts in it and `lowered_bytes` their size.
// None when the edits are out of order or out of the source, or `lowered`
// is not all found among them, or `on_lowered` (given the index in
// `lowered` and the edit, as its text is written) answers false.
template <class OnLowered>
std::optional<std::string>
printed_text_of(const TransformIrV0& ir, std::span<const Edit* const> kept,
                std::span<const Edit* const> lowered, std::vector<uint64_t>& offsets,
                uint64_t& lowered_bytes, OnLowered on_lowered) {
  // The text is most of a large sheet: it is written once, into room for
  // all of it, told from the sizes alone.
  uint64_t copied = 0;
  uint64_t removed = 0;
  uint64_t added = 0;
  bool spans_read_forward = true;
  for (const Edit* edit : kept) {
    if (edit->start < copied || edit->end > ir.source.size()) return std::nullopt;
    if (edit->start > edit->end) spans_read_forward = false;
    removed += edit->end - edit->start;
    added += edit->text.size();
    copied = edit->end;
  }
  std::string printed;
  if (spans_read_forward) printed.reserve(ir.source.size() - removed + added);
  offsets.clear();
  offsets.reserve(lowered.size());
  lowered_bytes = 0;
  copied = 0;
  std::size_t next = 0;
  for (const Edit* edit : kept) {
    printed.append(ir.source, copied, edit->start - copied);
    if (next < lowered.size() && lowered[next] == edit) {
      if (!on_lowered(next, edit)) return std::nullopt;
      offsets.push_back(printed.size());
      lowered_bytes += edit->text.size();
      ++next;
    }
    printed += edit->text;
    copied = edit->end;
  }
  if (next != lowered.size()) return std::nullopt;
  printed.append(ir.source, copied);
  return printed;
}

std::optional<std::string> printed_text_of(const TransformIrV0& ir,
                                           std::span<const Edit* const> kept,
                                           std::span<const Edit* const> lowered,
                                           std::vector<uint64_t>& offsets,
                                           uint64_t& lowered_bytes) {
  return printed_text_of(ir, kept, lowered, offsets, lowered_bytes,
                         [](std::size_t, const Edit*) { return true; });
}

// Whether the fragments of `lowered` are read within the whole printed text
// (rather than together on their own): when they make most of it, so that
// printing takes that text's blocks.
bool fragments_read_in_printed_text(uint64_t lowered_bytes, std::string_view printed) {
  return lowered_bytes * 2 > printed.size() && !may_hold_css_modules_facts(printed);
}

// The fragment of each edit of `lowered` (some of `kept`, in order).
// Lowering costs the same few thousand instructions however short the
// text, so in a sheet without indentation the fragments are read together
// and cut apart (`cut_fragments`); those whose cut fails are lowered
// alone. When the edits rewrite most of the sheet, printing would parse
// the printed text whole again, so that text (the source with each edit's
// span replaced by its text) is what is lowered: printing then takes its
// blocks. Otherwise the fragments are lowered together, one per line.
LoweredFragments lower_fragments(const TransformIrV0& ir, std::span<const Edit* const> kept,
                                 std::span<const Edit* const> lowered,
                                 zavel_syntax::StyleDialect dialect, std::string_view pass_id) {
  namespace lowering = zavel_transform_cst::transform_ir::lowering;
  const std::string label = "zavel-transform-passes." + std::string(pass_id) + ".inserted-";
  LoweredFragments result;
  std::vector<std::optional<TransformIrV0>> cuts(lowered.size());
  if (lowered.size() >= 2 &&
      (dialect == zavel_syntax::StyleDialect::Css || dialect == zavel_syntax::StyleDialect::Scss)) {
    std::vector<uint64_t> offsets;
    uint64_t lowered_bytes = 0;
    const std::optional<std::string> printed =
        printed_text_of(ir, kept, lowered, offsets, lowered_bytes);
    if (printed && fragments_read_in_printed_text(lowered_bytes, *printed)) {
      TransformIrV0 whole =
          lowering::lower_transform_ir_from_source(*printed, dialect, label + "all");
      cuts = cut_fragments(whole, lowered, offsets);
      if (std::ranges::all_of(cuts, [](const auto& cut) { return cut.has_value(); })) {
        result.printed = std::move(whole);
      } else {
        cuts.assign(lowered.size(), std::nullopt);
      }
    }
    if (!result.printed) {
      std::string joined;
      offsets.clear();
      for (const Edit* edit : lowered) {
        offsets.push_back(joined.size());
        joined += edit->text;
        joined += '\n';
      }
      cuts = cut_fragments(lowering::lower_transform_ir_from_source(joined, dialect, label + "all"),
                           lowered, offsets);
    }
  }
  result.fragments.reserve(lowered.size());
  for (std::size_t i = 0; i < lowered.size(); ++i) {
    result.fragments.push_back(cuts[i] ? std::move(*cuts[i])
                                       : lowering::lower_transform_ir_from_source(
                                             lowered[i]->text, dialect, label + std::to_string(i)));
  }
  return result;
}

// Where the blocks of a source stand once edits replaced some of its spans
// by texts whose blocks are known: a position outside every edited span
// moves by what the edits before it added, and the first `{` or last `}`
// that a block had inside an edited span becomes the first `{` or last `}`
// of that edit's text, since the text around is unchanged.
class EditedBlockMap {
public:
  EditedBlockMap(std::span<const Edit* const> kept, std::span<const uint64_t> offsets)
      : kept_(kept), offsets_(offsets) {}

  // The last edit starting at or before `at`; none before the first.
  std::optional<std::size_t> edit_at_or_before(uint64_t at) const {
    const auto after = std::upper_bound(kept_.begin(), kept_.end(), at,
                                        [](uint64_t p, const Edit* e) { return p < e->start; });
    if (after == kept_.begin()) return std::nullopt;
    return static_cast<std::size_t>(after - kept_.begin() - 1);
  }

  bool inside(std::size_t k, uint64_t at) const {
    return kept_[k]->start <= at && at < kept_[k]->end;
  }

  // Where `at`, outside every edited span, stands in the printed text.
  uint64_t moved(uint64_t at) const {
    const std::optional<std::size_t> k = edit_at_or_before(at);
    if (!k) return at;
    return at - kept_[*k]->end + offsets_[*k] + kept_[*k]->text.size();
  }

  // Where the brace at `at` of a block holding edited text stands: its own
  // place moved, or, inside an edited span, the first `{` (`opening`) or the
  // last `}` of that edit's text.
  uint64_t brace(uint64_t at, bool opening) const {
    const std::optional<std::size_t> k = edit_at_or_before(at);
    if (!k || !inside(*k, at)) return moved(at);
    const std::string& text = kept_[*k]->text;
    return offsets_[*k] + (opening ? text.find('{') : text.rfind('}'));
  }

private:
  std::span<const Edit* const> kept_;
  std::span<const uint64_t> offsets_;
};

// The blocks of the built fragments of a request, gathered in one pass
// into one array in the order of the fragments: the fragments lie apart in
// memory, and every later step that places or checks blocks reads them
// all.
struct GatheredFragmentBlocks {
  std::vector<zavel_transform_cst::transform_ir::IrBlockSpanV0> blocks;
  std::vector<std::size_t> starts;  // fragment i's are [starts[i], starts[i + 1])
  std::span<const zavel_transform_cst::transform_ir::IrBlockSpanV0> of(std::size_t i) const {
    return std::span(blocks).subspan(starts[i], starts[i + 1] - starts[i]);
  }
};

// The blocks of the printed text, as lowering it would give them, from the
// blocks of `ir` (a source that reads cleanly) and of each edit's built
// fragment; none when a block of the source does not tell where it goes, or,
// with `inside_statement` set, when an edited span lies inside a statement.
std::optional<std::vector<zavel_transform_cst::transform_ir::IrBlockSpanV0>>
printed_block_spans(const TransformIrV0& ir, std::span<const Edit* const> kept,
                    std::span<const uint64_t> offsets, const GatheredFragmentBlocks& fragments,
                    bool& inside_statement) {
  using zavel_transform_cst::transform_ir::IrBlockSpanV0;
  const std::vector<IrBlockSpanV0>& old_blocks = ir.block_spans;
  // The root's block (the sheet node's is the same) runs from the first `{`
  // of the text to its last `}`: the last of the blocks starting at 0.
  const auto past_root =
      std::ranges::upper_bound(old_blocks, uint64_t{0}, {}, &IrBlockSpanV0::start);
  if (past_root == old_blocks.begin()) return std::nullopt;
  const IrBlockSpanV0& old_root = *std::prev(past_root);
  const EditedBlockMap map(kept, offsets);
  std::vector<IrBlockSpanV0> blocks;
  blocks.reserve(old_blocks.size() + fragments.blocks.size() + 1);
  const auto single_braces = [](const IrBlockSpanV0& block) {
    return block.open_end == block.open_start + 1 && block.close_end == block.close_start + 1;
  };
  // The root's block starts at 0, where an edit may start too. It goes in
  // before the first block above it, as the blocks mostly come in order:
  // inserting it afterwards would move them all.
  const uint64_t root_open = map.brace(old_root.open_start, true);
  const uint64_t root_close = map.brace(old_root.close_start, false);
  const IrBlockSpanV0 root{0, root_open, root_open + 1, root_close, root_close + 1};
  // The blocks are kept sorted and distinct as they come, which they mostly
  // do: a block equal to the last is left out, and only blocks found out of
  // order are sorted at the end.
  bool in_order = true;
  const auto append = [&](const IrBlockSpanV0& block) {
    if (!blocks.empty()) {
      const auto order = blocks.back() <=> block;
      if (order == 0) return;
      if (order > 0) in_order = false;
    }
    blocks.push_back(block);
  };
  bool root_placed = false;
  const auto push = [&](const IrBlockSpanV0& block) {
    if (!root_placed && root < block) {
      append(root);
      root_placed = true;
    }
    append(block);
  };
  // The blocks of the source and of the fragments, by start: a fragment's
  // come where its edit's span was. `next` is the first edit starting after
  // the block at hand, and `shift` what the edits before it added.
  std::size_t next = 0;
  uint64_t shift = 0;
  const auto place_fragments_up_to = [&](uint64_t old_start) {
    for (; next < kept.size() && kept[next]->start <= old_start; ++next) {
      const uint64_t at = offsets[next];
      for (const IrBlockSpanV0& block : fragments.of(next)) {
        push({block.start + at, block.open_start + at, block.open_end + at, block.close_start + at,
              block.close_end + at});
      }
      shift = at + kept[next]->text.size() - kept[next]->end;  // modulo 2^64, as it is added
    }
  };
  for (const IrBlockSpanV0& block : old_blocks) {
    if (!single_braces(block)) return std::nullopt;
    // Most blocks lie inside a replaced rule, with no fragment to place.
    if (next < kept.size() && kept[next]->start <= block.start) place_fragments_up_to(block.start);
    if (&block == &old_root) continue;
    if (next > 0 && block.start < kept[next - 1]->end) {
      // A block of the rule replaced goes with it; one that starts inside
      // it and reaches past it is none the fragment could stand for.
      if (block.close_end > kept[next - 1]->end) return std::nullopt;
      continue;
    }
    // A block holding an edited span is a statement of the top level that
    // lowering reads whole, not cut apart: `cut_fragments` takes none.
    if (next < kept.size() && block.close_end > kept[next]->start) {
      inside_statement = true;
      return std::nullopt;
    }
    push({block.start + shift, block.open_start + shift, block.open_end + shift,
          block.close_start + shift, block.close_end + shift});
  }
  place_fragments_up_to(std::numeric_limits<uint64_t>::max());
  if (!root_placed) append(root);
  if (!in_order) {
    std::ranges::sort(blocks);
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
  }
  return blocks;
}

// How many records ahead a pass over records lying far apart in memory
// (built fragments, named nodes) fetches what it reads of them.
constexpr std::size_t FETCH_AHEAD = 8;

// The fragments of `lowered` (all of `kept`) from the pass's `built` ones
// (one per edit of `edits`), placed in the printed text, with that text and
// its blocks: what `lower_fragments` gives when it reads them within the
// printed text. None when it would not read them so, or when the blocks of
// the printed text cannot be told from those of `ir`: a source that did not
// read cleanly, a byte order mark, an edited span right after a `{` (where
// a block of the text around would start with it), a fragment without a
// block of its own.
std::optional<LoweredFragments>
place_built_fragments(const TransformIrV0& ir, std::span<const Edit* const> kept,
                      std::span<const Edit* const> lowered, std::span<const Edit> edits,
                      std::vector<TransformIrV0>& built, zavel_syntax::StyleDialect dialect) {
  using zavel_transform_cst::transform_ir::IrBlockSpanV0;
  if (built.size() != edits.size() || lowered.size() < 2 || lowered.size() != kept.size() ||
      (dialect != zavel_syntax::StyleDialect::Css && dialect != zavel_syntax::StyleDialect::Scss) ||
      ir.language != zavel_syntax::dialect_name(dialect) || !ir.source_parses_cleanly ||
      ir.parse_error_count != 0 || !ir.parse_error_spans.empty() ||
      ir.source.starts_with("\xEF\xBB\xBF")) {
    return std::nullopt;
  }
  if (std::ranges::any_of(lowered, [&](const Edit* edit) {
        return edit < edits.data() || edit >= edits.data() + edits.size();
      })) {
    return std::nullopt;
  }
  const auto built_of = [&](const Edit* edit) -> const TransformIrV0& {
    return built[static_cast<std::size_t>(edit - edits.data())];
  };
  GatheredFragmentBlocks fragments;
  fragments.starts.reserve(lowered.size() + 1);
  fragments.starts.push_back(0);
  std::vector<uint64_t> offsets;
  uint64_t lowered_bytes = 0;
  // Each fragment is held to its edit and its blocks gathered as the edit's
  // text is printed, so that the texts are read once.
  const auto gather = [&](std::size_t i, const Edit* edit) {
    // The pass built the fragments and their texts long before: what each
    // reads is fetched a few fragments ahead, so that the misses overlap.
    if (i + FETCH_AHEAD < lowered.size()) {
      const Edit* ahead = lowered[i + FETCH_AHEAD];
      const TransformIrV0& fragment = built_of(ahead);
      __builtin_prefetch(ahead->text.data());
      __builtin_prefetch(fragment.source.data());
      __builtin_prefetch(fragment.block_spans.data());
    }
    const TransformIrV0& fragment = built_of(edit);
    if (fragment.source != edit->text || !fragment.source_parses_cleanly ||
        fragment.block_spans.empty() || fragment.block_spans.front().start != 0 ||
        !edit->text.ends_with('}')) {
      return false;
    }
    if (fragments.blocks.empty()) {
      fragments.blocks.reserve(fragment.block_spans.size() * lowered.size());
    }
    for (const IrBlockSpanV0& block : fragment.block_spans) fragments.blocks.push_back(block);
    fragments.starts.push_back(fragments.blocks.size());
    return true;
  };
  std::optional<std::string> printed =
      printed_text_of(ir, kept, lowered, offsets, lowered_bytes, gather);
  if (!printed) return std::nullopt;
  std::optional<std::vector<IrBlockSpanV0>> blocks;
  if (fragments_read_in_printed_text(lowered_bytes, *printed)) {
    // Right after a "{", the list of statements of a block starts with
    // the edited rule, and its block could be that rule's.
    if (std::ranges::any_of(lowered, [&](const Edit* edit) {
          return edit->start > 0 && ir.source[edit->start - 1] == '{';
        })) {
      return std::nullopt;
    }
    bool inside_statement = false;
    blocks = printed_block_spans(ir, kept, offsets, fragments, inside_statement);
    if (!blocks && !inside_statement) return std::nullopt;
  }
  if (!blocks) {
    // Read together, one per line, as `lower_fragments` then reads them:
    // the blocks of that text are theirs and the root's.
    printed.reset();
    offsets.clear();
    uint64_t joined = 0;
    blocks.emplace();
    for (std::size_t i = 0; i < lowered.size(); ++i) {
      offsets.push_back(joined);
      for (const IrBlockSpanV0& block : fragments.of(i)) {
        blocks->push_back({block.start + joined, block.open_start + joined, block.open_end + joined,
                           block.close_start + joined, block.close_end + joined});
      }
      joined += lowered[i]->text.size() + 1;  // the fragment's source
    }
    const uint64_t first_open = fragments.blocks.front().open_start;
    const uint64_t last_close = joined - 2;  // the last text ends with its "}"
    blocks->push_back({0, first_open, first_open + 1, last_close, last_close + 1});
    std::ranges::sort(*blocks);
    blocks->erase(std::unique(blocks->begin(), blocks->end()), blocks->end());
  }
  // A fragment keeps its own blocks, as a cut of the lowering does: both
  // ways above place each of them, where `offsets` puts the fragment, among
  // the printed text's.
  LoweredFragments result;
  // Mostly every edit has its fragment, in the order of the edits.
  if (lowered.size() == edits.size() &&
      std::ranges::equal(lowered, edits, {}, {}, [](const Edit& edit) { return &edit; })) {
    result.fragments = std::move(built);
  } else {
    result.fragments.reserve(lowered.size());
    for (const Edit* edit : lowered) {
      result.fragments.push_back(std::move(built[static_cast<std::size_t>(edit - edits.data())]));
    }
  }
  if (printed) {
    result.printed = TransformIrV0{.block_spans = std::move(*blocks),
                                   .source = std::move(*printed),
                                   .language = std::string(zavel_syntax::dialect_name(dialect)),
                                   .source_parses_cleanly = true};
  }
  return result;
}

// The fragments a request splices: the built ones where they can be placed,
// else lowered.
LoweredFragments inserted_fragments(const TransformIrV0& ir, std::span<const Edit* const> kept,
                                    std::span<const Edit* const> lowered,
                                    std::span<const Edit> edits, std::vector<TransformIrV0>& built,
                                    zavel_syntax::StyleDialect dialect, std::string_view pass_id) {
  if (!built.empty()) {
    if (std::optional<LoweredFragments> placed =
            place_built_fragments(ir, kept, lowered, edits, built, dialect)) {
      return std::move(*placed);
    }
  }
  return lower_fragments(ir, kept, lowered, dialect, pass_id);
}

}  // namespace

// `open` holds the blocks whose bodies began before the node at hand,
// innermost last. One sweep, since `lowering::block_indices_for_spans`,
// which decides the same for any spans, costs thousands of instructions a
// call and a splice may hold thousands.
void assign_fragment_enclosing_blocks(TransformIrV0& fragment, std::vector<std::size_t>& open) {
  const std::span<const zavel_transform_cst::transform_ir::IrBlockSpanV0> blocks =
      fragment.block_spans;
  open.clear();
  std::size_t next = 0;
  for (IrNodeV0& node : fragment.nodes) {
    // A body that ended before the node starts holds no later node either.
    while (!open.empty() && blocks[open.back()].close_start <= node.start) open.pop_back();
    while (next < blocks.size() && blocks[next].open_end <= node.start) {
      while (!open.empty() && blocks[open.back()].close_start <= blocks[next].open_end) {
        open.pop_back();
      }
      open.push_back(next++);
    }
    node.enclosing_block_index.reset();
    const auto same_body = [&](std::size_t a, std::size_t b) {
      return blocks[a].open_end == blocks[b].open_end &&
             blocks[a].close_start == blocks[b].close_start;
    };
    for (auto at = open.rbegin(); at != open.rend(); ++at) {
      if (node.end > blocks[*at].close_start) continue;
      while (std::next(at) != open.rend() && same_body(*std::next(at), *at)) ++at;
      node.enclosing_block_index =
          static_cast<zavel_transform_cst::transform_ir::IrBlockIndexV0>(*at);
      break;
    }
  }
}

void record_ir_transaction_commit_with_spans(uint64_t old_length, uint64_t new_length,
                                             std::span<const IrByteSpanV0> spans) {
  uint64_t& count = STRUCTURAL_IR_TRANSACTION_TELEMETRY.transaction_commit_count;
  if (count < std::numeric_limits<uint64_t>::max()) ++count;
  std::vector<TransformProvenanceMutationSpanV0> batch;
  const bool all_empty = std::all_of(spans.begin(), spans.end(),
                                     [](const IrByteSpanV0& s) { return s.first == s.second; });
  if (!spans.empty() && !(old_length == new_length && all_empty)) {
    uint64_t start = std::numeric_limits<uint64_t>::max();
    uint64_t end = 0;
    for (const IrByteSpanV0& span : spans) {
      start = std::min(start, span.first);
      end = std::max(end, span.second);
    }
    const __int128 generated_end =
        static_cast<__int128>(end) + new_length - static_cast<__int128>(old_length);
    batch.push_back({.source_span_start = start,
                     .source_span_end = end,
                     .generated_span_start = start,
                     .generated_span_end = generated_end < 0 ? 0
                                           : generated_end > std::numeric_limits<uint64_t>::max()
                                               ? std::numeric_limits<uint64_t>::max()
                                               : static_cast<uint64_t>(generated_end)});
  }
  STRUCTURAL_IR_TRANSACTION_MUTATION_SPAN_BATCHES.push_back(std::move(batch));
}

TransformStructuralIrTransactionTelemetryV0 structural_ir_transaction_telemetry() {
  return STRUCTURAL_IR_TRANSACTION_TELEMETRY;
}

void reset_structural_ir_transaction_telemetry() {
  STRUCTURAL_IR_TRANSACTION_TELEMETRY = {};
  STRUCTURAL_IR_TRANSACTION_MUTATION_SPAN_BATCHES.clear();
}

std::vector<std::vector<TransformProvenanceMutationSpanV0>>
take_structural_ir_transaction_mutation_span_batches() {
  return std::exchange(STRUCTURAL_IR_TRANSACTION_MUTATION_SPAN_BATCHES, {});
}

std::vector<Edit> non_overlapping_replacements(std::span<const Edit> edits) {
  std::vector<Edit> kept;
  for (const Edit* edit : kept_edits(edits)) kept.push_back(*edit);
  return kept;
}

IrHelperResult<std::string> canonical_text_for_node_span(std::string_view source, const Edit& edit,
                                                         uint64_t node_start, uint64_t node_end) {
  const IrByteSpanV0 edit_span{edit.start, edit.end};
  const IrByteSpanV0 node_span{node_start, node_end};
  const auto mismatch = [&] { return fail(ReplacementSpanMismatch{edit_span, node_span}); };
  if (!is_text_range(source, edit.start, edit.end) ||
      !is_text_range(source, node_start, node_end)) {
    return mismatch();
  }
  if (edit.text.empty() && contains(edit_span, node_span)) return std::string();
  if (contains(node_span, edit_span)) {
    std::string text(source.substr(node_start, edit.start - node_start));
    text += edit.text;
    text += source.substr(edit.end, node_end - edit.end);
    return text;
  }
  if (contains(edit_span, node_span)) {
    const std::string_view before = source.substr(edit.start, node_start - edit.start);
    const std::string_view after = source.substr(node_end, edit.end - node_end);
    const std::string_view text = edit.text;
    if (before.size() + after.size() <= text.size() && text.starts_with(before) &&
        text.ends_with(after)) {
      return std::string(text.substr(before.size(), text.size() - before.size() - after.size()));
    }
  }
  return mismatch();
}

namespace {

// With `previous`, a commit leaves there the IR as it was.
IrHelperResult<uint64_t> delete_nodes(TransformIrV0& ir, std::string_view pass_id,
                                      std::span<const IrNodeIdV0> ids,
                                      OnPrintingFailure on_printing_failure,
                                      std::optional<TransformIrV0>* previous = nullptr) {
  if (ids.empty()) return 0;
  std::vector<IrNodeIdV0> sorted(ids.begin(), ids.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::vector<IrByteSpanV0> spans;
  for (IrNodeIdV0 id : sorted) {
    if (id >= ir.nodes.size()) return unknown_node(id);
    spans.push_back(span_of(ir.nodes[id]));
  }
  const uint64_t old_length = ir.source.size();
  const IrByteSpanV0 affected = affected_span(ir, spans);
  IrTransactionV0 transaction(ir, std::string(pass_id), affected.first, affected.second);
  for (IrNodeIdV0 id : sorted) {
    if (auto deleted = transaction.delete_node(id); !deleted)
      return fail(TransactionFailure{deleted.error()});
  }
  return commit_and_record(ir, std::move(transaction), old_length, spans, sorted.size(),
                           on_printing_failure, nullptr, previous);
}

}  // namespace

IrDeletionTargets::IrDeletionTargets(const TransformIrV0& ir,
                                     std::span<const TransformIrSourceReplacementV0> deletions,
                                     TargetKinds kinds)
    : ir_(ir), kinds_(kinds) {
  for (const TransformIrSourceReplacementV0& deletion : deletions) {
    if (const std::optional<IrNodeKindV0> kind = kinds(deletion.target_kind)) {
      targets_.push_back({{*kind, deletion.start, deletion.end}});
    }
  }
  const auto by_key = [](const Target& a, const Target& b) { return a.key < b.key; };
  std::sort(targets_.begin(), targets_.end(), by_key);
  targets_.erase(std::unique(targets_.begin(), targets_.end(),
                             [](const Target& a, const Target& b) { return a.key == b.key; }),
                 targets_.end());
  if (targets_.empty()) return;
  for (const IrNodeV0& node : ir.nodes) {
    if (node.deleted) continue;
    const Key key{node.kind, node.start, node.end};
    const auto target = std::lower_bound(
        targets_.begin(), targets_.end(), key,
        [](const Target& target, const Key& wanted) { return target.key < wanted; });
    if (target != targets_.end() && target->key == key && !target->node) target->node = node.id;
  }
}

IrHelperResult<IrNodeIdV0>
IrDeletionTargets::find(const TransformIrSourceReplacementV0& deletion) const {
  const std::optional<IrNodeKindV0> kind = kinds_(deletion.target_kind);
  if (!kind) return tl::make_unexpected(missing_ir_deletion_target(ir_, deletion, kind));
  const Key key{*kind, deletion.start, deletion.end};
  const auto target =
      std::lower_bound(targets_.begin(), targets_.end(), key,
                       [](const Target& target, const Key& wanted) { return target.key < wanted; });
  if (target == targets_.end() || target->key != key || !target->node) {
    return tl::make_unexpected(missing_ir_deletion_target(ir_, deletion, kind));
  }
  return *target->node;
}

IrHelperResult<std::vector<IrNodeIdV0>>
IrDeletionTargets::find_all(std::span<const TransformIrSourceReplacementV0> deletions) const {
  std::vector<IrNodeIdV0> ids;
  ids.reserve(deletions.size());
  for (const TransformIrSourceReplacementV0& deletion : deletions) {
    IrHelperResult<IrNodeIdV0> id = find(deletion);
    if (!id) return tl::make_unexpected(std::move(id.error()));
    ids.push_back(*id);
  }
  return ids;
}

IrTransactionHelperError missing_ir_deletion_target(const TransformIrV0& ir,
                                                    const TransformIrSourceReplacementV0& deletion,
                                                    std::optional<IrNodeKindV0> kind) {
  NoReplacementTarget missing{
      .start = deletion.start, .end = deletion.end, .target_kind = deletion.target_kind};
  if (kind) {
    for (const IrNodeV0& node : ir.nodes) {
      if (!node.deleted && node.kind == *kind) missing.candidates.push_back(span_of(node));
    }
  }
  return {std::move(missing)};
}

IrHelperResult<uint64_t> delete_ir_nodes_in_ir(TransformIrV0& ir, std::string_view pass_id,
                                               std::span<const IrNodeIdV0> ids,
                                               OnPrintingFailure on_printing_failure) {
  return delete_nodes(ir, pass_id, ids, on_printing_failure);
}

IrHelperResult<uint64_t> replace_ir_nodes_in_ir(TransformIrV0& ir, std::string_view pass_id,
                                                std::span<const Edit> edits) {
  if (edits.empty()) return 0;
  const std::vector<const Edit*> kept = kept_edits(edits);
  if (commit_declaration_rewrites(ir, kept, true)) return kept.size();
  TargetIndexes indexes(ir);
  IrHelperResult<std::vector<Target>> targets =
      resolve_edits(kept, [&](const Edit& edit, std::vector<Target>& out) {
        return exact_replacement_node_target(indexes, ir, edit, out);
      });
  if (!targets) return tl::make_unexpected(targets.error());
  return apply_targets(ir, pass_id, *targets, kept.size());
}

namespace {

// `replace_ir_node_spans_in_ir`; with `previous`, always through a
// transaction, which leaves there the IR as it was.
IrHelperResult<uint64_t> replace_node_spans(TransformIrV0& ir, std::string_view pass_id,
                                            std::span<const Edit> edits,
                                            OnPrintingFailure on_printing_failure,
                                            std::optional<TransformIrV0>* previous) {
  if (edits.empty()) return 0;
  const std::vector<const Edit*> kept = kept_edits(edits);
  if (previous == nullptr && commit_declaration_rewrites(ir, kept, false)) return kept.size();
  TargetIndexes indexes(ir);
  IrHelperResult<std::vector<Target>> resolved =
      resolve_edits(kept, [&](const Edit& edit, std::vector<Target>& out) {
        return find_replacement_targets(indexes, ir, edit, out);
      });
  if (!resolved) return tl::make_unexpected(resolved.error());
  std::vector<Target>& targets = *resolved;
  if (!targets_may_nest(targets)) {
    return apply_targets(ir, pass_id, targets, kept.size(), on_printing_failure, previous);
  }
  const std::vector<std::size_t> roots = coalescing_roots(targets);
  std::vector<std::vector<std::size_t>> groups(targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i) groups[roots[i]].push_back(i);
  std::vector<Target> forward;
  for (std::size_t root = 0; root < targets.size(); ++root) {
    const std::vector<std::size_t>& group = groups[root];
    if (roots[root] != root) continue;
    if (group.size() == 1) {
      forward.push_back(std::move(targets[root]));  // no other group reads it
      continue;
    }
    const Target& r = targets[root];
    const bool mergeable = is_text_range(ir.source, r.node_span.first, r.node_span.second) &&
                           std::all_of(group.begin(), group.end(), [&](std::size_t m) {
                             return targets[m].operation == Operation::ReplaceText &&
                                    contains(r.node_span, targets[m].replacement_span);
                           });
    if (!mergeable) {
      // Applying the root alone would lose the other members' edits while
      // counting them: refuse the request whole instead.
      const std::size_t left_out = group[0] == root ? group[1] : group[0];
      return fail(ReplacementSpanMismatch{targets[left_out].replacement_span, r.node_span});
    }
    std::vector<source_rewrite::SourceReplacement> member_edits;
    for (std::size_t m : group) {
      member_edits.push_back({targets[m].replacement_span.first - r.node_span.first,
                              targets[m].replacement_span.second - r.node_span.first,
                              std::string(targets[m].replacement_text)});
    }
    Target merged = std::move(targets[root]);  // its spans stay readable through `r`
    merged.node_text = source_rewrite::replace_source_ranges(
                           std::string_view(ir.source).substr(
                               r.node_span.first, r.node_span.second - r.node_span.first),
                           member_edits)
                           .text;
    merged.replacement_span = r.node_span;
    forward.push_back(std::move(merged));
  }
  return apply_targets(ir, pass_id, forward, kept.size(), on_printing_failure, previous);
}

}  // namespace

IrHelperResult<uint64_t> replace_ir_node_spans_in_ir(TransformIrV0& ir, std::string_view pass_id,
                                                     std::span<const Edit> edits,
                                                     OnPrintingFailure on_printing_failure) {
  return replace_node_spans(ir, pass_id, edits, on_printing_failure, nullptr);
}

namespace {

// What the thread's telemetry held before a request, to be put back should
// a later commit of the request refuse.
class RecordedTelemetry {
public:
  RecordedTelemetry()
      : telemetry_(STRUCTURAL_IR_TRANSACTION_TELEMETRY),
        batches_(STRUCTURAL_IR_TRANSACTION_MUTATION_SPAN_BATCHES.size()) {}

  void put_back() const {
    STRUCTURAL_IR_TRANSACTION_TELEMETRY = telemetry_;
    STRUCTURAL_IR_TRANSACTION_MUTATION_SPAN_BATCHES.resize(batches_);
  }

private:
  TransformStructuralIrTransactionTelemetryV0 telemetry_;
  std::size_t batches_;
};

// `first`, a commit that leaves in its argument the IR it replaced, then
// `then`, as one request: when `then` refuses, the IR and the telemetry
// are put back as they were before `first`.
template <class First>
IrHelperResult<uint64_t> first_commit_then(TransformIrV0& ir, First first,
                                           const IrFollowingCommit& then) {
  const RecordedTelemetry recorded;
  std::optional<TransformIrV0> before;
  const IrHelperResult<uint64_t> committed = first(before);
  if (!committed) return committed;
  const IrHelperResult<uint64_t> followed = then(ir);
  if (!followed) {
    if (before) ir = std::move(*before);
    recorded.put_back();
    return followed;
  }
  return *committed + *followed;
}

}  // namespace

IrHelperResult<uint64_t> replace_ir_node_spans_then_in_ir(TransformIrV0& ir,
                                                          std::string_view pass_id,
                                                          std::span<const Edit> edits,
                                                          const IrFollowingCommit& then) {
  return first_commit_then(
      ir,
      [&](std::optional<TransformIrV0>& before) {
        return replace_node_spans(ir, pass_id, edits, OnPrintingFailure::RestoreIr, &before);
      },
      then);
}

IrHelperResult<uint64_t> delete_ir_nodes_then_in_ir(TransformIrV0& ir, std::string_view pass_id,
                                                    std::span<const IrNodeIdV0> ids,
                                                    const IrFollowingCommit& then) {
  return first_commit_then(
      ir,
      [&](std::optional<TransformIrV0>& before) {
        return delete_nodes(ir, pass_id, ids, OnPrintingFailure::RestoreIr, &before);
      },
      then);
}

std::optional<IrHelperResult<uint64_t>>
rename_ir_class_names_then_in_ir(TransformIrV0& ir, std::span<const IrClassNameRenameV0> renames,
                                 const IrFollowingCommit& then) {
  const RecordedTelemetry recorded;
  // The in-place commit hands back no IR it replaced: a copy is kept for
  // `then` to refuse on.
  std::optional<TransformIrV0> before;
  if (then) before = ir;
  const uint64_t old_length = ir.source.size();
  if (!zavel_transform_cst::transform_ir::commit_class_name_renames_in_place(ir, renames)) {
    return std::nullopt;
  }
  std::vector<IrByteSpanV0> spans;
  spans.reserve(renames.size());
  for (const IrClassNameRenameV0& rename : renames) spans.emplace_back(rename.start, rename.end);
  record_ir_transaction_commit_with_spans(old_length, ir.source.size(), spans);
  if (!then) return renames.size();
  const IrHelperResult<uint64_t> followed = then(ir);
  if (!followed) {
    ir = std::move(*before);
    recorded.put_back();
    return followed;
  }
  return renames.size() + *followed;
}

IrHelperResult<uint64_t>
rewrite_ir_declarations_in_ir(TransformIrV0& ir, std::string_view pass_id,
                              std::span<const IrDeclarationRewriteV0> rewrites,
                              OnPrintingFailure on_printing_failure) {
  if (rewrites.empty()) return 0;
  // The edits would all be kept, each on its own declaration, as the
  // in-place commit wants them; it checks the rest. By span and apart, they
  // are recorded as the one span from the first one's start to the last
  // one's end that their spans make.
  std::optional<IrByteSpanV0> cover;
  for (const IrDeclarationRewriteV0& rewrite : rewrites) {
    const auto [start, end] = rewrite.span;
    if (rewrite.text.empty() || start > end || end > ir.source.size() ||
        rewrite.kept_lead > end - start || rewrite.kept_tail >= end - start - rewrite.kept_lead ||
        (cover && start + rewrite.kept_lead < cover->second)) {
      cover.reset();
      break;
    }
    const IrByteSpanV0 edit = declaration_rewrite_span(rewrite);
    cover = IrByteSpanV0{cover ? cover->first : edit.first, edit.second};
  }
  const uint64_t old_length = ir.source.size();
  if (cover &&
      zavel_transform_cst::transform_ir::commit_declaration_rewrites_in_place(ir, rewrites)) {
    record_ir_transaction_commit_with_spans(old_length, ir.source.size(), {&*cover, 1});
    return rewrites.size();
  }
  std::vector<Edit> edits;
  edits.reserve(rewrites.size());
  for (const IrDeclarationRewriteV0& rewrite : rewrites) {
    const auto [start, end] = declaration_rewrite_span(rewrite);
    edits.push_back({std::string(rewrite.text), start, end, 3});
  }
  return replace_ir_node_spans_in_ir(ir, pass_id, edits, on_printing_failure);
}

IrHelperResult<uint64_t>
replace_ir_node_with_inserted_nodes_in_ir(TransformIrV0& ir, std::string_view pass_id,
                                          IrNodeIdV0 id, IrNodeKindV0 kind,
                                          std::span<const std::string> texts) {
  if (texts.empty()) return 0;
  if (id >= ir.nodes.size()) return unknown_node(id);
  const IrByteSpanV0 span = span_of(ir.nodes[id]);
  const uint64_t old_length = ir.source.size();
  IrTransactionV0 transaction(ir, std::string(pass_id), std::min<uint64_t>(span.first, old_length),
                              span.second);
  TransformIrV0& working = transaction.working();
  for (const std::string& text : texts) {
    const uint64_t position = working.nodes[id].order_key;
    for (IrNodeV0& node : working.nodes) {
      if (node.order_key >= position) ++node.order_key;
    }
    const uint64_t origin = transaction.push_synthesized_origin(id);
    IrNodeV0 inserted{.parent = working.nodes[id].parent,
                      .id = working.nodes.size(),
                      .start = working.nodes[id].start,
                      .end = working.nodes[id].start,
                      .origin = origin,
                      .order_key = position,
                      .dirty = true,
                      .deleted = false,
                      .kind = kind};
    working.nodes.push_back(inserted);
    zavel_transform_cst::transform_ir::set_node_replacement_text(working, inserted.id, text);
    transaction.insert_node_in_parent(id, inserted.id);
    transaction.add_mutated(inserted.id);
    zavel_transform_cst::transform_ir::record_transform_ir_mutation();
  }
  if (auto deleted = transaction.delete_node(id); !deleted)
    return fail(TransactionFailure{deleted.error()});
  const IrByteSpanV0 spans[] = {span};
  return commit_and_record(ir, std::move(transaction), old_length, spans, 1);
}

namespace {

// Frees the fragments a commit took copies of. The pass built them long
// before, and their blocks lie far apart in the heap: what the allocator
// reads to free a block (its header, just before it, and the next block's,
// just after it, to merge the two) is fetched a few fragments ahead, so
// that the misses overlap.
void release_fragments(std::vector<TransformIrV0>& fragments) {
  const auto fetch = [](const auto& block) {
    if (block.capacity() == 0) return;
    const auto* bytes = reinterpret_cast<const char*>(block.data());
    __builtin_prefetch(bytes - sizeof(std::size_t), 1);
    __builtin_prefetch(bytes + block.capacity() * sizeof(*block.data()), 1);
  };
  for (std::size_t i = 0; i < fragments.size(); ++i) {
    if (i + FETCH_AHEAD < fragments.size()) {
      const TransformIrV0& ahead = fragments[i + FETCH_AHEAD];
      fetch(ahead.roots);
      fetch(ahead.nodes);
      fetch(ahead.child_ids);
      fetch(ahead.origins);
      fetch(ahead.block_spans);
      fetch(ahead.source);
    }
    fragments[i] = TransformIrV0{};
  }
  fragments.clear();
}

// Each edit's node takes the rules of its parsed text (or the text, when
// it is not a clean list of rules) where its flag holds, else the text; an
// empty text deletes the node. Edits overlapping an earlier one are left out.
// `built`, when not empty, holds the fragment the caller built for each of
// `requested`, which `edits` point into.
IrHelperResult<uint64_t> insert_ir_roots_in_ir(
    TransformIrV0& ir, std::string_view pass_id, std::vector<std::pair<const Edit*, bool>> edits,
    zavel_syntax::StyleDialect dialect, OnPrintingFailure on_printing_failure,
    std::optional<TransformIrV0>* previous = nullptr, std::span<const Edit> requested = {},
    std::vector<TransformIrV0> built = {}, std::span<const IrNodeIdV0> known_anchors = {}) {
  // Passes mostly give their edits in order already.
  const auto by_start = [](const auto& l, const auto& r) {
    return l.first->start < r.first->start;
  };
  if (!std::ranges::is_sorted(edits, by_start)) std::ranges::stable_sort(edits, by_start);
  std::vector<const Edit*> kept;
  std::vector<bool> parse;
  kept.reserve(edits.size());
  parse.reserve(edits.size());
  uint64_t running_end = 0;
  for (const auto& [edit, parsed] : edits) {
    if (edit->start < running_end) continue;
    running_end = edit->end;
    kept.push_back(edit);
    parse.push_back(parsed);
  }
  if (kept.empty()) return 0;
  TargetIndexes indexes(ir);
  std::vector<IrNodeIdV0> anchors;
  anchors.reserve(kept.size());
  if (known_anchors.size() != requested.size()) known_anchors = {};
  const auto known_anchor_of = [&](const Edit* edit) -> std::optional<IrNodeIdV0> {
    if (known_anchors.empty() || edit < requested.data() ||
        edit >= requested.data() + requested.size()) {
      return std::nullopt;
    }
    return known_anchors[static_cast<std::size_t>(edit - requested.data())];
  };
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const Edit* edit = kept[i];
    // The named nodes lie far apart in a large IR: each is fetched a few
    // edits ahead, so that the misses overlap.
    if (i + FETCH_AHEAD < kept.size()) {
      if (const std::optional<IrNodeIdV0> ahead = known_anchor_of(kept[i + FETCH_AHEAD]);
          ahead && *ahead < ir.nodes.size()) {
        // Its span and its marks lie at the two ends of the node.
        __builtin_prefetch(&ir.nodes[*ahead]);
        __builtin_prefetch(reinterpret_cast<const char*>(&ir.nodes[*ahead]) + sizeof(IrNodeV0) - 1);
      }
    }
    // A node the caller names is taken when it is the one the edit names,
    // sparing the index of every node of its kind.
    if (const std::optional<IrNodeIdV0> named = known_anchor_of(edit)) {
      const IrNodeIdV0 known = *named;
      const std::optional<IrNodeKindV0> kind = node_kind_of(edit->target_kind);
      if (known < ir.nodes.size() && kind && edit_is_range(ir, *edit) && !ir.nodes[known].deleted &&
          ir.nodes[known].kind == *kind &&
          span_of(ir.nodes[known]) == IrByteSpanV0{edit->start, edit->end}) {
        anchors.push_back(known);
        continue;
      }
    }
    IrHelperResult<IrNodeIdV0> anchor = exact_node(indexes, ir, *edit);
    if (!anchor) return tl::make_unexpected(anchor.error());
    anchors.push_back(*anchor);
  }
  // Only the texts that are parsed are lowered, all in one request.
  std::vector<const Edit*> lowered;
  std::vector<std::size_t> fragment_of(kept.size(), 0);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (kept[i]->text.empty() || !parse[i]) continue;
    fragment_of[i] = lowered.size();
    lowered.push_back(kept[i]);
  }
  LoweredFragments lowering =
      inserted_fragments(ir, kept, lowered, requested, built, dialect, pass_id);
  const std::vector<TransformIrV0>& fragments = lowering.fragments;
  // Each anchor lies on exactly its edit's span: reading the spans off the
  // edits spares a cache miss a node.
  std::vector<IrByteSpanV0> spans;
  spans.reserve(kept.size());
  for (const Edit* edit : kept) spans.emplace_back(edit->start, edit->end);
  if (previous == nullptr && commit_clean_splices(ir, kept, parse, anchors, lowering, spans)) {
    release_fragments(lowering.fragments);
    return kept.size();
  }
  const uint64_t old_length = ir.source.size();
  const IrByteSpanV0 affected = affected_span(ir, spans);
  // Room for every node a splice may copy, and for the anchors' marks.
  std::size_t spare = kept.size();
  for (const TransformIrV0& fragment : fragments) spare += fragment.nodes.size();
  IrTransactionV0 transaction(ir, std::string(pass_id), affected.first, affected.second, spare);
  // The fragments that are clean lists of rules are spliced all at once, so
  // that many of them cost one pass over the IR; the others replace their
  // anchor's text.
  std::vector<zavel_transform_cst::transform_ir::IrRootSpliceV0> splices;
  std::vector<IrNodeIdV0> deletions;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (kept[i]->text.empty()) {
      deletions.push_back(anchors[i]);
      continue;
    }
    if (parse[i]) {
      const TransformIrV0& fragment = fragments[fragment_of[i]];
      if (is_structural_fragment(fragment, visible_roots(fragment))) {
        splices.push_back({anchors[i], &fragment});
        continue;
      }
    }
    if (auto marked = transaction.mark_node_synthesized(anchors[i], kept[i]->text, false);
        !marked) {
      return fail(TransactionFailure{marked.error()});
    }
  }
  if (auto inserted = transaction.insert_ir_roots_before_each(splices); !inserted) {
    return fail(TransactionFailure{inserted.error()});
  }
  for (const auto& splice : splices) deletions.push_back(splice.anchor);
  for (IrNodeIdV0 id : deletions) {
    if (auto deleted = transaction.delete_node(id); !deleted) {
      return fail(TransactionFailure{deleted.error()});
    }
  }
  std::optional<zavel_transform_cst::transform_ir::IrParsedTextV0> parsed;
  if (lowering.printed) {
    parsed = {.language = lowering.printed->language,
              .text = lowering.printed->source,
              .block_spans = lowering.printed->block_spans,
              .parses_cleanly = lowering.printed->source_parses_cleanly};
  }
  return commit_and_record(ir, std::move(transaction), old_length, spans, kept.size(),
                           on_printing_failure, parsed ? &*parsed : nullptr, previous);
}

}  // namespace

IrHelperResult<uint64_t> replace_ir_nodes_with_inserted_ir_roots_in_ir(
    TransformIrV0& ir, std::string_view pass_id, std::span<const Edit> edits,
    zavel_syntax::StyleDialect dialect, OnPrintingFailure on_printing_failure) {
  std::vector<std::pair<const Edit*, bool>> parsed;
  for (const Edit& edit : edits) {
    if (!edit.text.empty()) parsed.emplace_back(&edit, true);
  }
  return insert_ir_roots_in_ir(ir, pass_id, std::move(parsed), dialect, on_printing_failure);
}

IrHelperResult<uint64_t> replace_ir_nodes_with_inserted_ir_roots_in_ir(
    TransformIrV0& ir, std::string_view pass_id, std::span<const Edit> edits,
    std::vector<TransformIrV0> built, zavel_syntax::StyleDialect dialect,
    OnPrintingFailure on_printing_failure, std::span<const IrNodeIdV0> anchors) {
  std::vector<std::pair<const Edit*, bool>> parsed;
  parsed.reserve(edits.size());
  for (const Edit& edit : edits) {
    if (!edit.text.empty()) parsed.emplace_back(&edit, true);
  }
  if (built.size() != edits.size()) built.clear();
  return insert_ir_roots_in_ir(ir, pass_id, std::move(parsed), dialect, on_printing_failure,
                               nullptr, edits, std::move(built), anchors);
}

IrInsertedFragmentsV0 inserted_ir_fragments(const TransformIrV0& ir, std::string_view pass_id,
                                            std::span<const Edit> edits,
                                            std::vector<TransformIrV0> built,
                                            zavel_syntax::StyleDialect dialect) {
  // The edits with text, as the root insertion keeps them.
  std::vector<const Edit*> with_text;
  for (const Edit& edit : edits) {
    if (!edit.text.empty()) with_text.push_back(&edit);
  }
  const std::vector<const Edit*> kept = non_overlapping_edits(std::move(with_text));
  if (built.size() != edits.size()) built.clear();
  return inserted_fragments(ir, kept, kept, edits, built, dialect, pass_id);
}

IrHelperResult<uint64_t> replace_ir_nodes_with_texts_or_inserted_ir_roots_in_ir(
    TransformIrV0& ir, std::string_view pass_id, std::span<const Edit> parsed,
    std::span<const Edit> replaced, zavel_syntax::StyleDialect dialect,
    std::optional<TransformIrV0>* previous) {
  std::vector<std::pair<const Edit*, bool>> edits;
  for (const Edit& edit : parsed) edits.emplace_back(&edit, true);
  for (const Edit& edit : replaced) edits.emplace_back(&edit, false);
  return insert_ir_roots_in_ir(ir, pass_id, std::move(edits), dialect,
                               OnPrintingFailure::KeepCommit, previous);
}

}  // namespace zavel_transform_passes::helpers::ir_transaction
