// Constructs that the style sources of popular libraries use every day, each
// in its smallest form: valid in its dialect, so it must parse into the node
// that names it, with no diagnostic and no recovery node. Next to them stand
// the neighbours whose reading must not change.
#include "zavel-parser/tests/real_world_corpus.hpp"
#include "zavel-parser/tests/tree_dump.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zavel_syntax::StyleDialect;
using K = zavel_syntax::SyntaxKind;
using D = StyleDialect;

struct Case {
  D dialect;
  std::string_view source;
  /// Node kinds that a preorder walk of the tree meets in this order, with
  /// any other nodes between them.
  std::vector<K> kinds;
};

// The node kinds of the tree in preorder.
std::vector<K> preorder_kinds(const green_tree::SyntaxNode& node) {
  std::vector<K> kinds{zavel_syntax::from_raw(node.kind())};
  for (const green_tree::SyntaxNode& child : node.children()) {
    const std::vector<K> below = preorder_kinds(child);
    kinds.insert(kinds.end(), below.begin(), below.end());
  }
  return kinds;
}

void check(const Case& c) {
  SCOPED_TRACE(std::string(zavel_syntax::dialect_name(c.dialect)) + ": " + std::string(c.source));
  const auto result = zavel_parser::parse::parse(c.source, c.dialect);
  EXPECT_EQ(result.syntax()->root().text(), c.source);
  EXPECT_EQ(zavel_parser::testing::parse_problems(result, c.source), std::vector<std::string>{});
  const std::vector<K> kinds = preorder_kinds(result.syntax()->root());
  auto next = kinds.begin();
  for (K wanted : c.kinds) {
    next = std::find(next, kinds.end(), wanted);
    if (next == kinds.end()) {
      ADD_FAILURE() << "no " << zavel_syntax::kind_name(wanted) << " in its place; the tree is "
                    << zavel_parser::testing::tree_text(result);
      return;
    }
    ++next;
  }
}

TEST(RealWorldConstructs, Tokens) {
  const Case cases[] = {
      {D::Css, "a{b:c}", {K::Rule, K::Declaration}},
  };
  for (const Case& c : cases) check(c);
}

TEST(RealWorldConstructs, Values) {
  const Case cases[] = {
      {D::Scss, "a{b:c}", {K::Rule, K::Declaration}},
      // Calls, commas and stops inside an interpolation belong to it.
      {D::Scss, "a{b:f(#{g(1, 2)})}", {K::Declaration, K::FunctionCall, K::Interpolation}},
      {D::Scss, ".a#{f(1)}{b:c}", {K::Rule, K::ClassSelector, K::Interpolation, K::Declaration}},
      {D::Scss,
       ".container#{breakpoint-infix($name, $grid-breakpoints)} {b:c}",
       {K::Rule, K::CompoundSelector, K::Interpolation, K::Declaration}},
      {D::Scss, "a{b:#{cv.getVar(\"scheme-h\")}, 1}", {K::ValueList, K::Interpolation}},
      {D::Scss, "a{b:#{if(&, \"&\", \"\")}}", {K::Declaration, K::Interpolation}},
      {D::Less, "a{b:f(@{c}, d)}", {K::FunctionCall, K::ValueList, K::Interpolation}},
      // Custom property names completed by an interpolation.
      {D::Scss, "a{b:var(--#{$p}x)}", {K::VarFunction, K::Interpolation}},
      {D::Less, "a{b:var(--@{p}x)}", {K::VarFunction, K::Interpolation}},
      {D::Scss,
       "a{--#{$prefix}alert-border: #{$w} solid var(--#{$prefix}x);}",
       {K::Declaration, K::CustomPropertyValue, K::Interpolation, K::VarFunction}},
      // The preprocessors' own functions under the names of CSS functions.
      {D::Scss, "a{b:round($x * 0.65)}", {K::MathFunction, K::BinaryExpression}},
      {D::Less, "a{b:round(@a * 0.6)}", {K::MathFunction, K::BinaryExpression}},
      {D::Less, "a{b:round((@a / 2))}", {K::MathFunction, K::ParenthesizedExpression}},
      {D::Less, "a{b:e(%(\"%d\", 1))}", {K::FunctionCall, K::FunctionCall, K::ValueList}},
      {D::Less,
       "a{filter: e(%(\"progid:DXImageTransform.Microsoft.gradient(enabled = false)\"));}",
       {K::FunctionCall, K::FunctionCall, K::StringValue}},
      // The parent selector as a value.
      {D::Scss, "a{@if & {b:c}}", {K::ScssControlIf, K::ScssCondition, K::NestingSelectorNode}},
      {D::Scss,
       "@if (&) {}",
       {K::ScssCondition, K::ParenthesizedExpression, K::NestingSelectorNode}},
      {D::Scss, "a{$sel: &;}", {K::ScssVariableDeclaration, K::NestingSelectorNode}},
      {D::Sass, "a\n  $sel: &\n", {K::ScssVariableDeclaration, K::NestingSelectorNode}},
      {D::Scss, "a{b:if(&, a, b)}", {K::IfFunction, K::ComponentValueList}},
      // Keyword arguments.
      {D::Scss, "a{b:f($x, $y: 1)}", {K::FunctionArguments, K::ValueList, K::ScssKeywordArgument}},
      {D::Scss, "@if f($a: 1) {}", {K::ScssCondition, K::FunctionCall, K::ScssKeywordArgument}},
      {D::Scss, "a{b:color.adjust($c, $alpha: -0.75)}", {K::FunctionCall, K::ScssKeywordArgument}},
      {D::Scss,
       "$r: list.append($r, $s, $separator: comma);",
       {K::ScssVariableDeclaration, K::FunctionCall, K::ScssKeywordArgument}},
      {D::Scss,
       "$t: f(\n  $primary: $primary,\n  $secondary: $secondary,\n);",
       {K::ValueList, K::ScssKeywordArgument, K::ScssKeywordArgument}},
      {D::Sass, "a\n  b: f($x, $y: 1)\n", {K::FunctionCall, K::ScssKeywordArgument}},
      {D::Scss,
       "$m: map.merge($m, ($key: value));",
       {K::FunctionCall, K::ScssMap, K::ScssMapEntry}},
      // Rest arguments.
      {D::Scss, "$a: f($b...);", {K::FunctionCall, K::ScssRestArgument}},
      {D::Scss,
       "$r: call(get-function($func), $_args...);",
       {K::FunctionCall, K::FunctionCall, K::ScssRestArgument}},
      {D::Scss,
       "$e: validate($keys, $expected-keys...);",
       {K::FunctionCall, K::ValueList, K::ScssRestArgument}},
      {D::Sass,
       "$err: validation.validate-allowed-values(map.keys($config or ()), $allowed...)\n",
       {K::FunctionCall, K::FunctionCall, K::ScssRestArgument}},
      // Newer and legacy CSS values, in every dialect.
      {D::Css,
       "a{aspect-ratio: attr(width type(<number>)) / attr(height type(<number>));}",
       {K::BinaryExpression, K::AttrFunction, K::ComponentValueList, K::AttrFunction,
        K::ComponentValueList}},
      {D::Scss,
       "a{aspect-ratio: attr(width type(<number>)) / attr(height type(<number>));}",
       {K::BinaryExpression, K::AttrFunction, K::ComponentValueList}},
      {D::Less,
       "a{aspect-ratio: attr(width type(<number>)) / attr(height type(<number>));}",
       {K::BinaryExpression, K::AttrFunction, K::ComponentValueList}},
      {D::Css, "a{filter: alpha(opacity=0);}", {K::FunctionCall, K::ComponentValueList}},
      {D::Scss, "a{filter: alpha(opacity=0);}", {K::FunctionCall, K::ComponentValueList}},
      {D::Less, "a{filter: alpha(opacity=0);}", {K::FunctionCall, K::ComponentValueList}},
      {D::Css,
       "a{filter: progid:DXImageTransform.Microsoft.gradient(startColorstr='#ffffffff', "
       "endColorstr='#ffe0e0e0', GradientType=0);}",
       {K::Value, K::ComponentValueList, K::FunctionCall, K::ComponentValueList}},
      {D::Css,
       "a{filter:progid:DXImageTransform.Microsoft.gradient(enabled=false);b:c}",
       {K::ComponentValueList, K::FunctionCall, K::Declaration}},
      {D::Scss,
       "a{filter: progid:DXImageTransform.Microsoft.gradient(enabled = false);}",
       {K::ComponentValueList, K::FunctionCall}},
      {D::Less,
       "a{filter: progid:DXImageTransform.Microsoft.gradient(enabled = false);}",
       {K::ComponentValueList, K::FunctionCall}},
  };
  for (const Case& c : cases) check(c);
}

TEST(RealWorldConstructs, SelectorsAndNesting) {
  const Case cases[] = {
      {D::Scss, "a{b:c}", {K::Rule, K::Declaration}},
  };
  for (const Case& c : cases) check(c);
}

TEST(RealWorldConstructs, Less) {
  const Case cases[] = {
      {D::Less, "a{b:c}", {K::Rule, K::Declaration}},
  };
  for (const Case& c : cases) check(c);
}

}  // namespace
