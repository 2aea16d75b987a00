// Evaluating a stylesheet's own `@function`s without running anything: a
// call is bound to its callee's parameters, its locals are bound, the first
// `@return` whose condition holds is chosen and its expression resolved; and
// the resolver every evaluator step uses for a value text under variable
// bindings (variables substituted, own-function calls folded, existence
// tests answered, the result reduced by the built-in reducer).
//
// Invariants: nothing fails; what cannot be decided answers top with a
// reason, what is not static answers raw. Recursion is bounded by fuel (two
// units per call nested in a value) and by the set of functions under
// evaluation. A call uses the declaration of its name in force where it
// stands: at the top level the last one ending before it, none making it a
// plain CSS call; inside a callable body, where the body runs at its
// caller's place, a name declared twice is not decided. A function body sees
// the stylesheet's variables as the root scope holds them at the outermost
// call. Function bodies are evaluated once per evaluation and kept in the
// context's memo, which its copies share and which counts what the
// evaluation may still spend; one thread per context.
//
// Also the whole-module pipeline of an SCSS or indented-syntax stylesheet,
// which runs every folding step in a fixed order, each leaving alone the
// spans the others own, and answers one evaluation record.
#pragma once

#include "zavel-parser/src/facts/records.hpp"
#include "zavel-scss-eval/src/scss/scss_calls.hpp"
#include "zavel-scss-eval/src/scss/scss_declarations.hpp"
#include "zavel-scss-eval/src/scss/scss_variables.hpp"
#include "zavel-scss-eval/src/static_stylesheet/model.hpp"
#include "zavel-scss-eval/src/static_stylesheet/output_budget.hpp"
#include "zavel-scss-eval/src/static_stylesheet/reports.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <tl/expected.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zavel_scss_eval::static_stylesheet::scss_evaluation {

using scss_variables::StaticScssBindings;
using value_resolution_model::StaticStylesheetAbstractResolution;

/// The place of a call found inside a value rather than in the stylesheet,
/// and the place "at the end of the stylesheet".
inline constexpr std::size_t NO_STATIC_SCSS_POSITION = std::numeric_limits<std::size_t>::max();

/// The fuel an outer evaluation starts with.
inline constexpr uint64_t STATIC_SCSS_EVALUATION_FUEL = 128;

/// How many function bodies one evaluation evaluates before it answers
/// "fuelExhausted": calls whose arguments differ each time (`f($x * 2)`
/// beside `f($x * 2 + 1)`) escape the memo, and fuel bounds only their
/// depth. Far beyond what a real sheet asks for.
inline constexpr std::size_t MAX_STATIC_SCSS_FUNCTION_EVALUATIONS = 1 << 14;

/// What the evaluations of one stylesheet have already worked out, shared
/// by every copy of its context. A function body is evaluated once per
/// callee, bound arguments, call site, functions under evaluation and fuel:
/// a chain of functions each calling the previous one twice would cost
/// twice as much per link otherwise. The memo also counts the function
/// bodies evaluated, and the text they return and the folds produce against
/// the evaluation's output budget.
struct StaticScssEvaluationMemo {
  std::unordered_map<std::string, StaticStylesheetAbstractResolution> returns{};
  std::size_t function_evaluations = 0;
  std::size_t output_budget = output_budget::evaluation_output_budget(0);
  std::size_t output_bytes = 0;
};

/// What evaluation reads of one stylesheet, built once by its caller.
/// Borrows the declarations and the variable index. Copies share one memo,
/// so a context serves one thread at a time.
struct StaticScssEvaluationContext {
  std::span<const scss_declarations::StaticScssFunctionDeclaration> functions;
  std::span<const scss_declarations::StaticScssMixinDeclaration> mixins;
  const scss_visibility::StaticScssVariableIndex& variables;
  /// True, false or unknown (none) for a condition's resolved text.
  std::optional<bool> (*truthiness)(std::string_view);
  zavel_syntax::StyleDialect dialect = zavel_syntax::StyleDialect::Scss;
  /// Canonical names of the functions under evaluation on this path.
  std::set<std::string, std::less<>> active_functions{};
  /// Where the outermost call stands: function bodies see the stylesheet's
  /// variables and callables as they are there.
  std::size_t site = NO_STATIC_SCSS_POSITION;
  std::shared_ptr<StaticScssEvaluationMemo> memo = std::make_shared<StaticScssEvaluationMemo>();
};

/// Counts `bytes` more of evaluated text against the budget of `context`'s
/// evaluation; false once the text produced passes it, and the fold that
/// asked is then declined.
bool charge_static_scss_evaluation_output(const StaticScssEvaluationContext& context,
                                          std::size_t bytes);

/// Which declaration a call of a name means at a place.
struct StaticScssCallee {
  enum class Kind : uint8_t {
    Found,
    /// No declaration in force: a plain CSS function call.
    Missing,
    /// Inside a callable body, a name declared more than once.
    Ambiguous,
  };
  Kind kind = Kind::Missing;
  const scss_declarations::StaticScssFunctionDeclaration* declaration = nullptr;
  bool operator==(const StaticScssCallee&) const = default;
};

/// The function a call of `name` at `position` means (see the invariants).
StaticScssCallee find_static_scss_function_in_force(const StaticScssEvaluationContext& context,
                                                    std::string_view name, std::size_t position);

/// An outer call: no function under evaluation yet, and the call's place
/// (when it has one) is the place its callee's body sees.
StaticStylesheetAbstractResolution
resolve_static_scss_function_call_abstract_value(const scss_calls::StaticScssFunctionCall& call,
                                                 const StaticScssEvaluationContext& context,
                                                 uint64_t fuel);

/// A call under `context.active_functions`: top "fuelExhausted" with no
/// fuel, "unresolvedReference" without a callee in force, "cycle" for a
/// callee under evaluation or a call from its own body; raw with the call's
/// name when the arguments do not bind; top "unsupportedDynamic" when no
/// `@return` applies or a condition is unknown; else the chosen return.
StaticStylesheetAbstractResolution resolve_static_scss_function_call_abstract_value_with_stack(
    const scss_calls::StaticScssFunctionCall& call, const StaticScssEvaluationContext& context,
    uint64_t fuel);

/// `text` at `offset` with the variables of `bindings` substituted (a bound
/// text evaluated as an output value), the others resolved as the
/// stylesheet declares them, then own-function calls folded.
StaticStylesheetAbstractResolution resolve_static_scss_function_value_with_bindings(
    std::string_view text, const StaticScssBindings& bindings, std::size_t offset, uint64_t fuel,
    const StaticScssEvaluationContext& context);

/// `text` with each call of a function in force folded into its value;
/// raw for a call that cannot be read or answers raw, top for one that
/// answers top; then the output value of the folded text.
StaticStylesheetAbstractResolution resolve_static_scss_known_function_calls_in_value(
    std::string_view text, const StaticScssBindings& bindings, std::size_t offset, uint64_t fuel,
    const StaticScssEvaluationContext& context);

/// The output value of `text` after its existence tests are answered as a
/// function body at `offset` with `bindings` sees them.
StaticStylesheetAbstractResolution evaluate_static_scss_function_output_value_with_context(
    std::string_view text, const StaticScssBindings& bindings, std::size_t offset,
    const StaticScssEvaluationContext& context);

/// `text` reduced: raw as written when it is blank, holds ";", "{", "}" or a
/// flag, or still calls a function after reduction; raw as reduced when the
/// reduction is no CSS value; otherwise the reduced value.
StaticStylesheetAbstractResolution
evaluate_static_scss_function_output_value(std::string_view text);

/// `bindings` extended by the locals of `function` assigned before `offset`
/// in a block holding `offset`, each resolved in order; the failing answer
/// when one is top (a local calling its own function is a cycle).
tl::expected<StaticScssBindings, StaticStylesheetAbstractResolution>
bind_static_scss_function_local_variables_before(
    const scss_declarations::StaticScssFunctionDeclaration& function,
    const StaticScssBindings& bindings, std::size_t offset, uint64_t fuel,
    const StaticScssEvaluationContext& context);

/// The same for the locals assigned from `range_start` up to `offset`.
tl::expected<StaticScssBindings, StaticStylesheetAbstractResolution>
bind_static_scss_function_local_variables_in_range(
    const scss_declarations::StaticScssFunctionDeclaration& function,
    const StaticScssBindings& bindings, std::size_t range_start, std::size_t offset, uint64_t fuel,
    const StaticScssEvaluationContext& context);

/// The whole-module evaluation of `source`, an SCSS or indented-syntax
/// stylesheet with its variable `facts`: top-level variable references
/// replaced and their declarations removed, own-function calls and
/// single-variable interpolations folded, top-level `@if` chains and loops
/// folded where they are static, includes of own mixins rendered. A record
/// that reports the source unchanged, with counts, when something stays
/// dynamic; none when nothing is worth evaluating, nothing changed, or a
/// step cannot read the stylesheet.
std::optional<model::ZavelScssEvalStaticStylesheetEvaluationV0>
derive_static_scss_stylesheet_module_evaluation(
    std::string_view source, zavel_syntax::StyleDialect dialect,
    std::span<const zavel_parser::facts::ParsedVariableFact> facts);

/// The record of `source`, an SCSS or indented-syntax stylesheet, left as
/// written, with `preserved`: no edits, the source as evaluated CSS. None
/// when there is nothing to report (the value resolution holds no raw or top
/// value and every count is 0), or when the value resolution or the oracle
/// refuses.
std::optional<model::ZavelScssEvalStaticStylesheetEvaluationV0>
build_static_stylesheet_preserved_evaluation_report_with_counts(
    std::string_view source, zavel_syntax::StyleDialect dialect,
    reports::StaticStylesheetPreservedCounts preserved);

}  // namespace zavel_scss_eval::static_stylesheet::scss_evaluation
