// The GRN family: from the vertex states of the cascade's network view,
// rule 22 names the vertices that lose but stay eligible (a deep conflict)
// and rule 23 the inactive ones (unreachable rules).
//
// Invariants: a pure function of the vertex states; at most one finding per
// rule, rule 22 before rule 23, each naming its vertices in input order;
// applied and top vertices are never reported.
#pragma once

#include "zavel-checker/src/evaluations.hpp"
#include "zavel-checker/src/inputs.hpp"

#include <vector>

namespace zavel_checker::grn_rules {

std::vector<evaluations::ZavelCheckerGrnEvaluationV0>
evaluate_zavel_checker_grn_rules(inputs::ZavelCheckerGrnInputV0 input);

}  // namespace zavel_checker::grn_rules
