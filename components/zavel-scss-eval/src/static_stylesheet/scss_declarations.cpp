/*
 * Turns the token list of a stylesheet into records of its `@mixin` and `@function` declarations,
 * with byte spans that later steps use to tell callable code from top-level code. Both collectors
 * run the same way: find the keyword, read the name, read the parameters, find the block and jump
 * past it. They differ in strictness, since a function needs a parameter list and a closed block
 * whose return clauses and local variables can be read. In both, some malformed declarations are
 * passed over, while others make the whole result none.
 */
#include "zavel-scss-eval/src/static_stylesheet/scss_declarations.hpp"

#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"
#include "zavel-scss-eval/src/static_stylesheet/tokens.hpp"
#include "zavel-syntax/src/keyword.hpp"

namespace zavel_scss_eval::static_stylesheet::scss_declarations {

namespace {

using scss_arguments::StaticScssFunctionParameter;
using zavel_parser::lex::Token;
using zavel_syntax::SyntaxKind;

// The token kinds that open and close a block, kept as a pair so that matching counts nested
// blocks of the same sort.
struct BlockKinds {
  SyntaxKind open;
  SyntaxKind close;
};

// The indented syntax has no braces, so its indent and dedent tokens take their place; other
// dialects use braces.
BlockKinds block_kinds(zavel_syntax::StyleDialect dialect) {
  if (dialect == zavel_syntax::StyleDialect::Sass) {
    return {SyntaxKind::SassIndent, SyntaxKind::SassDedent};
  }
  return {SyntaxKind::LeftBrace, SyntaxKind::RightBrace};
}

// The comparison folds ASCII case, so `@MIXIN` matches "@mixin"; the kind check keeps out the same
// text in other tokens.
bool is_keyword(const Token& token, std::string_view keyword) {
  return token.kind == SyntaxKind::AtKeyword &&
         zavel_syntax::keyword::CssKeywordText(token.text()).equals(keyword);
}

// What follows a declaration keyword: the name token's index, or why none.
enum class NameRead : uint8_t { Found, Missing, PassOver };
// `index` means something only when `read` is `Found`; in the other two cases it stays 0.
struct Name {
  NameRead read = NameRead::Missing;
  std::size_t index = 0;
};

// `Missing` is returned only when the tokens run out after the keyword, and the callers then give
// up altogether. A token that is no identifier, or a name the safety check rejects, gives
// `PassOver`, which drops just this declaration.
Name read_name(std::span<const Token> tokens, std::size_t keyword) {
  const std::size_t at = tokens::static_stylesheet_skip_trivia_tokens(tokens, keyword + 1);
  if (at >= tokens.size()) return {};
  if (tokens[at].kind != SyntaxKind::Ident ||
      !safety::static_scss_callable_name_is_safe(tokens[at].text())) {
    return {.read = NameRead::PassOver};
  }
  return {.read = NameRead::Found, .index = at};
}

// The parameters in the parentheses at `open`, and the index after them.
struct ParameterList {
  std::vector<StaticScssFunctionParameter> parameters;
  std::size_t after = 0;
};

// None when the parenthesis is never closed or the parameters cannot be read; both collectors then
// return none. `after` is a token index, one past the closer, from which the search for the block
// goes on.
std::optional<ParameterList> read_parameter_list(std::string_view source,
                                                 std::span<const Token> tokens,
                                                 std::size_t open) {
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
  std::size_t at = 0;
  while (at < tokens.size()) {
    // Moving on before any check means each `continue` below resumes right after the keyword, so
    // the loop always advances and still looks at the tokens of a declaration it passed over.
    const std::size_t keyword = at++;
    if (!is_keyword(tokens[keyword], "@mixin")) continue;
    const Name name = read_name(tokens, keyword);
    if (name.read == NameRead::Missing) return std::nullopt;
    if (name.read == NameRead::PassOver) continue;
    std::vector<StaticScssFunctionParameter> parameters;
    // A mixin may go without parentheses, as in `@mixin a { }`; the search for its block then
    // starts right after the name.
    std::size_t search = name.index + 1;
    const std::size_t next = tokens::static_stylesheet_skip_trivia_tokens(tokens, search);
    if (next < tokens.size() && tokens[next].kind == SyntaxKind::LeftParen) {
      std::optional<ParameterList> list = read_parameter_list(source, tokens, next);
      if (!list) return std::nullopt;
      parameters = std::move(list->parameters);
      search = list->after;
    }
    std::optional<std::size_t> opener;
    // Other tokens may stand before the block, but the end of a statement or of an enclosing block
    // stops the scan. Without that stop, `@mixin a; .b { }` would take the block of `.b` as the
    // body of `a`.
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
    // An unclosed body drops this mixin only, whereas an unclosed function body makes the function
    // collection none.
    if (!closer) continue;
    // Offsets are bytes in the source. For `@mixin a { b: c }` at offset 0, the start is 0, the
    // body runs from 10 to 16 without its braces, and the end is 17.
    mixins.push_back({.name = std::string(tokens[name.index].text()),
                      .parameters = std::move(parameters),
                      .start = tokens[keyword].range.start,
                      .end = tokens[*closer].range.end,
                      .body_start = tokens[*opener].range.end,
                      .body_end = tokens[*closer].range.start});
    // Jumps over the body, so a mixin declared inside a recorded one gets no entry of its own.
    at = *closer + 1;
  }
  return mixins;
}

std::optional<std::vector<StaticScssFunctionDeclaration>>
collect_static_scss_function_declarations(std::string_view source,
                                          zavel_syntax::StyleDialect dialect,
                                          std::span<const Token> tokens) {
  const BlockKinds kinds = block_kinds(dialect);
  std::vector<StaticScssFunctionDeclaration> functions;
  std::size_t at = 0;
  while (at < tokens.size()) {
    const std::size_t keyword = at++;
    if (!is_keyword(tokens[keyword], "@function")) continue;
    const Name name = read_name(tokens, keyword);
    if (name.read == NameRead::Missing) return std::nullopt;
    if (name.read == NameRead::PassOver) continue;
    const std::size_t open = tokens::static_stylesheet_skip_trivia_tokens(tokens, name.index + 1);
    if (open >= tokens.size() || tokens[open].kind != SyntaxKind::LeftParen) continue;
    std::optional<ParameterList> list = read_parameter_list(source, tokens, open);
    if (!list) return std::nullopt;
    const std::size_t opener = tokens::static_stylesheet_skip_trivia_tokens(tokens, list->after);
    // Only trivia may stand between the parameter list and the block; anything else passes the
    // declaration over.
    if (opener >= tokens.size() || tokens[opener].kind != kinds.open) continue;
    const std::optional<std::size_t> closer =
        tokens::static_stylesheet_matching_token_index(tokens, opener, kinds.open, kinds.close);
    if (!closer) return std::nullopt;
    // Both body collectors get token indexes, not byte offsets, and the range leaves out the
    // opener and closer. If either cannot read the body, no function is returned at all.
    auto clauses = scss_return_clauses::collect_static_scss_function_return_clauses(
        source, tokens, opener + 1, *closer);
    if (!clauses) return std::nullopt;
    auto locals = scss_function_locals::collect_static_scss_function_local_variables(
        source, tokens, opener + 1, *closer);
    if (!locals) return std::nullopt;
    // Set before the check on the return clauses, so that the body of a function rejected there is
    // skipped too and nothing inside it is taken for a declaration.
    at = *closer + 1;
    if (!scss_return_clauses::static_scss_function_return_clauses_are_safe(*clauses)) continue;
    functions.push_back({.name = std::string(tokens[name.index].text()),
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

}  // namespace zavel_scss_eval::static_stylesheet::scss_declarations
