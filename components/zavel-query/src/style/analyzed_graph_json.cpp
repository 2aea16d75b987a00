/*
 * Writes the fast facts and the analyzed graph as JSON objects, each from a constant table that
 * pairs keys with record members. The graph's object carries the fast facts under a key of its
 * own.
 */
#include "zavel-query/src/style/analyzed_graph.hpp"

#include "json_record/src/record.hpp"

#include <array>

namespace zavel_query::style::analyzed_graph {

using json_record::constant;
using json_record::field;
using json_writer::JsonSink;

namespace {

// The list is written for every graph, whatever its counts. The size is part of the type: a fifth
// name needs a 5 here, and a removed one would leave an empty entry at the end.
constexpr std::array<std::string_view, 4> GRAPH_KINDS = {"selectorFacts", "customPropertyFacts",
                                                         "cssModulesFacts", "sassModuleFacts"};

// A member added to the record stays out of the JSON until it gets a field here.
constexpr auto FAST_FACTS = json_record::table<FastFactsV0>(
    json_record::product_header("0", "zavel-query.fast-facts"), field("tier", &FastFactsV0::tier),
    field("stylePath", &FastFactsV0::style_path), field("language", &FastFactsV0::language),
    field("selectorCount", &FastFactsV0::selector_count),
    field("customPropertyCount", &FastFactsV0::custom_property_count),
    field("sassSymbolCount", &FastFactsV0::sass_symbol_count),
    field("moduleEdgeCount", &FastFactsV0::module_edge_count),
    field("parserErrorCount", &FastFactsV0::parser_error_count));

// The graph has no cycle detection: its edges are counted, never followed.
constexpr auto ANALYZED_GRAPH = json_record::table<AnalyzedGraphV0>(
    json_record::product_header("0", "zavel-query.analyzed-graph"),
    field("tier", &AnalyzedGraphV0::tier), field("stylePath", &AnalyzedGraphV0::style_path),
    field("fastFacts", &AnalyzedGraphV0::fast_facts), constant("graphKinds", GRAPH_KINDS),
    field("nodeCount", &AnalyzedGraphV0::node_count),
    field("edgeCount", &AnalyzedGraphV0::edge_count), constant("cycleCount", uint64_t{0}));

}  // namespace

void write_json(JsonSink& sink, const FastFactsV0& fast_facts) {
  json_record::write_object(sink, fast_facts, FAST_FACTS);
}

void write_json(JsonSink& sink, const AnalyzedGraphV0& graph) {
  json_record::write_object(sink, graph, ANALYZED_GRAPH);
}

}  // namespace zavel_query::style::analyzed_graph
