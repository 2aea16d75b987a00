/*
 * Builds one call-return candidate for each @return rule that has its keyword, in tree order, with
 * the returned text, an abstract value and the loops and conditions around it. One walk of the
 * whole tree gathers the rules and the significant tokens; the control-flow blocks are collected
 * only if there is a rule. A second, small walk over each rule finds where its text ends, and
 * ReturnContexts places the keyword among the blocks. The loop fields must be filled before the
 * value is chosen, because a return inside a loop gets top.
 */
#include "zavel-scss-eval/src/control_flow/return_candidates.hpp"

#include "green_tree/src/cursor.hpp"
#include "zavel-parser/src/syntax_helpers.hpp"
#include "zavel-scss-eval/src/control_flow/blocks.hpp"
#include "zavel-scss-eval/src/control_flow/loop_values.hpp"
#include "zavel-scss-eval/src/control_flow/nesting.hpp"
#include "zavel-scss-eval/src/static_stylesheet/arguments.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace zavel_scss_eval::control_flow::return_candidates {

namespace {

using call_return_nodes::CallReturnNodeKind;
using call_return_nodes::ScssCallReturnCandidate;
using model::ControlFlowBlockKind;
using model::ZavelScssEvalControlFlowBlockV0;
using zavel_syntax::SyntaxKind;

// What may stand between two branches of one chain.
bool is_gap_trivia(SyntaxKind kind) {
  // In the indented syntax a dedent closes the body of an @if before its @else, so it must not
  // count as content between the two.
  return zavel_parser::syntax_helpers::is_trivia(kind) || kind == SyntaxKind::SassDedent;
}

// A right brace ends the text of a last return written without a semicolon, as in { @return 1 }.
bool ends_return_text(SyntaxKind kind) {
  return kind == SyntaxKind::Semicolon || kind == SyntaxKind::RightBrace ||
         kind == SyntaxKind::SassIndentedNewline || kind == SyntaxKind::SassOptionalSemicolon;
}

// One `@return` rule of the tree, and the significant tokens of the whole
// tree, from one walk.
struct ReturnRule {
  const green_tree::GreenNode* green = nullptr;
  uint32_t start = 0;
};

struct TreeVisitor {
  std::vector<ReturnRule> returns;
  // The two vectors run in parallel, one entry per token, and the ascending starts are what lets
  // significant_end_before use a binary search.
  std::vector<uint32_t> significant_starts;  // tokens no trivia, in order
  std::vector<uint32_t> significant_ends;

  bool enter(const green_tree::CursorNode& node) {
    if (zavel_syntax::from_raw(node.green->kind()) == SyntaxKind::ScssReturnRule) {
      returns.push_back({.green = node.green, .start = node.start});
    }
    return true;
  }
  void leave(const green_tree::CursorNode&) {}
  bool token(const green_tree::CursorToken& token) {
    if (!is_gap_trivia(zavel_syntax::from_raw(token.green.kind()))) {
      significant_starts.push_back(token.start);
      significant_ends.push_back(token.end);
    }
    return true;
  }
};

// Where a return's keyword stands and where its text ends.
struct ReturnTokenVisitor {
  std::optional<green_tree::TextRange> keyword;
  std::optional<uint32_t> text_end;

  bool enter(const green_tree::CursorNode&) { return true; }
  void leave(const green_tree::CursorNode&) {}
  bool token(const green_tree::CursorToken& token) {
    const SyntaxKind kind = zavel_syntax::from_raw(token.green.kind());
    // The first at-keyword is taken as the rule's own. Only tokens after it can end the text, and
    // the first that does settles the result.
    if (!keyword) {
      if (kind == SyntaxKind::AtKeyword) keyword = green_tree::TextRange{token.start, token.end};
      return true;
    }
    if (token.start >= keyword->end && ends_return_text(kind)) {
      text_end = token.start;
      return false;
    }
    return true;
  }
};

// A branch block as a return's condition reads it.
struct BranchContext {
  bool is_if = false;  // «@if» in any ASCII case
  bool is_else = false;
  std::optional<std::string> condition;
};

// The rule's name sets is_if and is_else, whereas the block kind decides how the header is read.
// An @if with an empty header gets no condition rather than an empty one.
BranchContext branch_context(const ZavelScssEvalControlFlowBlockV0& block) {
  const zavel_syntax::keyword::CssKeywordText name(block.at_rule_name);
  BranchContext context{
      .is_if = name.equals("@if"), .is_else = name.equals("@else"), .condition = {}};
  if (block.kind == ControlFlowBlockKind::BranchIf) {
    if (!block.header_text.empty()) context.condition = block.header_text;
  } else {
    context.condition = blocks::scss_else_if_header_condition(block.header_text);
  }
  return context;
}

class ReturnContexts {
public:
  ReturnContexts(std::string_view source, std::vector<ZavelScssEvalControlFlowBlockV0> blocks,
                 const TreeVisitor& tree)
      : source_(source), blocks_(std::move(blocks)),
        nesting_(nesting::control_flow_block_nesting(blocks_)), tree_(tree) {
    for (std::size_t index = 0; index < blocks_.size(); ++index) {
      if (blocks_[index].kind != ControlFlowBlockKind::Loop) {
        branches_by_end_.push_back(static_cast<uint32_t>(index));
      }
    }
    // previous_in_chain searches this list by span end, so it must stay in that order.
    std::ranges::stable_sort(branches_by_end_, {},
                             [this](uint32_t index) { return blocks_[index].source_span_end; });
  }

  // Fills the loop and condition fields of `candidate`, a return at `at`.
  void describe(ScssCallReturnCandidate& candidate, uint64_t at) const {
    std::vector<uint32_t> around = blocks_around(at);  // innermost first
    std::optional<uint32_t> branch;
    // Walking the innermost-first list backwards puts the outermost loop first, so the last header
    // is that of the innermost loop.
    for (auto block = around.rbegin(); block != around.rend(); ++block) {
      const ZavelScssEvalControlFlowBlockV0& loop = blocks_[*block];
      if (loop.kind != ControlFlowBlockKind::Loop) continue;
      candidate.return_loop_header_texts.push_back(loop.header_text);
      // A loop without body text still adds an empty string, which keeps the body list in step
      // with the header list.
      candidate.return_loop_body_texts.emplace_back(
          loop_values::control_flow_block_body_text(source_, loop).value_or(""));
    }
    // The innermost branch is taken even when a loop stands between it and the return: in @if $a {
    // @each ... { @return 1 } } the condition is $a.
    for (const uint32_t block : around) {
      if (blocks_[block].kind == ControlFlowBlockKind::Loop) continue;
      branch = block;
      break;
    }
    if (!candidate.return_loop_header_texts.empty()) {
      candidate.return_inside_loop_control_flow = true;
      candidate.return_loop_header_text = candidate.return_loop_header_texts.back();
    }
    if (!branch) return;
    const BranchContext context = branch_context(blocks_[*branch]);
    candidate.return_condition_text = context.condition;
    // With the return in the last branch of @if $a, @else if $b, @else, the negated conditions are
    // $a and $b, in that order.
    if (context.is_else) {
      candidate.return_negated_condition_texts = negated_conditions(*branch);
    }
  }

private:
  // The blocks whose span holds `at` strictly, innermost first. The last
  // block starting before `at` lies in every block that holds `at`.
  std::vector<uint32_t> blocks_around(uint64_t at) const {
    std::vector<uint32_t> around;
    const auto after = std::ranges::partition_point(
        blocks_, [at](const auto& block) { return block.source_span_start < at; });
    if (after == blocks_.begin()) return around;
    // The climb through the parents first skips blocks that ended before the offset, then lists
    // the rest. A span's end is exclusive, so a block ending exactly at the offset does not hold
    // it. The search above needs the blocks in ascending order of start.
    std::optional<uint32_t> block = static_cast<uint32_t>(after - blocks_.begin() - 1);
    while (block && blocks_[*block].source_span_end <= at) block = nesting_[*block].parent;
    for (; block; block = nesting_[*block].parent) around.push_back(*block);
    return around;
  }

  // The end of the last significant token that starts before `limit`; 0
  // when there is none.
  uint32_t significant_end_before(uint64_t limit) const {
    const auto after = std::ranges::partition_point(
        tree_.significant_starts, [limit](uint32_t start) { return start < limit; });
    if (after == tree_.significant_starts.begin()) return 0;
    return tree_
        .significant_ends[static_cast<std::size_t>(after - tree_.significant_starts.begin()) - 1];
  }

  // The branch before `current` in its chain: of the branches before it in
  // block order that end at or before it starts, the last whose gap to it
  // holds only trivia, which is one ending at or after the last significant
  // token before it.
  std::optional<uint32_t> previous_in_chain(uint32_t current) const {
    // With an @if over 0 to 20 and its @else at 21, the last significant token is the closing
    // brace, ending at 20, so bound is 20 and the @if qualifies. A declaration between them would
    // push bound past 20, and the @if would no longer be found.
    const uint64_t limit = blocks_[current].source_span_start;
    const uint64_t bound = significant_end_before(limit);
    const auto first = std::ranges::partition_point(
        branches_by_end_, [&](uint32_t index) { return blocks_[index].source_span_end < bound; });
    std::optional<uint32_t> found;
    for (auto at = first; at != branches_by_end_.end(); ++at) {
      if (blocks_[*at].source_span_end > limit) break;
      if (*at < current && (!found || *at > *found)) found = *at;
    }
    return found;
  }

  // The conditions of the branches before `branch` in its chain, the @if's
  // first; empty when the chain does not reach back to an @if.
  std::vector<std::string> negated_conditions(uint32_t branch) const {
    std::vector<std::string> conditions;
    // Each step moves to a lower block index, so the walk ends. A branch without a condition adds
    // nothing, so the list can be shorter than the chain.
    for (uint32_t current = branch;;) {
      const std::optional<uint32_t> previous = previous_in_chain(current);
      if (!previous) return {};
      const BranchContext context = branch_context(blocks_[*previous]);
      if (context.condition) conditions.push_back(*context.condition);
      if (context.is_if) break;
      current = *previous;
    }
    std::ranges::reverse(conditions);
    return conditions;
  }

  std::string_view source_;
  // Must stay declared before nesting_, which the constructor computes from this member after the
  // move.
  std::vector<ZavelScssEvalControlFlowBlockV0> blocks_;
  std::vector<nesting::ControlFlowBlockNesting> nesting_;
  // Held by reference, so the visitor must outlive this object.
  const TreeVisitor& tree_;
  std::vector<uint32_t> branches_by_end_;  // branch blocks by end, then block order
};

std::optional<std::string> return_text(std::string_view source, uint32_t start, uint32_t end) {
  // Offsets that are reversed, past the end or inside a UTF-8 sequence give no text, and neither
  // does a blank range: "@return;" yields nothing, while "@return  $a + 1;" yields "$a + 1".
  if (end < start || end > source.size() || !zavel_syntax::utf8::is_boundary(source, start) ||
      !zavel_syntax::utf8::is_boundary(source, end)) {
    return std::nullopt;
  }
  const std::string_view text =
      zavel_value_lattice::trim_white_space(source.substr(start, end - start));
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

}  // namespace

std::vector<ScssCallReturnCandidate>
collect_scss_return_candidates_from_cst(std::string_view source, const green_tree::SyntaxNode& root,
                                        zavel_syntax::StyleDialect dialect) {
  green_tree::TreeCursor cursor(root.tree().token_texts());
  TreeVisitor tree;
  cursor.walk(root.green(), root.text_range().start, tree);
  std::vector<ScssCallReturnCandidate> candidates;
  if (tree.returns.empty()) return candidates;
  const ReturnContexts contexts(
      source, blocks::collect_scss_control_flow_blocks(root, source, dialect), tree);
  for (const ReturnRule& rule : tree.returns) {
    ReturnTokenVisitor tokens;
    cursor.walk(*rule.green, rule.start, tokens);
    if (!tokens.keyword) continue;
    const green_tree::TextRange keyword = *tokens.keyword;
    // The span covers the keyword alone, not the returned expression. Without an ending token the
    // text runs to the end of the rule.
    ScssCallReturnCandidate candidate{
        .kind = CallReturnNodeKind::FunctionReturn,
        .return_text = return_text(source, keyword.end,
                                   tokens.text_end.value_or(rule.start + rule.green->text_len())),
        .source_span_start = keyword.start,
        .source_span_end = keyword.end};
    contexts.describe(candidate, keyword.start);
    // The turns of a loop may return different values, so the text is not evaluated there. Outside
    // loops, a return without text leaves return_value as it was initialised.
    if (candidate.return_inside_loop_control_flow) {
      candidate.return_value =
          zavel_abstract_value::AbstractCssValueV0{zavel_abstract_value::AbstractCssValueV0::Top{}};
    } else if (candidate.return_text) {
      candidate.return_value =
          static_stylesheet::arguments::static_scss_return_abstract_value(*candidate.return_text);
    }
    candidates.push_back(std::move(candidate));
  }
  return candidates;
}

}  // namespace zavel_scss_eval::control_flow::return_candidates
