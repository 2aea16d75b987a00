// The module-evaluation lane: SCSS and Less are evaluated elsewhere, and
// their result reaches an execution as a module evaluation in its context.
// The lane decides whether the evaluator's native output may replace the
// source and builds that output; everything short of a clean, oracle-backed,
// byte-exact match leaves the source as it is.
//
// Invariant: pure functions; nothing fails, and the source is replaced only
// by text equal to the evaluation's "evaluatedCss".
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/lib.hpp"
#include "zavel-transform-passes/src/model.hpp"
#include "zavel-transform-passes/src/runtime/dispatch.hpp"

#include <string>
#include <string_view>

namespace zavel_transform_passes::runtime::module_evaluation {

using model::TransformExecutionContextV0;
using model::TransformModuleEvaluationV0;
using zavel_transform_cst::TransformPassKind;

/// The text an evaluation leaves and which of the two messages says so.
struct MaterializedModuleEvaluationV0 {
  std::string output{};
  std::string_view message{};
  bool operator==(const MaterializedModuleEvaluationV0&) const = default;
};

/// The evaluator's native output when it may stand for the evaluated CSS:
/// only an admissible evaluation (`may_consume_native_product_output`)
/// counts; its "nativeEditOutput" when present, else `source` rebuilt from
/// its "nativeEdits" (`native_edits::apply_native_edits`, so no edits
/// rebuild `source` itself), and then only when byte-equal to
/// "evaluatedCss" (`applied`). Every other case answers `source`
/// (`preserved`).
MaterializedModuleEvaluationV0 materialize_transform_module_evaluation_output(
    std::string_view source, const TransformModuleEvaluationV0& evaluation,
    std::string_view applied, std::string_view preserved);

/// Runs "scss-module-evaluate" or "less-module-evaluate" (`kind`) over
/// `source`: planned-only without effect on a dialect the evaluator does not
/// read, blocked when the context lacks its evaluation, else the
/// materialised output as the new text (applied when it differs from the
/// source) with a copy of the evaluation to carry over. Requires `kind` to
/// be one of the two.
dispatch::TransformPassDispatchResultV0
run_module_evaluation_lane(TransformPassKind kind, std::string_view pass_id,
                           std::string_view source, const TransformExecutionContextV0& context,
                           zavel_syntax::StyleDialect dialect);

}  // namespace zavel_transform_passes::runtime::module_evaluation
