/*
 * Checks forward propagation of class values over hyperedge rows: the batch itself, the run that
 * compares an incremental route with that batch, and the closure, cache entry and update helpers
 * around them. Events seed values at nodes, rows carry them on through transfers, and a node with
 * a new value becomes a fact with its derivation. Previous cache entries supply earlier facts and
 * an earlier reachable set. Where the incremental result disagrees with the batch or the exact
 * reachable set, the tests expect a named fallback and the batch or exact result in the report.
 */
#include "zavel-streaming-ifds/src/exact.hpp"

#include "base/src/fnv1a.hpp"

#include "zavel-streaming-ifds/tests/fixture.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace zavel_streaming_ifds {
namespace {

using namespace fixture;

using Value = AbstractClassValueV0;
using Ids = std::vector<std::string>;
using Event = DemandSlicedMonotoneFactPropagationEventInputV0;
using EventKind = DemandSlicedMonotoneFactPropagationEventKindV0;
using Fallback = DemandSlicedMonotoneFactPropagationFallbackKindV0;
using Entry = DemandSlicedMonotoneFactPropagationSummaryCacheEntryV0;

// Fixes the first argument to "u" and, unless told otherwise, the start to a, so that a case
// states only its rows, events and previous entries. No previous entries means there is nothing to
// reuse.
DemandSlicedMonotoneFactPropagationAnalysisReportV0
run(const std::vector<UnifiedHypergraphHyperedgeV0>& rows, const std::vector<Event>& events,
    const std::vector<Entry>& previous = {}, const std::string& start = "a") {
  return run_demand_sliced_monotone_fact_propagation_exact_v0("u", start, rows, events, {},
                                                              previous)
      .value();
}

struct Expected {
  std::string node_id;
  Value value;
  Ids derivation;
};

// Compares by position, so both lists must already share one order. The size check has to be an
// ASSERT because the loop indexes expected by positions of facts; when it fails it leaves this
// helper, not the calling test.
void expect_facts(const FactList& facts, const std::vector<Expected>& expected) {
  ASSERT_EQ(facts.size(), expected.size());
  for (std::size_t i = 0; i < facts.size(); ++i) {
    EXPECT_EQ(facts[i].node_id, expected[i].node_id) << i;
    EXPECT_EQ(facts[i].value, expected[i].value) << i;
    EXPECT_EQ(facts[i].derivation, expected[i].derivation) << i;
    EXPECT_EQ(facts[i].fact_id, fact_id_for_key(fact_key(facts[i].node_id, facts[i].value)));
  }
}

// A fact is known by its node and value, and the first derivation found for it stays. In the cycle
// case x at a becomes {b,x} at b, then {a,b,x} at a, then {a,b,x} at b. The next step yields
// {a,b,x} at a again, which is already known, so propagation ends with four facts. Composes
// transfers only add names, and these rows offer just a and b.
TEST(BatchPropagation, FirstDerivationWinsAndCyclesEnd) {
  struct Case {
    std::string name;
    std::vector<UnifiedHypergraphHyperedgeV0> rows;
    std::vector<Event> events;
    std::vector<Expected> facts;  // sorted by node, then fact id
  };
  const std::vector<Case> cases{
      {"lone event",
       {},
       {node_fact_event("e1", 1, "a", exact("x"))},
       {{"a", exact("x"), {"event:e1"}}}},
      {"equal seeds",
       {},
       {node_fact_event("first", 1, "a", exact("x")),
        node_fact_event("second", 2, "a", exact("x"))},
       {{"a", exact("x"), {"event:first"}}}},
      {"composes cycle",
       {row("ab", {"a"}, "b"), row("ba", {"b"}, "a")},
       {node_fact_event("e", 1, "a", exact("x"))},
       {{"a", exact("x"), {"event:e"}},
        {"a", finite_set({"a", "b", "x"}), {"event:e", "transfer:ab", "transfer:ba"}},
        {"b",
         finite_set({"a", "b", "x"}),
         {"event:e", "transfer:ab", "transfer:ba", "transfer:ab"}},
        {"b", finite_set({"b", "x"}), {"event:e", "transfer:ab"}}}},
      {"value rows keep the value; a repeated source pushes twice but finds one fact",
       {row("v", {"a", "a"}, "b", HypergraphEdgeKindV0::Value),
        row("w", {"b"}, "c", HypergraphEdgeKindV0::SassUse)},
       {node_fact_event("e", 1, "a", exact("x"))},
       {{"a", exact("x"), {"event:e"}},
        {"b", exact("x"), {"event:e", "transfer:v"}},
        {"c", exact("x"), {"event:e", "transfer:v", "transfer:w"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto table = demand_sliced_monotone_fact_propagation_transfer_table_v0(c.rows);
    FactList facts = propagate_monotone_facts_with_table(table, c.events, c.events.size()).value();
    std::sort(facts.begin(), facts.end(), [](const auto& a, const auto& b) {
      return std::tie(a.node_id, a.fact_id) < std::tie(b.node_id, b.fact_id);
    });
    // The run's own order is already this one.
    EXPECT_EQ(propagate_monotone_facts_with_table(table, c.events, c.events.size()), facts);
    // Two facts at one node are ordered by digest, which cannot be read off the case table, so the
    // expected facts are sorted here by the same computed ids.
    std::vector<Expected> expected = c.facts;
    const auto order = [](const Expected& fact) {
      return std::make_pair(fact.node_id, fact_id_for_key(fact_key(fact.node_id, fact.value)));
    };
    std::sort(expected.begin(), expected.end(),
              [&](const Expected& a, const Expected& b) { return order(a) < order(b); });
    expect_facts(facts, expected);
    EXPECT_EQ(run(c.rows, c.events).output_fact_count, c.facts.size());
  }
}

// Seeds are taken from the front of the event list: a count of 1 admits e1 and leaves out e2
// although both have revision 1. With an empty table no fact can move, so the seeds are the whole
// result.
TEST(BatchPropagation, EventCountLimitsTheSeeds) {
  const std::vector<Event> events{node_fact_event("e1", 1, "a", exact("x")),
                                  node_fact_event("e2", 1, "b", exact("y"))};
  const auto facts = propagate_monotone_facts_with_table({}, events, 1).value();
  ASSERT_EQ(facts.size(), 1u);
  EXPECT_EQ(facts[0].node_id, "a");
  EXPECT_TRUE(propagate_monotone_facts_with_table({}, events, 0).value().empty());
}

// The expected bounds are the square of the bit width of rows + 1. Six rows give 7, three bits
// wide, so 9; seven rows give 8, four bits wide, so 16. The cases stand on both sides of each
// step. The rows differ only in id, so parallel edges are each counted as a transfer function.
TEST(ExactRun, WitnessBoundGrowsWithTheRows) {
  struct Case {
    std::size_t rows;
    uint64_t bound;
  };
  for (const Case& c :
       std::vector<Case>{{0, 1}, {1, 4}, {2, 4}, {3, 9}, {6, 9}, {7, 16}, {14, 16}, {15, 25}}) {
    std::vector<UnifiedHypergraphHyperedgeV0> rows;
    for (std::size_t i = 0; i < c.rows; ++i) rows.push_back(row(std::to_string(i), {"a"}, "b"));
    const auto report = run(rows, {});
    EXPECT_EQ(report.connectivity_witness.polylog_query_bound, c.bound) << c.rows;
    EXPECT_EQ(report.transfer_function_count, c.rows);
  }
  EXPECT_EQ(polylog_query_bound(0), 1u);
}

// Passing both composes rows, x at a becomes {b,x} at b and {b,c,x} at c, so all three keys are
// new. The update's base is one below the event's revision: 3 - 1 = 2.
TEST(ExactRun, WithoutPreviousEntriesTheBatchIsReported) {
  const std::vector<UnifiedHypergraphHyperedgeV0> rows{row("ab", {"a"}, "b"),
                                                       row("bc", {"b"}, "c")};
  const auto report = run(rows, {node_fact_event("e", 3, "a", exact("x"))});
  EXPECT_TRUE(report.fallbacks_applied.empty());
  EXPECT_FALSE(report.reachability_delta_computed);
  EXPECT_TRUE(report.incremental_precision_parity_with_batch);
  EXPECT_EQ(report.reused_fact_key_count, 0u);
  EXPECT_EQ(report.new_fact_key_count, 3u);
  EXPECT_EQ(report.connectivity_witness.reachable_node_ids, (Ids{"b", "c"}));
  EXPECT_EQ(report.bfs_work, 3u);
  EXPECT_EQ(report.reachability_work, 3u);
  EXPECT_EQ(report.facts, report.incremental_facts);
  ASSERT_EQ(report.summary_cache_entries.size(), 1u);
  const Entry& entry = report.summary_cache_entries[0];
  EXPECT_EQ(entry.fact_keys, (Ids{"a|exact:x", "b|finiteSet:b,x", "c|finiteSet:b,c,x"}));
  EXPECT_FALSE(entry.reused_previous_facts);
  EXPECT_TRUE(std::regex_match(entry.summary_digest, std::regex("fnv64:[0-9a-f]{16}")));
  EXPECT_EQ(report.update.base_revision, 2u);
  EXPECT_EQ(report.update.target_revision, 3u);
}

// The incremental keys are this run's facts plus previous ones at nodes where the batch has no
// fact. In the first case they are a|exact:x and z|exact:y against a batch of a|exact:x alone, so
// the sets differ and the fact fallback applies. A previous key at a batch node is matched but not
// carried: a|exact:y is dropped, while a|exact:x counts as reused.
TEST(ExactRun, IncrementalRouteAgainstPreviousKeys) {
  struct Case {
    std::string name;
    std::string event_node;
    Ids previous_keys;
    std::vector<Fallback> fallbacks;
    uint64_t reused;  // counted over the incremental keys, carried ones included
    uint64_t new_keys;
  };
  const std::vector<Case> cases{
      {"a key at a node the batch does not reach is carried over, so the batch wins",
       "a",
       {"z|exact:y"},
       {Fallback::Fact},
       1,
       1},
      {"a key at a batch node is dropped even with another value", "a", {"a|exact:y"}, {}, 0, 1},
      {"the same key is reused", "a", {"a|exact:x"}, {}, 1, 0},
      {"keys that give no fact are no previous facts", "a", {"z|prefix:p", "nobar"}, {}, 0, 1},
      // Node ids that hold bars: the node part is the whole id before the value key.
      {"a bar-holding node the batch reaches drops its old key",
       "styleModule|a.css|btn",
       {"styleModule|a.css|btn|exact:y"},
       {},
       0,
       1},
      {"a bar-holding node reuses its key",
       "styleModule|a.css|btn",
       {"styleModule|a.css|btn|exact:x"},
       {},
       1,
       0},
      {"a bar-holding node the batch does not reach is carried",
       "styleModule|a.css|btn",
       {"styleModule|a.css|other|exact:x"},
       {Fallback::Fact},
       1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Entry> previous{
        demand_sliced_monotone_fact_propagation_summary_cache_entry_v0("a", {}, c.previous_keys,
                                                                       true)};
    const auto report = run({}, {node_fact_event("e", 1, c.event_node, exact("x"))}, previous);
    EXPECT_EQ(report.fallbacks_applied, c.fallbacks);
    EXPECT_FALSE(report.reachability_delta_computed);
    EXPECT_EQ(report.incremental_precision_parity_with_batch, c.fallbacks.empty());
    EXPECT_EQ(report.reused_fact_key_count, c.reused);
    EXPECT_EQ(report.new_fact_key_count, c.new_keys);
    EXPECT_FALSE(report.fallback_applied_for(Fallback::Reachability));
    EXPECT_EQ(report.fallback_applied_for(Fallback::Fact), !c.fallbacks.empty());
    // The reported facts are always the batch's.
    ASSERT_EQ(report.facts.size(), 1u);
    EXPECT_EQ(report.facts[0].node_id, c.event_node);
    // One reused key is enough to mark the new entry, even a carried key that the fallback then
    // leaves out of the reported facts.
    EXPECT_EQ(report.summary_cache_entries[0].reused_previous_facts, c.reused > 0);
  }
}

// Deleting a to b leaves b and c pointing at each other. The delta examines b, finds its
// predecessor c still in the previous set and stops after one step, so it keeps {b,c}. Nothing can
// be reached from a any more, so the exact set is empty and the reachability fallback applies.
TEST(ExactRun, ReachabilityDeltaFallsBackOnACutCycle) {
  EventKind deleted;
  deleted.payload = EventKind::EdgeDeleted{"a", "b"};
  Event event = node_fact_event("e", 1, "a", exact("x"));
  event.event_kind = deleted;
  const std::vector<UnifiedHypergraphHyperedgeV0> rows{row("bc", {"b"}, "c"),
                                                       row("cb", {"c"}, "b")};
  const std::vector<Entry> previous{
      demand_sliced_monotone_fact_propagation_summary_cache_entry_v0("a", {"b", "c"}, {}, false),
      demand_sliced_monotone_fact_propagation_summary_cache_entry_v0("other", {"q"}, {}, false)};
  const auto report = run(rows, {event}, previous);
  EXPECT_TRUE(report.reachability_delta_computed);
  EXPECT_FALSE(report.reachability_parity);
  EXPECT_FALSE(report.incremental_precision_parity_with_batch);
  EXPECT_EQ(report.fallbacks_applied, std::vector<Fallback>{Fallback::Reachability});
  EXPECT_TRUE(report.connectivity_witness.reachable_node_ids.empty());
  EXPECT_EQ(report.touched_node_count, 2u);  // a and b
  EXPECT_EQ(report.reachability_work, 1u);
}

// The previous set holds b, so the new edge from b to c lets the delta add c and then d, one step
// each. The result {b,c,d} is what the full rows give from a, so no fallback is needed.
TEST(ExactRun, ReachabilityDeltaMatchingTheExactSetIsReported) {
  EventKind inserted;
  inserted.payload = EventKind::EdgeInserted{"b", "c"};
  Event event = node_fact_event("e", 1, "a", exact("x"));
  event.event_kind = inserted;
  const std::vector<UnifiedHypergraphHyperedgeV0> rows{row("ab", {"a"}, "b"), row("bc", {"b"}, "c"),
                                                       row("cd", {"c"}, "d")};
  const std::vector<Entry> previous{
      demand_sliced_monotone_fact_propagation_summary_cache_entry_v0("a", {"b"}, {}, false)};
  const auto report = run(rows, {event}, previous);
  EXPECT_TRUE(report.reachability_parity);
  EXPECT_TRUE(report.fallbacks_applied.empty());
  EXPECT_EQ(report.connectivity_witness.reachable_node_ids, (Ids{"b", "c", "d"}));
  EXPECT_EQ(report.touched_node_count, 4u);
  EXPECT_EQ(report.reachability_work, 2u);
}

TEST(Closures, GrowAndShrinkAroundTheTouchedNodes) {
  const std::vector<UnifiedHypergraphHyperedgeV0> rows{row("sa", {"s"}, "a"), row("ab", {"a"}, "b"),
                                                       row("bc", {"b"}, "c")};
  const NodeAdjacency adjacency = demand_sliced_monotone_fact_propagation_node_adjacency(rows);
  const NodeAdjacency reverse = demand_sliced_monotone_fact_propagation_reverse_adjacency(rows);
  {
    // b stays because its predecessor a is still reachable; it is touched, but nothing after it is
    // examined.
    std::set<std::string> reachable{"a", "b", "c"}, touched;
    uint64_t work = 0;
    remove_unreachable_closure("b", adjacency, reverse, "s", reachable, touched, work);
    EXPECT_EQ(reachable, (std::set<std::string>{"a", "b", "c"}));
    EXPECT_EQ(touched, (std::set<std::string>{"b"}));
    EXPECT_EQ(work, 1u);
  }
  {
    // Here a is not in the set and is not the start, so b has no reachable predecessor and goes. c
    // then loses its only predecessor and goes too.
    std::set<std::string> reachable{"b", "c"}, touched;
    uint64_t work = 0;
    remove_unreachable_closure("b", adjacency, reverse, "s", reachable, touched, work);
    EXPECT_TRUE(reachable.empty());
    EXPECT_EQ(touched, (std::set<std::string>{"b", "c"}));
  }
  {
    // Growth stops at a node already in the set, whose successors are taken to be there as well.
    // That is why c is not added although the row bc leads to it.
    std::set<std::string> reachable{"b"}, touched;
    uint64_t work = 0;
    add_reachable_closure("a", adjacency, reachable, touched, work);
    EXPECT_EQ(reachable, (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(touched, (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(work, 2u);  // b is popped once more and stops
  }
}

// Reachable nodes are joined only over entries of the asked start, while facts are gathered from
// entries of both starts; so z|bottom appears but the node z does not. a|prefix:p gives no fact
// because that form cannot be rebuilt from its key.
TEST(PreviousEntries, ReachableUnionAndFactsByKey) {
  const Entry first = demand_sliced_monotone_fact_propagation_summary_cache_entry_v0(
      "s", {"a", "b"}, {"a|exact:y", "a|prefix:p", "b|top"}, false);
  const Entry second =
      demand_sliced_monotone_fact_propagation_summary_cache_entry_v0("s", {"c"}, {}, false);
  const Entry other = demand_sliced_monotone_fact_propagation_summary_cache_entry_v0(
      "t", {"z"}, {"z|bottom"}, false);
  // A stored fact beats the legacy fact of its listed key.
  DemandSlicedMonotoneFactPropagationFactV0 stored{.value = exact("x"),
                                                   .fact_id = fact_id_for_key("a|exact:x"),
                                                   .node_id = "a",
                                                   .derivation = {"event:kept"}};
  // This builder takes finished facts, so the stored derivation survives. The other one rebuilds
  // facts from their keys and gives them a derivation of reused: and the key.
  const Entry with_fact = demand_sliced_monotone_fact_propagation_summary_cache_entry_from_parts_v0(
      "s", {}, {"a|exact:x"}, {stored}, false);
  const std::vector<Entry> entries{with_fact, first, second, other};
  EXPECT_EQ(previous_reachable_node_ids_for_start(entries, "s"),
            (std::set<std::string>{"a", "b", "c"}));
  const auto facts = previous_facts_by_key(entries);
  Ids keys;
  for (const auto& [key, fact] : facts) keys.push_back(key);
  EXPECT_EQ(keys, (Ids{"a|exact:x", "a|exact:y", "b|top", "z|bottom"}));
  EXPECT_EQ(facts.at("a|exact:x").derivation, Ids{"event:kept"});
  EXPECT_EQ(facts.at("b|top").derivation, Ids{"reused:b|top"});
  // The entry keeps every listed key but only the facts they give.
  EXPECT_EQ(first.fact_keys.size(), 3u);
  EXPECT_EQ(first.facts.size(), 2u);
}

TEST(SummaryCacheEntry, DigestCoversStartNodesAndKeys) {
  const auto digest = [](std::string start, Ids reachable, Ids keys) {
    return demand_sliced_monotone_fact_propagation_summary_cache_entry_v0(start, reachable, keys,
                                                                          false)
        .summary_digest;
  };
  // FNV-1a 64 over "a", 0xFF.
  EXPECT_EQ(digest("a", {}, {}), "fnv64:" + base::hex16(0x089bc907b544c769ULL));
  // The parts run on without a field marker, framed only by the 0xFF bytes.
  EXPECT_EQ(digest("a", {"b"}, {}), digest("a", {}, {"b"}));
  // Both inputs spell the letters ab in a row; the 0xFF byte after each part keeps them apart.
  EXPECT_NE(digest("ab", {}, {}), digest("a", {"b"}, {}));
}

TEST(UpdateRecord, SummarisesTheEvents) {
  Event batch = node_fact_event("b", 5, "n", exact("x"));
  batch.event_kind.payload = EventKind::NodeBatch{{"p"}};
  batch.refinement_context_digest = 9;
  Event zero = node_fact_event("z", 0, "m", exact("x"));
  const auto update = demand_sliced_monotone_fact_propagation_update_v0(
      "u", std::vector{node_fact_event("a", 2, "n", exact("y")), batch});
  // The base is one below the lowest revision, 2 - 1, and the target is the highest one, 5.
  EXPECT_EQ(update.base_revision, 1u);
  EXPECT_EQ(update.target_revision, 5u);
  EXPECT_EQ(update.refinement_context_digest, 9u);
  // Both events name n, yet it is listed once. The p inside the node batch is not listed; the
  // batch only sets the flag.
  EXPECT_EQ(update.changed_node_ids, Ids{"n"});
  EXPECT_TRUE(update.has_node_batch);
  const auto from_zero =
      demand_sliced_monotone_fact_propagation_update_v0("u", std::vector{zero, batch});
  // Revision 0 has none before it, so the base stays absent instead of wrapping round.
  EXPECT_FALSE(from_zero.base_revision.has_value());
  EXPECT_EQ(from_zero.changed_node_ids, (Ids{"m", "n"}));
  const auto empty = demand_sliced_monotone_fact_propagation_update_v0("u", {});
  EXPECT_FALSE(empty.base_revision.has_value());
  EXPECT_EQ(empty.target_revision, 0u);
  EXPECT_FALSE(empty.has_node_batch);
}

}  // namespace
}  // namespace zavel_streaming_ifds
