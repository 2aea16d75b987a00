/*
 * Runs small stylesheets through parsing, fact extraction, block collection and summary, and
 * compares the Sass facts that come out. sass_facts builds that chain from one source, while
 * symbol_fact_lines and use_edge_lines flatten nested facts into short strings that a table can
 * hold. The cases pin how references resolve within a file: variables by root declaration,
 * parameter or shared selector name, mixins and functions by bare name. Module edges, the dialects
 * without Sass facts and two helper functions are covered too.
 */
#include "zavel-parser/src/public_product/intermediate_sass.hpp"

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/public_product.hpp"
#include "zavel-parser/src/public_product/intermediate_lookups.hpp"
#include "zavel-parser/src/public_product/style_blocks.hpp"
#include "zavel-parser/src/public_product/syntax_index.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using zavel_parser::public_product::is_sass_variable_reference_resolved;
using zavel_parser::public_product::ParserIndexSassFactsV0;
using zavel_parser::public_product::ParserIndexSassModuleForwardFactV0;
using zavel_parser::public_product::ParserIndexSassModuleUseFactV0;
using zavel_parser::public_product::ParserIndexSassSelectorSymbolFactV0;
using zavel_parser::public_product::ParserIndexSassSymbolDeclFactV0;
using zavel_parser::public_product::sass_module_forward_member_symbol_kind;
using zavel_parser::public_product::SassVariableDeclScope;
using zavel_parser::public_product::SourceLineIndex;
using zavel_parser::public_product::StyleBlock;
using zavel_parser::public_product::StyleBlockIndex;
using zavel_parser::public_product::StyleBlockList;
using zavel_parser::public_product::summarize_sass_index_facts;
using zavel_parser::public_product::syntax_index::ProductSyntaxIndexV0;
using zavel_parser::spans::ParserByteSpanV0;
using D = zavel_syntax::StyleDialect;
using Names = std::vector<std::string>;

// The Sass member of `source` as the index summarizer builds it.
ParserIndexSassFactsV0 sass_facts(std::string_view source, D dialect = D::Scss) {
  // Every stage gets the same source text, because references and blocks are matched by byte
  // offset in the summary.
  const SourceLineIndex line_index(source);
  const zavel_parser::parse::ParseResult result = zavel_parser::parse::parse(source, dialect);
  const auto facts =
      zavel_parser::facts::ProductFacts::from(zavel_parser::facts::facts_from_cst(source, result));
  const StyleBlockList blocks =
      zavel_parser::public_product::style_blocks::collect_style_blocks_from_cst(source, line_index,
                                                                                result);
  // The index hands out pointers into `blocks.blocks`, so `blocks` is kept in a local that lives
  // until the summary is done.
  const StyleBlockIndex block_index(blocks.blocks, blocks.metas, blocks.links);
  const ProductSyntaxIndexV0 syntax_index = ProductSyntaxIndexV0::from_parse(source, result);
  return summarize_sass_index_facts(source, line_index, facts, block_index, syntax_index);
}

// "selector: kind [ns.]name resolution" per selector symbol fact, in order.
Names symbol_fact_lines(const ParserIndexSassFactsV0& sass) {
  Names lines;
  // The facts are written in the order given, without sorting, so a test on these lines pins that
  // order as well. A fact with no namespace gets no prefix.
  for (const ParserIndexSassSelectorSymbolFactV0& fact : sass.selector_symbol_facts) {
    lines.push_back(fact.selector_name + ": " + std::string(fact.symbol_kind) + " " +
                    (fact.namespace_name ? *fact.namespace_name + "." : "") + fact.name + " " +
                    std::string(fact.resolution));
  }
  return lines;
}

TEST(SassIndexFacts, ResolvesVariableReferencesWithinTheFile) {
  struct Case {
    const char* source;
    Names resolved;
    Names unresolved;
    Names selectors_with_resolved;
    Names selectors_with_unresolved;
  };
  // A root declaration resolves a reference even when it comes later in the file. One inside a
  // rule reaches other rules that share a selector name, so `$b` from `.x, .y` resolves in `.y`,
  // but from `.x` alone it does not. A mixin parameter resolves its name outside the mixin too,
  // and `ns.$c` goes in neither list.
  const std::vector<Case> cases = {
      {"$a: 1; .x { color: $a; }", {"a"}, {}, {"x"}, {}},
      {".x { color: $a; } $a: 1;", {"a"}, {}, {"x"}, {}},
      {".x { $b: 1; } .y { color: $b; }", {}, {"b"}, {}, {"y"}},
      {".x { $b: 1; } .x { color: $b; }", {"b"}, {}, {"x"}, {}},
      {".x { $b: 1; color: $b; }", {"b"}, {}, {"x"}, {}},
      {".x, .y { $b: 1; } .y { color: $b; }", {"b"}, {}, {"y"}, {}},
      {"@mixin m($p) { width: $p; } .x { width: $p; }", {"p"}, {}, {"x"}, {}},
      {".x { color: $nowhere; }", {}, {"nowhere"}, {}, {"x"}},
      {".x { color: ns.$c; }", {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    const ParserIndexSassFactsV0 sass = sass_facts(c.source);
    EXPECT_EQ(sass.same_file_resolution.resolved_variable_ref_names, c.resolved) << c.source;
    EXPECT_EQ(sass.same_file_resolution.unresolved_variable_ref_names, c.unresolved) << c.source;
    EXPECT_EQ(sass.selectors_with_resolved_variable_refs_names, c.selectors_with_resolved)
        << c.source;
    EXPECT_EQ(sass.selectors_with_unresolved_variable_refs_names, c.selectors_with_unresolved)
        << c.source;
  }
}

TEST(SassIndexFacts, SplitsDeclaredVariablesFromParameters) {
  const ParserIndexSassFactsV0 sass = sass_facts("$a: 1; @mixin m($p, $q: 2) { $r: $p; }");
  // `$r` counts as a declared variable although it stands in a mixin body, while the parameters go
  // to a list of their own.
  EXPECT_EQ(sass.variable_decl_names, (Names{"a", "r"}));
  EXPECT_EQ(sass.variable_parameter_names, (Names{"p", "q"}));
  EXPECT_EQ(sass.variable_ref_names, (Names{"p"}));

  // Parameters still get a declaration fact; the list keeps fact order.
  Names decls;
  for (const ParserIndexSassSymbolDeclFactV0& fact : sass.symbol_decl_facts) {
    decls.push_back(std::string(fact.symbol_kind) + " " + fact.name);
  }
  EXPECT_EQ(decls, (Names{"variable a", "mixin m", "variable p", "variable q", "variable r"}));
  // The span covers the name without its `$`: in `$a: 1;` the sign is at 0 and the name at 1..2.
  EXPECT_EQ(sass.symbol_decl_facts[0].byte_span, (ParserByteSpanV0{1, 2}));
}

TEST(SassIndexFacts, PairsEveryReferenceWithTheSelectorsAroundIt) {
  struct Case {
    const char* source;
    Names lines;
  };
  // A reference with a namespace is `external` whatever the file declares: `ns.m` is external
  // though `m` exists. The mixin case also shows that facts need not follow source order, as
  // `ns.m` comes before `n` here but after it in the source. On a rule with two selectors, one
  // reference gives two facts.
  const std::vector<Case> cases = {
      {"$a: 1; .x { color: $a; }", {"x: variable a resolved"}},
      {".x, .y { color: ns.$c; }", {"x: variable ns.c external", "y: variable ns.c external"}},
      {"@mixin m {} .x { @include m; @include n; @include ns.m; }",
       {"x: mixin m resolved", "x: mixin ns.m external", "x: mixin n unresolved"}},
      // Unqualified calls are facts only for functions the file declares.
      {"@function f() { @return 1; } .x { width: f() + g() + ns.f(); }",
       {"x: function f resolved", "x: function ns.f external"}},
      // Outside every rule there is no selector to pair with.
      {"$a: $b; @include m;", {}},
      // The same reference twice at one selector gives one fact per span.
      {".x { a: $v; b: $v; }", {"x: variable v unresolved", "x: variable v unresolved"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(symbol_fact_lines(sass_facts(c.source)), c.lines) << c.source;
  }
}

TEST(SassIndexFacts, ResolvesIncludesAndCallsByBareName) {
  const ParserIndexSassFactsV0 sass = sass_facts("@mixin m {} @function f() { @return 1; }"
                                                 ".x { @include ns.m; width: ns.g(); }"
                                                 ".y { @include m; @include n; width: f(); }"
                                                 ".z { @include ns.n; }");
  EXPECT_EQ(sass.mixin_decl_names, (Names{"m"}));
  EXPECT_EQ(sass.mixin_include_names, (Names{"m", "n"}));
  EXPECT_EQ(sass.function_decl_names, (Names{"f"}));
  // `ns.g()` adds no name here, yet `.x` is still counted below among the selectors with function
  // calls.
  EXPECT_EQ(sass.function_call_names, (Names{"f"}));
  EXPECT_EQ(sass.same_file_resolution.resolved_mixin_include_names, (Names{"m"}));
  EXPECT_EQ(sass.same_file_resolution.unresolved_mixin_include_names, (Names{"n"}));
  EXPECT_EQ(sass.same_file_resolution.resolved_function_call_names, (Names{"f"}));
  EXPECT_EQ(sass.selectors_with_mixin_includes_names, (Names{"x", "y", "z"}));
  // `ns.m` and `ns.n` count by their bare names.
  EXPECT_EQ(sass.selectors_with_resolved_mixin_includes_names, (Names{"x", "y"}));
  // `.y` is in both lists because it includes `m`, which is declared, and `n`, which is not.
  EXPECT_EQ(sass.selectors_with_unresolved_mixin_includes_names, (Names{"y", "z"}));
  EXPECT_EQ(sass.selectors_with_function_calls_names, (Names{"x", "y"}));
}

// "source kind namespace" per use edge.
Names use_edge_lines(const ParserIndexSassFactsV0& sass) {
  Names lines;
  for (const ParserIndexSassModuleUseFactV0& edge : sass.module_use_edges) {
    // `-` marks an edge with no namespace name, as a wildcard use has.
    lines.push_back(edge.source + " " + std::string(edge.namespace_kind) + " " +
                    edge.namespace_name.value_or("-"));
  }
  return lines;
}

TEST(SassIndexFacts, SummarisesUseAndImportEdges) {
  const std::string_view source =
      "@use \"b\" as c; @import \"e\"; @use \"a\"; @use \"d\" as *; @import \"e\";";
  const ParserIndexSassFactsV0 sass = sass_facts(source);
  // The edges come sorted by source, not in the order b, e, a, d, e of the text. An `@import`
  // counts as a wildcard use and its repeat stays as a second edge, while the source lists below
  // name `e` once.
  EXPECT_EQ(use_edge_lines(sass),
            (Names{"a default a", "b alias c", "d wildcard -", "e wildcard -", "e wildcard -"}));
  EXPECT_EQ(sass.module_use_sources, (Names{"a", "b", "d", "e"}));
  EXPECT_EQ(sass.module_import_sources, (Names{"e"}));
  EXPECT_TRUE(sass.module_forward_sources.empty());
  // The search includes the quotes because the span does, hence 3 bytes for a one-letter source.
  // The text is one ASCII line, so the end character equals the byte offset a + 3.
  const uint64_t a = source.find("\"a\"");
  EXPECT_EQ(sass.module_use_edges[0].byte_span, (ParserByteSpanV0{a, a + 3}));
  EXPECT_EQ(sass.module_use_edges[0].range.end.character, a + 3);
}

TEST(SassIndexFacts, ReadsForwardPrefixVisibilityAndMembers) {
  struct Case {
    const char* source;
    std::string prefix;
    std::string_view visibility;
    std::vector<std::pair<std::string, std::optional<std::string_view>>> members;
  };
  // The prefix is what stands before the `*`, so `as list-*` gives `list-`, and `as pre`, with no
  // star, gives an empty one. A member written with `$` loses the sign and gets the kind
  // `variable`; a bare name can be a mixin or a function in Sass, so it has no kind.
  const std::vector<Case> cases = {
      {"@forward 'src/list' as list-* show m;", "list-", "show", {{"m", std::nullopt}}},
      {"@forward 'src/list' hide m, $v;", "", "hide", {{"m", std::nullopt}, {"v", "variable"}}},
      {"@forward \"a\" as pre;", "", "all", {}},
      {"@forward \"a\" as  p-*;", "p-", "all", {}},
      {"@forward \"a\";", "", "all", {}},
  };
  for (const Case& c : cases) {
    const ParserIndexSassFactsV0 sass = sass_facts(c.source);
    // Ends the test when the count is off, since the next line reads element 0.
    ASSERT_EQ(sass.module_forward_edges.size(), 1u) << c.source;
    const ParserIndexSassModuleForwardFactV0& edge = sass.module_forward_edges[0];
    EXPECT_EQ(edge.prefix, c.prefix) << c.source;
    EXPECT_EQ(edge.visibility_kind, c.visibility) << c.source;
    std::vector<std::pair<std::string, std::optional<std::string_view>>> members;
    for (const auto& member : edge.visibility_members) {
      members.emplace_back(member.name, member.symbol_kind);
    }
    EXPECT_EQ(members, c.members) << c.source;
    // The rule span runs from the at-keyword to the end of the rule.
    EXPECT_EQ(edge.rule_byte_span.start, 0u) << c.source;
    // Each source ends in `;` at size - 1, so this accepts a rule span with or without the
    // semicolon.
    EXPECT_GE(edge.rule_byte_span.end, std::string_view(c.source).size() - 1) << c.source;
    EXPECT_TRUE(sass.module_use_edges.empty()) << c.source;
  }
}

TEST(SassIndexFacts, ForwardRuleRangeComesFromTheLineIndex) {
  const ParserIndexSassFactsV0 sass = sass_facts("$a: 1;\n@forward \"a\" as p-*;\n");
  ASSERT_EQ(sass.module_forward_edges.size(), 1u);
  const ParserIndexSassModuleForwardFactV0& edge = sass.module_forward_edges[0];
  EXPECT_EQ(sass.module_forward_sources, (Names{"a"}));
  EXPECT_EQ(edge.rule_range.start.line, 1u);
  EXPECT_EQ(edge.rule_range.start.character, 0u);
  EXPECT_EQ(edge.range.start.line, 1u);
  EXPECT_EQ(edge.range.start.character, 9u);
}

TEST(SassIndexFacts, CssAndLessHaveNoSassMember) {
  for (const auto& [source, dialect] : std::vector<std::pair<const char*, D>>{
           {".x { color: $a; } @import \"b\";", D::Css},
           {"@a: 1; .x { color: @a; .m(); } @import \"b\";", D::Less},
       }) {
    // Comparing with a default member makes a single fact of any kind fail, even though `$a` and
    // `@import` would give facts in Scss.
    EXPECT_EQ(sass_facts(source, dialect), ParserIndexSassFactsV0{}) << source;
  }
}

TEST(SassIndexFacts, ForwardMemberSymbolKind) {
  const std::string source = "@forward 'a' show $x, y; /* é */";
  const uint64_t accent = source.find("é");
  struct Case {
    uint64_t start;
    uint64_t end;
    const char* member;
    std::optional<std::string_view> expected;
  };
  // `$` stands at 18, so the range 0..18 ends just before `$x`. A reversed range, one past the end
  // and one that splits the two UTF-8 bytes of the accent give nullopt, the same answer as for
  // `y`, which is listed without a `$`.
  const std::vector<Case> cases = {
      {0, source.size(), "x", "variable"}, {0, source.size(), "y", std::nullopt},
      {0, 18, "x", std::nullopt},  // the "$x" is cut off
      {20, 10, "x", std::nullopt},         {0, source.size() + 1, "x", std::nullopt},
      {0, accent + 1, "x", std::nullopt},  // inside the accent
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sass_module_forward_member_symbol_kind(source, c.start, c.end, c.member), c.expected)
        << c.start << ".." << c.end << " " << c.member;
  }
}

TEST(SassIndexFacts, VariableResolutionNeedsASharedSelectorName) {
  // Two rules, `.a, .b { }` and `.c { }`, as blocks.
  std::vector<StyleBlock> blocks(2);
  blocks[0].selector_names = {"a", "b"};
  blocks[0].target_span = {.start = 0, .end = 10};
  blocks[1].selector_names = {"c"};
  blocks[1].target_span = {.start = 20, .end = 30};
  const StyleBlockIndex index(blocks);
  const std::set<std::string> root = {"root"};
  const std::set<std::string> parameters = {"param"};
  // `v` is declared under `b` and `z`: sharing `b` with the first block is enough at 5, while `c`
  // at 25 shares nothing. `w` has no selector to share, so it does not resolve even inside a rule.
  const std::vector<SassVariableDeclScope> scopes = {{"v", {"b", "z"}}, {"w", {}}};
  struct Case {
    const char* name;
    uint64_t start;
    bool expected;
  };
  // Root and parameter names need no shared selector: `root` resolves at 15, between the blocks,
  // where `v` fails because no block gives a name.
  const std::vector<Case> cases = {
      {"v", 5, true},     {"v", 25, false},    {"w", 5, false}, {"v", 15, false},
      {"root", 15, true}, {"param", 25, true}, {"x", 5, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_sass_variable_reference_resolved(c.name, c.start, index, root, parameters, scopes),
              c.expected)
        << c.name << " at " << c.start;
  }
}

}  // namespace
