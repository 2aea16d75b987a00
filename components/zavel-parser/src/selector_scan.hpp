// Scans of rule headers over flat token lists: the class, id and placeholder
// names a header declares, the functional local form (`:local(...)`) and the
// CSS Modules scope markers (`:global`, `:local`). The grammar asks the scope
// tests while it reads `composes`; the selector facts read names with them.
//
// Invariant: works on token lists, never on trees, and knows no fact record.
// Text comparisons of scope words ("local", "global") are exact and
// case-sensitive. The templates take any token list of
// `token_cursor::TokenList` whose tokens also carry `text` and `range`:
// lexed tokens, or token views made into tokens when read.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-parser/src/syntax_helpers.hpp"
#include "zavel-parser/src/token_cursor.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_parser::selector_scan {

/// One name found in a header with the byte range of the token that carries
/// it: for a class, the text of the identifier after the dot (escapes kept);
/// for an id, the hash token's text without its leading `#`.
struct HeaderClassName {
  std::string_view name;  // a view into the source of the tokens
  uint32_t start = 0;
  uint32_t end = 0;
  bool operator==(const HeaderClassName&) const = default;
};

/// A half-open index range [first, end) of a token list.
using TokenIndexRange = std::pair<std::size_t, std::size_t>;

/// What a header name names.
enum class HeaderNameKind : uint8_t { Class, Id, Placeholder };

/// The kinds of the token after a dot that make a class name.
constexpr bool is_class_name_kind(zavel_syntax::SyntaxKind kind) {
  return kind == zavel_syntax::SyntaxKind::Ident ||
         kind == zavel_syntax::SyntaxKind::CustomPropertyName;
}

/// Whether an `Ident` reading exactly `text` stands at `index`, before `end`.
template <class Tokens>
bool is_ident_with_text(const Tokens& tokens, std::size_t index, std::size_t end,
                        std::string_view text) {
  return index < end && tokens[index].kind == zavel_syntax::SyntaxKind::Ident &&
         tokens[index].text() == text;
}

/// Calls `visit(const HeaderClassName&, HeaderNameKind)` for each class, id
/// and placeholder name at the top level of [first, end), in token order: one
/// pass serves every kind a rule header yields. Returns whether the range
/// holds a colon at any depth: without one it holds no functional local
/// (`:local(`), and the caller need not look for one.
template <class Tokens, class Visit>
bool for_each_header_name(const Tokens& tokens, std::size_t first, std::size_t end, Visit&& visit) {
  using zavel_syntax::SyntaxKind;
  // A hash or placeholder name is the token's text after its sigils.
  const auto without_leading = [](std::string_view text, char sigil) {
    const std::size_t start = text.find_first_not_of(sigil);
    return start == std::string_view::npos ? std::string_view{} : text.substr(start);
  };
  const token_cursor::TokenCursor cursor(tokens, first, end);
  syntax_helpers::BracketDepth depth;
  bool holds_colon = false;
  for (std::size_t i = first; i < end; ++i) {
    // The kind alone decides; a token view makes its text only when read.
    const SyntaxKind kind = tokens[i].kind;
    holds_colon = holds_colon || kind == SyntaxKind::Colon;
    if (depth.is_top_level()) {
      if (kind == SyntaxKind::Dot) {
        const std::size_t name = cursor.next_significant(i);
        if (name < end && is_class_name_kind(tokens[name].kind)) {
          const lex::Token token = tokens[name];
          visit(HeaderClassName{token.text(), token.range.start, token.range.end},
                HeaderNameKind::Class);
        }
      } else if (kind == SyntaxKind::Hash) {
        const lex::Token token = tokens[i];
        visit(
            HeaderClassName{without_leading(token.text(), '#'), token.range.start, token.range.end},
            HeaderNameKind::Id);
      } else if (kind == SyntaxKind::ScssPlaceholder) {
        const lex::Token token = tokens[i];
        visit(
            HeaderClassName{without_leading(token.text(), '%'), token.range.start, token.range.end},
            HeaderNameKind::Placeholder);
      }
    }
    depth.step(kind);
  }
  return holds_colon;
}

/// Calls `visit(const HeaderClassName&)` for each class name at the top level
/// of [first, end).
template <class Tokens, class Visit>
void for_each_class_name(const Tokens& tokens, std::size_t first, std::size_t end, Visit&& visit) {
  for_each_header_name(tokens, first, end, [&](const HeaderClassName& name, HeaderNameKind kind) {
    if (kind == HeaderNameKind::Class) visit(name);
  });
}

/// The class names at the top level of [first, end).
template <class Tokens>
std::vector<HeaderClassName> class_names(const Tokens& tokens, std::size_t first, std::size_t end) {
  std::vector<HeaderClassName> names;
  for_each_class_name(tokens, first, end,
                      [&](const HeaderClassName& name) { names.push_back(name); });
  return names;
}

/// The significant token after the colon that opens the range `cursor`
/// walks from `first`, trivia skipped: the word of `:local` or `:global`;
/// none when the range does not open with a colon.
template <class Tokens>
std::optional<std::size_t> word_after_leading_colon(const token_cursor::TokenCursor<Tokens>& cursor,
                                                    std::size_t first) {
  const std::size_t colon = cursor.skip_trivia(first);
  if (!cursor.is_kind(colon, zavel_syntax::SyntaxKind::Colon)) return std::nullopt;
  return cursor.next_significant(colon);
}

/// Where the names of a header that starts with the functional local form
/// lie: between its parenthesis and the last token of the range. None for
/// any other header.
template <class Tokens>
std::optional<TokenIndexRange> local_function_arguments(const Tokens& tokens, std::size_t first,
                                                        std::size_t end) {
  using zavel_syntax::SyntaxKind;
  const token_cursor::TokenCursor cursor(tokens, first, end);
  const std::optional<std::size_t> word = word_after_leading_colon(cursor, first);
  if (!word || !is_ident_with_text(tokens, *word, end, "local")) return std::nullopt;
  const std::size_t paren = cursor.next_significant(*word);
  if (!cursor.is_kind(paren, SyntaxKind::LeftParen)) return std::nullopt;
  return TokenIndexRange{paren + 1, end > 0 ? end - 1 : end};
}

/// For a header that starts with the functional local form, the class names
/// inside its parentheses; none for any other header.
template <class Tokens>
std::optional<std::vector<HeaderClassName>>
local_function_names(const Tokens& tokens, std::size_t first, std::size_t end) {
  const std::optional<TokenIndexRange> arguments = local_function_arguments(tokens, first, end);
  if (!arguments) return std::nullopt;
  return class_names(tokens, arguments->first, arguments->second);
}

/// "global" or "local" when the header [first, end) is the bare scope marker
/// ":global" or ":local" (whatever follows it, except a parenthesis); none
/// otherwise.
template <class Tokens>
std::optional<std::string_view> scope_marker(const Tokens& tokens, std::size_t first,
                                             std::size_t end) {
  const token_cursor::TokenCursor cursor(tokens, first, end);
  const std::optional<std::size_t> word = word_after_leading_colon(cursor, first);
  if (!word) return std::nullopt;
  std::optional<std::string_view> marker;
  if (is_ident_with_text(tokens, *word, end, "local")) marker = "local";
  if (is_ident_with_text(tokens, *word, end, "global")) marker = "global";
  if (!marker) return std::nullopt;
  // The functional forms scope only their argument.
  if (cursor.kind_after(*word) == zavel_syntax::SyntaxKind::LeftParen) return std::nullopt;
  return marker;
}

/// `scope_marker` of the header [first, end) of lexed tokens; none also for
/// an at-rule header.
std::optional<std::string_view>
css_module_block_scope_marker_in_header(std::span<const lex::Token> tokens, std::size_t first,
                                        std::size_t end);

/// Whether the header [first, end) names nothing local: it holds ":global"
/// and no class name outside parentheses, and no local function with names.
bool css_module_header_is_global_only(std::span<const lex::Token> tokens, std::size_t first,
                                      std::size_t end);

}  // namespace zavel_parser::selector_scan
