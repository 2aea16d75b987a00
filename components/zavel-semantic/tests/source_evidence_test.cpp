/*
 * Checks the five sections of summarize_source_input_evidence and their JSON. Binding origins and
 * style module edges are driven by the engine input, written here as JSON text; reference sites,
 * certainty reasons and value domains are driven by the rows that FixedProducers hands back, so
 * their tests pass an empty input. A section with no data is a gap and is named in blocking_gaps.
 * One that has data but lacks the evidence it looks for is partial, and a partial section is not a
 * blocking gap.
 */
#include "zavel-semantic/src/source_evidence.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-resolver/src/engine_input.hpp"
#include "zavel-resolver/tests/fixed_producers.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zavel_semantic::source_evidence;
namespace engine_input = zavel_resolver::engine_input;
using engine_input::testing::FixedProducers;
using Names = std::vector<std::string>;

// A failed read is reported with the reader's message and a default input is returned, so the
// caller carries on; a fatal ASSERT cannot be used in a function that returns a value. error() is
// evaluated just when the check fails, so it is not called on a successful read.
engine_input::EngineInputV2 input_of(std::string_view json) {
  auto input = engine_input::read_engine_input(json);
  EXPECT_TRUE(input.has_value()) << input.error();
  return input.value_or(engine_input::EngineInputV2{});
}

// The compact layout leaves out whitespace, so the result can be compared with one joined literal.
std::string json_of(const SourceInputPromotionEvidenceSummaryV0& summary) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, summary);
  return writer.take_text();
}

// Path and query id are fixed because the tests that use these rows look at the payload alone. The
// payload is taken by value and moved into the row.
engine_input::ExpressionSemanticsEvaluatorCandidateV0
expression_row(engine_input::ExpressionSemanticsEvaluatorCandidatePayloadV0 payload) {
  return {.file_path = "a.tsx", .query_id = "q", .payload = std::move(payload)};
}

TEST(SourceInputEvidence, EmptyInputIsAGapInEverySection) {
  const auto summary =
      summarize_source_input_evidence(input_of(R"({"version":"v9","sources":[],"styles":[],
      "typeFacts":[]})"),
                                      FixedProducers{});
  // The names are the JSON keys of the sections, in the order in which the sections are written.
  EXPECT_EQ(summary.blocking_gaps,
            (Names{"referenceSiteIdentity", "certaintyReason", "bindingOrigin", "styleModuleEdge",
                   "valueDomainExplanation"}));
  // A gap section is still written in full, with zeros and empty objects in place of missing data.
  // The input's version string passes through unchanged as inputVersion.
  EXPECT_EQ(
      json_of(summary),
      R"({"schemaVersion":"0","product":"zavel-semantic.source-input-evidence","inputVersion":"v9",)"
      R"("referenceSiteIdentity":{"status":"gap","selectorCount":0,"referenceSiteCount":0,)"
      R"("directReferenceSiteCount":0,"expandedReferenceSiteCount":0,)"
      R"("styleDependencyReferenceSiteCount":0,"editableDirectSiteCount":0,"referenceKindCounts":{}},)"
      R"("certaintyReason":{"status":"gap","expressionCount":0,"exactCount":0,"inferredCount":0,)"
      R"("possibleCount":0,"missingReasonCount":0,"reasonCounts":{},"shapeKindCounts":{},)"
      R"("shapeLabelCounts":{}},)"
      R"("bindingOrigin":{"status":"gap","expressionCount":0,"directClassNameCount":0,)"
      R"("rootBindingCount":0,"accessPathCount":0,"accessPathSegmentCount":0,"expressionKindCounts":{}},)"
      R"("styleModuleEdge":{"status":"gap","sourceStyleEdgeCount":0,"distinctStyleModuleCount":0,)"
      R"("missingStyleDocumentEdgeCount":0,"composedEdgeCount":0,"importedComposedEdgeCount":0,)"
      R"("globalComposedEdgeCount":0},)"
      R"("valueDomainExplanation":{"status":"gap","expressionCount":0,"exactExpressionCount":0,)"
      R"("finiteValueExpressionCount":0,"constrainedExpressionCount":0,"unknownExpressionCount":0,)"
      R"("finiteValueCount":0,"derivationCount":0,"derivationStepCount":0,"valueDomainKindCounts":{},)"
      R"("constraintKindCounts":{},"derivationProductCounts":{},"derivationReducedKindCounts":{},)"
      R"("derivationOperationCounts":{}},)"
      R"("blockingGaps":["referenceSiteIdentity","certaintyReason","bindingOrigin","styleModuleEdge",)"
      R"("valueDomainExplanation"],"nextPriorities":[]})");
}

TEST(SourceInputEvidence, ComposesEntriesCountAsGlobalBeforeImported) {
  struct Case {
    std::string_view entry;
    uint64_t imported;
    uint64_t global;
  };
  // fromGlobal counts when it is the boolean true, and it then wins over from: the first row has
  // both and adds to global alone. Values of another JSON type are passed over without an error,
  // so "true" as a string and 7 add to neither count. A bare string such as "a b" is one composed
  // edge, not two, and is neither imported nor global.
  const Case cases[] = {
      {R"({"fromGlobal":true,"from":"x.css"})", 0, 1},  {R"({"fromGlobal":false})", 0, 0},
      {R"({"fromGlobal":false,"from":"x.css"})", 1, 0}, {R"({"fromGlobal":"true","from":7})", 0, 0},
      {R"({"from":"x.css","classNames":["a"]})", 1, 0}, {R"("a b")", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // The entry is spliced in as raw JSON so that a row can hold an object or a bare string. The
    // tail closes the arrays and objects opened before it.
    const std::string json =
        R"({"version":"v","sources":[],"typeFacts":[],"styles":[{"filePath":"a.css",)"
        R"("document":{"selectors":[{"name":"a","composes":[)" +
        std::string(c.entry) + "]}]}}]}";
    const auto edges =
        summarize_source_input_evidence(input_of(json), FixedProducers{}).style_module_edge;
    EXPECT_EQ(edges.composed_edge_count, 1u);
    EXPECT_EQ(edges.imported_composed_edge_count, c.imported);
    EXPECT_EQ(edges.global_composed_edge_count, c.global);
  }
}

TEST(SourceInputEvidence, StyleModuleEdgesMissingTheirStyleArePartial) {
  // Module paths are compared as text, without normalising: "./a.module.css" is a second distinct
  // module and matches no style, so it is the one missing edge among three and makes the section
  // partial.
  const auto summary = summarize_source_input_evidence(input_of(R"({"version":"v","typeFacts":[],
        "styles":[{"filePath":"a.module.css","document":{"selectors":[]}}],
        "sources":[{"document":{"classExpressions":[
          {"id":"1","kind":"styleAccess","scssModulePath":"a.module.css","className":"x"},
          {"id":"2","kind":"styleAccess","scssModulePath":"./a.module.css"},
          {"id":"3","kind":"symbolRef","scssModulePath":"a.module.css","accessPath":["s","x","y"]}
        ]}}]})"),
                                                       FixedProducers{});
  const auto& edges = summary.style_module_edge;
  EXPECT_EQ(edges.status, EvidenceStatusV0::Partial);
  EXPECT_EQ(edges.source_style_edge_count, 3u);
  EXPECT_EQ(edges.distinct_style_module_count, 2u);
  EXPECT_EQ(edges.missing_style_document_edge_count, 1u);
  const auto& origins = summary.binding_origin;
  // An expression without an origin does not lower the status: the second one has neither
  // className nor accessPath, and the section is still ready.
  EXPECT_EQ(origins.status, EvidenceStatusV0::Ready);
  EXPECT_EQ(origins.direct_class_name_count, 1u);
  // Segments are counted, not paths: the single path s, x, y gives 3.
  EXPECT_EQ(origins.access_path_segment_count, 3u);
  EXPECT_EQ(origins.expression_kind_counts, (CountsV0{{"styleAccess", 2}, {"symbolRef", 1}}));
  // Just the three sections fed by the producers, which have no rows here, are gaps; the partial
  // edge section is not listed.
  EXPECT_EQ(summary.blocking_gaps,
            (Names{"referenceSiteIdentity", "certaintyReason", "valueDomainExplanation"}));
}

TEST(SourceInputEvidence, BindingOriginWithoutAnyOriginIsPartial) {
  // A null className is treated as absent, so the expression exists but shows no origin. That
  // makes the section partial, where an input without expressions makes it a gap.
  const auto origins =
      summarize_source_input_evidence(
          input_of(R"({"version":"v","typeFacts":[],"styles":[],"sources":[{"document":
            {"classExpressions":[{"id":"1","kind":"k","scssModulePath":"a.css",
             "className":null}]}}]})"),
          FixedProducers{})
          .binding_origin;
  EXPECT_EQ(origins.status, EvidenceStatusV0::Partial);
  EXPECT_EQ(origins.direct_class_name_count, 0u);
}

TEST(SourceInputEvidence, ReferenceSitesSplitByExpansionAndKind) {
  using Site = engine_input::SelectorUsageReferenceSiteV0;
  FixedProducers producers;
  // Expansion and reference kind are counted independently. The exact text "direct" makes a direct
  // site, so "Direct", "composes" and "bem" are the three expanded ones, and 1 + 3 gives the 4
  // sites. The two styleDependency sites count whatever their expansion.
  producers.selector_usage = {
      {.file_path = "a.css",
       .query_id = "s1",
       .payload = {.all_sites = {{.expansion = "direct", .reference_kind = "source"},
                                 {.expansion = "Direct", .reference_kind = "styleDependency"}},
                   .editable_direct_sites = {Site{}}}},
      {.file_path = "a.css",
       .query_id = "s2",
       .payload = {.all_sites = {{.expansion = "composes", .reference_kind = "styleDependency"},
                                 {.expansion = "bem", .reference_kind = "source"}}}},
  };
  // The input is empty, so the counts come from the producer rows alone.
  const auto sites = summarize_source_input_evidence({}, producers).reference_site_identity;
  EXPECT_EQ(sites, (ReferenceSiteIdentityEvidenceV0{
                       .status = EvidenceStatusV0::Ready,
                       .selector_count = 2,
                       .reference_site_count = 4,
                       .direct_reference_site_count = 1,
                       .expanded_reference_site_count = 3,
                       .style_dependency_reference_site_count = 2,
                       .editable_direct_site_count = 1,
                       .reference_kind_counts = {{"source", 2}, {"styleDependency", 2}},
                   }));
}

TEST(SourceInputEvidence, CertaintyReasonFollowsCertaintyAndSelectors) {
  struct Case {
    std::string certainty;
    Names selectors;
    std::optional<std::string> constraint;
    std::optional<std::string> reason;  // none: a missing reason
  };
  // The certainty text decides first; then the number of selectors matters for exact and possible,
  // and the constraint kind for inferred. For exact, one selector has a reason of its own, while
  // none and two share the other. For inferred, prefixSuffix and composite give the constrained
  // reason, and no kind or regex gives the finite one. The match is case-sensitive, so "Exact" has
  // no reason.
  const Case cases[] = {
      {"exact", {"a"}, std::nullopt, "single selector matched"},
      {"exact", {"a", "b"}, std::nullopt, "selector set exactly matched the proven value domain"},
      {"exact", {}, std::nullopt, "selector set exactly matched the proven value domain"},
      {"inferred",
       {"a"},
       "prefixSuffix",
       "constrained runtime shape matched a bounded selector set"},
      {"inferred", {"a"}, "composite", "constrained runtime shape matched a bounded selector set"},
      {"inferred", {"a"}, std::nullopt, "finite candidate values matched a bounded selector set"},
      {"inferred", {"a"}, "regex", "finite candidate values matched a bounded selector set"},
      {"possible", {}, std::nullopt, "no selector could be proven for this value"},
      {"possible", {"a"}, std::nullopt, "analysis could not prove an exact selector set"},
      {"Exact", {"a"}, std::nullopt, std::nullopt},
      {"", {}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.certainty + " " + c.constraint.value_or("-"));
    FixedProducers producers;
    producers.expression_semantics = {expression_row({.selector_names = c.selectors,
                                                      .selector_certainty = c.certainty,
                                                      .selector_certainty_shape_kind = "k",
                                                      .selector_certainty_shape_label = "l",
                                                      .selector_constraint_kind = c.constraint})};
    const auto certainty = summarize_source_input_evidence({}, producers).certainty_reason;
    if (c.reason) {
      EXPECT_EQ(certainty.reason_counts, (CountsV0{{*c.reason, 1}}));
      EXPECT_EQ(certainty.status, EvidenceStatusV0::Ready);
    } else {
      // A missing reason adds no entry to the map, not even an empty key; it shows up in its own
      // count and makes the section partial.
      EXPECT_EQ(certainty.reason_counts, CountsV0{});
      EXPECT_EQ(certainty.missing_reason_count, 1u);
      EXPECT_EQ(certainty.status, EvidenceStatusV0::Partial);
    }
    // Shapes are counted whether or not a reason was found, so this check stands outside the
    // branches.
    EXPECT_EQ(certainty.shape_kind_counts, (CountsV0{{"k", 1}}));
  }
}

TEST(SourceInputEvidence, ValueDomainsCountKindsValuesAndDerivations) {
  using Payload = engine_input::ExpressionSemanticsEvaluatorCandidatePayloadV0;
  // Builds a row in which the derivation's product and reduced kind are fixed, so their counts
  // equal the number of rows, while the kind, values, constraint and operations vary.
  const auto row = [](std::string kind, std::optional<Names> values,
                      std::optional<std::string> constraint,
                      std::vector<std::optional<std::string>> operations) {
    Payload payload{.value_domain_kind = std::move(kind),
                    .finite_values = std::move(values),
                    .value_constraint_kind = std::move(constraint),
                    .value_domain_derivation = {.product = "reduced", .reduced_kind = "r"}};
    // The loop takes a non-const reference so that each string can be moved into its step. An
    // empty optional still makes a step, one without an operation.
    for (auto& operation : operations) {
      payload.value_domain_derivation.steps.push_back({.operation = std::move(operation)});
    }
    return expression_row(std::move(payload));
  };
  FixedProducers producers;
  // An expression is finite when it has at least one value: the empty list in the "none" row does
  // not count, so one expression and two values are expected. The steps are 2 + 1 = 3, but the one
  // without an operation is left out of derivation_operation_counts, which leaves join at 2. Kinds
  // are counted by their text, "mystery" included.
  producers.expression_semantics = {
      row("finiteSet", Names{"a", "b"}, std::nullopt, {"join", std::nullopt}),
      row("constrained", std::nullopt, "prefix", {"join"}),
      row("none", Names{}, std::nullopt, {}),
      row("mystery", std::nullopt, std::nullopt, {}),
  };
  const auto domains = summarize_source_input_evidence({}, producers).value_domain_explanation;
  EXPECT_EQ(domains, (ValueDomainExplanationEvidenceV0{
                         .status = EvidenceStatusV0::Ready,
                         .expression_count = 4,
                         .finite_value_expression_count = 1,
                         .constrained_expression_count = 1,
                         .unknown_expression_count = 1,
                         .finite_value_count = 2,
                         .derivation_count = 4,
                         .derivation_step_count = 3,
                         .value_domain_kind_counts =
                             {{"constrained", 1}, {"finiteSet", 1}, {"mystery", 1}, {"none", 1}},
                         .constraint_kind_counts = {{"prefix", 1}},
                         .derivation_product_counts = {{"reduced", 4}},
                         .derivation_reduced_kind_counts = {{"r", 4}},
                         .derivation_operation_counts = {{"join", 2}},
                     }));

  // This replaces the rows above. The one that is left has neither a finite value nor a
  // constraint, so the section has data but is partial.
  producers.expression_semantics = {row("top", std::nullopt, std::nullopt, {})};
  EXPECT_EQ(summarize_source_input_evidence({}, producers).value_domain_explanation.status,
            EvidenceStatusV0::Partial);
}

}  // namespace
