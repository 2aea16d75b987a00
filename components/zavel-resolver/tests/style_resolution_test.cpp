/*
 * Pins how a stylesheet specifier and its importer become an ordered list of candidate paths, how
 * one candidate is confirmed, and which route gets the credit. Most tests are tables whose rows
 * pass through one shared loop, with the row's label or specifier put in the failure trace. Route
 * tests use made-up paths and can do without files, because membership in the known set is enough
 * to confirm a path. Tests of identities, links and live probing build a temporary tree first and
 * derive both inputs and expectations from it. Small helpers write out the expected lists, so an
 * expectation depends on their order as well as on the resolver.
 */
#include "zavel-resolver/src/style_resolution.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-resolver/tests/temp_style_tree.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_resolver::style_resolution {
namespace {

using testing::TempStyleTree;
using Kind = ZavelResolverStyleModuleResolutionKindV0;
using Confirmation = ZavelResolverStyleModuleConfirmationKindV0;

// Every input of one resolution; empty unless a case sets it.
struct Inputs {
  // Paths that confirm a candidate by membership. They need not exist on disk, which is why a case
  // can name /w/b.css without creating it.
  std::set<std::string> known{};
  std::vector<ZavelResolverStyleModuleDiskCandidateIdentityV0> disk{};
  std::vector<ZavelResolverStylePackageManifestV0> manifests{};
  // Prefix and replacement: {"/s", "/alias"} turns /s/a.css into /alias/a.css.
  std::vector<ZavelResolverBundlerPathAliasMappingV0> aliases{};
  std::vector<ZavelResolverTsconfigPathMappingV0> tsconfig{};
  // Directories to which the specifier is joined. A trailing slash makes no difference: /lib2/ and
  // ui/a.scss give /lib2/ui/a.scss.
  std::vector<std::string> roots{};
  ZavelResolverStyleModuleConfirmationOptionsV0 options{};
};

// Sends the case through the entry point that takes every input separately, so a case can set one
// of them and leave the others empty. Without the third argument there are no known paths, and a
// specifier ends as unresolved or external.
ZavelResolverStyleModuleResolutionV0 resolve(std::string_view importer, std::string_view specifier,
                                             const Inputs& inputs = {}) {
  return summarize_zavel_resolver_style_module_resolution_with_confirmation_inputs(
      importer, specifier, inputs.known, inputs.disk, inputs.manifests, inputs.aliases,
      inputs.tsconfig, inputs.roots, inputs.options);
}

// Turns a record into one line of text, which lets two records be compared in everything that
// write_json emits, key order and nulls included. The overload of write_json is picked by the
// record's type.
template <class Record> std::string compact_json(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// `base` and its partial form, for a base in a directory.
std::vector<std::string> plain(std::string_view base) {
  // For /w/b the last slash is at 2, so the directory part is "/w/" and the result is /w/b and
  // /w/_b. The +1 keeps the slash with the directory. It also turns npos into 0, so a base with no
  // slash simply gets the underscore in front.
  const std::size_t slash = base.rfind('/');
  return {std::string(base),
          std::string(base.substr(0, slash + 1)) + "_" + std::string(base.substr(slash + 1))};
}

// `base` and `partial` each followed by every suffix, in turn.
std::vector<std::string> expanded(std::string_view base, std::string_view partial) {
  // Two bare paths plus two for each of the eight suffixes make 18 entries. The base stands before
  // its partial within each pair, and the four .module suffixes stand before the plain ones, so
  // b.module.css is expected ahead of b.scss. Changing the suffix order here changes the
  // expectation of every test that calls this helper.
  std::vector<std::string> candidates{std::string(base), std::string(partial)};
  for (const std::string_view suffix : {".module.scss", ".module.sass", ".module.css",
                                        ".module.less", ".scss", ".sass", ".css", ".less"}) {
    candidates.push_back(std::string(base) + std::string(suffix));
    candidates.push_back(std::string(partial) + std::string(suffix));
  }
  return candidates;
}

// `base` expanded with every suffix; the 18-candidate golden below pins the
// order this helper assumes.
std::vector<std::string> expanded(std::string_view base) {
  // The partial is taken from the finished base here. Where the resolver forms it earlier, as with
  // ./b%2Fc, the two-argument overload is needed: its partial is /w/_b/c, while this one would
  // give /w/b/_c.
  const std::vector<std::string> pair = plain(base);
  return expanded(pair[0], pair[1]);
}

// Joins the groups in the order given, without sorting or dropping repeats, so an expected list
// states exactly how often and where a path occurs.
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const std::vector<std::string>& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Checks whole candidate lists for the importer /w/a.scss. Nothing is confirmed here, so the lists
// hold paths whether or not they exist. An external specifier such as sass:math must give an empty
// list, not one of unlikely paths.
TEST(StyleModuleCandidates, FollowTheRoutesInOrder) {
  struct Case {
    std::string_view specifier;
    Inputs inputs;
    std::vector<std::string> candidates;
  };
  // Whether suffixes are added depends on the route. A relative path that already ends in a style
  // extension yields only itself and its partial, but alias, tsconfig and package targets are
  // expanded in full even then. For /s/a.css that means 18 alias paths, 18 tsconfig paths and 2
  // relative ones, 38 in all. A bare name such as ~ with no other input gives seven groups of 18:
  // one beside the importer, then the package directory, its index and its src/index under
  // /w/node_modules and again under /node_modules.
  const Case cases[] = {
      {"./b",
       {},
       {"/w/b", "/w/_b", "/w/b.module.scss", "/w/_b.module.scss", "/w/b.module.sass",
        "/w/_b.module.sass", "/w/b.module.css", "/w/_b.module.css", "/w/b.module.less",
        "/w/_b.module.less", "/w/b.scss", "/w/_b.scss", "/w/b.sass", "/w/_b.sass", "/w/b.css",
        "/w/_b.css", "/w/b.less", "/w/_b.less"}},
      {"./b.scss", {}, {"/w/b.scss", "/w/_b.scss"}},
      {"../x/./b.css", {}, plain("/x/b.css")},
      {"/abs/b.less", {}, plain("/abs/b.less")},
      // The partial form exists once.
      {"./_b.scss", {}, {"/w/_b.scss"}},
      {"./_b",
       {},
       concat({{"/w/_b"},
               {"/w/_b.module.scss"},
               {"/w/_b.module.sass"},
               {"/w/_b.module.css"},
               {"/w/_b.module.less"},
               {"/w/_b.scss"},
               {"/w/_b.sass"},
               {"/w/_b.css"},
               {"/w/_b.less"}})},
      {"~/../theme.scss", {}, plain("/theme.scss")},
      {"./x/../b%20c", {}, expanded("/w/b c")},
      // Decoded text is not walked again, and the partial form is taken
      // before decoding.
      {"./b%2Fc", {}, expanded("/w/b/c", "/w/_b/c")},
      // After a trailing separator a suffix is a name of its own.
      {"./b/",
       {},
       {"/w/b", "/w/_b", "/w/b/.module.scss", "/w/b/_.module.scss", "/w/b/.module.sass",
        "/w/b/_.module.sass", "/w/b/.module.css", "/w/b/_.module.css", "/w/b/.module.less",
        "/w/b/_.module.less", "/w/b/.scss", "/w/b/_.scss", "/w/b/.sass", "/w/b/_.sass", "/w/b/.css",
        "/w/b/_.css", "/w/b/.less", "/w/b/_.less"}},

      {"~./t.css", {}, plain("/w/t.css")},
      // A lone "~" is a name of its own.
      {"~",
       {},
       concat({expanded("/w/~"), expanded("/w/node_modules/~"), expanded("/w/node_modules/~/index"),
               expanded("/w/node_modules/~/src/index"), expanded("/node_modules/~"),
               expanded("/node_modules/~/index"), expanded("/node_modules/~/src/index")})},
      {"sass:math", {}, {}},
      {"~https://cdn/x.css", {}, {}},
      // A "#" import whose manifest entry is null has no candidates beyond
      // the aliases: no importer-relative ones.
      {"#theme",
       {.manifests = {{"/w/package.json", R"({"imports": {"#theme": null}})"}},
        .aliases = {{"#theme", "/w/t.scss"}}},
       expanded("/w/t.scss")},
      {"#x/a.css",
       {.manifests = {{"/w/package.json", R"({"imports": {"#x/*": "./src/*"}})"}}},
       expanded("/w/src/a.css")},
      // Aliases come before tsconfig paths, both before the relative route.
      {"/s/a.css",
       {.aliases = {{"/s", "/alias"}}, .tsconfig = {{"/cfg", "/s/*", {"ts/*"}}}},
       concat({expanded("/alias/a.css"), expanded("/cfg/ts/a.css"), plain("/s/a.css")})},
      // Package manifest bases, then the node_modules fallback.
      {"ui",
       {.manifests = {{"/w/node_modules/ui/package.json", R"({"sass": "./main.scss"})"}}},
       concat({expanded("/w/ui"), expanded("/w/node_modules/ui/main.scss"),
               expanded("/w/node_modules/ui"), expanded("/w/node_modules/ui/index"),
               expanded("/w/node_modules/ui/src/index"), expanded("/node_modules/ui"),
               expanded("/node_modules/ui/index"), expanded("/node_modules/ui/src/index")})},
      // An "exports" map without the subpath blocks both package routes.
      {"ui/a.scss",
       {.manifests = {{"/w/node_modules/ui/package.json", R"({"exports": {"./b": "./b.scss"}})"}}},
       plain("/w/ui/a.scss")},
      // Load-path roots come last, without extensions.
      {"ui/a.scss",
       {.manifests = {{"/w/node_modules/ui/package.json", R"({"exports": {"./b": "./b.scss"}})"}},
        .roots = {"/lib", "/lib2/"}},
       concat({plain("/w/ui/a.scss"), plain("/lib/ui/a.scss"), plain("/lib2/ui/a.scss")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.specifier);
    // Vector equality covers order, length and repeats together, so an extra candidate at the end
    // fails just as a swapped pair does.
    EXPECT_EQ(collect_zavel_resolver_style_module_source_candidates_with_load_path_roots(
                  "/w/a.scss", c.specifier, c.inputs.manifests, c.inputs.aliases, c.inputs.tsconfig,
                  c.inputs.roots),
              c.candidates);
  }
}

// Shows that pkg:foo is first read as a file name beside the importer, prefix included, and only
// then as the package foo. The importer-relative group fills places 0 to 17, so the first package
// path has to stand at 18, with the prefix gone.
TEST(StyleModuleCandidates, KeepImporterRelativeCandidatesOfPackageSpecifiersFirst) {
  const std::vector<std::string> candidates =
      collect_zavel_resolver_style_module_source_candidates_with_load_path_roots(
          "/w/a.scss", "pkg:foo", {}, {}, {}, {});
  // An ASSERT leaves the test on failure, which keeps the fixed indexes below from reading past
  // the end of a short list.
  ASSERT_GT(candidates.size(), 20u);
  EXPECT_EQ(candidates[0], "/w/pkg:foo");
  EXPECT_EQ(candidates[1], "/w/_pkg:foo");
  EXPECT_EQ(candidates[17], "/w/_pkg:foo.less");
  EXPECT_EQ(candidates[18], "/w/node_modules/foo");
}

// Runs the same inputs through three forms of the call: loose arguments with raw manifests, loose
// arguments with a prebuilt manifest index, and the route-inputs struct. All three must give the
// same list, so a change to how one form passes on its inputs shows up here.
TEST(StyleModuleCandidates, NamedEntryPointsAreTheRouteInputsEntry) {
  const std::vector<ZavelResolverStylePackageManifestV0> manifests{
      {"/w/node_modules/ui/package.json", R"({"exports": {"./b": "./b.scss"}})"}};
  const std::vector<ZavelResolverBundlerPathAliasMappingV0> aliases{{"ui", "/alias"}};
  const std::vector<ZavelResolverTsconfigPathMappingV0> tsconfig{{"/cfg", "ui/*", {"src/*"}}};
  const std::vector<std::string> roots{"/lib"};
  struct Case {
    const char* name;
    // A span only refers to its elements, so the vectors the cases are built from have to be
    // declared before the table and outlive the loop.
    std::span<const ZavelResolverStylePackageManifestV0> manifests;
    ZavelResolverStyleModuleRouteInputsV0 routes;
  };
  const Case cases[] = {
      {"no input", {}, {}},
      {"aliases", {}, {.bundler_aliases = aliases}},
      {"tsconfig paths too", {}, {.bundler_aliases = aliases, .tsconfig_mappings = tsconfig}},
      {"load-path roots too", {}, {aliases, tsconfig, roots}},
      {"manifests too", manifests, {aliases, tsconfig, roots}},
  };
  std::vector<std::string> previous;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built afresh for each case from that case's manifests; the struct form and the second loose
    // form below share it, while the first loose form gets the manifests themselves.
    const package_resolution::PackageManifestIndex index(c.manifests);
    const std::vector<std::string> expected = collect_zavel_resolver_style_module_source_candidates(
        "/w/a.scss", "ui/a.scss", index, c.routes);
    EXPECT_EQ(collect_zavel_resolver_style_module_source_candidates_with_load_path_roots(
                  "/w/a.scss", "ui/a.scss", c.manifests, c.routes.bundler_aliases,
                  c.routes.tsconfig_mappings, c.routes.load_path_roots),
              expected);
    EXPECT_EQ(collect_zavel_resolver_style_module_source_candidates_with_load_path_roots(
                  "/w/a.scss", "ui/a.scss", index, c.routes.bundler_aliases,
                  c.routes.tsconfig_mappings, c.routes.load_path_roots),
              expected);
    // Each case adds one input to the case before, and the list must change with it. Without this
    // check the three forms could agree merely because they all ignored the new input. For the
    // first case `previous` is empty, so it demands a non-empty list.
    EXPECT_NE(expected, previous) << "changes nothing";
    previous = expected;
  }
}

// Separates the path found from the route credited. The kind depends on the specifier and the
// inputs as well as on the path: vendor/x.scss found under /lib is a load-path result, yet the
// same specifier found beside the importer counts as a package one.
TEST(StyleModuleResolution, CreditsTheFirstRouteThatApplies) {
  struct Case {
    std::string_view specifier;
    Inputs inputs;
    std::optional<std::string> resolved;
    Kind kind;
  };
  const Case cases[] = {
      {"./b", {}, std::nullopt, Kind::Unresolved},
      {"sass:math", {.known = {"sass:math"}}, std::nullopt, Kind::ExternalIgnored},
      {"~https://x/a.css", {}, std::nullopt, Kind::ExternalIgnored},
      {"./b", {.known = {"/w/_b.scss"}}, "/w/_b.scss", Kind::RelativeStyleModule},
      {"~/theme", {.known = {"/w/theme.scss"}}, "/w/theme.scss", Kind::TildeStyleModule},
      {"@s/a",
       {.known = {"/alias/a.scss"}, .aliases = {{"@s", "/alias"}}},
       "/alias/a.scss",
       Kind::BundlerPathStyleModule},
      // The alias matches the specifier as written, whichever route found
      // the path.
      {"@s/a",
       {.known = {"/w/@s/a.scss"}, .aliases = {{"@s", "/alias"}}},
       "/w/@s/a.scss",
       Kind::BundlerPathStyleModule},
      {"@app/a",
       {.known = {"/cfg/src/a.css"}, .tsconfig = {{"/cfg", "@app/*", {"src/*"}}}},
       "/cfg/src/a.css",
       Kind::TsconfigPathStyleModule},
      {"#x/a",
       {.known = {"/w/src/a.scss"},
        .manifests = {{"/w/package.json", R"({"imports": {"#x/*": "./src/*"}})"}}},
       "/w/src/a.scss",
       Kind::PackageImportStyleModule},
      {"ui",
       {.known = {"/node_modules/ui/index.css"}},
       "/node_modules/ui/index.css",
       Kind::PackageStyleModule},
      {"vendor/x.scss",
       {.known = {"/lib/vendor/_x.scss"}, .roots = {"/lib"}},
       "/lib/vendor/_x.scss",
       Kind::LoadPathStyleModule},
      // Found beside the importer, it is no load-path resolution.
      {"vendor/x.scss",
       {.known = {"/w/vendor/x.scss"}, .roots = {"/lib"}},
       "/w/vendor/x.scss",
       Kind::PackageStyleModule},
      {"./x/a.scss",
       {.known = {"/w/x/a.scss"}, .roots = {"/w"}},
       "/w/x/a.scss",
       Kind::RelativeStyleModule},
      // With the default options nothing but known paths confirms.
      {"./a", {}, std::nullopt, Kind::Unresolved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.specifier);
    const ZavelResolverStyleModuleResolutionV0 resolution =
        resolve("/w/a.scss", c.specifier, c.inputs);
    EXPECT_EQ(resolution.resolved_style_path, c.resolved);
    // Comparing the names makes a mismatch print the two kinds as words.
    EXPECT_EQ(resolution_kind_name(resolution.resolution_kind), resolution_kind_name(c.kind));
    // The count has to agree with the list also where the list is empty, as for sass:math.
    EXPECT_EQ(resolution.candidate_count, resolution.candidates.size());
    EXPECT_EQ(resolution.source, c.specifier);
    EXPECT_EQ(resolution.from_style_path, "/w/a.scss");
  }
  // The short form returns just the path. Of the 18 candidates for ./b, /w/b.css is the one at
  // index 14, so the search has to go on past the earlier misses.
  EXPECT_EQ(resolve_zavel_resolver_style_module_source("/w/a.scss", "./b", {"/w/b.css"}, {}),
            "/w/b.css");
}

// Walks the ways to confirm a candidate, from strongest to weakest: exact membership in the known
// paths, shared identity with a known path, shared identity with a disk record, presence on the
// live disk, and last an unconfirmed path with a style extension. The last three each need their
// own switch. The confirming function is called directly, so route credit plays no part.
TEST(StyleModuleResolution, ConfirmsOnTheFirstRungThatHolds) {
  TempStyleTree tree;
  tree.add_file("real/k.scss");
  tree.add_file("w/live.scss");
  // Creating x makes dir.scss a directory, which gives the live-disk case something that exists
  // but is no regular file.
  tree.add_file("w/dir.scss/x");
  // The link is named b, without an extension, so the bare first candidate of ./b reaches k.scss,
  // while ./b.scss still names nothing.
  tree.add_link("w/b", "../real/k.scss");
  const std::string importer = tree.path("w/a.scss");
  const std::string real = tree.path("real/k.scss");
  const ZavelResolverStyleModuleDiskCandidateIdentityV0 disk_k{real, "inode:1"};
  const ZavelResolverStyleModuleDiskCandidateIdentityV0 disk_elsewhere{tree.path("real/other.scss"),
                                                                       ""};
  // The flags are positional: probe limit, disk identity, live disk, unconfirmed. So options(64,
  // false, true, false) turns on live probing alone.
  const auto options = [](uint64_t probe_limit, bool disk, bool live, bool unconfirmed) {
    return ZavelResolverStyleModuleConfirmationOptionsV0{.probe_limit = probe_limit,
                                                         .confirm_disk_identity = disk,
                                                         .confirm_live_disk = live,
                                                         .accept_unconfirmed_indexable_candidate =
                                                             unconfirmed};
  };
  struct Case {
    std::string_view label;
    std::string specifier;
    Inputs inputs;
    std::optional<std::string> resolved;
    Confirmation kind;
  };
  // The probe limit counts candidates from the front. For ./live the file live.scss stands at
  // index 10, after the two bare paths and the eight .module ones, so a limit of 64 reaches it and
  // a limit of 10 stops at index 9. A limit of 0 still probes the first candidate. The unconfirmed
  // choice is not bound by the limit: with a limit of 1 it returns gone.module.scss from index 2,
  // the first candidate with a style extension.
  const Case cases[] = {
      // The first candidate /w/b is k by identity, but the third is known
      // exactly, and exact membership is tried over the whole list first.
      {"exact beats identity",
       "./b",
       {.known = {real, tree.path("w/b.module.scss")}},
       tree.path("w/b.module.scss"),
       Confirmation::InGraphExact},
      {"identity", "./b", {.known = {real}}, real, Confirmation::InGraphIdentity},
      {"disk identity needs its switch",
       "./b.scss",
       {.disk = {disk_k}},
       std::nullopt,
       Confirmation::Unresolved},
      {"no disk identity for a missing candidate",
       "./b.scss",
       {.disk = {disk_k}, .options = options(64, true, false, false)},
       std::nullopt,
       Confirmation::Unresolved},
      {"live disk",
       "./live",
       {.options = options(64, false, true, false)},
       tree.path("w/live.scss"),
       Confirmation::LiveDisk},
      {"a directory has metadata",
       "./dir",
       {.options = options(64, false, true, false)},
       tree.path("w/dir.scss"),
       Confirmation::LiveDisk},
      {"live disk outside the probe window",
       "./live",
       {.options = options(10, false, true, false)},
       std::nullopt,
       Confirmation::Unresolved},
      {"probe limit zero probes one",
       "./live.scss",
       {.options = options(0, false, true, false)},
       tree.path("w/live.scss"),
       Confirmation::LiveDisk},
      {"unconfirmed indexable",
       "./gone",
       {.options = options(1, true, true, true)},
       tree.path("w/gone.module.scss"),
       Confirmation::UnconfirmedIndexableCandidate},
      {"nothing indexable",
       "./gone",
       {.options = options(1, false, false, false)},
       std::nullopt,
       Confirmation::Unresolved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<std::string> candidates =
        collect_zavel_resolver_style_module_source_candidates_with_load_path_roots(
            importer, c.specifier, {}, {}, {}, {});
    const ZavelResolverStyleModuleConfirmationV0 confirmation =
        confirm_zavel_resolver_style_module_candidate_with_options(candidates, c.inputs.known,
                                                                   c.inputs.disk, c.inputs.options);
    // A match by identity answers with the known path and not with the candidate that led to it:
    // ./b yields real/k.scss.
    EXPECT_EQ(confirmation.confirmed_path, c.resolved);
    EXPECT_EQ(confirmation_kind_name(confirmation.kind), confirmation_kind_name(c.kind));
    EXPECT_EQ(confirmation.candidate_count, candidates.size());
    // Counts the disk records handed in, not those used, so it is 1 even in the case where the
    // disk switch is off.
    EXPECT_EQ(confirmation.disk_candidate_identity_count, c.inputs.disk.size());
  }

  // A disk identity confirms an indexable candidate and answers with the
  // disk path; the link c.scss makes the candidate share k's identity.
  tree.add_link("w/c.scss", "../real/k.scss");
  // The tree has just changed after identities were looked up. Moving the cache to a new version
  // keeps an answer from before the link from standing in for the present one.
  advance_zavel_resolver_style_identity_cache_version();
  const std::vector<std::string> candidates =
      collect_zavel_resolver_style_module_source_candidates_with_load_path_roots(
          importer, "./c.scss", {}, {}, {}, {});
  // The record for other.scss, a file that was never created, comes first, so the search has to
  // pass over a record that does not match before it reaches k.
  const std::vector<ZavelResolverStyleModuleDiskCandidateIdentityV0> disk{disk_elsewhere, disk_k};
  const ZavelResolverStyleModuleConfirmationV0 by_disk =
      confirm_zavel_resolver_style_module_candidate_with_options(candidates, {}, disk,
                                                                 options(64, true, false, false));
  EXPECT_EQ(by_disk.confirmed_path, real);
  EXPECT_EQ(by_disk.kind, Confirmation::DiskIdentity);

  // A prebuilt index is used as given, not rebuilt from the known paths.
  const ZavelResolverStyleModuleConfirmationIdentityIndexV0 index{
      .in_graph_identities = {{real, tree.path("elsewhere.scss")}}};
  // The options hold only a pointer, so the index has to stay alive until the call has returned.
  ZavelResolverStyleModuleConfirmationOptionsV0 with_index{.identity_index = &index};
  // The candidate c.scss has the identity real/k.scss, which the given index maps to
  // elsewhere.scss. An index built from the known set {real} would answer real/k.scss instead, so
  // the result tells the two apart. The answer is taken from the index although no such file
  // exists.
  EXPECT_EQ(
      confirm_zavel_resolver_style_module_candidate_with_options(candidates, {real}, {}, with_index)
          .confirmed_path,
      tree.path("elsewhere.scss"));
}

// Holds the longer-named entry points to the single one that takes an options struct. Whole
// records are compared as JSON text, so candidates, kind and link information must agree along
// with the path.
TEST(StyleModuleResolution, NamedEntryPointsAreTheOptionsEntry) {
  TempStyleTree tree;
  tree.add_file("lib/ui/_a.scss");
  const std::string importer = tree.path("w/a.scss");
  // This path is no candidate of ui/a.scss, so exact membership settles none of the table's cases.
  // It serves the ./unrelated check at the end, where membership alone resolves it.
  const std::set<std::string> known{tree.path("w/unrelated.scss")};
  const std::vector<ZavelResolverStylePackageManifestV0> manifests{
      {tree.path("w/node_modules/ui/package.json"), R"({"exports": {"./b": "./b.scss"}})"}};
  const std::vector<ZavelResolverBundlerPathAliasMappingV0> aliases{{"ui", "/alias"}};
  const std::vector<ZavelResolverTsconfigPathMappingV0> tsconfig{{"/cfg", "ui/*", {"src/*"}}};
  const std::vector<std::string> roots{tree.path("lib")};
  const std::vector<ZavelResolverStyleModuleDiskCandidateIdentityV0> disk{
      {tree.path("lib/ui/_a.scss"), ""}};
  const ZavelResolverStyleModuleConfirmationOptionsV0 unconfirmed{
      .accept_unconfirmed_indexable_candidate = true};
  // The partial under lib is the last candidate in the list, so the limit is set high enough to
  // take in the whole list. The unconfirmed switch stays on from the case before, and the result
  // must still change, which shows that a disk identity is preferred to an unconfirmed path.
  const ZavelResolverStyleModuleConfirmationOptionsV0 by_disk{
      .probe_limit = 1000,
      .confirm_disk_identity = true,
      .accept_unconfirmed_indexable_candidate = true};
  const auto with_confirmation =
      [&](std::span<const ZavelResolverStyleModuleDiskCandidateIdentityV0> given_disk,
          const ZavelResolverStyleModuleConfirmationOptionsV0& confirmation) {
        return compact_json(
            summarize_zavel_resolver_style_module_resolution_with_confirmation_inputs(
                importer, "ui/a.scss", known, given_disk, manifests, aliases, tsconfig, roots,
                confirmation));
      };
  struct Case {
    const char* name;
    std::string named;
    ZavelResolverStyleModuleResolutionOptionsV0 options;
  };
  const Case cases[] = {
      {"no option",
       compact_json(summarize_zavel_resolver_style_module_resolution_with_path_mappings(
           importer, "ui/a.scss", known, {}, {}, {})),
       {}},
      {"manifests",
       compact_json(summarize_zavel_resolver_style_module_resolution_with_path_mappings(
           importer, "ui/a.scss", known, manifests, {}, {})),
       {.manifests = manifests}},
      {"path mappings",
       compact_json(summarize_zavel_resolver_style_module_resolution_with_path_mappings(
           importer, "ui/a.scss", known, manifests, aliases, tsconfig)),
       {.manifests = manifests, .routes = {aliases, tsconfig}}},
      {"load-path roots too",
       compact_json(summarize_zavel_resolver_style_module_resolution_with_load_path_roots(
           importer, "ui/a.scss", known, manifests, aliases, tsconfig, roots)),
       {.manifests = manifests, .routes = {aliases, tsconfig, roots}}},
      {"confirmation too",
       with_confirmation({}, unconfirmed),
       {.manifests = manifests, .routes = {aliases, tsconfig, roots}, .confirmation = unconfirmed}},
      {"disk identities too",
       with_confirmation(disk, by_disk),
       {.disk_identities = disk,
        .manifests = manifests,
        .routes = {aliases, tsconfig, roots},
        .confirmation = by_disk}},
  };
  std::string previous;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string expected = compact_json(
        summarize_zavel_resolver_style_module_resolution(importer, "ui/a.scss", known, c.options));
    EXPECT_EQ(c.named, expected);
    // As the inputs grow from case to case the record must change too; otherwise equal texts could
    // hide an option that both sides ignore.
    EXPECT_NE(expected, previous) << "changes nothing";
    previous = expected;
  }
  EXPECT_EQ(resolve_zavel_resolver_style_module_source(importer, "./unrelated", known, manifests),
            summarize_zavel_resolver_style_module_resolution(importer, "./unrelated", known,
                                                             {.manifests = manifests})
                .resolved_style_path);
}

// An identity index maps each real path to one spelling of it. When two spellings lead to the same
// file the later one replaces the earlier, and "later" depends on the container that is walked.
TEST(StyleModuleResolution, IndexesIdentitiesKeepingTheLastPathOfEach) {
  TempStyleTree tree;
  tree.add_file("real/k.scss");
  tree.add_link("a.scss", "real/k.scss");
  tree.add_link("b.scss", "real/k.scss");
  const std::string real = tree.path("real/k.scss");
  const ZavelResolverStyleModuleConfirmationIdentityIndexV0 index =
      build_zavel_resolver_style_module_confirmation_identity_index(
          {tree.path("b.scss"), tree.path("a.scss"), "/missing/./x.scss"},
          std::vector<ZavelResolverStyleModuleDiskCandidateIdentityV0>{{tree.path("b.scss"), "1"},
                                                                       {tree.path("a.scss"), "2"}});
  // The known paths form a sorted set, so a.scss is visited before b.scss whatever the order in
  // the braces, and b.scss remains. A path that does not exist has no real path to use; its key is
  // the spelling with the dot segment removed.
  EXPECT_EQ(index.in_graph_identities,
            (std::map<std::string, std::string>{{"/missing/x.scss", "/missing/./x.scss"},
                                                {real, tree.path("b.scss")}}));
  // The disk records keep the order given, b.scss and then a.scss, so here a.scss remains. Sorting
  // them first would change the answer.
  EXPECT_EQ(index.disk_identities,
            (std::map<std::string, std::string>{{real, tree.path("a.scss")}}));
}

// Checks which path the link report describes. Only the w/lib directory is a link, so a path
// through it counts 1 and a path through w/plain counts 0. The zero holds only while the tree's
// own root path has no link in it. With no candidates at all, as for sass:math, the requested path
// is empty.
TEST(StyleModuleResolution, AnnotatesTheFirstSymlinkChainWithALink) {
  TempStyleTree tree;
  tree.add_file("shared/b.scss");
  tree.add_file("w/plain/b.scss");
  tree.add_link("w/lib", "../shared");
  const std::string importer = tree.path("w/a.scss");
  struct Case {
    std::string_view specifier;
    std::set<std::string> known;
    std::string requested_path;
    uint64_t link_count = 0;
  };
  const Case cases[] = {
      // Confirmed by identity: the candidate through the link is inspected
      // before the confirmed path itself, which has no link.
      {"./lib/b.scss", {tree.path("shared/b.scss")}, tree.path("w/lib/b.scss"), 1},
      {"./plain/b.scss", {tree.path("w/plain/b.scss")}, tree.path("w/plain/b.scss"), 0},
      // Unconfirmed: the first candidate with a link, else the first one.
      {"./lib/x", {}, tree.path("w/lib/x"), 1},
      {"./plain/x", {}, tree.path("w/plain/x"), 0},
      {"sass:math", {}, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.specifier);
    const ZavelResolverSymlinkChainInspectionV0 chain =
        resolve(importer, c.specifier, {.known = c.known}).symlink_chain;
    EXPECT_EQ(chain.requested_path, c.requested_path);
    EXPECT_EQ(chain.link_count, c.link_count);
  }
}

// Fixes the exact output text, so renaming, adding or reordering a key fails here. An unresolved
// path must be written as null, not left out. For /w/b.css three components are inspected although
// nothing there has to exist.
TEST(StyleModuleResolution, WritesRecordsInKeyOrderWithNulls) {
  EXPECT_EQ(compact_json(resolve("/w/a.scss", "sass:math")),
            R"({"schemaVersion":"0","product":"zavel-resolver.style-module-resolution",)"
            R"("fromStylePath":"/w/a.scss","source":"sass:math","resolvedStylePath":null,)"
            R"("candidateCount":0,"candidates":[],"resolutionKind":"externalIgnored",)"
            R"("symlinkChain":{"schemaVersion":"0",)"
            R"("product":"zavel-resolver.symlink-chain-inspection","requestedPath":"",)"
            R"("inspectedComponentCount":0,"linkCount":0,"links":[]}})");
  EXPECT_EQ(compact_json(resolve("/w/a.scss", "./b.css", {.known = {"/w/b.css"}})),
            R"({"schemaVersion":"0","product":"zavel-resolver.style-module-resolution",)"
            R"("fromStylePath":"/w/a.scss","source":"./b.css","resolvedStylePath":"/w/b.css",)"
            R"("candidateCount":2,"candidates":["/w/b.css","/w/_b.css"],)"
            R"("resolutionKind":"relativeStyleModule","symlinkChain":{"schemaVersion":"0",)"
            R"("product":"zavel-resolver.symlink-chain-inspection","requestedPath":"/w/b.css",)"
            R"("inspectedComponentCount":3,"linkCount":0,"links":[]}})");
}

// The batch summary orders its entries by status, external before resolved before unresolved, and
// by source within a status. The input b, sass:math, a therefore comes out as sass:math, a, b;
// sorting by source alone would put a first. The count of 126 is seven groups of 18 candidates for
// a bare name: one beside /w/x.scss and three under each of the two node_modules directories.
TEST(SpecifierResolutionRuntime, SortsEntriesByStatusThenSource) {
  const std::vector<std::string> specifiers{"b", "sass:math", "a", "a", "https://x/y.css"};
  const ZavelResolverSpecifierResolutionRuntimeV0 runtime =
      summarize_zavel_resolver_specifier_resolution_runtime_with_path_mappings(
          "/w/x.scss", std::span(specifiers).first(3), {"/w/a.scss"}, {}, {}, {});
  EXPECT_EQ(compact_json(runtime),
            R"({"schemaVersion":"0","product":"zavel-resolver.specifier-resolution-runtime",)"
            R"("fromStylePath":"/w/x.scss","specifierCount":3,"resolvedSpecifierCount":1,)"
            R"("externalSpecifierCount":1,"unresolvedSpecifierCount":1,"entries":[)"
            R"({"source":"sass:math","resolvedStylePath":null,"candidateCount":0,)"
            R"("resolutionKind":"externalIgnored","status":"external"},)"
            R"({"source":"a","resolvedStylePath":"/w/a.scss","candidateCount":126,)"
            R"("resolutionKind":"packageStyleModule","status":"resolved"},)"
            R"({"source":"b","resolvedStylePath":null,"candidateCount":126,)"
            R"("resolutionKind":"unresolved","status":"unresolved"}],)"
            R"("readySurfaces":["specifierResolutionRuntime","batchStyleModuleResolution",)"
            R"("bundlerPathAliasMapping","tsconfigPathMapping","packageManifestResolution",)"
            R"("externalSpecifierFiltering"]})");

  // Equal specifiers stay, each an entry of its own.
  const ZavelResolverSpecifierResolutionRuntimeV0 all =
      summarize_zavel_resolver_specifier_resolution_runtime_with_path_mappings(
          "/w/x.scss", specifiers, {"/w/a.scss"}, {}, {}, {});
  std::vector<std::string> order;
  for (const auto& entry : all.entries) order.push_back(entry.source);
  EXPECT_EQ(order, (std::vector<std::string>{"https://x/y.css", "sass:math", "a", "a", "b"}));
  // The three status counts have to add up to the total: 2 external, 2 resolved and 1 unresolved
  // make 5, with the repeated a counted twice.
  EXPECT_EQ(all.specifier_count, 5u);
  EXPECT_EQ(all.external_specifier_count, 2u);
  EXPECT_EQ(all.resolved_specifier_count, 2u);
  EXPECT_EQ(all.unresolved_specifier_count, 1u);
}

// Resolves several specifiers against one known set. ./k goes through the link and answers with
// the known real path, and ./j matches exactly without a file on disk. ./real/k fails because it
// is taken from w, where there is no real directory.
TEST(SpecifierResolutionRuntime, ConfirmsByIdentityAcrossTheBatch) {
  TempStyleTree tree;
  tree.add_file("real/k.scss");
  tree.add_link("w/k.scss", "../real/k.scss");
  const std::vector<std::string> specifiers{"./k", "./j", "./real/k"};
  const ZavelResolverSpecifierResolutionRuntimeV0 runtime =
      summarize_zavel_resolver_specifier_resolution_runtime_with_path_mappings(
          tree.path("w/a.scss"), specifiers, {tree.path("real/k.scss"), tree.path("w/j.css")}, {},
          {}, {});
  std::vector<std::string> rows;
  for (const ZavelResolverSpecifierResolutionRuntimeEntryV0& entry : runtime.entries) {
    // Flattens an entry to source, path and status, so one comparison covers both the order of the
    // entries and their results. A missing path shows as the word null.
    rows.push_back(entry.source + " " + entry.resolved_style_path.value_or("null") + " " +
                   std::string(specifier_resolution_status_name(entry.status)));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "./j " + tree.path("w/j.css") + " resolved",
                      "./k " + tree.path("real/k.scss") + " resolved",
                      "./real/k null unresolved",
                  }));
}

// Pins the published policy record: its fixed strings, and each route's id and rank in the order
// listed. The ranks rise in steps of ten from 0 to 70, and a new route or a changed rank has to be
// entered here as well.
TEST(StyleResolutionPolicy, ListsTheRoutesInCandidateOrder) {
  const ZavelResolverStyleResolutionPolicyV0 policy =
      summarize_zavel_resolver_style_resolution_policy_v0();
  EXPECT_EQ(policy, summarize_zavel_resolver_style_resolution_policy_v0());
  EXPECT_EQ(policy.product, "zavel-resolver.style-resolution-policy");
  EXPECT_EQ(policy.candidate_selection, "orderedFirstExistingCandidate");
  EXPECT_EQ(policy.network_policy, "neverFetch");
  std::vector<std::string> routes;
  for (const ZavelResolverStyleResolutionRouteV0& route : policy.routes) {
    routes.push_back(route.id + " " + std::to_string(route.rank));
  }
  EXPECT_EQ(routes,
            (std::vector<std::string>{"externalUrlBoundary 0", "bundlerPathMapping 10",
                                      "tsconfigPathMapping 20", "sassPkgImporter 30",
                                      "fileRelativeOrAbsolute 40", "packageManifestSubpath 50",
                                      "nodePackageFallback 60", "sassLoadPathRoot 70"}));
  EXPECT_EQ(policy.ready_surfaces.size(), 7u);
}

// Covers reading a record from JSON, with the full error text as part of the contract. Unknown
// keys are skipped, even when they hold an array. Both required fields must be present and be
// strings. A fault inside a value is prefixed with the path to it, such as stylePath or [1], while
// a fault in the outermost value has no prefix.
TEST(DiskCandidateIdentityReader, ReadsRecordsAndNamesTheWrongShape) {
  struct Case {
    std::string json;  // owned: one case is built in the table
    base::Result<ZavelResolverStyleModuleDiskCandidateIdentityV0> read;
  };
  const auto failure = [](std::string message) { return tl::make_unexpected(std::move(message)); };
  const std::string expectation = "struct ZavelResolverStyleModuleDiskCandidateIdentityV0";
  std::string deep_path;
  // The reader gives up at the 128th opening bracket, hence column 128. By then it has entered 127
  // arrays, each at its first element, so the path in the message repeats [0] 127 times.
  for (int i = 0; i < 127; ++i) deep_path += "[0]";
  const Case cases[] = {
      {R"({"stylePath": "/w/a.scss", "metadataIdentity": "dev:1", "extra": [1]})",
       ZavelResolverStyleModuleDiskCandidateIdentityV0{"/w/a.scss", "dev:1"}},
      {"[]", failure("invalid type: array, expected " + expectation + " at line 1 column 2")},
      {R"("x")",
       failure("invalid type: string \"x\", expected " + expectation + " at line 1 column 3")},
      {"null", failure("invalid type: null, expected " + expectation + " at line 1 column 4")},
      {R"({"stylePath": "/w/a.scss"})",
       failure("missing field `metadataIdentity` at line 1 column 26")},
      {R"({"stylePath": 1, "metadataIdentity": ""})",
       failure("stylePath: invalid type: integer `1`, expected a string at line 1 column 15")},
      {"{", failure("EOF while parsing an object at line 1 column 1")},
      {std::string(5000, '[') + std::string(5000, ']'),
       failure(deep_path + ": recursion limit exceeded at line 1 column 128")},
  };
  for (const Case& c : cases) {
    // Cutting the text at 60 characters keeps the case with 10000 brackets from flooding the
    // trace.
    SCOPED_TRACE(c.json.substr(0, 60));
    EXPECT_EQ(read_zavel_resolver_style_module_disk_candidate_identity(c.json), c.read);
  }
  // One bad record fails the whole list, and the good one before it is not returned. The index in
  // the message counts from 0, and column 64 is the closing brace of the second record, where the
  // missing field becomes certain.
  EXPECT_EQ(read_zavel_resolver_style_module_disk_candidate_identities(
                R"([{"stylePath": "a", "metadataIdentity": "1"}, {"stylePath": "b"}])"),
            failure("[1]: missing field `metadataIdentity` at line 1 column 64"));
  EXPECT_EQ(read_zavel_resolver_style_module_disk_candidate_identities("{}"),
            failure("invalid type: object, expected a sequence at line 1 column 2"));
  EXPECT_EQ(read_zavel_resolver_style_module_disk_candidate_identities(
                R"([{"stylePath": "a", "metadataIdentity": "1"}])"),
            (std::vector<ZavelResolverStyleModuleDiskCandidateIdentityV0>{{"a", "1"}}));
}

}  // namespace
}  // namespace zavel_resolver::style_resolution
