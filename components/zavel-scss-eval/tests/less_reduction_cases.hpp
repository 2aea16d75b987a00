// Table cases of the Less built-ins, checked through the reducer so that
// every row is reached by its table name.
#pragma once

#include "zavel-scss-eval/src/less/less_values.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

namespace zavel_scss_eval::testing {

struct LessReductionCase {
  std::string_view value;
  std::string_view expected;  // the value itself when the call must stay
};

inline void check_less_reductions(std::span<const LessReductionCase> cases) {
  for (const LessReductionCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(static_stylesheet::less_values::reduce_static_less_value_with_escape_flag(std::string(c.value)).text,
              c.expected);
  }
}

}  // namespace zavel_scss_eval::testing
