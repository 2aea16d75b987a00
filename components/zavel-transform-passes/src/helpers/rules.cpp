/*
 * Walks a lexed stylesheet once and cuts the ordinary rules it meets into slices of the source
 * text. The three public collectors differ in the walk mode they hand to one shared loop, which
 * remembers for each nesting depth where the current prelude began. At an opening brace the loop
 * tests that prelude, then the selector, then the block, and records a slice if all pass. The
 * tokens must be the lex of the same source, because their byte ranges are used to cut it.
 */
#include "zavel-transform-passes/src/helpers/rules.hpp"

#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/helpers/tokens.hpp"

#include <optional>
#include <utility>

namespace zavel_transform_passes::helpers::rules {
namespace {

using zavel_syntax::SyntaxKind;

bool is_comment(SyntaxKind kind) {
  return kind == SyntaxKind::LineComment || kind == SyntaxKind::BlockComment ||
         kind == SyntaxKind::ScssSilentComment;
}

bool is_white_space_or_comment(SyntaxKind kind) {
  return kind == SyntaxKind::Whitespace || is_comment(kind);
}

// AnyDepth accepts a block with any content; the other two want it flat and not blank, and
// Declaration alone records contexts.
enum class RuleWalk : uint8_t { AnyDepth, TopLevel, Declaration };

std::string_view trimmed_text(std::string_view source, uint64_t start, uint64_t end) {
  // An empty block `{}` arrives with start equal to end and gives an empty view; the bounds test
  // also keeps substr from throwing.
  if (start >= end || end > source.size()) return {};
  return zavel_syntax::utf8::trim_white_space(source.substr(start, end - start));
}

// Stops at the first brace, so a nested block's tokens are left to that block's own check and the
// scans stay linear over a whole walk.
bool block_is_flat(const LexTokenList& tokens, std::size_t left, std::size_t right) {
  for (std::size_t i = left + 1; i < right; ++i) {
    const SyntaxKind kind = tokens[i].kind;
    if (is_comment(kind) || kind == SyntaxKind::LeftBrace || kind == SyntaxKind::RightBrace) {
      return false;
    }
  }
  return true;
}

std::vector<SimpleRuleSlice> collect_rule_slices(std::string_view source,
                                                 const LexTokenList& tokens, RuleWalk walk,
                                                 SelectorFilter keeps = nullptr) {
  // Only the rules kept ask where their block ends, and a walk that keeps a
  // few finds it by walking their blocks, not by pairing every brace.
  tokens::BraceMatcher braces(tokens);
  std::vector<SimpleRuleSlice> slices;
  // Both vectors are indexed by depth and grow together; entry 0 stands for the top level, whose
  // context is the whole source.
  std::vector<std::size_t> prelude_start = {0};
  std::vector<std::pair<uint64_t, uint64_t>> contexts = {{0, source.size()}};
  std::size_t depth = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const SyntaxKind kind = tokens[i].kind;
    if (kind == SyntaxKind::Semicolon) {
      // In `a{x:y;b{c:d}}` this makes the inner prelude start at `b`, not at `x`.
      prelude_start[depth] = i + 1;
    } else if (kind == SyntaxKind::RightBrace) {
      // The depth drops first, so that the restart below applies to the enclosing block. A stray
      // `}` at the top leaves the depth at 0.
      if (depth > 0) --depth;
      prelude_start[depth] = i + 1;
    } else if (kind == SyntaxKind::LeftBrace) {
      // Where the block ends is asked only of a rule whose prelude and
      // selector pass, and of every block for a walk that gives contexts.
      std::optional<std::size_t> right;
      if (walk == RuleWalk::Declaration) right = braces.right_of(i);
      const std::size_t first = prelude_start[depth];
      if ((walk != RuleWalk::TopLevel || depth == 0) &&
          is_ordinary_top_level_rule_prelude(tokens, first, i)) {
        // Needs no bound: the prelude test has just found a significant token before `i`.
        std::size_t significant = first;
        while (is_white_space_or_comment(tokens[significant].kind)) ++significant;
        const std::string_view selector =
            trimmed_text(source, tokens[significant].range.start, tokens[i].range.start);
        if (!selector.empty() && (!keeps || keeps(selector))) {
          if (!right) right = braces.right_of(i);
          // A rule that never closes is dropped, yet the walk still enters its block and can keep
          // closed rules inside it.
          if (*right != tokens::NO_MATCHING_BRACE &&
              (walk == RuleWalk::AnyDepth || block_is_flat(tokens, i, *right))) {
            const std::string_view block =
                trimmed_text(source, tokens[i].range.end, tokens[*right].range.start);
            if (walk == RuleWalk::AnyDepth || !block.empty()) {
              // Slices come in order of their `{`, an outer rule before those nested in it.
              // Outside Declaration the context is the whole source, even for a nested rule.
              slices.push_back(
                  {.selector = std::string(selector),
                   .block = block,
                   .start = tokens[significant].range.start,
                   .end = tokens[*right].range.end,
                   .block_start = tokens[i].range.start,
                   .block_end = tokens[*right].range.start,
                   .context_start = walk == RuleWalk::Declaration ? contexts[depth].first : 0,
                   .context_end =
                       walk == RuleWalk::Declaration ? contexts[depth].second : source.size()});
            }
          }
        }
      }
      ++depth;
      if (prelude_start.size() <= depth) {
        prelude_start.resize(depth + 1);
        contexts.resize(depth + 1);
      }
      // Overwrites what an earlier sibling block left at this depth.
      prelude_start[depth] = i + 1;
      if (walk == RuleWalk::Declaration) {
        // For `a{b{c:d}}` the rule `b` gets the context 1 to 9, both braces of `a` included. An
        // unclosed block gives a range covering just its `{`.
        contexts[depth] = {tokens[i].range.start, *right != tokens::NO_MATCHING_BRACE
                                                      ? tokens[*right].range.end
                                                      : tokens[i].range.end};
      }
    }
  }
  return slices;
}

}  // namespace

bool is_ordinary_top_level_rule_prelude(const LexTokenList& tokens, std::size_t first,
                                        std::size_t end) {
  bool significant = false;
  for (std::size_t i = first; i < end; ++i) {
    const SyntaxKind kind = tokens[i].kind;
    if (kind == SyntaxKind::AtKeyword || (significant && is_comment(kind))) return false;
    significant = significant || !is_white_space_or_comment(kind);
  }
  return significant;
}

std::vector<SimpleRuleSlice> collect_ordinary_rule_selector_slices(std::string_view source,
                                                                   const LexTokenList& tokens,
                                                                   SelectorFilter keeps) {
  return collect_rule_slices(source, tokens, RuleWalk::AnyDepth, keeps);
}

std::vector<SimpleRuleSlice> collect_top_level_ordinary_rule_slices(std::string_view source,
                                                                    const LexTokenList& tokens) {
  return collect_rule_slices(source, tokens, RuleWalk::TopLevel);
}

std::vector<SimpleRuleSlice> collect_declaration_ordinary_rule_slices(std::string_view source,
                                                                      const LexTokenList& tokens) {
  return collect_rule_slices(source, tokens, RuleWalk::Declaration);
}

}  // namespace zavel_transform_passes::helpers::rules
