// ICSS facts: the names an `:export` block exports and the names and source
// an `:import("path")` block imports, with the import edges, the export
// edges of values that use names, and the exported name and value pairs.
//
// Invariant: collectors read the flat token lists of the nodes the parser
// builds for ICSS blocks (`CssModuleExportBlock`, `CssModuleImportBlock`),
// never the tree below them; `export` and `import` compare ASCII
// case-insensitively. Nothing here records diagnostics or keeps state
// between calls; any thread may call them, several at once on one parse.
#pragma once

#include "zavel-parser/src/facts/css_modules.hpp"
#include "zavel-parser/src/facts/records.hpp"
#include "zavel-parser/src/facts/scan.hpp"
#include "zavel-parser/src/parse.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_parser::facts::icss {

/// The (name, start, end, kind) keys of the ICSS facts pushed to one list.
using IcssFactKeySet = css_modules::FactKeySet<ParsedIcssFactKind>;

/// Appends the fact to `facts` unless `seen` holds its key already.
void push_icss_fact(std::vector<ParsedIcssFact>& facts, IcssFactKeySet& seen,
                    ParsedIcssFactKind kind, std::string name, uint32_t start, uint32_t end);

/// Every exported name (`ExportName`), every local alias (`ImportLocalName`)
/// and imported name (`ImportRemoteName`) of an import entry, and every
/// import path (`ImportSource`, quotes trimmed; also for an import header
/// without a block). Distinct facts, in document order. Entries of a header
/// whose block is not closed yield nothing.
std::vector<ParsedIcssFact> collect_icss_facts_from_cst(std::string_view source,
                                                        const parse::ParseResult& result);
std::vector<ParsedIcssFact> collect_icss_facts_from_cst(std::string_view source,
                                                        const parse::ParseResult& result,
                                                        const scan::TokenCensus& census);

/// One edge per import entry `alias: name` of a header with a path; entries
/// without a name after the colon and headers without a path yield none.
std::vector<ParsedIcssImportEdgeFact>
collect_icss_import_edge_facts_from_cst(std::string_view source, const parse::ParseResult& result);
std::vector<ParsedIcssImportEdgeFact>
collect_icss_import_edge_facts_from_cst(std::string_view source, const parse::ParseResult& result,
                                        const scan::TokenCensus& census);

/// One edge per export entry whose value uses names that may be `@value`
/// definitions (`collect_css_module_value_definition_edge_names`), spanning
/// the entry from its name to the last token of its value.
std::vector<ParsedIcssExportEdgeFact>
collect_icss_export_edge_facts_from_cst(std::string_view source, const parse::ParseResult& result);
std::vector<ParsedIcssExportEdgeFact>
collect_icss_export_edge_facts_from_cst(std::string_view source, const parse::ParseResult& result,
                                        const scan::TokenCensus& census);

/// One exported name and its value text.
struct IcssExportValue {
  std::string name;
  std::string value;  // blanks at both ends removed; inner blanks and comments kept
  bool operator==(const IcssExportValue&) const = default;
};

/// Every export entry's name and value, in document order, duplicates kept;
/// an entry with nothing after its colon has the empty value.
std::vector<IcssExportValue> collect_icss_export_values_from_cst(std::string_view source,
                                                                 const parse::ParseResult& result);

}  // namespace zavel_parser::facts::icss
