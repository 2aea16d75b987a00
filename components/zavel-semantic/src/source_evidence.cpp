/*
 * Turns one engine input into counts and a readiness status for five questions about the source
 * side. The entry point at the end fetches two families of rows from the producers: reference
 * sites, certainty reasons and value domains are counted from those rows, while binding origins
 * and style module edges come from walking the input itself. The section functions share no state,
 * so their order does not affect the counts. A section with nothing to count is a gap, and the
 * entry point lists exactly the gap sections as blocking; a partial section does not block.
 */
#include "zavel-semantic/src/source_evidence.hpp"

#include "base/src/enum_text.hpp"
#include "zavel-resolver/src/engine_input.hpp"

#include <optional>
#include <set>
#include <string_view>

namespace zavel_semantic::source_evidence {
namespace {

namespace engine_input = zavel_resolver::engine_input;

// A key not seen before starts at zero through `operator[]`, so its first occurrence gives 1. An
// empty text is counted as a key like any other.
void count(CountsV0& counts, const std::string& key) { ++counts[key]; }

ReferenceSiteIdentityEvidenceV0 summarize_reference_sites(
    const std::vector<engine_input::SelectorUsageEvaluatorCandidateV0>& rows) {
  ReferenceSiteIdentityEvidenceV0 evidence{.selector_count = rows.size()};
  for (const auto& row : rows) {
    evidence.editable_direct_site_count += row.payload.editable_direct_sites.size();
    for (const auto& site : row.payload.all_sites) {
      ++evidence.reference_site_count;
      // The two branches cover every site, so direct plus expanded equals the total: two "direct"
      // sites and one with another text give 2 + 1 = 3.
      if (site.expansion == "direct") {
        ++evidence.direct_reference_site_count;
      } else {
        ++evidence.expanded_reference_site_count;
      }
      // Independent of the split above: a style dependency has already been counted as direct or
      // expanded, and is counted once more under its kind in the map.
      if (site.reference_kind == "styleDependency") {
        ++evidence.style_dependency_reference_site_count;
      }
      count(evidence.reference_kind_counts, site.reference_kind);
    }
  }
  // Sites decide this, not rows: two rows with empty site lists give a selector count of 2 and
  // still a gap. The section is never partial.
  evidence.status =
      evidence.reference_site_count != 0 ? EvidenceStatusV0::Ready : EvidenceStatusV0::Gap;
  return evidence;
}

bool is_constrained_runtime_shape(const std::optional<std::string>& constraint_kind) {
  // An absent kind is no constrained shape, so an inferred row without one gets the finite-values
  // reason.
  if (!constraint_kind) return false;
  for (const std::string_view kind :
       {"prefix", "suffix", "prefixSuffix", "charInclusion", "composite"}) {
    if (*constraint_kind == kind) return true;
  }
  return false;
}

// Why the producers gave the certainty they gave, or none when the certainty
// is not one the reasons explain.
std::optional<std::string_view>
certainty_reason(const engine_input::ExpressionSemanticsEvaluatorCandidatePayloadV0& payload) {
  // The returned views point at string literals, so they stay valid after the payload is gone.
  // Exactly one name selects the first text; any other number selects the second.
  if (payload.selector_certainty == "exact") {
    return payload.selector_names.size() == 1
               ? "single selector matched"
               : "selector set exactly matched the proven value domain";
  }
  if (payload.selector_certainty == "inferred") {
    return is_constrained_runtime_shape(payload.selector_constraint_kind)
               ? "constrained runtime shape matched a bounded selector set"
               : "finite candidate values matched a bounded selector set";
  }
  if (payload.selector_certainty == "possible") {
    return payload.selector_names.empty() ? "no selector could be proven for this value"
                                          : "analysis could not prove an exact selector set";
  }
  // The caller counts this result as a missing reason, which is what can make the section partial.
  return std::nullopt;
}

CertaintyReasonEvidenceV0 summarize_certainty_reasons(
    const std::vector<engine_input::ExpressionSemanticsEvaluatorCandidateV0>& rows) {
  CertaintyReasonEvidenceV0 evidence{.expression_count = rows.size()};
  for (const auto& row : rows) {
    const auto& payload = row.payload;
    count(evidence.shape_kind_counts, payload.selector_certainty_shape_kind);
    count(evidence.shape_label_counts, payload.selector_certainty_shape_label);
    if (payload.selector_certainty == "exact") ++evidence.exact_count;
    if (payload.selector_certainty == "inferred") ++evidence.inferred_count;
    if (payload.selector_certainty == "possible") ++evidence.possible_count;
    // Reasons exist for exactly the three certainties counted above, so exact, inferred, possible
    // and missing add up to the row count.
    if (const auto reason = certainty_reason(payload)) {
      count(evidence.reason_counts, std::string(*reason));
    } else {
      ++evidence.missing_reason_count;
    }
  }
  if (rows.empty()) {
    evidence.status = EvidenceStatusV0::Gap;
  } else {
    // One unexplained row is enough: certainties "exact", "possible" and an unlisted text give a
    // missing count of 1 and so a partial status.
    evidence.status =
        evidence.missing_reason_count != 0 ? EvidenceStatusV0::Partial : EvidenceStatusV0::Ready;
  }
  return evidence;
}

BindingOriginEvidenceV0 summarize_binding_origins(const engine_input::EngineInputV2& input) {
  BindingOriginEvidenceV0 evidence;
  for (const auto& source : input.sources) {
    for (const auto& expression : source.class_expressions) {
      ++evidence.expression_count;
      count(evidence.expression_kind_counts, expression.kind);
      // The three origin checks are independent, so one expression can raise several counters, and
      // their sum can exceed the expression count.
      if (expression.class_name) ++evidence.direct_class_name_count;
      if (expression.root_binding_decl_id) ++evidence.root_binding_count;
      // A path that is present but empty still counts as a path and adds no segments.
      if (expression.access_path) {
        ++evidence.access_path_count;
        evidence.access_path_segment_count += expression.access_path->size();
      }
    }
  }
  if (evidence.expression_count == 0) {
    evidence.status = EvidenceStatusV0::Gap;
  } else {
    // Only whether this sum is zero matters, so overlap between the counters does no harm. One
    // expression with an origin among many makes the section ready; none at all makes it partial.
    const uint64_t with_origin =
        evidence.direct_class_name_count + evidence.root_binding_count + evidence.access_path_count;
    evidence.status = with_origin != 0 ? EvidenceStatusV0::Ready : EvidenceStatusV0::Partial;
  }
  return evidence;
}

StyleModuleEdgeEvidenceV0 summarize_style_module_edges(const engine_input::EngineInputV2& input) {
  StyleModuleEdgeEvidenceV0 evidence;
  // The views borrow their text from the input, which outlives both sets in this function.
  std::set<std::string_view> style_paths;
  for (const auto& style : input.styles) {
    style_paths.insert(style.file_path);
    for (const auto& selector : style.selectors) {
      if (!selector.composes) continue;
      for (const auto& entry : *selector.composes) {
        // Counted before the split below, so an entry that is neither global nor names a module
        // appears in this total alone.
        ++evidence.composed_edge_count;
        // A global entry that also names a module is global only.
        if (entry.is_from_global) {
          ++evidence.global_composed_edge_count;
        } else if (entry.from) {
          ++evidence.imported_composed_edge_count;
        }
      }
    }
  }
  std::set<std::string_view> module_paths;
  for (const auto& source : input.sources) {
    for (const auto& expression : source.class_expressions) {
      ++evidence.source_style_edge_count;
      module_paths.insert(expression.scss_module_path);
      // Counted per expression, not per module: three expressions that name the same absent path
      // give 3 missing edges but 1 distinct module.
      if (!style_paths.contains(expression.scss_module_path)) {
        ++evidence.missing_style_document_edge_count;
      }
    }
  }
  evidence.distinct_style_module_count = module_paths.size();
  // Composed edges play no part in the status: an input with styles but no class expressions is a
  // gap here.
  if (evidence.source_style_edge_count == 0) {
    evidence.status = EvidenceStatusV0::Gap;
  } else {
    evidence.status = evidence.missing_style_document_edge_count != 0 ? EvidenceStatusV0::Partial
                                                                      : EvidenceStatusV0::Ready;
  }
  return evidence;
}

ValueDomainExplanationEvidenceV0 summarize_value_domains(
    const std::vector<engine_input::ExpressionSemanticsEvaluatorCandidateV0>& rows) {
  ValueDomainExplanationEvidenceV0 evidence{.expression_count = rows.size(),
                                            .derivation_count = rows.size()};
  for (const auto& row : rows) {
    const auto& payload = row.payload;
    const std::string& kind = payload.value_domain_kind;
    // A kind outside these texts raises none of the four counters, so their sum can be lower than
    // the row count. The map below still records it under its own text.
    if (kind == "exact") {
      ++evidence.exact_expression_count;
    } else if (kind == "finiteSet") {
      ++evidence.finite_value_expression_count;
    } else if (kind == "constrained") {
      ++evidence.constrained_expression_count;
    } else if (kind == "top" || kind == "none" || kind == "unknown") {
      ++evidence.unknown_expression_count;
    }
    count(evidence.value_domain_kind_counts, kind);
    if (payload.finite_values) evidence.finite_value_count += payload.finite_values->size();
    if (payload.value_constraint_kind) {
      count(evidence.constraint_kind_counts, *payload.value_constraint_kind);
    }
    const auto& derivation = payload.value_domain_derivation;
    count(evidence.derivation_product_counts, derivation.product);
    count(evidence.derivation_reduced_kind_counts, derivation.reduced_kind);
    evidence.derivation_step_count += derivation.steps.size();
    for (const auto& step : derivation.steps) {
      // A step without an operation is in the step count but in no entry of the operation map.
      if (step.operation) count(evidence.derivation_operation_counts, *step.operation);
    }
  }
  if (rows.empty()) {
    evidence.status = EvidenceStatusV0::Gap;
  } else {
    // One explained row makes the section ready: one "exact" among nine "top" rows is enough,
    // while ten "top" rows give a partial status.
    const uint64_t explained = evidence.exact_expression_count +
                               evidence.finite_value_expression_count +
                               evidence.constrained_expression_count;
    evidence.status = explained != 0 ? EvidenceStatusV0::Ready : EvidenceStatusV0::Partial;
  }
  return evidence;
}

}  // namespace

std::string_view evidence_status_name(EvidenceStatusV0 status) { return base::enum_text(status); }

SourceInputPromotionEvidenceSummaryV0
summarize_source_input_evidence(const engine_input::EngineInputV2& input,
                                const engine_input::EngineInputProducersV0& producers) {
  // The producers are pure, so one set of expression rows serves both the
  // certainty and the value-domain sections.
  const auto expression_rows =
      producers.summarize_expression_semantics_evaluator_candidates_input(input);
  // The gap list starts empty and is filled below from the finished sections, so the checks have
  // to come after this.
  SourceInputPromotionEvidenceSummaryV0 summary{
      .input_version = input.version,
      .reference_site_identity = summarize_reference_sites(
          producers.summarize_selector_usage_evaluator_candidates_input(input)),
      .certainty_reason = summarize_certainty_reasons(expression_rows),
      .binding_origin = summarize_binding_origins(input),
      .style_module_edge = summarize_style_module_edges(input),
      .value_domain_explanation = summarize_value_domains(expression_rows),
  };
  // Each of the five checks holds exactly when its section's status is a gap, whether it tests the
  // status or a count. The names pushed are the section keys of the JSON summary and should change
  // together with them.
  if (summary.reference_site_identity.reference_site_count == 0) {
    summary.blocking_gaps.emplace_back("referenceSiteIdentity");
  }
  if (summary.certainty_reason.expression_count == 0) {
    summary.blocking_gaps.emplace_back("certaintyReason");
  }
  if (summary.binding_origin.status == EvidenceStatusV0::Gap) {
    summary.blocking_gaps.emplace_back("bindingOrigin");
  }
  // Both this section and the binding origins count every class expression, so an input without
  // any adds both names.
  if (summary.style_module_edge.source_style_edge_count == 0) {
    summary.blocking_gaps.emplace_back("styleModuleEdge");
  }
  // Built from the same rows as the certainty section, so the two names are added together or not
  // at all.
  if (summary.value_domain_explanation.status == EvidenceStatusV0::Gap) {
    summary.blocking_gaps.emplace_back("valueDomainExplanation");
  }
  return summary;
}

}  // namespace zavel_semantic::source_evidence
