#include "zavel-transform-passes/src/domains/selector.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/domains/keyframes.hpp"
#include "zavel-transform-passes/src/helpers/rules.hpp"
#include "zavel-transform-passes/src/helpers/selectors.hpp"
#include "zavel-transform-passes/src/helpers/tokens.hpp"
#include "zavel-value-lattice/src/functions.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <unordered_set>
#include <utility>

namespace zavel_transform_passes::domains::selector {
namespace {

using helpers::rules::SimpleRuleSlice;
using helpers::source_rewrite::ByteRange;
using helpers::source_rewrite::SourceReplacement;
using runtime::lex_cache::LexToken;
using runtime::lex_cache::LexTokenList;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::CssKeywordText;
using zavel_syntax::utf8::trim_white_space;
using Kind = ExactSelectorFunctionArgument::Kind;

// How many :is() and :where() calls left as they are the walk may stand
// inside while it still looks at the calls nested in them. Each call it
// looks at is read whole, so a bound keeps deeply nested input linear; real
// selectors nest a few levels.
constexpr std::size_t MAX_ENTERED_CALLS = 16;

// What ends a statement: its block, or its ";" or the end of its block.
constexpr std::array<SyntaxKind, 3> STATEMENT_ENDS = {SyntaxKind::LeftBrace, SyntaxKind::Semicolon,
                                                      SyntaxKind::RightBrace};

bool is_comment(SyntaxKind kind) {
  return kind == SyntaxKind::LineComment || kind == SyntaxKind::BlockComment ||
         kind == SyntaxKind::ScssSilentComment;
}

// Whether `text` holds ":" + one of `names` + "(" (ASCII case-insensitive),
// looked for before its "(" only: a sheet has fewer of them than colons,
// which every declaration holds.
bool contains_pseudo_function(std::string_view text,
                              std::initializer_list<std::string_view> names) {
  for (std::size_t open = text.find('('); open != std::string_view::npos;
       open = text.find('(', open + 1)) {
    for (const std::string_view name : names) {
      if (open > name.size() && text[open - name.size() - 1] == ':' &&
          CssKeywordText(text.substr(open - name.size(), name.size())).equals(name)) {
        return true;
      }
    }
  }
  return false;
}

// The offset of the first at-keyword of `text` from `from` on that may open
// a keyframes rule (it may also start a longer name); `npos` for none.
std::size_t next_keyframes_mention(std::string_view text, std::size_t from) {
  for (std::size_t at = text.find('@', from); at != std::string_view::npos;
       at = text.find('@', at + 1)) {
    const std::string_view rest = text.substr(at);
    if (CssKeywordText(rest).strip_prefix("@keyframes") ||
        CssKeywordText(rest).strip_prefix("@-webkit-keyframes")) {
      return at;
    }
  }
  return std::string_view::npos;
}

// Whether `text` holds an at-keyword that opens a keyframes rule.
bool mentions_keyframes(std::string_view text) {
  return next_keyframes_mention(text, 0) != std::string_view::npos;
}

// Calls `visit` with each of `texts` that repeats no earlier one byte for
// byte, in order. Most lists are a few texts long: comparing with those
// before is cheaper than hashing, and a set takes over for long ones.
template <class Text, class Visit>
void visit_first_occurrences(std::span<const Text> texts, Visit visit) {
  constexpr std::size_t LINEAR_SCAN_LIMIT = 16;
  if (texts.size() <= LINEAR_SCAN_LIMIT) {
    for (auto text = texts.begin(); text != texts.end(); ++text) {
      if (std::find(texts.begin(), text, *text) == text) visit(*text);
    }
    return;
  }
  std::unordered_set<std::string_view> seen;
  for (const Text& text : texts) {
    if (seen.insert(text).second) visit(text);
  }
}

// Whether one of `texts` repeats an earlier one byte for byte.
bool repeats_a_text(std::span<const std::string_view> texts) {
  std::size_t first_occurrences = 0;
  visit_first_occurrences(texts, [&](std::string_view) { ++first_occurrences; });
  return first_occurrences < texts.size();
}

std::string join(std::span<const std::string> parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

// ---- Phase 1: :is() and :where() arguments ----------------------------------

// Whether the token before a call ends a simple selector the call's first
// argument would fuse with once unwrapped ("div" and "p" into "divp").
bool ends_simple_selector(const LexToken& token) {
  switch (token.kind) {
  case SyntaxKind::Whitespace:
  case SyntaxKind::LineComment:
  case SyntaxKind::BlockComment:
  case SyntaxKind::ScssSilentComment:
  case SyntaxKind::Comma:
  case SyntaxKind::LeftParen:
  case SyntaxKind::LeftBrace:
  case SyntaxKind::RightBrace:
  case SyntaxKind::Semicolon:
  case SyntaxKind::GreaterThan:
  case SyntaxKind::Plus:
  case SyntaxKind::Tilde:
    return false;
  default:
    return true;
  }
}

// Whether `argument` is one compound selector that may stand without the
// :is() around it, given whether the call is glued to a simple selector
// before it. A compound is a run of simple selectors with no combinator, no
// comment, no pseudo-element and no vendor pseudo-class (which only :is()'s
// forgiving list would tolerate in engines that do not know it). Glued, it
// must begin with a class, an id, an attribute or a pseudo-class: a type
// selector, "*", "|" or "&" would fuse.
bool may_stand_unwrapped(std::string_view argument, bool glued) {
  const runtime::lex_cache::SharedLexTokens shared =
      runtime::lex_cache::active_lex_tokens(argument, StyleDialect::Css);
  const LexTokenList& tokens = *shared;
  if (tokens.empty()) return false;
  if (glued) {
    const SyntaxKind first = tokens.front().kind;
    if (first != SyntaxKind::Dot && first != SyntaxKind::Hash && first != SyntaxKind::Colon &&
        first != SyntaxKind::LeftBracket) {
      return false;
    }
  }
  std::size_t depth = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const LexToken token = tokens[i];
    if (is_comment(token.kind) || token.kind == SyntaxKind::LeftBrace ||
        token.kind == SyntaxKind::RightBrace || token.kind == SyntaxKind::Semicolon ||
        token.kind == SyntaxKind::AtKeyword) {
      return false;
    }
    if (token.kind == SyntaxKind::Colon && i + 1 < tokens.size()) {
      const LexToken next = tokens[i + 1];
      if (next.kind == SyntaxKind::Colon) return false;
      if (next.kind == SyntaxKind::Ident && next.text.starts_with('-')) return false;
    }
    if (token.kind == SyntaxKind::LeftParen || token.kind == SyntaxKind::LeftBracket) {
      // A "(" only opens a pseudo-class's arguments.
      if (token.kind == SyntaxKind::LeftParen &&
          (i == 0 || tokens[i - 1].kind != SyntaxKind::Ident))
        return false;
      ++depth;
      continue;
    }
    if (token.kind == SyntaxKind::RightParen || token.kind == SyntaxKind::RightBracket) {
      if (depth == 0) return false;
      --depth;
      continue;
    }
    if (depth > 0) continue;
    const bool simple = token.kind == SyntaxKind::Ident || token.kind == SyntaxKind::Dot ||
                        token.kind == SyntaxKind::Hash || token.kind == SyntaxKind::Colon ||
                        token.kind == SyntaxKind::Star || token.kind == SyntaxKind::Pipe ||
                        token.kind == SyntaxKind::Ampersand;
    if (!simple) return false;
  }
  return depth == 0;
}

// The replacement of the call whose ":" is token `colon` and whose ")" is
// token `close`; none when it stays as written.
std::optional<std::string> compressed_call(std::string_view text, const LexTokenList& tokens,
                                           std::size_t colon, std::size_t close) {
  const bool is = CssKeywordText(tokens[colon + 1].text).equals("is");
  const std::optional<std::vector<std::string>> arguments =
      split_top_level_selector_arguments(tokens, colon + 3, close);
  if (!arguments) return std::nullopt;
  const std::optional<std::vector<std::string>> flattened =
      is ? flatten_nested_is_selector_arguments(*arguments)
         : flatten_nested_where_selector_arguments(*arguments);
  if (!flattened) return std::nullopt;
  const std::vector<std::string> kept = dedupe_selector_arguments(*flattened);
  std::string replacement;
  const bool glued = colon > 0 && ends_simple_selector(tokens[colon - 1]);
  if (is && kept.size() == 1 && may_stand_unwrapped(kept.front(), glued)) {
    replacement = kept.front();
  } else if (kept.size() == flattened->size()) {
    return std::nullopt;
  } else {
    replacement = (is ? ":is(" : ":where(") + join(kept, ",") + ")";
  }
  const uint64_t start = tokens[colon].range.start;
  if (replacement == text.substr(start, tokens[close].range.end - start)) return std::nullopt;
  return replacement;
}

std::vector<SourceReplacement> argument_edits(std::string_view text, const LexTokenList& tokens) {
  std::vector<std::size_t> close_of;  // found at the first call
  helpers::tokens::NextTokenOfKinds statement_end(tokens, STATEMENT_ENDS);
  std::vector<SourceReplacement> edits;
  std::vector<std::size_t> entered;  // the ")" of each call the walk is inside, innermost last
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    while (!entered.empty() && i > entered.back()) entered.pop_back();
    const LexToken token = tokens[i];
    const bool opens_call = i + 1 < tokens.size() && tokens[i + 1].kind == SyntaxKind::LeftParen;
    const bool opens_pseudo_call = token.kind == SyntaxKind::Colon && i + 3 < tokens.size() &&
                                   tokens[i + 1].kind == SyntaxKind::Ident &&
                                   tokens[i + 2].kind == SyntaxKind::LeftParen;
    const bool is_selector_test = token.kind == SyntaxKind::Ident && opens_call &&
                                  CssKeywordText(token.text).equals("selector");
    if (!opens_pseudo_call && !is_selector_test) continue;
    if (close_of.empty()) close_of = helpers::tokens::matching_right_paren_indexes(tokens);
    // An @supports selector() test asks whether the engine reads the
    // selector as written: it stays whole.
    if (is_selector_test) {
      if (close_of[i + 1] != helpers::tokens::NO_MATCHING_BRACE) i = close_of[i + 1];
      continue;
    }
    const CssKeywordText name(tokens[i + 1].text);
    if (!name.equals("is") && !name.equals("where")) continue;
    const std::size_t close = close_of[i + 2];
    if (close == helpers::tokens::NO_MATCHING_BRACE) continue;
    // Only a selector, which a block follows (or nothing, in a fragment);
    // never a declaration value such as a custom property's.
    const std::size_t end = statement_end.after(close);
    if (end < tokens.size() && tokens[end].kind != SyntaxKind::LeftBrace) continue;
    if (entered.size() >= MAX_ENTERED_CALLS) continue;
    if (std::optional<std::string> replacement = compressed_call(text, tokens, i, close)) {
      edits.push_back({.start = tokens[i].range.start,
                       .end = tokens[close].range.end,
                       .text = std::move(*replacement)});
      i = close;
      continue;
    }
    entered.push_back(close);
  }
  return edits;
}

// ---- Phases 2 and 3: rule selector lists ------------------------------------

// The offset of the one ":is(" of `selector` (ASCII case-insensitive) when
// it stands outside every parenthesis, bracket, string and escape; none when
// there is none, it stands inside one, or a second one follows anywhere.
std::optional<std::size_t> top_level_is_call(std::string_view selector) {
  std::size_t depth = 0;
  std::optional<std::size_t> found;
  std::size_t at = 0;
  while (at < selector.size()) {
    const char c = selector[at];
    if (c == '\\') {
      at += 2;
      continue;
    }
    if (c == '"' || c == '\'') {
      const std::size_t close = selector.find(c, at + 1);
      if (close == std::string_view::npos) return std::nullopt;
      at = close + 1;
      continue;
    }
    if (c == ':' && depth == 0 && CssKeywordText(selector.substr(at, 4)).equals(":is(")) {
      found = at;
      break;
    }
    if (c == '(' || c == '[') ++depth;
    if ((c == ')' || c == ']') && depth > 0) --depth;
    ++at;
  }
  if (!found) return std::nullopt;
  const std::size_t first = CssKeywordText(selector).find(":is(").value_or(*found);
  if (first != *found || contains_pseudo_function(selector.substr(*found + 4), {"is"})) {
    return std::nullopt;
  }
  return found;
}

// "." followed by one or more ASCII letters, digits, "_" or "-".
bool is_plain_class_selector(std::string_view text) {
  if (text.size() < 2 || text.front() != '.') return false;
  return std::all_of(text.begin() + 1, text.end(), [](char c) {
    return zavel_syntax::keyword::is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

// The selectors an :is() of plain classes at the top of `selector` stands
// for, one per class; none when it has no such call.
std::optional<std::vector<std::string>> expanded_class_list(std::string_view selector) {
  const std::optional<std::size_t> call = top_level_is_call(selector);
  if (!call) return std::nullopt;
  const std::size_t open = *call + 3;
  const std::optional<std::size_t> close =
      zavel_value_lattice::functions::matching_function_call_end(selector, open);
  if (!close) return std::nullopt;
  const std::optional<std::vector<std::string>> classes =
      helpers::selectors::split_css_selector_list(
          trim_white_space(selector.substr(open + 1, *close - open - 1)));
  if (!classes || classes->size() < 2 ||
      !std::all_of(classes->begin(), classes->end(), is_plain_class_selector)) {
    return std::nullopt;
  }
  const std::string_view before = selector.substr(0, *call);
  const std::string_view after = selector.substr(*close + 1);
  std::vector<std::string> expanded;
  for (const std::string& name : *classes) {
    expanded.push_back(std::string(before).append(name).append(after));
  }
  return expanded;
}

// A rule's selector list written again: joined with ", " when the list as
// written (`written`, its selectors as split) spends at least as many bytes
// between its selectors, else with "," (so that a list only deduplicated
// never grows), then one blank when white space stood before the "{".
SourceReplacement rewritten_selector_list(const SimpleRuleSlice& rule,
                                          std::span<const std::string> written,
                                          std::span<const std::string> selectors) {
  std::size_t spaced_length = 2 * (written.size() - 1);
  for (const std::string& selector : written) spaced_length += selector.size();
  std::string replacement = join(selectors, spaced_length <= rule.selector.size() ? ", " : ",");
  if (rule.block_start - rule.start > rule.selector.size()) replacement += ' ';
  return {.start = rule.start, .end = rule.block_start, .text = std::move(replacement)};
}

std::vector<SourceReplacement> expansion_edits(std::span<const SimpleRuleSlice> rules) {
  std::vector<SourceReplacement> edits;
  for (const SimpleRuleSlice& rule : rules) {
    if (!contains_pseudo_function(rule.selector, {"is"})) continue;
    const auto selectors = helpers::selectors::split_css_selector_list(rule.selector);
    if (!selectors) continue;
    std::vector<std::string> list;
    bool expanded = false;
    for (const std::string& selector : *selectors) {
      if (std::optional<std::vector<std::string>> classes = expanded_class_list(selector)) {
        list.insert(list.end(), classes->begin(), classes->end());
        expanded = true;
      } else {
        list.push_back(selector);
      }
    }
    if (!expanded) continue;
    edits.push_back(rewritten_selector_list(rule, *selectors, dedupe_selector_arguments(list)));
  }
  return edits;
}

// A list without a comma is one selector, which deduplication leaves.
bool lists_selectors(std::string_view selector) {
  return selector.find(',') != std::string_view::npos;
}

// The rules the expansion reads too.
bool lists_selectors_or_calls_is(std::string_view selector) {
  return lists_selectors(selector) || contains_pseudo_function(selector, {"is"});
}

std::vector<SourceReplacement> deduplication_edits(std::span<const SimpleRuleSlice> rules) {
  std::vector<SourceReplacement> edits;
  std::vector<std::string_view> branches;  // of each list in turn
  for (const SimpleRuleSlice& rule : rules) {
    if (!lists_selectors(rule.selector)) continue;
    // Most lists repeat no selector, which views of their branches tell
    // without copying them.
    if (!helpers::selectors::split_css_selector_list_views(rule.selector, branches) ||
        !repeats_a_text(std::span<const std::string_view>(branches))) {
      continue;
    }
    const auto selectors = helpers::selectors::split_css_selector_list(rule.selector);
    if (!selectors) continue;
    const std::vector<std::string> kept = dedupe_selector_arguments(*selectors);
    if (kept.size() == selectors->size()) continue;
    edits.push_back(rewritten_selector_list(rule, *selectors, kept));
  }
  return edits;
}

// ---- Phase 4: keyframe selector aliases --------------------------------------

// The edits of the keyframe selectors in the block `[open, close]`.
void append_keyframe_selector_edits(std::string_view text, const LexTokenList& tokens,
                                    std::size_t open, std::size_t close,
                                    helpers::tokens::BraceMatcher& braces,
                                    std::vector<SourceReplacement>& edits) {
  std::size_t first = open + 1;
  for (std::size_t i = open + 1; i < close; ++i) {
    const SyntaxKind kind = tokens[i].kind;
    if (kind == SyntaxKind::Semicolon) {
      first = i + 1;
      continue;
    }
    if (kind != SyntaxKind::LeftBrace) continue;
    std::size_t significant = first;
    while (significant < i && (is_comment(tokens[significant].kind) ||
                               tokens[significant].kind == SyntaxKind::Whitespace)) {
      ++significant;
    }
    if (significant < i) {
      const uint64_t start = tokens[significant].range.start;
      const uint64_t end = tokens[i].range.start;
      const std::string_view selector = trim_white_space(text.substr(start, end - start));
      if (auto arguments =
              zavel_value_lattice::functions::split_top_level_value_arguments(selector)) {
        bool aliased = false;
        for (std::string& argument : *arguments) {
          if (std::optional<std::string> alias = normalize_keyframe_selector_alias(argument)) {
            argument = std::move(*alias);
            aliased = true;
          }
        }
        std::string rewritten = join(*arguments, ",");
        if (aliased && rewritten != selector) {
          edits.push_back({.start = start, .end = end, .text = std::move(rewritten)});
        }
      }
    }
    const std::size_t right = braces.right_of(i);
    if (right == helpers::tokens::NO_MATCHING_BRACE) return;
    i = right;
    first = i + 1;
  }
}

// The keyframe selector edits of `text`, and in `blocks_read` the byte
// ranges of the keyframes blocks they were read from (braces included).
std::vector<SourceReplacement> keyframe_alias_edits(std::string_view text,
                                                    const LexTokenList& tokens,
                                                    std::vector<ByteRange>& blocks_read) {
  constexpr std::array<SyntaxKind, 2> stops = {SyntaxKind::LeftBrace, SyntaxKind::Semicolon};
  helpers::tokens::NextTokenOfKinds prelude_end(tokens, stops);
  // Keyframes rules are few and short: their blocks are walked, not every
  // brace of the list paired.
  helpers::tokens::BraceMatcher braces(tokens);
  std::vector<SourceReplacement> edits;
  // Only the tokens where the text names a keyframes rule are looked up, by
  // halving the list: most of a sheet's tokens are never read.
  std::size_t i = 0;  // no token before it starts at or after the mention at hand
  for (std::size_t mention = next_keyframes_mention(text, 0); mention != std::string_view::npos;
       mention = next_keyframes_mention(text, mention)) {
    i = helpers::tokens::first_token_starting_from(tokens, i, mention);
    if (i >= tokens.size()) break;
    const std::size_t open = prelude_end.after(i);
    const bool opens_rule = tokens[i].range.start == mention &&
                            tokens[i].kind == SyntaxKind::AtKeyword &&
                            keyframes::is_keyframes_at_keyword(tokens[i].text) &&
                            open < tokens.size() && tokens[open].kind == SyntaxKind::LeftBrace;
    if (!opens_rule) {
      ++mention;
      continue;
    }
    const std::size_t close = braces.right_of(open);
    if (close == helpers::tokens::NO_MATCHING_BRACE) {
      ++mention;
      continue;
    }
    append_keyframe_selector_edits(text, tokens, open, close, braces, edits);
    blocks_read.emplace_back(tokens[open].range.start, tokens[close].range.end);
    mention = tokens[close].range.end;
  }
  return edits;
}

// Whether an edit reaches into one of `blocks`, which are in order and
// apart (as the keyframes blocks read are).
bool touches_any(std::span<const SourceReplacement> edits, std::span<const ByteRange> blocks) {
  return std::any_of(edits.begin(), edits.end(), [&](const SourceReplacement& edit) {
    const auto block = std::upper_bound(
        blocks.begin(), blocks.end(), edit.start,
        [](uint64_t start, const ByteRange& range) { return start < range.second; });
    return block != blocks.end() && block->first < edit.end;
  });
}

// ---- The phases in turn --------------------------------------------------------

// The text the phases hand on: the pass input, viewed until a phase changes
// it, then the latest phase's output.
struct PhaseText {
  std::string_view input;
  RewriteResult output{};
  bool changed = false;
  std::string_view text() const { return changed ? std::string_view(output.text) : input; }
};

// One phase's edits applied to `current`, their count added to its own. The
// new text's tokens are spliced into the lex cache for the next phase (and
// the next pass), and those of a text of the pass's own that it supersedes
// are let go: a run would otherwise hold a list of every phase's text at
// once. The input's stay, which the executor splices from.
void apply_phase(PhaseText& current, std::span<const SourceReplacement> edits,
                 StyleDialect dialect) {
  if (edits.empty()) return;
  RewriteResult next =
      helpers::source_rewrite::replace_source_ranges(current.text(), edits, dialect);
  if (current.changed && current.output.text != current.input) {
    runtime::lex_cache::release_superseded_lex_text(dialect, current.output.text);
  }
  current.output.text = std::move(next.text);
  current.output.count += next.count;
  current.changed = true;
}

// The edits of the selector-list phases (expansion, when the text calls
// :is(), and deduplication), the first applied to `current`, the last
// returned: the rule slices are let go before a later phase reads on.
std::vector<SourceReplacement> selector_list_edits(PhaseText& current, bool has_calls,
                                                   StyleDialect dialect) {
  // Without a call only a list is rewritten, and a text without a comma has
  // none: most root rules are told so by a byte search, their rules unread.
  if (!has_calls && current.text().find(',') == std::string_view::npos) return {};
  // Only the rules a phase may rewrite are read into slices.
  std::vector<SimpleRuleSlice> rules = helpers::rules::collect_ordinary_rule_selector_slices(
      current.text(), *runtime::lex_cache::active_lex_tokens(current.text(), dialect),
      has_calls ? lists_selectors_or_calls_is : lists_selectors);
  if (has_calls) {
    const std::vector<SourceReplacement> edits = expansion_edits(rules);
    if (!edits.empty()) {
      apply_phase(current, edits, dialect);
      rules = helpers::rules::collect_ordinary_rule_selector_slices(
          current.text(), *runtime::lex_cache::active_lex_tokens(current.text(), dialect),
          lists_selectors);
    }
  }
  return deduplication_edits(rules);
}

std::optional<std::vector<std::string>> flatten_nested(std::span<const std::string> arguments,
                                                       std::string_view name) {
  std::vector<std::string> flattened;
  for (const std::string& argument : arguments) {
    ExactSelectorFunctionArgument call = parse_exact_selector_function_argument(argument, name);
    switch (call.kind) {
    case Kind::NotMatched:
      flattened.push_back(argument);
      break;
    case Kind::Malformed:
      return std::nullopt;
    case Kind::Arguments:
      flattened.insert(flattened.end(), std::make_move_iterator(call.arguments.begin()),
                       std::make_move_iterator(call.arguments.end()));
      break;
    }
  }
  return flattened;
}

}  // namespace

RewriteResult compress_css_is_where_selectors_with_lexer(std::string_view text,
                                                         StyleDialect dialect) {
  PhaseText current{.input = text};
  // Each phase reads the tokens of the text the phase before left; a phase
  // that finds nothing to do hands on the text whose tokens are cached.
  // Without a call, the first two phases have nothing to read; the first
  // writes a call only of a name it read.
  const bool has_calls = contains_pseudo_function(text, {"is", "where"});
  if (has_calls) {
    apply_phase(current,
                argument_edits(current.text(),
                               *runtime::lex_cache::active_lex_tokens(current.text(), dialect)),
                dialect);
  }
  std::vector<SourceReplacement> edits = selector_list_edits(current, has_calls, dialect);
  // Deduplication writes no keyframes rule and no brace, so the keyframe
  // selectors read the same before it as after: both phases' edits make one
  // text, and no list of tokens is made for the text between them. Only when
  // a list it rewrites lies inside a keyframes block does the keyframe phase
  // read its output.
  if (mentions_keyframes(current.text())) {
    std::vector<ByteRange> blocks;
    std::vector<SourceReplacement> aliases = keyframe_alias_edits(
        current.text(), *runtime::lex_cache::active_lex_tokens(current.text(), dialect), blocks);
    if (touches_any(edits, blocks)) {
      apply_phase(current, edits, dialect);
      blocks.clear();
      edits = keyframe_alias_edits(
          current.text(), *runtime::lex_cache::active_lex_tokens(current.text(), dialect), blocks);
    } else {
      edits.insert(edits.end(), std::make_move_iterator(aliases.begin()),
                   std::make_move_iterator(aliases.end()));
    }
  }
  apply_phase(current, edits, dialect);
  if (!current.changed) return {.text = std::string(text), .count = 0};
  return std::move(current.output);
}

std::vector<std::string> dedupe_selector_arguments(std::span<const std::string> arguments) {
  std::vector<std::string> kept;
  kept.reserve(arguments.size());
  visit_first_occurrences(arguments,
                          [&](const std::string& argument) { kept.push_back(argument); });
  return kept;
}

std::optional<std::vector<std::string>>
split_top_level_selector_arguments(const LexTokenList& tokens, std::size_t first, std::size_t end) {
  std::vector<std::string> arguments;
  std::string current;
  std::size_t parens = 0;
  std::size_t brackets = 0;
  const auto finish = [&] {
    const std::string_view trimmed = trim_white_space(current);
    if (trimmed.empty()) return false;
    arguments.emplace_back(trimmed);
    current.clear();
    return true;
  };
  for (std::size_t i = first; i < end && i < tokens.size(); ++i) {
    const LexToken token = tokens[i];
    switch (token.kind) {
    case SyntaxKind::LeftParen:
      ++parens;
      break;
    case SyntaxKind::RightParen:
      if (parens == 0) return std::nullopt;
      --parens;
      break;
    case SyntaxKind::LeftBracket:
      ++brackets;
      break;
    case SyntaxKind::RightBracket:
      if (brackets == 0) return std::nullopt;
      --brackets;
      break;
    case SyntaxKind::Comma:
      if (parens == 0 && brackets == 0) {
        if (!finish()) return std::nullopt;
        continue;
      }
      break;
    default:
      break;
    }
    current += token.text;
  }
  if (!finish()) return std::nullopt;
  return arguments;
}

ExactSelectorFunctionArgument parse_exact_selector_function_argument(std::string_view text,
                                                                     std::string_view name) {
  const std::string_view trimmed = trim_white_space(text);
  // Most arguments are no call at all; only a call needs its tokens.
  if (!trimmed.starts_with(':')) return {};
  const runtime::lex_cache::SharedLexTokens shared =
      runtime::lex_cache::active_lex_tokens(trimmed, StyleDialect::Css);
  const LexTokenList& tokens = *shared;
  if (tokens.size() < 4 || tokens[0].kind != SyntaxKind::Colon ||
      tokens[1].kind != SyntaxKind::Ident || !CssKeywordText(tokens[1].text).equals(name) ||
      tokens[2].kind != SyntaxKind::LeftParen) {
    return {};
  }
  const std::optional<std::size_t> close = helpers::tokens::matching_right_paren_index(tokens, 2);
  if (!close) return {.kind = Kind::Malformed};
  if (*close + 1 != tokens.size()) return {};
  std::optional<std::vector<std::string>> arguments =
      split_top_level_selector_arguments(tokens, 3, *close);
  if (!arguments) return {.kind = Kind::Malformed};
  return {.kind = Kind::Arguments, .arguments = std::move(*arguments)};
}

std::optional<std::vector<std::string>>
flatten_nested_is_selector_arguments(std::span<const std::string> arguments) {
  return flatten_nested(arguments, "is");
}

std::optional<std::vector<std::string>>
flatten_nested_where_selector_arguments(std::span<const std::string> arguments) {
  return flatten_nested(arguments, "where");
}

std::optional<std::string> normalize_keyframe_selector_alias(std::string_view text) {
  const CssKeywordText selector(trim_white_space(text));
  if (selector.equals("from")) return "0%";
  if (selector.equals("100%") || selector.equals("to")) return "to";
  return std::nullopt;
}

}  // namespace zavel_transform_passes::domains::selector
