/*
 * Writes diagnostics as JSON from two constant tables that pair each JSON key with a struct
 * member, one table per `write_json` overload.
 */
#include "zavel-lsp-server/src/lsp_diagnostic.hpp"

#include "json_record/src/record.hpp"

namespace zavel_lsp_server::lsp_diagnostic {

using json_record::field;
using json_record::omit_absent;

// A member added to the struct stays out of the JSON until it has a row here.
static constexpr auto DATA = json_record::table<LspDiagnosticDataV0>(
    omit_absent("querySeverity", &LspDiagnosticDataV0::query_severity),
    omit_absent("provenance", &LspDiagnosticDataV0::provenance),
    omit_absent("pipelineTier", &LspDiagnosticDataV0::pipeline_tier),
    omit_absent("pipelineTierEvidence", &LspDiagnosticDataV0::pipeline_tier_evidence),
    omit_absent("pipelineTierFeedback", &LspDiagnosticDataV0::pipeline_tier_feedback));

// Rows stand in output order. `field` writes its member even when empty, so a diagnostic with just
// the message "x" becomes {"message":"x","data":{}}.
static constexpr auto DIAGNOSTIC = json_record::table<LspDiagnosticV0>(
    omit_absent("range", &LspDiagnosticV0::range),
    omit_absent("severity", &LspDiagnosticV0::severity),
    omit_absent("code", &LspDiagnosticV0::code), omit_absent("source", &LspDiagnosticV0::source),
    field("message", &LspDiagnosticV0::message), field("data", &LspDiagnosticV0::data));

void write_json(json_writer::JsonSink& sink, const LspDiagnosticDataV0& data) {
  json_record::write_object(sink, data, DATA);
}

void write_json(json_writer::JsonSink& sink, const LspDiagnosticV0& diagnostic) {
  json_record::write_object(sink, diagnostic, DIAGNOSTIC);
}

std::string diagnostics_text(const std::vector<LspDiagnosticV0>& diagnostics) {
  json_writer::TextWriter text(json_writer::Layout::Compact);
  json_record::write_value(text, diagnostics);
  return text.take_text();
}

}  // namespace zavel_lsp_server::lsp_diagnostic
