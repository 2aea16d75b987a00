// Writers of the checker's JSON input records, which the library only reads:
// for the tests and the fuzz target, which write records and read them back.
// Each follows the table its reader follows, so the two cannot drift apart.
#pragma once

#include "zavel-checker/src/input_tables.hpp"
#include "zavel-checker/src/inputs.hpp"

#include "json_record/src/record.hpp"
#include "json_writer/src/json_writer.hpp"

#include <string>

namespace zavel_checker::inputs {

inline void write_json(json_writer::JsonSink& sink,
                       const ZavelCheckerCascadeDeclarationInputV0& declaration) {
  json_record::write_object(sink, declaration, tables::CASCADE_DECLARATION);
}
inline void write_json(json_writer::JsonSink& sink,
                       const ZavelCheckerCustomPropertyInputV0& property) {
  json_record::write_object(sink, property, tables::CUSTOM_PROPERTY);
}
inline void write_json(json_writer::JsonSink& sink,
                       const ZavelCheckerCustomPropertyRegistrationInputV0& registration) {
  json_record::write_object(sink, registration, tables::CUSTOM_PROPERTY_REGISTRATION);
}
inline void write_json(json_writer::JsonSink& sink, const ZavelCheckerCascadeInputV0& input) {
  json_record::write_object(sink, input, tables::CASCADE_INPUT);
}
inline void write_json(json_writer::JsonSink& sink,
                       const ZavelCheckerSmtObligationInputV0& obligation) {
  json_record::write_object(sink, obligation, tables::SMT_OBLIGATION);
}
inline void write_json(json_writer::JsonSink& sink, const ZavelCheckerSmtInputV0& input) {
  json_record::write_object(sink, input, tables::SMT_INPUT);
}
inline void write_json(json_writer::JsonSink& sink,
                       const ZavelCheckerGrnVertexStateInputV0& vertex) {
  json_record::write_object(sink, vertex, tables::GRN_VERTEX);
}
inline void write_json(json_writer::JsonSink& sink, const ZavelCheckerGrnInputV0& input) {
  json_record::write_object(sink, input, tables::GRN_INPUT);
}
inline void write_json(json_writer::JsonSink& sink,
                       const ZavelCheckerMultiscaleComplexityHeuristicCouplingSpaceInputV0& space) {
  json_record::write_object(sink, space, tables::COUPLING_SPACE);
}

/// `record` as compact JSON text.
template <class Record> std::string compact_input_json(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

}  // namespace zavel_checker::inputs
