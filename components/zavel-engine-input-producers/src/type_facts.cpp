/*
 * Counts the type facts in a single pass, gathering file paths as views into the input, which
 * outlives the call; only the number of distinct paths reaches the summary.
 */
#include "zavel-engine-input-producers/src/type_facts.hpp"

#include <set>
#include <string_view>

namespace engine_input_producers::type_facts {

TypeFactInputSummaryV0 summarize_type_fact_input(const EngineInputV2& input) {
  TypeFactInputSummaryV0 summary{.input_version = input.version,
                                 .type_fact_count = input.type_facts.size()};
  std::set<std::string_view> files;
  for (const TypeFactEntryV2Json& type_fact : input.type_facts) {
    const StringTypeFactsV2Json& facts = type_fact.facts;
    files.insert(type_fact.file_path);
    ++summary.by_kind[facts.kind];
    // A listed value counts each time it appears, in one fact or across several.
    if (facts.values) summary.finite_value_count += facts.values->size();
    if (facts.constraint_kind) ++summary.constrained_kinds[*facts.constraint_kind];
  }
  summary.distinct_fact_files = files.size();
  return summary;
}

}  // namespace engine_input_producers::type_facts
