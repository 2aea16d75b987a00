#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/parse/parser.hpp"

#include "zavel-parser/src/syntax_helpers.hpp"
#include "zavel-parser/tests/tree_dump.hpp"

#include <gtest/gtest.h>

#include <string>

namespace values_test {
namespace {

using zavel_parser::testing::diagnostics_text;

using zavel_parser::lex::SyntaxDiagnostic;
using zavel_parser::parse::Parser;
using zavel_parser::parse::ParseResult;
using zavel_parser::syntax_helpers::StopSet;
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

// A parser over `source`, for the lookahead predicates, which consume
// nothing and are asked at the first token.
Parser parser_over(std::string_view source, D dialect) {
  green_tree::NodeCache cache;
  zavel_parser::parse::TokenizeResult tokenized =
      zavel_parser::parse::tokenize(source, dialect, &cache.interner());
  return Parser(std::move(tokenized.tokens), {}, std::move(tokenized.unclosed_braces), dialect,
                std::move(cache));
}

// The stops of a declaration value.
constexpr StopSet STATEMENT_STOPS = {K::Semicolon, K::SassOptionalSemicolon, K::RightBrace,
                                     K::SassDedent};

TEST(ValueOperators, BindByPowerAndDialect) {
  const Case cases[] = {
      // Arithmetic binds in every dialect.
      {"1px + 2px",
       R"t(Root(Value(BinaryExpression(DimensionValue("1px") " " "+" " " DimensionValue("2px")))))t"},
      // Comparisons do not exist in CSS: each `=` is a value of its own.
      {"a == b",
       R"t(Root(Value(IdentifierValue("a") " " BogusValue("=") BogusValue("=") " " IdentifierValue("b"))))t",
       "expected value@2..3#5;expected value@3..4#5;"},
      {"1 == 1",
       R"t(Root(Value(BinaryExpression(NumberValue("1") " " "=" "=" " " NumberValue("1")))))t", "",
       D::Scss},
      // Two-token operators need their tokens adjacent.
      {"1 = = 1",
       R"t(Root(Value(NumberValue("1") " " BogusValue("=") " " BogusValue("=") " " NumberValue("1"))))t",
       "expected value@2..3#5;expected value@4..5#5;", D::Scss},
      {"$a != $b",
       R"t(Root(Value(BinaryExpression(ScssVariableReference("$a") " " "!" "=" " " ScssVariableReference("$b")))))t",
       "", D::Scss},
      {"$a ! = $b",
       R"t(Root(Value(ScssVariableReference("$a") " " BogusToken("!") " " BogusValue("=") " " ScssVariableReference("$b"))))t",
       "expected value@5..6#5;unreadable syntax@3..4#2;", D::Scss},
      {"a >= b",
       R"t(Root(Value(BinaryExpression(IdentifierValue("a") " " ">" "=" " " IdentifierValue("b")))))t",
       "", D::Less},
      {"a > b",
       R"t(Root(Value(IdentifierValue("a") " " BogusValue(">") " " IdentifierValue("b"))))t",
       "expected value@2..3#5;"},
      // Less's `./` divides as `/` does.
      {"(16px ./ 2) / 2",
       R"t(Root(Value(BinaryExpression(ParenthesizedExpression("(" BinaryExpression(DimensionValue("16px") " " "." "/" " " NumberValue("2")) ")") " " "/" " " NumberValue("2")))))t",
       "", D::Less},
      // Left associative; the inner expression keeps the space before the
      // next operator.
      {"a - b - c",
       R"t(Root(Value(BinaryExpression(BinaryExpression(IdentifierValue("a") " " "-" " " IdentifierValue("b") " ") "-" " " IdentifierValue("c")))))t"},
      {"1 + 2 * 3",
       R"t(Root(Value(BinaryExpression(NumberValue("1") " " "+" " " BinaryExpression(NumberValue("2") " " "*" " " NumberValue("3"))))))t"},
      // A prefix operator binds tighter than any infix operator.
      {"- 2*3",
       R"t(Root(Value(BinaryExpression(UnaryExpression("-" " " NumberValue("2")) "*" NumberValue("3")))))t"},
      {"a or b and c",
       R"t(Root(Value(BinaryExpression(IdentifierValue("a") " " "or" " " BinaryExpression(IdentifierValue("b") " " "and" " " IdentifierValue("c"))))))t",
       "", D::Scss},
      {"a || b && c",
       R"t(Root(Value(BinaryExpression(IdentifierValue("a") " " "||" " " BinaryExpression(IdentifierValue("b") " " "&&" " " IdentifierValue("c"))))))t",
       "", D::Scss},
      {"a and b",
       R"t(Root(Value(IdentifierValue("a") " " IdentifierValue("and") " " IdentifierValue("b"))))t"},
      {"not a", R"t(Root(Value(UnaryExpression("not" " " IdentifierValue("a")))))t", "", D::Less},
      {"not a", R"t(Root(Value(IdentifierValue("not") " " IdentifierValue("a"))))t"},
      // The missing right operand is reported where the value ends.
      {"1 +", R"t(Root(Value(BinaryExpression(NumberValue("1") " " "+" BogusValue()))))t",
       "expected value@3..3#5;"},
  };
  for (const Case& c : cases) check(c);
}

TEST(ValuePrefixes, EachTokenKindHasItsNode) {
  const Case cases[] = {
      {"#fff 'a' 50% U+0-7F",
       R"t(Root(Value(ColorValue("#fff") " " StringValue("'a'") " " PercentageValue("50%") " " UnicodeRangeValue("U+0-7F"))))t"},
      {"url(a.png)", R"t(Root(Value(UrlValue("url(a.png)"))))t"},
      {"url('a.png')",
       R"t(Root(Value(UrlValue(FunctionCall("url" "(" FunctionArguments(StringValue("'a.png'")) ")")))))t"},
      {"--x", R"t(Root(Value(IdentifierValue("--x"))))t"},
      {"red !important",
       R"t(Root(Value(IdentifierValue("red") " " ImportantAnnotation("!important"))))t"},
      {"red ! IMPORTANT",
       R"t(Root(Value(IdentifierValue("red") " " ImportantAnnotation("!" " " "IMPORTANT"))))t"},
      {"1 !default", R"t(Root(Value(NumberValue("1") " " ScssVariableFlag("!" "default"))))t", "",
       D::Scss},
      // The tokenizer reports the bad string; the value grammar adds nothing.
      {"'a\n", "Root(Value(BogusValue(\"'a\n\")))", "unterminated string@0..3#1;"},
      {"$a", R"t(Root(Value(ScssVariableReference("$a"))))t", "", D::Scss},
      {"@a ~'b' $c",
       R"t(Root(Value(LessVariableReference("@a") " " StringValue("~'b'") " " LessPropertyVariable("$c"))))t",
       "", D::Less},
      // A stray delimiter is kept without a diagnostic of its own; other
      // stray tokens are reported.
      {"a ? b",
       R"t(Root(Value(IdentifierValue("a") " " BogusToken("?") " " IdentifierValue("b"))))t",
       "unexpected character@2..3#2;"},
      {"a ; b",
       R"t(Root(Value(IdentifierValue("a") " " BogusValue(";") " " IdentifierValue("b"))))t",
       "expected value@2..3#5;"},
  };
  for (const Case& c : cases) check(c);
}

TEST(ValuePrefixes, DialectsAddTheirOwnPrefixes) {
  const Case cases[] = {
      // The parent selector is a value in SCSS and Sass only.
      {"&", R"t(Root(Value(NestingSelectorNode("&"))))t", "", D::Scss},
      {"(&) and &",
       R"t(Root(Value(BinaryExpression(ParenthesizedExpression("(" NestingSelectorNode("&") ")") " " "and" " " NestingSelectorNode("&")))))t",
       "", D::Sass},
      {"&", R"t(Root(Value(BogusValue("&"))))t", "expected value@0..1#5;", D::Less},
      // Less names its format function `%`; after a value, `%` stays the
      // remainder operator.
      {"%(\"%d\", 1)",
       R"t(Root(Value(FunctionCall("%" "(" FunctionArguments(ValueList(StringValue(""%d"") "," " " NumberValue("1"))) ")"))))t",
       "", D::Less},
      {"a %(1)",
       R"t(Root(Value(BinaryExpression(IdentifierValue("a") " " "%" ParenthesizedExpression("(" NumberValue("1") ")")))))t",
       "", D::Less},
      {"%(1)",
       R"t(Root(Value(BogusValue("%") ParenthesizedExpression("(" NumberValue("1") ")"))))t",
       "expected value@0..1#5;", D::Scss},
  };
  for (const Case& c : cases) check(c);
}

// `@@name` refers to the variable that the value of `@name` names.
TEST(ValuePrefixes, LessVariableVariablesAreOneReference) {
  const Case cases[] = {
      {"@@name", R"t(Root(Value(LessVariableReference("@" "@name"))))t", "", D::Less},
      {"@@@name", R"t(Root(Value(LessVariableReference("@" "@" "@name"))))t", "", D::Less},
      {"@@a, @@b",
       R"t(Root(Value(ValueList(LessVariableReference("@" "@a") "," " " LessVariableReference("@" "@b")))))t",
       "", D::Less},
      {"@@name", R"t(Root(ComponentValue(LessVariableReference("@" "@name"))))t", "", D::Less,
       E::ComponentValue},
      {".m(@a) when (@@a = 1) {}",
       R"t(Root(Stylesheet(LessMixinDeclaration(SelectorList("." "m" "(" "@a" ")" " " LessMixinGuard("when" LessCondition(" " ParenthesizedExpression("(" BinaryExpression(LessVariableReference("@" "@a") " " "=" " " NumberValue("1")) ")") " "))) "{" DeclarationList() "}"))))t",
       "", D::Less, E::Stylesheet},
      // White space parts them.
      {"@ @name", R"t(Root(Value(LessVariableReference("@") " " LessVariableReference("@name"))))t",
       "", D::Less},
  };
  for (const Case& c : cases) check(c);
}

TEST(ValuePrefixes, ModuleMembersAreOneValue) {
  const Case cases[] = {
      {"math.div($a, 2)",
       R"t(Root(Value(FunctionCall("math" "." "div" "(" FunctionArguments(ValueList(ScssVariableReference("$a") "," " " NumberValue("2"))) ")"))))t",
       "", D::Scss},
      // A member call is no CSS function: `min` takes no specialised node
      // and no argument checks.
      {"math.min()", R"t(Root(Value(FunctionCall("math" "." "min" "(" FunctionArguments() ")"))))t",
       "", D::Sass},
      {"config.$primary", R"t(Root(Value(ScssVariableReference("config" "." "$primary"))))t", "",
       D::Scss},
      {"a.b", R"t(Root(Value(IdentifierValue("a" "." "b"))))t", "", D::Scss},
      // Spaces, or a dialect without modules, leave the dot on its own.
      {"a .b",
       R"t(Root(Value(ScssList(IdentifierValue("a") " " BogusValue(".") IdentifierValue("b")))))t",
       "expected value@2..3#5;", D::Scss},
      {"a.b", R"t(Root(Value(IdentifierValue("a") ComponentValue(".") IdentifierValue("b"))))t",
       "", D::Css},
  };
  for (const Case& c : cases) check(c);
}

TEST(ValueSequences, ScssSpaceListsWrapTheirItems) {
  const Case cases[] = {
      {"1px solid red",
       R"t(Root(Value(ScssList(DimensionValue("1px") " " IdentifierValue("solid") " " IdentifierValue("red")))))t",
       "", D::Scss},
      {"1px solid red",
       R"t(Root(Value(DimensionValue("1px") " " IdentifierValue("solid") " " IdentifierValue("red"))))t"},
      {"a + b",
       R"t(Root(Value(BinaryExpression(IdentifierValue("a") " " "+" " " IdentifierValue("b")))))t",
       "", D::Scss},
      {"1px, 2px",
       R"t(Root(Value(ValueList(DimensionValue("1px") "," " " DimensionValue("2px")))))t", "",
       D::Sass},
      // An important token is an item; the `!` of a flag makes no list.
      {"1px solid red !important",
       R"t(Root(Value(ScssList(DimensionValue("1px") " " IdentifierValue("solid") " " IdentifierValue("red") " " ImportantAnnotation("!important")))))t",
       "", D::Scss},
      {"1px 2px !default",
       R"t(Root(Value(DimensionValue("1px") " " DimensionValue("2px") " " ScssVariableFlag("!" "default"))))t",
       "", D::Scss},
      // In a declaration, the list ends at the semicolon.
      {"a: b c; d: e",
       R"t(Root(Declaration(PropertyName("a") ":" Value(ScssList(" " IdentifierValue("b") " " IdentifierValue("c"))) ";") " " BogusRecovery("d" ":" " " "e")))t",
       "", D::Scss, E::Declaration},
  };
  for (const Case& c : cases) check(c);
}

TEST(ValueSequences, LookaheadPredicates) {
  struct Predicate {
    std::string_view source;
    D dialect;
    bool is_space_list;
    bool has_top_level_comma;
    bool is_bogus_list;
  };
  const Predicate cases[] = {
      {"1px solid red", D::Scss, true, false, false},
      {"1px solid red", D::Css, false, false, false},
      {"a", D::Scss, false, false, false},
      {"a and b", D::Scss, false, false, false},
      {"f(a b) g", D::Scss, true, false, false},
      {"(a, b) c", D::Scss, true, false, false},
      {"a, b", D::Scss, false, true, false},
      {"a, (b, c)", D::Css, false, true, false},
      {"[a, b], c", D::Css, false, true, false},
      {"a,,b", D::Css, false, true, true},
      {",a", D::Css, false, true, true},
      {"a,", D::Css, false, true, true},
      {"a, /* x */ ,b", D::Css, false, true, true},
      {"", D::Css, false, false, true},
      // The scans end at the statement.
      {"a b; c, d", D::Scss, true, false, false},
      {"a; ,", D::Css, false, false, false},
      // A statement end inside a group ends the scan too: an opener without
      // its closer cannot carry a scan into the next statements.
      {"f(a; b), c", D::Scss, false, false, false},
      {"f(a; b) c", D::Scss, false, false, false},
  };
  for (const Predicate& c : cases) {
    SCOPED_TRACE(c.source);
    const Parser parser = parser_over(c.source, c.dialect);
    const Parser::ValueScan scan = parser.scan_value(STATEMENT_STOPS);
    EXPECT_EQ(scan.is_scss_space_list, c.is_space_list);
    EXPECT_EQ(scan.has_top_level_comma, c.has_top_level_comma);
    EXPECT_EQ(scan.has_empty_item, c.is_bogus_list);
  }
}

TEST(ValueSequences, ListsWithEmptyItemsAreBogus) {
  const Case cases[] = {
      {"a,,b",
       R"t(Root(Value(BogusValueList(IdentifierValue("a") "," "," IdentifierValue("b")))))t",
       "empty list item@0..4#2;"},
      {",a", R"t(Root(Value(BogusValueList("," IdentifierValue("a")))))t",
       "empty list item@0..2#2;"},
      {"a,", R"t(Root(Value(BogusValueList(IdentifierValue("a") ","))))t",
       "empty list item@0..2#2;"},
      // A comma inside a group belongs to the group.
      {"a, (b, c)",
       R"t(Root(Value(ValueList(IdentifierValue("a") "," " " ScssList("(" IdentifierValue("b") "," " " IdentifierValue("c") ")")))))t",
       "", D::Scss},
  };
  for (const Case& c : cases) check(c);
}

// Plain CSS reads a value with no operator between its items (single-token
// values, calls, commas) item by item, without the expression grammar, and a
// declaration's value without its lookahead as far as it can. Less reads
// these values with the lookahead and the expression grammar; both must
// build one tree.
TEST(ValueSequences, FlatCssValuesReadAsTheExpressionGrammarDoes) {
  const std::string_view values[] = {
      "red",
      " 0 auto ",
      "1px solid #fff !important",
      "\"A\", sans-serif",
      "a,,b",
      ",a",
      "a,",
      "url(a.png) no-repeat, url(\"b.png\")",
      "var(--x)",
      "var(--x, 1px)",
      "var( --x , )",
      "rgba(0, 0, 0, .5) 0 1px",
      "translate(1px, 2px) scale(.91)",
      "calc(var(--a))",
      "min(1px, max(2px, 3%))",
      "calc(1px + 2px) a",
      "f()",
      "f(,)",
      "f(a",
      "f(a;b)",
      "f(a) (b)",
      "f (a)",
      "a b: c",
      "U+0-7F, U+100",
      "1px -2px",
      // Read item by item up to a token that calls for the whole value's
      // lookahead: an operator after an item, a group, a call, a name and a
      // colon.
      "a + b",
      "a b * 2 c",
      "a, b / 2, c",
      "x, f(y), z",
      ", f(a)",
      "a, (b, c)",
      "a, b c: d, e",
      "a, + b",
  };
  // Calls nested to about the nesting limit, in a list and not: the list
  // node that wraps the items counts towards the limit from the start. A
  // call opens two nodes, `calc` three: both parities of the depth.
  std::vector<std::string> deep_values;
  for (const std::string_view outer : {"f(", "calc("}) {
    for (int depth = 250; depth < 256; ++depth) {
      std::string nested(outer);
      for (int i = 1; i < depth; ++i) nested += "f(";
      nested += "x" + std::string(depth, ')');
      deep_values.push_back(nested);
      deep_values.push_back("a, " + nested);
      deep_values.push_back(nested + ", b");
      deep_values.push_back(nested + " b");
    }
  }
  std::vector<std::string_view> all_values(std::begin(values), std::end(values));
  all_values.insert(all_values.end(), deep_values.begin(), deep_values.end());
  for (const std::string_view value : all_values) {
    const std::string source = "a{b:" + std::string(value) + ";c:d}";
    SCOPED_TRACE(source);
    const ParseResult css = zavel_parser::parse::parse(source, D::Css);
    const ParseResult less = zavel_parser::parse::parse(source, D::Less);
    EXPECT_EQ(zavel_parser::testing::tree_text(css), zavel_parser::testing::tree_text(less));
    EXPECT_EQ(diagnostics_text(css), diagnostics_text(less));
  }
}

TEST(ValueGroups, ParenthesesMakeScssCollections) {
  const Case cases[] = {
      {"(1, 2)", R"t(Root(Value(ScssList("(" NumberValue("1") "," " " NumberValue("2") ")"))))t",
       "", D::Scss},
      {"(1, 2)",
       R"t(Root(Value(ParenthesizedExpression("(" NumberValue("1") BogusValue(",") " " NumberValue("2") ")"))))t",
       "expected value@2..3#5;"},
      {"(1, 2)",
       R"t(Root(Value(ParenthesizedExpression("(" NumberValue("1") BogusValue(",") " " NumberValue("2") ")"))))t",
       "expected value@2..3#5;", D::Less},
      {"(1 2)",
       R"t(Root(Value(ParenthesizedExpression("(" ScssList(NumberValue("1") " " NumberValue("2")) ")"))))t",
       "", D::Scss},
      {"(a: 1, b: 2)",
       R"t(Root(Value(ScssMap("(" ScssMapEntry(IdentifierValue("a") ":" " " NumberValue("1")) "," " " ScssMapEntry(IdentifierValue("b") ":" " " NumberValue("2")) ")"))))t",
       "", D::Scss},
      {"(a: (1, 2))",
       R"t(Root(Value(ScssMap("(" ScssMapEntry(IdentifierValue("a") ":" " " ScssList("(" NumberValue("1") "," " " NumberValue("2") ")")) ")"))))t",
       "", D::Scss},
      {"(a: [x])",
       R"t(Root(Value(ScssMap("(" ScssMapEntry(IdentifierValue("a") ":" " " BracketedValue("[" IdentifierValue("x") "]")) ")"))))t",
       "", D::Scss},
      // A colon anywhere makes a map; entries without one are bogus.
      {"(a: 1, b)",
       R"t(Root(Value(ScssMap("(" ScssMapEntry(IdentifierValue("a") ":" " " NumberValue("1")) "," " " BogusScssMapEntry(IdentifierValue("b") BogusValue()) ")"))))t",
       "expected Sass map entry colon@8..9#5;expected Sass map entry value@8..9#5;", D::Scss},
      {"(a: )",
       R"t(Root(Value(ScssMap("(" BogusScssMapEntry(IdentifierValue("a") ":" BogusValue()) " " ")"))))t",
       "expected Sass map entry value@3..4#5;", D::Scss},
      // Nested collections take their own commas, also inside a map entry.
      {"(a: rgba(0, 0, 0, .5), b: (c: 1, d: 2))",
       R"t(Root(Value(ScssMap("(" ScssMapEntry(IdentifierValue("a") ":" " " FunctionCall(ColorValue("rgba" "(" FunctionArguments(ValueList(NumberValue("0") "," " " NumberValue("0") "," " " NumberValue("0") "," " " NumberValue(".5"))) ")"))) "," " " ScssMapEntry(IdentifierValue("b") ":" " " ScssMap("(" ScssMapEntry(IdentifierValue("c") ":" " " NumberValue("1")) "," " " ScssMapEntry(IdentifierValue("d") ":" " " NumberValue("2")) ")")) ")"))))t",
       "", D::Scss},
      // The statement ends an unterminated collection.
      {"a: (b: 1; c: 2",
       R"t(Root(Declaration(PropertyName("a") ":" Value(" " BogusScssMap("(" ScssMapEntry(IdentifierValue("b") ":" " " NumberValue("1")))) ";") " " BogusRecovery("c" ":" " " "2")))t",
       "unterminated Sass collection@8..9#2;", D::Scss, E::Declaration},
      // A missing `)` of a plain group is not reported.
      {"(1 + 2",
       R"t(Root(Value(ParenthesizedExpression("(" BinaryExpression(NumberValue("1") " " "+" " " NumberValue("2"))))))t"},
  };
  for (const Case& c : cases) check(c);
}

TEST(ValueGroups, BracketsAndInterpolations) {
  const Case cases[] = {
      {"[a b]",
       R"t(Root(Value(BracketedValue("[" IdentifierValue("a") " " IdentifierValue("b") "]"))))t"},
      {"[a b",
       R"t(Root(Value(BogusBracketedValue("[" IdentifierValue("a") " " IdentifierValue("b")))))t",
       "unterminated bracketed value@4..4#2;"},
      {"a: [b; c]",
       R"t(Root(Declaration(PropertyName("a") ":" Value(" " BogusBracketedValue("[" IdentifierValue("b"))) ";") " " BogusRecovery("c" "]")))t",
       "unterminated bracketed value@5..6#2;", D::Css, E::Declaration},
      // The body is raw tokens, nested interpolations included.
      {"#{a + b}px",
       R"t(Root(Value(Interpolation("#{" "a" " " "+" " " "b" "}") IdentifierValue("px"))))t", "",
       D::Scss},
      {"@{a @{b} c}", R"t(Root(Value(Interpolation("@{" "a" " " "@{" "b" "}" " " "c" "}"))))t", "",
       D::Less},
      {"#{$a", R"t(Root(Value(BogusInterpolation("#{" "$a"))))t",
       "unterminated interpolation@4..4#2;", D::Scss},
      {"a: #{$a; b",
       R"t(Root(Declaration(PropertyName("a") ":" Value(" " BogusInterpolation("#{" "$a")) ";") " " BogusRecovery("b")))t",
       "unterminated interpolation@7..8#2;", D::Scss, E::Declaration},
  };
  for (const Case& c : cases) check(c);
}

// The body of an interpolation runs to its matching end, whatever the
// construct around it stops at; only without an end does it stop there.
TEST(ValueGroups, InterpolationBodiesRunToTheirMatchingEnd) {
  const Case cases[] = {
      {"f(#{g(1, 2)}, 3)",
       R"t(Root(Value(FunctionCall("f" "(" FunctionArguments(ValueList(Interpolation("#{" "g" "(" "1" "," " " "2" ")" "}") "," " " NumberValue("3"))) ")"))))t",
       "", D::Scss},
      {"a: #{$a; b}",
       R"t(Root(Declaration(PropertyName("a") ":" Value(" " Interpolation("#{" "$a" ";" " " "b" "}")))))t",
       "", D::Scss, E::Declaration},
      {"@{a @{b} c}", R"t(Root(Value(Interpolation("@{" "a" " " "@{" "b" "}" " " "c" "}"))))t", "",
       D::Less},
      // The end that follows closes the inner start: the outer one is open.
      {"(@{a @{b}) c",
       R"t(Root(Value(ParenthesizedExpression("(" BogusInterpolation("@{" "a" " " "@{" "b" "}") ")") " " IdentifierValue("c"))))t",
       "unterminated interpolation@9..10#2;", D::Less},
      // After one left open, the later ones still find their ends.
      {"f(@{x) g(@{y) @{z}",
       R"t(Root(Value(FunctionCall("f" "(" FunctionArguments(BogusInterpolation("@{" "x")) ")") " " FunctionCall("g" "(" FunctionArguments(BogusInterpolation("@{" "y")) ")") " " Interpolation("@{" "z" "}"))))t",
       "unterminated interpolation@5..6#2;unterminated interpolation@12..13#2;", D::Less},
      // SassScript has no braces: the `}` that ends this body is the one of
      // the block opened inside it. Less keeps the body to that end.
      {"#{$a {}", R"t(Root(Value(BogusInterpolation("#{" "$a" " " "{" "}"))))t",
       "unterminated interpolation@5..6#2;", D::Scss},
      {"@{a {}", R"t(Root(Value(Interpolation("@{" "a" " " "{" "}"))))t", "", D::Less},
  };
  for (const Case& c : cases) check(c);
}

// So the lookaheads over the value around an interpolation pass its body
// over: its commas, colons and operators are none of the value's.
TEST(ValueGroups, InterpolationBodiesAreOpaqueToLookaheads) {
  const Case cases[] = {
      {"(#{$a, $b}: 1)",
       R"t(Root(Value(ScssMap("(" ScssMapEntry(Interpolation("#{" "$a" "," " " "$b" "}") ":" " " NumberValue("1")) ")"))))t",
       "", D::Scss},
      {"(#{$a, $b})",
       R"t(Root(Value(ParenthesizedExpression("(" Interpolation("#{" "$a" "," " " "$b" "}") ")"))))t",
       "", D::Scss},
      {"f(#{$x, $y})",
       R"t(Root(Value(FunctionCall("f" "(" FunctionArguments(Interpolation("#{" "$x" "," " " "$y" "}")) ")"))))t",
       "", D::Scss},
      {"f(#{$x: $y})",
       R"t(Root(Value(FunctionCall("f" "(" FunctionArguments(Interpolation("#{" "$x" ":" " " "$y" "}")) ")"))))t",
       "", D::Scss},
      {"a #{$b + $c}",
       R"t(Root(Value(ScssList(IdentifierValue("a") " " Interpolation("#{" "$b" " " "+" " " "$c" "}")))))t",
       "", D::Scss},
      {"f(@{x, y}, z)",
       R"t(Root(Value(FunctionCall("f" "(" FunctionArguments(ValueList(Interpolation("@{" "x" "," " " "y" "}") "," " " IdentifierValue("z"))) ")"))))t",
       "", D::Less},
      // Neighbours: the separators around an interpolation are the value's.
      {"(#{$a}, $b)",
       R"t(Root(Value(ScssList("(" Interpolation("#{" "$a" "}") "," " " ScssVariableReference("$b") ")"))))t",
       "", D::Scss},
      {"(#{$a}: 1, #{$b, $c}: 2)",
       R"t(Root(Value(ScssMap("(" ScssMapEntry(Interpolation("#{" "$a" "}") ":" " " NumberValue("1")) "," " " ScssMapEntry(Interpolation("#{" "$b" "," " " "$c" "}") ":" " " NumberValue("2")) ")"))))t",
       "", D::Scss},
  };
  for (const Case& c : cases) check(c);
}

TEST(ComponentValues, KeepOperatorsAsPlainTokens) {
  const Case cases[] = {
      {"a + f(b) [c]",
       R"t(Root(ComponentValueList(ComponentValue(IdentifierValue("a")) " " ComponentValue("+") " " ComponentValue(FunctionCall("f" "(" FunctionArguments(IdentifierValue("b")) ")")) " " ComponentValue(SimpleBlock("[" ComponentValue(IdentifierValue("c")) "]")))))t",
       "", D::Css, E::ComponentValueList},
      {"", R"t(Root(ComponentValue(BogusValue())))t", "expected component value@0..0#5;", D::Css,
       E::ComponentValue},
      {"--x: a, b;",
       R"t(Root(Declaration(PropertyName("--x") ":" Value(CustomPropertyValue(ComponentValueList(" " ComponentValue(IdentifierValue("a")) ComponentValue(",") " " ComponentValue(IdentifierValue("b"))))) ";")))t",
       "", D::Css, E::Declaration},
      // So is the value of a custom property whose name an interpolation
      // completes.
      {"--#{$p}x: #{$w} {a} 1 +;",
       R"t(Root(Declaration(PropertyName("--" Interpolation("#{" "$p" "}") "x") ":" Value(CustomPropertyValue(ComponentValueList(" " ComponentValue(Interpolation("#{" "$w" "}")) " " ComponentValue(SimpleBlock("{" ComponentValue(IdentifierValue("a")) "}")) " " ComponentValue(NumberValue("1")) " " ComponentValue("+")))) ";")))t",
       "", D::Scss, E::Declaration},
  };
  for (const Case& c : cases) check(c);
}

// The legacy filters of old browsers are component values in every dialect,
// and plain CSS reads them to the same tree as the other dialects do.
TEST(ComponentValues, LegacyFiltersAreComponentValues) {
  const std::string_view filter = "progid:DX.M.gradient(start='#fff', Type=0)";
  const std::string source = "a{filter: " + std::string(filter) + "; b: c}";
  const std::string expected =
      R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a"))))) "{" DeclarationList(Declaration(PropertyName("filter") ":" Value(ComponentValueList(" " ComponentValue(IdentifierValue("progid")) ComponentValue(":") ComponentValue(IdentifierValue("DX")) ComponentValue(".") ComponentValue(IdentifierValue("M")) ComponentValue(".") ComponentValue(FunctionCall("gradient" "(" FunctionArguments(ComponentValueList(ComponentValue(IdentifierValue("start")) ComponentValue("=") ComponentValue(StringValue("'#fff'")) ComponentValue(",") " " ComponentValue(IdentifierValue("Type")) ComponentValue("=") ComponentValue(NumberValue("0")))) ")")))) ";") " " Declaration(PropertyName("b") ":" Value(" " IdentifierValue("c")))) "}"))))t";
  for (const D dialect : {D::Css, D::Less}) {
    SCOPED_TRACE(zavel_syntax::dialect_name(dialect));
    const ParseResult result = zavel_parser::parse::parse(source, dialect);
    EXPECT_EQ(zavel_parser::testing::tree_text(result), expected);
    EXPECT_EQ(diagnostics_text(result), "");
  }
  // Elsewhere in a value, `progid` and a colon are no filter.
  check(
      {"a b progid:c",
       R"t(Root(Value(IdentifierValue("a") " " IdentifierValue("b") " " IdentifierValue("progid") BogusValue(":") IdentifierValue("c"))))t",
       "expected value@10..11#5;"});
}

TEST(ValueOperators, BindingTable) {
  using zavel_parser::syntax_helpers::value_infix_operator_binding;
  using zavel_parser::syntax_helpers::ValueInfixOperatorBinding;
  struct Binding {
    D dialect;
    K kind;
    std::string_view text;
    std::optional<K> next;
    bool adjacent;
    std::optional<ValueInfixOperatorBinding> binding;
  };
  const Binding cases[] = {
      {D::Css, K::Minus, "-", std::nullopt, false, ValueInfixOperatorBinding{1, 7, 8}},
      {D::Css, K::Percent, "%", K::Number, true, ValueInfixOperatorBinding{1, 9, 10}},
      {D::Css, K::Equals, "=", K::Equals, true, std::nullopt},
      {D::Scss, K::Equals, "=", K::Equals, true, ValueInfixOperatorBinding{2, 5, 6}},
      {D::Scss, K::Equals, "=", K::Equals, false, std::nullopt},
      {D::Less, K::Delim, "!", K::Equals, true, ValueInfixOperatorBinding{2, 5, 6}},
      {D::Less, K::Delim, "?", K::Equals, true, std::nullopt},
      {D::Less, K::Dot, ".", K::Slash, true, ValueInfixOperatorBinding{2, 9, 10}},
      {D::Less, K::Dot, ".", K::Slash, false, std::nullopt},
      {D::Scss, K::Dot, ".", K::Slash, true, std::nullopt},
      {D::Sass, K::LessThan, "<", K::Equals, false, ValueInfixOperatorBinding{1, 5, 6}},
      {D::Sass, K::GreaterThan, ">", K::Equals, true, ValueInfixOperatorBinding{2, 5, 6}},
      {D::Scss, K::Ident, "AND", K::Whitespace, false, ValueInfixOperatorBinding{1, 3, 4}},
      {D::Scss, K::KeywordOr, "or", std::nullopt, false, ValueInfixOperatorBinding{1, 1, 2}},
      {D::Scss, K::ColumnCombinator, "||", std::nullopt, false, ValueInfixOperatorBinding{1, 1, 2}},
      {D::Css, K::Ident, "or", std::nullopt, false, std::nullopt},
  };
  for (const Binding& c : cases) {
    SCOPED_TRACE(testing::Message() << zavel_syntax::dialect_name(c.dialect) << " " << c.text);
    EXPECT_EQ(value_infix_operator_binding(c.dialect, c.kind, c.text, c.next, c.adjacent),
              c.binding);
  }
}

TEST(StopSets, MembershipAndRemovalKeepTheOrder) {
  // Kinds of each family: a CSS token, the indented-Sass kinds, a dialect
  // token and a node kind.
  const StopSet stops = {K::Comma, K::SassDedent, K::ScssInterpolationEnd, K::Colon, K::Value};
  for (K kind : {K::Comma, K::SassDedent, K::ScssInterpolationEnd, K::Colon, K::Value}) {
    EXPECT_TRUE(stops.contains(kind));
  }
  for (K kind : {K::Whitespace, K::Semicolon, K::SassIndent, K::ScssInterpolationStart, K::Root}) {
    EXPECT_FALSE(stops.contains(kind));
  }
  const StopSet narrowed = stops.without(K::SassDedent).without(K::Comma);
  EXPECT_EQ(narrowed, (StopSet{K::ScssInterpolationEnd, K::Colon, K::Value}));
  EXPECT_FALSE(narrowed.contains(K::SassDedent));
  EXPECT_FALSE(narrowed.contains(K::Comma));
  EXPECT_EQ(stops.without(K::Semicolon), stops);
  // Kinds without a bit of their own share one: removing one keeps the other.
  EXPECT_TRUE(stops.without(K::ScssInterpolationEnd).contains(K::Value));
  EXPECT_FALSE(stops.without(K::ScssInterpolationEnd).contains(K::ScssInterpolationEnd));
}

TEST(StopSets, SeedingPutsTheSeedFirstOnce) {
  const StopSet stops = {K::Semicolon, K::RightBrace, K::Value};
  const struct {
    K seed;
    StopSet expected;
  } cases[] = {
      {K::Comma, {K::Comma, K::Semicolon, K::RightBrace, K::Value}},
      {K::RightBrace, {K::RightBrace, K::Semicolon, K::Value}},
      {K::Semicolon, stops},
      {K::ScssInterpolationEnd, {K::ScssInterpolationEnd, K::Semicolon, K::RightBrace, K::Value}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(zavel_syntax::into_raw(c.seed));
    const StopSet seeded = stops.with_seed(c.seed);
    EXPECT_EQ(seeded, c.expected);
    for (K kind : c.expected.kinds()) EXPECT_TRUE(seeded.contains(kind));
    EXPECT_FALSE(seeded.contains(K::Colon));
  }
}

TEST(ValueSequences, DeepNestingInValuesStopsAtTheLimit) {
  for (const auto& [unit, dialect] :
       {std::pair{"- ", D::Scss}, std::pair{"[", D::Scss}, std::pair{"not ", D::Scss},
        std::pair{"f(", D::Css}, std::pair{"f(a, ", D::Css}, std::pair{"f($a: ", D::Scss},
        std::pair{"f(a, $b...", D::Sass}, std::pair{"%(", D::Less}}) {
    SCOPED_TRACE(unit);
    std::string source = "a{b:";
    for (int i = 0; i < 2'000; ++i) source += unit;
    for (int i = 0; i < 2'000; ++i) source += ")";
    const ParseResult result = zavel_parser::parse::parse(source, dialect);
    EXPECT_EQ(result.syntax()->root().text(), source);
    EXPECT_TRUE(std::ranges::any_of(result.diagnostics, [](const SyntaxDiagnostic& d) {
      return d.message == "nesting too deep";
    }));
  }
}

}  // namespace
}  // namespace values_test
