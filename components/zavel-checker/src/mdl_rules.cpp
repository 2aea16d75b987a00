/*
 * Walks the candidates once and turns each one over its budget into a finding that carries its
 * source and both bit counts.
 */
#include "zavel-checker/src/mdl_rules.hpp"

namespace zavel_checker::mdl_rules {

std::vector<evaluations::ZavelCheckerMdlEvaluationV0>
evaluate_zavel_checker_mdl_rules(std::vector<inputs::ZavelCheckerMdlCandidateInputV0> candidates) {
  std::vector<evaluations::ZavelCheckerMdlEvaluationV0> findings;
  for (const inputs::ZavelCheckerMdlCandidateInputV0& candidate : candidates) {
    // A total of 100 against a budget of 100 adds nothing; 100.5 does.
    if (candidate.total_bits > candidate.budget_bits) {
      findings.push_back(evaluations::mdl_evaluation(
          candidate.source_uri,
          "Design-system minimum-description length exceeds the configured budget.",
          candidate.total_bits, candidate.budget_bits));
    }
  }
  return findings;
}

}  // namespace zavel_checker::mdl_rules
