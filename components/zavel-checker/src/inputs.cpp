/*
 * Reads the checker's JSON input records by tying each record type to its field table. A public
 * reader names the type it wants, the read_json overload for that type supplies the table, and
 * nested records are read through the overloads of their own types. The overloads have to stay in
 * this namespace, the one that declares the record types, or argument-dependent lookup would not
 * find them.
 */
#include "zavel-checker/src/inputs.hpp"

#include "zavel-checker/src/input_tables.hpp"

#include "json_record/src/record.hpp"

namespace zavel_checker::inputs {

using json_record::JsonReader;

// Found by the tables' readers through argument-dependent lookup.
static void read_json(JsonReader& reader, ZavelCheckerCascadeDeclarationInputV0& declaration) {
  json_record::read_object(reader, declaration, tables::CASCADE_DECLARATION);
}
static void read_json(JsonReader& reader, ZavelCheckerCustomPropertyInputV0& property) {
  json_record::read_object(reader, property, tables::CUSTOM_PROPERTY);
}
static void read_json(JsonReader& reader,
                      ZavelCheckerCustomPropertyRegistrationInputV0& registration) {
  json_record::read_object(reader, registration, tables::CUSTOM_PROPERTY_REGISTRATION);
}
// The declarations, custom properties and registrations inside this record rely on the three
// overloads above. Its table lets only the registrations key be left out.
static void read_json(JsonReader& reader, ZavelCheckerCascadeInputV0& input) {
  json_record::read_object(reader, input, tables::CASCADE_INPUT);
}
static void read_json(JsonReader& reader, ZavelCheckerSmtObligationInputV0& obligation) {
  json_record::read_object(reader, obligation, tables::SMT_OBLIGATION);
}
static void read_json(JsonReader& reader, ZavelCheckerSmtInputV0& input) {
  json_record::read_object(reader, input, tables::SMT_INPUT);
}
static void read_json(JsonReader& reader, ZavelCheckerGrnVertexStateInputV0& vertex) {
  json_record::read_object(reader, vertex, tables::GRN_VERTEX);
}
static void read_json(JsonReader& reader, ZavelCheckerGrnInputV0& input) {
  json_record::read_object(reader, input, tables::GRN_INPUT);
}
// A coupling space is read as a document of its own, so a before and an after space take two
// calls.
static void read_json(JsonReader& reader,
                      ZavelCheckerMultiscaleComplexityHeuristicCouplingSpaceInputV0& space) {
  json_record::read_object(reader, space, tables::COUPLING_SPACE);
}

// The template argument alone selects the overload and its table. The view does not own the text,
// which must outlive the call.
ReadResult<ZavelCheckerCascadeInputV0> read_zavel_checker_cascade_input_v0(std::string_view json) {
  return json_record::read_record<ZavelCheckerCascadeInputV0>(json);
}

ReadResult<ZavelCheckerSmtInputV0> read_zavel_checker_smt_input_v0(std::string_view json) {
  return json_record::read_record<ZavelCheckerSmtInputV0>(json);
}

ReadResult<ZavelCheckerGrnInputV0> read_zavel_checker_grn_input_v0(std::string_view json) {
  return json_record::read_record<ZavelCheckerGrnInputV0>(json);
}

ReadResult<ZavelCheckerMultiscaleComplexityHeuristicCouplingSpaceInputV0>
read_zavel_checker_multiscale_complexity_heuristic_coupling_space_input_v0(std::string_view json) {
  return json_record::read_record<ZavelCheckerMultiscaleComplexityHeuristicCouplingSpaceInputV0>(
      json);
}

}  // namespace zavel_checker::inputs
