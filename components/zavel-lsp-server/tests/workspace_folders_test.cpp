/*
 * Checks how workspace folders are registered, how a document finds the folder that owns it, and
 * how a folder's style resolution inputs follow the files on disk. The earlier tests build a
 * registry or shell state from literal URIs and compare the outcome. The FolderOnDisk tests change
 * a temporary directory step by step and load it again in between, so the statements inside each
 * of them depend on their order.
 */
#include "zavel-lsp-server/src/workspace_folders.hpp"

#include "zavel-lsp-server/src/protocol.hpp"
#include "zavel-lsp-server/src/query_snapshot.hpp"
#include "zavel-lsp-server/src/shell_state.hpp"
#include "zavel-lsp-server/tests/temporary_directory.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace zavel_lsp_server::workspace_folders {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using shell_state::LspShellState;
using testing_support::TemporaryDirectory;
using testing_support::write_file;

// Builds a fresh registry for each call, so no case sees the folders of another. The URI doubles
// as the folder's name, which plays no part in these checks.
std::optional<std::string> owner_of(const std::vector<std::string>& folder_uris,
                                    const std::string& document_uri) {
  WorkspaceRuntimeRegistry registry;
  for (const std::string& uri : folder_uris) registry.insert(uri, uri);
  return registry.resolve_owner_uri(document_uri);
}

TEST(WorkspaceOwner, TheDeepestPathMatchOwnsADocument) {
  struct Case {
    std::vector<std::string> folders;
    std::string document;
    std::optional<std::string> owner;
  };
  // In the last case two folders, ending in w//. and w/./, have URIs of 12 characters and beat the
  // plain one of 9. They first differ at the eleventh character, where a slash (0x2F) is greater
  // than a dot (0x2E), so the one ending in w//. wins.
  const Case cases[] = {
      {{"file:///w", "file:///w/packages/a"}, "file:///w/packages/a/x.css", "file:///w/packages/a"},
      {{"file:///w", "file:///w/packages/a"}, "file:///w/b.css", "file:///w"},
      // A string prefix of the URI is no component prefix of the path.
      {{"file:///w", "file:///w2"}, "file:///w2/x.css", "file:///w2"},
      {{"file:///w"}, "file:///w2/x.css", std::nullopt},
      {{"file:///w"}, "file:///w", "file:///w"},
      // Without a path, only a URI extended by "/" is owned.
      {{"file:///w", "untitled:1"}, "untitled:1/a", "untitled:1"},
      {{"file:///w", "untitled:1"}, "untitled:12", std::nullopt},
      {{"file:///w"}, "untitled:1", std::nullopt},
      // Same root, spelt differently: the longer URI wins, then the greater one.
      {{"file:///w", "file:///w/."}, "file:///w/a.css", "file:///w/."},
      {{"file:///w//.", "file:///w/./", "file:///w"}, "file:///w/a.css", "file:///w//."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    EXPECT_EQ(owner_of(c.folders, c.document), c.owner);
  }
}

TEST(InitializeWorkspaceFolders, RegistersTheFoldersOrElseTheRoot) {
  struct Case {
    std::string params;
    std::vector<LspWorkspaceFolderState> folders;
    bool supports_progress;
  };
  // An empty workspaceFolders list counts as an answer and leaves no folders, while null or a
  // missing key falls back to rootUri. In the fourth case the name 3 is no string, so the URI
  // stands in for it, the two entries without a uri are dropped, and the result is in URI order
  // although b is given first. The progress flag needs a JSON true; the string "true" yields
  // false.
  const Case cases[] = {
      {R"({"workspaceFolders":[],"rootUri":"file:///r"})", {}, false},
      {R"({"rootUri":"file:///r"})", {{"file:///r", "file:///r"}}, false},
      {R"({"workspaceFolders":null,"rootUri":"file:///r"})", {{"file:///r", "file:///r"}}, false},
      {R"({"workspaceFolders":[{"uri":"file:///b","name":"B"},{"uri":"file:///a","name":3},)"
       R"({"name":"no uri"},7],"capabilities":{"window":{"workDoneProgress":true}}})",
       {{"file:///a", "file:///a"}, {"file:///b", "B"}},
       true},
      {R"({"capabilities":{"window":{"workDoneProgress":"true"}}})", {}, false},
      {R"({"capabilities":{"window":[]}})", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    LspShellState state;
    // The old folder and the raised flag are planted so that a case expecting no folders or false
    // fails if initialization merely leaves the state as it was.
    state.workspace_runtime_registry.insert("file:///old", "old");
    state.client_supports_work_done_progress = true;
    initialize_workspace_folders(state, read_initialize_params(c.params));
    EXPECT_EQ(state.snapshot().workspace_folders, c.folders);
    EXPECT_EQ(state.client_supports_work_done_progress, c.supports_progress);
    EXPECT_EQ(state.resolution.workspace_resolution_inputs.size(), c.folders.size());
  }
}

TEST(InitializeWorkspaceFolders, WithoutParamsEmptiesTheRegistry) {
  LspShellState state;
  state.workspace_runtime_registry.insert("file:///old", "old");
  state.client_supports_work_done_progress = true;
  // Empty text stands for a request without params. It must reset the state just as an empty
  // object would, not keep the earlier folder.
  initialize_workspace_folders(state, read_initialize_params(""));
  EXPECT_TRUE(state.workspace_runtime_registry.folders.empty());
  EXPECT_FALSE(state.client_supports_work_done_progress);
}

TEST(WorkspaceFolders, DocumentsFollowTheRegistry) {
  LspShellState state;
  state.insert_document("file:///w/p/a.css", {.uri = "file:///w/p/a.css"});
  state.insert_document("file:///x/b.css",
                        {.uri = "file:///x/b.css", .workspace_folder_uri = "file:///x"});
  // Taken before the registry changes and the owners are refreshed; a later snapshot could not
  // show that the refresh leaves older ones alone.
  const auto snapshot = state.query_snapshot();
  state.workspace_runtime_registry.insert("file:///w", "w");
  state.workspace_runtime_registry.insert("file:///w/p", "p");
  // Recomputes the owner of documents already open. The first gains the deeper of two matching
  // folders, and the second loses its preset owner because that folder is not registered.
  refresh_document_workspace_owners(state);
  EXPECT_EQ(state.document("file:///w/p/a.css")->workspace_folder_uri, "file:///w/p");
  EXPECT_EQ(state.document("file:///x/b.css")->workspace_folder_uri, std::nullopt);
  // The snapshot keeps what it was taken with.
  EXPECT_EQ(snapshot.document("file:///w/p/a.css")->workspace_folder_uri, std::nullopt);
}

// GoogleTest constructs the fixture anew for each test, so each starts with its own empty
// directory, which is removed when the fixture is destroyed.
class FolderOnDisk : public testing::Test {
protected:
  std::string folder_uri() const { return protocol::path_to_file_uri(directory.path()); }
  // Loads the inputs again on each call, so comparing two results shows whether the change made on
  // disk between them counts.
  std::optional<std::string> fingerprint() const {
    return load_lsp_workspace_style_resolution_inputs(folder_uri(), {})
        .external_sif_cache_fingerprint;
  }
  TemporaryDirectory directory;
};

TEST_F(FolderOnDisk, TheFingerprintFollowsLockFilesAndPackages) {
  EXPECT_EQ(fingerprint(), std::nullopt);  // nothing to hash
  fs::create_directory(directory.path() / "node_modules");
  EXPECT_EQ(fingerprint(), std::nullopt);
  fs::create_directory(directory.path() / "node_modules" / ".bin");  // hidden
  EXPECT_EQ(fingerprint(), std::nullopt);

  write_file(directory.path() / "yarn.lock", "a");
  const std::optional<std::string> with_lock = fingerprint();
  ASSERT_TRUE(with_lock.has_value());
  EXPECT_TRUE(with_lock->starts_with("blake3:"));
  // The prefix "blake3:" takes 7 characters and the 32-byte digest 64 hexadecimal digits, 71 in
  // all.
  EXPECT_EQ(with_lock->size(), 7u + 64u);
  EXPECT_EQ(fingerprint(), with_lock);  // stable

  fs::create_directories(directory.path() / "node_modules" / "@scope" / "pkg");
  const std::optional<std::string> with_package = fingerprint();
  EXPECT_NE(with_package, with_lock);
  // Leaves @scope in place but empty. Adding @scope may also have changed the modification time of
  // node_modules, so getting the first fingerprint back requires that this time is not part of it.
  fs::remove(directory.path() / "node_modules" / "@scope" / "pkg");
  EXPECT_EQ(fingerprint(), with_lock);  // an empty scope adds nothing

  // An untitled URI names no path on disk, so there is nothing to hash and the result is absent
  // rather than an error.
  EXPECT_EQ(
      load_lsp_workspace_style_resolution_inputs("untitled:w", {}).external_sif_cache_fingerprint,
      std::nullopt);
}

TEST_F(FolderOnDisk, TheNodeModulesWalkStopsAt2048Entries) {
  const fs::path node_modules = directory.path() / "node_modules";
  fs::create_directories(node_modules / "@scope");
  // 2990 plain packages and 10 scoped ones make 3000, well past the limit, so the walk has to stop
  // early wherever it meets @scope.
  for (int package = 0; package < 2990; ++package) {
    fs::create_directory(node_modules / ("p" + std::to_string(package)));
  }
  for (int package = 0; package < 10; ++package) {
    fs::create_directory(node_modules / "@scope" / ("s" + std::to_string(package)));
  }
  write_file(directory.path() / "pnpm-lock.yaml", "");
  const std::vector<std::string> identities = external_sif_cache_identities(directory.path());
  // The extra one is the empty lock file, which is counted apart from the capped node_modules
  // entries. Which packages made the cut is not checked.
  EXPECT_EQ(identities.size(), 1 + MAX_NODE_MODULES_IDENTITIES);
}

TEST_F(FolderOnDisk, AnIdentityNamesKindSizeTimeAndTarget) {
  const fs::path file = directory.path() / "yarn.lock";
  write_file(file, "12345");
  // The first entry sets the access time and the second the modification time. The 42 nanoseconds
  // show that the fraction is padded to nine digits: 42 becomes 000000042.
  const timespec times[2] = {{.tv_sec = 1700000000, .tv_nsec = 42},
                             {.tv_sec = 1700000000, .tv_nsec = 42}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  fs::create_symlink("yarn.lock", directory.path() / "link");
  std::vector<std::string> identities;
  push_file_identity(identities, file);
  push_file_identity(identities, directory.path() / "missing");
  push_file_identity(identities, directory.path() / "link");
  // Three paths were pushed but two identities result, because a missing path adds nothing. The
  // assertion also guards the indexing below.
  ASSERT_EQ(identities.size(), 2u);
  EXPECT_EQ(identities[0], file.string() + "|file|len5|mtime1700000000.000000042|target");
  // The link is described itself instead of the file it points to. Its own time was not set above,
  // so just the start and the end of its identity are compared.
  EXPECT_TRUE(identities[1].starts_with((directory.path() / "link").string() + "|symlink|"));
  EXPECT_TRUE(identities[1].ends_with("|targetyarn.lock"));
}

TEST_F(FolderOnDisk, ARefreshKeepsTheInputsOfRegisteredFoldersOnly) {
  LspShellState state;
  state.workspace_runtime_registry.insert(folder_uri(), "w");
  state.workspace_runtime_registry.insert("file:///gone", "gone");
  refresh_workspace_resolution_inputs(state);
  EXPECT_EQ(state.resolution.workspace_resolution_inputs.size(), 2u);
  // Erasing the folder from the registry leaves its cached inputs behind until the next refresh
  // drops them.
  state.workspace_runtime_registry.folders.erase("file:///gone");
  // The first refresh saw an empty directory, so a fingerprint after the second proves that the
  // kept folder was loaded again and not carried over.
  write_file(directory.path() / "bun.lock", "");
  refresh_workspace_resolution_inputs(state);
  ASSERT_EQ(state.resolution.workspace_resolution_inputs.size(), 1u);
  EXPECT_TRUE(
      state.resolution.workspace_resolution_inputs.at(folder_uri()).external_sif_cache_fingerprint);

  // A folder not cached is loaded fresh; the cache is not filled by reading.
  state.resolution.workspace_resolution_inputs.clear();
  EXPECT_TRUE(
      resolution_inputs_for_workspace_uri(state, folder_uri()).external_sif_cache_fingerprint);
  EXPECT_TRUE(state.resolution.workspace_resolution_inputs.empty());
  // A document URI refreshes the folder that owns it. The second call has no owning folder, so the
  // cache ends with one entry, not two.
  refresh_workspace_resolution_inputs_for_uri(state, folder_uri() + "/a.css");
  refresh_workspace_resolution_inputs_for_uri(state, "file:///elsewhere/a.css");
  EXPECT_EQ(state.resolution.workspace_resolution_inputs.size(), 1u);
}

}  // namespace
}  // namespace zavel_lsp_server::workspace_folders
