#include "zavel-lsp-server/src/workspace_folders.hpp"

#include "zavel-lsp-server/src/protocol.hpp"

#include <string_view>

namespace zavel_lsp_server::workspace_folders {

namespace {

constexpr std::string_view FILE_SCHEME = "file://";

std::optional<std::string> folder_root(std::string_view uri) {
  if (!uri.starts_with(FILE_SCHEME)) return std::nullopt;
  const std::optional<std::string> path =
      protocol::percent_decode_uri_path(uri.substr(FILE_SCHEME.size()));
  if (!path) return std::nullopt;
  return protocol::normalize_path(*path).string();
}

}  // namespace

void WorkspaceRuntimeRegistry::insert(const std::string& uri, const std::string& name) {
  folders.insert_or_assign(
      uri, WorkspaceRuntimeFolderEntry{.uri = uri, .name = name, .root = folder_root(uri)});
}

}  // namespace zavel_lsp_server::workspace_folders
