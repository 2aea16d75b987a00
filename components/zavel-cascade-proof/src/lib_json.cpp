#include "zavel-cascade-proof/src/lib.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

namespace zavel_cascade_proof {
namespace {

using json_writer::write_member;

// The header every SMT record opens with.
void write_header(json_writer::JsonSink& sink, std::string_view product) {
  write_member(sink, "schemaVersion", "0");
  write_member(sink, "product", product);
  write_member(sink, "layerMarker", SMT_LAYER_MARKER);
  write_member(sink, "featureGate", SMT_FEATURE_GATE);
}

}  // namespace

void write_json(json_writer::JsonSink& sink, const CanonicalSmtInputV0& input) {
  sink.begin_object();
  write_header(sink, CANONICAL_SMT_INPUT_PRODUCT);
  write_member(sink, "obligationId", input.obligation_id);
  write_member(sink, "l1Primitive", input.l1_primitive);
  write_member(sink, "canonicalTerms", input.canonical_terms);
  write_member(sink, "smtlib2Script", input.smtlib2_script);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const LayerFlattenInversionVerdictV0& verdict) {
  sink.begin_object();
  write_header(sink, LAYER_FLATTEN_INVERSION_PRODUCT);
  write_member(sink, "backend", to_text(verdict.backend));
  write_member(sink, "inversionExists", verdict.inversion_exists);
  write_member(sink, "verdict", to_text(verdict.verdict));
  sink.key("canonicalInput");
  write_json(sink, verdict.canonical_input);
  write_member(sink, "satResult", to_text(verdict.sat_result));
  sink.end_object();
}

}  // namespace zavel_cascade_proof
