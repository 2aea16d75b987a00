// The workspace folders that the server serves, by folder URI; which folder
// owns a document; and the style resolution inputs of each folder, with the
// fingerprint of its installed packages.
//
// Invariant: file-system errors never fail anything here: what cannot be read
// contributes nothing.
#pragma once

#include "zavel-lsp-server/src/services/query_database.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace json_writer {
class JsonSink;
}

namespace zavel_lsp_server::shell_state {
class LspShellState;
}

namespace zavel_lsp_server::query_view {
class LspQueryReadView;
}

namespace zavel_lsp_server::workspace_folders {

/// One registered folder.
struct WorkspaceRuntimeFolderEntry {
  std::string uri{};  // as the editor sent it
  std::string name{};
  // The folder's normalised path, for a "file://" URI whose path decodes.
  std::optional<std::string> root{};
  bool operator==(const WorkspaceRuntimeFolderEntry&) const = default;
};

/// How well a folder fits a document; the greater score owns it. A path
/// match beats a textual URI prefix, a deeper root a shallower one, and the
/// URI length decides between roots of equal depth.
struct WorkspaceOwnerScore {
  bool is_path_match = false;
  uint64_t depth = 0;  // path components of the root; 0 without a path match
  uint64_t uri_length = 0;
  auto operator<=>(const WorkspaceOwnerScore&) const = default;
};

/// The registered folders, in byte-wise order of their URIs. Main loop only;
/// snapshots hold a copy.
struct WorkspaceRuntimeRegistry {
  std::map<std::string, WorkspaceRuntimeFolderEntry> folders{};

  /// Registers the folder `uri` under `name`, replacing a folder registered
  /// under exactly that URI.
  void insert(const std::string& uri, const std::string& name);

  /// The URI of the folder that owns `document_uri`: the greatest score, and
  /// among equal scores the greater folder URI. None when no folder scores.
  std::optional<std::string> resolve_owner_uri(const std::string& document_uri) const;

  bool operator==(const WorkspaceRuntimeRegistry&) const = default;
};

/// How `entry` scores for the document `document_uri`, whose path is
/// `document_path` (none for a URI that is not a decodable "file://" URI):
/// a path match when its non-empty root is a whole-component prefix of the
/// path (or the path itself); else a URI match when the document URI is the
/// folder URI or extends it with "/"; else none.
std::optional<WorkspaceOwnerScore>
workspace_owner_score(const WorkspaceRuntimeFolderEntry& entry, const std::string& document_uri,
                      const std::optional<std::string>& document_path);

// The params that name folders, read once from their text: each member is
// none (or false) when absent or not of its type.

/// An entry of a folder list. Every entry counts as one, whatever it holds.
struct LspWorkspaceFolderParams {
  std::optional<std::string> uri{};
  std::optional<std::string> name{};
  bool operator==(const LspWorkspaceFolderParams&) const = default;
};

/// "initializationOptions.storage" of "initialize".
struct LspInitializationStorageParams {
  std::optional<std::string> global_storage_path{};
  std::optional<std::string> workspace_storage_path{};
  std::optional<std::string> log_path{};
  bool operator==(const LspInitializationStorageParams&) const = default;
};

struct LspInitializationOptionsParams {
  std::optional<LspInitializationStorageParams> storage{};  // none when no object
  bool operator==(const LspInitializationOptionsParams&) const = default;
};

struct LspWindowCapabilitiesParams {
  bool work_done_progress = false;
  bool operator==(const LspWindowCapabilitiesParams&) const = default;
};

struct LspClientCapabilitiesParams {
  LspWindowCapabilitiesParams window{};
  bool operator==(const LspClientCapabilitiesParams&) const = default;
};

/// "initialize".
struct LspInitializeParams {
  LspInitializationOptionsParams initialization_options{};
  LspClientCapabilitiesParams capabilities{};
  std::optional<std::vector<LspWorkspaceFolderParams>> workspace_folders{};  // none when no array
  std::optional<std::string> root_uri{};
  bool operator==(const LspInitializeParams&) const = default;
};

/// "event" of "workspace/didChangeWorkspaceFolders".
struct LspWorkspaceFoldersChangeEventParams {
  std::optional<std::vector<LspWorkspaceFolderParams>> added{};  // none when no array
  std::optional<std::vector<LspWorkspaceFolderParams>> removed{};
  bool operator==(const LspWorkspaceFoldersChangeEventParams&) const = default;
};

/// "workspace/didChangeWorkspaceFolders".
struct LspDidChangeWorkspaceFoldersParams {
  LspWorkspaceFoldersChangeEventParams event{};
  bool operator==(const LspDidChangeWorkspaceFoldersParams&) const = default;
};

/// The params from their JSON text (empty when absent): what is not an
/// object reads as the default record.
LspInitializeParams read_initialize_params(std::string_view text);
/// None when the params are absent (`text` empty).
std::optional<LspDidChangeWorkspaceFoldersParams>
read_did_change_workspace_folders_params(std::string_view text);

/// Registers the folder `folder` of the editor: its "uri" must be a string
/// (else nothing happens); "name" when a string, else the URI, names it.
void insert_workspace_folder(shell_state::LspShellState& state,
                             const LspWorkspaceFolderParams& folder);

/// Takes the "initialize" `params`: the storage paths of its initialisation
/// options, the editor's work-done progress support
/// ("/capabilities/window/workDoneProgress" true), and the folders, which
/// replace every registered one: each of "workspaceFolders" when that is an
/// array (an empty one registers none), else "rootUri" when a string, named
/// by itself. Then reloads every folder's resolution inputs.
void initialize_workspace_folders(shell_state::LspShellState& state,
                                  const LspInitializeParams& params);

/// Gives every document, foreign ones included, the owner the registry now
/// assigns it.
void refresh_document_workspace_owners(shell_state::LspShellState& state);

/// Reloads the resolution inputs of every registered folder from disk, and
/// forgets those of folders no longer registered.
void refresh_workspace_resolution_inputs(shell_state::LspShellState& state);

/// Reloads the resolution inputs of the folder that owns `document_uri`;
/// nothing when no folder owns it.
void refresh_workspace_resolution_inputs_for_uri(shell_state::LspShellState& state,
                                                 const std::string& document_uri);

/// The cached resolution inputs of the folder `workspace_folder_uri`; for a
/// folder not cached, or none, freshly loaded ones over the package
/// manifests of the settings. Reads only through `view`, so workers call it
/// on snapshots.
services::query_database::ZavelQueryStyleResolutionInputsV0
resolution_inputs_for_workspace_uri(const query_view::LspQueryReadView& view,
                                    const std::optional<std::string>& workspace_folder_uri);

/// The most node_modules entries that one fingerprint examines, so that a
/// large installation costs a bounded number of metadata calls per refresh.
constexpr uint64_t MAX_NODE_MODULES_IDENTITIES = 2048;

/// The identities a folder's freshness fingerprint hashes: its lock files',
/// then those of the entries of its node_modules and of its scope
/// directories ("@scope"), in the order the file system lists them, hidden
/// entries and names that are not UTF-8 passed over. At most
/// `MAX_NODE_MODULES_IDENTITIES` node_modules entries are examined.
std::vector<std::string> external_sif_cache_identities(const std::filesystem::path& root);

/// The resolution inputs of the folder `workspace_folder_uri` (none: no
/// folder) over `package_manifests`, with the freshness fingerprint of the
/// external interface cache when the folder is a "file://" folder with at
/// least one identity to hash.
services::query_database::ZavelQueryStyleResolutionInputsV0
load_lsp_workspace_style_resolution_inputs(
    const std::optional<std::string>& workspace_folder_uri,
    std::vector<services::query_database::ZavelQueryStylePackageManifestV0> package_manifests);

/// Appends the identity of `path` to `identities`: the path, its kind from
/// its own metadata (a link is not followed), size, modification time and
/// link target, as "/w/yarn.lock|file|len1532|mtime1700000000.000000042|target".
/// Nothing when its metadata cannot be read.
void push_file_identity(std::vector<std::string>& identities, const std::filesystem::path& path);

/// A folder as the state record shows it.
struct LspWorkspaceFolderState {
  std::string uri{};
  std::string name{};
  bool operator==(const LspWorkspaceFolderState&) const = default;
};

void write_json(json_writer::JsonSink& sink, const LspWorkspaceFolderState& folder);

/// The text whose hash is a folder's freshness fingerprint: `identities` of
/// the folder rooted at `workspace_root`, as one compact JSON object.
std::string external_sif_cache_freshness_text(const std::string& workspace_root,
                                              const std::vector<std::string>& identities);

}  // namespace zavel_lsp_server::workspace_folders
