#include "zavel-cascade/src/ranking.hpp"

#include <array>
#include <cstddef>
#include <memory>
#include <tuple>
#include <utility>

namespace zavel_cascade::ranking {
namespace {

using model::CascadeDeclaration;
using model::CascadeKey;
using model::CascadeOutcome;
using model::SpecificityExactness;

// One axis of the cascade's key order, as a margin sees it: its name and the
// key's value on it, oriented so that greater wins.
struct MarginAxis {
  std::string_view name;
  int64_t (*oriented_value)(const CascadeKey& key);
};

// The axes in comparison order; the one list both the margin and the schema
// are read from.
constexpr std::array<MarginAxis, 7> MARGIN_AXES{{
    {"level", [](const CascadeKey& k) { return static_cast<int64_t>(k.level); }},
    {"layerRank", [](const CascadeKey& k) { return static_cast<int64_t>(k.layer_rank); }},
    {"specificityIds", [](const CascadeKey& k) { return static_cast<int64_t>(k.specificity.ids); }},
    {"specificityClasses",
     [](const CascadeKey& k) { return static_cast<int64_t>(k.specificity.classes); }},
    {"specificityElements",
     [](const CascadeKey& k) { return static_cast<int64_t>(k.specificity.elements); }},
    // Closer is greater, so the winner's lead is the challenger's proximity
    // minus its own.
    {"scopeProximity",
     [](const CascadeKey& k) { return -static_cast<int64_t>(k.scope_proximity); }},
    {"sourceOrder", [](const CascadeKey& k) { return static_cast<int64_t>(k.source_order); }},
}};

constexpr std::string_view SOURCE_ORDER_AXIS = "sourceOrder";
constexpr std::string_view UNCONTESTED = "uncontested";

// Reorders `declarations` so that position i holds the element that was at
// `order[i]`, moving each element once (cycle by cycle) instead of swapping
// whole declarations through a comparison sort.
void apply_order(std::vector<CascadeDeclaration>& declarations, std::vector<uint32_t>& order) {
  for (std::size_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    CascadeDeclaration held = std::move(declarations[start]);
    std::size_t position = start;
    while (order[position] != start) {
      const std::size_t source = order[position];
      declarations[position] = std::move(declarations[source]);
      order[position] = static_cast<uint32_t>(position);
      position = source;
    }
    declarations[position] = std::move(held);
    order[position] = static_cast<uint32_t>(position);
  }
}

// Sorts greatest key first; equal keys keep their input order. The keys are
// sorted as small (key, position) pairs and the declarations moved once.
void rank_in_place(std::vector<CascadeDeclaration>& declarations) {
  struct Entry {
    CascadeKey key;
    uint32_t position;
  };
  std::vector<Entry> entries;
  entries.reserve(declarations.size());
  for (std::size_t i = 0; i < declarations.size(); ++i) {
    entries.push_back({declarations[i].key, static_cast<uint32_t>(i)});
  }
  // The position breaks ties, which makes the unstable sort stable.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const std::strong_ordering by_key = model::compare_cascade_key_axes_v0(a.key, b.key);
    return by_key != 0 ? by_key > 0 : a.position < b.position;
  });
  std::vector<uint32_t> order;
  order.reserve(entries.size());
  for (const Entry& entry : entries) order.push_back(entry.position);
  apply_order(declarations, order);
}

}  // namespace

CascadeOutcome cascade_property(std::vector<CascadeDeclaration> declarations,
                                std::string_view property) {
  std::erase_if(declarations, [&](const CascadeDeclaration& declaration) {
    return declaration.property != property;
  });
  if (declarations.empty()) return {CascadeOutcome::NoDeclarations{}};
  rank_in_place(declarations);
  const bool any_inexact =
      std::any_of(declarations.begin(), declarations.end(), [](const CascadeDeclaration& d) {
        return d.specificity_exactness == SpecificityExactness::Inexact;
      });
  if (any_inexact) return {CascadeOutcome::RankedSet{std::move(declarations)}};
  // Every candidate is exact here, so the proof's precondition holds.
  CascadeOutcome::Winner winner{.winner = std::move(declarations.front())};
  declarations.erase(declarations.begin());
  winner.shadowed = std::move(declarations);
  winner.proof = std::make_shared<const model::CascadeProof>(
      model::CascadeProof::from_declaration(winner.winner));
  return {std::move(winner)};
}

std::optional<CascadeMarginV0> cascade_margin_for_outcome(const CascadeOutcome& outcome) {
  const auto* decided = std::get_if<CascadeOutcome::Winner>(&outcome.variant);
  if (decided == nullptr) return std::nullopt;
  CascadeMarginV0 margin{.winner_declaration_id = decided->winner.id,
                         .winner_key = decided->winner.key};
  if (decided->shadowed.empty()) {
    margin.dominant_axis = UNCONTESTED;
    return margin;
  }
  const CascadeDeclaration& challenger = decided->shadowed.front();
  margin.challenger_declaration_id = challenger.id;
  margin.challenger_key = challenger.key;
  margin.dominant_axis = SOURCE_ORDER_AXIS;
  for (const MarginAxis& axis : MARGIN_AXES) {
    const int64_t lead =
        axis.oriented_value(decided->winner.key) - axis.oriented_value(challenger.key);
    if (lead != 0) {
      margin.dominant_axis = axis.name;
      margin.signed_distance = lead;
      break;
    }
  }
  return margin;
}

CascadeMarginSchemaV0 summarize_cascade_margin_schema_v0() {
  CascadeMarginSchemaV0 schema;
  for (const MarginAxis& axis : MARGIN_AXES) schema.axis_names.emplace_back(axis.name);
  return schema;
}

std::strong_ordering compare_open_world_cascade_keys(const OpenWorldCascadeKey& a,
                                                     const OpenWorldCascadeKey& b) {
  // Reversed on purpose: "less" means "ranks first", and the greater key and
  // the larger module ranks rank first.
  if (const std::strong_ordering by_key = model::compare_cascade_key_axes_v0(b.key, a.key);
      by_key != 0) {
    return by_key;
  }
  return std::tuple(b.module_rank.distance_priority, b.module_rank.import_order_priority,
                    b.module_rank.file_order_priority) <=>
         std::tuple(a.module_rank.distance_priority, a.module_rank.import_order_priority,
                    a.module_rank.file_order_priority);
}

}  // namespace zavel_cascade::ranking

namespace zavel_cascade {

model::CascadeOutcome cascade_property(std::vector<model::CascadeDeclaration> declarations,
                                       std::string_view property,
                                       const census::CascadeCallSite& caller) {
  model::CascadeOutcome outcome = ranking::cascade_property(std::move(declarations), property);
  census::observe_cascade_outcome(0, caller, outcome);
  return outcome;
}

}  // namespace zavel_cascade
