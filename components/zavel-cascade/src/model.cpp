#include "zavel-cascade/src/model.hpp"

#include "base/src/enum_text.hpp"

#include <cassert>
#include <tuple>
#include <utility>

namespace zavel_cascade::model {

std::string_view cascade_level_name(CascadeLevel level) { return base::enum_text(level); }

std::strong_ordering compare_cascade_key_axes_v0(const CascadeKey& a, const CascadeKey& b) {
  // Scope proximity is compared reversed: the closer root is the greater key.
  return std::tuple(static_cast<uint8_t>(a.level), a.layer_rank, a.specificity.ids,
                    a.specificity.classes, a.specificity.elements, b.scope_proximity,
                    a.source_order) <=> std::tuple(static_cast<uint8_t>(b.level), b.layer_rank,
                                                   b.specificity.ids, b.specificity.classes,
                                                   b.specificity.elements, a.scope_proximity,
                                                   b.source_order);
}

bool CascadeValue::Var::operator==(const Var& other) const {
  if (name != other.name || static_cast<bool>(fallback) != static_cast<bool>(other.fallback)) {
    return false;
  }
  return !fallback || *fallback == *other.fallback;
}

bool CascadeValue::operator==(const CascadeValue& other) const {
  std::vector<std::pair<const CascadeValue*, const CascadeValue*>> pending{{this, &other}};
  while (!pending.empty()) {
    const auto [left, right] = pending.back();
    pending.pop_back();
    if (left->variant.index() != right->variant.index()) return false;
    if (const auto* composite = std::get_if<Composite>(&left->variant)) {
      const auto& other_pieces = std::get<Composite>(right->variant).pieces;
      if (composite->pieces.size() != other_pieces.size()) return false;
      for (std::size_t i = 0; i < other_pieces.size(); ++i) {
        pending.emplace_back(&composite->pieces[i], &other_pieces[i]);
      }
    } else if (const auto* reference = std::get_if<Var>(&left->variant)) {
      const Var& other_reference = std::get<Var>(right->variant);
      if (reference->name != other_reference.name ||
          static_cast<bool>(reference->fallback) != static_cast<bool>(other_reference.fallback)) {
        return false;
      }
      if (reference->fallback) {
        pending.emplace_back(reference->fallback.get(), other_reference.fallback.get());
      }
    } else if (const auto* literal = std::get_if<Literal>(&left->variant)) {
      if (literal->text != std::get<Literal>(right->variant).text) return false;
    }
    // The remaining variants carry nothing: equal once their kinds are.
  }
  return true;
}

CascadeValue CascadeValue::var(std::string name, std::optional<CascadeValue> fallback) {
  Var reference{.name = std::move(name)};
  if (fallback) reference.fallback = std::make_shared<const CascadeValue>(std::move(*fallback));
  return {std::move(reference)};
}

bool CascadeOutcome::Winner::operator==(const Winner& other) const {
  if (winner != other.winner || shadowed != other.shadowed ||
      static_cast<bool>(proof) != static_cast<bool>(other.proof)) {
    return false;
  }
  return !proof || *proof == *other.proof;
}

CascadeProof CascadeProof::from_declaration(const CascadeDeclaration& declaration) {
  assert(declaration.specificity_exactness == SpecificityExactness::Exact &&
         "cascade proofs require exact specificity");
  const CascadeKey& key = declaration.key;
  return {.declaration_id = declaration.id,
          .property = declaration.property,
          .level = key.level,
          .layer_rank = key.layer_rank,
          .scope_proximity = key.scope_proximity,
          .specificity = key.specificity,
          .module_rank = declaration.open_world_tie_evidence.module_rank,
          .source_order = key.source_order};
}

}  // namespace zavel_cascade::model
