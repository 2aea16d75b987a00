// The evidence graph: a stable identity, a guarantee level and a source of
// assurance for every piece of evidence a rewrite or a proof relies on, the
// graph of which query demanded which evidence node, the two witness checks
// that turn a ledger cell key or a list of provenance labels into a proof
// that the check passed, and the catalogue of rewrite-safety obligation
// families that pass contracts read.
//
// Invariants: a graph holds exactly the nodes its edges demand, once each and
// in key order, and its edges as given; no graph admits a node whose
// fixture-witness kind is paired with a family other than "floorAssumption" or
// "sampledFixtureCorpus". Building never walks the graph, so cycles, repeated
// edges and long chains cost nothing extra. Knows no producer of evidence and
// no JSON beyond the writer of a node key. Pure functions, any thread.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace json_writer {
class JsonSink;
}

namespace zavel_evidence_graph {

/// The identity of an evidence node. Keys order by `query_identity`, then
/// `input_identity`, byte-wise (bytes compare as unsigned).
struct EvidenceNodeKeyV0 {
  /// The product id of the record kind, for example
  /// "zavel-cascade-proof.cascade-proof-record".
  std::string query_identity;
  /// The id of the record within that kind.
  std::string input_identity;

  /// A key holding copies of both texts.
  static EvidenceNodeKeyV0 make(std::string_view query_identity, std::string_view input_identity);

  auto operator<=>(const EvidenceNodeKeyV0&) const = default;
};

/// How strong a piece of evidence is.
enum class GuaranteeKindV0 : uint8_t {
#define ZAVEL_GUARANTEE_KIND(Name, text, is_fixture_witness) Name,
#include "zavel-evidence-graph/src/guarantees.def"
};

/// Where the assurance of a piece of evidence comes from.
enum class GuaranteeFamilyV0 : uint8_t {
#define ZAVEL_GUARANTEE_FAMILY(Name, text) Name,
#include "zavel-evidence-graph/src/guarantees.def"
};

inline constexpr std::size_t GUARANTEE_KIND_COUNT = 0
#define ZAVEL_GUARANTEE_KIND(Name, text, is_fixture_witness) +1
#include "zavel-evidence-graph/src/guarantees.def"
    ;

inline constexpr std::size_t GUARANTEE_FAMILY_COUNT = 0
#define ZAVEL_GUARANTEE_FAMILY(Name, text) +1
#include "zavel-evidence-graph/src/guarantees.def"
    ;

/// The JSON text of `kind` ("floor", "sampledFixtureWitness", …); static storage.
std::string_view guarantee_kind_text(GuaranteeKindV0 kind);

/// The JSON text of `family` ("byteIdentityOracle", …); static storage.
std::string_view guarantee_family_text(GuaranteeFamilyV0 family);

/// Whether `kind` rests on a sampled fixture rather than on a proof: the
/// sampled, scheduler-priority, metric-input and alpha-renaming-stable-hash
/// fixture witnesses.
bool is_fixture_witness_kind(GuaranteeKindV0 kind);

/// Whether a node may pair `kind` with `family`: always, except that a
/// fixture-witness kind pairs only with "floorAssumption" or
/// "sampledFixtureCorpus", so that no fixture is passed off as a proof.
bool is_admissible_guarantee_pair(GuaranteeKindV0 kind, GuaranteeFamilyV0 family);

/// Five texts a producer may attach to a node to say how precise the
/// analysis behind it was; the graph copies them unchanged and compares them
/// as a whole.
struct EvidenceAnalysisPrecisionV0 {
  std::string product;
  std::string value_domain;
  std::string flow_sensitivity;
  std::string context_sensitivity;
  std::string revision_axis;
  bool operator==(const EvidenceAnalysisPrecisionV0&) const = default;
};

/// A piece of evidence. A producer offers it as a seed; the graph builder
/// admits it as a node when an edge demands its key, so seed and node are one
/// record.
struct EvidenceNodeV0 {
  EvidenceNodeKeyV0 key;
  /// Each a prefix such as "obligation:", "primitive:" or "featureGate:"
  /// followed by a value.
  std::vector<std::string> provenance_labels;
  std::optional<EvidenceAnalysisPrecisionV0> analysis_precision;
  GuaranteeKindV0 guarantee_kind = GuaranteeKindV0::Floor;
  GuaranteeFamilyV0 guarantee_family = GuaranteeFamilyV0::FloorAssumption;
  bool operator==(const EvidenceNodeV0&) const = default;
};

/// What a producer offers the graph builder.
using EvidenceNodeSeedV0 = EvidenceNodeV0;

/// One demand: the record `demanding_query` relied on the node `demanded_node`.
struct EvidenceDemandEdgeV0 {
  /// The product id of the demanding record.
  std::string demanding_query;
  EvidenceNodeKeyV0 demanded_node;
  /// Why, for example "cascade-proof-evidence".
  std::string demand_label;

  /// An edge holding copies of the texts and the key.
  static EvidenceDemandEdgeV0 make(std::string_view demanding_query,
                                   const EvidenceNodeKeyV0& demanded_node,
                                   std::string_view demand_label);

  bool operator==(const EvidenceDemandEdgeV0&) const = default;
};

/// The demanded nodes, in key order and once each, and the demand edges in
/// the order they were given. Exchanged in memory only.
struct EvidenceGraphV0 {
  std::vector<EvidenceNodeV0> nodes;
  std::vector<EvidenceDemandEdgeV0> edges;
  std::string_view schema_version = "0";
  std::string_view product = "zavel-evidence-graph.graph";
  bool operator==(const EvidenceGraphV0&) const = default;
};

/// Why a graph was refused.
enum class EvidenceGraphRefusalReasonV0 : uint8_t {
  /// An edge demands a key that no seed provides.
  MissingSeed,
  /// The seed of a demanded key pairs a fixture-witness kind with a family
  /// other than "floorAssumption" or "sampledFixtureCorpus".
  InadmissibleGuaranteePair,
};

/// The first demanded key, in key order, that keeps the graph from being
/// built, and why. An ordinary result: the caller decides what to report.
struct EvidenceGraphRefusalV0 {
  EvidenceGraphRefusalReasonV0 reason = EvidenceGraphRefusalReasonV0::MissingSeed;
  EvidenceNodeKeyV0 key;
  bool operator==(const EvidenceGraphRefusalV0&) const = default;
};

/// The graph of `edges` over `seeds`. Seeds are indexed by key, a later seed
/// replacing an earlier one with the same key; each key that some edge
/// demands becomes one node, a copy of its seed, and seeds that no edge
/// demands are left out. The demanded keys are checked in key order and the
/// first one without a seed, or whose seed pairs its guarantee kind and
/// family inadmissibly, refuses the whole graph. No edges give an empty
/// graph. O((seeds + edges) log seeds).
tl::expected<EvidenceGraphV0, EvidenceGraphRefusalV0>
build_evidence_graph_from_edges_v0(std::span<const EvidenceNodeSeedV0> seeds,
                                   std::vector<EvidenceDemandEdgeV0> edges);

/// Proof that a ledger cell key has the shape of a discharge cell: held only
/// by a value that `from_discharge_cell_key_v0` returned.
class LedgerDischargeWitnessV0 {
public:
  /// Present exactly when `cell_key` is 64 bytes long and each is a decimal
  /// digit or a letter "a" to "f" in either case.
  static std::optional<LedgerDischargeWitnessV0>
  from_discharge_cell_key_v0(std::string_view cell_key);

  bool operator==(const LedgerDischargeWitnessV0&) const = default;

private:
  LedgerDischargeWitnessV0() = default;
};

/// Proof that a list of provenance labels declares a prose obligation: held
/// only by a value that `from_provenance_labels` returned.
class ProseObligationProvenanceV0 {
public:
  /// Present exactly when at least one label begins with "obligation:",
  /// "cascadeObligationDeclared:", "enforcedAt:" or "primitive:" (the prefix
  /// alone is enough; the colon is not optional).
  static std::optional<ProseObligationProvenanceV0>
  from_provenance_labels(std::span<const std::string> labels);

  bool operator==(const ProseObligationProvenanceV0&) const = default;

private:
  ProseObligationProvenanceV0() = default;
};

/// The rewrite-safety obligation families; the value of an enumerator is the
/// family's stable id.
enum class ObligationFamilyIdV0 : uint8_t {
#define ZAVEL_OBLIGATION_FAMILY(Name, id, name, text) Name = id,
#include "zavel-evidence-graph/src/obligation_families.def"
};

inline constexpr std::size_t OBLIGATION_FAMILY_COUNT = 0
#define ZAVEL_OBLIGATION_FAMILY(Name, id, name, text) +1
#include "zavel-evidence-graph/src/obligation_families.def"
    ;

/// What a pass contract reads of an obligation family. The texts have static
/// storage.
struct ObligationFamilyDescriptorV0 {
  /// The family's name, for example "cascadeSafetyFloor".
  std::string_view name;
  /// What a rewrite of the family must or may do; empty for the floor family.
  std::string_view obligation;
  ObligationFamilyIdV0 id = ObligationFamilyIdV0::CascadeSafetyFloor;
  bool operator==(const ObligationFamilyDescriptorV0&) const = default;
};

/// The descriptor of `family`.
ObligationFamilyDescriptorV0 descriptor(ObligationFamilyIdV0 family);

/// Every family's descriptor, in id order (the descriptor of id `i` at
/// index `i`); static storage.
std::span<const ObligationFamilyDescriptorV0> obligation_family_catalogue();

/// Writes the key as a JSON object: "queryIdentity", then "inputIdentity".
void write_json(json_writer::JsonSink& sink, const EvidenceNodeKeyV0& key);

}  // namespace zavel_evidence_graph
