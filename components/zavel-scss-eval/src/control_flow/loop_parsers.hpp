// The four readings of @for and @each headers that loop values are built
// from: the @for header's parts, the integers an @for runs through, the
// items of an @each list and the per-iteration frames of an @each.
//
// STAND-IN: the static evaluator owns these readings; until it lands this
// module gives the minimal readings below, and `loop_values` reaches them
// only through `ScssStaticLoopParsers`, so the evaluator replaces the table
// without touching its callers.
//
// Invariants: at most 64 values or frames, absent beyond; pure functions
// over borrowed texts and bindings, any thread.
#pragma once

#include "zavel-scss-eval/src/control_flow/variables.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_scss_eval::control_flow::loop_parsers {

/// Values, items and frames past this many are not enumerated.
inline constexpr std::size_t MAX_STATIC_LOOP_VALUES = 64;

/// An @for header read as «$var from START to|through END».
struct StaticScssForLoopHeader {
  std::string variable;    // as written, with its "$"
  std::string start;       // trimmed, never empty
  std::string end;         // trimmed, never empty
  bool inclusive = false;  // "through"
  bool operator==(const StaticScssForLoopHeader&) const = default;
};

/// One iteration of an @each: (variable as written, value text) pairs.
using StaticScssLoopFrame = std::vector<std::pair<std::string, std::string>>;

/// The readings, as a table so the evaluator's take their place in one spot.
struct ScssStaticLoopParsers {
  /// The frames of an @each `header` under `bindings`: two variables read a
  /// map, two or more tuples, one single values; absent when the header or
  /// its source does not read so, or past 64 frames.
  std::optional<std::vector<StaticScssLoopFrame>> (*each_loop_binding_frames)(
      std::string_view header, const variables::ScssVariableBindings& bindings);
  /// The items of a list text: split at top-level commas, or at top-level
  /// white space when that fails or gives fewer than two; absent when
  /// neither split succeeds.
  std::optional<std::vector<std::string>> (*each_single_values)(std::string_view list);
  /// The parts of an @for `header`; absent unless it splits at "from" with
  /// exactly one variable before it and at the first "to" or "through" after
  /// it into two non-empty bounds.
  std::optional<StaticScssForLoopHeader> (*for_loop_header)(std::string_view header);
  /// The integers from `start` towards `end` in steps of one, `end` only
  /// when `inclusive`; absent past 64 values.
  std::optional<std::vector<int32_t>> (*for_loop_values)(int32_t start, int32_t end,
                                                         bool inclusive);
};

/// The stand-in readings described above.
const ScssStaticLoopParsers& static_scss_loop_parsers();

}  // namespace zavel_scss_eval::control_flow::loop_parsers
