// The JSON forms of the source input evidence, each written once through a
// sink.

#include "zavel-semantic/src/source_evidence.hpp"

#include "json_writer/src/members.hpp"

namespace zavel_semantic::source_evidence {
namespace {

using json_writer::JsonSink;
using json_writer::write_member;
using json_writer::write_record_member;

void write_counts(JsonSink& sink, std::string_view key, const CountsV0& counts) {
  sink.key(key);
  sink.begin_object();
  for (const auto& [text, count] : counts) write_member(sink, text, count);
  sink.end_object();
}

void write_status(JsonSink& sink, EvidenceStatusV0 status) {
  write_member(sink, "status", evidence_status_name(status));
}

}  // namespace

void write_json(JsonSink& sink, const ReferenceSiteIdentityEvidenceV0& evidence) {
  sink.begin_object();
  write_status(sink, evidence.status);
  write_member(sink, "selectorCount", evidence.selector_count);
  write_member(sink, "referenceSiteCount", evidence.reference_site_count);
  write_member(sink, "directReferenceSiteCount", evidence.direct_reference_site_count);
  write_member(sink, "expandedReferenceSiteCount", evidence.expanded_reference_site_count);
  write_member(sink, "styleDependencyReferenceSiteCount",
               evidence.style_dependency_reference_site_count);
  write_member(sink, "editableDirectSiteCount", evidence.editable_direct_site_count);
  write_counts(sink, "referenceKindCounts", evidence.reference_kind_counts);
  sink.end_object();
}

void write_json(JsonSink& sink, const CertaintyReasonEvidenceV0& evidence) {
  sink.begin_object();
  write_status(sink, evidence.status);
  write_member(sink, "expressionCount", evidence.expression_count);
  write_member(sink, "exactCount", evidence.exact_count);
  write_member(sink, "inferredCount", evidence.inferred_count);
  write_member(sink, "possibleCount", evidence.possible_count);
  write_member(sink, "missingReasonCount", evidence.missing_reason_count);
  write_counts(sink, "reasonCounts", evidence.reason_counts);
  write_counts(sink, "shapeKindCounts", evidence.shape_kind_counts);
  write_counts(sink, "shapeLabelCounts", evidence.shape_label_counts);
  sink.end_object();
}

void write_json(JsonSink& sink, const BindingOriginEvidenceV0& evidence) {
  sink.begin_object();
  write_status(sink, evidence.status);
  write_member(sink, "expressionCount", evidence.expression_count);
  write_member(sink, "directClassNameCount", evidence.direct_class_name_count);
  write_member(sink, "rootBindingCount", evidence.root_binding_count);
  write_member(sink, "accessPathCount", evidence.access_path_count);
  write_member(sink, "accessPathSegmentCount", evidence.access_path_segment_count);
  write_counts(sink, "expressionKindCounts", evidence.expression_kind_counts);
  sink.end_object();
}

void write_json(JsonSink& sink, const StyleModuleEdgeEvidenceV0& evidence) {
  sink.begin_object();
  write_status(sink, evidence.status);
  write_member(sink, "sourceStyleEdgeCount", evidence.source_style_edge_count);
  write_member(sink, "distinctStyleModuleCount", evidence.distinct_style_module_count);
  write_member(sink, "missingStyleDocumentEdgeCount", evidence.missing_style_document_edge_count);
  write_member(sink, "composedEdgeCount", evidence.composed_edge_count);
  write_member(sink, "importedComposedEdgeCount", evidence.imported_composed_edge_count);
  write_member(sink, "globalComposedEdgeCount", evidence.global_composed_edge_count);
  sink.end_object();
}

void write_json(JsonSink& sink, const ValueDomainExplanationEvidenceV0& evidence) {
  sink.begin_object();
  write_status(sink, evidence.status);
  write_member(sink, "expressionCount", evidence.expression_count);
  write_member(sink, "exactExpressionCount", evidence.exact_expression_count);
  write_member(sink, "finiteValueExpressionCount", evidence.finite_value_expression_count);
  write_member(sink, "constrainedExpressionCount", evidence.constrained_expression_count);
  write_member(sink, "unknownExpressionCount", evidence.unknown_expression_count);
  write_member(sink, "finiteValueCount", evidence.finite_value_count);
  write_member(sink, "derivationCount", evidence.derivation_count);
  write_member(sink, "derivationStepCount", evidence.derivation_step_count);
  write_counts(sink, "valueDomainKindCounts", evidence.value_domain_kind_counts);
  write_counts(sink, "constraintKindCounts", evidence.constraint_kind_counts);
  write_counts(sink, "derivationProductCounts", evidence.derivation_product_counts);
  write_counts(sink, "derivationReducedKindCounts", evidence.derivation_reduced_kind_counts);
  write_counts(sink, "derivationOperationCounts", evidence.derivation_operation_counts);
  sink.end_object();
}

void write_json(JsonSink& sink, const SourceInputPromotionEvidenceSummaryV0& summary) {
  sink.begin_object();
  write_member(sink, "schemaVersion", "0");
  write_member(sink, "product", SOURCE_INPUT_EVIDENCE_PRODUCT);
  write_member(sink, "inputVersion", summary.input_version);
  write_record_member(sink, "referenceSiteIdentity", summary.reference_site_identity);
  write_record_member(sink, "certaintyReason", summary.certainty_reason);
  write_record_member(sink, "bindingOrigin", summary.binding_origin);
  write_record_member(sink, "styleModuleEdge", summary.style_module_edge);
  write_record_member(sink, "valueDomainExplanation", summary.value_domain_explanation);
  write_member(sink, "blockingGaps", summary.blocking_gaps);
  write_member(sink, "nextPriorities", summary.next_priorities);
  sink.end_object();
}

}  // namespace zavel_semantic::source_evidence
