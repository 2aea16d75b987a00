/*
 * Takes one structural pass from its inputs to a draft, and settles how precise the reachability
 * evidence behind it is. Control runs through a switch that checks the pass's preconditions and
 * fills the entry point's input, then through the entry point, which edits the IR in place, and
 * last through a step that turns its answer into a draft. Early exits return a result without the
 * IR-kept flag being set here. Nothing is stored between calls, so the outcome rests on the
 * arguments and the entry point alone.
 */
#include "zavel-transform-passes/src/runtime/structural.hpp"

#include "zavel-transform-passes/src/runtime/bindings.hpp"

#include <algorithm>
#include <utility>

namespace zavel_transform_passes::runtime::structural {
namespace {

using dispatch::TransformPassDispatchResultV0;
using model::TransformBlockedReasonV0;
using model::TransformPreconditionV0;
using Kind = TransformPassKind;

// Shared by both tree-shaking refusals, so only the blocked reason tells a precision shortfall
// from an absent bundle.
constexpr std::string_view CLOSED_WORLD_REQUIRED =
    "requires an explicit closed-world bundle before mutation";

// Relies on the enumerators of FactPrecision running from most to least precise; reordering them
// would silently invert the checks built on this. Equal precisions are not less precise.
bool less_precise(FactPrecision a, FactPrecision b) {
  return static_cast<uint8_t>(a) > static_cast<uint8_t>(b);
}

// Starts from a fresh result, so lists the caller had already carried over do not reach a blocked
// one.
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

// Linear search in which the first of several bindings for a kind wins. The pointer refers to the
// storage behind the span and is valid only as long as that storage.
const StructuralEntryBindingV0* StructuralOperationsV0::binding_for(TransformPassKind kind) const {
  const auto bound = std::ranges::find(entries, kind, &StructuralEntryBindingV0::kind);
  return bound == entries.end() ? nullptr : &*bound;
}

// Uses the same detail and the same counting step as the end of run_structural_pass, with equal
// lengths and a count of 0, so both give the same draft for an unedited sheet. Class hashing is
// the exception: its runner answers a zero count with drafts of its own.
dispatch::TransformDecisionDraftV0
unedited_structural_draft(const TransformStructuralDispatchRowV0& row, std::string_view pass_id,
                          uint64_t byte_len) {
  return dispatch::counted_draft(pass_id, row.applied_detail, byte_len, byte_len, 0);
}

// The entry point, the context and the IR must be non-null, as they are used without a test; the
// bundle, the override and the class list may be null. The spans in entry_input borrow from
// result, the context or the bundle, so the lists in result must not change until the entry point
// has returned.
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
    // Less goes on with an empty list; other dialects are blocked.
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
    // Tests the collected list, not the context's, so a collector that finds resolutions in the
    // sheet lets the pass run even when the context gives none.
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
    // The entry point learns only that a bundle exists; the bundle itself is not passed on.
    entry_input.closed_bundle = true;
    break;
  case Kind::SupportsStaticEval:
  case Kind::DeadSupportsBranchRemoval:
    // Without a capability the pointer stays null and the pass still runs.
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
    // Floors above 3 are no precision, hence the range test before the cast. With floor 1, an
    // observed value of 2 is blocked while 0 and 1 go on. As this comes before the bundle test, a
    // run failing both reports the precision.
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
    // Class names come from the explicit list first, then the override, then the bundle. The
    // choice goes by pointer, not by content: an empty list that is given still replaces the next
    // one.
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
    // A refusal gets a new result, which drops the import, composes or token lists filled above.
    TransformPassDispatchResultV0 rejected;
    rejected.draft =
        dispatch::rejected_draft(input.pass_id, row.rejected_detail, input.input_byte_len,
                                 {model::TransformRejectionReasonV0::IrTransaction{kind}});
    return rejected;
  }
  uint64_t count = answer->mutation_count;
  // For tree shaking the answer's own mutation count is ignored: two removals give a count of 2
  // whatever it says. The candidates are moved from, so the answer's removals must not be read
  // after this loop.
  if (bindings::transform_pass_admission(kind).tree_shaking) {
    count = answer->removals.size();
    result.semantic_removals.reserve(answer->removals.size());
    for (TransformSemanticRemovalCandidate& candidate : answer->removals) {
      result.semantic_removals.push_back(std::move(candidate).into_public(input.pass_id));
    }
  }
  // Decided only after the entry point has run, since scope markers can produce edits without a
  // map. With no edits, an empty map means a missing precondition, while a given map means that
  // nothing matched.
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
  // The source size is read after the entry point, so it measures the edited text against the
  // input length.
  result.draft = dispatch::counted_draft(input.pass_id, row.applied_detail, input.input_byte_len,
                                         input.ir->source.size(), count);
  result.ir_kept = true;
  return result;
}

// A request can lower the evidence but never raise it. Without a bundle, a request for exact still
// yields heuristic if some name is listed, or unknown if none is; with a bundle, a request for
// heuristic yields heuristic although the evidence is conservative.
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
