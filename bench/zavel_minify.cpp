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
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace {

using zavel_syntax::StyleDialect;
using zavel_transform_passes::runtime::pass_runtime::TransformPassRuntimeV0;

// A run's heap peaks at about 40 bytes per input byte (43 on one copy of
// the real-world sheet, 38 on eight) and is asked for in huge pages with
// room above that. With less, the heap grows past the marked region
// into small pages and, past the freed memory it keeps, gives each pass's
// freed buffers back to the system to fault them in again: on four and
// eight copies that was a tenth to a fifth of the run, most of it in the
// system's time, and the run grew faster than its input.
constexpr std::size_t HEAP_BYTES_PER_INPUT_BYTE = 48;

// The whole of `file`, which held `expected_bytes` when measured, read into a
// text allocated once at that size; none when reading fails. Read a
// character at a time through a growing text, as a stream iterator reads,
// eight copies of the real-world sheet took 32 ms instead of 4.
std::optional<std::string> read_whole_file(std::FILE* file, std::size_t expected_bytes) {
  std::string text(expected_bytes, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), file));
  // What a file that grew since, or one without a size, holds beyond that.
  char rest[1 << 16];
  for (std::size_t read = 0; (read = std::fread(rest, 1, sizeof rest, file)) > 0;) {
    text.append(rest, read);
  }
  if (std::ferror(file) != 0) return std::nullopt;
  return text;
}

// The executed text printed minified. Kept to this one call so that a change
// of the print interface changes this function alone. No offset is mapped,
// so the print builds no lookup.
std::string print_minified(const TransformPassRuntimeV0& runtime, std::string_view executed) {
  return zavel_transform_print::render_minified_css(runtime, executed, StyleDialect::Css);
}

}  // namespace

int main(int argc, char** argv) {
  base::keep_freed_heap_for_reuse();
  if (argc != 3) {
    std::fprintf(stderr, "usage: zavel-minify IN.css OUT.css\n");
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  struct stat input_status {};
  if (in == nullptr || fstat(fileno(in), &input_status) != 0) {
    std::fprintf(stderr, "zavel-minify: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::size_t input_bytes =
      S_ISREG(input_status.st_mode) ? static_cast<std::size_t>(input_status.st_size) : 0;
  // Before the text is read, so that the text lies in that heap too; a file
  // without a size gets the default.
  base::back_heap_with_huge_pages(HEAP_BYTES_PER_INPUT_BYTE * input_bytes);
  const std::optional<std::string> source = read_whole_file(in, input_bytes);
  std::fclose(in);
  if (!source) {
    std::fprintf(stderr, "zavel-minify: cannot read %s\n", argv[1]);
    return 1;
  }
  const TransformPassRuntimeV0 runtime;
  const std::string executed =
      runtime
          .execute_transform_passes_on_source_with_dialect(
              *source, StyleDialect::Css, zavel_transform_passes::testing::minify_plan_pass_kinds())
          .output_css;
  const std::string printed = print_minified(runtime, executed);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(printed.data(), static_cast<std::streamsize>(printed.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "zavel-minify: cannot write %s\n", argv[2]);
    return 1;
  }
  // Nothing is left to flush. The system takes the whole heap back at once,
  // so the texts, the runtime and the static tables are not freed one by one
  // first (half a millisecond on the real-world sheet, a quarter of the exit).
  std::_Exit(0);
}
