// The SMT family: a cascade proof obligation that one of its requirement
// terms refutes is reported as rule 24. The backend is a stub: no solver runs,
// and the verdict depends only on the requirement terms. The layer-inversion
// entry accepts its input and reports nothing.
//
// Invariants: pure functions of their input; findings in obligation order,
// at most one per obligation; an obligation holding an "unknown:" term is
// never reported.
#pragma once

#include "zavel-checker/src/evaluations.hpp"
#include "zavel-checker/src/inputs.hpp"

#include <vector>

namespace zavel_checker::smt_rules {

std::vector<evaluations::ZavelCheckerSmtEvaluationV0>
evaluate_zavel_checker_smt_rules(inputs::ZavelCheckerSmtInputV0 input);

/// Always empty: layer inversions are not judged by this family.
std::vector<evaluations::ZavelCheckerSmtEvaluationV0>
evaluate_zavel_checker_smt_layer_inversion_rules(
    inputs::ZavelCheckerSmtLayerInversionInputV0 input);

}  // namespace zavel_checker::smt_rules
