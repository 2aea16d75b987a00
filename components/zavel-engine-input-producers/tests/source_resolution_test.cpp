#include "zavel-engine-input-producers/src/source_resolution.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace source_resolution_test {

using namespace engine_input_producers;
using namespace engine_input_producers::source_resolution;
using Texts = std::vector<std::string>;

template <class Record> std::string compact(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

ClassExpressionInputV2 expression(std::string id, std::string kind, std::string style_path) {
  return {.id = std::move(id), .kind = std::move(kind), .scss_module_path = std::move(style_path)};
}

EngineInputV2 input_of(std::vector<std::vector<ClassExpressionInputV2>> sources) {
  EngineInputV2 input{.version = "v7"};
  for (auto& expressions : sources) {
    input.sources.push_back({.document = {.class_expressions = std::move(expressions)}});
  }
  return input;
}

TEST(SourceResolutionPlan, CountsTheClassExpressionsOfEverySource) {
  ClassExpressionInputV2 access = expression("e2", "styleAccess", "b.module.css");
  access.access_path = Texts{"a", "b", "c"};
  ClassExpressionInputV2 bound = expression("e4", "symbolRef", "a.module.css");
  bound.root_binding_decl_id = "";
  struct Case {
    std::string_view name;
    EngineInputV2 input;
    std::string_view json;
  };
  const Case cases[] = {
      {"no sources", input_of({}),
       R"({"schemaVersion":"0","inputVersion":"v7","plannedExpressionIds":[],)"
       R"("expressionKindCounts":{},"distinctStyleFilePaths":[],"symbolRefWithBindingCount":0,)"
       R"("styleAccessCount":0,"styleAccessPathDepthSum":0})"},
      {"an access without a path counts, with no depth",
       input_of({{expression("e1", "styleAccess", "a.module.css")}}),
       R"({"schemaVersion":"0","inputVersion":"v7","plannedExpressionIds":["e1"],)"
       R"("expressionKindCounts":{"styleAccess":1},"distinctStyleFilePaths":["a.module.css"],)"
       R"("symbolRefWithBindingCount":0,"styleAccessCount":1,"styleAccessPathDepthSum":0})"},
      // Ids keep input order and repeats; kinds and paths come out in byte
      // order; a kind differing in case is a kind of its own and nothing else.
      {"every kind of expression, over two sources",
       input_of({{expression("e3", "symbolRef", "b.module.css"), access},
                 {expression("e1", "StyleAccess", "B.module.css"), bound,
                  expression("e3", "literal", "a.module.css")}}),
       R"({"schemaVersion":"0","inputVersion":"v7","plannedExpressionIds":)"
       R"(["e3","e2","e1","e4","e3"],)"
       R"("expressionKindCounts":{"StyleAccess":1,"literal":1,"styleAccess":1,"symbolRef":2},)"
       R"("distinctStyleFilePaths":["B.module.css","a.module.css","b.module.css"],)"
       R"("symbolRefWithBindingCount":1,"styleAccessCount":1,"styleAccessPathDepthSum":3})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compact(summarize_source_resolution_plan_input(c.input)), c.json);
  }
}

TEST(SourceResolutionRecords, WriteTheCandidateFlatAndItsPayloadNested) {
  // Every optional key absent; the facts' details, kept in the base, too.
  SourceResolutionEvaluatorCandidatePayloadV0 payload{};
  payload.expression_id = "e1";
  payload.style_file_path = "a.module.css";
  payload.selector_certainty = "possible";
  payload.selector_certainty_shape_kind = "unknown";
  payload.selector_certainty_shape_label = "unknown";
  payload.value_certainty_shape_kind = "unknown";
  payload.value_certainty_shape_label = "unknown";
  const std::string_view payload_json =
      R"({"expressionId":"e1","styleFilePath":"a.module.css","selectorNames":[],)"
      R"("selectorCertainty":"possible","selectorCertaintyShapeKind":"unknown",)"
      R"("selectorCertaintyShapeLabel":"unknown","valueCertaintyShapeKind":"unknown",)"
      R"("valueCertaintyShapeLabel":"unknown"})";
  EXPECT_EQ(compact(payload), payload_json);
  EXPECT_EQ(compact(SourceResolutionCandidateV0{payload, "e1"}),
            R"({"queryId":"e1",)" + std::string(payload_json.substr(1)));
  EXPECT_EQ(compact(SourceResolutionEvaluatorCandidateV0{
                .file_path = "src/a.tsx", .query_id = "e1", .payload = payload}),
            R"({"kind":"source-expression-resolution","filePath":"src/a.tsx","queryId":"e1",)"
            R"("payload":)" +
                std::string(payload_json) + "}");
}

TEST(SourceResolutionRecords, NestTheBundleAndTheEvaluatorCandidatesWithTheirOwnHeads) {
  const SourceResolutionCanonicalProducerSignalV0 signal{
      .input_version = "v7",
      .canonical_bundle = {.input_version = "v7"},
      .evaluator_candidates = {.input_version = "v7"}};
  EXPECT_EQ(compact(signal),
            R"({"schemaVersion":"0","inputVersion":"v7","canonicalBundle":)"
            R"({"schemaVersion":"0","inputVersion":"v7","queryFragments":[],"fragments":[],)"
            R"("matchFragments":[],"candidates":[]},)"
            R"("evaluatorCandidates":{"schemaVersion":"0","inputVersion":"v7","results":[]}})");
}

}  // namespace source_resolution_test
