/*
 * Converts the input's vertices into the cascade engine's own vertex records, lets the engine
 * count them per state, and builds a finding for a state only when its count is above zero. The
 * counts act as gates and nothing more: the ids in a finding come from a second pass over the same
 * converted list. That list must therefore stay unchanged between the projection and the last
 * finding.
 */
#include "zavel-checker/src/grn_rules.hpp"

#include "zavel-cascade/src/grn.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace zavel_checker::grn_rules {

namespace {

using inputs::ZavelCheckerGrnVertexStateKindV0;
using zavel_cascade::grn::GrnVertexState;
using zavel_cascade::grn::GrnVertexStateV0;

GrnVertexState projected_state(ZavelCheckerGrnVertexStateKindV0 state) {
  switch (state) {
  case ZavelCheckerGrnVertexStateKindV0::Applied:
    return GrnVertexState::Applied;
  case ZavelCheckerGrnVertexStateKindV0::LosingButEligible:
    return GrnVertexState::LosingEligible;
  case ZavelCheckerGrnVertexStateKindV0::Inactive:
    return GrnVertexState::Inactive;
  case ZavelCheckerGrnVertexStateKindV0::Top:
    return GrnVertexState::Top;
  }
  // Reached only by a value that matches no enumerator, which a cast can produce. It becomes Top,
  // a state that leads to no finding below.
  return GrnVertexState::Top;
}

// Input order and repeated ids are kept. For the states Inactive, Applied, Inactive, a query for
// Inactive returns the first and third ids.
std::vector<std::string> ids_in_state(std::span<const GrnVertexStateV0> vertices,
                                      GrnVertexState state) {
  std::vector<std::string> ids;
  for (const GrnVertexStateV0& vertex : vertices) {
    if (vertex.state == static_cast<uint8_t>(state)) {
      ids.push_back(vertex.vertex_id);
    }
  }
  return ids;
}

}  // namespace

std::vector<evaluations::ZavelCheckerGrnEvaluationV0>
evaluate_zavel_checker_grn_rules(inputs::ZavelCheckerGrnInputV0 input) {
  std::vector<GrnVertexStateV0> vertices;
  vertices.reserve(input.vertices.size());
  for (inputs::ZavelCheckerGrnVertexStateInputV0& vertex : input.vertices) {
    // The strings are moved out, so input.vertices must not be read after this loop. The property
    // travels in the record's detail field.
    vertices.push_back({.vertex_id = std::move(vertex.vertex_id),
                        .selector = std::move(vertex.selector),
                        .detail = std::move(vertex.property),
                        .state = static_cast<uint8_t>(projected_state(vertex.state))});
  }
  const auto counts = zavel_cascade::grn::project_grn_outcome(vertices).mode_distribution;

  std::vector<evaluations::ZavelCheckerGrnEvaluationV0> findings;
  if (counts.losing_eligible_count > 0) {
    findings.push_back(evaluations::grn_evaluation(
        evaluations::ZavelCheckerRuleCodeV0::CascadeDeepConflict, false,
        ids_in_state(vertices, GrnVertexState::LosingEligible),
        "GRN cascade projection found losing-but-eligible vertices in a stable conflict basin."));
  }
  if (counts.inactive_count > 0) {
    findings.push_back(evaluations::grn_evaluation(
        evaluations::ZavelCheckerRuleCodeV0::CascadeUnreachableRule, true,
        ids_in_state(vertices, GrnVertexState::Inactive),
        "GRN cascade projection found inactive vertices that remain unreachable in the current "
        "basin."));
  }
  return findings;
}

}  // namespace zavel_checker::grn_rules
