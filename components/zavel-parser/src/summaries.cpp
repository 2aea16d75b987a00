/*
 * Turns lexer and parser output into summary records. For style facts, the source is parsed, the
 * facts are drawn from the tree, and one function then uses them up to fill the body. Inside it
 * the order matters: Sass references are resolved first, names are next copied into sets, and only
 * then do the edge and symbol loops move the same strings out. Lists that come from a set are
 * sorted and distinct, while selector, animation and at-rule names, edges and symbol facts keep
 * the order and the repeats of the facts.
 */
#include "zavel-parser/src/summaries.hpp"

#include "zavel-parser/src/parse.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace zavel_parser::summaries {
namespace {

using facts::ParsedSassSymbolFactKind;

// Texts collected into a byte-wise sorted, distinct list.
class NameSet {
public:
  void insert(const std::string& name) { names_.insert(name); }
  // Callable only on an rvalue, so each call site must write `std::move` and thereby shows that it
  // is finished with the set.
  std::vector<std::string> take() && {
    return {std::make_move_iterator(names_.begin()), std::make_move_iterator(names_.end())};
  }

private:
  std::set<std::string> names_;
};

// The views returned point at string literals, so a record can keep them after the facts are gone.
// The return after the switch serves only a value outside the listed enumerators.
std::string_view sass_symbol_fact_kind_text(ParsedSassSymbolFactKind kind) {
  switch (kind) {
  case ParsedSassSymbolFactKind::VariableDeclaration:
    return "sassVariableDeclaration";
  case ParsedSassSymbolFactKind::VariableReference:
    return "sassVariableReference";
  case ParsedSassSymbolFactKind::MixinDeclaration:
    return "sassMixinDeclaration";
  case ParsedSassSymbolFactKind::MixinInclude:
    return "sassMixinInclude";
  case ParsedSassSymbolFactKind::FunctionDeclaration:
    return "sassFunctionDeclaration";
  case ParsedSassSymbolFactKind::FunctionCall:
    return "sassFunctionCall";
  }
  return "sassVariableDeclaration";
}

// Splits the symbol facts in two for resolution: these kinds can be the target of a reference, and
// every other kind is treated as a reference.
bool is_declaration(ParsedSassSymbolFactKind kind) {
  return kind == ParsedSassSymbolFactKind::VariableDeclaration ||
         kind == ParsedSassSymbolFactKind::MixinDeclaration ||
         kind == ParsedSassSymbolFactKind::FunctionDeclaration;
}

std::string_view composes_edge_kind_text(facts::ParsedCssModuleComposesEdgeKind kind) {
  switch (kind) {
  case facts::ParsedCssModuleComposesEdgeKind::Local:
    return "local";
  case facts::ParsedCssModuleComposesEdgeKind::Global:
    return "global";
  case facts::ParsedCssModuleComposesEdgeKind::External:
    return "external";
  }
  return "local";
}

std::string_view sass_module_edge_kind_text(facts::ParsedSassModuleEdgeKind kind) {
  switch (kind) {
  case facts::ParsedSassModuleEdgeKind::Use:
    return "sassUse";
  case facts::ParsedSassModuleEdgeKind::Forward:
    return "sassForward";
  case facts::ParsedSassModuleEdgeKind::Import:
    return "sassImport";
  }
  return "sassUse";
}

// Matches every reference against the declarations written before it: the
// latest earlier declaration with the same namespace, symbol kind and name.
ZavelParserSassSymbolResolutionV0
resolve_same_file(const std::vector<facts::ParsedSassSymbolFact>& symbols) {
  using Key = std::tuple<std::optional<std::string_view>, std::string_view, std::string_view>;
  struct Declaration {
    // The index of the declaration in the list of symbol facts, counted over declarations and
    // references together.
    uint64_t source_order;
    std::string_view kind;
  };
  // The keys view strings held by `symbols`, so the list must not be changed or moved from while
  // this map is in use. A symbol without a namespace has an empty optional in its key and never
  // matches one that has a namespace.
  std::map<Key, Declaration> declarations;
  ZavelParserSassSymbolResolutionV0 resolution;
  for (uint64_t order = 0; order < symbols.size(); ++order) {
    const facts::ParsedSassSymbolFact& symbol = symbols[order];
    const Key key{symbol.namespace_name, symbol.symbol_kind, symbol.name};
    const std::string_view kind = sass_symbol_fact_kind_text(symbol.kind);
    if (is_declaration(symbol.kind)) {
      // A redeclaration replaces the earlier entry but still adds to the count. With `$a` declared
      // at 0 and 2 and referenced at 1 and 3, the reference at 1 resolves to 0, the one at 3 to 2,
      // and the declaration count is 2.
      declarations.insert_or_assign(key, Declaration{order, kind});
      ++resolution.declaration_count;
      continue;
    }
    // Every reference yields an edge, found or not, and starts out unresolved with both
    // declaration fields empty.
    ZavelParserSassSymbolResolutionEdgeV0 edge{
        .symbol_kind = symbol.symbol_kind,
        .name = symbol.name,
        .namespace_name = symbol.namespace_name,
        .reference_kind = kind,
        .reference_role = symbol.role,
        .reference_source_order = order,
        .declaration_kind = std::nullopt,
        .declaration_source_order = std::nullopt,
        .status = "unresolved",
    };
    // The map holds only what came before this fact, so a reference at 0 to a symbol declared at 1
    // stays unresolved.
    if (const auto found = declarations.find(key); found != declarations.end()) {
      edge.declaration_kind = found->second.kind;
      edge.declaration_source_order = found->second.source_order;
      edge.status = "resolved";
      ++resolution.resolved_reference_count;
    }
    resolution.edges.push_back(std::move(edge));
  }
  // There is one edge per reference, so the edge count is the reference count. At most one
  // resolution is counted per edge, so the subtraction below cannot wrap: 3 edges with 2 resolved
  // leave 1.
  resolution.reference_count = resolution.edges.size();
  resolution.unresolved_reference_count =
      resolution.reference_count - resolution.resolved_reference_count;
  return resolution;
}

}  // namespace

ZavelParserLexTokenV0 lex_token_record(const lex::Token& token) {
  return ZavelParserLexTokenV0{
      .kind = zavel_syntax::kind_name(token.kind),
      .text = token.text(),
      .start = token.range.start,
      .end = token.range.end,
  };
}

ZavelParserLexSummaryV0 summarize_zavel_parser_lex(std::string_view source,
                                                   zavel_syntax::StyleDialect dialect) {
  parse::TokenizeResult tokenized = parse::lex_views(source, dialect);
  // Only the token list is moved out of the result, so its diagnostics are still there to be
  // counted.
  return ZavelParserLexSummaryV0{
      .dialect = zavel_syntax::dialect_name(dialect),
      .tokens = std::move(tokenized.tokens),
      .parser_error_count = tokenized.diagnostics.size(),
  };
}

ZavelParserStyleFactsSummaryV0
summarize_zavel_parser_style_facts(std::string_view source, zavel_syntax::StyleDialect dialect) {
  facts::ParsedStyleFacts collected = [&] {
    // The parse is released as soon as the facts are out of it.
    const parse::ParseResult result = facts::parse_style_fact_source(source, dialect);
    return facts::facts_from_cst(source, result);
  }();
  return summarize_zavel_parser_style_facts_from_facts(std::move(collected));
}

// Takes the facts by value because it moves their strings into the summary. A caller that needs
// them afterwards has to pass a copy.
ZavelParserStyleFactsSummaryV0
summarize_zavel_parser_style_facts_from_facts(facts::ParsedStyleFacts facts) {
  ZavelParserStyleFactsSummaryV0 summary;
  summary.dialect = zavel_syntax::dialect_name(facts.dialect);
  ZavelParserStyleFactsBodyV0& body = summary.body;
  // Must run before the symbol loop further down, which moves the names and namespaces out of
  // these facts.
  body.sass_symbol_resolution = resolve_same_file(facts.sass_symbols);

  // These names go straight into vectors: facts named b, a, b give b, a, b, where a set would give
  // a, b. A kind that is neither class nor id falls to the placeholders.
  for (facts::ParsedSelectorFact& selector : facts.selectors) {
    using Kind = facts::ParsedSelectorFactKind;
    auto& names = selector.kind == Kind::Class ? body.class_selector_names
                  : selector.kind == Kind::Id  ? body.id_selector_names
                                               : body.placeholder_selector_names;
    names.push_back(std::move(selector.name));
  }
  for (facts::ParsedAnimationFact& animation : facts.animations) {
    auto& names = animation.kind == facts::ParsedAnimationFactKind::KeyframesDeclaration
                      ? body.keyframe_names
                      : body.animation_reference_names;
    names.push_back(std::move(animation.name));
  }

  NameSet value_definitions, value_references, value_sources;
  for (const facts::ParsedCssModuleValueFact& value : facts.css_module_values) {
    using Kind = facts::ParsedCssModuleValueFactKind;
    (value.kind == Kind::Definition  ? value_definitions
     : value.kind == Kind::Reference ? value_references
                                     : value_sources)
        .insert(value.name);
  }
  NameSet composes_targets, composes_sources;
  for (const facts::ParsedCssModuleComposesFact& composes : facts.css_module_composes) {
    (composes.kind == facts::ParsedCssModuleComposesFactKind::Target ? composes_targets
                                                                     : composes_sources)
        .insert(composes.name);
  }
  // Indexed by the numeric value of the fact kind, in the order the sets are taken below: export
  // names, local import names, remote import names, sources. Renumbering the enum would therefore
  // put names in the wrong list. The clamp keeps the index inside the array, so a value above 3
  // lands with the sources.
  NameSet icss_names[4];
  for (const facts::ParsedIcssFact& icss : facts.icss) {
    icss_names[std::min<std::size_t>(static_cast<std::size_t>(icss.kind), 3)].insert(icss.name);
  }
  NameSet variables, custom_properties, custom_declarations, custom_references;
  for (const facts::ParsedVariableFact& variable : facts.variables) {
    using Kind = facts::ParsedVariableFactKind;
    // Relies on the order of the enumerators: those before `CustomDeclaration` are plain
    // variables, and that one and later ones are custom properties. A new kind must be placed on
    // the right side of it.
    if (variable.kind < Kind::CustomDeclaration) {
      variables.insert(variable.name);
      continue;
    }
    // A custom property enters two sets per fact. One that is both declared and referenced thus
    // appears once in each of the three custom property lists, and not among the plain variables.
    custom_properties.insert(variable.name);
    (variable.kind == Kind::CustomDeclaration ? custom_declarations : custom_references)
        .insert(variable.name);
  }
  // Split by the role text, not by the kind that resolution uses; a role other than exactly
  // "declaration" counts as a reference. The names are copied, since the symbol facts still need
  // them.
  NameSet symbol_declarations, symbol_references;
  for (const facts::ParsedSassSymbolFact& symbol : facts.sass_symbols) {
    (symbol.role == "declaration" ? symbol_declarations : symbol_references).insert(symbol.name);
  }
  // Sources are copied here because the edge loop below moves them out.
  NameSet use_sources, forward_sources, import_sources;
  for (const facts::ParsedSassModuleEdgeFact& edge : facts.sass_module_edges) {
    using Kind = facts::ParsedSassModuleEdgeKind;
    (edge.kind == Kind::Use       ? use_sources
     : edge.kind == Kind::Forward ? forward_sources
                                  : import_sources)
        .insert(edge.source);
  }

  body.css_module_value_definition_names = std::move(value_definitions).take();
  body.css_module_value_reference_names = std::move(value_references).take();
  body.css_module_value_import_sources = std::move(value_sources).take();
  // The braces fill the edge records by position, here and in the loops below, so their order must
  // follow the fields of the record. Swapping two texts of the same type would still compile.
  for (facts::ParsedCssModuleValueImportEdgeFact& edge : facts.css_module_value_import_edges) {
    body.css_module_value_import_edges.push_back(
        {std::move(edge.imported_name), std::move(edge.local_name), std::move(edge.import_source)});
  }
  for (facts::ParsedCssModuleValueDefinitionEdgeFact& edge :
       facts.css_module_value_definition_edges) {
    body.css_module_value_definition_edges.push_back(
        {std::move(edge.definition_name), std::move(edge.reference_names)});
  }
  body.css_module_composes_target_names = std::move(composes_targets).take();
  body.css_module_composes_import_sources = std::move(composes_sources).take();
  for (facts::ParsedCssModuleComposesEdgeFact& edge : facts.css_module_composes_edges) {
    body.css_module_composes_edges.push_back(
        {composes_edge_kind_text(edge.kind), std::move(edge.owner_names),
         std::move(edge.target_names), std::move(edge.import_source)});
  }
  body.icss_export_names = std::move(icss_names[0]).take();
  body.icss_import_local_names = std::move(icss_names[1]).take();
  body.icss_import_remote_names = std::move(icss_names[2]).take();
  body.icss_import_sources = std::move(icss_names[3]).take();
  for (facts::ParsedIcssImportEdgeFact& edge : facts.icss_import_edges) {
    body.icss_import_edges.push_back(
        {std::move(edge.local_name), std::move(edge.remote_name), std::move(edge.source)});
  }
  for (facts::ParsedIcssExportEdgeFact& edge : facts.icss_export_edges) {
    body.icss_export_edges.push_back({std::move(edge.name), std::move(edge.references)});
  }
  body.variable_names = std::move(variables).take();
  body.sass_symbol_declaration_names = std::move(symbol_declarations).take();
  body.sass_symbol_reference_names = std::move(symbol_references).take();
  // One record per symbol fact in unchanged order, so a source order in the resolution edges is
  // also an index into this list: 3 means `sass_symbol_facts[3]`.
  for (facts::ParsedSassSymbolFact& symbol : facts.sass_symbols) {
    body.sass_symbol_facts.push_back({sass_symbol_fact_kind_text(symbol.kind), symbol.symbol_kind,
                                      std::move(symbol.name), symbol.role,
                                      std::move(symbol.namespace_name)});
  }
  body.sass_module_use_sources = std::move(use_sources).take();
  body.sass_module_forward_sources = std::move(forward_sources).take();
  body.sass_module_import_sources = std::move(import_sources).take();
  // Two rules that load the same source give two edges here but a single entry in the source list
  // of their kind.
  for (facts::ParsedSassModuleEdgeFact& edge : facts.sass_module_edges) {
    body.sass_module_edges.push_back({sass_module_edge_kind_text(edge.kind), std::move(edge.source),
                                      edge.namespace_kind, std::move(edge.namespace_name),
                                      std::move(edge.forward_prefix), edge.visibility_filter_kind,
                                      std::move(edge.visibility_filter_names)});
  }
  body.custom_property_names = std::move(custom_properties).take();
  body.custom_property_decl_names = std::move(custom_declarations).take();
  body.custom_property_ref_names = std::move(custom_references).take();
  // At-rule names are not merged, so two facts with the same name give two entries.
  for (facts::ParsedAtRuleFact& at_rule : facts.at_rules) {
    body.at_rule_names.push_back(std::move(at_rule.name));
  }
  body.parser_error_count = facts.parse_error_count;
  return summary;
}

}  // namespace zavel_parser::summaries
