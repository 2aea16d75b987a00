/*
 * Works out which conditionals of a plain CSS source can be replaced by fixed text. For an if()
 * function, the call is split into branches, each gets a kind, and the decision holds either the
 * winning value or the reason why none could be picked. Separately, the parsed source yields maps
 * from the start offset of a conditional to its truth. An if() may fold only if its decision
 * agrees with that map, and the rule edits look up the same kind of map to swap a rule and its
 * "@else" chain for one block's inner text. Offsets in tokens, decisions and maps must therefore
 * come from the same text.
 */
#include "zavel-scss-eval/src/native_css/if_decisions.hpp"

#include "zavel-abstract-value/src/registered_property.hpp"
#include "zavel-cascade/src/supports.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/control_flow/blocks.hpp"
#include "zavel-scss-eval/src/control_flow/value_analysis.hpp"
#include "zavel-scss-eval/src/native_css/functions.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <array>
#include <string>

namespace zavel_scss_eval::native_css::if_decisions {

using zavel_parser::lex::Token;
using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::CssKeywordText;
using Branch = ZavelScssEvalNativeCssIfFunctionBranchV0;
using Reason = NativeCssIfFunctionReasonV0;

namespace {

std::optional<std::string_view> trimmed_between(std::string_view text, Tokens tokens,
                                                std::size_t first, std::size_t end) {
  return zavel_abstract_value::registered_property::trimmed_source_between_tokens(
      text, tokens.data(), tokens.size(), first, end);
}

// The branch of the segment `[first, end)`: none when it has no top-level
// ":" or nothing before it.
std::optional<Branch> branch_of(std::string_view text, Tokens tokens, std::size_t first,
                                std::size_t end, uint32_t index) {
  // Only a ":" outside brackets separates condition from value: in "style(--a: b): red" the first
  // one is inside the parentheses, so the condition is "style(--a: b)" and the value "red".
  const std::size_t colon = functions::first_top_level_index(tokens, first, end, SyntaxKind::Colon);
  if (colon == end) return std::nullopt;
  const std::optional<std::string_view> condition = trimmed_between(text, tokens, first, colon);
  if (!condition) return std::nullopt;
  // Leaves trailing trivia out of the span. The walk stops at the ":" at the latest, so a branch
  // without a value ends its span there.
  std::size_t last = end;
  while (zavel_syntax::is_trivia(tokens[last - 1].kind)) --last;
  Branch branch{.branch_index = index,
                .condition = std::string(*condition),
                .source_span_start = tokens[functions::next_non_trivia(tokens, first)].range.start,
                .source_span_end = tokens[last - 1].range.end};
  if (const auto value = trimmed_between(text, tokens, colon + 1, end))
    branch.value = std::string(*value);
  using Kind = NativeCssIfConditionKindV0;
  // A condition that matches none of these forms keeps the kind the record starts with. Only
  // supports() gets a witness, evaluated here against a fixed browser model; for media() and
  // style() just the kind is noted.
  if (CssKeywordText(*condition).equals("else")) {
    branch.condition_kind = Kind::Else;
  } else if (const auto inner = control_flow::value_analysis::extract_named_function_inner(
                 *condition, "supports")) {
    branch.condition_kind = Kind::Supports;
    branch.supports_witness = zavel_cascade::supports::evaluate_static_supports_condition(
        control_flow::value_analysis::normalize_supports_condition_for_native_css(*inner),
        zavel_cascade::supports::ModernBrowser{});
  } else if (control_flow::value_analysis::extract_named_function_inner(*condition, "media")) {
    branch.condition_kind = Kind::Media;
  } else if (control_flow::value_analysis::extract_named_function_inner(*condition, "style")) {
    branch.condition_kind = Kind::Style;
  }
  return branch;
}

// Fills in the reason, and the selected branch when it folds.
void decide(ZavelScssEvalNativeCssIfFunctionDecisionV0& decision) {
  // Branches are tried in source order, and only an AlwaysFalse one may be passed over: any other
  // undecided branch could win at run time, which would make a later pick wrong. With the verdicts
  // AlwaysFalse, Runtime, Else the walk stops at the second, and the Else is not looked at.
  for (const Branch& branch : decision.branches) {
    switch (native_css_if_branch_verdict(branch)) {
    case NativeCssIfBranchVerdictV0::AlwaysFalse:
      continue;
    case NativeCssIfBranchVerdictV0::Runtime:
      decision.reason = Reason::RuntimeConditionBeforeWinner;
      return;
    case NativeCssIfBranchVerdictV0::Unknown:
      decision.reason = Reason::UnknownConditionBeforeWinner;
      return;
    case NativeCssIfBranchVerdictV0::AlwaysTrue:
    case NativeCssIfBranchVerdictV0::Else:
      // Leaves the switch but not the loop: the winner is known, and its value is checked below.
      break;
    }
    // A winner without a usable value still ends the search, since later branches can no longer
    // apply. These two outcomes set a reason and no selection.
    if (!branch.value) {
      decision.reason = Reason::EmptySelectedBranch;
    } else if (!native_css_if_value_is_fully_static(*branch.value)) {
      decision.reason = Reason::RuntimeDependentValue;
    } else {
      // The one place that sets the selected index and value, so their presence marks a decision
      // that folds.
      decision.reason = Reason::StaticWinner;
      decision.selected_branch_index = branch.branch_index;
      decision.selected_value = branch.value;
    }
    return;
  }
  // Reached when every branch is AlwaysFalse and there is no Else.
  decision.reason = Reason::NoStaticallySelectedBranch;
}

bool is_at_keyword(const Token& token, std::string_view name) {
  return token.kind == SyntaxKind::AtKeyword && CssKeywordText(token.text()).equals(name);
}

// An "@else" block after a rule: its "{" and "}" and whether it has a
// condition.
struct ElseBlock {
  // Indices into the token list, not byte offsets.
  std::size_t open = 0;
  std::size_t close = 0;
  bool has_condition = false;
};

// The "@else" whose at-keyword is the first token after `after` that is not
// trivia; none when there is none or it has no closed block.
std::optional<ElseBlock> else_block_after(std::string_view text, Tokens tokens, std::size_t after) {
  // `after` is the index of the "}" that ends the rule or block before, so only trivia may stand
  // between that "}" and the "@else".
  const std::size_t at = functions::next_non_trivia(tokens, after + 1);
  if (at + 1 >= tokens.size() || !is_at_keyword(tokens[at], "@else")) return std::nullopt;
  const std::optional<std::size_t> open = functions::next_statement_end_index(tokens, at + 1);
  if (!open || tokens[*open].kind != SyntaxKind::LeftBrace) return std::nullopt;
  const std::optional<std::size_t> close = functions::matching_close_index(tokens, *open);
  if (!close) return std::nullopt;
  // Whatever stands between the keyword and the "{" counts as a condition: "@else if (x) {" has
  // one, "@else {" has none.
  return ElseBlock{.open = *open,
                   .close = *close,
                   .has_condition = trimmed_between(text, tokens, at + 1, *open).has_value()};
}

// Tells apart the two reasons why else_block_after gives none: no "@else" follows, or one does but
// has no closed block.
bool starts_else(Tokens tokens, std::size_t after) {
  const std::size_t at = functions::next_non_trivia(tokens, after + 1);
  return at < tokens.size() && is_at_keyword(tokens[at], "@else");
}

}  // namespace

bool native_css_if_value_is_fully_static(std::string_view text) {
  const std::string_view value = zavel_syntax::utf8::trim_white_space(text);
  // An empty value is not static, so it can never become the text of a fold.
  if (value.empty()) return false;
  // A value is dynamic when it holds "--" or one of these names glued to a
  // "(", in any ASCII case. One pass looks only at each "(" and "-": a value
  // holding nested calls is scanned once, not once a name.
  constexpr std::array<std::string_view, 7> DYNAMIC_CALLS = {"var",   "attr",     "env", "style",
                                                             "media", "supports", "if"};
  // In "calc(var(--a))" the first "(" follows "calc", which matches nothing; the second follows
  // "calc(var", which ends in "var", so the value is dynamic.
  for (std::size_t at = 0; at < value.size(); ++at) {
    // Two dashes in a row count anywhere, so custom property names and calls to dashed functions
    // are caught without a name list.
    if (value[at] == '-' && at + 1 < value.size() && value[at + 1] == '-') return false;
    if (value[at] != '(') continue;
    const std::string_view before = value.substr(0, at);
    // Only the end of the text before the "(" is compared, so a longer name that ends in a listed
    // one counts as dynamic too. That errs towards leaving the if() as it is.
    for (const std::string_view name : DYNAMIC_CALLS) {
      if (before.size() >= name.size() &&
          CssKeywordText(before.substr(before.size() - name.size())).equals(name)) {
        return false;
      }
    }
  }
  return true;
}

std::optional<ZavelScssEvalNativeCssIfFunctionDecisionV0>
collect_native_css_if_function_decision(std::string_view text, Tokens tokens, std::size_t at) {
  // `tokens[at]` is taken to be the function's name and is not tested here; the decision's span
  // starts with it, and that start is later the key into the truthiness map.
  const std::size_t open = functions::next_non_trivia(tokens, at + 1);
  if (open >= tokens.size() || tokens[open].kind != SyntaxKind::LeftParen) return std::nullopt;
  const std::optional<std::size_t> close = functions::matching_close_index(tokens, open);
  if (!close) return std::nullopt;
  ZavelScssEvalNativeCssIfFunctionDecisionV0 decision{.source_span_start = tokens[at].range.start,
                                                      .source_span_end = tokens[*close].range.end};
  uint32_t index = 0;
  functions::for_each_top_level_range(
      tokens, open + 1, *close, SyntaxKind::Semicolon, [&](std::size_t first, std::size_t end) {
        if (auto branch = branch_of(text, tokens, first, end, index))
          decision.branches.push_back(std::move(*branch));
        // Counts segments, not branches, so a segment that gives no branch still uses up a number.
        // In "if(; else: 1px)" the sole entry of `branches` has branch_index 1, so the index must
        // not be used to subscript that list.
        ++index;
      });
  // Nothing in the parentheses had the form "condition: value", so there is no decision at all,
  // rather than one with a reason.
  if (decision.branches.empty()) return std::nullopt;
  decide(decision);
  return decision;
}

NativeCssBranchTruthinessMaps native_css_branch_truthiness_maps(std::string_view text) {
  return native_css_branch_truthiness_maps(
      text, zavel_parser::parse::parse(text, zavel_syntax::StyleDialect::Css));
}

NativeCssBranchTruthinessMaps
native_css_branch_truthiness_maps(std::string_view text,
                                  const zavel_parser::parse::ParseResult& parse) {
  NativeCssBranchTruthinessMaps maps;
  // Empty maps make every later lookup miss, and a miss means no edit.
  if (parse.dialect != zavel_syntax::StyleDialect::Css) return maps;
  // What the value analysis says of a CSS block's condition comes from the
  // block's own header, never from the values its fixpoint carries between
  // blocks, so the blocks alone give the maps: no graph edges, fixpoint or
  // analysis records, which on a large sheet held most of a plan's memory.
  for (const auto& block : control_flow::blocks::collect_scss_control_flow_blocks(
           parse.syntax()->root(), text, parse.dialect)) {
    // The three kinds of conditional go to separate maps, so each consumer looks up only its own;
    // blocks of other names are skipped.
    BranchTruthiness* map = nullptr;
    const CssKeywordText name(block.at_rule_name);
    if (name.equals("@when")) map = &maps.when_rules;
    if (name.equals("@if")) map = &maps.if_rules;
    if (name.equals("if()")) map = &maps.if_functions;
    if (map == nullptr) continue;
    const auto truthiness =
        control_flow::value_analysis::native_css_block_transfer_truthiness(block);
    if (!truthiness) continue;
    // Blocks come in document order, so a start mostly goes last.
    const auto start = static_cast<uint32_t>(block.source_span_start);
    // Any other truthiness text adds no entry, so an undecided conditional looks the same as an
    // unknown one. If two blocks share a start, the later one sets the value.
    if (*truthiness == "truthy") map->insert_or_assign(map->end(), start, true);
    if (*truthiness == "falsey") map->insert_or_assign(map->end(), start, false);
  }
  return maps;
}

// Says which truth in the map, true or false, would support the decision's pick. The map holds one
// truth for the whole if(), so it can confirm only two cases: the first branch wins, or all tested
// branches fail and the else wins.
NativeCssIfFoldAgreement
native_css_if_function_fold_agreement(const ZavelScssEvalNativeCssIfFunctionDecisionV0& decision) {
  if (!decision.selected_branch_index) return {};
  const uint32_t selected = *decision.selected_branch_index;
  if (selected == 0) return {.when_truthy = true};
  for (const Branch& branch : decision.branches) {
    const NativeCssIfBranchVerdictV0 verdict = native_css_if_branch_verdict(branch);
    // With the verdicts AlwaysFalse, Else and index 1 selected, a false truth agrees. With
    // AlwaysFalse, AlwaysTrue the pick is a later condition, which a single truth cannot confirm,
    // so the if() is left alone.
    if (branch.branch_index == selected)
      return {.when_falsey = verdict == NativeCssIfBranchVerdictV0::Else};
    // Holds the decision to the rule that decide follows: nothing but AlwaysFalse may come before
    // the winner.
    if (verdict != NativeCssIfBranchVerdictV0::AlwaysFalse) return {};
  }
  return {};
}

bool native_css_if_function_edge_ir_allows_fold(
    const ZavelScssEvalNativeCssIfFunctionDecisionV0& decision,
    const BranchTruthiness& if_functions) {
  // The key is the start of the function's name, which has to equal the start of the block found
  // by the parser. Without an entry the fold is refused.
  const auto truth = if_functions.find(decision.source_span_start);
  if (truth == if_functions.end()) return false;
  const NativeCssIfFoldAgreement agreement = native_css_if_function_fold_agreement(decision);
  return truth->second ? agreement.when_truthy : agreement.when_falsey;
}

// Builds one edit that replaces a rule and its whole "@else" chain, paired with the index of the
// last token it covers so that the caller can continue after it.
std::optional<std::pair<ZavelScssEvalNativeCssStaticEditV0, std::size_t>>
collect_native_css_conditional_rule_static_edit(std::string_view text, Tokens tokens,
                                                std::size_t at, NativeCssStaticEditKindV0 kind,
                                                const BranchTruthiness& truthiness) {
  const std::optional<std::size_t> open = functions::next_statement_end_index(tokens, at + 1);
  if (!open || tokens[*open].kind != SyntaxKind::LeftBrace) return std::nullopt;
  const std::optional<std::size_t> close = functions::matching_close_index(tokens, *open);
  if (!close) return std::nullopt;
  const auto truth = truthiness.find(tokens[at].range.start);
  if (truth == truthiness.end()) return std::nullopt;
  // The chain of "@else" blocks after the rule; one whose block is
  // malformed leaves the chain's end uncertain.
  std::vector<ElseBlock> chain;
  // Always the index of the "}" that ends the chain so far; it sets both where the next "@else" is
  // looked for and where the edit ends.
  std::size_t last = *close;
  while (const std::optional<ElseBlock> next = else_block_after(text, tokens, last)) {
    chain.push_back(*next);
    last = next->close;
  }
  if (starts_else(tokens, last)) return std::nullopt;
  std::optional<std::string_view> replacement;
  // The rule's own body wins whatever follows. The edit still runs to the end of the chain, so the
  // "@else" blocks go with it.
  if (truth->second) {
    replacement = functions::block_inner_source(text, tokens, *open, *close);
  } else if (chain.empty()) {
    // A false rule with no "@else" leaves nothing behind: an empty replacement deletes it, whereas
    // a missing one would mean no edit.
    replacement = std::string_view{};
  } else if (chain.size() == 1 && !chain.front().has_condition) {
    // With one block in the chain, `last` is that block's own "}". For a false "@when c { a }
    // @else { b }" the whole text is replaced by " b ", inner spaces included.
    replacement = functions::block_inner_source(text, tokens, chain.front().open, last);
  } else {
    // A false rule before a conditional "@else" or a longer chain: which
    // branch wins depends on conditions not decided here.
    return std::nullopt;
  }
  if (!replacement) return std::nullopt;
  return std::pair{ZavelScssEvalNativeCssStaticEditV0{.start = tokens[at].range.start,
                                                      .end = tokens[last].range.end,
                                                      .replacement = std::string(*replacement),
                                                      .edit_kind = kind},
                   last};
}

std::vector<ZavelScssEvalNativeCssStaticEditV0>
native_css_conditional_rule_static_edits(std::string_view text, Tokens tokens,
                                         std::string_view rule_name, NativeCssStaticEditKindV0 kind,
                                         const BranchTruthiness& truthiness) {
  std::vector<ZavelScssEvalNativeCssStaticEditV0> edits;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    if (!is_at_keyword(tokens[at], rule_name)) continue;
    auto edit = collect_native_css_conditional_rule_static_edit(text, tokens, at, kind, truthiness);
    // A rule without an edit is passed by one token only, so conditionals nested in its body still
    // get their turn.
    if (!edit) continue;
    edits.push_back(std::move(edit->first));
    // Jumps to the last token of the edit, and the loop's increment steps past it. Conditionals
    // inside the replaced text get no edit in this pass, which keeps the edits in source order and
    // free of overlap.
    at = edit->second;
  }
  return edits;
}

}  // namespace zavel_scss_eval::native_css::if_decisions
