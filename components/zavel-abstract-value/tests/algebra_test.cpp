/*
 * Checks inclusion, join, intersection and concatenation of abstract string values, first against
 * tables of worked cases and then against set laws. In the tables, operands are read from JSON,
 * the operation runs, and its result is compared with the expected value, mostly as compact JSON
 * text, so that kind, fields and provenance all count. Other tests build values directly in memory
 * to reach sizes where strings are no longer listed one by one. The last test pairs a shared list
 * of sample values, well formed or not, and uses probe strings to see that results lose no string
 * they must admit.
 */
#include "zavel-abstract-value/src/algebra.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-abstract-value/src/automaton.hpp"
#include "zavel-abstract-value/src/domain.hpp"
#include "zavel-abstract-value/src/selector_projection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zavel_abstract_value::algebra {
namespace {

using Value = AbstractClassValueV0;
using Kind = AbstractClassValueKind;
using Provenance = AbstractClassValueProvenanceV0;
using Texts = std::vector<std::string>;
using selector_projection::abstract_value_matches_string;

// Reads one operand. The expectation is not fatal: unreadable JSON marks the test as failed,
// prints the text with the reader's error, and hands back a default value so that the remaining
// cases still run.
Value value_from_json(std::string_view json) {
  auto value = read_abstract_class_value(json);
  // The error is asked for only when reading failed, as a result that holds a value has no error
  // to give.
  EXPECT_TRUE(value) << json << ": " << (value ? "" : value.error());
  return value ? *value : Value{};
}

// Gives the text that the case tables compare and that traces print. Comparing text also pins down
// key order and which fields are left out, so a change in the JSON writer can fail these tests
// without any change in the algebra.
std::string compact_json(const Value& value) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, value);
  return writer.take_text();
}

// "<prefix>0" to "<prefix><count - 1>".
Texts numbered(std::string_view prefix, int count) {
  // The order is by number, not by bytes: with a count of 11, "x10" comes last although it sorts
  // before "x2". A result in byte order can therefore be compared directly only up to a count of
  // 10, and the comparisons below use 8 and 9.
  Texts values;
  for (int i = 0; i < count; ++i) values.push_back(std::string(prefix) + std::to_string(i));
  return values;
}

// Fills the shape directly instead of going through a domain constructor, so nothing here sorts,
// removes duplicates or limits the count. That is what lets a test hold a finite set of 600
// strings.
Value finite_set(Texts values) {
  return Value{.shape = Value::FiniteSet{.values = std::move(values)}};
}

// `layers` states in a row, each joined to the next by a and by b, the last
// one accepting: a well-formed automaton of 2^layers strings.
Value layered_automaton(uint64_t layers) {
  // There is one state more than there are layers. With 2 layers the states are 0, 1 and 2, state
  // 2 accepts, and the strings are "aa", "ab", "ba" and "bb". The start state keeps its default,
  // and the edges run from state 0.
  AbstractStringAutomatonV0 automaton{.state_count = layers + 1, .accept_states = {layers}};
  for (uint64_t state = 0; state < layers; ++state) {
    automaton.transitions.push_back({.from = state, .symbol = "a", .to = state + 1});
    automaton.transitions.push_back({.from = state, .symbol = "b", .to = state + 1});
  }
  return Value{.shape = Value::Automaton{.automaton = std::move(automaton)}};
}

// Automata no constructor builds, as JSON may hold them. Each has no finite
// language, yet every string test still runs on it.
constexpr std::string_view CYCLIC_AB =  // "", "ab", "abab", …
    R"({"kind":"automaton","automaton":{"stateCount":2,"startState":0,"acceptStates":[0],)"
    R"("transitions":[{"from":0,"symbol":"a","to":1},{"from":1,"symbol":"b","to":0}]}})";
// Two edges lead from state 1 to state 2, "tn" and "t", so the edges spell "btn-" and "bt-". The
// two symbols begin with the same character.
constexpr std::string_view TWO_CHARACTER_SYMBOL =  // "btn-" through a symbol "tn"
    R"({"kind":"automaton","automaton":{"stateCount":4,"startState":0,"acceptStates":[3],)"
    R"("transitions":[{"from":0,"symbol":"b","to":1},{"from":1,"symbol":"tn","to":2},)"
    R"({"from":1,"symbol":"t","to":2},{"from":2,"symbol":"-","to":3}]}})";
// The states are 0 and 1, so accept state 7 names none of them, while accept state 1 is real and
// is reached by "a".
constexpr std::string_view ACCEPT_STATE_OUT_OF_RANGE =
    R"({"kind":"automaton","automaton":{"stateCount":2,"startState":0,"acceptStates":[1,7],)"
    R"("transitions":[{"from":0,"symbol":"a","to":1}]}})";
// Both edges leave state 0 on the same symbol and end in different accepting states, so "a" has
// two paths.
constexpr std::string_view NONDETERMINISTIC =
    R"({"kind":"automaton","automaton":{"stateCount":3,"startState":0,"acceptStates":[1,2],)"
    R"("transitions":[{"from":0,"symbol":"a","to":1},{"from":0,"symbol":"a","to":2}]}})";
// The edges spell just the string "x". What sets this automaton apart is its count of 65 states,
// not the size of its language.
constexpr std::string_view OVER_64_STATES =
    R"({"kind":"automaton","automaton":{"stateCount":65,"startState":0,"acceptStates":[1],)"
    R"("transitions":[{"from":0,"symbol":"x","to":1}]}})";
// With a count of zero, even start state 0 names no state.
constexpr std::string_view NO_STATES =
    R"({"kind":"automaton","automaton":{"stateCount":0,"startState":0,"acceptStates":[],)"
    R"("transitions":[]}})";

// Shared by the intersection test and the law values. An entry added here must be one whose
// strings cannot be listed: the intersection test expects a prefix beside it to come back
// unchanged, whereas a listed operand would be filtered down to its matching strings.
const std::string_view MALFORMED_AUTOMATA[] = {
    CYCLIC_AB,        TWO_CHARACTER_SYMBOL, ACCEPT_STATE_OUT_OF_RANGE,
    NONDETERMINISTIC, OVER_64_STATES,       NO_STATES};

// One row of a table for an operation on two values. The views point at string literals, which
// outlive the test. The expected text must match the writer's output byte for byte, including key
// order and the absence of spaces.
struct OperationCase {
  std::string_view left;      // JSON
  std::string_view right;     // JSON
  std::string_view expected;  // compact JSON
};

using Operation = Value (*)(const Value&, const Value&);

// Runs every row even after one fails, since the expectation is not fatal. Operand order is kept
// as written, which matters for concatenation and for intersections that return their left
// operand.
void check(Operation operation, std::span<const OperationCase> cases) {
  for (const OperationCase& c : cases) {
    // The trace names both operands in any failure raised in this round, including one from
    // reading the JSON.
    SCOPED_TRACE(std::string(c.left) + " with " + std::string(c.right));
    EXPECT_EQ(compact_json(operation(value_from_json(c.left), value_from_json(c.right))),
              c.expected);
  }
}

// Asks whether each string of the left value is also admitted by the right one. A false answer may
// only mean that inclusion could not be shown: the cyclic automaton uses no letters but a and b,
// yet its row with a value allowing just those letters expects false.
TEST(Inclusion, ComparesListedStringsAffixesAndProducts) {
  struct Case {
    std::string_view left;
    std::string_view right;
    bool included;
  };
  // For two prefixSuffix values, prefix, suffix and length must all fit. "btn-x", "-lg" and 9 lie
  // within "btn-", "g" and 6, because "btn-x" starts with "btn-", "-lg" ends with "g" and 9 is at
  // least 6. With equal affixes, a minimum of 6 does not lie within a minimum of 7: "btn-lg" has 6
  // bytes and is admitted by the left value only.
  const Case cases[] = {
      {R"({"kind":"bottom"})", R"({"kind":"exact","value":"a"})", true},
      {R"({"kind":"exact","value":"a"})", R"({"kind":"top"})", true},
      {R"({"kind":"top"})", R"({"kind":"prefix","prefix":""})", false},
      {R"({"kind":"top","provenance":"flowIterationLimit"})",
       R"({"kind":"top","provenance":"flowIterationLimit"})", true},
      {R"({"kind":"finiteSet","values":["btn-a","btn-lg"]})",
       R"({"kind":"prefix","prefix":"btn-"})", true},
      {R"({"kind":"finiteSet","values":["btn-a","x"]})", R"({"kind":"prefix","prefix":"btn-"})",
       false},
      {R"({"kind":"exact","value":"btn-lg"})",
       R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":6})", true},
      {R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":6})",
       R"({"kind":"prefix","prefix":"btn-"})", true},
      {R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":6})",
       R"({"kind":"suffix","suffix":"-lg"})", true},
      {R"({"kind":"prefix","prefix":"btn-"})",
       R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":6})", false},
      {R"({"kind":"prefixSuffix","prefix":"btn-x","suffix":"-lg","minLength":9})",
       R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"g","minLength":6})", true},
      {R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":6})",
       R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":7})", false},
      {R"({"kind":"prefix","prefix":"btn-primary"})", R"({"kind":"prefix","prefix":"btn-"})", true},
      {R"({"kind":"suffix","suffix":"-lg"})", R"({"kind":"suffix","suffix":"g"})", true},
      {R"({"kind":"suffix","suffix":"-lg"})", R"({"kind":"prefix","prefix":"-"})", false},
      // Only the reduced product sees these.
      {R"({"kind":"prefix","prefix":"btn-"})",
       R"({"kind":"charInclusion","mustChars":"b","mayChars":"","mayIncludeOtherChars":true})",
       true},
      {R"({"kind":"charInclusion","mustChars":"a","mayChars":"ab"})",
       R"({"kind":"charInclusion","mustChars":"","mayChars":"abc"})", true},
      {R"({"kind":"charInclusion","mustChars":"a","mayChars":"abx"})",
       R"({"kind":"charInclusion","mustChars":"","mayChars":"abc"})", false},
      // A language that cannot be listed is included only in top or itself.
      {CYCLIC_AB, CYCLIC_AB, true},
      {CYCLIC_AB, R"({"kind":"top"})", true},
      {CYCLIC_AB, R"({"kind":"charInclusion","mustChars":"","mayChars":"ab"})", false},
      {R"({"kind":"exact","value":"abab"})", CYCLIC_AB, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " in " + std::string(c.right));
    EXPECT_EQ(abstract_class_value_is_subset(value_from_json(c.left), value_from_json(c.right)),
              c.included);
  }
}

// The result must admit what either operand admits, and may admit more. If one operand includes
// the other, it comes back with its own provenance, so no join tag replaces "unconstrainedInput"
// or "flowIterationLimit".
TEST(Join, KeepsTheIncludingOperandUnionsListsAndCutsCommonAffixes) {
  // Prefixes "btn-primary-" and "btn-secondary-" agree up to "btn-" and then differ at p and s, so
  // "btn-" is the result. Prefix "btn-a" and suffix "-b" share no affix, but strings of both must
  // contain "-" and "b", and that is what remains. Prefix "ab" and suffix "cd" have no character
  // in common, which leaves top.
  const OperationCase cases[] = {
      {R"({"kind":"exact","value":"b"})", R"({"kind":"exact","value":"a"})",
       R"({"kind":"finiteSet","values":["a","b"]})"},
      {R"({"kind":"exact","value":"btn-a"})",
       R"({"kind":"prefix","prefix":"btn-","provenance":"unconstrainedInput"})",
       R"({"kind":"prefix","prefix":"btn-","provenance":"unconstrainedInput"})"},
      {R"({"kind":"prefix","prefix":"btn-","provenance":"unconstrainedInput"})",
       R"({"kind":"bottom"})",
       R"({"kind":"prefix","prefix":"btn-","provenance":"unconstrainedInput"})"},
      {R"({"kind":"exact","value":"a"})", R"({"kind":"top","provenance":"flowIterationLimit"})",
       R"({"kind":"top","provenance":"flowIterationLimit"})"},
      {R"({"kind":"exact","value":"foo"})", R"({"kind":"prefix","prefix":"btn-"})",
       R"({"kind":"top","provenance":"joinUnrepresentable"})"},
      {R"({"kind":"prefix","prefix":"btn-primary-"})",
       R"({"kind":"prefix","prefix":"btn-secondary-"})",
       R"({"kind":"prefix","prefix":"btn-","provenance":"prefixJoinLcp"})"},
      {R"({"kind":"suffix","suffix":"-primary-btn"})",
       R"({"kind":"suffix","suffix":"-secondary-btn"})",
       R"({"kind":"suffix","suffix":"-btn","provenance":"suffixJoinLcs"})"},
      // No meaningful common prefix: the reduced product keeps the characters
      // both guarantee.
      {R"({"kind":"prefix","prefix":"btnA"})", R"({"kind":"prefix","prefix":"btnB"})",
       R"({"kind":"charInclusion","mustChars":"bnt","mayChars":"bnt","mayIncludeOtherChars":true,)"
       R"("provenance":"compositeJoin"})"},
      {R"({"kind":"prefix","prefix":"btn-a"})", R"({"kind":"suffix","suffix":"-b"})",
       R"({"kind":"charInclusion","mustChars":"-b","mayChars":"-b","mayIncludeOtherChars":true,)"
       R"("provenance":"compositeJoin"})"},
      {R"({"kind":"prefix","prefix":"ab"})", R"({"kind":"suffix","suffix":"cd"})",
       R"({"kind":"top","provenance":"joinUnrepresentable"})"},
      // A language that cannot be listed joins with nothing but what holds it.
      {R"({"kind":"exact","value":"q"})", CYCLIC_AB,
       R"({"kind":"top","provenance":"joinUnrepresentable"})"},
      {R"({"kind":"exact","value":"abab"})", CYCLIC_AB, CYCLIC_AB},
  };
  check(join_abstract_class_values, cases);
}

// Adds strings one at a time, as repeated joins would. Eight strings still form a finite set, and
// the ninth, "x8", must change the representation without changing the language.
TEST(Join, TheNinthStringTurnsTheFiniteSetIntoAnAutomaton) {
  // The default value has to add no string of its own, because after eight rounds the set is
  // expected to hold exactly "x0" to "x7".
  Value joined;
  for (const std::string& text : numbered("x", 9)) {
    joined = join_abstract_class_values(joined, Value{.shape = Value::Exact{.value = text}});
    // Looks at the last round before the switch, so a change of form that comes too early fails
    // here and not only at the end.
    if (text == "x7") {
      EXPECT_EQ(joined, finite_set(numbered("x", 8)));
    }
  }
  const auto* automaton = std::get_if<Value::Automaton>(&joined.shape);
  // This assertion is fatal, so the test ends here if the result has another shape and the lines
  // below do not read through a null pointer.
  ASSERT_NE(automaton, nullptr) << compact_json(joined);
  EXPECT_EQ(automaton->provenance, Provenance::AutomatonJoin);
  // Listing the strings back proves that the automaton accepts the nine joined strings and no
  // others. Each ends in a single digit, so the numbered order is also the byte order.
  EXPECT_EQ(automaton::accepted_strings_from_automaton(automaton->automaton, 512),
            numbered("x", 9));
}

// A listed operand is filtered through the other one, and the survivors pick the form of the
// result: none gives bottom, one gives exact, and several give a finite set in sorted order
// without repeats.
TEST(Intersection, FiltersListedStringsAndMeetsConstraints) {
  // Prefixes "ab" and "ac" exclude each other, as neither begins with the other, whereas of "btn-"
  // and "btn-primary" the longer one holds. Prefix "btn-" with suffix "-lg" gives a minimum of 6
  // and not 7, because the two may share the hyphen, as in "btn-lg": 4 + 3 - 1 = 6.
  const OperationCase cases[] = {
      {R"({"kind":"finiteSet","values":["a","b","c"]})", R"({"kind":"prefix","prefix":"a"})",
       R"({"kind":"exact","value":"a"})"},
      {R"({"kind":"finiteSet","values":["a","b"]})", R"({"kind":"finiteSet","values":["c","d"]})",
       R"({"kind":"bottom"})"},
      {R"({"kind":"finiteSet","values":["c","b","a"]})",
       R"({"kind":"finiteSet","values":["d","c","b","c"]})",
       R"({"kind":"finiteSet","values":["b","c"]})"},
      {R"({"kind":"prefix","prefix":"ab"})", R"({"kind":"prefix","prefix":"ac"})",
       R"({"kind":"bottom"})"},
      {R"({"kind":"prefix","prefix":"btn-"})", R"({"kind":"prefix","prefix":"btn-primary"})",
       R"({"kind":"prefix","prefix":"btn-primary","provenance":"compositeJoin"})"},
      {R"({"kind":"prefix","prefix":"btn-"})", R"({"kind":"suffix","suffix":"-lg"})",
       R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":6,)"
       R"("provenance":"compositeJoin"})"},
      {R"({"kind":"top"})", R"({"kind":"suffix","suffix":"-lg","provenance":"suffixJoinLcs"})",
       R"({"kind":"suffix","suffix":"-lg","provenance":"suffixJoinLcs"})"},
      {R"({"kind":"bottom"})", R"({"kind":"top"})", R"({"kind":"bottom"})"},
      // A malformed automaton still tests strings, so a listed operand is
      // filtered through it.
      {CYCLIC_AB, R"({"kind":"finiteSet","values":["ab","abab","ba"]})",
       R"({"kind":"finiteSet","values":["ab","abab"]})"},
      {R"({"kind":"exact","value":"ba"})", CYCLIC_AB, R"({"kind":"bottom"})"},
  };
  check(intersect_abstract_class_values, cases);
}

TEST(Intersection, KeepsAnOperandItCannotListInsteadOfFallingToBottom) {
  // None of these lists its strings or reduces to a product. Bottom would
  // drop every string one shares with the prefix "a" ("ab", "a0",
  // "aaaaaaaaaa"); instead a constraint beside such an operand is kept, and of
  // two such operands the left one.
  const Value prefix = value_from_json(R"({"kind":"prefix","prefix":"a"})");
  // Collects operands of three sorts that the intersection must treat alike: malformed automata, a
  // well-formed automaton with too many strings, and an oversized finite set.
  std::vector<Value> opaque;
  for (const std::string_view json : MALFORMED_AUTOMATA) opaque.push_back(value_from_json(json));
  opaque.push_back(layered_automaton(10));  // 1,024 strings
  // A finite set holds its strings outright, yet at 600 it is expected to behave like the automata
  // above: the prefix comes back whole, although each of "a0" to "a599" starts with "a".
  opaque.push_back(finite_set(numbered("a", 600)));
  for (const Value& value : opaque) {
    // The trace is cut, as 600 strings would bury the message. Starting at position 0, substr
    // accepts a text shorter than the limit.
    SCOPED_TRACE(compact_json(value).substr(0, 200));
    // Both orders are tried, so the constraint has to survive on either side of the operand that
    // cannot be listed.
    EXPECT_EQ(intersect_abstract_class_values(value, prefix), prefix);
    EXPECT_EQ(intersect_abstract_class_values(prefix, value), prefix);
    // The right operand is the cyclic automaton, the first entry of the list. In the first round
    // it meets itself, and in the later rounds the left value has to win.
    EXPECT_EQ(intersect_abstract_class_values(value, opaque.front()), value);
  }
  // The cycle spells "abab" in two turns and the string starts with "a", so both operands admit
  // it. The result must too, which bottom would not.
  EXPECT_TRUE(abstract_value_matches_string(
      intersect_abstract_class_values(value_from_json(CYCLIC_AB), prefix), "abab"));
}

// The left prefix and the right suffix survive joining, because nothing comes before the one or
// after the other. An inner affix survives only beside a fully known string: exact "btn-" before
// prefix "x" gives "btn-x", but prefix "btn-" before prefix "x" gives just "btn-", as unknown text
// may stand between them.
TEST(Concatenation, GuaranteesTheOuterAffixesAndTheLeastLength) {
  // The minimum length is a floor and need not be the exact least length: operands of at least 5
  // and at least 10 expect 14, which each string of 15 or more bytes meets. Exact "btn-" before
  // suffix "-lg" gives 4 + 3 = 7, since the parts follow each other and cannot overlap. Bottom on
  // the left wins even over top, as there is no string to start from.
  const OperationCase cases[] = {
      {R"({"kind":"exact","value":"btn-"})", R"({"kind":"suffix","suffix":"-lg"})",
       R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":7})"},
      {R"({"kind":"exact","value":"btn-"})", R"({"kind":"prefix","prefix":"x"})",
       R"({"kind":"prefix","prefix":"btn-x"})"},
      {R"({"kind":"exact","value":"a-"})",
       R"({"kind":"prefixSuffix","prefix":"x","suffix":"y","minLength":10})",
       R"({"kind":"prefixSuffix","prefix":"a-x","suffix":"y","minLength":12})"},
      {R"({"kind":"prefix","prefix":"btn-"})",
       R"({"kind":"prefixSuffix","prefix":"x","suffix":"y","minLength":10})",
       R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"y","minLength":5})"},
      {R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"z","minLength":5})",
       R"({"kind":"prefixSuffix","prefix":"x","suffix":"y","minLength":10})",
       R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"y","minLength":14})"},
      {R"({"kind":"prefix","prefix":"btn-"})", R"({"kind":"exact","value":"-lg"})",
       R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":7})"},
      {R"({"kind":"prefix","prefix":"btn-"})", R"({"kind":"prefix","prefix":"x"})",
       R"({"kind":"prefix","prefix":"btn-"})"},
      {R"({"kind":"prefix","prefix":"btn"})", R"({"kind":"suffix","suffix":"-lg"})",
       R"({"kind":"prefixSuffix","prefix":"btn","suffix":"-lg","minLength":6})"},
      {R"({"kind":"prefix","prefix":"btn-"})", R"({"kind":"finiteSet","values":["x-on","y-on"]})",
       R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-on","minLength":7})"},
      {R"({"kind":"prefix","prefix":"btn-"})", R"({"kind":"finiteSet","values":["ab","cd"]})",
       R"({"kind":"prefix","prefix":"btn-"})"},
      // The minimum given is a floor the overlap bound raises: "btn-" and
      // "-lg" need six bytes.
      {R"({"kind":"finiteSet","values":["btn-a","btn-b"]})", R"({"kind":"suffix","suffix":"-lg"})",
       R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":6})"},
      {R"({"kind":"finiteSet","values":["ab","cd"]})", R"({"kind":"suffix","suffix":"-lg"})",
       R"({"kind":"suffix","suffix":"-lg"})"},
      {R"({"kind":"finiteSet","values":["a-x","b-x"]})", R"({"kind":"prefix","prefix":"y"})",
       R"({"kind":"top","provenance":"concatenationUnrepresentable"})"},
      {R"({"kind":"suffix","suffix":"-a"})", R"({"kind":"finiteSet","values":["x-on","y-on"]})",
       R"({"kind":"suffix","suffix":"-on"})"},
      {R"({"kind":"suffix","suffix":"-a"})", R"({"kind":"finiteSet","values":["ab","cd"]})",
       R"({"kind":"top","provenance":"concatenationUnrepresentable"})"},
      {R"({"kind":"suffix","suffix":"-a"})",
       R"({"kind":"prefixSuffix","prefix":"x","suffix":"y","minLength":10})",
       R"({"kind":"suffix","suffix":"y"})"},
      {R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":6})",
       R"({"kind":"exact","value":"-x"})",
       R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg-x","minLength":8})"},
      // "btn-lg" followed by "x-on" ends with "x-on", not with "-lg-on": only
      // the common tail of the right strings is guaranteed.
      {R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":6})",
       R"({"kind":"finiteSet","values":["x-on","y-on"]})",
       R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-on","minLength":9})"},
      {R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":6})",
       R"({"kind":"suffix","suffix":"-x"})",
       R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-x","minLength":6})"},
      // A minimum near the largest number saturates instead of wrapping round.
      {R"({"kind":"prefixSuffix","prefix":"a","suffix":"b","minLength":18446744073709551615})",
       R"({"kind":"exact","value":"c"})",
       R"({"kind":"prefixSuffix","prefix":"a","suffix":"bc","minLength":18446744073709551615})"},
      {R"({"kind":"exact","value":"a"})", R"({"kind":"exact","value":"b"})",
       R"({"kind":"exact","value":"ab"})"},
      {R"({"kind":"exact","value":"a"})",
       R"({"kind":"charInclusion","mustChars":"b","mayChars":"b"})",
       R"({"kind":"top","provenance":"concatenationUnrepresentable"})"},
      {R"({"kind":"prefix","prefix":"a"})",
       R"({"kind":"charInclusion","mustChars":"b","mayChars":"","mayIncludeOtherChars":true})",
       R"({"kind":"composite","prefix":"a","minLength":2,"mustChars":"ab","mayChars":"ab",)"
       R"("mayIncludeOtherChars":true,"provenance":"compositeConcat"})"},
      {CYCLIC_AB, R"({"kind":"prefix","prefix":"a"})",
       R"({"kind":"top","provenance":"concatenationUnrepresentable"})"},
      {R"({"kind":"top","provenance":"flowIterationLimit"})", R"({"kind":"exact","value":"a"})",
       R"({"kind":"top","provenance":"flowIterationLimit"})"},
      {R"({"kind":"exact","value":"a"})", R"({"kind":"top"})", R"({"kind":"top"})"},
      {R"({"kind":"bottom"})", R"({"kind":"top"})", R"({"kind":"bottom"})"},
  };
  check(concatenate_abstract_class_values, cases);
}

// A product too large to list has to become top, tagged with the limit it ran into, rather than a
// partial list that would lose strings.
TEST(Concatenation, LanguagesOverTheWallWidenWithTheLimitTag) {
  struct Case {
    Value left;
    Value right;
    Provenance limit;
  };
  // The first case makes 100 * 8 = 800 distinct strings, the second 600, and both run into the
  // limit on count. The third has only nine strings, but each is 2 + 500 bytes long, 4,518 in
  // total, so the limit on bytes is the one reported.
  const Case cases[] = {
      {automaton::automaton_class_value_from_values(numbered("a", 100), {}),
       finite_set(numbered("b", 8)), Provenance::AutomatonLanguageCardinalityLimit},
      // The strings of a finite set each followed by the prefix are listed
      // within the same wall.
      {finite_set(numbered("n", 600)), Value{.shape = Value::Prefix{.prefix = "-x"}},
       Provenance::AutomatonLanguageCardinalityLimit},
      {finite_set(numbered("n", 9)), Value{.shape = Value::Prefix{.prefix = std::string(500, 'x')}},
       Provenance::AutomatonMaterializedByteLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(compact_json(c.left).substr(0, 80));
    // Compares whole values, so top with another provenance, or with none, fails.
    EXPECT_EQ(concatenate_abstract_class_values(c.left, c.right),
              Value{.shape = Value::Top{.provenance = c.limit}});
  }
}

// The values every law below is checked on, pairwise: each kind as the
// constructors build it, and what JSON can hold that they never build.
std::vector<Value> law_values() {
  // Several entries are deliberately out of form: a finite set with a repeat, an empty one, an
  // empty prefix, a minimum of 0 beside affixes that need 6, and required characters missing from
  // the allowed ones. Each value added here is paired with all the others in both orders, so the
  // cost of the law test grows with the square of this list.
  const std::string_view jsons[] = {
      R"({"kind":"bottom"})",
      R"({"kind":"top"})",
      R"({"kind":"top","provenance":"flowIterationLimit"})",
      R"({"kind":"exact","value":"a"})",
      R"({"kind":"exact","value":""})",
      R"({"kind":"exact","value":"btn-lg"})",
      R"({"kind":"finiteSet","values":["a","b"]})",
      R"({"kind":"finiteSet","values":["btn-primary","btn-secondary"]})",
      R"({"kind":"finiteSet","values":["x-on","y-on"]})",
      R"({"kind":"finiteSet","values":["b","a","b"]})",
      R"({"kind":"finiteSet","values":[]})",
      R"({"kind":"prefix","prefix":"btn-"})",
      R"({"kind":"prefix","prefix":"btn-primary-"})",
      R"({"kind":"prefix","prefix":"a"})",
      R"({"kind":"prefix","prefix":""})",
      R"({"kind":"suffix","suffix":"-lg"})",
      R"({"kind":"suffix","suffix":"b"})",
      R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":6})",
      R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":0})",
      R"({"kind":"prefixSuffix","prefix":"x","suffix":"y","minLength":10})",
      R"({"kind":"prefixSuffix","prefix":"a","suffix":"b","minLength":18446744073709551615})",
      R"({"kind":"charInclusion","mustChars":"ab","mayChars":"abc"})",
      R"({"kind":"charInclusion","mustChars":"-","mayChars":"","mayIncludeOtherChars":true})",
      R"({"kind":"charInclusion","mustChars":"ba","mayChars":"c"})",
      R"({"kind":"charInclusion","mustChars":"","mayChars":""})",
      R"({"kind":"composite","prefix":"btn-","minLength":5,"mustChars":"-bntx","mayChars":"",)"
      R"("mayIncludeOtherChars":true})",
      R"({"kind":"composite","suffix":"b","mustChars":"ab","mayChars":"ab"})",
      R"({"kind":"composite","minLength":3,"mustChars":"a","mayChars":"ab"})",
  };
  std::vector<Value> values;
  for (const std::string_view json : jsons) values.push_back(value_from_json(json));
  for (const std::string_view json : MALFORMED_AUTOMATA) values.push_back(value_from_json(json));
  // The large values come in contrasting sizes: nine strings, 16 strings of four letters, 1,024
  // strings of ten letters, a set of 600, and a single string of 5,000 bytes.
  values.push_back(automaton::automaton_class_value_from_values(numbered("x", 9), {}));
  values.push_back(layered_automaton(4));
  values.push_back(layered_automaton(10));
  values.push_back(finite_set(numbered("n", 600)));
  values.push_back(Value{.shape = Value::Exact{.value = std::string(5000, 'a')}});
  return values;
}

// Strings to test the values with: the few each value lists, and texts near
// their affixes, characters and lengths. The empty string names no class, and
// the character constraints disregard it (allowing no character at all is
// bottom), so it is no probe.
std::vector<std::string> law_probes(const std::vector<Value>& values) {
  // Several texts sit just on either side of a boundary. "x0123456y" has 9 bytes and "x012345678y"
  // has 11, around the minimum of 10 for "x" and "y". "x8" and "n599" are the last of their
  // numbered lists, while "x9" and "n600" fall just outside. "btn-lgx-on" is the join of "btn-lg"
  // and "x-on". The set drops texts that several values list.
  std::set<std::string> probes = {"",
                                  "a",
                                  "b",
                                  "c",
                                  "ab",
                                  "ba",
                                  "abc",
                                  "abab",
                                  "aaaaaaaaaa",
                                  "abbabbab",
                                  "btn-",
                                  "btn-a",
                                  "btn-b",
                                  "btn-x",
                                  "btn-lg",
                                  "btn-x-lg",
                                  "btn-y",
                                  "btn-x-on",
                                  "btn-lgx-on",
                                  "btn-primary",
                                  "btn-primary-lg",
                                  "btn-secondary",
                                  "-lg",
                                  "x-lg",
                                  "x",
                                  "y",
                                  "xy",
                                  "x0123456y",
                                  "x012345678y",
                                  "x-on",
                                  "y-on",
                                  "a-x",
                                  "b-x",
                                  "x0",
                                  "x8",
                                  "x9",
                                  "n0",
                                  "n599",
                                  "n600",
                                  "btnA",
                                  "btnB",
                                  "foo",
                                  "é",
                                  "aé",
                                  "ab-",
                                  "-",
                                  "q",
                                  "bbbb"};
  for (const Value& value : values) {
    const auto outcome =
        automaton::bounded_finite_language_with_operand_wall(value, automaton::OperandWall::Unset);
    // Values that cannot be listed yield another alternative of the variant and add nothing, so
    // they are tested only with the texts above and with the strings of other values.
    if (const auto* language = std::get_if<automaton::BoundedFiniteLanguage>(&outcome)) {
      probes.insert(language->strings.begin(), language->strings.end());
    }
  }
  // Removed after the loop because listed values, such as exact "", can bring it in again.
  probes.erase("");
  // Set iterators do not convert to strings, so the braces select the vector's range constructor
  // and not a list of two elements. The probes come out in sorted order.
  return {probes.begin(), probes.end()};
}

// Whether `value` is one the domain builds: a constraint kind as its
// constructor leaves it, or a finite language it can list. An intersection
// with such operands admits nothing either refuses; a value outside that form
// may state what no constructor can (a minimum length without an affix, say),
// and then the intersection only keeps every string both admit.
bool is_normal(const Value& value) {
  // Wrapped in a lambda so that listing is done only for the two kinds that need it. The wall
  // argument is the same as in the probe collection, so a value counted as listable here has its
  // strings among the probes.
  const auto listable = [&] {
    return std::holds_alternative<automaton::BoundedFiniteLanguage>(
        automaton::bounded_finite_language_with_operand_wall(value, automaton::OperandWall::Unset));
  };
  // Constraint kinds are judged by rebuilding: the fields go back through the constructor, and the
  // value is normal if nothing changes. With "btn-", "-lg" and a minimum of 0, the constructor
  // raises the minimum to 6, so that value is not normal. Provenance is passed along so that a tag
  // alone cannot make the two differ.
  switch (class_value_kind(value)) {
  case Kind::FiniteSet:
  case Kind::Automaton:
    // Listing alone decides for these two kinds, so the order of a finite set and its repeats do
    // not matter.
    return listable();
  case Kind::Prefix: {
    const auto& prefix = std::get<Value::Prefix>(value.shape);
    return value == domain::prefix_suffix_class_value(prefix.prefix, "", {}, prefix.provenance);
  }
  case Kind::Suffix: {
    const auto& suffix = std::get<Value::Suffix>(value.shape);
    return value == domain::prefix_suffix_class_value("", suffix.suffix, {}, suffix.provenance);
  }
  case Kind::PrefixSuffix: {
    const auto& both = std::get<Value::PrefixSuffix>(value.shape);
    return value == domain::prefix_suffix_class_value(both.prefix, both.suffix, both.min_length,
                                                      both.provenance);
  }
  case Kind::CharInclusion: {
    const auto& chars = std::get<Value::CharInclusion>(value.shape);
    return value == domain::char_inclusion_class_value(chars.must_chars, chars.may_chars,
                                                       chars.provenance,
                                                       chars.may_include_other_chars);
  }
  case Kind::Composite:
    return value == domain::composite_class_value(std::get<Value::Composite>(value.shape));
  case Kind::Bottom:
  case Kind::Exact:
  case Kind::Top:
    return true;
  }
  // A kind without a case ends up here as not normal, which exempts its pairs from the check that
  // an intersection adds nothing. There is no default label, so compilers that warn about
  // unhandled enumerators can point out a new kind.
  return false;
}

// The laws run one way, since results may be wider than the exact set. A claimed inclusion must
// hold, a join must keep both sides, an intersection must keep what both share, and a
// concatenation must keep each joined pair. An inclusion answered with false is not checked, nor
// are extra strings in a join or concatenation.
TEST(LatticeLaws, HoldOnEveryPairOfValuesMalformedOnesIncluded) {
  const std::vector<Value> values = law_values();
  const std::vector<std::string> probes = law_probes(values);
  // Whether a value admits a probe does not depend on its partner, so the answers are worked out
  // once and looked up by index in the loops over pairs. The rows must keep the order of the
  // values and the columns that of the probes.
  std::vector<std::vector<bool>> admitted;  // per value, per probe
  for (const Value& value : values) {
    // The reference to the new row stays valid while it is filled, because the outer vector grows
    // again only in the next round.
    std::vector<bool>& row = admitted.emplace_back();
    for (const std::string& probe : probes)
      row.push_back(abstract_value_matches_string(value, probe));
  }
  // Both orders of a pair are visited, and each value also meets itself, so an operation that
  // treats its sides differently is tested on both.
  for (std::size_t l = 0; l < values.size(); ++l) {
    for (std::size_t r = 0; r < values.size(); ++r) {
      const Value& left = values[l];
      const Value& right = values[r];
      SCOPED_TRACE(compact_json(left).substr(0, 160) + " with " +
                   compact_json(right).substr(0, 160));
      // The four results depend only on the pair and are computed before the probe loop, which
      // then merely tests strings against them.
      const bool included = abstract_class_value_is_subset(left, right);
      const Value join = join_abstract_class_values(left, right);
      const Value meet = intersect_abstract_class_values(left, right);
      const Value concatenation = concatenate_abstract_class_values(left, right);
      // Both operands have to be normal for the stricter intersection check further down. One
      // value out of form is enough to make the result wider than the shared strings.
      const bool normal_pair = is_normal(left) && is_normal(right);
      for (std::size_t p = 0; p < probes.size(); ++p) {
        const std::string& probe = probes[p];
        const std::string shown = probe.substr(0, 40);
        const bool in_left = admitted[l][p];
        const bool in_right = admitted[r][p];
        if (included && in_left) {
          EXPECT_TRUE(in_right) << "inclusion claimed, yet " << shown;
        }
        // Either side is enough here. The reverse is not asked: the join of "btn-primary-" and
        // "btn-secondary-" also admits "btn-x", which neither operand does.
        if (in_left || in_right) {
          EXPECT_TRUE(abstract_value_matches_string(join, probe)) << "join lost " << shown;
        }
        const bool in_meet = abstract_value_matches_string(meet, probe);
        if (in_left && in_right) {
          EXPECT_TRUE(in_meet) << "intersection lost " << shown;
        }
        // Without the condition on the pair, correct results would fail. The 600 strings "n0" to
        // "n599" cannot be listed, so meeting them with prefix "a" returns the prefix, which
        // admits "ab" although the set does not.
        if (in_meet && normal_pair) {
          EXPECT_TRUE(in_left && in_right) << "intersection added " << shown;
        }
        // The remaining work runs over pairs of probes, the costliest part of the test, so probes
        // that the left value refuses leave early. They can start no string of the concatenation.
        if (!in_left) continue;
        for (std::size_t q = 0; q < probes.size(); ++q) {
          if (!admitted[r][q]) continue;
          // The joined text need not be a probe itself, so it is matched directly instead of being
          // looked up in the table. For example, "btn-lg" from the left and "x-on" from the right
          // require the result to admit "btn-lgx-on".
          EXPECT_TRUE(abstract_value_matches_string(concatenation, probe + probes[q]))
              << "concatenation lost " << shown << " " << probes[q].substr(0, 40);
        }
      }
    }
  }
}

}  // namespace
}  // namespace zavel_abstract_value::algebra
