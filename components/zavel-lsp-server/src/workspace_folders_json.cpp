/*
 * Maps the folder records to and from JSON and applies the "initialize" params to the shell state.
 * Each table pairs JSON member names with struct members, and each `read_lenient_json` overload
 * reads one record type through its table. The two public readers start from the raw params text,
 * while the writers produce the folder record and the text that a fingerprint hashes.
 * Initialisation fills the folder registry first and then refreshes what is derived from it.
 */
#include "zavel-lsp-server/src/workspace_folders.hpp"

#include "zavel-lsp-server/src/services/persistent_caches.hpp"
#include "zavel-lsp-server/src/shell_state.hpp"

#include "json_record/src/record.hpp"

namespace zavel_lsp_server::workspace_folders {

using json_record::field;

static constexpr auto FOLDER = json_record::table<LspWorkspaceFolderState>(
    field("uri", &LspWorkspaceFolderState::uri), field("name", &LspWorkspaceFolderState::name));

void write_json(json_writer::JsonSink& sink, const LspWorkspaceFolderState& folder) {
  json_record::write_object(sink, folder, FOLDER);
}

namespace {

// What a folder's fingerprint hashes; never stored.
struct ExternalSifCacheFreshness {
  // Hashed along with the identities, so the text names the folder even apart from the paths in
  // the list.
  std::string workspace_root{};
  // Kept in the order given; the same identities in another order make a different text to hash.
  std::vector<std::string> identities{};
};

}  // namespace

// The member names are part of the hashed text, so renaming one changes the fingerprint of every
// folder even when no file has changed.
static constexpr auto FRESHNESS = json_record::table<ExternalSifCacheFreshness>(
    json_record::product_header("0", "zavel-lsp.external-sif-cache-freshness"),
    field("workspaceRoot", &ExternalSifCacheFreshness::workspace_root),
    field("identities", &ExternalSifCacheFreshness::identities));

std::string external_sif_cache_freshness_text(const std::string& workspace_root,
                                              const std::vector<std::string>& identities) {
  // The layout matters to the hash: other whitespace would give another fingerprint for the same
  // files.
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  json_record::write_object(
      writer, ExternalSifCacheFreshness{.workspace_root = workspace_root, .identities = identities},
      FRESHNESS);
  return writer.take_text();
}

static constexpr auto FOLDER_PARAMS = json_record::table<LspWorkspaceFolderParams>(
    json_record::lenient("uri", &LspWorkspaceFolderParams::uri),
    json_record::lenient("name", &LspWorkspaceFolderParams::name));

static constexpr auto STORAGE_PARAMS = json_record::table<LspInitializationStorageParams>(
    json_record::lenient("globalStoragePath", &LspInitializationStorageParams::global_storage_path),
    json_record::lenient("workspaceStoragePath",
                         &LspInitializationStorageParams::workspace_storage_path),
    json_record::lenient("logPath", &LspInitializationStorageParams::log_path));

static constexpr auto OPTIONS_PARAMS = json_record::table<LspInitializationOptionsParams>(
    json_record::lenient("storage", &LspInitializationOptionsParams::storage));

// The target is a plain bool, so an editor that leaves the member out reads the same as one that
// sends false.
static constexpr auto WINDOW_PARAMS = json_record::table<LspWindowCapabilitiesParams>(
    json_record::lenient("workDoneProgress", &LspWindowCapabilitiesParams::work_done_progress));

static constexpr auto CAPABILITIES_PARAMS = json_record::table<LspClientCapabilitiesParams>(
    json_record::lenient("window", &LspClientCapabilitiesParams::window));

// "workspaceFolders" keeps the difference between no array and an empty one: null leaves it none,
// so "rootUri" may apply, while [] gives an empty list that rules "rootUri" out.
static constexpr auto INITIALIZE_PARAMS = json_record::table<LspInitializeParams>(
    json_record::lenient("initializationOptions", &LspInitializeParams::initialization_options),
    json_record::lenient("capabilities", &LspInitializeParams::capabilities),
    json_record::lenient("workspaceFolders", &LspInitializeParams::workspace_folders),
    json_record::lenient("rootUri", &LspInitializeParams::root_uri));

// The two lists are independent: either may be none while the other holds entries.
static constexpr auto CHANGE_EVENT_PARAMS =
    json_record::table<LspWorkspaceFoldersChangeEventParams>(
        json_record::lenient("added", &LspWorkspaceFoldersChangeEventParams::added),
        json_record::lenient("removed", &LspWorkspaceFoldersChangeEventParams::removed));

static constexpr auto DID_CHANGE_PARAMS = json_record::table<LspDidChangeWorkspaceFoldersParams>(
    json_record::lenient("event", &LspDidChangeWorkspaceFoldersParams::event));

// Ignores the result of the object read, unlike the overloads below. An "added" list of [5]
// therefore yields one entry with neither URI nor name, which counts as an entry but registers no
// folder.
static bool read_lenient_json(json_reader::JsonReader& reader, LspWorkspaceFolderParams& folder) {
  json_record::read_lenient_object(reader, folder, FOLDER_PARAMS);
  // An added entry of any kind makes the change an addition.
  return true;
}
// Passes the result of the read on, which lets a "storage" that is no object stay none instead of
// becoming an empty record.
static bool read_lenient_json(json_reader::JsonReader& reader,
                              LspInitializationStorageParams& storage) {
  return json_record::read_lenient_object(reader, storage, STORAGE_PARAMS);
}
static bool read_lenient_json(json_reader::JsonReader& reader,
                              LspInitializationOptionsParams& options) {
  return json_record::read_lenient_object(reader, options, OPTIONS_PARAMS);
}
static bool read_lenient_json(json_reader::JsonReader& reader,
                              LspWindowCapabilitiesParams& window) {
  return json_record::read_lenient_object(reader, window, WINDOW_PARAMS);
}
static bool read_lenient_json(json_reader::JsonReader& reader,
                              LspClientCapabilitiesParams& capabilities) {
  return json_record::read_lenient_object(reader, capabilities, CAPABILITIES_PARAMS);
}
static bool read_lenient_json(json_reader::JsonReader& reader, LspInitializeParams& params) {
  return json_record::read_lenient_object(reader, params, INITIALIZE_PARAMS);
}
static bool read_lenient_json(json_reader::JsonReader& reader,
                              LspWorkspaceFoldersChangeEventParams& event) {
  return json_record::read_lenient_object(reader, event, CHANGE_EVENT_PARAMS);
}
static bool read_lenient_json(json_reader::JsonReader& reader,
                              LspDidChangeWorkspaceFoldersParams& params) {
  return json_record::read_lenient_object(reader, params, DID_CHANGE_PARAMS);
}

// Has no separate result for bad input: params such as [] give the default record, with no
// folders, no root URI and no progress support.
LspInitializeParams read_initialize_params(std::string_view text) {
  return json_record::read_lenient_record<LspInitializeParams>(text);
}

std::optional<LspDidChangeWorkspaceFoldersParams>
read_did_change_workspace_folders_params(std::string_view text) {
  // Keeps absent params apart from malformed ones: an empty text gives none, while the text 5
  // gives a record whose two lists are none.
  if (text.empty()) return std::nullopt;
  return json_record::read_lenient_record<LspDidChangeWorkspaceFoldersParams>(text);
}

void insert_workspace_folder(shell_state::LspShellState& state,
                             const LspWorkspaceFolderParams& folder) {
  // The registry is keyed by URI, so an entry without one has nothing to be stored under.
  if (!folder.uri) return;
  state.workspace_runtime_registry.insert(*folder.uri, folder.name.value_or(*folder.uri));
}

void initialize_workspace_folders(shell_state::LspShellState& state,
                                  const LspInitializeParams& params) {
  // The storage options are applied before the cache calls at the end of this function run.
  state.resolution.cache_storage.apply_initialization_options(params.initialization_options);
  // Cleared before the params are looked at, so an "initialize" that names no folder leaves the
  // registry empty.
  state.workspace_runtime_registry.folders.clear();
  state.client_supports_work_done_progress = params.capabilities.window.work_done_progress;
  // Tests whether an array was sent, not whether it has entries; an empty one must not fall
  // through to the root URI.
  if (params.workspace_folders) {
    for (const LspWorkspaceFolderParams& folder : *params.workspace_folders) {
      insert_workspace_folder(state, folder);
    }
  } else if (params.root_uri) {
    state.workspace_runtime_registry.insert(*params.root_uri, *params.root_uri);
  }
  // Has to follow the registration above, because it loads inputs for the folders it finds in the
  // registry and drops the cached inputs of those just cleared.
  refresh_workspace_resolution_inputs(state);
  services::persistent_caches::refresh_external_sifs_for_state(state);
  services::persistent_caches::sweep_relocated_workspace_cache_roots(state);
}

}  // namespace zavel_lsp_server::workspace_folders
