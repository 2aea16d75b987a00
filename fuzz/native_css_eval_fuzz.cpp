// Fuzz target for the native CSS evaluator on a CSS source, any bytes at
// all: the function surface, the if() decisions, the call evaluations and
// the static edit plan from the text and from its transform IR. Besides
// crashes, hangs and sanitizer reports, a finding is any break of what the
// plan's readers rely on:
//   - every plan's edits are sorted by start, pairwise disjoint (touching is
//     fine) and inside the text;
//   - its edited text is the source with those edits applied, and
//     "outputChanged" says whether it differs from the source;
//   - records come in token order, and only folds carry a value.
// The corpus directory starts with "if(" and "--f(" nested a hundred
// thousand deep (written at configure time), which must stay linear.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz native-css-eval-fuzz
//   build-fuzz/fuzz/native-css-eval-fuzz build-fuzz/fuzz/native-css-eval-corpus \
//     fuzz/seeds/native_css -max_len=1048576 -timeout=10 -max_total_time=600 \
//     -artifact_prefix=build-fuzz/fuzz/
#include "invariants.hpp"
#include "zavel-scss-eval/src/native_css/edit_plan.hpp"
#include "zavel-scss-eval/src/native_css/evaluator.hpp"
#include "zavel-scss-eval/src/native_css/functions.hpp"
#include "zavel-scss-eval/src/native_css/native_css.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace zavel_scss_eval::native_css;
using zavel_syntax::StyleDialect;

constexpr const char* TARGET = "native-css-eval-fuzz";

void check_plan(std::string_view source,
                const std::optional<ZavelScssEvalNativeCssStaticEditPlanV0>& plan) {
  if (!plan) return;
  std::string applied;
  std::size_t copied = 0;
  for (const auto& edit : plan->edits) {
    if (edit.start < copied || edit.end < edit.start || edit.end > source.size())
      zavel_fuzz::fail(TARGET, "a plan's edits are out of order, overlap or leave the text");
    applied.append(source.substr(copied, edit.start - copied)).append(edit.replacement);
    copied = edit.end;
  }
  applied.append(source.substr(copied));
  if (applied != plan->edited_css)
    zavel_fuzz::fail(TARGET, "the edited text is not the source with the edits applied");
  if (plan->output_changed != (plan->edited_css != source))
    zavel_fuzz::fail(TARGET, "\"outputChanged\" does not say whether the text changed");
}

template <class Records> void check_token_order(const Records& records) {
  for (std::size_t i = 1; i < records.size(); ++i) {
    if (records[i].source_span_start <= records[i - 1].source_span_start)
      zavel_fuzz::fail(TARGET, "records out of token order");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  const auto surface = functions::summarize_native_css_function_surface(source, StyleDialect::Css);
  if (!surface) zavel_fuzz::fail(TARGET, "a CSS text has no function surface");

  const auto decisions =
      evaluator::summarize_native_css_if_function_decisions(source, StyleDialect::Css);
  if (!decisions) zavel_fuzz::fail(TARGET, "a CSS text has no if() decisions");
  check_token_order(decisions->functions);
  for (const auto& decision : decisions->functions) {
    const bool folds =
        native_css_decision_for(decision.reason) == NativeCssDecisionV0::FoldToStaticValue;
    if (folds != decision.selected_value.has_value())
      zavel_fuzz::fail(TARGET, "an if() carries a value exactly when it does not fold");
  }

  const auto calls =
      evaluator::summarize_native_css_function_call_evaluations(source, StyleDialect::Css);
  if (!calls) zavel_fuzz::fail(TARGET, "a CSS text has no call evaluations");
  check_token_order(calls->calls);
  for (const auto& call : calls->calls) {
    const bool folds =
        native_css_decision_for(call.reason) == NativeCssDecisionV0::FoldToStaticValue;
    if (folds != call.evaluated_value.has_value())
      zavel_fuzz::fail(TARGET, "a call carries a value exactly when it does not fold");
  }

  check_plan(source, edit_plan::summarize_native_css_static_edit_plan(source, StyleDialect::Css));
  const auto ir = zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      source, StyleDialect::Css, TARGET);
  check_plan(source, edit_plan::summarize_native_css_static_edit_plan_from_transform_ir(
                         ir, StyleDialect::Css));
  return 0;
}
