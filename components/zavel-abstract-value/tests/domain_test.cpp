/*
 * Checks the building blocks of the class value domain: character sets, overlaps between a prefix
 * and a suffix, the constructors that bring values into normal form, common affixes, listing of
 * finite values and the precision given to a value. Most tests are tables whose rows run through
 * one loop, with a trace that names the failing row. Lengths are counted in bytes, but cuts are
 * made between whole UTF-8 characters, and a byte that belongs to no well-formed sequence counts
 * as a character of its own. Constructed values are compared as compact JSON, so the order of keys
 * and the absence of optional keys are checked as well.
 */
#include "zavel-abstract-value/src/domain.hpp"

#include "zavel-abstract-value/src/automaton.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_abstract_value::domain {
namespace {

using Value = AbstractClassValueV0;
using Provenance = AbstractClassValueProvenanceV0;
using Texts = std::vector<std::string>;

// Values are compared as their JSON text, which a failure prints readably.
template <class Record> std::string compact_json(const Record& record) {
  // The unqualified write_json call picks its overload by the record's type, so one helper serves
  // both class values and the domain summary.
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// "é" is two bytes; "\xC3" alone is a byte that starts no well-formed
// sequence, a character of its own.
TEST(CharSets, NormaliseTestAndIntersectByCharacter) {
  struct Case {
    std::string_view a;
    std::string_view b;
    std::string_view normalized_a;
    bool a_in_b;
    std::string_view common;
  };
  // The normal form is sorted and free of repeats, with "-" before the letters and multi-byte
  // characters after them: "ba-" becomes "-ab". The last row sets a stray "\xC3" against "é",
  // whose first byte is the same. A comparison by bytes would find it there; by characters the two
  // sets share nothing.
  const Case cases[] = {
      {"ccab", "abc", "abc", true, "abc"},
      {"", "", "", true, ""},
      {"", "x", "", true, ""},
      {"a", "", "a", false, ""},
      {"ba-", "-a", "-ab", false, "-a"},
      {"éaé", "aé", "aé", true, "aé"},
      {"a-", "é-a", "-a", true, "-a"},
      {"\U0001F600a", "a", "a\U0001F600", false, "a"},
      {"\xC3\xC3", "\xC3\xA9", "\xC3", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    EXPECT_EQ(normalize_char_set(c.a), c.normalized_a);
    EXPECT_EQ(char_set_is_subset(c.a, c.b), c.a_in_b);
    EXPECT_EQ(intersect_char_sets(c.a, c.b), c.common);
  }
}

TEST(PrefixSuffixOverlap, CutsOnlyAtCharacterBoundaries) {
  struct Case {
    std::string_view prefix;
    std::string_view suffix;
    uint64_t overlap;
  };
  // The overlap is the longest end of the prefix that also starts the suffix. For "aabaab" and
  // "aabaaab" the ends of length 6, 5 and 4 do not match, but "aab" does, which gives 3. For "é"
  // the result is 2, as the length is in bytes.
  const Case cases[] = {
      {"btn-", "-lg", 1},
      {"abab", "abab", 4},
      {"aabaab", "aabaaab", 3},
      {"abc", "xyz", 0},
      {"", "a", 0},
      {"a", "", 0},
      {"é", "é", 2},
      {"aé", "éb", 2},
      // The last byte of the prefix starts "é" in the suffix: one byte would
      // split the character.
      {"a\xC3", "\xC3\xA9", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + " / " + std::string(c.suffix));
    EXPECT_EQ(prefix_suffix_overlap_len(c.prefix, c.suffix), c.overlap);
  }
  // The shortest text with both affixes lets them share the overlap: 4 + 3 - 1 = 6, as in
  // "btn-lg".
  EXPECT_EQ(prefix_suffix_min_length("btn-", "-lg"), 6);
  const std::string long_run(200000, 'a');
  // In a run of one letter every shorter length matches as well, so the whole prefix of 200000
  // bytes has to win over the shorter candidates.
  EXPECT_EQ(prefix_suffix_overlap_len(long_run, long_run + "b"), long_run.size());
}

TEST(PrefixSuffixOverlap, AgreesWithTryingEveryLength) {
  // The slow definition: the longest byte length that ends the prefix, starts
  // the suffix and cuts neither text inside a character, where decoding from
  // the start decides what a character is.
  const auto is_cut_between_characters = [](std::string_view text, std::size_t at) {
    // Steps from character to character until the cut is reached or passed. For "é" and a cut at 1
    // the position jumps from 0 to 2, so the comparison below fails; a cut at 0 or at the end of
    // the text passes. The loop relies on decode giving a length of at least one.
    std::size_t position = 0;
    while (position < at) position += zavel_syntax::utf8::decode(text, position).length;
    return position == at;
  };
  const auto by_trying = [&](std::string_view prefix, std::string_view suffix) -> uint64_t {
    // Lengths are tried from the longest down, so the first hit is the answer, and the shorter
    // text limits where to start. Length 0 is not tried, because it is the result when nothing
    // else fits.
    for (std::size_t length = std::min(prefix.size(), suffix.size()); length > 0; --length) {
      if (prefix.substr(prefix.size() - length) == suffix.substr(0, length) &&
          is_cut_between_characters(prefix, prefix.size() - length) &&
          is_cut_between_characters(suffix, length)) {
        return length;
      }
    }
    return 0;
  };
  // The last two pieces are the two bytes of "é". When they land side by side they join into that
  // character, and apart they stay stray bytes, so the random texts include cuts that match by
  // bytes yet split a character.
  const std::string_view pieces[] = {"a", "b", "é", "\xC3", "\xA9"};
  // A fixed seed makes the same texts come up in each run, so a failing round can be repeated.
  // Changing the pieces or the order of the draws changes the texts that follow.
  std::mt19937 random(7);
  const auto random_text = [&] {
    std::string text;
    // Draws the number of pieces once, from 0 to 6, so empty texts occur too.
    for (std::size_t i = random() % 7; i > 0; --i) text += pieces[random() % std::size(pieces)];
    return text;
  };
  for (int round = 0; round < 3000; ++round) {
    const std::string prefix = random_text();
    const std::string suffix = random_text();
    SCOPED_TRACE(prefix + " / " + suffix);
    ASSERT_EQ(prefix_suffix_overlap_len(prefix, suffix), by_trying(prefix, suffix));
  }
}

TEST(PrefixSuffixClassValue, NormalisesTheMinimumAndDegradesEmptySides) {
  struct Case {
    std::string prefix;
    std::string suffix;
    std::optional<uint64_t> min_length;
    std::optional<Provenance> provenance;
    std::string_view json;
  };
  // A minimum below what the affixes force is raised, 4 to 6 for "btn-" and "-lg", while 9 is
  // kept. If one side is empty the value becomes a plain prefix or suffix, which has no minimum,
  // so the 10 is lost, but the given provenance stays. With both sides empty nothing is
  // constrained, and the result is top with its own tag in place of the given one.
  const Case cases[] = {
      {"btn-", "-lg", std::nullopt, std::nullopt,
       R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":6})"},
      {"btn-", "-lg", 4, std::nullopt,
       R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":6})"},
      {"btn-", "-lg", 9, Provenance::PrefixSuffixJoin,
       R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":9,)"
       R"("provenance":"prefixSuffixJoin"})"},
      {"", "", 3, Provenance::FiniteSetWideningChars,
       R"({"kind":"top","provenance":"unconstrainedInput"})"},
      {"x", "", 10, std::nullopt, R"({"kind":"prefix","prefix":"x"})"},
      {"", "-lg", 10, Provenance::SuffixJoinLcs,
       R"({"kind":"suffix","suffix":"-lg","provenance":"suffixJoinLcs"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(
        compact_json(prefix_suffix_class_value(c.prefix, c.suffix, c.min_length, c.provenance)),
        c.json);
  }
}

TEST(CharInclusionClassValue, NormalisesSetsAndRecognisesTopAndBottom) {
  struct Case {
    std::string_view must;
    std::string_view may;
    bool others;
    std::string_view json;
  };
  // Required characters are allowed too, so must "ba" and may "c" give may "abc". Requiring
  // nothing while allowing other characters says nothing, hence top, and the listed "x" is
  // dropped. Requiring nothing and allowing nothing gives bottom.
  const Case cases[] = {
      {"ba", "c", false, R"({"kind":"charInclusion","mustChars":"ab","mayChars":"abc"})"},
      {"", "", false, R"({"kind":"bottom"})"},
      {"", "x", true, R"({"kind":"top","provenance":"unconstrainedInput"})"},
      {"", "yx", false, R"({"kind":"charInclusion","mustChars":"","mayChars":"xy"})"},
      {"aa", "", true,
       R"({"kind":"charInclusion","mustChars":"a","mayChars":"a","mayIncludeOtherChars":true})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(compact_json(char_inclusion_class_value(c.must, c.may, std::nullopt, c.others)),
              c.json);
  }
  EXPECT_EQ(
      compact_json(char_inclusion_class_value("a", "", Provenance::CompositeJoin, false)),
      R"({"kind":"charInclusion","mustChars":"a","mayChars":"a","provenance":"compositeJoin"})");
}

TEST(CompositeClassValue, FoldsAffixCharactersIntoTheSetsAndTheMinimum) {
  struct Case {
    Value::Composite constraints;
    std::string_view json;
  };
  // The affix characters count as required and as allowed. With prefix "btn-" and must "x", the
  // sets become "-bntx" and the minimum is 4 bytes plus 1 for the missing "x", so 5. Without
  // affixes the value falls back to charInclusion or top and the given minimum is dropped. Empty
  // sets with no affix give top here, unlike char_inclusion_class_value, which gives bottom.
  const Case cases[] = {
      {{.prefix = "btn-", .must_chars = "x"},
       R"({"kind":"composite","prefix":"btn-","minLength":5,"mustChars":"-bntx",)"
       R"("mayChars":"-bntx"})"},
      {{.prefix = "btn-", .min_length = 9, .must_chars = "x", .may_chars = "yz"},
       R"({"kind":"composite","prefix":"btn-","minLength":9,"mustChars":"-bntx",)"
       R"("mayChars":"-bntxyz"})"},
      {{.prefix = "ab", .suffix = "ba", .min_length = 1, .may_include_other_chars = true},
       R"({"kind":"composite","prefix":"ab","suffix":"ba","minLength":3,"mustChars":"ab",)"
       R"("mayChars":"ab","mayIncludeOtherChars":true})"},
      {{.prefix = "", .suffix = "-lg", .provenance = Provenance::CompositeConcat},
       R"({"kind":"composite","suffix":"-lg","minLength":3,"mustChars":"-gl","mayChars":"-gl",)"
       R"("provenance":"compositeConcat"})"},
      {{.must_chars = "a", .may_chars = "b"},
       R"({"kind":"charInclusion","mustChars":"a","mayChars":"ab"})"},
      {{.prefix = "",
        .suffix = "",
        .min_length = 4,
        .may_include_other_chars = true,
        .provenance = Provenance::CompositeJoin},
       R"({"kind":"top","provenance":"unconstrainedInput"})"},
      {{.may_chars = ""}, R"({"kind":"top","provenance":"unconstrainedInput"})"},
      {{.may_chars = "b"}, R"({"kind":"charInclusion","mustChars":"","mayChars":"b"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(compact_json(composite_class_value(c.constraints)), c.json);
  }
}

TEST(CompositeMinLength, CreditsTheOverlapOnlyWhenNoCharacterIsMissing) {
  struct Case {
    std::string_view prefix;
    std::string_view suffix;
    std::string_view must;
    uint64_t min_length;
  };
  // "ab" and "ba" can share the "a", so "aba" meets both in 3 bytes. Once "c" is required that
  // text no longer serves: the shortest is like "abcba", 2 + 2 + 1 = 5. Missing characters count
  // once each and by their bytes, so "xx" adds 1 and "é" adds 2.
  const Case cases[] = {
      {"btn-", "", "x", 5}, {"ab", "ba", "", 3}, {"ab", "ba", "ba", 3}, {"ab", "ba", "c", 5},
      {"a", "", "é", 3},    {"a", "", "xx", 2},  {"", "", "", 0},       {"", "", "ab", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + " / " + std::string(c.suffix) + " / " +
                 std::string(c.must));
    EXPECT_EQ(composite_min_length_for_constraints(c.prefix, c.suffix, c.must), c.min_length);
  }
}

TEST(CommonAffixes, KeepWholeCharactersAndTokenBoundaries) {
  struct Case {
    Texts texts;
    std::string_view common_prefix;
    std::string_view meaningful_prefix;
    std::string_view meaningful_suffix;
  };
  // A common part is meaningful if it ends at a separator or at the end of a token. "btn" and
  // "btn-lg" keep "btn", while "btnPrimary" and "btnSecondary" share "btn" only inside a token and
  // keep nothing. In the same way "btn-primary" and "btn-secondary" share the tail "ary", which
  // has no separator to fall back to.
  const Case cases[] = {
      {{}, "", "", ""},
      {{"btn"}, "btn", "btn", "btn"},
      {{"btn-primary", "btn-secondary"}, "btn-", "btn-", ""},
      {{"btn", "btn-lg"}, "btn", "btn", ""},
      {{"btnPrimary", "btnSecondary"}, "btn", "", ""},
      {{"primary-btn", "secondary-btn"}, "", "", "-btn"},
      {{"btn", "lg_btn"}, "", "", "btn"},
      {{"xbtn", "ybtn"}, "", "", ""},
      {{"a-b", "a-c", "x"}, "", "", ""},
      {{"a_x", "a_y", "a_"}, "a_", "a_", ""},
      // Cut inside a token, the common part falls back to its last (or, for
      // a suffix, first) separator.
      {{"ab-cd", "ab-ce"}, "ab-c", "ab-", ""},
      {{"pa-b", "qa-b"}, "", "", "-b"},
      {{"btn-lg_x", "btn-lg_y"}, "btn-lg_", "btn-lg_", ""},
      // "é" and "è" share their first byte, which is no whole character.
      {{"é-a", "è-a"}, "", "", "-a"},
      {{"a-é", "b-è"}, "", "", ""},
  };
  for (const Case& c : cases) {
    // The first row has no texts, and calling front() on an empty vector is undefined, so it gets
    // a label of its own.
    SCOPED_TRACE(c.texts.empty() ? std::string("(none)") : c.texts.front());
    EXPECT_EQ(longest_common_prefix(c.texts), c.common_prefix);
    EXPECT_EQ(meaningful_longest_common_prefix(c.texts), c.meaningful_prefix);
    EXPECT_EQ(meaningful_longest_common_suffix(c.texts), c.meaningful_suffix);
  }
}

TEST(CommonAffixes, CutBytesThatAreNoCharacterAsTheFirstTextDoes) {
  // "\xA9" alone is a character of its own, but inside "é" it is not: a
  // common tail of one byte would split the second text's "é".
  EXPECT_EQ(meaningful_longest_common_suffix(Texts{"x-\xA9", "x-\xC3\xA9"}), "");
  EXPECT_EQ(longest_common_prefix(Texts{"\xC3", "\xC3\xA9"}), "");
  // Here the stray bytes are characters of their own in both texts, so nothing is split and they
  // stay in the prefix.
  EXPECT_EQ(longest_common_prefix(Texts{"a\xC3\xC3", "a\xC3\xC3"}), "a\xC3\xC3");
}

TEST(EnumerateFiniteClassValues, ListsOnlyTheExplicitFiniteKinds) {
  using Listed = std::optional<Texts>;
  // A default-made Value is bottom. It gives a list that is present but empty, meaning no strings,
  // whereas nullopt below means that the strings are not listed.
  EXPECT_EQ(enumerate_finite_class_values(Value{}), Listed(Texts{}));
  EXPECT_EQ(enumerate_finite_class_values(Value{Value::Exact{.value = "a"}}), Listed({"a"}));
  EXPECT_EQ(enumerate_finite_class_values(Value{Value::FiniteSet{.values = {"b", "a"}}}),
            Listed({"b", "a"}));
  // Nine strings are one more than the maxFiniteClassValues of 8 in the domain summary, so an
  // automaton is built. It accepts finitely many strings, yet this function does not list them.
  const Value automaton = automaton::automaton_class_value_from_values(
      Texts{"x0", "x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8"}, std::nullopt);
  ASSERT_EQ(class_value_kind(automaton), AbstractClassValueKind::Automaton);
  EXPECT_EQ(enumerate_finite_class_values(automaton), std::nullopt);
  EXPECT_EQ(enumerate_finite_class_values(Value{Value::Prefix{.prefix = "a"}}), std::nullopt);
  EXPECT_EQ(enumerate_finite_class_values(Value{Value::Top{}}), std::nullopt);
}

TEST(FactPrecision, TrustsOnlyVouchedForWellFormedAutomata) {
  const Value built = automaton::automaton_class_value_from_values(
      Texts{"x0", "x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8"}, std::nullopt);
  ASSERT_EQ(class_value_kind(built), AbstractClassValueKind::Automaton);
  // Changes a copy, so that one built automaton can serve the rows below without one row affecting
  // another. The changes that reach into precision_witness need the built value to have one.
  const auto with_automaton = [&built](auto change) {
    Value value = built;
    change(std::get<Value::Automaton>(value.shape));
    return value;
  };
  struct Case {
    std::string_view name;
    Value value;
    FactPrecision precision;
  };
  // Bottom and exact count as exact, while a finite set or an untouched built automaton is
  // conservative. Each altered automaton differs from the built one in a single respect. The cycle
  // row leaves the witness as it was, so the witness alone is not enough and the shape of the
  // automaton is examined too.
  const Case cases[] = {
      {"bottom", Value{}, FactPrecision::Exact},
      {"exact", Value{Value::Exact{.value = "a"}}, FactPrecision::Exact},
      {"finiteSet", Value{Value::FiniteSet{.values = {"a", "b"}}}, FactPrecision::Conservative},
      {"built automaton", built, FactPrecision::Conservative},
      {"authority digest",
       with_automaton([](Value::Automaton& a) { a.precision_witness->authority_digest = "d"; }),
       FactPrecision::Heuristic},
      {"no witness", with_automaton([](Value::Automaton& a) { a.precision_witness.reset(); }),
       FactPrecision::Heuristic},
      {"other basis", with_automaton([](Value::Automaton& a) {
         a.precision_witness->basis = ZavelAbstractValuePrecisionBasisV0::ClosedSetEnumeration;
       }),
       FactPrecision::Heuristic},
      {"cycle", with_automaton([](Value::Automaton& a) {
         a.automaton.transitions.push_back({.from = 2, .symbol = "y", .to = 0});
       }),
       FactPrecision::Heuristic},
      {"prefix", Value{Value::Prefix{.prefix = "a"}}, FactPrecision::Heuristic},
      {"composite", Value{Value::Composite{}}, FactPrecision::Heuristic},
      {"top", Value{Value::Top{}}, FactPrecision::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compared by name, so that a failure prints words instead of enum values.
    EXPECT_EQ(fact_precision_name(fact_precision_from_class_value(c.value)),
              fact_precision_name(c.precision));
  }
}

TEST(DomainSummary, IsTheConstantCapabilityRecord) {
  EXPECT_EQ(
      compact_json(summarize_zavel_abstract_value_domain()),
      R"({"schemaVersion":"0","product":"zavel-abstract-value.domain","domainKinds":["bottom",)"
      R"("exact","finiteSet","automaton","prefix","suffix","prefixSuffix","charInclusion",)"
      R"("composite","propertyValue","top"],"maxFiniteClassValues":8,)"
      R"("reducedProductStructureReady":true,"reducedProductAxes":["prefix","suffix",)"
      R"("charInclusion","lengthLowerBound"],"reducedProductOperations":["intersect","join",)"
      R"("concat","subset","matchesString"],"reducedProductConsumers":["selectorProjection",)"
      R"("expressionDomainFlow","semanticReachability","treeShakeClass"],)"
      R"("selectorProjectionCertainties":["exact","inferred","possible"],)"
      R"("provenanceTreeReady":true,"provenanceTreeScopes":["literal","finiteSet","constraint",)"
      R"("finiteSetWidening","reducedProduct","flowResult"],"cascadeFamilySubstrateReady":true,)"
      R"("cascadeFamilyFraming":"framingNeutralCascadeFamily",)"
      R"("cascadeFamilyClaimLevel":"researchStagedCascadeFamilySubstrate"})");
  // Compares the records in memory, while the check above covers their written form.
  EXPECT_EQ(summarize_zavel_abstract_value_domain(), summarize_zavel_abstract_value_domain());
}

}  // namespace
}  // namespace zavel_abstract_value::domain
