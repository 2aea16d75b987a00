/*
 * Checks the path rules, edges, asset URLs, chunks and required passes from which a stylesheet's
 * bundle summary is built, and the JSON it is written as. Most tests loop over a table of cases,
 * with a trace naming the failing row. Small helpers turn results into flat strings or rows, so
 * that a whole result, order included, is compared at once. The path, edge and URL tests call the
 * collectors directly, while the summary tests go from source text through parsing and lowering to
 * a plan made by a fake runtime. Two tests put their own pass ordinals in force for the rest of
 * their scope.
 */
#include "zavel-bundler/src/source_summary.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/tests/marked_source.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-cst/tests/fake_pass_runtime.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_bundler::source_summary {
namespace {

using zavel_syntax::StyleDialect;
using zavel_transform_cst::transform_ir::IrNodeKindV0;
using zavel_transform_cst::transform_ir::IrNodeV0;
using zavel_transform_cst::transform_ir::TransformIrV0;

using zavel_transform_cst::TransformPassKind;

// The summary with the fake planner, which plans the passes in the order
// the summary hands them over.
TransformBundleSourceSummaryV0 summarize(std::string_view path, std::string_view source,
                                         StyleDialect dialect) {
  const zavel_transform_cst::testing::FakeTransformPassRuntime runtime;
  return summarize_zavel_transform_bundle_from_source(path, source, dialect, runtime);
}

// The record's type picks the write_json overload, so one helper serves the summary and its
// chunks, edges and asset URLs. Compact layout keeps whitespace out of the expected strings.
template <class Record> std::string compact_json(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// A parent step removes the segment before it; with none left it stays in a relative path and
// vanishes after a root. In "a/../../b" the first step removes "a" and the second is kept, giving
// "../b", while "/../x" becomes "/x". Bytes that are not UTF-8 turn into the replacement
// character, as the last row shows.
TEST(BundlePaths, NormaliseLexicallyKeepingLeadingParentSteps) {
  struct Case {
    std::string_view path;
    std::string_view normalised;
  };
  const Case cases[] = {
      {"a/./b/../c", "a/c"},
      {"/../x", "/x"},
      {"../../x", "../../x"},
      {"a/../../b", "../b"},
      {"a//b/", "a/b"},
      {"./", ""},
      {"", ""},
      {"/", "/"},
      {"a\\b\\..\\c", "a\\b\\..\\c"},  // a backslash is no separator here
      {"a/\xFF/b", "a/\xEF\xBF\xBD/b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(normalize_bundle_path(c.path), c.normalised);
  }
  // This variant takes backslashes as separators before it normalises: the string left untouched
  // in the table above is read here as "a/b/../c" and becomes "a/c".
  EXPECT_EQ(normalize_zavel_transform_bundle_path("a\\b\\..\\c"), "a/c");
  EXPECT_EQ(normalize_zavel_transform_bundle_path("..\\x/./y"), "../x/y");
}

// A specifier without an extension yields seven candidates: the bare name, the name with each of
// four extensions, and underscore partials for sass and scss. One with an extension yields just
// itself, and a leading slash ignores the importer's directory. Byte order puts "_" before "b" but
// after ".", which is why the partials come first for "./b" and last for ".b".
TEST(BundlePaths, ImportCandidatesInByteOrder) {
  struct Case {
    std::string_view importer;
    std::string_view specifier;
    std::vector<std::string> candidates;
  };
  const Case cases[] = {
      {"src/a.scss",
       "./b",
       {"src/_b.sass", "src/_b.scss", "src/b", "src/b.css", "src/b.less", "src/b.sass",
        "src/b.scss"}},
      {"src/a.scss", "./b.css", {"src/b.css"}},
      {"src/a.scss", "/lib/x.less", {"/lib/x.less"}},
      {"a.scss",
       "../b",
       {"../_b.sass", "../_b.scss", "../b", "../b.css", "../b.less", "../b.sass", "../b.scss"}},
      // A trailing dot is an empty extension, not none.
      {"src/a.scss", "b.", {"src/b."}},
      // A hidden file's leading dot starts no extension.
      {"src/a.scss",
       ".b",
       {"src/.b", "src/.b.css", "src/.b.less", "src/.b.sass", "src/.b.scss", "src/_.b.sass",
        "src/_.b.scss"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.importer) + " " + std::string(c.specifier));
    EXPECT_EQ(import_path_candidates(c.importer, c.specifier), c.candidates);
  }
}

// Only the extension of the last path component counts, so "dir.scss/b" has none. A missing or
// unknown extension, or a name that is nothing but a leading dot and a word, falls back to Css.
TEST(BundlePaths, DialectFromExtensionInAnyCase) {
  struct Case {
    std::string_view path;
    StyleDialect dialect;
  };
  const Case cases[] = {
      {"a/b.SCSS", StyleDialect::Scss}, {"b.sass", StyleDialect::Sass},
      {"b.Less", StyleDialect::Less},   {"b.css", StyleDialect::Css},
      {"b", StyleDialect::Css},         {".scss", StyleDialect::Css},
      {"b.txt", StyleDialect::Css},     {"dir.scss/b", StyleDialect::Css},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(dialect_for_bundle_source_path(c.path), c.dialect);
  }
}

// Dots and underscores survive, and dashes at either end of a part are trimmed after the
// replacement: "/x.css" becomes "-x.css" and then "x.css". The two bytes of the accented letter
// give one dash, because characters are counted rather than bytes. A part of nothing but slashes
// ends up empty, yet its colon stays, as in "style::".
TEST(BundleChunks, IdsSanitiseEveryOtherCharacterToOneDash) {
  struct Case {
    std::string_view prefix, first, second;
    std::string_view id;
  };
  const Case cases[] = {
      {"style", "src/x.css", "../a b.css", "style:src-x.css:..-a-b.css"},
      {"asset", "/x.css", "caf\xC3\xA9.png", "asset:x.css:caf-.png"},  // one dash per character
      {"entry", "--A__b--", "a//b", "entry:A__b:a--b"},                // runs stay, ends go
      {"style", "", "///", "style::"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(bundle_chunk_id(c.prefix, c.first, c.second), c.id);
  }
}

// "kind source ordinal [locals] [remotes]" per edge; "-" for an absent
// source or ordinal.
std::vector<std::string> edge_rows(std::string_view path, std::string_view source,
                                   StyleDialect dialect) {
  const zavel_parser::facts::ParsedStyleFacts facts =
      zavel_parser::parse::collect_style_facts(source, dialect);
  std::vector<std::string> rows;
  for (const TransformBundleEdgeV0& edge : collect_bundle_edges_from_facts(path, dialect, facts)) {
    std::string row(transform_bundle_edge_kind_name(edge.kind));
    row += " " + edge.import_source.value_or("-");
    row += " " + (edge.import_ordinal ? std::to_string(*edge.import_ordinal) : std::string("-"));
    // Namespace and names are added when present, so a plain import stays a three-word row and an
    // unexpected name shows up as a mismatch.
    if (edge.namespace_name) row += " ns=" + *edge.namespace_name;
    for (const std::string& name : edge.local_names) row += " l=" + name;
    for (const std::string& name : edge.remote_names) row += " r=" + name;
    rows.push_back(row);
  }
  return rows;
}

// A local composition takes no ordinal, so the external one in the rule after it is still numbered
// 0. A composition of several names is one edge with several remote names, not one edge per name.
TEST(BundleEdges, KindsOrdinalsAndNamesFromFacts) {
  struct Case {
    std::string_view name;
    StyleDialect dialect;
    std::string_view source;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"css import", StyleDialect::Css, "@import \"a.css\";", {"cssImport a.css 0"}},
      {"scss import", StyleDialect::Scss, "@import \"a\";", {"sassImport a 0"}},
      {"sass import", StyleDialect::Sass, "@import \"a\"\n", {"sassImport a 0"}},
      {"less import", StyleDialect::Less, "@import \"a.less\";", {"lessImport a.less 0"}},
      {"use and forward",
       StyleDialect::Scss,
       "@use \"lib/colors\" as c;\n@forward \"lib/sizes\";",
       {"sassUse lib/colors 0 ns=c", "sassForward lib/sizes 1"}},
      // Listed after the Sass import, numbered before it: ordinals follow
      // the source.
      {"value import before a Sass import",
       StyleDialect::Scss,
       "@value primary from \"./colors.css\";\n@import \"b\";",
       {"sassImport b 1", "cssModuleValueImport ./colors.css 0 l=primary r=primary"}},
      {"local and external composition",
       StyleDialect::Css,
       ".a { composes: b; }\n.c { composes: d e from \"./x.css\"; }\n.b {}",
       {"cssModuleComposesLocal - - l=a r=b", "cssModuleComposesExternal ./x.css 0 l=c r=d r=e"}},
      {"icss import",
       StyleDialect::Css,
       ":import(\"./x.css\") { local: remote; }",
       {"icssImport ./x.css 0 l=local r=remote"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The path is the same for each case, so the differing import kinds come from the dialect
    // argument and not from the file extension.
    EXPECT_EQ(edge_rows("src/a.css", c.source, c.dialect), c.rows);
  }
}

// An IR of the text of `written` holding one `url(` value node per pair of
// markers, so that spans the lowering never makes can be tried too.
TransformIrV0 url_ir(std::string_view written) {
  const zavel_parser::testing::Marked marked = zavel_parser::testing::marked(written);
  TransformIrV0 ir{.source = marked.text};
  // Markers are taken two at a time as start and exclusive end; a last marker without a partner
  // makes no node. In "a{b:^url(a) x^}" the node covers offsets 4 to 12 of the text without
  // markers.
  for (std::size_t i = 0; i + 1 < marked.marks.size(); i += 2) {
    // The id is the node count before the push, so ids match positions in the vector, starting at
    // 0.
    ir.nodes.push_back({.id = ir.nodes.size(),
                        .start = marked.marks[i],
                        .end = marked.marks[i + 1],
                        .kind = IrNodeKindV0::UrlValue});
  }
  return ir;
}

// Relative URLs resolve against the directory of "src/x.css", so "../i/a.png" steps out of "src"
// to "i/a.png". An absolute path is kept with its query and fragment. Schemes match in any case, a
// bracket inside quotes does not close the URL, and an escape stays as written. The three-byte
// character around x is the Unicode space U+2003 and is trimmed like an ASCII one.
TEST(BundleAssetUrls, ReadsAndClassifiesUrlNodes) {
  struct Case {
    std::string_view written;
    // "raw|normalised|kind|resolved" per URL; "-" for no resolved path.
    std::vector<std::string> urls;
  };
  const Case cases[] = {
      {"a{b:^url( \"a.png\" )^}", {"url( \"a.png\" )|a.png|relative|src/a.png"}},
      {"a{b:^url(../i/a.png)^}", {"url(../i/a.png)|../i/a.png|relative|i/a.png"}},
      {"a{b:^url(/i/a.png?v=1#x)^}",
       {"url(/i/a.png?v=1#x)|/i/a.png?v=1#x|absolutePath|/i/a.png?v=1#x"}},
      {"a{b:^url(DATA:image/png,x)^}", {"url(DATA:image/png,x)|DATA:image/png,x|data|-"}},
      {"a{b:^url(//cdn/x.png)^}", {"url(//cdn/x.png)|//cdn/x.png|external|-"}},
      {"a{b:^url(HTTPS://cdn/x.png)^}", {"url(HTTPS://cdn/x.png)|HTTPS://cdn/x.png|external|-"}},
      {"a{b:^url(#f)^}", {"url(#f)|#f|fragment|-"}},
      {"a{b:^url(\"a)b\")^}", {"url(\"a)b\")|a)b|relative|src/a)b"}},
      {"a{b:^url('a\\'b')^}", {"url('a\\'b')|a\\'b|relative|src/a\\'b"}},
      {"a{b:^url(\xE2\x80\x83x\xE2\x80\x83)^}",
       {"url(\xE2\x80\x83x\xE2\x80\x83)|x|relative|src/x"}},
      // Left out: empty, unterminated, closed before the node's end, a span
      // past the text.
      {"a{b:^url(  )^}", {}},
      {"a{b:^url(\"a.png)^}", {}},
      {"a{b:^url(a) x^}", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    std::vector<std::string> rows;
    for (const TransformBundleAssetUrlV0& url :
         collect_transform_ir_bundle_asset_urls("src/x.css", url_ir(c.written))) {
      rows.push_back(url.raw_url + "|" + url.normalized_url + "|" +
                     std::string(transform_bundle_asset_url_kind_name(url.kind)) + "|" +
                     url.resolved_path.value_or("-"));
      // Data, external and fragment URLs have no resolved path and must not ask the bundler for
      // one; the flag and the path have to agree for each kind.
      EXPECT_EQ(url.bundler_resolution_required, url.resolved_path.has_value());
    }
    EXPECT_EQ(rows, c.urls);
  }
}

// Each node below spoils a good span in one way: deleted, of another kind, ending far past the
// short text, or with start and end exchanged. None may yield a URL or read outside the text.
TEST(BundleAssetUrls, SkipsDeletedOtherAndMisplacedNodes) {
  TransformIrV0 ir = url_ir("a{b:^url(a.png)^}");
  // This has to be a copy: the assignment below replaces the vector's elements, and a reference
  // into it would dangle.
  const IrNodeV0 node = ir.nodes.front();
  ir.nodes = {
      {.start = node.start, .end = node.end, .deleted = true, .kind = IrNodeKindV0::UrlValue},
      {.start = node.start, .end = node.end, .kind = IrNodeKindV0::Value},
      {.start = node.start, .end = 4000, .kind = IrNodeKindV0::UrlValue},
      {.start = node.end, .end = node.start, .kind = IrNodeKindV0::UrlValue},
  };
  EXPECT_TRUE(collect_transform_ir_bundle_asset_urls("x.css", ir).empty());
}

// Unlike the tests on hand-built nodes, this one goes through the parser and the lowering, which
// shows that they produce the URL nodes the collector looks for.
TEST(BundleAssetUrls, ComeFromTheLoweredUrlValues) {
  const TransformBundleSourceSummaryV0 summary =
      summarize("src/x.css", "a{b:url( \"a.png\" )}", StyleDialect::Css);
  // ASSERT ends the test here on a wrong size, so that front() is not called on an empty vector.
  ASSERT_EQ(summary.asset_urls.size(), 1u);
  EXPECT_EQ(summary.asset_urls.front().normalized_url, "a.png");
  EXPECT_EQ(transform_bundle_asset_url_kind_name(summary.asset_urls.front().kind), "relative");
}

// The entry chunk uses the source path for both parts of its id and as its resolved path. On its
// own it does not count as splitting, and plain CSS with a single class asks for no passes.
TEST(BundleSummary, SourceWithoutImportsIsOneEntryChunk) {
  const TransformBundleSourceSummaryV0 summary =
      summarize("src/x.css", ".a { color: red }", StyleDialect::Css);
  ASSERT_EQ(summary.code_split_chunks.size(), 1u);
  EXPECT_EQ(compact_json(summary.code_split_chunks.front()),
            R"j({"chunkId":"entry:src-x.css:src-x.css","kind":"entry","sourcePath":"src/x.css",)j"
            R"j("importSource":null,"assetUrl":null,"resolvedPath":"src/x.css","dependsOn":[],)j"
            R"j("splitBoundary":"entry"})j");
  EXPECT_FALSE(summary.code_splitting_required);
  EXPECT_TRUE(summary.required_pass_ids.empty());
}

// Three imports and three URLs shrink to three chunks besides the entry: the repeated "z.css" and
// "i.png" are merged and the fragment URL makes none. Sorting by id puts "asset:" before "style:",
// and the entry depends on the others in that same order.
TEST(BundleSummary, ChunksAreDistinctAndSortedAfterTheEntry) {
  const TransformBundleSourceSummaryV0 summary =
      summarize("x.css",
                "@import \"z.css\";\n@import \"z.css\";\n@import \"a.css\";\n"
                "a{b:url(i.png);c:url(i.png);d:url(#f)}",
                StyleDialect::Css);
  std::vector<std::string> ids;
  for (const TransformBundleChunkV0& chunk : summary.code_split_chunks)
    ids.push_back(chunk.chunk_id);
  EXPECT_EQ(ids, (std::vector<std::string>{"entry:x.css:x.css", "asset:x.css:i.png",
                                           "style:x.css:a.css", "style:x.css:z.css"}));
  EXPECT_EQ(
      summary.code_split_chunks.front().depends_on,
      (std::vector<std::string>{"asset:x.css:i.png", "style:x.css:a.css", "style:x.css:z.css"}));
  EXPECT_EQ(summary.code_split_chunks[1].resolved_path, "i.png");
  EXPECT_TRUE(summary.code_splitting_required);
}

// A CSS module is recognised by ".module." right before the final extension, in any case and after
// either kind of slash; "src/module.css" and "a.module.css.map" do not qualify, while a bare
// ".module.css" does. Class hashing also needs a class in the source, so the module holding just
// an empty media rule asks for nothing.
TEST(BundleSummary, RequiredPassesSortedByOrdinalAndPlanned) {
  struct Case {
    std::string_view path;
    StyleDialect dialect;
    std::string_view source;
    std::vector<std::string> pass_ids;
  };
  const Case cases[] = {
      {"Button.MODULE.SCSS",
       StyleDialect::Scss,
       ".a { color: red }",
       {"scss-module-evaluate", "css-modules-class-hashing"}},
      {"src/module.css", StyleDialect::Css, ".a { color: red }", {}},
      {"src\\b.Module.less",
       StyleDialect::Less,
       ".a { color: red }",
       {"less-module-evaluate", "css-modules-class-hashing"}},
      {"a.module.css.map", StyleDialect::Css, ".a { color: red }", {}},
      {".module.css", StyleDialect::Css, ".a { color: red }", {"css-modules-class-hashing"}},
      {"b.module.css", StyleDialect::Css, "@media print {}", {}},
      {"a.scss", StyleDialect::Scss, "@use \"x\";\n@forward \"y\";", {"scss-module-evaluate"}},
      {"a.less",
       StyleDialect::Less,
       "@import \"x.less\";",
       {"import-inline", "less-module-evaluate"}},
      // The override orders value resolution before everything else.
      {"a.module.css",
       StyleDialect::Css,
       "@value c: red;\n.a { composes: b from \"./x.css\"; }",
       {"value-resolution", "import-inline", "css-modules-class-hashing", "composes-resolution"}},
  };
  zavel_transform_cst::TransformPassSortOrdinalsV0 ordinals =
      zavel_transform_cst::default_transform_pass_sort_ordinals();
  const auto set_ordinal = [&](TransformPassKind kind, uint8_t ordinal) {
    // Catalogue ordinals start at 1 and the array at 0, hence the subtraction.
    ordinals[zavel_transform_cst::transform_pass_catalog_ordinal(kind) - 1] = ordinal;
  };
  set_ordinal(TransformPassKind::ValueResolution, 0);
  set_ordinal(TransformPassKind::ImportInline, 1);
  // It needs a name so that it lives until the end of the test and covers each summary in the
  // loop; an unnamed temporary would be destroyed at the end of this statement.
  const zavel_transform_cst::ScopedTransformPassSortOrdinalOverride override_ordinals(ordinals);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const TransformBundleSourceSummaryV0 summary = summarize(c.path, c.source, c.dialect);
    EXPECT_EQ(summary.required_pass_ids, c.pass_ids);
    // The summary's planned ids must mirror the plan it carries, and the planner must have been
    // asked for exactly the required passes, in the same order.
    EXPECT_EQ(summary.planned_pass_ids, summary.pass_plan.ordered_pass_ids);
    EXPECT_EQ(summary.pass_plan.requested_pass_ids, c.pass_ids);
  }
}

// The required passes follow the sort ordinals in force, not a fixed order.
TEST(BundleSummary, RequiredPassesFollowAnOrdinalOverride) {
  const std::string_view path = "a.module.css";
  const std::string_view source = ".a { composes: b; }\n.b {}";
  // This runs before the override is constructed, so it records the order under the default
  // ordinals that the swap below is measured against.
  EXPECT_EQ(summarize(path, source, StyleDialect::Css).required_pass_ids,
            (std::vector<std::string>{"css-modules-class-hashing", "composes-resolution"}));

  zavel_transform_cst::TransformPassSortOrdinalsV0 swapped =
      zavel_transform_cst::default_transform_pass_sort_ordinals();
  // Exchanging the two slots, rather than writing new numbers, keeps the ordinals a rearrangement
  // of the defaults and leaves the other passes where they were.
  std::swap(swapped[zavel_transform_cst::transform_pass_catalog_ordinal(
                        TransformPassKind::HashCssModuleClassNames) -
                    1],
            swapped[zavel_transform_cst::transform_pass_catalog_ordinal(
                        TransformPassKind::ResolveCssModulesComposes) -
                    1]);
  const zavel_transform_cst::ScopedTransformPassSortOrdinalOverride override_ordinals(swapped);
  const TransformBundleSourceSummaryV0 summary = summarize(path, source, StyleDialect::Css);
  EXPECT_EQ(summary.required_pass_ids,
            (std::vector<std::string>{"composes-resolution", "css-modules-class-hashing"}));
  // The fake planner keeps the order it is given, so a changed required order has to reach the
  // planned ids unchanged.
  EXPECT_EQ(summary.planned_pass_ids, summary.required_pass_ids);
}

// The edge has no ordinal and its "importOrdinal" key is left out altogether, whereas a missing
// source or namespace is written as null. The range covers "composes: b" without the semicolon: it
// starts at offset 5 and its 11 bytes end at 16.
TEST(BundleSummary, FlagsAndJsonKeyOrder) {
  const TransformBundleSourceSummaryV0 summary =
      summarize("a.module.css", ".a { composes: b; }\n.b {}", StyleDialect::Css);
  EXPECT_EQ(
      compact_json(summary),
      R"j({"schemaVersion":"0","product":"zavel-transform-bundle.source","sourcePath":"a.module.css",)j"
      R"j("dialect":"css","bundleEdges":[{"kind":"cssModuleComposesLocal","sourcePath":"a.module.css",)j"
      R"j("importSource":null,"namespace":null,"localNames":["a"],"remoteNames":["b"],)j"
      R"j("rangeStart":5,"rangeEnd":16,"provenanceRequired":true}],"assetUrls":[],)j"
      R"j("codeSplitChunks":[{"chunkId":"entry:a.module.css:a.module.css","kind":"entry",)j"
      R"j("sourcePath":"a.module.css","importSource":null,"assetUrl":null,)j"
      R"j("resolvedPath":"a.module.css","dependsOn":[],"splitBoundary":"entry"}],)j"
      R"j("requiredPassIds":["css-modules-class-hashing","composes-resolution"],)j"
      R"j("plannedPassIds":["css-modules-class-hashing","composes-resolution"],)j"
      R"j("importInlineRequired":false,"moduleEvaluationRequired":false,)j"
      R"j("cssModulesResolutionRequired":true,"classHashingRequired":true,)j"
      R"j("valueResolutionRequired":false,"codeSplittingRequired":false,)j"
      R"j("passPlan":{"schemaVersion":"0","product":"fake.plan","buildProfile":{)j"
      R"j("schemaVersion":"0","product":"zavel-transform-cst.build-profile","profileId":"test",)j"
      R"j("passIds":["css-modules-class-hashing","composes-resolution"]},)j"
      R"j("requestedPassIds":["css-modules-class-hashing","composes-resolution"],)j"
      R"j("orderedPassIds":["css-modules-class-hashing","composes-resolution"],)j"
      R"j("satisfiedDagEdgeCount":0,"violatedDagEdgeCount":0,"allRequestedRegistered":true,)j"
      R"j("conflictingUnorderedPassPairs":[]}})j");
}

// Ranges are byte offsets with an exclusive end. The import's covers the string with its quotes, 8
// to 15; the URL's starts at 21, after the 17 bytes of the first line and "a{b:", and runs 10
// bytes to 31.
TEST(BundleSummary, EdgeWithOrdinalWritesItAndAssetUrlKeys) {
  const TransformBundleSourceSummaryV0 summary =
      summarize("x.css", "@import \"b.css\";\na{b:url(i.png)}", StyleDialect::Css);
  ASSERT_EQ(summary.bundle_edges.size(), 1u);
  ASSERT_EQ(summary.asset_urls.size(), 1u);
  EXPECT_EQ(
      compact_json(summary.bundle_edges.front()),
      R"j({"kind":"cssImport","sourcePath":"x.css","importSource":"b.css","importOrdinal":0,)j"
      R"j("namespace":null,"localNames":[],"remoteNames":[],"rangeStart":8,"rangeEnd":15,)j"
      R"j("provenanceRequired":true})j");
  EXPECT_EQ(compact_json(summary.asset_urls.front()),
            R"j({"sourcePath":"x.css","rawUrl":"url(i.png)","normalizedUrl":"i.png",)j"
            R"j("kind":"relative","resolvedPath":"i.png","rangeStart":21,"rangeEnd":31,)j"
            R"j("bundlerResolutionRequired":true})j");
}

}  // namespace
}  // namespace zavel_bundler::source_summary
