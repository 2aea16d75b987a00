#include "zavel-engine-input-producers/src/query_plan.hpp"

#include "json_record/src/record.hpp"

#include <string_view>

namespace engine_input_producers {

using json_record::field;
using Plan = QueryPlanSummaryV0;

static constexpr auto PLAN = json_record::table<Plan>(
    json_record::constant("schemaVersion", std::string_view("0")),
    field("inputVersion", &Plan::input_version),
    field("expressionSemanticsIds", &Plan::expression_semantics_ids),
    field("sourceExpressionResolutionIds", &Plan::source_expression_resolution_ids),
    field("selectorUsageIds", &Plan::selector_usage_ids),
    field("totalQueryCount", &Plan::total_query_count));

void write_json(json_writer::JsonSink& sink, const QueryPlanSummaryV0& summary) {
  json_record::write_object(sink, summary, PLAN);
}

}  // namespace engine_input_producers
