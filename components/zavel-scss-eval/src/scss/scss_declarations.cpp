/*
 * Reads mixin and function declarations out of a token list and records their names, parameters
 * and block offsets. Both collectors share one search for the next keyword and name, and each loop
 * resumes one token after `head.keyword`. Setting that index to the closing token is how a
 * collected declaration's body is skipped, whereas a declaration passed over earlier leaves it on
 * the keyword, so the tokens that follow are searched again. The dialect only decides which pair
 * of tokens opens and closes a block.
 */
#include "zavel-scss-eval/src/scss/scss_declarations.hpp"

#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"
#include "zavel-scss-eval/src/static_stylesheet/tokens.hpp"
#include "zavel-syntax/src/keyword.hpp"

#include <algorithm>

namespace zavel_scss_eval::static_stylesheet::scss_declarations {

namespace {

using scss_arguments::StaticScssFunctionParameter;
using zavel_parser::lex::Token;
using zavel_syntax::SyntaxKind;

// The token kinds that delimit a block in one dialect; both are needed together to match nested
// blocks.
struct BlockKinds {
  SyntaxKind open;
  SyntaxKind close;
};

BlockKinds block_kinds(zavel_syntax::StyleDialect dialect) {
  if (dialect == zavel_syntax::StyleDialect::Sass) {
    return {SyntaxKind::SassIndent, SyntaxKind::SassDedent};
  }
  return {SyntaxKind::LeftBrace, SyntaxKind::RightBrace};
}

bool is_keyword(const Token& token, std::string_view keyword) {
  return token.kind == SyntaxKind::AtKeyword &&
         zavel_syntax::keyword::CssKeywordText(token.text()).equals(keyword);
}

// The next declaration from token `at` on: its keyword and name tokens.
// Keywords that begin no statement or are followed by no plain name are
// passed over; one followed by nothing at all breaks the collection.
enum class HeadRead : uint8_t { End, Broken, Found };
// `keyword` and `name` are token indices, not byte offsets, and mean something only when `read` is
// `Found`. Callers also move `keyword` forward to set where the next search begins.
struct Head {
  HeadRead read = HeadRead::End;
  std::size_t keyword = 0;
  std::size_t name = 0;
};

Head next_declaration_head(std::span<const Token> tokens, std::size_t at,
                           std::string_view keyword) {
  for (; at < tokens.size(); ++at) {
    if (!is_keyword(tokens[at], keyword) ||
        !tokens::static_stylesheet_token_begins_statement(tokens, at))
      continue;
    const std::size_t name = tokens::static_stylesheet_skip_trivia_tokens(tokens, at + 1);
    // Nothing but trivia follows the keyword. This is told apart from `End`, which stands for a
    // search that ran out of keywords.
    if (name >= tokens.size()) return {.read = HeadRead::Broken};
    // When the name is missing or not acceptable, the loop simply goes on with the token after the
    // keyword.
    if (tokens[name].kind == SyntaxKind::Ident &&
        safety::static_scss_callable_name_is_safe(tokens[name].text())) {
      return {.read = HeadRead::Found, .keyword = at, .name = name};
    }
  }
  return {};
}

// The parameters in the parentheses at `open`, and the index after them.
struct ParameterList {
  std::vector<StaticScssFunctionParameter> parameters;
  std::size_t after = 0;
};

// Expects `tokens[open]` to be the opening parenthesis. The parameters are read from the tokens
// strictly between the pair, and `after` lets the caller go on behind the list. An empty result
// means that the list has no closer or cannot be read, and callers give up the whole collection on
// it.
std::optional<ParameterList> read_parameter_list(std::string_view source,
                                                 std::span<const Token> tokens, std::size_t open) {
  const std::optional<std::size_t> close = tokens::static_stylesheet_matching_token_index(
      tokens, open, SyntaxKind::LeftParen, SyntaxKind::RightParen);
  if (!close) return std::nullopt;
  auto parameters =
      scss_arguments::collect_static_scss_function_parameters(source, tokens, open + 1, *close);
  if (!parameters) return std::nullopt;
  return ParameterList{.parameters = std::move(*parameters), .after = *close + 1};
}

}  // namespace

std::optional<std::vector<StaticScssMixinDeclaration>>
collect_static_scss_mixin_declarations(std::string_view source, zavel_syntax::StyleDialect dialect,
                                       std::span<const Token> tokens) {
  const BlockKinds kinds = block_kinds(dialect);
  std::vector<StaticScssMixinDeclaration> mixins;
  for (Head head = next_declaration_head(tokens, 0, "@mixin"); head.read != HeadRead::End;
       head = next_declaration_head(tokens, head.keyword + 1, "@mixin")) {
    if (head.read == HeadRead::Broken) return std::nullopt;
    std::vector<StaticScssFunctionParameter> parameters;
    // Where the search for the block starts: after the name, or after the parameter list if there
    // is one.
    std::size_t search = head.name + 1;
    const std::size_t next = tokens::static_stylesheet_skip_trivia_tokens(tokens, search);
    if (next < tokens.size() && tokens[next].kind == SyntaxKind::LeftParen) {
      std::optional<ParameterList> list = read_parameter_list(source, tokens, next);
      if (!list) return std::nullopt;
      parameters = std::move(list->parameters);
      search = list->after;
    }
    std::optional<std::size_t> opener;
    // Other tokens may stand between the header and the block, so the scan runs on until it meets
    // an opener. A statement end or a closing token stops it; otherwise "@mixin a; .b { }" would
    // take the block of `.b` as the body of `a`.
    for (std::size_t scan = search; scan < tokens.size(); ++scan) {
      const SyntaxKind kind = tokens[scan].kind;
      if (kind == kinds.open) {
        opener = scan;
        break;
      }
      if (kind == SyntaxKind::Semicolon || kind == SyntaxKind::RightBrace ||
          kind == SyntaxKind::SassDedent || kind == SyntaxKind::SassOptionalSemicolon) {
        break;
      }
    }
    if (!opener) continue;
    const std::optional<std::size_t> closer =
        tokens::static_stylesheet_matching_token_index(tokens, *opener, kinds.open, kinds.close);
    if (!closer) continue;
    // The body range excludes both delimiters while the full range includes them: in "@mixin a { x
    // }" the body runs from 10 to 13 and the declaration from 0 to 14.
    mixins.push_back({.name = std::string(tokens[head.name].text()),
                      .parameters = std::move(parameters),
                      .start = tokens[head.keyword].range.start,
                      .end = tokens[*closer].range.end,
                      .body_start = tokens[*opener].range.end,
                      .body_end = tokens[*closer].range.start});
    // Declarations nested in the body are not collected.
    head.keyword = *closer;
  }
  return mixins;
}

std::optional<std::vector<StaticScssFunctionDeclaration>> collect_static_scss_function_declarations(
    std::string_view source, zavel_syntax::StyleDialect dialect, std::span<const Token> tokens) {
  const BlockKinds kinds = block_kinds(dialect);
  std::vector<StaticScssFunctionDeclaration> functions;
  for (Head head = next_declaration_head(tokens, 0, "@function"); head.read != HeadRead::End;
       head = next_declaration_head(tokens, head.keyword + 1, "@function")) {
    if (head.read == HeadRead::Broken) return std::nullopt;
    const std::size_t open = tokens::static_stylesheet_skip_trivia_tokens(tokens, head.name + 1);
    // Unlike a mixin, a function must have a parameter list, even an empty one.
    if (open >= tokens.size() || tokens[open].kind != SyntaxKind::LeftParen) continue;
    std::optional<ParameterList> list = read_parameter_list(source, tokens, open);
    if (!list) return std::nullopt;
    const std::size_t opener = tokens::static_stylesheet_skip_trivia_tokens(tokens, list->after);
    // The block must follow the parameter list directly, trivia aside; there is no search ahead as
    // there is for mixins.
    if (opener >= tokens.size() || tokens[opener].kind != kinds.open) continue;
    const std::optional<std::size_t> closer =
        tokens::static_stylesheet_matching_token_index(tokens, opener, kinds.open, kinds.close);
    if (!closer) return std::nullopt;
    // Return clauses and locals are read from the tokens strictly inside the block. If either
    // cannot be read, the whole collection is none, because the evaluation of a function relies on
    // both.
    auto clauses = scss_return_clauses::collect_static_scss_function_return_clauses(
        source, tokens, opener + 1, *closer);
    if (!clauses) return std::nullopt;
    auto locals = scss_function_locals::collect_static_scss_function_local_variables(
        source, tokens, opener + 1, *closer);
    if (!locals) return std::nullopt;
    // The keyword index is kept for `start` before `head.keyword` moves to the closer. The move
    // comes before the check of the return clauses, so the body of a function rejected there is
    // skipped as well.
    const std::size_t keyword = head.keyword;
    head.keyword = *closer;
    if (!scss_return_clauses::static_scss_function_return_clauses_are_safe(*clauses)) continue;
    functions.push_back({.name = std::string(tokens[head.name].text()),
                         .parameters = std::move(list->parameters),
                         .local_variables = std::move(*locals),
                         .return_clauses = std::move(*clauses),
                         .start = tokens[keyword].range.start,
                         .end = tokens[*closer].range.end,
                         .body_start = tokens[opener].range.end,
                         .body_end = tokens[*closer].range.start});
  }
  return functions;
}

// The test is half open on byte offsets: a body from 20 to 50 contains 20 and 49 but not 50, the
// start of its closing token. A position in a header is outside the body.
template <class Declaration>
static bool in_a_body(std::span<const Declaration> declarations, std::size_t position) {
  return std::ranges::any_of(declarations, [position](const Declaration& declaration) {
    return declaration.body_start <= position && position < declaration.body_end;
  });
}

bool static_scss_position_is_in_function_body(
    std::span<const StaticScssFunctionDeclaration> functions, std::size_t position) {
  return in_a_body(functions, position);
}

bool static_scss_position_is_in_mixin_body(std::span<const StaticScssMixinDeclaration> mixins,
                                           std::size_t position) {
  return in_a_body(mixins, position);
}

}  // namespace zavel_scss_eval::static_stylesheet::scss_declarations
