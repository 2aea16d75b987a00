/*
 * Runs the planning steps for one query in a fixed order, each storing its result in the record
 * that later steps read: the normalized text feeds the resolution, whose profile id and support
 * flags feed the pass plan.
 */
#include "zavel-transform-target/src/lib.hpp"

namespace zavel_transform_target {

TransformTargetQueryPlanV0 plan_target_query(const planning::TransformPassRuntime& runtime,
                                             std::string_view query,
                                             const planning::TargetTransformOptionsV0& options) {
  TransformTargetQueryPlanV0 plan{.query = std::string(query),
                                  .normalized_query = planning::normalize_target_query(query)};
  plan.resolution = planning::target_feature_support_for_query(plan.normalized_query);
  plan.transform_plan = planning::plan_target_transforms(runtime, plan.resolution.profile_id,
                                                         plan.resolution.support, options);
  // Depends on the runtime alone, not on the query or the options.
  plan.native_stage2_coverage = coverage::summarize_native_stage2_coverage(runtime);
  return plan;
}

}  // namespace zavel_transform_target
