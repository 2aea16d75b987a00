/*
 * Turns linked modules and their metadata into one bundle. The bundle builder at the end keys both
 * inputs by instance, has the graph walked from the roots, and then fills the bundle from the
 * walk's index, the module map and the metadata. The walk itself yields just a set of reached
 * keys, which a separate step turns into sorted symbol lists. The closure hash reads the roots and
 * the finished index, so it has to run before either is moved into the bundle.
 */
#include "zavel-parser/src/closed_world/authority.hpp"

#include "base/src/fnv1a.hpp"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <string_view>
#include <utility>

namespace zavel_parser::closed_world::authority {
namespace {

using contract::ClosedWorldCountsV0;
using contract::ClosedWorldModuleMetadataV0;
using contract::ClosedWorldModuleReachabilityEvidenceV0;
using contract::ModuleQualifiedSymbolSetV0;

// Fed first into every closure hash, so changing this text changes all of them.
constexpr std::string_view CLOSED_WORLD_BUNDLE_PRODUCT = "zavel-parser.closed-world-bundle";

// Compares against the room left above `left`, so the test itself cannot wrap. With left two below
// the maximum, a right of 3 exceeds the room of 2 and gives the maximum.
uint64_t saturating_add(uint64_t left, uint64_t right) {
  return right > std::numeric_limits<uint64_t>::max() - left ? std::numeric_limits<uint64_t>::max()
                                                             : left + right;
}

// std::unique drops adjacent duplicates only, so the sort has to come first.
void sort_unique(std::vector<std::string>& texts) {
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

// Takes its list by value, so callers can pass a module's own list and keep it in its original
// order.
std::vector<std::string> sorted_unique(std::vector<std::string> texts) {
  sort_unique(texts);
  return texts;
}

// Gives a reached module's symbols of one kind to its set, sorted, and to
// the union of that kind, which is sorted once at the end.
void add_reached_symbols(const std::vector<std::string>& defined, std::vector<std::string>& own,
                         std::vector<std::string>& all) {
  own = sorted_unique(defined);
  all.insert(all.end(), own.begin(), own.end());
}

// 64-bit FNV-1a over texts framed by a trailing 0x00 byte each.
class ClosureHasher {
public:
  // The closing zero byte keeps neighbouring texts apart: "ab", "c" feeds 61 62 00 63 00, while
  // "a", "bc" feeds 61 00 62 63 00. Without it both would feed the same bytes.
  void text(std::string_view text) {
    hash_.add(text);
    hash_.add_byte(0);
  }

  void key(const ModuleInstanceKeyV0& key) {
    text(key.module.value);
    text(key.configuration.value);
  }

  // Repeats the label before each text, so the classes a and b feed class, a, class, b. An empty
  // list feeds nothing, and a name moved from the classes to the keyframes changes the hash.
  void labeled_texts(std::string_view label, const std::vector<std::string>& texts) {
    for (const std::string& each : texts) {
      text(label);
      text(each);
    }
  }

  std::string hex() const { return base::hex16(hash_.state); }

private:
  base::Fnv1a64 hash_{};
};

}  // namespace

tl::expected<ReachabilityIndexV0, ClosedWorldLinkError>
compute_reachability(const std::vector<ModuleInstanceKeyV0>& roots,
                     const LinkedModuleMap& modules) {
  // Checks all roots before any dependency. If the first root imports an unlinked module and the
  // second root is itself unlinked, the error names the second root.
  for (const ModuleInstanceKeyV0& root : roots) {
    if (!modules.contains(root)) {
      return tl::make_unexpected(
          ClosedWorldLinkError{.reason = ClosedWorldLinkError::MissingModule{.instance = root}});
    }
  }
  std::deque<ModuleInstanceKeyV0> queue(roots.begin(), roots.end());
  std::set<ModuleInstanceKeyV0> seen;
  while (!queue.empty()) {
    // Moved into a local because pop_front destroys the element, while the key is still needed for
    // the lookup and the error below.
    const ModuleInstanceKeyV0 current = std::move(queue.front());
    queue.pop_front();
    // Keys are marked when taken out, not when queued, so one may wait in the queue several times
    // but is expanded once. With A importing B and B importing A, the second A is dropped here and
    // the loop ends.
    if (!seen.insert(current).second) continue;
    // Roots were checked above and every queued dependency below, so the
    // current key is always linked.
    for (const ModuleInstanceKeyV0& dependency : modules.at(current).dependencies) {
      if (!modules.contains(dependency)) {
        return tl::make_unexpected(
            ClosedWorldLinkError{.reason = ClosedWorldLinkError::MissingDependency{
                                     .instance = current, .dependency = dependency}});
      }
      queue.push_back(dependency);
    }
  }
  // The set hands its keys over in key order, so the order of the walk decides which error is
  // reported first but not the resulting index.
  return reachability_index_from_seen(seen, modules);
}

ReachabilityIndexV0 reachability_index_from_seen(const std::set<ModuleInstanceKeyV0>& seen,
                                                 const LinkedModuleMap& modules) {
  // A key in `seen` that is not linked would be listed here yet get no symbol set below.
  // compute_reachability does not produce such a key.
  ReachabilityIndexV0 index{.reachable_modules = {seen.begin(), seen.end()}};
  index.symbol_sets.reserve(modules.size());
  for (const auto& [key, module] : modules) {
    ModuleQualifiedSymbolSetV0 symbols{.instance = key, .reachable = seen.contains(key)};
    if (symbols.reachable) {
      add_reached_symbols(module.classes, symbols.classes, index.classes);
      add_reached_symbols(module.keyframes, symbols.keyframes, index.keyframes);
      add_reached_symbols(module.values, symbols.values, index.values);
      add_reached_symbols(module.custom_properties, symbols.custom_properties,
                          index.custom_properties);
    }
    index.symbol_sets.push_back(std::move(symbols));
  }
  // The unions are so far just sorted lists joined end to end: {a, c} and {a, b} give a, c, a, b,
  // which becomes a, b, c here.
  sort_unique(index.classes);
  sort_unique(index.keyframes);
  sort_unique(index.values);
  sort_unique(index.custom_properties);
  return index;
}

std::vector<ClosedWorldComposesEdgeV0>
composes_edges_for_workspace_modules(const LinkedModuleMap& modules) {
  std::vector<ClosedWorldComposesEdgeV0> edges;
  for (const auto& [key, module] : modules) {
    edges.insert(edges.end(), module.composes_edges.begin(), module.composes_edges.end());
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  return edges;
}

std::string stable_closure_hash(const std::vector<ModuleInstanceKeyV0>& roots,
                                const LinkedModuleMap& modules, const ReachabilityIndexV0& index) {
  ClosureHasher hasher;
  hasher.text(CLOSED_WORLD_BUNDLE_PRODUCT);
  for (const ModuleInstanceKeyV0& root : roots) hasher.key(root);
  for (const ModuleInstanceKeyV0& reached : index.reachable_modules) {
    hasher.key(reached);
    const auto module = modules.find(reached);
    // The key itself is hashed even when no module belongs to it; just its dependencies are left
    // out.
    if (module == modules.end()) continue;
    for (const ModuleInstanceKeyV0& dependency : module->second.dependencies) {
      hasher.key(dependency);
    }
  }
  // Covers unreached modules too, so a new edge in one of them changes the hash even though the
  // reachable keys stay the same.
  for (const ClosedWorldComposesEdgeV0& edge : composes_edges_for_workspace_modules(modules)) {
    hasher.text("composes");
    for (const std::string* text :
         {&edge.origin_module, &edge.origin_configuration, &edge.origin_class, &edge.target_module,
          &edge.target_configuration, &edge.target_class}) {
      hasher.text(*text);
    }
  }
  hasher.labeled_texts("class", index.classes);
  hasher.labeled_texts("keyframe", index.keyframes);
  hasher.labeled_texts("value", index.values);
  hasher.labeled_texts("custom-property", index.custom_properties);
  return hasher.hex();
}

}  // namespace zavel_parser::closed_world::authority

namespace zavel_parser::closed_world::contract {

tl::expected<ClosedWorldBundleV0, ClosedWorldLinkError>
ClosedWorldBundleV0::try_from_linked_modules_with_metadata(
    std::vector<ModuleInstanceKeyV0> roots, std::vector<ClosedWorldLinkedModuleV0> modules,
    std::vector<ClosedWorldModuleMetadataV0> metadata) {
  // Has to be tested here, because compute_reachability accepts an empty root list and would
  // return an index that reaches nothing.
  if (roots.empty()) {
    return tl::make_unexpected(ClosedWorldLinkError{.reason = ClosedWorldLinkError::NoRoots{}});
  }
  // Later records replace earlier ones with the same instance.
  authority::LinkedModuleMap module_map;
  for (ClosedWorldLinkedModuleV0& module : modules) {
    // The key is copied out first, since the module that holds it is moved from in the next
    // statement.
    ModuleInstanceKeyV0 key = module.instance;
    module_map.insert_or_assign(std::move(key), std::move(module));
  }
  std::map<ModuleInstanceKeyV0, ClosedWorldModuleMetadataV0> metadata_map;
  for (ClosedWorldModuleMetadataV0& record : metadata) {
    ModuleInstanceKeyV0 key = record.instance;
    metadata_map.insert_or_assign(std::move(key), std::move(record));
  }
  // The returned pointer refers into metadata_map, which must not change while it is in use.
  // Records for instances that are not linked are never looked up and so have no effect.
  auto find_metadata = [&](const ModuleInstanceKeyV0& key) -> const ClosedWorldModuleMetadataV0* {
    const auto found = metadata_map.find(key);
    return found == metadata_map.end() ? nullptr : &found->second;
  };

  tl::expected<ReachabilityIndexV0, ClosedWorldLinkError> index =
      authority::compute_reachability(roots, module_map);
  if (!index) return tl::make_unexpected(std::move(index.error()));

  // Copied, not moved, because the hash below still reads the index's own list.
  ClosedWorldBundleV0 bundle{.reachable_modules = index->reachable_modules};
  for (const ModuleInstanceKeyV0& reached : bundle.reachable_modules) {
    const ClosedWorldModuleMetadataV0* record = find_metadata(reached);
    bundle.interface_hashes.entries.push_back(
        {.instance = reached, .interface_hash = record ? record->interface_hash : std::nullopt});
    // The totals stay absent until a reached instance brings counts, which keeps "no counts"
    // distinct from a sum of zero. The first one creates four zeros to add to, so {1, 0, 2, 0} and
    // {3, 1, 0, 0} give {4, 1, 2, 0}.
    if (record == nullptr || !record->counts) continue;
    ClosedWorldCountsV0& sums = bundle.counts ? *bundle.counts : bundle.counts.emplace();
    for (std::size_t position = 0; position < sums.size(); ++position) {
      sums[position] = authority::saturating_add(sums[position], (*record->counts)[position]);
    }
  }
  // Unlike the loop above, this one visits all linked instances, so an unreached open-world module
  // also raises the flag.
  for (const auto& [key, module] : module_map) {
    const ClosedWorldModuleMetadataV0* record = find_metadata(key);
    bundle.module_evidence.emplace(key,
                                   record ? record->reachability_evidence
                                          : ClosedWorldModuleReachabilityEvidenceV0::Conservative);
    // An instance nobody described is as unknown as one declared open-world.
    if (record == nullptr || record->open_world) bundle.open_world_modules_present = true;
    // Saturating, like the per-module counter, so a huge total cannot wrap
    // around to a small one.
    bundle.composes_edge_count =
        authority::saturating_add(bundle.composes_edge_count, module.composes_edge_count);
    // Kept for unreached instances too, whose lists in the reachability index are empty.
    bundle.class_symbols_by_module.emplace(key, authority::sorted_unique(module.classes));
  }
  // Equal edges merge here but not in the count above: one edge added twice through
  // with_composes_edge counts 2 and is listed once.
  bundle.composes_edges = authority::composes_edges_for_workspace_modules(module_map);
  bundle.closure_hash = authority::stable_closure_hash(roots, module_map, *index);
  bundle.roots = std::move(roots);
  bundle.reachability = std::move(*index);
  return bundle;
}

}  // namespace zavel_parser::closed_world::contract
