#include "zavel-semantic/src/parser_contract_facts.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

namespace zavel_semantic::parser_contract_facts {

using json_writer::JsonSink;
using json_writer::write_member;
using json_writer::write_member_or_null;
using json_writer::write_record_member;

void write_json(JsonSink& sink, const ParserLosslessCstFactsV0& facts) {
  sink.begin_object();
  write_member(sink, "sourceByteLen", facts.source_byte_len);
  write_member(sink, "tokenCount", facts.token_count);
  write_member(sink, "rootNodeCount", facts.root_node_count);
  write_member(sink, "diagnosticCount", facts.diagnostic_count);
  write_member(sink, "allTokenSpansWithinSource", facts.all_token_spans_within_source);
  write_member(sink, "allNodeSpansWithinSource", facts.all_node_spans_within_source);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexSelectorDefinitionFactV0& fact) {
  sink.begin_object();
  write_member(sink, "name", fact.name);
  write_member(sink, "sourceOrder", fact.source_order);
  write_record_member(sink, "byteSpan", fact.byte_span);
  write_record_member(sink, "range", fact.range);
  write_member(sink, "nestedSafetyKind", nested_safety_kind_name(fact.nested_safety_kind));
  // Left out rather than null: readers tell a BEM fact by the key's presence.
  if (fact.bem_suffix_parent_name) {
    write_member(sink, "bemSuffixParentName", *fact.bem_suffix_parent_name);
  }
  write_member(sink, "underMedia", fact.under_media);
  write_member(sink, "underSupports", fact.under_supports);
  write_member(sink, "underLayer", fact.under_layer);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexSelectorFactsV0& facts) {
  sink.begin_object();
  write_member(sink, "names", facts.names);
  write_record_member(sink, "definitionFacts", facts.definition_facts);
  write_member(sink, "bemSuffixParentNames", facts.bem_suffix_parent_names);
  write_member(sink, "bemSuffixSafeNames", facts.bem_suffix_safe_names);
  write_member(sink, "nestedUnsafeNames", facts.nested_unsafe_names);
  write_member(sink, "selectorsWithValueRefsNames", facts.selectors_with_value_refs_names);
  write_member(sink, "selectorsWithAnimationRefNames", facts.selectors_with_animation_ref_names);
  write_member(sink, "selectorsWithAnimationNameRefNames",
               facts.selectors_with_animation_name_ref_names);
  write_member(sink, "bemSuffixCount", facts.bem_suffix_count);
  write_record_member(sink, "nestedSafetyCounts", facts.nested_safety_counts);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexValueFactsV0& facts) {
  sink.begin_object();
  write_member(sink, "declNames", facts.decl_names);
  write_member(sink, "declNamesWithLocalRefs", facts.decl_names_with_local_refs);
  write_member(sink, "declNamesWithImportedRefs", facts.decl_names_with_imported_refs);
  write_member(sink, "importNames", facts.import_names);
  write_member(sink, "importSources", facts.import_sources);
  write_member(sink, "importAliasCount", facts.import_alias_count);
  write_member(sink, "refNames", facts.ref_names);
  write_member(sink, "localRefNames", facts.local_ref_names);
  write_member(sink, "importedRefNames", facts.imported_ref_names);
  write_member(sink, "importedRefSources", facts.imported_ref_sources);
  write_member(sink, "declarationRefNames", facts.declaration_ref_names);
  write_member(sink, "declarationImportedRefSources", facts.declaration_imported_ref_sources);
  write_member(sink, "valueDeclRefNames", facts.value_decl_ref_names);
  write_member(sink, "valueDeclImportedRefSources", facts.value_decl_imported_ref_sources);
  write_member(sink, "selectorsWithRefsNames", facts.selectors_with_refs_names);
  write_member(sink, "selectorsWithLocalRefsNames", facts.selectors_with_local_refs_names);
  write_member(sink, "selectorsWithImportedRefsNames", facts.selectors_with_imported_refs_names);
  write_member(sink, "selectorsWithRefsUnderMediaNames",
               facts.selectors_with_refs_under_media_names);
  write_member(sink, "selectorsWithRefsUnderSupportsNames",
               facts.selectors_with_refs_under_supports_names);
  write_member(sink, "selectorsWithRefsUnderLayerNames",
               facts.selectors_with_refs_under_layer_names);
  write_member(sink, "selectorsWithLocalRefsUnderMediaNames",
               facts.selectors_with_local_refs_under_media_names);
  write_member(sink, "selectorsWithLocalRefsUnderSupportsNames",
               facts.selectors_with_local_refs_under_supports_names);
  write_member(sink, "selectorsWithLocalRefsUnderLayerNames",
               facts.selectors_with_local_refs_under_layer_names);
  write_member(sink, "selectorsWithImportedRefsUnderMediaNames",
               facts.selectors_with_imported_refs_under_media_names);
  write_member(sink, "selectorsWithImportedRefsUnderSupportsNames",
               facts.selectors_with_imported_refs_under_supports_names);
  write_member(sink, "selectorsWithImportedRefsUnderLayerNames",
               facts.selectors_with_imported_refs_under_layer_names);
  sink.end_object();
}

namespace {

// The context keys a custom-property declaration and reference share.
template <class Fact> void write_offset_context(JsonSink& sink, const Fact& fact) {
  write_member(sink, "selectorContexts", fact.selector_contexts);
  write_member(sink, "conditionContext", fact.condition_context);
  write_member(sink, "layerNames", fact.layer_names);
  write_member(sink, "underMedia", fact.under_media);
  write_member(sink, "underSupports", fact.under_supports);
  write_member(sink, "underLayer", fact.under_layer);
}

}  // namespace

void write_json(JsonSink& sink, const ParserIndexCustomPropertyDeclFactV0& fact) {
  sink.begin_object();
  write_member(sink, "name", fact.name);
  write_member(sink, "value", fact.value);
  write_member(sink, "sourceOrder", fact.source_order);
  write_record_member(sink, "byteSpan", fact.byte_span);
  write_record_member(sink, "range", fact.range);
  write_offset_context(sink, fact);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexCustomPropertyRefFactV0& fact) {
  sink.begin_object();
  write_member(sink, "name", fact.name);
  write_member(sink, "sourceOrder", fact.source_order);
  write_offset_context(sink, fact);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexCustomPropertyFactsV0& facts) {
  sink.begin_object();
  write_member(sink, "declNames", facts.decl_names);
  write_record_member(sink, "declFacts", facts.decl_facts);
  write_member(sink, "declContextSelectors", facts.decl_context_selectors);
  write_member(sink, "declNamesUnderMedia", facts.decl_names_under_media);
  write_member(sink, "declNamesUnderSupports", facts.decl_names_under_supports);
  write_member(sink, "declNamesUnderLayer", facts.decl_names_under_layer);
  write_member(sink, "refNames", facts.ref_names);
  write_record_member(sink, "refFacts", facts.ref_facts);
  write_member(sink, "selectorsWithRefsNames", facts.selectors_with_refs_names);
  write_member(sink, "selectorsWithRefsUnderMediaNames",
               facts.selectors_with_refs_under_media_names);
  write_member(sink, "selectorsWithRefsUnderSupportsNames",
               facts.selectors_with_refs_under_supports_names);
  write_member(sink, "selectorsWithRefsUnderLayerNames",
               facts.selectors_with_refs_under_layer_names);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexSassModuleUseFactV0& fact) {
  sink.begin_object();
  write_member(sink, "source", fact.source);
  write_member(sink, "namespaceKind", fact.namespace_kind);
  write_member_or_null(sink, "namespace", fact.namespace_name);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserSassSyntaxFactsV0& facts) {
  sink.begin_object();
  write_member(sink, "variableDeclNames", facts.variable_decl_names);
  write_member(sink, "variableParameterNames", facts.variable_parameter_names);
  write_member(sink, "variableRefNames", facts.variable_ref_names);
  write_member(sink, "mixinDeclNames", facts.mixin_decl_names);
  write_member(sink, "mixinIncludeNames", facts.mixin_include_names);
  write_member(sink, "functionDeclNames", facts.function_decl_names);
  write_member(sink, "functionCallNames", facts.function_call_names);
  write_member(sink, "moduleUseSources", facts.module_use_sources);
  write_record_member(sink, "moduleUseEdges", facts.module_use_edges);
  write_member(sink, "moduleForwardSources", facts.module_forward_sources);
  write_member(sink, "moduleImportSources", facts.module_import_sources);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexKeyframesFactsV0& facts) {
  sink.begin_object();
  write_member(sink, "names", facts.names);
  write_member(sink, "namesUnderMedia", facts.names_under_media);
  write_member(sink, "namesUnderSupports", facts.names_under_supports);
  write_member(sink, "namesUnderLayer", facts.names_under_layer);
  write_member(sink, "animationRefNames", facts.animation_ref_names);
  write_member(sink, "animationNameRefNames", facts.animation_name_ref_names);
  write_member(sink, "selectorsWithAnimationRefNames", facts.selectors_with_animation_ref_names);
  write_member(sink, "selectorsWithAnimationNameRefNames",
               facts.selectors_with_animation_name_ref_names);
  write_member(sink, "selectorsWithAnimationRefsUnderMediaNames",
               facts.selectors_with_animation_refs_under_media_names);
  write_member(sink, "selectorsWithAnimationRefsUnderSupportsNames",
               facts.selectors_with_animation_refs_under_supports_names);
  write_member(sink, "selectorsWithAnimationRefsUnderLayerNames",
               facts.selectors_with_animation_refs_under_layer_names);
  write_member(sink, "selectorsWithAnimationNameRefsUnderMediaNames",
               facts.selectors_with_animation_name_refs_under_media_names);
  write_member(sink, "selectorsWithAnimationNameRefsUnderSupportsNames",
               facts.selectors_with_animation_name_refs_under_supports_names);
  write_member(sink, "selectorsWithAnimationNameRefsUnderLayerNames",
               facts.selectors_with_animation_name_refs_under_layer_names);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexComposesFactsV0& facts) {
  sink.begin_object();
  write_member(sink, "selectorsWithComposesNames", facts.selectors_with_composes_names);
  write_member(sink, "selectorsWithComposesUnderMediaNames",
               facts.selectors_with_composes_under_media_names);
  write_member(sink, "selectorsWithComposesUnderSupportsNames",
               facts.selectors_with_composes_under_supports_names);
  write_member(sink, "selectorsWithComposesUnderLayerNames",
               facts.selectors_with_composes_under_layer_names);
  write_member(sink, "localSelectorNames", facts.local_selector_names);
  write_member(sink, "importedSelectorNames", facts.imported_selector_names);
  write_member(sink, "globalSelectorNames", facts.global_selector_names);
  write_member(sink, "localSelectorNamesUnderMedia", facts.local_selector_names_under_media);
  write_member(sink, "localSelectorNamesUnderSupports", facts.local_selector_names_under_supports);
  write_member(sink, "localSelectorNamesUnderLayer", facts.local_selector_names_under_layer);
  write_member(sink, "importedSelectorNamesUnderMedia", facts.imported_selector_names_under_media);
  write_member(sink, "importedSelectorNamesUnderSupports",
               facts.imported_selector_names_under_supports);
  write_member(sink, "importedSelectorNamesUnderLayer", facts.imported_selector_names_under_layer);
  write_member(sink, "globalSelectorNamesUnderMedia", facts.global_selector_names_under_media);
  write_member(sink, "globalSelectorNamesUnderSupports",
               facts.global_selector_names_under_supports);
  write_member(sink, "globalSelectorNamesUnderLayer", facts.global_selector_names_under_layer);
  write_member(sink, "importSources", facts.import_sources);
  write_member(sink, "importSourcesUnderMedia", facts.import_sources_under_media);
  write_member(sink, "importSourcesUnderSupports", facts.import_sources_under_supports);
  write_member(sink, "importSourcesUnderLayer", facts.import_sources_under_layer);
  write_member(sink, "classNameCount", facts.class_name_count);
  write_member(sink, "localClassNameCount", facts.local_class_name_count);
  write_member(sink, "importedClassNameCount", facts.imported_class_name_count);
  write_member(sink, "globalClassNameCount", facts.global_class_name_count);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserBoundarySyntaxFactsV0& facts) {
  sink.begin_object();
  write_record_member(sink, "losslessCst", facts.lossless_cst);
  write_record_member(sink, "selectors", facts.selectors);
  write_record_member(sink, "values", facts.values);
  write_record_member(sink, "customProperties", facts.custom_properties);
  write_record_member(sink, "sass", facts.sass);
  write_record_member(sink, "keyframes", facts.keyframes);
  write_record_member(sink, "composes", facts.composes);
  write_record_member(sink, "wrappers", facts.wrappers);
  sink.end_object();
}

}  // namespace zavel_semantic::parser_contract_facts
