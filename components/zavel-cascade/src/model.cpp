#include "zavel-cascade/src/model.hpp"

#include "base/src/enum_text.hpp"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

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

namespace {

// A value still to copy and the placeholder it is copied into.
using PendingCopy = std::pair<const CascadeValue*, CascadeValue*>;

// Copies the node `source` into `target`, which holds a default value. A
// composite's pieces start as placeholders queued on `pending`; everything
// else is copied whole, which is shallow: a reference shares its fallback.
void copy_node(const CascadeValue& source, CascadeValue& target,
               std::vector<PendingCopy>& pending) {
  const auto* composite = std::get_if<CascadeValue::Composite>(&source.variant);
  if (composite == nullptr) {
    target.variant = source.variant;
    return;
  }
  std::vector<CascadeValue>& pieces = target.variant.emplace<CascadeValue::Composite>().pieces;
  // Sized once, so the placeholders queued below stay where they are.
  pieces.resize(composite->pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    pending.emplace_back(&composite->pieces[i], &pieces[i]);
  }
}

// Moves what `value` alone owns (its pieces, and a fallback it is the last
// owner of) onto `pending`, so that dropping `value` destroys nothing nested.
void release_children(CascadeValue& value, std::vector<CascadeValue>& pending) {
  if (auto* composite = std::get_if<CascadeValue::Composite>(&value.variant)) {
    std::move(composite->pieces.begin(), composite->pieces.end(), std::back_inserter(pending));
    composite->pieces.clear();
    return;
  }
  auto* reference = std::get_if<CascadeValue::Var>(&value.variant);
  if (reference == nullptr || reference->fallback.use_count() != 1) return;
  // No other owner can see the fallback, and `var` made it non-const, so it
  // may be moved from. A shared fallback is left to its last owner.
  pending.push_back(std::move(const_cast<CascadeValue&>(*reference->fallback)));
  reference->fallback.reset();
}

}  // namespace

CascadeValue::CascadeValue(const CascadeValue& other) {
  std::vector<PendingCopy> pending;  // allocates only for a composite
  copy_node(other, *this, pending);
  while (!pending.empty()) {
    const auto [source, target] = pending.back();
    pending.pop_back();
    copy_node(*source, *target, pending);
  }
}

CascadeValue& CascadeValue::operator=(const CascadeValue& other) {
  // Copied first, so that `other` may be part of this value.
  *this = CascadeValue(other);
  return *this;
}

CascadeValue::~CascadeValue() {
  std::vector<CascadeValue> pending;  // allocates only for a value that owns another
  release_children(*this, pending);
  while (!pending.empty()) {
    CascadeValue next = std::move(pending.back());
    pending.pop_back();
    release_children(next, pending);
  }  // `next` is destroyed here, owning nothing nested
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
  // Non-const, so that the destructor of the last owner may move out of it.
  if (fallback) reference.fallback = std::make_shared<CascadeValue>(std::move(*fallback));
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
