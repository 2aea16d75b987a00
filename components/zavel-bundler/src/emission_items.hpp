// Emission items: everything a style module emits, in source order, as the
// linker's admission check sees it: the class, id and placeholder selectors
// of the module's facts, its emission selectors (type, attribute, universal
// and pseudo selectors), its at-rules and its keyframes names.
//
// Invariant: a module always has at least one item; a module that emits
// nothing has the one placeholder item of kind 13, so every module instance
// keeps a place in the item order.
// Invariant: the item list and the projection disclosure depend only on the
// module's facts, never on the instance or the link they end up in.
#pragma once

#include "zavel-parser/src/closed_world/contract.hpp"
#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/facts/emission_selectors.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zavel_bundler::emission_items {

using zavel_parser::closed_world::contract::ModuleInstanceKeyV0;
using zavel_parser::facts::ParsedStyleFacts;
using zavel_parser::facts::emission_selectors::ParsedEmissionSelectorFactsV0;

/// Item kinds. 0 to 2 are the selector facts' own kinds (class, id,
/// placeholder); 3 to 8 are the emission selectors' kinds plus 3.
inline constexpr uint32_t EMISSION_ITEM_EMISSION_SELECTOR_BASE = 3;
inline constexpr uint32_t EMISSION_ITEM_KNOWN_AT_RULE = 9;
inline constexpr uint32_t EMISSION_ITEM_UNKNOWN_AT_RULE = 10;
inline constexpr uint32_t EMISSION_ITEM_KEYFRAMES_DECLARATION = 11;
inline constexpr uint32_t EMISSION_ITEM_ANIMATION_REFERENCE = 12;
inline constexpr uint32_t EMISSION_ITEM_PLACEHOLDER = 13;

/// The syntax kind an at-rule item carries when its name is in no at-rule
/// table (the fact has no node kind).
inline constexpr uint32_t UNKNOWN_AT_RULE_SYNTAX_KIND = 8704;

/// One emitted item of a module.
struct EmissionItemV0 {
  std::string name{};  // selector, at-rule or keyframes name; empty for the placeholder
  uint32_t kind = 0;
  uint32_t sub_kind = 0;  // the at-rule's syntax kind for kinds 9 and 10, 0 otherwise
  uint32_t start = 0;
  uint32_t end = 0;
  bool operator==(const EmissionItemV0&) const = default;
};

/// One triple of the item projection disclosure. What the three values mean
/// is the producer's business; every module of a link must report the same
/// list.
struct TransformBundleEmissionItemProjectionV0 {
  uint8_t group = 0;
  uint8_t source_kind = 0;
  uint8_t projected_kind = 0;
  bool operator==(const TransformBundleEmissionItemProjectionV0&) const = default;
};

/// The emission items of one module instance, with its disclosure.
struct EmissionItemInputV0 {
  ModuleInstanceKeyV0 instance{};
  std::vector<EmissionItemV0> items{};
  std::vector<TransformBundleEmissionItemProjectionV0> disclosure{};
  bool operator==(const EmissionItemInputV0&) const = default;
};

/// The items of a module: its selector facts, `emission_selectors`, at-rule
/// facts and animation facts, stably sorted by start, then end, then (two
/// known at-rules) syntax kind and name, (two items of one other kind)
/// name, (otherwise) kind. The one placeholder item (kind 13, empty name,
/// range 0 to 0) when the module has none of those. Never fails.
std::vector<EmissionItemV0>
collect_emission_items(const ParsedStyleFacts& facts,
                       const ParsedEmissionSelectorFactsV0& emission_selectors);

/// The fixed disclosure every module reports: 18 triples.
std::vector<TransformBundleEmissionItemProjectionV0> emission_item_projection_disclosure();

}  // namespace zavel_bundler::emission_items
