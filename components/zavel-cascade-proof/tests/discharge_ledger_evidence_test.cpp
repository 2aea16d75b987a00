/*
 * Checks that the embedded ledger, the cell inputs and the evidence nodes built from lookups agree
 * with one another. An SMT input is identified by the BLAKE3 hex digest of its script. That key is
 * looked up in the process-wide index, and the result gives a status, a verdict and, where nothing
 * is discharged, a floor reason. The first tests compare the index with the parsed document and
 * with the runtime pins. The later ones follow lookups into seeds and graphs, where an accepted
 * cell gives a ledger-backed guarantee and the other outcomes tried give a prose one.
 */
#include "zavel-cascade-proof/src/discharge_ledger_cells.hpp"
#include "zavel-cascade-proof/src/discharge_ledger_evidence.hpp"

#include "blake3/src/blake3.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace zavel_cascade_proof::discharge_ledger {
namespace {

namespace graph = zavel_evidence_graph;
using Status = DischargeLedgerLookupStatusV0;
using Verdict = DischargeLedgerVerdictV0;

// The built-in ledger must be exactly what this build trusts: if it is not,
// every lookup quietly answers "malformed" or "stale" and no obligation is
// ever discharged, so this fails loudly instead.
TEST(EmbeddedDischargeLedger, MatchesTheRuntime) {
  const base::Result<DischargeLedgerV1> ledger =
      read_discharge_ledger_v1(EMBEDDED_DISCHARGE_LEDGER);
  // The fatal assertion must come before the dereferences below, since a failed read leaves no
  // ledger to inspect.
  ASSERT_TRUE(ledger) << ledger.error();
  EXPECT_EQ(ledger->schema_version, "1");
  EXPECT_EQ(ledger->product, "zavel-cascade-proof.discharge-ledger");
  EXPECT_EQ(ledger->pins, discharge_ledger_runtime_pins_v0());
  ASSERT_EQ(ledger->entries.size(), 359u);
  // Counts entries by the numeric value of their verdict, so the expected triple depends on the
  // enum order as well as on the ledger contents. The three counts add up to the entry total: 93 +
  // 265 + 1 = 359. Regenerating the ledger with other cells means updating both numbers here and
  // the size checks.
  std::array<int, 3> verdicts{};
  for (const DischargeLedgerEntryV1& entry : ledger->entries) {
    ++verdicts[static_cast<std::size_t>(entry.verdict)];
    // An entry without reference agreement is answered as stale whatever its verdict says, so one
    // such entry would silently stop its cell from matching.
    EXPECT_TRUE(entry.reference_matches_solver) << entry.cell_key;
  }
  EXPECT_EQ(verdicts, (std::array<int, 3>{93, 265, 1}));
  ASSERT_FALSE(embedded_discharge_ledger_v0().unavailable());
  EXPECT_EQ(embedded_discharge_ledger_v0().size(), 359u);
  // Goes the whole way round: the cell's input is hashed to a key, the key finds an entry, and
  // that entry must carry the verdict, family and boundedness the cell declares. A change to the
  // script text that is not carried into the ledger shows up here as a status other than Matched.
  for (const DischargeLedgerCellV0& cell : discharge_ledger_cells_v0()) {
    const DischargeLedgerLookupV0 lookup = lookup_discharge_ledger_entry_v0(cell.input);
    ASSERT_EQ(lookup.status, Status::Matched) << cell.input.smtlib2_script;
    EXPECT_EQ(lookup.verdict, cell.verdict);
    EXPECT_EQ(lookup.cell_family, std::string(cell.cell_family));
    EXPECT_EQ(lookup.boundedness_kind, std::string(cell.boundedness_kind));
  }
}

// The process indexes the generated rows; reading the document is the
// reference they must equal, entry by entry and in order, and the index must
// answer each key with its entry.
TEST(EmbeddedDischargeLedger, RowsEqualTheReadingOfTheDocument) {
  const base::Result<DischargeLedgerV1> document =
      read_discharge_ledger_v1(EMBEDDED_DISCHARGE_LEDGER);
  ASSERT_TRUE(document) << document.error();
  const DischargeLedgerV1 rows = embedded_discharge_ledger_rows_v0();
  EXPECT_EQ(rows.schema_version, document->schema_version);
  EXPECT_EQ(rows.product, document->product);
  EXPECT_EQ(rows.pins, document->pins);
  // Sizes must agree before the loop, which uses one index for both lists.
  ASSERT_EQ(rows.entries.size(), document->entries.size());
  for (std::size_t i = 0; i < rows.entries.size(); ++i) {
    EXPECT_EQ(rows.entries[i], document->entries[i]) << i << ": " << rows.entries[i].cell_key;
    // Looking up by the document's key also catches a repeated key. The index keeps one entry per
    // key, so the earlier of two differing duplicates would not equal what is found, and the size
    // check at the end would fail even for identical ones.
    const DischargeLedgerEntryV1* indexed =
        embedded_discharge_ledger_v0().find(document->entries[i].cell_key);
    ASSERT_NE(indexed, nullptr) << document->entries[i].cell_key;
    EXPECT_EQ(*indexed, document->entries[i]);
  }
  EXPECT_EQ(embedded_discharge_ledger_v0().size(), document->entries.size());
}

// Changes one pin at a time, so each of the four is shown to be enough by itself to make the
// ledger stale.
TEST(EmbeddedDischargeLedger, RejectsTheSameDocumentUnderOtherPins) {
  for (std::size_t pin = 0; pin < 4; ++pin) {
    DischargeLedgerPinsV1 pins = discharge_ledger_runtime_pins_v0();
    // The pointers refer to this iteration's copy of the pins, so a change never carries over to
    // the next round.
    std::array<std::string*, 4> fields{&pins.theory_signature_hash, &pins.spec_digest,
                                       &pins.encoder_content_hash, &pins.solver_version};
    // Flipping the lowest bit of the last character always gives a different string of the same
    // length, for example '0' becomes '1' and 'a' becomes '`'. The pin must not be empty, because
    // back() needs a character.
    fields[pin]->back() ^= 1;
    const DischargeLedgerIndexV0 ledger =
        DischargeLedgerIndexV0::load(EMBEDDED_DISCHARGE_LEDGER, pins);
    // The key belongs to a cell that matches under the right pins, so the stale answer comes from
    // the pins and not from an absent entry.
    const DischargeLedgerLookupV0 lookup = lookup_discharge_ledger_cell_v0(
        ledger, discharge_ledger_cell_key_v0(discharge_ledger_cells_v0().front().input));
    EXPECT_EQ(lookup.status, Status::Stale) << pin;
    EXPECT_EQ(lookup.floor_reason, "ledger pins do not match the runtime");
  }
}

// Only the peer count varies, and the other conditions stay favourable. With 0 peers the input
// matches an accepted cell, while 1 peer already gives a script the ledger does not hold.
CanonicalSmtInputV0 layer_candidate(std::size_t peer_layers) {
  return canonical_layer_flatten_candidate_input_v0({.layer_name = "base",
                                                     .peer_layer_count = peer_layers,
                                                     .unlayered_competing_rule_count = 0,
                                                     .important_declaration_count = 0,
                                                     .has_closed_bundle_witness = true});
}

// Each pair is a rank followed by a source position. Every declaration gets the same first field,
// so the cases differ only in their numbers and their count.
CanonicalSmtInputV0 inversion(std::vector<std::array<int64_t, 2>> ranks_and_sources) {
  std::vector<LayerInversionDeclarationV0> declarations;
  for (const auto& [rank, source] : ranks_and_sources) {
    declarations.push_back({"d", rank, source});
  }
  return canonical_layer_flatten_inversion_input_v0(declarations);
}

TEST(DischargeLedgerLookupByInput, AnswersObligationsFromTheBuilders) {
  struct Case {
    std::string name;
    CanonicalSmtInputV0 input;
    Status status;
    std::optional<Verdict> verdict;
    std::optional<std::string> boundedness;
    std::optional<std::string_view> floor_reason;
  };
  // In {-1, 1}, {0, 0}, {1, -1} the rank rises while the source position falls, so the orders
  // disagree and the cell is rejected. In {5, 10}, {9, 20} both rise, and the pair still matches a
  // cell despite its arbitrary numbers. An empty list has its own accepted cell, but four
  // declarations have none, even in perfect order: the answer is Missing, not Accepted.
  const std::vector<Case> cases{
      {"layer candidate, all clear", layer_candidate(0), Status::Matched, Verdict::Accepted,
       "exact", std::nullopt},
      {"layer candidate with a peer layer", layer_candidate(1), Status::Missing, std::nullopt,
       std::nullopt, "ledger cell is absent"},
      {"three inverted declarations", inversion({{-1, 1}, {0, 0}, {1, -1}}), Status::Matched,
       Verdict::Rejected, "boundedK", "ledger cell is not an accepted discharge"},
      {"uncanonical ranks of an ordered pair", inversion({{5, 10}, {9, 20}}), Status::Matched,
       Verdict::Accepted, "boundedK", std::nullopt},
      {"no declarations", inversion({}), Status::Matched, Verdict::Accepted, "boundedK",
       std::nullopt},
      {"four declarations", inversion({{0, 0}, {1, 1}, {2, 2}, {3, 3}}), Status::Missing,
       std::nullopt, std::nullopt, "ledger cell is absent"},
      {"unknown @supports",
       canonical_static_supports_condition_input_v0(
           zavel_cascade::supports::StaticSupportsEvalVerdictV0::Unknown),
       Status::Matched, Verdict::Unknown, "exact", "ledger cell is not an accepted discharge"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DischargeLedgerLookupV0 lookup = lookup_discharge_ledger_entry_v0(c.input);
    // The expected key is computed here directly from the script, independently of the ledger's
    // own key function. It is reported even when no entry exists.
    EXPECT_EQ(lookup.cell_key, blake3::to_hex(blake3::hash(c.input.smtlib2_script)));
    EXPECT_EQ(lookup.status, c.status);
    EXPECT_EQ(lookup.verdict, c.verdict);
    EXPECT_EQ(lookup.boundedness_kind, c.boundedness);
    EXPECT_EQ(lookup.floor_reason, c.floor_reason);
  }
}

// The key depends on the script alone. Changing the obligation or primitive name on the input
// leaves it as it was, while any change of text gives another key, even one that means the same to
// a solver.
TEST(DischargeLedgerCellKey, FollowsEveryByteOfTheScript) {
  const CanonicalSmtInputV0 input = layer_candidate(0);
  const std::string key = discharge_ledger_cell_key_v0(input);
  EXPECT_EQ(key.size(), 64u);
  CanonicalSmtInputV0 renamed = input;
  renamed.obligation_id = "another-obligation";
  renamed.l1_primitive = "another_primitive";
  EXPECT_EQ(discharge_ledger_cell_key_v0(renamed), key);
  std::vector<std::string> reordered = input.canonical_terms;
  // Swapping needs at least two terms, and they must differ for the rebuilt script to change.
  std::swap(reordered[0], reordered[1]);
  CanonicalSmtInputV0 extra_line = input;
  // A semicolon starts a comment in SMT-LIB, so this line adds bytes without altering the problem.
  // The lookup still misses, because scripts are compared by digest and not by meaning.
  extra_line.smtlib2_script += "; note\n";
  for (const CanonicalSmtInputV0& changed :
       {canonical_smt_input_v0(input.obligation_id, input.l1_primitive, reordered), extra_line}) {
    EXPECT_NE(discharge_ledger_cell_key_v0(changed), key) << changed.smtlib2_script;
    EXPECT_EQ(lookup_discharge_ledger_entry_v0(changed).status, Status::Missing);
  }
}

TEST(DischargeEvidenceSeed, IsLedgerBackedOnlyForAnAcceptedWellFormedCell) {
  const std::string key(64, 'a');
  DischargeLedgerLookupV0 accepted{
      .cell_key = key, .status = Status::Matched, .verdict = Verdict::Accepted};
  DischargeLedgerLookupV0 short_key = accepted;
  // Leaves 63 characters, one short of a full hex digest. Status and verdict stay as in the
  // accepted case, so only the key's form can cause the downgrade.
  short_key.cell_key.pop_back();
  DischargeLedgerLookupV0 rejected = accepted;
  rejected.verdict = Verdict::Rejected;
  DischargeLedgerLookupV0 stale{.cell_key = key, .status = Status::Stale};
  struct Case {
    std::string name;
    DischargeLedgerLookupV0 lookup;
    bool ledger_backed;
  };
  const std::vector<Case> cases{{"accepted", accepted, true},
                                {"accepted with a short key", short_key, false},
                                {"rejected", rejected, false},
                                {"stale", stale, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const graph::EvidenceNodeSeedV0 seed = discharge_evidence_node_seed_v0(
        "layer-flatten-candidate", "prove_layer_flatten_candidate", "smt-stub", c.lookup);
    EXPECT_EQ(seed.key, graph::EvidenceNodeKeyV0::make("zavel-cascade-proof.cascade-proof-record",
                                                       "layer-flatten-candidate"));
    std::vector<std::string> labels{"obligation:layer-flatten-candidate",
                                    "primitive:prove_layer_flatten_candidate",
                                    "featureGate:smt-stub"};
    // The cell label comes last and appears only with the ledger-backed family. The whole vector
    // is compared, so label order matters too.
    if (c.ledger_backed) labels.push_back("dischargeCell:" + key);
    EXPECT_EQ(seed.provenance_labels, labels);
    // The guarantee kind is Floor in every case, backed or not. Only the family and the extra
    // label tell them apart.
    EXPECT_EQ(seed.guarantee_kind, graph::GuaranteeKindV0::Floor);
    EXPECT_EQ(seed.guarantee_family, c.ledger_backed
                                         ? graph::GuaranteeFamilyV0::LedgerBackedObligationDischarge
                                         : graph::GuaranteeFamilyV0::ProseObligationDischarged);
    EXPECT_FALSE(seed.analysis_precision);
    EXPECT_TRUE(graph::ProseObligationProvenanceV0::from_provenance_labels(seed.provenance_labels));
  }
}

TEST(DischargeEvidenceGraph, PlacesEachProofRecordAsOneDemandedNode) {
  const CascadeSMTProofV0 discharged = smt_prove_layer_flatten_candidate_v0(
      {.layer_name = "base", .has_closed_bundle_witness = true});
  const CascadeSMTProofV0 undischarged = smt_prove_layer_flatten_candidate_v0(
      {.layer_name = "base", .peer_layer_count = 2, .has_closed_bundle_witness = true});
  // The declaration with rank 1 comes at source position 0 and the one with rank 0 at position 1,
  // so the two orders disagree.
  const std::vector<LayerInversionDeclarationV0> inverted{{"a", 1, 0}, {"b", 0, 1}};
  const LayerFlattenInversionVerdictV0 inversion_verdict =
      smt_check_layer_flatten_inversion_v0(inverted);
  struct Case {
    std::string name;
    graph::EvidenceNodeKeyV0 key;
    graph::EvidenceNodeSeedV0 seed;
    tl::expected<graph::EvidenceGraphV0, graph::EvidenceGraphRefusalV0> built;
    std::string obligation;
    graph::GuaranteeFamilyV0 family;
  };
  // Both candidate records expect the same node key although only one is discharged: the key
  // follows the obligation, and the outcome shows in the guarantee family.
  const std::vector<Case> cases{
      {"discharged candidate", evidence_node_key(discharged), evidence_node_seed(discharged),
       evidence_graph(discharged), "layer-flatten-candidate",
       graph::GuaranteeFamilyV0::LedgerBackedObligationDischarge},
      {"candidate with peers", evidence_node_key(undischarged), evidence_node_seed(undischarged),
       evidence_graph(undischarged), "layer-flatten-candidate",
       graph::GuaranteeFamilyV0::ProseObligationDischarged},
      // Its cell is matched but rejected: an inversion exists.
      {"inverted pair", evidence_node_key(inversion_verdict), evidence_node_seed(inversion_verdict),
       evidence_graph(inversion_verdict), "layer-flatten-cascade-inversion",
       graph::GuaranteeFamilyV0::ProseObligationDischarged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.key, graph::EvidenceNodeKeyV0::make("zavel-cascade-proof.cascade-proof-record",
                                                    c.obligation));
    EXPECT_EQ(c.seed.key, c.key);
    EXPECT_EQ(c.seed.guarantee_family, c.family);
    // The inversion check carries this same primitive label, although its obligation differs from
    // that of the candidate proofs.
    EXPECT_EQ(c.seed.provenance_labels[1], "primitive:prove_layer_flatten_candidate");
    ASSERT_TRUE(c.built);
    // The graph holds exactly the seed as its single node, and one demand edge that points at that
    // node's key.
    EXPECT_EQ(c.built->nodes, std::vector<graph::EvidenceNodeV0>{c.seed});
    EXPECT_EQ(c.built->edges,
              std::vector<graph::EvidenceDemandEdgeV0>{graph::EvidenceDemandEdgeV0::make(
                  "zavel-cascade-proof.cascade-proof-record", c.key, "cascade-proof-evidence")});
  }
}

}  // namespace
}  // namespace zavel_cascade_proof::discharge_ledger
