/*
 * Flattens the tokens of a function body into a list of its returns, each carrying the condition
 * and the loops it stands under. One walk recurses into the blocks of `@if`, `@else` and loops;
 * loop headers are handed down on the way in, while conditions are joined on the way out, the
 * outermost leftmost. Block partners are found once at the start and shared by all levels. A block
 * or return that cannot be read makes the whole result none. Whether the collected texts are fit
 * for use is a separate check that the collection does not run itself.
 */
#include "zavel-scss-eval/src/scss/scss_return_clauses.hpp"

#include "zavel-scss-eval/src/static_stylesheet/arguments.hpp"
#include "zavel-scss-eval/src/static_stylesheet/tokens.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"

namespace zavel_scss_eval::static_stylesheet::scss_return_clauses {

namespace {

using zavel_parser::lex::Token;
using zavel_syntax::SyntaxKind;
using zavel_syntax::utf8::trim_white_space;

// `None` also covers at-keywords not listed here; the walk steps over those one token at a time.
enum class ControlKeyword : uint8_t { None, If, Else, Loop, Return };

ControlKeyword control_keyword(const Token& token) {
  if (token.kind != SyntaxKind::AtKeyword) return ControlKeyword::None;
  const zavel_syntax::keyword::CssKeywordText text(token.text());
  if (text.equals("@return")) return ControlKeyword::Return;
  if (text.equals("@if")) return ControlKeyword::If;
  if (text.equals("@else")) return ControlKeyword::Else;
  if (text.equals("@for") || text.equals("@each") || text.equals("@while")) {
    return ControlKeyword::Loop;
  }
  return ControlKeyword::None;
}

std::string_view source_between(std::string_view source, std::size_t start, std::size_t end) {
  // Positions that are reversed or past the end give an empty text, where `substr` could throw.
  // For a return this ends as an empty expression, which fails the collection.
  if (end < start || end > source.size()) return {};
  return source.substr(start, end - start);
}

// "not (p1) and not (p2) ...", then `last` when given.
std::string negated_chain(const std::vector<std::string>& chain, const std::string* last) {
  // For a chain of "$a" and "$b" without `last` this gives "not ($a) and not ($b)". An empty chain
  // without `last` would give an empty text, so the plain "@else" case rules that out beforehand.
  std::string text;
  for (const std::string& pending : chain) {
    if (!text.empty()) text += " and ";
    text += "not (" + pending + ")";
  }
  if (last != nullptr) {
    if (!text.empty()) text += " and ";
    text += *last;
  }
  return text;
}

using Block = std::tuple<std::string, std::size_t, std::size_t>;

// The header and block of the control keyword at `keyword`, the opener's
// closer given by `closer_of(opener index)`.
template <class CloserOf>
std::optional<Block> control_block(std::string_view source, std::span<const Token> tokens,
                                   std::size_t keyword, std::size_t end, CloserOf closer_of) {
  if (keyword >= tokens.size()) return std::nullopt;
  // The first opener after the keyword decides. If its closer is missing or not before `end`, the
  // result is none and no later opener is tried.
  for (std::size_t at = keyword + 1; at < end && at < tokens.size(); ++at) {
    const SyntaxKind kind = tokens[at].kind;
    if (kind != SyntaxKind::LeftBrace && kind != SyntaxKind::SassIndent) continue;
    const std::optional<std::size_t> closer = closer_of(at);
    if (!closer || *closer >= end) return std::nullopt;
    // For "@if $a > 1 {" the header is "$a > 1".
    const std::string_view header =
        trim_white_space(source_between(source, tokens[keyword].range.end, tokens[at].range.start));
    return Block{std::string(header), at, *closer};
  }
  return std::nullopt;
}

// What one collection reads besides the range: the partners of its blocks,
// found once, from token `first` on.
struct Body {
  std::string_view source;
  std::span<const Token> tokens;
  // Stays at the start of the whole collection, while the `first` of the recursive walk moves
  // inward with each block.
  std::size_t first = 0;
  std::vector<std::size_t> partners;

  std::optional<Block> block(std::size_t keyword, std::size_t end) const {
    return control_block(source, tokens, keyword, end,
                         [&](std::size_t opener) -> std::optional<std::size_t> {
                           // The table starts at token `first`: with `first` at 10, the partner of
                           // the opener at 14 is entry 4. An opener before `first` would index out
                           // of range.
                           const std::size_t closer = partners[opener - first];
                           if (closer == tokens::NO_BLOCK_PARTNER) return std::nullopt;
                           return closer;
                         });
  }
};

bool clause_text_is_safe(std::string_view text) {
  // Semicolons and braces are refused wherever they stand, even in a quoted string, so a text with
  // an interpolation such as "#{$x}" fails too.
  text = trim_white_space(text);
  return !text.empty() && text.find_first_of(";{}") == std::string_view::npos &&
         static_stylesheet::arguments::static_scss_bang_usage_is_comparison_only(text);
}

std::optional<std::vector<StaticScssFunctionReturnClause>>
collect_in_range(const Body& body_of, std::size_t first, std::size_t end,
                 const std::vector<StaticScssLoopHeader>& loops, std::size_t depth) {
  const std::string_view source = body_of.source;
  const std::span<const Token> tokens = body_of.tokens;
  // The outermost call has depth 0, so a body at exactly the maximum is still read and one deeper
  // fails the collection. This bounds the recursion on deeply nested input.
  if (depth > MAX_STATIC_SCSS_CONTROL_NESTING) return std::nullopt;
  std::vector<StaticScssFunctionReturnClause> clauses;
  // The conditions of the current @if / @else if chain, in order.
  std::vector<std::string> chain;
  std::size_t at = first;
  // Reads the block of a keyword and the clauses inside it, and moves `at` past the closer. That
  // move is what advances the main loop in the `@if`, `@else` and loop cases, so they do not touch
  // `at` themselves.
  const auto take_body = [&](std::size_t keyword, const std::vector<StaticScssLoopHeader>& inner)
      -> std::optional<std::pair<std::string, std::vector<StaticScssFunctionReturnClause>>> {
    auto block = body_of.block(keyword, end);
    if (!block) return std::nullopt;
    auto& [header, opener, closer] = *block;
    auto body = collect_in_range(body_of, opener + 1, closer, inner, depth + 1);
    if (!body) return std::nullopt;
    at = closer + 1;
    return std::pair{std::move(header), std::move(*body)};
  };
  // Runs after the inner walk has returned, so the given condition ends up around those the
  // clauses already have. Clauses keep their source order.
  const auto append_under = [&](std::vector<StaticScssFunctionReturnClause>& body,
                                std::string_view condition) {
    for (StaticScssFunctionReturnClause& clause : body) {
      clauses.push_back(static_scss_return_clause_with_condition(std::move(clause), condition));
    }
  };
  while (at < end && at < tokens.size()) {
    const Token& token = tokens[at];
    switch (control_keyword(token)) {
    case ControlKeyword::None:
      // The chain is left alone, because the blanks between a closer and its "@else" pass through
      // here.
      ++at;
      break;
    case ControlKeyword::Return: {
      const std::optional<std::size_t> statement_end =
          tokens::static_stylesheet_value_end_token_until(tokens, at + 1, end);
      if (!statement_end) return std::nullopt;
      const std::string_view expression = trim_white_space(
          source_between(source, token.range.end, tokens[*statement_end].range.start));
      // A bare "@return" without a value fails the whole collection.
      if (expression.empty()) return std::nullopt;
      // The condition starts empty and is filled in by the enclosing levels. In "@if $a { @return
      // 1; } @return 2;" the second clause has none, though it is reached only when "$a" is
      // falsey; the order of the list is what tells that.
      clauses.push_back({.expression = std::string(expression),
                         .loop_headers = loops,
                         .condition = std::nullopt,
                         .start = token.range.start});
      // A return ends the chain, so a plain "@else" after it fails.
      chain.clear();
      at = *statement_end + 1;
      break;
    }
    case ControlKeyword::If: {
      auto body = take_body(at, loops);
      if (!body) return std::nullopt;
      // Must come before the header is moved into the chain, as it reads that same string.
      append_under(body->second, body->first);
      chain.clear();
      chain.push_back(std::move(body->first));
      break;
    }
    case ControlKeyword::Else: {
      auto body = take_body(at, loops);
      if (!body) return std::nullopt;
      if (std::optional<std::string> condition = static_scss_else_if_condition(body->first)) {
        append_under(body->second, negated_chain(chain, &*condition));
        // Added after the branch's own clauses are done, so that the condition is negated for
        // later branches and not for this one.
        chain.push_back(std::move(*condition));
      } else {
        if (chain.empty()) return std::nullopt;
        append_under(body->second, negated_chain(chain, nullptr));
        // A plain "@else" closes the chain; a second one right after it finds the chain empty and
        // fails.
        chain.clear();
      }
      break;
    }
    case ControlKeyword::Loop: {
      // The block is read here first because the inner walk needs the loop's header before it
      // starts; `take_body` then reads it again and moves `at`.
      auto block = body_of.block(at, end);
      if (!block) return std::nullopt;
      const auto& [header, opener, closer] = *block;
      // A copy, so that statements after this loop do not see its header. Headers run from the
      // outermost loop to the innermost.
      std::vector<StaticScssLoopHeader> inner = loops;
      inner.push_back({.text = std::string(trim_white_space(token.text())) + " " + header,
                       .start = token.range.start,
                       .body_start = tokens[opener].range.end,
                       .body_end = tokens[closer].range.start});
      auto body = take_body(at, inner);
      if (!body) return std::nullopt;
      // The loop adds no condition of its own. Tests inside the loop and around it are joined in
      // the clause's single condition.
      for (StaticScssFunctionReturnClause& clause : body->second) {
        clauses.push_back(std::move(clause));
      }
      chain.clear();
      break;
    }
    }
  }
  return clauses;
}

}  // namespace

std::optional<std::tuple<std::string, std::size_t, std::size_t>>
static_scss_control_block_header_and_body(std::string_view source, std::span<const Token> tokens,
                                          std::size_t keyword, std::size_t end) {
  // Scans for the closer on each call instead of using a partner table, so it serves a single
  // lookup. The opener's kind picks the closer: a brace needs a brace, an indent a dedent.
  return control_block(source, tokens, keyword, end, [&](std::size_t opener) {
    const SyntaxKind close = tokens[opener].kind == SyntaxKind::LeftBrace ? SyntaxKind::RightBrace
                                                                          : SyntaxKind::SassDedent;
    return tokens::static_stylesheet_matching_token_index(tokens, opener, tokens[opener].kind,
                                                          close);
  });
}

std::optional<std::string> static_scss_else_if_condition(std::string_view header) {
  header = trim_white_space(header);
  if (header.size() < 3 ||
      !zavel_syntax::keyword::CssKeywordText(header.substr(0, 2)).equals("if")) {
    return std::nullopt;
  }
  // The blank after "if" may be any white space code point.
  const std::string_view rest = header.substr(2);
  // The header was trimmed, so `rest` can only shrink by blanks at its front; an equal size means
  // nothing separates "if" from what follows. For "if $a == 1" the condition is "$a == 1".
  if (trim_white_space(rest).size() == rest.size()) return std::nullopt;
  const std::string_view condition = trim_white_space(rest);
  if (condition.empty()) return std::nullopt;
  return std::string(condition);
}

StaticScssFunctionReturnClause
static_scss_return_clause_with_condition(StaticScssFunctionReturnClause clause,
                                         std::string_view condition) {
  // A first condition is stored as written. Joining puts both sides in parentheses so that an "or"
  // in either keeps its grouping: "$b" under "$a" becomes "($a) and ($b)", and under a further
  // "$c" it becomes "($c) and (($a) and ($b))".
  clause.condition = clause.condition
                         ? "(" + std::string(condition) + ") and (" + *clause.condition + ")"
                         : std::string(condition);
  return clause;
}

bool static_scss_function_return_clauses_are_safe(
    std::span<const StaticScssFunctionReturnClause> clauses) {
  // An empty list is refused, and one failing text refuses the whole list. Conditions are checked
  // in their joined form, which covers the headers they were built from.
  if (clauses.empty()) return false;
  for (const StaticScssFunctionReturnClause& clause : clauses) {
    if (!clause_text_is_safe(clause.expression)) return false;
    if (clause.condition && !clause_text_is_safe(*clause.condition)) return false;
    for (const StaticScssLoopHeader& loop : clause.loop_headers) {
      if (!clause_text_is_safe(loop.text)) return false;
    }
  }
  return true;
}

std::optional<std::vector<StaticScssFunctionReturnClause>>
collect_static_scss_function_return_clauses_in_range(
    std::string_view source, std::span<const Token> tokens, std::size_t first, std::size_t end,
    const std::vector<StaticScssLoopHeader>& loops) {
  // `loops` seeds the headers of each clause found. A range without a return gives an empty list
  // here, not none.
  const Body body{.source = source,
                  .tokens = tokens,
                  .first = first,
                  .partners = tokens::static_stylesheet_block_partners(tokens, first, end)};
  return collect_in_range(body, first, end, loops, 0);
}

std::optional<std::vector<StaticScssFunctionReturnClause>>
collect_static_scss_function_return_clauses(std::string_view source, std::span<const Token> tokens,
                                            std::size_t first, std::size_t close) {
  auto clauses =
      collect_static_scss_function_return_clauses_in_range(source, tokens, first, close, {});
  // Turns an empty list into none, so a caller that gets a list can rely on at least one clause.
  if (!clauses || clauses->empty()) return std::nullopt;
  return clauses;
}

}  // namespace zavel_scss_eval::static_stylesheet::scss_return_clauses
