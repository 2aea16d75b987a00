/*
 * Serialises reduction steps and whole derivation records by passing each one, with a constant
 * table of its keys and members, to a shared object writer, so the tables alone decide key names,
 * key order and which keys may be left out.
 */
#include "zavel-abstract-value/src/facts.hpp"

#include "json_record/src/record.hpp"

namespace zavel_abstract_value::facts {

using json_record::field;
using json_record::omit_absent;
using json_record::table;
using json_writer::JsonSink;

using Step = ReducedClassValueDerivationStepV0;
// A member added to the struct reaches the JSON only through an entry here. A step with none of
// its optionals set writes three keys: operation, resultKind and reason.
static constexpr auto STEP = table<Step>(
    field("operation", &Step::operation), omit_absent("inputKind", &Step::input_kind),
    omit_absent("refinementKind", &Step::refinement_kind), field("resultKind", &Step::result_kind),
    omit_absent("resultProvenance", &Step::result_provenance), field("reason", &Step::reason));

using Derivation = ReducedClassValueDerivationV0;
// Only inputConstraintKind can be missing; facts without literals still write inputValueCount as
// 0.
static constexpr auto DERIVATION = table<Derivation>(
    field("schemaVersion", &Derivation::schema_version), field("product", &Derivation::product),
    field("inputFactKind", &Derivation::input_fact_kind),
    omit_absent("inputConstraintKind", &Derivation::input_constraint_kind),
    field("inputValueCount", &Derivation::input_value_count),
    field("reducedKind", &Derivation::reduced_kind), field("steps", &Derivation::steps));

void write_json(JsonSink& sink, const ReducedClassValueDerivationStepV0& step) {
  json_record::write_object(sink, step, STEP);
}

void write_json(JsonSink& sink, const ReducedClassValueDerivationV0& derivation) {
  json_record::write_object(sink, derivation, DERIVATION);
}

}  // namespace zavel_abstract_value::facts
