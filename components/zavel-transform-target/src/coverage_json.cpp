/*
 * Maps the coverage records to and from JSON through one field table per record, so that reading
 * and writing share the same key names. Reading starts at `read_native_stage2_coverage_data`,
 * which fills a catalogue through `DATA` and turns a reader error into a message. Writing starts
 * from a summary, whose catalogue members and check results end up side by side in a single
 * object.
 */
#include "zavel-transform-target/src/coverage.hpp"

#include "json_record/src/record.hpp"

namespace zavel_transform_target::coverage {

using json_reader::JsonReader;
using json_record::field;
using json_writer::JsonSink;

using Covered = NativeStage2CoveredFeatureV0;
// Each entry ties a key to a member. Changing a key here changes both the documents accepted and
// the output written, so the embedded catalogue has to change with it.
static constexpr auto COVERED = json_record::table<Covered>(
    field("featureId", &Covered::feature_id), field("category", &Covered::category),
    field("passIds", &Covered::pass_ids), field("targetRule", &Covered::target_rule),
    field("caniuseKeys", &Covered::caniuse_keys), field("sourceKeys", &Covered::source_keys),
    field("status", &Covered::status));

static void write_json(JsonSink& sink, const Covered& feature) {
  json_record::write_object(sink, feature, COVERED);
}
static void read_json(JsonReader& reader, Covered& feature) {
  json_record::read_object(reader, feature, COVERED);
}

using Fallback = NativeStage2CoverageFallbackV0;
static constexpr auto FALLBACK = json_record::table<Fallback>(
    field("pluginId", &Fallback::plugin_id), field("policy", &Fallback::policy));

static void write_json(JsonSink& sink, const Fallback& fallback) {
  json_record::write_object(sink, fallback, FALLBACK);
}
static void read_json(JsonReader& reader, Fallback& fallback) {
  json_record::read_object(reader, fallback, FALLBACK);
}

using Uncovered = NativeStage2UncoveredFeatureV0;
static constexpr auto UNCOVERED = json_record::table<Uncovered>(
    field("featureId", &Uncovered::feature_id), field("category", &Uncovered::category),
    field("reason", &Uncovered::reason),
    field("observedProperties", &Uncovered::observed_properties),
    field("fallback", &Uncovered::fallback));

static void write_json(JsonSink& sink, const Uncovered& feature) {
  json_record::write_object(sink, feature, UNCOVERED);
}
static void read_json(JsonReader& reader, Uncovered& feature) {
  json_record::read_object(reader, feature, UNCOVERED);
}

using Data = NativeStage2CoverageDataV0;
// Serves both directions: `read_json` below reads a whole catalogue with it, and the summary's
// `write_json` writes the same members as part of a larger object.
static constexpr auto DATA = json_record::table<Data>(
    field("schemaVersion", &Data::schema_version), field("product", &Data::product),
    field("bindingSource", &Data::binding_source), field("selectionBasis", &Data::selection_basis),
    field("stage1Fallback", &Data::stage1_fallback),
    field("coveredFeatures", &Data::covered_features),
    field("uncoveredFeatures", &Data::uncovered_features));

static void read_json(JsonReader& reader, Data& catalogue) {
  json_record::read_object(reader, catalogue, DATA);
}

base::Result<NativeStage2CoverageDataV0> read_native_stage2_coverage_data(std::string_view json) {
  // `describe` runs only on failure; a catalogue that was read passes through unchanged.
  return json_record::read_record<NativeStage2CoverageDataV0>(json).map_error(
      json_reader::describe);
}

// The summary's own keys, which follow the catalogue's.
using Summary = NativeStage2CoverageSummaryV0;
// Used for writing only: these values are results of the check, not part of a catalogue document.
static constexpr auto SUMMARY = json_record::table<Summary>(
    field("coveredFeatureCount", &Summary::covered_feature_count),
    field("uncoveredFeatureCount", &Summary::uncovered_feature_count),
    field("coveredPassCensusValid", &Summary::covered_pass_census_valid),
    field("bindingCensusValid", &Summary::binding_census_valid), field("valid", &Summary::valid));

void write_json(JsonSink& sink, const NativeStage2CoverageSummaryV0& summary) {
  sink.begin_object();
  // Both calls add members to the object opened above, so the catalogue gets no nested object of
  // its own, and no key may appear in both tables.
  json_record::write_members(sink, summary.catalogue, DATA);
  json_record::write_members(sink, summary, SUMMARY);
  sink.end_object();
}

}  // namespace zavel_transform_target::coverage
