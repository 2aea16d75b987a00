/*
 * Checks what building a closed-world bundle from root keys, linked-module records and metadata
 * records yields, and what the bundle then answers to queries. Small helpers turn short module
 * names into keys, edges and records, which the tests pass to
 * try_from_linked_modules_with_metadata before comparing fields, hashes or the link error. One
 * fixture, with an imported module and an unreachable one, is shared by several tests, so a change
 * to it moves expectations in more than one of them, the literal closure hash included.
 * compute_reachability is also called directly with no roots, which building a bundle refuses.
 */
#include "zavel-parser/src/closed_world/authority.hpp"
#include "zavel-parser/src/closed_world/contract.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <ostream>

namespace zavel_parser::closed_world::contract {
// Readable failures for key lists and maps.
void PrintTo(const ModuleInstanceKeyV0& key, std::ostream* out) {
  *out << key.module.value << "@" << key.configuration.value;
}
}  // namespace zavel_parser::closed_world::contract

namespace {

using namespace zavel_parser::closed_world::contract;
using zavel_parser::closed_world::authority::compute_reachability;
using zavel_parser::closed_world::authority::LinkedModuleMap;
using zavel_parser::closed_world::authority::stable_closure_hash;
using Evidence = ClosedWorldModuleReachabilityEvidenceV0;
using Texts = std::vector<std::string>;

// Stands in counters that are about to be added to: one more would wrap to 0, so a result that
// still equals this value proves the sum saturates.
constexpr uint64_t MAX_COUNT = std::numeric_limits<uint64_t>::max();

// An unconfigured key carries the configuration text "with:none", as the JSON test pins down.
// edge() spells the same text by hand, so the two must change together.
ModuleInstanceKeyV0 key(std::string module) {
  return ModuleInstanceKeyV0::unconfigured(ModuleIdV0{std::move(module)});
}

ClosedWorldComposesEdgeV0 edge(std::string origin_module, std::string origin_class,
                               std::string target_module, std::string target_class) {
  return {.origin_module = std::move(origin_module),
          .origin_configuration = "with:none",
          .origin_class = std::move(origin_class),
          .target_module = std::move(target_module),
          .target_configuration = "with:none",
          .target_class = std::move(target_class)};
}

// Imports keep the order given here, and that order matters because the closure hash depends on
// it. with_dependency is called on an rvalue, so the record is moved through each step and
// assigned back. The strings can be moved out because the vector is this function's own copy.
ClosedWorldLinkedModuleV0 linked(std::string module, std::vector<std::string> dependencies = {}) {
  ClosedWorldLinkedModuleV0 result{.instance = key(std::move(module))};
  for (std::string& dependency : dependencies) {
    result = std::move(result).with_dependency(key(std::move(dependency)));
  }
  return result;
}

// a.css imports b.css; c.css is linked but nothing imports it. Both a.css and
// the unreachable c.css compose a class of b.css. c.css has no metadata.
std::vector<ClosedWorldLinkedModuleV0> fixture_modules() {
  ClosedWorldLinkedModuleV0 a =
      linked("a.css", {"b.css"}).with_composes_edge(edge("a.css", "app", "b.css", "base"));
  // Unsorted and with "btn" twice on purpose of the expectations: the bundle must list {"app",
  // "btn"}, sorted and without the repeat.
  a.classes = {"btn", "app", "btn"};
  a.keyframes = {"spin"};
  a.values = {"gap"};
  a.custom_properties = {"--x"};
  ClosedWorldLinkedModuleV0 b = linked("b.css");
  b.classes = {"base"};
  ClosedWorldLinkedModuleV0 c =
      linked("c.css").with_composes_edge(edge("c.css", "dead", "b.css", "base"));
  c.classes = {"dead"};
  // The unreachable module comes first, so expected lists in the order a, b, c cannot come from
  // merely keeping the input order.
  return {std::move(c), std::move(a), std::move(b)};
}

std::vector<ClosedWorldModuleMetadataV0> fixture_metadata() {
  // With both records summed, the counters give 1+1=2, 2+1=3, 3+1=4, and a last one that is
  // already at its maximum. b.css has metadata but no interface hash, which differs from having no
  // metadata at all.
  return {
      {.counts = ClosedWorldCountsV0{1, 2, 3, MAX_COUNT},
       .instance = key("a.css"),
       .interface_hash = "blake3:aa",
       .reachability_evidence = Evidence::Exact},
      {.counts = ClosedWorldCountsV0{1, 1, 1, 1},
       .instance = key("b.css"),
       .reachability_evidence = Evidence::Exact},
  };
}

// A gtest ASSERT macro returns void and so cannot be used in a function that returns a value. A
// failed build is therefore recorded by EXPECT_TRUE, and the caller goes on with an empty bundle
// instead of reading a missing value.
ClosedWorldBundleV0 fixture_bundle() {
  auto bundle = ClosedWorldBundleV0::try_from_linked_modules_with_metadata(
      {key("a.css")}, fixture_modules(), fixture_metadata());
  EXPECT_TRUE(bundle.has_value());
  return bundle.value_or(ClosedWorldBundleV0{});
}

TEST(ClosedWorldBundle, LinksReachableModulesAndKeepsEveryLinkedOne) {
  const ClosedWorldBundleV0 bundle = fixture_bundle();

  EXPECT_EQ(bundle.roots, std::vector{key("a.css")});
  const std::vector reachable = {key("a.css"), key("b.css")};
  EXPECT_EQ(bundle.reachable_modules, reachable);
  EXPECT_EQ(bundle.reachability.reachable_modules, reachable);
  // An unreachable module still gets a set, marked as such, but its symbols are left out: c.css
  // declares "dead", yet its set here is empty. For the same reason "dead" is missing from the
  // merged class list below.
  const std::vector<ModuleQualifiedSymbolSetV0> symbol_sets = {
      {.instance = key("a.css"),
       .classes = {"app", "btn"},
       .keyframes = {"spin"},
       .values = {"gap"},
       .custom_properties = {"--x"},
       .reachable = true},
      {.instance = key("b.css"), .classes = {"base"}, .reachable = true},
      {.instance = key("c.css"), .reachable = false},
  };
  EXPECT_EQ(bundle.reachability.symbol_sets, symbol_sets);
  EXPECT_EQ(bundle.reachability.classes, (Texts{"app", "base", "btn"}));
  EXPECT_EQ(bundle.reachability.keyframes, Texts{"spin"});
  EXPECT_EQ(bundle.reachability.values, Texts{"gap"});
  EXPECT_EQ(bundle.reachability.custom_properties, Texts{"--x"});

  // b.css gets an entry holding nullopt because it was described without a hash, while c.css,
  // which was not described, gets no entry.
  const std::vector<ClosedWorldInterfaceHashEntryV0> hashes = {
      {.instance = key("a.css"), .interface_hash = "blake3:aa"},
      {.instance = key("b.css"), .interface_hash = std::nullopt},
  };
  EXPECT_EQ(bundle.interface_hashes.entries, hashes);
  // The last counter saturates instead of wrapping; c.css has no metadata.
  EXPECT_EQ(bundle.counts, (ClosedWorldCountsV0{2, 3, 4, MAX_COUNT}));

  // Reachability does not filter these edges: the one from c.css is listed and counted too.
  const std::vector composes = {edge("a.css", "app", "b.css", "base"),
                                edge("c.css", "dead", "b.css", "base")};
  EXPECT_EQ(bundle.composes_edges, composes);
  EXPECT_EQ(bundle.composes_edge_count, 2u);
  // Unlike the reachability symbol sets, this map keeps the classes of unreachable modules, so
  // "dead" appears here.
  const std::map<ModuleInstanceKeyV0, Texts> classes = {
      {key("a.css"), {"app", "btn"}}, {key("b.css"), {"base"}}, {key("c.css"), {"dead"}}};
  EXPECT_EQ(bundle.class_symbols_by_module, classes);
  const std::map<ModuleInstanceKeyV0, Evidence> evidence = {{key("a.css"), Evidence::Exact},
                                                            {key("b.css"), Evidence::Exact},
                                                            {key("c.css"), Evidence::Conservative}};
  EXPECT_EQ(bundle.module_evidence, evidence);
  // c.css was never described, so the build cannot count as closed.
  EXPECT_TRUE(bundle.open_world_modules_present);
}

TEST(ClosedWorldBundle, DescribedClosedModulesLeaveTheWorldClosed) {
  std::vector<ClosedWorldModuleMetadataV0> metadata = fixture_metadata();
  // Only the instance is given, so this relies on open_world being false by default. Having a
  // record is enough to close the world, even for a module no root reaches.
  metadata.push_back({.instance = key("c.css")});
  auto bundle = ClosedWorldBundleV0::try_from_linked_modules_with_metadata(
      {key("a.css")}, fixture_modules(), metadata);
  ASSERT_TRUE(bundle);
  EXPECT_FALSE(bundle->open_world_modules_present);

  // Index 1 is b.css in the order of fixture_metadata(). One module described as open is enough to
  // open the whole bundle, although each module now has metadata.
  metadata[1].open_world = true;
  bundle = ClosedWorldBundleV0::try_from_linked_modules_with_metadata({key("a.css")},
                                                                      fixture_modules(), metadata);
  ASSERT_TRUE(bundle);
  EXPECT_TRUE(bundle->open_world_modules_present);
}

// Each case pins which error is reported when the input gives a choice: a missing root wins over a
// missing import, and the first missing root is the one named. In the configured case, b.css is
// linked only with "with:none", so an import of b.css with "cfg" finds nothing, because lookup
// compares both parts of the key.
TEST(ClosedWorldBundle, RefusesBrokenLinks) {
  struct Case {
    std::string_view name;
    std::vector<ModuleInstanceKeyV0> roots;
    std::vector<ClosedWorldLinkedModuleV0> modules;
    ClosedWorldLinkError error;
  };
  const Case cases[] = {
      {"no roots, even with modules", {}, fixture_modules(), {ClosedWorldLinkError::NoRoots{}}},
      {"first root that is not linked",
       {key("a.css"), key("x.css"), key("y.css")},
       fixture_modules(),
       {ClosedWorldLinkError::MissingModule{key("x.css")}}},
      {"no linked modules at all",
       {key("x.css"), key("y.css")},
       {},
       {ClosedWorldLinkError::MissingModule{key("x.css")}}},
      {"roots are checked before any import",
       {key("a.css"), key("x.css")},
       {linked("a.css", {"m.css"})},
       {ClosedWorldLinkError::MissingModule{key("x.css")}}},
      {"import of a reached module names the importer",
       {key("a.css")},
       {linked("a.css", {"b.css"}), linked("b.css", {"m.css"})},
       {ClosedWorldLinkError::MissingDependency{.instance = key("b.css"),
                                                .dependency = key("m.css")}}},
      {"a configured instance is not the unconfigured one",
       {key("a.css")},
       {linked("a.css").with_dependency({.module = {"b.css"}, .configuration = {"cfg"}}),
        linked("b.css")},
       {ClosedWorldLinkError::MissingDependency{
           .instance = key("a.css"),
           .dependency = {.module = {"b.css"}, .configuration = {"cfg"}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bundle = ClosedWorldBundleV0::try_from_linked_modules_with_metadata(c.roots, c.modules,
                                                                             fixture_metadata());
    // error() may be read only when there is no value, so an unexpected success must stop the test
    // here.
    ASSERT_FALSE(bundle);
    EXPECT_EQ(bundle.error(), c.error);
  }
}

TEST(ClosedWorldBundle, CyclesEndAndUnreachableImportsAreNotChecked) {
  // a -> b -> a and b -> b; the unreachable d imports a module nobody linked.
  auto bundle = ClosedWorldBundleV0::try_from_linked_modules_with_metadata(
      {key("a.css")},
      {linked("a.css", {"b.css"}), linked("b.css", {"a.css", "b.css"}), linked("d.css", {"m.css"})},
      {});
  ASSERT_TRUE(bundle);
  // Each module appears once although b.css is imported twice. A walk that did not remember
  // visited modules would never end on this input. The missing import of d.css raises no error
  // because the walk does not get that far.
  EXPECT_EQ(bundle->reachable_modules, (std::vector{key("a.css"), key("b.css")}));
}

// A later record replaces the earlier one whole and is not merged with it: the classes become
// {"new"}, not {"new", "old"}. Evidence drops from Exact to Conservative, so position decides, not
// strength.
TEST(ClosedWorldBundle, LaterRecordsWithTheSameInstanceWin) {
  ClosedWorldLinkedModuleV0 old_a = linked("a.css");
  old_a.classes = {"old"};
  ClosedWorldLinkedModuleV0 new_a = linked("a.css");
  new_a.classes = {"new"};
  auto bundle = ClosedWorldBundleV0::try_from_linked_modules_with_metadata(
      {key("a.css")}, {old_a, new_a},
      {{.instance = key("a.css"), .interface_hash = "h1", .reachability_evidence = Evidence::Exact},
       {.instance = key("a.css"),
        .interface_hash = "h2",
        .reachability_evidence = Evidence::Conservative}});
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->class_symbols_by_module.at(key("a.css")), Texts{"new"});
  EXPECT_EQ(bundle->reachability.classes, Texts{"new"});
  EXPECT_EQ(bundle->interface_hashes.entries.at(0).interface_hash, "h2");
  EXPECT_EQ(bundle->module_reachability_evidence(key("a.css")), Evidence::Conservative);
}

TEST(ClosedWorldBundle, ComposesEdgeTotalSaturates) {
  ClosedWorldLinkedModuleV0 a = linked("a.css");
  // Set without adding any edge: the total is summed from the counts stored in the records, not
  // from the lengths of their edge lists. The maximum plus the one edge of b.css must stay at the
  // maximum.
  a.composes_edge_count = MAX_COUNT;
  ClosedWorldLinkedModuleV0 b = linked("b.css").with_composes_edge(edge("b", "x", "a", "y"));
  auto bundle =
      ClosedWorldBundleV0::try_from_linked_modules_with_metadata({key("a.css")}, {a, b}, {});
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->composes_edge_count, MAX_COUNT);
}

// The value below was computed outside this code base, by a few lines of
// FNV-1a over these bytes (each text followed by 0x00):
//   "zavel-parser.closed-world-bundle"
//   root:       a.css with:none
//   reachable:  a.css with:none, its import b.css with:none; b.css with:none
//   "composes" a.css with:none app b.css with:none base
//   "composes" c.css with:none dead b.css with:none base
//   "class" app "class" base "class" btn "keyframe" spin "value" gap
//   "custom-property" --x
// A change to what is hashed, or in what order, shows here.
TEST(ClosedWorldClosureHash, MatchesIndependentlyComputedValues) {
  // A literal is needed because the test below only compares hashes with one another, and would
  // miss a change that altered all of them alike. In the listed bytes, the edge of unreachable
  // c.css takes part although its class "dead" is not among the hashed classes.
  EXPECT_EQ(fixture_bundle().closure_hash, "9fd0df27d94926f6");
  // The product id alone, which also shows the zero padding is kept.
  EXPECT_EQ(stable_closure_hash({}, {}, {}), "618191f489c25381");
}

TEST(ClosedWorldClosureHash, FollowsRootAndImportOrderButNotModuleOrder) {
  // a imports b then c and composes twice; every module is reachable.
  const auto base_modules = [] {
    ClosedWorldLinkedModuleV0 a = linked("a.css", {"b.css", "c.css"})
                                      .with_composes_edge(edge("a.css", "x", "b.css", "y"))
                                      .with_composes_edge(edge("a.css", "x", "c.css", "z"));
    a.classes = {"x"};
    // The cases below address a.css as modules[0] and b.css as modules[1], so this order must
    // stay.
    return std::vector{a, linked("b.css"), linked("c.css")};
  };
  const std::vector base_roots = {key("a.css"), key("b.css")};
  const auto hash_of = [](const std::vector<ModuleInstanceKeyV0>& roots,
                          const std::vector<ClosedWorldLinkedModuleV0>& modules) {
    auto bundle = ClosedWorldBundleV0::try_from_linked_modules_with_metadata(roots, modules, {});
    EXPECT_TRUE(bundle);
    return bundle ? bundle->closure_hash : std::string();
  };
  const std::string base_hash = hash_of(base_roots, base_modules());

  struct Case {
    std::string_view name;
    std::function<void(std::vector<ModuleInstanceKeyV0>&, std::vector<ClosedWorldLinkedModuleV0>&)>
        change;
    bool changes_hash;
  };
  // Each case makes one change to the baseline. Adding "w" to b.css alters the hash because b.css
  // is reachable, which brings its classes into the hashed list.
  const Case cases[] = {
      {"modules reversed",
       [](auto&, auto& modules) { std::reverse(modules.begin(), modules.end()); }, false},
      {"composes edges reversed",
       [](auto&, auto& modules) {
         std::reverse(modules[0].composes_edges.begin(), modules[0].composes_edges.end());
       },
       false},
      {"composes edge repeated",
       [](auto&, auto& modules) {
         // Pushed straight into the list, so the stored edge count stays 2 and only the list
         // differs. Passing push_back an element of the same vector is allowed by the standard
         // library.
         modules[0].composes_edges.push_back(modules[0].composes_edges[0]);
       },
       false},
      {"roots reversed", [](auto& roots, auto&) { std::reverse(roots.begin(), roots.end()); },
       true},
      {"imports reversed",
       [](auto&, auto& modules) {
         std::reverse(modules[0].dependencies.begin(), modules[0].dependencies.end());
       },
       true},
      {"class added", [](auto&, auto& modules) { modules[1].classes.push_back("w"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh copies for each case, since the change works in place and must not leak into the next
    // one.
    std::vector roots = base_roots;
    std::vector modules = base_modules();
    c.change(roots, modules);
    EXPECT_EQ(hash_of(roots, modules) != base_hash, c.changes_hash);
  }
}

TEST(ClosedWorldBundleQueries, AnswersComposesOriginsOnlyOnExactEvidence) {
  ClosedWorldBundleV0 bundle = fixture_bundle();
  // Exact evidence without a class list: the instance defines no class.
  const ModuleInstanceKeyV0 listless = key("e.css");
  // Written directly into the bundle's map, giving a state the fixture does not produce: evidence
  // with no matching entry in class_symbols_by_module.
  bundle.module_evidence[listless] = Evidence::Exact;

  struct Case {
    ModuleInstanceKeyV0 instance;
    std::string_view class_name;
    // Three answers: true or false when the evidence is exact, and nullopt when the bundle cannot
    // tell. Thus c.css with "dead" gives nullopt even though the class map lists that class, and
    // a.css with "cfg" does not borrow the exact evidence of the unconfigured a.css.
    std::optional<bool> reachable;
  };
  const Case cases[] = {
      {key("a.css"), "app", true},
      {key("a.css"), "dead", false},
      {key("c.css"), "dead", std::nullopt},  // no metadata, so conservative
      {key("z.css"), "app", std::nullopt},   // not in the bundle
      {{.module = {"a.css"}, .configuration = {"cfg"}}, "app", std::nullopt},
      {listless, "app", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.instance.module.value) + " " + std::string(c.class_name));
    EXPECT_EQ(bundle.composes_origin_symbol_is_reachable(c.instance, c.class_name), c.reachable);
  }
  EXPECT_EQ(bundle.module_reachability_evidence(key("a.css")), Evidence::Exact);
  EXPECT_EQ(bundle.module_reachability_evidence(key("z.css")), Evidence::Conservative);
}

TEST(ClosedWorldReachability, NoRootsReachesNothingWithoutFailing) {
  LinkedModuleMap modules;
  ClosedWorldLinkedModuleV0 a = linked("a.css");
  a.classes = {"x"};
  modules.emplace(a.instance, a);
  // The refusal of empty roots belongs to building the bundle, not to this function, which returns
  // a valid index with nothing reached.
  auto index = compute_reachability({}, modules);
  ASSERT_TRUE(index);
  EXPECT_TRUE(index->reachable_modules.empty());
  // The module is still listed, but without its class "x", as only reachable modules contribute
  // symbols.
  const std::vector<ModuleQualifiedSymbolSetV0> unreachable = {
      {.instance = key("a.css"), .reachable = false}};
  EXPECT_EQ(index->symbol_sets, unreachable);
  EXPECT_TRUE(index->classes.empty());
}

TEST(ClosedWorldLinkedModule, BuildersAppendAndCountSaturating) {
  ClosedWorldLinkedModuleV0 module =
      linked("a.css", {"b.css", "c.css"}).with_composes_edge(edge("a.css", "x", "b.css", "y"));
  EXPECT_EQ(module.dependencies, (std::vector{key("b.css"), key("c.css")}));
  EXPECT_EQ(module.composes_edges, std::vector{edge("a.css", "x", "b.css", "y")});
  EXPECT_EQ(module.composes_edge_count, 1u);

  // From here the count and the list part ways: the builder appends a second edge while the count
  // cannot rise any further.
  module.composes_edge_count = MAX_COUNT;
  module = std::move(module).with_composes_edge(edge("a.css", "x", "c.css", "z"));
  EXPECT_EQ(module.composes_edges.size(), 2u);
  EXPECT_EQ(module.composes_edge_count, MAX_COUNT);
}

TEST(ClosedWorldJson, WritesKeysAndSnapshotsInFieldOrder) {
  json_writer::TextWriter key_text(json_writer::Layout::Compact);
  write_json(key_text, key("a.css"));
  EXPECT_EQ(key_text.text(), R"({"module":"a.css","configuration":"with:none"})");

  json_writer::TextWriter snapshot_text(json_writer::Layout::Compact);
  // The reason holds plain quotes. In the raw string expected below, each backslash is a real
  // character of the output, so this checks that the writer escapes them.
  write_json(snapshot_text, OpenWorldSnapshotV0{.reason = "dynamic \"import\""});
  EXPECT_EQ(snapshot_text.text(), R"({"reason":"dynamic \"import\""})");
}

}  // namespace
