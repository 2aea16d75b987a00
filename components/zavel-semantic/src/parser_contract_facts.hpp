// The parser half of the semantic boundary: the fact set and the syntax tree
// of one style file projected into the questions the semantic layer asks of
// the parser, one family each. Is the tree lossless? Which class selectors are
// defined, and how safely can each be renamed? Which `@value` and `composes`
// names and sources, custom properties (with the selectors and at-rules
// around them), Sass symbols and module edges, and keyframes occur?
//
// Invariant: every record is complete. A list the projection does not derive
// is present and empty, never missing, so that the JSON form always writes
// every key.
// Invariant: name lists are sets, sorted by bytes and free of duplicates;
// fact lists keep the order documented beside them.
// Invariant: a pure function of its arguments; nothing fails, input that
// cannot be read yields empty values, and facts of kinds not used are ignored.
#pragma once

#include "zavel-parser/src/public_product/index_records.hpp"
#include "zavel-semantic/src/types.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace green_tree {
class SyntaxNode;
}  // namespace green_tree

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_parser::facts {
struct ParsedStyleFacts;
}  // namespace zavel_parser::facts

namespace zavel_semantic::parser_contract_facts {

/// Whether the tree covers the source and nothing beyond it.
struct ParserLosslessCstFactsV0 {
  uint64_t source_byte_len = 0;
  uint64_t token_count = 0;
  uint64_t root_node_count = 0;  // child elements of the root, nodes and tokens
  uint64_t diagnostic_count = 0;
  bool all_token_spans_within_source = true;
  bool all_node_spans_within_source = true;
  bool operator==(const ParserLosslessCstFactsV0&) const = default;
};

/// How safely a class selector can be renamed on its own.
enum class NestedSafetyKindV0 : uint8_t {
  Flat = 0,           // stands on its own
  BemSuffixSafe = 1,  // a BEM element or modifier of a parent block
  NestedUnsafe = 2,   // glued to `&`: renaming it changes the parent's selector
};

constexpr std::array<std::string_view, 3> enum_texts(NestedSafetyKindV0) {
  return {"flat", "bemSuffixSafe", "nestedUnsafe"};
}

/// The text of `kind`, as `enum_texts` lists it.
std::string_view nested_safety_kind_name(NestedSafetyKindV0 kind);

/// One class-selector fact with its rename safety.
struct ParserIndexSelectorDefinitionFactV0 {
  std::string name;
  uint64_t source_order = 0;          // index among the class-selector facts
  types::ParserByteSpanV0 byte_span;  // the fact's
  types::ParserRangeV0 range;
  NestedSafetyKindV0 nested_safety_kind = NestedSafetyKindV0::Flat;
  /// Present exactly for "bemSuffixSafe"; its key is left out when absent.
  std::optional<std::string> bem_suffix_parent_name;
  // Context flags this projection does not derive: always false.
  bool under_media = false;
  bool under_supports = false;
  bool under_layer = false;
  bool operator==(const ParserIndexSelectorDefinitionFactV0&) const = default;
};

/// The parser's record, field for field. This projection fills it its own
/// way: "flat" counts facts, the other two count distinct names.
using zavel_parser::public_product::NestedSafetyCountsV0;

struct ParserIndexSelectorFactsV0 {
  std::vector<std::string> names;
  /// By name (bytes), then source order.
  std::vector<ParserIndexSelectorDefinitionFactV0> definition_facts;
  std::vector<std::string> bem_suffix_parent_names;
  std::vector<std::string> bem_suffix_safe_names;
  std::vector<std::string> nested_unsafe_names;
  std::vector<std::string> selectors_with_value_refs_names;          // not derived
  std::vector<std::string> selectors_with_animation_ref_names;       // not derived
  std::vector<std::string> selectors_with_animation_name_ref_names;  // not derived
  uint64_t bem_suffix_count = 0;  // entries of `bem_suffix_safe_names`
  NestedSafetyCountsV0 nested_safety_counts;
  bool operator==(const ParserIndexSelectorFactsV0&) const = default;
};

/// CSS Modules `@value` names. Fields marked "not derived" stay empty.
struct ParserIndexValueFactsV0 {
  std::vector<std::string> decl_names;
  std::vector<std::string> decl_names_with_local_refs;     // not derived
  std::vector<std::string> decl_names_with_imported_refs;  // not derived
  std::vector<std::string> import_names;                   // not derived
  std::vector<std::string> import_sources;
  uint64_t import_alias_count = 0;  // value import edges
  std::vector<std::string> ref_names;
  std::vector<std::string> local_ref_names;  // the same set as `ref_names`
  // Not derived:
  std::vector<std::string> imported_ref_names;
  std::vector<std::string> imported_ref_sources;
  std::vector<std::string> declaration_ref_names;
  std::vector<std::string> declaration_imported_ref_sources;
  std::vector<std::string> value_decl_ref_names;
  std::vector<std::string> value_decl_imported_ref_sources;
  std::vector<std::string> selectors_with_refs_names;
  std::vector<std::string> selectors_with_local_refs_names;
  std::vector<std::string> selectors_with_imported_refs_names;
  std::vector<std::string> selectors_with_refs_under_media_names;
  std::vector<std::string> selectors_with_refs_under_supports_names;
  std::vector<std::string> selectors_with_refs_under_layer_names;
  std::vector<std::string> selectors_with_local_refs_under_media_names;
  std::vector<std::string> selectors_with_local_refs_under_supports_names;
  std::vector<std::string> selectors_with_local_refs_under_layer_names;
  std::vector<std::string> selectors_with_imported_refs_under_media_names;
  std::vector<std::string> selectors_with_imported_refs_under_supports_names;
  std::vector<std::string> selectors_with_imported_refs_under_layer_names;
  bool operator==(const ParserIndexValueFactsV0&) const = default;
};

/// One custom-property declaration with the selectors and at-rules around
/// its start.
struct ParserIndexCustomPropertyDeclFactV0 {
  std::string name;
  /// The declared value, trimmed, trailing ";" dropped; empty when it cannot
  /// be cut out of the source.
  std::string value;
  uint64_t source_order = 0;  // index among the declarations
  types::ParserByteSpanV0 byte_span;
  types::ParserRangeV0 range;
  std::vector<std::string> selector_contexts;  // outermost first
  std::vector<std::string> condition_context;  // outermost first
  std::vector<std::string> layer_names;        // outermost first
  bool under_media = false;
  bool under_supports = false;
  bool under_layer = false;
  bool operator==(const ParserIndexCustomPropertyDeclFactV0&) const = default;
};

/// One `var()` reference with the selectors and at-rules around its start.
struct ParserIndexCustomPropertyRefFactV0 {
  std::string name;
  uint64_t source_order = 0;  // index among the references
  std::vector<std::string> selector_contexts;
  std::vector<std::string> condition_context;
  std::vector<std::string> layer_names;
  bool under_media = false;
  bool under_supports = false;
  bool under_layer = false;
  bool operator==(const ParserIndexCustomPropertyRefFactV0&) const = default;
};

struct ParserIndexCustomPropertyFactsV0 {
  std::vector<std::string> decl_names;
  std::vector<ParserIndexCustomPropertyDeclFactV0> decl_facts;  // fact order
  std::vector<std::string> decl_context_selectors;  // every selector around a declaration
  std::vector<std::string> decl_names_under_media;
  std::vector<std::string> decl_names_under_supports;
  std::vector<std::string> decl_names_under_layer;
  std::vector<std::string> ref_names;
  std::vector<ParserIndexCustomPropertyRefFactV0> ref_facts;  // fact order
  std::vector<std::string> selectors_with_refs_names;         // every selector around a reference
  std::vector<std::string> selectors_with_refs_under_media_names;
  std::vector<std::string> selectors_with_refs_under_supports_names;
  std::vector<std::string> selectors_with_refs_under_layer_names;
  bool operator==(const ParserIndexCustomPropertyFactsV0&) const = default;
};

/// The Sass module edge as the semantic layer walks it: `@use` and
/// `@import` edges only.
struct ParserIndexSassModuleUseFactV0 {
  std::string source;
  std::string namespace_kind;  // the edge's label, "default" without one, "wildcard" for `@import`
  std::optional<std::string> namespace_name;  // written as null when absent
  bool operator==(const ParserIndexSassModuleUseFactV0&) const = default;
};

struct ParserSassSyntaxFactsV0 {
  std::vector<std::string> variable_decl_names;
  std::vector<std::string> variable_parameter_names;  // not derived
  std::vector<std::string> variable_ref_names;
  std::vector<std::string> mixin_decl_names;
  std::vector<std::string> mixin_include_names;
  std::vector<std::string> function_decl_names;
  std::vector<std::string> function_call_names;
  std::vector<std::string> module_use_sources;
  /// In edge order, repeats kept.
  std::vector<ParserIndexSassModuleUseFactV0> module_use_edges;
  std::vector<std::string> module_forward_sources;
  std::vector<std::string> module_import_sources;
  bool operator==(const ParserSassSyntaxFactsV0&) const = default;
};

/// Fields marked "not derived" stay empty.
struct ParserIndexKeyframesFactsV0 {
  std::vector<std::string> names;
  std::vector<std::string> names_under_media;     // not derived
  std::vector<std::string> names_under_supports;  // not derived
  std::vector<std::string> names_under_layer;     // not derived
  std::vector<std::string> animation_ref_names;
  std::vector<std::string> animation_name_ref_names;  // the same set as `animation_ref_names`
  // Not derived:
  std::vector<std::string> selectors_with_animation_ref_names;
  std::vector<std::string> selectors_with_animation_name_ref_names;
  std::vector<std::string> selectors_with_animation_refs_under_media_names;
  std::vector<std::string> selectors_with_animation_refs_under_supports_names;
  std::vector<std::string> selectors_with_animation_refs_under_layer_names;
  std::vector<std::string> selectors_with_animation_name_refs_under_media_names;
  std::vector<std::string> selectors_with_animation_name_refs_under_supports_names;
  std::vector<std::string> selectors_with_animation_name_refs_under_layer_names;
  bool operator==(const ParserIndexKeyframesFactsV0&) const = default;
};

/// CSS Modules `composes`: the composed class names by where they come from.
/// Fields marked "not derived" stay empty.
struct ParserIndexComposesFactsV0 {
  std::vector<std::string> selectors_with_composes_names;                 // not derived
  std::vector<std::string> selectors_with_composes_under_media_names;     // not derived
  std::vector<std::string> selectors_with_composes_under_supports_names;  // not derived
  std::vector<std::string> selectors_with_composes_under_layer_names;     // not derived
  std::vector<std::string> local_selector_names;
  std::vector<std::string> imported_selector_names;
  std::vector<std::string> global_selector_names;
  // Not derived:
  std::vector<std::string> local_selector_names_under_media;
  std::vector<std::string> local_selector_names_under_supports;
  std::vector<std::string> local_selector_names_under_layer;
  std::vector<std::string> imported_selector_names_under_media;
  std::vector<std::string> imported_selector_names_under_supports;
  std::vector<std::string> imported_selector_names_under_layer;
  std::vector<std::string> global_selector_names_under_media;
  std::vector<std::string> global_selector_names_under_supports;
  std::vector<std::string> global_selector_names_under_layer;
  /// Sources of imported edges, with the texts written after "from".
  std::vector<std::string> import_sources;
  std::vector<std::string> import_sources_under_media;     // not derived
  std::vector<std::string> import_sources_under_supports;  // not derived
  std::vector<std::string> import_sources_under_layer;     // not derived
  uint64_t class_name_count = 0;                           // the sum of the next three
  uint64_t local_class_name_count = 0;
  uint64_t imported_class_name_count = 0;
  uint64_t global_class_name_count = 0;
  bool operator==(const ParserIndexComposesFactsV0&) const = default;
};

/// The parser's record, field for field; this projection derives none of its
/// selectors.
using zavel_parser::public_product::ParserIndexWrapperFactsV0;

/// The whole projection, one record per family.
struct ParserBoundarySyntaxFactsV0 {
  ParserLosslessCstFactsV0 lossless_cst;
  ParserIndexSelectorFactsV0 selectors;
  ParserIndexValueFactsV0 values;
  ParserIndexCustomPropertyFactsV0 custom_properties;
  ParserSassSyntaxFactsV0 sass;
  ParserIndexKeyframesFactsV0 keyframes;
  ParserIndexComposesFactsV0 composes;
  ParserIndexWrapperFactsV0 wrappers;
  bool operator==(const ParserBoundarySyntaxFactsV0&) const = default;
};

/// Projects the facts of one style file and its tree. `source` is the text
/// that was parsed, `source_byte_len` its length as the caller reports it
/// (spans are checked against it), and the three counts come unchanged from
/// the parse: its tokens, the child elements of its root and its
/// diagnostics. `root` is the root of the parse's tree; the tree is walked
/// with explicit stacks, so any nesting is fine, and a file's ranges and
/// offset contexts are found through one line index and one context index,
/// so the work grows with the file and its facts, not their product. Never
/// fails. Thread-safe.
ParserBoundarySyntaxFactsV0 summarize_zavel_parser_contract_facts(
    std::string_view source, uint64_t source_byte_len, uint64_t token_count,
    uint64_t root_child_count, uint64_t diagnostic_count,
    const zavel_parser::facts::ParsedStyleFacts& facts, const green_tree::SyntaxNode& root);

/// Writes the records as JSON objects, keys in field order, every key
/// present (optional texts as null, but for "bemSuffixParentName", which is
/// left out when absent).
void write_json(json_writer::JsonSink& sink, const ParserLosslessCstFactsV0& facts);
void write_json(json_writer::JsonSink& sink, const ParserIndexSelectorDefinitionFactV0& fact);
void write_json(json_writer::JsonSink& sink, const ParserIndexSelectorFactsV0& facts);
void write_json(json_writer::JsonSink& sink, const ParserIndexValueFactsV0& facts);
void write_json(json_writer::JsonSink& sink, const ParserIndexCustomPropertyDeclFactV0& fact);
void write_json(json_writer::JsonSink& sink, const ParserIndexCustomPropertyRefFactV0& fact);
void write_json(json_writer::JsonSink& sink, const ParserIndexCustomPropertyFactsV0& facts);
void write_json(json_writer::JsonSink& sink, const ParserIndexSassModuleUseFactV0& fact);
void write_json(json_writer::JsonSink& sink, const ParserSassSyntaxFactsV0& facts);
void write_json(json_writer::JsonSink& sink, const ParserIndexKeyframesFactsV0& facts);
void write_json(json_writer::JsonSink& sink, const ParserIndexComposesFactsV0& facts);
void write_json(json_writer::JsonSink& sink, const ParserBoundarySyntaxFactsV0& facts);

}  // namespace zavel_semantic::parser_contract_facts
