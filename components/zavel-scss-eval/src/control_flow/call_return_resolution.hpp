// Evaluating the calls of the call-return IR of one source: every function
// call is stamped with the value its callee returns for the call's own
// argument texts, the callee's parameters bound, its first `@return` whose
// conditions hold taken (one inside loops joined over the loops' binding
// frames), and calls inside return and binding texts resolved recursively.
//
// Invariants: nothing fails; what cannot be decided is top, and a call
// whose callee has no return is not stamped. Recursion stops three ways: a
// call inside its own callee (a capped edge), a callee already on the call
// stack, and a call-graph depth past the cap. A callee is the declaration
// in force where its call stands. Pure functions, any thread.
#pragma once

#include "zavel-abstract-value/src/types.hpp"
#include "zavel-scss-eval/src/control_flow/call_resolution.hpp"
#include "zavel-scss-eval/src/control_flow/call_return_nodes.hpp"
#include "zavel-scss-eval/src/control_flow/lexical.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variables.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::control_flow::call_return_resolution {

/// What evaluating calls reads: the source's nodes, the depth of each
/// declaration's call chain, the declarations being evaluated (outermost
/// first) and the source's global variable declarations. Borrows all.
struct CallEvaluationContext {
  std::span<const call_return_nodes::ZavelScssEvalCallReturnNodeV0> nodes;
  const std::map<std::string, uint64_t, std::less<>>& call_stack_depths;
  std::vector<std::string> call_stack;
  std::span<const lexical::ScssGlobalVariableDeclaration> globals;
};

/// Sets the call-resolved return value of every function call of `nodes`
/// that an edge of `edges` leads to a function with returns: top for a
/// capped edge and for a call in a body whose callee's name is declared
/// twice, else what the callee returns for the call's arguments.
void stamp_call_resolved_return_values(
    std::vector<call_return_nodes::ZavelScssEvalCallReturnNodeV0>& nodes,
    std::span<const call_return_nodes::ZavelScssEvalCallReturnEdgeV0> edges,
    std::span<const lexical::ScssGlobalVariableDeclaration> globals);

/// What the function `declaration` returns for `arguments` under
/// `context`; none for a declaration that is no function or has no return,
/// top when the call cannot be decided.
std::optional<zavel_abstract_value::AbstractCssValueV0> call_resolved_return_value_for_call(
    const call_return_nodes::ZavelScssEvalCallReturnNodeV0& declaration,
    std::span<const call_return_nodes::ZavelScssEvalCallArgumentValueV0> arguments,
    const CallEvaluationContext& context);

/// The value of `text` under `bindings`: top when it calls `declaration_name`
/// or a variable has no value; calls of the source's functions replaced by
/// what they return; then the static value, in the source's context at
/// `position` when `with_context`.
zavel_abstract_value::AbstractCssValueV0
call_bound_return_value(std::string_view text,
                        const static_stylesheet::variables::ScssVariableBindings& bindings,
                        std::optional<std::string_view> declaration_name,
                        const CallEvaluationContext& context, bool with_context, uint64_t position);

/// Whether the condition `text` holds under `bindings` at `position`: true,
/// false, or none when unknown.
std::optional<bool>
call_bound_condition_truthiness(std::string_view text,
                                const static_stylesheet::variables::ScssVariableBindings& bindings,
                                uint64_t position, const CallEvaluationContext& context);

}  // namespace zavel_scss_eval::control_flow::call_return_resolution
