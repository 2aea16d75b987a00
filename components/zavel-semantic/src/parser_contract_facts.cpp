/*
 * Turns the parser's flat facts about one style file, together with its source and lossless tree,
 * into one summary record of sorted name lists, per-occurrence facts and counts. The entry point
 * at the end runs one independent builder per topic, and none of them reads another's result, so
 * their order is free. Two helpers carry the shared work: a line index built once per call that
 * turns byte spans into line ranges, and a context index that tells which selectors, conditions
 * and layers surround a custom property. In the builders, name lists are collected raw while
 * looping and reduced to sets afterwards, so counts taken from their sizes must come after that
 * reduction. Facts that carry a source order are numbered from 0 within their own list, following
 * the order in which the parser lists them.
 */
#include "zavel-semantic/src/parser_contract_facts.hpp"

#include "base/src/enum_text.hpp"
#include "green_tree/src/cursor.hpp"
#include "green_tree/src/red.hpp"
#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/public_product.hpp"
#include "zavel-parser/src/public_product/source_text.hpp"
#include "zavel-semantic/src/lib.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace zavel_semantic::parser_contract_facts {
namespace {

namespace facts = zavel_parser::facts;
using NameList = std::vector<std::string>;
using types::ParserByteSpanV0;
using types::ParserRangeV0;

// Sorts by bytes (`std::string` compares its chars as unsigned) and drops
// repeats: the shape of every name list here.
NameList into_name_set(NameList names) {
  // The sort has to come first because `std::unique` removes only neighbouring repeats: b, a, b
  // becomes a, b, b and then a, b. An empty list stays empty.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// The ranges of many spans of one source, as `parser_range_for_byte_span`
// gives them, through one line index rather than a scan per span: an offset
// inside a code point lands after it, one past the end at the end.
class SpanRanges {
public:
  // Holds a view of the source, not a copy, so the text must outlive this object.
  explicit SpanRanges(std::string_view source) : source_(source), lines_(source) {}

  // Start and end are converted independently, so a reversed span is not reordered and gives a
  // reversed range.
  ParserRangeV0 range_of(ParserByteSpanV0 span) const {
    return {.start = position_of(span.start), .end = position_of(span.end)};
  }

private:
  types::ParserPositionV0 position_of(uint64_t offset) const {
    // The clamp runs in 64 bits before the narrowing cast, so a huge offset cannot wrap into a
    // small one where `size_t` is 32 bits. It also has to precede the boundary walk, which then
    // starts no further than the end of the text. In the three bytes of "aé", offset 2 lies inside
    // the second character and moves to 3, and offset 9 is clamped to 3.
    std::size_t at = static_cast<std::size_t>(std::min<uint64_t>(offset, source_.size()));
    while (!zavel_syntax::utf8::is_boundary(source_, at)) ++at;
    return lines_.position_for_byte_offset(source_, at);
  }

  std::string_view source_;
  zavel_parser::public_product::SourceLineIndex lines_;
};

// -- Lossless tree --------------------------------------------------------------

ParserLosslessCstFactsV0 lossless_cst_facts(uint64_t source_byte_len, uint64_t token_count,
                                            uint64_t root_child_count, uint64_t diagnostic_count,
                                            const green_tree::SyntaxNode& root) {
  // Checks every node and token end against the reported length; one walk
  // with the cursor's own stack, so deep nesting costs no recursion.
  struct Visitor {
    uint64_t source_byte_len;
    // Both flags start true and are only ever cleared, so a single bad span decides the result
    // whatever follows it, and a tree without tokens reports its token spans as within the source.
    bool tokens_within = true;
    bool nodes_within = true;

    bool enter(const green_tree::CursorNode& node) {
      // A node carries a start and a length rather than an end. The sum is widened to 64 bits so
      // that a start near the 32-bit limit cannot wrap round and pass the check.
      if (uint64_t{node.start} + node.green->text_len() > source_byte_len) nodes_within = false;
      return true;
    }
    void leave(const green_tree::CursorNode&) {}
    bool token(const green_tree::CursorToken& token) {
      // A token has an explicit end, so a reversed span is possible here and counts as a failure
      // too, even when its end lies within the source.
      if (token.end < token.start || uint64_t{token.end} > source_byte_len) tokens_within = false;
      return true;
    }
  };
  Visitor visitor{source_byte_len};
  green_tree::TreeCursor cursor(root.tree().token_texts());
  // The walk begins at the root's own start offset rather than at 0, so the spans it checks are
  // measured from the same origin as the reported length.
  cursor.walk(root.green(), root.text_range().start, visitor);
  return {.source_byte_len = source_byte_len,
          .token_count = token_count,
          .root_node_count = root_child_count,
          .diagnostic_count = diagnostic_count,
          .all_token_spans_within_source = visitor.tokens_within,
          .all_node_spans_within_source = visitor.nodes_within};
}

// -- Class selectors ------------------------------------------------------------

// The block of a BEM element ("__") or, when there is none, of a modifier
// ("--"). A separator that opens the name is no BEM separator, and an opening
// "__" rules out looking for "--".
std::optional<std::string> bem_parent(std::string_view name) {
  // "card__title--big" gives "card", because "__" is looked for first and its first occurrence
  // wins; "btn--primary" has no "__" and gives "btn"; "a--b__c" gives "a--b". "__x--y" finds its
  // separator at 0 and gives none.
  std::size_t separator = name.find("__");
  if (separator == std::string_view::npos) separator = name.find("--");
  if (separator == std::string_view::npos || separator == 0) return std::nullopt;
  return std::string(name.substr(0, separator));
}

// Only the white space of the CSS grammar counts between `&` and the dot: a
// selector is plain ASCII there.
bool is_selector_white_space(char byte) {
  return byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' || byte == ' ';
}

// The offset of the last byte before `end` that is no selector white space.
std::optional<std::size_t> last_non_white_space_before(std::string_view source, std::size_t end) {
  // Testing `end` before decrementing keeps the unsigned offset from wrapping, so 0 gives none.
  // `end` must not exceed the size of the source, since the byte just before it is read.
  while (end > 0) {
    --end;
    if (!is_selector_white_space(source[end])) return end;
  }
  return std::nullopt;
}

// A class glued (or spaced) after `&` takes its meaning from the parent
// selector: renaming it alone is unsafe. `start` is where the fact starts,
// at its dot or just after it.
bool is_nested_under_ampersand(std::string_view source, std::size_t start) {
  // In `&.on` a fact starting at the dot (1) or at the name (2) leads to the same dot, and the
  // byte before it is `&`, so the answer is true; `& .on` is true as well, as the space is
  // skipped. In `.a.on` the byte before the second dot is `a`, so the answer is false. A start at
  // or past the end of the source is answered with false before any byte is read.
  if (start >= source.size()) return false;
  std::size_t dot = start;
  if (source[start] != '.') {
    const auto before = last_non_white_space_before(source, start);
    if (!before || source[*before] != '.') return false;
    dot = *before;
  }
  // A dot with nothing but white space before it has no `&` either, so the absent value reads as
  // false.
  const auto before_dot = last_non_white_space_before(source, dot);
  return before_dot && source[*before_dot] == '&';
}

// Builds one definition per class fact, repeats included, and beside them the name sets and
// counts. Facts of other selector kinds are skipped before numbering, so they leave no gaps in the
// source order.
ParserIndexSelectorFactsV0 selector_facts(std::string_view source, const SpanRanges& ranges,
                                          const std::vector<facts::ParsedSelectorFact>& selectors) {
  ParserIndexSelectorFactsV0 result;
  uint64_t class_fact_count = 0;
  for (const facts::ParsedSelectorFact& fact : selectors) {
    if (fact.kind != facts::ParsedSelectorFactKind::Class) continue;
    ParserIndexSelectorDefinitionFactV0 definition;
    definition.name = fact.name;
    definition.source_order = class_fact_count++;
    definition.byte_span = {.start = fact.start, .end = fact.end};
    definition.range = ranges.range_of(definition.byte_span);
    // The BEM test comes first and settles the case: `&.card--big` is recorded as a BEM suffix
    // with parent "card", not as nested. Because that test looks at the name alone, one name can
    // never land in both the BEM set and the nested set. A class that meets neither test keeps the
    // default kind of the definition.
    if (auto parent = bem_parent(fact.name)) {
      // The parent is copied into the list here because the same optional is moved into the
      // definition a few lines further down; swapping the two would store an emptied string.
      result.bem_suffix_parent_names.push_back(*parent);
      result.bem_suffix_safe_names.push_back(fact.name);
      definition.nested_safety_kind = NestedSafetyKindV0::BemSuffixSafe;
      definition.bem_suffix_parent_name = std::move(parent);
    } else if (is_nested_under_ampersand(source, fact.start)) {
      result.nested_unsafe_names.push_back(fact.name);
      definition.nested_safety_kind = NestedSafetyKindV0::NestedUnsafe;
    }
    result.names.push_back(fact.name);
    result.definition_facts.push_back(std::move(definition));
  }
  result.names = into_name_set(std::move(result.names));
  result.bem_suffix_parent_names = into_name_set(std::move(result.bem_suffix_parent_names));
  result.bem_suffix_safe_names = into_name_set(std::move(result.bem_suffix_safe_names));
  result.nested_unsafe_names = into_name_set(std::move(result.nested_unsafe_names));
  // Source orders are unique within this list, so the pair of name and order never ties and the
  // unstable sort still gives one fixed result: repeats of a name stand together, earliest first.
  std::sort(result.definition_facts.begin(), result.definition_facts.end(),
            [](const auto& left, const auto& right) {
              return std::tie(left.name, left.source_order) <
                     std::tie(right.name, right.source_order);
            });
  // "flat" counts facts while the other two count names: the facts of a
  // repeated BEM or nested name are subtracted once. Distinct names never
  // outnumber their facts, so the floor at 0 only guards the arithmetic.
  const auto saturating_minus = [](uint64_t left, uint64_t right) {
    return left > right ? left - right : 0;
  };
  // These sizes are read after the lists became sets. For `.card`, `.card__title` twice and `&.on`
  // there are 4 class facts, one distinct BEM name and one distinct nested name, so flat is 4 - 1
  // - 1 = 2. A name written both as `.on` and as `&.on` has two facts and one nested name, which
  // leaves 1 for flat.
  result.bem_suffix_count = result.bem_suffix_safe_names.size();
  result.nested_safety_counts = {
      .flat =
          saturating_minus(saturating_minus(class_fact_count, result.bem_suffix_safe_names.size()),
                           result.nested_unsafe_names.size()),
      .bem_suffix_safe = result.bem_suffix_safe_names.size(),
      .nested_unsafe = result.nested_unsafe_names.size()};
  return result;
}

// -- CSS Modules @value -----------------------------------------------------------

ParserIndexValueFactsV0 value_facts(const facts::ParsedStyleFacts& facts) {
  // Sorts the facts into three lists by kind; a kind without a case here adds nothing.
  ParserIndexValueFactsV0 result;
  for (const facts::ParsedCssModuleValueFact& fact : facts.css_module_values) {
    switch (fact.kind) {
    case facts::ParsedCssModuleValueFactKind::Definition:
      result.decl_names.push_back(fact.name);
      break;
    case facts::ParsedCssModuleValueFactKind::Reference:
      result.ref_names.push_back(fact.name);
      break;
    case facts::ParsedCssModuleValueFactKind::ImportSource:
      result.import_sources.push_back(fact.name);
      break;
    }
  }
  result.decl_names = into_name_set(std::move(result.decl_names));
  result.import_sources = into_name_set(std::move(result.import_sources));
  result.ref_names = into_name_set(std::move(result.ref_names));
  // Copied after the reduction, so both reference lists hold the same sorted set.
  result.local_ref_names = result.ref_names;
  // Counts import edges, not distinct names, so repeated edges each add one.
  result.import_alias_count = facts.css_module_value_import_edges.size();
  return result;
}

// -- Custom properties -------------------------------------------------------------

// The value of the custom property declared at `start`, cut from the source
// without the tree: the declaration runs from the last ";" or "{" before it
// to the first ";" (included) or "}" (excluded) after it, the value from its
// first ":". Empty when the region cannot be sliced.
std::string custom_property_value(std::string_view source, uint64_t start) {
  // In `.a{--x: 1px; color:red}` the declaration starts at 3. The opener is the "{" at 2 and the
  // closer the ";" at 11, so the region is bytes 3 to 12, "--x: 1px;". After its first colon
  // stands " 1px;", which is trimmed and stripped to "1px".
  if (start > source.size()) return {};
  const std::size_t at = static_cast<std::size_t>(start);
  // At offset 0 there is nothing to search, and `at - 1` would wrap to the largest value and make
  // the backward search cover the whole source. Without an opener the region starts at the
  // declaration itself.
  const std::size_t opener = at == 0 ? std::string_view::npos : source.find_last_of(";{", at - 1);
  const std::size_t region_start = opener == std::string_view::npos ? at : opener + 1;
  const std::size_t closer = source.find_first_of(";}", at);
  // A last declaration may lack its ";". It then ends before the "}" that closes the block, or at
  // the end of the source when neither follows.
  const std::size_t region_end = closer == std::string_view::npos ? source.size()
                                 : source[closer] == ';'          ? closer + 1
                                                                  : closer;
  const auto region = zavel_parser::public_product::source_slice(source, region_start, region_end);
  if (!region || region->empty()) return {};
  // Only the first colon separates name from value, so later colons stay part of the value.
  const std::size_t colon = region->find(':');
  if (colon == std::string_view::npos) return {};
  using zavel_parser::public_product::trim_white_space;
  std::string_view value = trim_white_space(region->substr(colon + 1));
  while (value.ends_with(';')) value.remove_suffix(1);
  // The second trim is needed because removing the ";" can expose white space: "1px ;" becomes
  // "1px " and then "1px".
  return std::string(trim_white_space(value));
}

// `more` must be a different list from `names`, because inserting a vector's own range into itself
// is undefined.
void append_all(NameList& names, const NameList& more) {
  names.insert(names.end(), more.begin(), more.end());
}

// Splits the variable facts into declarations and references of custom properties and gives each
// the context at its start offset. For `--x` declared in `@media print { .a { --x: 1 } }` that is
// the selector ".a", the condition "@media print" and the media flag. Other variable kinds, such
// as those of Sass, are skipped.
ParserIndexCustomPropertyFactsV0
custom_property_facts(std::string_view source, const green_tree::SyntaxNode& root,
                      const SpanRanges& ranges,
                      const std::vector<facts::ParsedVariableFact>& variables) {
  ParserIndexCustomPropertyFactsV0 result;
  std::optional<StyleOffsetContextIndex> contexts;  // built at the first custom property
  for (const facts::ParsedVariableFact& fact : variables) {
    const bool is_declaration = fact.kind == facts::ParsedVariableFactKind::CustomDeclaration;
    if (!is_declaration && fact.kind != facts::ParsedVariableFactKind::CustomReference) continue;
    // Building the index walks the whole tree, so a file without custom properties never pays for
    // it, and later facts reuse the one already built.
    if (!contexts) contexts.emplace(source, root);
    StyleOffsetContext context = contexts->context_at(fact.start);
    if (is_declaration) {
      result.decl_names.push_back(fact.name);
      // The selectors are copied out here, before the fact below moves them away; after that move
      // the context's lists must not be read again. The flags are plain booleans and stay
      // readable.
      append_all(result.decl_context_selectors, context.selector_contexts);
      if (context.under_media) result.decl_names_under_media.push_back(fact.name);
      if (context.under_supports) result.decl_names_under_supports.push_back(fact.name);
      if (context.under_layer) result.decl_names_under_layer.push_back(fact.name);
      const ParserByteSpanV0 span{.start = fact.start, .end = fact.end};
      // The list's size is read while the argument is being built, before the element is added, so
      // the first declaration gets order 0 and the order equals the index in the list.
      result.decl_facts.push_back({.name = fact.name,
                                   .value = custom_property_value(source, fact.start),
                                   .source_order = result.decl_facts.size(),
                                   .byte_span = span,
                                   .range = ranges.range_of(span),
                                   .selector_contexts = std::move(context.selector_contexts),
                                   .condition_context = std::move(context.condition_context),
                                   .layer_names = std::move(context.layer_names),
                                   .under_media = context.under_media,
                                   .under_supports = context.under_supports,
                                   .under_layer = context.under_layer});
      continue;
    }
    // For references the context lists collect the selectors of the enclosing rules, not the
    // property names as they do for declarations. A reference outside any style rule therefore
    // adds its name here but no selector below.
    result.ref_names.push_back(fact.name);
    append_all(result.selectors_with_refs_names, context.selector_contexts);
    if (context.under_media) {
      append_all(result.selectors_with_refs_under_media_names, context.selector_contexts);
    }
    if (context.under_supports) {
      append_all(result.selectors_with_refs_under_supports_names, context.selector_contexts);
    }
    if (context.under_layer) {
      append_all(result.selectors_with_refs_under_layer_names, context.selector_contexts);
    }
    // References are numbered apart from declarations, so equal orders in the two lists say
    // nothing about which comes first in the file.
    result.ref_facts.push_back({.name = fact.name,
                                .source_order = result.ref_facts.size(),
                                .selector_contexts = std::move(context.selector_contexts),
                                .condition_context = std::move(context.condition_context),
                                .layer_names = std::move(context.layer_names),
                                .under_media = context.under_media,
                                .under_supports = context.under_supports,
                                .under_layer = context.under_layer});
  }
  // Works through pointers so that the lists in the result are replaced in place. The two fact
  // lists are left out on purpose of their order: they keep repeats, and sorting them would break
  // the match between index and source order.
  for (NameList* names :
       {&result.decl_names, &result.decl_context_selectors, &result.decl_names_under_media,
        &result.decl_names_under_supports, &result.decl_names_under_layer, &result.ref_names,
        &result.selectors_with_refs_names, &result.selectors_with_refs_under_media_names,
        &result.selectors_with_refs_under_supports_names,
        &result.selectors_with_refs_under_layer_names}) {
    *names = into_name_set(std::move(*names));
  }
  return result;
}

// -- Sass -------------------------------------------------------------------------

// The name list of each Sass symbol kind, by its number; kinds past the
// last read as function calls.
constexpr std::array<NameList ParserSassSyntaxFactsV0::*, 6> SASS_SYMBOL_NAME_LISTS = {
    &ParserSassSyntaxFactsV0::variable_decl_names, &ParserSassSyntaxFactsV0::variable_ref_names,
    &ParserSassSyntaxFactsV0::mixin_decl_names,    &ParserSassSyntaxFactsV0::mixin_include_names,
    &ParserSassSyntaxFactsV0::function_decl_names, &ParserSassSyntaxFactsV0::function_call_names,
};

ParserSassSyntaxFactsV0 sass_facts(const facts::ParsedStyleFacts& facts) {
  ParserSassSyntaxFactsV0 result;
  for (const facts::ParsedSassSymbolFact& fact : facts.sass_symbols) {
    // The kind's number is used directly as the index, so the table must follow the order of the
    // enumeration; a kind inserted in its middle would shift names into the wrong lists without an
    // error. The clamp keeps the access in bounds: a kind numbered 7 reads entry 5, the function
    // calls.
    const std::size_t kind = std::min<std::size_t>(static_cast<std::size_t>(fact.kind),
                                                   SASS_SYMBOL_NAME_LISTS.size() - 1);
    (result.*SASS_SYMBOL_NAME_LISTS[kind]).push_back(fact.name);
  }
  for (const facts::ParsedSassModuleEdgeFact& edge : facts.sass_module_edges) {
    switch (edge.kind) {
    case facts::ParsedSassModuleEdgeKind::Use:
      result.module_use_sources.push_back(edge.source);
      // An edge that states no namespace kind is recorded as "default". Use edges keep their order
      // and repeats, while the source lists are reduced to sets at the end.
      result.module_use_edges.push_back(
          {.source = edge.source,
           .namespace_kind = std::string(edge.namespace_kind.value_or("default")),
           .namespace_name = edge.namespace_name});
      break;
    // A forward adds a source but no use edge, since Sass `@forward` passes members on without
    // making them available in the forwarding file itself.
    case facts::ParsedSassModuleEdgeKind::Forward:
      result.module_forward_sources.push_back(edge.source);
      break;
    case facts::ParsedSassModuleEdgeKind::Import:
      result.module_import_sources.push_back(edge.source);
      // Sass `@import` brings members in without a prefix, so it is recorded among the use edges
      // as a wildcard with no namespace name.
      result.module_use_edges.push_back(
          {.source = edge.source, .namespace_kind = "wildcard", .namespace_name = std::nullopt});
      break;
    }
  }
  for (NameList* names :
       {&result.variable_decl_names, &result.variable_ref_names, &result.mixin_decl_names,
        &result.mixin_include_names, &result.function_decl_names, &result.function_call_names,
        &result.module_use_sources, &result.module_forward_sources,
        &result.module_import_sources}) {
    *names = into_name_set(std::move(*names));
  }
  return result;
}

// -- Keyframes ----------------------------------------------------------------------

ParserIndexKeyframesFactsV0 keyframes_facts(const facts::ParsedStyleFacts& facts) {
  // Any animation fact that is not a keyframes declaration goes to the references, so a new kind
  // of fact would land there too.
  ParserIndexKeyframesFactsV0 result;
  for (const facts::ParsedAnimationFact& fact : facts.animations) {
    (fact.kind == facts::ParsedAnimationFactKind::KeyframesDeclaration ? result.names
                                                                       : result.animation_ref_names)
        .push_back(fact.name);
  }
  result.names = into_name_set(std::move(result.names));
  result.animation_ref_names = into_name_set(std::move(result.animation_ref_names));
  // Copied once the references are a sorted set, so the two lists are equal.
  result.animation_name_ref_names = result.animation_ref_names;
  return result;
}

// -- CSS Modules composes -------------------------------------------------------------

ParserIndexComposesFactsV0 composes_facts(const facts::ParsedStyleFacts& facts) {
  using EdgeKind = facts::ParsedCssModuleComposesEdgeKind;
  // Target names come from the edges, while import sources come from both the edges and the
  // separate source facts. A source reported by both appears once after the reduction.
  ParserIndexComposesFactsV0 result;
  for (const facts::ParsedCssModuleComposesEdgeFact& edge : facts.css_module_composes_edges) {
    // The last branch takes whatever is neither local nor global, so the imported names need no
    // import source to be listed; the source is recorded separately when the edge has one.
    NameList& names = edge.kind == EdgeKind::Local    ? result.local_selector_names
                      : edge.kind == EdgeKind::Global ? result.global_selector_names
                                                      : result.imported_selector_names;
    names.insert(names.end(), edge.target_names.begin(), edge.target_names.end());
    if (edge.kind == EdgeKind::External && edge.import_source) {
      result.import_sources.push_back(*edge.import_source);
    }
  }
  for (const facts::ParsedCssModuleComposesFact& fact : facts.css_module_composes) {
    if (fact.kind == facts::ParsedCssModuleComposesFactKind::ImportSource) {
      result.import_sources.push_back(fact.name);
    }
  }
  result.local_selector_names = into_name_set(std::move(result.local_selector_names));
  result.imported_selector_names = into_name_set(std::move(result.imported_selector_names));
  result.global_selector_names = into_name_set(std::move(result.global_selector_names));
  result.import_sources = into_name_set(std::move(result.import_sources));
  // The counts are of distinct names and must follow the reduction. The total adds the three sets
  // without merging them: local a with imported a and b gives 1 + 2 + 0 = 3, although only two
  // different names occur.
  result.local_class_name_count = result.local_selector_names.size();
  result.imported_class_name_count = result.imported_selector_names.size();
  result.global_class_name_count = result.global_selector_names.size();
  result.class_name_count = result.local_class_name_count + result.imported_class_name_count +
                            result.global_class_name_count;
  return result;
}

}  // namespace

std::string_view nested_safety_kind_name(NestedSafetyKindV0 kind) { return base::enum_text(kind); }

// `source`, `facts` and `root` must belong to the same text, because fact offsets index straight
// into the source and are looked up in the tree's spans. The length and the three counts are
// copied into the result as given; only the length is also used, as the limit for the span checks,
// and it is not compared with the size of `source`.
ParserBoundarySyntaxFactsV0 summarize_zavel_parser_contract_facts(
    std::string_view source, uint64_t source_byte_len, uint64_t token_count,
    uint64_t root_child_count, uint64_t diagnostic_count,
    const zavel_parser::facts::ParsedStyleFacts& facts, const green_tree::SyntaxNode& root) {
  // Built once and passed by reference to the selector and custom property builders, so the source
  // is indexed for lines a single time.
  const SpanRanges ranges(source);
  return {.lossless_cst = lossless_cst_facts(source_byte_len, token_count, root_child_count,
                                             diagnostic_count, root),
          .selectors = selector_facts(source, ranges, facts.selectors),
          .values = value_facts(facts),
          .custom_properties = custom_property_facts(source, root, ranges, facts.variables),
          .sass = sass_facts(facts),
          .keyframes = keyframes_facts(facts),
          .composes = composes_facts(facts),
          .wrappers = {}};
}

}  // namespace zavel_semantic::parser_contract_facts
