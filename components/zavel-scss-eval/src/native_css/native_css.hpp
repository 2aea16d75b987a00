// The records in which the native CSS evaluator reports what it finds in a
// plain CSS source: the custom functions it recognises ("@function --name(…)"
// with typed parameters and "result" declarations), its decision for every
// if() call, its evaluation of every custom-function call, and the plan of
// text edits that folds what is statically certain. Four versioned products
// carry them: "zavel-scss-eval.native-css-function-surface",
// "…native-css-if-function-decisions", "…native-css-function-call-evaluations"
// and "…native-css-static-edit-plan".
//
// Besides the records this module holds the two token walks that pick the
// candidates of a source (every "if" identifier, every dashed name that is
// not a declaration's own) and hand each to the evaluator through
// `NativeCssTokenEvaluator`, and the step that applies a plan's edits.
//
// Invariants: a record writes every key, in a fixed order, an absent optional
// as null; counts, a decision and an if() branch's verdict are never stored
// beside what they follow from, so they cannot disagree with it; a plan's
// edited text is always its source with its edits applied. Pure functions,
// any thread.
#pragma once

#include "zavel-abstract-value/src/registered_property.hpp"
#include "zavel-cascade/src/supports.hpp"
#include "zavel-parser/src/lex.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_scss_eval::native_css {

using zavel_abstract_value::registered_property::RegisteredPropertySyntaxV0;

/// One parameter of a custom function, as the parameter split makes it
/// (`split_native_css_function_parameter`); written with the keys "name",
/// "sourceSpanStart", "sourceSpanEnd", "nameSpanStart", "nameSpanEnd",
/// "syntaxSource", "syntax" and "defaultValue".
using ZavelScssEvalNativeCssFunctionParameterV0 =
    zavel_abstract_value::registered_property::NativeCssFunctionParameterV0;

/// One "result" declaration of a function body.
struct ZavelScssEvalNativeCssFunctionResultV0 {
  std::string value{};
  uint32_t source_span_start = 0;
  uint32_t source_span_end = 0;
  bool operator==(const ZavelScssEvalNativeCssFunctionResultV0&) const = default;
};

/// One "@function" rule. Its counts ("parameterCount", "typedParameterCount":
/// parameters with a syntax, "resultCount") follow from the lists.
struct ZavelScssEvalNativeCssFunctionV0 {
  std::string name{};  // with its two leading hyphens
  uint32_t source_span_start = 0;
  uint32_t source_span_end = 0;
  uint32_t name_span_start = 0;
  uint32_t name_span_end = 0;
  std::optional<std::string> return_syntax_source{};  // as written after "returns"
  std::optional<RegisteredPropertySyntaxV0> return_syntax{};
  std::vector<ZavelScssEvalNativeCssFunctionParameterV0> parameters{};
  std::vector<ZavelScssEvalNativeCssFunctionResultV0> results{};
  bool operator==(const ZavelScssEvalNativeCssFunctionV0&) const = default;
};

/// "zavel-scss-eval.native-css-function-surface": the functions in source
/// order. Its counts are sums over them; a parameter's syntax counts as
/// supported when it is universal or supported, untyped parameters count in
/// neither syntax count.
struct ZavelScssEvalNativeCssFunctionSurfaceV0 {
  std::vector<ZavelScssEvalNativeCssFunctionV0> functions{};
  bool operator==(const ZavelScssEvalNativeCssFunctionSurfaceV0&) const = default;
};

/// What an if() branch tests: supports(), media(), style(), "else", or
/// anything else.
enum class NativeCssIfConditionKindV0 : uint8_t { Supports, Media, Style, Else, Unknown };
constexpr std::array<std::string_view, 5> enum_texts(NativeCssIfConditionKindV0) {
  return {"supports", "media", "style", "else", "unknown"};
}

/// How a branch's condition comes out statically. A supports() condition
/// takes the @supports evaluation's outcome; media() and style() are known
/// only at run time.
enum class NativeCssIfBranchVerdictV0 : uint8_t { AlwaysTrue, AlwaysFalse, Unknown, Runtime, Else };
constexpr std::array<std::string_view, 5> enum_texts(NativeCssIfBranchVerdictV0) {
  return {"alwaysTrue", "alwaysFalse", "unknown", "runtime", "else"};
}

/// One branch of an if() call.
struct ZavelScssEvalNativeCssIfFunctionBranchV0 {
  uint32_t branch_index = 0;  // among the call's segments, from 0
  std::string condition{};    // as written
  NativeCssIfConditionKindV0 condition_kind = NativeCssIfConditionKindV0::Unknown;
  std::optional<std::string> value{};
  uint32_t source_span_start = 0;
  uint32_t source_span_end = 0;
  /// The static @supports evaluation of a supports() condition; none for
  /// other kinds.
  std::optional<zavel_cascade::supports::StaticSupportsEvalWitnessV0> supports_witness{};
  bool operator==(const ZavelScssEvalNativeCssIfFunctionBranchV0&) const = default;
};

/// The verdict of `branch`, from its kind and, for supports(), its witness: a
/// supports() branch without a witness is unknown.
NativeCssIfBranchVerdictV0
native_css_if_branch_verdict(const ZavelScssEvalNativeCssIfFunctionBranchV0& branch);

/// What the evaluator does with an if() call or a custom-function call.
enum class NativeCssDecisionV0 : uint8_t { FoldToStaticValue, PreserveVerbatim, StructuralError };
constexpr std::array<std::string_view, 3> enum_texts(NativeCssDecisionV0) {
  return {"foldToStaticValue", "preserveVerbatim", "structuralError"};
}

/// Why an if() call is folded (the first reason) or kept as written.
enum class NativeCssIfFunctionReasonV0 : uint8_t {
  StaticWinner,
  NoStaticallySelectedBranch,
  UnknownConditionBeforeWinner,
  RuntimeConditionBeforeWinner,
  EmptySelectedBranch,
  RuntimeDependentValue,
};
constexpr std::array<std::string_view, 6> enum_texts(NativeCssIfFunctionReasonV0) {
  return {"all earlier branches are statically false and the selected value is static",
          "no statically selected branch",
          "encountered unknown condition before a static winner",
          "encountered runtime condition before a static winner",
          "selected branch has an empty token stream",
          "selected branch value depends on runtime or cascade state"};
}

/// The decision a reason stands for: only `StaticWinner` folds.
NativeCssDecisionV0 native_css_decision_for(NativeCssIfFunctionReasonV0 reason);

/// One if() call; "branchCount" and "decision" follow from the branches and
/// the reason. The selected branch and value are set only when it folds.
struct ZavelScssEvalNativeCssIfFunctionDecisionV0 {
  uint32_t source_span_start = 0;  // the "if" identifier
  uint32_t source_span_end = 0;    // after the closing ")"
  NativeCssIfFunctionReasonV0 reason = NativeCssIfFunctionReasonV0::NoStaticallySelectedBranch;
  std::optional<uint32_t> selected_branch_index{};
  std::optional<std::string> selected_value{};
  std::vector<ZavelScssEvalNativeCssIfFunctionBranchV0> branches{};
  bool operator==(const ZavelScssEvalNativeCssIfFunctionDecisionV0&) const = default;
};

/// "zavel-scss-eval.native-css-if-function-decisions": the decisions in token
/// order, with counts of the foldable and preserved calls, of the supports()
/// branches (whatever their verdict) and of the media() and style() branches.
struct ZavelScssEvalNativeCssIfFunctionDecisionSurfaceV0 {
  std::vector<ZavelScssEvalNativeCssIfFunctionDecisionV0> functions{};
  bool operator==(const ZavelScssEvalNativeCssIfFunctionDecisionSurfaceV0&) const = default;
};

/// One argument of a custom-function call.
struct ZavelScssEvalNativeCssFunctionCallArgumentV0 {
  uint32_t argument_index = 0;
  std::string value{};
  uint32_t source_span_start = 0;
  uint32_t source_span_end = 0;
  bool static_value = false;  // the value is fully static
  bool operator==(const ZavelScssEvalNativeCssFunctionCallArgumentV0&) const = default;
};

/// Why a custom-function call is folded (the first reason), kept as written
/// (the next seven) or reported as a structural error (the last six).
enum class NativeCssFunctionCallReasonV0 : uint8_t {
  StaticResult,
  ResolutionUnavailable,
  ResolutionAmbiguous,
  MultipleResults,
  RuntimeDependentArgument,
  UnknownArgumentSyntaxMatch,
  RuntimeDependentResult,
  UnknownReturnSyntaxMatch,
  TooManyArguments,
  MissingRequiredArgument,
  MissingResult,
  ResultCycle,
  ArgumentSyntaxMismatch,
  ReturnSyntaxMismatch,
};
constexpr std::array<std::string_view, 14> enum_texts(NativeCssFunctionCallReasonV0) {
  return {"unique function call resolved to a static result value",
          "function resolution is unavailable",
          "function resolution is ambiguous",
          "function has multiple result declarations",
          "argument or default value depends on runtime or cascade state",
          "argument syntax match is unknown",
          "result value depends on runtime or cascade state",
          "result return syntax match is unknown",
          "call has more arguments than declared parameters",
          "required argument is missing",
          "function has no result declaration",
          "function result call graph contains a guaranteed cycle",
          "argument does not match parameter syntax",
          "result value does not match return syntax"};
}

/// The decision a reason stands for.
NativeCssDecisionV0 native_css_decision_for(NativeCssFunctionCallReasonV0 reason);

/// One call of a custom function; "argumentCount" and "decision" follow from
/// the arguments and the reason. The matched span is set only when exactly
/// one declaration carries the name, the evaluated value only when the call
/// folds.
struct ZavelScssEvalNativeCssFunctionCallEvaluationV0 {
  std::string name{};
  uint32_t source_span_start = 0;
  uint32_t source_span_end = 0;
  uint64_t matched_function_count = 0;
  std::optional<uint32_t> matched_function_source_span_start{};
  std::optional<uint32_t> matched_function_source_span_end{};
  NativeCssFunctionCallReasonV0 reason = NativeCssFunctionCallReasonV0::ResolutionUnavailable;
  std::optional<std::string> evaluated_value{};
  std::vector<ZavelScssEvalNativeCssFunctionCallArgumentV0> arguments{};
  bool operator==(const ZavelScssEvalNativeCssFunctionCallEvaluationV0&) const = default;
};

/// "zavel-scss-eval.native-css-function-call-evaluations": the evaluations
/// in token order, counted by decision, by a reason that names run-time or
/// cascade state, and by a missing result.
struct ZavelScssEvalNativeCssFunctionCallEvaluationSurfaceV0 {
  std::vector<ZavelScssEvalNativeCssFunctionCallEvaluationV0> calls{};
  bool operator==(const ZavelScssEvalNativeCssFunctionCallEvaluationSurfaceV0&) const = default;
};

/// What an edit folds: an @when or @if rule to its selected branch, an if()
/// call to its selected value, a custom-function call to its result.
enum class NativeCssStaticEditKindV0 : uint8_t {
  WhenRuleBranchFold,
  IfRuleBranchFold,
  IfFunctionValueFold,
  FunctionCallValueFold,
};
constexpr std::array<std::string_view, 4> enum_texts(NativeCssStaticEditKindV0) {
  return {"whenRuleBranchFold", "ifRuleBranchFold", "ifFunctionValueFold", "functionCallValueFold"};
}

/// The bytes [start, end) of the CSS text replaced by `replacement`.
struct ZavelScssEvalNativeCssStaticEditV0 {
  uint32_t start = 0;
  uint32_t end = 0;
  std::string replacement{};
  NativeCssStaticEditKindV0 edit_kind = NativeCssStaticEditKindV0::IfFunctionValueFold;
  bool operator==(const ZavelScssEvalNativeCssStaticEditV0&) const = default;
};

/// "zavel-scss-eval.native-css-static-edit-plan": the edits in the order
/// applied, counted in all and by kind, and the edited text. Made by
/// `build_native_css_static_edit_plan`, which keeps the text and the flag
/// true to the edits.
struct ZavelScssEvalNativeCssStaticEditPlanV0 {
  bool output_changed = false;  // the edited text differs from the source
  std::string edited_css{};
  std::vector<ZavelScssEvalNativeCssStaticEditV0> edits{};
  bool operator==(const ZavelScssEvalNativeCssStaticEditPlanV0&) const = default;
};

/// The plan that applies `edits` to `source`. The edits must already be in
/// their final form: each within the text and not ending before it starts,
/// and each starting at or after the end of the one before (touching, and
/// empty edits at one offset, are fine). Absent when they are not; no edits
/// give the source unchanged with "outputChanged" false. Linear in the source
/// and the replacements.
std::optional<ZavelScssEvalNativeCssStaticEditPlanV0>
build_native_css_static_edit_plan(std::string_view source,
                                  std::vector<ZavelScssEvalNativeCssStaticEditV0> edits);

/// What the token walks ask of the native CSS evaluator about one candidate
/// token of a CSS token list: `tokens` are those of `text` lexed as CSS, and
/// `index` is the candidate's position among them (always in range). The
/// evaluator gives a record, or none when the candidate starts no call.
/// Implementations must be safe to call from the thread that walks.
class NativeCssTokenEvaluator {
public:
  virtual ~NativeCssTokenEvaluator() = default;

  /// The decision for the if() call whose name is `tokens[index]`.
  virtual std::optional<ZavelScssEvalNativeCssIfFunctionDecisionV0>
  collect_native_css_if_function_decision(std::span<const zavel_parser::lex::Token> tokens,
                                          std::string_view text, std::size_t index) const = 0;

  /// The evaluation of the custom-function call whose name is
  /// `tokens[index]`, against the `declared` functions of the text.
  virtual std::optional<ZavelScssEvalNativeCssFunctionCallEvaluationV0>
  collect_native_css_function_call_evaluation(
      std::span<const zavel_parser::lex::Token> tokens, std::string_view text,
      std::span<const ZavelScssEvalNativeCssFunctionV0> declared, std::size_t index) const = 0;

  /// Whether the dashed name `tokens[index]` is the name of an "@function"
  /// rule rather than a call.
  virtual bool
  native_css_function_name_is_declaration(std::string_view text,
                                          std::span<const zavel_parser::lex::Token> tokens,
                                          std::size_t index) const = 0;
};

/// Whether `token` is a candidate of the if() walk: an `Ident` "if" (two
/// bytes, any ASCII case); "iff" and the like are not.
bool is_native_css_if_function_candidate(const zavel_parser::lex::Token& token);

/// Whether `token` is a candidate of the call walk before the declaration
/// check: an `Ident` or `CustomPropertyName` that begins with "--".
bool is_native_css_function_call_candidate(const zavel_parser::lex::Token& token);

/// Hands `take` the decision of every if() candidate of `tokens`, in token
/// order, so that calls nested in other calls get their own; none is kept,
/// for a reader that needs less of a decision than its record.
template <class Take>
void for_each_native_css_if_function_decision(std::span<const zavel_parser::lex::Token> tokens,
                                              std::string_view text,
                                              const NativeCssTokenEvaluator& evaluator,
                                              Take&& take) {
  for (std::size_t index = 0; index < tokens.size(); ++index) {
    if (!is_native_css_if_function_candidate(tokens[index])) continue;
    auto decision = evaluator.collect_native_css_if_function_decision(tokens, text, index);
    if (decision) take(std::move(*decision));
  }
}

/// Hands `take` the evaluation of every call candidate of `tokens` that is
/// not a declaration's own name, in token order; none is kept.
template <class Take>
void for_each_native_css_function_call_evaluation(
    std::span<const zavel_parser::lex::Token> tokens, std::string_view text,
    std::span<const ZavelScssEvalNativeCssFunctionV0> declared,
    const NativeCssTokenEvaluator& evaluator, Take&& take) {
  for (std::size_t index = 0; index < tokens.size(); ++index) {
    if (!is_native_css_function_call_candidate(tokens[index])) continue;
    if (evaluator.native_css_function_name_is_declaration(text, tokens, index)) continue;
    auto evaluation =
        evaluator.collect_native_css_function_call_evaluation(tokens, text, declared, index);
    if (evaluation) take(std::move(*evaluation));
  }
}

/// The decisions `for_each_native_css_if_function_decision` gives, as a
/// list. Empty without candidates.
std::vector<ZavelScssEvalNativeCssIfFunctionDecisionV0>
collect_native_css_if_function_decisions(std::span<const zavel_parser::lex::Token> tokens,
                                         std::string_view text,
                                         const NativeCssTokenEvaluator& evaluator);

/// The evaluations `for_each_native_css_function_call_evaluation` gives, as
/// a list.
std::vector<ZavelScssEvalNativeCssFunctionCallEvaluationV0>
collect_native_css_function_call_evaluations(
    std::span<const zavel_parser::lex::Token> tokens, std::string_view text,
    std::span<const ZavelScssEvalNativeCssFunctionV0> declared,
    const NativeCssTokenEvaluator& evaluator);

/// One JSON object per record, every key in its fixed order, an absent
/// optional as null; the four products open with "schemaVersion" "0",
/// "product", "mode" and "dialect" "css".
void write_json(json_writer::JsonSink& sink, const ZavelScssEvalNativeCssFunctionResultV0& result);
void write_json(json_writer::JsonSink& sink, const ZavelScssEvalNativeCssFunctionV0& function);
void write_json(json_writer::JsonSink& sink,
                const ZavelScssEvalNativeCssFunctionSurfaceV0& surface);
void write_json(json_writer::JsonSink& sink,
                const ZavelScssEvalNativeCssIfFunctionBranchV0& branch);
void write_json(json_writer::JsonSink& sink,
                const ZavelScssEvalNativeCssIfFunctionDecisionV0& decision);
void write_json(json_writer::JsonSink& sink,
                const ZavelScssEvalNativeCssIfFunctionDecisionSurfaceV0& surface);
void write_json(json_writer::JsonSink& sink,
                const ZavelScssEvalNativeCssFunctionCallArgumentV0& argument);
void write_json(json_writer::JsonSink& sink,
                const ZavelScssEvalNativeCssFunctionCallEvaluationV0& evaluation);
void write_json(json_writer::JsonSink& sink,
                const ZavelScssEvalNativeCssFunctionCallEvaluationSurfaceV0& surface);
void write_json(json_writer::JsonSink& sink, const ZavelScssEvalNativeCssStaticEditV0& edit);
void write_json(json_writer::JsonSink& sink, const ZavelScssEvalNativeCssStaticEditPlanV0& plan);
/// The parameter record belongs to `zavel_abstract_value`, where lookup by
/// argument type does not find this writer: the function record calls it
/// by name.
void write_json(json_writer::JsonSink& sink,
                const ZavelScssEvalNativeCssFunctionParameterV0& parameter);

}  // namespace zavel_scss_eval::native_css
