// The lookups every step of the CSS Modules intermediate index shares: which
// style blocks hold a byte offset, what selector names and contexts stand
// there, under which wrapping at-rules it lies, and the shortest span of a
// list that holds it.
//
// Invariant: a block or span holds an offset when start <= offset < end.
// Invariant: `StyleBlockIndex` answers exactly what a walk over the block
// list in order would answer; it only precomputes so that a lookup does not
// cost a pass over every block.
#pragma once

#include "zavel-parser/src/public_product/style_blocks.hpp"
#include "zavel-parser/src/spans.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zavel_parser::public_product {

/// A block as the lookups that rank blocks read it: where it holds offsets,
/// where it stands in list order, and the at-rule or rule block it is or, for
/// a metadata block, belongs to, whose spans, header and wrapper context it
/// shares.
struct PlacedBlock {
  spans::ParserByteSpanV0 target_span;
  /// In list order, where each rule block is followed by its metadata blocks.
  size_t position = 0;
  const StyleBlock* block = nullptr;

  bool operator==(const PlacedBlock&) const = default;
};

/// The style blocks of one source, read by offset: the at-rule and rule
/// blocks and the metadata blocks of the rules, in list order. The entries of
/// a block are a rule block's names, or a metadata block's one entry, which
/// counts as an entry but names no selector here. Borrows the blocks and the
/// links their chains name, which must outlive it.
class StyleBlockIndex {
public:
  /// `metas` are the metadata blocks of `blocks`, by rule, then by branch.
  explicit StyleBlockIndex(std::span<const StyleBlock> blocks,
                           std::span<const SelectorMetaBlock> metas = {},
                           std::span<const WrapperLink> links = {});

  std::span<const StyleBlock> blocks() const { return blocks_; }
  std::span<const SelectorMetaBlock> metas() const { return metas_; }

  /// The metadata block `metas()[meta]` as ranked.
  PlacedBlock placed_meta(size_t meta) const;

  /// Where an offset lies among all blocks. Offsets at one place get the
  /// same innermost block, wrapper context and selector contexts, so a caller
  /// with many offsets can make those once per place.
  struct Place {
    /// The last entry of the offset's run plus 1; 0 where no block holds it.
    size_t run_end = 0;

    bool operator==(const Place&) const = default;
  };

  Place place_of(uint64_t offset) const;

  /// The innermost block holding `offset`: of the blocks holding it, the
  /// first in list order, replaced by every later one whose target start is
  /// at or after the current candidate's; a metadata block answers as its
  /// rule block, whose wrapper context it shares. Null when none holds it.
  const StyleBlock* innermost_block(uint64_t offset) const;
  const StyleBlock* innermost_block(Place place) const;

  /// The innermost block's chain and flags; the empty context without one.
  WrapperContext wrapper_context_for_offset(uint64_t offset) const;

  /// The wrapping at-rules that `context`, of one of these blocks, names,
  /// outermost first.
  std::vector<ParserIndexAtRuleContextV0> wrapper_at_rules(const WrapperContext& context) const;

  /// Where an offset lies among the blocks with at least one entry. Offsets
  /// at one named place get the same selector names, so a caller with many
  /// offsets can list those once per place.
  struct NamedPlace {
    /// The last entry of the offset's run plus 1; 0 where no such block holds
    /// it.
    size_t run_end = 0;

    bool operator==(const NamedPlace&) const = default;
  };

  NamedPlace named_place_of(uint64_t offset) const;

  /// Of the blocks holding `offset` with at least one entry, those starting
  /// at the greatest start: all the names of the rule blocks among them, as a
  /// sorted set.
  std::vector<std::string> selector_names_for_offset(uint64_t offset) const;
  std::vector<std::string> selector_names(NamedPlace place) const;

  /// Of all blocks holding `offset`, those starting at the greatest start:
  /// "." + every name of the rule blocks among them, and the selector text of
  /// each block without entries that has one, as a sorted set.
  std::vector<std::string> selector_contexts_for_offset(uint64_t offset) const;
  std::vector<std::string> selector_contexts(Place place) const;

  /// The blocks with at least one entry whose target span holds anything
  /// (start < end), by target start.
  std::vector<PlacedBlock> named_blocks_by_target() const;

private:
  /// Some of the blocks, those whose target span holds anything (start <
  /// end), in the order a lookup reads them: by start, then by end
  /// descending. A lookup finds the last entry that starts at or before the
  /// offset and ends after it; since ends fall within one start, the blocks
  /// holding the offset at that start are the run from the first entry with
  /// that start up to the one found. A block is named by its item: an index
  /// into `blocks_`, or the size of `blocks_` plus an index into `metas_`.
  /// Items and offsets are 32-bit, as those of every parse are: the index is
  /// held while the whole report is written, and a long selector list gives
  /// a block per selector.
  struct StartOrder {
    std::vector<uint32_t> item;
    std::vector<uint32_t> start;
    /// Per entry, the first entry with the same start.
    std::vector<uint32_t> run_first;
    /// Per entry, the item last in list order from `run_first` up to it.
    std::vector<uint32_t> latest;
  };

  /// A tree of maximum ends over the entries of the order: leaf i at
  /// `leaf_count + i`, padding leaves 0 (which reaches past no offset).
  struct MaxEnds {
    std::vector<uint32_t> max_end;
    size_t leaf_count = 0;
  };

  /// Entries `first` to `last` (inclusive) of the order hold `offset`, and
  /// are all that hold it at the greatest start among the entries `ends`
  /// counts; none when none of those holds it.
  struct Run {
    size_t first = 0;
    size_t last = 0;
  };

  bool is_meta(uint32_t item) const { return item >= blocks_.size(); }
  /// The block of `item`: its own, or a metadata block's rule block.
  const StyleBlock& block_of(uint32_t item) const;
  spans::ParserByteSpanV0 target_of(uint32_t item) const;
  bool has_entries(uint32_t item) const;
  size_t position_of(uint32_t item) const;

  StartOrder order_blocks() const;
  /// The ends of the entries of `order_`, those of blocks without entries
  /// counted as 0 when `with_entries_only`: a named lookup reads the same
  /// order, and the blocks without entries it passes over hold no name.
  MaxEnds max_ends(bool with_entries_only) const;
  std::optional<Run> run_at_greatest_start(const MaxEnds& ends, uint64_t offset) const;

  std::span<const StyleBlock> blocks_;
  std::span<const SelectorMetaBlock> metas_;
  std::span<const WrapperLink> links_;
  StartOrder order_;
  MaxEnds all_ends_;
  MaxEnds named_ends_;
};

/// The first span holding `offset`, replaced by every later one that is
/// strictly shorter; none when no span holds it. The spans must start at
/// non-decreasing offsets, as the lists of a syntax index do.
std::optional<spans::ParserByteSpanV0>
shortest_containing_span(std::span<const spans::ParserByteSpanV0> spans, uint64_t offset);

/// Which named places have listed their selectors under which wrapper flags,
/// for each of a few kinds of reference. The lists of selectors around
/// references are sets, so a place need list its selectors only once per
/// flags and kind, however many references stand there: a rule with n
/// selectors and m references would otherwise list n times m names.
class ListedPlaces {
public:
  static constexpr unsigned KIND_COUNT = 4;

  /// Whether `place` has not yet listed its selectors under the flags of
  /// `context` for `kind` (below KIND_COUNT); from now on it has.
  bool is_first_listing(StyleBlockIndex::NamedPlace place, const WrapperContext& context,
                        unsigned kind);

private:
  std::unordered_set<uint64_t> listed_;  // place, kind and flags, packed
};

/// Inserts `name` into each set whose flag `context` has set.
void insert_by_wrapper(std::set<std::string>& media, std::set<std::string>& supports,
                       std::set<std::string>& layer, std::string_view name,
                       const WrapperContext& context);

/// Appends `name` to each list whose flag `context` has set.
void insert_vec_by_wrapper(std::vector<std::string>& media, std::vector<std::string>& supports,
                           std::vector<std::string>& layer, std::string_view name,
                           const WrapperContext& context);

/// The class a BEM suffix hangs from: the name before its last "__" or "--"
/// (whichever is later); none without one or when it is at the start.
/// "card__title--big" gives "card__title". A view into `name`.
std::optional<std::string_view> bem_suffix_parent_name(std::string_view name);

}  // namespace zavel_parser::public_product
