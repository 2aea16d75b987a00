// What the server asks of the persistent caches and the background workspace
// index over the whole shell state: the jobs for the index and the external
// interface refresh workers and the application of their results, and the
// clearing of the caches the server owns.
//
// Stand-ins, like the rest of `services/`: the index job carries no paths
// until the index lists the workspace's files, and clearing removes nothing
// until the caches are written.
#pragma once

#include "zavel-lsp-server/src/services/persistent_caches.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_lsp_server::shell_state {
class LspShellState;
}

namespace zavel_lsp_server::services::cache_operations {

/// What clearing the owned caches did. A path that could not be removed is
/// listed, never an error.
struct LspCacheClearReportV0 {
  std::vector<std::string> targets{};  // the directories meant to go
  uint64_t removed_path_count = 0;
  std::vector<std::string> failures{};
  bool operator==(const LspCacheClearReportV0&) const = default;
};

void write_json(json_writer::JsonSink& sink, const LspCacheClearReportV0& report);

/// A job indexing the workspace in the background: raises `state`'s index
/// generation by one (stopping at the largest value, so a later result of an
/// earlier job is told apart) and copies what the index worker reads: the
/// folders, the documents (shared) and the open documents' ids. Main loop
/// only.
persistent_caches::LspWorkspaceIndexJobV0
prepare_background_workspace_index_job(shell_state::LspShellState& state);

/// A fresh job, as `prepare_background_workspace_index_job` makes it, that
/// takes on the `remaining_paths` of an earlier result. Main loop only.
persistent_caches::LspWorkspaceIndexJobV0
prepare_background_workspace_index_continuation_job(shell_state::LspShellState& state,
                                                    std::vector<std::string> remaining_paths);

/// A copy of the state's cache storage configuration, for one index job.
persistent_caches::LspWorkspaceIndexCacheStorageV0
prepare_background_workspace_index_cache_storage(const shell_state::LspShellState& state);

/// Applies `result` to `state`: true, and its documents inserted and its
/// remaining count taken as the state's count of files waiting for the
/// index, when it belongs to the state's current index generation; false,
/// and nothing changed, for the result of an older job. Traces
/// "index-apply gen=G accepted=true|false remaining=N". Main loop only.
bool apply_background_workspace_index_result(shell_state::LspShellState& state,
                                             persistent_caches::LspWorkspaceIndexResultV0 result);

/// Turns on the deferred refresh of external interface summaries and asks
/// for a first one: a demand on the external interface lane, stamped with the
/// current tick unless the lane holds one already. Called once at start-up.
void enable_deferred_external_sif_refresh(shell_state::LspShellState& state);

/// The next refresh job, or none: unless the deferred refresh is enabled, no
/// refresh is in flight and a demand waits, and while workspace files still
/// wait for the index. Takes the demand, raises the lane's generation
/// (saturating) and marks the lane in flight. Main loop only.
std::optional<persistent_caches::LspExternalSifRefreshJobV0>
prepare_deferred_external_sif_refresh_job(shell_state::LspShellState& state);

/// The cache storage that travels with a refresh job.
persistent_caches::LspExternalSifRefreshCacheStorageV0
prepare_deferred_external_sif_refresh_cache_storage(const shell_state::LspShellState& state);

/// Applies `result`: discarded when an older generation's; otherwise the
/// lane's in-flight slot is emptied when the result is of the lane's current
/// generation. With no summaries resolved, nothing asks for a republish.
/// Main loop only.
void apply_deferred_external_sif_refresh_result(
    shell_state::LspShellState& state,
    const persistent_caches::LspExternalSifRefreshResultV0& result);

/// Indexes the style files of the registered workspace folders into the
/// document map on the spot, for a folder change handled without the
/// background index. Adds no document yet: the index lists no files. Main
/// loop only.
void index_workspace_style_files(shell_state::LspShellState& state);

/// Removes the cache directories that the server owns for `state`'s
/// workspace. Main loop only.
LspCacheClearReportV0 clear_owned_cache_paths(shell_state::LspShellState& state);

}  // namespace zavel_lsp_server::services::cache_operations
