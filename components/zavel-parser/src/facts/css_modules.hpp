// CSS Modules facts: the `@value` names a sheet defines, imports and uses,
// the path aliases it declares with `@value`, the class names its `composes`
// declarations compose, and the value import, value definition and composes
// edges between them.
//
// Invariant: collectors select nodes of the syntax tree by kind and then read
// only each node's flat token list, never the tree below it, so damaged input
// reads like sound input and simply yields fewer facts. Nothing here records
// diagnostics or keeps state between calls; any thread may call them,
// several at once on one parse.
// Invariant: keyword texts (`@value`, `from`, `as`, `composes`, `global`, the
// stop list) compare ASCII case-insensitively; names compare byte for byte.
#pragma once

#include "zavel-parser/src/facts/records.hpp"
#include "zavel-parser/src/facts/scan.hpp"
#include "zavel-parser/src/lex.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace zavel_parser::facts::css_modules {

// -- Deduplicated fact lists ---------------------------------------------------

/// The keys of the facts pushed to one list. Spans come first: they differ
/// far more often than names and compare faster.
template <class Kind>
using FactKeySet = std::set<std::tuple<uint32_t, uint32_t, Kind, std::string>>;
using CssModuleValueFactKeySet = FactKeySet<ParsedCssModuleValueFactKind>;
using CssModuleComposesFactKeySet = FactKeySet<ParsedCssModuleComposesFactKind>;

/// Appends `Fact{name, start, end, kind}` to `facts` unless `seen` holds its
/// key already, so the list keeps each distinct fact once, in first-seen
/// order. `Fact` is any record with exactly those four fields.
template <class Fact, class Kind>
void push_unique_fact(std::vector<Fact>& facts, FactKeySet<Kind>& seen, Kind kind, std::string name,
                      uint32_t start, uint32_t end) {
  if (!seen.emplace(start, end, kind, name).second) return;
  facts.push_back(Fact{.name = std::move(name), .start = start, .end = end, .kind = kind});
}

/// `push_unique_fact` for `@value` facts.
void push_css_module_value_fact(std::vector<ParsedCssModuleValueFact>& facts,
                                CssModuleValueFactKeySet& seen, ParsedCssModuleValueFactKind kind,
                                std::string name, uint32_t start, uint32_t end);

/// `push_unique_fact` for composes facts.
void push_css_module_composes_fact(std::vector<ParsedCssModuleComposesFact>& facts,
                                   CssModuleComposesFactKeySet& seen,
                                   ParsedCssModuleComposesFactKind kind, std::string name,
                                   uint32_t start, uint32_t end);

// -- Token scans shared with the ICSS collectors ---------------------------------

/// An `Ident` or a `CustomPropertyName`: the tokens that can name a value.
bool is_css_module_name_token(const lex::Token& token);

/// `text` without its leading and trailing `"` and `'` characters; a view
/// into `text`.
std::string_view trim_css_module_source_quotes(std::string_view text);

/// Where the value that starts at `start` ends: the index of the first
/// `Semicolon`, `LeftBrace`, `RightBrace`, `SassIndent`, `SassDedent` or
/// `SassOptionalSemicolon` outside parentheses and brackets, else the list
/// length. `start` itself when it is at or past the end of the list.
std::size_t css_module_value_statement_end(std::span<const lex::Token> tokens, std::size_t start);

/// Whether token `index` (inside the list) can name a `@value` definition: a
/// name token that is not called (its next significant token is no
/// `LeftParen`) and is not a common CSS keyword such as `none`, `solid` or
/// `red`.
bool css_module_value_reference_token_can_be_name(std::span<const lex::Token> tokens,
                                                  std::size_t index);

/// The distinct texts, in first-seen order, of the tokens of [first, end)
/// that pass `css_module_value_reference_token_can_be_name`, at any nesting
/// depth (so names inside `calc(...)` count).
std::vector<std::string>
collect_css_module_value_definition_edge_names(std::span<const lex::Token> tokens,
                                               std::size_t first, std::size_t end);

/// The colon of the declaration in [first, end): the first `Colon` outside
/// parentheses and brackets, when a property-like token (`Ident`,
/// `CustomPropertyName` or a Sass or Less variable) is the last significant
/// token before it and a significant token that opens no block, function or
/// bracket follows it before `end`. None otherwise.
std::optional<std::size_t> declaration_colon_index(std::span<const lex::Token> tokens,
                                                   std::size_t first, std::size_t end);

// -- @value ----------------------------------------------------------------------

/// Alias name to path, declared by `@value name: './path.css'`. Names compare
/// byte for byte; a later alias replaces an earlier one of the same name.
using CssModuleValuePathAliases = std::map<std::string, std::string, std::less<>>;

/// One path alias.
struct CssModuleValuePathAlias {
  std::string name;  // as written
  std::string path;  // quotes trimmed
  bool operator==(const CssModuleValuePathAlias&) const = default;
};

/// The source of a `@value` import with the range of the token naming it.
struct CssModuleValueImportSource {
  std::string text;
  uint32_t start = 0;
  uint32_t end = 0;
  bool operator==(const CssModuleValueImportSource&) const = default;
};

/// The alias the definition [first, end) with its colon at `colon` declares:
/// a name that is neither `as` nor `from` before the colon, and a quoted or
/// `url` path after it that starts with "/", "./" or "../" and ends with the
/// extension of a style sheet (".css", ".scss", ".sass", ".less", in any
/// letter case). None for any other definition.
std::optional<CssModuleValuePathAlias>
css_module_value_path_alias_from_tokens(std::span<const lex::Token> tokens, std::size_t first,
                                        std::size_t colon, std::size_t end);

/// Every path alias of the `@value` rules of `source`, in document order.
CssModuleValuePathAliases
collect_css_module_value_path_aliases_from_cst_nodes(std::string_view source,
                                                     const parse::ParseResult& result);

/// The source named by the first significant token of [first, end) (the
/// tokens after `from`): a quoted or `url` path with its quotes trimmed, or a
/// name that `aliases` maps to a path. None for anything else, an unknown
/// alias included.
std::optional<CssModuleValueImportSource>
css_module_value_import_edge_source(std::span<const lex::Token> tokens, std::size_t first,
                                    std::size_t end, const CssModuleValuePathAliases& aliases);

/// Pushes every name token of [first, end) other than `as` and `from` as a
/// `Definition` fact.
void collect_css_module_value_definition_facts(std::span<const lex::Token> tokens,
                                               std::size_t first, std::size_t end,
                                               std::vector<ParsedCssModuleValueFact>& facts,
                                               CssModuleValueFactKeySet& seen);

/// The `@value` names of the sheet: the names each `@value` rule defines or
/// imports (`Definition`), the remote names of `a as b` imports and the names
/// a definition's value uses outside parentheses (`Reference`), the import
/// sources (`ImportSource`), and then, when the sheet defines any name, the
/// uses of defined names in declaration values (`Reference`). Path aliases
/// yield no fact. Distinct facts, in the order found.
std::vector<ParsedCssModuleValueFact>
collect_css_module_value_facts_from_cst(std::string_view source, const parse::ParseResult& result);
std::vector<ParsedCssModuleValueFact>
collect_css_module_value_facts_from_cst(std::string_view source, const parse::ParseResult& result,
                                        const scan::TokenCensus& census);

/// One edge per name a `@value ... from source` rule imports, for rules whose
/// source is a path or a known path alias.
std::vector<ParsedCssModuleValueImportEdgeFact>
collect_css_module_value_import_edge_facts_from_cst(std::string_view source,
                                                    const parse::ParseResult& result);
std::vector<ParsedCssModuleValueImportEdgeFact> collect_css_module_value_import_edge_facts_from_cst(
    std::string_view source, const parse::ParseResult& result, const scan::TokenCensus& census);

/// One edge per name a `@value name: value` rule defines whose value uses
/// names (`collect_css_module_value_definition_edge_names`).
std::vector<ParsedCssModuleValueDefinitionEdgeFact>
collect_css_module_value_definition_edge_facts_from_cst(std::string_view source,
                                                        const parse::ParseResult& result);
std::vector<ParsedCssModuleValueDefinitionEdgeFact>
collect_css_module_value_definition_edge_facts_from_cst(std::string_view source,
                                                        const parse::ParseResult& result,
                                                        const scan::TokenCensus& census);

// -- composes --------------------------------------------------------------------

/// The parentheses of `global(...)` when token `index` is the identifier
/// `global` followed by a `(` whose matching `)` lies before `end`: the
/// indices of both. None otherwise.
std::optional<std::pair<std::size_t, std::size_t>>
css_module_global_composes_function_range(std::span<const lex::Token> tokens, std::size_t index,
                                          std::size_t end);

/// Pushes every composed class name of [first, end) as a `Target` fact:
/// each name token other than `from`, the names inside `global(...)`
/// included.
void collect_css_module_composes_targets(std::span<const lex::Token> tokens, std::size_t first,
                                         std::size_t end,
                                         std::vector<ParsedCssModuleComposesFact>& facts,
                                         CssModuleComposesFactKeySet& seen);

/// The composed class names (`Target`) and the sources after `from`
/// (`ImportSource`, quotes trimmed) of every `composes` declaration, whatever
/// rule holds it. Distinct facts, in the order found.
std::vector<ParsedCssModuleComposesFact>
collect_css_module_composes_facts_from_cst(std::string_view source,
                                           const parse::ParseResult& result);
std::vector<ParsedCssModuleComposesFact> collect_css_module_composes_facts_from_cst(
    std::string_view source, const parse::ParseResult& result, const scan::TokenCensus& census);

/// One edge per `composes` declaration with targets inside a rule that has
/// local class names: the owners are the subject class names of the rule
/// (nested selectors resolved against their parents), none inside a
/// `:global` block.
std::vector<ParsedCssModuleComposesEdgeFact>
collect_css_module_composes_edge_facts_from_cst(std::string_view source,
                                                const parse::ParseResult& result);
std::vector<ParsedCssModuleComposesEdgeFact> collect_css_module_composes_edge_facts_from_cst(
    std::string_view source, const parse::ParseResult& result, const scan::TokenCensus& census);

}  // namespace zavel_parser::facts::css_modules
