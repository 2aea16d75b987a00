/*
 * Scores registered folders against a document to find its owner, and loads each folder's style
 * resolution inputs together with a fingerprint of its lock files and installed packages. A folder
 * URI is turned into a path once, on insertion, and scoring compares that path with the
 * document's. The refresh functions read the registry and write the results into the shell state,
 * so the registry has to be up to date before they run. A fingerprint starts as a list of identity
 * strings, which is turned into JSON text and then hashed.
 */
#include "zavel-lsp-server/src/workspace_folders.hpp"

#include "zavel-lsp-server/src/protocol.hpp"
#include "zavel-lsp-server/src/services/persistent_caches.hpp"
#include "zavel-lsp-server/src/services/workspace_configuration.hpp"
#include "zavel-lsp-server/src/shell_state.hpp"

#include "zavel-syntax/src/utf8.hpp"

#include <array>
#include <cstdio>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace zavel_lsp_server::workspace_folders {

using services::query_database::ZavelQueryStylePackageManifestV0;
using services::query_database::ZavelQueryStyleResolutionInputsV0;

namespace {

constexpr std::string_view FILE_SCHEME = "file://";

// The lock files whose identities open a folder's fingerprint, in order.
constexpr std::array<std::string_view, 7> LOCK_FILES = {
    "zavel.lock", "pnpm-lock.yaml", "package-lock.json",         "yarn.lock",
    "bun.lock",   "bun.lockb",      "node_modules/.modules.yaml"};

std::optional<std::string> file_uri_path(std::string_view uri) {
  if (!uri.starts_with(FILE_SCHEME)) return std::nullopt;
  const std::optional<std::string> path =
      protocol::percent_decode_uri_path(uri.substr(FILE_SCHEME.size()));
  if (!path) return std::nullopt;
  std::filesystem::path normalized = protocol::normalize_path(*path);
  // "/w/" would count one component more than "/w" and outrank it.
  if (!normalized.has_filename() && normalized.has_relative_path()) {
    // For a path ending in a separator, parent_path() drops just the empty last component. The
    // bare root "/" has no relative part, so it does not get here.
    normalized = normalized.parent_path();
  }
  return normalized.string();
}

// The root directory counts as a component: "/w/pkg" iterates as "/", "w", "pkg" and gives 3.
uint64_t component_count(const std::filesystem::path& path) {
  uint64_t count = 0;
  for (auto it = path.begin(); it != path.end(); ++it) ++count;
  return count;
}

// Whether `prefix` is `path` or a whole-component prefix of it.
bool is_component_prefix(const std::filesystem::path& prefix, const std::filesystem::path& path) {
  // Comparing components rather than characters keeps siblings apart: "/w/a" is a prefix of
  // "/w/a/x.css" but not of "/w/ab/x.css", where "a" meets "ab". An empty prefix has no components
  // and so matches every path.
  auto at = path.begin();
  for (const std::filesystem::path& component : prefix) {
    if (at == path.end() || *at != component) return false;
    ++at;
  }
  return true;
}

std::string mtime_text(const struct stat& metadata) {
  if (metadata.st_mtim.tv_sec < 0) return "unknownMtime";
  std::array<char, 16> nanoseconds{};
  // Padding to nine digits keeps the fraction unambiguous: 42 ns reads ".000000042", where an
  // unpadded ".42" would look like 420 ms.
  std::snprintf(nanoseconds.data(), nanoseconds.size(), "%09ld",
                static_cast<long>(metadata.st_mtim.tv_nsec));
  return std::to_string(metadata.st_mtim.tv_sec) + "." + nanoseconds.data();
}

// The symlink case can arise because the mode comes from lstat, which reports on the link itself.
std::string_view kind_text(mode_t mode) {
  if (S_ISDIR(mode)) return "dir";
  if (S_ISREG(mode)) return "file";
  if (S_ISLNK(mode)) return "symlink";
  return "other";
}

// Returns the target as stored in the link, without resolving it, so a dangling link still has a
// target text. The error_code overload turns a failed read into a fixed word instead of an
// exception.
std::string link_target_text(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::read_symlink(path, error);
  return error ? "unknownTarget" : target.string();
}

// Names the node_modules walk passes over without counting them: hidden
// entries, and names that are not UTF-8 (they would not survive the JSON of
// the fingerprint).
bool is_skipped_name(const std::string& name) {
  return name.starts_with('.') || zavel_syntax::utf8::find_ill_formed(name).has_value();
}

// The identities of the entries of `node_modules`, and of the entries of
// its scope directories ("@scope"), until `MAX_NODE_MODULES_IDENTITIES`
// entries were examined.
void push_node_modules_identities(std::vector<std::string>& identities,
                                  const std::filesystem::path& node_modules) {
  // One counter serves the top level and all scope directories, so the limit holds for the whole
  // walk and not per directory.
  uint64_t examined = 0;
  // The lambda receives itself as `self` because a lambda has no name by which it could call
  // itself.
  const auto walk = [&](const std::filesystem::path& directory, bool is_top, const auto& self) {
    std::error_code error;
    std::filesystem::directory_iterator entries(directory, error);
    // A directory that cannot be opened, such as a missing node_modules, leaves an end iterator
    // and the loop does not start. An error while advancing ends this level, and what was gathered
    // up to then stays.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
      // This leaves one level. When a scope directory reaches the limit, the top-level loop meets
      // the same test on its next entry and stops too.
      if (examined >= MAX_NODE_MODULES_IDENTITIES) return;
      const std::filesystem::path& path = entries->path();
      const std::string name = path.filename().string();
      if (is_skipped_name(name)) continue;
      std::error_code type_error;
      // A real scope directory is entered instead of being recorded or counted. A symlinked one is
      // recorded like a package, and inside a scope `is_top` is false, so the walk goes no deeper
      // than "@scope/name".
      if (is_top && name.starts_with('@') && entries->is_directory(type_error) &&
          !entries->is_symlink(type_error)) {
        self(path, false, self);
        continue;
      }
      // Counted before the metadata is read, so an entry whose lstat fails still uses up part of
      // the limit.
      ++examined;
      push_file_identity(identities, path);
    }
  };
  walk(node_modules, true, walk);
}

}  // namespace

void WorkspaceRuntimeRegistry::insert(const std::string& uri, const std::string& name) {
  // The root is worked out here once, so scoring does not decode the folder URI again for each
  // document. The map key and `uri` are the same string.
  folders.insert_or_assign(
      uri, WorkspaceRuntimeFolderEntry{.uri = uri, .name = name, .root = file_uri_path(uri)});
}

std::optional<WorkspaceOwnerScore>
workspace_owner_score(const WorkspaceRuntimeFolderEntry& entry, const std::string& document_uri,
                      const std::optional<std::string>& document_path) {
  // The empty root is ruled out first, since it would be a prefix of every document path.
  if (entry.root && !entry.root->empty() && document_path &&
      is_component_prefix(*entry.root, *document_path)) {
    return WorkspaceOwnerScore{.is_path_match = true,
                               .depth = component_count(*entry.root),
                               .uri_length = entry.uri.size()};
  }
  // The "/" after the prefix marks a component boundary: the folder "untitled:w" takes
  // "untitled:w/a" but not "untitled:wb".
  const bool is_uri_prefix = document_uri == entry.uri || (document_uri.size() > entry.uri.size() &&
                                                           document_uri.starts_with(entry.uri) &&
                                                           document_uri[entry.uri.size()] == '/');
  if (!is_uri_prefix) return std::nullopt;
  // The path match stays false and the depth 0, so any folder that matches by path outranks this
  // one, however long this URI is.
  return WorkspaceOwnerScore{.uri_length = entry.uri.size()};
}

std::optional<std::string>
WorkspaceRuntimeRegistry::resolve_owner_uri(const std::string& document_uri) const {
  const std::optional<std::string> document_path = file_uri_path(document_uri);
  const WorkspaceRuntimeFolderEntry* owner = nullptr;
  WorkspaceOwnerScore best{};
  // For "/w/pkg/a.css", the folder "/w" scores depth 2 and "/w/pkg" depth 3, so the inner folder
  // wins whatever the order of the map.
  for (const auto& [uri, entry] : folders) {
    const std::optional<WorkspaceOwnerScore> score =
        workspace_owner_score(entry, document_uri, document_path);
    // Later folders win ties, so `>=`.
    if (score && (owner == nullptr || *score >= best)) {
      owner = &entry;
      best = *score;
    }
  }
  if (owner == nullptr) return std::nullopt;
  return owner->uri;
}

void refresh_document_workspace_owners(shell_state::LspShellState& state) {
  for (auto& [id, document] : state.documents) {
    std::optional<std::string> owner =
        state.workspace_runtime_registry.resolve_owner_uri(document->uri);
    // An unchanged owner leaves the pointer alone, so a refresh copies just the documents that
    // move to another folder.
    if (document->workspace_folder_uri == owner) continue;
    // Copy-on-write: a snapshot may share the document.
    auto changed = std::make_shared<document_state::LspTextDocumentState>(*document);
    changed->workspace_folder_uri = std::move(owner);
    // Swaps the pointer in the state alone; a holder of the old pointer goes on seeing the old
    // owner.
    document = std::move(changed);
  }
}

void refresh_workspace_resolution_inputs(shell_state::LspShellState& state) {
  const auto& folders = state.workspace_runtime_registry.folders;
  auto& cache = state.resolution.workspace_resolution_inputs;
  // Entries of folders that left the registry go first; the loop below then overwrites or adds one
  // entry for each folder that remains.
  std::erase_if(cache, [&](const auto& cached) { return !folders.contains(cached.first); });
  for (const auto& [uri, folder] : folders) {
    cache.insert_or_assign(
        uri, load_lsp_workspace_style_resolution_inputs(uri, state.resolution.package_manifests));
  }
}

void refresh_workspace_resolution_inputs_for_uri(shell_state::LspShellState& state,
                                                 const std::string& document_uri) {
  const std::optional<std::string> owner =
      state.workspace_runtime_registry.resolve_owner_uri(document_uri);
  if (!owner) return;
  // Replaces the owner's entry alone; the other folders keep their cached inputs.
  state.resolution.workspace_resolution_inputs.insert_or_assign(
      *owner,
      load_lsp_workspace_style_resolution_inputs(owner, state.resolution.package_manifests));
}

ZavelQueryStyleResolutionInputsV0
resolution_inputs_for_workspace_uri(const query_view::LspQueryReadView& view,
                                    const std::optional<std::string>& workspace_folder_uri) {
  const settings::LspResolutionSettings& resolution = view.query_resolution();
  if (workspace_folder_uri) {
    const auto cached = resolution.workspace_resolution_inputs.find(*workspace_folder_uri);
    if (cached != resolution.workspace_resolution_inputs.end()) return cached->second;
  }
  return load_lsp_workspace_style_resolution_inputs(workspace_folder_uri,
                                                    resolution.package_manifests);
}

std::vector<std::string> external_sif_cache_identities(const std::filesystem::path& root) {
  std::vector<std::string> identities;
  // The order is part of the hashed text, so reordering the lock files would change the
  // fingerprint of a folder that has several. An absent lock file adds no placeholder.
  for (const std::string_view lock_file : LOCK_FILES)
    push_file_identity(identities, root / lock_file);
  push_node_modules_identities(identities, root / "node_modules");
  return identities;
}

ZavelQueryStyleResolutionInputsV0 load_lsp_workspace_style_resolution_inputs(
    const std::optional<std::string>& workspace_folder_uri,
    std::vector<ZavelQueryStylePackageManifestV0> package_manifests) {
  ZavelQueryStyleResolutionInputsV0 inputs =
      services::query_database::load_zavel_query_workspace_style_resolution_inputs(
          workspace_folder_uri, std::move(package_manifests));
  const std::optional<std::string> root =
      workspace_folder_uri ? file_uri_path(*workspace_folder_uri) : std::nullopt;
  if (!root) return inputs;
  const std::vector<std::string> identities = external_sif_cache_identities(*root);
  // Without identities there is nothing to tell one installation from another, so the fingerprint
  // stays as the loader left it.
  if (identities.empty()) return inputs;
  inputs.external_sif_cache_fingerprint =
      services::workspace_configuration::compute_zavel_sif_leaf_hash_v1(
          external_sif_cache_freshness_text(*root, identities));
  return inputs;
}

void push_file_identity(std::vector<std::string>& identities, const std::filesystem::path& path) {
  struct stat metadata {};
  // lstat and not stat: a re-pointed package link has to change the identity, which following the
  // link could hide.
  if (::lstat(path.c_str(), &metadata) != 0) return;
  std::string identity = protocol::normalize_path_lexical(path).string();
  identity += '|';
  identity += kind_text(metadata.st_mode);
  identity += "|len" + std::to_string(metadata.st_size);
  identity += "|mtime" + mtime_text(metadata);
  // The label is written for every kind, so a regular file ends in "|target" and a link in, say,
  // "|target../store/x".
  identity += "|target";
  if (S_ISLNK(metadata.st_mode)) identity += link_target_text(path);
  identities.push_back(std::move(identity));
}

}  // namespace zavel_lsp_server::workspace_folders
