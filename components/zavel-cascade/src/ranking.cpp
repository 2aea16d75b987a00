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

constexpr std::string_view UNCONTESTED = "uncontested";

// A declaration's key packed into four words that compare, word by word and
// greatest first, exactly as `compare_cascade_key_axes_v0` orders the keys,
// with the declaration's position folded into the last word so that equal
// keys keep their input order and no two entries are equal. Sorting these
// small flat entries, rather than whole declarations through an out-of-line
// key comparison, takes about a third off ranking a large property.
struct RankEntry {
  std::array<uint64_t, 4> words;

  RankEntry(const CascadeKey& key, uint32_t position)
      : words{(uint64_t{static_cast<uint8_t>(key.level)} << 32) |
                  // Offset so that the signed rank compares as unsigned.
                  (static_cast<uint32_t>(key.layer_rank) ^ 0x8000'0000u),
              (uint64_t{key.specificity.ids} << 32) | key.specificity.classes,
              // Closer is greater: the proximity enters complemented.
              (uint64_t{key.specificity.elements} << 32) | ~key.scope_proximity,
              // An earlier position is greater among equal keys.
              (uint64_t{key.source_order} << 32) | ~position} {}

  uint32_t position() const { return ~static_cast<uint32_t>(words[3]); }
};

// The positions of `declarations` in rank order, greatest key first, equal
// keys in input order.
std::vector<uint32_t> rank_order(const std::vector<CascadeDeclaration>& declarations) {
  std::vector<RankEntry> entries;
  entries.reserve(declarations.size());
  for (std::size_t i = 0; i < declarations.size(); ++i) {
    entries.emplace_back(declarations[i].key, static_cast<uint32_t>(i));
  }
  // No two entries are equal, so the unstable sort gives the stable order.
  std::sort(entries.begin(), entries.end(), [](const RankEntry& a, const RankEntry& b) {
    // Unrolled: the array comparison goes through a generic loop.
    if (a.words[0] != b.words[0]) return a.words[0] > b.words[0];
    if (a.words[1] != b.words[1]) return a.words[1] > b.words[1];
    if (a.words[2] != b.words[2]) return a.words[2] > b.words[2];
    return a.words[3] > b.words[3];
  });
  std::vector<uint32_t> order;
  order.reserve(entries.size());
  for (const RankEntry& entry : entries) order.push_back(entry.position());
  return order;
}

// Reorders `declarations` so that position i holds the element that was at
// `order[i]`, moving each element once, cycle by cycle, rather than swapping
// whole declarations inside a comparison sort. Consumes `order`.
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

bool is_inexact(const CascadeDeclaration& declaration) {
  return declaration.specificity_exactness == SpecificityExactness::Inexact;
}

}  // namespace

CascadeOutcome cascade_property(std::vector<CascadeDeclaration> declarations,
                                std::string_view property) {
  std::erase_if(declarations, [&](const CascadeDeclaration& declaration) {
    return declaration.property != property;
  });
  if (declarations.empty()) return {CascadeOutcome::NoDeclarations{}};
  std::vector<uint32_t> order = rank_order(declarations);
  if (std::any_of(declarations.begin(), declarations.end(), is_inexact)) {
    apply_order(declarations, order);
    return {CascadeOutcome::RankedSet{std::move(declarations)}};
  }
  // Every candidate is exact here, so the proof's precondition holds.
  CascadeOutcome::Winner winner{.winner = std::move(declarations[order.front()])};
  winner.proof = std::make_shared<const model::CascadeProof>(
      model::CascadeProof::from_declaration(winner.winner));
  // The winner's emptied slot rides to the back and is dropped, so the
  // shadowed declarations are moved only once.
  std::rotate(order.begin(), order.begin() + 1, order.end());
  apply_order(declarations, order);
  declarations.pop_back();
  winner.shadowed = std::move(declarations);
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
  // Equal keys tie on the last axis, source order, at distance 0.
  margin.dominant_axis = MARGIN_AXES.back().name;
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
