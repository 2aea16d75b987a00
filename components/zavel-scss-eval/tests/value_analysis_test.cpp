/*
 * Checks the values and truthiness that the control flow analysis gives to the blocks of a
 * stylesheet, one block for each branch or loop header. Most tests run a short source through
 * analyze and then read the first or last block or the totals; others call the entry point that
 * also takes initial bindings and a switch for typed truthiness. The serialized records are
 * compared as whole texts, and the last test covers the helpers that take a supports() condition
 * apart.
 */
#include "zavel-scss-eval/src/control_flow/value_analysis.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-abstract-value/src/property_value.hpp"
#include "zavel-scss-eval/tests/abstract_value_printer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::control_flow::value_analysis {
namespace {

using transfer::ControlFlowTransferKind;
using Value = zavel_abstract_value::AbstractCssValueV0;
using zavel_abstract_value::property_value::abstract_css_value_from_text;
using zavel_syntax::StyleDialect;

// The value of a condition that cannot be decided; in the tables below it goes with an empty
// truthiness.
const Value TOP{Value::Top{}};

// The condition rests on a variable declared in the same source, so the result can be turned round
// by binding $enabled from outside without touching the text.
constexpr std::string_view BRANCH_IF_ELSE =
    "$enabled: true; @if $enabled { .on { color: green; } } @else { .off { color: gray; } }";

// The analysis of an SCSS source, which every case here has.
ZavelScssEvalControlFlowValueAnalysisV0 analyze(std::string_view source,
                                                StyleDialect dialect = StyleDialect::Scss) {
  // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
  // function that returns one. After a failure the caller receives a default record and keeps
  // running.
  auto analysis = analyze_scss_control_flow_values(source, dialect);
  EXPECT_TRUE(analysis);
  return analysis.value_or(ZavelScssEvalControlFlowValueAnalysisV0{});
}

TEST(ValueAnalysis, DecidesAnIfElseChain) {
  const auto analysis = analyze(BRANCH_IF_ELSE);
  // Stops the test here if the count is wrong, since the references below index both blocks.
  ASSERT_EQ(analysis.blocks.size(), 2u);
  const auto& branch = analysis.blocks[0];
  const auto& otherwise = analysis.blocks[1];
  EXPECT_EQ(branch.transfer_kind, ControlFlowTransferKind::BranchCondition);
  EXPECT_EQ(branch.transfer_truthiness, "truthy");
  // A plain @else has no condition of its own. Its value says whether the earlier arms leave it
  // reachable: the @if is true, so the @else is false.
  EXPECT_EQ(otherwise.transfer_value, abstract_css_value_from_text("false"));
  EXPECT_EQ(otherwise.transfer_truthiness, "falsey");
  // The chain is linear: the @else follows the @if alone, and what flows out of the first block
  // flows into the second.
  EXPECT_EQ(otherwise.predecessor_node_keys, std::vector<std::string>{branch.node_key});
  EXPECT_EQ(otherwise.input_value, branch.output_value);
  EXPECT_EQ(analysis.block_count, 2u);
  EXPECT_EQ(analysis.back_edge_count, 0u);
  EXPECT_TRUE(analysis.converged);
  EXPECT_EQ(analysis.iteration_count, 2u);
  EXPECT_EQ(analysis.widened_to_top_count, 0u);
}

TEST(ValueAnalysis, LessHasNoRecord) {
  // Calls the entry point directly because analyze expects a record to be there, and for Less
  // there is none, even with an @each in the source.
  EXPECT_EQ(
      analyze_scss_control_flow_values("@each $x in a, b { .a { b: $x; } }", StyleDialect::Less),
      std::nullopt);
  // A missing record is still written as valid JSON, not as an empty text.
  EXPECT_EQ(serialized_value_analysis_bytes(std::nullopt), "null");
}

// The transfer value and truthiness of the last block of each source.
TEST(ValueAnalysis, LabelsTheLastBlock) {
  // An empty value has two meanings, told apart by the kind: for PassThrough the block must carry
  // no transfer value, and for the other kinds the value is left unchecked.
  struct Case {
    std::string_view source;
    StyleDialect dialect;
    ControlFlowTransferKind kind;
    std::optional<Value> value;
    std::optional<std::string_view> truthiness;
  };
  const Value TRUE = abstract_css_value_from_text("true");
  const Value FALSE = abstract_css_value_from_text("false");
  // For an @else the whole chain counts. With $u unknown, a following @else if true makes the last
  // @else false, because one of the earlier arms is certain to be taken; a following @else if
  // false adds nothing, so the @else stays as unknown as $u. In the @each over null and false the
  // value of $x varies, but both candidates are falsey, so the truthiness is still decided.
  const Case cases[] = {
      // The plain @else reads its own chain, passing over the nested @if.
      {"$x: true; @if $x { @if false {} } @else { a {} }", StyleDialect::Scss,
       ControlFlowTransferKind::BranchCondition, FALSE, "falsey"},
      {"@if false {} @else if false {} @else {}", StyleDialect::Scss,
       ControlFlowTransferKind::BranchCondition, TRUE, "truthy"},
      {"@if $u {} @else if true {} @else {}", StyleDialect::Scss,
       ControlFlowTransferKind::BranchCondition, FALSE, "falsey"},
      {"@if $u {} @else if false {} @else {}", StyleDialect::Scss,
       ControlFlowTransferKind::BranchCondition, TOP, std::nullopt},
      // A nested @else is a chain of its own, not a follower of the outer @if.
      {"@if true { a { @else {} } }", StyleDialect::Scss, ControlFlowTransferKind::PassThrough,
       std::nullopt, std::nullopt},
      {"$i: 0; @while $i < 3 { $i: $i + 1; .n { order: $i; } }", StyleDialect::Scss,
       ControlFlowTransferKind::LoopCondition, TOP, std::nullopt},
      {"@while 1 > 2 { .n { order: 1; } }", StyleDialect::Scss,
       ControlFlowTransferKind::LoopCondition, FALSE, "falsey"},
      {"@for $i from 1 through 2 {}", StyleDialect::Scss,
       ControlFlowTransferKind::LoopCarriedBindings,
       zavel_abstract_value::property_value::join_abstract_css_values(
           abstract_css_value_from_text("1"), abstract_css_value_from_text("2")),
       std::nullopt},
      // A block inside a loop sees its value; one after it does not.
      {"@each $x in null, false { @if $x {} }", StyleDialect::Scss,
       ControlFlowTransferKind::BranchCondition, std::nullopt, "falsey"},
      {"@each $x in null, false {} @if $x {}", StyleDialect::Scss,
       ControlFlowTransferKind::BranchCondition, TOP, std::nullopt},
      // Existence calls read the callables declared before the header.
      {"@mixin m {} @if mixin-exists(m) {}", StyleDialect::Scss,
       ControlFlowTransferKind::BranchCondition, TRUE, "truthy"},
      {"@function f() { @return 1; } @if false {} @else if Function-Exists(f) {}",
       StyleDialect::Scss, ControlFlowTransferKind::BranchCondition, TRUE, "truthy"},
      {"@if mixin-exists(later) {} @mixin later {}", StyleDialect::Scss,
       ControlFlowTransferKind::BranchCondition, TOP, std::nullopt},
      {"@when supports(display: grid) { a { b: c } } @else { a { b: d } }", StyleDialect::Css,
       ControlFlowTransferKind::BranchCondition, TOP, std::nullopt},
      {"@when supports(display: grid) { a { b: c } }", StyleDialect::Css,
       ControlFlowTransferKind::BranchCondition, TRUE, "truthy"},
      {"@when media(width > 1px) { a { b: c } }", StyleDialect::Css,
       ControlFlowTransferKind::BranchCondition, TOP, std::nullopt},
      {"a { color: if(else: x); }", StyleDialect::Css, ControlFlowTransferKind::BranchCondition,
       TRUE, "truthy"},
      {"a { color: if(supports(display: grid): x; else: y); }", StyleDialect::Css,
       ControlFlowTransferKind::BranchCondition, TRUE, "truthy"},
      {"a { color: if(style(--x): y); }", StyleDialect::Css,
       ControlFlowTransferKind::BranchCondition, TOP, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const auto analysis = analyze(c.source, c.dialect);
    // Calling back() on an empty vector is undefined, so a source that yields no block must end
    // the test first.
    ASSERT_FALSE(analysis.blocks.empty());
    const auto& block = analysis.blocks.back();
    EXPECT_EQ(block.transfer_kind, c.kind);
    // Lets a case leave its value open while its kind and truthiness are still checked, as the
    // @each over null and false does.
    if (c.value || c.kind == ControlFlowTransferKind::PassThrough) {
      EXPECT_EQ(block.transfer_value, c.value);
    }
    EXPECT_EQ(block.transfer_truthiness, c.truthiness);
  }
}

TEST(ValueAnalysis, CountsLoopBindingsAndBackEdges) {
  const auto analysis =
      analyze("$i: 0; @while $i < 3 { $i: $i + 1; } @each $k, $v in (a: 1, b: 2) {}");
  // Each of the two loops adds one back edge.
  EXPECT_EQ(analysis.back_edge_count, 2u);
  // The @while carries $i and the @each carries $k and $v, which makes three.
  EXPECT_EQ(analysis.loop_carried_binding_count, 3u);
  // Blocks stand in source order, so index 1 is the @each, and its names keep their dollar signs
  // and the order of the header.
  EXPECT_EQ(analysis.blocks[1].loop_carried_bindings, (std::vector<std::string>{"$k", "$v"}));
}

// A transfer sees the variables its header names, those a @while's body
// steps by, and those of the loops around it, wherever they are declared.
TEST(ValueAnalysis, ReadsEveryVariableItsLoopsAndHeadersName) {
  struct Case {
    std::string_view source;
    std::string_view truthiness;  // of the last block
  };
  // The last block is the nested @if, judged over the values its loop can give. With $n at 3, $i
  // runs over 1, 2 and 3, so $i > 5 never holds and $i < 4 holds throughout. With a step of 2 from
  // 0 and a limit of 6, $i takes 0, 2 and 4, so it never equals 3; losing sight of $step would
  // leave that undecided.
  const Case cases[] = {
      {"$n: 3; @for $i from 1 through $n { @if $i > 5 {} }", "falsey"},
      {"$n: 3; @for $i from 1 through $n { @if $i < 4 {} }", "truthy"},
      {"$on: true; @each $x in a, b { @if $on { .y { z: w } } }", "truthy"},
      {"$limit: 2; $i: 0; @while $i < $limit { @if $i == 5 {} $i: $i + 1; }", "falsey"},
      {"$step: 2; $i: 0; @while $i < 6 { @if $i == 3 {} $i: $i + $step; }", "falsey"},
      {"$step: 2; $i: 0; @while $i < 6 { @if $i < 6 {} $i: $i + $step; }", "truthy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const auto analysis = analyze(c.source);
    ASSERT_FALSE(analysis.blocks.empty());
    EXPECT_EQ(analysis.blocks.back().transfer_truthiness, c.truthiness);
  }
}

TEST(ValueAnalysis, InitialBindingsOverrideTheSource) {
  // The binding is keyed by the name with its dollar sign and wins over the declaration of
  // $enabled as true in the source. Both blocks therefore answer the reverse of what
  // DecidesAnIfElseChain expects.
  const auto analysis = analyze_scss_control_flow_values_with_truthiness_consumer(
      BRANCH_IF_ELSE, StyleDialect::Scss, {{"$enabled", abstract_css_value_from_text("false")}},
      true);
  ASSERT_TRUE(analysis);
  EXPECT_EQ(analysis->blocks[0].transfer_truthiness, "falsey");
  EXPECT_EQ(analysis->blocks[1].transfer_truthiness, "truthy");
}

TEST(ValueAnalysis, TypedTruthinessChangesOnlyTheTruthinessField) {
  // The sources mix branches and loops with conditions such as 1px and 0, which are truthy in
  // Sass.
  for (const std::string_view source :
       {BRANCH_IF_ELSE, std::string_view("$a: 1px; @if $a {} @else {} @for $i from 1 to 3 {}"),
        std::string_view("@if 0 {} @while 1 < 2 { $x: 1; }")}) {
    SCOPED_TRACE(source);
    auto on = analyze_scss_control_flow_values_with_truthiness_consumer(source, StyleDialect::Scss,
                                                                        {}, true);
    auto off = analyze_scss_control_flow_values_with_truthiness_consumer(source, StyleDialect::Scss,
                                                                         {}, false);
    // Both results are dereferenced below, so each must hold a record.
    ASSERT_TRUE(on && off);
    // Takes pointers so that the field is cleared in the two records themselves and not in copies.
    // With it gone, whatever still differs in the written bytes is a change the switch must not
    // make.
    for (auto* analysis : {&*on, &*off}) {
      for (auto& block : analysis->blocks) block.transfer_truthiness.reset();
    }
    EXPECT_EQ(serialized_value_analysis_bytes(on), serialized_value_analysis_bytes(off));
  }
}

TEST(ValueAnalysis, WritesTheRecord) {
  // The text is compared byte for byte, so the order of the fields and the lack of spaces are part
  // of what is checked. Since "to" leaves out its end, $i has the single value 1 and the value
  // kind is exact, not a set. The loop is listed as its own predecessor, which is the one back
  // edge counted, and 0..22 spans the whole source of 22 characters.
  EXPECT_EQ(
      serialized_value_analysis_bytes(analyze("@for $i from 1 to 2 {}")),
      R"({"schemaVersion":"0","product":"zavel-scss-eval.control-flow-value-analysis","mode":"oracleOnly","dialect":"scss","valueType":"AbstractCssValueV0","maxIterations":32,"converged":true,"iterationCount":3,"blockCount":1,"backEdgeCount":1,"loopCarriedBindingCount":1,"widenedToTopCount":0,"flatCssCfgBuilt":true,"mergedCrossFileGraph":false,"blocks":[{"nodeKey":"scss-control:loop@0..22","kind":"loop","transferKind":"loopCarriedBindings","transferValue":{"kind":"exact","value":"1"},"transferValueKind":"exact","transferTruthiness":null,"predecessorNodeKeys":["scss-control:loop@0..22"],"loopCarriedBindings":["$i"],"loopCarriedBindingValues":[{"name":"$i","value":{"kind":"exact","value":"1"},"valueKind":"exact"}],"inputValue":{"kind":"exact","value":"1"},"inputValueKind":"exact","outputValue":{"kind":"exact","value":"1"},"outputValueKind":"exact"}]})");
}

TEST(TypedValueLatticeWitness, CountsSamplesComparisonsAndCorpusDivergence) {
  // Five of the six samples carry a payload (var() stays raw, and a zero
  // length reads as the integer 0); 1em against 16px cannot be decided; the
  // typed and the textual truthiness agree on every fixture.
  const ZavelScssEvalTypedValueLatticeWitnessV0 witness = summarize_typed_value_lattice_witness();
  // The compact layout matters because the expected text has no white space between its fields. In
  // that text five typed samples of six give 8333 basis points, and the five counts by kind add up
  // to the same five.
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, witness);
  EXPECT_EQ(
      writer.take_text(),
      R"({"schemaVersion":"1","product":"zavel-scss-eval.typed-value-lattice-witness","mode":"typedPayloadConsumerPreservationWitness","valueType":"AbstractCssValueV0","payloadType":"AbstractCssTypedValueV0","policy":"typedPayloadConsumerStringOutputPreserved","sampleValueCount":6,"typedPayloadCount":5,"rawValueCount":1,"untypedExactOrFiniteCount":0,"typedCoverageBasisPoints":8333,"typedAdvisoryComparisonCount":2,"typedAdvisoryTrueCount":2,"divergenceCount":0,"corpusFixtureCount":69,"typedDecidedFixtureCount":20,"typedPruneConsumerEnabled":true,"typeKindCounts":[{"kind":"color","count":1},{"kind":"dimension:percentage","count":1},{"kind":"integer","count":1},{"kind":"keyword","count":1},{"kind":"quotedString","count":1}]})");
}

TEST(ExtractNamedFunctionInner, TakesOneWholeSupportsCall) {
  // The name is matched without regard to case, and white space around the call and before its
  // parenthesis is dropped.
  EXPECT_EQ(extract_named_function_inner(" SUPPORTS (display: grid) ", "supports"),
            "display: grid");
  // The inner parentheses are balanced, so the text runs up to the parenthesis that closes the
  // call and not to the first closing one.
  EXPECT_EQ(extract_named_function_inner("supports((a: b) or (c: d))", "supports"),
            "(a: b) or (c: d)");
  // The first call closes before the text ends, so this is a condition made of two calls and has
  // no single inner part. Cutting at the last parenthesis would wrongly join them.
  EXPECT_EQ(extract_named_function_inner("supports(a: b) and supports(c: d)", "supports"),
            std::nullopt);
  EXPECT_EQ(extract_named_function_inner("supports(a: b", "supports"), std::nullopt);
  EXPECT_EQ(extract_named_function_inner("media(a: b)", "supports"), std::nullopt);
  // A bare declaration is trimmed and gains parentheses, while a condition already made of
  // parenthesized parts is left as it is, without another pair around it.
  EXPECT_EQ(normalize_supports_condition_for_native_css(" a: b "), "(a: b)");
  EXPECT_EQ(normalize_supports_condition_for_native_css("(a: b) or (c: d)"), "(a: b) or (c: d)");
}

}  // namespace
}  // namespace zavel_scss_eval::control_flow::value_analysis
