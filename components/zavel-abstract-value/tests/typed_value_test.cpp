/*
 * Checks how CSS text becomes a typed scalar, how scalars compare across units, how typed values
 * join, and how they are read from JSON. The small builders turn text into scalars through the
 * parser under test, so a typing failure also shows up in the join and JSON tests. Joins are
 * expected to stay precise within one family of scalars and to give top otherwise.
 */
#include "zavel-abstract-value/src/typed_value.hpp"

#include "zavel-value-lattice/src/lib.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zavel_abstract_value::typed_value {
namespace {

// Uses EXPECT because ASSERT needs a function returning void. After a failure a default scalar
// stands in, so the calling test goes on and reports its own mismatch as well.
Scalar scalar(std::string_view text) {
  const auto typed = abstract_css_typed_scalar_from_text(text);
  EXPECT_TRUE(typed.has_value()) << text;
  return typed.value_or(Scalar{});
}

Typed exact(std::string_view text) { return Typed{Typed::Exact{.value = scalar(text)}}; }

// Stores the scalars as given, without dropping repeats or collapsing a single member, so tests
// can build inputs that finite_typed_value_set_from_iter would have reduced.
Typed set(std::vector<std::string_view> texts) {
  Typed::FiniteSet values;
  for (std::string_view text : texts) values.values.push_back(scalar(text));
  return Typed{std::move(values)};
}

Typed compound(std::vector<std::string_view> texts) {
  Typed::Compound leaves;
  for (std::string_view text : texts) leaves.leaves.push_back(scalar(text));
  return Typed{std::move(leaves)};
}

const Typed TOP{Typed::Top{}};

TEST(TypedScalarFromText, TypesTheDeclaredValue) {
  struct Case {
    std::string_view text;
    std::optional<std::string_view> label;
    std::string_view number = "";
    std::string_view unit = "";
  };
  // Units are lowercased and numbers normalised: "10PX" gives the unit px, and "1.50e1%" gives the
  // number 15. A function is typed only if its name is known, so foo(1) yields nothing, and
  // neither does var(--x), whose value is not known before substitution.
  const Case cases[] = {
      {" 10PX ", "dimension:length", "10", "px"},
      {"1.50e1%", "dimension:percentage", "15", "%"},
      {"10", "integer", "10"},
      {"10.5", "number", "10.5"},
      {"Auto", "keyword"},
      {"#fff", "color"},
      {"currentColor", "color"},
      {"hsl(0 0% 0%)", "color"},
      {"url(x.png)", "url"},
      {"conic-gradient(red, blue)", "image"},
      {"rotate(1turn)", "transform"},
      {"'a b'", "quotedString"},
      {"unset", "cssWide"},
      {"var(--x)", std::nullopt},
      {"foo(1)", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto typed = abstract_css_typed_scalar_from_text(c.text);
    ASSERT_EQ(typed.has_value(), c.label.has_value());
    if (!typed) continue;
    EXPECT_EQ(abstract_css_typed_scalar_kind_label(*typed), *c.label);
    // The serialized text is trimmed but keeps its case, so " 10PX " is stored as "10PX" next to
    // the lowercased unit.
    EXPECT_EQ(typed->serialized, zavel_value_lattice::trim_white_space(c.text));
    EXPECT_EQ(typed->number, c.number);
    EXPECT_EQ(typed->unit, c.unit);
  }
  // Equality takes in the source spelling, so one length written in two ways makes two distinct
  // scalars.
  EXPECT_NE(scalar("10px"), scalar("10.0px"));
}

TEST(TypedScalarComparableNumber, ConvertsFixedUnitsToTheFamilysCanonicalUnit) {
  struct Case {
    std::string_view text;
    std::optional<std::pair<uint8_t, double>> expected;
  };
  using Comparable = std::pair<uint8_t, double>;
  // The first number is the family, the second the value in that family's canonical unit: 2.54cm
  // is one inch or 96 pixels, 0.25turn is 90 degrees, 192dpi is 192 / 96 = 2 and 250ms is 0.25
  // seconds. Units such as em and vw depend on the font or viewport, so they have no fixed value
  // to compare.
  const Case cases[] = {
      {"1in", Comparable{1, 96}},   {"96px", Comparable{1, 96}},     {"2.54cm", Comparable{1, 96}},
      {"90deg", Comparable{3, 90}}, {"0.25turn", Comparable{3, 90}}, {"2x", Comparable{5, 2}},
      {"2dppx", Comparable{5, 2}},  {"192dpi", Comparable{5, 2}},    {"250ms", Comparable{4, 0.25}},
      {"10%", Comparable{2, 10}},   {"5", Comparable{0, 5}},         {"-2.5", Comparable{0, -2.5}},
      {"1em", std::nullopt},        {"3vw", std::nullopt},           {"auto", std::nullopt},
      {"red", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto comparable = typed_scalar_comparable_number(scalar(c.text));
    ASSERT_EQ(comparable.has_value(), c.expected.has_value());
    if (!comparable) continue;
    EXPECT_EQ(comparable->first, c.expected->first);
    EXPECT_DOUBLE_EQ(comparable->second, c.expected->second);
  }
}

TEST(JoinTypedValues, StaysExactWithinAFamilyAndWidensToTop) {
  struct Case {
    std::string_view name;
    std::optional<Typed> left;
    std::optional<Typed> right;
    std::optional<Typed> expected;
  };
  // An absent side is neutral and returns the other side, while top absorbs whatever it meets.
  // Members are compared as scalars, not as amounts, so 1px and 1in stay two members. A set
  // holding 1px twice collapses to exact once joined with 1px. An empty set has no family to share
  // and gives top. Compounds survive only when equal, and a compound of one leaf is not the same
  // as that leaf.
  const Case cases[] = {
      {"two lengths", exact("1px"), exact("2px"), set({"1px", "2px"})},
      {"equal", exact("1px"), exact("1px"), exact("1px")},
      {"length and integer", exact("1px"), exact("1"), TOP},
      {"member joins its set", set({"1px", "2px"}), exact("2px"), set({"1px", "2px"})},
      {"new member", set({"1px"}), exact("1in"), set({"1px", "1in"})},
      {"set collapses", set({"1px", "1px"}), exact("1px"), exact("1px")},
      {"exact into a set", exact("3px"), set({"1px", "2px"}), set({"1px", "2px", "3px"})},
      {"empty set", set({}), exact("1px"), TOP},
      {"sets", set({"1px"}), set({"2px", "1px"}), set({"1px", "2px"})},
      {"sets of two families", set({"1px"}), set({"1s"}), TOP},
      {"equal compounds", compound({"1px", "red"}), compound({"1px", "red"}),
       compound({"1px", "red"})},
      {"compound leaf counts", compound({"1px"}), compound({"1px", "red"}), TOP},
      {"compound and exact", compound({"1px"}), exact("1px"), TOP},
      {"top on the left", TOP, exact("1px"), TOP},
      {"top on the right", exact("1px"), TOP, TOP},
      {"absent left", std::nullopt, exact("1px"), exact("1px")},
      {"absent right", compound({"a"}), std::nullopt, compound({"a"})},
      {"both absent", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(join_abstract_css_typed_values(c.left, c.right), c.expected);
  }
}

TEST(FiniteTypedValueSet, KeepsTheFirstOfEqualScalars) {
  EXPECT_EQ(finite_typed_value_set_from_iter({}), set({}));
  const std::vector<Scalar> repeated = {scalar("a"), scalar("a")};
  EXPECT_EQ(finite_typed_value_set_from_iter(repeated), exact("a"));
  const std::vector<Scalar> two = {scalar("b"), scalar("a"), scalar("b")};
  // Members keep the order of first appearance: b, a, b becomes b, a and is not sorted.
  EXPECT_EQ(finite_typed_value_set_from_iter(two), set({"b", "a"}));
  EXPECT_EQ(abstract_css_typed_value_kind_label(exact("1s")), "dimension:time");
  EXPECT_EQ(abstract_css_typed_value_kind_label(set({})), "finiteSet");
  // Sharing a family is stricter than being comparable: typed_scalar_comparable_number puts
  // integers and numbers in the same family 0.
  EXPECT_FALSE(typed_scalars_share_family(scalar("1"), scalar("1.5")));
}

TEST(TypedValueJson, ReadsTaggedVariantsAndNamesWhatIsWrong) {
  const auto read = read_abstract_css_typed_value(
      R"({"kind":"finiteSet","values":[)"
      R"({"kind":"dimension","serialized":"1PX","number":"1","unit":"px","numericType":"length"},)"
      R"({"kind":"keyword","serialized":"auto"}]})");
  ASSERT_TRUE(read.has_value()) << read.error();
  Scalar keyword = scalar("auto");
  Scalar length = scalar("1PX");
  EXPECT_EQ(*read, (Typed{Typed::FiniteSet{.values = {length, keyword}}}));
  EXPECT_EQ(read_abstract_css_typed_value(R"({"kind":"top"})"), TOP);

  struct Case {
    std::string_view json;
    std::string_view error;
  };
  // Errors carry the path to the bad value, then the column where reading stood. An unknown
  // variant is reported at the closing quote of its string, column 15 for "range", and a missing
  // field at the closing brace, since only there is it certain that the key will not come.
  const Case cases[] = {
      {R"({"kind":"range"})", "kind: unknown variant `range`, expected one of `exact`, "
                              "`compound`, `finiteSet`, `top` at line 1 column 15"},
      {R"({"kind":"compound"})", "missing field `leaves` at line 1 column 19"},
      {R"({"kind":"exact","value":{"kind":"number","serialized":"1"}})",
       "value: missing field `number` at line 1 column 58"},
      {R"(["compound",[]])", "invalid type: array, expected struct variant "
                             "AbstractCssTypedValueV0::Compound at line 1 column 15"},
      {R"({"kind":"exact","value":["dimension"]})",
       "value: invalid type: array, expected struct variant "
       "AbstractCssTypedScalarValueV0::Dimension at line 1 column 37"},
      {R"({"kind":"exact","value":{"kind":"dimension","serialized":"1","number":"1","unit":"",)"
       R"("numericType":"flex"}})",
       "value.numericType: unknown variant `flex`, expected one of `length`, `percentage`, "
       "`angle`, `time`, `resolution` at line 1 column 104"},
      {R"(5)", "invalid type: integer `5`, expected an object at line 1 column 1"},
      {R"({)", "EOF while parsing an object at line 1 column 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const auto failed = read_abstract_css_typed_value(c.json);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), c.error);
  }
}

}  // namespace
}  // namespace zavel_abstract_value::typed_value
