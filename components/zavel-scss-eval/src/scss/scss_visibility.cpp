/*
 * Finds the declaration in force for a variable at a byte position by walking from a scope up
 * through its parents, keeping three outcomes apart: found, none, and undecided. The index is
 * built first, over lists it only borrows, grouping declarations by canonical name and marking the
 * blocks of control rules. A lookup scans one name's declarations in list order, scope by scope,
 * and asks the enclosing scopes when a "!default" assignment depends on them. The public lookups
 * turn undecided into a null pointer, and a separate test tells whether a closed nested block may
 * have reassigned the variable found.
 */
#include "zavel-scss-eval/src/scss/scss_visibility.hpp"

#include "zavel-scss-eval/src/static_stylesheet/names.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace zavel_scss_eval::static_stylesheet::scss_visibility {
namespace {

// Whether the block whose content starts at `start` is opened by a control
// rule: its header, from the previous statement end up to the "{" (or the
// line before an indented block), begins with one.
bool opens_control_flow(std::string_view source, std::size_t start) {
  static constexpr std::array<std::string_view, 5> RULES = {"@if", "@else", "@each", "@for",
                                                            "@while"};
  std::size_t end = std::min(start, source.size());
  // Line breaks are skipped here although they end the header scan below: an indented block has no
  // "{", so this is how the scan gets back to its header line.
  while (end > 0 && (source[end - 1] == ' ' || source[end - 1] == '\t' || source[end - 1] == '\n' ||
                     source[end - 1] == '\r')) {
    --end;
  }
  // The brace has to go before the backward scan, which would otherwise stop on it at once and
  // leave an empty header.
  if (end > 0 && source[end - 1] == '{') --end;
  std::size_t begin = end;
  while (begin > 0 && source[begin - 1] != ';' && source[begin - 1] != '{' &&
         source[begin - 1] != '}' && source[begin - 1] != '\n') {
    --begin;
  }
  while (begin < end && (source[begin] == ' ' || source[begin] == '\t')) ++begin;
  const std::string_view header = source.substr(begin, end - begin);
  return std::ranges::any_of(RULES, [header](std::string_view rule) {
    if (header.size() < rule.size()) return false;
    for (std::size_t at = 0; at < rule.size(); ++at) {
      if (std::tolower(static_cast<unsigned char>(header[at])) != rule[at]) return false;
    }
    // The byte after the rule name must end the word, so "@forward" is not taken for "@for"; equal
    // sizes cover "@else{", whose header is just "@else".
    return header.size() == rule.size() || header[rule.size()] == ' ' ||
           header[rule.size()] == '\t' || header[rule.size()] == '(' || header[rule.size()] == '{';
  });
}

// An index outside the list has no parent, which ends every upward walk instead of reading past
// the scopes.
std::optional<std::size_t> parent_of(const StaticScssVariableIndex& index, std::size_t scope) {
  if (scope >= index.scopes().size()) return std::nullopt;
  return index.scopes()[scope].parent;
}

enum class DefaultYield : uint8_t { Yes, No, Unknown };

// Whether a "!default" assignment sets a variable that holds
// `declaration`'s value: sass assigns one to a null variable too, and a
// value that is computed may be null.
DefaultYield yields_to_default(const StaticStylesheetScopedVariableDeclaration* declaration) {
  if (declaration == nullptr || declaration->declaration.value == "null") return DefaultYield::Yes;
  // "10px" answers No, while "$b" and "f(1)" answer Unknown, since either may turn out to be null.
  if (declaration->declaration.value.find_first_of("$(") != std::string::npos) {
    return DefaultYield::Unknown;
  }
  return DefaultYield::No;
}

// The declaration in force in `scope` and, when `enclosing`, the scopes
// around it; none when a "!default" one may or may not apply.
std::optional<const StaticStylesheetScopedVariableDeclaration*>
find_decided_declaration(const StaticScssVariableIndex& index, std::string_view canonical,
                         std::size_t scope, std::size_t position, bool enclosing);

// The choice among the declarations of `scope` alone: the last plain one,
// or a "!default" one met while nothing but null is chosen and the name is
// undefined or null around the scope where it stands; none when that
// cannot be told.
std::optional<const StaticStylesheetScopedVariableDeclaration*>
choose_in_scope(const StaticScssVariableIndex& index, std::string_view canonical, std::size_t scope,
                std::size_t position) {
  const StaticStylesheetScopedVariableDeclaration* choice = nullptr;
  for (const std::size_t at : index.declarations_named(canonical)) {
    const StaticStylesheetScopedVariableDeclaration& candidate = index.declarations()[at];
    // Comparing the end with `position` keeps a declaration invisible inside its own value. Taking
    // the last match as the latest relies on the list being sorted by start.
    if (candidate.scope != scope || candidate.declaration.end > position) continue;
    if (!candidate.declaration.is_default) {
      choice = &candidate;
      continue;
    }
    DefaultYield yield = yields_to_default(choice);
    const std::optional<std::size_t> parent = parent_of(index, scope);
    // Only a scope with no choice yet asks its surroundings, and it asks as of the candidate's
    // start, so later outer declarations do not count. In `$a: 1; .b { $a: 2 !default; }` the
    // outer "1" gives No, the choice stays null and the caller goes on to the parent, finding 1.
    // The recursion moves to a parent each time.
    if (yield == DefaultYield::Yes && choice == nullptr && parent) {
      const auto outer =
          find_decided_declaration(index, canonical, *parent, candidate.declaration.start, true);
      yield = outer ? yields_to_default(*outer) : DefaultYield::Unknown;
    }
    if (yield == DefaultYield::Unknown) return std::nullopt;
    if (yield == DefaultYield::Yes) choice = &candidate;
  }
  return choice;
}

std::optional<const StaticStylesheetScopedVariableDeclaration*>
find_decided_declaration(const StaticScssVariableIndex& index, std::string_view canonical,
                         std::size_t scope, std::size_t position, bool enclosing) {
  std::optional<std::size_t> at = scope;
  while (at) {
    const auto choice = choose_in_scope(index, canonical, *at, position);
    // An empty optional (undecided) and a real declaration both end the walk; only an engaged null
    // pointer means this scope has none and the parent may be tried. The `return nullptr` lines
    // below likewise give an engaged optional, not an empty one.
    if (!choice || *choice != nullptr) return choice;
    if (!enclosing) return nullptr;
    at = parent_of(index, *at);
  }
  return nullptr;
}

// As `find_decided_declaration`, none read as no declaration: the variable
// stays unresolved.
const StaticStylesheetScopedVariableDeclaration*
find_declaration(const StaticScssVariableIndex& index, std::string_view canonical,
                 std::size_t scope, std::size_t position, bool enclosing) {
  return find_decided_declaration(index, canonical, scope, position, enclosing).value_or(nullptr);
}

}  // namespace

StaticScssVariableIndex::StaticScssVariableIndex(
    std::string_view source, std::span<const StaticStylesheetScope> scopes,
    std::span<const StaticStylesheetScopedVariableDeclaration> declarations)
    : scopes_(scopes), declarations_(declarations),
      sees_every_declaration_(static_scss_source_sees_every_declaration(source)),
      value_memos_(declarations.size()),
      resolved_budget_(output_budget::evaluation_output_budget(source.size())) {
  // Positions are appended in list order, which `choose_in_scope` needs to let a later declaration
  // win.
  for (std::size_t at = 0; at < declarations.size(); ++at) {
    by_name_[names::canonical_static_scss_variable_name(declarations[at].name)].push_back(at);
  }
  control_flow_.reserve(scopes.size());
  for (const StaticStylesheetScope& scope : scopes) {
    control_flow_.push_back(scope.parent && opens_control_flow(source, scope.start));
  }
}

std::span<const std::size_t>
StaticScssVariableIndex::declarations_named(std::string_view canonical_name) const {
  // An unknown name gives an empty span, so callers loop zero times. The span points into the
  // index and must not outlive it.
  const auto found = by_name_.find(std::string(canonical_name));
  if (found == by_name_.end()) return {};
  return found->second;
}

bool static_scss_source_sees_every_declaration(std::string_view source) {
  static constexpr std::array<std::string_view, 3> LOADERS = {"@use", "@forward", "@import"};
  // This is a plain substring search, so "@import" inside a comment also answers false; that only
  // makes undeclared names count as perhaps loaded.
  std::string folded(source);
  std::ranges::transform(folded, folded.begin(),
                         [](unsigned char byte) { return static_cast<char>(std::tolower(byte)); });
  return std::ranges::none_of(LOADERS, [&folded](std::string_view loader) {
    return folded.find(loader) != std::string::npos;
  });
}

bool static_scss_variable_changes_in_nested_block(
    const StaticScssVariableIndex& index,
    const StaticStylesheetScopedVariableDeclaration& declaration, std::size_t scope,
    std::size_t position) {
  const std::size_t home = declaration.scope;
  // A scope counts as descending from itself, so the last test below also skips assignments made
  // in the very scope that asks.
  const auto descends = [&index](std::size_t from, std::size_t to) {
    std::optional<std::size_t> at = from;
    while (at && *at != to) at = parent_of(index, *at);
    return at.has_value();
  };
  for (const std::size_t at :
       index.declarations_named(names::canonical_static_scss_variable_name(declaration.name))) {
    const StaticStylesheetScopedVariableDeclaration& other = index.declarations()[at];
    // What remains are assignments that start after the declaration, end by `position`, and stand
    // in a block nested in its home scope that does not enclose the asking scope.
    if (other.declaration.start <= declaration.declaration.start ||
        other.declaration.end > position || other.scope == home || !descends(other.scope, home) ||
        descends(scope, other.scope)) {
      continue;
    }
    if (home != 0) return true;
    // A global one is changed only from control flow reaching up to the root.
    bool all_control_flow = true;
    // With `$a: 1; @if $x { $a: 2; }` the walk meets only the "@if" block, so the global may have
    // changed. With `.c { @if $x { $a: 2; } }` the ".c" block breaks the chain and the global
    // keeps its value.
    for (std::optional<std::size_t> up = other.scope; up && *up != 0; up = parent_of(index, *up)) {
      all_control_flow = all_control_flow && index.is_control_flow_scope(*up);
    }
    if (all_control_flow) return true;
  }
  return false;
}

// Null stands both for no visible declaration and for one that cannot be decided; callers cannot
// tell them apart.
const StaticStylesheetScopedVariableDeclaration*
find_static_scss_variable_declaration(const StaticScssVariableIndex& index, std::string_view name,
                                      std::size_t scope, std::size_t position) {
  return find_declaration(index, names::canonical_static_scss_variable_name(name), scope, position,
                          true);
}

const StaticStylesheetScopedVariableDeclaration*
find_static_scss_variable_declaration_in_scope(const StaticScssVariableIndex& index,
                                               std::string_view name, std::size_t scope,
                                               std::size_t position) {
  return find_declaration(index, names::canonical_static_scss_variable_name(name), scope, position,
                          false);
}

}  // namespace zavel_scss_eval::static_stylesheet::scss_visibility
