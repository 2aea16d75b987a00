// At-rule preludes of the CSS at-rules: each prelude is checked by a
// lookahead that consumes nothing and then kept whole, its node kind saying
// whether the check passed. Only the media query list and `@import` get
// inner structure; everything else stays flat for the consumers to read.
#include "zavel-parser/src/parse/parser.hpp"

#include "zavel-parser/src/diagnostics.hpp"
#include "zavel-parser/src/token_cursor.hpp"
#include "zavel-syntax/src/keyword.hpp"

#include <cassert>

namespace zavel_parser::parse {

using syntax_helpers::closes_enclosing_block;
using syntax_helpers::interpolated_run_end;
using syntax_helpers::interpolation_end_index;
using syntax_helpers::is_interpolation_start;
using syntax_helpers::is_prelude_terminator;
using syntax_helpers::is_semicolon_like;

using token_cursor::TokenCursor;
using zavel_syntax::keyword::CssKeywordText;

namespace {

// Groups and interpolations inside a prelude stop at these kinds.
constexpr StopSet PRELUDE_GROUP_STOPS = {SyntaxKind::LeftBrace, SyntaxKind::Semicolon};
// Adds the comma to the stops above, so a group left open in one media query stops before the next
// query of the list instead of running into it.
constexpr StopSet MEDIA_QUERY_GROUP_STOPS = {SyntaxKind::Comma, SyntaxKind::LeftBrace,
                                             SyntaxKind::Semicolon};

// Leaves out Eof, which is_prelude_end adds. It suits the scans that are already bounded by the
// token count, such as parentheses_balance_from and the loop in parse_media_query.
bool ends_statement(SyntaxKind kind) {
  return is_prelude_terminator(kind) || closes_enclosing_block(kind);
}

// Where the prelude stops being read: the end of the tokens, or a token at
// which the statement ends.
bool is_prelude_end(SyntaxKind kind) { return kind == SyntaxKind::Eof || ends_statement(kind); }

bool is_ident_equal_to(std::span<const lex::Token> tokens, std::size_t index,
                       std::string_view word) {
  // The kind test has to come first: `tokens[index]` is read only once an Ident is known to stand
  // there, so callers may pass an index that a lookahead has carried to the end of the tokens.
  return TokenCursor(tokens).kind_at(index) == SyntaxKind::Ident &&
         CssKeywordText(tokens[index].text()).equals(word);
}

// Whether the parentheses from `index` balance before the prelude ends at a
// token that `ends` accepts at depth 0 (or at the end of the tokens).
template <typename Ends>
bool parentheses_balance_from(std::span<const lex::Token> tokens, std::size_t index, Ends ends) {
  // `ends` is asked only at depth 0, so a comma or semicolon inside parentheses does not stop the
  // scan. With a comma as the end, `(a, b), c` goes to depth 1 and back to 0, then returns true at
  // the second comma without looking at `c`.
  std::size_t depth = 0;
  for (std::size_t i = index; i < tokens.size(); ++i) {
    const SyntaxKind kind = tokens[i].kind;
    if (kind == SyntaxKind::LeftParen) {
      ++depth;
    } else if (kind == SyntaxKind::RightParen) {
      // A `)` with nothing open fails at once. This branch is taken before `ends` is consulted, so
      // a closing parenthesis can't count as the end of the prelude even if `ends` would accept
      // it.
      if (depth == 0) return false;
      --depth;
    } else if (depth == 0 && ends(kind)) {
      return true;
    }
  }
  // The tokens ran out before an end token was met at depth 0, so the result depends on whether a
  // group is still open: `(a)` passes and `((a)` is left at depth 1 and fails.
  return depth == 0;
}

// The shared head of the wrapped condition preludes: something is there and
// its parentheses balance. `index` is the first significant token.
bool prelude_is_balanced_at(std::span<const lex::Token> tokens, std::size_t index) {
  // The emptiness test is needed because the balance test alone accepts an empty prelude: it meets
  // the end at depth 0 and returns true.
  return !is_prelude_end(TokenCursor(tokens).kind_at(index)) &&
         parentheses_balance_from(tokens, index, ends_statement);
}

// Checks one query of the list, up to its comma. `index` may stand on trivia, as it does after the
// comma in `screen, print`, so the first significant token is looked up before it is judged.
bool media_query_is_valid_at(std::span<const lex::Token> tokens, std::size_t index) {
  const TokenCursor cursor(tokens);
  const std::size_t first = cursor.skip_trivia(index);
  const SyntaxKind kind = cursor.kind_at(first);
  // An empty query fails here. In `screen, , print` the second query begins on white space and its
  // first significant token is a comma. Without this test the balance scan would end on that comma
  // and report success.
  if (kind == SyntaxKind::Comma || is_prelude_end(kind)) return false;
  const auto ends_query = [](SyntaxKind k) { return k == SyntaxKind::Comma || ends_statement(k); };
  return parentheses_balance_from(tokens, index, ends_query) &&
         Parser::media_query_starts_at(tokens, first, kind);
}

// Judges only how the prelude begins; prelude_is_balanced_at covers the parentheses. `index` must
// already be a significant token, which the dispatch ensures by bumping trivia first.
bool container_prelude_head_is_valid(std::span<const lex::Token> tokens, std::size_t index) {
  const TokenCursor cursor(tokens);
  const SyntaxKind kind = cursor.kind_at(index);
  if (kind == SyntaxKind::Ident) {
    // A condition function, or a container name before its condition.
    const std::size_t next = cursor.next_significant(index);
    // One call serves both readings of the identifier. In `style(--x)` the next token is `(`,
    // which starts a condition, and in `sidebar (width > 1px)` it is `(` too. In `sidebar
    // style(--x)` the next token is a name followed by `(`. A lone `sidebar` has no condition
    // after it and fails.
    return Parser::container_condition_starts_at(tokens, next, cursor.kind_at(next));
  }
  return kind == SyntaxKind::LeftParen || kind == SyntaxKind::KeywordNot ||
         is_interpolation_start(kind);
}

// Whether the parenthesised group at `index` closes and only the end of the
// prelude follows it.
bool closed_group_ends_prelude(std::span<const lex::Token> tokens, std::size_t index) {
  const TokenCursor cursor(tokens);
  // No value means the group is not closed, so the result is tested before it is dereferenced.
  const std::optional<std::size_t> close = Parser::parenthesized_prelude_close_index(tokens, index);
  return close && is_prelude_end(cursor.kind_after(*close));
}

// `(start)`, optionally followed by `to (end)` or `to` and an interpolation.
bool scope_range_is_valid_at(std::span<const lex::Token> tokens, std::size_t index) {
  // Trace of `(.card) to (.content)`: the first group closes, `next` is `to`, `limit` is the
  // second `(`, and closed_group_ends_prelude then requires that nothing follows its `)`. `(.card)
  // (.content)` fails at the test for `to`, and `(.card) to` fails because no group follows.
  const TokenCursor cursor(tokens);
  const SyntaxKind kind = cursor.kind_at(index);
  // The text of an interpolation is not known here, so a prelude that starts with one passes
  // without a look at the rest. The layer and page checks give up in the same way when they meet
  // one.
  if (is_interpolation_start(kind)) return true;
  if (kind != SyntaxKind::LeftParen) return false;
  const std::optional<std::size_t> close = Parser::parenthesized_prelude_close_index(tokens, index);
  if (!close) return false;
  const std::size_t next = cursor.next_significant(*close);
  if (is_prelude_end(cursor.kind_at(next))) return true;
  if (!is_ident_equal_to(tokens, next, "to")) return false;
  const std::size_t limit = cursor.next_significant(next);
  const SyntaxKind limit_kind = cursor.kind_at(limit);
  if (is_interpolation_start(limit_kind)) return true;
  return limit_kind == SyntaxKind::LeftParen && closed_group_ends_prelude(tokens, limit);
}

// Dotted layer names separated by commas (‘a.b, c’).
bool layer_names_are_valid_at(std::span<const lex::Token> tokens, std::size_t index) {
  const TokenCursor cursor(tokens);
  // `expects_name` is true at the start and after each dot or comma. In `a.b, c` it goes false at
  // `a`, true at the dot, false at `b`, true at the comma and false at `c`, so the end is reached
  // with a complete name.
  bool expects_name = true;
  bool has_name = false;
  for (std::size_t i = cursor.skip_trivia(index);; i = cursor.next_significant(i)) {
    const SyntaxKind kind = cursor.kind_at(i);
    // The loop has no bound of its own and relies on this test, which accepts Eof as well as the
    // tokens that end the statement. A trailing separator, as in `a,`, leaves `expects_name` set
    // and fails.
    if (is_prelude_end(kind)) return has_name && !expects_name;
    if (is_interpolation_start(kind)) return true;
    if (kind == SyntaxKind::Ident) {
      // Two names in a row, as in `a b`, lack a separator.
      if (!expects_name) return false;
      expects_name = false;
      has_name = true;
    } else if (kind == SyntaxKind::Dot || kind == SyntaxKind::Comma) {
      // Rejects a leading separator and doubled ones such as `a..b` or `a,,b`.
      if (expects_name) return false;
      expects_name = true;
    } else {
      return false;
    }
  }
}

// Page selectors: a page name, pseudo-pages (‘:first’) or both, separated by
// commas.
bool page_selectors_are_valid_at(std::span<const lex::Token> tokens, std::size_t index) {
  const TokenCursor cursor(tokens);
  const std::size_t first = cursor.skip_trivia(index);
  const SyntaxKind first_kind = cursor.kind_at(first);
  if (is_interpolation_start(first_kind)) return true;
  if (first_kind != SyntaxKind::Ident && first_kind != SyntaxKind::Colon) return false;
  // `is_complete` says that the selector being read could end here, `after_colon` that a
  // pseudo-page name must come next, and `after_comma` that a page name may start. In `toc:left,
  // :first` the page name is complete at `toc`, `left` completes the pseudo-page, the comma resets
  // the state and `first` completes the second selector.
  bool is_complete = first_kind == SyntaxKind::Ident;
  bool after_colon = first_kind == SyntaxKind::Colon;
  bool after_comma = false;
  for (std::size_t i = cursor.next_significant(first);; i = cursor.next_significant(i)) {
    const SyntaxKind kind = cursor.kind_at(i);
    // Tested before the other branches, so whatever follows a colon must be an identifier: `a:`,
    // `a:,` and `::first` all fail here.
    if (after_colon) {
      if (kind != SyntaxKind::Ident) return false;
      after_colon = false;
      is_complete = true;
    } else if (kind == SyntaxKind::Colon) {
      // `is_complete` is left as it was, which does no harm because the next token either
      // completes the pseudo-page or fails the check.
      after_colon = true;
      after_comma = false;
    } else if (kind == SyntaxKind::Comma) {
      if (!is_complete) return false;
      is_complete = false;
      after_comma = true;
    } else if (kind == SyntaxKind::Ident) {
      // A page name is accepted only as the first token or straight after a comma, so `a b` and
      // `:first a` fail.
      if (!after_comma) return false;
      after_comma = false;
      is_complete = true;
    } else if (is_interpolation_start(kind)) {
      return true;
    } else {
      // Any other token ends the loop: a real end passes if the last selector is complete, so `a,`
      // fails, and an unexpected token fails whatever came before it.
      return is_prelude_end(kind) && is_complete;
    }
  }
}

bool keyframes_name_is_valid_at(std::span<const lex::Token> tokens, std::size_t index) {
  const TokenCursor cursor(tokens);
  const std::size_t first = cursor.skip_trivia(index);
  // A name pieced together with interpolations (`fade-#{$i}`, `#{$n}`) is
  // only known once compiled, and so is whatever follows it.
  if (interpolated_run_end(tokens, first, tokens.size())) return true;
  const SyntaxKind kind = cursor.kind_at(first);
  // Less names a keyframes rule with a variable or an escaped string as well
  // (`@keyframes @name`, `@keyframes ~"@{p}-spin"`).
  const bool is_name = kind == SyntaxKind::Ident || kind == SyntaxKind::String ||
                       kind == SyntaxKind::LessVariable || kind == SyntaxKind::LessEscapedString;
  // Exactly one token may make up the name, so `@keyframes a b` fails under this check, while the
  // Sass check below accepts it.
  return is_name && is_prelude_end(cursor.kind_after(first));
}

// Sass passes a keyframes prelude through as written (`$a`, `a b`, `"x" 1`, or
// nothing at all), so only a group left open or an interpolation left open
// or empty makes it invalid.
bool sass_keyframes_prelude_is_valid_at(std::span<const lex::Token> tokens, std::size_t index) {
  const TokenCursor cursor(tokens);
  std::size_t parens = 0;
  std::size_t brackets = 0;
  for (std::size_t i = index; i < tokens.size(); ++i) {
    const SyntaxKind kind = tokens[i].kind;
    if (is_prelude_end(kind)) break;
    if (is_interpolation_start(kind)) {
      const std::optional<std::size_t> end = interpolation_end_index(tokens, i);
      // An interpolation is empty when the first significant token after its start is already its
      // end, as in `#{}`.
      if (!end || cursor.next_significant(i) == *end) return false;
      // Jumps to the closing token and lets the loop step past it. The tokens inside are therefore
      // neither counted as groups nor mistaken for the end of the prelude.
      i = *end;
    } else if (kind == SyntaxKind::LeftParen) {
      ++parens;
    } else if (kind == SyntaxKind::LeftBracket) {
      ++brackets;
    } else if (kind == SyntaxKind::RightParen) {
      if (parens == 0) return false;
      --parens;
    } else if (kind == SyntaxKind::RightBracket) {
      if (brackets == 0) return false;
      --brackets;
    }
  }
  // An empty prelude leaves the loop at once with both counts at 0 and passes.
  return parens == 0 && brackets == 0;
}

// Looks only at how the prelude starts: a source, or a prefix followed by the start of a source.
// What comes after the source is not examined.
bool namespace_prelude_is_valid_at(std::span<const lex::Token> tokens, std::size_t index) {
  const TokenCursor cursor(tokens);
  const std::size_t first = cursor.skip_trivia(index);
  const SyntaxKind kind = cursor.kind_at(first);
  const std::size_t next = cursor.next_significant(first);
  // Here `url(` arrives as an identifier and a separate parenthesis. It must be recognised before
  // the prefix case at the bottom, which would otherwise take `url` for a prefix and look for a
  // source at the `(`.
  if (is_ident_equal_to(tokens, first, "url") && cursor.kind_at(next) == SyntaxKind::LeftParen) {
    return true;
  }
  if (kind == SyntaxKind::String || kind == SyntaxKind::Url || is_interpolation_start(kind)) {
    return true;
  }
  // A prefix before the source; in Less, a variable may give it.
  return (kind == SyntaxKind::Ident || kind == SyntaxKind::CustomPropertyName ||
          kind == SyntaxKind::LessVariable) &&
         Parser::namespace_source_starts_at(tokens, next, cursor.kind_at(next));
}

bool charset_is_valid_at(std::span<const lex::Token> tokens, std::size_t index) {
  const TokenCursor cursor(tokens);
  const std::size_t first = cursor.skip_trivia(index);
  // The string has to be the whole prelude: `"utf-8"` passes, while `"utf-8" x` and an unquoted
  // name fail.
  return cursor.kind_at(first) == SyntaxKind::String && is_prelude_end(cursor.kind_after(first));
}

// Only the first significant token is judged, so an unquoted name of several words such as `Font
// One` passes.
bool family_name_is_valid_at(std::span<const lex::Token> tokens, std::size_t index) {
  const TokenCursor cursor(tokens);
  const SyntaxKind kind = cursor.kind_at(cursor.skip_trivia(index));
  return kind == SyntaxKind::Ident || kind == SyntaxKind::String || is_interpolation_start(kind);
}

// ‘--name query’, where the name may be an interpolation.
bool custom_media_is_valid_at(std::span<const lex::Token> tokens, std::size_t index) {
  const TokenCursor cursor(tokens);
  // A brace does not end this statement's balance test, only a semicolon.
  const auto ends = [](SyntaxKind k) { return is_semicolon_like(k) || closes_enclosing_block(k); };
  if (!parentheses_balance_from(tokens, index, ends)) return false;
  // Trivia is not skipped here, so `index` must be the first significant token. The dispatch bumps
  // trivia before it calls this check.
  const SyntaxKind kind = cursor.kind_at(index);
  std::size_t name_end = index;
  if (is_interpolation_start(kind)) {
    const std::optional<std::size_t> end = interpolation_end_index(tokens, index);
    if (!end) return false;
    name_end = *end;
  } else if (kind != SyntaxKind::CustomPropertyName) {
    return false;
  }
  // The query is searched from the last token of the name, whether that is the single custom
  // property token or the end of an interpolation. With `--narrow` alone there is no query to
  // start and the check fails.
  const std::size_t query = cursor.next_significant(name_end);
  return Parser::media_query_starts_at(tokens, query, cursor.kind_at(query));
}

// The `)` that closes the group of an `@import` layer or supports part at
// `open`; none when the prelude ends inside the group first.
std::optional<std::size_t> import_group_close_index(std::span<const lex::Token> tokens,
                                                    std::size_t open) {
  // Counts only the groups nested inside the one at `open`, which is why the scan starts one token
  // later. In `supports((a) and (b))` the two inner `)` each bring the depth from 1 to 0, and the
  // last one is met at depth 0 and returned.
  std::size_t depth = 0;
  for (std::size_t i = open + 1; i < tokens.size(); ++i) {
    const SyntaxKind kind = tokens[i].kind;
    if (kind == SyntaxKind::LeftParen) {
      ++depth;
    } else if (kind == SyntaxKind::RightParen) {
      if (depth == 0) return i;
      --depth;
    } else if (depth == 0 && is_prelude_terminator(kind)) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// ‘layer’ alone, or ‘layer(a.b)’ with one dotted name.
bool import_layer_is_valid_at(std::span<const lex::Token> tokens, std::size_t keyword) {
  const TokenCursor cursor(tokens);
  const std::size_t open = cursor.next_significant(keyword);
  // A bare `layer` is valid by itself; whatever follows it belongs to the next part of the import.
  if (cursor.kind_at(open) != SyntaxKind::LeftParen) return true;
  const std::optional<std::size_t> close = import_group_close_index(tokens, open);
  if (!close) return false;
  bool expects_name = true;
  // Runs over the tokens strictly inside the parentheses. `a.b` flips `expects_name` to false,
  // true and false and passes. `layer()` skips the loop with the flag still set and fails, and so
  // does `layer(a.)`. A comma is refused, since an import goes into a single layer.
  for (std::size_t i = cursor.next_significant(open); i < *close; i = cursor.next_significant(i)) {
    const SyntaxKind kind = tokens[i].kind;
    if (is_interpolation_start(kind)) return true;
    if (kind == SyntaxKind::Ident && expects_name) {
      expects_name = false;
    } else if (kind == SyntaxKind::Dot && !expects_name) {
      expects_name = true;
    } else {
      return false;
    }
  }
  return !expects_name;
}

// ‘supports(condition)’ with something inside the parentheses.
bool import_supports_is_valid_at(std::span<const lex::Token> tokens, std::size_t keyword) {
  const TokenCursor cursor(tokens);
  const std::size_t open = cursor.next_significant(keyword);
  if (cursor.kind_at(open) != SyntaxKind::LeftParen) return false;
  const std::optional<std::size_t> close = import_group_close_index(tokens, open);
  // `supports()` fails because the first significant token after the opening parenthesis is
  // already the closing one. The condition itself is not checked.
  return close && cursor.next_significant(open) != *close;
}

}  // namespace

// ---------------------------------------------------------------------------
// Dispatch

void Parser::parse_at_rule_prelude(SyntaxKind rule_kind) {
  // The checks run as call arguments, so they look ahead from `pos_` before anything is consumed.
  // Where a case bumps trivia first, its check expects `pos_` on a significant token and the
  // wrapping node starts there. The keyframes, namespace, charset and family name checks cope with
  // leading trivia themselves.
  switch (rule_kind) {
  case SyntaxKind::MediaRule:
    parse_media_query_list();
    return;
  case SyntaxKind::SupportsRule:
    bump_trivia();
    wrap_checked_at_rule_prelude(prelude_is_balanced_at(tokens_, pos_) &&
                                     supports_condition_starts_at(pos_, current()),
                                 SyntaxKind::SupportsCondition, SyntaxKind::BogusSupportsCondition,
                                 diagnostics::INVALID_SUPPORTS);
    return;
  case SyntaxKind::ContainerRule:
    bump_trivia();
    wrap_checked_at_rule_prelude(
        prelude_is_balanced_at(tokens_, pos_) && container_prelude_head_is_valid(tokens_, pos_),
        SyntaxKind::ContainerCondition, SyntaxKind::BogusContainerCondition,
        diagnostics::INVALID_CONTAINER);
    return;
  case SyntaxKind::LayerRule:
    parse_layer_prelude();
    return;
  case SyntaxKind::ScopeRule:
    bump_trivia();
    wrap_checked_at_rule_prelude(
        prelude_is_balanced_at(tokens_, pos_) && scope_range_is_valid_at(tokens_, pos_),
        SyntaxKind::ScopeRange, SyntaxKind::BogusScopeRange, diagnostics::INVALID_SCOPE);
    return;
  case SyntaxKind::KeyframesRule:
    // The two checks differ on purpose: an empty prelude or `a b` passes in the Sass dialects and
    // is reported in the others.
    consume_checked_at_rule_prelude(is_scss_like()
                                        ? sass_keyframes_prelude_is_valid_at(tokens_, pos_)
                                        : keyframes_name_is_valid_at(tokens_, pos_),
                                    diagnostics::INVALID_KEYFRAMES_NAME);
    return;
  case SyntaxKind::PageRule:
    bump_trivia();
    // `@page` without a selector is valid, so it returns before the check, which would reject an
    // empty prelude.
    if (is_prelude_end(current())) return;
    wrap_checked_at_rule_prelude(page_selectors_are_valid_at(tokens_, pos_),
                                 SyntaxKind::AtRulePrelude, SyntaxKind::BogusAtRulePrelude,
                                 diagnostics::INVALID_PAGE);
    return;
  case SyntaxKind::NamespaceRule:
    consume_checked_at_rule_prelude(namespace_prelude_is_valid_at(tokens_, pos_),
                                    diagnostics::INVALID_NAMESPACE);
    return;
  case SyntaxKind::ImportRule:
    parse_import_prelude();
    return;
  case SyntaxKind::CharsetRule:
    consume_checked_at_rule_prelude(charset_is_valid_at(tokens_, pos_),
                                    diagnostics::INVALID_CHARSET);
    return;
  case SyntaxKind::PropertyRule:
    parse_at_rule_name_prelude(SyntaxKind::CustomPropertyName, diagnostics::INVALID_PROPERTY_NAME);
    return;
  case SyntaxKind::CounterStyleRule:
    parse_at_rule_name_prelude(SyntaxKind::Ident, diagnostics::INVALID_COUNTER_STYLE_NAME);
    return;
  case SyntaxKind::FontPaletteValuesRule:
  case SyntaxKind::ColorProfileRule:
  case SyntaxKind::PositionTryRule:
    parse_at_rule_name_prelude(SyntaxKind::CustomPropertyName,
                               diagnostics::INVALID_CUSTOM_PROPERTY_NAME);
    return;
  case SyntaxKind::FontFeatureValuesRule:
    consume_checked_at_rule_prelude(family_name_is_valid_at(tokens_, pos_),
                                    diagnostics::INVALID_FAMILY_NAME);
    return;
  case SyntaxKind::CustomMediaRule:
    bump_trivia();
    wrap_checked_at_rule_prelude(custom_media_is_valid_at(tokens_, pos_), SyntaxKind::AtRulePrelude,
                                 SyntaxKind::BogusAtRulePrelude, diagnostics::INVALID_CUSTOM_MEDIA);
    return;
  case SyntaxKind::FontFaceRule:
  case SyntaxKind::StartingStyleRule:
  case SyntaxKind::PageMarginRule:
  case SyntaxKind::ViewTransitionRule:
  case SyntaxKind::FontFeatureValuesStylisticRule:
  case SyntaxKind::FontFeatureValuesStylesetRule:
  case SyntaxKind::FontFeatureValuesCharacterVariantRule:
  case SyntaxKind::FontFeatureValuesSwashRule:
  case SyntaxKind::FontFeatureValuesOrnamentsRule:
  case SyntaxKind::FontFeatureValuesAnnotationRule:
  case SyntaxKind::FontFeatureValuesHistoricalFormsRule:
    bump_trivia();
    // These rules take no prelude. One that is present is reported but still consumed, so that
    // parsing goes on at the block.
    if (is_prelude_end(current())) return;
    record_diagnostic(diagnostics::UNEXPECTED_PRELUDE);
    consume_at_rule_prelude_tokens();
    return;
  default:
    // IfRule, WhenRule, ElseRule, NestRule and FunctionRule: conditions and
    // signatures that nothing here checks.
    consume_at_rule_prelude_tokens();
    return;
  }
}

void Parser::wrap_at_rule_prelude(SyntaxKind kind) {
  start_node(kind);
  consume_at_rule_prelude_tokens_without_wrapping();
  finish_node();
}

// The caller has already worked out `is_valid`. The diagnostic is recorded while the position is
// still at the start of the prelude, and the tokens are kept either way; only the node kind
// changes.
void Parser::wrap_checked_at_rule_prelude(bool is_valid, SyntaxKind kind, SyntaxKind bogus_kind,
                                          const diagnostics::Entry& diagnostic) {
  if (!is_valid) record_diagnostic(diagnostic);
  wrap_at_rule_prelude(is_valid ? kind : bogus_kind);
}

// The result is not handed on to the consuming call, so a failure shows in the diagnostic and not
// in a bogus kind chosen here.
void Parser::consume_checked_at_rule_prelude(bool is_valid, const diagnostics::Entry& diagnostic) {
  if (!is_valid) record_diagnostic(diagnostic);
  consume_at_rule_prelude_tokens();
}

void Parser::parse_at_rule_name_prelude(SyntaxKind name_kind,
                                        const diagnostics::Entry& diagnostic) {
  if (is_prelude_end(current())) return;
  // Peeks past trivia without consuming it. Only this first token is compared, so tokens after the
  // name are not reported.
  const SyntaxKind kind = kind_at(significant_from(pos_));
  consume_checked_at_rule_prelude(kind == name_kind || is_interpolation_start(kind), diagnostic);
}

// ---------------------------------------------------------------------------
// Media queries

bool Parser::media_query_starts_at(std::span<const lex::Token> tokens, std::size_t index,
                                   SyntaxKind kind) {
  const TokenCursor cursor(tokens);
  // `kind` must be the kind of the token at `index`; both move on together. One `not` or `only` is
  // skipped, so `not (hover)` is judged by its `(`, while `not not (hover)` stops at the second
  // `not` and fails.
  if (kind == SyntaxKind::KeywordNot || kind == SyntaxKind::KeywordOnly) {
    index = cursor.next_significant(index);
    kind = cursor.kind_at(index);
  }
  // A Less variable stands for a whole query, or a part of one (`@phone`,
  // `@phone and (orientation: landscape)`).
  return kind == SyntaxKind::Ident || kind == SyntaxKind::LeftParen ||
         kind == SyntaxKind::LessVariable || is_interpolation_start(kind);
}

void Parser::parse_media_query_list() {
  start_node(SyntaxKind::MediaQueryList);
  // `expects_query` is true at the start and after each comma, and `has_query` becomes true with
  // the first query. For `screen,, print` the first comma is a plain separator, the second finds a
  // query still expected and becomes a bogus query, and `print` is then read normally.
  bool expects_query = true;
  bool has_query = false;
  for (;;) {
    const SyntaxKind kind = current();
    if (kind == SyntaxKind::Comma) {
      if (expects_query) {
        // A leading or doubled comma.
        record_diagnostic(diagnostics::INVALID_MEDIA);
        start_node(SyntaxKind::BogusMediaQuery);
        token_current();
        finish_node();
      } else {
        token_current();
      }
      expects_query = true;
      continue;
    }
    if (is_prelude_end(kind)) {
      // Covers an empty list and a trailing comma as in `screen,`: either gets an empty bogus
      // query, so the missing query has a node in the tree.
      if (!has_query || expects_query) {
        empty_bogus_node(SyntaxKind::BogusMediaQuery, diagnostics::INVALID_MEDIA);
      }
      break;
    }
    // The loop depends on this call consuming at least one token. It does, because commas and
    // prelude ends have been dealt with above and are the only tokens at which it could stop at
    // once.
    parse_media_query();
    has_query = true;
    expects_query = false;
  }
  finish_node();
}

bool Parser::less_lookup_at(std::size_t index) const {
  const SyntaxKind kind = kind_at(index);
  // The name must follow the dot directly: `index + 1` is read without skipping trivia, so `.name`
  // counts as a lookup and `. name` does not.
  return kind == SyntaxKind::Hash ||
         (kind == SyntaxKind::Dot && kind_at(index + 1) == SyntaxKind::Ident);
}

void Parser::parse_media_query() {
  // In Less a lookup into a mixin stands for a whole query as well
  // (`#ns.breakpoint(small)[@max]`).
  const bool is_less_lookup =
      dialect_ == StyleDialect::Less && less_lookup_at(significant_from(pos_));
  // A lookup skips the validity check, which would reject it because it starts with neither an
  // identifier, a parenthesis, a variable nor an interpolation.
  const bool is_valid = is_less_lookup || media_query_is_valid_at(tokens_, pos_);
  if (!is_valid) record_diagnostic(diagnostics::INVALID_MEDIA);
  start_node(is_valid ? SyntaxKind::MediaQuery : SyntaxKind::BogusMediaQuery);
  // The groups of a lookup are its arguments, no media features.
  syntax_helpers::BracketDepth depth;
  while (!at_end()) {
    const SyntaxKind kind = current();
    // The depth matters only for lookups, where the comma in `#ns.size(a, b)[@max]` must not split
    // the query. In other queries the depth is never stepped, and the commas inside parentheses
    // are left to the group parser.
    if (ends_statement(kind) || (kind == SyntaxKind::Comma && depth.is_top_level())) break;
    if (is_less_lookup) {
      depth.step(kind);
      token_current();
    } else if (kind == SyntaxKind::LeftParen) {
      parse_balanced_parenthesized_prelude_until(SyntaxKind::MediaFeature, MEDIA_QUERY_GROUP_STOPS);
    } else if (is_interpolation_start(kind)) {
      parse_interpolation(MEDIA_QUERY_GROUP_STOPS);
    } else {
      token_current();
    }
  }
  finish_node();
}

// ---------------------------------------------------------------------------
// Conditions

bool Parser::supports_condition_starts_at(std::size_t index, SyntaxKind kind) const {
  // `not` may arrive as its own keyword kind or as a plain identifier, so both are tested. Being a
  // loop, it also steps over repeated ones, unlike media_query_starts_at, which skips only one.
  while (kind == SyntaxKind::KeywordNot || is_ident_equal_to(tokens_, index, "not")) {
    index = significant_from(index + 1);
    kind = kind_at(index);
  }
  if (kind == SyntaxKind::LeftParen || is_interpolation_start(kind)) return true;
  // A condition function such as ‘selector(’.
  return kind == SyntaxKind::Ident && kind_at(significant_from(index + 1)) == SyntaxKind::LeftParen;
}

// Says only whether a condition can begin at `index`, with `kind` being the kind of that token. A
// bare identifier is not enough; it must be followed by `(`, which is what tells a condition
// function from a container name.
bool Parser::container_condition_starts_at(std::span<const lex::Token> tokens, std::size_t index,
                                           SyntaxKind kind) {
  if (kind == SyntaxKind::LeftParen || kind == SyntaxKind::KeywordNot ||
      is_interpolation_start(kind)) {
    return true;
  }
  return kind == SyntaxKind::Ident &&
         TokenCursor(tokens).kind_after(index) == SyntaxKind::LeftParen;
}

// ---------------------------------------------------------------------------
// Layers

void Parser::parse_layer_prelude() {
  bump_trivia();
  const SyntaxKind kind = current();
  // The block of an anonymous layer.
  if (kind == SyntaxKind::LeftBrace || kind == SyntaxKind::SassIndent) return;
  // The block case above has to be tested first, since the start of a block ends a prelude too.
  // What remains here is a rule such as `@layer;`, with neither a name nor a block.
  if (is_prelude_end(kind)) {
    empty_bogus_node(SyntaxKind::BogusLayerName, diagnostics::INVALID_LAYER);
    return;
  }
  wrap_checked_at_rule_prelude(layer_names_are_valid_at(tokens_, pos_), SyntaxKind::LayerName,
                               SyntaxKind::BogusLayerName, diagnostics::INVALID_LAYER);
}

// ---------------------------------------------------------------------------
// Imports

void Parser::parse_import_prelude() {
  // Reads in a fixed order: Less options, the source, further Sass sources, then the layer,
  // supports and media parts. For `@import "a" layer(x) supports(display: grid) screen;` the tail
  // loop runs three times and the last round hands `screen` to the media query list.
  bump_trivia();
  if (dialect_ == StyleDialect::Less && at(SyntaxKind::LeftParen)) {
    // The import options, ‘(reference)’.
    start_node(SyntaxKind::AtRulePrelude);
    parse_balanced_parenthesized_prelude_until(std::nullopt, PRELUDE_GROUP_STOPS);
    finish_node();
    bump_trivia();
  }

  const SyntaxKind kind = current();
  if (is_interpolation_start(kind)) {
    parse_interpolation(PRELUDE_GROUP_STOPS);
  } else if (is_ident_equal_to(tokens_, pos_, "url") &&
             kind_at(pos_ + 1) == SyntaxKind::LeftParen) {
    // This form and the single Url token handled by bump_import_source_token both end up in a
    // UrlValue node, so consumers meet one shape for either.
    start_node(SyntaxKind::UrlValue);
    parse_function_call(PRELUDE_GROUP_STOPS);
    finish_node();
  } else if (kind == SyntaxKind::String || kind == SyntaxKind::Url) {
    bump_import_source_token();
  } else {
    // Without a source the parts after it can't be placed, so all that is left of the prelude goes
    // into one bogus node and the tail is not parsed.
    record_diagnostic(diagnostics::INVALID_IMPORT_SOURCE);
    wrap_at_rule_prelude(SyntaxKind::BogusAtRulePrelude);
    return;
  }
  // Sass imports several files in one rule (`@import 'a', 'b';`); read as a
  // media query list, the second source would be reported as invalid.
  while (is_scss_like()) {
    // Looks ahead without consuming, and commits only when a source really follows the comma.
    // Otherwise the position stays before the comma, and the media query list below reports it as
    // a leading comma.
    const std::size_t comma = significant_from(pos_);
    if (kind_at(comma) != SyntaxKind::Comma) break;
    const std::size_t source = significant_from(comma + 1);
    if (kind_at(source) != SyntaxKind::String && kind_at(source) != SyntaxKind::Url) break;
    while (pos_ < source) token_current();
    bump_import_source_token();
  }

  // Each round consumes at least the `layer` or `supports` keyword, so the loop moves forward. The
  // media query list reads up to the end of the prelude, which is why it has to come last and
  // returns.
  for (;;) {
    bump_trivia();
    if (is_prelude_end(current())) return;
    if (is_ident_equal_to(tokens_, pos_, "layer")) {
      parse_import_tail_part(import_layer_is_valid_at(tokens_, pos_), SyntaxKind::LayerName,
                             SyntaxKind::BogusLayerName, diagnostics::INVALID_IMPORT_LAYER);
    } else if (is_ident_equal_to(tokens_, pos_, "supports")) {
      parse_import_tail_part(import_supports_is_valid_at(tokens_, pos_),
                             SyntaxKind::SupportsCondition, SyntaxKind::BogusSupportsCondition,
                             diagnostics::INVALID_IMPORT_SUPPORTS);
    } else {
      parse_media_query_list();
      return;
    }
  }
}

void Parser::bump_import_source_token() {
  if (at(SyntaxKind::Url)) {
    start_node(SyntaxKind::UrlValue);
    token_current();
    finish_node();
  } else {
    token_current();
  }
}

// `is_valid` comes from a lookahead made at the keyword, so the caller must evaluate it before
// this consumes anything. An invalid part keeps its tokens under the bogus kind, and the tail loop
// goes on after it.
void Parser::parse_import_tail_part(bool is_valid, SyntaxKind kind, SyntaxKind bogus_kind,
                                    const diagnostics::Entry& diagnostic) {
  if (!is_valid) record_diagnostic(diagnostic);
  start_node(is_valid ? kind : bogus_kind);
  token_current();  // the keyword
  // A group after white space is not the keyword's: it starts the media
  // query list.
  if (at(SyntaxKind::LeftParen)) {
    parse_balanced_parenthesized_prelude_until(std::nullopt, PRELUDE_GROUP_STOPS);
  }
  finish_node();
}

}  // namespace zavel_parser::parse
