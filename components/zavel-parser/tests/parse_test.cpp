/*
 * Checks the style sheet parser in two ways: exact expectations for small sources, and properties
 * that must hold for arbitrary input. Table tests pass rows to `check`, which compares a text dump
 * of the syntax tree and of the diagnostics, so a moved space or a shifted offset shows up as a
 * text difference. The invariant tests feed broken, random, deeply nested and large sources
 * through the parser and ask that the text survives, that token views agree with the tree and that
 * nesting is cut off. The remaining tests cover offsets after a byte order mark, the views a
 * result shares, the parse counters and the token scanning helpers.
 */
#include "zavel-parser/src/parse.hpp"

#include "zavel-parser/src/instrumentation.hpp"
#include "zavel-parser/src/syntax_helpers.hpp"
#include "zavel-parser/tests/tree_dump.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace parse_test {
namespace {

using zavel_parser::testing::diagnostics_text;

using zavel_parser::lex::SyntaxDiagnostic;
using zavel_parser::parse::ParseEntryPoint;
using zavel_parser::parse::ParseResult;
using zavel_syntax::StyleDialect;
using K = zavel_syntax::SyntaxKind;
using E = ParseEntryPoint;
using D = StyleDialect;

// One row of a table test. The defaults describe the commonest row, a whole CSS style sheet that
// parses without diagnostics, so a row names a dialect or an entry point only when it differs. To
// set `dialect` a row must also write `diagnostics`, if only as "", because the rows are
// initialized by position.
struct Case {
  std::string_view source;
  // Quoted parts of the dump are token texts and the names around them are node kinds, so white
  // space shows which node owns it. `Value(" " IdentifierValue("b"))` means that the space after
  // the colon belongs to the value. NamedDeclarationListItems stores a list of item kinds here
  // instead of a dump.
  std::string_view tree;  // as written by tree_text
  // Each diagnostic is its message, then `@start..end` as a half-open byte range, then a number
  // after `#`, closed by `;`. Several follow each other with nothing between them, in the order
  // they are reported. The empty default is an expectation too: the row fails if the parser
  // reports something.
  std::string_view diagnostics = "";
  D dialect = D::Css;
  E entry = E::Stylesheet;
};

// The shared checker takes dialect and entry point before the expected texts, which is not the
// order of the fields in Case. Tree and diagnostics are both string views, so swapping them would
// still compile.
void check(const Case& c) {
  zavel_parser::testing::check_parse(c.source, c.dialect, c.entry, c.tree, c.diagnostics);
}

// An entry point that finishes before the input does must still keep the rest, which goes into a
// BogusRecovery beside the parsed node. For `a{} }` parsed as a rule list, the list ends after the
// space and the brace is left over; a style sheet instead keeps a stray `}` as a token of its own
// and goes on. A missing simple block gives an empty BogusSimpleBlock, reported on the token found
// (0..1 for `x`) or as an empty range at the end of the input (0..0 for the empty source).
TEST(Parse, EntryPoints) {
  const Case cases[] = {
      {"", "Root(Stylesheet())"},
      {"}a{}",
       R"t(Root(Stylesheet("}" Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a"))))) "{" DeclarationList() "}"))))t"},
      // The first rule only; the rest is left over without a diagnostic.
      {"a{} b{}",
       R"t(Root(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a"))))) "{" DeclarationList() "}") " " BogusRecovery("b" "{" "}")))t",
       "", D::Css, E::Rule},
      {"x", R"t(Root(BogusSimpleBlock() BogusRecovery("x")))t", "expected simple block@0..1#5;",
       D::Css, E::SimpleBlock},
      {"", "Root(BogusSimpleBlock())", "expected simple block@0..0#5;", D::Css, E::SimpleBlock},
      {"a{} }",
       R"t(Root(RuleList(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a"))))) "{" DeclarationList() "}") " ") BogusRecovery("}")))t",
       "", D::Css, E::RuleList},
      {"a: b; c: d",
       R"t(Root(DeclarationList(Declaration(PropertyName("a") ":" Value(" " IdentifierValue("b")) ";") " " Declaration(PropertyName("c") ":" Value(" " IdentifierValue("d"))))))t",
       "", D::Css, E::DeclarationList},
      {"a, b", R"t(Root(Value(ValueList(IdentifierValue("a") "," " " IdentifierValue("b")))))t", "",
       D::Css, E::Value},
      {"a, (b)",
       R"t(Root(CommaSeparatedComponentValueList(ComponentValue(IdentifierValue("a")) "," " " ComponentValue(SimpleBlock("(" ComponentValue(IdentifierValue("b")) ")")))))t",
       "", D::Css, E::CommaSeparatedComponentValueList},
      {"@VALUE a: 1;",
       R"t(Root(Stylesheet(CssModuleExportBlock("@VALUE" " " TokenDefinition("a") ":" Value(" " "1") ";"))))t"},
  };
  for (const Case& c : cases) check(c);
}

// In a variable declaration the space after the colon stands before the Value node, while an
// ordinary declaration keeps it inside Value. Errors point at the token found where something else
// was needed: in `$x 1;` the name covers 0..2, so the missing colon is reported on the space at
// 2..3, and in `$x:;` the missing value is reported on the semicolon at 3..4. An unclosed detached
// ruleset is reported as an empty range at the end of the source, 10..10 here.
TEST(Parse, TopLevelVariablesPerDialect) {
  const Case cases[] = {
      {"$x: 1;",
       R"t(Root(Stylesheet(ScssVariableDeclaration("$x" ":" " " Value(NumberValue("1")) ";"))))t",
       "", D::Scss},
      {"@x: 1;",
       R"t(Root(Stylesheet(LessVariableDeclaration("@x" ":" " " Value(NumberValue("1")) ";"))))t",
       "", D::Less},
      // White space before the colon is fine.
      {"$x : 1;",
       R"t(Root(Stylesheet(ScssVariableDeclaration("$x" " " ":" " " Value(NumberValue("1")) ";"))))t",
       "", D::Scss},
      {"$x 1;", R"t(Root(Stylesheet(BogusScssVariable("$x" BogusRecovery(" " "1") ";"))))t",
       "expected variable declaration colon@2..3#2;", D::Scss},
      {"$x:;", R"t(Root(Stylesheet(ScssVariableDeclaration("$x" ":" Value(BogusValue()) ";"))))t",
       "expected variable value@3..4#5;", D::Scss},
      {"@d: { color: red }",
       R"t(Root(Stylesheet(LessVariableDeclaration("@d" ":" " " LessDetachedRulesetNode("{" DeclarationList(" " Declaration(PropertyName("color") ":" Value(" " IdentifierValue("red") " "))) "}")))))t",
       "", D::Less},
      {"@d: { a: b",
       R"t(Root(Stylesheet(LessVariableDeclaration("@d" ":" " " BogusLessDetachedRuleset("{" DeclarationList(" " Declaration(PropertyName("a") ":" Value(" " IdentifierValue("b")))))))))t",
       "unterminated Less detached ruleset@10..10#2;", D::Less},
  };
  for (const Case& c : cases) check(c);
}

// Some raw strings below run over several lines because the trees hold newline and indentation
// tokens. The continuation lines are part of the expected text, so indenting them to match the
// code would break the comparison. In the last row `b` sets an indentation of 4 and `c` stands at
// 2, which matches neither that nor the top level; the empty range 10..10 is the offset of `c`,
// which is then parsed as a rule without a body.
TEST(Parse, RulesAndBodies) {
  const Case cases[] = {
      {"a b;",
       R"t(Root(Stylesheet(BogusRule(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a")) Combinator(" ") CompoundSelector(TypeSelector("b"))))) ";"))))t",
       "expected declaration block after selector@0..4#2;"},
      {"a {",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a")) " "))) "{" BogusDeclarationList() BogusTrivia()))))t",
       "unterminated declaration block@3..3#2;"},
      {":export { a: b }",
       R"t(Root(Stylesheet(CssModuleExportBlock(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" "export")) " "))) "{" DeclarationList(" " Declaration(PropertyName("a") ":" Value(" " IdentifierValue("b") " "))) "}"))))t"},
      // The block words are compared exactly, and a block needs a body.
      {":EXPORT {}",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" "EXPORT")) " "))) "{" DeclarationList() "}"))))t"},
      {":export;",
       R"t(Root(Stylesheet(BogusRule(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" "export"))))) ";"))))t",
       "expected declaration block after selector@0..8#2;"},
      {":import(x) {}",
       R"t(Root(Stylesheet(CssModuleImportBlock(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" "import" "(" PseudoSelectorArgument("x") ")")) " "))) "{" DeclarationList() "}"))))t",
       "expected ICSS import source@0..1#5;"},
      {":import('./a.css') {}",
       R"t(Root(Stylesheet(CssModuleImportBlock(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" "import" "(" PseudoSelectorArgument("'./a.css'") ")")) " "))) "{" DeclarationList() "}"))))t"},
      {"a\n  b: c\nd\n  e: f",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a")) "
  "))) SassIndentedBlock("" DeclarationList(Declaration(PropertyName("b") ":" Value(" " IdentifierValue("c")) "") "
") "")) Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("d")) "
  "))) SassIndentedBlock("" DeclarationList(Declaration(PropertyName("e") ":" Value(" " IdentifierValue("f")))) "")))))t",
       "", D::Sass},
      {"a\n    b\n  c",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a")) "
    "))) SassIndentedBlock("" DeclarationList(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("b"))))) "") "
  ") "")) Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("c"))))))) BogusSassIndentation()))t",
       "inconsistent Sass indentation@10..10#2;", D::Sass},
  };
  for (const Case& c : cases) check(c);
}

// These rows fix what ends an item and which gaps are tolerated. In `.a{color: red background:
// blue}` the missing semicolon is reported on the next property name, 14..24, not on the gap
// before it. An empty value is accepted after `--x:` but reported after `color:`, where the `;` at
// 15..16 stands in place of a value. In `--x: ( a ; b )` the semicolon at 9..10 ends the
// declaration although the parenthesis is still open, so `b )` is left over for BogusRecovery.
TEST(Parse, DeclarationListItems) {
  const Case cases[] = {
      // Nested rules, whatever their selector starts with. A name, a colon
      // and white space or the brace start a declaration (CSS) or a nested
      // property (SCSS); a name and a colon that anything else follows start
      // a selector.
      {".a{.b{} &:hover{} span{} > .c{} + d{} ~ e{} *{} a:b{} c: {}}",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "a"))))) "{" DeclarationList(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "b"))))) "{" DeclarationList() "}") " " Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(NestingSelectorNode("&") PseudoClassSelector(":" "hover"))))) "{" DeclarationList() "}") " " Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("span"))))) "{" DeclarationList() "}") " " Rule(SelectorList(Selector(ComplexSelector(Combinator(">") " " CompoundSelector(ClassSelector("." "c"))))) "{" DeclarationList() "}") " " Rule(SelectorList(Selector(ComplexSelector(Combinator("+") " " CompoundSelector(TypeSelector("d"))))) "{" DeclarationList() "}") " " Rule(SelectorList(Selector(ComplexSelector(Combinator("~") " " CompoundSelector(TypeSelector("e"))))) "{" DeclarationList() "}") " " Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(UniversalSelector("*"))))) "{" DeclarationList() "}") " " Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a") PseudoClassSelector(":" "b"))))) "{" DeclarationList() "}") " " Declaration(PropertyName("c") ":" Value(" " SimpleBlock("{" "}")))) "}"))))t"},
      {".a{ a:hover { x: y } font: { family: f; } }",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "a"))))) "{" DeclarationList(" " Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a") PseudoClassSelector(":" "hover")) " "))) "{" DeclarationList(" " Declaration(PropertyName("x") ":" Value(" " IdentifierValue("y") " "))) "}") " " ScssNestedProperty(PropertyName("font") ":" Value(" ") "{" DeclarationList(" " Declaration(PropertyName("family") ":" Value(" " IdentifierValue("f")) ";") " ") "}") " ") "}"))))t",
       "", D::Scss},
      {".a{ span { x: y } }",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "a"))))) "{" DeclarationList(" " Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("span")) " "))) "{" DeclarationList(" " Declaration(PropertyName("x") ":" Value(" " IdentifierValue("y") " "))) "}") " ") "}"))))t",
       "", D::Scss},
      // The stray brace is an item of its own; the list is bogus because the
      // outer brace has no match once braces are counted.
      {".a{ { b: c }",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "a"))))) "{" BogusDeclarationList(" " BogusDeclaration("{") " " Declaration(PropertyName("b") ":" Value(" " IdentifierValue("c") " "))) "}"))))t",
       "expected declaration colon@4..5#2;"},
      {".a{color: red background: blue}",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "a"))))) "{" DeclarationList(Declaration(PropertyName("color") ":" Value(" " IdentifierValue("red") " ")) Declaration(PropertyName("background") ":" Value(" " IdentifierValue("blue")))) "}"))))t",
       "expected semicolon between declarations@14..24#2;"},
      {".a{--x:; color:;}",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "a"))))) "{" DeclarationList(Declaration(PropertyName("--x") ":" Value(CustomPropertyValue(ComponentValueList())) ";") " " Declaration(PropertyName("color") ":" Value(BogusValue()) ";")) "}"))))t",
       "expected declaration value@15..16#5;"},
      {".a{:x;}",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "a"))))) "{" DeclarationList(Declaration(BogusPropertyName() ":" Value(IdentifierValue("x")) ";")) "}"))))t",
       "expected declaration property name@3..4#2;"},
      {"--x: ( a ; b )",
       R"t(Root(Declaration(PropertyName("--x") ":" Value(CustomPropertyValue(ComponentValueList(" " ComponentValue(BogusSimpleBlock("(" " " ComponentValue(IdentifierValue("a")) " "))))) ";") " " BogusRecovery("b" " " ")")))t",
       "unterminated simple block@9..10#2;", D::Css, E::Declaration},
  };
  for (const Case& c : cases) check(c);
}

// A declaration whose semicolon is missing ends where a name and its colon
// follow a whole item, and what its value is made of (a list or not) is
// decided by what stands before that name alone.
TEST(Parse, DeclarationsWithoutSemicolonsEndWhereTheNextOneStarts) {
  // The diagnostic marks the name that starts the next declaration: `b:c b:c b:c` has its second
  // and third names at 4..5 and 8..9, hence two entries. In `b: c, d: e` the list is cut right
  // after its comma, which makes it a BogusValueList. In `b: c + d: e` the `d` completes the
  // addition and cannot start a declaration, so its colon at 8..9 becomes a BogusValue and `e`
  // still belongs to `b`.
  const Case cases[] = {
      {"b:c b:c b:c",
       R"t(Root(DeclarationList(Declaration(PropertyName("b") ":" Value(IdentifierValue("c") " ")) Declaration(PropertyName("b") ":" Value(IdentifierValue("c") " ")) Declaration(PropertyName("b") ":" Value(IdentifierValue("c"))))))t",
       "expected semicolon between declarations@4..5#2;expected semicolon between "
       "declarations@8..9#2;",
       D::Css, E::DeclarationList},
      // The comma after the next name is that declaration's.
      {"b: c d: e, f",
       R"t(Root(DeclarationList(Declaration(PropertyName("b") ":" Value(" " IdentifierValue("c") " ")) Declaration(PropertyName("d") ":" Value(ValueList(" " IdentifierValue("e") "," " " IdentifierValue("f")))))))t",
       "expected semicolon between declarations@5..6#2;", D::Less, E::DeclarationList},
      {"b: c, d: e",
       R"t(Root(DeclarationList(Declaration(PropertyName("b") ":" Value(BogusValueList(" " IdentifierValue("c") "," " "))) Declaration(PropertyName("d") ":" Value(" " IdentifierValue("e"))))))t",
       "expected semicolon between declarations@6..7#2;", D::Css, E::DeclarationList},
      {"b: c d e: f",
       R"t(Root(DeclarationList(Declaration(PropertyName("b") ":" Value(" " IdentifierValue("c") " " IdentifierValue("d") " ")) Declaration(PropertyName("e") ":" Value(" " IdentifierValue("f"))))))t",
       "expected semicolon between declarations@7..8#2;", D::Scss, E::DeclarationList},
      // The operand of an operator and the colons of a block are the value's.
      {"b: c + d: e",
       R"t(Root(DeclarationList(Declaration(PropertyName("b") ":" Value(" " BinaryExpression(IdentifierValue("c") " " "+" " " IdentifierValue("d")) BogusValue(":") " " IdentifierValue("e"))))))t",
       "expected value@8..9#5;", D::Css, E::DeclarationList},
      {"b: x {c: d} e: f",
       R"t(Root(DeclarationList(Declaration(PropertyName("b") ":" Value(" " IdentifierValue("x") " " SimpleBlock("{" ComponentValue(IdentifierValue("c")) ComponentValue(":") " " ComponentValue(IdentifierValue("d")) "}") " ")) Declaration(PropertyName("e") ":" Value(" " IdentifierValue("f"))))))t",
       "expected semicolon between declarations@12..13#2;", D::Css, E::DeclarationList},
  };
  for (const Case& c : cases) check(c);
}

// The kinds of the items of the declaration list of the first rule, or of
// its indented block, space-separated.
std::string first_rule_item_kinds(const ParseResult& result) {
  // Steps from the root to the style sheet and from there to its first item, so the source has to
  // begin with the rule under test. `children()` yields nodes and passes over tokens: an indented
  // block is dumped with an empty token first, yet its child 0 is the declaration list.
  const green_tree::SyntaxNode rule = result.syntax()->root().children().at(0).children().at(0);
  std::string out;
  for (const green_tree::SyntaxNode& body : rule.children()) {
    const green_tree::SyntaxNode* list = &body;
    // Declared outside the branch because `list` may point into it until the end of the iteration.
    // It holds the child node by value, so the pointer does not depend on how long the result of
    // `children()` lives.
    std::optional<green_tree::SyntaxNode> inner;
    if (zavel_syntax::from_raw(body.kind()) == K::SassIndentedBlock) {
      inner = body.children().at(0);
      list = &*inner;
    }
    // Passes over the selector list and whatever else the rule holds. A BogusDeclarationList is
    // passed over as well, so a rule with an unterminated body gives an empty string, not the
    // kinds of its items.
    if (zavel_syntax::from_raw(list->kind()) != K::DeclarationList) continue;
    for (const green_tree::SyntaxNode& item : list->children()) {
      if (!out.empty()) out += ' ';
      out += zavel_syntax::kind_name(zavel_syntax::from_raw(item.kind()));
    }
  }
  return out;
}

// A name and a colon: a declaration, a nested property or a selector, by what
// follows the colon and whether a body comes.
TEST(Parse, NamedDeclarationListItems) {
  // The same text can change kind with the dialect: `font: {}` is a Declaration whose value is a
  // block in CSS, but a ScssNestedProperty in SCSS. A tight `a:hover{}` is a Rule in each row that
  // has it, while `c:d` without a body stays a Declaration. The kinds are listed in source order,
  // one for each item, so when a row is extended both strings have to grow together.
  const Case cases[] = {
      {"x{a:hover{} a: b; c:d; font: {}; *:focus{} *zoom: 1; --v:{}}",
       "Rule Declaration Declaration Declaration Rule Declaration Declaration"},
      {"x{a:hover{} font: bold {} font: {} font:{} c: d; --v: {} #{$p}: {} #{$s}{} a{}}",
       "Rule ScssNestedProperty ScssNestedProperty ScssNestedProperty Declaration "
       "ScssNestedProperty ScssNestedProperty Rule Rule",
       "", D::Scss},
      {"x{a:hover{} a&:focus{} c:d; @{p}: e; @{s}{} font: bold;}",
       "Rule Rule Declaration Declaration Rule Declaration", "", D::Less},
      {"x\n  a:hover\n    b: c\n  font:\n    family: f\n  font: bold\n    family: f\n  c: d\n",
       "Rule ScssNestedProperty ScssNestedProperty Declaration", "", D::Sass},
  };
  for (const Case& c : cases) {
    // The last argument replaces the full dump with the kinds from `first_rule_item_kinds`, which
    // is why `c.tree` holds kind names here. Diagnostics are still compared, and no row lists one,
    // so these sources must parse without a report.
    zavel_parser::testing::check_parse(c.source, c.dialect, c.entry, c.tree, c.diagnostics,
                                       first_rule_item_kinds);
  }
}

// Problems found in a composes declaration do not change its kind: it stays a
// CssModuleComposesDeclaration, and only a missing target turns into a BogusComposesTarget. A
// second from clause is gathered into the same CssModuleFromClause node as the first and reported
// on the space after the colon, 12..13. The scope error covers the property name, 15..23 in the
// `:global` row, and the declaration is parsed in full all the same.
TEST(Parse, Composes) {
  const Case cases[] = {
      {".a{composes: from 'x'}",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "a"))))) "{" DeclarationList(CssModuleComposesDeclaration(PropertyName("composes") ":" Value(" " BogusComposesTarget() CssModuleFromClause("from" " " "'x'")))) "}"))))t",
       "expected composes target before from clause@13..17#2;"},
      {".a{composes: a from 'x' from 'y'}",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "a"))))) "{" DeclarationList(CssModuleComposesDeclaration(PropertyName("composes") ":" Value(" " CssModuleComposesTarget("a") " " CssModuleFromClause("from" " " "'x'" " " "from" " " "'y'")))) "}"))))t",
       "multiple composes from clauses are not allowed@12..13#2;"},
      {".a{composes:;}",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "a"))))) "{" DeclarationList(CssModuleComposesDeclaration(PropertyName("composes") ":" Value(BogusComposesTarget()) ";")) "}"))))t",
       "expected composes target@12..13#2;"},
      {":global { .x { composes: y; } }",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" CssModuleGlobalBlock("global"))) " "))) "{" DeclarationList(" " Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "x")) " "))) "{" DeclarationList(" " CssModuleComposesDeclaration(PropertyName("composes") ":" Value(" " CssModuleComposesTarget("y")) ";") " ") "}") " ") "}"))))t",
       "composes is not allowed inside :global scope@15..23#2;"},
      // The outermost marker decides.
      {":local { :global .x { composes: y; } }",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" CssModuleLocalBlock("local"))) " "))) "{" DeclarationList(" " Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" CssModuleGlobalBlock("global"))) Combinator(" ") CompoundSelector(ClassSelector("." "x")) " "))) "{" DeclarationList(" " CssModuleComposesDeclaration(PropertyName("composes") ":" Value(" " CssModuleComposesTarget("y")) ";") " ") "}") " ") "}"))))t"},
      // Without a marker, the innermost header counts when it is global only.
      {":global(.a) { composes: y; }",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" CssModuleGlobalBlock("global" "(" PseudoSelectorArgument(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "a")))))) ")"))) " "))) "{" DeclarationList(" " CssModuleComposesDeclaration(PropertyName("composes") ":" Value(" " CssModuleComposesTarget("y")) ";") " ") "}"))))t",
       "composes is not allowed inside :global scope@14..22#2;"},
  };
  for (const Case& c : cases) check(c);
}

// The blocks around a composes declaration are followed from one composes
// declaration to the next, across closed blocks and nested ones, including
// an indented Sass body.
TEST(Parse, ComposesScopesAcrossDeclarations) {
  // Each source mixes flagged and accepted declarations, so a scope that is left too early or too
  // late changes the result. In the first one `x` is flagged and `y` is not, because the `:global
  // .a` block has closed. `z` and `w` are both flagged, because the surrounding `:global` block
  // stays open between them, and `v` is accepted again. In the second, `z` is accepted inside
  // `:global(.b)` because its own header `.c` is the innermost one.
  const struct {
    std::string_view source;
    D dialect;
    // Listed in source order, since the offsets are compared as sequences. Each text must occur
    // once in its source, which is why the composed names differ within a row.
    std::vector<std::string_view> flagged;  // the composes declarations in :global scope
  } cases[] = {
      {":global .a { composes: x; }\n.b { composes: y; }\n"
       ":global { .c { composes: z; } .d { composes: w; } }\n.e { composes: v; }",
       D::Css,
       {"composes: x", "composes: z", "composes: w"}},
      {":local { .a { composes: x; } }\n:global(.b) { composes: y; .c { composes: z; } }",
       D::Css,
       {"composes: y"}},
      {":global .a\n  composes: x\n.b\n  composes: y\n", D::Sass, {"composes: x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const ParseResult result = zavel_parser::parse::parse(c.source, c.dialect);
    std::vector<uint32_t> starts;
    // The sources are otherwise well formed, so a diagnostic with another message is a failure of
    // its own. The start offset identifies the declaration, because the range begins at the
    // property name.
    for (const SyntaxDiagnostic& diagnostic : result.diagnostics) {
      EXPECT_EQ(diagnostic.message, "composes is not allowed inside :global scope");
      starts.push_back(diagnostic.range.start);
    }
    std::vector<uint32_t> expected;
    for (const std::string_view declaration : c.flagged) {
      // `find` gives the first occurrence, which is where the diagnostic has to start: 13 for
      // `composes: x` in the first source, right after `:global .a { `.
      expected.push_back(static_cast<uint32_t>(c.source.find(declaration)));
    }
    EXPECT_EQ(starts, expected);
  }
}

// The head of a mixin is kept as a flat run of tokens, even inside SelectorList, so parameters,
// defaults and separators have no nodes of their own. The same holds for call arguments, including
// the braces of a detached ruleset. In `a{.m(1; b: c;} d{}` the arguments never close, so they
// stop at the `}` at 13..14 that ends the block, and `d{}` is still read as a separate rule. A
// guard without parentheses is reported over its whole extent, trailing space included: 5..18 in
// `.m() when default { }`.
TEST(Parse, LessMixins) {
  const Case cases[] = {
      {".m(@a) when (@a > 0) { }",
       R"t(Root(Stylesheet(LessMixinDeclaration(SelectorList("." "m" "(" "@a" ")" " " LessMixinGuard("when" LessCondition(" " ParenthesizedExpression("(" BinaryExpression(LessVariableReference("@a") " " ">" " " NumberValue("0")) ")") " "))) "{" DeclarationList(" ") "}"))))t",
       "", D::Less},
      {".m() when default { }",
       R"t(Root(Stylesheet(LessMixinDeclaration(SelectorList("." "m" "(" ")" " " BogusLessGuard("when" LessCondition(" " IdentifierValue("default") " "))) "{" DeclarationList(" ") "}"))))t",
       "expected parenthesized Less guard condition@5..18#2;", D::Less},
      // A `;` inside the parentheses separates parameters and arguments.
      {".m(@a; @b: 2) { }",
       R"t(Root(Stylesheet(LessMixinDeclaration(SelectorList("." "m" "(" "@a" ";" " " "@b" ":" " " "2" ")" " ") "{" DeclarationList(" ") "}"))))t",
       "", D::Less},
      {"a{.m(1; 2)}",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a"))))) "{" DeclarationList(LessMixinCall("." "m" "(" "1" ";" " " "2" ")")) "}"))))t",
       "", D::Less},
      // A detached ruleset passed as an argument keeps its braces.
      {"a{.m({b: c;});}",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a"))))) "{" DeclarationList(LessMixinCall("." "m" "(" "{" "b" ":" " " "c" ";" "}" ")" ";")) "}"))))t",
       "", D::Less},
      // Calls stand at top level and in group rules too, with or without
      // arguments, namespaced, or naming a detached ruleset.
      {".m();", R"t(Root(Stylesheet(LessMixinCall("." "m" "(" ")" ";"))))t", "", D::Less},
      {".m;", R"t(Root(Stylesheet(LessMixinCall("." "m" ";"))))t", "", D::Less},
      {"@media print{.m();}",
       R"t(Root(Stylesheet(AtRule(MediaRule("@media" MediaQueryList(MediaQuery(" " "print")) "{" RuleList(LessMixinCall("." "m" "(" ")" ";")) "}")))))t",
       "", D::Less},
      {"#ns.m() !important;",
       R"t(Root(Stylesheet(LessNamespaceAccess("#ns" LessMixinCall("." "m" "(" ")" " " "!important" ";")))))t",
       "", D::Less},
      {"@d();", R"t(Root(Stylesheet(LessMixinCall("@d" "(" ")" ";"))))t", "", D::Less},
      {".a{ .m(); #ns > .m(); .n() !important; #ns.o; @d(); }",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "a"))))) "{" DeclarationList(" " LessMixinCall("." "m" "(" ")" ";") " " LessNamespaceAccess("#ns" " " ">" " " LessMixinCall("." "m" "(" ")" ";")) " " LessMixinCall("." "n" "(" ")" " " "!important" ";") " " LessNamespaceAccess("#ns" LessMixinCall("." "o" ";")) " " LessMixinCall("@d" "(" ")" ";") " ") "}"))))t",
       "", D::Less},
      // Variables of group rules at top level.
      {"@media print{@x: 1;}",
       R"t(Root(Stylesheet(AtRule(MediaRule("@media" MediaQueryList(MediaQuery(" " "print")) "{" RuleList(LessVariableDeclaration("@x" ":" " " Value(NumberValue("1")) ";")) "}")))))t",
       "", D::Less},
      // Something after the arguments that a call cannot hold.
      {".m() x;", R"t(Root(Stylesheet(BogusLessMixin("." "m" "(" ")" " " "x" ";"))))t",
       "expected Less mixin block@6..7#2;", D::Less},
      // Arguments never closed run to the end of the enclosing block.
      {"a{.m(1; b: c;} d{}",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a"))))) "{" DeclarationList(LessMixinCall("." "m" "(" "1" ";" " " "b" ":" " " "c" ";")) "}") " " Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("d"))))) "{" DeclarationList() "}"))))t",
       "unterminated Less mixin arguments@13..14#2;", D::Less},
  };
  for (const Case& c : cases) check(c);
}

// Nesting of BinaryExpression shows the precedence. `(@a =< 1), not (@b >= 2) and (@c = d)` groups
// as the first condition, the comma, then `and` over the negated second and the third, so `not`
// takes just the parentheses after it. Two-character comparisons stay two tokens in one
// expression, as in `"=" "<"`. A missing operand, as in `(= 1)`, leaves a BogusValue inside an
// ordinary LessMixinGuard, whereas an empty condition makes the guard itself a BogusLessGuard.
TEST(Parse, LessGuards) {
  const Case cases[] = {
      // `=<` and `>=` are one comparison each; `,` is a looser `or` than `and`.
      {".m() when (@a =< 1), not (@b >= 2) and (@c = d) { }",
       R"t(Root(Stylesheet(LessMixinDeclaration(SelectorList("." "m" "(" ")" " " LessMixinGuard("when" LessCondition(" " BinaryExpression(ParenthesizedExpression("(" BinaryExpression(LessVariableReference("@a") " " "=" "<" " " NumberValue("1")) ")") "," " " BinaryExpression(UnaryExpression("not" " " ParenthesizedExpression("(" BinaryExpression(LessVariableReference("@b") " " ">" "=" " " NumberValue("2")) ")")) " " "and" " " ParenthesizedExpression("(" BinaryExpression(LessVariableReference("@c") " " "=" " " IdentifierValue("d")) ")") " "))))) "{" DeclarationList(" ") "}"))))t",
       "", D::Less},
      // Arithmetic binds tighter than the comparison.
      {".m() when (@a + 1 < (@b * 2)) { }",
       R"t(Root(Stylesheet(LessMixinDeclaration(SelectorList("." "m" "(" ")" " " LessMixinGuard("when" LessCondition(" " ParenthesizedExpression("(" BinaryExpression(BinaryExpression(LessVariableReference("@a") " " "+" " " NumberValue("1") " ") "<" " " ParenthesizedExpression("(" BinaryExpression(LessVariableReference("@b") " " "*" " " NumberValue("2")) ")")) ")") " "))) "{" DeclarationList(" ") "}"))))t",
       "", D::Less},
      // Inside a body, the `>` of a guard is no namespace path.
      {"a{.m(@i) when (@i > 1) { }}",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a"))))) "{" DeclarationList(LessMixinDeclaration(SelectorList("." "m" "(" "@i" ")" " " LessMixinGuard("when" LessCondition(" " ParenthesizedExpression("(" BinaryExpression(LessVariableReference("@i") " " ">" " " NumberValue("1")) ")") " "))) "{" DeclarationList(" ") "}")) "}"))))t",
       "", D::Less},
      // A plain rule ends its selector list with its guard.
      {".a when (@m = b) { }",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "a")) " ")) LessMixinGuard("when" LessCondition(" " ParenthesizedExpression("(" BinaryExpression(LessVariableReference("@m") " " "=" " " IdentifierValue("b")) ")") " "))) "{" DeclarationList(" ") "}"))))t",
       "", D::Less},
      {"a{& when (@a) { }}",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a"))))) "{" DeclarationList(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(NestingSelectorNode("&")) " ")) LessMixinGuard("when" LessCondition(" " ParenthesizedExpression("(" LessVariableReference("@a") ")") " "))) "{" DeclarationList(" ") "}")) "}"))))t",
       "", D::Less},
      // Elsewhere `when` names an element.
      {"a when { }",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a")) Combinator(" ") CompoundSelector(TypeSelector("when")) " "))) "{" DeclarationList(" ") "}"))))t",
       "", D::Css},
      {".m() when { }",
       R"t(Root(Stylesheet(LessMixinDeclaration(SelectorList("." "m" "(" ")" " " BogusLessGuard("when" BogusLessCondition(BogusValue()) " ")) "{" DeclarationList(" ") "}"))))t",
       "expected condition@9..10#5;", D::Less},
      {".m() when (= 1) { }",
       R"t(Root(Stylesheet(LessMixinDeclaration(SelectorList("." "m" "(" ")" " " LessMixinGuard("when" LessCondition(" " ParenthesizedExpression("(" BogusValue("=") " " NumberValue("1") ")") " "))) "{" DeclarationList(" ") "}"))))t",
       "expected value@11..12#5;", D::Less},
  };
  for (const Case& c : cases) check(c);
}

// What follows the selector decides the node: a semicolon gives a LessExtendStatement, a body
// gives a Rule that carries the LessExtendRule in its selector. The targets in the parentheses
// stay plain tokens, commas and nested parentheses included, unlike the argument of `:global(.a)`,
// which is parsed into a selector list. Several rows start from the declaration list entry point
// because there `a:extend(.b);` has to be told apart from a declaration such as `color:red;`.
TEST(Parse, LessExtendStatements) {
  const Case cases[] = {
      {"a{&:extend(.b all);}",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a"))))) "{" DeclarationList(LessExtendStatement(SelectorList(Selector(ComplexSelector(CompoundSelector(NestingSelectorNode("&") LessExtendRule(":" "extend" "(" PseudoSelectorArgument("." "b" " " "all") ")"))))) ";")) "}"))))t",
       "", D::Less},
      {".e:extend(.f all);",
       R"t(Root(Stylesheet(LessExtendStatement(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "e") LessExtendRule(":" "extend" "(" PseudoSelectorArgument("." "f" " " "all") ")"))))) ";"))))t",
       "", D::Less},
      // Several targets, each with its own groups.
      {".e:extend(.f all, .g:not(.h));",
       R"t(Root(Stylesheet(LessExtendStatement(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "e") LessExtendRule(":" "extend" "(" PseudoSelectorArgument("." "f" " " "all" "," " " "." "g" ":" "not" "(" "." "h" ")") ")"))))) ";"))))t",
       "", D::Less},
      // After a type selector, in a body; a tight declaration stays one.
      {"color:red; a:extend(.b);",
       R"t(Root(DeclarationList(Declaration(PropertyName("color") ":" Value(IdentifierValue("red")) ";") " " LessExtendStatement(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a") LessExtendRule(":" "extend" "(" PseudoSelectorArgument("." "b") ")"))))) ";"))))t",
       "", D::Less, E::DeclarationList},
      {"pre:hover:extend(div pre);",
       R"t(Root(DeclarationList(LessExtendStatement(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("pre") PseudoClassSelector(":" "hover") LessExtendRule(":" "extend" "(" PseudoSelectorArgument("div" " " "pre") ")"))))) ";"))))t",
       "", D::Less, E::DeclarationList},
      // White space after the colon makes a declaration, whose value calls
      // a function of that name.
      {"a: extend(b);",
       R"t(Root(DeclarationList(Declaration(PropertyName("a") ":" Value(" " FunctionCall("extend" "(" FunctionArguments(IdentifierValue("b")) ")")) ";"))))t",
       "", D::Less, E::DeclarationList},
      // With a body it is a rule, which may hold a guard.
      {"div pre:extend(.a) {}",
       R"t(Root(DeclarationList(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("div")) Combinator(" ") CompoundSelector(TypeSelector("pre") LessExtendRule(":" "extend" "(" PseudoSelectorArgument("." "a") ")")) " "))) "{" DeclarationList() "}"))))t",
       "", D::Less, E::DeclarationList},
      {".x:extend(.y) when (@m) { }",
       R"t(Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "x") LessExtendRule(":" "extend" "(" PseudoSelectorArgument("." "y") ")")) " ")) LessMixinGuard("when" LessCondition(" " ParenthesizedExpression("(" LessVariableReference("@m") ")") " "))) "{" DeclarationList(" ") "}"))))t",
       "", D::Less},
  };
  for (const Case& c : cases) check(c);
}

// The from clause makes a `@value` rule an import: `@value a from;` is still a
// CssModuleImportBlock although its source is missing, while `@VALUE a: 1;` in the EntryPoints
// table is an export. The word `as` is dumped as a TokenDefinition just like the names around it.
// When `from` comes first it starts the clause and is not taken as a name, so the rule has no
// name, becomes a BogusCssModuleBlock and is reported on the space at 6..7.
TEST(Parse, CssModuleValueRules) {
  const Case cases[] = {
      {"@value a, b as c from './x.css';",
       R"t(Root(Stylesheet(CssModuleImportBlock("@value" " " TokenDefinition("a") "," " " TokenDefinition("b") " " TokenDefinition("as") " " TokenDefinition("c") " " CssModuleFromClause("from" " " "'./x.css'") ";"))))t"},
      {"@value a from;",
       R"t(Root(Stylesheet(CssModuleImportBlock("@value" " " TokenDefinition("a") " " BogusFromClause("from") ";"))))t",
       "expected CSS Modules from-clause source@13..14#2;"},
      {"@value from 'x';",
       R"t(Root(Stylesheet(BogusCssModuleBlock("@value" " " CssModuleFromClause("from" " " "'x'") ";"))))t",
       "expected CSS Modules @value name@6..7#2;"},
  };
  for (const Case& c : cases) check(c);
}

// -- Parser invariants --------------------------------------------------------

std::string read_fixture(std::string_view name) {
  // Binary mode keeps the bytes as they are on disk. With newline translation the text could
  // differ between platforms, and with it the offsets. The path is built from ZAVEL_SOURCE_DIR, so
  // the working directory of the test does not matter.
  std::ifstream in(std::string(ZAVEL_SOURCE_DIR) + "/bench/fixtures/" + std::string(name),
                   std::ios::binary);
  std::stringstream text;
  // A file that cannot be opened adds nothing here and the function returns an empty string
  // instead of failing. A caller that needs the content has to check for that, as
  // LargeStyleSheetsParseLosslessly does.
  text << in.rdbuf();
  return text.str();
}

// Checks that the tree reproduces the source and that the token views cover it without gap or
// overlap. The ASSERT macros return from this helper alone, so a caller's loop goes on with its
// next input after a failure. The source must not start with a byte order mark, because the views
// would then begin at offset 3 and not at 0.
void expect_lossless(std::string_view source, D dialect, E entry) {
  const ParseResult result = zavel_parser::parse::parse_entry_point(source, dialect, entry);
  ASSERT_EQ(result.syntax()->root().text(), source);
  const auto& views = result.token_views();
  ASSERT_EQ(views.size(), result.token_count);
  // `offset` is where the next view has to start. For `a{}` the views 0..1, 1..2 and 2..3 move it
  // to 3, the size of the source. A view of zero length leaves it where it is and is accepted. The
  // comparison after the loop catches a missing tail, which the comparisons inside it cannot see.
  uint32_t offset = 0;
  for (const auto& view : views) {
    ASSERT_EQ(view.start, offset);
    offset = view.end;
  }
  ASSERT_EQ(offset, source.size());
}

// Syntax errors are expected throughout and diagnostics are not looked at; what counts is that no
// byte is lost. The fixed sources leave strings, urls, groups, guards and interpolations open, and
// each runs in four dialects and through ten entry points, mostly ones it was not written for.
TEST(ParseInvariants, EveryEntryPointKeepsEveryByte) {
  std::vector<std::string> sources = {
      "a{}",
      "}}}{{{",
      ".a{b:c;d:e}",
      "@media x{.a{b:c}}",
      "$a: (1, 2",
      "@x: @{y}",
      "#{a}: b",
      ".m() when (x) { }",
      "a\n  b: c\n    d\n e",
      "url(x",
      "'unterminated",
      "@value a: b from c;",
      ":import(x) { y: z }",
      "composes: a from b",
      "{[(",
      ")]}",
      "!;!",
      ".m(1; {2}",
      "a{.m(;} b{&:extend(",
      "a when (= <) {#n > .m(1) when",
      "@d(",
  };
  // The fixed seed makes each run use the same texts, so a failure can be repeated. The standard
  // fixes the output of `std::mt19937` for a given seed, and taking the remainder directly keeps
  // the texts equal across standard libraries, which the distribution classes would not promise.
  std::mt19937 random(7);
  // Heavy on characters that open, close or separate something, with few letters, so short texts
  // reach the recovery paths often. The quotes, the backslash, and `/` together with `*` also
  // allow unterminated strings, escapes and comments to appear.
  const std::string alphabet = "ab-_.:;,{}()[]#$@%&!*+>~/\\'\" \n\t01";
  for (int i = 0; i < 300; ++i) {
    std::string text;
    // Lengths run from 0 to 39, so the empty source can occur too.
    const int length = static_cast<int>(random() % 40);
    for (int j = 0; j < length; ++j) text.push_back(alphabet[random() % alphabet.size()]);
    sources.push_back(text);
  }
  for (const std::string& source : sources) {
    for (D dialect : {D::Css, D::Scss, D::Sass, D::Less}) {
      // Casts the numbers 0 to 9 to ParseEntryPoint. The bound is written by hand: an entry point
      // with a higher value is not tried until the bound is raised.
      for (int entry = 0; entry <= 9; ++entry) {
        SCOPED_TRACE(testing::Message() << zavel_syntax::dialect_name(dialect) << " entry " << entry
                                        << ": " << source);
        expect_lossless(source, dialect, static_cast<E>(entry));
      }
    }
  }
}

// Runs the same byte-for-byte check on whole style sheets, through the style sheet entry point
// only and each in its own dialect.
TEST(ParseInvariants, LargeStyleSheetsParseLosslessly) {
  const std::pair<std::string_view, D> fixtures[] = {
      {"app.css", D::Css}, {"app.scss", D::Scss}, {"app.less", D::Less}};
  for (auto [name, dialect] : fixtures) {
    SCOPED_TRACE(name);
    const std::string source = read_fixture(name);
    // An unreadable fixture comes back as an empty string, and parsing that would prove nothing
    // about large inputs. Stopping here reports the missing file.
    ASSERT_FALSE(source.empty());
    expect_lossless(source, dialect, E::Stylesheet);
  }
}

// The fact collectors take their token views from the lexer rather than from
// a walk over the tree; that is only sound while the tree holds every lexer
// token unchanged and in order, recovery and the nesting limit included. A
// sheet tokenized ahead of its parse, or parsed expecting a token count too
// small, right or too large, gives the same tree as a plain parse.
TEST(ParseInvariants, LexerTokenViewsEqualTheTreeWalk) {
  // The hand-written sources cover a byte order mark, Sass indentation, Less escapes and
  // interpolation, and groups closed in the wrong order. The byte order mark belongs in this test
  // because both sides are compared with each other and not with offsets counted from 0.
  std::vector<std::pair<std::string, D>> sources = {
      {"\xEF\xBB\xBF.a{b:c}", D::Css},
      {"a\n  b: c\n    d\n e", D::Sass},
      {"@x: @{y}; .m() when (x) { ~\"a\" }", D::Less},
      {"$a: (1, 2; #{a}: b", D::Scss},
      {"{[(}]) 'x\n url(a b", D::Css},
  };
  // Each repetition opens a brace and a parenthesis and closes neither, which leaves 4000 open
  // groups. That is how recovery at the nesting limit gets into the comparison.
  std::string deep;
  for (int i = 0; i < 2'000; ++i) deep += "a{b:(";
  sources.emplace_back(deep, D::Scss);
  for (auto [name, dialect] : {std::pair{"app.css", D::Css}, std::pair{"app.scss", D::Scss},
                               std::pair{"app.less", D::Less}}) {
    sources.emplace_back(read_fixture(name), dialect);
  }
  std::mt19937 random(11);
  const std::string alphabet = "ab-_.:;,{}()[]#$@%&!*+>~/\\'\" \n\t01";
  for (int i = 0; i < 200; ++i) {
    std::string text;
    const int length = static_cast<int>(random() % 60);
    for (int j = 0; j < length; ++j) text.push_back(alphabet[random() % alphabet.size()]);
    // The remainder selects one of the dialect values 0 to 3, so a text is tried in a single
    // dialect. Both the text and the dialect come from the same generator, and adding a draw
    // before this point changes the sources that follow.
    sources.emplace_back(text, static_cast<D>(random() % 4));
  }
  for (const auto& [source, dialect] : sources) {
    // Shows at most 80 bytes of the source, since the fixtures and the nested text would flood a
    // failure message. `substr` shortens the count itself when the source is smaller.
    SCOPED_TRACE(testing::Message()
                 << zavel_syntax::dialect_name(dialect) << ": " << source.substr(0, 80));
    // `from_tree` is the reference for the comparisons below. The first parse is compared by its
    // token views, the pre-tokenized one by tree and diagnostics. Trees of separate results are
    // compared through their dumps, which show kinds, nesting and token texts.
    const ParseResult from_lexer = zavel_parser::parse::parse_with_token_views(source, dialect);
    const ParseResult from_tree = zavel_parser::parse::parse(source, dialect);
    EXPECT_EQ(from_lexer.token_views(), from_tree.token_views());
    const ParseResult from_tokens = zavel_parser::parse::parse_tokenized_style_sheet(
        source, dialect, zavel_parser::parse::tokenize_style_sheet(source, dialect));
    EXPECT_EQ(zavel_parser::testing::tree_text(from_tokens),
              zavel_parser::testing::tree_text(from_tree));
    EXPECT_EQ(diagnostics_text(from_tokens), diagnostics_text(from_tree));
    const std::size_t token_count = from_tree.token_count;
    // The expected count may affect how a parse prepares but not what it yields. For a source of 3
    // tokens the values are 1, 3 and 11; the added 5 keeps the last one too large even when the
    // token count is 0.
    for (const std::size_t expected : {std::size_t{1}, token_count, 2 * token_count + 5}) {
      const ParseResult expecting =
          zavel_parser::parse::parse_expecting_tokens(source, dialect, expected);
      EXPECT_EQ(zavel_parser::testing::tree_text(expecting),
                zavel_parser::testing::tree_text(from_tree));
      EXPECT_EQ(diagnostics_text(expecting), diagnostics_text(from_tree));
    }
  }
}

// Recursion that followed the input for 100 000 levels could exhaust the stack, so a construct the
// parser recurses on has to stop with "nesting too deep". The table also lists constructs that
// must not report it, where the same unit is handled without a level per repetition. The dialect
// matters: `#{` in a value reaches the limit in CSS but not in SCSS, and `{` in a custom property
// does the same.
TEST(ParseInvariants, DeepNestingStopsAtTheLimit) {
  struct Nesting {
    std::string_view prefix;
    std::string_view unit;  // repeated 100 000 times
    D dialect;
    // Both values are requirements. With false, a report of the limit fails the test, so a grammar
    // change that starts to recurse on such a unit is noticed.
    bool reaches_limit;  // whether the grammar recurses on it
  };
  const Nesting cases[] = {
      {"", "a{", D::Css, true},
      {"", "a{", D::Scss, true},
      {"a{b:", "(", D::Css, true},
      {"a{b:", "[", D::Less, true},
      {"a{--x:", "{", D::Css, true},
      {"a{b: ", "#{", D::Css, true},
      {"a{", ":is(", D::Scss, true},
      {"", "{", D::Css, false},
      {"", "(", D::Css, false},
      {"a{b:", "#{", D::Scss, false},
      {"a{--x:", "{", D::Scss, false},
      {".m() when ", "(", D::Less, true},
      {".m() when ", "not ", D::Less, true},
      // The arguments of a call are its tokens, with no nodes to nest.
      {"a{.m", "(", D::Less, false},
  };
  for (const Nesting& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << zavel_syntax::dialect_name(c.dialect) << ": " << c.prefix << c.unit);
    std::string source(c.prefix);
    // Nothing is ever closed, so the parser meets the end of the input with its blocks still open.
    // A unit of two characters gives 200 000 bytes after the prefix.
    for (int i = 0; i < 100'000; ++i) source += c.unit;
    const ParseResult result = zavel_parser::parse::parse(source, c.dialect);
    // Stopping at the limit must not drop input: what lies beyond it still has to appear in the
    // tree.
    EXPECT_EQ(result.syntax()->root().text(), source);
    // Looks for this one message because the unclosed blocks may bring diagnostics of their own,
    // which this test leaves open.
    const bool reported = std::ranges::any_of(result.diagnostics, [](const SyntaxDiagnostic& d) {
      return d.message == "nesting too deep";
    });
    EXPECT_EQ(reported, c.reaches_limit);
  }
}

TEST(ParseInvariants, GroupsNestToTheirOwnLimitAtAnyDepth) {
  // The groups of a value count from the outermost one: under hundreds of
  // @media levels they nest as deep as at the top, and no deeper.
  constexpr std::size_t GROUP_LIMIT = zavel_parser::parse::MAX_GROUP_NESTING_DEPTH;
  // The rows stay 8 groups below the limit or meet it exactly, at the top level and again under
  // 500 media rules. Equal answers in both places show that the outer levels do not use up the
  // allowance of the groups. The last row shows that 1000 media levels are not too deep by
  // themselves. The exact group count at which the report starts is not fixed by these rows.
  const struct {
    std::size_t media_levels;
    std::size_t groups;
    bool too_deep;
  } cases[] = {
      {0, GROUP_LIMIT - 8, false}, {0, GROUP_LIMIT, true}, {500, GROUP_LIMIT - 8, false},
      {500, GROUP_LIMIT, true},    {1000, 8, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.media_levels << " levels, " << c.groups << " groups");
    // Builds balanced input: with no media levels and two groups the source is `a{b:[[1]]}`.
    // Because everything is closed, a report can come only from the depth, and this is what lets
    // the rows below the limit demand an empty diagnostics list.
    std::string source;
    for (std::size_t i = 0; i < c.media_levels; ++i) source += "@media all {";
    source += "a{b:";
    for (std::size_t i = 0; i < c.groups; ++i) source += "[";
    source += "1";
    for (std::size_t i = 0; i < c.groups; ++i) source += "]";
    source += "}";
    for (std::size_t i = 0; i < c.media_levels; ++i) source += "}";
    const ParseResult result = zavel_parser::parse::parse(source, D::Css);
    EXPECT_EQ(result.syntax()->root().text(), source);
    const bool reported = std::ranges::any_of(result.diagnostics, [](const SyntaxDiagnostic& d) {
      return d.message == "nesting too deep";
    });
    EXPECT_EQ(reported, c.too_deep);
    // Only the rows within the limit must be free of diagnostics. Past it, cutting off the groups
    // may lead to further reports, which are not checked.
    if (!c.too_deep) {
      EXPECT_TRUE(result.diagnostics.empty());
    }
  }
}

// The mark takes the first three bytes of the source, so `a` lies at 3..4, `{` at 4..5 and the end
// at 5. The root, the token views and the diagnostics all count from the start of the source, mark
// included, though the root's range begins after it. A consumer can therefore use the offsets on
// the original text without adding `source_offset`.
TEST(ParseResult, OffsetsAfterAByteOrderMarkAreSourceOffsets) {
  // The literal is split in two because a hexadecimal escape takes as many hex digits as follow
  // it. Written in one piece, the `a` would be read as part of `\xBF`.
  const std::string source = "\xEF\xBB\xBF"
                             "a{";
  const ParseResult result = zavel_parser::parse::parse(source, D::Css);
  EXPECT_EQ(result.source_offset, 3u);
  // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
  // comma inside them would split the macro's arguments.
  EXPECT_EQ(result.syntax()->root().text_range(), (green_tree::TextRange{3, 5}));
  ASSERT_EQ(result.token_views().size(), 2u);
  EXPECT_EQ(result.token_views()[0], (zavel_parser::parse::SyntaxTokenView{K::Ident, 3, 4}));
  ASSERT_EQ(result.diagnostics.size(), 1u);
  // The block is never closed, and the report is an empty range at the end of the source. With
  // offsets counted after the mark it would have been 2..2.
  EXPECT_EQ(result.diagnostics[0].range, (zavel_parser::lex::TextRange{5, 5}));
}

// The threads ask for the tree at the same moment, right after the parse, so they compete to build
// it. Shared pointers compare by address, which means that an equal tree built a second time would
// still fail. The result has to be usable through const access from several threads at once.
TEST(ParseResult, ViewsAreBuiltOnceAndShared) {
  const ParseResult result = zavel_parser::parse::parse(".a { b: c }", D::Css);
  std::vector<std::shared_ptr<const green_tree::SyntaxTree>> trees(4);
  std::vector<std::thread> threads;
  // Each thread writes to its own element, and the vector has its final size before the first
  // thread starts, so the writes do not touch each other or move storage. The joins come before
  // the comparison because that reads what the threads wrote.
  for (auto& tree : trees) threads.emplace_back([&] { tree = result.syntax(); });
  for (std::thread& thread : threads) thread.join();
  for (const auto& tree : trees) EXPECT_EQ(tree, trees.front());
  // Compares addresses: two calls must return a reference to the same list. `expect_lossless`
  // binds that reference once and relies on it while it walks the views.
  EXPECT_EQ(&result.token_views(), &result.token_views());
}

TEST(ParseResult, CountsParsesWhenInstrumented) {
  namespace instrumentation = zavel_parser::instrumentation;
  // Counting happens while this slot is filled, and `emplace` starts it with new counters, so
  // parses made by earlier tests do not show up in the numbers below.
  instrumentation::PARSE_INSTRUMENTATION.emplace();
  (void)zavel_parser::parse::parse("a{}", D::Css);
  (void)zavel_parser::parse::parse_entry_point("b", D::Css, E::Value);
  // Two calls through different entry points count alike, and the tokens add up to 3 for `a{}`
  // plus 1 for `b`. EXPECT is needed instead of ASSERT, because a failed ASSERT would return
  // before the slot is emptied and later parses would go on counting.
  EXPECT_EQ(instrumentation::PARSE_INSTRUMENTATION->calls, 2u);
  EXPECT_EQ(instrumentation::PARSE_INSTRUMENTATION->tokens, 4u);
  instrumentation::PARSE_INSTRUMENTATION.reset();
}

// -- Syntax helpers -------------------------------------------------------------

TEST(SyntaxHelpers, RecoverySetsPutTheirSeedFirstWithoutDuplicates) {
  using zavel_parser::syntax_helpers::StopSet;
  // The right brace is already in this set, in second place. As the seed it has to move to the
  // front and not appear twice, while the semicolon and the comma keep their order.
  const StopSet stops = {K::Semicolon, K::RightBrace, K::Comma};
  EXPECT_EQ(zavel_parser::syntax_helpers::simple_block_recovery(K::RightBrace, stops),
            (StopSet{K::RightBrace, K::Semicolon, K::Comma}));
  // Here the seed is a right parenthesis, which the set does not contain, so it is put in front
  // and the three stops follow unchanged.
  EXPECT_EQ(zavel_parser::syntax_helpers::function_argument_recovery(stops),
            (StopSet{K::RightParen, K::Semicolon, K::RightBrace, K::Comma}));
}

// The results are indices into the token list, not byte offsets, so the checks go through
// `tokens[...]` to reach a position. An empty result means that nothing was found, and it is
// asserted before it is dereferenced.
TEST(SyntaxHelpers, TokenRangeScans) {
  const auto tokens = zavel_parser::parse::tokenize("a { b { } } c", D::Css).tokens;
  const auto block =
      zavel_parser::syntax_helpers::find_block_after_header(tokens, 0, tokens.size());
  ASSERT_TRUE(block);
  // The pair names the outer braces: the `}` at 8 closes the inner block, so the match for the `{`
  // at 2 is the one at 10.
  EXPECT_EQ(tokens[block->first].range.start, 2u);
  EXPECT_EQ(tokens[block->second].range.start, 10u);
  // The semicolon ends the header before a brace is reached, so the block after it does not belong
  // to `a`.
  const auto none = zavel_parser::parse::tokenize("a ; { }", D::Css).tokens;
  EXPECT_FALSE(zavel_parser::syntax_helpers::find_block_after_header(none, 0, none.size()));
  // An opening brace without its partner does not count as a block.
  const auto open = zavel_parser::parse::tokenize("a { b", D::Css).tokens;
  EXPECT_FALSE(zavel_parser::syntax_helpers::find_block_after_header(open, 0, open.size()));

  // The first `as` stands inside parentheses and is not at the top level, so the search has to go
  // past it. The match is the later `AS`, which also shows that case is ignored.
  const auto words = zavel_parser::parse::tokenize("url(x as y) AS z", D::Css).tokens;
  const auto as =
      zavel_parser::syntax_helpers::top_level_token_text_index(words, 0, words.size(), "as");
  ASSERT_TRUE(as);
  EXPECT_EQ(words[*as].text(), "AS");
}

}  // namespace
}  // namespace parse_test
