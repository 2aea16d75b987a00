#include "zavel-abstract-value/src/semiring.hpp"

#include "json_record/src/record.hpp"

#include <cstdint>

namespace zavel_abstract_value::semiring {

using json_record::field;
using json_record::table;
using json_writer::JsonSink;

// The head that the two provenance products share.
template <class Record>
static constexpr auto RECORD_HEAD = json_record::group(
    field("schemaVersion", &Record::schema_version), field("product", &Record::product),
    field("layerMarker", &Record::layer_marker), field("featureGate", &Record::feature_gate));

using Semiring = NaturalCountProvenanceSemiringV0;
static constexpr auto SEMIRING = table<Semiring>(
    field("zero", &Semiring::zero), field("one", &Semiring::one),
    field("addition", &Semiring::addition), field("multiplication", &Semiring::multiplication),
    field("idempotentAddition", &Semiring::idempotent_addition));

using LinearTerm = LinearProvenanceTermV0;
static constexpr auto LINEAR_TERM = table<LinearTerm>(
    field("coefficient", &LinearTerm::coefficient), field("label", &LinearTerm::label));

using Linear = NaturalCountLinearProvenanceV0;
static constexpr auto LINEAR = table<Linear>(
    RECORD_HEAD<Linear>, field("semiringIdentifier", &Linear::semiring_identifier),
    field("semiring", &Linear::semiring),
    json_record::computed("termCount",
                          [](const Linear& linear) { return uint64_t{linear.terms.size()}; }),
    field("terms", &Linear::terms));

using Variable = PolynomialProvenanceVariableV0;
static constexpr auto VARIABLE =
    table<Variable>(field("variable", &Variable::variable), field("label", &Variable::label));

using PolynomialTerm = PolynomialProvenanceTermV0;
static constexpr auto POLYNOMIAL_TERM =
    table<PolynomialTerm>(field("coefficient", &PolynomialTerm::coefficient),
                          field("variables", &PolynomialTerm::variables));

using Projection = PolynomialProvenanceProjectionV0;
static constexpr auto PROJECTION =
    table<Projection>(field("projectionKind", &Projection::projection_kind),
                      field("semiringIdentifier", &Projection::semiring_identifier),
                      field("value", &Projection::value));

using Polynomial = PolynomialProvenanceV0;
static constexpr auto POLYNOMIAL = table<Polynomial>(
    RECORD_HEAD<Polynomial>, field("polynomialKind", &Polynomial::polynomial_kind),
    field("claimLevel", &Polynomial::claim_level),
    field("theoremClaimed", &Polynomial::theorem_claimed),
    field("selectedLadder", &Polynomial::selected_ladder),
    field("availableLadderTiers", &Polynomial::available_ladder_tiers),
    field("rootOperator", &Polynomial::root_operator), field("variables", &Polynomial::variables),
    field("terms", &Polynomial::terms), field("projections", &Polynomial::projections));

void write_json(JsonSink& sink, const NaturalCountProvenanceSemiringV0& semiring) {
  json_record::write_object(sink, semiring, SEMIRING);
}

void write_json(JsonSink& sink, const LinearProvenanceTermV0& term) {
  json_record::write_object(sink, term, LINEAR_TERM);
}

void write_json(JsonSink& sink, const NaturalCountLinearProvenanceV0& linear) {
  json_record::write_object(sink, linear, LINEAR);
}

void write_json(JsonSink& sink, const PolynomialProvenanceVariableV0& variable) {
  json_record::write_object(sink, variable, VARIABLE);
}

void write_json(JsonSink& sink, const PolynomialProvenanceTermV0& term) {
  json_record::write_object(sink, term, POLYNOMIAL_TERM);
}

void write_json(JsonSink& sink, const PolynomialProvenanceProjectionV0& projection) {
  json_record::write_object(sink, projection, PROJECTION);
}

void write_json(JsonSink& sink, const PolynomialProvenanceV0& polynomial) {
  json_record::write_object(sink, polynomial, POLYNOMIAL);
}

}  // namespace zavel_abstract_value::semiring
