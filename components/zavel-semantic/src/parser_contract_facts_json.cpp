/*
 * Turns each projected record into a JSON object by handing it, with a constant table, to one
 * shared object writer. A table pairs each JSON key with a pointer to the member that holds its
 * value, and the order of its entries sets the order of the keys. Entries that several records
 * have in common come as groups, some built here and others taken from the parser's field lists.
 * The tables are private to this translation unit, so other code reaches them through the
 * `write_json` overloads, which are chosen by record type. Nothing is derived or checked here: the
 * records must already be filled.
 */
#include "zavel-semantic/src/parser_contract_facts.hpp"

#include "json_record/src/record.hpp"
#include "zavel-parser/src/public_product/index_record_fields.hpp"

namespace zavel_semantic::parser_contract_facts {

using json_record::field;
using json_record::table;
using json_writer::JsonSink;

namespace fields = zavel_parser::public_product::fields;

namespace {

using LosslessCst = ParserLosslessCstFactsV0;
// The compiler checks the member pointers but not the key texts: renaming a member without
// changing its entry fails to build, while a misspelt key builds and changes the output. A member
// added to the record joins its defaulted `==` at once, yet stays out of the JSON until an entry
// names it.
constexpr auto LOSSLESS_CST = table<LosslessCst>(
    field("sourceByteLen", &LosslessCst::source_byte_len),
    field("tokenCount", &LosslessCst::token_count),
    field("rootNodeCount", &LosslessCst::root_node_count),
    field("diagnosticCount", &LosslessCst::diagnostic_count),
    field("allTokenSpansWithinSource", &LosslessCst::all_token_spans_within_source),
    field("allNodeSpansWithinSource", &LosslessCst::all_node_spans_within_source));

using SelectorDefinition = ParserIndexSelectorDefinitionFactV0;
// The rename safety goes in as a group because its keys vary: a "bemSuffixSafe" selector also has
// "bemSuffixParentName", while a "flat" or "nestedUnsafe" one leaves that key out instead of
// writing null.
constexpr auto SELECTOR_DEFINITION = table<SelectorDefinition>(
    field("name", &SelectorDefinition::name),
    field("sourceOrder", &SelectorDefinition::source_order),
    field("byteSpan", &SelectorDefinition::byte_span), field("range", &SelectorDefinition::range),
    fields::nested_safety<SelectorDefinition>(), fields::under_wrappers<SelectorDefinition>());

using Values = ParserIndexValueFactsV0;
// Lists that the projection leaves empty are still named, since readers count on finding every
// key.
constexpr auto VALUES = table<Values>(
    field("declNames", &Values::decl_names),
    field("declNamesWithLocalRefs", &Values::decl_names_with_local_refs),
    field("declNamesWithImportedRefs", &Values::decl_names_with_imported_refs),
    field("importNames", &Values::import_names), field("importSources", &Values::import_sources),
    field("importAliasCount", &Values::import_alias_count), field("refNames", &Values::ref_names),
    fields::value_reference_names<Values>());

// The selectors, conditions and layers around a custom property declaration
// or reference.
template <class R> constexpr auto offset_context() {
  // The pointers are formed on `R`, so both records must keep these member names and a rename in
  // only one of them fails to build. The return type is deduced, so this body has to stand above
  // the tables that call it.
  return json_record::group(field("selectorContexts", &R::selector_contexts),
                            field("conditionContext", &R::condition_context),
                            field("layerNames", &R::layer_names), fields::under_wrappers<R>());
}

using CustomPropertyDecl = ParserIndexCustomPropertyDeclFactV0;
constexpr auto CUSTOM_PROPERTY_DECL = table<CustomPropertyDecl>(
    field("name", &CustomPropertyDecl::name), field("value", &CustomPropertyDecl::value),
    field("sourceOrder", &CustomPropertyDecl::source_order),
    field("byteSpan", &CustomPropertyDecl::byte_span), field("range", &CustomPropertyDecl::range),
    offset_context<CustomPropertyDecl>());

using CustomPropertyRef = ParserIndexCustomPropertyRefFactV0;
// Unlike a declaration, a reference has no value, byte span or range to write; its place is told
// by `sourceOrder` and the shared context keys.
constexpr auto CUSTOM_PROPERTY_REF = table<CustomPropertyRef>(
    field("name", &CustomPropertyRef::name), field("sourceOrder", &CustomPropertyRef::source_order),
    offset_context<CustomPropertyRef>());

using SassModuleUse = ParserIndexSassModuleUseFactV0;
// The key "namespace" is a reserved word in C++, so the member has a longer name. An `@import` of
// "theme" with no namespace name gives source "theme", namespaceKind "wildcard" and namespace
// null.
constexpr auto SASS_MODULE_USE = table<SassModuleUse>(
    field("source", &SassModuleUse::source), field("namespaceKind", &SassModuleUse::namespace_kind),
    field("namespace", &SassModuleUse::namespace_name));

using SassSyntax = ParserSassSyntaxFactsV0;
constexpr auto SASS_SYNTAX =
    table<SassSyntax>(field("variableDeclNames", &SassSyntax::variable_decl_names),
                      field("variableParameterNames", &SassSyntax::variable_parameter_names),
                      field("variableRefNames", &SassSyntax::variable_ref_names),
                      field("mixinDeclNames", &SassSyntax::mixin_decl_names),
                      field("mixinIncludeNames", &SassSyntax::mixin_include_names),
                      field("functionDeclNames", &SassSyntax::function_decl_names),
                      field("functionCallNames", &SassSyntax::function_call_names),
                      field("moduleUseSources", &SassSyntax::module_use_sources),
                      field("moduleUseEdges", &SassSyntax::module_use_edges),
                      field("moduleForwardSources", &SassSyntax::module_forward_sources),
                      field("moduleImportSources", &SassSyntax::module_import_sources));

constexpr auto KEYFRAMES = table<ParserIndexKeyframesFactsV0>(
    field("names", &ParserIndexKeyframesFactsV0::names),
    fields::keyframes_names<ParserIndexKeyframesFactsV0>(),
    fields::animation_selector_names<ParserIndexKeyframesFactsV0>());

constexpr auto COMPOSES =
    table<ParserIndexComposesFactsV0>(fields::composes_names<ParserIndexComposesFactsV0>());

using Boundary = ParserBoundarySyntaxFactsV0;
// The wrappers record is the parser's own type, so none of the overloads below takes it.
constexpr auto BOUNDARY = table<Boundary>(
    field("losslessCst", &Boundary::lossless_cst), field("selectors", &Boundary::selectors),
    field("values", &Boundary::values), field("customProperties", &Boundary::custom_properties),
    field("sass", &Boundary::sass), field("keyframes", &Boundary::keyframes),
    field("composes", &Boundary::composes), field("wrappers", &Boundary::wrappers));

}  // namespace

void write_json(JsonSink& sink, const ParserLosslessCstFactsV0& facts) {
  json_record::write_object(sink, facts, LOSSLESS_CST);
}

void write_json(JsonSink& sink, const ParserIndexSelectorDefinitionFactV0& fact) {
  json_record::write_object(sink, fact, SELECTOR_DEFINITION);
}

void write_json(JsonSink& sink, const ParserIndexSelectorFactsV0& facts) {
  // The keys come from the parser's field list, instantiated for this record, so its members must
  // keep the names that list uses.
  json_record::write_object(sink, facts, fields::SELECTOR_FACTS<ParserIndexSelectorFactsV0>);
}

void write_json(JsonSink& sink, const ParserIndexValueFactsV0& facts) {
  json_record::write_object(sink, facts, VALUES);
}

void write_json(JsonSink& sink, const ParserIndexCustomPropertyDeclFactV0& fact) {
  json_record::write_object(sink, fact, CUSTOM_PROPERTY_DECL);
}

void write_json(JsonSink& sink, const ParserIndexCustomPropertyRefFactV0& fact) {
  json_record::write_object(sink, fact, CUSTOM_PROPERTY_REF);
}

void write_json(JsonSink& sink, const ParserIndexCustomPropertyFactsV0& facts) {
  json_record::write_object(sink, facts,
                            fields::CUSTOM_PROPERTY_FACTS<ParserIndexCustomPropertyFactsV0>);
}

void write_json(JsonSink& sink, const ParserIndexSassModuleUseFactV0& fact) {
  json_record::write_object(sink, fact, SASS_MODULE_USE);
}

void write_json(JsonSink& sink, const ParserSassSyntaxFactsV0& facts) {
  json_record::write_object(sink, facts, SASS_SYNTAX);
}

void write_json(JsonSink& sink, const ParserIndexKeyframesFactsV0& facts) {
  json_record::write_object(sink, facts, KEYFRAMES);
}

void write_json(JsonSink& sink, const ParserIndexComposesFactsV0& facts) {
  json_record::write_object(sink, facts, COMPOSES);
}

void write_json(JsonSink& sink, const ParserBoundarySyntaxFactsV0& facts) {
  json_record::write_object(sink, facts, BOUNDARY);
}

}  // namespace zavel_semantic::parser_contract_facts
