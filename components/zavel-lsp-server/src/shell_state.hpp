// The whole mutable state of the language server: documents and their file
// ids, settings, workspace folders, republish lanes, caches, the memo host and
// the counters the state record reports.
//
// Invariant: only the main loop touches a shell state. Workers get a query
// snapshot instead; what they share with the state is the documents (never
// changed while shared), the memo caches and the colour cache (each behind its
// own mutex), and the republish generation (an atomic).
#pragma once

#include "zavel-lsp-server/src/document_state.hpp"
#include "zavel-lsp-server/src/file_identity.hpp"
#include "zavel-lsp-server/src/publish_digests.hpp"
#include "zavel-lsp-server/src/query_view.hpp"
#include "zavel-lsp-server/src/request_registry.hpp"
#include "zavel-lsp-server/src/reverse_dependencies.hpp"
#include "zavel-lsp-server/src/services/editor_features.hpp"
#include "zavel-lsp-server/src/services/persistent_caches.hpp"
#include "zavel-lsp-server/src/services/query_database.hpp"
#include "zavel-lsp-server/src/services/type_checker.hpp"
#include "zavel-lsp-server/src/settings.hpp"
#include "zavel-lsp-server/src/tide.hpp"
#include "zavel-lsp-server/src/workspace_folders.hpp"

#include "zavel-incremental/src/cancellation.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_lsp_server::query_snapshot {
class LspQuerySnapshotV0;
}

namespace zavel_lsp_server::shell_state {

using document_state::LspTextDocumentState;
using file_identity::LspFileId;

/// One change the editor reported through the watched-files notification.
struct LspWatchedFileChangeState {
  std::string uri{};
  uint64_t change_type = 0;  // the protocol's: 1 created, 2 changed, 3 deleted
  bool operator==(const LspWatchedFileChangeState&) const = default;
};

/// The state record that "zavel/veskLspState" answers with: the settings, the
/// counters, the lanes and a copy of every document, folder and watched-file
/// change.
struct LspShellStateSnapshot {
  bool shutdown_requested = false;
  bool should_exit = false;
  settings::LspFeatureSettings features{};
  settings::LspDiagnosticSettings diagnostics{};
  settings::LspResolutionSettings resolution{};
  uint64_t cancelled_request_count = 0;  // cancellations recorded before their request
  uint64_t suppressed_dispatched_result_count = 0;
  uint64_t workspace_style_index_exhausted_count = 0;
  uint64_t workspace_index_pending_file_count = 0;
  uint64_t external_sif_bridge_generation_count = 0;
  uint64_t document_count = 0;
  uint64_t workspace_folder_count = 0;
  uint64_t configuration_change_count = 0;
  uint64_t watched_file_event_count = 0;
  uint64_t cached_workspace_resolution_input_count = 0;
  services::persistent_caches::LspSourceTypeFactCacheTelemetryV0 source_type_fact_cache_telemetry{};
  uint64_t tide_epoch = 0;
  uint64_t tide_sif_lane_generation = 0;
  bool tide_sif_lane_in_flight = false;
  bool tide_sif_lane_has_demand = false;
  uint64_t tide_republish_lane_generation = 0;
  bool tide_republish_lane_in_flight = false;
  bool tide_republish_lane_has_demand = false;
  uint64_t tide_starvation_alarm_count = 0;  // both lanes
  // By input kind name, so written in byte-wise name order.
  std::map<std::string, uint64_t> tide_disowns_total{};
  std::map<std::string, uint64_t> tide_disowns_out_of_cone{};
  // Ticks since the lane's pending window opened; none without a deposit.
  std::optional<uint64_t> tide_sif_lane_oldest_deposit_age_ticks{};
  std::optional<uint64_t> tide_republish_lane_oldest_deposit_age_ticks{};
  std::vector<LspTextDocumentState> documents{};                                // by URI, byte-wise
  std::vector<workspace_folders::LspWorkspaceFolderState> workspace_folders{};  // by URI
  std::vector<LspWatchedFileChangeState> watched_file_changes{};
  bool operator==(const LspShellStateSnapshot&) const = default;
};

void write_json(json_writer::JsonSink& sink, const LspWatchedFileChangeState& change);
void write_json(json_writer::JsonSink& sink, const LspShellStateSnapshot& snapshot);

/// The shell state. Its fields are public because a dozen parts of the server
/// each own a few of them; the operations below keep the documents and their
/// file ids consistent. Main loop only. Move-only: it owns the type-checker
/// processes.
class LspShellState final : public query_view::LspQueryReadView {
public:
  LspShellState() = default;
  LspShellState(LspShellState&&) = default;
  LspShellState& operator=(LspShellState&&) = default;
  LspShellState(const LspShellState&) = delete;
  LspShellState& operator=(const LspShellState&) = delete;

  // Settings.
  settings::LspFeatureSettings features{};
  settings::LspDiagnosticSettings diagnostics{};
  settings::LspResolutionSettings resolution{};
  bool shutdown_requested = false;  // by "shutdown"
  bool should_exit = false;         // by "exit"

  // Requests answered on the query workers, and cancellations that came
  // before their request. A snapshot gets empty ones of its own.
  request_registry::LspInFlightRequestRegistry in_flight_requests{};
  zavel_incremental::IncrementalCancellationRegistryV0 cancellation{};

  // Documents and folders.
  file_identity::LspFileIdentityInterner file_identity{};
  query_view::LspDocumentMap documents{};
  std::set<LspFileId> open_document_uris{};  // opened by the editor, not by the index
  workspace_folders::WorkspaceRuntimeRegistry workspace_runtime_registry{};
  std::vector<LspWatchedFileChangeState> watched_file_changes{};

  // Republish lanes.
  tide::TideLaneV0<bool> tide_sif_lane{};  // demand: an external interface refresh is wanted
  tide::TideLaneV0<tide::TideRepublishDemandV0> tide_republish_lane{};
  tide::TideLedgerV0 tide_ledger{};
  tide::TideInputKindCounts tide_disowns_total{};
  tide::TideInputKindCounts tide_disowns_out_of_cone{};
  uint64_t tide_tick = 0;
  // The republish lane's generation, published to the republish worker.
  std::shared_ptr<std::atomic<uint64_t>> republish_generation =
      std::make_shared<std::atomic<uint64_t>>(0);

  // Caches shared with every snapshot.
  query_view::LspCascadeNarrowingSubstrateMemoHandle cascade_narrowing_substrate_memo =
      std::make_shared<query_view::LspCascadeNarrowingSubstrateMemoHandle::element_type>();
  query_view::LspWorkspaceOccurrenceIndexMemoHandle workspace_occurrence_index_memo =
      std::make_shared<query_view::LspWorkspaceOccurrenceIndexMemoHandle::element_type>();
  query_view::LspResolverIdentityIndexMemoHandle resolver_identity_index_memo =
      std::make_shared<query_view::LspResolverIdentityIndexMemoHandle::element_type>();
  query_view::LspDocumentColorCacheHandle document_color_cache =
      std::make_shared<query_view::LspDocumentColorCacheHandle::element_type>();

  // Diagnostics.
  publish_digests::DiagnosticsPublishDigestRegistryV0 publish_digests{};
  // Never put into a snapshot: both belong to the main loop.
  std::optional<reverse_dependencies::LspReverseDependencyIndexMemo>
      reverse_dependency_index_memo{};
  std::optional<services::query_database::ZavelQueryStyleMemoHostV0> memo_host{};
  // Read through `style_workspace_snapshot_revision_hint()`, which reports at
  // least 1; raised by `mark_style_workspace_snapshot_changed`.
  uint64_t stored_style_workspace_snapshot_revision_hint = 0;
  // The projection the diagnostics schedule last saw, by style document URI.
  std::map<std::string, services::editor_features::ZavelQueryModuleInterfaceChangeProjectionV0>
      module_interface_projections{};

  // Source documents and persistent caches.
  services::type_checker::TsgoWorkspaceProcessPoolV0 tsgo_pool{};
  std::map<std::string, services::persistent_caches::LspSourceTypeFactCacheEntryV0>
      source_type_fact_cache{};
  services::persistent_caches::LspSourceTypeFactCacheTelemetryV0 source_type_fact_cache_telemetry{};
  std::set<std::filesystem::path> swept_workspace_cache_roots{};

  // Work-done progress of the workspace index.
  uint64_t work_done_progress_counter = 0;
  std::map<std::string, std::string> pending_work_done_progress_requests{};  // id -> token

  // Counters.
  uint64_t configuration_change_count = 0;
  uint64_t workspace_index_generation = 0;
  uint64_t workspace_style_index_exhausted_count = 0;
  uint64_t workspace_index_pending_file_count = 0;
  uint64_t external_sif_bridge_generation = 0;

  // Flags.
  bool client_supports_work_done_progress = false;
  bool deferred_external_sif_refresh_enabled = false;
  bool workspace_index_budget_exhausted = false;
  bool watched_files_observed = false;

  // The read view.
  const settings::LspFeatureSettings& query_features() const override { return features; }
  const settings::LspDiagnosticSettings& query_diagnostics() const override { return diagnostics; }
  const settings::LspResolutionSettings& query_resolution() const override { return resolution; }
  const file_identity::LspFileIdentityInterner& query_file_identity() const override {
    return file_identity;
  }
  const query_view::LspDocumentMap& query_documents() const override { return documents; }
  const std::set<LspFileId>& query_open_document_uris() const override {
    return open_document_uris;
  }
  const workspace_folders::WorkspaceRuntimeRegistry&
  query_workspace_runtime_registry() const override {
    return workspace_runtime_registry;
  }
  const tide::TideLedgerV0& query_tide_ledger() const override { return tide_ledger; }
  uint64_t query_style_workspace_snapshot_revision_hint() const override {
    return stored_style_workspace_snapshot_revision_hint;
  }
  const query_view::LspDocumentColorCacheHandle& query_document_color_cache() const override {
    return document_color_cache;
  }
  const query_view::LspCascadeNarrowingSubstrateMemoHandle&
  query_cascade_narrowing_substrate_memo() const override {
    return cascade_narrowing_substrate_memo;
  }
  const query_view::LspWorkspaceOccurrenceIndexMemoHandle&
  query_workspace_occurrence_index_memo() const override {
    return workspace_occurrence_index_memo;
  }
  const query_view::LspResolverIdentityIndexMemoHandle&
  query_resolver_identity_index_memo() const override {
    return resolver_identity_index_memo;
  }

  /// The document `uri` names, made the state's own: a document that a
  /// snapshot (or anything else) still shares is copied first, so the
  /// caller's changes never reach an earlier snapshot. Null when the URI has
  /// no id, the id no document, or the document is foreign.
  LspTextDocumentState* document_mut(const std::string& uri);

  /// Stores `document` under the file id of `uri` (interned), releasing any
  /// document stored there before.
  void insert_document(const std::string& uri, LspTextDocumentState document);

  /// Takes the document of `uri` out of the document map (a copy when a
  /// snapshot still shares it) and forgets the module interface of the URI
  /// and of the document's own URI. The file id stays interned and stays in
  /// the open set; closing removes it there. None when there is no document.
  std::optional<LspTextDocumentState> remove_document_uri(const std::string& uri);

  /// A detached copy for a worker: see `LspQuerySnapshotV0`.
  query_snapshot::LspQuerySnapshotV0 query_snapshot() const;

  /// The state record.
  LspShellStateSnapshot snapshot() const;

  /// Replaces the cache storage configuration by a fresh one whose cache
  /// directory is `cache_dir`, the command line's. Called once at start.
  void configure_standalone_cache_storage(std::optional<std::filesystem::path> cache_dir);

  /// A fresh request id and progress token for a work-done progress create
  /// request, "zavel-work-done-progress-create-N" and
  /// "zavel-workspace-index-N" (N from 1), remembered until the editor
  /// answers.
  std::pair<std::string, std::string> allocate_work_done_progress_request();

  /// Disowns the republish batch in flight, if any, for a change of input
  /// `kind` that touches every document (a settings change): its demand goes
  /// back into the pending demand, its window start joins the pending window
  /// (the earlier start wins), the lane's generation rises and the disown
  /// count of `kind` with it. Either way the shared republish generation is
  /// brought up to the lane's, so the batch's wave tasks stop. A change of a
  /// set of files, which needs the batch's targets to tell an in-cone from an
  /// out-of-cone disowning, is not handled here yet.
  void tide_reopen_republish_window(tide::TideInputKind kind);

  /// Advances the style-workspace revision hint past both its stored value
  /// and the memo host's current revision, and returns it (1 the first time
  /// without a memo host).
  uint64_t mark_style_workspace_snapshot_changed();
};

}  // namespace zavel_lsp_server::shell_state
