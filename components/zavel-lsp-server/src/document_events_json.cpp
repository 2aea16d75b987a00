/*
 * Turns the JSON params of editor notifications into plain records, and applies those records to
 * the shell state. The tables pair JSON member names with record fields, and the handlers see only
 * the finished records. A handler first settles what is open and stored, then refreshes what is
 * derived from it; whether the URI names a style module picks the refresh. The set of open
 * documents ties the handlers together: opening adds to it, closing takes away, and watched file
 * changes and folder removals consult it so that the editor's text wins over the disk.
 */
#include "zavel-lsp-server/src/document_events.hpp"

#include "zavel-lsp-server/src/document_refresh.hpp"
#include "zavel-lsp-server/src/loop_trace.hpp"
#include "zavel-lsp-server/src/protocol.hpp"
#include "zavel-lsp-server/src/services/cache_operations.hpp"
#include "zavel-lsp-server/src/services/persistent_caches.hpp"
#include "zavel-lsp-server/src/shell_state.hpp"
#include "zavel-lsp-server/src/workspace_folders.hpp"

#include "zavel-query/src/style/language.hpp"

#include "json_record/src/record.hpp"

#include <chrono>
#include <set>
#include <utility>

namespace zavel_lsp_server::document_events {

using document_refresh::StyleExternalDependencySnapshot;
using document_state::LspTextDocumentState;
using shell_state::LspShellState;
namespace caches = services::persistent_caches;
namespace refresh = document_refresh;

namespace {

// The protocol's file change type of a deletion; 1 (created), 2 (changed)
// and anything else are handled alike.
constexpr uint64_t DELETED_FILE_CHANGE_TYPE = 3;

// The whole URI is passed where a module path is expected, so the answer rests on the URI alone
// and never on the `languageId` the editor sent.
bool is_style_document_uri(const std::string& uri) {
  return zavel_query::style::language::from_module_path(uri).has_value();
}

constexpr auto TEXT_DOCUMENT_ITEM = json_record::table<LspTextDocumentItem>(
    json_record::lenient("uri", &LspTextDocumentItem::uri),
    json_record::lenient("languageId", &LspTextDocumentItem::language_id),
    json_record::lenient("version", &LspTextDocumentItem::version),
    json_record::lenient("text", &LspTextDocumentItem::text));

constexpr auto TEXT_DOCUMENT_PARAMS = json_record::table<LspTextDocumentParams>(
    json_record::lenient("textDocument", &LspTextDocumentParams::text_document));

// The text is required because its default is empty: an entry with neither text nor range would
// otherwise replace the whole document with nothing.
constexpr auto CONTENT_CHANGE = json_record::table<LspContentChangeParams>(
    json_record::lenient("range", &LspContentChangeParams::range),
    json_record::lenient_required("text", &LspContentChangeParams::text));

constexpr auto DID_CHANGE = json_record::table<LspDidChangeParams>(
    json_record::lenient("textDocument", &LspDidChangeParams::text_document),
    json_record::lenient("contentChanges", &LspDidChangeParams::content_changes));

constexpr auto FILE_EVENT = json_record::table<LspFileEventParams>(
    json_record::lenient_required("uri", &LspFileEventParams::uri),
    json_record::lenient("type", &LspFileEventParams::type));

// The list stays optional so that the handler can tell a missing list, where it stops early, from
// an empty one, where it still drops the path caches.
constexpr auto DID_CHANGE_WATCHED_FILES = json_record::table<LspDidChangeWatchedFilesParams>(
    json_record::lenient("changes", &LspDidChangeWatchedFilesParams::changes));

// Brings a source document's type facts up to date after its text changed;
// returns how long that took.
uint64_t refresh_after_source_text_change(LspShellState& state, const std::string& uri) {
  // A steady clock keeps the measured time from jumping or going negative when the system clock is
  // set.
  const auto start = std::chrono::steady_clock::now();
  caches::refresh_source_type_fact_candidates_for_document(state, uri);
  return loop_trace::elapsed_ms(start);
}

// The milliseconds of the two refresh steps, kept apart for the loop trace. Opening a document
// reports them; a change notification discards them.
struct StyleRefreshTimes {
  uint64_t external_ms = 0;
  uint64_t source_index_ms = 0;
};

// Brings what depends on a style document up to date after its text
// changed, given its external dependencies `before` the change.
StyleRefreshTimes
refresh_after_style_text_change(LspShellState& state, const std::string& uri,
                                const std::optional<StyleExternalDependencySnapshot>& before) {
  // The workspace snapshot is marked as changed before either refresh runs, and the external
  // inputs are refreshed before the source indexes, the same order that closing a style document
  // keeps.
  state.mark_style_workspace_snapshot_changed();
  StyleRefreshTimes times;
  auto start = std::chrono::steady_clock::now();
  refresh::refresh_style_external_inputs_for_document_event(state, uri, before);
  times.external_ms = loop_trace::elapsed_ms(start);
  start = std::chrono::steady_clock::now();
  refresh::refresh_source_indexes_for_style_document_change(state, uri);
  times.source_index_ms = loop_trace::elapsed_ms(start);
  return times;
}

// One watched file change of `uri` that is not a deletion when `is_deleted`
// is false. The editor owns what it has open, except that a resolution
// configuration file always counts.
void apply_watched_file_change(LspShellState& state, const std::string& uri, bool is_deleted) {
  // A URI without a file id cannot be in the open set, which is keyed by id, so it counts as
  // closed.
  const std::optional<file_identity::LspFileId> id = state.file_identity.file_id_for_uri(uri);
  const bool is_open = id && state.open_document_uris.contains(*id);
  if (is_style_document_uri(uri)) {
    if (is_open) return;
    // The document leaves the state before the source indexes are refreshed, so that refresh works
    // on a state that no longer holds it. In the other branch, a reload that returns false ends
    // the work with no refresh at all.
    if (is_deleted) {
      state.remove_document_uri(uri);
      refresh::refresh_source_indexes_for_style_document_change(state, uri);
    } else if (refresh::reload_indexed_style_document_from_disk(state, uri)) {
      refresh::admit_foreign_style_dependencies_for_style_uri(state, uri);
      caches::refresh_external_sifs_for_state(state);
      refresh::refresh_source_indexes_for_style_document_change(state, uri);
    }
    return;
  }
  // This test has to stay above the `is_open` return for sources; below it, a configuration file
  // being edited would no longer re-index its folder.
  if (refresh::is_resolution_config_document_uri(uri)) {
    refresh::refresh_source_indexes_for_resolution_config_change(state, uri);
    return;
  }
  if (is_open) return;
  if (is_deleted) {
    state.remove_document_uri(uri);
  } else {
    refresh::reload_indexed_source_document_from_disk(state, uri);
  }
}

// Drops the closed documents that belonged to one of the `removed` folders
// and that no remaining folder owns.
void drop_documents_of_removed_folders(LspShellState& state, const std::set<std::string>& removed) {
  // Run this only after the registry has lost the removed folders and gained the added ones, since
  // the owner lookup at the end must see the final set. Open documents, documents without a folder
  // and documents of other folders are kept before that lookup is made.
  std::erase_if(state.documents, [&](const auto& entry) {
    const auto& [id, document] = entry;
    if (state.open_document_uris.contains(id) || !document->workspace_folder_uri ||
        !removed.contains(*document->workspace_folder_uri)) {
      return false;
    }
    // The owner is looked up by the URI stored for the file id; the document's own URI serves only
    // when the id has none.
    const std::string* stored = state.file_identity.stored_uri(id);
    return !state.workspace_runtime_registry.resolve_owner_uri(stored ? *stored : document->uri);
  });
}

}  // namespace

// Found by argument-dependent lookup from the tables' readers.
static bool read_lenient_json(json_reader::JsonReader& reader, LspTextDocumentItem& item) {
  return json_record::read_lenient_object(reader, item, TEXT_DOCUMENT_ITEM);
}
// These overloads stand outside the unnamed namespace on purpose: argument-dependent lookup
// searches the namespace of the record type but does not follow it into an unnamed one. `static`
// still keeps them local to this translation unit.
static bool read_lenient_json(json_reader::JsonReader& reader, LspTextDocumentParams& params) {
  return json_record::read_lenient_object(reader, params, TEXT_DOCUMENT_PARAMS);
}
static bool read_lenient_json(json_reader::JsonReader& reader, LspContentChangeParams& change) {
  return json_record::read_lenient_object(reader, change, CONTENT_CHANGE);
}
static bool read_lenient_json(json_reader::JsonReader& reader, LspDidChangeParams& params) {
  return json_record::read_lenient_object(reader, params, DID_CHANGE);
}
static bool read_lenient_json(json_reader::JsonReader& reader, LspFileEventParams& event) {
  return json_record::read_lenient_object(reader, event, FILE_EVENT);
}
static bool read_lenient_json(json_reader::JsonReader& reader,
                              LspDidChangeWatchedFilesParams& params) {
  return json_record::read_lenient_object(reader, params, DID_CHANGE_WATCHED_FILES);
}

LspTextDocumentParams read_text_document_params(std::string_view text) {
  return json_record::read_lenient_record<LspTextDocumentParams>(text);
}

LspDidChangeParams read_did_change_params(std::string_view text) {
  return json_record::read_lenient_record<LspDidChangeParams>(text);
}

LspDidChangeWatchedFilesParams read_did_change_watched_files_params(std::string_view text) {
  return json_record::read_lenient_record<LspDidChangeWatchedFilesParams>(text);
}

void did_open_text_document(LspShellState& state, const LspTextDocumentParams& params) {
  const LspTextDocumentItem& text_document = params.text_document;
  if (!text_document.uri) return;
  const std::string& uri = *text_document.uri;
  // The open mark is set before the document is stored and refreshed, so the later steps already
  // see it as the editor's own.
  state.open_document_uris.insert(state.file_identity.intern_uri(uri).first);
  std::optional<std::string> owner = state.workspace_runtime_registry.resolve_owner_uri(uri);
  // The inputs are fetched while `owner` still holds its value; the next statement moves it into
  // the new document.
  const services::query_database::ZavelQueryStyleResolutionInputsV0 inputs =
      workspace_folders::resolution_inputs_for_workspace_uri(state, owner);
  state.insert_document(uri, lsp_text_document_state(uri, std::move(owner),
                                                     text_document.language_id.value_or("unknown"),
                                                     text_document.version.value_or(0),
                                                     text_document.text.value_or(std::string()),
                                                     inputs));
  // No index refresh is needed here as there is after a change, because `lsp_text_document_state`
  // has already computed the indexes for this text.
  if (!is_style_document_uri(uri)) {
    const uint64_t type_fact_ms = refresh_after_source_text_change(state, uri);
    if (loop_trace::loop_trace_enabled()) {
      loop_trace::write_loop_trace("did-open source uri=" + uri +
                                   " type_fact_ms=" + std::to_string(type_fact_ms));
    }
    return;
  }
  // An opened document passes no earlier dependencies to compare with, even when it replaces one
  // that was read from disk.
  const StyleRefreshTimes times = refresh_after_style_text_change(state, uri, std::nullopt);
  // The check comes before the message is put together, so a disabled trace costs no string
  // building.
  if (loop_trace::loop_trace_enabled()) {
    loop_trace::write_loop_trace("did-open style uri=" + uri +
                                 " external_ms=" + std::to_string(times.external_ms) +
                                 " source_index_ms=" + std::to_string(times.source_index_ms));
  }
}

void did_change_text_document(LspShellState& state, const LspDidChangeParams& params) {
  if (!params.text_document.uri) return;
  const std::string& uri = *params.text_document.uri;
  const bool is_style = is_style_document_uri(uri);
  std::optional<StyleExternalDependencySnapshot> before;
  // The snapshot has to be taken before the edits below, or it would describe the new text and
  // show no difference.
  if (is_style) before = refresh::style_external_dependency_snapshot(state, uri);
  LspTextDocumentState* document = state.document_mut(uri);
  if (document == nullptr) return;
  // The owner recorded in the document is used instead of a new lookup;
  // `did_change_workspace_folders` keeps it current.
  const services::query_database::ZavelQueryStyleResolutionInputsV0 inputs =
      workspace_folders::resolution_inputs_for_workspace_uri(state, document->workspace_folder_uri);
  if (params.text_document.version) document->version = *params.text_document.version;
  bool is_applied = false;
  // Positions of a later entry count in the text the earlier ones produced. From "abc", inserting
  // "x" at character 0 gives "xabc"; deleting characters 1 to 2 then removes the "a" and leaves
  // "xbc".
  for (const LspContentChangeParams& entry : params.content_changes) {
    // The change only views the entry's text, which `params` owns for the whole loop, so nothing
    // is copied before the replacement.
    const LspTextDocumentContentChange change{
        .range = entry.range ? std::optional(protocol::parser_range(*entry.range)) : std::nullopt,
        .text = entry.text};
    if (apply_content_change(document->text, change)) is_applied = true;
  }
  // The text is untouched here, so the memo and the indexes still fit it and are kept. An edit
  // that puts back identical text does count as applied.
  if (!is_applied) return;
  // A new version: nothing derived from the old text holds for it.
  document->memo = {};
  // This must come after the memo is replaced: a memo derives its values once, so the old one
  // would keep handing out the summary of the old text.
  caches::refresh_document_reusable_indexes(*document, inputs);
  if (is_style) {
    refresh_after_style_text_change(state, uri, before);
  } else {
    refresh_after_source_text_change(state, uri);
  }
}

void did_close_text_document(LspShellState& state, const LspTextDocumentParams& params) {
  if (!params.text_document.uri) return;
  const std::string& uri = *params.text_document.uri;
  invalidate_path_caches(state);
  // The open mark goes before any reload or removal, so the steps below treat the document as
  // closed.
  if (const std::optional<file_identity::LspFileId> id = state.file_identity.file_id_for_uri(uri)) {
    state.open_document_uris.erase(*id);
  }
  // A source document is removed outright, with no attempt to reread it and no refresh of other
  // documents.
  if (!is_style_document_uri(uri)) {
    state.remove_document_uri(uri);
    return;
  }
  // The dependencies are recorded while the editor's text is still stored; both the reload and the
  // removal below would lose them.
  StyleExternalDependencySnapshot before = refresh::style_external_dependency_snapshot(state, uri);
  // The workspace index holds the file: it stays, with the text on disk.
  if (refresh::reload_indexed_style_document_from_disk(state, uri)) {
    refresh::refresh_style_external_inputs_for_document_event(state, uri, before);
    refresh::refresh_source_indexes_for_style_document_change(state, uri);
    return;
  }
  state.remove_document_uri(uri);
  refresh::refresh_style_external_inputs_after_document_removal(state, uri, std::move(before));
  refresh::refresh_source_indexes_for_style_document_change(state, uri);
}

void did_change_watched_files(LspShellState& state, const LspDidChangeWatchedFilesParams& params) {
  state.watched_files_observed = true;
  if (!params.changes) return;
  // One call serves the whole batch and comes before the loop, so no reload in it works from path
  // answers older than the notification.
  invalidate_path_caches(state);
  for (const LspFileEventParams& change : *params.changes) {
    // The change is logged before it is handled and whatever its outcome, so changes of open
    // documents appear in the log too.
    state.watched_file_changes.push_back({.uri = change.uri, .change_type = change.type});
    apply_watched_file_change(state, change.uri, change.type == DELETED_FILE_CHANGE_TYPE);
  }
}

bool did_change_workspace_folders(
    LspShellState& state,
    const std::optional<workspace_folders::LspDidChangeWorkspaceFoldersParams>& params,
    bool index_after_add) {
  if (!params) return false;
  const workspace_folders::LspWorkspaceFoldersChangeEventParams& event = params->event;
  std::set<std::string> removed;
  if (event.removed) {
    for (const workspace_folders::LspWorkspaceFolderParams& entry : *event.removed) {
      if (!entry.uri) continue;
      // Removals come before additions, so a folder named in both lists ends up registered.
      state.workspace_runtime_registry.folders.erase(*entry.uri);
      removed.insert(*entry.uri);
    }
  }
  bool is_added = false;
  if (event.added) {
    for (const workspace_folders::LspWorkspaceFolderParams& entry : *event.added) {
      workspace_folders::insert_workspace_folder(state, entry);
    }
    // The length of the list decides, not what was registered: a single entry without a URI still
    // gives true.
    is_added = !event.added->empty();
  }
  // With the additions already made, closed documents of a folder that was removed and added again
  // find an owner and stay.
  if (!removed.empty()) drop_documents_of_removed_folders(state, removed);
  workspace_folders::refresh_document_workspace_owners(state);
  workspace_folders::refresh_workspace_resolution_inputs(state);
  caches::refresh_external_sifs_for_state(state);
  // Indexing comes last, when folders, owners and resolution inputs have settled.
  if (index_after_add && is_added) services::cache_operations::index_workspace_style_files(state);
  return is_added;
}

}  // namespace zavel_lsp_server::document_events
