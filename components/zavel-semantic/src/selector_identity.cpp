/*
 * Turns the selector identity facts of one style file into canonical ids with a rewrite verdict
 * for each. One pass over the canonical names builds the identities and files each id as safe or
 * blocked. The count, the overall verdict and the file's blockers are then read off the finished
 * lists and the facts.
 */
#include "zavel-semantic/src/selector_identity.hpp"

#include "base/src/enum_text.hpp"
#include "zavel-semantic/src/semantic_boundary_facts.hpp"

#include <set>

namespace zavel_semantic::selector_identity {

std::string_view selector_identity_kind_name(SelectorIdentityKindV0 kind) {
  return base::enum_text(kind);
}

std::string_view rewrite_safety_name(RewriteSafetyV0 safety) { return base::enum_text(safety); }

SelectorIdentityEngineSummaryV0
summarize_selector_identity_engine(const StyleSelectorIdentityFactsV0& facts) {
  // Both sets hold views into the strings of `facts`, which stays alive and unchanged for the
  // whole call; they spare a scan of the lists for each canonical name.
  const std::set<std::string_view> bem_suffix_safe(facts.bem_suffix_safe_names.begin(),
                                                   facts.bem_suffix_safe_names.end());
  const std::set<std::string_view> nested_unsafe(facts.nested_unsafe_names.begin(),
                                                 facts.nested_unsafe_names.end());
  SelectorIdentityEngineSummaryV0 summary;
  summary.canonical_ids.reserve(facts.canonical_names.size());
  auto& safety = summary.rewrite_safety;
  for (const std::string& name : facts.canonical_names) {
    SelectorCanonicalIdentityV0 identity{
        .canonical_id = "selector:" + name,
        .local_name = name,
        .identity_kind = bem_suffix_safe.contains(name) ? SelectorIdentityKindV0::BemSuffix
                                                        : SelectorIdentityKindV0::LocalClass,
    };
    if (nested_unsafe.contains(name)) {
      identity.blockers.emplace_back(NESTED_EXPANSION_BLOCKER);
      identity.rewrite_safety = RewriteSafetyV0::Blocked;
      // The id is copied, since the identity still needs it when it is moved into the summary
      // below.
      safety.blocked_canonical_ids.push_back(identity.canonical_id);
    } else {
      safety.safe_canonical_ids.push_back(identity.canonical_id);
    }
    summary.canonical_ids.push_back(std::move(identity));
  }
  summary.canonical_id_count = summary.canonical_ids.size();
  safety.all_canonical_ids_rewrite_safe = safety.blocked_canonical_ids.empty();
  // Asks the facts, not the blocked ids: with canonical names {a} and nested-unsafe names {b}, the
  // blocker is listed although a is safe and the overall verdict stays true.
  if (!facts.nested_unsafe_names.empty()) {
    safety.blockers.emplace_back(NESTED_EXPANSION_BLOCKER);
  }
  return summary;
}

}  // namespace zavel_semantic::selector_identity
