// Reading a ledger document, writing its pins (for the ledger's generator)
// and writing lookup answers.
#include "zavel-cascade-proof/src/discharge_ledger.hpp"

#include "json_record/src/record.hpp"

#include <string>
#include <utility>

namespace zavel_cascade_proof::discharge_ledger {

using json_reader::JsonReader;
using json_record::field;

namespace {

// The part of an entry's "boundedness" object that lookups read.
struct Boundedness {
  // Keys other than this one are read past without being stored.
  std::string kind;
};

constexpr auto BOUNDEDNESS = json_record::table<Boundedness>(field("kind", &Boundedness::kind));

// An entry keeps only the kind of its boundedness: the object is flattened
// into the entry's `boundedness_kind`, and its other keys are skipped.
struct BoundednessKindCodec {
  // Parses the nested object into a local Boundedness, then moves its text into the entry's own
  // string. There is a read function and no write function, so a table using this codec serves
  // reading only.
  static void read(JsonReader& reader, std::string& kind) {
    Boundedness boundedness;
    json_record::read_object(reader, boundedness, BOUNDEDNESS);
    kind = std::move(boundedness.kind);
  }
};

}  // namespace

using Pins = DischargeLedgerPinsV1;
// One table serves both directions, so the pins that write_json emits carry the same keys that
// read_json looks for. Renaming a key here changes what is read and written together.
static constexpr auto PINS =
    json_record::table<Pins>(field("theorySignatureHash", &Pins::theory_signature_hash),
                             field("specDigest", &Pins::spec_digest),
                             field("encoderContentHash", &Pins::encoder_content_hash),
                             field("solverVersion", &Pins::solver_version));

using Entry = DischargeLedgerEntryV1;
// Used for reading only. Here the kind sits inside a nested "boundedness" object.
static constexpr auto ENTRY = json_record::table<Entry>(
    field("obligationFamily", &Entry::obligation_family), field("cellFamily", &Entry::cell_family),
    field("cellKey", &Entry::cell_key), field("verdict", &Entry::verdict),
    field("boundedness", &Entry::boundedness_kind, BoundednessKindCodec{}),
    field("referenceMatchesSolver", &Entry::reference_matches_solver));

using Ledger = DischargeLedgerV1;
static constexpr auto LEDGER = json_record::table<Ledger>(
    field("schemaVersion", &Ledger::schema_version), field("product", &Ledger::product),
    field("pins", &Ledger::pins), field("entries", &Ledger::entries));

using Lookup = DischargeLedgerLookupV0;
// Used for writing only. A lookup answer carries the kind as a flat "boundednessKind" text, unlike
// the nested object of a ledger entry.
static constexpr auto LOOKUP = json_record::table<Lookup>(
    field("schemaVersion", &Lookup::schema_version), field("product", &Lookup::product),
    field("cellKey", &Lookup::cell_key), field("status", &Lookup::status),
    field("obligationFamily", &Lookup::obligation_family),
    field("cellFamily", &Lookup::cell_family), field("verdict", &Lookup::verdict),
    field("boundednessKind", &Lookup::boundedness_kind),
    field("floorReason", &Lookup::floor_reason));

void write_json(json_writer::JsonSink& sink, const Pins& pins) {
  json_record::write_object(sink, pins, PINS);
}

// The read_json overloads stand in the namespace of the record types, so argument-dependent lookup
// can find them from json_record's templates. Moving them to another namespace would break that.
static void read_json(JsonReader& reader, Pins& pins) {
  json_record::read_object(reader, pins, PINS);
}

static void read_json(JsonReader& reader, Entry& entry) {
  json_record::read_object(reader, entry, ENTRY);
}

static void read_json(JsonReader& reader, Ledger& ledger) {
  json_record::read_object(reader, ledger, LEDGER);
}

// A failed read comes back as an error Result whose content json_reader::describe makes from the
// reader's error; a successful read passes through map_error unchanged.
base::Result<DischargeLedgerV1> read_discharge_ledger_v1(std::string_view json) {
  return json_record::read_record<Ledger>(json).map_error(json_reader::describe);
}

void write_json(json_writer::JsonSink& sink, const DischargeLedgerLookupV0& lookup) {
  json_record::write_object(sink, lookup, LOOKUP);
}

}  // namespace zavel_cascade_proof::discharge_ledger
