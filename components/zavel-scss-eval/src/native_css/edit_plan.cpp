#include "zavel-scss-eval/src/native_css/edit_plan.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/native_css/evaluator.hpp"
#include "zavel-scss-eval/src/native_css/functions.hpp"
#include "zavel-scss-eval/src/native_css/if_decisions.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <utility>

namespace zavel_scss_eval::native_css::edit_plan {

using zavel_parser::lex::Token;
using zavel_syntax::SyntaxKind;
using zavel_transform_cst::transform_ir::IrNodeKindV0;
using zavel_transform_cst::transform_ir::IrNodeV0;
using zavel_transform_cst::transform_ir::TransformIrV0;
using Edit = ZavelScssEvalNativeCssStaticEditV0;
using Function = ZavelScssEvalNativeCssFunctionV0;

namespace {

bool folds_rule(const Edit& edit) {
  return edit.edit_kind == NativeCssStaticEditKindV0::WhenRuleBranchFold ||
         edit.edit_kind == NativeCssStaticEditKindV0::IfRuleBranchFold;
}

// Carries the `inner` edits into the replacement of the rule fold `outer`
// where its kept block occurs once in its range; false when one would
// split a character of the replacement.
bool carry_inner_edits(std::string_view text, Edit& outer, std::span<const Edit> inner) {
  const std::string_view range = text.substr(outer.start, outer.end - outer.start);
  const std::size_t found = range.find(outer.replacement);
  if (found == std::string_view::npos ||
      range.find(outer.replacement, found + 1) != std::string_view::npos) {
    return true;
  }
  const uint64_t block_start = outer.start + found;
  const uint64_t block_end = block_start + outer.replacement.size();
  // An inner edit nested in an earlier inner one goes with it, as at the
  // top level; the rest are carried from the last to the first so that
  // earlier offsets hold.
  std::vector<const Edit*> carried;
  for (const Edit& edit : inner) {
    if (edit.start < block_start || edit.end > block_end) continue;
    if (!carried.empty() && edit.start < carried.back()->end) continue;
    carried.push_back(&edit);
  }
  for (auto edit = carried.rbegin(); edit != carried.rend(); ++edit) {
    const std::size_t start = (*edit)->start - block_start;
    const std::size_t end = (*edit)->end - block_start;
    if (!zavel_syntax::utf8::is_boundary(outer.replacement, start) ||
        !zavel_syntax::utf8::is_boundary(outer.replacement, end)) {
      return false;
    }
    outer.replacement.replace(start, end - start, (*edit)->replacement);
  }
  return true;
}

// Whether a span lies inside one of a list of declarations: the latest end
// among those that start at or before it reaches its end.
class DeclarationCover {
public:
  explicit DeclarationCover(std::span<const Function> declared) {
    for (const Function& function : declared)
      spans_.emplace_back(function.source_span_start, function.source_span_end);
    std::ranges::sort(spans_);
    uint32_t reach = 0;
    for (auto& [start, end] : spans_) end = reach = std::max(reach, end);
  }

  bool covers(uint32_t start, uint32_t end) const {
    const auto after = std::ranges::upper_bound(spans_, std::pair{start, UINT32_MAX});
    return after != spans_.begin() && std::prev(after)->second >= end;
  }

private:
  std::vector<std::pair<uint32_t, uint32_t>> spans_;  // (start, latest end so far)
};

// An if() call that folds on its own, with the truthiness the control-flow
// analysis must give it for the fold to go ahead.
struct IfFunctionFold {
  Edit edit;
  if_decisions::NativeCssIfFoldAgreement agreement;
};

// The if() and call folds outside every declaration: an if() with a
// selected value, a call with an evaluated one. The plan keeps no more of a
// decision or an evaluation than its edit: the records hold every branch
// and argument as text, so each is reduced as it is made, and none is held
// through the parse the truthiness maps need.
class ValueFolds {
public:
  explicit ValueFolds(std::span<const Function> declared) : cover_(declared) {}

  void add(ZavelScssEvalNativeCssIfFunctionDecisionV0&& decision) {
    if (!decision.selected_value ||
        cover_.covers(decision.source_span_start, decision.source_span_end)) {
      return;
    }
    const if_decisions::NativeCssIfFoldAgreement agreement =
        if_decisions::native_css_if_function_fold_agreement(decision);
    if (!agreement.when_truthy && !agreement.when_falsey) return;
    if_functions.push_back({.edit = {.start = decision.source_span_start,
                                     .end = decision.source_span_end,
                                     .replacement = std::move(*decision.selected_value),
                                     .edit_kind = NativeCssStaticEditKindV0::IfFunctionValueFold},
                            .agreement = agreement});
  }

  void add(ZavelScssEvalNativeCssFunctionCallEvaluationV0&& call) {
    if (!call.evaluated_value || cover_.covers(call.source_span_start, call.source_span_end))
      return;
    calls.push_back({.start = call.source_span_start,
                     .end = call.source_span_end,
                     .replacement = std::move(*call.evaluated_value),
                     .edit_kind = NativeCssStaticEditKindV0::FunctionCallValueFold});
  }

  std::vector<IfFunctionFold> if_functions;
  Edits calls;

private:
  DeclarationCover cover_;
};

// The value folds after the conditional rules' edits: a call's always, an
// if()'s only when the analysis agrees.
void append_value_fold_edits(ValueFolds folds, const if_decisions::BranchTruthiness& if_functions,
                             Edits& edits) {
  // The folds come in source order, as the map's starts do, so each lookup
  // steps forward from the one before instead of searching a map that holds
  // every if() of the sheet; one out of order is searched for.
  auto truth = if_functions.begin();
  for (IfFunctionFold& fold : folds.if_functions) {
    if (truth == if_functions.end() || truth->first > fold.edit.start) {
      truth = if_functions.lower_bound(fold.edit.start);
    } else {
      while (truth != if_functions.end() && truth->first < fold.edit.start) ++truth;
    }
    if (truth == if_functions.end() || truth->first != fold.edit.start ||
        !(truth->second ? fold.agreement.when_truthy : fold.agreement.when_falsey)) {
      continue;
    }
    edits.push_back(std::move(fold.edit));
  }
  std::ranges::move(folds.calls, std::back_inserter(edits));
}

bool has_conditional_rules(std::string_view text) {
  const zavel_syntax::keyword::CssKeywordText keywords(text);
  return keywords.contains("@when") || keywords.contains("@if");
}

// The truthiness maps of `text`, but none when nothing could use them: no
// conditional rule and no if() that folds. The parse behind them is the
// costliest step of a plan.
if_decisions::NativeCssBranchTruthinessMaps truthiness_maps_for(std::string_view text,
                                                                const ValueFolds& folds) {
  if (folds.if_functions.empty() && !has_conditional_rules(text)) return {};
  return if_decisions::native_css_branch_truthiness_maps(text);
}

std::optional<ZavelScssEvalNativeCssStaticEditPlanV0> plan_of(std::string_view text, Edits edits) {
  std::optional<Edits> normalized = normalize_native_css_static_edits(text, std::move(edits));
  if (!normalized) return std::nullopt;
  return build_native_css_static_edit_plan(text, std::move(*normalized));
}

bool starts_with_at_keyword(std::span<const Token> tokens, std::string_view name) {
  const std::size_t first = functions::next_non_trivia(tokens, 0);
  return first < tokens.size() && tokens[first].kind == SyntaxKind::AtKeyword &&
         zavel_syntax::keyword::CssKeywordText(tokens[first].text()).equals(name);
}

// The IR's nodes that are not deleted, by start, end and id.
std::vector<const IrNodeV0*> visible_nodes(const TransformIrV0& ir) {
  std::vector<const IrNodeV0*> nodes;
  for (const IrNodeV0& node : ir.nodes) {
    if (!node.deleted) nodes.push_back(&node);
  }
  std::ranges::sort(nodes, {}, [](const IrNodeV0* node) {
    return std::tuple{node->start, node->end, node->id};
  });
  return nodes;
}

// The edits of the rules named `rule_name` among the at-rule `nodes`: each
// read together with the "@else" nodes that follow it with nothing but
// trivia between, so that the whole chain is seen.
Edits conditional_rule_edits_from_nodes(std::string_view text,
                                        std::span<const IrNodeV0* const> nodes,
                                        std::string_view rule_name, NativeCssStaticEditKindV0 kind,
                                        const if_decisions::BranchTruthiness& truthiness) {
  std::map<std::tuple<uint32_t, uint32_t, NativeCssStaticEditKindV0>, Edit> kept;
  for (const IrNodeV0* node : nodes) {
    if (node->kind != IrNodeKindV0::AtRule) continue;
    const auto rule = lex_native_css_transform_ir_span(text, node->start, node->end);
    if (!rule || !starts_with_at_keyword(*rule, rule_name)) continue;
    uint64_t end = node->end;
    while (true) {
      const auto next = std::ranges::lower_bound(
          nodes, end, {}, [](const IrNodeV0* other) { return other->start; });
      if (next == nodes.end() || (*next)->kind != IrNodeKindV0::AtRule) break;
      const auto between = lex_native_css_transform_ir_span(text, end, (*next)->start);
      const auto candidate = lex_native_css_transform_ir_span(text, (*next)->start, (*next)->end);
      if (!between || functions::next_non_trivia(*between, 0) != between->size() || !candidate ||
          !starts_with_at_keyword(*candidate, "@else")) {
        break;
      }
      end = (*next)->end;
    }
    const auto tokens = lex_native_css_transform_ir_span(text, node->start, end);
    if (!tokens) continue;
    const std::size_t at = functions::next_non_trivia(*tokens, 0);
    auto edit = if_decisions::collect_native_css_conditional_rule_static_edit(text, *tokens, at,
                                                                              kind, truthiness);
    if (!edit) continue;
    const auto key = std::tuple{edit->first.start, edit->first.end, kind};
    kept.try_emplace(key, std::move(edit->first));
  }
  Edits edits;
  for (auto& [key, edit] : kept) edits.push_back(std::move(edit));
  return edits;
}

}  // namespace

std::optional<Edits> normalize_native_css_static_edits(std::string_view text, Edits edits) {
  std::ranges::stable_sort(edits, {}, &Edit::start);
  edits.erase(std::unique(edits.begin(), edits.end()), edits.end());
  const auto in_text = [&](const Edit& edit) {
    return edit.start <= edit.end && edit.end <= text.size();
  };
  Edits normalized;
  normalized.reserve(edits.size());
  std::size_t at = 0;
  while (at < edits.size()) {
    Edit outer = std::move(edits[at]);
    if (!in_text(outer)) return std::nullopt;
    std::size_t next = at + 1;
    while (next < edits.size() && edits[next].start < outer.end) {
      if (!in_text(edits[next]) || edits[next].end > outer.end) return std::nullopt;
      ++next;
    }
    const std::span<const Edit> inner(edits.data() + at + 1, next - at - 1);
    if (!inner.empty() && folds_rule(outer) && !outer.replacement.empty() &&
        !carry_inner_edits(text, outer, inner)) {
      return std::nullopt;
    }
    normalized.push_back(std::move(outer));
    at = next;
  }
  return normalized;
}

std::optional<std::vector<Token>> lex_native_css_transform_ir_span(std::string_view text,
                                                                   uint64_t start, uint64_t end) {
  if (start > end || end > text.size() || end > std::numeric_limits<uint32_t>::max() ||
      !zavel_syntax::utf8::is_boundary(text, start) ||
      !zavel_syntax::utf8::is_boundary(text, end)) {
    return std::nullopt;
  }
  std::vector<Token> tokens = functions::lex_css(text.substr(start, end - start));
  for (Token& token : tokens) {
    token.range.start += static_cast<uint32_t>(start);
    token.range.end += static_cast<uint32_t>(start);
  }
  return tokens;
}

std::optional<ZavelScssEvalNativeCssStaticEditPlanV0>
summarize_native_css_static_edit_plan(std::string_view text, zavel_syntax::StyleDialect dialect) {
  if (dialect != zavel_syntax::StyleDialect::Css) return std::nullopt;
  // The tokens read here are those the truthiness maps parse: one lex
  // serves both. The parse takes them over, so the conditional rules, read
  // after it, keep a copy when there are any; the evaluator is gone by then.
  zavel_parser::parse::TokenizedStyleSheet sheet =
      zavel_parser::parse::tokenize_style_sheet(text, dialect);
  const std::vector<Token>& tokens = sheet.tokenized.tokens;
  const std::vector<Function> declared = functions::collect_native_css_functions(text, tokens);
  ValueFolds folds(declared);
  {
    const evaluator::DeclarationIndex index = evaluator::index_declarations(declared);
    const evaluator::NativeCssEvaluator evaluator(tokens, declared, index);
    const auto fold = [&](auto&& record) { folds.add(std::forward<decltype(record)>(record)); };
    for_each_native_css_if_function_decision(tokens, text, evaluator, fold);
    for_each_native_css_function_call_evaluation(tokens, text, declared, evaluator, fold);
  }
  const bool has_rules = has_conditional_rules(text);
  std::vector<Token> rule_tokens;
  if_decisions::NativeCssBranchTruthinessMaps maps;
  if (has_rules || !folds.if_functions.empty()) {
    if (has_rules) rule_tokens = tokens;
    maps = if_decisions::native_css_branch_truthiness_maps(
        text, zavel_parser::parse::parse_tokenized_style_sheet(text, dialect, std::move(sheet)));
  }
  Edits edits = if_decisions::native_css_conditional_rule_static_edits(
      text, rule_tokens, "@when", NativeCssStaticEditKindV0::WhenRuleBranchFold, maps.when_rules);
  std::ranges::move(
      if_decisions::native_css_conditional_rule_static_edits(
          text, rule_tokens, "@if", NativeCssStaticEditKindV0::IfRuleBranchFold, maps.if_rules),
      std::back_inserter(edits));
  append_value_fold_edits(std::move(folds), maps.if_functions, edits);
  return plan_of(text, std::move(edits));
}

std::optional<ZavelScssEvalNativeCssStaticEditPlanV0>
summarize_native_css_static_edit_plan_from_transform_ir(const TransformIrV0& ir,
                                                        zavel_syntax::StyleDialect dialect) {
  if (dialect != zavel_syntax::StyleDialect::Css) return std::nullopt;
  const std::string_view text = ir.source;
  const std::vector<const IrNodeV0*> nodes = visible_nodes(ir);
  const auto reads_values = [](const IrNodeV0& node) {
    return node.kind == IrNodeKindV0::Value || node.kind == IrNodeKindV0::Declaration ||
           node.kind == IrNodeKindV0::AtRule;
  };

  std::map<std::tuple<uint32_t, uint32_t, std::string>, Function> functions_by_span;
  for (const IrNodeV0* node : nodes) {
    if (node->kind != IrNodeKindV0::AtRule) continue;
    const auto tokens = lex_native_css_transform_ir_span(text, node->start, node->end);
    if (!tokens || !starts_with_at_keyword(*tokens, "@function")) continue;
    auto function = functions::collect_native_css_function(text, *tokens,
                                                           functions::next_non_trivia(*tokens, 0));
    if (!function) continue;
    auto key = std::tuple{function->source_span_start, function->source_span_end, function->name};
    functions_by_span.try_emplace(std::move(key), std::move(*function));
  }
  std::vector<Function> declared;
  for (auto& [key, function] : functions_by_span) declared.push_back(std::move(function));
  const evaluator::DeclarationIndex index = evaluator::index_declarations(declared);

  std::map<std::pair<uint32_t, uint32_t>, ZavelScssEvalNativeCssIfFunctionDecisionV0> decisions;
  std::map<std::tuple<uint32_t, uint32_t, std::string>,
           ZavelScssEvalNativeCssFunctionCallEvaluationV0>
      calls;
  for (const IrNodeV0* node : nodes) {
    if (!reads_values(*node)) continue;
    const auto tokens = lex_native_css_transform_ir_span(text, node->start, node->end);
    if (!tokens) continue;
    const evaluator::NativeCssEvaluator evaluator(*tokens, declared, index);
    for (auto& decision : collect_native_css_if_function_decisions(*tokens, text, evaluator)) {
      auto key = std::pair{decision.source_span_start, decision.source_span_end};
      decisions.try_emplace(key, std::move(decision));
    }
    if (text.substr(node->start, node->end - node->start).find("--") == std::string_view::npos)
      continue;
    for (auto& call :
         collect_native_css_function_call_evaluations(*tokens, text, declared, evaluator)) {
      auto key = std::tuple{call.source_span_start, call.source_span_end, call.name};
      calls.try_emplace(std::move(key), std::move(call));
    }
  }
  ValueFolds folds(declared);
  for (auto& [key, decision] : decisions) folds.add(std::move(decision));
  for (auto& [key, call] : calls) folds.add(std::move(call));
  const if_decisions::NativeCssBranchTruthinessMaps maps = truthiness_maps_for(text, folds);
  Edits edits = conditional_rule_edits_from_nodes(
      text, nodes, "@when", NativeCssStaticEditKindV0::WhenRuleBranchFold, maps.when_rules);
  std::ranges::move(conditional_rule_edits_from_nodes(text, nodes, "@if",
                                                      NativeCssStaticEditKindV0::IfRuleBranchFold,
                                                      maps.if_rules),
                    std::back_inserter(edits));
  append_value_fold_edits(std::move(folds), maps.if_functions, edits);
  return plan_of(text, std::move(edits));
}

}  // namespace zavel_scss_eval::native_css::edit_plan
