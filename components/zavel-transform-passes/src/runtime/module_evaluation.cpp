/*
 * Checks an evaluator's output against the source and turns the outcome into a dispatch result.
 * The lane first picks the profile, the accepted dialects and the context's evaluation from the
 * pass kind, and returns early when the dialect does not fit or the evaluation is absent.
 * Otherwise the materialiser chooses between the evaluator's text and the source, and the lane
 * counts a change by comparing that text with the source.
 */
#include "zavel-transform-passes/src/runtime/module_evaluation.hpp"

#include "zavel-transform-passes/src/runtime/native_edits.hpp"

#include <cassert>
#include <optional>

namespace zavel_transform_passes::runtime::module_evaluation {
namespace {

using model::TransformEvaluatorProfileV0;
using zavel_syntax::StyleDialect;

/// What the lane knows of one evaluator.
struct EvaluatorProfile {
  TransformEvaluatorProfileV0 profile;
  // Used for both early returns of the lane, the wrong dialect and the absent evaluation; only the
  // draft's status and reason tell them apart.
  std::string_view missing;
  std::string_view applied;
  std::string_view preserved;
};

constexpr EvaluatorProfile SCSS{
    TransformEvaluatorProfileV0::Scss, "requires explicit SCSS evaluator output before mutation",
    "applied explicit SCSS module evaluation native edit output from the evaluator boundary",
    "preserved SCSS source because native evaluator edits did not match the oracle boundary"};
constexpr EvaluatorProfile LESS{
    TransformEvaluatorProfileV0::Less, "requires explicit Less evaluator output before mutation",
    "applied explicit Less module evaluation native edit output from the evaluator boundary",
    "preserved Less source because native evaluator edits did not match the oracle boundary"};

}  // namespace

MaterializedModuleEvaluationV0 materialize_transform_module_evaluation_output(
    std::string_view source, const TransformModuleEvaluationV0& evaluation,
    std::string_view applied, std::string_view preserved) {
  const MaterializedModuleEvaluationV0 unchanged{std::string(source), preserved};
  if (!evaluation.may_consume_native_product_output()) return unchanged;
  if (evaluation.native_edit_output) {
    // A whole output that differs from the evaluated CSS ends the matter: the edit list is not
    // tried as a second chance.
    if (*evaluation.native_edit_output != evaluation.evaluated_css) return unchanged;
    return {*evaluation.native_edit_output, applied};
  }
  // No edits leave the source itself, which stands when it is what the
  // evaluator made of it.
  std::optional<std::string> rebuilt =
      native_edits::apply_native_edits(source, evaluation.native_edits);
  // Both an edit list that cannot apply and a rebuilt text that differs end here. For example,
  // replacing bytes 2 to 5 of a 10-byte source with one byte gives 8 bytes, which must equal the
  // evaluated CSS byte for byte.
  if (!rebuilt || *rebuilt != evaluation.evaluated_css) return unchanged;
  return {std::move(*rebuilt), applied};
}

dispatch::TransformPassDispatchResultV0
run_module_evaluation_lane(TransformPassKind kind, std::string_view pass_id,
                           std::string_view source, const TransformExecutionContextV0& context,
                           StyleDialect dialect) {
  assert((kind == TransformPassKind::ScssModuleEvaluate ||
          kind == TransformPassKind::LessModuleEvaluate) &&
         "the module-evaluation lane runs the two evaluation passes only");
  // Everything below branches on this flag alone, so any other kind would run as Less where
  // assertions are compiled out.
  const bool scss = kind == TransformPassKind::ScssModuleEvaluate;
  const EvaluatorProfile& profile = scss ? SCSS : LESS;
  const bool applies = scss ? dialect == StyleDialect::Scss || dialect == StyleDialect::Sass
                            : dialect == StyleDialect::Less;
  const std::optional<TransformModuleEvaluationV0>& evaluation =
      scss ? context.scss_module_evaluation : context.less_module_evaluation;
  dispatch::TransformPassDispatchResultV0 result;
  if (!applies) {
    result.draft = dispatch::unchanged_draft(
        pass_id, profile.missing, source.size(),
        {model::TransformNoChangeReasonV0::ProfileNotApplicable{profile.profile}},
        model::TransformPassRuntimeStatus::PlannedOnly);
    return result;
  }
  if (!evaluation) {
    result.draft = dispatch::blocked_draft(
        pass_id, profile.missing, source.size(),
        {model::TransformBlockedReasonV0::MissingPrecondition{
            {model::TransformPreconditionV0::EvaluatorOutput{profile.profile}}}});
    return result;
  }
  MaterializedModuleEvaluationV0 materialized = materialize_transform_module_evaluation_output(
      source, *evaluation, profile.applied, profile.preserved);
  // Compared by text, not by message: an accepted evaluation that equals the source carries the
  // applied message but counts 0 changes.
  const bool changed = materialized.output != source;
  result.draft = dispatch::counted_draft(pass_id, materialized.message, source.size(),
                                         materialized.output.size(), changed ? 1 : 0);
  // Moved only after the comparison and the size above have read the output.
  result.text = std::move(materialized.output);
  // Set even when the output was refused and the source kept.
  result.module_evaluation = *evaluation;
  return result;
}

}  // namespace zavel_transform_passes::runtime::module_evaluation
