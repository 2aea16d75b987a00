/*
 * Writes the document summary and the hover candidates as JSON from constant tables of keys and
 * record members. The summary has two forms, with and without the header keys, and both are built
 * on one shared group of fields.
 */
#include "zavel-query/src/style/document_summary.hpp"

#include "json_record/src/record.hpp"

namespace zavel_query::style::document_summary {

using json_record::field;
using json_writer::JsonSink;

namespace {

using Summary = ZavelQueryStyleDocumentSummaryV0;
// A field added here appears in both forms of the summary, so the two cannot drift apart.
constexpr auto SUMMARY_BODY = json_record::group(
    field("language", &Summary::language), field("selectorNames", &Summary::selector_names),
    field("customPropertyDeclNames", &Summary::custom_property_decl_names),
    field("customPropertyRefNames", &Summary::custom_property_ref_names),
    field("sassModuleUseSources", &Summary::sass_module_use_sources),
    field("sassModuleForwardSources", &Summary::sass_module_forward_sources),
    field("diagnosticCount", &Summary::diagnostic_count));
constexpr auto SUMMARY = json_record::table<Summary>(
    json_record::product_header("0", "zavel-query.style-document-summary"), SUMMARY_BODY);
constexpr auto SUMMARY_WITHOUT_HEADER = json_record::table<Summary>(SUMMARY_BODY);

using Candidate = ZavelQueryStyleHoverCandidateV0;
// This table has no product header, so a candidate's object begins with "kind"; the list that
// holds the candidates has the header.
constexpr auto CANDIDATE = json_record::table<Candidate>(
    field("kind", &Candidate::kind), field("name", &Candidate::name),
    field("range", &Candidate::range), field("source", &Candidate::source),
    field("namespace", &Candidate::namespace_name));

using Candidates = ZavelQueryStyleHoverCandidatesV0;
// The header is written once for the whole list, not per candidate.
constexpr auto CANDIDATES = json_record::table<Candidates>(
    json_record::product_header("0", "zavel-query.style-hover-candidates"),
    field("language", &Candidates::language), field("candidates", &Candidates::candidates));

}  // namespace

void write_json(JsonSink& sink, const ZavelQueryStyleDocumentSummaryV0& summary) {
  json_record::write_object(sink, summary, SUMMARY);
}

void write_json(JsonSink& sink, const ZavelQueryStyleHoverCandidateV0& candidate) {
  json_record::write_object(sink, candidate, CANDIDATE);
}

void write_json(JsonSink& sink, const ZavelQueryStyleHoverCandidatesV0& candidates) {
  json_record::write_object(sink, candidates, CANDIDATES);
}

// It needs its own name because `write_json` for the same record type already writes the form with
// the header.
void write_json_without_header(JsonSink& sink, const ZavelQueryStyleDocumentSummaryV0& summary) {
  json_record::write_object(sink, summary, SUMMARY_WITHOUT_HEADER);
}

}  // namespace zavel_query::style::document_summary
