/*
 * Resolves references to custom properties against declarations of the same file and of a
 * workspace, and reports the winners with counts and status labels. The summarizing function
 * indexes declarations by name, filters them per reference by wrappers, conditions and selectors,
 * gives the remaining candidates a cascade key and lets zavel_cascade pick the winner.
 * DesignTokenCascadeContext, built once from the layer index, supplies layer ranks for the keys
 * and the report. Indexes, memo and candidates hold views and pointers into the input facts, so
 * those must stay in place for the whole run.
 */
#include "zavel-semantic/src/design_tokens.hpp"

#include "zavel-cascade/src/model.hpp"
#include "zavel-cascade/src/selector.hpp"
#include "zavel-semantic/src/semantic_boundary.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

namespace zavel_semantic::design_tokens {

namespace {

using zavel_cascade::ranking::OpenWorldCascadeKey;
using zavel_cascade::selector::selector_context_witness;
using zavel_cascade::selector::SelectorContextCertainty;

// Serves both as the rank of unlayered declarations, which in CSS beat layered ones of normal
// importance, and as the cap for layer ranks. A layer rank that reaches it is therefore read as
// having no ordinal in layer_placement_for.
constexpr int32_t UNLAYERED_RANK = std::numeric_limits<int32_t>::max();
constexpr uint32_t MAX_PRIORITY = std::numeric_limits<uint32_t>::max();

// Compares as 64-bit before the cast, so a large rank cannot turn negative: 5 stays 5, and
// 3000000000 becomes 2147483647.
int32_t clamped_rank(uint64_t rank) {
  return static_cast<int32_t>(std::min<uint64_t>(rank, UNLAYERED_RANK));
}

// A priority that is larger the smaller `value` is; 0 for an absent value or
// one too large to count down from.
uint32_t priority_counted_down(std::optional<uint64_t> value) {
  // For example, 0 gives 4294967295, 1 gives 4294967294 and 4294967294 gives 1. The result 0 is
  // thus kept for values that are absent or at least MAX_PRIORITY.
  if (!value || *value >= MAX_PRIORITY) return 0;
  return MAX_PRIORITY - static_cast<uint32_t>(*value);
}

std::string joined_layer_name(std::span<const std::string> layer_names) {
  std::string joined;
  // The names "theme" and "base" become "theme.base", the form in which a nested layer is looked
  // up; an empty list gives an empty string.
  for (std::size_t index = 0; index < layer_names.size(); ++index) {
    if (index != 0) joined += '.';
    joined += layer_names[index];
  }
  return joined;
}

// A selector context as the layer-by-selector map keys it: trimmed, without
// its leading dots.
std::string_view selector_key(std::string_view selector) {
  // Trimming comes first, since a leading space would hide the dots: " .card" becomes "card", and
  // "." becomes empty. The result is a view into the argument and lives no longer than it.
  std::string_view key = zavel_syntax::utf8::trim_white_space(selector);
  while (!key.empty() && key.front() == '.') key.remove_prefix(1);
  return key;
}

// The fields a same-file fact and a workspace declaration share, read from
// either.
template <class Visitor>
decltype(auto) visit_declaration(const DesignTokenCandidateDeclaration& candidate,
                                 Visitor&& visitor) {
  // The visitor is compiled for both declaration types and must return the same type for each, as
  // std::visit requires. It can therefore touch just the members that exist in both, such as
  // under_layer or source_order; code that needs file_path takes the workspace pointer out with
  // std::get.
  return std::visit(
      [&](const auto* declaration) -> decltype(auto) { return visitor(*declaration); },
      candidate.declaration);
}

// The admitted strength of each distinct pair of selector lists, weighed
// once: the declarations of one rule share its list, as do the references
// of another, so a sheet weighs the same pair of lists many times over.
class SelectorStrengthMemo {
public:
  /// The number of the selector list `selectors`, equal for equal lists.
  std::size_t list_id(std::span<const std::string> selectors) {
    // The size is read before the insertion, so new lists are numbered 0, 1, 2 and so on, while a
    // known list keeps its number. Order counts: the same selectors in another order form a
    // different list. Keys are views, so the selector strings must outlive the memo.
    return ids_
        .try_emplace(std::vector<std::string_view>(selectors.begin(), selectors.end()), ids_.size())
        .first->second;
  }

  std::optional<std::size_t> strength(std::span<const std::string> declaration_selectors,
                                      std::size_t declaration_list,
                                      std::span<const std::string> reference_selectors,
                                      std::size_t reference_list) {
    // The stored value is itself optional, and none is a valid answer. Whether the pair is new has
    // to come from the insertion, not from the value, or rejected pairs would be weighed again
    // each time.
    const auto [at, is_new] = strengths_.try_emplace({declaration_list, reference_list});
    if (is_new) {
      at->second = admitted_selector_context_strength(declaration_selectors, reference_selectors,
                                                      readability_);
    }
    return at->second;
  }

private:
  std::map<std::vector<std::string_view>, std::size_t> ids_;
  std::map<std::pair<std::size_t, std::size_t>, std::optional<std::size_t>> strengths_;
  zavel_cascade::selector::SelectorReadability readability_;
};

// How closely `declaration` applies where `reference` of its name stands
// (see `admitted_selector_context_strength`); none unless its media and
// supports wrappers surround the reference, its conditions are among the
// reference's and its selectors admit the reference's. The list numbers are
// those of `memo`.
template <class Declaration>
std::optional<std::size_t>
applying_strength(const Declaration& declaration, std::size_t declaration_list,
                  const ParserIndexCustomPropertyRefFactV0& reference, std::size_t reference_list,
                  SelectorStrengthMemo& memo) {
  // The test goes one way: a declaration inside a media wrapper needs a reference inside one, but
  // a declaration outside also applies to a wrapped reference.
  if (declaration.under_media && !reference.under_media) return std::nullopt;
  if (declaration.under_supports && !reference.under_supports) return std::nullopt;
  // Conditions are compared as exact strings. A declaration under A applies to a reference under A
  // and B, one under A and C does not, and one without conditions passes.
  for (const std::string& condition : declaration.condition_context) {
    if (std::find(reference.condition_context.begin(), reference.condition_context.end(),
                  condition) == reference.condition_context.end()) {
      return std::nullopt;
    }
  }
  return memo.strength(declaration.selector_contexts, declaration_list, reference.selector_contexts,
                       reference_list);
}

// Positions of facts by name, each list in the order of the facts.
template <class Fact>
std::map<std::string_view, std::vector<std::size_t>> index_by_name(std::span<const Fact> facts) {
  // Keys are views of the facts' names and values are positions, so the index holds as long as the
  // facts are neither moved nor reordered.
  std::map<std::string_view, std::vector<std::size_t>> index;
  for (std::size_t position = 0; position < facts.size(); ++position) {
    index[facts[position].name].push_back(position);
  }
  return index;
}

// One candidate with its key, computed once because the selection compares
// keys on every step, and its context strength, which the key and the report
// share.
struct KeyedCandidate {
  DesignTokenCandidateDeclaration candidate{};
  std::size_t strength = 0;
  OpenWorldCascadeKey key{};
};

struct ReferenceCandidates {
  std::vector<KeyedCandidate> same_file{};
  std::vector<KeyedCandidate> workspace{};
};

// Step counters for the declaration facts of the file itself.
struct DeclarationShapeCounts {
  uint64_t root = 0;
  uint64_t selector_scoped = 0;
  uint64_t wrapper_scoped = 0;
  uint64_t repeated_name = 0;
};

DeclarationShapeCounts
count_declaration_shapes(std::span<const ParserIndexCustomPropertyDeclFactV0> declarations,
                         const std::map<std::string_view, std::vector<std::size_t>>& by_name) {
  DeclarationShapeCounts counts;
  for (const ParserIndexCustomPropertyDeclFactV0& declaration : declarations) {
    const auto is_root = [](const std::string& selector) {
      return zavel_syntax::keyword::CssKeywordText(selector).equals(":root");
    };
    const auto& selectors = declaration.selector_contexts;
    // A list of ":root" and ".dark" counts both as root and as selector-scoped, ":root" alone just
    // as root. With no selectors at all, any_of is false and all_of is true, so neither counter
    // moves.
    if (std::any_of(selectors.begin(), selectors.end(), is_root)) ++counts.root;
    if (!std::all_of(selectors.begin(), selectors.end(), is_root)) ++counts.selector_scoped;
    if (declaration.under_media || declaration.under_supports || declaration.under_layer) {
      ++counts.wrapper_scoped;
    }
    // Counts declarations, not names: three declarations of one name add 3. at() throws for a name
    // the index lacks, so by_name must be built from these same declarations.
    if (by_name.at(declaration.name).size() > 1) ++counts.repeated_name;
  }
  return counts;
}

DesignTokenContextSignalV0
context_signal_of(const parser_contract_facts::ParserIndexCustomPropertyFactsV0& facts) {
  DesignTokenContextSignalV0 signal{
      .declaration_context_selector_count = facts.decl_context_selectors.size(),
      .declaration_wrapper_context_count = facts.decl_names_under_media.size() +
                                           facts.decl_names_under_supports.size() +
                                           facts.decl_names_under_layer.size(),
      .media_context_selector_count = facts.selectors_with_refs_under_media_names.size(),
      .supports_context_selector_count = facts.selectors_with_refs_under_supports_names.size(),
      .layer_context_selector_count = facts.selectors_with_refs_under_layer_names.size(),
  };
  signal.wrapper_context_count = signal.media_context_selector_count +
                                 signal.supports_context_selector_count +
                                 signal.layer_context_selector_count;
  return signal;
}

// The winner's layer as a ranked reference reports it.
void place_winner_layer(const DesignTokenCandidateDeclaration& winner,
                        const DesignTokenCascadeContext& context,
                        DesignTokenRankedReferenceV0& ranked) {
  visit_declaration(winner, [&](const auto& declaration) {
    if (!declaration.under_layer) {
      ranked.winner_declaration_layer_rank = UNLAYERED_RANK;
      ranked.winner_layer_resolution_status = "unlayered";
      return;
    }
    DesignTokenLayerPlacement placement =
        context.layer_placement_for(declaration.layer_names, declaration.selector_contexts);
    // An unresolved layer is reported with rank 0, which a resolved layer can have too; the status
    // string tells the two apart.
    ranked.winner_declaration_layer_rank = placement.ordinal.value_or(0);
    ranked.winner_layer_resolution_status =
        placement.ordinal ? "resolvedLayer" : "layerTopologyUnavailable";
    ranked.winner_declaration_layer_name = std::move(placement.name);
  });
}

// `fact` as a declaration of the file at `file_path`, import-graph fields
// absent.
DesignTokenWorkspaceDeclarationFactV0
workspace_declaration_of(const ParserIndexCustomPropertyDeclFactV0& fact,
                         std::string_view file_path) {
  return {
      .file_path = std::string(file_path),
      .name = fact.name,
      .value = fact.value,
      .selector_contexts = fact.selector_contexts,
      .condition_context = fact.condition_context,
      .layer_names = fact.layer_names,
      .source_order = fact.source_order,
      .byte_span = fact.byte_span,
      .range = fact.range,
      .under_media = fact.under_media,
      .under_supports = fact.under_supports,
      .under_layer = fact.under_layer,
  };
}

DesignTokenDeclarationCandidateV0
candidate_of(const DesignTokenWorkspaceDeclarationFactV0& declaration, std::string_view scope) {
  return {
      .name = declaration.name,
      .value = declaration.value,
      .source_order = declaration.source_order,
      .file_path = declaration.file_path,
      .range = declaration.range,
      .selector_contexts = declaration.selector_contexts,
      .condition_context = declaration.condition_context,
      .layer_names = declaration.layer_names,
      .under_media = declaration.under_media,
      .under_supports = declaration.under_supports,
      .under_layer = declaration.under_layer,
      .candidate_scope = std::string(scope),
      .import_graph_distance = declaration.import_graph_distance,
      .import_graph_order = declaration.import_graph_order,
  };
}

std::vector<DesignTokenDeclarationCandidateV0>
declaration_candidates(std::span<const ParserIndexCustomPropertyDeclFactV0> declarations,
                       std::optional<std::string_view> file_path,
                       std::span<const DesignTokenWorkspaceDeclarationFactV0> workspace,
                       bool import_graph) {
  std::vector<DesignTokenDeclarationCandidateV0> candidates;
  if (file_path) {
    for (const ParserIndexCustomPropertyDeclFactV0& declaration : declarations) {
      candidates.push_back(
          candidate_of(workspace_declaration_of(declaration, *file_path), "same-file"));
    }
  }
  const std::string_view workspace_scope =
      import_graph ? "cross-file-import-candidate" : "workspace-candidate";
  // Workspace entries are taken unfiltered, so the file's own declarations may occur here a second
  // time; the steps below remove such copies.
  for (const DesignTokenWorkspaceDeclarationFactV0& declaration : workspace) {
    candidates.push_back(candidate_of(declaration, workspace_scope));
  }
  const auto sort_key = [](const DesignTokenDeclarationCandidateV0& candidate) {
    return std::tie(candidate.file_path, candidate.source_order, candidate.name);
  };
  // Stability matters: same-file entries were added first, so when a workspace copy has the same
  // path, order and name, the "same-file" one stays in front and is the one std::unique keeps.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](const auto& a, const auto& b) { return sort_key(a) < sort_key(b); });
  const auto duplicate =
      std::unique(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) {
        // The range is compared too, so neighbours that share path, order and name but stand at
        // different places both stay.
        return sort_key(a) == sort_key(b) && a.range == b.range;
      });
  candidates.erase(duplicate, candidates.end());
  return candidates;
}

// The key of `candidate` whose selector context witness against the
// reference has `strength`.
OpenWorldCascadeKey cascade_key_for_strength(const DesignTokenCandidateDeclaration& candidate,
                                             std::size_t strength,
                                             const DesignTokenFileOrder& file_order,
                                             const DesignTokenCascadeContext& context) {
  // Starts as a same-file key, with the highest priority in the three parts of the module rank.
  // The branch for workspace declarations below replaces that rank.
  OpenWorldCascadeKey key{
      .key = {.level = zavel_cascade::model::CascadeLevel::AuthorNormal},
      .module_rank = {MAX_PRIORITY, MAX_PRIORITY, MAX_PRIORITY},
  };
  visit_declaration(candidate, [&](const auto& declaration) {
    // An unlayered declaration gets the greatest rank and a layered one its ordinal. A layered one
    // whose ordinal is unknown gets 0, the smallest value a clamped rank can take.
    key.key.layer_rank =
        declaration.under_layer
            ? context.layer_ordinal_for(declaration.layer_names, declaration.selector_contexts)
                  .value_or(0)
            : UNLAYERED_RANK;
    // Proximity runs against strength: 2 or more becomes 0, 1 stays 1, and 0 becomes 2. The same
    // three steps are reported later as the winner's context kind: selector, root and global.
    key.key.scope_proximity = strength >= 2 ? 0 : strength == 1 ? 1 : 2;
    key.key.source_order =
        static_cast<uint32_t>(std::min<uint64_t>(declaration.source_order, MAX_PRIORITY));
  });
  if (const auto* const* workspace =
          std::get_if<const DesignTokenWorkspaceDeclarationFactV0*>(&candidate.declaration)) {
    const DesignTokenWorkspaceDeclarationFactV0& fact = **workspace;
    const auto position = file_order.find(fact.file_path);
    // With distance 1, no import order and file position 0 this gives 4294967294, 0 and
    // 4294967295. Absent graph data thus yields the lowest priority instead of looking like
    // distance 0.
    key.module_rank = {
        .distance_priority = priority_counted_down(fact.import_graph_distance),
        .import_order_priority = priority_counted_down(fact.import_graph_order),
        .file_order_priority =
            position == file_order.end() ? 0 : priority_counted_down(position->second),
    };
  }
  return key;
}

}  // namespace

std::optional<std::size_t>
admitted_selector_context_strength(std::span<const std::string> declaration_selectors,
                                   std::span<const std::string> reference_selectors,
                                   zavel_cascade::selector::SelectorReadability& readability) {
  // The strongest witness has no certainty exactly when none of the
  // declaration's selectors has any; no selector at all is a certain 1.
  const zavel_cascade::selector::SelectorContextWitness witness =
      selector_context_witness(declaration_selectors, reference_selectors, readability);
  // None and 0 mean different things: none rejects the declaration, while strength 0 admits it
  // with the weakest context.
  if (witness.certainty == SelectorContextCertainty::None) return std::nullopt;
  return witness.strength;
}

DesignTokenCascadeContext::DesignTokenCascadeContext(const types::StyleLayerIndexV0& layers) {
  std::map<std::string_view, std::size_t> nodes_by_local_name;
  // The first pass enters the canonical names and counts the uses of each local name. The second
  // pass depends on both being complete, so the loops cannot be merged.
  for (const types::StyleLayerOrderNodeV0& node : layers.order_nodes) {
    rank_by_name_[node.canonical_name] = {clamped_rank(node.cascade_rank), node.nesting_depth};
    ++nodes_by_local_name[node.local_name];
  }
  for (const types::StyleLayerOrderNodeV0& node : layers.order_nodes) {
    // A local name used by two layers is ambiguous and gets no entry: if the layers are
    // "theme.base" and "reset.base", "base" alone finds nothing.
    if (nodes_by_local_name[node.local_name] != 1) continue;
    // try_emplace leaves an existing entry alone, so a canonical name that equals some local name
    // keeps its own rank.
    rank_by_name_.try_emplace(node.local_name,
                              LayerRank{clamped_rank(node.cascade_rank), node.nesting_depth});
  }
  std::map<std::string_view, const types::StyleLayerBlockBindingV0*> bindings;
  for (const types::StyleLayerBlockBindingV0& binding : layers.block_bindings) {
    bindings.try_emplace(binding.context_id, &binding);
  }
  for (const types::StyleContextSelectorMembershipV0& membership : layers.selector_memberships) {
    const auto found = bindings.find(membership.context_id);
    if (found == bindings.end()) continue;
    const types::StyleLayerBlockBindingV0& binding = *found->second;
    SelectorLayer layer{clamped_rank(binding.cascade_rank), binding.nesting_depth,
                        binding.canonical_name};
    // A selector in several layers keeps the deepest one, and among equal depths the one with the
    // greater rank: depth 2 with rank 1 replaces depth 1 with rank 4. On a full tie the first
    // stays. The layer is copied here, so it is still intact for the move below.
    const auto [slot, inserted] = layer_by_selector_.try_emplace(membership.selector_name, layer);
    if (!inserted &&
        std::pair(layer.depth, layer.rank) > std::pair(slot->second.depth, slot->second.rank)) {
      slot->second = std::move(layer);
    }
  }
}

// Tries three sources, from exact to loose, and returns at the first that answers: the joined
// layer names, then single names from the list, then the layers recorded for the selectors. If
// none answers, the result is a default placement.
DesignTokenLayerPlacement DesignTokenCascadeContext::layer_placement_for(
    std::span<const std::string> layer_names,
    std::span<const std::string> selector_contexts) const {
  const auto placed = [](int32_t rank, std::string name) {
    return DesignTokenLayerPlacement{
        .ordinal = rank == UNLAYERED_RANK ? std::nullopt : std::optional<int32_t>(rank),
        .name = std::move(name)};
  };
  std::string joined = joined_layer_name(layer_names);
  if (const auto found = rank_by_name_.find(joined); found != rank_by_name_.end()) {
    return placed(found->second.rank, std::move(joined));
  }
  const std::string* deepest = nullptr;
  LayerRank deepest_rank;
  for (const std::string& name : layer_names) {
    const auto found = rank_by_name_.find(name);
    if (found == rank_by_name_.end()) continue;
    // Among equal depths the later name wins because of >=: if "a" and "b" are both known at depth
    // 1 but "a.b" is not, "b" is taken.
    if (!deepest || found->second.depth >= deepest_rank.depth) {
      deepest = &name;
      deepest_rank = found->second;
    }
  }
  if (deepest) return placed(deepest_rank.rank, *deepest);
  const SelectorLayer* first = nullptr;
  int32_t greatest = 0;
  for (const std::string& selector : selector_contexts) {
    const auto found = layer_by_selector_.find(selector_key(selector));
    if (found == layer_by_selector_.end()) continue;
    // The rank is the greatest over the matching selectors, the name that of the first match:
    // ranks 3 and 5 give 5 with the first one's name. This runs before first is set below, so the
    // initial 0 takes no part in the comparison.
    greatest = first ? std::max(greatest, found->second.rank) : found->second.rank;
    if (!first) first = &found->second;
  }
  if (first) return placed(greatest, first->canonical_name);
  return {};
}

std::optional<int32_t>
DesignTokenCascadeContext::layer_ordinal_for(std::span<const std::string> layer_names,
                                             std::span<const std::string> selector_contexts) const {
  return layer_placement_for(layer_names, selector_contexts).ordinal;
}

OpenWorldCascadeKey
DesignTokenCandidateDeclaration::cascade_key(const ParserIndexCustomPropertyRefFactV0& reference,
                                             const DesignTokenFileOrder& file_order,
                                             const DesignTokenCascadeContext& context) const {
  const std::size_t strength = visit_declaration(*this, [&](const auto& declaration) {
    // Takes the strength without looking at the certainty, so a declaration that
    // admitted_selector_context_strength would reject still gets a key here. The summarizing
    // function filters first and reuses the strength it already has.
    return selector_context_witness(declaration.selector_contexts, reference.selector_contexts)
        .strength;
  });
  return cascade_key_for_strength(*this, strength, file_order, context);
}

// Runs in a fixed order: index and count the declarations, number the selector lists, handle the
// references one by one, and at the end derive status, gaps and capabilities from the totals. For
// a reference the candidates come first, then the file positions, then the keys and then the
// selection, since each step needs the one before. import_graph changes labels, gaps and one
// capability, but not the ranking.
DesignTokenSemanticSummaryV0 summarize_design_token_semantics_with_scoped_workspace_declarations(
    const parser_contract_facts::ParserBoundarySyntaxFactsV0& parser_facts,
    const StyleSemanticFactsV0& semantic_facts, std::optional<std::string_view> file_path,
    std::span<const DesignTokenWorkspaceDeclarationFactV0> workspace, bool import_graph) {
  const parser_contract_facts::ParserIndexCustomPropertyFactsV0& facts =
      parser_facts.custom_properties;
  const std::span<const ParserIndexCustomPropertyDeclFactV0> declarations = facts.decl_facts;
  const DesignTokenCascadeContext context(semantic_facts.context_index.layer_index);

  const auto declarations_by_name = index_by_name(declarations);
  // A workspace declaration of the file itself never competes.
  const auto is_other_file = [&](const DesignTokenWorkspaceDeclarationFactV0& declaration) {
    // Paths are compared as exact strings, so the workspace must spell the file's path just as
    // file_path does. Without a path, all workspace declarations count as other files.
    return !file_path || declaration.file_path != *file_path;
  };
  std::map<std::string_view, std::vector<std::size_t>> workspace_by_name;
  uint64_t cross_file_declaration_count = 0;
  // Positions refer to the unfiltered workspace span, which is why workspace_lists further down
  // also has entries for the file's own declarations.
  for (std::size_t position = 0; position < workspace.size(); ++position) {
    if (!is_other_file(workspace[position])) continue;
    ++cross_file_declaration_count;
    workspace_by_name[workspace[position].name].push_back(position);
  }

  DesignTokenSemanticSummaryV0 summary;
  const StyleCustomPropertySemanticFactsV0& names = semantic_facts.custom_properties;
  // These counts are sizes of the semantic facts' name lists, whereas the resolution signal below
  // counts single facts, so the two need not agree.
  summary.declaration_count = names.decl_names.size();
  summary.reference_count = names.ref_names.size();
  summary.resolved_reference_count = names.resolved_ref_names.size();
  summary.unresolved_reference_count = names.unresolved_ref_names.size();
  summary.selectors_with_references_count = names.selectors_with_refs_names.size();
  summary.context_signal = context_signal_of(facts);

  DesignTokenResolutionSignalV0& resolution = summary.resolution_signal;
  resolution.declaration_fact_count = declarations.size();
  resolution.reference_fact_count = facts.ref_facts.size();
  resolution.source_ordered_declaration_count = declarations.size();
  resolution.source_ordered_reference_count = facts.ref_facts.size();
  resolution.cross_file_declaration_fact_count = cross_file_declaration_count;
  resolution.workspace_declaration_fact_count = declarations.size() + cross_file_declaration_count;
  const DeclarationShapeCounts shapes =
      count_declaration_shapes(declarations, declarations_by_name);
  resolution.root_declaration_count = shapes.root;
  resolution.selector_scoped_declaration_count = shapes.selector_scoped;
  resolution.wrapper_scoped_declaration_count = shapes.wrapper_scoped;

  DesignTokenCascadeRankingSignalV0& ranking = summary.cascade_ranking_signal;
  ranking.repeated_name_declaration_count = shapes.repeated_name;
  // Pairs of name and source order make a declaration count once however many references it wins.
  // One declaration can be in both sets, winning one reference and being shadowed for another.
  std::set<std::pair<std::string_view, uint64_t>> winners;
  std::set<std::pair<std::string_view, uint64_t>> shadowed;

  // Declaration lists are numbered once, before the loop, so a reference adds just the number of
  // its own list and then looks up pairs of integers instead of comparing selector strings.
  SelectorStrengthMemo memo;
  std::vector<std::size_t> declaration_lists;
  declaration_lists.reserve(declarations.size());
  for (const ParserIndexCustomPropertyDeclFactV0& declaration : declarations) {
    declaration_lists.push_back(memo.list_id(declaration.selector_contexts));
  }
  std::vector<std::size_t> workspace_lists;
  workspace_lists.reserve(workspace.size());
  for (const DesignTokenWorkspaceDeclarationFactV0& declaration : workspace) {
    workspace_lists.push_back(memo.list_id(declaration.selector_contexts));
  }

  for (const ParserIndexCustomPropertyRefFactV0& reference : facts.ref_facts) {
    const std::size_t reference_list = memo.list_id(reference.selector_contexts);
    ReferenceCandidates candidates;
    if (const auto found = declarations_by_name.find(reference.name);
        found != declarations_by_name.end()) {
      for (const std::size_t position : found->second) {
        const auto strength = applying_strength(declarations[position], declaration_lists[position],
                                                reference, reference_list, memo);
        // A matching name is not enough: a declaration that does not apply here is no candidate
        // and is not reported as shadowed either.
        if (!strength) continue;
        candidates.same_file.push_back(
            {.candidate = {&declarations[position]}, .strength = *strength});
      }
    }
    if (const auto found = workspace_by_name.find(reference.name);
        found != workspace_by_name.end()) {
      for (const std::size_t position : found->second) {
        const auto strength = applying_strength(workspace[position], workspace_lists[position],
                                                reference, reference_list, memo);
        if (!strength) continue;
        candidates.workspace.push_back(
            {.candidate = {&workspace[position]}, .strength = *strength});
      }
    }

    if (!candidates.same_file.empty()) {
      ++resolution.occurrence_resolved_reference_count;
      ++resolution.workspace_occurrence_resolved_reference_count;
    } else {
      // A reference answered just by another file counts as unresolved for the file and as
      // resolved for the workspace.
      ++resolution.occurrence_unresolved_reference_count;
      ++(candidates.workspace.empty() ? resolution.workspace_occurrence_unresolved_reference_count
                                      : resolution.workspace_occurrence_resolved_reference_count);
    }

    DesignTokenFileOrder file_order;
    for (const KeyedCandidate& keyed : candidates.workspace) {
      // Collects the distinct paths first and numbers them in a second pass, so positions run
      // without gaps in the map's own iteration order, not in the order in which candidates were
      // found.
      file_order.try_emplace(
          std::get<const DesignTokenWorkspaceDeclarationFactV0*>(keyed.candidate.declaration)
              ->file_path,
          0);
    }
    uint64_t next_position = 0;
    for (auto& [path, position] : file_order) position = next_position++;
    for (auto* list : {&candidates.same_file, &candidates.workspace}) {
      for (KeyedCandidate& keyed : *list) {
        keyed.key = cascade_key_for_strength(keyed.candidate, keyed.strength, file_order, context);
      }
    }

    // The pointers refer to elements of the candidate vectors, so nothing may be added to those
    // from here on.
    std::vector<const KeyedCandidate*> first;
    std::vector<const KeyedCandidate*> second;
    for (const KeyedCandidate& keyed : candidates.same_file) first.push_back(&keyed);
    for (const KeyedCandidate& keyed : candidates.workspace) second.push_back(&keyed);
    const auto selection = zavel_cascade::ranking::select_open_world_cascade_winner<KeyedCandidate>(
        first, second,
        [](const KeyedCandidate& keyed) -> const OpenWorldCascadeKey& { return keyed.key; });
    if (!selection) {
      // The occurrence counters above have already counted this reference; it gets no ranked entry
      // and adds nothing to the cross-file totals.
      ++ranking.unranked_reference_count;
      continue;
    }

    const DesignTokenCandidateDeclaration& winner = selection->winner.candidate->candidate;
    const bool winner_is_same_file = winner.is_same_file();
    DesignTokenRankedReferenceV0 ranked{
        .reference_name = reference.name,
        .reference_source_order = reference.source_order,
        .candidate_declaration_count = candidates.same_file.size() + candidates.workspace.size(),
        .cross_file_candidate_declaration_count = candidates.workspace.size(),
    };
    const std::size_t strength = selection->winner.candidate->strength;
    ranked.winner_declaration_source_order =
        visit_declaration(winner, [](const auto& declaration) { return declaration.source_order; });
    if (!winner_is_same_file) {
      const DesignTokenWorkspaceDeclarationFactV0& fact =
          *std::get<const DesignTokenWorkspaceDeclarationFactV0*>(winner.declaration);
      ranked.winner_declaration_file_path = fact.file_path;
      ranked.winner_declaration_range = fact.range;
      ranked.winner_import_graph_distance = fact.import_graph_distance;
      ranked.winner_import_graph_order = fact.import_graph_order;
    }
    place_winner_layer(winner, context, ranked);
    // file_order holds the other files, so the file itself adds one when it has candidates.
    // Candidates from one other file alone make 1 and read as a single file; with candidates of
    // the file itself as well it is 2.
    const std::size_t file_count = file_order.size() + (candidates.same_file.empty() ? 0 : 1);
    ranked.winner_source_order_status =
        file_count < 2 ? "singleFileOrdinal" : "crossFileOrdinalUncalibrated";
    ranked.winner_context_kind = strength >= 2 ? "selector" : strength == 1 ? "root" : "global";

    for (const KeyedCandidate& keyed : candidates.same_file) {
      const ParserIndexCustomPropertyDeclFactV0& declaration =
          *std::get<const ParserIndexCustomPropertyDeclFactV0*>(keyed.candidate.declaration);
      // Source order is enough to spot the winner, as these candidates share one name and one
      // file. If another file won, all same-file candidates are shadowed.
      const bool is_winner =
          winner_is_same_file && declaration.source_order == ranked.winner_declaration_source_order;
      (is_winner ? winners : shadowed).emplace(declaration.name, declaration.source_order);
      if (!is_winner) ranked.shadowed_declaration_source_orders.push_back(declaration.source_order);
    }
    std::sort(ranked.shadowed_declaration_source_orders.begin(),
              ranked.shadowed_declaration_source_orders.end());
    if (winner_is_same_file) {
      ranked.cross_file_shadowed_declaration_count = candidates.workspace.size();
    } else {
      const DesignTokenWorkspaceDeclarationFactV0& won =
          *std::get<const DesignTokenWorkspaceDeclarationFactV0*>(winner.declaration);
      // Leaves out the winner by path, source order and name rather than by address, so a second
      // workspace entry with the same three is not counted as shadowed.
      ranked.cross_file_shadowed_declaration_count = std::count_if(
          candidates.workspace.begin(), candidates.workspace.end(), [&](const KeyedCandidate& k) {
            const auto& other =
                *std::get<const DesignTokenWorkspaceDeclarationFactV0*>(k.candidate.declaration);
            return other.file_path != won.file_path || other.source_order != won.source_order ||
                   other.name != won.name;
          });
    }

    ++ranking.ranked_reference_count;
    // These totals add up per reference: a workspace declaration that is a candidate for two
    // ranked references counts twice, unlike in the winner and shadowed sets.
    ranking.cross_file_candidate_declaration_count += candidates.workspace.size();
    ranking.cross_file_shadowed_declaration_count += ranked.cross_file_shadowed_declaration_count;
    if (!winner_is_same_file) ++ranking.cross_file_winner_declaration_count;
    if (strength >= 2) ++ranking.theme_context_winner_reference_count;
    ranking.ranked_references.push_back(std::move(ranked));
  }
  ranking.source_order_winner_declaration_count = winners.size();
  ranking.source_order_shadowed_declaration_count = shadowed.size();
  resolution.context_matched_reference_count = resolution.occurrence_resolved_reference_count;
  resolution.context_unmatched_reference_count = resolution.occurrence_unresolved_reference_count;

  summary.declaration_candidates =
      declaration_candidates(declarations, file_path, workspace, import_graph);

  const bool has_tokens = summary.declaration_count != 0 || summary.reference_count != 0;
  const bool has_facts = !declarations.empty() || !facts.ref_facts.empty();
  const bool has_cross_file = ranking.cross_file_candidate_declaration_count != 0;
  // The first matching case wins, so cross-file candidates hide same-file shadowing. A reference
  // with two applicable declarations in its file shadows one and leads to
  // "same-file-cascade-ranking-seed"; with a single declaration nothing is shadowed, and the facts
  // lead to "context-aware-resolution-seed".
  if (!has_tokens) {
    summary.status = "empty";
  } else if (has_cross_file) {
    summary.status =
        import_graph ? "cross-file-import-cascade-ranking-seed" : "workspace-cascade-ranking-seed";
  } else if (ranking.source_order_shadowed_declaration_count != 0) {
    summary.status = "same-file-cascade-ranking-seed";
  } else if (!has_facts) {
    summary.status =
        summary.context_signal.wrapper_context_count != 0 ? "context-aware-seed" : "same-file-seed";
  } else {
    summary.status = "context-aware-resolution-seed";
  }
  summary.resolution_scope = !has_cross_file ? "same-file"
                             : import_graph  ? "cross-file-import-candidate"
                                             : "workspace-candidate";
  if (has_tokens) {
    if (!import_graph) summary.blocking_gaps.emplace_back("crossFileImportGraph");
    summary.blocking_gaps.emplace_back("crossPackageCascadeRanking");
    if (ranking.theme_context_winner_reference_count == 0) {
      summary.blocking_gaps.emplace_back("themeOverrideContext");
    }
    // Copied before the unresolved references are added below, so "unresolvedDesignTokenRefs"
    // shows up among the gaps but not among the priorities.
    summary.next_priorities = summary.blocking_gaps;
  } else {
    summary.next_priorities = {"designTokenSeed"};
  }
  if (summary.unresolved_reference_count != 0) {
    summary.blocking_gaps.emplace_back("unresolvedDesignTokenRefs");
  }

  // Most flags follow from the totals above, so this stays after the loop. Cross-package ranking
  // is fixed to false, in line with the gap reported whenever there are tokens.
  summary.capabilities = {
      .same_file_resolution_ready = has_tokens,
      .wrapper_context_signal_ready = summary.context_signal.wrapper_context_count != 0,
      .source_order_signal_ready = has_facts,
      .source_order_cascade_ranking_ready = ranking.ranked_reference_count != 0,
      .workspace_cascade_candidate_signal_ready = has_cross_file,
      .occurrence_resolution_signal_ready = has_facts,
      .selector_context_resolution_ready =
          has_facts && (shapes.root != 0 || shapes.selector_scoped != 0),
      .theme_override_context_signal_ready =
          summary.context_signal.declaration_context_selector_count != 0 ||
          summary.context_signal.declaration_wrapper_context_count != 0,
      .cross_file_import_graph_ready = import_graph,
      .cross_package_cascade_ranking_ready = false,
      .theme_override_context_ready = ranking.theme_context_winner_reference_count != 0,
  };
  return summary;
}

// Turns one file's declarations into the form that the summarizing function takes as its
// workspace. Entries carry their file_path, so the results for several files can be joined in one
// sequence. The import-graph fields stay absent, which counts as the lowest priority in the
// cascade key until something sets them.
std::vector<DesignTokenWorkspaceDeclarationFactV0>
collect_design_token_workspace_declarations(std::string_view file_path,
                                            const StyleSemanticBoundarySummaryV0& summary) {
  std::vector<DesignTokenWorkspaceDeclarationFactV0> declarations;
  const auto& facts = summary.parser_facts.custom_properties.decl_facts;
  declarations.reserve(facts.size());
  for (const ParserIndexCustomPropertyDeclFactV0& fact : facts) {
    declarations.push_back(workspace_declaration_of(fact, file_path));
  }
  return declarations;
}

}  // namespace zavel_semantic::design_tokens
