/*
 * Maps the evidence recorded for an if() branch to a verdict, and the reason recorded for a call
 * to a decision, so neither result has to be stored. The two collectors run the header's token
 * walks with a callback that moves each record into a list; what a record says comes from the
 * evaluator passed in. The edit plan is built separately, in one forward pass over the source that
 * checks each edit before applying it. No state is kept between calls.
 */
#include "zavel-scss-eval/src/native_css/native_css.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cassert>
#include <utility>

namespace zavel_scss_eval::native_css {

using zavel_parser::lex::Token;
using zavel_syntax::SyntaxKind;

NativeCssIfBranchVerdictV0
native_css_if_branch_verdict(const ZavelScssEvalNativeCssIfFunctionBranchV0& branch) {
  using zavel_cascade::supports::StaticSupportsEvalVerdictV0;
  switch (branch.condition_kind) {
  case NativeCssIfConditionKindV0::Supports:
    if (!branch.supports_witness) return NativeCssIfBranchVerdictV0::Unknown;
    switch (branch.supports_witness->verdict) {
    case StaticSupportsEvalVerdictV0::AlwaysTrue:
      return NativeCssIfBranchVerdictV0::AlwaysTrue;
    case StaticSupportsEvalVerdictV0::AlwaysFalse:
      return NativeCssIfBranchVerdictV0::AlwaysFalse;
    case StaticSupportsEvalVerdictV0::Unknown:
      return NativeCssIfBranchVerdictV0::Unknown;
    }
    // Reached only if the verdict holds none of the listed values; control then goes to the assert
    // below, and with asserts disabled the branch counts as unknown.
    break;
  case NativeCssIfConditionKindV0::Media:
  case NativeCssIfConditionKindV0::Style:
    return NativeCssIfBranchVerdictV0::Runtime;
  case NativeCssIfConditionKindV0::Else:
    return NativeCssIfBranchVerdictV0::Else;
  case NativeCssIfConditionKindV0::Unknown:
    return NativeCssIfBranchVerdictV0::Unknown;
  }
  assert(false && "unhandled if() condition kind or @supports verdict");
  return NativeCssIfBranchVerdictV0::Unknown;
}

NativeCssDecisionV0 native_css_decision_for(NativeCssIfFunctionReasonV0 reason) {
  // A reason added to the enum later preserves the call unless it is named here, so folding stays
  // opt-in.
  return reason == NativeCssIfFunctionReasonV0::StaticWinner
             ? NativeCssDecisionV0::FoldToStaticValue
             : NativeCssDecisionV0::PreserveVerbatim;
}

NativeCssDecisionV0 native_css_decision_for(NativeCssFunctionCallReasonV0 reason) {
  using Reason = NativeCssFunctionCallReasonV0;
  // There is no default case, so a compiler that checks switches over enums can point out a reason
  // that has no decision yet.
  switch (reason) {
  case Reason::StaticResult:
    return NativeCssDecisionV0::FoldToStaticValue;
  case Reason::ResolutionUnavailable:
  case Reason::ResolutionAmbiguous:
  case Reason::MultipleResults:
  case Reason::RuntimeDependentArgument:
  case Reason::UnknownArgumentSyntaxMatch:
  case Reason::RuntimeDependentResult:
  case Reason::UnknownReturnSyntaxMatch:
    return NativeCssDecisionV0::PreserveVerbatim;
  case Reason::TooManyArguments:
  case Reason::MissingRequiredArgument:
  case Reason::MissingResult:
  case Reason::ResultCycle:
  case Reason::ArgumentSyntaxMismatch:
  case Reason::ReturnSyntaxMismatch:
    return NativeCssDecisionV0::StructuralError;
  }
  assert(false && "unhandled function call reason");
  return NativeCssDecisionV0::PreserveVerbatim;
}

std::optional<ZavelScssEvalNativeCssStaticEditPlanV0>
build_native_css_static_edit_plan(std::string_view source,
                                  std::vector<ZavelScssEvalNativeCssStaticEditV0> edits) {
  std::string edited;
  std::size_t copied = 0;  // the source before it is in `edited`
  for (const ZavelScssEvalNativeCssStaticEditV0& edit : edits) {
    // The order matters: `start - copied` below is unsigned and would wrap for an edit that
    // overlaps the one before. One bad edit rejects the whole plan, including the edits already
    // applied to `edited`.
    if (edit.start < copied || edit.end < edit.start || edit.end > source.size())
      return std::nullopt;
    edited.append(source.substr(copied, edit.start - copied));
    edited.append(edit.replacement);
    // For example, replacing [2, 7) of "a if(x) b" with "red" appends "a " and "red" and sets
    // `copied` to 7; the tail " b" then completes "a red b".
    copied = edit.end;
  }
  edited.append(source.substr(copied));
  // Compares the texts, not the number of edits: replacing "red" with "red" leaves the flag false.
  // It must run before `edited` is moved from.
  const bool output_changed = edited != source;
  return ZavelScssEvalNativeCssStaticEditPlanV0{
      .output_changed = output_changed,
      .edited_css = std::move(edited),
      .edits = std::move(edits),
  };
}

bool is_native_css_if_function_candidate(const Token& token) {
  return token.kind == SyntaxKind::Ident &&
         zavel_syntax::keyword::CssKeywordText(token.text()).equals("if");
}

// Only kind and spelling are tested, so a custom property such as "--gap" passes too; the walk
// relies on the evaluator to rule out names that start no call.
bool is_native_css_function_call_candidate(const Token& token) {
  return (token.kind == SyntaxKind::Ident || token.kind == SyntaxKind::CustomPropertyName) &&
         token.text().starts_with("--");
}

std::vector<ZavelScssEvalNativeCssIfFunctionDecisionV0>
collect_native_css_if_function_decisions(std::span<const Token> tokens, std::string_view text,
                                         const NativeCssTokenEvaluator& evaluator) {
  std::vector<ZavelScssEvalNativeCssIfFunctionDecisionV0> decisions;
  // An outer call's name precedes those nested in it, so its decision comes first in the list.
  for_each_native_css_if_function_decision(
      tokens, text, evaluator, [&](ZavelScssEvalNativeCssIfFunctionDecisionV0&& decision) {
        decisions.push_back(std::move(decision));
      });
  return decisions;
}

std::vector<ZavelScssEvalNativeCssFunctionCallEvaluationV0>
collect_native_css_function_call_evaluations(
    std::span<const Token> tokens, std::string_view text,
    std::span<const ZavelScssEvalNativeCssFunctionV0> declared,
    const NativeCssTokenEvaluator& evaluator) {
  std::vector<ZavelScssEvalNativeCssFunctionCallEvaluationV0> evaluations;
  for_each_native_css_function_call_evaluation(
      tokens, text, declared, evaluator,
      [&](ZavelScssEvalNativeCssFunctionCallEvaluationV0&& evaluation) {
        evaluations.push_back(std::move(evaluation));
      });
  return evaluations;
}

}  // namespace zavel_scss_eval::native_css
