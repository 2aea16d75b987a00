/*
 * Checks the facts read from CSS Modules syntax: @value definitions, imports and aliases, and
 * composes declarations with the classes that own them. Many tests are tables of short sources;
 * one check overload for @value and one for composes parse the source once, run their collectors
 * over that result and print the facts as text lines, which are compared in order. Other tests
 * feed token lists straight to the scans for statement ends, declaration colons, import sources
 * and global( ranges. Those scans work with token indexes, while the facts carry byte offsets into
 * the source.
 */
#include "zavel-parser/src/facts/css_modules.hpp"

#include "zavel-parser/src/parse.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zavel_parser::facts;
using namespace zavel_parser::facts::css_modules;
using zavel_parser::parse::ParseResult;
using D = zavel_syntax::StyleDialect;
using Lines = std::vector<std::string>;

// The range is half-open, and substr wants a length, hence end - start. The result is a view into
// the source, which has to outlive it. A start past the end of the source makes substr throw.
std::string_view slice(std::string_view source, uint32_t start, uint32_t end) {
  return source.substr(start, end - start);
}

// A fact's name, followed by the source text of its range when that differs
// (a trimmed or aliased source), so the lines pin down every span.
std::string name_at(std::string_view source, const std::string& name, uint32_t start,
                    uint32_t end) {
  // An import of './x.css' prints as ./x.css @'./x.css', because the name has lost its quotes but
  // the range still covers them. A plain name prints alone.
  const std::string_view text = slice(source, start, end);
  return text == name ? name : name + " @" + std::string(text);
}

std::string joined(const std::vector<std::string>& names) {
  std::string out = "[";
  // A size above 1 means that a name already follows the bracket, so b and c give [b c], and an
  // empty list gives [].
  for (const std::string& name : names) out += (out.size() > 1 ? " " : "") + name;
  return out + "]";
}

std::string_view kind_text(ParsedCssModuleValueFactKind kind) {
  switch (kind) {
  case ParsedCssModuleValueFactKind::Definition:
    return "Definition";
  case ParsedCssModuleValueFactKind::Reference:
    return "Reference";
  case ParsedCssModuleValueFactKind::ImportSource:
    return "ImportSource";
  }
  // Reached just for a value outside the enumerators. The text matches no expected line, so such a
  // fact fails the comparison.
  return "?";
}

// Whatever is not Target prints as ImportSource, so a further enumerator would need its own branch
// here.
std::string_view kind_text(ParsedCssModuleComposesFactKind kind) {
  return kind == ParsedCssModuleComposesFactKind::Target ? "Target" : "ImportSource";
}

std::string_view kind_text(ParsedCssModuleComposesEdgeKind kind) {
  switch (kind) {
  case ParsedCssModuleComposesEdgeKind::Local:
    return "Local";
  case ParsedCssModuleComposesEdgeKind::Global:
    return "Global";
  case ParsedCssModuleComposesEdgeKind::External:
    return "External";
  }
  return "?";
}

// -- @value ------------------------------------------------------------------------

struct ValueCase {
  std::string_view source;
  Lines facts;             // "Kind name[ @source text]"
  Lines import_edges;      // "imported -> local from source"
  Lines definition_edges;  // "name -> [references]: source text of the range"
  // Has to stay the last field: the tables initialize by position, and a case that stops after the
  // edges gets CSS.
  D dialect = D::Css;
};

// The comparisons are EXPECTs, so a mismatch in the facts still lets both edge lists be checked.
// Vectors compare element by element, which makes the order of the facts part of the expectation.
void check(const ValueCase& c) {
  SCOPED_TRACE(c.source);
  const ParseResult result = zavel_parser::parse::parse(c.source, c.dialect);
  Lines facts;
  for (const ParsedCssModuleValueFact& fact :
       collect_css_module_value_facts_from_cst(c.source, result)) {
    facts.push_back(std::string(kind_text(fact.kind)) + " " +
                    name_at(c.source, fact.name, fact.start, fact.end));
  }
  EXPECT_EQ(facts, c.facts);

  Lines import_edges;
  for (const ParsedCssModuleValueImportEdgeFact& edge :
       collect_css_module_value_import_edge_facts_from_cst(c.source, result)) {
    // Both names must be the exact source text of their ranges. Without an alias the two ranges
    // cover the same word, as for a in "@value a from './x.css';".
    EXPECT_EQ(slice(c.source, edge.imported_start, edge.imported_end), edge.imported_name);
    EXPECT_EQ(slice(c.source, edge.local_start, edge.local_end), edge.local_name);
    // The binding range is that of the imported name, not of the local one. In "@value a, b as c
    // from './x.css';" the edge of b has imported and binding range 10 to 11 and local range 15 to
    // 16.
    EXPECT_EQ(edge.binding_start, edge.imported_start);
    EXPECT_EQ(edge.binding_end, edge.imported_end);
    import_edges.push_back(edge.imported_name + " -> " + edge.local_name + " from " +
                           edge.import_source);
  }
  EXPECT_EQ(import_edges, c.import_edges);

  Lines definition_edges;
  for (const ParsedCssModuleValueDefinitionEdgeFact& edge :
       collect_css_module_value_definition_edge_facts_from_cst(c.source, result)) {
    // The printed range starts at the at-keyword, so several names defined by one statement share
    // the same text.
    definition_edges.push_back(edge.definition_name + " -> " + joined(edge.reference_names) + ": " +
                               std::string(slice(c.source, edge.start, edge.end)));
  }
  EXPECT_EQ(definition_edges, c.definition_edges);
}

// In an import, a name without an alias is a Definition. In "b as c" the remote b is a Reference
// and the local c a Definition, and the edge runs from b to c. When the source is a path alias,
// the fact carries the path behind it, but its range stays on the alias word.
TEST(CssModuleValueFacts, ReadsDefinitionsImportsAndAliases) {
  const ValueCase cases[] = {
      {"@value primary: #f00;", {"Definition primary"}, {}, {}},
      {"@value a, b as c from './x.css';",
       {"Definition a", "Reference b", "Definition c", "ImportSource ./x.css @'./x.css'"},
       {"a -> a from ./x.css", "b -> c from ./x.css"},
       {}},
      // An alias serves imports before and after it; it is no definition.
      {"@value primary from colors;\n@value colors: './colors.css';",
       {"Definition primary", "ImportSource ./colors.css @colors"},
       {"primary -> primary from ./colors.css"},
       {}},
      {"@value colors: \"../Theme/C.SCSS\"; @value x from colors;",
       {"Definition x", "ImportSource ../Theme/C.SCSS @colors"},
       {"x -> x from ../Theme/C.SCSS"},
       {}},
      // Not a style sheet, nor a relative path: plain definitions.
      {"@value theme: './theme.json';", {"Definition theme"}, {}, {}},
      {"@value theme: 'theme.css';", {"Definition theme"}, {}, {}},
      // A later alias of the same name wins.
      {"@value c: './a.css'; @value c: './b.css'; @value x from c;",
       {"Definition x", "ImportSource ./b.css @c"},
       {"x -> x from ./b.css"},
       {}},
      // An unknown alias and a missing source name the imports but give no edge.
      {"@value x from unknown;", {"Definition x"}, {}, {}},
      {"@value a as b from;", {"Reference a", "Definition b"}, {}, {}},
      // `as` without a local name: the name stays a remote one, and its edge
      // binds it under its own name.
      {"@value a as from './x.css';",
       {"Reference a", "ImportSource ./x.css @'./x.css'"},
       {"a -> a from ./x.css"},
       {}},
      {"@value a as b, c from \"./x.css\";",
       {"Reference a", "Definition b", "Definition c", "ImportSource ./x.css @\"./x.css\""},
       {"a -> b from ./x.css", "c -> c from ./x.css"},
       {}},
      {"@value a, b;", {"Definition a", "Definition b"}, {}, {}},
      {"@VALUE a FROM './x.css';",
       {"Definition a", "ImportSource ./x.css @'./x.css'"},
       {"a -> a from ./x.css"},
       {}},
      // A url keeps its whole token text as the source.
      {"@value a from url(./x.css);",
       {"Definition a", "ImportSource url(./x.css)"},
       {"a -> a from url(./x.css)"},
       {}},
  };
  for (const ValueCase& c : cases) check(c);
}

// Facts list repeated names, edges list them once: "b b --c NONE" gives two facts for b but the
// edge [b --c]. NONE is left out of both despite its capitals, as are numbers and words such as
// solid. A value that uses no name, like 'x', gives no edge.
TEST(CssModuleValueFacts, ReadsTheNamesADefinitionUses) {
  const ValueCase cases[] = {
      // A call is no name; names inside parentheses make edges but no facts.
      {"@value gap: calc(base * 2);",
       {"Definition gap"},
       {},
       {"gap -> [base]: @value gap: calc(base * 2)"}},
      {"@value border: 1px solid brand;",
       {"Definition border", "Reference brand"},
       {},
       {"border -> [brand]: @value border: 1px solid brand"}},
      {"@value a: b b --c NONE;",
       {"Definition a", "Reference b", "Reference b", "Reference --c"},
       {},
       {"a -> [b --c]: @value a: b b --c NONE"}},
      // Every defined name gets its own edge; the range stops before `;`.
      {"@value a, b: c ;",
       {"Definition a", "Definition b", "Reference c"},
       {},
       {"a -> [c]: @value a, b: c ", "b -> [c]: @value a, b: c "}},
      // A `from` after the colon is a word of the value like any other.
      {"@value a: b from c;",
       {"Definition a", "Reference b", "Reference from", "Reference c"},
       {},
       {"a -> [b from c]: @value a: b from c"}},
      {"@value a: 'x'", {"Definition a"}, {}, {}},
  };
  for (const ValueCase& c : cases) check(c);
}

// A use counts when a declaration's value holds a defined name as a word of its own. In the second
// case the three references come from margin, composes and the :export entry, while color: A
// differs in case and is left out. In the first case primary(1) is a call and adds nothing.
TEST(CssModuleValueFacts, RecordsUsesOfDefinedNamesInDeclarations) {
  const ValueCase cases[] = {
      {"@value primary: #f00;\n.a { color: primary; background: var(--x) primary(1); }",
       {"Definition primary", "Reference primary"},
       {},
       {}},
      // Only exact texts of defined names count, imported names included.
      {"@value a from './x.css';\n.b { color: A; margin: a; composes: a; }\n:export { e: a }",
       {"Definition a", "ImportSource ./x.css @'./x.css'", "Reference a", "Reference a",
        "Reference a"},
       {"a -> a from ./x.css"},
       {}},
      // A name inside a function call or on the stop list is no use.
      {"@value red: #f00;\n.a { color: red; border: calc(red); }", {"Definition red"}, {}, {}},
      // Without definitions the declarations are not read.
      {"@value p: './p.css';\n.a { color: p; }", {}, {}, {}},
      {"$x: 1;\n@value v: 2;\n.a { width: v }", {"Definition v", "Reference v"}, {}, {}, D::Scss},
  };
  for (const ValueCase& c : cases) check(c);
}

TEST(CssModuleValueFacts, PushKeepsEachFactOnce) {
  std::vector<ParsedCssModuleValueFact> facts;
  // The set carries what was already pushed from call to call, so it has to go together with the
  // vector it guards.
  CssModuleValueFactKeySet seen;
  using K = ParsedCssModuleValueFactKind;
  push_css_module_value_fact(facts, seen, K::Definition, "a", 0, 1);
  push_css_module_value_fact(facts, seen, K::Definition, "a", 0, 1);
  // Name and range repeat here and just the kind differs, which is enough for a new fact. The next
  // call differs from the first in its range alone and is kept as well.
  push_css_module_value_fact(facts, seen, K::Reference, "a", 0, 1);
  push_css_module_value_fact(facts, seen, K::Definition, "a", 2, 3);
  const std::vector<ParsedCssModuleValueFact> expected = {
      {"a", 0, 1, K::Definition}, {"a", 0, 1, K::Reference}, {"a", 2, 3, K::Definition}};
  EXPECT_EQ(facts, expected);
}

// The result maps names to paths without their quotes. Of the four statements a and d qualify: b
// has a path that is not relative and a from after it, and the value of c is a url, not a string.
TEST(CssModuleValueFacts, PathAliasesOfTheSheet) {
  const std::string_view source = "@value a: './a.css'; @value b: '/b.less' from x;\n"
                                  "@value c: url(./c.css); @value d: \"./d.sass\";";
  const CssModuleValuePathAliases expected = {{"a", "./a.css"}, {"d", "./d.sass"}};
  EXPECT_EQ(collect_css_module_value_path_aliases_from_cst_nodes(
                source, zavel_parser::parse::parse(source, D::Css)),
            expected);
}

// -- Token scans ---------------------------------------------------------------------

std::vector<zavel_parser::lex::Token> tokens_of(std::string_view source, D dialect = D::Css) {
  // Tokenizes without parsing, as the scans need a plain token list. Blanks are tokens too and
  // count in the indexes.
  return zavel_parser::parse::tokenize(source, dialect).tokens;
}

// The index of the `n`-th token whose text is `text`.
std::size_t index_of(const std::vector<zavel_parser::lex::Token>& tokens, std::string_view text,
                     int n = 0) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    // The text is tested first, so n drops on matches only. With n = 1 the first match lowers it
    // to 0 and the second one is returned.
    if (tokens[i].text() == text && n-- == 0) return i;
  }
  // ADD_FAILURE records the failure but does not leave the function, so an index still has to be
  // returned.
  ADD_FAILURE() << "no token " << text;
  return tokens.size();
}

// A semicolon or a brace of either direction ends a statement, and the scan returns the index of
// that token. Inside parentheses or brackets they do not count: in the first case the ; after b
// and the } after d are stepped over, so the second ; is the end.
TEST(CssModuleValueScans, StatementEndsAtTheFirstTopLevelTerminator) {
  struct Case {
    std::string_view source;
    std::optional<std::string_view> end;  // none: the list length
    int occurrence = 0;                   // of the text of `end`
  };
  const Case cases[] = {
      {"a (b; c) [d}] ; e", ";", 1},
      {"a b } c", "}"},
      {"a { b }", "{"},
      {"a (b; c", std::nullopt},
      {"a ) ; b", ";"},  // a stray closer never makes the depth negative
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const auto tokens = tokens_of(c.source);
    // A case without an end expects the token count, which is what the scan returns when it runs
    // out of tokens.
    const std::size_t expected = c.end ? index_of(tokens, *c.end, c.occurrence) : tokens.size();
    EXPECT_EQ(css_module_value_statement_end(tokens, 0), expected);
  }
  const auto tokens = tokens_of("a;");
  // A start beyond the list comes back unchanged, so a caller may get an index that is not a valid
  // token.
  EXPECT_EQ(css_module_value_statement_end(tokens, 5), 5u);
}

// The colon is found when a name, $variable or @variable comes first, with blanks allowed around
// it, and a value follows. No colon is reported when nothing but blanks follow it or when the
// value opens with a brace, parenthesis or bracket.
TEST(CssModuleValueScans, DeclarationColon) {
  struct Case {
    std::string_view source;
    bool has_colon;
    D dialect = D::Css;
  };
  const Case cases[] = {
      {"color: red", true},     {"  --x :1px", true}, {"$x: 1", true, D::Scss},
      {"@x: 1", true, D::Less}, {": red", false},     {"1px: red", false},
      {"a: { b }", false},      {"a: (b)", false},    {"a: [b]", false},
      {"a:   ", false},         {"f(a: b)", false},  // the colon inside parentheses is not tried
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const auto tokens = tokens_of(c.source, c.dialect);
    const std::optional<std::size_t> colon = declaration_colon_index(tokens, 0, tokens.size());
    EXPECT_EQ(colon.has_value(), c.has_colon);
    // The index may be dereferenced only when one was found. A wrong presence is already reported
    // by the line above.
    if (colon) {
      EXPECT_EQ(tokens[*colon].text(), ":");
    }
  }
}

// The source is a quoted string or a known alias. Alias lookup is case-sensitive, so Alias finds
// nothing. Nested quotes are stripped as well: "'x'" becomes x.
TEST(CssModuleValueScans, ImportSourceAfterFrom) {
  const CssModuleValuePathAliases aliases = {{"alias", "./a.css"}};
  struct Case {
    std::string_view source;
    std::optional<std::string_view> text;
  };
  const Case cases[] = {
      {" './x.css'", "./x.css"}, {" \"'x'\"", "x"},     {" alias", "./a.css"},
      {" Alias", std::nullopt},  {" as", std::nullopt}, {" 12px", std::nullopt},
      {"  ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const auto tokens = tokens_of(c.source);
    const auto found = css_module_value_import_edge_source(tokens, 0, tokens.size(), aliases);
    // Ends the test when just one side has a value, because the lines below dereference both.
    ASSERT_EQ(found.has_value(), c.text.has_value());
    if (!found) continue;
    EXPECT_EQ(found->text, *c.text);
    // Token 0 is the leading blank, so the source is token 1. The range covers the token as
    // written: for " alias" the text is ./a.css but the range is 1 to 6.
    EXPECT_EQ(slice(c.source, found->start, found->end), tokens[1].text());
  }
}

// -- composes ------------------------------------------------------------------------

struct ComposesCase {
  std::string_view source;
  Lines facts;  // "Kind name[ @source text]"
  Lines edges;  // "[owners] -> [targets] Kind[ from source]: source text of the range"
  // Last again, so that cases can leave it out and get CSS.
  D dialect = D::Css;
};

// Facts and edges come from the same parse but are independent lists: a composes without an owner
// still has its target facts while its edge list stays empty.
void check(const ComposesCase& c) {
  SCOPED_TRACE(c.source);
  const ParseResult result = zavel_parser::parse::parse(c.source, c.dialect);
  Lines facts;
  for (const ParsedCssModuleComposesFact& fact :
       collect_css_module_composes_facts_from_cst(c.source, result)) {
    facts.push_back(std::string(kind_text(fact.kind)) + " " +
                    name_at(c.source, fact.name, fact.start, fact.end));
  }
  EXPECT_EQ(facts, c.facts);
  Lines edges;
  for (const ParsedCssModuleComposesEdgeFact& edge :
       collect_css_module_composes_edge_facts_from_cst(c.source, result)) {
    std::string line = joined(edge.owner_names) + " -> " + joined(edge.target_names) + " " +
                       std::string(kind_text(edge.kind));
    // The source is optional. A Local edge has none and prints without the from part.
    if (edge.import_source) line += " from " + *edge.import_source;
    edges.push_back(line + ": " + std::string(slice(c.source, edge.start, edge.end)));
  }
  EXPECT_EQ(edges, c.edges);
}

// The names inside global(c d) join the other targets of the edge, and the word global is no
// target there. A from with nothing after it is dropped, which leaves a Local edge. The edge range
// stops before the semicolon; when a closing brace ends the declaration instead, the blank before
// it is included, as in "COMPOSES: b ".
TEST(CssModuleComposesFacts, ReadsTargetsSourcesAndKinds) {
  const ComposesCase cases[] = {
      {".a { composes: b global(c d) from './m.css'; }",
       {"Target b", "Target c", "Target d", "ImportSource ./m.css @'./m.css'"},
       {"[a] -> [b c d] External from ./m.css: composes: b global(c d) from './m.css'"}},
      {".a { composes: b from global; }",
       {"Target b", "ImportSource global"},
       {"[a] -> [b] Global from global: composes: b from global"}},
      // Only the exact word global makes a global edge.
      {".a { composes: b from \"Global\"; }",
       {"Target b", "ImportSource Global @\"Global\""},
       {"[a] -> [b] External from Global: composes: b from \"Global\""}},
      {".a { composes: b from ''; }",
       {"Target b", "ImportSource  @''"},
       {"[a] -> [b] External from : composes: b from ''"}},
      {".a { composes: a from; }", {"Target a"}, {"[a] -> [a] Local: composes: a from"}},
      // Targets are distinct in an edge but each occurrence is a fact.
      {".a { composes: b b --c; }",
       {"Target b", "Target b", "Target --c"},
       {"[a] -> [b --c] Local: composes: b b --c"}},
      {".a { COMPOSES: b }", {"Target b"}, {"[a] -> [b] Local: COMPOSES: b "}},
      {".a { composes: ; }", {}, {}},
      // An unclosed global( is a plain name followed by names.
      {".a { composes: global(b }",
       {"Target global", "Target b"},
       {"[a] -> [global b] Local: composes: global(b "}},
  };
  for (const ComposesCase& c : cases) check(c);
}

// Owners are the classes in the last compound of each selector in the list. For ".b, .a:hover >
// .c, div" that gives b and c: a is only an ancestor and div has no class. A rule whose selectors
// give no owner, like a plain div, makes no edge.
TEST(CssModuleComposesFacts, OwnersAreTheRulesSubjectClasses) {
  const ComposesCase cases[] = {
      {".b, .a:hover > .c, div { composes: x; }",
       {"Target x"},
       {"[b c] -> [x] Local: composes: x"}},
      {".a .b.c { composes: x; }", {"Target x"}, {"[b c] -> [x] Local: composes: x"}},
      {"div { composes: x; }", {"Target x"}, {}},
      {":local(.a) { composes: x; }", {"Target x"}, {"[a] -> [x] Local: composes: x"}},
      {"@media (min-width: 1px) { .a { composes: x; } }",
       {"Target x"},
       {"[a] -> [x] Local: composes: x"}},
      {"@nest .n { composes: x; }", {"Target x"}, {"[n] -> [x] Local: composes: x"}},
      // Nested rules resolve against their parents; the chain of one
      // declaration never leaks into the next.
      {".card { composes: x; &__title { composes: y; } .q { composes: z; } composes: w; }\n"
       ".other { composes: v; }",
       {"Target x", "Target y", "Target z", "Target w", "Target v"},
       {"[card] -> [x] Local: composes: x", "[card__title] -> [y] Local: composes: y",
        "[q] -> [z] Local: composes: z", "[card] -> [w] Local: composes: w",
        "[other] -> [v] Local: composes: v"},
       D::Scss},
      // The indents that open indented-Sass blocks belong to the blocks, not
      // to the first statement inside them.
      {".a\n  composes: b from \"./x.sass\"\n  .c\n    composes: d\n",
       {"Target b", "ImportSource ./x.sass @\"./x.sass\"", "Target d"},
       {"[a] -> [b] External from ./x.sass: composes: b from \"./x.sass\"",
        "[c] -> [d] Local: composes: d"},
       D::Sass},
  };
  for (const ComposesCase& c : cases) check(c);
}

// Classes made global are not the module's own, so they own no edge, though the targets are still
// listed as facts. The marker :global without parentheses covers what follows it, while
// :global(.g) covers just its argument, so .a after it remains an owner.
TEST(CssModuleComposesFacts, GlobalBlocksOwnNothing) {
  const ComposesCase cases[] = {
      {":global { .a { composes: b; } }", {"Target b"}, {}},
      {":global { composes: b; }", {"Target b"}, {}},
      {":global .a { composes: b; }", {"Target b"}, {}},
      // A local marker leaves the rules inside it their own classes.
      {":local { .a { composes: b; } }", {"Target b"}, {"[a] -> [b] Local: composes: b"}},
      {":global(.g) .a { composes: b; }", {"Target b"}, {"[a] -> [b] Local: composes: b"}},
  };
  for (const ComposesCase& c : cases) check(c);
}

TEST(CssModuleComposesFacts, GlobalFunctionRange) {
  const auto tokens = tokens_of("global ( a (b) c ) d");
  const auto range = css_module_global_composes_function_range(tokens, 0, tokens.size());
  // The range is dereferenced below, so the test has to stop here without one.
  ASSERT_TRUE(range.has_value());
  EXPECT_EQ(range->first, index_of(tokens, "("));
  // The second index is the closer that balances the first parenthesis; the one that closes (b) is
  // passed over.
  EXPECT_EQ(range->second, index_of(tokens, ")", 1));
  // The end is exclusive, so this range leaves the balancing closer out and the call counts as
  // unclosed.
  EXPECT_FALSE(css_module_global_composes_function_range(tokens, 0, index_of(tokens, ")", 1)));
  // Starts at a, which is also followed by parentheses but is not the word global.
  EXPECT_FALSE(
      css_module_global_composes_function_range(tokens, index_of(tokens, "a"), tokens.size()));
  EXPECT_FALSE(css_module_global_composes_function_range(tokens_of("global b"), 0, 3));
}

// Guards against matching by word alone: here value is an ordinary property, and the second rule
// sits inside a media block. Each of the five collectors has to return an empty list.
TEST(CssModuleFacts, SheetsWithoutModulesYieldNothing) {
  const std::string_view source = ".a { color: red; value: x; } @media screen { .b { c: d } }";
  const ParseResult result = zavel_parser::parse::parse(source, D::Css);
  EXPECT_TRUE(collect_css_module_value_facts_from_cst(source, result).empty());
  EXPECT_TRUE(collect_css_module_value_import_edge_facts_from_cst(source, result).empty());
  EXPECT_TRUE(collect_css_module_value_definition_edge_facts_from_cst(source, result).empty());
  EXPECT_TRUE(collect_css_module_composes_facts_from_cst(source, result).empty());
  EXPECT_TRUE(collect_css_module_composes_edge_facts_from_cst(source, result).empty());
}

}  // namespace
