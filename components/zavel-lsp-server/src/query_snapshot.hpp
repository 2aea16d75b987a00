// A detached copy of the shell state for a query worker: the readable parts
// copied, the documents and the memo caches shared, everything else at its
// start value.
#pragma once

#include "zavel-lsp-server/src/query_view.hpp"
#include "zavel-lsp-server/src/shell_state.hpp"

namespace zavel_lsp_server::query_snapshot {

/// A shell state as a worker sees it. Built only by
/// `LspShellState::query_snapshot`. A plain value: it may be moved to one
/// worker thread and dropped there. Its documents are never changed, by it or
/// by the main loop; the memo caches and the colour cache it shares with the
/// state are each behind their own mutex.
class LspQuerySnapshotV0 final : public query_view::LspQueryReadView {
public:
  explicit LspQuerySnapshotV0(shell_state::LspShellState state) : state_(std::move(state)) {}

  const settings::LspFeatureSettings& query_features() const override {
    return state_.query_features();
  }
  const settings::LspDiagnosticSettings& query_diagnostics() const override {
    return state_.query_diagnostics();
  }
  const settings::LspResolutionSettings& query_resolution() const override {
    return state_.query_resolution();
  }
  const file_identity::LspFileIdentityInterner& query_file_identity() const override {
    return state_.query_file_identity();
  }
  const query_view::LspDocumentMap& query_documents() const override {
    return state_.query_documents();
  }
  const std::set<file_identity::LspFileId>& query_open_document_uris() const override {
    return state_.query_open_document_uris();
  }
  const workspace_folders::WorkspaceRuntimeRegistry&
  query_workspace_runtime_registry() const override {
    return state_.query_workspace_runtime_registry();
  }
  const tide::TideLedgerV0& query_tide_ledger() const override {
    return state_.query_tide_ledger();
  }
  uint64_t query_style_workspace_snapshot_revision_hint() const override {
    return state_.query_style_workspace_snapshot_revision_hint();
  }
  const query_view::LspDocumentColorCacheHandle& query_document_color_cache() const override {
    return state_.query_document_color_cache();
  }
  const query_view::LspCascadeNarrowingSubstrateMemoHandle&
  query_cascade_narrowing_substrate_memo() const override {
    return state_.query_cascade_narrowing_substrate_memo();
  }
  const query_view::LspWorkspaceOccurrenceIndexMemoHandle&
  query_workspace_occurrence_index_memo() const override {
    return state_.query_workspace_occurrence_index_memo();
  }
  const query_view::LspResolverIdentityIndexMemoHandle&
  query_resolver_identity_index_memo() const override {
    return state_.query_resolver_identity_index_memo();
  }

  /// The state the snapshot wraps: its unread fields hold their start values.
  const shell_state::LspShellState& state() const { return state_; }

private:
  shell_state::LspShellState state_;
};

}  // namespace zavel_lsp_server::query_snapshot
