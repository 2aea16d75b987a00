/*
 * Turns the text of a CSS source into records of its "@function --name(…)" rules. The text is
 * lexed once, the token list is walked for at-keywords, and for each rule the parenthesised range,
 * the header after it and the body go to one collector each. Those collectors rest on small
 * helpers that take token indices and report a miss either as none or as the end of the range.
 * Tokens refer to the source by byte offset, so a text and a token list passed together must
 * belong to each other, and the text must stay alive while its tokens are in use.
 */
#include "zavel-scss-eval/src/native_css/functions.hpp"

#include "zavel-abstract-value/src/registered_property.hpp"
#include "zavel-syntax/src/keyword.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace zavel_scss_eval::native_css::functions {

using zavel_parser::lex::Token;
using zavel_syntax::SyntaxKind;
namespace registered_property = zavel_abstract_value::registered_property;

namespace {

// Compares the text only; the callers test the token's kind themselves, as "@function" is an
// at-keyword while "returns" and "result" are identifiers.
bool is_keyword(const Token& token, std::string_view keyword) {
  return zavel_syntax::keyword::CssKeywordText(token.text()).equals(keyword);
}

// Depths of the three bracket kinds; a closing bracket never takes its own
// below zero, so a stray one cannot hide the delimiters after it.
struct BracketDepths {
  std::size_t parentheses = 0;
  std::size_t braces = 0;
  std::size_t brackets = 0;

  void step(SyntaxKind kind) {
    // Depths are unsigned: taking one from zero would wrap to a huge number, and at_top() would
    // stay false for the rest of the scan.
    const auto lower = [](std::size_t& depth) { depth -= depth > 0 ? 1 : 0; };
    switch (kind) {
    case SyntaxKind::LeftParen:
      ++parentheses;
      break;
    case SyntaxKind::RightParen:
      lower(parentheses);
      break;
    case SyntaxKind::LeftBrace:
      ++braces;
      break;
    case SyntaxKind::RightBrace:
      lower(braces);
      break;
    case SyntaxKind::LeftBracket:
      ++brackets;
      break;
    case SyntaxKind::RightBracket:
      lower(brackets);
      break;
    default:
      break;
    }
  }
  // The kinds are counted apart, so a mismatched closer does not balance an opener: after "[ )"
  // the bracket depth is still 1 and this is false.
  bool at_top() const { return parentheses == 0 && braces == 0 && brackets == 0; }
};

// The lexer gives the ";" between the branches of an if() a kind of its own.
bool is_delimiter(SyntaxKind kind, SyntaxKind delimiter) {
  // The widening goes one way: a search for Semicolon accepts both kinds, any other delimiter only
  // itself.
  return kind == delimiter ||
         (delimiter == SyntaxKind::Semicolon && kind == SyntaxKind::IfBranchSemicolon);
}

// Copies the view so that the record does not depend on the source text; none stays none and is
// not turned into an empty string.
std::optional<std::string> owned(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return std::string(*text);
}

}  // namespace

std::vector<Token> lex_css(std::string_view text) {
  zavel_parser::lex::Tokenizer<> tokenizer(text, zavel_syntax::StyleDialect::Css);
  tokenizer.tokenize();
  return tokenizer.take_tokens();
}

// A `from` already past the end comes back unchanged, so callers compare the result with `>=` and
// not `==`.
std::size_t next_non_trivia(Tokens tokens, std::size_t from) {
  while (from < tokens.size() && zavel_syntax::is_trivia(tokens[from].kind)) ++from;
  return from;
}

std::optional<std::size_t> matching_close_index(Tokens tokens, std::size_t open) {
  if (open >= tokens.size()) return std::nullopt;
  const SyntaxKind opening = tokens[open].kind;
  SyntaxKind closing = SyntaxKind::RightParen;
  if (opening == SyntaxKind::LeftBrace) {
    closing = SyntaxKind::RightBrace;
  } else if (opening != SyntaxKind::LeftParen) {
    return std::nullopt;
  }
  // The loop starts on the opening bracket itself, so depth is 1 before a closer can be met and
  // never drops below zero. In "(a(b))" it goes 1, 2, 1, 0, and the last ")" is the match.
  // Brackets of other kinds are passed over, whether or not they balance.
  std::size_t depth = 0;
  for (std::size_t at = open; at < tokens.size(); ++at) {
    if (tokens[at].kind == opening) ++depth;
    if (tokens[at].kind == closing && --depth == 0) return at;
  }
  return std::nullopt;
}

std::optional<std::string_view> block_inner_source(std::string_view text, Tokens tokens,
                                                   std::size_t open, std::size_t close) {
  if (open >= tokens.size() || close >= tokens.size()) return std::nullopt;
  const uint32_t start = tokens[open].range.end;
  const uint32_t end = tokens[close].range.start;
  // Both checks must come before the subtraction, which is unsigned. An empty block "{}" has start
  // equal to end and gives an empty view, not none.
  if (end < start || end > text.size()) return std::nullopt;
  return text.substr(start, end - start);
}

// Depths start at zero at `from`, so brackets opened before it do not count. In "a, f(b, c), d"
// the comma after "b" is seen at parenthesis depth 1 and skipped, so successive calls stop at the
// commas after "a" and after ")".
std::size_t next_top_level_delimiter(Tokens tokens, std::size_t from, std::size_t to,
                                     SyntaxKind delimiter) {
  to = std::min(to, tokens.size());
  BracketDepths depths;
  for (std::size_t at = from; at < to; ++at) {
    if (is_delimiter(tokens[at].kind, delimiter) && depths.at_top()) return at;
    depths.step(tokens[at].kind);
  }
  return to;
}

std::vector<TokenRange> split_top_level_ranges(Tokens tokens, std::size_t from, std::size_t to,
                                               SyntaxKind delimiter) {
  std::vector<TokenRange> ranges;
  for_each_top_level_range(tokens, from, to, delimiter, [&](std::size_t first, std::size_t end) {
    ranges.emplace_back(first, end);
  });
  return ranges;
}

// No bracket depth is kept: the first token of a listed kind ends the scan wherever it stands, so
// callers start past any parentheses they have already matched. The ";" between if() branches has
// another kind and is passed over.
std::optional<std::size_t> next_statement_end_index(Tokens tokens, std::size_t from) {
  for (std::size_t at = from; at < tokens.size(); ++at) {
    const SyntaxKind kind = tokens[at].kind;
    if (kind == SyntaxKind::Semicolon || kind == SyntaxKind::LeftBrace ||
        kind == SyntaxKind::SassOptionalSemicolon) {
      return at;
    }
  }
  return std::nullopt;
}

// Matches the exact kind, so unlike next_top_level_delimiter a search for Semicolon does not stop
// at the ";" between if() branches.
std::size_t first_top_level_index(Tokens tokens, std::size_t from, std::size_t to,
                                  SyntaxKind kind) {
  to = std::min(to, tokens.size());
  BracketDepths depths;
  for (std::size_t at = from; at < to; ++at) {
    // The test comes before the step so that a bracket can itself be searched for: a "}" closing a
    // block opened inside the range is seen at depth 1 and skipped, while one closing an outer
    // block is seen at depth 0 and found.
    if (tokens[at].kind == kind && depths.at_top()) return at;
    depths.step(tokens[at].kind);
  }
  return to;
}

std::vector<ZavelScssEvalNativeCssFunctionParameterV0>
collect_native_css_function_parameters(std::string_view text, Tokens tokens, std::size_t first,
                                       std::size_t end) {
  std::vector<ZavelScssEvalNativeCssFunctionParameterV0> parameters;
  for_each_top_level_range(
      tokens, first, end, SyntaxKind::Comma, [&](std::size_t start, std::size_t stop) {
        auto parameter = registered_property::split_native_css_function_parameter(
            text, tokens.data(), tokens.size(), start, stop);
        if (parameter) parameters.push_back(std::move(*parameter));
      });
  return parameters;
}

std::optional<std::string_view> collect_native_css_function_return_syntax(std::string_view text,
                                                                          Tokens tokens,
                                                                          std::size_t close,
                                                                          std::size_t open) {
  // Only the first top-level "returns" counts, and everything from there to the "{" is its syntax,
  // a second "returns" included. With nothing after the keyword the search still ends here.
  BracketDepths depths;
  for (std::size_t at = close + 1; at < open && at < tokens.size(); ++at) {
    if (depths.at_top() && tokens[at].kind == SyntaxKind::Ident &&
        is_keyword(tokens[at], "returns"))
      return registered_property::trimmed_source_between_tokens(text, tokens.data(), tokens.size(),
                                                                at + 1, open);
    depths.step(tokens[at].kind);
  }
  return std::nullopt;
}

std::vector<ZavelScssEvalNativeCssFunctionResultV0>
collect_native_css_function_results(std::string_view text, Tokens tokens, std::size_t open,
                                    std::size_t close) {
  std::vector<ZavelScssEvalNativeCssFunctionResultV0> results;
  close = std::min(close, tokens.size());
  // Goes token by token without tracking depth, which is how results inside nested blocks are
  // found. Trivia may stand between "result" and its ":".
  std::size_t at = open + 1;
  while (at < close) {
    const Token& token = tokens[at];
    const std::size_t colon = next_non_trivia(tokens, at + 1);
    if (token.kind != SyntaxKind::Ident || !is_keyword(token, "result") || colon >= close ||
        tokens[colon].kind != SyntaxKind::Colon) {
      ++at;
      continue;
    }
    // The value ends at its statement's end, or at the "}" of a nested
    // block it is the last statement of, which is no part of it.
    std::size_t end = close;
    // Each pass searches only up to the `end` of the pass before, so the three passes leave the
    // nearest of the three terminators, or `close` if there is none. In a nested "{ result: 1px }"
    // the "}" is the nearest. An if() in the value is kept whole, since its branch separators are
    // of another kind.
    for (const SyntaxKind kind :
         {SyntaxKind::Semicolon, SyntaxKind::SassOptionalSemicolon, SyntaxKind::RightBrace})
      end = first_top_level_index(tokens, colon + 1, end, kind);
    const auto value = registered_property::trimmed_source_between_tokens(
        text, tokens.data(), tokens.size(), colon + 1, end);
    if (value) {
      // The spans cover the value without the trivia around it. The walk back needs no bound of
      // its own, because it stops at the ":" at the latest.
      const std::size_t first = next_non_trivia(tokens, colon + 1);
      std::size_t last = end;
      while (zavel_syntax::is_trivia(tokens[last - 1].kind)) --last;
      results.push_back({.value = std::string(*value),
                         .source_span_start = tokens[first].range.start,
                         .source_span_end = tokens[last - 1].range.end});
    }
    // Resumes after the terminator, so a "result" inside the value just read starts no second
    // record. When the value ran to `close`, this ends the loop.
    at = end + 1;
  }
  return results;
}

std::optional<ZavelScssEvalNativeCssFunctionV0>
collect_native_css_function(std::string_view text, Tokens tokens, std::size_t at) {
  const std::size_t name = next_non_trivia(tokens, at + 1);
  // The dashed name separates these rules from other "@function" rules, such as those of Sass,
  // whose names need no dashes.
  if (name >= tokens.size() || !tokens[name].text().starts_with("--")) return std::nullopt;
  const std::size_t open_paren = next_non_trivia(tokens, name + 1);
  if (open_paren >= tokens.size() || tokens[open_paren].kind != SyntaxKind::LeftParen)
    return std::nullopt;
  const std::optional<std::size_t> close_paren = matching_close_index(tokens, open_paren);
  if (!close_paren) return std::nullopt;
  // The search starts after the ")" so that nothing in the parameter list can end it. Meeting a
  // ";" before the "{" means that the rule has no body.
  const std::optional<std::size_t> open_brace = next_statement_end_index(tokens, *close_paren + 1);
  if (!open_brace || tokens[*open_brace].kind != SyntaxKind::LeftBrace) return std::nullopt;
  // With an unclosed body both brace indices are the same, so the results collector gets an empty
  // range and the span ends with the "{".
  const std::size_t close_brace = matching_close_index(tokens, *open_brace).value_or(*open_brace);
  const std::optional<std::string_view> return_syntax =
      collect_native_css_function_return_syntax(text, tokens, *close_paren, *open_brace);
  ZavelScssEvalNativeCssFunctionV0 function{
      .name = std::string(tokens[name].text()),
      .source_span_start = tokens[at].range.start,
      .source_span_end = tokens[close_brace].range.end,
      .name_span_start = tokens[name].range.start,
      .name_span_end = tokens[name].range.end,
      .return_syntax_source = owned(return_syntax),
      .parameters =
          collect_native_css_function_parameters(text, tokens, open_paren + 1, *close_paren),
      .results = collect_native_css_function_results(text, tokens, *open_brace, close_brace),
  };
  if (return_syntax)
    function.return_syntax =
        registered_property::parse_registered_property_syntax_v0(*return_syntax);
  return function;
}

std::vector<ZavelScssEvalNativeCssFunctionV0> collect_native_css_functions(std::string_view text,
                                                                           Tokens tokens) {
  std::vector<ZavelScssEvalNativeCssFunctionV0> functions;
  // Moves on by one token even after a declaration is found, so a "@function" inside its body is
  // visited as well.
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    if (tokens[at].kind != SyntaxKind::AtKeyword || !is_keyword(tokens[at], "@function")) continue;
    if (auto function = collect_native_css_function(text, tokens, at))
      functions.push_back(std::move(*function));
  }
  return functions;
}

std::optional<ZavelScssEvalNativeCssFunctionSurfaceV0>
summarize_native_css_function_surface(std::string_view text, zavel_syntax::StyleDialect dialect) {
  // None means that the dialect does not apply; a CSS source without declarations gives a surface
  // with an empty list.
  if (dialect != zavel_syntax::StyleDialect::Css) return std::nullopt;
  const std::vector<Token> tokens = lex_css(text);
  return ZavelScssEvalNativeCssFunctionSurfaceV0{.functions =
                                                     collect_native_css_functions(text, tokens)};
}

}  // namespace zavel_scss_eval::native_css::functions
