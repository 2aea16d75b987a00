// A count-only picture of one style document, cheap enough to compute on
// every optimizing diagnostics tick of a document being edited: its fast
// facts and the analyzed graph built on them, both from its own parse.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace json_writer {
class JsonSink;
}

namespace zavel_parser::facts {
struct ParsedStyleFacts;
}

namespace zavel_syntax {
enum class StyleDialect : uint8_t;
}

namespace zavel_query::style::analyzed_graph {

/// How many facts of each family one parse found.
struct FastFactsV0 {
  std::string_view tier = "fastFactsV0";
  std::string style_path{};
  std::string_view language = "css";   // "css", "scss", "sass" or "less"
  uint64_t selector_count = 0;         // classes, ids and placeholders
  uint64_t custom_property_count = 0;  // declarations and references
  uint64_t sass_symbol_count = 0;
  uint64_t module_edge_count = 0;
  uint64_t parser_error_count = 0;
  bool operator==(const FastFactsV0&) const = default;
};

/// The fact graph of one document, as counts: nodes are selectors,
/// variables of every kind and Sass symbols; edges are module edges, the CSS
/// Modules and ICSS edges, and keyframes declarations and references.
struct AnalyzedGraphV0 {
  std::string_view tier = "analyzedGraphV0";
  std::string style_path{};
  FastFactsV0 fast_facts{};
  uint64_t node_count = 0;
  uint64_t edge_count = 0;
  bool operator==(const AnalyzedGraphV0&) const = default;
};

/// The analyzed graph of `text`, read in the dialect of `style_path`'s
/// ending (see `zavel_syntax::dialect_for_path`). Keeps no fact beyond the
/// counts. Never fails.
AnalyzedGraphV0 summarize_zavel_query_analyzed_graph(std::string_view style_path,
                                                     std::string_view text);

/// The same graph from the facts of a text already read in `dialect`, for a
/// caller that parsed it once for more than the graph.
AnalyzedGraphV0
summarize_zavel_query_analyzed_graph_from_facts(std::string_view style_path,
                                                zavel_syntax::StyleDialect dialect,
                                                const zavel_parser::facts::ParsedStyleFacts& facts);

void write_json(json_writer::JsonSink& sink, const FastFactsV0& fast_facts);
void write_json(json_writer::JsonSink& sink, const AnalyzedGraphV0& graph);

}  // namespace zavel_query::style::analyzed_graph
