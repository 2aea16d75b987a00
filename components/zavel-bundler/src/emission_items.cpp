/*
 * Flattens the selectors, at-rules and animations found in a style sheet into one list of emission
 * items ordered by position in the source. collect_emission_items tags each fact with a numeric
 * kind and sorts with item_precedes, which breaks ties so the order does not depend on which fact
 * list an item came from. The last function returns a fixed table and uses none of this.
 */
#include "zavel-bundler/src/emission_items.hpp"

#include "zavel-syntax/src/lib.hpp"

#include <algorithm>
#include <string_view>
#include <tuple>

namespace zavel_bundler::emission_items {

namespace {

// The comparison past the range: two known at-rules by syntax kind, then
// name; two items of one other kind by name; items of different kinds by
// kind. Lexicographic over (kind, syntax kind of a known at-rule, name).
bool item_precedes(const EmissionItemV0& left, const EmissionItemV0& right) {
  const auto key = [](const EmissionItemV0& item) {
    // The sub kind counts only between known at-rules; zeroing it elsewhere lets the name decide.
    // Range comes first, so 0–5 precedes 0–9, and both precede 3–4.
    const uint32_t sub_kind = item.kind == EMISSION_ITEM_KNOWN_AT_RULE ? item.sub_kind : 0;
    return std::make_tuple(item.start, item.end, item.kind, sub_kind, std::string_view(item.name));
  };
  return key(left) < key(right);
}

}  // namespace

std::vector<EmissionItemV0>
collect_emission_items(const ParsedStyleFacts& facts,
                       const ParsedEmissionSelectorFactsV0& emission_selectors) {
  std::vector<EmissionItemV0> items;
  // The sum covers every push in the loops, so the vector does not reallocate while it fills.
  items.reserve(facts.selectors.size() + emission_selectors.selectors.size() +
                facts.at_rules.size() + facts.animations.size());
  for (const auto& selector : facts.selectors) {
    items.push_back({.name = selector.name,
                     .kind = static_cast<uint32_t>(selector.kind),
                     .start = selector.start,
                     .end = selector.end});
  }
  // Adding the base separates these kinds from the raw selector kinds used above.
  for (const auto& selector : emission_selectors.selectors) {
    items.push_back(
        {.name = selector.text,
         .kind = EMISSION_ITEM_EMISSION_SELECTOR_BASE + static_cast<uint32_t>(selector.kind),
         .start = selector.start,
         .end = selector.end});
  }
  for (const auto& at_rule : facts.at_rules) {
    // An at-rule without a kind takes the unknown constant, so the one comparison below sorts out
    // both cases.
    const uint32_t syntax_kind =
        at_rule.kind ? zavel_syntax::into_raw(*at_rule.kind) : UNKNOWN_AT_RULE_SYNTAX_KIND;
    items.push_back({.name = at_rule.name,
                     .kind = syntax_kind == UNKNOWN_AT_RULE_SYNTAX_KIND
                                 ? EMISSION_ITEM_UNKNOWN_AT_RULE
                                 : EMISSION_ITEM_KNOWN_AT_RULE,
                     .sub_kind = syntax_kind,
                     .start = at_rule.start,
                     .end = at_rule.end});
  }
  for (const auto& animation : facts.animations) {
    // Any animation fact that is not a reference is recorded as a keyframes declaration.
    const bool is_reference =
        animation.kind == zavel_parser::facts::ParsedAnimationFactKind::AnimationReference;
    items.push_back({.name = animation.name,
                     .kind = is_reference ? EMISSION_ITEM_ANIMATION_REFERENCE
                                          : EMISSION_ITEM_KEYFRAMES_DECLARATION,
                     .start = animation.start,
                     .end = animation.end});
  }
  // Items whose keys are fully equal keep the order in which they were added.
  std::stable_sort(items.begin(), items.end(), item_precedes);
  // Callers get at least one item, even for a sheet with no facts.
  if (items.empty()) items.push_back({.kind = EMISSION_ITEM_PLACEHOLDER});
  return items;
}

std::vector<TransformBundleEmissionItemProjectionV0> emission_item_projection_disclosure() {
  std::vector<TransformBundleEmissionItemProjectionV0> disclosure = {
      {0, 0, 0}, {0, 1, 1}, {0, 2, 17}, {0, 3, 8}};
  // These 14 rows follow the four fixed ones. Together the third column holds each number from 0
  // to 17 exactly once, so 8 and 17 are left out here.
  for (const uint8_t projected : {2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16}) {
    disclosure.push_back({1, 4, projected});
  }
  return disclosure;
}

}  // namespace zavel_bundler::emission_items
