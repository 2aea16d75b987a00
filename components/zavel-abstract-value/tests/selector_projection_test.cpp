/*
 * Checks how an abstract class value picks selectors from a list and how sure the resulting
 * projection is. Values come mostly from JSON, with two automata built in code, and go either
 * through the full projection or through its parts: the string test, the selector search and the
 * certainty rule. Two ways of comparing run through the tables: exact and finite set values match
 * by decoded name, the other kinds by the selector text as written. Certainty is then derived from
 * the value and the number of selectors resolved.
 */
#include "zavel-abstract-value/src/selector_projection.hpp"

#include "zavel-abstract-value/src/automaton.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zavel_abstract_value;
using namespace zavel_abstract_value::selector_projection;
using Certainty = SelectorProjectionCertaintyV0;
using Texts = std::vector<std::string>;

AbstractClassValueV0 value_from_json(std::string_view json) {
  auto value = read_abstract_class_value(json);
  EXPECT_TRUE(value) << json << ": " << (value ? "" : value.error());
  // A read failure is recorded but does not stop the test; the default value merely lets the
  // caller carry on, so later mismatches in that row may follow from the bad JSON.
  return value ? *value : AbstractClassValueV0{};
}

// x0 to x8: nine strings, so an automaton of three states.
AbstractClassValueV0 nine_strings() {
  const Texts values = {"x0", "x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8"};
  AbstractClassValueV0 value = automaton::automaton_class_value_from_values(values, std::nullopt);
  // The tests below count on nine values being enough to give an automaton. Were a finite set
  // returned instead, they would exercise decoded-name matching and byte-order results.
  EXPECT_EQ(class_value_kind(value), AbstractClassValueKind::Automaton);
  return value;
}

// A well-formed automaton spelling "€" (E2 82 AC) one stray byte per
// transition: joined, its symbols make a text whose walk reads one character.
AbstractClassValueV0 euro_in_stray_bytes() {
  // States 0 to 3 form a single chain and only state 3 accepts, so none of the three bytes is
  // accepted on its own.
  return {.shape = AbstractClassValueV0::Automaton{
              .automaton = {.state_count = 4,
                            .accept_states = {3},
                            .transitions = {{.from = 0, .symbol = "\xE2", .to = 1},
                                            {.from = 1, .symbol = "\x82", .to = 2},
                                            {.from = 2, .symbol = "\xAC", .to = 3}}}}};
}

// Accepts "", "a", "aa", …: a cycle no constructor would build.
constexpr std::string_view CYCLIC_AUTOMATON =
    R"({"kind":"automaton","automaton":{"stateCount":1,"startState":0,"acceptStates":[0],)"
    R"("transitions":[{"from":0,"symbol":"a","to":0}]}})";

// The order of the expected selectors is part of the check: finite sets give byte order, the other
// kinds keep the order and the repeats of the input list.
struct ProjectionCase {
  std::string_view value;  // the class value as JSON
  Texts selectors;
  Texts resolved;
  Certainty certainty;
};

void check_projections(const std::vector<ProjectionCase>& cases) {
  for (const ProjectionCase& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " over " + testing::PrintToString(c.selectors));
    const SelectorProjectionV0 projection =
        project_abstract_value_selectors(value_from_json(c.value), c.selectors);
    EXPECT_EQ(projection.selectors, c.resolved);
    // Certainties are compared by name so that a failure prints a readable word instead of a raw
    // enum value.
    EXPECT_EQ(selector_projection_certainty_name(projection.certainty),
              selector_projection_certainty_name(c.certainty));
  }
}

TEST(SelectorProjection, ExactAndFiniteSetValuesFindSelectorsByTheirDecodedName) {
  // In the raw literals the doubled backslash is a JSON escape, in the plain ones a C++ escape;
  // both end up as one backslash. The selector a\3a b decodes to "a:b", since 3a is the hex code
  // of the colon and the blank ends the escape. For the set "b", "a", resolving both texts is
  // Exact, one of them Inferred and none Possible.
  check_projections({
      // Both spellings of one class are found, each as written; two selectors
      // for one name leave it open which one is meant.
      {R"({"kind":"exact","value":"a\\:b"})",
       {"a:b", "c", "a\\:b"},
       {"a:b", "a\\:b"},
       Certainty::Possible},
      {R"({"kind":"exact","value":"a:b"})", {"a\\3a b", "c"}, {"a\\3a b"}, Certainty::Exact},
      {R"({"kind":"exact","value":"btn"})",
       {"btn", "x", "btn"},
       {"btn", "btn"},
       Certainty::Possible},
      {R"({"kind":"exact","value":"btn"})", {"x", "btn"}, {"btn"}, Certainty::Exact},
      {R"({"kind":"exact","value":"btn"})", {"x"}, {}, Certainty::Possible},
      // A finite set gives each text once, in byte order.
      {R"({"kind":"finiteSet","values":["b","a"]})", {"b", "a", "b"}, {"a", "b"}, Certainty::Exact},
      {R"({"kind":"finiteSet","values":["b","a"]})", {"a"}, {"a"}, Certainty::Inferred},
      {R"({"kind":"finiteSet","values":["b","a"]})", {"c"}, {}, Certainty::Possible},
      {R"({"kind":"finiteSet","values":["c","a\\:b"]})",
       {"d", "c", "a:b"},
       {"a:b", "c"},
       Certainty::Exact},
      {R"({"kind":"finiteSet","values":[]})", {"a"}, {}, Certainty::Possible},
  });
}

TEST(SelectorProjection, OtherKindsTestSelectorsAsWritten) {
  // Prefix and suffix may overlap: "btn-lg" has 6 bytes, although "btn-" and "-lg" add up to 7,
  // because they share the hyphen, and the minimum length of 6 admits it. For must and may sets
  // "ab", "aa" fails for lack of "b" and "abc" because "c" is not allowed. The cyclic automaton
  // resolves two selectors but stays Possible, as its language has no end.
  check_projections({
      {R"({"kind":"top"})", {"b", "a", "b"}, {"b", "a", "b"}, Certainty::Possible},
      {R"({"kind":"bottom"})", {"b", "a"}, {}, Certainty::Possible},
      {R"({"kind":"prefix","prefix":"btn-"})",
       {"btn-lg", "btn", "x-btn-y", "btn-lg"},
       {"btn-lg", "btn-lg"},
       Certainty::Inferred},
      {R"({"kind":"prefix","prefix":"btn-"})", {"card"}, {}, Certainty::Possible},
      // No decoding: the escaped spelling is another text.
      {R"({"kind":"prefix","prefix":"a:"})", {"a\\:b", "a:b"}, {"a:b"}, Certainty::Inferred},
      {R"({"kind":"suffix","suffix":"-lg"})",
       {"btn-lg", "lg", "col-lg-2"},
       {"btn-lg"},
       Certainty::Inferred},
      {R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":6})",
       {"btn-lg", "btn-", "btn-x-lg", "x-lg"},
       {"btn-lg", "btn-x-lg"},
       Certainty::Inferred},
      {R"({"kind":"charInclusion","mustChars":"ab","mayChars":"ab"})",
       {"abba", "abc", "aa", "ba"},
       {"abba", "ba"},
       Certainty::Inferred},
      {R"({"kind":"composite","prefix":"a","minLength":2,"mustChars":"ab","mayChars":"ab"})",
       {"ab", "abba", "a", "abc", "ba"},
       {"ab", "abba"},
       Certainty::Inferred},
      {CYCLIC_AUTOMATON, {"a", "b", "aa", "ab"}, {"a", "aa"}, Certainty::Possible},
  });
}

TEST(SelectorProjection, AutomatonCountsAsTheFiniteSetOfItsLanguage) {
  const AbstractClassValueV0 value = nine_strings();
  const Texts all = {"x8", "x7", "x6", "x5", "x4", "x3", "x2", "x1", "x0"};
  struct Case {
    Texts selectors;
    Texts resolved;
    Certainty certainty;
  };
  // Unlike a finite set, the automaton returns matches in selector order, so the reversed list
  // comes back reversed. In the second row the repeated "x0" counts twice, making 3 resolved
  // against 9 strings and hence Inferred.
  const Case cases[] = {
      {all, all, Certainty::Exact},
      {{"x0", "x9", "x", "x8", "x0"}, {"x0", "x8", "x0"}, Certainty::Inferred},
      {{"x9", "y0"}, {}, Certainty::Possible},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.selectors));
    const SelectorProjectionV0 projection = project_abstract_value_selectors(value, c.selectors);
    EXPECT_EQ(projection.selectors, c.resolved);
    EXPECT_EQ(projection.certainty, c.certainty);
  }
}

// Resolution of the kinds that test texts as written must be exactly the
// string test applied to each selector, whatever shortcut it takes.
TEST(SelectorProjection, RawTextKindsResolveWhatTheStringTestAdmits) {
  // Chosen to catch shortcuts: a repeat, a bare prefix "x", an overlong "x80", the whole euro
  // character beside its first byte, two spellings of one name, and the empty string, which the
  // cyclic automaton accepts.
  const Texts selectors = {"x0", "x0",     "x8",    "x",   "x80", "\xE2\x82\xAC", "\xE2", "a",
                           "aa", "btn-lg", "a\\:b", "a:b", ""};
  const std::vector<AbstractClassValueV0> values = {
      nine_strings(),
      euro_in_stray_bytes(),
      value_from_json(CYCLIC_AUTOMATON),
      value_from_json(R"({"kind":"prefix","prefix":"x"})"),
      value_from_json(R"({"kind":"charInclusion","mustChars":"a","mayChars":"a"})"),
      value_from_json(R"({"kind":"composite","suffix":"b","mustChars":":b","mayChars":"",)"
                      R"("mayIncludeOtherChars":true})"),
  };
  for (const AbstractClassValueV0& value : values) {
    SCOPED_TRACE(class_value_kind_label(value));
    // Built by testing the selectors one at a time in list order, so the comparison below also
    // fails on a lost repeat or a changed order.
    Texts admitted;
    for (const std::string& selector : selectors) {
      if (abstract_value_matches_string(value, selector)) admitted.push_back(selector);
    }
    EXPECT_EQ(resolve_abstract_value_selectors(value, selectors), admitted);
  }
  // The stray bytes list "€" among the automaton's strings, yet the walk
  // reads it as one character that no transition carries.
  EXPECT_EQ(resolve_abstract_value_selectors(euro_in_stray_bytes(), selectors), Texts{});
}

TEST(SelectorProjection, StringTestComparesRawBytes) {
  struct Case {
    std::string_view value;
    std::string_view text;
    bool matches;
  };
  // The affixes may overlap here too: "aba" satisfies "ab" and "ba" at the minimum of 3, while
  // "abba" has 4 bytes and misses a minimum of 5. With other characters allowed, "xbx" needs
  // nothing but its "b". Even an exact value is not decoded in this test, so "a:b" does not match
  // its escaped spelling, although the projection would find that selector.
  const Case cases[] = {
      {R"({"kind":"exact","value":"a:b"})", "a:b", true},
      {R"({"kind":"exact","value":"a:b"})", "a\\:b", false},
      {R"({"kind":"finiteSet","values":["a","b"]})", "b", true},
      {R"({"kind":"finiteSet","values":["a","b"]})", "c", false},
      {R"({"kind":"bottom"})", "", false},
      {R"({"kind":"top"})", "anything", true},
      {R"({"kind":"prefix","prefix":"btn-"})", "btn-x", true},
      {R"({"kind":"prefix","prefix":"btn-"})", "btn", false},
      {R"({"kind":"suffix","suffix":"-lg"})", "a-lg", true},
      {R"({"kind":"prefixSuffix","prefix":"ab","suffix":"ba","minLength":3})", "aba", true},
      {R"({"kind":"prefixSuffix","prefix":"ab","suffix":"ba","minLength":5})", "abba", false},
      {R"({"kind":"charInclusion","mustChars":"b","mayChars":"","mayIncludeOtherChars":true})",
       "xbx", true},
      {R"({"kind":"charInclusion","mustChars":"ab","mayChars":"ab"})", "aa", false},
      {R"({"kind":"charInclusion","mustChars":"ab","mayChars":"ab"})", "abc", false},
      // A may-set read as written is not widened to the affixes' characters.
      {R"({"kind":"composite","prefix":"é","mustChars":"","mayChars":"x"})", "éx", false},
      {R"({"kind":"composite","prefix":"é","mustChars":"","mayChars":"éx"})", "éx", true},
      {CYCLIC_AUTOMATON, "aaaa", true},
      {CYCLIC_AUTOMATON, "ab", false},
      // States beyond the count are followed all the same.
      {R"({"kind":"automaton","automaton":{"stateCount":1,"startState":0,"acceptStates":[5],)"
       R"("transitions":[{"from":0,"symbol":"a","to":5}]}})",
       "a", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " ~ " + std::string(c.text));
    EXPECT_EQ(abstract_value_matches_string(value_from_json(c.value), c.text), c.matches);
  }
  // These values are built in code rather than read from JSON, so they cannot be rows of the
  // table.
  EXPECT_TRUE(abstract_value_matches_string(nine_strings(), "x5"));
  EXPECT_FALSE(abstract_value_matches_string(nine_strings(), "x9"));
}

TEST(SelectorProjection, FindSelectorsComparesCanonicalKeys) {
  // Written as CSS escapes, \61 is the letter "a" and \3a the colon, so the six selectors stand
  // for just three names: "a:b", "a", and "a" followed by U+FFFD.
  const Texts selectors = {"a:b", "\\61", "a\\3a b", "a", "a\\:b", "a\\"};
  struct Case {
    std::string_view name;
    Texts found;
  };
  // The searched name is decoded as well as the selectors, which is why the first two rows find
  // the same three. Matches come back as written and in list order. The bytes EF BF BD are U+FFFD
  // in UTF-8.
  const Case cases[] = {
      {"a\\:b", {"a:b", "a\\3a b", "a\\:b"}},
      {"a:b", {"a:b", "a\\3a b", "a\\:b"}},
      {"a", {"\\61", "a"}},
      // A backslash at the very end stands for U+FFFD.
      {"a\xEF\xBF\xBD", {"a\\"}},
      {"b", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find_selectors(selectors, c.name), c.found);
  }
}

TEST(SelectorProjection, CertaintyFollowsTheNumberResolved) {
  // The count is passed in directly, with no selectors involved, so the rule can be tried on
  // numbers apart from any resolution.
  struct Case {
    AbstractClassValueV0 value;
    std::size_t resolved_count;
    Certainty certainty;
  };
  const AbstractClassValueV0 pair = value_from_json(R"({"kind":"finiteSet","values":["a","b"]})");
  const AbstractClassValueV0 exact = value_from_json(R"({"kind":"exact","value":"a"})");
  const AbstractClassValueV0 prefix = value_from_json(R"({"kind":"prefix","prefix":"a"})");
  // Full certainty needs the count to equal the number of strings the value stands for: 1 for an
  // exact value, 2 for the pair, 9 for the automaton. Going over it differs by kind: an exact
  // value with 2 drops to Possible, the pair with 3 to Inferred. A prefix has no such number, so
  // it never gets past Inferred here, and zero resolved is Possible for all kinds in the table.
  const Case cases[] = {
      {exact, 0, Certainty::Possible},
      {exact, 1, Certainty::Exact},
      {exact, 2, Certainty::Possible},
      {pair, 0, Certainty::Possible},
      {pair, 1, Certainty::Inferred},
      {pair, 2, Certainty::Exact},
      {pair, 3, Certainty::Inferred},
      {nine_strings(), 9, Certainty::Exact},
      {nine_strings(), 4, Certainty::Inferred},
      {nine_strings(), 0, Certainty::Possible},
      // Without a listable language an automaton promises nothing.
      {value_from_json(CYCLIC_AUTOMATON), 1, Certainty::Possible},
      {prefix, 0, Certainty::Possible},
      {prefix, 3, Certainty::Inferred},
      {value_from_json(R"({"kind":"top"})"), 1, Certainty::Possible},
      {value_from_json(R"({"kind":"bottom"})"), 0, Certainty::Possible},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(class_value_kind_label(c.value)) + " resolving " +
                 std::to_string(c.resolved_count));
    EXPECT_EQ(derive_selector_projection_certainty(c.value, c.resolved_count), c.certainty);
  }
}

TEST(SelectorProjection, CertaintyNames) {
  // These words are pinned as literals because the projection tables compare names on both sides
  // and would not notice a changed spelling.
  EXPECT_EQ(selector_projection_certainty_name(Certainty::Exact), "exact");
  EXPECT_EQ(selector_projection_certainty_name(Certainty::Inferred), "inferred");
  EXPECT_EQ(selector_projection_certainty_name(Certainty::Possible), "possible");
}

}  // namespace
