#include "zavel-cascade-proof/src/lib.hpp"

#include "json_record/src/record.hpp"

namespace zavel_cascade_proof {

using json_record::computed;
using json_record::field;

namespace {

// The keys every SMT record opens with.
template <class Record> constexpr auto smt_header(std::string_view product) {
  return json_record::group(
      computed("schemaVersion", [](const Record&) { return std::string_view("0"); }),
      computed("product", [product](const Record&) { return product; }),
      computed("layerMarker", [](const Record&) { return SMT_LAYER_MARKER; }),
      computed("featureGate", [](const Record&) { return SMT_FEATURE_GATE; }));
}

}  // namespace

using Input = CanonicalSmtInputV0;
static constexpr auto CANONICAL_SMT_INPUT = json_record::table<Input>(
    smt_header<Input>(CANONICAL_SMT_INPUT_PRODUCT), field("obligationId", &Input::obligation_id),
    field("l1Primitive", &Input::l1_primitive), field("canonicalTerms", &Input::canonical_terms),
    field("smtlib2Script", &Input::smtlib2_script));

using Inversion = LayerFlattenInversionVerdictV0;
static constexpr auto LAYER_FLATTEN_INVERSION = json_record::table<Inversion>(
    smt_header<Inversion>(LAYER_FLATTEN_INVERSION_PRODUCT), field("backend", &Inversion::backend),
    field("inversionExists", &Inversion::inversion_exists), field("verdict", &Inversion::verdict),
    field("canonicalInput", &Inversion::canonical_input),
    field("satResult", &Inversion::sat_result));

void write_json(json_writer::JsonSink& sink, const CanonicalSmtInputV0& input) {
  json_record::write_object(sink, input, CANONICAL_SMT_INPUT);
}

void write_json(json_writer::JsonSink& sink, const LayerFlattenInversionVerdictV0& verdict) {
  json_record::write_object(sink, verdict, LAYER_FLATTEN_INVERSION);
}

}  // namespace zavel_cascade_proof
