// A set of syntax kinds for the filters that ask about the kind of every
// token or node: membership is one byte load.
#pragma once

#include "zavel-syntax/src/lib.hpp"

#include <array>
#include <cassert>
#include <cstdint>
#include <initializer_list>

namespace zavel_syntax {

/// A byte a kind (under 9 KiB a set) spares the shift and mask of a bit a
/// kind; the token kinds, the ones asked about per token, share the first
/// few cache lines.
class KindSet {
public:
  constexpr KindSet(std::initializer_list<SyntaxKind> kinds) {
    for (const SyntaxKind kind : kinds) insert(kind);
  }
  /// The kinds for which `contains(kind)` holds.
  template <class Predicate> constexpr explicit KindSet(Predicate contains) {
    for (uint32_t raw = 0; raw < LIMIT; ++raw)
      members_[raw] = contains(static_cast<SyntaxKind>(raw));
  }

  constexpr void insert(SyntaxKind kind) {
    assert(into_raw(kind) < LIMIT && "a kind of the list");
    members_[into_raw(kind)] = true;
  }
  constexpr bool contains(SyntaxKind kind) const {
    const uint32_t raw = into_raw(kind);
    return raw < LIMIT && members_[raw];
  }

private:
  static constexpr uint32_t LIMIT = SYNTAX_KIND_RAW_LIMIT;
  std::array<bool, LIMIT> members_{};
};

}  // namespace zavel_syntax
