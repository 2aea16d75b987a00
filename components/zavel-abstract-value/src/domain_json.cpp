/*
 * Writes the capability summary of the abstract domains as JSON from one constant table that pairs
 * each key with the member it reads, so that a member reaches the output only through its entry
 * there.
 */
#include "zavel-abstract-value/src/domain.hpp"

#include "json_record/src/record.hpp"

namespace zavel_abstract_value::domain {

using json_record::field;
using Summary = AbstractValueDomainSummaryV0;

// The entries follow the declaration order of the record, which is the key order the header
// promises. A member added to the record needs an entry at the matching place, and moving an entry
// moves its key in the output.
static constexpr auto SUMMARY = json_record::table<Summary>(
    field("schemaVersion", &Summary::schema_version), field("product", &Summary::product),
    field("domainKinds", &Summary::domain_kinds),
    field("maxFiniteClassValues", &Summary::max_finite_class_values),
    field("reducedProductStructureReady", &Summary::reduced_product_structure_ready),
    field("reducedProductAxes", &Summary::reduced_product_axes),
    field("reducedProductOperations", &Summary::reduced_product_operations),
    field("reducedProductConsumers", &Summary::reduced_product_consumers),
    field("selectorProjectionCertainties", &Summary::selector_projection_certainties),
    field("provenanceTreeReady", &Summary::provenance_tree_ready),
    field("provenanceTreeScopes", &Summary::provenance_tree_scopes),
    field("cascadeFamilySubstrateReady", &Summary::cascade_family_substrate_ready),
    field("cascadeFamilyFraming", &Summary::cascade_family_framing),
    field("cascadeFamilyClaimLevel", &Summary::cascade_family_claim_level));

void write_json(json_writer::JsonSink& sink, const AbstractValueDomainSummaryV0& summary) {
  json_record::write_object(sink, summary, SUMMARY);
}

}  // namespace zavel_abstract_value::domain
