/*
 * Turns either kind of run error into the text shown to the user, quoting free text so that a line
 * feed inside it cannot split the line.
 */
#include "veridrive/src/main/error.hpp"

#include "base/src/quoted.hpp"

namespace veridrive::main::error {

std::string render_run_error(const RunError& error) {
  std::string out;
  if (const auto* message = std::get_if<RunnerMessage>(&error)) {
    base::append_quoted(out, message->text);
    return out;
  }
  const ReadError& read = std::get<ReadError>(error);
  out += "Error(";
  base::append_quoted(out, read.reason);
  out += ", line: " + std::to_string(read.line) + ", column: " + std::to_string(read.column) + ")";
  return out;
}

}  // namespace veridrive::main::error
