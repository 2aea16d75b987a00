/*
 * Writes a build profile as JSON from a compile-time table that pairs each key with a fixed text
 * or a member of the record.
 */
#include "zavel-transform-cst/src/pass_descriptor.hpp"

#include "json_record/src/record.hpp"

namespace zavel_transform_cst::pass_descriptor {

using Profile = TransformBuildProfileV0;
// Schema version and product are constants here because the record has no members for them.
static constexpr auto BUILD_PROFILE = json_record::table<Profile>(
    json_record::constant("schemaVersion", std::string_view("0")),
    json_record::constant("product", std::string_view("zavel-transform-cst.build-profile")),
    json_record::field("profileId", &Profile::profile_id),
    json_record::field("passIds", &Profile::pass_ids));

void write_json(json_writer::JsonSink& sink, const TransformBuildProfileV0& profile) {
  json_record::write_object(sink, profile, BUILD_PROFILE);
}

}  // namespace zavel_transform_cst::pass_descriptor
