// zavel-minify [--profile NAME] [--decisions] IN.css OUT.css: the whole
// minification of one CSS file as a process, for scripts/yardstick-minify to
// time beside the reference minifiers' own programs and for
// scripts/minify-compare to measure. It reads the file, runs the minify plan
// (or, with --profile, the build profile of that name: safe, semantic or
// strict-verification) through the real executor, prints the result
// minified through the real pass runtime and writes the printed text. With
// --decisions it then writes the executor's decision for each planned pass
// to standard output as one JSON array, in plan order. Start-up, reading and
// writing are part of what it is timed for, as they are for the programs it
// is paired with. The heap is set up as in the runner, also a one-shot
// process.
#include "base/src/heap.hpp"
#include "json_writer/src/json_writer.hpp"
#include "zavel-transform-cst/src/pass_descriptor.hpp"
#include "zavel-transform-passes/src/model.hpp"
#include "zavel-transform-passes/src/runtime/executor.hpp"
#include "zavel-transform-passes/src/runtime/pass_runtime.hpp"
#include "zavel-transform-passes/src/runtime/planner.hpp"
#include "zavel-transform-passes/tests/minify_corpus.hpp"
#include "zavel-transform-print/src/lib.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

using zavel_syntax::StyleDialect;
using zavel_transform_cst::TransformPassKind;
using zavel_transform_passes::model::TransformExecutionSummaryV0;
using zavel_transform_passes::runtime::pass_runtime::TransformPassRuntimeV0;

constexpr const char* USAGE = "usage: zavel-minify [--profile NAME] [--decisions] IN.css OUT.css\n";

// The passes of the build profile named `profile_id`, as a build asks the
// executor for them: every pass of the profile, in profile order (the
// executor's plan orders them and refuses those it cannot run). None for a
// name that is no profile, or a profile naming a pass the planner does not
// know, as then what runs would not be the profile.
std::optional<std::vector<TransformPassKind>>
build_profile_pass_kinds(std::string_view profile_id) {
  namespace descriptor = zavel_transform_cst::pass_descriptor;
  for (const descriptor::TransformBuildProfileV0& profile :
       {descriptor::safe_minify_build_profile(), descriptor::semantic_minify_build_profile(),
        descriptor::strict_verification_build_profile()}) {
    if (profile.profile_id != profile_id) continue;
    std::vector<TransformPassKind> kinds;
    for (const std::string& id : profile.pass_ids) {
      const std::optional<TransformPassKind> kind =
          zavel_transform_passes::runtime::planner::transform_pass_kind_from_id(id);
      if (!kind) return std::nullopt;
      kinds.push_back(*kind);
    }
    return kinds;
  }
  return std::nullopt;
}

// What the command line asks for; none when it is not understood.
struct Request {
  std::vector<TransformPassKind> passes = zavel_transform_passes::testing::minify_plan_pass_kinds();
  bool writes_decisions = false;
  const char* input = nullptr;
  const char* output = nullptr;
};

std::optional<Request> read_request(int argc, char** argv) {
  Request request;
  int at = 1;
  for (; at < argc && std::strncmp(argv[at], "--", 2) == 0; ++at) {
    if (std::strcmp(argv[at], "--decisions") == 0) {
      request.writes_decisions = true;
    } else if (std::strcmp(argv[at], "--profile") == 0 && at + 1 < argc) {
      std::optional<std::vector<TransformPassKind>> passes = build_profile_pass_kinds(argv[++at]);
      if (!passes) {
        std::fprintf(stderr, "zavel-minify: no build profile %s\n", argv[at]);
        return std::nullopt;
      }
      request.passes = std::move(*passes);
    } else {
      std::fputs(USAGE, stderr);
      return std::nullopt;
    }
  }
  if (argc - at != 2) {
    std::fputs(USAGE, stderr);
    return std::nullopt;
  }
  request.input = argv[at];
  request.output = argv[at + 1];
  return request;
}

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

// The decision of each planned pass as one compact JSON array and a line
// feed: a pass applied, with its kept edits; refused (blocked) with its
// reason, unimplemented passes among them; without a change; or rolled back
// (rejected) with its reason and the edits it attempted.
bool write_decisions(const TransformExecutionSummaryV0& summary) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  writer.begin_array();
  for (const zavel_transform_passes::model::TransformDecision& decision : summary.decisions) {
    write_json(writer, decision);
  }
  writer.end_array();
  std::string text = writer.take_text();
  text += '\n';
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
         std::fflush(stdout) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  base::keep_freed_heap_for_reuse();
  const std::optional<Request> request = read_request(argc, argv);
  if (!request) return 2;
  std::FILE* in = std::fopen(request->input, "rb");
  struct stat input_status {};
  if (in == nullptr || fstat(fileno(in), &input_status) != 0) {
    std::fprintf(stderr, "zavel-minify: cannot read %s\n", request->input);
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
    std::fprintf(stderr, "zavel-minify: cannot read %s\n", request->input);
    return 1;
  }
  const TransformPassRuntimeV0 runtime;
  // The executor's own entry point, which the runtime's cuts to its output:
  // the same run, with its decisions kept.
  const TransformExecutionSummaryV0 summary =
      zavel_transform_passes::runtime::executor::execute_transform_passes_on_source_with_dialect(
          *source, StyleDialect::Css, request->passes);
  const std::string printed = print_minified(runtime, summary.output_css);
  std::ofstream out(request->output, std::ios::binary | std::ios::trunc);
  out.write(printed.data(), static_cast<std::streamsize>(printed.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "zavel-minify: cannot write %s\n", request->output);
    return 1;
  }
  if (request->writes_decisions && !write_decisions(summary)) {
    std::fprintf(stderr, "zavel-minify: cannot write the decisions\n");
    return 1;
  }
  // Nothing is left to flush. The system takes the whole heap back at once,
  // so the texts, the runtime and the static tables are not freed one by one
  // first (half a millisecond on the real-world sheet, a quarter of the exit).
  std::_Exit(0);
}
