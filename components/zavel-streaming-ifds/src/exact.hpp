// Exact fact propagation and its incremental route. The batch propagation
// pushes every event's value along the transfers of the hypergraph until no
// new (node, value) pair appears; the exact run reports it together with the
// exact reachable set of a start, and also tries the incremental route (the
// previous run's reachable set updated by closures around the touched nodes,
// the previous run's facts kept where the new batch says nothing), falling
// back to the exact answer wherever the two differ.
//
// Invariants: the reported facts and reachable set are always the exact ones;
// the incremental route only decides whether a fallback is recorded. Facts are
// sorted by node id, then fact id. Nothing outlives a call. A run whose
// intern table would overflow 32-bit indices fails with the table's message.
#pragma once

#include "zavel-streaming-ifds/src/lib.hpp"

#include "base/src/result.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_streaming_ifds {

using EventList = std::span<const DemandSlicedMonotoneFactPropagationEventInputV0>;
using Rows = std::span<const UnifiedHypergraphHyperedgeV0>;

/// The propagation both the batch and the demand route run: intern the
/// events' nodes and the transfers in play, seed the events whose node is in
/// `seed_node_ids` (absent: every event), and push facts first-in first-out
/// along the transfers leaving their node, keeping the first derivation of
/// each (node, value) pair. `in_play` lists transfer positions ascending
/// (absent: the whole table); every application adds 1 to `*applications`
/// when given (saturating). Fails when the run needs more node ids or values
/// than 32-bit indices address.
base::Result<FactList>
propagate_monotone_facts_over(const DemandSlicedMonotoneFactPropagationTransferTableV0& table,
                              const std::vector<std::size_t>* in_play, EventList events,
                              const std::set<std::string>* seed_node_ids, uint64_t* applications);

/// The batch propagation over the whole table and the first `event_count`
/// events.
base::Result<FactList>
propagate_monotone_facts_with_table(const DemandSlicedMonotoneFactPropagationTransferTableV0& table,
                                    EventList events, std::size_t event_count);

/// `fact_keys` of the batch propagation over the rows' table and the events.
base::Result<std::vector<std::string>>
demand_sliced_monotone_fact_propagation_batch_fact_keys_v0(Rows rows, EventList events);

/// The nodes a breadth-first walk from `start` reaches, sorted, and the
/// number of queue pops (saturating).
struct ReachableWithWork {
  std::vector<std::string> node_ids{};
  uint64_t work = 0;
};
ReachableWithWork reachable_node_ids_with_work(const std::string& start, Rows rows);

/// The square of the bit length of max(n, 1): 1, 4, 4, 9, 9, 9, 9, 16, …
uint64_t polylog_query_bound(uint64_t n);

/// The reachability oracle of the exact run: a plain breadth-first search.
struct DemandSlicedMonotoneFactPropagationExactBfsConnectivityBackendV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-streaming-ifds.exact-bfs-connectivity-backend";
  std::string_view layer_marker = PROPAGATION_GATE;
  std::string_view feature_gate = PROPAGATION_GATE;

  /// The nodes reachable from `start` over the rows' node adjacency, sorted;
  /// the start only when a cycle leads back to it.
  std::vector<std::string> reachable_node_ids(const std::string& start, Rows rows) const;
};

/// What one batch of events changes.
struct DemandSlicedMonotoneFactPropagationUpdateV0 {
  std::optional<uint64_t> base_revision{};  // smallest revision - 1; absent for none or 0
  std::optional<uint64_t> refinement_context_digest{};  // the first event's that has one
  std::string update_id{};
  std::vector<std::string> changed_node_ids{};  // distinct, byte order
  std::string_view schema_version = "0";
  std::string_view product = "zavel-streaming-ifds.update";
  std::string_view layer_marker = PROPAGATION_GATE;
  std::string_view feature_gate = PROPAGATION_GATE;
  uint64_t target_revision = 0;  // largest revision; 0 without events
  bool has_node_batch = false;
  /// Whether the update asks readers to drop every cached result; the exact
  /// run always updates in place, so it never does.
  bool requires_full_recompute = false;
  bool operator==(const DemandSlicedMonotoneFactPropagationUpdateV0&) const = default;
};

/// The update record of `events`.
DemandSlicedMonotoneFactPropagationUpdateV0
demand_sliced_monotone_fact_propagation_update_v0(std::string update_id, EventList events);

/// The incremental reachable set, kept only to be compared with the exact
/// one.
struct ReachabilityDeltaComputationV0 {
  std::string start_node_id{};
  std::vector<std::string> reachable_node_ids{};
  std::vector<std::string> touched_node_ids{};
  std::string_view schema_version = "0";
  std::string_view product = "zavel-streaming-ifds.reachability-delta";
  std::string_view layer_marker = PROPAGATION_GATE;
  std::string_view feature_gate = PROPAGATION_GATE;
  uint64_t work = 0;
};

/// The reported reachable set and the query bound it is measured against.
struct DemandSlicedMonotoneFactPropagationExactBfsConnectivityWitnessV0 {
  std::string start_node_id{};
  std::vector<std::string> reachable_node_ids{};
  std::string_view schema_version = "0";
  std::string_view product = "zavel-streaming-ifds.exact-connectivity-witness";
  std::string_view layer_marker = PROPAGATION_GATE;
  std::string_view feature_gate = PROPAGATION_GATE;
  std::string_view connectivity_backend = "exactBfsReachability";
  std::string_view polylog_bound_scope = "targetOnlyNotAsymptoticEvidence";
  uint64_t polylog_query_bound = 0;
  /// The set is the breadth-first answer itself, never an estimate.
  bool reachability_exact = true;
  bool reachability_complete = true;
};

/// A run's result kept for the next run of the same start.
struct DemandSlicedMonotoneFactPropagationSummaryCacheEntryV0 {
  std::string start_node_id{};
  std::vector<std::string> reachable_node_ids{};
  std::vector<std::string> fact_keys{};
  FactList facts{};
  std::string summary_digest{};  // "fnv64:" and 16 hex digits
  std::string_view schema_version = "0";
  std::string_view product = "zavel-streaming-ifds.summary-cache-entry";
  std::string_view layer_marker = PROPAGATION_GATE;
  std::string_view feature_gate = PROPAGATION_GATE;
  bool reused_previous_facts = false;
};

/// An entry holding the given parts and the FNV-1a digest of the start, each
/// reachable node and each key.
DemandSlicedMonotoneFactPropagationSummaryCacheEntryV0
demand_sliced_monotone_fact_propagation_summary_cache_entry_from_parts_v0(
    std::string start_node_id, std::vector<std::string> reachable_node_ids,
    std::vector<std::string> fact_keys, FactList facts, bool reused_previous_facts);

/// An entry whose facts are rebuilt from `fact_keys` by `legacy_fact_from_key`
/// (keys that give none are skipped).
DemandSlicedMonotoneFactPropagationSummaryCacheEntryV0
demand_sliced_monotone_fact_propagation_summary_cache_entry_v0(
    std::string start_node_id, std::vector<std::string> reachable_node_ids,
    std::vector<std::string> fact_keys, bool reused_previous_facts);

using SummaryCacheEntries = std::span<const DemandSlicedMonotoneFactPropagationSummaryCacheEntryV0>;

/// Which part of the incremental route was replaced by the exact answer.
enum class DemandSlicedMonotoneFactPropagationFallbackKindV0 : uint8_t {
  Reachability = 0,
  Fact = 1,
};

/// The result of the exact run.
struct DemandSlicedMonotoneFactPropagationAnalysisReportV0 {
  DemandSlicedMonotoneFactPropagationUpdateV0 update{};
  DemandSlicedMonotoneFactPropagationExactBfsConnectivityWitnessV0 connectivity_witness{};
  /// In the order applied: reachability before fact.
  std::vector<DemandSlicedMonotoneFactPropagationFallbackKindV0> fallbacks_applied{};
  FactList facts{};
  FactList incremental_facts{};
  std::vector<DemandSlicedMonotoneFactPropagationSummaryCacheEntryV0> summary_cache_entries{};
  std::string_view schema_version = "0";
  std::string_view product = "zavel-streaming-ifds.analysis-report";
  std::string_view layer_marker = PROPAGATION_GATE;
  std::string_view feature_gate = PROPAGATION_GATE;
  uint64_t event_count = 0;
  /// Every event seeds, so this repeats `event_count`.
  uint64_t seeded_event_count = 0;
  uint64_t output_fact_count = 0;
  uint64_t new_fact_key_count = 0;
  uint64_t reused_fact_key_count = 0;
  uint64_t transfer_function_count = 0;
  uint64_t touched_node_count = 0;
  uint64_t reachability_work = 0;
  uint64_t bfs_work = 0;
  bool incremental_precision_parity_with_batch = false;
  bool reachability_parity = false;
  bool reachability_delta_computed = false;

  /// Whether `kind` is among the fallbacks applied.
  bool fallback_applied_for(DemandSlicedMonotoneFactPropagationFallbackKindV0 kind) const;
};

/// Propagates `events` over `rows` for `start_node_id` and reports the exact
/// facts and reachable set, with the incremental route over `previous`
/// checked against them. Fails as the propagation does.
base::Result<DemandSlicedMonotoneFactPropagationAnalysisReportV0>
run_demand_sliced_monotone_fact_propagation_exact_v0(
    std::string update_id, const std::string& start_node_id, Rows rows, EventList events,
    const DemandSlicedMonotoneFactPropagationExactBfsConnectivityBackendV0& backend,
    SummaryCacheEntries previous);

/// Every reachable node of every entry for exactly this start.
std::set<std::string> previous_reachable_node_ids_for_start(SummaryCacheEntries previous,
                                                            const std::string& start_node_id);

/// Fact key to fact over every entry, whatever its start: an entry's facts
/// replace earlier ones under their key; its listed keys not yet held add
/// their legacy fact, when they give one.
std::map<std::string, DemandSlicedMonotoneFactPropagationFactV0>
previous_facts_by_key(SummaryCacheEntries previous);

/// Adds `node_id` and everything reachable from it to `reachable`, marking
/// every popped node touched and counting pops in `work` (saturating).
void add_reachable_closure(const std::string& node_id, const NodeAdjacency& adjacency,
                           std::set<std::string>& reachable, std::set<std::string>& touched,
                           uint64_t& work);

/// Removes `node_id` and what then loses support from `reachable`. Support
/// is judged one step back (a predecessor that is the start or reachable),
/// so a cycle cut off from the start keeps itself: the exact comparison
/// catches that.
void remove_unreachable_closure(const std::string& node_id, const NodeAdjacency& adjacency,
                                const NodeAdjacency& reverse, const std::string& start_node_id,
                                std::set<std::string>& reachable, std::set<std::string>& touched,
                                uint64_t& work);

/// The batch facts plus every previous fact at a node that no batch fact is
/// about, sorted by node id, then fact id. Fails as the propagation does.
base::Result<FactList> incremental_propagate_monotone_facts(
    const DemandSlicedMonotoneFactPropagationTransferTableV0& table, EventList events,
    std::size_t event_count,
    const std::map<std::string, DemandSlicedMonotoneFactPropagationFactV0>& previous_facts);

/// The batch fact keys plus every previous key whose node no batch fact is
/// about, sorted, without repeats. Fails as the propagation does.
base::Result<std::vector<std::string>>
incremental_fact_keys(const DemandSlicedMonotoneFactPropagationTransferTableV0& table,
                      EventList events, std::size_t event_count,
                      const std::set<std::string>& previous_keys);

}  // namespace zavel_streaming_ifds
