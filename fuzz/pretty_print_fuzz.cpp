// Fuzz target for the pretty printer. The first input byte picks the dialect
// (byte modulo 4: Css, Scss, Sass, Less), the second the line width; the
// rest is the source, any bytes. Besides crashes and sanitizer reports, a
// finding is any break of:
//   - the lookup has one entry per source offset 0..n, never decreases and
//     never passes the printed length;
//   - a fallback prints the source unchanged, with one reason and every IR
//     node counted as fallen back.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz pretty-print-fuzz
//   build-fuzz/fuzz/pretty-print-fuzz build-fuzz/fuzz/pretty-print-corpus \
//     fuzz/seeds/pretty_print -max_len=4096 -timeout=10 -max_total_time=60 \
//     -artifact_prefix=build-fuzz/fuzz/
#include "invariants.hpp"
#include "zavel-transform-print/src/doc_ir.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

namespace doc_ir = zavel_transform_print::doc_ir;

constexpr const char* TARGET = "pretty-print-fuzz";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto dialect = static_cast<zavel_syntax::StyleDialect>(static_cast<uint8_t>(input[0]) % 4);
  const uint64_t line_width = static_cast<uint8_t>(input[1]);
  const std::string_view source = input.substr(2);

  const doc_ir::PrettyPrintResultV0 printed =
      doc_ir::render_pretty_css_through_transform_ir(source, dialect, "fuzz", line_width, 2);
  const doc_ir::GeneratedOffsetLookupV0& lookup = printed.lookup;
  if (lookup.size() != source.size() + 1) {
    zavel_fuzz::fail(TARGET, "the lookup has not one entry per source offset");
  }
  for (std::size_t i = 0; i < lookup.size(); ++i) {
    if (lookup[i] > printed.text.size()) {
      zavel_fuzz::fail(TARGET, "a lookup entry lies past the printed text");
    }
    if (i > 0 && lookup[i] < lookup[i - 1]) zavel_fuzz::fail(TARGET, "the lookup decreases");
  }
  const doc_ir::PrettyFormatReportV0& report = printed.report;
  if (!report.fallback_reasons.empty()) {
    if (printed.text != source) zavel_fuzz::fail(TARGET, "a fallback changed the source");
    if (report.fallback_reasons.size() != 1 ||
        report.fallback_node_count != report.covered_node_count) {
      zavel_fuzz::fail(TARGET, "a fallback reports more than one reason or not every node");
    }
  }
  return 0;
}
