#include "zavel-parser/src/public_product/index_records.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

#include <nlohmann/json.hpp>

namespace zavel_parser::public_product {
namespace {

using json_writer::JsonSink;

using json_writer::write_member;
using json_writer::write_member_or_null;

// Nested records and spans, and lists of them, go through their own
// `write_json`.
template <class Record>
void write_member(JsonSink& sink, std::string_view key, const Record& record) {
  json_writer::write_record_member(sink, key, record);
}

// An absent value leaves the key out.
template <class Value>
void write_member_if_present(JsonSink& sink, std::string_view key,
                             const std::optional<Value>& value) {
  if (value) write_member(sink, key, *value);
}

}  // namespace

// -- Selectors ---------------------------------------------------------------

void write_json(JsonSink& sink, const NestedSafetyCountsV0& record) {
  sink.begin_object();
  write_member(sink, "flat", record.flat);
  write_member(sink, "bemSuffixSafe", record.bem_suffix_safe);
  write_member(sink, "nestedUnsafe", record.nested_unsafe);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexSelectorDefinitionFactV0& record) {
  sink.begin_object();
  write_member(sink, "name", record.name);
  write_member(sink, "sourceOrder", record.source_order);
  write_member(sink, "byteSpan", record.byte_span);
  write_member(sink, "range", record.range);
  write_member(sink, "ruleByteSpan", record.rule_byte_span);
  write_member(sink, "ruleRange", record.rule_range);
  write_member(sink, "fullSelector", record.full_selector);
  write_member(sink, "declarations", record.declarations);
  write_member(sink, "nestedSafetyKind", record.nested_safety_kind);
  write_member_if_present(sink, "bemSuffixParentName", record.bem_suffix_parent_name);
  write_member(sink, "underMedia", record.under_media);
  write_member(sink, "underSupports", record.under_supports);
  write_member(sink, "underLayer", record.under_layer);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexSelectorFactsV0& record) {
  sink.begin_object();
  write_member(sink, "names", record.names);
  write_member(sink, "definitionFacts", record.definition_facts);
  write_member(sink, "bemSuffixParentNames", record.bem_suffix_parent_names);
  write_member(sink, "bemSuffixSafeNames", record.bem_suffix_safe_names);
  write_member(sink, "nestedUnsafeNames", record.nested_unsafe_names);
  write_member(sink, "selectorsWithValueRefsNames", record.selectors_with_value_refs_names);
  write_member(sink, "selectorsWithAnimationRefNames", record.selectors_with_animation_ref_names);
  write_member(sink, "selectorsWithAnimationNameRefNames",
               record.selectors_with_animation_name_ref_names);
  write_member(sink, "bemSuffixCount", record.bem_suffix_count);
  write_member(sink, "nestedSafetyCounts", record.nested_safety_counts);
  sink.end_object();
}

// -- CSS Modules values ------------------------------------------------------

void write_json(JsonSink& sink, const ParserIndexValueDeclFactV0& record) {
  sink.begin_object();
  write_member(sink, "name", record.name);
  write_member(sink, "value", record.value);
  write_member(sink, "sourceOrder", record.source_order);
  write_member(sink, "byteSpan", record.byte_span);
  write_member(sink, "range", record.range);
  write_member(sink, "ruleByteSpan", record.rule_byte_span);
  write_member(sink, "ruleRange", record.rule_range);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexValueImportFactV0& record) {
  sink.begin_object();
  write_member(sink, "name", record.name);
  write_member(sink, "importedName", record.imported_name);
  write_member(sink, "from", record.from);
  write_member(sink, "sourceOrder", record.source_order);
  write_member(sink, "byteSpan", record.byte_span);
  write_member(sink, "range", record.range);
  write_member_if_present(sink, "importedNameByteSpan", record.imported_name_byte_span);
  write_member_if_present(sink, "importedNameRange", record.imported_name_range);
  write_member(sink, "ruleByteSpan", record.rule_byte_span);
  write_member(sink, "ruleRange", record.rule_range);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexValueRefFactV0& record) {
  sink.begin_object();
  write_member(sink, "name", record.name);
  write_member(sink, "source", record.source);
  write_member(sink, "sourceOrder", record.source_order);
  write_member(sink, "byteSpan", record.byte_span);
  write_member(sink, "range", record.range);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexValueFactsV0& record) {
  sink.begin_object();
  write_member(sink, "declNames", record.decl_names);
  write_member(sink, "declFacts", record.decl_facts);
  write_member(sink, "declNamesWithLocalRefs", record.decl_names_with_local_refs);
  write_member(sink, "declNamesWithImportedRefs", record.decl_names_with_imported_refs);
  write_member(sink, "importNames", record.import_names);
  write_member(sink, "importFacts", record.import_facts);
  write_member(sink, "importSources", record.import_sources);
  write_member(sink, "importAliasCount", record.import_alias_count);
  write_member(sink, "refNames", record.ref_names);
  write_member(sink, "refFacts", record.ref_facts);
  write_member(sink, "localRefNames", record.local_ref_names);
  write_member(sink, "importedRefNames", record.imported_ref_names);
  write_member(sink, "importedRefSources", record.imported_ref_sources);
  write_member(sink, "declarationRefNames", record.declaration_ref_names);
  write_member(sink, "declarationImportedRefSources", record.declaration_imported_ref_sources);
  write_member(sink, "valueDeclRefNames", record.value_decl_ref_names);
  write_member(sink, "valueDeclImportedRefSources", record.value_decl_imported_ref_sources);
  write_member(sink, "selectorsWithRefsNames", record.selectors_with_refs_names);
  write_member(sink, "selectorsWithLocalRefsNames", record.selectors_with_local_refs_names);
  write_member(sink, "selectorsWithImportedRefsNames", record.selectors_with_imported_refs_names);
  write_member(sink, "selectorsWithRefsUnderMediaNames",
               record.selectors_with_refs_under_media_names);
  write_member(sink, "selectorsWithRefsUnderSupportsNames",
               record.selectors_with_refs_under_supports_names);
  write_member(sink, "selectorsWithRefsUnderLayerNames",
               record.selectors_with_refs_under_layer_names);
  write_member(sink, "selectorsWithLocalRefsUnderMediaNames",
               record.selectors_with_local_refs_under_media_names);
  write_member(sink, "selectorsWithLocalRefsUnderSupportsNames",
               record.selectors_with_local_refs_under_supports_names);
  write_member(sink, "selectorsWithLocalRefsUnderLayerNames",
               record.selectors_with_local_refs_under_layer_names);
  write_member(sink, "selectorsWithImportedRefsUnderMediaNames",
               record.selectors_with_imported_refs_under_media_names);
  write_member(sink, "selectorsWithImportedRefsUnderSupportsNames",
               record.selectors_with_imported_refs_under_supports_names);
  write_member(sink, "selectorsWithImportedRefsUnderLayerNames",
               record.selectors_with_imported_refs_under_layer_names);
  sink.end_object();
}

// -- Custom properties -------------------------------------------------------

void write_json(JsonSink& sink, const ParserIndexAtRuleContextV0& record) {
  sink.begin_object();
  write_member(sink, "name", record.name);
  write_member(sink, "params", record.params);
  write_member(sink, "byteSpan", record.byte_span);
  write_member(sink, "range", record.range);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexCustomPropertyDeclFactV0& record) {
  sink.begin_object();
  write_member(sink, "name", record.name);
  write_member(sink, "value", record.value);
  write_member(sink, "sourceOrder", record.source_order);
  write_member(sink, "byteSpan", record.byte_span);
  write_member(sink, "range", record.range);
  write_member(sink, "ruleByteSpan", record.rule_byte_span);
  write_member(sink, "ruleRange", record.rule_range);
  write_member(sink, "selectorContexts", record.selector_contexts);
  write_member(sink, "wrapperAtRules", record.wrapper_at_rules);
  write_member(sink, "underMedia", record.under_media);
  write_member(sink, "underSupports", record.under_supports);
  write_member(sink, "underLayer", record.under_layer);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexCustomPropertyRefFactV0& record) {
  sink.begin_object();
  write_member(sink, "name", record.name);
  write_member(sink, "sourceOrder", record.source_order);
  write_member(sink, "byteSpan", record.byte_span);
  write_member(sink, "range", record.range);
  write_member(sink, "selectorContexts", record.selector_contexts);
  write_member(sink, "wrapperAtRules", record.wrapper_at_rules);
  write_member(sink, "underMedia", record.under_media);
  write_member(sink, "underSupports", record.under_supports);
  write_member(sink, "underLayer", record.under_layer);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexCustomPropertyFactsV0& record) {
  sink.begin_object();
  write_member(sink, "declNames", record.decl_names);
  write_member(sink, "declFacts", record.decl_facts);
  write_member(sink, "declContextSelectors", record.decl_context_selectors);
  write_member(sink, "declNamesUnderMedia", record.decl_names_under_media);
  write_member(sink, "declNamesUnderSupports", record.decl_names_under_supports);
  write_member(sink, "declNamesUnderLayer", record.decl_names_under_layer);
  write_member(sink, "refNames", record.ref_names);
  write_member(sink, "refFacts", record.ref_facts);
  write_member(sink, "selectorsWithRefsNames", record.selectors_with_refs_names);
  write_member(sink, "selectorsWithRefsUnderMediaNames",
               record.selectors_with_refs_under_media_names);
  write_member(sink, "selectorsWithRefsUnderSupportsNames",
               record.selectors_with_refs_under_supports_names);
  write_member(sink, "selectorsWithRefsUnderLayerNames",
               record.selectors_with_refs_under_layer_names);
  sink.end_object();
}

// -- Sass --------------------------------------------------------------------

void write_json(JsonSink& sink, const ParserIndexSassSymbolDeclFactV0& record) {
  sink.begin_object();
  write_member(sink, "symbolKind", record.symbol_kind);
  write_member(sink, "name", record.name);
  write_member(sink, "role", record.role);
  write_member(sink, "byteSpan", record.byte_span);
  write_member(sink, "range", record.range);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexSassSelectorSymbolFactV0& record) {
  sink.begin_object();
  write_member(sink, "selectorName", record.selector_name);
  write_member(sink, "symbolKind", record.symbol_kind);
  write_member(sink, "name", record.name);
  write_member_or_null(sink, "namespace", record.namespace_name);
  write_member(sink, "role", record.role);
  write_member(sink, "resolution", record.resolution);
  write_member(sink, "byteSpan", record.byte_span);
  write_member(sink, "range", record.range);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexSassModuleUseFactV0& record) {
  sink.begin_object();
  write_member(sink, "source", record.source);
  write_member(sink, "namespaceKind", record.namespace_kind);
  write_member_or_null(sink, "namespace", record.namespace_name);
  write_member(sink, "byteSpan", record.byte_span);
  write_member(sink, "range", record.range);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexSassModuleForwardMemberV0& record) {
  sink.begin_object();
  write_member(sink, "name", record.name);
  write_member_or_null(sink, "symbolKind", record.symbol_kind);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexSassModuleForwardFactV0& record) {
  sink.begin_object();
  write_member(sink, "source", record.source);
  write_member(sink, "prefix", record.prefix);
  write_member(sink, "visibilityKind", record.visibility_kind);
  write_member(sink, "visibilityMembers", record.visibility_members);
  write_member(sink, "byteSpan", record.byte_span);
  write_member(sink, "range", record.range);
  write_member(sink, "ruleByteSpan", record.rule_byte_span);
  write_member(sink, "ruleRange", record.rule_range);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexSassSameFileResolutionFactsV0& record) {
  sink.begin_object();
  write_member(sink, "resolvedVariableRefNames", record.resolved_variable_ref_names);
  write_member(sink, "unresolvedVariableRefNames", record.unresolved_variable_ref_names);
  write_member(sink, "resolvedMixinIncludeNames", record.resolved_mixin_include_names);
  write_member(sink, "unresolvedMixinIncludeNames", record.unresolved_mixin_include_names);
  write_member(sink, "resolvedFunctionCallNames", record.resolved_function_call_names);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexSassFactsV0& record) {
  sink.begin_object();
  write_member(sink, "variableDeclNames", record.variable_decl_names);
  write_member(sink, "symbolDeclFacts", record.symbol_decl_facts);
  write_member(sink, "variableParameterNames", record.variable_parameter_names);
  write_member(sink, "variableRefNames", record.variable_ref_names);
  write_member(sink, "selectorsWithVariableRefsNames", record.selectors_with_variable_refs_names);
  write_member(sink, "selectorsWithResolvedVariableRefsNames",
               record.selectors_with_resolved_variable_refs_names);
  write_member(sink, "selectorsWithUnresolvedVariableRefsNames",
               record.selectors_with_unresolved_variable_refs_names);
  write_member(sink, "mixinDeclNames", record.mixin_decl_names);
  write_member(sink, "mixinIncludeNames", record.mixin_include_names);
  write_member(sink, "selectorsWithMixinIncludesNames", record.selectors_with_mixin_includes_names);
  write_member(sink, "selectorsWithResolvedMixinIncludesNames",
               record.selectors_with_resolved_mixin_includes_names);
  write_member(sink, "selectorsWithUnresolvedMixinIncludesNames",
               record.selectors_with_unresolved_mixin_includes_names);
  write_member(sink, "functionDeclNames", record.function_decl_names);
  write_member(sink, "functionCallNames", record.function_call_names);
  write_member(sink, "selectorsWithFunctionCallsNames", record.selectors_with_function_calls_names);
  write_member(sink, "selectorSymbolFacts", record.selector_symbol_facts);
  write_member(sink, "moduleUseSources", record.module_use_sources);
  write_member(sink, "moduleUseEdges", record.module_use_edges);
  write_member(sink, "moduleForwardSources", record.module_forward_sources);
  write_member(sink, "moduleForwardEdges", record.module_forward_edges);
  write_member(sink, "moduleImportSources", record.module_import_sources);
  write_member(sink, "sameFileResolution", record.same_file_resolution);
  sink.end_object();
}

// -- Keyframes ---------------------------------------------------------------

void write_json(JsonSink& sink, const ParserIndexKeyframesDeclFactV0& record) {
  sink.begin_object();
  write_member(sink, "name", record.name);
  write_member(sink, "sourceOrder", record.source_order);
  write_member(sink, "byteSpan", record.byte_span);
  write_member(sink, "range", record.range);
  write_member(sink, "ruleByteSpan", record.rule_byte_span);
  write_member(sink, "ruleRange", record.rule_range);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexAnimationNameRefFactV0& record) {
  sink.begin_object();
  write_member(sink, "name", record.name);
  write_member(sink, "property", record.property);
  write_member(sink, "sourceOrder", record.source_order);
  write_member(sink, "byteSpan", record.byte_span);
  write_member(sink, "range", record.range);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexKeyframesFactsV0& record) {
  sink.begin_object();
  write_member(sink, "names", record.names);
  write_member(sink, "declFacts", record.decl_facts);
  write_member(sink, "namesUnderMedia", record.names_under_media);
  write_member(sink, "namesUnderSupports", record.names_under_supports);
  write_member(sink, "namesUnderLayer", record.names_under_layer);
  write_member(sink, "animationRefNames", record.animation_ref_names);
  write_member(sink, "animationNameRefNames", record.animation_name_ref_names);
  write_member(sink, "refFacts", record.ref_facts);
  write_member(sink, "selectorsWithAnimationRefNames", record.selectors_with_animation_ref_names);
  write_member(sink, "selectorsWithAnimationNameRefNames",
               record.selectors_with_animation_name_ref_names);
  write_member(sink, "selectorsWithAnimationRefsUnderMediaNames",
               record.selectors_with_animation_refs_under_media_names);
  write_member(sink, "selectorsWithAnimationRefsUnderSupportsNames",
               record.selectors_with_animation_refs_under_supports_names);
  write_member(sink, "selectorsWithAnimationRefsUnderLayerNames",
               record.selectors_with_animation_refs_under_layer_names);
  write_member(sink, "selectorsWithAnimationNameRefsUnderMediaNames",
               record.selectors_with_animation_name_refs_under_media_names);
  write_member(sink, "selectorsWithAnimationNameRefsUnderSupportsNames",
               record.selectors_with_animation_name_refs_under_supports_names);
  write_member(sink, "selectorsWithAnimationNameRefsUnderLayerNames",
               record.selectors_with_animation_name_refs_under_layer_names);
  sink.end_object();
}

// -- Composes ----------------------------------------------------------------

void write_json(JsonSink& sink, const ParserIndexComposesClassTokenV0& record) {
  sink.begin_object();
  write_member(sink, "className", record.class_name);
  write_member(sink, "byteSpan", record.byte_span);
  write_member(sink, "range", record.range);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexComposesEdgeFactV0& record) {
  sink.begin_object();
  write_member(sink, "kind", record.kind);
  write_member(sink, "ownerSelectorNames", record.owner_selector_names);
  write_member(sink, "targetNames", record.target_names);
  write_member_or_null(sink, "importSource", record.import_source);
  write_member(sink, "classTokens", record.class_tokens);
  write_member(sink, "byteSpan", record.byte_span);
  write_member(sink, "range", record.range);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexComposesFactsV0& record) {
  sink.begin_object();
  write_member(sink, "edges", record.edges);
  write_member(sink, "selectorsWithComposesNames", record.selectors_with_composes_names);
  write_member(sink, "selectorsWithComposesUnderMediaNames",
               record.selectors_with_composes_under_media_names);
  write_member(sink, "selectorsWithComposesUnderSupportsNames",
               record.selectors_with_composes_under_supports_names);
  write_member(sink, "selectorsWithComposesUnderLayerNames",
               record.selectors_with_composes_under_layer_names);
  write_member(sink, "localSelectorNames", record.local_selector_names);
  write_member(sink, "importedSelectorNames", record.imported_selector_names);
  write_member(sink, "globalSelectorNames", record.global_selector_names);
  write_member(sink, "localSelectorNamesUnderMedia", record.local_selector_names_under_media);
  write_member(sink, "localSelectorNamesUnderSupports", record.local_selector_names_under_supports);
  write_member(sink, "localSelectorNamesUnderLayer", record.local_selector_names_under_layer);
  write_member(sink, "importedSelectorNamesUnderMedia", record.imported_selector_names_under_media);
  write_member(sink, "importedSelectorNamesUnderSupports",
               record.imported_selector_names_under_supports);
  write_member(sink, "importedSelectorNamesUnderLayer", record.imported_selector_names_under_layer);
  write_member(sink, "globalSelectorNamesUnderMedia", record.global_selector_names_under_media);
  write_member(sink, "globalSelectorNamesUnderSupports",
               record.global_selector_names_under_supports);
  write_member(sink, "globalSelectorNamesUnderLayer", record.global_selector_names_under_layer);
  write_member(sink, "importSources", record.import_sources);
  write_member(sink, "importSourcesUnderMedia", record.import_sources_under_media);
  write_member(sink, "importSourcesUnderSupports", record.import_sources_under_supports);
  write_member(sink, "importSourcesUnderLayer", record.import_sources_under_layer);
  write_member(sink, "classNameCount", record.class_name_count);
  write_member(sink, "localClassNameCount", record.local_class_name_count);
  write_member(sink, "importedClassNameCount", record.imported_class_name_count);
  write_member(sink, "globalClassNameCount", record.global_class_name_count);
  sink.end_object();
}

// -- Wrappers and the root ---------------------------------------------------

void write_json(JsonSink& sink, const ParserIndexWrapperFactsV0& record) {
  sink.begin_object();
  write_member(sink, "selectorsUnderMediaNames", record.selectors_under_media_names);
  write_member(sink, "selectorsUnderSupportsNames", record.selectors_under_supports_names);
  write_member(sink, "selectorsUnderLayerNames", record.selectors_under_layer_names);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexSummaryV0& record) {
  sink.begin_object();
  write_member(sink, "schemaVersion", record.schema_version);
  write_member(sink, "language", record.language);
  write_member(sink, "selectors", record.selectors);
  write_member(sink, "values", record.values);
  write_member(sink, "customProperties", record.custom_properties);
  write_member(sink, "sass", record.sass);
  write_member(sink, "keyframes", record.keyframes);
  write_member(sink, "composes", record.composes);
  write_member(sink, "wrappers", record.wrappers);
  sink.end_object();
}

nlohmann::ordered_json to_json(const ParserIndexSummaryV0& record) {
  return json_writer::to_tree(record);
}

}  // namespace zavel_parser::public_product
