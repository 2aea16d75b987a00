/*
 * Turns one stylesheet into a list of value records in two passes over shared tables.
 * Declarations, callables, includes and loop ranges are collected first, because they decide which
 * places are passed over. The first pass then resolves variable references and the second resolves
 * function calls, so variable records come before call records whatever their order in the source.
 * Both passes are given the same variable index. A collector that yields none ends the whole
 * summary, while a value without an answer still gets its record.
 */
#include "zavel-scss-eval/src/scss/scss_value_resolution.hpp"

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/scss/scss_calls.hpp"
#include "zavel-scss-eval/src/scss/scss_declarations.hpp"
#include "zavel-scss-eval/src/scss/scss_evaluation.hpp"
#include "zavel-scss-eval/src/scss/scss_loop_control_flow.hpp"
#include "zavel-scss-eval/src/scss/scss_variables.hpp"
#include "zavel-scss-eval/src/scss/scss_visibility.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/names.hpp"
#include "zavel-scss-eval/src/static_stylesheet/reports.hpp"
#include "zavel-scss-eval/src/static_stylesheet/value_resolution_model.hpp"
#include "zavel-scss-eval/src/value_eval/truthiness.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace zavel_scss_eval::static_stylesheet::scss_value_resolution {
namespace {

using declarations::StaticStylesheetByteRange;
using declarations::StaticStylesheetByteRangeSet;
using model::ZavelScssEvalStaticValueResolutionV0;
using zavel_parser::facts::ParsedVariableFactKind;
using zavel_syntax::StyleDialect;

// Each record starts with the full amount, so one lookup cannot starve the next. Following a
// reference costs one level: for `$b: $a`, a use of `$b` looks up `$b` with 128 and `$a` with 127.
constexpr uint64_t FUEL = model::STATIC_VALUE_RESOLUTION_FUEL_LIMIT;

template <class Items>
void append_spans(std::vector<StaticStylesheetByteRange>& out, const Items& items) {
  for (const auto& item : items) {
    out.push_back(
        {.start = static_cast<std::size_t>(item.start), .end = static_cast<std::size_t>(item.end)});
  }
}

// Whether `reference` names a content parameter of an include's `using`
// clause where that parameter is bound: in the clause or the content block.
bool is_content_parameter(std::span<const scss_calls::StaticScssMixinIncludeCall> includes,
                          const zavel_parser::facts::ParsedVariableFact& reference) {
  // Half-open, and a missing range holds nothing: a range from 10 to 20 takes references starting
  // at 10 or 19, but not at 20.
  const auto holds = [&reference](const std::optional<StaticStylesheetByteRange>& range) {
    return range && range->start <= reference.start && reference.start < range->end;
  };
  // Position and name must match within the same include; a name bound by one include stays an
  // ordinary variable in the content of another.
  return std::ranges::any_of(includes, [&](const auto& include) {
    return (holds(include.using_span) || holds(include.content_span)) &&
           std::ranges::any_of(include.content_parameters, [&](const std::string& parameter) {
             return names::static_scss_variable_names_equal(parameter, reference.name);
           });
  });
}

}  // namespace

std::optional<std::vector<ZavelScssEvalStaticValueResolutionV0>>
summarize_static_scss_value_resolution_values(
    std::string_view source, StyleDialect dialect,
    std::span<const zavel_parser::facts::ParsedVariableFact> facts,
    std::span<const scopes::StaticStylesheetScope> scopes,
    std::optional<bool> (*truthiness)(std::string_view)) {
  // `facts` and `scopes` must come from this same `source`, since their byte offsets are compared
  // with spans collected here and are used to cut text from it.
  const auto variables =
      declarations::collect_static_scss_variable_declarations(source, dialect, facts, scopes);
  if (!variables) return std::nullopt;
  const auto tokens = zavel_parser::parse::tokenize(source, dialect).tokens;
  const auto functions =
      scss_declarations::collect_static_scss_function_declarations(source, dialect, tokens);
  const auto mixins =
      scss_declarations::collect_static_scss_mixin_declarations(source, dialect, tokens);
  if (!functions || !mixins) return std::nullopt;

  std::vector<StaticStylesheetByteRange> callables;
  append_spans(callables, *functions);
  append_spans(callables, *mixins);
  const auto includes = scss_calls::collect_static_scss_mixin_include_calls_with_options(
      source, dialect, tokens, *mixins, true);
  if (!includes) return std::nullopt;
  // Copied, not moved, because the loop collector below still needs the callable spans by
  // themselves.
  std::vector<StaticStylesheetByteRange> skipped = callables;
  for (const auto& loop : scss_loop_control_flow::collect_static_scss_loop_candidate_ranges(
           source, dialect, tokens, callables)) {
    skipped.push_back(loop);
  }
  // The `$a` in `$b: $a` gets no record of its own; it is followed when a use of `$b` is resolved.
  for (const auto& variable : *variables) {
    skipped.insert(skipped.end(), variable.ranges.begin(), variable.ranges.end());
  }
  const StaticStylesheetByteRangeSet passed_over(std::move(skipped));

  const scss_visibility::StaticScssVariableIndex index(source, scopes, *variables);
  std::vector<ZavelScssEvalStaticValueResolutionV0> values;
  for (const auto& fact : facts) {
    if (fact.kind != ParsedVariableFactKind::ScssReference) continue;
    // In `m.$x` the byte before the reference is a dot, so it names a module member. The bounds
    // tests come first to keep the index inside `source`.
    if (fact.start > 0 && fact.start <= source.size() && source[fact.start - 1] == '.') continue;
    if (passed_over.contains(fact.start) || is_content_parameter(*includes, fact)) continue;
    // The set holds the chain of lookups now in progress, so each reference begins with an empty
    // one.
    scss_variables::StaticScssResolutionSet active;
    auto answer = scss_variables::resolve_static_scss_variable_abstract_value_at_position(
        index, fact.name, fact.start, active, FUEL);
    values.push_back(value_resolution_model::static_value_resolution_record(
        fact.name, fact.start, fact.end,
        value_resolution_model::static_value_resolution_source_text(source, fact.start, fact.end),
        std::move(answer)));
  }

  const auto calls = scss_calls::collect_static_scss_function_calls(source, tokens, *functions);
  if (!calls) return std::nullopt;
  const scss_evaluation::StaticScssEvaluationContext context{.functions = *functions,
                                                             .mixins = *mixins,
                                                             .variables = index,
                                                             .truthiness = truthiness,
                                                             .dialect = dialect};
  for (const auto& call : *calls) {
    // A call inside a body may depend on parameters, which have values only once the callable is
    // called. `passed_over` is not asked here, so this loop does not drop a call in a
    // declaration's value, as in `$a: f(1)`.
    if (scss_declarations::static_scss_position_is_in_function_body(*functions, call.start) ||
        scss_declarations::static_scss_position_is_in_mixin_body(*mixins, call.start)) {
      continue;
    }
    auto answer =
        scss_evaluation::resolve_static_scss_function_call_abstract_value(call, context, FUEL);
    values.push_back(value_resolution_model::static_value_resolution_record(
        "function:" + call.name, call.start, call.end,
        value_resolution_model::static_value_resolution_source_text(source, call.start, call.end),
        std::move(answer)));
  }
  return values;
}

std::optional<model::ZavelScssEvalStaticValueResolutionReportV0>
summarize_static_scss_stylesheet_value_resolution(std::string_view source, StyleDialect dialect) {
  const auto facts = zavel_parser::parse::collect_style_facts(source, dialect);
  // The local name may equal the namespace: lookup of a name before `::` ignores variables.
  const auto scopes = scopes::collect_static_stylesheet_scopes(source, dialect);
  if (!scopes) return std::nullopt;
  auto values = summarize_static_scss_value_resolution_values(
      source, dialect, facts.variables, *scopes,
      value_eval::truthiness::static_scss_literal_truthiness);
  if (!values) return std::nullopt;
  return reports::build_static_value_resolution_report(
      std::string(zavel_syntax::dialect_name(dialect)), std::move(*values));
}

}  // namespace zavel_scss_eval::static_stylesheet::scss_value_resolution
