// Sass facts: the variables, mixins and functions a style sheet declares and
// uses (with the signatures of its callables), its includes, the targets of
// its extends, the placeholders its rules define, and its module edges
// (`@use`, `@forward`, `@import`).
//
// Invariant: collectors select tree nodes by kind and read the tokens inside
// them; the meaning of the flat preludes the parser keeps for Sass at-rules is
// decided here, never in the parser. They never fail: what they do not
// recognise yields no fact.
// Invariant: keyword texts compare ASCII case-insensitively; names are kept
// as written.
#pragma once

#include "zavel-parser/src/facts/records.hpp"
#include "zavel-parser/src/facts/scan.hpp"
#include "zavel-parser/src/lex.hpp"
#include "zavel-parser/src/parse.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_parser::facts::sass {

/// The normalised names of the functions a file declares (`_` read as `-`).
using DeclaredFunctionSet = std::set<std::string, std::less<>>;

/// The name of an `@include`: the member token and, for `ns.name`, the
/// namespace, a view into the same source as the tokens.
struct SassIncludeName {
  lex::Token member;
  std::optional<std::string_view> namespace_name;
  bool operator==(const SassIncludeName&) const = default;
};

/// The namespace written before token `index` (`ns` of `ns.$x`, `ns.m`,
/// `ns.f(`): the `Ident` before a `Dot` that is the previous significant
/// token. None otherwise, also for index 0. A view into the tokens' source.
std::optional<std::string_view> sass_member_namespace_before(std::span<const lex::Token> tokens,
                                                             std::size_t index);

/// The name token of `@mixin name` or `@function name`, `at_keyword` being
/// the index of the at-keyword: the first significant token of its statement
/// when it is an `Ident` not followed by a `Dot`. None otherwise.
std::optional<lex::Token> sass_callable_name_after_at_rule(std::span<const lex::Token> tokens,
                                                           std::size_t at_keyword);

/// The name of `@include name` or `@include ns.name`, `at_keyword` being the
/// index of the at-keyword. None when the statement does not start with an
/// `Ident`, or with `ns.` not followed by an `Ident`.
std::optional<SassIncludeName> sass_include_name_after_at_rule(std::span<const lex::Token> tokens,
                                                               std::size_t at_keyword);

/// The symbol facts of one token list, in token order: variable declarations
/// and references, mixin declarations and includes, function declarations,
/// and calls of functions that are in `declared_functions` or written with a
/// namespace. No fact has a signature or is marked top-level.
std::vector<ParsedSassSymbolFact> sass_symbol_facts_from_token_view_with_declared_functions(
    std::span<const lex::Token> tokens, const DeclaredFunctionSet& declared_functions);

/// Every Sass symbol of the parsed `source`, in source order. In SCSS and
/// indented Sass, the declaration of a mixin or function written with a
/// block carries its signature and whether it stands at the top level.
std::vector<ParsedSassSymbolFact>
collect_sass_symbol_facts_from_cst(std::string_view source, const parse::ParseResult& result);
/// The same, with the census of the parse taken already.
std::vector<ParsedSassSymbolFact>
collect_sass_symbol_facts_from_cst(std::string_view source, const parse::ParseResult& result,
                                   const scan::TokenCensus& census);

/// Every `@include` of the parsed `source`, once each, in source order.
std::vector<ParsedSassIncludeFact>
collect_sass_include_facts_from_cst(std::string_view source, const parse::ParseResult& result);
std::vector<ParsedSassIncludeFact>
collect_sass_include_facts_from_cst(std::string_view source, const parse::ParseResult& result,
                                    const scan::TokenCensus& census);

/// The first class or placeholder target of every `@extend`.
std::vector<ParsedExtendTargetFact>
collect_extend_target_facts_from_cst(std::string_view source, const parse::ParseResult& result);
std::vector<ParsedExtendTargetFact>
collect_extend_target_facts_from_cst(std::string_view source, const parse::ParseResult& result,
                                     const scan::TokenCensus& census);

/// Every placeholder selector of a style rule, in source order, in SCSS and
/// indented Sass; empty in the other dialects.
std::vector<ParsedSassPlaceholderDefinitionFact>
collect_sass_placeholder_definition_facts_from_cst(std::string_view source,
                                                   const parse::ParseResult& result);

/// Every module edge of `@use`, `@forward` and `@import` rules, in order of
/// discovery, each distinct (source token, kind) once. `@use` and `@forward`
/// exist only in SCSS and indented Sass; `@import` gives edges in every
/// dialect.
std::vector<ParsedSassModuleEdgeFact>
collect_sass_module_edge_facts_from_cst(std::string_view source, const parse::ParseResult& result);
std::vector<ParsedSassModuleEdgeFact>
collect_sass_module_edge_facts_from_cst(std::string_view source, const parse::ParseResult& result,
                                        const scan::TokenCensus& census);

}  // namespace zavel_parser::facts::sass
