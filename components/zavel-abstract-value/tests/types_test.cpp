/*
 * Pins the JSON form of class values in both directions, the wording of read errors, and the names
 * and equality rules of the value shapes. Writing drops optional fields that are unset, while
 * reading accepts unknown keys and takes the contents as they are, even when they make no sense as
 * a value. Valid rows are written and read against the same literal, so the two directions cannot
 * drift apart together unnoticed.
 */
#include "zavel-abstract-value/src/types.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace zavel_abstract_value {
namespace {

using Value = AbstractClassValueV0;
using Provenance = AbstractClassValueProvenanceV0;

std::string compact_json(const Value& value) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, value);
  return writer.take_text();
}

// A default witness already means a superset direction with an acyclic exact basis, as the first
// automaton row of the next test spells out.
const ZavelAbstractValuePrecisionWitnessV0 ACYCLIC_EXACT{};

// Two states: "a" leads from the start to the accepting state.
const AbstractStringAutomatonV0 ONE_STRING_AUTOMATON{
    .state_count = 2,
    .start_state = 0,
    .accept_states = {1},
    .transitions = {{.from = 0, .symbol = "a", .to = 1}}};

TEST(ClassValueJson, WritesEachShapeAndReadsItBack) {
  struct Case {
    Value value;
    std::string_view json;
  };
  // Unset provenance, witness, digest and composite parts are left out, and mayIncludeOtherChars
  // appears only when true. The minimum length of 6 for "btn-" and "-lg" is less than 4 + 3
  // because the hyphen can be shared, as in "btn-lg". The composite minimum of 5 is the four
  // characters of "btn-" plus one for the required x. The é row shows that text beyond ASCII is
  // written as it is, not escaped.
  const Case cases[] = {
      {{Value::Bottom{}}, R"({"kind":"bottom"})"},
      {{Value::Exact{.value = "btn"}}, R"({"kind":"exact","value":"btn"})"},
      {{Value::FiniteSet{.values = {"a", "b"}}}, R"({"kind":"finiteSet","values":["a","b"]})"},
      {{Value::Automaton{.automaton = ONE_STRING_AUTOMATON,
                         .provenance = Provenance::AutomatonJoin,
                         .precision_witness = ACYCLIC_EXACT}},
       R"({"kind":"automaton","automaton":{"stateCount":2,"startState":0,"acceptStates":[1],)"
       R"("transitions":[{"from":0,"symbol":"a","to":1}]},"provenance":"automatonJoin",)"
       R"("precisionWitness":{"direction":"supersetOfProducible","basis":"acyclicExact"}})"},
      {{Value::Automaton{.automaton = ONE_STRING_AUTOMATON,
                         .precision_witness =
                             ZavelAbstractValuePrecisionWitnessV0{
                                 .basis = ZavelAbstractValuePrecisionBasisV0::SupersetProof,
                                 .authority_digest = "d1"}}},
       R"({"kind":"automaton","automaton":{"stateCount":2,"startState":0,"acceptStates":[1],)"
       R"("transitions":[{"from":0,"symbol":"a","to":1}]},"precisionWitness":)"
       R"({"direction":"supersetOfProducible","basis":"supersetProof","authorityDigest":"d1"}})"},
      {{Value::Prefix{.prefix = "btn-", .provenance = Provenance::PrefixJoinLcp}},
       R"({"kind":"prefix","prefix":"btn-","provenance":"prefixJoinLcp"})"},
      {{Value::Suffix{.suffix = "-lg"}}, R"({"kind":"suffix","suffix":"-lg"})"},
      {{Value::PrefixSuffix{.prefix = "btn-", .suffix = "-lg", .min_length = 6}},
       R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":6})"},
      {{Value::CharInclusion{.must_chars = "ab", .may_chars = "abc"}},
       R"({"kind":"charInclusion","mustChars":"ab","mayChars":"abc"})"},
      {{Value::CharInclusion{.must_chars = "a",
                             .may_chars = "a",
                             .may_include_other_chars = true,
                             .provenance = Provenance::CompositeJoin}},
       R"({"kind":"charInclusion","mustChars":"a","mayChars":"a","mayIncludeOtherChars":true,)"
       R"("provenance":"compositeJoin"})"},
      {{Value::Composite{
           .prefix = "btn-", .min_length = 5, .must_chars = "-bntx", .may_chars = "-bntx"}},
       R"({"kind":"composite","prefix":"btn-","minLength":5,"mustChars":"-bntx",)"
       R"("mayChars":"-bntx"})"},
      {{Value::Composite{.suffix = "-lg",
                         .must_chars = "-gl",
                         .may_chars = "-glé",
                         .may_include_other_chars = true,
                         .provenance = Provenance::CompositeConcat}},
       R"({"kind":"composite","suffix":"-lg","mustChars":"-gl","mayChars":"-glé",)"
       R"("mayIncludeOtherChars":true,"provenance":"compositeConcat"})"},
      {{Value::Top{}}, R"({"kind":"top"})"},
      {{Value::Top{.provenance = Provenance::AutomatonMaterializedByteLimit}},
       R"({"kind":"top","provenance":"automatonMaterializedByteLimit"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(compact_json(c.value), c.json);
    // Reads the expected literal rather than the text just written, so a mistake in the writer
    // cannot hide one in the reader.
    const auto read = read_abstract_class_value(c.json);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_TRUE(*read == c.value);
  }
}

TEST(ClassValueJson, ReadingKeepsWhatItIsGivenAndSkipsUnknownKeys) {
  struct Case {
    std::string_view json;
    Value expected;
  };
  // The rows break what an operation might take for granted: characters out of order, a required
  // character that is not among the allowed ones, repeated set members, and an automaton without
  // states whose start state is 9 and whose symbol has two characters. In the row with the note,
  // kind comes after an unknown key, so the reader cannot rely on it being first.
  const Case cases[] = {
      // Nothing is normalised: the operations must cope with such values.
      {R"({"kind":"charInclusion","mustChars":"ba","mayChars":""})",
       {Value::CharInclusion{.must_chars = "ba", .may_chars = ""}}},
      {R"({"kind":"finiteSet","values":["b","a","b"]})",
       {Value::FiniteSet{.values = {"b", "a", "b"}}}},
      {R"({"kind":"automaton","automaton":{"stateCount":0,"startState":9,"acceptStates":[9,9],)"
       R"("transitions":[{"from":5,"symbol":"ab","to":5}]}})",
       {Value::Automaton{.automaton = {.state_count = 0,
                                       .start_state = 9,
                                       .accept_states = {9, 9},
                                       .transitions = {{.from = 5, .symbol = "ab", .to = 5}}}}}},
      {R"({"note":[[[]]],"kind":"top","extra":{"kind":"bottom"}})", {Value::Top{}}},
      {R"({"kind":"composite","mustChars":"","mayChars":"","mayIncludeOtherChars":false})",
       {Value::Composite{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const auto read = read_abstract_class_value(c.json);
    ASSERT_TRUE(read.has_value()) << read.error();
    // Comparing the written text shows both values in full on a failure. It also proves that an
    // explicit mayIncludeOtherChars of false reads the same as leaving the key out, since neither
    // is written back.
    EXPECT_EQ(compact_json(*read), compact_json(c.expected));
  }
}

TEST(ClassValueJson, ReadFailuresNameTheBadKeyOrValue) {
  struct Case {
    std::string_view json;
    std::string_view message;
  };
  // Columns count from 1 and mark the last character read: the unclosed {"kind":"top" ends at 13,
  // and the number -1 is reported at its digit. Variant names are case-sensitive, so "Top" fails.
  // A null provenance is an error, not another way to leave it out. Nested failures name the whole
  // path, with array positions counted from 0, as in values[1]. When just one variant exists, the
  // message says "expected" without "one of".
  const Case cases[] = {
      {R"({"kind":"top")", "EOF while parsing an object at line 1 column 13"},
      {R"(["top"])", "invalid type: array, expected an object at line 1 column 7"},
      {R"({"value":"a"})", "missing field `kind` at line 1 column 13"},
      {R"({"kind":"Top"})",
       "kind: unknown variant `Top`, expected one of `bottom`, `exact`, `finiteSet`, `automaton`, "
       "`prefix`, `suffix`, `prefixSuffix`, `charInclusion`, `composite`, `top` at line 1 column "
       "13"},
      {R"({"kind":7})", "kind: invalid type: integer `7`, expected a string at line 1 column 9"},
      {R"({"kind":"exact"})", "missing field `value` at line 1 column 16"},
      {R"({"kind":"prefix","prefix":"a","provenance":null})",
       "provenance: invalid type: null, expected a string at line 1 column 47"},
      {R"({"kind":"prefix","prefix":"a","provenance":"widened"})",
       "provenance: unknown variant `widened`, expected one of `finiteSetWideningChars`, "
       "`finiteSetWideningComposite`, `finiteSetWideningAutomaton`, `automatonJoin`, "
       "`automatonConcat`, `prefixJoinLcp`, `suffixJoinLcs`, `prefixSuffixJoin`, `compositeJoin`, "
       "`compositeConcat`, `unconstrainedInput`, `automatonStateLimit`, `flowIterationLimit`, "
       "`missingFlowPredecessor`, `joinUnrepresentable`, `concatenationUnrepresentable`, "
       "`reducedProductUnconstrained`, `automatonLanguageCardinalityLimit`, "
       "`automatonMaterializedByteLimit` at line 1 column 52"},
      {R"({"kind":"prefixSuffix","prefix":"a","suffix":"b","minLength":-1})",
       "minLength: invalid value: integer `-1`, expected u64 at line 1 column 63"},
      {R"({"kind":"prefixSuffix","prefix":"a","suffix":"b","minLength":1.5})",
       "minLength: invalid type: floating point `1.5`, expected u64 at line 1 column 64"},
      {R"({"kind":"charInclusion","mustChars":"a","mayChars":"a","mayIncludeOtherChars":1})",
       "mayIncludeOtherChars: invalid type: integer `1`, expected a boolean at line 1 column 79"},
      {R"({"kind":"finiteSet","values":["a",2]})",
       "values[1]: invalid type: integer `2`, expected a string at line 1 column 35"},
      {R"({"kind":"automaton","automaton":{"stateCount":1,"startState":0,"acceptStates":[],)"
       R"("transitions":[{"from":0,"symbol":"a"}]}})",
       "automaton.transitions[0]: missing field `to` at line 1 column 119"},
      {R"({"kind":"automaton","automaton":{"stateCount":1,"startState":0,"acceptStates":[],)"
       R"("transitions":[]},"precisionWitness":{"direction":"subset","basis":"acyclicExact"}})",
       "precisionWitness.direction: unknown variant `subset`, expected `supersetOfProducible` at "
       "line 1 column 139"},
      {R"({"kind":"automaton","automaton":{"stateCount":1,"startState":0,"acceptStates":[],)"
       R"("transitions":[]},"precisionWitness":{"direction":"supersetOfProducible",)"
       R"("basis":"guess"}})",
       "precisionWitness.basis: unknown variant `guess`, expected one of `acyclicExact`, "
       "`closedSetEnumeration`, `supersetProof` at line 1 column 169"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const auto read = read_abstract_class_value(c.json);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), c.message);
  }
}

TEST(ClassValueJson, DeepNestingIsSkippedWithinTheReaderLimitAndFailsBeyondIt) {
  const auto nested = [](std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  // The object itself is one level, so this value reaches 101. Skipping an unknown key must not
  // disturb the kind that was read before it.
  const auto skipped = read_abstract_class_value(R"({"kind":"bottom","x":)" + nested(100) + "}");
  ASSERT_TRUE(skipped.has_value()) << skipped.error();
  EXPECT_EQ(class_value_kind(*skipped), AbstractClassValueKind::Bottom);

  // Far beyond the limit, whether read or skipped, without exhausting the stack.
  struct Case {
    std::string json;
    std::string_view failure_end;
  };
  // In the first row 127 brackets open and the one at column 128 fails. In the second the text
  // before the brackets takes 21 columns and the object counts as a level, so the bracket at
  // column 148, the 127th, opens level 128. Both rows therefore stop at the same depth, whether
  // the value is read or skipped.
  const Case cases[] = {
      {nested(200000), "recursion limit exceeded at line 1 column 128"},
      {R"({"kind":"bottom","x":)" + nested(200000) + "}",
       "recursion limit exceeded at line 1 column 148"},
  };
  for (const Case& c : cases) {
    const auto read = read_abstract_class_value(c.json);
    ASSERT_FALSE(read.has_value());
    // Only the end is compared, which leaves open whether a key path stands in front.
    EXPECT_TRUE(read.error().ends_with(c.failure_end)) << read.error();
  }
}

TEST(ProvenanceNames, EveryTagRoundTripsThroughItsName) {
  // The loop relies on the tags being numbered from 0 without gaps and on this enumerator being
  // the last. A tag added after it is not covered until the bound moves.
  for (uint8_t raw = 0; raw <= static_cast<uint8_t>(Provenance::AutomatonMaterializedByteLimit);
       ++raw) {
    const auto tag = static_cast<Provenance>(raw);
    EXPECT_EQ(provenance_from_name(provenance_name(tag)), tag) << provenance_name(tag);
  }
  // The round trip alone would also pass if two tags had swapped names, so a few spellings are
  // fixed here. These names are stored in JSON, where a change would break reading.
  EXPECT_EQ(provenance_name(Provenance::FiniteSetWideningChars), "finiteSetWideningChars");
  EXPECT_EQ(provenance_name(Provenance::UnconstrainedInput), "unconstrainedInput");
  EXPECT_EQ(provenance_from_name("UnconstrainedInput"), std::nullopt);
}

TEST(ClassValueKind, LabelsFollowTheOrderOfTheShapes) {
  // A default value is bottom. Sampling the first shape, one in between and the last catches a
  // label list that has slipped against the order of the shapes.
  EXPECT_EQ(class_value_kind_label(Value{}), "bottom");
  EXPECT_EQ(class_value_kind_label(Value{Value::CharInclusion{}}), "charInclusion");
  EXPECT_EQ(class_value_kind_label(Value{Value::Top{}}), "top");
  EXPECT_EQ(class_value_kind(Value{Value::PrefixSuffix{}}), AbstractClassValueKind::PrefixSuffix);
}

TEST(ClassValueEquality, IsStructuralOverProvenanceAndWitness) {
  const Value plain{Value::Prefix{.prefix = "a"}};
  EXPECT_TRUE(plain == (Value{Value::Prefix{.prefix = "a"}}));
  // Both values describe the same strings, yet differ in where they came from. Code that only
  // cares about the described strings must not use == for that.
  EXPECT_FALSE(plain ==
               (Value{Value::Prefix{.prefix = "a", .provenance = Provenance::PrefixJoinLcp}}));
  const Value vouched{
      Value::Automaton{.automaton = ONE_STRING_AUTOMATON, .precision_witness = ACYCLIC_EXACT}};
  // A missing witness is not equal to a default one, even though the automata match.
  EXPECT_FALSE(vouched == (Value{Value::Automaton{.automaton = ONE_STRING_AUTOMATON}}));
}

}  // namespace
}  // namespace zavel_abstract_value
