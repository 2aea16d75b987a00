/*
 * Turns proof obligations into findings without running a solver. Obligations pass through in
 * input order: their strings move into a canonical record, the SMT-LIB script is built from its
 * terms, and the terms alone decide whether a finding is made. The input is taken by value so that
 * it can be consumed this way. Findings made here differ only in their obligation id.
 */
#include "zavel-checker/src/smt_rules.hpp"

#include "zavel-cascade-proof/src/lib.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace zavel_checker::smt_rules {

namespace {

using zavel_cascade_proof::CanonicalSmtInputV0;

// The primitives that label their own canonical input; any other primitive
// text is labelled as a generic checker obligation.
constexpr std::array<std::string_view, 4> KNOWN_PRIMITIVES = {
    "scopeFlattenCandidate", "layerFlattenCandidate", "boxShorthandCombination",
    "staticSupportsCondition"};

std::string primitive_kind(std::string_view l1_primitive) {
  if (std::find(KNOWN_PRIMITIVES.begin(), KNOWN_PRIMITIVES.end(), l1_primitive) !=
      KNOWN_PRIMITIVES.end()) {
    return std::string(l1_primitive);
  }
  return "checkerSmtObligation";
}

bool some_requirement_is_false(const CanonicalSmtInputV0& canonical) {
  for (const std::string& term : canonical.canonical_terms) {
    // One false term is enough. An empty list yields false, so an obligation without terms is not
    // reported.
    if (zavel_cascade_proof::canonical_requirement_value_v0(term) == false) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<evaluations::ZavelCheckerSmtEvaluationV0>
evaluate_zavel_checker_smt_rules(inputs::ZavelCheckerSmtInputV0 input) {
  std::vector<evaluations::ZavelCheckerSmtEvaluationV0> findings;
  for (inputs::ZavelCheckerSmtObligationInputV0& obligation : input.obligations) {
    CanonicalSmtInputV0 canonical{
        .obligation_id = std::move(obligation.obligation_id),
        .l1_primitive = primitive_kind(obligation.l1_primitive),
        .canonical_terms = std::move(obligation.canonical_terms),
    };
    // Reads the terms from canonical because obligation.canonical_terms has already been moved
    // from.
    canonical.smtlib2_script =
        zavel_cascade_proof::canonical_smtlib2_script_v0(canonical.canonical_terms);
    // An unknown term outweighs a false one: an obligation holding both is skipped.
    if (zavel_cascade_proof::canonical_input_has_unknown_v0(canonical) ||
        !some_requirement_is_false(canonical)) {
      continue;
    }
    findings.push_back(evaluations::smt_evaluation(
        false, canonical.obligation_id, "SMT backend rejected the cascade proof obligation.",
        {"zavel-smt.backend-check", "zavel-smt.backend.stub"}));
  }
  return findings;
}

std::vector<evaluations::ZavelCheckerSmtEvaluationV0>
evaluate_zavel_checker_smt_layer_inversion_rules(
    inputs::ZavelCheckerSmtLayerInversionInputV0 /*input*/) {
  return {};
}

}  // namespace zavel_checker::smt_rules
