// The cells of the discharge ledger: every canonical input the ledger was
// solved for, built through this component's own obligation builders, with
// the verdict its solution carries, and the runtime's pins. The generator of
// the built-in ledger document writes exactly these cells, so a cell key can
// never drift from the script its builder produces.
//
// Invariants: the enumeration is exhaustive and deterministic: 8 layer-flatten
// candidates, 180 layer-flatten inversions (every canonical list of up to
// three declarations), 24 box-shorthand combinations, 112 longhand merges,
// 32 scope-flatten candidates and 3 static @supports conditions; 93 are
// accepted, 265 rejected and 1 unknown. Pure functions, any thread.
#pragma once

#include "zavel-cascade-proof/src/discharge_ledger.hpp"
#include "zavel-cascade-proof/src/lib.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace zavel_cascade_proof::discharge_ledger {

/// The cell key of `input`: the BLAKE3 digest of its script, in 64 lowercase
/// hexadecimal digits. The obligation id and primitive do not enter it, so
/// obligations whose terms give the same script share a cell.
std::string discharge_ledger_cell_key_v0(const CanonicalSmtInputV0& input);

/// What this build of the program requires a ledger to have been solved
/// against: the digests of the theory signature, the SMT specification text
/// and the encoder, and the solver version.
const DischargeLedgerPinsV1& discharge_ledger_runtime_pins_v0();

/// How far a cell's solution reaches: "exact", or "boundedK" for the
/// inversion cells, solved for up to three declarations.
inline constexpr std::string_view EXACT_BOUNDEDNESS = "exact";
inline constexpr std::string_view BOUNDED_BOUNDEDNESS = "boundedK";

/// One solved cell. The texts have static storage.
struct DischargeLedgerCellV0 {
  std::string_view obligation_family;
  std::string_view cell_family;
  CanonicalSmtInputV0 input;
  DischargeLedgerVerdictV0 verdict = DischargeLedgerVerdictV0::Unknown;
  std::string_view boundedness_kind;
};

/// Every cell of the ledger, family by family in the order of the invariant.
/// Verdicts: an inversion cell is accepted exactly when no declaration
/// outranks a later one by layer (its script is unsatisfiable) and rejected
/// otherwise; every other cell is accepted when all its requirements hold,
/// rejected when one fails, unknown when one is unknown.
std::vector<DischargeLedgerCellV0> discharge_ledger_cells_v0();

}  // namespace zavel_cascade_proof::discharge_ledger
