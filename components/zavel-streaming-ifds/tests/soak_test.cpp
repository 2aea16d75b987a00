/*
 * Runs series of revisions through the settle soak, which compares the facts of a demand-sliced
 * run with the batch facts projected onto the same slice. The tests fix the rules for the overall
 * verdict, what the content digest covers and the JSON form of the report. A further test reads a
 * gate verdict from JSON, given as an object or as a triple. Several tests alter copies of the
 * default revisions, so they depend on the order and content of that list.
 */
#include "zavel-streaming-ifds/src/soak.hpp"

#include "json_reader/src/json_reader.hpp"
#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace zavel_streaming_ifds {
namespace {

using Revision = DemandSlicedMonotoneFactPropagationSettleSoakRevisionInputV0;
using Value = AbstractClassValueV0;

// Runs a series of one revision. The overall verdict, which cannot pass with so few, is ignored;
// only the revision's own digest is wanted.
std::string digest_of(const Revision& revision) {
  return run_demand_sliced_monotone_fact_propagation_settle_soak_v0({revision})
      .value()
      .revisions[0]
      .content_digest;
}

TEST(SettleSoak, DefaultRevisionsPass) {
  const auto report =
      run_demand_sliced_monotone_fact_propagation_settle_soak_v0(
          demand_sliced_monotone_fact_propagation_default_settle_soak_revisions_v0())
          .value();
  EXPECT_EQ(report.requested_revision_count, 4u);
  EXPECT_EQ(report.distinct_revision_count, 4u);
  EXPECT_EQ(report.consecutive_equal_count, 4u);
  EXPECT_EQ(report.divergence_count, 0u);
  EXPECT_TRUE(report.has_in_scc_edge_removal);
  EXPECT_TRUE(report.all_revisions_equal);
  ASSERT_EQ(report.revisions.size(), 4u);
  for (const auto& revision : report.revisions) {
    SCOPED_TRACE(revision.revision_id);
    // Only this revision lacks a cycle edge that the one before it had, and the overall verdict
    // needs such a removal.
    EXPECT_EQ(revision.has_in_scc_edge_removal, revision.revision_id == "removed-cycle-edge");
    EXPECT_TRUE(revision.equal);
    EXPECT_TRUE(std::regex_match(revision.content_digest, std::regex("[0-9a-f]{64}")));
    EXPECT_EQ(revision.demand_fact_count, revision.projected_batch_fact_count);
    // Two empty sides would be equal as well, so a count above zero is needed for the comparison
    // to show anything.
    EXPECT_GT(revision.demand_fact_count, 0u);
  }
}

// A series passes with at least four distinct revisions, no divergence and an edge removed from
// within a cycle. Four runs with one repeat make only three distinct revisions and fail. Removal
// is judged against the revision before, so moving defaults[0] to the end hides it although the
// same four are run. The equal count covers the leading stretch only: a divergence in first place
// leaves it at 0 even though the other three agree.
TEST(SettleSoak, VerdictRules) {
  const auto defaults = demand_sliced_monotone_fact_propagation_default_settle_soak_revisions_v0();
  struct Case {
    std::string name;
    std::vector<Revision> revisions;
    uint64_t distinct;
    uint64_t leading_equal;
    uint64_t divergences;
    bool scc_removal;
    bool passed;
  };
  // A revision seeding a node that is not a start diverges: the batch sees
  // the seed, the demand run does not.
  Revision diverging = defaults[2];
  diverging.events.push_back(node_fact_event("stray", 9, "b", Value{Value::Exact{"x"}}));
  // A hyperedge whose kind changes counts as removed.
  Revision rekinded = defaults[0];
  rekinded.revision_id = "rekinded";
  rekinded.hyperedges[2].edge_kind = HypergraphEdgeKindV0::Value;
  const std::vector<Case> cases{
      {"empty", {}, 0, 0, 0, false, false},
      {"a repeated revision",
       {defaults[0], defaults[1], defaults[1], defaults[2]},
       3,
       4,
       0,
       true,
       false},
      {"three revisions are too few",
       {defaults[0], defaults[1], defaults[2]},
       3,
       3,
       0,
       true,
       false},
      {"no cycle edge removed",
       {defaults[1], defaults[2], defaults[3], defaults[0]},
       4,
       4,
       0,
       false,
       false},
      {"an early divergence",
       {diverging, defaults[0], defaults[1], defaults[3]},
       4,
       0,
       1,
       true,
       false},
      {"a changed kind removes the edge", {defaults[0], rekinded}, 2, 2, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto report =
        run_demand_sliced_monotone_fact_propagation_settle_soak_v0(c.revisions).value();
    EXPECT_EQ(report.requested_revision_count, c.revisions.size());
    EXPECT_EQ(report.distinct_revision_count, c.distinct);
    EXPECT_EQ(report.consecutive_equal_count, c.leading_equal);
    EXPECT_EQ(report.divergence_count, c.divergences);
    EXPECT_EQ(report.has_in_scc_edge_removal, c.scc_removal);
    EXPECT_EQ(report.all_revisions_equal, c.passed);
  }
}

TEST(SettleSoak, ContentDigestIgnoresOrderOfEdgesAndEventsOnly) {
  Revision base = demand_sliced_monotone_fact_propagation_default_settle_soak_revisions_v0()[0];
  // A second event makes sure that reversing the events below really changes their order.
  base.events.push_back(node_fact_event("event-later", 7, "b", Value{Value::Top{}}));
  const std::string digest = digest_of(base);

  Revision reordered = base;
  std::ranges::reverse(reordered.hyperedges);
  std::ranges::reverse(reordered.events);
  EXPECT_EQ(digest_of(reordered), digest);

  // The order of the start nodes is part of the content, unlike that of edges and events.
  Revision starts = base;
  starts.start_node_ids = {"b", "a"};
  Revision swapped = base;
  swapped.start_node_ids = {"a", "b"};
  EXPECT_NE(digest_of(starts), digest_of(swapped));

  // The digest reads the kind, not the stored kind name.
  Revision renamed = base;
  renamed.hyperedges[0].edge_kind_name = "something else";
  EXPECT_EQ(digest_of(renamed), digest);
  Revision rekinded = base;
  rekinded.hyperedges[0].edge_kind = HypergraphEdgeKindV0::Icss;
  EXPECT_NE(digest_of(rekinded), digest);

  Revision refined = base;
  // A stored zero is still a value, so it must not hash like the event as it was built.
  refined.events[0].refinement_context_digest = 0;
  EXPECT_NE(digest_of(refined), digest);
}

TEST(SettleSoak, ProjectsKeysOfBarHoldingNodes) {
  // Node ids of the module scheme: the projected batch keys must split them
  // the same way the demand keys do, or the slice would look inexact.
  const std::string a = "styleModule|a.css|btn";
  const std::string b = "styleModule|b.css|card";
  const Revision revision = demand_sliced_monotone_fact_propagation_settle_soak_revision_v0(
      "modules", {a}, {b}, {demand_sliced_monotone_fact_propagation_soak_hyperedge("e", a, b)},
      {node_fact_event("seed", 1, a, Value{Value::Exact{"x|y"}})});
  const auto report =
      run_demand_sliced_monotone_fact_propagation_settle_soak_v0({revision}).value();
  EXPECT_TRUE(report.revisions[0].equal);
  // One fact sits at a and one at b. The value text x|y holds a bar too, so cutting at the last
  // bar would move exact:x into the node id.
  EXPECT_EQ(report.revisions[0].projected_batch_fact_count, 2u);
}

// The writer prints the fields as they stand and works nothing out: the one revision is equal, yet
// consecutiveEqualCount stays 0 because the report was not given another number. The whole text is
// compared, so field order counts as well.
TEST(SettleSoak, WritesItsReport) {
  DemandSlicedMonotoneFactPropagationSettleSoakReportV0 report{.requested_revision_count = 1,
                                                               .distinct_revision_count = 1};
  report.revisions.push_back({.revision_id = "r",
                              .content_digest = "d",
                              .demand_fact_count = 2,
                              .projected_batch_fact_count = 2,
                              .equal = true});
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, report);
  EXPECT_EQ(writer.text(),
            R"({"schemaVersion":"0","product":"zavel-streaming-ifds.settle-soak-report",)"
            R"("layerMarker":"demand-sliced-monotone-fact-propagation",)"
            R"("featureGate":"demand-sliced-monotone-fact-propagation",)"
            R"("requestedRevisionCount":1,"minRevisionCount":4,"distinctRevisionCount":1,)"
            R"("consecutiveEqualCount":0,"divergenceCount":0,"allRevisionsEqual":false,)"
            R"("hasInSccEdgeRemoval":false,"revisions":[{"schemaVersion":"0",)"
            R"("product":"zavel-streaming-ifds.settle-soak-revision-report",)"
            R"("layerMarker":"demand-sliced-monotone-fact-propagation",)"
            R"("featureGate":"demand-sliced-monotone-fact-propagation","revisionId":"r",)"
            R"("contentDigest":"d","demandFactCount":2,"projectedBatchFactCount":2,"equal":true,)"
            R"("hasInSccEdgeRemoval":false}]})");
}

// A triple is read by position: green, source product, digest. An unknown field of an object is
// skipped, and a missing one is reported at the closing brace, here column 34. Columns count from
// 1, and an array of the wrong length fails at its closing bracket, so the four elements are
// counted before the error at column 19. An error inside a value begins with the path to it, such
// as green or [2].
TEST(GateArtifactVerdict, ReadsObjectsAndTriples) {
  struct Case {
    std::string json;
    std::optional<DemandSlicedMonotoneFactPropagationGateArtifactVerdictV0> verdict;
    std::string error;
  };
  const std::string expectation = "struct DemandSlicedMonotoneFactPropagationGateArtifactVerdictV0";
  // The reader refuses the bracket past its nesting limit, standing in the
  // first element of every array it opened.
  std::string deepest_path;
  for (std::size_t depth = 0; depth < json_reader::MAX_NESTING_DEPTH; ++depth) {
    deepest_path += "[0]";
  }
  const std::vector<Case> cases{
      {R"({"sourceProduct":"p","green":true,"artifactSha256":"d","extra":1})",
       {{true, "p", "d"}},
       ""},
      {R"([false,"p","d"])", {{false, "p", "d"}}, ""},
      {R"({"green":true,"sourceProduct":"p"})", std::nullopt,
       "missing field `artifactSha256` at line 1 column 34"},
      {R"([true,"p"])", std::nullopt,
       "invalid length 2, expected " + expectation + " at line 1 column 10"},
      {R"([true,"p","d",null])", std::nullopt,
       "invalid length 4, expected " + expectation + " at line 1 column 19"},
      {R"("text")", std::nullopt,
       R"(invalid type: string "text", expected )" + expectation + " at line 1 column 6"},
      {R"(null)", std::nullopt,
       "invalid type: null, expected " + expectation + " at line 1 column 4"},
      {R"({"green":"yes","sourceProduct":"p","artifactSha256":"d"})", std::nullopt,
       R"(green: invalid type: string "yes", expected a boolean at line 1 column 14)"},
      {R"([true,"p",3])", std::nullopt,
       "[2]: invalid type: integer `3`, expected a string at line 1 column 11"},
      {R"({"green":)", std::nullopt, "green: EOF while parsing a value at line 1 column 9"},
      {std::string(100000, '[') + std::string(100000, ']'), std::nullopt,
       deepest_path + ": recursion limit exceeded at line 1 column 128"},
  };
  for (const Case& c : cases) {
    const auto read = read_gate_artifact_verdict(c.json);
    // Only the start of the input goes into the message, since the nesting case is 200000
    // characters long.
    ASSERT_EQ(read.has_value(), c.verdict.has_value()) << c.json.substr(0, 60);
    if (read) {
      EXPECT_EQ(*read, *c.verdict);
    } else {
      EXPECT_EQ(read.error(), c.error);
    }
  }
}

}  // namespace
}  // namespace zavel_streaming_ifds
