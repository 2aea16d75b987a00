/*
 * Hands numbered jobs to the background workers and takes their results back into the shell state.
 * Preparing a job raises a generation, and a result counts only while its number is still the
 * latest. The index keeps its generation in the state itself, the external refresh in its lane,
 * next to the waiting demand and the in-flight slot. The pending file count links the two: index
 * results set it, and no refresh job is handed out until it is zero.
 */
#include "zavel-lsp-server/src/services/cache_operations.hpp"

#include "zavel-lsp-server/src/loop_trace.hpp"
#include "zavel-lsp-server/src/shell_state.hpp"

#include "base/src/saturating.hpp"

#include <string>
#include <utility>

namespace zavel_lsp_server::services::cache_operations {

persistent_caches::LspWorkspaceIndexJobV0
prepare_background_workspace_index_job(shell_state::LspShellState& state) {
  // Raised before the job is built, so the job carries the new number. Going from 4 to 5 makes a
  // result numbered 4 stale from here on.
  state.workspace_index_generation = base::saturating_increment(state.workspace_index_generation);
  return {.generation = state.workspace_index_generation,
          .workspace_folders = state.workspace_runtime_registry,
          .documents = state.documents,
          .open_document_ids = state.open_document_uris};
}

persistent_caches::LspWorkspaceIndexJobV0
prepare_background_workspace_index_continuation_job(shell_state::LspShellState& state,
                                                    std::vector<std::string> remaining_paths) {
  // This raises the generation again, so the earlier result must be applied before this call or it
  // will be refused as stale. Applying it first also puts its documents into the copy that the new
  // job carries.
  persistent_caches::LspWorkspaceIndexJobV0 job = prepare_background_workspace_index_job(state);
  job.paths = std::move(remaining_paths);
  return job;
}

persistent_caches::LspWorkspaceIndexCacheStorageV0
prepare_background_workspace_index_cache_storage(const shell_state::LspShellState& state) {
  return state.resolution.cache_storage;
}

bool apply_background_workspace_index_result(shell_state::LspShellState& state,
                                             persistent_caches::LspWorkspaceIndexResultV0 result) {
  const bool is_current = result.generation == state.workspace_index_generation;
  // Traced before the check returns, so a refused result leaves a line too.
  loop_trace::write_loop_trace("index-apply gen=" + std::to_string(result.generation) +
                               " accepted=" + (is_current ? "true" : "false") +
                               " remaining=" + std::to_string(result.remaining_file_count));
  if (!is_current) return false;
  for (document_state::LspTextDocumentState& document : result.documents) {
    // Copied first because the document is moved from in the next call; a reference to its own uri
    // could then name an emptied string.
    std::string uri = document.uri;
    state.insert_document(uri, std::move(document));
  }
  state.workspace_index_pending_file_count = result.remaining_file_count;
  return true;
}

void enable_deferred_external_sif_refresh(shell_state::LspShellState& state) {
  state.deferred_external_sif_refresh_enabled = true;
  state.tide_sif_lane.deposit(true, state.tide_tick);
}

std::optional<persistent_caches::LspExternalSifRefreshJobV0>
prepare_deferred_external_sif_refresh_job(shell_state::LspShellState& state) {
  tide::TideLaneV0<bool>& lane = state.tide_sif_lane;
  // Returning here leaves the demand in the lane, so a later call can still take it once the
  // obstacle is gone.
  if (!state.deferred_external_sif_refresh_enabled || lane.in_flight || !lane.has_demand() ||
      state.workspace_index_pending_file_count != 0) {
    return std::nullopt;
  }
  // The window start has to be copied into the in-flight slot before the reset below clears it.
  lane.in_flight = tide::TideInFlightV0<bool>{.window_start = lane.window_start, .demand = true};
  lane.pending = false;
  lane.window_start.reset();
  lane.is_alarm_counted = false;
  lane.generation = base::saturating_increment(lane.generation);
  return persistent_caches::LspExternalSifRefreshJobV0{.generation = lane.generation};
}

persistent_caches::LspExternalSifRefreshCacheStorageV0
prepare_deferred_external_sif_refresh_cache_storage(const shell_state::LspShellState& state) {
  return {.configuration = state.resolution.cache_storage};
}

void apply_deferred_external_sif_refresh_result(
    shell_state::LspShellState& state,
    const persistent_caches::LspExternalSifRefreshResultV0& result) {
  // A result with another number leaves the slot taken, and so blocks new jobs until the matching
  // one arrives. With the lane at 3, a result numbered 2 changes nothing and 3 frees the slot.
  if (result.generation == state.tide_sif_lane.generation) state.tide_sif_lane.in_flight.reset();
}

void index_workspace_style_files(shell_state::LspShellState&) {}

LspCacheClearReportV0 clear_owned_cache_paths(shell_state::LspShellState&) { return {}; }

}  // namespace zavel_lsp_server::services::cache_operations
