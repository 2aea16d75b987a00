#include "zavel-streaming-ifds/src/demand.hpp"
#include "zavel-streaming-ifds/src/soak.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

#include <nlohmann/json.hpp>

#include <array>

namespace zavel_streaming_ifds {
namespace {

using json_writer::JsonSink;
using json_writer::write_member;
using Verdict = DemandSlicedMonotoneFactPropagationGateArtifactVerdictV0;

constexpr std::string_view VERDICT_EXPECTATION =
    "struct DemandSlicedMonotoneFactPropagationGateArtifactVerdictV0";

void write_header(JsonSink& sink, std::string_view schema_version, std::string_view product,
                  std::string_view layer_marker, std::string_view feature_gate) {
  write_member(sink, "schemaVersion", schema_version);
  write_member(sink, "product", product);
  write_member(sink, "layerMarker", layer_marker);
  write_member(sink, "featureGate", feature_gate);
}

// How a value that is not the expected one is named in a read failure.
std::string describe(const nlohmann::json& value) { return value.type_name(); }

base::Result<Verdict> read_fields(const nlohmann::json& green, const nlohmann::json& product,
                                  const nlohmann::json& digest) {
  if (!green.is_boolean()) {
    return tl::make_unexpected("invalid type: " + describe(green) + ", expected a boolean");
  }
  for (const nlohmann::json* text : {&product, &digest}) {
    if (!text->is_string()) {
      return tl::make_unexpected("invalid type: " + describe(*text) + ", expected a string");
    }
  }
  return Verdict{.green = green.get<bool>(),
                 .source_product = product.get<std::string>(),
                 .artifact_sha256 = digest.get<std::string>()};
}

}  // namespace

void write_json(JsonSink& sink,
                const DemandSlicedMonotoneFactPropagationSettleSoakRevisionReportV0& report) {
  sink.begin_object();
  write_header(sink, report.schema_version, report.product, report.layer_marker,
               report.feature_gate);
  write_member(sink, "revisionId", report.revision_id);
  write_member(sink, "contentDigest", report.content_digest);
  write_member(sink, "demandFactCount", report.demand_fact_count);
  write_member(sink, "projectedBatchFactCount", report.projected_batch_fact_count);
  write_member(sink, "equal", report.equal);
  write_member(sink, "hasInSccEdgeRemoval", report.has_in_scc_edge_removal);
  sink.end_object();
}

void write_json(JsonSink& sink,
                const DemandSlicedMonotoneFactPropagationSettleSoakReportV0& report) {
  sink.begin_object();
  write_header(sink, report.schema_version, report.product, report.layer_marker,
               report.feature_gate);
  write_member(sink, "requestedRevisionCount", report.requested_revision_count);
  write_member(sink, "minRevisionCount", report.min_revision_count);
  write_member(sink, "distinctRevisionCount", report.distinct_revision_count);
  write_member(sink, "consecutiveEqualCount", report.consecutive_equal_count);
  write_member(sink, "divergenceCount", report.divergence_count);
  write_member(sink, "allRevisionsEqual", report.all_revisions_equal);
  write_member(sink, "hasInSccEdgeRemoval", report.has_in_scc_edge_removal);
  json_writer::write_record_member(sink, "revisions", report.revisions);
  sink.end_object();
}

base::Result<Verdict> read_gate_artifact_verdict(std::string_view json_text) {
  // Parsed in the library's non-throwing mode, so no exception can leave.
  const nlohmann::json document = nlohmann::json::parse(json_text, nullptr, false);
  if (document.is_discarded()) return tl::make_unexpected(std::string("malformed JSON"));
  if (document.is_array()) {
    if (document.size() == 3) return read_fields(document[0], document[1], document[2]);
    return tl::make_unexpected("invalid length " + std::to_string(document.size()) + ", expected " +
                               std::string(VERDICT_EXPECTATION));
  }
  if (!document.is_object()) {
    return tl::make_unexpected("invalid type: " + describe(document) + ", expected " +
                               std::string(VERDICT_EXPECTATION));
  }
  std::array<const nlohmann::json*, 3> fields{};
  constexpr std::array<const char*, 3> KEYS{"green", "sourceProduct", "artifactSha256"};
  for (std::size_t i = 0; i < KEYS.size(); ++i) {
    const auto found = document.find(KEYS[i]);
    if (found == document.end()) {
      return tl::make_unexpected("missing field `" + std::string(KEYS[i]) + "`");
    }
    fields[i] = &*found;
  }
  return read_fields(*fields[0], *fields[1], *fields[2]);
}

}  // namespace zavel_streaming_ifds
