/*
 * Turns a source summary and its nested records into JSON by means of constant field tables. Each
 * table pairs output keys with members or with small functions that compute a value, and the
 * write_json overloads hand a record and its table to json_record::write_object. The tables hold
 * no mutable state, and a member added to one of these records stays out of this output until its
 * table gets an entry.
 */
#include "zavel-bundler/src/source_summary.hpp"

#include "json_record/src/record.hpp"

#include <cassert>
#include <string_view>

namespace zavel_bundler::source_summary {

using json_record::field;
using json_writer::JsonSink;

namespace {

// Two of the three names differ from their enumerators: StyleImport gives "styleDependency" and
// Asset gives "assetDependency". The switch has no default label, so compilers that check enum
// switches can warn when an enumerator is added without a case.
std::string_view split_boundary_name(TransformBundleChunkKind kind) {
  switch (kind) {
  case TransformBundleChunkKind::Entry:
    return "entry";
  case TransformBundleChunkKind::StyleImport:
    return "styleDependency";
  case TransformBundleChunkKind::Asset:
    return "assetDependency";
  }
  // Reached only by a value outside the three cases. The assert stops a debug build; with NDEBUG
  // defined it vanishes and the chunk is reported as "entry".
  assert(false && "unknown chunk kind");
  return "entry";
}

}  // namespace

using Edge = TransformBundleEdgeV0;
// Keys are spelled out because they differ from the members in more than case: `namespace` is a
// C++ keyword, so the member behind that key is namespace_name.
static constexpr auto EDGE = json_record::table<Edge>(
    field("kind", &Edge::kind), field("sourcePath", &Edge::source_path),
    field("importSource", &Edge::import_source),
    // Left out rather than null: only edges that name a file are numbered.
    json_record::omit_absent("importOrdinal", &Edge::import_ordinal),
    field("namespace", &Edge::namespace_name), field("localNames", &Edge::local_names),
    field("remoteNames", &Edge::remote_names), field("rangeStart", &Edge::range_start),
    field("rangeEnd", &Edge::range_end), field("provenanceRequired", &Edge::provenance_required));

using Chunk = TransformBundleChunkV0;
// splitBoundary has no member behind it. It is derived from kind at the moment of writing, so the
// two cannot disagree: a StyleImport chunk carries "styleDependency".
static constexpr auto CHUNK = json_record::table<Chunk>(
    field("chunkId", &Chunk::chunk_id), field("kind", &Chunk::kind),
    field("sourcePath", &Chunk::source_path), field("importSource", &Chunk::import_source),
    field("assetUrl", &Chunk::asset_url), field("resolvedPath", &Chunk::resolved_path),
    field("dependsOn", &Chunk::depends_on),
    json_record::computed("splitBoundary",
                          [](const Chunk& chunk) { return split_boundary_name(chunk.kind); }));

using AssetUrl = TransformBundleAssetUrlV0;
static constexpr auto ASSET_URL = json_record::table<AssetUrl>(
    field("sourcePath", &AssetUrl::source_path), field("rawUrl", &AssetUrl::raw_url),
    field("normalizedUrl", &AssetUrl::normalized_url), field("kind", &AssetUrl::kind),
    field("resolvedPath", &AssetUrl::resolved_path), field("rangeStart", &AssetUrl::range_start),
    field("rangeEnd", &AssetUrl::range_end),
    field("bundlerResolutionRequired", &AssetUrl::bundler_resolution_required));

using Summary = TransformBundleSourceSummaryV0;
// The product header is given constants, so neither its version nor its product name depends on
// the summary being written. The dialect is written as the text dialect_name returns for it.
static constexpr auto SUMMARY = json_record::table<Summary>(
    json_record::product_header("0", "zavel-transform-bundle.source"),
    field("sourcePath", &Summary::source_path),
    json_record::computed(
        "dialect",
        [](const Summary& summary) { return zavel_syntax::dialect_name(summary.dialect); }),
    field("bundleEdges", &Summary::bundle_edges), field("assetUrls", &Summary::asset_urls),
    field("codeSplitChunks", &Summary::code_split_chunks),
    field("requiredPassIds", &Summary::required_pass_ids),
    field("plannedPassIds", &Summary::planned_pass_ids),
    field("importInlineRequired", &Summary::import_inline_required),
    field("moduleEvaluationRequired", &Summary::module_evaluation_required),
    field("cssModulesResolutionRequired", &Summary::css_modules_resolution_required),
    field("classHashingRequired", &Summary::class_hashing_required),
    field("valueResolutionRequired", &Summary::value_resolution_required),
    field("codeSplittingRequired", &Summary::code_splitting_required),
    field("passPlan", &Summary::pass_plan));

void write_json(JsonSink& sink, const TransformBundleEdgeV0& edge) {
  json_record::write_object(sink, edge, EDGE);
}

void write_json(JsonSink& sink, const TransformBundleChunkV0& chunk) {
  json_record::write_object(sink, chunk, CHUNK);
}

void write_json(JsonSink& sink, const TransformBundleAssetUrlV0& url) {
  json_record::write_object(sink, url, ASSET_URL);
}

void write_json(JsonSink& sink, const TransformBundleSourceSummaryV0& summary) {
  json_record::write_object(sink, summary, SUMMARY);
}

}  // namespace zavel_bundler::source_summary
