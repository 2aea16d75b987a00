/*
 * Maps the exports records to and from JSON through one constexpr field table per type, which the
 * writer and the reader share, so a key cannot be spelled differently in the two directions. Each
 * write_json and read_json overload just binds its type to its table. Reading starts at
 * read_zavel_sif_exports_json_v1, and json_record reaches the nested records through the overloads
 * for their types. A new field needs an entry in its table, or it is neither written nor read.
 */
#include "zavel-sif/src/exports.hpp"

#include "json_record/src/record.hpp"

namespace zavel_sif::exports {

using json_record::field;
using json_record::JsonReader;
using json_record::JsonSink;

// The order of the entries is the order of the written keys. The leading string names the record
// for the reader's "expected struct ..." message.
static constexpr auto PARAMETER = json_record::named_table<ZavelSifParameterV1>(
    "struct ZavelSifParameterV1", field("name", &ZavelSifParameterV1::name),
    field("defaultValueRepr", &ZavelSifParameterV1::default_value_repr),
    field("variadic", &ZavelSifParameterV1::variadic));

static constexpr auto VARIABLE = json_record::named_table<ZavelSifVariableExportV1>(
    "struct ZavelSifVariableExportV1", field("name", &ZavelSifVariableExportV1::name),
    field("defaulted", &ZavelSifVariableExportV1::defaulted),
    field("valueRepr", &ZavelSifVariableExportV1::value_repr));

// Serves mixins and functions alike, so acceptsContent is written for a function too. The elements
// of parameters are records themselves and go through the PARAMETER overloads.
static constexpr auto CALLABLE = json_record::named_table<ZavelSifCallableExportV1>(
    "struct ZavelSifCallableExportV1", field("name", &ZavelSifCallableExportV1::name),
    field("parameters", &ZavelSifCallableExportV1::parameters),
    field("acceptsContent", &ZavelSifCallableExportV1::accepts_content));

static constexpr auto PLACEHOLDER = json_record::named_table<ZavelSifPlaceholderExportV1>(
    "struct ZavelSifPlaceholderExportV1", field("name", &ZavelSifPlaceholderExportV1::name));

static constexpr auto FORWARD = json_record::named_table<ZavelSifForwardExportV1>(
    "struct ZavelSifForwardExportV1",
    field("canonicalUrl", &ZavelSifForwardExportV1::canonical_url),
    field("prefix", &ZavelSifForwardExportV1::prefix),
    field("show", &ZavelSifForwardExportV1::show), field("hide", &ZavelSifForwardExportV1::hide));

// Has one entry for each of the five lists; mixins and functions have the same element type and
// differ just in their key.
static constexpr auto EXPORTS = json_record::named_table<ZavelSifExportsV1>(
    "struct ZavelSifExportsV1", field("variables", &ZavelSifExportsV1::variables),
    field("mixins", &ZavelSifExportsV1::mixins), field("functions", &ZavelSifExportsV1::functions),
    field("placeholders", &ZavelSifExportsV1::placeholders),
    field("forwards", &ZavelSifExportsV1::forwards));

void write_json(JsonSink& sink, const ZavelSifParameterV1& parameter) {
  json_record::write_object(sink, parameter, PARAMETER);
}

void write_json(JsonSink& sink, const ZavelSifVariableExportV1& variable) {
  json_record::write_object(sink, variable, VARIABLE);
}

void write_json(JsonSink& sink, const ZavelSifCallableExportV1& callable) {
  json_record::write_object(sink, callable, CALLABLE);
}

void write_json(JsonSink& sink, const ZavelSifPlaceholderExportV1& placeholder) {
  json_record::write_object(sink, placeholder, PLACEHOLDER);
}

void write_json(JsonSink& sink, const ZavelSifForwardExportV1& forward) {
  json_record::write_object(sink, forward, FORWARD);
}

void write_json(JsonSink& sink, const ZavelSifExportsV1& exports) {
  json_record::write_object(sink, exports, EXPORTS);
}

// Uses the same table as the overload above, so the keys and their order are the same whether the
// block stands alone or is merged into a larger object. It writes no braces.
void write_zavel_sif_exports_members(JsonSink& sink, const ZavelSifExportsV1& exports) {
  json_record::write_members(sink, exports, EXPORTS);
}

// The read_json overloads are static, which leaves the function at the end as the one way to read
// from outside. Nothing here calls them by name: json_record's templates find them through the
// namespace of the record type, so they must stay in this namespace.
static void read_json(JsonReader& reader, ZavelSifParameterV1& parameter) {
  json_record::read_object(reader, parameter, PARAMETER);
}

static void read_json(JsonReader& reader, ZavelSifVariableExportV1& variable) {
  json_record::read_object(reader, variable, VARIABLE);
}

static void read_json(JsonReader& reader, ZavelSifCallableExportV1& callable) {
  json_record::read_object(reader, callable, CALLABLE);
}

static void read_json(JsonReader& reader, ZavelSifPlaceholderExportV1& placeholder) {
  json_record::read_object(reader, placeholder, PLACEHOLDER);
}

static void read_json(JsonReader& reader, ZavelSifForwardExportV1& forward) {
  json_record::read_object(reader, forward, FORWARD);
}

static void read_json(JsonReader& reader, ZavelSifExportsV1& exports) {
  json_record::read_object(reader, exports, EXPORTS);
}

// A successful value passes through unchanged; map_error turns the reader's error into its message
// by way of describe.
base::Result<ZavelSifExportsV1> read_zavel_sif_exports_json_v1(std::string_view json_text) {
  return json_record::read_record<ZavelSifExportsV1>(json_text).map_error(json_reader::describe);
}

}  // namespace zavel_sif::exports
