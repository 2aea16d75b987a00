/*
 * Runs small stylesheets, and a corpus of real ones, through the parser and the fact collectors,
 * then compares the lists of facts that come out. Source text is either collected in one call or
 * first parsed into a result that is then turned into facts, which lets a test look at both
 * stages. Many checks walk the roster of fact lists through one visitor, so they cover the lists
 * by position and name without spelling out each field. The last tests go one level lower, to the
 * tokens of a syntax node and the text cut from the source for a token.
 */
#include "zavel-parser/src/facts.hpp"

#include "zavel-parser/src/instrumentation.hpp"
#include "zavel-parser/tests/real_world_corpus.hpp"
#include "zavel-parser/tests/tree_dump.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_parser::facts {
namespace {

using zavel_syntax::StyleDialect;

// Every count of the set is the length of its list, for every roster entry.
void expect_counts_are_list_lengths(const ParsedStyleFacts& facts) {
  // The visitor's index is the list's position in the roster and also its slot in the counts, so a
  // roster order that differs from the order of the counts shows up here.
  for_each_fact_list(facts, [&](std::size_t index, std::string_view name, const auto& list) {
    EXPECT_EQ(facts.fact_counts[index], list.size()) << name;
  });
}

// A source that gives at least one fact of every list when read as SCSS.
constexpr std::string_view EVERY_KIND_SCSS = R"(@use "sass:math" as m;
@value primary: red;
@value secondary: primary;
@value accent from "./colors.css";
:import("./a.css") { imported: name; }
:export { exported: name; }
$x: 1 !default;
%base { color: red; }
@mixin pad($n: 1) { padding: $n; }
@function twice($v) { @return $v * 2; }
.card { @extend %base; @include pad(2); width: twice(3); composes: other from "./b.css";
  animation: fade 1s; color: var(--tone); }
@keyframes fade { from { opacity: 0; } }
)";

TEST(FactDriver, EmptySourceGivesEmptyListsAndTheProductId) {
  for (const StyleDialect dialect :
       {StyleDialect::Css, StyleDialect::Scss, StyleDialect::Sass, StyleDialect::Less}) {
    const ParsedStyleFacts facts = parse::collect_style_facts("", dialect);
    // Empty lists, zero counts, no diagnostics: the set's defaults.
    ParsedStyleFacts empty;
    // Equality covers the dialect too, so the default set has to take on the one being read before
    // the two can match.
    empty.dialect = dialect;
    EXPECT_EQ(facts, empty);
    // The comparison above would hold for whatever product id the defaults carry; the literal pins
    // its spelling.
    EXPECT_EQ(facts.product, "zavel-parser.style-facts");
  }
}

TEST(FactDriver, FillsEveryListAndCountsThem) {
  const ParsedStyleFacts facts = parse::collect_style_facts(EVERY_KIND_SCSS, StyleDialect::Scss);
  for_each_fact_list(facts, [](std::size_t, std::string_view name, const auto& list) {
    // An empty list would satisfy the length check below with a count of zero, so each list is
    // first shown to hold something.
    EXPECT_FALSE(list.empty()) << name;
  });
  expect_counts_are_list_lengths(facts);
  EXPECT_EQ(facts.parse_error_count, 0u);
}

// Each roster entry names a list of its own: one fact added through every
// entry leaves every list holding exactly one.
TEST(FactRoster, EntriesAreDistinctLists) {
  ParsedStyleFacts facts;
  // If two entries named the same list, it would receive two facts and fail the size check that
  // follows.
  for_each_fact_list(facts, [](std::size_t, std::string_view, auto& list) { list.emplace_back(); });
  for_each_fact_list(facts, [](std::size_t, std::string_view name, const auto& list) {
    EXPECT_EQ(list.size(), 1u) << name;
  });
}

TEST(FactDriver, CountsParseDiagnostics) {
  // Parsing and collecting are done as separate steps so that the diagnostics of the parse are
  // still at hand to compare with the count. The source has a declaration without a value and one
  // closing brace too many.
  const parse::ParseResult result = parse_style_fact_source(".a { color: ; } }", StyleDialect::Css);
  const ParsedStyleFacts facts = facts_from_cst(".a { color: ; } }", result);
  EXPECT_GT(facts.parse_error_count, 0u);
  EXPECT_EQ(facts.parse_error_count, result.diagnostics.size());
}

TEST(FactDriver, FactParseMatchesTheParseEntryAndIsCounted) {
  constexpr std::string_view source = ".a { b: c }";
  // Counting is on while this optional holds a value. It starts from fresh counters, and they are
  // copied out before the reset because reading an emptied optional is undefined.
  instrumentation::PARSE_INSTRUMENTATION.emplace();
  const parse::ParseResult result = parse_style_fact_source(source, StyleDialect::Less);
  const instrumentation::InstrumentationCounters counted = *instrumentation::PARSE_INSTRUMENTATION;
  instrumentation::PARSE_INSTRUMENTATION.reset();
  // One parse and its token total. The direct parse comes after the reset, so it cannot add to
  // these numbers.
  EXPECT_EQ(counted, (instrumentation::InstrumentationCounters{1, result.token_count}));
  const parse::ParseResult direct = parse::parse(source, StyleDialect::Less);
  EXPECT_EQ(testing::tree_text(result), testing::tree_text(direct));
  EXPECT_EQ(result.token_count, direct.token_count);
  EXPECT_EQ(result.dialect, StyleDialect::Less);
}

TEST(FactDriver, PlaceholderDefinitionsNeedATopLevelPlaceholderSelector) {
  const ParsedStyleFacts top = parse::collect_style_facts("%a { x: y }", StyleDialect::Scss);
  ASSERT_EQ(top.sass_placeholder_definitions.size(), 1u);
  // The name is kept without its percent sign: "%a" gives "a".
  EXPECT_EQ(top.sass_placeholder_definitions[0].name, "a");

  // Selector facts do not look into mixin bodies, so the gate stays closed.
  const ParsedStyleFacts hidden =
      parse::collect_style_facts("@mixin m { %a { x: y } }", StyleDialect::Scss);
  EXPECT_TRUE(hidden.sass_placeholder_definitions.empty());
}

TEST(FactDriver, ProductFactsKeepWhatTheIntermediateIndexReads) {
  struct Case {
    StyleDialect dialect;
    bool keeps_sass;
  };
  for (const Case c : {Case{StyleDialect::Css, false}, Case{StyleDialect::Less, false},
                       Case{StyleDialect::Scss, true}, Case{StyleDialect::Sass, true}}) {
    // The collectors read tokens, so forcing the dialect afterwards shows
    // that the reduction depends on the dialect alone.
    ParsedStyleFacts facts = parse::collect_style_facts(EVERY_KIND_SCSS, StyleDialect::Scss);
    facts.dialect = c.dialect;
    // The copy must be taken before the move below, which leaves the lists of the moved set
    // unspecified.
    const ParsedStyleFacts original = facts;
    const ProductFacts product = ProductFacts::from(std::move(facts));
    const ParsedStyleFacts& kept = product.facts;

    EXPECT_EQ(kept.selectors, original.selectors);
    EXPECT_EQ(kept.variables, original.variables);
    EXPECT_EQ(kept.animations, original.animations);
    EXPECT_EQ(kept.css_module_composes_edges, original.css_module_composes_edges);
    EXPECT_EQ(kept.parse_error_count, original.parse_error_count);
    // Both sides are emptiness flags: for Css the list must be empty (true == !false), for Scss it
    // must not be (false == !true). This works because the source fills these lists before the
    // reduction.
    EXPECT_EQ(kept.sass_symbols.empty(), !c.keeps_sass);
    EXPECT_EQ(kept.sass_module_edges.empty(), !c.keeps_sass);
    EXPECT_EQ(kept.sass_placeholder_definitions.empty(), !c.keeps_sass);
    EXPECT_TRUE(kept.sass_includes.empty());
    EXPECT_TRUE(kept.extend_targets.empty());
    EXPECT_TRUE(kept.icss.empty());
    EXPECT_TRUE(kept.icss_import_edges.empty());
    EXPECT_TRUE(kept.icss_export_edges.empty());
    EXPECT_TRUE(kept.at_rules.empty());
    // Lists were emptied by the reduction, so the counts must have been brought in line with what
    // is left.
    expect_counts_are_list_lengths(kept);
  }
}

// Each list the names reading collects is the full reading's list, its
// variables without what they say beyond their names, and it collects no
// other: over sheets where every list has facts, recovery,
// escaped and repeated names, and every sheet of the real-world corpus.
TEST(FactDriver, TheNamesReadingCollectsTheListsOfNamesOfTheFullReading) {
  // These are matched against the roster's names as text. A list missing here is emptied in the
  // expected set, so the names reading must then leave it empty as well.
  constexpr std::string_view NAME_LISTS[] = {
      "selectors",         "variables",           "sass_symbols", "sass_module_edges", "animations",
      "css_module_values", "css_module_composes", "icss",         "at_rules"};
  std::vector<testing::CorpusFile> sheets;
  std::vector<std::string> sources;
  const auto add = [&](std::string source, StyleDialect dialect) {
    // The two vectors run in parallel, one entry each per sheet. The label uses the number of
    // sources before the push, so "table 0" is the sheet at index 0.
    sheets.push_back({.path = "table " + std::to_string(sources.size()), .dialect = dialect});
    sources.push_back(std::move(source));
  };
  for (const StyleDialect dialect :
       {StyleDialect::Css, StyleDialect::Scss, StyleDialect::Sass, StyleDialect::Less}) {
    add(std::string(EVERY_KIND_SCSS), dialect);
  }
  add(".a { color: ; } } .b { animation: k; --x: var(--y, 1) } @media (", StyleDialect::Css);
  // Escapes spell names that could not be written plainly: "\31 a" is the class name "1a", the
  // space ending the escape, and "--\78" is "--x".
  add(".\\31 a, #\\@b, .c\\:hover { --\\78: 1 } .\\31 a { } .\\31 a.\\31 a { }", StyleDialect::Css);
  add("%p { a: b }\n.a\n  @extend %p\n  @include m(1)\n  $v: 1 !default\n", StyleDialect::Sass);
  add("@import (reference) 'a.less';\n@w: 1px;\n.m(@a) { b: @a }\n.c { .m(@w); @r: @w; }",
      StyleDialect::Less);
  for (testing::CorpusFile& file : testing::real_world_corpus_files()) {
    // The source is read before the entry is moved into the list, since the read still needs the
    // entry's contents.
    sources.push_back(testing::read_corpus_source(file));
    sheets.push_back(std::move(file));
  }
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    SCOPED_TRACE(sheets[i].path);
    // Both readings start from this one parse, so a difference between them can only come from the
    // collecting.
    const parse::ParseResult result = parse_style_fact_source(sources[i], sheets[i].dialect);
    const ParsedStyleFacts full = facts_from_cst(sources[i], result);
    const ParsedStyleFacts names = facts_from_cst(sources[i], result, FactReading::Names);
    ParsedStyleFacts expected = full;
    for_each_fact_list(expected, [&](std::size_t, std::string_view name, auto& list) {
      if (std::ranges::find(NAME_LISTS, name) == std::end(NAME_LISTS)) list = {};
    });
    // What a variable says beyond its name is left out.
    for (ParsedVariableFact& variable : expected.variables) {
      // Members not named here go back to their defaults. The new value is fully built from the
      // old one before it is assigned, so reading the variable on the right is fine.
      variable = {.name = variable.name,
                  .start = variable.start,
                  .end = variable.end,
                  .kind = variable.kind};
    }
    // Emptying lists leaves the counts of the full reading behind, and equality compares those
    // too.
    expected.fact_counts = fact_list_lengths(expected);
    ASSERT_EQ(names, expected);
  }
}

TEST(FactDriver, TokensOfANodeLeaveOutTokensThatEndBeyondIt) {
  constexpr std::string_view source = "/* c */ .a { b: c }";
  const parse::ParseResult result = parse::parse(source, StyleDialect::Css);
  const green_tree::SyntaxNode root = result.syntax()->root();

  const std::vector<lex::Token> all = tokens_from_syntax_node(source, result, root);
  // The root covers the whole source, comment and spaces included, so no token is dropped. Joining
  // the texts then shows that they follow each other without gap or overlap.
  ASSERT_EQ(all.size(), result.token_views().size());
  std::string joined;
  for (const lex::Token& token : all) joined += token.text();
  EXPECT_EQ(joined, source);

  // The declaration ends before the space and the closing brace.
  const auto first_of_kind = [](const green_tree::SyntaxNode& node, zavel_syntax::SyntaxKind kind,
                                const auto& self) -> std::optional<green_tree::SyntaxNode> {
    // Depth-first search that tests a node before its children, so the outermost match in source
    // order wins. The lambda receives itself as an argument because it cannot name itself, and the
    // recursion needs the written return type.
    if (zavel_syntax::from_raw(node.kind()) == kind) return node;
    for (const green_tree::SyntaxNode& child : node.children()) {
      if (auto found = self(child, kind, self)) return found;
    }
    return std::nullopt;
  };
  const auto node = first_of_kind(root, zavel_syntax::SyntaxKind::Declaration, first_of_kind);
  ASSERT_TRUE(node.has_value());
  const std::vector<lex::Token> declaration = tokens_from_syntax_node(source, result, *node);
  // Stops the test here when nothing was collected, as front and back are undefined on an empty
  // vector.
  ASSERT_FALSE(declaration.empty());
  EXPECT_EQ(declaration.front().text(), "b");
  EXPECT_NE(declaration.back().text(), "}");
}

TEST(FactDriver, TokenTextIsEmptyWhenItsRangeCutsACharacter) {
  constexpr std::string_view source = "a\xC3\xA9";
  // The source is three bytes: "a" at 0 and one two-byte character at 1 to 3. Range 1..2 ends
  // inside that character and 2..3 starts inside it, 3..9 runs past the end, and 3..3 is empty at
  // the end; all four give empty text.
  const struct {
    uint32_t start, end;
    std::string_view text;
  } cases[] = {{0, 1, "a"}, {1, 3, "\xC3\xA9"}, {1, 2, ""}, {2, 3, ""}, {3, 9, ""}, {3, 3, ""}};
  for (const auto& c : cases) {
    const parse::SyntaxTokenView view{
        .kind = zavel_syntax::SyntaxKind::Ident, .start = c.start, .end = c.end};
    const lex::Token token = token_from_view(source, view);
    EXPECT_EQ(token.text(), c.text) << c.start << ".." << c.end;
    // The range is passed on unchanged even when no text could be cut, as with 3..9.
    EXPECT_EQ(token.range.start, c.start);
    EXPECT_EQ(token.range.end, c.end);
  }
}

}  // namespace
}  // namespace zavel_parser::facts
