/*
 * Feeds short style sheets to the summary code and compares the resulting record, one family of
 * facts at a time: selectors, values, custom properties, keyframes, composes and wrappers. Most
 * expected byte offsets come from carets placed in the sheet, which marked() turns into `marks`.
 * The writer tests take a second path: the same sheet goes once through the record and write_json,
 * and once through write_css_modules_intermediate, and both texts must agree, so the record serves
 * as the reference for the streamed writer. Golden files pin the streamed text itself. The final
 * test skips parsing and checks the block lookup on hand-made spans against a simple loop.
 */
#include "zavel-parser/src/public_product/intermediate_index.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/public_product/intermediate_members.hpp"
#include "zavel-parser/src/public_product/style_blocks.hpp"
#include "zavel-parser/src/public_product/syntax_index.hpp"
#include "zavel-parser/tests/corpus_file.hpp"
#include "zavel-parser/tests/marked_source.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

using namespace zavel_parser::public_product;
using zavel_parser::spans::ParserByteSpanV0;
using D = zavel_syntax::StyleDialect;
using Names = std::vector<std::string>;

using zavel_parser::testing::Marked;
using zavel_parser::testing::marked;
using zavel_parser::testing::read_corpus_file;
using zavel_parser::testing::read_fixture_file;

// Offsets are half-open, so `end` is one past the last byte: `@keyframes spin {}` at the start of
// a sheet is span(0, 18).
ParserByteSpanV0 span(uint64_t start, uint64_t end) { return {.start = start, .end = end}; }

ParserIndexSummaryV0 summarize(std::string_view source, D dialect = D::Css) {
  return summarize_css_modules_intermediate(source, dialect);
}

// Finds a fact by its source order and not by its place in the list, so a caller needn't know how
// the list is sorted. The result refers into `summary`, which must outlive it: pass a named
// summary, not a temporary.
const ParserIndexSelectorDefinitionFactV0& definition_at(const ParserIndexSummaryV0& summary,
                                                         uint64_t source_order) {
  for (const auto& fact : summary.selectors.definition_facts) {
    if (fact.source_order == source_order) return fact;
  }
  // ADD_FAILURE marks the test as failed but lets it run on, and it works in a function that
  // returns a value, where a gtest ASSERT would not compile. The caller then compares against an
  // empty fact.
  ADD_FAILURE() << "no definition with source order " << source_order;
  // Static, because the reference returned for a missing fact must stay valid after this call
  // ends.
  static const ParserIndexSelectorDefinitionFactV0 none;
  return none;
}

TEST(IntermediateIndex, EmptySourceGivesAnEmptySummaryNamedAfterItsDialect) {
  const std::pair<D, std::string_view> cases[] = {
      {D::Css, "css"}, {D::Scss, "scss"}, {D::Sass, "sass"}, {D::Less, "less"}};
  for (const auto& [dialect, language] : cases) {
    SCOPED_TRACE(language);
    // The whole record is compared, so a member that an empty sheet leaves at anything but its
    // default fails here, in whichever family it sits.
    EXPECT_EQ(summarize("", dialect), (ParserIndexSummaryV0{.language = language}));
  }
}

// The streamed writer computes the members itself, one after the other; what
// it writes must be the record's own JSON text, byte for byte, in every
// dialect and with every family present.
TEST(IntermediateIndex, StreamedWriterWritesTheRecordsText) {
  // `composes` appears in its three forms here, from a file, from global and with no source, and
  // `secondary` and `d` are imported values used inside rules, one of them under `@layer`.
  // Dropping a line from this sheet takes its kind of fact out of the comparison.
  const std::string css_modules = R"(@value primary: #bf4040;
@value secondary, c as d from "./colors.css";
@value big: primary;
.a { composes: b c from "./base.css"; color: primary; }
.b, .c { composes: x from global; width: d; }
@media (min-width: 1px) { .a__item--big { animation: spin 1s; } .q { composes: z; } }
@supports (display: grid) { .x { animation-name: spin; --gap: 4px; margin: var(--gap); } }
@layer base { .y { color: secondary } }
@keyframes spin { to { opacity: 1 } }
:root { --x: 1 }
)";
  const std::pair<std::string, D> cases[] = {
      {"", D::Css},
      {css_modules, D::Css},
      {".card { &__title { color: red } &--big { color: blue } .inner & { x: y } }", D::Scss},
      {read_corpus_file("modern.css"), D::Css},
      {read_corpus_file("components.scss"), D::Scss},
      {read_corpus_file("layout.sass"), D::Sass},
      {read_corpus_file("theme.less"), D::Less},
  };
  for (const auto& [source, dialect] : cases) {
    // The trace shows at most the first 60 bytes, which keeps a whole corpus file out of a failure
    // message; substr from 0 is also valid on the empty sheet.
    SCOPED_TRACE(source.substr(0, 60));
    json_writer::TextWriter record(json_writer::Layout::Pretty);
    write_json(record, summarize(source, dialect));
    json_writer::TextWriter streamed(json_writer::Layout::Pretty);
    write_css_modules_intermediate(streamed, source, dialect);
    EXPECT_EQ(streamed.text(), record.text());
  }
}

// A text sink is handed the facts of the long lists as text formatted for
// it, a run of facts at a time, not as events: in either layout, and through
// a stream that hands long texts straight on, that text must be the sink's
// own. Facts here hold strings that need escapes or are longer than a short
// string, at-rule contexts two deep, an absent and a present BEM parent; the
// second sheet's lists take more than one run in either layout.
TEST(IntermediateIndex, FormattedFactsAreTheSinksTextInEitherLayout) {
  // Each rule brings one declaration and one reference under a name of its own, such as `.c7 {
  // --v7: 7px; margin: var(--v7) }`, so both custom property lists grow to 3000 facts. A much
  // smaller count could fit into one run and leave the join between two runs unchecked.
  std::string many_rules;
  for (int at = 0; at < 3000; ++at) {
    const std::string n = std::to_string(at);
    many_rules += ".c" + n + " { --v" + n + ": " + n + "px; margin: var(--v" + n + ") }\n";
  }
  // In the raw string the backslashes before the inner quotes reach the parser as written, so the
  // JSON text has to escape both the backslashes and the quotes, and the literal tab in `--tab` as
  // well.
  const std::string sources[] = {R"(@media (min-width: 1px) { @supports (display: grid) {
  .card__title, .a-very-long-class-name-that-is-longer-than-a-short-string > .é {
    --tab: "	"; --quote: "\"q\""; color: var(--tab, var(--quote));
  }
} }
:root { --x: 1 } .b { margin: var(--x) }
)",
                                 many_rules};
  for (const std::string& source : sources) {
    for (const json_writer::Layout layout :
         {json_writer::Layout::Pretty, json_writer::Layout::Compact}) {
      SCOPED_TRACE(layout == json_writer::Layout::Pretty ? "pretty" : "compact");
      // One reference text per layout serves both comparisons below, the text writer's and the
      // stream writer's.
      json_writer::TextWriter record(layout);
      write_json(record, summarize(source));
      json_writer::TextWriter streamed(layout);
      write_css_modules_intermediate(streamed, source, D::Css);
      EXPECT_EQ(streamed.text(), record.text());
      std::ostringstream out;
      json_writer::StreamWriter stream(layout, out);
      write_css_modules_intermediate(stream, source, D::Css);
      // The stream is read after flush, because text the writer still holds back would be missing
      // from `out`.
      stream.flush();
      EXPECT_EQ(out.str(), record.text());
    }
  }
}

// Inside other arrays, the facts' text takes their depth, and a list too
// deep for the formatted indentation goes as events: the same text either
// way, around the depth where the writer switches.
TEST(IntermediateIndex, FormattedFactsTakeTheDepthOfTheirPlace) {
  const std::string source =
      R"(@media print { @supports (x: y) { .a__b { --c: 1; color: var(--c) } } })";
  // The range has to straddle the depth at which the writer switches. If that depth moves, these
  // bounds must move with it, or both ways of writing are no longer exercised.
  for (std::size_t around = 4; around <= 9; ++around) {
    SCOPED_TRACE(around);
    json_writer::TextWriter record(json_writer::Layout::Pretty);
    json_writer::TextWriter streamed(json_writer::Layout::Pretty);
    // Both writers open the same arrays, so the brackets around the summary match and a difference
    // in the final text comes from the summary's own indentation.
    for (std::size_t at = 0; at < around; ++at) {
      record.begin_array();
      streamed.begin_array();
    }
    write_json(record, summarize(source));
    write_css_modules_intermediate(streamed, source, D::Css);
    for (std::size_t at = 0; at < around; ++at) {
      record.end_array();
      streamed.end_array();
    }
    EXPECT_EQ(streamed.text(), record.text());
  }
}

// Rules with selector lists, in the layout the runner writes. In the first
// sheet each definition fact repeats its rule's whole header, a class first
// met inside another name ("b" in "ab") gets no definition, suffixes resolve
// against every parent, and the facts under `@media` carry its flags; in the
// second, references to values and keyframes, several to a place, list the
// selectors around them under each wrapper. Peers read this report, so its
// keys, values and order are pinned by golden texts.
TEST(IntermediateIndex, SelectorListReportMatchesItsGolden) {
  // `golden` is the name of the fixture file with the expected text, and also labels a failure.
  struct Case {
    std::string_view source;
    D dialect;
    std::string_view golden;
  };
  const Case cases[] = {
      {R"(/* list */ .ab, .b, .c.ab:hover, :global(.g), .é1 > .d {
  composes: base from "./base.css"; color: var(--tone);
}
@media (min-width: 100px) {
  .m1, .m2,
  .m3 { margin: 0 }
}
.p1, .p2 { &__e, &--m { --tone: red; } .k & { x: y } }
)",
       D::Scss, "selector_list_index.json"},
      {R"(@value primary: red;
@value accent from "./colors.css";
@value mixed: primary accent;
@keyframes spin { to { opacity: 1 } }
.a, .b, .c {
  color: primary; border-color: accent; animation: spin 1s, fade 2s; animation-name: spin;
}
@media (min-width: 1px) {
  .d, .e { color: primary; color: accent; animation: spin 2s; } .a { color: primary }
}
@supports (display: grid) {
  @layer base { .f, .g { animation-name: spin; animation-name: spin; color: accent } }
}
.h { color: primary; color: primary; @media print { color: accent } }
)",
       D::Css, "value_and_animation_index.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    json_writer::TextWriter report(json_writer::Layout::Pretty);
    write_css_modules_intermediate(report, c.source, c.dialect);
    // The texts are compared whole, so a sheet above and its golden file have to change together.
    EXPECT_EQ(report.text(), read_fixture_file(c.golden));
  }
}

// Occurrences are not merged: two `.a` rules give two equal names and two facts, told apart by
// source order.
TEST(IntermediateSelectors, RepeatedClassKeepsEveryOccurrence) {
  const ParserIndexSummaryV0 summary = summarize(".a {} .a {}");
  EXPECT_EQ(summary.selectors.names, (Names{"a", "a"}));
  ASSERT_EQ(summary.selectors.definition_facts.size(), 2u);
  EXPECT_EQ(summary.selectors.definition_facts[0].source_order, 0u);
  EXPECT_EQ(summary.selectors.definition_facts[1].source_order, 1u);
  // The sheet is 11 bytes long and its first rule ends at byte 5. The second rule's span starts
  // right there, so it takes in the space before `.a`.
  EXPECT_EQ(summary.selectors.definition_facts[1].rule_byte_span, span(5, 11));
  // The counts go by occurrence, not by distinct name, which is why one name gives 2.
  EXPECT_EQ(summary.selectors.nested_safety_counts, (NestedSafetyCountsV0{.flat = 2}));
}

TEST(IntermediateSelectors, ClassInNoBlockIsFlatAndSpansItself) {
  // The indented syntax has no braces, so its rules give no blocks at all.
  const ParserIndexSummaryV0 summary = summarize(".a\n  color: red\n", D::Sass);
  ASSERT_EQ(summary.selectors.definition_facts.size(), 1u);
  const ParserIndexSelectorDefinitionFactV0& a = summary.selectors.definition_facts[0];
  EXPECT_EQ(a.nested_safety_kind, "flat");
  // With no block to read from, the facts fall back on the class itself: its own text is the
  // selector and its own span the rule's span, while `declarations` stays empty although the sheet
  // has `color: red`.
  EXPECT_EQ(a.full_selector, ".a");
  EXPECT_EQ(a.declarations, "");
  EXPECT_EQ(a.rule_byte_span, a.byte_span);
  EXPECT_EQ(a.rule_range, a.range);
}

TEST(IntermediateSelectors, BemSuffixRuleDefinesTheSuffixedClass) {
  // The three marks fall at bytes 7, 31 and 33: just after the outer opening brace, after the
  // inner closing brace and after the outer one.
  const Marked source = marked(".card {^ &__title { color: red }^ }^");
  const ParserIndexSummaryV0 summary = summarize(source.text, D::Scss);
  EXPECT_EQ(summary.selectors.names, (Names{"card", "card__title"}));
  EXPECT_EQ(summary.selectors.bem_suffix_safe_names, (Names{"card__title"}));
  EXPECT_EQ(summary.selectors.bem_suffix_parent_names, (Names{"card"}));
  EXPECT_EQ(summary.selectors.bem_suffix_count, 1u);
  // Each of the two names lands in one count: `card` is flat, and `card__title` moves to the
  // suffix count instead of being counted in both.
  EXPECT_EQ(summary.selectors.nested_safety_counts,
            (NestedSafetyCountsV0{.flat = 1, .bem_suffix_safe = 1}));

  const ParserIndexSelectorDefinitionFactV0& card = definition_at(summary, 0);
  EXPECT_EQ(card.full_selector, ".card");
  // The text between the braces is taken without its outer white space, and nested rules stay in
  // it as they were written.
  EXPECT_EQ(card.declarations, "&__title { color: red }");
  EXPECT_EQ(card.rule_byte_span, span(0, source.marks[2]));
  EXPECT_EQ(card.bem_suffix_parent_name, std::nullopt);

  const ParserIndexSelectorDefinitionFactV0& title = definition_at(summary, 1);
  EXPECT_EQ(title.nested_safety_kind, "bemSuffixSafe");
  EXPECT_EQ(title.bem_suffix_parent_name, "card");
  // The header is kept as written: `&` is not replaced by `.card`, though the class name itself
  // has been resolved to `card__title`.
  EXPECT_EQ(title.full_selector, "&__title");
  EXPECT_EQ(title.declarations, "color: red");
  // A nested rule's span starts right after the brace before it, so the space in front of `&`
  // belongs to it: 7 to 31.
  EXPECT_EQ(title.rule_byte_span, span(source.marks[0], source.marks[1]));
}

// The kind belongs to the name, and the first place where the name is met decides it for the later
// ones. In `.a { & .b {} } .b {}` the nested `.b` comes first, so the plain `.b` counts as
// nested_unsafe too; with the plain rule first, both are flat. Changing the order in which classes
// are visited would therefore change these counts.
TEST(IntermediateSelectors, FirstMetadataOfANameClassesEveryOccurrence) {
  struct Case {
    std::string_view source;
    Names nested_unsafe_names;
    NestedSafetyCountsV0 counts;
  };
  const Case cases[] = {
      {".b {} .a { & .b {} }", {}, {.flat = 3}},
      {".a { & .b {} } .b {}", {"b", "b"}, {.flat = 1, .nested_unsafe = 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const ParserIndexSummaryV0 summary = summarize(c.source, D::Scss);
    EXPECT_EQ(summary.selectors.nested_unsafe_names, c.nested_unsafe_names);
    EXPECT_EQ(summary.selectors.nested_safety_counts, c.counts);
  }
}

TEST(IntermediateSelectors, AmpersandBeforeWhiteSpaceNamesNoClass) {
  // Only `&-z` extends the parent's name; the other rules stand for elements
  // inside it, and their composes declaration has no class to compose into.
  constexpr std::string_view source = ".card { & div { composes: y } & -z {} & > a {} &-z {} }";
  for (const D dialect : {D::Scss, D::Less, D::Css}) {
    SCOPED_TRACE(zavel_syntax::dialect_name(dialect));
    const ParserIndexSummaryV0 summary = summarize(source, dialect);
    // A suffix that extends the parent's name isn't enough for the BEM kind: `card-z` is counted
    // as nested_unsafe below, while `card__title` from `&__title` counts as bem_suffix_safe.
    EXPECT_EQ(summary.selectors.names, (Names{"card", "card-z"}));
    EXPECT_EQ(summary.selectors.nested_safety_counts,
              (NestedSafetyCountsV0{.flat = 1, .nested_unsafe = 1}));
    EXPECT_TRUE(summary.composes.edges.empty());
  }
}

TEST(IntermediateSelectors, DefinitionIsTheInnermostRuleNamingTheClass) {
  // The `.b` inside the nested rule is defined by that rule, not the outer
  // one; the wrapper flags come from the innermost block.
  const Marked source = marked("@media print { .a {^ & .b { x: y }^ } }");
  const ParserIndexSummaryV0 summary = summarize(source.text, D::Scss);
  // `.a` is met first and takes source order 0, so `.b` is number 1.
  const ParserIndexSelectorDefinitionFactV0& b = definition_at(summary, 1);
  EXPECT_EQ(b.name, "b");
  EXPECT_EQ(b.full_selector, "& .b");
  EXPECT_EQ(b.declarations, "x: y");
  EXPECT_EQ(b.rule_byte_span, span(source.marks[0], source.marks[1]));
  EXPECT_TRUE(b.under_media);
  EXPECT_FALSE(b.under_supports);
}

TEST(IntermediateValues, DeclaredAndImportedReferencesInARule) {
  const ParserIndexSummaryV0 summary =
      summarize("@value a: 1px; @value b from './m.css'; .x { width: a; height: b }");
  const ParserIndexValueFactsV0& values = summary.values;
  EXPECT_EQ(values.decl_names, (Names{"a"}));
  ASSERT_EQ(values.decl_facts.size(), 1u);
  EXPECT_EQ(values.decl_facts[0].value, "1px");
  // `@value a: 1px;` is 14 bytes long, so the rule's span includes the closing semicolon.
  EXPECT_EQ(values.decl_facts[0].rule_byte_span, span(0, 14));
  EXPECT_EQ(values.import_names, (Names{"b"}));
  EXPECT_EQ(values.import_alias_count, 0u);
  ASSERT_EQ(values.import_facts.size(), 1u);
  // Without `as` the local name is the imported name, so there is no second name to point at and
  // the alias count stays 0.
  EXPECT_EQ(values.import_facts[0].imported_name_byte_span, std::nullopt);
  ASSERT_EQ(values.ref_facts.size(), 2u);
  // `source` tells where a reference stands: "declaration" for a property's value, "valueDecl" for
  // the right side of another `@value`.
  EXPECT_EQ(values.ref_facts[0].source, "declaration");
  EXPECT_EQ(values.ref_facts[1].source, "declaration");
  EXPECT_EQ(values.local_ref_names, (Names{"a"}));
  EXPECT_EQ(values.imported_ref_names, (Names{"b"}));
  EXPECT_EQ(values.imported_ref_sources, (Names{"./m.css"}));
  EXPECT_EQ(values.declaration_imported_ref_sources, (Names{"./m.css"}));
  // Both references sit in `.x`. It is listed under local references for `a` and under imported
  // ones for `b`, while the combined list in the selectors family names it once.
  EXPECT_EQ(values.selectors_with_local_refs_names, (Names{"x"}));
  EXPECT_EQ(values.selectors_with_imported_refs_names, (Names{"x"}));
  EXPECT_EQ(summary.selectors.selectors_with_value_refs_names, (Names{"x"}));
}

TEST(IntermediateValues, AliasedImportKeepsTheImportedName) {
  const Marked source = marked("@value ^c^ as ^d^ from './m.css';");
  const ParserIndexValueFactsV0 values = summarize(source.text).values;
  // The sheet refers to the import by its alias, so `d` is the name that is listed; `c` survives
  // in the import fact alone.
  EXPECT_EQ(values.import_names, (Names{"d"}));
  EXPECT_EQ(values.import_alias_count, 1u);
  // The remote name c is a reference to nothing in this file.
  EXPECT_EQ(values.ref_facts, std::vector<ParserIndexValueRefFactV0>{});
  ASSERT_EQ(values.import_facts.size(), 1u);
  const ParserIndexValueImportFactV0& import = values.import_facts[0];
  EXPECT_EQ(import.name, "d");
  EXPECT_EQ(import.imported_name, "c");
  // The marks put `d` at bytes 12 to 13 and `c` at 7 to 8. The fact's main span belongs to the
  // local name, and the imported name has a span of its own.
  EXPECT_EQ(import.byte_span, span(source.marks[2], source.marks[3]));
  EXPECT_EQ(import.imported_name_byte_span, span(source.marks[0], source.marks[1]));
  EXPECT_TRUE(import.imported_name_range.has_value());
}

TEST(IntermediateValues, ReferencesOutsideRulesAndToUnknownNames) {
  // c is neither declared nor imported: it gets no reference fact, but the
  // definition edge still lists it.
  const ParserIndexSummaryV0 summary =
      summarize("@value a: 1px; @value b: a c; @media print { .x { width: a } }");
  const ParserIndexValueFactsV0& values = summary.values;
  // The list isn't in source order: both facts name `a`, and the one from `width: a` comes first
  // although it is number 1 in the sheet and the one in `@value b` is number 0.
  ASSERT_EQ(values.ref_facts.size(), 2u);
  EXPECT_EQ(values.ref_facts[0].source, "declaration");
  EXPECT_EQ(values.ref_facts[0].source_order, 1u);
  EXPECT_EQ(values.ref_facts[1].source, "valueDecl");
  EXPECT_EQ(values.ref_facts[1].source_order, 0u);
  EXPECT_EQ(values.decl_names_with_local_refs, (Names{"b"}));
  // The edge from `b` lists `c` with no check that it is known. ref_names below joins both kinds
  // of place and keeps repeats, giving `a`, `a`, `c`; local_ref_names then leaves out `c`, which
  // has no declaration.
  EXPECT_EQ(values.value_decl_ref_names, (Names{"a", "c"}));
  EXPECT_EQ(values.declaration_ref_names, (Names{"a"}));
  EXPECT_EQ(values.ref_names, (Names{"a", "a", "c"}));
  EXPECT_EQ(values.local_ref_names, (Names{"a", "a"}));
  EXPECT_EQ(values.selectors_with_local_refs_under_media_names, (Names{"x"}));
  EXPECT_EQ(values.selectors_with_refs_under_supports_names, Names{});
}

// The dialect decides, not the text: the second sheet is full of Sass variables and mixins, yet
// parsed as CSS it must leave the family at its defaults.
TEST(IntermediateIndex, SassMemberIsEmptyOutsideScssAndSass) {
  const std::pair<std::string_view, D> cases[] = {
      {"@x: 1; .mixin() { c: @x } .a { color: @x; .mixin(); }", D::Less},
      {"$x: 1; @mixin m {} .a { color: $x; @include m; }", D::Css},
  };
  for (const auto& [source, dialect] : cases) {
    SCOPED_TRACE(source);
    EXPECT_EQ(summarize(source, dialect).sass, ParserIndexSassFactsV0{});
  }
}

TEST(IntermediateCustomProperties, SelectorContextsAndRuleSpans) {
  const Marked rule = marked("^.x { --gap: 4px; width: var(--gap) }^");
  const ParserIndexCustomPropertyFactsV0 in_rule = summarize(rule.text).custom_properties;
  ASSERT_EQ(in_rule.decl_facts.size(), 1u);
  EXPECT_EQ(in_rule.decl_facts[0].value, "4px");
  // Custom property contexts hold selectors with their dot, `.x`, whereas the value and keyframes
  // lists give the bare class name, `x`. Code that joins these lists has to allow for the
  // difference.
  EXPECT_EQ(in_rule.decl_facts[0].selector_contexts, (Names{".x"}));
  EXPECT_EQ(in_rule.decl_facts[0].rule_byte_span, span(rule.marks[0], rule.marks[1]));
  ASSERT_EQ(in_rule.ref_facts.size(), 1u);
  EXPECT_EQ(in_rule.ref_facts[0].selector_contexts, (Names{".x"}));
  EXPECT_EQ(in_rule.decl_context_selectors, (Names{".x"}));
  EXPECT_EQ(in_rule.selectors_with_refs_names, (Names{".x"}));

  // `:root` names no class: the context is the rule's header, and the rule
  // span is the declaration's own.
  constexpr std::string_view root = ":root { --x: 1 }";
  const ParserIndexCustomPropertyFactsV0 in_root = summarize(root).custom_properties;
  ASSERT_EQ(in_root.decl_facts.size(), 1u);
  EXPECT_EQ(in_root.decl_facts[0].selector_contexts, (Names{":root"}));
  // The expected span is read from a syntax index built over the same text, so the test asks for
  // the declaration's own span without fixing where the parser draws its edges.
  const auto index = syntax_index::ProductSyntaxIndexV0::from_parse(
      root, zavel_parser::parse::parse(root, D::Css));
  ASSERT_EQ(index.declarations.size(), 1u);
  EXPECT_EQ(in_root.decl_facts[0].rule_byte_span, index.declarations[0].byte_span);
}

TEST(IntermediateCustomProperties, WrappingAtRulesFollowTheDeclaration) {
  const Marked source = marked("^@media print { .x { --a: 1; color: var(--b) } }^");
  const ParserIndexCustomPropertyFactsV0 facts = summarize(source.text).custom_properties;
  ASSERT_EQ(facts.decl_facts.size(), 1u);
  ASSERT_EQ(facts.decl_facts[0].wrapper_at_rules.size(), 1u);
  const ParserIndexAtRuleContextV0& media = facts.decl_facts[0].wrapper_at_rules[0];
  EXPECT_EQ(media.name, "media");
  EXPECT_EQ(media.params, "print");
  // The context's span covers the whole at-rule, from `@` through its closing brace, not just its
  // header.
  EXPECT_EQ(media.byte_span, span(source.marks[0], source.marks[1]));
  EXPECT_EQ(facts.decl_names_under_media, (Names{"--a"}));
  EXPECT_EQ(facts.decl_names_under_layer, Names{});
  // `--b` is declared nowhere in this sheet and is still listed, since a custom property reference
  // needs no matching declaration.
  EXPECT_EQ(facts.ref_names, (Names{"--b"}));
  EXPECT_EQ(facts.selectors_with_refs_under_media_names, (Names{".x"}));
}

// Facts are listed by name, then (declarations) by value, then in source
// order; none is dropped, as each has its own source order.
TEST(IntermediateCustomProperties, FactsListByNameThenValueThenSourceOrder) {
  const ParserIndexCustomPropertyFactsV0 facts =
      summarize(".x { --b: 2; --a: 9; --b: 1; --b: 2; color: var(--b) var(--a) var(--b) }")
          .custom_properties;
  // As they stand in the sheet, the declarations are numbered 0 for `--b: 2`, 1 for `--a: 9`, 2
  // for `--b: 1` and 3 for the repeated `--b: 2`. Sorting by name brings 1 to the front, sorting
  // by value puts 2 before 0 and 3, and source order settles the two equal ones.
  std::vector<std::tuple<std::string, std::string, uint64_t>> decls;
  for (const auto& fact : facts.decl_facts)
    decls.emplace_back(fact.name, fact.value, fact.source_order);
  EXPECT_EQ(decls, (std::vector<std::tuple<std::string, std::string, uint64_t>>{
                       {"--a", "9", 1}, {"--b", "1", 2}, {"--b", "2", 0}, {"--b", "2", 3}}));
  // References have their own numbering, which starts again at 0 and runs through the `var()`
  // calls of a single declaration.
  std::vector<std::pair<std::string, uint64_t>> refs;
  for (const auto& fact : facts.ref_facts) refs.emplace_back(fact.name, fact.source_order);
  EXPECT_EQ(refs,
            (std::vector<std::pair<std::string, uint64_t>>{{"--a", 1}, {"--b", 0}, {"--b", 2}}));
}

TEST(IntermediateKeyframes, ReferencesByProperty) {
  const ParserIndexSummaryV0 summary = summarize("@keyframes spin {} .x { animation: spin 1s } "
                                                 ".y { animation-name: spin } "
                                                 ".z { animation: fade 1s }");
  const ParserIndexKeyframesFactsV0& keyframes = summary.keyframes;
  EXPECT_EQ(keyframes.names, (Names{"spin"}));
  ASSERT_EQ(keyframes.decl_facts.size(), 1u);
  EXPECT_EQ(keyframes.decl_facts[0].rule_byte_span, span(0, 18));
  EXPECT_EQ(keyframes.animation_ref_names, (Names{"spin"}));
  // `.z` is absent because its animation names no declared keyframes. The shorthand and
  // `animation-name` feed separate lists, so `.y` shows up in the other one.
  EXPECT_EQ(keyframes.selectors_with_animation_ref_names, (Names{"x"}));
  EXPECT_EQ(keyframes.animation_name_ref_names, (Names{"spin"}));
  EXPECT_EQ(keyframes.selectors_with_animation_name_ref_names, (Names{"y"}));
  // fade is declared nowhere: a reference fact, but in no name list.
  ASSERT_EQ(keyframes.ref_facts.size(), 3u);
  // The facts are sorted by name, so `fade` leads although it is last in the sheet, and the two
  // references to `spin` follow, the shorthand before `animation-name`.
  EXPECT_EQ(keyframes.ref_facts[0].name, "fade");
  EXPECT_EQ(keyframes.ref_facts[0].property, "animation");
  EXPECT_EQ(keyframes.ref_facts[2].property, "animation-name");
  EXPECT_EQ(summary.selectors.selectors_with_animation_ref_names, (Names{"x"}));
  EXPECT_EQ(summary.selectors.selectors_with_animation_name_ref_names, (Names{"y"}));
}

TEST(IntermediateKeyframes, DeclarationsUnderWrappersAndLaterDeclarations) {
  // A reference before its keyframes still counts as declared.
  const ParserIndexKeyframesFactsV0 keyframes =
      summarize("@supports (x: y) { .a { animation: k 1s } } @layer l { @keyframes k {} }")
          .keyframes;
  // `k` is used before it is declared, so the name lists can't be settled in a single pass that
  // checks each reference as it is met; the declarations have to be known first.
  EXPECT_EQ(keyframes.animation_ref_names, (Names{"k"}));
  EXPECT_EQ(keyframes.selectors_with_animation_refs_under_supports_names, (Names{"a"}));
  EXPECT_EQ(keyframes.names_under_layer, (Names{"k"}));
  // The wrapper around a reference doesn't carry over to the keyframes it names: `k` is declared
  // under `@layer` and used under `@supports`.
  EXPECT_EQ(keyframes.names_under_supports, Names{});
}

// One composes declaration gives one edge, but the counts go by pairs. In `.a, .b { composes: x y
// from './m.css' }`, two owners times two targets make 4, both in the total and in the count for
// the edge's kind.
TEST(IntermediateComposes, EdgesCountOwnersTimesTargetsPerKind) {
  struct Case {
    std::string_view source;
    std::string_view kind;
    ParserIndexComposesFactsV0 expected;  // without `edges`
  };
  const Case cases[] = {
      {".a, .b { composes: x y from './m.css' }",
       "external",
       {.selectors_with_composes_names = {"a", "b"},
        .imported_selector_names = {"a", "b"},
        .import_sources = {"./m.css", "./m.css"},
        .class_name_count = 4,
        .imported_class_name_count = 4}},
      {"@media print { .a { composes: b } }",
       "local",
       {.selectors_with_composes_names = {"a"},
        .selectors_with_composes_under_media_names = {"a"},
        .local_selector_names = {"a"},
        .local_selector_names_under_media = {"a"},
        .class_name_count = 1,
        .local_class_name_count = 1}},
      {".a { composes: b from global }",
       "global",
       {.selectors_with_composes_names = {"a"},
        .global_selector_names = {"a"},
        .class_name_count = 1,
        .global_class_name_count = 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    ParserIndexComposesFactsV0 composes = summarize(c.source).composes;
    ASSERT_EQ(composes.edges.size(), 1u);
    EXPECT_EQ(composes.edges[0].kind, c.kind);
    // With the edges taken out, the rest of the record is compared as a whole. Members that a case
    // doesn't name must be at their defaults, so an edge of one kind that also fed another kind's
    // lists would fail.
    composes.edges.clear();
    EXPECT_EQ(composes, c.expected);
  }
}

TEST(IntermediateComposes, ClassTokensLieInsideTheirEdge) {
  const Marked source = marked(".a { composes: ^x^ ^y^ from './m.css' } .b { composes: x }");
  const ParserIndexComposesFactsV0 composes = summarize(source.text).composes;
  ASSERT_EQ(composes.edges.size(), 2u);
  const ParserIndexComposesEdgeFactV0& external = composes.edges[0];
  EXPECT_EQ(external.import_source, "./m.css");
  EXPECT_EQ(external.owner_selector_names, (Names{"a"}));
  EXPECT_EQ(external.target_names, (Names{"x", "y"}));
  ASSERT_EQ(external.class_tokens.size(), 2u);
  EXPECT_EQ(external.class_tokens[0].class_name, "x");
  // `x` lies at bytes 15 to 16 and `y` at 17 to 18, so a token's span covers the bare name without
  // the spaces around it.
  EXPECT_EQ(external.class_tokens[0].byte_span, span(source.marks[0], source.marks[1]));
  EXPECT_EQ(external.class_tokens[1].byte_span, span(source.marks[2], source.marks[3]));
  const ParserIndexComposesEdgeFactV0& local = composes.edges[1];
  EXPECT_EQ(local.import_source, std::nullopt);
  ASSERT_EQ(local.class_tokens.size(), 1u);
  // Both edges name `x`. A search for the name from the start of the sheet would stop at the first
  // edge's token, so this one must start beyond that edge's last target.
  EXPECT_GT(local.class_tokens[0].byte_span.start, source.marks[3]);
}

TEST(IntermediateWrappers, SelectorsUnderEachWrapperKind) {
  const ParserIndexWrapperFactsV0 wrappers =
      summarize("@media print { .a {} .a {} } @supports (x: y) { .b {} } "
                "@layer l { @media screen { .c {} } } .d {}")
          .wrappers;
  // Unlike the selectors family's `names`, these lists give a repeated class once: `.a` stands
  // twice under `@media`. `.c` sits in two wrappers and is listed under both, and `.d`, outside
  // them, under none.
  EXPECT_EQ(wrappers.selectors_under_media_names, (Names{"a", "c"}));
  EXPECT_EQ(wrappers.selectors_under_supports_names, (Names{"b"}));
  EXPECT_EQ(wrappers.selectors_under_layer_names, (Names{"c"}));
}

// The sweep against a plain walk: every candidate holding the offset, the
// one whose block starts last, the later among equal starts. A metadata
// block answers with its rule's block.
TEST(IntermediateMembers, BlocksStartingLastHoldingMatchesAWalk) {
  // Sets just the two spans the lookup test needs; the block's end is placed one past the
  // target's, as for a closing brace.
  const auto block = [](uint64_t block_start, uint64_t target_start, uint64_t target_end) {
    StyleBlock result;
    result.block_span = span(block_start, target_end + 1);
    result.target_span = span(target_start, target_end);
    return result;
  };
  // The last target is reversed: it holds nothing, though its block starts
  // after the outermost one's.
  const std::vector<StyleBlock> blocks = {
      block(0, 2, 40),   block(5, 8, 20),  block(5, 9, 15),  block(10, 12, 14),
      block(22, 24, 30), block(3, 25, 26), block(0, 35, 35), block(4, 30, 20),
  };
  // The second and the fourth block are each followed in the list by a
  // metadata block; the first of those ties with the third block's start.
  const std::size_t positions[] = {0, 1, 3, 4, 6, 7, 8, 9};
  std::vector<PlacedBlock> candidates;
  for (std::size_t at = 0; at < blocks.size(); ++at) {
    // A candidate points into `blocks`, so that vector must stay alive and must not grow while the
    // candidates are in use.
    candidates.push_back(
        {.target_span = blocks[at].target_span, .position = positions[at], .block = &blocks[at]});
  }
  // The two metadata entries are appended last but carry positions 2 and 5, so the candidates
  // aren't in list order and a tie has to be settled by `position`, not by place in the vector.
  candidates.push_back({.target_span = span(16, 19), .position = 2, .block = &blocks[1]});
  candidates.push_back({.target_span = span(12, 13), .position = 5, .block = &blocks[3]});
  // The offsets are unsorted and 13 occurs twice, so the answers must come back in the order of
  // the questions. The values sit on the edges too: 40 is one past the outermost target and finds
  // nothing, and 35 meets an empty target that holds nothing.
  const std::vector<uint64_t> offsets = {39, 13, 0, 25, 9, 13, 35, 8, 21, 40, 14, 12, 17};

  const std::vector<const StyleBlock*> found = blocks_starting_last_holding(candidates, offsets);
  ASSERT_EQ(found.size(), offsets.size());
  std::vector<const PlacedBlock*> in_list_order;
  for (const PlacedBlock& candidate : candidates) in_list_order.push_back(&candidate);
  // The positions are all different, so an unstable sort still gives one fixed order.
  std::ranges::sort(in_list_order, {}, &PlacedBlock::position);
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    SCOPED_TRACE(offsets[i]);
    const StyleBlock* expected = nullptr;
    for (const PlacedBlock* candidate : in_list_order) {
      const bool holds =
          candidate->target_span.start <= offsets[i] && offsets[i] < candidate->target_span.end;
      // `>=` lets the later of two equal starts win. At offset 9 the second and third blocks both
      // start at 5 and both hold it, and the third is the answer. At 25 the fifth block wins with
      // start 22 over the sixth with start 3, though the sixth has the narrower target.
      if (holds && (expected == nullptr ||
                    candidate->block->block_span.start >= expected->block_span.start)) {
        expected = candidate->block;
      }
    }
    // Pointers are compared, so the lookup must return the very block the candidate refers to, and
    // null where no target holds the offset.
    EXPECT_EQ(found[i], expected);
  }
}

}  // namespace
