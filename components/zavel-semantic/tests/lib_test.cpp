/*
 * Checks how a parsed style sheet becomes an index of its @layer, @container and @scope blocks,
 * and how questions about a single byte offset are answered from the same tree. Source text goes
 * into Parsed, which holds text and tree together, then into a summarising or offset function. The
 * result is flattened to short strings or compact JSON and compared with literals, so a failure
 * shows readable text. Where exact offsets matter, carets in the source are taken out and handed
 * back as byte positions. The tests share no mutable state and can run in any order.
 */
#include "zavel-semantic/src/lib.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/tests/marked_source.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_semantic {
namespace {

using types::StyleContextBlockV0;
using types::StyleContextIndexV0;
using types::StyleContextSelectorMembershipV0;
using zavel_syntax::StyleDialect;

// A source with its parse, kept together so that the tree outlives its use.
struct Parsed {
  // Must stay declared before result: members are initialised in declaration order, and the parse
  // reads this string. With the two swapped, the parser would be handed a string that is not yet
  // constructed.
  std::string source;
  zavel_parser::parse::ParseResult result;

  // The parse is given the member and not the parameter, which has been moved from by then. Tests
  // that nest style rules inside style rules pass Scss instead of the default.
  explicit Parsed(std::string text, StyleDialect dialect = StyleDialect::Css)
      : source(std::move(text)), result(zavel_parser::parse::parse(source, dialect)) {}
  green_tree::SyntaxNode root() const { return result.syntax()->root(); }
};

// The parse is destroyed when this returns, so callers rely on the index holding its own text and
// not views into the source.
StyleContextIndexV0 index_of(std::string_view source, StyleDialect dialect = StyleDialect::Css) {
  const Parsed parsed{std::string(source), dialect};
  return summarize_style_context_index(parsed.source, parsed.root());
}

// "id name? «prelude»" per block.
std::vector<std::string> block_rows(const std::vector<StyleContextBlockV0>& blocks) {
  std::vector<std::string> rows;
  for (const StyleContextBlockV0& block : blocks) {
    // A block without a name shows a lone hyphen, and the quotation marks keep an empty prelude or
    // stray white space at its ends visible. An anonymous layer, for example, reads "layer:0 -
    // «»".
    rows.push_back(block.id + (block.name ? " " + *block.name : std::string(" -")) + " \u00ab" +
                   block.prelude + "\u00bb");
  }
  return rows;
}

// "name@id#order" per membership.
std::vector<std::string>
membership_rows(const std::vector<StyleContextSelectorMembershipV0>& memberships) {
  std::vector<std::string> rows;
  for (const StyleContextSelectorMembershipV0& membership : memberships) {
    // The id ties the row to a block and the number gives its place in the count, so one
    // comparison checks name, owner and order together.
    rows.push_back(membership.selector_name + "@" + membership.context_id + "#" +
                   std::to_string(membership.source_order));
  }
  return rows;
}

// Compact layout writes no optional white space, so the expected JSON can be given as one run of
// joined literals.
std::string compact_json(const StyleContextIndexV0& index) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  types::write_json(writer, index);
  return writer.take_text();
}

// The name is the first word of the prelude when that word is an identifier standing alone. A
// parenthesis, a function such as style(...) or a word starting with a digit leaves the container
// anonymous. The word not gets no special treatment and comes out as a name, and the prelude is
// kept whole in either case.
TEST(StyleContextIndex, NamesContainersByAnIdentifierFirstWord) {
  struct Case {
    std::string_view source;
    std::vector<std::string> blocks;
  };
  const Case cases[] = {
      {"@container sidebar (min-width: 400px) {}",
       {"container:0 sidebar \u00absidebar (min-width: 400px)\u00bb"}},
      {"@container (min-width: 400px) {}", {"container:0 - \u00ab(min-width: 400px)\u00bb"}},
      {"@container style(--x: 1) {}", {"container:0 - \u00abstyle(--x: 1)\u00bb"}},
      {"@container 1col (width > 1px) {}", {"container:0 - \u00ab1col (width > 1px)\u00bb"}},
      {"@container not (width > 400px) {}", {"container:0 not \u00abnot (width > 400px)\u00bb"}},
      // A condition that did not parse is still the prelude as written.
      {"@container sidebar {}", {"container:0 sidebar \u00absidebar\u00bb"}},
      {"@container;", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const StyleContextIndexV0 index = index_of(c.source);
    EXPECT_EQ(block_rows(index.container_index.containers), c.blocks);
    // The expected count is read off the expected row: the hyphen between spaces marks an
    // anonymous block, and the hyphen in min-width has no spaces around it. No case has more than
    // one block, so 0 or 1 is enough. For the statement without a block both counts are 0.
    const uint64_t named = c.blocks.empty() || c.blocks[0].find(" - ") != std::string::npos ? 0 : 1;
    EXPECT_EQ(index.container_index.named_container_count, named);
    // Cannot wrap below zero, because named is 1 only when the case lists a block.
    EXPECT_EQ(index.container_index.anonymous_container_count, c.blocks.size() - named);
  }
}

// A range is derived as a whole or not at all. In "(.a) to .b" the root alone would be readable,
// but the bad limit makes both selectors absent. A missing prelude is different from a bad one: it
// stands for the root :scope and counts as derived, while empty parentheses do not.
TEST(StyleContextIndex, DerivesScopeRangesOfTheParenthesisedShapeOnly) {
  struct Case {
    std::string_view source;
    std::optional<std::string> root;
    std::optional<std::string> limit;
  };
  const Case cases[] = {
      {"@scope {}", ":scope", std::nullopt},
      {"@scope (.card) to (.content) {}", ".card", ".content"},
      {"@scope ( .card ) {}", ".card", std::nullopt},
      {"@scope .card {}", std::nullopt, std::nullopt},
      {"@scope (.a) to .b {}", std::nullopt, std::nullopt},
      {"@scope (.a) to () {}", std::nullopt, std::nullopt},
      {"@scope () {}", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const types::StyleScopeIndexV0 scopes = index_of(c.source).scope_index;
    // Even a prelude that cannot be derived yields one block and one range, so the two lists stay
    // the same length. Both sizes are asserted first because the lines below index element 0.
    ASSERT_EQ(scopes.scopes.size(), 1u);
    ASSERT_EQ(scopes.ranges.size(), 1u);
    const types::StyleScopeRangeV0& range = scopes.ranges[0];
    // The context id equals the id of the scope block, which is how a range is matched to its
    // block.
    EXPECT_EQ(range.context_id, "scope:0");
    EXPECT_EQ(range.root_selector, c.root);
    EXPECT_EQ(range.limit_selector, c.limit);
    EXPECT_EQ(range.statically_derivable, c.root.has_value());
    // An underivable range is counted as unresolved, so this is the complement of the flag above:
    // "@scope .card {}" gives false and 1.
    EXPECT_EQ(scopes.unresolved_range_count, c.root ? 0u : 1u);
    // Scopes carry no name, even when their root selector is known.
    EXPECT_EQ(scopes.scopes[0].name, std::nullopt);
  }
}

// The separator is the lower-case word with white space around it, so TO and an unspaced to both
// fail. With two separators, a split at the first leaves "(.b) to (.c)" as the limit. That text
// opens and closes with parentheses, yet the whole prelude has to be refused and must not yield
// ".b) to (.c".
TEST(StyleContextIndex, ParsesScopePreludesAtTheFirstLowerCaseTo) {
  struct Case {
    std::string_view prelude;
    std::optional<ScopeRangePrelude> scope;
  };
  const Case cases[] = {
      {"  ", ScopeRangePrelude{":scope", std::nullopt}},
      {"(.a) to (.b)", ScopeRangePrelude{".a", ".b"}},
      {"(.a) TO (.b)", std::nullopt},
      {"(.a)to(.b)", std::nullopt},
      {"(.a) to (.b) to (.c)", std::nullopt},
      {"(.a > .b)", ScopeRangePrelude{".a > .b", std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prelude);
    EXPECT_EQ(parse_scope_range_prelude(c.prelude), c.scope);
  }
}

TEST(StyleContextIndex, SharesOneOrdinalAcrossKindsAndListsStatementsByName) {
  // The carets come in pairs, one pair per at-rule in source order: marks 0 and 1 enclose the
  // layer statement, 2 and 3 the anonymous layer's opener, and so on up to 8 and 9. They are
  // removed from the text, so they do not shift offsets or columns.
  const zavel_parser::testing::Marked marked = zavel_parser::testing::marked(
      "^@layer a, b;^\n^@layer {^ .p {} }\n^@container c (width > 1px) {^ .q {} }\n"
      "^@scope (.r) {^ .s {} }\n^@layer a.b {^}");
  const StyleContextIndexV0 index = index_of(marked.text);
  const types::StyleLayerIndexV0& layers = index.layer_index;
  ASSERT_EQ(layers.statement_layers.size(), 2u);
  // One statement with two names gives two entries, each with the span of the whole statement.
  // Their order is counted per name and apart from the blocks, whose count also starts at 0.
  for (uint64_t i = 0; i < 2; ++i) {
    EXPECT_EQ(layers.statement_layers[i].name, i == 0 ? "a" : "b");
    EXPECT_EQ(layers.statement_layers[i].source_order, i);
    EXPECT_EQ(layers.statement_layers[i].byte_span,
              (types::ParserByteSpanV0{marked.marks[0], marked.marks[1]}));
  }
  EXPECT_EQ(block_rows(layers.block_layers),
            (std::vector<std::string>{"layer:0 - \u00ab\u00bb", "layer:3 a.b \u00aba.b\u00bb"}));
  EXPECT_EQ(block_rows(index.container_index.containers),
            std::vector<std::string>{"container:1 c \u00abc (width > 1px)\u00bb"});
  EXPECT_EQ(block_rows(index.scope_index.scopes),
            std::vector<std::string>{"scope:2 - \u00ab(.r)\u00bb"});
  // Block spans run from the at-rule to the end of its opener.
  const std::vector<const StyleContextBlockV0*> in_order{
      &layers.block_layers[0], &index.container_index.containers[0], &index.scope_index.scopes[0],
      &layers.block_layers[1]};
  // The three lists are merged by hand into source order, so position i must match the shared
  // ordinal. The first two marks belong to the statement, hence the offset of 2: block 2, the
  // scope, lies between marks 6 and 7.
  for (std::size_t i = 0; i < in_order.size(); ++i) {
    EXPECT_EQ(in_order[i]->source_order, i);
    EXPECT_EQ(in_order[i]->byte_span,
              (types::ParserByteSpanV0{marked.marks[2 + 2 * i], marked.marks[3 + 2 * i]}));
  }
  EXPECT_EQ(index.scope_index.scopes[0].range.start, (types::ParserPositionV0{3, 0}));
  EXPECT_EQ(index.scope_index.scopes[0].range.end, (types::ParserPositionV0{3, 13}));
  EXPECT_EQ(layers.anonymous_layer_block_count, 1u);
  // Order nodes a, b, a.b; the anonymous block leaves the topology open.
  EXPECT_EQ(layers.named_layer_count, 3u);
  EXPECT_EQ(layers.unresolved_topology_count, 1u);
  EXPECT_FALSE(layers.topology_complete);
}

// Memberships are numbered by one count that runs across all three kinds. With a container inside
// a layer, c and d take 0 and 1 for the layer and then 2 and 3 for the container. A class repeated
// in one selector is listed once, a class inside :not() is listed too, and @media and @supports
// are no contexts.
TEST(StyleContextIndex, ListsTheClassesOfRulesInsideEachEnclosingBlock) {
  struct Case {
    std::string_view source;
    std::vector<std::string> layer;
    std::vector<std::string> container;
    std::vector<std::string> scope;
  };
  const Case cases[] = {
      {"@layer x { .a.b.a { color: red } }", {"a@layer:0#0", "b@layer:0#1"}, {}, {}},
      {"@layer x { @container (width > 1px) { .c:not(.d) {} } }",
       {"c@layer:0#0", "d@layer:0#1"},
       {"c@container:1#2", "d@container:1#3"},
       {}},
      {"@scope (.r) { .k {} } @layer y { .m {} } @scope (.r) { .k {} }",
       {"m@layer:1#1"},
       {},
       {"k@scope:0#0", "k@scope:2#2"}},
      {"@media (x) { .a {} } @supports (x: y) { .b {} } .c {}", {}, {}, {}},
      // Nested rules count with their own selector only.
      {"@layer x { .card { &:hover { color: red } .t {} } }",
       {"card@layer:0#0", "t@layer:0#1"},
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const StyleContextIndexV0 index = index_of(c.source, StyleDialect::Scss);
    EXPECT_EQ(membership_rows(index.layer_index.selector_memberships), c.layer);
    EXPECT_EQ(membership_rows(index.container_index.selector_memberships), c.container);
    EXPECT_EQ(membership_rows(index.scope_index.selector_memberships), c.scope);
    // The total counts memberships and not distinct classes, so a class inside two nested contexts
    // adds two.
    EXPECT_EQ(index.selector_context_count, c.layer.size() + c.container.size() + c.scope.size());
  }
  // This count is of distinct names: k is a member of two scopes and j of one, which makes three
  // memberships but two names.
  EXPECT_EQ(
      index_of("@scope (.r) { .k {} } @scope (.r) { .k, .j {} }").scope_index.scoped_selector_count,
      2u);
}

// The shortcut may err only towards walking. Letter case is ignored, a longer word such as @layers
// is enough to walk, and so is a backslash, since a CSS escape can spell a letter of an at-rule
// name.
TEST(StyleContextIndex, SkipsTheWalkOnlyWhenNoContextAtRuleCanBeWritten) {
  struct Case {
    std::string_view source;
    bool walked;
  };
  const Case cases[] = {
      {".a { color: red }", false}, {"@media (x) { .a {} } @import 'x';", false},
      {"@LAYER x { .a {} }", true}, {"@layers x { .a {} }", true},
      {"@Scope (.a) {}", true},     {".a { content: '\\61' }", true},
  };
  const std::string empty = compact_json(StyleContextIndexV0{});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const StyleContextIndexV0 index = index_of(c.source);
    // A skipped source must give exactly the default index. A walked one may hold records, so it
    // has no common expected value.
    if (!c.walked) {
      EXPECT_EQ(compact_json(index), empty);
    }
  }
  EXPECT_EQ(block_rows(index_of("@LAYER x { .a {} }").layer_index.block_layers),
            std::vector<std::string>{"layer:0 x \u00abx\u00bb"});
  // Pins the defaults too: with no layers the topology counts as complete, and the list of ready
  // surfaces is filled even when nothing was found.
  EXPECT_EQ(empty,
            R"({"schemaVersion":"0","product":"zavel-semantic.style-context-index",)"
            R"("layerIndex":{"statementLayers":[],"blockLayers":[],"selectorMemberships":[],)"
            R"("orderNodes":[],"blockBindings":[],"namedLayerCount":0,)"
            R"("anonymousLayerBlockCount":0,"unresolvedTopologyCount":0,"topologyComplete":true},)"
            R"("containerIndex":{"containers":[],"selectorMemberships":[],"namedContainerCount":0,)"
            R"("anonymousContainerCount":0},"scopeIndex":{"scopes":[],"ranges":[],)"
            R"("selectorMemberships":[],"scopedSelectorCount":0,"unresolvedRangeCount":0},)"
            R"("selectorContextCount":0,"readySurfaces":["layerIndex","containerIndex",)"
            R"("scopeIndex","selectorContextMembership"]})");
}

TEST(StyleContextIndex, WritesEveryRecordWithItsKeysInOrder) {
  const StyleContextIndexV0 index =
      index_of("@layer a;\n@layer b { @scope (.r) to (.s) { .k {} } }");
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  types::write_json(writer, index.layer_index);
  // Two spans describe layer b: its block record ends after the opener (10 to 20), while its
  // binding covers the whole rule (10 to 52). Its orders differ as well: it is block 0, but its
  // order node has first source order 1 because the statement already introduced a.
  EXPECT_EQ(
      writer.take_text(),
      R"({"statementLayers":[{"name":"a","sourceOrder":0,"byteSpan":{"start":0,"end":9},)"
      R"("range":{"start":{"line":0,"character":0},"end":{"line":0,"character":9}}}],)"
      R"("blockLayers":[{"id":"layer:0","kind":"layer","name":"b","prelude":"b","sourceOrder":0,)"
      R"("byteSpan":{"start":10,"end":20},"range":{"start":{"line":1,"character":0},)"
      R"("end":{"line":1,"character":10}}}],)"
      R"("selectorMemberships":[{"selectorName":"k","contextId":"layer:0","contextKind":"layer",)"
      R"("sourceOrder":0}],)"
      R"("orderNodes":[{"canonicalName":"a","localName":"a","parentName":null,)"
      R"("firstSourceOrder":0,"nestingDepth":0,"cascadeRank":0,"implicitPrefix":false},)"
      R"({"canonicalName":"b","localName":"b","parentName":null,"firstSourceOrder":1,)"
      R"("nestingDepth":0,"cascadeRank":1,"implicitPrefix":false}],)"
      R"("blockBindings":[{"contextId":"layer:0","canonicalName":"b","cascadeRank":1,)"
      R"("nestingDepth":0,"byteSpan":{"start":10,"end":52}}],)"
      R"("namedLayerCount":2,"anonymousLayerBlockCount":0,"unresolvedTopologyCount":0,)"
      R"("topologyComplete":true})");
  json_writer::TextWriter scopes(json_writer::Layout::Compact);
  types::write_json(scopes, index.scope_index.ranges[0]);
  // The scope gets ordinal 1 because the layer around it took 0 from the count that the kinds
  // share.
  EXPECT_EQ(scopes.take_text(), R"({"contextId":"scope:1","rootSelector":".r",)"
                                R"("limitSelector":".s","staticallyDerivable":true})");
}

TEST(LayerOrderFromSource, ParsesOnlyWhenAnyLetterCaseOfLayerOccurs) {
  // Without the word layer in the text the result equals a default index, which is also what a
  // parse that found no layers should give.
  EXPECT_EQ(summarize_style_layer_order_from_source(".a { color: red }", StyleDialect::Css),
            types::StyleLayerIndexV0{});
  const types::StyleLayerIndexV0 layers =
      summarize_style_layer_order_from_source("@LaYeR a;", StyleDialect::Scss);
  ASSERT_EQ(layers.order_nodes.size(), 1u);
  EXPECT_EQ(layers.order_nodes[0].canonical_name, "a");
}

// Offsets count bytes but columns count UTF-16 units. The character after a takes four bytes and
// two units, so offset 2, inside it, moves on to column 3, as does offset 5 just behind it.
// Offsets past the end, such as 99, land on the end position.
TEST(ParserRange, CountsUtf16UnitsAndLandsAfterACutCodePoint) {
  const std::string source = "a\xF0\x9F\x98\x80\nb";  // a, U+1F600, line feed, b
  struct Case {
    uint64_t offset;
    types::ParserPositionV0 position;
  };
  const Case cases[] = {
      {0, {0, 0}}, {1, {0, 1}}, {2, {0, 3}}, {5, {0, 3}}, {6, {1, 0}}, {7, {1, 1}}, {99, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(parser_range_for_byte_span(source, c.offset, c.offset).start, c.position);
  }
  EXPECT_EQ(parser_range_for_byte_span("", 3, 4), types::ParserRangeV0{});
  EXPECT_EQ(parser_range_for_byte_span("a\r\nb", 3, 4).end, (types::ParserPositionV0{1, 1}));
}

// A run of white space becomes one space, and the space before the brace is dropped. The no-break
// space is folded as well, although CSS does not treat it as white space. A rule without a block
// has no header, which is distinct from an empty one.
TEST(AtRuleHeader, CollapsesWhiteSpaceUpToTheBlockOpener) {
  struct Case {
    std::string_view source;
    std::optional<std::string> header;
  };
  const Case cases[] = {
      {"@media   (min-width: 10px)\n{}", "@media (min-width: 10px)"},
      {"@supports\t(display:\u00a0grid) {}", "@supports (display: grid)"},
      {"@import 'a';", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // Each source opens with its at-rule, so taking the first child three times from the root
    // reaches it. Text placed before the at-rule could change that path.
    const Parsed parsed{std::string(c.source)};
    // The named at-rule under its generic wrapper.
    const green_tree::SyntaxNode rule = *parsed.root().first_child()->first_child()->first_child();
    EXPECT_EQ(cst_at_rule_header_text(parsed.source, rule), c.header);
  }
}

// A selector list stays one entry as written, while a layer prelude is split into its names. Block
// at-rules other than @layer are added to the conditions with their white space collapsed,
// including @container, @scope and @font-face, which set neither flag.
TEST(OffsetContext, GathersSelectorsConditionsAndLayersOutermostFirst) {
  struct Case {
    std::string_view source;  // `^` marks the offset
    std::vector<std::string> selectors;
    std::vector<std::string> conditions;
    std::vector<std::string> layers;
    bool media;
    bool supports;
  };
  const Case cases[] = {
      {"@layer x { .a { color: ^red } }", {".a"}, {}, {"x"}, false, false},
      {"@media  screen { @supports (a: b) { .a, .b { .c & { c^olor: red } } } }",
       {".a, .b", ".c &"},
       {"@media screen", "@supports (a: b)"},
       {},
       true,
       true},
      // A rule's start is inside it.
      {"@container card (width > 1px) { @layer a, b { ^.x {} } }",
       {".x"},
       {"@container card (width > 1px)"},
       {"a", "b"},
       false,
       false},
      // A layer statement gives nothing; a rule's end is outside it.
      {".a { @layer q; }^ .b {}", {}, {}, {}, false, false},
      {".a { color: red ^}", {".a"}, {}, {}, false, false},
      {"@scope (.r) { @font-face { src: ^x } }",
       {},
       {"@scope (.r)", "@font-face"},
       {},
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const zavel_parser::testing::Marked marked = zavel_parser::testing::marked(c.source);
    const Parsed parsed{marked.text, StyleDialect::Scss};
    const StyleOffsetContext context =
        style_context_for_cst_offset(parsed.source, parsed.root(), marked.marks[0]);
    EXPECT_EQ(context.selector_contexts, c.selectors);
    EXPECT_EQ(context.condition_context, c.conditions);
    EXPECT_EQ(context.layer_names, c.layers);
    // The flag must agree with the list: in these cases an offset lies under a layer exactly when
    // a layer name was gathered.
    EXPECT_EQ(context.under_layer, !c.layers.empty());
    EXPECT_EQ(context.under_media, c.media);
    EXPECT_EQ(context.under_supports, c.supports);
  }
}

// Compares the prebuilt index with the direct walk, so a change to the rules for what encloses an
// offset has to be made in both.
TEST(OffsetContext, OneIndexAnswersEveryOffsetAsAFreshWalkWould) {
  const std::string source =
      "@layer l { .a { x: 1 } @media (m) { .b { .c { y: 2 } } } }\n.d { z: 3 }\n"
      "@supports (s: t) { @layer k { .e {} } }";
  const Parsed parsed{source, StyleDialect::Scss};
  const StyleOffsetContextIndex index(parsed.source, parsed.root());
  // Runs one step beyond the end of the text, so that both the end offset and an offset outside
  // the source are compared.
  for (uint64_t offset = 0; offset <= source.size() + 1; ++offset) {
    SCOPED_TRACE(offset);
    EXPECT_EQ(index.context_at(offset),
              style_context_for_cst_offset(parsed.source, parsed.root(), offset));
  }
  // The earlier rule .a is closed before this offset and must not appear. The layer around it is
  // not a condition, so the next check expects the media header alone.
  EXPECT_EQ(index.context_at(source.find("y: 2")).selector_contexts,
            (std::vector<std::string>{".b", ".c"}));
  EXPECT_EQ(index.context_at(source.find("y: 2")).condition_context,
            std::vector<std::string>{"@media (m)"});
}

// The search goes outwards from the innermost rule until a selector has a class: "&:hover" and
// "#i" have none and fall back to the rule around them. Within a selector the last class in the
// text wins, even one inside :not().
TEST(SelectorName, TakesTheLastClassOfTheInnermostRuleThatHasOne) {
  struct Case {
    std::string_view source;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {".a .b:hover { c^olor: red }", "b"},
      {".card { &:hover { c^olor: red } }", "card"},
      {".x { .y { ^ } }", "y"},
      {".p:not(.q) { ^ }", "q"},
      {"#id { ^ }", std::nullopt},
      {".a {}^", std::nullopt},
      {".a { #i { ^ } }", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const zavel_parser::testing::Marked marked = zavel_parser::testing::marked(c.source);
    const Parsed parsed{marked.text, StyleDialect::Scss};
    EXPECT_EQ(semantic_selector_name_for_cst_offset(parsed.root(), marked.marks[0]), c.name);
  }
}

TEST(NodeTexts, ReadPreludesBlocksAndTexts) {
  const Parsed parsed{"@layer  a , b ;@container c (width > 1px) {}@scope (.r) to (.s) {}"};
  // The named at-rules, each under its generic wrapper.
  std::vector<green_tree::SyntaxNode> rules;
  // The tree has a generic node around each named at-rule, so the child is what the functions
  // below need.
  for (const green_tree::SyntaxNode& wrapper : parsed.root().first_child()->children()) {
    rules.push_back(*wrapper.first_child());
  }
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(syntax_node_text(rules[0]), "@layer  a , b ;");
  // White space is trimmed at both ends but kept inside, unlike in a header text, where runs are
  // collapsed. The node text above keeps everything, the semicolon included.
  EXPECT_EQ(cst_context_prelude(rules[0]), "a , b");
  EXPECT_FALSE(cst_node_has_block(rules[0]));
  EXPECT_EQ(cst_context_prelude(rules[1]), "c (width > 1px)");
  EXPECT_TRUE(cst_node_has_block(rules[1]));
  EXPECT_EQ(cst_context_prelude(rules[2]), "(.r) to (.s)");
  // A node that is not a named at-rule gives an empty prelude and no failure. That holds for the
  // root and for the generic wrapper, although the wrapper contains the same text.
  EXPECT_EQ(cst_context_prelude(parsed.root()), "");
  EXPECT_EQ(cst_context_prelude(*rules[0].parent()), "");
}

}  // namespace
}  // namespace zavel_semantic
