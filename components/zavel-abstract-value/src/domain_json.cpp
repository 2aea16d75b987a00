#include "zavel-abstract-value/src/domain.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

namespace zavel_abstract_value::domain {

using json_writer::write_member;

void write_json(json_writer::JsonSink& sink, const AbstractValueDomainSummaryV0& summary) {
  sink.begin_object();
  write_member(sink, "schemaVersion", summary.schema_version);
  write_member(sink, "product", summary.product);
  write_member(sink, "domainKinds", summary.domain_kinds);
  write_member(sink, "maxFiniteClassValues", summary.max_finite_class_values);
  write_member(sink, "reducedProductStructureReady", summary.reduced_product_structure_ready);
  write_member(sink, "reducedProductAxes", summary.reduced_product_axes);
  write_member(sink, "reducedProductOperations", summary.reduced_product_operations);
  write_member(sink, "reducedProductConsumers", summary.reduced_product_consumers);
  write_member(sink, "selectorProjectionCertainties", summary.selector_projection_certainties);
  write_member(sink, "provenanceTreeReady", summary.provenance_tree_ready);
  write_member(sink, "provenanceTreeScopes", summary.provenance_tree_scopes);
  write_member(sink, "cascadeFamilySubstrateReady", summary.cascade_family_substrate_ready);
  write_member(sink, "cascadeFamilyFraming", summary.cascade_family_framing);
  write_member(sink, "cascadeFamilyClaimLevel", summary.cascade_family_claim_level);
  sink.end_object();
}

}  // namespace zavel_abstract_value::domain
