// The single-file front of the bundler: what one style source pulls in
// (bundle edges from its facts, asset URLs from its transform IR), the
// code-split chunks a bundle of it would have, and the transform passes a
// bundle build of it needs. It also owns the bundler's path functions:
// lexical normalisation, the bundle path that keys style modules across the
// query layer, the dialect of a path and the files an import may name.
//
// Invariant: nothing here touches the file system; every path operation is
// lexical, and a leading ".." of a relative path is kept.
// Invariant: every function is pure and total; input that cannot be read
// yields fewer records, never an error. Orders are deterministic: byte-wise
// text order and stable sorts.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/lib.hpp"
#include "zavel-transform-cst/src/pass_runtime.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_parser::facts {
struct ParsedStyleFacts;
}  // namespace zavel_parser::facts

namespace zavel_bundler::source_summary {

using zavel_transform_cst::TransformPassKind;
using zavel_transform_cst::pass_runtime::TransformPassPlanV0;
using zavel_transform_cst::pass_runtime::TransformPassRuntime;

/// What kind of import an edge is. The numbers are part of the records.
enum class TransformBundleEdgeKind : uint8_t {
  SassUse = 0,
  SassForward = 1,
  SassImport = 2,
  CssImport = 3,
  LessImport = 4,
  CssModuleValueImport = 5,
  CssModuleComposesLocal = 6,
  CssModuleComposesExternal = 7,
  IcssImport = 8,
};

/// The texts an edge kind is written as.
constexpr std::array<std::string_view, 9> enum_texts(TransformBundleEdgeKind) {
  return {"sassUse",
          "sassForward",
          "sassImport",
          "cssImport",
          "lessImport",
          "cssModuleValueImport",
          "cssModuleComposesLocal",
          "cssModuleComposesExternal",
          "icssImport"};
}

/// The text of `kind`, as `enum_texts` lists it.
std::string_view transform_bundle_edge_kind_name(TransformBundleEdgeKind kind);

/// One dependency of a source, made from one fact.
struct TransformBundleEdgeV0 {
  TransformBundleEdgeKind kind = TransformBundleEdgeKind::SassUse;
  std::string source_path{};                   // the importing source's, unchanged
  std::optional<std::string> import_source{};  // none for a composes edge naming no file
  /// Position among the edges with an import source, in source order; none
  /// for the others.
  std::optional<uint32_t> import_ordinal{};
  std::optional<std::string> namespace_name{};  // Sass module edges only
  std::vector<std::string> local_names{};       // bound in the importing file
  std::vector<std::string> remote_names{};      // taken from the imported file
  uint32_t range_start = 0;
  uint32_t range_end = 0;
  bool provenance_required = true;
  bool operator==(const TransformBundleEdgeV0&) const = default;
};

enum class TransformBundleChunkKind : uint8_t { Entry = 0, StyleImport = 1, Asset = 2 };

/// The texts a chunk kind is written as.
constexpr std::array<std::string_view, 3> enum_texts(TransformBundleChunkKind) {
  return {"entry", "styleImport", "asset"};
}

/// The text of `kind`, as `enum_texts` lists it.
std::string_view transform_bundle_chunk_kind_name(TransformBundleChunkKind kind);

/// One code-split chunk. Its split boundary ("entry", "styleDependency",
/// "assetDependency") follows from its kind and is written from it.
struct TransformBundleChunkV0 {
  std::string chunk_id{};
  TransformBundleChunkKind kind = TransformBundleChunkKind::Entry;
  std::string source_path{};
  std::optional<std::string> import_source{};  // style chunks only
  std::optional<std::string> asset_url{};      // asset chunks only: the normalised URL
  /// The source path for the entry chunk, the asset's resolved path for an
  /// asset chunk, none for a style chunk.
  std::optional<std::string> resolved_path{};
  std::vector<std::string> depends_on{};  // entry chunk only: every other chunk id, sorted
  bool operator==(const TransformBundleChunkV0&) const = default;
};

enum class TransformBundleAssetUrlKind : uint8_t {
  Relative = 0,
  AbsolutePath = 1,
  External = 2,
  Data = 3,
  Fragment = 4,
};

/// The texts an asset URL kind is written as.
constexpr std::array<std::string_view, 5> enum_texts(TransformBundleAssetUrlKind) {
  return {"relative", "absolutePath", "external", "data", "fragment"};
}

/// The text of `kind`, as `enum_texts` lists it.
std::string_view transform_bundle_asset_url_kind_name(TransformBundleAssetUrlKind kind);

/// One `url()` reference of a source.
struct TransformBundleAssetUrlV0 {
  std::string source_path{};
  std::string raw_url{};         // from "url(" through its closing parenthesis
  std::string normalized_url{};  // the argument, trimmed, one pair of quotes stripped
  TransformBundleAssetUrlKind kind = TransformBundleAssetUrlKind::Relative;
  std::optional<std::string> resolved_path{};  // "relative" and "absolutePath" only
  uint32_t range_start = 0;                    // the IR node's span
  uint32_t range_end = 0;
  bool bundler_resolution_required = false;  // true exactly when `resolved_path` is set
  bool operator==(const TransformBundleAssetUrlV0&) const = default;
};

/// The bundle view of one source, product "zavel-transform-bundle.source".
struct TransformBundleSourceSummaryV0 {
  std::string source_path{};
  zavel_syntax::StyleDialect dialect = zavel_syntax::StyleDialect::Css;
  std::vector<TransformBundleEdgeV0> bundle_edges{};
  std::vector<TransformBundleAssetUrlV0> asset_urls{};
  std::vector<TransformBundleChunkV0> code_split_chunks{};  // entry first, then by id
  std::vector<std::string> required_pass_ids{};             // by pass sort ordinal, no duplicates
  std::vector<std::string> planned_pass_ids{};              // the plan's ordered pass ids
  bool import_inline_required = false;
  bool module_evaluation_required = false;
  bool css_modules_resolution_required = false;
  bool class_hashing_required = false;
  bool value_resolution_required = false;
  bool code_splitting_required = false;  // more than one chunk
  TransformPassPlanV0 pass_plan{};
  bool operator==(const TransformBundleSourceSummaryV0&) const = default;
};

/// Write the records as JSON objects with the keys of their fields, in
/// field order; absent optional texts are null, an absent import ordinal
/// leaves its key out.
void write_json(json_writer::JsonSink& sink, const TransformBundleEdgeV0& edge);
void write_json(json_writer::JsonSink& sink, const TransformBundleChunkV0& chunk);
void write_json(json_writer::JsonSink& sink, const TransformBundleAssetUrlV0& url);
void write_json(json_writer::JsonSink& sink, const TransformBundleSourceSummaryV0& summary);

/// The bundle view of `source` at `source_path`, read in `dialect`: facts,
/// edges, asset URLs (from its transform IR, lowered with the path as
/// producer label), chunks and the planned passes, with `runtime` for the
/// planner. The required passes are sorted by the
/// sort ordinals in force on the calling thread.
TransformBundleSourceSummaryV0
summarize_zavel_transform_bundle_from_source(std::string_view source_path, std::string_view source,
                                             zavel_syntax::StyleDialect dialect,
                                             const TransformPassRuntime& runtime);

/// The edges of a source, one per Sass module edge, value import, composes
/// edge and ICSS import fact, in that order and each family in fact order.
/// A Sass `@import` is "cssImport" in CSS, "lessImport" in Less and
/// "sassImport" otherwise. Edges with an import source are numbered by
/// (range start, range end, list position).
std::vector<TransformBundleEdgeV0>
collect_bundle_edges_from_facts(std::string_view source_path, zavel_syntax::StyleDialect dialect,
                                const zavel_parser::facts::ParsedStyleFacts& facts);

/// The `url()` references of the source of `ir`, which lies at
/// `source_path`, in IR node order, from the `url(` value nodes not deleted.
/// A node whose span is not a character-aligned range of the text, whose
/// argument is empty or unterminated, or whose closing parenthesis is not the
/// last byte of its span gives nothing.
std::vector<TransformBundleAssetUrlV0>
collect_transform_ir_bundle_asset_urls(std::string_view source_path,
                                       const zavel_transform_cst::transform_ir::TransformIrV0& ir);

/// The chunks of a bundle of `source_path`: the entry chunk, then one chunk
/// per distinct style import and per distinct asset needing resolution,
/// sorted by id.
std::vector<TransformBundleChunkV0>
plan_bundle_code_split_chunks(std::string_view source_path,
                              const std::vector<TransformBundleEdgeV0>& edges,
                              const std::vector<TransformBundleAssetUrlV0>& asset_urls);

/// The passes a bundle build of the source needs, in the fixed order
/// import inlining, module evaluation, class hashing, composes, values.
std::vector<TransformPassKind>
required_passes_for_source(std::string_view source_path, zavel_syntax::StyleDialect dialect,
                           const zavel_parser::facts::ParsedStyleFacts& facts,
                           const std::vector<TransformBundleEdgeV0>& edges);

/// `prefix`, ":", the sanitised `first`, ":", the sanitised `second`.
std::string bundle_chunk_id(std::string_view prefix, std::string_view first,
                            std::string_view second);

/// `part` with every character other than an ASCII letter or digit, "-",
/// "." and "_" replaced by one "-" (a byte that is not UTF-8 counts as one
/// character), then leading and trailing "-" trimmed.
std::string sanitize_bundle_chunk_id_part(std::string_view part);

/// `path` normalised lexically over its "/"-separated components: "." and
/// empty components go, ".." removes a preceding name, is dropped right
/// after the root and kept otherwise (so a leading ".." of a relative path
/// stays). Bytes that are not UTF-8 become U+FFFD.
std::string normalize_bundle_path(std::string_view path);

/// The bundle path of `path`: backslashes read as separators, then
/// normalised. The key of style modules across the query layer.
std::string normalize_zavel_transform_bundle_path(std::string_view path);

/// `url` joined onto the directory of `source_path` (none when it has no
/// directory), normalised.
std::string resolve_relative_bundle_asset_path(std::string_view source_path, std::string_view url);

/// The files `specifier` may name from `importer_path`: the normalised
/// path, and when it has no extension the ".css", ".scss", ".sass" and
/// ".less" forms and the "_"-prefixed ".scss" and ".sass" partials. Sorted
/// byte-wise without duplicates: the order is not one of preference.
std::vector<std::string> import_path_candidates(std::string_view importer_path,
                                                std::string_view specifier);

/// The dialect a path's extension names, compared in ASCII lower case:
/// "scss", "sass", "less"; anything else is CSS.
zavel_syntax::StyleDialect dialect_for_bundle_source_path(std::string_view path);

}  // namespace zavel_bundler::source_summary
