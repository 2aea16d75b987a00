// What the server asks of the persistent caches and the background workspace
// index over the whole shell state: a job for the index worker, and the
// clearing of the caches the server owns.
//
// Stand-ins, like the rest of `services/`: the index job carries no paths
// until the index lists the workspace's files, and clearing removes nothing
// until the caches are written.
#pragma once

#include "zavel-lsp-server/src/services/persistent_caches.hpp"

#include <cstdint>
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

/// Removes the cache directories that the server owns for `state`'s
/// workspace. Main loop only.
LspCacheClearReportV0 clear_owned_cache_paths(shell_state::LspShellState& state);

}  // namespace zavel_lsp_server::services::cache_operations
