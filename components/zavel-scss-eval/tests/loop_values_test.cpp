/*
 * Works out which values a loop variable can take in @for, @each and @while loops, from the header
 * text, the bindings known before the loop and, for @while, the steps in the body. One group of
 * tests expects all passes joined into a single abstract value per variable. Another expects
 * frames, which keep the variables of one pass together. When the passes cannot be enumerated, the
 * joined forms tested here answer top and the frame form answers nothing.
 */
#include "zavel-scss-eval/src/control_flow/loop_values.hpp"

#include "zavel-abstract-value/src/property_value.hpp"
#include "zavel-scss-eval/src/control_flow/edge_ir.hpp"
#include "zavel-scss-eval/tests/abstract_value_printer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::control_flow::loop_values {
namespace {

using Value = zavel_abstract_value::AbstractCssValueV0;
using static_stylesheet::variables::ScssVariableBindings;
using zavel_abstract_value::property_value::abstract_css_value_from_text;
using zavel_abstract_value::property_value::join_abstract_css_values;

const Value TOP{Value::Top{}};
// Joins in the helpers below start from bottom. It is also the expected value of a loop whose body
// never runs.
const Value BOTTOM{Value::Bottom{}};

// Expected values are built with the library's own join, so they have the shape a join really
// produces. An empty list gives bottom.
Value joined(std::vector<std::string_view> texts) {
  Value value = BOTTOM;
  for (const std::string_view text : texts) {
    value = join_abstract_css_values(value, abstract_css_value_from_text(text));
  }
  return value;
}

// Both ends are included: integers(1, 3) joins 1, 2 and 3. If first is greater than last, the
// result stays bottom.
Value integers(int first, int last) {
  Value value = BOTTOM;
  for (int at = first; at <= last; ++at) {
    value = join_abstract_css_values(value, abstract_css_value_from_text(std::to_string(at)));
  }
  return value;
}

// The key has to be the canonical form of the name, as a raw spelling might not be found by a
// lookup.
ScssVariableBindings bound(std::string_view name, Value value) {
  return {{static_stylesheet::variables::canonical_scss_variable_name(name), std::move(value)}};
}

// The word to leaves out the end and through includes it, so 1 to 3 gives 1 and 2, and 1 to 1
// gives nothing. Counting down yields the same joined value as counting up. A bound with several
// possible values contributes them all: $s as 1 or 2 through 3 covers 1 to 3. A hundred passes are
// too many to enumerate and give top.
TEST(LoopCarriedValue, ReadsForAndEachHeaders) {
  struct Case {
    std::string_view header;
    ScssVariableBindings bindings;
    Value value;
  };
  const Case cases[] = {
      {"$i from 1 through 3", {}, integers(1, 3)},
      {"$i from 3 through 1", {}, integers(1, 3)},
      {"$i from 1 to 3", {}, integers(1, 2)},
      {"$i from 1 to 1", {}, BOTTOM},
      {"$i from 1 through 100", {}, TOP},
      {"$i FROM -2 Through +1", {}, integers(-2, 1)},
      {"$i from $s through 3", bound("$s", joined({"1", "2"})), integers(1, 3)},
      {"$i from 1 + 1 through 1 + 2", {}, integers(2, 3)},
      // An unbound bound does not evaluate: the header's own value.
      {"$i from $missing through 3", {}, TOP},
      {"$x in a, b, c", {}, joined({"a", "b", "c"})},
      {"$x in a b", {}, joined({"a", "b"})},
      {"$x in $list", bound("$list", abstract_css_value_from_text("a, b")), joined({"a", "b"})},
      {"$x in $missing", {}, TOP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(loop_carried_value(c.header, c.bindings), c.value);
  }
}

TEST(LoopCarriedValue, FallsBackToTheHeaderValueOutsideTwoToSixtyFourItems) {
  std::string many = "$x in a0";
  // Together with a0 this makes 65 items, one more than the largest list that is enumerated. The
  // other header has a single item, one fewer than the smallest.
  for (int at = 1; at <= 64; ++at) many += ", a" + std::to_string(at);
  for (const std::string& header : {std::string("$x in only"), many}) {
    SCOPED_TRACE(header);
    // The unbound $x of the header makes its own value top.
    EXPECT_EQ(loop_carried_value(header, {}), TOP);
  }
}

// Each map entry is one pass that binds $key and $tone together. The joined result goes by
// variable instead, so the pairing of primary with red is no longer visible in it.
TEST(LoopCarriedBindingValues, JoinsEachFramesPerVariable) {
  const auto values =
      loop_carried_binding_values("$key, $tone in (primary: red, secondary: blue)", {});
  const std::vector<ScssControlFlowBindingValue> expected{
      {.name = "$key", .value = joined({"primary", "secondary"})},
      {.name = "$tone", .value = joined({"red", "blue"})}};
  EXPECT_EQ(values, expected);
  // @for headers give every variable the loop's value.
  EXPECT_EQ(loop_carried_binding_values("$i from 1 through 2", {}),
            (std::vector<ScssControlFlowBindingValue>{{.name = "$i", .value = integers(1, 2)}}));
}

// The @while block of `source`, the first block.
model::ZavelScssEvalControlFlowBlockV0 first_block(std::string_view source,
                                                   zavel_syntax::StyleDialect dialect) {
  const auto graph = edge_ir::build_scss_control_flow_graph(source, dialect);
  EXPECT_TRUE(graph && !graph->blocks.empty());
  return graph->blocks.front().block;
}

// The counter starts at 0, and the expected values are those for which the condition holds, so the
// one that ends the loop is left out. Several steps in a body add up: 1 and 2 move $i from 0 to 3,
// and 6 ends the loop. With $i != 3 and a step of 2 the counter goes from 2 to 4 and never meets
// the limit. In the last row 0 > 3 fails at once, so the unusable step does not matter.
TEST(WhileLoopCarriedBindingValues, StepsThroughTheCondition) {
  using zavel_syntax::StyleDialect;
  struct Case {
    std::string_view source;
    StyleDialect dialect;
    Value value;
  };
  const Case cases[] = {
      {"@while $i < 3 { $i: $i + 1; .n { order: $i; } }", StyleDialect::Scss, integers(0, 2)},
      {"@while 3 > $i { $i: $i + 1; }", StyleDialect::Scss, integers(0, 2)},
      {"@while $i < 6 { $i: $i + 1; $i += 2; }", StyleDialect::Scss, joined({"0", "3"})},
      {"@while $i > -3 { $i -= 1; }", StyleDialect::Scss, integers(-2, 0)},
      {"@while $i < 3\n  $i: $i + 1\n  .n\n    order: $i\n", StyleDialect::Sass, integers(0, 2)},
      // Never false within 64 passes, a step of 0, a step jumping the limit.
      {"@while $i < 3 { $i: $i - 1; }", StyleDialect::Scss, TOP},
      {"@while $i < 3 { $i: $i + 0; }", StyleDialect::Scss, TOP},
      {"@while $i != 3 { $i: $i + 2; }", StyleDialect::Scss, TOP},
      // No usable step: nested, unrelated, or without a terminator.
      {"@while $i < 3 { .n { $i: $i + 1; } }", StyleDialect::Scss, TOP},
      {"@while $i < 3 { $i: 1 + $i; }", StyleDialect::Scss, TOP},
      {"@while $i < 3 { $i: $i + 1 }", StyleDialect::Scss, TOP},
      {"@while $i > 3 { $i: 1 + $i; }", StyleDialect::Scss, BOTTOM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const auto values = while_loop_carried_binding_values(
        c.source, first_block(c.source, c.dialect), bound("$i", abstract_css_value_from_text("0")));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].name, "$i");
    EXPECT_EQ(values[0].value, c.value);
  }
}

TEST(StaticWhileConditionValues, WithoutBodyTakesTheWholeRange) {
  // With no step to follow, every integer from the start value up to the limit is taken, here 2 to
  // 5. An equality test describes no such range and gives no answer.
  const auto values = static_while_condition_loop_binding_values(
      "$i <= 5", bound("$i", abstract_css_value_from_text("2")), {"$i"},
      {.kind = StaticWhileStep::Kind::NoBody});
  ASSERT_TRUE(values);
  EXPECT_EQ(values->front().value, integers(2, 5));
  EXPECT_EQ(static_while_condition_loop_binding_values(
                "$i == 5", bound("$i", abstract_css_value_from_text("2")), {"$i"},
                {.kind = StaticWhileStep::Kind::NoBody}),
            std::nullopt);
}

TEST(StaticWhileAssignmentStep, AddsTopLevelSteps) {
  // The top-level assignments to the variable are summed into one signed step per pass, so 1 and 2
  // give 3, and subtracting a $step bound to 2 gives -2.
  EXPECT_EQ(static_while_assignment_step(" $i: $i + 1; $i += 2; ", "$i", {}),
            (StaticWhileStep{.kind = StaticWhileStep::Kind::Known, .step = 3}));
  EXPECT_EQ(static_while_assignment_step(" $step: 2; $i: $i - $step; ", "$i",
                                         bound("$step", abstract_css_value_from_text("2"))),
            (StaticWhileStep{.kind = StaticWhileStep::Kind::Known, .step = -2}));
  // A missing body and a body without a usable assignment are separate answers. The first still
  // permits the whole range of the condition, as tested above, while the second leaves the step
  // unknown.
  EXPECT_EQ(static_while_assignment_step(std::nullopt, "$i", {}).kind,
            StaticWhileStep::Kind::NoBody);
  EXPECT_EQ(static_while_assignment_step(" .a { b: $i; } ", "$i", {}).kind,
            StaticWhileStep::Kind::NoUsableStep);
}

std::vector<std::string> frame_texts(const std::vector<ScssControlFlowBindingFrame>& frames) {
  std::vector<std::string> texts;
  for (const ScssControlFlowBindingFrame& frame : frames) {
    std::string text;
    for (const ScssControlFlowBindingValue& binding : frame) {
      // Only an exact value has a text to show; other shapes print as a question mark. Each
      // binding is followed by a blank, so the expected strings end with one.
      const auto* exact = std::get_if<Value::Exact>(&binding.value.shape);
      text += binding.name + "=" + (exact ? exact->value : "?") + " ";
    }
    texts.push_back(text);
  }
  return texts;
}

// The inner loop changes fastest, so index 1 holds $i=1 with $j=2. Eight by eight gives 64 frames,
// which is still accepted; nine by eight would give 72 and is refused as a whole, not cut short.
TEST(LoopCarriedBindingFrames, CombineNestedLoopsOuterSlowest) {
  const auto frames = loop_carried_binding_frames_for_contexts(
      {{.header = "$i from 1 through 8", .body = std::nullopt},
       {.header = "$j from 1 through 8", .body = std::nullopt}},
      {});
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->size(), 64u);
  EXPECT_EQ(frame_texts(*frames)[0], "$i=1 $j=1 ");
  EXPECT_EQ(frame_texts(*frames)[1], "$i=1 $j=2 ");
  EXPECT_EQ(frame_texts(*frames)[63], "$i=8 $j=8 ");
  EXPECT_EQ(loop_carried_binding_frames_for_contexts(
                {{.header = "$i from 1 through 9", .body = std::nullopt},
                 {.header = "$j from 1 through 8", .body = std::nullopt}},
                {}),
            std::nullopt);
  // Having no loops around gives no answer at all, rather than a list with one empty frame.
  EXPECT_EQ(loop_carried_binding_frames_for_contexts({}, {}), std::nullopt);
}

// The inner header is read again for each outer frame, so $end=1 gives one pass and $end=2 gives
// two, three frames in total. Reading it once with the joined $end would also allow $end=1 with
// $i=2, a pair that cannot occur.
TEST(LoopCarriedBindingFrames, ReadInnerLoopsUnderOuterFrames) {
  const auto frames = loop_carried_binding_frames_for_contexts(
      {{.header = "$end in 1, 2", .body = std::nullopt},
       {.header = "$i from 1 through $end", .body = std::nullopt}},
      {});
  ASSERT_TRUE(frames);
  EXPECT_EQ(frame_texts(*frames),
            (std::vector<std::string>{"$end=1 $i=1 ", "$end=2 $i=1 ", "$end=2 $i=2 "}));
  // A @while whose variable takes one value has no frames to give.
  EXPECT_EQ(loop_carried_binding_frames_for_contexts(
                {{.header = "@while $i < 1", .body = " $i: $i + 1; "}},
                bound("$i", abstract_css_value_from_text("0"))),
            std::nullopt);
}

}  // namespace
}  // namespace zavel_scss_eval::control_flow::loop_values
