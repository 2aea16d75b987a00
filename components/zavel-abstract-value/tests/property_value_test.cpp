/*
 * Exercises the abstract CSS value lattice and the narrowing of property candidates built on it.
 * Text becomes a value, values are joined, flattened and compared, candidates are reduced to one
 * property value, and values and narrowing results are written as JSON. Value builders leave the
 * typed payload unset, so checks of texts strip payloads from the result first, while payloads get
 * checks of their own. Narrowing checks mostly go through one helper that fixes the property and
 * asks for no condition and no layer. The tests share only constants and pure helpers, so they can
 * run in any order.
 */
#include "zavel-abstract-value/src/property_value.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-abstract-value/src/typed_value.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zavel_abstract_value::property_value {
namespace {

using Value = AbstractCssValueV0;
using Typed = AbstractCssTypedValueV0;
using PropertyValue = AbstractPropertyValueV0;
using Candidate = AbstractPropertyValueCandidateV0;
using typed_value::compare_abstract_css_values_with_typed_payloads;

// Renders a record through the `write_json` overload that fits its type. The layout is compact, so
// expected strings must hold no white space between tokens, and comparing whole strings also pins
// the key order.
template <class Record> std::string json_of(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// These builders store the text untouched: nothing is trimmed, canonicalised, sorted or typed. An
// expected set therefore has to be spelled in the order the join produces, and an expected value
// carries no payload unless the test adds one.
Value exact(std::string value) { return {Value::Exact{.value = std::move(value)}}; }
Value raw(std::string value) { return {Value::Raw{.value = std::move(value)}}; }
Value set(std::vector<std::string> values) {
  return {Value::FiniteSet{.values = std::move(values)}};
}
const Value BOTTOM{Value::Bottom{}};
const Value TOP{Value::Top{}};

// The typed payload of an exact or finite-set value.
std::optional<Typed> payload_of(const Value& value) {
  // An empty result has two causes: the value has no payload, or its shape (bottom, raw or top)
  // cannot hold one. A check against a concrete payload thus also proves that the shape is exact
  // or finite set.
  if (const auto* e = std::get_if<Value::Exact>(&value.shape)) return e->typed;
  if (const auto* s = std::get_if<Value::FiniteSet>(&value.shape)) return s->typed;
  return std::nullopt;
}

// `value` without its typed payload, for checks of the texts alone.
Value without_payload(Value value) {
  // Works on its own copy, so the caller's value keeps its payload and can still be used whole in
  // other checks. Shapes without a payload pass through unchanged.
  if (auto* e = std::get_if<Value::Exact>(&value.shape)) e->typed.reset();
  if (auto* s = std::get_if<Value::FiniteSet>(&value.shape)) s->typed.reset();
  return value;
}

// `value()` throws when the text yields no scalar, so a bad fixture fails its test at once instead
// of comparing against an empty payload. It goes straight to the scalar parser and therefore also
// types texts that `abstract_css_value_from_text` leaves raw, such as "2x".
Typed typed_exact(std::string_view text) {
  return {Typed::Exact{.value = typed_value::abstract_css_typed_scalar_from_text(text).value()}};
}

TEST(AbstractCssValueFromText, TrimsCanonicalisesAndTypes) {
  // U+3000 is the ideographic space, so trimming must cover Unicode white space and not just
  // ASCII. Once trimmed, the text is empty and gives bottom, the same as an empty input.
  const Value blank = abstract_css_value_from_text(" \t\u3000");
  EXPECT_EQ(blank, BOTTOM);
  EXPECT_EQ(abstract_css_value_from_text(""), BOTTOM);

  const Value length = abstract_css_value_from_text("  10PX ");
  const auto* exact = std::get_if<Value::Exact>(&length.shape);
  // Ends the test on a wrong shape, since the lines below dereference the pointer.
  ASSERT_NE(exact, nullptr);
  // The expected text comes from the canonicaliser itself, called on the already trimmed input.
  // This pins that trimming and canonicalising both happen, without fixing here what the canonical
  // spelling is.
  EXPECT_EQ(exact->value, zavel_value_lattice::canonicalize_css_value("10PX"));
  ASSERT_TRUE(exact->typed.has_value());
  EXPECT_EQ(typed_value::abstract_css_typed_value_kind_label(*exact->typed), "dimension:length");

  // var() has no canonical form: kept as written, trimmed.
  EXPECT_EQ(abstract_css_value_from_text(" var(--x)  "), raw("var(--x)"));
}

TEST(JoinAbstractCssValues, FollowsTheLattice) {
  struct Case {
    std::string_view name;
    Value left;
    Value right;
    Value joined;
  };
  // Two different texts form a set in byte order whatever side they come from: raw "y" joined with
  // raw "x" gives {"x", "y"}. For one shared text, exact wins over raw. A union with no members
  // collapses to bottom, so two empty sets do not yield an empty set.
  const Case cases[] = {
      {"bottom is the identity", BOTTOM, raw("x"), raw("x")},
      {"bottom on the right", set({"a", "b"}), BOTTOM, set({"a", "b"})},
      {"top absorbs", TOP, exact("a"), TOP},
      {"top absorbs on the right", BOTTOM, TOP, TOP},
      {"equal raw texts", raw("x"), raw("x"), raw("x")},
      {"two raw texts", raw("y"), raw("x"), set({"x", "y"})},
      {"two exact texts in byte order", exact("b"), exact("a"), set({"a", "b"})},
      {"exact and raw of one text", exact("a"), raw("a"), exact("a")},
      {"union of sets", set({"a", "c"}), set({"b", "c"}), set({"a", "b", "c"})},
      {"set with an empty set", set({"a", "b"}), set({}), set({"a", "b"})},
      {"two empty sets", set({}), set({}), BOTTOM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The join may attach a payload that the builders never set, so it is dropped before
    // comparing. The payloads are covered by the next test.
    EXPECT_EQ(without_payload(join_abstract_css_values(c.left, c.right)), c.joined);
  }
}

TEST(JoinAbstractCssValues, ComputesTypedPayloads) {
  // Equal exact texts keep the value and join the payloads.
  const Value one = abstract_css_value_from_text("1px");
  // Compares the whole value, payload included: joining a value with itself must change nothing.
  EXPECT_EQ(join_abstract_css_values(one, one), one);

  // A finite set types its members afresh, ignoring the inputs' payloads.
  const Value lengths = join_abstract_css_values(one, abstract_css_value_from_text("2px"));
  // The expected payload is built from the two scalars directly, which shows that the set's
  // payload depends on its member texts and not on how the inputs were made.
  const Typed both = typed_value::finite_typed_value_set_from_iter(
      std::vector{typed_value::abstract_css_typed_scalar_from_text("1px").value(),
                  typed_value::abstract_css_typed_scalar_from_text("2px").value()});
  EXPECT_EQ(payload_of(lengths), both);

  const Value mixed = join_abstract_css_values(one, abstract_css_value_from_text("red"));
  // A length and a colour keyword share no typed set, so the payload widens to top. The value
  // itself does not: `payload_of` would return nothing if its shape were top.
  EXPECT_EQ(payload_of(mixed), Typed{Typed::Top{}});

  // Raw members without a canonical form add nothing to the payload.
  const Value with_raw = join_abstract_css_values(one, raw("var(--x)"));
  EXPECT_EQ(payload_of(with_raw), typed_exact("1px"));

  // A one-text result is typed from that text.
  EXPECT_EQ(payload_of(join_abstract_css_values(raw("auto"), set({"auto"}))), typed_exact("auto"));
}

// Bottom gives an empty list and top gives the marker "<top>", so a caller can tell "no value"
// from "could be anything".
TEST(FlattenCssValueSet, ListsTheTexts) {
  EXPECT_EQ(flatten_css_value_set(BOTTOM), std::vector<std::string>{});
  EXPECT_EQ(flatten_css_value_set(raw("x")), std::vector<std::string>{"x"});
  EXPECT_EQ(flatten_css_value_set(set({"a", "b"})), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(flatten_css_value_set(TOP), std::vector<std::string>{"<top>"});
}

// The answer has three states: true, false, or empty when the comparison cannot be decided from
// the typed numbers.
TEST(CompareAbstractCssValues, ComparesTypedNumbersAcrossUnits) {
  using C = CssValueComparison;
  struct Case {
    std::string_view left;
    C comparison;
    std::string_view right;
    std::optional<bool> answer;
  };
  // Absolute units are converted before comparing: 1in is 96px, 1cm is about 37.8px and so less
  // than 1in, and 0.25turn is 90deg. There is no answer when a conversion needs context (em, %),
  // when a plain number meets a length, or for keywords. Even var(--a) against itself stays
  // unknown, because the equal texts are raw and have no number to compare.
  const Case cases[] = {
      {"1in", C::Equal, "96px", true},         {"1in", C::NotEqual, "96px", false},
      {"1cm", C::Less, "1in", true},           {"1cm", C::Greater, "1in", false},
      {"90deg", C::Equal, "0.25turn", true},   {"100ms", C::Less, "1s", true},
      {"3", C::GreaterOrEqual, "3", true},     {"1em", C::Equal, "16px", std::nullopt},
      {"10px", C::Equal, "10%", std::nullopt}, {"5", C::Equal, "5px", std::nullopt},
      {"red", C::Equal, "blue", std::nullopt}, {"var(--a)", C::Equal, "var(--a)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " vs " + std::string(c.right));
    EXPECT_EQ(compare_abstract_css_values_with_typed_payloads(
                  abstract_css_value_from_text(c.left), c.comparison,
                  abstract_css_value_from_text(c.right)),
              c.answer);
  }
}

TEST(CompareAbstractCssValues, ComparesResolutionsByTheirPayloads) {
  // Resolution texts have no canonical form, so values read from text are
  // raw and compare as unknown; typed payloads given outright still compare.
  const auto resolution = [](std::string_view text) {
    // Text and payload come from the same string, but the payload is set by hand, which bypasses
    // the reading step that would leave the value raw.
    return Value{Value::Exact{.value = std::string(text), .typed = typed_exact(text)}};
  };
  using C = CssValueComparison;
  EXPECT_EQ(compare_abstract_css_values_with_typed_payloads(resolution("2x"), C::Equal,
                                                            resolution("2dppx")),
            true);
  // One dppx is 96dpi, so 2x equals 2 * 96 = 192dpi.
  EXPECT_EQ(compare_abstract_css_values_with_typed_payloads(resolution("2x"), C::Equal,
                                                            resolution("192dpi")),
            true);
  EXPECT_EQ(compare_abstract_css_values_with_typed_payloads(abstract_css_value_from_text("2x"),
                                                            C::Equal,
                                                            abstract_css_value_from_text("2dppx")),
            std::nullopt);
}

TEST(CompareAbstractCssValues, TreatsNoiseAsEqualityNotOrder) {
  using C = CssValueComparison;
  // The two numbers differ by 1e-10, which counts as noise. The operators must agree on that:
  // Equal, LessOrEqual and GreaterOrEqual hold, while NotEqual, Less and Greater do not. A plain
  // `<` on the numbers would call b less than a and contradict Equal.
  const Value a = abstract_css_value_from_text("1.0000000001px");
  const Value b = abstract_css_value_from_text("1px");
  EXPECT_EQ(compare_abstract_css_values_with_typed_payloads(b, C::Equal, a), true);
  EXPECT_EQ(compare_abstract_css_values_with_typed_payloads(b, C::NotEqual, a), false);
  EXPECT_EQ(compare_abstract_css_values_with_typed_payloads(b, C::LessOrEqual, a), true);
  EXPECT_EQ(compare_abstract_css_values_with_typed_payloads(b, C::Less, a), false);
  EXPECT_EQ(compare_abstract_css_values_with_typed_payloads(a, C::Greater, b), false);
  EXPECT_EQ(compare_abstract_css_values_with_typed_payloads(a, C::GreaterOrEqual, b), true);
  // Conversion noise: 2.54cm and 1in differ in the last bits.
  const Value cm = abstract_css_value_from_text("2.54cm");
  const Value in = abstract_css_value_from_text("1in");
  EXPECT_EQ(compare_abstract_css_values_with_typed_payloads(cm, C::Equal, in), true);
  // Less is checked in both directions because rounding may leave either side slightly larger;
  // neither may count as an order.
  EXPECT_EQ(compare_abstract_css_values_with_typed_payloads(cm, C::Less, in), false);
  EXPECT_EQ(compare_abstract_css_values_with_typed_payloads(in, C::Less, cm), false);
  // An ordinal past the last one, as read from outside, acts as
  // greater-or-equal.
  EXPECT_EQ(compare_abstract_css_values_with_typed_payloads(b, static_cast<C>(9), a), true);
  // 1px >= 2px is false, which shows that the fallback really compares. An unknown ordinal treated
  // as always true, or as less-or-equal, would pass the check above but fail this one.
  EXPECT_EQ(compare_abstract_css_values_with_typed_payloads(abstract_css_value_from_text("1px"),
                                                            static_cast<C>(9),
                                                            abstract_css_value_from_text("2px")),
            false);
}

// The search looks inside other functions and stops at the first reference that it can read, so
// calc(var(--x) + 1px) gives "--x".
TEST(ReferencedCustomPropertyName, FindsTheFirstVarName) {
  struct Case {
    std::string_view text;
    std::optional<std::string> name;
  };
  // White space after the parenthesis is skipped, the no-break space included, and the name ends
  // before a comma or closing parenthesis: "var(  --gap, 4px)" gives "--gap". A name must start
  // with two dashes, so "a" and "-" give nothing while a bare "--" is accepted. Input that ends
  // right after "var(" is not an error but simply has no name.
  const Case cases[] = {
      {"var(  --gap, 4px)", "--gap"},  {"var(--a)", "--a"},
      {"calc(var(--x) + 1px)", "--x"}, {"var(--a) var(--b)", "--a"},
      {"var(\u00a0--nbsp)", "--nbsp"}, {"var(--)", "--"},
      {"var(a)", std::nullopt},        {"var(-)", std::nullopt},
      {"var(", std::nullopt},          {"VAR(--x)", std::nullopt},
      {"10px", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(referenced_custom_property_name(c.text), c.name);
  }
}

// The property is always "color", the one that `narrow` asks for. Conditions, layer, rank and
// source order stay at their defaults unless a test sets them afterwards.
Candidate candidate(std::string value, std::optional<std::string> pseudo_state = std::nullopt) {
  return {.property_name = "color", .value = std::move(value), .pseudo_state = pseudo_state};
}

// Adds what choosing a cascade winner needs: a rank, an order and the mark that the order may be
// compared. An empty `order` stands for a candidate whose position is not known.
Candidate ranked(std::string value, uint8_t rank, std::optional<int32_t> order) {
  return {.property_name = "color",
          .value = std::move(value),
          .source_order = order,
          .cascade_rank = rank,
          .source_order_comparable = true};
}

// Requests no condition, no layer name and no layer order. Only the pseudo state and the layer
// scope vary, so tests that need the other filters call the full function themselves.
AbstractPropertyValueNarrowingV0 narrow(const std::vector<Candidate>& candidates,
                                        std::optional<std::string> pseudo_state = std::nullopt,
                                        bool exact_layer = true) {
  return narrow_abstract_property_value_for_cascade_branch("color", pseudo_state, {}, std::nullopt,
                                                           std::nullopt, exact_layer, candidates);
}

TEST(NarrowAbstractPropertyValue, WithoutCandidatesGivesBottom) {
  const auto narrowing = narrow({});
  EXPECT_EQ(narrowing.value, PropertyValue{PropertyValue::Bottom{.property_name = "color"}});
  // Parts of the request that were not given, and the display value, leave no key at all, whereas
  // both counts are written even at zero. The adjacent raw literals join into one line without
  // breaks.
  EXPECT_EQ(json_of(narrowing),
            R"({"schemaVersion":"0","product":"zavel-abstract-value.property-value-narrowing",)"
            R"("stylesheetScope":"singleStylesheet","propertyName":"color",)"
            R"("requestedLayerScope":"exactLayer","candidateCount":0,"matchedCandidateCount":0,)"
            R"("value":{"kind":"bottom","propertyName":"color"}})");
}

// "#FF0000" and "red" share the canonical form "red", so two candidates still narrow to one exact
// value. The value holds the canonical text, the display value the trimmed spelling of the first
// candidate, and the matched count stays 2 because it counts candidates and not distinct values.
TEST(NarrowAbstractPropertyValue, SharedCanonicalFormShowsTheFirstSpelling) {
  const auto narrowing = narrow({candidate("  #FF0000 "), candidate("red")});
  const auto* exact = std::get_if<PropertyValue::Exact>(&narrowing.value.shape);
  ASSERT_NE(exact, nullptr);
  EXPECT_EQ(exact->value, "red");
  EXPECT_EQ(narrowing.display_value, "#FF0000");
  EXPECT_EQ(narrowing.matched_candidate_count, 2u);
}

TEST(NarrowAbstractPropertyValue, MatchesPseudoStatesConditionsAndLayers) {
  const auto hover = candidate("green", "hover");
  const auto plain = candidate("red");
  // Without a requested state only the plain candidate matches.
  EXPECT_EQ(narrow({hover, plain}).matched_candidate_count, 1u);
  // With one, both do, and the set lists the states present.
  const auto narrowing = narrow({hover, plain}, "hover", /*exact_layer=*/false);
  // The plain candidate matches a hover request too, but adds no entry to `pseudo_states`; only
  // "hover" is listed. With two possible values there is no single display value, so the spellings
  // go to `display_values`.
  const PropertyValue both{PropertyValue::FiniteSet{
      .property_name = "color", .values = {"green", "red"}, .pseudo_states = {"hover"}}};
  EXPECT_EQ(narrowing.value, both);
  EXPECT_EQ(narrowing.display_values, (std::vector<std::string>{"green", "red"}));
  EXPECT_FALSE(narrowing.display_value.has_value());

  Candidate in_media = candidate("navy");
  in_media.condition_context = {"@media print"};
  Candidate layered = candidate("teal");
  layered.layer_name = "base";
  layered.layer_order = 1;
  // Just the plain candidate remains: the request names no condition, which rules out the @media
  // one, and the exact layer scope rules out the layered one.
  EXPECT_EQ(narrow({in_media, layered, plain}).matched_candidate_count, 1u);
  // Loosening the layer scope lets the layered candidate in, giving 2. It has no effect on
  // conditions, so the @media candidate is still left out.
  EXPECT_EQ(narrow({in_media, layered, plain}, std::nullopt, false).matched_candidate_count, 2u);
  const std::vector<std::string> print = {"@media print"};
  const std::vector<Candidate> in_print_or_plain = {in_media, plain};
  // Conditions are stricter than pseudo states: when "@media print" is requested, the
  // unconditional candidate no longer matches, whereas a plain candidate does match a request for
  // hover.
  EXPECT_EQ(narrow_abstract_property_value_for_cascade_branch(
                "color", std::nullopt, print, std::nullopt, std::nullopt, true, in_print_or_plain)
                .matched_candidate_count,
            1u);
}

// A single winner is chosen only in the exact layer scope and when the orders can be compared.
// Otherwise the result is the set of possible values, with no display value.
TEST(NarrowAbstractPropertyValue, PicksTheCascadeWinnerWhenOrdersCompare) {
  struct Case {
    std::string_view name;
    std::vector<Candidate> candidates;
    bool exact_layer;
    PropertyValue value;
    std::optional<std::string> display_value;
  };
  const PropertyValue green{PropertyValue::Exact{.property_name = "color", .value = "green"}};
  const PropertyValue red{PropertyValue::Exact{.property_name = "color", .value = "red"}};
  const PropertyValue both{
      PropertyValue::FiniteSet{.property_name = "color", .values = {"green", "red"}}};
  // Candidates compare by rank first and then by source order: (1, 1) beats (0, 2). On a full tie
  // such as (0, 3) twice, the one later in the list wins. A single missing order is enough to keep
  // both values. The winner's display value is its own trimmed spelling, "#FF0000", although its
  // value is the canonical "red".
  const Case cases[] = {
      {"greater source order",
       {ranked("red", 0, 1), ranked(" green ", 0, 2)},
       true,
       green,
       "green"},
      {"rank before order", {ranked("green", 1, 1), ranked("red", 0, 2)}, true, green, "green"},
      {"later of equal pairs", {ranked("red", 0, 3), ranked("green", 0, 3)}, true, green, "green"},
      {"winner's own spelling",
       {ranked("green", 0, 1), ranked(" #FF0000 ", 0, 2)},
       true,
       red,
       "#FF0000"},
      {"one order missing",
       {ranked("red", 0, 1), ranked("green", 0, std::nullopt)},
       true,
       both,
       std::nullopt},
      {"not exact layer", {ranked("red", 0, 1), ranked("green", 0, 2)}, false, both, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto narrowing = narrow(c.candidates, std::nullopt, c.exact_layer);
    EXPECT_EQ(narrowing.value, c.value);
    EXPECT_EQ(narrowing.display_value, c.display_value);
  }
  // Orders that the producer does not vouch for do not pick a winner.
  std::vector<Candidate> modules = {ranked("red", 0, 1), ranked("green", 0, 2)};
  // Only the first candidate loses its mark; the second keeps it. One order that cannot be
  // compared is enough to prevent a choice between the two.
  modules[0].source_order_comparable = false;
  EXPECT_EQ(narrow(modules).value, both);
}

TEST(NarrowAbstractPropertyValue, DisplaysCustomPropertyReferences) {
  // The value keeps just the name "--brand"; the fallback "red" survives only in the display
  // value, which is the whole trimmed text.
  const auto read = narrow({candidate(" var(--brand, red) ")});
  const PropertyValue brand{PropertyValue::CustomPropertyReference{
      .property_name = "color", .custom_property_name = "--brand"}};
  EXPECT_EQ(read.value, brand);
  EXPECT_EQ(read.display_value, "var(--brand, red)");

  const PropertyValue focused{PropertyValue::CustomPropertyReference{
      .property_name = "color", .custom_property_name = "--x", .pseudo_state = "focus"}};
  // The direct path for one candidate trims the text as well and carries the pseudo state into the
  // reference.
  EXPECT_EQ(abstract_property_value_from_single_candidate("color", "focus", " var(--x) "), focused);
  // A reference can win the cascade like any other value: order 2 beats order 1, so the display
  // value is the reference and "red" is dropped.
  const auto winner = narrow({ranked("red", 0, 1), ranked("var(--late)", 0, 2)});
  EXPECT_EQ(winner.display_value, "var(--late)");
}

TEST(PropertyValueJson, WritesKeysInOrder) {
  struct Case {
    PropertyValue value;
    std::string_view json;
  };
  // An absent pseudo state leaves out its key, but the list in a finite set is written as [] even
  // when empty. Readers of this JSON must expect both conventions.
  const Case cases[] = {
      {{PropertyValue::Exact{.property_name = "color", .value = "red", .pseudo_state = "hover"}},
       R"({"kind":"exact","propertyName":"color","value":"red","pseudoState":"hover"})"},
      {{PropertyValue::Exact{.property_name = "color", .value = "red"}},
       R"({"kind":"exact","propertyName":"color","value":"red"})"},
      {{PropertyValue::FiniteSet{.property_name = "color", .values = {"a", "b"}}},
       R"({"kind":"finiteSet","propertyName":"color","values":["a","b"],"pseudoStates":[]})"},
      {{PropertyValue::CustomPropertyReference{.property_name = "gap",
                                               .custom_property_name = "--gap"}},
       R"({"kind":"customPropertyReference","propertyName":"gap","customPropertyName":"--gap"})"},
      {{PropertyValue::Top{.property_name = "gap"}}, R"({"kind":"top","propertyName":"gap"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(json_of(c.value), c.json);
  }
}

// Counterpart to the empty request above: with state, condition, layer name and layer order all
// given, their keys appear, and a candidate that agrees on all four is matched.
TEST(PropertyValueJson, WritesTheFullRequest) {
  Candidate layered = candidate("red", "hover");
  layered.condition_context = {"@media screen"};
  layered.layer_name = "base";
  // A negative order has to survive both the match against the request and the output, where it
  // appears as -2.
  layered.layer_order = -2;
  const std::vector<std::string> screen = {"@media screen"};
  const auto narrowing = narrow_abstract_property_value_for_cascade_branch(
      "color", "hover", screen, "base", -2, true, std::vector{layered});
  EXPECT_EQ(
      json_of(narrowing),
      R"({"schemaVersion":"0","product":"zavel-abstract-value.property-value-narrowing",)"
      R"("stylesheetScope":"singleStylesheet","propertyName":"color",)"
      R"("requestedPseudoState":"hover","requestedConditionContext":["@media screen"],)"
      R"("requestedLayerName":"base","requestedLayerOrder":-2,)"
      R"("requestedLayerScope":"exactLayer","candidateCount":1,"matchedCandidateCount":1,)"
      R"("displayValue":"red",)"
      R"("value":{"kind":"exact","propertyName":"color","value":"red","pseudoState":"hover"}})");
}

TEST(AbstractCssValueJson, WritesWithoutPayloadsAndReadsBack) {
  // The two arrays are read by the same index and must stay in step and of equal length. Only the
  // "1px" entry carries a payload, and its JSON shows no trace of it.
  const Value values[] = {BOTTOM, abstract_css_value_from_text("1px"), set({"a", "b"}), raw("x"),
                          TOP};
  const std::string_view texts[] = {R"({"kind":"bottom"})", R"({"kind":"exact","value":"1px"})",
                                    R"({"kind":"finiteSet","values":["a","b"]})",
                                    R"({"kind":"raw","value":"x"})", R"({"kind":"top"})"};
  for (std::size_t i = 0; i < std::size(values); ++i) {
    SCOPED_TRACE(texts[i]);
    EXPECT_EQ(json_of(values[i]), texts[i]);
    // Reading gives no payload unless the input has one.
    EXPECT_EQ(read_abstract_css_value(texts[i]), without_payload(values[i]));
  }
}

TEST(AbstractCssValueJson, ReadsEveryAcceptedForm) {
  struct Case {
    std::string_view json;
    Value value;
  };
  // The payload spelled out in JSON must equal the one obtained by typing "1px", so both ways of
  // building it have to agree.
  const Value typed_one{Value::Exact{.value = "1px", .typed = typed_exact("1px")}};
  // In object form the keys may come in any order, unknown keys are ignored, and a null payload
  // counts as absent. In array form the tag comes first, then the fields by position; the payload
  // is last and may be left out, as ["exact","a"] shows.
  const Case cases[] = {
      {R"({"value":"x","kind":"raw","other":1})", raw("x")},
      {R"({"kind":"exact","value":"a","typed":null})", exact("a")},
      {R"({"kind":"exact","value":"1px","typed":{"kind":"exact","value":{"kind":"dimension",)"
       R"("serialized":"1px","number":"1","unit":"px","numericType":"length"}}})",
       typed_one},
      {R"(["exact","a"])", exact("a")},
      {R"(["finiteSet",["a","b"],{"kind":"top"}])",
       {Value::FiniteSet{.values = {"a", "b"}, .typed = Typed{Typed::Top{}}}}},
      {R"(["raw","x"])", raw("x")},
      {R"(["top"])", TOP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(read_abstract_css_value(c.json), c.value);
  }
}

TEST(AbstractCssValueJson, NamesWhatIsWrong) {
  struct Case {
    std::string_view json;
    std::string_view message;
  };
  // The message starts with the path to the fault where there is one, such as "typed.kind" or
  // "[0]", and ends with the position reached. In {"kind":"maybe"} column 15 is the closing quote
  // of "maybe"; a missing field is noticed only at the closing brace, column 16 for
  // {"kind":"exact"}. In array form the length counts the fields after the tag, so ["exact"] has
  // length 0.
  const Case cases[] = {
      {R"({"kind":"maybe"})", "kind: unknown variant `maybe`, expected one of `bottom`, `exact`, "
                              "`finiteSet`, `raw`, `top` at line 1 column 15"},
      {R"(["maybe"])", "[0]: unknown variant `maybe`, expected one of `bottom`, `exact`, "
                       "`finiteSet`, `raw`, `top` at line 1 column 8"},
      {R"({"kind":"exact"})", "missing field `value` at line 1 column 16"},
      {R"({"kind":"finiteSet","values":"a"})",
       "values: invalid type: string \"a\", expected a sequence at line 1 column 32"},
      {R"({"kind":"raw","value":1})",
       "value: invalid type: integer `1`, expected a string at line 1 column 23"},
      {R"(["exact"])",
       "invalid length 0, expected struct variant AbstractCssValueV0::Exact at line 1 column 9"},
      {R"(["finiteSet"])", "invalid length 0, expected struct variant "
                           "AbstractCssValueV0::FiniteSet at line 1 column 13"},
      {R"(["raw"])",
       "invalid length 0, expected struct variant AbstractCssValueV0::Raw at line 1 column 7"},
      {R"({"kind":"exact","value":"a","typed":{"kind":"odd"}})",
       "typed.kind: unknown variant `odd`, expected one of `exact`, `compound`, `finiteSet`, "
       "`top` at line 1 column 49"},
      {R"("exact")", "invalid type: string \"exact\", expected internally tagged enum "
                     "AbstractCssValueV0 at line 1 column 7"},
      {R"({"kind":)", "kind: EOF while parsing a value at line 1 column 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const auto read = read_abstract_css_value(c.json);
    // The error is read only after the failure is confirmed. An input that is wrongly accepted
    // ends the test here, so the cases after it do not run.
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), c.message);
  }
}

}  // namespace
}  // namespace zavel_abstract_value::property_value
