// Value grammar. For now values are read as flat component values: every
// token kept, nested brackets grouped as simple blocks and interpolations as
// their own nodes; expression structure comes later.
#include "zavel-parser/src/parse/parser.hpp"

namespace zavel_parser::parse {

namespace {

SyntaxKind interpolation_end_of(SyntaxKind start) {
  switch (start) {
  case SyntaxKind::ScssInterpolationStart:
    return SyntaxKind::ScssInterpolationEnd;
  case SyntaxKind::LessInterpolationStart:
    return SyntaxKind::LessInterpolationEnd;
  default:
    return SyntaxKind::TemplateInterpolationEnd;
  }
}

bool is_interpolation_start(SyntaxKind kind) {
  return kind == SyntaxKind::ScssInterpolationStart || kind == SyntaxKind::LessInterpolationStart ||
         kind == SyntaxKind::TemplateInterpolationStart;
}

}  // namespace

void Parser::parse_value_until(const StopSet& stops) {
  for (;;) {
    bump_trivia();
    if (at_end() || stops.contains(current())) return;
    parse_value_expression(0, stops);
  }
}

void Parser::parse_value_list_until(const StopSet& stops) {
  start_node(current_value_list_is_bogus(stops) ? SyntaxKind::BogusValueList
                                                : SyntaxKind::ValueList);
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

void Parser::parse_value_expression(uint8_t /*min_binding_power*/, const StopSet& stops) {
  bump_trivia();
  if (at_end() || stops.contains(current())) return;
  parse_component_value(stops);
}

void Parser::parse_interpolation(const StopSet& stops) {
  if (recover_if_too_deep()) return;
  const SyntaxKind start = current();
  const SyntaxKind end = interpolation_end_of(start);
  start_node(SyntaxKind::Interpolation);
  token_current();
  std::size_t depth = 0;
  while (!at_end()) {
    const SyntaxKind kind = current();
    if (kind == end) {
      if (depth == 0) break;
      --depth;
    } else if (kind == start) {
      ++depth;
    } else if (depth == 0 && stops.contains(kind)) {
      break;
    }
    token_current();
  }
  if (at(end)) token_current();
  finish_node();
}

void Parser::parse_component_value(const StopSet& stops) {
  if (recover_if_too_deep()) return;
  start_node(SyntaxKind::ComponentValue);
  bump_trivia();
  if (at(SyntaxKind::LeftBrace) || at(SyntaxKind::LeftParen) || at(SyntaxKind::LeftBracket)) {
    parse_simple_block(stops);
  } else if (is_interpolation_start(current())) {
    parse_interpolation(stops);
  } else if (at_end() || stops.contains(current())) {
    empty_bogus_node(SyntaxKind::BogusValue, 5, "expected value");
  } else {
    token_current();
  }
  finish_node();
}

void Parser::parse_component_value_list_until(const StopSet& stops) {
  start_node(SyntaxKind::ComponentValueList);
  for (;;) {
    bump_trivia();
    if (at_end() || stops.contains(current())) break;
    parse_component_value(stops);
  }
  finish_node();
}

bool Parser::current_value_has_top_level_comma_before(const StopSet& stops) const {
  std::size_t parens = 0;
  std::size_t brackets = 0;
  for (std::size_t i = pos_; i < tokens_.size(); ++i) {
    const SyntaxKind kind = tokens_[i].kind;
    const bool at_top = parens == 0 && brackets == 0;
    if (at_top && kind == SyntaxKind::Comma) return true;
    if (at_top && stops.contains(kind)) return false;
    if (kind == SyntaxKind::LeftParen) ++parens;
    if (kind == SyntaxKind::RightParen && parens > 0) --parens;
    if (kind == SyntaxKind::LeftBracket) ++brackets;
    if (kind == SyntaxKind::RightBracket && brackets > 0) --brackets;
  }
  return false;
}

bool Parser::current_value_list_is_bogus(const StopSet& /*stops*/) const { return false; }

bool Parser::current_starts_scss_space_list_before(const StopSet& /*stops*/) const { return false; }

}  // namespace zavel_parser::parse
