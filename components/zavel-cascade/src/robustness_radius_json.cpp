#include "zavel-cascade/src/robustness_radius.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

namespace zavel_cascade::robustness_radius {

using json_writer::write_member;

void write_json(json_writer::JsonSink& sink, const GuardedCascadePerturbationV0& perturbation) {
  sink.begin_object();
  write_member(sink, "kind", guarded_cascade_perturbation_kind_name(perturbation.kind));
  if (perturbation.kind == GuardedCascadePerturbationKindV0::ToggleCondition) {
    write_member(sink, "atom", perturbation.atom);
  } else {
    write_member(sink, "declarationId", uint64_t{perturbation.declaration_id});
  }
  sink.end_object();
}

}  // namespace zavel_cascade::robustness_radius
