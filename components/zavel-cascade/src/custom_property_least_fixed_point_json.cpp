// Writing the fixed-point summary and its parts.
#include "zavel-cascade/src/custom_property_least_fixed_point.hpp"

#include "json_record/src/record.hpp"

namespace zavel_cascade::custom_property_least_fixed_point {

using json_record::field;

using Iteration = CustomPropertyLeastFixedPointIterationV0;
// Each entry ties a JSON key to a pointer to member. The key is a separate literal, so renaming
// the member leaves the written key alone, while changing the literal changes the output for its
// readers.
static constexpr auto ITERATION = json_record::table<Iteration>(
    field("iteration", &Iteration::iteration), field("changedCount", &Iteration::changed_count),
    field("settledCount", &Iteration::settled_count),
    field("guaranteedInvalidCount", &Iteration::guaranteed_invalid_count));

using Entry = CustomPropertyLeastFixedPointEntryV0;
// A member added to the struct is not picked up by itself: it needs its own field entry here
// before this table knows of it.
static constexpr auto ENTRY = json_record::table<Entry>(
    field("name", &Entry::name), field("input", &Entry::input), field("resolved", &Entry::resolved),
    field("changed", &Entry::changed), field("guaranteedInvalid", &Entry::guaranteed_invalid));

using Proof = CustomPropertyLeastFixedPointProofV0;
// Keys are camelCase and members snake_case, so both spellings are given by hand. The compiler
// checks the member pointer but not the text of the key.
static constexpr auto PROOF =
    json_record::table<Proof>(field("finiteDomain", &Proof::finite_domain),
                              field("transferFunction", &Proof::transfer_function),
                              field("monotoneWitness", &Proof::monotone_witness),
                              field("iterationBoundFormula", &Proof::iteration_bound_formula),
                              field("cyclePolicy", &Proof::cycle_policy),
                              field("proofObligations", &Proof::proof_obligations));

using Summary = CustomPropertyLeastFixedPointSummaryV0;
// The key guaranteedInvalidCount also occurs in the table for one iteration, but here it is bound
// to the summary's own member, so the two numbers are separate values under one name.
static constexpr auto SUMMARY = json_record::table<Summary>(
    field("schemaVersion", &Summary::schema_version), field("product", &Summary::product),
    field("inputCount", &Summary::input_count), field("resolvedCount", &Summary::resolved_count),
    field("guaranteedInvalidCount", &Summary::guaranteed_invalid_count),
    field("iterationCount", &Summary::iteration_count),
    field("iterationBound", &Summary::iteration_bound),
    field("reachedFixedPoint", &Summary::reached_fixed_point),
    field("monotoneWitnessValid", &Summary::monotone_witness_valid),
    field("proof", &Summary::proof), field("iterationTrace", &Summary::iteration_trace),
    field("entries", &Summary::entries), field("readySurfaces", &Summary::ready_surfaces));

// The overloads differ only in the record type, which selects the matching table at compile time.
void write_json(json_writer::JsonSink& sink, const Iteration& iteration) {
  json_record::write_object(sink, iteration, ITERATION);
}

void write_json(json_writer::JsonSink& sink, const Entry& entry) {
  json_record::write_object(sink, entry, ENTRY);
}

void write_json(json_writer::JsonSink& sink, const Proof& proof) {
  json_record::write_object(sink, proof, PROOF);
}

// The proof, trace and entries are fields of the summary's table, so one call with the summary
// covers them too.
void write_json(json_writer::JsonSink& sink, const Summary& summary) {
  json_record::write_object(sink, summary, SUMMARY);
}

}  // namespace zavel_cascade::custom_property_least_fixed_point
