/*
 * Reads the readiness counters straight from the shell state and changes nothing; the pending
 * count is read once, so the reported number and `settled` cannot disagree.
 */
#include "zavel-lsp-server/src/progress.hpp"

#include "zavel-lsp-server/src/shell_state.hpp"

namespace zavel_lsp_server::progress {

LspWorkspaceStatusV0 workspace_status(const shell_state::LspShellState& state) {
  const uint64_t pending_files = state.workspace_index_pending_file_count;
  return {.pending_files = pending_files,
          .indexed_documents = state.documents.size(),
          .settled = pending_files == 0 && !state.tide_sif_lane.in_flight &&
                     !state.tide_sif_lane.has_demand(),
          .external_token_sources = 0};
}

}  // namespace zavel_lsp_server::progress
