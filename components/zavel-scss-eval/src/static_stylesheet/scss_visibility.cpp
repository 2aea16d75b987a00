#include "zavel-scss-eval/src/static_stylesheet/scss_visibility.hpp"

#include "zavel-scss-eval/src/static_stylesheet/names.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace zavel_scss_eval::static_stylesheet::scss_visibility {
namespace {

const StaticStylesheetScopedVariableDeclaration*
find_declaration(const StaticScssVariableIndex&, std::string_view canonical, std::size_t scope,
                 std::size_t position, bool enclosing);

std::optional<std::size_t> parent_of(const StaticScssVariableIndex& index, std::size_t scope) {
  if (scope >= index.scopes().size()) return std::nullopt;
  return index.scopes()[scope].parent;
}

// The choice among the declarations of `scope` alone: the last plain one,
// or a "!default" one met while nothing is chosen and the name is undefined
// around the scope where it stands.
const StaticStylesheetScopedVariableDeclaration*
choose_in_scope(const StaticScssVariableIndex& index, std::string_view canonical, std::size_t scope,
                std::size_t position) {
  const StaticStylesheetScopedVariableDeclaration* choice = nullptr;
  for (const std::size_t at : index.declarations_named(canonical)) {
    const StaticStylesheetScopedVariableDeclaration& candidate = index.declarations()[at];
    if (candidate.scope != scope || candidate.declaration.end > position) continue;
    if (!candidate.declaration.is_default) {
      choice = &candidate;
      continue;
    }
    if (choice != nullptr) continue;
    const std::optional<std::size_t> parent = parent_of(index, scope);
    if (!parent ||
        find_declaration(index, canonical, *parent, candidate.declaration.start, true) == nullptr) {
      choice = &candidate;
    }
  }
  return choice;
}

const StaticStylesheetScopedVariableDeclaration*
find_declaration(const StaticScssVariableIndex& index, std::string_view canonical,
                 std::size_t scope, std::size_t position, bool enclosing) {
  std::optional<std::size_t> at = scope;
  while (at) {
    if (const auto* choice = choose_in_scope(index, canonical, *at, position)) return choice;
    if (!enclosing) return nullptr;
    at = parent_of(index, *at);
  }
  return nullptr;
}

}  // namespace

StaticScssVariableIndex::StaticScssVariableIndex(
    std::span<const StaticStylesheetScope> scopes,
    std::span<const StaticStylesheetScopedVariableDeclaration> declarations,
    bool sees_every_declaration)
    : scopes_(scopes), declarations_(declarations),
      sees_every_declaration_(sees_every_declaration) {
  for (std::size_t at = 0; at < declarations.size(); ++at) {
    by_name_[names::canonical_static_scss_variable_name(declarations[at].name)].push_back(at);
  }
}

std::span<const std::size_t>
StaticScssVariableIndex::declarations_named(std::string_view canonical_name) const {
  const auto found = by_name_.find(std::string(canonical_name));
  if (found == by_name_.end()) return {};
  return found->second;
}

bool static_scss_source_sees_every_declaration(std::string_view source) {
  static constexpr std::array<std::string_view, 3> LOADERS = {"@use", "@forward", "@import"};
  std::string folded(source);
  std::ranges::transform(folded, folded.begin(),
                         [](unsigned char byte) { return static_cast<char>(std::tolower(byte)); });
  return std::ranges::none_of(LOADERS, [&folded](std::string_view loader) {
    return folded.find(loader) != std::string::npos;
  });
}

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
