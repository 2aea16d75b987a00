// The discharge ledger: cascade proof obligations solved ahead of time, kept
// as a JSON document (the built-in one also as generated rows), and the lookup
// that tells whether the canonical input of an obligation was solved and how.
// An obligation counts as discharged by the ledger only when its cell is
// matched with an accepted verdict.
//
// Invariants: a ledger is trusted only when its schema and product are ours
// and its four pins equal the runtime's; otherwise every lookup answers
// "malformed" or "stale" and reports no entry. The built-in ledger is indexed
// at most once per process, on the first lookup, and never changes afterwards;
// lookups may come from any thread. A lookup never fails: a broken ledger only
// leaves the obligation undischarged.
#pragma once

#include "base/src/result.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_cascade_proof::discharge_ledger {

/// What the solver answered for a cell. Written "accepted", "rejected",
/// "unknown".
enum class DischargeLedgerVerdictV0 : uint8_t { Accepted = 0, Rejected = 1, Unknown = 2 };

constexpr std::array<std::string_view, 3> enum_texts(DischargeLedgerVerdictV0) {
  return {"accepted", "rejected", "unknown"};
}

/// The verdict's JSON name.
std::string_view discharge_ledger_verdict_name(DischargeLedgerVerdictV0 verdict);

/// What the ledger said about a cell key. Written "matched", "missing",
/// "stale", "malformed".
enum class DischargeLedgerLookupStatusV0 : uint8_t {
  Matched = 0,
  Missing = 1,
  Stale = 2,
  Malformed = 3,
};

constexpr std::array<std::string_view, 4> enum_texts(DischargeLedgerLookupStatusV0) {
  return {"matched", "missing", "stale", "malformed"};
}

/// The status's JSON name.
std::string_view discharge_ledger_lookup_status_name(DischargeLedgerLookupStatusV0 status);

/// What a ledger was solved against. The hashes are 64 lowercase hexadecimal
/// digits; a ledger is trusted only when all four equal the runtime's.
struct DischargeLedgerPinsV1 {
  std::string theory_signature_hash;
  std::string spec_digest;
  std::string encoder_content_hash;
  std::string solver_version;
  bool operator==(const DischargeLedgerPinsV1&) const = default;
};

/// Writes the pins as the ledger document holds them: "theorySignatureHash",
/// "specDigest", "encoderContentHash", "solverVersion".
void write_json(json_writer::JsonSink& sink, const DischargeLedgerPinsV1& pins);

/// One solved cell, as the lookup reads it.
struct DischargeLedgerEntryV1 {
  std::string obligation_family;
  std::string cell_family;
  /// The lowercase hexadecimal BLAKE3 digest of the cell's script.
  std::string cell_key;
  DischargeLedgerVerdictV0 verdict = DischargeLedgerVerdictV0::Unknown;
  /// The "kind" of the entry's "boundedness" ("exact", "boundedK").
  std::string boundedness_kind;
  /// Whether the reference decision procedure agreed with the solver; an
  /// entry without agreement is never trusted.
  bool reference_matches_solver = false;
  bool operator==(const DischargeLedgerEntryV1&) const = default;
};

/// The keys of a ledger document that the program reads; every other key of
/// the document is ignored.
struct DischargeLedgerV1 {
  std::string schema_version;
  std::string product;
  DischargeLedgerPinsV1 pins;
  std::vector<DischargeLedgerEntryV1> entries;
  bool operator==(const DischargeLedgerV1&) const = default;
};

/// The schema and product a ledger document must carry.
inline constexpr std::string_view DISCHARGE_LEDGER_SCHEMA_VERSION = "1";
inline constexpr std::string_view DISCHARGE_LEDGER_PRODUCT = "zavel-cascade-proof.discharge-ledger";

/// Reads the document `json`. Malformed JSON, a missing required key, a value
/// of the wrong type or a verdict other than the three names fails with a
/// message naming where; the schema, product and pins are read, not judged.
/// Keys beyond those of the records are ignored.
[[nodiscard]] base::Result<DischargeLedgerV1> read_discharge_ledger_v1(std::string_view json);

/// A ledger made ready for lookups: the entries indexed by cell key, or why
/// none can be trusted.
class DischargeLedgerIndexV0 {
public:
  /// Why a ledger cannot be used.
  enum class Unavailable : uint8_t {
    /// The document cannot be read, or its schema or product is not ours.
    Unreadable,
    /// Its pins differ from the ones it is checked against.
    Stale,
  };

  /// Reads `document` and checks it against `expected_pins`: the schema must
  /// be "1", the product "zavel-cascade-proof.discharge-ledger", and each pin
  /// equal exactly. The entries are indexed in array order, a later entry
  /// replacing an earlier one with the same cell key. O(entries).
  static DischargeLedgerIndexV0 load(std::string_view document,
                                     const DischargeLedgerPinsV1& expected_pins);

  /// Checks and indexes `ledger` as `load` does the ledger it reads.
  static DischargeLedgerIndexV0 index(DischargeLedgerV1 ledger,
                                      const DischargeLedgerPinsV1& expected_pins);

  /// None when the ledger can be used.
  std::optional<Unavailable> unavailable() const { return unavailable_; }

  /// The entry of `cell_key`, if any (none for an unusable ledger); valid as
  /// long as the index. O(length of the key).
  const DischargeLedgerEntryV1* find(std::string_view cell_key) const;

  /// The number of distinct cell keys indexed.
  std::size_t size() const { return cells_.size(); }

private:
  // Hashes texts and views alike, so that a lookup by view allocates nothing.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };

  std::optional<Unavailable> unavailable_;
  std::unordered_map<std::string, DischargeLedgerEntryV1, TextHash, std::equal_to<>> cells_;
};

/// The answer of a lookup, embedded by callers in their own records.
struct DischargeLedgerLookupV0 {
  std::string cell_key{};
  DischargeLedgerLookupStatusV0 status = DischargeLedgerLookupStatusV0::Missing;
  std::optional<std::string> obligation_family{};
  std::optional<std::string> cell_family{};
  std::optional<DischargeLedgerVerdictV0> verdict{};
  std::optional<std::string> boundedness_kind{};
  /// Why the cell does not discharge the obligation; none exactly for a
  /// matched accepted cell.
  std::optional<std::string_view> floor_reason{};
  std::string_view schema_version = "0";
  std::string_view product = "zavel-cascade-proof.discharge-ledger.lookup";

  /// Whether the ledger discharges the obligation: matched and accepted.
  bool discharges() const {
    return status == DischargeLedgerLookupStatusV0::Matched &&
           verdict == DischargeLedgerVerdictV0::Accepted;
  }

  bool operator==(const DischargeLedgerLookupV0&) const = default;
};

/// The answer `ledger` gives for `cell_key`: "malformed" or "stale" with its
/// reason for an unusable ledger, "missing" for an unknown key, "stale" for an
/// entry without reference agreement, otherwise "matched" with the entry's
/// families, verdict and boundedness, and a floor reason unless the verdict
/// is accepted. The key is taken as given, not checked for shape.
DischargeLedgerLookupV0 lookup_discharge_ledger_cell_v0(const DischargeLedgerIndexV0& ledger,
                                                        std::string cell_key);

/// Writes the lookup as a JSON object: "schemaVersion", "product", "cellKey",
/// "status", "obligationFamily", "cellFamily", "verdict", "boundednessKind",
/// "floorReason", absent values as null.
void write_json(json_writer::JsonSink& sink, const DischargeLedgerLookupV0& lookup);

}  // namespace zavel_cascade_proof::discharge_ledger
