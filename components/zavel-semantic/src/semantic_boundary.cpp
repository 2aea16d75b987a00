/*
 * Parses one style source and derives its semantic boundary in layers. The parser contract facts
 * come first, the semantic facts are resolved from them and the tree, and the design tokens,
 * selector identity engine, promotion evidence and span contract are computed last from those two
 * records. That order matters, because the later steps read fields the earlier ones fill. The
 * runtime index is cut out of a finished boundary, while the declaration collectors work straight
 * from a parse and skip the boundary.
 */
#include "zavel-semantic/src/semantic_boundary.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-resolver/src/style_identity.hpp"
#include "zavel-semantic/src/lib.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace zavel_semantic {

namespace {

using parser_contract_facts::ParserBoundarySyntaxFactsV0;
using parser_contract_facts::ParserIndexCustomPropertyDeclFactV0;
using parser_contract_facts::ParserIndexCustomPropertyFactsV0;
using parser_contract_facts::ParserIndexCustomPropertyRefFactV0;
using zavel_syntax::StyleDialect;

// A std::set iterates in byte order without duplicates, so the copy already has the form the name
// lists promise.
std::vector<std::string> sorted_names(const std::set<std::string>& names) {
  return {names.begin(), names.end()};
}

// The entries of the sorted list `names` found in any of the sorted lists
// `declared`, in the order of `names`; `rest` gets the others when asked.
std::vector<std::string>
names_declared_in(const std::vector<std::string>& names,
                  std::initializer_list<const std::vector<std::string>*> declared,
                  std::vector<std::string>* rest = nullptr) {
  // With names {a, b, c} and declared lists {a} and {c}, the result is {a, c} and `rest` receives
  // b. `rest` is appended to, not cleared, so callers pass an empty list.
  std::vector<std::string> found;
  for (const std::string& name : names) {
    // The binary search is valid only on lists sorted by bytes; an unsorted one would make
    // declared names look missing.
    const bool is_declared = std::any_of(declared.begin(), declared.end(), [&](const auto* list) {
      return std::binary_search(list->begin(), list->end(), name);
    });
    if (is_declared) {
      found.push_back(name);
    } else if (rest) {
      rest->push_back(name);
    }
  }
  return found;
}

// A declaration resolves a reference of its name when each of its wrapper
// flags is set on the reference too and its selectors admit the reference's.
bool declaration_resolves(const ParserIndexCustomPropertyDeclFactV0& declaration,
                          const ParserIndexCustomPropertyRefFactV0& reference,
                          zavel_cascade::selector::SelectorReadability& readability) {
  // The test runs one way: a declaration outside @media passes for a reference inside it, but a
  // declaration under @media fails for a reference outside. Just the flags are compared, so two
  // different media conditions count as a match.
  if (declaration.under_media && !reference.under_media) return false;
  if (declaration.under_supports && !reference.under_supports) return false;
  if (declaration.under_layer && !reference.under_layer) return false;
  // The strength itself is dropped; having a value at all means the contexts admit the reference.
  return design_tokens::admitted_selector_context_strength(declaration.selector_contexts,
                                                           reference.selector_contexts, readability)
      .has_value();
}

// Groups the declarations by name so that a reference is tested against those of its own name
// alone, and takes the first one that resolves it as enough.
StyleCustomPropertySemanticFactsV0
resolve_custom_properties(const ParserIndexCustomPropertyFactsV0& facts) {
  // Keys are views and values are pointers into `facts.decl_facts`; they hold because the map is
  // local and the facts are not changed meanwhile.
  std::map<std::string_view, std::vector<const ParserIndexCustomPropertyDeclFactV0*>> by_name;
  for (const ParserIndexCustomPropertyDeclFactV0& declaration : facts.decl_facts) {
    by_name[declaration.name].push_back(&declaration);
  }
  zavel_cascade::selector::SelectorReadability readability;
  // Outcomes are gathered per reference, not per name. If --c is declared under @media and
  // referenced once inside and once outside such a rule, with selectors that match, --c ends in
  // both sets.
  std::set<std::string> resolved;
  std::set<std::string> unresolved;
  for (const ParserIndexCustomPropertyRefFactV0& reference : facts.ref_facts) {
    const auto found = by_name.find(reference.name);
    // The check against end() must come first, since a name without declarations has no list to
    // search and counts as unresolved.
    const bool is_resolved =
        found != by_name.end() &&
        std::any_of(found->second.begin(), found->second.end(), [&](const auto* declaration) {
          return declaration_resolves(*declaration, reference, readability);
        });
    (is_resolved ? resolved : unresolved).insert(reference.name);
  }
  return {
      .decl_names = facts.decl_names,
      .ref_names = facts.ref_names,
      .resolved_ref_names = sorted_names(resolved),
      .unresolved_ref_names = sorted_names(unresolved),
      .selectors_with_refs_names = facts.selectors_with_refs_names,
  };
}

// Works in two stages: names are first resolved as whole lists, then each variable or mixin use is
// traced to the selector around it and sorted by the outcome of its name. Scope plays no part, as
// a name declared anywhere in the file resolves all its uses.
StyleSassSemanticFactsV0
resolve_sass_symbols(const parser_contract_facts::ParserSassSyntaxFactsV0& sass,
                     const zavel_parser::facts::ParsedStyleFacts& facts, std::string_view source,
                     const green_tree::SyntaxNode& root) {
  StyleSassSemanticFactsV0 semantic;
  ParserIndexSassSameFileResolutionFactsV0& resolution = semantic.same_file_resolution;
  // Parameters count as declarations, so a variable that is only a mixin or function parameter is
  // still resolved.
  resolution.resolved_variable_ref_names = names_declared_in(
      sass.variable_ref_names, {&sass.variable_decl_names, &sass.variable_parameter_names},
      &resolution.unresolved_variable_ref_names);
  resolution.resolved_mixin_include_names =
      names_declared_in(sass.mixin_include_names, {&sass.mixin_decl_names},
                        &resolution.unresolved_mixin_include_names);
  // No list is passed for the rest: a call to a function the file does not declare is left out
  // here, yet it stays in the copied call names below.
  resolution.resolved_function_call_names =
      names_declared_in(sass.function_call_names, {&sass.function_decl_names});
  semantic.selectors_with_function_calls_names = sass.function_call_names;

  using Kind = zavel_parser::facts::ParsedSassSymbolFactKind;
  const auto is_selector_use = [](const zavel_parser::facts::ParsedSassSymbolFact& fact) {
    return fact.kind == Kind::VariableReference || fact.kind == Kind::MixinInclude;
  };
  // Without such a use the selector lists would stay empty anyway, so the index is not built. The
  // name lists are already filled at this point and are returned with the rest.
  if (std::none_of(facts.sass_symbols.begin(), facts.sass_symbols.end(), is_selector_use)) {
    return semantic;
  }
  // One index for every offset: a walk of the tree per symbol would make the
  // work grow with the file times its symbols.
  const StyleOffsetContextIndex index(source, root);
  std::set<std::string> resolved_variables;
  std::set<std::string> unresolved_variables;
  std::set<std::string> resolved_mixins;
  std::set<std::string> unresolved_mixins;
  for (const zavel_parser::facts::ParsedSassSymbolFact& fact : facts.sass_symbols) {
    if (!is_selector_use(fact)) continue;
    // A use with no selector at its offset adds to no selector list, although its name is still
    // counted in the resolution above.
    std::optional<std::string> selector = index.selector_name_at(fact.start);
    if (!selector) continue;
    const bool is_variable = fact.kind == Kind::VariableReference;
    const std::vector<std::string>& resolved_names = is_variable
                                                         ? resolution.resolved_variable_ref_names
                                                         : resolution.resolved_mixin_include_names;
    // Reads the first stage's result, whose lists keep the sorted order the search needs. A name
    // missing from the resolved list is taken as unresolved.
    const bool is_resolved =
        std::binary_search(resolved_names.begin(), resolved_names.end(), fact.name);
    // Picks one of four sets by kind and outcome. A selector that uses $x and $y, with $x alone
    // declared, enters both variable sets; repeated uses collapse in the set.
    std::set<std::string>& target = is_variable
                                        ? (is_resolved ? resolved_variables : unresolved_variables)
                                        : (is_resolved ? resolved_mixins : unresolved_mixins);
    target.insert(std::move(*selector));
  }
  semantic.selectors_with_resolved_variable_refs_names = sorted_names(resolved_variables);
  semantic.selectors_with_unresolved_variable_refs_names = sorted_names(unresolved_variables);
  semantic.selectors_with_resolved_mixin_includes_names = sorted_names(resolved_mixins);
  semantic.selectors_with_unresolved_mixin_includes_names = sorted_names(unresolved_mixins);
  return semantic;
}

}  // namespace

LosslessCstContractV0
summarize_lossless_cst_contract(const parser_contract_facts::ParserLosslessCstFactsV0& facts) {
  // Readiness rests on the spans alone. A parse with two diagnostics and all spans inside the
  // source is ready for both consumers and has recovery observed as true; one node span outside
  // makes all three ready flags false.
  const bool spans_ready =
      facts.all_token_spans_within_source && facts.all_node_spans_within_source;
  return {
      .source_byte_len = facts.source_byte_len,
      .token_count = facts.token_count,
      .root_node_count = facts.root_node_count,
      .diagnostic_count = facts.diagnostic_count,
      .span_invariants = {.token_spans_within_source = facts.all_token_spans_within_source,
                          .node_spans_within_source = facts.all_node_spans_within_source,
                          .byte_span_contract_ready = spans_ready},
      .consumer_readiness = {.precise_rename_base_ready = spans_ready,
                             .formatter_base_ready = spans_ready,
                             .recovery_diagnostics_observed = facts.diagnostic_count != 0},
  };
}

StyleSemanticBoundaryWithFactsV0
summarize_zavel_parser_style_semantic_boundary_with_facts_from_source(std::string_view path,
                                                                      std::string_view source) {
  const StyleDialect dialect = zavel_syntax::dialect_for_path(path);
  const zavel_parser::parse::ParseResult parsed = zavel_parser::parse::parse(source, dialect);
  // The facts are stored in the result at once, because the steps below read them from there and
  // the caller gets them too.
  StyleSemanticBoundaryWithFactsV0 result{.facts =
                                              zavel_parser::facts::facts_from_cst(source, parsed)};
  const green_tree::SyntaxNode root = parsed.syntax()->root();
  StyleSemanticBoundarySummaryV0& boundary = result.boundary;
  // Has to run before everything below: the semantic facts, the evidence and the span contract all
  // take their input from this record.
  boundary.parser_facts = parser_contract_facts::summarize_zavel_parser_contract_facts(
      source, source.size(), parsed.token_count, root.child_count(), parsed.diagnostics.size(),
      result.facts, root);
  const ParserBoundarySyntaxFactsV0& parser_facts = boundary.parser_facts;

  StyleSemanticFactsV0& semantic = boundary.semantic_facts;
  // Copies rather than moves, since the parser facts are returned as well and are read again by
  // the design-token and evidence steps.
  semantic.selector_identity = {
      .canonical_names = parser_facts.selectors.names,
      .bem_suffix_safe_names = parser_facts.selectors.bem_suffix_safe_names,
      .bem_suffix_parent_names = parser_facts.selectors.bem_suffix_parent_names,
      .nested_unsafe_names = parser_facts.selectors.nested_unsafe_names,
      .nested_safety_counts = parser_facts.selectors.nested_safety_counts,
  };
  semantic.custom_properties = resolve_custom_properties(parser_facts.custom_properties);
  semantic.sass = resolve_sass_symbols(parser_facts.sass, result.facts, source, root);
  semantic.context_index = summarize_style_context_index(source, root);

  // Receives the whole semantic record, so its custom properties, Sass facts and context index
  // must be filled by now.
  boundary.design_token_semantics =
      design_tokens::summarize_design_token_semantics_with_scoped_workspace_declarations(
          parser_facts, semantic, std::nullopt, {}, false);
  boundary.selector_identity_engine =
      selector_identity::summarize_selector_identity_engine(semantic.selector_identity);
  boundary.promotion_evidence =
      evidence::summarize_semantic_promotion_evidence(parser_facts, semantic);
  boundary.lossless_cst_contract = summarize_lossless_cst_contract(parser_facts.lossless_cst);
  boundary.language = zavel_syntax::dialect_name(dialect);
  return result;
}

// The boundary is moved out of the temporary result, and the parsed facts are destroyed with it.
StyleSemanticBoundarySummaryV0
summarize_zavel_parser_style_semantic_boundary_from_source(std::string_view path,
                                                           std::string_view source) {
  return summarize_zavel_parser_style_semantic_boundary_with_facts_from_source(path, source)
      .boundary;
}

// Both halves are taken from the same parse, so `result` must come from this very `source`;
// otherwise the tree's positions would not fit the text.
ParserDeclarationSyntaxAndStyleContext
collect_parser_declaration_syntax_and_style_context_from_parse(
    std::string_view source, const zavel_parser::parse::ParseResult& result) {
  return {zavel_parser::public_product::syntax_index::ProductSyntaxIndexV0::declarations_from_parse(
              source, result),
          summarize_style_context_index(source, result.syntax()->root())};
}

// The temporary parse lives until the call has returned, which is long enough because the returned
// pair is built inside it.
ParserDeclarationSyntaxAndStyleContext
collect_parser_declaration_syntax_and_style_context_from_source(std::string_view source,
                                                                StyleDialect dialect) {
  return collect_parser_declaration_syntax_and_style_context_from_parse(
      source, zavel_parser::parse::parse(source, dialect));
}

std::optional<StyleRuntimeIndexFactsV0>
summarize_style_runtime_index_facts_from_source(std::string_view path, std::string_view source) {
  // Checked before parsing, so a path that is not indexable costs no parse.
  if (!zavel_resolver::style_resolution::is_zavel_resolver_indexable_style_module_path(path)) {
    return std::nullopt;
  }
  StyleSemanticBoundarySummaryV0 boundary =
      summarize_zavel_parser_style_semantic_boundary_from_source(path, source);
  // A reference into `boundary`, still readable after the moves below because they take other
  // members.
  const StyleCustomPropertySemanticFactsV0& custom = boundary.semantic_facts.custom_properties;
  std::vector<std::string> all_custom_names;
  // The union needs both lists sorted and keeps a shared name once: {--a, --b} and {--b, --c} give
  // {--a, --b, --c}.
  std::set_union(custom.decl_names.begin(), custom.decl_names.end(), custom.ref_names.begin(),
                 custom.ref_names.end(), std::back_inserter(all_custom_names));
  // The ready surfaces are a fixed list, present even when the file has no custom properties or
  // keyframes.
  return StyleRuntimeIndexFactsV0{
      .source_path = std::string(path),
      .language = std::move(boundary.language),
      .selector_names = std::move(boundary.parser_facts.selectors.names),
      .custom_property_names = std::move(all_custom_names),
      .custom_property_decl_names = custom.decl_names,
      .custom_property_ref_names = custom.ref_names,
      .keyframe_names = std::move(boundary.parser_facts.keyframes.names),
      .keyframe_reference_names = std::move(boundary.parser_facts.keyframes.animation_ref_names),
      .ready_surfaces = {"semanticRuntimeIndexFacts", "customPropertyRuntimeIndex",
                         "keyframeRuntimeIndex"},
  };
}

}  // namespace zavel_semantic
