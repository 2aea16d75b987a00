// The M-tier family: one dynamic class expression checked against the
// selectors of its CSS Module. Rule 0 when the value cannot be tied to known
// selectors, rule 1 when its domain is not exact, rule 2 when some of its
// finite members name no selector of the module.
//
// Invariants: a pure function; the selector universe is a set (order and
// duplicates do not matter); findings in rule order, each carrying the same
// projection, finite members and missing members.
#pragma once

#include "zavel-checker/src/evaluations.hpp"
#include "zavel-checker/src/inputs.hpp"

#include <vector>

namespace zavel_checker::m_tier_rules {

std::vector<evaluations::ZavelCheckerMTierEvaluationV0>
evaluate_zavel_checker_m_tier_rules(inputs::ZavelCheckerMTierInputV0 input);

}  // namespace zavel_checker::m_tier_rules
