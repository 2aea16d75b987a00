/*
 * Tells which top-level "@value" statements are imports and turns each into its bindings and its
 * source clause. top_level_value_statements finds the at-keyword and the ";", then read_statement
 * splits the tokens before "from" at the commas and hands each entry to read_binding. One entry
 * that cannot be read refuses the whole statement. No state is kept between calls, and the results
 * own their texts, so they do not depend on the token list afterwards.
 */
#include "zavel-transform-passes/src/helpers/css_modules_imports.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/helpers/css_modules_values.hpp"

#include <algorithm>
#include <optional>

namespace zavel_transform_passes::helpers::css_modules_imports {
namespace {

using runtime::lex_cache::LexToken;
using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::CssKeywordText;

// The kind is asked as well as the text, so only an identifier can serve as "as" or "from".
bool is_name(const LexToken& token, std::string_view name) {
  return token.kind == SyntaxKind::Ident && CssKeywordText(token.text).equals(name);
}

// The texts of tokens [`first`, `last`] joined.
std::string joined_text(const LexTokenList& tokens, std::size_t first, std::size_t last) {
  std::string text;
  // Both ends are included, so `last` must be a valid index.
  for (std::size_t at = first; at <= last; ++at) text += tokens[at].text;
  return text;
}

// The binding of one entry, given the indexes of its significant tokens:
// a name, or a name, "as" and a local name.
std::optional<StaticCssModulesValueImportBinding>
read_binding(const LexTokenList& tokens, const std::vector<std::size_t>& entry) {
  // An empty entry, as in "a,, b" or "a, from", has size 0, fits neither form and gives none.
  const bool plain = entry.size() == 1 && tokens[entry[0]].kind == SyntaxKind::Ident;
  const bool renamed = entry.size() == 3 && tokens[entry[0]].kind == SyntaxKind::Ident &&
                       is_name(tokens[entry[1]], "as") &&
                       tokens[entry[2]].kind == SyntaxKind::Ident;
  if (!plain && !renamed) return std::nullopt;
  // The entry lists significant tokens only, but the join also takes the white space between them:
  // "b as c" keeps its spaces and binds c, its last token.
  return StaticCssModulesValueImportBinding{
      .local_name = std::string(tokens[entry.back()].text),
      .source = joined_text(tokens, entry.front(), entry.back()),
      .start = tokens[entry.front()].range.start,
      .end = tokens[entry.back()].range.end,
  };
}

// The statement between the at-keyword at `keyword` and the ";" at
// `semicolon`, when it reads as an import.
std::optional<StaticCssModulesValueImportStatement>
read_statement(const LexTokenList& tokens, std::size_t keyword, std::size_t semicolon) {
  std::vector<std::size_t> significant;
  for (std::size_t at = keyword + 1; at < semicolon; ++at) {
    const SyntaxKind kind = tokens[at].kind;
    if (kind == SyntaxKind::Whitespace) continue;
    // Braces are not asked for here: top_level_value_statements yields no statement with one
    // before its ";".
    if (css_modules_values::is_comment_kind(kind) || kind == SyntaxKind::AtKeyword) {
      return std::nullopt;
    }
    significant.push_back(at);
  }
  // The search starts at the second significant token, so a value named from can be imported: in
  // "@value from from './x.css';" the first one is the entry. The min keeps the start inside an
  // empty list.
  const auto from =
      std::find_if(significant.begin() + std::min<std::size_t>(1, significant.size()),
                   significant.end(), [&](std::size_t at) { return is_name(tokens[at], "from"); });
  if (from == significant.end() || from + 1 == significant.end()) return std::nullopt;

  StaticCssModulesValueImportStatement statement{
      .source_clause = std::string(
          zavel_syntax::utf8::trim_white_space(joined_text(tokens, *from, semicolon - 1))),
      .start = tokens[keyword].range.start,
      .end = tokens[semicolon].range.end,
  };
  std::vector<std::size_t> entry;
  // The "from" token is visited too and acts as a closing comma: "a, b as c from" reads [a] at the
  // comma and [b, as, c] at "from".
  for (auto at = significant.begin(); at <= from; ++at) {
    if (at != from && tokens[*at].kind != SyntaxKind::Comma) {
      entry.push_back(*at);
      continue;
    }
    std::optional<StaticCssModulesValueImportBinding> binding = read_binding(tokens, entry);
    if (!binding) return std::nullopt;
    entry.clear();
    // Names are compared exactly, case included. A repeat is dropped only after it was read, so
    // the first binding wins: "a, b as a" leaves just a.
    if (std::ranges::find(statement.local_names, binding->local_name) !=
        statement.local_names.end()) {
      continue;
    }
    // The name is copied before the next step moves the binding away.
    statement.local_names.push_back(binding->local_name);
    statement.bindings.push_back(std::move(*binding));
  }
  return statement;
}

}  // namespace

std::optional<StaticCssModulesValueImportStatement>
read_static_css_modules_value_import_statement(const LexTokenList& tokens,
                                               css_modules_values::ValueStatementTokens statement) {
  return read_statement(tokens, statement.keyword, statement.semicolon);
}

std::vector<StaticCssModulesValueImportStatement>
collect_static_css_modules_value_import_statements(const LexTokenList& tokens, std::size_t first,
                                                   std::size_t last) {
  std::vector<StaticCssModulesValueImportStatement> statements;
  for (const auto statement : css_modules_values::top_level_value_statements(tokens, first, last)) {
    if (auto read = read_static_css_modules_value_import_statement(tokens, statement)) {
      statements.push_back(std::move(*read));
    }
  }
  return statements;
}

}  // namespace zavel_transform_passes::helpers::css_modules_imports
