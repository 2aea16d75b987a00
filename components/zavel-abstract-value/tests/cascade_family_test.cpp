/*
 * Checks how restriction maps are derived from cascade members and how members and maps are
 * summarised into one family. A map links a child context to its parent by key, and the summary
 * puts members in key order, drops repeats and counts what is left. The helpers cut maps and
 * families down to their keys, so a comparison fixes the order too. Where a test moves its members
 * into the summary, the maps have to be derived from them first.
 */
#include "zavel-abstract-value/src/cascade_family.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zavel_abstract_value::cascade_family {
namespace {

using Member = CascadeValueFamilyMemberV0;
using PropertyValue = AbstractPropertyValueV0;

// Leaving parent_key empty makes a root context, for which no map is derived. The value matters
// where two members share a key and must still be told apart.
Member member(std::string key, std::optional<std::string> parent_key, std::string value = "red",
              std::string property_name = "color") {
  return {.value = {PropertyValue::Exact{.property_name = std::move(property_name),
                                         .value = std::move(value)}},
          .context = {.key = std::move(key), .parent_key = std::move(parent_key)}};
}

// The (parent, child) pairs of `maps`, in order.
std::vector<std::pair<std::string, std::string>>
edges(const std::vector<CascadeRestrictionMapV0>& maps) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const CascadeRestrictionMapV0& map : maps) out.emplace_back(map.parent_key, map.child_key);
  return out;
}

std::vector<std::string> keys(const CascadeValueFamilyV0& family) {
  std::vector<std::string> out;
  for (const Member& m : family.members) out.push_back(m.context.key);
  return out;
}

TEST(CascadeRestrictionMaps, LinkEachChildToAParentThatIsAMember) {
  struct Case {
    std::string_view name;
    std::vector<Member> members;
    std::vector<std::pair<std::string, std::string>> edges;
  };
  // A map needs both ends among the members: "child" names "missing", which no member carries, so
  // nothing comes out. In the last case the two "c" members differ in value, but a map is
  // identified by its two keys, so one pair remains.
  const Case cases[] = {
      {"no members", {}, {}},
      {"sorted by parent then child",
       {member("rule", std::nullopt), member("rule/print", "rule"), member("rule/hover", "rule"),
        member("a", std::nullopt), member("a/x", "a")},
       {{"a", "a/x"}, {"rule", "rule/hover"}, {"rule", "rule/print"}}},
      {"a parent outside the members gives no map",
       {member("child", "missing"), member("root", std::nullopt)},
       {}},
      {"repeated members give one map",
       {member("p", std::nullopt), member("c", "p"), member("c", "p", "blue")},
       {{"p", "c"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(edges(derive_context_indexed_cascade_restriction_maps_v0(c.members)), c.edges);
  }
  const auto maps = derive_context_indexed_cascade_restriction_maps_v0(
      {member("p", std::nullopt), member("c", "p")});
  ASSERT_EQ(maps.size(), 1u);
  // Only the keys are given here, so the expected laws and monotone flag are the type's defaults;
  // the checks below spell those out.
  EXPECT_EQ(maps[0], (CascadeRestrictionMapV0{.parent_key = "p", .child_key = "c"}));
  EXPECT_EQ(maps[0].laws,
            (std::vector<std::string>{"contextIndexedValueFamily", "parentChildCascadeContext",
                                      "noCategoricalGluingTheoremClaim"}));
  EXPECT_TRUE(maps[0].monotone);
}

TEST(CascadeValueFamily, WithoutMembersIsEmptyAndSingleProperty) {
  // With no members there is no value of another property, so single_property holds vacuously.
  const auto family = summarize_context_indexed_cascade_value_family_v0("color", {}, {});
  EXPECT_EQ(family.property_name, "color");
  EXPECT_EQ(family.product, "zavel-abstract-value.cascade-value-family");
  EXPECT_EQ(family.context_value_count, 0u);
  EXPECT_EQ(family.restriction_map_count, 0u);
  EXPECT_EQ(family.unmatched_restriction_map_count, 0u);
  EXPECT_TRUE(family.single_property);
}

TEST(CascadeValueFamily, KeepsTheFirstMemberOfEachContext) {
  std::vector<Member> members = {member("b", std::nullopt, "first"), member("a", std::nullopt),
                                 member("b", std::nullopt, "second")};
  const auto family =
      summarize_context_indexed_cascade_value_family_v0("color", std::move(members), {});
  // Key order puts "a" at index 0 and "b" at index 1. Of the two "b" members the one given earlier
  // stays, so equal keys must not change places before the later one is dropped.
  EXPECT_EQ(keys(family), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(family.members[1], member("b", std::nullopt, "first"));
  EXPECT_EQ(family.context_value_count, 2u);
}

TEST(CascadeValueFamily, CountsMapsThatNameNoMember) {
  std::vector<Member> members = {member("p", std::nullopt), member("c", "p")};
  // Derived before the summary call, which moves members away.
  std::vector<CascadeRestrictionMapV0> maps =
      derive_context_indexed_cascade_restriction_maps_v0(members);
  maps.push_back({.parent_key = "p", .child_key = "gone"});
  maps.push_back({.parent_key = "p", .child_key = "c"});  // a repeat, dropped
  const auto family = summarize_context_indexed_cascade_value_family_v0("color", std::move(members),
                                                                        std::move(maps));
  EXPECT_EQ(edges(family.restriction_maps),
            (std::vector<std::pair<std::string, std::string>>{{"p", "c"}, {"p", "gone"}}));
  // Three maps go in: p to c, p to gone, and the repeat of p to c. Two remain, and p to gone is
  // kept but counted as unmatched.
  EXPECT_EQ(family.restriction_map_count, 2u);
  EXPECT_EQ(family.unmatched_restriction_map_count, 1u);
}

TEST(CascadeValueFamily, NotesMembersOfAnotherProperty) {
  struct Case {
    std::string_view name;
    PropertyValue value;
    bool single_property;
  };
  // The property name is compared with "color" letter by letter, so "Color" is another property.
  // Member "a" below already belongs to "color", which leaves the outcome to the value given here.
  const Case cases[] = {
      {"same property", {PropertyValue::Top{.property_name = "color"}}, true},
      {"another property", {PropertyValue::Top{.property_name = "background"}}, false},
      {"case differs", {PropertyValue::Bottom{.property_name = "Color"}}, false},
      {"reference of another property",
       {PropertyValue::CustomPropertyReference{.property_name = "margin",
                                               .custom_property_name = "--gap"}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Member> members = {member("a", std::nullopt),
                                   {.value = c.value, .context = {.key = "b"}}};
    EXPECT_EQ(summarize_context_indexed_cascade_value_family_v0("color", std::move(members), {})
                  .single_property,
              c.single_property);
  }
}

}  // namespace
}  // namespace zavel_abstract_value::cascade_family
