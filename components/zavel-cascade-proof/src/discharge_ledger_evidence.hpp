// Looking obligations up in the built-in discharge ledger, and placing each
// proof record in the evidence graph as a ledger-backed obligation (its cell
// matched and accepted) or a prose obligation (anything else).
//
// Invariants: the built-in ledger is indexed at most once per process, from
// its generated rows, on the first lookup, under one-time initialisation, and
// only read afterwards;
// every function may be called from any thread and none fails: an unusable
// ledger answers "malformed" or "stale" and leaves every seed a prose seed.
// Every seed has guarantee kind `Floor` and carries an "obligation:" label.
#pragma once

#include "zavel-cascade-proof/src/discharge_ledger.hpp"
#include "zavel-cascade-proof/src/lib.hpp"
#include "zavel-evidence-graph/src/lib.hpp"

#include <string_view>

#include <tl/expected.hpp>

namespace zavel_cascade_proof::discharge_ledger {

/// The ledger document built into the library (written at build time by the
/// ledger generator from the cells of `discharge_ledger_cells_v0`). The
/// process does not read it: only a program that names it links it.
extern const std::string_view EMBEDDED_DISCHARGE_LEDGER;

/// The built-in ledger as the rows generated beside the document give it:
/// what `read_discharge_ledger_v1` reads from `EMBEDDED_DISCHARGE_LEDGER`.
DischargeLedgerV1 embedded_discharge_ledger_rows_v0();

/// The built-in ledger's rows checked against the runtime pins, indexed on
/// first use.
const DischargeLedgerIndexV0& embedded_discharge_ledger_v0();

/// The built-in ledger's answer for the cell of `input`
/// (`discharge_ledger_cell_key_v0`).
DischargeLedgerLookupV0 lookup_discharge_ledger_entry_v0(const CanonicalSmtInputV0& input);

/// The query identity of every proof node.
inline constexpr std::string_view CASCADE_PROOF_RECORD_QUERY =
    "zavel-cascade-proof.cascade-proof-record";

/// The seed of an obligation given the ledger's answer for it: labels
/// "obligation:" id, "primitive:" name, "featureGate:" gate, plus
/// "dischargeCell:" key with family "ledgerBackedObligationDischarge" when the
/// answer discharges the obligation and its key has the shape of a cell key;
/// otherwise the three labels with family "proseObligationDischarged".
zavel_evidence_graph::EvidenceNodeSeedV0
discharge_evidence_node_seed_v0(std::string_view obligation_id, std::string_view primitive,
                                std::string_view feature_gate,
                                const DischargeLedgerLookupV0& lookup);

/// Query "zavel-cascade-proof.cascade-proof-record", input the obligation id.
zavel_evidence_graph::EvidenceNodeKeyV0 evidence_node_key(const CascadeSMTProofV0& proof);
zavel_evidence_graph::EvidenceNodeKeyV0
evidence_node_key(const LayerFlattenInversionVerdictV0& verdict);

/// The record's seed, its canonical input looked up in the built-in ledger.
/// The inversion verdict reads the obligation id and primitive of its
/// canonical input.
zavel_evidence_graph::EvidenceNodeSeedV0 evidence_node_seed(const CascadeSMTProofV0& proof);
zavel_evidence_graph::EvidenceNodeSeedV0
evidence_node_seed(const LayerFlattenInversionVerdictV0& verdict);

/// The graph of the record's seed and one demand from
/// "zavel-cascade-proof.cascade-proof-record" for reason
/// "cascade-proof-evidence", as the graph builder answers.
tl::expected<zavel_evidence_graph::EvidenceGraphV0, zavel_evidence_graph::EvidenceGraphRefusalV0>
evidence_graph(const CascadeSMTProofV0& proof);
tl::expected<zavel_evidence_graph::EvidenceGraphV0, zavel_evidence_graph::EvidenceGraphRefusalV0>
evidence_graph(const LayerFlattenInversionVerdictV0& verdict);

}  // namespace zavel_cascade_proof::discharge_ledger
