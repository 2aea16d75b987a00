#include "zavel-lsp-server/src/services/language_features.hpp"

#include "zavel-lsp-server/src/query_view.hpp"

#include "json_record/src/record.hpp"
#include "json_writer/src/json_writer.hpp"
#include "zavel-parser/src/spans.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <string>

namespace zavel_lsp_server::services::language_features {

using json_record::computed;
using json_record::field;
using nlohmann::ordered_json;

static constexpr auto ERROR_CONTEXT = json_record::table<ZavelErrorContextV0>(
    field("code", &ZavelErrorContextV0::code), field("severity", &ZavelErrorContextV0::severity),
    field("recoverability", &ZavelErrorContextV0::recoverability));

static constexpr auto ERROR = json_record::table<ZavelErrorV0>(
    field("class", &ZavelErrorV0::error_class), field("message", &ZavelErrorV0::message),
    field("context", &ZavelErrorV0::context));

static constexpr auto ERROR_ENVELOPE =
    json_record::table<ZavelSdkErrorEnvelopeV0>(field("error", &ZavelSdkErrorEnvelopeV0::error));

void write_json(json_writer::JsonSink& sink, const ZavelErrorContextV0& context) {
  json_record::write_object(sink, context, ERROR_CONTEXT);
}

void write_json(json_writer::JsonSink& sink, const ZavelErrorV0& error) {
  json_record::write_object(sink, error, ERROR);
}

void write_json(json_writer::JsonSink& sink, const ZavelSdkErrorEnvelopeV0& envelope) {
  json_record::write_object(sink, envelope, ERROR_ENVELOPE);
}

using Candidates = LspStyleHoverCandidatesResult;
static constexpr auto CANDIDATES = json_record::table<Candidates>(
    json_record::product_header("0", "zavel-lsp-server.style-hover-candidates"),
    field("documentUri", &Candidates::document_uri),
    field("workspaceFolderUri", &Candidates::workspace_folder_uri),
    field("language", &Candidates::language), field("queryPosition", &Candidates::query_position),
    computed("candidateCount",
             [](const Candidates& result) { return uint64_t{result.candidates.size()}; }),
    field("candidates", &Candidates::candidates));

void write_json(json_writer::JsonSink& sink, const LspStyleHoverCandidatesResult& result) {
  json_record::write_object(sink, result, CANDIDATES);
}

static constexpr auto TEXT_DOCUMENT_PARAMS = json_record::table<LspTextDocumentIdentifierParams>(
    json_record::lenient("uri", &LspTextDocumentIdentifierParams::uri));

static constexpr auto FEATURE_PARAMS = json_record::table<LspFeatureParams>(
    json_record::lenient("textDocument", &LspFeatureParams::text_document),
    json_record::lenient("position", &LspFeatureParams::position),
    json_record::lenient("operation", &LspFeatureParams::operation));

static bool read_lenient_json(json_reader::JsonReader& reader,
                              LspTextDocumentIdentifierParams& params) {
  return json_record::read_lenient_object(reader, params, TEXT_DOCUMENT_PARAMS);
}
static bool read_lenient_json(json_reader::JsonReader& reader, LspFeatureParams& params) {
  return json_record::read_lenient_object(reader, params, FEATURE_PARAMS);
}

LspFeatureParams read_feature_params(std::string_view text) {
  return json_record::read_lenient_record<LspFeatureParams>(text);
}

ordered_json resolve_lsp_hover(const LspQueryReadView&, const LspFeatureParams&) { return nullptr; }

ordered_json resolve_lsp_definition(const LspQueryReadView&, const LspFeatureParams&) {
  return nullptr;
}

ordered_json resolve_lsp_code_lens(const LspQueryReadView&, const LspFeatureParams&) {
  return nullptr;
}

ordered_json resolve_lsp_document_links(const LspQueryReadView&, const LspFeatureParams&) {
  return ordered_json::array();
}

ordered_json resolve_lsp_document_color(const LspQueryReadView&, const LspFeatureParams&) {
  return ordered_json::array();
}

ordered_json resolve_lsp_workspace_symbols(const LspQueryReadView&, const LspFeatureParams&) {
  return ordered_json::array();
}

ordered_json resolve_lsp_completion(const LspQueryReadView&, const LspFeatureParams&) {
  return nullptr;
}

ordered_json resolve_lsp_references(const LspQueryReadView&, const LspFeatureParams&) {
  return nullptr;
}

ordered_json resolve_lsp_rename(const LspQueryReadView&, const LspFeatureParams&) {
  return nullptr;
}

ordered_json resolve_lsp_prepare_rename(const LspQueryReadView&, const LspFeatureParams&) {
  return nullptr;
}

ordered_json resolve_lsp_code_actions(const LspQueryReadView&, const LspFeatureParams&) {
  return nullptr;
}

static ordered_json
diagnostics_tree(const std::vector<lsp_diagnostic::LspDiagnosticV0>& diagnostics) {
  json_writer::TreeWriter tree;
  json_record::write_value(tree, diagnostics);
  return tree.take();
}

ordered_json resolve_lsp_explain(const LspQueryReadView&, const LspFeatureParams&) {
  return nullptr;
}

ordered_json resolve_lsp_hover_trace(const LspQueryReadView&, const LspFeatureParams&) {
  return nullptr;
}

ordered_json resolve_style_diagnostics(const LspQueryReadView& view,
                                       const LspFeatureParams& params) {
  return diagnostics_tree(
      resolve_style_diagnostics_for_uri(view, params.text_document.uri.value_or("")));
}

ordered_json resolve_source_diagnostics(const LspQueryReadView& view,
                                        const LspFeatureParams& params) {
  return diagnostics_tree(
      resolve_source_diagnostics_for_uri(view, params.text_document.uri.value_or("")));
}

std::vector<lsp_diagnostic::LspDiagnosticV0>
resolve_style_diagnostics_for_uri(const LspQueryReadView& view, const std::string& uri) {
  std::vector<lsp_diagnostic::LspDiagnosticV0> diagnostics;
  const document_state::LspTextDocumentState* document = view.document(uri);
  if (document == nullptr || !document->style_summary) return diagnostics;
  // A parser diagnostic is an error; the setting overrides only its default
  // of warning.
  const uint8_t configured = view.query_diagnostics().severity;
  const uint8_t severity = configured == 2 ? 1 : configured;
  for (const document_memo::LspPositionedSyntaxDiagnosticV0& positioned :
       document->memo->style_derivations(uri, document->text).diagnostics) {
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

ordered_json resolve_cascade_at_position(const LspQueryReadView&, const LspFeatureParams&) {
  return nullptr;
}

ordered_json resolve_style_context_index(const LspQueryReadView&, const LspFeatureParams&) {
  return nullptr;
}

tl::expected<ordered_json, ZavelSdkErrorEnvelopeV0>
resolve_lsp_sdk_workflow(const LspQueryReadView&, const LspFeatureParams& params) {
  const std::string operation = params.operation.value_or("");
  return tl::make_unexpected(ZavelSdkErrorEnvelopeV0{
      .error = {.error_class = ZavelErrorClassV0::Unsupported,
                .message = "unsupported SDK workflow operation " + operation,
                .context = {.code = "sdk.unsupported-operation",
                            .severity = ZavelErrorSeverityV0::Error,
                            .recoverability = ZavelErrorRecoverabilityV0::UserAction}}});
}

ordered_json resolve_lsp_color_presentation(const LspFeatureParams&) {
  return ordered_json::array();
}

bool document_has_color_reference_candidates(const LspQueryReadView& view,
                                             const LspFeatureParams& params) {
  const document_state::LspTextDocumentState* document =
      view.document(params.text_document.uri.value_or(""));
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
  if (const document_state::LspTextDocumentState* document = view.document(result.document_uri)) {
    result.workspace_folder_uri = document->workspace_folder_uri;
    if (document->style_summary) result.language = document->style_summary->language;
  }
  return result;
}

}  // namespace zavel_lsp_server::services::language_features
