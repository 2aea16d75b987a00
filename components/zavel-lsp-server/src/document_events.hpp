// The editor's document and workspace notifications: a document opened,
// changed or closed, files changed on disk, workspace folders added or
// removed. These are the only places where the editor's view of a file enters
// the shell state; each handler updates the documents and the sets around
// them, drops the path caches a file-system change can stale, and asks the
// document refresh and the caches to bring derived data up to date.
//
// Invariants: a handler never answers and never publishes (the dispatcher
// schedules diagnostics after it ran); a malformed notification is read past
// member by member and never fails; every stored text stays valid UTF-8; a
// document is a style document when its URI ends as a style module does
// (".css", ".scss", ".less"), and a script or markup source otherwise.
//
// Threads: main loop only.
#pragma once

#include "zavel-lsp-server/src/document_state.hpp"
#include "zavel-lsp-server/src/protocol.hpp"
#include "zavel-lsp-server/src/services/query_database.hpp"
#include "zavel-lsp-server/src/workspace_folders.hpp"
#include "zavel-parser/src/spans.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_lsp_server::shell_state {
class LspShellState;
}

namespace zavel_lsp_server::document_events {

/// A new document state with the given values, not yet stored: no
/// diagnostics scheduled, no optimizing-tier feedback, foreign when `uri`
/// names a style module inside an installed package, and its reusable
/// indexes (its style summary, for a style document) computed for
/// `resolution_inputs`.
document_state::LspTextDocumentState lsp_text_document_state(
    std::string uri, std::optional<std::string> workspace_folder_uri, std::string language_id,
    int64_t version, std::string text,
    const services::query_database::ZavelQueryStyleResolutionInputsV0& resolution_inputs);

/// One entry of a change notification: a replacement of `range`, or of the
/// whole text when there is none. `text` views the notification it was read
/// from.
struct LspTextDocumentContentChange {
  std::optional<zavel_parser::spans::ParserRangeV0> range{};
  std::string_view text{};
  bool operator==(const LspTextDocumentContentChange&) const = default;
};

// The params of the notifications, read once from their text: each member is
// none (or empty, or 0) when absent or not of its type.

/// What the document notifications read of params.textDocument.
struct LspTextDocumentItem {
  std::optional<std::string> uri{};
  std::optional<std::string> language_id{};
  std::optional<int64_t> version{};  // a signed 64-bit integer
  std::optional<std::string> text{};
  bool operator==(const LspTextDocumentItem&) const = default;
};

/// "textDocument/didOpen" and "textDocument/didClose".
struct LspTextDocumentParams {
  LspTextDocumentItem text_document{};
  bool operator==(const LspTextDocumentParams&) const = default;
};

/// An entry of "contentChanges" that has a string "text"; an unreadable
/// range reads as none.
struct LspContentChangeParams {
  std::optional<protocol::LspRange> range{};
  std::string text{};
  bool operator==(const LspContentChangeParams&) const = default;
};

/// "textDocument/didChange".
struct LspDidChangeParams {
  LspTextDocumentItem text_document{};
  std::vector<LspContentChangeParams> content_changes{};  // the readable entries, in order
  bool operator==(const LspDidChangeParams&) const = default;
};

/// An entry of "changes" that has a string "uri"; "type" is 0 unless a
/// non-negative integer.
struct LspFileEventParams {
  std::string uri{};
  uint64_t type = 0;
  bool operator==(const LspFileEventParams&) const = default;
};

/// "workspace/didChangeWatchedFiles": none when "changes" is no array.
struct LspDidChangeWatchedFilesParams {
  std::optional<std::vector<LspFileEventParams>> changes{};
  bool operator==(const LspDidChangeWatchedFilesParams&) const = default;
};

/// The params of a notification from their JSON text (empty when absent):
/// what is not an object reads as the default record.
LspTextDocumentParams read_text_document_params(std::string_view text);
LspDidChangeParams read_did_change_params(std::string_view text);
LspDidChangeWatchedFilesParams read_did_change_watched_files_params(std::string_view text);

/// Applies `change` to `text` and tells whether it did. A range is converted
/// to byte offsets in `text` by the protocol's UTF-16 rule; a range with an
/// end before its start, or with a position past its line, past the last
/// line or between the halves of a surrogate pair, leaves `text` unchanged,
/// so valid UTF-8 stays valid.
bool apply_content_change(std::string& text, const LspTextDocumentContentChange& change);

/// Makes every cache forget what it learnt of the file system: each thread's
/// canonical paths, the style resolver's path identities and the shared
/// resolver identity index (taken over even when a holder left it poisoned).
void invalidate_path_caches(shell_state::LspShellState& state);

// The handlers. Each takes the notification's params and does nothing when
// they lack the URI it needs as a string.

/// "textDocument/didOpen": stores the document under its file id (replacing
/// one the workspace index read from disk), with the folder that owns it,
/// "languageId" ("unknown" when no string), "version" (0 when no signed
/// 64-bit integer) and "text" (empty when no string), and marks it open.
void did_open_text_document(shell_state::LspShellState& state, const LspTextDocumentParams& params);

/// "textDocument/didChange": stores a signed 64-bit "version" even when no
/// entry applies, and applies the "contentChanges" in order, each to the text
/// the previous left; an entry without a string "text", or whose range
/// `apply_content_change` refuses, is skipped. The indexes are refreshed
/// only when an entry applied. A URI never opened or indexed, and a foreign
/// document, are left alone (the URI is not interned).
void did_change_text_document(shell_state::LspShellState& state, const LspDidChangeParams& params);

/// "textDocument/didClose": drops the path caches, marks the document
/// closed and removes it, unless the workspace index rereads it from disk.
/// Its file id stays interned.
void did_close_text_document(shell_state::LspShellState& state,
                             const LspTextDocumentParams& params);

/// "workspace/didChangeWatchedFiles": notes that the editor watches files
/// (also for malformed params), drops the path caches once, and logs each
/// change with a string "uri" in `watched_file_changes` ("type" 0 unless a
/// non-negative integer; 3 is a deletion, anything else a change). A
/// document the editor has open is left to the editor; a closed one is
/// removed on deletion and otherwise reread when the workspace index holds
/// it. A resolution configuration file re-indexes its folder's sources,
/// open or not.
void did_change_watched_files(shell_state::LspShellState& state,
                              const LspDidChangeWatchedFilesParams& params);

/// "workspace/didChangeWorkspaceFolders": unregisters each "removed" folder
/// (by exactly its URI), registers each "added" one, and drops the closed
/// documents of the removed folders that no remaining folder owns (an
/// enclosing folder may); then gives every document its owner again and
/// reloads every folder's resolution inputs. With `index_after_add`, an
/// addition indexes the workspace's style files on the spot; the main loop
/// passes false and indexes in the background instead. Returns whether
/// "added" was a non-empty list.
bool did_change_workspace_folders(
    shell_state::LspShellState& state,
    const std::optional<workspace_folders::LspDidChangeWorkspaceFoldersParams>& params,
    bool index_after_add);

}  // namespace zavel_lsp_server::document_events
