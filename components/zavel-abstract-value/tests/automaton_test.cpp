/*
 * Checks how finite sets of strings become string automata, how single automata are judged,
 * matched, listed and measured, and how two values are joined or concatenated. Small builders make
 * values and automata by hand, malformed ones included, and most tests loop over a table of cases,
 * with a scoped trace telling which row failed. The same bounds recur throughout: a finite set
 * holds up to eight distinct values, while 513 strings, 4097 bytes or 65 states cross a limit and
 * widen the result to a top value whose provenance names that limit. The tests share no mutable
 * state, so they can run in any order.
 */
#include "zavel-abstract-value/src/automaton.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <ranges>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace zavel_abstract_value {

// Failures show values as their JSON text. Static: found by argument-dependent
// lookup, and private to this test file.
[[maybe_unused]] static void PrintTo(const AbstractClassValueV0& value, std::ostream* out) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, value);
  *out << writer.text();
}

[[maybe_unused]] static void PrintTo(const AbstractStringAutomatonV0& automaton,
                                     std::ostream* out) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, automaton);
  *out << writer.text();
}

namespace automaton {
namespace {

using Provenance = AbstractClassValueProvenanceV0;
using Value = AbstractClassValueV0;
using Texts = std::vector<std::string>;
using Automaton = AbstractStringAutomatonV0;

constexpr uint64_t MAX_U64 = std::numeric_limits<uint64_t>::max();

Value top(Provenance tag) { return Value{.shape = Value::Top{.provenance = tag}}; }
Value exact(std::string text) { return Value{.shape = Value::Exact{.value = std::move(text)}}; }
// Stores the list exactly as given, neither sorted nor freed of repeats. Expected values must
// therefore be written in sorted, distinct form, while inputs such as b, a, b reach the tested
// function unchanged.
Value finite_set(Texts values) {
  return Value{.shape = Value::FiniteSet{.values = std::move(values)}};
}
Value automaton_value(Automaton automaton) {
  return Value{.shape = Value::Automaton{.automaton = std::move(automaton)}};
}

// The automaton a value holds; fails the test when it holds none.
const Automaton& automaton_of(const Value& value) {
  // The result refers into `value`, so a caller that passes a temporary must copy the automaton
  // within the same expression, as the tests that declare `const Automaton built` do.
  const auto* held = std::get_if<Value::Automaton>(&value.shape);
  // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be used
  // in a function that returns something. The static empty automaton below gives the caller a
  // valid reference to carry on with after the failure is recorded.
  EXPECT_NE(held, nullptr) << "kind " << class_value_kind_label(value);
  static const Automaton NONE;
  return held ? held->automaton : NONE;
}

// "<prefix>0" to "<prefix><count - 1>".
Texts numbered(std::string_view prefix, int count) {
  Texts values;
  // The order is numeric, which equals byte order only up to ten values: with twenty, x10 comes
  // after x9 here but sorts before x2.
  for (int i = 0; i < count; ++i) values.push_back(std::string(prefix) + std::to_string(i));
  return values;
}

// An automaton over one transition list, its other fields as given.
Automaton automaton(uint64_t state_count, std::vector<uint64_t> accept_states,
                    std::vector<AbstractStringAutomatonTransitionV0> transitions,
                    uint64_t start_state = 0) {
  return {.state_count = state_count,
          .start_state = start_state,
          .accept_states = std::move(accept_states),
          .transitions = std::move(transitions)};
}

// `layers` states in a row, each joined to the next by the two symbols a and
// b, the last one accepting: 2^layers strings of `layers` bytes.
Automaton binary_layers(uint64_t layers) {
  // One state more than there are layers, since the start state comes before the first joint. With
  // 10 layers that is states 0 to 10, 20 transitions and 1024 strings of 10 bytes, 10240 bytes in
  // all.
  Automaton built = automaton(layers + 1, {layers}, {});
  for (uint64_t state = 0; state < layers; ++state) {
    built.transitions.push_back({.from = state, .symbol = "a", .to = state + 1});
    built.transitions.push_back({.from = state, .symbol = "b", .to = state + 1});
  }
  return built;
}

// The number of states of the minimal trimmed automaton of `values`: the
// distinct sets of suffixes that complete a prefix of some value, cut between
// characters.
std::size_t distinct_residuals(const Texts& values) {
  // Two prefixes with the same set of completions can share one state, so the outer set merges
  // them. For x0 and x1 the prefixes are the empty text, x, x0 and x1; their residuals are {x0,
  // x1}, {0, 1} and twice {empty text}, which makes three states.
  std::set<std::set<std::string>> residuals;
  for (const std::string& value : values) {
    // The cut at the full length counts too: it yields the residual that contains the empty text,
    // which stands for an accepting state.
    for (std::size_t cut = 0; cut <= value.size(); ++cut) {
      // Each transition consumes a whole character, so a cut inside a multi-byte character matches
      // no state and would make the count too high.
      if (!zavel_syntax::utf8::is_boundary(value, cut)) continue;
      std::set<std::string> residual;
      for (const std::string& other : values) {
        if (other.starts_with(value.substr(0, cut))) residual.insert(other.substr(cut));
      }
      residuals.insert(residual);
    }
  }
  return residuals.size();
}

TEST(AutomatonFromValues, BuildsTheCanonicalMinimalAutomaton) {
  // Each list has at least nine distinct values, since eight or fewer would come back as a finite
  // set and hold no automaton. The euro sign literals are split before their digit because a hex
  // escape takes in every hex digit that follows it, so the 1 would otherwise become part of the
  // last byte.
  const Texts sets[] = {
      numbered("x", 9),
      {"", "a", "b", "c", "d", "e", "f", "g", "h"},
      {"btn", "btn-lg", "btn-sm", "card", "card-lg", "card-sm", "nav", "nav-lg", "nav-sm"},
      {"a", "ab", "abc", "abcd", "abcde", "b", "bc", "bcd", "bcde", "e"},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9",
       "\xe2\x82\xac"
       "1",
       "\xe2\x82\xac"
       "2",
       "x", "y", "z", "w", "v"},
  };
  for (const Texts& values : sets) {
    SCOPED_TRACE(testing::PrintToString(values));
    const Value built = automaton_class_value_from_values(values, Provenance::AutomatonJoin);
    const auto* held = std::get_if<Value::Automaton>(&built.shape);
    // Fatal, because the lines below dereference `held`.
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->provenance, Provenance::AutomatonJoin);
    EXPECT_EQ(held->precision_witness, ZavelAbstractValuePrecisionWitnessV0{});
    const Automaton& result = held->automaton;
    EXPECT_TRUE(automaton_is_well_formed_acyclic(result));
    EXPECT_EQ(result.start_state, 0u);
    EXPECT_TRUE(std::ranges::is_sorted(result.accept_states));
    // The tie holds references into the transition itself, not into a copy, so the projection must
    // take its argument by reference.
    EXPECT_TRUE(std::ranges::is_sorted(result.transitions, {}, [](const auto& transition) {
      return std::tie(transition.from, transition.symbol, transition.to);
    }));
    Texts sorted = values;
    std::ranges::sort(sorted);
    // The limit of 512 is well above the size of each list, so a missing result here means that
    // listing failed and not that the language was too large.
    EXPECT_EQ(accepted_strings_from_automaton(result, 512), sorted);
    // Compares against a count made from the strings alone, without any automaton code, so an
    // automaton that accepts the right strings with redundant states still fails.
    EXPECT_EQ(result.state_count, distinct_residuals(values));

    // Order and repetition of the input leave no trace.
    Texts shuffled(sorted.rbegin(), sorted.rend());
    shuffled.push_back(sorted.front());
    const Value again = automaton_class_value_from_values(shuffled, Provenance::AutomatonJoin);
    EXPECT_EQ(again, built);
    EXPECT_EQ(automaton_key(automaton_of(again)), automaton_key(result));
  }
}

TEST(AutomatonFromValues, NumbersStatesInPreOrderAndKeysThem) {
  const Value built = automaton_class_value_from_values(numbered("x", 9), std::nullopt);
  // State 0 is the start, 1 is reached by x, and all nine digits lead to the one accepting state
  // 2, because nothing may follow any of them.
  Automaton expected = automaton(3, {2}, {{.from = 0, .symbol = "x", .to = 1}});
  for (char digit = '0'; digit <= '8'; ++digit) {
    expected.transitions.push_back({.from = 1, .symbol = std::string(1, digit), .to = 2});
  }
  EXPECT_EQ(automaton_of(built), expected);
  // The key lists the state count, the start state, the accepting states and then the transitions
  // as from:symbol:to, with colons between the parts and commas inside the lists.
  EXPECT_EQ(automaton_key(automaton_of(built)),
            "automaton:3:0:2:0:x:1,1:0:2,1:1:2,1:2:2,1:3:2,1:4:2,1:5:2,1:6:2,1:7:2,1:8:2");

  // The empty text is a member, so the start state 0 accepts as well and the accepting list reads
  // 0,1. Eight letters plus the empty text make the nine values needed for an automaton.
  const Value with_empty = automaton_class_value_from_values(
      Texts{"", "a", "b", "c", "d", "e", "f", "g", "h"}, std::nullopt);
  EXPECT_EQ(automaton_key(automaton_of(with_empty)),
            "automaton:2:0:0,1:0:a:1,0:b:1,0:c:1,0:d:1,0:e:1,0:f:1,0:g:1,0:h:1");
}

TEST(AutomatonFromValues, ChoosesTheKindAndWidensAtTheLimits) {
  const std::string five_hundred(500, 'a');
  Texts nine_large;
  // Each value is 501 bytes long, so nine of them weigh 4509 bytes, over the byte limit while far
  // below the string limit.
  for (char last = 'a'; last < 'a' + 9; ++last) nine_large.push_back(five_hundred + last);
  Texts eight_huge;
  // Eight values of 5001 bytes, about ten times the byte limit, still stay a finite set: bytes are
  // weighed only from the ninth distinct value on.
  for (char last = 'a'; last < 'a' + 8; ++last) eight_huge.push_back(std::string(5000, 'z') + last);
  // Nine strings of nine distinct characters share only the accepting state.
  Texts nine_chains;
  // Eight inner states for each of nine letters, plus the shared start and accepting states, make
  // 74 states. The strings add up to just 81 bytes, so the state limit is the one that decides.
  for (char c = 'a'; c < 'a' + 9; ++c) nine_chains.push_back(std::string(8, c) + c);

  struct Case {
    const char* name;
    Texts values;
    Value expected;
  };
  // The string limit counts values as they arrive, before repeats are dropped: 512 copies of one
  // text collapse to an exact value, yet a 513th copy widens the result. The rows for nine large
  // values, 513 distinct values and too many states show that a top value names the limit crossed
  // and not the provenance passed in.
  const Case cases[] = {
      {"no value", {}, Value{}},
      {"one value, repeated", {"btn", "btn"}, exact("btn")},
      {"the empty text", {""}, exact("")},
      {"sorted and distinct", {"b", "a", "b"}, finite_set({"a", "b"})},
      {"eight values are never weighed", eight_huge, finite_set(eight_huge)},
      {"nine values over the byte limit", nine_large,
       top(Provenance::AutomatonMaterializedByteLimit)},
      {"512 copies are one value", Texts(512, "a"), exact("a")},
      {"513 copies cross the string limit", Texts(513, "a"),
       top(Provenance::AutomatonLanguageCardinalityLimit)},
      {"513 distinct values", numbered("", 513),
       top(Provenance::AutomatonLanguageCardinalityLimit)},
      {"more than 64 states", nine_chains, top(Provenance::AutomatonStateLimit)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The provenance travels only with an automaton.
    EXPECT_EQ(automaton_class_value_from_values(c.values, Provenance::AutomatonConcat), c.expected);
  }
}

// The strings `next` makes one at a time until it gives none, read once, as
// a filtered or generated view would give them; clang 14 cannot compile
// libstdc++ 12's views (it substitutes the alias templates in their members'
// constraints before the view is complete).
class Produced {
public:
  explicit Produced(std::function<std::optional<std::string>()> next) : next_(std::move(next)) {
    // The first value is pulled here, before any iteration, so that `begin` has something to show
    // and an empty source compares equal to `end` at once. A count of calls to `next` therefore
    // starts at one.
    current_ = next_();
  }

  // Holds no position of its own: all iterators of one sequence share its current value, and
  // advancing one advances them all. The sequence must stay in place while an iterator is in use.
  struct Iterator {
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    // Valid only while the sequence has a current value, that is, before it equals the end. The
    // reference is mutable, so a reader may move the string out; the next increment replaces it.
    std::string& operator*() const { return *sequence->current_; }
    Iterator& operator++() {
      sequence->current_ = sequence->next_();
      return *this;
    }
    // Returns nothing, as a single-pass iterator may: the old value is gone once the sequence
    // advances.
    void operator++(int) { ++*this; }
    bool operator==(std::default_sentinel_t) const { return !sequence->current_; }
    Produced* sequence;
  };
  // Does not restart the sequence; a second call continues from the current value.
  Iterator begin() { return {this}; }
  std::default_sentinel_t end() { return {}; }

private:
  std::function<std::optional<std::string>()> next_;
  std::optional<std::string> current_;
};

TEST(AutomatonFromOwnedValues, ReadsASequenceNoFurtherThanTheFirstLimit) {
  const Texts values = numbered("x", 20);
  // `next` lives in the closure and keeps its place between calls. Each call skips to the next
  // value with an odd last digit and then steps past it, giving x1, x3 and so on up to x19, ten
  // values in numeric order. The expected list is in byte order, which makes no difference to the
  // built automaton.
  auto odd = Produced([&values, next = values.begin()]() mutable -> std::optional<std::string> {
    next = std::find_if(next, values.end(),
                        [](const std::string& value) { return (value.back() - '0') % 2 == 1; });
    if (next == values.end()) return std::nullopt;
    return *next++;
  });
  EXPECT_EQ(
      automaton_class_value_from_owned_values(odd, std::nullopt),
      automaton_class_value_from_values(
          Texts{"x1", "x11", "x13", "x15", "x17", "x19", "x3", "x5", "x7", "x9"}, std::nullopt));

  int produced = 0;
  // Never ends, so the test finishes only if the reader stops by itself.
  auto endless = Produced([&produced]() -> std::optional<std::string> {
    ++produced;
    return std::string("a");
  });
  EXPECT_EQ(automaton_class_value_from_owned_values(endless, std::nullopt),
            top(Provenance::AutomatonLanguageCardinalityLimit));
  // One value comes from the constructor and 512 from increments. The 513th is the one that
  // crosses the limit, and no further value is requested after it.
  EXPECT_EQ(produced, 513);
}

TEST(AutomatonIsWellFormedAcyclic, RefusesEveryBrokenRule) {
  const Automaton good = automaton(3, {2}, {{0, "a", 1}, {1, "b", 2}, {0, "c", 2}});
  Automaton too_many_transitions = automaton(2, {1}, {});
  // One transition over the limit of 4096, between just two states, so neither the state count nor
  // the state numbers are at fault.
  for (int i = 0; i < 4097; ++i) too_many_transitions.transitions.push_back({0, "a", 1});
  struct Case {
    const char* name;
    Automaton automaton;
    bool expected;
  };
  // A language with no strings is still well formed, as the row without an accepting state shows.
  // The last row has its cycle between states 2 and 3, which the start state 0 cannot reach, so
  // the check must cover every transition and not just the reachable part.
  const Case cases[] = {
      {"acyclic and deterministic", good, true},
      {"a single accepting state", automaton(1, {0}, {}), true},
      {"no accepting state", automaton(2, {}, {{0, "a", 1}}), true},
      {"multi-byte symbol", automaton(2, {1}, {{0, "\xe2\x82\xac", 1}}), true},
      {"no state", automaton(0, {}, {}), false},
      {"start out of range", automaton(2, {1}, {}, 2), false},
      {"more accepting states than states", automaton(1, {0, 0}, {}), false},
      {"65 states", automaton(65, {64}, {}), false},
      {"too many transitions", too_many_transitions, false},
      {"symbol bytes over the limit", automaton(2, {1}, {{0, std::string(4097, 'a'), 1}}), false},
      {"repeated accepting state", automaton(3, {2, 2}, {}), false},
      {"accepting state out of range", automaton(3, {3}, {}), false},
      {"empty symbol", automaton(2, {1}, {{0, "", 1}}), false},
      {"two-character symbol", automaton(2, {1}, {{0, "ab", 1}}), false},
      {"cut character", automaton(2, {1}, {{0, "\xe2\x82", 1}}), false},
      {"source out of range", automaton(2, {1}, {{2, "a", 1}}), false},
      {"target out of range", automaton(2, {1}, {{0, "a", 2}}), false},
      {"not deterministic", automaton(3, {1, 2}, {{0, "a", 1}, {0, "a", 2}}), false},
      {"self loop", automaton(2, {1}, {{0, "a", 1}, {1, "b", 1}}), false},
      {"cycle away from the start", automaton(4, {1}, {{0, "a", 1}, {2, "b", 3}, {3, "c", 2}}),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(automaton_is_well_formed_acyclic(c.automaton), c.expected);
  }
}

TEST(AutomatonMatchesString, FollowsOneTransitionPerCharacterOnAnyAutomaton) {
  const Automaton built =
      automaton_of(automaton_class_value_from_values(numbered("x", 9), std::nullopt));
  // A two-character symbol is ignored; of two transitions on one character the
  // later wins; states need not be in range.
  const Automaton malformed = automaton(
      1, {7, 9}, {{0, "ab", 7}, {0, "\xc3\xa9", 5}, {0, "\xc3\xa9", 7}, {7, "a", 9}, {9, "a", 9}});
  struct Case {
    const Automaton* automaton;
    std::string_view text;
    bool expected;
  };
  // The malformed automaton rejects ab, since its only way to use that symbol would be to take two
  // characters in one step. The lone byte c3 is an incomplete character and matches no symbol.
  const Case cases[] = {
      {&built, "x0", true},
      {&built, "x8", true},
      {&built, "x9", false},
      {&built, "x", false},
      {&built, "", false},
      {&built, "x00", false},
      {&built, "y0", false},
      {&malformed, "ab", false},
      {&malformed, "\xc3\xa9", true},
      {&malformed,
       "\xc3\xa9"
       "aaaa",
       true},
      {&malformed, "\xc3", false},
      {&malformed, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(automaton_matches_string(*c.automaton, c.text), c.expected);
  }
  // No character is consumed, so the answer is simply whether the start state accepts.
  EXPECT_TRUE(automaton_matches_string(automaton(1, {0}, {}), ""));
}

TEST(AutomatonKey, WritesListsInStoredOrder) {
  // Neither list is sorted on the way out, so two automata with the same parts in a different
  // order get different keys. Equal languages share a key when both automata come from the
  // canonical builder.
  EXPECT_EQ(automaton_key(automaton(70, {5, 1}, {{3, "b", 1}, {0, "\xc3\xa9", 2}}, 4)),
            "automaton:70:4:5,1:3:b:1,0:\xc3\xa9:2");
  // Empty lists keep their colons, which leaves two at the end.
  EXPECT_EQ(automaton_key(automaton(0, {}, {})), "automaton:0:0::");
}

TEST(AcceptedStringsFromAutomaton, ListsInByteOrderOrGivesUp) {
  const Automaton built =
      automaton_of(automaton_class_value_from_values(numbered("x", 9), std::nullopt));
  // A cycle between 2 and 3, from which nothing is accepted.
  const Automaton dead_cycle =
      automaton(4, {1}, {{0, "b", 1}, {0, "a", 2}, {2, "c", 3}, {3, "d", 2}});
  // The same cycle, now with a way out to the accepting state.
  Automaton live_cycle = dead_cycle;
  // Now ace, acdce and so on are all accepted. The language is infinite, and the listing gives up
  // whatever the limit.
  live_cycle.transitions.push_back({3, "e", 1});
  // A state at or above the state count is live only when it accepts.
  const Automaton beyond_count = automaton(1, {9}, {{0, "a", 8}, {8, "b", 9}, {0, "c", 9}});
  struct Case {
    const char* name;
    Automaton automaton;
    std::size_t limit;
    std::optional<Texts> expected;
  };
  // The limit is inclusive: nine strings fit a limit of nine. An empty list and a missing one
  // differ, so with limit zero an automaton that accepts nothing gives an empty list, while one
  // accepted string gives no result.
  const Case cases[] = {
      {"the built language", built, 9, numbered("x", 9)},
      {"one string too many", built, 8, std::nullopt},
      {"a dead cycle is ignored", dead_cycle, 1, Texts{"b"}},
      {"a live cycle gives up", live_cycle, 100, std::nullopt},
      {"the empty text", automaton(1, {0}, {}), 1, Texts{""}},
      {"nothing accepted", automaton(2, {}, {{0, "a", 1}}), 0, Texts{}},
      {"limit zero with one string", automaton(1, {0}, {}), 0, std::nullopt},
      {"states past the count", beyond_count, 10, Texts{"c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(accepted_strings_from_automaton(c.automaton, c.limit), c.expected);
  }
}

TEST(BoundedLanguageMetadata, MeasuresWithoutListingAndSaturates) {
  // Passes the start state, the transitions grouped by source and the accepting states, but not
  // the state count, so measuring never compares state numbers with it.
  const auto measure = [](const Automaton& measured) {
    return bounded_language_metadata_from_state(
        measured.start_state, transitions_by_state(measured.transitions),
        {measured.accept_states.begin(), measured.accept_states.end()});
  };
  EXPECT_EQ(
      measure(automaton_of(automaton_class_value_from_values(numbered("x", 9), std::nullopt))),
      (LanguageSize{.string_count = 9, .byte_total = 18}));
  EXPECT_EQ(measure(binary_layers(10)), (LanguageSize{.string_count = 1024, .byte_total = 10240}));
  // 2^100 strings: each state is measured once, and the sums saturate.
  EXPECT_EQ(measure(binary_layers(100)),
            (LanguageSize{.string_count = MAX_U64, .byte_total = MAX_U64}));
  // A cycle is refused even where nothing is accepted.
  EXPECT_EQ(measure(automaton(3, {1}, {{0, "a", 1}, {0, "b", 2}, {2, "c", 2}})), std::nullopt);
}

TEST(BoundedFiniteLanguage, ListsFiniteKindsInsideTheWall) {
  const std::string long_text(4097, 'a');
  const Texts eight_large(8, std::string(600, 'q'));
  Texts eight_distinct_large;
  for (char last = 'a'; last < 'a' + 8; ++last) {
    eight_distinct_large.push_back(std::string(600, 'q') + last);
  }
  Automaton too_many_transitions = automaton(2, {1}, {});
  for (int i = 0; i < 4097; ++i) too_many_transitions.transitions.push_back({0, "a", 1});
  // 256 strings of 18 bytes: 4608 bytes.
  Automaton heavy = binary_layers(8);
  // Ten more z transitions extend every string from 8 to 18 bytes without adding strings. The
  // result has 256 strings and 19 states, so the byte limit is the only one crossed.
  heavy.accept_states = {18};
  heavy.state_count = 19;
  for (uint64_t state = 8; state < 18; ++state)
    heavy.transitions.push_back({state, "z", state + 1});

  // The count is taken before the strings are moved out, since a moved-from vector no longer has a
  // dependable size.
  const auto language = [](Texts strings, uint64_t bytes) {
    const uint64_t count = strings.size();
    return FiniteLanguageOutcome{BoundedFiniteLanguage{
        .strings = std::move(strings), .string_count = count, .byte_total = bytes}};
  };
  const FiniteLanguageOutcome none = NoFiniteLanguage{};
  const FiniteLanguageOutcome byte_limit = Provenance::AutomatonMaterializedByteLimit;
  struct Case {
    const char* name;
    Value value;
    OperandWall wall;
    FiniteLanguageOutcome expected;
  };
  // With the wall set, an exact value or a finite set is weighed as stored: eight copies of 600
  // bytes count as 4800 and are refused. Unset, the same set is read as one string of 600 bytes.
  // Nine large strings, 513 strings and the automaton limits do not depend on lifting the wall.
  // For automata the order of checks shows: 65 states win over a bad symbol, and the string count
  // wins over the byte total, as 1024 strings also weigh 10240 bytes.
  const Case cases[] = {
      {"bottom", Value{}, OperandWall::Set, language({}, 0)},
      {"exact", exact("btn"), OperandWall::Set, language({"btn"}, 3)},
      {"long exact, wall unset", exact(long_text), OperandWall::Unset, language({long_text}, 4097)},
      {"long exact, wall set", exact(long_text), OperandWall::Set, byte_limit},
      {"finite set as read", finite_set({"b", "a", "b"}), OperandWall::Set,
       language({"a", "b"}, 2)},
      {"eight large copies, wall unset", finite_set(eight_large), OperandWall::Unset,
       language({eight_large.front()}, 600)},
      {"eight large copies, wall set", finite_set(eight_large), OperandWall::Set, byte_limit},
      {"eight distinct large, wall unset", finite_set(eight_distinct_large), OperandWall::Unset,
       language(eight_distinct_large, 4808)},
      {"nine large", finite_set(Texts(9, std::string(600, 'q'))), OperandWall::Unset, byte_limit},
      {"513 strings", finite_set(Texts(513, "a")), OperandWall::Unset,
       Provenance::AutomatonLanguageCardinalityLimit},
      {"automaton", automaton_class_value_from_values(numbered("x", 9), std::nullopt),
       OperandWall::Unset, language(numbered("x", 9), 18)},
      {"more accepting states than states",
       automaton_value(automaton(65, std::vector<uint64_t>(66, 0), {})), OperandWall::Set, none},
      {"65 states", automaton_value(automaton(65, {}, {{0, "ab", 1}})), OperandWall::Set,
       Provenance::AutomatonStateLimit},
      {"too many transitions", automaton_value(too_many_transitions), OperandWall::Set, byte_limit},
      {"malformed", automaton_value(automaton(2, {1}, {{0, "ab", 1}})), OperandWall::Set, none},
      {"cyclic", automaton_value(automaton(2, {1}, {{0, "a", 1}, {1, "a", 0}})), OperandWall::Set,
       none},
      {"1024 strings", automaton_value(binary_layers(10)), OperandWall::Set,
       Provenance::AutomatonLanguageCardinalityLimit},
      {"4608 bytes", automaton_value(heavy), OperandWall::Set, byte_limit},
      {"prefix", Value{.shape = Value::Prefix{.prefix = "btn-"}}, OperandWall::Set, none},
      {"top", top(Provenance::UnconstrainedInput), OperandWall::Set, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bounded_finite_language_with_operand_wall(c.value, c.wall), c.expected);
  }
}

// One row of a table for an operation on two values.
struct BinaryCase {
  const char* name;
  Value left;
  Value right;
  // Empty when the operation gives no answer for the pair, which differs from widening to a top
  // value.
  std::optional<Value> expected;
};

// A plain function pointer lets join and concatenation share this loop, since both take two values
// and return an optional one.
void check_binary(std::optional<Value> (*operation)(const Value&, const Value&),
                  std::span<const BinaryCase> cases) {
  for (const BinaryCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(operation(c.left, c.right), c.expected);
  }
}

TEST(JoinAutomatonClassValues, UnitesFiniteLanguagesOrWidens) {
  const Value prefix{.shape = Value::Prefix{.prefix = "btn-"}};
  const Value malformed = automaton_value(automaton(2, {1}, {{0, "ab", 1}}));
  const Value state_limit = automaton_value(automaton(65, {}, {}));
  const Value long_exact = exact(std::string(4097, 'a'));
  // Operands are read under the byte wall, so a single exact text of 4097 bytes already widens. In
  // the last two rows each operand fits and the union does not: 8 plus 510 strings make 518, and
  // 4090 plus 16 bytes make 4106. The join keeps the simplest kind that fits, so two overlapping
  // sets of x0 to x4 remain a finite set.
  const BinaryCase cases[] = {
      {"two exact values", exact("b"), exact("a"), finite_set({"a", "b"})},
      {"with bottom", Value{}, exact("a"), exact("a")},
      {"overlapping sets", finite_set(numbered("x", 5)), finite_set(numbered("x", 3)),
       finite_set(numbered("x", 5))},
      {"into an automaton", finite_set(numbered("x", 5)),
       automaton_class_value_from_values(numbered("x", 9), std::nullopt),
       automaton_class_value_from_values(numbered("x", 9), Provenance::AutomatonJoin)},
      {"a constraint kind", prefix, exact("a"), std::nullopt},
      {"a malformed automaton", exact("a"), malformed, std::nullopt},
      {"no list beats a limit on the right", malformed, long_exact, std::nullopt},
      {"the left limit first", long_exact, state_limit,
       top(Provenance::AutomatonMaterializedByteLimit)},
      {"then the right", state_limit, long_exact, top(Provenance::AutomatonStateLimit)},
      {"over 512 strings", finite_set(numbered("a", 8)),
       automaton_class_value_from_values(numbered("", 510), std::nullopt),
       top(Provenance::AutomatonLanguageCardinalityLimit)},
      {"over 4096 bytes", exact(std::string(4090, 'a')), finite_set(numbered("b", 8)),
       top(Provenance::AutomatonMaterializedByteLimit)},
  };
  check_binary(join_automaton_class_values, cases);
}

TEST(ConcatenateAutomatonClassValues, MultipliesFiniteLanguagesOrWidens) {
  const Value hundred = automaton_class_value_from_values(numbered("a", 100), std::nullopt);
  Texts sizes = numbered("-", 9);
  Texts prefixed;
  for (const std::string& size : sizes) prefixed.push_back("btn" + size);
  // An empty operand leaves nothing to combine, so bottom on either side gives bottom. The product
  // itself is weighed: five strings of 1002 bytes make 5010 bytes and widen, although five values
  // would fit in a finite set, which is not weighed when built directly from a list. A hundred
  // strings by eight give 800, over the string limit.
  const BinaryCase cases[] = {
      {"exact by exact", exact("btn"), exact("-lg"), exact("btn-lg")},
      {"exact by automaton", exact("btn"), automaton_class_value_from_values(sizes, std::nullopt),
       automaton_class_value_from_values(prefixed, Provenance::AutomatonConcat)},
      {"bottom on the left", Value{}, hundred, Value{}},
      {"bottom on the right", exact("a"), Value{}, Value{}},
      {"800 strings", hundred, finite_set(numbered("b", 8)),
       top(Provenance::AutomatonLanguageCardinalityLimit)},
      {"over 4096 bytes", exact(std::string(1000, 'a')), finite_set(numbered("b", 5)),
       top(Provenance::AutomatonMaterializedByteLimit)},
      {"a constraint kind", exact("a"), top(Provenance::UnconstrainedInput), std::nullopt},
  };
  check_binary(concatenate_automaton_class_values, cases);
}

TEST(AutomatonOperations, StayBoundedOnOversizedAutomataReadFromJson) {
  // A chain of 100000 states read from JSON: far past every limit, deep
  // enough to overflow a walk that recursed per state.
  constexpr uint64_t LENGTH = 100000;
  std::string json = R"({"kind":"automaton","automaton":{"stateCount":)" +
                     std::to_string(LENGTH + 1) + R"(,"startState":0,"acceptStates":[)" +
                     std::to_string(LENGTH) + R"(],"transitions":[)";
  for (uint64_t state = 0; state < LENGTH; ++state) {
    if (state > 0) json += ",";
    json += R"({"from":)" + std::to_string(state) + R"(,"symbol":"a","to":)" +
            std::to_string(state + 1) + "}";
  }
  json += "]}}";
  const auto value = read_abstract_class_value(json);
  // Fatal, since `chain` below refers into the value that was read.
  ASSERT_TRUE(value.has_value()) << value.error();
  const Automaton& chain = automaton_of(*value);

  // Well-formedness refuses the chain for its size, yet matching, listing and measuring still
  // answer, because they apply no state limit of their own. These calls must therefore cope with
  // the full depth.
  EXPECT_FALSE(automaton_is_well_formed_acyclic(chain));
  EXPECT_TRUE(automaton_matches_string(chain, std::string(LENGTH, 'a')));
  EXPECT_EQ(accepted_strings_from_automaton(chain, 1), Texts{std::string(LENGTH, 'a')});
  EXPECT_EQ(
      bounded_language_metadata_from_state(0, transitions_by_state(chain.transitions), {LENGTH}),
      (LanguageSize{.string_count = 1, .byte_total = LENGTH}));
  // Leaving the wall unset does not lift the state limit, and the join below reports the same
  // limit for its left operand.
  EXPECT_EQ(bounded_finite_language_with_operand_wall(*value, OperandWall::Unset),
            FiniteLanguageOutcome{Provenance::AutomatonStateLimit});
  EXPECT_EQ(join_automaton_class_values(*value, exact("a")), top(Provenance::AutomatonStateLimit));

  // State numbers at the top of the range are never walked one by one.
  const Automaton wide =
      automaton(MAX_U64, {MAX_U64 - 1}, {{MAX_U64 - 2, "a", MAX_U64 - 1}}, MAX_U64 - 2);
  EXPECT_EQ(accepted_strings_from_automaton(wide, 1), Texts{"a"});
  const std::string max = std::to_string(MAX_U64);
  const std::string below = std::to_string(MAX_U64 - 1);
  const std::string start = std::to_string(MAX_U64 - 2);
  EXPECT_EQ(automaton_key(wide),
            "automaton:" + max + ":" + start + ":" + below + ":" + start + ":a:" + below);
}

}  // namespace
}  // namespace automaton
}  // namespace zavel_abstract_value
