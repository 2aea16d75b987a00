// The native CSS evaluator: the decision for every if() call and the
// evaluation of every custom-function call of a plain CSS text against the
// "@function" rules it declares (fold to the static result, keep the call as
// written, or report a structural error such as a missing argument or a
// result that calls itself back), each with its fixed reason.
//
// `NativeCssEvaluator` is what the shared token walks of `native_css` ask
// about each candidate; it indexes the declarations by name once so that a
// call costs no scan of them. Nothing fails: a candidate that starts no call
// gives no record, and any dialect but CSS gives no summary. Pure functions
// and const objects, any thread.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-scss-eval/src/native_css/native_css.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zavel_scss_eval::native_css::evaluator {

using Tokens = std::span<const zavel_parser::lex::Token>;
using Declarations = std::span<const ZavelScssEvalNativeCssFunctionV0>;

/// The declarations of a text by name, each name with the positions of its
/// declarations in source order. Views into the declarations, which must
/// outlive it.
using DeclarationIndex = std::unordered_map<std::string_view, std::vector<std::size_t>>;

DeclarationIndex index_declarations(Declarations declared);

/// The value bound to each declared parameter, in parameter order.
using NativeCssBindings = std::vector<std::pair<std::string, std::string>>;

/// How a value fares against a declared syntax.
enum class NativeCssSyntaxGate : uint8_t { Pass, Mismatch, Unknown };

/// The first parameter with a syntax whose bound value is invalid for it
/// (`Mismatch`) or undecided (`Unknown`); `Pass` when there is none.
/// `bindings` hold one value per parameter, in the same order.
NativeCssSyntaxGate native_css_function_parameter_syntax_gate(
    const NativeCssBindings& bindings,
    std::span<const ZavelScssEvalNativeCssFunctionParameterV0> parameters);

/// `value` against the declaration's "returns" syntax; `Pass` without one.
NativeCssSyntaxGate
native_css_function_return_syntax_gate(std::string_view value,
                                       const ZavelScssEvalNativeCssFunctionV0& declaration);

/// The static value of a result: a whole "var(--p)" gives the value bound to
/// `--p`; an if() that folds in isolation gives its selected value; any
/// other fully static value gives itself. None when it depends on run-time
/// or cascade state. Bindings are not substituted into longer values.
std::optional<std::string>
evaluate_native_css_function_result_value(std::string_view value,
                                          const NativeCssBindings& bindings);

/// Whether a result of the function `target`, followed through results that
/// are a single whole call of a dashed function, calls `target` again. A
/// name declared twice leads nowhere.
bool native_css_result_reaches_function(std::string_view target, Declarations declared,
                                        const DeclarationIndex& index);

/// Whether the dashed name `tokens[at]` names an "@function" rule: the
/// nearest token before it that is not trivia is that at-keyword.
bool native_css_function_name_is_declaration(Tokens tokens, std::size_t at);

/// The evaluation of the call whose name is `tokens[at]` against
/// `declared` (indexed by `index`); none when no "(" follows the name or it
/// never closes.
std::optional<ZavelScssEvalNativeCssFunctionCallEvaluationV0>
collect_native_css_function_call_evaluation(std::string_view text, Tokens tokens,
                                            Declarations declared, const DeclarationIndex& index,
                                            std::size_t at);

/// The outcome of a call (its reason, and its value when it folds) by the
/// declaration it matched and the texts of its arguments.
using NativeCssCallOutcomes =
    std::unordered_map<std::string,
                       std::pair<NativeCssFunctionCallReasonV0, std::optional<std::string>>>;

/// How many parentheses deep a candidate may sit and still be evaluated.
/// Each record holds the text of its arguments or branches, so a call
/// nested n deep repeats the text inside it n times over: past this depth a
/// candidate is left as written, which keeps the work linear in the text
/// times this bound.
inline constexpr uint32_t MAX_NATIVE_CSS_CALL_DEPTH = 32;

/// The evaluator of the candidates of one token list, against declarations
/// indexed once by the caller (views: the tokens, the declarations and the
/// index must outlive it). Asked about another token list it measures the
/// candidate's depth by a walk from that list's start; asked about other
/// declarations, it indexes those for the one call. It remembers the outcome
/// of each call against its own declarations, so one thread at a time.
class NativeCssEvaluator final : public NativeCssTokenEvaluator {
public:
  NativeCssEvaluator(Tokens tokens, Declarations declared, const DeclarationIndex& index);

  std::optional<ZavelScssEvalNativeCssIfFunctionDecisionV0>
  collect_native_css_if_function_decision(Tokens tokens, std::string_view text,
                                          std::size_t index) const override;

  std::optional<ZavelScssEvalNativeCssFunctionCallEvaluationV0>
  collect_native_css_function_call_evaluation(Tokens tokens, std::string_view text,
                                              Declarations declared,
                                              std::size_t index) const override;

  bool native_css_function_name_is_declaration(std::string_view text, Tokens tokens,
                                               std::size_t index) const override;

private:
  bool is_too_deep(Tokens tokens, std::size_t index) const;

  Tokens tokens_;
  // Whether each of `tokens_` sits more than `MAX_NATIVE_CSS_CALL_DEPTH`
  // parentheses deep: a bit a token, where a depth would take a word.
  std::vector<bool> too_deep_;
  Declarations declared_;
  const DeclarationIndex& index_;
  // A sheet calls the same function with the same arguments over and over,
  // and the syntax gates of a call are the costly part of evaluating it.
  mutable NativeCssCallOutcomes outcomes_;
};

/// The if() decisions of `text`, in token order; none unless `dialect` is
/// CSS.
std::optional<ZavelScssEvalNativeCssIfFunctionDecisionSurfaceV0>
summarize_native_css_if_function_decisions(std::string_view text,
                                           zavel_syntax::StyleDialect dialect);

/// The evaluations of every custom-function call of `text` against its own
/// declarations, in token order; none unless `dialect` is CSS.
std::optional<ZavelScssEvalNativeCssFunctionCallEvaluationSurfaceV0>
summarize_native_css_function_call_evaluations(std::string_view text,
                                               zavel_syntax::StyleDialect dialect);

}  // namespace zavel_scss_eval::native_css::evaluator
