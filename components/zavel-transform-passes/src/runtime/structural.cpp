#include "zavel-transform-passes/src/runtime/structural.hpp"

#include "zavel-transform-passes/src/domains/css_modules_values.hpp"
#include "zavel-transform-passes/src/domains/design_token.hpp"
#include "zavel-transform-passes/src/domains/import_inline.hpp"
#include "zavel-transform-passes/src/domains/nesting.hpp"
#include "zavel-transform-passes/src/domains/static_eval.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"
#include "zavel-transform-passes/src/runtime/root_windows.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace zavel_transform_passes::runtime::structural {
namespace {

using dispatch::TransformPassDispatchResultV0;
using model::TransformBlockedReasonV0;
using model::TransformPreconditionV0;
using Kind = TransformPassKind;

constexpr std::string_view CLOSED_WORLD_REQUIRED =
    "requires an explicit closed-world bundle before mutation";

constexpr std::array<TransformStructuralDispatchRowV0, 21> TABLE{{
    {{"materializes explicitly resolved imports without reachability pruning", Kind::ImportInline,
      6},
     "replaced resolved @import directives and optional Less imports",
     "typed IR transaction rejected the import-inline structural rewrite"},
    {{"materializes explicit CSS Modules composition resolution", Kind::ResolveCssModulesComposes,
      6},
     "removed resolved CSS Modules composes declarations using an explicit export set",
     "typed IR transaction rejected the CSS Modules composes structural rewrite"},
    {{"rewrites values through explicit design-token routes", Kind::DesignTokenRouting, 6},
     "routed whole-value design-token references through explicit bridge token routes",
     "typed IR transaction rejected the design-token structural rewrite"},
    {{"rewrites selectors through an explicit identity map", Kind::HashCssModuleClassNames, 6},
     "rewrote CSS Modules class selectors and scope markers through the structural IR boundary",
     "typed IR transaction rejected the CSS Modules class hashing structural rewrite"},
    {{"removes only statically equivalent duplicate rules", Kind::RuleDeduplication, 4},
     "removed cascade-safe duplicate ordinary rules while preserving the final occurrence",
     "typed IR transaction rejected the rule deduplication rewrite"},
    {{"combines adjacent declarations without reachability pruning", Kind::RuleMerging, 6},
     "merged adjacent same-selector ordinary rule runs without reordering declarations",
     "typed IR transaction rejected the rule merging rewrite"},
    {{"combines equivalent selector blocks without reachability pruning", Kind::SelectorMerging, 6},
     "merged adjacent ordinary rule runs with identical declaration blocks",
     "typed IR transaction rejected the selector merging rewrite"},
    {{"expands nested selectors without reachability pruning", Kind::NestingUnwrap, 6},
     "unwrapped nested ordinary rules and conditional group rules",
     "typed IR transaction rejected the nesting structural rewrite"},
    {{"requires accepted scope-flatten obligations", Kind::ScopeFlatten, 5},
     "flattened only @scope candidates accepted by the cascade scope-flatten proof",
     "typed IR transaction rejected the scope structural rewrite"},
    {{"requires accepted layer-flatten obligations", Kind::LayerFlatten, 5},
     "flattened only @layer candidates accepted by the closed-bundle cascade proof",
     "typed IR transaction rejected the layer structural rewrite"},
    {{"removes only statically decided supports branches", Kind::SupportsStaticEval, 4},
     "evaluated simple @supports branches with cascade supports-static witness",
     "typed IR transaction rejected the supports static structural rewrite"},
    {{"removes only statically unsatisfiable media branches", Kind::MediaStaticEval, 4},
     "evaluated literal @media all/not all branches and normalized simple min/max media ranges",
     "typed IR transaction rejected the media static structural rewrite"},
    {{"removes only statically unsatisfiable container branches", Kind::ContainerStaticEval, 4},
     "removed @container branches whose size condition is provably unsatisfiable",
     "typed IR transaction rejected the container static structural rewrite"},
    {{"folds only statically evaluable native CSS expressions", Kind::NativeCssStaticEval, 4},
     "folded fully static native CSS if() values and native CSS function calls while preserving "
     "runtime-dependent constructs",
     "typed IR transaction rejected the native CSS static structural rewrite"},
    {{"removes only media branches selected by explicit static policy",
      Kind::DeadMediaBranchRemoval, 4},
     "removed dead @media branches through the static cascade witness evaluator",
     "typed IR transaction rejected the dead media structural rewrite"},
    {{"removes only statically decided supports branches", Kind::DeadSupportsBranchRemoval, 4},
     "removed dead @supports branches through the static cascade witness evaluator",
     "typed IR transaction rejected the dead supports structural rewrite"},
    {{"removes class rules only from a closed-world reachability over-approximation",
      Kind::TreeShakeClass, 1},
     "removed unreachable class-owned selector rules under an explicit closed-world bundle",
     "typed IR transaction rejected the class tree-shake structural rewrite"},
    {{"removes keyframes only from a closed-world reachability over-approximation",
      Kind::TreeShakeKeyframes, 1},
     "removed unreferenced @keyframes under an explicit closed-world bundle",
     "typed IR transaction rejected the keyframes tree-shake structural rewrite"},
    {{"removes CSS Modules values only from a closed-world reachability over-approximation",
      Kind::TreeShakeValue, 1},
     "removed unreachable local CSS Modules @value declarations under an explicit closed-world "
     "bundle",
     "typed IR transaction rejected the CSS Modules value tree-shake structural rewrite"},
    {{"removes custom properties only from a closed-world reachability over-approximation",
      Kind::TreeShakeCustomProperty, 1},
     "removed unreachable custom-property declarations under an explicit closed-world bundle",
     "typed IR transaction rejected the custom-property tree-shake structural rewrite"},
    {{"removes only structurally empty rules", Kind::EmptyRuleRemoval, 4},
     "removed ordinary empty rules with no comments or at-rule semantics",
     "typed IR transaction rejected the empty-rule structural rewrite"},
}};

// The rows by pass kind; every kind of the lane is below 44.
constexpr std::array<const TransformStructuralDispatchRowV0*, 44> ROW_BY_KIND = [] {
  std::array<const TransformStructuralDispatchRowV0*, 44> index{};
  for (const TransformStructuralDispatchRowV0& row : TABLE) {
    index[static_cast<std::size_t>(row.kind())] = &row;
  }
  return index;
}();

bool is_tree_shaking(Kind kind) {
  return kind == Kind::TreeShakeClass || kind == Kind::TreeShakeKeyframes ||
         kind == Kind::TreeShakeValue || kind == Kind::TreeShakeCustomProperty;
}

bool less_precise(FactPrecision a, FactPrecision b) {
  return static_cast<uint8_t>(a) > static_cast<uint8_t>(b);
}

TransformPassDispatchResultV0 blocked(const TransformStructuralRunInputV0& input,
                                      std::string_view detail, TransformBlockedReasonV0 reason) {
  TransformPassDispatchResultV0 result;
  result.draft =
      dispatch::blocked_draft(input.pass_id, detail, input.input_byte_len, std::move(reason));
  return result;
}

TransformPassDispatchResultV0 missing(const TransformStructuralRunInputV0& input,
                                      std::string_view detail,
                                      TransformPreconditionV0 precondition) {
  return blocked(input, detail,
                 {TransformBlockedReasonV0::MissingPrecondition{std::move(precondition)}});
}

}  // namespace

std::span<const TransformStructuralDispatchRowV0> structural_dispatch_table() { return TABLE; }

const TransformStructuralDispatchRowV0* structural_dispatch_row(TransformPassKind kind) {
  const auto at = static_cast<std::size_t>(kind);
  return at < ROW_BY_KIND.size() ? ROW_BY_KIND[at] : nullptr;
}

const StructuralEntryBindingV0* StructuralOperationsV0::binding_for(TransformPassKind kind) const {
  const auto bound = std::ranges::find(entries, kind, &StructuralEntryBindingV0::kind);
  return bound == entries.end() ? nullptr : &*bound;
}

namespace {

// The answer of an entry point that reports only how many nodes it changed.
IrHelperResult<StructuralEntryAnswerV0> counted(IrHelperResult<uint64_t> changed) {
  return changed.map([](uint64_t count) { return StructuralEntryAnswerV0{.mutation_count = count}; });
}

template <bool drop_dark_mode_from_context>
IrHelperResult<StructuralEntryAnswerV0> evaluate_media(TransformIrV0& ir,
                                                       const StructuralEntryInputV0& input) {
  return counted(domains::static_eval::evaluate_static_media_rules_with_ir_transaction_on_ir(
      ir, input.dialect, drop_dark_mode_from_context && input.drop_dark_mode_media_queries));
}

IrHelperResult<StructuralEntryAnswerV0> evaluate_supports(TransformIrV0& ir,
                                                          const StructuralEntryInputV0& input) {
  std::optional<SupportsTargetCapabilityV0> capability;
  if (input.supports_target_capability) capability = *input.supports_target_capability;
  return counted(domains::static_eval::evaluate_static_supports_rules_with_ir_transaction_on_ir(
      ir, input.dialect, capability));
}

IrHelperResult<StructuralEntryAnswerV0> evaluate_container(TransformIrV0& ir,
                                                           const StructuralEntryInputV0& input) {
  return counted(
      domains::static_eval::evaluate_static_container_rules_with_ir_transaction_on_ir(
          ir, input.dialect));
}

IrHelperResult<StructuralEntryAnswerV0> inline_imports(TransformIrV0& ir,
                                                       const StructuralEntryInputV0& input) {
  return counted(domains::import_inline::inline_css_imports_with_ir_transaction_on_ir(
      ir, input.dialect, input.import_inlines));
}

IrHelperResult<StructuralEntryAnswerV0> shake_css_modules_values(TransformIrV0& ir,
                                                                 const StructuralEntryInputV0& input) {
  return domains::css_modules_values::tree_shake_css_modules_values_with_ir_transaction_on_ir(
             ir, input.dialect, input.value_names, input.keyframe_names, input.class_names)
      .map([](std::vector<TransformSemanticRemovalCandidate> removals) {
        return StructuralEntryAnswerV0{.mutation_count = removals.size(),
                                       .removals = std::move(removals)};
      });
}

IrHelperResult<StructuralEntryAnswerV0> route_design_tokens(TransformIrV0& ir,
                                                            const StructuralEntryInputV0& input) {
  return counted(domains::design_token::route_design_token_values_with_ir_transaction_on_ir(
      ir, input.dialect, input.design_token_routes));
}

IrHelperResult<StructuralEntryAnswerV0> unwrap_nesting(TransformIrV0& ir,
                                                       const StructuralEntryInputV0& input) {
  return counted(
      domains::nesting::unwrap_css_nesting_with_ir_transaction_on_ir(ir, input.dialect));
}

// The unwrap edits only a style rule that holds a nested block, and nothing
// in a Less sheet, where any rule may be called as a mixin.
bool nesting_unwrap_finds_no_edit(std::string_view text, StyleDialect dialect) {
  return dialect == StyleDialect::Less ||
         (dialect == StyleDialect::Css &&
          root_windows::nests_no_block_in_style_rules(*lex_cache::active_lex_tokens(text, dialect),
                                                      dialect));
}

constexpr std::array<StructuralEntryBindingV0, 9> DEFAULT_ENTRIES{{
    {Kind::MediaStaticEval, evaluate_media<false>},
    {Kind::DeadMediaBranchRemoval, evaluate_media<true>},
    {Kind::SupportsStaticEval, evaluate_supports},
    {Kind::DeadSupportsBranchRemoval, evaluate_supports},
    {Kind::ContainerStaticEval, evaluate_container},
    {Kind::ImportInline, inline_imports},
    {Kind::TreeShakeValue, shake_css_modules_values},
    {Kind::DesignTokenRouting, route_design_tokens},
    {Kind::NestingUnwrap, unwrap_nesting, nesting_unwrap_finds_no_edit},
}};

}  // namespace

StructuralOperationsV0 default_structural_operations() { return {.entries = DEFAULT_ENTRIES}; }

dispatch::TransformDecisionDraftV0
unedited_structural_draft(const TransformStructuralDispatchRowV0& row, std::string_view pass_id,
                          uint64_t byte_len) {
  return dispatch::counted_draft(pass_id, row.applied_detail, byte_len, byte_len, 0);
}

TransformPassDispatchResultV0 run_structural_pass(const TransformStructuralDispatchRowV0& row,
                                                  StructuralEntryPoint entry,
                                                  ComposesResolutionCollector composes_resolutions,
                                                  const TransformStructuralRunInputV0& input) {
  const Kind kind = row.kind();
  const TransformExecutionContextV0& context = *input.context;
  StructuralEntryInputV0 entry_input{.dialect = input.dialect};
  TransformPassDispatchResultV0 result;
  // Preconditions and inputs, pass by pass; the lists a pass carries over
  // are filled here and dropped again should its entry point refuse.
  switch (kind) {
  case Kind::ImportInline:
    if (input.dialect != StyleDialect::Less && context.import_inlines.empty()) {
      return missing(input, "requires explicit resolved import replacements before mutation",
                     {TransformPreconditionV0::ResolvedImportReplacements{}});
    }
    result.import_inlines = context.import_inlines;
    entry_input.import_inlines = result.import_inlines;
    break;
  case Kind::ResolveCssModulesComposes:
    result.composes_exports = composes_resolutions
                                  ? composes_resolutions(*input.ir, input.dialect,
                                                         context.css_module_composes_resolutions)
                                  : context.css_module_composes_resolutions;
    if (result.composes_exports.empty()) {
      return missing(input,
                     "requires CSS Modules composes declarations or an explicit export set before "
                     "mutation",
                     {TransformPreconditionV0::CssModulesComposesResolution{}});
    }
    entry_input.composes_resolutions = result.composes_exports;
    break;
  case Kind::DesignTokenRouting:
    if (context.design_token_routes.empty()) {
      return missing(input, "requires explicit bridge design-token routes before mutation",
                     {TransformPreconditionV0::DesignTokenRoutes{}});
    }
    result.design_token_routes = context.design_token_routes;
    entry_input.design_token_routes = result.design_token_routes;
    break;
  case Kind::HashCssModuleClassNames:
    // Called also without rewrites: scope markers need no map.
    entry_input.class_name_rewrites = context.class_name_rewrites;
    break;
  case Kind::LayerFlatten:
    if (!input.closed_world) {
      return missing(input,
                     "requires an explicit closed-style-world bundle witness before mutation",
                     {TransformPreconditionV0::ClosedStyleWorldBundle{}});
    }
    entry_input.closed_bundle = true;
    break;
  case Kind::SupportsStaticEval:
  case Kind::DeadSupportsBranchRemoval:
    if (context.supports_target_capability) {
      entry_input.supports_target_capability = &*context.supports_target_capability;
    }
    break;
  case Kind::DeadMediaBranchRemoval:
    entry_input.drop_dark_mode_media_queries = context.drop_dark_mode_media_queries;
    break;
  case Kind::NativeCssStaticEval:
    if (input.dialect != StyleDialect::Css) {
      result.draft = dispatch::unchanged_draft(
          input.pass_id,
          "preserved non-CSS dialect because native CSS static evaluation is CSS-only",
          input.input_byte_len, {model::TransformNoChangeReasonV0::DialectNotApplicable{}});
      return result;
    }
    break;
  case Kind::TreeShakeClass:
  case Kind::TreeShakeKeyframes:
  case Kind::TreeShakeValue:
  case Kind::TreeShakeCustomProperty: {
    const uint8_t floor = input.guarantee.floor;
    if (floor <= 3 && less_precise(input.precision, static_cast<FactPrecision>(floor))) {
      return blocked(
          input, CLOSED_WORLD_REQUIRED,
          {model::TransformBlockedPrecisionBelowFloor{.required = static_cast<FactPrecision>(floor),
                                                      .observed = input.precision}});
    }
    if (!input.closed_world) {
      return missing(input, CLOSED_WORLD_REQUIRED, {TransformPreconditionV0::ClosedWorldBundle{}});
    }
    const auto& reachability = input.closed_world->reachability;
    const TransformClosedWorldNameListsV0* override_lists = input.closed_world_override;
    entry_input.class_names =
        input.reachable_class_names ? *input.reachable_class_names : reachability.classes;
    entry_input.keyframe_names =
        override_lists ? override_lists->keyframe_names : reachability.keyframes;
    entry_input.value_names = override_lists ? override_lists->value_names : reachability.values;
    entry_input.custom_property_names =
        override_lists ? override_lists->custom_property_names : reachability.custom_properties;
    if (!input.reachable_class_names && override_lists) {
      entry_input.class_names = override_lists->class_names;
    }
    break;
  }
  default:
    break;
  }
  IrHelperResult<StructuralEntryAnswerV0> answer = entry(*input.ir, entry_input);
  if (!answer) {
    TransformPassDispatchResultV0 rejected;
    rejected.draft =
        dispatch::rejected_draft(input.pass_id, row.rejected_detail, input.input_byte_len,
                                 {model::TransformRejectionReasonV0::IrTransaction{kind}});
    return rejected;
  }
  uint64_t count = answer->mutation_count;
  if (is_tree_shaking(kind)) {
    count = answer->removals.size();
    result.semantic_removals.reserve(answer->removals.size());
    for (TransformSemanticRemovalCandidate& candidate : answer->removals) {
      result.semantic_removals.push_back(std::move(candidate).into_public(input.pass_id));
    }
  }
  if (kind == Kind::HashCssModuleClassNames && count == 0) {
    if (context.class_name_rewrites.empty()) {
      return missing(input,
                     "requires an explicit selector identity map or CSS Modules scope markers "
                     "before mutation",
                     {TransformPreconditionV0::SelectorIdentity{}});
    }
    result.draft = dispatch::unchanged_draft(
        input.pass_id,
        "observed CSS Modules class hashing boundary without matching selector rewrites",
        input.input_byte_len, {model::TransformNoChangeReasonV0::NoMatchingSelectorRewrite{}});
    return result;
  }
  result.draft = dispatch::counted_draft(input.pass_id, row.applied_detail, input.input_byte_len,
                                         input.ir->source.size(), count);
  result.ir_kept = true;
  return result;
}

FactPrecision classify_transform_reachability_precision(const TransformExecutionContextV0& context,
                                                        bool bundle_given,
                                                        std::optional<FactPrecision> requested) {
  FactPrecision evidence = FactPrecision::Unknown;
  if (bundle_given) {
    evidence =
        requested == FactPrecision::Exact ? FactPrecision::Exact : FactPrecision::Conservative;
  } else if (!context.reachable_class_names.empty() || !context.reachable_keyframe_names.empty() ||
             !context.reachable_value_names.empty() ||
             !context.reachable_custom_property_names.empty()) {
    evidence = FactPrecision::Heuristic;
  }
  return requested && less_precise(*requested, evidence) ? *requested : evidence;
}

}  // namespace zavel_transform_passes::runtime::structural
