// How much text one evaluation of a stylesheet may write. Folding can
// double a value with every reference (`$a2: $a1 $a1;`), so a few hundred
// bytes of source can ask for gigabytes of output. Past the budget an
// evaluation declines the fold and keeps the text as written, which is
// always sound; real sheets stay far below it. The floor lets a small
// sheet's loops and maps unfold, and is small enough that a doubling chain
// is refused in about the time a sheet of its size takes to fold.
#pragma once

#include <algorithm>
#include <cstddef>

namespace zavel_scss_eval::static_stylesheet::output_budget {

inline constexpr std::size_t OUTPUT_BUDGET_INPUT_MULTIPLE = 16;
inline constexpr std::size_t OUTPUT_BUDGET_FLOOR_BYTES = std::size_t{64} << 10;

/// The most bytes of evaluated text a source of `input_bytes` may produce.
constexpr std::size_t evaluation_output_budget(std::size_t input_bytes) {
  return std::max(OUTPUT_BUDGET_INPUT_MULTIPLE * input_bytes, OUTPUT_BUDGET_FLOOR_BYTES);
}

}  // namespace zavel_scss_eval::static_stylesheet::output_budget
