// The JSON forms of the design-token records, each written once through a
// sink.

#include "zavel-semantic/src/design_tokens.hpp"

#include "json_writer/src/members.hpp"

namespace zavel_semantic::design_tokens {

using json_writer::JsonSink;
using json_writer::write_member;
using json_writer::write_member_or_null;
using json_writer::write_record_member;

namespace {

// The context keys a workspace declaration and a candidate share.
template <class Declaration> void write_context(JsonSink& sink, const Declaration& declaration) {
  write_member(sink, "selectorContexts", declaration.selector_contexts);
  write_member(sink, "conditionContext", declaration.condition_context);
  write_member(sink, "layerNames", declaration.layer_names);
}

template <class Declaration> void write_wrappers(JsonSink& sink, const Declaration& declaration) {
  write_member(sink, "underMedia", declaration.under_media);
  write_member(sink, "underSupports", declaration.under_supports);
  write_member(sink, "underLayer", declaration.under_layer);
}

}  // namespace

void write_json(JsonSink& sink, const DesignTokenWorkspaceDeclarationFactV0& fact) {
  sink.begin_object();
  write_member_or_null(sink, "importGraphDistance", fact.import_graph_distance);
  write_member_or_null(sink, "importGraphOrder", fact.import_graph_order);
  write_member(sink, "filePath", fact.file_path);
  write_member(sink, "name", fact.name);
  write_member(sink, "value", fact.value);
  write_context(sink, fact);
  write_member(sink, "sourceOrder", fact.source_order);
  write_record_member(sink, "byteSpan", fact.byte_span);
  write_record_member(sink, "range", fact.range);
  write_wrappers(sink, fact);
  sink.end_object();
}

void write_json(JsonSink& sink, const DesignTokenContextSignalV0& signal) {
  sink.begin_object();
  write_member(sink, "declarationContextSelectorCount", signal.declaration_context_selector_count);
  write_member(sink, "declarationWrapperContextCount", signal.declaration_wrapper_context_count);
  write_member(sink, "mediaContextSelectorCount", signal.media_context_selector_count);
  write_member(sink, "supportsContextSelectorCount", signal.supports_context_selector_count);
  write_member(sink, "layerContextSelectorCount", signal.layer_context_selector_count);
  write_member(sink, "wrapperContextCount", signal.wrapper_context_count);
  sink.end_object();
}

void write_json(JsonSink& sink, const DesignTokenResolutionSignalV0& signal) {
  sink.begin_object();
  write_member(sink, "declarationFactCount", signal.declaration_fact_count);
  write_member(sink, "referenceFactCount", signal.reference_fact_count);
  write_member(sink, "sourceOrderedDeclarationCount", signal.source_ordered_declaration_count);
  write_member(sink, "sourceOrderedReferenceCount", signal.source_ordered_reference_count);
  write_member(sink, "occurrenceResolvedReferenceCount",
               signal.occurrence_resolved_reference_count);
  write_member(sink, "occurrenceUnresolvedReferenceCount",
               signal.occurrence_unresolved_reference_count);
  write_member(sink, "workspaceDeclarationFactCount", signal.workspace_declaration_fact_count);
  write_member(sink, "crossFileDeclarationFactCount", signal.cross_file_declaration_fact_count);
  write_member(sink, "workspaceOccurrenceResolvedReferenceCount",
               signal.workspace_occurrence_resolved_reference_count);
  write_member(sink, "workspaceOccurrenceUnresolvedReferenceCount",
               signal.workspace_occurrence_unresolved_reference_count);
  write_member(sink, "contextMatchedReferenceCount", signal.context_matched_reference_count);
  write_member(sink, "contextUnmatchedReferenceCount", signal.context_unmatched_reference_count);
  write_member(sink, "rootDeclarationCount", signal.root_declaration_count);
  write_member(sink, "selectorScopedDeclarationCount", signal.selector_scoped_declaration_count);
  write_member(sink, "wrapperScopedDeclarationCount", signal.wrapper_scoped_declaration_count);
  sink.end_object();
}

void write_json(JsonSink& sink, const DesignTokenRankedReferenceV0& reference) {
  sink.begin_object();
  write_member(sink, "referenceName", reference.reference_name);
  write_member(sink, "referenceSourceOrder", reference.reference_source_order);
  write_member(sink, "winnerDeclarationSourceOrder", reference.winner_declaration_source_order);
  write_member_or_null(sink, "winnerDeclarationFilePath", reference.winner_declaration_file_path);
  sink.key("winnerDeclarationRange");
  if (reference.winner_declaration_range) {
    write_json(sink, *reference.winner_declaration_range);
  } else {
    sink.null();
  }
  write_member_or_null(sink, "winnerImportGraphDistance", reference.winner_import_graph_distance);
  write_member_or_null(sink, "winnerImportGraphOrder", reference.winner_import_graph_order);
  sink.key("winnerDeclarationLayerRank");
  sink.signed_integer(reference.winner_declaration_layer_rank);
  write_member(sink, "winnerScopeProximityStatus", reference.winner_scope_proximity_status);
  write_member(sink, "winnerImportanceStatus", reference.winner_importance_status);
  write_member(sink, "winnerSourceOrderStatus", reference.winner_source_order_status);
  write_member(sink, "winnerLayerResolutionStatus", reference.winner_layer_resolution_status);
  write_member_or_null(sink, "winnerDeclarationLayerName", reference.winner_declaration_layer_name);
  sink.key("shadowedDeclarationSourceOrders");
  sink.begin_array();
  for (const uint64_t order : reference.shadowed_declaration_source_orders) {
    sink.unsigned_integer(order);
  }
  sink.end_array();
  write_member(sink, "candidateDeclarationCount", reference.candidate_declaration_count);
  write_member(sink, "winnerContextKind", reference.winner_context_kind);
  write_member(sink, "crossFileCandidateDeclarationCount",
               reference.cross_file_candidate_declaration_count);
  write_member(sink, "crossFileShadowedDeclarationCount",
               reference.cross_file_shadowed_declaration_count);
  sink.end_object();
}

void write_json(JsonSink& sink, const DesignTokenCascadeRankingSignalV0& signal) {
  sink.begin_object();
  write_member(sink, "rankedReferenceCount", signal.ranked_reference_count);
  write_member(sink, "unrankedReferenceCount", signal.unranked_reference_count);
  write_member(sink, "sourceOrderWinnerDeclarationCount",
               signal.source_order_winner_declaration_count);
  write_member(sink, "sourceOrderShadowedDeclarationCount",
               signal.source_order_shadowed_declaration_count);
  write_member(sink, "repeatedNameDeclarationCount", signal.repeated_name_declaration_count);
  write_member(sink, "themeContextWinnerReferenceCount",
               signal.theme_context_winner_reference_count);
  write_member(sink, "crossFileCandidateDeclarationCount",
               signal.cross_file_candidate_declaration_count);
  write_member(sink, "crossFileWinnerDeclarationCount", signal.cross_file_winner_declaration_count);
  write_member(sink, "crossFileShadowedDeclarationCount",
               signal.cross_file_shadowed_declaration_count);
  write_record_member(sink, "rankedReferences", signal.ranked_references);
  sink.end_object();
}

void write_json(JsonSink& sink, const DesignTokenDeclarationCandidateV0& candidate) {
  sink.begin_object();
  write_member(sink, "name", candidate.name);
  write_member(sink, "value", candidate.value);
  write_member(sink, "sourceOrder", candidate.source_order);
  write_member(sink, "filePath", candidate.file_path);
  write_record_member(sink, "range", candidate.range);
  write_context(sink, candidate);
  write_wrappers(sink, candidate);
  write_member(sink, "candidateScope", candidate.candidate_scope);
  write_member_or_null(sink, "importGraphDistance", candidate.import_graph_distance);
  write_member_or_null(sink, "importGraphOrder", candidate.import_graph_order);
  sink.end_object();
}

void write_json(JsonSink& sink, const DesignTokenSemanticCapabilitiesV0& capabilities) {
  sink.begin_object();
  write_member(sink, "sameFileResolutionReady", capabilities.same_file_resolution_ready);
  write_member(sink, "wrapperContextSignalReady", capabilities.wrapper_context_signal_ready);
  write_member(sink, "sourceOrderSignalReady", capabilities.source_order_signal_ready);
  write_member(sink, "sourceOrderCascadeRankingReady",
               capabilities.source_order_cascade_ranking_ready);
  write_member(sink, "workspaceCascadeCandidateSignalReady",
               capabilities.workspace_cascade_candidate_signal_ready);
  write_member(sink, "occurrenceResolutionSignalReady",
               capabilities.occurrence_resolution_signal_ready);
  write_member(sink, "selectorContextResolutionReady",
               capabilities.selector_context_resolution_ready);
  write_member(sink, "themeOverrideContextSignalReady",
               capabilities.theme_override_context_signal_ready);
  write_member(sink, "crossFileImportGraphReady", capabilities.cross_file_import_graph_ready);
  write_member(sink, "crossPackageCascadeRankingReady",
               capabilities.cross_package_cascade_ranking_ready);
  write_member(sink, "themeOverrideContextReady", capabilities.theme_override_context_ready);
  sink.end_object();
}

void write_json(JsonSink& sink, const DesignTokenSemanticSummaryV0& summary) {
  sink.begin_object();
  write_member(sink, "schemaVersion", "0");
  write_member(sink, "product", DESIGN_TOKEN_SEMANTICS_PRODUCT);
  write_member(sink, "status", summary.status);
  write_member(sink, "resolutionScope", summary.resolution_scope);
  write_member(sink, "declarationCount", summary.declaration_count);
  write_member(sink, "referenceCount", summary.reference_count);
  write_member(sink, "resolvedReferenceCount", summary.resolved_reference_count);
  write_member(sink, "unresolvedReferenceCount", summary.unresolved_reference_count);
  write_member(sink, "selectorsWithReferencesCount", summary.selectors_with_references_count);
  write_record_member(sink, "contextSignal", summary.context_signal);
  write_record_member(sink, "resolutionSignal", summary.resolution_signal);
  write_record_member(sink, "cascadeRankingSignal", summary.cascade_ranking_signal);
  write_record_member(sink, "declarationCandidates", summary.declaration_candidates);
  write_record_member(sink, "capabilities", summary.capabilities);
  write_member(sink, "blockingGaps", summary.blocking_gaps);
  write_member(sink, "nextPriorities", summary.next_priorities);
  sink.end_object();
}

}  // namespace zavel_semantic::design_tokens
