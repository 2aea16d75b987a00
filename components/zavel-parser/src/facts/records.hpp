// The records of a fact set: one struct per fact family, `ParsedStyleFacts`
// holding a list of each, and the roster `FACT_LISTS` that names the lists.
// The collectors under `facts/` fill these records and the driver
// (`facts.hpp`) assembles them; readers name them as `zavel_parser::facts::*`,
// so they stay in that namespace.
//
// Invariant: records are plain values that own their texts; nothing here
// knows the tree, the tokens or the collectors.
#pragma once

#include "zavel-syntax/src/lib.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace zavel_parser::facts {

// -- Selectors ---------------------------------------------------------------

enum class ParsedSelectorFactKind : uint8_t { Class = 0, Id = 1, Placeholder = 2 };

/// A class, id or placeholder name a rule header declares, with the span of
/// the token that carries it.
struct ParsedSelectorFact {
  std::string name;
  uint32_t start = 0;
  uint32_t end = 0;
  ParsedSelectorFactKind kind = ParsedSelectorFactKind::Class;
  bool operator==(const ParsedSelectorFact&) const = default;
};

// -- Variables ---------------------------------------------------------------

enum class ParsedVariableFactKind : uint8_t {
  ScssDeclaration = 0,
  ScssReference = 1,
  LessDeclaration = 2,
  LessReference = 3,
  CustomDeclaration = 4,
  CustomReference = 5,
};

/// A variable or custom property, declared or referenced; `name` keeps its
/// sigil ("$x", "@x", "--x").
struct ParsedVariableFact {
  std::string name;
  uint32_t start = 0;
  uint32_t end = 0;
  ParsedVariableFactKind kind = ParsedVariableFactKind::ScssDeclaration;
  /// A custom property referenced as the first argument of a `var()` that
  /// has a fallback.
  bool has_fallback = false;
  /// The declared value of an SCSS variable.
  std::optional<std::string> value_text{};
  bool is_default = false;    // the declaration carries `!default`
  bool is_top_level = false;  // the declaration stands directly in the style sheet
  bool operator==(const ParsedVariableFact&) const = default;
};

// -- Sass symbols, includes, extends, placeholders and module edges ----------

enum class ParsedSassSymbolFactKind : uint8_t {
  VariableDeclaration = 0,
  VariableReference = 1,
  MixinDeclaration = 2,
  MixinInclude = 3,
  FunctionDeclaration = 4,
  FunctionCall = 5,
};

/// One parameter of a mixin or function signature.
struct ParsedSassCallableParameterFact {
  std::string name;  // without its leading `$`
  std::optional<std::string> default_value;
  bool variadic = false;  // written with a trailing `...`
  bool operator==(const ParsedSassCallableParameterFact&) const = default;
};

struct ParsedSassCallableSignatureFact {
  std::vector<ParsedSassCallableParameterFact> parameters;
  bool accepts_content = false;  // the mixin's body holds `@content`
  bool operator==(const ParsedSassCallableSignatureFact&) const = default;
};

/// A Sass variable, mixin or function, declared or used.
struct ParsedSassSymbolFact {
  std::string name;
  std::optional<std::string> namespace_name;  // `ns` of `ns.$x`, on references only
  std::string_view symbol_kind;               // "variable", "mixin" or "function"; static
  std::string_view role;  // "declaration", "reference", "include" or "call"; static
  uint32_t start = 0;
  uint32_t end = 0;
  ParsedSassSymbolFactKind kind = ParsedSassSymbolFactKind::VariableDeclaration;
  /// Mixin and function declarations of SCSS and Sass only.
  std::shared_ptr<const ParsedSassCallableSignatureFact> signature;
  bool is_top_level = false;
  bool operator==(const ParsedSassSymbolFact& other) const;
};

/// One `@include`.
struct ParsedSassIncludeFact {
  std::string name;            // the member name after `ns.`, when there is one
  std::string arguments_text;  // trimmed; empty when there are none
  std::optional<std::string> namespace_name;
  uint32_t start = 0;
  uint32_t end = 0;
  bool operator==(const ParsedSassIncludeFact&) const = default;
};

enum class ParsedExtendTargetKind : uint8_t { Class = 0, Placeholder = 1 };

/// The target of one `@extend`.
struct ParsedExtendTargetFact {
  std::string name;
  uint32_t start = 0;
  uint32_t end = 0;
  ParsedExtendTargetKind kind = ParsedExtendTargetKind::Class;
  bool is_optional = false;  // written with `!optional`
  bool operator==(const ParsedExtendTargetFact&) const = default;
};

/// A placeholder selector (`%name`) that a style rule defines.
struct ParsedSassPlaceholderDefinitionFact {
  std::string name;  // without its leading `%`
  uint32_t start = 0;
  uint32_t end = 0;
  bool is_top_level = false;
  bool operator==(const ParsedSassPlaceholderDefinitionFact&) const = default;
};

enum class ParsedSassModuleEdgeKind : uint8_t { Use = 0, Forward = 1, Import = 2 };

/// One module edge written with `@use`, `@forward` or `@import`.
struct ParsedSassModuleEdgeFact {
  std::string source;                                // quotes trimmed
  std::vector<std::string> visibility_filter_names;  // `@forward`: sorted, distinct, no `$`
  std::vector<std::string> visibility_filter_texts;  // `@forward`: the same as written
  std::optional<std::string> namespace_name;         // `@use` only
  std::optional<std::string> forward_prefix;         // `@forward` only
  std::optional<std::string_view> namespace_kind;    // "default", "alias", "wildcard", "invalid"
  std::optional<std::string_view> visibility_filter_kind;  // "show" or "hide"
  uint32_t start = 0;                                      // the source token
  uint32_t end = 0;
  bool has_modifiers = false;  // `@import` with media or supports after its source
  bool is_top_level = false;
  ParsedSassModuleEdgeKind kind = ParsedSassModuleEdgeKind::Use;
  bool operator==(const ParsedSassModuleEdgeFact&) const = default;
};

// -- Keyframes, animations and at-rules --------------------------------------

enum class ParsedAnimationFactKind : uint8_t { KeyframesDeclaration = 0, AnimationReference = 1 };

/// A keyframes name, declared or referenced by an animation declaration.
struct ParsedAnimationFact {
  std::string name;
  uint32_t start = 0;
  uint32_t end = 0;
  ParsedAnimationFactKind kind = ParsedAnimationFactKind::KeyframesDeclaration;
  bool operator==(const ParsedAnimationFact&) const = default;
};

/// One at-keyword; `kind` is the at-rule's node kind when the tables know it.
struct ParsedAtRuleFact {
  std::string name;
  uint32_t start = 0;
  uint32_t end = 0;
  std::optional<zavel_syntax::SyntaxKind> kind;
  bool operator==(const ParsedAtRuleFact&) const = default;
};

// -- CSS Modules -------------------------------------------------------------

enum class ParsedCssModuleValueFactKind : uint8_t {
  Definition = 0,
  Reference = 1,
  ImportSource = 2
};

/// One `@value` name occurrence.
struct ParsedCssModuleValueFact {
  std::string name;
  uint32_t start = 0;
  uint32_t end = 0;
  ParsedCssModuleValueFactKind kind = ParsedCssModuleValueFactKind::Definition;
  bool operator==(const ParsedCssModuleValueFact&) const = default;
};

/// One name imported by `@value ... from`.
struct ParsedCssModuleValueImportEdgeFact {
  std::string imported_name;
  std::string local_name;
  std::string import_source;
  uint32_t local_start = 0;
  uint32_t local_end = 0;
  uint32_t imported_start = 0;
  uint32_t imported_end = 0;
  uint32_t binding_start = 0;  // always the imported name's range
  uint32_t binding_end = 0;
  bool operator==(const ParsedCssModuleValueImportEdgeFact&) const = default;
};

/// One name defined by `@value name: value`, with the names its value uses.
struct ParsedCssModuleValueDefinitionEdgeFact {
  std::string definition_name;
  std::vector<std::string> reference_names;  // distinct, first-seen order
  uint32_t start = 0;
  uint32_t end = 0;
  bool operator==(const ParsedCssModuleValueDefinitionEdgeFact&) const = default;
};

enum class ParsedCssModuleComposesFactKind : uint8_t { Target = 0, ImportSource = 1 };

/// One composes occurrence: a composed class name or a source after `from`.
struct ParsedCssModuleComposesFact {
  std::string name;
  uint32_t start = 0;
  uint32_t end = 0;
  ParsedCssModuleComposesFactKind kind = ParsedCssModuleComposesFactKind::Target;
  bool operator==(const ParsedCssModuleComposesFact&) const = default;
};

enum class ParsedCssModuleComposesEdgeKind : uint8_t { Local = 0, Global = 1, External = 2 };

/// One `composes` declaration.
struct ParsedCssModuleComposesEdgeFact {
  std::vector<std::string> owner_names;      // ascending byte order, distinct
  std::vector<std::string> target_names;     // first-seen order, distinct
  std::optional<std::string> import_source;  // quotes trimmed
  uint32_t start = 0;
  uint32_t end = 0;
  ParsedCssModuleComposesEdgeKind kind = ParsedCssModuleComposesEdgeKind::Local;
  bool operator==(const ParsedCssModuleComposesEdgeFact&) const = default;
};

// -- ICSS ----------------------------------------------------------------------

enum class ParsedIcssFactKind : uint8_t {
  ExportName = 0,
  ImportLocalName = 1,
  ImportRemoteName = 2,
  ImportSource = 3,
};

/// A name or source of an ICSS `:export` or `:import` block.
struct ParsedIcssFact {
  std::string name;
  uint32_t start = 0;
  uint32_t end = 0;
  ParsedIcssFactKind kind = ParsedIcssFactKind::ExportName;
  bool operator==(const ParsedIcssFact&) const = default;
};

/// One complete `:import` entry.
struct ParsedIcssImportEdgeFact {
  std::string local_name;
  std::string remote_name;
  std::string source;
  uint32_t start = 0;  // the local name token
  uint32_t end = 0;
  bool operator==(const ParsedIcssImportEdgeFact&) const = default;
};

/// One `:export` entry whose value refers to names.
struct ParsedIcssExportEdgeFact {
  std::string name;
  std::vector<std::string> references;  // distinct, first-seen order
  uint32_t start = 0;                   // from the name to the end of the value
  uint32_t end = 0;
  bool operator==(const ParsedIcssExportEdgeFact&) const = default;
};

// -- The fact set ----------------------------------------------------------------

/// The number of fact lists of a fact set; `FACT_LISTS` below is checked
/// against it.
inline constexpr std::size_t FACT_LIST_COUNT = 17;

/// Every fact list of one source, in the fixed order of the set.
struct ParsedStyleFacts {
  std::vector<ParsedSelectorFact> selectors;
  std::vector<ParsedVariableFact> variables;
  std::vector<ParsedSassSymbolFact> sass_symbols;
  std::vector<ParsedSassIncludeFact> sass_includes;
  std::vector<ParsedSassModuleEdgeFact> sass_module_edges;
  std::vector<ParsedSassPlaceholderDefinitionFact> sass_placeholder_definitions;
  std::vector<ParsedExtendTargetFact> extend_targets;
  std::vector<ParsedAnimationFact> animations;
  std::vector<ParsedCssModuleValueFact> css_module_values;
  std::vector<ParsedCssModuleValueImportEdgeFact> css_module_value_import_edges;
  std::vector<ParsedCssModuleValueDefinitionEdgeFact> css_module_value_definition_edges;
  std::vector<ParsedCssModuleComposesFact> css_module_composes;
  std::vector<ParsedCssModuleComposesEdgeFact> css_module_composes_edges;
  std::vector<ParsedIcssFact> icss;
  std::vector<ParsedIcssImportEdgeFact> icss_import_edges;
  std::vector<ParsedIcssExportEdgeFact> icss_export_edges;
  std::vector<ParsedAtRuleFact> at_rules;
  std::string_view product = "zavel-parser.style-facts";
  /// The lengths of the lists, in roster order, taken when the set was built.
  std::array<std::size_t, FACT_LIST_COUNT> fact_counts{};
  /// The lexer and parser diagnostics of the parse together.
  std::size_t parse_error_count = 0;
  zavel_syntax::StyleDialect dialect = zavel_syntax::StyleDialect::Css;
  bool operator==(const ParsedStyleFacts&) const = default;
};

/// One entry of the fact roster: a list of `ParsedStyleFacts` and its name.
template <class Fact> struct FactList {
  std::string_view name;  // the member's name
  std::vector<Fact> ParsedStyleFacts::*member = nullptr;
};

/// A roster entry, its fact type taken from the member.
template <class Fact>
constexpr FactList<Fact> fact_list(std::string_view name,
                                   std::vector<Fact> ParsedStyleFacts::*member) {
  return {name, member};
}

/// The fact roster: every list of a fact set, in the fixed order of the set,
/// which is also the order of `fact_counts`. Counts, checks and tests go
/// through it: a new list is a member of `ParsedStyleFacts`, a call in the
/// fact driver and one entry here (the compiler holds `FACT_LIST_COUNT` to it).
inline constexpr std::tuple FACT_LISTS{
    fact_list("selectors", &ParsedStyleFacts::selectors),
    fact_list("variables", &ParsedStyleFacts::variables),
    fact_list("sass_symbols", &ParsedStyleFacts::sass_symbols),
    fact_list("sass_includes", &ParsedStyleFacts::sass_includes),
    fact_list("sass_module_edges", &ParsedStyleFacts::sass_module_edges),
    fact_list("sass_placeholder_definitions", &ParsedStyleFacts::sass_placeholder_definitions),
    fact_list("extend_targets", &ParsedStyleFacts::extend_targets),
    fact_list("animations", &ParsedStyleFacts::animations),
    fact_list("css_module_values", &ParsedStyleFacts::css_module_values),
    fact_list("css_module_value_import_edges", &ParsedStyleFacts::css_module_value_import_edges),
    fact_list("css_module_value_definition_edges",
              &ParsedStyleFacts::css_module_value_definition_edges),
    fact_list("css_module_composes", &ParsedStyleFacts::css_module_composes),
    fact_list("css_module_composes_edges", &ParsedStyleFacts::css_module_composes_edges),
    fact_list("icss", &ParsedStyleFacts::icss),
    fact_list("icss_import_edges", &ParsedStyleFacts::icss_import_edges),
    fact_list("icss_export_edges", &ParsedStyleFacts::icss_export_edges),
    fact_list("at_rules", &ParsedStyleFacts::at_rules),
};
static_assert(std::tuple_size_v<decltype(FACT_LISTS)> == FACT_LIST_COUNT,
              "every list of ParsedStyleFacts has one roster entry");

/// Calls `visit(index, name, list)` for every list of `facts` in roster
/// order; `Facts` is `ParsedStyleFacts`, const or not, and `list` follows it.
template <class Facts, class Visit> constexpr void for_each_fact_list(Facts& facts, Visit&& visit) {
  std::apply(
      [&](const auto&... entries) {
        std::size_t index = 0;
        (visit(index++, entries.name, facts.*(entries.member)), ...);
      },
      FACT_LISTS);
}

/// The length of every list of `facts`, in roster order.
std::array<std::size_t, FACT_LIST_COUNT> fact_list_lengths(const ParsedStyleFacts& facts);

}  // namespace zavel_parser::facts
