// Fuzz target for the readers of the checker's JSON inputs. The input, any
// bytes, is read by every reader (the cascade, SMT and GRN inputs and a
// coupling space): their records share the pull reader and the field tables,
// and a seed of one mutates into near-misses of the others, so no selector
// byte keeps the seeds from being plain JSON documents. Besides crashes,
// hangs and sanitizer reports, a finding is:
//   - a failed read whose error has no reason, or a place outside the input
//     (a line past its last, a column past the bytes of its line);
//   - the same bytes read twice giving another answer;
//   - a record that reads, written through its table and read again, that is
//     not equal to itself, or that writes another text the second time.
//
// Build and run:
//   make fuzz-configure && ninja -C build-fuzz checker-records-fuzz
//   build-fuzz/fuzz/checker-records-fuzz build-fuzz/fuzz/checker-records-corpus \
//     fuzz/seeds/checker_records -max_len=65536 -timeout=10 -max_total_time=60 \
//     -artifact_prefix=build-fuzz/fuzz/
#include "zavel-checker/src/inputs.hpp"
#include "zavel-checker/tests/input_writers.hpp"

#include "json_reader/src/json_reader.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

namespace inputs = zavel_checker::inputs;

[[noreturn]] void fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "checker-records-fuzz: %s: %.*s\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

void check_error(std::string_view input, const json_reader::JsonReadError& error) {
  const std::string described = json_reader::describe(error);
  if (error.reason.empty()) fail("an error without a reason", described);
  if (error.line == 0) fail("an error before the first line", described);
  std::size_t start = 0;
  for (uint64_t line = 1; line < error.line; ++line) {
    const std::size_t feed = input.find('\n', start);
    if (feed == std::string_view::npos) fail("an error's line lies outside the input", described);
    start = feed + 1;
  }
  const std::size_t end = input.find('\n', start);
  const std::string_view line =
      input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  // A column counts characters, and every character takes a byte at least.
  if (error.column > line.size()) {
    fail("an error's column lies past its line", described);
  }
}

template <class Record, class Read> void check_reader(std::string_view input, Read read) {
  const auto record = read(input);
  if (record != read(input)) fail("a second read answers otherwise", input);
  if (!record) {
    check_error(input, record.error());
    return;
  }
  const std::string written = inputs::compact_input_json(*record);
  const auto again = read(written);
  if (!again) fail("a written record does not read", json_reader::describe(again.error()));
  if (*again != *record) fail("a written record reads as another", written);
  if (inputs::compact_input_json(*again) != written) fail("a record writes two texts", written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_reader<inputs::ZavelCheckerCascadeInputV0>(input,
                                                   inputs::read_zavel_checker_cascade_input_v0);
  check_reader<inputs::ZavelCheckerSmtInputV0>(input, inputs::read_zavel_checker_smt_input_v0);
  check_reader<inputs::ZavelCheckerGrnInputV0>(input, inputs::read_zavel_checker_grn_input_v0);
  check_reader<inputs::ZavelCheckerMultiscaleComplexityHeuristicCouplingSpaceInputV0>(
      input, inputs::read_zavel_checker_multiscale_complexity_heuristic_coupling_space_input_v0);
  return 0;
}
