// The ways a run fails, and how each is printed after "Error: " on standard
// error. A caller reading standard error can tell the kinds apart by shape: a
// message is a quoted string, a failed read is `Error("reason", line: L,
// column: C)`.
#pragma once

#include "json_reader/src/json_reader.hpp"

#include <string>
#include <variant>

#include <tl/expected.hpp>

namespace veridrive::main::error {

/// A message raised by the runner or by a function it calls.
struct RunnerMessage {
  std::string text;
  bool operator==(const RunnerMessage&) const = default;
};

/// Standard input that is not a mode's input record, or a report that could
/// not be written (line 0, column 0, the system's description as reason).
using ReadError = json_reader::JsonReadError;

using RunError = std::variant<RunnerMessage, ReadError>;

template <class T> using RunResult = tl::expected<T, RunError>;

/// The text printed after "Error: ", without the line feed. Inside quotes,
/// the double quote and the backslash get a backslash before them, and line
/// feed, carriage return and tab are written as \n, \r and \t; every other
/// byte is written as it is.
std::string render_run_error(const RunError& error);

}  // namespace veridrive::main::error
