// The JSON forms of the source input evidence, each written through its field
// table.

#include "zavel-semantic/src/source_evidence.hpp"

#include "json_record/src/record.hpp"

#include <string_view>

namespace zavel_semantic::source_evidence {

using json_record::constant;
using json_record::field;
using json_record::table;
using json_writer::JsonSink;

namespace {

using ReferenceSites = ReferenceSiteIdentityEvidenceV0;
// The direct and expanded counts add up to `referenceSiteCount`, and so do the values in
// `referenceKindCounts`. The style dependency count repeats that map's "styleDependency" entry, so
// adding it to the other site counts would count those sites twice. Selectors are rows, not sites,
// and may outnumber them.
constexpr auto REFERENCE_SITES = table<ReferenceSites>(
    field("status", &ReferenceSites::status),
    field("selectorCount", &ReferenceSites::selector_count),
    field("referenceSiteCount", &ReferenceSites::reference_site_count),
    field("directReferenceSiteCount", &ReferenceSites::direct_reference_site_count),
    field("expandedReferenceSiteCount", &ReferenceSites::expanded_reference_site_count),
    field("styleDependencyReferenceSiteCount",
          &ReferenceSites::style_dependency_reference_site_count),
    field("editableDirectSiteCount", &ReferenceSites::editable_direct_site_count),
    field("referenceKindCounts", &ReferenceSites::reference_kind_counts));

using CertaintyReason = CertaintyReasonEvidenceV0;
// The shape maps count every row, so the values of each add up to `expressionCount`. The values of
// `reasonCounts` fall short of it by `missingReasonCount`: five rows with one unexplained give
// reasons that total 4.
constexpr auto CERTAINTY_REASON =
    table<CertaintyReason>(field("status", &CertaintyReason::status),
                           field("expressionCount", &CertaintyReason::expression_count),
                           field("exactCount", &CertaintyReason::exact_count),
                           field("inferredCount", &CertaintyReason::inferred_count),
                           field("possibleCount", &CertaintyReason::possible_count),
                           field("missingReasonCount", &CertaintyReason::missing_reason_count),
                           field("reasonCounts", &CertaintyReason::reason_counts),
                           field("shapeKindCounts", &CertaintyReason::shape_kind_counts),
                           field("shapeLabelCounts", &CertaintyReason::shape_label_counts));

using BindingOrigin = BindingOriginEvidenceV0;
// The class name, root binding and access path counts may overlap, so they are not shares of
// `expressionCount`. The kind map is the one breakdown here whose values add up to it.
constexpr auto BINDING_ORIGIN =
    table<BindingOrigin>(field("status", &BindingOrigin::status),
                         field("expressionCount", &BindingOrigin::expression_count),
                         field("directClassNameCount", &BindingOrigin::direct_class_name_count),
                         field("rootBindingCount", &BindingOrigin::root_binding_count),
                         field("accessPathCount", &BindingOrigin::access_path_count),
                         field("accessPathSegmentCount", &BindingOrigin::access_path_segment_count),
                         field("expressionKindCounts", &BindingOrigin::expression_kind_counts));

using StyleModuleEdge = StyleModuleEdgeEvidenceV0;
// Two groups of edges share this object. The first three counts concern class expressions that
// point at style modules; the composed counts concern entries inside the style files and leave
// `status` untouched. Imported and global never overlap, because a global entry that also names a
// module is counted as global only.
constexpr auto STYLE_MODULE_EDGE = table<StyleModuleEdge>(
    field("status", &StyleModuleEdge::status),
    field("sourceStyleEdgeCount", &StyleModuleEdge::source_style_edge_count),
    field("distinctStyleModuleCount", &StyleModuleEdge::distinct_style_module_count),
    field("missingStyleDocumentEdgeCount", &StyleModuleEdge::missing_style_document_edge_count),
    field("composedEdgeCount", &StyleModuleEdge::composed_edge_count),
    field("importedComposedEdgeCount", &StyleModuleEdge::imported_composed_edge_count),
    field("globalComposedEdgeCount", &StyleModuleEdge::global_composed_edge_count));

using ValueDomain = ValueDomainExplanationEvidenceV0;
// `expressionCount` and `derivationCount` are both set to the number of rows, so they are equal in
// a summary built by this module. `finiteValueCount` adds up the listed values, not the
// expressions: two rows with three values each give 6. The operation map can total less than
// `derivationStepCount`, since a step may have no operation.
constexpr auto VALUE_DOMAIN = table<ValueDomain>(
    field("status", &ValueDomain::status), field("expressionCount", &ValueDomain::expression_count),
    field("exactExpressionCount", &ValueDomain::exact_expression_count),
    field("finiteValueExpressionCount", &ValueDomain::finite_value_expression_count),
    field("constrainedExpressionCount", &ValueDomain::constrained_expression_count),
    field("unknownExpressionCount", &ValueDomain::unknown_expression_count),
    field("finiteValueCount", &ValueDomain::finite_value_count),
    field("derivationCount", &ValueDomain::derivation_count),
    field("derivationStepCount", &ValueDomain::derivation_step_count),
    field("valueDomainKindCounts", &ValueDomain::value_domain_kind_counts),
    field("constraintKindCounts", &ValueDomain::constraint_kind_counts),
    field("derivationProductCounts", &ValueDomain::derivation_product_counts),
    field("derivationReducedKindCounts", &ValueDomain::derivation_reduced_kind_counts),
    field("derivationOperationCounts", &ValueDomain::derivation_operation_counts));

using Summary = SourceInputPromotionEvidenceSummaryV0;
// The header constants come first, then the input version and the five sections, whose own keys
// are in the tables above. The section keys here are the same texts that `blockingGaps` holds, so
// a reader can look up a blocking section by its name; renaming one side alone would break that
// link.
constexpr auto SUMMARY =
    table<Summary>(json_record::product_header("0", SOURCE_INPUT_EVIDENCE_PRODUCT),
                   field("inputVersion", &Summary::input_version),
                   field("referenceSiteIdentity", &Summary::reference_site_identity),
                   field("certaintyReason", &Summary::certainty_reason),
                   field("bindingOrigin", &Summary::binding_origin),
                   field("styleModuleEdge", &Summary::style_module_edge),
                   field("valueDomainExplanation", &Summary::value_domain_explanation),
                   field("blockingGaps", &Summary::blocking_gaps),
                   field("nextPriorities", &Summary::next_priorities));

}  // namespace

// Each section has its own overload, so it can be written alone as well as within the summary.
// Alone, it carries no schema version or product id, because only the summary's table has the
// header entry.
void write_json(JsonSink& sink, const ReferenceSiteIdentityEvidenceV0& evidence) {
  json_record::write_object(sink, evidence, REFERENCE_SITES);
}

void write_json(JsonSink& sink, const CertaintyReasonEvidenceV0& evidence) {
  json_record::write_object(sink, evidence, CERTAINTY_REASON);
}

void write_json(JsonSink& sink, const BindingOriginEvidenceV0& evidence) {
  json_record::write_object(sink, evidence, BINDING_ORIGIN);
}

void write_json(JsonSink& sink, const StyleModuleEdgeEvidenceV0& evidence) {
  json_record::write_object(sink, evidence, STYLE_MODULE_EDGE);
}

void write_json(JsonSink& sink, const ValueDomainExplanationEvidenceV0& evidence) {
  json_record::write_object(sink, evidence, VALUE_DOMAIN);
}

// The count maps are ordered by key, so equal summaries list their counts in the same order.
void write_json(JsonSink& sink, const SourceInputPromotionEvidenceSummaryV0& summary) {
  json_record::write_object(sink, summary, SUMMARY);
}

}  // namespace zavel_semantic::source_evidence
