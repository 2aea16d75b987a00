/*
 * Turns a document state and the records nested in it into JSON, using constexpr tables that pair
 * a key with a member pointer or a fixed value. Each write_json overload hands its record and its
 * table to the same object writer, so the shape of the output is decided in the tables alone. The
 * document table reaches the feedback through its member, and gives the summary a writer of its
 * own. Nothing here changes the document or keeps state between calls.
 */
#include "zavel-lsp-server/src/document_state.hpp"

#include "json_record/src/record.hpp"

namespace zavel_lsp_server::document_state {

using json_record::constant;
using json_record::field;
using json_writer::JsonSink;

// A document nests its summary without the record's own header.
struct SummaryWithoutHeader {
  // A document without a summary still gets a value for the key: null, not a missing member.
  static void write(JsonSink& sink, const std::optional<LspStyleDocumentSummary>& summary) {
    if (summary) {
      zavel_query::style::document_summary::write_json_without_header(sink, *summary);
    } else {
      sink.null();
    }
  }
};

using Candidate = LspStyleHoverCandidate;
// The two optional members use omit_absent, unlike the optional members of the document table
// below. The last key differs from its member's name because "namespace" is a reserved word in
// C++.
static constexpr auto CANDIDATE = json_record::table<Candidate>(
    field("kind", &Candidate::kind), field("name", &Candidate::name),
    field("range", &Candidate::range), field("source", &Candidate::source),
    json_record::omit_absent("targetStyleUri", &Candidate::target_style_uri),
    json_record::omit_absent("namespace", &Candidate::namespace_name));

using Feedback = LspOptimizingTierFeedback;
// "policy" and "consumer" are fixed text with no member behind them, so two feedbacks can differ
// only in their version and graph.
static constexpr auto FEEDBACK = json_record::table<Feedback>(
    json_record::product_header("0", "zavel-lsp-server.optimizing-tier-feedback"),
    field("documentVersion", &Feedback::document_version),
    constant("policy", std::string_view("hotStyleDiagnosticsPrewarm")),
    constant("consumer", std::string_view("diagnosticsPipelineTierPlanAndProviderRequests")),
    field("analyzedGraph", &Feedback::analyzed_graph));

using Document = LspTextDocumentState;
// Only part of the state is written: foreign, hover_candidates, text_hash,
// has_unresolved_style_import and memo have no row. A member added to the struct stays out of the
// JSON until it gets a row here.
static constexpr auto DOCUMENT = json_record::table<Document>(
    field("uri", &Document::uri), field("workspaceFolderUri", &Document::workspace_folder_uri),
    field("languageId", &Document::language_id), field("version", &Document::version),
    field("text", &Document::text),
    field("styleSummary", &Document::style_summary, SummaryWithoutHeader{}),
    field("diagnosticsScheduleCount", &Document::diagnostics_schedule_count),
    field("optimizingTierFeedback", &Document::optimizing_tier_feedback));

void write_json(JsonSink& sink, const LspStyleHoverCandidate& candidate) {
  json_record::write_object(sink, candidate, CANDIDATE);
}

void write_json(JsonSink& sink, const LspOptimizingTierFeedback& feedback) {
  json_record::write_object(sink, feedback, FEEDBACK);
}

void write_json(JsonSink& sink, const LspTextDocumentState& document) {
  json_record::write_object(sink, document, DOCUMENT);
}

}  // namespace zavel_lsp_server::document_state
