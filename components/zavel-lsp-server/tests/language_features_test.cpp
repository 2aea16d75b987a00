/*
 * Checks what the language features answer for a given shell state and request params, mostly as
 * exact JSON text. The path helpers come first; they decide whether a URI names a style file
 * inside an installed package. The handler tests then build a small state by hand, pass params
 * through read_feature_params and collect the returned result with a JSON writer. The diagnostics
 * test works from style text instead of prepared candidates, and compares the lookup by URI with
 * the route a request takes.
 */
#include "zavel-lsp-server/src/services/language_features.hpp"

#include "zavel-lsp-server/src/shell_state.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_lsp_server::services::language_features {
namespace {

using document_state::LspStyleDocumentSummary;
using document_state::LspStyleHoverCandidate;
using document_state::LspTextDocumentState;
using nlohmann::ordered_json;

TEST(NodeModulesPackage, NamesThePackageBelowTheFirstNodeModules) {
  // The package name is one path segment, or two when the first starts with "@", so "@s" alone
  // names no package. The third field is the path relative to the package root, "." when the path
  // is the root itself. In a nested install the outer package owns the file: b/x.css below a
  // belongs to "a". The directory must match as a whole segment, which rules out
  // "my_node_modules".
  const std::pair<std::string_view, std::optional<NodeModulesPackage>> cases[] = {
      {"/w/node_modules/pkg/dist/a.css",
       NodeModulesPackage{"pkg", "/w/node_modules/pkg", "dist/a.css"}},
      {"/w/node_modules/@s/pkg/a.css",
       NodeModulesPackage{"@s/pkg", "/w/node_modules/@s/pkg", "a.css"}},
      {"/w/node_modules/pkg", NodeModulesPackage{"pkg", "/w/node_modules/pkg", "."}},
      {"/w/node_modules/a/node_modules/b/x.css",
       NodeModulesPackage{"a", "/w/node_modules/a", "node_modules/b/x.css"}},
      {"node_modules/pkg/x.css", NodeModulesPackage{"pkg", "node_modules/pkg", "x.css"}},
      {"/w/node_modules", std::nullopt},
      {"/w/node_modules/@s", std::nullopt},
      {"/w/my_node_modules/pkg/a.css", std::nullopt},
      {"/w/src/a.css", std::nullopt},
  };
  for (const auto& [path, package] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(node_modules_package_for_path(path), package);
  }
}

TEST(ForeignStyleDocument, IsAStyleModuleFileInsideAnInstalledPackage) {
  // The escape %40 stands for "@", so the path is decoded before the package is looked for. The
  // false cases fail one condition apiece: not a style file, not in a package, not a file URI, or
  // an escape that cannot be decoded.
  const std::pair<std::string_view, bool> cases[] = {
      {"file:///w/node_modules/pkg/a.css", true},
      {"file:///w/node_modules/%40s/pkg/a.scss", true},
      {"file:///w/node_modules/pkg/index.js", false},
      {"file:///w/src/a.css", false},
      {"untitled:/w/node_modules/pkg/a.css", false},
      {"file:///w/node_modules/pkg/%zz.css", false},
  };
  for (const auto& [uri, is_foreign] : cases) {
    SCOPED_TRACE(uri);
    EXPECT_EQ(is_foreign_style_document_uri(uri), is_foreign);
  }
}

// A state holding "file:///w/a.scss" with a summary and candidates of
// `kinds`, and "file:///w/b.scss" without a summary.
shell_state::LspShellState state_with_candidates(const std::vector<std::string>& kinds) {
  shell_state::LspShellState state;
  LspTextDocumentState summarised{.uri = "file:///w/a.scss",
                                  .workspace_folder_uri = "file:///w",
                                  .style_summary = LspStyleDocumentSummary{.language = "scss"}};
  for (const std::string& kind : kinds) summarised.hover_candidates.push_back({.kind = kind});
  state.insert_document(summarised.uri, summarised);
  // This document does hold a variable reference, so when a query on it finds nothing, the missing
  // summary is the only reason.
  LspTextDocumentState unsummarised{.uri = "file:///w/b.scss"};
  unsummarised.hover_candidates.push_back({.kind = "sassVariableReference"});
  state.insert_document(unsummarised.uri, unsummarised);
  return state;
}

ordered_json params_for(std::string_view uri) {
  return {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 1}, {"character", 2}}}};
}

// The text `result` writes.
std::string written(const LspFeatureResult& result) {
  json_writer::TextWriter text(json_writer::Layout::Compact);
  result(text);
  return text.take_text();
}

TEST(FeatureHandlers, AnswerNothingFound) {
  using Handler = LspFeatureHandler*;
  // The empty answer differs by feature: some reply null, others an empty array. The document
  // asked about is known and has a summary, so these are answers for a file with nothing to
  // report, not for an unknown one.
  const std::pair<Handler, std::string_view> cases[] = {
      {resolve_lsp_hover, "null"},        {resolve_lsp_definition, "null"},
      {resolve_lsp_code_lens, "null"},    {resolve_lsp_document_links, "[]"},
      {resolve_lsp_document_color, "[]"}, {resolve_lsp_workspace_symbols, "[]"},
      {resolve_lsp_completion, "null"},   {resolve_lsp_references, "null"},
      {resolve_lsp_rename, "null"},       {resolve_lsp_prepare_rename, "null"},
      {resolve_lsp_code_actions, "null"},
  };
  const shell_state::LspShellState state = state_with_candidates({"selector"});
  const ordered_json params = params_for("file:///w/a.scss");
  for (const auto& [handler, answer] : cases) {
    SCOPED_TRACE(answer);
    EXPECT_EQ(written(handler(state, read_feature_params(params.dump()))), answer);
    // Empty params text must give the same answer as a real request that finds nothing, not a
    // failure.
    EXPECT_EQ(written(handler(state, read_feature_params(""))), answer);
  }
  // Kept out of the table because this handler takes no state and so does not fit the handler
  // type.
  EXPECT_EQ(written(resolve_lsp_color_presentation(read_feature_params(""))), "[]");
}

TEST(ColorReferenceCandidates, NeedASummaryAndASassVariableReference) {
  struct Case {
    const char* name;
    std::vector<std::string> kinds;
    std::string_view uri;
    bool has_candidates;
  };
  // The kinds go to a.scss only. The case without a summary can leave them empty because b.scss
  // always brings its own reference, and the unknown document shows that a reference in a.scss
  // does not count for another file.
  const Case cases[] = {
      {"a reference among others", {"selector", "sassVariableReference"}, "file:///w/a.scss", true},
      {"by another spelling of the file", {"sassVariableReference"}, "file:///w/./a.scss", true},
      {"no reference", {"selector", "sassVariableDeclaration"}, "file:///w/a.scss", false},
      {"a reference but no summary", {}, "file:///w/b.scss", false},
      {"unknown document", {"sassVariableReference"}, "file:///w/c.scss", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ordered_json params = params_for(c.uri);
    EXPECT_EQ(document_has_color_reference_candidates(state_with_candidates(c.kinds),
                                                      read_feature_params(params.dump())),
              c.has_candidates);
  }
  EXPECT_FALSE(
      document_has_color_reference_candidates(state_with_candidates({}), read_feature_params("")));
}

std::string compact_json(const LspStyleHoverCandidatesResult& result) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, result);
  return writer.take_text();
}

TEST(StyleHoverCandidates, NameTheDocumentAsRequestedAndFindNone) {
  const shell_state::LspShellState state = state_with_candidates({"selector"});
  // The reply repeats the "./" spelling from the request, while the folder and language come from
  // the stored document, found despite the different spelling.
  const ordered_json known = params_for("file:///w/./a.scss");
  EXPECT_EQ(compact_json(resolve_style_hover_candidates(state, read_feature_params(known.dump()))),
            R"({"schemaVersion":"0","product":"zavel-lsp-server.style-hover-candidates",)"
            R"("documentUri":"file:///w/./a.scss","workspaceFolderUri":"file:///w",)"
            R"("language":"scss","queryPosition":{"line":1,"character":2},)"
            R"("candidateCount":0,"candidates":[]})");
  // Without params the document URI is written as an empty string, whereas the folder, language
  // and position become null.
  EXPECT_EQ(compact_json(resolve_style_hover_candidates(state, read_feature_params(""))),
            R"({"schemaVersion":"0","product":"zavel-lsp-server.style-hover-candidates",)"
            R"("documentUri":"","workspaceFolderUri":null,"language":null,"queryPosition":null,)"
            R"("candidateCount":0,"candidates":[]})");
}

TEST(StyleHoverCandidates, WriteTargetAndNamespaceOnlyWhenKnown) {
  // Two ways of writing an unset value meet here: the folder, language and position of the result
  // appear as null, but a candidate's target and namespace are left out altogether. The count is
  // taken from the list, and a range that is not set is written as zeros.
  const LspStyleHoverCandidatesResult result{
      .document_uri = "file:///w/a.scss",
      .candidates = {{.kind = "sassVariableReference",
                      .name = "c",
                      .range = {{0, 1}, {0, 3}},
                      .source = "sass",
                      .target_style_uri = "file:///w/_t.scss",
                      .namespace_name = "t"},
                     {.kind = "selector", .name = "a", .source = "css"}}};
  EXPECT_EQ(compact_json(result),
            R"({"schemaVersion":"0","product":"zavel-lsp-server.style-hover-candidates",)"
            R"("documentUri":"file:///w/a.scss","workspaceFolderUri":null,"language":null,)"
            R"("queryPosition":null,"candidateCount":2,"candidates":[)"
            R"({"kind":"sassVariableReference","name":"c",)"
            R"("range":{"start":{"line":0,"character":1},"end":{"line":0,"character":3}},)"
            R"("source":"sass","targetStyleUri":"file:///w/_t.scss","namespace":"t"},)"
            R"({"kind":"selector","name":"a",)"
            R"("range":{"start":{"line":0,"character":0},"end":{"line":0,"character":0}},)"
            R"("source":"css"}]})");
}

// The parser's diagnostic of a declaration without a value, as sent.
constexpr std::string_view MISSING_VALUE =
    R"([{"range":{"start":{"line":0,"character":11},"end":{"line":0,"character":12}},)"
    R"("severity":SEVERITY,"code":"5","source":"zavel-css","message":"expected declaration value",)"
    R"("data":{"querySeverity":"error","provenance":[]}}])";

std::string missing_value_with_severity(char severity) {
  // Swaps the eight-character placeholder for a single character. The search is case-sensitive, so
  // it skips the "severity" key in front of it. The argument is a digit such as '1', not the
  // number 1.
  std::string rendered(MISSING_VALUE);
  rendered.replace(rendered.find("SEVERITY"), 8, 1, severity);
  return rendered;
}

TEST(StyleDiagnostics, RenderTheParserDiagnosticsInThePathsDialect) {
  struct Case {
    std::string uri;
    std::string text;
    bool has_summary = true;
    uint8_t severity_setting = 2;
    std::string diagnostics;
  };
  // In ".a { color: }" the colon is character 10, so the reported range 11 to 12 is the space
  // where the value is missing. The setting 2 leaves the error at severity 1 and the setting 4
  // sends it as 4, while querySeverity remains "error" in both. In "a { b: c } // x" the range
  // starts at 13, just after the two slashes.
  const Case cases[] = {
      {"file:///w/a.css", ".a { color: }", true, 2, missing_value_with_severity('1')},
      {"file:///w/b.scss", ".a { color: }", true, 2, missing_value_with_severity('1')},
      {"file:///w/c.less", ".a { color: }", true, 2, missing_value_with_severity('1')},
      {"file:///w/a.css", ".a { color: }", true, 4, missing_value_with_severity('4')},
      // A line comment is an error in CSS alone.
      {"file:///w/a.css", "a { b: c } // x", true, 2,
       R"([{"range":{"start":{"line":0,"character":13},"end":{"line":0,"character":14}},)"
       R"("severity":1,"code":"2","source":"zavel-css","message":"expected selector component",)"
       R"("data":{"querySeverity":"error","provenance":[]}}])"},
      {"file:///w/b.scss", "a { b: c } // x", true, 2, "[]"},
      // Indented Sass is a source document, which has no style summary.
      {"file:///w/d.sass", ".a { color: }", false, 2, "[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri + " " + c.text);
    shell_state::LspShellState state;
    state.diagnostics.severity = c.severity_setting;
    LspTextDocumentState document{.uri = c.uri, .text = c.text};
    // A default summary is enough: the expected findings come from the document's text, not from
    // anything stored in the summary.
    if (c.has_summary) document.style_summary.emplace();
    state.insert_document(c.uri, document);
    EXPECT_EQ(lsp_diagnostic::diagnostics_text(resolve_style_diagnostics_for_uri(state, c.uri)),
              c.diagnostics);
    const ordered_json params = params_for(c.uri);
    // The same document asked for through request params must give exactly the text of the direct
    // lookup above.
    EXPECT_EQ(written(resolve_style_diagnostics(state, read_feature_params(params.dump()))),
              c.diagnostics);
    // The source diagnostics stay empty for these documents, so a style finding is not reported a
    // second time through them.
    EXPECT_EQ(lsp_diagnostic::diagnostics_text(resolve_source_diagnostics_for_uri(state, c.uri)),
              "[]");
  }
  // A URI the state does not hold gives an empty list instead of an error.
  EXPECT_TRUE(
      resolve_style_diagnostics_for_uri(shell_state::LspShellState(), "file:///w/a.css").empty());
}

}  // namespace
}  // namespace zavel_lsp_server::services::language_features
