/*
 * Grades what is known about one style file into named evidence items, each with a status, a count
 * and a reason text built from that count. The base pass reads only parser and semantic facts and
 * fills in fixed gap lists. The source-input pass runs the base pass first, overwrites five items
 * by name in their places, and then rebuilds both lists from the new state. The item names are the
 * only link between the passes, so a name changed in one must be changed in the other. No state is
 * shared between calls.
 */
#include "zavel-semantic/src/evidence.hpp"

#include "zavel-semantic/src/parser_contract_facts.hpp"
#include "zavel-semantic/src/semantic_boundary_facts.hpp"

#include <string>

namespace zavel_semantic::evidence {
namespace {

using source_evidence::EvidenceStatusV0;

// Spells the flag out for the reason text; std::to_string on a bool would give "1" or "0".
std::string flag_text(bool flag) { return flag ? "true" : "false"; }

// The caller picks the fallback because absence means different things: missing selector ids or
// invalid spans are a Gap, while missing module edges or custom properties leave the item Partial.
EvidenceStatusV0 ready_when(bool condition, EvidenceStatusV0 otherwise) {
  return condition ? EvidenceStatusV0::Ready : otherwise;
}

// Replaces the item named `evidence`, keeping its place.
void replace_item(std::vector<SemanticPromotionEvidenceItemV0>& items,
                  SemanticPromotionEvidenceItemV0 replacement) {
  // A name that matches no item leaves the list as it was. Nothing is appended, so a replacement
  // cannot change the number or order of the items.
  for (auto& item : items) {
    if (item.evidence == replacement.evidence) item = std::move(replacement);
  }
}

}  // namespace

// Statuses follow three patterns: some depend on a count or flag, some are fixed at Partial
// whatever the count, and the two source-side items are fixed at Gap with a count of 0 because
// these inputs cannot answer them.
SemanticPromotionEvidenceSummaryV0 summarize_semantic_promotion_evidence(
    const parser_contract_facts::ParserBoundarySyntaxFactsV0& parser_facts,
    const StyleSemanticFactsV0& semantic_facts) {
  const auto& identity = semantic_facts.selector_identity;
  const auto& sass = semantic_facts.sass;
  const auto& lossless = parser_facts.lossless_cst;
  const uint64_t canonical_count = identity.canonical_names.size();
  // One false flag is enough to turn "sourceSpan" into a Gap. The reason text prints both flags,
  // so it still shows which kind of span failed, and the observed count stays the token count
  // either way.
  const bool spans_valid =
      lossless.all_token_spans_within_source && lossless.all_node_spans_within_source;
  const uint64_t symbol_fact_count = sass.selector_symbol_facts.size();
  const uint64_t module_edge_count = parser_facts.sass.module_use_edges.size();
  const uint64_t value_ref_count = parser_facts.values.ref_names.size();
  const uint64_t custom_decl_count = parser_facts.custom_properties.decl_names.size();
  const uint64_t custom_ref_count = parser_facts.custom_properties.ref_names.size();
  // Adds list sizes without removing duplicates, so a selector found in two lists counts twice.
  // With 2 unresolved variable entries, 1 unresolved mixin entry and 1 unsafe nested name the
  // count is 4. Here zero is the good result: "rewriteSafetyBlocker" is Ready at 0 and Partial
  // from 1 up, the reverse of the other counted items.
  const uint64_t blocker_count = sass.selectors_with_unresolved_variable_refs_names.size() +
                                 sass.selectors_with_unresolved_mixin_includes_names.size() +
                                 identity.nested_unsafe_names.size();
  // The order of the items is part of the result. The two lists at the end are literals, not
  // derived from the statuses: with no canonical names "selectorCanonicalId" is a Gap, yet it does
  // not enter the blocking gaps of this pass. "bindingOrigin" is a priority although it is only
  // Partial.
  return {
      .items =
          {
              {.evidence = "selectorCanonicalId",
               .status = ready_when(canonical_count != 0, EvidenceStatusV0::Gap),
               .provider = "StyleSelectorIdentityFactsV0.canonicalNames",
               .observed_count = canonical_count,
               .reason = std::to_string(canonical_count) + " canonical selector ids are exposed"},
              {.evidence = "sourceSpan",
               .status = ready_when(spans_valid, EvidenceStatusV0::Gap),
               .provider = "ParserLosslessCstFactsV0",
               .observed_count = lossless.token_count,
               .reason = "token spans valid=" + flag_text(lossless.all_token_spans_within_source) +
                         " node spans valid=" + flag_text(lossless.all_node_spans_within_source)},
              {.evidence = "bindingOrigin",
               .status = EvidenceStatusV0::Partial,
               .provider = "StyleSassSemanticFactsV0.selectorSymbolFacts",
               .observed_count = symbol_fact_count,
               .reason = std::to_string(symbol_fact_count) +
                         " Sass selector symbol facts are exposed; cross-file origin still needs "
                         "source bridge evidence"},
              {.evidence = "styleModuleEdge",
               .status = ready_when(module_edge_count != 0, EvidenceStatusV0::Partial),
               .provider = "ParserSassSyntaxFactsV0.moduleUseEdges",
               .observed_count = module_edge_count,
               .reason = std::to_string(module_edge_count) + " Sass module use edges are exposed"},
              {.evidence = "valueDomainExplanation",
               .status = EvidenceStatusV0::Partial,
               .provider = "ParserIndexValueFactsV0",
               .observed_count = value_ref_count,
               .reason = std::to_string(value_ref_count) +
                         " value refs are exposed; source-side expression-domain explanation "
                         "remains external"},
              {.evidence = "designTokenSeed",
               .status =
                   ready_when(custom_decl_count + custom_ref_count != 0, EvidenceStatusV0::Partial),
               .provider = "ParserIndexCustomPropertyFactsV0",
               .observed_count = custom_decl_count + custom_ref_count,
               .reason = std::to_string(custom_decl_count) +
                         " CSS custom property declarations and " +
                         std::to_string(custom_ref_count) + " var() references are exposed"},
              {.evidence = "rewriteSafetyBlocker",
               .status = blocker_count != 0 ? EvidenceStatusV0::Partial : EvidenceStatusV0::Ready,
               .provider = "StyleSelectorIdentityFactsV0 + StyleSassSemanticFactsV0",
               .observed_count = blocker_count,
               .reason = std::to_string(blocker_count) + " selector or Sass blockers are exposed"},
              {.evidence = "referenceSiteIdentity",
               .status = EvidenceStatusV0::Gap,
               .provider = "EngineInputV2.selector-usage",
               .observed_count = 0,
               .reason = "reference sites are produced outside this parser-backed semantic "
                         "boundary"},
              {.evidence = "certaintyReason",
               .status = EvidenceStatusV0::Gap,
               .provider = "EngineInputV2.type-facts",
               .observed_count = 0,
               .reason = "source-side certainty reasons are not yet carried into zavel-semantic"},
          },
      .blocking_gaps = {"referenceSiteIdentity", "certaintyReason"},
      .next_priorities = {"referenceSiteIdentity", "certaintyReason", "bindingOrigin"},
  };
}

// Four items keep their base values: "selectorCanonicalId", "sourceSpan", "designTokenSeed" and
// "rewriteSafetyBlocker". The other five take their status directly from the source evidence,
// which may be lower or higher than the base status.
SemanticPromotionEvidenceSummaryV0 summarize_semantic_promotion_evidence_with_source_input(
    const parser_contract_facts::ParserBoundarySyntaxFactsV0& parser_facts,
    const StyleSemanticFactsV0& semantic_facts,
    const zavel_resolver::engine_input::EngineInputV2& input,
    const zavel_resolver::engine_input::EngineInputProducersV0& producers) {
  // Held in a local because the section references below point into it and are used until the last
  // replacement.
  const auto source = source_evidence::summarize_source_input_evidence(input, producers);
  // Must run before the replacements, which only overwrite items that already exist.
  SemanticPromotionEvidenceSummaryV0 summary =
      summarize_semantic_promotion_evidence(parser_facts, semantic_facts);
  const auto& origins = source.binding_origin;
  const auto& edges = source.style_module_edge;
  const auto& certainty = source.certainty_reason;
  const auto& sites = source.reference_site_identity;
  const auto& domains = source.value_domain_explanation;
  replace_item(summary.items, {.evidence = "bindingOrigin",
                               .status = origins.status,
                               .provider = "EngineInputV2.class-expressions",
                               .observed_count = origins.expression_count,
                               .reason = std::to_string(origins.expression_count) +
                                         " source class expressions expose binding origins"});
  // The count changes its meaning here: it was Sass module use edges and becomes source-to-style
  // edges. The Sass count is dropped, not added.
  replace_item(summary.items, {.evidence = "styleModuleEdge",
                               .status = edges.status,
                               .provider = "EngineInputV2.source-style-edges",
                               .observed_count = edges.source_style_edge_count,
                               .reason = std::to_string(edges.source_style_edge_count) +
                                         " source-to-style module edges are linked"});
  replace_item(summary.items, {.evidence = "certaintyReason",
                               .status = certainty.status,
                               .provider = "EngineInputV2.expression-semantics",
                               .observed_count = certainty.expression_count,
                               .reason = std::to_string(certainty.expression_count) +
                                         " source expressions expose selector certainty reasons"});
  // The base item is a fixed Gap with count 0, so this replacement is what can take it off the
  // blocking list below.
  replace_item(summary.items, {.evidence = "referenceSiteIdentity",
                               .status = sites.status,
                               .provider = "EngineInputV2.selector-usage",
                               .observed_count = sites.reference_site_count,
                               .reason = std::to_string(sites.reference_site_count) +
                                         " selector reference sites are identity-preserving"});
  replace_item(summary.items, {.evidence = "valueDomainExplanation",
                               .status = domains.status,
                               .provider = "EngineInputV2.expression-semantics",
                               .observed_count = domains.expression_count,
                               .reason = std::to_string(domains.expression_count) +
                                         " source expressions expose value-domain explanations"});
  // Drops the two literal names from the base pass; otherwise they would remain after being
  // resolved, or appear twice when still open. This has to follow all replacements, since the loop
  // reads the final statuses.
  summary.blocking_gaps.clear();
  for (const auto& item : summary.items) {
    // Partial does not block. If there are no canonical names and the reference sites are Ready,
    // "selectorCanonicalId" is listed and "referenceSiteIdentity" is not.
    if (item.status == EvidenceStatusV0::Gap) summary.blocking_gaps.push_back(item.evidence);
  }
  // Replaces the base priorities entirely, so "bindingOrigin" stays a priority only if the source
  // evidence lists it as a gap.
  summary.next_priorities = source.blocking_gaps;
  return summary;
}

}  // namespace zavel_semantic::evidence
