/*
 * Derives everything the server wants from a style text in a single pass and keeps it for later
 * readers. The text is parsed once, the facts are collected from that parse, and the graph, the
 * positioned diagnostics and the summary are all built from these two.
 */
#include "zavel-lsp-server/src/document_memo.hpp"

#include "zavel-lsp-server/src/protocol.hpp"

#include "zavel-parser/src/facts.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <utility>

namespace zavel_lsp_server::document_memo {

namespace {

std::vector<LspPositionedSyntaxDiagnosticV0>
positioned(std::string_view text, const std::vector<zavel_parser::lex::SyntaxDiagnostic>& found) {
  // Most versions read clean: they cost no scan for an index.
  if (found.empty()) return {};
  // One line index is built for the whole list, so the text is not scanned again for each
  // diagnostic.
  const zavel_parser::public_product::SourceLineIndex lines(text);
  std::vector<LspPositionedSyntaxDiagnosticV0> diagnostics;
  diagnostics.reserve(found.size());
  for (const zavel_parser::lex::SyntaxDiagnostic& diagnostic : found) {
    diagnostics.push_back({.found = diagnostic,
                           .range = protocol::parser_range_for_byte_span(
                               lines, text, diagnostic.range.start, diagnostic.range.end)});
  }
  return diagnostics;
}

}  // namespace

const LspStyleTextDerivationsV0& LspDocumentMemo::style_derivations(std::string_view path,
                                                                    std::string_view text) const {
  // Concurrent readers wait here until the first one has filled `style_`. If the derivation
  // throws, the flag stays unset and the next call tries again.
  std::call_once(derived_, [&] {
    const zavel_syntax::StyleDialect dialect = zavel_syntax::dialect_for_path(path);
    const zavel_parser::parse::ParseResult parsed =
        zavel_parser::facts::parse_style_fact_source(text, dialect);
    zavel_parser::facts::ParsedStyleFacts facts = zavel_parser::facts::facts_from_cst(text, parsed);
    // The graph only counts the facts; the summary then takes their names.
    zavel_query::style::analyzed_graph::AnalyzedGraphV0 graph =
        zavel_query::style::analyzed_graph::summarize_zavel_query_analyzed_graph_from_facts(
            path, dialect, facts);
    style_ = LspStyleTextDerivationsV0{
        .diagnostics = positioned(text, parsed.diagnostics),
        .summary =
            zavel_query::style::document_summary::summarize_zavel_query_style_document_from_facts(
                dialect, std::move(facts)),
        .analyzed_graph = std::move(graph)};
  });
  // `call_once` returns normally only after a completed derivation, so the optional holds a value
  // here.
  return *style_;
}

}  // namespace zavel_lsp_server::document_memo
