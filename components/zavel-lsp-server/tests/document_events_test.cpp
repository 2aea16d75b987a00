/*
 * Sends document, watched-file and workspace-folder notifications to a shell state and checks what
 * the state holds afterwards. `notify` takes them through the main loop's entry, `describe` turns
 * the stored documents into text with their ids, owners and open flags, and the cases compare that
 * text whole. Documents get there in two ways: `index_document` stores them closed, as the
 * background index would, and an open notification marks them open, which decides whether a later
 * close, deletion or folder removal drops them. Two tests call the handlers directly, to see an
 * effect or return value that the main loop would cover up.
 */
#include "zavel-lsp-server/src/document_events.hpp"

#include "zavel-lsp-server/src/dispatch.hpp"
#include "zavel-lsp-server/src/protocol.hpp"
#include "zavel-lsp-server/src/shell_state.hpp"
#include "zavel-lsp-server/tests/temporary_directory.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zavel_lsp_server::document_events {
namespace {

namespace fs = std::filesystem;
using dispatch::LspScheduledEffectsV0;
using dispatch::LspScheduledOutputs;
using dispatch::LspScheduledOutputsOrDispatch;
using document_state::LspOptimizingTierFeedback;
using document_state::LspTextDocumentState;
using nlohmann::ordered_json;
using shell_state::LspShellState;

// One notification as the editor sends it, through the main loop's entry,
// so that the route is covered too.
struct Notification {
  // A view, so the name must outlive the notification; the helpers pass string literals. The
  // parameters are composed at run time and therefore owned.
  std::string_view method;
  std::string params;  // JSON text
};

LspScheduledOutputsOrDispatch notify(LspShellState& state, const Notification& notification) {
  ordered_json message = {{"jsonrpc", "2.0"}, {"method", notification.method}};
  // parse throws on text that is not JSON, so malformed cases have to be valid JSON of the wrong
  // shape, such as a number where a uri belongs.
  message["params"] = ordered_json::parse(notification.params);
  return dispatch::handle_lsp_message_scheduled_outputs_or_dispatch(
      state, *framing::read_lsp_message(message.dump()));
}

// Whether `outcome` holds nothing but diagnostics publications: what the
// schedule makes of a notification, never an answer.
bool only_publications(const LspScheduledOutputsOrDispatch& outcome) {
  // Passes for an empty list of outputs, and fails for a dispatch or scheduled effects because
  // get_if gives null. An answer has no `method`, so value() falls back to "" and the comparison
  // fails.
  const auto* outputs = std::get_if<LspScheduledOutputs>(&outcome);
  return outputs != nullptr && std::ranges::all_of(*outputs, [](const auto& output) {
           return ordered_json::parse(*output.message.body()).value("method", "") ==
                  "textDocument/publishDiagnostics";
         });
}

// Takes the textDocument value as raw JSON and not as fields, so that a case can omit members,
// give them wrong types or pass something that is no object at all.
Notification open(std::string_view text_document) {
  return {"textDocument/didOpen", R"({"textDocument": )" + std::string(text_document) + "}"};
}

Notification close(std::string_view uri) {
  return {"textDocument/didClose", R"({"textDocument": {"uri": ")" + std::string(uri) + R"("}})"};
}

Notification watched(std::string_view changes) {
  return {"workspace/didChangeWatchedFiles", R"({"changes": )" + std::string(changes) + "}"};
}

// A closed document as the workspace index stores it.
void index_document(LspShellState& state, const std::string& uri, const std::string& language_id,
                    const std::string& text) {
  // Inserting directly leaves open_document_uris untouched, which is what makes the document count
  // as closed. The owner is resolved once, here, so the folders have to be registered before this
  // is called.
  state.insert_document(
      uri, lsp_text_document_state(uri, state.workspace_runtime_registry.resolve_owner_uri(uri),
                                   language_id, 0, text, {}));
}

// The documents of `state` by file id, each "#id uri language vN open|closed
// owner=folder|- [foreign] "text"", then the watched-file log once the editor
// reported watched files.
std::string describe(const LspShellState& state) {
  // File ids are part of the text, so a document that is dropped and one that is stored under a
  // new id both show up as a difference. Ids are not renumbered, and a dropped document leaves a
  // gap.
  std::string described;
  for (const auto& [id, document] : state.documents) {
    described += "#" + std::to_string(id) + " " + document->uri + " " + document->language_id +
                 " v" + std::to_string(document->version) +
                 (state.open_document_uris.contains(id) ? " open" : " closed") +
                 " owner=" + document->workspace_folder_uri.value_or("-") +
                 (document->foreign ? " foreign" : "") + " \"" + document->text + "\"\n";
  }
  // An observed but empty log still prints "watched:", which tells a notification without changes
  // from none at all.
  if (state.watched_files_observed) {
    described += "watched:";
    for (const auto& change : state.watched_file_changes) {
      described += " " + change.uri + " " + std::to_string(change.change_type);
    }
    described += "\n";
  }
  return described;
}

// Kept apart from the source line below so that a case can expect one of the two to be gone or
// replaced. The ids 0 and 1 follow from the order in which the test indexes them.
constexpr std::string_view INDEXED_STYLE =
    "#0 file:///w/indexed.css css v0 closed owner=file:///w \"a{}\"\n";
constexpr std::string_view INDEXED_SOURCE =
    "#1 file:///w/indexed.ts typescript v0 closed owner=file:///w \"let a\"\n";
const std::string INDEXED = std::string(INDEXED_STYLE) + std::string(INDEXED_SOURCE);

TEST(DocumentEvents, KeepTheDocumentsAsTheEditorSeesThem) {
  struct Case {
    std::string_view name;
    std::vector<Notification> notifications;
    std::string documents;  // after them, from a folder file:///w with two indexed documents
  };
  // Malformed members fall back one by one: languageId 7 becomes unknown, 9223372036854775808 is
  // one above the largest int64_t and becomes version 0, and a null text becomes empty, while -3
  // is a valid version. Without a string uri nothing is stored. %69 is the letter i, so that open
  // lands on id 0 and takes over the editor's spelling. A watched type 3 is a deletion: it removes
  // closed documents, but an open one belongs to the editor and stays. Entries without a uri are
  // not logged.
  const Case cases[] = {
      {"an open without version and text",
       {open(R"({"uri": "file:///w/a.css"})")},
       INDEXED + "#2 file:///w/a.css unknown v0 open owner=file:///w \"\"\n"},
      {"an open with malformed members, and one outside every folder",
       {open(R"({"uri": "file:///w/b.ts", "languageId": 7,
                 "version": 9223372036854775808, "text": null})"),
        open(R"({"uri": "file:///v/c.ts", "languageId": "typescript",
                 "version": -3, "text": "let c"})"),
        open(R"({"uri": 1})"), open(R"("file:///w/d.ts")")},
       INDEXED + "#2 file:///w/b.ts unknown v0 open owner=file:///w \"\"\n" +
           "#3 file:///v/c.ts typescript v-3 open owner=- \"let c\"\n"},
      {"an open of another spelling of an indexed file",
       {open(R"({"uri": "file:///w/%69ndexed.css", "languageId": "css",
                 "version": 2, "text": "b{}"})")},
       "#0 file:///w/%69ndexed.css css v2 open owner=file:///w \"b{}\"\n" +
           std::string(INDEXED_SOURCE)},
      {"an open inside an installed package",
       {open(R"({"uri": "file:///w/node_modules/p/a.css"})")},
       INDEXED +
           "#2 file:///w/node_modules/p/a.css unknown v0 open owner=file:///w foreign \"\"\n"},
      {"a close of a style and of a source document the index does not hold",
       {open(R"({"uri": "file:///w/a.css"})"), open(R"({"uri": "file:///w/b.ts"})"),
        close("file:///w/a.css"), close("file:///w/b.ts")},
       INDEXED},
      // No workspace index rereads it from disk yet, so it goes.
      {"a close of a document the index read",
       {close("file:///w/indexed.css")},
       std::string(INDEXED_SOURCE)},
      {"a watched deletion of an open document",
       {open(R"({"uri": "file:///w/a.css", "text": "x"})"),
        watched(R"([{"uri": "file:///w/a.css", "type": 3}])")},
       INDEXED + "#2 file:///w/a.css unknown v0 open owner=file:///w \"x\"\n" +
           "watched: file:///w/a.css 3\n"},
      {"watched deletions of closed documents",
       {watched(R"([{"uri": "file:///w/indexed.css", "type": 3},
                    {"uri": "file:///w/indexed.ts", "type": 3}])")},
       "watched: file:///w/indexed.css 3 file:///w/indexed.ts 3\n"},
      {"watched changes, logged with malformed types read as 0",
       {watched(R"([{"uri": "file:///w/indexed.css", "type": 2}, {"type": 3},
                    {"uri": "file:///w/x.ts", "type": "3"},
                    {"uri": "file:///w/y.ts", "type": -1}])")},
       INDEXED + "watched: file:///w/indexed.css 2 file:///w/x.ts 0 file:///w/y.ts 0\n"},
      {"a watched-files notification without changes",
       {{"workspace/didChangeWatchedFiles", "{}"}},
       INDEXED + "watched:\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LspShellState state;
    // The folder comes before the documents, which look up their owner when stored, and the style
    // comes before the source, which gives them the ids INDEXED expects.
    state.workspace_runtime_registry.insert("file:///w", "w");
    index_document(state, "file:///w/indexed.css", "css", "a{}");
    index_document(state, "file:///w/indexed.ts", "typescript", "let a");
    for (const Notification& notification : c.notifications) {
      // A notification is never answered; it may only cause publications.
      EXPECT_TRUE(only_publications(notify(state, notification)));
    }
    EXPECT_EQ(describe(state), c.documents);
  }
}

// A change entry replacing the range from (`start_line`, `start_character`)
// to (`end_line`, `end_character`) by `text`.
ordered_json edit(int start_line, int start_character, int end_line, int end_character,
                  std::string_view text) {
  // Lines and characters count from 0, and characters are UTF-16 units as the protocol has them.
  // Nothing is checked here, so reversed and out-of-range positions can be built.
  return {{"range",
           {{"start", {{"line", start_line}, {"character", start_character}}},
            {"end", {{"line", end_line}, {"character", end_character}}}}},
          {"text", text}};
}

// Entries of one notification are applied in order, each to the result so far. For "a{}" the space
// at column 1 gives "a {}", and column 3 then lies inside the braces, giving "a {x}"; measured
// against the original text it would be the end. A refused entry is skipped without stopping the
// others or the version.
TEST(DidChange, AppliesEachEntryToTheTextThePreviousOneLeft) {
  static constexpr std::string_view STYLE = "file:///w/a.css";
  struct Case {
    std::string_view text;  // opened as version 1
    // Raw JSON, so that a case can send a string or a fraction as version or an object as changes.
    // nullopt leaves the member out of the message.
    std::optional<ordered_json> version;
    std::optional<ordered_json> changes;
    std::string_view changed;
    int64_t changed_version;
    // Whether at least one entry took effect, so that the data derived from the text had to be
    // renewed. A new version alone does not count.
    bool is_refreshed;
    std::string_view uri = STYLE;
  };
  const ordered_json full = {{"text", "full"}};
  // The version and the changes are judged separately: 7 without changes moves only the version,
  // and 1.5 is ignored while its text still applies. "8" is no number and a bare object is no
  // list, so that case changes nothing. Braces around two JSON objects make an array; a single one
  // is wrapped with array() to be sure of it.
  const Case cases[] = {
      {"a{}", 2, ordered_json{edit(0, 1, 0, 1, " "), edit(0, 3, 0, 3, "x")}, "a {x}", 2, true},
      {"a{\n  b: c\n}", std::nullopt, ordered_json::array({edit(1, 2, 1, 3, "d")}), "a{\n  d: c\n}",
       1, true},
      // The emoji takes the UTF-16 columns 1 and 2: an end between them is
      // refused, and later entries still apply.
      {"a😀b", std::nullopt, ordered_json::array({edit(0, 1, 0, 3, "x")}), "axb", 1, true},
      {"a😀b", std::nullopt, ordered_json{edit(0, 1, 0, 2, "x"), full}, "full", 1, true},
      {"a😀b", std::nullopt, ordered_json{edit(0, 2, 0, 3, "x"), edit(0, 3, 0, 4, "c")}, "a😀c", 1,
       true},
      // Past the line, past the last line, reversed; no text.
      {"ab", std::nullopt,
       ordered_json{edit(0, 1, 0, 5, "x"), edit(2, 0, 2, 0, "x"), edit(0, 2, 0, 1, "x"),
                    ordered_json::parse(R"({"text": 5})")},
       "ab", 1, false},
      // A range that does not parse is none: the whole text goes.
      {"ab", std::nullopt,
       ordered_json::array(
           {ordered_json::parse(R"({"range": {"start": {"line": -1}}, "text": "z"})")}),
       "z", 1, true},
      {"ab", 7, std::nullopt, "ab", 7, false},
      {"ab", "8", full, "ab", 1, false},
      {"ab", 1.5, ordered_json::array({full}), "full", 1, true},
      {"let a", std::nullopt, ordered_json::array({full}), "full", 1, true, "file:///w/a.ts"},
  };
  for (const Case& c : cases) {
    const std::string uri(c.uri);
    ordered_json params = {{"textDocument", {{"uri", uri}}}};
    if (c.version) params["textDocument"]["version"] = *c.version;
    if (c.changes) params["contentChanges"] = *c.changes;
    SCOPED_TRACE(params.dump());
    LspShellState state;
    notify(state, open(ordered_json{{"uri", uri}, {"version", 1}, {"text", c.text}}.dump()));
    // Marks what a refresh of the document's indexes clears. The handler
    // itself, since the diagnostics schedule after it keeps feedback of its own.
    state.document_mut(uri)->optimizing_tier_feedback = LspOptimizingTierFeedback{};
    // Read after the open, which may raise the revision itself, so that only the change is
    // measured.
    const uint64_t revision = state.style_workspace_snapshot_revision_hint();
    did_change_text_document(state, read_did_change_params(params.dump()));
    const LspTextDocumentState& document = *state.document(uri);
    EXPECT_EQ(document.text, c.changed);
    EXPECT_EQ(document.version, c.changed_version);
    EXPECT_EQ(!document.optimizing_tier_feedback, c.is_refreshed);
    // The revision covers the style documents: it has to grow when a style's text was refreshed,
    // and stay put when nothing was applied or the document is a TypeScript source.
    EXPECT_EQ(state.style_workspace_snapshot_revision_hint() > revision,
              c.is_refreshed && c.uri == STYLE);
  }
}

// Both documents are opened with the same text and no languageId, so only the uri tells the style
// from the source, which gets no summary. Replacing columns 1 to 2 turns ".a{}" into ".b{}", and
// the selector list must follow.
TEST(DidChange, TheStyleSummaryFollowsTheText) {
  LspShellState state;
  notify(state, open(R"({"uri": "file:///w/a.scss", "text": ".a{}"})"));
  notify(state, open(R"({"uri": "file:///w/a.ts", "text": ".a{}"})"));
  EXPECT_EQ(state.document("file:///w/a.scss")->style_summary->selector_names,
            std::vector<std::string>{"a"});
  EXPECT_EQ(state.document("file:///w/a.ts")->style_summary, std::nullopt);
  notify(state, {"textDocument/didChange",
                 R"({"textDocument": {"uri": "file:///w/a.scss"},
                     "contentChanges": [)" +
                     edit(0, 1, 0, 2, "b").dump() + "]}"});
  EXPECT_EQ(state.document("file:///w/a.scss")->style_summary->selector_names,
            std::vector<std::string>{"b"});
}

// A change for a document that was never opened must not create one, nor even reserve a file id
// for its uri. A document inside node_modules is stored when opened, but a change leaves both its
// text and its version 1 as they were.
TEST(DidChange, LeavesUnknownAndForeignDocumentsAlone) {
  LspShellState state;
  const std::string foreign = "file:///w/node_modules/p/a.css";
  notify(state, open(R"({"uri": ")" + foreign + R"(", "version": 1, "text": "a{}"})"));
  for (const std::string& uri : {std::string("file:///w/never-opened.css"), foreign}) {
    SCOPED_TRACE(uri);
    notify(state, {"textDocument/didChange",
                   R"({"textDocument": {"uri": ")" + uri +
                       R"(", "version": 2}, "contentChanges": [{"text": "b{}"}]})"});
  }
  EXPECT_EQ(state.file_identity.file_id_for_uri("file:///w/never-opened.css"), std::nullopt);
  EXPECT_EQ(state.documents.size(), 1u);
  EXPECT_EQ(state.document(foreign)->text, "a{}");
  EXPECT_EQ(state.document(foreign)->version, 1);
}

// a.css has id 0 and keeps it while closed, so b.css gets 1 and not the unused 0. The second open
// of a.css finds 0 again, and the open set is {0, 1}.
TEST(DidClose, KeepsTheFileIdForTheNextOpen) {
  LspShellState state;
  notify(state, open(R"({"uri": "file:///w/a.css", "text": "a{}"})"));
  notify(state, close("file:///w/a.css"));
  EXPECT_EQ(state.document("file:///w/a.css"), nullptr);
  EXPECT_TRUE(state.open_document_uris.empty());
  EXPECT_EQ(state.file_identity.file_id_for_uri("file:///w/a.css"), 0u);
  notify(state, open(R"({"uri": "file:///w/b.css"})"));
  notify(state, open(R"({"uri": "file:///w/a.css"})"));
  EXPECT_EQ(state.open_document_uris, (std::set<file_identity::LspFileId>{0, 1}));
}

TEST(DocumentEvents, ClosesAndWatchedFilesForgetWhatTheFileSystemLookedLike) {
  for (const Notification& notification :
       {close("file:///w/a.css"), watched(R"([{"uri": "file:///w/a.css", "type": 1}])")}) {
    SCOPED_TRACE(notification.method);
    const testing_support::TemporaryDirectory directory;
    // Canonical, because the temporary directory may itself be reached through a symlink;
    // otherwise the expected paths would differ from the normalized ones for a reason that has
    // nothing to do with the memo.
    const fs::path root = fs::canonical(directory.path());
    const fs::path link = root / "link";
    // Fills the memo while the link does not exist yet, so the path normalizes to itself. The
    // symlink is created afterwards, which makes the remembered answer outdated and a forgotten
    // one visible.
    ASSERT_EQ(protocol::normalize_path(link), link);
    fs::create_directory(root / "target");
    fs::create_directory_symlink(root / "target", link);
    ASSERT_EQ(protocol::normalize_path(link), link);  // remembered from before

    LspShellState state;
    // Gives the memo a value so that its clearing can be seen. The guard is a temporary and is
    // gone at the end of the statement, before the handler runs.
    state.resolver_identity_index_memo_lock().value().emplace();
    // a.css was never opened in this state, so the caches are dropped by the notification as such
    // and not by the removal of a document.
    notify(state, notification);
    EXPECT_EQ(protocol::normalize_path(link), root / "target");
    EXPECT_FALSE(state.resolver_identity_index_memo_lock().value().has_value());
  }
}

TEST(DidChangeWorkspaceFolders, DropsTheClosedDocumentsNoFolderOwnsAnyMore) {
  LspShellState state;
  for (const char* folder : {"file:///w", "file:///w/packages/a", "file:///v"}) {
    state.workspace_runtime_registry.insert(folder, folder);
  }
  index_document(state, "file:///w/packages/a/kept.css", "css", "");
  index_document(state, "file:///v/gone.css", "css", "");
  index_document(state, "file:///w/b.css", "css", "");
  notify(state, open(R"({"uri": "file:///v/open.css"})"));
  ASSERT_EQ(describe(state), "#0 file:///w/packages/a/kept.css css v0 closed "
                             "owner=file:///w/packages/a \"\"\n"
                             "#1 file:///v/gone.css css v0 closed owner=file:///v \"\"\n"
                             "#2 file:///w/b.css css v0 closed owner=file:///w \"\"\n"
                             "#3 file:///v/open.css unknown v0 open owner=file:///v \"\"\n");

  // The enclosing folder takes over what the nested one owned.
  const LspScheduledOutputsOrDispatch removal =
      notify(state, {"workspace/didChangeWorkspaceFolders",
                     R"({"event": {"removed": [{"uri": "file:///w/packages/a"},
                                               {"uri": "file:///v"}, {"uri": 1}],
                                   "added": []}})"});
  // Also shows that a removal starts no indexing, since an outcome with effects would not pass.
  EXPECT_TRUE(only_publications(removal));
  EXPECT_EQ(describe(state), "#0 file:///w/packages/a/kept.css css v0 closed owner=file:///w \"\"\n"
                             "#2 file:///w/b.css css v0 closed owner=file:///w \"\"\n"
                             "#3 file:///v/open.css unknown v0 open owner=- \"\"\n");

  // An addition is indexed in the background by the main loop.
  const LspScheduledOutputsOrDispatch addition =
      notify(state, {"workspace/didChangeWorkspaceFolders",
                     R"({"event": {"added": [{"uri": "file:///v", "name": "v"}]}})"});
  // std::get throws unless the outcome carries effects. The open document gets its owner back at
  // once, without waiting for this job.
  EXPECT_EQ(std::get<LspScheduledEffectsV0>(addition).workspace_index_jobs.size(), 1u);
  EXPECT_EQ(state.workspace_folder("file:///v")->name, "v");
  EXPECT_EQ(state.document("file:///v/open.css")->workspace_folder_uri, "file:///v");
  EXPECT_EQ(state.resolution.workspace_resolution_inputs.size(), 2u);
}

// The return value follows from the request and not from what was registered: a non-empty `added`
// array is enough, even if its entry has no uri. An empty array, an object in place of the array,
// and missing parameters all give false.
TEST(DidChangeWorkspaceFolders, TellsWhetherAFolderWasAdded) {
  struct Case {
    std::string_view params;
    bool is_added;
  };
  const Case cases[] = {
      {R"({"event": {"added": [{"uri": "file:///w"}]}})", true},
      // An entry that is no folder still counts as an addition asked for.
      {R"({"event": {"added": [{"name": "w"}]}})", true},
      {R"({"event": {"added": [], "removed": [{"uri": "file:///w"}]}})", false},
      {R"({"event": {"added": {"uri": "file:///w"}}})", false},
      {R"({})", false},
      {R"(null)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    LspShellState state;
    const ordered_json params = ordered_json::parse(c.params);
    // Absent parameters reach the reader as an empty string and not as the text "null", so the
    // last case covers a notification that has none.
    EXPECT_EQ(
        did_change_workspace_folders(state,
                                     workspace_folders::read_did_change_workspace_folders_params(
                                         params.is_null() ? std::string() : params.dump()),
                                     true),
        c.is_added);
  }
}

}  // namespace
}  // namespace zavel_lsp_server::document_events
