#include "zavel-abstract-value/src/semiring.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

namespace zavel_abstract_value::semiring {

using json_writer::JsonSink;
using json_writer::write_member;
using json_writer::write_record_member;

namespace {

void write_record_header(JsonSink& sink, std::string_view schema_version, std::string_view product,
                         std::string_view layer_marker, std::string_view feature_gate) {
  write_member(sink, "schemaVersion", schema_version);
  write_member(sink, "product", product);
  write_member(sink, "layerMarker", layer_marker);
  write_member(sink, "featureGate", feature_gate);
}

}  // namespace

void write_json(JsonSink& sink, const NaturalCountProvenanceSemiringV0& semiring) {
  sink.begin_object();
  write_member(sink, "zero", uint64_t{semiring.zero});
  write_member(sink, "one", uint64_t{semiring.one});
  write_member(sink, "addition", semiring.addition);
  write_member(sink, "multiplication", semiring.multiplication);
  write_member(sink, "idempotentAddition", semiring.idempotent_addition);
  sink.end_object();
}

void write_json(JsonSink& sink, const LinearProvenanceTermV0& term) {
  sink.begin_object();
  write_member(sink, "coefficient", uint64_t{term.coefficient});
  write_member(sink, "label", term.label);
  sink.end_object();
}

void write_json(JsonSink& sink, const NaturalCountLinearProvenanceV0& linear) {
  sink.begin_object();
  write_record_header(sink, linear.schema_version, linear.product, linear.layer_marker,
                      linear.feature_gate);
  write_member(sink, "semiringIdentifier", linear.semiring_identifier);
  write_record_member(sink, "semiring", linear.semiring);
  write_member(sink, "termCount", uint64_t{linear.terms.size()});
  write_record_member(sink, "terms", linear.terms);
  sink.end_object();
}

void write_json(JsonSink& sink, const PolynomialProvenanceVariableV0& variable) {
  sink.begin_object();
  write_member(sink, "variable", variable.variable);
  write_member(sink, "label", variable.label);
  sink.end_object();
}

void write_json(JsonSink& sink, const PolynomialProvenanceTermV0& term) {
  sink.begin_object();
  write_member(sink, "coefficient", uint64_t{term.coefficient});
  write_member(sink, "variables", term.variables);
  sink.end_object();
}

void write_json(JsonSink& sink, const PolynomialProvenanceProjectionV0& projection) {
  sink.begin_object();
  write_member(sink, "projectionKind", projection.projection_kind);
  write_member(sink, "semiringIdentifier", projection.semiring_identifier);
  write_member(sink, "value", projection.value);
  sink.end_object();
}

void write_json(JsonSink& sink, const PolynomialProvenanceV0& polynomial) {
  sink.begin_object();
  write_record_header(sink, polynomial.schema_version, polynomial.product, polynomial.layer_marker,
                      polynomial.feature_gate);
  write_member(sink, "polynomialKind", polynomial.polynomial_kind);
  write_member(sink, "claimLevel", polynomial.claim_level);
  write_member(sink, "theoremClaimed", polynomial.theorem_claimed);
  write_member(sink, "selectedLadder", polynomial.selected_ladder);
  sink.key("availableLadderTiers");
  sink.begin_array();
  for (std::string_view tier : polynomial.available_ladder_tiers) sink.string(tier);
  sink.end_array();
  write_member(sink, "rootOperator", polynomial.root_operator);
  write_record_member(sink, "variables", polynomial.variables);
  write_record_member(sink, "terms", polynomial.terms);
  write_record_member(sink, "projections", polynomial.projections);
  sink.end_object();
}

}  // namespace zavel_abstract_value::semiring
