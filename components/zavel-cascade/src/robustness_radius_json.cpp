/*
 * Writes one edit as a JSON object from a field table, with the kind first and then the one field
 * that identifies what the edit applies to.
 */
#include "zavel-cascade/src/robustness_radius.hpp"

#include "json_record/src/record.hpp"

namespace zavel_cascade::robustness_radius {

using Perturbation = GuardedCascadePerturbationV0;

// Both conditional fields ask this, one of them negated, so an object cannot hold both or lack
// both.
static bool is_condition_edit(const Perturbation& perturbation) {
  return perturbation.kind == GuardedCascadePerturbationKindV0::ToggleCondition;
}

// A condition edit names its atom, every other edit its declaration.
static constexpr auto PERTURBATION = json_record::table<Perturbation>(
    json_record::field("kind", &Perturbation::kind),
    json_record::when(is_condition_edit, json_record::field("atom", &Perturbation::atom)),
    json_record::when(
        [](const Perturbation& perturbation) { return !is_condition_edit(perturbation); },
        json_record::field("declarationId", &Perturbation::declaration_id)));

void write_json(json_writer::JsonSink& sink, const Perturbation& perturbation) {
  json_record::write_object(sink, perturbation, PERTURBATION);
}

}  // namespace zavel_cascade::robustness_radius
