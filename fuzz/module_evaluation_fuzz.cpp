// Fuzz target for whole-module evaluation of one SCSS or indented-syntax
// stylesheet, the pipeline with every step it runs and the value-resolution
// report of the record. The first byte picks the dialect; the rest is the
// text. Besides crashes, hangs and sanitizer reports, a finding is any break
// of what callers rely on:
//   - a record's native edit output is its evaluated CSS, byte for byte;
//   - its native edits are sorted, disjoint and inside the text, and
//     applied to the text they give that output;
//   - a record without native edits reports the text unchanged;
//   - the work is bounded per input byte: the evaluated text is no longer
//     than the source and the evaluation's output budget together;
//   - a source that parses without diagnostics evaluates to a text that
//     parses without diagnostics in the same dialect;
//   - evaluating the same text again gives the same answer.
//
// Build and run:
//   make fuzz-configure && ninja -C build-fuzz module-evaluation-fuzz
//   build-fuzz/fuzz/module-evaluation-fuzz build-fuzz/fuzz/module-evaluation-corpus \
//     fuzz/seeds/module_evaluation -max_len=16384 -timeout=10 -max_total_time=60 \
//     -artifact_prefix=build-fuzz/fuzz/
#include "invariants.hpp"

#include "zavel-scss-eval/src/module_evaluation.hpp"
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"
#include "zavel-scss-eval/src/static_stylesheet/output_budget.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

namespace stylesheet = zavel_scss_eval::static_stylesheet;
using zavel_syntax::StyleDialect;

constexpr const char* TARGET = "module-evaluation-fuzz";

void check_record(std::string_view text, StyleDialect dialect,
                  const stylesheet::model::ZavelScssEvalStaticStylesheetEvaluationV0& record) {
  if (record.evaluated_css.size() >
      text.size() + stylesheet::output_budget::evaluation_output_budget(text.size())) {
    zavel_fuzz::fail(TARGET, "the evaluated text is longer than the output budget allows");
  }
  zavel_fuzz::check_no_new_diagnostics(TARGET, text, record.evaluated_css, dialect);
  if (record.native_edit_output != record.evaluated_css) {
    zavel_fuzz::fail(TARGET, "the native edit output is not the evaluated CSS");
  }
  std::vector<stylesheet::edits::StaticStylesheetEvaluationEdit> edits;
  std::size_t previous_end = 0;
  for (const auto& edit : record.native_edits) {
    if (edit.start < previous_end || edit.start > edit.end || edit.end > text.size()) {
      zavel_fuzz::fail(TARGET, "native edits overlap, are out of order or leave the text");
    }
    previous_end = edit.end;
    edits.push_back({.replacement = edit.replacement,
                     .start = static_cast<std::size_t>(edit.start),
                     .end = static_cast<std::size_t>(edit.end)});
  }
  if (stylesheet::edits::apply_normalized_static_stylesheet_evaluation_edits(text, edits) !=
      record.native_edit_output) {
    zavel_fuzz::fail(TARGET, "the native edits do not give the native edit output");
  }
  if (edits.empty() && record.evaluated_css != text) {
    zavel_fuzz::fail(TARGET, "a record without edits changed the text");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const StyleDialect dialect = data[0] % 2 == 0 ? StyleDialect::Scss : StyleDialect::Sass;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto record =
      stylesheet::module_evaluation::derive_static_stylesheet_module_evaluation(text, dialect);
  if (record) check_record(text, dialect, *record);
  if (stylesheet::module_evaluation::derive_static_stylesheet_module_evaluation(text, dialect) !=
      record) {
    zavel_fuzz::fail(TARGET, "a second evaluation of the text answered differently");
  }
  return 0;
}
