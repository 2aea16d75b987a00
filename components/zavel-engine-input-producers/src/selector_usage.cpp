#include "zavel-engine-input-producers/src/selector_usage.hpp"

#include "zavel-engine-input-producers/src/row_order.hpp"
#include "zavel-engine-input-producers/src/type_fact_join.hpp"
#include "zavel-engine-input-producers/src/validation.hpp"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace engine_input_producers::selector_usage {

namespace {

using Site = SelectorUsageReferenceSiteV0;
using EditableSite = SelectorUsageEditableDirectSiteV0;

/// For every style path with a canonical selector, the answer position of
/// each canonical name it carries: the first of the answers for that pair,
/// which is the one that takes its aggregate. The texts are views into the
/// input's styles.
using AnswerSlots =
    std::unordered_map<std::string_view, std::unordered_map<std::string_view, uint32_t>>;

constexpr std::string_view DIRECT = "direct";
constexpr std::string_view EXPANDED = "expanded";
constexpr std::string_view SOURCE = "source";
constexpr std::string_view STYLE_DEPENDENCY = "styleDependency";

uint64_t composes_count(const StyleSelectorV2& selector) {
  return selector.composes ? selector.composes->size() : 0;
}

bool is_direct(const ClassExpressionInputV2& expression) {
  return expression.kind == "styleAccess" || expression.kind == "literal";
}

uint64_t mixed(uint64_t hash, uint64_t value) {
  return hash ^ (value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2));
}

/// What makes two sites of one kind equal: the file path, the range and a
/// text (the expansion of a source site, the class name of an editable one).
using SiteKey = std::tuple<std::string_view, RangeV2, std::string_view>;

struct SiteKeyHash {
  std::size_t operator()(const SiteKey& key) const {
    const std::hash<std::string_view> text_hash;
    const auto& [file_path, range, text] = key;
    uint64_t hash = text_hash(file_path);
    for (const uint64_t value :
         {range.start.line, range.start.character, range.end.line, range.end.character})
      hash = mixed(hash, value);
    return mixed(hash, text_hash(text));
  }
};

std::string_view expansion_of(const ClassExpressionInputV2& expression) {
  return is_direct(expression) ? DIRECT : EXPANDED;
}

SiteKey source_site_key(const JoinedTypeFact& joined) {
  return {joined.type_fact->file_path, joined.expression->range, expansion_of(*joined.expression)};
}

/// Only a direct expression that names its class gives an editable site.
std::optional<SiteKey> editable_site_key(const JoinedTypeFact& joined) {
  const ClassExpressionInputV2& expression = *joined.expression;
  if (!is_direct(expression) || !expression.class_name) return std::nullopt;
  return SiteKey{joined.type_fact->file_path, expression.range, *expression.class_name};
}

Site source_site(const JoinedTypeFact& joined) {
  return {.file_path = joined.type_fact->file_path,
          .range = joined.expression->range,
          .expansion = std::string(expansion_of(*joined.expression)),
          .reference_kind = std::string(SOURCE)};
}

EditableSite editable_site(const JoinedTypeFact& joined) {
  return {.file_path = joined.type_fact->file_path,
          .range = joined.expression->range,
          .class_name = *joined.expression->class_name};
}

/// Keeps a selector's list of sites of one kind free of repeats while the
/// sites are only the positions of the joined type facts that give them.
/// Every fact is classed once by its site: a site that one fact alone gives
/// can never repeat, so only the few shared by several facts are looked up,
/// by their first fact.
class RepeatFilter {
public:
  template <class KeyOf>
  RepeatFilter(const std::vector<JoinedTypeFact>& facts, KeyOf key_of)
      : first_(facts.size()), shared_(facts.size()) {
    std::unordered_map<SiteKey, uint32_t, SiteKeyHash> first_by_key;
    first_by_key.reserve(facts.size());
    for (uint32_t at = 0; at < facts.size(); ++at) {
      const std::optional<SiteKey> key = key_of(facts[at]);
      if (!key) continue;
      const auto [found, fresh] = first_by_key.try_emplace(*key, at);
      first_[at] = found->second;
      if (!fresh) shared_[at] = shared_[found->second] = true;
    }
  }

  /// Whether the list of answer `slot` has no site equal to that of fact
  /// `at` yet; true at most once per slot and site.
  bool first_time(uint32_t slot, uint32_t at) {
    return !shared_[at] || listed_.insert(uint64_t{slot} << 32 | first_[at]).second;
  }

private:
  std::vector<uint32_t> first_;
  std::vector<bool> shared_;
  std::unordered_set<uint64_t> listed_;
};

/// What one canonical selector gathers from the source references: its
/// sites, each once and as the position of the first joined fact that gave
/// it, and its counts. A selector of a large design system gathers a site for
/// every expression that can name it, so sites become records only once its
/// answer is made.
struct SelectorUsageAggregate {
  std::vector<uint32_t> sites{};
  std::vector<uint32_t> editable_direct_sites{};
  /// The source references; the style dependencies and the two flags that
  /// depend on them are added when the selector's answer is made.
  SelectorUsageCountsV0 counts{};
};

std::vector<SelectorUsageFragmentV0> selector_fragments(const EngineInputV2& input) {
  std::vector<SelectorUsageFragmentV0> fragments;
  for (const StyleAnalysisInputV2& style : input.styles) {
    uint64_t ordinal = 0;
    for (const StyleSelectorV2& selector : style.document.selectors) {
      fragments.push_back({.ordinal = ordinal++,
                           .view_kind = selector.view_kind,
                           .canonical_name = selector.canonical_name,
                           .nested_safety = selector.nested_safety,
                           .composes_count = composes_count(selector)});
    }
  }
  return fragments;
}

std::vector<SelectorUsageQueryFragmentV0> selector_query_fragments(const EngineInputV2& input) {
  std::vector<SelectorUsageQueryFragmentV0> fragments;
  for (const StyleAnalysisInputV2& style : input.styles) {
    for (const StyleSelectorV2& selector : style.document.selectors) {
      if (!selector.is_canonical()) continue;
      fragments.push_back({.query_id = *selector.canonical_name,
                           .canonical_name = *selector.canonical_name,
                           .nested_safety = selector.nested_safety,
                           .composes_count = composes_count(selector)});
    }
  }
  sort_rows_by_key(
      fragments, [](const SelectorUsageQueryFragmentV0& fragment) -> const auto& {
        return fragment.query_id;
      });
  return fragments;
}

AnswerSlots answer_slots(const std::vector<SelectorKey>& answered) {
  AnswerSlots slots;
  for (uint32_t at = 0; at < answered.size(); ++at) {
    slots[answered[at].first].try_emplace(answered[at].second, at);
  }
  return slots;
}

constexpr uint32_t NO_SLOT = UINT32_MAX;

/// Per selector index of a join, the answer slot of each of its texts by
/// number, `NO_SLOT` for a text that no canonical selector of the style's
/// path carries: only those are ever taken out as candidates, so gathering
/// the others would change nothing.
using SlotsByText = std::unordered_map<const StyleSelectorIndex*, std::vector<uint32_t>>;

SlotsByText slots_by_text(const TypeFactJoin& join, const AnswerSlots& slots) {
  SlotsByText by_index;
  for (const auto& [style, index] : join.selector_indexes) {
    std::vector<uint32_t>& by_number = by_index[&index];
    by_number.assign(index.texts().size(), NO_SLOT);
    const auto path_slots = slots.find(style->file_path);
    if (path_slots == slots.end()) continue;
    for (uint32_t number = 0; number < by_number.size(); ++number) {
      const auto slot = path_slots->second.find(index.texts()[number]);
      if (slot != path_slots->second.end()) by_number[number] = slot->second;
    }
  }
  return by_index;
}

/// Every type fact that joins a class expression and its style, counted for
/// each canonical name its value resolves to, in type-fact order; the result
/// is indexed by answer position.
std::vector<SelectorUsageAggregate> count_source_references(const TypeFactJoin& join,
                                                            const AnswerSlots& slots,
                                                            std::size_t answer_count) {
  std::vector<SelectorUsageAggregate> usage(answer_count);
  const SlotsByText slot_of_text = slots_by_text(join, slots);
  RepeatFilter sites(join.facts, source_site_key);
  RepeatFilter editable_sites(join.facts, editable_site_key);
  for (uint32_t at = 0; at < join.facts.size(); ++at) {
    const JoinedTypeFact& joined = join.facts[at];
    const TypeFactEntryV2Json& type_fact = *joined.type_fact;
    const std::vector<SelectorText> names =
        resolve_selector_texts(*joined.selectors, type_fact.facts);
    if (names.empty()) continue;
    const std::string certainty =
        map_selector_certainty_projection(type_fact.facts, names.size(), joined.hedge).certainty;
    const bool exact = certainty == "exact";
    const bool inferred_or_better = exact || certainty == "inferred";
    const bool direct = is_direct(*joined.expression);
    // A direct expression without a class name still refers directly; it
    // only gives no text to edit.
    const bool editable = direct && joined.expression->class_name;
    const std::vector<uint32_t>& slot_of = slot_of_text.at(joined.selectors);
    for (const SelectorText& name : names) {
      const uint32_t slot = slot_of[name.number];
      if (slot == NO_SLOT) continue;
      SelectorUsageAggregate& aggregate = usage[slot];
      SelectorUsageCountsV0& counts = aggregate.counts;
      ++counts.total_references;
      if (sites.first_time(slot, at)) aggregate.sites.push_back(at);
      if (direct) {
        ++counts.direct_reference_count;
        ++counts.editable_direct_reference_count;
        if (editable && editable_sites.first_time(slot, at))
          aggregate.editable_direct_sites.push_back(at);
      } else {
        counts.has_expanded_references = true;
      }
      if (exact) ++counts.exact_reference_count;
      if (inferred_or_better) ++counts.inferred_or_better_reference_count;
    }
  }
  return usage;
}

/// Per composes target, the canonical selectors that compose it.
ComposesMap collect_composes(const EngineInputV2& input, const AnswerSlots& slots) {
  ComposesMap composes;
  for (const StyleAnalysisInputV2& style : input.styles) {
    for (const StyleSelectorV2& selector : style.document.selectors) {
      if (!selector.is_canonical() || !selector.composes) continue;
      const SelectorKey composer{style.file_path, *selector.canonical_name};
      for (const json_record::JsonText& text : *selector.composes) {
        const SelectorUsageComposesEntry entry = read_composes_entry(text);
        if (entry.class_names.empty() || entry.from_global) continue;
        const std::string target =
            entry.from ? join_lexical_path(style.file_path, *entry.from) : style.file_path;
        const auto target_names = slots.find(target);
        if (target_names == slots.end()) continue;
        for (const std::string& class_name : entry.class_names) {
          const auto carried = target_names->second.find(class_name);
          if (carried == target_names->second.end()) continue;
          composes[SelectorKey{target_names->first, carried->first}].insert(composer);
        }
      }
    }
  }
  return composes;
}

/// The style-dependency sites of `key`, sorted and each once.
std::vector<Site> incoming_style_dependency_sites(const ComposesMap& composes,
                                                  const SelectorUsageStyleIndex& styles,
                                                  SelectorKey key) {
  std::vector<Site> sites;
  std::set<SelectorKey> visited;
  collect_incoming_style_dependencies(composes, styles, key, visited, sites);
  std::ranges::sort(sites, std::ranges::less{}, [](const Site& site) {
    return std::tie(site.file_path, site.range.start.line, site.range.start.character,
                    site.range.end.line, site.range.end.character, site.reference_kind,
                    site.expansion);
  });
  sites.erase(std::unique(sites.begin(), sites.end()), sites.end());
  return sites;
}

SelectorUsageCanonicalCandidateBundleV0 bundle_of(const std::string& version,
                                                  SelectorUsageInputRows& rows) {
  return {.input_version = version,
          .query_fragments = std::move(rows.query_fragments),
          .fragments = std::move(rows.fragments),
          .candidates = std::move(rows.candidates)};
}

}  // namespace

std::string join_lexical_path(std::string_view file_path, std::string_view relative) {
  std::string joined;
  if (!relative.starts_with('/')) {
    if (const std::size_t last_slash = file_path.rfind('/'); last_slash != std::string_view::npos) {
      joined.append(file_path.substr(0, last_slash)).push_back('/');
    }
  }
  joined.append(relative);

  std::vector<std::string_view> kept;
  const std::string_view whole = joined;
  for (std::size_t begin = 0; begin <= whole.size();) {
    const std::size_t end = std::min(whole.find('/', begin), whole.size());
    const std::string_view component = whole.substr(begin, end - begin);
    begin = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(component);
  }
  // Both texts come from an input read as JSON, which holds well-formed
  // UTF-8 only, and the path is cut at "/" bytes alone, so the result is
  // well-formed too and needs no repair.
  std::string normal = whole.starts_with('/') ? "/" : "";
  for (std::size_t index = 0; index < kept.size(); ++index) {
    if (index != 0) normal.push_back('/');
    normal.append(kept[index]);
  }
  return normal;
}

SelectorUsageStyleIndex index_selector_usage_styles(const EngineInputV2& input) {
  SelectorUsageStyleIndex index;
  for (const StyleAnalysisInputV2& style : input.styles) {
    index.by_path.insert_or_assign(style.file_path, &style);
  }
  for (const auto& [path, style] : index.by_path) {
    for (const StyleSelectorV2& selector : style->document.selectors) {
      if (selector.is_canonical()) {
        index.first_canonical.try_emplace(SelectorKey{path, *selector.canonical_name}, &selector);
      }
    }
  }
  return index;
}

void collect_incoming_style_dependencies(const ComposesMap& composes,
                                         const SelectorUsageStyleIndex& styles, SelectorKey start,
                                         std::set<SelectorKey>& visited,
                                         std::vector<SelectorUsageReferenceSiteV0>& sites) {
  // Each frame holds the composers of one selector still to visit; a
  // composer's own composers are visited before its next sibling, as a walk
  // that recursed per link would, but a chain costs heap, not stack.
  using Composers = std::set<SelectorKey>;
  std::vector<std::pair<Composers::const_iterator, Composers::const_iterator>> pending;
  const auto push_composers_of = [&composes, &pending](SelectorKey key) {
    if (const auto found = composes.find(key); found != composes.end()) {
      pending.emplace_back(found->second.begin(), found->second.end());
    }
  };
  push_composers_of(start);
  while (!pending.empty()) {
    auto& [next, last] = pending.back();
    if (next == last) {
      pending.pop_back();
      continue;
    }
    const SelectorKey composer = *next++;
    if (!visited.insert(composer).second) continue;
    if (const auto found = styles.first_canonical.find(composer);
        found != styles.first_canonical.end()) {
      const StyleSelectorV2& selector = *found->second;
      sites.push_back(
          {.file_path = std::string(composer.first),
           .range = selector.bem_suffix ? selector.bem_suffix->raw_token_range : selector.range,
           .expansion = std::string(DIRECT),
           .reference_kind = std::string(STYLE_DEPENDENCY)});
    }
    push_composers_of(composer);
  }
}

SelectorUsageInputRows collect_selector_usage_input_rows(const EngineInputV2& input) {
  // The answers are made in their final order, by file and then by name, so
  // that no finished record is moved by a sort. Ties keep input order, so
  // the first selector of a key is still the one that takes its aggregate.
  std::vector<SelectorKey> answered;
  for (const StyleAnalysisInputV2& style : input.styles) {
    for (const StyleSelectorV2& selector : style.document.selectors) {
      if (selector.is_canonical()) answered.emplace_back(style.file_path, *selector.canonical_name);
    }
  }
  sort_rows_by_key(answered, [](const SelectorKey& key) { return key; });

  const SelectorUsageStyleIndex styles = index_selector_usage_styles(input);
  const AnswerSlots slots = answer_slots(answered);
  const TypeFactJoin join = join_type_facts(input);
  // A later answer with the key of an earlier one has no slot, so its
  // aggregate stays empty.
  std::vector<SelectorUsageAggregate> usage = count_source_references(join, slots, answered.size());
  const ComposesMap composes = collect_composes(input, slots);

  SelectorUsageInputRows rows{.query_fragments = selector_query_fragments(input),
                              .fragments = selector_fragments(input)};
  rows.candidates.reserve(answered.size());
  rows.evaluator_candidates.reserve(answered.size());
  for (std::size_t at = 0; at < answered.size(); ++at) {
    const SelectorKey key = answered[at];
    SelectorUsageAggregate& aggregate = usage[at];
    std::vector<Site> dependencies = incoming_style_dependency_sites(composes, styles, key);
    SelectorUsageCountsV0 counts = aggregate.counts;
    const uint64_t dependency_count = dependencies.size();
    counts.total_references += dependency_count;
    counts.direct_reference_count += dependency_count;
    counts.exact_reference_count += dependency_count;
    counts.inferred_or_better_reference_count += dependency_count;
    counts.has_style_dependency_references = dependency_count != 0;
    counts.has_any_references = counts.total_references != 0;

    // A style-dependency site is never equal to a source site, and the
    // dependencies come each once, so appending them keeps every site once.
    std::vector<Site> all_sites;
    all_sites.reserve(aggregate.sites.size() + dependencies.size());
    for (const uint32_t fact : aggregate.sites) all_sites.push_back(source_site(join.facts[fact]));
    std::ranges::move(dependencies, std::back_inserter(all_sites));
    std::vector<EditableSite> editable_sites;
    editable_sites.reserve(aggregate.editable_direct_sites.size());
    for (const uint32_t fact : aggregate.editable_direct_sites)
      editable_sites.push_back(editable_site(join.facts[fact]));

    const auto& [file_path, name] = key;
    rows.candidates.push_back(
        {counts, std::string(name), std::string(name), std::string(file_path)});
    rows.evaluator_candidates.push_back(
        {.file_path = std::string(file_path),
         .query_id = std::string(name),
         .payload = {counts, std::string(name), std::move(all_sites), std::move(editable_sites)}});
  }
  return rows;
}

// -- Entry points ---------------------------------------------------------------------

SelectorUsagePlanSummaryV0 summarize_selector_usage_plan_input(const EngineInputV2& input) {
  SelectorUsagePlanSummaryV0 summary{.input_version = input.version};
  for (const StyleAnalysisInputV2& style : input.styles) {
    for (const StyleSelectorV2& selector : style.document.selectors) {
      ++summary.view_kind_counts[selector.view_kind];
      if (selector.nested_safety) ++summary.nested_safety_counts[*selector.nested_safety];
      if (selector.composes) {
        summary.total_composes_refs += selector.composes->size();
        if (!selector.composes->empty()) ++summary.composed_selector_count;
      }
      if (selector.is_canonical())
        summary.canonical_selector_names.push_back(*selector.canonical_name);
    }
  }
  return summary;
}

SelectorUsageFragmentsV0 summarize_selector_usage_fragments_input(const EngineInputV2& input) {
  return {.input_version = input.version, .fragments = selector_fragments(input)};
}

SelectorUsageQueryFragmentsV0
summarize_selector_usage_query_fragments_input(const EngineInputV2& input) {
  return {.input_version = input.version, .fragments = selector_query_fragments(input)};
}

SelectorUsageCandidatesV0 summarize_selector_usage_candidates_input(const EngineInputV2& input) {
  return {.input_version = input.version,
          .candidates = collect_selector_usage_input_rows(input).candidates};
}

SelectorUsageEvaluatorCandidatesV0
summarize_selector_usage_evaluator_candidates_input(const EngineInputV2& input) {
  return {.input_version = input.version,
          .results = collect_selector_usage_input_rows(input).evaluator_candidates};
}

SelectorUsageCanonicalCandidateBundleV0
summarize_selector_usage_canonical_candidate_bundle_input(const EngineInputV2& input) {
  SelectorUsageInputRows rows = collect_selector_usage_input_rows(input);
  return bundle_of(input.version, rows);
}

SelectorUsageCanonicalProducerSignalV0
summarize_selector_usage_canonical_producer_signal_input(const EngineInputV2& input) {
  SelectorUsageInputRows rows = collect_selector_usage_input_rows(input);
  return {.input_version = input.version,
          .canonical_bundle = bundle_of(input.version, rows),
          .evaluator_candidates = {.input_version = input.version,
                                   .results = std::move(rows.evaluator_candidates)}};
}

}  // namespace engine_input_producers::selector_usage
