/*
 * Pins the contents and the JSON text of the two input summaries, one over queries and one over
 * type facts. Small builders fill a few input fields, each summary test runs a summarizer on a
 * literal input, and the result is compared either as a record or as compact JSON. The text
 * comparisons also fix the spelling and order of the keys and the form of empty collections, so a
 * change in any of these shows up here.
 */
#include "zavel-engine-input-producers/src/query_plan.hpp"
#include "zavel-engine-input-producers/src/type_facts.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace summaries_test {

using namespace engine_input_producers;

// Takes any record that has a `write_json` overload. The writer is local to the call, so the texts
// of two records never run together.
template <class Record> std::string compact(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

ClassExpressionInputV2 expression(std::string id) { return {.id = std::move(id)}; }

StyleSelectorV2 selector(std::string name, std::string view_kind,
                         std::optional<std::string> canonical_name) {
  return {.name = std::move(name),
          .view_kind = std::move(view_kind),
          .canonical_name = std::move(canonical_name)};
}

// The entries share the expression id "e", so what varies between them in a test is the file path
// and the facts.
TypeFactEntryV2Json type_fact(std::string file_path, StringTypeFactsV2Json facts) {
  return {.file_path = std::move(file_path), .expression_id = "e", .facts = std::move(facts)};
}

TEST(InputSummaries, SummarizeAnEmptyInput) {
  const EngineInputV2 input{.version = "v0"};
  // An input without entries still writes its keys: lists as `[]`, maps as `{}` and totals as 0.
  // The input version is carried over from the input, apart from the summary's own schema version.
  EXPECT_EQ(compact(query_plan::summarize_query_plan_input(input)),
            R"({"schemaVersion":"0","inputVersion":"v0","expressionSemanticsIds":[],)"
            R"("sourceExpressionResolutionIds":[],"selectorUsageIds":[],"totalQueryCount":0})");
  EXPECT_EQ(compact(type_facts::summarize_type_fact_input(input)),
            R"({"schemaVersion":"0","inputVersion":"v0","typeFactCount":0,"distinctFactFiles":0,)"
            R"("byKind":{},"constrainedKinds":{},"finiteValueCount":0})");
}

TEST(InputSummaries, ListsEveryQueryWithItsRepeats) {
  const EngineInputV2 input{
      .version = "v1",
      .sources = {{.document = {.class_expressions = {expression("e1"), expression("e2")}}},
                  {.document = {.class_expressions = {expression("e1")}}}},
      .styles = {{.document = {.selectors = {selector("a", "canonical", "a"),
                                             selector("a2", "canonical", "a"),
                                             selector("b", "alias", "b"),
                                             selector("c", "canonical", std::nullopt)}}},
                 {.document = {.selectors = {selector("d", "canonical", "d")}}}},
  };
  // `e1` is in two sources and stays twice, in source order. Selector `a2` adds its canonical name
  // `a`, which makes `a` appear twice; `b` is left out for its view kind and `c` for having no
  // canonical name. Each list holds three ids, so the total is 3 + 3 + 3 = 9.
  EXPECT_EQ(query_plan::summarize_query_plan_input(input),
            (QueryPlanSummaryV0{.input_version = "v1",
                                .expression_semantics_ids = {"e1", "e2", "e1"},
                                .source_expression_resolution_ids = {"e1", "e2", "e1"},
                                .selector_usage_ids = {"a", "a", "d"},
                                .total_query_count = 9}));
}

TEST(InputSummaries, CountsTypeFactsByKindInByteOrder) {
  const EngineInputV2 input{
      .version = "v1",
      .type_facts = {type_fact("b.tsx", {.kind = "top"}),
                     type_fact("a.tsx", {.kind = "exact", .values = std::vector<std::string>{"x"}}),
                     type_fact("b.tsx", {.kind = "constrained"}),
                     type_fact("b.tsx",
                               {.kind = "exact", .values = std::vector<std::string>{"y", "z"}}),
                     type_fact("c.tsx", {.kind = "constrained", .constraint_kind = "prefix"}),
                     type_fact("c.tsx", {.kind = "Top", .constraint_kind = "charInclusion"})},
  };
  // Kinds are counted as plain strings: "Top" and "top" stay apart, and byte order puts the
  // capital first. A constraint kind counts whatever the entry's kind, so `charInclusion` comes
  // from the "Top" entry, while the constrained entry without one adds nothing. The finite values
  // are summed over the entries, 1 + 2 = 3.
  EXPECT_EQ(compact(type_facts::summarize_type_fact_input(input)),
            R"({"schemaVersion":"0","inputVersion":"v1","typeFactCount":6,"distinctFactFiles":3,)"
            R"("byKind":{"Top":1,"constrained":2,"exact":2,"top":1},)"
            R"("constrainedKinds":{"charInclusion":1,"prefix":1},"finiteValueCount":3})");
}

TEST(InputSummaries, WritesConstraintDetailCountsInTheirOrder) {
  // Eleven different numbers, given by position, tie each JSON key to its member: swapping two
  // members or two keys changes the text.
  const ConstraintDetailCounts counts{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  EXPECT_EQ(compact(counts),
            R"({"prefixCount":1,"suffixCount":2,"minLenCount":3,"minLenSum":4,"maxLenCount":5,)"
            R"("maxLenSum":6,"charMustCount":7,"charMustLenSum":8,"charMayCount":9,)"
            R"("charMayLenSum":10,"mayIncludeOtherCharsCount":11})");
  json_writer::TextWriter pretty(json_writer::Layout::Pretty);
  // In the pretty layout an empty array stays on its line as `[]`, while a filled one puts its
  // element on a line of its own.
  write_json(pretty, QueryPlanSummaryV0{.input_version = "v", .selector_usage_ids = {"a"}});
  EXPECT_EQ(pretty.take_text(), R"({
  "schemaVersion": "0",
  "inputVersion": "v",
  "expressionSemanticsIds": [],
  "sourceExpressionResolutionIds": [],
  "selectorUsageIds": [
    "a"
  ],
  "totalQueryCount": 0
})");
}

}  // namespace summaries_test
