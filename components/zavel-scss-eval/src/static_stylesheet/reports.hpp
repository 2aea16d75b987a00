// What every evaluator step shares to report its result: the record of one
// folding step's edits, the builder of one resolved replacement, and the
// value-resolution report of a stylesheet.
//
// Invariant: pure functions, any thread; neither builder fails.
#pragma once

#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"
#include "zavel-scss-eval/src/static_stylesheet/model.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::reports {

/// What one folding step gives: its edits, one resolved replacement per
/// value it folded, and how many constructs it examined and left as
/// written.
struct StaticStylesheetFoldEdits {
  std::vector<edits::StaticStylesheetEvaluationEdit> edits{};
  std::vector<model::ZavelScssEvalResolvedReplacementV0> replacements{};
  uint64_t preserved_count = 0;
  bool operator==(const StaticStylesheetFoldEdits&) const = default;
};

/// The replacement of `name` at `start`..`end` by `text`, with the abstract
/// value of `text` and what it renders as: an empty text is bottom and
/// renders as the empty text, a text the CSS value canonicaliser refuses is
/// raw and renders as itself, trimmed.
model::ZavelScssEvalResolvedReplacementV0
resolved_replacement_value(std::string name, uint64_t start, uint64_t end, std::string text);

/// The report of `values`, kept in the given order, under `dialect`.
model::ZavelScssEvalStaticValueResolutionReportV0 build_static_value_resolution_report(
    std::string dialect, std::vector<model::ZavelScssEvalStaticValueResolutionV0> values);

}  // namespace zavel_scss_eval::static_stylesheet::reports
