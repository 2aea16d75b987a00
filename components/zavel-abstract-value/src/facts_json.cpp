#include "zavel-abstract-value/src/facts.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

namespace zavel_abstract_value::facts {

using json_writer::JsonSink;
using json_writer::write_member;

void write_json(JsonSink& sink, const ReducedClassValueDerivationStepV0& step) {
  sink.begin_object();
  write_member(sink, "operation", step.operation);
  if (step.input_kind) write_member(sink, "inputKind", class_value_kind_label(*step.input_kind));
  if (step.refinement_kind) {
    write_member(sink, "refinementKind", class_value_kind_label(*step.refinement_kind));
  }
  write_member(sink, "resultKind", class_value_kind_label(step.result_kind));
  if (step.result_provenance) {
    write_member(sink, "resultProvenance", provenance_name(*step.result_provenance));
  }
  write_member(sink, "reason", step.reason);
  sink.end_object();
}

void write_json(JsonSink& sink, const ReducedClassValueDerivationV0& derivation) {
  sink.begin_object();
  write_member(sink, "schemaVersion", derivation.schema_version);
  write_member(sink, "product", derivation.product);
  write_member(sink, "inputFactKind", derivation.input_fact_kind);
  if (derivation.input_constraint_kind) {
    write_member(sink, "inputConstraintKind", *derivation.input_constraint_kind);
  }
  write_member(sink, "inputValueCount", derivation.input_value_count);
  write_member(sink, "reducedKind", derivation.reduced_kind);
  sink.key("steps");
  sink.begin_array();
  for (const ReducedClassValueDerivationStepV0& step : derivation.steps) write_json(sink, step);
  sink.end_array();
  sink.end_object();
}

}  // namespace zavel_abstract_value::facts
