#include "zavel-parser/src/public_product/intermediate_members.hpp"

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/public_product.hpp"
#include "zavel-parser/src/public_product/intermediate_lookups.hpp"
#include "zavel-parser/src/public_product/source_text.hpp"
#include "zavel-parser/src/public_product/style_blocks.hpp"
#include "zavel-parser/src/public_product/syntax_index.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <limits>
#include <numeric>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace zavel_parser::public_product {

using spans::ParserByteSpanV0;
using syntax_index::ParserDeclarationSyntaxFactV0;
using syntax_index::ProductSyntaxIndexV0;

void WrapperNameLists::add(std::string_view name, const WrapperContext& context) {
  all.emplace_back(name);
  insert_vec_by_wrapper(under_media, under_supports, under_layer, name, context);
}

namespace {

// The distinct texts of a list, numbered in order of first arrival, in one
// open-addressed table: name lists run to tens of thousands of entries, and a
// hash node per name would cost an allocation. Keeps views: the texts must
// outlive it and stay in place.
class DistinctTexts {
public:
  /// Room for `count` texts at most half the table.
  explicit DistinctTexts(std::size_t count)
      : slots_(std::bit_ceil(std::max<std::size_t>(2 * count, 16)), EMPTY) {
    texts_.reserve(count);
  }

  struct Added {
    std::size_t number = 0;
    bool is_new = false;
  };

  Added add(std::string_view text) {
    assert(2 * texts_.size() < slots_.size() && "the table keeps half its slots empty");
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = std::hash<std::string_view>{}(text)&mask;; slot = (slot + 1) & mask) {
      if (slots_[slot] == EMPTY) {
        slots_[slot] = texts_.size();
        texts_.push_back(text);
        return {.number = slots_[slot], .is_new = true};
      }
      if (texts_[slots_[slot]] == text) return {.number = slots_[slot], .is_new = false};
    }
  }

  /// In order of first arrival.
  std::span<const std::string_view> texts() const { return texts_; }

private:
  static constexpr std::size_t EMPTY = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> slots_;  // a number in `texts_`, or EMPTY
  std::vector<std::string_view> texts_;
};

template <class Text> void sort_and_deduplicate_names(std::vector<Text>& names) {
  // Every name is looked up before any is moved, so the views stay valid.
  DistinctTexts seen(names.size());
  std::vector<bool> is_first(names.size());
  for (std::size_t at = 0; at < names.size(); ++at) is_first[at] = seen.add(names[at]).is_new;
  std::size_t kept = 0;
  for (std::size_t at = 0; at < names.size(); ++at) {
    if (!is_first[at]) continue;
    if (kept != at) names[kept] = std::move(names[at]);
    ++kept;
  }
  names.resize(kept);
  std::ranges::sort(names);
}

// Sets `names` to the distinct texts of `views`, sorted; the views are
// sorted and deduplicated first, so only distinct texts are copied.
void assign_sorted_distinct(std::vector<std::string>& names, std::vector<std::string_view>& views) {
  sort_and_deduplicate_names(views);
  names.assign(views.begin(), views.end());
}

}  // namespace

void sort_and_deduplicate(std::vector<std::string>& names) { sort_and_deduplicate_names(names); }

void sort_and_deduplicate(std::vector<std::string_view>& names) {
  sort_and_deduplicate_names(names);
}

spans::ParserRangeV0 range_of_span(std::string_view source, const SourceLineIndex& line_index,
                                   spans::ParserByteSpanV0 span) {
  return line_index.range_for_span(source, span.start, span.end);
}

std::vector<const StyleBlock*> blocks_starting_last_holding(std::span<const PlacedBlock> candidates,
                                                            std::span<const uint64_t> offsets) {
  const auto holds = [](const PlacedBlock& candidate, uint64_t offset) {
    return candidate.target_span.start <= offset && offset < candidate.target_span.end;
  };
  // Most classes are defined once, and one candidate needs no ordering.
  if (candidates.size() == 1) {
    const PlacedBlock& only = candidates.front();
    std::vector<const StyleBlock*> found(offsets.size(), nullptr);
    for (std::size_t at = 0; at < offsets.size(); ++at) {
      if (holds(only, offsets[at])) found[at] = only.block;
    }
    return found;
  }
  std::vector<std::size_t> by_target_start(candidates.size());
  std::iota(by_target_start.begin(), by_target_start.end(), std::size_t{0});
  const auto target_start = [&](std::size_t at) { return candidates[at].target_span.start; };
  if (!std::ranges::is_sorted(by_target_start, {}, target_start)) {
    std::ranges::sort(by_target_start, {}, target_start);
  }
  std::vector<std::size_t> by_offset(offsets.size());
  std::iota(by_offset.begin(), by_offset.end(), std::size_t{0});
  if (!std::ranges::is_sorted(offsets)) {
    std::ranges::sort(by_offset, {}, [&](std::size_t at) { return offsets[at]; });
  }

  // The candidates whose target starts at or before the current offset, the
  // one whose block starts last on top. An entry holds what ranks it and when
  // it ends, so the heap reads no block.
  struct Entered {
    uint64_t block_start = 0;
    std::size_t position = 0;
    const StyleBlock* block = nullptr;
    uint64_t target_end = 0;
  };
  const auto starts_before = [](const Entered& left, const Entered& right) {
    return left.block_start != right.block_start ? left.block_start < right.block_start
                                                 : left.position < right.position;
  };
  std::vector<Entered> entered;
  // Targets that have ended leave the heap only from its top, so ended ones
  // pile up below a live one; the heap is swept of them whenever it has
  // doubled since the last sweep, which keeps it about as small as the
  // nesting around the offset.
  constexpr std::size_t FIRST_SWEEP = 16;
  std::size_t sweep_at = FIRST_SWEEP;
  std::vector<const StyleBlock*> found(offsets.size(), nullptr);
  std::size_t next = 0;
  for (const std::size_t query : by_offset) {
    const uint64_t offset = offsets[query];
    for (; next < by_target_start.size() && target_start(by_target_start[next]) <= offset; ++next) {
      const PlacedBlock& candidate = candidates[by_target_start[next]];
      entered.push_back({.block_start = candidate.block->block_span.start,
                         .position = candidate.position,
                         .block = candidate.block,
                         .target_end = candidate.target_span.end});
      std::ranges::push_heap(entered, starts_before);
    }
    // A target that ends at or before this offset ends before every later
    // offset too, so it can leave for good.
    if (entered.size() >= sweep_at) {
      std::erase_if(entered, [&](const Entered& entry) { return entry.target_end <= offset; });
      std::ranges::make_heap(entered, starts_before);
      sweep_at = std::max(FIRST_SWEEP, 2 * entered.size());
    }
    while (!entered.empty() && entered.front().target_end <= offset) {
      std::ranges::pop_heap(entered, starts_before);
      entered.pop_back();
    }
    if (!entered.empty()) found[query] = entered.front().block;
  }
  return found;
}

namespace {

// The first eight bytes of `text` as an unsigned number, the first byte
// highest and missing bytes zero: numbers in the order of the texts'
// first eight bytes, equal where those are equal.
uint64_t big_endian_prefix(std::string_view text) {
  uint64_t prefix = 0;
  const std::size_t length = std::min(text.size(), sizeof prefix);
  for (std::size_t at = 0; at < length; ++at) {
    prefix |= uint64_t{static_cast<unsigned char>(text[at])} << (8 * (7 - at));
  }
  return prefix;
}

}  // namespace

std::vector<std::size_t> stable_name_order(std::span<const std::string_view> names) {
  // Names repeat many times, so the distinct names are ranked once and every
  // position is then placed by its name's rank, with no string comparison.
  DistinctTexts distinct_names(names.size());
  std::vector<std::size_t> distinct_at(names.size());
  for (std::size_t at = 0; at < names.size(); ++at) {
    distinct_at[at] = distinct_names.add(names[at]).number;
  }
  const std::span<const std::string_view> distinct = distinct_names.texts();
  // Sorted by the first eight bytes as a number before the whole text: most
  // names differ there, and a comparison of two numbers costs less than one
  // of two texts. The names are distinct, so the order is the texts' alone.
  struct Keyed {
    uint64_t prefix = 0;
    std::size_t name = 0;
  };
  std::vector<Keyed> keyed(distinct.size());
  for (std::size_t name = 0; name < distinct.size(); ++name) {
    keyed[name] = {.prefix = big_endian_prefix(distinct[name]), .name = name};
  }
  std::ranges::sort(keyed, [&](const Keyed& left, const Keyed& right) {
    if (left.prefix != right.prefix) return left.prefix < right.prefix;
    return distinct[left.name] < distinct[right.name];
  });
  std::vector<std::size_t> by_name(distinct.size());
  for (std::size_t at = 0; at < keyed.size(); ++at) by_name[at] = keyed[at].name;
  // Where each distinct name's run starts in the result, runs in name order.
  std::vector<std::size_t> run_start(distinct.size(), 0);
  for (const std::size_t name : distinct_at) ++run_start[name];
  std::size_t next = 0;
  for (const std::size_t name : by_name) next += std::exchange(run_start[name], next);
  std::vector<std::size_t> order(names.size());
  for (std::size_t at = 0; at < names.size(); ++at) order[run_start[distinct_at[at]]++] = at;
  return order;
}

std::vector<uint64_t> declaration_lookup_offsets(const facts::ProductFacts& facts) {
  std::vector<uint64_t> offsets;
  for (const facts::ParsedVariableFact& variable : facts.facts.variables) {
    if (variable.kind == facts::ParsedVariableFactKind::CustomDeclaration) {
      offsets.push_back(variable.start);
    }
  }
  for (const facts::ParsedAnimationFact& animation : facts.facts.animations) {
    if (animation.kind != facts::ParsedAnimationFactKind::KeyframesDeclaration) {
      offsets.push_back(animation.start);
    }
  }
  std::ranges::sort(offsets);
  return offsets;
}

CustomPropertyFacts
summarize_custom_property_index_facts(std::string_view source, const facts::ProductFacts& facts,
                                      const StyleBlockIndex& blocks,
                                      const syntax_index::ProductSyntaxIndexV0& syntax_index) {
  using facts::ParsedVariableFactKind;
  const std::vector<facts::ParsedVariableFact>& variables = facts.facts.variables;

  // A declaration's rule is the named block around it that starts last.
  std::vector<uint64_t> declaration_starts;
  for (const facts::ParsedVariableFact& variable : variables) {
    if (variable.kind == ParsedVariableFactKind::CustomDeclaration) {
      declaration_starts.push_back(variable.start);
    }
  }
  const std::vector<const StyleBlock*> rule_blocks =
      blocks_starting_last_holding(blocks.named_blocks_by_target(), declaration_starts);

  CustomPropertyFacts result;
  result.declarations.reserve(declaration_starts.size());
  ParserIndexCustomPropertyFactsV0& family = result.family;
  // Facts cluster in a few places, so the contexts are made, and their
  // selectors listed, once per place and per fact kind.
  std::unordered_map<std::size_t, std::size_t> context_of_place;
  // Parallel to the contexts: whether a declaration or a reference has
  // listed the context's selectors yet.
  std::vector<char> listed_for_declarations;
  std::vector<char> listed_for_references;
  const auto context_at = [&](uint64_t offset) {
    const StyleBlockIndex::Place place = blocks.place_of(offset);
    const auto [found, is_new] =
        context_of_place.try_emplace(place.run_end, result.contexts.size());
    if (is_new) {
      result.contexts.push_back({.selector_contexts = blocks.selector_contexts(place),
                                 .wrapper = wrapper_context_of(blocks.innermost_block(place))});
      listed_for_declarations.push_back(false);
      listed_for_references.push_back(false);
    }
    return found->second;
  };
  // Views into the facts until the lists are sorted.
  std::vector<std::string_view> decl_names;
  std::vector<std::string_view> decl_names_under_media;
  std::vector<std::string_view> decl_names_under_supports;
  std::vector<std::string_view> decl_names_under_layer;
  std::vector<std::string_view> ref_names;
  WrapperNameLists reference_selectors{family.selectors_with_refs_names,
                                       family.selectors_with_refs_under_media_names,
                                       family.selectors_with_refs_under_supports_names,
                                       family.selectors_with_refs_under_layer_names};
  for (const facts::ParsedVariableFact& variable : variables) {
    const bool is_declaration = variable.kind == ParsedVariableFactKind::CustomDeclaration;
    if (!is_declaration && variable.kind != ParsedVariableFactKind::CustomReference) continue;
    const std::size_t context_index = context_at(variable.start);
    const CustomPropertyFacts::Context& context = result.contexts[context_index];
    if (!is_declaration) {
      ref_names.push_back(variable.name);
      if (!std::exchange(listed_for_references[context_index], true)) {
        for (const std::string& selector : context.selector_contexts)
          reference_selectors.add(selector, context.wrapper);
      }
      result.references.push_back({.variable = &variable, .context = context_index});
      continue;
    }

    // Declarations are numbered in the order `rule_blocks` was asked for them.
    const StyleBlock* rule_block = rule_blocks[result.declarations.size()];
    // One of `declaration_lookup_offsets`.
    const ParserDeclarationSyntaxFactV0* declaration =
        syntax_index.innermost_declaration(variable.start);
    ParserByteSpanV0 rule_span{.start = variable.start, .end = variable.end};
    if (rule_block != nullptr) {
      rule_span = rule_block->block_span;
    } else if (declaration != nullptr) {
      rule_span = declaration->byte_span;
    }
    decl_names.push_back(variable.name);
    if (context.wrapper.under_media) decl_names_under_media.push_back(variable.name);
    if (context.wrapper.under_supports) decl_names_under_supports.push_back(variable.name);
    if (context.wrapper.under_layer) decl_names_under_layer.push_back(variable.name);
    if (!std::exchange(listed_for_declarations[context_index], true)) {
      family.decl_context_selectors.insert(family.decl_context_selectors.end(),
                                           context.selector_contexts.begin(),
                                           context.selector_contexts.end());
    }
    result.declarations.push_back(
        {.variable = &variable,
         .value = declaration == nullptr
                      ? std::string_view()
                      : trimmed_source_slice(source, declaration->value_byte_span).value_or(""),
         .rule_span = rule_span,
         .context = context_index});
  }

  for (std::vector<std::string>* names :
       {&family.decl_context_selectors, &family.selectors_with_refs_names,
        &family.selectors_with_refs_under_media_names,
        &family.selectors_with_refs_under_supports_names,
        &family.selectors_with_refs_under_layer_names}) {
    sort_and_deduplicate(*names);
  }
  for (auto [views, names] :
       {std::pair{&decl_names, &family.decl_names},
        std::pair{&decl_names_under_media, &family.decl_names_under_media},
        std::pair{&decl_names_under_supports, &family.decl_names_under_supports},
        std::pair{&decl_names_under_layer, &family.decl_names_under_layer},
        std::pair{&ref_names, &family.ref_names}}) {
    assign_sorted_distinct(*names, *views);
  }

  // Each fact has its own source order, so none equals another, and a
  // stable order on the fields before that one gives the records' order.
  std::vector<std::string_view> names(result.references.size());
  std::ranges::transform(result.references, names.begin(),
                         [](const CustomPropertyFacts::Reference& reference) {
                           return std::string_view(reference.variable->name);
                         });
  result.ref_order = stable_name_order(names);
  names.resize(result.declarations.size());
  std::ranges::transform(result.declarations, names.begin(),
                         [](const CustomPropertyFacts::Declaration& declaration) {
                           return std::string_view(declaration.variable->name);
                         });
  result.decl_order = stable_name_order(names);
  // Equal names come in runs, each then ordered by value.
  for_each_name_run(result.decl_order, names, [&](std::span<std::size_t> run) {
    std::ranges::stable_sort(run, {},
                             [&](std::size_t at) { return result.declarations[at].value; });
  });
  return result;
}

ParserIndexKeyframesFactsV0
summarize_keyframes_index_facts(std::string_view source, const SourceLineIndex& line_index,
                                const facts::ProductFacts& facts, const StyleBlockIndex& blocks,
                                const syntax_index::ProductSyntaxIndexV0& syntax_index) {
  using facts::ParsedAnimationFactKind;
  const std::vector<facts::ParsedAnimationFact>& animations = facts.facts.animations;
  // A reference may come before the keyframes it names.
  std::unordered_set<std::string_view> declared;
  for (const facts::ParsedAnimationFact& animation : animations) {
    if (animation.kind == ParsedAnimationFactKind::KeyframesDeclaration) {
      declared.insert(animation.name);
    }
  }

  ParserIndexKeyframesFactsV0 result;
  WrapperNameLists declared_names{result.names, result.names_under_media,
                                  result.names_under_supports, result.names_under_layer};
  WrapperNameLists animation_selectors{result.selectors_with_animation_ref_names,
                                       result.selectors_with_animation_refs_under_media_names,
                                       result.selectors_with_animation_refs_under_supports_names,
                                       result.selectors_with_animation_refs_under_layer_names};
  WrapperNameLists animation_name_selectors{
      result.selectors_with_animation_name_ref_names,
      result.selectors_with_animation_name_refs_under_media_names,
      result.selectors_with_animation_name_refs_under_supports_names,
      result.selectors_with_animation_name_refs_under_layer_names};
  ListedPlaces listed;
  for (const facts::ParsedAnimationFact& animation : animations) {
    const WrapperContext context = blocks.wrapper_context_for_offset(animation.start);
    const ParserByteSpanV0 span{.start = animation.start, .end = animation.end};
    if (animation.kind == ParsedAnimationFactKind::KeyframesDeclaration) {
      const ParserByteSpanV0 rule_span =
          shortest_containing_span(syntax_index.keyframes_rule_spans, animation.start)
              .value_or(span);
      result.decl_facts.push_back({
          .name = animation.name,
          .source_order = result.decl_facts.size(),
          .byte_span = span,
          .range = range_of_span(source, line_index, span),
          .rule_byte_span = rule_span,
          .rule_range = range_of_span(source, line_index, rule_span),
      });
      declared_names.add(animation.name, context);
      continue;
    }

    // One of `declaration_lookup_offsets`.
    const ParserDeclarationSyntaxFactV0* declaration =
        syntax_index.innermost_declaration(animation.start);
    const bool is_animation_name =
        declaration != nullptr && declaration->property == "animation-name";
    result.ref_facts.push_back({
        .name = animation.name,
        .property = is_animation_name ? "animation-name" : "animation",
        .source_order = result.ref_facts.size(),
        .byte_span = span,
        .range = range_of_span(source, line_index, span),
    });
    if (!declared.contains(animation.name)) continue;
    (is_animation_name ? result.animation_name_ref_names : result.animation_ref_names)
        .push_back(animation.name);
    const StyleBlockIndex::NamedPlace place = blocks.named_place_of(animation.start);
    if (!listed.is_first_listing(place, context, is_animation_name ? 1 : 0)) continue;
    WrapperNameLists& selectors =
        is_animation_name ? animation_name_selectors : animation_selectors;
    for (const std::string& selector : blocks.selector_names(place)) {
      selectors.add(selector, context);
    }
  }

  sort_and_deduplicate(result.decl_facts);
  sort_and_deduplicate(result.ref_facts);
  for (std::vector<std::string>* names :
       {&result.names, &result.names_under_media, &result.names_under_supports,
        &result.names_under_layer, &result.animation_ref_names, &result.animation_name_ref_names,
        &result.selectors_with_animation_ref_names, &result.selectors_with_animation_name_ref_names,
        &result.selectors_with_animation_refs_under_media_names,
        &result.selectors_with_animation_refs_under_supports_names,
        &result.selectors_with_animation_refs_under_layer_names,
        &result.selectors_with_animation_name_refs_under_media_names,
        &result.selectors_with_animation_name_refs_under_supports_names,
        &result.selectors_with_animation_name_refs_under_layer_names}) {
    sort_and_deduplicate(*names);
  }
  return result;
}

ParserIndexComposesFactsV0 summarize_composes_index_facts(std::string_view source,
                                                          const SourceLineIndex& line_index,
                                                          const facts::ProductFacts& facts,
                                                          const StyleBlockIndex& blocks) {
  using facts::ParsedCssModuleComposesEdgeKind;
  using facts::ParsedCssModuleComposesFactKind;
  ParserIndexComposesFactsV0 result;

  // The kind text, the class-name count and the owner lists of one edge kind.
  struct KindLists {
    std::string_view kind;
    uint64_t& class_name_count;
    WrapperNameLists owners;
  };
  const auto kind_lists = [&](ParsedCssModuleComposesEdgeKind kind) -> KindLists {
    switch (kind) {
    case ParsedCssModuleComposesEdgeKind::Global:
      return {"global",
              result.global_class_name_count,
              {result.global_selector_names, result.global_selector_names_under_media,
               result.global_selector_names_under_supports,
               result.global_selector_names_under_layer}};
    case ParsedCssModuleComposesEdgeKind::External:
      return {"external",
              result.imported_class_name_count,
              {result.imported_selector_names, result.imported_selector_names_under_media,
               result.imported_selector_names_under_supports,
               result.imported_selector_names_under_layer}};
    case ParsedCssModuleComposesEdgeKind::Local:
      break;
    }
    return {"local",
            result.local_class_name_count,
            {result.local_selector_names, result.local_selector_names_under_media,
             result.local_selector_names_under_supports, result.local_selector_names_under_layer}};
  };
  WrapperNameLists all_owners{result.selectors_with_composes_names,
                              result.selectors_with_composes_under_media_names,
                              result.selectors_with_composes_under_supports_names,
                              result.selectors_with_composes_under_layer_names};
  WrapperNameLists import_sources{result.import_sources, result.import_sources_under_media,
                                  result.import_sources_under_supports,
                                  result.import_sources_under_layer};

  // The target facts by start, so that each edge only visits those inside it.
  std::vector<const facts::ParsedCssModuleComposesFact*> targets;
  for (const facts::ParsedCssModuleComposesFact& token : facts.facts.css_module_composes) {
    if (token.kind == ParsedCssModuleComposesFactKind::Target) targets.push_back(&token);
  }
  std::ranges::stable_sort(targets, {}, &facts::ParsedCssModuleComposesFact::start);

  for (const facts::ParsedCssModuleComposesEdgeFact& edge : facts.facts.css_module_composes_edges) {
    std::vector<ParserIndexComposesClassTokenV0> class_tokens;
    for (auto at = std::ranges::lower_bound(targets, edge.start, {},
                                            &facts::ParsedCssModuleComposesFact::start);
         at != targets.end() && (*at)->start <= edge.end; ++at) {
      const facts::ParsedCssModuleComposesFact& token = **at;
      if (token.end > edge.end ||
          std::ranges::find(edge.target_names, token.name) == edge.target_names.end()) {
        continue;
      }
      const ParserByteSpanV0 span{.start = token.start, .end = token.end};
      class_tokens.push_back({.class_name = token.name,
                              .byte_span = span,
                              .range = range_of_span(source, line_index, span)});
    }
    sort_and_deduplicate(class_tokens);

    KindLists lists = kind_lists(edge.kind);
    const ParserByteSpanV0 span{.start = edge.start, .end = edge.end};
    result.edges.push_back({
        .kind = lists.kind,
        .owner_selector_names = edge.owner_names,
        .target_names = edge.target_names,
        .import_source = edge.import_source,
        .class_tokens = std::move(class_tokens),
        .byte_span = span,
        .range = range_of_span(source, line_index, span),
    });

    const WrapperContext context = blocks.wrapper_context_for_offset(edge.start);
    const uint64_t class_names = edge.owner_names.size() * edge.target_names.size();
    result.class_name_count += class_names;
    lists.class_name_count += class_names;
    for (const std::string& owner : edge.owner_names) {
      all_owners.add(owner, context);
      lists.owners.add(owner, context);
    }
    if (edge.kind != ParsedCssModuleComposesEdgeKind::External || !edge.import_source) continue;
    // Once per owner: each owner imports the classes from that source.
    for (std::size_t owner = 0; owner < edge.owner_names.size(); ++owner) {
      import_sources.add(*edge.import_source, context);
    }
  }

  for (std::vector<std::string>* owners :
       {&result.selectors_with_composes_names, &result.selectors_with_composes_under_media_names,
        &result.selectors_with_composes_under_supports_names,
        &result.selectors_with_composes_under_layer_names, &result.local_selector_names,
        &result.imported_selector_names, &result.global_selector_names,
        &result.local_selector_names_under_media, &result.local_selector_names_under_supports,
        &result.local_selector_names_under_layer, &result.imported_selector_names_under_media,
        &result.imported_selector_names_under_supports, &result.imported_selector_names_under_layer,
        &result.global_selector_names_under_media, &result.global_selector_names_under_supports,
        &result.global_selector_names_under_layer}) {
    sort_and_deduplicate(*owners);
  }
  for (std::vector<std::string>* sources :
       {&result.import_sources, &result.import_sources_under_media,
        &result.import_sources_under_supports, &result.import_sources_under_layer}) {
    std::ranges::sort(*sources);
  }
  sort_and_deduplicate(result.edges);
  return result;
}

ParserIndexWrapperFactsV0 summarize_wrapper_index_facts(const StyleBlockIndex& blocks) {
  // Views into the blocks until the lists are sorted and deduplicated.
  std::vector<std::string_view> under_media;
  std::vector<std::string_view> under_supports;
  std::vector<std::string_view> under_layer;
  for (const StyleBlock& block : blocks.blocks()) {
    for (const std::string& entry : block.selector_names) {
      if (block.under_media) under_media.push_back(entry);
      if (block.under_supports) under_supports.push_back(entry);
      if (block.under_layer) under_layer.push_back(entry);
    }
  }
  ParserIndexWrapperFactsV0 result;
  assign_sorted_distinct(result.selectors_under_media_names, under_media);
  assign_sorted_distinct(result.selectors_under_supports_names, under_supports);
  assign_sorted_distinct(result.selectors_under_layer_names, under_layer);
  return result;
}

}  // namespace zavel_parser::public_product
