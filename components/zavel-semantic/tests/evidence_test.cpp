/*
 * Fills parser and semantic fact records by hand, turns them into the promotion evidence summary
 * and checks its items, blocking gaps and next priorities. No source text is parsed, so each count
 * can be traced to a field set in the test. The second form of the summary also takes engine input
 * and producers, and must replace five items without moving any of them. The last test pins the
 * JSON form.
 */
#include "zavel-semantic/src/evidence.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-resolver/src/engine_input.hpp"
#include "zavel-resolver/tests/fixed_producers.hpp"
#include "zavel-semantic/src/parser_contract_facts.hpp"
#include "zavel-semantic/src/semantic_boundary_facts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zavel_semantic::evidence;
using zavel_resolver::engine_input::testing::FixedProducers;
using zavel_semantic::StyleSemanticFactsV0;
using zavel_semantic::parser_contract_facts::ParserBoundarySyntaxFactsV0;
using Status = zavel_semantic::source_evidence::EvidenceStatusV0;
using Names = std::vector<std::string>;

// The item named `evidence`; fails the test when there is none.
SemanticPromotionEvidenceItemV0 item_named(const SemanticPromotionEvidenceSummaryV0& summary,
                                           std::string_view evidence) {
  // Takes the first match. Uniqueness of names is not checked here but by comparing
  // `evidence_names` with `ITEM_ORDER`.
  for (const auto& item : summary.items) {
    if (item.evidence == evidence) return item;
  }
  // The fatal ASSERT macros return without a value and cannot be used in a function that returns
  // one. This failure lets execution continue, so a default item is returned and the caller's
  // comparisons run on it.
  ADD_FAILURE() << "no item " << evidence;
  return {};
}

Names evidence_names(const SemanticPromotionEvidenceSummaryV0& summary) {
  Names names;
  for (const auto& item : summary.items) names.push_back(item.evidence);
  return names;
}

// Both forms of the summary are compared with this one list, so an item that is added or moved has
// to change in both of them.
const Names ITEM_ORDER = {
    "selectorCanonicalId",    "sourceSpan",      "bindingOrigin",        "styleModuleEdge",
    "valueDomainExplanation", "designTokenSeed", "rewriteSafetyBlocker", "referenceSiteIdentity",
    "certaintyReason"};

// Counts are sums of list sizes, not of distinct names. The design-token seed is 2 declarations
// plus 1 reference, 3 in all. The rewrite blockers are 1 nested unsafe name, 1 selector with
// unresolved variables and 2 with unresolved mixins, 4 in all, with "a" counted twice.
TEST(PromotionEvidence, ItemsReadTheFileFacts) {
  ParserBoundarySyntaxFactsV0 parser;
  parser.lossless_cst.token_count = 42;
  // Only the node flag is cleared; the token flag keeps its default of true. One false flag is
  // enough to turn `sourceSpan` into a gap, although 42 tokens were observed.
  parser.lossless_cst.all_node_spans_within_source = false;
  // Two default edges will do, since the item reads only how many there are.
  parser.sass.module_use_edges.resize(2);
  parser.values.ref_names = {"v"};
  parser.custom_properties.decl_names = {"--a", "--b"};
  parser.custom_properties.ref_names = {"--a"};
  StyleSemanticFactsV0 semantic;
  semantic.selector_identity.canonical_names = {"a", "b", "c"};
  semantic.selector_identity.nested_unsafe_names = {"c"};
  semantic.sass.selectors_with_unresolved_variable_refs_names = {"a"};
  semantic.sass.selectors_with_unresolved_mixin_includes_names = {"a", "b"};

  struct Row {
    std::string_view evidence;
    Status status;
    uint64_t observed;
    std::string_view reason;
  };
  const Row rows[] = {
      {"selectorCanonicalId", Status::Ready, 3, "3 canonical selector ids are exposed"},
      {"sourceSpan", Status::Gap, 42, "token spans valid=true node spans valid=false"},
      {"bindingOrigin", Status::Partial, 0,
       "0 Sass selector symbol facts are exposed; cross-file origin still needs source bridge "
       "evidence"},
      {"styleModuleEdge", Status::Ready, 2, "2 Sass module use edges are exposed"},
      {"valueDomainExplanation", Status::Partial, 1,
       "1 value refs are exposed; source-side expression-domain explanation remains external"},
      {"designTokenSeed", Status::Ready, 3,
       "2 CSS custom property declarations and 1 var() references are exposed"},
      {"rewriteSafetyBlocker", Status::Partial, 4, "4 selector or Sass blockers are exposed"},
      {"referenceSiteIdentity", Status::Gap, 0,
       "reference sites are produced outside this parser-backed semantic boundary"},
      {"certaintyReason", Status::Gap, 0,
       "source-side certainty reasons are not yet carried into zavel-semantic"},
  };
  const auto summary = summarize_semantic_promotion_evidence(parser, semantic);
  EXPECT_EQ(evidence_names(summary), ITEM_ORDER);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.evidence);
    const auto item = item_named(summary, row.evidence);
    EXPECT_EQ(item.status, row.status);
    EXPECT_EQ(item.observed_count, row.observed);
    EXPECT_EQ(item.reason, row.reason);
  }
  // A gap status alone does not put an item in this list: `sourceSpan` is a gap in this test and
  // is absent. The priorities repeat the two blocking gaps and then add `bindingOrigin`, which is
  // only partial.
  EXPECT_EQ(summary.blocking_gaps, (Names{"referenceSiteIdentity", "certaintyReason"}));
  EXPECT_EQ(summary.next_priorities,
            (Names{"referenceSiteIdentity", "certaintyReason", "bindingOrigin"}));
}

// Zero means something different for each item. No canonical names is a gap, no module edges or
// tokens leaves the item partial, and no rewrite blockers is ready, because nothing stands in the
// way. Spans are ready because both validity flags default to true.
TEST(PromotionEvidence, EmptyFileLeavesSeedsPartialAndBlockersReady) {
  const auto summary = summarize_semantic_promotion_evidence({}, {});
  struct Row {
    std::string_view evidence;
    Status status;
  };
  // `Row` is spelled out in each element because a range-for over a braced list needs elements of
  // one known type to deduce it from.
  for (const Row& row :
       {Row{"selectorCanonicalId", Status::Gap}, Row{"sourceSpan", Status::Ready},
        Row{"styleModuleEdge", Status::Partial}, Row{"designTokenSeed", Status::Partial},
        Row{"rewriteSafetyBlocker", Status::Ready}}) {
    SCOPED_TRACE(row.evidence);
    EXPECT_EQ(item_named(summary, row.evidence).status, row.status);
  }
}

// Run once with input that has only a version and once with one fact of each kind. Empty input
// turns all five replaced items into blocking gaps, including those the parser-only form would
// report as partial.
TEST(PromotionEvidence, SourceInputReplacesFiveItemsInPlace) {
  StyleSemanticFactsV0 semantic;
  semantic.selector_identity.canonical_names = {"a"};
  const auto empty = summarize_semantic_promotion_evidence_with_source_input(
      {}, semantic, {.version = "v"}, FixedProducers{});
  EXPECT_EQ(evidence_names(empty), ITEM_ORDER);
  EXPECT_EQ(empty.blocking_gaps,
            (Names{"bindingOrigin", "styleModuleEdge", "valueDomainExplanation",
                   "referenceSiteIdentity", "certaintyReason"}));
  // The same five names as the blocking gaps, in another order: the gaps follow the item order,
  // while the priorities start with reference identity and certainty.
  EXPECT_EQ(empty.next_priorities,
            (Names{"referenceSiteIdentity", "certaintyReason", "bindingOrigin", "styleModuleEdge",
                   "valueDomainExplanation"}));
  EXPECT_EQ(item_named(empty, "bindingOrigin"),
            (SemanticPromotionEvidenceItemV0{
                .evidence = "bindingOrigin",
                .status = Status::Gap,
                .provider = "EngineInputV2.class-expressions",
                .observed_count = 0,
                .reason = "0 source class expressions expose binding origins"}));

  FixedProducers producers;
  // One selector with two sites, the second left at its defaults. Both count, so
  // `referenceSiteIdentity` observes 2.
  producers.selector_usage = {{.payload = {.all_sites = {{.expansion = "direct"}, {}}}}};
  // This single entry feeds two items, the value-domain explanation and the certainty reason, each
  // with a count of 1.
  producers.expression_semantics = {{.payload = {.selector_certainty = "possible"}}};
  zavel_resolver::engine_input::EngineInputV2 input{.version = "v"};
  // One class expression that names a style module also feeds two items: it counts as a binding
  // origin and as a linked source-to-style edge.
  input.sources = {{.class_expressions = {{.id = "1", .kind = "k", .scss_module_path = "a.css"}}}};
  const auto fed =
      summarize_semantic_promotion_evidence_with_source_input({}, semantic, input, producers);
  struct Row {
    std::string_view evidence;
    Status status;
    std::string_view provider;
    uint64_t observed;
    std::string_view reason;
  };
  const Row rows[] = {
      {"bindingOrigin", Status::Partial, "EngineInputV2.class-expressions", 1,
       "1 source class expressions expose binding origins"},
      {"styleModuleEdge", Status::Partial, "EngineInputV2.source-style-edges", 1,
       "1 source-to-style module edges are linked"},
      {"valueDomainExplanation", Status::Partial, "EngineInputV2.expression-semantics", 1,
       "1 source expressions expose value-domain explanations"},
      {"referenceSiteIdentity", Status::Ready, "EngineInputV2.selector-usage", 2,
       "2 selector reference sites are identity-preserving"},
      {"certaintyReason", Status::Ready, "EngineInputV2.expression-semantics", 1,
       "1 source expressions expose selector certainty reasons"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.evidence);
    const auto item = item_named(fed, row.evidence);
    EXPECT_EQ(item.status, row.status);
    EXPECT_EQ(item.provider, row.provider);
    EXPECT_EQ(item.observed_count, row.observed);
    EXPECT_EQ(item.reason, row.reason);
  }
  EXPECT_EQ(fed.blocking_gaps, Names{});
  // Three items are still partial, yet nothing is listed. With source input a partial
  // `bindingOrigin` is no longer a priority, unlike in the parser-only form.
  EXPECT_EQ(fed.next_priorities, Names{});
}

TEST(PromotionEvidence, WritesKeysInRecordOrder) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  SemanticPromotionEvidenceSummaryV0 summary = summarize_semantic_promotion_evidence({}, {});
  // Cut to the first item to keep the expected text short. The gaps and priorities were computed
  // before the cut, so they still name items that are gone from the list.
  summary.items.resize(1);
  write_json(writer, summary);
  EXPECT_EQ(writer.text(),
            R"({"schemaVersion":"0","product":"zavel-semantic.promotion-evidence","items":[)"
            R"({"evidence":"selectorCanonicalId","status":"gap",)"
            R"("provider":"StyleSelectorIdentityFactsV0.canonicalNames","observedCount":0,)"
            R"("reason":"0 canonical selector ids are exposed"}],)"
            R"("blockingGaps":["referenceSiteIdentity","certaintyReason"],)"
            R"("nextPriorities":["referenceSiteIdentity","certaintyReason","bindingOrigin"]})");
}

}  // namespace
