/*
 * Describes the artifact's JSON object as a constant table that pairs each key with a member or a
 * small function, which write_json hands to the record writer along with the artifact. The
 * computed entries read the nested stable IR at the time of writing, so the artifact keeps no
 * second copy of those values that could disagree with it.
 */
#include "zavel-transform-cst/src/cst_artifact.hpp"

#include "json_record/src/record.hpp"

#include <string_view>
#include <vector>

namespace zavel_transform_cst::cst_artifact {

using json_record::computed;
using json_record::field;

using Artifact = TransformCstArtifactV0;
static constexpr auto ARTIFACT = json_record::table<Artifact>(
    json_record::product_header(Artifact::SCHEMA_VERSION, Artifact::PRODUCT),
    computed("sourceByteLen", [](const Artifact& a) { return a.stable_ir.source_byte_len; }),
    computed("semanticSignature",
             [](const Artifact& a) { return std::string_view(a.stable_ir.semantic_signature); }),
    field("stableIr", &Artifact::stable_ir),
    computed("stableIrNodeCount", [](const Artifact& a) { return a.stable_ir.node_count; }),
    computed("parserErrorCount", [](const Artifact& a) { return a.stable_ir.parser_error_count; }),
    computed("containsBogusOrTrivia",
             [](const Artifact& a) { return a.stable_ir.contains_bogus_or_trivia(); }),
    computed("passIds",
             [](const Artifact& a) {
               // Follows the order of the request and keeps repeats. The views point into the
               // constant pass table, so they stay valid after this function returns.
               std::vector<std::string_view> ids;
               ids.reserve(a.passes.size());
               for (const TransformPassKind kind : a.passes) ids.push_back(transform_pass_id(kind));
               return ids;
             }),
    field("provenancePreserved", &Artifact::provenance_preserved));

void write_json(json_writer::JsonSink& sink, const TransformCstArtifactV0& artifact) {
  json_record::write_object(sink, artifact, ARTIFACT);
}

}  // namespace zavel_transform_cst::cst_artifact
