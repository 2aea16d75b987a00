#include "zavel-lsp-server/src/services/persistent_caches.hpp"

#include "zavel-lsp-server/src/loop_trace.hpp"
#include "zavel-lsp-server/src/shell_state.hpp"

#include "base/src/fnv1a.hpp"
#include "base/src/saturating.hpp"

#include <string>
#include <utility>

namespace zavel_lsp_server::services::persistent_caches {

void refresh_external_sifs_for_state(shell_state::LspShellState& /*state*/) {}

void sweep_relocated_workspace_cache_roots(shell_state::LspShellState& /*state*/) {}

void refresh_document_reusable_indexes(
    document_state::LspTextDocumentState& document,
    const query_database::ZavelQueryStyleResolutionInputsV0& /*resolution_inputs*/) {
  document.optimizing_tier_feedback.reset();
  base::Fnv1a64 hash;
  hash.add(document.text);
  document.text_hash = hash.state;
}

void refresh_source_type_fact_candidates_for_document(shell_state::LspShellState& /*state*/,
                                                      const std::string& /*uri*/) {}

LspWorkspaceIndexJobV0 prepare_background_workspace_index_job(shell_state::LspShellState& state) {
  state.workspace_index_generation = base::saturating_increment(state.workspace_index_generation);
  return {.generation = state.workspace_index_generation,
          .workspace_folders = state.workspace_runtime_registry,
          .documents = state.documents,
          .open_document_ids = state.open_document_uris};
}

LspWorkspaceIndexJobV0
prepare_background_workspace_index_continuation_job(shell_state::LspShellState& state,
                                                    std::vector<std::string> remaining_paths) {
  LspWorkspaceIndexJobV0 job = prepare_background_workspace_index_job(state);
  job.paths = std::move(remaining_paths);
  return job;
}

LspWorkspaceIndexCacheStorageV0
prepare_background_workspace_index_cache_storage(const shell_state::LspShellState& state) {
  return state.resolution.cache_storage;
}

LspWorkspaceIndexResultV0
collect_background_workspace_index_with_cache_storage(const LspWorkspaceIndexJobV0& job,
                                                      const LspWorkspaceIndexCacheStorageV0&) {
  return {.generation = job.generation, .progress_token = job.progress_token};
}

bool apply_background_workspace_index_result(shell_state::LspShellState& state,
                                             LspWorkspaceIndexResultV0 result) {
  const bool is_current = result.generation == state.workspace_index_generation;
  loop_trace::write_loop_trace("index-apply gen=" + std::to_string(result.generation) +
                               " accepted=" + (is_current ? "true" : "false") +
                               " remaining=" + std::to_string(result.remaining_file_count));
  if (!is_current) return false;
  for (document_state::LspTextDocumentState& document : result.documents) {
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

std::optional<LspExternalSifRefreshJobV0>
prepare_deferred_external_sif_refresh_job(shell_state::LspShellState& state) {
  tide::TideLaneV0<bool>& lane = state.tide_sif_lane;
  if (!state.deferred_external_sif_refresh_enabled || lane.in_flight || !lane.has_demand() ||
      state.workspace_index_pending_file_count != 0) {
    return std::nullopt;
  }
  lane.in_flight = tide::TideInFlightV0<bool>{.window_start = lane.window_start, .demand = true};
  lane.pending = false;
  lane.window_start.reset();
  lane.is_alarm_counted = false;
  lane.generation = base::saturating_increment(lane.generation);
  return LspExternalSifRefreshJobV0{.generation = lane.generation};
}

LspExternalSifRefreshCacheStorageV0
prepare_deferred_external_sif_refresh_cache_storage(const shell_state::LspShellState& state) {
  return {.configuration = state.resolution.cache_storage};
}

LspExternalSifRefreshResultV0 collect_deferred_external_sif_refresh_with_cache_storage(
    const LspExternalSifRefreshJobV0& job, const LspExternalSifRefreshCacheStorageV0&) {
  return {.generation = job.generation};
}

void apply_deferred_external_sif_refresh_result(shell_state::LspShellState& state,
                                                const LspExternalSifRefreshResultV0& result) {
  if (result.generation == state.tide_sif_lane.generation) state.tide_sif_lane.in_flight.reset();
}

}  // namespace zavel_lsp_server::services::persistent_caches
