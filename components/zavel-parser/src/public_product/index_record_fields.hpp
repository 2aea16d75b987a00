// The keys that the intermediate index's records share: with each other, and
// with the projections that other layers make of them under the same record
// names. Each group lists its keys once, as a template over the record that
// holds the members, and the field tables of all those records lay it out in
// place; a record family whose keys are the same throughout has its whole
// table here.
//
// The root's table is here too, and those of the selector and custom
// property families and of their facts and the facts' at-rule contexts,
// because the index's streamed writer lays their members out one by one.
//
// Only `*_json.cpp` files and the index's writer include this: it pulls in
// the field-table library.
#pragma once

#include "json_record/src/record.hpp"
#include "zavel-parser/src/public_product/index_records.hpp"

#include <cstddef>
#include <tuple>
#include <type_traits>

namespace zavel_parser::public_product::fields {

/// The position in `table` of the field that holds `Member`; the table's size
/// when none does.
template <auto Member, class Table> constexpr std::size_t index_of_member(const Table& table) {
  return std::apply(
      [](const auto&... field) {
        std::size_t at = 0;
        std::size_t found = sizeof...(field);
        const auto visit = [&](const auto& one) {
          if constexpr (requires { one.member; }) {
            if constexpr (std::is_same_v<decltype(one.member), decltype(Member)>) {
              if (one.member == Member && found == sizeof...(field)) found = at;
            }
          }
          ++at;
        };
        (visit(field), ...);
        return found;
      },
      table.fields);
}

/// "underMedia", "underSupports", "underLayer": whether a fact sits inside
/// each kind of wrapping at-rule.
template <class R> constexpr auto under_wrappers() {
  return json_record::group(json_record::field("underMedia", &R::under_media),
                            json_record::field("underSupports", &R::under_supports),
                            json_record::field("underLayer", &R::under_layer));
}

/// A class selector's rename safety; a BEM parent's name only where there is
/// one, because readers tell a BEM fact by the key's presence.
template <class R> constexpr auto nested_safety() {
  return json_record::group(
      json_record::field("nestedSafetyKind", &R::nested_safety_kind),
      json_record::omit_absent("bemSuffixParentName", &R::bem_suffix_parent_name));
}

/// One class selector fact with its defining rule.
inline constexpr auto SELECTOR_DEFINITION_FACT =
    json_record::table<ParserIndexSelectorDefinitionFactV0>(
        json_record::field("name", &ParserIndexSelectorDefinitionFactV0::name),
        json_record::field("sourceOrder", &ParserIndexSelectorDefinitionFactV0::source_order),
        json_record::field("byteSpan", &ParserIndexSelectorDefinitionFactV0::byte_span),
        json_record::field("range", &ParserIndexSelectorDefinitionFactV0::range),
        json_record::field("ruleByteSpan", &ParserIndexSelectorDefinitionFactV0::rule_byte_span),
        json_record::field("ruleRange", &ParserIndexSelectorDefinitionFactV0::rule_range),
        json_record::field("fullSelector", &ParserIndexSelectorDefinitionFactV0::full_selector),
        json_record::field("declarations", &ParserIndexSelectorDefinitionFactV0::declarations),
        nested_safety<ParserIndexSelectorDefinitionFactV0>(),
        under_wrappers<ParserIndexSelectorDefinitionFactV0>());

/// The class selector family.
template <class R>
inline constexpr auto SELECTOR_FACTS = json_record::table<R>(
    json_record::field("names", &R::names),
    json_record::field("definitionFacts", &R::definition_facts),
    json_record::field("bemSuffixParentNames", &R::bem_suffix_parent_names),
    json_record::field("bemSuffixSafeNames", &R::bem_suffix_safe_names),
    json_record::field("nestedUnsafeNames", &R::nested_unsafe_names),
    json_record::field("selectorsWithValueRefsNames", &R::selectors_with_value_refs_names),
    json_record::field("selectorsWithAnimationRefNames", &R::selectors_with_animation_ref_names),
    json_record::field("selectorsWithAnimationNameRefNames",
                       &R::selectors_with_animation_name_ref_names),
    json_record::field("bemSuffixCount", &R::bem_suffix_count),
    json_record::field("nestedSafetyCounts", &R::nested_safety_counts));

/// The `@value` family's names of references, by kind of reference and by
/// the wrapping at-rules of the selectors that hold them.
template <class R> constexpr auto value_reference_names() {
  return json_record::group(
      json_record::field("localRefNames", &R::local_ref_names),
      json_record::field("importedRefNames", &R::imported_ref_names),
      json_record::field("importedRefSources", &R::imported_ref_sources),
      json_record::field("declarationRefNames", &R::declaration_ref_names),
      json_record::field("declarationImportedRefSources", &R::declaration_imported_ref_sources),
      json_record::field("valueDeclRefNames", &R::value_decl_ref_names),
      json_record::field("valueDeclImportedRefSources", &R::value_decl_imported_ref_sources),
      json_record::field("selectorsWithRefsNames", &R::selectors_with_refs_names),
      json_record::field("selectorsWithLocalRefsNames", &R::selectors_with_local_refs_names),
      json_record::field("selectorsWithImportedRefsNames", &R::selectors_with_imported_refs_names),
      json_record::field("selectorsWithRefsUnderMediaNames",
                         &R::selectors_with_refs_under_media_names),
      json_record::field("selectorsWithRefsUnderSupportsNames",
                         &R::selectors_with_refs_under_supports_names),
      json_record::field("selectorsWithRefsUnderLayerNames",
                         &R::selectors_with_refs_under_layer_names),
      json_record::field("selectorsWithLocalRefsUnderMediaNames",
                         &R::selectors_with_local_refs_under_media_names),
      json_record::field("selectorsWithLocalRefsUnderSupportsNames",
                         &R::selectors_with_local_refs_under_supports_names),
      json_record::field("selectorsWithLocalRefsUnderLayerNames",
                         &R::selectors_with_local_refs_under_layer_names),
      json_record::field("selectorsWithImportedRefsUnderMediaNames",
                         &R::selectors_with_imported_refs_under_media_names),
      json_record::field("selectorsWithImportedRefsUnderSupportsNames",
                         &R::selectors_with_imported_refs_under_supports_names),
      json_record::field("selectorsWithImportedRefsUnderLayerNames",
                         &R::selectors_with_imported_refs_under_layer_names));
}

/// The selectors and at-rules around a custom property declaration or
/// reference.
template <class R> constexpr auto custom_property_context() {
  return json_record::group(json_record::field("selectorContexts", &R::selector_contexts),
                            json_record::field("wrapperAtRules", &R::wrapper_at_rules),
                            under_wrappers<R>());
}

/// A wrapping at-rule of a custom property declaration or reference.
inline constexpr auto AT_RULE_CONTEXT = json_record::table<ParserIndexAtRuleContextV0>(
    json_record::field("name", &ParserIndexAtRuleContextV0::name),
    json_record::field("params", &ParserIndexAtRuleContextV0::params),
    json_record::field("byteSpan", &ParserIndexAtRuleContextV0::byte_span),
    json_record::field("range", &ParserIndexAtRuleContextV0::range));

/// One custom property declaration and one reference.
inline constexpr auto CUSTOM_PROPERTY_DECL_FACT =
    json_record::table<ParserIndexCustomPropertyDeclFactV0>(
        json_record::field("name", &ParserIndexCustomPropertyDeclFactV0::name),
        json_record::field("value", &ParserIndexCustomPropertyDeclFactV0::value),
        json_record::field("sourceOrder", &ParserIndexCustomPropertyDeclFactV0::source_order),
        json_record::field("byteSpan", &ParserIndexCustomPropertyDeclFactV0::byte_span),
        json_record::field("range", &ParserIndexCustomPropertyDeclFactV0::range),
        json_record::field("ruleByteSpan", &ParserIndexCustomPropertyDeclFactV0::rule_byte_span),
        json_record::field("ruleRange", &ParserIndexCustomPropertyDeclFactV0::rule_range),
        custom_property_context<ParserIndexCustomPropertyDeclFactV0>());
inline constexpr auto CUSTOM_PROPERTY_REF_FACT =
    json_record::table<ParserIndexCustomPropertyRefFactV0>(
        json_record::field("name", &ParserIndexCustomPropertyRefFactV0::name),
        json_record::field("sourceOrder", &ParserIndexCustomPropertyRefFactV0::source_order),
        json_record::field("byteSpan", &ParserIndexCustomPropertyRefFactV0::byte_span),
        json_record::field("range", &ParserIndexCustomPropertyRefFactV0::range),
        custom_property_context<ParserIndexCustomPropertyRefFactV0>());

/// The custom property family.
template <class R>
inline constexpr auto CUSTOM_PROPERTY_FACTS = json_record::table<R>(
    json_record::field("declNames", &R::decl_names),
    json_record::field("declFacts", &R::decl_facts),
    json_record::field("declContextSelectors", &R::decl_context_selectors),
    json_record::field("declNamesUnderMedia", &R::decl_names_under_media),
    json_record::field("declNamesUnderSupports", &R::decl_names_under_supports),
    json_record::field("declNamesUnderLayer", &R::decl_names_under_layer),
    json_record::field("refNames", &R::ref_names), json_record::field("refFacts", &R::ref_facts),
    json_record::field("selectorsWithRefsNames", &R::selectors_with_refs_names),
    json_record::field("selectorsWithRefsUnderMediaNames",
                       &R::selectors_with_refs_under_media_names),
    json_record::field("selectorsWithRefsUnderSupportsNames",
                       &R::selectors_with_refs_under_supports_names),
    json_record::field("selectorsWithRefsUnderLayerNames",
                       &R::selectors_with_refs_under_layer_names));

/// One Sass symbol as seen from the selector of the rule around it; an
/// absent namespace is null.
template <class R>
inline constexpr auto SASS_SELECTOR_SYMBOL_FACT = json_record::table<R>(
    json_record::field("selectorName", &R::selector_name),
    json_record::field("symbolKind", &R::symbol_kind), json_record::field("name", &R::name),
    json_record::field("namespace", &R::namespace_name), json_record::field("role", &R::role),
    json_record::field("resolution", &R::resolution), json_record::field("byteSpan", &R::byte_span),
    json_record::field("range", &R::range));

/// The keyframes names, by the wrapping at-rules around them, and the names
/// that animations reference.
template <class R> constexpr auto keyframes_names() {
  return json_record::group(
      json_record::field("namesUnderMedia", &R::names_under_media),
      json_record::field("namesUnderSupports", &R::names_under_supports),
      json_record::field("namesUnderLayer", &R::names_under_layer),
      json_record::field("animationRefNames", &R::animation_ref_names),
      json_record::field("animationNameRefNames", &R::animation_name_ref_names));
}

/// The selectors that reference keyframes, by property and by the wrapping
/// at-rules around them.
template <class R> constexpr auto animation_selector_names() {
  return json_record::group(
      json_record::field("selectorsWithAnimationRefNames", &R::selectors_with_animation_ref_names),
      json_record::field("selectorsWithAnimationNameRefNames",
                         &R::selectors_with_animation_name_ref_names),
      json_record::field("selectorsWithAnimationRefsUnderMediaNames",
                         &R::selectors_with_animation_refs_under_media_names),
      json_record::field("selectorsWithAnimationRefsUnderSupportsNames",
                         &R::selectors_with_animation_refs_under_supports_names),
      json_record::field("selectorsWithAnimationRefsUnderLayerNames",
                         &R::selectors_with_animation_refs_under_layer_names),
      json_record::field("selectorsWithAnimationNameRefsUnderMediaNames",
                         &R::selectors_with_animation_name_refs_under_media_names),
      json_record::field("selectorsWithAnimationNameRefsUnderSupportsNames",
                         &R::selectors_with_animation_name_refs_under_supports_names),
      json_record::field("selectorsWithAnimationNameRefsUnderLayerNames",
                         &R::selectors_with_animation_name_refs_under_layer_names));
}

/// The composes family's names and sources, by where the composed classes
/// come from and the wrapping at-rules around them, and its class counts.
template <class R> constexpr auto composes_names() {
  return json_record::group(
      json_record::field("selectorsWithComposesNames", &R::selectors_with_composes_names),
      json_record::field("selectorsWithComposesUnderMediaNames",
                         &R::selectors_with_composes_under_media_names),
      json_record::field("selectorsWithComposesUnderSupportsNames",
                         &R::selectors_with_composes_under_supports_names),
      json_record::field("selectorsWithComposesUnderLayerNames",
                         &R::selectors_with_composes_under_layer_names),
      json_record::field("localSelectorNames", &R::local_selector_names),
      json_record::field("importedSelectorNames", &R::imported_selector_names),
      json_record::field("globalSelectorNames", &R::global_selector_names),
      json_record::field("localSelectorNamesUnderMedia", &R::local_selector_names_under_media),
      json_record::field("localSelectorNamesUnderSupports",
                         &R::local_selector_names_under_supports),
      json_record::field("localSelectorNamesUnderLayer", &R::local_selector_names_under_layer),
      json_record::field("importedSelectorNamesUnderMedia",
                         &R::imported_selector_names_under_media),
      json_record::field("importedSelectorNamesUnderSupports",
                         &R::imported_selector_names_under_supports),
      json_record::field("importedSelectorNamesUnderLayer",
                         &R::imported_selector_names_under_layer),
      json_record::field("globalSelectorNamesUnderMedia", &R::global_selector_names_under_media),
      json_record::field("globalSelectorNamesUnderSupports",
                         &R::global_selector_names_under_supports),
      json_record::field("globalSelectorNamesUnderLayer", &R::global_selector_names_under_layer),
      json_record::field("importSources", &R::import_sources),
      json_record::field("importSourcesUnderMedia", &R::import_sources_under_media),
      json_record::field("importSourcesUnderSupports", &R::import_sources_under_supports),
      json_record::field("importSourcesUnderLayer", &R::import_sources_under_layer),
      json_record::field("classNameCount", &R::class_name_count),
      json_record::field("localClassNameCount", &R::local_class_name_count),
      json_record::field("importedClassNameCount", &R::imported_class_name_count),
      json_record::field("globalClassNameCount", &R::global_class_name_count));
}

/// The index's root: its header, then one member per family.
inline constexpr auto SUMMARY = json_record::table<ParserIndexSummaryV0>(
    json_record::field("schemaVersion", &ParserIndexSummaryV0::schema_version),
    json_record::field("language", &ParserIndexSummaryV0::language),
    json_record::field("selectors", &ParserIndexSummaryV0::selectors),
    json_record::field("values", &ParserIndexSummaryV0::values),
    json_record::field("customProperties", &ParserIndexSummaryV0::custom_properties),
    json_record::field("sass", &ParserIndexSummaryV0::sass),
    json_record::field("keyframes", &ParserIndexSummaryV0::keyframes),
    json_record::field("composes", &ParserIndexSummaryV0::composes),
    json_record::field("wrappers", &ParserIndexSummaryV0::wrappers));

}  // namespace zavel_parser::public_product::fields
