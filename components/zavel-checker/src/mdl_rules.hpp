// The MDL family: a design system whose minimum description takes more bits
// than its budget is reported as rule 21.
//
// Invariants: a pure function; findings in candidate order; a candidate is
// reported only when its total is strictly above its budget, so equal values
// and any NaN report nothing.
#pragma once

#include "zavel-checker/src/evaluations.hpp"
#include "zavel-checker/src/inputs.hpp"

#include <vector>

namespace zavel_checker::mdl_rules {

std::vector<evaluations::ZavelCheckerMdlEvaluationV0>
evaluate_zavel_checker_mdl_rules(std::vector<inputs::ZavelCheckerMdlCandidateInputV0> candidates);

}  // namespace zavel_checker::mdl_rules
