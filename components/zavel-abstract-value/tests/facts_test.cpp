/*
 * Checks the way from external string type facts to abstract class values and back. Facts name a
 * kind, optional literals and optional constraint details; a base value is built from the kind and
 * then, if there is more to use, intersected with the rest, and the steps are recorded. Further
 * tests cover the labels and certainties derived from facts and the statement of a value as facts.
 * Lengths in facts are UTF-16 code units, whereas minimums inside values are bytes, and several
 * tables turn on that difference. The last test joins both directions and requires that a value
 * stated as facts and read back loses none of its strings.
 */
#include "zavel-abstract-value/src/facts.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/tree.hpp"
#include "zavel-abstract-value/src/algebra.hpp"
#include "zavel-abstract-value/src/automaton.hpp"
#include "zavel-abstract-value/src/domain.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_abstract_value::facts {
namespace {

using Value = AbstractClassValueV0;
using Kind = AbstractClassValueKind;
using Provenance = AbstractClassValueProvenanceV0;
using Facts = ExternalStringTypeFactsV0;
using Texts = std::vector<std::string>;

template <class Record> std::string compact_json(const Record& record) {
  // The compact layout lets an expected value stand as one string literal, in which the order of
  // keys counts.
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// A value as the JSON reader gives it: kept as written, however malformed.
Value value_of(std::string_view json) {
  base::Result<Value> value = read_abstract_class_value(json);
  if (!value) {
    // Records the failure without ending the test, because a fatal gtest assertion can be used
    // only in functions that return void. The caller carries on with bottom, which may lead to a
    // second failure in the same row.
    ADD_FAILURE() << json << ": " << value.error();
    return {};
  }
  return *std::move(value);
}

// "<prefix>0" to "<prefix><count - 1>".
Texts numbered(std::string_view prefix, int count) {
  Texts values;
  // With nine values the names run from "c0" to "c8" and are already in sorted order, so they can
  // be compared directly with sorted output. From eleven on that ends, because "c10" sorts before
  // "c2".
  for (int i = 0; i < count; ++i) values.push_back(std::string(prefix) + std::to_string(i));
  return values;
}

// 2^layers strings of "a" and "b", each `layers` long: small as an automaton,
// too many to list once `layers` passes 9.
Value layered_automaton(uint64_t layers) {
  // States form a chain in which both letters lead from one state to the next, so ten layers need
  // 11 states and 20 transitions but accept 1024 strings. With zero layers the start state is also
  // the accept state and there are no transitions, so just the empty string is accepted.
  AbstractStringAutomatonV0 automaton{
      .state_count = layers + 1, .start_state = 0, .accept_states = {layers}};
  for (uint64_t state = 0; state < layers; ++state) {
    automaton.transitions.push_back({.from = state, .symbol = "a", .to = state + 1});
    automaton.transitions.push_back({.from = state, .symbol = "b", .to = state + 1});
  }
  // Neither a provenance tag nor a precision witness is set, so tests that use this value rest on
  // the automaton itself.
  return Value{.shape = Value::Automaton{.automaton = std::move(automaton)}};
}

// The letter a and U+1F600: four UTF-8 bytes for the face, two UTF-16 units.
const std::string A_FACE = "a\U0001F600";
// Named, so that the cases' views of it stay valid.
const std::string A_FACE_EXACT = R"({"kind":"exact","value":")" + A_FACE + R"("})";

// The tag is part of the text, so a top that arose for another reason, such as the cardinality
// limit below, does not pass for this one.
constexpr std::string_view UNCONSTRAINED = R"({"kind":"top","provenance":"unconstrainedInput"})";
constexpr std::string_view BOTTOM = R"({"kind":"bottom"})";

TEST(ExternalUtf16CodeUnitLength, CountsSupplementaryCharactersTwiceAndStrayBytesOnce) {
  struct Case {
    std::string_view name;
    std::string text;
    uint64_t expected;
  };
  // A well-formed character counts two units if it takes four bytes and one unit otherwise. A byte
  // outside a well-formed sequence counts one, so the three bytes of the cut-off face give 3, and
  // so do the three of the encoded surrogate, which UTF-8 does not allow.
  const Case cases[] = {
      {"empty", "", 0},
      {"ASCII", "btn-lg", 6},
      {"two-byte character", "\u00e9", 1},
      {"three-byte character", "\u20ac", 1},
      {"four-byte character", "\U0001F600", 2},
      {"letter and face", A_FACE, 3},
      {"stray byte", "a\xff", 2},
      {"four-byte sequence cut short", "\xf0\x9f\x98", 3},
      {"encoded surrogate", "\xed\xa0\x80", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(external_utf16_code_unit_length(c.text), c.expected);
  }
}

TEST(AbstractClassValueFromFacts, MapsEachKindToItsBaseValue) {
  struct Case {
    std::string_view name;
    Facts facts;
    std::string_view expected;  // compact JSON
  };
  // An empty or absent list means top for exact facts but bottom for finiteSet facts. Bounds are
  // inclusive and in UTF-16 units: the letter and face make 3, so a minimum of 3 keeps the text
  // while a maximum of 2 or a minimum of 4 empties the value. Literals are filtered before the
  // shape is chosen: of "a", "abc" and "abcdef" with bounds 2 and 4, one is left, which gives an
  // exact value. Kinds are matched by exact spelling, so "Exact" gives top.
  const Case cases[] = {
      // Nothing known is not "no string".
      {"exact with an empty list", {.kind = "exact", .values = Texts{}}, UNCONSTRAINED},
      {"exact without a list", {.kind = "exact"}, UNCONSTRAINED},
      {"exact keeps the first literal",
       {.kind = "exact", .values = Texts{"btn", "btn-lg"}},
       R"({"kind":"exact","value":"btn"})"},
      // Three UTF-16 units, although five bytes and two characters.
      {"exact over the maximum", {.kind = "exact", .values = Texts{A_FACE}, .max_len = 2}, BOTTOM},
      {"exact at the minimum",
       {.kind = "exact", .values = Texts{A_FACE}, .min_len = 3},
       A_FACE_EXACT},
      {"exact under the minimum", {.kind = "exact", .values = Texts{A_FACE}, .min_len = 4}, BOTTOM},
      {"finiteSet sorted and distinct",
       {.kind = "finiteSet", .values = Texts{"b", "a", "b"}},
       R"({"kind":"finiteSet","values":["a","b"]})"},
      {"finiteSet within the bounds",
       {.kind = "finiteSet", .values = Texts{"a", "abc", "abcdef"}, .min_len = 2, .max_len = 4},
       R"({"kind":"exact","value":"abc"})"},
      {"finiteSet with every literal out of bounds",
       {.kind = "finiteSet", .values = Texts{"a", "b"}, .min_len = 2},
       BOTTOM},
      {"finiteSet without a list", {.kind = "finiteSet"}, BOTTOM},
      {"constrained prefix without a prefix",
       {.kind = "constrained", .constraint_kind = "prefix"},
       R"({"kind":"prefix","prefix":""})"},
      {"constrained without a constraint kind",
       {.kind = "constrained", .prefix = "btn-"},
       UNCONSTRAINED},
      {"constrained with an unknown constraint kind",
       {.kind = "constrained", .constraint_kind = "regex", .prefix = "btn-"},
       UNCONSTRAINED},
      // The literals of other kinds only refine; the base ignores them.
      {"unknown", {.kind = "unknown", .values = Texts{"a"}}, UNCONSTRAINED},
      {"top", {.kind = "top"}, UNCONSTRAINED},
      {"empty kind", {.kind = ""}, UNCONSTRAINED},
      {"kind in another case", {.kind = "Exact", .values = Texts{"a"}}, UNCONSTRAINED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Checks the base value alone. Literals of constrained facts, or a constraint on exact facts,
    // come into play in the reduction tested further down.
    EXPECT_EQ(compact_json(abstract_class_value_from_facts(c.facts)), c.expected);
  }
}

TEST(AbstractClassValueFromFacts, WidensNineLiteralsAndStopsAtTheOperandWall) {
  const Texts nine = numbered("c", 9);
  const Value widened = abstract_class_value_from_facts({.kind = "finiteSet", .values = nine});
  const auto* automaton = std::get_if<Value::Automaton>(&widened.shape);
  // The pointer is null if the value has another shape. Stopping here keeps the lines below from
  // using it, and the message shows which value came instead.
  ASSERT_NE(automaton, nullptr) << compact_json(widened);
  EXPECT_EQ(automaton->provenance, Provenance::FiniteSetWideningAutomaton);
  // The limit of 100 lies well above nine, so the list is complete. The same nine strings and no
  // more show that widening changed the form and not the language.
  EXPECT_EQ(automaton::accepted_strings_from_automaton(automaton->automaton, 100), nine);

  // A list far past the wall widens without being read to its end.
  const Value oversized =
      abstract_class_value_from_facts({.kind = "finiteSet", .values = numbered("c", 100000)});
  // The tag separates this top from one that stands for facts without information: here the
  // literals were given but are too many.
  EXPECT_EQ(compact_json(oversized),
            R"({"kind":"top","provenance":"automatonLanguageCardinalityLimit"})");
}

TEST(ConstrainedClassValueFromFacts, BuildsEachConstraintKindThroughTheConstructors) {
  struct Case {
    std::string_view name;
    Facts facts;
    std::string_view expected;  // compact JSON
  };
  // The constraint kind decides which details are read, so the prefix row ignores its "-lg".
  // Absent affixes count as empty text, and an unset flag for other characters counts as false. A
  // text has at least as many UTF-8 bytes as UTF-16 units, so min_len can serve as a byte minimum:
  // 10 stays, while 2 is raised to the 6 that "btn-" and "-lg" force. For the composite, 8 wins
  // over the 5 forced by "btn-" and "x".
  const Case cases[] = {
      {"prefix",
       {.kind = "constrained", .constraint_kind = "prefix", .prefix = "btn-", .suffix = "-lg"},
       R"({"kind":"prefix","prefix":"btn-"})"},
      {"suffix without a suffix",
       {.kind = "constrained", .constraint_kind = "suffix"},
       R"({"kind":"suffix","suffix":""})"},
      {"prefixSuffix with a minimum",
       {.kind = "constrained",
        .constraint_kind = "prefixSuffix",
        .prefix = "btn-",
        .suffix = "-lg",
        .min_len = 10},
       R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":10})"},
      {"prefixSuffix raises the minimum to the affixes",
       {.kind = "constrained",
        .constraint_kind = "prefixSuffix",
        .prefix = "btn-",
        .suffix = "-lg",
        .min_len = 2},
       R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":6})"},
      {"prefixSuffix with a prefix only",
       {.kind = "constrained", .constraint_kind = "prefixSuffix", .prefix = "btn-", .min_len = 9},
       R"({"kind":"prefix","prefix":"btn-"})"},
      {"prefixSuffix without affixes",
       {.kind = "constrained", .constraint_kind = "prefixSuffix"},
       UNCONSTRAINED},
      {"charInclusion, other characters refused by default",
       {.kind = "constrained",
        .constraint_kind = "charInclusion",
        .char_must = "ba",
        .char_may = "c"},
       R"({"kind":"charInclusion","mustChars":"ab","mayChars":"abc"})"},
      {"charInclusion requiring nothing, allowing anything",
       {.kind = "constrained", .constraint_kind = "charInclusion", .may_include_other_chars = true},
       UNCONSTRAINED},
      {"charInclusion allowing nothing",
       {.kind = "constrained", .constraint_kind = "charInclusion"},
       BOTTOM},
      {"composite",
       {.kind = "constrained",
        .constraint_kind = "composite",
        .prefix = "btn-",
        .char_must = "x",
        .may_include_other_chars = true},
       R"({"kind":"composite","prefix":"btn-","minLength":5,"mustChars":"-bntx","mayChars":"-bntx",)"
       R"("mayIncludeOtherChars":true})"},
      {"composite with a larger minimum",
       {.kind = "constrained",
        .constraint_kind = "composite",
        .prefix = "btn-",
        .min_len = 8,
        .char_must = "x",
        .may_include_other_chars = true},
       R"({"kind":"composite","prefix":"btn-","minLength":8,"mustChars":"-bntx","mayChars":"-bntx",)"
       R"("mayIncludeOtherChars":true})"},
      {"composite without affixes",
       {.kind = "constrained", .constraint_kind = "composite", .char_must = "a"},
       R"({"kind":"charInclusion","mustChars":"a","mayChars":"a"})"},
      // Only the details count here, whatever the facts' kind.
      {"details of exact facts",
       {.kind = "exact", .constraint_kind = "suffix", .values = Texts{"x"}, .suffix = "-lg"},
       R"({"kind":"suffix","suffix":"-lg"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compared with the constructors' output form, so sets are sorted and affix characters already
    // folded in.
    EXPECT_EQ(compact_json(constrained_class_value_from_facts(c.facts)), c.expected);
  }
}

// A step as the tests state it; the reasons are checked in the JSON goldens.
struct ExpectedStep {
  std::string_view operation;
  // Empty for the first step, which starts from the facts and has no earlier value to work on; the
  // same holds for the refinement below.
  std::optional<Kind> input_kind;
  std::optional<Kind> refinement_kind;
  Kind result_kind;
  // Empty if the value has no tag, and also if it is top, even though the value itself may carry
  // one.
  std::optional<Provenance> result_provenance;
};

TEST(ReduceAbstractClassValueWithSteps, RefinesLiteralsWithConstraintsAndConstraintsWithLiterals) {
  struct Case {
    std::string_view name;
    Facts facts;
    std::string_view expected_value;  // compact JSON; empty to skip
    std::vector<ExpectedStep> expected_steps;
  };
  // Exact and finiteSet facts start from their literals and are cut by the constraint; other kinds
  // start from the constraint or top and are cut by the literals. The second step appears only if
  // there is something to refine with, so an empty list on constrained facts adds none. Length
  // bounds filter literals before they are used: with a maximum of 5, "btn-abc" has 7 units and
  // goes, so the refinement is already exact when the step records it. By contrast "btn-a" and "x"
  // enter as a finite set, and the prefix removes "x" during the step.
  const Case cases[] = {
      {"exact without constraint details",
       {.kind = "exact", .values = Texts{"btn"}},
       R"({"kind":"exact","value":"btn"})",
       {{"baseFromFacts", {}, {}, Kind::Exact, {}}}},
      // A maximum length is a constraint detail whose constraint value is top.
      {"exact with only a maximum",
       {.kind = "exact", .values = Texts{"btn"}, .max_len = 5},
       R"({"kind":"exact","value":"btn"})",
       {{"baseFromFacts", {}, {}, Kind::Exact, {}},
        {"intersectConstraint", Kind::Exact, Kind::Top, Kind::Exact, {}}}},
      {"exact contradicting its prefix",
       {.kind = "exact", .constraint_kind = "prefix", .values = Texts{"btn-lg"}, .prefix = "card-"},
       BOTTOM,
       {{"baseFromFacts", {}, {}, Kind::Exact, {}},
        {"intersectConstraint", Kind::Exact, Kind::Prefix, Kind::Bottom, {}}}},
      {"exact without literals takes the constraint",
       {.kind = "exact", .constraint_kind = "prefix", .prefix = "x"},
       R"({"kind":"prefix","prefix":"x"})",
       {{"baseFromFacts", {}, {}, Kind::Top, {}},
        {"intersectConstraint", Kind::Top, Kind::Prefix, Kind::Prefix, {}}}},
      {"finiteSet filtered by its prefix",
       {.kind = "finiteSet",
        .constraint_kind = "prefix",
        .values = Texts{"btn-a", "card", "btn-b", "btn-a"},
        .prefix = "btn-"},
       R"({"kind":"finiteSet","values":["btn-a","btn-b"]})",
       {{"baseFromFacts", {}, {}, Kind::FiniteSet, {}},
        {"intersectConstraint", Kind::FiniteSet, Kind::Prefix, Kind::FiniteSet, {}}}},
      {"finiteSet of nine, widened",
       {.kind = "finiteSet",
        .constraint_kind = "prefix",
        .values = numbered("c", 9),
        .prefix = "c"},
       "",
       {{"baseFromFacts", {}, {}, Kind::Automaton, Provenance::FiniteSetWideningAutomaton},
        {"intersectConstraint", Kind::Automaton, Kind::Prefix, Kind::Automaton,
         Provenance::FiniteSetWideningAutomaton}}},
      {"constrained refined by its literals",
       {.kind = "constrained",
        .constraint_kind = "prefix",
        .values = Texts{"btn-a", "x"},
        .prefix = "btn-"},
       R"({"kind":"exact","value":"btn-a"})",
       {{"baseFromFacts", {}, {}, Kind::Prefix, {}},
        {"intersectFiniteValues", Kind::Prefix, Kind::FiniteSet, Kind::Exact, {}}}},
      {"constrained literals filtered by length",
       {.kind = "constrained",
        .constraint_kind = "prefix",
        .values = Texts{"btn-a", "btn-abc"},
        .prefix = "btn-",
        .max_len = 5},
       R"({"kind":"exact","value":"btn-a"})",
       {{"baseFromFacts", {}, {}, Kind::Prefix, {}},
        {"intersectFiniteValues", Kind::Prefix, Kind::Exact, Kind::Exact, {}}}},
      {"constrained with an empty list",
       {.kind = "constrained", .constraint_kind = "suffix", .values = Texts{}, .suffix = "-lg"},
       R"({"kind":"suffix","suffix":"-lg"})",
       {{"baseFromFacts", {}, {}, Kind::Suffix, {}}}},
      // A top value's tag is never reported.
      {"unknown refined by its literals",
       {.kind = "unknown", .values = Texts{"a"}},
       R"({"kind":"exact","value":"a"})",
       {{"baseFromFacts", {}, {}, Kind::Top, {}},
        {"intersectFiniteValues", Kind::Top, Kind::Exact, Kind::Exact, {}}}},
      {"unknown without literals",
       {.kind = "unknown"},
       UNCONSTRAINED,
       {{"baseFromFacts", {}, {}, Kind::Top, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [value, steps] = reduce_abstract_class_value_with_steps(c.facts);
    // The widened row leaves its text empty, as its JSON would spell out the whole automaton. Its
    // kinds and tags are still checked through the steps.
    if (!c.expected_value.empty()) {
      EXPECT_EQ(compact_json(value), c.expected_value);
    }
    // The function without steps has to give the same value, so that the recorded steps describe
    // what its callers get.
    EXPECT_EQ(reduced_abstract_class_value_from_facts(c.facts), value);
    // Stops on a different number of steps, because the loop uses one index for both lists and
    // would otherwise read past the shorter one.
    ASSERT_EQ(steps.size(), c.expected_steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE(i);
      const ExpectedStep& expected = c.expected_steps[i];
      EXPECT_EQ(steps[i].operation, expected.operation);
      EXPECT_EQ(steps[i].input_kind, expected.input_kind);
      EXPECT_EQ(steps[i].refinement_kind, expected.refinement_kind);
      EXPECT_EQ(steps[i].result_kind, expected.result_kind);
      EXPECT_EQ(steps[i].result_provenance, expected.result_provenance);
    }
    // Ties the record to the value: the last step has to end in the kind that was returned.
    // Reading back() relies on the list not being empty, which the size check above ensures, as
    // each row expects at least one step.
    EXPECT_EQ(steps.back().result_kind, class_value_kind(value));
  }
}

TEST(ReducedClassValueDerivationFromFacts, WritesItsRecordInKeyOrder) {
  struct Case {
    std::string_view name;
    Facts facts;
    std::string expected;
  };
  // Kept as a std::string because two string literals cannot be joined with +. The rows add their
  // own part to it.
  const std::string head =
      R"({"schemaVersion":"0","product":"zavel-abstract-value.reduced-class-value-derivation",)";
  // Ends with the brace that closes the first step, so what follows in a row is either a comma and
  // the next step or the end of the list.
  const std::string base_reason = R"("reason":"mapped input facts to the base abstract value"})";
  // Keys without a value are left out, as with inputConstraintKind in the last row. The value
  // count is taken over distinct literals: "a-lg", "b-lg", "a-lg" and "c" give 3. The tag
  // finiteSetWideningAutomaton shows up in both steps of the first row, because the intersection
  // with the prefix keeps it. For unknown facts the top-level kind says "none" although the last
  // step ends in exact.
  const Case cases[] = {
      {"literals refined by a constraint, the tag of the widened value reported",
       {.kind = "finiteSet",
        .constraint_kind = "prefix",
        .values = numbered("c", 9),
        .prefix = "c"},
       head + R"("inputFactKind":"finiteSet","inputConstraintKind":"prefix","inputValueCount":9,)" +
           R"("reducedKind":"automaton","steps":[{"operation":"baseFromFacts",)" +
           R"("resultKind":"automaton","resultProvenance":"finiteSetWideningAutomaton",)" +
           base_reason + R"(,{"operation":"intersectConstraint","inputKind":"automaton",)" +
           R"("refinementKind":"prefix","resultKind":"automaton",)" +
           R"("resultProvenance":"finiteSetWideningAutomaton",)" +
           R"("reason":"refined exact or finite facts with constraint details"}]})"},
      {"a constraint refined by literals, counted once each",
       {.kind = "constrained",
        .constraint_kind = "suffix",
        .values = Texts{"a-lg", "b-lg", "a-lg", "c"},
        .suffix = "-lg"},
       head + R"("inputFactKind":"constrained","inputConstraintKind":"suffix",)" +
           R"("inputValueCount":3,"reducedKind":"finiteSet","steps":[)" +
           R"({"operation":"baseFromFacts","resultKind":"suffix",)" + base_reason +
           R"(,{"operation":"intersectFiniteValues","inputKind":"suffix",)" +
           R"("refinementKind":"finiteSet","resultKind":"finiteSet",)" +
           R"("reason":"refined constrained facts with explicit finite values"}]})"},
      // Reduced to an exact value all the same.
      {"unknown facts",
       {.kind = "unknown", .values = Texts{"a"}},
       head + R"("inputFactKind":"unknown","inputValueCount":1,"reducedKind":"none","steps":[)" +
           R"({"operation":"baseFromFacts","resultKind":"top",)" + base_reason +
           R"(,{"operation":"intersectFiniteValues","inputKind":"top","refinementKind":"exact",)" +
           R"("resultKind":"exact",)" +
           R"("reason":"refined constrained facts with explicit finite values"}]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReducedClassValueDerivationV0 derivation =
        reduced_class_value_derivation_from_facts(c.facts);
    EXPECT_EQ(compact_json(derivation), c.expected);
    // The record can be written straight to text or turned into a tree first. Both ways have to
    // give the same keys in the same order.
    EXPECT_EQ(json_writer::to_tree(derivation).dump(), c.expected);
  }
}

TEST(FiniteValuesFromFacts, CopiesTheLiteralsOfExactAndFiniteFactsOnly) {
  struct Case {
    std::string_view name;
    Facts facts;
    std::optional<Texts> expected_values;
    uint64_t expected_count;
  };
  // The two results differ on purpose: the list is handed over as given, with order and repeats,
  // while the count is over distinct literals. So "b", "a", "b" gives three entries and a count of
  // 2. An empty list comes back as an empty list, an absent one as nullopt, and both count 0.
  // Constrained and unknown facts still count their literals but do not hand them out.
  const Case cases[] = {
      {"finiteSet, order and duplicates kept",
       {.kind = "finiteSet", .values = Texts{"b", "a", "b"}},
       Texts{"b", "a", "b"},
       2},
      {"exact, every literal", {.kind = "exact", .values = Texts{"a", "b"}}, Texts{"a", "b"}, 2},
      {"exact with an empty list", {.kind = "exact", .values = Texts{}}, Texts{}, 0},
      {"finiteSet without a list", {.kind = "finiteSet"}, std::nullopt, 0},
      {"constrained, counted but not copied",
       {.kind = "constrained", .values = Texts{"a", "a"}},
       std::nullopt,
       1},
      {"unknown", {.kind = "unknown", .values = Texts{"a", "b", "c"}}, std::nullopt, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(finite_values_from_facts(c.facts), c.expected_values);
    EXPECT_EQ(finite_value_count_for_facts(c.facts), c.expected_count);
  }
}

TEST(SelectorCertaintyFromFacts, WeighsTheResolvedCountAgainstWhatTheFactsKnow) {
  struct Case {
    std::string_view name;
    Facts facts;
    uint64_t resolved_count;
    std::string_view certainty;
    std::string_view shape_kind;
    std::string_view shape_label;
  };
  // Three literals of which two are distinct, so resolving 2 names is a full match and 1 is a
  // partial one.
  const Facts two_distinct{.kind = "finiteSet", .values = Texts{"a", "b", "a"}};
  // Sets no affix or character details, which shows that certainty and shape need just the
  // constraint kind and the resolved count.
  const auto constrained = [](std::string_view constraint_kind) {
    return Facts{.kind = "constrained", .constraint_kind = std::string(constraint_kind)};
  };
  // Nothing resolved means "possible" whatever the facts say. Exact facts need a count of 1, and
  // finiteSet facts need the number of distinct literals; a smaller count gives "inferred".
  // Without literals there is nothing to match, so 3 resolved names against an empty list stay
  // "possible". Constrained facts reach "inferred" as soon as one name is resolved, and unknown
  // facts stay "possible" even with one literal and one name.
  const Case cases[] = {
      {"exact, one name", {.kind = "exact", .values = Texts{"a"}}, 1, "exact", "exact", "exact"},
      {"exact, two names",
       {.kind = "exact", .values = Texts{"a"}},
       2,
       "possible",
       "unknown",
       "unknown"},
      {"finiteSet, every distinct literal resolved", two_distinct, 2, "exact", "exact", "exact"},
      {"finiteSet, some resolved", two_distinct, 1, "inferred", "boundedFinite",
       "bounded selector set (1)"},
      {"finiteSet, none resolved", two_distinct, 0, "possible", "unknown", "unknown"},
      {"finiteSet with an empty list",
       {.kind = "finiteSet", .values = Texts{}},
       3,
       "possible",
       "unknown",
       "unknown"},
      {"finiteSet without a list", {.kind = "finiteSet"}, 1, "possible", "unknown", "unknown"},
      {"finiteSet naming a constraint kind",
       {.kind = "finiteSet", .constraint_kind = "prefix", .values = Texts{"a", "b", "c"}},
       2,
       "inferred",
       "constrained",
       "constrained prefix selector set (2)"},
      {"prefix", constrained("prefix"), 3, "inferred", "constrained",
       "constrained prefix selector set (3)"},
      {"suffix", constrained("suffix"), 1, "inferred", "constrained",
       "constrained suffix selector set (1)"},
      {"prefixSuffix", constrained("prefixSuffix"), 2, "inferred", "constrained",
       "constrained edge selector set (2)"},
      {"charInclusion", constrained("charInclusion"), 4, "inferred", "constrained",
       "constrained character selector set (4)"},
      {"composite", constrained("composite"), 12, "inferred", "constrained",
       "constrained composite selector set (12)"},
      {"constrained without a constraint kind",
       {.kind = "constrained"},
       2,
       "inferred",
       "boundedFinite",
       "bounded selector set (2)"},
      {"constrained with an unknown constraint kind", constrained("regex"), 2, "inferred",
       "boundedFinite", "bounded selector set (2)"},
      {"constrained, none resolved", constrained("prefix"), 0, "possible", "unknown", "unknown"},
      {"unknown", {.kind = "unknown", .values = Texts{"a"}}, 1, "possible", "unknown", "unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(selector_certainty_from_facts(c.facts, c.resolved_count), c.certainty);
    // The shape follows the certainty: "exact" gives exact and "possible" gives unknown. For
    // "inferred" a known constraint kind is named, on finiteSet facts too, and otherwise the shape
    // is a bounded set. The number in the label is the resolved count, so three literals with 2
    // resolved names read "(2)".
    EXPECT_EQ(selector_certainty_shape_kind_from_facts(c.facts, c.resolved_count), c.shape_kind);
    EXPECT_EQ(selector_certainty_shape_label_from_facts(c.facts, c.resolved_count), c.shape_label);
  }
}

TEST(ValueCertaintyShapeLabelFromFacts, NamesTheKindAndTheConstraint) {
  struct Case {
    std::string_view name;
    Facts facts;
    std::string_view value_label;
    std::string_view constrained_label;
  };
  // Fills in both affixes and the must-characters whatever the kind, so a label shows which
  // details its kind uses: the prefix label leaves out "-lg", and the composite label shows no
  // detail at all.
  const auto constrained = [](std::string_view constraint_kind) {
    return Facts{.kind = "constrained",
                 .constraint_kind = std::string(constraint_kind),
                 .prefix = "btn-",
                 .suffix = "-lg",
                 .char_must = "ab"};
  };
  // The first label looks at the facts' kind and turns to the constraint for constrained facts;
  // the second reads the constraint whatever the kind. That is why unknown facts with a suffix
  // constraint give "unknown" and "constrained suffix ``". A missing affix is shown as an empty
  // pair of backticks, and missing must-characters as "(none)".
  const Case cases[] = {
      {"exact", {.kind = "exact", .constraint_kind = "prefix"}, "exact", "constrained prefix ``"},
      {"finiteSet without a list", {.kind = "finiteSet"}, "bounded finite (0)", "unknown"},
      {"finiteSet, distinct literals",
       {.kind = "finiteSet", .values = Texts{"a", "b", "a"}},
       "bounded finite (2)",
       "unknown"},
      {"prefix", constrained("prefix"), "constrained prefix `btn-`", "constrained prefix `btn-`"},
      {"suffix", constrained("suffix"), "constrained suffix `-lg`", "constrained suffix `-lg`"},
      {"prefixSuffix", constrained("prefixSuffix"), "constrained prefix `btn-` + suffix `-lg`",
       "constrained prefix `btn-` + suffix `-lg`"},
      {"prefixSuffix without a prefix",
       {.kind = "constrained", .constraint_kind = "prefixSuffix", .suffix = "-lg"},
       "constrained prefix `` + suffix `-lg`",
       "constrained prefix `` + suffix `-lg`"},
      {"charInclusion", constrained("charInclusion"), "constrained character inclusion (ab)",
       "constrained character inclusion (ab)"},
      {"charInclusion without must-characters",
       {.kind = "constrained", .constraint_kind = "charInclusion"},
       "constrained character inclusion (none)",
       "constrained character inclusion (none)"},
      {"composite", constrained("composite"), "constrained composite", "constrained composite"},
      {"constrained without a constraint kind", {.kind = "constrained"}, "unknown", "unknown"},
      {"unknown",
       {.kind = "unknown", .constraint_kind = "suffix"},
       "unknown",
       "constrained suffix ``"},
      {"top", {.kind = "top"}, "unknown", "unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(value_certainty_shape_label_from_facts(c.facts), c.value_label);
    EXPECT_EQ(constrained_value_shape_label_from_facts(c.facts), c.constrained_label);
  }
}

TEST(ValueDomainKindFromFacts, SaysNoneForUnknownFactsOnly) {
  struct Case {
    std::string_view name;
    Facts facts;
    std::string_view reduced_kind;
    std::string_view expression_kind;
  };
  // The reduced kind describes the value after reduction, and the expression kind repeats the
  // facts' own kind except that unknown becomes "none". A literal over its maximum is thus
  // "bottom" in one and "exact" in the other. The special case is tied to the exact spelling:
  // "Unknown" reduces to top like other unrecognised kinds, and its text is passed through
  // unchanged.
  const Case cases[] = {
      // The reduction itself gives exact "a".
      {"unknown with a literal", {.kind = "unknown", .values = Texts{"a"}}, "none", "none"},
      {"unknown in another case", {.kind = "Unknown"}, "top", "Unknown"},
      {"exact over its maximum",
       {.kind = "exact", .values = Texts{A_FACE}, .max_len = 2},
       "bottom",
       "exact"},
      {"finiteSet of nine",
       {.kind = "finiteSet", .values = numbered("c", 9)},
       "automaton",
       "finiteSet"},
      {"constrained prefixSuffix",
       {.kind = "constrained", .constraint_kind = "prefixSuffix", .prefix = "a", .suffix = "b"},
       "prefixSuffix",
       "constrained"},
      {"top", {.kind = "top"}, "top", "top"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reduced_value_domain_kind_from_facts(c.facts), c.reduced_kind);
    // The derivation record reports the kind too, and it has to agree with the direct function,
    // including the "none" for unknown facts.
    EXPECT_EQ(reduced_class_value_derivation_from_facts(c.facts).reduced_kind, c.reduced_kind);
    EXPECT_EQ(expression_value_domain_kind_from_facts(c.facts), c.expression_kind);
  }
}

TEST(ExternalUtf16CodeUnitMinLengthLowerBound, CountsTheAffixesAndAThirdOfTheBytesBeyond) {
  struct Case {
    std::string_view name;
    std::string json;
    std::optional<uint64_t> expected;
  };
  // Four bytes but two UTF-16 units, which keeps the two ways of counting apart in the rows that
  // use it.
  const std::string face = "\U0001F600";
  // A UTF-16 unit stands for at most three UTF-8 bytes, so bytes beyond the affixes guarantee a
  // third as many units, rounded up. For "ab", "cd" and 10 that is 4 + 6 / 3 = 6. With the faces,
  // the affixes share the "a" and take 9 bytes but 5 units; 20 leaves 11 bytes beyond, which add
  // 4, so 9. For a composite the missing must-characters count along with the affixes: "btn-" and
  // "x" make 5, and a minimum of 11 adds 2.
  const Case cases[] = {
      {"prefixSuffix, a minimum beyond the affixes",
       R"({"kind":"prefixSuffix","prefix":"ab","suffix":"cd","minLength":10})", 6},
      {"prefixSuffix, a minimum below the affixes",
       R"({"kind":"prefixSuffix","prefix":"ab","suffix":"cd","minLength":3})", 4},
      {"prefixSuffix, overlapping affixes",
       R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":6})", 6},
      {"prefixSuffix, overlapping affixes and three bytes beyond",
       R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":9})", 7},
      {"prefixSuffix, supplementary characters",
       R"({"kind":"prefixSuffix","prefix":")" + face + R"(a","suffix":"a)" + face +
           R"(","minLength":20})",
       9},
      // The bound grows, but never wraps.
      {"prefixSuffix, the largest minimum",
       R"({"kind":"prefixSuffix","prefix":"ab","suffix":"cd","minLength":18446744073709551615})",
       6148914691236517208},
      {"composite, a must-character the prefix lacks",
       R"({"kind":"composite","prefix":"btn-","minLength":5,"mustChars":"-bntx","mayChars":"-bntx"})",
       5},
      {"composite, a minimum beyond",
       R"({"kind":"composite","prefix":"btn-","minLength":11,"mustChars":"-bntx",)"
       R"("mayChars":"-bntx"})",
       7},
      {"composite, overlapping affixes holding every must-character",
       R"({"kind":"composite","prefix":"ab","suffix":"ba","minLength":3,"mustChars":"ab",)"
       R"("mayChars":"ab"})",
       3},
      {"composite, a missing character of two code units",
       R"({"kind":"composite","suffix":"x","mustChars":")" + face + R"(x","mayChars":""})", 3},
      {"composite, a minimum below what the constraints force",
       R"({"kind":"composite","prefix":"ab","suffix":"cd","minLength":1,"mustChars":"",)"
       R"("mayChars":""})",
       4},
      {"composite, no affix", R"({"kind":"composite","mustChars":"ab","mayChars":"ab"})", 2},
      {"prefix", R"({"kind":"prefix","prefix":"btn-"})", std::nullopt},
      {"charInclusion", R"({"kind":"charInclusion","mustChars":"ab","mayChars":"ab"})",
       std::nullopt},
      {"exact", R"({"kind":"exact","value":"btn"})", std::nullopt},
      {"top", R"({"kind":"top"})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reading from JSON keeps minimums that the constructors would raise, such as 3 for "ab" and
    // "cd". The bound must then still be the 4 units that the affixes force.
    EXPECT_EQ(external_utf16_code_unit_min_length_lower_bound(value_of(c.json)), c.expected);
  }
}

TEST(ExternalStringTypeFactsFromAbstractClassValue, StatesEachKindAsFacts) {
  struct Case {
    std::string_view name;
    Value value;
    Facts expected;
  };
  // Bottom becomes finiteSet facts with an empty list, because exact facts with an empty list
  // would read back as top. An automaton is listed if its strings are few enough; with a cycle or
  // 1024 strings it becomes top, which is wider but still includes them. Byte minimums turn into
  // units, so 9 bytes around "btn-" and "-lg" become 6 + 1 = 7. Provenance tags have no place in
  // facts and are dropped. For charInclusion the refusal of other characters is stated as false
  // and not left unset.
  const Case cases[] = {
      {"bottom", value_of(BOTTOM), {.kind = "finiteSet", .values = Texts{}}},
      {"exact",
       value_of(R"({"kind":"exact","value":"btn"})"),
       {.kind = "exact", .values = Texts{"btn"}}},
      {"finiteSet in stored order",
       value_of(R"({"kind":"finiteSet","values":["b","a"]})"),
       {.kind = "finiteSet", .values = Texts{"b", "a"}}},
      {"automaton of nine strings",
       automaton::automaton_class_value_from_values(numbered("c", 9),
                                                    Provenance::FiniteSetWideningAutomaton),
       {.kind = "finiteSet", .values = numbered("c", 9)}},
      {"automaton of the empty string",
       layered_automaton(0),
       {.kind = "finiteSet", .values = Texts{""}}},
      {"automaton accepting nothing",
       value_of(R"({"kind":"automaton","automaton":{"stateCount":1,"startState":0,)"
                R"("acceptStates":[],"transitions":[]}})"),
       {.kind = "finiteSet", .values = Texts{}}},
      // Finite facts without literals would read back as bottom.
      {"automaton past the operand wall", layered_automaton(10), {.kind = "top"}},
      {"cyclic automaton",
       value_of(R"({"kind":"automaton","automaton":{"stateCount":2,"startState":0,)"
                R"("acceptStates":[0],"transitions":[{"from":0,"symbol":"a","to":1},)"
                R"({"from":1,"symbol":"b","to":0}]}})"),
       {.kind = "top"}},
      {"prefix",
       value_of(R"({"kind":"prefix","prefix":"btn-","provenance":"prefixJoinLcp"})"),
       {.kind = "constrained", .constraint_kind = "prefix", .prefix = "btn-"}},
      {"suffix",
       value_of(R"({"kind":"suffix","suffix":"-lg"})"),
       {.kind = "constrained", .constraint_kind = "suffix", .suffix = "-lg"}},
      {"prefixSuffix",
       value_of(R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":9})"),
       {.kind = "constrained",
        .constraint_kind = "prefixSuffix",
        .prefix = "btn-",
        .suffix = "-lg",
        .min_len = 7}},
      {"charInclusion",
       value_of(R"({"kind":"charInclusion","mustChars":"a","mayChars":"ab"})"),
       {.kind = "constrained",
        .constraint_kind = "charInclusion",
        .char_must = "a",
        .char_may = "ab",
        .may_include_other_chars = false}},
      {"composite with a suffix only",
       value_of(R"({"kind":"composite","suffix":"-lg","minLength":4,"mustChars":"-glx",)"
                R"("mayChars":"-glx","mayIncludeOtherChars":true})"),
       {.kind = "constrained",
        .constraint_kind = "composite",
        .suffix = "-lg",
        .min_len = 4,
        .char_must = "-glx",
        .char_may = "-glx",
        .may_include_other_chars = true}},
      {"top", value_of(R"({"kind":"top","provenance":"joinUnrepresentable"})"), {.kind = "top"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole record is compared, so a field that a row does not name has to be unset. A prefix
    // value, for example, must not state a minimum length.
    EXPECT_EQ(external_string_type_facts_from_abstract_class_value(c.value), c.expected);
  }
}

// Facts stated from a value describe at least its strings: read back, they
// give a value that includes it, and the same value where the facts lose
// nothing.
TEST(ExternalStringTypeFactsFromAbstractClassValue, ReadsBackToAValueThatIncludesIt) {
  struct Case {
    std::string_view name;
    Value value;
    bool is_same;  // read back as the value itself, tags aside
  };
  // Goes through the constructor so that the value is in normal form. Reading back uses the
  // constructors as well, and sets without the affix characters would not compare as the same
  // value.
  const auto composite = [](Value::Composite constraints) {
    return domain::composite_class_value(std::move(constraints));
  };
  // A minimum survives if the affixes alone force it. The two faces take 8 bytes, are stated as 4
  // units and are raised to 8 again on reading. A minimum of 9 for "btn-" and "-lg" is stated as 7
  // and stays 7, so shorter strings are let in. For the composite the constraints force 5, and the
  // 4 bytes beyond count 2 units, so 9 comes back as 7.
  const Case cases[] = {
      {"bottom", Value{}, true},
      {"exact", value_of(R"({"kind":"exact","value":"btn"})"), true},
      {"finiteSet", value_of(R"({"kind":"finiteSet","values":["a","b"]})"), true},
      {"automaton",
       automaton::automaton_class_value_from_values(numbered("c", 9),
                                                    Provenance::FiniteSetWideningAutomaton),
       true},
      {"automaton past the operand wall", layered_automaton(10), false},
      {"prefix", value_of(R"({"kind":"prefix","prefix":"btn-"})"), true},
      {"suffix", value_of(R"({"kind":"suffix","suffix":"-lg"})"), true},
      {"prefixSuffix at its affixes",
       domain::prefix_suffix_class_value("btn-", "-lg", std::nullopt, std::nullopt), true},
      // A minimum in bytes comes back as the code units it guarantees.
      {"prefixSuffix beyond its affixes",
       domain::prefix_suffix_class_value("btn-", "-lg", 9, std::nullopt), false},
      {"prefixSuffix of supplementary characters",
       domain::prefix_suffix_class_value("\U0001F600", "\U0001F601", std::nullopt, std::nullopt),
       true},
      {"charInclusion, other characters refused",
       domain::char_inclusion_class_value("a", "bc", std::nullopt, false), true},
      {"charInclusion, other characters allowed",
       domain::char_inclusion_class_value("a", "", std::nullopt, true), true},
      {"composite",
       composite({.prefix = "btn-", .must_chars = "x", .may_include_other_chars = true}), true},
      {"composite with affixes and a minimum",
       composite({.prefix = "ab", .suffix = "ba", .min_length = 9, .must_chars = "c"}), false},
      {"top", value_of(UNCONSTRAINED), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Facts facts = external_string_type_facts_from_abstract_class_value(c.value);
    // Uses the full reduction and not just the base value, so a stray constraint detail or literal
    // in the stated facts would narrow the result and show up in the check below.
    const Value back = reduced_abstract_class_value_from_facts(facts);
    // This direction has to hold for each row: a string the value allows must not be lost on the
    // way through facts. A wider result is accepted, since facts cannot express every minimum or
    // automaton.
    EXPECT_TRUE(algebra::abstract_class_value_is_subset(c.value, back))
        << compact_json(c.value) << " read back as " << compact_json(back);
    // Inclusion the other way as well means that both values allow the same strings. Kinds are
    // compared in addition, and tags are left aside because facts do not carry them. A row marked
    // false skips this part; it is not required to be wider.
    if (c.is_same) {
      EXPECT_EQ(class_value_kind(back), class_value_kind(c.value));
      EXPECT_TRUE(algebra::abstract_class_value_is_subset(back, c.value)) << compact_json(back);
    }
  }
}

}  // namespace
}  // namespace zavel_abstract_value::facts
