// Fuzz target for the reader of transform execution contexts. The input is
// any bytes, read as a context's JSON text; the seeds are valid contexts, so
// mutations of them reach deep into the nested records. Besides crashes,
// hangs and sanitizer reports, a finding is any break of what callers rely
// on:
//   - a read gives a context or one non-empty error text;
//   - a context that reads, written and read again, is equal to itself, and
//     writing it again gives the same text.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz transform-context-fuzz
//   build-fuzz/fuzz/transform-context-fuzz build-fuzz/fuzz/transform-context-corpus \
//     fuzz/seeds/transform_context -max_len=8192 -timeout=10 -max_total_time=600 \
//     -artifact_prefix=build-fuzz/fuzz/
#include "json_writer/src/json_writer.hpp"
#include "zavel-transform-passes/src/model.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using zavel_transform_passes::model::read_transform_execution_context;
using zavel_transform_passes::model::TransformExecutionContextV0;

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "transform-context-fuzz: %s: %.*s\n", what, static_cast<int>(text.size()),
               text.data());
  std::abort();
}

std::string compact(const TransformExecutionContextV0& context) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, context);
  return writer.take_text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto context = read_transform_execution_context(input);
  if (!context) {
    if (context.error().empty()) fail("an empty error text", input);
    return 0;
  }
  const std::string written = compact(*context);
  const auto again = read_transform_execution_context(written);
  if (!again) fail("a written context does not read", written);
  if (*again != *context) fail("a written context reads as another", written);
  if (compact(*again) != written) fail("a context writes two texts", written);
  return 0;
}
