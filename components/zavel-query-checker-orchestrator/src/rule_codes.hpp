// What every gate asks of the checker's rule catalogue: the set of code names
// it registers, and which of the code names a family's findings carry it
// does not know. Code names are compared as exact byte strings, never through
// their JSON forms (three differ from their code names).
//
// Invariants: the catalogue is asked again on every call; the sets order
// names by bytes and view texts that the caller keeps alive (the catalogue's
// constants, or the findings the names were taken from).
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_query_checker_orchestrator::rule_codes {

/// The kind every gate but the product-diagnostic one reports.
inline constexpr std::string_view REGISTERED_RULE_GATE_KIND = "registered-rule-diagnostic-gate";

using RuleCodeNameSet = std::set<std::string_view, std::less<>>;

/// The distinct code names of `list_zavel_checker_rule_code_names`.
RuleCodeNameSet registered_rule_code_names();

/// Adds the `rule_code_name` of every finding of `evaluations` to `names`;
/// the set views the findings' texts.
template <class Evaluation>
void add_emitted_rule_code_names(RuleCodeNameSet& names,
                                 const std::vector<Evaluation>& evaluations) {
  for (const Evaluation& evaluation : evaluations) names.insert(evaluation.rule_code_name);
}

/// The names of `emitted` that `registered` does not hold.
uint64_t count_unregistered_rule_code_names(const RuleCodeNameSet& emitted,
                                            const RuleCodeNameSet& registered);

/// Copies of the names of `names`, ascending.
std::vector<std::string> owned_rule_code_names(const RuleCodeNameSet& names);

}  // namespace zavel_query_checker_orchestrator::rule_codes
