#include "zavel-parser/src/public_product/style_blocks.hpp"

#include "zavel-parser/src/public_product/nested_selectors.hpp"
#include "zavel-parser/src/public_product/source_text.hpp"
#include "zavel-parser/src/public_product/subtree_walker.hpp"

#include "zavel-parser/src/cst.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/public_product.hpp"
#include "zavel-syntax/src/kind_set.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zavel_parser::public_product::style_blocks {
namespace {

using parse::SyntaxTokenView;
using spans::ParserByteSpanV0;
using zavel_syntax::SyntaxKind;

// -- Kinds ----------------------------------------------------------------------

// The at-rules and control-flow rules whose body applies under a condition,
// a layer or a re-anchoring: their blocks, and the chain they form, wrap
// the rules inside.
bool is_wrapper_kind(SyntaxKind kind) {
  switch (kind) {
  case SyntaxKind::MediaRule:
  case SyntaxKind::SupportsRule:
  case SyntaxKind::ContainerRule:
  case SyntaxKind::LayerRule:
  case SyntaxKind::ScopeRule:
  case SyntaxKind::StartingStyleRule:
  case SyntaxKind::WhenRule:
  case SyntaxKind::ElseRule:
  case SyntaxKind::ScssControlIf:
  case SyntaxKind::ScssControlElse:
  case SyntaxKind::ScssControlEach:
  case SyntaxKind::ScssControlFor:
  case SyntaxKind::ScssControlWhile:
  case SyntaxKind::ScssAtRootRule:
  case SyntaxKind::IfRule:
    return true;
  default:
    return false;
  }
}

bool is_style_rule_kind(SyntaxKind kind) {
  return kind == SyntaxKind::Rule || kind == SyntaxKind::NestRule;
}

// Whether nothing below a node of this kind gives a block. The bodies of
// at-rules that are no wrapper (keyframes, font-face, page, include, nest,
// ...) and of mixins, functions and detached rulesets hold no selector that
// applies where the text stands. The generic `AtRule` only frames a named
// at-rule, so it excludes nothing.
bool excludes_blocks_below(SyntaxKind kind) {
  static const zavel_syntax::KindSet EXCLUDING([](SyntaxKind kind) {
    if (cst::is_at_rule_kind(kind)) return kind != SyntaxKind::AtRule && !is_wrapper_kind(kind);
    return kind == SyntaxKind::ScssMixinDeclaration ||
           kind == SyntaxKind::ScssFunctionDeclaration ||
           kind == SyntaxKind::LessMixinDeclaration || kind == SyntaxKind::LessDetachedRulesetNode;
  });
  return EXCLUDING.contains(kind);
}

// -- Texts ----------------------------------------------------------------------

// The trimmed source between two offsets; empty when the range is reversed or
// cuts a code point. Borrows `source`.
std::string_view trimmed_slice(std::string_view source, uint64_t start, uint64_t end) {
  return trim_white_space(source_slice(source, start, end).value_or(std::string_view()));
}

// The entry of a wrapping at-rule: its header from the end of the previous
// statement to its `{`, less one leading "@", split at the first white space
// into name and params. A comment before the at-rule stays in the header.
ParserIndexAtRuleContextV0 at_rule_context(std::string_view source,
                                           const SourceLineIndex& line_index,
                                           const BlockBounds& bounds) {
  std::string_view header = trimmed_slice(source, bounds.leading_start, bounds.open_start);
  if (header.starts_with('@')) header.remove_prefix(1);
  // No code point starts inside another one's bytes, so a byte-wise scan
  // finds the first white-space code point.
  std::size_t name_end = 0;
  while (name_end < header.size() && white_space_length_at(header, name_end) == 0) ++name_end;
  return ParserIndexAtRuleContextV0{
      .name = std::string(header.substr(0, name_end)),
      .params = std::string(trim_white_space(header.substr(name_end))),
      .byte_span = {.start = bounds.leading_start, .end = bounds.close_end},
      .range = {.start = line_index.position_for_byte_offset(source, bounds.leading_start),
                .end = line_index.position_for_byte_offset(source, bounds.close_end)},
  };
}

// -- Token positions ------------------------------------------------------------

// The tokens that block bounds and headers read, taken once from the parse's
// token views, so that a node's braces cost binary searches instead of a
// scan of its subtree. The tree is lossless, so the tokens below a node are
// exactly those inside its range; the tokens looked up here are never empty,
// which makes that test exact for them.
class TokenPositions {
public:
  // `text_start` is where the tokens start: after a byte order mark, which
  // no token covers and no statement holds.
  TokenPositions(std::span<const SyntaxTokenView> tokens, uint32_t text_start)
      : text_start_(text_start) {
    for (const SyntaxTokenView& token : tokens) {
      switch (token.kind) {
      case SyntaxKind::LeftBrace:
        left_braces_.push_back(token);
        statement_ends_.push_back(token.end);
        break;
      case SyntaxKind::RightBrace:
        right_braces_.push_back(token);
        statement_ends_.push_back(token.end);
        break;
      case SyntaxKind::Semicolon:
      case SyntaxKind::SassOptionalSemicolon:
        statement_ends_.push_back(token.end);
        break;
      case SyntaxKind::AtKeyword:
        at_keywords_.push_back(token);
        break;
      default:
        break;
      }
    }
  }

  // The end of the last statement boundary ending at or before `offset`;
  // the start of the text without one. Tokens come in document order, so
  // their ends never decrease and the last such token has the greatest end.
  uint64_t leading_start(uint32_t offset) const {
    const auto after = std::ranges::upper_bound(statement_ends_, offset);
    return after == statement_ends_.begin() ? text_start_ : *std::prev(after);
  }

  // The node's first `{` and last `}` (not the matching one), with the
  // leading start; none without both or when that `}` starts before the end
  // of that `{`.
  std::optional<BlockBounds> block_bounds(const NodeVisit& node) const {
    const std::optional<SyntaxTokenView> open = first_inside(left_braces_, node.start, node.end);
    if (!open) return std::nullopt;
    // Braces never overlap, so in document order their ends increase too.
    const auto close_after = std::ranges::upper_bound(
        right_braces_, node.end, {}, [](const SyntaxTokenView& t) { return t.end; });
    if (close_after == right_braces_.begin()) return std::nullopt;
    const SyntaxTokenView close = *std::prev(close_after);
    if (close.start < node.start || close.start < open->end) return std::nullopt;
    return BlockBounds{
        .leading_start = leading_start(node.start),
        .open_start = open->start,
        .open_end = open->end,
        .close_start = close.start,
        .close_end = close.end,
    };
  }

  // Whether a `{` lies inside the node.
  bool holds_left_brace(const NodeVisit& node) const {
    return first_inside(left_braces_, node.start, node.end).has_value();
  }

  // The first `@keyword` of the node that starts before `before`.
  std::optional<SyntaxTokenView> first_at_keyword(const NodeVisit& node, uint64_t before) const {
    std::optional<SyntaxTokenView> keyword = first_inside(at_keywords_, node.start, node.end);
    if (keyword && keyword->start >= before) return std::nullopt;
    return keyword;
  }

private:
  // The first token of `tokens` (in document order) inside [start, end).
  static std::optional<SyntaxTokenView> first_inside(std::span<const SyntaxTokenView> tokens,
                                                     uint32_t start, uint32_t end) {
    const auto first = std::ranges::lower_bound(tokens, start, {},
                                                [](const SyntaxTokenView& t) { return t.start; });
    if (first == tokens.end() || first->end > end) return std::nullopt;
    return *first;
  }

  uint32_t text_start_ = 0;
  std::vector<uint32_t> statement_ends_;  // `;`, `{`, `}` and the optional semicolon
  std::vector<SyntaxTokenView> left_braces_;
  std::vector<SyntaxTokenView> right_braces_;
  std::vector<SyntaxTokenView> at_keywords_;
};

// -- The walk -------------------------------------------------------------------

// The chain of wrapping at-rules around the node being visited, as the
// innermost entry of the outline's links. Each wrapper's entry is made once,
// when the walk enters it.
class WrapperChain {
public:
  explicit WrapperChain(std::vector<WrapperLink>& links) : links_(links) {}

  void push(SyntaxKind kind, ParserIndexAtRuleContextV0 entry) {
    const uint32_t parent = innermost();
    const WrapperLink* outer = parent == 0 ? nullptr : &links_[parent - 1];
    const auto under = [&](SyntaxKind flagged, bool WrapperLink::*flag) {
      return kind == flagged || (outer != nullptr && outer->*flag);
    };
    WrapperLink link{
        .at_rule = std::move(entry),
        .parent = parent,
        .under_media = under(SyntaxKind::MediaRule, &WrapperLink::under_media),
        .under_supports = under(SyntaxKind::SupportsRule, &WrapperLink::under_supports),
        .under_layer = under(SyntaxKind::LayerRule, &WrapperLink::under_layer),
    };
    links_.push_back(std::move(link));
    open_.push_back(static_cast<uint32_t>(links_.size()));
  }

  void pop() {
    assert(!open_.empty() && "a pop follows its push");
    open_.pop_back();
  }

  // The innermost entry's index plus 1; 0 outside any wrapper.
  uint32_t innermost() const { return open_.empty() ? 0 : open_.back(); }

private:
  std::vector<WrapperLink>& links_;
  std::vector<uint32_t> open_;  // the chain's entries, as in `innermost`
};

}  // namespace

// One preorder walk that outlines the blocks of each node as it is entered.
// Subtrees under an excluding owner are not entered: nothing in them gives a
// block, and nothing outside them reads them.
class BlockOutlineReader::Collector {
public:
  Collector(std::string_view source, const SourceLineIndex& line_index,
            const parse::ParseResult& result)
      : source_(source), line_index_(line_index),
        positions_(result.token_views(), result.source_offset), walker_(result.token_texts()),
        root_(root_node_visit(result)), chain_(outline_.links) {}

  void read() { walker_.walk_nodes(root_, *this); }

  BlockOutline take() { return std::move(outline_); }

  bool enter(const NodeVisit& node) {
    // Every block has a `{` inside its node, so a node without one gives no
    // block and has none below it; most nodes, those of selectors and
    // declarations, are such.
    if (!positions_.holds_left_brace(node)) return false;
    uint8_t pushed = 0;
    if (is_wrapper_kind(node.kind)) {
      if (const std::optional<BlockBounds> bounds = braced_bounds(node)) {
        chain_.push(node.kind, at_rule_context(source_, line_index_, *bounds));
        pushed |= PUSHED_WRAPPER;
        outline_.blocks.push_back(block_in_chain(
            *bounds, trimmed_slice(source_, bounds->leading_start, bounds->open_start)));
      }
    } else if (is_style_rule_kind(node.kind)) {
      uint32_t rule = 0;
      if (const std::optional<BlockBounds> bounds = braced_bounds(node)) {
        rule = add_rule_block(node, *bounds);
      }
      if (node.kind == SyntaxKind::Rule) {
        rules_.push_back(rule);
        pushed |= PUSHED_RULE;
      }
    }
    if (excludes_blocks_below(node.kind)) {
      assert(pushed == 0 && "an excluding node is neither a wrapper nor a plain rule");
      return false;
    }
    pushes_.push_back(pushed);
    return true;
  }

  void leave(const NodeVisit&) {
    const uint8_t pushed = pushes_.back();
    pushes_.pop_back();
    if (pushed & PUSHED_WRAPPER) chain_.pop();
    if (pushed & PUSHED_RULE) rules_.pop_back();
  }

private:
  static constexpr uint8_t PUSHED_WRAPPER = 1;
  static constexpr uint8_t PUSHED_RULE = 2;

  // The node's block bounds, unless its own body is an indented Sass block
  // that opens at or before the first `{`: that brace then belongs to a
  // nested rule, and taking it would give the node a header that runs into
  // that rule.
  std::optional<BlockBounds> braced_bounds(const NodeVisit& node) {
    std::optional<BlockBounds> bounds = positions_.block_bounds(node);
    if (!bounds) return bounds;
    // A look at the children only; it leaves the running walk's stack alone.
    walker_.for_each_child_node(node, [&](const NodeVisit& child) {
      if (child.start > bounds->open_start) return false;
      if (child.kind == SyntaxKind::SassIndentedBlock) bounds.reset();
      return bounds.has_value();
    });
    return bounds;
  }

  BlockOutline::Block block_in_chain(const BlockBounds& bounds, std::string_view header) const {
    return BlockOutline::Block{
        .header = header,
        .block_span = {.start = bounds.leading_start, .end = bounds.close_end},
        .body_span = {.start = bounds.open_end, .end = bounds.close_start},
        .chain = chain_.innermost(),
        .parent_rule = 0,
        .selector = {},
        .selector_start = 0,
        .is_rule = false,
        .has_nested_rules = false,
    };
  }

  // Outlines the rule block with what resolving its selector reads; returns
  // the block's index plus 1, which the rules nested in this one name as
  // their parent.
  uint32_t add_rule_block(const NodeVisit& node, const BlockBounds& bounds) {
    // A nest rule's selector follows its `@nest`.
    uint64_t header_start = node.start;
    if (node.kind == SyntaxKind::NestRule) {
      const std::optional<SyntaxTokenView> keyword =
          positions_.first_at_keyword(node, bounds.open_start);
      header_start = keyword ? keyword->end : bounds.leading_start;
    }
    const std::string_view raw_header =
        source_slice(source_, header_start, bounds.open_start).value_or(std::string_view());
    const std::string_view selector = trim_white_space(raw_header);

    // A plain rule's header text keeps what stands between the previous
    // statement and the selector, comments included.
    BlockOutline::Block rule = block_in_chain(
        bounds, node.kind == SyntaxKind::NestRule
                    ? selector
                    : trimmed_slice(source_, bounds.leading_start, bounds.open_start));
    rule.is_rule = true;
    rule.selector = selector;
    rule.selector_start =
        header_start + (raw_header.size() - trim_white_space_start(raw_header).size());
    // A nested rule resolves against the innermost enclosing rule only, never
    // a farther one.
    rule.parent_rule = rules_.empty() ? 0 : rules_.back();
    if (rule.parent_rule != 0) outline_.blocks[rule.parent_rule - 1].has_nested_rules = true;
    outline_.blocks.push_back(rule);
    return static_cast<uint32_t>(outline_.blocks.size());
  }

  std::string_view source_;
  const SourceLineIndex& line_index_;
  TokenPositions positions_;
  SubtreeWalker walker_;
  NodeVisit root_;  // borrows the tree
  BlockOutline outline_;
  WrapperChain chain_;  // appends to `outline_.links`
  // The block of each enclosing rule, innermost last, as an index into the
  // outline's blocks plus 1; 0 for a rule that gave no block. (Nest rules
  // hold no entry: nothing below them is walked.)
  std::vector<uint32_t> rules_;
  // What each entered node pushed, so that leaving it pops exactly that.
  std::vector<uint8_t> pushes_;
};

BlockOutlineReader::BlockOutlineReader(std::string_view source, const SourceLineIndex& line_index,
                                       const parse::ParseResult& result)
    : collector_(std::make_unique<Collector>(source, line_index, result)) {}

BlockOutlineReader::~BlockOutlineReader() = default;

void BlockOutlineReader::read() { collector_->read(); }

BlockOutline BlockOutlineReader::take() && { return collector_->take(); }

BlockOutline outline_style_blocks_from_cst(std::string_view source,
                                           const SourceLineIndex& line_index,
                                           const parse::ParseResult& result) {
  BlockOutlineReader reader(source, line_index, result);
  reader.read();
  return std::move(reader).take();
}

StyleBlockList style_blocks_from_outline(std::string_view source, BlockOutline outline) {
  StyleBlockList list;
  std::vector<StyleBlock>& blocks = list.blocks;
  blocks.reserve(outline.blocks.size());
  // The rules that rules still to come nest in, innermost last, each with
  // its branches and its index among the outline's blocks.
  struct OpenRule {
    std::size_t block = 0;
    std::vector<SelectorBranch> branches;
  };
  std::vector<OpenRule> open_rules;
  for (std::size_t at = 0; at < outline.blocks.size(); ++at) {
    const BlockOutline::Block& outlined = outline.blocks[at];
    const WrapperLink* innermost =
        outlined.chain == 0 ? nullptr : &outline.links[outlined.chain - 1];
    StyleBlock block{
        .selector_names = {},
        .wrapper_chain = outlined.chain,
        .selector_text = std::nullopt,
        .header_text = outlined.header,
        .target_span = outlined.body_span,
        .block_span = outlined.block_span,
        .body_span = outlined.body_span,
        .nested_safety = {},
        .under_media = innermost != nullptr && innermost->under_media,
        .under_supports = innermost != nullptr && innermost->under_supports,
        .under_layer = innermost != nullptr && innermost->under_layer,
    };
    if (!outlined.is_rule) {
      blocks.push_back(std::move(block));
      continue;
    }

    std::span<const SelectorBranch> parents;
    if (outlined.parent_rule != 0) {
      // The blocks come in document order, so an open rule past the parent
      // has ended before this rule, and before every later one.
      while (!open_rules.empty() && open_rules.back().block != outlined.parent_rule - 1) {
        open_rules.pop_back();
      }
      assert(!open_rules.empty() && "a parent stays open until its nested rules are made");
      parents = open_rules.back().branches;
    }
    std::vector<SelectorBranch> branches = resolve_selector_header_text(
        source.substr(outlined.selector_start), outlined.selector, parents);
    // A parse's offsets fit the branches' 32 bits.
    const auto selector_start = static_cast<uint32_t>(outlined.selector_start);
    for (SelectorBranch& branch : branches) {
      branch.start += selector_start;
      branch.end += selector_start;
    }
    const std::string_view nested_safety =
        classify_nested_safety(outlined.header, branches, parents, parents.size() > 1);

    // Room for the rule's metadata blocks: a rule with a long selector list
    // then gets no doubling slack.
    const std::size_t needed = list.metas.size() + branches.size();
    if (needed > list.metas.capacity()) {
      list.metas.reserve(std::max(needed, 2 * list.metas.capacity()));
    }
    block.selector_names.reserve(branches.size());
    for (SelectorBranch& branch : branches) {
      // An outline block gives exactly one block.
      list.metas.push_back({.target_span = {.start = branch.start, .end = branch.end},
                            .rule = static_cast<uint32_t>(at),
                            .branch = static_cast<uint32_t>(block.selector_names.size())});
      // The names of a rule that no rule nests in are read no more.
      block.selector_names.push_back(outlined.has_nested_rules ? branch.name
                                                               : std::move(branch.name));
    }
    block.nested_safety = nested_safety;
    if (branches.empty() && !outlined.header.empty()) block.selector_text = block.header_text;
    blocks.push_back(std::move(block));
    if (outlined.has_nested_rules)
      open_rules.push_back({.block = at, .branches = std::move(branches)});
  }
  list.links = std::move(outline.links);
  return list;
}

StyleBlockList collect_style_blocks_from_cst(std::string_view source,
                                             const SourceLineIndex& line_index,
                                             const parse::ParseResult& result) {
  return style_blocks_from_outline(source,
                                   outline_style_blocks_from_cst(source, line_index, result));
}

}  // namespace zavel_parser::public_product::style_blocks

namespace zavel_parser::public_product {

std::vector<ParserIndexAtRuleContextV0> wrapper_chain(std::span<const WrapperLink> links,
                                                      uint32_t link) {
  std::vector<ParserIndexAtRuleContextV0> chain;
  for (uint32_t at = link; at != 0; at = links[at - 1].parent)
    chain.push_back(links[at - 1].at_rule);
  std::ranges::reverse(chain);
  return chain;
}

WrapperContext wrapper_context_of(const StyleBlock* block) {
  if (block == nullptr) return {};
  return WrapperContext{.chain = block->wrapper_chain,
                        .under_media = block->under_media,
                        .under_supports = block->under_supports,
                        .under_layer = block->under_layer};
}

}  // namespace zavel_parser::public_product
