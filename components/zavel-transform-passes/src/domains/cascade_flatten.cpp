/*
 * Finds the top-level @layer and @scope blocks of a sheet, asks the cascade kernels whether each
 * could be unwrapped, and pairs up declarations of one property that sit in differently ranked
 * layers. Each question can be asked by two routes, one over the transform IR and one over lexer
 * tokens. Both boil a block down to its prelude, its span and counts of the rules around it, then
 * meet in the same builders (`layer_candidate`, `scope_candidate`, `bundles_of_rules`). Source
 * replacements come from the IR route alone, which checks the body's shape on top of the kernel's
 * verdict. Nothing is kept between calls here.
 */
#include "zavel-transform-passes/src/domains/cascade_flatten.hpp"

#include "zavel-cascade/src/selector.hpp"
#include "zavel-semantic/src/lib.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/domains/keyframes.hpp"
#include "zavel-transform-passes/src/helpers/ascii.hpp"
#include "zavel-transform-passes/src/helpers/blocks.hpp"
#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-transform-passes/src/helpers/identifiers.hpp"
#include "zavel-transform-passes/src/helpers/rules.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>

namespace zavel_transform_passes::domains::cascade_flatten {
namespace {

using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::CssKeywordText;
using zavel_syntax::utf8::trim_white_space;
using zavel_transform_cst::transform_ir::IrNodeKindV0;
using zavel_transform_cst::transform_ir::is_text_range;
using zavel_transform_cst::transform_ir::node_children;

constexpr uint8_t AT_RULE_TARGET = 1;

// The group rules whose bodies hold rules: what is inside one competes as
// its rules do, and a flattened @scope may hold them.
constexpr std::array<std::string_view, 7> GROUP_KEYWORDS = {
    "@media", "@supports", "@container", "@layer", "@scope", "@starting-style", "@document"};

// Rules that order or qualify a sheet without taking part in the cascade;
// outside the first rules of a sheet they are ignored, so a body holding
// one reads otherwise at the top level.
constexpr std::array<std::string_view, 3> SHEET_HEAD_KEYWORDS = {"@import", "@charset",
                                                                 "@namespace"};

template <std::size_t N>
bool keyword_is_one_of(std::string_view keyword, const std::array<std::string_view, N>& set) {
  return std::ranges::any_of(
      set, [&](std::string_view known) { return CssKeywordText(keyword).equals(known); });
}

// ASCII only: a byte of 0x80 or more gives false, and a caller that accepts such bytes in a name,
// as `parse_single_layer_name` does, has to test for them itself.
bool is_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// A span that does not fit the source gives an empty view rather than an exception, and an empty
// text then matches no at-keyword further on. The view points into `source`, which
// `unwraps_cleanly` relies on when it turns a body back into offsets.
std::string_view node_text(std::string_view source, const IrNodeV0& node) {
  if (!is_text_range(source, node.start, node.end)) return {};
  return source.substr(node.start, node.end - node.start);
}

// The at-keyword `text` starts with after white space; empty when it
// starts with something else.
std::string_view leading_at_keyword(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (!trimmed.starts_with('@')) return {};
  return trimmed.substr(0, keyframes::at_keyword_end(trimmed));
}

// Takes off at most one outer pair, with the white space on both sides of it: " ( .card ) " gives
// ".card" and "((.a))" gives "(.a)". The size test comes first because front() and back() may not
// be called on an empty view.
std::string_view trim_one_parenthesis_pair(std::string_view part) {
  part = trim_white_space(part);
  if (part.size() > 1 && part.front() == '(' && part.back() == ')') {
    part = trim_white_space(part.substr(1, part.size() - 2));
  }
  return part;
}

// The count includes the block being asked about, so one is taken off. Zero is handled apart
// because the unsigned subtraction would wrap to the largest value.
uint64_t peers_of(uint64_t at_rule_count) { return at_rule_count == 0 ? 0 : at_rule_count - 1; }

// Which outside rules compete with a flattened wrapper's rules: with a
// layer, style rules, @import and the name-defining at-rules; with a scope,
// style rules and @import, as only selectors have a scope proximity.
enum class Wrapper : uint8_t { Layer, Scope };

// The @import test has to come first, since @import is also in SHEET_HEAD_KEYWORDS and would be
// refused by the last line. For a layer, "@font-face" competes, while "@media" does not: the rules
// inside it are counted one by one instead. An empty keyword does not compete.
bool at_rule_competes(std::string_view keyword, Wrapper wrapper) {
  if (CssKeywordText(keyword).equals("@import")) return true;
  if (wrapper == Wrapper::Scope) return false;
  return !keyword.empty() && !keyword_is_one_of(keyword, GROUP_KEYWORDS) &&
         !keyword_is_one_of(keyword, SHEET_HEAD_KEYWORDS);
}

// -- The IR ---------------------------------------------------------------------------

// What one top-level node's subtree holds, as flattening asks of it.
struct SubtreeFacts {
  uint64_t competing_rules = 0;  // style rules and competing at-rules, the root included
  // Rules exactly one level below the root. A rule inside an @media in the block adds to
  // `competing_rules` but not to this count.
  uint64_t direct_style_rules = 0;
  bool body_reads_otherwise = false;  // unwrapped, the root's body would read differently
};

// The facts of each live top-level node (by position in `ir.roots`) and
// their sum over the sheet, read in one walk of the forest.
class SheetFacts {
public:
  // Walks each tree with an explicit stack, so deep nesting costs heap and not call stack.
  // Children come out in no particular order, which is harmless because the facts are sums and a
  // flag. A deleted node is not pushed, so its whole subtree stays out of the counts.
  SheetFacts(const TransformIrV0& ir, Wrapper wrapper) {
    roots_.reserve(ir.roots.size());
    root_at_.reserve(ir.roots.size());
    std::vector<std::pair<IrNodeIdV0, uint32_t>> stack;  // node, depth below the root
    for (const IrNodeIdV0 root : ir.roots) {
      SubtreeFacts facts;
      if (root < ir.nodes.size() && !ir.nodes[root].deleted) {
        stack.push_back({root, 0});
        while (!stack.empty()) {
          const auto [id, depth] = stack.back();
          stack.pop_back();
          const IrNodeV0& node = ir.nodes[id];
          read_node(ir, node, depth, wrapper, facts);
          for (const IrNodeIdV0 child : node_children(ir, node)) {
            if (child < ir.nodes.size() && !ir.nodes[child].deleted) {
              stack.push_back({child, depth + 1});
            }
          }
        }
      }
      // A deleted or out-of-range root still gets an entry, with zero facts, so that the positions
      // stored in `root_at_` keep matching `roots_`.
      competing_total_ += facts.competing_rules;
      root_at_.try_emplace(root, roots_.size());
      roots_.push_back(facts);
    }
  }

  /// The facts of the root node `id`; none when it is no root.
  const SubtreeFacts* of_root(IrNodeIdV0 id) const {
    // The pointer leads into `roots_`, which does not change after construction, so it holds for
    // as long as this object lives.
    const auto found = root_at_.find(id);
    return found == root_at_.end() ? nullptr : &roots_[found->second];
  }

  /// The rules outside the root `inside` that compete with its rules.
  uint64_t competitors_outside(const SubtreeFacts& inside) const {
    // Cannot wrap, as the root's own count is one of the terms of the total. For "a{} @layer x{b{}
    // c{}}" the total is 3, the layer holds 2, and 1 rule competes from outside.
    return competing_total_ - inside.competing_rules;
  }

private:
  // Adds one node to the facts of its root. The wrapper decides both which at-rules compete and
  // which ones make the body unfit to stand at the top level.
  static void read_node(const TransformIrV0& ir, const IrNodeV0& node, uint32_t depth,
                        Wrapper wrapper, SubtreeFacts& facts) {
    if (node.kind == IrNodeKindV0::Rule) {
      ++facts.competing_rules;
      if (depth == 1) ++facts.direct_style_rules;
      return;
    }
    // A declaration directly in the block has no rule of its own, so after unwrapping it would
    // stand bare at the top level. Deeper declarations belong to something that moves along with
    // them.
    if (depth == 1 && node.kind == IrNodeKindV0::Declaration) facts.body_reads_otherwise = true;
    if (node.kind != IrNodeKindV0::AtRule) return;
    const std::string_view keyword = leading_at_keyword(node_text(ir.source, node));
    if (at_rule_competes(keyword, wrapper)) ++facts.competing_rules;
    // The root is the wrapper itself and goes away on flattening, so its own keyword says nothing
    // about how the body reads.
    if (depth == 0) return;
    // Applies at any depth below the root, unlike the declaration test above, so an @font-face
    // within an @media within a @scope is caught too. For a layer such an at-rule is no obstacle
    // here; it has been counted as competing instead.
    if (keyword.empty() || keyword_is_one_of(keyword, SHEET_HEAD_KEYWORDS) ||
        (wrapper == Wrapper::Scope && !keyword_is_one_of(keyword, GROUP_KEYWORDS))) {
      facts.body_reads_otherwise = true;
    }
  }

  std::vector<SubtreeFacts> roots_;
  std::unordered_map<IrNodeIdV0, std::size_t> root_at_;  // a root's place in `roots_`
  uint64_t competing_total_ = 0;
};

// The live top-level at-rules of `keyword`, statements included.
uint64_t count_top_level_at_rules_in_ir(const TransformIrV0& ir, std::string_view keyword) {
  // Every block that `collect_top_level_at_rule_views_from_ir` returns passes these same tests, so
  // the total is at least one when a view exists and `peers_of` leaves exactly the others.
  uint64_t count = 0;
  for (const IrNodeIdV0 root : ir.roots) {
    if (root >= ir.nodes.size()) continue;
    const IrNodeV0& node = ir.nodes[root];
    if (!node.deleted && node.kind == IrNodeKindV0::AtRule &&
        at_rule_keyword_matches_ir(ir, node, keyword)) {
      ++count;
    }
  }
  return count;
}

// What a block's proof reads of the sheet around it.
struct SheetCounts {
  uint64_t peers = 0;        // the other top-level at-rules of its keyword
  uint64_t competitors = 0;  // the rules outside it that compete with its rules
};

// The facts of a block, its span and the sheet around it, in what the
// kernel reads. The IR and the tokens count `layered` and `important`
// their own ways.
LayerFlattenProofCandidateV0 layer_candidate(std::string_view prelude, uint64_t layered,
                                             uint64_t important, SheetCounts counts,
                                             bool closed_bundle, uint64_t start, uint64_t end) {
  // A prelude that is not one plain name, such as "a, b", "a.b" or nothing at all, reaches the
  // kernel as an empty layer name and leaves the candidate's `layer_name` unset.
  const std::optional<std::string_view> name = parse_single_layer_name(prelude);
  zavel_cascade::proofs::LayerFlattenInputV0 input{.layer_name = std::string(name.value_or("")),
                                                   .peer_layer_count = counts.peers,
                                                   .unlayered_competing_rule_count =
                                                       counts.competitors,
                                                   .important_declaration_count = important,
                                                   .has_closed_bundle_witness = closed_bundle};
  // The initializers of a braced list run from left to right, so the kernel has read `input`
  // before it is moved into the candidate. Putting the move ahead of the proof would hand the
  // kernel an emptied input.
  return {.proof = zavel_cascade::proofs::prove_layer_flatten_candidate(input),
          .layer_name = name ? std::optional<std::string>(*name) : std::nullopt,
          .layered_rule_count = layered,
          .input = std::move(input),
          .start = start,
          .end = end};
}

ScopeFlattenProofCandidateV0 scope_candidate(std::string_view prelude, SheetCounts counts,
                                             uint64_t start, uint64_t end) {
  // The root and limit are owned strings, moved into the candidate, so the result does not depend
  // on the prelude's text staying alive.
  ScopeFlattenPreludeV0 parts = parse_scope_flatten_prelude(prelude);
  // `has_layer_context` is fixed to false because both routes pass top-level blocks, around which
  // no @layer block of the same sheet can stand.
  ScopeFlattenProofCandidateV0 candidate{
      .input = {.root_selector = std::move(parts.root),
                .scope_limit = std::move(parts.limit),
                .peer_scope_count = counts.peers,
                .unscoped_competing_rule_count = counts.competitors,
                .has_layer_context = false},
      .start = start,
      .end = end};
  // Proved from the candidate's own input once it is complete, so the verdict and the input
  // reported with it cannot differ.
  candidate.proof = zavel_cascade::prove_scope_flatten_candidate(candidate.input);
  return candidate;
}

// Each top-level block of `keyword` in `ir`, by span, with its subtree's
// facts and the sheet around it.
template <class OnBlock>
void for_each_ir_block(const TransformIrV0& ir, std::string_view keyword, Wrapper wrapper,
                       OnBlock&& on) {
  const std::vector<FlattenAtRuleViewV0> views =
      collect_top_level_at_rule_views_from_ir(ir, keyword);
  // The walk over the whole forest below is paid for only when there is a block to judge.
  if (views.empty()) return;
  const SheetFacts sheet(ir, wrapper);
  const uint64_t peers = peers_of(count_top_level_at_rules_in_ir(ir, keyword));
  for (const FlattenAtRuleViewV0& view : views) {
    // Views carry the node's own id, while the facts are keyed by the values in `ir.roots`. A
    // block is passed on only when the two agree; otherwise it is skipped without a candidate.
    const SubtreeFacts* facts = sheet.of_root(view.node);
    if (facts) on(view, *facts, SheetCounts{peers, sheet.competitors_outside(*facts)});
  }
}

// Hands `on` the candidate together with the view and the facts it came from: the collector drops
// those two, while the replacement builder needs them to check and cut the body. "!important" is
// counted over the body's text, so nested rules are included.
template <class OnCandidate>
void for_each_layer_candidate(const TransformIrV0& ir, bool closed_bundle, OnCandidate&& on) {
  for_each_ir_block(
      ir, LAYER_KEYWORD, Wrapper::Layer,
      [&](const FlattenAtRuleViewV0& view, const SubtreeFacts& facts, SheetCounts counts) {
        on(layer_candidate(view.prelude, facts.direct_style_rules,
                           count_important_declarations_in_source(view.body), counts, closed_bundle,
                           view.start, view.end),
           view, facts);
      });
}

// A scope proof takes no count of important declarations and no closed-bundle flag, so the
// prelude, the sheet counts and the span are all it needs.
template <class OnCandidate>
void for_each_scope_candidate(const TransformIrV0& ir, OnCandidate&& on) {
  for_each_ir_block(
      ir, SCOPE_KEYWORD, Wrapper::Scope,
      [&](const FlattenAtRuleViewV0& view, const SubtreeFacts& facts, SheetCounts counts) {
        on(scope_candidate(view.prelude, counts, view.start, view.end), view, facts);
      });
}

// Whether the view's braces are the ones the parser gave the node's block
// (a brace in a comment of the prelude is none) and its body reads at the
// top level as it did in the block, in a sheet read without errors.
bool unwraps_cleanly(const TransformIrV0& ir, const FlattenAtRuleViewV0& view,
                     const SubtreeFacts& facts) {
  // A parse error anywhere in the sheet rules out every block, not just the one that holds it.
  if (facts.body_reads_otherwise || ir.parse_error_count != 0 || !ir.parse_error_spans.empty()) {
    return false;
  }
  const std::optional<zavel_transform_cst::transform_ir::IrBlockSpanV0> block =
      zavel_transform_cst::transform_ir::node_block(ir, ir.nodes[view.node]);
  if (!block) return false;
  const std::string_view source = ir.source;
  // Plain pointer subtraction, valid only because `view.body` is a slice of this same `ir.source`.
  // A view made over a copy of the text would give a meaningless offset.
  const auto body_start = static_cast<uint64_t>(view.body.data() - source.data());
  const uint64_t body_end = body_start + view.body.size();
  if (block->open_end > body_start || body_end > block->close_start ||
      block->close_start >= source.size() || source[block->close_start] != '}') {
    return false;
  }
  // A block left open at the end of the sheet ends at the last "}" of
  // something inside it, which the body would cut in two.
  const IrNodeV0& node = ir.nodes[view.node];
  for (const IrNodeIdV0 child : node_children(ir, node)) {
    const IrNodeV0& inside = ir.nodes[child];
    if (!inside.deleted && (inside.start < body_start || inside.end > body_end)) return false;
  }
  // The replacement writes the view's body and nothing else, so anything but white space between
  // the parser's braces and that body would be lost from the sheet.
  return trim_white_space(source.substr(block->open_end, body_start - block->open_end)).empty() &&
         trim_white_space(source.substr(body_end, block->close_start - body_end)).empty();
}

// Replaces the whole node, from keyword to closing brace, with its trimmed body: "@layer a {
// .b{c:d} }" becomes ".b{c:d}". The body is copied, so the edit does not refer to the source.
TransformIrSourceReplacementV0 unwrapping(const FlattenAtRuleViewV0& view) {
  return {std::string(view.body), view.start, view.end, AT_RULE_TARGET};
}

// -- Tokens ---------------------------------------------------------------------------

bool is_six_byte_keyword(const runtime::lex_cache::LexToken& token, std::string_view keyword) {
  // The length is measured on the token as written, so a spelling with an escape, being longer, is
  // not found, and neither is any keyword of another length. New callers must keep to six-byte
  // keywords.
  return token.kind == SyntaxKind::AtKeyword && token.text.size() == 6 &&
         CssKeywordText(token.text).equals(keyword);
}

// One top-level block of a keyword in a token list: the indexes of its
// keyword, "{" and "}", and its prelude.
struct TokenBlock {
  std::size_t keyword = 0;
  std::size_t open = 0;
  std::size_t close = 0;
  std::string_view prelude{};
};

// Each at-keyword token at brace depth 0 that is the six-byte `keyword`,
// with the block it opens when it opens one ("{" before any ";"): `on`
// is called with the keyword's index and the block, if any, and a block
// is passed over whole.
template <class OnKeyword>
void for_each_top_level_keyword(const LexTokenList& tokens, std::string_view keyword,
                                OnKeyword&& on) {
  std::size_t depth = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const runtime::lex_cache::LexToken token = tokens[i];
    if (token.kind == SyntaxKind::LeftBrace) {
      ++depth;
    } else if (token.kind == SyntaxKind::RightBrace) {
      // A stray "}" at the top level leaves the depth at zero. Were it to wrap, no later keyword
      // would be seen as top-level.
      if (depth > 0) --depth;
    } else if (depth == 0 && is_six_byte_keyword(token, keyword)) {
      const auto block = helpers::blocks::at_rule_block_indexes(tokens, i);
      on(i, block);
      // Continues from the closing brace, which the loop's own increment then steps over. The
      // depth therefore stays 0, and a block of the same keyword nested in this one is not
      // reported.
      if (block) i = block->second;
    }
  }
}

template <class OnBlock>
void for_each_top_level_token_block(std::string_view source, const LexTokenList& tokens,
                                    std::string_view keyword, OnBlock&& on) {
  for_each_top_level_keyword(tokens, keyword, [&](std::size_t at, const auto& block) {
    if (!block) return;
    // Token ranges are byte offsets, so `tokens` must have been lexed from this very `source`. The
    // slice runs from the end of the keyword to the start of "{" and keeps any comment in between.
    const uint64_t prelude_start = tokens[at].range.end;
    const uint64_t prelude_end = tokens[block->first].range.start;
    on(TokenBlock{.keyword = at,
                  .open = block->first,
                  .close = block->second,
                  .prelude =
                      trim_white_space(source.substr(prelude_start, prelude_end - prelude_start))});
  });
}

// What the rules of a token list tell the flatten candidates: where each
// ordinary rule starts (any depth), and the at-rules that compete.
struct TokenCompetitors {
  std::vector<uint64_t> rule_starts{};     // sorted
  std::vector<uint64_t> at_rule_starts{};  // sorted: competing at-keywords

  TokenCompetitors(std::string_view source, const LexTokenList& tokens, Wrapper wrapper) {
    // Rules nested in groups are included, so a block's count can be taken as a range of offsets
    // without following the nesting. The slices are sorted afterwards because `within` searches by
    // bisection.
    for (const helpers::rules::SimpleRuleSlice& rule :
         helpers::rules::collect_ordinary_rule_selector_slices(source, tokens)) {
      rule_starts.push_back(rule.start);
    }
    std::ranges::sort(rule_starts);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const runtime::lex_cache::LexToken token = tokens[i];
      if (token.kind == SyntaxKind::AtKeyword && at_rule_competes(token.text, wrapper)) {
        // Tokens are visited in source order, so this list comes out sorted without a sort of its
        // own.
        at_rule_starts.push_back(token.range.start);
      }
    }
  }

  // Counts the starts in the half-open range [`start`, `end`) and needs a sorted list. With starts
  // 0, 10 and 25 and a block from 10 to 30, the bounds fall at positions 1 and 3, giving 2 inside.
  static uint64_t within(const std::vector<uint64_t>& starts, uint64_t start, uint64_t end) {
    const auto first = std::ranges::lower_bound(starts, start);
    const auto last = std::ranges::lower_bound(starts, end);
    return static_cast<uint64_t>(last - first);
  }

  uint64_t outside(uint64_t start, uint64_t end) const {
    // Neither subtraction can wrap, since each inner count is taken from the list whose size
    // stands before it. The wrapper's own keyword is a group keyword and so was not recorded as
    // competing.
    return rule_starts.size() - within(rule_starts, start, end) + at_rule_starts.size() -
           within(at_rule_starts, start, end);
  }
};

// The "{" tokens at depth 0 inside the block [`open`, `close`] that open
// an ordinary style rule.
uint64_t direct_rules_in_token_block(const LexTokenList& tokens, std::size_t open,
                                     std::size_t close) {
  // The token counterpart of `direct_style_rules`: of ".a{} @media print{.b{}} .c{}" it counts .a
  // and .c, as .b opens at depth 1.
  uint64_t count = 0;
  std::size_t depth = 0;
  std::size_t prelude_from = open + 1;
  for (std::size_t i = open + 1; i < close; ++i) {
    const SyntaxKind kind = tokens[i].kind;
    if (kind == SyntaxKind::LeftBrace) {
      if (depth == 0 &&
          helpers::rules::is_ordinary_top_level_rule_prelude(tokens, prelude_from, i)) {
        ++count;
      }
      ++depth;
    } else if (kind == SyntaxKind::RightBrace) {
      if (depth > 0) --depth;
      // The next prelude can begin only after a "}" that brings the depth back to 0; an inner "}"
      // leaves the mark where it was.
      if (depth == 0) prelude_from = i + 1;
    }
  }
  return count;
}

// Counts at every depth between the two braces, so the declarations of nested rules are included,
// as they are in the IR route's search of the body text.
uint64_t important_tokens_between(const LexTokenList& tokens, std::size_t open, std::size_t close) {
  uint64_t count = 0;
  for (std::size_t i = open + 1; i < close; ++i) {
    const runtime::lex_cache::LexToken token = tokens[i];
    if (token.kind == SyntaxKind::Important && CssKeywordText(token.text).equals("!important")) {
      ++count;
    }
  }
  return count;
}

// Each top-level block of `keyword` in the tokens of `source`, with the
// sheet around it and its span from the keyword to the end of its "}";
// the sheet is read only once a block is found.
template <class OnBlock>
void for_each_token_block(std::string_view source, StyleDialect dialect, std::string_view keyword,
                          Wrapper wrapper, OnBlock&& on) {
  // `tokens` is a reference into what `shared` holds, so `shared` has to stay in scope until the
  // last callback has returned.
  const runtime::lex_cache::SharedLexTokens shared =
      runtime::lex_cache::active_lex_tokens(source, dialect);
  const LexTokenList& tokens = *shared;
  std::optional<TokenCompetitors> competitors;
  uint64_t peers = 0;
  for_each_top_level_token_block(source, tokens, keyword, [&](const TokenBlock& block) {
    // Both the competitors and the peers describe the whole sheet, so they are worked out at the
    // first block and reused for the later ones; only the subtraction of the block's own span
    // differs.
    if (!competitors) {
      competitors.emplace(source, tokens, wrapper);
      peers = peers_of(count_top_level_at_rules(tokens, keyword));
    }
    const uint64_t start = tokens[block.keyword].range.start;
    const uint64_t end = tokens[block.close].range.end;
    on(tokens, block, SheetCounts{peers, competitors->outside(start, end)}, start, end);
  });
}

// -- Inversions -----------------------------------------------------------------------

std::optional<StyleDialect> dialect_named(std::string_view name) {
  // Names are compared exactly. An unknown one gives no dialect, and the inversion collector then
  // ranks the layers itself instead of asking the semantic index.
  if (name == "css") return StyleDialect::Css;
  if (name == "scss") return StyleDialect::Scss;
  if (name == "sass") return StyleDialect::Sass;
  if (name == "less") return StyleDialect::Less;
  return std::nullopt;
}

// The names a layer statement's text after the keyword registers, up to
// its first ";".
void register_statement_names(std::string_view after_keyword, std::vector<std::string>& names) {
  // Without a ";" the find gives npos and the whole text is taken as the list.
  const std::string_view list = after_keyword.substr(0, after_keyword.find(';'));
  // The last name has no comma after it, so `comma` becomes the list's size and the next `from`
  // lies past the end, which stops the loop. For " a, b;" it registers "a" and then "b", giving
  // them ranks 0 and 1 in a fresh list even if the block of b comes first in the sheet.
  for (std::size_t from = 0; from <= list.size();) {
    const std::size_t comma = std::min(list.find(',', from), list.size());
    const std::string_view name = trim_white_space(list.substr(from, comma - from));
    if (!name.empty() && helpers::identifiers::css_identifier_text_is_plain(name)) {
      layer_rank_for(names, name);
    }
    from = comma + 1;
  }
}

// The declaration view of [`start`, `end`) of `source`: its property.
std::optional<LayerDeclarationIrV0> layer_declaration(std::string_view source, uint64_t start,
                                                      uint64_t end) {
  // "Color : red;" is read as the property "color": trailing semicolons go, the part before the
  // first colon is trimmed, and ASCII capitals are lowered so that spellings of one property group
  // together. The span returned is the one passed in, not the trimmed one.
  if (!is_text_range(source, start, end)) return std::nullopt;
  std::string_view text = trim_white_space(source.substr(start, end - start));
  while (text.ends_with(';')) text = trim_white_space(text.substr(0, text.size() - 1));
  // A colon inside a comment could be taken for the one after the property, so a declaration
  // holding a comment is left out altogether.
  if (text.empty() || text.find("/*") != std::string_view::npos) return std::nullopt;
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view property = trim_white_space(text.substr(0, colon));
  if (property.empty()) return std::nullopt;
  return LayerDeclarationIrV0{helpers::ascii::ascii_lowercase(property), start, end};
}

std::vector<LayeredDeclarationRuleIrV0> layered_declaration_rules_from_ir(const TransformIrV0& ir) {
  std::vector<LayeredDeclarationRuleIrV0> rules;
  const std::string_view source = ir.source;
  // Goes over all nodes and not just the roots, because the rules of interest sit inside layer
  // blocks. Rules with no readable declaration are dropped, as they have nothing to compete with.
  for (const IrNodeV0& node : ir.nodes) {
    if (node.kind != IrNodeKindV0::Rule ||
        zavel_transform_cst::transform_ir::node_is_hidden(ir, node)) {
      continue;
    }
    const std::string_view text = node_text(source, node);
    const std::string_view selector = trim_white_space(text.substr(0, text.find('{')));
    if (selector.empty()) continue;
    LayeredDeclarationRuleIrV0 rule{
        .selector = std::string(selector), .start = node.start, .end = node.end};
    for (const IrNodeIdV0 child : node_children(ir, node)) {
      const IrNodeV0& declaration = ir.nodes[child];
      if (declaration.deleted || declaration.kind != IrNodeKindV0::Declaration) continue;
      if (auto read = layer_declaration(source, declaration.start, declaration.end)) {
        rule.declarations.push_back(std::move(*read));
      }
    }
    if (rule.declarations.empty()) continue;
    std::ranges::stable_sort(rule.declarations, {}, &LayerDeclarationIrV0::start);
    rules.push_back(std::move(rule));
  }
  // `for_each_layered_rule` moves forward through the blocks only, so it depends on the rules
  // arriving in order of their start.
  std::ranges::stable_sort(rules, [](const auto& a, const auto& b) {
    return std::pair(a.start, a.end) < std::pair(b.start, b.end);
  });
  return rules;
}

// The innermost of `blocks` holding each rule, found by a sweep over the
// rules in source order with the blocks by start: the blocks open at a
// rule are those started before it and not yet ended, and of nested blocks
// the innermost is the narrowest.
template <class Rule, class OnRule>
void for_each_layered_rule(std::span<const LayeredBlockV0> blocks, std::span<const Rule> rules,
                           OnRule&& on) {
  // Sorts indexes and not the blocks, so that the tie rule below can still go by each block's
  // place in the caller's list.
  std::vector<std::size_t> by_start(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) by_start[i] = i;
  std::ranges::stable_sort(by_start, {}, [&](std::size_t i) { return blocks[i].start; });
  std::vector<std::size_t> open;  // indexes into `blocks`
  std::size_t next = 0;
  for (const Rule& rule : rules) {
    // A block that starts exactly where the rule does is opened as well. Each block is pushed
    // once, since `next` never goes back.
    while (next < by_start.size() && blocks[by_start[next]].start <= rule.start) {
      open.push_back(by_start[next++]);
    }
    // A block that ended before this rule cannot hold a later one either, given rules sorted by
    // start. With unsorted rules a block could be discarded while still needed.
    std::erase_if(open, [&](std::size_t i) { return blocks[i].end < rule.start; });
    std::optional<std::size_t> innermost;
    for (const std::size_t i : open) {
      // Being open at the rule's start is not enough: a block that ends partway through the rule
      // does not hold it.
      if (blocks[i].start > rule.start || blocks[i].end < rule.end) continue;
      const uint64_t width = blocks[i].end - blocks[i].start;
      if (!innermost) {
        innermost = i;
        continue;
      }
      const uint64_t best = blocks[*innermost].end - blocks[*innermost].start;
      // With blocks 0 to 100 and 20 to 60, a rule at 30 to 40 goes to the second, whose width of
      // 40 beats 100; a rule at 70 finds the second already closed and goes to the first. Equal
      // widths go to the lower index, which keeps the result stable.
      if (width < best || (width == best && i < *innermost)) innermost = i;
    }
    // A rule that no block holds is passed over, so unlayered declarations do not enter the
    // inversion pairs.
    if (innermost) on(rule, blocks[*innermost].rank);
  }
}

std::vector<LayerInversionBundleCandidateV0>
bundles_of_rules(std::span<const LayeredBlockV0> blocks,
                 std::span<const LayeredDeclarationRuleIrV0> rules) {
  // An inversion needs two different ranks, which fewer than two blocks cannot supply.
  if (blocks.size() < 2) return {};
  std::vector<CompetingLayerDeclarationV0> competing;
  for_each_layered_rule(blocks, rules, [&](const LayeredDeclarationRuleIrV0& rule, uint64_t rank) {
    for (const LayerDeclarationIrV0& declaration : rule.declarations) {
      // The byte offset of the declaration serves as its source order, so later in the sheet means
      // a larger number, with no separate counter to keep.
      competing.push_back({.selector = rule.selector,
                           .property = declaration.property,
                           .layer_rank = rank,
                           .source_order = declaration.start,
                           .start = declaration.start,
                           .end = declaration.end});
    }
  });
  return layer_inversion_bundles_from_competing_declarations(competing);
}

zavel_cascade_proof::LayerInversionDeclarationV0
inversion_declaration(const CompetingLayerDeclarationV0& declaration) {
  // Builds "selector|property@offset", for example ".a|color@42". The offset tells apart two
  // declarations with the same selector and property.
  std::string id = declaration.selector;
  id += '|';
  id += declaration.property;
  id += '@';
  id += std::to_string(declaration.source_order);
  return {.id = std::move(id),
          .layer_rank = static_cast<int64_t>(declaration.layer_rank),
          .source_order = static_cast<int64_t>(declaration.source_order)};
}

}  // namespace

bool at_rule_keyword_matches_ir(const TransformIrV0& ir, const IrNodeV0& node,
                                std::string_view keyword) {
  const std::string_view text = node_text(ir.source, node);
  // On blank text the search gives npos, and substr would throw for a position past the end; the
  // minimum turns that into an empty view.
  const std::string_view trimmed =
      text.substr(std::min(text.size(), text.find_first_not_of(" \t\n\r\f")));
  // A byte that continues a name (non-ASCII or an escape too) names
  // another at-rule, which engines ignore: such a wrapper is no @layer.
  return helpers::identifiers::begins_with_at_keyword(trimmed, keyword);
}

std::optional<FlattenAtRuleViewV0>
flatten_at_rule_ir_view(std::string_view source, const IrNodeV0& node, std::string_view keyword) {
  const std::string_view text = node_text(source, node);
  const std::size_t lead = std::min(text.size(), text.find_first_not_of(" \t\n\r\f"));
  const std::string_view trimmed = text.substr(lead);
  // Only a prefix test; the two places that call this have first put the node through
  // `at_rule_keyword_matches_ir`, which also looks at how the name goes on.
  if (!CssKeywordText(trimmed).strip_prefix(keyword)) return std::nullopt;
  // Works on text alone: the first "{" and the last "}" bound the body, so "@layer a { .b{} }"
  // gives the prelude "a" and the body ".b{}". Braces in comments are not told apart, which is why
  // `unwraps_cleanly` checks against the parser's block before any edit. A statement such as
  // "@layer a;" has no braces and gives no view.
  const std::size_t open = trimmed.find('{');
  const std::size_t close = trimmed.rfind('}');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    return std::nullopt;
  }
  return FlattenAtRuleViewV0{
      .node = node.id,
      .prelude = trim_white_space(trimmed.substr(keyword.size(), open - keyword.size())),
      .body = trim_white_space(trimmed.substr(open + 1, close - open - 1)),
      .start = node.start,
      .end = node.end};
}

std::vector<FlattenAtRuleViewV0> collect_top_level_at_rule_views_from_ir(const TransformIrV0& ir,
                                                                         std::string_view keyword) {
  std::vector<FlattenAtRuleViewV0> views;
  for (const IrNodeIdV0 root : ir.roots) {
    if (root >= ir.nodes.size()) continue;
    const IrNodeV0& node = ir.nodes[root];
    if (node.deleted || node.parent || node.kind != IrNodeKindV0::AtRule ||
        !at_rule_keyword_matches_ir(ir, node, keyword)) {
      continue;
    }
    if (std::optional<FlattenAtRuleViewV0> view =
            flatten_at_rule_ir_view(ir.source, node, keyword)) {
      views.push_back(*view);
    }
  }
  // Source order here carries through to the candidates and the replacements, which are built by
  // going over the views in turn.
  std::ranges::stable_sort(views, [](const auto& a, const auto& b) {
    return std::pair(a.start, a.end) < std::pair(b.start, b.end);
  });
  return views;
}

std::optional<std::string_view> parse_single_layer_name(std::string_view prelude) {
  const std::string_view name = trim_white_space(prelude);
  if (name.empty()) return std::nullopt;
  // Rejects any ASCII byte that is not a letter, digit, "-" or "_", which shuts out lists ("a, b")
  // and dotted names ("a.b"). Bytes of 0x80 and above pass, so names in other scripts are kept.
  for (const char c : name) {
    if (!is_name_byte(c) && static_cast<unsigned char>(c) < 0x80) return std::nullopt;
  }
  return name;
}

ScopeFlattenPreludeV0 parse_scope_flatten_prelude(std::string_view prelude) {
  const std::string_view trimmed = trim_white_space(prelude);
  // In "(.card) to (.content)" the separator is found at 7; the 7 bytes before it give ".card" and
  // the text from 11 on gives ".content". Without a separator the whole prelude is the root and
  // the limit stays unset, which is not the same as an empty limit.
  const std::size_t to = trimmed.find(" to ");
  if (to == std::string_view::npos)
    return {std::string(trim_one_parenthesis_pair(trimmed)), std::nullopt};
  return {std::string(trim_one_parenthesis_pair(trimmed.substr(0, to))),
          std::string(trim_one_parenthesis_pair(trimmed.substr(to + 4)))};
}

uint64_t count_important_declarations_in_source(std::string_view text) {
  constexpr std::string_view IMPORTANT = "important";
  uint64_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '/' && at + 1 < text.size() && text[at + 1] == '*') {
      const std::size_t close = text.find("*/", at + 2);
      if (close == std::string_view::npos) break;
      // Lands on the "/" that closes the comment; the loop's increment then moves past it. An
      // unclosed comment ends the count, since everything after it is comment.
      at = close + 1;
    } else if (c == '"' || c == '\'') {
      // Passes over the string so that "!important" in a content value is not counted. A backslash
      // skips the byte after it, so an escaped quote does not end the string.
      for (++at; at < text.size() && text[at] != c; ++at) {
        if (text[at] == '\\') ++at;
      }
    } else if (c == '!') {
      std::size_t word = at + 1;
      // White space may stand between "!" and the word, so "! important" counts too. It is decoded
      // by code point because a white-space character can take more than one byte.
      while (word < text.size()) {
        const zavel_syntax::utf8::CodePoint point = zavel_syntax::utf8::decode(text, word);
        if (!zavel_syntax::utf8::is_white_space(point.value)) break;
        word += point.length;
      }
      const std::size_t after = word + IMPORTANT.size();
      // The length is checked before the word is cut and compared, and the byte after it must not
      // continue a name: "!importantly" is not counted, while "!important;" and "!important" at
      // the end of the text are.
      if (after <= text.size() &&
          CssKeywordText(text.substr(word, IMPORTANT.size())).equals(IMPORTANT) &&
          (after == text.size() || !is_name_byte(text[after]))) {
        ++count;
      }
    }
  }
  return count;
}

uint64_t count_top_level_at_rules(const LexTokenList& tokens, std::string_view keyword) {
  uint64_t count = 0;
  // The callback runs for statements and blocks alike, so "@layer a, b;" counts once, whatever
  // number of names it lists.
  for_each_top_level_keyword(tokens, keyword, [&](std::size_t, const auto&) { ++count; });
  return count;
}

// Returns a candidate for each block found, refused ones included, so callers have to read
// `proof.accepted`. `closed_bundle` is the caller's word that is passed to the kernel; it is not
// checked here.
std::vector<LayerFlattenProofCandidateV0>
collect_layer_flatten_proof_candidates_from_ir(const TransformIrV0& ir, bool closed_bundle) {
  std::vector<LayerFlattenProofCandidateV0> candidates;
  for_each_layer_candidate(
      ir, closed_bundle,
      [&](LayerFlattenProofCandidateV0 candidate, const FlattenAtRuleViewV0&, const SubtreeFacts&) {
        candidates.push_back(std::move(candidate));
      });
  return candidates;
}

std::vector<ScopeFlattenProofCandidateV0>
collect_scope_flatten_proof_candidates_from_ir(const TransformIrV0& ir) {
  std::vector<ScopeFlattenProofCandidateV0> candidates;
  for_each_scope_candidate(
      ir, [&](ScopeFlattenProofCandidateV0 candidate, const FlattenAtRuleViewV0&,
              const SubtreeFacts&) { candidates.push_back(std::move(candidate)); });
  return candidates;
}

// Agrees with the IR route in what it asks the kernel but makes no test of the body. An accepted
// proof from here therefore does not by itself mean that the block can be cut out of the text.
std::vector<LayerFlattenProofCandidateV0>
collect_layer_flatten_proof_candidates_with_lexer(std::string_view source, StyleDialect dialect,
                                                  bool closed_bundle) {
  std::vector<LayerFlattenProofCandidateV0> candidates;
  for_each_token_block(source, dialect, LAYER_KEYWORD, Wrapper::Layer,
                       [&](const LexTokenList& tokens, const TokenBlock& block, SheetCounts counts,
                           uint64_t start, uint64_t end) {
                         candidates.push_back(layer_candidate(
                             block.prelude,
                             direct_rules_in_token_block(tokens, block.open, block.close),
                             important_tokens_between(tokens, block.open, block.close), counts,
                             closed_bundle, start, end));
                       });
  return candidates;
}

std::vector<ScopeFlattenProofCandidateV0>
collect_scope_flatten_proof_candidates_with_lexer(std::string_view source, StyleDialect dialect) {
  std::vector<ScopeFlattenProofCandidateV0> candidates;
  for_each_token_block(source, dialect, SCOPE_KEYWORD, Wrapper::Scope,
                       [&](const LexTokenList&, const TokenBlock& block, SheetCounts counts,
                           uint64_t start, uint64_t end) {
                         candidates.push_back(scope_candidate(block.prelude, counts, start, end));
                       });
  return candidates;
}

std::vector<TransformIrSourceReplacementV0>
layer_flatten_replacements_from_ir(const TransformIrV0& ir, bool closed_bundle) {
  std::vector<TransformIrSourceReplacementV0> edits;
  for_each_layer_candidate(ir, closed_bundle,
                           [&](const LayerFlattenProofCandidateV0& candidate,
                               const FlattenAtRuleViewV0& view, const SubtreeFacts& facts) {
                             // Two separate conditions: the kernel speaks for the cascade, and
                             // `unwraps_cleanly` for the text. A block whose layer may go but
                             // whose body holds a bare declaration is left as it stands.
                             if (candidate.proof.accepted && unwraps_cleanly(ir, view, facts)) {
                               edits.push_back(unwrapping(view));
                             }
                           });
  return edits;
}

std::vector<TransformIrSourceReplacementV0>
scope_flatten_replacements_from_ir(const TransformIrV0& ir) {
  std::vector<TransformIrSourceReplacementV0> edits;
  for_each_scope_candidate(ir, [&](const ScopeFlattenProofCandidateV0& candidate,
                                   const FlattenAtRuleViewV0& view, const SubtreeFacts& facts) {
    if (candidate.proof.accepted && unwraps_cleanly(ir, view, facts))
      edits.push_back(unwrapping(view));
  });
  return edits;
}

// A name's rank is its place in the list, fixed when it is first seen: with "base" listed, "theme"
// is appended and gets 1, and asking for "base" again still gives 0. Callers must therefore
// register names in source order and share one list across the sheet.
uint64_t layer_rank_for(std::vector<std::string>& names, std::string_view name) {
  const auto found = std::ranges::find(names, name);
  if (found != names.end()) return static_cast<uint64_t>(found - names.begin());
  names.emplace_back(name);
  return names.size() - 1;
}

std::optional<std::vector<LayeredBlockV0>> semantic_layer_blocks(std::string_view source,
                                                                 StyleDialect dialect) {
  const zavel_semantic::types::StyleLayerIndexV0 index =
      zavel_semantic::summarize_style_layer_order_from_source(source, dialect);
  // No value means that the order could not be settled and sends the callers to their own ranking.
  // An empty list is a real answer, a sheet without layer blocks, and starts no fallback.
  if (!index.topology_complete) return std::nullopt;
  std::vector<LayeredBlockV0> blocks;
  blocks.reserve(index.block_bindings.size());
  for (const auto& binding : index.block_bindings) {
    blocks.push_back({binding.cascade_rank, binding.byte_span.start, binding.byte_span.end});
  }
  return blocks;
}

std::vector<LayerInversionBundleCandidateV0> layer_inversion_bundles_from_competing_declarations(
    std::span<const CompetingLayerDeclarationV0> declarations) {
  // Each declaration's property group and its place there, so that the
  // pairs come out in list order while only one property's are looked at.
  std::unordered_map<std::string_view, std::size_t> group_of_property;
  std::vector<std::vector<std::size_t>> groups;
  std::vector<std::pair<std::size_t, std::size_t>> place(declarations.size());
  for (std::size_t i = 0; i < declarations.size(); ++i) {
    const auto [group, added] =
        group_of_property.try_emplace(declarations[i].property, groups.size());
    if (added) groups.emplace_back();
    // Read before the push, so the size is the index this declaration is about to take. For color,
    // margin, color the places are (0,0), (1,0) and (0,1), and the groups are {0,2} and {1}.
    place[i] = {group->second, groups[group->second].size()};
    groups[group->second].push_back(i);
  }
  // Selectors repeat from rule to rule: each pair of texts is judged once.
  std::unordered_map<std::string, bool> co_match;
  const auto may_co_match = [&](std::string_view a, std::string_view b) {
    std::string key;
    key.reserve(a.size() + b.size() + 1);
    // The NUL keeps the two selectors apart in the key: without it "ab" with "c" and "a" with "bc"
    // would share one cached verdict.
    key.append(a).push_back('\0');
    key.append(b);
    const auto [known, added] = co_match.try_emplace(std::move(key), false);
    if (added) {
      // Only a verdict of Disjoint rules a pair out. When the selectors cannot be told apart the
      // pair is kept, so doubt leads to a reported candidate and not to silence.
      known->second = zavel_cascade::selector::selector_co_match_verdict(a, b) !=
                      zavel_cascade::selector::SelectorCoMatchVerdict::Disjoint;
    }
    return known->second;
  };
  std::vector<LayerInversionBundleCandidateV0> bundles;
  for (std::size_t i = 0; i < declarations.size(); ++i) {
    const CompetingLayerDeclarationV0& first = declarations[i];
    const std::vector<std::size_t>& group = groups[place[i].first];
    // Starts after the declaration's own place in its group, so each pair comes up once and none
    // is matched with itself.
    for (std::size_t at = place[i].second + 1; at < group.size(); ++at) {
      const CompetingLayerDeclarationV0& second = declarations[group[at]];
      // Declarations of equal rank are settled within their layer, so they form no inversion. The
      // cheap rank test comes first and spares the selector comparison for them.
      if (first.layer_rank == second.layer_rank || !may_co_match(first.selector, second.selector)) {
        continue;
      }
      // The span covers both declarations and everything between them, from the earlier start to
      // the later end, whichever of the two comes first in the list.
      bundles.push_back(
          {.declarations = {inversion_declaration(first), inversion_declaration(second)},
           .start = std::min(first.start, second.start),
           .end = std::max(first.end, second.end)});
    }
  }
  return bundles;
}

std::vector<LayerInversionBundleCandidateV0>
collect_layer_inversion_declarations_from_ir(const TransformIrV0& ir) {
  std::optional<std::vector<LayeredBlockV0>> blocks;
  if (const std::optional<StyleDialect> dialect = dialect_named(ir.language)) {
    blocks = semantic_layer_blocks(ir.source, *dialect);
  }
  // Ranks the layers from the top-level @layer rules alone when the language is unknown or the
  // semantic index is incomplete. Layers nested in other blocks get no entry of their own here.
  if (!blocks) {
    blocks.emplace();
    std::vector<std::string> names;
    std::vector<const IrNodeV0*> layer_rules;
    for (const IrNodeIdV0 root : ir.roots) {
      if (root >= ir.nodes.size()) continue;
      const IrNodeV0& node = ir.nodes[root];
      if (!node.deleted && node.kind == IrNodeKindV0::AtRule &&
          at_rule_keyword_matches_ir(ir, node, LAYER_KEYWORD)) {
        layer_rules.push_back(&node);
      }
    }
    // Ranks go by first appearance, so the rules have to be in source order before any name is
    // registered.
    std::ranges::stable_sort(layer_rules, [](const IrNodeV0* a, const IrNodeV0* b) {
      return std::pair(a->start, a->end) < std::pair(b->start, b->end);
    });
    for (const IrNodeV0* node : layer_rules) {
      if (const auto view = flatten_at_rule_ir_view(ir.source, *node, LAYER_KEYWORD)) {
        // A block without a single plain name is neither ranked nor listed, so its rules go to an
        // enclosing listed block, if there is one, or count as unlayered.
        if (const auto name = parse_single_layer_name(view->prelude)) {
          blocks->push_back({layer_rank_for(names, *name), node->start, node->end});
        }
        continue;
      }
      const std::string_view text = node_text(ir.source, *node);
      // Text with a "{" but no view is a block that could not be bounded, not a statement, and its
      // contents must not be read as a list of layer names.
      if (text.find('{') != std::string_view::npos) continue;
      const std::size_t lead = std::min(text.size(), text.find_first_not_of(" \t\n\r\f"));
      register_statement_names(text.substr(lead + LAYER_KEYWORD.size()), names);
    }
  }
  return bundles_of_rules(*blocks, layered_declaration_rules_from_ir(ir));
}

std::vector<LayerInversionBundleCandidateV0>
collect_layer_inversion_declarations_with_lexer(std::string_view source, StyleDialect dialect) {
  const runtime::lex_cache::SharedLexTokens shared =
      runtime::lex_cache::active_lex_tokens(source, dialect);
  const LexTokenList& tokens = *shared;
  std::optional<std::vector<LayeredBlockV0>> blocks = semantic_layer_blocks(source, dialect);
  if (!blocks) {
    blocks.emplace();
    std::vector<std::string> names;
    for_each_top_level_keyword(tokens, LAYER_KEYWORD, [&](std::size_t at, const auto& block) {
      const uint64_t prelude_start = tokens[at].range.end;
      // With no block the keyword begins a statement. The rest of the source is handed over, and
      // `register_statement_names` stops at the first ";".
      if (!block) {
        register_statement_names(source.substr(prelude_start), names);
        return;
      }
      const std::string_view prelude =
          source.substr(prelude_start, tokens[block->first].range.start - prelude_start);
      if (const auto name = parse_single_layer_name(prelude)) {
        blocks->push_back({layer_rank_for(names, *name), tokens[at].range.start,
                           tokens[block->second].range.end});
      }
    });
  }
  // Leaves before the rules and declarations are read, as `bundles_of_rules` would return nothing
  // for fewer than two blocks anyway.
  if (blocks->size() < 2) return {};
  std::vector<LayeredDeclarationRuleIrV0> rules;
  // Ties together two separate readings of the tokens, one yielding the rules and one the
  // declaration blocks: the offset of the "{" is what both know.
  std::unordered_map<uint64_t, std::size_t> rule_at_brace;  // a rule's "{" offset
  for (const helpers::rules::SimpleRuleSlice& slice :
       helpers::rules::collect_declaration_ordinary_rule_slices(source, tokens)) {
    rule_at_brace.emplace(slice.block_start, rules.size());
    rules.push_back({.selector = slice.selector, .start = slice.start, .end = slice.end});
  }
  helpers::declarations::SimpleDeclarationBlockReader reader(tokens);
  std::string scratch;
  while (const auto block = reader.next()) {
    const auto rule = rule_at_brace.find(tokens[block->left].range.start);
    // A declaration block whose brace belongs to no collected rule is passed over, so its contents
    // are not credited to a neighbouring rule.
    if (rule == rule_at_brace.end()) continue;
    for (const helpers::declarations::SimpleDeclarationTokens& declaration : block->declarations) {
      rules[rule->second].declarations.push_back(
          {.property = std::string(
               helpers::declarations::declaration_property(tokens, declaration, scratch)),
           .start = tokens[declaration.property].range.start,
           .end = declaration.end});
    }
  }
  // Removing and sorting must wait until the reader is done, since `rule_at_brace` holds positions
  // in `rules` that either step would make stale.
  std::erase_if(rules,
                [](const LayeredDeclarationRuleIrV0& rule) { return rule.declarations.empty(); });
  // The order that the sweep in `for_each_layered_rule` depends on, as on the IR route.
  std::ranges::stable_sort(rules, [](const auto& a, const auto& b) {
    return std::pair(a.start, a.end) < std::pair(b.start, b.end);
  });
  return bundles_of_rules(*blocks, rules);
}

}  // namespace zavel_transform_passes::domains::cascade_flatten
