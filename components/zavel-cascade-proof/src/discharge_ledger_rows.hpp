// The built-in ledger as rows of constant data, which gen-discharge-ledger
// writes when the library is built from the same cells as the document
// EMBEDDED_DISCHARGE_LEDGER: the process indexes the rows and reads no JSON.
//
// Invariants: the rows hold the pins and the entries, in their order, that
// read_discharge_ledger_v1 reads from the document, as a test checks; every
// view points into static storage.
#pragma once

#include "zavel-cascade-proof/src/discharge_ledger.hpp"

#include <span>
#include <string_view>

namespace zavel_cascade_proof::discharge_ledger::ledger_rows {

struct PinsRow {
  std::string_view theory_signature_hash;
  std::string_view spec_digest;
  std::string_view encoder_content_hash;
  std::string_view solver_version;
};

struct EntryRow {
  std::string_view obligation_family;
  std::string_view cell_family;
  std::string_view cell_key;
  DischargeLedgerVerdictV0 verdict;
  std::string_view boundedness_kind;
  bool reference_matches_solver;
};

struct LedgerRows {
  PinsRow pins;
  std::span<const EntryRow> entries;
};

extern const LedgerRows EMBEDDED_LEDGER_ROWS;

}  // namespace zavel_cascade_proof::discharge_ledger::ledger_rows
