// Selector projection: which class selectors of a style sheet an abstract
// class value can address, and how sure that answer is. A script expression's
// value is matched against the class names a sheet writes; the answer feeds
// the selector projection summary, the transform context and the checker's
// rules, and the string test is what the class-value algebra filters finite
// languages with.
//
// Invariants: a selector text is never changed, only copied into a result.
// Exact and finite-set values compare canonical keys (the escape-decoded name,
// so "a\:b" and "a:b" are one class); every other kind tests the text as
// written, byte for byte. A projection is one pass over the selector list,
// with what the value needs to test a string prepared once before it (the
// keys of a finite set, the language of an automaton, the reduced product of a
// constraint), so a large sheet costs one cheap test per selector; only an
// automaton the domain could not have built is followed afresh for each
// selector. A malformed value read from JSON (a cyclic automaton, unsorted
// sets) gives an answer, never a failure, and nothing recurses. Pure
// functions, any thread.
#pragma once

#include "zavel-abstract-value/src/types.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_abstract_value::selector_projection {

/// How sure a projection is, from surest to least sure. JSON "exact",
/// "inferred", "possible".
enum class SelectorProjectionCertaintyV0 : uint8_t {
  /// Every string of the value names exactly the selectors found.
  Exact,
  /// The selectors found are addressed, but the value may also produce names
  /// the sheet does not write, or the count does not pin the match down.
  Inferred,
  /// Nothing can be said beyond "these selectors might be addressed".
  Possible,
};

/// The JSON text of `certainty`; a view of a constant.
std::string_view selector_projection_certainty_name(SelectorProjectionCertaintyV0 certainty);

/// The selectors a value addresses, as written in the sheet, and how sure
/// that is.
struct SelectorProjectionV0 {
  std::vector<std::string> selectors{};
  SelectorProjectionCertaintyV0 certainty = SelectorProjectionCertaintyV0::Possible;
  bool operator==(const SelectorProjectionV0&) const = default;
};

/// The selectors of `selectors` whose canonical key equals that of
/// `class_name`, in list order, duplicates kept. A canonical key is the text
/// with its CSS escapes decoded, or the text itself when it has no backslash,
/// so "a\:b" finds both "a:b" and "a\:b".
std::vector<std::string> find_selectors(std::span<const std::string> selectors,
                                        std::string_view class_name);

/// Whether `value` admits `text`, byte for byte and without decoding escapes
/// (an exact "a:b" does not admit "a\:b"). Constraint kinds are tested through
/// their reduced product, and admit nothing when it has none; an automaton is
/// followed from its start state whether well formed or not.
bool abstract_value_matches_string(const AbstractClassValueV0& value, std::string_view text);

/// The selectors `value` addresses. Bottom: none. Exact: `find_selectors`.
/// Finite set: the selectors found for any of its values, each text once,
/// ascending in byte order. Automaton and the constraint kinds: the selectors
/// whose text as written the value admits, in list order with duplicates.
/// Top: the whole list.
std::vector<std::string> resolve_abstract_value_selectors(const AbstractClassValueV0& value,
                                                          std::span<const std::string> selectors);

/// How sure a projection of `value` that resolved `resolved_count` selectors
/// is. Bottom and top: possible. Exact: exact for one selector, possible
/// otherwise. A finite set of d values: possible when nothing resolved or
/// d is 0, exact when d selectors resolved, inferred otherwise. An automaton
/// whose language can be listed inside the operand wall counts as a finite set
/// of its strings, and is possible otherwise. Constraint kinds: inferred when
/// something resolved, possible otherwise.
SelectorProjectionCertaintyV0
derive_selector_projection_certainty(const AbstractClassValueV0& value, std::size_t resolved_count);

/// Resolves the selectors of `value` and derives the certainty from how many
/// resolved.
SelectorProjectionV0 project_abstract_value_selectors(const AbstractClassValueV0& value,
                                                      std::span<const std::string> selectors);

}  // namespace zavel_abstract_value::selector_projection
