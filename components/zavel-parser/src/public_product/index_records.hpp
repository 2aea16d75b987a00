// Records of the CSS Modules intermediate index of one style source: its class
// selectors with their nested-safety classes, CSS Modules values, custom
// properties, Sass symbols and module edges, keyframes, composes edges and the
// selectors under wrapping at-rules.
//
// Invariant: plain values. Every record owns its texts and lists and holds no
// reference into the source, the parse or the facts it was made from; fields
// declared as `std::string_view` hold static texts only (fixed words such as
// kinds and roles).
// Invariant: every record orders and compares field by field in declaration
// order (texts byte-wise, absent before present, lists element by element),
// which is the order the index sorts and deduplicates by. Two records that
// differ only in `source_order` are different.
// Invariant: the JSON form writes every record as one object whose members
// stand in field order under camelCase keys; optional members are written as
// null or left out as each field says.
#pragma once

#include "zavel-parser/src/spans.hpp"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace json_writer {
class JsonSink;
}

namespace zavel_parser::public_product {

// -- Selectors ---------------------------------------------------------------

/// Number of class selector facts per nested-safety class.
struct NestedSafetyCountsV0 {
  uint64_t flat = 0;
  uint64_t bem_suffix_safe = 0;
  uint64_t nested_unsafe = 0;
  auto operator<=>(const NestedSafetyCountsV0&) const = default;
};

/// One class selector occurrence with the rule that defines it.
struct ParserIndexSelectorDefinitionFactV0 {
  std::string name{};  // without the dot
  uint64_t source_order = 0;
  spans::ParserByteSpanV0 byte_span{};  // the class name
  spans::ParserRangeV0 range{};
  spans::ParserByteSpanV0
      rule_byte_span{};  // the defining rule; the name's span when none was found
  spans::ParserRangeV0 rule_range{};
  std::string full_selector{};                   // the rule's header text, else "." and the name
  std::string declarations{};                    // the rule's body between its braces, trimmed
  std::string_view nested_safety_kind = "flat";  // "flat", "bemSuffixSafe" or "nestedUnsafe"
  /// Left out of the JSON object when absent.
  std::optional<std::string> bem_suffix_parent_name{};
  bool under_media = false;
  bool under_supports = false;
  bool under_layer = false;
  auto operator<=>(const ParserIndexSelectorDefinitionFactV0&) const = default;
};

struct ParserIndexSelectorFactsV0 {
  std::vector<std::string> names{};
  std::vector<ParserIndexSelectorDefinitionFactV0> definition_facts{};
  std::vector<std::string> bem_suffix_parent_names{};
  std::vector<std::string> bem_suffix_safe_names{};
  std::vector<std::string> nested_unsafe_names{};
  std::vector<std::string> selectors_with_value_refs_names{};
  std::vector<std::string> selectors_with_animation_ref_names{};
  std::vector<std::string> selectors_with_animation_name_ref_names{};
  uint64_t bem_suffix_count = 0;
  NestedSafetyCountsV0 nested_safety_counts{};
  auto operator<=>(const ParserIndexSelectorFactsV0&) const = default;
};

// -- CSS Modules values ------------------------------------------------------

/// One declared (not imported) `@value`.
struct ParserIndexValueDeclFactV0 {
  std::string name{};
  std::string value{};  // empty when none was found
  uint64_t source_order = 0;
  spans::ParserByteSpanV0 byte_span{};  // the name
  spans::ParserRangeV0 range{};
  spans::ParserByteSpanV0
      rule_byte_span{};  // the `@value` rule; the name's span when none was found
  spans::ParserRangeV0 rule_range{};
  auto operator<=>(const ParserIndexValueDeclFactV0&) const = default;
};

/// One `@value` import edge.
struct ParserIndexValueImportFactV0 {
  std::string name{};  // local name
  std::string imported_name{};
  std::string from{};  // import source
  uint64_t source_order = 0;
  spans::ParserByteSpanV0 byte_span{};  // the local name
  spans::ParserRangeV0 range{};
  /// Present only when the imported name differs from the local name; both
  /// are left out of the JSON object when absent.
  std::optional<spans::ParserByteSpanV0> imported_name_byte_span{};
  std::optional<spans::ParserRangeV0> imported_name_range{};
  spans::ParserByteSpanV0
      rule_byte_span{};  // the `@value` rule; the local name's span when none was found
  spans::ParserRangeV0 rule_range{};
  auto operator<=>(const ParserIndexValueImportFactV0&) const = default;
};

/// One reference to a declared or imported value.
struct ParserIndexValueRefFactV0 {
  std::string name{};
  std::string_view source{};  // "declaration" or "valueDecl"
  uint64_t source_order = 0;
  spans::ParserByteSpanV0 byte_span{};
  spans::ParserRangeV0 range{};
  auto operator<=>(const ParserIndexValueRefFactV0&) const = default;
};

struct ParserIndexValueFactsV0 {
  std::vector<std::string> decl_names{};
  std::vector<ParserIndexValueDeclFactV0> decl_facts{};
  std::vector<std::string> decl_names_with_local_refs{};
  std::vector<std::string> decl_names_with_imported_refs{};
  std::vector<std::string> import_names{};
  std::vector<ParserIndexValueImportFactV0> import_facts{};
  std::vector<std::string> import_sources{};
  uint64_t import_alias_count = 0;
  std::vector<std::string> ref_names{};
  std::vector<ParserIndexValueRefFactV0> ref_facts{};
  std::vector<std::string> local_ref_names{};
  std::vector<std::string> imported_ref_names{};
  std::vector<std::string> imported_ref_sources{};
  std::vector<std::string> declaration_ref_names{};
  std::vector<std::string> declaration_imported_ref_sources{};
  std::vector<std::string> value_decl_ref_names{};
  std::vector<std::string> value_decl_imported_ref_sources{};
  std::vector<std::string> selectors_with_refs_names{};
  std::vector<std::string> selectors_with_local_refs_names{};
  std::vector<std::string> selectors_with_imported_refs_names{};
  std::vector<std::string> selectors_with_refs_under_media_names{};
  std::vector<std::string> selectors_with_refs_under_supports_names{};
  std::vector<std::string> selectors_with_refs_under_layer_names{};
  std::vector<std::string> selectors_with_local_refs_under_media_names{};
  std::vector<std::string> selectors_with_local_refs_under_supports_names{};
  std::vector<std::string> selectors_with_local_refs_under_layer_names{};
  std::vector<std::string> selectors_with_imported_refs_under_media_names{};
  std::vector<std::string> selectors_with_imported_refs_under_supports_names{};
  std::vector<std::string> selectors_with_imported_refs_under_layer_names{};
  auto operator<=>(const ParserIndexValueFactsV0&) const = default;
};

// -- Custom properties -------------------------------------------------------

/// One wrapping at-rule of a rule block, copied from the style blocks.
struct ParserIndexAtRuleContextV0 {
  std::string name{};
  std::string params{};  // the prelude
  spans::ParserByteSpanV0 byte_span{};
  spans::ParserRangeV0 range{};
  auto operator<=>(const ParserIndexAtRuleContextV0&) const = default;
};

struct ParserIndexCustomPropertyDeclFactV0 {
  std::string name{};   // with its "--"
  std::string value{};  // empty when none was found
  uint64_t source_order = 0;
  spans::ParserByteSpanV0 byte_span{};  // the name
  spans::ParserRangeV0 range{};
  spans::ParserByteSpanV0 rule_byte_span{};  // the rule holding the declaration
  spans::ParserRangeV0 rule_range{};
  std::vector<std::string> selector_contexts{};
  std::vector<ParserIndexAtRuleContextV0> wrapper_at_rules{};  // of the innermost rule block
  bool under_media = false;
  bool under_supports = false;
  bool under_layer = false;
  auto operator<=>(const ParserIndexCustomPropertyDeclFactV0&) const = default;
};

struct ParserIndexCustomPropertyRefFactV0 {
  std::string name{};
  uint64_t source_order = 0;
  spans::ParserByteSpanV0 byte_span{};
  spans::ParserRangeV0 range{};
  std::vector<std::string> selector_contexts{};
  std::vector<ParserIndexAtRuleContextV0> wrapper_at_rules{};  // of the innermost rule block
  bool under_media = false;
  bool under_supports = false;
  bool under_layer = false;
  auto operator<=>(const ParserIndexCustomPropertyRefFactV0&) const = default;
};

struct ParserIndexCustomPropertyFactsV0 {
  std::vector<std::string> decl_names{};
  std::vector<ParserIndexCustomPropertyDeclFactV0> decl_facts{};
  std::vector<std::string> decl_context_selectors{};
  std::vector<std::string> decl_names_under_media{};
  std::vector<std::string> decl_names_under_supports{};
  std::vector<std::string> decl_names_under_layer{};
  std::vector<std::string> ref_names{};
  std::vector<ParserIndexCustomPropertyRefFactV0> ref_facts{};
  std::vector<std::string> selectors_with_refs_names{};
  std::vector<std::string> selectors_with_refs_under_media_names{};
  std::vector<std::string> selectors_with_refs_under_supports_names{};
  std::vector<std::string> selectors_with_refs_under_layer_names{};
  auto operator<=>(const ParserIndexCustomPropertyFactsV0&) const = default;
};

// -- Sass --------------------------------------------------------------------

/// A variable, mixin or function declaration.
struct ParserIndexSassSymbolDeclFactV0 {
  std::string_view symbol_kind{};  // the symbol fact's kind word
  std::string name{};
  std::string_view role{};              // the symbol fact's role word
  spans::ParserByteSpanV0 byte_span{};  // the name
  spans::ParserRangeV0 range{};
  auto operator<=>(const ParserIndexSassSymbolDeclFactV0&) const = default;
};

/// A symbol reference paired with one selector name around it.
struct ParserIndexSassSelectorSymbolFactV0 {
  std::string selector_name{};
  std::string_view symbol_kind{};  // of the referencing symbol fact
  std::string name{};
  std::optional<std::string> namespace_name{};  // written as null when absent
  std::string_view role{};                      // of the referencing symbol fact
  std::string_view resolution{};                // "resolved", "unresolved" or "external"
  spans::ParserByteSpanV0 byte_span{};
  spans::ParserRangeV0 range{};
  auto operator<=>(const ParserIndexSassSelectorSymbolFactV0&) const = default;
};

/// One `@use` or `@import` edge.
struct ParserIndexSassModuleUseFactV0 {
  std::string source{};
  std::string_view namespace_kind = "default";  // "wildcard" for `@import`
  std::optional<std::string> namespace_name{};  // written as null when absent
  spans::ParserByteSpanV0 byte_span{};
  spans::ParserRangeV0 range{};
  auto operator<=>(const ParserIndexSassModuleUseFactV0&) const = default;
};

/// A member named by `show` or `hide` of a `@forward`.
struct ParserIndexSassModuleForwardMemberV0 {
  std::string name{};
  /// "variable" when the rule writes the member as a `$` variable; written as
  /// null when absent.
  std::optional<std::string_view> symbol_kind{};
  auto operator<=>(const ParserIndexSassModuleForwardMemberV0&) const = default;
};

/// One `@forward` edge.
struct ParserIndexSassModuleForwardFactV0 {
  std::string source{};
  std::string prefix{};                      // without its "*", trimmed; empty when none
  std::string_view visibility_kind = "all";  // the edge's visibility word
  std::vector<ParserIndexSassModuleForwardMemberV0> visibility_members{};
  spans::ParserByteSpanV0 byte_span{};
  spans::ParserRangeV0 range{};
  spans::ParserByteSpanV0
      rule_byte_span{};  // the `@forward` rule; the edge's span when none was found
  spans::ParserRangeV0 rule_range{};
  auto operator<=>(const ParserIndexSassModuleForwardFactV0&) const = default;
};

/// Same-file resolution of unqualified references. Unresolved function calls
/// have no list of their own.
struct ParserIndexSassSameFileResolutionFactsV0 {
  std::vector<std::string> resolved_variable_ref_names{};
  std::vector<std::string> unresolved_variable_ref_names{};
  std::vector<std::string> resolved_mixin_include_names{};
  std::vector<std::string> unresolved_mixin_include_names{};
  std::vector<std::string> resolved_function_call_names{};
  auto operator<=>(const ParserIndexSassSameFileResolutionFactsV0&) const = default;
};

struct ParserIndexSassFactsV0 {
  std::vector<std::string> variable_decl_names{};
  std::vector<ParserIndexSassSymbolDeclFactV0> symbol_decl_facts{};
  std::vector<std::string> variable_parameter_names{};
  std::vector<std::string> variable_ref_names{};
  std::vector<std::string> selectors_with_variable_refs_names{};
  std::vector<std::string> selectors_with_resolved_variable_refs_names{};
  std::vector<std::string> selectors_with_unresolved_variable_refs_names{};
  std::vector<std::string> mixin_decl_names{};
  std::vector<std::string> mixin_include_names{};
  std::vector<std::string> selectors_with_mixin_includes_names{};
  std::vector<std::string> selectors_with_resolved_mixin_includes_names{};
  std::vector<std::string> selectors_with_unresolved_mixin_includes_names{};
  std::vector<std::string> function_decl_names{};
  std::vector<std::string> function_call_names{};
  std::vector<std::string> selectors_with_function_calls_names{};
  std::vector<ParserIndexSassSelectorSymbolFactV0> selector_symbol_facts{};
  std::vector<std::string> module_use_sources{};
  std::vector<ParserIndexSassModuleUseFactV0> module_use_edges{};
  std::vector<std::string> module_forward_sources{};
  std::vector<ParserIndexSassModuleForwardFactV0> module_forward_edges{};
  std::vector<std::string> module_import_sources{};
  ParserIndexSassSameFileResolutionFactsV0 same_file_resolution{};
  auto operator<=>(const ParserIndexSassFactsV0&) const = default;
};

// -- Keyframes ---------------------------------------------------------------

struct ParserIndexKeyframesDeclFactV0 {
  std::string name{};
  uint64_t source_order = 0;
  spans::ParserByteSpanV0 byte_span{};  // the name
  spans::ParserRangeV0 range{};
  spans::ParserByteSpanV0
      rule_byte_span{};  // the `@keyframes` rule; the name's span when none was found
  spans::ParserRangeV0 rule_range{};
  auto operator<=>(const ParserIndexKeyframesDeclFactV0&) const = default;
};

/// A keyframes name referenced from an animation declaration.
struct ParserIndexAnimationNameRefFactV0 {
  std::string name{};
  std::string_view property{};  // "animation-name" or "animation"
  uint64_t source_order = 0;
  spans::ParserByteSpanV0 byte_span{};
  spans::ParserRangeV0 range{};
  auto operator<=>(const ParserIndexAnimationNameRefFactV0&) const = default;
};

struct ParserIndexKeyframesFactsV0 {
  std::vector<std::string> names{};
  std::vector<ParserIndexKeyframesDeclFactV0> decl_facts{};
  std::vector<std::string> names_under_media{};
  std::vector<std::string> names_under_supports{};
  std::vector<std::string> names_under_layer{};
  std::vector<std::string> animation_ref_names{};
  std::vector<std::string> animation_name_ref_names{};
  std::vector<ParserIndexAnimationNameRefFactV0> ref_facts{};
  std::vector<std::string> selectors_with_animation_ref_names{};
  std::vector<std::string> selectors_with_animation_name_ref_names{};
  std::vector<std::string> selectors_with_animation_refs_under_media_names{};
  std::vector<std::string> selectors_with_animation_refs_under_supports_names{};
  std::vector<std::string> selectors_with_animation_refs_under_layer_names{};
  std::vector<std::string> selectors_with_animation_name_refs_under_media_names{};
  std::vector<std::string> selectors_with_animation_name_refs_under_supports_names{};
  std::vector<std::string> selectors_with_animation_name_refs_under_layer_names{};
  auto operator<=>(const ParserIndexKeyframesFactsV0&) const = default;
};

// -- Composes ----------------------------------------------------------------

/// A composed class name found inside a composes edge.
struct ParserIndexComposesClassTokenV0 {
  std::string class_name{};
  spans::ParserByteSpanV0 byte_span{};
  spans::ParserRangeV0 range{};
  auto operator<=>(const ParserIndexComposesClassTokenV0&) const = default;
};

struct ParserIndexComposesEdgeFactV0 {
  std::string_view kind{};                          // "local", "global" or "external"
  std::vector<std::string> owner_selector_names{};  // in fact order
  std::vector<std::string> target_names{};          // in fact order
  std::optional<std::string> import_source{};  // the `from` source; written as null when absent
  std::vector<ParserIndexComposesClassTokenV0> class_tokens{};
  spans::ParserByteSpanV0 byte_span{};
  spans::ParserRangeV0 range{};
  auto operator<=>(const ParserIndexComposesEdgeFactV0&) const = default;
};

struct ParserIndexComposesFactsV0 {
  std::vector<ParserIndexComposesEdgeFactV0> edges{};
  std::vector<std::string> selectors_with_composes_names{};
  std::vector<std::string> selectors_with_composes_under_media_names{};
  std::vector<std::string> selectors_with_composes_under_supports_names{};
  std::vector<std::string> selectors_with_composes_under_layer_names{};
  std::vector<std::string> local_selector_names{};
  std::vector<std::string> imported_selector_names{};
  std::vector<std::string> global_selector_names{};
  std::vector<std::string> local_selector_names_under_media{};
  std::vector<std::string> local_selector_names_under_supports{};
  std::vector<std::string> local_selector_names_under_layer{};
  std::vector<std::string> imported_selector_names_under_media{};
  std::vector<std::string> imported_selector_names_under_supports{};
  std::vector<std::string> imported_selector_names_under_layer{};
  std::vector<std::string> global_selector_names_under_media{};
  std::vector<std::string> global_selector_names_under_supports{};
  std::vector<std::string> global_selector_names_under_layer{};
  std::vector<std::string> import_sources{};
  std::vector<std::string> import_sources_under_media{};
  std::vector<std::string> import_sources_under_supports{};
  std::vector<std::string> import_sources_under_layer{};
  uint64_t class_name_count = 0;  // over all edges: owners times targets
  uint64_t local_class_name_count = 0;
  uint64_t imported_class_name_count = 0;
  uint64_t global_class_name_count = 0;
  auto operator<=>(const ParserIndexComposesFactsV0&) const = default;
};

// -- Wrappers and the root ---------------------------------------------------

/// Selector names of the rule blocks under each kind of wrapping at-rule.
struct ParserIndexWrapperFactsV0 {
  std::vector<std::string> selectors_under_media_names{};
  std::vector<std::string> selectors_under_supports_names{};
  std::vector<std::string> selectors_under_layer_names{};
  auto operator<=>(const ParserIndexWrapperFactsV0&) const = default;
};

inline constexpr std::string_view PARSER_INDEX_SCHEMA_VERSION = "0";

/// The CSS Modules intermediate index of one style source. It carries no
/// product id; its JSON object begins with "schemaVersion" and "language".
struct ParserIndexSummaryV0 {
  std::string_view schema_version = PARSER_INDEX_SCHEMA_VERSION;
  std::string_view language = "css";  // "css", "scss", "sass" or "less"
  ParserIndexSelectorFactsV0 selectors{};
  ParserIndexValueFactsV0 values{};
  ParserIndexCustomPropertyFactsV0 custom_properties{};
  ParserIndexSassFactsV0 sass{};
  ParserIndexKeyframesFactsV0 keyframes{};
  ParserIndexComposesFactsV0 composes{};
  ParserIndexWrapperFactsV0 wrappers{};
  auto operator<=>(const ParserIndexSummaryV0&) const = default;
};

// -- JSON form ---------------------------------------------------------------

/// Writes each record as one JSON object. A `TextWriter` sink gives the text
/// (pretty for reports), a `TreeWriter` the in-memory value; both get the same
/// members in the same order. Writing cannot fail: the sinks only append.
void write_json(json_writer::JsonSink& sink, const NestedSafetyCountsV0& record);
void write_json(json_writer::JsonSink& sink, const ParserIndexSelectorDefinitionFactV0& record);
void write_json(json_writer::JsonSink& sink, const ParserIndexSelectorFactsV0& record);
void write_json(json_writer::JsonSink& sink, const ParserIndexValueDeclFactV0& record);
void write_json(json_writer::JsonSink& sink, const ParserIndexValueImportFactV0& record);
void write_json(json_writer::JsonSink& sink, const ParserIndexValueRefFactV0& record);
void write_json(json_writer::JsonSink& sink, const ParserIndexValueFactsV0& record);
void write_json(json_writer::JsonSink& sink, const ParserIndexAtRuleContextV0& record);
void write_json(json_writer::JsonSink& sink, const ParserIndexCustomPropertyDeclFactV0& record);
void write_json(json_writer::JsonSink& sink, const ParserIndexCustomPropertyRefFactV0& record);
void write_json(json_writer::JsonSink& sink, const ParserIndexCustomPropertyFactsV0& record);
void write_json(json_writer::JsonSink& sink, const ParserIndexSassSymbolDeclFactV0& record);
void write_json(json_writer::JsonSink& sink, const ParserIndexSassSelectorSymbolFactV0& record);
void write_json(json_writer::JsonSink& sink, const ParserIndexSassModuleUseFactV0& record);
void write_json(json_writer::JsonSink& sink, const ParserIndexSassModuleForwardMemberV0& record);
void write_json(json_writer::JsonSink& sink, const ParserIndexSassModuleForwardFactV0& record);
void write_json(json_writer::JsonSink& sink,
                const ParserIndexSassSameFileResolutionFactsV0& record);
void write_json(json_writer::JsonSink& sink, const ParserIndexSassFactsV0& record);
void write_json(json_writer::JsonSink& sink, const ParserIndexKeyframesDeclFactV0& record);
void write_json(json_writer::JsonSink& sink, const ParserIndexAnimationNameRefFactV0& record);
void write_json(json_writer::JsonSink& sink, const ParserIndexKeyframesFactsV0& record);
void write_json(json_writer::JsonSink& sink, const ParserIndexComposesClassTokenV0& record);
void write_json(json_writer::JsonSink& sink, const ParserIndexComposesEdgeFactV0& record);
void write_json(json_writer::JsonSink& sink, const ParserIndexComposesFactsV0& record);
void write_json(json_writer::JsonSink& sink, const ParserIndexWrapperFactsV0& record);
void write_json(json_writer::JsonSink& sink, const ParserIndexSummaryV0& record);

/// The index as an in-memory JSON value, as a `TreeWriter` gets it.
nlohmann::ordered_json to_json(const ParserIndexSummaryV0& record);

}  // namespace zavel_parser::public_product
