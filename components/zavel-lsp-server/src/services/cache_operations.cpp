#include "zavel-lsp-server/src/services/cache_operations.hpp"

#include "zavel-lsp-server/src/shell_state.hpp"

#include "base/src/saturating.hpp"

namespace zavel_lsp_server::services::cache_operations {

persistent_caches::LspWorkspaceIndexJobV0
prepare_background_workspace_index_job(shell_state::LspShellState& state) {
  state.workspace_index_generation = base::saturating_increment(state.workspace_index_generation);
  return {.generation = state.workspace_index_generation,
          .workspace_folders = state.workspace_runtime_registry,
          .documents = state.documents,
          .open_document_ids = state.open_document_uris};
}

LspCacheClearReportV0 clear_owned_cache_paths(shell_state::LspShellState&) { return {}; }

}  // namespace zavel_lsp_server::services::cache_operations
