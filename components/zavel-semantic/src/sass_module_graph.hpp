// The symbol half of the Sass module graph: which members (variables,
// mixins, functions, placeholders) are visible inside a module and under
// which namespace, how a `@forward` renames (prefix) and filters (show, hide)
// what it passes on, how Sass names compare, and where in a source the n-th
// `@use` or `@forward` rule is.
//
// Three normal forms of names recur below:
// - folded: every "_" byte replaced by "-" (case is kept);
// - variable-normalised: trimmed of Unicode white space, one leading "$"
//   removed, then folded;
// - exposed: the name a member has once a forward prefix was applied.
//
// Invariant: pure functions of their arguments; no file access, no shared
// state. Nothing fails: an unknown module declares nothing, an unresolved
// edge exports nothing, a rule that cannot be found yields nothing.
// Invariant: no walk recurses with the input. The module graph is expanded
// with an explicit stack, and a module already on the expansion chain is cut
// off, so forward and import cycles end.
#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_semantic::sass_module_graph {

/// The identity of one visible member. Ordered by kind, namespace (absent
/// first), then name, each byte-wise.
struct SassSymbolKeyV0 {
  std::string_view kind;  // "variable", "mixin", "function" or "placeholder"; static
  std::optional<std::string> namespace_name;  // none: visible without a namespace
  std::string name;                           // folded, without a sigil
  auto operator<=>(const SassSymbolKeyV0&) const = default;
  bool operator==(const SassSymbolKeyV0&) const = default;
};

/// One member a module declares or passes on, in the spelling the declaring
/// module or forward gives it (not folded). Ordered by kind, then name.
struct SassExportedMemberV0 {
  std::string_view kind;  // static, as `SassSymbolKeyV0::kind`
  std::string name;
  auto operator<=>(const SassExportedMemberV0&) const = default;
  bool operator==(const SassExportedMemberV0&) const = default;
};

using SassExportedMembers = std::set<SassExportedMemberV0>;

/// The members each module declares itself, by module path. A path that is
/// not in the table declares nothing.
using SassDeclaredMemberTable =
    std::map<std::string, std::vector<SassExportedMemberV0>, std::less<>>;

/// One `@use`, `@forward` or `@import` rule of a module with its resolution,
/// as the module graph reads it. The query layer builds it from a module's
/// parsed edge facts; the configuration fields are filled by the module
/// configuration and the closure. Static texts are views of literals.
struct SassModuleGraphEdgeFactV0 {
  std::string from_style_path{};  // the module holding the rule
  std::string source{};           // the URL as written, unquoted: "sass:math", "./theme"
  std::string_view kind{};        // "sassUse", "sassForward" or "sassImport"
  uint64_t ordinal = 0;           // among the module's rules of the same kind, from 0
  /// "resolved" and "external" are acted on; any other value has no target.
  std::string_view status{};
  std::optional<std::string> resolved_style_path{};  // when "resolved"
  /// For `@use`: "wildcard" (`as *`), "default" (no `as`) or "alias".
  std::string_view namespace_kind{};
  std::optional<std::string> namespace_name{};  // for "default" and "alias"
  std::optional<std::string> forward_prefix{};  // the `as` pattern of a `@forward`: "theme-*"
  std::optional<std::string_view> visibility_filter_kind{};  // "show" or "hide"
  std::vector<std::string> visibility_filter_names{};        // as written, "$" included
  std::string configuration_signature{};                     // of the target instance
  std::vector<std::string> invalid_configuration_variable_names{};
  std::optional<std::string> module_instance_identity_key{};  // of the target instance
  uint64_t configuration_variable_count = 0;
  bool operator==(const SassModuleGraphEdgeFactV0&) const = default;
};

/// What the module graph asks of the diagnostics about members outside the
/// workspace: the members an edge of status "external" reaches (empty when
/// no interface summary is known), and the members of a built-in module by
/// its name after "sass:" (empty for a module it does not know). Both live
/// with the diagnostics, above this layer, so they come in through one bound.
template <class Resolver>
concept SassModuleVisibleSymbolsResolverV0 = requires(const Resolver& resolver,
                                                      const SassModuleGraphEdgeFactV0& edge,
                                                      std::string_view builtin_module) {
  { resolver.external_module_exports(edge) } -> std::convertible_to<SassExportedMembers>;
  {
    resolver.builtin_sass_symbol_exports(builtin_module)
    } -> std::convertible_to<SassExportedMembers>;
};

/// `name` folded: "$brand_color" gives "$brand-color".
std::string fold_sass_symbol_name(std::string_view name);

/// The key of a member; the name is folded.
SassSymbolKeyV0 sass_symbol_key(std::string_view kind, std::optional<std::string> namespace_name,
                                std::string name);

/// `name` variable-normalised: "  $brand_color " gives "brand-color", "$$x"
/// gives "$x".
std::string normalize_sass_variable_name(std::string_view name);

/// Whether the variable-normalised forms of `left` and `right` are equal.
bool sass_variable_names_equal(std::string_view left, std::string_view right);

/// The exposed name of `name` under `prefix`: the name itself without a
/// prefix, the prefix with every "*" replaced by the name when it has one,
/// the prefix followed by the name otherwise.
std::string apply_sass_forward_prefix(const std::optional<std::string>& prefix,
                                      std::string_view name);

/// Whether the show/hide name `filter_name` denotes the member (kind, name)
/// once exposed under `prefix`: equal to the exposed name as written, or
/// after dropping leading "$" (any kind), or, for members other than
/// variables, after dropping leading "@". Exact bytes, no folding.
bool sass_forward_filter_name_matches_symbol(std::string_view filter_name,
                                             const std::optional<std::string>& prefix,
                                             std::string_view member_kind,
                                             std::string_view member_name);

/// Whether the edge's show/hide clause lets the member through, judged on
/// its exposed name: "show" needs a matching name, "hide" none; no clause
/// (or another kind) lets everything through.
bool sass_forward_visibility_allows(const SassModuleGraphEdgeFactV0& edge,
                                    std::string_view member_kind, std::string_view member_name);

/// The texts of the statement rules `keyword` ("@use" or "@forward", ASCII
/// case-insensitive) at brace depth zero, in source order, each from its
/// at-keyword through its ";"; views into `source`. Rules with a block, and
/// statements naming no string or url, are not listed; the list ends before
/// a rule that the source ends before its ";". One pass over `source`, so a
/// caller asking about several rules of one module reads it once.
std::vector<std::string_view> sass_module_rule_sources(std::string_view source,
                                                       std::string_view keyword);

/// The `ordinal`-th entry of `sass_module_rule_sources`; none past the end.
std::optional<std::string_view> sass_module_rule_source_at_ordinal(std::string_view source,
                                                                   std::string_view keyword,
                                                                   uint64_t ordinal);

/// The prefix pattern written after `as` in the `@forward` rule text `rule`;
/// none when absent or when it is not made of ASCII letters, digits, "*",
/// "-" and "_" with at least one "*".
std::optional<std::string> derive_sass_forward_export_prefix(std::string_view rule);

/// `derive_sass_forward_export_prefix` of the `ordinal`-th `@forward`; none
/// when there is no such rule.
std::optional<std::string> derive_sass_forward_export_prefix_at_ordinal(std::string_view source,
                                                                        uint64_t ordinal);

/// The name inside the forwarded module of the variable exposed as
/// `exposed_name` under `prefix`, variable-normalised; none when the prefix
/// has no "*", the name does not fit around it or nothing remains between.
std::optional<std::string>
sass_forward_internal_variable_name_for_exposed_name(std::string_view exposed_name,
                                                     const std::optional<std::string>& prefix);

/// Whether a show/hide list lets a variable exposed as `exposed_name`
/// through, names compared variable-normalised: "show" needs one equal
/// name, "hide" none; any other kind lets everything through.
bool sass_forward_variable_visibility_allows(std::optional<std::string_view> visibility_kind,
                                             const std::vector<std::string>& visibility_names,
                                             std::string_view exposed_name);

/// Variable values by name, as a static module context holds them.
using SassVariableValues = std::map<std::string, std::string>;

/// `exports` restricted by a show or hide list; names compare
/// variable-normalised. Any other kind keeps the map.
SassVariableValues filter_sass_forward_exports(SassVariableValues exports,
                                               std::optional<std::string_view> visibility_kind,
                                               const std::vector<std::string>& visibility_names);

/// `exports` with every key exposed under `prefix`; values kept.
SassVariableValues prefix_sass_forward_exports(const SassVariableValues& exports,
                                               const std::optional<std::string>& prefix);

namespace detail {
/// The resolver behind one walk, so that the walk itself is compiled once.
class VisibleSymbolsSource {
public:
  virtual SassExportedMembers
  external_module_exports(const SassModuleGraphEdgeFactV0& edge) const = 0;
  virtual SassExportedMembers builtin_sass_symbol_exports(std::string_view module) const = 0;

protected:
  ~VisibleSymbolsSource() = default;
};

template <SassModuleVisibleSymbolsResolverV0 Resolver>
class VisibleSymbolsAdapter final : public VisibleSymbolsSource {
public:
  explicit VisibleSymbolsAdapter(const Resolver& resolver) : resolver_(resolver) {}
  SassExportedMembers
  external_module_exports(const SassModuleGraphEdgeFactV0& edge) const override {
    return resolver_.external_module_exports(edge);
  }
  SassExportedMembers builtin_sass_symbol_exports(std::string_view module) const override {
    return resolver_.builtin_sass_symbol_exports(module);
  }

private:
  const Resolver& resolver_;
};

SassExportedMembers exported_members(const SassModuleGraphEdgeFactV0& edge,
                                     const std::vector<SassModuleGraphEdgeFactV0>& edges,
                                     const SassDeclaredMemberTable& declared,
                                     const VisibleSymbolsSource& resolver,
                                     std::set<std::string>& expanding);

std::set<SassSymbolKeyV0> visible_keys(std::string_view module_path,
                                       const std::vector<SassModuleGraphEdgeFactV0>& edges,
                                       const SassDeclaredMemberTable& declared,
                                       const VisibleSymbolsSource& resolver);
}  // namespace detail

/// The members reachable through `edge`: those of a built-in module; for a
/// resolved edge, what the target declares plus, through each of the
/// target's `@import` and `@forward` rules in order, what those pass on
/// (filtered by show/hide and renamed by a forward's prefix); for an
/// external edge, what the resolver lists; nothing otherwise. A target
/// already in `expanding` (the chain being expanded) gives nothing, which
/// ends cycles; `expanding` is as before on return. A module reached along
/// two branches counts on both.
template <SassModuleVisibleSymbolsResolverV0 Resolver>
SassExportedMembers
exported_sass_symbol_keys_for_edge(const SassModuleGraphEdgeFactV0& edge,
                                   const std::vector<SassModuleGraphEdgeFactV0>& edges,
                                   const SassDeclaredMemberTable& declared,
                                   const Resolver& resolver, std::set<std::string>& expanding) {
  return detail::exported_members(edge, edges, declared,
                                  detail::VisibleSymbolsAdapter<Resolver>(resolver), expanding);
}

/// The keys visible in `module_path`: its own members without a namespace,
/// the members of its imports and `as *` uses without one, those of a use
/// with a namespace under it. What a module forwards is not visible in it.
template <SassModuleVisibleSymbolsResolverV0 Resolver>
std::set<SassSymbolKeyV0> collect_visible_sass_symbol_keys(
    std::string_view module_path, const std::vector<SassModuleGraphEdgeFactV0>& edges,
    const SassDeclaredMemberTable& declared, const Resolver& resolver) {
  return detail::visible_keys(module_path, edges, declared,
                              detail::VisibleSymbolsAdapter<Resolver>(resolver));
}

}  // namespace zavel_semantic::sass_module_graph
