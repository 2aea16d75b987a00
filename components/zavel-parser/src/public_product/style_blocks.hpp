// The style blocks of a parsed style sheet: the braced blocks the CSS Modules
// intermediate index reasons about. A condition at-rule gives an at-rule
// block, a style rule gives a rule block with its selectors resolved against
// the enclosing rule, and every resolved selector gives a metadata block that
// carries its name and nested-safety class.
//
// Invariant: every block carries its byte spans and names the chain of
// enclosing wrapping at-rules (outermost first) with the three "under" flags;
// the blocks' texts are views into the source and their chains entries of
// their list, each wrapping at-rule's held once. A metadata block is held as
// its branch's span and its rule, whose header, spans, chain, flags, branch
// name and nested-safety class it shares: a rule with a long selector list
// gives one per selector. The walk first gives an outline that copies no
// text and resolves no selector; the branches and the blocks are made from it
// in a second step, which reads no parse.
// Invariant: nothing inside a keyframes rule, a font-face or page rule, an
// include, a Sass mixin or function, or a Less mixin or detached ruleset
// gives a block: those bodies are not places where a selector applies.
// Invariant: building never fails; a node without braces gives no block.
#pragma once

#include "zavel-parser/src/public_product/index_records.hpp"
#include "zavel-parser/src/spans.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_parser::parse {
struct ParseResult;
}

namespace zavel_parser::public_product {

class SourceLineIndex;

/// One entry of a wrapper chain, with the flags of the chain it ends. Each
/// wrapping at-rule has one, however many blocks and facts lie inside it.
struct WrapperLink {
  ParserIndexAtRuleContextV0 at_rule;
  /// The enclosing entry's index plus 1; 0 for an outermost one.
  uint32_t parent = 0;
  bool under_media = false;
  bool under_supports = false;
  bool under_layer = false;

  bool operator==(const WrapperLink&) const = default;
};

/// The chain that ends at `link` (an index into `links` plus 1; 0 for the
/// empty chain), outermost first.
std::vector<ParserIndexAtRuleContextV0> wrapper_chain(std::span<const WrapperLink> links,
                                                      uint32_t link);

/// The wrapping at-rules of one node: the innermost entry of their chain, an
/// index into the links of the node's block list plus 1 (0 outside any
/// wrapper), and the chain's flags.
struct WrapperContext {
  uint32_t chain = 0;
  bool under_media = false;
  bool under_supports = false;
  bool under_layer = false;

  bool operator==(const WrapperContext&) const = default;
};

/// One at-rule or rule block. Its texts are views into the source it was made
/// from.
struct StyleBlock {
  /// A rule block: the names of its resolved branches, in order. An at-rule
  /// block: empty.
  std::vector<std::string> selector_names;
  /// The innermost entry of its wrapper chain, as in `WrapperContext`: an
  /// at-rule block's own entry, otherwise the rule's innermost wrapper's.
  uint32_t wrapper_chain = 0;
  /// A rule block: its header text when it resolved to no branch and the
  /// header is not empty.
  std::optional<std::string_view> selector_text;
  std::optional<std::string_view> header_text;
  /// After `{`, before `}`.
  spans::ParserByteSpanV0 target_span;
  /// From the end of the previous statement to the end of the closing `}`.
  spans::ParserByteSpanV0 block_span;
  /// After `{`, before `}`.
  spans::ParserByteSpanV0 body_span;
  /// A rule block: the nested-safety class of its metadata blocks, one of
  /// the three static words. An at-rule block: empty.
  std::string_view nested_safety;
  bool under_media = false;
  bool under_supports = false;
  bool under_layer = false;

  bool operator==(const StyleBlock&) const = default;
};

/// A metadata block: one branch of a rule block. It stands on the branch's
/// span and shares everything else with its rule block: the header, block
/// and body spans, the wrapper chain and flags, and, as its one entry, the
/// branch's name with the rule's nested-safety class.
struct SelectorMetaBlock {
  /// The branch's span.
  spans::ParserByteSpanV0 target_span;
  /// The rule block, an index into its list's blocks.
  uint32_t rule = 0;
  /// The branch, an index into the rule block's names.
  uint32_t branch = 0;

  bool operator==(const SelectorMetaBlock&) const = default;
};

/// The wrapper context of `block`; the empty one without a block.
WrapperContext wrapper_context_of(const StyleBlock* block);

/// The blocks of one parse and the wrapper chains they name. In list order
/// each rule block is followed by its metadata blocks, which are held apart,
/// in that order: by rule, then by branch.
struct StyleBlockList {
  std::vector<StyleBlock> blocks;  // the at-rule and rule blocks
  std::vector<SelectorMetaBlock> metas;
  std::vector<WrapperLink> links;

  bool operator==(const StyleBlockList&) const = default;
};

}  // namespace zavel_parser::public_product

namespace zavel_parser::public_product::style_blocks {

/// The five brace offsets of a node.
struct BlockBounds {
  /// The end of the last statement boundary token (`;`, `{`, `}` or the
  /// optional semicolon of indented Sass) that ends at or before the node's
  /// start; without one, the start of the parsed text (0, or 3 after a byte
  /// order mark).
  uint64_t leading_start = 0;
  /// The node's first `{`.
  uint64_t open_start = 0;
  uint64_t open_end = 0;
  /// The node's last `}` (not the matching one).
  uint64_t close_start = 0;
  uint64_t close_end = 0;

  bool operator==(const BlockBounds&) const = default;
};

/// The blocks of a parse as the walk finds them, before any of their texts is
/// copied: headers are views into the source, each wrapping at-rule's entry is
/// held once and shared by the blocks inside it, and a rule's selectors are
/// left unresolved, with what resolving them reads. An outline is several
/// times smaller than its blocks, so it is what is held while the parse is
/// alive; the branches, and the metadata blocks they imply, are made only
/// once the parse is gone. Borrows the source.
struct BlockOutline {
  /// An at-rule or rule block.
  struct Block {
    /// The trimmed header text.
    std::string_view header;
    spans::ParserByteSpanV0 block_span;
    spans::ParserByteSpanV0 body_span;
    /// The innermost entry of the block's chain (its own for an at-rule
    /// block) plus 1; 0 outside any wrapper.
    uint32_t chain = 0;
    /// A rule block: the rule block whose branches its selector resolves
    /// against, as an index into the blocks plus 1; 0 for none (at top
    /// level, or in a rule that gave no block).
    uint32_t parent_rule = 0;
    /// A rule block: its trimmed selector (after `@nest` for a nest rule)
    /// and where that starts in the source.
    std::string_view selector;
    uint64_t selector_start = 0;
    bool is_rule = false;
    /// A rule block that is some later rule block's `parent_rule`.
    bool has_nested_rules = false;
  };

  std::vector<WrapperLink> links;
  std::vector<Block> blocks;  // in document order of their nodes
};

/// The outline of the blocks of `result`, a parse of `source`.
BlockOutline outline_style_blocks_from_cst(std::string_view source,
                                           const SourceLineIndex& line_index,
                                           const parse::ParseResult& result);

/// The outline of the blocks of a parse, read in three steps so that the
/// caller may release the token views, then the parse, as soon as it can:
/// made, the reader takes what it reads of the token views; `read` walks the
/// tree; `take` gives the outline and reads nothing of the parse. Borrows
/// `source` and `line_index` throughout.
class BlockOutlineReader {
public:
  BlockOutlineReader(std::string_view source, const SourceLineIndex& line_index,
                     const parse::ParseResult& result);
  ~BlockOutlineReader();

  /// Walks the tree of the parse the reader was made from.
  void read();
  BlockOutline take() &&;

private:
  class Collector;
  std::unique_ptr<Collector> collector_;
};

/// The blocks `outline` (of `source`) stands for, in its order, with the
/// metadata blocks of its rules and the outline's chains: each rule's
/// selector is resolved here, against its parent rule's branches.
/// Takes the outline so that it is released as soon as the blocks are made.
/// The blocks borrow `source`.
StyleBlockList style_blocks_from_outline(std::string_view source, BlockOutline outline);

/// All blocks of `result`, a parse of `source`, in document order of their
/// nodes, with the metadata blocks of their rules. The blocks borrow
/// `source`, not the parse.
StyleBlockList collect_style_blocks_from_cst(std::string_view source,
                                             const SourceLineIndex& line_index,
                                             const parse::ParseResult& result);

}  // namespace zavel_parser::public_product::style_blocks
