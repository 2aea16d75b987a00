/*
 * Checks the unit and property lookups from two sides. One test asks the predicates about chosen
 * names, including near misses; the other walks the lists themselves and asks the matching
 * predicate about each entry, so that list and predicate cannot drift apart.
 */
#include "zavel-transform-passes/src/domains/unit_properties.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace zavel_transform_passes::domains::unit_properties {
namespace unit_properties_test {
namespace {

TEST(UnitProperties, AnswersMembership) {
  struct Case {
    bool (*predicate)(std::string_view);
    std::string_view text;
    bool expected;
  };
  // Length and angle units match in any case, but `is_known_css_unit` takes "Px" and refuses "MS",
  // so its other units are not all matched that way. Property names must be in lower case and
  // match in full: "background-position" is in the percentage set, "background-position-x" is not.
  // The long run of "px" must be refused although it starts with a valid unit.
  const Case cases[] = {
      {is_css_length_unit, "PX", true},
      {is_css_length_unit, "Rem", true},
      {is_css_length_unit, "Q", true},
      {is_css_length_unit, "vmin", true},
      {is_css_length_unit, "", false},
      {is_css_length_unit, "%", false},
      {is_css_length_unit, "dvh", false},
      {is_css_length_unit, "cqw", false},
      {is_css_length_unit, "pxpxpxpxpxpxpxpxpxpxpxpxpxpxpxpxpxpxpxpxpxpxpxpxpxpxpxpxpxpxpxpxpx",
       false},
      {is_css_angle_unit, "TURN", true},
      {is_css_angle_unit, "degs", false},
      {is_known_css_unit, "ms", true},
      {is_known_css_unit, "dppx", true},
      {is_known_css_unit, "Px", true},
      {is_known_css_unit, "MS", false},
      {is_known_css_unit, "foo", false},
      {is_zero_length_unit_property, "scroll-padding-inline-start", true},
      {is_zero_length_unit_property, "block-size", true},
      {is_zero_length_unit_property, "word-spacing", true},
      {is_zero_length_unit_property, "MARGIN", false},
      {is_zero_length_unit_property, "--margin", false},
      {is_zero_length_unit_property, "flex", false},
      {is_zero_length_unit_property, "background-position", false},
      {is_zero_percentage_unit_property, "background-position", true},
      {is_zero_percentage_unit_property, "translate", true},
      {is_zero_percentage_unit_property, "background-position-x", false},
      {is_zero_percentage_unit_property, "object-position", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.predicate(c.text), c.expected);
  }
}

// The sizes must be updated whenever an entry is added or removed. They catch a dropped entry,
// which the loops cannot notice because they only see what is listed.
TEST(UnitProperties, SetsHaveTheirFullMembership) {
  EXPECT_EQ(css_length_units().size(), 21u);
  EXPECT_EQ(zero_length_unit_properties().size(), 126u);
  EXPECT_EQ(zero_percentage_unit_properties().size(), 6u);
  // Every listed member answers for itself, so no entry is lost to the order.
  for (const std::string_view unit : css_length_units())
    EXPECT_TRUE(is_css_length_unit(unit)) << unit;
  for (const std::string_view property : zero_length_unit_properties()) {
    EXPECT_TRUE(is_zero_length_unit_property(property)) << property;
  }
  for (const std::string_view property : zero_percentage_unit_properties()) {
    EXPECT_TRUE(is_zero_percentage_unit_property(property)) << property;
  }
}

}  // namespace
}  // namespace unit_properties_test
}  // namespace zavel_transform_passes::domains::unit_properties
