// What the language server uses of the persistent caches and the background
// workspace index: where the caches live, the jobs and results that travel to
// and from the index worker, and the records the shell state keeps for them.
//
// For now the memo records and the type-fact cache entries are empty: the
// shell state only holds them, and the routines that fill them come with the
// caches. So do the external interface summaries: the refresh and sweep
// routines below are the calls the runtime makes, and change nothing yet
// beyond what is said on each.
#pragma once

#include "zavel-lsp-server/src/document_state.hpp"
#include "zavel-lsp-server/src/file_identity.hpp"
#include "zavel-lsp-server/src/services/query_database.hpp"
#include "zavel-lsp-server/src/workspace_folders.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_lsp_server::shell_state {
class LspShellState;
}

namespace zavel_lsp_server::services::persistent_caches {

/// Where the caches may be written: the storage paths the editor gave at
/// initialisation, the cache directory of the command line, and the location
/// chosen in the settings.
struct LspCacheStorageConfigV0 {
  std::optional<std::filesystem::path> initialization_global_storage_path{};
  std::optional<std::filesystem::path> initialization_workspace_storage_path{};
  std::optional<std::filesystem::path> initialization_log_path{};
  std::optional<std::filesystem::path> command_line_cache_dir{};
  uint8_t cache_location_mode = 0;  // 0 "editor", 1 "workspace", 2 "global"

  /// Takes the storage paths from "initialize"'s initialisation `options`
  /// when their "storage" is an object: each of its members
  /// "globalStoragePath", "workspaceStoragePath" and "logPath" sets its path,
  /// and a missing, empty or non-string one clears it. Otherwise changes
  /// nothing.
  void
  apply_initialization_options(const workspace_folders::LspInitializationOptionsParams& options);

  bool operator==(const LspCacheStorageConfigV0&) const = default;
};

/// One job for the background workspace index worker: what it needs of the
/// shell state, copied.
struct LspWorkspaceIndexJobV0 {
  uint64_t generation = 0;  // the state's index generation when the job was made
  workspace_folders::WorkspaceRuntimeRegistry workspace_folders{};
  std::map<file_identity::LspFileId, std::shared_ptr<document_state::LspTextDocumentState>>
      documents{};
  std::set<file_identity::LspFileId> open_document_ids{};
  std::vector<std::string> paths{};             // the files still to index
  std::optional<std::string> progress_token{};  // set when the editor shows progress
};

/// What one index job found.
struct LspWorkspaceIndexResultV0 {
  uint64_t generation = 0;  // the job's
  std::vector<document_state::LspTextDocumentState> documents{};
  std::optional<std::string> progress_token{};  // the job's
  std::vector<std::string> remaining_paths{};
  bool is_continuing = false;  // a further job takes the remaining paths
  uint64_t remaining_file_count = 0;
};

/// The cache storage an index job takes to the index worker: a copy of the
/// state's configuration, so the worker never reads the state.
using LspWorkspaceIndexCacheStorageV0 = LspCacheStorageConfigV0;

/// Indexes the files of `job`. Nothing is indexed yet: the result keeps the
/// job's generation and progress token, finds no document and leaves nothing
/// remaining. Index worker.
LspWorkspaceIndexResultV0 collect_background_workspace_index_with_cache_storage(
    const LspWorkspaceIndexJobV0& job, const LspWorkspaceIndexCacheStorageV0& storage);

/// One refresh of the external interface summaries, for the refresh worker.
struct LspExternalSifRefreshJobV0 {
  uint64_t generation = 0;  // the external interface lane's, when the job was made
  bool operator==(const LspExternalSifRefreshJobV0&) const = default;
};

/// Where a refresh job may read and write its caches: a copy of the state's
/// configuration.
struct LspExternalSifRefreshCacheStorageV0 {
  LspCacheStorageConfigV0 configuration{};
  bool operator==(const LspExternalSifRefreshCacheStorageV0&) const = default;
};

/// What a refresh job resolved.
struct LspExternalSifRefreshResultV0 {
  uint64_t generation = 0;  // the job's
  bool operator==(const LspExternalSifRefreshResultV0&) const = default;
};

/// Resolves the summaries `job` asks for. None are kept yet, so the result
/// only carries the job's generation. Refresh worker.
LspExternalSifRefreshResultV0 collect_deferred_external_sif_refresh_with_cache_storage(
    const LspExternalSifRefreshJobV0& job, const LspExternalSifRefreshCacheStorageV0& storage);

/// The cached type facts of one source document.
struct LspSourceTypeFactCacheEntryV0 {
  bool operator==(const LspSourceTypeFactCacheEntryV0&) const = default;
};

/// How the source type-fact cache has fared since start-up.
struct LspSourceTypeFactCacheTelemetryV0 {
  uint64_t hit_count = 0;
  uint64_t miss_count = 0;
  uint64_t sidecar_hit_count = 0;
  std::map<std::string, uint64_t> sidecar_refused_by_reason{};
  std::map<std::string, uint64_t> closure_incomplete_by_reason{};
  bool operator==(const LspSourceTypeFactCacheTelemetryV0&) const = default;
};

void write_json(json_writer::JsonSink& sink, const LspSourceTypeFactCacheTelemetryV0& telemetry);

/// Brings the external interface summaries the state's documents use up to
/// date. None are kept yet, so there is nothing to bring up to date.
void refresh_external_sifs_for_state(shell_state::LspShellState& state);

/// Removes this workspace's caches left at roots no longer in use. No cache
/// is written yet, so none is left anywhere.
void sweep_relocated_workspace_cache_roots(shell_state::LspShellState& state);

/// Rebuilds what `document` keeps computed from its text, for the
/// resolution inputs of its workspace folder: clears its optimizing-tier
/// feedback, recomputes its content hash and, for a style document (one whose
/// URI names a style module), takes its style summary from the document's
/// memo, which parses the text only when no one has read this version yet;
/// other documents have none.
void refresh_document_reusable_indexes(
    document_state::LspTextDocumentState& document,
    const query_database::ZavelQueryStyleResolutionInputsV0& resolution_inputs);

/// Recomputes the type-fact candidates of the source document `uri`. No
/// source document has any yet.
void refresh_source_type_fact_candidates_for_document(shell_state::LspShellState& state,
                                                      const std::string& uri);

/// The memoized cascade narrowing substrate of the workspace.
struct LspCascadeNarrowingSubstrateMemo {};
/// The memoized workspace occurrence index.
struct LspWorkspaceOccurrenceIndexMemo {};
/// The memoized resolver identity index.
struct LspResolverIdentityIndexMemo {};

}  // namespace zavel_lsp_server::services::persistent_caches
