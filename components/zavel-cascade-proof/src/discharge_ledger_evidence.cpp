// The built-in ledger, its lookups and the evidence seeds of proof records.
#include "zavel-cascade-proof/src/discharge_ledger_evidence.hpp"

#include "zavel-cascade-proof/src/discharge_ledger_cells.hpp"
#include "zavel-cascade-proof/src/discharge_ledger_rows.hpp"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zavel_cascade_proof::discharge_ledger {
namespace {

namespace graph = zavel_evidence_graph;

// Looks up a proof record's canonical input in the built-in ledger and turns the answer into a
// seed, or a one-seed graph, for the evidence graph. The input's script is hashed to a cell key,
// the key is looked up in the index, and the answer decides the seed's family and labels. The
// index is the only shared state: the first lookup builds it from the generated rows, and later
// ones just read it. An unusable ledger or an absent cell still yields a seed, only without ledger
// backing.
graph::EvidenceNodeSeedV0 seed_of(std::string_view obligation_id, std::string_view primitive,
                                  std::string_view feature_gate, const CanonicalSmtInputV0& input) {
  return discharge_evidence_node_seed_v0(obligation_id, primitive, feature_gate,
                                         lookup_discharge_ledger_entry_v0(input));
}

tl::expected<graph::EvidenceGraphV0, graph::EvidenceGraphRefusalV0>
graph_of(graph::EvidenceNodeSeedV0 seed) {
  // The edge copies what it needs from `seed.key` here, before the next statement moves the seed
  // away.
  std::vector<graph::EvidenceDemandEdgeV0> edges{graph::EvidenceDemandEdgeV0::make(
      CASCADE_PROOF_RECORD_QUERY, seed.key, "cascade-proof-evidence")};
  const std::vector<graph::EvidenceNodeSeedV0> seeds{std::move(seed)};
  return graph::build_evidence_graph_from_edges_v0(seeds, std::move(edges));
}

}  // namespace

// The schema and product come from the constants that the index checks against, not from the rows,
// so for the built-in ledger only a pin mismatch can make the index unavailable. The texts are
// copied into strings that the ledger owns.
DischargeLedgerV1 embedded_discharge_ledger_rows_v0() {
  const ledger_rows::LedgerRows& rows = ledger_rows::EMBEDDED_LEDGER_ROWS;
  DischargeLedgerV1 ledger{
      .schema_version = std::string(DISCHARGE_LEDGER_SCHEMA_VERSION),
      .product = std::string(DISCHARGE_LEDGER_PRODUCT),
      .pins = {.theory_signature_hash = std::string(rows.pins.theory_signature_hash),
               .spec_digest = std::string(rows.pins.spec_digest),
               .encoder_content_hash = std::string(rows.pins.encoder_content_hash),
               .solver_version = std::string(rows.pins.solver_version)},
      .entries = {}};
  ledger.entries.reserve(rows.entries.size());
  for (const ledger_rows::EntryRow& row : rows.entries) {
    ledger.entries.push_back({.obligation_family = std::string(row.obligation_family),
                              .cell_family = std::string(row.cell_family),
                              .cell_key = std::string(row.cell_key),
                              .verdict = row.verdict,
                              .boundedness_kind = std::string(row.boundedness_kind),
                              .reference_matches_solver = row.reference_matches_solver});
  }
  return ledger;
}

const DischargeLedgerIndexV0& embedded_discharge_ledger_v0() {
  static std::once_flag indexed;
  static std::optional<DischargeLedgerIndexV0> ledger;
  // Concurrent first callers wait here until the index is complete, so the dereference below finds
  // a value. If building it throws, for instance when memory runs out, the flag stays unset and
  // the next call tries again.
  std::call_once(indexed, [] {
    ledger = DischargeLedgerIndexV0::index(embedded_discharge_ledger_rows_v0(),
                                           discharge_ledger_runtime_pins_v0());
  });
  return *ledger;
}

// The script is hashed anew on every call; only the index is kept between calls.
DischargeLedgerLookupV0 lookup_discharge_ledger_entry_v0(const CanonicalSmtInputV0& input) {
  return lookup_discharge_ledger_cell_v0(embedded_discharge_ledger_v0(),
                                         discharge_ledger_cell_key_v0(input));
}

graph::EvidenceNodeSeedV0 discharge_evidence_node_seed_v0(std::string_view obligation_id,
                                                          std::string_view primitive,
                                                          std::string_view feature_gate,
                                                          const DischargeLedgerLookupV0& lookup) {
  graph::EvidenceNodeSeedV0 seed;
  seed.key = graph::EvidenceNodeKeyV0::make(CASCADE_PROOF_RECORD_QUERY, obligation_id);
  seed.provenance_labels = {"obligation:" + std::string(obligation_id),
                            "primitive:" + std::string(primitive),
                            "featureGate:" + std::string(feature_gate)};
  // The kind is the same with or without the ledger; a backed obligation differs only in its
  // family and its fourth label.
  seed.guarantee_kind = graph::GuaranteeKindV0::Floor;
  // The lookup is supplied by the caller and its key was never checked for shape, so an accepted
  // answer is not enough: the key must also make a valid witness before it is written into a
  // label.
  const bool ledger_backed =
      lookup.discharges() &&
      graph::LedgerDischargeWitnessV0::from_discharge_cell_key_v0(lookup.cell_key).has_value();
  if (ledger_backed) {
    seed.provenance_labels.push_back("dischargeCell:" + lookup.cell_key);
    seed.guarantee_family = graph::GuaranteeFamilyV0::LedgerBackedObligationDischarge;
  } else {
    seed.guarantee_family = graph::GuaranteeFamilyV0::ProseObligationDischarged;
  }
  return seed;
}

// The key depends only on the query and the obligation id, so it equals the key of the record's
// seed, and two records with the same obligation id share a node key.
graph::EvidenceNodeKeyV0 evidence_node_key(const CascadeSMTProofV0& proof) {
  return graph::EvidenceNodeKeyV0::make(CASCADE_PROOF_RECORD_QUERY, proof.obligation_id);
}

graph::EvidenceNodeKeyV0 evidence_node_key(const LayerFlattenInversionVerdictV0& verdict) {
  return graph::EvidenceNodeKeyV0::make(CASCADE_PROOF_RECORD_QUERY,
                                        verdict.canonical_input.obligation_id);
}

graph::EvidenceNodeSeedV0 evidence_node_seed(const CascadeSMTProofV0& proof) {
  return seed_of(proof.obligation_id, proof.primitive, SMT_FEATURE_GATE, proof.canonical_input);
}

// The id is taken from the canonical input, just as the key function for this record does; both
// must read the same field, or the key would not find the seed's node.
graph::EvidenceNodeSeedV0 evidence_node_seed(const LayerFlattenInversionVerdictV0& verdict) {
  const CanonicalSmtInputV0& input = verdict.canonical_input;
  return seed_of(input.obligation_id, input.l1_primitive, SMT_FEATURE_GATE, input);
}

tl::expected<graph::EvidenceGraphV0, graph::EvidenceGraphRefusalV0>
evidence_graph(const CascadeSMTProofV0& proof) {
  return graph_of(evidence_node_seed(proof));
}

// A refusal by the graph builder is handed to the caller unchanged.
tl::expected<graph::EvidenceGraphV0, graph::EvidenceGraphRefusalV0>
evidence_graph(const LayerFlattenInversionVerdictV0& verdict) {
  return graph_of(evidence_node_seed(verdict));
}

}  // namespace zavel_cascade_proof::discharge_ledger
