/*
 * Sorts the facts of one parse into the name lists of a document summary. The text entry point
 * parses and passes the facts on; the other moves the strings out of them, so its facts are used
 * up afterwards.
 */
#include "zavel-query/src/style/document_summary.hpp"

#include "zavel-parser/src/facts.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <set>

namespace zavel_query::style::document_summary {

using zavel_parser::facts::ParsedSassModuleEdgeKind;
using zavel_parser::facts::ParsedSelectorFactKind;
using zavel_parser::facts::ParsedVariableFactKind;

ZavelQueryStyleDocumentSummaryV0 summarize_zavel_query_style_document(std::string_view path,
                                                                      std::string_view text) {
  const zavel_syntax::StyleDialect dialect = zavel_syntax::dialect_for_path(path);
  return summarize_zavel_query_style_document_from_facts(
      dialect, zavel_parser::parse::collect_style_facts(text, dialect));
}

ZavelQueryStyleDocumentSummaryV0
summarize_zavel_query_style_document_from_facts(zavel_syntax::StyleDialect dialect,
                                                zavel_parser::facts::ParsedStyleFacts facts) {
  ZavelQueryStyleDocumentSummaryV0 summary{.language = zavel_syntax::dialect_name(dialect),
                                           .diagnostic_count = facts.parse_error_count};
  // Ids and placeholders are skipped, so this list can be shorter than the parse's selector list.
  for (auto& selector : facts.selectors) {
    if (selector.kind == ParsedSelectorFactKind::Class) {
      summary.selector_names.push_back(std::move(selector.name));
    }
  }
  // Variables of other kinds, such as Sass ones, enter neither list.
  for (auto& variable : facts.variables) {
    if (variable.kind == ParsedVariableFactKind::CustomDeclaration) {
      summary.custom_property_decl_names.push_back(std::move(variable.name));
    } else if (variable.kind == ParsedVariableFactKind::CustomReference) {
      summary.custom_property_ref_names.push_back(std::move(variable.name));
    }
  }
  // Sets make the sources distinct and sorted: uses of "b", "a", "b" end as "a", "b".
  std::set<std::string> use_sources;
  std::set<std::string> forward_sources;
  for (auto& edge : facts.sass_module_edges) {
    // Every kind but Forward lands with the uses, so a newly added edge kind would too.
    auto& sources = edge.kind == ParsedSassModuleEdgeKind::Forward ? forward_sources : use_sources;
    sources.insert(std::move(edge.source));
  }
  summary.sass_module_use_sources.assign(use_sources.begin(), use_sources.end());
  summary.sass_module_forward_sources.assign(forward_sources.begin(), forward_sources.end());
  return summary;
}

}  // namespace zavel_query::style::document_summary
