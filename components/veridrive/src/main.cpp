#include "veridrive/src/main.hpp"

#include "json_writer/src/json_writer.hpp"
#include "veridrive/src/main/error.hpp"
#include "veridrive/src/main/modes.hpp"
#include "veridrive/src/main/standard_input.hpp"

#include <cerrno>
#include <ostream>
#include <string_view>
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
  return mode->run(*input_text, report);
}

RunResult<void> write_report(std::ostream& out, std::string_view report) {
  errno = 0;
  out << report;
  out.flush();
  if (out) return {};
  // A write failure is reported in the shape of a read failure, at no
  // position, so that callers need only two shapes of error.
  std::string description =
      errno != 0 ? std::system_category().message(errno) : "failed to write standard output";
  return tl::make_unexpected(RunError(ReadError{.reason = std::move(description)}));
}

}  // namespace

int run(std::span<const std::string> args, std::istream& in, std::ostream& out, std::ostream& err) {
  json_writer::TextWriter report(json_writer::Layout::Pretty);
  const RunResult<void> done = produce_report(args, in, report).and_then([&out, &report] {
    return write_report(out, report.text());
  });
  if (done) return 0;
  err << "Error: " << error::render_run_error(done.error()) << '\n';
  err.flush();
  return 1;
}

}  // namespace veridrive::main
