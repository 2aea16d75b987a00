/*
 * Builds the emission order of a link in three stages, each fed by the result of the one before: a
 * module plan, a plan of rule keys, and the numbered global rule list. The first stage resolves
 * dependencies into facts, maps members to dense ids, finds and classifies cycles on those ids,
 * and, when ordering is asked for, walks the component graph. The later stages look the rules up
 * again in the linker inputs, so the same inputs should be passed to all three. Each stage returns
 * at its first failure, and its partial result is dropped.
 */
#include "zavel-bundler/src/emission_order.hpp"
#include "base/src/sorted.hpp"
#include "graph/src/graph.hpp"

#include <algorithm>
#include <cassert>
#include <limits>
#include <map>
#include <span>
#include <utility>

namespace zavel_bundler::emission_order {

using instance_resolution::link_error_message;
using instance_resolution::ResolvedImportV0;

namespace {

using base::sort_unique;

// The members as dense node ids: id i is the i-th distinct member in key
// order, so ascending ids are ascending keys and successor lists of ids
// keep the key order the walks rely on.
class MemberNodes {
public:
  // Works on a sorted copy, so the caller's bundle order survives. Repeated members collapse into
  // one id, which leaves `size()` below the membership count; `order_modules_after_imports` uses
  // that difference to reject the repeat.
  explicit MemberNodes(const std::vector<ModuleInstanceKeyV0>& membership) : keys_(membership) {
    std::sort(keys_.begin(), keys_.end());
    keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
  }
  std::size_t size() const { return keys_.size(); }
  // There is no bounds check: `id` must come from this object and be below `size()`.
  const ModuleInstanceKeyV0& key(uint32_t id) const { return keys_[id]; }
  // Binary search over the sorted keys. `lower_bound` may stop at a greater neighbour, so equality
  // is checked too: with keys b and d, asking for c lands on d and gives nullopt.
  std::optional<uint32_t> id(const ModuleInstanceKeyV0& key) const {
    const auto found = std::lower_bound(keys_.begin(), keys_.end(), key);
    if (found == keys_.end() || *found != key) return std::nullopt;
    return static_cast<uint32_t>(found - keys_.begin());
  }

private:
  std::vector<ModuleInstanceKeyV0> keys_;
};

using Adjacency = std::vector<std::vector<uint32_t>>;

// Keeps the order of `ids`, so ascending ids give ascending keys.
std::vector<ModuleInstanceKeyV0> keys_of(const MemberNodes& nodes,
                                         const std::vector<uint32_t>& ids) {
  std::vector<ModuleInstanceKeyV0> keys;
  keys.reserve(ids.size());
  for (const uint32_t id : ids) keys.push_back(nodes.key(id));
  return keys;
}

// The dependency facts of the members, sorted by from, ordinal, to.
tl::expected<std::vector<EmissionDependencyFactV0>, TransformBundleLinkErrorV0>
collect_dependency_facts(const std::vector<LinkerInputV0>& linker_inputs,
                         const std::vector<ModuleInstanceKeyV0>& membership,
                         const MemberNodes& nodes,
                         const ResolvedDependencyIndex& resolved_dependencies,
                         bool allow_path_candidates) {
  // Both lookups are built once, before the loop, because every edge of every member needs them.
  // `inputs` holds pointers into `linker_inputs`.
  const auto inputs = index_records_by_instance(linker_inputs);
  const InstancesByLinkerPath instances =
      linker_inputs::module_instances_by_linker_path(linker_inputs);
  std::vector<EmissionDependencyFactV0> facts;
  for (const ModuleInstanceKeyV0& member : membership) {
    const auto input = inputs.find(member);
    // A member without a linker input is an error, not a module without dependencies, since
    // treating it as a leaf would lose its ordering facts unnoticed.
    if (input == inputs.end()) {
      return tl::unexpected(link_error_message("reachable module " + member.module.value +
                                               " has no dependency projection"));
    }
    const LinkerInputV0& importer = *input->second;
    for (const linker_inputs::LinkerDependencyEdgeV0& dependency : importer.dependencies) {
      // The ordinal is required for every edge kind, compositions included, because it is
      // dereferenced for the fact below and decides the order of sibling imports.
      if (!dependency.import_ordinal) {
        return tl::unexpected(
            link_error_message("order-bearing dependency " + dependency.import_source + " in " +
                               member.module.value + " has no parser-origin ordinal"));
      }
      tl::expected<ResolvedImportV0, TransformBundleLinkErrorV0> resolved =
          instance_resolution::resolve_imported_module_instance_for_edge(
              importer, dependency, resolved_dependencies, instances, allow_path_candidates);
      if (!resolved) return tl::unexpected(std::move(resolved).error());
      // Resolution can succeed and still name no target. That case becomes an error here, so every
      // fact has a real far end.
      if (!resolved->target) {
        return tl::unexpected(
            TransformBundleLinkErrorV0{.reason = TransformBundleLinkErrorV0::UnresolvedDependency{
                                           importer.linker_path, dependency.import_source}});
      }
      // This check is what lets `build_emission_module_plan` dereference `nodes.id` for both ends
      // of a fact without testing it.
      if (!nodes.id(*resolved->target)) {
        return tl::unexpected(link_error_message("dependency " + resolved->target->module.value +
                                                 " from " + member.module.value +
                                                 " is absent from the closed-world membership"));
      }
      facts.push_back({.from = member,
                       .to = *resolved->target,
                       .reason = emission_dependency_reason(dependency.kind),
                       .import_ordinal = *dependency.import_ordinal,
                       .kind = dependency.kind});
    }
  }
  // Facts that tie on all three parts, such as two edges of different kinds with one ordinal and
  // one target, keep the order their importer lists them in. A plain sort could swap them and make
  // the output vary.
  std::stable_sort(facts.begin(), facts.end(),
                   [](const EmissionDependencyFactV0& left, const EmissionDependencyFactV0& right) {
                     return std::tie(left.from, left.import_ordinal, left.to) <
                            std::tie(right.from, right.import_ordinal, right.to);
                   });
  return facts;
}

// What the dependencies inside one cycle are.
struct CycleEdgeCensus {
  // Each flag records that at least one edge of its class was seen inside the cycle. Several can
  // be set together, and the plan derives the cycle kind from the last two.
  bool local_composition = false;
  bool order_bearing = false;
  bool external_composition = false;
};

// The components in output order of a post-order walk over the component
// graph: entry components first, then every component by number.
// `component_edges` lists each component's imports, the lowest ordinal first,
// which is the order they are walked in.
std::vector<uint32_t> post_order_components(const Adjacency& component_edges,
                                            const std::vector<uint32_t>& entry_components) {
  // Entries go in first so that their imports are finished first; the full range after them picks
  // up components no entry reaches. With components 0, 1 and 2, an edge from 2 to 0 and entry 2,
  // the roots are 2, 0, 1, 2 and the result is 0, 2, 1. Repeated roots add nothing, as a visited
  // component is not walked again.
  std::vector<uint32_t> roots = entry_components;
  roots.reserve(entry_components.size() + component_edges.size());
  for (uint32_t root = 0; root < component_edges.size(); ++root) roots.push_back(root);
  return graph::depth_first_post_order(graph::AdjacencyLists{component_edges}, roots);
}

// Marks a member outside all cycles. It must never be used as an index into the cycle list or the
// census.
constexpr uint32_t NO_CYCLE = std::numeric_limits<uint32_t>::max();

// The import cycles among the members.
struct MemberCycles {
  std::vector<std::vector<uint32_t>> members{};  // per cycle, by id
  std::vector<uint32_t> cycle_of{};              // per member id; NO_CYCLE outside cycles
};

// The members in emission order: each cycle, and each member outside
// cycles, is one component, numbered by its least member; a component
// follows the components it imports, the lowest import ordinal first, and
// the walk starts from the entries' components, then takes every component
// by number.
tl::expected<std::vector<ModuleInstanceKeyV0>, TransformBundleLinkErrorV0>
order_modules_after_imports(const MemberNodes& nodes,
                            const std::vector<ModuleInstanceKeyV0>& membership,
                            const std::vector<ModuleInstanceKeyV0>& entries,
                            const MemberCycles& cycles,
                            const std::vector<std::pair<uint32_t, uint32_t>>& fact_nodes,
                            const std::vector<EmissionDependencyFactV0>& facts) {
  // The ids are the distinct members, so fewer ids than members means a
  // member is listed twice and could not be emitted once.
  if (nodes.size() < membership.size()) {
    return tl::unexpected(
        link_error_message("emission components do not cover closed-world membership"));
  }
  std::vector<std::vector<uint32_t>> components;
  std::vector<uint32_t> component_of(nodes.size(), 0);
  // Going up by id matters: a cycle's members ascend, so its front is met before the rest and
  // already has a number when they copy it. With ids 0 to 3 and the cycle {1, 3}, the components
  // are {0}, {1, 3} and {2}, and `component_of` ends as 0, 1, 2, 1.
  for (uint32_t id = 0; id < nodes.size(); ++id) {
    const uint32_t cycle = cycles.cycle_of[id];
    if (cycle != NO_CYCLE && cycles.members[cycle].front() != id) {
      // The cycle's least member came first and numbered its component.
      component_of[id] = component_of[cycles.members[cycle].front()];
      continue;
    }
    // The number is taken before the push, so it equals the index the new component gets.
    component_of[id] = static_cast<uint32_t>(components.size());
    components.push_back(cycle == NO_CYCLE ? std::vector<uint32_t>{id} : cycles.members[cycle]);
  }
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> ordinal_edges(components.size());
  // `fact_nodes` and `facts` are read in parallel, so entry i of both must describe the same
  // dependency.
  for (std::size_t index = 0; index < facts.size(); ++index) {
    const uint32_t from = component_of[fact_nodes[index].first];
    const uint32_t to = component_of[fact_nodes[index].second];
    // Edges inside a component are dropped. As each cycle is a whole strongly connected component,
    // what remains between components has no cycle, and the post-order walk can put every import
    // first.
    if (from != to) ordinal_edges[from].emplace_back(facts[index].import_ordinal, to);
  }
  Adjacency component_edges(components.size());
  for (std::size_t component = 0; component < ordinal_edges.size(); ++component) {
    std::vector<std::pair<uint32_t, uint32_t>>& edges = ordinal_edges[component];
    // Orders by ordinal, then by component number. A cycle pools the imports of all its members,
    // so equal ordinals from different members can meet here and the number breaks the tie.
    std::sort(edges.begin(), edges.end());
    std::vector<uint32_t>& targets = component_edges[component];
    for (const auto& [ordinal, target] : edges) {
      // Removes neighbouring repeats only. Targets 5, 5, 7, 5 in ordinal order become 5, 7, 5; the
      // later 5 is harmless because the walk has already visited it. Sorting the targets to remove
      // it would lose the ordinal order.
      if (targets.empty() || targets.back() != target) targets.push_back(target);
    }
  }
  std::vector<uint32_t> entry_components;
  for (const ModuleInstanceKeyV0& entry : entries) {
    // An entry that is not a member is skipped without an error, and several entries may map to
    // one component.
    if (const std::optional<uint32_t> id = nodes.id(entry)) {
      entry_components.push_back(component_of[*id]);
    }
  }
  std::vector<ModuleInstanceKeyV0> order;
  order.reserve(nodes.size());
  // A cycle's members come out side by side in key order, since its imports point both ways and no
  // order inside it could satisfy all of them.
  for (const uint32_t component : post_order_components(component_edges, entry_components)) {
    for (const uint32_t member : components[component]) order.push_back(nodes.key(member));
  }
  return order;
}

}  // namespace

// The results are string literals, so the views stay valid for the whole run and facts can store
// them without owning text. The switch has no default, which lets a compiler warn when a new edge
// kind is left out.
std::string_view emission_dependency_reason(TransformBundleEdgeKind kind) {
  switch (kind) {
  case TransformBundleEdgeKind::SassUse:
    return "Sass module use sequence participates in evaluation order";
  case TransformBundleEdgeKind::SassForward:
    return "Sass forwarding sequence participates in module exposure order";
  case TransformBundleEdgeKind::SassImport:
    return "Sass import sequence participates in emitted rule order";
  case TransformBundleEdgeKind::CssImport:
    return "CSS import sequence participates in emitted rule order";
  case TransformBundleEdgeKind::LessImport:
    return "Less import sequence participates in evaluation order";
  case TransformBundleEdgeKind::CssModuleValueImport:
    return "CSS Modules value imports participate in dependency evaluation order";
  case TransformBundleEdgeKind::CssModuleComposesLocal:
    return "local composition preserves selector dependency order";
  case TransformBundleEdgeKind::CssModuleComposesExternal:
    return "external composition preserves module dependency order";
  case TransformBundleEdgeKind::IcssImport:
    return "ICSS imports participate in dependency evaluation order";
  }
  // Reached only by a value outside the listed kinds. With assertions disabled the caller gets an
  // empty view.
  assert(false && "unknown bundle edge kind");
  return {};
}

// Defined by exclusion, so a newly added edge kind counts as order-bearing until it is named here.
// That choice feeds the cycle kinds.
bool is_order_bearing(TransformBundleEdgeKind kind) {
  return kind != TransformBundleEdgeKind::CssModuleComposesLocal &&
         kind != TransformBundleEdgeKind::CssModuleComposesExternal;
}

// Like the edge reasons, these names are literals, so each linked rule can keep a plain view of
// its kind.
std::string_view linked_selector_kind_name(linker_inputs::ParsedSelectorFactKind kind) {
  switch (kind) {
  case linker_inputs::ParsedSelectorFactKind::Class:
    return "class";
  case linker_inputs::ParsedSelectorFactKind::Id:
    return "id";
  case linker_inputs::ParsedSelectorFactKind::Placeholder:
    return "placeholder";
  }
  assert(false && "unknown selector kind");
  return {};
}

tl::expected<EmissionModulePlanV0, TransformBundleLinkErrorV0>
build_emission_module_plan(const std::vector<LinkerInputV0>& linker_inputs,
                           const std::vector<ModuleInstanceKeyV0>& membership,
                           const std::vector<ModuleInstanceKeyV0>& entries,
                           const ResolvedDependencyIndex& resolved_dependencies,
                           bool ordered_emission, bool allow_path_candidates) {
  // Built before the facts are collected, because collection uses it to test that each target is a
  // member. All ids below refer to this object.
  const MemberNodes nodes(membership);
  tl::expected<std::vector<EmissionDependencyFactV0>, TransformBundleLinkErrorV0> facts =
      collect_dependency_facts(linker_inputs, membership, nodes, resolved_dependencies,
                               allow_path_candidates);
  if (!facts) return tl::unexpected(std::move(facts).error());

  // Every fact joins two members, so both ends have ids.
  std::vector<std::pair<uint32_t, uint32_t>> fact_nodes;
  // Caches the ids of each fact by position, which saves repeating the binary searches. From here
  // on the facts must not be reordered, or the pairs would describe other dependencies.
  fact_nodes.reserve(facts->size());
  // Has one list per member, so a member without dependencies is still a node, with an empty list.
  Adjacency forward(nodes.size());
  for (const EmissionDependencyFactV0& fact : *facts) {
    const uint32_t from = *nodes.id(fact.from);
    const uint32_t to = *nodes.id(fact.to);
    fact_nodes.emplace_back(from, to);
    forward[from].push_back(to);
  }
  // Two edges between the same modules, for example an import and a composition, become one
  // successor. The facts keep both, and the census below counts from the facts.
  for (std::vector<uint32_t>& successors : forward) sort_unique(successors);

  // The cycles, sorted by member list: members ascend by id within a
  // component and ids ascend with keys, so comparing id lists compares
  // member lists. Only which members share a component matters here, not
  // the order the components close in.
  const graph::AdjacencyLists dependencies{forward};
  const graph::Components components = graph::strongly_connected_components(dependencies);
  // Every member starts outside all cycles; only the members of components that pass the cycle
  // test are overwritten.
  MemberCycles cycles{.cycle_of = std::vector<uint32_t>(nodes.size(), NO_CYCLE)};
  for (uint32_t component = 0; component < components.size(); ++component) {
    const std::span<const uint32_t> members = components.members_of(component);
    // A component of one member is a cycle only if that member depends on itself, so ordinary
    // modules are filtered out here.
    if (graph::has_cycle(dependencies, members)) {
      cycles.members.emplace_back(members.begin(), members.end());
    }
  }
  // Must come before `cycle_of` is filled, because that vector stores positions in this list and a
  // later sort would leave them pointing at other cycles.
  std::sort(cycles.members.begin(), cycles.members.end());
  for (uint32_t cycle = 0; cycle < cycles.members.size(); ++cycle) {
    for (const uint32_t member : cycles.members[cycle]) cycles.cycle_of[member] = cycle;
  }

  std::vector<CycleEdgeCensus> census(cycles.members.size());
  for (std::size_t index = 0; index < facts->size(); ++index) {
    const auto [from, to] = fact_nodes[index];
    const uint32_t cycle = cycles.cycle_of[from];
    // Counts only edges with both ends in one cycle. The first test is needed as well: two members
    // outside all cycles both hold `NO_CYCLE`, would compare equal, and would index the census far
    // out of range.
    if (cycle == NO_CYCLE || cycle != cycles.cycle_of[to]) continue;
    CycleEdgeCensus& edges = census[cycle];
    const TransformBundleEdgeKind kind = (*facts)[index].kind;
    // Tested first because `is_order_bearing` is false for both compositions; without this branch
    // a local one would be counted as external.
    if (kind == TransformBundleEdgeKind::CssModuleComposesLocal) {
      edges.local_composition = true;
    } else if (is_order_bearing(kind)) {
      edges.order_bearing = true;
    } else {
      edges.external_composition = true;
    }
  }

  EmissionModulePlanV0 plan{.ordered_emission = ordered_emission};
  for (uint32_t cycle = 0; cycle < cycles.members.size(); ++cycle) {
    const CycleEdgeCensus& edges = census[cycle];
    // One local composition inside any cycle fails the whole plan, whether or not ordered emission
    // was asked for. Cycles are checked in member-list order, so the error does not depend on the
    // order in which components were found.
    if (edges.local_composition) {
      return tl::unexpected(
          TransformBundleLinkErrorV0{.reason = TransformBundleLinkErrorV0::LocalCompositionInCycle{
                                         TransformBundleEdgeKind::CssModuleComposesLocal, false}});
    }
    // A cycle holds at least one internal edge and every edge kind is
    // classified, so one of the two is set.
    assert((edges.order_bearing || edges.external_composition) && "cycle without edges");
    // The first initializer below copies this list and the second moves it. Braced initializers
    // run left to right, so the copy is finished before the move; swapping the fields would leave
    // one list empty.
    std::vector<ModuleInstanceKeyV0> members = keys_of(nodes, cycles.members[cycle]);
    // Both flags give mixed, otherwise the one that is set decides. If a uses b through `SassUse`
    // and b composes from a externally, the cycle {a, b} sees one edge of each class and gets
    // `EMISSION_CYCLE_MIXED`, which is 2.
    plan.cycle_groups.push_back(
        {.members = members,
         .emitted_members = std::move(members),
         .cycle_kind = edges.order_bearing && edges.external_composition ? EMISSION_CYCLE_MIXED
                       : edges.order_bearing ? EMISSION_CYCLE_ORDER_BEARING
                                             : EMISSION_CYCLE_EXTERNAL_COMPOSITION});
  }
  // After this move only `plan.facts` may be read. The order of the elements is unchanged, so
  // `fact_nodes` still matches it.
  plan.facts = std::move(*facts);

  // Facts and cycles are reported in both modes; this flag only decides whether the modules are
  // reordered. Here the membership is taken as given, without the test for repeated members.
  if (!ordered_emission) {
    plan.module_order = membership;
    return plan;
  }
  tl::expected<std::vector<ModuleInstanceKeyV0>, TransformBundleLinkErrorV0> order =
      order_modules_after_imports(nodes, membership, entries, cycles, fact_nodes, plan.facts);
  if (!order) return tl::unexpected(std::move(order).error());
  plan.module_order = std::move(*order);
  return plan;
}

tl::expected<EmissionPlanV0, TransformBundleLinkErrorV0>
build_emission_plan_from_module_plan(const std::vector<LinkerInputV0>& linker_inputs,
                                     const EmissionModulePlanV0& module_plan) {
  // Only the rule counts are needed from the inputs here; the facts and groups are copied from the
  // module plan, which stays usable.
  const auto inputs = index_records_by_instance(linker_inputs);
  EmissionPlanV0 plan{.facts = module_plan.facts,
                      .cycle_groups = module_plan.cycle_groups,
                      .ordered_emission = module_plan.ordered_emission};
  for (const ModuleInstanceKeyV0& instance : module_plan.module_order) {
    const auto input = inputs.find(instance);
    if (input == inputs.end()) {
      return tl::unexpected(
          link_error_message("reachable module " + instance.module.value + " has no linker input"));
    }
    const std::size_t rule_count = input->second->rules.size();
    // A count equal to the limit passes, since 2^32 rules use the indexes 0 to 2^32 - 1, and the
    // last of them still fits the 32-bit key. This keeps the cast below from cutting off high
    // bits.
    if (rule_count > ORDER_INDEX_LIMIT) {
      return tl::unexpected(link_error_message("module " + instance.module.value +
                                               " has more rules than the emission key can "
                                               "represent"));
    }
    // With the module order b, a, two rules in b and one in a, the keys are (b, 0), (b, 1), (a,
    // 0). A module without rules adds no key but stays in the facts and groups.
    for (std::size_t index = 0; index < rule_count; ++index) {
      plan.keys.push_back({.instance = instance, .rule_index = static_cast<uint32_t>(index)});
    }
  }
  return plan;
}

tl::expected<GlobalRuleOrderV0, TransformBundleLinkErrorV0>
build_global_rule_order_from_plan(const std::vector<LinkerInputV0>& linker_inputs,
                                  const EmissionPlanV0& plan) {
  const auto inputs = index_records_by_instance(linker_inputs);
  GlobalRuleOrderV0 rules;
  rules.reserve(plan.keys.size());
  // Keys are checked against the inputs again, because the plan arrives as a separate argument and
  // could have been built from different ones. Without the checks a stale key would read past the
  // end of a rule list.
  for (const EmissionOrderKeyV0& key : plan.keys) {
    const auto input = inputs.find(key.instance);
    if (input == inputs.end()) {
      return tl::unexpected(
          link_error_message("emission key refers to unknown module " + key.instance.module.value));
    }
    const std::vector<linker_inputs::LinkerRuleV0>& module_rules = input->second->rules;
    if (key.rule_index >= module_rules.size()) {
      return tl::unexpected(link_error_message("emission key refers to missing rule " +
                                               std::to_string(key.rule_index) + " in " +
                                               key.instance.module.value));
    }
    // Here equality already fails, unlike the per-module check, because the current size is the
    // index the next rule gets: at 2^32 the cast would wrap to 0 and repeat the first index.
    if (rules.size() >= ORDER_INDEX_LIMIT) {
      return tl::unexpected(
          link_error_message("emission plan has more rules than the output index can represent"));
    }
    const linker_inputs::LinkerRuleV0& rule = module_rules[key.rule_index];
    // `rules.size()` is read while the argument is built, before the push, so the first rule gets
    // 0 and `global_index` equals the position in the list.
    rules.push_back({.instance = key.instance,
                     .selector_name = rule.name,
                     .selector_kind = linked_selector_kind_name(rule.kind),
                     .global_index = static_cast<uint32_t>(rules.size()),
                     .start = rule.start,
                     .end = rule.end});
  }
  return rules;
}

}  // namespace zavel_bundler::emission_order
