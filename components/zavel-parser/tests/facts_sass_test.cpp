/*
 * Checks the collectors for Sass symbols, includes, extend targets and placeholder definitions. A
 * test parses a short source, hands source and parse result to one collector and renders the facts
 * as strings that quote the text they cover, so a wrong offset shows up as wrong text. Most
 * comparisons are on whole vectors, which makes count and order part of the expectation. Callable
 * signatures hang off a declaration fact by pointer and may be null, so tests compare or assert
 * that pointer before reading through it.
 */
#include "zavel-parser/src/facts/sass.hpp"

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_parser::facts::sass {
namespace {

using zavel_syntax::StyleDialect;

// The source text a fact's range covers, so that expectations show spans
// without counted offsets.
std::string covered(std::string_view source, uint32_t start, uint32_t end) {
  // `end` is exclusive, so an empty range gives an empty string.
  return std::string(source.substr(start, end - start));
}

// The namespace can be seen only through this text, because spans leave it out: `@include ns.m(1,
// 2)` gives a symbol fact "ns.m" that covers just "m".
std::string qualified(const std::optional<std::string>& namespace_name, const std::string& name) {
  return namespace_name ? *namespace_name + "." + name : name;
}

// "role ns.name [covered text]" for every fact of `kinds`, or of all kinds.
std::vector<std::string> symbols(std::string_view source, StyleDialect dialect = StyleDialect::Scss,
                                 std::vector<ParsedSassSymbolFactKind> kinds = {}) {
  const parse::ParseResult result = parse::parse(source, dialect);
  std::vector<std::string> out;
  for (const ParsedSassSymbolFact& fact : collect_sass_symbol_facts_from_cst(source, result)) {
    // An empty `kinds` means no filter, not that nothing matches.
    if (!kinds.empty() && std::ranges::find(kinds, fact.kind) == kinds.end()) continue;
    out.push_back(std::string(fact.symbol_kind) + ":" + std::string(fact.role) + " " +
                  qualified(fact.namespace_name, fact.name) + " [" +
                  covered(source, fact.start, fact.end) + "]");
  }
  return out;
}

// The first mixin or function declaration of `source`.
ParsedSassSymbolFact first_callable_declaration(std::string_view source, StyleDialect dialect) {
  const parse::ParseResult result = parse::parse(source, dialect);
  // The vector lives only as long as this loop, so the match is returned as a copy; a reference
  // into it would dangle.
  for (ParsedSassSymbolFact& fact : collect_sass_symbol_facts_from_cst(source, result)) {
    if (fact.kind == ParsedSassSymbolFactKind::MixinDeclaration ||
        fact.kind == ParsedSassSymbolFactKind::FunctionDeclaration) {
      return fact;
    }
  }
  // ADD_FAILURE records the failure and carries on. The fatal FAIL and ASSERT macros return
  // without a value and would not compile in a function that returns a fact.
  ADD_FAILURE() << "no callable declaration in " << source;
  return {};
}

// "a, b=2px, rest variadic".
std::string parameters_text(const ParsedSassCallableSignatureFact& signature) {
  // Default comes before the variadic mark, so `$a: 1...` reads "a=1 variadic". No parameters give
  // "", the same text as for a callable without a list.
  std::string out;
  for (const ParsedSassCallableParameterFact& parameter : signature.parameters) {
    if (!out.empty()) out += ", ";
    out += parameter.name;
    if (parameter.default_value) out += "=" + *parameter.default_value;
    if (parameter.variadic) out += " variadic";
  }
  return out;
}

// A declaration covers the name without its `$`, while a reference covers the token with it. For
// `ns.$c` the span is still only `$c` and the namespace is held apart. A maintainer who uses these
// spans for edits has to treat the two roles differently.
TEST(SassSymbolFacts, VariableDeclarationsSpanTheNameAndReferencesTheToken) {
  constexpr std::string_view source = "$a: 1; .x { color: $a; } .y { color: ns.$c; }";
  EXPECT_EQ(symbols(source), (std::vector<std::string>{
                                 "variable:declaration a [a]",
                                 "variable:reference a [$a]",
                                 "variable:reference ns.c [$c]",
                             }));
}

// Commas split the list only outside nested brackets and interpolation, so `fn(1, 2)` stays one
// default. Entries that are empty or lack a `$` are dropped: `(, $a, x, )` leaves just a.
// `@content` counts for the mixin even when it sits in a nested rule or in the block of an
// include.
TEST(SassSymbolFacts, CallableSignatures) {
  struct Case {
    std::string_view source;
    StyleDialect dialect;
    std::string parameters;
    bool accepts_content;
    bool is_top_level;
  };
  const Case cases[] = {
      {"@mixin m($a, $b: 2px, $rest...) { @content; }", StyleDialect::Scss,
       "a, b=2px, rest variadic", true, true},
      // Parentheses of the body are no parameter list.
      {"@mixin m { width: calc($x + 1); }", StyleDialect::Scss, "", false, true},
      {"@mixin m /* note */ ($x) { }", StyleDialect::Scss, "x", false, true},
      {"@mixin m($a: fn(1, 2), $b: [1, 2], $c: #{1, 2}) { }", StyleDialect::Scss,
       "a=fn(1, 2), b=[1, 2], c=#{1, 2}", false, true},
      {"@mixin m($a: 1...) { }", StyleDialect::Scss, "a=1 variadic", false, true},
      {"@mixin m(, $a, x, ) { }", StyleDialect::Scss, "a", false, true},
      // A list left open when the body starts declares nothing.
      {"@mixin m($a { width: f($b)); }", StyleDialect::Scss, "", false, true},
      {"@mixin m { @include x { @content; } }", StyleDialect::Scss, "", true, true},
      {"@mixin m { .a { @content; } }", StyleDialect::Scss, "", true, true},
      {"@function f($n) { @return $n; }", StyleDialect::Scss, "n", false, true},
      {".x { @mixin m($a) { @content; } }", StyleDialect::Scss, "a", true, false},
      {"@mixin m($a: 1)\n  width: $a\n  @content\n", StyleDialect::Sass, "a=1", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const ParsedSassSymbolFact fact = first_callable_declaration(c.source, c.dialect);
    // The pointer is read right below, so a missing signature has to end the test here, at the
    // cost of the cases that follow.
    ASSERT_NE(fact.signature, nullptr);
    EXPECT_EQ(parameters_text(*fact.signature), c.parameters);
    EXPECT_EQ(fact.signature->accepts_content, c.accepts_content);
    EXPECT_EQ(fact.is_top_level, c.is_top_level);
  }
}

// The walk has to credit `@content` to the innermost open callable. Although it lies textually
// inside `outer` too, only `inner` accepts content, and `last` shows that nothing leaks into a
// later sibling.
TEST(SassSymbolFacts, ContentBelongsToTheNearestCallable) {
  constexpr std::string_view source = "@mixin outer { @mixin inner { @content; } } @mixin last { }";
  const parse::ParseResult result = parse::parse(source, StyleDialect::Scss);
  std::vector<std::pair<std::string, bool>> content;
  for (const ParsedSassSymbolFact& fact : collect_sass_symbol_facts_from_cst(source, result)) {
    // The source has nothing but mixin declarations with blocks, so a fact without a signature is
    // an error. The name is printed because the loop has no trace.
    ASSERT_NE(fact.signature, nullptr) << fact.name;
    content.emplace_back(fact.name, fact.signature->accepts_content);
  }
  EXPECT_EQ(content, (std::vector<std::pair<std::string, bool>>{
                         {"outer", false}, {"inner", true}, {"last", false}}));
}

// The declaration is still reported with its name, but without a signature. `is_top_level` is
// false as well although `m` stands at the root, so false does not by itself mean that a
// declaration is nested.
TEST(SassSymbolFacts, SignaturesNeedScssOrSassAndABlock) {
  struct Case {
    std::string_view source;
    StyleDialect dialect;
  };
  const Case cases[] = {
      {"@mixin m($a) { @content; }", StyleDialect::Css},
      {"@mixin m($a);", StyleDialect::Scss},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const ParsedSassSymbolFact fact = first_callable_declaration(c.source, c.dialect);
    EXPECT_EQ(fact.name, "m");
    EXPECT_EQ(fact.signature, nullptr);
    EXPECT_FALSE(fact.is_top_level);
  }
}

// Names inside the content block of an include are reported after the include that holds them. A
// declaration takes a plain name only, so `@mixin ns.m` gives nothing, whereas `@include ns.m` is
// fine.
TEST(SassSymbolFacts, MixinDeclarationsAndIncludes) {
  struct Case {
    std::string_view source;
    std::vector<std::string> facts;
  };
  const Case cases[] = {
      {"@mixin m { } @function f() { @return 1; }",
       {"mixin:declaration m [m]", "function:declaration f [f]"}},
      {"@include m; @include ns.m(1, 2);", {"mixin:include m [m]", "mixin:include ns.m [m]"}},
      {"@include a { @include b; }", {"mixin:include a [a]", "mixin:include b [b]"}},
      // No name, or a dotted one where only a plain name is allowed.
      {"@mixin ns.m { } @mixin 'm' { } @include ns.; @include 'm';", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(symbols(c.source), c.facts);
  }
}

// A plain call counts only if the source declares a function of that name, with `-` and `_` taken
// as equal: `my-fn(1)` matches `my_fn` and keeps its own spelling. `rgba(` has no declaration and
// is dropped, yet `ns.rgba(0)` is kept because of its namespace. The `late` case shows that a
// declaration after the call is enough, so matching cannot be done in a single pass that knows
// only earlier names.
TEST(SassSymbolFacts, FunctionCalls) {
  // Each piece ends in a blank so that the pieces and the appended case stay separate. The bodies
  // contain no calls, so the prefix adds nothing to the expected lists.
  constexpr std::string_view declarations = "@function double($n) { @return $n * 2; } "
                                            "@function my_fn() { @return 1; } "
                                            "@function my-other() { @return 1; } ";
  struct Case {
    std::string_view source;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {".a { w: double(2px); }", {"double"}},
      {".a { w: ns.double(2px) ns.rgba(0); }", {"ns.double", "ns.rgba"}},
      {".a { w: double (1); }", {"double"}},
      // Only white space and `_` are normalised, not letter case.
      {".a { w: Double(2px); }", {}},
      {".a { w: my-fn(1) my_other(1); }", {"my-fn", "my_other"}},
      {".a { w: double; }", {}},
      {".a { w: rgba(0, 0, 0, 0.5); }", {}},
      {"@include m(double(1));", {}},
      {".a { @include m; w: double(1); }", {"double"}},
      {"@include m { w: double(1); }", {"double"}},
      {"@function g($n) { @return double($n - 1); }", {"double"}},
      {"@function g($n) { @if double($n) > 2 { @return 1; } @return 0; }", {"double"}},
      {".a { w: late(1); } @function late() { @return 1; }", {"late"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // The joined text needs an owner that outlives the loop below, since offsets in the facts
    // refer to it and not to `c.source`.
    const std::string source = std::string(declarations) + std::string(c.source);
    std::vector<std::string> calls;
    const parse::ParseResult result = parse::parse(source, StyleDialect::Scss);
    for (const ParsedSassSymbolFact& fact : collect_sass_symbol_facts_from_cst(source, result)) {
      // The prefix yields declarations and variable references as well; they are left out here.
      if (fact.kind != ParsedSassSymbolFactKind::FunctionCall) continue;
      // The span covers the bare name: for `ns.double(2px)` it is "double", with neither namespace
      // nor parentheses.
      EXPECT_EQ(covered(source, fact.start, fact.end), fact.name);
      calls.push_back(qualified(fact.namespace_name, fact.name));
    }
    EXPECT_EQ(calls, c.calls);
  }
}

// Neither `$a` in plain CSS nor the `@a` variables of Less may turn into Sass symbols.
TEST(SassSymbolFacts, OnlyScssAndSassHaveVariables) {
  EXPECT_EQ(symbols("$a: 1; .x { color: $a; }", StyleDialect::Css), std::vector<std::string>{});
  EXPECT_EQ(symbols("@a: 1; .x { color: @a; }", StyleDialect::Less), std::vector<std::string>{});
}

// "ns.name (arguments) [covered text]" for every include.
std::vector<std::string> includes(std::string_view source,
                                  StyleDialect dialect = StyleDialect::Scss) {
  const parse::ParseResult result = parse::parse(source, dialect);
  std::vector<std::string> out;
  for (const ParsedSassIncludeFact& fact : collect_sass_include_facts_from_cst(source, result)) {
    // This adds one pair of parentheses around `arguments_text`, which brings its own, so `m(1,
    // 2)` shows as "m ((1, 2))" and an include without arguments as "m ()".
    out.push_back(qualified(fact.namespace_name, fact.name) + " (" + fact.arguments_text + ") [" +
                  covered(source, fact.start, fact.end) + "]");
  }
  return out;
}

// The span runs from `@include` to the last significant token before the block or the end of the
// statement. `m( 1 ) ;` therefore loses the blank before the semicolon but keeps those inside the
// parentheses. A `using ($x)` clause counts as part of the arguments, and an include without a
// plain name gives no fact.
TEST(SassIncludeFacts, NamesArgumentsAndSpans) {
  struct Case {
    std::string_view source;
    StyleDialect dialect;
    std::vector<std::string> includes;
  };
  const Case cases[] = {
      {"@include m;", StyleDialect::Scss, {"m () [@include m]"}},
      {"@include ns.m(1, 2);", StyleDialect::Scss, {"ns.m ((1, 2)) [@include ns.m(1, 2)]"}},
      {"@include m( 1 ) ;", StyleDialect::Scss, {"m (( 1 )) [@include m( 1 )]"}},
      {"@include m($a...) { color: red; }",
       StyleDialect::Scss,
       {"m (($a...)) [@include m($a...)]"}},
      {"@include m(1) using ($x) { }",
       StyleDialect::Scss,
       {"m ((1) using ($x)) [@include m(1) using ($x)]"}},
      {".a { @include m }", StyleDialect::Scss, {"m () [@include m]"}},
      {"@include ns.; @include; @include 'm';", StyleDialect::Scss, {}},
      // In indented Sass the line end ends the statement.
      {"@include m(1)\n.a\n  @include n\n",
       StyleDialect::Sass,
       {"m ((1)) [@include m(1)]", "n () [@include n]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(includes(c.source, c.dialect), c.includes);
  }
}

// Spans stop before the content block, so the span of `a` does not overlap those of `b`, `c` and
// `d` inside it. Nested includes follow their parent, and one reached through two enclosing
// blocks, such as `d`, must still appear once.
TEST(SassIncludeFacts, IncludesInContentBlocksAreReportedOnceInSourceOrder) {
  constexpr std::string_view source =
      "@include a { @include b; @include c { @include d; } } .x { @include e; }";
  EXPECT_EQ(includes(source), (std::vector<std::string>{
                                  "a () [@include a]",
                                  "b () [@include b]",
                                  "c () [@include c]",
                                  "d () [@include d]",
                                  "e () [@include e]",
                              }));
}

// Only the first target of a comma list is reported, so `.a, .b` gives a alone. White space after
// the dot is accepted and stays in the span, as in `[. a]`. The optional flag ignores letter case
// and blanks after the `!`. A type selector is no target here.
TEST(SassExtendFacts, Targets) {
  struct Case {
    std::string_view source;
    StyleDialect dialect;
    std::vector<std::string> targets;  // "kind name [covered text] optional"
  };
  const Case cases[] = {
      {".x { @extend .a !optional; }", StyleDialect::Scss, {"class a [.a] optional"}},
      {".x { @extend .a ! OPTIONAL; }", StyleDialect::Scss, {"class a [.a] optional"}},
      {".x { @extend %p; }", StyleDialect::Scss, {"placeholder p [%p]"}},
      {".x { @extend .a, .b; }", StyleDialect::Scss, {"class a [.a]"}},
      {".x { @extend . a; }", StyleDialect::Scss, {"class a [. a]"}},
      {".x { @extend a; }", StyleDialect::Scss, {}},
      {".x { @extend .a; @extend %b; }",
       StyleDialect::Scss,
       {"class a [.a]", "placeholder b [%b]"}},
      {".x\n  @extend %p\n", StyleDialect::Sass, {"placeholder p [%p]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const parse::ParseResult result = parse::parse(c.source, c.dialect);
    std::vector<std::string> targets;
    for (const ParsedExtendTargetFact& fact :
         collect_extend_target_facts_from_cst(c.source, result)) {
      targets.push_back(
          std::string(fact.kind == ParsedExtendTargetKind::Class ? "class " : "placeholder ") +
          fact.name + " [" + covered(c.source, fact.start, fact.end) + "]" +
          (fact.is_optional ? " optional" : ""));
    }
    EXPECT_EQ(targets, c.targets);
  }
}

// Only a placeholder in the header of a style rule defines one; `@extend %p` merely uses it. A
// list gives one fact per placeholder, and `.b %s` gives s although it is not first. A surrounding
// `@media` takes away the top-level flag just as a rule does.
TEST(SassPlaceholderDefinitionFacts, PlaceholdersOfStyleRules) {
  struct Case {
    std::string_view source;
    StyleDialect dialect;
    std::vector<std::string> placeholders;  // "name [covered text] top"
  };
  const Case cases[] = {
      {"%p { } %t, %u { }", StyleDialect::Scss, {"p [%p] top", "t [%t] top", "u [%u] top"}},
      {".a { .b %s { } } @media s { %r { } }", StyleDialect::Scss, {"s [%s]", "r [%r]"}},
      {".x { @extend %p; }", StyleDialect::Scss, {}},
      {"%p\n  color: red\n", StyleDialect::Sass, {"p [%p] top"}},
      {"%p { }", StyleDialect::Css, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const parse::ParseResult result = parse::parse(c.source, c.dialect);
    std::vector<std::string> placeholders;
    for (const ParsedSassPlaceholderDefinitionFact& fact :
         collect_sass_placeholder_definition_facts_from_cst(c.source, result)) {
      placeholders.push_back(fact.name + " [" + covered(c.source, fact.start, fact.end) + "]" +
                             (fact.is_top_level ? " top" : ""));
    }
    EXPECT_EQ(placeholders, c.placeholders);
  }
}

}  // namespace
}  // namespace zavel_parser::facts::sass
