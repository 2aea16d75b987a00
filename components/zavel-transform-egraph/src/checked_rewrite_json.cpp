/*
 * Writes two record types, a rewrite plan and the execution record of one pass, as JSON objects.
 * Each type has a constexpr table that pairs JSON keys with member pointers, and its write_json
 * overload hands the sink, the record and that table to json_record::write_object. Nothing is kept
 * between calls.
 */
#include "zavel-transform-egraph/src/checked_rewrite.hpp"

#include "json_record/src/record.hpp"

namespace zavel_transform_egraph::checked_rewrite {

using json_record::constant;
using json_record::field;
using json_writer::JsonSink;

using Plan = TransformEgraphPlanV0;
// The keys are literals separate from the C++ names, so renaming a member leaves the JSON as it
// is, while editing a literal changes it.
static constexpr auto PLAN = json_record::table<Plan>(
    json_record::product_header("0", "zavel-transform-egraph.plan"),
    field("requestedPassIds", &Plan::requested_pass_ids),
    field("plannedPassIds", &Plan::planned_pass_ids), field("passPlan", &Plan::pass_plan));

void write_json(JsonSink& sink, const TransformEgraphPlanV0& plan) {
  json_record::write_object(sink, plan, PLAN);
}

using Execution = EgraphRewriteExecutionV0;
// "engine" is a constant entry with no member behind it, so its value is the same for every
// execution.
static constexpr auto EXECUTION = json_record::table<Execution>(
    json_record::product_header("0", "zavel-transform-egraph.execution"),
    field("passId", &Execution::pass_id), field("accepted", &Execution::accepted),
    field("blockedReason", &Execution::blocked_reason), field("before", &Execution::before),
    field("after", &Execution::after), field("expectedAfter", &Execution::expected_after),
    field("afterMatchesCandidate", &Execution::after_matches_candidate),
    constant("engine", std::string_view("egraph")),
    field("iterationLimit", &Execution::iteration_limit),
    field("iterationCount", &Execution::iteration_count),
    field("eclassCount", &Execution::eclass_count), field("enodeCount", &Execution::enode_count));

void write_json(JsonSink& sink, const EgraphRewriteExecutionV0& execution) {
  json_record::write_object(sink, execution, EXECUTION);
}

}  // namespace zavel_transform_egraph::checked_rewrite
