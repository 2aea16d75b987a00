/*
 * Checks how an import edge, an entry path and a whole linker input are resolved to module
 * instances. The tables pair a hand-written map from linker path to instances with resolver
 * records or configurations, run one resolve call per row and flatten its value or error into one
 * string, so that a row states the complete outcome. The last two tests go through
 * build_closed_world_linked_module, which resolves the dependencies of an input together and
 * returns the linked module with one disclosure per edge.
 */
#include "zavel-bundler/src/instance_resolution.hpp"

#include "zavel-bundler/tests/link_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_bundler::instance_resolution {
namespace {

using link_fixture::edge;
using link_fixture::error_text;
using link_fixture::key;
using link_fixture::key_text;
using link_fixture::module;

constexpr TransformBundleEdgeKind USE = TransformBundleEdgeKind::SassUse;

// The importer and the kind are fixed to those of the table below, so a row varies only the
// source, the ordinal and the target. A null target is a record in its own right: it says that the
// import leads to no instance.
TransformBundleResolvedDependencyV0 record(std::string import_source,
                                           std::optional<uint32_t> import_ordinal,
                                           std::optional<ModuleInstanceKeyV0> target) {
  return {.importer_module = "src/a.scss",
          .importer_configuration = "with:none",
          .import_source = std::move(import_source),
          .target = std::move(target),
          .import_ordinal = import_ordinal,
          .kind = USE};
}

// A matching record settles the edge. If its target is null or not projected, the answer is none,
// and path candidates stay untried even where they are allowed. Only an edge without a matching
// record goes on to candidates, or fails when those are not allowed. To match, a record needs the
// same source, ordinal and kind.
TEST(InstanceResolution, AnEdgeResolvesFromItsRecordOrFromPathCandidates) {
  struct Case {
    std::string_view label;
    LinkerDependencyEdgeV0 dependency;
    std::vector<TransformBundleResolvedDependencyV0> records;
    // One path can hold several instances, one per configuration under which the module is loaded.
    InstancesByLinkerPath instances;
    bool allow_path_candidates;
    std::string expected;
  };
  const InstancesByLinkerPath b_once = {{"src/b.scss", {key("src/b.scss")}}};
  // Two configurations of one file. A path alone cannot choose between them, so resolving by
  // candidates has to report ambiguity instead of taking the first.
  const InstancesByLinkerPath b_twice = {
      {"src/b.scss", {key("src/b.scss", "with|1:x=1:1"), key("src/b.scss", "with|1:x=1:2")}}};
  // The source ./b has neither the folder nor the extension of the map key src/b.scss, so
  // candidates have to be built from the importer's path, while a record supplies the key
  // directly. A missing ordinal is no wildcard: the edge without one passes over the record with
  // ordinal 0 and resolves by candidates.
  const Case cases[] = {
      {"the record's target",
       edge(USE, "./b", 0),
       {record("./b", 0, key("src/b.scss"))},
       b_once,
       false,
       "src/b.scss|with:none by record"},
      {"a target the projection lacks is none, candidates untried",
       edge(USE, "./b", 0),
       {record("./b", 0, key("src/b.scss", "with|1:x=1:9"))},
       b_once,
       true,
       "none by record"},
      {"a record without a target is none",
       edge(USE, "./b", 0),
       {record("./b", 0, std::nullopt)},
       b_once,
       true,
       "none by record"},
      {"two matching records fail even when they agree",
       edge(USE, "./b", 0),
       {record("./b", 0, key("src/b.scss")), record("./b", 0, key("src/b.scss"))},
       b_once,
       true,
       "dependency ./b in src/a.scss has more than one resolved-edge record"},
      {"an edge without ordinal ignores a record with one",
       edge(USE, "./b", std::nullopt),
       {record("./b", 0, std::nullopt)},
       b_once,
       true,
       "src/b.scss|with:none by candidates"},
      {"an edge with an ordinal ignores a record with another",
       edge(USE, "./b", 1),
       {record("./b", 0, std::nullopt)},
       b_once,
       false,
       "unresolved without fallback src/a.scss ./b 1"},
      {"a record of another kind does not match",
       edge(TransformBundleEdgeKind::SassForward, "./b", 0),
       {record("./b", 0, std::nullopt)},
       b_once,
       true,
       "src/b.scss|with:none by candidates"},
      {"a configured module loaded twice is ambiguous by candidates",
       edge(USE, "./b", 0),
       {},
       b_twice,
       true,
       "ambiguous src/b.scss"},
      {"no candidate is projected", edge(USE, "./c", 0), {}, b_once, true, "none by candidates"},
      {"no record and no fallback",
       edge(USE, "./c", std::nullopt),
       {},
       b_once,
       false,
       "unresolved without fallback src/a.scss ./c -"},
  };
  for (const Case& c : cases) {
    const LinkerInputV0 importer = module("src/a.scss", {c.dependency});
    const auto resolved = resolve_imported_module_instance_for_edge(
        importer, c.dependency, ResolvedDependencyIndex(c.records), c.instances,
        c.allow_path_candidates);
    // The way of resolving is shown for none as well, because the two differ: none by record is a
    // settled answer, while none by candidates means that no candidate path was projected.
    const std::string outcome =
        !resolved ? error_text(resolved.error())
                  : (resolved->target ? key_text(*resolved->target) : std::string("none")) +
                        (resolved->used_path_candidates ? " by candidates" : " by record");
    EXPECT_EQ(outcome, c.expected) << c.label;
  }
}

// The instance with:none wins when it is present. Without it a single configured instance is
// accepted, and two are ambiguous. The path is normalised before the lookup: in
// src/./x/../theme.scss the dot drops out and x is cancelled by the two dots, which leaves
// src/theme.scss.
TEST(InstanceResolution, AnEntrypointPrefersTheUnconfiguredInstance) {
  struct Case {
    std::string_view path;
    std::vector<std::string> configurations;
    std::string expected;
  };
  const Case cases[] = {
      {"src/theme.scss", {"with:none", "with|1:x=1:1"}, "src/theme.scss|with:none"},
      {"src/theme.scss", {"with|1:x=1:1", "with|1:x=1:2"}, "ambiguous src/theme.scss"},
      {"src/theme.scss", {"with|1:x=1:1"}, "src/theme.scss|with|1:x=1:1"},
      {"src/./x/../theme.scss", {"with:none"}, "src/theme.scss|with:none"},
      {"src/./x/../other.scss", {"with:none"}, "none"},
  };
  for (const Case& c : cases) {
    InstancesByLinkerPath instances;
    for (const std::string& configuration : c.configurations) {
      // The instances are filed under src/theme.scss whatever path the row asks for, so the row
      // for other.scss finds nothing and expects none, not an error.
      instances["src/theme.scss"].push_back(key("src/theme.scss", configuration));
    }
    const auto resolved = resolve_entrypoint_module_instance_by_path(c.path, instances);
    // The outer level tells failure from success and the inner optional tells none from an
    // instance, hence the double dereference.
    const std::string outcome = !resolved   ? error_text(resolved.error())
                                : *resolved ? key_text(**resolved)
                                            : std::string("none");
    EXPECT_EQ(outcome, c.expected) << c.path;
  }
}

// The first composition has two local and two remote names and gives 2 × 2 = 4 pairs. The last has
// one local name and no remote ones, so it gives no pair but still counts as a dependency. Both
// b.css and c.css are reached by two edges and appear once each in the sorted dependencies, and
// the class names b, a, b become a, b.
TEST(InstanceResolution, LinkedModuleCarriesCompositionPairsAndSortedDependencies) {
  const LinkerInputV0 input = module(
      "a.css",
      {edge(TransformBundleEdgeKind::CssModuleComposesExternal, "c.css", 2, {"a", "b"}, {"x", "y"}),
       link_fixture::css_import("b.css", 0), link_fixture::css_import("c.css", 1),
       edge(TransformBundleEdgeKind::CssModuleComposesExternal, "b.css", 3, {"a"}, {})},
      {"b", "a", "b"});
  const InstancesByLinkerPath instances = {
      {"a.css", {key("a.css")}}, {"b.css", {key("b.css")}}, {"c.css", {key("c.css")}}};
  // The record covers only the CSS import of b.css at ordinal 0. The composition from b.css at
  // ordinal 3 differs in ordinal and kind, so it has to fall back to candidates.
  const std::vector<TransformBundleResolvedDependencyV0> records = {
      {.importer_module = "a.css",
       .importer_configuration = "with:none",
       .import_source = "b.css",
       .target = key("b.css"),
       .import_ordinal = 0,
       .kind = TransformBundleEdgeKind::CssImport}};
  const auto linked =
      build_closed_world_linked_module(input, ResolvedDependencyIndex(records), instances, true);
  ASSERT_TRUE(linked) << error_text(linked.error());

  std::vector<std::string> composes;
  for (const auto& composition : linked->module.composes_edges) {
    composes.push_back(composition.origin_module + "#" + composition.origin_class + " -> " +
                       composition.target_module + "#" + composition.target_class);
  }
  EXPECT_EQ(composes, (std::vector<std::string>{"a.css#a -> c.css#x", "a.css#a -> c.css#y",
                                                "a.css#b -> c.css#x", "a.css#b -> c.css#y"}));
  EXPECT_EQ(linked->module.composes_edge_count, 4u);
  EXPECT_EQ(linked->module.dependencies, (std::vector{key("b.css"), key("c.css")}));
  EXPECT_EQ(linked->module.classes, (std::vector<std::string>{"a", "b"}));

  // Disclosures keep the order of the input's edges, with ordinals 2, 0, 1, 3, and are neither
  // sorted nor merged, unlike the dependencies above.
  std::vector<std::string> disclosures;
  for (const BundleDependencyResolutionDisclosureV0& disclosure : linked->disclosures) {
    disclosures.push_back(disclosure.import_source + " " +
                          std::to_string(*disclosure.import_ordinal) +
                          (disclosure.from_path_candidates ? " candidates" : " record"));
  }
  EXPECT_EQ(disclosures, (std::vector<std::string>{"c.css 2 candidates", "b.css 0 record",
                                                   "c.css 1 candidates", "b.css 3 candidates"}));
}

// For a single edge none is a successful answer, but a linked module needs every dependency, so
// here the same outcome has to become an error. The importer itself is in the map, which leaves
// ./gone.css as the only thing that cannot be found.
TEST(InstanceResolution, LinkedModuleFailsOnADependencyThatResolvesToNothing) {
  const LinkerInputV0 input = module("src/a.css", {link_fixture::css_import("./gone.css", 0)});
  const auto linked = build_closed_world_linked_module(input, ResolvedDependencyIndex({}),
                                                       {{"src/a.css", {key("src/a.css")}}}, true);
  ASSERT_FALSE(linked);
  EXPECT_EQ(error_text(linked.error()), "unresolved src/a.css ./gone.css");
}

}  // namespace
}  // namespace zavel_bundler::instance_resolution
