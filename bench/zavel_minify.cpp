// zavel-minify IN.css OUT.css: the whole minification of one CSS file as a
// process, for scripts/yardstick-minify to time beside the reference
// minifiers' own programs. It reads the file, runs the minify plan through
// the real executor, prints the result minified through the real pass
// runtime and writes the printed text. Start-up, reading and writing are
// part of what it is timed for, as they are for the programs it is paired
// with. The heap is set up as in the runner, also a one-shot process.
#include "base/src/heap.hpp"
#include "zavel-transform-passes/src/runtime/pass_runtime.hpp"
#include "zavel-transform-passes/tests/minify_corpus.hpp"
#include "zavel-transform-print/src/lib.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace {

using zavel_syntax::StyleDialect;
using zavel_transform_passes::runtime::pass_runtime::TransformPassRuntimeV0;

// A run's heap peaks at a little over 40 bytes per input byte (45 on one
// copy of the real-world sheet, 40 on eight) and is asked for in huge pages
// with room above that. With less, the heap grows past the marked region
// into small pages and, past the freed memory it keeps, gives each pass's
// freed buffers back to the system to fault them in again: on four and
// eight copies that was a tenth to a fifth of the run, most of it in the
// system's time, and the run grew faster than its input.
constexpr std::size_t HEAP_BYTES_PER_INPUT_BYTE = 48;

// The executed text printed minified. Kept to this one call so that a change
// of the print interface changes this function alone.
std::string print_minified(const TransformPassRuntimeV0& runtime, std::string_view executed,
                           std::string_view source_path) {
  namespace print = zavel_transform_print;
  return print::render_css_for_print_mode(runtime, executed, StyleDialect::Css, source_path,
                                          print::TransformPrintModeV0::Minified,
                                          print::PRINT_LINE_WIDTH, print::PRINT_INDENT_WIDTH)
      .text;
}

}  // namespace

int main(int argc, char** argv) {
  base::keep_freed_heap_for_reuse();
  if (argc != 3) {
    std::fprintf(stderr, "usage: zavel-minify IN.css OUT.css\n");
    return 2;
  }
  struct stat input_status {};
  const bool is_sized = stat(argv[1], &input_status) == 0 && S_ISREG(input_status.st_mode);
  base::back_heap_with_huge_pages(
      is_sized ? HEAP_BYTES_PER_INPUT_BYTE * static_cast<std::size_t>(input_status.st_size)
               : base::DEFAULT_HUGE_HEAP_BYTES);
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "zavel-minify: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const TransformPassRuntimeV0 runtime;
  const std::string executed =
      runtime
          .execute_transform_passes_on_source_with_dialect(
              source, StyleDialect::Css, zavel_transform_passes::testing::minify_plan_pass_kinds())
          .output_css;
  const std::string printed = print_minified(runtime, executed, argv[1]);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(printed.data(), static_cast<std::streamsize>(printed.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "zavel-minify: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
