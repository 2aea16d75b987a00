/*
 * Runs a list of graph revisions through both the batch and the demand computation and records
 * where their fact keys agree. For each revision the runner cuts the batch keys down to the nodes
 * the demand run projected, compares the two lists, digests the input and looks for hyperedges
 * lost since the revision before. The order of the list therefore matters to the leading run and
 * to the edge removal flag. An error from the batch run, the demand run or the digest ends the
 * whole replay, and the entries gathered so far are dropped.
 */
#include "zavel-streaming-ifds/src/soak.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>

namespace zavel_streaming_ifds {
namespace {

using Revision = DemandSlicedMonotoneFactPropagationSettleSoakRevisionInputV0;
using Event = DemandSlicedMonotoneFactPropagationEventInputV0;

// Feeds starts, targets, hyperedges and events, in that order. The revision id is left out, so two
// revisions that differ in nothing but their id share a digest and count once as distinct.
base::Result<std::string> content_digest(const Revision& revision) {
  FramedSha256 digest;
  for (const std::string& start : revision.start_node_ids) digest.update_digest_part(start);
  for (const std::string& target : revision.target_node_ids) digest.update_digest_part(target);
  // Sorting pointers leaves the caller's revision untouched and copies no rows. The sort is
  // stable, so rows with the same id stay in input order, and for such duplicates that order does
  // reach the digest.
  std::vector<const UnifiedHypergraphHyperedgeV0*> rows;
  for (const auto& row : revision.hyperedges) rows.push_back(&row);
  std::ranges::stable_sort(rows, {}, &UnifiedHypergraphHyperedgeV0::hyperedge_id);
  for (const UnifiedHypergraphHyperedgeV0* row : rows) {
    digest.update_digest_part(row->hyperedge_id);
    digest.update_digest_part(zavel_cross_file_summary::hypergraph_edge_kind_name(row->edge_kind));
    for (const std::string& source : row->source_node_ids) digest.update_digest_part(source);
    digest.update_digest_part(row->target_node_id);
  }
  std::vector<const Event*> events;
  for (const Event& event : revision.events) events.push_back(&event);
  // The revision number is compared first and as a number, so revision 2 comes before revision 10
  // whatever the event ids are.
  std::ranges::stable_sort(events, [](const Event* a, const Event* b) {
    return std::tie(a->revision, a->event_id) < std::tie(b->revision, b->event_id);
  });
  for (const Event* event : events) {
    digest.update_digest_part(event->event_id);
    digest.update_digest_part(std::to_string(event->revision));
    digest.update_digest_part(event->node_id);
    digest.update_digest_part(abstract_class_value_key(event->abstract_value));
    // The word keeps an absent context digest apart from one whose value is 0, which is written as
    // "0".
    digest.update_digest_part(event->refinement_context_digest
                                  ? std::to_string(*event->refinement_context_digest)
                                  : std::string("none"));
  }
  return digest.finish();
}

// Looks at the same four fields that content_digest takes from a row, so a change in another
// field, such as resolution, is no difference to either. The order of the source ids counts.
bool same_hyperedge(const UnifiedHypergraphHyperedgeV0& a, const UnifiedHypergraphHyperedgeV0& b) {
  return a.hyperedge_id == b.hyperedge_id && a.edge_kind == b.edge_kind &&
         a.source_node_ids == b.source_node_ids && a.target_node_id == b.target_node_id;
}

// Whether a hyperedge of `previous` that `current` no longer has joined two
// nodes of one strongly connected component of `previous`.
bool removes_in_scc_edge(const std::vector<UnifiedHypergraphHyperedgeV0>& previous,
                         const std::vector<UnifiedHypergraphHyperedgeV0>& current) {
  zavel_cross_file_summary::DirectedGraph graph;
  for (const auto& row : previous) {
    // Creates the node even if nothing leaves it. Without this a pure sink would have no key in
    // the graph, and the at() lookups below throw for a node that is in no component.
    graph[row.target_node_id];
    for (const std::string& source : row.source_node_ids) graph[source].insert(row.target_node_id);
  }
  std::unordered_map<std::string, std::size_t> component_of;
  const auto components = zavel_cross_file_summary::collect_directed_graph_sccs(graph);
  for (std::size_t i = 0; i < components.size(); ++i) {
    for (const std::string& node : components[i]) component_of.emplace(node, i);
  }
  for (const auto& row : previous) {
    // A row that keeps its id but changes its kind, sources or target finds no match, so it counts
    // as removed.
    const bool kept = std::ranges::any_of(
        current, [&row](const auto& other) { return same_hyperedge(row, other); });
    if (kept) continue;
    const std::size_t target_component = component_of.at(row.target_node_id);
    // From "base-cycle" to "removed-cycle-edge" the lost row is edge-c-b. The components of the
    // earlier graph are {a} and {b, c}, both ends lie in the second, and the answer is true. One
    // source in the target's component is enough for a row with several.
    for (const std::string& source : row.source_node_ids) {
      if (component_of.at(source) == target_component) return true;
    }
  }
  return false;
}

// Stops at the largest value instead of wrapping round to 0.
void add_saturating(uint64_t& counter) {
  if (counter != std::numeric_limits<uint64_t>::max()) ++counter;
}

}  // namespace

Revision demand_sliced_monotone_fact_propagation_settle_soak_revision_v0(
    std::string revision_id, std::vector<std::string> start_node_ids,
    std::vector<std::string> target_node_ids, std::vector<UnifiedHypergraphHyperedgeV0> hyperedges,
    std::vector<Event> events) {
  return {.revision_id = std::move(revision_id),
          .start_node_ids = std::move(start_node_ids),
          .target_node_ids = std::move(target_node_ids),
          .hyperedges = std::move(hyperedges),
          .events = std::move(events)};
}

UnifiedHypergraphHyperedgeV0 demand_sliced_monotone_fact_propagation_soak_hyperedge(
    const std::string& edge_id, const std::string& tail_node_id, const std::string& head_node_id) {
  return {.hyperedge_id = edge_id,
          .edge_id = edge_id,
          .source_node_ids = {tail_node_id},
          .target_node_id = head_node_id,
          .product = "zavel-streaming-ifds.settle-soak-hyperedge",
          .edge_kind_name = "composesLocal",
          .resolution = "known",
          .expands_names = false,
          .edge_kind = HypergraphEdgeKindV0::ComposesLocal};
}

std::vector<Revision> demand_sliced_monotone_fact_propagation_default_settle_soak_revisions_v0() {
  struct Edge {
    const char* id;
    const char* tail;
    const char* head;
  };
  struct Row {
    const char* revision_id;
    const char* event_id;
    uint64_t revision;
    std::vector<Edge> edges;
  };
  // Losing edge-c-b in the second row is what sets the removal flag. The fourth row loses edge-b-c
  // too, but by then b and c are in separate components, so that step does not count. Four rows
  // are the fewest that can pass the final check of the soak.
  const std::vector<Row> table{
      {"base-cycle",
       "event-base",
       1,
       {{"edge-a-b", "a", "b"}, {"edge-b-c", "b", "c"}, {"edge-c-b", "c", "b"}}},
      {"removed-cycle-edge", "event-removed", 2, {{"edge-a-b", "a", "b"}, {"edge-b-c", "b", "c"}}},
      {"extended-tail",
       "event-tail",
       3,
       {{"edge-a-b", "a", "b"}, {"edge-b-c", "b", "c"}, {"edge-c-d", "c", "d"}}},
      {"rerouted-tail",
       "event-rerouted",
       4,
       {{"edge-a-b", "a", "b"}, {"edge-b-d", "b", "d"}, {"edge-d-c", "d", "c"}}},
  };
  std::vector<Revision> revisions;
  for (const Row& row : table) {
    std::vector<UnifiedHypergraphHyperedgeV0> hyperedges;
    for (const Edge& edge : row.edges) {
      hyperedges.push_back(
          demand_sliced_monotone_fact_propagation_soak_hyperedge(edge.id, edge.tail, edge.head));
    }
    // The event sits on the start node "a". An event on another node of the slice could seed the
    // batch without seeding the demand run, and the two would then differ.
    revisions.push_back(demand_sliced_monotone_fact_propagation_settle_soak_revision_v0(
        row.revision_id, {"a"}, {"c"}, std::move(hyperedges),
        {node_fact_event(row.event_id, row.revision, "a",
                         AbstractClassValueV0{AbstractClassValueV0::Exact{"button"}})}));
  }
  return revisions;
}

base::Result<DemandSlicedMonotoneFactPropagationSettleSoakReportV0>
run_demand_sliced_monotone_fact_propagation_settle_soak_v0(const std::vector<Revision>& revisions) {
  DemandSlicedMonotoneFactPropagationSettleSoakReportV0 report{.requested_revision_count =
                                                                   revisions.size()};
  std::set<std::string> digests;
  bool leading_run = true;
  for (std::size_t i = 0; i < revisions.size(); ++i) {
    const Revision& revision = revisions[i];
    // The batch run gets neither starts nor targets; its keys are narrowed afterwards by
    // project_fact_keys.
    const auto batch_keys = demand_sliced_monotone_fact_propagation_batch_fact_keys_v0(
        revision.hyperedges, revision.events);
    if (!batch_keys) return tl::make_unexpected(batch_keys.error());
    const auto index = demand_sliced_monotone_fact_propagation_demand_index_v0(revision.hyperedges);
    const auto demand = run_demand_sliced_monotone_fact_propagation_demand_with_index_v0(
        revision.start_node_ids, revision.target_node_ids, index, revision.events,
        revision.events.size());
    if (!demand) return tl::make_unexpected(demand.error());
    const std::set<std::string> projected(demand->projected_node_ids.begin(),
                                          demand->projected_node_ids.end());
    const std::vector<std::string> projected_keys = project_fact_keys(*batch_keys, projected);
    auto digest = content_digest(revision);
    if (!digest) return tl::make_unexpected(std::move(digest.error()));

    // The equal flag compares whole lists, so the keys must match in order as well as in content.
    // The first revision has no predecessor: the test on i keeps its removal flag false and the
    // index in range.
    DemandSlicedMonotoneFactPropagationSettleSoakRevisionReportV0 entry{
        .revision_id = revision.revision_id,
        .content_digest = std::move(*digest),
        .demand_fact_count = demand->fact_keys.size(),
        .projected_batch_fact_count = projected_keys.size(),
        .equal = demand->fact_keys == projected_keys,
        .has_in_scc_edge_removal =
            i > 0 && removes_in_scc_edge(revisions[i - 1].hyperedges, revision.hyperedges)};
    // Once false it stays false. Results equal, equal, different, equal give a consecutive count
    // of 2 and a divergence count of 1.
    leading_run = leading_run && entry.equal;
    if (leading_run) add_saturating(report.consecutive_equal_count);
    if (!entry.equal) ++report.divergence_count;
    report.has_in_scc_edge_removal =
        report.has_in_scc_edge_removal || entry.has_in_scc_edge_removal;
    // Must come before the push below, which moves the entry and its digest away.
    digests.insert(entry.content_digest);
    report.revisions.push_back(std::move(entry));
  }
  report.distinct_revision_count = digests.size();
  // A repeated revision fails the first condition: five requested with one repeat give 4 distinct.
  // An empty list passes the first two conditions, 0 against 0 and no divergence, and is stopped
  // by the count.
  report.all_revisions_equal = report.distinct_revision_count == report.requested_revision_count &&
                               report.divergence_count == 0 &&
                               report.requested_revision_count > 3 &&
                               report.has_in_scc_edge_removal;
  return report;
}

}  // namespace zavel_streaming_ifds
