#include "zavel-parser/src/parse.hpp"

#include "zavel-parser/src/syntax_helpers.hpp"
#include "zavel-parser/tests/tree_dump.hpp"

#include <gtest/gtest.h>

#include <string>

namespace functions_test {
namespace {

using zavel_parser::testing::diagnostics_text;

using zavel_parser::lex::SyntaxDiagnostic;
using zavel_parser::parse::ParseResult;
using D = zavel_syntax::StyleDialect;
using E = zavel_parser::parse::ParseEntryPoint;
using K = zavel_syntax::SyntaxKind;

struct Case {
  std::string_view source;
  std::string_view tree;  // as written by tree_text
  std::string_view diagnostics = "";
  D dialect = D::Css;
  E entry = E::Value;
};

void check(const Case& c) {
  zavel_parser::testing::check_parse(c.source, c.dialect, c.entry, c.tree, c.diagnostics);
}

// Only the diagnostics of a value, for the checks on arguments.
std::string value_diagnostics(std::string_view source) {
  return diagnostics_text(zavel_parser::parse::parse_entry_point(source, D::Css, E::Value));
}

TEST(FunctionNames, SpecializedKinds) {
  using zavel_parser::syntax_helpers::specialized_function_kind;
  const std::pair<std::string_view, std::optional<K>> cases[] = {
      {"var", K::VarFunction},
      {"CALC", K::CalcFunction},
      {"env", K::EnvFunction},
      {"attr", K::AttrFunction},
      {"If", K::IfFunction},
      {"atan2", K::MathFunction},
      {"sign", K::MathFunction},
      {"rgb", K::ColorValue},
      {"contrast-color", K::ColorValue},
      {"repeating-conic-gradient", K::GradientFunction},
      {"translateX", K::TransformFunction},
      {"TRANSLATEX", K::TransformFunction},
      {"perspective", K::TransformFunction},
      {"drop-shadow", K::FilterFunction},
      {"image-set", K::ImageFunction},
      {"polygon", K::ShapeFunction},
      // Names alike in length and in the bytes the lookup hashes.
      {"Shape", K::ShapeFunction},
      {"scale", K::TransformFunction},
      {"trunslateX", std::nullopt},
      {"f", std::nullopt},
      {"url", std::nullopt},
      {"media", std::nullopt},
      {"calc-size", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [name, kind] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(specialized_function_kind(name), kind);
  }
}

TEST(FunctionNames, ArgumentRules) {
  using zavel_parser::syntax_helpers::function_argument_count_is_valid;
  using zavel_parser::syntax_helpers::function_requires_filled_top_level_arguments;
  struct Rule {
    std::string_view name;
    std::size_t count;
    bool is_valid;
    bool requires_filled;
  };
  const Rule cases[] = {
      {"calc", 1, true, true},        {"calc", 0, false, true},
      {"calc", 2, false, true},       {"MAX", 7, true, true},
      {"hypot", 0, false, true},      {"clamp", 2, false, true},
      {"round", 2, true, true},       {"round", 3, true, true},
      {"round", 4, false, true},      {"log", 1, true, true},
      {"log", 3, false, true},        {"atan2", 2, true, true},
      {"sqrt", 2, false, true},       {"color-mix", 3, true, true},
      {"light-dark", 1, false, true}, {"contrast-color", 1, true, true},
      {"rgb", 0, true, false},        {"var", 9, true, false},
  };
  for (const Rule& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.count);
    EXPECT_EQ(function_argument_count_is_valid(c.name, c.count), c.is_valid);
    EXPECT_EQ(function_requires_filled_top_level_arguments(c.name), c.requires_filled);
  }
}

TEST(FunctionCalls, Shapes) {
  const Case cases[] = {
      {"f(a)",
       R"t(Root(Value(FunctionCall("f" "(" FunctionArguments(IdentifierValue("a")) ")"))))t"},
      {"Rgb(1 2 3)",
       R"t(Root(Value(FunctionCall(ColorValue("Rgb" "(" FunctionArguments(NumberValue("1") " " NumberValue("2") " " NumberValue("3")) ")")))))t"},
      {"var(--x, 1px)",
       R"t(Root(Value(FunctionCall(VarFunction("var" "(" FunctionArguments(ValueList(IdentifierValue("--x") "," " " DimensionValue("1px"))) ")")))))t"},
      {"f( , a)",
       R"t(Root(Value(FunctionCall("f" "(" FunctionArguments(BogusValueList(" " "," " " IdentifierValue("a"))) ")"))))t",
       "empty list item@2..6#2;"},
      // The commas of a call are its own, also inside a list item.
      {"a, f(1, 2)",
       R"t(Root(Value(ValueList(IdentifierValue("a") "," " " FunctionCall("f" "(" FunctionArguments(ValueList(NumberValue("1") "," " " NumberValue("2"))) ")")))))t"},
      {"rgba(var(--c, 0), .5)",
       R"t(Root(Value(FunctionCall(ColorValue("rgba" "(" FunctionArguments(ValueList(FunctionCall(VarFunction("var" "(" FunctionArguments(ValueList(IdentifierValue("--c") "," " " NumberValue("0"))) ")")) "," " " NumberValue(".5"))) ")")))))t"},
      // Commas inside brackets are not the call's; braces are not counted.
      {"f([a, b] c)",
       R"t(Root(Value(FunctionCall("f" "(" FunctionArguments(BracketedValue("[" IdentifierValue("a") BogusValue(",") " " IdentifierValue("b") "]") " " IdentifierValue("c")) ")"))))t",
       "expected value@4..5#5;"},
      {"f({a, b})",
       R"t(Root(Value(FunctionCall("f" "(" FunctionArguments(ValueList(SimpleBlock("{" ComponentValue(IdentifierValue("a")) ComponentValue(",") " " ComponentValue(IdentifierValue("b")) "}"))) ")"))))t"},
      // Conditions take raw component values; only `if` has its own node.
      {"supports(display: grid)",
       R"t(Root(Value(FunctionCall("supports" "(" FunctionArguments(ComponentValueList(ComponentValue(IdentifierValue("display")) ComponentValue(":") " " ComponentValue(IdentifierValue("grid")))) ")"))))t"},
      // Semicolons separate the branches of `if()`, even in a declaration.
      {"b: if(media(width > 1px): 1px; else: 2px);",
       R"t(Root(Declaration(PropertyName("b") ":" Value(" " FunctionCall(IfFunction("if" "(" FunctionArguments(ComponentValueList(ComponentValue(FunctionCall("media" "(" FunctionArguments(ComponentValueList(ComponentValue(IdentifierValue("width")) " " ComponentValue(">") " " ComponentValue(DimensionValue("1px")))) ")")) ComponentValue(":") " " ComponentValue(DimensionValue("1px")) ComponentValue(";") " " ComponentValue(IdentifierValue("else")) ComponentValue(":") " " ComponentValue(DimensionValue("2px")))) ")"))) ";")))t",
       "", D::Css, E::Declaration},
      // Other calls end at the statement: the call is bogus and not counted.
      {"b: min(1px; c",
       R"t(Root(Declaration(PropertyName("b") ":" Value(" " BogusFunctionCall(MathFunction("min" "(" BogusFunctionArguments(DimensionValue("1px"))))) ";") " " BogusRecovery("c")))t",
       "unterminated function call@10..11#2;", D::Css, E::Declaration},
      {"calc(1px",
       R"t(Root(Value(BogusFunctionCall(CalcFunction("calc" "(" BogusFunctionArguments(DimensionValue("1px")))))))t",
       "unterminated function call@8..8#2;"},
  };
  for (const Case& c : cases) check(c);
}

// Calls nested deeper than a lookahead reads them token by token.
TEST(FunctionCalls, NestDeep) {
  // A statement end in a nested call ends every call around it.
  std::string unterminated;
  for (int i = 0; i < 5; ++i) unterminated += "unterminated function call@16..17#2;";
  check(
      {"b: f(g(h(k(m(1px; c)))))",
       R"t(Root(Declaration(PropertyName("b") ":" Value(" " BogusFunctionCall("f" "(" BogusFunctionArguments(BogusFunctionCall("g" "(" BogusFunctionArguments(BogusFunctionCall("h" "(" BogusFunctionArguments(BogusFunctionCall("k" "(" BogusFunctionArguments(BogusFunctionCall("m" "(" BogusFunctionArguments(DimensionValue("1px")))))))))))) ";") " " BogusRecovery("c" ")" ")" ")" ")" ")")))t",
       unterminated, D::Css, E::Declaration});
  // The commas and brackets of nested calls are theirs: the outer call has
  // two arguments.
  check(
      {"f(g(h(k(m([a]))) n), c)",
       R"t(Root(Value(FunctionCall("f" "(" FunctionArguments(ValueList(FunctionCall("g" "(" FunctionArguments(FunctionCall("h" "(" FunctionArguments(FunctionCall("k" "(" FunctionArguments(FunctionCall("m" "(" FunctionArguments(BracketedValue("[" IdentifierValue("a") "]")) ")")) ")")) ")") " " IdentifierValue("n")) ")") "," " " IdentifierValue("c"))) ")"))))t"});
}

TEST(FunctionCalls, ArgumentChecksReportAtTheName) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"calc()", "invalid function argument count@0..4#5;"},
      {"CALC()", "invalid function argument count@0..4#5;"},
      {"calc(1px,)", "invalid function argument count@0..4#5;empty function argument@0..4#5;empty "
                     "list item@5..9#2;"},
      {"min(,1px)", "empty function argument@0..3#5;empty list item@4..8#2;"},
      {"max(1px,,2px)", "empty function argument@0..3#5;empty list item@4..12#2;"},
      {"clamp(1px, 2px)", "invalid function argument count@0..5#5;"},
      {"clamp(1px, min(2px, 3px), 4px)", ""},
      {"round(up, 1px)", ""},
      {"log(8, 2, 3)", "invalid function argument count@0..3#5;"},
      {"a max(calc(), 1px)", "invalid function argument count@6..10#5;"},
      {"var()", "invalid function argument head@0..3#5;"},
      {"var(x)", "invalid function argument head@0..3#5;"},
      {"var( --x, 1px)", ""},
      // Two dashes alone are no name.
      {"var(--)", "invalid function argument head@0..3#5;"},
      {"attr()", "invalid function argument head@0..4#5;"},
      {"attr(data-x)", ""},
      {"env(safe-area-inset-top)", ""},
      {"color-mix(in srgb, red, blue)", ""},
      {"color-mix(srgb, red)",
       "invalid function argument count@0..9#5;invalid function argument head@0..9#5;"},
      {"rgb(,)", "empty list item@4..5#2;"},
      {"f(,)", "empty list item@2..3#2;"},
  };
  for (const auto& [source, diagnostics] : cases) {
    SCOPED_TRACE(source);
    EXPECT_EQ(value_diagnostics(source), diagnostics);
  }
}

// The preprocessors have functions of their own under the names of the CSS
// math functions, with other signatures, and their compilers pass a call of
// a reference function or `color-mix` through whatever its head.
TEST(FunctionCalls, ArgumentChecksAreMadeInCssOnly) {
  const struct {
    D dialect;
    std::string_view source;
    std::string_view diagnostics;
  } cases[] = {
      {D::Scss, "round($x * 0.65)", ""},
      {D::Sass, "clamp($range)", ""},
      {D::Less, "round((@a / 2))", ""},
      {D::Less, "clamp(1px,)", "empty list item@6..10#2;"},
      {D::Css, "round(1.5)", "invalid function argument count@0..5#5;"},
      {D::Scss, "var(x)", ""},
      {D::Sass, "color-mix(red, blue, 1%)", ""},
      {D::Less, "attr()", ""},
      {D::Css, "env(1px)", "invalid function argument head@0..3#5;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(
        diagnostics_text(zavel_parser::parse::parse_entry_point(c.source, c.dialect, E::Value)),
        c.diagnostics);
  }
}

TEST(FunctionCalls, ScssKeywordAndRestArguments) {
  const Case cases[] = {
      {"f($x, $y: 1)",
       R"t(Root(Value(FunctionCall("f" "(" FunctionArguments(ValueList(ScssVariableReference("$x") "," " " ScssKeywordArgument("$y" ":" " " NumberValue("1")))) ")"))))t",
       "", D::Scss},
      // The value of a keyword argument is a value of its own, a space list
      // included; a missing one is reported.
      {"f($a : 1px solid, $b:)",
       R"t(Root(Value(FunctionCall("f" "(" FunctionArguments(ValueList(ScssKeywordArgument("$a" " " ":" " " ScssList(DimensionValue("1px") " " IdentifierValue("solid"))) "," " " ScssKeywordArgument("$b" ":" BogusValue()))) ")"))))t",
       "expected value@21..22#5;", D::Scss},
      // Three dots spread the whole argument before them.
      {"f($b...)",
       R"t(Root(Value(FunctionCall("f" "(" FunctionArguments(ScssRestArgument(ScssVariableReference("$b") "." "." ".")) ")"))))t",
       "", D::Sass},
      {"f(a, $b + $c...)",
       R"t(Root(Value(FunctionCall("f" "(" FunctionArguments(ValueList(IdentifierValue("a") "," " " ScssRestArgument(BinaryExpression(ScssVariableReference("$b") " " "+" " " ScssVariableReference("$c")) "." "." "."))) ")"))))t",
       "", D::Scss},
      // A comma may end the arguments; an empty argument is still bogus.
      {"f(\n  $a: 1,\n)",
       "Root(Value(FunctionCall(\"f\" \"(\" FunctionArguments(ValueList(\"\n  \" "
       "ScssKeywordArgument(\"$a\" \":\" \" \" NumberValue(\"1\")) \",\" \"\n\")) "
       "\")\")))",
       "", D::Scss},
      {"f(a,, b)",
       R"t(Root(Value(FunctionCall("f" "(" FunctionArguments(BogusValueList(IdentifierValue("a") "," "," " " IdentifierValue("b"))) ")"))))t",
       "empty list item@2..7#2;", D::Scss},
      // In parentheses, a key and its colon make a map entry.
      {"f(($k: v))",
       R"t(Root(Value(FunctionCall("f" "(" FunctionArguments(ScssMap("(" ScssMapEntry(ScssVariableReference("$k") ":" " " IdentifierValue("v")) ")")) ")"))))t",
       "", D::Scss},
      // Other dialects have neither.
      {"f($b...)",
       R"t(Root(Value(FunctionCall("f" "(" FunctionArguments(LessPropertyVariable("$b") BogusValue(".") BogusValue(".") BogusValue(".")) ")"))))t",
       "expected value@4..5#5;expected value@5..6#5;expected value@6..7#5;", D::Less},
  };
  for (const Case& c : cases) check(c);
}

// Arguments that hold a token no expression of the dialect reads are kept
// as component values rather than reported token by token.
TEST(FunctionCalls, ArgumentsNoExpressionReadsAreComponentValues) {
  const Case cases[] = {
      {"alpha(opacity=0)",
       R"t(Root(Value(FunctionCall("alpha" "(" FunctionArguments(ComponentValueList(ComponentValue(IdentifierValue("opacity")) ComponentValue("=") ComponentValue(NumberValue("0")))) ")"))))t"},
      {"alpha(opacity=0)",
       R"t(Root(Value(FunctionCall("alpha" "(" FunctionArguments(ComponentValueList(ComponentValue(IdentifierValue("opacity")) ComponentValue("=") ComponentValue(NumberValue("0")))) ")"))))t",
       "", D::Scss},
      {"attr(width type(<number>))",
       R"t(Root(Value(FunctionCall(AttrFunction("attr" "(" FunctionArguments(IdentifierValue("width") " " FunctionCall("type" "(" FunctionArguments(ComponentValueList(ComponentValue("<") ComponentValue(IdentifierValue("number")) ComponentValue(">"))) ")")) ")")))))t"},
      {"f(<a>)",
       R"t(Root(Value(FunctionCall("f" "(" FunctionArguments(ComponentValueList(ComponentValue("<") ComponentValue(IdentifierValue("a")) ComponentValue(">"))) ")"))))t",
       "", D::Less},
      // A colon at the top level too, in CSS.
      {"f(a: b)",
       R"t(Root(Value(FunctionCall("f" "(" FunctionArguments(ComponentValueList(ComponentValue(IdentifierValue("a")) ComponentValue(":") " " ComponentValue(IdentifierValue("b")))) ")"))))t"},
      // The comparisons of the preprocessors stay expressions, and so do
      // keyword arguments.
      {"f($a: 1, b <= c, d == e)",
       R"t(Root(Value(FunctionCall("f" "(" FunctionArguments(ValueList(ScssKeywordArgument("$a" ":" " " NumberValue("1")) "," " " BinaryExpression(IdentifierValue("b") " " "<" "=" " " IdentifierValue("c")) "," " " BinaryExpression(IdentifierValue("d") " " "=" "=" " " IdentifierValue("e")))) ")"))))t",
       "", D::Scss},
      {"f(@a > 0)",
       R"t(Root(Value(FunctionCall("f" "(" FunctionArguments(BinaryExpression(LessVariableReference("@a") " " ">" " " NumberValue("0"))) ")"))))t",
       "", D::Less},
      // Only the call's own level counts: a token deeper down is the
      // business of the group that holds it.
      {"f([a=b])",
       R"t(Root(Value(FunctionCall("f" "(" FunctionArguments(BracketedValue("[" IdentifierValue("a") BogusValue("=") IdentifierValue("b") "]")) ")"))))t",
       "expected value@4..5#5;"},
  };
  for (const Case& c : cases) check(c);
}

TEST(FunctionCalls, PreprocessorReferencesMayStartReferenceArguments) {
  const Case cases[] = {
      {"var($name)",
       R"t(Root(Value(FunctionCall(VarFunction("var" "(" FunctionArguments(ScssVariableReference("$name")) ")")))))t",
       "", D::Scss},
      {"attr(@{name})",
       R"t(Root(Value(FunctionCall(AttrFunction("attr" "(" FunctionArguments(Interpolation("@{" "name" "}")) ")")))))t",
       "", D::Less},
      {"color-mix(#{$space}, red, blue)",
       R"t(Root(Value(FunctionCall(ColorValue("color-mix" "(" FunctionArguments(ValueList(Interpolation("#{" "$space" "}") "," " " IdentifierValue("red") "," " " IdentifierValue("blue"))) ")")))))t",
       "", D::Scss},
      // A custom property name that an interpolation completes.
      {"var(--#{$prefix}x, 0)",
       R"t(Root(Value(FunctionCall(VarFunction("var" "(" FunctionArguments(ValueList(IdentifierValue("--") Interpolation("#{" "$prefix" "}") IdentifierValue("x") "," " " NumberValue("0"))) ")")))))t",
       "", D::Scss},
      {"var(--@{name})",
       R"t(Root(Value(FunctionCall(VarFunction("var" "(" FunctionArguments(IdentifierValue("--") Interpolation("@{" "name" "}")) ")")))))t",
       "", D::Less},
      // Apart, the two are no name, but Sass takes any head.
      {"var(-- #{$a})",
       R"t(Root(Value(FunctionCall(VarFunction("var" "(" FunctionArguments(ScssList(IdentifierValue("--") " " Interpolation("#{" "$a" "}"))) ")")))))t",
       "", D::Scss},
  };
  for (const Case& c : cases) check(c);
}

}  // namespace
}  // namespace functions_test
