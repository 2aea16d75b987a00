// The semantic facts of one style file: what the semantic boundary derives on
// top of the parser contract facts (which custom-property references and Sass
// symbols resolve inside the file, which selectors use them), together with
// the selector identity facts and the style context index. The design-token
// semantics, the selector identity engine and the promotion evidence all read
// these records, so they live apart from the boundary that produces them.
//
// Invariant: every record is complete; a list not derived is present and
// empty. Name lists are sets sorted by bytes, free of duplicates.
// Invariant: plain values owning their texts; nothing here knows the tree.
#pragma once

#include "zavel-semantic/src/parser_contract_facts.hpp"
#include "zavel-semantic/src/types.hpp"

#include <optional>
#include <string>
#include <vector>

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_semantic {

/// The rename-relevant selector names, copied from the parser facts'
/// selector family.
struct StyleSelectorIdentityFactsV0 {
  std::vector<std::string> canonical_names{};  // the class "names"
  std::vector<std::string> bem_suffix_safe_names{};
  std::vector<std::string> bem_suffix_parent_names{};
  std::vector<std::string> nested_unsafe_names{};
  parser_contract_facts::NestedSafetyCountsV0 nested_safety_counts{};
  bool operator==(const StyleSelectorIdentityFactsV0&) const = default;
};

/// Custom-property names by outcome. A name is in both outcome lists when
/// different references of it end differently.
struct StyleCustomPropertySemanticFactsV0 {
  std::vector<std::string> decl_names{};
  std::vector<std::string> ref_names{};
  std::vector<std::string> resolved_ref_names{};
  std::vector<std::string> unresolved_ref_names{};
  std::vector<std::string> selectors_with_refs_names{};
  bool operator==(const StyleCustomPropertySemanticFactsV0&) const = default;
};

/// One Sass symbol as seen from the selector of the rule around it.
struct ParserIndexSassSelectorSymbolFactV0 {
  std::string selector_name{};
  std::string symbol_kind{};
  std::string name{};
  std::optional<std::string> namespace_name{};  // JSON "namespace"
  std::string role{};
  std::string resolution{};
  types::ParserByteSpanV0 byte_span{};
  types::ParserRangeV0 range{};
  bool operator==(const ParserIndexSassSelectorSymbolFactV0&) const = default;
};

/// Sass symbol names resolved inside the file: the parser's record, field for
/// field. Here each list is in the order of the sorted parser list it
/// filters.
using zavel_parser::public_product::ParserIndexSassSameFileResolutionFactsV0;

struct StyleSassSemanticFactsV0 {
  /// Not derived by the boundary: always empty.
  std::vector<ParserIndexSassSelectorSymbolFactV0> selector_symbol_facts{};
  std::vector<std::string> selectors_with_resolved_variable_refs_names{};
  std::vector<std::string> selectors_with_unresolved_variable_refs_names{};
  std::vector<std::string> selectors_with_resolved_mixin_includes_names{};
  std::vector<std::string> selectors_with_unresolved_mixin_includes_names{};
  /// The names of the called functions (not selector names): the parser
  /// facts' function call names.
  std::vector<std::string> selectors_with_function_calls_names{};
  ParserIndexSassSameFileResolutionFactsV0 same_file_resolution{};
  bool operator==(const StyleSassSemanticFactsV0&) const = default;
};

struct StyleSemanticFactsV0 {
  StyleSelectorIdentityFactsV0 selector_identity{};
  StyleCustomPropertySemanticFactsV0 custom_properties{};
  StyleSassSemanticFactsV0 sass{};
  types::StyleContextIndexV0 context_index{};
  bool operator==(const StyleSemanticFactsV0&) const = default;
};

/// Writers of the JSON forms, keys in field order in camel case
/// ("canonicalNames", "selectorIdentity", …); an absent namespace is null.
void write_json(json_writer::JsonSink& sink, const StyleSelectorIdentityFactsV0& facts);
void write_json(json_writer::JsonSink& sink, const StyleCustomPropertySemanticFactsV0& facts);
void write_json(json_writer::JsonSink& sink, const ParserIndexSassSelectorSymbolFactV0& fact);
void write_json(json_writer::JsonSink& sink, const StyleSassSemanticFactsV0& facts);
void write_json(json_writer::JsonSink& sink, const StyleSemanticFactsV0& facts);

}  // namespace zavel_semantic
