/*
 * Maps the index records to JSON: each record type has a table pairing JSON keys with struct
 * members, and a `write_json` overload that hands sink, record and table to
 * `json_record::write_object`. Table order is the key order in the output, so moving a line
 * changes the report. Tables in the unnamed namespace serve this file alone, while those under
 * `fields::` are shared with the code that streams the index member by member. The overloads keep
 * no state, and the tables are compile-time constants, so nothing has to be set up before a call.
 */
#include "zavel-parser/src/public_product/index_records.hpp"

#include "json_record/src/record.hpp"
#include "json_writer/src/tree.hpp"
#include "zavel-parser/src/public_product/index_record_fields.hpp"

#include <nlohmann/json.hpp>

namespace zavel_parser::public_product {

using json_record::field;
using json_record::omit_absent;
using json_record::table;
using json_writer::JsonSink;

namespace {

// -- Selectors ---------------------------------------------------------------

constexpr auto NESTED_SAFETY_COUNTS =
    table<NestedSafetyCountsV0>(field("flat", &NestedSafetyCountsV0::flat),
                                field("bemSuffixSafe", &NestedSafetyCountsV0::bem_suffix_safe),
                                field("nestedUnsafe", &NestedSafetyCountsV0::nested_unsafe));

// -- CSS Modules values ------------------------------------------------------

using ValueDecl = ParserIndexValueDeclFactV0;
// `sourceOrder` is numbered while the facts are collected, before their list is sorted, so it need
// not match the position in the array. `ruleByteSpan` is the shortest `@value` rule holding the
// start of the name, and equals `byteSpan` when no rule holds it. `value` is an empty string when
// no text is found for the declaration.
constexpr auto VALUE_DECL = table<ValueDecl>(
    field("name", &ValueDecl::name), field("value", &ValueDecl::value),
    field("sourceOrder", &ValueDecl::source_order), field("byteSpan", &ValueDecl::byte_span),
    field("range", &ValueDecl::range), field("ruleByteSpan", &ValueDecl::rule_byte_span),
    field("ruleRange", &ValueDecl::rule_range));

using ValueImport = ParserIndexValueImportFactV0;
// The two `omit_absent` keys are there only for a renamed import. `@value primary as brand from
// "./c.css"` gives `name` brand, `importedName` primary and both position keys. Without `as
// brand`, both names are primary and the position keys are left out, rather than written as null,
// so a reader must test for the key.
constexpr auto VALUE_IMPORT = table<ValueImport>(
    field("name", &ValueImport::name), field("importedName", &ValueImport::imported_name),
    field("from", &ValueImport::from), field("sourceOrder", &ValueImport::source_order),
    field("byteSpan", &ValueImport::byte_span), field("range", &ValueImport::range),
    omit_absent("importedNameByteSpan", &ValueImport::imported_name_byte_span),
    omit_absent("importedNameRange", &ValueImport::imported_name_range),
    field("ruleByteSpan", &ValueImport::rule_byte_span),
    field("ruleRange", &ValueImport::rule_range));

using ValueRef = ParserIndexValueRefFactV0;
// `source` is `declaration` when the reference sits in a rule with selector names, and `valueDecl`
// otherwise. A reference whose name is neither declared nor imported in the source gets no fact,
// so this list is not a record of unresolved names.
constexpr auto VALUE_REF =
    table<ValueRef>(field("name", &ValueRef::name), field("source", &ValueRef::source),
                    field("sourceOrder", &ValueRef::source_order),
                    field("byteSpan", &ValueRef::byte_span), field("range", &ValueRef::range));

using Values = ParserIndexValueFactsV0;
// The lists differ in how they treat duplicates. `declNames` and `importNames` come from sets:
// declaring `a` twice gives one name but two entries in `declFacts`. `importSources` and
// `refNames` are sorted with duplicates kept, so two names imported from one file list that file
// twice. A name that is both declared and imported counts as imported and is missing from
// `declNames`. The helper at the end adds its shared fields after `refFacts`.
constexpr auto VALUES = table<Values>(
    field("declNames", &Values::decl_names), field("declFacts", &Values::decl_facts),
    field("declNamesWithLocalRefs", &Values::decl_names_with_local_refs),
    field("declNamesWithImportedRefs", &Values::decl_names_with_imported_refs),
    field("importNames", &Values::import_names), field("importFacts", &Values::import_facts),
    field("importSources", &Values::import_sources),
    field("importAliasCount", &Values::import_alias_count), field("refNames", &Values::ref_names),
    field("refFacts", &Values::ref_facts), fields::value_reference_names<Values>());

// -- Custom properties -------------------------------------------------------

// -- Sass --------------------------------------------------------------------

using SassSymbolDecl = ParserIndexSassSymbolDeclFactV0;
// `symbolKind` and `role` are separate keys, so one list can hold declarations of different kinds,
// and a reader must filter on them and not on `name` alone.
constexpr auto SASS_SYMBOL_DECL = table<SassSymbolDecl>(
    field("symbolKind", &SassSymbolDecl::symbol_kind), field("name", &SassSymbolDecl::name),
    field("role", &SassSymbolDecl::role), field("byteSpan", &SassSymbolDecl::byte_span),
    field("range", &SassSymbolDecl::range));

using SassModuleUse = ParserIndexSassModuleUseFactV0;
// The key is `namespace`, but that word is reserved in C++, hence the member `namespace_name`.
// Keep the key when renaming the member: readers of the JSON see only the string.
constexpr auto SASS_MODULE_USE = table<SassModuleUse>(
    field("source", &SassModuleUse::source), field("namespaceKind", &SassModuleUse::namespace_kind),
    field("namespace", &SassModuleUse::namespace_name),
    field("byteSpan", &SassModuleUse::byte_span), field("range", &SassModuleUse::range));

// These are the items of `visibilityMembers` in a forward. They carry a name and a kind but no
// position; the spans belong to the enclosing forward fact.
constexpr auto SASS_MODULE_FORWARD_MEMBER = table<ParserIndexSassModuleForwardMemberV0>(
    field("name", &ParserIndexSassModuleForwardMemberV0::name),
    field("symbolKind", &ParserIndexSassModuleForwardMemberV0::symbol_kind));

using SassModuleForward = ParserIndexSassModuleForwardFactV0;
// Unlike a module use, a forward also carries the span and range of its whole rule, so the two
// tables cannot be merged without changing the output of one of them.
constexpr auto SASS_MODULE_FORWARD = table<SassModuleForward>(
    field("source", &SassModuleForward::source), field("prefix", &SassModuleForward::prefix),
    field("visibilityKind", &SassModuleForward::visibility_kind),
    field("visibilityMembers", &SassModuleForward::visibility_members),
    field("byteSpan", &SassModuleForward::byte_span), field("range", &SassModuleForward::range),
    field("ruleByteSpan", &SassModuleForward::rule_byte_span),
    field("ruleRange", &SassModuleForward::rule_range));

using SassResolution = ParserIndexSassSameFileResolutionFactsV0;
// Variables and mixins have a resolved and an unresolved list, while function calls have only the
// resolved one. To find the other calls, a reader has to compare with `functionCallNames` in the
// enclosing Sass record.
constexpr auto SASS_SAME_FILE_RESOLUTION = table<SassResolution>(
    field("resolvedVariableRefNames", &SassResolution::resolved_variable_ref_names),
    field("unresolvedVariableRefNames", &SassResolution::unresolved_variable_ref_names),
    field("resolvedMixinIncludeNames", &SassResolution::resolved_mixin_include_names),
    field("unresolvedMixinIncludeNames", &SassResolution::unresolved_mixin_include_names),
    field("resolvedFunctionCallNames", &SassResolution::resolved_function_call_names));

using Sass = ParserIndexSassFactsV0;
// The key order here mixes plain name lists with lists of records such as `symbolDeclFacts` and
// `moduleUseEdges`, and ends with the nested `sameFileResolution` object. The record is built
// whole before it is written, so lines can be moved here without reordering the code that fills
// it.
constexpr auto SASS = table<Sass>(
    field("variableDeclNames", &Sass::variable_decl_names),
    field("symbolDeclFacts", &Sass::symbol_decl_facts),
    field("variableParameterNames", &Sass::variable_parameter_names),
    field("variableRefNames", &Sass::variable_ref_names),
    field("selectorsWithVariableRefsNames", &Sass::selectors_with_variable_refs_names),
    field("selectorsWithResolvedVariableRefsNames",
          &Sass::selectors_with_resolved_variable_refs_names),
    field("selectorsWithUnresolvedVariableRefsNames",
          &Sass::selectors_with_unresolved_variable_refs_names),
    field("mixinDeclNames", &Sass::mixin_decl_names),
    field("mixinIncludeNames", &Sass::mixin_include_names),
    field("selectorsWithMixinIncludesNames", &Sass::selectors_with_mixin_includes_names),
    field("selectorsWithResolvedMixinIncludesNames",
          &Sass::selectors_with_resolved_mixin_includes_names),
    field("selectorsWithUnresolvedMixinIncludesNames",
          &Sass::selectors_with_unresolved_mixin_includes_names),
    field("functionDeclNames", &Sass::function_decl_names),
    field("functionCallNames", &Sass::function_call_names),
    field("selectorsWithFunctionCallsNames", &Sass::selectors_with_function_calls_names),
    field("selectorSymbolFacts", &Sass::selector_symbol_facts),
    field("moduleUseSources", &Sass::module_use_sources),
    field("moduleUseEdges", &Sass::module_use_edges),
    field("moduleForwardSources", &Sass::module_forward_sources),
    field("moduleForwardEdges", &Sass::module_forward_edges),
    field("moduleImportSources", &Sass::module_import_sources),
    field("sameFileResolution", &Sass::same_file_resolution));

// -- Keyframes ---------------------------------------------------------------

using KeyframesDecl = ParserIndexKeyframesDeclFactV0;
// Holds both the span of the name and that of the rule around it, in the same key order as a
// `@value` declaration without its `value`.
constexpr auto KEYFRAMES_DECL = table<KeyframesDecl>(
    field("name", &KeyframesDecl::name), field("sourceOrder", &KeyframesDecl::source_order),
    field("byteSpan", &KeyframesDecl::byte_span), field("range", &KeyframesDecl::range),
    field("ruleByteSpan", &KeyframesDecl::rule_byte_span),
    field("ruleRange", &KeyframesDecl::rule_range));

using AnimationNameRef = ParserIndexAnimationNameRefFactV0;
// `property` tells which declaration property the name was found in; there is no rule span, so the
// reference is located by its own `byteSpan` and `range` alone.
constexpr auto ANIMATION_NAME_REF = table<AnimationNameRef>(
    field("name", &AnimationNameRef::name), field("property", &AnimationNameRef::property),
    field("sourceOrder", &AnimationNameRef::source_order),
    field("byteSpan", &AnimationNameRef::byte_span), field("range", &AnimationNameRef::range));

using Keyframes = ParserIndexKeyframesFactsV0;
// The two helpers are templates over the record type, so the fields they supply can be shared with
// another record that has the same members. Their place in the argument list matters: the first
// set goes between `declFacts` and `refFacts`, the second after them.
constexpr auto KEYFRAMES =
    table<Keyframes>(field("names", &Keyframes::names), field("declFacts", &Keyframes::decl_facts),
                     fields::keyframes_names<Keyframes>(), field("refFacts", &Keyframes::ref_facts),
                     fields::animation_selector_names<Keyframes>());

// -- Composes ----------------------------------------------------------------

using ComposesClassToken = ParserIndexComposesClassTokenV0;
constexpr auto COMPOSES_CLASS_TOKEN = table<ComposesClassToken>(
    field("className", &ComposesClassToken::class_name),
    field("byteSpan", &ComposesClassToken::byte_span), field("range", &ComposesClassToken::range));

using ComposesEdge = ParserIndexComposesEdgeFactV0;
// `importSource` is a plain field, so its key is written for every edge whatever `kind` says.
// Changing it to `omit_absent` would remove the key from some edges and change the shape that
// readers see.
constexpr auto COMPOSES_EDGE = table<ComposesEdge>(
    field("kind", &ComposesEdge::kind),
    field("ownerSelectorNames", &ComposesEdge::owner_selector_names),
    field("targetNames", &ComposesEdge::target_names),
    field("importSource", &ComposesEdge::import_source),
    field("classTokens", &ComposesEdge::class_tokens), field("byteSpan", &ComposesEdge::byte_span),
    field("range", &ComposesEdge::range));

constexpr auto COMPOSES =
    table<ParserIndexComposesFactsV0>(field("edges", &ParserIndexComposesFactsV0::edges),
                                      fields::composes_names<ParserIndexComposesFactsV0>());

// -- Wrappers and the root ---------------------------------------------------

using Wrappers = ParserIndexWrapperFactsV0;
constexpr auto WRAPPERS =
    table<Wrappers>(field("selectorsUnderMediaNames", &Wrappers::selectors_under_media_names),
                    field("selectorsUnderSupportsNames", &Wrappers::selectors_under_supports_names),
                    field("selectorsUnderLayerNames", &Wrappers::selectors_under_layer_names));

}  // namespace

// The counts are per class selector fact, not per distinct name, and each fact falls in exactly
// one of them. Three facts of a flat class and two of a suffix-safe one give `flat` 3,
// `bemSuffixSafe` 2 and `nestedUnsafe` 0, matching the five entries in the selector name list.
void write_json(JsonSink& sink, const NestedSafetyCountsV0& record) {
  json_record::write_object(sink, record, NESTED_SAFETY_COUNTS);
}

// This table also drives the streaming writer, which asserts that members arrive in table order.
// Reordering its fields therefore means reordering the `put` calls in `put_definition_fact` too.
void write_json(JsonSink& sink, const ParserIndexSelectorDefinitionFactV0& record) {
  json_record::write_object(sink, record, fields::SELECTOR_DEFINITION_FACT);
}

void write_json(JsonSink& sink, const ParserIndexSelectorFactsV0& record) {
  json_record::write_object(sink, record, fields::SELECTOR_FACTS<ParserIndexSelectorFactsV0>);
}

void write_json(JsonSink& sink, const ParserIndexValueDeclFactV0& record) {
  json_record::write_object(sink, record, VALUE_DECL);
}

void write_json(JsonSink& sink, const ParserIndexValueImportFactV0& record) {
  json_record::write_object(sink, record, VALUE_IMPORT);
}

void write_json(JsonSink& sink, const ParserIndexValueRefFactV0& record) {
  json_record::write_object(sink, record, VALUE_REF);
}

// The values family is offered whole by `produce_index`, like Sass, keyframes, composes and
// wrappers, and is not streamed member by member. Its table can therefore stay private to this
// file.
void write_json(JsonSink& sink, const ParserIndexValueFactsV0& record) {
  json_record::write_object(sink, record, VALUES);
}

void write_json(JsonSink& sink, const ParserIndexAtRuleContextV0& record) {
  json_record::write_object(sink, record, fields::AT_RULE_CONTEXT);
}

void write_json(JsonSink& sink, const ParserIndexCustomPropertyDeclFactV0& record) {
  json_record::write_object(sink, record, fields::CUSTOM_PROPERTY_DECL_FACT);
}

void write_json(JsonSink& sink, const ParserIndexCustomPropertyRefFactV0& record) {
  json_record::write_object(sink, record, fields::CUSTOM_PROPERTY_REF_FACT);
}

// The streaming path writes this family from `produce_custom_property_facts` with the same table,
// without building the record. Any special handling added to this overload alone would make the
// two outputs differ.
void write_json(JsonSink& sink, const ParserIndexCustomPropertyFactsV0& record) {
  json_record::write_object(sink, record,
                            fields::CUSTOM_PROPERTY_FACTS<ParserIndexCustomPropertyFactsV0>);
}

void write_json(JsonSink& sink, const ParserIndexSassSymbolDeclFactV0& record) {
  json_record::write_object(sink, record, SASS_SYMBOL_DECL);
}

void write_json(JsonSink& sink, const ParserIndexSassSelectorSymbolFactV0& record) {
  json_record::write_object(sink, record,
                            fields::SASS_SELECTOR_SYMBOL_FACT<ParserIndexSassSelectorSymbolFactV0>);
}

void write_json(JsonSink& sink, const ParserIndexSassModuleUseFactV0& record) {
  json_record::write_object(sink, record, SASS_MODULE_USE);
}

void write_json(JsonSink& sink, const ParserIndexSassModuleForwardMemberV0& record) {
  json_record::write_object(sink, record, SASS_MODULE_FORWARD_MEMBER);
}

void write_json(JsonSink& sink, const ParserIndexSassModuleForwardFactV0& record) {
  json_record::write_object(sink, record, SASS_MODULE_FORWARD);
}

void write_json(JsonSink& sink, const ParserIndexSassSameFileResolutionFactsV0& record) {
  json_record::write_object(sink, record, SASS_SAME_FILE_RESOLUTION);
}

void write_json(JsonSink& sink, const ParserIndexSassFactsV0& record) {
  json_record::write_object(sink, record, SASS);
}

void write_json(JsonSink& sink, const ParserIndexKeyframesDeclFactV0& record) {
  json_record::write_object(sink, record, KEYFRAMES_DECL);
}

void write_json(JsonSink& sink, const ParserIndexAnimationNameRefFactV0& record) {
  json_record::write_object(sink, record, ANIMATION_NAME_REF);
}

void write_json(JsonSink& sink, const ParserIndexKeyframesFactsV0& record) {
  json_record::write_object(sink, record, KEYFRAMES);
}

void write_json(JsonSink& sink, const ParserIndexComposesClassTokenV0& record) {
  json_record::write_object(sink, record, COMPOSES_CLASS_TOKEN);
}

void write_json(JsonSink& sink, const ParserIndexComposesEdgeFactV0& record) {
  json_record::write_object(sink, record, COMPOSES_EDGE);
}

void write_json(JsonSink& sink, const ParserIndexComposesFactsV0& record) {
  json_record::write_object(sink, record, COMPOSES);
}

void write_json(JsonSink& sink, const ParserIndexWrapperFactsV0& record) {
  json_record::write_object(sink, record, WRAPPERS);
}

// Writes a summary that has already been built in full. `write_css_modules_intermediate` uses the
// same `fields::SUMMARY` but opens the object itself and releases each family as it goes, so it
// suits large sources better.
void write_json(JsonSink& sink, const ParserIndexSummaryV0& record) {
  json_record::write_object(sink, record, fields::SUMMARY);
}

// The return type is `ordered_json` because it keeps keys in insertion order; plain
// `nlohmann::json` sorts them by name and would lose the table order. The whole tree is held in
// memory beside the record.
nlohmann::ordered_json to_json(const ParserIndexSummaryV0& record) {
  return json_writer::to_tree(record);
}

}  // namespace zavel_parser::public_product
