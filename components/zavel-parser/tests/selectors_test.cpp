/*
 * Tables of one-rule stylesheets pin down the tree and the diagnostics that the selector grammar
 * gives in CSS, SCSS, Less and Sass. A row goes through `check` to `check_parse`, which is handed
 * `selector_list_text` to turn the parse result into text. That text holds only the selector list
 * of the first rule, with the insides of interpolations cut out. Rows share no state, so one can
 * be added or moved freely. The last two tests use no such rows: one parses generated sources
 * directly, the other questions `Parser` about a token list without parsing.
 */
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/parse/parser.hpp"

#include "zavel-parser/tests/tree_dump.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace selectors_test {
namespace {

using zavel_parser::testing::diagnostics_text;

using zavel_parser::lex::SyntaxDiagnostic;
using zavel_parser::parse::Parser;
using zavel_parser::parse::ParseResult;
using D = zavel_syntax::StyleDialect;
using K = zavel_syntax::SyntaxKind;

// Interpolations belong to the value grammar; their insides are written as
// `…` so that these trees show only where the selector grammar put them.
std::string without_interpolation_insides(std::string text) {
  constexpr std::string_view open = "Interpolation(";
  // Each search starts one past the last match, in the text already shortened. An interpolation
  // nested in another one vanishes with the outer one's insides, so only the outermost ones are
  // ever replaced.
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    const std::size_t first = at + open.size();
    std::size_t end = first;
    // Token text stands in double quotes in the dump, and a token may itself be a parenthesis, as
    // in `"("`. Such a parenthesis must not change `depth`, or the cut would end at the wrong
    // place.
    bool is_quoted = false;
    // Depth starts at 1 for the parenthesis that `open` has already consumed. The loop has no
    // check against the end of the text: it relies on the dump closing every node it opens.
    // `++end` also runs after the `continue` and after the last `)`, so `end` finishes one past
    // that parenthesis.
    for (int depth = 1; depth > 0; ++end) {
      if (text[end] == '"') is_quoted = !is_quoted;
      if (is_quoted) continue;
      if (text[end] == '(') ++depth;
      if (text[end] == ')') --depth;
    }
    // The `- 1` keeps the closing parenthesis. For `Interpolation("a")`, `first` is 14 and the `)`
    // stands at 17, so `end` is 18 and 18 - 1 - 14 = 3 characters, the quoted `a`, give way to the
    // ellipsis. The result is `Interpolation(…)`.
    text.replace(first, end - 1 - first, "…");
  }
  return text;
}

// The tree text of the selector list of the first rule of `source`.
std::string selector_list_text(const ParseResult& result) {
  // Walks by position: the root's first child is the stylesheet, its first child the rule, and the
  // rule's first child the selector list. A row's source must therefore begin with the rule under
  // test; anything put before it would be dumped in its place.
  const auto stylesheet = result.syntax()->root().children().at(0);
  const auto rule = stylesheet.children().at(0);
  std::string out;
  zavel_parser::testing::write_node(rule.children().at(0), out);
  return without_interpolation_insides(out);
}

// One row of a table: a source and what parsing it must give. The trees spell out whitespace and
// comments as quoted tokens, so a space that moves from one node to another fails the row even if
// the selectors stay the same.
struct Case {
  std::string_view source;  // one rule
  std::string_view selectors;
  // Entries have the form `message@start..end`, a number after `#`, and a closing `;`. The range
  // counts from the start of `source` and leaves out its end: in `a + {}` the range 3..4 is the
  // space after the `+`. The empty default means that the row expects no diagnostic at all, so a
  // row with a bogus node and no text here says that the recovery is silent.
  std::string_view diagnostics = "";
  D dialect = D::Css;
};

// Parses from the stylesheet entry point, not from one for selectors alone, so the list ends where
// it would in a real rule: at the brace, at an indented block or at the end of the source.
void check(const Case& c) {
  zavel_parser::testing::check_parse(c.source, c.dialect,
                                     zavel_parser::parse::ParseEntryPoint::Stylesheet, c.selectors,
                                     c.diagnostics, selector_list_text);
}

// A combinator that opens a selector is accepted even in plain CSS, as `> a+b` shows; one with
// nothing after it is bogus there. `a ~, b {}` stands here twice with the same source, and the
// dialect alone decides between `Combinator` with no diagnostic and `BogusCombinator` with one.
TEST(Selectors, CombinatorsAndDescendantWhitespace) {
  // Whitespace after a comma belongs to the selector that follows, whitespace before the brace to
  // the one that ends. The errors point at the token after the offending one: in `1a {}` the bogus
  // compound takes 0..2 and the diagnostic names the space at 2..3.
  const Case cases[] = {
      {"a > b {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a")) " " Combinator(">") " " CompoundSelector(TypeSelector("b")) " "))))t"},
      // Whitespace between compounds is a combinator; before the brace it is not.
      {"a  b {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a")) Combinator("  ") CompoundSelector(TypeSelector("b")) " "))))t"},
      {"a ~ b, c d{}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a")) " " Combinator("~") " " CompoundSelector(TypeSelector("b")))) "," Selector(ComplexSelector(" " CompoundSelector(TypeSelector("c")) Combinator(" ") CompoundSelector(TypeSelector("d"))))))t"},
      {"> a+b {}",
       R"t(SelectorList(Selector(ComplexSelector(Combinator(">") " " CompoundSelector(TypeSelector("a")) Combinator("+") CompoundSelector(TypeSelector("b")) " "))))t"},
      {"a + {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a")) " " BogusCombinator("+") " "))))t",
       "expected selector after combinator@3..4#2;"},
      // The preprocessors take a combinator that ends its selector: the
      // next item or the nested selector supplies its right side.
      {"a ~, b {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a")) " " Combinator("~"))) "," Selector(ComplexSelector(" " CompoundSelector(TypeSelector("b")) " "))))t",
       "", D::Scss},
      {"a > {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a")) " " Combinator(">") " "))))t",
       "", D::Less},
      {"a ~, b {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a")) " " BogusCombinator("~"))) "," Selector(ComplexSelector(" " CompoundSelector(TypeSelector("b")) " "))))t",
       "expected selector after combinator@3..4#2;"},
      {"a > [x] {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a")) " " Combinator(">") " " CompoundSelector(AttributeSelector("[" AttributeName("x") "]")) " "))))t"},
      // A namespace pipe is no operand for an explicit combinator, though it
      // starts a compound of its own.
      {"a > |b {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a")) " " BogusCombinator(">") " " CompoundSelector(TypeSelector(NamespacePrefix("|") "b")) " "))))t",
       "expected selector after combinator@3..4#2;"},
      {"1a {}", R"t(SelectorList(Selector(ComplexSelector(BogusCompoundSelector("1a") " "))))t",
       "expected selector component@2..3#2;"},
      // A `)` ends items only in a pseudo-class argument; in a rule header it
      // is a stray compound of its own.
      {"a ) b {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a")) Combinator(" ") BogusCompoundSelector(")") Combinator(" ") CompoundSelector(TypeSelector("b")) " "))))t",
       "expected selector component@3..4#2;"},
      // Comments between compounds are plain tokens; inside a compound they
      // stay in it.
      {"a /*c*/ > /*d*/ b, /*e*/ c/*f*/ d {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a")) " " "/*c*/" " " Combinator(">") " " "/*d*/" " " CompoundSelector(TypeSelector("b")))) "," Selector(ComplexSelector(" " "/*e*/" " " CompoundSelector(TypeSelector("c") "/*f*/") Combinator(" ") CompoundSelector(TypeSelector("d")) " "))))t"},
  };
  for (const Case& c : cases) check(c);
}

// A missing name leaves an empty `BogusSelector` in its slot and consumes nothing, so the next
// token is still there for whoever reads on. In `::'x' {}` the diagnostic covers the string at
// 2..5, yet the string ends up in the compound, beside the pseudo-element and not inside it. In
// `.{}` the range 1..2 is the brace, which still opens the block.
TEST(Selectors, SimpleSelectors) {
  // A namespace prefix is a child of the type or universal selector it qualifies, not a sibling.
  // It needs a name or `*` directly after the pipe; the part before the pipe may be absent, as in
  // `|a`.
  const Case cases[] = {
      {"a.b#c.--d {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a") ClassSelector("." "b") IdSelector("#c") ClassSelector("." "--d")) " "))))t"},
      {".{}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." BogusSelector()))))))t",
       "expected class selector name@1..2#3;"},
      {"ns|a {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector(NamespacePrefix("ns" "|") "a")) " "))))t"},
      {"*|* {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(UniversalSelector(NamespacePrefix("*" "|") "*")) " "))))t"},
      {"|a *{}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector(NamespacePrefix("|") "a")) Combinator(" ") CompoundSelector(UniversalSelector("*"))))))t"},
      // A pipe without a name after it is a stray token of the compound.
      {"a| b {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a") "|") Combinator(" ") CompoundSelector(TypeSelector("b")) " "))))t"},
      {"a:hover::before {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a") PseudoClassSelector(":" "hover") PseudoElementSelector("::" "before")) " "))))t"},
      {": a {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" BogusSelector())) Combinator(" ") CompoundSelector(TypeSelector("a")) " "))))t",
       "expected pseudo selector name@1..2#3;"},
      {"::'x' {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoElementSelector("::" BogusSelector()) "'x'") " "))))t",
       "expected pseudo selector name@2..5#3;"},
  };
  for (const Case& c : cases) check(c);
}

// Without its `]` the whole selector becomes a `BogusSelector` that keeps the name, matcher and
// value parsed so far. The diagnostic names the token where parsing stopped: in `[a=b {}` the
// space at 4 is still taken in and the range 5..6 is the brace. In the indented case the range
// 5..5 is empty, since the block begins there without a character of its own.
TEST(Selectors, AttributeSelectors) {
  // The namespace of an attribute name is kept as flat tokens, `"ns" "|" "a"`, with no
  // `NamespacePrefix` node as type selectors have.
  const Case cases[] = {
      {"[data-x='1' i] {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(AttributeSelector("[" AttributeName("data-x") AttributeMatcher("=") AttributeValue("'1'") " " AttributeModifier("i") "]")) " "))))t"},
      {"[ns|a^=b]{}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(AttributeSelector("[" AttributeName("ns" "|" "a") AttributeMatcher("^=") AttributeValue("b") "]"))))))t"},
      {"[a=b {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(BogusSelector("[" AttributeName("a") AttributeMatcher("=") AttributeValue("b") " "))))))t",
       "unterminated attribute selector@5..6#4;"},
      // Cut by a comma, the rest is the next selector of the list.
      {"[a, b] {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(BogusSelector("[" AttributeName("a"))))) "," Selector(ComplexSelector(" " CompoundSelector(TypeSelector("b") "]") " "))))t",
       "unterminated attribute selector@2..3#4;"},
      // At the end of the source: the empty range after the last token.
      {"[a",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(BogusSelector("[" AttributeName("a")))))))t",
       "unterminated attribute selector@2..2#4;"},
      // An indented block cuts it too, and the selector is bogus although a
      // `]` comes later.
      {"[a\n  b: c\n[d]",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(BogusSelector("[" AttributeName("a") ")t"
       "\n  "
       R"t("))))))t",
       "unterminated attribute selector@5..5#4;", D::Sass},
  };
  for (const Case& c : cases) check(c);
}

// An invalid item becomes a `BogusSelector` and is reported in each kind of list; the difference
// is what happens to the list. `:is` and `:where` keep their `SelectorList`, while `:not` turns
// the whole list into a `BogusSelectorList`. Empty parentheses give an empty list without
// complaint in `:is()` and `:has()`, but a single space, as in `:has( )`, already counts as an
// item and is invalid.
TEST(Selectors, ForgivingStrictAndRelativeLists) {
  // The report covers just the first token of the invalid item, and that may be whitespace. In
  // `:is(.a, @x, .b)` it is the space at 7..8, while in `:has(a,@x)`, with no space, it is `@x`
  // itself at 7..9. For `:is(1%)` the item is accepted and its compound fails instead, so the
  // range 6..7 is the `)` after the percentage.
  const Case cases[] = {
      {":is(.a, @x, .b) {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" "is" "(" PseudoSelectorArgument(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "a")))) "," BogusSelector(" " "@x") "," Selector(ComplexSelector(" " CompoundSelector(ClassSelector("." "b")))))) ")")) " "))))t",
       "invalid selector in selector list@7..8#2;"},
      // The invalid item runs to the comma outside its own parentheses.
      {":where(@x(a, b), c) {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" "where" "(" PseudoSelectorArgument(SelectorList(BogusSelector("@x" "(" "a" "," " " "b" ")") "," Selector(ComplexSelector(" " CompoundSelector(TypeSelector("c")))))) ")")) " "))))t",
       "invalid selector in selector list@7..9#2;"},
      {":not(.a, @x) {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" "not" "(" PseudoSelectorArgument(BogusSelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "a")))) "," BogusSelector(" " "@x"))) ")")) " "))))t",
       "invalid selector in selector list@8..9#2;"},
      // A blank item is invalid too, and makes the strict list bogus.
      {":not(.a, ) {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" "not" "(" PseudoSelectorArgument(BogusSelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "a")))) "," BogusSelector(" "))) ")")) " "))))t",
       "invalid selector in selector list@8..9#2;"},
      {":not(a, b) {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" "not" "(" PseudoSelectorArgument(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a")))) "," Selector(ComplexSelector(" " CompoundSelector(TypeSelector("b")))))) ")")) " "))))t"},
      // A percentage may stand in an item, but starts no compound.
      {":is(1%) {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" "is" "(" PseudoSelectorArgument(SelectorList(Selector(ComplexSelector(BogusCompoundSelector("1%"))))) ")")) " "))))t",
       "expected selector component@6..7#2;"},
      {":is() {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" "is" "(" PseudoSelectorArgument(SelectorList()) ")")) " "))))t"},
      {":has() {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" "has" "(" PseudoSelectorArgument(RelativeSelectorList()) ")")) " "))))t"},
      {":has( ) {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" "has" "(" PseudoSelectorArgument(BogusSelectorList(BogusSelector(" "))) ")")) " "))))t",
       "invalid selector in selector list@5..6#2;"},
      {":has(> img) {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" "has" "(" PseudoSelectorArgument(RelativeSelectorList(RelativeSelector(ComplexSelector(Combinator(">") " " CompoundSelector(TypeSelector("img")))))) ")")) " "))))t"},
      // Only the first item decides the kind of a relative list.
      {":has(a,@x) {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" "has" "(" PseudoSelectorArgument(RelativeSelectorList(RelativeSelector(ComplexSelector(CompoundSelector(TypeSelector("a")))) "," BogusSelector("@x"))) ")")) " "))))t",
       "invalid selector in selector list@7..9#2;"},
      // A missing `)` is silent.
      {"a:is(b {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a") PseudoClassSelector(":" "is" "(" PseudoSelectorArgument(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("b")) " "))))))))))t"},
  };
  for (const Case& c : cases) check(c);
}

// The name after a single colon selects the grammar of the argument: nth formula, selector list,
// language tags, direction or raw tokens. After a double colon the same names lose their meaning,
// so `::is(a)` and `::global(.a)` get raw tokens where the single-colon forms get a selector list.
// `:local` treats a bad item as `:is` does: the list keeps its kind.
TEST(Selectors, PseudoClassArguments) {
  // In `2n+1 of .a` the space before `of` belongs to the formula and the space after it to the
  // first selector. With `OF` no list begins: everything up to the `)` stays in the formula as
  // plain tokens, without a diagnostic. In the `:host` row the first pseudo-class is left without
  // its `)`, which turns up as a stray token in the compound of `.b`.
  const Case cases[] = {
      {":nth-child(2n+1 of .a) {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" "nth-child" "(" PseudoSelectorArgument(NthSelectorArgument(NthSelectorFormula("2n" "+1" " ") NthSelectorOfSelectorList("of" SelectorList(Selector(ComplexSelector(" " CompoundSelector(ClassSelector("." "a")))))))) ")")) " "))))t"},
      // `of` is compared byte for byte.
      {":nth-last-of-type(2n+1 OF .a) {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" "nth-last-of-type" "(" PseudoSelectorArgument(NthSelectorArgument(NthSelectorFormula("2n" "+1" " " "OF" " " "." "a"))) ")")) " "))))t"},
      {":lang(en, 'fr') {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" "lang" "(" PseudoSelectorArgument(LanguageSelectorArgument(LanguageTag("en") "," " " LanguageTag("'fr'"))) ")")) " "))))t"},
      {":dir(rtl) {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" "dir" "(" PseudoSelectorArgument(DirectionalitySelectorArgument("rtl")) ")")) " "))))t"},
      // Names are compared byte for byte; unknown ones and pseudo-elements
      // take raw arguments.
      {":IS(.a) {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" "IS" "(" PseudoSelectorArgument("." "a") ")")) " "))))t"},
      {"::part(a) {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoElementSelector("::" "part" "(" PseudoSelectorArgument("a") ")")) " "))))t"},
      {"::is(a) {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoElementSelector("::" "is" "(" PseudoSelectorArgument("a") ")")) " "))))t"},
      // A raw argument ends at a comma; the list goes on from there.
      {":host(.a, .b) {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" "host" "(" PseudoSelectorArgument("." "a"))))) "," Selector(ComplexSelector(" " CompoundSelector(ClassSelector("." "b") ")") " "))))t"},
      {":global(.a) .b {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" CssModuleGlobalBlock("global" "(" PseudoSelectorArgument(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "a")))))) ")"))) Combinator(" ") CompoundSelector(ClassSelector("." "b")) " "))))t"},
      {":global .b {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" CssModuleGlobalBlock("global"))) Combinator(" ") CompoundSelector(ClassSelector("." "b")) " "))))t"},
      {":local(.a, @x) {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" CssModuleLocalBlock("local" "(" PseudoSelectorArgument(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "a")))) "," BogusSelector(" " "@x"))) ")"))) " "))))t",
       "invalid selector in selector list@10..11#2;"},
      {"::global(.a) {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoElementSelector("::" "global" "(" PseudoSelectorArgument("." "a") ")")) " "))))t"},
  };
  for (const Case& c : cases) check(c);
}

// Where an interpolation lands depends on the selector it continues. After a class or type name it
// is a sibling in the compound, as in `.a-#{$b}`; in a placeholder, pseudo-class or pseudo-element
// it is a child, together with the name pieces after it. `&:extend(.a all)` appears for Less and
// for SCSS: the first gives a `LessExtendRule`, the second an ordinary pseudo-class with a raw
// argument.
TEST(Selectors, DialectForms) {
  // A name directly after `&` or after a class name's interpolation is a `TypeSelector`, though it
  // only continues a name: `-suffix` in `&-suffix`, `b` in `.#{$p}b`. The `-1` that follows two
  // interpolations is no identifier and stays a plain token of the compound.
  const Case cases[] = {
      {"&-suffix {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(NestingSelectorNode("&") TypeSelector("-suffix")) " "))))t",
       "", D::Scss},
      {"%name {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(ScssPlaceholderSelector("%name")) " "))))t",
       "", D::Scss},
      {".a-#{$b} {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "a-") Interpolation(…)) " "))))t",
       "", D::Scss},
      // An interpolated name is no missing name.
      {".#{$b} {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector(".") Interpolation(…)) " "))))t",
       "", D::Scss},
      // A `-` that an interpolation goes on from starts a name.
      {".-#{$p}#{$n}-1 {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "-") Interpolation(…) Interpolation(…) "-1") " "))))t",
       "", D::Scss},
      {"-#{$p}, &-#{$q} {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("-") Interpolation(…)))) "," Selector(ComplexSelector(" " CompoundSelector(NestingSelectorNode("&") TypeSelector("-") Interpolation(…)) " "))))t",
       "", D::Scss},
      {"a:-#{$p}::-#{$q}-x {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a") PseudoClassSelector(":" "-" Interpolation(…)) PseudoElementSelector("::" "-" Interpolation(…) "-x")) " "))))t",
       "", D::Scss},
      // A placeholder holds every piece of its name, a `%` that an
      // interpolation follows included.
      {"%#{$a}-b%c-#{$d}:hover {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(ScssPlaceholderSelector("%" Interpolation(…) "-b") ScssPlaceholderSelector("%c-" Interpolation(…)) PseudoClassSelector(":" "hover")) " "))))t",
       "", D::Scss},
      {"#{$a} b {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(Interpolation(…)) Combinator(" ") CompoundSelector(TypeSelector("b")) " "))))t",
       "", D::Scss},
      // Interpolations stand for names and whole compounds, also in strict and
      // relative lists, whatever their expressions hold.
      {"a:not(.#{$p}b, #{$q}) {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a") PseudoClassSelector(":" "not" "(" PseudoSelectorArgument(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector(".") Interpolation(…) TypeSelector("b")))) "," Selector(ComplexSelector(" " CompoundSelector(Interpolation(…)))))) ")")) " "))))t",
       "", D::Scss},
      {":has(+ .#{$p}x) {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" "has" "(" PseudoSelectorArgument(RelativeSelectorList(RelativeSelector(ComplexSelector(Combinator("+") " " CompoundSelector(ClassSelector(".") Interpolation(…) TypeSelector("x")))))) ")")) " "))))t",
       "", D::Scss},
      {".c#{f($a, $b)}:#{$p}-x::#{$q} {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "c") Interpolation(…) PseudoClassSelector(":" Interpolation(…) "-x") PseudoElementSelector("::" Interpolation(…))) " "))))t",
       "", D::Scss},
      {":not(@{x}) {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(PseudoClassSelector(":" "not" "(" PseudoSelectorArgument(SelectorList(Selector(ComplexSelector(CompoundSelector(Interpolation(…)))))) ")")) " "))))t",
       "", D::Less},
      {".a-@{b} {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(ClassSelector("." "a-") Interpolation(…)) " "))))t",
       "", D::Less},
      {"&:extend(.a all) {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(NestingSelectorNode("&") LessExtendRule(":" "extend" "(" PseudoSelectorArgument("." "a" " " "all") ")")) " "))))t",
       "", D::Less},
      {"a:extend(.b-@{c}) {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a") LessExtendRule(":" "extend" "(" PseudoSelectorArgument("." "b-" Interpolation(…)) ")")) " "))))t",
       "", D::Less},
      // Only the Ident right after the colon is taken as `extend`.
      {"a: extend {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("a") LessExtendRule(":" BogusSelector())) Combinator(" ") CompoundSelector(TypeSelector("extend")) " "))))t",
       "expected Less extend selector@2..3#3;", D::Less},
      {"&:extend(.a all) {}",
       R"t(SelectorList(Selector(ComplexSelector(CompoundSelector(NestingSelectorNode("&") PseudoClassSelector(":" "extend" "(" PseudoSelectorArgument("." "a" " " "all") ")")) " "))))t",
       "", D::Scss},
  };
  for (const Case& c : cases) check(c);
}

// Input nested far beyond the limit must end in a diagnostic, not in exhausted recursion, and must
// still lose no text. The expected tree is not spelled out, so the test calls `parse` itself
// instead of `check`.
TEST(Selectors, DeepPseudoNestingStopsAtTheLimit) {
  // The units reach a nested selector list by different routes: forgiving, strict, relative, the
  // list after `of`, and the CSS modules block. A route that skipped the depth limit would show up
  // under its own trace.
  for (std::string_view unit : {":is(", ":not(", ":has(", ":nth-child(of ", ":global("}) {
    SCOPED_TRACE(unit);
    // Closed groups: an unclosed one would end every item at the brace and
    // make it one invalid item, without nesting.
    std::string source;
    // For `:is(` this gives 400,000 characters, then one `a`, 100,000 closing parentheses and the
    // two braces, 500,003 in all. Both loops must run equally often to keep the groups closed.
    for (int i = 0; i < 100'000; ++i) source += unit;
    source += "a";
    for (int i = 0; i < 100'000; ++i) source += ")";
    // The braces make the text before them the header of a rule, which is what the selector
    // grammar gets to read.
    source += "{}";
    const ParseResult result = zavel_parser::parse::parse(source, D::Css);
    // Holds for the part below the limit too: whatever the parser no longer nests must still be in
    // the tree as text.
    EXPECT_EQ(result.syntax()->root().text(), source);
    // Asks only that the message occurs. Its position, its count and other diagnostics beside it
    // are left open, so the limit can change without touching this test.
    EXPECT_TRUE(std::ranges::any_of(result.diagnostics, [](const SyntaxDiagnostic& d) {
      return d.message == "nesting too deep";
    }));
  }
}

// A string, an interpolation or a `url` with a parenthesis counts as the start of a source.
// Whitespace or a comment may stand between `url` and the `(`, and case does not matter here,
// unlike in pseudo-class names. `url` without the parenthesis is an ordinary name, just as `svg`
// is.
TEST(Selectors, NamespaceSourceStartsAt) {
  struct Source {
    std::string_view text;
    D dialect;
    bool is_source;
  };
  const Source sources[] = {
      {"url (x)", D::Css, true}, {"URL/**/('x')", D::Css, true}, {"url(x)", D::Css, true},
      {"'x'", D::Css, true},     {"#{$x}", D::Scss, true},       {"@{x}", D::Less, true},
      {"svg", D::Css, false},    {"url x", D::Css, false},       {"url", D::Css, false},
      {"(x)", D::Css, false},
  };
  for (const Source& s : sources) {
    SCOPED_TRACE(s.text);
    // The dialect matters already at this stage: `#{` is tried as SCSS and `@{` as Less, the
    // dialects whose interpolations they open.
    const auto tokens = zavel_parser::parse::tokenize(s.text, s.dialect).tokens;
    // Guards the `tokens[0]` below. A failure here leaves the whole test, so the remaining rows
    // are not tried.
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(Parser::namespace_source_starts_at(tokens, 0, tokens[0].kind), s.is_source);
  }
}

}  // namespace
}  // namespace selectors_test
