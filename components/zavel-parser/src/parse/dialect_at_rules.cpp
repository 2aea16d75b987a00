// SCSS and indented-Sass at-rules. The tree keeps them shallow: apart from
// the module configuration of `@use`/`@forward` and the condition of the
// control rules, their preludes stay flat tokens of the rule's node, which
// the fact collectors read. The module and control preludes are still
// checked by lookahead, so that a malformed one is reported.
#include "zavel-parser/src/parse/parser.hpp"

#include "zavel-parser/src/diagnostics.hpp"
#include "zavel-parser/src/extension.hpp"
#include "zavel-syntax/src/keyword.hpp"

#include <cassert>

namespace zavel_parser::parse {

using syntax_helpers::is_interpolation_start;

using zavel_syntax::keyword::CssKeywordText;

namespace {

// A control condition ends at its body or at the end of its statement; a
// `}` or dedent that closes the enclosing block ends a module prelude too.
constexpr StopSet CONDITION_STOPS = {SyntaxKind::LeftBrace,  SyntaxKind::SassIndent,
                                     SyntaxKind::Semicolon,  SyntaxKind::SassOptionalSemicolon,
                                     SyntaxKind::RightBrace, SyntaxKind::SassDedent};
// The prelude terminators, where the interpolations and the configuration
// group of a module prelude stop.
constexpr StopSet MODULE_PRELUDE_STOPS = {SyntaxKind::Semicolon, SyntaxKind::SassOptionalSemicolon,
                                          SyntaxKind::LeftBrace, SyntaxKind::SassIndent};

// The kind of a rule written without the block its form requires. Rules
// whose block is optional (`@include`, `@at-root`) keep their kind.
SyntaxKind kind_without_block(SyntaxKind kind) {
  switch (kind) {
  case SyntaxKind::ScssMixinDeclaration:
    return SyntaxKind::BogusScssMixin;
  case SyntaxKind::ScssFunctionDeclaration:
    return SyntaxKind::BogusScssFunction;
  case SyntaxKind::ScssControlIf:
  case SyntaxKind::ScssControlElse:
  case SyntaxKind::ScssControlEach:
  case SyntaxKind::ScssControlFor:
  case SyntaxKind::ScssControlWhile:
    return SyntaxKind::BogusScssControl;
  default:
    return kind;
  }
}

}  // namespace

bool Parser::is_dialect_at_rule(std::string_view at_keyword) const {
  return extension::scss_at_rule_spec(at_keyword).has_value();
}

void Parser::parse_dialect_at_rule() {
  const std::optional<extension::AtRuleSpec> spec =
      at_end() || !is_scss_like() ? std::nullopt : extension::scss_at_rule_spec(current_text());
  if (!spec) {
    parse_at_rule();
    return;
  }
  parse_dialect_at_rule_of(*spec);
}

void Parser::parse_sass_callable_shorthand() {
  assert(current_starts_sass_callable_shorthand() && "the caller saw the shorthand");
  const std::optional<extension::AtRuleSpec> spec =
      extension::scss_at_rule_spec(at(SyntaxKind::Equals) ? "@mixin" : "@include");
  assert(spec && "@mixin and @include are SCSS at-rules");
  parse_dialect_at_rule_of(*spec);
}

void Parser::parse_dialect_at_rule_of(const extension::AtRuleSpec& spec) {
  if (recover_if_too_deep()) return;
  start_node(body_opener_before_statement_end() ? spec.kind : kind_without_block(spec.kind));
  token_current();  // the at-keyword, or the `=` or `+` of a shorthand
  switch (spec.kind) {
  case SyntaxKind::ScssUseRule:
  case SyntaxKind::ScssForwardRule:
    check_module_prelude(spec.kind == SyntaxKind::ScssUseRule);
    parse_module_prelude();
    break;
  case SyntaxKind::ScssControlIf:
  case SyntaxKind::ScssControlWhile:
  case SyntaxKind::ScssControlEach:
  case SyntaxKind::ScssControlFor:
    if (!control_prelude_is_valid(spec.kind)) {
      record_diagnostic(diagnostics::INVALID_CONTROL_PRELUDE);
    }
    // The headers of `@each` and `@for` stay flat tokens.
    if (spec.kind == SyntaxKind::ScssControlIf || spec.kind == SyntaxKind::ScssControlWhile) {
      parse_dialect_condition_until(SyntaxKind::ScssCondition, SyntaxKind::BogusScssCondition,
                                    CONDITION_STOPS);
    }
    break;
  case SyntaxKind::ScssControlElse:
    bump_trivia();
    if (CssKeywordText(current_text()).equals("if")) {
      token_current();
      parse_dialect_condition_until(SyntaxKind::ScssCondition, SyntaxKind::BogusScssCondition,
                                    CONDITION_STOPS);
    }
    break;
  default:
    break;
  }
  parse_at_rule_body(spec.body_form);
  finish_node();
}

void Parser::parse_dialect_condition_until(SyntaxKind condition_kind, SyntaxKind bogus_kind,
                                           const StopSet& stops) {
  const std::size_t first = significant_from(pos_);
  const bool is_missing = first >= tokens_.size() || stops.contains(tokens_[first].kind);
  start_node(is_missing ? bogus_kind : condition_kind);
  if (is_missing) {
    empty_bogus_node(SyntaxKind::BogusValue, diagnostics::EXPECTED_CONDITION);
  } else if (condition_kind == SyntaxKind::LessCondition) {
    parse_less_guard_condition(stops);
  } else {
    parse_value_until(stops);
  }
  finish_node();
}

// ---------------------------------------------------------------------------
// Module rules

void Parser::check_module_prelude(bool is_use) {
  const std::size_t source = significant_from(pos_);
  const SyntaxKind source_kind = kind_at(source);
  if (source_kind != SyntaxKind::String && source_kind != SyntaxKind::Url &&
      source_kind != SyntaxKind::ScssInterpolationStart) {
    if (source < tokens_.size()) {
      record_diagnostic_at(source, diagnostics::EXPECTED_MODULE_SOURCE);
    } else {
      record_diagnostic(diagnostics::EXPECTED_MODULE_SOURCE);
    }
  }

  // Each clause word needs its operand; every clause is checked, also after
  // a failed one.
  for (std::size_t i = source; i < tokens_.size() && !CONDITION_STOPS.contains(tokens_[i].kind);
       ++i) {
    if (tokens_[i].kind != SyntaxKind::Ident) continue;
    const CssKeywordText word(tokens_[i].text());
    const SyntaxKind next = kind_at(significant_from(i + 1));
    if (word.equals("as")) {
      if (next != SyntaxKind::Ident && next != SyntaxKind::Star &&
          next != SyntaxKind::ScssInterpolationStart) {
        record_diagnostic_at(i, diagnostics::EXPECTED_MODULE_NAMESPACE);
      }
    } else if (word.equals("with")) {
      if (next != SyntaxKind::LeftParen)
        record_diagnostic_at(i, diagnostics::EXPECTED_MODULE_CONFIGURATION);
    } else if (word.equals("show") || word.equals("hide")) {
      if (is_use) record_diagnostic_at(i, diagnostics::UNEXPECTED_VISIBILITY_CLAUSE);
      if (next != SyntaxKind::Ident && next != SyntaxKind::ScssVariable &&
          next != SyntaxKind::ScssInterpolationStart && next != SyntaxKind::ScssPlaceholder) {
        record_diagnostic_at(i, diagnostics::EXPECTED_VISIBILITY_NAME);
      }
    }
  }
}

void Parser::parse_module_prelude() {
  while (!at_end() && !CONDITION_STOPS.contains(current())) {
    const SyntaxKind kind = current();
    if ((kind == SyntaxKind::Ident || kind == SyntaxKind::KeywordWith) &&
        current_text() == "with" && kind_at(significant_from(pos_ + 1)) == SyntaxKind::LeftParen) {
      parse_module_config();
    } else if (is_interpolation_start(kind)) {
      parse_interpolation(MODULE_PRELUDE_STOPS);
    } else {
      token_current();
    }
  }
}

bool Parser::module_config_is_balanced() const {
  // From the `with` to the end of the prelude, past the group: a stray `)`
  // after the group spoils it as much as a group left open.
  std::size_t depth = 0;
  for (std::size_t i = pos_ + 1; i < tokens_.size(); ++i) {
    const SyntaxKind kind = tokens_[i].kind;
    if (kind == SyntaxKind::LeftParen) {
      ++depth;
    } else if (kind == SyntaxKind::RightParen) {
      if (depth == 0) return false;
      --depth;
    } else if (depth == 0 && CONDITION_STOPS.contains(kind)) {
      return true;
    }
  }
  return depth == 0;
}

void Parser::parse_module_config() {
  start_node(module_config_is_balanced() ? SyntaxKind::ScssModuleConfig
                                         : SyntaxKind::BogusScssModuleConfig);
  token_current();  // with
  bump_trivia();
  assert(at(SyntaxKind::LeftParen) && "a configuration starts only where its group follows");
  parse_balanced_parenthesized_prelude_until(std::nullopt, MODULE_PRELUDE_STOPS);
  finish_node();
}

// ---------------------------------------------------------------------------
// Control rules

bool Parser::control_prelude_is_valid(SyntaxKind kind) const {
  const std::size_t first = significant_from(pos_);
  switch (kind) {
  case SyntaxKind::ScssControlIf:
  case SyntaxKind::ScssControlWhile:
    return first < tokens_.size() && !CONDITION_STOPS.contains(tokens_[first].kind);
  case SyntaxKind::ScssControlEach:
    return kind_at(first) == SyntaxKind::ScssVariable &&
           find_text_before_recovery("in", CONDITION_STOPS);
  case SyntaxKind::ScssControlFor:
    return kind_at(first) == SyntaxKind::ScssVariable &&
           find_text_before_recovery("from", CONDITION_STOPS) &&
           (find_text_before_recovery("to", CONDITION_STOPS) ||
            find_text_before_recovery("through", CONDITION_STOPS));
  default:
    return true;
  }
}

}  // namespace zavel_parser::parse
