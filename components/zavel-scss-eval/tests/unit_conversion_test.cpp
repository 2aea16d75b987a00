#include "zavel-scss-eval/src/value_eval/unit_conversion.hpp"

#include "zavel-scss-eval/tests/sass_oracle.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace zavel_scss_eval::value_eval::unit_conversion {
namespace {

TEST(UnitConversion, ConvertsWithinAFamilyOnly) {
  EXPECT_EQ(convert_unit_value(1, "in", "px"), 96);
  EXPECT_EQ(convert_unit_value(2, "turn", "deg"), 720);
  EXPECT_EQ(convert_unit_value(3, "em", "em"), 3);
  EXPECT_EQ(convert_unit_value(3, "", ""), 3);
  EXPECT_EQ(convert_unit_value(1, "px", "deg"), std::nullopt);
  EXPECT_EQ(convert_unit_value(1, "", "px"), std::nullopt);
  EXPECT_EQ(convert_unit_value(1, "em", "px"), std::nullopt);
  // Units are compared as written, as sass compares them.
  EXPECT_EQ(convert_unit_value(1, "PX", "px"), std::nullopt);
  EXPECT_EQ(convert_unit_value(1, "hz", "Hz"), std::nullopt);
}

// Sass is asked, for every ordered pair of units of the table, whether one of
// the first equals the converted value in the second: true within a family,
// false across families.
TEST(UnitConversion, EveryPairAgreesWithSass) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "the sass oracle needs Node.js";
  std::vector<testing::SassCase> cases;
  std::vector<bool> convertible;
  for (const ConvertibleUnit& from : convertible_units()) {
    for (const ConvertibleUnit& to : convertible_units()) {
      const auto converted = convert_unit_value(1, from.unit, to.unit);
      char number[32];
      std::snprintf(number, sizeof number, "%.17g", converted.value_or(1));
      cases.push_back(
          {"condition", "1" + std::string(from.unit) + " == " + number + std::string(to.unit)});
      convertible.push_back(converted.has_value());
    }
  }
  const auto answers = testing::ask_sass(cases);
  ASSERT_TRUE(answers) << answers.error();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].text + " -> sass " + (*answers)[i].dump());
    EXPECT_EQ((*answers)[i].value("truthy", !convertible[i]), convertible[i]);
  }
}

}  // namespace
}  // namespace zavel_scss_eval::value_eval::unit_conversion
