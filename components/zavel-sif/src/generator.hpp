// The interface exports of a style module read from its text alone: what
// it offers the modules that import it. An SCSS or indented Sass module
// gives the Sass exports block; a Less module its top-level variables,
// mixins (with their parameters, and whether a guard limits them) and
// detached rulesets (with the names their bodies define), read by a light
// statement scanner rather than the parser.
//
// Invariants: nothing fails and nothing is guessed about what a statement
// is: a statement that fits no export shape exports nothing. Unbalanced
// quotes or braces extend a statement to the end of the text. Every list is
// sorted by name (stably, so equal names keep their order). The scan is
// linear in the text. Pure functions, any thread.
#pragma once

#include "zavel-sif/src/exports.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_sif::generator {

using exports::ZavelSifExportsV1;
using exports::ZavelSifParameterV1;

/// A top-level Less variable.
struct ZavelLifLessVariableExportV1 {
  std::string name{};  // with its "@"
  std::optional<std::string> value_repr{};
  bool operator==(const ZavelLifLessVariableExportV1&) const = default;
};

/// A top-level Less mixin (or a class or id ruleset, which Less can call).
struct ZavelLifLessMixinExportV1 {
  std::string name{};  // with its "." or "#"
  std::vector<ZavelSifParameterV1> parameters{};
  bool guarded = false;
  bool operator==(const ZavelLifLessMixinExportV1&) const = default;
};

/// A top-level Less detached ruleset.
struct ZavelLifLessDetachedRulesetExportV1 {
  std::string name{};                       // with its "@"
  std::vector<std::string> member_names{};  // sorted, each once
  bool operator==(const ZavelLifLessDetachedRulesetExportV1&) const = default;
};

/// The interface exports of one module: the Sass block, then the Less lists.
struct ZavelLifExportsV1 {
  ZavelSifExportsV1 sass{};
  std::vector<ZavelLifLessVariableExportV1> less_variables{};
  std::vector<ZavelLifLessMixinExportV1> less_mixins{};
  std::vector<ZavelLifLessDetachedRulesetExportV1> less_detached_rulesets{};
  bool operator==(const ZavelLifExportsV1&) const = default;
};

/// Keys "name", "valueRepr".
void write_json(json_writer::JsonSink& sink, const ZavelLifLessVariableExportV1& variable);
/// Keys "name", "parameters", "guarded".
void write_json(json_writer::JsonSink& sink, const ZavelLifLessMixinExportV1& mixin);
/// Keys "name", "memberNames".
void write_json(json_writer::JsonSink& sink, const ZavelLifLessDetachedRulesetExportV1& ruleset);
/// One object: the five keys of the Sass block in place, then
/// "lessVariables", "lessMixins", "lessDetachedRulesets"; every key always.
void write_json(json_writer::JsonSink& sink, const ZavelLifExportsV1& exports);

/// Where the exports of the Sass dialects come from: the style facts of a
/// module read by the interface-summary generator. Immutable; any thread.
class StaticSassExportsSource {
public:
  virtual ~StaticSassExportsSource() = default;
  /// The exports block of `source` read in `dialect` (SCSS or indented
  /// Sass).
  virtual ZavelSifExportsV1
  parse_static_sass_exports_from_facts_v1(std::string_view source,
                                          zavel_syntax::StyleDialect dialect) const = 0;
};

/// One top-level statement of a Less text and, for a detached ruleset, the
/// statements of its body.
struct StaticLessStatementScan {
  std::string text;
  std::vector<std::string> members;
  bool operator==(const StaticLessStatementScan&) const = default;
};

/// `text` cut into statements, each trimmed, empty ones dropped: a ";"
/// outside quotes, braces and parentheses ends one (so `.m(@a: 1; @b: 2)`
/// stays whole), as does a "}" that closes the outermost brace (or closes
/// none). Block comments, and line comments that begin a statement, belong
/// to no statement.
std::vector<std::string> split_static_less_statements(std::string_view text);

/// The top-level statements of `source`, the bodies of detached rulesets
/// split one level deep.
std::vector<StaticLessStatementScan> scan_static_less_statements(std::string_view source);

/// The byte offset of the first ":" outside quotes, "()" and "[]".
std::optional<std::size_t> top_level_character_index(std::string_view text);

/// The name and trimmed body of a statement `@name: { body }` (trailing ";"
/// ignored); nothing for any other statement.
std::optional<std::pair<std::string, std::string>>
static_less_detached_ruleset_parts(std::string_view statement);

/// The Less exports of `source`; the Sass lists stay empty.
ZavelLifExportsV1 parse_static_less_lif_exports_v1(std::string_view source);

/// The exports of a module in any dialect: none for CSS, the Sass block of
/// `sass` for SCSS and indented Sass, the Less lists for Less. `location`
/// names the module for the caller and is not read.
ZavelLifExportsV1 generate_static_zavel_lif_exports_v1(std::string_view location,
                                                       std::string_view source,
                                                       zavel_syntax::StyleDialect dialect,
                                                       const StaticSassExportsSource& sass);

}  // namespace zavel_sif::generator
