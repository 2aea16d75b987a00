// Reading a ledger document and writing lookup answers.
#include "zavel-cascade-proof/src/discharge_ledger.hpp"

#include "json_reader/src/document_reading.hpp"
#include "json_writer/src/members.hpp"

#include <array>
#include <string>

namespace zavel_cascade_proof::discharge_ledger {
namespace {

using json_reader::document::child_path;
using json_reader::document::expect_object;
using json_reader::document::fail;
using json_reader::document::Json;
using json_reader::document::member;
using json_reader::document::read_document;
using json_reader::document::read_list;
using json_reader::document::read_text;

// The required member `key` of the object at `path`, read with `read`.
template <class Read>
auto read_field(const Json& object, const std::string& path, std::string_view key, Read read) {
  return read(member(object, path, key), child_path(path, key));
}

std::string text_field(const Json& object, const std::string& path, std::string_view key) {
  return read_field(object, path, key, read_text);
}

bool read_flag(const Json& value, const std::string& path) {
  if (!value.is_boolean())
    fail(path, std::string("expected a boolean, found ") + value.type_name());
  return value.get<bool>();
}

std::string read_boundedness_kind(const Json& value, const std::string& path) {
  return text_field(expect_object(value, path), path, "kind");
}

DischargeLedgerVerdictV0 read_verdict(const Json& value, const std::string& path) {
  constexpr std::array VERDICTS{DischargeLedgerVerdictV0::Accepted,
                                DischargeLedgerVerdictV0::Rejected,
                                DischargeLedgerVerdictV0::Unknown};
  const std::string name = read_text(value, path);
  for (const DischargeLedgerVerdictV0 verdict : VERDICTS) {
    if (discharge_ledger_verdict_name(verdict) == name) return verdict;
  }
  fail(path, "unknown variant `" + name + "`, expected one of `accepted`, `rejected`, `unknown`");
}

DischargeLedgerPinsV1 read_pins(const Json& value, const std::string& path) {
  expect_object(value, path);
  return DischargeLedgerPinsV1{
      .theory_signature_hash = text_field(value, path, "theorySignatureHash"),
      .spec_digest = text_field(value, path, "specDigest"),
      .encoder_content_hash = text_field(value, path, "encoderContentHash"),
      .solver_version = text_field(value, path, "solverVersion"),
  };
}

DischargeLedgerEntryV1 read_entry(const Json& value, const std::string& path) {
  expect_object(value, path);
  DischargeLedgerEntryV1 entry;
  entry.obligation_family = text_field(value, path, "obligationFamily");
  entry.cell_family = text_field(value, path, "cellFamily");
  entry.cell_key = text_field(value, path, "cellKey");
  entry.verdict = read_field(value, path, "verdict", read_verdict);
  entry.boundedness_kind = read_field(value, path, "boundedness", read_boundedness_kind);
  entry.reference_matches_solver = read_field(value, path, "referenceMatchesSolver", read_flag);
  return entry;
}

}  // namespace

base::Result<DischargeLedgerV1> read_discharge_ledger_v1(std::string_view json) {
  return read_document(json, [](const Json& document) {
    const std::string path;
    expect_object(document, path);
    DischargeLedgerV1 ledger;
    ledger.schema_version = text_field(document, path, "schemaVersion");
    ledger.product = text_field(document, path, "product");
    ledger.pins = read_field(document, path, "pins", read_pins);
    ledger.entries =
        read_field(document, path, "entries", [](const Json& value, const std::string& list_path) {
          return read_list(value, list_path, read_entry);
        });
    return ledger;
  });
}

void write_json(json_writer::JsonSink& sink, const DischargeLedgerLookupV0& lookup) {
  using json_writer::write_member;
  using json_writer::write_member_or_null;
  sink.begin_object();
  write_member(sink, "schemaVersion", lookup.schema_version);
  write_member(sink, "product", lookup.product);
  write_member(sink, "cellKey", lookup.cell_key);
  write_member(sink, "status", discharge_ledger_lookup_status_name(lookup.status));
  write_member_or_null(sink, "obligationFamily", lookup.obligation_family);
  write_member_or_null(sink, "cellFamily", lookup.cell_family);
  std::optional<std::string_view> verdict;
  if (lookup.verdict) verdict = discharge_ledger_verdict_name(*lookup.verdict);
  write_member_or_null(sink, "verdict", verdict);
  write_member_or_null(sink, "boundednessKind", lookup.boundedness_kind);
  write_member_or_null(sink, "floorReason", lookup.floor_reason);
  sink.end_object();
}

}  // namespace zavel_cascade_proof::discharge_ledger
