/*
 * Checks the product of prefix, suffix, length and character constraints behind the
 * constraint-shaped class values. value_of and product_of turn JSON into a value or a product, the
 * tests run an operation on it, and compact_json or describe turns the outcome into text for
 * comparison with a table row. The first tests take single values and pairs, a later one compares
 * the operations with plain string membership, and the last ones follow iterations over lists of
 * constraints and over type fact entries. Some tables contain malformed input on purpose, since
 * the JSON reader keeps it.
 */
#include "zavel-abstract-value/src/reduced_product.hpp"

#include "zavel-abstract-value/src/domain.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/tree.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zavel_abstract_value::reduced_product {
namespace {

using Value = AbstractClassValueV0;
using Provenance = AbstractClassValueProvenanceV0;
using Product = ReducedClassValueProductDomainV0;

// Values and records are compared as their JSON text, which a failure prints
// readably.
template <class Record> std::string compact_json(const Record& record) {
  // write_json is chosen by the type of the record, so this one template serves values, summaries
  // and iterations alike.
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// Overload resolution prefers this form for an optional, as it is the more specialised template.
// The word absent is not JSON, so a missing result cannot be mistaken for a written one.
template <class Record> std::string compact_json(const std::optional<Record>& record) {
  return record ? compact_json(*record) : "absent";
}

// A value as the JSON reader gives it: kept as written, however malformed.
Value value_of(std::string_view json) {
  base::Result<Value> value = read_abstract_class_value(json);
  if (!value) {
    ADD_FAILURE() << json << ": " << value.error();
    return {};
  }
  return *std::move(value);
}

Product product_of(std::string_view json) {
  std::optional<Product> product = reduce_class_value_product(value_of(json));
  if (!product) {
    // The default product returned after this failure carries no constraint, so the caller goes on
    // with an unconstrained product instead of reading an empty optional.
    ADD_FAILURE() << json << " does not reduce";
    return {};
  }
  return *std::move(product);
}

// Ends in a comma inside an open object, so an expected tail has to start with a key and close the
// brace itself.
constexpr std::string_view SUMMARY_HEAD =
    R"({"schemaVersion":"0","product":"zavel-abstract-value.reduced-product",)";

TEST(ReduceClassValueProduct, SummarisesTheAxesOfEachConstraintShape) {
  struct Case {
    std::string_view value;
    std::string_view summary_tail;
  };
  // The lower bound is computed, not copied. With prefix btn- and required x it is 4 + 1 = 5, as x
  // does not occur in the prefix; with bab as required characters it is 2, since b counts once.
  // For btn- and -lg a minimum of 6 is possible although the lengths add up to 7, because the
  // hyphen may be shared, as in btn-lg. The provenance of the source value does not show up in the
  // summary.
  const Case cases[] = {
      {R"({"kind":"prefix","prefix":"btn-"})",
       R"("sourceValueKind":"prefix","prefix":{"prefix":"btn-"},)"
       R"("charInclusion":{"mustChars":"","mayIncludeOtherChars":true},"lowerBoundLength":4})"},
      {R"({"kind":"suffix","suffix":"-lg","provenance":"suffixJoinLcs"})",
       R"("sourceValueKind":"suffix","suffix":{"suffix":"-lg"},)"
       R"("charInclusion":{"mustChars":"","mayIncludeOtherChars":true},"lowerBoundLength":3})"},
      {R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":6})",
       R"("sourceValueKind":"prefixSuffix","prefix":{"prefix":"btn-"},"suffix":{"suffix":"-lg"},)"
       R"("charInclusion":{"mustChars":"","mayIncludeOtherChars":true},)"
       R"("minLength":6,"lowerBoundLength":6})"},
      // Other characters allowed: no allowance at all, whatever mayChars says.
      {R"({"kind":"charInclusion","mustChars":"a","mayChars":"ab","mayIncludeOtherChars":true})",
       R"("sourceValueKind":"charInclusion",)"
       R"("charInclusion":{"mustChars":"a","mayIncludeOtherChars":true},"lowerBoundLength":1})"},
      // Sets read from JSON unsorted and repeated come out as character sets.
      {R"({"kind":"charInclusion","mustChars":"bab","mayChars":"cba"})",
       R"("sourceValueKind":"charInclusion","charInclusion":)"
       R"({"mustChars":"ab","allowedChars":"abc","mayIncludeOtherChars":false},)"
       R"("lowerBoundLength":2})"},
      {R"({"kind":"composite","prefix":"a","minLength":2,"mustChars":"ab","mayChars":"ab"})",
       R"("sourceValueKind":"composite","prefix":{"prefix":"a"},"charInclusion":)"
       R"({"mustChars":"ab","allowedChars":"ab","mayIncludeOtherChars":false},)"
       R"("minLength":2,"lowerBoundLength":2})"},
      // Without a minimum the bound is what the affixes and characters force.
      {R"({"kind":"composite","prefix":"btn-","mustChars":"x","mayChars":"x",)"
       R"("mayIncludeOtherChars":true})",
       R"("sourceValueKind":"composite","prefix":{"prefix":"btn-"},)"
       R"("charInclusion":{"mustChars":"x","mayIncludeOtherChars":true},"lowerBoundLength":5})"},
      {R"({"kind":"top","provenance":"unconstrainedInput"})",
       R"("sourceValueKind":"top",)"
       R"("charInclusion":{"mustChars":"","mayIncludeOtherChars":true},"lowerBoundLength":0})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // A missing summary turns into the word absent and fails the comparison, so no separate check
    // is needed before it.
    EXPECT_EQ(compact_json(summarize_reduced_class_value_product(value_of(c.value))),
              std::string(SUMMARY_HEAD) + std::string(c.summary_tail));
  }
}

TEST(ReduceClassValueProduct, KindsKnownByTheirStringsDoNotReduce) {
  // These kinds describe their strings directly and not by affixes and character sets, so there
  // are no axes to read. What is refused is the kind, not the content.
  const std::string_view values[] = {
      R"({"kind":"bottom"})",
      R"({"kind":"exact","value":"btn"})",
      R"({"kind":"finiteSet","values":["a","b"]})",
      R"({"kind":"automaton","automaton":{"stateCount":2,"startState":0,"acceptStates":[1],)"
      R"("transitions":[{"from":0,"symbol":"a","to":1}]}})",
  };
  for (const std::string_view json : values) {
    SCOPED_TRACE(json);
    const Value value = value_of(json);
    EXPECT_FALSE(reduce_class_value_product(value));
    EXPECT_FALSE(summarize_reduced_class_value_product(value));
    // The same value on both sides is still no subset here, as the comparison needs a product for
    // each side.
    EXPECT_FALSE(reduced_product_class_value_is_subset(value, value));
    // Top does reduce, so the absent result comes from the left value. An absent intersection can
    // therefore mean an operand without a product as well as two products without a common string,
    // and a caller has to tell these apart itself.
    EXPECT_FALSE(intersect_reduced_product_class_values(value, {Value::Top{}}));
  }
}

TEST(MatchesString, TestsEveryAxisByBytesAndCharacters) {
  // Closed over a and b, starting with a and holding b: at least two bytes.
  const Value closed_composite = domain::composite_class_value(
      {.prefix = "a", .must_chars = "b", .may_chars = "ab", .may_include_other_chars = false});
  struct Case {
    Value value;
    std::string_view text;
    bool matches;
  };
  // btn-lg is six bytes long and fits both affixes because they share the hyphen. With minLength 6
  // it matches; with 7 the same text is refused by its length alone. The empty string passes a
  // closed set as long as no character is required.
  const Case cases[] = {
      {closed_composite, "ab", true},
      {closed_composite, "abba", true},
      {closed_composite, "a", false},    // too short, and b missing
      {closed_composite, "abc", false},  // c not allowed
      {closed_composite, "ba", false},   // wrong prefix
      {closed_composite, "", false},
      {value_of(R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":6})"),
       "btn-lg", true},
      {value_of(R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":7})"),
       "btn-lg", false},
      {value_of(R"({"kind":"suffix","suffix":"-lg"})"), "btn-l", false},
      // Characters are whole code points: "é" is allowed, its first byte alone
      // is not.
      {value_of(R"({"kind":"charInclusion","mustChars":"é","mayChars":"aé"})"), "aéa", true},
      {value_of(R"({"kind":"charInclusion","mustChars":"é","mayChars":"aé"})"), "a", false},
      {value_of(R"({"kind":"charInclusion","mustChars":"","mayChars":"aé"})"), "a\xC3", false},
      {value_of(R"({"kind":"charInclusion","mustChars":"","mayChars":"aé"})"), "", true},
      {value_of(R"({"kind":"top"})"), "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(compact_json(c.value) + " / " + std::string(c.text));
    const std::optional<Product> product = reduce_class_value_product(c.value);
    // Has to be the fatal form: the next line reads through the optional, which is empty for a
    // kind that does not reduce.
    ASSERT_TRUE(product);
    EXPECT_EQ(product->matches_string(c.text), c.matches);
  }
}

TEST(ReducedProductIsSubset, ComparesAxisByAxis) {
  struct Case {
    std::string_view left;
    std::string_view right;
    bool is_subset;
  };
  // An axis on the left has to imply the one on the right. A longer prefix implies a shorter one,
  // so btn-primary lies within btn- but not the reverse. Prefix ab says nothing about how a string
  // ends, as abx shows, so it does not lie within the strings from a to b. The suffix abc states
  // no minimum, yet its three letters reach the right side's minimum of 3.
  const Case cases[] = {
      {R"({"kind":"prefix","prefix":"btn-primary"})", R"({"kind":"prefix","prefix":"btn-"})", true},
      {R"({"kind":"prefix","prefix":"btn-"})", R"({"kind":"prefix","prefix":"btn-primary"})",
       false},
      {R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":6})",
       R"({"kind":"suffix","suffix":"lg"})", true},
      {R"({"kind":"prefix","prefix":"ab"})",
       R"({"kind":"prefixSuffix","prefix":"a","suffix":"b","minLength":2})", false},
      {R"({"kind":"prefix","prefix":"btn-"})", R"({"kind":"top"})", true},
      {R"({"kind":"top"})", R"({"kind":"prefix","prefix":"btn-"})", false},
      // The prefix guarantees the required character.
      {R"({"kind":"prefix","prefix":"btn-"})",
       R"({"kind":"charInclusion","mustChars":"n","mayChars":"n","mayIncludeOtherChars":true})",
       true},
      {R"({"kind":"charInclusion","mustChars":"a","mayChars":"ab"})",
       R"({"kind":"charInclusion","mustChars":"","mayChars":"abc"})", true},
      // Any character on the left is more than an allowance on the right.
      {R"({"kind":"charInclusion","mustChars":"a","mayChars":"a","mayIncludeOtherChars":true})",
       R"({"kind":"charInclusion","mustChars":"","mayChars":"abc"})", false},
      // The effective minimum of the left must reach the right's minimum.
      {R"({"kind":"composite","prefix":"a","minLength":3,"mustChars":"ab","mayChars":"ab"})",
       R"({"kind":"composite","prefix":"a","minLength":2,"mustChars":"ab","mayChars":"ab"})", true},
      {R"({"kind":"composite","prefix":"a","minLength":2,"mustChars":"ab","mayChars":"ab"})",
       R"({"kind":"composite","prefix":"a","minLength":3,"mustChars":"ab","mayChars":"ab"})",
       false},
      {R"({"kind":"suffix","suffix":"abc"})",
       R"({"kind":"composite","suffix":"c","minLength":3,"mustChars":"c","mayChars":"c",)"
       R"("mayIncludeOtherChars":true})",
       true},
      {R"({"kind":"exact","value":"a"})", R"({"kind":"top"})", false},
      {R"({"kind":"top"})", R"({"kind":"exact","value":"a"})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " <= " + std::string(c.right));
    // The rows with an exact value are false in both directions, although the string a is
    // certainly among those of top: exact has no axes to compare. A false answer therefore does
    // not prove that the left side has a string the right side lacks.
    EXPECT_EQ(reduced_product_class_value_is_subset(value_of(c.left), value_of(c.right)),
              c.is_subset);
  }
}

// The quotes keep an empty affix, shown as '', apart from a missing one.
std::string describe(const std::optional<std::string>& affix) {
  return affix ? "'" + *affix + "'" : "absent";
}

// A conflict is an alternative of its own: no string can have both affixes, whereas an absent
// affix means that there is no constraint. It is tested first because std::get throws when the
// variant holds the other alternative.
std::string describe(const AffixIntersection& affix) {
  if (std::holds_alternative<AffixConflict>(affix)) return "conflict";
  return describe(std::get<std::optional<std::string>>(affix));
}

TEST(AffixOperations, JoinKeepsTokenAffixesAndIntersectionKeepsTheLongerOne) {
  struct Case {
    std::optional<std::string> a;
    std::optional<std::string> b;
    std::string_view join_prefix;
    std::string_view join_suffix;
    std::string_view intersect_prefix;
    std::string_view intersect_suffix;
  };
  // A side without an affix allows anything at that end. The join with it therefore has no affix
  // either, while the intersection takes over the other side's affix unchanged.
  const std::nullopt_t none = std::nullopt;
  // Joining cuts the common part back to a hyphen: primary-btn and secondary-btn share ary-btn, of
  // which -btn is kept, and btnPrimary and btnSecondary share btn, which has no hyphen and is
  // dropped. Intersecting needs one affix to contain the other: x-lg ends in -lg, so the longer
  // x-lg stays as the suffix, but neither starts with the other, so as prefixes they conflict.
  const Case cases[] = {
      {"btn-primary", "btn-secondary", "'btn-'", "absent", "conflict", "conflict"},
      {"btn-", "btn-primary", "'btn-'", "absent", "'btn-primary'", "conflict"},
      {"btn-primary", "btn-", "'btn-'", "absent", "'btn-primary'", "conflict"},
      {"btnPrimary", "btnSecondary", "absent", "absent", "conflict", "conflict"},
      {"primary-btn", "secondary-btn", "absent", "'-btn'", "conflict", "conflict"},
      {"-lg", "x-lg", "absent", "'-lg'", "conflict", "'x-lg'"},
      {"ab", none, "absent", "absent", "'ab'", "'ab'"},
      {none, "ab", "absent", "absent", "'ab'", "'ab'"},
      {none, none, "absent", "absent", "absent", "absent"},
      {"", "x", "absent", "absent", "'x'", "'x'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.a) + " / " + describe(c.b));
    EXPECT_EQ(describe(join_prefixes(c.a, c.b)), c.join_prefix);
    EXPECT_EQ(describe(join_suffixes(c.a, c.b)), c.join_suffix);
    EXPECT_EQ(describe(intersect_prefixes(c.a, c.b)), c.intersect_prefix);
    EXPECT_EQ(describe(intersect_suffixes(c.a, c.b)), c.intersect_suffix);
  }
}

// Lets one table drive the three binary operations; apply maps an enumerator to its function.
enum class Operation { Intersect, Join, Concat };

// Passes the optional through untouched. In the tables absent can thus stand for an empty
// intersection, a join or concatenation that says nothing, or an operand without a product.
std::optional<Value> apply(Operation operation, const Value& a, const Value& b) {
  switch (operation) {
  case Operation::Intersect:
    return intersect_reduced_product_class_values(a, b);
  case Operation::Join:
    return join_reduced_product_class_values(a, b);
  case Operation::Concat:
    return concatenate_reduced_product_class_values(a, b);
  }
  // Reached only by a value outside the enumerators. As the switch has no default, a compiler with
  // the matching warning enabled reports an enumerator that lacks a case.
  return std::nullopt;
}

TEST(ReducedProductClassValues, CombineAndTurnBackIntoTheTightestValue) {
  struct Case {
    Operation operation;
    std::string_view a;
    std::string_view b;
    std::string_view result;
  };
  // The join of btn-primary and btn-secondary keeps btn-, the smaller of the lengths 11 and 13,
  // and the characters found in both, -abnrty. Intersecting prefix b with a closed set that
  // requires a gives one byte for b and one for the missing a, so a minimum of 2. Concatenating
  // btn- and -lg adds 4 + 3 = 7, where their intersection gets by with 6 because the hyphen may
  // overlap.
  const Case cases[] = {
      {Operation::Intersect, R"({"kind":"prefix","prefix":"btn-"})",
       R"({"kind":"prefix","prefix":"btn-primary"})",
       R"({"kind":"prefix","prefix":"btn-primary","provenance":"compositeJoin"})"},
      {Operation::Intersect, R"({"kind":"prefix","prefix":"ab"})",
       R"({"kind":"prefix","prefix":"ac"})", "absent"},
      {Operation::Intersect, R"({"kind":"prefix","prefix":"btn-"})",
       R"({"kind":"suffix","suffix":"-lg"})",
       R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":6,)"
       R"("provenance":"compositeJoin"})"},
      // Only a and b allowed, c required: nothing.
      {Operation::Intersect, R"({"kind":"charInclusion","mustChars":"","mayChars":"ab"})",
       R"({"kind":"charInclusion","mustChars":"c","mayChars":"c","mayIncludeOtherChars":true})",
       "absent"},
      {Operation::Intersect, R"({"kind":"charInclusion","mustChars":"a","mayChars":"ab"})",
       R"({"kind":"prefix","prefix":"b"})",
       R"({"kind":"composite","prefix":"b","minLength":2,"mustChars":"ab","mayChars":"ab",)"
       R"("provenance":"compositeJoin"})"},
      {Operation::Intersect, R"({"kind":"exact","value":"a"})", R"({"kind":"prefix","prefix":"a"})",
       "absent"},
      // Neither affix survives; the characters both guarantee do, the
      // minimum does not.
      {Operation::Join, R"({"kind":"prefix","prefix":"btn-a"})",
       R"({"kind":"suffix","suffix":"-b"})",
       R"({"kind":"charInclusion","mustChars":"-b","mayChars":"-b","mayIncludeOtherChars":true,)"
       R"("provenance":"compositeJoin"})"},
      {Operation::Join, R"({"kind":"prefix","prefix":"btn-primary"})",
       R"({"kind":"prefix","prefix":"btn-secondary"})",
       R"({"kind":"composite","prefix":"btn-","minLength":11,"mustChars":"-abnrty",)"
       R"("mayChars":"-abnrty","mayIncludeOtherChars":true,"provenance":"compositeJoin"})"},
      {Operation::Join, R"({"kind":"charInclusion","mustChars":"a","mayChars":"a"})",
       R"({"kind":"charInclusion","mustChars":"b","mayChars":"b"})",
       R"({"kind":"charInclusion","mustChars":"","mayChars":"ab","provenance":"compositeJoin"})"},
      // Finite languages join as such before any product is tried.
      {Operation::Join, R"({"kind":"exact","value":"a"})", R"({"kind":"exact","value":"b"})",
       R"({"kind":"finiteSet","values":["a","b"]})"},
      {Operation::Join, R"({"kind":"exact","value":"a"})", R"({"kind":"prefix","prefix":"a"})",
       "absent"},
      // Nothing both guarantee and no allowance: the join says nothing.
      {Operation::Join,
       R"({"kind":"charInclusion","mustChars":"a","mayChars":"a","mayIncludeOtherChars":true})",
       R"({"kind":"top"})", "absent"},
      {Operation::Concat, R"({"kind":"prefix","prefix":"btn-"})",
       R"({"kind":"suffix","suffix":"-lg"})",
       R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":7,)"
       R"("provenance":"compositeConcat"})"},
      {Operation::Concat, R"({"kind":"charInclusion","mustChars":"a","mayChars":"a"})",
       R"({"kind":"charInclusion","mustChars":"b","mayChars":"b"})",
       R"({"kind":"charInclusion","mustChars":"ab","mayChars":"ab","provenance":"compositeConcat"})"},
      {Operation::Concat, R"({"kind":"exact","value":"a"})", R"({"kind":"exact","value":"b"})",
       R"({"kind":"exact","value":"ab"})"},
      {Operation::Concat, R"({"kind":"top"})", R"({"kind":"top"})", "absent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " with " + std::string(c.b));
    // The text includes the provenance, which depends on the operation: product concatenation
    // stamps compositeConcat, the other two compositeJoin. Results over two exact values carry no
    // tag, as they come from the strings themselves and not from a product.
    EXPECT_EQ(compact_json(apply(c.operation, value_of(c.a), value_of(c.b))), c.result);
  }
}

// The kind follows from the axes that hold something, and a shape without a field for an axis
// drops it. Required a with a minimum of 4 becomes a charInclusion without the 4, so the value can
// admit more strings than the product it came from.
TEST(IntoAbstractValue, ChoosesTheNarrowestShapeThatStatesTheProduct) {
  struct Case {
    Product product;
    std::string_view value;
  };
  // Required characters that the prefix already supplies do not call for a composite: prefix x
  // with required x stays a prefix, while btn- with required x becomes one, with a minimum of 4 +
  // 1 = 5. Prefix a and suffix b cannot overlap, hence the minimum of 2. When other characters are
  // allowed, mayChars repeats mustChars in the results. A default product and one with an empty
  // prefix both give top, but with different tags.
  const Case cases[] = {
      {{}, R"({"kind":"top","provenance":"reducedProductUnconstrained"})"},
      {{.allowed_chars = ""}, R"({"kind":"bottom"})"},
      {{.allowed_chars = "ab"},
       R"({"kind":"charInclusion","mustChars":"","mayChars":"ab","provenance":"compositeJoin"})"},
      // A lone prefix has no minimum to carry.
      {{.prefix = "x", .must_chars = "x", .min_length = 10},
       R"({"kind":"prefix","prefix":"x","provenance":"compositeJoin"})"},
      {{.prefix = "btn-", .suffix = "-lg", .min_length = 9},
       R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":9,)"
       R"("provenance":"compositeJoin"})"},
      {{.prefix = "btn-", .must_chars = "x"},
       R"({"kind":"composite","prefix":"btn-","minLength":5,"mustChars":"-bntx",)"
       R"("mayChars":"-bntx","mayIncludeOtherChars":true,"provenance":"compositeJoin"})"},
      {{.prefix = "a", .suffix = "b", .allowed_chars = "ab"},
       R"({"kind":"composite","prefix":"a","suffix":"b","minLength":2,"mustChars":"ab",)"
       R"("mayChars":"ab","provenance":"compositeJoin"})"},
      {{.must_chars = "a", .min_length = 4},
       R"({"kind":"charInclusion","mustChars":"a","mayChars":"a","mayIncludeOtherChars":true,)"
       R"("provenance":"compositeJoin"})"},
      // An empty affix constrains nothing.
      {{.prefix = "", .min_length = 3}, R"({"kind":"top","provenance":"unconstrainedInput"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The conversion runs on a temporary copy, so the const row stays as it is. The tag passed in
    // shows up on the constraint-shaped results; bottom carries none and the top rows have tags of
    // their own.
    EXPECT_EQ(compact_json(Product(c.product).into_abstract_value(Provenance::CompositeJoin)),
              c.value);
  }
}

// The axis operations against the strings they describe: the intersection
// holds exactly the strings of both, the join at least those of either, the
// concatenation every string of one followed by one of the other, and an
// inclusion the axes show holds for every string.
TEST(ProductOperations, AgreeWithMembershipOnSampleStrings) {
  // The entries contain, contradict and overlap one another, and there are open and closed
  // character sets as well as top, so the pairs lead to both present and absent results.
  const std::string_view pool[] = {
      R"({"kind":"prefix","prefix":"btn-"})",
      R"({"kind":"prefix","prefix":"btn-primary"})",
      R"({"kind":"prefix","prefix":"ab"})",
      R"({"kind":"suffix","suffix":"-lg"})",
      R"({"kind":"suffix","suffix":"b"})",
      R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":6})",
      R"({"kind":"prefixSuffix","prefix":"a","suffix":"b","minLength":4})",
      R"({"kind":"charInclusion","mustChars":"a","mayChars":"a","mayIncludeOtherChars":true})",
      R"({"kind":"charInclusion","mustChars":"","mayChars":"ab"})",
      R"({"kind":"charInclusion","mustChars":"a","mayChars":"-ab"})",
      R"({"kind":"charInclusion","mustChars":"é","mayChars":"é"})",
      R"({"kind":"composite","prefix":"a","minLength":2,"mustChars":"ab","mayChars":"ab"})",
      R"({"kind":"composite","suffix":"-lg","minLength":6,"mustChars":"-glx","mayChars":"-glx",)"
      R"("mayIncludeOtherChars":true})",
      R"({"kind":"top"})",
  };
  // The samples sit at the edges of the pool: in btn-lg the affixes overlap and in btn-x-lg they
  // do not, aab and abab lie on either side of the minimum of 4, and é and éé try a character that
  // takes two bytes in UTF-8.
  const std::string_view strings[] = {
      "",    "a",    "b",      "ab",       "abba",        "abab",           "aab",
      "ba",  "btn-", "btn-lg", "btn-x-lg", "btn-primary", "btn-primary-lg", "x-lg",
      "-lg", "é",    "éé",     "a-b",
  };
  std::vector<Product> products;
  for (const std::string_view json : pool) products.push_back(product_of(json));
  // Runs the full square and not just one half, since the subset test and the concatenation depend
  // on the order. The diagonal sets each product against itself.
  for (std::size_t i = 0; i < products.size(); ++i) {
    for (std::size_t j = 0; j < products.size(); ++j) {
      SCOPED_TRACE(std::string(pool[i]) + " with " + std::string(pool[j]));
      const Product& left = products[i];
      const Product& right = products[j];
      const std::optional<Product> met = left.intersect(right);
      const std::optional<Product> joined = left.join(right);
      const std::optional<Product> concatenated = left.concat(right);
      // An absent intersection claims that the two have no common string. That claim is checked
      // against the samples in the loop below, so skipping it here loses nothing.
      if (met) {
        EXPECT_TRUE(met->is_subset_of(left));
        EXPECT_TRUE(met->is_subset_of(right));
      }
      // An absent join stands for no constraint at all, which contains both sides without a check.
      if (joined) {
        EXPECT_TRUE(left.is_subset_of(*joined));
        EXPECT_TRUE(right.is_subset_of(*joined));
      }
      for (const std::string_view text : strings) {
        SCOPED_TRACE(text);
        const bool in_left = left.matches_string(text);
        const bool in_right = right.matches_string(text);
        // The one comparison here that binds both ways, since an intersection is exact. When met
        // is absent its side is false, so the line fails if a sample lies in both products.
        // Testing met first also avoids reading an empty optional.
        EXPECT_EQ(met && met->matches_string(text), in_left && in_right);
        // Checked in one direction, because a join may admit more than its parts: btn-abnrtyx has
        // the prefix, the 11 bytes and the characters that btn-primary and btn-secondary share,
        // yet it starts with neither.
        if (joined && (in_left || in_right)) {
          EXPECT_TRUE(joined->matches_string(text));
        }
        // Again one direction. A false subset answer may just mean that the axes cannot show an
        // inclusion, so it is not held against the samples.
        if (left.is_subset_of(right) && in_left) {
          EXPECT_TRUE(in_right);
        }
        // A text outside the left product has no tails to try. This stands after the other checks
        // because they apply to such texts as well.
        if (!concatenated || !in_left) continue;
        for (const std::string_view tail : strings) {
          if (right.matches_string(tail)) {
            // For btn- followed by -lg the text is btn--lg, seven bytes, which just reaches the
            // minimum of 4 + 3. The tail goes into the message because the traces name only the
            // pair and the left text.
            EXPECT_TRUE(concatenated->matches_string(std::string(text) + std::string(tail)))
                << "followed by " << tail;
          }
        }
      }
    }
  }
}

// Compared by content with the reason of a step. A reworded reason turns into a question mark in
// describe, and the comparison of the steps then fails.
constexpr std::string_view MET = "intersection refines Pr x Su x CI axes without widening";
constexpr std::string_view COLLAPSED = "incompatible reduced-product axes collapse to bottom";
constexpr std::string_view SKIPPED =
    "exact, finite, and bottom inputs are handled by the outer value lattice";

// A step as "operation input->result", the operation named by its reason,
// with " changed" when it changed the running product.
std::string describe(const ReducedClassValueProductIterationStepV0& step) {
  const std::string_view operation = step.reason == MET         ? "meet"
                                     : step.reason == COLLAPSED ? "collapse"
                                     : step.reason == SKIPPED   ? "skip"
                                                                : "?";
  // Meet and collapse share one operation name, which is why the reason has to tell them apart. A
  // step with an unknown reason is held against the meet name too.
  const std::string_view expected_name =
      operation == "skip" ? "skipNonReducedProductInput" : "meetReducedProductConstraint";
  // Non-fatal checks, as a function that returns a value cannot use the ASSERT forms. They test
  // the name and the monotone flag of each described step, so the tables need no column for them.
  EXPECT_EQ(step.operation, expected_name);
  EXPECT_TRUE(step.monotone_with_previous);
  return std::string(operation) + " " + std::string(class_value_kind_label(step.input_value_kind)) +
         "->" + std::string(class_value_kind_label(step.result_kind)) +
         (step.changed ? " changed" : "");
}

std::vector<Value> values_of(std::initializer_list<std::string_view> jsons) {
  std::vector<Value> values;
  for (const std::string_view json : jsons) values.push_back(value_of(json));
  return values;
}

TEST(IterateConstraints, WritesTheWholeTraceInKeyOrder) {
  const std::vector<Value> inputs =
      values_of({R"({"kind":"prefix","prefix":"btn-"})", R"({"kind":"suffix","suffix":"-lg"})"});
  const ReducedClassValueProductIterationV0 iteration =
      iterate_reduced_class_value_product_constraints(inputs);
  // The final product spells out the required characters -bglnt that the two affixes force,
  // whereas a summary taken straight from a prefixSuffix value leaves them empty, as the first
  // test shows. The result value does not carry them, since its shape has no field for them.
  const std::string expected =
      R"({"schemaVersion":"0","product":"zavel-abstract-value.reduced-product-iteration",)"
      R"("inputCount":2,"appliedConstraintCount":2,"iterationCount":2,"converged":true,)"
      R"("monotoneWitnessValid":true,"resultKind":"prefixSuffix","resultValue":)"
      R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":6,)"
      R"("provenance":"compositeJoin"},"finalProduct":)" +
      std::string(SUMMARY_HEAD) +
      R"("sourceValueKind":"prefixSuffix","prefix":{"prefix":"btn-"},"suffix":{"suffix":"-lg"},)"
      R"("charInclusion":{"mustChars":"-bglnt","mayIncludeOtherChars":true},)"
      R"("lowerBoundLength":6},"steps":[)"
      R"({"iteration":1,"operation":"meetReducedProductConstraint","inputValueKind":"prefix",)"
      R"("resultKind":"prefix","changed":true,"monotoneWithPrevious":true,)"
      R"("reason":"intersection refines Pr x Su x CI axes without widening"},)"
      R"({"iteration":2,"operation":"meetReducedProductConstraint","inputValueKind":"suffix",)"
      R"("resultKind":"prefixSuffix","changed":true,"monotoneWithPrevious":true,)"
      R"("reason":"intersection refines Pr x Su x CI axes without widening"}]})";
  EXPECT_EQ(compact_json(iteration), expected);
  // The tree form keeps the same keys in the same order.
  EXPECT_EQ(json_writer::to_tree(iteration).dump(), expected);
}

TEST(IterateConstraints, SkipsMeetsAndStopsAtBottom) {
  struct Case {
    std::vector<Value> inputs;
    std::string_view result;
    // Counts meets, including those that change nothing, so it can exceed the number of steps
    // marked changed: meeting btn- twice gives 2 with one change.
    uint64_t applied;
    // False after a collapse, when no product is left to summarise.
    bool has_final_product;
    std::vector<std::string> steps;
  };
  // The running product starts without constraints, so an empty list gives top with nothing
  // applied. A skipped exact value leaves top as it is and is not counted; the prefix after it is,
  // which gives 1. A meet that ends in bottom still counts, hence 2 for ab and ac. A bottom input
  // is skipped like an exact one and does not make the result bottom.
  const Case cases[] = {
      {{}, R"({"kind":"top","provenance":"reducedProductUnconstrained"})", 0, true, {}},
      {values_of({R"({"kind":"exact","value":"a"})", R"({"kind":"prefix","prefix":"btn-"})"}),
       R"({"kind":"prefix","prefix":"btn-","provenance":"compositeJoin"})",
       1,
       true,
       {"skip exact->top", "meet prefix->prefix changed"}},
      {values_of({R"({"kind":"prefix","prefix":"ab"})", R"({"kind":"prefix","prefix":"ac"})"}),
       R"({"kind":"bottom"})",
       2,
       false,
       {"meet prefix->prefix changed", "collapse prefix->bottom changed"}},
      // Inputs after the collapse are not looked at.
      {values_of({R"({"kind":"prefix","prefix":"ab"})", R"({"kind":"prefix","prefix":"ac"})",
                  R"({"kind":"suffix","suffix":"x"})", R"({"kind":"exact","value":"q"})"}),
       R"({"kind":"bottom"})",
       2,
       false,
       {"meet prefix->prefix changed", "collapse prefix->bottom changed"}},
      {values_of({R"({"kind":"prefix","prefix":"btn-"})", R"({"kind":"prefix","prefix":"btn-"})"}),
       R"({"kind":"prefix","prefix":"btn-","provenance":"compositeJoin"})",
       2,
       true,
       {"meet prefix->prefix changed", "meet prefix->prefix"}},
      {values_of({R"({"kind":"charInclusion","mustChars":"","mayChars":"ab"})",
                  R"({"kind":"prefix","prefix":"a"})", R"({"kind":"suffix","suffix":"b"})"}),
       R"({"kind":"composite","prefix":"a","suffix":"b","minLength":2,"mustChars":"ab",)"
       R"("mayChars":"ab","provenance":"compositeJoin"})",
       3,
       true,
       {"meet charInclusion->charInclusion changed", "meet prefix->composite changed",
        "meet suffix->composite changed"}},
      {values_of({R"({"kind":"top"})", R"({"kind":"bottom"})"}),
       R"({"kind":"top","provenance":"reducedProductUnconstrained"})",
       1,
       true,
       {"meet top->top", "skip bottom->top"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    const ReducedClassValueProductIterationV0 iteration =
        iterate_reduced_class_value_product_constraints(c.inputs);
    EXPECT_EQ(compact_json(iteration.result_value), c.result);
    // The kind is stored beside the value, so the two could drift apart. The label function
    // accepts either of them, which makes them comparable.
    EXPECT_EQ(class_value_kind_label(iteration.result_kind),
              class_value_kind_label(iteration.result_value));
    // Counts the whole list, including inputs behind a collapse. With four inputs and a conflict
    // at the second this is 4, while iteration_count below is 2.
    EXPECT_EQ(iteration.input_count, c.inputs.size());
    EXPECT_EQ(iteration.applied_constraint_count, c.applied);
    EXPECT_EQ(iteration.final_product.has_value(), c.has_final_product);
    // Holds for a collapse too, since nothing can narrow bottom any further.
    EXPECT_TRUE(iteration.converged);
    EXPECT_TRUE(iteration.monotone_witness_valid);
    std::vector<std::string> steps;
    // describe runs checks of its own, so this loop does more than prepare the comparison below.
    for (const auto& step : iteration.steps) steps.push_back(describe(step));
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(iteration.iteration_count, steps.size());
  }
}

// Values read from JSON that no constructor would build: huge texts,
// unsorted and repeated sets, must-characters outside the allowance, the
// largest minimum. Every operation on every pair must stay total and quick.
TEST(ReducedProduct, StaysTotalAndBoundedOnMalformedValuesReadFromJson) {
  // At this length, work that grows with the square of the text becomes noticeable once it is
  // repeated for each pair and operation.
  const std::string long_prefix(20000, 'a');
  // The entries at index 3 and 5 are picked out again at the end of the test, so their places
  // matter. The array holds std::string and not views because some entries are joined from parts
  // at run time and need an owner.
  const std::string jsons[] = {
      R"({"kind":"prefix","prefix":")" + long_prefix + R"("})",
      R"({"kind":"suffix","suffix":")" + long_prefix + R"(b"})",
      R"({"kind":"prefixSuffix","prefix":"abab","suffix":"abab","minLength":0})",
      R"({"kind":"composite","prefix":"x","minLength":18446744073709551615,)"
      R"("mustChars":"zzyxé","mayChars":""})",
      R"({"kind":"composite","suffix":")" + long_prefix + R"(","mustChars":")" + long_prefix +
          R"(","mayChars":"","mayIncludeOtherChars":true})",
      R"({"kind":"charInclusion","mustChars":"ccba","mayChars":"","mayIncludeOtherChars":false})",
      R"({"kind":"composite","mustChars":"","mayChars":""})",
      R"({"kind":"top","provenance":"automatonStateLimit"})",
      R"({"kind":"finiteSet","values":["b","a","b"]})",
      R"({"kind":"automaton","automaton":{"stateCount":2,"startState":0,"acceptStates":[1,1],)"
      R"("transitions":[{"from":0,"symbol":"a","to":1},{"from":1,"symbol":"b","to":0}]}})",
  };
  std::vector<Value> values;
  for (const std::string& json : jsons) values.push_back(value_of(json));
  // Takes both orders of a pair and each value with itself. The results are thrown away, as the
  // point is that the calls return at all.
  for (const Value& a : values) {
    for (const Value& b : values) {
      for (const Operation operation : {Operation::Intersect, Operation::Join, Operation::Concat}) {
        (void)apply(operation, a, b);
      }
      (void)reduced_product_class_value_is_subset(a, b);
    }
    (void)summarize_reduced_class_value_product(a);
  }
  const ReducedClassValueProductIterationV0 iteration =
      iterate_reduced_class_value_product_constraints(values);
  EXPECT_EQ(iteration.input_count, values.size());
  // An upper limit and not an equality, because the iteration stops at a collapse and leaves the
  // remaining inputs without a step.
  EXPECT_LE(iteration.iteration_count, values.size());

  // Minimums add up to the largest 64-bit value and no further.
  const Product largest = product_of(jsons[3]);
  // Both operands have the minimum 2^64 - 1. A plain unsigned sum would wrap round to 2^64 - 2,
  // still a huge number, so the test compares with the exact maximum.
  const std::optional<Product> doubled = largest.concat(largest);
  ASSERT_TRUE(doubled);
  EXPECT_EQ(doubled->min_length, std::numeric_limits<uint64_t>::max());
  // A must-character the allowance lacks leaves no string to match.
  EXPECT_FALSE(product_of(jsons[5]).matches_string("abc"));
  // Empty even with itself: the product requires characters such as x, but its closed allowance
  // holds none, so it contradicts itself before a second operand adds anything.
  EXPECT_FALSE(largest.intersect(largest));
}

TEST(ExpressionDomainIterations, MeetTheConstraintsEachEntryStates) {
  const auto entry = [](std::string expression_id, ExternalStringTypeFactsV0 facts) {
    return EngineInputTypeFactEntryV0{.file_path = "src/app.tsx",
                                      .expression_id = std::move(expression_id),
                                      .string_type_facts = std::move(facts)};
  };
  const EngineInputTypeFactEntryV0 entries[] = {
      entry("e1", {.kind = "constrained",
                   .constraint_kind = "prefixSuffix",
                   .prefix = "btn-",
                   .suffix = "-lg"}),
      // No affix or character fact: no entry, whatever else is known.
      entry("e2", {.kind = "exact", .values = std::vector<std::string>{"btn"}, .min_len = 3}),
      // An empty prefix is still a constraint, one that constrains nothing.
      entry("e3", {.kind = "unknown", .prefix = ""}),
      // The constraint kind names the facts' own value, not the iteration's.
      entry("e4", {.kind = "constrained",
                   .constraint_kind = "charInclusion",
                   .char_may = "ba",
                   .may_include_other_chars = false}),
      entry("e5", {.kind = "constrained",
                   .constraint_kind = "composite",
                   .prefix = "ab",
                   .char_may = "xy"}),
      entry("e6", {.kind = "constrained",
                   .constraint_kind = "suffix",
                   .suffix = "-lg",
                   .char_must = "x",
                   .may_include_other_chars = true}),
  };
  struct Expected {
    std::string_view expression_id;
    std::string_view input_value_kind;
    // Counts the facts that became constraints, with the character facts taken together as one: e6
    // has a suffix, a required set and a flag, which makes 2. An affix counts when it is present,
    // even if empty, so e3 has 1.
    uint64_t axis_constraint_count;
    std::string_view result;
  };
  // e2 yields no row, so positions here differ from those of the entries and the ids have to be
  // compared. e5 allows just x and y, since other characters are not allowed unless stated; prefix
  // ab contradicts that and gives bottom. In e6 the suffix has 3 bytes and lacks the required x,
  // so the minimum is 3 + 1 = 4.
  const Expected expected[] = {
      {"e1", "prefixSuffix", 2,
       R"({"kind":"prefixSuffix","prefix":"btn-","suffix":"-lg","minLength":6,)"
       R"("provenance":"compositeJoin"})"},
      {"e3", "none", 1, R"({"kind":"top","provenance":"unconstrainedInput"})"},
      {"e4", "charInclusion", 1,
       R"({"kind":"charInclusion","mustChars":"","mayChars":"ab","provenance":"compositeJoin"})"},
      {"e5", "composite", 2, R"({"kind":"bottom"})"},
      {"e6", "suffix", 2,
       R"({"kind":"composite","suffix":"-lg","minLength":4,"mustChars":"-glx","mayChars":"-glx",)"
       R"("mayIncludeOtherChars":true,"provenance":"compositeJoin"})"},
  };
  const std::vector<ExpressionDomainReducedProductIterationEntryV0> iterations =
      iterate_expression_domain_reduced_products(entries);
  // Fatal on a mismatch, since the loop uses one index for both lists and would read past the end
  // of expected if more entries came back.
  ASSERT_EQ(iterations.size(), std::size(expected));
  for (std::size_t i = 0; i < iterations.size(); ++i) {
    SCOPED_TRACE(expected[i].expression_id);
    EXPECT_EQ(iterations[i].expression_id, expected[i].expression_id);
    EXPECT_EQ(iterations[i].file_path, "src/app.tsx");
    EXPECT_EQ(iterations[i].input_value_kind, expected[i].input_value_kind);
    EXPECT_EQ(iterations[i].axis_constraint_count, expected[i].axis_constraint_count);
    // Each axis constraint enters the iteration as one input, so the two counts have to agree.
    EXPECT_EQ(iterations[i].iteration.input_count, expected[i].axis_constraint_count);
    EXPECT_EQ(compact_json(iterations[i].iteration.result_value), expected[i].result);
  }
}

TEST(ExpressionDomainIterations, AClosedEmptyCharacterFactIsSkippedAndWrittenInKeyOrder) {
  // Nothing allowed and nothing required is bottom, which the iteration
  // skips rather than meets.
  const EngineInputTypeFactEntryV0 entry{
      .file_path = "a.tsx",
      .expression_id = "e5",
      .string_type_facts = {.kind = "constrained", .may_include_other_chars = false}};
  const std::vector<ExpressionDomainReducedProductIterationEntryV0> iterations =
      iterate_expression_domain_reduced_products(std::span(&entry, 1));
  // Fatal because front is undefined on an empty vector.
  ASSERT_EQ(iterations.size(), 1u);
  // The same facts show two kinds: top at the entry and bottom in the step that skips them. A skip
  // still makes a step, so iterationCount is 1 while appliedConstraintCount is 0, and the product
  // stays at its unconstrained start.
  const std::string expected =
      R"({"expressionId":"e5","filePath":"a.tsx","inputValueKind":"top",)"
      R"("axisConstraintCount":1,"iteration":)"
      R"({"schemaVersion":"0","product":"zavel-abstract-value.reduced-product-iteration",)"
      R"("inputCount":1,"appliedConstraintCount":0,"iterationCount":1,"converged":true,)"
      R"("monotoneWitnessValid":true,"resultKind":"top",)"
      R"("resultValue":{"kind":"top","provenance":"reducedProductUnconstrained"},)"
      R"("finalProduct":)" +
      std::string(SUMMARY_HEAD) +
      R"("sourceValueKind":"top","charInclusion":{"mustChars":"","mayIncludeOtherChars":true},)"
      R"("lowerBoundLength":0},"steps":[{"iteration":1,)"
      R"("operation":"skipNonReducedProductInput","inputValueKind":"bottom","resultKind":"top",)"
      R"("changed":false,"monotoneWithPrevious":true,)"
      R"("reason":"exact, finite, and bottom inputs are handled by the outer value lattice"}]}})";
  EXPECT_EQ(compact_json(iterations.front()), expected);
  // The record has two ways out, text written directly and a tree that is dumped. Holding both
  // against one string catches a key that is added, dropped or moved in just one of them.
  EXPECT_EQ(json_writer::to_tree(iterations.front()).dump(), expected);
}

}  // namespace
}  // namespace zavel_abstract_value::reduced_product
