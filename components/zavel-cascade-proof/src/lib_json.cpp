/*
 * Gives the SMT input record and the inversion verdict their JSON form. Each record type has a
 * constexpr table that ties JSON keys to its members, and its `write_json` overload passes the
 * record and that table to the shared object writer, so a change to the output is made in the
 * table.
 */
#include "zavel-cascade-proof/src/lib.hpp"

#include "json_record/src/record.hpp"

namespace zavel_cascade_proof {

using json_record::computed;
using json_record::field;

namespace {

// The layer marker and feature gate every SMT record carries after its
// product header.
template <class Record> constexpr auto smt_markers() {
  // Both lambdas ignore the record and return a constant, so no member of a record can alter these
  // two values.
  return json_record::group(
      computed("layerMarker", [](const Record&) { return SMT_LAYER_MARKER; }),
      computed("featureGate", [](const Record&) { return SMT_FEATURE_GATE; }));
}

}  // namespace

using Input = CanonicalSmtInputV0;
// Keys are spelled out apart from the member pointers, so renaming a member leaves the JSON
// unchanged.
static constexpr auto CANONICAL_SMT_INPUT = json_record::table<Input>(
    json_record::product_header("0", CANONICAL_SMT_INPUT_PRODUCT), smt_markers<Input>(),
    field("obligationId", &Input::obligation_id), field("l1Primitive", &Input::l1_primitive),
    field("canonicalTerms", &Input::canonical_terms),
    field("smtlib2Script", &Input::smtlib2_script));

using Inversion = LayerFlattenInversionVerdictV0;
static constexpr auto LAYER_FLATTEN_INVERSION = json_record::table<Inversion>(
    json_record::product_header("0", LAYER_FLATTEN_INVERSION_PRODUCT), smt_markers<Inversion>(),
    field("backend", &Inversion::backend), field("inversionExists", &Inversion::inversion_exists),
    field("verdict", &Inversion::verdict), field("canonicalInput", &Inversion::canonical_input),
    field("satResult", &Inversion::sat_result));

void write_json(json_writer::JsonSink& sink, const CanonicalSmtInputV0& input) {
  json_record::write_object(sink, input, CANONICAL_SMT_INPUT);
}

void write_json(json_writer::JsonSink& sink, const LayerFlattenInversionVerdictV0& verdict) {
  json_record::write_object(sink, verdict, LAYER_FLATTEN_INVERSION);
}

}  // namespace zavel_cascade_proof
