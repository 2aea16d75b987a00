/*
 * Joins the query fragments of a producer signal with the candidates of the same expression id and
 * records for each fragment whether selector names were found. The join uses a temporary map of
 * views and pointers into the signal's bundle, so the bundle must stay unchanged while the index
 * is built. The finished entries own their strings and do not depend on the signal afterwards.
 * Counts and gaps are derived last, from the entries themselves.
 */
#include "zavel-resolver/src/source_runtime.hpp"

#include "base/src/enum_text.hpp"
#include "zavel-resolver/src/engine_input.hpp"

#include <map>

namespace zavel_resolver::source_runtime {

std::string_view source_resolution_status_name(SourceResolutionStatusV0 status) {
  return base::enum_text(status);
}

ZavelResolverSourceResolutionRuntimeEntryV0 runtime_source_resolution_entry_from_fragment(
    const engine_input::SourceResolutionQueryFragmentV0& fragment,
    const engine_input::SourceResolutionCandidateV0* candidate) {
  ZavelResolverSourceResolutionRuntimeEntryV0 entry{
      .query_id = fragment.query_id,
      .expression_id = fragment.expression_id,
      .expression_kind = fragment.expression_kind,
      .style_file_path = fragment.style_file_path,
  };
  // A null candidate means that no candidate had the fragment's expression id. The value certainty
  // and the finite values then stay absent, whereas the selector certainty gets a text.
  if (candidate) {
    entry.selector_names = candidate->selector_names;
    entry.finite_values = candidate->finite_values;
    entry.selector_certainty = candidate->selector_certainty;
    entry.value_certainty = candidate->value_certainty;
    entry.selector_certainty_shape_kind = candidate->selector_certainty_shape_kind;
    entry.value_certainty_shape_kind = candidate->value_certainty_shape_kind;
  } else {
    entry.selector_certainty = "unresolved";
    entry.selector_certainty_shape_kind = "missingTypeFacts";
    entry.value_certainty_shape_kind = "missingTypeFacts";
  }
  // Selector names alone decide. A candidate with finite values but no selector names sets
  // has_finite_values and still ends as "unresolvedSelectorSet".
  const bool resolved = !entry.selector_names.empty();
  entry.has_selector_match = resolved;
  entry.can_resolve_source_expression = resolved;
  // An absent list and an empty one both give false here, but the entry keeps them distinct in
  // finite_values itself.
  entry.has_finite_values = entry.finite_values && !entry.finite_values->empty();
  if (resolved) {
    entry.status = SourceResolutionStatusV0::Resolved;
  } else {
    entry.status = candidate ? SourceResolutionStatusV0::UnresolvedSelectorSet
                             : SourceResolutionStatusV0::MissingTypeFacts;
  }
  return entry;
}

ZavelResolverSourceResolutionRuntimeIndexV0 summarize_zavel_resolver_source_resolution_runtime(
    const engine_input::SourceResolutionCanonicalProducerSignalV0& signal) {
  const auto& bundle = signal.canonical_bundle;
  std::map<std::string_view, const engine_input::SourceResolutionCandidateV0*> candidates;
  // The assignment lets a later candidate replace an earlier one with the same id. The loop
  // variable has to be a reference, since the map keeps its address and a view of its id after the
  // iteration ends.
  for (const auto& candidate : bundle.candidates) candidates[candidate.expression_id] = &candidate;
  ZavelResolverSourceResolutionRuntimeIndexV0 index{.input_version = signal.input_version};
  index.entries.reserve(bundle.query_fragments.size());
  for (const auto& fragment : bundle.query_fragments) {
    // Fragments that share an expression id find the same candidate, yet each gets its own entry
    // and is counted separately.
    const auto found = candidates.find(fragment.expression_id);
    index.entries.push_back(runtime_source_resolution_entry_from_fragment(
        fragment, found == candidates.end() ? nullptr : found->second));
    if (index.entries.back().can_resolve_source_expression) ++index.resolved_expression_count;
  }
  index.expression_count = index.entries.size();
  // Cannot wrap, because the resolved count rises at most once per entry: 5 entries with 3
  // resolved leave 2.
  index.unresolved_expression_count = index.expression_count - index.resolved_expression_count;
  // At most one gap is reported, as an empty index has no unresolved entries to name.
  if (index.entries.empty()) {
    index.blocking_gaps.emplace_back("emptySourceResolutionRuntimeIndex");
  } else if (index.unresolved_expression_count != 0) {
    index.blocking_gaps.emplace_back("unresolvedSourceExpressions");
  }
  return index;
}

ZavelResolverSourceResolutionRuntimeIndexV0 summarize_zavel_resolver_source_resolution_runtime(
    const engine_input::EngineInputV2& input,
    const engine_input::EngineInputProducersV0& producers) {
  // A signal returned by value lives until this call has finished, which is long enough because
  // the index holds its own copies.
  return summarize_zavel_resolver_source_resolution_runtime(
      producers.summarize_source_resolution_canonical_producer_signal_input(input));
}

}  // namespace zavel_resolver::source_runtime
