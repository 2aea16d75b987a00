// At-rules. For now every at-rule is read in one generic form: the
// at-keyword, a flat prelude, then a declaration block, an indented block or
// the end of the statement. CSS Modules value rules are read in full.
#include "zavel-parser/src/parse/parser.hpp"

#include "zavel-syntax/src/keyword.hpp"

namespace zavel_parser::parse {

using zavel_syntax::keyword::CssKeywordText;

namespace {

constexpr std::string_view MSG_EXPECTED_VALUE_NAME = "expected CSS Modules @value name";
constexpr std::string_view MSG_EXPECTED_FROM_SOURCE = "expected CSS Modules from-clause source";
constexpr std::string_view MSG_INVALID_FROM_SOURCE = "invalid CSS Modules from-clause source";

bool is_prelude_terminator(SyntaxKind kind) {
  return kind == SyntaxKind::Semicolon || kind == SyntaxKind::LeftBrace ||
         kind == SyntaxKind::SassIndent || kind == SyntaxKind::SassOptionalSemicolon;
}

bool is_interpolation_start(SyntaxKind kind) {
  return kind == SyntaxKind::ScssInterpolationStart || kind == SyntaxKind::LessInterpolationStart ||
         kind == SyntaxKind::TemplateInterpolationStart;
}

}  // namespace

bool Parser::is_dialect_at_rule(std::string_view /*at_keyword*/) const { return false; }

void Parser::parse_dialect_at_rule() { parse_at_rule(); }

void Parser::parse_at_rule() {
  if (recover_if_too_deep()) return;
  start_node(SyntaxKind::AtRule);
  token_current();  // the at-keyword
  start_node(SyntaxKind::AtRulePrelude);
  std::size_t parens = 0;
  while (!at_end()) {
    const SyntaxKind kind = current();
    if (parens == 0 && (is_prelude_terminator(kind) || kind == SyntaxKind::RightBrace ||
                        kind == SyntaxKind::SassDedent)) {
      break;
    }
    if (is_interpolation_start(kind)) {
      parse_interpolation({SyntaxKind::Semicolon, SyntaxKind::LeftBrace});
      continue;
    }
    if (kind == SyntaxKind::LeftParen) ++parens;
    if (kind == SyntaxKind::RightParen && parens > 0) --parens;
    token_current();
  }
  finish_node();
  if (at(SyntaxKind::LeftBrace)) {
    parse_declaration_block();
  } else if (at(SyntaxKind::SassIndent)) {
    parse_sass_indented_block("unterminated Sass indented declaration block", true);
  } else if (at(SyntaxKind::Semicolon) || at(SyntaxKind::SassOptionalSemicolon)) {
    token_current();
  }
  finish_node();
}

void Parser::parse_dialect_condition_until(SyntaxKind condition_kind, SyntaxKind /*bogus_kind*/,
                                           const StopSet& stops) {
  start_node(condition_kind);
  while (!at_end() && !stops.contains(current())) token_current();
  finish_node();
}

// ---------------------------------------------------------------------------
// CSS Modules value rules

void Parser::parse_css_module_value_rule() {
  const std::size_t name = significant_from(pos_ + 1);
  const SyntaxKind name_kind = kind_at(name);
  const bool has_name =
      (name_kind == SyntaxKind::Ident || name_kind == SyntaxKind::CustomPropertyName) &&
      !CssKeywordText(tokens_[name].text).equals("from");
  bool has_from = false;
  bool has_colon = false;
  for (std::size_t i = pos_; i < tokens_.size() && !is_prelude_terminator(tokens_[i].kind); ++i) {
    has_from |= CssKeywordText(tokens_[i].text).equals("from");
    has_colon |= tokens_[i].kind == SyntaxKind::Colon;
  }
  const SyntaxKind kind = !has_name                  ? SyntaxKind::BogusCssModuleBlock
                          : (has_colon || !has_from) ? SyntaxKind::CssModuleExportBlock
                                                     : SyntaxKind::CssModuleImportBlock;
  start_node(kind);
  token_current();  // @value
  if (!has_name) record_diagnostic(MSG_EXPECTED_VALUE_NAME, 2);
  if (has_colon) {
    parse_css_module_token_definitions_until(
        {SyntaxKind::Colon, SyntaxKind::Semicolon, SyntaxKind::SassOptionalSemicolon});
    if (at(SyntaxKind::Colon)) {
      token_current();
      start_node(SyntaxKind::Value);
      while (!at_end() && !at(SyntaxKind::Semicolon) && !at(SyntaxKind::SassOptionalSemicolon)) {
        if (at(SyntaxKind::Ident) || at(SyntaxKind::CustomPropertyName)) {
          start_node(SyntaxKind::TokenReference);
          token_current();
          finish_node();
        } else if (is_interpolation_start(current())) {
          parse_interpolation({SyntaxKind::Semicolon, SyntaxKind::SassOptionalSemicolon});
        } else {
          token_current();
        }
      }
      finish_node();
    }
  } else {
    parse_css_module_token_definitions_until(
        {SyntaxKind::Semicolon, SyntaxKind::SassOptionalSemicolon});
  }
  if (at(SyntaxKind::Semicolon) || at(SyntaxKind::SassOptionalSemicolon)) token_current();
  finish_node();
}

void Parser::parse_css_module_token_definitions_until(const StopSet& stops) {
  while (!at_end() && !stops.contains(current())) {
    if (at(SyntaxKind::Ident) && CssKeywordText(current_text()).equals("from")) {
      parse_css_module_from_clause(stops);
      return;
    }
    if (at(SyntaxKind::Ident) || at(SyntaxKind::CustomPropertyName)) {
      start_node(SyntaxKind::TokenDefinition);
      token_current();
      finish_node();
    } else {
      token_current();
    }
  }
}

void Parser::parse_css_module_from_clause(const StopSet& stops) {
  const std::size_t source = significant_from(pos_ + 1);
  const bool is_missing = source >= tokens_.size() || stops.contains(tokens_[source].kind);
  bool is_valid = false;
  if (!is_missing) {
    const lex::Token& token = tokens_[source];
    is_valid = (token.kind == SyntaxKind::Ident && token.text == "global") ||
               token.kind == SyntaxKind::String || token.kind == SyntaxKind::Url ||
               token.kind == SyntaxKind::ScssInterpolationStart ||
               token.kind == SyntaxKind::LessInterpolationStart;
  }
  start_node(is_valid ? SyntaxKind::CssModuleFromClause : SyntaxKind::BogusFromClause);
  while (!at_end() && !stops.contains(current())) token_current();
  if (is_missing) {
    record_diagnostic(MSG_EXPECTED_FROM_SOURCE, 2);
  } else if (!is_valid) {
    record_diagnostic(MSG_INVALID_FROM_SOURCE, 5);
  }
  finish_node();
}

}  // namespace zavel_parser::parse
