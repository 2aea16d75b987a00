/*
 * Writes a symlink chain inspection and its single links as JSON objects, each through a constexpr
 * table that pairs a JSON key with a member pointer. The write_json overloads only hand the sink,
 * the value and its table to json_record.
 */
#include "zavel-resolver/src/style_identity.hpp"

#include "json_record/src/record.hpp"

namespace zavel_resolver::style_resolution {

using json_record::field;
using json_record::JsonSink;

static constexpr auto LINK = json_record::table<ZavelResolverSymlinkChainLinkV0>(
    field("linkPath", &ZavelResolverSymlinkChainLinkV0::link_path),
    field("targetPath", &ZavelResolverSymlinkChainLinkV0::target_path),
    field("targetWasAbsolute", &ZavelResolverSymlinkChainLinkV0::target_was_absolute));

using Inspection = ZavelResolverSymlinkChainInspectionV0;
// The keys are literals of their own, so renaming a member leaves the JSON as it was, while
// editing a key changes what readers receive.
static constexpr auto INSPECTION = json_record::table<Inspection>(
    field("schemaVersion", &Inspection::schema_version), field("product", &Inspection::product),
    field("requestedPath", &Inspection::requested_path),
    field("inspectedComponentCount", &Inspection::inspected_component_count),
    field("linkCount", &Inspection::link_count), field("links", &Inspection::links));

void write_json(JsonSink& sink, const ZavelResolverSymlinkChainLinkV0& link) {
  json_record::write_object(sink, link, LINK);
}

void write_json(JsonSink& sink, const ZavelResolverSymlinkChainInspectionV0& inspection) {
  json_record::write_object(sink, inspection, INSPECTION);
}

}  // namespace zavel_resolver::style_resolution
