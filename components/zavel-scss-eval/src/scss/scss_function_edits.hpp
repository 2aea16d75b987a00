// Folding the calls of a stylesheet's own `@function`s into their values:
// each top-level call outside callable bodies whose value is known becomes
// a value edit, and the declarations of the functions folded away (with the
// functions they call) are removed when nothing left calls them.
//
// Invariants: all or nothing: a call that answers raw or an unknown callee
// gives no result, one that answers top for another reason a result with
// `preserved_count` 1 and no edits, so the stylesheet keeps its calls.
// A call no declaration is in force for (before the function is declared)
// is a plain CSS call and stays. A declaration is removed only when no call
// left in the stylesheet reaches it. Pure functions apart from the
// context's memo; one thread per context.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-scss-eval/src/scss/scss_evaluation.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/reports.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::scss_function_edits {

/// The function folds of a stylesheet: the call edits in call order, then
/// the declaration removals; one replacement per folded call, named
/// "function:" and the call's name; `preserved_count` 1 when a call was left
/// for a reason that keeps every call, the lists then empty.
using StaticScssFunctionEvaluationEdits = reports::StaticStylesheetFoldEdits;

/// The edits folding the calls in `source` (whose tokens are `tokens`) of
/// the functions of `context`, outside callable bodies and the `excluded`
/// ranges. A call nested in the arguments of a folded call is part of its
/// fold. None when the calls cannot be read or a call cannot be folded.
std::optional<StaticScssFunctionEvaluationEdits> collect_static_scss_function_evaluation_edits(
    std::string_view source, std::span<const zavel_parser::lex::Token> tokens,
    const scss_evaluation::StaticScssEvaluationContext& context,
    std::span<const declarations::StaticStylesheetByteRange> excluded);

/// Adds to `used` (canonical names) every function of `functions` that a
/// used one calls in its returns, conditions or locals, until nothing new
/// is reached.
void extend_static_scss_used_function_dependencies(
    std::set<std::string, std::less<>>& used,
    std::span<const scss_declarations::StaticScssFunctionDeclaration> functions);

}  // namespace zavel_scss_eval::static_stylesheet::scss_function_edits
