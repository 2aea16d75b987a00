/*
 * Checks how parsed stylesheets become linker inputs, one per module instance, and how evidence of
 * reachable names spreads between them. Most sources are real text that module() parses into
 * facts; the projection functions combine these facts with evidence given by path or by instance
 * key, and projection_rows turns the linker inputs and the two derivation maps into one comparable
 * line per input. Composition edges link the modules: a class reachable in one module makes the
 * names it composes reachable in the next.
 */
#include "zavel-bundler/src/linker_inputs.hpp"

#include "zavel-parser/src/facts.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_bundler::linker_inputs {
namespace {

using Derivation = InstanceReachabilityDerivationV0;

// The dialect comes from the path, so the extension decides how the source is parsed, and the same
// value goes to the parser and into the input to keep the two in step. The path is stored as
// given, dots included, which lets tests check that later steps normalise it. Without hashes the
// module is unconfigured.
TransformBundleParsedModuleInputV0 module(std::string_view path, std::string_view source,
                                          std::vector<std::string> hashes = {}) {
  const zavel_syntax::StyleDialect dialect = source_summary::dialect_for_bundle_source_path(path);
  std::vector<ConfigurationHashV0> configurations;
  for (std::string& hash : hashes) configurations.push_back({std::move(hash)});
  return TransformBundleParsedModuleInputV0{
      .source_path = std::string(path),
      .facts = zavel_parser::parse::collect_style_facts(source, dialect),
      .dialect = dialect}
      .with_configuration_hashes(std::move(configurations));
}

// Keeps order and repeats, so comparing the text also checks sorting and the removal of
// duplicates.
std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
  return text;
}

std::string instance_text(const ModuleInstanceKeyV0& key) {
  return key.module.value + "|" + key.configuration.value;
}

// A key missing from the map gives a dash, which is not the same as conservative: 0 stands for
// exact, 1 for any other derivation, and the dash for no entry at all.
std::string derivation_text(const std::map<ModuleInstanceKeyV0, Derivation>& map,
                            const ModuleInstanceKeyV0& key) {
  const auto found = map.find(key);
  if (found == map.end()) return "-";
  return found->second == Derivation::Exact ? "0" : "1";
}

// "module|configuration classes=… derivation=… evidence=…" per linker input.
std::vector<std::string> projection_rows(const TransformBundleLinkerProjectionV0& projection) {
  // Rows keep the order of the linker inputs, so comparing them checks that order too. The two
  // maps are looked up separately because an instance can have a derivation without having any
  // evidence.
  std::vector<std::string> rows;
  for (const LinkerInputV0& input : projection.linker_inputs) {
    rows.push_back(instance_text(input.instance) + " classes=" + joined(input.class_names) +
                   " derivation=" + derivation_text(projection.derivations, input.instance) +
                   " evidence=" + derivation_text(projection.evidence_derivations, input.instance));
  }
  return rows;
}

// The hashes b, a, b give two instances, a and b. No hashes give exactly one, so a module is never
// left without an instance. The path src/./x/../a.scss has to come out as src/a.scss in each key.
TEST(ModuleInstances, ConfigurationHashesSortedDistinctAndNeverEmpty) {
  struct Case {
    std::vector<std::string> hashes;
    std::vector<std::string> instances;
  };
  const Case cases[] = {
      {{}, {"src/a.scss|with:none"}},
      {{"b", "a", "b"}, {"src/a.scss|a", "src/a.scss|b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.hashes));
    std::vector<std::string> instances;
    for (const ModuleInstanceKeyV0& key :
         module("src/./x/../a.scss", "", c.hashes).module_instance_keys()) {
      instances.push_back(instance_text(key));
    }
    EXPECT_EQ(instances, c.instances);
  }
  // Holds even for an input with no path, facts or hashes.
  EXPECT_EQ(TransformBundleParsedModuleInputV0{}.module_instance_keys().size(), 1u);
}

// One source fills several name lists at once, and its two hashes are given in reverse, so the
// input for with:a is expected first.
TEST(LinkerInputs, OneInputPerInstanceWithDependenciesNamesAndRules) {
  const TransformBundleLinkerProjectionV0 projection =
      project_zavel_transform_bundle_linker_inputs_from_parsed_modules(
          {module("src/./a.module.scss",
                  "@use \"b\";\n"
                  ".z, #id { composes: y; --size: 1px; }\n"
                  ".y { composes: q from \"./c.css\"; color: var(--other); animation: spin 1s; }\n"
                  "@keyframes spin {}\n"
                  "%ph { color: red }\n",
                  {"with:b", "with:a"})},
          {});
  ASSERT_EQ(projection.linker_inputs.size(), 2u);
  const LinkerInputV0& first = projection.linker_inputs[0];
  EXPECT_EQ(instance_text(first.instance), "src/a.module.scss|with:a");
  EXPECT_EQ(instance_text(projection.linker_inputs[1].instance), "src/a.module.scss|with:b");
  EXPECT_EQ(first.linker_path, "src/a.module.scss");
  // The local composition names no file and is no dependency.
  ASSERT_EQ(first.dependencies.size(), 2u);
  // Dependencies keep source order, so the use comes first with ordinal 0 and the composition of
  // .y second. The local name is the class that composes, the remote one the class it takes from
  // the other file.
  EXPECT_EQ(first.dependencies[0].import_source, "b");
  EXPECT_EQ(first.dependencies[0].kind, TransformBundleEdgeKind::SassUse);
  EXPECT_EQ(first.dependencies[0].import_ordinal, 0u);
  EXPECT_EQ(first.dependencies[1].import_source, "./c.css");
  EXPECT_EQ(first.dependencies[1].kind, TransformBundleEdgeKind::CssModuleComposesExternal);
  EXPECT_EQ(first.dependencies[1].local_names, std::vector<std::string>{"y"});
  EXPECT_EQ(first.dependencies[1].remote_names, std::vector<std::string>{"q"});
  // Class names are sorted and leave out the id and the placeholder. The rules further down keep
  // source order and hold all four selectors, two of them from the single list .z, #id.
  EXPECT_EQ(first.class_names, (std::vector<std::string>{"y", "z"}));
  EXPECT_EQ(first.keyframes_names, std::vector<std::string>{"spin"});
  // Only the declared --size is listed. The name inside var(--other) is a use and defines nothing
  // in this module.
  EXPECT_EQ(first.custom_property_names, std::vector<std::string>{"--size"});
  std::vector<std::string> rules;
  for (const LinkerRuleV0& rule : first.rules) rules.push_back(rule.name);
  EXPECT_EQ(rules, (std::vector<std::string>{"z", "id", "y", "ph"}));
  // Both instances come from one source, so their rules have to be equal.
  EXPECT_EQ(projection.linker_inputs[1].rules, first.rules);
}

// An imported value binds a local name of the module, as a definition does.
TEST(LinkerInputs, ValueDefinitionsAreValueNames) {
  const TransformBundleLinkerProjectionV0 projection =
      project_zavel_transform_bundle_linker_inputs_from_parsed_modules(
          {module("v.css", "@value b: red;\n@value a: blue;\n@value c from \"./x.css\";\n")}, {});
  ASSERT_EQ(projection.linker_inputs.size(), 1u);
  // The source defines b before a, so this order also shows that value names are sorted.
  EXPECT_EQ(projection.linker_inputs[0].value_names, (std::vector<std::string>{"a", "b", "c"}));
}

// Two modules whose paths differ only by a dot stay two linker inputs but share one entry in the
// path map. The evidence uses a third spelling, src/b/../a.css, and its name r has to reach both
// instances, with conservative evidence because a path does not single out a configuration. The
// map entry is sorted by key, with:c before with:none, while the rows keep the order of the
// modules.
TEST(LinkerInputs, PathsThatNormaliseAlikeShareOneInstanceEntry) {
  const std::vector<TransformBundleParsedModuleInputV0> modules = {
      module("src/a.css", ".x {}"), module("src/./a.css", ".y {}", {"with:c"})};
  const TransformBundleLinkerProjectionV0 projection =
      project_zavel_transform_bundle_linker_inputs_from_parsed_modules(
          modules, {{.path = "src/b/../a.css", .names = {.class_names = {"r"}}}});
  const auto instances = module_instances_by_linker_path(projection.linker_inputs);
  ASSERT_EQ(instances.size(), 1u);
  std::vector<std::string> keys;
  for (const ModuleInstanceKeyV0& key : instances.at("src/a.css"))
    keys.push_back(instance_text(key));
  EXPECT_EQ(keys, (std::vector<std::string>{"src/a.css|with:c", "src/a.css|with:none"}));
  EXPECT_EQ(projection_rows(projection),
            (std::vector<std::string>{"src/a.css|with:none classes=r,x derivation=0 evidence=1",
                                      "src/a.css|with:c classes=r,y derivation=0 evidence=1"}));
}

// The records for b.css and ./b.css merge into one with the sorted union of their names: z, a and
// a become a, z, and v is added. The record for a.css has no names and yields nothing, and
// missing.css belongs to no module and is dropped. What remains is conservative.
TEST(ReachabilityFanOut, MergesFileRecordsPerPathAndSkipsEmptyOnes) {
  const std::vector<TransformBundleParsedModuleInputV0> modules = {
      module("b.css", ""), module("a.css", "", {"with:2", "with:1"})};
  const std::vector<TransformBundleInstanceReachabilityInputV0> fanned =
      fan_out_path_reachability_to_instances(
          modules, {{.path = "b.css", .names = {.class_names = {"z", "a"}}},
                    {.path = "./b.css", .names = {.class_names = {"a"}, .value_names = {"v"}}},
                    {.path = "a.css", .names = {}},
                    {.path = "missing.css", .names = {.class_names = {"m"}}}});
  ASSERT_EQ(fanned.size(), 1u);
  EXPECT_EQ(instance_text(fanned[0].instance), "b.css|with:none");
  EXPECT_EQ(fanned[0].names.class_names, (std::vector<std::string>{"a", "z"}));
  EXPECT_EQ(fanned[0].names.value_names, std::vector<std::string>{"v"});
  EXPECT_EQ(fanned[0].derivation, Derivation::Conservative);

  // A path with two configurations yields one record per instance, sorted by key although the
  // hashes were given as with:2, with:1.
  const auto a_instances = fan_out_path_reachability_to_instances(
      modules, {{.path = "a.css", .names = {.keyframes_names = {"k"}}}});
  std::vector<std::string> keys;
  for (const auto& record : a_instances) keys.push_back(instance_text(record.instance));
  EXPECT_EQ(keys, (std::vector<std::string>{"a.css|with:1", "a.css|with:2"}));
}

// Builds the key through the type's own function, so that evidence matches the key of a module
// without hashes and no test has to spell out the configuration.
ModuleInstanceKeyV0 unconfigured(std::string path) {
  return ModuleInstanceKeyV0::unconfigured({std::move(path)});
}

TEST(LinkerProjection, EvidenceAndCompositionClosure) {
  // a composes y of b, b composes z of c: reachability flows a → b → c,
  // whatever the module order.
  const std::vector<TransformBundleParsedModuleInputV0> chain = {
      module("c.css", ".z {}"), module("b.css", ".y { composes: z from \"./c\"; }"),
      module("a.css",
             ".x { composes: y from \"./b.css\"; }\n.w { composes: q from \"./none.css\"; }")};
  struct Case {
    std::string_view name;
    std::vector<TransformBundleParsedModuleInputV0> modules;
    std::vector<TransformBundleInstanceReachabilityInputV0> reachability;
    std::vector<std::string> rows;
  };
  // In the two-step case x in a makes y reachable in b, which makes z reachable in c. The evidence
  // of a stays exact as given, while b and c read 1 because theirs is derived. The record for
  // ghost.css matches no instance and leaves no row. A record that sets no derivation counts as
  // exact. In the last case an exact and a conservative record are merged: the names are united
  // with own, and one conservative record is enough to make the evidence read 1.
  const Case cases[] = {
      {"no evidence",
       chain,
       {},
       {"c.css|with:none classes=z derivation=1 evidence=-",
        "b.css|with:none classes=y derivation=1 evidence=-",
        "a.css|with:none classes=w,x derivation=1 evidence=-"}},
      {"a record without names changes nothing, whatever its derivation",
       chain,
       {{.instance = unconfigured("a.css"), .derivation = Derivation::Conservative}},
       {"c.css|with:none classes=z derivation=1 evidence=-",
        "b.css|with:none classes=y derivation=1 evidence=-",
        "a.css|with:none classes=w,x derivation=1 evidence=-"}},
      {"a composing class that is not reachable carries nothing",
       chain,
       {{.instance = unconfigured("a.css"), .names = {.class_names = {"w"}}}},
       {"c.css|with:none classes=z derivation=1 evidence=-",
        "b.css|with:none classes=y derivation=1 evidence=-",
        "a.css|with:none classes=w,x derivation=0 evidence=0"}},
      {"composed names follow over two steps",
       chain,
       {{.instance = unconfigured("a.css"), .names = {.class_names = {"x"}}},
        {.instance = unconfigured("ghost.css"), .names = {.class_names = {"g"}}}},
       {"c.css|with:none classes=z derivation=0 evidence=1",
        "b.css|with:none classes=y derivation=0 evidence=1",
        "a.css|with:none classes=w,x derivation=0 evidence=0"}},
      {"evidence widens a module's own names",
       {module("d.css", ".own {}")},
       {{.instance = unconfigured("d.css"), .names = {.class_names = {"extra"}}},
        {.instance = unconfigured("d.css"),
         .names = {.class_names = {"extra", "more"}},
         .derivation = Derivation::Conservative}},
       {"d.css|with:none classes=extra,more,own derivation=0 evidence=1"}},
  };
  for (const Case& c : cases) {
    // Puts the case name into a failure message. The first two cases expect identical rows, so the
    // rows alone would not tell them apart.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        projection_rows(
            project_zavel_transform_bundle_linker_inputs_from_parsed_modules_with_instance_reachability(
                c.modules, c.reachability)),
        c.rows);
  }
}

TEST(LinkerProjection, ReachabilityFollowsALongCompositionChainToItsEnd) {
  // m0 .c0 composes c1 of m1, …: the name reachable in m0 reaches the last
  // module, listed first so that the walk meets the chain against its order.
  constexpr int LENGTH = 2000;
  std::vector<TransformBundleParsedModuleInputV0> modules;
  // The counter has to be signed: the loop ends when it drops to -1, a test that an unsigned value
  // could never fail.
  for (int i = LENGTH - 1; i >= 0; --i) {
    const std::string name = "m" + std::to_string(i) + ".css";
    // For 0 this gives .c0 { composes: c1 from "./m1.css"; }. The last module, 1999, gets an empty
    // .c1999 rule instead, which ends the chain.
    const std::string source = i + 1 == LENGTH ? ".c" + std::to_string(i) + " {}"
                                               : ".c" + std::to_string(i) + " { composes: c" +
                                                     std::to_string(i + 1) + " from \"./m" +
                                                     std::to_string(i + 1) + ".css\"; }";
    modules.push_back(module(name, source));
  }
  const TransformBundleLinkerProjectionV0 projection =
      project_zavel_transform_bundle_linker_inputs_from_parsed_modules_with_instance_reachability(
          modules, {{.instance = unconfigured("m0.css"), .names = {.class_names = {"c0"}}}});
  const std::vector<std::string> rows = projection_rows(projection);
  EXPECT_EQ(rows.size(), static_cast<std::size_t>(LENGTH));
  // Module m1999 lies 1999 steps from the evidence, so a limit on the number of rounds would show
  // here. Derived evidence reads 1 in the middle and at the end, while m0 keeps the exact evidence
  // it was given. The name m1999 is tied to LENGTH and has to change with it.
  EXPECT_EQ(derivation_text(projection.evidence_derivations, unconfigured("m1999.css")), "1");
  EXPECT_EQ(derivation_text(projection.evidence_derivations, unconfigured("m1000.css")), "1");
  EXPECT_EQ(derivation_text(projection.evidence_derivations, unconfigured("m0.css")), "0");
}

// The facts are filled in by hand so that the edge can have an owner but no target names. With x
// reachable, both instances of t.css count as reached in full, so their derivation stays 1 and own
// is kept. The exact evidence for with:2 does not narrow that: its entry remains 0, but used is
// not added to the classes.
TEST(LinkerProjection, CompositionWithoutNamesReachesItsTargetsWhole) {
  zavel_parser::facts::ParsedStyleFacts importer;
  importer.selectors.push_back({.name = "x"});
  importer.css_module_composes_edges.push_back(
      {.owner_names = {"x"},
       .target_names = {},
       .import_source = "./t.css",
       .kind = zavel_parser::facts::ParsedCssModuleComposesEdgeKind::External});
  const std::vector<TransformBundleParsedModuleInputV0> modules = {
      {.source_path = "i.css", .facts = importer},
      module("t.css", ".own {}", {"with:1", "with:2"})};
  const TransformBundleLinkerProjectionV0 projection =
      project_zavel_transform_bundle_linker_inputs_from_parsed_modules_with_instance_reachability(
          modules, {{.instance = unconfigured("i.css"), .names = {.class_names = {"x"}}},
                    {.instance = {{"t.css"}, {"with:2"}}, .names = {.class_names = {"used"}}}});
  EXPECT_EQ(projection_rows(projection),
            (std::vector<std::string>{"i.css|with:none classes=x derivation=0 evidence=0",
                                      "t.css|with:1 classes=own derivation=1 evidence=-",
                                      "t.css|with:2 classes=own derivation=1 evidence=0"}));
}

// Asking for emission items must not change the projection, so it is compared with the result of
// the call that returns the projection alone.
TEST(LinkerProjection, EmissionItemInputsPerInstanceBesideTheProjection) {
  zavel_parser::facts::emission_selectors::ParsedEmissionSelectorFactsV0 selectors;
  selectors.selectors.push_back({.text = "div", .start = 0, .end = 3});
  // Emission selectors are attached to a.scss only. Both its instances then list div, whose range
  // 0 to 3 precedes the class, and after it x, and they come sorted by configuration. The module
  // without content still yields one item, of kind 13 with an empty name.
  const std::vector<TransformBundleParsedModuleInputV0> modules = {
      module("a.scss", "div.x {}", {"with:2", "with:1"}).with_emission_selectors(selectors),
      module("empty.css", "")};
  const auto [projection, item_inputs] =
      project_zavel_transform_bundle_linker_and_emission_items_from_parsed_modules_with_instance_reachability(
          modules, {});
  EXPECT_EQ(
      projection,
      project_zavel_transform_bundle_linker_inputs_from_parsed_modules_with_instance_reachability(
          modules, {}));
  std::vector<std::string> rows;
  for (const emission_items::EmissionItemInputV0& input : item_inputs) {
    std::string row = instance_text(input.instance);
    for (const emission_items::EmissionItemV0& item : input.items) {
      row += " " + std::to_string(item.kind) + ":" + item.name;
    }
    // The disclosure is the same for every input, the one of the empty module included.
    EXPECT_EQ(input.disclosure, emission_items::emission_item_projection_disclosure());
    rows.push_back(row);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"a.scss|with:1 3:div 0:x", "a.scss|with:2 3:div 0:x",
                                            "empty.css|with:none 13:"}));
}

}  // namespace
}  // namespace zavel_bundler::linker_inputs
