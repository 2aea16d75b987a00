// Statement-level grammar: style rules and their bodies, the items of a
// declaration list, declarations, variable declarations, Less mixins, simple
// blocks and annotations.
#include "zavel-parser/src/parse/parser.hpp"

#include "zavel-parser/src/diagnostics.hpp"
#include "zavel-parser/src/parse/flat_value.hpp"
#include "zavel-parser/src/selector_scan.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/kind_set.hpp"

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
// A guard ends with the header it stands in: at its body or its statement's end.
constexpr StopSet LESS_GUARD_STOPS = {SyntaxKind::LeftBrace, SyntaxKind::Semicolon,
                                      SyntaxKind::SassOptionalSemicolon, SyntaxKind::RightBrace,
                                      SyntaxKind::SassDedent};

constexpr bool is_interpolation_end(SyntaxKind kind) {
  return kind == SyntaxKind::ScssInterpolationEnd || kind == SyntaxKind::LessInterpolationEnd ||
         kind == SyntaxKind::TemplateInterpolationEnd;
}

// What ends a statement or opens its body in every dialect; a `SassIndent`
// opens one in indented Sass only.
constexpr zavel_syntax::KindSet STATEMENT_BOUNDARY_KINDS{
    SyntaxKind::Semicolon,  SyntaxKind::SassOptionalSemicolon,
    SyntaxKind::RightBrace, SyntaxKind::SassDedent,
    SyntaxKind::LeftBrace,
};

// What the lookahead over an item that starts with a name stops at: the
// statement boundaries, the colons and the interpolations, whose colons are
// their own.
constexpr zavel_syntax::KindSet NAMED_ITEM_SCAN_KINDS{[](SyntaxKind kind) {
  return STATEMENT_BOUNDARY_KINDS.contains(kind) || kind == SyntaxKind::SassIndent ||
         kind == SyntaxKind::Colon || is_interpolation_start(kind) || is_interpolation_end(kind);
}};

}  // namespace

// ---------------------------------------------------------------------------
// Lookahead

bool Parser::is_statement_boundary(SyntaxKind kind) const {
  return STATEMENT_BOUNDARY_KINDS.contains(kind) ||
         (kind == SyntaxKind::SassIndent && dialect_ == StyleDialect::Sass);
}

std::size_t Parser::statement_boundary() {
  if (knows_statement_boundary()) return statement_boundary_.at;
  std::size_t i = pos_;
  while (i < tokens_.size() && !is_statement_boundary(tokens_[i].kind)) ++i;
  statement_boundary_ = {.from = pos_, .at = i};
  return i;
}

bool Parser::less_extend_before(std::size_t boundary) {
  if (!less_extend_.answers(pos_)) {
    std::size_t i = pos_;
    while (i < boundary &&
           !(tokens_[i].kind == SyntaxKind::Colon && kind_at(i + 1) == SyntaxKind::Ident &&
             tokens_[i + 1].text() == "extend" && kind_at(i + 2) == SyntaxKind::LeftParen)) {
      ++i;
    }
    less_extend_ = {.from = pos_, .at = i};
  }
  return less_extend_.at < boundary;
}

bool Parser::body_opener_before_statement_end() {
  const SyntaxKind kind = kind_at(statement_boundary());
  return kind == SyntaxKind::LeftBrace || kind == SyntaxKind::SassIndent;
}

bool Parser::current_scss_variable_flag_annotation() const {
  if (!is_scss_like() || current_text() != "!") return false;
  const std::size_t next = significant_from(pos_ + 1);
  if (kind_at(next) != SyntaxKind::Ident) return false;
  const CssKeywordText flag(tokens_[next].text());
  return flag.equals("default") || flag.equals("global");
}

Parser::NamedItemShape Parser::scan_named_item() {
  // Up to the first colon where the boundary is known, else on to the
  // boundary, which is then known.
  const bool knows_boundary = knows_statement_boundary();
  const std::span<const lex::Token> tokens = tokens_;
  std::size_t end = knows_boundary ? statement_boundary_.at : tokens.size();
  // Whether white space or the body follows the first colon, if one is met.
  std::optional<bool> is_colon_spaced;
  std::size_t interpolations = 0;
  for (std::size_t i = pos_; i < end; ++i) {
    const SyntaxKind kind = tokens[i].kind;
    // Most tokens of a statement are none of these.
    if (!NAMED_ITEM_SCAN_KINDS.contains(kind)) continue;
    if (is_statement_boundary(kind)) {
      end = i;
    } else if (is_interpolation_start(kind)) {
      ++interpolations;
    } else if (is_interpolation_end(kind)) {
      if (interpolations > 0) --interpolations;
    } else if (kind == SyntaxKind::Colon && interpolations == 0 && !is_colon_spaced) {
      const SyntaxKind next = kind_at(i + 1);
      is_colon_spaced = syntax_helpers::is_trivia(next) || next == SyntaxKind::LeftBrace ||
                        next == SyntaxKind::SassIndent;
      if (knows_boundary) break;
    }
  }
  if (!knows_boundary) statement_boundary_ = {.from = pos_, .at = end};
  const SyntaxKind boundary = kind_at(end);
  if (boundary != SyntaxKind::LeftBrace && boundary != SyntaxKind::SassIndent) {
    return is_colon_spaced.has_value() ? NamedItemShape::WithoutBody
                                       : NamedItemShape::WithoutColonOrBody;
  }
  if (!is_colon_spaced) return NamedItemShape::BodyBeforeColon;
  return *is_colon_spaced ? NamedItemShape::SpacedColonThenBody
                          : NamedItemShape::TightColonThenBody;
}

void Parser::parse_named_item() {
  switch (scan_named_item()) {
  case NamedItemShape::WithoutBody:
    parse_declaration();
    return;
  case NamedItemShape::WithoutColonOrBody:
    if (dialect_ == StyleDialect::Sass) {
      parse_rule();
    } else {
      parse_declaration();
    }
    return;
  case NamedItemShape::BodyBeforeColon:
  case NamedItemShape::TightColonThenBody:
    parse_rule();
    return;
  case NamedItemShape::SpacedColonThenBody:
    // Nested properties are SCSS's; elsewhere the declaration stays.
    if (is_scss_like()) {
      parse_scss_nested_property();
    } else {
      parse_declaration();
    }
    return;
  }
}

bool Parser::current_starts_nested_rule() {
  switch (current()) {
  case SyntaxKind::Hash:
  case SyntaxKind::Dot:
  case SyntaxKind::Colon:
  case SyntaxKind::LeftBracket:
  case SyntaxKind::Ampersand:
  case SyntaxKind::DoubleColon:
  case SyntaxKind::ScssPlaceholder:
  case SyntaxKind::GreaterThan:
  case SyntaxKind::Plus:
  case SyntaxKind::Tilde:
  case SyntaxKind::ColumnCombinator:
    // An indented Sass rule needs no body: sass compiles one without to
    // nothing.
    return dialect_ == StyleDialect::Sass || body_opener_before_statement_end();
  case SyntaxKind::Delim:
  case SyntaxKind::Number:
  case SyntaxKind::Dimension:
  case SyntaxKind::Percent:
    return starts_compound_by_context_at(pos_) && body_opener_before_statement_end();
  default:
    return false;
  }
}

// ---------------------------------------------------------------------------
// Rules

void Parser::parse_rule() {
  if (recover_if_too_deep()) return;
  if (dialect_ == StyleDialect::Less) {
    if (const std::optional<std::size_t> close = less_call_statement_close()) {
      parse_less_call_statement(*close);
      return;
    }
  }
  // A copy: the statements of the body take lookaheads of their own.
  const std::optional<LessStatementScan> less =
      dialect_ == StyleDialect::Less ? std::optional(less_statement_scan()) : std::nullopt;
  const bool has_body = less ? less_statement_has_body(*less) : body_opener_before_statement_end();

  // CSS Modules `:export` and `:import` blocks, in every dialect.
  if (at(SyntaxKind::Colon) && pos_ + 1 < tokens_.size() && has_body) {
    const std::size_t word = significant_from(pos_ + 1);
    const std::string_view text =
        kind_at(word) == SyntaxKind::Ident ? tokens_[word].text() : std::string_view();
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
        if (!has_source) record_diagnostic(diagnostics::EXPECTED_ICSS_IMPORT_SOURCE);
      }
      parse_selector_list_until({});
      parse_rule_body();
      finish_node();
      return;
    }
  }

  if (less) {
    parse_less_rule(*less);
    return;
  }
  if (!has_body && dialect_ == StyleDialect::Sass) {
    parse_sass_rule_without_body();
    return;
  }
  start_node(has_body ? SyntaxKind::Rule : SyntaxKind::BogusRule);
  parse_selector_list_until({});
  parse_rule_body();
  finish_node();
}

void Parser::parse_sass_rule_without_body() {
  const green_tree::Checkpoint start = checkpoint();
  const std::size_t stray_before = stray_selector_tokens_;
  // A list that starts at a comma has no first selector (`,`).
  const bool has_first_selector = !at(SyntaxKind::Comma);
  parse_selector_list_until({});
  // sass ends the rule at the line's end; a `;` after it is an error there.
  const bool ends_at_line_end =
      at_end() || at(SyntaxKind::SassOptionalSemicolon) || at(SyntaxKind::SassDedent);
  const bool is_rule =
      has_first_selector && ends_at_line_end && stray_selector_tokens_ == stray_before;
  start_node_at(start, is_rule ? SyntaxKind::Rule : SyntaxKind::BogusRule);
  parse_rule_body();
  finish_node();
}

void Parser::parse_rule_body() {
  switch (current()) {
  case SyntaxKind::LeftBrace:
    parse_declaration_block();
    break;
  case SyntaxKind::SassIndent:
    parse_sass_indented_block(diagnostics::UNTERMINATED_SASS_BLOCK, true);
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
    missing_token_bogus_trivia(diagnostics::UNTERMINATED_DECLARATION_BLOCK);
  }
}

void Parser::parse_sass_indented_block(const diagnostics::Entry& missing_dedent, bool with_marker) {
  start_node(SyntaxKind::SassIndentedBlock);
  token_current();  // SassIndent
  start_node(SyntaxKind::DeclarationList);
  parse_declaration_list();
  finish_node();
  if (at(SyntaxKind::SassDedent)) {
    token_current();
  } else if (with_marker) {
    missing_token_bogus_trivia(missing_dedent);
  } else {
    record_diagnostic(missing_dedent);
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
    // The everyday item, asked about first: a name, its colon and white
    // space start a declaration, but in SCSS and Sass, where they may start
    // a nested property. A name and a colon that something else follows may
    // start a selector (`a:hover { … }`).
    if (kind == SyntaxKind::Ident && pos_ + 2 < tokens_.size() &&
        tokens_[pos_ + 1].kind == SyntaxKind::Colon &&
        tokens_[pos_ + 2].kind == SyntaxKind::Whitespace && !is_scss_like()) {
      parse_declaration();
      continue;
    }
    if (kind == SyntaxKind::RightBrace || kind == SyntaxKind::SassDedent) return;
    if (is_semicolon_like(kind)) {
      token_current();
      continue;
    }
    if (kind == SyntaxKind::AtKeyword) {
      parse_any_at_rule();
      continue;
    }
    if (current_starts_sass_callable_shorthand()) {
      parse_sass_callable_shorthand();
      continue;
    }
    if (dialect_ == StyleDialect::Less && current_starts_less_statement()) {
      parse_rule();
      continue;
    }
    // A `-` that an interpolation goes on from starts a name, of a property
    // or a type (`-#{$prefix}-radius: 0`, `-#{$tag} {}`).
    if (kind == SyntaxKind::Ident || kind == SyntaxKind::Star || is_interpolation_start(kind) ||
        scss_dash_before_interpolation_at(pos_)) {
      parse_named_item();
      continue;
    }
    if (kind == SyntaxKind::CustomPropertyName) {
      // A custom property is never a selector: a colon and a body make a
      // nested property in SCSS and Sass, whatever follows the colon.
      const NamedItemShape shape = is_scss_like() ? scan_named_item() : NamedItemShape::WithoutBody;
      if (shape == NamedItemShape::SpacedColonThenBody ||
          shape == NamedItemShape::TightColonThenBody) {
        parse_scss_nested_property();
      } else {
        parse_declaration();
      }
      continue;
    }
    if (current_starts_nested_rule()) {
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
    parse_sass_indented_block(diagnostics::UNTERMINATED_SASS_NESTED_PROPERTY_BLOCK, false);
  } else {
    consume_until_recovery();
  }
  if (is_semicolon_like(current())) token_current();
  finish_node();
}

// ---------------------------------------------------------------------------
// Less statements

const Parser::LessStatementScan& Parser::less_statement_scan() {
  if (less_scan_ && less_scan_->start == pos_) return *less_scan_;
  LessStatementScan& scan = less_scan_.emplace(LessStatementScan{});
  scan.start = pos_;
  const std::size_t count = tokens_.size();

  // The path of a mixin: `.name` and `#name` segments with `>` or white
  // space between them; or the variable that names a detached ruleset.
  std::optional<std::size_t> segment;
  std::size_t i = pos_;
  if (at(SyntaxKind::LessVariable)) {
    if (kind_at(pos_ + 1) == SyntaxKind::LeftParen) segment = pos_;
    ++i;
  } else {
    for (;;) {
      const SyntaxKind kind = kind_at(i);
      if (kind == SyntaxKind::Hash || less_numeric_class_at(i)) {
        segment = i++;
      } else if (kind == SyntaxKind::Dot && (kind_at(i + 1) == SyntaxKind::Ident ||
                                             kind_at(i + 1) == SyntaxKind::CustomPropertyName)) {
        segment = i;
        i += 2;
      } else if (syntax_helpers::is_trivia(kind) || (kind == SyntaxKind::GreaterThan && segment)) {
        ++i;
      } else {
        break;
      }
    }
  }

  // The arguments of a mixin: a `;` or a brace inside them is theirs. A `}`
  // that closes no brace opened inside them closes the enclosing block.
  if (segment && kind_at(i) == SyntaxKind::LeftParen) {
    scan.is_mixin_shaped = true;
    std::size_t parens = 0;
    std::size_t braces = 0;
    LessArgumentDelimiters delimiters;
    for (; i < count; ++i) {
      const SyntaxKind kind = tokens_[i].kind;
      if (kind == SyntaxKind::LeftParen) {
        ++parens;
      } else if (kind == SyntaxKind::RightParen) {
        if (--parens == 0) break;
      } else if (kind == SyntaxKind::LeftBrace) {
        ++braces;
      } else if (kind == SyntaxKind::RightBrace) {
        if (braces == 0) break;
        --braces;
      } else if (parens == 1 && braces == 0 && !scan.mixed_delimiter) {
        if (delimiters.mixes_at(kind, kind == SyntaxKind::LessVariable &&
                                          kind_at(significant_from(i + 1)) == SyntaxKind::Colon)) {
          scan.mixed_delimiter = i;
        }
      }
    }
    if (kind_at(i) != SyntaxKind::RightParen) {
      // Arguments left open: the call runs to where they stop.
      scan.end = i;
      scan.call = segment;
      scan.has_open_arguments = true;
      return scan;
    }
    ++i;
  }

  // The rest ends at a `;` or a brace at any depth, as every other
  // statement does; the guard and the extend stand outside groups. A call
  // has nothing after its path and arguments but `!important`.
  std::size_t parens = 0;
  bool is_call = segment.has_value();
  for (; i < count; ++i) {
    const lex::Token& token = tokens_[i];
    const SyntaxKind kind = token.kind;
    if (is_statement_end(kind) || kind == SyntaxKind::LeftBrace) break;
    if (syntax_helpers::is_trivia(kind)) continue;
    if (parens == 0 && kind == SyntaxKind::Ident && token.text() == "when" && !scan.guard &&
        i > pos_ &&
        (syntax_helpers::is_trivia(tokens_[i - 1].kind) ||
         tokens_[i - 1].kind == SyntaxKind::RightParen)) {
      scan.guard = i;
    } else if (parens == 0) {
      scan.has_extend |= less_extend_at(i);
    }
    is_call =
        is_call &&
        (kind == SyntaxKind::Important || (kind == SyntaxKind::Delim && token.text() == "!") ||
         (kind == SyntaxKind::Ident && CssKeywordText(token.text()).equals("important")));
    if (kind == SyntaxKind::LeftParen) {
      ++parens;
    } else if (kind == SyntaxKind::RightParen && parens > 0) {
      --parens;
    }
  }
  scan.end = i;
  if (is_call) scan.call = segment;
  return scan;
}

std::optional<std::size_t> Parser::less_call_statement_close() const {
  if (!at(SyntaxKind::Ident) || kind_at(pos_ + 1) != SyntaxKind::LeftParen) return std::nullopt;
  // The arguments may hold rulesets, whose `;` and braces are theirs; a `}`
  // that closes no brace opened inside them closes the enclosing block.
  std::size_t parens = 0;
  std::size_t braces = 0;
  bool has_ruleset = false;
  for (std::size_t i = pos_ + 1; i < tokens_.size(); ++i) {
    switch (tokens_[i].kind) {
    case SyntaxKind::LeftParen:
      ++parens;
      break;
    case SyntaxKind::RightParen:
      if (--parens == 0) {
        // The statement ends with the call, or a selector goes on (`f(a)
        // .b {}`). No selector holds a ruleset: a call that has one ends
        // at its `)`, whatever follows.
        const SyntaxKind after = kind_at(significant_from(i + 1));
        const bool ends_statement = after == SyntaxKind::Semicolon ||
                                    after == SyntaxKind::RightBrace || after == SyntaxKind::Eof;
        return (ends_statement || has_ruleset) && braces == 0 ? std::optional(i) : std::nullopt;
      }
      break;
    case SyntaxKind::LeftBrace:
      has_ruleset = true;
      ++braces;
      break;
    case SyntaxKind::RightBrace:
      if (braces == 0) return std::nullopt;
      --braces;
      break;
    default:
      break;
    }
  }
  return std::nullopt;
}

void Parser::parse_less_call_statement(std::size_t close) {
  parse_less_call(close);
  bump_trivia();
  if (is_semicolon_like(current())) token_current();
}

void Parser::parse_less_call(std::size_t close) {
  start_node(SyntaxKind::FunctionCall);
  token_current();  // the name
  token_current();  // (
  start_node(SyntaxKind::FunctionArguments);
  while (pos_ < close) {
    switch (current()) {
    case SyntaxKind::LeftBrace:
      parse_less_detached_ruleset();
      break;
    case SyntaxKind::Dot:
    case SyntaxKind::Hash:
    case SyntaxKind::Delim:
      // An anonymous mixin (`#(@v, @k) { … }`, `.(@v) { … }`).
      if (kind_at(pos_ + 1) == SyntaxKind::LeftParen) {
        parse_less_anonymous_mixin();
      } else {
        parse_less_call_argument_value();
      }
      break;
    case SyntaxKind::Comma:
    case SyntaxKind::Semicolon:
      token_current();
      break;
    default:
      if (syntax_helpers::is_trivia(current())) {
        token_current();
      } else {
        parse_less_call_argument_value();
      }
      break;
    }
  }
  finish_node();
  token_current();  // )
  finish_node();
}

void Parser::parse_less_call_argument_value() {
  static constexpr StopSet ARGUMENT_STOPS = {SyntaxKind::Comma, SyntaxKind::Semicolon,
                                             SyntaxKind::RightParen, SyntaxKind::LeftBrace,
                                             SyntaxKind::RightBrace};
  const std::size_t start = pos_;
  parse_value_until(ARGUMENT_STOPS);
  // A token that no value starts with is kept as it stands.
  if (pos_ == start) token_current();
}

void Parser::parse_less_anonymous_mixin() {
  start_node(SyntaxKind::LessMixinDeclaration);
  start_node(SyntaxKind::SelectorList);
  std::size_t parens = 0;
  while (!at_end() &&
         !(parens == 0 && (at(SyntaxKind::LeftBrace) || is_statement_end(current())))) {
    if (at(SyntaxKind::LeftParen)) {
      ++parens;
    } else if (at(SyntaxKind::RightParen) && parens > 0) {
      --parens;
    }
    token_current();
  }
  finish_node();
  parse_rule_body();
  finish_node();
}

bool Parser::current_starts_less_statement() {
  switch (current()) {
  case SyntaxKind::LessVariable:
    return kind_at(pos_ + 1) == SyntaxKind::LeftParen;
  case SyntaxKind::Ident:
  case SyntaxKind::LessInterpolationStart:
    // A call of a function standing alone (`each(@list, { … });`); a
    // selector, where a declaration would be read without the extend
    // (`a:extend(.b);`, `pre:hover:extend(div pre);`).
    return less_call_statement_close().has_value() || less_extend_before(statement_boundary());
  case SyntaxKind::Dot:
  case SyntaxKind::Hash:
  case SyntaxKind::Ampersand:
    break;
  case SyntaxKind::Number:
  case SyntaxKind::Dimension:
    if (!less_numeric_class_at(pos_)) return false;
    break;
  default:
    return false;
  }
  const LessStatementScan& scan = less_statement_scan();
  return less_statement_has_body(scan) || scan.is_mixin_shaped || scan.call || scan.has_extend;
}

void Parser::parse_less_variable_statement() {
  if (kind_at(pos_ + 1) == SyntaxKind::LeftParen) {
    parse_rule();
  } else {
    parse_variable_declaration(SyntaxKind::LessVariableDeclaration);
  }
}

bool Parser::LessArgumentDelimiters::mixes_at(SyntaxKind kind, bool is_named) {
  switch (kind) {
  case SyntaxKind::Comma:
    has_comma_in_group = true;
    return false;
  case SyntaxKind::Semicolon: {
    const bool mixes = has_named_after_comma;
    has_semicolon = true;
    has_comma_in_group = false;
    has_named_after_comma = false;
    return mixes;
  }
  default:
    if (!is_named || !has_comma_in_group) return false;
    has_named_after_comma = true;
    return has_semicolon;
  }
}

void Parser::parse_less_rule(const LessStatementScan& scan) {
  if (scan.mixed_delimiter) {
    record_diagnostic_at(*scan.mixed_delimiter, diagnostics::MIXED_LESS_ARGUMENT_DELIMITERS);
  }
  if (less_statement_has_body(scan)) {
    // A header with a mixin's arguments defines a mixin, and runs to the
    // body past any `;` among the parameters.
    if (scan.is_mixin_shaped) {
      start_node(SyntaxKind::LessMixinDeclaration);
      start_node(SyntaxKind::SelectorList);
      bump_less_header_tokens(scan);
      finish_node();
    } else {
      start_node(SyntaxKind::Rule);
      less_guard_ = scan.guard;
      parse_selector_list_until({});
      less_guard_.reset();
    }
    parse_rule_body();
    finish_node();
    return;
  }
  if (scan.has_extend) {
    start_node(SyntaxKind::LessExtendStatement);
    parse_selector_list_until({});
    parse_rule_body();
    finish_node();
    return;
  }
  if (scan.call) {
    const bool is_namespaced = *scan.call != pos_;
    if (is_namespaced) {
      start_node(SyntaxKind::LessNamespaceAccess);
      while (pos_ < *scan.call) token_current();
    }
    parse_less_mixin_call(scan);
    if (is_namespaced) finish_node();
    return;
  }
  if (scan.is_mixin_shaped) {
    start_node(SyntaxKind::BogusLessMixin);
    bump_less_header_tokens(scan);
    record_diagnostic(diagnostics::EXPECTED_LESS_MIXIN_BLOCK);
    parse_rule_body();
    finish_node();
    return;
  }
  // A declaration outside every rule (`prop: 1;`): Less reads it, and only
  // evaluating it fails.
  if (at(SyntaxKind::Ident) && kind_at(significant_from(pos_ + 1)) == SyntaxKind::Colon) {
    parse_declaration();
    return;
  }
  start_node(SyntaxKind::BogusRule);
  parse_selector_list_until({});
  parse_rule_body();
  finish_node();
}

void Parser::parse_less_mixin_call(const LessStatementScan& scan) {
  start_node(SyntaxKind::LessMixinCall);
  bump_less_header_tokens(scan);
  if (scan.has_open_arguments) record_diagnostic(diagnostics::UNTERMINATED_LESS_ARGUMENTS);
  if (is_semicolon_like(current())) token_current();
  finish_node();
}

void Parser::bump_less_header_tokens(const LessStatementScan& scan) {
  while (pos_ < scan.end) {
    if (pos_ == scan.guard) {
      // The guard stands outside every group, where the header ends at the
      // first of the guard's stops: it takes the rest.
      parse_less_guard();
      return;
    }
    token_current();
  }
}

void Parser::parse_less_guard() {
  bool has_group = false;
  for (std::size_t i = pos_ + 1; i < tokens_.size() && !LESS_GUARD_STOPS.contains(tokens_[i].kind);
       ++i) {
    if (tokens_[i].kind == SyntaxKind::LeftParen) {
      has_group = true;
      break;
    }
  }
  start_node(has_group ? SyntaxKind::LessMixinGuard : SyntaxKind::BogusLessGuard);
  token_current();  // when
  parse_dialect_condition_until(SyntaxKind::LessCondition, SyntaxKind::BogusLessCondition,
                                LESS_GUARD_STOPS);
  // The guard takes every token of the header after its condition.
  while (!at_end() && !LESS_GUARD_STOPS.contains(current())) token_current();
  finish_node();
}

// ---------------------------------------------------------------------------
// Less guard conditions

void Parser::parse_less_guard_condition(const StopSet& stops) {
  for (;;) {
    bump_trivia();
    if (at_end() || stops.contains(current())) return;
    parse_less_guard_expression(0, stops);
  }
}

std::optional<syntax_helpers::ValueInfixOperatorBinding> Parser::less_guard_operator() const {
  const lex::Token& token = tokens_[pos_];
  const SyntaxKind next = kind_at(pos_ + 1);
  const bool next_is_adjacent =
      next != SyntaxKind::Eof && token.range.end == tokens_[pos_ + 1].range.start;
  // `=` binds as `<` does and `=<` as `<=`; `,` joins conditions as `or`
  // does. The value grammar knows the other operators.
  if (token.kind == SyntaxKind::Equals && !(next == SyntaxKind::Equals && next_is_adjacent)) {
    const bool is_two_tokens = next == SyntaxKind::LessThan && next_is_adjacent;
    return syntax_helpers::value_infix_operator_binding(
        dialect_, SyntaxKind::LessThan, "<",
        is_two_tokens ? std::optional(SyntaxKind::Equals) : std::nullopt, is_two_tokens);
  }
  if (token.kind == SyntaxKind::Comma) {
    return syntax_helpers::value_infix_operator_binding(dialect_, SyntaxKind::KeywordOr, "or",
                                                        std::nullopt, false);
  }
  return syntax_helpers::value_infix_operator_binding(
      dialect_, token.kind, token.text(),
      pos_ + 1 < tokens_.size() ? std::optional(next) : std::nullopt, next_is_adjacent);
}

void Parser::parse_less_guard_expression(uint8_t min_binding_power, const StopSet& stops) {
  bump_trivia();
  const green_tree::Checkpoint start = checkpoint();
  parse_less_guard_operand(stops);
  for (;;) {
    bump_trivia();
    if (at_end() || stops.contains(current())) return;
    const std::optional<syntax_helpers::ValueInfixOperatorBinding> binding = less_guard_operator();
    // An equal power continues: operators associate to the left.
    if (!binding || binding->left_binding_power < min_binding_power) return;
    start_node_at(start, SyntaxKind::BinaryExpression);
    for (uint8_t i = 0; i < binding->token_count; ++i) token_current();
    parse_less_guard_expression(binding->right_binding_power, stops);
    finish_node();
  }
}

void Parser::parse_less_guard_operand(const StopSet& stops) {
  if (recover_if_too_deep()) return;
  const GroupNesting group(*this);
  if (at(SyntaxKind::LeftParen)) {
    start_node(SyntaxKind::ParenthesizedExpression);
    token_current();  // (
    parse_less_guard_condition(syntax_helpers::function_argument_recovery(stops));
    if (at(SyntaxKind::RightParen)) token_current();
    finish_node();
  } else if (at(SyntaxKind::KeywordNot) ||
             (at(SyntaxKind::Ident) && CssKeywordText(current_text()).equals("not"))) {
    start_node(SyntaxKind::UnaryExpression);
    token_current();  // not
    bump_trivia();
    parse_less_guard_operand(stops);
    finish_node();
  } else {
    parse_value_prefix(stops);
  }
}

// ---------------------------------------------------------------------------
// Declarations

void Parser::parse_declaration() {
  if (recover_if_too_deep()) return;
  // The groups of a value count from the declaration, whichever path reads
  // the value: the flat reading of plain CSS and the expression grammar then
  // meet the limit at the same group.
  const GroupNesting group(*this);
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
      parse_custom_property_value(DECLARATION_VALUE_STOPS);
    } else if (!has_value && colon != interpolated_custom_property_colon_) {
      if (less_allows_empty_value_at(first_value)) {
        bump_trivia();
      } else {
        empty_bogus_node(SyntaxKind::BogusValue, diagnostics::EXPECTED_DECLARATION_VALUE);
      }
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
        parse_custom_property_value(DECLARATION_VALUE_STOPS);
      } else {
        in_less_property_value_ = dialect_ == StyleDialect::Less;
        parse_declaration_value_items(scan_value_from(pos_, DECLARATION_VALUE_STOPS, true));
        in_less_property_value_ = false;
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
         CssKeywordText(tokens_[index].text()).equals("progid");
}

const Parser::ValueScan& Parser::unscanned_value_scan() {
  assert(unscanned_value_ && "a value is being read before its lookahead");
  if (!unscanned_value_->scan) {
    unscanned_value_->scan =
        scan_value_from(unscanned_value_->first, DECLARATION_VALUE_STOPS, true);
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
      record_diagnostic(diagnostics::EXPECTED_SEMICOLON);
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
  // Less's star hack needs a name after the star (`*zoom`).
  const bool is_bogus_name = first == SyntaxKind::Colon || first == SyntaxKind::LeftBrace ||
                             first == SyntaxKind::SassIndent || is_statement_end(first) ||
                             (first == SyntaxKind::Star && dialect_ == StyleDialect::Less &&
                              kind_at(significant_from(pos_ + 1)) == SyntaxKind::Colon);
  // Interpolations complete names in the preprocessor dialects only.
  const bool is_interpolated_custom =
      dialect_ != StyleDialect::Css &&
      syntax_helpers::starts_interpolated_custom_property_name(tokens_, pos_);
  start_node(is_bogus_name ? SyntaxKind::BogusPropertyName : SyntaxKind::PropertyName);
  bump_property_name_tokens();
  if (is_interpolated_custom) interpolated_custom_property_colon_ = pos_;
  finish_node();
  if (is_bogus_name) record_diagnostic(diagnostics::EXPECTED_PROPERTY_NAME);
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
            selector_scan::css_module_block_scope_marker_in_header(tokens_, header_start(i), i);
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
      innermost.is_global_only = selector_scan::css_module_header_is_global_only(
          tokens_, header_start(innermost.open), innermost.open);
    }
    is_global = *innermost.is_global_only;
  }
  if (is_global) record_diagnostic(diagnostics::COMPOSES_IN_GLOBAL);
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
    if (at_top && kind == SyntaxKind::Ident && CssKeywordText(tokens_[i].text()).equals("from")) {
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
  if (has_second_top_level_from(colon_index + 1)) record_diagnostic(diagnostics::MULTIPLE_FROM);

  bool has_target = false;
  bool has_from = false;
  bool has_anything = false;
  for (;;) {
    bump_trivia();
    if (at_end() || is_statement_end(current())) break;
    if (at(SyntaxKind::Ident) && CssKeywordText(current_text()).equals("from")) {
      if (!has_target && !has_from) {
        empty_bogus_node(SyntaxKind::BogusComposesTarget, diagnostics::TARGET_BEFORE_FROM);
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
    empty_bogus_node(SyntaxKind::BogusComposesTarget, diagnostics::EXPECTED_COMPOSES_TARGET);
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
    record_diagnostic(diagnostics::EXPECTED_VARIABLE_COLON);
    consume_until_recovery();
  } else {
    token_current();
    bump_trivia();
    if (is_less && at(SyntaxKind::LeftBrace)) {
      parse_less_detached_ruleset();
    } else {
      start_node(SyntaxKind::Value);
      if (less_allows_empty_value_at(pos_)) {
        // Nothing to read.
      } else if (at_end() || is_statement_end(current())) {
        empty_bogus_node(SyntaxKind::BogusValue, diagnostics::EXPECTED_VARIABLE_VALUE);
      } else if (is_less) {
        parse_less_variable_value();
      } else {
        parse_value_or_list_until(DECLARATION_VALUE_STOPS);
      }
      finish_node();
    }
  }
  if (is_semicolon_like(current())) token_current();
  finish_node();
}

void Parser::parse_less_variable_value() {
  // Less keeps a variable's value that its value grammar does not read as
  // text for later (`@inputs: input[type=text], textarea;`, `@c: .a, .b;`,
  // `@f: () => { a; b; };`), so such a value is no error. Reading it as a
  // value first and again only when that fails keeps the common case one
  // pass.
  const green_tree::Checkpoint start = checkpoint();
  const std::size_t first = pos_;
  const std::size_t diagnostic_count = diagnostics_.size();
  const std::size_t recovery_count = recoveries_.size();
  parse_value_or_list_until(DECLARATION_VALUE_STOPS);
  if (diagnostics_.size() == diagnostic_count && recoveries_.size() == recovery_count) return;
  builder_.rewind_to(start);
  pos_ = first;
  diagnostics_.resize(diagnostic_count);
  recoveries_.resize(recovery_count);
  // A call whose arguments hold rulesets (`@c: if((true), {a: b}, {});`)
  // reads as such a call standing alone does.
  const std::optional<std::size_t> close = less_call_statement_close();
  if (close && kind_at(significant_from(*close + 1)) == SyntaxKind::Semicolon) {
    parse_less_call(*close);
    bump_trivia();
  } else {
    parse_permissive_value_list(DECLARATION_VALUE_STOPS);
  }
  // Only its semicolon ends such a text: a `}` or the end of the sheet
  // leaves it open.
  if (!at(SyntaxKind::Semicolon)) record_diagnostic(diagnostics::EXPECTED_LESS_VARIABLE_SEMICOLON);
}

bool Parser::less_allows_empty_value_at(std::size_t index) const {
  return dialect_ == StyleDialect::Less && kind_at(index) == SyntaxKind::Semicolon;
}

void Parser::parse_less_detached_ruleset() {
  start_node(brace_is_closed_later(pos_) ? SyntaxKind::LessDetachedRulesetNode
                                         : SyntaxKind::BogusLessDetachedRuleset);
  token_current();  // {
  start_node(SyntaxKind::DeclarationList);
  parse_declaration_list();
  finish_node();
  if (at(SyntaxKind::RightBrace)) {
    token_current();
  } else {
    record_diagnostic(diagnostics::UNTERMINATED_DETACHED_RULESET);
  }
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
    empty_bogus_node(SyntaxKind::BogusSimpleBlock, diagnostics::EXPECTED_SIMPLE_BLOCK);
    return;
  }
  if (recover_if_too_deep()) return;
  const GroupNesting group(*this);
  const SyntaxKind close = closer_of(current());
  // In a permissive value, a `;` inside braces is a token of the block
  // (`--x: { a; b }`), which only its closer ends. Elsewhere such a block is
  // no value of Less (`b: {c: d;}`), which reads it only as a variable's
  // detached ruleset or its permissive value.
  const StopSet own_stops = close == SyntaxKind::RightBrace && in_permissive_value_
                                ? stops.without(SyntaxKind::Semicolon)
                                : stops;
  const SyntaxKind kind = simple_block_is_closed_before(own_stops) ? SyntaxKind::SimpleBlock
                                                                   : SyntaxKind::BogusSimpleBlock;
  const StopSet inner_stops = syntax_helpers::simple_block_recovery(close, own_stops);
  start_node(kind);
  token_current();  // the opener
  for (;;) {
    bump_trivia();
    if (at_end() || at(close) || own_stops.contains(current())) break;
    parse_component_value(inner_stops);
  }
  if (at(close)) {
    token_current();
  } else {
    record_diagnostic(diagnostics::UNTERMINATED_SIMPLE_BLOCK);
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
