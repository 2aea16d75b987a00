// The style kinds as trees and their walkers read them: the table of fixed
// texts that measures tokens, and the conversion of raw kinds by table.
//
// Invariant: agrees with `zavel_syntax` on every raw number; the tables only
// spare the walkers its searches. Knows nothing of parsing.
#pragma once

#include "green_tree/src/green.hpp"
#include "green_tree/src/texts.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <array>
#include <atomic>
#include <cstdint>

namespace zavel_parser::tree_kinds {

/// The fixed texts of the style kinds, for the trees of parses. Built on
/// first use; lives as long as the program.
const green_tree::FixedTexts& fixed_texts();

namespace detail {

// What the table knows of a raw number.
enum KindState : uint8_t { UNSEEN = 0, IS_KIND = 1, IS_NOT_KIND = 2 };

// Past every kind's number; a number beyond it is asked of `from_raw`.
inline constexpr green_tree::RawKind TABLE_SIZE = 1 << 14;

// Filled in as numbers are met, so that the table costs nothing to set up
// and a walk pays for the few kinds it meets, once a program. Threads that
// meet a number at once both write the same state.
inline constinit std::array<std::atomic<uint8_t>, TABLE_SIZE> kind_states{};

// The kind of `raw` when the table does not know it for a kind: reads it
// with `from_raw` and notes what it is. Numbers that are no kind come here
// every time, but trees of parses hold none.
zavel_syntax::SyntaxKind learn_kind(green_tree::RawKind raw);

}  // namespace detail

/// The kind of `raw`; `Unknown` for a number that is no kind, exactly as
/// `zavel_syntax::from_raw` gives it. One byte load and a compare, once the
/// number has been met. Thread-safe.
inline zavel_syntax::SyntaxKind kind_of(green_tree::RawKind raw) {
  if (raw < detail::TABLE_SIZE &&
      detail::kind_states[raw].load(std::memory_order_relaxed) == detail::IS_KIND) [[likely]] {
    return static_cast<zavel_syntax::SyntaxKind>(raw);
  }
  return detail::learn_kind(raw);
}

}  // namespace zavel_parser::tree_kinds
