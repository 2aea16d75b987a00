// The one read interface over the server's state, implemented by the live
// shell state and by the detached query snapshots that workers hold, so that
// every feature and cache routine reads documents, settings and the shared
// memo caches without knowing which of the two it was given.
#pragma once

#include "zavel-lsp-server/src/document_state.hpp"
#include "zavel-lsp-server/src/file_identity.hpp"
#include "zavel-lsp-server/src/services/language_features.hpp"
#include "zavel-lsp-server/src/services/persistent_caches.hpp"
#include "zavel-lsp-server/src/settings.hpp"
#include "zavel-lsp-server/src/shared_cell.hpp"
#include "zavel-lsp-server/src/tide.hpp"
#include "zavel-lsp-server/src/workspace_folders.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace zavel_lsp_server::query_view {

using document_state::LspTextDocumentState;
using file_identity::LspFileId;

/// The documents the server holds, by file id; shared with snapshots.
using LspDocumentMap = std::map<LspFileId, std::shared_ptr<LspTextDocumentState>>;

template <class Memo>
using LspSharedMemoHandle = shared_cell::LspSharedCellHandle<std::optional<Memo>>;
template <class Memo>
using LspSharedMemoLock = typename shared_cell::LspSharedCell<std::optional<Memo>>::Lock;
using LspCascadeNarrowingSubstrateMemoHandle =
    LspSharedMemoHandle<services::persistent_caches::LspCascadeNarrowingSubstrateMemo>;
using LspWorkspaceOccurrenceIndexMemoHandle =
    LspSharedMemoHandle<services::persistent_caches::LspWorkspaceOccurrenceIndexMemo>;
using LspResolverIdentityIndexMemoHandle =
    LspSharedMemoHandle<services::persistent_caches::LspResolverIdentityIndexMemo>;
using LspDocumentColorCacheHandle =
    shared_cell::LspSharedCellHandle<services::language_features::LspDocumentColorCache>;

/// Reads of the server's state. The live shell state (main loop only) and a
/// query snapshot (one worker at a time) both implement it; references it
/// returns live as long as the object read. The memo caches are shared by the
/// state and all its snapshots: a memo filled through one is seen by all.
class LspQueryReadView {
public:
  virtual ~LspQueryReadView() = default;

  virtual const settings::LspFeatureSettings& query_features() const = 0;
  virtual const settings::LspDiagnosticSettings& query_diagnostics() const = 0;
  virtual const settings::LspResolutionSettings& query_resolution() const = 0;
  virtual const file_identity::LspFileIdentityInterner& query_file_identity() const = 0;
  virtual const LspDocumentMap& query_documents() const = 0;
  virtual const std::set<LspFileId>& query_open_document_uris() const = 0;
  virtual const workspace_folders::WorkspaceRuntimeRegistry&
  query_workspace_runtime_registry() const = 0;
  virtual const tide::TideLedgerV0& query_tide_ledger() const = 0;
  /// The stored revision hint, 0 before the first change.
  virtual uint64_t query_style_workspace_snapshot_revision_hint() const = 0;
  virtual const LspDocumentColorCacheHandle& query_document_color_cache() const = 0;
  virtual const LspCascadeNarrowingSubstrateMemoHandle&
  query_cascade_narrowing_substrate_memo() const = 0;
  virtual const LspWorkspaceOccurrenceIndexMemoHandle&
  query_workspace_occurrence_index_memo() const = 0;
  virtual const LspResolverIdentityIndexMemoHandle& query_resolver_identity_index_memo() const = 0;

  /// The document `uri` names, in any spelling of its file, foreign ones
  /// included; null when there is none.
  const LspTextDocumentState* document(const std::string& uri) const;
  /// The document of file `id`; null when there is none.
  const LspTextDocumentState* document_for_file_id(LspFileId id) const;
  /// The folder registered under exactly `uri`; null when there is none.
  const workspace_folders::WorkspaceRuntimeFolderEntry*
  workspace_folder(const std::string& uri) const;

  /// Each memo cache, held for one read-modify-write. The lock tells whether
  /// an earlier holder left by an exception; the caller decides whether to
  /// trust the memo then.
  LspSharedMemoLock<services::persistent_caches::LspCascadeNarrowingSubstrateMemo>
  cascade_narrowing_substrate_memo_lock() const;
  LspSharedMemoLock<services::persistent_caches::LspWorkspaceOccurrenceIndexMemo>
  workspace_occurrence_index_memo_lock() const;
  LspSharedMemoLock<services::persistent_caches::LspResolverIdentityIndexMemo>
  resolver_identity_index_memo_lock() const;

  /// The revision hint, but at least 1, so that a state that never changed
  /// still reports a revision.
  uint64_t style_workspace_snapshot_revision_hint() const;
};

}  // namespace zavel_lsp_server::query_view
