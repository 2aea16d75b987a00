// Value grammar: what stands on the right of a declaration's colon, in
// function arguments, bracketed values and SCSS collections, and the raw
// component values of preludes. Expressions are read Pratt-style: a prefix
// value, then infix operators by the binding powers of
// `value_infix_operator_binding`.
#include "zavel-parser/src/parse/parser.hpp"

#include "zavel-parser/src/diagnostics.hpp"
#include "zavel-parser/src/parse/flat_value.hpp"
#include "zavel-parser/src/token_cursor.hpp"

#include "zavel-syntax/src/keyword.hpp"

#include <algorithm>
#include <cassert>
#include <optional>
#include <utility>
#include <vector>

namespace zavel_parser::parse {

using syntax_helpers::BracketDepth;
using syntax_helpers::interpolation_end_of;
using syntax_helpers::is_interpolation_start;

using syntax_helpers::value_scan_ends_at;
using zavel_syntax::keyword::CssKeywordText;

namespace {

// The operand of a prefix operator binds tighter than any infix operator.
constexpr uint8_t PREFIX_OPERAND_BINDING_POWER = 11;

// Whether the token at `before`, if any, is one after which a function
// argument starts: the call's `(` or a `,`.
bool opens_argument(std::optional<std::size_t> before, std::span<const lex::Token> tokens) {
  if (!before) return false;
  const SyntaxKind kind = tokens[*before].kind;
  return kind == SyntaxKind::LeftParen || kind == SyntaxKind::Comma;
}

// The stops of a group that opens inside a value (parentheses, brackets, a
// function call, a block or an interpolation). The separators of an
// enclosing list or map entry stand outside the group, so only the group's
// own closer and the ends of the enclosing constructs may end it: in
// `a, f(1, 2)` the call takes both of its arguments.
StopSet group_stops(const StopSet& stops) {
  if (!stops.contains(SyntaxKind::Comma) && !stops.contains(SyntaxKind::Colon)) return stops;
  return stops.without(SyntaxKind::Comma).without(SyntaxKind::Colon);
}

// Tokens after which a SCSS value is an expression or a list with
// separators rather than a space-separated list.
bool excludes_space_list(const lex::Token& token) {
  switch (token.kind) {
  case SyntaxKind::Delim:
  case SyntaxKind::Comma:
  case SyntaxKind::Colon:
  case SyntaxKind::Plus:
  case SyntaxKind::Minus:
  case SyntaxKind::Star:
  case SyntaxKind::Slash:
  case SyntaxKind::Percent:
  case SyntaxKind::Equals:
  case SyntaxKind::GreaterThan:
  case SyntaxKind::LessThan:
  case SyntaxKind::DoubleAmpersand:
  case SyntaxKind::ColumnCombinator:
    return true;
  case SyntaxKind::Ident: {
    const CssKeywordText text(token.text());
    return text.equals("and") || text.equals("or");
  }
  default:
    return false;
  }
}

// Where a declaration's value ends before the next declaration, written
// without the semicolon between them (`a: b c: d`): at a name and its colon
// where its reading stops, which is where the name and colon follow a whole
// item outside every group and no operator takes the name as its operand
// (`a: b + c: d` reads on); and never inside a block of the value
// (`a: b {c: d}`). Asked at the colons outside groups of a lookahead over the
// value, in order, so that each token is read a bounded number of times.
class NextDeclarationTest {
public:
  NextDeclarationTest(std::span<const lex::Token> tokens, std::size_t first, StyleDialect dialect)
      : tokens_(tokens), first_(first), without_block_until_(first), dialect_(dialect) {}

  // Whether the value ends before the name that the colon at `colon`
  // follows; if so, whether an item was expected before that name (a comma
  // came last).
  [[gnu::noinline]] std::optional<bool> ends_before_name(std::size_t colon) {
    const std::optional<std::size_t> name = value().previous_significant(colon);
    if (!name) return std::nullopt;
    const SyntaxKind name_kind = tokens_[*name].kind;
    if (name_kind != SyntaxKind::Ident && name_kind != SyntaxKind::CustomPropertyName) {
      return std::nullopt;
    }
    // An item, then maybe commas, before the name.
    std::optional<std::size_t> before = value().previous_significant(*name);
    if (!before || takes_operand(*before)) return std::nullopt;
    const bool follows_comma = tokens_[*before].kind == SyntaxKind::Comma;
    while (before && tokens_[*before].kind == SyntaxKind::Comma)
      before = value().previous_significant(*before);
    if (!before || has_block_before(*name)) return std::nullopt;
    return follows_comma;
  }

private:
  // Steps back over the value's tokens alone. Made on each use rather than
  // kept: the test lives inside the hot value scan, which stays smaller
  // without it.
  token_cursor::TokenCursor<std::span<const lex::Token>> value() const {
    return {tokens_, first_, tokens_.size()};
  }

  // Whether the operator that ends at `index`, if one does, takes what
  // follows as its operand: a prefix operator always does, an infix one
  // when a whole operand stands before it.
  bool takes_operand(std::size_t index) const {
    if (is_prefix_operator(index)) return true;
    const std::optional<std::size_t> start = infix_operator_ending_at(index);
    if (!start) return false;
    const std::optional<std::size_t> before = value().previous_significant(*start);
    return before && tokens_[*before].kind != SyntaxKind::Comma && !is_prefix_operator(*before) &&
           !infix_operator_ending_at(*before);
  }
  bool is_prefix_operator(std::size_t index) const {
    const lex::Token& token = tokens_[index];
    switch (token.kind) {
    case SyntaxKind::Plus:
    case SyntaxKind::Minus:
      return true;
    case SyntaxKind::KeywordNot:
      return dialect_ != StyleDialect::Css;
    case SyntaxKind::Ident:
      return dialect_ != StyleDialect::Css && CssKeywordText(token.text()).equals("not");
    default:
      return false;
    }
  }
  // Where the infix operator that ends at `index` starts, if one does: at
  // `index`, or at the token before for the operators of two tokens (`==`).
  std::optional<std::size_t> infix_operator_ending_at(std::size_t index) const {
    if (index > first_) {
      const std::optional<syntax_helpers::ValueInfixOperatorBinding> pair = binding_at(index - 1);
      if (pair && pair->token_count == 2) return index - 1;
    }
    const std::optional<syntax_helpers::ValueInfixOperatorBinding> single = binding_at(index);
    if (single && single->token_count == 1) return index;
    return std::nullopt;
  }
  std::optional<syntax_helpers::ValueInfixOperatorBinding> binding_at(std::size_t index) const {
    const lex::Token& token = tokens_[index];
    const bool has_next = index + 1 < tokens_.size();
    return syntax_helpers::value_infix_operator_binding(
        dialect_, token.kind, token.text(),
        has_next ? std::optional(tokens_[index + 1].kind) : std::nullopt,
        has_next && token.range.end == tokens_[index + 1].range.start);
  }
  // Whether a `{` opens a block of the value before `index`; its first `}`
  // ends the lookahead, so the block is still open.
  bool has_block_before(std::size_t index) {
    for (; without_block_until_ < index; ++without_block_until_) {
      if (tokens_[without_block_until_].kind == SyntaxKind::LeftBrace) return true;
    }
    return false;
  }

  std::span<const lex::Token> tokens_;
  std::size_t first_;
  // No `{` stands from `first_` up to here.
  std::size_t without_block_until_;
  StyleDialect dialect_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Lookahead

Parser::GroupScan Parser::scan_group(std::size_t open_index, SyntaxKind close,
                                     const StopSet& stops) const {
  const SyntaxKind open = tokens_[open_index].kind;
  GroupScan scan;
  std::size_t depth = 1;
  for (std::size_t i = open_index + 1; i < tokens_.size(); ++i) {
    const SyntaxKind kind = tokens_[i].kind;
    // The group's own closer wins over an enclosing group's closer in `stops`.
    if (kind == close) {
      if (depth == 1) {
        scan.is_closed = true;
        return scan;
      }
      --depth;
      continue;
    }
    if (value_scan_ends_at(stops, kind, depth == 1)) return scan;
    if (is_interpolation_start(kind)) {
      i = skip_interpolation_body(i);
    } else if (kind == open) {
      ++depth;
    } else if (depth == 1 && kind == SyntaxKind::Comma) {
      scan.has_comma = true;
    } else if (depth == 1 && kind == SyntaxKind::Colon) {
      scan.has_colon = true;
    }
  }
  return scan;
}

Parser::ValueScan Parser::scan_value_from(std::size_t first, const StopSet& stops,
                                          bool is_declaration_value) const {
  ValueScan scan;
  // Whether the next significant token must be an item of a comma list: at
  // the start and after each top-level comma.
  bool expects_item = true;
  // A space list needs SCSS or Sass, and no top-level token that makes the
  // value an expression or a list with separators.
  bool is_space_list_excluded = !is_scss_like();
  std::size_t space_list_items = 0;
  // A top-level token starts a space-list item when it is the first one or
  // follows trivia.
  bool starts_item = true;
  BracketDepth depth;
  // Made at the first colon outside groups of a declaration's value.
  std::optional<NextDeclarationTest> next_declaration;
  const std::span<const lex::Token> tokens = tokens_;
  for (std::size_t i = first; i < tokens.size(); ++i) {
    const lex::Token& token = tokens[i];
    const SyntaxKind kind = token.kind;
    if (syntax_helpers::is_trivia(kind)) {
      starts_item = true;
      continue;
    }
    const bool is_top_level = depth.is_top_level();
    if (value_scan_ends_at(stops, kind, is_top_level)) break;
    // The separators at the value's own level, in one test: both are rare.
    if (is_top_level && (kind == SyntaxKind::Comma || kind == SyntaxKind::Colon)) {
      if (kind == SyntaxKind::Comma) {
        scan.has_top_level_comma = true;
        scan.has_empty_item |= expects_item;
        expects_item = true;
        is_space_list_excluded = true;
        continue;
      }
      if (is_declaration_value) {
        if (!next_declaration) next_declaration.emplace(tokens_, first, dialect_);
        if (const std::optional<bool> expected = next_declaration->ends_before_name(i)) {
          // The value ends before the name, where an item was expected if a
          // comma came last; its colon makes no space list.
          expects_item = *expected;
          is_space_list_excluded = true;
          break;
        }
      }
    }
    expects_item = false;
    if (is_top_level && !is_space_list_excluded) {
      if (excludes_space_list(token)) {
        is_space_list_excluded = true;
      } else if (starts_item) {
        ++space_list_items;
      }
    }
    starts_item = false;
    i = step_value_scan(depth, kind, i);
  }
  scan.has_empty_item |= expects_item;
  scan.is_scss_space_list = !is_space_list_excluded && space_list_items > 1;
  return scan;
}

bool Parser::scss_arguments_have_empty_one(const StopSet& stops) const {
  // Whether the next significant token must start an argument.
  bool expects_argument = true;
  BracketDepth depth;
  for (std::size_t i = pos_; i < tokens_.size(); ++i) {
    const SyntaxKind kind = tokens_[i].kind;
    if (syntax_helpers::is_trivia(kind)) continue;
    const bool is_top_level = depth.is_top_level();
    if (value_scan_ends_at(stops, kind, is_top_level)) break;
    if (is_top_level && kind == SyntaxKind::Comma) {
      if (expects_argument) return true;
      expects_argument = true;
      continue;
    }
    expects_argument = false;
    i = step_value_scan(depth, kind, i);
  }
  return false;
}

// ---------------------------------------------------------------------------
// Sequences, lists and expressions

void Parser::parse_value_until(const StopSet& stops) {
  parse_value_sequence_until(stops, is_scss_like() && scan_value(stops).is_scss_space_list);
}

void Parser::parse_value_sequence_until(const StopSet& stops, bool is_space_list) {
  if (is_space_list) start_node(SyntaxKind::ScssList);
  for (;;) {
    bump_trivia();
    if (at_end() || stops.contains(current())) break;
    parse_value_expression(0, stops);
  }
  if (is_space_list) finish_node();
}

void Parser::parse_value_or_list_until(const StopSet& stops) {
  const ValueScan scan = scan_value(stops);
  if (scan.has_top_level_comma) {
    parse_value_list_until(stops, scan.has_empty_item);
  } else {
    parse_value_sequence_until(stops, scan.is_scss_space_list);
  }
}

void Parser::parse_value_list_until(const StopSet& stops, bool is_bogus) {
  start_node(is_bogus ? SyntaxKind::BogusValueList : SyntaxKind::ValueList);
  const StopSet item_stops = syntax_helpers::value_list_item_recovery(stops);
  for (;;) {
    bump_trivia();
    if (at_end() || stops.contains(current())) break;
    if (at(SyntaxKind::Comma)) {
      token_current();
      continue;
    }
    parse_value_expression(0, item_stops);
  }
  finish_node();
}

void Parser::parse_scss_arguments(const StopSet& stops, std::optional<SyntaxKind> list_kind) {
  // One argument that is a space list is one, as any value.
  const bool is_space_list = !list_kind && scan_value(stops).is_scss_space_list;
  if (list_kind) {
    start_node(*list_kind);
  } else if (is_space_list) {
    start_node(SyntaxKind::ScssList);
  }
  const StopSet item_stops = list_kind ? syntax_helpers::value_list_item_recovery(stops) : stops;
  bool starts_argument = true;
  green_tree::Checkpoint argument_start = checkpoint();
  for (;;) {
    bump_trivia();
    if (at_end() || stops.contains(current())) break;
    if (at(SyntaxKind::Comma) && list_kind) {
      token_current();
      starts_argument = true;
      continue;
    }
    if (starts_argument) {
      starts_argument = false;
      argument_start = checkpoint();
      if (at(SyntaxKind::ScssVariable) &&
          kind_at(significant_from(pos_ + 1)) == SyntaxKind::Colon) {
        parse_scss_keyword_argument(item_stops);
        continue;
      }
    }
    parse_value_expression(0, item_stops);
    if (at(SyntaxKind::Dot)) parse_scss_rest_marker(argument_start);
  }
  if (list_kind || is_space_list) finish_node();
}

void Parser::parse_scss_keyword_argument(const StopSet& stops) {
  start_node(SyntaxKind::ScssKeywordArgument);
  token_current();  // the variable
  bump_trivia();
  token_current();  // :
  bump_trivia();
  if (at_end() || stops.contains(current())) {
    empty_bogus_node(SyntaxKind::BogusValue, diagnostics::EXPECTED_VALUE);
  } else {
    parse_value_until(stops);
  }
  finish_node();
}

void Parser::parse_scss_rest_marker(green_tree::Checkpoint argument_start) {
  if (pos_ + 2 >= tokens_.size()) return;
  const lex::Token* dots = &tokens_[pos_];
  const bool is_marker = dots[0].kind == SyntaxKind::Dot && dots[1].kind == SyntaxKind::Dot &&
                         dots[2].kind == SyntaxKind::Dot &&
                         dots[0].range.end == dots[1].range.start &&
                         dots[1].range.end == dots[2].range.start;
  if (!is_marker) return;
  start_node_at(argument_start, SyntaxKind::ScssRestArgument);
  for (int dot = 0; dot < 3; ++dot) token_current();
  finish_node();
}

void Parser::parse_flat_css_value(const ValueScan& scan, const StopSet& stops) {
  assert(dialect_ == StyleDialect::Css && "a flat value of plain CSS");
  const bool is_list = scan.has_top_level_comma;
  if (is_list) start_node(scan.list_kind());
  parse_flat_css_items(stops, is_list);
  if (is_list) finish_node();
}

void Parser::parse_flat_css_items(const StopSet& stops, bool is_list) {
  // With neither separator among the value's stops, as mostly, a call in an
  // item stops where the value does.
  std::optional<StopSet> item_call_stops;
  const StopSet& call_stops =
      !stops.contains(SyntaxKind::Comma) && !stops.contains(SyntaxKind::Colon)
          ? stops
          : item_call_stops.emplace(
                group_stops(is_list ? syntax_helpers::value_list_item_recovery(stops) : stops));
  while (!at_end() && !stops.contains(current())) {
    const SyntaxKind kind = current();
    if (syntax_helpers::is_trivia(kind) || kind == SyntaxKind::Comma) {
      token_current();
    } else if (kind != SyntaxKind::Ident) {
      wrap_current_token(*single_token_value_kind(kind));
    } else if (kind_at(pos_ + 1) != SyntaxKind::LeftParen) {
      wrap_current_token(SyntaxKind::IdentifierValue);
    } else {
      parse_named_function_value(call_stops);
    }
  }
}

void Parser::parse_value_expression(uint8_t min_binding_power, const StopSet& stops) {
  if (recover_if_too_deep()) return;
  const GroupNesting group(*this);
  bump_trivia();
  const green_tree::Checkpoint start = checkpoint();
  parse_value_prefix(stops);
  parse_value_operators(start, min_binding_power, stops);
}

void Parser::parse_value_operators(green_tree::Checkpoint start, uint8_t min_binding_power,
                                   const StopSet& stops) {
  for (;;) {
    bump_trivia();
    if (at_end() || stops.contains(current())) return;
    const lex::Token& operator_token = tokens_[pos_];
    std::optional<SyntaxKind> next_kind;
    bool next_is_adjacent = false;
    if (pos_ + 1 < tokens_.size()) {
      next_kind = tokens_[pos_ + 1].kind;
      next_is_adjacent = operator_token.range.end == tokens_[pos_ + 1].range.start;
    }
    const std::optional<syntax_helpers::ValueInfixOperatorBinding> binding =
        syntax_helpers::value_infix_operator_binding(
            dialect_, operator_token.kind, operator_token.text(), next_kind, next_is_adjacent);
    // An equal power continues: operators associate to the left.
    if (!binding || binding->left_binding_power < min_binding_power) return;
    start_node_at(start, SyntaxKind::BinaryExpression);
    for (uint8_t i = 0; i < binding->token_count; ++i) token_current();
    parse_value_expression(binding->right_binding_power, stops);
    finish_node();
  }
}

void Parser::parse_unary_expression(const StopSet& stops) {
  start_node(SyntaxKind::UnaryExpression);
  token_current();  // the operator
  parse_value_expression(PREFIX_OPERAND_BINDING_POWER, stops);
  finish_node();
}

// ---------------------------------------------------------------------------
// Prefix values

std::optional<std::size_t> Parser::scss_module_member_at(std::size_t index) const {
  if (kind_at(index) != SyntaxKind::Ident || kind_at(index + 1) != SyntaxKind::Dot) {
    return std::nullopt;
  }
  const SyntaxKind member = kind_at(index + 2);
  if (member != SyntaxKind::Ident && member != SyntaxKind::ScssVariable) return std::nullopt;
  // Written without spaces: `a . b` is no member.
  const bool is_joined = tokens_[index].range.end == tokens_[index + 1].range.start &&
                         tokens_[index + 1].range.end == tokens_[index + 2].range.start;
  if (!is_joined) return std::nullopt;
  return index + 2;
}

void Parser::parse_module_member(std::size_t member, const StopSet& stops) {
  if (kind_at(member) == SyntaxKind::Ident && kind_at(member + 1) == SyntaxKind::LeftParen) {
    parse_function_call(group_stops(stops));
    return;
  }
  start_node(kind_at(member) == SyntaxKind::ScssVariable ? SyntaxKind::ScssVariableReference
                                                         : SyntaxKind::IdentifierValue);
  while (pos_ <= member) token_current();
  finish_node();
}

void Parser::parse_named_function_value(const StopSet& stops) {
  const bool is_url = CssKeywordText(current_text()).equals("url");
  if (is_url) start_node(SyntaxKind::UrlValue);
  parse_function_call(stops);
  if (is_url) finish_node();
}

void Parser::parse_value_prefix(const StopSet& stops) {
  if (at_end()) {
    empty_bogus_node(SyntaxKind::BogusValue, diagnostics::EXPECTED_VALUE);
    return;
  }
  const SyntaxKind kind = current();
  if (dialect_ == StyleDialect::Less) {
    if (const std::optional<LessValueCallScan> call = less_value_call_at(pos_)) {
      parse_less_value_call(*call);
      return;
    }
  }
  if (const std::optional<SyntaxKind> node = single_token_value_kind(kind)) {
    if (kind == SyntaxKind::LessVariable && less_variable_variable_starts_at(pos_)) {
      // `@@name` refers to the variable that the value of `@name` names:
      // one reference, however many `@` lead it.
      start_node(*node);
      while (less_variable_variable_starts_at(pos_)) token_current();  // `@`
      token_current();  // the variable whose value names the one referred to
      finish_node();
      return;
    }
    wrap_current_token(*node);
    return;
  }
  // Whether nothing of the value follows the current token: Less reads a
  // sign or a `%` there as a word (`@-: -;`, `unit(100, %)`).
  const auto ends_value = [&] {
    const std::size_t next = significant_from(pos_ + 1);
    return next == tokens_.size() || stops.contains(tokens_[next].kind);
  };
  switch (kind) {
  case SyntaxKind::Ident: {
    if (const std::optional<std::size_t> member = module_member_at(pos_)) {
      parse_module_member(*member, stops);
      return;
    }
    if (dialect_ != StyleDialect::Css && CssKeywordText(current_text()).equals("not")) {
      parse_unary_expression(stops);
    } else if (kind_at(pos_ + 1) != SyntaxKind::LeftParen) {
      wrap_current_token(SyntaxKind::IdentifierValue);
    } else {
      parse_named_function_value(group_stops(stops));
    }
    return;
  }
  case SyntaxKind::Plus:
  case SyntaxKind::Minus:
    if (dialect_ == StyleDialect::Less && ends_value()) {
      wrap_current_token(SyntaxKind::ComponentValue);
      return;
    }
    parse_unary_expression(stops);
    return;
  case SyntaxKind::KeywordNot:
    if (dialect_ == StyleDialect::Css) break;
    parse_unary_expression(stops);
    return;
  case SyntaxKind::Ampersand:
    // The parent selector is a value in SCSS and Sass (`@if & {`, `$sel: &`).
    if (!is_scss_like()) break;
    wrap_current_token(SyntaxKind::NestingSelectorNode);
    return;
  case SyntaxKind::Percent:
    if (dialect_ != StyleDialect::Less) break;
    // Less's format function is named `%`: `%("%d", 1)`.
    if (kind_at(pos_ + 1) == SyntaxKind::LeftParen) {
      parse_function_call(group_stops(stops));
      return;
    }
    // A whole argument, the unit word of `unit(100, %)`; after an operand
    // (`calc(1 %)`) it stays unread.
    if (ends_value() &&
        opens_argument(token_cursor::TokenCursor(tokens_).previous_significant(pos_), tokens_)) {
      wrap_current_token(SyntaxKind::ComponentValue);
      return;
    }
    break;
  case SyntaxKind::Tilde:
    // Less's list escape is a function named `~`: `~(1, 2, 3)`.
    if (dialect_ != StyleDialect::Less || kind_at(pos_ + 1) != SyntaxKind::LeftParen) break;
    parse_function_call(group_stops(stops));
    return;
  case SyntaxKind::ScssInterpolationStart:
  case SyntaxKind::LessInterpolationStart:
  case SyntaxKind::TemplateInterpolationStart:
    parse_interpolation(group_stops(stops));
    return;
  case SyntaxKind::LeftBrace:
    // A brace that ends the value (the body of a nested property) is no
    // block of the value.
    if (stops.contains(kind)) break;
    parse_simple_block(group_stops(stops));
    return;
  case SyntaxKind::LeftParen: {
    const StopSet inner_stops = group_stops(stops);
    if (is_scss_like() && pos_ + 1 < tokens_.size()) {
      const GroupScan scan = scan_group(pos_, SyntaxKind::RightParen, inner_stops);
      if (scan.has_comma || scan.has_colon) {
        parse_scss_collection(scan, inner_stops);
        return;
      }
    }
    parse_parenthesized_expression(inner_stops);
    return;
  }
  case SyntaxKind::LeftBracket:
    parse_bracketed_value(group_stops(stops));
    return;
  case SyntaxKind::Delim:
    if (current_text() == "!" && pos_ + 1 < tokens_.size()) {
      const std::size_t next = significant_from(pos_ + 1);
      const SyntaxKind next_kind = kind_at(next);
      if ((next_kind == SyntaxKind::Ident || next_kind == SyntaxKind::KeywordImportant) &&
          CssKeywordText(tokens_[next].text()).equals("important")) {
        parse_split_important_annotation();
        return;
      }
    }
    if (current_scss_variable_flag_annotation()) {
      parse_scss_variable_flag_annotation();
      return;
    }
    if (stops.contains(kind)) break;
    wrap_current_token(SyntaxKind::BogusToken);
    return;
  case SyntaxKind::Dot:
    // A CSS value is any run of tokens: the dots of an old filter
    // (`DX.Transform.filter(…)`) are values of it. The preprocessors read a
    // dot only as part of a member or a mixin call.
    if (dialect_ != StyleDialect::Css || stops.contains(kind)) break;
    wrap_current_token(SyntaxKind::ComponentValue);
    return;
  default:
    break;
  }
  if (stops.contains(kind)) {
    empty_bogus_node(SyntaxKind::BogusValue, diagnostics::EXPECTED_VALUE);
    return;
  }
  error_at_current();
  wrap_current_token(SyntaxKind::BogusValue);
}

std::optional<Parser::LessValueCallScan> Parser::less_value_call_at(std::size_t index) const {
  // Each part follows the one before without white space, as Less wants of
  // a lookup and as mixin paths are written.
  const auto joined = [&](std::size_t i) {
    return i < tokens_.size() && tokens_[i - 1].range.end == tokens_[i].range.start;
  };
  LessValueCallScan scan{.callee = index, .call_end = index, .end = index};
  std::size_t i = index;
  bool has_arguments = false;
  switch (kind_at(index)) {
  case SyntaxKind::LessVariable:
    while (less_variable_variable_starts_at(i)) ++i;
    ++i;
    break;
  case SyntaxKind::Hash:
  case SyntaxKind::Dot:
    for (;;) {
      if (kind_at(i) == SyntaxKind::Hash) {
        scan.callee = i;
        ++i;
      } else if (kind_at(i) == SyntaxKind::Dot && kind_at(i + 1) == SyntaxKind::Ident &&
                 joined(i + 1)) {
        scan.callee = i;
        i += 2;
      } else {
        break;
      }
      if (!joined(i)) break;
    }
    if (i == index) return std::nullopt;
    if (kind_at(i) == SyntaxKind::LeftParen && joined(i)) {
      // The arguments run to the matching parenthesis, past the `;` that may
      // separate them.
      std::size_t depth = 0;
      for (;; ++i) {
        const SyntaxKind kind = kind_at(i);
        if (kind == SyntaxKind::LeftParen) {
          ++depth;
        } else if (kind == SyntaxKind::RightParen) {
          if (--depth == 0) break;
        } else if (kind == SyntaxKind::Eof || kind == SyntaxKind::RightBrace) {
          return std::nullopt;
        }
      }
      ++i;
      has_arguments = true;
    }
    break;
  default:
    return std::nullopt;
  }
  scan.call_end = i;
  // Each lookup names a variable, a property or, empty, the last value set:
  // `[@name]`, `[@@name]`, `[$name]`, `[name]`, `[]`.
  while (kind_at(i) == SyntaxKind::LeftBracket && joined(i)) {
    std::size_t close = i + 1;
    for (;; ++close) {
      const SyntaxKind kind = kind_at(close);
      if (kind != SyntaxKind::Ident && kind != SyntaxKind::LessVariable &&
          kind != SyntaxKind::LessPropertyVariableToken && !syntax_helpers::is_trivia(kind)) {
        break;
      }
    }
    if (kind_at(close) != SyntaxKind::RightBracket) break;
    i = close + 1;
  }
  scan.end = i;
  if (scan.end == scan.call_end && !has_arguments) return std::nullopt;
  return scan;
}

void Parser::parse_less_value_call(const LessValueCallScan& scan) {
  // As a statement, `#ns.m()` is the namespace's access to the call of its
  // mixin; a lookup accesses what the call or the variable holds.
  const bool is_access = scan.callee != pos_ || scan.end != scan.call_end;
  if (is_access) start_node(SyntaxKind::LessNamespaceAccess);
  while (pos_ < scan.callee) token_current();
  start_node(at(SyntaxKind::LessVariable) ? SyntaxKind::LessVariableReference
                                          : SyntaxKind::LessMixinCall);
  while (pos_ < scan.call_end) token_current();
  finish_node();
  while (pos_ < scan.end) token_current();
  if (is_access) finish_node();
}

// ---------------------------------------------------------------------------
// Groups

void Parser::parse_interpolation(const StopSet& stops) {
  if (recover_if_too_deep()) return;
  const GroupNesting group(*this);
  const std::optional<SyntaxKind> end = interpolation_end_of(current());
  if (!end) {
    token_current();
    return;
  }
  // The body is whatever lies before the matching end: brackets, commas and
  // the tokens that end the construct around it belong to it
  // (`#{f($a, $b)}`, `.a#{g(1)} {`). Only without its end does the
  // construct around it take over again at its first stop.
  const std::optional<std::size_t> close = interpolation_close_index(pos_);
  // SassScript has no braces: a `{` in the body of an SCSS interpolation
  // opens the block that the interpolation was left open before, and the
  // lexer took that block's `}` for the interpolation's end (`.a-#{$b {}`).
  const bool is_scss = *end == SyntaxKind::ScssInterpolationEnd;
  bool is_closed = close.has_value();
  const green_tree::Checkpoint start = checkpoint();
  token_current();
  if (close) {
    while (pos_ <= *close) {
      if (is_scss && is_closed && at(SyntaxKind::LeftBrace)) {
        record_diagnostic(diagnostics::UNTERMINATED_INTERPOLATION);
        is_closed = false;
      }
      token_current();
    }
  } else {
    while (!at_end() && !stops.contains(current())) token_current();
    record_diagnostic(diagnostics::UNTERMINATED_INTERPOLATION);
  }
  start_node_at(start, is_closed ? SyntaxKind::Interpolation : SyntaxKind::BogusInterpolation);
  finish_node();
}

std::optional<std::size_t> Parser::interpolation_close_index(std::size_t open) const {
  const SyntaxKind start = tokens_[open].kind;
  const std::optional<SyntaxKind> end = interpolation_end_of(start);
  assert(end && "an interpolation opens at `open`");
  if (unclosed_interpolations_ && open >= unclosed_interpolations_->first) {
    return unclosed_interpolations_->close_index(open);
  }
  // The tokenizer pairs every end with a start, so the body runs to the end
  // that brings the count of nested starts back to zero.
  std::size_t depth = 0;
  for (std::size_t i = open + 1; i < tokens_.size(); ++i) {
    const SyntaxKind kind = tokens_[i].kind;
    if (kind == *end) {
      if (depth == 0) return i;
      --depth;
    } else if (kind == start) {
      ++depth;
    }
  }
  // An interpolation left open runs to the end of the source: the closes of
  // every interpolation from here on are noted in the same pass, so that
  // the next one is not scanned to the end again.
  unclosed_interpolations_ = UnclosedInterpolations::from(tokens_, open);
  return std::nullopt;
}

Parser::UnclosedInterpolations
Parser::UnclosedInterpolations::from(std::span<const lex::Token> tokens, std::size_t first) {
  UnclosedInterpolations found{.first = first, .closes = {}};
  // The open interpolations of each kind, as indices into `closes`.
  std::vector<std::size_t> open_scss;
  std::vector<std::size_t> open_less;
  std::vector<std::size_t> open_template;
  const auto open_of = [&](SyntaxKind kind) -> std::vector<std::size_t>* {
    switch (kind) {
    case SyntaxKind::ScssInterpolationStart:
    case SyntaxKind::ScssInterpolationEnd:
      return &open_scss;
    case SyntaxKind::LessInterpolationStart:
    case SyntaxKind::LessInterpolationEnd:
      return &open_less;
    case SyntaxKind::TemplateInterpolationStart:
    case SyntaxKind::TemplateInterpolationEnd:
      return &open_template;
    default:
      return nullptr;
    }
  };
  for (std::size_t i = first; i < tokens.size(); ++i) {
    const SyntaxKind kind = tokens[i].kind;
    std::vector<std::size_t>* open = open_of(kind);
    if (open == nullptr) continue;
    if (is_interpolation_start(kind)) {
      open->push_back(found.closes.size());
      found.closes.emplace_back(i, std::nullopt);
    } else if (!open->empty()) {
      found.closes[open->back()].second = i;
      open->pop_back();
    }
  }
  return found;
}

std::optional<std::size_t> Parser::UnclosedInterpolations::close_index(std::size_t open) const {
  const auto entry =
      std::ranges::lower_bound(closes, open, {}, [](const auto& close) { return close.first; });
  assert(entry != closes.end() && entry->first == open && "an interpolation opens at `open`");
  return entry->second;
}

void Parser::parse_parenthesized_expression(const StopSet& stops) {
  if (recover_if_too_deep()) return;
  const GroupNesting group(*this);
  start_node(SyntaxKind::ParenthesizedExpression);
  token_current();  // (
  const StopSet inner_stops = syntax_helpers::function_argument_recovery(stops);
  const auto at_inner_stop = [&] {
    bump_trivia();
    return at_end() || inner_stops.contains(current());
  };
  if (!in_less_property_value_) {
    parse_value_until(inner_stops);
  } else if (at_inner_stop()) {
    // In a property's value Less holds exactly one operation in parentheses
    // (a variable's value may hold any run): never none, and `@a()` calls a
    // detached ruleset there only with a lookup after it (`@a()[b]`).
    if (at(SyntaxKind::RightParen) && kind_at(pos_ + 1) != SyntaxKind::LeftBracket) {
      record_diagnostic(diagnostics::EXPECTED_VALUE);
    }
  } else {
    // `(1 + 2)`, never `(1 2)`.
    parse_value_expression(0, inner_stops);
    if (!at_inner_stop()) {
      // A comma has a diagnostic of its own there; a signed number written
      // against the operand before it is Less's operator and operand
      // (`2px+6px`), which our lexer reads as one number.
      const std::string_view text = current_text();
      const bool is_joined_sign = (text.starts_with('+') || text.starts_with('-')) &&
                                  !syntax_helpers::is_trivia(tokens_[pos_ - 1].kind);
      if (!at(SyntaxKind::Comma) && !is_joined_sign) {
        record_diagnostic(diagnostics::EXPECTED_LESS_OPERATION_END);
      }
      parse_value_until(inner_stops);
    }
  }
  if (at(SyntaxKind::RightParen)) token_current();
  finish_node();
}

void Parser::parse_bracketed_value(const StopSet& stops) {
  if (recover_if_too_deep()) return;
  const GroupNesting group(*this);
  const bool is_closed = scan_group(pos_, SyntaxKind::RightBracket, stops).is_closed;
  start_node(is_closed ? SyntaxKind::BracketedValue : SyntaxKind::BogusBracketedValue);
  token_current();  // [
  const StopSet inner_stops = syntax_helpers::bracketed_value_recovery(stops);
  // A SCSS bracketed list may separate its items with commas (`[4, 1, 0]`).
  if (is_scss_like()) {
    parse_value_or_list_until(inner_stops);
  } else {
    parse_value_until(inner_stops);
  }
  if (at(SyntaxKind::RightBracket)) {
    token_current();
  } else {
    record_diagnostic(diagnostics::UNTERMINATED_BRACKETED_VALUE);
  }
  finish_node();
}

void Parser::parse_scss_parenthesized_collection(const StopSet& stops) {
  if (!is_scss_like() || !at(SyntaxKind::LeftParen) || pos_ + 1 >= tokens_.size()) {
    parse_parenthesized_expression(stops);
    return;
  }
  const GroupScan scan = scan_group(pos_, SyntaxKind::RightParen, stops);
  if (!scan.has_comma && !scan.has_colon) {
    parse_parenthesized_expression(stops);
    return;
  }
  parse_scss_collection(scan, stops);
}

void Parser::parse_scss_collection(GroupScan scan, const StopSet& stops) {
  if (recover_if_too_deep()) return;
  const GroupNesting group(*this);
  const bool is_map = scan.has_colon;
  if (is_map) {
    start_node(scan.is_closed ? SyntaxKind::ScssMap : SyntaxKind::BogusScssMap);
  } else {
    start_node(scan.is_closed ? SyntaxKind::ScssList : SyntaxKind::BogusScssList);
  }
  token_current();  // (
  const StopSet collection_stops = syntax_helpers::function_argument_recovery(stops);
  const StopSet item_stops = syntax_helpers::value_list_item_recovery(collection_stops);
  for (;;) {
    bump_trivia();
    if (at_end() || collection_stops.contains(current())) break;
    if (at(SyntaxKind::Comma)) {
      token_current();
    } else if (is_map) {
      parse_scss_map_entry(item_stops);
    } else {
      parse_value_expression(0, item_stops);
    }
  }
  if (at(SyntaxKind::RightParen)) {
    token_current();
  } else {
    record_diagnostic(diagnostics::UNTERMINATED_SASS_COLLECTION);
  }
  finish_node();
}

void Parser::parse_scss_map_entry(const StopSet& item_stops) {
  // One lookahead for both parts: a top-level colon before the entry ends,
  // and a token after it that starts the value.
  bool has_colon = false;
  bool has_value = false;
  BracketDepth depth;
  for (std::size_t i = pos_; i < tokens_.size(); ++i) {
    const SyntaxKind kind = tokens_[i].kind;
    if (syntax_helpers::is_trivia(kind)) continue;
    const bool is_top_level = depth.is_top_level();
    if (value_scan_ends_at(item_stops, kind, is_top_level)) break;
    if (is_top_level && kind == SyntaxKind::Colon) {
      has_colon = true;
      continue;
    }
    if (is_top_level && has_colon) {
      has_value = true;
      break;
    }
    i = step_value_scan(depth, kind, i);
  }

  start_node(has_value ? SyntaxKind::ScssMapEntry : SyntaxKind::BogusScssMapEntry);
  parse_value_until(item_stops.with_seed(SyntaxKind::Colon));
  if (at(SyntaxKind::Colon)) {
    token_current();
  } else {
    record_diagnostic(diagnostics::EXPECTED_MAP_ENTRY_COLON);
  }
  if (has_value) {
    parse_value_until(item_stops);
  } else {
    empty_bogus_node(SyntaxKind::BogusValue, diagnostics::EXPECTED_MAP_ENTRY_VALUE);
  }
  finish_node();
}

// ---------------------------------------------------------------------------
// Component values

void Parser::parse_component_value(const StopSet& stops) {
  if (recover_if_too_deep()) return;
  const GroupNesting group(*this);
  start_node(SyntaxKind::ComponentValue);
  bump_trivia();
  if (at_end() || stops.contains(current())) {
    empty_bogus_node(SyntaxKind::BogusValue, diagnostics::EXPECTED_COMPONENT_VALUE);
    finish_node();
    return;
  }
  switch (current()) {
  case SyntaxKind::Hash:
  case SyntaxKind::String:
  case SyntaxKind::BadString:
  case SyntaxKind::Url:
  case SyntaxKind::BadUrl:
  case SyntaxKind::Number:
  case SyntaxKind::Percentage:
  case SyntaxKind::Dimension:
  case SyntaxKind::UnicodeRange:
  case SyntaxKind::Important:
  case SyntaxKind::CustomPropertyName:
  case SyntaxKind::ScssVariable:
  case SyntaxKind::ScssInterpolationStart:
  case SyntaxKind::LessVariable:
  case SyntaxKind::LessEscapedString:
  case SyntaxKind::LessJavaScriptEscape:
  case SyntaxKind::LessInterpolationStart:
  case SyntaxKind::LessPropertyVariableToken:
  case SyntaxKind::TemplateInterpolationStart:
  case SyntaxKind::TemplatePlaceholder:
    parse_value_prefix(stops);
    break;
  case SyntaxKind::LeftBrace:
  case SyntaxKind::LeftParen:
  case SyntaxKind::LeftBracket:
    parse_simple_block(stops);
    break;
  case SyntaxKind::Ident:
    if (kind_at(pos_ + 1) == SyntaxKind::LeftParen) {
      parse_function_call(stops);
    } else {
      parse_value_prefix(stops);
    }
    break;
  default:
    token_current();
    break;
  }
  finish_node();
}

void Parser::parse_component_value_list_until(const StopSet& stops) {
  start_node(SyntaxKind::ComponentValueList);
  parse_component_values_until(stops);
  finish_node();
}

void Parser::parse_permissive_value_list(const StopSet& stops) {
  in_permissive_value_ = true;
  parse_component_value_list_until(stops);
  in_permissive_value_ = false;
}

void Parser::parse_custom_property_value(const StopSet& stops) {
  const std::size_t first = pos_;
  start_node(SyntaxKind::CustomPropertyValue);
  parse_permissive_value_list(stops);
  finish_node();
  if (lexer_diagnostic_count_ == 0) return;
  for (std::size_t i = first; i < pos_; ++i) {
    const lex::Token& token = tokens_[i];
    if (token.kind != SyntaxKind::Delim || token.text() == "\\") continue;
    const auto lexer_end =
        diagnostics_.begin() + static_cast<std::ptrdiff_t>(lexer_diagnostic_count_);
    const auto found = std::ranges::lower_bound(
        diagnostics_.begin(), lexer_end, token.range.start, {},
        [](const lex::SyntaxDiagnostic& entry) { return entry.range.start; });
    if (found == lexer_end || found->range != token.range ||
        found->code != diagnostics::UNEXPECTED_CHARACTER.code) {
      continue;
    }
    diagnostics_.erase(found);
    --lexer_diagnostic_count_;
  }
}

void Parser::parse_component_values_until(const StopSet& stops) {
  for (;;) {
    bump_trivia();
    if (at_end() || stops.contains(current())) break;
    parse_component_value(stops);
  }
}

}  // namespace zavel_parser::parse
