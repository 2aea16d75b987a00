// Constructs that the style sources of popular libraries use every day, each
// in its smallest form: valid in its dialect, so it must parse into the node
// that names it, with no diagnostic and no recovery node. Next to them stand
// the neighbours whose reading must not change.
#include "zavel-parser/tests/real_world_corpus.hpp"
#include "zavel-parser/tests/tree_dump.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace real_world_constructs_test {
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
      // Custom property names whose first character is a digit.
      {D::Css, "a{b:var(--0a)}", {K::Declaration, K::VarFunction, K::IdentifierValue}},
      {D::Css,
       "a{--00-l: 1; c: hsl(var(--h), var(--s), var(--00-l))}",
       {K::Declaration, K::CustomPropertyValue, K::Declaration, K::VarFunction, K::VarFunction,
        K::VarFunction}},
      {D::Scss,
       "a{--0a: x; b: var(--0a)}",
       {K::Declaration, K::CustomPropertyValue, K::VarFunction}},
      {D::Less,
       "a{--0a: x; b: var(--0a)}",
       {K::Declaration, K::CustomPropertyValue, K::VarFunction}},
      // Less JavaScript escapes are values, kept as written.
      {D::Less, "@c: ~`f('@{x}')`;", {K::LessVariableDeclaration, K::StringValue}},
      {D::Less,
       "a{b: `1 + 1` c; d: e(`x`)}",
       {K::Declaration, K::StringValue, K::IdentifierValue, K::Declaration, K::FunctionCall,
        K::StringValue}},
      {D::Less, ".m(@a: `x`) {b: @a} c{.m(~`y`);}", {K::LessMixinDeclaration, K::LessMixinCall}},
      {D::Less,
       "@f: ~`(function(){\n  return 1;\n})()`;\na{b: c}",
       {K::LessVariableDeclaration, K::StringValue, K::Rule}},
      {D::Less, "a{.m(~`g('@{c}', 7)\n`);}", {K::Rule, K::LessMixinCall}},
      // Less at-rules that Less has no name of its own for; and the variables
      // beside them, which stay variables.
      {D::Less, "@-webkit-keyframes x{0%{a:b}}", {K::KeyframesRule, K::KeyframeBlock}},
      {D::Less, "@-ms-viewport{width:device-width}", {K::AtRule}},
      {D::Less, "a{@-moz-document url-prefix(){b{c:d}}}", {K::Rule, K::AtRule, K::AtRulePrelude}},
      {D::Less, "@plugin \"x\"; @a: 1;", {K::AtRule, K::LessVariableDeclaration}},
      {D::Less, "@top-left{a:b}", {K::PageMarginRule, K::Declaration}},
      {D::Less,
       "@a: 1; @b : 2; @d: {c: d}",
       {K::LessVariableDeclaration, K::LessVariableDeclaration, K::LessVariableDeclaration,
        K::LessDetachedRulesetNode}},
      {D::Less,
       "a{b: @a @b; c: e(@x) @arguments}",
       {K::Declaration, K::LessVariableReference, K::LessVariableReference, K::Declaration,
        K::FunctionCall, K::LessVariableReference, K::LessVariableReference}},
      {D::Less,
       ".m(@a) when (@a > 0) {b: @a}",
       {K::LessMixinDeclaration, K::LessVariableReference}},
      {D::Less, ".m(@rest...) {b: @rest}", {K::LessMixinDeclaration, K::LessVariableReference}},
      {D::Less,
       "@media (min-width: @screen-sm) {a{b:c}}",
       {K::MediaRule, K::MediaFeature, K::Rule}},
  };
  for (const Case& c : cases) check(c);
}

TEST(RealWorldConstructs, Values) {
  const Case cases[] = {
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
      // A `%` after an operand is the modulo operator, spaces or not, even
      // where a name follows it; after a number's digits it is the number's
      // unit, and in a selector it starts a placeholder.
      {D::Scss,
       "a{b: nth($c, (($i%length($c)) + 1))}",
       {K::FunctionCall, K::ParenthesizedExpression, K::BinaryExpression,
        K::ParenthesizedExpression, K::BinaryExpression, K::ScssVariableReference, K::FunctionCall,
        K::NumberValue}},
      {D::Scss, "a{b: $i%-2}", {K::BinaryExpression, K::ScssVariableReference, K::NumberValue}},
      {D::Scss,
       "a{b: $i %length($c)}",
       {K::BinaryExpression, K::ScssVariableReference, K::FunctionCall}},
      {D::Scss, "a{b: 10px%length($c)}", {K::BinaryExpression, K::DimensionValue, K::FunctionCall}},
      {D::Scss, "a{b: 10%%length($c)}", {K::BinaryExpression, K::PercentageValue, K::FunctionCall}},
      {D::Scss, "a{b: \"a\"%-2}", {K::BinaryExpression, K::StringValue, K::NumberValue}},
      {D::Scss,
       "$x: $i%length($c);",
       {K::ScssVariableDeclaration, K::BinaryExpression, K::FunctionCall}},
      {D::Scss,
       "@if $i%length($c) == 0 {}",
       {K::ScssCondition, K::BinaryExpression, K::BinaryExpression, K::FunctionCall,
        K::NumberValue}},
      {D::Sass, "a\n  b: $i%length($c)\n", {K::Declaration, K::BinaryExpression, K::FunctionCall}},
      {D::Scss,
       "a{b: 10%length($c) 1%2}",
       {K::ScssList, K::PercentageValue, K::FunctionCall, K::PercentageValue, K::NumberValue}},
      {D::Scss,
       "%a, .b%c, d%e, :not(.f)%g, [h]%i, #{$j}%k, &%l {@extend %a;}",
       {K::ScssPlaceholderSelector, K::ScssPlaceholderSelector, K::ScssPlaceholderSelector,
        K::ScssPlaceholderSelector, K::ScssPlaceholderSelector, K::ScssPlaceholderSelector,
        K::ScssPlaceholderSelector, K::ScssExtendRule}},
      // After a `)`, too, the `%` is the operator before a function, called
      // or a module's member, and before a sign; a selector has neither there.
      {D::Scss,
       "a{b: ($i + 1)%length($c)}",
       {K::BinaryExpression, K::ParenthesizedExpression, K::FunctionCall}},
      {D::Scss, "a{b: f($i)%length($c)}", {K::BinaryExpression, K::FunctionCall, K::FunctionCall}},
      {D::Scss,
       "a{b: ($i) %math.div(6, 2)}",
       {K::BinaryExpression, K::ParenthesizedExpression, K::FunctionCall}},
      {D::Scss,
       "a{b: f($i)%math.$pi}",
       {K::BinaryExpression, K::FunctionCall, K::ScssVariableReference}},
      {D::Scss,
       "a{b: ($i)%-2, ($i)%-$n}",
       {K::BinaryExpression, K::ParenthesizedExpression, K::NumberValue, K::BinaryExpression,
        K::ParenthesizedExpression, K::UnaryExpression}},
      {D::Sass,
       "a\n  b: ($i + 1)%length($c)\n",
       {K::Declaration, K::BinaryExpression, K::ParenthesizedExpression, K::FunctionCall}},
      {D::Scss,
       ":not(.a)%b.c, :not(.a) %b, :not(.a)%-b, :not(.a)%-#{$c} {@extend %b;}",
       {K::ScssPlaceholderSelector, K::ClassSelector, K::ScssPlaceholderSelector,
        K::ScssPlaceholderSelector, K::ScssPlaceholderSelector, K::Interpolation,
        K::ScssExtendRule}},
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

// Interpolations inside the values around them, Less variable variables, and
// Less extends written after a type selector.
TEST(RealWorldConstructs, InterpolationsVariableVariablesAndExtends) {
  const Case cases[] = {
      // An interpolation's body is its own: its commas, colons and operators
      // are none of the value around it.
      {D::Scss, "$m: (#{$a, $b}: 1);", {K::ScssMap, K::ScssMapEntry, K::Interpolation}},
      {D::Scss, "a{b: f(#{$x, $y})}", {K::FunctionCall, K::FunctionArguments, K::Interpolation}},
      {D::Scss,
       "a{background-image: escape-svg($p) #{\"/*rtl:\" + escape-svg($n) + \"*/\"};}",
       {K::Declaration, K::ScssList, K::FunctionCall, K::Interpolation}},
      // Less extends after a type selector, in a body.
      {D::Less, "x{a:extend(.b);}", {K::Rule, K::LessExtendStatement, K::LessExtendRule}},
      {D::Less,
       "x{pre:hover:extend(div pre); a:extend(.b all) {}}",
       {K::LessExtendStatement, K::PseudoClassSelector, K::LessExtendRule, K::Rule,
        K::LessExtendRule}},
      {D::Less, "x{color:red; a:hover{b:c}}", {K::Declaration, K::Rule, K::PseudoClassSelector}},
      // A Less variable variable is one reference.
      {D::Less, "@c: @@name;", {K::LessVariableDeclaration, K::LessVariableReference}},
      {D::Less,
       "a{color: @@color-name; .m(@c) when (iscolor(@@c)) {}}",
       {K::Declaration, K::LessVariableReference, K::LessMixinDeclaration, K::FunctionCall,
        K::LessVariableReference}},
  };
  for (const Case& c : cases) check(c);
}

// Sources that must keep at least one diagnostic, each beside the constructs
// whose reading it neighbours.
void check_invalid(D dialect, std::string_view source) {
  SCOPED_TRACE(std::string(zavel_syntax::dialect_name(dialect)) + ": " + std::string(source));
  const auto result = zavel_parser::parse::parse(source, dialect);
  EXPECT_EQ(result.syntax()->root().text(), source);
  EXPECT_FALSE(result.diagnostics.empty()) << zavel_parser::testing::tree_text(result);
}

// CSS values that substitution makes permissive, SCSS bracketed lists, and
// the branches of `if()`, which semicolons separate wherever the call stands.
TEST(RealWorldConstructs, PermissiveValuesAndIfBranches) {
  const Case cases[] = {
      // A custom property's value is any balanced run of tokens.
      {D::Css, "a{--x: $white; --y: a ? `b`}", {K::CustomPropertyValue, K::CustomPropertyValue}},
      {D::Css,
       "a{--x: () => { b; c; }; --y: { ; }; d: e}",
       {K::CustomPropertyValue, K::SimpleBlock, K::CustomPropertyValue, K::SimpleBlock,
        K::Declaration}},
      {D::Less, "a{--x: () => { b; c; };}", {K::CustomPropertyValue, K::SimpleBlock}},
      // Any token is a CSS value: the dots of an old filter too.
      {D::Css,
       "a{filter: DX.Transform.MS.BS.filter(opacity=50)}",
       {K::Declaration, K::IdentifierValue, K::ComponentValue, K::IdentifierValue,
        K::FunctionCall}},
      // A value that holds `var()` is read only once it is substituted.
      {D::Css,
       "a{b: color-mix(var(--a), #ddd, 85%); c: clamp(var(--r), 1px)}",
       {K::ColorValue, K::VarFunction, K::MathFunction, K::VarFunction}},
      // The fallback of a reference may be empty.
      {D::Css,
       "a{b: var(--c, ); d: env(x,); e: var(--f,,)}",
       {K::VarFunction, K::ValueList, K::EnvFunction, K::ValueList, K::VarFunction}},
      {D::Scss,
       "$m: (0: [4, 1, 0], 1: [a b]);",
       {K::ScssMap, K::BracketedValue, K::ValueList, K::BracketedValue, K::ScssList}},
      {D::Css,
       "a{b: f(if(style(--x: y): 1px; else: 2px), 2); --c: if(media(print): a; else: b); d: e}",
       {K::FunctionCall, K::IfFunction, K::CustomPropertyValue, K::IfFunction, K::Declaration}},
      {D::Scss,
       "@function f($a, $b) {@return if(sass($a > $b): math.div($a, 2); else: $b);}",
       {K::ScssFunctionDeclaration, K::ScssReturnRule}},
      {D::Scss,
       "@for $i from if(sass($m): 2; else: 1) through 3 {a{b:c}}",
       {K::ScssControlFor, K::Rule}},
      {D::Scss,
       "@mixin m($h: if(sass($c == 1): f($b, 1); else: g($b)), $x: 1) {a{b:c}}",
       {K::ScssMixinDeclaration, K::Rule}},
      {D::Scss,
       "a{ .w #{if(sass(&): \"&\"; else: \"\")}:#{$s} {b:c}}",
       {K::Rule, K::Rule, K::Interpolation, K::PseudoClassSelector, K::Declaration}},
      {D::Scss,
       "$v: $v + \" \" + if(sass($u == rem): #{f($v, 1)}rem; else: #{$v}px);",
       {K::ScssVariableDeclaration, K::BinaryExpression, K::IfFunction}},
      {D::Scss,
       "@function f($c) {\n  @return if(\n    sass(g($c) > 50%):\n      true;\n      else: false\n "
       " );\n}",
       {K::ScssFunctionDeclaration, K::ScssReturnRule}},
  };
  for (const Case& c : cases) check(c);
  // Neighbours: the references' own arguments are checked as written, a
  // check without a substitution stays, an invalid escape stays reported,
  // and an `if(` left open ends no earlier than the block.
  for (const std::string_view source :
       {"a{b: var(, x)}", "a{b: var(var(--a))}", "a{b: color-mix(red, blue, 1%)}",
        "a{b: clamp(1px, 2px)}", "a{--x: \\\n}", "a{b: if(x: 1; c: d}"}) {
    check_invalid(D::Css, source);
  }
}

// The compilers of the preprocessors pass a call of a function whose first
// argument CSS constrains through whatever its arguments: an interpolation,
// a variable, another call or no argument at all.
TEST(RealWorldConstructs, PreprocessorCallsOfFunctionsWithCheckedHeads) {
  const Case cases[] = {
      {D::Scss, "a{b: var(var(--a))}", {K::VarFunction, K::VarFunction}},
      {D::Scss, "a{c: color-mix(red, blue, 1%)}", {K::ColorValue, K::ValueList}},
      {D::Scss,
       "a{d: var(#{$n}); e: var($name, 1px)}",
       {K::VarFunction, K::Interpolation, K::VarFunction, K::ScssVariableReference}},
      {D::Scss, "a{f: color-mix(in srgb, $a, $b)}", {K::ColorValue, K::ScssVariableReference}},
      {D::Scss,
       "a{g: var(x); h: var(); i: attr(1px); j: env(1px)}",
       {K::VarFunction, K::VarFunction, K::AttrFunction, K::EnvFunction}},
      {D::Scss, "a{k: calc(var(x) + 1px)}", {K::CalcFunction, K::VarFunction}},
      {D::Sass,
       "a\n  b: var(var(--a))\n  c: color-mix(red, blue, 1%)\n",
       {K::VarFunction, K::VarFunction, K::ColorValue}},
      {D::Sass,
       "a\n  d: var(#{$n})\n  e: color-mix(srgb, $a)\n",
       {K::VarFunction, K::Interpolation, K::ColorValue, K::ScssVariableReference}},
      // The Less compiler does the same.
      {D::Less,
       "a{b: var(var(--a)); c: color-mix(red, blue, 1%); d: var(@n); e: attr()}",
       {K::VarFunction, K::VarFunction, K::ColorValue, K::VarFunction, K::LessVariableReference,
        K::AttrFunction}},
  };
  for (const Case& c : cases) check(c);
}

// Indented Sass: blank lines keep the indentation level, keyframes have
// indented blocks, and the parent selector ends a line as a value.
TEST(RealWorldConstructs, IndentedSass) {
  const Case cases[] = {
      {D::Sass,
       "@keyframes x\n  0%\n    a: b\n\n  60%, to\n    a: c\n.b\n  c: d\n",
       {K::KeyframesRule, K::KeyframeBlock, K::SassIndentedBlock, K::Declaration, K::KeyframeBlock,
        K::Declaration, K::Rule}},
      {D::Sass,
       ".g\n  &__header, &__summary\n\n    td\n      height: 1px\n",
       {K::Rule, K::Rule, K::Selector, K::Selector, K::Rule, K::TypeSelector, K::Declaration}},
      {D::Sass,
       ".a\n  &--reverse\n    .b\n  \n      +ltr()\n        c: d\n",
       {K::Rule, K::Rule, K::Rule, K::ScssIncludeRule, K::Declaration}},
      {D::Sass,
       ".c\n  $root: &\n  position: relative\n",
       {K::ScssVariableDeclaration, K::NestingSelectorNode, K::Declaration}},
      // A selector list goes on after a line that ends in ",", whatever the
      // indentation of the next line, past comment and blank lines; its
      // block nests under the rule's first line.
      {D::Sass,
       ".w\n  > table\n    > thead,\n      tbody\n      > tr\n        color: red\n",
       {K::Rule, K::Rule, K::Rule, K::SelectorList, K::Selector, K::Selector, K::SassIndentedBlock,
        K::Rule, K::Declaration}},
      {D::Sass,
       ".x\n    .a,\n  .b\n      c: d\n    .e\n      f: g\n",
       {K::Rule, K::Rule, K::Selector, K::Selector, K::SassIndentedBlock, K::Declaration, K::Rule,
        K::Declaration}},
      {D::Sass,
       ".x\n  a:hover, // x\n\n  // y\n      b\n    c: d\n",
       {K::Rule, K::Rule, K::PseudoClassSelector, K::Selector, K::TypeSelector,
        K::SassIndentedBlock, K::Declaration}},
      {D::Sass,
       "@keyframes k\n  0%,\n50%\n    a: b\n",
       {K::KeyframesRule, K::KeyframeBlock, K::SassIndentedBlock, K::Declaration}},
      {D::Sass,
       ".y\n  @at-root .a,\n      .b\n    c: d\n",
       {K::Rule, K::ScssAtRootRule, K::SassIndentedBlock, K::Declaration}},
      // A rule that no body follows, which sass compiles to nothing: at the
      // top level, after a selector list's last ",", nested, and in the
      // bodies of group rules and mixins.
      {D::Sass, ".a\n.b\n  c: d\n", {K::Rule, K::ClassSelector, K::Rule, K::Declaration}},
      {D::Sass, ".a", {K::Rule, K::ClassSelector}},
      {D::Sass, ".a,\n", {K::Rule, K::SelectorList, K::Selector}},
      {D::Sass, ".a,\n  // only\n", {K::Rule, K::SelectorList, K::Selector}},
      {D::Sass,
       "a\n  b c\n  &:hover\n  > i\n  #{$t}\n  [x]\n  d: e\n",
       {K::Rule, K::Rule, K::Combinator, K::Rule, K::PseudoClassSelector, K::Rule, K::Combinator,
        K::Rule, K::Interpolation, K::Rule, K::AttributeSelector, K::Declaration}},
      {D::Sass, "@media print\n  .a\n", {K::MediaRule, K::RuleList, K::Rule}},
      {D::Sass, "@mixin m\n  .a\n", {K::DeclarationList, K::Rule}},
  };
  for (const Case& c : cases) check(c);
  // The block of a selector list over lines is measured from its first
  // line: the declaration under `.b` belongs to `.x`, beside the empty rule.
  EXPECT_EQ(
      zavel_parser::testing::tree_text(
          zavel_parser::parse::parse(".x\n  .a,\n.b\n  c: d\n", D::Sass)),
      "Root(Stylesheet(Rule("
      "SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector(\".\" \"x\")) "
      "\"\n  \"))) SassIndentedBlock(\"\" DeclarationList("
      "Rule(SelectorList("
      "Selector(ComplexSelector(CompoundSelector(ClassSelector(\".\" \"a\")))) \",\" \"\n\" "
      "Selector(ComplexSelector(CompoundSelector(ClassSelector(\".\" \"b\"))))) \"\") \"\n  \" "
      "Declaration(PropertyName(\"c\") \":\" Value(\" \" IdentifierValue(\"d\")) \"\") "
      "\"\n\") \"\"))))");
  check_invalid(D::Sass, "@keyframes x\n  0%\n  a: b\n");
  check_invalid(D::Sass, "@keyframes x\n  0% 1\n    a: b\n");
  check_invalid(D::Sass, "a\n    b: c\n\n  d: e\n");
}

// SCSS keyframes named and filled at compile time: names and selectors
// pieced together with interpolations, and the control rules, mixin
// includes and variables that generate the keyframes of a body.
TEST(RealWorldConstructs, GeneratedKeyframes) {
  const Case cases[] = {
      {D::Scss,
       "@keyframes fade-in-#{$uid} {from{opacity:0}}",
       {K::KeyframesRule, K::AtRulePrelude, K::Interpolation, K::KeyframeBlock}},
      {D::Scss,
       "@keyframes #{$n} {to{a:b}}",
       {K::KeyframesRule, K::Interpolation, K::KeyframeBlock}},
      {D::Scss,
       "@keyframes -#{$a}-x {to{a:b}}",
       {K::KeyframesRule, K::Interpolation, K::KeyframeBlock}},
      {D::Sass,
       "@keyframes fade-#{$i}\n  from\n    a: b\n",
       {K::KeyframesRule, K::Interpolation, K::SassIndentedBlock, K::KeyframeBlock}},
      // Selectors pieced together with interpolations, alone or in a list.
      {D::Scss,
       "@keyframes k { #{$p} { a: b } from, #{$q}0% { a: c } }",
       {K::KeyframeBlock, K::Interpolation, K::Declaration, K::KeyframeBlock, K::Interpolation}},
      {D::Scss,
       "@keyframes spin { @for $i from 1 through 2 { #{$i * 10}% { opacity: $i } } }",
       {K::KeyframesRule, K::ScssControlFor, K::KeyframeBlock, K::Interpolation, K::Declaration}},
      {D::Scss,
       "@keyframes k { @each $p in 0, 50 { #{$p}% { a: b } } }",
       {K::ScssControlEach, K::KeyframeBlock, K::Interpolation}},
      {D::Scss,
       "@keyframes k { $i: 0; @while $i < 2 { #{$i * 50}% { a: $i } $i: $i + 1; } }",
       {K::ScssVariableDeclaration, K::ScssControlWhile, K::ScssCondition, K::KeyframeBlock,
        K::Interpolation, K::ScssVariableDeclaration}},
      {D::Scss,
       "@keyframes k { @if $x { from {a:b} } @else if $y { to {a:c} } @else { 50% {a:d} } }",
       {K::ScssControlIf, K::KeyframeBlock, K::ScssControlElse, K::KeyframeBlock,
        K::ScssControlElse, K::KeyframeBlock}},
      {D::Scss,
       "@keyframes k { @include frames; @include at(1) { from { a: b } } }",
       {K::ScssIncludeRule, K::ScssIncludeRule, K::KeyframeBlock}},
      // Inside a keyframe the block holds declarations again.
      {D::Scss,
       "@keyframes k { @for $i from 1 through 2 { #{$i * 10}% { @if $i == 1 { a: $i } } } }",
       {K::ScssControlFor, K::KeyframeBlock, K::ScssControlIf, K::DeclarationList, K::Declaration}},
      {D::Sass,
       "@keyframes k\n  @for $i from 1 through 2\n    #{$i * 10}%\n      a: $i\n  +frames\n"
       "  $p: 50%\n  @if $p\n    #{$p}\n      a: b\n  @else\n    to\n      a: c\n",
       {K::ScssControlFor, K::SassIndentedBlock, K::KeyframeBlock, K::Interpolation, K::Declaration,
        K::ScssIncludeRule, K::ScssVariableDeclaration, K::ScssControlIf, K::KeyframeBlock,
        K::ScssControlElse, K::KeyframeBlock}},
  };
  for (const Case& c : cases) check(c);
}

// Sass passes a keyframes prelude through as written, whatever it holds,
// and lets declarations, `@media`, `@at-root` and the debug rules stand
// among the keyframes of a body, directly or inside a control rule.
TEST(RealWorldConstructs, KeyframesAsSassReadsThem) {
  const Case cases[] = {
      {D::Scss, "@keyframes $a {}", {K::KeyframesRule}},
      {D::Scss, "@keyframes a b {from{c:d}}", {K::KeyframesRule, K::KeyframeBlock}},
      {D::Scss,
       "@keyframes a #{$b} {to{c:d}}",
       {K::KeyframesRule, K::Interpolation, K::KeyframeBlock}},
      {D::Scss, "@keyframes \"s\" 1 f(x) [b] {to{c:d}}", {K::KeyframesRule, K::KeyframeBlock}},
      {D::Scss, "@keyframes {to{c:d}}", {K::KeyframesRule, K::KeyframeBlock}},
      {D::Sass,
       "@keyframes $a b\n  from\n    c: d\n",
       {K::KeyframesRule, K::SassIndentedBlock, K::KeyframeBlock}},
      {D::Scss,
       "@keyframes k { opacity: 1; from { a: b } --x: 1 }",
       {K::KeyframesRule, K::Declaration, K::KeyframeBlock, K::Declaration, K::Declaration}},
      {D::Scss,
       "@keyframes k { #{$p}: 1; a: b { c: d } }",
       {K::Declaration, K::Interpolation, K::ScssNestedProperty}},
      {D::Scss,
       "@keyframes k { @for $i from 1 through 2 { opacity: $i } }",
       {K::ScssControlFor, K::Declaration}},
      {D::Scss,
       "@keyframes k { @media (min-width: 1px) { from { a: b } c: d } }",
       {K::MediaRule, K::MediaQueryList, K::KeyframeBlock, K::Declaration, K::Declaration}},
      {D::Scss,
       "@keyframes k { @at-root { from { a: b } } }",
       {K::ScssAtRootRule, K::KeyframeBlock, K::Declaration}},
      {D::Scss,
       "@keyframes k { @debug 1; @warn 2; @if false { @error 3; } }",
       {K::ScssDebugRule, K::ScssWarnRule, K::ScssControlIf, K::ScssErrorRule}},
      {D::Sass,
       "@keyframes k\n  opacity: 1\n  @media print\n    from\n      a: b\n  @debug 1\n",
       {K::KeyframesRule, K::Declaration, K::MediaRule, K::KeyframeBlock, K::Declaration,
        K::ScssDebugRule}},
  };
  for (const Case& c : cases) check(c);
}

TEST(RealWorldConstructs, SelectorsAndNesting) {
  // A nested rule: its selector under the outer rule's declaration list.
  const std::vector<K> nested = {K::Rule, K::DeclarationList, K::Rule, K::SelectorList};
  const auto nested_then = [&](std::vector<K> more) {
    std::vector<K> kinds = nested;
    kinds.insert(kinds.end(), more.begin(), more.end());
    return kinds;
  };
  const Case cases[] = {
      // Nested rules that start with a combinator, whatever follows.
      {D::Scss, "a{> .b:hover{c:d}}", nested_then({K::Combinator, K::PseudoClassSelector})},
      {D::Less, "td{> :last-child{m:0}}", nested_then({K::Combinator, K::PseudoClassSelector})},
      {D::Css, "a{+ li:before {c:d}}", nested_then({K::Combinator, K::PseudoClassSelector})},
      {D::Less, "a{~ .x {c:d}}", nested_then({K::Combinator, K::ClassSelector})},
      {D::Sass, "a\n  > .b:hover\n    c: d\n", nested_then({K::Combinator, K::SassIndentedBlock})},
      // Nested rules that start with a type selector and a pseudo-class.
      {D::Scss, "x{a:not(.b){c:d}}", nested_then({K::TypeSelector, K::PseudoClassSelector})},
      {D::Less, "x{a:hover{c:d}}", nested_then({K::TypeSelector, K::PseudoClassSelector})},
      {D::Css, "x{a:hover{c:d}}", nested_then({K::TypeSelector, K::PseudoClassSelector})},
      {D::Sass, "table\n  tr:not(.is-selected)\n    c: d\n", nested_then({K::PseudoClassSelector})},
      {D::Less, "x{a&:focus {c:d}}", nested_then({K::NestingSelectorNode, K::PseudoClassSelector})},
      // Two parent references side by side in Less, the first one leading.
      {D::Less, "x{&&-a {c:d} &&-b &-c {c:d}}",
       nested_then({K::NestingSelectorNode, K::NestingSelectorNode, K::TypeSelector, K::Rule,
                    K::NestingSelectorNode, K::NestingSelectorNode, K::Combinator,
                    K::NestingSelectorNode})},
      // Selector lists over several lines, whatever their first item.
      {D::Scss, "x{\n  a:hover,\n  *:focus + .popover-container,\n  .b {c:d}\n}",
       nested_then({K::Selector, K::Selector, K::UniversalSelector, K::Selector})},
      {D::Less, "x{\n  a:hover,\n  .b:hover .c {c:d}\n}", nested_then({K::Selector, K::Selector})},
      {D::Sass, "x\n  a:hover,\n  &.is-active\n    c: d\n",
       nested_then({K::Selector, K::Selector})},
      // Interpolations as whole selectors and as parts of them.
      {D::Scss, "x{#{$s}{c:d}}", nested_then({K::Interpolation})},
      {D::Scss, "x{#{$sel} & {c:d}}", nested_then({K::Interpolation, K::NestingSelectorNode})},
      {D::Less, "x{@{s}{c:d}}", nested_then({K::Interpolation})},
      {D::Scss, "a:not(.#{$p}b){}", {K::PseudoClassSelector, K::SelectorList, K::Interpolation}},
      {D::Scss,
       "&:not(.#{iv.$class-prefix}is-multiple){}",
       {K::PseudoClassSelector, K::SelectorList, K::Interpolation}},
      {D::Scss, "a:has(+ .#{$p}x){}", {K::RelativeSelectorList, K::Combinator, K::Interpolation}},
      {D::Scss, "a::#{$p}{}", {K::PseudoElementSelector, K::Interpolation}},
      {D::Scss, "a:#{$s}{}", {K::PseudoClassSelector, K::Interpolation}},
      {D::Scss,
       ".#{$a}-#{$b}:#{$b} {}",
       {K::ClassSelector, K::Interpolation, K::Interpolation, K::PseudoClassSelector}},
      {D::Scss, ".c#{f($a, $b)} {}", {K::ClassSelector, K::Interpolation}},
      // Names that start with a `-` and go on with an interpolation.
      {D::Scss,
       ".-#{$p}#{$n}-1 { a: b }",
       {K::ClassSelector, K::Interpolation, K::Interpolation, K::Declaration}},
      {D::Scss,
       ".--#{$a}, #-#{$a} {}",
       {K::ClassSelector, K::Interpolation, K::IdSelector, K::Interpolation}},
      {D::Sass, ".-#{$a}\n  b: c\n", {K::ClassSelector, K::Interpolation, K::Declaration}},
      {D::Scss, "x{.-#{$a} {c:d}}", nested_then({K::ClassSelector, K::Interpolation})},
      {D::Scss, "input::-#{$v}-placeholder {}", {K::PseudoElementSelector, K::Interpolation}},
      // A type name that starts so, alone or after the parent selector; at
      // the start of a nested statement, a rule or a declaration by what
      // follows, as for any name.
      {D::Scss, "-#{$a} {}", {K::CompoundSelector, K::TypeSelector, K::Interpolation}},
      {D::Scss, "x{&-#{$a}, a > -#{$a}-b {c:d}}",
       nested_then({K::NestingSelectorNode, K::TypeSelector, K::Interpolation, K::Combinator,
                    K::TypeSelector, K::Interpolation, K::TypeSelector})},
      {D::Scss,
       "x{-#{$a} {c:d} -#{$a}.b:hover {c:d} -#{$p}-radius: 0;}",
       {K::Rule, K::TypeSelector, K::Interpolation, K::Rule, K::TypeSelector, K::ClassSelector,
        K::PseudoClassSelector, K::Declaration}},
      {D::Sass, "x\n  -#{$a},\n  .b\n    c: d\n",
       nested_then({K::TypeSelector, K::Interpolation, K::ClassSelector, K::Declaration})},
      // Placeholders named by interpolations, in whole or in part, wherever
      // a selector stands.
      {D::Scss,
       "%#{$tag} { font-weight: bold }",
       {K::Rule, K::ScssPlaceholderSelector, K::Interpolation, K::Declaration}},
      {D::Scss,
       "%a-#{$b}, %#{$a}-b {}",
       {K::ScssPlaceholderSelector, K::Interpolation, K::ScssPlaceholderSelector,
        K::Interpolation}},
      {D::Scss, "x{%#{$a} {c:d}}", nested_then({K::ScssPlaceholderSelector, K::Interpolation})},
      {D::Scss, "x{> %#{$a} {c:d}}", nested_then({K::Combinator, K::ScssPlaceholderSelector})},
      {D::Scss, "a:is(%#{$a}) {}", {K::PseudoClassSelector, K::ScssPlaceholderSelector}},
      {D::Scss, ".u { @extend %#{$tag}; }", {K::Rule, K::ScssExtendRule}},
      {D::Sass, "x\n  %#{$tag}\n    b: c\n",
       nested_then({K::ScssPlaceholderSelector, K::Interpolation, K::Declaration})},
      // Combinators that end a selector.
      {D::Scss, "x{input:checked ~, &[open] {c:d}}", nested_then({K::Combinator, K::Selector})},
      {D::Less, "x{input:checked ~, &[open] {c:d}}", nested_then({K::Combinator, K::Selector})},
      {D::Scss, "& .accordion-header > { .icon {c:d} }", {K::Combinator, K::Combinator, K::Rule}},
      // Neighbours: nested properties, declarations and a rule named by an
      // identifier alone.
      {D::Scss, "x{font: bold { family: y }}", {K::ScssNestedProperty, K::Declaration}},
      {D::Scss, "x{font: { family: y; }}", {K::ScssNestedProperty, K::Declaration}},
      {D::Scss, "x{color: red;}", {K::Rule, K::Declaration}},
      {D::Css, "x{a { b: c } }", nested_then({K::TypeSelector, K::Declaration})},
      // Indented Sass writes `@mixin` as `=` and `@include` as `+`.
      {D::Sass, "=m($a)\n  b: $a\n", {K::ScssMixinDeclaration, K::Declaration}},
      {D::Sass, "=typography-size($target:'')\n  b: c\n", {K::ScssMixinDeclaration}},
      {D::Sass, "+reset\n", {K::ScssIncludeRule}},
      {D::Sass,
       "a\n  +m(1)\n  +ltr-property(\"padding\", 0, false)\n",
       {K::Rule, K::ScssIncludeRule, K::ScssIncludeRule}},
      {D::Sass, "a\n  + li\n    b: c\n", nested_then({K::Combinator, K::TypeSelector})},
      {D::Scss, "a{+b{c:d}}", nested_then({K::Combinator, K::TypeSelector})},
  };
  for (const Case& c : cases) check(c);
}

TEST(RealWorldConstructs, Less) {
  const Case cases[] = {
      // Arguments and parameters separated by `;`.
      {D::Less,
       ".m(@a; @b: 2){c:@a}",
       {K::LessMixinDeclaration, K::DeclarationList, K::Declaration}},
      {D::Less, "a{.m(1; 2);}", {K::Rule, K::LessMixinCall}},
      {D::Less,
       ".horizontal(@start-color: #555; @end-color: #333; @start-percent: 0%; @end-percent: 100%) "
       "{a:b}",
       {K::LessMixinDeclaration, K::Declaration}},
      {D::Less,
       "a{#gradient > .vertical(@start-color: @btn-color; @end-color: darken(@btn-color, 12%));}",
       {K::Rule, K::LessNamespaceAccess, K::LessMixinCall}},
      {D::Less, ".m(dark; @c) {a:@c}", {K::LessMixinDeclaration, K::Declaration}},
      {D::Less,
       ".m(@a; @rest...) {b:@rest} .n(...) {b:@arguments}",
       {K::LessMixinDeclaration, K::LessMixinDeclaration}},
      // Calls at top level and in group rules.
      {D::Less, ".m();", {K::LessMixinCall}},
      {D::Less, "@media print{.m();}", {K::MediaRule, K::LessMixinCall}},
      {D::Less, ".make-grid-columns();", {K::LessMixinCall}},
      {D::Less,
       ".list-group-item-variant(success; @state-success-bg; @state-success-text);",
       {K::LessMixinCall}},
      {D::Less,
       ".m; .n() !important; @detached();",
       {K::LessMixinCall, K::LessMixinCall, K::LessMixinCall}},
      {D::Less,
       "#ns.m(); #ns > .m(); #ns.m;",
       {K::LessNamespaceAccess, K::LessMixinCall, K::LessNamespaceAccess, K::LessMixinCall,
        K::LessNamespaceAccess, K::LessMixinCall}},
      {D::Less,
       "a{.m; #ns.m; @detached();}",
       {K::Rule, K::LessMixinCall, K::LessNamespaceAccess, K::LessMixinCall, K::LessMixinCall}},
      // Extend statements.
      {D::Less, "a{&:extend(.b all);}", {K::Rule, K::LessExtendStatement, K::LessExtendRule}},
      {D::Less, ".e:extend(.f all);", {K::LessExtendStatement, K::LessExtendRule}},
      {D::Less,
       "a{\n  &:extend(.clearfix all); // comment\n}",
       {K::Rule, K::LessExtendStatement, K::LessExtendRule}},
      // Guards and their comparisons.
      {D::Less,
       ".c(@i) when (@i =< 1){}",
       {K::LessMixinDeclaration, K::LessMixinGuard, K::LessCondition, K::BinaryExpression}},
      {D::Less,
       ".a(@i) when (@i = 1), (@i > 2), (@i < 3), (@i >= 4), (@i <= 5), not (@i = 6) {}",
       {K::LessMixinDeclaration, K::LessMixinGuard, K::LessCondition, K::UnaryExpression}},
      {D::Less,
       ".a(@a; @b) when (@a) and (@b) {} .b() when (default()) {} .c(@c) when (iscolor(@c)) {}",
       {K::LessMixinGuard, K::LessMixinGuard, K::LessMixinGuard}},
      {D::Less,
       "a{.col(@index, @list) when (@index =< @grid-columns) {b:c}}",
       {K::Rule, K::LessMixinDeclaration, K::LessMixinGuard, K::Declaration}},
      {D::Less,
       ".loop(@i) when (@i > 0) { .w-@{i} { width: (@i * 100% / 5); } .loop(@i - 1); }",
       {K::LessMixinDeclaration, K::LessMixinGuard, K::Rule, K::LessMixinCall}},
      // Guards on plain rules.
      {D::Less,
       ".uk-light when (@inverse-global-color-mode = light) {a:b}",
       {K::Rule, K::SelectorList, K::LessMixinGuard, K::LessCondition, K::Declaration}},
      {D::Less, "a{& when (@a) {b:c}}", {K::Rule, K::Rule, K::SelectorList, K::LessMixinGuard}},
      {D::Less,
       ".x:extend(.y all) when (@m = light) {}",
       {K::Rule, K::SelectorList, K::LessExtendRule, K::LessMixinGuard}},
      // Other everyday statements.
      {D::Less,
       "a{background+: url(1.png); background+_: url(2.png)}",
       {K::Rule, K::Declaration, K::Declaration}},
      {D::Less, "@media @phone {a{b:c}}", {K::MediaRule, K::MediaQuery, K::Rule}},
      {D::Less, "@media print{@x: 1;}", {K::MediaRule, K::LessVariableDeclaration}},
      {D::Less, "@import (reference) \"x\";", {K::ImportRule}},
      {D::Less, "a{@{p}: 1; border-@{side}: 0;}", {K::Rule, K::Declaration, K::Declaration}},
      {D::Less,
       "@x: @@name; @a: (@b + 2) * 3; @c: ~\"calc(100% - @{w})\"; @d: red !important;",
       {K::LessVariableDeclaration, K::LessVariableDeclaration, K::LessVariableDeclaration,
        K::LessVariableDeclaration}},
      // At-rules named or prefixed by variables and escaped strings.
      {D::Less, "@keyframes ~\"@{p}-x\" {from{a:b}}", {K::KeyframesRule, K::KeyframeBlock}},
      {D::Less, "@keyframes @name {50%{a:b}}", {K::KeyframesRule, K::KeyframeBlock}},
      {D::Less, "@namespace @ns \"http://x\";", {K::NamespaceRule}},
      {D::Less, "@plugin (option) \"x\"; a{@plugin \"y\";}", {K::AtRule, K::Rule, K::AtRule}},
      {D::Less,
       "@media #ns.bp(.v[], 2)[@max], print {a{b:c}}",
       {K::MediaRule, K::MediaQuery, K::MediaQuery, K::Rule}},
      // Keyframes that call mixins and detached rulesets.
      {D::Less,
       ".m(@n){@keyframes @n {@r(); .f(); 50%{a:b}}}",
       {K::LessMixinDeclaration, K::KeyframesRule, K::LessMixinCall, K::LessMixinCall,
        K::KeyframeBlock}},
      // Functions called as statements, with rulesets and anonymous mixins
      // among their arguments; and a declaration outside every rule, which
      // only evaluation rejects.
      {D::Less, "f(); e('x');", {K::FunctionCall, K::FunctionCall, K::StringValue}},
      {D::Less,
       "each(@l, {.s-@{value} {a: b}});",
       {K::FunctionCall, K::LessVariableReference, K::LessDetachedRulesetNode, K::Rule}},
      {D::Less,
       "a{store(@v); each(1 2; {each(@value; #(@v, @k) {n: @v;});});}",
       {K::Rule, K::FunctionCall, K::FunctionCall, K::LessDetachedRulesetNode, K::FunctionCall,
        K::LessMixinDeclaration, K::Declaration}},
      {D::Less, "prop: 1; a{b:c}", {K::Declaration, K::Rule}},
      {D::Less,
       "a{each(@l; {b: @value}) .m(@a; @b) {c: d}}",
       {K::Rule, K::FunctionCall, K::LessDetachedRulesetNode, K::LessMixinDeclaration}},
      // Neighbours of the rejected forms that Less accepts.
      {D::Less,
       ".a:extend(.b):extend(.c), .d :extend(.e) {} .f:extend(.g) when (@h) {}",
       {K::Rule, K::LessExtendRule, K::LessExtendRule, K::LessExtendRule, K::Rule,
        K::LessExtendRule, K::LessMixinGuard}},
      {D::Less,
       "a{.m(@a: 1, 2; @b: 3); .m(@a: 1, @b: 2); *zoom: 1}",
       {K::LessMixinCall, K::LessMixinCall, K::Declaration}},
      {D::Less, "@import \"x\" ;", {K::ImportRule}},
      // Selectors that only Less writes: ids with interpolated names, the
      // shadow-piercing combinators, classes whose name starts with a digit
      // (mixins among them), escaped strings as attribute values, and
      // pseudo-class arguments that hold no selector.
      {D::Less,
       "#@{a} {b:c} x{#@{a}.@{t}&.b {c:d}}",
       {K::Rule, K::IdSelector, K::Interpolation, K::Rule, K::IdSelector, K::ClassSelector}},
      {D::Less, "a ^ b, c ^^ d {}", {K::Combinator, K::TypeSelector, K::Combinator}},
      {D::Less,
       ".3d {} a{.3D(@a); .3D(...) {b:c}}",
       {K::ClassSelector, K::LessMixinCall, K::LessMixinDeclaration}},
      {D::Less,
       "a:not([class^=~\"'@{p}-col-'\"]) {}",
       {K::PseudoClassSelector, K::AttributeSelector, K::AttributeValue}},
      {D::Less, "input:not(1) {}", {K::PseudoClassSelector, K::PseudoSelectorArgument}},
      {D::Less, "a:hover when (2 = true) {b:c}", {K::Rule, K::LessMixinGuard, K::Declaration}},
      // Empty values before their semicolon.
      {D::Less, "a{margin: ;} @a: ;", {K::Declaration, K::Value, K::LessVariableDeclaration}},
      // Neighbours that keep their reading.
      {D::Less, "f(a) {b:c}", {K::Rule, K::TypeSelector, K::TypeSelector, K::Declaration}},
      {D::Less, ".a{&:hover{b:c} .b{c:d}}", {K::Rule, K::Rule, K::Rule}},
      {D::Less, "@d: {a:b}", {K::LessVariableDeclaration, K::LessDetachedRulesetNode}},
      {D::Css, "a when{}", {K::Rule, K::TypeSelector, K::TypeSelector}},
  };
  for (const Case& c : cases) check(c);
}

TEST(RealWorldConstructs, LessValues) {
  const Case cases[] = {
      // Lookups into what a mixin or a variable holds, and mixin calls as values.
      {D::Less,
       "a{b: #ns.vars[$sub]; c: .alias[@a]}",
       {K::LessNamespaceAccess, K::LessMixinCall, K::LessNamespaceAccess, K::LessMixinCall}},
      {D::Less,
       "a{b: .add(1px, 2px)[]; c: #ns.sizes[@@size]; d: #DEF.colors[primary]}",
       {K::LessNamespaceAccess, K::LessMixinCall, K::LessNamespaceAccess, K::LessMixinCall,
        K::LessNamespaceAccess, K::LessMixinCall}},
      {D::Less,
       "a{b: @ns[@options][v] + 5px}",
       {K::BinaryExpression, K::LessNamespaceAccess, K::LessVariableReference}},
      {D::Less,
       "@p: .mk-map(); @q: #theme.dark.navbar.colors(dark) !important;",
       {K::LessVariableDeclaration, K::LessMixinCall, K::LessVariableDeclaration,
        K::LessNamespaceAccess, K::LessMixinCall}},
      {D::Less,
       "& when (#ns.options[option] = true) {a{b:c}}",
       {K::LessMixinGuard, K::BinaryExpression, K::LessNamespaceAccess}},
      // Neighbours: a color, a variable before a bracketed value.
      {D::Less,
       "a{b: #fff; c: @a [b]}",
       {K::ColorValue, K::LessVariableReference, K::BracketedValue}},
      // A sign with nothing after it, and a `%` as a whole argument, are words.
      {D::Less,
       "@-: -; a{5:-}",
       {K::LessVariableDeclaration, K::ComponentValue, K::Declaration, K::ComponentValue}},
      {D::Less,
       "a{b: unit(100, %); c: f(%)}",
       {K::FunctionCall, K::ValueList, K::ComponentValue, K::FunctionCall, K::ComponentValue}},
      // A variable's parentheses may hold more than one operation, or none; a
      // sign written against its operand is one; a lookup follows a call.
      {D::Less,
       "@a: (13 + 5 -23); @d: @a(); b{c: (10px / 2px+6px-1px*2) 3; e: @a()[f]}",
       {K::LessVariableDeclaration, K::ParenthesizedExpression, K::LessVariableDeclaration,
        K::Declaration, K::ParenthesizedExpression, K::Declaration, K::BracketedValue}},
      // Signs that have their operand stay operators.
      {D::Less, "a{b: - 1; c: -@x}", {K::UnaryExpression, K::UnaryExpression}},
      // A variable's value that no value reads is its text up to the
      // semicolon: a list of selectors, a mixin named without `()`, a block
      // with `;` inside, a media feature.
      {D::Less,
       "@i: input[type=text], textarea; @c: .a, .b; @alias: .theme;",
       {K::LessVariableDeclaration, K::ComponentValueList, K::SimpleBlock,
        K::LessVariableDeclaration, K::ComponentValueList, K::LessVariableDeclaration,
        K::ComponentValueList}},
      {D::Less,
       "a{@this: () => { any thing; other; }; @min: (min-width: @val); @max: not all and @min;}",
       {K::LessVariableDeclaration, K::ComponentValueList, K::SimpleBlock,
        K::LessVariableDeclaration, K::SimpleBlock, K::LessVariableDeclaration,
        K::BinaryExpression}},
      // Less's list escape, a function named `~`, as a value and an argument.
      {D::Less,
       "a{b: ~(1, 2, 3); each(~(1 2); {c: d;})}",
       {K::Declaration, K::FunctionCall, K::ValueList, K::FunctionCall, K::FunctionCall,
        K::LessDetachedRulesetNode}},
      // A variable's value that calls a function with rulesets among its
      // arguments.
      {D::Less,
       "a{@c: if((true), {b: c;}, {}); @c();}",
       {K::LessVariableDeclaration, K::FunctionCall, K::LessDetachedRulesetNode,
        K::LessDetachedRulesetNode, K::LessMixinCall}},
      // A property's value read into another property's name, and as a value.
      {D::Less,
       "a{b: c; ${b}: d; e-${b}: f; g: $b}",
       {K::Declaration, K::Declaration, K::Interpolation, K::Declaration, K::Interpolation,
        K::Declaration, K::LessPropertyVariable}},
  };
  for (const Case& c : cases) check(c);
}

TEST(RealWorldConstructs, NeighboursThatStayInvalid) {
  // What another dialect rejects, or Less itself, keeps its diagnostic.
  struct Invalid {
    D dialect;
    std::string_view source;
    std::string_view first_problem;
  };
  const Invalid cases[] = {
      {D::Css, "a ^ b {}", "1:4 expected selector component"},
      {D::Css, ".3d {}", "1:4 expected selector component"},
      {D::Css, "a{margin: ;}", "1:10 expected declaration value"},
      {D::Less, "a{margin:}", "1:10 expected declaration value"},
      // Keyframes preludes whose groups or interpolations do not close, and
      // what CSS reads as its own.
      {D::Scss, "@keyframes ( {from{a:b}}", "1:11 invalid @keyframes name"},
      {D::Scss, "@keyframes a) {from{a:b}}", "1:11 invalid @keyframes name"},
      {D::Scss, "@keyframes [ {from{a:b}}", "1:11 invalid @keyframes name"},
      {D::Scss, "@keyframes a] {from{a:b}}", "1:11 invalid @keyframes name"},
      {D::Sass, "@keyframes (\n  from\n    a: b\n", "1:11 invalid @keyframes name"},
      {D::Css, "@keyframes $a {}", "1:12 unexpected character"},
      {D::Css, "@keyframes a b {}", "1:11 invalid @keyframes name"},
      {D::Scss, "@keyframes #{} {from{a:b}}", "1:11 invalid @keyframes name"},
      {D::Scss, "@keyframes a #{ } {from{a:b}}", "1:11 invalid @keyframes name"},
      // Among keyframes: a tight colon before a block, a selector without
      // its block, a style rule that `@at-root` or `@media` holds, and in
      // CSS a declaration or an `@media`.
      {D::Scss, "@keyframes k { a:b { c: d } }", "1:16 invalid keyframe selector"},
      {D::Scss, "@keyframes k { from }", "1:21 expected keyframe declaration block"},
      {D::Scss, "@keyframes k { @at-root { .a { b: c } } }", "1:27 invalid keyframe selector"},
      {D::Scss, "@keyframes k { @at-root .a { b: c } }", "1:16 invalid keyframe selector"},
      {D::Scss, "@keyframes k { @media print { .a { b: c } } }", "1:31 invalid keyframe selector"},
      {D::Css, "@keyframes k { opacity: 1; }", "1:28 expected keyframe declaration block"},
      {D::Css, "@keyframes k { @media print { from { a: b } } }", "1:16 invalid keyframe selector"},
      // Keyframes names and selectors with an interpolation left open, a
      // selector of two parts, keyframes that are generated but still
      // invalid, and CSS, which generates none.
      {D::Scss, "@keyframes fade-#{$a {from{a:b}}", "1:11 invalid @keyframes name"},
      {D::Scss, "@keyframes #{$a {from{a:b}}", "1:11 invalid @keyframes name"},
      {D::Sass, "@keyframes fade-#{$a\n  from\n    a: b\n", "1:11 invalid @keyframes name"},
      {D::Scss, "@keyframes k { 50% #{1} { a: b } }", "1:16 invalid keyframe selector"},
      {D::Scss, "@keyframes k { #{$i { a: b } }", "1:16 invalid keyframe selector"},
      {D::Scss, "@keyframes k { @for $i from 1 { to { a: b } } }",
       "1:20 invalid SCSS control prelude"},
      {D::Scss, "@keyframes k { @for $i from 1 through 2 { foo { a: b } } }",
       "1:43 invalid keyframe selector"},
      {D::Scss, "@keyframes k { @extend .a; }", "1:28 expected keyframe declaration block"},
      {D::Css, "@keyframes k { @include frames; to {} }", "1:16 invalid keyframe selector"},
      {D::Css, "@media #a {}", "1:7 invalid @media prelude"},
      // What the Less parser rejects where its structure is wrong.
      {D::Less, ".a:extend(.b).c {}", "1:14 Less extend before the end of its selector"},
      {D::Less, ".a:extend(.b) :hover {}", "1:15 Less extend before the end of its selector"},
      {D::Less, ".a, :extend(.b) {}", "1:5 Less extend without a selector to extend"},
      {D::Less, ".a,\n.b when (@c = true) {}", "2:4 Less guard on a list of selectors"},
      {D::Less, "@import \"x\"", "1:12 expected semicolon after Less @import"},
      {D::Less, "@media (x) {\n  a {b: c}\n", "3:1 unterminated at-rule block"},
      {D::Less, "a {b: c}\n}", "2:1 unexpected closing brace"},
      // Sass rejects a stray closing brace as well, in both syntaxes.
      {D::Scss, "a {b: c}\n}", "2:1 unexpected closing brace"},
      {D::Sass, "a\n  b: c\n}\n", "3:1 unexpected closing brace"},
      {D::Less, "a {* : 1;}", "1:6 expected declaration property name"},
      {D::Less, "a{.m(@a: 5; @b: 6, @c: 7);}", "1:20 mixed ; and , between Less mixin arguments"},
      {D::Less, "a{.m(@a: 5, @b: 6; @c: 7);}", "1:18 mixed ; and , between Less mixin arguments"},
      // A `%` after an operand, and a block with `;` in an ordinary property.
      {D::Less, "a{b: calc(1 %)}", "1:14 expected value"},
      {D::Less, "a{b: {c: d;};}", "1:11 unterminated simple block"},
      // A Less property's parentheses hold one operation.
      {D::Less, "a{b: (13 + 5 -23)}", "1:14 expected ) after the Less operation in parentheses"},
      {D::Less, "a{b: f((1 2))}", "1:11 expected ) after the Less operation in parentheses"},
      {D::Less, "a{b: @a();}", "1:9 expected value"},
      {D::Less, "a{b: x ( )}", "1:10 expected value"},
      // Such a text without its semicolon, and a property's value.
      {D::Less, "a{@c: .a, .b}", "1:13 expected semicolon after a Less variable's text"},
      {D::Less, "a{b: .a, .b;}", "1:6 expected value"},
      // A `~` apart from its parentheses escapes nothing.
      {D::Less, "a{b: ~ (1)}", "1:6 expected value"},
      // A property interpolated anywhere but into a property name.
      {D::Less, ".${p} {}", "1:2 Less property interpolation in a selector"},
      // A recovery node that nothing else explains says what it lacks.
      {D::Less, "a {}\nnonsense;", "2:1 expected declaration block after selector"},
      {D::Less, "x", "1:1 expected declaration block after selector"},
      {D::Less, ".m(@a) when @a {}", "1:8 expected parenthesized Less guard condition"},
      {D::Css, "a{b}", "1:3 expected declaration colon"},
      // A modulo operator whose right operand is missing or no operand.
      {D::Scss, "a{b: $i%-}", "1:10 expected value"},
      {D::Scss, "a{b: $i%.c}", "1:9 expected value"},
      {D::Scss, "a{b: $i%not}", "1:12 expected value"},
      {D::Scss, "a{b: ($i)%-}", "1:12 expected value"},
      {D::Scss, "a{b: f($i)%m.}", "1:11 expected value"},
      // A `-` before a digit starts no placeholder's name.
      {D::Scss, "%-2 {}", "1:4 expected selector component"},
      // What follows an indented selector list's last "," is more of the
      // list, a declaration too; a line beside the rule's first and under it
      // is out of step. A declaration or variable does not go on so.
      {D::Sass, ".a,\n  c: d\n", "2:5 expected pseudo selector name"},
      {D::Sass, ".x\n  b:c,\n    d: e\n", "3:5 expected semicolon between declarations"},
      {D::Sass, ".x\n    .a,\n  .b\n   c: d\n", "4:4 inconsistent Sass indentation"},
      {D::Sass, ".a\n  b: 1px,\n    2px\n", "2:5 empty list item"},
      {D::Sass, "$a: 1px,\n  2px\n", "2:3 expected value"},
      // An indented rule without a body still wants a selector that ends at
      // the line's end, and SCSS wants the body.
      {D::Sass, ".a;\n", "1:1 expected declaration block after selector"},
      {D::Sass, "a\n  b;\n", "2:3 expected declaration block after selector"},
      {D::Sass, "a\n  b(c)\n", "2:3 expected declaration block after selector"},
      {D::Sass, "a\n  b!\n", "2:3 expected declaration block after selector"},
      {D::Sass, "a\n  b=c\n", "2:3 expected declaration block after selector"},
      {D::Sass, ",\n", "1:1 expected declaration block after selector"},
      {D::Sass, "a\n  .\n", "2:4 expected class selector name"},
      {D::Sass, "a\n  1\n", "2:3 expected declaration colon"},
      {D::Scss, ".a\n", "1:1 expected declaration block after selector"},
      {D::Scss, "a { b }", "1:5 expected declaration colon"},
      // An interpolation left open before a block, whose `}` the lexer takes
      // for the interpolation's end.
      {D::Scss, ".a-#{$b {}", "1:9 unterminated interpolation"},
      {D::Scss, "@media #{$a {} {}", "1:13 unterminated interpolation"},
      {D::Scss, "$x: #{$a {};", "1:10 unterminated interpolation"},
      // A `-` or a `%` that names nothing: alone, before a digit, or apart
      // from the interpolation after it.
      {D::Scss, ".- {}", "1:2 expected class selector name"},
      {D::Scss, ".-1 {}", "1:2 expected class selector name"},
      {D::Scss, ".- #{$a} {}", "1:2 expected class selector name"},
      {D::Sass, ".-\n  a: b\n", "1:2 expected class selector name"},
      {D::Scss, "% {}", "1:2 expected selector component"},
      {D::Scss, "% #{$a} {}", "1:2 expected selector component"},
      {D::Scss, "%#{$tag {}", "1:9 unterminated interpolation"},
      {D::Scss, ".-#{$a {}", "1:8 unterminated interpolation"},
      {D::Scss, "- #{$a} {}", "1:2 expected selector component"},
      {D::Scss, "x{- #{$a} {c:d}}", "1:16 unexpected closing brace"},
      {D::Scss, "-{}", "1:2 expected selector component"},
      {D::Scss, "x{-#{$a {c:d}}", "1:9 unterminated interpolation"},
      // The preprocessors take any head of a reference or `color-mix`, but
      // not an empty argument before a comma.
      {D::Scss, "a{b: var(, 1px)}", "1:10 empty list item"},
      {D::Sass, "a\n  b: attr(,x)\n", "2:11 empty list item"},
      {D::Scss, "a{b: color-mix(red, , blue)}", "1:16 empty list item"},
      {D::Less, "a{b: var(,)}", "1:10 empty list item"},
  };
  for (const Invalid& c : cases) {
    SCOPED_TRACE(c.source);
    const auto result = zavel_parser::parse::parse(c.source, c.dialect);
    const std::vector<std::string> problems =
        zavel_parser::testing::parse_problems(result, c.source);
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems.front(), c.first_problem);
  }
}

}  // namespace
}  // namespace real_world_constructs_test
