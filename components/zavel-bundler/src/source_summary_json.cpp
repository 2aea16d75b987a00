#include "zavel-bundler/src/source_summary.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

#include <cassert>
#include <cstdint>
#include <string_view>

namespace zavel_bundler::source_summary {

using json_writer::JsonSink;
using json_writer::write_member;
using json_writer::write_member_or_null;
using json_writer::write_record_member;

namespace {

std::string_view split_boundary_name(TransformBundleChunkKind kind) {
  switch (kind) {
  case TransformBundleChunkKind::Entry:
    return "entry";
  case TransformBundleChunkKind::StyleImport:
    return "styleDependency";
  case TransformBundleChunkKind::Asset:
    return "assetDependency";
  }
  assert(false && "unknown chunk kind");
  return "entry";
}

}  // namespace

void write_json(JsonSink& sink, const TransformBundleEdgeV0& edge) {
  sink.begin_object();
  write_member(sink, "kind", transform_bundle_edge_kind_name(edge.kind));
  write_member(sink, "sourcePath", edge.source_path);
  write_member_or_null(sink, "importSource", edge.import_source);
  // Left out rather than null: only edges that name a file are numbered.
  if (edge.import_ordinal) write_member(sink, "importOrdinal", uint64_t{*edge.import_ordinal});
  write_member_or_null(sink, "namespace", edge.namespace_name);
  write_member(sink, "localNames", edge.local_names);
  write_member(sink, "remoteNames", edge.remote_names);
  write_member(sink, "rangeStart", uint64_t{edge.range_start});
  write_member(sink, "rangeEnd", uint64_t{edge.range_end});
  write_member(sink, "provenanceRequired", edge.provenance_required);
  sink.end_object();
}

void write_json(JsonSink& sink, const TransformBundleChunkV0& chunk) {
  sink.begin_object();
  write_member(sink, "chunkId", chunk.chunk_id);
  write_member(sink, "kind", transform_bundle_chunk_kind_name(chunk.kind));
  write_member(sink, "sourcePath", chunk.source_path);
  write_member_or_null(sink, "importSource", chunk.import_source);
  write_member_or_null(sink, "assetUrl", chunk.asset_url);
  write_member_or_null(sink, "resolvedPath", chunk.resolved_path);
  write_member(sink, "dependsOn", chunk.depends_on);
  write_member(sink, "splitBoundary", split_boundary_name(chunk.kind));
  sink.end_object();
}

void write_json(JsonSink& sink, const TransformBundleAssetUrlV0& url) {
  sink.begin_object();
  write_member(sink, "sourcePath", url.source_path);
  write_member(sink, "rawUrl", url.raw_url);
  write_member(sink, "normalizedUrl", url.normalized_url);
  write_member(sink, "kind", transform_bundle_asset_url_kind_name(url.kind));
  write_member_or_null(sink, "resolvedPath", url.resolved_path);
  write_member(sink, "rangeStart", uint64_t{url.range_start});
  write_member(sink, "rangeEnd", uint64_t{url.range_end});
  write_member(sink, "bundlerResolutionRequired", url.bundler_resolution_required);
  sink.end_object();
}

void write_json(JsonSink& sink, const TransformBundleSourceSummaryV0& summary) {
  sink.begin_object();
  write_member(sink, "schemaVersion", "0");
  write_member(sink, "product", "zavel-transform-bundle.source");
  write_member(sink, "sourcePath", summary.source_path);
  write_member(sink, "dialect", zavel_syntax::dialect_name(summary.dialect));
  write_record_member(sink, "bundleEdges", summary.bundle_edges);
  write_record_member(sink, "assetUrls", summary.asset_urls);
  write_record_member(sink, "codeSplitChunks", summary.code_split_chunks);
  write_member(sink, "requiredPassIds", summary.required_pass_ids);
  write_member(sink, "plannedPassIds", summary.planned_pass_ids);
  write_member(sink, "importInlineRequired", summary.import_inline_required);
  write_member(sink, "moduleEvaluationRequired", summary.module_evaluation_required);
  write_member(sink, "cssModulesResolutionRequired", summary.css_modules_resolution_required);
  write_member(sink, "classHashingRequired", summary.class_hashing_required);
  write_member(sink, "valueResolutionRequired", summary.value_resolution_required);
  write_member(sink, "codeSplittingRequired", summary.code_splitting_required);
  write_record_member(sink, "passPlan", summary.pass_plan);
  sink.end_object();
}

}  // namespace zavel_bundler::source_summary
