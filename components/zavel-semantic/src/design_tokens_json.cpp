// The JSON forms of the design-token records, each written through its field
// table.

#include "zavel-semantic/src/design_tokens.hpp"

#include "json_record/src/record.hpp"
#include "zavel-parser/src/public_product/index_record_fields.hpp"

#include <string_view>

namespace zavel_semantic::design_tokens {

using json_record::constant;
using json_record::field;
using json_record::table;
using json_writer::JsonSink;

namespace fields = zavel_parser::public_product::fields;

namespace {

// The selectors, conditions and layers around a declaration, which a
// workspace declaration and a candidate share.
template <class R> constexpr auto declaration_context() {
  // Deduces the record type from the caller, so R must have members with these three names. The
  // group lets a table place all three keys at any position: after "value" in the workspace
  // declaration, after "range" in the candidate. A key added or renamed here changes both JSON
  // forms.
  return json_record::group(field("selectorContexts", &R::selector_contexts),
                            field("conditionContext", &R::condition_context),
                            field("layerNames", &R::layer_names));
}

using WorkspaceDeclaration = DesignTokenWorkspaceDeclarationFactV0;
// The list order sets the key order: the import-graph position leads, the shared context group
// sits between "value" and "sourceOrder", and the wrapper fields close the object. The candidate
// table below holds similar fields in another order, so the two tables are not interchangeable.
constexpr auto WORKSPACE_DECLARATION = table<WorkspaceDeclaration>(
    field("importGraphDistance", &WorkspaceDeclaration::import_graph_distance),
    field("importGraphOrder", &WorkspaceDeclaration::import_graph_order),
    field("filePath", &WorkspaceDeclaration::file_path), field("name", &WorkspaceDeclaration::name),
    field("value", &WorkspaceDeclaration::value), declaration_context<WorkspaceDeclaration>(),
    field("sourceOrder", &WorkspaceDeclaration::source_order),
    field("byteSpan", &WorkspaceDeclaration::byte_span),
    field("range", &WorkspaceDeclaration::range), fields::under_wrappers<WorkspaceDeclaration>());

using ContextSignal = DesignTokenContextSignalV0;
// Each key is a literal paired by hand with a member pointer. The compiler checks that the member
// exists but not that the key text matches it, so two swapped counts of one type would compile and
// silently exchange their values in the output.
constexpr auto CONTEXT_SIGNAL = table<ContextSignal>(
    field("declarationContextSelectorCount", &ContextSignal::declaration_context_selector_count),
    field("declarationWrapperContextCount", &ContextSignal::declaration_wrapper_context_count),
    field("mediaContextSelectorCount", &ContextSignal::media_context_selector_count),
    field("supportsContextSelectorCount", &ContextSignal::supports_context_selector_count),
    field("layerContextSelectorCount", &ContextSignal::layer_context_selector_count),
    field("wrapperContextCount", &ContextSignal::wrapper_context_count));

using ResolutionSignal = DesignTokenResolutionSignalV0;
// Resolved and unresolved counts appear twice, once as "occurrence…" and once as
// "workspaceOccurrence…". The keys differ only by that prefix, so check both the key and the
// member when editing either pair.
constexpr auto RESOLUTION_SIGNAL = table<ResolutionSignal>(
    field("declarationFactCount", &ResolutionSignal::declaration_fact_count),
    field("referenceFactCount", &ResolutionSignal::reference_fact_count),
    field("sourceOrderedDeclarationCount", &ResolutionSignal::source_ordered_declaration_count),
    field("sourceOrderedReferenceCount", &ResolutionSignal::source_ordered_reference_count),
    field("occurrenceResolvedReferenceCount",
          &ResolutionSignal::occurrence_resolved_reference_count),
    field("occurrenceUnresolvedReferenceCount",
          &ResolutionSignal::occurrence_unresolved_reference_count),
    field("workspaceDeclarationFactCount", &ResolutionSignal::workspace_declaration_fact_count),
    field("crossFileDeclarationFactCount", &ResolutionSignal::cross_file_declaration_fact_count),
    field("workspaceOccurrenceResolvedReferenceCount",
          &ResolutionSignal::workspace_occurrence_resolved_reference_count),
    field("workspaceOccurrenceUnresolvedReferenceCount",
          &ResolutionSignal::workspace_occurrence_unresolved_reference_count),
    field("contextMatchedReferenceCount", &ResolutionSignal::context_matched_reference_count),
    field("contextUnmatchedReferenceCount", &ResolutionSignal::context_unmatched_reference_count),
    field("rootDeclarationCount", &ResolutionSignal::root_declaration_count),
    field("selectorScopedDeclarationCount", &ResolutionSignal::selector_scoped_declaration_count),
    field("wrapperScopedDeclarationCount", &ResolutionSignal::wrapper_scoped_declaration_count));

using RankedReference = DesignTokenRankedReferenceV0;
// The winner's fields are flat "winner…" keys instead of a nested object, so a reader has to
// collect them by prefix. They are not contiguous: "winnerContextKind" comes after the shadowed
// source orders and the candidate count. Moving it up beside the others would change the key order
// of the output.
constexpr auto RANKED_REFERENCE = table<RankedReference>(
    field("referenceName", &RankedReference::reference_name),
    field("referenceSourceOrder", &RankedReference::reference_source_order),
    field("winnerDeclarationSourceOrder", &RankedReference::winner_declaration_source_order),
    field("winnerDeclarationFilePath", &RankedReference::winner_declaration_file_path),
    field("winnerDeclarationRange", &RankedReference::winner_declaration_range),
    field("winnerImportGraphDistance", &RankedReference::winner_import_graph_distance),
    field("winnerImportGraphOrder", &RankedReference::winner_import_graph_order),
    field("winnerDeclarationLayerRank", &RankedReference::winner_declaration_layer_rank),
    field("winnerScopeProximityStatus", &RankedReference::winner_scope_proximity_status),
    field("winnerImportanceStatus", &RankedReference::winner_importance_status),
    field("winnerSourceOrderStatus", &RankedReference::winner_source_order_status),
    field("winnerLayerResolutionStatus", &RankedReference::winner_layer_resolution_status),
    field("winnerDeclarationLayerName", &RankedReference::winner_declaration_layer_name),
    field("shadowedDeclarationSourceOrders", &RankedReference::shadowed_declaration_source_orders),
    field("candidateDeclarationCount", &RankedReference::candidate_declaration_count),
    field("winnerContextKind", &RankedReference::winner_context_kind),
    field("crossFileCandidateDeclarationCount",
          &RankedReference::cross_file_candidate_declaration_count),
    field("crossFileShadowedDeclarationCount",
          &RankedReference::cross_file_shadowed_declaration_count));

using CascadeRanking = DesignTokenCascadeRankingSignalV0;
// "crossFileCandidateDeclarationCount" and "crossFileShadowedDeclarationCount" are also keys of
// the ranked reference, so a reader must tell the two levels apart by nesting and not by key
// alone. The scalar counts come first and "rankedReferences" last, which puts the summary numbers
// ahead of the list.
constexpr auto CASCADE_RANKING = table<CascadeRanking>(
    field("rankedReferenceCount", &CascadeRanking::ranked_reference_count),
    field("unrankedReferenceCount", &CascadeRanking::unranked_reference_count),
    field("sourceOrderWinnerDeclarationCount",
          &CascadeRanking::source_order_winner_declaration_count),
    field("sourceOrderShadowedDeclarationCount",
          &CascadeRanking::source_order_shadowed_declaration_count),
    field("repeatedNameDeclarationCount", &CascadeRanking::repeated_name_declaration_count),
    field("themeContextWinnerReferenceCount",
          &CascadeRanking::theme_context_winner_reference_count),
    field("crossFileCandidateDeclarationCount",
          &CascadeRanking::cross_file_candidate_declaration_count),
    field("crossFileWinnerDeclarationCount", &CascadeRanking::cross_file_winner_declaration_count),
    field("crossFileShadowedDeclarationCount",
          &CascadeRanking::cross_file_shadowed_declaration_count),
    field("rankedReferences", &CascadeRanking::ranked_references));

using Candidate = DesignTokenDeclarationCandidateV0;
// Here "name" and "value" lead, and the import-graph position comes last, after "candidateScope";
// the workspace declaration starts with that position instead. The context group and the wrapper
// fields are adjacent here, while the other table has the source order, span and range between
// them. There is no "byteSpan" key in this form.
constexpr auto CANDIDATE = table<Candidate>(
    field("name", &Candidate::name), field("value", &Candidate::value),
    field("sourceOrder", &Candidate::source_order), field("filePath", &Candidate::file_path),
    field("range", &Candidate::range), declaration_context<Candidate>(),
    fields::under_wrappers<Candidate>(), field("candidateScope", &Candidate::candidate_scope),
    field("importGraphDistance", &Candidate::import_graph_distance),
    field("importGraphOrder", &Candidate::import_graph_order));

using Capabilities = DesignTokenSemanticCapabilitiesV0;
// Several keys differ by a single word, such as "themeOverrideContextSignalReady" and
// "themeOverrideContextReady", or "sourceOrderCascadeRankingReady" and
// "crossPackageCascadeRankingReady". They are separate members, so a change to one must not be
// carried over to its near namesake.
constexpr auto CAPABILITIES = table<Capabilities>(
    field("sameFileResolutionReady", &Capabilities::same_file_resolution_ready),
    field("wrapperContextSignalReady", &Capabilities::wrapper_context_signal_ready),
    field("sourceOrderSignalReady", &Capabilities::source_order_signal_ready),
    field("sourceOrderCascadeRankingReady", &Capabilities::source_order_cascade_ranking_ready),
    field("workspaceCascadeCandidateSignalReady",
          &Capabilities::workspace_cascade_candidate_signal_ready),
    field("occurrenceResolutionSignalReady", &Capabilities::occurrence_resolution_signal_ready),
    field("selectorContextResolutionReady", &Capabilities::selector_context_resolution_ready),
    field("themeOverrideContextSignalReady", &Capabilities::theme_override_context_signal_ready),
    field("crossFileImportGraphReady", &Capabilities::cross_file_import_graph_ready),
    field("crossPackageCascadeRankingReady", &Capabilities::cross_package_cascade_ranking_ready),
    field("themeOverrideContextReady", &Capabilities::theme_override_context_ready));

using Summary = DesignTokenSemanticSummaryV0;
// The header comes first so that a reader can identify the product and its schema version "0"
// before the data; neither value is read from the record. The signals, candidates and capabilities
// are records with writers of their own below, so a key added to one of their tables also shows up
// inside this summary.
constexpr auto SUMMARY = table<Summary>(
    json_record::product_header("0", DESIGN_TOKEN_SEMANTICS_PRODUCT),
    field("status", &Summary::status), field("resolutionScope", &Summary::resolution_scope),
    field("declarationCount", &Summary::declaration_count),
    field("referenceCount", &Summary::reference_count),
    field("resolvedReferenceCount", &Summary::resolved_reference_count),
    field("unresolvedReferenceCount", &Summary::unresolved_reference_count),
    field("selectorsWithReferencesCount", &Summary::selectors_with_references_count),
    field("contextSignal", &Summary::context_signal),
    field("resolutionSignal", &Summary::resolution_signal),
    field("cascadeRankingSignal", &Summary::cascade_ranking_signal),
    field("declarationCandidates", &Summary::declaration_candidates),
    field("capabilities", &Summary::capabilities), field("blockingGaps", &Summary::blocking_gaps),
    field("nextPriorities", &Summary::next_priorities));

}  // namespace

// The tables are private to this file, so these overloads are the way in from outside. They live
// in the namespace of their records, where argument-dependent lookup finds them from an
// unqualified write_json call.
void write_json(JsonSink& sink, const DesignTokenWorkspaceDeclarationFactV0& fact) {
  json_record::write_object(sink, fact, WORKSPACE_DECLARATION);
}

// The overload is chosen by the static type of the record, so a new record type needs its own
// table and its own overload here.
void write_json(JsonSink& sink, const DesignTokenContextSignalV0& signal) {
  json_record::write_object(sink, signal, CONTEXT_SIGNAL);
}

// The table's alias names this same type, which is why the record can be passed on without
// conversion.
void write_json(JsonSink& sink, const DesignTokenResolutionSignalV0& signal) {
  json_record::write_object(sink, signal, RESOLUTION_SIGNAL);
}

// Writes one reference on its own; the cascade ranking holds the list of them.
void write_json(JsonSink& sink, const DesignTokenRankedReferenceV0& reference) {
  json_record::write_object(sink, reference, RANKED_REFERENCE);
}

// The record is taken by const reference and the output goes to the caller's sink; nothing is kept
// between calls.
void write_json(JsonSink& sink, const DesignTokenCascadeRankingSignalV0& signal) {
  json_record::write_object(sink, signal, CASCADE_RANKING);
}

// Uses the candidate's own key order, even though its context fields come from the group shared
// with the workspace declaration.
void write_json(JsonSink& sink, const DesignTokenDeclarationCandidateV0& candidate) {
  json_record::write_object(sink, candidate, CANDIDATE);
}

// Writes the bare flags without a product header, as for the other nested records.
void write_json(JsonSink& sink, const DesignTokenSemanticCapabilitiesV0& capabilities) {
  json_record::write_object(sink, capabilities, CAPABILITIES);
}

// The one writer in this file whose table starts with the product header, so this is the form that
// can stand alone as a document.
void write_json(JsonSink& sink, const DesignTokenSemanticSummaryV0& summary) {
  json_record::write_object(sink, summary, SUMMARY);
}

}  // namespace zavel_semantic::design_tokens
