// What the two ways of committing clean splices share: materialising after
// a transaction spliced clean fragments (`materialize.cpp`) and writing the
// whole outcome of such a transaction in place (`splice_commit.cpp`). Both
// leave the same IR, so both ask the same questions of the fragments, the
// lists and the blocks, here.
//
// A clean splice puts the copy of a clean fragment (`is_clean_fragment`)
// before a rule or at-rule that owns its block, which is deleted: the
// printed text is the source with the fragment's text in the anchor's place,
// and the blocks of that text are the source's, moved, and the fragment's.
#pragma once

#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zavel_transform_cst::transform_ir {

/// Whether `node` owns a block of `ir` on its very span.
bool owns_block_on_its_span(const TransformIrV0& ir, const IrNodeV0& node);

/// Whether `fragment`, a fragment spliced whole into an IR in `language`,
/// reads the same alone as in the place of a statement that ends in a
/// block's `}`: it read cleanly, each node has a place of its own (its id
/// its index, none deleted, its blocks among the fragment's, its child list
/// among its child ids), and its roots
/// are rules or at-rules each ending in its own block, with only white space
/// around them.
bool is_clean_fragment(const TransformIrV0& fragment, std::string_view language);

/// Where printing places the copy of each node of the clean fragment
/// `fragment`, spliced whole, in the fragment's text: every node on its own
/// span, a root inside the text it carries (`spliced_root_text_span`). False
/// when printing would not find a child there, searching its parent's text
/// (a root's carried text) from where the child before ended, or when a child is not listed after
/// its parent and after its elder siblings, or a node other than a root has no parent before it or
/// a child names another parent. Requires a clean fragment; `spans` holds one entry per node.
bool spliced_fragment_spans(const TransformIrV0& fragment, std::span<IrByteSpanV0> spans);

/// `is_clean_fragment`, the roots in document order, `lists_in_preorder`
/// and `spliced_fragment_spans` of a fragment in one walk of its nodes, for
/// a commit that copies many: the walk gives what those give (the spans
/// where printing places each node's copy, and the order in which a copy
/// closes the subtrees) and refuses what any of them refuses.
class CleanFragmentWalk {
public:
  /// Whether `fragment`, spliced whole into an IR in `language`, is clean,
  /// its roots in document order, its nodes listed as a copy walks them and
  /// each copy where printing finds it; `spans` (one entry per node) then
  /// holds where each copy prints in the fragment's text.
  bool walk(const TransformIrV0& fragment, std::string_view language,
            std::span<IrByteSpanV0> spans);

  /// After a walk that held: the nodes with children, in the order the copy
  /// finishes their subtrees (and writes their child lists).
  std::span<const IrNodeIdV0> closing() const { return std::span(closing_).first(closed_); }

private:
  struct Open {
    IrNodeIdV0 id = 0;
    const IrNodeIdV0* begin = nullptr;  // its children
    const IrNodeIdV0* next = nullptr;   // the first not visited
    const IrNodeIdV0* end = nullptr;
    IrByteSpanV0 span;        // where its copy prints, in the fragment's text
    uint64_t cursor = 0;      // where the last child visited ended, in its span
    uint64_t last_start = 0;  // that child's start and order key
    uint64_t last_key = 0;
  };
  // Scratch as long as the largest fragment walked: the walk allocates
  // nothing once warm.
  std::vector<Open> open_;  // innermost last
  std::vector<IrNodeIdV0> closing_;
  std::size_t closed_ = 0;
};

/// Whether `list`, a list of nodes of `ir` inside [`start`, `end`), prints
/// as the source reads: by start, then order key, each after where the one
/// before ended (twins on one non-empty span aside).
bool prints_in_order(const TransformIrV0& ir, std::span<const IrNodeIdV0> list, uint64_t start,
                     uint64_t end);

/// Searches among disjoint anchors by ascending start, each search moving
/// on from where the one before ended: nodes and blocks come by ascending
/// start, so that most searches move a step or none.
class AnchorSearch {
public:
  explicit AnchorSearch(std::span<const IrByteSpanV0> anchors) : anchors_(anchors) {}

  /// The index of the first anchor that ends after `offset`.
  std::size_t first_ending_after(uint64_t offset) {
    return near(ending_hint_,
                [offset](const IrByteSpanV0& anchor) { return anchor.second <= offset; });
  }

  /// Where `offset` of the source, outside every anchor, stands once each
  /// anchor's text is replaced: moved by what the replacements of the
  /// anchors ending at or before it added (`shift_after[k]`: what those of
  /// anchors 0..k added).
  uint64_t moved(uint64_t offset, std::span<const int64_t> shift_after) {
    const std::size_t after = first_ending_after(offset);
    return after == 0
               ? offset
               : static_cast<uint64_t>(static_cast<int64_t>(offset) + shift_after[after - 1]);
  }

  /// The index of the first anchor that starts at or after `offset`.
  std::size_t first_from(uint64_t offset) {
    return near(starting_hint_,
                [offset](const IrByteSpanV0& anchor) { return anchor.first < offset; });
  }

private:
  // The first index whose anchor is not `before`, looked for a few steps
  // around `hint`, else by bisection; `before` holds of a prefix.
  template <class Before> std::size_t near(std::size_t& hint, Before before) {
    constexpr int NEAR_STEPS = 4;
    std::size_t at = hint;
    for (int step = 0; step < NEAR_STEPS; ++step) {
      if (at > 0 && !before(anchors_[at - 1])) {
        --at;
      } else if (at < anchors_.size() && before(anchors_[at])) {
        ++at;
      } else {
        return hint = at;
      }
    }
    return hint = static_cast<std::size_t>(std::ranges::partition_point(anchors_, before) -
                                           anchors_.begin());
  }

  std::span<const IrByteSpanV0> anchors_;
  std::size_t ending_hint_ = 0;
  std::size_t starting_hint_ = 0;
};

/// One clean splice as block placement reads it.
struct CleanSpliceBlocksV0 {
  const TransformIrV0* fragment = nullptr;
  uint64_t printed_at = 0;  // where the fragment's text starts in the printed text
  std::optional<IrBlockIndexV0> anchor_enclosing_block{};  // the anchor's, in the source
};

/// The blocks of the printed text that each node of a clean splice's result
/// takes, as the search of the printed text's blocks gives them, where they
/// are known without that search. A block of the source that keeps clear of
/// the anchors, or holds them in its body, moved where it printed, holds and
/// lies inside what it did, and no other block came to hold an untouched
/// node more closely: an untouched node keeps its blocks, moved. A block
/// that ran into an anchor (a list of statements' block, from its first `{`
/// to its last `}`, when one of them stood in the anchor) now runs to the
/// first `{` or from the last `}` of the fragment, and holds what it held.
/// The blocks of a fragment's rules stand moved where its text printed, and
/// a copy keeps its node's; a copy that lies in no body of its fragment's
/// rules lies in the body around its anchor. Whatever is not known so is searched
/// for (`search_block_indices`).
class SplicedBlockMap {
public:
  /// The map for the source's blocks `old_blocks` (of a source of
  /// `source_size` bytes) and the printed text's `blocks`, the splices'
  /// anchors by start and `shift_after[k]` what splices 0..k added. None
  /// when a source block that met no anchor is not among `blocks`, or a
  /// block does not lie in the source.
  static std::optional<SplicedBlockMap>
  make(std::span<const IrBlockSpanV0> old_blocks, uint64_t source_size,
       std::span<const IrByteSpanV0> anchors, std::span<const CleanSpliceBlocksV0> splices,
       std::span<const int64_t> shift_after, std::span<const IrBlockSpanV0> blocks);

  /// The blocks of an untouched visible node on a non-empty span, carried
  /// from its own; false when they must be searched for.
  bool carry(const IrNodeV0& node, lowering::IrBlockIndicesV0& indices) const {
    return carry_old(node.block_index, kept_, indices.block) &&
           carry_old(node.enclosing_block_index, moved_, indices.enclosing_block);
  }

  /// The blocks of the copies of splice `k`'s fragment, by fragment node,
  /// given where each printed (`final_spans`, in the printed text); the
  /// nodes whose blocks must be searched for are appended to `searched`,
  /// those on an empty span left without.
  void place_copies(std::size_t k, std::span<const IrByteSpanV0> final_spans,
                    std::span<lowering::IrBlockIndicesV0> indices,
                    std::vector<std::size_t>& searched);

private:
  SplicedBlockMap(std::span<const IrBlockSpanV0> blocks,
                  std::span<const CleanSpliceBlocksV0> splices)
      : blocks_(blocks), splices_(splices) {}

  // Where `block` stands among the printed blocks; a search starts a few
  // blocks on from where the last one ended.
  std::optional<IrBlockIndexV0> index_of(const IrBlockSpanV0& block);

  // The first printed block starting at or after `offset`, looked for a few
  // blocks on from the last one found: the splices come by start.
  std::size_t first_block_from(uint64_t offset);

  // An index of the source's blocks, as it printed: false for one not
  // known there.
  static bool carry_old(std::optional<IrBlockIndexV0> index,
                        const std::vector<std::optional<IrBlockIndexV0>>& to_new,
                        std::optional<IrBlockIndexV0>& to) {
    if (!index) return true;
    if (*index >= to_new.size() || !to_new[*index]) return false;
    to = to_new[*index];
    return true;
  }

  std::span<const IrBlockSpanV0> blocks_;
  std::span<const CleanSpliceBlocksV0> splices_;
  std::vector<std::optional<IrBlockIndexV0>> kept_;   // by source block: unchanged
  std::vector<std::optional<IrBlockIndexV0>> moved_;  // by source block: moved or changed
  std::vector<bool> meets_changed_block_;             // by splice
  std::size_t last_found_ = 0;
  std::size_t from_hint_ = 0;
  std::vector<std::optional<IrBlockIndexV0>> placed_;  // scratch: a fragment's blocks, placed
};

/// Gives `indices[at]` the blocks among `blocks` of the non-empty span
/// `spans[at]`, as `lowering::block_indices_for_spans` does.
void search_block_indices(std::span<const IrByteSpanV0> spans,
                          std::span<const IrBlockSpanV0> blocks,
                          std::span<lowering::IrBlockIndicesV0> indices);

}  // namespace zavel_transform_cst::transform_ir
