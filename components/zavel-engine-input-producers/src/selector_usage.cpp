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

/// For every style path, the canonical names of the canonical selectors of
/// every style with that path; a style without any has an empty set, so
/// every style path has an entry.
using CanonicalNameSets =
    std::unordered_map<std::string_view, std::unordered_set<std::string_view>>;

struct SelectorKeyHash {
  std::size_t operator()(const SelectorKey& key) const {
    const std::hash<std::string_view> hash;
    return hash(key.first) ^ (hash(key.second) * 0x9e3779b97f4a7c15ULL);
  }
};

// Looked up once per name a type fact resolves to, and never walked.
using UsageMap = std::unordered_map<SelectorKey, SelectorUsageAggregate, SelectorKeyHash>;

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

uint64_t range_hash(uint64_t hash, const RangeV2& range) {
  for (const uint64_t value :
       {range.start.line, range.start.character, range.end.line, range.end.character})
    hash = mixed(hash, value);
  return hash;
}

uint64_t text_hash(std::string_view text) { return std::hash<std::string_view>{}(text); }

uint64_t site_hash(const Site& site) {
  return mixed(mixed(range_hash(text_hash(site.file_path), site.range), text_hash(site.expansion)),
               text_hash(site.reference_kind));
}

uint64_t site_hash(const SelectorUsageEditableDirectSiteV0& site) {
  return mixed(range_hash(text_hash(site.file_path), site.range), text_hash(site.class_name));
}

template <class Item> void push_distinct(DistinctSites<Item>& sites, Item site) {
  const uint64_t hash = site_hash(site);
  const auto [first, last] = sites.positions_by_hash.equal_range(hash);
  for (auto at = first; at != last; ++at) {
    if (sites.in_order[at->second] == site) return;
  }
  sites.positions_by_hash.emplace(hash, sites.in_order.size());
  sites.in_order.push_back(std::move(site));
}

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

CanonicalNameSets canonical_name_sets(const EngineInputV2& input) {
  CanonicalNameSets sets;
  for (const StyleAnalysisInputV2& style : input.styles) {
    std::unordered_set<std::string_view>& names = sets[style.file_path];
    for (const StyleSelectorV2& selector : style.document.selectors) {
      if (selector.is_canonical()) names.insert(*selector.canonical_name);
    }
  }
  return sets;
}

void count_source_reference(SelectorUsageAggregate& aggregate, const TypeFactEntryV2Json& type_fact,
                            const ClassExpressionInputV2& expression, std::string_view certainty) {
  const bool is_direct_expression = is_direct(expression);
  SelectorUsageCountsV0& counts = aggregate.counts;
  ++counts.total_references;
  push_usage_site(aggregate.sites,
                  {.file_path = type_fact.file_path,
                   .range = expression.range,
                   .expansion = std::string(is_direct_expression ? DIRECT : EXPANDED),
                   .reference_kind = std::string(SOURCE)});
  if (is_direct_expression) {
    // A direct expression without a class name still refers directly; it
    // only gives no text to edit.
    ++counts.direct_reference_count;
    ++counts.editable_direct_reference_count;
    if (expression.class_name) {
      push_distinct(aggregate.editable_direct_sites,
                    SelectorUsageEditableDirectSiteV0{.file_path = type_fact.file_path,
                                                      .range = expression.range,
                                                      .class_name = *expression.class_name});
    }
  } else {
    counts.has_expanded_references = true;
  }
  if (certainty == "exact") {
    ++counts.exact_reference_count;
    ++counts.inferred_or_better_reference_count;
  } else if (certainty == "inferred") {
    ++counts.inferred_or_better_reference_count;
  }
}

/// Counts every type fact that joins a class expression and its style, for
/// each canonical name its value resolves to, in type-fact order.
UsageMap count_source_references(const EngineInputV2& input,
                                 const CanonicalNameSets& canonical_names) {
  UsageMap usage;
  if (input.type_facts.empty()) return usage;
  const TypeFactJoin join = join_type_facts(input);
  for (const JoinedTypeFact& joined : join.facts) {
    const TypeFactEntryV2Json& type_fact = *joined.type_fact;
    const std::vector<std::string> names =
        resolve_selector_names(*joined.selectors, type_fact.facts);
    if (names.empty()) continue;
    const std::string certainty =
        map_selector_certainty_projection(type_fact.facts, names.size(), joined.hedge).certainty;
    const std::string_view path = joined.style->file_path;
    const std::unordered_set<std::string_view>& path_names = canonical_names.at(path);
    for (const std::string& name : names) {
      // Only names that a canonical selector of the path carries are ever
      // taken out as candidates; gathering the others would change nothing.
      const auto carried = path_names.find(name);
      if (carried == path_names.end()) continue;
      count_source_reference(usage[SelectorKey{path, *carried}], type_fact, *joined.expression,
                             certainty);
    }
  }
  return usage;
}

/// Per composes target, the canonical selectors that compose it.
ComposesMap collect_composes(const EngineInputV2& input, const CanonicalNameSets& canonical_names) {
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
        const auto target_names = canonical_names.find(target);
        if (target_names == canonical_names.end()) continue;
        for (const std::string& class_name : entry.class_names) {
          const auto carried = target_names->second.find(class_name);
          if (carried == target_names->second.end()) continue;
          composes[SelectorKey{target_names->first, *carried}].insert(composer);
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

void push_usage_site(SelectorUsageSiteList& sites, SelectorUsageReferenceSiteV0 site) {
  push_distinct(sites, std::move(site));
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
  const SelectorUsageStyleIndex styles = index_selector_usage_styles(input);
  const CanonicalNameSets canonical_names = canonical_name_sets(input);
  UsageMap usage = count_source_references(input, canonical_names);
  const ComposesMap composes = collect_composes(input, canonical_names);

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

  SelectorUsageInputRows rows{.query_fragments = selector_query_fragments(input),
                              .fragments = selector_fragments(input)};
  rows.candidates.reserve(answered.size());
  rows.evaluator_candidates.reserve(answered.size());
  for (const SelectorKey& key : answered) {
    // Taken out, so that a second selector with the same key starts empty.
    SelectorUsageAggregate aggregate;
    if (auto node = usage.extract(key)) aggregate = std::move(node.mapped());

    const std::vector<Site> dependencies = incoming_style_dependency_sites(composes, styles, key);
    for (const Site& site : dependencies) push_usage_site(aggregate.sites, site);
    SelectorUsageCountsV0 counts = aggregate.counts;
    const uint64_t dependency_count = dependencies.size();
    counts.total_references += dependency_count;
    counts.direct_reference_count += dependency_count;
    counts.exact_reference_count += dependency_count;
    counts.inferred_or_better_reference_count += dependency_count;
    counts.has_style_dependency_references = dependency_count != 0;
    counts.has_any_references = counts.total_references != 0;
    const auto& [file_path, name] = key;
    rows.candidates.push_back(
        {counts, std::string(name), std::string(name), std::string(file_path)});
    rows.evaluator_candidates.push_back(
        {.file_path = std::string(file_path),
         .query_id = std::string(name),
         .payload = {counts, std::string(name), std::move(aggregate.sites.in_order),
                     std::move(aggregate.editable_direct_sites.in_order)}});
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
