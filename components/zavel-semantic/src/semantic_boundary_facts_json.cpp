// The JSON forms of the semantic facts, each written once through a sink.

#include "zavel-semantic/src/semantic_boundary_facts.hpp"

#include "json_writer/src/members.hpp"

namespace zavel_semantic {

using json_writer::JsonSink;
using json_writer::write_member;
using json_writer::write_member_or_null;
using json_writer::write_record_member;

void write_json(JsonSink& sink, const StyleSelectorIdentityFactsV0& facts) {
  sink.begin_object();
  write_member(sink, "canonicalNames", facts.canonical_names);
  write_member(sink, "bemSuffixSafeNames", facts.bem_suffix_safe_names);
  write_member(sink, "bemSuffixParentNames", facts.bem_suffix_parent_names);
  write_member(sink, "nestedUnsafeNames", facts.nested_unsafe_names);
  write_record_member(sink, "nestedSafetyCounts", facts.nested_safety_counts);
  sink.end_object();
}

void write_json(JsonSink& sink, const StyleCustomPropertySemanticFactsV0& facts) {
  sink.begin_object();
  write_member(sink, "declNames", facts.decl_names);
  write_member(sink, "refNames", facts.ref_names);
  write_member(sink, "resolvedRefNames", facts.resolved_ref_names);
  write_member(sink, "unresolvedRefNames", facts.unresolved_ref_names);
  write_member(sink, "selectorsWithRefsNames", facts.selectors_with_refs_names);
  sink.end_object();
}

void write_json(JsonSink& sink, const ParserIndexSassSelectorSymbolFactV0& fact) {
  sink.begin_object();
  write_member(sink, "selectorName", fact.selector_name);
  write_member(sink, "symbolKind", fact.symbol_kind);
  write_member(sink, "name", fact.name);
  write_member_or_null(sink, "namespace", fact.namespace_name);
  write_member(sink, "role", fact.role);
  write_member(sink, "resolution", fact.resolution);
  write_record_member(sink, "byteSpan", fact.byte_span);
  write_record_member(sink, "range", fact.range);
  sink.end_object();
}

void write_json(JsonSink& sink, const StyleSassSemanticFactsV0& facts) {
  sink.begin_object();
  write_record_member(sink, "selectorSymbolFacts", facts.selector_symbol_facts);
  write_member(sink, "selectorsWithResolvedVariableRefsNames",
               facts.selectors_with_resolved_variable_refs_names);
  write_member(sink, "selectorsWithUnresolvedVariableRefsNames",
               facts.selectors_with_unresolved_variable_refs_names);
  write_member(sink, "selectorsWithResolvedMixinIncludesNames",
               facts.selectors_with_resolved_mixin_includes_names);
  write_member(sink, "selectorsWithUnresolvedMixinIncludesNames",
               facts.selectors_with_unresolved_mixin_includes_names);
  write_member(sink, "selectorsWithFunctionCallsNames", facts.selectors_with_function_calls_names);
  write_record_member(sink, "sameFileResolution", facts.same_file_resolution);
  sink.end_object();
}

void write_json(JsonSink& sink, const StyleSemanticFactsV0& facts) {
  sink.begin_object();
  write_record_member(sink, "selectorIdentity", facts.selector_identity);
  write_record_member(sink, "customProperties", facts.custom_properties);
  write_record_member(sink, "sass", facts.sass);
  write_record_member(sink, "contextIndex", facts.context_index);
  sink.end_object();
}

}  // namespace zavel_semantic
