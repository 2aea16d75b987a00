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

#include "zavel-syntax/src/keyword.hpp"

#include <cassert>

namespace zavel_parser::parse {

using syntax_helpers::BracketDepth;
using syntax_helpers::is_interpolation_start;

using zavel_syntax::keyword::CssKeywordText;

namespace {

constexpr std::string_view MSG_EXPECTED_SELECTOR_AFTER_COMBINATOR =
    "expected selector after combinator";
constexpr std::string_view MSG_EXPECTED_SELECTOR_COMPONENT = "expected selector component";
constexpr std::string_view MSG_INVALID_SELECTOR_IN_LIST = "invalid selector in selector list";
constexpr std::string_view MSG_EXPECTED_CLASS_NAME = "expected class selector name";
constexpr std::string_view MSG_EXPECTED_PSEUDO_NAME = "expected pseudo selector name";
constexpr std::string_view MSG_EXPECTED_LESS_EXTEND = "expected Less extend selector";
constexpr std::string_view MSG_UNTERMINATED_ATTRIBUTE = "unterminated attribute selector";

// Every pseudo-class argument ends at its `)`.
constexpr StopSet ARGUMENT_STOPS = {SyntaxKind::RightParen};
constexpr StopSet COMPOUND_INTERPOLATION_STOPS = {
    SyntaxKind::Comma,      SyntaxKind::LeftBrace,
    SyntaxKind::SassIndent, SyntaxKind::RightBrace,
    SyntaxKind::SassDedent, SyntaxKind::RightParen,
    SyntaxKind::Semicolon,  SyntaxKind::SassOptionalSemicolon};
constexpr StopSet EXTEND_INTERPOLATION_STOPS = {
    SyntaxKind::RightParen, SyntaxKind::Comma,     SyntaxKind::LeftBrace,
    SyntaxKind::SassIndent, SyntaxKind::Semicolon, SyntaxKind::SassOptionalSemicolon};

// The end of a selector item, of a complex and of a compound selector. A
// list goes on past a `Comma`; everything else here ends it too.
bool ends_selector_item(SyntaxKind kind, std::optional<SyntaxKind> stop) {
  switch (kind) {
  case SyntaxKind::Comma:
  case SyntaxKind::Semicolon:
  case SyntaxKind::LeftBrace:
  case SyntaxKind::RightBrace:
  case SyntaxKind::SassIndent:
  case SyntaxKind::SassDedent:
  case SyntaxKind::SassOptionalSemicolon:
    return true;
  default:
    return kind == stop;
  }
}

bool ends_selector_list(SyntaxKind kind, std::optional<SyntaxKind> stop) {
  return kind != SyntaxKind::Comma && ends_selector_item(kind, stop);
}

bool is_explicit_combinator(SyntaxKind kind) {
  return kind == SyntaxKind::Plus || kind == SyntaxKind::Tilde || kind == SyntaxKind::GreaterThan ||
         kind == SyntaxKind::ColumnCombinator;
}

// The first token of a valid compound selector, a `|` aside: that one
// depends on the token after it.
bool is_compound_starter(SyntaxKind kind) {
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
bool is_namespaced_name(SyntaxKind kind) {
  return kind == SyntaxKind::Ident || kind == SyntaxKind::Star ||
         kind == SyntaxKind::CustomPropertyName;
}

bool is_comment(SyntaxKind kind) {
  return kind == SyntaxKind::LineComment || kind == SyntaxKind::BlockComment;
}

// Tokens that an item of a forgiving list may hold at any depth; any other
// token makes the item invalid.
bool may_appear_in_selector_item(SyntaxKind kind) {
  switch (kind) {
  case SyntaxKind::Ident:
  case SyntaxKind::Hash:
  case SyntaxKind::String:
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

bool is_attribute_matcher(SyntaxKind kind) {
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

bool is_attribute_value(SyntaxKind kind) {
  switch (kind) {
  case SyntaxKind::Ident:
  case SyntaxKind::Hash:
  case SyntaxKind::String:
  case SyntaxKind::Number:
  case SyntaxKind::Dimension:
  case SyntaxKind::CustomPropertyName:
    return true;
  default:
    return false;
  }
}

bool continues_attribute_name(SyntaxKind kind) {
  return is_namespaced_name(kind) || kind == SyntaxKind::Pipe ||
         kind == SyntaxKind::ColumnCombinator;
}

bool is_bracket(SyntaxKind kind) {
  return kind == SyntaxKind::LeftParen || kind == SyntaxKind::RightParen ||
         kind == SyntaxKind::LeftBracket || kind == SyntaxKind::RightBracket;
}

}  // namespace

// ---------------------------------------------------------------------------
// Lists

void Parser::parse_selector_list_until(const StopSet& stops) {
  if (recover_if_too_deep()) return;
  // A prelude that is only a `{` has no selector at all; the rule reports
  // nothing more, the empty list says it.
  start_node(at(SyntaxKind::LeftBrace) ? SyntaxKind::BogusSelectorList : SyntaxKind::SelectorList);
  parse_selector_list_items(stops, SyntaxKind::Selector);
  finish_node();
}

void Parser::parse_strict_selector_list_until() {
  if (recover_if_too_deep()) return;
  start_node(selector_argument_list_has_bogus_item() ? SyntaxKind::BogusSelectorList
                                                     : SyntaxKind::SelectorList);
  parse_selector_list_items(ARGUMENT_STOPS, SyntaxKind::Selector);
  finish_node();
}

void Parser::parse_relative_selector_list_until() {
  if (recover_if_too_deep()) return;
  // Only the first item decides; an empty argument is a valid empty list.
  const bool is_valid =
      !selector_item_is_bogus_from(tokens_, pos_, ARGUMENT_STOPS) || at(SyntaxKind::RightParen);
  start_node(is_valid ? SyntaxKind::RelativeSelectorList : SyntaxKind::BogusSelectorList);
  parse_selector_list_items(ARGUMENT_STOPS, SyntaxKind::RelativeSelector);
  finish_node();
}

void Parser::parse_selector_list_items(const StopSet& stops, SyntaxKind item_kind) {
  const std::optional<SyntaxKind> stop = stops.first();
  const bool is_forgiving = stop == SyntaxKind::RightParen;
  while (!at_end()) {
    const SyntaxKind kind = current();
    if (kind == SyntaxKind::Comma || kind == SyntaxKind::SassIndentedNewline) {
      token_current();
      continue;
    }
    if (ends_selector_item(kind, stop)) return;
    if (is_forgiving && !selector_item_end_from(tokens_, pos_, stop)) {
      parse_bogus_selector_until(stops);
      continue;
    }
    start_node(item_kind);
    start_node(SyntaxKind::ComplexSelector);
    parse_complex_selector_until(stops);
    finish_node();
    finish_node();
  }
}

bool Parser::selector_item_is_bogus_from(std::span<const lex::Token> tokens, std::size_t index,
                                         const StopSet& stops) {
  return !selector_item_end_from(tokens, index, stops.first());
}

std::optional<std::size_t> Parser::selector_item_end_from(std::span<const lex::Token> tokens,
                                                          std::size_t index,
                                                          std::optional<SyntaxKind> stop) {
  BracketDepth depth;
  bool has_significant = false;
  for (; index < tokens.size(); ++index) {
    const SyntaxKind kind = tokens[index].kind;
    if (syntax_helpers::is_trivia(kind)) continue;
    if (depth.is_top_level() && ends_selector_item(kind, stop)) break;
    if (!is_bracket(kind) && !may_appear_in_selector_item(kind)) return std::nullopt;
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
    if (ends_selector_list(kind, SyntaxKind::RightParen)) return false;
    const std::optional<std::size_t> end =
        selector_item_end_from(tokens_, index, SyntaxKind::RightParen);
    if (!end) return true;
    index = *end;
  }
  return false;
}

void Parser::parse_bogus_selector_until(const StopSet& stops) {
  const std::optional<SyntaxKind> stop = stops.first();
  start_node(SyntaxKind::BogusSelector);
  record_diagnostic(MSG_INVALID_SELECTOR_IN_LIST, 2);
  BracketDepth depth;
  while (!at_end() && !(depth.is_top_level() && ends_selector_item(current(), stop))) {
    const SyntaxKind kind = current();
    token_current();
    depth.step(kind);
  }
  finish_node();
}

// ---------------------------------------------------------------------------
// Complex and compound selectors

void Parser::parse_complex_selector_until(const StopSet& stops) {
  const std::optional<SyntaxKind> stop = stops.first();
  bool after_compound = false;
  while (!at_end()) {
    const SyntaxKind kind = current();
    if (ends_selector_item(kind, stop)) return;

    if (is_explicit_combinator(kind)) {
      const bool has_operand = is_compound_starter(kind_at(significant_from(pos_ + 1)));
      start_node(has_operand ? SyntaxKind::Combinator : SyntaxKind::BogusCombinator);
      token_current();
      if (!has_operand) record_diagnostic(MSG_EXPECTED_SELECTOR_AFTER_COMBINATOR, 2);
      finish_node();
      after_compound = false;
      continue;
    }

    if (kind == SyntaxKind::Whitespace) {
      const SyntaxKind next = kind_at(significant_from(pos_ + 1));
      const bool is_descendant = after_compound && next != SyntaxKind::Eof &&
                                 !ends_selector_item(next, stop) && !is_explicit_combinator(next);
      if (!is_descendant) {
        token_current();
        continue;
      }
      start_node(SyntaxKind::Combinator);
      while (at(SyntaxKind::Whitespace)) token_current();
      finish_node();
      after_compound = false;
      continue;
    }

    if (kind == SyntaxKind::SassIndentedNewline || is_comment(kind)) {
      token_current();
      continue;
    }

    const bool is_valid = is_compound_starter(kind) ||
                          (kind == SyntaxKind::Pipe && is_namespaced_name(kind_at(pos_ + 1)));
    start_node(is_valid ? SyntaxKind::CompoundSelector : SyntaxKind::BogusCompoundSelector);
    [[maybe_unused]] const std::size_t start = pos_;
    parse_compound_selector_items(stops);
    assert(pos_ > start && "a compound starts at a token its loop consumes");
    if (!is_valid) record_diagnostic(MSG_EXPECTED_SELECTOR_COMPONENT, 2);
    finish_node();
    after_compound = true;
  }
}

void Parser::parse_compound_selector_items(const StopSet& stops) {
  const std::optional<SyntaxKind> stop = stops.first();
  while (!at_end()) {
    const SyntaxKind kind = current();
    if (ends_selector_item(kind, stop) || kind == SyntaxKind::Whitespace ||
        kind == SyntaxKind::SassIndentedNewline || is_explicit_combinator(kind)) {
      return;
    }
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
        token_current();
      }
      break;
    case SyntaxKind::Hash:
      wrap_current_token(SyntaxKind::IdSelector);
      break;
    case SyntaxKind::Ampersand:
      wrap_current_token(SyntaxKind::NestingSelectorNode);
      break;
    case SyntaxKind::ScssPlaceholder:
      wrap_current_token(SyntaxKind::ScssPlaceholderSelector);
      break;
    case SyntaxKind::Dot:
      parse_class_selector();
      break;
    case SyntaxKind::LeftBracket:
      parse_attribute_selector();
      break;
    case SyntaxKind::Colon: {
      const std::size_t word = significant_from(pos_ + 1);
      if (dialect_ == StyleDialect::Less && kind_at(word) == SyntaxKind::Ident &&
          tokens_[word].text == "extend") {
        parse_less_extend();
      } else {
        parse_pseudo_selector(SyntaxKind::PseudoClassSelector);
      }
      break;
    }
    case SyntaxKind::DoubleColon:
      parse_pseudo_selector(SyntaxKind::PseudoElementSelector);
      break;
    default:
      if (is_interpolation_start(kind)) {
        parse_interpolation(COMPOUND_INTERPOLATION_STOPS);
      } else {
        token_current();
      }
      break;
    }
  }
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
  token_current();  // .
  // An interpolated name is no missing name: the interpolation follows in
  // the compound, as it does after a partial name such as `.a-#{$b}`.
  if (at(SyntaxKind::Ident) || at(SyntaxKind::CustomPropertyName)) {
    token_current();
  } else if (!is_interpolation_start(current())) {
    empty_bogus_node(SyntaxKind::BogusSelector, 3, MSG_EXPECTED_CLASS_NAME);
  }
  finish_node();
}

void Parser::parse_attribute_selector() {
  // The node kind is decided before any token is taken, by whether the
  // bracket closes before the item ends; the loop below stops at the same
  // tokens, so an `AttributeSelector` never carries the diagnostic.
  std::size_t close = pos_ + 1;
  while (close < tokens_.size() && tokens_[close].kind != SyntaxKind::RightBracket &&
         !ends_selector_item(tokens_[close].kind, std::nullopt)) {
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
    if (ends_selector_item(kind, std::nullopt)) break;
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
  record_diagnostic(MSG_UNTERMINATED_ATTRIBUTE, 4);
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
  if (at(SyntaxKind::Ident)) {
    if (name == "global" || name == "local") {
      start_node(name == "global" ? SyntaxKind::CssModuleGlobalBlock
                                  : SyntaxKind::CssModuleLocalBlock);
      is_scope = true;
    }
    token_current();
  } else {
    empty_bogus_node(SyntaxKind::BogusSelector, 3, MSG_EXPECTED_PSEUDO_NAME);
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
  if (name == "is" || name == "where" || name == "global" || name == "local") {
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
    while (!at_end() && !ends_selector_item(current(), SyntaxKind::RightParen)) token_current();
  }
}

void Parser::parse_nth_selector_argument() {
  const auto at_of = [this] { return at(SyntaxKind::Ident) && current_text() == "of"; };
  start_node(SyntaxKind::NthSelectorArgument);
  start_node(SyntaxKind::NthSelectorFormula);
  while (!at_end() && !ends_selector_item(current(), SyntaxKind::RightParen) && !at_of()) {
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
  while (!at_end() && !ends_selector_list(current(), SyntaxKind::RightParen)) {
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
  while (!at_end() && !ends_selector_item(current(), SyntaxKind::RightParen)) token_current();
  finish_node();
}

void Parser::parse_less_extend() {
  start_node(SyntaxKind::LessExtendRule);
  token_current();  // :
  if (current_text() == "extend") {
    token_current();
  } else {
    empty_bogus_node(SyntaxKind::BogusSelector, 3, MSG_EXPECTED_LESS_EXTEND);
  }
  if (at(SyntaxKind::LeftParen)) {
    token_current();
    start_node(SyntaxKind::PseudoSelectorArgument);
    while (!at_end() && !ends_selector_item(current(), SyntaxKind::RightParen)) {
      if (is_interpolation_start(current())) {
        parse_interpolation(EXTEND_INTERPOLATION_STOPS);
      } else {
        token_current();
      }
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
    if (index >= tokens.size() || !CssKeywordText(tokens[index].text).equals("url")) return false;
    std::size_t next = index + 1;
    while (next < tokens.size() && syntax_helpers::is_trivia(tokens[next].kind)) ++next;
    return next < tokens.size() && tokens[next].kind == SyntaxKind::LeftParen;
  }
  default:
    return false;
  }
}

}  // namespace zavel_parser::parse
