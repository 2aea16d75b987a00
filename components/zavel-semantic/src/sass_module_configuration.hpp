// The configuration half of the Sass module graph: the `with` clauses of
// `@use` and `@forward`, which variables of a module can be configured at
// all, what a `@forward` hands on to its target, the text that names a
// configured module instance, and the rule that a module is configured once.
//
// A configuration maps variable-normalised names (no "$", "_" written "-")
// to trimmed value texts, in key order; the empty map is an unconfigured
// module.
//
// Invariant: a `with` clause is read all or nothing. Anything malformed makes
// it the empty map, so the rule behaves as unconfigured; nothing fails.
// Invariant: nothing recurses with the input. Brackets are counted with an
// explicit stack and the forward chains of configurable names are followed
// with one, cut where a chain returns to a module it is expanding.
// Invariant: pure apart from the path identity of the resolver and the
// caller's resolution context, which may ask the file system.
#pragma once

#include "zavel-semantic/src/sass_module_graph.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_semantic::sass_module_graph {

/// One entry of a `with` clause.
struct SassModuleVariableOverrideV0 {
  std::string value{};      // trimmed, without a trailing "!default"
  bool is_default = false;  // it ended in "!default" (only in a `@forward`)
  bool operator==(const SassModuleVariableOverrideV0&) const = default;
};

/// A parsed `with` clause by variable-normalised name.
using SassModuleVariableOverrides = std::map<std::string, SassModuleVariableOverrideV0>;

/// Values by variable-normalised name; empty for an unconfigured module.
using SassModuleConfiguration = std::map<std::string, std::string>;

/// Variable-normalised names a configuration may set.
using SassConfigurableNames = std::set<std::string>;

/// Source texts of the workspace by path.
using SassWorkspaceSources = std::map<std::string, std::string, std::less<>>;

/// The entries of `text`, a clause without its parentheses, split at commas
/// outside quotes and brackets (empty pieces skipped). Each entry is
/// `$name: value`, the name of ASCII letters, digits, "_" and "-", the value
/// non-empty and free of "!", "$", ";", "@", "{" and "}", but for a trailing
/// "!default" (any case) when `allow_default`. A later entry replaces an
/// earlier one of the same name. Empty when any entry is malformed.
SassModuleVariableOverrides parse_sass_variable_override_list(std::string_view text,
                                                              bool allow_default);

/// The text strictly inside the parentheses that follow the first `with`
/// (ASCII case-insensitive) of `rule`, a view into it; none without `with`,
/// without a "(" after it, without the ")" that closes it, or when the two
/// are adjacent.
std::optional<std::string_view> parse_sass_module_rule_override_content(std::string_view rule);

/// The configuration the `ordinal`-th `keyword` rule of `source` writes in
/// its `with` clause, "!default" not allowed; empty when there is none.
SassModuleConfiguration
derive_sass_module_rule_variable_overrides_at_ordinal(std::string_view source,
                                                      std::string_view keyword, uint64_t ordinal);

/// The `with` entries of the `ordinal`-th `@forward` of `source`, "!default"
/// allowed; empty when there are none.
SassModuleVariableOverrides
derive_sass_module_forward_variable_overrides_at_ordinal(std::string_view source, uint64_t ordinal);

/// The same entries with their values only.
SassModuleConfiguration
derive_sass_module_forward_variable_override_values_at_ordinal(std::string_view source,
                                                               uint64_t ordinal);

/// What the `ordinal`-th `@forward` of `source` hands to its target
/// (`derive_sass_forward_effective_variable_overrides` of its entries).
SassModuleConfiguration derive_sass_module_forward_effective_variable_overrides_at_ordinal(
    std::string_view source, uint64_t ordinal, const SassModuleConfiguration& incoming,
    const std::optional<std::string>& prefix, std::optional<std::string_view> visibility_kind,
    const std::vector<std::string>& visibility_names, const SassConfigurableNames& configurable);

/// "with:none" for an empty configuration; otherwise "with" and, per entry
/// in key order, "|", the name's byte length, ":", the name, "=", the
/// value's byte length, ":", the value. The lengths keep it unambiguous
/// whatever the texts hold.
std::string summarize_sass_module_configuration_signature(const SassModuleConfiguration& config);

/// "path:", the byte length of the module's identity path, ":", that path,
/// "|" and the configuration signature.
std::string summarize_sass_module_instance_identity_key(std::string_view module_path,
                                                        const SassModuleConfiguration& config);

/// Whether every configured name is configurable (exact bytes); true for an
/// empty configuration.
bool sass_module_configuration_variables_are_valid(const SassModuleConfiguration& config,
                                                   const SassConfigurableNames& configurable);

/// Configurations already applied, by module identity path.
using SassAppliedConfigurations = std::map<std::string, SassModuleConfiguration>;

/// The configuration in force when `module_path` is loaded with `requested`,
/// a module being configured once: the first load records its request
/// (empty included) in `applied`; a later load gets the recorded one when it
/// asks for nothing or for the same, and nothing (a conflict) when it asks
/// for another.
std::optional<SassModuleConfiguration>
resolve_sass_module_effective_variable_overrides(std::string_view module_path,
                                                 const SassModuleConfiguration& requested,
                                                 SassAppliedConfigurations& applied);

/// The names a `@forward` exposes as configurable of the forwarded module's
/// `names`: each exposed under `prefix`, kept or dropped by the show/hide
/// list, variable-normalised.
SassConfigurableNames
filter_sass_forward_configurable_variable_names(const SassConfigurableNames& names,
                                                const std::optional<std::string>& prefix,
                                                std::optional<std::string_view> visibility_kind,
                                                const std::vector<std::string>& visibility_names);

/// The configuration a `@forward` with the `with` entries `clause` hands to
/// its target, layer over layer: the clause's "!default" entries; then the
/// incoming configuration, each entry under its name inside the target,
/// kept only when the show/hide list lets its exposed name through and the
/// target accepts it; then the clause's plain entries.
SassModuleConfiguration derive_sass_forward_effective_variable_overrides(
    const SassModuleVariableOverrides& clause, const SassModuleConfiguration& incoming,
    const std::optional<std::string>& prefix, std::optional<std::string_view> visibility_kind,
    const std::vector<std::string>& visibility_names, const SassConfigurableNames& configurable);

/// What computing the configurable names of a module asks of its caller:
/// the transform resolution context resolves the source of a `@forward`
/// from the importing path with the caller's resolution `inputs` (none when
/// it does not resolve), and the static evaluator gives the names a module
/// declares with `!default` at module level, variable-normalised (empty
/// when it cannot evaluate the source), reading the source in `dialect`
/// (Scss or Sass, from the module path's ending).
template <class Context, class Inputs>
concept SassModuleConfigurationContextV0 = requires(const Context& context,
                                                    std::string_view importing_path,
                                                    std::string_view source, const Inputs& inputs,
                                                    zavel_syntax::StyleDialect dialect) {
  {
    context.resolve_style_module_source(importing_path, source, inputs)
    } -> std::convertible_to<std::optional<std::string>>;
  {
    context.derive_static_scss_stylesheet_module_configurable_variable_names(source, dialect)
    } -> std::convertible_to<SassConfigurableNames>;
};

namespace detail {
/// The context behind one computation, so that the walk is compiled once.
class ConfigurationSource {
public:
  virtual std::optional<std::string> resolve_style_module_source(std::string_view importing_path,
                                                                 std::string_view source) const = 0;
  virtual SassConfigurableNames
  own_configurable_names(std::string_view source, zavel_syntax::StyleDialect dialect) const = 0;

protected:
  ~ConfigurationSource() = default;
};

template <class Context, class Inputs>
requires SassModuleConfigurationContextV0<Context, Inputs>
class ConfigurationAdapter final : public ConfigurationSource {
public:
  ConfigurationAdapter(const Context& context, const Inputs& inputs)
      : context_(context), inputs_(inputs) {}
  std::optional<std::string> resolve_style_module_source(std::string_view importing_path,
                                                         std::string_view source) const override {
    return context_.resolve_style_module_source(importing_path, source, inputs_);
  }
  SassConfigurableNames own_configurable_names(std::string_view source,
                                               zavel_syntax::StyleDialect dialect) const override {
    return context_.derive_static_scss_stylesheet_module_configurable_variable_names(source,
                                                                                     dialect);
  }

private:
  const Context& context_;
  const Inputs& inputs_;
};

SassConfigurableNames configurable_names(std::string_view module_path, std::string_view source,
                                         const SassWorkspaceSources& workspace_sources,
                                         const ConfigurationSource& context);
}  // namespace detail

/// The names a configuration of the module at `module_path` with text
/// `source` may set: its own `!default` variables, and through each of its
/// `@forward` rules whose source resolves to a workspace source, what that
/// module accepts less the names the forward's own plain `with` entries fix,
/// exposed under the forward's prefix and show/hide list. A forward chain
/// that returns to a module it is expanding contributes nothing there.
template <class Inputs, class Context>
requires SassModuleConfigurationContextV0<Context, Inputs> SassConfigurableNames
derive_sass_module_configurable_variable_names(std::string_view module_path,
                                               std::string_view source, const Inputs& inputs,
                                               const SassWorkspaceSources& workspace_sources,
                                               const Context& context) {
  return detail::configurable_names(module_path, source, workspace_sources,
                                    detail::ConfigurationAdapter<Context, Inputs>(context, inputs));
}

}  // namespace zavel_semantic::sass_module_graph
