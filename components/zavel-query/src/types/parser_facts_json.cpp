/*
 * Gives the style-facts records their JSON form through field tables, each of which pairs keys
 * with member pointers in the order the keys are written. A record inside another is written by
 * the `write_json` overload for its own type, so the writer of the whole product reaches the small
 * edge writers through the body's table. Header and body share a single JSON object, which is why
 * they are written member by member and not as two records.
 */
#include "zavel-query/src/types/parser_facts.hpp"

#include "json_record/src/record.hpp"
#include "json_writer/src/tree.hpp"

#include <nlohmann/json.hpp>

// The parser keeps its style-facts records in memory only; their JSON form is
// the query layer's. The writers are found by argument-dependent lookup from
// the field tables, so they sit in the records' own namespace, file-local.
namespace zavel_parser::summaries {

using json_record::field;
using json_record::table;
using json_writer::JsonSink;

namespace {

using ValueImportEdge = ZavelParserCssModuleValueImportEdgeFactV0;
// The keys are spelled out beside the members, so renaming a C++ member leaves the output alone,
// while moving an entry changes the key order that readers and tests see.
constexpr auto VALUE_IMPORT_EDGE =
    table<ValueImportEdge>(field("remoteName", &ValueImportEdge::remote_name),
                           field("localName", &ValueImportEdge::local_name),
                           field("importSource", &ValueImportEdge::import_source));

using ValueDefinitionEdge = ZavelParserCssModuleValueDefinitionEdgeFactV0;
constexpr auto VALUE_DEFINITION_EDGE =
    table<ValueDefinitionEdge>(field("definitionName", &ValueDefinitionEdge::definition_name),
                               field("referenceNames", &ValueDefinitionEdge::reference_names));

using ComposesEdge = ZavelParserCssModuleComposesEdgeFactV0;
// `importSource` is null for names composed from the same file: `composes: b` gives kind "local"
// and null, `composes: d from './m.css'` gives kind "external" and "./m.css".
constexpr auto COMPOSES_EDGE =
    table<ComposesEdge>(field("kind", &ComposesEdge::kind),
                        field("ownerSelectorNames", &ComposesEdge::owner_selector_names),
                        field("targetNames", &ComposesEdge::target_names),
                        field("importSource", &ComposesEdge::import_source));

using IcssImportEdge = ZavelParserIcssImportEdgeFactV0;
// Has the same three keys as the value import edge, but `localName` comes first here, so sharing
// one table would change the order in one of the two outputs.
constexpr auto ICSS_IMPORT_EDGE =
    table<IcssImportEdge>(field("localName", &IcssImportEdge::local_name),
                          field("remoteName", &IcssImportEdge::remote_name),
                          field("importSource", &IcssImportEdge::import_source));

using IcssExportEdge = ZavelParserIcssExportEdgeFactV0;
constexpr auto ICSS_EXPORT_EDGE =
    table<IcssExportEdge>(field("exportName", &IcssExportEdge::export_name),
                          field("referenceNames", &IcssExportEdge::reference_names));

using SassSymbol = ZavelParserSassSymbolFactV0;
// `namespace` is a C++ keyword, so the member behind that key is `namespace_name`. A reference
// `ns.$w` is written with name "w" and namespace "ns", a plain `$w` with namespace null.
constexpr auto SASS_SYMBOL = table<SassSymbol>(
    field("kind", &SassSymbol::kind), field("symbolKind", &SassSymbol::symbol_kind),
    field("name", &SassSymbol::name), field("role", &SassSymbol::role),
    field("namespace", &SassSymbol::namespace_name));

using ResolutionEdge = ZavelParserSassSymbolResolutionEdgeV0;
// Joins one reference to its declaration. For `$w: 1; .a { width: $w; }` the declaration has
// source order 0, the reference 1, and the status is "resolved". An unresolved reference still
// gets an edge, with both declaration keys null.
constexpr auto RESOLUTION_EDGE = table<ResolutionEdge>(
    field("symbolKind", &ResolutionEdge::symbol_kind), field("name", &ResolutionEdge::name),
    field("namespace", &ResolutionEdge::namespace_name),
    field("referenceKind", &ResolutionEdge::reference_kind),
    field("referenceRole", &ResolutionEdge::reference_role),
    field("referenceSourceOrder", &ResolutionEdge::reference_source_order),
    field("declarationKind", &ResolutionEdge::declaration_kind),
    field("declarationSourceOrder", &ResolutionEdge::declaration_source_order),
    field("status", &ResolutionEdge::status));

using ResolutionCapabilities = ZavelParserSassSymbolResolutionCapabilitiesV0;
// The flags tell what the resolution covers, not what it found in a sheet: `.a{}` has no Sass
// symbols, yet the first three are true for it and the cross-file one is false.
constexpr auto RESOLUTION_CAPABILITIES = table<ResolutionCapabilities>(
    field("sameFileLexicalResolutionReady",
          &ResolutionCapabilities::same_file_lexical_resolution_ready),
    field("declarationBeforeReferenceReady",
          &ResolutionCapabilities::declaration_before_reference_ready),
    field("unresolvedReferenceReportingReady",
          &ResolutionCapabilities::unresolved_reference_reporting_ready),
    field("crossFileModuleResolutionReady",
          &ResolutionCapabilities::cross_file_module_resolution_ready));

using Resolution = ZavelParserSassSymbolResolutionV0;
// `product` is written as the record holds it. The parser facade puts the query layer's id there
// beforehand, so a record that did not pass through the facade would show a different origin.
constexpr auto RESOLUTION = table<Resolution>(
    field("schemaVersion", &Resolution::schema_version), field("product", &Resolution::product),
    field("resolutionScope", &Resolution::resolution_scope),
    field("declarationCount", &Resolution::declaration_count),
    field("referenceCount", &Resolution::reference_count),
    field("resolvedReferenceCount", &Resolution::resolved_reference_count),
    field("unresolvedReferenceCount", &Resolution::unresolved_reference_count),
    field("edges", &Resolution::edges), field("capabilities", &Resolution::capabilities));

using ModuleEdge = ZavelParserSassModuleEdgeFactV0;
// An absent filter shows in two ways: `visibilityFilterKind` is null, but `visibilityFilterNames`
// is an empty list. For `as list-*` the prefix is written as "list-", without the star.
constexpr auto MODULE_EDGE =
    table<ModuleEdge>(field("kind", &ModuleEdge::kind), field("source", &ModuleEdge::source),
                      field("namespaceKind", &ModuleEdge::namespace_kind),
                      field("namespace", &ModuleEdge::namespace_name),
                      field("forwardPrefix", &ModuleEdge::forward_prefix),
                      field("visibilityFilterKind", &ModuleEdge::visibility_filter_kind),
                      field("visibilityFilterNames", &ModuleEdge::visibility_filter_names));

// The keys of the body come from the one list of its fields.
constexpr auto STYLE_FACTS_BODY = table<ZavelParserStyleFactsBodyV0>(json_record::group()
#define ZAVEL_STYLE_FACTS_FIELD(Type, member, key)                                                 \
  , field(key, &ZavelParserStyleFactsBodyV0::member)
#include "zavel-parser/src/style_facts_fields.def"
#undef ZAVEL_STYLE_FACTS_FIELD
);

}  // namespace

// This overload and the ones below only bind a type to its table. A table entry that holds a new
// record type, or a list of one, needs such an overload for that type too.
static void write_json(JsonSink& sink, const ZavelParserCssModuleValueImportEdgeFactV0& edge) {
  json_record::write_object(sink, edge, VALUE_IMPORT_EDGE);
}

static void write_json(JsonSink& sink, const ZavelParserCssModuleValueDefinitionEdgeFactV0& edge) {
  json_record::write_object(sink, edge, VALUE_DEFINITION_EDGE);
}

static void write_json(JsonSink& sink, const ZavelParserCssModuleComposesEdgeFactV0& edge) {
  json_record::write_object(sink, edge, COMPOSES_EDGE);
}

static void write_json(JsonSink& sink, const ZavelParserIcssImportEdgeFactV0& edge) {
  json_record::write_object(sink, edge, ICSS_IMPORT_EDGE);
}

static void write_json(JsonSink& sink, const ZavelParserIcssExportEdgeFactV0& edge) {
  json_record::write_object(sink, edge, ICSS_EXPORT_EDGE);
}

static void write_json(JsonSink& sink, const ZavelParserSassSymbolFactV0& symbol) {
  json_record::write_object(sink, symbol, SASS_SYMBOL);
}

static void write_json(JsonSink& sink, const ZavelParserSassSymbolResolutionEdgeV0& edge) {
  json_record::write_object(sink, edge, RESOLUTION_EDGE);
}

static void write_json(JsonSink& sink,
                       const ZavelParserSassSymbolResolutionCapabilitiesV0& capabilities) {
  json_record::write_object(sink, capabilities, RESOLUTION_CAPABILITIES);
}

static void write_json(JsonSink& sink, const ZavelParserSassSymbolResolutionV0& resolution) {
  json_record::write_object(sink, resolution, RESOLUTION);
}

static void write_json(JsonSink& sink, const ZavelParserSassModuleEdgeFactV0& edge) {
  json_record::write_object(sink, edge, MODULE_EDGE);
}

}  // namespace zavel_parser::summaries

namespace zavel_query::types {

using json_writer::JsonSink;

namespace {

using StyleFacts = ZavelQueryZavelParserStyleFactsV0;
// Leaves out `body` on purpose of the layout: listed here, it would become a nested object under a
// key of its own.
constexpr auto STYLE_FACTS_HEADER =
    json_record::table<StyleFacts>(json_record::field("schemaVersion", &StyleFacts::schema_version),
                                   json_record::field("product", &StyleFacts::product),
                                   json_record::field("dialect", &StyleFacts::dialect));

}  // namespace

// The body's members stand beside the header's, at the same level.
void write_json(JsonSink& sink, const ZavelQueryZavelParserStyleFactsV0& facts) {
  // `write_members` adds keys to an object that is already open, unlike `write_object` in the
  // writers above, so the begin and end calls here must enclose both member lists.
  sink.begin_object();
  json_record::write_members(sink, facts, STYLE_FACTS_HEADER);
  // Follows the header so that "classSelectorNames" comes right after "dialect". The body's table
  // is generated from the field list, so a field added to that list appears in the output without
  // a change here.
  json_record::write_members(sink, facts.body, zavel_parser::summaries::STYLE_FACTS_BODY);
  sink.end_object();
}

// The ordered tree keeps keys in the order they were inserted; a plain `nlohmann::json` object
// would sort them by name and lose the field order.
nlohmann::ordered_json to_json(const ZavelQueryZavelParserStyleFactsV0& facts) {
  return json_writer::to_tree(facts);
}

}  // namespace zavel_query::types
