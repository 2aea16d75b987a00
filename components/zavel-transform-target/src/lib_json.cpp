/*
 * Writes a query plan as one object. The members are split over two tables because the
 * resolution's keys are written between them, straight into the same object.
 */
#include "zavel-transform-target/src/lib.hpp"

#include "json_record/src/record.hpp"

namespace zavel_transform_target {

using json_record::field;

using QueryPlan = TransformTargetQueryPlanV0;
static constexpr auto QUERY = json_record::table<QueryPlan>(
    json_record::product_header("0", "zavel-transform-target.query-plan"),
    field("query", &QueryPlan::query), field("normalizedQuery", &QueryPlan::normalized_query));
static constexpr auto PLANS = json_record::table<QueryPlan>(
    field("transformPlan", &QueryPlan::transform_plan),
    field("nativeStage2Coverage", &QueryPlan::native_stage2_coverage));

void write_json(json_writer::JsonSink& sink, const TransformTargetQueryPlanV0& plan) {
  sink.begin_object();
  json_record::write_members(sink, plan, QUERY);
  // Adds keys to the open object, so it has to stay between the two tables' calls to keep the key
  // order.
  planning::write_json_members(sink, plan.resolution);
  json_record::write_members(sink, plan, PLANS);
  sink.end_object();
}

}  // namespace zavel_transform_target
