/*
 * Tests reading, indexing, looking up and serialising a ledger with small JSON documents built in
 * place, so each failure can be caused by one changed fragment. Text goes through the reader into
 * records, and the index takes those records only if the document's pins equal the runtime pins. A
 * lookup then turns an index and a key into a status with optional details. A document that cannot
 * be read and one with other pins both leave the index without entries, but they answer with
 * different statuses and reasons.
 */
#include "zavel-cascade-proof/src/discharge_ledger.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zavel_cascade_proof::discharge_ledger {
namespace {

// Keys have 64 characters, the length of a 32-byte digest in hex. Each repeats a different letter,
// so a failure message shows at once which cell was asked for. KEY_ABSENT must never be added to
// the hand-built ledger.
const std::string KEY_ACCEPTED(64, 'a');
const std::string KEY_REJECTED(64, 'b');
const std::string KEY_UNKNOWN(64, 'c');
const std::string KEY_DISAGREED(64, 'd');
const std::string KEY_REPLACED(64, 'e');
const std::string KEY_ABSENT(64, 'f');

const DischargeLedgerPinsV1 PINS{
    .theory_signature_hash = std::string(64, '1'),
    .spec_digest = std::string(64, '2'),
    .encoder_content_hash = std::string(64, '3'),
    .solver_version = "reference-1",
};

// Values are pasted in without JSON escaping, so pins used here must not contain quotes,
// backslashes or control characters.
std::string pins_json(const DischargeLedgerPinsV1& pins) {
  return R"({"theorySignatureHash":")" + pins.theory_signature_hash + R"(","specDigest":")" +
         pins.spec_digest + R"(","encoderContentHash":")" + pins.encoder_content_hash +
         R"(","solverVersion":")" + pins.solver_version + R"("})";
}

// The defaults describe an exact cell on which reference and solver agree, so callers spell out
// only what differs. The obligationId and k members are written although the record compared in
// the read test has no field for them.
std::string entry_json(const std::string& key, std::string_view verdict,
                       std::string_view boundedness = "exact", bool agreement = true) {
  return R"({"obligationFamily":"layerOrderComparison","cellFamily":"layerFlattenCandidate",)"
         R"("obligationId":"layer-flatten-candidate","cellKey":")" +
         key + R"(","verdict":")" + std::string(verdict) + R"(","boundedness":{"kind":")" +
         std::string(boundedness) + R"(","k":3},"referenceMatchesSolver":)" +
         (agreement ? "true" : "false") + "}";
}

// A small ledger holding one cell of each kind the lookup tells apart, an
// unread "coverage" list, and a key given twice whose second entry wins.
std::string hand_built_ledger(const DischargeLedgerPinsV1& pins = PINS) {
  return R"({"schemaVersion":"1","product":"zavel-cascade-proof.discharge-ledger","pins":)" +
         pins_json(pins) + R"(,"coverage":[{"cellCount":6}],"entries":[)" +
         entry_json(KEY_ACCEPTED, "accepted") + "," + entry_json(KEY_REJECTED, "rejected") + "," +
         entry_json(KEY_UNKNOWN, "unknown") + "," +
         entry_json(KEY_DISAGREED, "accepted", "exact", false) + "," +
         entry_json(KEY_REPLACED, "accepted") + "," +
         entry_json(KEY_REPLACED, "rejected", "boundedK") + "]}";
}

TEST(DischargeLedgerLookup, AnswersEachKindOfCell) {
  const DischargeLedgerIndexV0 ledger = DischargeLedgerIndexV0::load(hand_built_ledger(), PINS);
  ASSERT_FALSE(ledger.unavailable());
  // Six entries are written, but KEY_REPLACED occurs twice, which leaves five distinct keys.
  EXPECT_EQ(ledger.size(), 5u);
  using Status = DischargeLedgerLookupStatusV0;
  using Verdict = DischargeLedgerVerdictV0;
  struct Case {
    std::string key;
    Status status;
    std::optional<Verdict> verdict;
    std::optional<std::string> boundedness;
    std::optional<std::string_view> floor_reason;
  };
  // KEY_DISAGREED is written as accepted, yet its lookup is stale and shows no verdict, so a
  // caller cannot take the verdict without the agreement. KEY_REPLACED is first accepted and
  // exact, then rejected and boundedK. Both values must come from the second entry, which shows
  // that the whole entry is replaced.
  const std::vector<Case> cases{
      {KEY_ACCEPTED, Status::Matched, Verdict::Accepted, "exact", std::nullopt},
      {KEY_REJECTED, Status::Matched, Verdict::Rejected, "exact",
       "ledger cell is not an accepted discharge"},
      {KEY_UNKNOWN, Status::Matched, Verdict::Unknown, "exact",
       "ledger cell is not an accepted discharge"},
      {KEY_DISAGREED, Status::Stale, std::nullopt, std::nullopt,
       "ledger entry has no reference agreement"},
      {KEY_REPLACED, Status::Matched, Verdict::Rejected, "boundedK",
       "ledger cell is not an accepted discharge"},
      {KEY_ABSENT, Status::Missing, std::nullopt, std::nullopt, "ledger cell is absent"},
      // Keys are compared exactly: the same digits in capitals are another cell.
      {std::string(64, 'A'), Status::Missing, std::nullopt, std::nullopt, "ledger cell is absent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const DischargeLedgerLookupV0 lookup = lookup_discharge_ledger_cell_v0(ledger, c.key);
    EXPECT_EQ(lookup.cell_key, c.key);
    EXPECT_EQ(lookup.status, c.status);
    EXPECT_EQ(lookup.verdict, c.verdict);
    EXPECT_EQ(lookup.boundedness_kind, c.boundedness);
    EXPECT_EQ(lookup.floor_reason, c.floor_reason);
    // The families are filled in only for a matched cell. A stale entry hides them even though it
    // exists in the ledger.
    const bool matched = c.status == Status::Matched;
    EXPECT_EQ(lookup.obligation_family,
              matched ? std::optional<std::string>("layerOrderComparison") : std::nullopt);
    EXPECT_EQ(lookup.cell_family,
              matched ? std::optional<std::string>("layerFlattenCandidate") : std::nullopt);
    // A match is not enough to discharge: the rejected and unknown cells match too, and only the
    // accepted one may answer true.
    EXPECT_EQ(lookup.discharges(), c.key == KEY_ACCEPTED);
  }
}

TEST(DischargeLedgerLookup, UnusableLedgerAnswersEveryKeyWithoutAnEntry) {
  const std::string good = hand_built_ledger();
  // Replaces the first occurrence only, so a fragment must be specific enough to hit the intended
  // place. If it is not found, the expectation reports it and replace() then throws for the npos
  // position, so a case cannot go on with an unchanged document.
  auto replaced = [&](std::string_view from, std::string_view to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  DischargeLedgerPinsV1 other_solver = PINS;
  other_solver.solver_version = "reference-2";
  DischargeLedgerPinsV1 other_spec = PINS;
  // Changes the last of the 64 characters, which shows that a pin is compared to its end.
  other_spec.spec_digest[63] = '9';
  using Status = DischargeLedgerLookupStatusV0;
  struct Case {
    std::string name;
    std::string document;
    DischargeLedgerPinsV1 runtime_pins;
    Status status;
  };
  // Cutting the last character removes the outer closing brace, so that text is no longer JSON.
  // The "entries not a list" case stays valid JSON instead: the replacement opens one more object,
  // and the appended brace closes it, so the failure comes from the type alone. The last two cases
  // make the pins differ from either side, and both are stale because the document itself reads
  // well.
  const std::vector<Case> cases{
      {"not JSON", good.substr(0, good.size() - 1), PINS, Status::Malformed},
      {"empty", "", PINS, Status::Malformed},
      {"not an object", "[]", PINS, Status::Malformed},
      {"other schema", replaced(R"("schemaVersion":"1")", R"("schemaVersion":"0")"), PINS,
       Status::Malformed},
      {"schema as a number", replaced(R"("schemaVersion":"1")", R"("schemaVersion":1)"), PINS,
       Status::Malformed},
      {"other product", replaced("discharge-ledger\"", "discharge-ledgers\""), PINS,
       Status::Malformed},
      {"pin missing", replaced(R"("solverVersion":"reference-1")", R"("solver":"reference-1")"),
       PINS, Status::Malformed},
      {"verdict not a name", replaced(R"("verdict":"unknown")", R"("verdict":"maybe")"), PINS,
       Status::Malformed},
      {"boundedness without kind", replaced(R"({"kind":"boundedK","k":3})", R"({"k":3})"), PINS,
       Status::Malformed},
      {"agreement as text",
       replaced(R"("referenceMatchesSolver":false)", R"("referenceMatchesSolver":"false")"), PINS,
       Status::Malformed},
      {"entries not a list", replaced(R"("entries":[)", R"("entries":{"x":[)") + "}", PINS,
       Status::Malformed},
      {"runtime expects another solver", good, other_solver, Status::Stale},
      {"document pins another spec", hand_built_ledger(other_spec), PINS, Status::Stale},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DischargeLedgerIndexV0 ledger = DischargeLedgerIndexV0::load(c.document, c.runtime_pins);
    ASSERT_TRUE(ledger.unavailable());
    // The readable but stale documents do contain this key, so a null result shows that their
    // entries are withheld and not merely flagged.
    EXPECT_EQ(ledger.find(KEY_ACCEPTED), nullptr);
    // A key the document holds and one it lacks must get the same answer. An unusable ledger never
    // reports Missing, which would suggest that the ledger had been consulted.
    for (const std::string& key : {KEY_ACCEPTED, KEY_ABSENT}) {
      const DischargeLedgerLookupV0 lookup = lookup_discharge_ledger_cell_v0(ledger, key);
      EXPECT_EQ(lookup.status, c.status);
      EXPECT_EQ(lookup.floor_reason, c.status == Status::Stale
                                         ? "ledger pins do not match the runtime"
                                         : "ledger artifact cannot be read");
      EXPECT_FALSE(lookup.verdict);
      EXPECT_FALSE(lookup.obligation_family);
      EXPECT_FALSE(lookup.cell_family);
      EXPECT_FALSE(lookup.boundedness_kind);
      EXPECT_FALSE(lookup.discharges());
    }
  }
}

TEST(DischargeLedgerRead, ReadsTheRecordsAndIgnoresOtherKeys) {
  const base::Result<DischargeLedgerV1> ledger = read_discharge_ledger_v1(hand_built_ledger());
  ASSERT_TRUE(ledger) << ledger.error();
  EXPECT_EQ(ledger->pins, PINS);
  // The reader keeps both entries of the repeated key, so it returns six where the index holds
  // five. Duplicates are resolved only when the index is built.
  ASSERT_EQ(ledger->entries.size(), 6u);
  // This is the fourth entry written, the one without agreement. The reader passes it on unchanged
  // as accepted, and it is the lookup that later refuses it.
  EXPECT_EQ(ledger->entries[3], (DischargeLedgerEntryV1{
                                    .obligation_family = "layerOrderComparison",
                                    .cell_family = "layerFlattenCandidate",
                                    .cell_key = KEY_DISAGREED,
                                    .verdict = DischargeLedgerVerdictV0::Accepted,
                                    .boundedness_kind = "exact",
                                    .reference_matches_solver = false,
                                }));
  const base::Result<DischargeLedgerV1> broken =
      read_discharge_ledger_v1(R"({"schemaVersion":"1","product":"p","pins":{}})");
  ASSERT_FALSE(broken);
  // Column 44, counted from 1, is the closing brace of the empty pins object, where the first
  // required field is found to be missing. The absent entries list is not reported, because
  // reading stops at the first error.
  EXPECT_EQ(broken.error(), "pins: missing field `theorySignatureHash` at line 1 column 44");
}

// Compares the exact compact text, so key order and spelling are part of the contract. Fields
// without a value are written as null and not left out, so both answers have the same set of keys.
// The schemaVersion here is the lookup's own "0", separate from the "1" of the ledger document.
TEST(DischargeLedgerLookupJson, WritesEveryKeyInOrder) {
  const DischargeLedgerIndexV0 ledger = DischargeLedgerIndexV0::load(hand_built_ledger(), PINS);
  struct Case {
    std::string key;
    std::string json;
  };
  const std::vector<Case> cases{
      {KEY_ACCEPTED,
       R"({"schemaVersion":"0","product":"zavel-cascade-proof.discharge-ledger.lookup","cellKey":")" +
           KEY_ACCEPTED +
           R"(","status":"matched","obligationFamily":"layerOrderComparison","cellFamily":"layerFlattenCandidate","verdict":"accepted","boundednessKind":"exact","floorReason":null})"},
      {KEY_ABSENT,
       R"({"schemaVersion":"0","product":"zavel-cascade-proof.discharge-ledger.lookup","cellKey":")" +
           KEY_ABSENT +
           R"(","status":"missing","obligationFamily":null,"cellFamily":null,"verdict":null,"boundednessKind":null,"floorReason":"ledger cell is absent"})"},
  };
  for (const Case& c : cases) {
    json_writer::TextWriter writer(json_writer::Layout::Compact);
    write_json(writer, lookup_discharge_ledger_cell_v0(ledger, c.key));
    EXPECT_EQ(writer.text(), c.json);
  }
}

}  // namespace
}  // namespace zavel_cascade_proof::discharge_ledger
