/*
 * Reduces the module's selectors to a sorted set, projects the class value onto it and separately
 * lists the value's finite members, then lets three independent checks add at most one finding
 * each. The sort has to come first, since both the projection and the search for missing members
 * take the prepared list.
 */
#include "zavel-checker/src/m_tier_rules.hpp"

#include "zavel-abstract-value/src/domain.hpp"
#include "zavel-abstract-value/src/selector_projection.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace zavel_checker::m_tier_rules {

namespace {

namespace selector_projection = zavel_abstract_value::selector_projection;
using evaluations::ZavelCheckerRuleCodeV0;

// Without a finite enumeration the result is empty, which then means that nothing could be
// compared, not that every member was found. Otherwise the order and duplicates of `finite` carry
// over.
std::vector<std::string> missing_members(const std::optional<std::vector<std::string>>& finite,
                                         const std::vector<std::string>& sorted_universe) {
  std::vector<std::string> missing;
  if (!finite) {
    return missing;
  }
  for (const std::string& member : *finite) {
    if (!std::binary_search(sorted_universe.begin(), sorted_universe.end(), member)) {
      missing.push_back(member);
    }
  }
  return missing;
}

}  // namespace

std::vector<evaluations::ZavelCheckerMTierEvaluationV0>
evaluate_zavel_checker_m_tier_rules(inputs::ZavelCheckerMTierInputV0 input) {
  std::vector<std::string>& universe = input.selector_universe;
  // `universe` refers into the by-value parameter, so the caller's own list is not reordered.
  // `std::unique` drops only neighbouring duplicates, hence the sort before it: {b, a, b} becomes
  // {a, b}.
  std::sort(universe.begin(), universe.end());
  universe.erase(std::unique(universe.begin(), universe.end()), universe.end());

  const selector_projection::SelectorProjectionV0 projection =
      selector_projection::project_abstract_value_selectors(input.value, universe);
  const std::string_view certainty =
      selector_projection::selector_projection_certainty_name(projection.certainty);
  const std::optional<std::vector<std::string>> finite =
      zavel_abstract_value::domain::enumerate_finite_class_values(input.value);
  const std::vector<std::string> missing = missing_members(finite, universe);

  std::vector<evaluations::ZavelCheckerMTierEvaluationV0> findings;
  const auto emit = [&](ZavelCheckerRuleCodeV0 code, bool is_hint, std::string_view message) {
    findings.push_back(evaluations::m_tier_evaluation(code, is_hint, projection.selectors,
                                                      certainty, finite, missing, message));
  };
  // With universe {a, b} and finite members {a, c}, c is missing, so this rule and the last one
  // both fire even if the projection holds a.
  if (projection.selectors.empty() || !missing.empty()) {
    emit(ZavelCheckerRuleCodeV0::NoUnknownDynamicClass, false,
         "Dynamic class expression cannot be proven against known CSS Module selectors.");
  }
  if (projection.certainty != selector_projection::SelectorProjectionCertaintyV0::Exact) {
    emit(ZavelCheckerRuleCodeV0::NoImpreciseValue, true,
         "Class value domain is not exact; downstream rename/refactor should treat it as "
         "imprecise.");
  }
  if (!missing.empty()) {
    emit(ZavelCheckerRuleCodeV0::NoImpossibleSelector, false,
         "Finite dynamic class values include selectors that cannot match the target CSS Module.");
  }
  return findings;
}

}  // namespace zavel_checker::m_tier_rules
