#include "veridrive/src/main.hpp"

#include "json_writer/src/json_writer.hpp"
#include "veridrive/src/main/error.hpp"
#include "veridrive/src/main/modes.hpp"
#include "veridrive/src/main/standard_input.hpp"

#include <optional>
#include <ostream>
#include <system_error>

namespace veridrive::main {
namespace {

using error::ReadError;
using error::RunError;
using error::RunnerMessage;
using error::RunResult;

tl::unexpected<RunError> fail_with(std::string message) {
  return tl::make_unexpected(RunError(RunnerMessage{std::move(message)}));
}

RunResult<void> produce_report(std::span<const std::string> args, std::istream& in,
                               json_writer::JsonSink& report) {
  auto input_text = standard_input::read_standard_input(in);
  if (!input_text) return fail_with(std::move(input_text.error()));
  if (args.empty()) return fail_with("veridrive needs a mode argument");
  const std::string& mode_name = args.front();
  if (mode_name == "--daemon")
    return fail_with("veridrive --daemon is not available in this build");
  const modes::Mode* mode = modes::find_mode(mode_name);
  if (mode == nullptr) return fail_with("unsupported veridrive mode: " + mode_name);
  return mode->run(std::move(*input_text), report);
}

// Hands the rest of the report to `out`. A failed write, here or while the
// report was being written, is reported in the shape of a read failure, at no
// position, so that callers need only two shapes of error.
RunResult<void> finish_report(json_writer::StreamWriter& report) {
  report.flush();
  const std::optional<std::error_code> failure = report.failure();
  if (!failure) return {};
  std::string description =
      failure->value() != 0 ? failure->message() : "failed to write standard output";
  return tl::make_unexpected(RunError(ReadError{.reason = std::move(description)}));
}

}  // namespace

int run(std::span<const std::string> args, std::istream& in, std::ostream& out, std::ostream& err) {
  // The report streams to `out` as it is written. A failure found before the
  // report begins (input, mode, dialect) leaves `out` untouched.
  json_writer::StreamWriter report(json_writer::Layout::Pretty, out);
  const RunResult<void> done =
      produce_report(args, in, report).and_then([&report] { return finish_report(report); });
  if (done) return 0;
  err << "Error: " << error::render_run_error(done.error()) << '\n';
  err.flush();
  return 1;
}

}  // namespace veridrive::main
