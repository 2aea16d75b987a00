/*
 * Collects the calls of declared functions and the includes of declared mixins from a token list,
 * with byte offsets into the source text. Both collectors first build a set of canonical declared
 * names, then walk the tokens once and cut argument texts out of the source between matched
 * parentheses. The token ranges must therefore belong to the very source passed in. A third
 * function builds on the call collector and compares a mixin's body with its rendered text to find
 * the functions that no longer appear there.
 */
#include "zavel-scss-eval/src/scss/scss_calls.hpp"

#include "zavel-scss-eval/src/scss/scss_callable_dependencies.hpp"
#include "zavel-scss-eval/src/static_stylesheet/tokens.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variables.hpp"
#include "zavel-syntax/src/keyword.hpp"

#include <algorithm>
#include <unordered_set>

namespace zavel_scss_eval::static_stylesheet::scss_calls {

using zavel_parser::lex::Token;
using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::CssKeywordText;

namespace {

std::string canonical_callable(std::string_view name) {
  return static_stylesheet::variables::canonical_scss_callable_name(name);
}

// Orders by start and breaks ties by end; entries with equal spans keep the order in which they
// were found.
template <class Call> void sort_by_span(std::vector<Call>& calls) {
  std::ranges::stable_sort(calls, [](const Call& a, const Call& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
}

}  // namespace

std::optional<std::vector<StaticScssFunctionCall>> collect_static_scss_function_calls(
    std::string_view source, std::span<const Token> tokens,
    std::span<const scss_declarations::StaticScssFunctionDeclaration> functions) {
  std::unordered_set<std::string> names;
  for (const auto& function : functions) {
    names.insert(canonical_callable(function.name));
  }
  // A function's header (its name and parameters) is no call; headers are
  // in source order and do not overlap, so one cursor passes them.
  std::vector<std::pair<std::size_t, std::size_t>> headers;
  // One range per function, from its keyword to the end of its block opener. A call written in a
  // parameter's default value lies in that range too and is not collected.
  headers.reserve(functions.size());
  for (const auto& function : functions) headers.emplace_back(function.start, function.body_start);
  std::ranges::sort(headers);
  std::size_t header = 0;
  std::vector<StaticScssFunctionCall> calls;
  // Without declared functions nothing can match, so the answer is an empty list, even for tokens
  // with unbalanced parentheses.
  if (names.empty()) return calls;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    const Token& token = tokens[at];
    if (token.kind != SyntaxKind::Ident) continue;
    const std::size_t start = token.range.start;
    while (header < headers.size() && headers[header].second <= start) ++header;
    // The range is half open: with a header from 0 to 20, an identifier at 10 is passed over,
    // while one at 20 already belongs to the body and is looked at.
    if (header < headers.size() && headers[header].first <= start &&
        start < headers[header].second) {
      continue;
    }
    if (!names.contains(canonical_callable(token.text()))) {
      continue;
    }
    const std::size_t open = tokens::static_stylesheet_skip_trivia_tokens(tokens, at + 1);
    // A declared name without an argument list is an ordinary word, as in a value that happens to
    // use the same identifier.
    if (open >= tokens.size() || tokens[open].kind != SyntaxKind::LeftParen) continue;
    const std::optional<std::size_t> close = tokens::static_stylesheet_matching_token_index(
        tokens, open, SyntaxKind::LeftParen, SyntaxKind::RightParen);
    if (!close) return std::nullopt;
    const std::size_t inside_start = tokens[open].range.end;
    const std::size_t inside_end = tokens[*close].range.start;
    // Keeps the `substr` below within bounds: its length would wrap around if the end came before
    // the start, and its start could lie past the source.
    if (inside_end < inside_start || inside_end > source.size()) return std::nullopt;
    auto arguments = scss_arguments::split_static_scss_function_arguments(
        source.substr(inside_start, inside_end - inside_start));
    if (!arguments) return std::nullopt;
    // The walk goes on right after the identifier, not after the closing parenthesis, so calls
    // among the arguments get entries of their own: "f(g(1))" yields both `f` and `g`.
    calls.push_back({.name = std::string(token.text()),
                     .arguments = std::move(*arguments),
                     .start = start,
                     .end = tokens[*close].range.end});
  }
  sort_by_span(calls);
  return calls;
}

std::optional<std::set<std::string, std::less<>>>
collect_static_scss_resolved_function_names_in_mixin_body(
    std::string_view source, std::span<const Token> tokens,
    std::span<const scss_declarations::StaticScssFunctionDeclaration> functions,
    const scss_declarations::StaticScssMixinDeclaration& mixin, std::string_view rendered) {
  // The body's tokens alone: a rendering per include must not cost a scan of
  // the whole stylesheet.
  const auto calls = collect_static_scss_function_calls(
      source, tokens::static_stylesheet_tokens_between(tokens, mixin.body_start, mixin.body_end),
      functions);
  if (!calls) return std::nullopt;
  std::set<std::string, std::less<>> folded;
  for (const StaticScssFunctionCall& call : *calls) {
    // Holds the result to calls that start in the body itself, whatever the token slice contains
    // at its edges.
    if (call.start < mixin.body_start || call.start >= mixin.body_end) continue;
    // The comparison is by name, not by single call: if the body calls a function twice and the
    // rendering still calls it once, the function is not listed.
    if (!scss_callable_dependencies::static_scss_function_value_contains_callable_to(rendered,
                                                                                     call.name)) {
      folded.insert(canonical_callable(call.name));
    }
  }
  return folded;
}

std::optional<std::vector<StaticScssMixinIncludeCall>>
collect_static_scss_mixin_include_calls_with_options(
    std::string_view source, zavel_syntax::StyleDialect dialect, std::span<const Token> tokens,
    std::span<const scss_declarations::StaticScssMixinDeclaration> mixins,
    bool indented_content_blocks) {
  std::unordered_set<std::string> declared;
  for (const auto& mixin : mixins) declared.insert(canonical_callable(mixin.name));
  const bool sass = dialect == zavel_syntax::StyleDialect::Sass;
  const SyntaxKind opener = sass ? SyntaxKind::SassIndent : SyntaxKind::LeftBrace;
  const SyntaxKind closer = sass ? SyntaxKind::SassDedent : SyntaxKind::RightBrace;
  // SCSS always allows a content block; the indented syntax only when the caller asks for it.
  const bool blocks = !sass || indented_content_blocks;
  const auto next = [&](std::size_t index) {
    return tokens::static_stylesheet_skip_trivia_tokens(tokens, index);
  };
  // The bytes strictly between two delimiter tokens. None when they are out of order or reach past
  // the source, so that callers can cut the text without further checks.
  const auto inside =
      [&](std::size_t open,
          std::size_t close) -> std::optional<declarations::StaticStylesheetByteRange> {
    const std::size_t start = tokens[open].range.end;
    const std::size_t end = tokens[close].range.start;
    if (end < start || end > source.size()) return std::nullopt;
    return declarations::StaticStylesheetByteRange{.start = start, .end = end};
  };
  std::vector<StaticScssMixinIncludeCall> includes;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    // Sass reads its at-rules case-sensitively: "@INCLUDE" is a CSS at-rule.
    if (tokens[at].kind != SyntaxKind::AtKeyword || tokens[at].text() != "@include") {
      continue;
    }
    const std::size_t name = next(at + 1);
    if (name >= tokens.size()) return std::nullopt;
    // Only the keyword has been consumed here, so the walk continues into the block of an
    // undeclared mixin, and includes of declared mixins inside it are still collected.
    if (tokens[name].kind != SyntaxKind::Ident ||
        !declared.contains(canonical_callable(tokens[name].text()))) {
      continue;
    }
    StaticScssMixinIncludeCall include{.name = std::string(tokens[name].text()),
                                       .start = tokens[at].range.start};
    std::size_t cursor = next(name + 1);
    if (cursor >= tokens.size()) return std::nullopt;
    if (tokens[cursor].kind == SyntaxKind::LeftParen) {
      const auto close = tokens::static_stylesheet_matching_token_index(
          tokens, cursor, SyntaxKind::LeftParen, SyntaxKind::RightParen);
      if (!close) return std::nullopt;
      const auto span = inside(cursor, *close);
      if (!span) return std::nullopt;
      auto arguments = scss_arguments::split_static_scss_function_arguments(
          source.substr(span->start, span->end - span->start));
      if (!arguments) return std::nullopt;
      include.arguments = std::move(*arguments);
      cursor = next(*close + 1);
      // An include needs something after its argument list, either a clause, a block or a
      // statement end; running out of tokens here breaks the collection.
      if (cursor >= tokens.size()) return std::nullopt;
    }
    if (tokens[cursor].kind == SyntaxKind::Ident && tokens[cursor].text() == "using") {
      const std::size_t open = next(cursor + 1);
      // The word `using` without a parenthesised list is another shape, so this include is dropped
      // and the walk goes on.
      if (open >= tokens.size() || tokens[open].kind != SyntaxKind::LeftParen) continue;
      const auto close = tokens::static_stylesheet_matching_token_index(
          tokens, open, SyntaxKind::LeftParen, SyntaxKind::RightParen);
      if (!close) return std::nullopt;
      auto parameters =
          scss_arguments::collect_static_scss_content_parameters(source, tokens, open + 1, *close);
      if (!parameters) return std::nullopt;
      include.content_parameters = std::move(*parameters);
      include.using_span = inside(open, *close);
      if (!include.using_span) return std::nullopt;
      // The cursor may now be past the last token; the block test checks for that before it reads,
      // and the check after it turns it into none.
      cursor = next(*close + 1);
    }
    if (blocks && cursor < tokens.size() && tokens[cursor].kind == opener) {
      const auto close =
          tokens::static_stylesheet_matching_token_index(tokens, cursor, opener, closer);
      if (!close) return std::nullopt;
      include.content_span = inside(cursor, *close);
      if (!include.content_span) return std::nullopt;
      include.content = std::string(source.substr(
          include.content_span->start, include.content_span->end - include.content_span->start));
      include.end = tokens[*close].range.end;
      includes.push_back(std::move(include));
      // Jumps to the closer, which keeps includes nested in the content block out of the list. The
      // loop's own increment then moves past the closer.
      at = *close;
      continue;
    }
    if (cursor >= tokens.size()) return std::nullopt;
    const SyntaxKind kind = tokens[cursor].kind;
    // In the indented syntax a dedent or an optional semicolon ends the include. An indent does so
    // only when content blocks are off, and then `end` is the end of that indent token and the
    // block's text is not recorded.
    const bool ends_statement =
        sass ? kind == SyntaxKind::SassDedent || kind == SyntaxKind::SassOptionalSemicolon ||
                   (kind == SyntaxKind::SassIndent && !indented_content_blocks)
             : kind == SyntaxKind::Semicolon;
    if (!ends_statement) continue;
    include.end = tokens[cursor].range.end;
    includes.push_back(std::move(include));
    at = cursor;
  }
  sort_by_span(includes);
  return includes;
}

}  // namespace zavel_scss_eval::static_stylesheet::scss_calls
