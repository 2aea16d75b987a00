/*
 * Checks how var() references in custom properties are replaced, first for one value against an
 * environment, then for a whole environment iterated until it stops changing. Small builders
 * assemble inputs and expected values, and table cases pair each input with its result. The
 * fixed-point cases also compare the trace, one row per step, so they pin how an answer was
 * reached as well as the answer itself. Two stress cases cover very deep values and references
 * that fan out exponentially. The summary cases check the counts and the exact JSON produced from
 * such a run.
 */
#include "zavel-cascade/src/custom_property_least_fixed_point.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zavel_cascade::custom_property_least_fixed_point {
namespace {

using model::CascadeValue;

CascadeValue lit(std::string text) { return CascadeValue::literal(std::move(text)); }
CascadeValue ref(std::string name) { return CascadeValue::var(std::move(name)); }
// The fallback is itself a value, so references nest: ref("a", ref("b", lit("x"))) tries a, then
// b, and ends at the text x.
CascadeValue ref(std::string name, CascadeValue fallback) {
  return CascadeValue::var(std::move(name), std::move(fallback));
}
CascadeValue parts(std::vector<CascadeValue> pieces) {
  return CascadeValue::composite(std::move(pieces));
}
// A composite of one part, without the copy an initializer list would make.
CascadeValue wrap(CascadeValue part) {
  // Elements of an initializer list are const, so a part placed in one cannot be moved out again.
  // Pushing into a vector moves it, which matters where one growing value is wrapped 100000 times.
  std::vector<CascadeValue> pieces;
  pieces.push_back(std::move(part));
  return CascadeValue::composite(std::move(pieces));
}
// Three values without text that must stay distinct. INVALID is the answer when neither a binding
// nor a fallback works, UNSET makes a binding read as missing, and UNKNOWN is passed on from a
// binding or returned when the step budget runs out.
const CascadeValue INVALID{CascadeValue::GuaranteedInvalid{}};
const CascadeValue UNSET{CascadeValue::Unset{}};
const CascadeValue UNKNOWN{CascadeValue::Indeterminate{}};

// Comparing the compact JSON checks the whole nested structure, and a failed expectation prints
// both sides as readable text.
std::string json_of(const CascadeValue& value) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  model::write_json(writer, value);
  return writer.take_text();
}

// The cycle cases turn on which reference closes the loop. With a = var(b) and b = var(a, red),
// reading a enters b, where var(a, red) meets a while it is still being visited. That reference is
// invalid outright and red is not used, so b and then a are invalid too.
TEST(SubstituteCustomProperties, ReferencesResolveOrFallBack) {
  struct Case {
    const char* name;
    CascadeValue value;
    CustomPropertyEnvironment environment;
    CascadeValue expected;
  };
  const Case cases[] = {
      {"literal stands", lit("red"), {{"a", lit("blue")}}, lit("red")},
      {"keyword stands", {CascadeValue::Inherit{}}, {}, {CascadeValue::Inherit{}}},
      {"bound reference", ref("a"), {{"a", lit("blue")}}, lit("blue")},
      {"missing without fallback", ref("a"), {}, INVALID},
      {"missing with fallback", ref("a", lit("red")), {}, lit("red")},
      {"unset reads as missing", ref("a", lit("red")), {{"a", UNSET}}, lit("red")},
      {"unset without fallback", ref("a"), {{"a", UNSET}}, INVALID},
      {"chain through bindings", ref("a"), {{"a", ref("b")}, {"b", lit("2px")}}, lit("2px")},
      {"invalid binding takes the fallback",
       ref("a", lit("red")),
       {{"a", ref("gone")}},
       lit("red")},
      {"fallback is substituted", ref("gone", ref("c")), {{"c", lit("green")}}, lit("green")},
      {"indeterminate binding kept", ref("a"), {{"a", UNKNOWN}}, UNKNOWN},
      {"cycle", ref("a"), {{"a", ref("b")}, {"b", ref("a")}}, INVALID},
      {"cycle ignores the inner fallback",
       ref("a"),
       {{"a", ref("b")}, {"b", ref("a", lit("red"))}},
       INVALID},
      {"fallback naming the reference itself is a cycle", ref("a", ref("a")), {}, INVALID},
      {"composite part invalid", parts({lit("1px"), ref("gone")}), {}, INVALID},
      {"composite kept, not flattened",
       parts({lit("1px "), ref("gap")}),
       {{"gap", parts({lit("2px"), lit(" 3px")})}},
       parts({lit("1px "), parts({lit("2px"), lit(" 3px")})})},
      {"one name twice is no cycle",
       parts({ref("x"), ref("x")}),
       {{"x", lit("1")}},
       parts({lit("1"), lit("1")})},
      {"sibling references share no visiting",
       parts({ref("a"), ref("b")}),
       {{"a", ref("b")}, {"b", lit("z")}},
       parts({lit("z"), lit("z")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(json_of(substitute_custom_properties(c.value, c.environment)), json_of(c.expected));
  }
}

// Both halves build their values level by level in a loop, so the depth tests substitution,
// comparison and destruction rather than the builders.
TEST(SubstituteCustomProperties, DeepValuesNeedNoDeepStack) {
  constexpr int DEPTH = 100000;
  // A fallback chain through distinct missing names ends at its innermost
  // literal.
  CascadeValue fallbacks = lit("end");
  // Each round puts the previous value inside a new reference, so m99999 ends up outermost and m0
  // holds the literal. The names differ, so no reference can be taken for a cycle.
  for (int i = 0; i < DEPTH; ++i) fallbacks = ref("m" + std::to_string(i), std::move(fallbacks));
  EXPECT_EQ(substitute_custom_properties(fallbacks, {}), lit("end"));

  // Composites nested that deep keep their shape around the substituted
  // reference, and the fixed point compares such values.
  CascadeValue nested = ref("x");
  // Grown in step with the nested value, so both have the same number of wrappers and differ just
  // in the core: the reference to x against its text 1.
  CascadeValue expected = lit("1");
  for (int i = 0; i < DEPTH; ++i) {
    nested = wrap(std::move(nested));
    expected = wrap(std::move(expected));
  }
  const CustomPropertyEnvironment environment{{"deep", nested}, {"x", lit("1")}};
  const CustomPropertyLeastFixedPointRun run =
      compute_custom_property_env_least_fixed_point(environment);
  EXPECT_TRUE(run.reached_fixed_point);
  EXPECT_EQ(run.environment.at("deep"), expected);
}

// Two properties per level, each trying both of the next level (one as its
// binding, the other as the fallback after the binding failed): 2^levels
// steps to find that the last level is invalid, if nothing stopped it.
CustomPropertyEnvironment fan_out(int levels) {
  const std::string last = std::to_string(levels);
  // The name "missing" is bound nowhere, so both properties of the last level are invalid, and so
  // is every property above them.
  CustomPropertyEnvironment environment{{"a" + last, ref("missing")}, {"b" + last, ref("missing")}};
  for (int i = 0; i < levels; ++i) {
    const std::string next = std::to_string(i + 1);
    // The fallback is tried after the first reference has failed, so each level doubles the work
    // of the level below it.
    const CascadeValue both = ref("a" + next, ref("b" + next));
    environment.emplace("a" + std::to_string(i), both);
    environment.emplace("b" + std::to_string(i), both);
  }
  return environment;
}

TEST(SubstituteCustomProperties, FanOutStopsAtTheStepBudget) {
  // From a0 the last level is 40 levels down, about 2^40 or a trillion tries, so the budget ends
  // the search with UNKNOWN. From a30 it is 10 levels down, about a thousand tries, and the search
  // can finish.
  const CustomPropertyEnvironment environment = fan_out(40);
  EXPECT_EQ(substitute_custom_properties(ref("a0"), environment), UNKNOWN);
  // Few enough steps: the chain's true answer.
  EXPECT_EQ(substitute_custom_properties(ref("a30"), environment), INVALID);
}

struct FixedPointCase {
  const char* name;
  CustomPropertyEnvironment environment;
  CustomPropertyEnvironment resolved;
  // Each row reads iteration, changed count, settled count, guaranteed-invalid count, with
  // iterations numbered from 1.
  std::vector<CustomPropertyLeastFixedPointIterationV0> trace;
};

// In these cases the first step already finds every answer, and a second step confirms that
// nothing moves, hence two equal rows. The empty environment needs one row because its first step
// returns its input. In the broken cycle, a = var(b, red) finds b invalid through the loop and
// takes red, after which b reads red as well.
TEST(LeastFixedPoint, ResolvesWithinTheBound) {
  const FixedPointCase cases[] = {
      {"empty", {}, {}, {{1, 0, 0, 0}}},
      {"cycle",
       {{"a", ref("b")}, {"b", ref("a")}},
       {{"a", INVALID}, {"b", INVALID}},
       {{1, 2, 2, 2}, {2, 2, 2, 2}}},
      {"cycle broken by a fallback",
       {{"a", ref("b", lit("red"))}, {"b", ref("a")}},
       {{"a", lit("red")}, {"b", lit("red")}},
       {{1, 2, 2, 0}, {2, 2, 2, 0}}},
      // The changed count compares with the given bindings, so it stays up at
      // the fixed point.
      {"chain",
       {{"a", ref("b")}, {"b", ref("c")}, {"c", ref("d")}, {"d", lit("4px")}},
       {{"a", lit("4px")}, {"b", lit("4px")}, {"c", lit("4px")}, {"d", lit("4px")}},
       {{1, 3, 4, 0}, {2, 3, 4, 0}}},
      {"unset binding is absent",
       {{"a", ref("u", lit("x"))}, {"u", UNSET}},
       {{"a", lit("x")}, {"u", UNSET}},
       {{1, 1, 2, 0}, {2, 1, 2, 0}}},
  };
  for (const FixedPointCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CustomPropertyLeastFixedPointRun run =
        compute_custom_property_env_least_fixed_point(c.environment);
    EXPECT_EQ(run.environment, c.resolved);
    EXPECT_EQ(run.trace, c.trace);
    EXPECT_EQ(run.iteration_count, c.trace.size());
    // One step more than there are properties: 1 for the empty environment, 5 for the chain of
    // four.
    EXPECT_EQ(run.iteration_bound, c.environment.size() + 1);
    EXPECT_TRUE(run.reached_fixed_point);
    // The shorter entry point must give the same environment as the run that keeps its trace.
    EXPECT_EQ(resolve_custom_property_env_least_fixed_point(c.environment), c.resolved);
  }
}

TEST(LeastFixedPoint, FanOutStillSettles) {
  // Past the step budget the outer properties read "indeterminate" after the
  // first step; the later steps read the inner ones already settled, so the
  // outer ones reach the chain's true answer within the bound.
  const CustomPropertyEnvironment environment = fan_out(19);
  const CustomPropertyLeastFixedPointRun run =
      compute_custom_property_env_least_fixed_point(environment);
  EXPECT_TRUE(run.reached_fixed_point);
  EXPECT_LE(run.iteration_count, run.iteration_bound);
  // Strictly fewer invalid properties than the total shows that the budget did cut the first step
  // short. Without this check a smaller fan-out could pass without testing the later steps.
  EXPECT_LT(run.trace.front().guaranteed_invalid_count, environment.size());
  EXPECT_EQ(run.trace.back().guaranteed_invalid_count, environment.size());
  EXPECT_EQ(run.environment.at("a0"), INVALID);
}

// Of the three properties, gap and unit resolve to text and loop is invalid, so two are resolved
// while all three count as settled. The changed count is also 2, for gap and loop, since unit
// keeps its given binding.
TEST(LeastFixedPointSummary, WrittenInKeyOrder) {
  const CustomPropertyEnvironment environment{
      {"gap", parts({lit("1px "), ref("unit")})},
      {"loop", ref("loop")},
      {"unit", lit("2px")},
  };
  const CustomPropertyLeastFixedPointSummaryV0 summary =
      summarize_custom_property_least_fixed_point(environment);
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, summary);
  // The delimiter j is needed because the expected text contains a closing parenthesis followed by
  // a quote, in "max(1, env.len() + 1)", which would end a plain raw string early.
  EXPECT_EQ(
      writer.take_text(),
      R"j({"schemaVersion":"0","product":"zavel-cascade.custom-property-least-fixed-point",)j"
      R"j("inputCount":3,"resolvedCount":2,"guaranteedInvalidCount":1,"iterationCount":2,)j"
      R"j("iterationBound":4,"reachedFixedPoint":true,"monotoneWitnessValid":true,)j"
      R"j("proof":{"finiteDomain":"custom-property environment keys are fixed during iteration",)j"
      R"j("transferFunction":"each step substitutes every original binding against the previous )j"
      R"j(environment approximation","monotoneWitness":"iteration trace records a nondecreasing )j"
      R"j(settled-value count across the fixed-key environment","iterationBoundFormula":)j"
      R"j("max(1, env.len() + 1)","cyclePolicy":"recursive var() cycles are detected by the )j"
      R"j(visiting set and collapsed to guaranteed-invalid or fallback","proofObligations":)j"
      R"j(["fixed-key environment","deterministic simultaneous transfer",)j"
      R"j("nondecreasing settled-value trace","cycle-to-guaranteed-invalid bottoming",)j"
      R"j("finite iteration bound","explicit fixed-point equality check"]},)j"
      R"j("iterationTrace":[{"iteration":1,"changedCount":2,"settledCount":3,)j"
      R"j("guaranteedInvalidCount":1},{"iteration":2,"changedCount":2,"settledCount":3,)j"
      R"j("guaranteedInvalidCount":1}],)j"
      R"j("entries":[{"name":"gap","input":{"composite":[{"literal":"1px "},)j"
      R"j({"var":{"name":"unit","fallback":null}}]},"resolved":{"composite":[{"literal":"1px "},)j"
      R"j({"literal":"2px"}]},"changed":true,"guaranteedInvalid":false},)j"
      R"j({"name":"loop","input":{"var":{"name":"loop","fallback":null}},)j"
      R"j("resolved":"guaranteedInvalid","changed":true,"guaranteedInvalid":true},)j"
      R"j({"name":"unit","input":{"literal":"2px"},"resolved":{"literal":"2px"},)j"
      R"j("changed":false,"guaranteedInvalid":false}],)j"
      R"j("readySurfaces":["customPropertySubstitution","customPropertyLeastFixedPoint",)j"
      R"j("customPropertyLeastFixedPointProof","customPropertyLeastFixedPointTrace",)j"
      R"j("cycleToGuaranteedInvalid"]})j");
}

// Only c counts as resolved, being literals all the way down, while the nested keyword in d is
// enough to exclude it. No binding changes, so the first step is already the fixed point and the
// run stops after one row.
TEST(LeastFixedPointSummary, CountsLiteralsAndKeywordsApart) {
  // Keywords and "indeterminate" are settled but not resolved to literal text.
  const CustomPropertyEnvironment environment{
      {"a", {CascadeValue::Initial{}}},
      {"b", UNKNOWN},
      {"c", parts({lit("x"), parts({lit("y")})})},
      {"d", parts({lit("x"), {CascadeValue::Inherit{}}})},
  };
  const CustomPropertyLeastFixedPointSummaryV0 summary =
      summarize_custom_property_least_fixed_point(environment);
  EXPECT_EQ(summary.input_count, 4U);
  EXPECT_EQ(summary.resolved_count, 1U);
  EXPECT_EQ(summary.guaranteed_invalid_count, 0U);
  EXPECT_EQ(summary.iteration_count, 1U);
  // The parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(summary.iteration_trace,
            (std::vector<CustomPropertyLeastFixedPointIterationV0>{{1, 0, 4, 0}}));
}

}  // namespace
}  // namespace zavel_cascade::custom_property_least_fixed_point
