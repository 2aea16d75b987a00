/*
 * Builds the Sass part of the index from the parsed symbol and module edge facts of one source
 * text. A first pass over the symbols gathers declarations, root variables, callable parameters
 * and variable scopes; the name lists are then sorted so that set operations can split includes
 * and calls by whether the file declares them. A second pass judges each reference against those
 * tables and records the result per enclosing selector. Module edges are collected last and do not
 * depend on the symbol passes. The order matters: the binary searches and set operations of the
 * second half rely on the sorting done between the passes.
 */
#include "zavel-parser/src/public_product/intermediate_sass.hpp"

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/public_product.hpp"
#include "zavel-parser/src/public_product/intermediate_lookups.hpp"
#include "zavel-parser/src/public_product/intermediate_members.hpp"
#include "zavel-parser/src/public_product/source_text.hpp"
#include "zavel-parser/src/public_product/syntax_index.hpp"
#include "zavel-syntax/src/keyword.hpp"

#include <algorithm>
#include <functional>
#include <iterator>

namespace zavel_parser::public_product {

namespace {

using facts::ParsedSassModuleEdgeFact;
using facts::ParsedSassModuleEdgeKind;
using facts::ParsedSassSymbolFact;
using facts::ParsedSassSymbolFactKind;

// The values of `resolution` in a selector symbol fact. "external" marks a reference written with
// a namespace, whatever the file itself declares.
constexpr std::string_view RESOLVED = "resolved";
constexpr std::string_view UNRESOLVED = "unresolved";
constexpr std::string_view EXTERNAL = "external";

spans::ParserByteSpanV0 span_of(const ParsedSassSymbolFact& fact) {
  return {.start = fact.start, .end = fact.end};
}

spans::ParserByteSpanV0 span_of(const ParsedSassModuleEdgeFact& edge) {
  return {.start = edge.start, .end = edge.end};
}

/// Appends `names` to `list`; the list is made a set once it is complete.
void append_all(std::vector<std::string>& list, const std::vector<std::string>& names) {
  // Repeats are fine here: the lists filled this way are sorted and deduplicated at the end of
  // `summarize_sass_index_facts`, so they must not be searched before that.
  list.insert(list.end(), names.begin(), names.end());
}

// `sorted_names` must be in ascending order, or the binary search may miss a name that is there.
// `std::less<>` compares the strings with the view directly, without building a temporary string.
bool contains(const std::vector<std::string>& sorted_names, std::string_view name) {
  return std::ranges::binary_search(sorted_names, name, std::less<>{});
}

/// The prefix a `@forward ... as prefix-*` adds to the forwarded members:
/// the text between the first " as " and the first `*` after it, trimmed;
/// empty when the rule has no " as " or no `*` after it.
std::string forward_prefix(std::string_view source, spans::ParserByteSpanV0 rule_span) {
  // A span that cannot be sliced reads as an empty rule, which has no " as " and so gives an empty
  // prefix.
  const std::string_view rule = source_slice(source, rule_span.start, rule_span.end).value_or("");
  constexpr std::string_view AS = " as ";
  const std::optional<size_t> as = zavel_syntax::keyword::CssKeywordText(rule).find(AS);
  if (!as) return {};
  // For `@forward "a" as b-*;` the match is at 12, so `after` starts at 16 with `b-*;`; the star
  // is at 2 there and the prefix is `b-`.
  const std::string_view after = rule.substr(*as + AS.size());
  const size_t star = after.find('*');
  if (star == std::string_view::npos) return {};
  return std::string(trim_white_space(after.substr(0, star)));
}

// The second pass skips these kinds, since the first pass has already recorded them.
bool is_declaration(ParsedSassSymbolFactKind kind) {
  return kind == ParsedSassSymbolFactKind::VariableDeclaration ||
         kind == ParsedSassSymbolFactKind::MixinDeclaration ||
         kind == ParsedSassSymbolFactKind::FunctionDeclaration;
}

// Appends to the module lists of `result` and sorts them itself, so the caller has nothing left to
// do for them. An import counts as a use too: it goes into the use sources and use edges as well
// as into the import sources.
void collect_module_edges(std::string_view source, const SourceLineIndex& line_index,
                          std::span<const ParsedSassModuleEdgeFact> edges,
                          const syntax_index::ProductSyntaxIndexV0& syntax_index,
                          ParserIndexSassFactsV0& result) {
  for (const ParsedSassModuleEdgeFact& edge : edges) {
    const spans::ParserByteSpanV0 span = span_of(edge);
    switch (edge.kind) {
    case ParsedSassModuleEdgeKind::Use:
      result.module_use_sources.push_back(edge.source);
      // A use without a namespace kind of its own is listed as "default".
      result.module_use_edges.push_back({.source = edge.source,
                                         .namespace_kind = edge.namespace_kind.value_or("default"),
                                         .namespace_name = edge.namespace_name,
                                         .byte_span = span,
                                         .range = range_of_span(source, line_index, span)});
      break;
    case ParsedSassModuleEdgeKind::Import:
      result.module_use_sources.push_back(edge.source);
      result.module_import_sources.push_back(edge.source);
      // An import carries no namespace name; its "wildcard" kind is what tells it from a use in
      // the shared edge list.
      result.module_use_edges.push_back({.source = edge.source,
                                         .namespace_kind = "wildcard",
                                         .namespace_name = std::nullopt,
                                         .byte_span = span,
                                         .range = range_of_span(source, line_index, span)});
      break;
    case ParsedSassModuleEdgeKind::Forward: {
      result.module_forward_sources.push_back(edge.source);
      // The prefix and the member kinds are read from the text of the whole rule, so the rule
      // around the edge is looked up first. If no forward rule holds the start of the edge, the
      // edge's own span stands in, and the rule fields then equal the edge's.
      const spans::ParserByteSpanV0 rule_span =
          shortest_containing_span(syntax_index.sass_forward_rule_spans, edge.start).value_or(span);
      ParserIndexSassModuleForwardFactV0 fact{
          .source = edge.source,
          .prefix = forward_prefix(source, rule_span),
          .visibility_kind = edge.visibility_filter_kind.value_or("all"),
          .visibility_members = {},
          .byte_span = span,
          .range = range_of_span(source, line_index, span),
          .rule_byte_span = rule_span,
          .rule_range = range_of_span(source, line_index, rule_span)};
      // Members keep the order in which the edge lists them. Their kind is found in the same rule
      // text as the prefix.
      for (const std::string& member : edge.visibility_filter_names) {
        fact.visibility_members.push_back({.name = member,
                                           .symbol_kind = sass_module_forward_member_symbol_kind(
                                               source, rule_span.start, rule_span.end, member)});
      }
      result.module_forward_edges.push_back(std::move(fact));
      break;
    }
    }
  }
  sort_and_deduplicate(result.module_use_edges);
  sort_and_deduplicate(result.module_forward_edges);
  sort_and_deduplicate(result.module_use_sources);
  sort_and_deduplicate(result.module_forward_sources);
  sort_and_deduplicate(result.module_import_sources);
}

// The scopes of `name` in `scopes`, which are sorted by name.
std::span<const SassVariableDeclScope> scopes_named(std::span<const SassVariableDeclScope> scopes,
                                                    std::string_view name) {
  // Two binary searches: the first finds where names stop being less than `name`, the second, from
  // there on, where they stop being equal. With scopes named a, b, b, c, asking for b gives
  // positions 1 and 2; a name that is absent gives an empty span.
  const auto first = std::partition_point(
      scopes.begin(), scopes.end(), [&](const SassVariableDeclScope& s) { return s.name < name; });
  const auto last = std::partition_point(
      first, scopes.end(), [&](const SassVariableDeclScope& s) { return s.name == name; });
  return {first, last};
}

}  // namespace

// Tries the cheap, file-wide answers first: a variable declared outside any selector, or a
// callable parameter of that name, resolves the reference wherever it stands. Otherwise some
// declaration of the name must share at least one selector name with the place of the reference.
// With `$gap` declared under `card` alone, a reference under `card` resolves and one under `list`
// does not. Source order plays no part.
bool is_sass_variable_reference_resolved(std::string_view name, uint64_t start,
                                         const StyleBlockIndex& blocks,
                                         const std::set<std::string>& root_variables,
                                         const std::set<std::string>& parameters,
                                         std::span<const SassVariableDeclScope> scopes) {
  // The sets compare with plain `std::less<std::string>`, so a lookup needs a real string rather
  // than a view.
  const std::string key(name);
  if (root_variables.contains(key) || parameters.contains(key)) return true;
  const std::vector<std::string> selector_names = blocks.selector_names_for_offset(start);
  // Outside selectors there is nothing a scoped declaration could share, so just the two sets
  // above can resolve such a reference.
  if (selector_names.empty()) return false;
  return std::ranges::any_of(scopes, [&](const SassVariableDeclScope& scope) {
    // The name is compared again so that the function also gives the right answer for a list that
    // mixes names; `summarize_sass_index_facts` passes the run of one name.
    return scope.name == name &&
           std::ranges::any_of(scope.selector_names, [&](const std::string& selector) {
             // Depends on `selector_names_for_offset` returning its names in ascending order.
             return std::ranges::binary_search(selector_names, selector);
           });
  });
}

// Tells a variable member by its `$` in the rule text: for `show $a, b` the member `a` gives
// "variable" and `b` gives null. Null also comes back when the span cannot be sliced, so it means
// that no kind was found, not that the member is a mixin or a function.
std::optional<std::string_view>
sass_module_forward_member_symbol_kind(std::string_view source, uint64_t start, uint64_t end,
                                       std::string_view member_name) {
  const std::optional<std::string_view> rule = source_slice(source, start, end);
  if (!rule) return std::nullopt;
  const std::string variable = "$" + std::string(member_name);
  if (rule->find(variable) == std::string_view::npos) return std::nullopt;
  return "variable";
}

ParserIndexSassFactsV0
summarize_sass_index_facts(std::string_view source, const SourceLineIndex& line_index,
                           const facts::ProductFacts& facts, const StyleBlockIndex& blocks,
                           const syntax_index::ProductSyntaxIndexV0& syntax_index) {
  const std::vector<ParsedSassSymbolFact>& symbols = facts.facts.sass_symbols;
  ParserIndexSassFactsV0 result;
  std::set<std::string> parameters;
  std::set<std::string> root_variables;
  std::vector<SassVariableDeclScope> scopes;

  const auto append_declaration = [&](const ParsedSassSymbolFact& fact) {
    const spans::ParserByteSpanV0 span = span_of(fact);
    result.symbol_decl_facts.push_back({.symbol_kind = fact.symbol_kind,
                                        .name = fact.name,
                                        .role = fact.role,
                                        .byte_span = span,
                                        .range = range_of_span(source, line_index, span)});
  };
  // Declarations and name lists first: a reference resolves against every
  // declaration of the file, those after it included.
  for (const ParsedSassSymbolFact& fact : symbols) {
    switch (fact.kind) {
    case ParsedSassSymbolFactKind::VariableDeclaration:
      // A declaration in a parameter list goes into `parameters` and stays out of the declared
      // names, the root variables and the scopes. It still gets a declaration fact below, like
      // other variable declarations.
      if (shortest_containing_span(syntax_index.sass_callable_parameter_spans, fact.start)) {
        parameters.insert(fact.name);
      } else {
        result.variable_decl_names.push_back(fact.name);
        std::vector<std::string> selector_names = blocks.selector_names_for_offset(fact.start);
        // Has to come before the next line, which moves `selector_names` away. A root variable
        // gets a scope too, with no selector names, which can never match; `root_variables` is
        // what resolves it.
        if (selector_names.empty()) root_variables.insert(fact.name);
        scopes.push_back({.name = fact.name, .selector_names = std::move(selector_names)});
      }
      append_declaration(fact);
      break;
    case ParsedSassSymbolFactKind::VariableReference:
      // References with a namespace are listed here as well, unlike includes and calls, whose
      // lists take bare names alone.
      result.variable_ref_names.push_back(fact.name);
      break;
    case ParsedSassSymbolFactKind::MixinDeclaration:
      result.mixin_decl_names.push_back(fact.name);
      append_declaration(fact);
      break;
    case ParsedSassSymbolFactKind::MixinInclude:
      // Leaving out names with a namespace keeps the same-file comparison below to includes that
      // can mean a mixin of this file.
      if (!fact.namespace_name) result.mixin_include_names.push_back(fact.name);
      break;
    case ParsedSassSymbolFactKind::FunctionDeclaration:
      result.function_decl_names.push_back(fact.name);
      append_declaration(fact);
      break;
    case ParsedSassSymbolFactKind::FunctionCall:
      if (!fact.namespace_name) result.function_call_names.push_back(fact.name);
      break;
    }
  }
  // Grouped by name, so that resolving a reference only meets the scopes of
  // its own name; which of them matches does not depend on their order.
  const auto by_name = [](const SassVariableDeclScope& left, const SassVariableDeclScope& right) {
    return left.name < right.name;
  };
  // `scopes_named` searches by halving, so this sort must be done before the second pass starts.
  std::stable_sort(scopes.begin(), scopes.end(), by_name);
  // The set is already sorted and free of repeats, so this list needs no further pass.
  result.variable_parameter_names.assign(parameters.begin(), parameters.end());
  for (std::vector<std::string>* names :
       {&result.variable_decl_names, &result.variable_ref_names, &result.mixin_decl_names,
        &result.mixin_include_names, &result.function_decl_names, &result.function_call_names}) {
    sort_and_deduplicate(*names);
  }

  // The set operations need both inputs sorted, which the loop above has just ensured, and they
  // write sorted output, which `contains` relies on later. With includes a, b and declarations b,
  // c, b is resolved and a is unresolved. Calls have no unresolved list; an unmatched call shows
  // up as "unresolved" in its selector facts.
  ParserIndexSassSameFileResolutionFactsV0& resolution_names = result.same_file_resolution;
  std::ranges::set_intersection(result.mixin_include_names, result.mixin_decl_names,
                                std::back_inserter(resolution_names.resolved_mixin_include_names));
  std::ranges::set_difference(result.mixin_include_names, result.mixin_decl_names,
                              std::back_inserter(resolution_names.unresolved_mixin_include_names));
  std::ranges::set_intersection(result.function_call_names, result.function_decl_names,
                                std::back_inserter(resolution_names.resolved_function_call_names));

  for (const ParsedSassSymbolFact& fact : symbols) {
    if (is_declaration(fact.kind)) continue;
    // Empty for a reference outside selectors. Its name still reaches the resolved or unresolved
    // variable list, but it adds no selector names and no selector facts.
    const std::vector<std::string> selector_names = blocks.selector_names_for_offset(fact.start);
    bool resolved = false;
    switch (fact.kind) {
    case ParsedSassSymbolFactKind::VariableDeclaration:
    case ParsedSassSymbolFactKind::MixinDeclaration:
    case ParsedSassSymbolFactKind::FunctionDeclaration:
      break;
    case ParsedSassSymbolFactKind::VariableReference:
      append_all(result.selectors_with_variable_refs_names, selector_names);
      // A reference with a namespace counts for its selectors but enters neither the resolved nor
      // the unresolved lists. The `break` leaves the switch, not the loop, so its selector facts
      // are still made below.
      if (fact.namespace_name) break;
      resolved = is_sass_variable_reference_resolved(fact.name, fact.start, blocks, root_variables,
                                                     parameters, scopes_named(scopes, fact.name));
      (resolved ? resolution_names.resolved_variable_ref_names
                : resolution_names.unresolved_variable_ref_names)
          .push_back(fact.name);
      append_all(resolved ? result.selectors_with_resolved_variable_refs_names
                          : result.selectors_with_unresolved_variable_refs_names,
                 selector_names);
      break;
    case ParsedSassSymbolFactKind::MixinInclude:
      // Only the bare name is compared, so an include with a namespace still
      // counts for its selectors when a same-file include of that name does.
      append_all(result.selectors_with_mixin_includes_names, selector_names);
      resolved = contains(resolution_names.resolved_mixin_include_names, fact.name);
      if (resolved) {
        append_all(result.selectors_with_resolved_mixin_includes_names, selector_names);
      }
      // A lookup of its own rather than the opposite of `resolved`: a name included just with a
      // namespace is in neither list and must not count as unresolved.
      if (contains(resolution_names.unresolved_mixin_include_names, fact.name)) {
        append_all(result.selectors_with_unresolved_mixin_includes_names, selector_names);
      }
      break;
    case ParsedSassSymbolFactKind::FunctionCall:
      append_all(result.selectors_with_function_calls_names, selector_names);
      resolved = contains(resolution_names.resolved_function_call_names, fact.name);
      break;
    }
    // The namespace is checked first because `resolved` can be true for an include or call with a
    // namespace, when the same bare name is used and declared in this file.
    const std::string_view resolution =
        fact.namespace_name ? EXTERNAL : (resolved ? RESOLVED : UNRESOLVED);
    const spans::ParserByteSpanV0 span = span_of(fact);
    // One fact per selector name: a reference whose place has the names a and b gives two facts
    // that differ in `selector_name` alone.
    for (const std::string& selector_name : selector_names) {
      result.selector_symbol_facts.push_back({.selector_name = selector_name,
                                              .symbol_kind = fact.symbol_kind,
                                              .name = fact.name,
                                              .namespace_name = fact.namespace_name,
                                              .role = fact.role,
                                              .resolution = resolution,
                                              .byte_span = span,
                                              .range = range_of_span(source, line_index, span)});
    }
  }
  // The facts were added in the order of the symbols, so sorting by their natural order happens
  // once all are in.
  sort_and_deduplicate(result.selector_symbol_facts);
  for (std::vector<std::string>* names :
       {&resolution_names.resolved_variable_ref_names,
        &resolution_names.unresolved_variable_ref_names, &result.selectors_with_variable_refs_names,
        &result.selectors_with_resolved_variable_refs_names,
        &result.selectors_with_unresolved_variable_refs_names,
        &result.selectors_with_mixin_includes_names,
        &result.selectors_with_resolved_mixin_includes_names,
        &result.selectors_with_unresolved_mixin_includes_names,
        &result.selectors_with_function_calls_names}) {
    sort_and_deduplicate(*names);
  }

  collect_module_edges(source, line_index, facts.facts.sass_module_edges, syntax_index, result);
  return result;
}

}  // namespace zavel_parser::public_product
