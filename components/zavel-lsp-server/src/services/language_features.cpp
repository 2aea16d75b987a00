/*
 * Answers editor requests with callables that write their JSON once they are given a sink. Many
 * handlers return one of two fixed writers, for null or for an empty array. The diagnostics
 * handlers compute their list at once and move it into the callable, so writing it no longer needs
 * the view. Style diagnostics come from the document's memo, and source documents get an empty
 * list. Path helpers beside them recognise style files that belong to a package under
 * node_modules.
 */
#include "zavel-lsp-server/src/services/language_features.hpp"

#include "zavel-lsp-server/src/protocol.hpp"
#include "zavel-lsp-server/src/query_view.hpp"
#include "zavel-query/src/style/language.hpp"

#include "json_record/src/record.hpp"
#include "json_writer/src/json_writer.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zavel_lsp_server::services::language_features {

namespace {

constexpr std::string_view FILE_SCHEME = "file://";

// Joins the parts from begin up to, not including, end; an empty range gives an empty string. An
// empty first part restores the leading slash, so "" and "a" give "/a".
std::string join(const std::vector<std::string_view>& parts, std::size_t begin, std::size_t end) {
  std::string joined;
  for (std::size_t i = begin; i < end; ++i) {
    if (i > begin) joined += '/';
    joined += parts[i];
  }
  return joined;
}

// The answers of a handler that found nothing.
void write_null(json_writer::JsonSink& sink) { sink.null(); }
void write_empty_array(json_writer::JsonSink& sink) {
  sink.begin_array();
  sink.end_array();
}

LspFeatureResult diagnostics_result(std::vector<lsp_diagnostic::LspDiagnosticV0> diagnostics) {
  // The closure owns the list because it runs after this function has returned.
  return [diagnostics = std::move(diagnostics)](json_writer::JsonSink& sink) {
    json_record::write_value(sink, diagnostics);
  };
}

}  // namespace

std::optional<NodeModulesPackage> node_modules_package_for_path(std::string_view path) {
  // Components split at "/", keeping an empty first one for an absolute path
  // so that joining them gives the path back.
  std::vector<std::string_view> parts;
  // "/a/b" splits into "", "a" and "b", and a trailing slash adds an empty last part. The parts
  // are views into the caller's path, so what is returned must be joined into new strings.
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == path.npos ? path.npos : slash - start));
    if (slash == path.npos) break;
    start = slash + 1;
  }
  // The first node_modules wins, so a nested package counts as part of the outer one:
  // "/r/node_modules/a/node_modules/b/x.css" gives the name "a" and the remainder
  // "node_modules/b/x.css".
  std::size_t index = 0;
  while (index < parts.size() && parts[index] != "node_modules") ++index;
  // One past the last component of the package name. For "/r/node_modules/@s/p/x.css" the index is
  // 2, so this starts at 4 and the scope raises it to 5: the name is "@s/p" and the remainder
  // "x.css". Without a node_modules component it lies beyond the end, which keeps the next line
  // from reading a part that does not exist.
  std::size_t name_end = index + 2;
  if (name_end <= parts.size() && parts[index + 1].starts_with('@')) ++name_end;
  // Also turns away a path that stops at node_modules, with or without a trailing slash, and a
  // scope with no package after it.
  if (name_end > parts.size() || parts[name_end - 1].empty()) return std::nullopt;
  const std::string remainder = join(parts, name_end, parts.size());
  // The remainder is "." when the path names the package directory itself.
  return NodeModulesPackage{.name = join(parts, index + 1, name_end),
                            .root_path = join(parts, 0, name_end),
                            .remainder = remainder.empty() ? "." : remainder};
}

bool is_foreign_style_document_uri(std::string_view uri) {
  if (!uri.starts_with(FILE_SCHEME) || !zavel_query::style::language::from_module_path(uri)) {
    return false;
  }
  // Decoded before the split, so an escaped component such as "node%5Fmodules" is still
  // recognised. A path that cannot be decoded counts as not foreign.
  const std::optional<std::string> path =
      protocol::percent_decode_uri_path(uri.substr(FILE_SCHEME.size()));
  return path && node_modules_package_for_path(*path).has_value();
}

LspFeatureResult resolve_lsp_hover(const LspQueryReadView&, const LspFeatureParams&) {
  return write_null;
}

LspFeatureResult resolve_lsp_definition(const LspQueryReadView&, const LspFeatureParams&) {
  return write_null;
}

LspFeatureResult resolve_lsp_code_lens(const LspQueryReadView&, const LspFeatureParams&) {
  return write_null;
}

LspFeatureResult resolve_lsp_document_links(const LspQueryReadView&, const LspFeatureParams&) {
  return write_empty_array;
}

LspFeatureResult resolve_lsp_document_color(const LspQueryReadView&, const LspFeatureParams&) {
  return write_empty_array;
}

LspFeatureResult resolve_lsp_workspace_symbols(const LspQueryReadView&, const LspFeatureParams&) {
  return write_empty_array;
}

LspFeatureResult resolve_lsp_completion(const LspQueryReadView&, const LspFeatureParams&) {
  return write_null;
}

LspFeatureResult resolve_lsp_references(const LspQueryReadView&, const LspFeatureParams&) {
  return write_null;
}

LspFeatureResult resolve_lsp_rename(const LspQueryReadView&, const LspFeatureParams&) {
  return write_null;
}

LspFeatureResult resolve_lsp_prepare_rename(const LspQueryReadView&, const LspFeatureParams&) {
  return write_null;
}

LspFeatureResult resolve_lsp_code_actions(const LspQueryReadView&, const LspFeatureParams&) {
  return write_null;
}

LspFeatureResult resolve_lsp_explain(const LspQueryReadView&, const LspFeatureParams&) {
  return write_null;
}

LspFeatureResult resolve_lsp_hover_trace(const LspQueryReadView&, const LspFeatureParams&) {
  return write_null;
}

LspFeatureResult resolve_style_diagnostics(const LspQueryReadView& view,
                                           const LspFeatureParams& params) {
  // A request without a URI is looked up under the empty string; when the view finds no document,
  // the answer is an empty list, not an error.
  return diagnostics_result(
      resolve_style_diagnostics_for_uri(view, params.text_document.uri.value_or("")));
}

LspFeatureResult resolve_source_diagnostics(const LspQueryReadView& view,
                                            const LspFeatureParams& params) {
  return diagnostics_result(
      resolve_source_diagnostics_for_uri(view, params.text_document.uri.value_or("")));
}

LspFeatureResult resolve_cascade_at_position(const LspQueryReadView&, const LspFeatureParams&) {
  return write_null;
}

LspFeatureResult resolve_style_context_index(const LspQueryReadView&, const LspFeatureParams&) {
  return write_null;
}

// Fails for every operation and names the requested one in the message, so callers must handle the
// error branch; the other handlers here have none.
tl::expected<LspFeatureResult, ZavelSdkErrorEnvelopeV0>
resolve_lsp_sdk_workflow(const LspQueryReadView&, const LspFeatureParams& params) {
  const std::string operation = params.operation.value_or("");
  return tl::make_unexpected(ZavelSdkErrorEnvelopeV0{
      .error = {.error_class = ZavelErrorClassV0::Unsupported,
                .message = "unsupported SDK workflow operation " + operation,
                .context = {.code = "sdk.unsupported-operation",
                            .severity = ZavelErrorSeverityV0::Error,
                            .recoverability = ZavelErrorRecoverabilityV0::UserAction}}});
}

LspFeatureResult resolve_lsp_color_presentation(const LspFeatureParams&) {
  return write_empty_array;
}

bool document_has_color_reference_candidates(const LspQueryReadView& view,
                                             const LspFeatureParams& params) {
  const document_state::LspTextDocumentState* document =
      view.document(params.text_document.uri.value_or(""));
  // A document without a style summary answers false even if it holds candidates; otherwise one
  // variable reference is enough.
  return document && document->style_summary &&
         std::ranges::any_of(document->hover_candidates, [](const auto& candidate) {
           return candidate.kind == "sassVariableReference";
         });
}

LspStyleHoverCandidatesResult resolve_style_hover_candidates(const LspQueryReadView& view,
                                                             const LspFeatureParams& params) {
  LspStyleHoverCandidatesResult result{.document_uri = params.text_document.uri.value_or("")};
  if (params.position) {
    result.query_position = zavel_parser::spans::ParserPositionV0{
        .line = params.position->line, .character = params.position->character};
  }
  // For an unknown document the result still echoes the requested URI and position, while the
  // folder and the language keep their defaults.
  if (const document_state::LspTextDocumentState* document = view.document(result.document_uri)) {
    result.workspace_folder_uri = document->workspace_folder_uri;
    if (document->style_summary) result.language = document->style_summary->language;
  }
  return result;
}

std::vector<lsp_diagnostic::LspDiagnosticV0>
resolve_style_diagnostics_for_uri(const LspQueryReadView& view, const std::string& uri) {
  std::vector<lsp_diagnostic::LspDiagnosticV0> diagnostics;
  const document_state::LspTextDocumentState* document = view.document(uri);
  if (document == nullptr || !document->style_summary) return diagnostics;
  // A parser diagnostic is an error; the setting overrides only its default
  // of warning.
  const uint8_t configured = view.query_diagnostics().severity;
  // A configured 2 becomes 1, and other values pass unchanged, so 3 stays 3.
  const uint8_t severity = configured == 2 ? 1 : configured;
  for (const document_memo::LspPositionedSyntaxDiagnosticV0& positioned :
       document->memo->style_derivations(uri, document->text).diagnostics) {
    // The query severity stays "error" whatever number was configured, so the two can differ. Code
    // and message are copied into strings of their own, so the list can outlive the memo's
    // entries.
    diagnostics.push_back(
        {.range = positioned.range,
         .severity = severity,
         .code = std::to_string(positioned.found.code),
         .source = "zavel-css",
         .message = std::string(positioned.found.message),
         .data = {.query_severity = "error", .provenance = std::vector<std::string>{}}});
  }
  return diagnostics;
}

std::vector<lsp_diagnostic::LspDiagnosticV0>
resolve_source_diagnostics_for_uri(const LspQueryReadView&, const std::string&) {
  return {};
}

}  // namespace zavel_lsp_server::services::language_features
