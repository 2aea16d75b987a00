// Indexing a ledger document and answering lookups from the index.
#include "zavel-cascade-proof/src/discharge_ledger.hpp"

#include "base/src/enum_text.hpp"

#include <utility>

namespace zavel_cascade_proof::discharge_ledger {

// Turns a ledger document into an index by cell key and answers lookups from it. Loading parses
// the text and passes the ledger on to be checked and indexed, so a ledger that fails a check ends
// up with a recorded reason and an empty map. A lookup asks for that reason first, then for the
// entry, then for its reference agreement. Each obstacle comes back as a status with a floor
// reason, not as an error.
std::string_view discharge_ledger_verdict_name(DischargeLedgerVerdictV0 verdict) {
  return base::enum_text(verdict);
}

std::string_view discharge_ledger_lookup_status_name(DischargeLedgerLookupStatusV0 status) {
  return base::enum_text(status);
}

DischargeLedgerIndexV0 DischargeLedgerIndexV0::load(std::string_view document,
                                                    const DischargeLedgerPinsV1& expected_pins) {
  base::Result<DischargeLedgerV1> ledger = read_discharge_ledger_v1(document);
  if (!ledger) {
    DischargeLedgerIndexV0 index;
    index.unavailable_ = Unavailable::Unreadable;
    return index;
  }
  return DischargeLedgerIndexV0::index(std::move(*ledger), expected_pins);
}

DischargeLedgerIndexV0 DischargeLedgerIndexV0::index(DischargeLedgerV1 ledger,
                                                     const DischargeLedgerPinsV1& expected_pins) {
  DischargeLedgerIndexV0 index;
  if (ledger.schema_version != DISCHARGE_LEDGER_SCHEMA_VERSION ||
      ledger.product != DISCHARGE_LEDGER_PRODUCT) {
    index.unavailable_ = Unavailable::Unreadable;
    return index;
  }
  // The schema and product are judged before the pins, so a ledger wrong in both respects is
  // reported as unreadable, not stale.
  if (ledger.pins != expected_pins) {
    index.unavailable_ = Unavailable::Stale;
    return index;
  }
  index.cells_.reserve(ledger.entries.size());
  for (DischargeLedgerEntryV1& entry : ledger.entries) {
    // The key is copied, not moved, because the entry itself is moved into the map and must keep
    // its own `cell_key`.
    std::string key = entry.cell_key;
    index.cells_.insert_or_assign(std::move(key), std::move(entry));
  }
  return index;
}

const DischargeLedgerEntryV1* DischargeLedgerIndexV0::find(std::string_view cell_key) const {
  const auto found = cells_.find(cell_key);
  return found == cells_.end() ? nullptr : &found->second;
}

DischargeLedgerLookupV0 lookup_discharge_ledger_cell_v0(const DischargeLedgerIndexV0& ledger,
                                                        std::string cell_key) {
  DischargeLedgerLookupV0 lookup;
  lookup.cell_key = std::move(cell_key);
  // This must come before the search: an unusable index has no cells, so searching it first would
  // report "missing" and hide the real reason.
  if (const auto unavailable = ledger.unavailable()) {
    const bool stale = *unavailable == DischargeLedgerIndexV0::Unavailable::Stale;
    lookup.status =
        stale ? DischargeLedgerLookupStatusV0::Stale : DischargeLedgerLookupStatusV0::Malformed;
    lookup.floor_reason =
        stale ? "ledger pins do not match the runtime" : "ledger artifact cannot be read";
    return lookup;
  }
  const DischargeLedgerEntryV1* entry = ledger.find(lookup.cell_key);
  if (entry == nullptr) {
    lookup.status = DischargeLedgerLookupStatusV0::Missing;
    lookup.floor_reason = "ledger cell is absent";
    return lookup;
  }
  // Returning here leaves verdict and families empty, so an accepted entry without agreement shows
  // no verdict to the caller.
  if (!entry->reference_matches_solver) {
    lookup.status = DischargeLedgerLookupStatusV0::Stale;
    lookup.floor_reason = "ledger entry has no reference agreement";
    return lookup;
  }
  lookup.status = DischargeLedgerLookupStatusV0::Matched;
  lookup.obligation_family = entry->obligation_family;
  lookup.cell_family = entry->cell_family;
  lookup.verdict = entry->verdict;
  lookup.boundedness_kind = entry->boundedness_kind;
  // A rejected or unknown cell is still "matched": the status says the cell was found, the verdict
  // whether it discharges.
  if (entry->verdict != DischargeLedgerVerdictV0::Accepted) {
    lookup.floor_reason = "ledger cell is not an accepted discharge";
  }
  return lookup;
}

}  // namespace zavel_cascade_proof::discharge_ledger
