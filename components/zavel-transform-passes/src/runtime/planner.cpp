/*
 * Builds the pass registry afresh from the catalogue and turns a requested list of passes into a
 * plan. Planning drops repeats, reports conflicts, sorts by registry key, then reorders so that
 * direct predecessors go first; the result is checked against the default ordering edges to count
 * those kept and broken. The look-up tables of one plan hold pointers and views into that plan's
 * registry, which has to stay in place and unchanged while they are used.
 */
#include "zavel-transform-passes/src/runtime/planner.hpp"

#include "zavel-transform-passes/src/runtime/bindings.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <optional>
#include <tuple>
#include <utility>

namespace zavel_transform_passes::runtime::planner {

using zavel_transform_cst::transform_pass_id;
using zavel_transform_cst::TRANSFORM_PASS_KIND_COUNT;
using zavel_transform_cst::TransformPassQueryClass;
using zavel_transform_cst::pass_descriptor::transform_build_profile_from_passes;

namespace {

constexpr std::string_view PLAN_PROFILE_ID = "descriptor-ordered-transform-plan";

// The texts are string literals, so the views stored in registry entries stay valid however the
// registry is copied or moved.
std::string_view query_class_text(TransformPassQueryClass query_class) {
  switch (query_class) {
  case TransformPassQueryClass::SemanticAware:
    return "semantic-aware-transform-query";
  case TransformPassQueryClass::Commodity:
    return "commodity-transform-query";
  case TransformPassQueryClass::Emission:
    return "emission-transform-query";
  }
  assert(false && "a query class without a text");
  return {};
}

// Maps lane by lane instead of casting, because the two enums do not share their numbering.
TransformPassLane runtime_lane(zavel_transform_cst::TransformPassLane lane) {
  using DescriptorLane = zavel_transform_cst::TransformPassLane;
  switch (lane) {
  case DescriptorLane::Token:
    return TransformPassLane::TextLocal;
  case DescriptorLane::Structural:
    return TransformPassLane::Structural;
  case DescriptorLane::ModuleEvaluation:
    return TransformPassLane::ModuleEvaluation;
  case DescriptorLane::Print:
    return TransformPassLane::Print;
  }
  assert(false && "a descriptor lane without a runtime lane");
  return TransformPassLane::TextLocal;
}

// Indexes the arrays of TRANSFORM_PASS_KIND_COUNT slots without a bounds check, so a kind's
// numeric value has to be below that count.
std::size_t index_of(TransformPassKind kind) { return static_cast<std::size_t>(kind); }

// The first registry entry of each kind, none for a kind without one.
using EntryByKind = std::array<const TransformPassRegistryEntryV0*, TRANSFORM_PASS_KIND_COUNT>;

// The pointers refer to elements of `registry.entries`; adding entries or destroying the registry
// would leave them dangling.
EntryByKind entries_by_kind(const TransformPassRegistryV0& registry) {
  EntryByKind entries{};
  for (const TransformPassRegistryEntryV0& entry : registry.entries) {
    const auto*& slot = entries[index_of(entry.descriptor.kind)];
    if (slot == nullptr) slot = &entry;
  }
  return entries;
}

// Registry order: (stage, ordinal, pass id); a kind without an entry last.
using RegistryKey = std::tuple<uint8_t, uint16_t, std::string_view>;

RegistryKey registry_key(const TransformPassRegistryEntryV0* entry) {
  // The largest values of both number fields, so a kind without an entry sorts behind an entry
  // with key (3, 10, id): 255 is compared with 3 first and settles it.
  if (entry == nullptr) return {255, 65535, std::string_view()};
  return {entry->descriptor.phase, entry->descriptor.sort_ordinal, entry->descriptor.pass_id};
}

// The kinds of the registered passes by id, for the many look-ups of one
// plan: a sorted list searched by halves rather than a scan per id.
class KindById {
public:
  // Stores views of the entries' id strings, so the registry must outlive this object.
  explicit KindById(const TransformPassRegistryV0& registry) {
    ids_.reserve(registry.entries.size());
    for (const TransformPassRegistryEntryV0& entry : registry.entries) {
      ids_.emplace_back(entry.descriptor.pass_id, entry.descriptor.kind);
    }
    std::ranges::sort(ids_);
  }

  std::optional<TransformPassKind> find(std::string_view id) const {
    const auto found = std::ranges::lower_bound(
        ids_, id, {},
        [](const std::pair<std::string_view, TransformPassKind>& entry) { return entry.first; });
    // The search yields the first id not less than the one asked for, which may be a different id
    // or the end; only an exact match counts.
    if (found == ids_.end() || found->first != id) return std::nullopt;
    return found->second;
  }

private:
  std::vector<std::pair<std::string_view, TransformPassKind>> ids_;
};

bool lists_id(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::vector<TransformPlanPassConflictV0>
unordered_conflicts(const std::vector<TransformPassKind>& kinds, const EntryByKind& entries,
                    std::span<const TransformPassDagEdgeV0> edges) {
  std::vector<TransformPlanPassConflictV0> conflicts;
  // Starting `b` after `a` visits each pair once and puts the kind listed earlier in `pass_a`. The
  // kinds must be distinct, or a kind would be paired with itself.
  for (std::size_t a = 0; a < kinds.size(); ++a) {
    for (std::size_t b = a + 1; b < kinds.size(); ++b) {
      const TransformPassRegistryEntryV0* first = entries[index_of(kinds[a])];
      const TransformPassRegistryEntryV0* second = entries[index_of(kinds[b])];
      if (first == nullptr || second == nullptr) continue;
      const std::string& id_a = first->descriptor.pass_id;
      const std::string& id_b = second->descriptor.pass_id;
      // One side naming the other is enough; the catalogue need not list a conflict twice.
      const bool is_conflict = lists_id(first->descriptor.conflicts, id_b) ||
                               lists_id(second->descriptor.conflicts, id_a);
      // The edges are not cut down to the request, so a path through a pass that was not requested
      // also counts as ordering the pair.
      if (!is_conflict || dag_path_exists(id_a, id_b, edges) ||
          dag_path_exists(id_b, id_a, edges)) {
        continue;
      }
      conflicts.push_back({.pass_a = id_a, .pass_b = id_b});
    }
  }
  return conflicts;
}

// Takes the sorted kinds one at a time: the first whose direct predecessors
// are all placed already (a predecessor that is no pass, or not requested,
// holds nothing back), else the first left.
std::vector<TransformPassKind> predecessor_respecting_order(std::vector<TransformPassKind> sorted,
                                                            const EntryByKind& entries,
                                                            const KindById& kind_by_id) {
  std::array<bool, TRANSFORM_PASS_KIND_COUNT> is_remaining{};
  for (TransformPassKind kind : sorted) is_remaining[index_of(kind)] = true;
  std::array<std::vector<TransformPassKind>, TRANSFORM_PASS_KIND_COUNT> predecessors;
  for (TransformPassKind kind : sorted) {
    const TransformPassRegistryEntryV0* entry = entries[index_of(kind)];
    if (entry == nullptr) continue;
    for (const std::string& id : entry->descriptor.after) {
      const std::optional<TransformPassKind> predecessor = kind_by_id.find(id);
      // A pass naming itself is skipped: it would wait for its own placement and could go only
      // through the cycle fallback.
      if (predecessor && *predecessor != kind) predecessors[index_of(kind)].push_back(*predecessor);
    }
  }
  const auto is_free = [&](TransformPassKind kind) {
    return std::none_of(
        predecessors[index_of(kind)].begin(), predecessors[index_of(kind)].end(),
        [&](TransformPassKind predecessor) { return is_remaining[index_of(predecessor)]; });
  };
  std::vector<TransformPassKind> ordered;
  ordered.reserve(sorted.size());
  while (!sorted.empty()) {
    // Each round searches from the front again, so a pass that was held back goes as soon as it is
    // free. With A, B, C sorted and A after C, the rounds take B, then C, then A.
    auto chosen = std::find_if(sorted.begin(), sorted.end(), is_free);
    // In a cycle nothing is free; taking the front one lets the loop go on. If A and B each come
    // after the other, A is taken and B is then free.
    if (chosen == sorted.end()) chosen = sorted.begin();
    // Cleared before the erase, which invalidates `chosen`; this is also what frees the passes
    // waiting for it.
    is_remaining[index_of(*chosen)] = false;
    ordered.push_back(*chosen);
    sorted.erase(chosen);
  }
  return ordered;
}

}  // namespace

TransformPassRegistryV0 default_transform_pass_registry() {
  const std::vector<TransformPassContractV0> contracts =
      zavel_transform_cst::default_transform_pass_contracts();
  TransformPassRegistryV0 registry;
  for (TransformPassDescriptorV0& descriptor :
       zavel_transform_cst::pass_descriptor::default_transform_pass_descriptors()) {
    const auto contract =
        std::find_if(contracts.begin(), contracts.end(),
                     [&](const TransformPassContractV0& c) { return c.kind == descriptor.kind; });
    if (contract == contracts.end()) continue;
    // Read before the descriptor is moved into the entry below.
    const TransformPassLane lane = runtime_lane(descriptor.lane);
    // The catalogue promises every rewrite; the registry says which ones this
    // runtime carries, so that no caller plans on a pass it would refuse.
    TransformPassContractV0 carried = *contract;
    carried.mutation_implemented = bindings::is_transform_pass_bound(descriptor.kind);
    registry.entries.push_back({.descriptor = std::move(descriptor),
                                .contract = carried,
                                .query_class = query_class_text(contract->query_class),
                                .lane = lane});
  }
  return registry;
}

std::vector<std::string> implemented_mutation_pass_ids() {
  std::vector<std::string> ids;
  // The loop keeps the temporary registry alive and is its sole user, so the ids can be moved out
  // of it.
  for (TransformPassRegistryEntryV0& entry : default_transform_pass_registry().entries) {
    if (entry.contract.mutation_implemented) ids.push_back(std::move(entry.descriptor.pass_id));
  }
  return ids;
}

TransformPassPlanV0 plan_transform_passes(std::span<const TransformPassKind> requested) {
  const TransformPassRegistryV0 registry = default_transform_pass_registry();
  const EntryByKind entries = entries_by_kind(registry);
  const KindById kind_by_id(registry);
  const std::vector<TransformPassDagEdgeV0> edges =
      zavel_transform_cst::default_transform_dag_edges();

  TransformPassPlanV0 plan;
  std::vector<TransformPassKind> distinct;
  // Repeats stay in `requested_pass_ids` but are planned once: X, Y, X gives three requested ids
  // and two ordered ones.
  for (TransformPassKind kind : requested) {
    plan.requested_pass_ids.emplace_back(transform_pass_id(kind));
    if (std::find(distinct.begin(), distinct.end(), kind) == distinct.end()) {
      distinct.push_back(kind);
    }
  }
  // Has to run before the sort, while `distinct` is still in request order, which the reported
  // pairs follow.
  plan.conflicting_unordered_pass_pairs = unordered_conflicts(distinct, entries, edges);

  // Kinds without an entry share one key; the stable sort keeps them in request order.
  std::stable_sort(distinct.begin(), distinct.end(), [&](TransformPassKind a, TransformPassKind b) {
    return registry_key(entries[index_of(a)]) < registry_key(entries[index_of(b)]);
  });
  const std::vector<TransformPassKind> ordered =
      predecessor_respecting_order(std::move(distinct), entries, kind_by_id);

  // Slots of kinds that are not in the plan stay empty, which is how edges with an end outside the
  // request are left out below.
  std::array<std::optional<std::size_t>, TRANSFORM_PASS_KIND_COUNT> position{};
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    plan.ordered_pass_ids.emplace_back(transform_pass_id(ordered[i]));
    position[index_of(ordered[i])] = i;
  }
  const auto position_of = [&](std::string_view id) -> std::optional<std::size_t> {
    const std::optional<TransformPassKind> kind = kind_by_id.find(id);
    return kind ? position[index_of(*kind)] : std::nullopt;
  };
  for (const TransformPassDagEdgeV0& edge : edges) {
    const std::optional<std::size_t> from = position_of(edge.from);
    const std::optional<std::size_t> to = position_of(edge.to);
    if (!from || !to) continue;
    // The order was built from the descriptors' `after` lists, while this tests it against the
    // edge list. For the order B, C, A, an edge from C to A is satisfied (1 < 2) and one from A to
    // B is violated (2 < 0 fails).
    ++(*from < *to ? plan.satisfied_dag_edge_count : plan.violated_dag_edge_count);
  }

  plan.build_profile = transform_build_profile_from_passes(PLAN_PROFILE_ID, ordered);
  // True for an empty request. A kind without an entry makes it false yet still appears in
  // `ordered_pass_ids`.
  plan.all_requested_registered =
      std::all_of(requested.begin(), requested.end(),
                  [&](TransformPassKind kind) { return entries[index_of(kind)] != nullptr; });
  return plan;
}

}  // namespace zavel_transform_passes::runtime::planner
