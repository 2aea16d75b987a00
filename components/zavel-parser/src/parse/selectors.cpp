// Selector grammar: rule preludes and the arguments of pseudo-classes. A list
// holds complex selectors, which are compounds joined by combinators; a
// compound holds simple selectors, interpolations and whatever stray tokens
// sit between them.
//
// Comments between compounds (before the first one, after a combinator) are
// kept as plain tokens of the complex selector without a diagnostic: they are
// trivia wherever they stand, and lookaheads step over them. A comment inside
// a compound stays a plain token of that compound.
#include "zavel-parser/src/parse/parser.hpp"

#include "zavel-parser/src/diagnostics.hpp"
#include "zavel-parser/src/token_cursor.hpp"
#include "zavel-syntax/src/keyword.hpp"

#include <array>
#include <cassert>

namespace zavel_parser::parse {

using syntax_helpers::BracketDepth;
using syntax_helpers::is_interpolation_start;

using zavel_syntax::keyword::CssKeywordText;

namespace {

// Every pseudo-class argument ends at its `)`.
constexpr StopSet ARGUMENT_STOPS = {SyntaxKind::RightParen};
// An interpolation in a selector holds an expression, whose commas and
// parentheses are its own (`#{if(&, "&", "")}`): only the end of the rule
// header cuts it short.
constexpr StopSet COMPOUND_INTERPOLATION_STOPS = {
    SyntaxKind::LeftBrace,  SyntaxKind::SassIndent, SyntaxKind::RightBrace,
    SyntaxKind::SassDedent, SyntaxKind::Semicolon,  SyntaxKind::SassOptionalSemicolon};
constexpr StopSet EXTEND_INTERPOLATION_STOPS = {
    SyntaxKind::RightParen, SyntaxKind::Comma,     SyntaxKind::LeftBrace,
    SyntaxKind::SassIndent, SyntaxKind::Semicolon, SyntaxKind::SassOptionalSemicolon};

constexpr bool is_explicit_combinator(SyntaxKind kind) {
  return kind == SyntaxKind::Plus || kind == SyntaxKind::Tilde || kind == SyntaxKind::GreaterThan ||
         kind == SyntaxKind::ColumnCombinator;
}

// The first token of a valid compound selector, a `|` aside: that one
// depends on the token after it.
constexpr bool is_compound_starter(SyntaxKind kind) {
  switch (kind) {
  case SyntaxKind::Ident:
  case SyntaxKind::Hash:
  case SyntaxKind::Dot:
  case SyntaxKind::Colon:
  case SyntaxKind::LeftBracket:
  case SyntaxKind::Star:
  case SyntaxKind::Ampersand:
  case SyntaxKind::DoubleColon:
  case SyntaxKind::ScssInterpolationStart:
  case SyntaxKind::ScssPlaceholder:
  case SyntaxKind::LessInterpolationStart:
  case SyntaxKind::TemplateInterpolationStart:
    return true;
  default:
    return false;
  }
}

// What may follow the `|` of a namespace prefix.
constexpr bool is_namespaced_name(SyntaxKind kind) {
  return kind == SyntaxKind::Ident || kind == SyntaxKind::Star ||
         kind == SyntaxKind::CustomPropertyName;
}

// Tokens that an item of a forgiving list may hold at any depth; any other
// token makes the item invalid.
constexpr bool may_appear_in_selector_item(SyntaxKind kind) {
  switch (kind) {
  case SyntaxKind::Ident:
  case SyntaxKind::Hash:
  case SyntaxKind::String:
  case SyntaxKind::LessEscapedString:
  case SyntaxKind::Number:
  case SyntaxKind::Percentage:
  case SyntaxKind::Dimension:
  case SyntaxKind::Dot:
  case SyntaxKind::Comma:
  case SyntaxKind::Colon:
  case SyntaxKind::Plus:
  case SyntaxKind::Minus:
  case SyntaxKind::Star:
  case SyntaxKind::Equals:
  case SyntaxKind::Tilde:
  case SyntaxKind::Pipe:
  case SyntaxKind::Ampersand:
  case SyntaxKind::GreaterThan:
  case SyntaxKind::DoubleColon:
  case SyntaxKind::IncludesMatch:
  case SyntaxKind::DashMatch:
  case SyntaxKind::PrefixMatch:
  case SyntaxKind::SuffixMatch:
  case SyntaxKind::SubstringMatch:
  case SyntaxKind::ColumnCombinator:
  case SyntaxKind::CustomPropertyName:
  case SyntaxKind::KeywordAnd:
  case SyntaxKind::KeywordOr:
  case SyntaxKind::KeywordNot:
  case SyntaxKind::ScssPlaceholder:
    return true;
  default:
    return false;
  }
}

constexpr bool is_attribute_matcher(SyntaxKind kind) {
  switch (kind) {
  case SyntaxKind::Equals:
  case SyntaxKind::IncludesMatch:
  case SyntaxKind::DashMatch:
  case SyntaxKind::PrefixMatch:
  case SyntaxKind::SuffixMatch:
  case SyntaxKind::SubstringMatch:
    return true;
  default:
    return false;
  }
}

constexpr bool is_attribute_value(SyntaxKind kind) {
  switch (kind) {
  case SyntaxKind::Ident:
  case SyntaxKind::Hash:
  case SyntaxKind::String:
  case SyntaxKind::LessEscapedString:
  case SyntaxKind::Number:
  case SyntaxKind::Dimension:
  case SyntaxKind::CustomPropertyName:
    return true;
  default:
    return false;
  }
}

constexpr bool continues_attribute_name(SyntaxKind kind) {
  return is_namespaced_name(kind) || kind == SyntaxKind::Pipe ||
         kind == SyntaxKind::ColumnCombinator;
}

constexpr bool is_bracket(SyntaxKind kind) {
  return kind == SyntaxKind::LeftParen || kind == SyntaxKind::RightParen ||
         kind == SyntaxKind::LeftBracket || kind == SyntaxKind::RightBracket;
}

// The statement ends, the block openers and the `,`: they end every
// selector item.
constexpr bool is_item_end(SyntaxKind kind) {
  return syntax_helpers::is_statement_end(kind) || kind == SyntaxKind::Comma ||
         kind == SyntaxKind::LeftBrace || kind == SyntaxKind::SassIndent;
}

}  // namespace

// What the selector grammar asks about the kind of nearly every token it
// reads, answered by one lookup in a table of bits built from the
// predicates above. Where a list stands decides what ends its items: a
// pseudo-class argument's `)` ends them as the statement ends do, so each
// place has a table of its own, chosen once per list.
class SelectorKinds {
public:
  // Ends a selector item; a list goes on past a `,` and ends at the others.
  static constexpr uint8_t ENDS_ITEM = 1U << 0;
  // Ends a compound: an item end, whitespace, an indented newline or an
  // explicit combinator.
  static constexpr uint8_t ENDS_COMPOUND = 1U << 1;
  static constexpr uint8_t EXPLICIT_COMBINATOR = 1U << 2;
  // The first token of a valid compound, a `|` aside: that one depends on
  // the token after it.
  static constexpr uint8_t STARTS_COMPOUND = 1U << 3;
  // A token that an item of a forgiving list may hold at any depth.
  static constexpr uint8_t IN_FORGIVING_ITEM = 1U << 4;

  // In a pseudo-class argument, its `)` ends items too. Less has the
  // shadow-piercing combinators `^` and `^^` besides those of CSS.
  constexpr SelectorKinds(bool in_argument, bool is_less) : in_argument_(in_argument) {
    for (uint32_t raw = 0; raw < LIMIT; ++raw) {
      const auto kind = static_cast<SyntaxKind>(raw);
      const bool ends_item = is_item_end(kind) || (in_argument && kind == SyntaxKind::RightParen);
      const bool is_combinator =
          is_explicit_combinator(kind) || (is_less && kind == SyntaxKind::Caret);
      uint8_t bits = 0;
      if (ends_item) bits |= ENDS_ITEM;
      if (ends_item || kind == SyntaxKind::Whitespace || kind == SyntaxKind::SassIndentedNewline ||
          is_combinator) {
        bits |= ENDS_COMPOUND;
      }
      if (is_combinator) bits |= EXPLICIT_COMBINATOR;
      if (is_compound_starter(kind)) bits |= STARTS_COMPOUND;
      if (is_bracket(kind) || is_combinator || may_appear_in_selector_item(kind)) {
        bits |= IN_FORGIVING_ITEM;
      }
      bits_[raw] = bits;
    }
  }

  // The bits of `kind`; none for `Eof` and the node kinds.
  constexpr uint8_t bits(SyntaxKind kind) const {
    const uint32_t raw = zavel_syntax::into_raw(kind);
    return raw < LIMIT ? bits_[raw] : 0;
  }
  constexpr bool has(SyntaxKind kind, uint8_t bit) const { return (bits(kind) & bit) != 0; }
  constexpr bool ends_item(SyntaxKind kind) const { return has(kind, ENDS_ITEM); }
  // A list goes on past a `,`; every other item end ends it.
  constexpr bool ends_list(SyntaxKind kind) const {
    return kind != SyntaxKind::Comma && ends_item(kind);
  }
  // Lists in pseudo-class arguments forgive invalid items.
  constexpr bool is_forgiving() const { return in_argument_; }

private:
  // Past the last token kind.
  static constexpr uint32_t LIMIT = zavel_syntax::into_raw(SyntaxKind::LessJavaScriptEscape) + 1;
  std::array<uint8_t, LIMIT> bits_{};
  bool in_argument_;
};

namespace {

constexpr SelectorKinds HEADER_KINDS(false, false);
constexpr SelectorKinds ARGUMENT_KINDS(true, false);
constexpr SelectorKinds LESS_HEADER_KINDS(false, true);
constexpr SelectorKinds LESS_ARGUMENT_KINDS(true, true);

}  // namespace

// ---------------------------------------------------------------------------
// Lists

const SelectorKinds& Parser::selector_kinds(bool in_argument) const {
  if (dialect_ == StyleDialect::Less) return in_argument ? LESS_ARGUMENT_KINDS : LESS_HEADER_KINDS;
  return in_argument ? ARGUMENT_KINDS : HEADER_KINDS;
}

bool Parser::less_numeric_class_at(std::size_t index) const {
  const SyntaxKind kind = kind_at(index);
  return dialect_ == StyleDialect::Less &&
         (kind == SyntaxKind::Dimension || kind == SyntaxKind::Number) &&
         tokens_[index].text().starts_with('.');
}

bool Parser::less_interpolated_id_at(std::size_t index) const {
  return dialect_ == StyleDialect::Less && kind_at(index) == SyntaxKind::Delim &&
         tokens_[index].text() == "#" && kind_at(index + 1) == SyntaxKind::LessInterpolationStart;
}

bool Parser::scss_interpolated_placeholder_at(std::size_t index) const {
  // Only the SCSS lexers make `#{`, so the dialect needs no test.
  return kind_at(index) == SyntaxKind::Percent &&
         kind_at(index + 1) == SyntaxKind::ScssInterpolationStart;
}

bool Parser::scss_dash_before_interpolation_at(std::size_t index) const {
  return kind_at(index) == SyntaxKind::Minus &&
         kind_at(index + 1) == SyntaxKind::ScssInterpolationStart;
}

bool Parser::starts_compound_by_context_at(std::size_t index) const {
  return less_interpolated_id_at(index) || less_numeric_class_at(index) ||
         scss_interpolated_placeholder_at(index) || scss_dash_before_interpolation_at(index);
}

void Parser::parse_selector_list_until(const StopSet& stops) {
  if (recover_if_too_deep()) return;
  assert((!stops.first() || stops.first() == SyntaxKind::RightParen) &&
         "a selector list is a rule header or a pseudo-class argument");
  // A prelude that is only a `{` has no selector at all; the rule reports
  // nothing more, the empty list says it.
  start_node(at(SyntaxKind::LeftBrace) ? SyntaxKind::BogusSelectorList : SyntaxKind::SelectorList);
  const std::size_t items =
      parse_selector_list_items(selector_kinds(stops.first().has_value()), SyntaxKind::Selector);
  if (pos_ == less_guard_) {
    // Less guards one selector alone.
    if (items > 1) record_diagnostic(diagnostics::LESS_GUARD_ON_SELECTOR_LIST);
    parse_less_guard();
  }
  finish_node();
}

void Parser::parse_strict_selector_list_until() {
  if (recover_if_too_deep()) return;
  start_node(selector_argument_list_has_bogus_item() ? SyntaxKind::BogusSelectorList
                                                     : SyntaxKind::SelectorList);
  parse_selector_list_items(selector_kinds(true), SyntaxKind::Selector);
  finish_node();
}

void Parser::parse_relative_selector_list_until() {
  if (recover_if_too_deep()) return;
  // Only the first item decides; an empty argument is a valid empty list.
  const bool is_valid =
      selector_item_end_from(pos_, ARGUMENT_KINDS).has_value() || at(SyntaxKind::RightParen);
  start_node(is_valid ? SyntaxKind::RelativeSelectorList : SyntaxKind::BogusSelectorList);
  parse_selector_list_items(selector_kinds(true), SyntaxKind::RelativeSelector);
  finish_node();
}

std::size_t Parser::parse_selector_list_items(const SelectorKinds& kinds, SyntaxKind item_kind) {
  std::size_t items = 0;
  while (!at_end()) {
    const SyntaxKind kind = tokens_[pos_].kind;
    if (kind == SyntaxKind::Comma || kind == SyntaxKind::SassIndentedNewline) {
      append_token(pos_++);
      continue;
    }
    if (kinds.ends_item(kind) || pos_ == less_guard_) return items;
    ++items;
    if (kinds.is_forgiving() && !selector_item_end_from(pos_, kinds)) {
      parse_bogus_selector_until(kinds);
      continue;
    }
    start_node(item_kind);
    start_node(SyntaxKind::ComplexSelector);
    parse_complex_selector_until(kinds);
    finish_node();
    finish_node();
  }
  return items;
}

std::optional<std::size_t> Parser::selector_item_end_from(std::size_t index,
                                                          const SelectorKinds& kinds) const {
  BracketDepth depth;
  bool has_significant = false;
  for (; index < tokens_.size(); ++index) {
    const SyntaxKind kind = tokens_[index].kind;
    if (syntax_helpers::is_trivia(kind)) continue;
    if (depth.is_top_level() && kinds.ends_item(kind)) break;
    if (!kinds.has(kind, SelectorKinds::IN_FORGIVING_ITEM)) {
      // A `%` that an interpolation follows names a placeholder
      // (`%#{$tag}`); the interpolation is read next.
      if (scss_interpolated_placeholder_at(index)) continue;
      // An interpolation may stand for a name or a whole compound; its body
      // is an expression, whatever tokens it holds.
      if (!is_interpolation_start(kind)) return std::nullopt;
      const std::optional<std::size_t> end =
          syntax_helpers::interpolation_end_index(tokens_, index);
      if (!end) return std::nullopt;
      index = *end;
      has_significant = true;
      continue;
    }
    depth.step(kind);
    has_significant = true;
  }
  if (!has_significant) return std::nullopt;
  return index;
}

bool Parser::selector_argument_list_has_bogus_item() const {
  // Each item is tested from where the list loop will test it: just after
  // the previous comma, trivia included, so that a list is valid exactly
  // when the loop makes no `BogusSelector` in it.
  std::size_t index = pos_;
  while (index < tokens_.size()) {
    const SyntaxKind kind = tokens_[index].kind;
    if (kind == SyntaxKind::Comma || kind == SyntaxKind::SassIndentedNewline) {
      ++index;
      continue;
    }
    if (ARGUMENT_KINDS.ends_list(kind)) return false;
    const std::optional<std::size_t> end = selector_item_end_from(index, ARGUMENT_KINDS);
    if (!end) return true;
    index = *end;
  }
  return false;
}

void Parser::parse_bogus_selector_until(const SelectorKinds& kinds) {
  start_node(SyntaxKind::BogusSelector);
  record_diagnostic(diagnostics::INVALID_SELECTOR_IN_LIST);
  BracketDepth depth;
  while (!at_end() && !(depth.is_top_level() && kinds.ends_item(current()))) {
    const SyntaxKind kind = current();
    token_current();
    depth.step(kind);
  }
  finish_node();
}

// ---------------------------------------------------------------------------
// Complex and compound selectors

void Parser::parse_complex_selector_until(const SelectorKinds& kinds) {
  bool after_compound = false;
  while (!at_end()) {
    const SyntaxKind kind = tokens_[pos_].kind;
    const uint8_t bits = kinds.bits(kind);
    if ((bits & SelectorKinds::ENDS_ITEM) != 0) return;

    if ((bits & SelectorKinds::EXPLICIT_COMBINATOR) != 0) {
      // Less's `^^` is one combinator of two tokens.
      const std::size_t end =
          kind == SyntaxKind::Caret && kind_at(pos_ + 1) == SyntaxKind::Caret ? pos_ + 2 : pos_ + 1;
      // The preprocessors accept a combinator that ends its selector
      // (`a ~, b`, `a > { … }`): the nested selector or the next item
      // supplies its right side. CSS wants a compound after it.
      const std::size_t next = significant_from(end);
      const uint8_t next_bits = kinds.bits(kind_at(next));
      const bool has_operand =
          (next_bits & SelectorKinds::STARTS_COMPOUND) != 0 ||
          starts_compound_by_context_at(next) ||
          (dialect_ != StyleDialect::Css && (next_bits & SelectorKinds::ENDS_ITEM) != 0);
      start_node(has_operand ? SyntaxKind::Combinator : SyntaxKind::BogusCombinator);
      while (pos_ < end) append_token(pos_++);
      if (!has_operand) record_diagnostic(diagnostics::EXPECTED_SELECTOR_AFTER_COMBINATOR);
      finish_node();
      after_compound = false;
      continue;
    }

    if (kind == SyntaxKind::Whitespace) {
      const std::size_t next_index = significant_from(pos_ + 1);
      const SyntaxKind next = kind_at(next_index);
      const bool is_descendant =
          after_compound && next != SyntaxKind::Eof &&
          !kinds.has(next, SelectorKinds::ENDS_ITEM | SelectorKinds::EXPLICIT_COMBINATOR) &&
          next_index != less_guard_;
      if (!is_descendant) {
        append_token(pos_++);
        continue;
      }
      start_node(SyntaxKind::Combinator);
      while (at(SyntaxKind::Whitespace)) append_token(pos_++);
      finish_node();
      after_compound = false;
      continue;
    }

    // Comments and indented newlines; whitespace was handled above.
    if (syntax_helpers::is_trivia(kind)) {
      append_token(pos_++);
      continue;
    }

    // A Less guard ends the header's selectors.
    if (pos_ == less_guard_) return;
    const bool is_valid = (bits & SelectorKinds::STARTS_COMPOUND) != 0 ||
                          (kind == SyntaxKind::Pipe && is_namespaced_name(kind_at(pos_ + 1))) ||
                          starts_compound_by_context_at(pos_);
    start_node(is_valid ? SyntaxKind::CompoundSelector : SyntaxKind::BogusCompoundSelector);
    [[maybe_unused]] const std::size_t start = pos_;
    parse_compound_selector_items(kinds);
    assert(pos_ > start && "a compound starts at a token its loop consumes");
    if (!is_valid) record_diagnostic(diagnostics::EXPECTED_SELECTOR_COMPONENT);
    finish_node();
    after_compound = true;
  }
}

void Parser::parse_compound_selector_items(const SelectorKinds& kinds) {
  while (!at_end()) {
    const SyntaxKind kind = tokens_[pos_].kind;
    if (kinds.has(kind, SelectorKinds::ENDS_COMPOUND)) return;
    switch (kind) {
    case SyntaxKind::Ident:
    case SyntaxKind::Star:
      if (kind_at(pos_ + 1) == SyntaxKind::Pipe && is_namespaced_name(kind_at(pos_ + 2))) {
        parse_namespace_qualified_selector();
      } else {
        wrap_current_token(kind == SyntaxKind::Ident ? SyntaxKind::TypeSelector
                                                     : SyntaxKind::UniversalSelector);
      }
      break;
    case SyntaxKind::Pipe:
      if (is_namespaced_name(kind_at(pos_ + 1))) {
        parse_namespace_qualified_selector();
      } else {
        append_stray_selector_token();
      }
      break;
    case SyntaxKind::Hash:
      wrap_current_token(SyntaxKind::IdSelector);
      break;
    case SyntaxKind::Ampersand:
      wrap_current_token(SyntaxKind::NestingSelectorNode);
      break;
    case SyntaxKind::ScssPlaceholder:
      parse_placeholder_selector();
      break;
    case SyntaxKind::Percent:
      if (scss_interpolated_placeholder_at(pos_)) {
        parse_placeholder_selector();
      } else {
        append_stray_selector_token();
      }
      break;
    case SyntaxKind::Minus:
      // A `-` that an interpolation goes on from starts a type name
      // (`-#{$a}`, `&-#{$a}`), as the `-a-` of `&-a-#{$b}` does.
      if (scss_dash_before_interpolation_at(pos_)) {
        wrap_current_token(SyntaxKind::TypeSelector);
      } else {
        append_token(pos_++);
      }
      break;
    case SyntaxKind::Dot:
      parse_class_selector();
      break;
    case SyntaxKind::LeftBracket:
      parse_attribute_selector();
      break;
    case SyntaxKind::Colon:
      if (less_extend_at(pos_)) {
        if (less_extend_stands_alone()) {
          record_diagnostic(diagnostics::LESS_EXTEND_WITHOUT_SELECTOR);
        }
        parse_less_extend();
        check_less_extend_ends_selector(kinds);
      } else {
        parse_pseudo_selector(SyntaxKind::PseudoClassSelector);
      }
      break;
    case SyntaxKind::DoubleColon:
      parse_pseudo_selector(SyntaxKind::PseudoElementSelector);
      break;
    default:
      if (is_interpolation_start(kind)) {
        // Less interpolates a property (`${name}`) into property names alone.
        if (tokens_[pos_].text() == "${") {
          record_diagnostic(diagnostics::LESS_PROPERTY_INTERPOLATION_IN_SELECTOR);
        }
        parse_interpolation(COMPOUND_INTERPOLATION_STOPS);
      } else if (less_numeric_class_at(pos_)) {
        // Less names a class with a digit first (`.3d`), which reads as a
        // number.
        wrap_current_token(SyntaxKind::ClassSelector);
      } else if (less_interpolated_id_at(pos_)) {
        // `#@{name}`: an id whose name is interpolated.
        start_node(SyntaxKind::IdSelector);
        append_token(pos_++);
        parse_interpolation(COMPOUND_INTERPOLATION_STOPS);
        finish_node();
      } else {
        append_stray_selector_token();
      }
      break;
    }
  }
}

void Parser::append_stray_selector_token() {
  ++stray_selector_tokens_;
  append_token(pos_++);
}

void Parser::parse_namespace_qualified_selector() {
  const std::size_t pipe = at(SyntaxKind::Pipe) ? pos_ : pos_ + 1;
  assert(kind_at(pipe) == SyntaxKind::Pipe && is_namespaced_name(kind_at(pipe + 1)) &&
         "the caller saw the prefix, the pipe and the name");
  start_node(kind_at(pipe + 1) == SyntaxKind::Star ? SyntaxKind::UniversalSelector
                                                   : SyntaxKind::TypeSelector);
  start_node(SyntaxKind::NamespacePrefix);
  while (pos_ <= pipe) token_current();
  finish_node();
  token_current();  // the name
  finish_node();
}

void Parser::parse_class_selector() {
  start_node(SyntaxKind::ClassSelector);
  append_token(pos_++);  // .
  // An interpolated name is no missing name: the interpolation follows in
  // the compound, as it does after a partial name such as `.a-#{$b}` or
  // `.-#{$b}`.
  const SyntaxKind name = current();
  if (name == SyntaxKind::Ident || name == SyntaxKind::CustomPropertyName ||
      scss_dash_before_interpolation_at(pos_)) {
    append_token(pos_++);
  } else if (!is_interpolation_start(name)) {
    empty_bogus_node(SyntaxKind::BogusSelector, diagnostics::EXPECTED_CLASS_NAME);
  }
  finish_node();
}

void Parser::parse_placeholder_selector() {
  start_node(SyntaxKind::ScssPlaceholderSelector);
  token_current();  // % or %name
  // The pieces of an interpolated name stay in the node, so that the
  // placeholder is one selector however its name is made (`%#{$a}-b`).
  while (at(SyntaxKind::ScssInterpolationStart)) {
    parse_interpolation(COMPOUND_INTERPOLATION_STOPS);
    if (at(SyntaxKind::Ident) || at(SyntaxKind::CustomPropertyName)) token_current();
  }
  finish_node();
}

void Parser::parse_attribute_selector() {
  // The node kind is decided before any token is taken, by whether the
  // bracket closes before the item ends; the loop below stops at the same
  // tokens, so an `AttributeSelector` never carries the diagnostic.
  std::size_t close = pos_ + 1;
  while (close < tokens_.size() && tokens_[close].kind != SyntaxKind::RightBracket &&
         !HEADER_KINDS.ends_item(tokens_[close].kind)) {
    ++close;
  }
  const bool is_closed = kind_at(close) == SyntaxKind::RightBracket;
  start_node(is_closed ? SyntaxKind::AttributeSelector : SyntaxKind::BogusSelector);
  token_current();  // [
  bool seen_matcher = false;
  bool seen_value = false;
  while (!at_end()) {
    const SyntaxKind kind = current();
    if (kind == SyntaxKind::RightBracket) {
      token_current();
      finish_node();
      return;
    }
    if (HEADER_KINDS.ends_item(kind)) break;
    if (is_attribute_matcher(kind)) {
      wrap_current_token(SyntaxKind::AttributeMatcher);
      seen_matcher = true;
    } else if (!seen_matcher && is_namespaced_name(kind)) {
      start_node(SyntaxKind::AttributeName);
      token_current();
      while (continues_attribute_name(current())) token_current();
      finish_node();
    } else if (seen_matcher && !seen_value && is_attribute_value(kind)) {
      wrap_current_token(SyntaxKind::AttributeValue);
      seen_value = true;
    } else if (seen_value &&
               (kind == SyntaxKind::Ident || kind == SyntaxKind::CustomPropertyName)) {
      wrap_current_token(SyntaxKind::AttributeModifier);
    } else {
      token_current();
    }
  }
  // At the token that cut the selector short, or just after the last token.
  record_diagnostic(diagnostics::UNTERMINATED_ATTRIBUTE);
  finish_node();
}

// ---------------------------------------------------------------------------
// Pseudo selectors and their arguments

void Parser::parse_pseudo_selector(SyntaxKind kind) {
  if (recover_if_too_deep()) return;
  const bool is_element = kind == SyntaxKind::PseudoElementSelector;
  start_node(kind);
  token_current();  // : or ::
  // The argument grammar follows this text even when it is no name.
  const std::string_view name = is_element ? std::string_view() : current_text();
  bool is_scope = false;
  const bool is_dash_name = scss_dash_before_interpolation_at(pos_);
  if (at(SyntaxKind::Ident) || is_dash_name || is_interpolation_start(current())) {
    if (name == "global" || name == "local") {
      start_node(name == "global" ? SyntaxKind::CssModuleGlobalBlock
                                  : SyntaxKind::CssModuleLocalBlock);
      is_scope = true;
    }
    if (at(SyntaxKind::Ident) || is_dash_name) token_current();
    // A name may be interpolated in whole or in part (`:#{$p}-placeholder`).
    while (is_interpolation_start(current())) {
      parse_interpolation(COMPOUND_INTERPOLATION_STOPS);
      if (at(SyntaxKind::Ident)) token_current();
    }
  } else {
    empty_bogus_node(SyntaxKind::BogusSelector, diagnostics::EXPECTED_PSEUDO_NAME);
  }
  if (at(SyntaxKind::LeftParen)) {
    token_current();
    start_node(SyntaxKind::PseudoSelectorArgument);
    parse_pseudo_selector_argument(name);
    finish_node();
    if (at(SyntaxKind::RightParen)) token_current();
  }
  if (is_scope) finish_node();
  finish_node();
}

void Parser::parse_pseudo_selector_argument(std::string_view name) {
  const bool takes_forgiving_list =
      name == "is" || name == "where" || name == "global" || name == "local";
  const bool takes_selectors = takes_forgiving_list || name == "not" || name == "has";
  if (takes_selectors && dialect_ == StyleDialect::Less && less_argument_is_raw()) {
    while (!at_end() && !ARGUMENT_KINDS.ends_item(current())) token_current();
  } else if (takes_forgiving_list) {
    parse_selector_list_until(ARGUMENT_STOPS);
  } else if (name == "not") {
    parse_strict_selector_list_until();
  } else if (name == "has") {
    parse_relative_selector_list_until();
  } else if (name == "nth-child" || name == "nth-last-child" || name == "nth-of-type" ||
             name == "nth-last-of-type") {
    parse_nth_selector_argument();
  } else if (name == "lang") {
    parse_language_selector_argument();
  } else if (name == "dir") {
    parse_directionality_selector_argument();
  } else {
    while (!at_end() && !ARGUMENT_KINDS.ends_item(current())) token_current();
  }
}

bool Parser::less_argument_is_raw() const {
  // Less takes a group without `&`, `@` and parentheses as it is written,
  // whatever it holds; one that starts with a number holds no selector
  // (`:not(1)`), and is kept as its tokens.
  switch (kind_at(significant_from(pos_))) {
  case SyntaxKind::Number:
  case SyntaxKind::Dimension:
  case SyntaxKind::Percentage:
    return true;
  default:
    return false;
  }
}

void Parser::parse_nth_selector_argument() {
  const auto at_of = [this] { return at(SyntaxKind::Ident) && current_text() == "of"; };
  start_node(SyntaxKind::NthSelectorArgument);
  start_node(SyntaxKind::NthSelectorFormula);
  while (!at_end() && !ARGUMENT_KINDS.ends_item(current()) && !at_of()) {
    token_current();
  }
  finish_node();
  if (at_of()) {
    start_node(SyntaxKind::NthSelectorOfSelectorList);
    token_current();  // of
    parse_selector_list_until(ARGUMENT_STOPS);
    finish_node();
  }
  finish_node();
}

void Parser::parse_language_selector_argument() {
  start_node(SyntaxKind::LanguageSelectorArgument);
  while (!at_end() && !ARGUMENT_KINDS.ends_list(current())) {
    if (at(SyntaxKind::Ident) || at(SyntaxKind::String)) {
      wrap_current_token(SyntaxKind::LanguageTag);
    } else {
      token_current();
    }
  }
  finish_node();
}

void Parser::parse_directionality_selector_argument() {
  start_node(SyntaxKind::DirectionalitySelectorArgument);
  while (!at_end() && !ARGUMENT_KINDS.ends_item(current())) token_current();
  finish_node();
}

bool Parser::less_extend_at(std::size_t index) const {
  if (dialect_ != StyleDialect::Less || kind_at(index) != SyntaxKind::Colon) return false;
  const std::size_t word = significant_from(index + 1);
  return kind_at(word) == SyntaxKind::Ident && tokens_[word].text() == "extend";
}

bool Parser::less_extend_stands_alone() const {
  // Nothing of its selector before it: the statement or the list item
  // starts with it.
  std::size_t index = pos_;
  while (index > 0 && syntax_helpers::is_trivia(tokens_[index - 1].kind)) --index;
  if (index == 0) return true;
  switch (tokens_[index - 1].kind) {
  case SyntaxKind::Comma:
  case SyntaxKind::LeftBrace:
  case SyntaxKind::RightBrace:
  case SyntaxKind::Semicolon:
    return true;
  default:
    return false;
  }
}

void Parser::check_less_extend_ends_selector(const SelectorKinds& kinds) {
  // An extend left incomplete has its diagnostic already.
  if (tokens_[pos_ - 1].kind != SyntaxKind::RightParen) return;
  // Another extend may follow, in the compound or after white space.
  const std::size_t next = significant_from(pos_);
  const SyntaxKind kind = kind_at(next);
  if (kind == SyntaxKind::Eof || kinds.ends_item(kind) || next == less_guard_ ||
      less_extend_at(next)) {
    return;
  }
  record_diagnostic_at(next, diagnostics::LESS_EXTEND_NOT_AT_END);
}

void Parser::parse_less_extend() {
  start_node(SyntaxKind::LessExtendRule);
  token_current();  // :
  if (current_text() == "extend") {
    token_current();
  } else {
    empty_bogus_node(SyntaxKind::BogusSelector, diagnostics::EXPECTED_LESS_EXTEND);
  }
  if (at(SyntaxKind::LeftParen)) {
    token_current();
    start_node(SyntaxKind::PseudoSelectorArgument);
    // The targets with their commas and their own groups (`.a:not(.b) all,
    // .c`), up to the `)` that closes the argument or the statement's end.
    std::size_t parens = 0;
    while (!at_end()) {
      const SyntaxKind kind = current();
      if ((kind == SyntaxKind::RightParen && parens == 0) ||
          (kind != SyntaxKind::Comma && is_item_end(kind))) {
        break;
      }
      if (is_interpolation_start(kind)) {
        parse_interpolation(EXTEND_INTERPOLATION_STOPS);
        continue;
      }
      if (kind == SyntaxKind::LeftParen) {
        ++parens;
      } else if (kind == SyntaxKind::RightParen) {
        --parens;
      }
      token_current();
    }
    finish_node();
    if (at(SyntaxKind::RightParen)) token_current();
  }
  finish_node();
}

// ---------------------------------------------------------------------------
// Namespace sources

bool Parser::namespace_source_starts_at(std::span<const lex::Token> tokens, std::size_t index,
                                        SyntaxKind kind) {
  switch (kind) {
  case SyntaxKind::String:
  case SyntaxKind::Url:
  case SyntaxKind::ScssInterpolationStart:
  case SyntaxKind::LessInterpolationStart:
  case SyntaxKind::TemplateInterpolationStart:
    return true;
  case SyntaxKind::Ident: {
    if (index >= tokens.size() || !CssKeywordText(tokens[index].text()).equals("url")) return false;
    return token_cursor::TokenCursor(tokens).kind_after(index) == SyntaxKind::LeftParen;
  }
  default:
    return false;
  }
}

}  // namespace zavel_parser::parse
