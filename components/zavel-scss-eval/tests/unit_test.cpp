/*
 * Runs calls to the unit built-ins and to percentage through expect_builtin_call_results, which is
 * handed one table of call texts with the result expected for each. An empty optional stands for a
 * call that is not reduced to a value.
 */
#include "zavel-scss-eval/tests/builtin_call.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace zavel_scss_eval::value_eval::unit_test {
namespace {

using Case = testing::BuiltinCallCase;

TEST(UnitBuiltins, ReadReducedNumbersWithSassUnitCompatibility) {
  // Results are texts, so unit answers with its quotes and a unitless number gives an empty quoted
  // string. A unitless number is comparable with 2px, yet 1em and 1px are not, since they have no
  // fixed ratio. Unit case counts: 1px against 2PX is false. percentage multiplies by 100, so 0.5
  // becomes 50%, and 0.1 + 0.2 prints as 30% with no floating-point remainder.
  const Case cases[] = {
      {"unit(10px)", R"("px")"},
      {"unit(50%)", R"("%")"},
      {"unit(3)", R"("")"},
      {"unit(10PX)", R"("PX")"},
      {"math.unit(1px + 2px)", R"("px")"},
      {"unit(calc(1px + 2px))", R"("px")"},
      {"unit(a)", std::nullopt},
      {"unit(5.px)", std::nullopt},
      {"unit(1px, 2px)", std::nullopt},
      {"unitless(3)", "true"},
      {"unitless(3em)", "false"},
      {"math.is-unitless((2))", "true"},
      {"comparable(1px, 2px)", "true"},
      {"comparable(1px, 2)", "true"},
      {"comparable(1, 2)", "true"},
      {"comparable(1px, 1in)", "true"},
      {"comparable(1q, 1cm)", "true"},
      {"comparable(1deg, 1turn)", "true"},
      {"math.compatible(1s, 1ms)", "true"},
      {"comparable(1Hz, 1kHz)", "true"},
      {"comparable(1dpi, 1dppx)", "true"},
      {"comparable(1foo, 1foo)", "true"},
      {"comparable(1px, 2PX)", "false"},  // sass spells units as written
      {"comparable(1hz, 1khz)", "false"},
      {"comparable(1em, 1px)", "false"},
      {"comparable(1%, 1px)", "false"},
      {"comparable(1px, 1s)", "false"},
      {"comparable(1px, a)", std::nullopt},
      {"percentage(0.5)", "50%"},
      {"math.percentage(.25 * 2)", "50%"},
      {"percentage(0.1 + 0.2)", "30%"},
      {"percentage(-0)", "-0%"},
      {"percentage(1px)", std::nullopt},
      {"percentage(1/3)", std::nullopt},  // sass prints ten fraction digits
      {"percentage(1e25)", std::nullopt},
  };
  testing::expect_builtin_call_results(cases);
}

}  // namespace
}  // namespace zavel_scss_eval::value_eval::unit_test
