/*
 * Checks the style facts summary built from a source text and a dialect. Most tests feed short
 * SCSS snippets through one helper and compare the resulting name lists, edges and counts with
 * literal values. Symbol resolution edges are first flattened to short strings, so a case can
 * state its expected edges in one line. The sources are parsed afresh for each call and nothing is
 * shared between tests.
 */
#include "zavel-parser/src/summaries.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zavel_parser::summaries {
namespace {

using zavel_syntax::StyleDialect;
using Names = std::vector<std::string>;

ZavelParserStyleFactsSummaryV0 scss(std::string_view source) {
  return summarize_zavel_parser_style_facts(source, StyleDialect::Scss);
}

// "status name -> declaration order" per edge, for compact expectations.
std::vector<std::string> edge_texts(const ZavelParserSassSymbolResolutionV0& resolution) {
  // A resolved edge reads "resolved w@1 -> sassVariableDeclaration@0" and one without a
  // declaration stops after "unresolved w@0". The kind is dereferenced on the strength of the
  // order alone, so an edge must carry both or neither.
  std::vector<std::string> texts;
  for (const ZavelParserSassSymbolResolutionEdgeV0& edge : resolution.edges) {
    std::string text = std::string(edge.status) + " " + edge.name + "@" +
                       std::to_string(edge.reference_source_order);
    if (edge.declaration_source_order) {
      text += " -> " + std::string(*edge.declaration_kind) + "@" +
              std::to_string(*edge.declaration_source_order);
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

TEST(StyleFactsSummary, EmptySourceHasEmptyListsAndReadyCapabilities) {
  const ZavelParserStyleFactsSummaryV0 summary = scss("");
  // Only the dialect is set, so the comparison covers each remaining field against its default.
  ZavelParserStyleFactsSummaryV0 expected;
  expected.dialect = "scss";
  EXPECT_EQ(summary, expected);
  // The literals are spelled out here because the comparison above takes them from the same
  // defaults on both sides and would not notice a changed default.
  EXPECT_EQ(summary.product, "zavel-parser.style-facts");
  const ZavelParserSassSymbolResolutionV0& resolution = summary.body.sass_symbol_resolution;
  EXPECT_EQ(resolution.product, "zavel-parser.sass-symbol-same-file-resolution");
  EXPECT_EQ(resolution.resolution_scope, "same-file");
  EXPECT_EQ(resolution.capabilities,
            (ZavelParserSassSymbolResolutionCapabilitiesV0{true, true, true, false}));
}

TEST(StyleFactsSummary, ResolvesReferencesToEarlierDeclarationsOnly) {
  // Declarations and references share one running order that starts at 0. In the third case the
  // two mixins take 0 and 1 and the include takes 2, and the later declaration wins. In the
  // fourth, `$w` takes 0 and `ns.$w` takes 1: the `@use` takes no number, and a namespaced
  // reference does not match the local variable of the same name.
  const struct {
    std::string_view source;
    std::vector<std::string> edges;
  } cases[] = {
      {".a { width: $w; } $w: 1px;", {"unresolved w@0"}},
      {"$w: 1px; .a { width: $w; }", {"resolved w@1 -> sassVariableDeclaration@0"}},
      {"@mixin m {} @mixin m {} .a { @include m; }", {"resolved m@2 -> sassMixinDeclaration@1"}},
      {"@use 'x' as ns; $w: 1; .a { width: ns.$w; }", {"unresolved w@1"}},
      {"@function f() { @return 1; } .a { width: f(); }",
       {"resolved f@1 -> sassFunctionDeclaration@0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const ZavelParserSassSymbolResolutionV0 resolution = scss(c.source).body.sass_symbol_resolution;
    EXPECT_EQ(edge_texts(resolution), c.edges);
    EXPECT_EQ(resolution.reference_count, c.edges.size());
    // Each reference is counted as either resolved or unresolved, never as both or neither.
    EXPECT_EQ(resolution.resolved_reference_count + resolution.unresolved_reference_count,
              resolution.reference_count);
  }
}

TEST(StyleFactsSummary, FactOrderListsKeepRepeatsAndSetsDoNot) {
  const ZavelParserStyleFactsSummaryV0 summary =
      scss(".b {} .a {} .b {} #i {} %p {} :root { --c: 1; --c: 2; --c: 3; color: var(--d); }");
  // Class names stay in source order with the second `.b` kept, so the list can be longer than the
  // set of distinct names.
  EXPECT_EQ(summary.body.class_selector_names, (Names{"b", "a", "b"}));
  EXPECT_EQ(summary.body.id_selector_names, (Names{"i"}));
  EXPECT_EQ(summary.body.placeholder_selector_names, (Names{"p"}));
  // Joins declared and referenced names. The three declarations of `--c` collapse into one entry,
  // and `--d` is present although it is only referenced.
  EXPECT_EQ(summary.body.custom_property_names, (Names{"--c", "--d"}));
  EXPECT_EQ(summary.body.custom_property_decl_names, (Names{"--c"}));
  EXPECT_EQ(summary.body.custom_property_ref_names, (Names{"--d"}));
}

TEST(StyleFactsSummary, ConvertsEveryFactFamily) {
  const ZavelParserStyleFactsSummaryV0 summary = scss(R"(@use "b" as b;
@forward "f" hide $x;
@import "i";
@value primary: red;
@value accent as tone from "./colors.css";
:import("./a.css") { local: remote; }
:export { out: local; }
$z: 1; $a: 2;
.card { composes: base from "./m.css"; animation: fade 1s; }
@keyframes fade { to { opacity: 1; } }
)");
  EXPECT_EQ(summary.body.sass_module_use_sources, (Names{"b"}));
  EXPECT_EQ(summary.body.sass_module_forward_sources, (Names{"f"}));
  EXPECT_EQ(summary.body.sass_module_import_sources, (Names{"i"}));
  // The size is asserted first because the indexing below would be undefined on a shorter list.
  ASSERT_EQ(summary.body.sass_module_edges.size(), 3u);
  EXPECT_EQ(summary.body.sass_module_edges[0].kind, "sassUse");
  EXPECT_EQ(summary.body.sass_module_edges[0].namespace_name, "b");
  EXPECT_EQ(summary.body.sass_module_edges[1].kind, "sassForward");
  EXPECT_EQ(summary.body.sass_module_edges[1].visibility_filter_kind, "hide");
  // The filter name loses its `$` here, whereas the variable names further down keep it.
  EXPECT_EQ(summary.body.sass_module_edges[1].visibility_filter_names, (Names{"x"}));
  EXPECT_EQ(summary.body.sass_module_edges[2].kind, "sassImport");

  // An imported value is defined under its local name.
  EXPECT_EQ(summary.body.css_module_value_definition_names, (Names{"primary", "tone"}));
  ASSERT_EQ(summary.body.css_module_value_import_edges.size(), 1u);
  // The fields are positional: the name in the other file, the local name, then the source.
  EXPECT_EQ(summary.body.css_module_value_import_edges[0],
            (ZavelParserCssModuleValueImportEdgeFactV0{"accent", "tone", "./colors.css"}));
  ASSERT_EQ(summary.body.css_module_composes_edges.size(), 1u);
  EXPECT_EQ(summary.body.css_module_composes_edges[0],
            (ZavelParserCssModuleComposesEdgeFactV0{"external", {"card"}, {"base"}, "./m.css"}));
  EXPECT_EQ(summary.body.css_module_composes_import_sources, (Names{"./m.css"}));

  EXPECT_EQ(summary.body.icss_import_local_names, (Names{"local"}));
  EXPECT_EQ(summary.body.icss_import_remote_names, (Names{"remote"}));
  EXPECT_EQ(summary.body.icss_import_sources, (Names{"./a.css"}));
  EXPECT_EQ(summary.body.icss_export_names, (Names{"out"}));
  ASSERT_EQ(summary.body.icss_import_edges.size(), 1u);
  EXPECT_EQ(summary.body.icss_import_edges[0],
            (ZavelParserIcssImportEdgeFactV0{"local", "remote", "./a.css"}));

  // Sorted, not in source order, where `$z` comes before `$a`. The `$x` of the `hide` clause
  // counts as a variable name, but it is absent from the declarations checked next.
  EXPECT_EQ(summary.body.variable_names, (Names{"$a", "$x", "$z"}));
  EXPECT_EQ(summary.body.sass_symbol_declaration_names, (Names{"a", "z"}));
  EXPECT_EQ(summary.body.keyframe_names, (Names{"fade"}));
  // Only the keyframe name is taken from `fade 1s`, not the duration.
  EXPECT_EQ(summary.body.animation_reference_names, (Names{"fade"}));
  // At-rule names keep their `@` and follow the source: sorted by name, `@forward` would come
  // first.
  EXPECT_EQ(summary.body.at_rule_names.front(), "@use");
  EXPECT_EQ(summary.body.parser_error_count, 0u);
}

TEST(StyleFactsSummary, NamesEachDialect) {
  const std::pair<StyleDialect, std::string_view> cases[] = {{StyleDialect::Css, "css"},
                                                             {StyleDialect::Scss, "scss"},
                                                             {StyleDialect::Sass, "sass"},
                                                             {StyleDialect::Less, "less"}};
  for (auto [dialect, name] : cases) {
    EXPECT_EQ(summarize_zavel_parser_style_facts("", dialect).dialect, name);
  }
}

}  // namespace
}  // namespace zavel_parser::summaries
