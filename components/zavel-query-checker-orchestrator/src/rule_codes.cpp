/*
 * Turns the checker's catalogue into an ordered set, counts the emitted names that set lacks, and
 * copies names out for a gate's record.
 */
#include "zavel-query-checker-orchestrator/src/rule_codes.hpp"

#include "zavel-checker/src/rule_metadata.hpp"

namespace zavel_query_checker_orchestrator::rule_codes {

RuleCodeNameSet registered_rule_code_names() {
  const std::vector<std::string_view> names =
      zavel_checker::rule_metadata::list_zavel_checker_rule_code_names();
  return RuleCodeNameSet(names.begin(), names.end());
}

uint64_t count_unregistered_rule_code_names(const RuleCodeNameSet& emitted,
                                            const RuleCodeNameSet& registered) {
  uint64_t count = 0;
  // `emitted` is a set, so a name carried by three findings adds at most one.
  for (std::string_view name : emitted) count += registered.contains(name) ? 0 : 1;
  return count;
}

std::vector<std::string> owned_rule_code_names(const RuleCodeNameSet& names) {
  // Owned strings let a record outlive the findings the set views.
  return std::vector<std::string>(names.begin(), names.end());
}

}  // namespace zavel_query_checker_orchestrator::rule_codes
