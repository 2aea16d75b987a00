/*
 * Checks the summary that is made of one style document: its language from the path, its name
 * lists and error count from the text, and the JSON text of the summary and hover candidate
 * records. The first tests read the members directly, while the last fills records by hand, so its
 * expected text does not depend on the parser.
 */
#include "zavel-query/src/style/document_summary.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_query::style::document_summary {
namespace {

using Names = std::vector<std::string>;

// `write_json` is found through the record's own namespace, so one helper serves both record
// types.
template <class Record> std::string compact(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

TEST(StyleDocumentSummary, LanguageComesFromTheExactLastFiveBytesOfThePath) {
  // Unlike `from_module_path`, this lookup always names a language here: ".sass" gives "sass", and
  // an ending it does not know, such as ".SCSS" or a bare "less" without the dot, falls back to
  // "css".
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/w/a.SCSS", "css"},
      {"/w/x.module.less", "less"},
      {"/w/a.scss", "scss"},
      {"/w/a.sass", "sass"},
      {".css", "css"},
      {"less", "css"},
      {"/w/x.module.scss", "scss"},
  };
  for (const auto& [path, language] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(summarize_zavel_query_style_document(path, "").language, language);
  }
}

TEST(StyleDocumentSummary, ModuleSourcesAreDistinctAndSortedAndImportsCountAsUses) {
  const ZavelQueryStyleDocumentSummaryV0 summary = summarize_zavel_query_style_document(
      "/w/a.scss", "@use 'b';\n@import 'a';\n@use 'b' as other;\n@forward 'c';\n");
  // 'b' is used twice but listed once, and 'a' comes first although its `@import` stands after the
  // first `@use`.
  EXPECT_EQ(summary.sass_module_use_sources, (Names{"a", "b"}));
  EXPECT_EQ(summary.sass_module_forward_sources, (Names{"c"}));
  EXPECT_EQ(summary.diagnostic_count, 0U);
}

TEST(StyleDocumentSummary, ListsClassSelectorsInFactOrderWithRepeatsAndNothingElse) {
  const ZavelQueryStyleDocumentSummaryV0 summary = summarize_zavel_query_style_document(
      "/w/a.scss", ".z { --x: 1; color: var(--y); }\n#id {}\n%ph { $v: 1; }\n.a {}\n.z {}\n");
  // `.z` occurs twice and stays twice, in source order; `#id` and `%ph` are selectors too but not
  // class selectors, and `$v` is no custom property.
  EXPECT_EQ(summary.selector_names, (Names{"z", "a", "z"}));
  EXPECT_EQ(summary.custom_property_decl_names, (Names{"--x"}));
  EXPECT_EQ(summary.custom_property_ref_names, (Names{"--y"}));
}

TEST(StyleDocumentSummary, CountsTheParseErrorsOfMalformedText) {
  EXPECT_EQ(summarize_zavel_query_style_document("/w/a.css", ".a { color: }").diagnostic_count, 1U);
}

TEST(StyleDocumentSummary, RecordsWriteEveryKeyInOrder) {
  // Members not named here keep their defaults, so the text below also shows that empty lists are
  // written as [] and not left out.
  const ZavelQueryStyleDocumentSummaryV0 summary{.language = "scss", .selector_names = {"a"}};
  EXPECT_EQ(compact(summary),
            R"({"schemaVersion":"0","product":"zavel-query.style-document-summary",)"
            R"("language":"scss","selectorNames":["a"],"customPropertyDeclNames":[],)"
            R"("customPropertyRefNames":[],"sassModuleUseSources":[],)"
            R"("sassModuleForwardSources":[],"diagnosticCount":0})");
  const ZavelQueryStyleHoverCandidatesV0 candidates{
      .language = "css",
      .candidates = {{.kind = "selector",
                      .name = "a",
                      .range = {{0, 1}, {0, 2}},
                      .source = "zavelParserSelectorFacts"}}};
  // The candidate sets no namespace, and the key is still written, with null.
  EXPECT_EQ(compact(candidates),
            R"({"schemaVersion":"0","product":"zavel-query.style-hover-candidates",)"
            R"("language":"css","candidates":[{"kind":"selector","name":"a",)"
            R"("range":{"start":{"line":0,"character":1},"end":{"line":0,"character":2}},)"
            R"("source":"zavelParserSelectorFacts","namespace":null}]})");
}

}  // namespace
}  // namespace zavel_query::style::document_summary
