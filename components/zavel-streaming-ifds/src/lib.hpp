// The shared vocabulary of monotone fact propagation over the cross-file
// hypergraph of style modules and symbols: the events that seed facts, the
// transfer table that says how a class value crosses each hyperedge, the node
// adjacency in both directions, the run-local intern table, facts and their
// keys, facts rebuilt from keys an earlier run stored, and the two digests
// (FNV-1a fact ids, framed SHA-256 key-set digests). The exact, incremental
// and demand-driven runs and the settle soak are built from these pieces.
//
// Invariants: facts are plain values and every holder owns its copy. The
// adjacency maps are ordered, so every walk over them and every result built
// from them is the same from run to run; hash maps appear only inside a run,
// where they are looked up and never iterated for a result. A fact key is the
// node id, "|", then the value key; node ids may themselves hold "|", so keys
// are split only by `split_fact_key`.
#pragma once

#include "base/src/result.hpp"
#include "zavel-abstract-value/src/types.hpp"
#include "zavel-cross-file-summary/src/hyperedge.hpp"
#include "zavel-cross-file-summary/src/named_graph_walks.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct evp_md_ctx_st;

namespace zavel_streaming_ifds {

using zavel_abstract_value::AbstractClassValueV0;
using zavel_cross_file_summary::HypergraphEdgeKindV0;
using zavel_cross_file_summary::UnifiedHypergraphHyperedgeV0;

/// Layer marker and feature gate of every record of this component.
inline constexpr std::string_view PROPAGATION_GATE = "demand-sliced-monotone-fact-propagation";

/// What an event is about. Only the reachability update of the exact run
/// reads the payloads; seeding reads the event's own node id and value.
struct DemandSlicedMonotoneFactPropagationEventKindV0 {
  // The payloads carry no member initialisers: the variant below must see
  // them default-constructible before this record is complete.
  struct EdgeInserted {
    std::string source_node_id;
    std::string target_node_id;
    bool operator==(const EdgeInserted&) const = default;
  };
  struct EdgeDeleted {
    std::string source_node_id;
    std::string target_node_id;
    bool operator==(const EdgeDeleted&) const = default;
  };
  struct NodeChanged {
    std::string node_id;
    bool operator==(const NodeChanged&) const = default;
  };
  /// Its unsupported closure leaves the reachable set.
  struct NodeDeleted {
    std::string node_id;
    bool operator==(const NodeDeleted&) const = default;
  };
  /// The kind of every event the system itself creates.
  struct NodeFact {
    std::string node_id;
    bool operator==(const NodeFact&) const = default;
  };
  struct NodeAnnotated {
    uint64_t annotation;
    std::string node_id;
    bool operator==(const NodeAnnotated&) const = default;
  };
  /// Marks the update record; changes no reachability.
  struct NodeBatch {
    std::vector<std::string> node_ids;
    bool operator==(const NodeBatch&) const = default;
  };

  std::variant<EdgeInserted, EdgeDeleted, NodeChanged, NodeDeleted, NodeFact, NodeAnnotated,
               NodeBatch>
      payload{};
  bool operator==(const DemandSlicedMonotoneFactPropagationEventKindV0&) const = default;
};

/// One fact seed or one graph change.
struct DemandSlicedMonotoneFactPropagationEventInputV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-streaming-ifds.event-input";
  std::string_view layer_marker = PROPAGATION_GATE;
  std::string_view feature_gate = PROPAGATION_GATE;
  std::string event_id{};
  uint64_t revision = 0;
  std::string node_id{};
  std::optional<uint64_t> refinement_context_digest{};
  DemandSlicedMonotoneFactPropagationEventKindV0 event_kind{};
  AbstractClassValueV0 abstract_value{};
  bool operator==(const DemandSlicedMonotoneFactPropagationEventInputV0&) const = default;
};

/// The `nodeFact` event seeding `value` at `node_id`, as the system itself
/// creates events: the payload names the event's own node, no refinement
/// context.
DemandSlicedMonotoneFactPropagationEventInputV0 node_fact_event(std::string event_id,
                                                                uint64_t revision,
                                                                std::string node_id,
                                                                AbstractClassValueV0 value);

/// How a class value crosses one hyperedge. `transfer_name` follows from
/// `edge_kind` alone: "composeClassSet" for the three composes kinds,
/// "valueAliasPreserving" for value and icss, "semanticReferencePreserving"
/// for the rest.
struct DemandSlicedMonotoneFactPropagationTransferFunctionV0 {
  std::string hyperedge_id{};
  std::vector<std::string> source_node_ids{};
  std::string target_node_id{};
  std::string_view schema_version = "0";
  std::string_view product = "zavel-streaming-ifds.transfer-function";
  std::string_view layer_marker = PROPAGATION_GATE;
  std::string_view feature_gate = PROPAGATION_GATE;
  std::string_view transfer_name{};
  HypergraphEdgeKindV0 edge_kind = HypergraphEdgeKindV0::ComposesLocal;
  bool operator==(const DemandSlicedMonotoneFactPropagationTransferFunctionV0&) const = default;
};

/// One transfer per row, in row order; a transfer is addressed by its
/// position.
using DemandSlicedMonotoneFactPropagationTransferTableV0 =
    std::vector<DemandSlicedMonotoneFactPropagationTransferFunctionV0>;

/// Node id to the ordered set of its direct successors (or predecessors).
using NodeAdjacency = zavel_cross_file_summary::DirectedGraph;

/// A fact about the class-name strings at one node.
struct DemandSlicedMonotoneFactPropagationFactV0 {
  AbstractClassValueV0 value{};
  std::string fact_id{};  // "fact:" and the FNV-1a digest of the fact key
  std::string node_id{};
  /// How the fact arose, oldest step first: "event:<eventId>",
  /// "transfer:<hyperedgeId>" or "reused:<fact key>".
  std::vector<std::string> derivation{};
  std::string_view schema_version = "0";
  std::string_view product = "zavel-streaming-ifds.fact";
  std::string_view layer_marker = PROPAGATION_GATE;
  std::string_view feature_gate = PROPAGATION_GATE;
  bool operator==(const DemandSlicedMonotoneFactPropagationFactV0&) const = default;
};

using FactList = std::vector<DemandSlicedMonotoneFactPropagationFactV0>;

/// A fact identified within one run by its interned node and value.
struct DemandSlicedMonotoneFactPropagationInternedFactV0 {
  std::vector<std::string> derivation{};
  uint32_t node_index = 0;
  uint32_t value_index = 0;
};

/// Node ids and class values of one run, numbered by first appearance. Made
/// fresh for each run and dropped at its end.
///
/// Invariant: no node id and no value (by class-value equality, tags and
/// witnesses included) is held twice, and indices never wrap: a run that
/// would need more entries than 32-bit indices address is refused with
/// `std::length_error`, which `propagate_monotone_facts_over`, the one owner
/// of a table, turns into its failed result.
class DemandSlicedMonotoneFactPropagationRunInternTableV0 {
public:
  /// Every index a 32-bit unsigned number can hold.
  static constexpr uint64_t FULL_CAPACITY = uint64_t{1} << 32;

  /// `capacity` bounds the entries of each list; below `FULL_CAPACITY` only
  /// to exercise the refusal.
  explicit DemandSlicedMonotoneFactPropagationRunInternTableV0(uint64_t capacity = FULL_CAPACITY)
      : capacity_(capacity) {}

  /// Room for this many node ids and values without reallocation.
  void reserve(std::size_t node_count, std::size_t value_count);

  /// The index of `node_id`, appended when new. Throws `std::length_error`
  /// when a new id would not fit.
  uint32_t intern_node_id(std::string_view node_id);

  /// The (node index, value index) pair of a fact, interning both. Throws
  /// `std::length_error` when a new entry would not fit.
  std::pair<uint32_t, uint32_t> intern_fact_key(std::string_view node_id,
                                                const AbstractClassValueV0& value);

  /// The index of `value`, appended when no equal value is held. Throws
  /// `std::length_error` when a new value would not fit.
  uint32_t intern_value(const AbstractClassValueV0& value);

  /// The fact of an interned pair, with its key, digest and a copy of the
  /// derivation. The indices must come from this table.
  DemandSlicedMonotoneFactPropagationFactV0
  materialize_fact(const DemandSlicedMonotoneFactPropagationInternedFactV0& fact) const;

  const std::vector<std::string>& node_ids() const { return node_ids_; }
  const std::vector<AbstractClassValueV0>& values() const { return values_; }

private:
  uint64_t capacity_;
  std::vector<std::string> node_ids_{};
  std::unordered_map<std::string, uint32_t> node_index_{};
  std::vector<AbstractClassValueV0> values_{};
  // Equal values have equal keys, so one key's bucket holds every candidate.
  std::unordered_map<std::string, std::vector<uint32_t>> values_by_key_{};
};

/// Successors of every node named by a row (an empty set for a node without
/// any). Repeated sources and repeated rows give one entry.
NodeAdjacency demand_sliced_monotone_fact_propagation_node_adjacency(
    std::span<const UnifiedHypergraphHyperedgeV0> rows);

/// Predecessors of every node named by a row (an empty set for a node
/// without any).
NodeAdjacency demand_sliced_monotone_fact_propagation_reverse_adjacency(
    std::span<const UnifiedHypergraphHyperedgeV0> rows);

/// One transfer per row, same order.
DemandSlicedMonotoneFactPropagationTransferTableV0
demand_sliced_monotone_fact_propagation_transfer_table_v0(
    std::span<const UnifiedHypergraphHyperedgeV0> rows);

/// The value that reaches the transfer's target. Composes kinds add the
/// target's local name (the last non-empty piece of its id split at "/", "#",
/// ".", ":" and "|", or the whole id) to an exact or finiteSet value, giving
/// a sorted finiteSet without adjacent repeats; every other kind and every
/// other shape passes the value unchanged.
AbstractClassValueV0 apply_demand_sliced_monotone_fact_propagation_transfer(
    const DemandSlicedMonotoneFactPropagationTransferFunctionV0& transfer,
    const AbstractClassValueV0& value);

/// The value key: "bottom", "exact:v", "finiteSet:" with the values sorted
/// and joined by "," (repeats kept), the automaton's own key, "prefix:p",
/// "suffix:s", "prefixSuffix:p:s:n", "charInclusion:must:may:bool",
/// "composite:p:s:n:must:may:bool" ("-" for an absent part), "top" or
/// "top:<tag>" for the two automaton size tags.
std::string abstract_class_value_key(const AbstractClassValueV0& value);

/// The node id, "|", then the value key.
std::string fact_key(std::string_view node_id, const AbstractClassValueV0& value);

/// A fact key taken apart. `value_key` starts after the first "|" whose whole
/// remaining text is a well-formed value key ("bottom", "top", or a text
/// beginning with a value-key prefix such as "exact:"), so node ids holding
/// "|" and value keys holding "|" both survive; without such a "|" there is
/// no value key and `node_id` is the whole key.
struct SplitFactKey {
  std::string_view node_id{};
  std::optional<std::string_view> value_key{};
  bool operator==(const SplitFactKey&) const = default;
};
SplitFactKey split_fact_key(std::string_view key);

/// The fact keys of `facts`, sorted by bytes, without repeats.
std::vector<std::string>
fact_keys(std::span<const DemandSlicedMonotoneFactPropagationFactV0> facts);

/// "fact:" and the 16-hex-digit FNV-1a 64 of the key's bytes followed by the
/// byte 0xFF.
std::string fact_id_for_key(std::string_view key);

/// The 64-bit FNV-1a over `parts`, each followed by the byte 0xFF.
uint64_t fnv1a64_of_parts(std::span<const std::string_view> parts);

/// The fact an earlier run stored as `key`: top, bottom, exact (leading
/// repeats of "exact:" removed) or finiteSet (leading repeats of "finiteSet:"
/// removed, split at every ",", empty pieces kept, nothing sorted). Its id is
/// the key's digest and its derivation "reused:<key>". Absent for a key
/// without a value key and for every other value form.
std::optional<DemandSlicedMonotoneFactPropagationFactV0> legacy_fact_from_key(std::string_view key);

/// SHA-256 over framed parts: each part is fed as its decimal byte length,
/// ":", its bytes and ";", so that no two part lists feed the same bytes.
/// Constructing never fails: a libcrypto without SHA-256 is reported by
/// `finish`.
class FramedSha256 {
public:
  FramedSha256();
  ~FramedSha256();
  FramedSha256(const FramedSha256&) = delete;
  FramedSha256& operator=(const FramedSha256&) = delete;

  /// Feeds one framed part ("abc" as the seven bytes "3:abc;").
  void update_digest_part(std::string_view part);

  /// The digest of the parts fed so far as 64 lowercase hexadecimal digits;
  /// the state is spent afterwards. Fails with "SHA-256 is not available from
  /// libcrypto" when the digest could not be set up.
  base::Result<std::string> finish();

private:
  evp_md_ctx_st* context_;  // null when libcrypto could not set up SHA-256
};

/// The framed SHA-256 of `keys` in the given order (callers pass sorted
/// lists); fails as `FramedSha256::finish` does.
base::Result<std::string>
demand_sliced_monotone_fact_propagation_fact_key_set_digest(std::span<const std::string> keys);

}  // namespace zavel_streaming_ifds
