#include "zavel-lsp-server/src/services/language_features.hpp"

#include "zavel-lsp-server/src/protocol.hpp"
#include "zavel-lsp-server/src/query_view.hpp"

#include "json_record/src/record.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

namespace zavel_lsp_server::services::language_features {

using json_record::computed;
using json_record::field;
using nlohmann::ordered_json;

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
