/*
 * Checks the projection of parser facts into the records that the semantic side hands on:
 * selectors, values, custom properties, Sass names, keyframes, composes and the lossless tree
 * checks. The helper check runs the whole path, from one parse through its facts and root to the
 * projection, and the tests read single members or the JSON of the result. Two tests call the
 * projection directly, since they need a length or a source that does not fit the parse. Across
 * the records, name lists are sorted sets, while fact lists keep each occurrence with its source
 * order.
 */
#include "zavel-semantic/src/parser_contract_facts.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-semantic/src/lib.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parser_contract_facts_test {
namespace {

using namespace zavel_semantic::parser_contract_facts;
namespace types = zavel_semantic::types;
using D = zavel_syntax::StyleDialect;
using Names = std::vector<std::string>;

// The projection of `source` as the semantic boundary makes it: one parse,
// its facts, its counts and its root.
ParserBoundarySyntaxFactsV0 check(std::string_view source, D dialect = D::Css) {
  const zavel_parser::parse::ParseResult result = zavel_parser::parse::parse(source, dialect);
  // Facts, counts and root must come from the same text and the same parse, because the projection
  // uses the offsets in the facts to read from the source.
  const auto facts = zavel_parser::facts::facts_from_cst(source, result);
  const green_tree::SyntaxNode root = result.syntax()->root();
  // Passes the true length of the source, so results of this helper have the reported length and
  // the actual text in agreement.
  return summarize_zavel_parser_contract_facts(source, source.size(), result.token_count,
                                               root.child_count(), result.diagnostics.size(), facts,
                                               root);
}

// The call to write_json is unqualified, so the record type picks the overload and one helper
// serves all the records.
template <class Record> std::string json_of(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// The definition fact of the first class-selector fact named `name`.
std::optional<ParserIndexSelectorDefinitionFactV0>
definition_named(const ParserIndexSelectorFactsV0& selectors, std::string_view name) {
  // Facts are sorted by name and then by source order, so the first match is also the earliest in
  // the file. It is returned by value, since callers pass a member of a temporary that is gone
  // after the call.
  for (const auto& fact : selectors.definition_facts) {
    if (fact.name == name) return fact;
  }
  return std::nullopt;
}

// The name is tested first: a "__" or "--" that does not open it gives a BEM parent, the text
// before it. If there is none, the text before the class decides: an ampersand, directly or with
// white space between, makes it unsafe to treat as a plain nested name. Otherwise the class is
// flat, as in "&:hover .child", where :hover stands between.
TEST(ParserContractSelectors, ClassifiesEachClassByBemParentThenAmpersand) {
  struct Case {
    std::string_view source;
    D dialect;
    std::string_view name;
    NestedSafetyKindV0 kind;
    std::optional<std::string> parent;
  };
  using K = NestedSafetyKindV0;
  // The order of the two separators matters. For "a__b--c" the parent is "a" and not "a__b", and
  // for "a--b__c" it is "a--b", because the cut is made at the element separator although a
  // modifier stands before it.
  const Case cases[] = {
      {".card__title {}", D::Css, "card__title", K::BemSuffixSafe, "card"},
      {".card--primary {}", D::Css, "card--primary", K::BemSuffixSafe, "card"},
      // The element separator is looked for first, wherever it stands.
      {".a__b--c {}", D::Css, "a__b--c", K::BemSuffixSafe, "a"},
      {".a--b__c {}", D::Css, "a--b__c", K::BemSuffixSafe, "a--b"},
      // A separator that opens the name is none, and an opening "__" stops
      // the search for "--".
      {".__x {}", D::Css, "__x", K::Flat, std::nullopt},
      {".__x--y {}", D::Css, "__x--y", K::Flat, std::nullopt},
      {".--x {}", D::Css, "--x", K::Flat, std::nullopt},
      {".p { &.__x {} }", D::Scss, "__x", K::NestedUnsafe, std::nullopt},
      {".p { &.is-active {} }", D::Scss, "is-active", K::NestedUnsafe, std::nullopt},
      {".p { & .child {} }", D::Scss, "child", K::NestedUnsafe, std::nullopt},
      {".p { &\n\t.child {} }", D::Scss, "child", K::NestedUnsafe, std::nullopt},
      {".p { &:hover .child {} }", D::Scss, "child", K::Flat, std::nullopt},
      {".a .b {}", D::Css, "b", K::Flat, std::nullopt},
      {".a {}", D::Css, "a", K::Flat, std::nullopt},
      {"div.a {}", D::Css, "a", K::Flat, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const auto fact = definition_named(check(c.source, c.dialect).selectors, c.name);
    // Stops the case when the class is missing, since the lines below read through the optional.
    ASSERT_TRUE(fact.has_value());
    EXPECT_EQ(fact->nested_safety_kind, c.kind);
    // A parent is expected for the BEM kind alone; for the other two kinds it must be absent and
    // not an empty string.
    EXPECT_EQ(fact->bem_suffix_parent_name, c.parent);
  }
}

// Flat is what remains of the number of facts after the distinct names of the other two kinds are
// subtracted. Two facts for card__title therefore give one safe name and a flat count of 1,
// although no class there is flat.
TEST(ParserContractSelectors, FlatCountsFactsWhileTheOthersCountNames) {
  struct Case {
    std::string_view source;
    NestedSafetyCountsV0 counts;
    uint64_t bem_suffix_count;
  };
  // Counts left out of the braces are zero, so each row gives only those that differ from it.
  const Case cases[] = {
      {".card__title {} .card__title {}", {.flat = 1, .bem_suffix_safe = 1}, 1},
      {".x {} .x {} .card__title {}", {.flat = 2, .bem_suffix_safe = 1}, 1},
      // Four facts, one nested-unsafe name: the repeated "a" is subtracted once.
      {".p { &.a {} &.a {} } .b {}", {.flat = 3, .nested_unsafe = 1}, 0},
      {"", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const ParserIndexSelectorFactsV0 selectors = check(c.source, D::Scss).selectors;
    EXPECT_EQ(selectors.nested_safety_counts, c.counts);
    // Counts distinct names as well: card__title written twice still gives 1.
    EXPECT_EQ(selectors.bem_suffix_count, c.bem_suffix_count);
  }
}

// The id selector appears in no list and takes no number, so b__z has source order 4 straight
// after B--y with 3.
TEST(ParserContractSelectors, NameListsAreSetsAndDefinitionsSortByNameThenOrder) {
  const ParserIndexSelectorFactsV0 selectors =
      check(".b__x {} .a {} .b__x:hover {} .B--y {} #id {} .b__z {}").selectors;
  // Sorting is by byte value, which puts upper case before lower case. For the same reason B and b
  // stay two separate parents below.
  EXPECT_EQ(selectors.names, (Names{"B--y", "a", "b__x", "b__z"}));
  EXPECT_EQ(selectors.bem_suffix_parent_names, (Names{"B", "b"}));
  EXPECT_EQ(selectors.bem_suffix_safe_names, (Names{"B--y", "b__x", "b__z"}));
  std::vector<std::pair<std::string, uint64_t>> order;
  // The two facts for b__x both remain, ordered by position, while the name lists above hold that
  // name once.
  for (const auto& fact : selectors.definition_facts)
    order.emplace_back(fact.name, fact.source_order);
  EXPECT_EQ(order, (std::vector<std::pair<std::string, uint64_t>>{
                       {"B--y", 3}, {"a", 1}, {"b__x", 0}, {"b__x", 2}, {"b__z", 4}}));
}

// One CSS Modules source and one Sass source fill the remaining families. Names are repeated on
// purpose, such as x in two composes, two keyframes called spin and a second use of one module, so
// that sets and fact lists can be told apart.
TEST(ParserContractFamilies, ProjectsValuesKeyframesComposesAndSass) {
  const auto css_modules = check("@value primary: red;\n"
                                 "@value accent from './colors.css';\n"
                                 "@value a as b, c from './more.css';\n"
                                 ".a { color: primary; composes: x y; composes: g from global;"
                                 " composes: z from './z.css'; animation: spin 1s; }\n"
                                 ".b { composes: x; animation-name: fade; }\n"
                                 "@keyframes spin {} @keyframes spin {}");
  // Imported local names are definitions of the file too.
  EXPECT_EQ(css_modules.values.decl_names, (Names{"accent", "b", "c", "primary"}));
  EXPECT_EQ(css_modules.values.import_sources, (Names{"./colors.css", "./more.css"}));
  // Counts the local names that imports bring in: accent, b and c. The name a is not among them,
  // because "a as b" declares b here.
  EXPECT_EQ(css_modules.values.import_alias_count, 3u);
  // The remote name in "a as b" is listed as a reference, which is where a comes from; primary
  // comes from the color declaration.
  EXPECT_EQ(css_modules.values.ref_names, (Names{"a", "primary"}));
  EXPECT_EQ(css_modules.values.local_ref_names, (Names{"a", "primary"}));
  EXPECT_EQ(css_modules.keyframes.names, (Names{"spin"}));
  // spin is found inside the animation shorthand and fade in animation-name, and both lists hold
  // both names.
  EXPECT_EQ(css_modules.keyframes.animation_ref_names, (Names{"fade", "spin"}));
  EXPECT_EQ(css_modules.keyframes.animation_name_ref_names, (Names{"fade", "spin"}));
  EXPECT_EQ(css_modules.composes.local_selector_names, (Names{"x", "y"}));
  EXPECT_EQ(css_modules.composes.global_selector_names, (Names{"g"}));
  EXPECT_EQ(css_modules.composes.imported_selector_names, (Names{"z"}));
  // The keyword global is listed among the sources next to the real path, so a reader of this list
  // must not take each entry for a file.
  EXPECT_EQ(css_modules.composes.import_sources, (Names{"./z.css", "global"}));
  // Five class names are written after composes, but x occurs twice, so the count of distinct
  // names is 4.
  EXPECT_EQ(css_modules.composes.class_name_count, 4u);

  const auto sass = check("@use 'x' as y;\n@use 'plain';\n@forward 'f';\n@import 'z';\n"
                          "@use 'x' as y;\n"
                          "$v: 1; @mixin m {} @function f() { @return 1; }\n"
                          ".a { width: $v; @include m; height: f(); }",
                          D::Scss);
  // The source lists are sets, so the repeated x appears once here, while the edges below keep
  // both uses.
  EXPECT_EQ(sass.sass.module_use_sources, (Names{"plain", "x"}));
  EXPECT_EQ(sass.sass.module_forward_sources, (Names{"f"}));
  EXPECT_EQ(sass.sass.module_import_sources, (Names{"z"}));
  // Compares the JSON from the edges to its end. Edges stay in source order with duplicates; an
  // @import becomes a wildcard edge with a null namespace, and a @forward gives no edge. Without
  // an alias the namespace is the default one, here plain.
  EXPECT_EQ(json_of(sass.sass).substr(json_of(sass.sass).find("\"moduleUseEdges\"")),
            R"j("moduleUseEdges":[{"source":"x","namespaceKind":"alias","namespace":"y"},)j"
            R"j({"source":"plain","namespaceKind":"default","namespace":"plain"},)j"
            R"j({"source":"z","namespaceKind":"wildcard","namespace":null},)j"
            R"j({"source":"x","namespaceKind":"alias","namespace":"y"}],)j"
            R"j("moduleForwardSources":["f"],"moduleImportSources":["z"]})j");
  // Variable names are stored without the dollar sign, both where they are declared and where they
  // are used.
  EXPECT_EQ(sass.sass.variable_decl_names, (Names{"v"}));
  EXPECT_EQ(sass.sass.variable_ref_names, (Names{"v"}));
  EXPECT_EQ(sass.sass.mixin_decl_names, (Names{"m"}));
  EXPECT_EQ(sass.sass.mixin_include_names, (Names{"m"}));
  EXPECT_EQ(sass.sass.function_decl_names, (Names{"f"}));
  EXPECT_EQ(sass.sass.function_call_names, (Names{"f"}));
}

// The value is cut from the source text after the colon and ends at a semicolon or a closing
// brace. White space is trimmed at the ends and kept inside, an !important stays part of the
// value, and a declaration with nothing after the colon gives an empty string and still counts as
// a fact.
TEST(ParserContractCustomProperties, CutsEachDeclaredValueFromTheSource) {
  struct Case {
    std::string_view source;
    std::vector<std::string> values;  // of the declarations, in fact order
  };
  const Case cases[] = {
      {".a { --brand: red; }", {"red"}},
      {".a { --x: 1px !important; }", {"1px !important"}},
      {".a { --empty:; }", {""}},
      // The last declaration of a block ends at the brace.
      {".a { color: blue; --last: 2px }", {"2px"}},
      {":root{--a:1;--b:  x  y ;;}", {"1", "x  y"}},
      // Unicode white space is trimmed too; the value keeps its inner bytes.
      {".a { --u:\u00a0\u00e9t\u00e9\u3000; }", {"\u00e9t\u00e9"}},
      {".a { --n: {b: c} }", {"{b: c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::vector<std::string> values;
    // One entry is gathered per declaration, so the comparison also fails when a fact is missing
    // or extra, such as one for the doubled semicolon.
    for (const auto& fact : check(c.source).custom_properties.decl_facts) {
      values.push_back(fact.value);
    }
    EXPECT_EQ(values, c.values);
  }
}

// Each block places one property under a different at-rule, so a fact filed under the wrong
// wrapper shows up in one of the lists below.
TEST(ParserContractCustomProperties, PlacesFactsInTheirSelectorsAndAtRules) {
  const ParserIndexCustomPropertyFactsV0 facts =
      check("@media (min-width: 1px) { .a { color: var(--x) } }\n"
            "@layer x { .b { --d: 1 } }\n"
            "@supports (display: grid) { .c, .d { --d: 2; width: var(--d) } }\n"
            "--top: 3;")
          .custom_properties;
  EXPECT_EQ(facts.decl_names, (Names{"--d", "--top"}));
  // A selector list is one context, written as it stands. The declaration at the top level has no
  // selector and adds nothing here.
  EXPECT_EQ(facts.decl_context_selectors, (Names{".b", ".c, .d"}));
  // The media block uses a property but declares none, so the declaration list is empty while the
  // reference list for media is not.
  EXPECT_EQ(facts.decl_names_under_media, Names{});
  EXPECT_EQ(facts.decl_names_under_supports, (Names{"--d"}));
  EXPECT_EQ(facts.decl_names_under_layer, (Names{"--d"}));
  EXPECT_EQ(facts.ref_names, (Names{"--d", "--x"}));
  EXPECT_EQ(facts.selectors_with_refs_names, (Names{".a", ".c, .d"}));
  EXPECT_EQ(facts.selectors_with_refs_under_media_names, (Names{".a"}));
  EXPECT_EQ(facts.selectors_with_refs_under_supports_names, (Names{".c, .d"}));
  EXPECT_EQ(facts.selectors_with_refs_under_layer_names, Names{});
  ASSERT_EQ(facts.ref_facts.size(), 2u);
  // The raw strings need a delimiter of their own here: the media condition ends in a parenthesis
  // followed by a quote, which would close a plain raw string early.
  EXPECT_EQ(json_of(facts.ref_facts[0]),
            R"j({"name":"--x","sourceOrder":0,"selectorContexts":[".a"],)j"
            R"j("conditionContext":["@media (min-width: 1px)"],"layerNames":[],)j"
            R"j("underMedia":true,"underSupports":false,"underLayer":false})j");
  ASSERT_EQ(facts.decl_facts.size(), 3u);
  // The span covers the property name without its value. The first line takes 51 bytes with its
  // line feed and --d stands 16 bytes into the second, which gives 67 to 70. References have their
  // own count, so both this fact and the first reference have order 0.
  EXPECT_EQ(json_of(facts.decl_facts[0]),
            R"j({"name":"--d","value":"1","sourceOrder":0,"byteSpan":{"start":67,"end":70},)j"
            R"j("range":{"start":{"line":1,"character":16},"end":{"line":1,"character":19}},)j"
            R"j("selectorContexts":[".b"],"conditionContext":[],"layerNames":["x"],)j"
            R"j("underMedia":false,"underSupports":false,"underLayer":true})j");
  // The last fact lies outside any rule: it follows the two --d declarations with order 2 and has
  // an empty selector list.
  EXPECT_EQ(facts.decl_facts[2].name, "--top");
  EXPECT_EQ(facts.decl_facts[2].source_order, 2u);
  EXPECT_EQ(facts.decl_facts[2].selector_contexts, Names{});
}

// The limit in these checks is the length the caller reports and not the size of the text, so the
// test can vary it while source, facts and tree stay the same.
TEST(ParserContractLossless, ChecksEveryNodeAndTokenAgainstTheReportedLength) {
  const std::string_view source = ".a { color: red }\n@media (x) { .b { c: d } }";
  const zavel_parser::parse::ParseResult result = zavel_parser::parse::parse(source, D::Css);
  const auto facts = zavel_parser::facts::facts_from_cst(source, result);
  const green_tree::SyntaxNode root = result.syntax()->root();
  struct Case {
    uint64_t reported_length;
    bool tokens_within;
    bool nodes_within;
  };
  // Only the last token ends at the source's end: one byte less puts it
  // and every node around it out of bounds.
  const Case cases[] = {{source.size(), true, true},
                        {source.size() + 10, true, true},
                        {source.size() - 1, false, false},
                        {0, false, false}};
  // The source has 44 bytes, so the reported lengths are 44, 54, 43 and 0. The final brace spans
  // 43 to 44: it fits a length of 44, since the end is exclusive, and it exceeds 43.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported_length);
    // The counts 7, 8 and 9 are made up. They have to come back unchanged, and since they differ
    // from each other, two swapped arguments would show.
    const ParserLosslessCstFactsV0 lossless =
        summarize_zavel_parser_contract_facts(source, c.reported_length, 7, 8, 9, facts, root)
            .lossless_cst;
    EXPECT_EQ(lossless, (ParserLosslessCstFactsV0{.source_byte_len = c.reported_length,
                                                  .token_count = 7,
                                                  .root_node_count = 8,
                                                  .diagnostic_count = 9,
                                                  .all_token_spans_within_source = c.tokens_within,
                                                  .all_node_spans_within_source = c.nodes_within}));
  }
  // The same record through the ordinary path, where the counts are those of a real parse and a
  // well-formed source has no diagnostics.
  const ParserLosslessCstFactsV0 parsed = check(source).lossless_cst;
  EXPECT_EQ(parsed.token_count, result.token_count);
  EXPECT_EQ(parsed.root_node_count, root.child_count());
  EXPECT_EQ(parsed.diagnostic_count, 0u);
}

// The ranges stored in the facts must equal those computed for one span at a time, so the two ways
// of counting lines and columns cannot drift apart unnoticed.
TEST(ParserContractRanges, AgreeWithTheRangeOfEachSpanAlone) {
  // Lines of characters of one to four bytes, a carriage return that starts
  // no line, and a last line without a line feed.
  const std::string_view source = ".caf\u00e9 { --\u00fc: \U0001F600; }\r\n"
                                  "\u4e2d.\u00e9__x { --y: var(--\u00fc) }\n"
                                  ".\U0001F600a { --z: 1 }";
  const ParserBoundarySyntaxFactsV0 facts = check(source);
  // The sizes are checked first, because with missing facts the loop below would compare less and
  // could still pass.
  ASSERT_EQ(facts.selectors.definition_facts.size(), 3u);
  ASSERT_EQ(facts.custom_properties.decl_facts.size(), 3u);
  // Pairs each span with the range stored beside it, which lets classes and custom properties go
  // through one comparison.
  std::vector<std::pair<types::ParserByteSpanV0, types::ParserRangeV0>> located;
  for (const auto& fact : facts.selectors.definition_facts) {
    located.emplace_back(fact.byte_span, fact.range);
  }
  for (const auto& fact : facts.custom_properties.decl_facts) {
    located.emplace_back(fact.byte_span, fact.range);
  }
  for (const auto& [span, range] : located) {
    SCOPED_TRACE(std::to_string(span.start) + ".." + std::to_string(span.end));
    EXPECT_EQ(range, zavel_semantic::parser_range_for_byte_span(source, span.start, span.end));
  }
  // Names sort by their bytes, so the class starting with a four-byte character comes last, and it
  // is also the one on the last line. Its span starts behind the dot, hence column 1.
  EXPECT_EQ(facts.selectors.definition_facts[2].range.start,
            (types::ParserPositionV0{.line = 2, .character = 1}));
}

TEST(ParserContractRobustness, FactsOutsideTheGivenSourceYieldEmptyValues) {
  // Facts and tree of one text handed over with another, shorter text: every
  // offset past the end reads as "nothing there", never past the buffer.
  const std::string_view parsed = ".p { &.a { --v: red; color: var(--v) } }";
  // The facts and the root come from this parse and stay the same in the loop; the source handed
  // over beside them is what changes.
  const zavel_parser::parse::ParseResult result = zavel_parser::parse::parse(parsed, D::Scss);
  const auto facts = zavel_parser::facts::facts_from_cst(parsed, result);
  const green_tree::SyntaxNode root = result.syntax()->root();
  // The default string view has a null data pointer as well as length zero. The other text stops
  // right behind the ampersand, so the position of the class lies outside it.
  for (const std::string_view source : {std::string_view(), std::string_view(".p { &")}) {
    SCOPED_TRACE(source);
    const ParserBoundarySyntaxFactsV0 projected =
        summarize_zavel_parser_contract_facts(source, source.size(), 0, 0, 0, facts, root);
    EXPECT_FALSE(projected.lossless_cst.all_node_spans_within_source);
    // The class follows an ampersand in the parsed text, but the given source does not reach that
    // far, so nothing marks it as nested.
    EXPECT_EQ(projected.selectors.nested_safety_counts.nested_unsafe, 0u);
    // The fact itself is kept even though its offsets are out of range; its value is what becomes
    // empty.
    ASSERT_EQ(projected.custom_properties.decl_facts.size(), 1u);
    EXPECT_EQ(projected.custom_properties.decl_facts[0].value, "");
    // The end is clamped to the end of the given text. That text is plain ASCII on a single line,
    // so the column equals the byte length: 0 or 6.
    EXPECT_EQ(projected.custom_properties.decl_facts[0].range.end,
              (types::ParserPositionV0{.line = 0, .character = source.size()}));
  }
}

TEST(ParserContractJson, AFileWithoutFactsWritesEveryKey) {
  // Pins the names and the order of the keys, and that empty lists are written as [] and not left
  // out. An empty file still has one node under the root and no tokens, and both span checks hold
  // because nothing lies outside.
  EXPECT_EQ(
      json_of(check("")),
      R"j({"losslessCst":{"sourceByteLen":0,"tokenCount":0,"rootNodeCount":1,"diagnosticCount":0,)j"
      R"j("allTokenSpansWithinSource":true,"allNodeSpansWithinSource":true},)j"
      R"j("selectors":{"names":[],"definitionFacts":[],"bemSuffixParentNames":[],)j"
      R"j("bemSuffixSafeNames":[],"nestedUnsafeNames":[],"selectorsWithValueRefsNames":[],)j"
      R"j("selectorsWithAnimationRefNames":[],"selectorsWithAnimationNameRefNames":[],)j"
      R"j("bemSuffixCount":0,"nestedSafetyCounts":{"flat":0,"bemSuffixSafe":0,"nestedUnsafe":0}},)j"
      R"j("values":{"declNames":[],"declNamesWithLocalRefs":[],"declNamesWithImportedRefs":[],)j"
      R"j("importNames":[],"importSources":[],"importAliasCount":0,"refNames":[],)j"
      R"j("localRefNames":[],"importedRefNames":[],"importedRefSources":[],)j"
      R"j("declarationRefNames":[],"declarationImportedRefSources":[],"valueDeclRefNames":[],)j"
      R"j("valueDeclImportedRefSources":[],"selectorsWithRefsNames":[],)j"
      R"j("selectorsWithLocalRefsNames":[],"selectorsWithImportedRefsNames":[],)j"
      R"j("selectorsWithRefsUnderMediaNames":[],"selectorsWithRefsUnderSupportsNames":[],)j"
      R"j("selectorsWithRefsUnderLayerNames":[],"selectorsWithLocalRefsUnderMediaNames":[],)j"
      R"j("selectorsWithLocalRefsUnderSupportsNames":[],"selectorsWithLocalRefsUnderLayerNames":[],)j"
      R"j("selectorsWithImportedRefsUnderMediaNames":[],)j"
      R"j("selectorsWithImportedRefsUnderSupportsNames":[],)j"
      R"j("selectorsWithImportedRefsUnderLayerNames":[]},)j"
      R"j("customProperties":{"declNames":[],"declFacts":[],"declContextSelectors":[],)j"
      R"j("declNamesUnderMedia":[],"declNamesUnderSupports":[],"declNamesUnderLayer":[],)j"
      R"j("refNames":[],"refFacts":[],"selectorsWithRefsNames":[],)j"
      R"j("selectorsWithRefsUnderMediaNames":[],"selectorsWithRefsUnderSupportsNames":[],)j"
      R"j("selectorsWithRefsUnderLayerNames":[]},)j"
      R"j("sass":{"variableDeclNames":[],"variableParameterNames":[],"variableRefNames":[],)j"
      R"j("mixinDeclNames":[],"mixinIncludeNames":[],"functionDeclNames":[],)j"
      R"j("functionCallNames":[],"moduleUseSources":[],"moduleUseEdges":[],)j"
      R"j("moduleForwardSources":[],"moduleImportSources":[]},)j"
      R"j("keyframes":{"names":[],"namesUnderMedia":[],"namesUnderSupports":[],)j"
      R"j("namesUnderLayer":[],"animationRefNames":[],"animationNameRefNames":[],)j"
      R"j("selectorsWithAnimationRefNames":[],"selectorsWithAnimationNameRefNames":[],)j"
      R"j("selectorsWithAnimationRefsUnderMediaNames":[],)j"
      R"j("selectorsWithAnimationRefsUnderSupportsNames":[],)j"
      R"j("selectorsWithAnimationRefsUnderLayerNames":[],)j"
      R"j("selectorsWithAnimationNameRefsUnderMediaNames":[],)j"
      R"j("selectorsWithAnimationNameRefsUnderSupportsNames":[],)j"
      R"j("selectorsWithAnimationNameRefsUnderLayerNames":[]},)j"
      R"j("composes":{"selectorsWithComposesNames":[],"selectorsWithComposesUnderMediaNames":[],)j"
      R"j("selectorsWithComposesUnderSupportsNames":[],"selectorsWithComposesUnderLayerNames":[],)j"
      R"j("localSelectorNames":[],"importedSelectorNames":[],"globalSelectorNames":[],)j"
      R"j("localSelectorNamesUnderMedia":[],"localSelectorNamesUnderSupports":[],)j"
      R"j("localSelectorNamesUnderLayer":[],"importedSelectorNamesUnderMedia":[],)j"
      R"j("importedSelectorNamesUnderSupports":[],"importedSelectorNamesUnderLayer":[],)j"
      R"j("globalSelectorNamesUnderMedia":[],"globalSelectorNamesUnderSupports":[],)j"
      R"j("globalSelectorNamesUnderLayer":[],"importSources":[],"importSourcesUnderMedia":[],)j"
      R"j("importSourcesUnderSupports":[],"importSourcesUnderLayer":[],"classNameCount":0,)j"
      R"j("localClassNameCount":0,"importedClassNameCount":0,"globalClassNameCount":0},)j"
      R"j("wrappers":{"selectorsUnderMediaNames":[],"selectorsUnderSupportsNames":[],)j"
      R"j("selectorsUnderLayerNames":[]}})j");
}

// The key is dropped when there is no BEM parent, unlike the namespace of a module edge, which is
// written as null. A reader of the JSON has to treat the missing key as no parent.
TEST(ParserContractJson, LeavesOutTheParentKeyOfAFactWithoutOne) {
  const ParserIndexSelectorFactsV0 selectors = check(".a {}\n.b__c {}").selectors;
  ASSERT_EQ(selectors.definition_facts.size(), 2u);
  EXPECT_EQ(json_of(selectors.definition_facts[0]),
            R"j({"name":"a","sourceOrder":0,"byteSpan":{"start":1,"end":2},)j"
            R"j("range":{"start":{"line":0,"character":1},"end":{"line":0,"character":2}},)j"
            R"j("nestedSafetyKind":"flat",)j"
            R"j("underMedia":false,"underSupports":false,"underLayer":false})j");
  // The span leaves out the dot: the second line starts at byte 6, so the name covers 7 to 11 and
  // columns 1 to 5. With a parent present, its key comes directly after the safety kind.
  EXPECT_EQ(json_of(selectors.definition_facts[1]),
            R"j({"name":"b__c","sourceOrder":1,"byteSpan":{"start":7,"end":11},)j"
            R"j("range":{"start":{"line":1,"character":1},"end":{"line":1,"character":5}},)j"
            R"j("nestedSafetyKind":"bemSuffixSafe",)j"
            R"j("bemSuffixParentName":"b","underMedia":false,"underSupports":false,)j"
            R"j("underLayer":false})j");
}

}  // namespace
}  // namespace parser_contract_facts_test
