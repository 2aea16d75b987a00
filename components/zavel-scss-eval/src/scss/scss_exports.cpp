/*
 * Both public functions run the same collection pass over the source, facts first, then scopes,
 * then declarations, and keep only declarations in scope 0. One goes on to resolve a value for
 * each distinct public name through a variable index; the other reads just the default flag and
 * resolves nothing.
 */
#include "zavel-scss-eval/src/scss/scss_exports.hpp"

#include "zavel-parser/src/facts.hpp"
#include "zavel-scss-eval/src/scss/scss_variables.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/names.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scopes.hpp"

#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::scss_exports {
namespace {

struct ModuleVariables {
  std::vector<scopes::StaticStylesheetScope> scopes;
  std::vector<declarations::StaticStylesheetScopedVariableDeclaration> declarations;
};

// Scopes come before declarations because the declaration collector takes them as input. If either
// step yields nothing, the result is nullopt, which both callers turn into an empty container.
std::optional<ModuleVariables> module_variables(std::string_view source,
                                                zavel_syntax::StyleDialect dialect) {
  const auto facts = zavel_parser::parse::collect_style_facts(source, dialect);
  auto scopes = scopes::collect_static_stylesheet_scopes(source, dialect);
  if (!scopes) return std::nullopt;
  auto declarations = declarations::collect_static_scss_variable_declarations(
      source, dialect, facts.variables, *scopes);
  if (!declarations) return std::nullopt;
  return ModuleVariables{.scopes = std::move(*scopes), .declarations = std::move(*declarations)};
}

}  // namespace

std::map<std::string, std::string>
derive_static_scss_stylesheet_module_variable_exports(std::string_view source,
                                                      zavel_syntax::StyleDialect dialect) {
  std::map<std::string, std::string> exports;
  const auto module = module_variables(source, dialect);
  if (!module) return exports;
  const scss_visibility::StaticScssVariableIndex index(source, module->scopes,
                                                       module->declarations);
  // Every top-level statement has ended there, so the visible declaration
  // is the last effective one.
  constexpr std::size_t END = std::numeric_limits<std::size_t>::max();
  std::set<std::string> done;
  for (const auto& declaration : module->declarations) {
    if (declaration.scope != 0) continue;
    auto name = names::static_scss_public_module_variable_name(declaration.name);
    // The name is marked done before its value is resolved, so a later declaration of it is
    // skipped even when resolution fails. With `$a: 1; $a: 2`, the first declaration triggers the
    // single lookup, and END makes that lookup see the second. The insert copies the name, which
    // leaves it intact for the move below.
    if (!name || !done.insert(*name).second) continue;
    // A fresh set for each variable keeps one resolution's entries out of the next.
    scss_variables::StaticScssResolutionSet active;
    if (auto value = scss_variables::resolve_static_scss_variable_value_in_scope(
            index, declaration.name, 0, END, active)) {
      exports.insert_or_assign(std::move(*name), std::move(*value));
    }
  }
  return exports;
}

std::set<std::string> derive_static_scss_stylesheet_module_configurable_variable_names(
    std::string_view source, zavel_syntax::StyleDialect dialect) {
  std::set<std::string> names;
  const auto module = module_variables(source, dialect);
  if (!module) return names;
  for (const auto& declaration : module->declarations) {
    // One default declaration at top level is enough, even if the same name is also declared
    // without the flag; the set absorbs repeats.
    if (declaration.scope != 0 || !declaration.declaration.is_default) continue;
    if (auto name = names::static_scss_public_module_variable_name(declaration.name)) {
      names.insert(std::move(*name));
    }
  }
  return names;
}

}  // namespace zavel_scss_eval::static_stylesheet::scss_exports
