#include "zavel-lsp-server/src/services/language_features.hpp"

#include "zavel-lsp-server/src/protocol.hpp"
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

ordered_json resolve_lsp_hover(const LspQueryReadView&, const ordered_json*) { return nullptr; }

ordered_json resolve_lsp_definition(const LspQueryReadView&, const ordered_json*) {
  return nullptr;
}

ordered_json resolve_lsp_code_lens(const LspQueryReadView&, const ordered_json*) { return nullptr; }

ordered_json resolve_lsp_document_links(const LspQueryReadView&, const ordered_json*) {
  return ordered_json::array();
}

ordered_json resolve_lsp_document_color(const LspQueryReadView&, const ordered_json*) {
  return ordered_json::array();
}

ordered_json resolve_lsp_workspace_symbols(const LspQueryReadView&, const ordered_json*) {
  return ordered_json::array();
}

ordered_json resolve_lsp_completion(const LspQueryReadView&, const ordered_json*) {
  return nullptr;
}

ordered_json resolve_lsp_references(const LspQueryReadView&, const ordered_json*) {
  return nullptr;
}

ordered_json resolve_lsp_rename(const LspQueryReadView&, const ordered_json*) { return nullptr; }

ordered_json resolve_lsp_prepare_rename(const LspQueryReadView&, const ordered_json*) {
  return nullptr;
}

ordered_json resolve_lsp_code_actions(const LspQueryReadView&, const ordered_json*) {
  return nullptr;
}

ordered_json resolve_lsp_explain(const LspQueryReadView&, const ordered_json*) { return nullptr; }

ordered_json resolve_lsp_hover_trace(const LspQueryReadView&, const ordered_json*) {
  return nullptr;
}

static ordered_json
diagnostics_tree(const std::vector<lsp_diagnostic::LspDiagnosticV0>& diagnostics) {
  json_writer::TreeWriter tree;
  json_record::write_value(tree, diagnostics);
  return tree.take();
}

ordered_json resolve_style_diagnostics(const LspQueryReadView& view, const ordered_json* params) {
  return diagnostics_tree(
      resolve_style_diagnostics_for_uri(view, protocol::document_uri_from_params(params)));
}

ordered_json resolve_source_diagnostics(const LspQueryReadView& view, const ordered_json* params) {
  return diagnostics_tree(
      resolve_source_diagnostics_for_uri(view, protocol::document_uri_from_params(params)));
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
  for (const zavel_parser::lex::SyntaxDiagnostic& found :
       document->memo->style_derivations(uri, document->text).diagnostics) {
    diagnostics.push_back(
        {.range = protocol::parser_range_for_byte_span(document->text, found.range.start,
                                                       found.range.end),
         .severity = severity,
         .code = std::to_string(found.code),
         .source = "zavel-css",
         .message = std::string(found.message),
         .data = {.query_severity = "error", .provenance = std::vector<std::string>{}}});
  }
  return diagnostics;
}

std::vector<lsp_diagnostic::LspDiagnosticV0>
resolve_source_diagnostics_for_uri(const LspQueryReadView&, const std::string&) {
  return {};
}

ordered_json resolve_cascade_at_position(const LspQueryReadView&, const ordered_json*) {
  return nullptr;
}

ordered_json resolve_style_context_index(const LspQueryReadView&, const ordered_json*) {
  return nullptr;
}

tl::expected<ordered_json, ZavelSdkErrorEnvelopeV0>
resolve_lsp_sdk_workflow(const LspQueryReadView&, const ordered_json* params) {
  std::string operation;
  const ordered_json* value = protocol::member(params, "operation");
  if (value != nullptr && value->is_string()) operation = value->get<std::string>();
  return tl::make_unexpected(ZavelSdkErrorEnvelopeV0{
      .error = {.error_class = ZavelErrorClassV0::Unsupported,
                .message = "unsupported SDK workflow operation " + operation,
                .context = {.code = "sdk.unsupported-operation",
                            .severity = ZavelErrorSeverityV0::Error,
                            .recoverability = ZavelErrorRecoverabilityV0::UserAction}}});
}

ordered_json resolve_lsp_color_presentation(const ordered_json*) { return ordered_json::array(); }

bool document_has_color_reference_candidates(const LspQueryReadView& view,
                                             const ordered_json* params) {
  const document_state::LspTextDocumentState* document =
      view.document(protocol::document_uri_from_params(params));
  return document && document->style_summary &&
         std::ranges::any_of(document->hover_candidates, [](const auto& candidate) {
           return candidate.kind == "sassVariableReference";
         });
}

LspStyleHoverCandidatesResult resolve_style_hover_candidates(const LspQueryReadView& view,
                                                             const ordered_json* params) {
  LspStyleHoverCandidatesResult result{.document_uri = protocol::document_uri_from_params(params),
                                       .query_position =
                                           protocol::lsp_position_from_params(params)};
  if (const document_state::LspTextDocumentState* document = view.document(result.document_uri)) {
    result.workspace_folder_uri = document->workspace_folder_uri;
    if (document->style_summary) result.language = document->style_summary->language;
  }
  return result;
}

}  // namespace zavel_lsp_server::services::language_features
