/*
 * Feeds short stylesheet sources to the parser and checks the variable facts that come out: names,
 * declaration or reference, fallback, token span and SCSS metadata. Four of the tests take the
 * full path, in which a source is parsed, a census of it is taken, and both go to the collector.
 * The last test skips the tree and asks a predicate about one token of a tokenized statement. The
 * tests are tables of independent rows or single sources, and they share no state beyond the
 * helpers at the top.
 */
#include "zavel-parser/src/facts/variables.hpp"

#include "zavel-parser/src/parse.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using zavel_parser::facts::ParsedVariableFact;
using zavel_parser::facts::ParsedVariableFactKind;
using zavel_parser::facts::variables::collect_variable_facts_from_cst;
using zavel_parser::facts::variables::scss_variable_token_is_declaration;
using D = zavel_syntax::StyleDialect;
using K = zavel_syntax::SyntaxKind;

// The parse result is kept in a named local because the census and the collector both read it.
// Source and result have to belong together, so the helper takes only the text and the dialect and
// derives the rest itself.
std::vector<ParsedVariableFact> variable_facts(std::string_view source, D dialect) {
  const zavel_parser::parse::ParseResult result = zavel_parser::parse::parse(source, dialect);
  return collect_variable_facts_from_cst(source, result,
                                         zavel_parser::facts::scan::take_census(source, result));
}

// Folds the dialect kinds into two words, so the dialect is lost here and fact_words has to check
// it through the sigil. The switch has no default label, which lets a compiler that warns about
// unhandled enumerators point here when a kind is added; until it is listed, its facts read "?".
std::string_view kind_word(ParsedVariableFactKind kind) {
  switch (kind) {
  case ParsedVariableFactKind::ScssDeclaration:
  case ParsedVariableFactKind::LessDeclaration:
  case ParsedVariableFactKind::CustomDeclaration:
    return "decl";
  case ParsedVariableFactKind::ScssReference:
  case ParsedVariableFactKind::LessReference:
  case ParsedVariableFactKind::CustomReference:
    return "ref";
  }
  return "?";
}

// The facts as "decl NAME" or "ref NAME", with " fallback" when the
// reference has one. The sigil tells the dialect kinds apart; a mismatch
// between sigil and kind shows as "!".
std::vector<std::string> fact_words(const std::vector<ParsedVariableFact>& facts) {
  std::vector<std::string> words;
  for (const ParsedVariableFact& fact : facts) {
    // Custom properties have no flag of their own: a kind that is neither SCSS nor Less counts as
    // one, and that is what a name starting with "--" requires.
    const bool is_scss = fact.kind == ParsedVariableFactKind::ScssDeclaration ||
                         fact.kind == ParsedVariableFactKind::ScssReference;
    const bool is_less = fact.kind == ParsedVariableFactKind::LessDeclaration ||
                         fact.kind == ParsedVariableFactKind::LessReference;
    // Picks the flag that the sigil calls for. A "$gap" reported as a Less reference finds is_scss
    // false and ends up as "ref $gap !", which equals no expected word. A name with none of the
    // three sigils is a mismatch whatever its kind.
    const bool sigil_matches = fact.name.starts_with("--")  ? !is_scss && !is_less
                               : fact.name.starts_with('$') ? is_scss
                               : fact.name.starts_with('@') ? is_less
                                                            : false;
    std::string word = std::string(kind_word(fact.kind)) + " " + fact.name;
    if (fact.has_fallback) word += " fallback";
    if (!sigil_matches) word += " !";
    words.push_back(word);
  }
  return words;
}

// Whole vectors are compared, so order, repeats and surplus facts count as well as names. Facts
// are expected in source order: in "var(--a, var(--b))" the outer name comes before the inner one,
// and a variable used twice, as in the indented Sass row, is listed twice.
TEST(VariableFacts, TellsDeclarationsFromReferences) {
  struct Case {
    std::string_view source;
    D dialect;
    std::vector<std::string> facts;
  };
  const Case cases[] = {
      {":root { --brand: red; } a { color: var(--brand, blue); }",
       D::Css,
       {"decl --brand", "ref --brand fallback"}},
      {"a { b: var(--a); }", D::Css, {"ref --a"}},
      {"a { b: VAR( /* c */ --a /* d */ , 1px); }", D::Css, {"ref --a fallback"}},
      {"a { b: var(--a, var(--b)); }", D::Css, {"ref --a fallback", "ref --b"}},
      // Only a comma directly inside the `var()` parentheses is a fallback.
      {"a { b: var(--a (1, 2)); }", D::Css, {"ref --a"}},
      {"a { b: calc(var(--a) + 1px, 2px); }", D::Css, {"ref --a"}},
      {"a { b: env(--a, 1px); }", D::Css, {"ref --a"}},
      // An unclosed `var(` still has its fallback.
      {"a { b: var(--a, 1px", D::Css, {"ref --a fallback"}},
      // The parentheses around a `var(` lend it none of their commas, and a
      // `var(` nested in another settles its own.
      {"a { b: f(x, var(--a)) var(--b, 1) }", D::Css, {"ref --a", "ref --b fallback"}},
      {"a { b: var(--a, var(--b, 1)) }", D::Css, {"ref --a fallback", "ref --b fallback"}},
      {"a { b: var(--a var(--b, 1)", D::Css, {"ref --a", "ref --b fallback"}},
      {".--x {}", D::Css, {}},
      {"@property --size { syntax: '<length>'; }", D::Css, {"decl --size"}},
      {"@media (--wide) { a { --gap: 1px; } }", D::Css, {"decl --gap"}},
      {"@supports (--x: 1) {}", D::Css, {}},
      {".a { &--mod { b: var(--c); } }", D::Scss, {"ref --c"}},
      {"$gap: 4px !default; a { margin: $gap; }", D::Scss, {"decl $gap", "ref $gap"}},
      {"@each $key, $val in $map { a: $key; }",
       D::Scss,
       {"decl $key", "decl $val", "ref $map", "ref $key"}},
      {"@for $i from 1 through $n {}", D::Scss, {"decl $i", "ref $n"}},
      {"@mixin m($a, $b: 1) { c: $a; }", D::Scss, {"decl $a", "decl $b", "ref $a"}},
      {"@function f($a) { @return $a * 2; }", D::Scss, {"decl $a", "ref $a"}},
      {".b { @include m($x); }", D::Scss, {"ref $x"}},
      {"$a: 1\n.b\n  c: $a\n  --d: $a\n", D::Sass, {"decl $a", "ref $a", "decl --d", "ref $a"}},
      {"@x: 1px; a { width: @x; }", D::Less, {"decl @x", "ref @x"}},
      {"@media (min-width: @x) {}", D::Less, {"ref @x"}},
  };
  for (const Case& c : cases) {
    // The table has no row numbers, so the source text is what identifies a failing row. The check
    // below does not stop the test, and later rows still run.
    SCOPED_TRACE(c.source);
    EXPECT_EQ(fact_words(variable_facts(c.source, c.dialect)), c.facts);
  }
}

TEST(VariableFacts, NamesKeepTheirSigilAndTokenSpan) {
  constexpr std::string_view source = "a { --x: var(--y); }";
  // Finds the first occurrence, so the text asked for must occur only once before the place that
  // is meant. Text that is missing would give npos, which the cast turns into the largest
  // uint32_t, and the comparison would fail.
  const auto at = [&](std::string_view text) { return static_cast<uint32_t>(source.find(text)); };
  const std::vector<ParsedVariableFact> facts = variable_facts(source, D::Css);
  // Stops the test on a wrong count, since the lines below index both elements.
  ASSERT_EQ(facts.size(), 2u);
  EXPECT_EQ(facts[0].name, "--x");
  EXPECT_EQ(facts[0].start, at("--x"));
  EXPECT_EQ(facts[0].end, at("--x") + 3);
  EXPECT_EQ(facts[1].name, "--y");
  EXPECT_EQ(facts[1].start, at("--y"));
  EXPECT_EQ(facts[1].end, at("--y") + 3);
}

// The expected value is the written text without the trailing flags and outer spaces, while a
// comment inside it stays. A flag is recognized in any case and with a space after the "!". Top
// level is about position: "!global" inside a rule still expects false.
TEST(VariableFacts, ScssDeclarationsCarryTheirValue) {
  struct Expected {
    std::string_view name;
    // Absent differs from empty: "$a: ;" is expected to have no value at all, not a value of zero
    // length.
    std::optional<std::string_view> value_text;
    bool is_default = false;
    bool is_top_level = false;
  };
  struct Case {
    std::string_view source;
    D dialect;
    std::vector<Expected> declarations;  // every fact of kind ScssDeclaration, in order
  };
  const Case cases[] = {
      {"$gap: 4px !default;", D::Scss, {{"$gap", "4px", true, true}}},
      {".a { $gap: 4px !global; }", D::Scss, {{"$gap", "4px", false, false}}},
      {"$a: 1 !global !default;", D::Scss, {{"$a", "1", true, true}}},
      {"$a: 1 ! DEFAULT;", D::Scss, {{"$a", "1", true, true}}},
      {"$list: 1px 2px , /* c */ 3px ;",
       D::Scss,
       {{"$list", "1px 2px , /* c */ 3px", false, true}}},
      {"$map: (a: 1, b: 2);", D::Scss, {{"$map", "(a: 1, b: 2)", false, true}}},
      {"$a: ;", D::Scss, {{"$a", std::nullopt, false, true}}},
      {"@mixin m { $a: 1; }", D::Scss, {{"$a", "1", false, false}}},
      {"$gap: 4px !default\n.a\n  $b: 2\n",
       D::Sass,
       {{"$gap", "4px", true, true}, {"$b", "2", false, false}}},
      // Parameters are declared by no variable declaration and get nothing.
      {"@mixin m($a: 1) {}", D::Scss, {{"$a", std::nullopt, false, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::vector<ParsedVariableFact> declarations = variable_facts(c.source, c.dialect);
    // Erasing keeps the order of what remains, so index i below pairs the i-th declaration with
    // the i-th expected entry. References such as those to custom properties would otherwise shift
    // the pairs.
    std::erase_if(declarations, [](const ParsedVariableFact& fact) {
      return fact.kind != ParsedVariableFactKind::ScssDeclaration;
    });
    // Both vectors are indexed up to this size, so a difference has to end the test before the
    // loop.
    ASSERT_EQ(declarations.size(), c.declarations.size());
    for (std::size_t i = 0; i < declarations.size(); ++i) {
      const Expected& expected = c.declarations[i];
      EXPECT_EQ(declarations[i].name, expected.name);
      EXPECT_EQ(declarations[i].value_text, expected.value_text);
      EXPECT_EQ(declarations[i].is_default, expected.is_default);
      EXPECT_EQ(declarations[i].is_top_level, expected.is_top_level);
    }
  }
}

TEST(VariableFacts, OnlyScssDeclarationsCarryMetadata) {
  // References share no span with a declaration; Less has no SCSS variables.
  for (const auto& [source, dialect] : {std::pair{"$a: 1 !default; b { c: $a; }", D::Scss},
                                        std::pair{"$gap: 4px !default;", D::Less},
                                        std::pair{"@gap: 4px; a { --b: @gap; }", D::Less}}) {
    SCOPED_TRACE(source);
    for (const ParsedVariableFact& fact : variable_facts(source, dialect)) {
      // Declarations are the one kind allowed to carry these fields. What remains includes the
      // "$a" inside "b" in the first row, which must not take over "1" or the default flag from
      // the declaration of the same name.
      if (fact.kind == ParsedVariableFactKind::ScssDeclaration) continue;
      SCOPED_TRACE(fact.name);
      EXPECT_EQ(fact.value_text, std::nullopt);
      EXPECT_FALSE(fact.is_default);
      EXPECT_FALSE(fact.is_top_level);
    }
  }
}

// The predicate sees only tokens, so a row may stop in the middle of a statement, at an opening
// brace or earlier. A variable with a colon after it is a declaration, and a lone "$a" is not. In
// at-rules the place decides: "$i" before "from" is declared, while "$n" after "through" is only
// read.
TEST(VariableFacts, ScssVariableDeclarationReadsItsStatement) {
  struct Case {
    std::string_view source;
    std::size_t variable;  // which `ScssVariable` token, from 0
    bool is_declaration;
  };
  const Case cases[] = {
      {"$a: 1;", 0, true},
      {"$a : 1;", 0, true},
      {"b: $a;", 0, false},
      {"@each $key, $val in $map {", 0, true},
      {"@each $key, $val in $map {", 1, true},
      {"@each $key, $val in $map {", 2, false},
      // An `in` inside parentheses does not end the loop variables.
      {"@each $a in (in, $b) {", 1, false},
      {"@EACH $a in $b", 0, true},
      {"@for $i from 1 through $n {", 0, true},
      {"@for $i from 1 through $n {", 1, false},
      {"@mixin m($a, $b) {", 0, true},
      {"@mixin m($a, $b) {", 1, true},
      {"@function f($a...) {", 0, false},
      {"@include m($a, $b);", 0, false},
      {"@include m($a, $b);", 1, false},
      // The statement ends at a semicolon; an earlier `@mixin` does not count.
      {"@mixin m($a); c: f($b, 1);", 1, false},
      {"@if $a == 1 {", 0, false},
      {"$a", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.source << " #" << c.variable);
    // The vector is moved out of the temporary parse output into a local, because the search and
    // the predicate use it after that temporary is gone.
    const std::vector<zavel_parser::lex::Token> tokens =
        zavel_parser::parse::tokenize(c.source, D::Scss).tokens;
    std::size_t index = 0;
    for (std::size_t seen = 0; index < tokens.size(); ++index) {
      // The count rises only on variable tokens, since the left side of the condition is tested
      // first. For variable 1 of "@each $key, $val in $map {", "$key" compares 0 with 1 and raises
      // the count, then "$val" compares equal and the loop stops with index on it.
      if (tokens[index].kind == K::ScssVariable && seen++ == c.variable) break;
    }
    // If the source has fewer variables than the row asks for, index runs to the end. The
    // assertion reports that as a bad row and keeps the predicate from being given a position past
    // the tokens.
    ASSERT_LT(index, tokens.size());
    EXPECT_EQ(scss_variable_token_is_declaration(tokens, index), c.is_declaration);
  }
}

}  // namespace
