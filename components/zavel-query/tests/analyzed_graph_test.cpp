/*
 * Checks the analyzed graph summary in two ways: the full compact text for an empty document,
 * which fixes keys, key order and zero counts, and the differences between counts for two sheets
 * that vary only in their module rules.
 */
#include "zavel-query/src/style/analyzed_graph.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zavel_query::style::analyzed_graph {
namespace {

std::string compact(const AnalyzedGraphV0& graph) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, graph);
  return writer.take_text();
}

TEST(AnalyzedGraph, OfAnEmptyCssDocumentCountsNothing) {
  EXPECT_EQ(compact(summarize_zavel_query_analyzed_graph("/w/a.css", "")),
            R"({"schemaVersion":"0","product":"zavel-query.analyzed-graph",)"
            R"("tier":"analyzedGraphV0","stylePath":"/w/a.css","fastFacts":{"schemaVersion":"0",)"
            R"("product":"zavel-query.fast-facts","tier":"fastFactsV0","stylePath":"/w/a.css",)"
            R"("language":"css","selectorCount":0,"customPropertyCount":0,"sassSymbolCount":0,)"
            R"("moduleEdgeCount":0,"parserErrorCount":0},"graphKinds":["selectorFacts",)"
            R"("customPropertyFacts","cssModulesFacts","sassModuleFacts"],"nodeCount":0,)"
            R"("edgeCount":0,"cycleCount":0})");
}

TEST(AnalyzedGraph, ModuleEdgesCountAsEdgesAndCustomPropertiesOnlyAmongVariables) {
  // One declaration and one reference of `--x` make a custom property count of 2, although there
  // is only one name.
  const std::string without_modules = ".a { $v: 1; --x: 1; color: var(--x); animation: k 1s; }\n"
                                      "@keyframes k { from { top: 0; } }\n";
  const AnalyzedGraphV0 before = summarize_zavel_query_analyzed_graph("/w/a.scss", without_modules);
  // Only the `@use` and `@forward` lines are new, so the edge count must grow by exactly two, from
  // 2 to 4.
  const AnalyzedGraphV0 after = summarize_zavel_query_analyzed_graph(
      "/w/a.scss", "@use 'b';\n@forward 'c';\n" + without_modules);
  EXPECT_EQ(after.fast_facts.module_edge_count, 2U);
  EXPECT_EQ(after.edge_count, before.edge_count + 2);
  EXPECT_EQ(before.edge_count, 2U);  // the keyframes and the animation naming it
  EXPECT_EQ(before.fast_facts.custom_property_count, 2U);
  // The sum has no separate term for the two custom property facts; counting them once more would
  // make the node count too high by 2.
  EXPECT_EQ(before.node_count,
            before.fast_facts.selector_count + 3 + before.fast_facts.sass_symbol_count);
}

}  // namespace
}  // namespace zavel_query::style::analyzed_graph
