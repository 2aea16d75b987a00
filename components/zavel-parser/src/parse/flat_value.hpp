// Flat values: the values whose own level holds only single-token values,
// calls of named functions and commas. Most values of plain CSS are flat
// (`red`, `0 auto`, `1px solid var(--line)`, `"A", sans-serif`), and with no
// operator between the items the expression grammar builds them as the items
// side by side; the parser reads them that way without its operator tests.
#pragma once

#include "zavel-parser/src/syntax_helpers.hpp"
#include "zavel-syntax/src/kind_set.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <optional>

namespace zavel_parser::parse {

using zavel_syntax::SyntaxKind;

/// The node of a value that is one token of `kind`, for the kinds whose
/// token is always a whole value by itself; none for the others.
constexpr std::optional<SyntaxKind> single_token_value_kind(SyntaxKind kind) {
  switch (kind) {
  case SyntaxKind::CustomPropertyName:
  case SyntaxKind::TemplatePlaceholder:
    return SyntaxKind::IdentifierValue;
  case SyntaxKind::Hash:
    return SyntaxKind::ColorValue;
  case SyntaxKind::String:
  case SyntaxKind::LessEscapedString:
  case SyntaxKind::LessJavaScriptEscape:
    return SyntaxKind::StringValue;
  case SyntaxKind::Url:
    return SyntaxKind::UrlValue;
  case SyntaxKind::Number:
    return SyntaxKind::NumberValue;
  case SyntaxKind::Percentage:
    return SyntaxKind::PercentageValue;
  case SyntaxKind::Dimension:
    return SyntaxKind::DimensionValue;
  case SyntaxKind::UnicodeRange:
    return SyntaxKind::UnicodeRangeValue;
  case SyntaxKind::Important:
    return SyntaxKind::ImportantAnnotation;
  case SyntaxKind::BadString:
  case SyntaxKind::BadUrl:
    // The tokenizer has reported these already.
    return SyntaxKind::BogusValue;
  case SyntaxKind::ScssVariable:
    return SyntaxKind::ScssVariableReference;
  case SyntaxKind::LessVariable:
    return SyntaxKind::LessVariableReference;
  case SyntaxKind::LessPropertyVariableToken:
    return SyntaxKind::LessPropertyVariable;
  default:
    return std::nullopt;
  }
}

/// Tokens inside a call that keep a lookahead over the value around the call
/// from seeing where the call ends: with none of them, a call ends at the
/// `)` that a count of parentheses finds.
inline constexpr zavel_syntax::KindSet CALL_BREAKING_KINDS{SyntaxKind::LeftBracket,
                                                           SyntaxKind::RightBracket,
                                                           SyntaxKind::LeftBrace,
                                                           SyntaxKind::RightBrace,
                                                           SyntaxKind::Semicolon,
                                                           SyntaxKind::ScssInterpolationStart,
                                                           SyntaxKind::LessInterpolationStart,
                                                           SyntaxKind::TemplateInterpolationStart,
                                                           SyntaxKind::ScssInterpolationEnd,
                                                           SyntaxKind::LessInterpolationEnd,
                                                           SyntaxKind::TemplateInterpolationEnd};

/// Follows the tokens of a value, trivia included, and tells whether the
/// value's own level holds only single-token values, names, calls and
/// commas, with no bracket, brace, semicolon or interpolation inside the
/// calls: then each call ends at its matching parenthesis. Whether the calls
/// are closed, and where the value ends, is for the scan that feeds it.
class FlatValueTracker {
public:
  /// The next token, of `kind`, at the value's own level or not.
  constexpr void step(SyntaxKind kind, bool is_top_level) {
    if (syntax_helpers::is_trivia(kind)) {
      follows_name_ = false;
      return;
    }
    if (is_flat_) {
      is_flat_ = is_top_level
                     ? ITEM_KINDS.contains(kind) || (kind == SyntaxKind::LeftParen && follows_name_)
                     : !CALL_BREAKING_KINDS.contains(kind);
    }
    follows_name_ = kind == SyntaxKind::Ident;
  }
  /// A whole group below the value's own level, which holds a token of
  /// `CALL_BREAKING_KINDS` when `is_breaking`: as its tokens one by one.
  constexpr void step_over_group(bool is_breaking) {
    if (is_breaking) is_flat_ = false;
    follows_name_ = false;
  }
  constexpr bool is_flat() const { return is_flat_; }

private:
  // A name is a value of its own, or the name of a call when a `(` follows
  // it at once.
  static constexpr zavel_syntax::KindSet ITEM_KINDS{[](SyntaxKind kind) {
    return kind == SyntaxKind::Ident || kind == SyntaxKind::Comma ||
           single_token_value_kind(kind).has_value();
  }};

  bool is_flat_ = true;
  bool follows_name_ = false;  // the token before is a name, with no trivia between
};

}  // namespace zavel_parser::parse
