// A `@return` inside loops of a function body returns the value of the
// first iteration that reaches it with its condition true. The enclosing
// loops are replayed statically, outermost first, from their headers and
// the call's bindings, and the clause is tried iteration by iteration.
//
// Invariants: at most 64 frames over all enclosing loops together, an
// `@while` at most 63 passes, an `@for` at most 64 values; a loop that
// cannot be replayed stops the clause with a reason, never a guess. Pure
// functions, any thread.
#pragma once

#include "zavel-scss-eval/src/scss/scss_evaluation.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::scss_loop_returns {

/// What replaying a clause's loops found.
struct StaticScssLoopReturnAnswer {
  enum class Kind : uint8_t {
    Value,    // `value` is the clause's resolved expression
    NoMatch,  // no iteration reaches the clause with a true condition
    Stop,     // the replay cannot be decided; `reason` says why
  };
  Kind kind = Kind::NoMatch;
  value_resolution_model::StaticStylesheetAbstractResolution value{};
  model::StaticValueResolutionReason reason = model::StaticValueResolutionReason::Resolved;
  bool operator==(const StaticScssLoopReturnAnswer&) const = default;
};

/// `clause` of `function` (a clause with loop headers) under the call's
/// `bindings`.
StaticScssLoopReturnAnswer resolve_static_scss_loop_return_clause(
    const scss_declarations::StaticScssFunctionDeclaration& function,
    const scss_return_clauses::StaticScssFunctionReturnClause& clause,
    const scss_evaluation::StaticScssBindings& bindings, uint64_t fuel,
    const scss_evaluation::StaticScssEvaluationContext& context);

/// The `@for` bound `text` resolved under `bindings` at `offset` and read
/// as a signed 32-bit decimal integer; none for anything else ("3px").
std::optional<int32_t> parse_static_scss_for_loop_bound(
    std::string_view text, const scss_evaluation::StaticScssBindings& bindings, uint64_t fuel,
    const scss_evaluation::StaticScssEvaluationContext& context, std::size_t offset);

}  // namespace zavel_scss_eval::static_stylesheet::scss_loop_returns
