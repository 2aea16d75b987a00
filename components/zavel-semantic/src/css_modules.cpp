/*
 * Turns one style sheet into its CSS Modules summary. Control runs down a chain of three
 * functions: the path picks a dialect, the source is parsed in that dialect, and the facts read
 * from the tree are summarised. The last step gathers names in ordered sets, which removes
 * repeats, then drains each set into a sorted vector. Edges are counted one by one instead, so
 * repeated edges do add up. No state is kept between calls.
 */
#include "zavel-semantic/src/css_modules.hpp"

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"

#include <array>
#include <cassert>
#include <set>
#include <utility>

namespace zavel_semantic::css_modules {

namespace facts = zavel_parser::facts;
using zavel_syntax::StyleDialect;

namespace {

using NameSet = std::set<std::string, std::less<>>;

// Takes the set by value so that callers can move theirs in. Elements of a std::set are const
// through its iterators; extracting the node gives a mutable value, so each string is moved rather
// than copied. Taking the first node every time keeps the order: {b, a} comes out as a, b.
std::vector<std::string> sorted_names(NameSet names) {
  std::vector<std::string> out;
  out.reserve(names.size());
  while (!names.empty()) out.push_back(std::move(names.extract(names.begin()).value()));
  return out;
}

// Inserts the name of each fact into the set of its kind: `sets` lists one
// set per kind, in the order the kind's enumerators are numbered from 0.
template <class Fact, std::size_t KIND_COUNT>
void insert_names_by_kind(const std::vector<Fact>& facts,
                          const std::array<NameSet*, KIND_COUNT>& sets) {
  for (const Fact& fact : facts) {
    const auto kind = static_cast<std::size_t>(fact.kind);
    // Guards the unchecked index below. It is gone when NDEBUG is defined, so a new enumerator
    // needs its own set at the call.
    assert(kind < KIND_COUNT && "one set for every kind of the fact");
    sets[kind]->insert(fact.name);
  }
}

std::optional<StyleDialect> style_dialect_of_path(std::string_view path) {
  struct Ending {
    std::string_view suffix;
    StyleDialect dialect;
  };
  // Case-sensitive on purpose: the workspace graph keys files by these exact
  // endings, and a file it would not key must not get a summary either.
  static constexpr std::array<Ending, 4> ENDINGS{{
      {".css", StyleDialect::Css},
      {".scss", StyleDialect::Scss},
      {".sass", StyleDialect::Sass},
      {".less", StyleDialect::Less},
  }};
  // The order of the table is free because no ending is the tail of another: a.scss ends in "css"
  // but not in ".css".
  for (const Ending& ending : ENDINGS) {
    if (path.ends_with(ending.suffix)) return ending.dialect;
  }
  return std::nullopt;
}

}  // namespace

std::optional<CssModulesSemanticSummaryV0>
summarize_css_modules_semantics_from_source(std::string_view path, std::string_view source) {
  const std::optional<StyleDialect> dialect = style_dialect_of_path(path);
  // Leaves before any parsing, so a path with another ending costs only the comparisons.
  if (!dialect) return std::nullopt;
  return summarize_css_modules_semantics_for_source(source, *dialect);
}

CssModulesSemanticSummaryV0 summarize_css_modules_semantics_for_source(std::string_view source,
                                                                       StyleDialect dialect) {
  // The tree is read together with the text it was parsed from, so both calls must get the same
  // source. The summary owns its name strings, so it stays valid after the tree and the source are
  // gone.
  const zavel_parser::parse::ParseResult result = zavel_parser::parse::parse(source, dialect);
  return summarize_css_modules_semantics_from_facts(facts::facts_from_cst(source, result));
}

CssModulesSemanticSummaryV0
summarize_css_modules_semantics_from_facts(const facts::ParsedStyleFacts& facts) {
  CssModulesSemanticSummaryV0 summary;

  // Selector facts are not recorded inside global scopes, so every class fact
  // is one the file exports.
  NameSet classes;
  for (const facts::ParsedSelectorFact& fact : facts.selectors) {
    // Other selector kinds are skipped, and a class written in several rules is kept once.
    if (fact.kind == facts::ParsedSelectorFactKind::Class) classes.insert(fact.name);
  }

  NameSet composes_targets;
  NameSet composes_sources;
  // The position in the array is the meaning: kind 0 goes to targets and kind 1 to sources.
  // Swapping the two pointers would still compile and would mix up the lists.
  insert_names_by_kind(facts.css_module_composes, std::array{&composes_targets, &composes_sources});
  for (const facts::ParsedCssModuleComposesEdgeFact& edge : facts.css_module_composes_edges) {
    // Each edge adds to one counter only, which lets the total further down be a plain sum.
    switch (edge.kind) {
    case facts::ParsedCssModuleComposesEdgeKind::Local:
      ++summary.composes_local_edge_count;
      break;
    case facts::ParsedCssModuleComposesEdgeKind::Global:
      ++summary.composes_global_edge_count;
      break;
    case facts::ParsedCssModuleComposesEdgeKind::External:
      ++summary.composes_external_edge_count;
      break;
    }
  }
  NameSet value_definitions;
  NameSet value_references;
  NameSet value_sources;
  // The number of pointers sets KIND_COUNT, so three here accept the kinds 0 to 2.
  insert_names_by_kind(facts.css_module_values,
                       std::array{&value_definitions, &value_references, &value_sources});
  NameSet icss_exports;
  NameSet icss_locals;
  NameSet icss_remotes;
  NameSet icss_sources;
  insert_names_by_kind(facts.icss,
                       std::array{&icss_exports, &icss_locals, &icss_remotes, &icss_sources});
  NameSet keyframes;
  NameSet animation_references;
  insert_names_by_kind(facts.animations, std::array{&keyframes, &animation_references});

  summary.class_export_names = sorted_names(std::move(classes));
  // Read from the finished vector, since the set has been moved from by now. A class with three
  // facts counts as 1.
  summary.class_export_count = summary.class_export_names.size();
  summary.composes_edge_seed_count = summary.composes_local_edge_count +
                                     summary.composes_global_edge_count +
                                     summary.composes_external_edge_count;
  summary.composes_target_names = sorted_names(std::move(composes_targets));
  summary.composes_import_sources = sorted_names(std::move(composes_sources));
  // Counts edges, not names, so this can exceed the number of distinct names listed.
  summary.value_import_edge_count = facts.css_module_value_import_edges.size();
  summary.value_definition_edge_count = facts.css_module_value_definition_edges.size();
  summary.value_edge_seed_count =
      summary.value_import_edge_count + summary.value_definition_edge_count;
  summary.value_definition_names = sorted_names(std::move(value_definitions));
  summary.value_reference_names = sorted_names(std::move(value_references));
  summary.value_import_sources = sorted_names(std::move(value_sources));
  summary.icss_import_edge_count = facts.icss_import_edges.size();
  summary.icss_export_edge_count = facts.icss_export_edges.size();
  summary.icss_edge_seed_count = summary.icss_import_edge_count + summary.icss_export_edge_count;
  summary.icss_export_names = sorted_names(std::move(icss_exports));
  summary.icss_import_local_names = sorted_names(std::move(icss_locals));
  summary.icss_import_remote_names = sorted_names(std::move(icss_remotes));
  summary.icss_import_sources = sorted_names(std::move(icss_sources));
  // References are not matched against the keyframes here, so a name may appear in one list and
  // not in the other.
  summary.keyframe_names = sorted_names(std::move(keyframes));
  summary.animation_reference_names = sorted_names(std::move(animation_references));
  return summary;
}

}  // namespace zavel_semantic::css_modules
