// What the server derives from one version of a document's text, kept with
// the document so that every reader asks for it instead of reading the text
// again: one parse of a style document gives its parser diagnostics (the
// style diagnostics), its summary (the reusable indexes) and its analyzed
// graph (the diagnostics tier plan and the optimizing-tier feedback). The
// memo is the one owner of these values; a query database that keys them by
// document and revision takes its place without its readers changing.
//
// Invariant: a memo stands for one text. Whoever changes a document's text
// gives the document a fresh memo (a change notification does, before it
// refreshes the reusable indexes; a new document starts with one), so a
// memo is only ever read with the text it was first read with, and a
// refresh of an unchanged text, after a configuration change, parses
// nothing again.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-parser/src/spans.hpp"
#include "zavel-query/src/style/analyzed_graph.hpp"
#include "zavel-query/src/style/document_summary.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace zavel_lsp_server::document_memo {

/// A parser diagnostic with the editor range of its bytes.
struct LspPositionedSyntaxDiagnosticV0 {
  zavel_parser::lex::SyntaxDiagnostic found{};
  zavel_parser::spans::ParserRangeV0 range{};
  bool operator==(const LspPositionedSyntaxDiagnosticV0&) const = default;
};

/// What one parse of a style text gives the server. The diagnostics' ranges
/// come from one line index of the text: they depend on the text alone, so
/// every publication of this version (a settings change republishes) reuses
/// them, and a version costs its length plus a search per diagnostic.
struct LspStyleTextDerivationsV0 {
  std::vector<LspPositionedSyntaxDiagnosticV0> diagnostics{};  // the lexer's, then the parser's
  zavel_query::style::document_summary::ZavelQueryStyleDocumentSummaryV0 summary{};
  zavel_query::style::analyzed_graph::AnalyzedGraphV0 analyzed_graph{};
  bool operator==(const LspStyleTextDerivationsV0&) const = default;
};

/// The derived values of one text, computed on the first read.
/// Thread-safe: a document is shared with query snapshots, so a query worker
/// may read while the main loop does; the first reader derives and the
/// others wait for it.
class LspDocumentMemo {
public:
  LspDocumentMemo() = default;
  LspDocumentMemo(const LspDocumentMemo&) = delete;
  LspDocumentMemo& operator=(const LspDocumentMemo&) = delete;

  /// The derivations of `text` read as a style sheet in the dialect of
  /// `path`'s ending: on the first call one parse and one fact collection,
  /// afterwards the same record, whatever `path` is then. The record lives as
  /// long as this memo.
  const LspStyleTextDerivationsV0& style_derivations(std::string_view path,
                                                     std::string_view text) const;

private:
  mutable std::once_flag derived_;
  mutable std::optional<LspStyleTextDerivationsV0> style_{};
};

/// A document's handle on its memo: copies of one document version share
/// one memo, and a new handle (the default) starts an empty one. Derived
/// values follow the text, so the handle never decides whether two
/// documents are equal.
class LspDocumentMemoHandle {
public:
  LspDocumentMemoHandle() : memo_(std::make_shared<const LspDocumentMemo>()) {}

  const LspDocumentMemo* operator->() const { return memo_.get(); }

  bool operator==(const LspDocumentMemoHandle&) const { return true; }

private:
  std::shared_ptr<const LspDocumentMemo> memo_;
};

}  // namespace zavel_lsp_server::document_memo
