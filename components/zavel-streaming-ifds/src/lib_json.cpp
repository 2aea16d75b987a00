/*
 * Maps the soak reports to JSON and the gate verdict from it, through constexpr tables that pair
 * each key with a member pointer. A report goes out by handing the sink, the record and its table
 * to the shared object writer. Reading covers the verdict alone: read_gate_artifact_verdict takes
 * the whole text and turns a reader error into a described one, while read_json settles which of
 * two shapes a verdict has.
 */
#include "zavel-streaming-ifds/src/demand.hpp"
#include "zavel-streaming-ifds/src/soak.hpp"

#include "json_record/src/record.hpp"

#include <string>
#include <tuple>

namespace zavel_streaming_ifds {

using json_reader::JsonReader;
using json_record::field;
using json_writer::JsonSink;

namespace {

// The keys every report of the propagation gate starts with.
template <class Record> constexpr auto header() {
  // Works on member pointers, so a record used here must declare these four members under exactly
  // these names.
  return json_record::group(
      field("schemaVersion", &Record::schema_version), field("product", &Record::product),
      field("layerMarker", &Record::layer_marker), field("featureGate", &Record::feature_gate));
}

}  // namespace

using RevisionReport = DemandSlicedMonotoneFactPropagationSettleSoakRevisionReportV0;
static constexpr auto REVISION_REPORT = json_record::table<RevisionReport>(
    header<RevisionReport>(), field("revisionId", &RevisionReport::revision_id),
    field("contentDigest", &RevisionReport::content_digest),
    field("demandFactCount", &RevisionReport::demand_fact_count),
    field("projectedBatchFactCount", &RevisionReport::projected_batch_fact_count),
    field("equal", &RevisionReport::equal),
    field("hasInSccEdgeRemoval", &RevisionReport::has_in_scc_edge_removal));

using SoakReport = DemandSlicedMonotoneFactPropagationSettleSoakReportV0;
static constexpr auto SOAK_REPORT = json_record::table<SoakReport>(
    header<SoakReport>(), field("requestedRevisionCount", &SoakReport::requested_revision_count),
    field("minRevisionCount", &SoakReport::min_revision_count),
    field("distinctRevisionCount", &SoakReport::distinct_revision_count),
    field("consecutiveEqualCount", &SoakReport::consecutive_equal_count),
    field("divergenceCount", &SoakReport::divergence_count),
    field("allRevisionsEqual", &SoakReport::all_revisions_equal),
    field("hasInSccEdgeRemoval", &SoakReport::has_in_scc_edge_removal),
    field("revisions", &SoakReport::revisions));

using Verdict = DemandSlicedMonotoneFactPropagationGateArtifactVerdictV0;
// Field order matters beyond the object form: the sequence [true, "p", "d"] fills green,
// source_product and artifact_sha256 in that turn, so moving a field changes what old sequences
// mean.
static constexpr auto VERDICT = json_record::named_table<Verdict>(
    "struct DemandSlicedMonotoneFactPropagationGateArtifactVerdictV0",
    field("green", &Verdict::green), field("sourceProduct", &Verdict::source_product),
    field("artifactSha256", &Verdict::artifact_sha256));

void write_json(JsonSink& sink, const RevisionReport& report) {
  json_record::write_object(sink, report, REVISION_REPORT);
}

void write_json(JsonSink& sink, const SoakReport& report) {
  json_record::write_object(sink, report, SOAK_REPORT);
}

// Irregular: a verdict comes as an object or as its values alone, a sequence
// in table order. A sequence of any other length fails after its closing
// bracket, naming the length it had.
static void read_json(JsonReader& reader, Verdict& verdict) {
  if (reader.peek_kind() != json_reader::JsonValueKind::Array) {
    json_record::read_object(reader, verdict, VERDICT);
    return;
  }
  reader.begin_array();
  // Stays false once the closing bracket is seen, so next_element is not called again and the
  // remaining members keep the values they had.
  bool is_open = true;
  std::size_t length = 0;
  const auto read_element = [&](auto& member) {
    is_open = is_open && reader.next_element();
    if (!is_open) return;
    json_record::read_value(reader, member);
    ++length;
  };
  // A comma fold runs left to right, which is what makes the elements land in table order.
  std::apply([&](const auto&... field) { (read_element(verdict.*field.member), ...); },
             VERDICT.fields);
  // Surplus elements are skipped yet counted, so five elements give three reads, two skips and a
  // reported length of 5.
  while (is_open && reader.next_element()) {
    reader.skip_value();
    ++length;
  }
  // The expected length comes from the table itself, so it follows when a field is added. A
  // sequence of one value stops at length 1 and fails here, after green was already written.
  if (length != std::tuple_size_v<decltype(VERDICT.fields)>) {
    reader.fail("invalid length " + std::to_string(length) + ", expected " +
                std::string(VERDICT.expectation));
  }
}

base::Result<Verdict> read_gate_artifact_verdict(std::string_view json_text) {
  return json_record::read_record<Verdict>(json_text).map_error(json_reader::describe);
}

}  // namespace zavel_streaming_ifds
