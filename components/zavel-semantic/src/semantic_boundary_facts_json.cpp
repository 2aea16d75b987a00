// The JSON forms of the semantic facts, each written through its field table.

#include "zavel-semantic/src/semantic_boundary_facts.hpp"

#include "json_record/src/record.hpp"
#include "zavel-parser/src/public_product/index_record_fields.hpp"

namespace zavel_semantic {

using json_record::field;
using json_record::table;
using json_writer::JsonSink;

namespace {

using SelectorIdentity = StyleSelectorIdentityFactsV0;
// Lists the identity facts in full, including the parent names and safety counts that the selector
// identity engine does not read. Row order is key order, so a new row changes the output wherever
// it is put.
constexpr auto SELECTOR_IDENTITY = table<SelectorIdentity>(
    field("canonicalNames", &SelectorIdentity::canonical_names),
    field("bemSuffixSafeNames", &SelectorIdentity::bem_suffix_safe_names),
    field("bemSuffixParentNames", &SelectorIdentity::bem_suffix_parent_names),
    field("nestedUnsafeNames", &SelectorIdentity::nested_unsafe_names),
    field("nestedSafetyCounts", &SelectorIdentity::nested_safety_counts));

using CustomProperties = StyleCustomPropertySemanticFactsV0;
// The two outcome keys are not exclusive: a name whose references end differently is written under
// both, so their lengths need not add up to that of "refNames".
constexpr auto CUSTOM_PROPERTIES = table<CustomProperties>(
    field("declNames", &CustomProperties::decl_names),
    field("refNames", &CustomProperties::ref_names),
    field("resolvedRefNames", &CustomProperties::resolved_ref_names),
    field("unresolvedRefNames", &CustomProperties::unresolved_ref_names),
    field("selectorsWithRefsNames", &CustomProperties::selectors_with_refs_names));

using Sass = StyleSassSemanticFactsV0;
// "selectorSymbolFacts" keeps its row although the boundary leaves the list empty, so the key does
// not depend on the content. "selectorsWithFunctionCallsNames" carries function names despite its
// key.
constexpr auto SASS = table<Sass>(
    field("selectorSymbolFacts", &Sass::selector_symbol_facts),
    field("selectorsWithResolvedVariableRefsNames",
          &Sass::selectors_with_resolved_variable_refs_names),
    field("selectorsWithUnresolvedVariableRefsNames",
          &Sass::selectors_with_unresolved_variable_refs_names),
    field("selectorsWithResolvedMixinIncludesNames",
          &Sass::selectors_with_resolved_mixin_includes_names),
    field("selectorsWithUnresolvedMixinIncludesNames",
          &Sass::selectors_with_unresolved_mixin_includes_names),
    field("selectorsWithFunctionCallsNames", &Sass::selectors_with_function_calls_names),
    field("sameFileResolution", &Sass::same_file_resolution));

using SemanticFacts = StyleSemanticFactsV0;
// Ties the four parts of the semantic facts into one object, in the order of the struct's members.
// A part added to the struct stays out of the JSON until it gets a row here.
constexpr auto SEMANTIC_FACTS = table<SemanticFacts>(
    field("selectorIdentity", &SemanticFacts::selector_identity),
    field("customProperties", &SemanticFacts::custom_properties),
    field("sass", &SemanticFacts::sass), field("contextIndex", &SemanticFacts::context_index));

}  // namespace

void write_json(JsonSink& sink, const StyleSelectorIdentityFactsV0& facts) {
  json_record::write_object(sink, facts, SELECTOR_IDENTITY);
}

void write_json(JsonSink& sink, const StyleCustomPropertySemanticFactsV0& facts) {
  json_record::write_object(sink, facts, CUSTOM_PROPERTIES);
}

// Uses the parser's own table, instantiated for this record type, instead of one defined above.
// The record must therefore keep the members that table names, and a change to the table changes
// this output too.
void write_json(JsonSink& sink, const ParserIndexSassSelectorSymbolFactV0& fact) {
  json_record::write_object(sink, fact,
                            zavel_parser::public_product::fields::SASS_SELECTOR_SYMBOL_FACT<
                                ParserIndexSassSelectorSymbolFactV0>);
}

void write_json(JsonSink& sink, const StyleSassSemanticFactsV0& facts) {
  json_record::write_object(sink, facts, SASS);
}

void write_json(JsonSink& sink, const StyleSemanticFactsV0& facts) {
  json_record::write_object(sink, facts, SEMANTIC_FACTS);
}

}  // namespace zavel_semantic
