// The runner's modes: one table row per mode name, each row a function from
// the whole input text to a report written into a JSON sink.
//
// Invariant: a mode's function prints nothing and chooses no layout; the run
// entry picks the sink and prints the report or the error, so every mode fails
// and reports the same way, and the same mode serves any layout.
#pragma once

#include "veridrive/src/main/error.hpp"

#include <span>
#include <string>
#include <string_view>

namespace json_writer {
class JsonSink;
}

namespace veridrive::main::modes {

/// One mode: its name on the command line and its function, which reads its
/// input record from `input_text` (valid UTF-8; modes that take no input
/// ignore it; the mode owns it, to free it once read) and writes the report into `report` as one
/// JSON document. A mode that fails writes nothing into `report`.
struct Mode {
  std::string_view name;
  error::RunResult<void> (*run)(std::string input_text, json_writer::JsonSink& report) = nullptr;
};

/// Every mode, in table order. The rows are static.
std::span<const Mode> all_modes();

/// The mode named exactly `name` (case-sensitive), or null when there is none.
/// The returned row is static.
const Mode* find_mode(std::string_view name);

}  // namespace veridrive::main::modes
