/*
 * Evaluates values and the stylesheet function calls in them to an abstract value and the text to
 * print. A value has its variables substituted, its known calls folded from left to right, and the
 * rest reduced; a call binds its arguments and evaluates the first return clause that applies,
 * which is again a value. As these steps recurse into each other, fuel bounds the depth and the
 * set of active functions detects cycles. Copies of the context share one memo of finished answers
 * and spent budgets. Failures come back as Top or Raw answers with a reason.
 */
#include "zavel-scss-eval/src/scss/scss_evaluation.hpp"

#include "zavel-abstract-value/src/property_value.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/scss/scss_callable_dependencies.hpp"
#include "zavel-scss-eval/src/scss/scss_loop_returns.hpp"
#include "zavel-scss-eval/src/static_stylesheet/names.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scss_argument_binding.hpp"
#include "zavel-scss-eval/src/static_stylesheet/tokens.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variable_references.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variables.hpp"
#include "zavel-scss-eval/src/value_eval.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>
#include <utility>
#include <variant>

namespace zavel_scss_eval::static_stylesheet::scss_evaluation {
namespace {

using model::StaticValueResolutionOutcome;
using model::StaticValueResolutionReason;
using scss_declarations::StaticScssFunctionDeclaration;
using value_resolution_model::raw_static_abstract_value;
using value_resolution_model::top_static_abstract_value;
using zavel_syntax::SyntaxKind;
using Value = zavel_abstract_value::AbstractCssValueV0;

std::string canonical_callable(std::string_view name) {
  return static_stylesheet::variables::canonical_scss_callable_name(name);
}

bool inside_callable_body(const StaticScssEvaluationContext& context, std::size_t position) {
  return scss_declarations::static_scss_position_is_in_function_body(context.functions, position) ||
         scss_declarations::static_scss_position_is_in_mixin_body(context.mixins, position);
}

// A Raw answer counts as text if it carries a rendering; only Top, or an answer without a
// rendering, stops an evaluation that needs text to go on.
bool has_text(const StaticStylesheetAbstractResolution& answer) {
  return answer.outcome != StaticValueResolutionOutcome::Top && answer.rendered_value.has_value();
}

// The stylesheet's variable `name` as a text at `offset` sees it: a body's
// text sees the root scope at the outermost call, any other text the scopes
// around it (the root past the end of the text). What it renders as is the
// value as sass prints it ("blue" stays "blue"), not the canonical text of
// its abstract value, since the rendering goes into the evaluated text.
StaticStylesheetAbstractResolution stylesheet_variable(std::string_view name, std::size_t offset,
                                                       uint64_t fuel,
                                                       const StaticScssEvaluationContext& context) {
  // For a call at 200 that runs a body at 40 to 90, a variable read at 60 is looked up in scope 0
  // as of position 200, so it has the value in force where the call stands.
  const bool in_body = inside_callable_body(context, offset);
  const std::size_t position = in_body ? context.site : offset;
  const std::size_t scope =
      in_body ? 0
              : scopes::static_stylesheet_innermost_scope(context.variables.scopes(), offset)
                    .value_or(0);
  scss_variables::StaticScssResolutionSet active;
  auto answer = scss_variables::resolve_static_scss_variable_abstract_value_in_scope(
      context.variables, name, scope, position, active, fuel);
  if (answer.outcome != StaticValueResolutionOutcome::Resolved) return answer;
  auto text = scss_variables::resolve_static_scss_variable_value_in_scope(context.variables, name,
                                                                          scope, position, active);
  // The abstract value alone is not enough: without a text there is nothing to put into the
  // surrounding value.
  if (!text) return top_static_abstract_value(StaticValueResolutionReason::UnsupportedDynamic);
  answer.rendered_value = std::move(*text);
  return answer;
}

// Sets one binding and replaces an earlier one of the same name. The map is passed and returned by
// value, so callers can move it through.
StaticScssBindings with_parameter(StaticScssBindings bindings, std::string name,
                                  std::string value) {
  bindings.insert_or_assign(std::move(name), std::move(value));
  return bindings;
}

// The answer of the first `@return` of `function` that applies.
StaticStylesheetAbstractResolution
evaluate_return_clauses(const StaticScssFunctionDeclaration& function,
                        const StaticScssBindings& bindings, uint64_t fuel,
                        const StaticScssEvaluationContext& context) {
  // Clauses are tried in the order in which they are stored. A clause that cannot be decided ends
  // the search with Top, since a later one may only answer when all earlier ones are known not to
  // apply.
  for (const auto& clause : function.return_clauses) {
    // A return inside a loop is handed to the loop replay. It either yields the value, stops
    // everything with a reason, or lets the next clause have its turn.
    if (!clause.loop_headers.empty()) {
      const auto replay = scss_loop_returns::resolve_static_scss_loop_return_clause(
          function, clause, bindings, fuel, context);
      using Kind = scss_loop_returns::StaticScssLoopReturnAnswer::Kind;
      if (replay.kind == Kind::Value) return replay.value;
      if (replay.kind == Kind::Stop) return top_static_abstract_value(replay.reason);
      continue;
    }
    // Locals are bound afresh for each clause from the parameter bindings, because which
    // assignments come before a clause depends on where it starts.
    auto locals = bind_static_scss_function_local_variables_before(function, bindings, clause.start,
                                                                   fuel, context);
    if (!locals) return locals.error();
    if (clause.condition) {
      const auto condition = resolve_static_scss_function_value_with_bindings(
          *clause.condition, *locals, clause.start, fuel, context);
      if (!has_text(condition)) return top_static_abstract_value(condition.reason);
      const std::optional<bool> truth = context.truthiness(*condition.rendered_value);
      // A condition whose truth cannot be told is not taken as false: that would skip a return
      // that might be the one that applies.
      if (!truth) return top_static_abstract_value(StaticValueResolutionReason::UnsupportedDynamic);
      if (!*truth) continue;
    }
    return resolve_static_scss_function_value_with_bindings(clause.expression, *locals,
                                                            clause.start, fuel, context);
  }
  // Reached when no clause applied, and also for a function without clauses.
  return top_static_abstract_value(StaticValueResolutionReason::UnsupportedDynamic);
}

// What the answer of `function`'s body depends on besides the stylesheet:
// its bindings, where the outermost call stands, the functions under
// evaluation and the fuel left.
std::string return_memo_key(const StaticScssFunctionDeclaration& function,
                            const StaticScssBindings& bindings, uint64_t fuel,
                            const StaticScssEvaluationContext& context) {
  // Fuel is part of the key because an answer cut short for lack of it must not serve a call that
  // has more left. The active functions are part of it because they decide whether an inner call
  // is a cycle.
  std::string key = std::to_string(function.start) + ' ' + std::to_string(context.site) + ' ' +
                    std::to_string(fuel);
  for (const std::string& active : context.active_functions) {
    key += '\0';
    key += active;
  }
  key += '\1';
  // The separators keep neighbouring texts apart: name "a" with value "bc" and name "ab" with
  // value "c" would otherwise give the same key.
  for (const auto& [name, value] : bindings) {
    key += name;
    key += '\0';
    key += value;
    key += '\0';
  }
  return key;
}

// Extends `bindings` with the locals that `in_range` accepts by their start offset, evaluating
// each with those bound before it. With "$b: $a + 1" after "$a: 2", `$b` sees the 2. The first
// local that cannot be settled ends the binding, and the error is the Top answer that callers
// return as it is.
template <class InRange>
tl::expected<StaticScssBindings, StaticStylesheetAbstractResolution>
bind_locals(const StaticScssFunctionDeclaration& function, const StaticScssBindings& bindings,
            std::size_t offset, uint64_t fuel, const StaticScssEvaluationContext& context,
            InRange in_range) {
  StaticScssBindings bound = bindings;
  for (const auto& local : function.local_variables) {
    if (!in_range(local.start)) continue;
    if (local.scope_start > offset || offset >= local.scope_end) {
      // An assignment in a nested block to a variable that already exists
      // changes that variable, when and if the block runs.
      if (bound.contains(local.name)) {
        return tl::make_unexpected(
            top_static_abstract_value(StaticValueResolutionReason::UnsupportedDynamic));
      }
      // The variable is new and its scope does not include `offset`, so code there cannot see it
      // and nothing has to be bound.
      continue;
    }
    // A local whose value calls its own function is reported as a cycle before anything is
    // evaluated. The test only looks at the text of the value.
    if (scss_callable_dependencies::static_scss_function_value_contains_callable_to(
            local.value, function.name)) {
      return tl::make_unexpected(top_static_abstract_value(StaticValueResolutionReason::Cycle));
    }
    // The local's own start is the offset, so variables and functions its value names are looked
    // up from where the assignment stands.
    auto answer = resolve_static_scss_function_value_with_bindings(local.value, bound, local.start,
                                                                   fuel, context);
    if (!has_text(answer)) {
      return tl::make_unexpected(top_static_abstract_value(answer.reason));
    }
    // A later assignment to the same name replaces the earlier value, as it would when the body
    // runs in order.
    bound.insert_or_assign(local.name, std::move(*answer.rendered_value));
  }
  return bound;
}

}  // namespace

// Adds to the shared output count and tells whether it is still within budget. The count is capped
// at one past the budget: with a budget of 100 and 90 spent, charging 30 stores 101 and gives
// false, and every later charge gives false too. `context.memo` must point to a memo.
bool charge_static_scss_evaluation_output(const StaticScssEvaluationContext& context,
                                          std::size_t bytes) {
  StaticScssEvaluationMemo& memo = *context.memo;
  memo.output_bytes = std::min(memo.output_bytes + bytes, memo.output_budget + 1);
  return memo.output_bytes <= memo.output_budget;
}

// Finds the declaration that a call at `position` means: the last one that ends at or before that
// place. With two declarations of one name ending at 50 and 120, a call at 80 gets the first and a
// call at 200 the second, while a call at 30 gets none. This relies on `context.functions` being
// in source order. The result points into that list and must not outlive it.
StaticScssCallee find_static_scss_function_in_force(const StaticScssEvaluationContext& context,
                                                    std::string_view name, std::size_t position) {
  const std::string wanted = canonical_callable(name);
  const bool in_body = inside_callable_body(context, position);
  // A body runs where its outermost call stands.
  const std::size_t place = in_body ? context.site : position;
  StaticScssCallee callee;
  std::size_t declared = 0;
  for (const StaticScssFunctionDeclaration& function : context.functions) {
    if (canonical_callable(function.name) != wanted) continue;
    ++declared;
    // Without a known position every declaration counts as in force, so the last one wins.
    if (function.end <= place || place == NO_STATIC_SCSS_POSITION) {
      callee = {.kind = StaticScssCallee::Kind::Found, .declaration = &function};
    }
  }
  // Inside a body a name declared more than once is not settled by position, so the answer is
  // `Ambiguous` even if one declaration was found.
  if (in_body && declared > 1) return {.kind = StaticScssCallee::Kind::Ambiguous};
  return callee;
}

// Entry point for a call that stands in the stylesheet itself. It starts with no active functions
// and makes the call's start the site, which every nested evaluation keeps; calls met during an
// evaluation must use the variant with the stack instead, or cycles would go unnoticed.
StaticStylesheetAbstractResolution
resolve_static_scss_function_call_abstract_value(const scss_calls::StaticScssFunctionCall& call,
                                                 const StaticScssEvaluationContext& context,
                                                 uint64_t fuel) {
  StaticScssEvaluationContext outer = context;
  outer.active_functions.clear();
  outer.site = call.start;
  return resolve_static_scss_function_call_abstract_value_with_stack(call, outer, fuel);
}

StaticStylesheetAbstractResolution resolve_static_scss_function_call_abstract_value_with_stack(
    const scss_calls::StaticScssFunctionCall& call, const StaticScssEvaluationContext& context,
    uint64_t fuel) {
  // Also guards the `fuel - 1` further down, which would wrap around to a huge value at zero.
  if (fuel == 0) return top_static_abstract_value(StaticValueResolutionReason::FuelExhausted);
  const StaticScssCallee callee =
      find_static_scss_function_in_force(context, call.name, call.start);
  if (callee.kind != StaticScssCallee::Kind::Found) {
    return top_static_abstract_value(StaticValueResolutionReason::UnresolvedReference);
  }
  const StaticScssFunctionDeclaration& function = *callee.declaration;
  // Catches direct recursion by position: the call is written in the body of the very function it
  // names.
  if (function.body_start <= call.start && call.start < function.body_end) {
    return top_static_abstract_value(StaticValueResolutionReason::Cycle);
  }
  std::string name = canonical_callable(function.name);
  // Catches recursion through other functions: when `f` calls `g` and `g` calls `f`, the second
  // `f` finds its name already active.
  if (context.active_functions.contains(name)) {
    return top_static_abstract_value(StaticValueResolutionReason::Cycle);
  }
  // A copy, so the callee is active only for its own defaults and body and the caller's set stays
  // as it was. The memo behind the pointer is still shared.
  StaticScssEvaluationContext nested = context;
  nested.active_functions.insert(std::move(name));

  const auto bound = scss_argument_binding::bind_static_scss_callable_arguments(function.parameters,
                                                                                call.arguments);
  if (!bound) {
    return raw_static_abstract_value(call.name, StaticValueResolutionReason::UnsupportedDynamic);
  }
  // An argument is evaluated where the call stands, before the callee runs
  // (so f(f(1)) is no cycle); a default inside the callee.
  std::set<std::string, std::less<>> passed;
  std::size_t positional = 0;
  // Works out which bound parameters come from the call rather than from a default. Positional
  // arguments take the parameters from left to right: for f($a, $b: 1) called as f(2), only the
  // first is marked as passed and the second is evaluated as a default.
  for (const auto& argument : call.arguments) {
    if (argument.name) {
      passed.insert(*argument.name);
    } else if (positional < function.parameters.size()) {
      passed.insert(function.parameters[positional++].name);
    }
  }
  StaticScssBindings bindings;
  for (const auto& [parameter, text] : *bound) {
    const bool is_argument = passed.contains(parameter);
    // Arguments get no bindings, since the variables of a value are substituted before its calls
    // are split. A default gets the parameters bound so far, so in f($a, $b: $a) the second can
    // take the value of the first.
    auto answer = resolve_static_scss_function_value_with_bindings(
        text, is_argument ? StaticScssBindings{} : bindings, call.start, fuel - 1,
        is_argument ? context : nested);
    if (!has_text(answer)) return top_static_abstract_value(answer.reason);
    bindings = with_parameter(std::move(bindings), parameter, std::move(*answer.rendered_value));
  }
  // The key uses the same reduced fuel and the same nested context as the evaluation below; any
  // difference would let one call read the answer of another.
  std::string key = return_memo_key(function, bindings, fuel - 1, nested);
  // A known answer is returned before the counters are touched, so repeated calls cost neither an
  // evaluation nor output budget.
  if (const auto known = context.memo->returns.find(key); known != context.memo->returns.end()) {
    return known->second;
  }
  // Once the evaluation has spent its function evaluations, or the text
  // they return has passed its output budget, every new one runs out of
  // fuel, and stays so.
  StaticStylesheetAbstractResolution answer =
      ++context.memo->function_evaluations > MAX_STATIC_SCSS_FUNCTION_EVALUATIONS
          ? top_static_abstract_value(StaticValueResolutionReason::FuelExhausted)
          : evaluate_return_clauses(function, bindings, fuel - 1, nested);
  // Charged once for each newly computed answer that has a text; an answer that goes over the
  // budget is replaced, not shortened.
  if (answer.rendered_value &&
      !charge_static_scss_evaluation_output(context, answer.rendered_value->size())) {
    answer = top_static_abstract_value(StaticValueResolutionReason::FuelExhausted);
  }
  // Failures are stored as well, so an identical call fails at once instead of being evaluated
  // again.
  context.memo->returns.emplace(std::move(key), answer);
  return answer;
}

// Replaces each variable reference in `text` by its value and passes the result on to the folding
// of calls. `offset` is where the value stands in the stylesheet and decides which variables and
// functions it sees.
StaticStylesheetAbstractResolution resolve_static_scss_function_value_with_bindings(
    std::string_view text, const StaticScssBindings& bindings, std::size_t offset, uint64_t fuel,
    const StaticScssEvaluationContext& context) {
  const auto references =
      variable_references::collect_static_stylesheet_variable_references_with_options(text, {});
  if (!references)
    return raw_static_abstract_value(text, StaticValueResolutionReason::UnsupportedDynamic);
  if (references->empty()) {
    return resolve_static_scss_known_function_calls_in_value(text, bindings, offset, fuel, context);
  }
  // Checked before substitution, because afterwards the division can no longer be told from a
  // written one: "$a/$b" may have become "10/2".
  if (scss_variables::static_scss_value_divides_variables(text)) {
    return raw_static_abstract_value(text, StaticValueResolutionReason::UnsupportedDynamic);
  }
  std::string substituted;
  std::size_t copied = 0;
  for (const auto& reference : *references) {
    // Parameters and locals shadow the stylesheet's variables: only a name without a binding is
    // looked up in the stylesheet.
    const auto bound = bindings.find(names::canonical_static_scss_variable_name(reference.name));
    StaticStylesheetAbstractResolution answer =
        bound != bindings.end() ? evaluate_static_scss_function_output_value(bound->second)
                                : stylesheet_variable(reference.name, offset, fuel, context);
    if (!answer.rendered_value) return top_static_abstract_value(answer.reason);
    // Copies the text between references and puts the values in between: for "a $x b" with `$x` as
    // "1px", it appends "a ", then "1px", and the copy after the loop adds " b". The references
    // must be in order and must not overlap.
    substituted.append(text.substr(copied, reference.start - copied));
    substituted += *answer.rendered_value;
    copied = reference.end;
    // Checked after every reference, so the text passes the cap by at most one step. The original
    // text is returned, not the partly substituted one.
    if (substituted.size() > scss_variables::MAX_STATIC_SCSS_RESOLVED_TEXT_BYTES) {
      return raw_static_abstract_value(text, StaticValueResolutionReason::UnsupportedDynamic);
    }
  }
  substituted.append(text.substr(copied));
  return resolve_static_scss_known_function_calls_in_value(substituted, bindings, offset, fuel,
                                                           context);
}

// Folds each call of a stylesheet function in `text` into the text it returns, then evaluates the
// result. Variables are expected to be substituted already. Calls side by side get the same fuel,
// so fuel limits how deep calls nest and not how many there are.
StaticStylesheetAbstractResolution resolve_static_scss_known_function_calls_in_value(
    std::string_view text, const StaticScssBindings& bindings, std::size_t offset, uint64_t fuel,
    const StaticScssEvaluationContext& context) {
  if (fuel == 0) return top_static_abstract_value(StaticValueResolutionReason::FuelExhausted);
  // Only a first filter by name; whether a declaration is in force at `offset` is asked for each
  // call below.
  std::set<std::string, std::less<>> known;
  for (const StaticScssFunctionDeclaration& function : context.functions) {
    known.insert(canonical_callable(function.name));
  }
  const auto tokens = zavel_parser::parse::tokenize(text, zavel_syntax::StyleDialect::Scss).tokens;
  std::string folded;
  std::size_t copied = 0;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    const auto& token = tokens[at];
    if (token.kind != SyntaxKind::Ident ||
        zavel_syntax::keyword::CssKeywordText(token.text()).equals("if") ||
        !known.contains(canonical_callable(token.text()))) {
      continue;
    }
    const std::size_t open = tokens::static_stylesheet_skip_trivia_tokens(tokens, at + 1);
    if (open >= tokens.size() || tokens[open].kind != SyntaxKind::LeftParen) continue;
    // Asks with the place of the whole value, because the token offsets here count from the start
    // of `text` and mean nothing in the stylesheet.
    const StaticScssCallee callee =
        find_static_scss_function_in_force(context, token.text(), offset);
    // A name no declaration is in force for is a plain CSS function here.
    if (callee.kind == StaticScssCallee::Kind::Missing) continue;
    if (callee.kind == StaticScssCallee::Kind::Ambiguous) {
      return top_static_abstract_value(StaticValueResolutionReason::UnresolvedReference);
    }
    const auto close = tokens::static_stylesheet_matching_token_index(
        tokens, open, SyntaxKind::LeftParen, SyntaxKind::RightParen);
    if (!close)
      return raw_static_abstract_value(text, StaticValueResolutionReason::UnsupportedDynamic);
    const std::size_t inside = tokens[open].range.end;
    auto arguments = scss_arguments::split_static_scss_function_arguments(
        text.substr(inside, tokens[*close].range.start - inside));
    if (!arguments)
      return raw_static_abstract_value(text, StaticValueResolutionReason::UnsupportedDynamic);
    // Found inside a value, the call stands where the value does.
    const scss_calls::StaticScssFunctionCall call{.name = std::string(token.text()),
                                                  .arguments = std::move(*arguments),
                                                  .start = offset,
                                                  .end = offset};
    // Each level of nesting costs two units, one here and one in the callee: a value read with
    // fuel 10 makes its calls with 9, and their bodies are evaluated with 8.
    auto answer =
        resolve_static_scss_function_call_abstract_value_with_stack(call, context, fuel - 1);
    // One call that stays raw keeps the whole value as written, so no half-folded mixture of
    // results and calls comes out.
    if (answer.outcome == StaticValueResolutionOutcome::Raw) {
      return raw_static_abstract_value(text, answer.reason);
    }
    if (!has_text(answer)) return top_static_abstract_value(answer.reason);
    folded.append(text.substr(copied, token.range.start - copied));
    folded += *answer.rendered_value;
    copied = tokens[*close].range.end;
    // Continues after the call; calls among its arguments were evaluated with it and must not be
    // folded a second time.
    at = *close;
    // Calls that each return several calls' worth of text grow a value
    // without end; past the cap it stays as written.
    if (folded.size() > scss_variables::MAX_STATIC_SCSS_RESOLVED_TEXT_BYTES) {
      return raw_static_abstract_value(text, StaticValueResolutionReason::UnsupportedDynamic);
    }
  }
  // No call was folded, as a folded one would have left `copied` at the end of its closing
  // parenthesis, which is past zero.
  if (copied == 0) {
    return evaluate_static_scss_function_output_value_with_context(text, bindings, offset, context);
  }
  folded.append(text.substr(copied));
  return evaluate_static_scss_function_output_value_with_context(folded, bindings, offset, context);
}

StaticStylesheetAbstractResolution evaluate_static_scss_function_output_value_with_context(
    std::string_view text, const StaticScssBindings& bindings, std::size_t offset,
    const StaticScssEvaluationContext& context) {
  const scss_variables::StaticScssFunctionMetadataContext metadata{
      .functions = context.functions, .mixins = context.mixins, .variables = context.variables};
  // Calls that ask about the stylesheet's functions, mixins and variables can only be answered
  // while that context is at hand, so they are rewritten before the plain evaluation. If nothing
  // is rewritten, the text goes on unchanged.
  if (const auto rewritten = scss_variables::reduce_static_scss_metadata_with_function_context(
          text, bindings, offset, metadata)) {
    return evaluate_static_scss_function_output_value(*rewritten);
  }
  return evaluate_static_scss_function_output_value(text);
}

StaticStylesheetAbstractResolution
evaluate_static_scss_function_output_value(std::string_view text) {
  // Blank text, text with statement or block characters, and text that uses "!" for anything but a
  // comparison is no plain value, and is kept raw without trying to reduce it.
  if (zavel_value_lattice::trim_white_space(text).empty() ||
      text.find_first_of(";{}") != std::string_view::npos ||
      !value_eval::static_scss_bang_usage_is_comparison_only(text)) {
    return raw_static_abstract_value(text, StaticValueResolutionReason::UnsupportedDynamic);
  }
  std::string reduced = value_eval::reduce_static_scss_value(std::string(text));
  // The abstract value is read from the reduced text, so it describes the same text that is
  // returned as the rendering.
  Value abstract = zavel_abstract_value::property_value::abstract_css_value_from_text(reduced);
  if (std::holds_alternative<Value::Raw>(abstract.shape)) {
    // A call still left after the reduction makes the answer raw with the text as it came in;
    // without one the reduced text is kept, and the outcome is Raw because only the abstract value
    // is unknown.
    if (scss_callable_dependencies::static_scss_function_value_contains_any_callable(reduced)) {
      return raw_static_abstract_value(text, StaticValueResolutionReason::UnsupportedDynamic);
    }
    return {.abstract_value = std::move(abstract),
            .rendered_value = std::move(reduced),
            .outcome = StaticValueResolutionOutcome::Raw,
            .reason = StaticValueResolutionReason::UnsupportedDynamic};
  }
  return {.abstract_value = std::move(abstract),
          .rendered_value = std::move(reduced),
          .outcome = StaticValueResolutionOutcome::Resolved,
          .reason = StaticValueResolutionReason::Resolved};
}

// Binds the locals that start before `offset`; an assignment at `offset` itself is not included.
tl::expected<StaticScssBindings, StaticStylesheetAbstractResolution>
bind_static_scss_function_local_variables_before(const StaticScssFunctionDeclaration& function,
                                                 const StaticScssBindings& bindings,
                                                 std::size_t offset, uint64_t fuel,
                                                 const StaticScssEvaluationContext& context) {
  return bind_locals(function, bindings, offset, fuel, context,
                     [offset](std::size_t start) { return start < offset; });
}

// Binds only the locals that start from `range_start` up to but not including `offset`: with 40
// and 80, one at 40 is bound, while those at 20 and 80 are not. Whatever was assigned before the
// range must already be in `bindings`.
tl::expected<StaticScssBindings, StaticStylesheetAbstractResolution>
bind_static_scss_function_local_variables_in_range(const StaticScssFunctionDeclaration& function,
                                                   const StaticScssBindings& bindings,
                                                   std::size_t range_start, std::size_t offset,
                                                   uint64_t fuel,
                                                   const StaticScssEvaluationContext& context) {
  return bind_locals(function, bindings, offset, fuel, context,
                     [&](std::size_t start) { return range_start <= start && start < offset; });
}

}  // namespace zavel_scss_eval::static_stylesheet::scss_evaluation
