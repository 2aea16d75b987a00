/*
 * Checks the facts gathered from a single stylesheet: its classes, composes, @value and ICSS
 * edges, keyframes and animation references. One case shows how the ending of a path selects the
 * dialect, or yields no summary, and that this entry point agrees with the one that takes the
 * dialect directly. The others compare a complete summary with a source that mixes the constructs,
 * and the JSON with a source that has none.
 */
#include "zavel-semantic/src/css_modules.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zavel_semantic::css_modules;
using D = zavel_syntax::StyleDialect;
using Names = std::vector<std::string>;

// Compact layout leaves no whitespace between tokens, so the result can be compared with one
// literal string.
std::string json_of(const CssModulesSemanticSummaryV0& summary) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, summary);
  return writer.take_text();
}

TEST(CssModulesSemantics, PathEndingChoosesTheDialectExactly) {
  // Indented Sass: a line comment and an indented block. Read as CSS, the
  // comment hides nothing and the indentation nests nothing.
  constexpr std::string_view SOURCE = ".a\n  color: red\n// .c {}\n.b\n  composes: a\n";
  // An empty dialect means that no summary is expected for the path.
  struct Case {
    std::string_view path;
    std::optional<D> dialect;
  };
  // Letter case counts, so "a.CSS" and "a.Sass" are refused, and just the last ending matters:
  // "a.module.css" is CSS while "a.css.map" is nothing.
  const Case cases[] = {
      {"a.css", D::Css},           {"a.module.css", D::Css}, {"dir/a.scss", D::Scss},
      {"a.module.sass", D::Sass},  {"a.less", D::Less},      {"a.CSS", std::nullopt},
      {"a.Sass", std::nullopt},    {"a.styl", std::nullopt}, {"a", std::nullopt},
      {"a.css.map", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::optional<CssModulesSemanticSummaryV0> summary =
        summarize_css_modules_semantics_from_source(c.path, SOURCE);
    // Must be fatal, because the comparison below dereferences the summary.
    ASSERT_EQ(summary.has_value(), c.dialect.has_value());
    if (c.dialect) {
      EXPECT_EQ(*summary, summarize_css_modules_semantics_for_source(SOURCE, *c.dialect));
    }
  }
  // The same text gives different classes. Sass skips the // line and sees .a and .b, with one
  // local composes. CSS has no line comments, so the text up to the first brace is one selector
  // holding .a and .c, and .b has no block to make it a rule.
  const auto sass = summarize_css_modules_semantics_from_source("a.sass", SOURCE);
  const auto css = summarize_css_modules_semantics_from_source("a.css", SOURCE);
  EXPECT_EQ(sass->class_export_names, (Names{"a", "b"}));
  EXPECT_EQ(sass->composes_local_edge_count, 1u);
  EXPECT_EQ(css->class_export_names, (Names{"a", "c"}));
}

TEST(CssModulesSemantics, SortsEveryConstructIntoItsSetAndCountsEdgesByKind) {
  // The three composes facts cover the three kinds: .a names a file, .b stays local and .d uses
  // global. The classes g, h and i stand in three forms of global scope. The @keyframes and
  // animation lines differ in case to show that names are not folded.
  constexpr std::string_view SOURCE = R"css(
@value primary: red;
@value secondary: primary;
@value accent from './colors.css';
.a { composes: b c from './x.css'; color: primary; }
.b { composes: a; }
.d { composes: e from global; animation: spin 1s; }
.a:hover, .k\:x {}
.b .a {}
:global(.g) {}
:global .h {}
:global { .i {} }
@keyframes spin { from {} }
@keyframes Fade { to {} }
.e { animation-name: fade, spin; }
:import("./y.css") { localA: remoteA; }
:export { exp: primary; other: 1px; }
)css";
  // Seed counts are sums of their kinds: 3 composes edges are 1 local, 1 global and 1 external.
  // "@value primary: red" defines a name but makes no edge, so the value seeds are the import of
  // accent and the definition of secondary. Of the two ICSS exports, exp refers to primary and is
  // an edge, while other holds 1px and is not. The keyword global is listed among the composes
  // sources beside the file.
  CssModulesSemanticSummaryV0 expected{
      .class_export_count = 5,
      // Once each, however often a class occurs; no class of a global scope.
      .class_export_names = {"a", "b", "d", "e", "k\\:x"},
      .composes_edge_seed_count = 3,
      .composes_local_edge_count = 1,
      .composes_global_edge_count = 1,
      .composes_external_edge_count = 1,
      .composes_target_names = {"a", "b", "c", "e"},
      .composes_import_sources = {"./x.css", "global"},
      .value_edge_seed_count = 2,
      .value_import_edge_count = 1,
      .value_definition_edge_count = 1,
      .value_definition_names = {"accent", "primary", "secondary"},
      .value_reference_names = {"primary"},
      .value_import_sources = {"./colors.css"},
      .icss_edge_seed_count = 2,
      .icss_import_edge_count = 1,
      .icss_export_edge_count = 1,
      .icss_export_names = {"exp", "other"},
      .icss_import_local_names = {"localA"},
      .icss_import_remote_names = {"remoteA"},
      .icss_import_sources = {"./y.css"},
      // Keyframe names keep their case: "Fade" is not referenced by "fade".
      .keyframe_names = {"Fade", "spin"},
      .animation_reference_names = {"fade", "spin"},
  };
  EXPECT_EQ(summarize_css_modules_semantics_for_source(SOURCE, D::Css), expected);
}

// An id, a class inside :global and an element selector export no class, so the lists are empty
// and the counts zero, yet the keys are still written. The capabilities stay true, which shows
// that they do not depend on what the source contains.
TEST(CssModulesSemantics, FileWithoutModuleConstructsWritesEveryKeyEmpty) {
  const auto summary = summarize_css_modules_semantics_from_source(
      "plain.css", "#id { color: red } :global(.x) { color: blue } @media print { p {} }");
  ASSERT_TRUE(summary);
  EXPECT_EQ(
      json_of(*summary),
      R"({"schemaVersion":"0","product":"zavel-semantic.css-modules-semantics",)"
      R"("status":"parserFactSeed","resolutionScope":"perFileFactSummary","classExportCount":0,)"
      R"("classExportNames":[],"composesEdgeSeedCount":0,"composesLocalEdgeCount":0,)"
      R"("composesGlobalEdgeCount":0,"composesExternalEdgeCount":0,"composesTargetNames":[],)"
      R"("composesImportSources":[],"valueEdgeSeedCount":0,"valueImportEdgeCount":0,)"
      R"("valueDefinitionEdgeCount":0,"valueDefinitionNames":[],"valueReferenceNames":[],)"
      R"("valueImportSources":[],"icssEdgeSeedCount":0,"icssImportEdgeCount":0,)"
      R"("icssExportEdgeCount":0,"icssExportNames":[],"icssImportLocalNames":[],)"
      R"("icssImportRemoteNames":[],"icssImportSources":[],"keyframeNames":[],)"
      R"("animationReferenceNames":[],"capabilities":{"parserFactSurfaceReady":true,)"
      R"("perFileSymbolSummaryReady":true,"composesEdgeSeedReady":true,"valueEdgeSeedReady":true,)"
      R"("icssEdgeSeedReady":true,"animationEdgeSeedReady":true,"crossFileResolutionReady":true,)"
      R"("composesClosureReady":true,"valueGraphResolutionReady":true,"cycleDetectionReady":true},)"
      R"("nextPriorities":[]})");
}

}  // namespace
