// One document that the language server holds, opened by the editor or read
// from disk by the workspace index, with the indexes computed from its text.
//
// Invariant: a document state is shared between the shell state and query
// snapshots and never changed while shared; a change goes to a copy.
#pragma once

#include "zavel-lsp-server/src/document_memo.hpp"
#include "zavel-parser/src/spans.hpp"
#include "zavel-query/src/style/analyzed_graph.hpp"
#include "zavel-query/src/style/document_summary.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_lsp_server::document_state {

/// What a style document declares and uses, from its own text alone.
using LspStyleDocumentSummary =
    zavel_query::style::document_summary::ZavelQueryStyleDocumentSummaryV0;

/// One place of a style document that hover, definition and completion
/// answer for.
struct LspStyleHoverCandidate {
  std::string kind{};  // "selector", "customPropertyDeclaration", ...
  std::string name{};
  zavel_parser::spans::ParserRangeV0 range{};
  std::string source{};  // the facts it came from
  std::optional<std::string> target_style_uri{};
  std::optional<std::string> namespace_name{};
  bool operator==(const LspStyleHoverCandidate&) const = default;
};

/// What the optimizing diagnostics tier learned of a document version: its
/// analyzed graph, computed once per version of a document being edited.
struct LspOptimizingTierFeedback {
  int64_t document_version = 0;  // the document version it was computed for
  zavel_query::style::analyzed_graph::AnalyzedGraphV0 analyzed_graph{};
  bool operator==(const LspOptimizingTierFeedback&) const = default;
};

/// One document. Shared behind a reference count: the shell state replaces it
/// copy-on-write, so a query snapshot keeps the version it was taken with.
struct LspTextDocumentState {
  std::string uri{};  // as opened
  std::string language_id{};
  std::string text{};  // whoever changes it gives the document a fresh `memo`
  std::optional<std::string> workspace_folder_uri{};  // none: no folder owns it
  int64_t version = 0;
  uint64_t diagnostics_schedule_count = 0;
  std::optional<LspStyleDocumentSummary> style_summary{};
  std::optional<LspOptimizingTierFeedback> optimizing_tier_feedback{};
  // Inside a package below "node_modules": read, never changed by the server.
  bool foreign = false;
  // The reusable indexes, rebuilt from the text whenever it changes.
  std::vector<LspStyleHoverCandidate> hover_candidates{};
  std::optional<uint64_t> text_hash{};
  bool has_unresolved_style_import = false;
  // What is derived from `text` on demand, for this version of it only.
  document_memo::LspDocumentMemoHandle memo{};
  bool operator==(const LspTextDocumentState&) const = default;
};

void write_json(json_writer::JsonSink& sink, const LspStyleHoverCandidate& candidate);
void write_json(json_writer::JsonSink& sink, const LspOptimizingTierFeedback& feedback);
void write_json(json_writer::JsonSink& sink, const LspTextDocumentState& document);

}  // namespace zavel_lsp_server::document_state
