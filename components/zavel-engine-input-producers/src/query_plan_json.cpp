/*
 * Writes the query plan summary as one JSON object, from a single field table that opens with the
 * shared record head.
 */
#include "zavel-engine-input-producers/src/query_plan.hpp"

#include "zavel-engine-input-producers/src/record_head_fields.hpp"

#include "json_record/src/record.hpp"

namespace engine_input_producers {

using json_record::field;
using Plan = QueryPlanSummaryV0;

// Both expression id lists are written in full although they hold the same ids, so either key can
// be read alone.
static constexpr auto PLAN = json_record::table<Plan>(
    fields::RECORD_HEAD_FIELDS<Plan>,
    field("expressionSemanticsIds", &Plan::expression_semantics_ids),
    field("sourceExpressionResolutionIds", &Plan::source_expression_resolution_ids),
    field("selectorUsageIds", &Plan::selector_usage_ids),
    field("totalQueryCount", &Plan::total_query_count));

void write_json(json_writer::JsonSink& sink, const QueryPlanSummaryV0& summary) {
  json_record::write_object(sink, summary, PLAN);
}

}  // namespace engine_input_producers
