// The queries an engine input asks, counted before any family answers them:
// one expression-semantics and one source-resolution query per class-name
// expression, one selector-usage query per canonical selector.
#pragma once

#include "zavel-engine-input-producers/src/engine_input.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace engine_input_producers {

/// Ids in input order, repeats kept: sources then their expressions in
/// document order; styles then their canonical selectors in document order.
struct QueryPlanSummaryV0 {
  std::string input_version{};
  std::vector<std::string> expression_semantics_ids{};
  std::vector<std::string> source_expression_resolution_ids{};  // the same list
  std::vector<std::string> selector_usage_ids{};                // canonical names
  uint64_t total_query_count = 0;
  bool operator==(const QueryPlanSummaryV0&) const = default;
};

void write_json(json_writer::JsonSink& sink, const QueryPlanSummaryV0& summary);

}  // namespace engine_input_producers

namespace engine_input_producers::query_plan {

QueryPlanSummaryV0 summarize_query_plan_input(const EngineInputV2& input);

}  // namespace engine_input_producers::query_plan
