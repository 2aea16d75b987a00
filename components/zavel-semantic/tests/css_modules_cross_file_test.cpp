/*
 * Checks how names imported between CSS Modules files are matched, and which dependency edges and
 * cycles follow from them. Cases build style records by hand and pass them either to the function
 * that resolves a single import or to the summaries over a whole batch. FakeEnvironment stands in
 * for path lookup and import reachability, while the last case goes through the real workspace
 * resolver with plain import edges and manifests. Small helpers turn closure edges, cycles and
 * records into text, so that an expectation covers order and spelling as well as content.
 */
#include "zavel-semantic/src/css_modules_cross_file.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-resolver/src/package_resolution.hpp"
#include "zavel-semantic/src/sass_module_graph_closure.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace zavel_semantic::css_modules_cross_file;
using Names = std::vector<std::string>;
using Record = CssModulesCrossFileStyleFactsV0;

// Resolves "./name" next to the importer when the result is a known path or
// one of `outside`, files that exist but hold no record; anything else does
// not resolve. Reachability is whatever the test put in.
class FakeEnvironment final : public CssModulesImportEnvironment {
public:
  // Lets a source resolve to a path that has no record, which is a different outcome from a source
  // that does not resolve.
  KnownStylePaths outside;
  // Keyed by the importing path. The transparent comparator std::less<> lets find take a
  // string_view without building a std::string first.
  std::map<std::string, ImportReachabilityByPath, std::less<>> reachability;

  // Joins by text alone: from "src/app.css", "./x.css" becomes "src/x.css". Inner ".." parts are
  // not folded, so the cases use plain relative names.
  std::optional<std::string> resolve_source(std::string_view importer, std::string_view source,
                                            const KnownStylePaths& known_paths) const override {
    // Package names and "../" paths stop here and count as unresolved.
    if (!source.starts_with("./")) return std::nullopt;
    // An importer without a slash lies at the root, so its prefix is empty and "./b.css" from
    // "a.css" becomes "b.css". Otherwise the slash stays in the prefix, hence the + 1.
    const std::size_t slash = importer.rfind('/');
    std::string path(slash == std::string_view::npos ? "" : importer.substr(0, slash + 1));
    path.append(source.substr(2));
    if (known_paths.contains(path) || outside.contains(path)) return path;
    return std::nullopt;
  }

  // An importer with no entry gets an empty map, which later shows up as edges with a null
  // distance and order rather than as an error.
  ImportReachabilityByPath import_reachability(std::string_view importer) const override {
    const auto found = reachability.find(importer);
    return found == reachability.end() ? ImportReachabilityByPath{} : found->second;
  }
};

// Builds one composes fact, taking over both name lists. Leaving out the source gives
// std::nullopt, the form used for local edges; one case also does so with kind "external" to show
// that such a fact adds no edge.
CssModulesComposesEdgeFactV0 composes(Names owners, Names targets, std::string_view kind,
                                      std::optional<std::string> source = std::nullopt) {
  return {.owner_selector_names = std::move(owners),
          .target_selector_names = std::move(targets),
          .source = std::move(source),
          .kind = kind};
}

// Closure edges as "from#name>to#name/depth" and cycles as "kind:labels",
// so that a case reads as the graph it expects.
template <class Edge> Names edge_texts(const std::vector<Edge>& edges) {
  Names texts;
  for (const Edge& edge : edges) {
    // Binds by position, so the three edge types can share this template although their members
    // have different names, such as valueName and name. Each type needs exactly these six members
    // in this order: another count fails to compile, while two swapped members of the same type
    // would compile and mix up the text.
    const auto& [from, name, target, target_name, depth, path] = edge;
    std::string text =
        from + "#" + name + ">" + target + "#" + target_name + "/" + std::to_string(depth);
    // The path includes both ends, so it has one node more than the depth: b.css#x to a.css#x has
    // depth 1 and two nodes. The text is added to the failure message because the loop covers many
    // edges.
    EXPECT_EQ(path.size(), depth + 1) << text;
    EXPECT_EQ(path.front(), from + "#" + name) << text;
    texts.push_back(std::move(text));
  }
  return texts;
}

// A cycle's path repeats its first node at the end, and the text keeps that repetition: x and y
// composing each other in a.css read "composes:a.css#x,a.css#y,a.css#x".
Names cycle_texts(const std::vector<CssModulesCycleV0>& cycles) {
  Names texts;
  for (const CssModulesCycleV0& cycle : cycles) {
    std::string text(cycle.kind);
    text += ":";
    for (std::size_t i = 0; i < cycle.path.size(); ++i) {
      text += (i == 0 ? "" : ",") + cycle.path[i];
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

// The template parameter hides the Record alias above, so this accepts both summary types. Compact
// layout puts no spaces or line breaks between tokens, which the expected strings depend on.
template <class Record> std::string json_of(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// In "\62 ase" the hex digits 62 are the letter b, and the single space after them ends the escape
// and belongs to it, so the key is "base" with no space. In "a\:b" the backslash just makes the
// colon part of the name.
TEST(CssModulesCrossFile, CanonicalClassKeyDecodesEscapes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"base", "base"},
      {"\\62 ase", "base"},
      {"a\\:b", "a:b"},
      {"x\\", "x\xEF\xBF\xBD"},  // a trailing backslash is U+FFFD
  };
  for (const auto& [name, key] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(canonical_class_key(name), key);
  }
}

// Covers the four statuses. A single match is enough for "resolved"; names requested without a
// match give "resolvedSourceNoNameMatch"; an empty request gives "resolvedSource"; and a source
// that leads to no path gives "unresolvedSource".
TEST(CssModulesCrossFile, ResolvesOneImportAndMatchesItsNamesByKind) {
  const std::vector<Record> records = {
      {.style_path = "src/x.css",
       .class_export_names = {"a", "c\\:d"},
       .value_export_names = {"a", "gap"}},
      {.style_path = "src/app.css"},
  };
  // The map holds pointers into records, so the vector must outlive it and must not grow. Here it
  // is const and declared first.
  CssModulesStyleRecordsByPath by_path;
  KnownStylePaths known;
  for (const Record& record : records) {
    by_path.emplace(record.style_path, &record);
    known.insert(record.style_path);
  }
  FakeEnvironment environment;
  environment.outside = {"src/outside.css"};
  // Passed to the function directly, so environment.reachability can stay empty. With an entry for
  // src/x.css alone, src/outside.css resolves but has no distance or order.
  const ImportReachabilityByPath reachability = {
      {"src/x.css", {.import_graph_distance = 2, .import_graph_order = 5}}};
  // A pointer to member tells the resolver which export list of the target to match against. It is
  // passed separately from the kind, so the caller has to choose a list that suits the kind.
  const CssModulesExportList classes = &Record::class_export_names;
  const CssModulesExportList values = &Record::value_export_names;

  // requested is what the caller passes, and imported is the same list sorted with duplicates
  // removed: {"b", "a", "a"} becomes {"a", "b"}. matched keeps the spelling of the request, not
  // that of the export.
  struct Case {
    std::string_view label;
    std::string_view kind;
    std::string_view source;
    Names requested;
    CssModulesExportList exports;
    std::string_view status;
    std::optional<std::string> resolved;
    Names imported;
    Names exported;
    Names matched;
  };
  // In the escape case "c\3a d" and the exported "c\:d" both have the key "c:d", and "\61" has the
  // key "a", so both names match. The backslash sorts before the letter c, which puts "\61" first.
  // The value case requests the same "\61" against an exported "a" and finds nothing, because
  // value names are not decoded.
  const Case cases[] = {
      {"composes a b from x: a matches, b is reported unmatched",
       "composes",
       "./x.css",
       {"b", "a", "a"},
       classes,
       "resolved",
       "src/x.css",
       {"a", "b"},
       {"a", "c\\:d"},
       {"a"}},
      {"a class escape matches its plain spelling, the kind folded",
       "Composes",
       "./x.css",
       {"c\\3a d", "\\61"},
       classes,
       "resolved",
       "src/x.css",
       {"\\61", "c\\3a d"},
       {"a", "c\\:d"},
       {"\\61", "c\\3a d"}},
      {"a value name matches only byte for byte",
       "value",
       "./x.css",
       {"\\61"},
       values,
       "resolvedSourceNoNameMatch",
       "src/x.css",
       {"\\61"},
       {"a", "gap"},
       {}},
      {"value the target does not define",
       "value",
       "./x.css",
       {"primary"},
       values,
       "resolvedSourceNoNameMatch",
       "src/x.css",
       {"primary"},
       {"a", "gap"},
       {}},
      {"no names requested",
       "composes",
       "./x.css",
       {},
       classes,
       "resolvedSource",
       "src/x.css",
       {},
       {"a", "c\\:d"},
       {}},
      {"a file outside the records exports nothing",
       "value",
       "./outside.css",
       {"gap"},
       values,
       "resolvedSourceNoNameMatch",
       "src/outside.css",
       {"gap"},
       {},
       {}},
      {"unresolved",
       "icss",
       "./missing.css",
       {"gap"},
       values,
       "unresolvedSource",
       std::nullopt,
       {"gap"},
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const CssModulesImportEdgeResolutionV0 resolution =
        resolve_css_modules_import_edge("src/app.css", c.kind, c.source, c.requested, known,
                                        by_path, reachability, environment, c.exports);
    EXPECT_EQ(resolution.status, c.status);
    EXPECT_EQ(resolution.resolved_style_path, c.resolved);
    EXPECT_EQ(resolution.imported_names, c.imported);
    EXPECT_EQ(resolution.exported_names, c.exported);
    EXPECT_EQ(resolution.matched_names, c.matched);
    // Comparing an empty optional with a string gives false, so the unresolved case also expects
    // no distance.
    const bool reachable = c.resolved == "src/x.css";
    // Resolving and being reachable are separate results: a resolved path that the reachability
    // map does not mention keeps both numbers empty.
    EXPECT_EQ(resolution.import_graph_distance,
              reachable ? std::optional<uint64_t>(2) : std::nullopt);
    EXPECT_EQ(resolution.import_graph_order, reachable ? std::optional<uint64_t>(5) : std::nullopt);
  }
}

// The composes, value and ICSS graphs are closed separately, so each case states an edge list for
// each of them and one shared list of cycles.
TEST(CssModulesCrossFile, ClosesEachGraphWithItsCycles) {
  struct Case {
    std::string_view label;
    std::vector<Record> records;
    Names composes_edges;
    Names value_edges;
    Names icss_edges;
    Names cycles;
  };
  // Closure adds indirect edges: primary composes btn and btn composes base, so primary also
  // reaches base at depth 2. An edge needs a target that exists, so b is dropped when x.css
  // exports only a. Classes x and y that compose each other give two edges of depth 1 and one
  // cycle, with no edge from x back to itself. In the escape case the node is named "\62 ase", the
  // spelling in the first composes fact, although the export list says "base".
  const Case cases[] = {
      {"composes a b from x, where x exports a only",
       {{.style_path = "app.css",
         .class_export_names = {"btn"},
         .composes_edges = {composes({"btn"}, {"a", "b"}, "external", "./x.css")}},
        {.style_path = "x.css", .class_export_names = {"a"}}},
       {"app.css#btn>x.css#a/1"},
       {},
       {},
       {}},
      {"composes from global adds nothing",
       {{.style_path = "app.css",
         .class_export_names = {"btn", "a"},
         .composes_edges = {composes({"btn"}, {"a"}, "global", "global")}}},
       {},
       {},
       {},
       {}},
      {"an owner the file does not export, or an unresolved source, adds nothing",
       {{.style_path = "app.css",
         .class_export_names = {"btn", "a"},
         .composes_edges = {composes({"other"}, {"a"}, "local"),
                            composes({"btn"}, {"a"}, "external", "./missing.css"),
                            composes({"btn"}, {"a"}, "external")}}},
       {},
       {},
       {},
       {}},
      {"composes within one file, chained, and two classes composing each other",
       {{.style_path = "a.css",
         .class_export_names = {"base", "btn", "primary", "x", "y"},
         .composes_edges = {composes({"btn"}, {"base"}, "local"),
                            composes({"primary"}, {"btn"}, "local"),
                            composes({"x"}, {"y"}, "local"), composes({"y"}, {"x"}, "local")}}},
       {"a.css#btn>a.css#base/1", "a.css#primary>a.css#btn/1", "a.css#primary>a.css#base/2",
        "a.css#x>a.css#y/1", "a.css#y>a.css#x/1"},
       {},
       {},
       {"composes:a.css#x,a.css#y,a.css#x"}},
      {"an escaped class joins its plain spelling; the first spelling names the node",
       {{.style_path = "a.css",
         .class_export_names = {"base", "btn"},
         .composes_edges = {composes({"btn"}, {"\\62 ase"}, "local"),
                            composes({"base"}, {"btn"}, "local")}}},
       {"a.css#\\62 ase>a.css#btn/1", "a.css#btn>a.css#\\62 ase/1"},
       {},
       {},
       {"composes:a.css#\\62 ase,a.css#btn,a.css#\\62 ase"}},
      {"@value a: b and @value b: a form a value cycle",
       {{.style_path = "v.css",
         .value_export_names = {"a", "b"},
         .value_definition_edges = {{.name = "a", .referenced_names = {"b"}},
                                    {.name = "b", .referenced_names = {"a"}}}}},
       {},
       {"v.css#a>v.css#b/1", "v.css#b>v.css#a/1"},
       {},
       {"value:v.css#a,v.css#b,v.css#a"}},
      {"@value imports: a defined name links, an undefined one and red do not",
       {{.style_path = "app.css",
         .value_export_names = {"gap"},
         .value_import_edges =
             {{.imported_name = "primary", .local_name = "brand", .source = "./colors.css"},
              {.imported_name = "secondary", .local_name = "second", .source = "./colors.css"}},
         .value_definition_edges = {{.name = "gap", .referenced_names = {"brand", "red"}}}},
        {.style_path = "colors.css", .value_export_names = {"primary"}}},
       {},
       {"app.css#brand>colors.css#primary/1", "app.css#gap>app.css#brand/1",
        "app.css#gap>colors.css#primary/2"},
       {},
       {}},
      {"ICSS: an import binding and an export that refers to it",
       {{.style_path = "app.css",
         .icss_export_names = {"exported"},
         .icss_import_edges =
             {{.imported_name = "remote", .local_name = "local", .source = "./y.css"}},
         .icss_export_edges = {{.name = "exported", .referenced_names = {"local"}}}},
        {.style_path = "y.css", .icss_export_names = {"remote"}}},
       {},
       {},
       {"app.css#exported>app.css#local/1", "app.css#exported>y.css#remote/2",
        "app.css#local>y.css#remote/1"},
       {}},
      {"a later record with the same path replaces the earlier one",
       {{.style_path = "v.css",
         .value_export_names = {"a", "b"},
         .value_definition_edges = {{.name = "a", .referenced_names = {"b"}}}},
        {.style_path = "v.css", .value_export_names = {"a"}}},
       {},
       {},
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The default environment has no outside paths, so a source resolves here only if a record has
    // that path.
    const CssModulesCrossFileClosureSummaryV0 closure =
        summarize_css_modules_cross_file_closure(c.records, FakeEnvironment{});
    // The lists are compared as vectors, so the sorted order of the edges is part of the
    // expectation, not just their presence.
    EXPECT_EQ(edge_texts(closure.composes_closure_edges), c.composes_edges);
    EXPECT_EQ(edge_texts(closure.value_closure_edges), c.value_edges);
    EXPECT_EQ(edge_texts(closure.icss_closure_edges), c.icss_edges);
    EXPECT_EQ(cycle_texts(closure.cycles), c.cycles);
    // Counts the records passed in, not the distinct paths: the case with two records for v.css
    // expects 2, although the later one replaces the earlier in the graph.
    EXPECT_EQ(closure.style_count, c.records.size());
    EXPECT_EQ(closure.composes_closure_edge_count, c.composes_edges.size());
    EXPECT_EQ(closure.value_closure_edge_count, c.value_edges.size());
    EXPECT_EQ(closure.icss_closure_edge_count, c.icss_edges.size());
    // Checks the sum of the three counts, since a case lists its cycles together. The prefix
    // written by cycle_texts tells which graph a cycle belongs to.
    EXPECT_EQ(closure.composes_cycle_count + closure.value_cycle_count + closure.icss_cycle_count,
              c.cycles.size());
  }
}

// b.css comes first in the input, yet the edges of a.css are expected first: they are ordered by
// importing path, then by kind, with composes before icss before value. Four facts count as
// imports; the global and local composes do not. Three of them resolve, because an edge whose
// names do not match still counts as resolved.
TEST(CssModulesCrossFile, ResolutionSummaryOrdersImportsAndWritesEveryKey) {
  const std::vector<Record> records = {
      {.style_path = "b.css",
       .value_import_edges = {{.imported_name = "x", .local_name = "x", .source = "./a.css"}}},
      {.style_path = "a.css",
       .class_export_names = {"btn"},
       .value_export_names = {"x"},
       .value_import_edges = {{.imported_name = "gap", .local_name = "gap", .source = "./b.css"}},
       .composes_edges = {composes({"btn"}, {"base"}, "external", "./b.css"),
                          composes({"btn"}, {"g"}, "global", "global"),
                          composes({"btn"}, {"btn"}, "local")},
       .icss_import_edges = {{.imported_name = "k", .local_name = "k", .source = "./zz.css"}}},
  };
  FakeEnvironment environment;
  // The order is left out and so is written as 0, while the distance is 1. b.css has no entry as
  // an importer, so its edge to a.css resolves and still writes null for both.
  environment.reachability["a.css"] = {{"b.css", {.import_graph_distance = 1}}};
  const CssModulesCrossFileResolutionSummaryV0 summary =
      summarize_css_modules_cross_file_resolution(records, environment);
  // The whole text is compared, so moving, renaming or adding a key breaks this expectation. The
  // local composes of btn by itself yields the cycle a.css#btn,a.css#btn but no closure edge,
  // hence one composes cycle beside zero composes edges. The value closure has just x, since b.css
  // does not export gap.
  EXPECT_EQ(
      json_of(summary),
      R"({"schemaVersion":"0","product":"zavel-semantic.css-modules-cross-file-resolution",)"
      R"("status":"semanticLayerOwnedResolution","resolutionScope":"batchImportGraph",)"
      R"("styleCount":2,"importEdgeCount":4,"resolvedImportEdgeCount":3,)"
      R"("unresolvedImportEdgeCount":1,"matchedNameCount":1,"edges":[)"
      R"({"fromStylePath":"a.css","importKind":"composes","source":"./b.css",)"
      R"("resolvedStylePath":"b.css","status":"resolvedSourceNoNameMatch",)"
      R"("importGraphDistance":1,"importGraphOrder":0,"importedNames":["base"],)"
      R"("exportedNames":[],"matchedNames":[]},)"
      R"({"fromStylePath":"a.css","importKind":"icss","source":"./zz.css",)"
      R"("resolvedStylePath":null,"status":"unresolvedSource","importGraphDistance":null,)"
      R"("importGraphOrder":null,"importedNames":["k"],"exportedNames":[],"matchedNames":[]},)"
      R"({"fromStylePath":"a.css","importKind":"value","source":"./b.css",)"
      R"("resolvedStylePath":"b.css","status":"resolvedSourceNoNameMatch",)"
      R"("importGraphDistance":1,"importGraphOrder":0,"importedNames":["gap"],)"
      R"("exportedNames":[],"matchedNames":[]},)"
      R"({"fromStylePath":"b.css","importKind":"value","source":"./a.css",)"
      R"("resolvedStylePath":"a.css","status":"resolved","importGraphDistance":null,)"
      R"("importGraphOrder":null,"importedNames":["x"],"exportedNames":["x"],)"
      R"("matchedNames":["x"]}],)"
      R"("composesClosureEdgeCount":0,"valueClosureEdgeCount":1,"icssClosureEdgeCount":0,)"
      R"("composesCycleCount":1,"valueCycleCount":0,"icssCycleCount":0,)"
      R"("composesClosureEdges":[],"valueClosureEdges":[{"fromStylePath":"b.css",)"
      R"("valueName":"x","targetStylePath":"a.css","targetValueName":"x","depth":1,)"
      R"("path":["b.css#x","a.css#x"]}],"icssClosureEdges":[],)"
      R"("cycles":[{"kind":"composes","path":["a.css#btn","a.css#btn"]}],)"
      R"("capabilities":{"composesImportResolutionReady":true,"valueImportResolutionReady":true,)"
      R"("icssImportResolutionReady":true,"importReachabilityReady":true,)"
      R"("canonicalClassKeyMatchingReady":true,"composesClosureReady":true,)"
      R"("valueClosureReady":true,"icssClosureReady":true,"cycleDetectionReady":true},)"
      R"("nextPriorities":[]})");
}

// The closure written on its own puts the four lists before schemaVersion and the counts, unlike
// the resolution summary, which begins with its header. ICSS edges use the keys name and
// targetName where value edges use valueName and targetValueName.
TEST(CssModulesCrossFile, ClosureSummaryWritesListsThenCounts) {
  const std::vector<Record> records = {
      {.style_path = "i.css",
       .icss_export_names = {"a", "b"},
       .icss_export_edges = {{.name = "a", .referenced_names = {"b"}}}},
  };
  EXPECT_EQ(json_of(summarize_css_modules_cross_file_closure(records, FakeEnvironment{})),
            R"({"composesClosureEdges":[],"valueClosureEdges":[],"icssClosureEdges":[)"
            R"({"fromStylePath":"i.css","name":"a","targetStylePath":"i.css","targetName":"b",)"
            R"("depth":1,"path":["i.css#a","i.css#b"]}],"cycles":[],"schemaVersion":"0",)"
            R"("product":"zavel-semantic.css-modules-cross-file-closure",)"
            R"("status":"semanticLayerOwnedClosure","styleCount":1,)"
            R"("composesClosureEdgeCount":0,"valueClosureEdgeCount":0,"icssClosureEdgeCount":1,)"
            R"("composesCycleCount":0,"valueCycleCount":0,"icssCycleCount":0,)"
            R"("capabilities":{"composesClosureReady":true,"valueClosureReady":true,)"
            R"("icssClosureReady":true,"canonicalClassKeyMatchingReady":true,)"
            R"("cycleDetectionReady":true}})");
}

// Uses the overload that takes import edges and package manifests in place of an environment, so
// relative paths and package names go through the real resolver. "../missing.css" from src/ leads
// to no record, and "some-package" has no manifest to be found by.
TEST(CssModulesCrossFile, WorkspaceResolverResolvesSourcesAmongTheRecordsPaths) {
  const std::vector<Record> records = {
      {.style_path = "src/app.module.css",
       .class_export_names = {"btn"},
       .value_import_edges =
           {{.imported_name = "primary", .local_name = "primary", .source = "./theme/colors.css"},
            {.imported_name = "gap", .local_name = "gap", .source = "../missing.css"}},
       .composes_edges = {composes({"btn"}, {"a", "b"}, "external", "./x.module.css")},
       .icss_import_edges = {{.imported_name = "k", .local_name = "k", .source = "some-package"}}},
      {.style_path = "src/x.module.css", .class_export_names = {"a"}},
      {.style_path = "src/theme/colors.css", .value_export_names = {"primary"}},
  };
  // Only x.module.css is listed as imported, so it gets distance 1. colors.css still resolves from
  // its source text but keeps an empty distance, which shows that reachability does not decide
  // resolution.
  const std::vector<StyleImportEdgeFact> import_edges = {
      {.from_style_path = "src/app.module.css", .target_style_path = "src/x.module.css"}};
  const std::vector<StylePackageManifest> no_manifests;
  const CssModulesCrossFileResolutionSummaryV0 summary =
      summarize_css_modules_cross_file_resolution(records, import_edges, no_manifests);

  struct Expected {
    std::string_view kind;
    std::string_view source;
    std::optional<std::string> resolved;
    std::string_view status;
    std::optional<uint64_t> distance;
    Names matched;
  };
  // Rows follow the order of the summary: by kind, then by source. "../missing.css" precedes
  // "./theme/colors.css" because a dot sorts before a slash.
  const Expected expected[] = {
      {"composes", "./x.module.css", "src/x.module.css", "resolved", 1, {"a"}},
      {"icss", "some-package", std::nullopt, "unresolvedSource", std::nullopt, {}},
      {"value", "../missing.css", std::nullopt, "unresolvedSource", std::nullopt, {}},
      {"value",
       "./theme/colors.css",
       "src/theme/colors.css",
       "resolved",
       std::nullopt,
       {"primary"}},
  };
  // Fatal on purpose: the loop below indexes expected by the position in summary.edges, and a
  // longer summary would read past the array.
  ASSERT_EQ(summary.edges.size(), std::size(expected));
  for (std::size_t at = 0; at < summary.edges.size(); ++at) {
    const CssModulesImportEdgeResolutionV0& edge = summary.edges[at];
    SCOPED_TRACE(edge.source);
    EXPECT_EQ(edge.from_style_path, "src/app.module.css");
    EXPECT_EQ(edge.import_kind, expected[at].kind);
    EXPECT_EQ(edge.source, expected[at].source);
    EXPECT_EQ(edge.resolved_style_path, expected[at].resolved);
    EXPECT_EQ(edge.status, expected[at].status);
    EXPECT_EQ(edge.import_graph_distance, expected[at].distance);
    EXPECT_EQ(edge.matched_names, expected[at].matched);
  }
  EXPECT_EQ(summary.resolved_import_edge_count, 2u);
  EXPECT_EQ(summary.unresolved_import_edge_count, 2u);
  EXPECT_EQ(summary.matched_name_count, 2u);
  // btn also asks for b, but x.module.css exports only a, so one edge remains.
  EXPECT_EQ(edge_texts(summary.closure.composes_closure_edges),
            (Names{"src/app.module.css#btn>src/x.module.css#a/1"}));
  // The closure inside the resolution summary equals the one computed alone from the same records.
  // That call receives no import edges, so the closure must not depend on reachability.
  EXPECT_EQ(summary.closure, summarize_css_modules_cross_file_closure(records, no_manifests));
}

}  // namespace
