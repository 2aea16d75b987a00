// The whole command-line surface of the runner: one run reads its mode from the
// first argument and one JSON input record from the whole of standard input,
// and writes one JSON report to standard output or one error to standard
// error.
//
// Invariant: keeps no state between runs and touches no files; everything a
// run knows comes from its arguments and its standard input.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

namespace veridrive::main {

/// Runs once and returns the exit status: 0 after the report was written to
/// `out` (pretty JSON, no line break after the closing bracket) and `out`
/// flushed, 1 after a failure, with "Error: ", the rendered error and a line
/// feed written to `err` and nothing more written to `out`.
///
/// The report goes to `out` in pieces as it is written, through a buffer of
/// fixed size, so the run holds no whole report in memory. A failure found
/// before the report begins writes nothing to `out`; a failed write of `out`
/// fails the run (the reason is errno after the failed write) with the report
/// written in part, and `out` is not written again.
///
/// `args` are the command-line arguments after the program name. Only the
/// first is looked at, as the mode, compared byte for byte; the rest are
/// ignored. `in` is read to its end before the mode is looked at, so a run
/// consumes all of its input even when it fails. Without a mode, and for
/// "--daemon", the run fails: neither is available in this build.
int run(std::span<const std::string> args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace veridrive::main
