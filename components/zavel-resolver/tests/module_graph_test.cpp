/*
 * Pins down the path from engine input JSON to a module graph, from the graph to its runtime query
 * boundary, and from written graph JSON back to records. Tests parse their input with input_of,
 * build a graph, and compare either single fields or the exact compact JSON that json_of produces,
 * so key order and spelling count as behaviour. WORKSPACE is the input shared by the grouping,
 * gap, boundary and round-trip tests, so changing one entry in it moves expected values in all of
 * them. The reader tests compare whole error messages, including the column.
 */
#include "zavel-resolver/src/module_graph.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-resolver/src/engine_input.hpp"
#include "zavel-resolver/src/runtime_query.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zavel_resolver::module_graph;
using namespace zavel_resolver::runtime_query;
namespace engine_input = zavel_resolver::engine_input;
using Names = std::vector<std::string>;

// Parses test input and keeps the test going on a bad literal: the failure is recorded with the
// reader's message, then an empty input is returned. The message operand is evaluated only when
// the expectation fails, so error() is not asked of a successful read.
engine_input::EngineInputV2 input_of(std::string_view json) {
  auto input = engine_input::read_engine_input(json);
  EXPECT_TRUE(input.has_value()) << input.error();
  return input.value_or(engine_input::EngineInputV2{});
}

// The unqualified write_json call lets the record's type choose the overload, so one helper serves
// graphs, single modules and query boundaries. Compact layout matters, because the expected
// strings contain no whitespace between tokens.
template <class Record> std::string json_of(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// Four style paths, each with a different mix of inputs: b.module.css has expressions, styles and
// a type fact; a.module.css has an expression and a style without selectors; c.module.css has only
// a style; missing.module.css has an expression and a type fact but no style. The repeated e2 and
// ghost entries are there to show where duplicates count and where they collapse. The order b, a,
// c is deliberately not the sorted order of the output.
constexpr std::string_view WORKSPACE = R"({"version":"v3",
  "sources":[{"document":{"classExpressions":[
    {"id":"e2","kind":"styleAccess","scssModulePath":"b.module.css"},
    {"id":"e2","kind":"styleAccess","scssModulePath":"b.module.css"},
    {"id":"e1","kind":"symbolRef","scssModulePath":"a.module.css"},
    {"id":"e3","kind":"styleAccess","scssModulePath":"missing.module.css"}]}}],
  "styles":[
    {"filePath":"b.module.css","document":{"selectors":[
      {"name":"btn","canonicalName":"btn"},{"name":"btn-x","canonicalName":"btn"},{"name":"a"}]}},
    {"filePath":"a.module.css","document":{"selectors":[]}},
    {"filePath":"c.module.css","document":{"selectors":[{"name":"c"}]}}],
  "typeFacts":[{"expressionId":"e2"},{"expressionId":"e3"},{"expressionId":"ghost"},
    {"expressionId":"ghost"}]})";

// Modules come out sorted by style path, and the lists inside them are sorted and free of
// duplicates. The source edge count still includes the repeated e2, giving 4, while ghost appears
// twice in the input and counts once as unresolved. The selector count is 3 + 0 + 1 = 4. Selector
// "a" has no canonicalName, so it adds nothing to canonicalSelectorNames, and btn and btn-x share
// the single entry "btn".
TEST(ModuleGraphIndex, GroupsInputsByStylePath) {
  const auto graph = summarize_zavel_resolver_module_graph_index(input_of(WORKSPACE));
  EXPECT_EQ(
      json_of(graph),
      R"({"schemaVersion":"0","product":"zavel-resolver.module-graph-index","inputVersion":"v3",)"
      R"("moduleCount":4,"sourceExpressionEdgeCount":4,"typeFactEdgeCount":2,"selectorCount":4,)"
      R"("unresolvedTypeFactCount":1,"modules":[)"
      R"({"styleFilePath":"a.module.css","sourceExpressionIds":["e1"],)"
      R"("sourceExpressionKinds":["symbolRef"],"typeFactExpressionIds":[],"selectorNames":[],)"
      R"("canonicalSelectorNames":[],"hasSourceInput":true,"hasStyleInput":true,)"
      R"("hasTypeFactInput":false},)"
      R"({"styleFilePath":"b.module.css","sourceExpressionIds":["e2"],)"
      R"("sourceExpressionKinds":["styleAccess"],"typeFactExpressionIds":["e2"],)"
      R"("selectorNames":["a","btn","btn-x"],"canonicalSelectorNames":["btn"],)"
      R"("hasSourceInput":true,"hasStyleInput":true,"hasTypeFactInput":true},)"
      R"({"styleFilePath":"c.module.css","sourceExpressionIds":[],"sourceExpressionKinds":[],)"
      R"("typeFactExpressionIds":[],"selectorNames":["c"],"canonicalSelectorNames":[],)"
      R"("hasSourceInput":false,"hasStyleInput":true,"hasTypeFactInput":false},)"
      R"({"styleFilePath":"missing.module.css","sourceExpressionIds":["e3"],)"
      R"("sourceExpressionKinds":["styleAccess"],"typeFactExpressionIds":["e3"],"selectorNames":[],)"
      R"("canonicalSelectorNames":[],"hasSourceInput":true,"hasStyleInput":false,)"
      R"("hasTypeFactInput":true}],"unresolvedTypeFactExpressionIds":["ghost"]})");
}

// A type fact carries only an expression id, so the id must lead to one module. When two documents
// use the same id, the last one read owns it: the fact for "e" goes to b.css and a.css gets none,
// although both modules still exist.
TEST(ModuleGraphIndex, ALaterExpressionWithTheSameIdTakesItsTypeFacts) {
  const auto graph = summarize_zavel_resolver_module_graph_index(input_of(R"({"version":"v",
    "sources":[{"document":{"classExpressions":[{"id":"e","kind":"k","scssModulePath":"a.css"}]}},
               {"document":{"classExpressions":[{"id":"e","kind":"k","scssModulePath":"b.css"}]}}],
    "styles":[],"typeFacts":[{"expressionId":"e"}]})"));
  // An assertion, not an expectation, because the next lines index into the vector and must not
  // run if it is shorter.
  ASSERT_EQ(graph.modules.size(), 2u);
  EXPECT_EQ(graph.modules[0].type_fact_expression_ids, Names{});
  EXPECT_EQ(graph.modules[1].type_fact_expression_ids, Names{"e"});
}

// The edge count and the id list answer different questions: two identical expressions give a
// count of 2 but a single id and a single kind. Deriving the count from the list size would break
// this.
TEST(ModuleGraphIndex, RepeatedExpressionsCountAsEdgesButListOnce) {
  const auto graph = summarize_zavel_resolver_module_graph_index(input_of(R"({"version":"v",
    "sources":[{"document":{"classExpressions":[
      {"id":"e","kind":"styleAccess","scssModulePath":"a.css"},
      {"id":"e","kind":"styleAccess","scssModulePath":"a.css"}]}}],
    "styles":[],"typeFacts":[]})"));
  EXPECT_EQ(graph.source_expression_edge_count, 2u);
  ASSERT_EQ(graph.modules.size(), 1u);
  EXPECT_EQ(graph.modules[0].source_expression_ids, Names{"e"});
  EXPECT_EQ(graph.modules[0].source_expression_kinds, Names{"styleAccess"});
}

// Covers all eight combinations of the three flags. Resolving needs source and style, checking
// type facts needs source and type facts, and querying selectors needs style alone.
TEST(RuntimeQueryBoundary, StatusAndCapabilitiesFollowTheInputFlags) {
  struct Case {
    bool source, style, type_facts;
    ModuleQueryStatusV0 status;
    bool resolve, check, query;
  };
  using S = ModuleQueryStatusV0;
  // The status looks at source and style first; type facts only decide between Ready and Partial
  // when both are present. With neither source nor style the status is Partial, even when type
  // facts exist, and no capability is granted.
  const Case cases[] = {
      {true, true, true, S::Ready, true, true, true},
      {true, true, false, S::Partial, true, false, true},
      {true, false, true, S::SourceOnly, false, true, false},
      {true, false, false, S::SourceOnly, false, false, false},
      {false, true, true, S::StyleOnly, false, false, true},
      {false, true, false, S::StyleOnly, false, false, true},
      {false, false, true, S::Partial, false, false, false},
      {false, false, false, S::Partial, false, false, false},
  };
  for (const Case& c : cases) {
    // The rows share the same expectation lines, so the trace with the three flags is what tells a
    // failing row apart.
    SCOPED_TRACE(testing::Message() << c.source << c.style << c.type_facts);
    const auto query =
        runtime_module_query_from_graph_module({.style_file_path = "a.css",
                                                .source_expression_kinds = {"k"},
                                                .selector_names = {"x"},
                                                .has_source_input = c.source,
                                                .has_style_input = c.style,
                                                .has_type_fact_input = c.type_facts});
    EXPECT_EQ(query.status, c.status);
    EXPECT_EQ(query.can_resolve_source_expressions, c.resolve);
    EXPECT_EQ(query.can_check_type_fact_edges, c.check);
    EXPECT_EQ(query.can_query_selector_names, c.query);
    // Selector names are carried over whatever the flags say. In the rows without style, "x" is
    // still listed while can_query_selector_names is false, so a consumer has to look at the flag
    // and not at whether the list is empty.
    EXPECT_EQ(query.selector_names, Names{"x"});
  }
}

// Each graph goes through its JSON form before the boundary is built, so the rows can also hold
// graphs that the index builder would not produce.
TEST(RuntimeQueryBoundary, GapsFollowTheGraphCounts) {
  struct Case {
    const char* label;
    std::string graph_json;
    Names gaps;
    uint64_t query_count;
  };
  // The last row separates two sources of truth: moduleCount is 0 while one module is listed. The
  // emptyModuleGraph gap follows the stated count, whereas the number of queries follows the list,
  // giving 1. That module is source-only, yet partialModuleCoverage is not reported beside
  // emptyModuleGraph. The row also shows that an unknown key such as "extra" is skipped, that keys
  // may come in another order, and that schemaVersion "9" is accepted.
  const Case cases[] = {
      {"empty input",
       json_of(summarize_zavel_resolver_module_graph_index(
           input_of(R"({"version":"v","sources":[],"styles":[],"typeFacts":[]})"))),
       {"emptyModuleGraph"},
       0},
      {"a source-only module and an unexplained type fact",
       json_of(summarize_zavel_resolver_module_graph_index(input_of(WORKSPACE))),
       {"partialModuleCoverage", "unresolvedTypeFactEdges"},
       4},
      {"a read-back graph whose count disagrees with its modules",
       R"({"schemaVersion":"9","product":"p","inputVersion":"v","moduleCount":0,)"
       R"("sourceExpressionEdgeCount":0,"typeFactEdgeCount":0,"selectorCount":0,)"
       R"("unresolvedTypeFactCount":0,"unresolvedTypeFactExpressionIds":[],"extra":{"a":[1]},)"
       R"("modules":[{"styleFilePath":"a.css","sourceExpressionIds":[],"sourceExpressionKinds":[],)"
       R"("typeFactExpressionIds":[],"selectorNames":[],"canonicalSelectorNames":[],)"
       R"("hasSourceInput":true,"hasStyleInput":false,"hasTypeFactInput":false}]})",
       {"emptyModuleGraph"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto graph = read_zavel_resolver_module_graph_summary(c.graph_json);
    ASSERT_TRUE(graph.has_value()) << graph.error();
    const auto boundary = summarize_zavel_resolver_runtime_query_boundary(*graph);
    EXPECT_EQ(boundary.blocking_gaps, c.gaps);
    EXPECT_EQ(boundary.module_query_count, c.query_count);
    // The boundary names the product of the graph it was given, so the last row must report "p"
    // and not the product the index builder writes.
    EXPECT_EQ(boundary.input_product, graph->product);
  }
}

// The three per-status counts need not add up to the number of modules. In WORKSPACE b is ready,
// missing is source-only and c is style-only, while a is partial and appears in none of them, so 1
// + 1 + 1 stands beside a moduleQueryCount of 4.
TEST(RuntimeQueryBoundary, WritesCountsCapabilitiesAndQueries) {
  const auto graph = summarize_zavel_resolver_module_graph_index(input_of(WORKSPACE));
  const std::string json = json_of(summarize_zavel_resolver_runtime_query_boundary(graph));
  // Cutting at the moduleQueries key compares the whole header exactly and leaves the long query
  // list to a single spot check below.
  EXPECT_EQ(json.substr(0, json.find("\"moduleQueries\"")),
            R"({"schemaVersion":"0","product":"zavel-resolver.runtime-query-boundary",)"
            R"("inputProduct":"zavel-resolver.module-graph-index","inputVersion":"v3",)"
            R"("moduleQueryCount":4,"fullyResolvableModuleCount":1,"sourceOnlyModuleCount":1,)"
            R"("styleOnlyModuleCount":1,"unresolvedTypeFactCount":1,"runtimeCapabilities":[)"
            R"("moduleLookupByStylePath","sourceExpressionEdgeLookup","typeFactEdgeLookup",)"
            R"("selectorNameLookup"],"blockingGaps":["partialModuleCoverage",)"
            R"("unresolvedTypeFactEdges"],)");
  // The source-only module can check type facts but can neither resolve expressions nor query
  // selectors. The search string includes the closing brace after status, so a field added at the
  // end of a query would make it fail.
  EXPECT_NE(json.find(R"({"styleFilePath":"missing.module.css","sourceExpressionIds":["e3"],)"
                      R"("typeFactExpressionIds":["e3"],"selectorNames":[],)"
                      R"("canonicalSelectorNames":[],"canResolveSourceExpressions":false,)"
                      R"("canCheckTypeFactEdges":true,"canQuerySelectorNames":false,)"
                      R"("status":"sourceOnly"})"),
            std::string::npos);
}

TEST(ModuleGraphReader, ReadsBackWhatWasWritten) {
  const auto graph = summarize_zavel_resolver_module_graph_index(input_of(WORKSPACE));
  EXPECT_EQ(read_zavel_resolver_module_graph_summary(json_of(graph)), graph);
  // Module 1 is b.module.css, the one whose lists are all filled, so a list the reader dropped
  // would show up here.
  EXPECT_EQ(read_zavel_resolver_module_graph_module(json_of(graph.modules[1])), graph.modules[1]);
}

// An error starts with the path to the faulty value, then a colon, and at the top level there is
// no path. The column is that of the last character read: for "[]" it is 2, the closing bracket,
// and for the negative moduleCount it is 70, the final digit of -1.
TEST(ModuleGraphReader, RefusesWrongShapesNamingTheRecord) {
  // Default records give valid JSON with the real key order. Rows below cut it just before one key
  // and append a malformed remainder, so the fields in front are sound and the planted fault is
  // the first one met. Their expected columns depend on the length of that prefix and shift when
  // an earlier key is added or renamed.
  const std::string module_json = json_of(ZavelResolverModuleGraphModuleV0{});
  const std::string summary_json = json_of(ZavelResolverModuleGraphSummaryV0{});
  struct Case {
    std::string json;
    bool is_summary;
    std::string error;
  };
  // The reader enters 127 nested arrays and refuses the 128th. The path therefore holds 127
  // indexes and the column is 128, however many brackets follow. The nesting error wins over the
  // wrong top-level type, since the array's contents are read before its type is reported.
  std::string deep_path;
  for (int i = 0; i < 127; ++i) deep_path += "[0]";
  const Case cases[] = {
      {"[]", true,
       "invalid type: array, expected struct ZavelResolverModuleGraphSummaryV0 at line 1 column 2"},
      {"\"x\"", false,
       "invalid type: string \"x\", expected struct ZavelResolverModuleGraphModuleV0 at line 1 "
       "column 3"},
      {"{}", true, "missing field `schemaVersion` at line 1 column 2"},
      {R"({"schemaVersion":"0","product":"p","inputVersion":"v","moduleCount":-1})", true,
       "moduleCount: invalid value: integer `-1`, expected u64 at line 1 column 70"},
      {summary_json.substr(0, summary_json.find("\"modules\"")) +
           R"("modules":[7],"unresolvedTypeFactExpressionIds":[]})",
       true,
       "modules[0]: invalid type: integer `7`, expected struct ZavelResolverModuleGraphModuleV0 at "
       "line 1 column 211"},
      {summary_json.substr(0, summary_json.find("\"modules\"")) +
           R"("modules":{},"unresolvedTypeFactExpressionIds":[]})",
       true, "modules: invalid type: object, expected a sequence at line 1 column 211"},
      {module_json.substr(0, module_json.find("\"hasSourceInput\"")) +
           R"("hasSourceInput":"yes","hasStyleInput":true,"hasTypeFactInput":true})",
       false,
       "hasSourceInput: invalid type: string \"yes\", expected a boolean at line 1 column 168"},
      {R"({"styleFilePath":"a","sourceExpressionIds":[null]})", false,
       "sourceExpressionIds[0]: invalid type: null, expected a string at line 1 column 48"},
      {std::string(500, '['), true, deep_path + ": recursion limit exceeded at line 1 column 128"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // The error is taken without asking whether the read succeeded, so a row may only hold JSON
    // that its reader refuses.
    const auto error = c.is_summary ? read_zavel_resolver_module_graph_summary(c.json).error()
                                    : read_zavel_resolver_module_graph_module(c.json).error();
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
