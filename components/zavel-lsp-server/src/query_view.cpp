/*
 * Builds the lookups that every implementer of the read view shares out of its virtual accessors,
 * so they work alike on the live state and on a snapshot. A document is found in two steps, from
 * URI to file id and from id to document, while a folder is looked up by the URI text itself.
 */
#include "zavel-lsp-server/src/query_view.hpp"

#include <algorithm>

namespace zavel_lsp_server::query_view {

using services::persistent_caches::LspCascadeNarrowingSubstrateMemo;
using services::persistent_caches::LspResolverIdentityIndexMemo;
using services::persistent_caches::LspWorkspaceOccurrenceIndexMemo;

const LspTextDocumentState* LspQueryReadView::document(const std::string& uri) const {
  // Either step can miss: a URI without an id ends here with null, and an id without a document
  // gets null from the second lookup.
  const std::optional<LspFileId> id = query_file_identity().file_id_for_uri(uri);
  return id ? document_for_file_id(*id) : nullptr;
}

const LspTextDocumentState* LspQueryReadView::document_for_file_id(LspFileId id) const {
  const auto found = query_documents().find(id);
  // The caller gets a plain pointer that does not keep the document alive.
  return found == query_documents().end() ? nullptr : found->second.get();
}

const workspace_folders::WorkspaceRuntimeFolderEntry*
LspQueryReadView::workspace_folder(const std::string& uri) const {
  const auto& folders = query_workspace_runtime_registry().folders;
  const auto found = folders.find(uri);
  return found == folders.end() ? nullptr : &found->second;
}

LspSharedMemoLock<LspCascadeNarrowingSubstrateMemo>
LspQueryReadView::cascade_narrowing_substrate_memo_lock() const {
  // The handle is dereferenced unchecked, so an implementer must never return an empty one.
  return query_cascade_narrowing_substrate_memo()->lock();
}

LspSharedMemoLock<LspWorkspaceOccurrenceIndexMemo>
LspQueryReadView::workspace_occurrence_index_memo_lock() const {
  return query_workspace_occurrence_index_memo()->lock();
}

LspSharedMemoLock<LspResolverIdentityIndexMemo>
LspQueryReadView::resolver_identity_index_memo_lock() const {
  return query_resolver_identity_index_memo()->lock();
}

uint64_t LspQueryReadView::style_workspace_snapshot_revision_hint() const {
  // A stored 0 and a stored 1 both come out as 1, while 7 stays 7.
  return std::max<uint64_t>(query_style_workspace_snapshot_revision_hint(), 1);
}

}  // namespace zavel_lsp_server::query_view
