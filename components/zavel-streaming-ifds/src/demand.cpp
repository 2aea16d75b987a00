/*
 * Computes facts only for the part of a graph that the demanded targets depend on, and can compare
 * the result with a run over everything. An index built from the rows lists transfers by target
 * and successors by source. A walk backwards from the targets and one forwards from the starts cut
 * out a slice, and propagation is limited to the transfers found on the way back. The equivalence
 * check filters the batch facts down to a slice worked out from the rows instead of the index.
 * Separately, the readiness report turns artifact verdicts into gates and counts the green ones.
 */
#include "zavel-streaming-ifds/src/demand.hpp"

#include <algorithm>
#include <deque>
#include <unordered_set>

namespace zavel_streaming_ifds {
namespace {

using Verdict = DemandSlicedMonotoneFactPropagationGateArtifactVerdictV0;
using GateReadiness = DemandSlicedMonotoneFactPropagationGateReadinessV0;

// Every node popped by a first-in first-out walk backwards from the targets.
template <class Predecessors>
std::set<std::string> walk_backwards(const std::vector<std::string>& target_node_ids,
                                     Predecessors&& each_predecessor) {
  std::set<std::string> backward;
  std::deque<std::string> queue(target_node_ids.begin(), target_node_ids.end());
  while (!queue.empty()) {
    std::string node = std::move(queue.front());
    queue.pop_front();
    // A node is marked when popped, not when queued, so it may wait in the queue several times;
    // the failed insert drops the repeats and ends cycles. The callback therefore runs once for
    // each distinct node, targets included.
    if (!backward.insert(node).second) continue;
    each_predecessor(node, [&queue](const std::string& source) { queue.push_back(source); });
  }
  return backward;
}

// A SHA-256 digest is 32 bytes, hence 64 hex digits, accepted in either case. Only the form is
// checked, not what the digest belongs to.
bool is_hex_digest(std::string_view text) {
  return text.size() == 64 && std::ranges::all_of(text, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

// The first failing condition names the refusal, so their order counts. A verdict with both fields
// empty is reported as absent, while one with a digest but no product is an unexpected product.
// Green is set only when no condition fails.
GateReadiness gate_readiness(const Verdict& verdict, std::string_view expected_product) {
  GateReadiness gate{.source_product = verdict.source_product,
                     .artifact_sha256 = verdict.artifact_sha256};
  if (verdict.source_product.empty() && verdict.artifact_sha256.empty()) {
    gate.refusal = "absent artifact verdict";
  } else if (verdict.source_product != expected_product) {
    gate.refusal = "unexpected source product";
  } else if (!is_hex_digest(verdict.artifact_sha256)) {
    gate.refusal = "malformed artifact sha256";
  } else if (!verdict.green) {
    gate.refusal = "artifact verdict red";
  } else {
    gate.green = true;
  }
  return gate;
}

}  // namespace

DemandSlicedMonotoneFactPropagationDemandIndexV0
demand_sliced_monotone_fact_propagation_demand_index_v0(Rows rows) {
  DemandSlicedMonotoneFactPropagationDemandIndexV0 index{
      .transfer_table = demand_sliced_monotone_fact_propagation_transfer_table_v0(rows)};
  // Positions are indices into `transfer_table`, so the table may not be reordered once the index
  // is built. A transfer from a and b to c at position 0 gives c the position list [0] and makes c
  // a successor of both a and b.
  for (std::size_t position = 0; position < index.transfer_table.size(); ++position) {
    const auto& transfer = index.transfer_table[position];
    index.transfer_positions_by_target[transfer.target_node_id].push_back(position);
    for (const std::string& source : transfer.source_node_ids) {
      index.successors_by_source[source].insert(transfer.target_node_id);
    }
  }
  return index;
}

std::set<std::string> collect_forward_nodes_within(const std::vector<std::string>& start_node_ids,
                                                   const SuccessorMap* successors,
                                                   const std::set<std::string>* allowed) {
  std::set<std::string> result;
  // Without a successor map there is nothing to follow, so the result is the starts that `allowed`
  // admits. A null `allowed` admits every node.
  if (successors == nullptr) {
    for (const std::string& start : start_node_ids) {
      if (allowed == nullptr || allowed->contains(start)) result.insert(start);
    }
    return result;
  }
  std::deque<std::string> queue(start_node_ids.begin(), start_node_ids.end());
  while (!queue.empty()) {
    std::string node = std::move(queue.front());
    queue.pop_front();
    // Tested before the insert, so a node outside `allowed` is neither kept nor walked through,
    // even if it is a start.
    if (allowed != nullptr && !allowed->contains(node)) continue;
    // `node` is moved from here, hence the later lookup through `place`, which points at the
    // stored element.
    const auto [place, is_new] = result.insert(std::move(node));
    if (!is_new) continue;
    const auto found = successors->find(*place);
    if (found == successors->end()) continue;
    queue.insert(queue.end(), found->second.begin(), found->second.end());
  }
  return result;
}

StructuralProjectionWithCandidates
DemandSlicedMonotoneFactPropagationDemandIndexV0::structural_projection_node_set_with_candidates(
    const std::vector<std::string>& start_node_ids,
    const std::vector<std::string>& target_node_ids) const {
  // No targets means no backward limit: the result is all that the starts reach.
  // `relevant_transfer_positions` stays unset, which the demand run takes to mean every transfer.
  if (target_node_ids.empty()) {
    return {.node_ids =
                collect_forward_nodes_within(start_node_ids, &successors_by_source, nullptr)};
  }
  // Filled as a side effect of the backward walk: a transfer into a visited node is one that leads
  // to a target.
  std::set<std::size_t> relevant;
  const std::set<std::string> backward =
      walk_backwards(target_node_ids, [&](const std::string& node, auto&& push) {
        const auto found = transfer_positions_by_target.find(node);
        if (found == transfer_positions_by_target.end()) return;
        for (const std::size_t position : found->second) {
          relevant.insert(position);
          for (const std::string& source : transfer_table[position].source_node_ids) push(source);
        }
      });
  SuccessorMap relevant_successors;
  for (const std::size_t position : relevant) {
    const auto& transfer = transfer_table[position];
    for (const std::string& source : transfer.source_node_ids) {
      relevant_successors[source].insert(transfer.target_node_id);
    }
  }
  // With edges a to b, b to c and a to d, start a and target c, the backward walk finds a, b and
  // c, and the edge to d is left out. The positions can still include transfers whose target no
  // start reaches, so a caller has to filter them by node.
  return {.node_ids = collect_forward_nodes_within(start_node_ids, &relevant_successors, &backward),
          .relevant_transfer_positions = std::move(relevant)};
}

std::vector<std::string> demand_sliced_monotone_fact_propagation_structural_projection_node_ids_v0(
    const std::vector<std::string>& start_node_ids, const std::vector<std::string>& target_node_ids,
    Rows rows) {
  SuccessorMap successors;
  std::unordered_map<std::string, std::set<std::string>> predecessors;
  for (const UnifiedHypergraphHyperedgeV0& row : rows) {
    std::set<std::string>& into = predecessors[row.target_node_id];
    for (const std::string& source : row.source_node_ids) {
      successors[source].insert(row.target_node_id);
      into.insert(source);
    }
  }
  // Unset and empty differ: unset becomes a null pointer that allows all nodes, whereas an empty
  // set would allow none.
  std::optional<std::set<std::string>> backward;
  if (!target_node_ids.empty()) {
    backward = walk_backwards(target_node_ids, [&](const std::string& node, auto&& push) {
      const auto found = predecessors.find(node);
      if (found == predecessors.end()) return;
      for (const std::string& source : found->second) push(source);
    });
  }
  const std::set<std::string> projected =
      collect_forward_nodes_within(start_node_ids, &successors, backward ? &*backward : nullptr);
  return {projected.begin(), projected.end()};
}

base::Result<DemandSlicedMonotoneFactPropagationDemandReportV0>
run_demand_sliced_monotone_fact_propagation_demand_with_index_v0(
    const std::vector<std::string>& start_node_ids, const std::vector<std::string>& target_node_ids,
    const DemandSlicedMonotoneFactPropagationDemandIndexV0& index, EventList events,
    std::size_t event_count) {
  DemandSlicedMonotoneFactPropagationDemandReportV0 report{
      .start_node_ids = start_node_ids, .demand_target_node_ids = target_node_ids};
  const StructuralProjectionWithCandidates projection =
      index.structural_projection_node_set_with_candidates(start_node_ids, target_node_ids);
  const std::set<std::string>& nodes = projection.node_ids;

  std::vector<std::size_t> in_play;
  if (projection.relevant_transfer_positions) {
    in_play.assign(projection.relevant_transfer_positions->begin(),
                   projection.relevant_transfer_positions->end());
  } else {
    in_play.resize(index.transfer_table.size());
    for (std::size_t i = 0; i < in_play.size(); ++i) in_play[i] = i;
  }

  NodeAdjacency projected_adjacency;
  for (const std::size_t position : in_play) {
    const auto& transfer = index.transfer_table[position];
    // A candidate transfer may lead to a node that no start reaches; only edges with both ends in
    // the slice count towards its components.
    if (!nodes.contains(transfer.target_node_id)) continue;
    for (const std::string& source : transfer.source_node_ids) {
      if (nodes.contains(source)) projected_adjacency[source].insert(transfer.target_node_id);
    }
  }

  // A start that cannot reach a target is not in the slice and seeds nothing.
  std::set<std::string> seed_nodes;
  for (const std::string& start : start_node_ids) {
    if (nodes.contains(start)) seed_nodes.insert(start);
  }
  // The clamp lets `event_count` exceed the list, since first() needs a count within its size.
  const base::Result<FactList> facts = propagate_monotone_facts_over(
      index.transfer_table, &in_play, events.first(std::min(event_count, events.size())),
      &seed_nodes, &report.transfer_application_count);
  if (!facts) return tl::make_unexpected(facts.error());
  report.fact_keys = fact_keys(*facts);
  report.projected_node_ids.assign(nodes.begin(), nodes.end());
  report.projected_scc_count =
      zavel_cross_file_summary::collect_directed_graph_sccs(projected_adjacency).size();

  // Searches the full successor map, because the relevant transfers leave out edges that lead
  // away: if a is in the slice and its successor d is not, the flag is set. Without targets the
  // slice already holds every successor of its nodes, so no edge can leave it and the search is
  // skipped.
  if (!target_node_ids.empty()) {
    for (const std::string& node : nodes) {
      const auto found = index.successors_by_source.find(node);
      if (found == index.successors_by_source.end()) continue;
      if (std::ranges::any_of(found->second,
                              [&](const std::string& next) { return !nodes.contains(next); })) {
        report.slice_has_outgoing_edge = true;
        break;
      }
    }
  }
  return report;
}

// Keys keep their order, and those without a value part are dropped whatever their node.
std::vector<std::string> project_fact_keys(const std::vector<std::string>& batch_keys,
                                           const std::set<std::string>& projected) {
  std::vector<std::string> kept;
  for (const std::string& key : batch_keys) {
    const SplitFactKey split = split_fact_key(key);
    if (split.value_key && projected.contains(std::string(split.node_id))) kept.push_back(key);
  }
  return kept;
}

base::Result<DemandSlicedMonotoneFactPropagationDemandEagerEquivalenceV0>
demand_sliced_monotone_fact_propagation_demand_eager_equivalence_v0(
    const std::vector<std::string>& start_node_ids, const std::vector<std::string>& target_node_ids,
    Rows rows, EventList events) {
  const auto index = demand_sliced_monotone_fact_propagation_demand_index_v0(rows);
  const auto demand = run_demand_sliced_monotone_fact_propagation_demand_with_index_v0(
      start_node_ids, target_node_ids, index, events, events.size());
  if (!demand) return tl::make_unexpected(demand.error());
  const auto batch_keys = demand_sliced_monotone_fact_propagation_batch_fact_keys_v0(rows, events);
  if (!batch_keys) return tl::make_unexpected(batch_keys.error());
  // Worked out from the rows rather than taken from the demand report, so that a divergence
  // between the two ways of slicing can show up as different keys.
  const std::vector<std::string> projected_list =
      demand_sliced_monotone_fact_propagation_structural_projection_node_ids_v0(
          start_node_ids, target_node_ids, rows);
  const std::set<std::string> projected(projected_list.begin(), projected_list.end());
  // Batch keys are sorted and distinct already, and filtering keeps that.
  const std::vector<std::string>& demand_keys = demand->fact_keys;
  const std::vector<std::string> eager_keys = project_fact_keys(*batch_keys, projected);
  auto demand_digest = demand_sliced_monotone_fact_propagation_fact_key_set_digest(demand_keys);
  if (!demand_digest) return tl::make_unexpected(std::move(demand_digest.error()));
  auto eager_digest = demand_sliced_monotone_fact_propagation_fact_key_set_digest(eager_keys);
  if (!eager_digest) return tl::make_unexpected(std::move(eager_digest.error()));
  // `equivalent_to_eager` compares the key lists themselves; the digests and counts only accompany
  // the result.
  return DemandSlicedMonotoneFactPropagationDemandEagerEquivalenceV0{
      .demand_fact_key_sha256 = std::move(*demand_digest),
      .eager_fact_key_sha256 = std::move(*eager_digest),
      .demand_fact_key_count = demand_keys.size(),
      .eager_fact_key_count = eager_keys.size(),
      .equivalent_to_eager = demand_keys == eager_keys};
}

DemandSlicedMonotoneFactPropagationDemandReadinessReportV0
demand_sliced_monotone_fact_propagation_demand_readiness_v0(const Verdict& fact_key_gate,
                                                            const Verdict& deletion_corpus,
                                                            const Verdict& complexity_slope,
                                                            const Verdict& relocation_approval,
                                                            bool settle_green) {
  // A verdict has to name the product expected for its gate; the first two gates expect the same
  // one.
  DemandSlicedMonotoneFactPropagationDemandReadinessReportV0 report{
      .fact_key_gate = gate_readiness(fact_key_gate, "zavel-diff-test.boundary"),
      .deletion_corpus_gate = gate_readiness(deletion_corpus, "zavel-diff-test.boundary"),
      .complexity_slope_gate =
          gate_readiness(complexity_slope, "zavel-benchmarks.z5-perf-complexity-slope"),
      .relocation_approval_gate =
          gate_readiness(relocation_approval, "zavel-streaming-ifds.relocation-gate")};
  report.fact_key_gate_green = report.fact_key_gate.green;
  report.deletion_corpus_green = report.deletion_corpus_gate.green;
  report.complexity_slope_green = report.complexity_slope_gate.green;
  report.relocation_approval_green = report.relocation_approval_gate.green;
  report.settle_green = settle_green;
  for (const bool green :
       {report.fact_key_gate_green, report.deletion_corpus_green, report.complexity_slope_green,
        report.relocation_approval_green, settle_green}) {
    if (green) ++report.green_precondition_count;
  }
  // `precondition_count` is not set in this function, so it has to agree with the five flags
  // counted above: the four gates and the caller's `settle_green`. Adding a flag means changing
  // both.
  report.primary_ready = report.green_precondition_count == report.precondition_count;
  return report;
}

}  // namespace zavel_streaming_ifds
