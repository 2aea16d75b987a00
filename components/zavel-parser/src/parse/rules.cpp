// Statement-level grammar: style rules and their bodies, the items of a
// declaration list, declarations, variable declarations, Less mixins, simple
// blocks and annotations.
#include "zavel-parser/src/parse/parser.hpp"

#include "zavel-parser/src/parse/flat_value.hpp"

#include "zavel-parser/src/facts/selectors.hpp"
#include "zavel-syntax/src/keyword.hpp"

#include <algorithm>
#include <cassert>
#include <optional>

namespace zavel_parser::parse {

using syntax_helpers::closer_of;
using syntax_helpers::is_block_opener;
using syntax_helpers::is_interpolation_start;
using syntax_helpers::is_semicolon_like;
using syntax_helpers::is_statement_end;

using syntax_helpers::is_trivia;
using zavel_syntax::keyword::CssKeywordText;

namespace {

constexpr std::string_view MSG_UNTERMINATED_DECLARATION_BLOCK = "unterminated declaration block";
constexpr std::string_view MSG_UNTERMINATED_SASS_BLOCK =
    "unterminated Sass indented declaration block";
constexpr std::string_view MSG_UNTERMINATED_SASS_NESTED_PROPERTY_BLOCK =
    "unterminated Sass indented nested property block";
constexpr std::string_view MSG_EXPECTED_LESS_MIXIN_BLOCK = "expected Less mixin block";
constexpr std::string_view MSG_EXPECTED_ICSS_IMPORT_SOURCE = "expected ICSS import source";
constexpr std::string_view MSG_EXPECTED_PROPERTY_NAME = "expected declaration property name";
constexpr std::string_view MSG_EXPECTED_DECLARATION_VALUE = "expected declaration value";
constexpr std::string_view MSG_EXPECTED_SEMICOLON = "expected semicolon between declarations";
constexpr std::string_view MSG_COMPOSES_IN_GLOBAL = "composes is not allowed inside :global scope";
constexpr std::string_view MSG_MULTIPLE_FROM = "multiple composes from clauses are not allowed";
constexpr std::string_view MSG_TARGET_BEFORE_FROM = "expected composes target before from clause";
constexpr std::string_view MSG_EXPECTED_COMPOSES_TARGET = "expected composes target";
constexpr std::string_view MSG_EXPECTED_VARIABLE_COLON = "expected variable declaration colon";
constexpr std::string_view MSG_EXPECTED_VARIABLE_VALUE = "expected variable value";
constexpr std::string_view MSG_UNTERMINATED_DETACHED_RULESET = "unterminated Less detached ruleset";
constexpr std::string_view MSG_UNTERMINATED_SIMPLE_BLOCK = "unterminated simple block";
constexpr std::string_view MSG_EXPECTED_SIMPLE_BLOCK = "expected simple block";

// The value of a declaration ends at the end of its statement.
constexpr StopSet DECLARATION_VALUE_STOPS = {SyntaxKind::Semicolon,
                                             SyntaxKind::SassOptionalSemicolon,
                                             SyntaxKind::RightBrace, SyntaxKind::SassDedent};
// An item of a comma-separated declaration value ends at a comma as well.
constexpr StopSet DECLARATION_LIST_ITEM_STOPS =
    syntax_helpers::value_list_item_recovery(DECLARATION_VALUE_STOPS);
constexpr StopSet PROPERTY_NAME_INTERPOLATION_STOPS = {
    SyntaxKind::Colon, SyntaxKind::Semicolon, SyntaxKind::SassOptionalSemicolon,
    SyntaxKind::RightBrace, SyntaxKind::SassDedent};
constexpr StopSet NESTED_PROPERTY_VALUE_STOPS = {
    SyntaxKind::LeftBrace,  SyntaxKind::SassIndent,
    SyntaxKind::Semicolon,  SyntaxKind::SassOptionalSemicolon,
    SyntaxKind::RightBrace, SyntaxKind::SassDedent};
constexpr StopSet LESS_MIXIN_CALL_STOPS = {SyntaxKind::Semicolon, SyntaxKind::SassOptionalSemicolon,
                                           SyntaxKind::RightBrace, SyntaxKind::SassDedent};
constexpr StopSet LESS_MIXIN_DEFINITION_HEADER_STOPS = {SyntaxKind::LeftBrace};
constexpr StopSet LESS_MIXIN_ERROR_HEADER_STOPS = {SyntaxKind::Semicolon, SyntaxKind::RightBrace,
                                                   SyntaxKind::SassDedent};

}  // namespace

// ---------------------------------------------------------------------------
// Lookahead

bool Parser::body_opener_before_statement_end() const {
  for (const lex::Token& token : tokens().subspan(pos_)) {
    const SyntaxKind kind = token.kind;
    if (is_statement_end(kind)) return false;
    if (kind == SyntaxKind::LeftBrace) return true;
    if (kind == SyntaxKind::SassIndent && dialect_ == StyleDialect::Sass) return true;
  }
  return false;
}

bool Parser::current_starts_less_callable_signature() const {
  if (at(SyntaxKind::Hash)) return kind_at(significant_from(pos_ + 1)) == SyntaxKind::LeftParen;
  if (!at(SyntaxKind::Dot)) return false;
  const std::size_t name = significant_from(pos_ + 1);
  if (kind_at(name) != SyntaxKind::Ident && kind_at(name) != SyntaxKind::CustomPropertyName) {
    return false;
  }
  return kind_at(significant_from(name + 1)) == SyntaxKind::LeftParen;
}

bool Parser::current_scss_variable_flag_annotation() const {
  if (!is_scss_like() || current_text() != "!") return false;
  const std::size_t next = significant_from(pos_ + 1);
  if (kind_at(next) != SyntaxKind::Ident) return false;
  const CssKeywordText flag(tokens_[next].text);
  return flag.equals("default") || flag.equals("global");
}

bool Parser::current_starts_scss_nested_property() const {
  bool seen_colon = false;
  for (const lex::Token& token : tokens().subspan(pos_)) {
    const SyntaxKind kind = token.kind;
    if (is_statement_end(kind)) return false;
    if (kind == SyntaxKind::Colon) {
      seen_colon = true;
    } else if (seen_colon && (kind == SyntaxKind::LeftBrace ||
                              (kind == SyntaxKind::SassIndent && dialect_ == StyleDialect::Sass))) {
      return true;
    }
  }
  return false;
}

bool Parser::declaration_list_item_is_nested_rule() const {
  switch (current()) {
  case SyntaxKind::Hash:
  case SyntaxKind::Dot:
  case SyntaxKind::Colon:
  case SyntaxKind::LeftBracket:
  case SyntaxKind::Ampersand:
  case SyntaxKind::DoubleColon:
    return body_opener_before_statement_end();
  case SyntaxKind::Ident:
  case SyntaxKind::Star:
  case SyntaxKind::GreaterThan:
  case SyntaxKind::Plus:
  case SyntaxKind::Tilde:
    // A type selector, a universal selector or a leading combinator: a
    // nested rule when its body opener comes before any colon, which would
    // make it a declaration or a nested property instead.
    for (std::size_t i = pos_; i < tokens_.size(); ++i) {
      const SyntaxKind kind = tokens_[i].kind;
      if (is_statement_end(kind) || kind == SyntaxKind::Colon) return false;
      if (kind == SyntaxKind::LeftBrace) return true;
      if (kind == SyntaxKind::SassIndent && dialect_ == StyleDialect::Sass) return true;
    }
    return false;
  default:
    return false;
  }
}

// ---------------------------------------------------------------------------
// Rules

void Parser::parse_rule() {
  if (recover_if_too_deep()) return;
  const bool has_body = body_opener_before_statement_end();

  // CSS Modules `:export` and `:import` blocks, in every dialect.
  if (at(SyntaxKind::Colon) && pos_ + 1 < tokens_.size() && has_body) {
    const std::size_t word = significant_from(pos_ + 1);
    const std::string_view text =
        kind_at(word) == SyntaxKind::Ident ? tokens_[word].text : std::string_view();
    if (text == "export" || text == "import") {
      const bool is_import = text == "import";
      start_node(is_import ? SyntaxKind::CssModuleImportBlock : SyntaxKind::CssModuleExportBlock);
      if (is_import) {
        const std::size_t paren = significant_from(word + 1);
        const std::size_t source = significant_from(paren + 1);
        const SyntaxKind source_kind = kind_at(source);
        const bool has_source =
            kind_at(paren) == SyntaxKind::LeftParen &&
            (source_kind == SyntaxKind::String || source_kind == SyntaxKind::Url ||
             source_kind == SyntaxKind::ScssInterpolationStart);
        if (!has_source) record_diagnostic(MSG_EXPECTED_ICSS_IMPORT_SOURCE, 5);
      }
      parse_selector_list_until({});
      parse_rule_body();
      finish_node();
      return;
    }
  }

  const bool is_less_callable =
      dialect_ == StyleDialect::Less && current_starts_less_callable_signature();
  if (is_less_callable) {
    bool brace_first = false;
    for (std::size_t i = pos_; i < tokens_.size(); ++i) {
      const SyntaxKind kind = tokens_[i].kind;
      if (kind == SyntaxKind::Semicolon || kind == SyntaxKind::RightBrace) break;
      if (kind == SyntaxKind::LeftBrace) {
        brace_first = true;
        break;
      }
    }
    if (brace_first) {
      start_node(SyntaxKind::LessMixinDeclaration);
      start_node(SyntaxKind::SelectorList);
      parse_until_recovery_with_optional_less_guard(LESS_MIXIN_DEFINITION_HEADER_STOPS);
      finish_node();
      parse_rule_body();
      finish_node();
      return;
    }
    start_node(SyntaxKind::BogusLessMixin);
    parse_until_recovery_with_optional_less_guard(LESS_MIXIN_ERROR_HEADER_STOPS);
    record_diagnostic(MSG_EXPECTED_LESS_MIXIN_BLOCK, 2);
    parse_rule_body();
    finish_node();
    return;
  }

  start_node(has_body ? SyntaxKind::Rule : SyntaxKind::BogusRule);
  parse_selector_list_until({});
  parse_rule_body();
  finish_node();
}

void Parser::parse_rule_body() {
  switch (current()) {
  case SyntaxKind::LeftBrace:
    parse_declaration_block();
    break;
  case SyntaxKind::SassIndent:
    parse_sass_indented_block(MSG_UNTERMINATED_SASS_BLOCK, true);
    break;
  default:
    consume_until_recovery();
    if (is_semicolon_like(current())) token_current();
    break;
  }
}

void Parser::parse_declaration_block() {
  const bool is_closed = brace_is_closed_later(pos_);
  token_current();  // {
  start_node(is_closed ? SyntaxKind::DeclarationList : SyntaxKind::BogusDeclarationList);
  parse_declaration_list();
  finish_node();
  if (at(SyntaxKind::RightBrace)) {
    token_current();
  } else {
    missing_token_bogus_trivia(MSG_UNTERMINATED_DECLARATION_BLOCK);
  }
}

void Parser::parse_sass_indented_block(std::string_view missing_dedent_message, bool with_marker) {
  start_node(SyntaxKind::SassIndentedBlock);
  token_current();  // SassIndent
  start_node(SyntaxKind::DeclarationList);
  parse_declaration_list();
  finish_node();
  if (at(SyntaxKind::SassDedent)) {
    token_current();
  } else if (with_marker) {
    missing_token_bogus_trivia(missing_dedent_message);
  } else {
    record_diagnostic(missing_dedent_message, 2);
  }
  finish_node();
}

// ---------------------------------------------------------------------------
// Declaration lists

void Parser::parse_declaration_list() {
  if (recover_if_too_deep()) return;
  const ListContext context(*this, true);
  for (;;) {
    bump_trivia();
    if (at_end()) return;
    const SyntaxKind kind = current();
    if (kind == SyntaxKind::RightBrace || kind == SyntaxKind::SassDedent) return;
    if (is_semicolon_like(kind)) {
      token_current();
      continue;
    }
    if (kind == SyntaxKind::AtKeyword) {
      parse_any_at_rule();
      continue;
    }
    // The everyday item: a name and its colon start a declaration, but in
    // SCSS and Sass, where they may start a nested property.
    if (kind == SyntaxKind::Ident && kind_at(pos_ + 1) == SyntaxKind::Colon && !is_scss_like()) {
      parse_declaration();
      continue;
    }
    if (dialect_ == StyleDialect::Less) {
      if (kind == SyntaxKind::Dot || kind == SyntaxKind::Hash) {
        bool has_greater_than = false;
        bool has_paren = false;
        for (std::size_t i = pos_; i < tokens_.size(); ++i) {
          const SyntaxKind ahead = tokens_[i].kind;
          if (ahead == SyntaxKind::Semicolon || ahead == SyntaxKind::LeftBrace ||
              ahead == SyntaxKind::RightBrace) {
            break;
          }
          has_greater_than |= ahead == SyntaxKind::GreaterThan;
          has_paren |= ahead == SyntaxKind::LeftParen;
        }
        if (has_greater_than && has_paren) {
          parse_less_namespace_access();
          continue;
        }
      }
      if (current_starts_less_callable_signature() &&
          !find_text_before_recovery("{", {
                                              SyntaxKind::Semicolon,
                                              SyntaxKind::RightBrace,
                                          })) {
        parse_less_mixin_call();
        continue;
      }
    }
    if (is_scss_like() && (kind == SyntaxKind::Ident || kind == SyntaxKind::CustomPropertyName) &&
        current_starts_scss_nested_property()) {
      parse_scss_nested_property();
      continue;
    }
    if (declaration_list_item_is_nested_rule()) {
      parse_rule();
      continue;
    }
    if (kind == SyntaxKind::LeftBrace) {
      start_node(SyntaxKind::BogusDeclaration);
      token_current();
      finish_node();
      continue;
    }
    if (kind == SyntaxKind::ScssVariable && is_scss_like()) {
      parse_variable_declaration(SyntaxKind::ScssVariableDeclaration);
      continue;
    }
    if (kind == SyntaxKind::LessVariable && dialect_ == StyleDialect::Less) {
      parse_variable_declaration(SyntaxKind::LessVariableDeclaration);
      continue;
    }
    parse_declaration();
  }
}

void Parser::bump_property_name_tokens() {
  while (!at_end() && current() != SyntaxKind::Colon && !is_statement_end(current())) {
    if (is_interpolation_start(current())) {
      parse_interpolation(PROPERTY_NAME_INTERPOLATION_STOPS);
    } else {
      token_current();
    }
  }
}

void Parser::parse_scss_nested_property() {
  start_node(SyntaxKind::ScssNestedProperty);
  start_node(SyntaxKind::PropertyName);
  bump_property_name_tokens();
  finish_node();
  if (at(SyntaxKind::Colon)) token_current();
  switch (current()) {
  case SyntaxKind::Semicolon:
  case SyntaxKind::LeftBrace:
  case SyntaxKind::RightBrace:
  case SyntaxKind::SassIndent:
  case SyntaxKind::SassDedent:
  case SyntaxKind::SassOptionalSemicolon:
    break;
  default:
    start_node(SyntaxKind::Value);
    parse_value_or_list_until(NESTED_PROPERTY_VALUE_STOPS);
    finish_node();
    break;
  }
  if (at(SyntaxKind::LeftBrace)) {
    parse_declaration_block();
  } else if (at(SyntaxKind::SassIndent)) {
    parse_sass_indented_block(MSG_UNTERMINATED_SASS_NESTED_PROPERTY_BLOCK, false);
  } else {
    consume_until_recovery();
  }
  if (is_semicolon_like(current())) token_current();
  finish_node();
}

// ---------------------------------------------------------------------------
// Less mixins

void Parser::parse_less_namespace_access() {
  start_node(SyntaxKind::LessNamespaceAccess);
  while (!at_end()) {
    const SyntaxKind kind = current();
    if (kind == SyntaxKind::Semicolon || kind == SyntaxKind::LeftBrace ||
        kind == SyntaxKind::RightBrace || kind == SyntaxKind::SassIndent ||
        kind == SyntaxKind::SassDedent || kind == SyntaxKind::SassOptionalSemicolon) {
      break;
    }
    if (current_starts_less_callable_signature() &&
        !find_text_before_recovery("{", {SyntaxKind::Semicolon, SyntaxKind::RightBrace})) {
      parse_less_mixin_call();
      break;
    }
    token_current();
  }
  if (is_semicolon_like(current())) token_current();
  finish_node();
}

void Parser::parse_less_mixin_call() {
  start_node(SyntaxKind::LessMixinCall);
  parse_until_recovery_with_optional_less_guard(LESS_MIXIN_CALL_STOPS);
  if (is_semicolon_like(current())) token_current();
  finish_node();
}

void Parser::parse_until_recovery_with_optional_less_guard(const StopSet& stops) {
  bool has_guard = false;
  while (!at_end() && !stops.contains(current())) {
    if (!has_guard && at(SyntaxKind::Ident) && current_text() == "when") {
      SyntaxKind guard_kind = SyntaxKind::BogusLessGuard;
      for (std::size_t i = pos_ + 1; i < tokens_.size() && !stops.contains(tokens_[i].kind); ++i) {
        if (tokens_[i].kind == SyntaxKind::LeftParen) {
          guard_kind = SyntaxKind::LessMixinGuard;
          break;
        }
      }
      start_node(guard_kind);
      has_guard = true;
      token_current();  // when
      parse_dialect_condition_until(SyntaxKind::LessCondition, SyntaxKind::BogusLessCondition,
                                    stops);
      continue;
    }
    token_current();
  }
  // The guard takes every token of the header after its condition.
  if (has_guard) finish_node();
}

// ---------------------------------------------------------------------------
// Declarations

void Parser::parse_declaration() {
  if (recover_if_too_deep()) return;
  const bool is_composes = CssKeywordText(current_text()).equals("composes");
  const bool is_custom = at(SyntaxKind::CustomPropertyName);
  if (!is_composes && at(SyntaxKind::Ident) && kind_at(pos_ + 1) == SyntaxKind::Colon) {
    // The everyday declaration: a name of one token and its colon.
    start_node(SyntaxKind::Declaration);
    wrap_current_token(SyntaxKind::PropertyName);
  } else {
    parse_declaration_head(is_composes);
  }

  if (!at(SyntaxKind::Colon)) {
    consume_until_recovery();
  } else {
    const std::size_t colon = pos_;
    token_current();
    const std::size_t first_value = significant_from(pos_);
    const bool has_value = first_value < tokens_.size() && !is_statement_end(kind_at(first_value));
    start_node(SyntaxKind::Value);
    if (is_composes) {
      parse_composes_targets(colon);
    } else if (is_custom) {
      start_node(SyntaxKind::CustomPropertyValue);
      parse_component_value_list_until(DECLARATION_VALUE_STOPS);
      finish_node();
    } else if (!has_value && colon != interpolated_custom_property_colon_) {
      empty_bogus_node(SyntaxKind::BogusValue, 5, MSG_EXPECTED_DECLARATION_VALUE);
    } else {
      // The expression grammar tests the nesting limit at each item, so a
      // value near the limit takes it.
      if (dialect_ == StyleDialect::Css && nesting_allows(1)) {
        parse_css_declaration_value();
      } else if (kind_at(first_value + 1) == SyntaxKind::Colon &&
                 starts_legacy_filter(first_value)) {
        // Plain CSS tells a legacy filter on its slow path, when the colon
        // after the name it read calls for the lookahead.
        parse_component_value_list_until(DECLARATION_VALUE_STOPS);
      } else if (colon == interpolated_custom_property_colon_) {
        // A custom property's name, so a custom property's value.
        start_node(SyntaxKind::CustomPropertyValue);
        parse_component_value_list_until(DECLARATION_VALUE_STOPS);
        finish_node();
      } else {
        parse_declaration_value_items(scan_value(DECLARATION_VALUE_STOPS));
      }
    }
    finish_node();  // Value
  }
  if (is_semicolon_like(current())) token_current();
  finish_node();
}

void Parser::parse_css_declaration_value() {
  // Most values of plain CSS are single-token values and calls, maybe with
  // commas: they are read here as they come, with no lookahead, and wrapped
  // in their list at the end. Anything else (an operator, a group, a call
  // that a lookahead could misjudge) needs the lookahead over the whole
  // value, and the rest is read as usual from there; what was read so far is
  // what that reading builds.
  assert(!unscanned_value_ && "values hold no declarations");
  unscanned_value_ = UnscannedValue{.first = pos_, .scan = std::nullopt};
  const green_tree::Checkpoint value_start = checkpoint();
  green_tree::Checkpoint item_start = value_start;
  bool has_item = false;
  bool has_comma = false;
  bool has_empty_item = false;
  // Whether the next significant token must be an item: at the start and
  // after each comma.
  bool expects_item = true;
  for (;;) {
    bump_trivia();
    if (at_end() || DECLARATION_VALUE_STOPS.contains(current())) break;
    const SyntaxKind kind = current();
    if (kind == SyntaxKind::Comma) {
      token_current();
      has_comma = true;
      has_empty_item |= expects_item;
      expects_item = true;
      continue;
    }
    const bool is_call = kind == SyntaxKind::Ident && kind_at(pos_ + 1) == SyntaxKind::LeftParen;
    const std::optional<SyntaxKind> node = kind == SyntaxKind::Ident
                                               ? std::optional(SyntaxKind::IdentifierValue)
                                               : single_token_value_kind(kind);
    // A name and a colon after an item: the rest tells about the missing
    // semicolon.
    const bool may_start_declaration =
        has_item && (kind == SyntaxKind::Ident || kind == SyntaxKind::CustomPropertyName) &&
        kind_at(significant_from(pos_ + 1)) == SyntaxKind::Colon;
    if (node && !may_start_declaration) {
      item_start = checkpoint();
      if (is_call) {
        // The stops of a call in an item, in a list or not.
        parse_named_function_value(DECLARATION_VALUE_STOPS);
      } else {
        wrap_current_token(*node);
      }
      has_item = true;
      expects_item = false;
      if (!is_call || last_call_is_plain_) continue;
    }
    if (kind == SyntaxKind::Colon && !has_comma &&
        starts_legacy_filter(significant_from(unscanned_value_->first))) {
      // The name read as a value was the start of a legacy filter: it is
      // the first component value of the list that the value then is.
      unscanned_value_.reset();
      start_node_at(item_start, SyntaxKind::ComponentValue);
      finish_node();
      start_node_at(value_start, SyntaxKind::ComponentValueList);
      parse_component_values_until(DECLARATION_VALUE_STOPS);
      finish_node();
      return;
    }
    const ValueScan scan = unscanned_value_scan();
    unscanned_value_.reset();
    const bool is_list = scan.has_top_level_comma;
    if (is_list) {
      start_node_at(value_start, scan.list_kind());
    }
    const StopSet& item_stops = is_list ? DECLARATION_LIST_ITEM_STOPS : DECLARATION_VALUE_STOPS;
    // An operator after an item continues that item.
    if (!expects_item) parse_value_operators(item_start, 0, item_stops);
    parse_declaration_value_rest(scan, has_item);
    if (is_list) finish_node();
    return;
  }
  unscanned_value_.reset();
  if (has_comma) {
    start_node_at(value_start, has_empty_item || expects_item ? SyntaxKind::BogusValueList
                                                              : SyntaxKind::ValueList);
    finish_node();
  }
}

bool Parser::starts_legacy_filter(std::size_t index) const {
  return kind_at(index) == SyntaxKind::Ident && kind_at(index + 1) == SyntaxKind::Colon &&
         CssKeywordText(tokens_[index].text).equals("progid");
}

const Parser::ValueScan& Parser::unscanned_value_scan() {
  assert(unscanned_value_ && "a value is being read before its lookahead");
  if (!unscanned_value_->scan) {
    unscanned_value_->scan = scan_value_from(unscanned_value_->first, DECLARATION_VALUE_STOPS);
  }
  return *unscanned_value_->scan;
}

void Parser::parse_declaration_value_items(const ValueScan& scan) {
  const bool is_list = scan.has_top_level_comma;
  const bool is_space_list = scan.is_scss_space_list;
  if (is_list) {
    start_node(scan.list_kind());
  } else if (is_space_list) {
    start_node(SyntaxKind::ScssList);
  }
  parse_declaration_value_rest(scan, false);
  if (is_list || is_space_list) finish_node();
}

void Parser::parse_declaration_value_rest(const ValueScan& scan, bool has_item) {
  const bool is_list = scan.has_top_level_comma;
  const bool is_space_list = scan.is_scss_space_list;
  const StopSet& item_stops = is_list ? DECLARATION_LIST_ITEM_STOPS : DECLARATION_VALUE_STOPS;
  for (;;) {
    bump_trivia();
    if (at_end() || DECLARATION_VALUE_STOPS.contains(current())) break;
    if (is_list && at(SyntaxKind::Comma)) {
      token_current();
      continue;
    }
    // A name and a colon after a finished item: the semicolon before the
    // next declaration is missing. A space list takes no such test.
    if (!is_space_list && has_item &&
        (at(SyntaxKind::Ident) || at(SyntaxKind::CustomPropertyName)) &&
        kind_at(significant_from(pos_ + 1)) == SyntaxKind::Colon) {
      record_diagnostic(MSG_EXPECTED_SEMICOLON, 2);
      break;
    }
    parse_value_expression(0, item_stops);
    has_item = true;
  }
}

void Parser::parse_declaration_head(bool is_composes) {
  bool has_colon = false;
  for (std::size_t i = pos_; i < tokens_.size(); ++i) {
    const SyntaxKind kind = tokens_[i].kind;
    if (kind == SyntaxKind::Colon) {
      has_colon = true;
      break;
    }
    if (is_statement_end(kind) || kind == SyntaxKind::LeftBrace || kind == SyntaxKind::SassIndent) {
      break;
    }
  }
  const SyntaxKind node_kind =
      is_composes ? (has_colon ? SyntaxKind::CssModuleComposesDeclaration
                               : SyntaxKind::BogusComposesDeclaration)
                  : (has_colon ? SyntaxKind::Declaration : SyntaxKind::BogusDeclaration);
  start_node(node_kind);
  if (node_kind == SyntaxKind::CssModuleComposesDeclaration) record_composes_scope_violation();

  // Property name: everything up to the colon or the statement end.
  const SyntaxKind first = current();
  const bool is_bogus_name = first == SyntaxKind::Colon || first == SyntaxKind::LeftBrace ||
                             first == SyntaxKind::SassIndent || is_statement_end(first);
  // Interpolations complete names in the preprocessor dialects only.
  const bool is_interpolated_custom =
      dialect_ != StyleDialect::Css &&
      syntax_helpers::starts_interpolated_custom_property_name(tokens_, pos_);
  start_node(is_bogus_name ? SyntaxKind::BogusPropertyName : SyntaxKind::PropertyName);
  bump_property_name_tokens();
  if (is_interpolated_custom) interpolated_custom_property_colon_ = pos_;
  finish_node();
  if (is_bogus_name) record_diagnostic(MSG_EXPECTED_PROPERTY_NAME, 2);
}

void Parser::record_composes_scope_violation() {
  // Where the header of the block opened at `open` starts.
  const auto header_start = [this](std::size_t open) {
    for (std::size_t i = open; i > 0; --i) {
      const SyntaxKind kind = tokens_[i - 1].kind;
      if (kind == SyntaxKind::LeftBrace || kind == SyntaxKind::SassIndent ||
          is_statement_end(kind)) {
        return i;
      }
    }
    return std::size_t{0};
  };
  // The blocks open here, from where the last composes declaration left
  // them: the parser only moves forward, so every token and every header is
  // read once however many composes declarations a style sheet has.
  for (; composes_scanned_ < pos_; ++composes_scanned_) {
    const std::size_t i = composes_scanned_;
    const SyntaxKind kind = tokens_[i].kind;
    if (kind == SyntaxKind::LeftBrace || kind == SyntaxKind::SassIndent) {
      // The scope marker of the outermost block that has one decides.
      ComposesBlock::Marker marker = composes_blocks_.empty()
                                         ? ComposesBlock::Marker::None
                                         : composes_blocks_.back().outermost_marker;
      if (marker == ComposesBlock::Marker::None) {
        const std::optional<std::string_view> own =
            facts::selectors::css_module_block_scope_marker_in_header(tokens_, header_start(i), i);
        if (own)
          marker = *own == "global" ? ComposesBlock::Marker::Global : ComposesBlock::Marker::Other;
      }
      composes_blocks_.push_back({.open = i, .outermost_marker = marker});
    } else if ((kind == SyntaxKind::RightBrace || kind == SyntaxKind::SassDedent) &&
               !composes_blocks_.empty()) {
      composes_blocks_.pop_back();
    }
  }
  if (composes_blocks_.empty()) return;
  ComposesBlock& innermost = composes_blocks_.back();
  bool is_global = innermost.outermost_marker == ComposesBlock::Marker::Global;
  if (innermost.outermost_marker == ComposesBlock::Marker::None) {
    // Without a marker, a header that names nothing local makes it global.
    if (!innermost.is_global_only) {
      innermost.is_global_only = facts::selectors::css_module_header_is_global_only(
          tokens_, header_start(innermost.open), innermost.open);
    }
    is_global = *innermost.is_global_only;
  }
  if (is_global) record_diagnostic(MSG_COMPOSES_IN_GLOBAL, 2);
}

// Whether a second `from` stands outside every bracket of the statement that
// continues at `first`.
bool Parser::has_second_top_level_from(std::size_t first) const {
  syntax_helpers::BracketDepth depth;
  std::size_t braces = 0;
  bool seen_from = false;
  for (std::size_t i = first; i < tokens_.size(); ++i) {
    const SyntaxKind kind = tokens_[i].kind;
    const bool at_top = depth.is_top_level() && braces == 0;
    if (at_top && is_statement_end(kind)) return false;
    if (at_top && kind == SyntaxKind::Ident && CssKeywordText(tokens_[i].text).equals("from")) {
      if (seen_from) return true;
      seen_from = true;
    }
    depth.step(kind);
    if (kind == SyntaxKind::LeftBrace) {
      ++braces;
    } else if (kind == SyntaxKind::RightBrace && braces > 0) {
      --braces;
    }
  }
  return false;
}

void Parser::parse_composes_targets(std::size_t colon_index) {
  if (has_second_top_level_from(colon_index + 1)) record_diagnostic(MSG_MULTIPLE_FROM, 2);

  bool has_target = false;
  bool has_from = false;
  bool has_anything = false;
  for (;;) {
    bump_trivia();
    if (at_end() || is_statement_end(current())) break;
    if (at(SyntaxKind::Ident) && CssKeywordText(current_text()).equals("from")) {
      if (!has_target && !has_from) {
        empty_bogus_node(SyntaxKind::BogusComposesTarget, 2, MSG_TARGET_BEFORE_FROM);
      }
      parse_css_module_from_clause(DECLARATION_VALUE_STOPS);
      has_from = has_anything = true;
    } else if (at(SyntaxKind::Ident) || at(SyntaxKind::CustomPropertyName)) {
      start_node(SyntaxKind::CssModuleComposesTarget);
      token_current();
      finish_node();
      has_target = has_anything = true;
    } else if (is_interpolation_start(current())) {
      parse_interpolation(DECLARATION_VALUE_STOPS);
      has_anything = true;
    } else {
      token_current();
    }
  }
  if (!has_anything) {
    empty_bogus_node(SyntaxKind::BogusComposesTarget, 2, MSG_EXPECTED_COMPOSES_TARGET);
  }
}

// ---------------------------------------------------------------------------
// Variable declarations

void Parser::parse_variable_declaration(SyntaxKind kind) {
  bool has_colon = false;
  for (std::size_t i = pos_ + 1; i < tokens_.size(); ++i) {
    const SyntaxKind ahead = tokens_[i].kind;
    if (ahead == SyntaxKind::Colon) {
      has_colon = true;
      break;
    }
    if (is_statement_end(ahead)) break;
  }
  const bool is_less = kind == SyntaxKind::LessVariableDeclaration;
  const SyntaxKind node_kind =
      has_colon ? kind : (is_less ? SyntaxKind::BogusLessVariable : SyntaxKind::BogusScssVariable);
  start_node(node_kind);
  token_current();  // the variable
  // White space may stand between the name and its colon ("$x : 1").
  if (has_colon) bump_trivia();
  if (!at(SyntaxKind::Colon)) {
    record_diagnostic(MSG_EXPECTED_VARIABLE_COLON, 2);
    consume_until_recovery();
  } else {
    token_current();
    bump_trivia();
    if (is_less && at(SyntaxKind::LeftBrace)) {
      start_node(brace_is_closed_later(pos_) ? SyntaxKind::LessDetachedRulesetNode
                                             : SyntaxKind::BogusLessDetachedRuleset);
      token_current();  // {
      start_node(SyntaxKind::DeclarationList);
      parse_declaration_list();
      finish_node();
      if (at(SyntaxKind::RightBrace)) {
        token_current();
      } else {
        record_diagnostic(MSG_UNTERMINATED_DETACHED_RULESET, 2);
      }
      finish_node();
    } else {
      start_node(SyntaxKind::Value);
      if (at_end() || is_statement_end(current())) {
        empty_bogus_node(SyntaxKind::BogusValue, 5, MSG_EXPECTED_VARIABLE_VALUE);
      } else {
        parse_value_or_list_until(DECLARATION_VALUE_STOPS);
      }
      finish_node();
    }
  }
  if (is_semicolon_like(current())) token_current();
  finish_node();
}

// ---------------------------------------------------------------------------
// Simple blocks and annotations

namespace {}  // namespace

bool Parser::simple_block_is_closed_before(const StopSet& stops) {
  const uint64_t stop_bits = stops.bits();
  assert((stop_bits & StopSet::OTHER_KIND_BIT) == 0 && "simple blocks stop only at punctuation");

  // Blocks are usually short, and a walk to the closer is cheapest. Deeply
  // nested blocks would make the walks quadratic, so once they have read
  // more than a few times the token list, every block is decided from one
  // pass over the whole list instead.
  if (!has_block_lookaheads_ && block_lookahead_steps_ <= 2 * tokens_.size() + 4096) {
    // One stack for all three bracket kinds: a token that is the innermost
    // block's expected closer closes it; any other token is passed over, and
    // a stop of the caller directly inside this block ends the walk.
    std::vector<SyntaxKind>& expected = block_lookahead_stack_;
    expected.assign(1, closer_of(current()));
    for (std::size_t i = pos_ + 1; i < tokens_.size(); ++i) {
      ++block_lookahead_steps_;
      const SyntaxKind kind = tokens_[i].kind;
      if (is_block_opener(kind)) {
        expected.push_back(closer_of(kind));
      } else if (kind == expected.back()) {
        expected.pop_back();
        if (expected.empty()) return true;
      } else if (expected.size() == 1 && (StopSet::kind_bit(kind) & stop_bits) != 0) {
        return false;
      }
    }
    return false;
  }

  if (!has_block_lookaheads_) {
    has_block_lookaheads_ = true;
    // The same walk for all blocks at once: any token that is not the
    // innermost block's closer stands directly inside the innermost block.
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
      const SyntaxKind kind = tokens_[i].kind;
      if (is_block_opener(kind)) {
        open.push_back(block_lookaheads_.size());
        block_lookaheads_.push_back({static_cast<uint32_t>(i), false, 0});
      } else if (!open.empty()) {
        BlockLookahead& block = block_lookaheads_[open.back()];
        if (kind == closer_of(tokens_[block.opener].kind)) {
          block.is_closed = true;
          open.pop_back();
        } else {
          block.direct_kinds |= StopSet::kind_bit(kind);
        }
      }
    }
  }
  const auto block = std::ranges::lower_bound(block_lookaheads_, static_cast<uint32_t>(pos_), {},
                                              &BlockLookahead::opener);
  assert(block != block_lookaheads_.end() && block->opener == pos_ && "no block opens here");
  return block->is_closed && (block->direct_kinds & stop_bits) == 0;
}

void Parser::parse_simple_block(const StopSet& stops) {
  if (!is_block_opener(current())) {
    empty_bogus_node(SyntaxKind::BogusSimpleBlock, 5, MSG_EXPECTED_SIMPLE_BLOCK);
    return;
  }
  if (recover_if_too_deep()) return;
  const SyntaxKind close = closer_of(current());
  const SyntaxKind kind =
      simple_block_is_closed_before(stops) ? SyntaxKind::SimpleBlock : SyntaxKind::BogusSimpleBlock;
  const StopSet inner_stops = syntax_helpers::simple_block_recovery(close, stops);
  start_node(kind);
  token_current();  // the opener
  for (;;) {
    bump_trivia();
    if (at_end() || at(close) || stops.contains(current())) break;
    parse_component_value(inner_stops);
  }
  if (at(close)) {
    token_current();
  } else {
    record_diagnostic(MSG_UNTERMINATED_SIMPLE_BLOCK, 2);
  }
  finish_node();
}

void Parser::parse_split_important_annotation() {
  start_node(SyntaxKind::ImportantAnnotation);
  token_current();  // !
  bump_trivia();
  if (CssKeywordText(current_text()).equals("important")) token_current();
  finish_node();
}

void Parser::parse_scss_variable_flag_annotation() {
  start_node(SyntaxKind::ScssVariableFlag);
  token_current();  // !
  bump_trivia();
  token_current();  // the flag name
  finish_node();
}

}  // namespace zavel_parser::parse
