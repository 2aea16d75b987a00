/*
 * Runs one parse over a finished token list. The entry-point function opens the root node, hands
 * control to a statement loop or to one grammar method, and wraps whatever is left over so that
 * the tree still covers the source. The loops pick a method by the kind of the current token,
 * while `pos_` and the tree builder advance together. Recovery nodes are collected in
 * `recoveries_` as they close, and are compared with the positions in `diagnostics_` once the
 * chosen construct has been read. The builder is given up at the end, so a parser serves a single
 * entry-point call.
 */
#include "zavel-parser/src/parse/parser.hpp"

#include "zavel-parser/src/diagnostics.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/kind_set.hpp"

#include <algorithm>
#include <cassert>
#include <set>

namespace zavel_parser::parse {

using syntax_helpers::is_statement_end;

using zavel_syntax::keyword::CssKeywordText;

namespace {

// Has to stay paired with `closes_nesting`: a kind listed here without its closer there would
// leave the depth in `recover_from_nesting_too_deep` above zero, and the recovery would run past
// the end of the enclosing construct.
bool opens_nesting(SyntaxKind kind) {
  switch (kind) {
  case SyntaxKind::LeftBrace:
  case SyntaxKind::LeftParen:
  case SyntaxKind::LeftBracket:
  case SyntaxKind::SassIndent:
  case SyntaxKind::ScssInterpolationStart:
  case SyntaxKind::LessInterpolationStart:
  case SyntaxKind::TemplateInterpolationStart:
    return true;
  default:
    return false;
  }
}

bool closes_nesting(SyntaxKind kind) {
  switch (kind) {
  case SyntaxKind::RightBrace:
  case SyntaxKind::RightParen:
  case SyntaxKind::RightBracket:
  case SyntaxKind::SassDedent:
  case SyntaxKind::ScssInterpolationEnd:
  case SyntaxKind::LessInterpolationEnd:
  case SyntaxKind::TemplateInterpolationEnd:
    return true;
  default:
    return false;
  }
}

}  // namespace

// The initializers depend on the order in which the members are declared: `tokens_` views the
// vector after it has moved into `token_storage_`, and the count and the source start are read
// from members already filled. With two lexer diagnostics `lexer_diagnostic_count_` is 2, and
// entries from index 2 on are the parser's.
Parser::Parser(std::vector<lex::Token> tokens, std::vector<lex::SyntaxDiagnostic> diagnostics,
               std::vector<std::size_t> unclosed_braces, StyleDialect dialect,
               green_tree::NodeCache cache)
    : token_storage_(std::move(tokens)), tokens_(token_storage_),
      unclosed_braces_(std::move(unclosed_braces)), builder_(std::move(cache)),
      diagnostics_(std::move(diagnostics)), lexer_diagnostic_count_(diagnostics_.size()),
      tree_source_start_(tokens_.empty() ? 0 : tokens_.front().range.start), dialect_(dialect) {}

// ---------------------------------------------------------------------------
// Primitives

lex::TextRange Parser::current_range() const {
  if (!at_end()) return tokens_[pos_].range;
  if (tokens_.empty()) return {};
  // Past the last token the range is empty but still has a position: after a last token over 8..12
  // it is 12..12, so "something is missing" can be reported at the end of the input.
  const uint32_t end = tokens_.back().range.end;
  return {end, end};
}

// The range is that of the token not yet consumed, so a caller has to report before it advances
// past the token it means.
void Parser::record_diagnostic(const diagnostics::Entry& diagnostic) {
  diagnostics_.push_back(
      lex::SyntaxDiagnostic{diagnostic.message, current_range(), diagnostic.code});
}

void Parser::record_diagnostic_at(std::size_t index, const diagnostics::Entry& diagnostic) {
  diagnostics_.push_back(
      lex::SyntaxDiagnostic{diagnostic.message, tokens_[index].range, diagnostic.code});
}

// The node is empty and ends where the current token starts, so the diagnostic recorded here falls
// on the node's end and `report_unexplained_recoveries` counts the node as explained.
void Parser::empty_bogus_node(SyntaxKind kind, const diagnostics::Entry& diagnostic) {
  start_node(kind);
  finish_node();
  record_diagnostic(diagnostic);
}

void Parser::error_at_current() { record_diagnostic(diagnostics::EXPECTED_VALUE); }

namespace {

// What a recovery node of `kind` that nothing else explains lacks.
const diagnostics::Entry& unexplained_recovery_diagnostic(SyntaxKind kind) {
  switch (kind) {
  case SyntaxKind::BogusRule:
    return diagnostics::EXPECTED_RULE_BLOCK;
  case SyntaxKind::BogusDeclaration:
    return diagnostics::EXPECTED_DECLARATION_COLON;
  case SyntaxKind::BogusLessGuard:
    return diagnostics::EXPECTED_LESS_GUARD_GROUP;
  case SyntaxKind::BogusValueList:
  case SyntaxKind::BogusSelectorList:
    return diagnostics::EMPTY_LIST_ITEM;
  case SyntaxKind::BogusScssMixin:
  case SyntaxKind::BogusScssFunction:
  case SyntaxKind::BogusScssControl:
    return diagnostics::EXPECTED_AT_RULE_BLOCK;
  // A recovery kind without a case of its own still gets a diagnostic, only a general one.
  default:
    return diagnostics::UNREADABLE_SYNTAX;
  }
}

}  // namespace

void Parser::note_recovery(SyntaxKind kind, lex::TextRange range) {
  recoveries_.push_back({kind, range});
}

void Parser::note_recovery_if_closing() {
  // Reads the innermost open node, so it has to run before the builder closes that node. The
  // counter goes down only for recovery kinds, matching the increments in `start_node` and
  // `start_node_at`; `wrap_current_token` notes its node directly and leaves the counter alone.
  const uint32_t kind = builder_.open_kind();
  if (!zavel_syntax::is_recovery_kind(kind)) return;
  --open_recoveries_;
  // Shifts tree offsets to source offsets, in which the diagnostics are given: with a tree that
  // starts at 3, a node over 10..14 is noted as 13..17.
  note_recovery(zavel_syntax::from_raw(kind), {tree_source_start_ + builder_.open_text_start(),
                                               tree_source_start_ + builder_.text_offset()});
}

// Sorting the starts once lets each node be checked with a binary search. The vector is a copy, so
// the diagnostics appended in the loop don't disturb it; they go to the end of `diagnostics_`, not
// into source order.
void Parser::report_unexplained_recoveries() {
  if (recoveries_.empty()) return;
  std::vector<uint32_t> starts;
  starts.reserve(diagnostics_.size());
  for (const lex::SyntaxDiagnostic& entry : diagnostics_) starts.push_back(entry.range.start);
  std::ranges::sort(starts);
  // The starts of the diagnostics given here, in a tree: garbage input can
  // leave many unexplained nodes, and inserting each into the sorted vector
  // would cost a shift of all the starts after it.
  std::set<uint32_t> given;
  // Inner nodes finish first: the diagnostic given to one explains the
  // nodes around it too.
  for (const Recovery& recovery : recoveries_) {
    // A diagnostic at the node's end counts: a missing piece is reported
    // where it should have stood.
    const auto found = std::ranges::lower_bound(starts, recovery.range.start);
    // For a node over 10..20 and starts 4 and 20, the search finds 20 and the node is explained;
    // with 4 and 21 it is not.
    if (found != starts.end() && *found <= recovery.range.end) continue;
    const auto found_given = given.lower_bound(recovery.range.start);
    if (found_given != given.end() && *found_given <= recovery.range.end) continue;
    // If an inner node over 12..15 was just given a diagnostic, `given` holds 12, and the node
    // over 10..20 around it is skipped.
    given.insert(recovery.range.start);
    const diagnostics::Entry& diagnostic = unexplained_recovery_diagnostic(recovery.kind);
    diagnostics_.push_back(
        lex::SyntaxDiagnostic{diagnostic.message, recovery.range, diagnostic.code});
  }
}

void Parser::missing_token_bogus_trivia(const diagnostics::Entry& diagnostic) {
  empty_bogus_node(SyntaxKind::BogusTrivia, diagnostic);
}

void Parser::consume_until_recovery() {
  // Leaves without opening a node when there is nothing to skip, so no empty `BogusRecovery`
  // appears. Nesting is not counted here: a `;` inside parentheses stops the run too.
  if (at_end() || is_statement_end(current())) return;
  start_node(SyntaxKind::BogusRecovery);
  while (!at_end() && !is_statement_end(current())) token_current();
  finish_node();
}

bool Parser::find_text_before_recovery(std::string_view text, const StopSet& stops) const {
  for (std::size_t i = pos_; i < tokens_.size(); ++i) {
    // The text is compared before the stops, so a token that is both counts as found.
    if (tokens_[i].text() == text) return true;
    if (stops.contains(tokens_[i].kind)) return false;
  }
  return false;
}

// Reached when the test with one node held in reserve for a list has failed. Take a limit of 100
// with 99 nodes open and `more` at 0: the reserve makes 100 and fails, but a value without a
// top-level comma needs no list node, and 99 passes. The lookahead is taken only while a
// declaration value is pending.
bool Parser::nesting_allows_near_limit(std::size_t more) {
  const bool has_list_to_come = unscanned_value_ && unscanned_value_scan().has_top_level_comma;
  return nodes_open_within_limits((has_list_to_come ? 1 : 0) + more);
}

void Parser::recover_from_nesting_too_deep() {
  // Recorded before any token is consumed, so that it stands at the start of the recovery node and
  // explains it.
  record_diagnostic(diagnostics::NESTING_TOO_DEEP);
  start_node(SyntaxKind::BogusRecovery);
  // Everything up to the closer of the enclosing construct, nested groups
  // whole; at least one token, so that every caller's loop makes progress.
  std::size_t depth = 0;
  bool consumed_any = false;
  while (!at_end()) {
    const SyntaxKind kind = current();
    if (closes_nesting(kind)) {
      // From inside an open group, `a (b) c) d` is consumed up to the second `)`, which is left
      // for the enclosing construct. A closer that comes first is consumed all the same.
      if (depth == 0 && consumed_any) break;
      // The guard keeps the unsigned depth from wrapping when that first token is a closer.
      if (depth > 0) --depth;
    } else if (opens_nesting(kind)) {
      ++depth;
    }
    token_current();
    consumed_any = true;
  }
  finish_node();
}

// ---------------------------------------------------------------------------
// Statement loops

void Parser::parse_any_at_rule() {
  const std::string_view name = current_text();
  // Tested ahead of the dialect, so `@value` takes this path in every dialect. Less at-rules that
  // arrive here go to `parse_at_rule`, as the dialect branch is for SCSS and Sass alone.
  if (CssKeywordText(name).equals("@value")) {
    parse_css_module_value_rule();
  } else if (is_scss_like() && is_dialect_at_rule(name)) {
    parse_dialect_at_rule();
  } else {
    parse_at_rule();
  }
}

void Parser::parse_rule_or_sass_callable_shorthand() {
  if (current_starts_sass_callable_shorthand()) {
    parse_sass_callable_shorthand();
  } else {
    parse_rule();
  }
}

void Parser::parse_stylesheet_items() {
  // Clears the declaration-list flag for the items of this loop and restores the outer value on
  // return. The loop ends only when the tokens do, so each branch has to consume something.
  const ListContext context(*this, false);
  for (;;) {
    bump_trivia();
    if (at_end()) return;
    switch (current()) {
    case SyntaxKind::AtKeyword:
      parse_any_at_rule();
      break;
    case SyntaxKind::RightBrace:
      // A brace that closes nothing: the preprocessors reject it, where CSS
      // reads on past it.
      if (dialect_ != StyleDialect::Css) record_diagnostic(diagnostics::UNEXPECTED_CLOSING_BRACE);
      token_current();
      break;
    case SyntaxKind::Semicolon:
    case SyntaxKind::Cdo:
    case SyntaxKind::Cdc:
    // No block is open at this level for a dedent to end, so it is kept as a plain token;
    // `parse_rule_list_items` returns on it instead.
    case SyntaxKind::SassDedent:
    case SyntaxKind::SassOptionalSemicolon:
      token_current();
      break;
    case SyntaxKind::ScssVariable:
      if (is_scss_like()) {
        parse_variable_declaration(SyntaxKind::ScssVariableDeclaration);
      } else {
        parse_rule();
      }
      break;
    case SyntaxKind::LessVariable:
      if (dialect_ == StyleDialect::Less) {
        parse_less_variable_statement();
      } else {
        parse_rule();
      }
      break;
    case SyntaxKind::Equals:
    case SyntaxKind::Plus:
      parse_rule_or_sass_callable_shorthand();
      break;
    default:
      parse_rule();
      break;
    }
  }
}

void Parser::parse_rule_list_items() {
  if (recover_if_too_deep()) return;
  const ListContext context(*this, false);
  for (;;) {
    bump_trivia();
    if (at_end()) return;
    switch (current()) {
    case SyntaxKind::AtKeyword:
      parse_any_at_rule();
      break;
    case SyntaxKind::Semicolon:
    case SyntaxKind::SassOptionalSemicolon:
      token_current();
      break;
    // Left unconsumed for whoever opened the block. When the rule list is itself the entry point,
    // `a{} } b{}` stops at the stray brace, and the rest ends up in the root's `BogusRecovery`.
    case SyntaxKind::RightBrace:
    case SyntaxKind::SassDedent:
      return;
    case SyntaxKind::Equals:
    case SyntaxKind::Plus:
      parse_rule_or_sass_callable_shorthand();
      break;
    case SyntaxKind::LessVariable:
      // Less declares variables in group rules at any level.
      if (dialect_ == StyleDialect::Less) {
        parse_less_variable_statement();
      } else {
        parse_rule();
      }
      break;
    default:
      parse_rule();
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// Entry points

green_tree::GreenNodeBuilder::Finished
Parser::parse_entry_point_reusing_cache(ParseEntryPoint entry) {
  start_node(SyntaxKind::Root);
  switch (entry) {
  case ParseEntryPoint::Stylesheet:
    start_node(SyntaxKind::Stylesheet);
    parse_stylesheet_items();
    finish_node();
    break;
  case ParseEntryPoint::RuleList:
    start_node(SyntaxKind::RuleList);
    parse_rule_list_items();
    finish_node();
    break;
  case ParseEntryPoint::Rule:
    parse_rule();
    break;
  case ParseEntryPoint::DeclarationList:
    start_node(SyntaxKind::DeclarationList);
    parse_declaration_list();
    finish_node();
    break;
  case ParseEntryPoint::Declaration:
    parse_declaration();
    break;
  case ParseEntryPoint::Value:
    start_node(SyntaxKind::Value);
    parse_value_or_list_until({});
    finish_node();
    break;
  case ParseEntryPoint::ComponentValue:
    parse_component_value({});
    break;
  case ParseEntryPoint::ComponentValueList:
    parse_component_value_list_until({});
    break;
  case ParseEntryPoint::CommaSeparatedComponentValueList:
    start_node(SyntaxKind::CommaSeparatedComponentValueList);
    // Commas become direct children of the list node, next to the values: `a b, c` gives two
    // values, a comma and a third value, with no node around each item.
    for (;;) {
      bump_trivia();
      if (at_end()) break;
      if (at(SyntaxKind::Comma)) {
        token_current();
      } else {
        parse_component_value({SyntaxKind::Comma});
      }
    }
    finish_node();
    break;
  case ParseEntryPoint::SimpleBlock:
    // `at` looks at the current token only, so leading white space has to go first or a valid
    // block would be taken for a missing one.
    bump_trivia();
    if (at(SyntaxKind::LeftBrace) || at(SyntaxKind::LeftParen) || at(SyntaxKind::LeftBracket)) {
      parse_simple_block({});
    } else {
      empty_bogus_node(SyntaxKind::BogusSimpleBlock, diagnostics::EXPECTED_SIMPLE_BLOCK);
    }
    break;
  }

  report_unexplained_recoveries();

  // One marker however many times the indentation went wrong.
  if (dialect_ == StyleDialect::Sass) {
    // Searches the whole list, the lexer's entries included, and recognises the diagnostic by its
    // message.
    for (const lex::SyntaxDiagnostic& diagnostic : diagnostics_) {
      if (diagnostic.message == diagnostics::INCONSISTENT_SASS_INDENTATION.message) {
        start_node(SyntaxKind::BogusSassIndentation);
        finish_node();
        break;
      }
    }
  }

  // Trailing trivia goes straight under the root, so input that ends in white space alone gets no
  // recovery node.
  bump_trivia();
  if (!at_end()) {
    start_node(SyntaxKind::BogusRecovery);
    while (!at_end()) token_current();
    finish_node();
  }
  finish_node();
  // Moves the tree out of the builder; the diagnostics and the tokens stay behind for
  // `take_diagnostics` and `take_tokens`.
  return std::move(builder_).finish();
}

}  // namespace zavel_parser::parse
