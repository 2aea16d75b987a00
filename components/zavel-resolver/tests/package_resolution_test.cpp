/*
 * Checks how a package specifier in a style file becomes candidate base paths. Small tests cover
 * the parts: splitting specifiers, building export keys, matching patterns and walking
 * node_modules. Larger tables then run manifests through the exports, entry field and imports
 * lookups. Manifests are passed as text with a path, so most cases touch no disk; only the
 * symbolic link cases build real directories. Throughout, a result is either a list of bases,
 * possibly empty, or a block, and the two must not be confused.
 */
#include "zavel-resolver/src/package_resolution.hpp"

#include "zavel-resolver/src/style_identity.hpp"
#include "zavel-resolver/tests/temp_style_tree.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace zavel_resolver::style_resolution::package_resolution {
namespace {

using Paths = std::vector<std::string>;
using zavel_resolver::testing::TempStyleTree;
using Manifests = std::vector<ZavelResolverStylePackageManifestV0>;

// The fields are the package name, the subpath and whether the pkg: form was used. A scoped name
// needs both halves, so "@scope", "@scope/" and "@/x" give nothing. An empty subpath is the same
// as none, which is why "lib/" parses like "lib". Relative and absolute paths, and other schemes
// such as sass: and https:, are not packages.
TEST(PackageResolution, ParsesPackageSpecifiers) {
  struct Case {
    std::string specifier;
    std::optional<ParsedPackageStyleSource> parsed;
  };
  const Case cases[] = {
      {"@scope/pkg/scss/a", ParsedPackageStyleSource{"@scope/pkg", "scss/a", false}},
      {"@scope/pkg", ParsedPackageStyleSource{"@scope/pkg", std::nullopt, false}},
      {"@scope", std::nullopt},
      {"@scope/", std::nullopt},
      {"@/x", std::nullopt},
      {"", std::nullopt},
      {"pkg:ui", ParsedPackageStyleSource{"ui", std::nullopt, true}},
      {"pkg:ui/theme", ParsedPackageStyleSource{"ui", "theme", true}},
      {"pkg:", std::nullopt},
      {"lib/", ParsedPackageStyleSource{"lib", std::nullopt, false}},
      {"lib/a/b", ParsedPackageStyleSource{"lib", "a/b", false}},
      {"./lib", std::nullopt},
      {"/lib", std::nullopt},
      {"sass:math", std::nullopt},
      {"https://cdn/x.css", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.specifier);
    EXPECT_EQ(parse_package_style_source(c.specifier), c.parsed);
  }
}

// The subpath is tried as written and then with .scss, .sass and .css, in that order; the order
// decides which key wins when a manifest exports several.
TEST(PackageResolution, ExportKeysAndStyleEntries) {
  EXPECT_EQ(package_export_subpath_keys("./scss/theme"),
            (std::array<std::string, 4>{"./scss/theme", "./scss/theme.scss", "./scss/theme.sass",
                                        "./scss/theme.css"}));
  // Repeated "./" and doubled slashes are folded first, so differently spelled subpaths reach the
  // same export key.
  EXPECT_EQ(package_export_subpath_keys("././/a")[0], "./a");
  struct Case {
    std::string target;
    bool is_style;
  };
  // Only the extension of the last segment counts: "./x.css/y" has none and passes, while
  // "./a.scss.map" ends in .map and fails. No extension at all is accepted, and a leading dot as
  // in ".hidden" does not start one. A lone trailing dot is an extension that fits nothing, and
  // the comparison is case-sensitive.
  const Case cases[] = {
      {"./a.scss", true}, {"./a.sass", true},  {"a.less", true},        {"/a.css", true},
      {"./dir/a", true},  {"./.hidden", true}, {"./a.js", false},       {"./a.SCSS", false},
      {"./a.", false},    {"./x.css/y", true}, {"./a.scss.map", false}, {"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(is_package_style_export_entry(c.target), c.is_style);
  }
}

TEST(PackageResolution, ExportPatternCapturesFromTheFirstFittingKey) {
  struct Case {
    std::string key;
    std::string subpath;
    std::optional<std::string> captured;
  };
  const Case cases[] = {
      {"./scss/*", "scss/a", "a"},
      {"./*", "scss/a", "scss/a"},
      // The second subpath key ("./a.scss") is the first that fits.
      {"./*.scss", "a", "a"},
      {"./x/*.css", "x/b", "b"},
      {"./exact", "exact", std::nullopt},
      {"./*/*", "a/b", std::nullopt},
      {"./ab*ba", "aba", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " against " + c.subpath);
    EXPECT_EQ(match_package_export_subpath_pattern(c.key, c.subpath), c.captured);
  }
}

// The walk starts in the importer's directory and goes up to the root, nearest first. A bare
// package gives three bases per level, a subpath gives two, so /w/a.scss importing "ui" yields 2 x
// 3 = 6. A relative importer stays relative and has one level. An importer that has no directory
// of its own, such as "/" or an empty path, yields nothing.
TEST(PackageResolution, NodeModulesFallbackWalksEveryAncestor) {
  struct Case {
    std::string importer;
    std::string specifier;
    Paths bases;
  };
  const Case cases[] = {
      {"/w/a.scss",
       "ui",
       {"/w/node_modules/ui", "/w/node_modules/ui/index", "/w/node_modules/ui/src/index",
        "/node_modules/ui", "/node_modules/ui/index", "/node_modules/ui/src/index"}},
      {"/w/a.scss",
       "pkg:@s/p/x",
       {"/w/node_modules/@s/p/x", "/w/node_modules/@s/p/src/x", "/node_modules/@s/p/x",
        "/node_modules/@s/p/src/x"}},
      {"a.scss", "ui/t", {"node_modules/ui/t", "node_modules/ui/src/t"}},
      {"/w/a.scss", "./ui", {}},
      {"/", "ui", {}},
      {"", "ui", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.importer + " imports " + c.specifier);
    EXPECT_EQ(package_style_module_base_candidates(c.importer, c.specifier), c.bases);
  }
}

// An empty list from bases({}) means that nothing was found and other routes may still answer.
PackageStyleModuleBaseCandidates bases(Paths paths) { return {.base_paths = std::move(paths)}; }
// A block means that the package refuses the request: it discards bases that were already found
// and stops the fallback, so it is not interchangeable with an empty list.
const PackageStyleModuleBaseCandidates BLOCKED{.is_blocked = true};

// One manifest in /w/node_modules/ui serves an importer in /w/src, so the lookup has to climb one
// level to find it.
TEST(PackageResolution, ManifestEntriesSelectTheStyleTarget) {
  // Far deeper nesting than a recursive parser could be expected to survive; the manifest has to
  // be passed over like any malformed one.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    std::string name;
    std::string manifest;  // of /w/node_modules/ui
    std::string specifier;
    PackageStyleModuleBaseCandidates expected;
  };
  const Case cases[] = {
      {"a \".\" object with a sass condition", R"({"exports":{".":{"sass":"./a.scss"}}})", "ui",
       bases({"/w/node_modules/ui/a.scss"})},
      {"an import condition is skipped for style",
       R"({"exports":{"import":"./i.mjs","style":"./s.css"}})", "ui",
       bases({"/w/node_modules/ui/s.css"})},
      {"default must name a style file", R"({"exports":{"default":"./index.js"}})", "ui", BLOCKED},
      {"style may name any file", R"({"exports":{"style":"./index.js"}})", "ui",
       bases({"/w/node_modules/ui/index.js"})},
      {"arrays give their first style element", R"({"exports":["./x.js","./y.scss"]})", "ui",
       bases({"/w/node_modules/ui/y.scss"})},
      {"null exports block", R"({"exports":null})", "ui", BLOCKED},
      {"an unexported subpath blocks", R"({"exports":{"./other":"./o.scss"}})", "ui/theme",
       BLOCKED},
      {"a subpath under string exports blocks", R"({"exports":"./a.scss"})", "ui/theme", BLOCKED},
      {"a subpath key with an extension", R"({"exports":{"./theme.scss":"./t.scss"}})", "ui/theme",
       bases({"/w/node_modules/ui/t.scss"})},
      {"the longer pattern prefix is tried first",
       R"({"exports":{"./*":"./all/*.scss","./scss/*":"./s/*.scss"}})", "ui/scss/a",
       bases({"/w/node_modules/ui/s/a.scss"})},
      {"a pattern whose target is no style file falls through",
       R"({"exports":{"./scss/*":"./s/*.js","./*":"./all/*.scss"}})", "ui/scss/a",
       bases({"/w/node_modules/ui/all/scss/a.scss"})},
      {"entry fields: sass first", R"({"scss":"x.scss","sass":"s.sass","style":"y.css"})", "ui",
       bases({"/w/node_modules/ui/s.sass"})},
      {"entry fields: scss before style", R"({"style":"y.css","scss":"x.scss"})", "ui",
       bases({"/w/node_modules/ui/x.scss"})},
      {"pkg: skips the scss field", R"({"style":"y.css","scss":"x.scss"})", "pkg:ui",
       bases({"/w/node_modules/ui/y.css"})},
      {"entry fields do not serve subpaths", R"({"sass":"s.sass"})", "ui/x", bases({})},
      {"pkg: reads the sass condition", R"({"exports":{".":{"sass":"./a.scss"}}})", "pkg:ui",
       bases({"/w/node_modules/ui/a.scss"})},
      {"pkg: finding nothing blocks", R"({"exports":{"default":"./i.js"}})", "pkg:ui", BLOCKED},
      {"pkg: skips scss conditions", R"({"exports":{"scss":"./a.scss","style":"./b.css"}})",
       "pkg:ui", bases({"/w/node_modules/ui/b.css"})},
      {"brackets inside strings are not nesting",
       R"({"exports":{"style":"./)" + std::string(300, '[') + R"(.css"}})", "ui",
       bases({"/w/node_modules/ui/" + std::string(300, '[') + ".css"})},
      {"malformed JSON is passed over", R"({"exports":)", "ui", bases({})},
      {"trailing text is malformed", R"({"sass":"a.scss"} {})", "ui", bases({})},
      {"random bytes are passed over", std::string("\xff\xfe\x00\x9c{[\"", 7), "ui", bases({})},
      {"deep nesting is passed over", deep, "ui", bases({})},
      {"a top level that is no object", R"(["./a.scss"])", "ui", bases({})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Manifests manifests = {{"/w/node_modules/ui/package.json", c.manifest}};
    EXPECT_EQ(
        package_manifest_style_module_base_candidates("/w/src/a.scss", c.specifier, manifests),
        c.expected);
  }
}

// Bases of all levels are collected nearest first, so two manifests can both contribute. A block
// at any level replaces the whole result, even when a nearer level had already found a file. An
// unreadable manifest counts as absent and does not end the walk.
TEST(PackageResolution, EveryAncestorLevelCountsUntilOneBlocks) {
  struct Case {
    std::string name;
    Manifests manifests;
    PackageStyleModuleBaseCandidates expected;
  };
  const Case cases[] = {
      {"two levels resolve",
       {{"/w/node_modules/ui/package.json", R"({"sass":"a.scss"})"},
        {"/node_modules/ui/package.json", R"({"sass":"./b.scss"})"}},
       bases({"/w/node_modules/ui/a.scss", "/node_modules/ui/b.scss"})},
      {"a farther block drops the nearer find",
       {{"/w/node_modules/ui/package.json", R"({"sass":"a.scss"})"},
        {"/node_modules/ui/package.json", R"({"exports":null})"}},
       BLOCKED},
      {"a broken manifest is passed over, the next level still counts",
       {{"/w/node_modules/ui/package.json", "not json"},
        {"/node_modules/ui/package.json", R"({"sass":"b.scss"})"}},
       bases({"/node_modules/ui/b.scss"})},
      {"the later manifest of one directory wins",
       {{"/w/node_modules/ui/package.json", R"({"sass":"first.scss"})"},
        {"/w/node_modules/ui//package.json", R"({"sass":"second.scss"})"}},
       bases({"/w/node_modules/ui/second.scss"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(package_manifest_style_module_base_candidates("/w/a.scss", "ui", c.manifests),
              c.expected);
  }
}

// A node_modules entry that is a symbolic link finds the manifest registered
// under its real directory, or under another link to it.
TEST(PackageResolution, ManifestsAreFoundThroughSymbolicLinks) {
  namespace fs = std::filesystem;
  // The temporary directory may itself be a symbolic link, so it is made canonical to keep links
  // outside the tree from affecting the comparison. The process id keeps test processes running at
  // the same time out of each other's tree.
  const fs::path root = fs::canonical(fs::temp_directory_path()) /
                        ("zavel-package-resolution-" + std::to_string(::getpid()));
  // Clears what an aborted run with the same process id may have left; creating a link over an
  // existing one would throw.
  fs::remove_all(root);
  fs::create_directories(root / "store/ui");
  fs::create_directories(root / "app/node_modules");
  // A relative link target is resolved from the directory holding the link, here app/node_modules,
  // so two steps up lead to root. The directories have to exist before the link can be placed in
  // them.
  fs::create_directory_symlink("../../store/ui", root / "app/node_modules/ui");
  fs::create_directory_symlink("store", root / "alias");
  const std::string manifest = R"({"sass":"a.scss"})";
  const std::string importer = (root / "app/a.scss").string();
  const std::string linked = (root / "app/node_modules/ui/a.scss").string();
  struct Case {
    std::string manifest_path;
    Paths bases;
  };
  // The base keeps the node_modules spelling the importer sees, even though the manifest was
  // matched through the real directory or through alias. A path that does not lead to the same
  // directory matches nothing.
  const Case cases[] = {
      {(root / "store/ui/package.json").string(), {linked}},
      {(root / "alias/ui/package.json").string(), {linked}},
      {(root / "elsewhere/ui/package.json").string(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manifest_path);
    const Manifests manifests = {{c.manifest_path, manifest}};
    EXPECT_EQ(package_manifest_style_module_base_candidates(importer, "ui", manifests),
              bases(c.bases));
  }
  // Reached even after failed rows, as the loop uses expectations that do not leave the test. The
  // links are removed as links and not followed.
  fs::remove_all(root);
}

// Specifiers beginning with "#" are looked up in the imports of manifests above the importer, here
// /w/styles and then /w. An exact key beats patterns, longer pattern prefixes beat shorter ones,
// and relative targets are joined to the manifest's directory. A null target blocks, but a "#" or
// URL target merely gives nothing.
TEST(PackageResolution, ImportsMapHashSpecifiers) {
  struct Case {
    std::string name;
    Manifests manifests;
    std::string specifier;
    PackageStyleModuleBaseCandidates expected;
  };
  // For the bare target "ui/theme" the manifest's own answer comes first, followed by the plain
  // node_modules fallback for /w/styles, /w and /, two bases each, which makes 1 + 3 x 2 = 7. If
  // the package's exports refuse the subpath, the fallback is dropped as well.
  const Case cases[] = {
      {"a pattern key",
       {{"/w/package.json", R"({"imports":{"#x/*":"./src/*.scss"}})"}},
       "#x/a",
       bases({"/w/src/a.scss"})},
      {"the exact key before patterns",
       {{"/w/package.json", R"({"imports":{"#*":"./any/*.scss","#x/a":"./exact.scss"}})"}},
       "#x/a",
       bases({"/w/exact.scss"})},
      {"the longer pattern prefix first",
       {{"/w/package.json", R"({"imports":{"#*":"./any/*.scss","#x/*":"./x/*.scss"}})"}},
       "#x/a",
       bases({"/w/x/a.scss"})},
      {"null blocks", {{"/w/package.json", R"({"imports":{"#theme":null}})"}}, "#theme", BLOCKED},
      {"no chained imports", {{"/w/package.json", R"({"imports":{"#t":"#u"}})"}}, "#t", bases({})},
      {"external targets give nothing",
       {{"/w/package.json", R"({"imports":{"#t":"https://cdn/t.css"}})"}},
       "#t",
       bases({})},
      {"a nearer manifest without imports passes the question up",
       {{"/w/styles/package.json", R"({"name":"inner"})"},
        {"/w/package.json", R"({"imports":{"#t":"./t.scss"}})"}},
       "#t",
       bases({"/w/t.scss"})},
      {"imports that are no object are passed over",
       {{"/w/styles/package.json", R"({"imports":["./t.scss"]})"}},
       "#t",
       bases({})},
      {"a bare package target takes the package routes",
       {{"/w/package.json", R"({"imports":{"#t":"ui/theme"}})"},
        {"/w/node_modules/ui/package.json", R"({"exports":{"./theme":"./t.scss"}})"}},
       "#t",
       bases({"/w/node_modules/ui/t.scss", "/w/styles/node_modules/ui/theme",
              "/w/styles/node_modules/ui/src/theme", "/w/node_modules/ui/theme",
              "/w/node_modules/ui/src/theme", "/node_modules/ui/theme",
              "/node_modules/ui/src/theme"})},
      {"a blocked package target blocks",
       {{"/w/package.json", R"({"imports":{"#t":"ui/theme"}})"},
        {"/w/node_modules/ui/package.json", R"({"exports":{}})"}},
       "#t",
       BLOCKED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        package_import_style_module_base_candidates("/w/styles/a.scss", c.specifier, c.manifests),
        c.expected);
  }
}

TEST(PackageManifestIndex, FindsManifestsByDirectoryThenByCanonicalPath) {
  // A package reached through a linked node_modules entry is found by the
  // canonical path of its directory; of two manifests of one directory the
  // later counts.
  advance_zavel_resolver_style_identity_cache_version();
  const TempStyleTree tree;
  tree.add_file("pkgs/ui/package.json");
  // The link points from w/node_modules to pkgs/ui, so the package has one real directory and two
  // spellings.
  tree.add_link("w/node_modules/ui", "../../pkgs/ui");
  // The first two paths name the same directory once "./" is folded away, and they need not exist
  // on disk, because they are found by their spelling alone.
  const Manifests manifests = {
      {.manifest_path = "/w/x/package.json", .json_text = "first"},
      {.manifest_path = "/w/x/./package.json", .json_text = "second"},
      {.manifest_path = tree.path("pkgs/ui/package.json"), .json_text = "linked"},
  };
  const PackageManifestIndex index(manifests);
  struct Case {
    std::string directory;
    std::optional<std::string_view> in_directory;
    std::optional<std::string_view> of_package;
  };
  // manifest_in compares normalised directory paths only, so it misses the linked package;
  // package_manifest goes on to the canonical path and finds it. A directory that does not exist
  // has no canonical path to match and stays empty in both columns.
  const Case cases[] = {
      {"/w/x", "second", "second"},
      {"/w/x/", "second", "second"},
      {"/w/y", std::nullopt, std::nullopt},
      {tree.path("w/node_modules/ui"), std::nullopt, "linked"},
      {tree.path("w/node_modules/missing"), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    EXPECT_EQ(index.manifest_in(c.directory), c.in_directory);
    EXPECT_EQ(index.package_manifest(c.directory), c.of_package);
  }
}

}  // namespace
}  // namespace zavel_resolver::style_resolution::package_resolution
