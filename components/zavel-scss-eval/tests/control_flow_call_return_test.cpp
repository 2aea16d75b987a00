/*
 * Checks the control-flow and call-return summaries of stylesheets, and the helpers for arguments,
 * call depth and tokens that handle the same kinds of input. Most tests are tables: a short source
 * is summarized, the nodes of one kind are picked out, and their texts, values or counts are
 * compared with the row. call_return_ir, nodes_of, describe_arguments and label carry that path
 * for the call-return tests. The later namespaces call the helpers directly with text, a
 * hand-built graph or a hand-built token list, so a failure there points at the helper and not at
 * the summary.
 */
#include "zavel-scss-eval/src/control_flow/call_resolution.hpp"
#include "zavel-scss-eval/src/control_flow/cst_tokens.hpp"
#include "zavel-scss-eval/src/control_flow/summaries.hpp"
#include "zavel-scss-eval/src/static_stylesheet/arguments.hpp"

#include "base/src/enum_text.hpp"
#include "json_writer/src/json_writer.hpp"
#include "zavel-scss-eval/src/lib.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::control_flow::summaries {
namespace {

using call_return_nodes::CallReturnNodeKind;
using call_return_nodes::ZavelScssEvalCallReturnNodeV0;
using zavel_syntax::StyleDialect;

// Uses EXPECT because the ASSERT macros return from a void function and this one returns a value.
// A missing summary is therefore recorded as a failure and an empty one is returned, so callers
// that index into nodes should assert the size first.
ZavelScssEvalCallReturnIrSummaryV0 call_return_ir(std::string_view source,
                                                  StyleDialect dialect = StyleDialect::Scss) {
  std::optional<ZavelScssEvalCallReturnIrSummaryV0> summary =
      summarize_scss_call_return_ir(source, dialect);
  EXPECT_TRUE(summary.has_value()) << source;
  return summary ? std::move(*summary) : ZavelScssEvalCallReturnIrSummaryV0{};
}

// The nodes of `kind`, in node order.
std::vector<ZavelScssEvalCallReturnNodeV0> nodes_of(const ZavelScssEvalCallReturnIrSummaryV0& ir,
                                                    CallReturnNodeKind kind) {
  // The nodes are copied, so the result stays valid when the summary was a temporary, as in
  // nodes_of(call_return_ir(source), kind).
  std::vector<ZavelScssEvalCallReturnNodeV0> found;
  for (const ZavelScssEvalCallReturnNodeV0& node : ir.nodes) {
    if (node.kind == kind) found.push_back(node);
  }
  return found;
}

// An argument as «$name=text:kind», «_» for no name.
std::vector<std::string> describe_arguments(const ZavelScssEvalCallReturnNodeV0& node) {
  // For f($x: 1, 2) this gives "$x=1:exact" and "_=2:exact": the name keeps its dollar sign, and
  // the text is the value without the name.
  std::vector<std::string> out;
  for (const auto& argument : node.argument_values) {
    out.push_back(argument.name.value_or("_") + "=" + argument.text + ":" +
                  std::string(abstract_css_value_kind_label(argument.value)));
  }
  return out;
}

// "none" means that the node carries no value at all, which differs from the label "top" for a
// value that is there but unknown.
std::string label(const std::optional<zavel_abstract_value::AbstractCssValueV0>& value) {
  return value ? std::string(abstract_css_value_kind_label(*value)) : "none";
}

// The declaration comes first among the nodes and its return second, joined by one edge. A
// parameter without a default has no default text, which is not the same as an empty text.
TEST(CallReturnIr, FunctionDeclarationParametersAndReturn) {
  constexpr std::string_view SOURCE = "@function f($a, $b: 2) { @return $a + $b; }";
  const ZavelScssEvalCallReturnIrSummaryV0 ir = call_return_ir(SOURCE);
  ASSERT_EQ(ir.nodes.size(), 2u);
  const ZavelScssEvalCallReturnNodeV0& function = ir.nodes[0];
  EXPECT_EQ(function.kind, CallReturnNodeKind::FunctionDeclaration);
  EXPECT_EQ(function.parameter_names, (std::vector<std::string>{"$a", "$b"}));
  ASSERT_EQ(function.parameter_values.size(), 2u);
  EXPECT_EQ(function.parameter_values[0].name, "$a");
  EXPECT_EQ(function.parameter_values[0].default_value_text, std::nullopt);
  EXPECT_EQ(function.parameter_values[1].default_value_text, "2");
  EXPECT_EQ(label(function.parameter_values[1].default_value), "exact");

  const ZavelScssEvalCallReturnNodeV0& ret = ir.nodes[1];
  // The span of a return node covers just the keyword, not the expression after it. Here "@return"
  // starts at offset 25 and is 7 characters long, so the span is 25 to 32 with an exclusive end,
  // and the node key ends in "@25..32".
  const std::size_t keyword = SOURCE.find("@return");
  EXPECT_EQ(ret.source_span_start, keyword);
  EXPECT_EQ(ret.source_span_end, keyword + 7);
  EXPECT_EQ(ret.node_key, "scss-call-return:functionReturn@" + std::to_string(keyword) + ".." +
                              std::to_string(keyword + 7));
  EXPECT_EQ(ret.return_text, "$a + $b");
  // Unbound variables never read as an exact value.
  EXPECT_EQ(label(ret.return_value), "raw");
  // The return names its function by node key, so a change in how keys are formed has to reach
  // both nodes alike.
  EXPECT_EQ(ret.containing_declaration_node_key, function.node_key);
  ASSERT_EQ(ir.edges.size(), 1u);
  EXPECT_EQ(base::enum_text(ir.edges[0].kind), "functionReturn");
}

TEST(CallReturnIr, CallArguments) {
  struct Case {
    std::string_view source;
    CallReturnNodeKind kind;
    std::vector<std::string> arguments;
  };
  // A spread, a trailing comma or a bang flag empties the whole list, not just the piece it stands
  // in: f(1, $args...) reports no arguments, not even the 1. Extra arguments are still listed, as
  // f takes one parameter in the row that passes three. Quoted and bracketed commas do not split,
  // so "a,b" and (1, 2) count as one argument each.
  const Case cases[] = {
      {"@function f($a...) { @return 1; } a { b: f(1, $args...); }",
       CallReturnNodeKind::FunctionCall,
       {}},
      {"@function f($a) { @return 1; } a { b: f(1,); }", CallReturnNodeKind::FunctionCall, {}},
      {"@function f($x, $y) { @return 1; } a { b: f($x: 1, 2); }",
       CallReturnNodeKind::FunctionCall,
       {"$x=1:exact", "_=2:exact"}},
      {"@function f($a) { @return 1; } a { b: f(1px + 2px, \"a,b\", (1, 2)); }",
       CallReturnNodeKind::FunctionCall,
       {"_=1px + 2px:exact", "_=\"a,b\":exact", "_=(1, 2):raw"}},
      {"@function f($a) { @return 1; } a { b: f(1 !important); }",
       CallReturnNodeKind::FunctionCall,
       {}},
      {"@mixin m { } a { @include m; }", CallReturnNodeKind::MixinInclude, {}},
      {"@mixin m($a, $b) { } a { @include m(1, 2); }",
       CallReturnNodeKind::MixinInclude,
       {"_=1:exact", "_=2:exact"}},
      // Parentheses inside a content block are no arguments.
      {"@mixin m { } a { @include m { b: rgb(1, 2, 3); } }", CallReturnNodeKind::MixinInclude, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const ZavelScssEvalCallReturnIrSummaryV0 ir = call_return_ir(c.source);
    const std::vector<ZavelScssEvalCallReturnNodeV0> calls = nodes_of(ir, c.kind);
    // Exactly one node of the wanted kind is expected, which also makes the index in the next
    // check valid. Filtering by kind keeps rgb(1, 2, 3) in the content block out of the mixin row.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(describe_arguments(calls[0]), c.arguments);
  }
}

TEST(CallReturnIr, BodyParametersAreNotReadAsParameters) {
  // Neither declaration has a parameter list, and the first parentheses after the name m belong to
  // max(...) in its body. A search for the next parenthesis that did not stop at the opening brace
  // would report $a as a parameter of m.
  const ZavelScssEvalCallReturnIrSummaryV0 ir =
      call_return_ir("@mixin m { $x: max($a, 1px); } @function f { @return 1; }");
  for (const ZavelScssEvalCallReturnNodeV0& node : ir.nodes) {
    EXPECT_TRUE(node.parameter_names.empty()) << node.node_key;
  }
}

// One return sits in an @if within an @each and the other follows the loop, so the loop and
// condition details must attach to the first and not leak into the second.
TEST(CallReturnIr, ReturnInsideLoop) {
  constexpr std::string_view SOURCE =
      "@function f() { @each $i in 1, 2 { @if $i == 2 { @return $i; } } @return 0; }";
  const ZavelScssEvalCallReturnIrSummaryV0 ir = call_return_ir(SOURCE);
  const std::vector<ZavelScssEvalCallReturnNodeV0> returns =
      nodes_of(ir, CallReturnNodeKind::FunctionReturn);
  // Returns come in source order, so index 0 is the one inside the loop.
  ASSERT_EQ(returns.size(), 2u);
  const ZavelScssEvalCallReturnNodeV0& inside = returns[0];
  EXPECT_TRUE(inside.return_inside_loop_control_flow);
  // The header text leaves out the @each keyword. The plural field holds a list of headers, with
  // one entry here because there is a single enclosing loop.
  EXPECT_EQ(inside.return_loop_header_text, "$i in 1, 2");
  EXPECT_EQ(inside.return_loop_header_texts, std::vector<std::string>{"$i in 1, 2"});
  ASSERT_EQ(inside.return_loop_body_texts.size(), 1u);
  // The body text is searched instead of compared whole, which leaves its surrounding spacing
  // open.
  EXPECT_NE(inside.return_loop_body_texts[0].find("@return $i;"), std::string::npos);
  EXPECT_EQ(inside.return_condition_text, "$i == 2");
  EXPECT_EQ(label(inside.return_value), "raw");  // the contextual value of «$i»

  const ZavelScssEvalCallReturnNodeV0& after = returns[1];
  // The second return runs after the loop has ended, under no condition, so its value 0 is exact
  // while the one in the loop stays raw.
  EXPECT_FALSE(after.return_inside_loop_control_flow);
  EXPECT_EQ(after.return_condition_text, std::nullopt);
  EXPECT_EQ(label(after.return_value), "exact");

  const std::vector<ZavelScssEvalCallReturnNodeV0> functions =
      nodes_of(ir, CallReturnNodeKind::FunctionDeclaration);
  ASSERT_EQ(functions.size(), 1u);
  // These flags describe the whole body of the function, so they hold even though the last return
  // lies outside the loop.
  EXPECT_TRUE(functions[0].body_has_control_flow);
  EXPECT_TRUE(functions[0].body_has_loop_control_flow);
}

TEST(CallReturnIr, ElseChainConditions) {
  struct Case {
    std::string_view source;
    std::optional<std::string> condition;
    std::vector<std::string> negated;
  };
  // A return in a branch carries that branch's own condition plus the conditions of the earlier
  // branches in its chain, which must have been false. With $a, then $b, then a plain @else, the
  // last return has no condition of its own and negates both $a and $b. A comment between branches
  // keeps the chain whole, and a nested @if $c inside the first branch adds nothing to the @else
  // of the outer one.
  const Case cases[] = {
      {"@function f() { @if $a {} @else if $b {} @else { @return 1; } }",
       std::nullopt,
       {"$a", "$b"}},
      {"@function f() { @if $a {} @else if $b { @return 1; } }", "$b", {"$a"}},
      {"@function f() { @if $a { @return 1; } }", "$a", {}},
      {"@function f() { @if $a {} /* note */ @else { @return 1; } }", std::nullopt, {"$a"}},
      {"@function f() { @if $a { @if $c {} } @else { @return 1; } }", std::nullopt, {"$a"}},
      // A rule between the branches breaks the chain.
      {"@function f() { @if $a {} $x: 1; @else { @return 1; } }", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const std::vector<ZavelScssEvalCallReturnNodeV0> returns =
        nodes_of(call_return_ir(c.source), CallReturnNodeKind::FunctionReturn);
    ASSERT_EQ(returns.size(), 1u);
    EXPECT_EQ(returns[0].return_condition_text, c.condition);
    EXPECT_EQ(returns[0].return_negated_condition_texts, c.negated);
  }
}

TEST(CallReturnIr, EdgesAndDepths) {
  struct Case {
    std::string_view source;
    uint64_t recursive_edges;
    uint64_t max_depth;
  };
  // Depth counts the declarations on the longest chain of calls, so a to b to c is 3 and f to g is
  // 2. Calls made from a plain rule add no depth, which is why two uses of g in rule a give 0. In
  // the last row the cycle is c including itself, yet chains from a and b run into it too: one
  // recursive edge, and the depth stops at 32.
  const Case cases[] = {
      // Mutual recursion reaches the cap; only a declaration calling itself
      // makes a recursive edge.
      {"@function f() { $x: g(); @return $x; } @function g() { $y: f(); @return $y; }", 0, 32},
      {"@function f() { $x: g(); @return $x; } @function g() { @return 1; }", 0, 2},
      {"@function g() { @return 1; } a { b: g(); c: g(); }", 0, 0},
      {"@mixin m { @include m; }", 1, 32},
      {"@mixin a { @include b; } @mixin b { @include c; } @mixin c { }", 0, 3},
      {"@mixin a { @include b; @include c; } @mixin b { @include c; } @mixin c { @include c; }", 1,
       32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const ZavelScssEvalCallReturnIrSummaryV0 ir = call_return_ir(c.source);
    EXPECT_EQ(ir.recursive_edge_count, c.recursive_edges);
    // Both counters match in all rows: each recursive edge is also counted as capped, while a
    // mutual cycle reaches the depth limit without raising either.
    EXPECT_EQ(ir.capped_recursive_call_count, c.recursive_edges);
    EXPECT_EQ(ir.max_stack_depth_observed, c.max_depth);
  }
}

// The declaration is node 0, and the include inside it must point back to that node. The call is
// kept as one edge with both flags set instead of being unrolled up to the cap.
TEST(CallReturnIr, SelfIncludeIsOneCappedEdge) {
  const ZavelScssEvalCallReturnIrSummaryV0 ir = call_return_ir("@mixin m { @include m; }");
  ASSERT_EQ(ir.edges.size(), 1u);
  EXPECT_EQ(base::enum_text(ir.edges[0].kind), "mixinCall");
  EXPECT_TRUE(ir.edges[0].recursive);
  EXPECT_TRUE(ir.edges[0].capped_by_recursion_cap);
  EXPECT_EQ(ir.edges[0].target_node_key, ir.nodes[0].node_key);
}

// The call names no function declared in the source, so there is nothing for an edge to point at.
// The node and its two arguments, 10px and 2, are counted all the same, so call and edge counts
// need not agree.
TEST(CallReturnIr, UnresolvedCallsCountWithoutEdges) {
  const ZavelScssEvalCallReturnIrSummaryV0 ir =
      call_return_ir("@use \"sass:math\"; a { b: math.div(10px, 2); }");
  EXPECT_EQ(ir.call_node_count, 1u);
  EXPECT_EQ(ir.call_argument_values.total, 2u);
  EXPECT_EQ(ir.edge_count, 0u);
  // With no declarations in the source the call is node 0, and its namespace is stored without the
  // dot or the function name.
  EXPECT_EQ(ir.nodes[0].namespace_name, "math");
}

TEST(CallReturnIr, ExistenceCallsInReturns) {
  struct Case {
    std::string_view source;
    std::string_view value;  // «top» for top
  };
  // The rows expect "true" when the declaration stands before the function that asks, and top
  // otherwise. Even variable-exists(v) with no v in the source gives top and not "false", since
  // not having seen a name does not prove that it is absent.
  const Case cases[] = {
      {"@function g() { @return 1; } @function f() { @return function-exists(g); }", "true"},
      // g may exist wherever f runs: a later declaration leaves it unknown.
      {"@function f() { @return function-exists(g); } @function g() { @return 1; }", "top"},
      {"$v: 1; @function f() { @return global-variable-exists(v); }", "true"},
      {"@function f() { @return variable-exists(v); }", "top"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const std::vector<ZavelScssEvalCallReturnNodeV0> returns =
        nodes_of(call_return_ir(c.source), CallReturnNodeKind::FunctionReturn);
    // Some rows hold two returns, so the one whose text contains "exists" is picked by content and
    // not by position.
    const auto asking = std::ranges::find_if(returns, [](const auto& node) {
      return node.return_text && node.return_text->find("exists") != std::string::npos;
    });
    ASSERT_NE(asking, returns.end());
    const auto& value = asking->return_value;
    ASSERT_TRUE(value.has_value());
    if (c.value == "top") {
      EXPECT_EQ(label(value), "top");
    } else {
      const auto* exact =
          std::get_if<zavel_abstract_value::AbstractCssValueV0::Exact>(&value->shape);
      ASSERT_NE(exact, nullptr);
      EXPECT_EQ(exact->value, c.value);
    }
  }
}

TEST(ControlFlowIrSummary, Counts) {
  struct Case {
    std::string_view source;
    StyleDialect dialect;
    std::vector<uint64_t> counts;  // blocks, branches, loops, back edges, edges
  };
  // An @if with an @else is two branch blocks with three edges, and a loop is one block with two
  // edges, one of them the back edge. These edge counts belong to the summary: the graph from
  // build_scss_control_flow_graph lists four edges for the same @if and @else, so the two numbers
  // must not be compared.
  const Case cases[] = {
      {"@if $a {} @else {}", StyleDialect::Scss, {2, 2, 0, 0, 3}},
      {"@for $i from 1 through 3 {}", StyleDialect::Scss, {1, 0, 1, 1, 2}},
      {"a { color: if(supports(color: red): red; else: blue); }",
       StyleDialect::Css,
       {1, 1, 0, 0, 2}},
      {"", StyleDialect::Scss, {0, 0, 0, 0, 0}},
      {"@if $a\n  a: b\n@else\n  a: c\n", StyleDialect::Sass, {2, 2, 0, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const std::optional<ZavelScssEvalControlFlowIrSummaryV0> summary =
        summarize_scss_control_flow_ir(c.source, c.dialect);
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ((std::vector<uint64_t>{summary->block_count, summary->branch_block_count,
                                     summary->loop_block_count, summary->back_edge_count,
                                     summary->edge_count}),
              c.counts);
    // The count is stored apart from the list, so the two have to be kept in step.
    EXPECT_EQ(summary->blocks.size(), summary->block_count);
  }
}

// No summary and an empty summary are different answers. Less has neither kind, and plain CSS has
// a control-flow summary only when the source holds a construct such as if(), but no call-return
// summary even then. Empty SCSS does get one, with all counters at zero.
TEST(Summaries, WhichDialectsHaveThem) {
  EXPECT_FALSE(summarize_scss_control_flow_ir("@if $a {}", StyleDialect::Less));
  EXPECT_FALSE(summarize_scss_call_return_ir("@a: 1; .m() {}", StyleDialect::Less));
  EXPECT_FALSE(summarize_scss_control_flow_ir("a { b: c }", StyleDialect::Css));
  EXPECT_FALSE(summarize_scss_call_return_ir("a { b: if(else: c) }", StyleDialect::Css));

  const ZavelScssEvalCallReturnIrSummaryV0 empty = call_return_ir("");
  // The comparison takes in the whole struct, so a field that starts at anything but its default
  // for an empty source fails here. Only the dialect is set apart from the defaults.
  EXPECT_EQ(empty, (ZavelScssEvalCallReturnIrSummaryV0{.dialect = "scss"}));
  // The text below fixes the names, order and spelling of the JSON fields, including counters that
  // are zero and lists that are empty. Renaming, moving or dropping a field changes what readers
  // of the output see, and this comparison then fails.
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, empty);
  EXPECT_EQ(
      writer.take_text(),
      R"({"schemaVersion":"0","product":"zavel-scss-eval.call-return-ir","mode":"oracleOnly",)"
      R"("dialect":"scss","nodeKeyType":"StableNodeKeyV0","recursionCap":32,)"
      R"("flatCssCfgBuilt":false,"mergedCrossFileGraph":false,"nodeCount":0,)"
      R"("declarationNodeCount":0,"callNodeCount":0,"returnNodeCount":0,)"
      R"("returnValueCount":0,"exactReturnValueCount":0,"finiteSetReturnValueCount":0,)"
      R"("rawReturnValueCount":0,"topReturnValueCount":0,"bottomReturnValueCount":0,)"
      R"("callResolvedReturnValueCount":0,"exactCallResolvedReturnValueCount":0,)"
      R"("finiteSetCallResolvedReturnValueCount":0,"rawCallResolvedReturnValueCount":0,)"
      R"("topCallResolvedReturnValueCount":0,"bottomCallResolvedReturnValueCount":0,)"
      R"("callArgumentValueCount":0,"exactCallArgumentValueCount":0,)"
      R"("finiteSetCallArgumentValueCount":0,"rawCallArgumentValueCount":0,)"
      R"("topCallArgumentValueCount":0,"bottomCallArgumentValueCount":0,"edgeCount":0,)"
      R"("recursiveEdgeCount":0,"cappedRecursiveCallCount":0,"maxStackDepthObserved":0,)"
      R"("nodes":[],"edges":[]})");
}

// The structure comes from indentation here, and the counts are the ones braces would give: one
// declaration, two returns and one call. The second return stands in the @else, so it carries the
// negated $a, which shows that branches are chained in this syntax too.
TEST(Summaries, SassSourceHasTheSameStructure) {
  const ZavelScssEvalCallReturnIrSummaryV0 ir =
      call_return_ir("@function f($a)\n  @if $a\n    @return 1\n  @else\n    @return 2\n"
                     ".x\n  y: f(1)\n",
                     StyleDialect::Sass);
  EXPECT_EQ(ir.dialect, "sass");
  EXPECT_EQ(ir.declaration_node_count, 1u);
  EXPECT_EQ(ir.return_node_count, 2u);
  EXPECT_EQ(ir.call_node_count, 1u);
  const std::vector<ZavelScssEvalCallReturnNodeV0> returns =
      nodes_of(ir, CallReturnNodeKind::FunctionReturn);
  ASSERT_EQ(returns.size(), 2u);
  EXPECT_EQ(returns[0].return_text, "1");
  EXPECT_EQ(returns[1].return_negated_condition_texts, std::vector<std::string>{"$a"});
}

}  // namespace
}  // namespace zavel_scss_eval::control_flow::summaries

namespace zavel_scss_eval::static_stylesheet::arguments {
namespace {

TEST(CallArguments, Splits) {
  struct Case {
    std::string_view text;
    // No value means that the text was refused, while an empty list means a call without
    // arguments; the empty text gives the latter.
    std::optional<std::vector<std::string>> pieces;
  };
  // Commas split only outside quotes and brackets, and pieces are trimmed, so " 1 , 2 " gives "1"
  // and "2". An escaped quote does not end a string, which keeps "c\",d" in one piece. Unbalanced
  // brackets, an open string, a trailing comma, a spread, braces or a bang flag refuse the whole
  // text, but the != operator is allowed.
  const Case cases[] = {
      {"", std::vector<std::string>{}},
      {" 1 , 2 ", std::vector<std::string>{"1", "2"}},
      {"'a,b', \"c\\\",d\"", std::vector<std::string>{"'a,b'", "\"c\\\",d\""}},
      {"f(1, 2), [3, 4]", std::vector<std::string>{"f(1, 2)", "[3, 4]"}},
      {"1,", std::nullopt},
      {"1)", std::nullopt},
      {"(1", std::nullopt},
      {"'open", std::nullopt},
      {"$args...", std::nullopt},
      {"a != b", std::vector<std::string>{"a != b"}},
      {"1 !default", std::nullopt},
      {"{}", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(split_scss_call_arguments(c.text), c.pieces);
  }
}

// The split has three outcomes. "$x: 1" is a named value, "(a: 1)" is positional because its colon
// lies inside parentheses, and the rest are rejected: a name without a dollar sign, an empty value
// or an unbalanced one. Keeping rejected apart from positional stops a broken named argument from
// being bound by place.
TEST(CallArguments, NamedValuesAndParameterNames) {
  EXPECT_EQ(scss_named_value_from_text("$x: 1"),
            ScssNamedValueSplit(ScssNamedValue{.name = "$x", .value = "1"}));
  EXPECT_EQ(scss_named_value_from_text("(a: 1)"), ScssNamedValueSplit(ScssPositionalValue{}));
  EXPECT_EQ(scss_named_value_from_text("x: 1"), ScssNamedValueSplit(ScssRejectedValue{}));
  EXPECT_EQ(scss_named_value_from_text("$x:"), ScssNamedValueSplit(ScssRejectedValue{}));
  EXPECT_EQ(scss_named_value_from_text("$x: (1"), ScssNamedValueSplit(ScssRejectedValue{}));

  // The name is trimmed and the default after the colon dropped. The underscore in $my_var is kept
  // as written, and a rest parameter or a lone dollar sign yields no name.
  EXPECT_EQ(scss_parameter_name_from_text(" $size: 10px"), "$size");
  EXPECT_EQ(scss_parameter_name_from_text("$my_var"), "$my_var");
  EXPECT_EQ(scss_parameter_name_from_text("$args..."), std::nullopt);
  EXPECT_EQ(scss_parameter_name_from_text("$"), std::nullopt);
  EXPECT_EQ(scss_parameter_name_from_text("size"), std::nullopt);

  // Each bang has to be followed by an equals sign. Both in "a != b != c" are, while a flag or a
  // bang at the end of the text is not a comparison.
  EXPECT_TRUE(static_scss_bang_usage_is_comparison_only("a != b != c"));
  EXPECT_FALSE(static_scss_bang_usage_is_comparison_only("1 !important"));
  EXPECT_FALSE(static_scss_bang_usage_is_comparison_only("a !"));
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::arguments

namespace zavel_scss_eval::control_flow::call_resolution {
namespace {

TEST(CallResolution, DepthsOfALayeredGraph) {
  // Every declaration of a layer calls both of the next: the walk that
  // follows every chain would take 2^40 steps here.
  DeclarationCallGraph graph;
  constexpr int LAYERS = 40;
  // Layers 0 to 38 get entries and layer 39 gets none, so the names of the last layer occur only
  // as callees. The lookup must accept a name that has no key in the graph.
  for (int layer = 0; layer + 1 < LAYERS; ++layer) {
    for (const char* side : {"a", "b"}) {
      graph[std::to_string(layer) + side] = {std::to_string(layer + 1) + "a",
                                             std::to_string(layer + 1) + "b"};
    }
  }
  // A declaration counts itself, so layer n has depth 40 - n: 1 for 39, 31 for 9 and 32 for 8.
  // Layer 0 would be 40 and is held at the cap, so 8b is the deepest start whose count is not cut.
  EXPECT_EQ(call_stack_depth_from("39a", graph), 1u);
  EXPECT_EQ(call_stack_depth_from("38a", graph), 2u);
  EXPECT_EQ(call_stack_depth_from("9a", graph), 31u);
  EXPECT_EQ(call_stack_depth_from("8b", graph), 32u);
  EXPECT_EQ(call_stack_depth_from("0a", graph), RECURSION_CAP);
}

// Names match with hyphen and underscore treated alike, a space before the parenthesis is
// accepted, and calls nested in other calls are found. The name alone is not a call, as in "my-fn
// + 1", which would otherwise be read as subtraction-like text calling the function.
TEST(CallResolution, ValueCallsFunction) {
  EXPECT_TRUE(static_scss_value_contains_function_call("1px + my_fn (2)", "my-fn"));
  EXPECT_TRUE(static_scss_value_contains_function_call("a(b(c()))", "c"));
  EXPECT_FALSE(static_scss_value_contains_function_call("my-fn + 1", "my-fn"));
  EXPECT_FALSE(static_scss_value_contains_function_call("other(1)", "my-fn"));
}

}  // namespace
}  // namespace zavel_scss_eval::control_flow::call_resolution

namespace zavel_scss_eval::control_flow::cst_tokens {
namespace {

TEST(CstTokens, MatchingRightParenthesis) {
  using zavel_syntax::SyntaxKind;
  // The helper is tested on token kinds alone, so the text is left empty.
  const auto token = [](SyntaxKind kind) { return CstTokenRange{.text = "", .kind = kind}; };
  // f ( a ( b ) ) )
  const std::vector<CstTokenRange> tokens{
      token(SyntaxKind::Ident),      token(SyntaxKind::LeftParen), token(SyntaxKind::Ident),
      token(SyntaxKind::LeftParen),  token(SyntaxKind::Ident),     token(SyntaxKind::RightParen),
      token(SyntaxKind::RightParen), token(SyntaxKind::RightParen)};
  struct Case {
    std::size_t start;
    std::optional<std::size_t> match;
  };
  // Start 0 is the name, from which the search moves on to the parenthesis at 1 and matches it at
  // 6; start 3 is the inner one, closed at 5. From 4 and 7 no opening parenthesis follows, so the
  // closing ones there match nothing, and 8 is one past the last token.
  const Case cases[] = {{0, 6},           {1, 6}, {3, 5}, {4, std::nullopt}, {7, std::nullopt},
                        {8, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    EXPECT_EQ(cst_matching_right_paren_token_index(tokens, c.start), c.match);
  }
  // The first five tokens open two parentheses and close none, so the search has to end at the end
  // of the span without a match.
  EXPECT_EQ(cst_matching_right_paren_token_index(std::span(tokens).first(5), 0), std::nullopt);
}

}  // namespace
}  // namespace zavel_scss_eval::control_flow::cst_tokens
