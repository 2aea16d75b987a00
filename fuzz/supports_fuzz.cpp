// Fuzz target for static @supports evaluation: the first byte picks the
// target capability (its bits 1 to 6 set the six flags that declarations
// consult; the low bit is ignored), the rest, any bytes, is the condition.
// The condition is evaluated under no capability, under the picked one, under
// every capability and under "modernBrowser"; the input is also read as an
// assumption record. Besides crashes, hangs, stack exhaustion and sanitizer
// reports, a finding is any break of what callers rely on:
//   - the witness's condition is the normalised text, which is normalised
//     already: no white space at either end, no two spaces in a row;
//   - provenance is kept exactly when the verdict is definite, and the
//     witness agrees with evaluating the normalised text directly;
//   - knowing more never changes a definite answer: a verdict that is
//     definite under fewer capabilities is the same under more of them, and
//     under "modernBrowser";
//   - an assumption that reads is written as a text that reads back equal.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz supports-fuzz
//   build-fuzz/fuzz/supports-fuzz build-fuzz/fuzz/supports-corpus fuzz/seeds/supports \
//     -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
#include "zavel-cascade/src/supports.hpp"

#include "json_writer/src/json_writer.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

namespace supports = zavel_cascade::supports;
using Verdict = supports::StaticSupportsEvalVerdictV0;

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "supports-fuzz: %s: \"%.*s\"\n", what, static_cast<int>(text.size()),
               text.data());
  std::abort();
}

// The flags of `selector` bits 1 to 6, in the order declarations consult them.
supports::SupportsTargetCapabilityV0 capability_of(uint8_t selector) {
  supports::SupportsTargetCapabilityV0 capability;
  for (std::size_t flag = 0; flag < 6; ++flag) {
    capability.*supports::SUPPORTS_TARGET_CAPABILITY_FIELDS[flag].second =
        ((selector >> (flag + 1)) & 1) != 0;
  }
  return capability;
}

supports::StaticSupportsEvalWitnessV0
check_witness(std::string_view condition, const supports::StaticSupportsAssumptionV0& assumption) {
  const auto witness = supports::evaluate_static_supports_condition(condition, assumption);
  if (witness.provenance_preserved != (witness.verdict != Verdict::Unknown)) {
    fail("provenance kept for an unknown verdict, or lost for a definite one", condition);
  }
  const auto direct =
      supports::evaluate_static_supports_condition_with_assumption(witness.condition, assumption);
  if (direct.verdict != witness.verdict || direct.reason != witness.reason) {
    fail("the witness disagrees with evaluating its normalised condition", condition);
  }
  return witness;
}

// Fails unless `more` keeps every definite answer of `less`.
void check_refines(Verdict less, Verdict more, std::string_view condition) {
  if (less != Verdict::Unknown && less != more) {
    fail("knowing more capabilities changed a definite verdict", condition);
  }
}

void check_assumption_round_trip(std::string_view text) {
  const auto read = supports::read_static_supports_assumption_v0(text);
  if (!read) return;
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  supports::write_json(writer, *read);
  const auto again = supports::read_static_supports_assumption_v0(writer.text());
  if (!again || *again != *read) fail("a written assumption does not read back", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_assumption_round_trip(input);
  if (input.empty()) return 0;
  const std::string_view condition = input.substr(1);

  supports::SupportsTargetCapabilityV0 every;
  for (const auto& field : supports::SUPPORTS_TARGET_CAPABILITY_FIELDS) every.*field.second = true;
  const auto none = check_witness(condition, supports::SupportsTargetCapabilityV0{});
  const auto picked = check_witness(condition, capability_of(static_cast<uint8_t>(input[0])));
  const auto all = check_witness(condition, every);
  const auto modern = check_witness(condition, supports::ModernBrowser{});

  const std::string& normalized = modern.condition;
  if (normalized.starts_with(' ') || normalized.ends_with(' ') ||
      normalized.find("  ") != std::string::npos) {
    fail("the normalised condition has stray spaces", condition);
  }
  if (supports::normalize_ascii_whitespace(normalized) != normalized) {
    fail("normalising twice changes the text", condition);
  }

  check_refines(none.verdict, picked.verdict, condition);
  check_refines(picked.verdict, all.verdict, condition);
  check_refines(all.verdict, modern.verdict, condition);
  return 0;
}
