// The runner's modes: one table row per mode name, each row a function from
// the whole input text to the report text.
//
// Invariant: a mode's function writes nothing itself; the run entry prints its
// report or its error, so every mode fails and reports the same way.
#pragma once

#include "veridrive/src/main/error.hpp"

#include <string>
#include <string_view>

namespace veridrive::main::modes {

/// One mode: its name on the command line and its function, which reads its
/// input record from `input_text` (valid UTF-8; modes that take no input
/// ignore it) and returns the report as pretty JSON text.
struct Mode {
  std::string_view name;
  error::RunResult<std::string> (*run)(std::string_view input_text) = nullptr;
};

/// The mode named exactly `name` (case-sensitive), or null when there is none.
/// The returned row is static.
const Mode* find_mode(std::string_view name);

}  // namespace veridrive::main::modes
