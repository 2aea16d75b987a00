// What every evaluator step shares to report its result: the record of one
// folding step's edits, the builder of one resolved replacement, the
// value-resolution report of a stylesheet, and the builders of the
// evaluation record a whole-stylesheet evaluation ends in.
//
// Invariants: pure functions, any thread. The replacement and report
// builders never fail. An evaluation record exists only when the value
// oracle finds every declaration value of the evaluated CSS preserved and
// the edits normalize (each evaluator summarizes the stylesheet's value
// resolution by its own dialect's rules beforehand); its native edit output
// is always rebuilt from the edits, never copied from the evaluated CSS, so
// that the record can say whether they agree.
#pragma once

#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"
#include "zavel-scss-eval/src/static_stylesheet/model.hpp"

#include "zavel-syntax/src/lib.hpp"

#include <cstdint>
#include <optional>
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

/// What an evaluation left as written, in the order of the record's keys.
struct StaticStylesheetPreservedCounts {
  uint64_t dynamic_branches = 0;
  uint64_t dynamic_loops = 0;
  uint64_t raw_calls = 0;
  uint64_t raw_includes = 0;
  uint64_t dynamic_interpolations = 0;
  bool operator==(const StaticStylesheetPreservedCounts&) const = default;
};

/// How `@if` selection decided its branches: how many branch conditions
/// the value analysis decided, and two counters the module pipeline fills
/// from its own contextual decisions.
struct StaticScssControlFlowCounters {
  uint64_t value_truthiness_count = 0;
  uint64_t contextual_fallback_count = 0;
  uint64_t contextual_conflict_count = 0;
  StaticScssControlFlowCounters& operator+=(const StaticScssControlFlowCounters& other) {
    value_truthiness_count += other.value_truthiness_count;
    contextual_fallback_count += other.contextual_fallback_count;
    contextual_conflict_count += other.contextual_conflict_count;
    return *this;
  }
  bool operator==(const StaticScssControlFlowCounters&) const = default;
};

/// The evaluation record of `source` (read in `dialect`, whose evaluator it
/// names) evaluated into `evaluated_css` by `edits`, with `replacements`
/// and `value_resolution`. Each native edit is a value replacement when the
/// first replacement of its range has its text (or rendered value), else a
/// structural removal or replacement. None when the oracle finds a
/// declaration value of `evaluated_css` not preserved, or the edits overlap
/// or leave the text.
std::optional<model::ZavelScssEvalStaticStylesheetEvaluationV0>
build_static_stylesheet_evaluation_report_with_value_resolution(
    std::string_view source, zavel_syntax::StyleDialect dialect, std::string evaluated_css,
    std::vector<edits::StaticStylesheetEvaluationEdit> edits,
    std::vector<model::ZavelScssEvalResolvedReplacementV0> replacements,
    model::ZavelScssEvalStaticValueResolutionReportV0 value_resolution,
    StaticStylesheetPreservedCounts preserved, StaticScssControlFlowCounters counters);

}  // namespace zavel_scss_eval::static_stylesheet::reports
