#include "zavel-lsp-server/src/services/language_features.hpp"

#include "json_record/src/record.hpp"
#include "json_writer/src/json_writer.hpp"

#include <cstdint>
#include <string>

namespace zavel_lsp_server::services::language_features {

using json_record::computed;
using json_record::field;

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

}  // namespace zavel_lsp_server::services::language_features
