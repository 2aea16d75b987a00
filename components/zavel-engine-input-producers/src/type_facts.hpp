// The type facts of an engine input counted by kind, before any family reads
// them; and the counter record of constraint details that the
// expression-domain plan fills.
#pragma once

#include "zavel-engine-input-producers/src/engine_input.hpp"

#include <cstdint>
#include <map>
#include <string>

namespace json_writer {
class JsonSink;
}

namespace engine_input_producers {

/// Maps are keyed by the facts' texts in byte order.
struct TypeFactInputSummaryV0 {
  std::string input_version{};
  uint64_t type_fact_count = 0;
  uint64_t distinct_fact_files = 0;  // distinct file paths
  std::map<std::string, uint64_t> by_kind{};
  std::map<std::string, uint64_t> constrained_kinds{};  // facts without a constraint kind left out
  uint64_t finite_value_count = 0;                      // listed values, summed
  bool operator==(const TypeFactInputSummaryV0&) const = default;
};

/// How many facts give each constraint detail, and the sums of the lengths
/// and bounds they give.
struct ConstraintDetailCounts {
  uint64_t prefix_count = 0;
  uint64_t suffix_count = 0;
  uint64_t min_len_count = 0;
  uint64_t min_len_sum = 0;
  uint64_t max_len_count = 0;
  uint64_t max_len_sum = 0;
  uint64_t char_must_count = 0;
  uint64_t char_must_len_sum = 0;
  uint64_t char_may_count = 0;
  uint64_t char_may_len_sum = 0;
  uint64_t may_include_other_chars_count = 0;
  bool operator==(const ConstraintDetailCounts&) const = default;
};

void write_json(json_writer::JsonSink& sink, const TypeFactInputSummaryV0& summary);
void write_json(json_writer::JsonSink& sink, const ConstraintDetailCounts& counts);

}  // namespace engine_input_producers

namespace engine_input_producers::type_facts {

TypeFactInputSummaryV0 summarize_type_fact_input(const EngineInputV2& input);

}  // namespace engine_input_producers::type_facts
