/*
 * Runs small stylesheets through the call-return summary and checks the value each function call
 * resolves to. resolved_calls builds the summary, walks its nodes in order, pairs a call with the
 * edge that starts at it, and flattens the result to one line that a table row can be compared
 * with. value_text supplies the part after the equals sign. The rows cover argument binding,
 * recursion, branches, loops and the order of declarations, and a last test repeats the simplest
 * row in the indented syntax.
 */
#include "zavel-scss-eval/src/control_flow/call_return_resolution.hpp"
#include "zavel-scss-eval/src/control_flow/summaries.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>

namespace zavel_scss_eval::control_flow::call_return_resolution {
namespace {

using call_return_nodes::CallReturnNodeKind;
using zavel_abstract_value::AbstractCssValueV0;
using zavel_syntax::StyleDialect;

// A missing value prints as "-", which keeps "no value was resolved" apart from "top", a value
// that is present but unknown. The "raw " prefix likewise stops raw text such as 4px from passing
// for an exact 4px. A shape that matches none of the tests in the visitor prints as "bottom".
std::string value_text(const std::optional<AbstractCssValueV0>& value) {
  if (!value) return "-";
  return std::visit(
      []<class Shape>(const Shape& shape) -> std::string {
        if constexpr (std::is_same_v<Shape, AbstractCssValueV0::Exact>) return shape.value;
        if constexpr (std::is_same_v<Shape, AbstractCssValueV0::Raw>) return "raw " + shape.value;
        if constexpr (std::is_same_v<Shape, AbstractCssValueV0::FiniteSet>) {
          std::string text = "set";
          for (const std::string& member : shape.values) text += " " + member;
          return text;
        }
        if constexpr (std::is_same_v<Shape, AbstractCssValueV0::Top>) return "top";
        return "bottom";
      },
      value->shape);
}

// Each function call as «name=value» (with «~» for a recursive edge and
// «!» for none), joined by " ".
std::string resolved_calls(std::string_view source, StyleDialect dialect = StyleDialect::Scss) {
  const auto ir = summaries::summarize_scss_call_return_ir(source, dialect);
  if (!ir) return "no summary";
  std::string text;
  for (const auto& node : ir->nodes) {
    if (node.kind != CallReturnNodeKind::FunctionCall) continue;
    const auto edge = std::ranges::find_if(ir->edges, [&](const auto& candidate) {
      return candidate.source_node_key == node.node_key;
    });
    if (!text.empty()) text += " ";
    text += node.name.value_or("?") +
            (edge == ir->edges.end() ? "!"
             : edge->recursive       ? "~"
                                     : "") +
            "=" + value_text(node.call_resolved_return_value);
  }
  return text;
}

TEST(CallReturnResolution, CallsGetTheValuesTheirCalleesReturn) {
  // Rows list calls in node order, including calls inside function bodies. In the g and f row,
  // g($n) in the body is top because $n has no value there, while f(1) still gives (1 + 1) * 2 =
  // 4. In the @for row $i runs over 1, 2, 3 and returns when above 1, so both 2 and 3 stay
  // possible. A function without @return gives "-", and too many, misnamed or missing arguments
  // give top.
  const struct {
    std::string_view source;
    std::string calls;
  } cases[] = {
      {"@function double($n) { @return $n * 2; } a { b: double(2px); }", "double=4px"},
      {"@function f($a, $b: 3) { @return $a + $b; } a { b: f(1); c: f($b: 1, $a: 2); }", "f=4 f=3"},
      {"@function my-fn($x) { @return $x; } a { b: my_fn(1px); }", "my_fn=1px"},
      {"@function f($n) { @return f($n); } a { b: f(1); }", "f~=top f=top"},
      {"@function f($a) { @return $a; } a { b: f(1, 2); c: f($z: 1); d: f(); }",
       "f=top f=top f=top"},
      {"@function f() { $x: 1; } a { b: f(); }", "f=-"},
      {"@function f() { $a: 1; @if true { $a: 2; } @return $a; } a { b: f(); }", "f=top"},
      {"@function f($a) { @if $a > 5 { @return big; } @else if $a > 3 { @return mid; } } "
       "a { b: f(1); c: f(4); }",
       "f=top f=mid"},
      {"@function g($n) { @return $n + 1; } @function f($n) { @return g($n) * 2; } "
       "a { b: f(1); }",
       "g=top f=4"},
      {"@function f() { @for $i from 1 through 3 { @if $i > 1 { @return $i; } } } a { b: f(); }",
       "f=set 2 3"},
      {"a { b: math.div(1, 2); }", "div!=-"},
      // Each call reaches the declaration in force where it stands.
      {"@function f() { @return 1; } a { b: f(); } @function f() { @return 2; } c { d: f(); }",
       "f=1 f=2"},
      {"a { b: f(); } @function f() { @return 1; }", "f!=-"},
      // In a body the name declared twice is not decided.
      {"@function g() { @return 1; } @function f() { @return g(); } @function g() { @return 2; } "
       "a { b: f(); }",
       "g!=top f=top"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(resolved_calls(c.source), c.calls);
  }
}

TEST(CallReturnResolution, IndentedSyntax) {
  // Line breaks and indentation stand in for braces and semicolons, so the dialect has to be
  // passed; the default is Scss.
  EXPECT_EQ(resolved_calls("@function double($n)\n  @return $n * 2\na\n  b: double(2px)\n",
                           StyleDialect::Sass),
            "double=4px");
}

}  // namespace
}  // namespace zavel_scss_eval::control_flow::call_return_resolution
