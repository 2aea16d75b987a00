// Syntax kinds and style dialects: the vocabulary shared by the tokenizer, the
// parser, the tree library and every tree walker.
//
// Invariant: the raw number of every kind is a fixed interface. Green trees
// store kinds as raw 32-bit numbers, so numbers never change and gaps between
// the blocks stay gaps.
// Invariant: knows nothing of tokens, trees, JSON or the editor protocol.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

namespace zavel_syntax {

/// The kind of every token and node of the lossless syntax tree, numbered as
/// `kinds.def` lists them. The base of each block tells the family; numbers
/// between blocks belong to no kind.
enum class SyntaxKind : uint32_t {
#define ZAVEL_KIND(Name, raw) Name = raw,
#include "zavel-syntax/src/kinds.def"
};

/// Every kind, in ascending raw order.
inline constexpr SyntaxKind ALL_SYNTAX_KINDS[] = {
#define ZAVEL_KIND(Name, raw) SyntaxKind::Name,
#include "zavel-syntax/src/kinds.def"
};

/// Number of kinds; every kind has exactly one raw number.
inline constexpr std::size_t SYNTAX_KIND_COUNT = std::size(ALL_SYNTAX_KINDS);

/// The raw number a green tree stores for `kind`.
constexpr uint32_t into_raw(SyntaxKind kind) { return static_cast<uint32_t>(kind); }

/// One past the largest raw number of a kind: tables indexed by raw number
/// have this many entries.
inline constexpr uint32_t SYNTAX_KIND_RAW_LIMIT =
    into_raw(ALL_SYNTAX_KINDS[SYNTAX_KIND_COUNT - 1]) + 1;

/// Whether `raw` is the number of a recovery node's kind (`BogusToken` …
/// `BogusLessCondition`), which wraps what the parser could not read.
constexpr bool is_recovery_kind(uint32_t raw) {
  return raw >= into_raw(SyntaxKind::BogusToken) && raw <= into_raw(SyntaxKind::BogusLessCondition);
}

/// The kind whose raw number is `raw`, or none for every number that is no
/// kind. One table load, cheap enough for every token.
std::optional<SyntaxKind> from_raw_kind(uint32_t raw);

/// Total conversion for tree walkers: `from_raw_kind`, with `Unknown` for
/// numbers that are no kind.
SyntaxKind from_raw(uint32_t raw);

/// The fixed text of a kind (punctuation, keywords, `Cdo`, `Cdc`), the empty
/// text for `Eof`, none for kinds whose tokens carry their own text. A token
/// may have a kind with a fixed text only when its source text is exactly that
/// text, byte for byte. The view is static.
std::optional<std::string_view> static_text(SyntaxKind kind);

/// Whether `static_text` has a text for `kind`; false for a number that is no
/// kind. Usable in constant expressions (tables of kinds are built from it).
constexpr bool has_static_text(SyntaxKind kind) {
  switch (kind) {
#define ZAVEL_KIND(Name, raw)
#define ZAVEL_FIXED_TEXT_KIND(Name, raw, text) case SyntaxKind::Name:
#include "zavel-syntax/src/kinds.def"
    return true;
  default:
    return false;
  }
}

/// The node kinds of the at-rule family, as `kinds.def` marks them: the
/// generic `AtRule` and every named at-rule node, CSS first, then Sass; in
/// ascending raw order.
inline constexpr SyntaxKind AT_RULE_KINDS[] = {
#define ZAVEL_KIND(Name, raw)
#define ZAVEL_AT_RULE_KIND(Name, raw) SyntaxKind::Name,
#include "zavel-syntax/src/kinds.def"
};

/// The text form of a kind: its enumerator name ("Ident", "BogusValue").
/// Products that show a kind as text use this form and no other.
std::string_view kind_name(SyntaxKind kind);

/// Whitespace and the two comment kinds.
constexpr bool is_trivia(SyntaxKind kind) {
  return kind == SyntaxKind::Whitespace || kind == SyntaxKind::LineComment ||
         kind == SyntaxKind::BlockComment;
}

/// The language a source is read as. Callers choose it; the front end never
/// guesses it from the text.
enum class StyleDialect : uint8_t {
  Css = 0,
  Scss = 1,
  Sass = 2,  // the indented syntax
  Less = 3,
};

/// "css", "scss", "sass" or "less": the form products write for a dialect.
std::string_view dialect_name(StyleDialect dialect);

/// The dialect of a style file by its path alone: Sass, SCSS or Less when the
/// path ends in exactly ".sass", ".scss" or ".less" (bytes, case-sensitive),
/// CSS for any other path, "x.SCSS" included.
StyleDialect dialect_for_path(std::string_view path);

}  // namespace zavel_syntax
