// The records of the semantic namespace that more than one of its modules
// writes or reads: source locations, and the per-file style context index of
// `@layer`, `@container` and `@scope` blocks with its layer part.
//
// Invariant: plain values; nothing here knows the syntax tree or the source.
// Every record owns its texts, so an index outlives the parse it came from.
// Invariant: each record has one JSON writer, keys in field order; absent
// optional fields are written as null.
#pragma once

#include "zavel-parser/src/spans.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_semantic::types {

// The semantic records carry the same locations as the parser's products,
// with the same JSON forms: one definition, so that a span passes between
// the two without a copy.
using ParserByteSpanV0 = zavel_parser::spans::ParserByteSpanV0;
using ParserPositionV0 = zavel_parser::spans::ParserPositionV0;
using ParserRangeV0 = zavel_parser::spans::ParserRangeV0;

/// What a context block is opened by.
enum class StyleContextKind : uint8_t { Layer, Container, Scope };

constexpr std::array<std::string_view, 3> enum_texts(StyleContextKind) {
  return {"layer", "container", "scope"};
}

/// The text of `kind`, as `enum_texts` lists it: its JSON text and the first
/// part of a block id.
std::string_view context_kind_name(StyleContextKind kind);

/// One layer name of an `@layer` statement. Every name of one statement
/// carries the statement's span.
struct StyleLayerStatementV0 {
  std::string name{};
  uint64_t source_order = 0;  // among all statement names of the file
  ParserByteSpanV0 byte_span{};
  ParserRangeV0 range{};
  bool operator==(const StyleLayerStatementV0&) const = default;
};

/// One `@layer`, `@container` or `@scope` rule that has a block.
struct StyleContextBlockV0 {
  std::string id{};  // the kind name, ":" and `source_order`, such as "layer:0"
  StyleContextKind kind = StyleContextKind::Layer;
  std::optional<std::string> name{};  // never for a scope
  std::string prelude{};
  uint64_t source_order = 0;     // among the blocks of all three kinds
  ParserByteSpanV0 byte_span{};  // from the at-rule's start to the end of its block opener
  ParserRangeV0 range{};
  bool operator==(const StyleContextBlockV0&) const = default;
};

/// One class name of a style rule inside one context block.
struct StyleContextSelectorMembershipV0 {
  std::string selector_name{};  // without the dot
  std::string context_id{};
  StyleContextKind context_kind = StyleContextKind::Layer;
  uint64_t source_order = 0;  // in the file's list of memberships of all three kinds
  bool operator==(const StyleContextSelectorMembershipV0&) const = default;
};

/// One node of the layer tree.
struct StyleLayerOrderNodeV0 {
  std::string canonical_name{};              // the full dotted name
  std::string local_name{};                  // its last segment
  std::optional<std::string> parent_name{};  // none at top level
  uint64_t first_source_order = 0;           // the name mention that made the node
  uint64_t nesting_depth = 0;                // dots in `canonical_name`
  uint64_t cascade_rank = 0;                 // higher wins for normal declarations
  bool implicit_prefix = false;              // first made as a prefix of a longer name
  bool operator==(const StyleLayerOrderNodeV0&) const = default;
};

/// One `@layer` block whose layer was resolved.
struct StyleLayerBlockBindingV0 {
  std::string context_id{};  // "layer:" and the block's context ordinal
  std::string canonical_name{};
  uint64_t cascade_rank = 0;
  uint64_t nesting_depth = 0;
  ParserByteSpanV0 byte_span{};  // of the whole rule
  bool operator==(const StyleLayerBlockBindingV0&) const = default;
};

/// The layer part of a style context index. Default-constructed, it is the
/// empty index of a file without `@layer`: complete, with nothing in it.
struct StyleLayerIndexV0 {
  std::vector<StyleLayerStatementV0> statement_layers{};
  std::vector<StyleContextBlockV0> block_layers{};
  std::vector<StyleContextSelectorMembershipV0> selector_memberships{};
  std::vector<StyleLayerOrderNodeV0> order_nodes{};
  std::vector<StyleLayerBlockBindingV0> block_bindings{};
  uint64_t named_layer_count = 0;
  uint64_t anonymous_layer_block_count = 0;
  uint64_t unresolved_topology_count = 0;
  bool topology_complete = true;  // exactly when `unresolved_topology_count` is 0
  bool operator==(const StyleLayerIndexV0&) const = default;
};

struct StyleContainerIndexV0 {
  std::vector<StyleContextBlockV0> containers{};
  std::vector<StyleContextSelectorMembershipV0> selector_memberships{};
  uint64_t named_container_count = 0;
  uint64_t anonymous_container_count = 0;
  bool operator==(const StyleContainerIndexV0&) const = default;
};

/// The root and limit of one `@scope` block, when its prelude has the shape
/// `(root)` or `(root) to (limit)`; both absent and not derivable otherwise.
struct StyleScopeRangeV0 {
  std::string context_id{};
  std::optional<std::string> root_selector{};
  std::optional<std::string> limit_selector{};
  bool statically_derivable = false;
  bool operator==(const StyleScopeRangeV0&) const = default;
};

struct StyleScopeIndexV0 {
  std::vector<StyleContextBlockV0> scopes{};
  std::vector<StyleScopeRangeV0> ranges{};  // one per scope, in the same order
  std::vector<StyleContextSelectorMembershipV0> selector_memberships{};
  uint64_t scoped_selector_count = 0;  // distinct names among the memberships
  uint64_t unresolved_range_count = 0;
  bool operator==(const StyleScopeIndexV0&) const = default;
};

/// The product record "zavel-semantic.style-context-index" of one file.
/// Schema version, product id and ready surfaces are constants the writer
/// adds.
struct StyleContextIndexV0 {
  StyleLayerIndexV0 layer_index{};
  StyleContainerIndexV0 container_index{};
  StyleScopeIndexV0 scope_index{};
  uint64_t selector_context_count = 0;  // memberships of all three kinds
  bool operator==(const StyleContextIndexV0&) const = default;
};

inline constexpr std::string_view STYLE_CONTEXT_INDEX_PRODUCT =
    "zavel-semantic.style-context-index";

/// Writers of the JSON forms, keys in field order in camel case ("byteSpan",
/// "sourceOrder", …). The index adds "schemaVersion" "0" and "product" first
/// and "readySurfaces" last.
void write_json(json_writer::JsonSink& sink, const StyleLayerStatementV0& statement);
void write_json(json_writer::JsonSink& sink, const StyleContextBlockV0& block);
void write_json(json_writer::JsonSink& sink, const StyleContextSelectorMembershipV0& membership);
void write_json(json_writer::JsonSink& sink, const StyleLayerOrderNodeV0& node);
void write_json(json_writer::JsonSink& sink, const StyleLayerBlockBindingV0& binding);
void write_json(json_writer::JsonSink& sink, const StyleLayerIndexV0& index);
void write_json(json_writer::JsonSink& sink, const StyleContainerIndexV0& index);
void write_json(json_writer::JsonSink& sink, const StyleScopeRangeV0& range);
void write_json(json_writer::JsonSink& sink, const StyleScopeIndexV0& index);
void write_json(json_writer::JsonSink& sink, const StyleContextIndexV0& index);

}  // namespace zavel_semantic::types
