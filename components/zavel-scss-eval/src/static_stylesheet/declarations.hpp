// Variable declarations of a whole stylesheet: their values, flags,
// statement spans and scopes. SCSS and the indented syntax keep every
// declaration (which one a reference sees is decided later); Less keeps one
// per name and scope, the last, with the spans of all its statements. Less
// property declarations, which "$property" references read, are collected
// too.
//
// Invariants: a collector answers the whole list or none. None means the
// stylesheet has a declaration whose statement cannot be cut out cleanly,
// and the caller leaves the stylesheet as written. Offsets are bytes of the
// source. Pure functions, any thread.
#pragma once

#include "zavel-parser/src/facts/records.hpp"
#include "zavel-parser/src/lex.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scopes.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::safety {
class LessDynamicValues;
}

namespace zavel_scss_eval::static_stylesheet::declarations {

/// A half-open byte range of the source.
struct StaticStylesheetByteRange {
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const StaticStylesheetByteRange&) const = default;
};

/// One declaration statement.
struct StaticStylesheetVariableDeclaration {
  std::string value;  // trimmed, flags removed
  /// The statements it occupies: one, or one per statement of a merged Less
  /// variable.
  std::vector<StaticStylesheetByteRange> ranges;
  std::size_t start = 0;  // the variable token
  std::size_t end = 0;    // just after the ";" (or the line feed of the indented syntax)
  bool is_default = false;
  bool is_global = false;
  bool operator==(const StaticStylesheetVariableDeclaration&) const = default;
};

/// An SCSS or Sass declaration in its scope.
struct StaticStylesheetScopedVariableDeclaration {
  std::string name;  // as written, "$" included
  StaticStylesheetVariableDeclaration declaration;
  std::vector<StaticStylesheetByteRange> ranges;
  std::size_t scope = 0;
  bool operator==(const StaticStylesheetScopedVariableDeclaration&) const = default;
};

/// Less variables by (scope index, name with "@"), ordered by scope then
/// name bytes.
using StaticLessVariableDeclarationMap =
    std::map<std::pair<std::size_t, std::string>, StaticStylesheetVariableDeclaration>;

/// Less properties by (scope index, "$" and the property name): their value.
using StaticLessPropertyDeclarationMap = std::map<std::pair<std::size_t, std::string>, std::string>;

/// Half-open byte ranges, merged and sorted once so that asking whether a
/// position lies in any of them is a binary search, not a scan of every
/// range per reference. Immutable after construction.
class StaticStylesheetByteRangeSet {
public:
  StaticStylesheetByteRangeSet() = default;
  explicit StaticStylesheetByteRangeSet(std::vector<StaticStylesheetByteRange> ranges);
  /// The statement ranges of every declaration of `map`.
  static StaticStylesheetByteRangeSet
  of_less_declarations(const StaticLessVariableDeclarationMap& map);
  /// This set joined with `other`.
  StaticStylesheetByteRangeSet joined(const StaticStylesheetByteRangeSet& other) const;
  bool contains(std::size_t position) const;

private:
  std::vector<StaticStylesheetByteRange> ranges_;  // disjoint, by start
};

/// Whether `position` lies in one of `ranges` (start inclusive, end
/// exclusive): a scan, for the few ranges of one declaration or call.
bool static_stylesheet_position_is_inside_any(std::span<const StaticStylesheetByteRange> ranges,
                                              std::size_t position);

/// The declaration whose variable starts at `start`, its value after the
/// first ":" at or after `search_from`. In the indented syntax the value
/// ends where the parser ends it, at the end of its statement in `tokens`
/// (those of `source`): a line ending in its ":" goes on in the next; none
/// when a ";", "}" or an unopened bracket ends it, or a line break follows
/// its first token (sass goes on after fewer tokens than the tokenizer).
/// Elsewhere it ends at the first ";" outside quoted strings, "()" and "[]",
/// so `url("a;b")` stays whole; none when no such ";" follows, or a string
/// or bracket is left open or closes unopened before it. Unless
/// `plain_value`, trailing "!default" and "!global" set their flags when
/// white space precedes them and something else is left. The statement
/// range of an indented declaration is its whole lines, indentation and
/// final line break included, when only blanks precede it on its first.
std::optional<StaticStylesheetVariableDeclaration> extract_static_stylesheet_variable_declaration(
    std::string_view source, std::span<const zavel_parser::lex::Token> tokens, std::size_t start,
    std::size_t search_from, zavel_syntax::StyleDialect dialect, bool plain_value);

/// The same for one declaration alone, the tokens of an indented `source`
/// read here.
std::optional<StaticStylesheetVariableDeclaration> extract_static_stylesheet_variable_declaration(
    std::string_view source, std::size_t start, std::size_t search_from,
    zavel_syntax::StyleDialect dialect, bool plain_value);

/// The ranges of the blocks opened by the at-rule `keyword` ("@function",
/// "@mixin"), each from its keyword to the end of its closing token; a block
/// inside a recorded one is not recorded again.
std::vector<StaticStylesheetByteRange> collect_static_scss_block_at_rule_ranges(
    std::string_view source, zavel_syntax::StyleDialect dialect, std::string_view keyword);

/// The SCSS or Sass declarations of `source` (its variable facts and scope
/// list given), sorted by start. Parameters and the locals of functions and
/// mixins, named-argument labels and module configurations are left out; a
/// "!global" declaration belongs to the root. None when a declaration lies
/// in no scope, cannot be extracted, or its statement is not safe to remove.
std::optional<std::vector<StaticStylesheetScopedVariableDeclaration>>
collect_static_scss_variable_declarations(
    std::string_view source, zavel_syntax::StyleDialect dialect,
    std::span<const zavel_parser::facts::ParsedVariableFact> facts,
    std::span<const scopes::StaticStylesheetScope> scopes);

/// The Less variable declarations of `source` outside `excluded` ranges:
/// one entry per name and scope, the last statement's value, the ranges of
/// all its statements. Flags stay in the value. None when a declaration lies
/// in no scope, cannot be extracted, or its value is not safe to remove
/// (`less` answers for escaped strings).
std::optional<StaticLessVariableDeclarationMap> collect_static_less_variable_declarations(
    std::string_view source, std::span<const zavel_parser::facts::ParsedVariableFact> facts,
    std::span<const scopes::StaticStylesheetScope> scopes,
    std::span<const StaticStylesheetByteRange> excluded, const safety::LessDynamicValues& less);

/// Whether `position` lies in a statement of some declaration of `map`.
bool static_stylesheet_position_is_inside_scoped_declaration(
    const StaticLessVariableDeclarationMap& map, std::size_t position);

/// The Less property declarations among `tokens` (of `source`): a name
/// right after ";", "{" or an indent (or first, when `body_start`) and
/// followed by ":"; the later of two in one scope wins. A name whose
/// "value" holds "{" outside strings starts a nested rule (`a:hover {`),
/// not a declaration; a value with "!" (`red !important`) is kept as
/// written, which no property reference can splice. None when a value holds
/// ";" or "}" outside strings, a ")" or "]" closes nothing, a value never
/// ends, or a name lies in no scope.
std::optional<StaticLessPropertyDeclarationMap>
collect_static_less_property_declarations_with_body_start(
    std::string_view source, std::span<const zavel_parser::lex::Token> tokens,
    std::span<const scopes::StaticStylesheetScope> scopes, bool body_start);

}  // namespace zavel_scss_eval::static_stylesheet::declarations
