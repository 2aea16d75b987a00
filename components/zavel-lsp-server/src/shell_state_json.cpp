/*
 * Turns the copied state record and its watched-file changes into JSON objects. Two compile-time
 * tables pair JSON keys with struct members, and each write_json overload hands its value and the
 * matching table to the shared object writer. The functions read only the value passed in, never
 * the live shell state, so the caller takes the snapshot first.
 */
#include "zavel-lsp-server/src/shell_state.hpp"

#include "json_record/src/record.hpp"

namespace zavel_lsp_server::shell_state {

using json_record::constant;
using json_record::field;
using json_writer::JsonSink;

// The change type goes out as the protocol's number, not as a name: a deleted file has change_type
// 3 and so gives changeType 3. Nothing here checks that it lies between 1 and 3.
static constexpr auto WATCHED_FILE_CHANGE = json_record::table<LspWatchedFileChangeState>(
    field("uri", &LspWatchedFileChangeState::uri),
    field("changeType", &LspWatchedFileChangeState::change_type));

using Snapshot = LspShellStateSnapshot;
// Keys are spelled out apart from the member names, so renaming a member leaves the record
// unchanged, while editing a string changes what its readers see. A new member needs an entry of
// its own here to get a key. Counts such as documentCount come from their own members, not from
// the size of the documents list, so whoever fills the snapshot must keep the two in agreement.
static constexpr auto SNAPSHOT = json_record::table<Snapshot>(
    field("shutdownRequested", &Snapshot::shutdown_requested),
    field("shouldExit", &Snapshot::should_exit), field("features", &Snapshot::features),
    field("diagnostics", &Snapshot::diagnostics), field("resolution", &Snapshot::resolution),
    field("cancelledRequestCount", &Snapshot::cancelled_request_count),
    field("suppressedDispatchedResultCount", &Snapshot::suppressed_dispatched_result_count),
    field("workspaceStyleIndexExhaustedCount", &Snapshot::workspace_style_index_exhausted_count),
    field("workspaceIndexPendingFileCount", &Snapshot::workspace_index_pending_file_count),
    // The state holds no lock around the external interface summaries whose
    // reads it could count; the key stays for the record's readers.
    constant("externalSifLockReadCount", uint64_t{0}),
    field("externalSifBridgeGenerationCount", &Snapshot::external_sif_bridge_generation_count),
    field("documentCount", &Snapshot::document_count),
    field("workspaceFolderCount", &Snapshot::workspace_folder_count),
    field("configurationChangeCount", &Snapshot::configuration_change_count),
    field("watchedFileEventCount", &Snapshot::watched_file_event_count),
    field("cachedWorkspaceResolutionInputCount",
          &Snapshot::cached_workspace_resolution_input_count),
    field("sourceTypeFactCacheTelemetry", &Snapshot::source_type_fact_cache_telemetry),
    field("tideEpoch", &Snapshot::tide_epoch),
    field("tideSifLaneGeneration", &Snapshot::tide_sif_lane_generation),
    field("tideSifLaneInFlight", &Snapshot::tide_sif_lane_in_flight),
    field("tideSifLaneHasDemand", &Snapshot::tide_sif_lane_has_demand),
    field("tideRepublishLaneGeneration", &Snapshot::tide_republish_lane_generation),
    field("tideRepublishLaneInFlight", &Snapshot::tide_republish_lane_in_flight),
    field("tideRepublishLaneHasDemand", &Snapshot::tide_republish_lane_has_demand),
    field("tideStarvationAlarmCount", &Snapshot::tide_starvation_alarm_count),
    field("tideDisownsTotal", &Snapshot::tide_disowns_total),
    field("tideDisownsOutOfCone", &Snapshot::tide_disowns_out_of_cone),
    field("tideSifLaneOldestDepositAgeTicks", &Snapshot::tide_sif_lane_oldest_deposit_age_ticks),
    field("tideRepublishLaneOldestDepositAgeTicks",
          &Snapshot::tide_republish_lane_oldest_deposit_age_ticks),
    field("documents", &Snapshot::documents),
    field("workspaceFolders", &Snapshot::workspace_folders),
    field("watchedFileChanges", &Snapshot::watched_file_changes));

void write_json(JsonSink& sink, const LspWatchedFileChangeState& change) {
  json_record::write_object(sink, change, WATCHED_FILE_CHANGE);
}

void write_json(JsonSink& sink, const LspShellStateSnapshot& snapshot) {
  json_record::write_object(sink, snapshot, SNAPSHOT);
}

}  // namespace zavel_lsp_server::shell_state
