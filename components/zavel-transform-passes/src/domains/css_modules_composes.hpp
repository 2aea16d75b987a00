// CSS Modules composes declarations on the transform IR: for every local
// class, the class names it exports (itself, then what it composes, followed
// through the local classes), and the removal of the declarations once every
// class of their rule has such a list ("composes-resolution"). Also the flat
// rule and declaration views that class tree shaking reads a module through.
//
// Invariants: only a flat rule (no nested rule or at-rule, no comment in its
// body or right before it) outside a ":global" wrapper gives edges or loses
// declarations; a composes value naming another module, a global keyword
// form or anything unreadable gives no edge. Names stay as written. The
// closure indexes its edges once and never scans them per step.
// Threading: pure functions; the IR belongs to the caller's thread.
#pragma once

#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-passes/src/domains/closed_world_rules.hpp"
#include "zavel-transform-passes/src/helpers/rules.hpp"
#include "zavel-transform-passes/src/pass/records.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::css_modules_composes {

using closed_world_rules::CssModulesScopeWrapperRule;
using helpers::rules::SimpleRuleSlice;
using model::TransformCssModuleComposesResolutionV0;
using zavel_transform_cst::transform_ir::IrNodeIdV0;
using zavel_transform_cst::transform_ir::IrNodeV0;
using zavel_transform_cst::transform_ir::TransformIrV0;

// ---- Views -----------------------------------------------------------------

/// A style rule read whole, and the node it was read from.
struct CssModuleFlatRuleIrViewV0 {
  SimpleRuleSlice rule{};
  IrNodeIdV0 node = 0;
  bool operator==(const CssModuleFlatRuleIrViewV0&) const = default;
};

/// The live style rules of `ir` that hold no live rule or at-rule, have no
/// "/*" between the nearest "}", ";" or "{" before them (or the start of the
/// source) and their start, and have a selector and a body that holds no
/// "/*"; with their context, sorted by (start, end).
/// The slices' bodies are views into `ir.source`.
std::vector<CssModuleFlatRuleIrViewV0>
collect_css_module_flat_rule_views_from_ir(const TransformIrV0& ir);

/// Whether `node` of `ir` has a live child that is a rule or an at-rule:
/// then its body is no flat list of declarations.
bool css_module_rule_holds_live_rule(const TransformIrV0& ir, const IrNodeV0& node);

/// One declaration of a rule: its property ASCII lower-cased, its value
/// trimmed (possibly empty) and its node's span.
struct CssModuleRuleDeclarationIrViewV0 {
  std::string property{};
  std::string value{};
  uint64_t start = 0;
  uint64_t end = 0;
  IrNodeIdV0 node = 0;
  bool operator==(const CssModuleRuleDeclarationIrViewV0&) const = default;
};

/// The live declarations inside the braces of `view`, sorted by start: each
/// text trimmed and without its trailing ";", split at its first ":" into a
/// property that is not blank and a value. None for a text that is empty,
/// holds "/*" or has no ":".
std::vector<CssModuleRuleDeclarationIrViewV0>
collect_css_module_rule_declaration_views_from_ir(const TransformIrV0& ir,
                                                  const CssModuleFlatRuleIrViewV0& view);

// ---- Resolution ------------------------------------------------------------

/// One composes declaration seen from one class of its rule.
struct LocalCssModuleComposesEdge {
  std::string class_name{};
  /// The local class names composed, in order, each once (no global(...)).
  std::vector<std::string> local_names{};
  /// `class_name`, then every name composed (global(...) ones too), each once.
  std::vector<std::string> exported_names{};
  bool operator==(const LocalCssModuleComposesEdge&) const = default;
};

/// The class names a composes value names, each once, in order; global(name)
/// parts count only `with_global`. Empty for a value with a ",", a "global"
/// or "from" word (ASCII case folded), or a word of anything but ASCII
/// letters, digits, "-", "_" and non-ASCII characters that holds no
/// backslash.
std::vector<std::string> local_composes_names(std::string_view value, bool with_global);

/// The edges of the composes declarations of `ir`'s flat rules outside a
/// ":global" wrapper (`blocks` are its scope blocks) whose selector is a
/// list of plain class selectors, in rule and declaration order, one per
/// class of the rule.
std::vector<LocalCssModuleComposesEdge>
collect_local_css_module_composes_edges_from_ir(const TransformIrV0& ir,
                                                std::span<const CssModulesScopeWrapperRule> blocks);

/// For every class with an edge (the last one of its name counts), in byte
/// order of its name, what it exports: a breadth-first walk over the local
/// names, each expanded once, gathering exported names each once. A class
/// that exports only itself has none.
std::vector<TransformCssModuleComposesResolutionV0>
local_css_module_composes_resolutions_from_edges(std::span<const LocalCssModuleComposesEdge> edges);

/// `computed` with each of `given` merged in, in order: the names of one of
/// the same class not yet there appended to it, any other added as it is;
/// sorted by class name.
std::vector<TransformCssModuleComposesResolutionV0> merge_css_module_composes_resolutions(
    std::vector<TransformCssModuleComposesResolutionV0> computed,
    std::span<const TransformCssModuleComposesResolutionV0> given);

/// The composes declaration nodes of the flat rules outside a ":global"
/// wrapper whose selector is a list of plain class selectors each of which
/// `resolutions` resolves usably: a resolution whose class name, trimmed and
/// without one leading ".", is the same identifier, and whose exported names
/// are some and none blank or a lone "." once trimmed. In node order.
std::vector<IrNodeIdV0> collect_resolved_css_module_composes_declarations_from_ir(
    const TransformIrV0& ir, std::span<const CssModulesScopeWrapperRule> blocks,
    std::span<const TransformCssModuleComposesResolutionV0> resolutions);

}  // namespace zavel_transform_passes::domains::css_modules_composes
