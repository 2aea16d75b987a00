/*
 * Checks the demand run against slices worked out by hand, then the pieces around it: transfer
 * counting, the comparison with the batch run, the splitting of fact keys, forward reachability
 * and the readiness gates. Most inputs are tiny graphs built by the row helper, with one exact
 * value placed on a node by an event. Each test builds its own data and shares no state with the
 * others, so they can run in any order.
 */
#include "zavel-streaming-ifds/src/demand.hpp"

#include "zavel-streaming-ifds/tests/fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zavel_streaming_ifds::demand_test {
namespace {

using fixture::exact;

using Value = AbstractClassValueV0;
using Ids = std::vector<std::string>;
using Event = DemandSlicedMonotoneFactPropagationEventInputV0;
using Verdict = DemandSlicedMonotoneFactPropagationGateArtifactVerdictV0;

// Value rows pass class values unchanged, so each key names its node.
UnifiedHypergraphHyperedgeV0 row(std::string id, Ids sources, std::string target) {
  return fixture::row(std::move(id), std::move(sources), std::move(target),
                      HypergraphEdgeKindV0::Value);
}

// Each case goes through three routes that must agree: the run over a prebuilt index, the
// structural projection from the raw rows, which sees no events, and the comparison with the
// projected batch.
TEST(DemandRun, ProjectsTheSliceBetweenStartsAndTargets) {
  struct Case {
    std::string name;
    std::vector<UnifiedHypergraphHyperedgeV0> rows;
    Ids starts;
    Ids targets;
    Ids projected;
    Ids keys;
    // Whether a transfer leads out of the slice. In the chain cut at b the transfer to c does;
    // with no targets the slice holds the whole chain and nothing leaves it.
    bool outgoing;
    // Components among the transfers inside the slice. The cycle case has {a}, {b, c} and {d}, so
    // 3, with e left outside. Where no transfer lies inside, the count is 0 even if a start is
    // projected.
    uint64_t sccs;
  };
  const std::vector<UnifiedHypergraphHyperedgeV0> chain{row("ab", {"a"}, "b"),
                                                        row("bc", {"b"}, "c")};
  const std::vector<Case> cases{
      {"chain cut at the target",
       chain,
       {"a"},
       {"b"},
       {"a", "b"},
       {"a|exact:x", "b|exact:x"},
       true,
       2},
      {"no targets: everything forward",
       chain,
       {"a"},
       {},
       {"a", "b", "c"},
       {"a|exact:x", "b|exact:x", "c|exact:x"},
       false,
       3},
      {"a target no start reaches", chain, {"c"}, {"a"}, {}, {}, false, 0},
      {"a target without transfers into it keeps the starts that are targets",
       chain,
       {"a"},
       {"a"},
       {"a"},
       {"a|exact:x"},
       true,
       0},
      {"a cycle on the way is one component",
       {row("ab", {"a"}, "b"), row("bc", {"b"}, "c"), row("cb", {"c"}, "b"), row("cd", {"c"}, "d"),
        row("ae", {"a"}, "e")},
       {"a"},
       {"d"},
       {"a", "b", "c", "d"},
       {"a|exact:x", "b|exact:x", "c|exact:x", "d|exact:x"},
       true,
       3},
      // Node ids of the module scheme hold bars.
      {"bar-holding ids",
       {row("1", {"m|a.css|x"}, "m|b.css|y")},
       {"m|a.css|x"},
       {"m|b.css|y"},
       {"m|a.css|x", "m|b.css|y"},
       {"m|a.css|x|exact:x", "m|b.css|y|exact:x"},
       false,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first event needs a start to sit on, so a case must list at least one. The second sits
    // on zz, a node no case has, and must leave no key in the result.
    const std::vector<Event> events{node_fact_event("e", 1, c.starts[0], exact("x")),
                                    node_fact_event("off", 1, "zz", exact("y"))};
    const auto index = demand_sliced_monotone_fact_propagation_demand_index_v0(c.rows);
    const auto report = run_demand_sliced_monotone_fact_propagation_demand_with_index_v0(
                            c.starts, c.targets, index, events, events.size())
                            .value();
    EXPECT_EQ(report.projected_node_ids, c.projected);
    EXPECT_EQ(report.fact_keys, c.keys);
    EXPECT_EQ(report.slice_has_outgoing_edge, c.outgoing);
    EXPECT_EQ(report.projected_scc_count, c.sccs);
    EXPECT_EQ(demand_sliced_monotone_fact_propagation_structural_projection_node_ids_v0(
                  c.starts, c.targets, c.rows),
              c.projected);
    const auto equivalence = demand_sliced_monotone_fact_propagation_demand_eager_equivalence_v0(
                                 c.starts, c.targets, c.rows, events)
                                 .value();
    EXPECT_TRUE(equivalence.equivalent_to_eager);
    // Equal digests show that the keys themselves match; the count below ties them to the expected
    // list, so that two empty sides cannot pass for a filled one.
    EXPECT_EQ(equivalence.demand_fact_key_sha256, equivalence.eager_fact_key_sha256);
    EXPECT_EQ(equivalence.demand_fact_key_count, c.keys.size());
  }
}

TEST(DemandRun, CountsOnlyTheTransfersInPlay) {
  const std::vector<UnifiedHypergraphHyperedgeV0> rows{row("ab", {"a"}, "b"), row("ac", {"a"}, "c"),
                                                       row("bd", {"b"}, "d")};
  const auto index = demand_sliced_monotone_fact_propagation_demand_index_v0(rows);
  const std::vector<Event> events{node_fact_event("e", 1, "a", exact("x"))};
  const auto projection = index.structural_projection_node_set_with_candidates({"a"}, {"b"});
  // Positions index into rows. With target b only ab, at position 0, leads there, so ac and bd are
  // out of play and a single application follows.
  EXPECT_EQ(projection.relevant_transfer_positions, (std::set<std::size_t>{0}));
  EXPECT_EQ(run_demand_sliced_monotone_fact_propagation_demand_with_index_v0({"a"}, {"b"}, index,
                                                                             events, 1)
                .value()
                .transfer_application_count,
            1u);
  // Without targets the value on a travels along ab, ac and bd, one application each.
  EXPECT_EQ(
      run_demand_sliced_monotone_fact_propagation_demand_with_index_v0({"a"}, {}, index, events, 1)
          .value()
          .transfer_application_count,
      3u);
  // No targets gives no position set at all, which is different from an empty set: absent means
  // unrestricted, empty would mean that no transfer is relevant.
  EXPECT_FALSE(index.structural_projection_node_set_with_candidates({"a"}, {})
                   .relevant_transfer_positions.has_value());
}

TEST(DemandEagerEquivalence, AnEventAtANonStartSeedsOnlyTheBatch) {
  const std::vector<UnifiedHypergraphHyperedgeV0> rows{row("ab", {"a"}, "b")};
  const std::vector<Event> events{node_fact_event("e", 1, "a", exact("x")),
                                  node_fact_event("f", 1, "b", exact("y"))};
  const auto equivalence = demand_sliced_monotone_fact_propagation_demand_eager_equivalence_v0(
                               {"a"}, {"b"}, rows, events)
                               .value();
  // The demand run ignores the event on b because b is not a start, and holds x on a and on b. The
  // batch takes both events and holds y on b as well, which makes three keys against two. This is
  // an expected difference, not an error.
  EXPECT_FALSE(equivalence.equivalent_to_eager);
  EXPECT_EQ(equivalence.demand_fact_key_count, 2u);
  EXPECT_EQ(equivalence.eager_fact_key_count, 3u);
  EXPECT_NE(equivalence.demand_fact_key_sha256, equivalence.eager_fact_key_sha256);
  EXPECT_EQ(equivalence.comparison_kind, "demandVsIndependentProjectedBatch");
}

TEST(ProjectFactKeys, SplitsEveryKeyTheSameWay) {
  // Both node ids and values may hold bars, so neither the first nor the last bar fits every key.
  // The first key belongs to node a with value exact:x|y, the second to node m|a.css|x with value
  // top. The key without a bar is dropped although the set names it, and q is dropped because the
  // set does not.
  const Ids keys{"a|exact:x|y", "m|a.css|x|top", "m|a.css|x|exact:v", "nobar", "q|exact:z"};
  EXPECT_EQ(project_fact_keys(keys, {"a", "m|a.css|x", "nobar"}),
            (Ids{"a|exact:x|y", "m|a.css|x|top", "m|a.css|x|exact:v"}));
}

TEST(ForwardCollection, StartsStayUnlessExcluded) {
  const SuccessorMap successors{{"a", {"b"}}, {"b", {"c"}}};
  const std::set<std::string> allowed{"a", "b"};
  // A null allowed set means no limit, so the walk runs to the end of the chain.
  EXPECT_EQ(collect_forward_nodes_within({"a"}, &successors, nullptr),
            (std::set<std::string>{"a", "b", "c"}));
  // The limit applies to starts as well as to nodes reached: z is dropped at once and c when the
  // walk gets to it.
  EXPECT_EQ(collect_forward_nodes_within({"a", "z"}, &successors, &allowed),
            (std::set<std::string>{"a", "b"}));
  // Null successors mean no steps, so the starts come back alone.
  EXPECT_EQ(collect_forward_nodes_within({"a", "z"}, nullptr, nullptr),
            (std::set<std::string>{"a", "z"}));
  EXPECT_EQ(collect_forward_nodes_within({"a", "z"}, nullptr, &allowed),
            (std::set<std::string>{"a"}));
}

TEST(ReadinessGate, RefusesEachBadVerdictInOrder) {
  // Upper case on purpose: the accepted row below shows that hex digits of either case pass.
  const std::string digest(64, 'A');
  struct Case {
    Verdict verdict;
    std::optional<std::string_view> refusal;
  };
  // The first row has no product and no digest, yet the absence is what gets reported, before the
  // product or digest check. The fourth row has the right length of 64 but ends in g, which is no
  // hex digit. The red row is sound in all else, so its refusal comes from the flag alone.
  const std::vector<Case> cases{
      {{true, "", ""}, "absent artifact verdict"},
      {{true, "zavel-diff-test.other", digest}, "unexpected source product"},
      {{true, "zavel-diff-test.boundary", std::string(63, 'a')}, "malformed artifact sha256"},
      {{true, "zavel-diff-test.boundary", std::string(63, 'a') + "g"}, "malformed artifact sha256"},
      {{false, "zavel-diff-test.boundary", digest}, "artifact verdict red"},
      {{true, "zavel-diff-test.boundary", digest}, std::nullopt},
      {{true, "zavel-diff-test.boundary", std::string(32, 'f') + std::string(32, '0')},
       std::nullopt},
  };
  const Verdict other{true, "zavel-diff-test.boundary", digest};
  // Only the first gate varies and only it is examined; the two default verdicts leave the last
  // gates without an artifact, which does not affect it.
  for (const Case& c : cases) {
    const auto report =
        demand_sliced_monotone_fact_propagation_demand_readiness_v0(c.verdict, other, {}, {}, true);
    EXPECT_EQ(report.fact_key_gate.refusal, c.refusal) << c.verdict.artifact_sha256;
    EXPECT_EQ(report.fact_key_gate.green, !c.refusal.has_value());
    // The product is echoed as given, even when it is the reason for the refusal.
    EXPECT_EQ(report.fact_key_gate.source_product, c.verdict.source_product);
  }
}

TEST(ReadinessGate, FourGreenGatesAndARedSettle) {
  const std::string digest(64, 'a');
  // Serves the first two gates, which expect the same product.
  const Verdict boundary{true, "zavel-diff-test.boundary", digest};
  const Verdict slope{true, "zavel-benchmarks.z5-perf-complexity-slope", digest};
  const Verdict relocation{true, "zavel-streaming-ifds.relocation-gate", digest};
  const auto unsettled = demand_sliced_monotone_fact_propagation_demand_readiness_v0(
      boundary, boundary, slope, relocation, false);
  // The settle flag is the fifth precondition, so four green gates alone are not enough to be
  // ready.
  EXPECT_EQ(unsettled.green_precondition_count, 4u);
  EXPECT_FALSE(unsettled.primary_ready);
  EXPECT_EQ(unsettled.precondition_count, 5u);
  const auto ready = demand_sliced_monotone_fact_propagation_demand_readiness_v0(
      boundary, boundary, slope, relocation, true);
  EXPECT_EQ(ready.green_precondition_count, 5u);
  EXPECT_TRUE(ready.primary_ready);
  // Each gate expects its own product.
  const auto swapped = demand_sliced_monotone_fact_propagation_demand_readiness_v0(
      boundary, boundary, relocation, slope, true);
  EXPECT_EQ(swapped.complexity_slope_gate.refusal, "unexpected source product");
  EXPECT_EQ(swapped.relocation_approval_gate.refusal, "unexpected source product");
  // The two boundary gates and the settle flag remain green, which makes 3 of 5.
  EXPECT_EQ(swapped.green_precondition_count, 3u);
}

}  // namespace
}  // namespace zavel_streaming_ifds::demand_test
