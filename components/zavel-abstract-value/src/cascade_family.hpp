// Context-indexed cascade value families: the abstract values of one property
// across cascade contexts (a rule's media or layer context, its parent
// context, ...) with the parent-to-child restriction maps that say which
// context refines which. The query layer builds a family when it reads the
// cascade at a position; the checker reports its product id and counts.
//
// Invariants: a family's members are sorted by context key with one member
// per key (the first given), and its maps are sorted by their fields and
// distinct; the counts are those of the deduplicated lists. Nothing here is
// written as JSON. Pure functions, any thread.
#pragma once

#include "zavel-abstract-value/src/types.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_abstract_value {

/// One cascade context. Only `key` (unique among a family's contexts) and
/// `parent_key` (the enclosing context) are read here; the lists that
/// describe the context are the caller's and travel unchanged.
struct CascadeContextV0 {
  std::string key{};
  std::optional<std::string> parent_key{};
  std::vector<std::string> selectors{};
  std::vector<std::string> conditions{};
  std::vector<std::string> layers{};
  bool operator==(const CascadeContextV0&) const = default;
};

/// The value of the property under one context.
struct CascadeValueFamilyMemberV0 {
  AbstractPropertyValueV0 value{};
  CascadeContextV0 context{};
  bool operator==(const CascadeValueFamilyMemberV0&) const = default;
};

/// That the child context refines its parent; every map carries the same
/// fixed labels.
struct CascadeRestrictionMapV0 {
  std::string parent_key{};
  std::string child_key{};
  std::vector<std::string> laws{"contextIndexedValueFamily", "parentChildCascadeContext",
                                "noCategoricalGluingTheoremClaim"};
  std::string refinement = "contextRefinement";
  std::string restriction = "parentToChildRestriction";
  bool monotone = true;
  auto operator<=>(const CascadeRestrictionMapV0&) const = default;
};

/// The family of one property; owns its members and maps.
struct CascadeValueFamilyV0 {
  std::string property_name{};
  std::vector<std::string> compatibility{"restrictionMapCompatible", "aggregationCompatible"};
  std::vector<CascadeValueFamilyMemberV0> members{};        // by context key, one per key
  std::vector<CascadeRestrictionMapV0> restriction_maps{};  // sorted, distinct
  std::string schema_version = "0";
  std::string product = "zavel-abstract-value.cascade-value-family";
  std::string framing = "framingNeutralCascadeFamily";
  std::string stage = "researchStagedCascadeFamilySubstrate";
  uint64_t context_value_count = 0;
  uint64_t restriction_map_count = 0;
  /// Maps whose parent or child key is no member's context key.
  uint64_t unmatched_restriction_map_count = 0;
  /// Every member's value names `property_name` (true without members).
  bool single_property = true;
  bool operator==(const CascadeValueFamilyV0&) const = default;
};

}  // namespace zavel_abstract_value

namespace zavel_abstract_value::cascade_family {

/// One map from a member's parent context to the member's context, for each
/// member whose parent key is some member's context key; sorted by their
/// fields (parent key, then child key, texts by bytes) and distinct.
std::vector<CascadeRestrictionMapV0> derive_context_indexed_cascade_restriction_maps_v0(
    const std::vector<CascadeValueFamilyMemberV0>& members);

/// The family of `property_name` over `members` and `restriction_maps`
/// (derived by the caller from the same members): the members sorted by
/// context key (stable) keeping the first of each key, the maps sorted and
/// distinct, a map counted as unmatched when either key is no remaining
/// member's context key, and `single_property` false as soon as a member's
/// value names another property.
CascadeValueFamilyV0 summarize_context_indexed_cascade_value_family_v0(
    std::string_view property_name, std::vector<CascadeValueFamilyMemberV0> members,
    std::vector<CascadeRestrictionMapV0> restriction_maps);

}  // namespace zavel_abstract_value::cascade_family
