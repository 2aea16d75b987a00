// The workspace folders that the server serves, by folder URI.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace json_writer {
class JsonSink;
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

/// The registered folders, in byte-wise order of their URIs. Main loop only;
/// snapshots hold a copy.
struct WorkspaceRuntimeRegistry {
  std::map<std::string, WorkspaceRuntimeFolderEntry> folders{};

  /// Registers the folder `uri` under `name`, replacing a folder registered
  /// under exactly that URI.
  void insert(const std::string& uri, const std::string& name);

  bool operator==(const WorkspaceRuntimeRegistry&) const = default;
};

/// A folder as the state record shows it.
struct LspWorkspaceFolderState {
  std::string uri{};
  std::string name{};
  bool operator==(const LspWorkspaceFolderState&) const = default;
};

void write_json(json_writer::JsonSink& sink, const LspWorkspaceFolderState& folder);

}  // namespace zavel_lsp_server::workspace_folders
