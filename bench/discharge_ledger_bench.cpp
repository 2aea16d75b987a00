// The discharge ledger: one lookup of a canonical input in the built-in
// ledger, as every cascade proof obligation pays it (the script's BLAKE3
// digest in hexadecimal, then the index). Goal: under 5 µs per lookup. The
// ledger is loaded before timing starts, so the one-time parse is not counted.
#include "zavel-cascade-proof/src/discharge_ledger_evidence.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

namespace ledger = zavel_cascade_proof::discharge_ledger;

void BM_DischargeLedgerLookup(benchmark::State& state) {
  // The largest script the ledger holds: three declarations, six disjuncts.
  const std::vector<zavel_cascade_proof::LayerInversionDeclarationV0> declarations{
      {"a", -1, 1}, {"b", 0, 0}, {"c", 1, -1}};
  const zavel_cascade_proof::CanonicalSmtInputV0 input =
      zavel_cascade_proof::canonical_layer_flatten_inversion_input_v0(declarations);
  if (ledger::lookup_discharge_ledger_entry_v0(input).status !=
      ledger::DischargeLedgerLookupStatusV0::Matched) {
    state.SkipWithError("the benchmark input is not a ledger cell");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(ledger::lookup_discharge_ledger_entry_v0(input));
  }
}
BENCHMARK(BM_DischargeLedgerLookup);

}  // namespace
