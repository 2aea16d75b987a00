/*
 * Links cascade contexts to their parents and assembles one property's values across them.
 * Derivation looks up each parent key among the members' own keys, and its maps are then passed by
 * the caller to the summary, which sorts, deduplicates and counts. Both use the same key set and
 * the same map clean-up.
 */
#include "zavel-abstract-value/src/cascade_family.hpp"

#include <algorithm>
#include <set>
#include <utility>
#include <variant>

namespace zavel_abstract_value::cascade_family {
namespace {

using Member = CascadeValueFamilyMemberV0;

// The views point into the members' strings, so the set must be built after any sort or erase of
// the list.
std::set<std::string_view> context_keys(const std::vector<Member>& members) {
  std::set<std::string_view> keys;
  for (const Member& member : members) keys.insert(member.context.key);
  return keys;
}

void sort_and_deduplicate(std::vector<CascadeRestrictionMapV0>& maps) {
  std::ranges::sort(maps);
  maps.erase(std::unique(maps.begin(), maps.end()), maps.end());
}

// Compiles only while each alternative of the shape has a `property_name`.
const std::string& property_name_of(const AbstractPropertyValueV0& value) {
  return std::visit([](const auto& shape) -> const std::string& { return shape.property_name; },
                    value.shape);
}

}  // namespace

std::vector<CascadeRestrictionMapV0>
derive_context_indexed_cascade_restriction_maps_v0(const std::vector<Member>& members) {
  const std::set<std::string_view> keys = context_keys(members);
  std::vector<CascadeRestrictionMapV0> maps;
  for (const Member& member : members) {
    const auto& parent = member.context.parent_key;
    // With members a (no parent), b (parent a) and c (parent x), only a to b is mapped.
    if (!parent || !keys.contains(*parent)) continue;
    maps.push_back({.parent_key = *parent, .child_key = member.context.key});
  }
  sort_and_deduplicate(maps);
  return maps;
}

CascadeValueFamilyV0 summarize_context_indexed_cascade_value_family_v0(
    std::string_view property_name, std::vector<Member> members,
    std::vector<CascadeRestrictionMapV0> restriction_maps) {
  // Stability makes the first given of equal keys survive the erase below: b, a1, a2 becomes a1,
  // b.
  std::ranges::stable_sort(
      members, {}, [](const Member& member) -> const std::string& { return member.context.key; });
  members.erase(std::unique(members.begin(), members.end(),
                            [](const Member& left, const Member& right) {
                              return left.context.key == right.context.key;
                            }),
                members.end());
  sort_and_deduplicate(restriction_maps);

  CascadeValueFamilyV0 family{.property_name = std::string(property_name)};
  family.single_property = std::ranges::all_of(members, [&](const Member& member) {
    return property_name_of(member.value) == property_name;
  });
  const std::set<std::string_view> keys = context_keys(members);
  // A map missing both keys counts once, and unmatched maps stay in the family.
  family.unmatched_restriction_map_count = static_cast<uint64_t>(
      std::ranges::count_if(restriction_maps, [&keys](const CascadeRestrictionMapV0& map) {
        return !keys.contains(map.parent_key) || !keys.contains(map.child_key);
      }));
  // Sizes are read before the moves below empty the lists.
  family.context_value_count = members.size();
  family.restriction_map_count = restriction_maps.size();
  family.members = std::move(members);
  family.restriction_maps = std::move(restriction_maps);
  return family;
}

}  // namespace zavel_abstract_value::cascade_family
