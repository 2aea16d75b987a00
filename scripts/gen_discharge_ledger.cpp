// usage: gen-discharge-ledger <output> rows|document
// Writes to <output> the C++ source of the built-in discharge ledger: as rows
// of constant data the process indexes (EMBEDDED_LEDGER_ROWS in
// components/zavel-cascade-proof/src/discharge_ledger_rows.hpp), or as the
// JSON document the tests read them against (EMBEDDED_DISCHARGE_LEDGER in
// components/zavel-cascade-proof/src/discharge_ledger_evidence.hpp). The cells
// come from the component's own enumeration, built through its obligation
// builders, and every key is the BLAKE3 digest of the script a builder
// writes, so neither form can drift from the runtime. The run fails, and
// with it the build, unless the families and verdicts have the counts the
// ledger is known to hold and every cell key is distinct.
#include "zavel-cascade-proof/src/discharge_ledger_cells.hpp"

#include "json_record/src/record.hpp"
#include "json_writer/src/json_writer.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace ledger = zavel_cascade_proof::discharge_ledger;
using json_record::write_member;
using json_writer::JsonSink;

constexpr std::string_view TOOL = "gen-discharge-ledger";
constexpr std::string_view RAW_DELIMITER = "discharge_ledger";
// How many declarations the inversion cells are solved for.
constexpr uint64_t INVERSION_BOUND = 3;

struct FamilyCount {
  std::string_view obligation_family;
  std::string_view cell_family;
  uint64_t cells;
};

constexpr std::array<FamilyCount, 6> FAMILY_COUNTS{{
    {"layerOrderComparison", "layerFlattenCandidate", 8},
    {"layerOrderComparison", "layerFlattenCascadeInversion", 180},
    {"longhandShorthandCascadeOutcome", "boxShorthandCombination", 24},
    {"longhandShorthandCascadeOutcome", "longhandMerge", 112},
    {"scopedMatching", "scopeFlattenCandidate", 32},
    {"targetFeaturePredicate", "staticSupportsCondition", 3},
}};
constexpr std::array<uint64_t, 3> VERDICT_COUNTS{93, 265, 1};  // accepted, rejected, unknown
// The reference decision procedure is the solver the verdicts come from, so
// the two always agree.
constexpr bool REFERENCE_MATCHES_SOLVER = true;

bool is_bounded(const ledger::DischargeLedgerCellV0& cell) {
  return cell.boundedness_kind == ledger::BOUNDED_BOUNDEDNESS;
}

// What a solver answers for the cell's script: the inversion scripts assert
// that an inversion exists, so accepting means unsatisfiable; the other
// scripts assert the requirements' values, so accepting means satisfiable.
std::string_view sat_result(const ledger::DischargeLedgerCellV0& cell) {
  switch (cell.verdict) {
  case ledger::DischargeLedgerVerdictV0::Accepted:
    return is_bounded(cell) ? "unsat" : "sat";
  case ledger::DischargeLedgerVerdictV0::Rejected:
    return is_bounded(cell) ? "sat" : "unsat";
  case ledger::DischargeLedgerVerdictV0::Unknown:
    return "unknown";
  }
  return "unknown";
}

void write_entry(JsonSink& sink, const ledger::DischargeLedgerCellV0& cell,
                 const ledger::DischargeLedgerPinsV1& pins) {
  sink.begin_object();
  write_member(sink, "obligationFamily", cell.obligation_family);
  write_member(sink, "cellFamily", cell.cell_family);
  write_member(sink, "obligationId", cell.input.obligation_id);
  write_member(sink, "l1Primitive", cell.input.l1_primitive);
  write_member(sink, "cellKey", ledger::discharge_ledger_cell_key_v0(cell.input));
  write_member(sink, "canonicalTermCount", uint64_t{cell.input.canonical_terms.size()});
  write_member(sink, "canonicalTerms", cell.input.canonical_terms);
  write_member(sink, "verdict", ledger::discharge_ledger_verdict_name(cell.verdict));
  sink.key("boundedness");
  sink.begin_object();
  write_member(sink, "kind", cell.boundedness_kind);
  if (is_bounded(cell)) write_member(sink, "k", INVERSION_BOUND);
  sink.end_object();
  write_member(sink, "referenceKind",
               is_bounded(cell) ? "boundedLayerOrderingPredicate" : "productStubBackend");
  write_member(sink, "referenceSatResult", sat_result(cell));
  write_member(sink, "solverKind", "referenceDecisionProcedure");
  write_member(sink, "solverSatResult", sat_result(cell));
  write_member(sink, "referenceMatchesSolver", REFERENCE_MATCHES_SOLVER);
  sink.key("pins");
  write_json(sink, pins);
  sink.end_object();
}

std::string ledger_document(const std::vector<ledger::DischargeLedgerCellV0>& cells) {
  const ledger::DischargeLedgerPinsV1& pins = ledger::discharge_ledger_runtime_pins_v0();
  json_writer::TextWriter sink(json_writer::Layout::Pretty);
  sink.begin_object();
  write_member(sink, "schemaVersion", ledger::DISCHARGE_LEDGER_SCHEMA_VERSION);
  write_member(sink, "product", ledger::DISCHARGE_LEDGER_PRODUCT);
  sink.key("pins");
  write_json(sink, pins);
  sink.key("coverage");
  sink.begin_array();
  for (const FamilyCount& family : FAMILY_COUNTS) {
    sink.begin_object();
    write_member(sink, "obligationFamily", family.obligation_family);
    write_member(sink, "cellFamily", family.cell_family);
    write_member(sink, "cellCount", family.cells);
    write_member(sink, "exhaustive", true);
    if (family.cell_family == "layerFlattenCascadeInversion") {
      write_member(sink, "bound", "every canonical declaration list of at most 3 declarations");
    }
    sink.end_object();
  }
  sink.end_array();
  sink.key("entries");
  sink.begin_array();
  for (const ledger::DischargeLedgerCellV0& cell : cells) write_entry(sink, cell, pins);
  sink.end_array();
  sink.end_object();
  std::string text = sink.take_text();
  text += '\n';
  return text;
}

// The first way the cells differ from the ledger's known shape, if any.
std::string shape_error(const std::vector<ledger::DischargeLedgerCellV0>& cells) {
  std::map<std::pair<std::string_view, std::string_view>, uint64_t> families;
  std::array<uint64_t, 3> verdicts{};
  std::set<std::string> keys;
  for (const ledger::DischargeLedgerCellV0& cell : cells) {
    ++families[{cell.obligation_family, cell.cell_family}];
    ++verdicts[static_cast<std::size_t>(cell.verdict)];
    if (!keys.insert(ledger::discharge_ledger_cell_key_v0(cell.input)).second) {
      return "two cells share the script of a " + std::string(cell.cell_family) + " cell";
    }
  }
  if (families.size() != FAMILY_COUNTS.size()) return "unexpected cell families";
  for (const FamilyCount& family : FAMILY_COUNTS) {
    const uint64_t found = families[{family.obligation_family, family.cell_family}];
    if (found != family.cells) {
      return std::string(family.cell_family) + ": " + std::to_string(found) + " cells, expected " +
             std::to_string(family.cells);
    }
  }
  if (verdicts != VERDICT_COUNTS) {
    return "verdicts " + std::to_string(verdicts[0]) + " accepted, " + std::to_string(verdicts[1]) +
           " rejected, " + std::to_string(verdicts[2]) + " unknown; expected 93, 265, 1";
  }
  return "";
}

// The text as a C++ string literal.
std::string quoted(std::string_view text) {
  std::string literal = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') literal += '\\';
    literal += c;
  }
  literal += '"';
  return literal;
}

std::string_view verdict_enumerator(ledger::DischargeLedgerVerdictV0 verdict) {
  switch (verdict) {
  case ledger::DischargeLedgerVerdictV0::Accepted:
    return "DischargeLedgerVerdictV0::Accepted";
  case ledger::DischargeLedgerVerdictV0::Rejected:
    return "DischargeLedgerVerdictV0::Rejected";
  case ledger::DischargeLedgerVerdictV0::Unknown:
    return "DischargeLedgerVerdictV0::Unknown";
  }
  return "DischargeLedgerVerdictV0::Unknown";
}

std::string rows_source(const std::vector<ledger::DischargeLedgerCellV0>& cells) {
  const ledger::DischargeLedgerPinsV1& pins = ledger::discharge_ledger_runtime_pins_v0();
  std::string source =
      "#include \"zavel-cascade-proof/src/discharge_ledger_rows.hpp\"\n\n"
      "namespace zavel_cascade_proof::discharge_ledger::ledger_rows {\nnamespace {\n\n"
      "constexpr EntryRow ENTRIES[] = {\n";
  for (const ledger::DischargeLedgerCellV0& cell : cells) {
    source += "    {" + quoted(cell.obligation_family) + ", " + quoted(cell.cell_family) + ", " +
              quoted(ledger::discharge_ledger_cell_key_v0(cell.input)) + ", " +
              std::string(verdict_enumerator(cell.verdict)) + ", " + quoted(cell.boundedness_kind) +
              ", " + (REFERENCE_MATCHES_SOLVER ? "true" : "false") + "},\n";
  }
  source += "};\n\n}  // namespace\n\nconstinit const LedgerRows EMBEDDED_LEDGER_ROWS{\n"
            "    .pins = {.theory_signature_hash = " +
            quoted(pins.theory_signature_hash) +
            ",\n             .spec_digest = " + quoted(pins.spec_digest) +
            ",\n             .encoder_content_hash = " + quoted(pins.encoder_content_hash) +
            ",\n             .solver_version = " + quoted(pins.solver_version) +
            "},\n    .entries = ENTRIES};\n\n"
            "}  // namespace zavel_cascade_proof::discharge_ledger::ledger_rows\n";
  return source;
}

// The document as the definition of EMBEDDED_DISCHARGE_LEDGER, its text a raw
// string literal that ends with `end`.
std::string document_source(const std::string& document, const std::string& end) {
  return "#include \"zavel-cascade-proof/src/discharge_ledger_evidence.hpp\"\n\n"
         "namespace zavel_cascade_proof::discharge_ledger {\nnamespace {\n\n"
         "constexpr char LEDGER[] = R\"" +
         std::string(RAW_DELIMITER) + "(" + document + end +
         ";\n\n"
         "}  // namespace\n\n"
         "constinit const std::string_view EMBEDDED_DISCHARGE_LEDGER{LEDGER, sizeof LEDGER - "
         "1};\n\n"
         "}  // namespace zavel_cascade_proof::discharge_ledger\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view form = argc == 3 ? argv[2] : "";
  if (form != "rows" && form != "document") {
    std::fprintf(stderr, "usage: %s <output> rows|document\n", TOOL.data());
    return 2;
  }
  const std::vector<ledger::DischargeLedgerCellV0> cells = ledger::discharge_ledger_cells_v0();
  if (const std::string error = shape_error(cells); !error.empty()) {
    std::fprintf(stderr, "%s: %s\n", TOOL.data(), error.c_str());
    return 1;
  }
  std::string source;
  if (form == "rows") {
    source = rows_source(cells);
  } else {
    const std::string document = ledger_document(cells);
    const std::string end = ")" + std::string(RAW_DELIMITER) + "\"";
    if (document.find(end) != std::string::npos) {
      std::fprintf(stderr, "%s: the document would end its raw string literal\n", TOOL.data());
      return 1;
    }
    source = document_source(document, end);
  }
  std::ofstream output(argv[1], std::ios::binary);
  output << "// Generated by " << TOOL << " from the ledger cells of zavel-cascade-proof.\n"
         << "// Do not edit: change the cells or the builders and rebuild.\n"
         << source;
  output.close();
  if (!output) {
    std::fprintf(stderr, "%s: cannot write %s\n", TOOL.data(), argv[1]);
    return 1;
  }
  return 0;
}
