// What the static evaluator knows of every value a stylesheet uses outside
// declarations and callable bodies: each variable reference (and, in SCSS,
// each call of an own `@function`) resolved to an abstract value, a raw
// text or nothing, with the reason. A report only: nothing is changed.
//
// Invariants: a collector that cannot read the stylesheet makes the whole
// summary none; a single value never fails, it is reported raw or top with
// its reason. Every resolution gets fuel 128. Pure functions, any thread.
#pragma once

#include "zavel-parser/src/facts/records.hpp"
#include "zavel-scss-eval/src/less/less_services.hpp"
#include "zavel-scss-eval/src/static_stylesheet/model.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scopes.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::value_resolution_summary {

/// The report of `source` read in `dialect`, its dialect text "scss", "sass"
/// or "less" (an SCSS or Sass one as `scss_value_resolution` makes it);
/// none for CSS, for a stylesheet whose scopes do not close, and when a
/// summary refuses. `less` answers the Less-specific questions.
std::optional<model::ZavelScssEvalStaticValueResolutionReportV0>
summarize_static_stylesheet_value_resolution(std::string_view source,
                                             zavel_syntax::StyleDialect dialect);
std::optional<model::ZavelScssEvalStaticValueResolutionReportV0>
summarize_static_stylesheet_value_resolution(
    std::string_view source, zavel_syntax::StyleDialect dialect,
    const less_services::StaticLessEvaluatorServices& less);

/// The Less entries: the variable references outside declarations, mixin
/// declarations, detached rulesets and accessors (a ruleset passed to a
/// mixin call passed over), then the property references ("$name").
std::optional<std::vector<model::ZavelScssEvalStaticValueResolutionV0>>
summarize_static_less_value_resolution_values(
    std::string_view source, std::span<const zavel_parser::facts::ParsedVariableFact> facts,
    std::span<const scopes::StaticStylesheetScope> scopes,
    const less_services::StaticLessEvaluatorServices& less);

}  // namespace zavel_scss_eval::static_stylesheet::value_resolution_summary
