// At-rules: the at-rule tables decide the node and the body form; preludes
// are read by the prelude grammar or, for unknown at-rules, as generic
// token runs with balanced parenthesised groups.
#include "zavel-parser/src/parse/parser.hpp"

#include "zavel-parser/src/diagnostics.hpp"
#include "zavel-parser/src/extension.hpp"
#include "zavel-syntax/src/keyword.hpp"

namespace zavel_parser::parse {

using syntax_helpers::closes_enclosing_block;
using syntax_helpers::is_interpolation_start;
using syntax_helpers::is_prelude_terminator;

using extension::AtRuleBodyForm;
using zavel_syntax::keyword::CssKeywordText;

namespace {

// Groups and interpolations inside a prelude stop at these kinds.
constexpr StopSet PRELUDE_GROUP_STOPS = {SyntaxKind::LeftBrace, SyntaxKind::Semicolon};

// The at-rule named `at_keyword` when Sass lets it stand among keyframes: a
// control rule or a mixin include, which generate keyframes, an `@at-root`
// or `@media` around keyframes, or a debug rule. The block of the first
// ones (the content block of an include) holds keyframes as the body
// around it does.
std::optional<extension::AtRuleSpec> keyframes_statement_spec(std::string_view at_keyword) {
  // The SCSS table is asked first, and the plain CSS table only for names it does not know. From
  // the CSS table nothing but `MediaRule` passes, with its own body form replaced, so that a `{`
  // after its prelude leads to `parse_keyframes_block` and not to a list of rules.
  const std::optional<extension::AtRuleSpec> spec = extension::scss_at_rule_spec(at_keyword);
  if (!spec) {
    const std::optional<extension::AtRuleSpec> css = extension::at_rule_spec(at_keyword);
    if (!css || css->kind != SyntaxKind::MediaRule) return std::nullopt;
    return extension::AtRuleSpec{.kind = css->kind, .body_form = AtRuleBodyForm::KeyframeBlocks};
  }
  switch (spec->kind) {
  case SyntaxKind::ScssControlIf:
  case SyntaxKind::ScssControlElse:
  case SyntaxKind::ScssControlEach:
  case SyntaxKind::ScssControlFor:
  case SyntaxKind::ScssControlWhile:
  case SyntaxKind::ScssIncludeRule:
  case SyntaxKind::ScssAtRootRule:
    return extension::AtRuleSpec{.kind = spec->kind, .body_form = AtRuleBodyForm::KeyframeBlocks};
  case SyntaxKind::ScssDebugRule:
  case SyntaxKind::ScssWarnRule:
  case SyntaxKind::ScssErrorRule:
    // The debug rules keep the body form of the table, since they bring no keyframes of their own.
    return spec;
  default:
    return std::nullopt;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// At-rules

void Parser::parse_at_rule() {
  if (recover_if_too_deep()) return;
  // The empty text names no at-rule, so the end of input needs no test of
  // its own.
  const std::optional<extension::AtRuleSpec> spec =
      extension::at_rule_spec(at_end() ? std::string_view{} : current_text());
  // A name in the table fixes both the node kind and the body form. All other names go on below as
  // a generic at-rule.
  if (spec) {
    parse_at_rule_of(*spec);
    return;
  }
  if (current_text() == "@") {
    start_node(SyntaxKind::BogusAtRule);
    record_diagnostic(diagnostics::EXPECTED_AT_RULE_NAME);
  } else {
    start_node(SyntaxKind::AtRule);
  }
  // Read before the keyword is consumed: `current_text()` follows the position, and the name is
  // still needed below to choose the body form.
  const std::string_view name = current_text();
  // A token of another kind is not taken here, but left in place for the prelude and body calls
  // that follow.
  if (at(SyntaxKind::AtKeyword)) token_current();
  consume_at_rule_prelude_tokens();
  parse_at_rule_body(extension::legacy_at_rule_body_form(name));
  finish_node();
}

void Parser::parse_at_rule_of(const extension::AtRuleSpec& spec) {
  // Checked here as well as in `parse_at_rule`, because the keyframes grammar calls this method
  // directly. It comes before the first `start_node`, so the early return leaves no node open.
  if (recover_if_too_deep()) return;
  start_node(SyntaxKind::AtRule);
  // The specific node sits inside a general `AtRule` node, hence the two `finish_node` calls at
  // the end.
  start_node(spec.kind);
  token_current();  // the at-keyword
  parse_at_rule_prelude(spec.kind);
  // Less wants a semicolon after an import, even at the end of the text.
  if (spec.kind == SyntaxKind::ImportRule && dialect_ == StyleDialect::Less &&
      !at(SyntaxKind::Semicolon)) {
    record_diagnostic(diagnostics::EXPECTED_IMPORT_SEMICOLON);
  }
  parse_at_rule_body(spec.body_form);
  finish_node();
  finish_node();
}

// Reads whatever follows the prelude. Tokens the prelude left over are taken one by one into the
// open at-rule node until a separator, a block or the end of the enclosing block shows up, so no
// text is lost from the tree.
void Parser::parse_at_rule_body(AtRuleBodyForm form) {
  for (;;) {
    switch (current()) {
    case SyntaxKind::Eof:
    case SyntaxKind::RightBrace:
    case SyntaxKind::SassDedent:
      // The closing token is left unconsumed, because it belongs to the block around this at-rule.
      // Taking it here would leave that block without its end.
      return;
    case SyntaxKind::Semicolon:
    case SyntaxKind::SassOptionalSemicolon:
      // The separator becomes part of the at-rule's node and ends a rule that has no block.
      token_current();
      return;
    case SyntaxKind::SassIndent:
      parse_sass_indented_at_rule_block(form);
      return;
    case SyntaxKind::LeftBrace:
      // Only `NestedRules` takes its braces here. The other three forms are called with the `{`
      // still current and deal with both braces themselves.
      switch (form) {
      case AtRuleBodyForm::NestedRules:
        token_current();
        parse_group_rule_items();
        if (at(SyntaxKind::RightBrace)) {
          token_current();
        } else if (dialect_ == StyleDialect::Less) {
          // Less wants every block closed; CSS closes them at the end of
          // the text.
          record_diagnostic(diagnostics::UNTERMINATED_AT_RULE_BLOCK);
        }
        return;
      case AtRuleBodyForm::DeclarationBlock:
        parse_declaration_block();
        return;
      case AtRuleBodyForm::KeyframeBlocks:
        parse_keyframes_block();
        return;
      case AtRuleBodyForm::Statement:
        consume_flat_block();
        return;
      }
      return;
    default:
      token_current();
      break;
    }
  }
}

void Parser::parse_group_rule_items() {
  // The same at-rule body holds declarations or rules depending on where the at-rule stands. The
  // list node covers only the contents; the braces or indent tokens around it are consumed by the
  // callers.
  if (in_declaration_list_) {
    start_node(SyntaxKind::DeclarationList);
    parse_declaration_list();
  } else {
    start_node(SyntaxKind::RuleList);
    parse_rule_list_items();
  }
  finish_node();
}

void Parser::consume_flat_block() {
  // Called on the opening brace, which the loop itself counts. For `{ a { b } c }` the depth goes
  // 1, 2, back to 1 at the inner `}`, and the last `}` finds a depth below 2, so it is consumed
  // and ends the block. Testing before the decrement also keeps the unsigned depth from wrapping.
  // At the end of input the loop stops without a diagnostic.
  std::size_t depth = 0;
  while (!at_end()) {
    if (at(SyntaxKind::RightBrace)) {
      token_current();
      if (depth < 2) return;
      --depth;
      continue;
    }
    if (at(SyntaxKind::LeftBrace)) ++depth;
    token_current();
  }
}

// ---------------------------------------------------------------------------
// Generic preludes

void Parser::consume_at_rule_prelude_tokens() {
  // An empty prelude gets no node at all.
  if (at_end() || is_prelude_terminator(current()) || closes_enclosing_block(current())) return;
  // The prelude is bogus when its parentheses do not balance before it ends.
  SyntaxKind kind = SyntaxKind::AtRulePrelude;
  // The first token is judged on its own, as the scan below starts one past it.
  if (at(SyntaxKind::RightParen)) {
    kind = SyntaxKind::BogusAtRulePrelude;
  } else {
    // `start_node` needs the kind before any token is consumed, so this loop only looks ahead and
    // leaves `pos_` alone. In `(a) b)` the depth goes 1, then 0, and the second `)` meets depth 0,
    // which makes the prelude bogus.
    std::size_t depth = at(SyntaxKind::LeftParen) ? 1 : 0;
    std::size_t i = pos_ + 1;
    for (; i < tokens_.size(); ++i) {
      const SyntaxKind ahead = tokens_[i].kind;
      // These kinds end the prelude only outside parentheses. In `(a; b)` the semicolon is met at
      // depth 1 and passed over.
      if (depth == 0 && (ahead == SyntaxKind::Semicolon || ahead == SyntaxKind::LeftBrace ||
                         closes_enclosing_block(ahead))) {
        break;
      }
      if (ahead == SyntaxKind::LeftParen) {
        ++depth;
      } else if (ahead == SyntaxKind::RightParen) {
        if (depth == 0) {
          kind = SyntaxKind::BogusAtRulePrelude;
          break;
        }
        --depth;
      }
    }
    // Both breaks happen at depth 0, so an open parenthesis can remain only when the scan ran out
    // of tokens, as with `(a` at the end of the text.
    if (i == tokens_.size() && depth != 0) kind = SyntaxKind::BogusAtRulePrelude;
  }
  start_node(kind);
  consume_at_rule_prelude_tokens_without_wrapping();
  finish_node();
}

void Parser::consume_at_rule_prelude_tokens_without_wrapping() {
  while (!at_end()) {
    const SyntaxKind kind = current();
    if (is_interpolation_start(kind)) {
      parse_interpolation(PRELUDE_GROUP_STOPS);
    } else if (is_prelude_terminator(kind) || closes_enclosing_block(kind)) {
      return;
    } else if (kind == SyntaxKind::LeftParen) {
      parse_balanced_parenthesized_prelude_until(std::nullopt, PRELUDE_GROUP_STOPS);
    } else {
      // A stray `)` is taken here like any other token, so a bogus prelude still reaches to its
      // terminator instead of ending at the fault.
      token_current();
    }
  }
}

void Parser::parse_balanced_parenthesized_prelude_until(std::optional<SyntaxKind> wrapper,
                                                        const StopSet& stops) {
  // The wrapper node, when asked for, is closed on both ways out: at the matching `)` and after
  // the loop.
  if (wrapper) start_node(*wrapper);
  // Inside the group nothing but its own parentheses counts: semicolons and
  // braces there belong to the group.
  std::size_t depth = 0;
  while (!at_end()) {
    const SyntaxKind kind = current();
    if (kind == SyntaxKind::LeftParen) {
      ++depth;
      token_current();
    } else if (kind == SyntaxKind::RightParen) {
      token_current();
      // For `(a (b))` the first `)` finds depth 2 and lowers it to 1, and the second finds 1 and
      // ends the group. A `)` met before any `(` finds 0 and ends it too, so the depth never goes
      // below zero.
      if (depth <= 1) {
        if (wrapper) finish_node();
        return;
      }
      --depth;
    } else if (depth == 0 && stops.contains(kind)) {
      break;
    } else if (is_interpolation_start(kind)) {
      parse_interpolation(PRELUDE_GROUP_STOPS);
    } else {
      token_current();
    }
  }
  if (wrapper) finish_node();
  record_diagnostic(diagnostics::UNTERMINATED_PARENTHESIZED_PRELUDE);
}

std::optional<std::size_t>
Parser::parenthesized_prelude_close_index(std::span<const lex::Token> tokens, std::size_t index) {
  // Pure lookahead that consumes nothing. For the tokens `( a ( b ) )` with `index` 0, the `)` at
  // 4 lowers the depth from 2 to 1 and the one at 5 is the result. There is no result when the
  // tokens run out first, or when a prelude terminator comes while no parenthesis is open.
  if (index >= tokens.size() || is_prelude_terminator(tokens[index].kind)) return std::nullopt;
  if (tokens[index].kind == SyntaxKind::RightParen) return index;
  std::size_t depth = tokens[index].kind == SyntaxKind::LeftParen ? 1 : 0;
  for (std::size_t i = index + 1; i < tokens.size(); ++i) {
    const SyntaxKind kind = tokens[i].kind;
    if (kind == SyntaxKind::LeftParen) {
      ++depth;
    } else if (kind == SyntaxKind::RightParen) {
      if (depth <= 1) return i;
      --depth;
    } else if (depth == 0 && is_prelude_terminator(kind)) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Keyframes and indented bodies

bool Parser::keyframe_selectors_are_valid(std::size_t first, std::size_t brace) const {
  // Selectors and commas must alternate between `first` and `brace`. `from, 50%` ends with the
  // flag false and is valid. `from to` fails at the second word, which should be a comma; `from,`
  // and an empty list end still expecting a selector, so both are invalid.
  bool expects_selector = true;
  for (std::size_t i = significant_from(first); i < brace; i = significant_from(i + 1)) {
    const lex::Token& token = tokens_[i];
    if (!expects_selector) {
      if (token.kind != SyntaxKind::Comma) return false;
      expects_selector = true;
      continue;
    }
    // A selector pieced together with interpolations (`#{$i * 10}%`) is
    // only known once compiled.
    if (const std::optional<std::size_t> end =
            syntax_helpers::interpolated_run_end(tokens_, i, brace)) {
      // `end` is one past the run, and the loop header goes on from `i + 1`. A run ending at 9
      // sets `i` to 8, so the scan resumes at 9.
      i = *end - 1;
    } else if (!syntax_helpers::keyframe_selector_token_is_valid(token)) {
      return false;
    }
    expects_selector = false;
  }
  return !expects_selector;
}

void Parser::start_keyframe_block(std::optional<std::size_t> block) {
  // Leaves the node open for the caller, which adds selectors and block and then finishes it.
  // Without a block the selectors are not checked, since the caller reports the missing block
  // instead.
  if (!block) {
    start_node(SyntaxKind::BogusKeyframeBlock);
    return;
  }
  start_node(SyntaxKind::KeyframeBlock);
  // Must run before the selectors are consumed, as `pos_` is taken for their first token.
  if (!keyframe_selectors_are_valid(pos_, *block)) {
    record_diagnostic(diagnostics::INVALID_KEYFRAME_SELECTOR);
  }
}

void Parser::bump_keyframe_selectors(std::size_t end) {
  // An interpolation is read as a whole and without regard to `end`, so the test is `<`: the loop
  // stops even when `pos_` has landed beyond it.
  while (pos_ < end) {
    if (is_interpolation_start(current())) {
      parse_interpolation(PRELUDE_GROUP_STOPS);
    } else {
      token_current();
    }
  }
}

bool Parser::parse_scss_keyframes_statement() {
  // True means a statement was read and the caller goes on to the next item; false leaves the item
  // to be read as a keyframe.
  if (!is_scss_like()) return false;
  if (at(SyntaxKind::ScssVariable)) {
    parse_variable_declaration(SyntaxKind::ScssVariableDeclaration);
    return true;
  }
  std::optional<extension::AtRuleSpec> spec;
  if (at(SyntaxKind::AtKeyword)) {
    spec = keyframes_statement_spec(current_text());
  } else if (at(SyntaxKind::Plus) && current_starts_sass_callable_shorthand()) {
    // The shorthand's token is `+`, which names no at-rule, so the specification is looked up
    // under the long spelling.
    spec = keyframes_statement_spec("@include");
  }
  if (spec) {
    // `@at-root from { … }` roots one keyframe, which Sass accepts as well;
    // until its selector is checked as a keyframe's, it stays a keyframe
    // whose selector is invalid.
    if (spec->kind == SyntaxKind::ScssAtRootRule &&
        !syntax_helpers::is_prelude_terminator(kind_at(significant_from(pos_ + 1)))) {
      return false;
    }
    // The media specification came from the CSS table and goes to the plain at-rule path; the rest
    // came from the SCSS table.
    if (spec->kind == SyntaxKind::MediaRule) {
      parse_at_rule_of(*spec);
    } else {
      parse_dialect_at_rule_of(*spec);
    }
    return true;
  }
  return parse_scss_keyframes_declaration();
}

bool Parser::parse_scss_keyframes_declaration() {
  // A name and its colon, or an interpolated name, which a keyframe
  // selector may be as well until its block shows.
  const bool is_named = (at(SyntaxKind::Ident) || at(SyntaxKind::CustomPropertyName)) &&
                        kind_at(significant_from(pos_ + 1)) == SyntaxKind::Colon;
  if (!is_named && !is_interpolation_start(current())) return false;
  // The shape is found before anything is parsed. A shape other than the two below returns false,
  // and the caller then reads the same tokens as a keyframe.
  const NamedItemShape shape = scan_named_item();
  if (shape == NamedItemShape::WithoutBody) {
    parse_declaration();
  } else if (shape == NamedItemShape::SpacedColonThenBody) {
    parse_scss_nested_property();
  } else {
    return false;
  }
  return true;
}

void Parser::parse_keyframes_block() {
  token_current();  // {
  for (;;) {
    // Trivia goes first, so that the tests below see a token that matters.
    bump_trivia();
    if (at_end()) return;
    if (at(SyntaxKind::RightBrace)) {
      token_current();
      return;
    }
    // Less keyframes hold its statements as well: calls of mixins and
    // detached rulesets, and variables (`@rules();`, `.frames();`).
    if (dialect_ == StyleDialect::Less && at(SyntaxKind::LessVariable)) {
      parse_less_variable_statement();
      continue;
    }
    if (dialect_ == StyleDialect::Less && current_starts_less_statement()) {
      parse_rule();
      continue;
    }
    if (parse_scss_keyframes_statement()) continue;
    // The search stops at either brace. For `from }` it ends on the `}`: the selector becomes a
    // bogus keyframe, and the next round takes the brace as the end of the whole block. A block
    // with no selector gives `brace == pos_`, an empty list that is reported as invalid.
    std::size_t brace = pos_;
    while (brace < tokens_.size() && tokens_[brace].kind != SyntaxKind::LeftBrace &&
           tokens_[brace].kind != SyntaxKind::RightBrace) {
      ++brace;
    }
    const bool has_block = brace < tokens_.size() && tokens_[brace].kind == SyntaxKind::LeftBrace;
    start_keyframe_block(has_block ? std::optional(brace) : std::nullopt);
    bump_keyframe_selectors(brace);
    // The brace is tested again because an interpolation among the selectors decides for itself
    // where it ends.
    if (has_block && at(SyntaxKind::LeftBrace)) parse_declaration_block();
    if (!has_block) record_diagnostic(diagnostics::EXPECTED_KEYFRAME_BLOCK);
    finish_node();
  }
}

void Parser::parse_sass_keyframe_blocks() {
  for (;;) {
    bump_trivia();
    // The dedent is left for `parse_sass_indented_at_rule_block`, which consumes it as the end of
    // its own node.
    if (at_end() || at(SyntaxKind::SassDedent)) return;
    if (at(SyntaxKind::Semicolon) || at(SyntaxKind::SassOptionalSemicolon)) {
      token_current();
      continue;
    }
    if (parse_scss_keyframes_statement()) continue;
    // The selectors run to the indented block of the keyframe, as far as
    // their line (or a comma at its end) goes.
    std::size_t indent = pos_;
    for (; indent < tokens_.size(); ++indent) {
      const SyntaxKind kind = tokens_[indent].kind;
      if (kind == SyntaxKind::SassIndent || kind == SyntaxKind::SassDedent ||
          kind == SyntaxKind::Semicolon || kind == SyntaxKind::SassOptionalSemicolon) {
        break;
      }
    }
    // A selector line that ends in a separator instead of an indent has no block. It becomes a
    // bogus keyframe, and the next round skips the separator.
    const bool has_block = kind_at(indent) == SyntaxKind::SassIndent;
    start_keyframe_block(has_block ? std::optional(indent) : std::nullopt);
    if (!has_block) record_diagnostic(diagnostics::EXPECTED_KEYFRAME_BLOCK);
    bump_keyframe_selectors(indent);
    if (has_block) parse_sass_indented_block(diagnostics::UNTERMINATED_SASS_BLOCK, true);
    finish_node();
  }
}

void Parser::parse_sass_indented_at_rule_block(AtRuleBodyForm form) {
  // The indented counterpart of the brace cases in `parse_at_rule_body`. One node holds the
  // indent, the body and the dedent, and the body readers for each form leave the dedent to the
  // shared end of this method.
  start_node(SyntaxKind::SassIndentedBlock);
  if (at(SyntaxKind::SassIndent)) token_current();
  switch (form) {
  case AtRuleBodyForm::NestedRules:
    parse_group_rule_items();
    break;
  case AtRuleBodyForm::DeclarationBlock:
    start_node(SyntaxKind::DeclarationList);
    parse_declaration_list();
    finish_node();
    break;
  case AtRuleBodyForm::KeyframeBlocks:
    parse_sass_keyframe_blocks();
    break;
  case AtRuleBodyForm::Statement: {
    // Flat tokens up to the dedent that matches the opening indent.
    std::size_t nesting = 0;
    // The opening indent is already consumed, so nesting starts at 0, unlike in
    // `consume_flat_block`. For indent, `a`, indent, `b`, dedent, dedent it goes to 1, back to 0,
    // and the last dedent leaves the loop unconsumed.
    while (!at_end()) {
      if (at(SyntaxKind::SassIndent)) {
        ++nesting;
      } else if (at(SyntaxKind::SassDedent)) {
        if (nesting == 0) break;
        --nesting;
      }
      token_current();
    }
    break;
  }
  }
  if (at(SyntaxKind::SassDedent)) {
    token_current();
  } else {
    record_diagnostic(diagnostics::UNTERMINATED_SASS_AT_RULE_BLOCK);
  }
  finish_node();
}

// ---------------------------------------------------------------------------
// CSS Modules value rules

void Parser::parse_css_module_value_rule() {
  const std::size_t name = significant_from(pos_ + 1);
  const SyntaxKind name_kind = kind_at(name);
  const bool has_name =
      (name_kind == SyntaxKind::Ident || name_kind == SyntaxKind::CustomPropertyName) &&
      !CssKeywordText(tokens_[name].text()).equals("from");
  bool has_from = false;
  bool has_colon = false;
  // Looks over the whole rule first, since the node kind depends on what comes later in it.
  for (std::size_t i = pos_; i < tokens_.size() && !is_prelude_terminator(tokens_[i].kind); ++i) {
    has_from |= CssKeywordText(tokens_[i].text()).equals("from");
    has_colon |= tokens_[i].kind == SyntaxKind::Colon;
  }
  // `@value primary: red` is an export, `@value a, b from "x"` an import, and `@value from "x"`
  // bogus for want of a name. A colon outweighs `from`, so `@value a: from` is an export, as is a
  // bare `@value a`.
  const SyntaxKind kind = !has_name                  ? SyntaxKind::BogusCssModuleBlock
                          : (has_colon || !has_from) ? SyntaxKind::CssModuleExportBlock
                                                     : SyntaxKind::CssModuleImportBlock;
  start_node(kind);
  token_current();  // @value
  // Parsing goes on after the diagnostic, so the rest of the rule still lands inside the bogus
  // node.
  if (!has_name) record_diagnostic(diagnostics::EXPECTED_VALUE_NAME);
  // In `@value primary: red`, `primary` becomes a `TokenDefinition` before the colon, and `red` a
  // `TokenReference` inside the `Value` node after it.
  if (has_colon) {
    parse_css_module_token_definitions_until(
        {SyntaxKind::Colon, SyntaxKind::Semicolon, SyntaxKind::SassOptionalSemicolon});
    if (at(SyntaxKind::Colon)) {
      token_current();
      start_node(SyntaxKind::Value);
      while (!at_end() && !at(SyntaxKind::Semicolon) && !at(SyntaxKind::SassOptionalSemicolon)) {
        if (at(SyntaxKind::Ident) || at(SyntaxKind::CustomPropertyName)) {
          // Each name is wrapped, whether or not a definition for it exists: no lookup happens
          // here.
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
    // Tested before the plain identifier case, which would otherwise turn `from` into one more
    // definition. The clause reads up to the same stops, so nothing is left for this loop.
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
  // Only the first significant token after `from` decides: nothing there, or a stop, means the
  // source is missing.
  const bool is_missing = source >= tokens_.size() || stops.contains(tokens_[source].kind);
  bool is_valid = false;
  if (!is_missing) {
    const lex::Token& token = tokens_[source];
    // `global` is compared exactly, so `Global` is an invalid source.
    is_valid = (token.kind == SyntaxKind::Ident && token.text() == "global") ||
               token.kind == SyntaxKind::String || token.kind == SyntaxKind::Url ||
               token.kind == SyntaxKind::ScssInterpolationStart ||
               token.kind == SyntaxKind::LessInterpolationStart;
  }
  // The tokens are taken flat up to the stop, interpolations included, and the stop itself is left
  // for the caller. At most one of the two diagnostics follows.
  start_node(is_valid ? SyntaxKind::CssModuleFromClause : SyntaxKind::BogusFromClause);
  while (!at_end() && !stops.contains(current())) token_current();
  if (is_missing) {
    record_diagnostic(diagnostics::EXPECTED_FROM_SOURCE);
  } else if (!is_valid) {
    record_diagnostic(diagnostics::INVALID_FROM_SOURCE);
  }
  finish_node();
}

}  // namespace zavel_parser::parse
