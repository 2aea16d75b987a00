#include "zavel-resolver/src/style_identity.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-resolver/tests/temp_style_tree.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace zavel_resolver::style_resolution {
namespace {

using testing::TempStyleTree;

std::string compact_json(const ZavelResolverSymlinkChainInspectionV0& inspection) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, inspection);
  return writer.take_text();
}

// The number of prefixes an inspection of `path` (already normalised and
// absolute) looks up: the root and one per component.
uint64_t prefix_count(std::string_view path) {
  uint64_t count = 1;
  for (const char byte : path) count += byte == '/' ? 1 : 0;
  return path == "/" ? 1 : count;
}

// What inspecting `requested` must give, written as plainly as possible to
// check the real walk against: every prefix built as text and asked of the
// operating system, no cache.
ZavelResolverSymlinkChainInspectionV0 reference_symlink_chain(std::string_view requested) {
  ZavelResolverSymlinkChainInspectionV0 inspection{
      .requested_path = normalize_style_path(std::string(requested))};
  const std::string& path = inspection.requested_path;
  std::string walked;
  const auto inspect_walked = [&] {
    ++inspection.inspected_component_count;
    // The system would read a prefix with a NUL byte only up to it.
    if (walked.find('\0') != std::string::npos) return;
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(walked, error).string();
    if (error) return;
    const bool is_absolute = target.starts_with('/');
    const std::optional<std::string> parent = style_path_parent(walked);
    const std::string resolved = is_absolute || !parent ? target : join_style_path(*parent, target);
    inspection.links.push_back({.link_path = normalize_style_path(walked),
                                .target_path = normalize_style_path(resolved),
                                .target_was_absolute = is_absolute});
  };
  if (path.starts_with('/')) {
    walked = "/";
    inspect_walked();
  }
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    const std::string name = path.substr(start, slash - start);
    start = slash + 1;
    if (name.empty() || name == ".") continue;
    if (!walked.empty() && !walked.ends_with('/')) walked += '/';
    walked += name;
    inspect_walked();
  }
  inspection.link_count = inspection.links.size();
  return inspection;
}

TEST(NormalizeStylePath, WalksComponentsThenRewritesTheText) {
  struct Case {
    std::string_view path;
    std::string_view normalized;
  };
  const Case cases[] = {
      {"/a/./b/../c//d/", "/a/c/d"},
      {"../x", "x"},
      {"a/../../b", "b"},
      {"/..", "/"},
      {"/../a", "/a"},
      {"", ""},
      {"./", ""},
      {"a/b/", "a/b"},
      {"//a", "/a"},
      // Backslashes become separators only after the walk: their ".." stays.
      {"a\\b", "a/b"},
      {"a\\..\\b", "a/../b"},
      {"a%20b", "a b"},
      {"%41%2f", "A/"},
      {"a%zz", "a%zz"},
      {"a%2", "a%2"},
      {"a%", "a%"},
      // Decoding that would leave bytes that are not UTF-8 is dropped whole.
      {"a%FF", "a%FF"},
      {"a%20%FF", "a%20%FF"},
      {"a%C3%A9", "a\xC3\xA9"},
      // Decoded text is not walked again.
      {"a%2F..%2Fb", "a/../b"},
      {"a/\xFF/b", "a/\xEF\xBF\xBD/b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(normalize_style_path(std::string(c.path)), c.normalized);
  }
}

TEST(PushUniquePathbuf, ComparesPathsComponentByComponent) {
  struct Case {
    std::string_view path;
    std::vector<std::string> list;
  };
  const Case cases[] = {
      {"a/b", {"a/b"}},
      {"a//b", {"a/b"}},
      {"a/./b", {"a/b"}},
      {"a/b/", {"a/b"}},
      // A leading "." and a root are components of their own.
      {"./a/b", {"a/b", "./a/b"}},
      {"/a/b", {"a/b", "/a/b"}},
      {"a/b/..", {"a/b", "a/b/.."}},
      {"a/B", {"a/b", "a/B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<std::string> list{"a/b"};
    push_unique_pathbuf(list, c.path);
    EXPECT_EQ(list, c.list);
  }
}

TEST(StylePathParts, SplitAndJoinPathsByComponent) {
  struct Case {
    std::string_view path;
    std::optional<std::string> parent;
    std::optional<StylePathFileName> file_name;
    std::optional<std::string_view> extension;
  };
  const Case cases[] = {
      {"/w/a.scss", "/w", StylePathFileName{"/w/", "a.scss"}, "scss"},
      {"/w//lib/./", "/w", StylePathFileName{"/w//", "lib"}, std::nullopt},
      {"a.module.css", "", StylePathFileName{"", "a.module.css"}, "css"},
      {"/a", "/", StylePathFileName{"/", "a"}, std::nullopt},
      {"x/.scss", "x", StylePathFileName{"x/", ".scss"}, std::nullopt},
      {"x/a.", "x", StylePathFileName{"x/", "a."}, ""},
      {"a/..", "a", std::nullopt, std::nullopt},
      {"./a", ".", StylePathFileName{"./", "a"}, std::nullopt},
      {".", std::nullopt, std::nullopt, std::nullopt},
      {"/", std::nullopt, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(style_path_parent(c.path), c.parent);
    EXPECT_EQ(split_style_path_file_name(c.path), c.file_name);
    EXPECT_EQ(style_path_extension(c.path), c.extension);
  }
  EXPECT_EQ(join_style_path("/w", "a/b"), "/w/a/b");
  EXPECT_EQ(join_style_path("/w/", "a"), "/w/a");
  EXPECT_EQ(join_style_path("", "a"), "a");
  EXPECT_EQ(join_style_path("/w", "/abs"), "/abs");
}

TEST(StyleSpecifierPredicates, SortSpecifiersAndPaths) {
  struct Case {
    std::string_view text;
    bool is_external = false;
    bool is_indexable = false;
    bool is_load_path_shaped = false;
  };
  const Case cases[] = {
      {"sass:math", true, false, false},
      {"http://x/a.css", true, true, false},
      {"https://x/a.css", true, true, false},
      {"file:///w/a.scss", true, true, false},
      {"Sass:math", false, false, false},
      {"//cdn/a.css", false, true, false},
      {"vendor/scss/base.scss", false, true, true},
      {"theme/Main.SCSS", false, false, true},
      {"a.SCSS", false, false, false},
      {"base.scss", false, true, false},
      {"./x/a.scss", false, true, false},
      {"../x/a.scss", false, true, false},
      {"@scope/pkg/a.scss", false, true, false},
      {"pkg:x/a.scss", false, true, false},
      {"#x/a.scss", false, true, false},
      {"/w/a.scss", false, true, false},
      {"x/a.js", false, false, false},
      {"x/.scss", false, true, false},
      {"x/a.module.css", false, true, true},
      {"x/a.less/", false, false, true},
      {"x/a.", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_external_style_module_source(c.text), c.is_external);
    EXPECT_EQ(is_zavel_resolver_indexable_style_module_path(c.text), c.is_indexable);
    EXPECT_EQ(is_load_path_shaped_style_specifier(c.text), c.is_load_path_shaped);
  }
}

TEST(StyleIdentity, IsTheCanonicalPathOnDiskElseTheNormalisedText) {
  TempStyleTree tree;
  tree.add_file("shared/a.scss");
  tree.add_link("w/lib", "../shared");
  const std::string real = tree.path("shared/a.scss");
  struct Case {
    std::string path;
    std::string identity;
  };
  const Case cases[] = {
      {real, real},
      {"file://" + real, real},
      {"file:" + real, real},
      {tree.path("w/lib/a.scss"), real},
      {tree.path("w/.//lib/a.scss"), real},
      // The system takes ".." after the link lib physically, to the tree's
      // root, where no lib exists; the normalised text stands in.
      {tree.path("w/lib/../lib/a.scss"), tree.path("w/lib/a.scss")},
      {tree.path("w/lib/missing.scss"), tree.path("w/lib/missing.scss")},
      {tree.path("w/lib/../x%20y.scss"), tree.path("w/x y.scss")},
      {"file:///nowhere/./a%20b.scss", "/nowhere/a b.scss"},
      // Only "file:" that a "/" follows is a URI.
      {"file:a.scss", "file:a.scss"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(canonicalize_zavel_resolver_style_identity_path(c.path), c.identity);
  }
  EXPECT_EQ(canonicalize_zavel_resolver_style_identity_existing_path(tree.path("w/lib/a.scss")),
            real);
  EXPECT_EQ(canonicalize_zavel_resolver_style_identity_existing_path(tree.path("w/b.scss")),
            std::nullopt);
  EXPECT_TRUE(style_paths_share_identity(tree.path("w/lib/a.scss"), "file://" + real));
  EXPECT_TRUE(style_paths_share_identity("missing/x", "missing/x"));
  EXPECT_FALSE(style_paths_share_identity(tree.path("w/lib/a.scss"), tree.path("w/lib/b.scss")));
}

TEST(SymlinkChain, RecordsLinksAlongThePathWithoutFollowingThem) {
  TempStyleTree tree;
  tree.add_file("shared/a.scss");
  tree.add_link("w/lib", "../shared");
  tree.add_link("w/abs", tree.path("shared"));
  tree.add_link("w/lib2", "lib");
  const std::string inside_lib = tree.path("w/lib/a.scss");
  struct Case {
    std::string requested;
    std::string requested_path;
    std::vector<ZavelResolverSymlinkChainLinkV0> links;
  };
  const Case cases[] = {
      {inside_lib, inside_lib, {{tree.path("w/lib"), tree.path("shared"), false}}},
      {tree.path("w/./lib//a.scss/"),
       inside_lib,
       {{tree.path("w/lib"), tree.path("shared"), false}}},
      {tree.path("w/abs/a.scss"),
       tree.path("w/abs/a.scss"),
       {{tree.path("w/abs"), tree.path("shared"), true}}},
      // A link to a link is recorded once: the walk goes on under the
      // unresolved prefix.
      {tree.path("w/lib2/a.scss"),
       tree.path("w/lib2/a.scss"),
       {{tree.path("w/lib2"), tree.path("w/lib"), false}}},
      {tree.path("shared/a.scss"), tree.path("shared/a.scss"), {}},
      {tree.path("w/missing/a.scss"), tree.path("w/missing/a.scss"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    const ZavelResolverSymlinkChainInspectionV0 inspection =
        inspect_zavel_resolver_symlink_chain_v0(c.requested);
    EXPECT_EQ(inspection.requested_path, c.requested_path);
    EXPECT_EQ(inspection.inspected_component_count, prefix_count(c.requested_path));
    EXPECT_EQ(inspection.link_count, c.links.size());
    EXPECT_EQ(inspection.links, c.links);
  }
}

TEST(SymlinkFreeDirectories, AgreesWithAFullInspectionInAnyOrder) {
  // One directory free of links, one under a linked directory, and a file
  // that is itself a link inside the free one: asked in both orders, every
  // answer is what a whole inspection says.
  advance_zavel_resolver_style_identity_cache_version();
  const TempStyleTree tree;
  tree.add_file("w/src/a.scss");
  tree.add_file("w/src/b.scss");
  tree.add_file("shared/c.scss");
  tree.add_link("w/lib", "../shared");
  tree.add_link("w/src/alias.scss", "a.scss");
  const std::vector<std::string> paths = {tree.path("w/src/a.scss"),
                                          tree.path("w/src/b.scss"),
                                          tree.path("w/src/missing.scss"),
                                          tree.path("w/src/alias.scss"),
                                          tree.path("w/lib/c.scss"),
                                          tree.path("w/src/./b.scss"),
                                          tree.path("w/lib"),
                                          "relative/x.scss",
                                          "x.scss"};
  for (const bool reversed : {false, true}) {
    SymlinkFreeDirectories directories;
    std::vector<std::string> order = paths;
    if (reversed) std::reverse(order.begin(), order.end());
    for (const std::string& path : order) {
      EXPECT_EQ(directories.path_has_link(path),
                inspect_zavel_resolver_symlink_chain_v0(path).link_count > 0)
          << path << (reversed ? " (reversed)" : "");
    }
  }
}

// A directory memo keeps its walks across cache versions; a kept walk must
// then walk its directory again under the new version, neither trusting its
// place in the emptied cache (which by then names another prefix) nor
// caching the directory where other walks would not find it.
TEST(SymlinkFreeDirectories, WalksAKeptDirectoryAgainUnderANewVersion) {
  const TempStyleTree tree;
  tree.add_file("w/src/a.scss");
  tree.add_link("x/src/alias.scss", "../../w/src/a.scss");
  advance_zavel_resolver_style_identity_cache_version();
  SymlinkFreeDirectories directories;
  EXPECT_FALSE(directories.path_has_link(tree.path("w/src/a.scss")));

  advance_zavel_resolver_style_identity_cache_version();
  // Fills the new cache along a path as deep as the kept one.
  EXPECT_EQ(inspect_zavel_resolver_symlink_chain_v0(tree.path("x/src/alias.scss")).link_count, 1u);
  EXPECT_FALSE(directories.path_has_link(tree.path("w/src/alias.scss")));

  // What the kept walk found again is cached for every walk: w/src, now a
  // link, stays no link until the version advances.
  std::filesystem::rename(tree.path("w/src"), tree.path("w/real"));
  tree.add_link("w/src", "real");
  EXPECT_EQ(inspect_zavel_resolver_symlink_chain_v0(tree.path("w/src/a.scss")).link_count, 0u);
  advance_zavel_resolver_style_identity_cache_version();
  EXPECT_EQ(inspect_zavel_resolver_symlink_chain_v0(tree.path("w/src/a.scss")).link_count, 1u);
}

// Random paths over a tree of every kind of prefix a walk can meet: files,
// directories, relative and absolute links, links to links, loops, links
// that dangle or lead up, and a target longer than a first read takes. The
// names "%2E%2E" and "rel%00" survive normalisation as a literal ".." (which
// the system takes after the link before it) and as a link's name with a
// NUL byte after it. Each path is inspected cold and warm, and asked of one
// directory memo whose walks outlive cache versions; all must agree with
// the plain walk.
TEST(SymlinkChain, AgreesWithAPlainWalkOnRandomPaths) {
  const TempStyleTree tree;
  tree.add_file("d/f.scss");
  tree.add_file("d/sub/g.scss");
  tree.add_file("e/h.scss");
  tree.add_link("rel", "d");
  tree.add_link("abs", tree.path("e"));
  tree.add_link("d/up", "../e");
  tree.add_link("d/sub/back", "../..");
  tree.add_link("d/root", "/");
  tree.add_link("filelink", "d/f.scss");
  tree.add_link("chain", "chain2");
  tree.add_link("chain2", "rel");
  tree.add_link("loop", "loop2");
  tree.add_link("loop2", "loop");
  tree.add_link("self", "self");
  tree.add_link("dangling", "missing/x");
  tree.add_link("long", std::string(300, 'x') + "/../d");
  const std::string_view names[] = {
      "d",    "e",       "sub",      "f.scss", "g.scss", "h.scss", "rel",   "abs",  "up",
      "back", "root",    "filelink", "chain",  "chain2", "loop",   "loop2", "self", "dangling",
      "long", "missing", ".",        "..",     "",       "%2E%2E", "rel%00"};
  // Relative paths are read from the tree's root.
  const std::filesystem::path previous_directory = std::filesystem::current_path();
  std::filesystem::current_path(tree.root());

  std::mt19937 random(20240917);
  const auto random_path = [&](std::size_t component_count) {
    const unsigned start = random() % 3;
    std::string path = start == 0 ? tree.root() : start == 1 ? "" : "/";
    for (std::size_t i = 0; i < component_count; ++i) {
      if (!path.empty()) path += '/';
      path += names[random() % std::size(names)];
    }
    return path;
  };
  SymlinkFreeDirectories directories;
  for (int round = 0; round < 3000; ++round) {
    // A few paths longer than the system takes whole.
    const std::string path = random_path(round % 500 == 0 ? 2000 : 1 + random() % 10);
    SCOPED_TRACE(path.size() > 200 ? path.substr(0, 200) + "..." : path);
    if (round % 7 == 0) advance_zavel_resolver_style_identity_cache_version();
    const ZavelResolverSymlinkChainInspectionV0 expected = reference_symlink_chain(path);
    EXPECT_EQ(compact_json(inspect_zavel_resolver_symlink_chain_v0(path)), compact_json(expected));
    EXPECT_EQ(compact_json(inspect_zavel_resolver_symlink_chain_v0(path)), compact_json(expected))
        << "warm";
    EXPECT_EQ(directories.path_has_link(path), expected.link_count > 0);
  }
  std::filesystem::current_path(previous_directory);
}

TEST(SymlinkChain, WritesItsRecordInKeyOrder) {
  TempStyleTree tree;
  tree.add_link("lib", "../shared");
  // Relative to the tree, so the golden text does not depend on where the
  // temporary directory is.
  std::filesystem::current_path(tree.root());
  EXPECT_EQ(compact_json(inspect_zavel_resolver_symlink_chain_v0("./lib/a.scss")),
            R"({"schemaVersion":"0","product":"zavel-resolver.symlink-chain-inspection",)"
            R"("requestedPath":"lib/a.scss","inspectedComponentCount":2,"linkCount":1,)"
            R"("links":[{"linkPath":"lib","targetPath":"shared","targetWasAbsolute":false}]})");
  EXPECT_EQ(compact_json(inspect_zavel_resolver_symlink_chain_v0("")),
            R"({"schemaVersion":"0","product":"zavel-resolver.symlink-chain-inspection",)"
            R"("requestedPath":"","inspectedComponentCount":0,"linkCount":0,"links":[]})");
  std::filesystem::current_path(std::filesystem::temp_directory_path());
}

// A daemon serves many requests in one process; the cached absence of a
// file or a link must not outlive the request once the version advances.
TEST(StyleIdentityCacheVersion, LetsAnswersCachedAsAbsentBeSeenAgain) {
  TempStyleTree tree;
  const std::string file = tree.path("w/new.scss");
  const std::string link = tree.path("w/lib");
  std::promise<void> cached_while_missing;
  std::promise<void> created;
  std::thread other([&] {
    EXPECT_EQ(canonicalize_zavel_resolver_style_identity_existing_path(file), std::nullopt);
    EXPECT_EQ(inspect_zavel_resolver_symlink_chain_v0(link + "/a.scss").link_count, 0u);
    cached_while_missing.set_value();
    created.get_future().wait();
    EXPECT_EQ(canonicalize_zavel_resolver_style_identity_existing_path(file), file);
    EXPECT_EQ(inspect_zavel_resolver_symlink_chain_v0(link + "/a.scss").link_count, 1u);
  });
  cached_while_missing.get_future().wait();

  EXPECT_EQ(canonicalize_zavel_resolver_style_identity_existing_path(file), std::nullopt);
  EXPECT_EQ(inspect_zavel_resolver_symlink_chain_v0(link + "/a.scss").link_count, 0u);
  tree.add_file("w/new.scss");
  tree.add_link("w/lib", "../shared");
  // Until the version advances, the cached absences stand.
  EXPECT_EQ(canonicalize_zavel_resolver_style_identity_existing_path(file), std::nullopt);
  advance_zavel_resolver_style_identity_cache_version();
  EXPECT_EQ(canonicalize_zavel_resolver_style_identity_existing_path(file), file);
  EXPECT_EQ(inspect_zavel_resolver_symlink_chain_v0(link + "/a.scss").link_count, 1u);
  created.set_value();
  other.join();
}

}  // namespace
}  // namespace zavel_resolver::style_resolution
