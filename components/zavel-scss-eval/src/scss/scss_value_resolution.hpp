// What the static evaluator knows of every value an SCSS or indented-syntax
// stylesheet uses outside declarations and callable bodies: each variable
// reference and each call of an own `@function` resolved to an abstract
// value, a raw text or nothing, with the reason. A report only: nothing is
// changed.
//
// Invariants: a collector that cannot read the stylesheet makes the whole
// summary none; a single value never fails, it is reported raw or top with
// its reason. Every resolution gets fuel 128. Pure functions, any thread.
#pragma once

#include "zavel-parser/src/facts/records.hpp"
#include "zavel-scss-eval/src/static_stylesheet/model.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scopes.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::scss_value_resolution {

/// The report of `source` read in `dialect`, SCSS or Sass, under its
/// dialect text; conditions in function bodies are decided by their literal
/// truthiness. None for a stylesheet whose scopes do not close, and when a
/// collector refuses.
std::optional<model::ZavelScssEvalStaticValueResolutionReportV0>
summarize_static_scss_stylesheet_value_resolution(std::string_view source,
                                                  zavel_syntax::StyleDialect dialect);

/// The entries: the variable references outside declaration statements,
/// callable declarations and loops (module members, and a content parameter
/// inside its include's content, passed over), then the calls of own
/// functions outside callable bodies, named "function:" and the call's name.
/// `truthiness` decides conditions in function bodies.
std::optional<std::vector<model::ZavelScssEvalStaticValueResolutionV0>>
summarize_static_scss_value_resolution_values(
    std::string_view source, zavel_syntax::StyleDialect dialect,
    std::span<const zavel_parser::facts::ParsedVariableFact> facts,
    std::span<const scopes::StaticStylesheetScope> scopes,
    std::optional<bool> (*truthiness)(std::string_view));

}  // namespace zavel_scss_eval::static_stylesheet::scss_value_resolution
