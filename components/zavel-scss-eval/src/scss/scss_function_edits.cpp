/*
 * Turns calls of the stylesheet's own functions into value edits in one pass over the calls by
 * start, then adds empty edits that delete the declarations no longer needed. Two name sets steer
 * the second half: `used` holds what the folded calls named, `kept` what the calls left in place
 * named. Both are closed over the functions they reach before they are compared, so that a helper
 * shared with a remaining call survives. A failure during the pass returns at once, and the edits
 * gathered so far go with it.
 */
#include "zavel-scss-eval/src/scss/scss_function_edits.hpp"

#include "zavel-scss-eval/src/scss/scss_callable_dependencies.hpp"
#include "zavel-scss-eval/src/scss/scss_calls.hpp"
#include "zavel-scss-eval/src/static_stylesheet/reports.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variables.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace zavel_scss_eval::static_stylesheet::scss_function_edits {
namespace {

using model::StaticValueResolutionOutcome;
using model::StaticValueResolutionReason;
using scss_calls::StaticScssFunctionCall;
using scss_declarations::StaticScssFunctionDeclaration;
using Names = std::set<std::string, std::less<>>;

// Declarations, calls and both name sets go through this one spelling; comparing a raw name with a
// set could miss its match.
std::string canonical_callable(std::string_view name) {
  return static_stylesheet::variables::canonical_scss_callable_name(name);
}

// The canonical names of the functions `call`'s arguments call.
void add_argument_callees(const StaticScssFunctionCall& call,
                          const std::unordered_set<std::string>& known, Names& names) {
  for (const auto& argument : call.arguments) {
    for (std::string& name :
         scss_callable_dependencies::static_scss_callable_names_in_value(argument.value, known)) {
      names.insert(std::move(name));
    }
  }
}

}  // namespace

std::optional<StaticScssFunctionEvaluationEdits> collect_static_scss_function_evaluation_edits(
    std::string_view source, std::span<const zavel_parser::lex::Token> tokens,
    const scss_evaluation::StaticScssEvaluationContext& context,
    std::span<const declarations::StaticStylesheetByteRange> excluded) {
  const auto calls =
      scss_calls::collect_static_scss_function_calls(source, tokens, context.functions);
  if (!calls) return std::nullopt;
  std::unordered_set<std::string> known;
  for (const StaticScssFunctionDeclaration& function : context.functions) {
    known.insert(canonical_callable(function.name));
  }
  StaticScssFunctionEvaluationEdits result;
  Names used;
  // The callees of the calls that stay, whose declarations must stay too.
  Names kept;
  const declarations::StaticStylesheetByteRangeSet skipped(
      std::vector(excluded.begin(), excluded.end()));
  // Calls come by start, so a call inside an earlier fold starts before the
  // end of the last one.
  std::size_t folded_end = 0;
  for (const StaticScssFunctionCall& call : *calls) {
    // A fold of bytes 10 to 30 sets `folded_end` to 30: a nested call at 14 is skipped, and one
    // starting at 30 is examined.
    if (call.start < folded_end) continue;  // part of an outer fold
    const bool in_function =
        scss_declarations::static_scss_position_is_in_function_body(context.functions, call.start);
    if (in_function ||
        scss_declarations::static_scss_position_is_in_mixin_body(context.mixins, call.start) ||
        skipped.contains(call.start) ||
        scss_evaluation::find_static_scss_function_in_force(context, call.name, call.start).kind !=
            scss_evaluation::StaticScssCallee::Kind::Found) {
      // A call in a function body goes with its function when that is
      // removed; the closure below keeps what such a function reaches.
      if (!in_function) kept.insert(canonical_callable(call.name));
      continue;
    }
    auto answer = scss_evaluation::resolve_static_scss_function_call_abstract_value(
        call, context, scss_evaluation::STATIC_SCSS_EVALUATION_FUEL);
    if (answer.outcome == StaticValueResolutionOutcome::Raw) return std::nullopt;
    if (answer.outcome == StaticValueResolutionOutcome::Top) {
      if (answer.reason == StaticValueResolutionReason::UnresolvedReference) return std::nullopt;
      // A new object, not `result`: the edits already gathered must not go out with a count that
      // says the calls stay.
      return StaticScssFunctionEvaluationEdits{.preserved_count = 1};
    }
    if (!answer.rendered_value || !scss_evaluation::charge_static_scss_evaluation_output(
                                      context, answer.rendered_value->size())) {
      return std::nullopt;
    }
    used.insert(canonical_callable(call.name));
    // Nested calls are skipped by the `folded_end` test, so their functions are recorded here or
    // their declarations would stay behind.
    add_argument_callees(call, known, used);
    // Built before the edit below, which moves the rendered value away.
    result.replacements.push_back(reports::resolved_replacement_value(
        "function:" + call.name, call.start, call.end, *answer.rendered_value));
    result.edits.push_back(
        {.replacement = std::move(*answer.rendered_value), .start = call.start, .end = call.end});
    folded_end = call.end;
  }
  extend_static_scss_used_function_dependencies(used, context.functions);
  // A function kept for a call that stays keeps what it calls.
  extend_static_scss_used_function_dependencies(kept, context.functions);
  for (const StaticScssFunctionDeclaration& function : context.functions) {
    const std::string name = canonical_callable(function.name);
    // If folded `a` and a remaining call both reach `b`, `b` is in both sets and stays while `a`
    // goes.
    if (used.contains(name) && !kept.contains(name)) {
      result.edits.push_back({.replacement = "", .start = function.start, .end = function.end});
    }
  }
  return result;
}

void extend_static_scss_used_function_dependencies(
    Names& used, std::span<const StaticScssFunctionDeclaration> functions) {
  std::unordered_set<std::string> known;
  for (const StaticScssFunctionDeclaration& function : functions) {
    known.insert(canonical_callable(function.name));
  }
  bool grew = true;
  // Declarations come in any order, so one pass may not do: listed as c, b, a, with a calling b
  // and b calling c, a start of {a} gains b, then c, and a third pass that adds nothing ends the
  // loop.
  while (grew) {
    grew = false;
    for (const StaticScssFunctionDeclaration& function : functions) {
      if (!used.contains(canonical_callable(function.name))) continue;
      const auto gather = [&](std::string_view text) {
        for (std::string& name :
             scss_callable_dependencies::static_scss_callable_names_in_value(text, known)) {
          // The insertion stands left of `||` so that it still runs once `grew` is true; a name
          // already present adds no growth, which lets recursive functions end.
          grew = used.insert(std::move(name)).second || grew;
        }
      };
      for (const auto& clause : function.return_clauses) {
        gather(clause.expression);
        if (clause.condition) gather(*clause.condition);
      }
      for (const auto& local : function.local_variables) gather(local.value);
    }
  }
}

}  // namespace zavel_scss_eval::static_stylesheet::scss_function_edits
