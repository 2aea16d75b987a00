// Cutting a text at the separators that stand at its top level: outside the
// brackets, strings and comments its reader knows. The value, list,
// argument, guard, selector-list and declaration-list readers of every
// component split here, each naming what nests for it and how it takes a text
// whose structure does not close, so that they agree on where a piece ends.
//
// Invariants: texts are read as written, without the tokenizer; every byte
// that structures a text is ASCII, so the scan moves byte by byte and decodes
// only the white space a separator needs; pieces are views into the text,
// trimmed of White_Space. The split is a template argument, so that each
// caller's scan is compiled for what it reads and passes over every other
// byte at a look-up; pure, any thread.
#pragma once

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zavel_syntax::split {

/// What hides a separator: the bits of `TopLevelSplit::nesting`.
enum Nesting : uint8_t {
  PARENTHESES = 1U << 0,
  BRACKETS = 1U << 1,
  BRACES = 1U << 2,
  STRINGS = 1U << 3,   // "..." or '...'; a backslash inside takes the next byte as written
  COMMENTS = 1U << 4,  // /* ... */, whose "/" is still part of the piece
};

/// How the brackets `nesting` names count against each other.
enum class Depth : uint8_t {
  PerKind,    // each kind nests on its own: "(]" leaves a parenthesis open
  Shared,     // one depth for every kind: "(]" closes
  Outermost,  // inside a bracket only its own kind counts: "([)" closes, "(]" does not
};

/// How a text whose structure does not close is taken.
enum class Balance : uint8_t {
  Strict,   // a closer with none of its kind open, or a bracket, string or comment open at the end,
            // fails
  Lenient,  // such a closer is plain text; whatever is open at the end runs to it
  OpenBracketsRun,  // as Strict, but brackets open at the end run to it
};

/// What a piece that trims to nothing does.
enum class EmptyPiece : uint8_t {
  Fails,    // "a,,b", ",a", "a," and "" fail
  Skipped,  // and is not visited
};

/// The separator that is any White_Space code point.
inline constexpr char WHITE_SPACE = '\0';
/// The separator that is CSS's white space: space, tab, line feed, form feed
/// or carriage return (a vertical tab or a non-ASCII space is text, though a
/// piece is still trimmed of it).
inline constexpr char CSS_WHITE_SPACE = '\1';

struct TopLevelSplit {
  // One ASCII byte that structures nothing under `nesting`, WHITE_SPACE or
  // CSS_WHITE_SPACE.
  char separator = ',';
  // When not empty, what separates instead: these lower-case ASCII letters in
  // any case, with a White_Space code point on either side ("a AND b").
  char word[8] = {};
  uint8_t nesting = 0;
  Depth depth = Depth::PerKind;
  Balance balance = Balance::Strict;
  EmptyPiece empty = EmptyPiece::Fails;
};

namespace detail {

// One past the quote that closes the string opened at `open`; npos when the
// string runs to the end.
constexpr std::size_t string_end(std::string_view text, std::size_t open) {
  const char quote = text[open];
  for (std::size_t at = open + 1; at < text.size(); ++at) {
    if (text[at] == '\\') {
      ++at;
    } else if (text[at] == quote) {
      return at + 1;
    }
  }
  return std::string_view::npos;
}

// The bracket kind (an index into the depths) of an opening or closing byte.
constexpr std::size_t bracket_kind(char c) {
  return c == '(' || c == ')' ? 0 : c == '[' || c == ']' ? 1 : 2;
}

constexpr std::array<uint8_t, 3> BRACKET_NESTING = {PARENTHESES, BRACKETS, BRACES};

constexpr bool is_css_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Whether `word` starts at `at` and stands between White_Space code points.
constexpr bool word_at(std::string_view text, std::size_t at, std::string_view word) {
  const std::size_t end = at + word.size();
  if (end >= text.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (keyword::fold_ascii(text[at + i]) != word[i]) return false;
  }
  if (!utf8::is_white_space(utf8::decode(text, end).value)) return false;
  // A White_Space code point is at most three bytes long.
  for (std::size_t length = 1; length <= 3 && length <= at; ++length) {
    const utf8::CodePoint before = utf8::decode(text, at - length);
    if (before.length == length && utf8::is_white_space(before.value)) return true;
  }
  return false;
}

// The bytes a scan under `HOW` stops at: what it nests and what separates
// (every byte from 0x80 up for a white-space separator, which may start a
// White_Space code point). Most of a text is passed over at a look-up each.
template <TopLevelSplit HOW>
inline constexpr std::array<bool, 256> READ = [] {
  std::array<bool, 256> read{};
  const auto mark = [&](std::string_view bytes) {
    for (const char byte : bytes) read[static_cast<unsigned char>(byte)] = true;
  };
  if ((HOW.nesting & STRINGS) != 0) mark("\"'");
  if ((HOW.nesting & COMMENTS) != 0) mark("/");
  if ((HOW.nesting & PARENTHESES) != 0) mark("()");
  if ((HOW.nesting & BRACKETS) != 0) mark("[]");
  if ((HOW.nesting & BRACES) != 0) mark("{}");
  if (HOW.word[0] != '\0') {
    read[static_cast<unsigned char>(HOW.word[0])] = true;
    read[static_cast<unsigned char>(HOW.word[0] - 'a' + 'A')] = true;
  } else if (HOW.separator == WHITE_SPACE) {
    mark("\t\n\v\f\r ");
    for (std::size_t byte = 0x80; byte < read.size(); ++byte) read[byte] = true;
  } else if (HOW.separator == CSS_WHITE_SPACE) {
    mark("\t\n\f\r ");
  } else {
    read[static_cast<unsigned char>(HOW.separator)] = true;
  }
  return read;
}();

}  // namespace detail

/// Calls `visit(piece, start)`, in order, for each piece of `text` between
/// separators that stand outside everything `HOW.nesting` names: `piece`
/// trimmed of White_Space and `start` its offset in `text`. Returns whether
/// the split held (see `Balance` and `EmptyPiece`); when it fails, the pieces
/// before the failure have been visited.
template <TopLevelSplit HOW, class Visit>
bool for_each_top_level_piece(std::string_view text, Visit&& visit) {
  constexpr bool strict = HOW.balance != Balance::Lenient;
  std::array<std::size_t, 3> depths{};  // parentheses, brackets, braces; only the first when shared
  std::size_t open = 0;                 // the sum of `depths`
  std::size_t outer = 0;                // the kind of the outermost open bracket
  // Whether a bracket of `kind` opens or closes rather than being text.
  const auto counts = [&](std::size_t kind) {
    if ((HOW.nesting & detail::BRACKET_NESTING[kind]) == 0) return false;
    return HOW.depth != Depth::Outermost || open == 0 || kind == outer;
  };
  const auto slot = [](std::size_t kind) { return HOW.depth == Depth::Shared ? 0 : kind; };
  std::size_t piece_start = 0;
  const auto end_piece = [&](std::size_t end) {
    const std::string_view piece =
        utf8::trim_white_space(text.substr(piece_start, end - piece_start));
    if (piece.empty()) return HOW.empty == EmptyPiece::Skipped;
    visit(piece, static_cast<std::size_t>(piece.data() - text.data()));
    return true;
  };
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (!detail::READ<HOW>[static_cast<unsigned char>(c)]) {
      ++at;
      continue;
    }
    std::size_t next = at + 1;
    switch (c) {
    case '"':
    case '\'':
      if ((HOW.nesting & STRINGS) == 0) break;
      next = detail::string_end(text, at);
      if (next == std::string_view::npos) {
        if (strict) return false;
        next = text.size();
      }
      at = next;
      continue;
    case '/':
      if ((HOW.nesting & COMMENTS) == 0 || next >= text.size() || text[next] != '*') break;
      next = text.find("*/", at + 2);
      if (next == std::string_view::npos) {
        if (strict) return false;
        next = text.size();
      } else {
        next += 2;
      }
      at = next;
      continue;
    case '(':
    case '[':
    case '{': {
      const std::size_t kind = detail::bracket_kind(c);
      if (counts(kind)) {
        if (open == 0) outer = kind;
        ++depths[slot(kind)];
        ++open;
      }
      at = next;
      continue;
    }
    case ')':
    case ']':
    case '}': {
      const std::size_t kind = detail::bracket_kind(c);
      if (counts(kind)) {
        if (depths[slot(kind)] != 0) {
          --depths[slot(kind)];
          --open;
        } else if (strict) {
          return false;
        }
      }
      at = next;
      continue;
    }
    default:
      break;
    }
    if (open == 0) {
      bool separates = false;
      if constexpr (HOW.word[0] != '\0') {
        constexpr std::string_view word(HOW.word);
        separates = detail::word_at(text, at, word);
        if (separates) next = at + word.size();
      } else if constexpr (HOW.separator == WHITE_SPACE) {
        const utf8::CodePoint code_point = utf8::decode(text, at);
        separates = utf8::is_white_space(code_point.value);
        next = at + code_point.length;
      } else if constexpr (HOW.separator == CSS_WHITE_SPACE) {
        separates = detail::is_css_white_space(c);
      } else {
        separates = c == HOW.separator;
      }
      if (separates) {
        if (!end_piece(at)) return false;
        piece_start = next;
      }
    }
    at = next;
  }
  if (HOW.balance == Balance::Strict && open != 0) return false;
  return end_piece(text.size());
}

}  // namespace zavel_syntax::split
