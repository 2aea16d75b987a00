/*
 * Computes the facts and the reachable nodes for one start node, and uses the results of an
 * earlier run to measure reuse without letting them change the answer. Events seed facts,
 * transfers carry them breadth first over interned indices, and the findings are then spelled out
 * as sorted facts with their derivations. The exact run repairs the previous reachable set event
 * by event and carries previous facts over, then compares both with a full computation. Where they
 * differ, the full result is reported and a fallback is recorded. Cache entries made here are what
 * a later run takes as its previous state.
 */
#include "zavel-streaming-ifds/src/exact.hpp"

#include "base/src/fnv1a.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <deque>
#include <limits>
#include <stdexcept>
#include <unordered_set>
#include <variant>

namespace zavel_streaming_ifds {
namespace {

using Event = DemandSlicedMonotoneFactPropagationEventInputV0;
using EventKind = DemandSlicedMonotoneFactPropagationEventKindV0;
using Fact = DemandSlicedMonotoneFactPropagationFactV0;
using FactsByKey = std::map<std::string, Fact>;
using FallbackKind = DemandSlicedMonotoneFactPropagationFallbackKindV0;

// Marks a fact seeded by an event. It is the largest index, so it cannot collide with a position
// in the discovery list.
constexpr std::size_t NO_PARENT = std::numeric_limits<std::size_t>::max();

// Stops at the maximum instead of wrapping to 0, so a huge work count never reads as a small one.
void add_saturating(uint64_t& counter) {
  if (counter != std::numeric_limits<uint64_t>::max()) ++counter;
}

// A fact found by the propagation. Derivations share their prefixes through
// `parent` and are spelled out only when the fact is materialised, so a long
// chain costs one step per fact while the run is working.
struct Discovered {
  uint32_t node_index = 0;
  uint32_t value_index = 0;
  std::size_t parent = NO_PARENT;  // the discovered fact this one came from
  std::size_t origin = 0;          // event index without a parent, else transfer position
};

// Packs both indices into one key without collisions: node 1 and value 2 give 4294967298. The node
// index is widened before the shift, because shifting a 32-bit value by 32 is undefined.
uint64_t pair_key(uint32_t node_index, uint32_t value_index) {
  return (uint64_t{node_index} << 32) | value_index;
}

// Orders by node id, then fact id. The sort is stable, so facts equal in both keep the order in
// which they were added.
void sort_facts(FactList& facts) {
  std::stable_sort(facts.begin(), facts.end(), [](const Fact& a, const Fact& b) {
    if (a.node_id != b.node_id) return a.node_id < b.node_id;
    return a.fact_id < b.fact_id;
  });
}

// The work is that of a breadth-first walk from the start: one queue entry
// for the start and one for each node it reaches.
ReachableWithWork breadth_first_with_work(const std::string& start,
                                          const NodeAdjacency& adjacency) {
  ReachableWithWork result{
      .node_ids = zavel_cross_file_summary::collect_reachable_node_ids(start, adjacency)};
  result.work = result.node_ids.size();
  add_saturating(result.work);
  return result;
}

// The node part of a previous key: the node id before its value key, or the
// whole key when it has none.
std::string_view node_part(std::string_view key) { return split_fact_key(key).node_id; }

// The views point into the strings of `facts`, so that list must outlive the set and stay
// unmodified while the set is in use.
std::set<std::string_view> nodes_of(const FactList& facts) {
  std::set<std::string_view> nodes;
  for (const Fact& fact : facts) nodes.insert(fact.node_id);
  return nodes;
}

// Adds previous facts only for nodes on which the batch says nothing; a node with any batch fact
// drops all its previous ones. With a batch fact y at b, and previous facts x at b and x at c, the
// result holds y at b and x at c.
FactList carry_over_previous_facts(const FactList& batch, const FactsByKey& previous) {
  if (previous.empty()) return batch;
  const std::set<std::string_view> batch_nodes = nodes_of(batch);
  const std::vector<std::string> batch_keys = fact_keys(batch);
  std::set<std::string> keys(batch_keys.begin(), batch_keys.end());
  // The result is a copy, so appending to it and sorting it leave the views in `batch_nodes`
  // valid, since those refer to `batch`.
  FactList result = batch;
  for (const auto& [key, fact] : previous) {
    if (batch_nodes.contains(node_part(key))) continue;
    if (keys.insert(key).second) result.push_back(fact);
  }
  sort_facts(result);
  return result;
}

// The same node rule as for facts, applied to keys alone. With previous keys the result comes out
// of a set, hence ascending and distinct; without any, the batch keys are returned as they are.
std::vector<std::string> carry_over_previous_keys(const FactList& batch,
                                                  const std::set<std::string>& previous_keys) {
  std::vector<std::string> batch_keys = fact_keys(batch);
  if (previous_keys.empty()) return batch_keys;
  const std::set<std::string_view> batch_nodes = nodes_of(batch);
  std::set<std::string> keys(std::make_move_iterator(batch_keys.begin()),
                             std::make_move_iterator(batch_keys.end()));
  for (const std::string& key : previous_keys) {
    if (!batch_nodes.contains(node_part(key))) keys.insert(key);
  }
  return {keys.begin(), keys.end()};
}

// Repairs a previous reachable set by replaying the events in order. Both adjacencies come from
// `rows` and stay fixed throughout: events do not edit the graph, they only say where to look
// again. `reachable` is taken by value because it is the working set.
ReachabilityDeltaComputationV0 reachability_delta(const std::string& start, Rows rows,
                                                  EventList events,
                                                  std::set<std::string> reachable) {
  const NodeAdjacency adjacency = demand_sliced_monotone_fact_propagation_node_adjacency(rows);
  const NodeAdjacency reverse = demand_sliced_monotone_fact_propagation_reverse_adjacency(rows);
  std::set<std::string> touched;
  uint64_t work = 0;
  // Reads `reachable` by reference, so each event sees what earlier events added or removed. The
  // start counts as support even when the set lacks it.
  const auto supported_from = [&](const std::string& source) {
    return source == start || reachable.contains(source);
  };
  for (const Event& event : events) {
    touched.insert(event.node_id);
    if (const auto* inserted = std::get_if<EventKind::EdgeInserted>(&event.event_kind.payload)) {
      touched.insert(inserted->source_node_id);
      touched.insert(inserted->target_node_id);
      // An edge from an unreached source adds nothing now. If a later event brings that source in,
      // the closure follows its successors in `adjacency` then.
      if (supported_from(inserted->source_node_id)) {
        add_reachable_closure(inserted->target_node_id, adjacency, reachable, touched, work);
      }
    } else if (const auto* deleted =
                   std::get_if<EventKind::EdgeDeleted>(&event.event_kind.payload)) {
      touched.insert(deleted->source_node_id);
      touched.insert(deleted->target_node_id);
      // Only an edge whose source was supported can have held its target in the set, so other
      // deletions need no walk.
      if (supported_from(deleted->source_node_id)) {
        remove_unreachable_closure(deleted->target_node_id, adjacency, reverse, start, reachable,
                                   touched, work);
      }
    } else if (const auto* gone = std::get_if<EventKind::NodeDeleted>(&event.event_kind.payload)) {
      // No source is tested here; the removal walk itself checks whether a predecessor still holds
      // the node.
      touched.insert(gone->node_id);
      remove_unreachable_closure(gone->node_id, adjacency, reverse, start, reachable, touched,
                                 work);
    } else if (const auto* changed =
                   std::get_if<EventKind::NodeChanged>(&event.event_kind.payload)) {
      touched.insert(changed->node_id);
    } else if (const auto* fact = std::get_if<EventKind::NodeFact>(&event.event_kind.payload)) {
      touched.insert(fact->node_id);
    }
  }
  return {.start_node_id = start,
          .reachable_node_ids = {reachable.begin(), reachable.end()},
          .touched_node_ids = {touched.begin(), touched.end()},
          .work = work};
}

// The propagation itself; the intern table throws `std::length_error` out of
// it when the run outgrows 32-bit indices.
FactList propagate_through_interns(const DemandSlicedMonotoneFactPropagationTransferTableV0& table,
                                   const std::vector<std::size_t>* in_play, EventList events,
                                   const std::set<std::string>* seed_node_ids,
                                   uint64_t* applications) {
  // Declared outside the branch because `in_play` may point at it for the rest of the function.
  std::vector<std::size_t> every_position;
  if (in_play == nullptr) {
    every_position.resize(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) every_position[i] = i;
    in_play = &every_position;
  }

  DemandSlicedMonotoneFactPropagationRunInternTableV0 interns;
  // An upper bound: one node per event, plus the sources and the target of each transfer in play.
  // Repeated ids share an index, so fewer may be used.
  std::size_t node_capacity = events.size();
  for (const std::size_t position : *in_play) {
    node_capacity += table[position].source_node_ids.size() + 1;
  }
  interns.reserve(node_capacity, events.size() + in_play->size());
  // Every event node, target and source must be interned before `outgoing` is sized. A node first
  // interned later would get an index past its end, and the propagation loop would read out of
  // bounds.
  for (const Event& event : events) interns.intern_node_id(event.node_id);
  // Indexed by table position, so it spans the whole table, but only the entries of transfers in
  // play are filled in.
  std::vector<uint32_t> target_index(table.size());
  for (const std::size_t position : *in_play) {
    target_index[position] = interns.intern_node_id(table[position].target_node_id);
    for (const std::string& source : table[position].source_node_ids) {
      interns.intern_node_id(source);
    }
  }
  std::vector<std::vector<std::size_t>> outgoing(interns.node_ids().size());
  for (const std::size_t position : *in_play) {
    // A transfer is listed under each of its sources, so a fact at any one of them is enough to
    // apply it; it does not wait for facts at the others.
    for (const std::string& source : table[position].source_node_ids) {
      outgoing[interns.intern_node_id(source)].push_back(position);
    }
  }

  // The discovery list doubles as the FIFO queue: facts are worked in the
  // order they were found.
  std::vector<Discovered> discovered;
  // The first discovery of a node and value pair wins and later ones are dropped. As the walk is
  // first-in first-out, the derivation kept is one with the fewest transfers. It also ends a cycle
  // as soon as the cycle brings back a pair already found.
  std::unordered_set<uint64_t> seen;
  const auto discover = [&](Discovered fact) {
    if (seen.insert(pair_key(fact.node_index, fact.value_index)).second) {
      discovered.push_back(fact);
    }
  };
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Event& event = events[i];
    // Unseeded events still had their nodes interned above, which costs an index but produces no
    // fact.
    if (seed_node_ids != nullptr && !seed_node_ids->contains(event.node_id)) continue;
    const auto [node_index, value_index] =
        interns.intern_fact_key(event.node_id, event.abstract_value);
    discover({node_index, value_index, NO_PARENT, i});
  }
  // The size is read again on every pass because the loop body appends to the list it walks.
  for (std::size_t next = 0; next < discovered.size(); ++next) {
    // Copied, not referenced: `discover` may grow the vector and move its elements while this fact
    // is still being used.
    const Discovered fact = discovered[next];
    for (const std::size_t position : outgoing[fact.node_index]) {
      const DemandSlicedMonotoneFactPropagationTransferFunctionV0& transfer = table[position];
      // Counts applications, not new facts, so one whose result is already known is counted too.
      if (applications != nullptr) add_saturating(*applications);
      // Only composes transfers make new values; the others keep the index.
      const uint32_t value_index =
          transfer.transfer_name == "composeClassSet"
              ? interns.intern_value(apply_demand_sliced_monotone_fact_propagation_transfer(
                    transfer, interns.values()[fact.value_index]))
              : fact.value_index;
      discover({target_index[position], value_index, next, position});
    }
  }

  FactList facts;
  facts.reserve(discovered.size());
  std::vector<std::size_t> chain;
  // The list no longer grows from here on, so the pointers taken into it below stay valid.
  for (const Discovered& fact : discovered) {
    DemandSlicedMonotoneFactPropagationInternedFactV0 interned{.node_index = fact.node_index,
                                                               .value_index = fact.value_index};
    chain.clear();
    // Walks from the fact back to its seed. A parent is always found before its child, so the
    // indices fall at each step and the walk ends.
    for (const Discovered* step = &fact;; step = &discovered[step->parent]) {
      chain.push_back(static_cast<std::size_t>(step - discovered.data()));
      if (step->parent == NO_PARENT) break;
    }
    interned.derivation.reserve(chain.size());
    // Reversed so that the derivation starts at the seed. If event e1 seeds a, t1 leads from a to
    // b and t2 from b to c, the fact at c reads event:e1, transfer:t1, transfer:t2.
    for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
      const Discovered& link = discovered[*step];
      interned.derivation.push_back(link.parent == NO_PARENT
                                        ? "event:" + events[link.origin].event_id
                                        : "transfer:" + table[link.origin].hyperedge_id);
    }
    facts.push_back(interns.materialize_fact(interned));
  }
  sort_facts(facts);
  return facts;
}

}  // namespace

// Turns a length error into a failed result; other exceptions pass through. A null `in_play` means
// all transfers, and null `seed_node_ids` means all events seed. `applications` is added to, not
// reset, and may already have grown when the run fails.
base::Result<FactList>
propagate_monotone_facts_over(const DemandSlicedMonotoneFactPropagationTransferTableV0& table,
                              const std::vector<std::size_t>* in_play, EventList events,
                              const std::set<std::string>* seed_node_ids, uint64_t* applications) {
  try {
    return propagate_through_interns(table, in_play, events, seed_node_ids, applications);
  } catch (const std::length_error& overflow) {
    return tl::make_unexpected(std::string(overflow.what()));
  }
}

base::Result<FactList>
propagate_monotone_facts_with_table(const DemandSlicedMonotoneFactPropagationTransferTableV0& table,
                                    EventList events, std::size_t event_count) {
  // The count is clamped because taking more leading elements than the list holds is not allowed.
  return propagate_monotone_facts_over(
      table, nullptr, events.first(std::min(event_count, events.size())), nullptr, nullptr);
}

base::Result<std::vector<std::string>>
demand_sliced_monotone_fact_propagation_batch_fact_keys_v0(Rows rows, EventList events) {
  const auto table = demand_sliced_monotone_fact_propagation_transfer_table_v0(rows);
  return propagate_monotone_facts_with_table(table, events, events.size())
      .map([](const FactList& facts) { return fact_keys(facts); });
}

ReachableWithWork reachable_node_ids_with_work(const std::string& start, Rows rows) {
  return breadth_first_with_work(start,
                                 demand_sliced_monotone_fact_propagation_node_adjacency(rows));
}

// The square of the bit width of n, with 0 treated as 1. For example, n = 5 needs 3 bits and gives
// 9, while n = 0 gives 1.
uint64_t polylog_query_bound(uint64_t n) {
  const auto bits = static_cast<uint64_t>(std::bit_width(std::max<uint64_t>(n, 1)));
  return bits * bits;
}

std::vector<std::string>
DemandSlicedMonotoneFactPropagationExactBfsConnectivityBackendV0::reachable_node_ids(
    const std::string& start, Rows rows) const {
  return zavel_cross_file_summary::collect_reachable_node_ids(
      start, demand_sliced_monotone_fact_propagation_node_adjacency(rows));
}

// Summarises the events as a revision step: revisions 4 and 7 give base 3 and target 7. The
// context digest comes from the first event that has one.
DemandSlicedMonotoneFactPropagationUpdateV0
demand_sliced_monotone_fact_propagation_update_v0(std::string update_id, EventList events) {
  DemandSlicedMonotoneFactPropagationUpdateV0 update{.update_id = std::move(update_id)};
  std::set<std::string> changed;
  std::optional<uint64_t> smallest;
  for (const Event& event : events) {
    changed.insert(event.node_id);
    smallest = std::min(smallest.value_or(event.revision), event.revision);
    update.target_revision = std::max(update.target_revision, event.revision);
    if (!update.refinement_context_digest) {
      update.refinement_context_digest = event.refinement_context_digest;
    }
    if (std::holds_alternative<EventKind::NodeBatch>(event.event_kind.payload)) {
      update.has_node_batch = true;
    }
  }
  // Without events, or with a smallest revision of 0, the base keeps its default, since
  // subtracting 1 from 0 would wrap around.
  if (smallest.value_or(0) > 0) update.base_revision = *smallest - 1;
  update.changed_node_ids.assign(changed.begin(), changed.end());
  return update;
}

DemandSlicedMonotoneFactPropagationSummaryCacheEntryV0
demand_sliced_monotone_fact_propagation_summary_cache_entry_from_parts_v0(
    std::string start_node_id, std::vector<std::string> reachable_node_ids,
    std::vector<std::string> fact_keys, FactList facts, bool reused_previous_facts) {
  // The parts are views into the parameters, so the digest has to be finished before those are
  // moved into the entry. The facts are not hashed: entries that differ only in derivations get
  // the same digest.
  std::vector<std::string_view> parts{start_node_id};
  parts.insert(parts.end(), reachable_node_ids.begin(), reachable_node_ids.end());
  parts.insert(parts.end(), fact_keys.begin(), fact_keys.end());
  std::string digest = "fnv64:" + base::hex16(fnv1a64_of_parts(parts));
  return {.start_node_id = std::move(start_node_id),
          .reachable_node_ids = std::move(reachable_node_ids),
          .fact_keys = std::move(fact_keys),
          .facts = std::move(facts),
          .summary_digest = std::move(digest),
          .reused_previous_facts = reused_previous_facts};
}

DemandSlicedMonotoneFactPropagationSummaryCacheEntryV0
demand_sliced_monotone_fact_propagation_summary_cache_entry_v0(
    std::string start_node_id, std::vector<std::string> reachable_node_ids,
    std::vector<std::string> fact_keys, bool reused_previous_facts) {
  FactList facts;
  // A key from which no fact can be rebuilt yields none but stays in `fact_keys`, so the two lists
  // may differ in length.
  for (const std::string& key : fact_keys) {
    if (auto fact = legacy_fact_from_key(key)) facts.push_back(std::move(*fact));
  }
  return demand_sliced_monotone_fact_propagation_summary_cache_entry_from_parts_v0(
      std::move(start_node_id), std::move(reachable_node_ids), std::move(fact_keys),
      std::move(facts), reused_previous_facts);
}

bool DemandSlicedMonotoneFactPropagationAnalysisReportV0::fallback_applied_for(
    FallbackKind kind) const {
  return std::ranges::find(fallbacks_applied, kind) != fallbacks_applied.end();
}

base::Result<DemandSlicedMonotoneFactPropagationAnalysisReportV0>
run_demand_sliced_monotone_fact_propagation_exact_v0(
    std::string update_id, const std::string& start_node_id, Rows rows, EventList events,
    const DemandSlicedMonotoneFactPropagationExactBfsConnectivityBackendV0& backend,
    SummaryCacheEntries previous) {
  DemandSlicedMonotoneFactPropagationAnalysisReportV0 report;
  report.update = demand_sliced_monotone_fact_propagation_update_v0(std::move(update_id), events);

  std::vector<std::string> exact_reachable = backend.reachable_node_ids(start_node_id, rows);
  report.bfs_work = reachable_node_ids_with_work(start_node_id, rows).work;

  std::set<std::string> previous_reachable =
      previous_reachable_node_ids_for_start(previous, start_node_id);
  std::vector<std::string> reported_reachable;
  report.reachability_parity = true;
  // With no previous set for this start there is nothing to repair or compare, so the full walk is
  // reported and parity stays true.
  if (previous_reachable.empty()) {
    reported_reachable = std::move(exact_reachable);
    report.reachability_work = report.bfs_work;
  } else {
    ReachabilityDeltaComputationV0 delta =
        reachability_delta(start_node_id, rows, events, std::move(previous_reachable));
    report.reachability_delta_computed = true;
    report.touched_node_count = delta.touched_node_ids.size();
    report.reachability_work = delta.work;
    // Compared element by element. The delta side is in ascending order, so a backend list in any
    // other order would count as a mismatch. Deletions can cause a real one: two nodes in a cycle
    // keep each other in the repaired set after the last edge into the cycle is gone.
    if (delta.reachable_node_ids == exact_reachable) {
      reported_reachable = std::move(delta.reachable_node_ids);
    } else {
      reported_reachable = std::move(exact_reachable);
      report.reachability_parity = false;
      report.fallbacks_applied.push_back(FallbackKind::Reachability);
    }
  }
  // Copies the reachable list; it must come before the summary cache entry below, which moves that
  // list away.
  report.connectivity_witness = {.start_node_id = start_node_id,
                                 .reachable_node_ids = reported_reachable,
                                 .polylog_query_bound = polylog_query_bound(rows.size() + 1)};

  const FactsByKey previous_facts = previous_facts_by_key(previous);
  std::set<std::string> previous_keys;
  // The map yields its keys in ascending order, so the end is always the right hint and each
  // insertion is cheap.
  for (const auto& entry : previous_facts) previous_keys.insert(previous_keys.end(), entry.first);

  const auto table = demand_sliced_monotone_fact_propagation_transfer_table_v0(rows);
  base::Result<FactList> propagated =
      propagate_monotone_facts_with_table(table, events, events.size());
  if (!propagated) return tl::make_unexpected(std::move(propagated.error()));
  FactList batch = std::move(*propagated);
  const std::vector<std::string> batch_keys = fact_keys(batch);
  std::vector<std::string> reported_keys;
  bool fact_parity = true;
  if (previous_keys.empty()) {
    report.incremental_facts = batch;
    reported_keys = batch_keys;
  } else {
    report.incremental_facts = carry_over_previous_facts(batch, previous_facts);
    reported_keys = carry_over_previous_keys(batch, previous_keys);
    // Parity holds when the carry-over added no key to the batch. One previous key at a node
    // without a batch fact is enough to break it.
    fact_parity = reported_keys == batch_keys;
  }
  if (fact_parity) {
    report.facts = report.incremental_facts;
  } else {
    // The batch facts are reported, while `incremental_facts` keeps the carried-over list that
    // disagreed with them.
    report.facts = std::move(batch);
    report.fallbacks_applied.push_back(FallbackKind::Fact);
  }

  // Counted over the reported keys, carried ones included, even after a fallback. With previous
  // keys p and q and batch keys q and r, all at different nodes, the reported keys are p, q and r:
  // 2 reused and 1 new, though the reported facts are only q and r.
  for (const std::string& key : reported_keys) {
    if (previous_keys.contains(key)) ++report.reused_fact_key_count;
  }
  report.new_fact_key_count = reported_keys.size() - report.reused_fact_key_count;

  report.summary_cache_entries.push_back(
      demand_sliced_monotone_fact_propagation_summary_cache_entry_from_parts_v0(
          start_node_id, std::move(reported_reachable), fact_keys(report.facts), report.facts,
          report.reused_fact_key_count > 0));

  report.event_count = events.size();
  report.seeded_event_count = events.size();
  report.output_fact_count = report.facts.size();
  report.transfer_function_count = table.size();
  report.incremental_precision_parity_with_batch = report.reachability_parity && fact_parity;
  return report;
}

// Merges the sets of all entries for this start. An empty result makes the exact run skip the
// delta.
std::set<std::string> previous_reachable_node_ids_for_start(SummaryCacheEntries previous,
                                                            const std::string& start_node_id) {
  std::set<std::string> reachable;
  for (const auto& entry : previous) {
    if (entry.start_node_id != start_node_id) continue;
    reachable.insert(entry.reachable_node_ids.begin(), entry.reachable_node_ids.end());
  }
  return reachable;
}

// Takes entries of every start node, not just the one being run. A full fact replaces whatever an
// earlier entry stored under its key, while a fact rebuilt from a bare key only fills a gap, so it
// never displaces a real derivation.
FactsByKey previous_facts_by_key(SummaryCacheEntries previous) {
  FactsByKey facts;
  for (const auto& entry : previous) {
    for (const Fact& fact : entry.facts) facts[fact_key(fact.node_id, fact.value)] = fact;
    for (const std::string& key : entry.fact_keys) {
      if (facts.contains(key)) continue;
      if (auto fact = legacy_fact_from_key(key)) facts.emplace(key, std::move(*fact));
    }
  }
  return facts;
}

// Walks forward from `node_id` and stops at nodes already in the set, whose successors are taken
// to be there too. If s and a are reachable and the only edges onward are a to b, b to c and c to
// a, starting at b adds b and c. Work is 3, as the visit back to a counts and marks it touched.
void add_reachable_closure(const std::string& node_id, const NodeAdjacency& adjacency,
                           std::set<std::string>& reachable, std::set<std::string>& touched,
                           uint64_t& work) {
  std::deque<std::string> queue{node_id};
  while (!queue.empty()) {
    std::string node = std::move(queue.front());
    queue.pop_front();
    add_saturating(work);
    touched.insert(node);
    if (!reachable.insert(node).second) continue;
    const auto found = adjacency.find(node);
    if (found == adjacency.end()) continue;
    queue.insert(queue.end(), found->second.begin(), found->second.end());
  }
}

// Withdraws `node_id` and then whatever depended on it. A node stays while the start or a
// reachable node is among its predecessors. If a loses its only incoming edge and c follows both a
// and a still reachable b, then a goes and c stays.
void remove_unreachable_closure(const std::string& node_id, const NodeAdjacency& adjacency,
                                const NodeAdjacency& reverse, const std::string& start_node_id,
                                std::set<std::string>& reachable, std::set<std::string>& touched,
                                uint64_t& work) {
  std::deque<std::string> queue{node_id};
  while (!queue.empty()) {
    std::string node = std::move(queue.front());
    queue.pop_front();
    add_saturating(work);
    touched.insert(node);
    const auto predecessors = reverse.find(node);
    if (predecessors != reverse.end() &&
        std::ranges::any_of(predecessors->second, [&](const std::string& predecessor) {
          return predecessor == start_node_id || reachable.contains(predecessor);
        })) {
      continue;
    }
    // A node not in the set has nothing to withdraw, so its successors are left alone; this also
    // keeps the walk from circling.
    if (reachable.erase(node) == 0) continue;
    const auto found = adjacency.find(node);
    if (found == adjacency.end()) continue;
    queue.insert(queue.end(), found->second.begin(), found->second.end());
  }
}

// Carries previous facts over without any parity check, so the result can hold facts the batch
// lacks; the exact run makes that comparison itself. A failed propagation is passed on unchanged.
base::Result<FactList> incremental_propagate_monotone_facts(
    const DemandSlicedMonotoneFactPropagationTransferTableV0& table, EventList events,
    std::size_t event_count, const FactsByKey& previous_facts) {
  return propagate_monotone_facts_with_table(table, events, event_count)
      .map([&previous_facts](const FactList& batch) {
        return carry_over_previous_facts(batch, previous_facts);
      });
}

base::Result<std::vector<std::string>>
incremental_fact_keys(const DemandSlicedMonotoneFactPropagationTransferTableV0& table,
                      EventList events, std::size_t event_count,
                      const std::set<std::string>& previous_keys) {
  return propagate_monotone_facts_with_table(table, events, event_count)
      .map([&previous_keys](const FactList& batch) {
        return carry_over_previous_keys(batch, previous_keys);
      });
}

}  // namespace zavel_streaming_ifds
