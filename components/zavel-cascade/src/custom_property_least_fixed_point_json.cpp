// Writing the fixed-point summary and its parts.
#include "zavel-cascade/src/custom_property_least_fixed_point.hpp"

#include "json_writer/src/members.hpp"

namespace zavel_cascade::custom_property_least_fixed_point {

using json_writer::write_member;
using json_writer::write_record_member;

void write_json(json_writer::JsonSink& sink,
                const CustomPropertyLeastFixedPointIterationV0& iteration) {
  sink.begin_object();
  write_member(sink, "iteration", iteration.iteration);
  write_member(sink, "changedCount", iteration.changed_count);
  write_member(sink, "settledCount", iteration.settled_count);
  write_member(sink, "guaranteedInvalidCount", iteration.guaranteed_invalid_count);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const CustomPropertyLeastFixedPointEntryV0& entry) {
  sink.begin_object();
  write_member(sink, "name", entry.name);
  write_record_member(sink, "input", entry.input);
  write_record_member(sink, "resolved", entry.resolved);
  write_member(sink, "changed", entry.changed);
  write_member(sink, "guaranteedInvalid", entry.guaranteed_invalid);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const CustomPropertyLeastFixedPointProofV0& proof) {
  sink.begin_object();
  write_member(sink, "finiteDomain", proof.finite_domain);
  write_member(sink, "transferFunction", proof.transfer_function);
  write_member(sink, "monotoneWitness", proof.monotone_witness);
  write_member(sink, "iterationBoundFormula", proof.iteration_bound_formula);
  write_member(sink, "cyclePolicy", proof.cycle_policy);
  write_member(sink, "proofObligations", proof.proof_obligations);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink,
                const CustomPropertyLeastFixedPointSummaryV0& summary) {
  sink.begin_object();
  write_member(sink, "schemaVersion", summary.schema_version);
  write_member(sink, "product", summary.product);
  write_member(sink, "inputCount", summary.input_count);
  write_member(sink, "resolvedCount", summary.resolved_count);
  write_member(sink, "guaranteedInvalidCount", summary.guaranteed_invalid_count);
  write_member(sink, "iterationCount", summary.iteration_count);
  write_member(sink, "iterationBound", summary.iteration_bound);
  write_member(sink, "reachedFixedPoint", summary.reached_fixed_point);
  write_member(sink, "monotoneWitnessValid", summary.monotone_witness_valid);
  write_record_member(sink, "proof", summary.proof);
  write_record_member(sink, "iterationTrace", summary.iteration_trace);
  write_record_member(sink, "entries", summary.entries);
  write_member(sink, "readySurfaces", summary.ready_surfaces);
  sink.end_object();
}

}  // namespace zavel_cascade::custom_property_least_fixed_point
