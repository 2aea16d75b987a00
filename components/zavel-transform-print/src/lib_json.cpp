/*
 * Turns the print artifact, its source map, and the map's segments and points into JSON. Each type
 * pairs a compile-time table of keys and member pointers with a `write_json` overload that hands
 * value and table to the shared record writer. The types nest: an artifact holds segments and a
 * map, and a segment holds four points. Renaming a member breaks the build here, while changing a
 * key string changes the output.
 */
#include "zavel-transform-print/src/lib.hpp"

#include "json_record/src/record.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace zavel_transform_print {

using json_record::field;
using json_writer::JsonSink;

using Point = TransformSourceMapPointV0;
// `line` counts from zero. The columns differ after non-ASCII text: behind a leading two-byte "é",
// `utf8Column` is 2 and `utf16Column` is 1.
static constexpr auto POINT = json_record::table<Point>(
    field("byteOffset", &Point::byte_offset), field("line", &Point::line),
    field("utf8Column", &Point::utf8_column), field("utf16Column", &Point::utf16_column));

void write_json(JsonSink& sink, const TransformSourceMapPointV0& point) {
  json_record::write_object(sink, point, POINT);
}

using Segment = TransformSourceMapSegmentV0;
// Points are clamped to their text but plain offsets are not: offset 12 in a 10-byte original
// gives `originalStart` 12 and a point with `byteOffset` 10.
static constexpr auto SEGMENT = json_record::table<Segment>(
    field("sourcePath", &Segment::source_path), field("originalStart", &Segment::original_start),
    field("originalEnd", &Segment::original_end),
    field("generatedStart", &Segment::generated_start),
    field("generatedEnd", &Segment::generated_end),
    field("originalStartPoint", &Segment::original_start_point),
    field("originalEndPoint", &Segment::original_end_point),
    field("generatedStartPoint", &Segment::generated_start_point),
    field("generatedEndPoint", &Segment::generated_end_point), field("passId", &Segment::pass_id));

void write_json(JsonSink& sink, const TransformSourceMapSegmentV0& segment) {
  json_record::write_object(sink, segment, SEGMENT);
}

using Map = TransformSourceMapV3V0;
// `names` stays empty because the encoded mappings carry no name index. The segment count is taken
// before equal mappings are merged, so it can exceed the mappings written. Lossy entries are
// indices into `sourcesContent`.
static constexpr auto MAP = json_record::table<Map>(
    json_record::constant("version", uint64_t{3}), field("file", &Map::file),
    field("sources", &Map::sources), field("sourcesContent", &Map::sources_content),
    json_record::constant("names", std::array<std::string_view, 0>{}),
    field("mappings", &Map::mappings),
    json_record::constant("x_zavelSchemaVersion", std::string_view("0")),
    json_record::constant("x_zavelProduct",
                          std::string_view("zavel-transform-print.source-map-v3")),
    field("x_zavelSegmentCount", &Map::segment_count), field("x_zavelPassIds", &Map::pass_ids),
    json_record::omit_default("x_zavelLossySourcesContent", &Map::lossy_sources_content));

void write_json(JsonSink& sink, const TransformSourceMapV3V0& map) {
  json_record::write_object(sink, map, MAP);
}

using Artifact = TransformPrintArtifactV0;
// The map is set only when the print options ask for one, and the format report only in pretty
// mode.
static constexpr auto ARTIFACT = json_record::table<Artifact>(
    json_record::product_header("0", "zavel-transform-print.artifact"),
    field("sourcePath", &Artifact::source_path), field("css", &Artifact::css),
    field("sourceMapSegments", &Artifact::source_map_segments),
    json_record::omit_absent("sourceMapV3", &Artifact::source_map_v3),
    json_record::omit_absent("prettyFormatReport", &Artifact::pretty_format_report),
    field("cstArtifact", &Artifact::cst_artifact), field("passPlan", &Artifact::pass_plan),
    field("provenancePreserved", &Artifact::provenance_preserved));

void write_json(JsonSink& sink, const TransformPrintArtifactV0& artifact) {
  json_record::write_object(sink, artifact, ARTIFACT);
}

}  // namespace zavel_transform_print
