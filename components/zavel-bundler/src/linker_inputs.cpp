/*
 * Turns parsed modules into linker inputs and merges reachability evidence into them. Each module
 * is first reduced to one shared input, which is then copied for each of its instances. Evidence
 * takes a separate path: file records are fanned out to instances, instance records are merged per
 * key, and class names are then pushed across external compositions with a work queue. Only after
 * that queue is empty are the merged names added to the linker inputs. The steps share one map of
 * merged evidence, whose name lists must be sorted whenever the composition step searches them.
 */
#include "zavel-bundler/src/linker_inputs.hpp"
#include "base/src/sorted.hpp"

#include <algorithm>
#include <deque>
#include <iterator>
#include <set>
#include <tuple>
#include <utility>

namespace zavel_bundler::linker_inputs {

namespace facts = zavel_parser::facts;
using source_summary::normalize_bundle_path;
using source_summary::TransformBundleEdgeV0;

namespace {

using base::sort_unique;

// Leaves `into` unsorted and possibly with duplicates, so callers run `sort_unique` before the
// list is searched or handed out. `names` must not be `into` itself, because the insertion may
// move the elements being read.
void append_names(std::vector<std::string>& into, const std::vector<std::string>& names) {
  into.insert(into.end(), names.begin(), names.end());
}

void append_names(TransformBundleReachableNamesV0& into,
                  const TransformBundleReachableNamesV0& names) {
  append_names(into.class_names, names.class_names);
  append_names(into.keyframes_names, names.keyframes_names);
  append_names(into.value_names, names.value_names);
  append_names(into.custom_property_names, names.custom_property_names);
}

// Overloads the vector version brought in by the using-declaration above; the calls inside pick
// that one by argument type.
void sort_unique(TransformBundleReachableNamesV0& names) {
  sort_unique(names.class_names);
  sort_unique(names.keyframes_names);
  sort_unique(names.value_names);
  sort_unique(names.custom_property_names);
}

// Callers drop such records altogether: a record without names counts as no evidence, not as
// evidence that nothing is used.
bool has_no_names(const TransformBundleReachableNamesV0& names) {
  return names.class_names.empty() && names.keyframes_names.empty() && names.value_names.empty() &&
         names.custom_property_names.empty();
}

// The names of the facts of `list` that `keep` accepts, sorted without
// duplicates.
template <class Fact, class Keep>
std::vector<std::string> fact_names(const std::vector<Fact>& list, Keep keep) {
  std::vector<std::string> names;
  for (const Fact& fact : list) {
    if (keep(fact)) names.push_back(fact.name);
  }
  sort_unique(names);
  return names;
}

// The parts of a linker input that every instance of one module shares.
LinkerInputV0 module_linker_input(const TransformBundleParsedModuleInputV0& module,
                                  std::string linker_path) {
  // `linker_path` is moved from here on, so the code below reads `input.linker_path` instead.
  LinkerInputV0 input{.linker_path = std::move(linker_path)};
  for (TransformBundleEdgeV0& edge : source_summary::collect_bundle_edges_from_facts(
           input.linker_path, module.dialect, module.facts)) {
    // A dependency names another file; local composition stays inside.
    if (!edge.import_source) continue;
    // The strings and lists are moved out of the edge, which is not read again; the ordinal and
    // kind are kept because resolution records are matched on them.
    input.dependencies.push_back({.import_source = std::move(*edge.import_source),
                                  .local_names = std::move(edge.local_names),
                                  .remote_names = std::move(edge.remote_names),
                                  .import_ordinal = edge.import_ordinal,
                                  .kind = edge.kind});
  }
  const facts::ParsedStyleFacts& module_facts = module.facts;
  // Only facts of the one accepted kind give a name in each of the four lists. A selector fact of
  // another kind is left out here but still becomes a rule below.
  input.class_names = fact_names(module_facts.selectors, [](const auto& fact) {
    return fact.kind == facts::ParsedSelectorFactKind::Class;
  });
  input.keyframes_names = fact_names(module_facts.animations, [](const auto& fact) {
    return fact.kind == facts::ParsedAnimationFactKind::KeyframesDeclaration;
  });
  input.value_names = fact_names(module_facts.css_module_values, [](const auto& fact) {
    return fact.kind == facts::ParsedCssModuleValueFactKind::Definition;
  });
  input.custom_property_names = fact_names(module_facts.variables, [](const auto& fact) {
    return fact.kind == facts::ParsedVariableFactKind::CustomDeclaration;
  });
  for (const facts::ParsedSelectorFact& fact : module_facts.selectors) {
    input.rules.push_back(
        {.name = fact.name, .start = fact.start, .end = fact.end, .kind = fact.kind});
  }
  // The end breaks ties between equal starts, then kind, then name: rules spanning 5 to 9 and 5 to
  // 7 come out with 5 to 7 first. Equal rules are kept, since rules are not de-duplicated.
  std::stable_sort(input.rules.begin(), input.rules.end(), [](const auto& a, const auto& b) {
    return std::tie(a.start, a.end, a.kind, a.name) < std::tie(b.start, b.end, b.kind, b.name);
  });
  return input;
}

/// Merged evidence of one instance.
struct MergedReachability {
  TransformBundleReachableNamesV0 names{};
  // Starts at `Exact` and is only ever lowered: once an entry is `Conservative`, no later step
  // raises it again.
  InstanceReachabilityDerivationV0 derivation = InstanceReachabilityDerivationV0::Exact;
};

using MergedReachabilityMap = std::map<ModuleInstanceKeyV0, MergedReachability>;

// Folds records with the same instance into one entry. An `Exact` and a `Conservative` record
// together give `Conservative`, whichever comes first.
MergedReachabilityMap merge_instance_reachability(
    const std::vector<TransformBundleInstanceReachabilityInputV0>& records) {
  MergedReachabilityMap merged;
  for (const TransformBundleInstanceReachabilityInputV0& record : records) {
    // Must come before the lookup below, which inserts a missing key: an entry without names would
    // make the projection treat the instance as having evidence.
    if (has_no_names(record.names)) continue;
    MergedReachability& entry = merged[record.instance];
    append_names(entry.names, record.names);
    if (record.derivation == InstanceReachabilityDerivationV0::Conservative) {
      entry.derivation = InstanceReachabilityDerivationV0::Conservative;
    }
  }
  // Besides removing duplicates, this sets up the order that the binary search in
  // `close_over_compositions` relies on.
  for (auto& [instance, entry] : merged) sort_unique(entry.names);
  return merged;
}

/// One external composition of a linker input, with the instances of the
/// file it names.
struct ResolvedComposition {
  // All three pointers are borrowed: the first two point into the list of linker inputs, `targets`
  // into the map of instances by path. Both must outlive this record and stay unmodified while it
  // is in use.
  const LinkerInputV0* importer = nullptr;
  const LinkerDependencyEdgeV0* dependency = nullptr;
  const std::vector<ModuleInstanceKeyV0>* targets = nullptr;
};

// The external compositions whose file is among the linker paths: the
// first candidate path, in sorted order, that names instances decides.
std::vector<ResolvedComposition> resolve_external_compositions(
    const std::vector<LinkerInputV0>& inputs,
    const std::map<std::string, std::vector<ModuleInstanceKeyV0>>& instances_by_path) {
  // Instances of one importing module have separate linker inputs, so a file loaded with two
  // configurations gives two records per resolvable composition, each pointing at the whole target
  // list. A composition with no matching candidate gives no record.
  std::vector<ResolvedComposition> compositions;
  for (const LinkerInputV0& input : inputs) {
    for (const LinkerDependencyEdgeV0& dependency : input.dependencies) {
      if (dependency.kind != TransformBundleEdgeKind::CssModuleComposesExternal) continue;
      for (const std::string& candidate :
           source_summary::import_path_candidates(input.linker_path, dependency.import_source)) {
        const auto found = instances_by_path.find(candidate);
        if (found == instances_by_path.end()) continue;
        compositions.push_back({&input, &dependency, &found->second});
        break;
      }
    }
  }
  return compositions;
}

// Carries reachable class names across external compositions to their least
// fixed point: a composed name is reachable in its file when the composing
// class is reachable in the importer. An importer is read again only when its
// names grew, so a long chain of compositions costs its length, not its
// length squared. Returns the instances that a composition without names
// reaches as a whole.
std::set<ModuleInstanceKeyV0>
close_over_compositions(const std::vector<ResolvedComposition>& compositions,
                        MergedReachabilityMap& merged) {
  std::map<ModuleInstanceKeyV0, std::vector<const ResolvedComposition*>> by_importer;
  for (const ResolvedComposition& composition : compositions) {
    by_importer[composition.importer->instance].push_back(&composition);
  }
  std::set<ModuleInstanceKeyV0> wholly_reached;
  std::deque<ModuleInstanceKeyV0> to_read;
  // Only importers with evidence are read at the start. Others join the queue once a composition
  // gives them a new class name, so `merged.at` below finds an entry for each queued importer.
  for (const auto& [importer, _] : by_importer) {
    if (merged.contains(importer)) to_read.push_back(importer);
  }
  // Ends even when files compose each other in a circle, because lists only grow and draw on a
  // finite set of remote names. Example: `a` reaches `btn`, which composes `base` from `b`, where
  // `base` composes `root` from `c`. Reading `a` adds `base` to `b` and queues `b`; reading `b`
  // adds `root` to `c`, which is not queued if it composes nothing external.
  while (!to_read.empty()) {
    const ModuleInstanceKeyV0 importer = std::move(to_read.front());
    to_read.pop_front();
    for (const ResolvedComposition* composition : by_importer.at(importer)) {
      const LinkerDependencyEdgeV0& dependency = *composition->dependency;
      // One empty list is enough to make the edge count as nameless. The targets are only noted in
      // the set; no names are added and nothing is queued for them here.
      if (dependency.local_names.empty() || dependency.remote_names.empty()) {
        wholly_reached.insert(composition->targets->begin(), composition->targets->end());
        continue;
      }
      // Fetched again for each composition. Inserting a target into the map below does not
      // invalidate references to existing entries.
      const std::vector<std::string>& reachable = merged.at(importer).names.class_names;
      const bool is_composed =
          std::any_of(dependency.local_names.begin(), dependency.local_names.end(),
                      [&](const std::string& local) {
                        return std::binary_search(reachable.begin(), reachable.end(), local);
                      });
      if (!is_composed) continue;
      for (const ModuleInstanceKeyV0& target : *composition->targets) {
        MergedReachability& entry = merged[target];
        // Lowered even when the target already had `Exact` evidence and gains no new name.
        entry.derivation = InstanceReachabilityDerivationV0::Conservative;
        std::vector<std::string>& classes = entry.names.class_names;
        // The size comparison detects growth only because the list is already free of duplicates:
        // `{a, b}` plus `b` becomes `{a, b, b}`, then `{a, b}` again, so 2 is not above 2 and the
        // target is not queued.
        const std::size_t before = classes.size();
        append_names(classes, dependency.remote_names);
        // Must run right after the append, since this list may be searched as soon as the target
        // is read as an importer.
        sort_unique(classes);
        // A target that composes nothing external has no entry in `by_importer`, and queueing it
        // would make the `at` lookup above throw.
        if (classes.size() > before && by_importer.contains(target)) to_read.push_back(target);
      }
    }
  }
  return wholly_reached;
}

}  // namespace

// Callable on an rvalue only: the module is moved into the result, so callers continue with the
// returned value.
TransformBundleParsedModuleInputV0 TransformBundleParsedModuleInputV0::with_configuration_hashes(
    std::vector<ConfigurationHashV0> hashes) && {
  std::sort(hashes.begin(), hashes.end());
  // `std::unique` removes only neighbouring equals, hence the sort before it: `{h2, h1, h2}`
  // becomes `{h1, h2}`.
  hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
  // Keeps at least one hash, since a module with none would yield no instance key and so no linker
  // input.
  if (hashes.empty()) hashes.push_back(ConfigurationHashV0::none());
  configuration_hashes = std::move(hashes);
  return std::move(*this);
}

TransformBundleParsedModuleInputV0 TransformBundleParsedModuleInputV0::with_emission_selectors(
    ParsedEmissionSelectorFactsV0 selectors) && {
  emission_selectors = std::move(selectors);
  return std::move(*this);
}

// Follows `configuration_hashes` exactly as stored, without sorting or de-duplicating;
// `with_configuration_hashes` is what establishes that order.
std::vector<ModuleInstanceKeyV0> TransformBundleParsedModuleInputV0::module_instance_keys() const {
  const std::string module = normalize_bundle_path(source_path);
  std::vector<ModuleInstanceKeyV0> keys;
  keys.reserve(configuration_hashes.size());
  for (const ConfigurationHashV0& hash : configuration_hashes) {
    keys.push_back({.module = {module}, .configuration = hash});
  }
  return keys;
}

std::map<std::string, std::vector<ModuleInstanceKeyV0>>
module_instances_by_linker_path(const std::vector<LinkerInputV0>& linker_inputs) {
  std::map<std::string, std::vector<ModuleInstanceKeyV0>> instances;
  for (const LinkerInputV0& input : linker_inputs) {
    instances[input.linker_path].push_back(input.instance);
  }
  for (auto& [path, keys] : instances) {
    std::sort(keys.begin(), keys.end());
    // Equal keys arise when two modules normalise to the same path and share a configuration.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  }
  return instances;
}

std::vector<TransformBundleInstanceReachabilityInputV0> fan_out_path_reachability_to_instances(
    const std::vector<TransformBundleParsedModuleInputV0>& modules,
    const std::vector<TransformBundleSemanticReachabilityInputV0>& reachability) {
  // Modules whose paths normalise alike share one entry; their instances
  // are listed as the modules come, neither sorted nor de-duplicated.
  std::map<std::string, std::vector<ModuleInstanceKeyV0>> instances_by_path;
  for (const TransformBundleParsedModuleInputV0& module : modules) {
    std::vector<ModuleInstanceKeyV0> keys = module.module_instance_keys();
    std::vector<ModuleInstanceKeyV0>& entry =
        instances_by_path[normalize_bundle_path(module.source_path)];
    std::move(keys.begin(), keys.end(), std::back_inserter(entry));
  }
  std::map<std::string, TransformBundleReachableNamesV0> merged;
  for (const TransformBundleSemanticReachabilityInputV0& record : reachability) {
    if (has_no_names(record.names)) continue;
    append_names(merged[normalize_bundle_path(record.path)], record.names);
  }
  std::vector<TransformBundleInstanceReachabilityInputV0> fanned_out;
  for (auto& [path, names] : merged) {
    const auto instances = instances_by_path.find(path);
    if (instances == instances_by_path.end()) continue;
    // Delayed until the path is known to have instances and all its records are appended. With two
    // instances and two records both naming `btn`, the result is two records, each with a single
    // `btn`.
    sort_unique(names);
    for (const ModuleInstanceKeyV0& instance : instances->second) {
      fanned_out.push_back({.instance = instance,
                            .names = names,
                            .derivation = InstanceReachabilityDerivationV0::Conservative});
    }
  }
  return fanned_out;
}

TransformBundleLinkerProjectionV0
project_zavel_transform_bundle_linker_inputs_from_parsed_modules_with_instance_reachability(
    const std::vector<TransformBundleParsedModuleInputV0>& modules,
    const std::vector<TransformBundleInstanceReachabilityInputV0>& reachability) {
  TransformBundleLinkerProjectionV0 projection;
  for (const TransformBundleParsedModuleInputV0& module : modules) {
    const LinkerInputV0 shared =
        module_linker_input(module, normalize_bundle_path(module.source_path));
    for (const ModuleInstanceKeyV0& key : module.module_instance_keys()) {
      // The reference is used at once, because the next `emplace_back` may reallocate the list and
      // invalidate it.
      LinkerInputV0& input = projection.linker_inputs.emplace_back(shared);
      input.instance = key;
    }
  }
  MergedReachabilityMap merged = merge_instance_reachability(reachability);
  // The path map is a temporary that the resolved compositions point into. It lives until the end
  // of this full expression, so storing the compositions in a variable first would leave `targets`
  // dangling unless the map were stored too.
  const std::set<ModuleInstanceKeyV0> wholly_reached = close_over_compositions(
      resolve_external_compositions(projection.linker_inputs,
                                    module_instances_by_linker_path(projection.linker_inputs)),
      merged);

  for (const LinkerInputV0& input : projection.linker_inputs) {
    projection.derivations[input.instance] = InstanceReachabilityDerivationV0::Conservative;
  }
  for (LinkerInputV0& input : projection.linker_inputs) {
    const auto evidence = merged.find(input.instance);
    if (evidence == merged.end()) continue;
    // Recorded before the wholly reached check, so such an instance still shows which evidence it
    // had.
    projection.evidence_derivations[input.instance] = evidence->second.derivation;
    // Evidence about a wholly reached instance says nothing about which of
    // its names are used, so its own lists stand and it stays conservative.
    if (wholly_reached.contains(input.instance)) continue;
    // Says that evidence was merged, not how precise it was: an instance with fanned-out file
    // evidence is `Exact` here and `Conservative` in `evidence_derivations`.
    projection.derivations[input.instance] = InstanceReachabilityDerivationV0::Exact;
    const TransformBundleReachableNamesV0& names = evidence->second.names;
    // Evidence extends the declared names and never narrows them: declared `{a, b}` with evidence
    // `{b, c}` gives `{a, b, c}`.
    for (auto [list, extra] :
         {std::pair{&input.class_names, &names.class_names},
          std::pair{&input.keyframes_names, &names.keyframes_names},
          std::pair{&input.value_names, &names.value_names},
          std::pair{&input.custom_property_names, &names.custom_property_names}}) {
      append_names(*list, *extra);
      sort_unique(*list);
    }
  }
  return projection;
}

TransformBundleLinkerProjectionV0 project_zavel_transform_bundle_linker_inputs_from_parsed_modules(
    const std::vector<TransformBundleParsedModuleInputV0>& modules,
    const std::vector<TransformBundleSemanticReachabilityInputV0>& reachability) {
  return project_zavel_transform_bundle_linker_inputs_from_parsed_modules_with_instance_reachability(
      modules, fan_out_path_reachability_to_instances(modules, reachability));
}

std::pair<TransformBundleLinkerProjectionV0, std::vector<emission_items::EmissionItemInputV0>>
project_zavel_transform_bundle_linker_and_emission_items_from_parsed_modules_with_instance_reachability(
    const std::vector<TransformBundleParsedModuleInputV0>& modules,
    const std::vector<TransformBundleInstanceReachabilityInputV0>& reachability) {
  std::pair<TransformBundleLinkerProjectionV0, std::vector<emission_items::EmissionItemInputV0>>
      projected{
          project_zavel_transform_bundle_linker_inputs_from_parsed_modules_with_instance_reachability(
              modules, reachability),
          {}};
  const std::vector<emission_items::TransformBundleEmissionItemProjectionV0> disclosure =
      emission_items::emission_item_projection_disclosure();
  for (const TransformBundleParsedModuleInputV0& module : modules) {
    // Collected once per module and copied to its instances, as the items do not depend on the
    // configuration.
    const std::vector<emission_items::EmissionItemV0> items =
        emission_items::collect_emission_items(module.facts, module.emission_selectors);
    // Walks modules and keys in the same order as the linker projection, so the item input at an
    // index belongs to the same instance as the linker input at that index.
    for (ModuleInstanceKeyV0& key : module.module_instance_keys()) {
      projected.second.push_back(
          {.instance = std::move(key), .items = items, .disclosure = disclosure});
    }
  }
  return projected;
}

}  // namespace zavel_bundler::linker_inputs
