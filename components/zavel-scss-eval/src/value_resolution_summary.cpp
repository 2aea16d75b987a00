/*
 * Builds a report with one record per variable or property reference of a stylesheet, giving the
 * value it resolves to. Plain CSS has no report, and dialects other than Less go to the SCSS
 * resolver. For Less, the parsed variable facts and the scopes are collected first, then a module
 * is built from them, and two passes over facts and tokens resolve the references against it. If
 * scopes, module or a reference's scope cannot be determined, the whole result is none, not a
 * partial list.
 */
#include "zavel-scss-eval/src/value_resolution_summary.hpp"

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/scss/scss_value_resolution.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/reports.hpp"
#include "zavel-scss-eval/src/static_stylesheet/value_resolution_model.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variable_references.hpp"

#include <string>
#include <utility>

namespace zavel_scss_eval::static_stylesheet::value_resolution_summary {
namespace {

using declarations::StaticStylesheetByteRangeSet;
using model::ZavelScssEvalStaticValueResolutionV0;
using zavel_parser::facts::ParsedVariableFactKind;
using zavel_syntax::StyleDialect;

constexpr uint64_t FUEL = model::STATIC_VALUE_RESOLUTION_FUEL_LIMIT;

}  // namespace

std::optional<std::vector<ZavelScssEvalStaticValueResolutionV0>>
summarize_static_less_value_resolution_values(
    std::string_view source, std::span<const zavel_parser::facts::ParsedVariableFact> facts,
    std::span<const scopes::StaticStylesheetScope> scopes,
    const less_services::StaticLessEvaluatorServices& less) {
  const auto module = less_services::collect_static_less_module(source, facts, scopes, less);
  // Without a module no reference can be resolved, so the caller gets none, which differs from an
  // empty list for a source without references.
  if (!module) return std::nullopt;
  // Property references are read inside ruleset calls too; variable
  // references there belong to the call.
  const StaticStylesheetByteRangeSet property_owned =
      StaticStylesheetByteRangeSet::of_less_declarations(module->variables)
          .joined(StaticStylesheetByteRangeSet(module->excluded));
  // Only the variable pass uses this wider set; the property pass keeps the narrower one, so a
  // property read inside a ruleset call still gets its record.
  const StaticStylesheetByteRangeSet variable_owned =
      property_owned.joined(StaticStylesheetByteRangeSet(module->ruleset_call_spans));
  const StaticStylesheetByteRangeSet in_mixin_call(module->mixin_call_spans);

  std::vector<ZavelScssEvalStaticValueResolutionV0> values;
  variable_references::ParenthesisDepthScanner depths(source);
  for (const auto& fact : facts) {
    if (fact.kind != ParsedVariableFactKind::LessReference) continue;
    // The label in a call such as .m(@a: 1) names a parameter and reads no variable, so it gets no
    // record. Ownership is decided by the start offset of the reference alone.
    if (variable_references::static_stylesheet_variable_reference_is_named_argument_label(
            source, fact.start, fact.end, depths) ||
        variable_owned.contains(fact.start)) {
      continue;
    }
    const auto scope = scopes::static_stylesheet_innermost_scope(scopes, fact.start);
    if (!scope) return std::nullopt;
    // A detached ruleset passed to a mixin is skipped; the same name outside a mixin call goes on
    // to be resolved.
    if (in_mixin_call.contains(fact.start) && less.static_less_value_is_detached_ruleset_reference(
                                                  fact.name, *scope, scopes, module->rulesets)) {
      continue;
    }
    // Every reference starts with the full fuel, so a costly one leaves the budget of the next
    // untouched.
    auto answer =
        less.resolve_static_less_variable_abstract_value_in_scope(fact.name, *scope, *module, FUEL);
    values.push_back(value_resolution_model::static_value_resolution_record(
        fact.name, fact.start, fact.end,
        value_resolution_model::static_value_resolution_source_text(source, fact.start, fact.end),
        std::move(answer)));
  }
  // Property references are found by token kind, not from the variable facts, so this pass walks
  // the module's tokens.
  for (const auto& token : module->tokens) {
    if (token.kind != zavel_syntax::SyntaxKind::LessPropertyVariableToken) continue;
    const std::size_t start = token.range.start;
    if (property_owned.contains(start)) continue;
    const auto scope = scopes::static_stylesheet_innermost_scope(scopes, start);
    if (!scope) return std::nullopt;
    const std::string text(token.text());
    auto answer =
        less.resolve_static_less_property_abstract_value_in_scope(text, *scope, *module, FUEL);
    // The token text serves as both name and source text.
    values.push_back(value_resolution_model::static_value_resolution_record(
        text, start, token.range.end, text, std::move(answer)));
  }
  // Variable records come first, then property records, so the list as a whole is not in source
  // order.
  return values;
}

std::optional<model::ZavelScssEvalStaticValueResolutionReportV0>
summarize_static_stylesheet_value_resolution(
    std::string_view source, StyleDialect dialect,
    const less_services::StaticLessEvaluatorServices& less) {
  if (dialect == StyleDialect::Css) return std::nullopt;
  // Every remaining dialect except Less takes this path, and the Less services are not used on it.
  if (dialect != StyleDialect::Less) {
    return scss_value_resolution::summarize_static_scss_stylesheet_value_resolution(source,
                                                                                    dialect);
  }
  const auto facts = zavel_parser::parse::collect_style_facts(source, dialect);
  const auto scopes = scopes::collect_static_stylesheet_scopes(source, dialect);
  if (!scopes) return std::nullopt;
  auto values =
      summarize_static_less_value_resolution_values(source, facts.variables, *scopes, less);
  if (!values) return std::nullopt;
  return reports::build_static_value_resolution_report(
      std::string(zavel_syntax::dialect_name(dialect)), std::move(*values));
}

std::optional<model::ZavelScssEvalStaticValueResolutionReportV0>
summarize_static_stylesheet_value_resolution(std::string_view source, StyleDialect dialect) {
  // The temporary services object lives until the call returns, long enough for the reference
  // parameter.
  return summarize_static_stylesheet_value_resolution(source, dialect,
                                                      less_services::StaticLessEvaluatorServices());
}

}  // namespace zavel_scss_eval::static_stylesheet::value_resolution_summary
