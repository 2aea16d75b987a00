#include "zavel-lsp-server/src/services/persistent_caches.hpp"

#include "base/src/fnv1a.hpp"
#include "zavel-query/src/style/language.hpp"

namespace zavel_lsp_server::services::persistent_caches {

namespace {

std::optional<std::filesystem::path> storage_path(const std::optional<std::string>& path) {
  if (!path || path->empty()) return std::nullopt;
  return std::filesystem::path(*path);
}

}  // namespace

void LspCacheStorageConfigV0::apply_initialization_options(
    const workspace_folders::LspInitializationOptionsParams& options) {
  if (!options.storage) return;
  initialization_global_storage_path = storage_path(options.storage->global_storage_path);
  initialization_workspace_storage_path = storage_path(options.storage->workspace_storage_path);
  initialization_log_path = storage_path(options.storage->log_path);
}

void refresh_external_sifs_for_state(shell_state::LspShellState& /*state*/) {}

void sweep_relocated_workspace_cache_roots(shell_state::LspShellState& /*state*/) {}

void refresh_document_reusable_indexes(
    document_state::LspTextDocumentState& document,
    const query_database::ZavelQueryStyleResolutionInputsV0& /*resolution_inputs*/) {
  document.optimizing_tier_feedback.reset();
  base::Fnv1a64 hash;
  hash.add(document.text);
  document.text_hash = hash.state;
  // Hover candidates come with the editor features; until then a style
  // document has its summary and no candidate.
  document.hover_candidates.clear();
  if (zavel_query::style::language::from_module_path(document.uri)) {
    document.style_summary = document.memo->style_derivations(document.uri, document.text).summary;
  } else {
    document.style_summary.reset();
  }
}

void refresh_source_type_fact_candidates_for_document(shell_state::LspShellState& /*state*/,
                                                      const std::string& /*uri*/) {}

LspWorkspaceIndexResultV0
collect_background_workspace_index_with_cache_storage(const LspWorkspaceIndexJobV0& job,
                                                      const LspWorkspaceIndexCacheStorageV0&) {
  return {.generation = job.generation, .progress_token = job.progress_token};
}

LspExternalSifRefreshResultV0 collect_deferred_external_sif_refresh_with_cache_storage(
    const LspExternalSifRefreshJobV0& job, const LspExternalSifRefreshCacheStorageV0&) {
  return {.generation = job.generation};
}

}  // namespace zavel_lsp_server::services::persistent_caches
