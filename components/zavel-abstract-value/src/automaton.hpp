// Bounded string automata: the automaton kind of a class value. A finite set
// of class names too large for a finite-set value (nine strings or more) is
// kept as the minimal acyclic deterministic automaton accepting exactly those
// strings. Here they are built from lists of strings, checked, matched,
// enumerated and keyed, and the finite languages of two values are joined and
// concatenated for the algebra.
//
// Invariants: every finite language stays inside the operand wall (64 states,
// 4096 transitions, 512 strings, 4096 bytes of strings or of transition
// symbols); beyond it a value widens to top with the tag of the limit it
// crossed, never to an error. Two equal sets of strings build identical
// records and keys. A character is one code point as the engine decodes UTF-8
// (a byte that starts no well-formed sequence is a character of its own), and
// characters order by their bytes. Nothing here trusts an automaton it did not
// build: malformed, cyclic or oversized automata (read from JSON, say) give
// absent or widened results, every walk keeps its stack on the heap, and the
// work of each function is bounded by its input and its limits. Pure
// functions, any thread.
#pragma once

#include "zavel-abstract-value/src/types.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <ranges>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zavel_abstract_value::automaton {

/// The operand wall: the largest finite language this domain materialises.
inline constexpr uint64_t MAX_AUTOMATON_STATES = 64;
inline constexpr uint64_t MAX_AUTOMATON_TRANSITIONS = 4096;
inline constexpr uint64_t MAX_TRANSITION_SYMBOL_BYTES = 4096;
inline constexpr uint64_t MAX_LANGUAGE_STRINGS = 512;
inline constexpr uint64_t MAX_LANGUAGE_BYTES = 4096;
/// Up to this many strings a language is a finite-set value (or exact, or
/// bottom); one more and it becomes an automaton.
inline constexpr uint64_t MAX_FINITE_SET_STRINGS = 8;

/// State → character → target state, both levels in ascending order.
using TransitionMap = std::map<uint64_t, std::map<std::string, uint64_t>>;

/// How many strings a language holds and how many bytes they add up to; both
/// saturate at the largest 64-bit value.
struct LanguageSize {
  uint64_t string_count = 0;
  uint64_t byte_total = 0;
  bool operator==(const LanguageSize&) const = default;
};

/// The strings of a finite language, ascending in byte order and distinct,
/// with their number and the sum of their byte lengths.
struct BoundedFiniteLanguage {
  std::vector<std::string> strings;
  uint64_t string_count = 0;
  uint64_t byte_total = 0;
  bool operator==(const BoundedFiniteLanguage&) const = default;
};

/// A value whose language this domain does not list: a constraint kind, top,
/// or a malformed automaton.
struct NoFiniteLanguage {
  bool operator==(const NoFiniteLanguage&) const = default;
};

/// The finite language of a value, or why there is none: no list at all, or
/// the tag of the limit the language crosses.
using FiniteLanguageOutcome =
    std::variant<BoundedFiniteLanguage, NoFiniteLanguage, AbstractClassValueProvenanceV0>;

/// Whether the byte limit also applies to a lone exact string and to the total
/// of a finite set. Only join and concatenation raise it: they must not
/// materialise more than the wall, whereas a value that already holds its
/// strings costs nothing more to list.
enum class OperandWall : uint8_t {
  Unset,
  Set,
};

/// Whether `automaton` is one this domain could have built: at least one
/// state, the start state in range, at most 64 states, no more accepting
/// states than states, at most 4096 transitions and 4096 symbol bytes,
/// distinct accepting states in range, every symbol exactly one character,
/// every state in range, no (state, character) twice, and no cycle. Checks
/// the cheap bounds before anything that grows with the input.
bool automaton_is_well_formed_acyclic(const AbstractStringAutomatonV0& automaton);

/// The transitions whose symbol is exactly one character, in list order; a
/// later transition with the same state and character replaces the earlier
/// one. Requires no well-formedness.
TransitionMap
transitions_by_state(std::span<const AbstractStringAutomatonTransitionV0> transitions);

/// Whether `automaton` accepts `text`, following one transition per character
/// from the start state (the empty text: whether the start state accepts).
/// Works on any automaton, skipping transitions whose symbol is not one
/// character.
bool automaton_matches_string(const AbstractStringAutomatonV0& automaton, std::string_view text);

/// The canonical text of `automaton`: "automaton:" state count ":" start
/// state ":" accepting states joined by "," ":" transitions as
/// from ":" symbol ":" to joined by ",", all numbers in decimal and lists in
/// stored order. Equal sets of strings built here give equal keys.
std::string automaton_key(const AbstractStringAutomatonV0& automaton);

/// The strings `automaton` accepts, ascending in byte order, or absent when a
/// cycle can reach an accepting state or there are more than `limit` strings.
/// Cycles among states from which no accepting state is reachable are
/// ignored. Works on any automaton; the work is at most about `limit` + 1
/// strings times the number of states that can reach an accepting state.
std::optional<std::vector<std::string>>
accepted_strings_from_automaton(const AbstractStringAutomatonV0& automaton, std::size_t limit);

/// The number of strings accepted from `state` and their byte total, without
/// listing them; absent when a cycle is reachable from `state` (whether or
/// not it can reach an accepting state). Each state is measured once.
std::optional<LanguageSize>
bounded_language_metadata_from_state(uint64_t state, const TransitionMap& transitions,
                                     const std::set<uint64_t>& accepting);

/// The finite language of `value` inside the operand wall. Bottom is empty;
/// exact is its string; a finite set is its distinct values, walked as the
/// constructors walk theirs; an automaton is measured before it is listed.
/// The constraint kinds and top have no list, nor has a malformed automaton.
/// Crossing a limit gives its tag: automatonLanguageCardinalityLimit,
/// automatonStateLimit or automatonMaterializedByteLimit.
FiniteLanguageOutcome bounded_finite_language_with_operand_wall(const AbstractClassValueV0& value,
                                                                OperandWall wall);

/// Walks the strings of a language being built one at a time, with their
/// duplicates, and stops it at the first limit: the 513th string widens to
/// automatonLanguageCardinalityLimit, and from the ninth string on a running
/// byte total (duplicates included) over 4096 widens to
/// automatonMaterializedByteLimit. The first eight strings are never weighed,
/// so any eight strings still make a finite set. Used by one thread.
class FiniteLanguageWalk {
public:
  /// Takes the next string; false once a limit was crossed, after which the
  /// caller stops feeding.
  bool add(std::string value);

  /// The tag of the limit crossed, if any.
  std::optional<AbstractClassValueProvenanceV0> limit() const { return limit_; }

  /// The byte total of the strings taken so far, duplicates included
  /// (saturating).
  uint64_t running_byte_total() const { return running_byte_total_; }

  /// The distinct strings, ascending in byte order; leaves the walk empty.
  std::vector<std::string> take_distinct();

  /// Top with the tag of the limit crossed, or else the value of the distinct
  /// strings (`automaton_class_value_from_normalized_values`); leaves the walk
  /// empty.
  AbstractClassValueV0 take_class_value(std::optional<AbstractClassValueProvenanceV0> provenance);

private:
  std::set<std::string> distinct_;
  uint64_t value_count_ = 0;
  uint64_t running_byte_total_ = 0;
  std::optional<AbstractClassValueProvenanceV0> limit_;
};

/// The value of a sorted list of distinct strings: bottom for none, exact for
/// one, a finite set of the list as given for two to eight (these drop
/// `provenance`), and for more the minimal acyclic automaton with
/// `provenance` and the witness {supersetOfProducible, acyclicExact}; top with
/// automatonStateLimit when that needs more than 64 states. A list that is not
/// sorted and distinct is taken as given: a finite set keeps it unsorted, an
/// automaton accepts the same strings.
AbstractClassValueV0 automaton_class_value_from_normalized_values(
    std::vector<std::string> values, std::optional<AbstractClassValueProvenanceV0> provenance);

/// The value of `values` in any order, with duplicates: walked with
/// `FiniteLanguageWalk` (a limit gives top with its tag), then built from the
/// distinct strings as `automaton_class_value_from_normalized_values` does.
AbstractClassValueV0
automaton_class_value_from_values(std::span<const std::string> values,
                                  std::optional<AbstractClassValueProvenanceV0> provenance);

/// `automaton_class_value_from_values` over any sequence of owned strings,
/// a filtered view included; the sequence is read no further than the first
/// limit.
template <std::ranges::input_range Values>
AbstractClassValueV0
automaton_class_value_from_owned_values(Values&& values,
                                        std::optional<AbstractClassValueProvenanceV0> provenance) {
  FiniteLanguageWalk walk;
  for (auto&& value : values) {
    if (!walk.add(std::string(std::forward<decltype(value)>(value)))) break;
  }
  return walk.take_class_value(provenance);
}

/// The join of two finite languages: absent unless both values are bottom,
/// exact, finite set or automaton with a listable language; top with the tag
/// of the first limit crossed (the left operand's first); otherwise the value
/// of the strings of both, with provenance automatonJoin.
std::optional<AbstractClassValueV0> join_automaton_class_values(const AbstractClassValueV0& left,
                                                                const AbstractClassValueV0& right);

/// The concatenation of two finite languages, every left string followed by
/// every right string: absent as for the join; top with
/// automatonLanguageCardinalityLimit when the product holds more than 512
/// strings, with automatonMaterializedByteLimit when it holds more than 4096
/// bytes (both weighed before any string is built); otherwise the value of
/// the products, with provenance automatonConcat. A bottom operand gives
/// bottom.
std::optional<AbstractClassValueV0>
concatenate_automaton_class_values(const AbstractClassValueV0& left,
                                   const AbstractClassValueV0& right);

}  // namespace zavel_abstract_value::automaton
