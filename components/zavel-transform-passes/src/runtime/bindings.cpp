/*
 * Ties each transform pass kind to the functions that carry it out and to the facts that gate it.
 * Small adapters bring domain and registry functions with differing parameters to the one
 * signature of their lane, and ROWS names them beside the texts and numbers of each pass. Constant
 * evaluation then derives from ROWS the dispatch tables, the bindings and the indexes by kind, and
 * joins it with the observation contract into the admissions. The accessors at the end hand out
 * copies, spans or pointers into that constant data. Lookups use the numeric value of a kind as an
 * index, so ROWS must stand in kind order, which a static assertion enforces.
 */
#include "zavel-transform-passes/src/runtime/bindings.hpp"

#include "zavel-transform-passes/src/domains/calc.hpp"
#include "zavel-transform-passes/src/domains/color.hpp"
#include "zavel-transform-passes/src/domains/color_lowering.hpp"
#include "zavel-transform-passes/src/domains/css_modules_values.hpp"
#include "zavel-transform-passes/src/domains/custom_property.hpp"
#include "zavel-transform-passes/src/domains/design_token.hpp"
#include "zavel-transform-passes/src/domains/import_inline.hpp"
#include "zavel-transform-passes/src/domains/logical.hpp"
#include "zavel-transform-passes/src/domains/nesting.hpp"
#include "zavel-transform-passes/src/domains/rule_cleanup.hpp"
#include "zavel-transform-passes/src/domains/rule_merge.hpp"
#include "zavel-transform-passes/src/domains/selector.hpp"
#include "zavel-transform-passes/src/domains/shorthand.hpp"
#include "zavel-transform-passes/src/domains/static_eval.hpp"
#include "zavel-transform-passes/src/domains/text.hpp"
#include "zavel-transform-passes/src/domains/trivia.hpp"
#include "zavel-transform-passes/src/domains/unit.hpp"
#include "zavel-transform-passes/src/domains/vendor_prefix.hpp"
#include "zavel-transform-passes/src/registry.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"
#include "zavel-transform-passes/src/runtime/root_windows.hpp"
#include "zavel-transform-passes/src/runtime/structural.hpp"
#include "zavel-transform-passes/src/runtime/text_local.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

namespace zavel_transform_passes::runtime {
namespace {

using zavel_syntax::StyleDialect;
using zavel_transform_cst::TRANSFORM_PASS_KIND_COUNT;
using Kind = zavel_transform_cst::TransformPassKind;
using helpers::ir_transaction::IrHelperResult;
using helpers::source_rewrite::RewriteResult;
using model::SupportsTargetCapabilityV0;
using model::TransformExecutionContextV0;
using model::TransformSemanticRemovalCandidate;
using structural::StructuralEntryAnswerV0;
using structural::StructuralEntryInputV0;
using text_local::TextLocalCandidateStepV0;
using zavel_transform_cst::transform_ir::TransformIrV0;
using enum text_local::TextLocalRewriteMode;

// -- Text-local operations ----------------------------------------------------------

// The domain passes take no pass-specific input from the context.
template <RewriteResult (*pass)(std::string_view, StyleDialect)>
RewriteResult ignoring_context(std::string_view source, StyleDialect dialect,
                               const TransformExecutionContextV0&) {
  // The pass is a template argument rather than a captured value, so each instance is a plain
  // function whose address fits a step slot of the constant table. A pass that needs something
  // from the context has to have an adapter of its own instead, or its input would be dropped
  // here.
  return pass(source, dialect);
}

// Already has the signature of a step, so the table names it directly. It stands apart from the
// other token rewrites because it puts a cheap screen before the lexer.
RewriteResult compress_numbers(std::string_view source, StyleDialect dialect,
                               const TransformExecutionContextV0&) {
  // Most windows hold no literal to shorten, which a search for a few bytes
  // tells without their tokens.
  if (!zavel_value_lattice::number::may_hold_compressible_numeric_token(source)) {
    // The screen may err only towards true. A needless true costs one run of the lexer, while a
    // wrong false would leave a literal uncompressed without any sign of it. The fields of the
    // result other than the text keep their defaults.
    return {.text = std::string(source)};
  }
  return helpers::source_rewrite::rewrite_lexer_tokens(source, dialect);
}

// A colour function lowering with the table and nesting rule of its pass.
template <Kind kind>
RewriteResult lower_color_functions(std::string_view source, StyleDialect dialect,
                                    const TransformExecutionContextV0&) {
  // Each kind has its own instance of the template and so its own static, which is looked up by
  // pass id on the first call and reused afterwards. The language guards that first initialisation
  // against concurrent callers, and the value is const from then on.
  static const std::optional<domains::color_lowering::ColorFunctionLowering> lowering =
      domains::color_lowering::color_function_lowering_for_pass(
          zavel_transform_cst::transform_pass_id(kind));
  // A kind for which the domain knows no lowering gives the text back unchanged instead of
  // failing, so a wrong template argument in the table would show up as a pass that never edits.
  if (!lowering) return {.text = std::string(source)};
  return domains::color_lowering::lower_static_color_function_references_with_lexer(
      source, dialect, *lowering->table, lowering->skip_nested_blocks);
}

// Vendor prefixing under the context's policy; a context without one asks
// for every prefix.
RewriteResult run_vendor_prefixing_text_local(std::string_view source, StyleDialect dialect,
                                              const TransformExecutionContextV0& context) {
  // A policy from the context is taken whole and not merged with the default. One that sets webkit
  // and leaves moz and ms false asks for webkit prefixes alone, while a missing policy asks for
  // all three.
  return domains::vendor_prefix::add_css_vendor_prefixes_with_lexer_and_policy(
      source, dialect,
      context.vendor_prefix_policy.value_or(
          model::TransformVendorPrefixPolicyV0{.webkit = true, .moz = true, .ms = true}));
}

// Needs the resolutions the context carries, so it cannot go through ignoring_context. The adapter
// passes on the list as it finds it.
RewriteResult resolve_css_modules_values(std::string_view source, StyleDialect dialect,
                                         const TransformExecutionContextV0& context) {
  return domains::css_modules_values::resolve_static_css_modules_values_with_lexer(
      source, dialect, context.css_module_value_resolutions);
}

// A pass and the candidates it read, as a step hands them on.
TextLocalCandidateStepV0 remove_stale_prefixes_with_candidates(std::string_view source,
                                                               StyleDialect dialect,
                                                               const TransformExecutionContextV0&) {
  // A single call yields both the new text and the candidates, so the two come from the same
  // reading of the source. The table lists this function next to the plain variant of the same
  // pass, and a change in what the pass removes has to reach both.
  domains::vendor_prefix::StalePrefixRemovalV0 removal =
      domains::vendor_prefix::remove_stale_css_vendor_prefixes_with_candidates(source, dialect);
  // Only the stale prefix list is filled, and the longhand list keeps its default. The removal is
  // a local that is not read again, so both of its parts can be moved out.
  return {.rewrite = std::move(removal.rewrite),
          .candidates = {.stale_prefixes = std::move(removal.candidates)}};
}

// The counterpart of the stale prefix step for shorthands. It differs in the field it fills,
// longhand_merges, by which a reader of the candidates can tell the two kinds apart.
TextLocalCandidateStepV0 combine_shorthands_with_candidates(std::string_view source,
                                                            StyleDialect dialect,
                                                            const TransformExecutionContextV0&) {
  domains::shorthand::ShorthandCombinationV0 combination =
      domains::shorthand::combine_css_shorthands_with_candidates(source, dialect);
  return {.rewrite = std::move(combination.rewrite),
          .candidates = {.longhand_merges = std::move(combination.candidates)}};
}

// -- Structural entry points --------------------------------------------------------

// The answer of an entry point that reports only how many nodes it changed.
IrHelperResult<StructuralEntryAnswerV0> counted(IrHelperResult<uint64_t> changed) {
  // The map touches the count of a success alone, and a refusal stays a refusal. The removals of
  // the answer are left at their default, so a pass that goes through here reports how much it
  // changed but not what.
  return changed.map(
      [](uint64_t count) { return StructuralEntryAnswerV0{.mutation_count = count}; });
}

// Serves two passes that differ in whether the dark mode setting counts. With the argument false
// the evaluator is told false whatever the input says; with true it is told what the input says.
// MediaStaticEval uses the first form and DeadMediaBranchRemoval the second, so a dark mode
// request has no effect on the former.
template <bool drop_dark_mode_from_context>
IrHelperResult<StructuralEntryAnswerV0> evaluate_media(TransformIrV0& ir,
                                                       const StructuralEntryInputV0& input) {
  return counted(domains::static_eval::evaluate_static_media_rules_with_ir_transaction_on_ir(
      ir, input.dialect, drop_dark_mode_from_context && input.drop_dark_mode_media_queries));
}

// Bound to both SupportsStaticEval and DeadSupportsBranchRemoval, whose rows differ in kind and
// detail texts but not in behaviour. A change made here for one of them changes the other as well.
IrHelperResult<StructuralEntryAnswerV0> evaluate_supports(TransformIrV0& ir,
                                                          const StructuralEntryInputV0& input) {
  std::optional<SupportsTargetCapabilityV0> capability;
  // Without a capability in the input the optional stays empty, so the evaluator can tell an
  // unknown target from one that is described.
  if (input.supports_target_capability) capability = *input.supports_target_capability;
  return counted(domains::static_eval::evaluate_static_supports_rules_with_ir_transaction_on_ir(
      ir, input.dialect, capability));
}

// Takes nothing but the dialect from the input, so the outcome for a sheet does not depend on the
// target or on the policy settings the media and supports adapters read.
IrHelperResult<StructuralEntryAnswerV0> evaluate_container(TransformIrV0& ir,
                                                           const StructuralEntryInputV0& input) {
  return counted(domains::static_eval::evaluate_static_container_rules_with_ir_transaction_on_ir(
      ir, input.dialect));
}

// The replacements are those listed in import_inlines, which the caller has filled in beforehand;
// the adapter itself looks up no import.
IrHelperResult<StructuralEntryAnswerV0> inline_imports(TransformIrV0& ir,
                                                       const StructuralEntryInputV0& input) {
  return counted(domains::import_inline::inline_css_imports_with_ir_transaction_on_ir(
      ir, input.dialect, input.import_inlines));
}

// The answer of a tree-shaking entry point: what it removed, and as many
// mutations.
IrHelperResult<StructuralEntryAnswerV0>
removing(IrHelperResult<std::vector<TransformSemanticRemovalCandidate>> removed) {
  // The result is turned into an rvalue first, so that the vector inside can be moved through the
  // map instead of copied.
  return std::move(removed).map([](std::vector<TransformSemanticRemovalCandidate> removals) {
    // Initialisers in braces run from left to right, so the size is read before the next one moves
    // the vector away. Three removals give a mutation_count of 3; with the two steps the other way
    // round, the count would be taken from a moved-from vector.
    return StructuralEntryAnswerV0{.mutation_count = removals.size(),
                                   .removals = std::move(removals)};
  });
}

// Renames and rules replaced whole are both edits in the count that comes back, so mutation_count
// can be read as the number of edits but not as the number of classes renamed.
IrHelperResult<StructuralEntryAnswerV0>
hash_css_module_class_names(TransformIrV0& ir, const StructuralEntryInputV0& input) {
  return counted(
      registry::rewrite_css_module_class_names_in_ir(ir, input.dialect, input.class_name_rewrites));
}

IrHelperResult<StructuralEntryAnswerV0>
shake_css_modules_values(TransformIrV0& ir, const StructuralEntryInputV0& input) {
  // Three lists of names go in by position: the pass's own names first, then keyframes, then
  // classes. The last two are needed besides the value names, so a caller that fills in
  // value_names alone gives this pass an incomplete picture of what is reachable.
  return removing(
      domains::css_modules_values::tree_shake_css_modules_values_with_ir_transaction_on_ir(
          ir, input.dialect, input.value_names, input.keyframe_names, input.class_names));
}

// Follows the same order of arguments as the value shaking, with custom property names in the
// first place. Keep the adapters alike, since the position alone tells the callee which list is
// which.
IrHelperResult<StructuralEntryAnswerV0>
shake_custom_properties(TransformIrV0& ir, const StructuralEntryInputV0& input) {
  return removing(
      domains::custom_property::tree_shake_css_custom_properties_with_ir_transaction_on_ir(
          ir, input.dialect, input.custom_property_names, input.keyframe_names, input.class_names));
}

// Deletes declarations and reports their number. The names the classes resolve to are not part of
// this answer; they are computed by the separate reader that default_structural_operations hands
// out.
IrHelperResult<StructuralEntryAnswerV0> resolve_composes(TransformIrV0& ir,
                                                         const StructuralEntryInputV0& input) {
  return counted(
      registry::resolve_css_module_composes_in_ir(ir, input.dialect, input.composes_resolutions));
}

// Class names are the one reachability list this pass reads. The answer holds one removal per rule
// edited, so a rule that loses two branches still counts once.
IrHelperResult<StructuralEntryAnswerV0> shake_class_rules(TransformIrV0& ir,
                                                          const StructuralEntryInputV0& input) {
  return removing(registry::tree_shake_css_class_rules_in_ir(ir, input.dialect, input.class_names));
}

IrHelperResult<StructuralEntryAnswerV0> shake_keyframes(TransformIrV0& ir,
                                                        const StructuralEntryInputV0& input) {
  // The keyframe list comes before the class list, and both parameters are spans of strings, so
  // the compiler would accept them swapped. The pass would then keep keyframes by class names and
  // judge the rules by keyframe names.
  return removing(registry::tree_shake_css_keyframes_in_ir(ir, input.dialect, input.keyframe_names,
                                                           input.class_names));
}

// Routing changes values and removes nothing that would need a candidate, so it answers through
// counted like the other rewriting passes.
IrHelperResult<StructuralEntryAnswerV0> route_design_tokens(TransformIrV0& ir,
                                                            const StructuralEntryInputV0& input) {
  return counted(domains::design_token::route_design_token_values_with_ir_transaction_on_ir(
      ir, input.dialect, input.design_token_routes));
}

// Has a companion, nesting_unwrap_finds_no_edit, which tells without the IR that this function
// would edit nothing. When the unwrap learns to edit a further shape of rule, the screen must
// learn it too.
IrHelperResult<StructuralEntryAnswerV0> unwrap_nesting(TransformIrV0& ir,
                                                       const StructuralEntryInputV0& input) {
  return counted(domains::nesting::unwrap_css_nesting_with_ir_transaction_on_ir(ir, input.dialect));
}

// Answers with a count although rules are deleted. Candidates are reported by the tree-shaking
// entries, whose deletions rest on reachability, whereas this one rests on an exact duplicate in
// the same sheet.
IrHelperResult<StructuralEntryAnswerV0> dedupe_rules(TransformIrV0& ir,
                                                     const StructuralEntryInputV0& input) {
  return counted(
      domains::rule_cleanup::dedupe_exact_css_rules_with_ir_transaction_on_ir(ir, input.dialect));
}

IrHelperResult<StructuralEntryAnswerV0> remove_empty_rules(TransformIrV0& ir,
                                                           const StructuralEntryInputV0& input) {
  return counted(
      domains::rule_cleanup::remove_empty_css_rules_with_ir_transaction_on_ir(ir, input.dialect));
}

// Joins neighbours that share a selector: two adjacent rules for .a become one that holds the
// declarations of both, in their order. merge_selectors is the mirror case and should not be
// mistaken for it.
IrHelperResult<StructuralEntryAnswerV0> merge_rules(TransformIrV0& ir,
                                                    const StructuralEntryInputV0& input) {
  return counted(
      domains::rule_merge::merge_adjacent_same_selector_css_rules_with_ir_transaction_on_ir(
          ir, input.dialect));
}

// Joins neighbours that share a declaration block: adjacent rules for .a and .b with the same
// block become one rule with both selectors.
IrHelperResult<StructuralEntryAnswerV0> merge_selectors(TransformIrV0& ir,
                                                        const StructuralEntryInputV0& input) {
  return counted(
      domains::rule_merge::merge_adjacent_same_block_css_selectors_with_ir_transaction_on_ir(
          ir, input.dialect));
}

// Passes on closed_bundle, which the cascade proof takes as its witness. The scope variant below
// has no such parameter, so whether the bundle is closed makes no difference to its entry point.
IrHelperResult<StructuralEntryAnswerV0> flatten_layers(TransformIrV0& ir,
                                                       const StructuralEntryInputV0& input) {
  return counted(registry::flatten_css_layers_in_ir(ir, input.dialect, input.closed_bundle));
}

IrHelperResult<StructuralEntryAnswerV0> flatten_scopes(TransformIrV0& ir,
                                                       const StructuralEntryInputV0& input) {
  return counted(registry::flatten_css_scopes_in_ir(ir, input.dialect));
}

// The unwrap edits only a style rule that holds a nested block, and nothing
// in a Less sheet, where any rule may be called as a mixin.
bool nesting_unwrap_finds_no_edit(std::string_view text, StyleDialect dialect) {
  // A true answer claims that the entry point would change nothing, so doubt has to end in false.
  // Less is settled without lexing and plain CSS by its tokens, while any other dialect gives
  // false and leaves the finding to the entry point. The order of the terms keeps the lexer from
  // running where its tokens would not decide anything.
  return dialect == StyleDialect::Less ||
         (dialect == StyleDialect::Css &&
          root_windows::nests_no_block_in_style_rules(*lex_cache::active_lex_tokens(text, dialect),
                                                      dialect));
}

// -- The table ----------------------------------------------------------------------

// A text-local pass's dispatch row and the steps bound to it, run in order
// (none while its operation is not bound); the one step that hands on its
// proof candidates, when the pass's obligations are made of them.
struct TextLocalRow {
  std::string_view message{};
  // Copied as it stands into the dispatch row; nothing in the derivation of the tables depends on
  // its value.
  uint8_t window_class = 0;
  text_local::TextLocalRewriteMode rewrite_mode = WholeSource;
  // Must be filled from the front, because the bindings take as many leading slots as there are
  // non-null ones. A row holding null and then a function would count one step and bind the null
  // slot. The second slot is null for a pass with one step.
  std::array<text_local::TextLocalOperation, 2> steps{};
  // Attached to the first step when the bindings are made, so it has to do the same rewrite as
  // steps[0].
  text_local::TextLocalCandidateOperation step_with_candidates = nullptr;
};

// A structural pass's dispatch row and its entry point (none while it is not
// bound), with the screen that speaks for that entry point.
struct StructuralRow {
  std::string_view statement{};
  // Becomes the floor of the guarantee in the dispatch row. A row that leaves it out gets 6, so a
  // pass that belongs to another floor has to state it.
  uint8_t floor = 6;
  std::string_view applied_detail{};
  std::string_view rejected_detail{};
  // A null entry keeps the pass in the dispatch table, with its statement and texts, but out of
  // the entry bindings. NativeCssStaticEval is in that state, and is_bound answers false for it.
  structural::StructuralEntryPoint entry = nullptr;
  // Null means that the entry point has no screen. Of the rows below, NestingUnwrap sets one.
  structural::StructuralNoEditScreen finds_no_edit = nullptr;
};

// One pass: the admission facts its catalogue entry does not tell, and the
// row of the lane that entry names (none for module evaluation and
// printing, whose lanes hold one fixed runner each).
struct PassRow {
  // The default is the kind with value 0. A row that forgets to name its kind therefore claims to
  // be WhitespaceStrip, which the check below turns down at any position but the first.
  Kind kind = Kind::WhitespaceStrip;
  bool flatten = false;
  // Set for a pass whose result is observed from its printed text. It is independent of flatten:
  // both flatten rows set it, and so does NestingUnwrap, which is no flatten pass.
  bool reparses_output = false;
  // At most one of the two lane rows may be present, and which one follows from the catalogue.
  // Where neither is, the lane has a runner that is not described here.
  std::optional<TextLocalRow> text_local{};
  std::optional<StructuralRow> structural{};
};

// A new pass goes in at the position of its kind, not at the end, and needs the row of its lane.
// StringQuoteNormalize is the one pass with two steps, font declarations first and quotes second.
// ScssModuleEvaluate, LessModuleEvaluate and PrintCss carry a kind and no lane row. Texts and
// function addresses must be constant expressions, since the tables below are computed from this
// array during compilation.
constexpr PassRow ROWS[] = {
    {.kind = Kind::WhitespaceStrip,
     .text_local =
         TextLocalRow{
             .message =
                 "normalized lexer trivia where adjacent token boundaries remain unambiguous",
             .window_class = 0,
             .rewrite_mode = WholeSource,
             .steps = {ignoring_context<domains::trivia::normalize_css_whitespace_with_lexer>}}},
    {.kind = Kind::CommentStrip,
     .text_local =
         TextLocalRow{.message = "removed CSS block comments outside string literals",
                      .window_class = 0,
                      .rewrite_mode = WholeSource,
                      .steps = {ignoring_context<domains::trivia::strip_css_comments_with_lexer>}}},
    {.kind = Kind::NumberCompression,
     .text_local =
         TextLocalRow{.message =
                          "compressed lexer numeric tokens without touching identifiers or strings",
                      .window_class = 3,
                      .rewrite_mode = PerWindow,
                      .steps = {compress_numbers}}},
    {.kind = Kind::UnitNormalization,
     .text_local =
         TextLocalRow{.message = "normalized zero length units and known CSS unit casing inside "
                                 "declaration contexts",
                      .window_class = 3,
                      .rewrite_mode = PerWindow,
                      .steps = {ignoring_context<domains::unit::normalize_css_units_with_lexer>}}},
    {.kind = Kind::ColorCompression,
     .text_local =
         TextLocalRow{.message = "compressed static declaration color values and hex color tokens",
                      .window_class = 3,
                      .rewrite_mode = PerWindow,
                      .steps = {ignoring_context<domains::color::compress_css_colors_with_lexer>}}},
    {.kind = Kind::UrlQuoteStrip,
     .text_local =
         TextLocalRow{.message = "stripped quotes from safe url() string arguments",
                      .window_class = 3,
                      .rewrite_mode = PerWindow,
                      .steps = {ignoring_context<domains::text::strip_css_url_quotes_with_lexer>}}},
    {.kind = Kind::StringQuoteNormalize,
     .text_local =
         TextLocalRow{
             .message = "normalized safe CSS string tokens, declaration-scoped font family "
                        "strings, and static font "
                        "keyword aliases",
             .window_class = 3,
             .rewrite_mode = PerWindow,
             .steps = {ignoring_context<domains::text::normalize_css_font_declarations_with_lexer>,
                       ignoring_context<domains::text::normalize_css_string_quotes_with_lexer>}}},
    {.kind = Kind::SelectorIsWhereCompression,
     .text_local =
         TextLocalRow{.message = "compressed :is/:where selector functions and keyframe selector "
                                 "aliases only when matching "
                                 "semantics are preserved",
                      .window_class = 1,
                      .rewrite_mode = WholeSource,
                      .steps = {ignoring_context<
                          domains::selector::compress_css_is_where_selectors_with_lexer>}}},
    {.kind = Kind::ShorthandCombining,
     .text_local =
         TextLocalRow{
             .message = "combined safe shorthand declarations and adjacent longhands only with "
                        "cascade-preserving "
                        "proofs",
             .window_class = 2,
             .rewrite_mode = PerWindow,
             .steps = {ignoring_context<domains::shorthand::combine_css_shorthands_with_lexer>},
             .step_with_candidates = combine_shorthands_with_candidates}},
    {.kind = Kind::RuleDeduplication,
     .structural =
         StructuralRow{.statement = "removes only statically equivalent duplicate rules",
                       .floor = 4,
                       .applied_detail = "removed cascade-safe duplicate ordinary rules while "
                                         "preserving the final occurrence",
                       .rejected_detail =
                           "typed IR transaction rejected the rule deduplication rewrite",
                       .entry = dedupe_rules}},
    {.kind = Kind::RuleMerging,
     .structural =
         StructuralRow{
             .statement = "combines adjacent declarations without reachability pruning",
             .floor = 6,
             .applied_detail =
                 "merged adjacent same-selector ordinary rule runs without reordering declarations",
             .rejected_detail = "typed IR transaction rejected the rule merging rewrite",
             .entry = merge_rules}},
    {.kind = Kind::SelectorMerging,
     .structural =
         StructuralRow{
             .statement = "combines equivalent selector blocks without reachability pruning",
             .floor = 6,
             .applied_detail =
                 "merged adjacent ordinary rule runs with identical declaration blocks",
             .rejected_detail = "typed IR transaction rejected the selector merging rewrite",
             .entry = merge_selectors}},
    {.kind = Kind::EmptyRuleRemoval,
     .structural =
         StructuralRow{
             .statement = "removes only structurally empty rules",
             .floor = 4,
             .applied_detail = "removed ordinary empty rules with no comments or at-rule semantics",
             .rejected_detail = "typed IR transaction rejected the empty-rule structural rewrite",
             .entry = remove_empty_rules}},
    {.kind = Kind::VendorPrefixing,
     .text_local =
         TextLocalRow{.message =
                          "inserted target-aware vendor-prefixed declaration synonyms when absent",
                      .window_class = 2,
                      .rewrite_mode = WholeSource,
                      .steps = {run_vendor_prefixing_text_local}}},
    {.kind = Kind::StalePrefixRemoval,
     .text_local =
         TextLocalRow{.message = "removed explicit stale prefixed declarations only when an exact "
                                 "unprefixed peer proves "
                                 "equivalence",
                      .window_class = 2,
                      .rewrite_mode = PerWindow,
                      .steps = {ignoring_context<
                          domains::vendor_prefix::remove_stale_css_vendor_prefixes_with_lexer>},
                      .step_with_candidates = remove_stale_prefixes_with_candidates}},
    {.kind = Kind::LightDarkLowering,
     .text_local =
         TextLocalRow{
             .message = "lowered light-dark() color references into dark media branches",
             .window_class = 3,
             .rewrite_mode = PerWindow,
             .steps =
                 {ignoring_context<domains::color_lowering::lower_css_light_dark_with_lexer>}}},
    {.kind = Kind::ColorMixLowering,
     .text_local =
         TextLocalRow{.message =
                          "lowered static srgb color-mix() references with static color operands",
                      .window_class = 3,
                      .rewrite_mode = PerWindow,
                      .steps = {lower_color_functions<Kind::ColorMixLowering>}}},
    {.kind = Kind::OklchOklabLowering,
     .text_local =
         TextLocalRow{.message = "lowered in-gamut oklab()/oklch() color references to srgb",
                      .window_class = 3,
                      .rewrite_mode = PerWindow,
                      .steps = {lower_color_functions<Kind::OklchOklabLowering>}}},
    {.kind = Kind::ColorFunctionLowering,
     .text_local =
         TextLocalRow{.message = "lowered static color(...) references with static channels",
                      .window_class = 3,
                      .rewrite_mode = PerWindow,
                      .steps = {lower_color_functions<Kind::ColorFunctionLowering>}}},
    {.kind = Kind::RelativeColorLowering,
     .text_local =
         TextLocalRow{.message =
                          "lowered static rgb(from ...) relative-color references to absolute srgb",
                      .window_class = 3,
                      .rewrite_mode = PerWindow,
                      .steps = {lower_color_functions<Kind::RelativeColorLowering>}}},
    {.kind = Kind::LogicalToPhysical,
     .text_local =
         TextLocalRow{
             .message = "lowered logical properties only under static horizontal writing direction",
             .window_class = 2,
             .rewrite_mode = PerWindow,
             .steps =
                 {ignoring_context<domains::logical::lower_css_logical_to_physical_with_lexer>}}},
    {.kind = Kind::NestingUnwrap,
     .reparses_output = true,
     .structural =
         StructuralRow{
             .statement = "expands nested selectors without reachability pruning",
             .floor = 6,
             .applied_detail = "unwrapped nested ordinary rules and conditional group rules",
             .rejected_detail = "typed IR transaction rejected the nesting structural rewrite",
             .entry = unwrap_nesting,
             .finds_no_edit = nesting_unwrap_finds_no_edit}},
    {.kind = Kind::ScopeFlatten,
     .flatten = true,
     .reparses_output = true,
     .structural =
         StructuralRow{
             .statement = "requires accepted scope-flatten obligations",
             .floor = 5,
             .applied_detail =
                 "flattened only @scope candidates accepted by the cascade scope-flatten proof",
             .rejected_detail = "typed IR transaction rejected the scope structural rewrite",
             .entry = flatten_scopes}},
    {.kind = Kind::LayerFlatten,
     .flatten = true,
     .reparses_output = true,
     .structural =
         StructuralRow{
             .statement = "requires accepted layer-flatten obligations",
             .floor = 5,
             .applied_detail =
                 "flattened only @layer candidates accepted by the closed-bundle cascade proof",
             .rejected_detail = "typed IR transaction rejected the layer structural rewrite",
             .entry = flatten_layers}},
    {.kind = Kind::SupportsStaticEval,
     .structural =
         StructuralRow{
             .statement = "removes only statically decided supports branches",
             .floor = 4,
             .applied_detail =
                 "evaluated simple @supports branches with cascade supports-static witness",
             .rejected_detail =
                 "typed IR transaction rejected the supports static structural rewrite",
             .entry = evaluate_supports}},
    {.kind = Kind::MediaStaticEval,
     .structural =
         StructuralRow{.statement = "removes only statically unsatisfiable media branches",
                       .floor = 4,
                       .applied_detail = "evaluated literal @media all/not all branches and "
                                         "normalized simple min/max media ranges",
                       .rejected_detail =
                           "typed IR transaction rejected the media static structural rewrite",
                       .entry = evaluate_media<false>}},
    {.kind = Kind::ContainerStaticEval,
     .structural =
         StructuralRow{
             .statement = "removes only statically unsatisfiable container branches",
             .floor = 4,
             .applied_detail =
                 "removed @container branches whose size condition is provably unsatisfiable",
             .rejected_detail =
                 "typed IR transaction rejected the container static structural rewrite",
             .entry = evaluate_container}},
    {.kind = Kind::NativeCssStaticEval,
     .structural =
         StructuralRow{
             .statement = "folds only statically evaluable native CSS expressions",
             .floor = 4,
             .applied_detail = "folded fully static native CSS if() values and native CSS function "
                               "calls while preserving "
                               "runtime-dependent constructs",
             .rejected_detail =
                 "typed IR transaction rejected the native CSS static structural rewrite"}},
    {.kind = Kind::CalcReduction,
     .text_local =
         TextLocalRow{.message = "reduced whole-value CSS math functions with static same-unit "
                                 "arithmetic and identity "
                                 "operations",
                      .window_class = 3,
                      .rewrite_mode = PerWindow,
                      .steps = {ignoring_context<domains::calc::reduce_css_calc_with_lexer>}}},
    {.kind = Kind::ImportInline,
     .structural =
         StructuralRow{
             .statement = "materializes explicitly resolved imports without reachability pruning",
             .floor = 6,
             .applied_detail = "replaced resolved @import directives and optional Less imports",
             .rejected_detail =
                 "typed IR transaction rejected the import-inline structural rewrite",
             .entry = inline_imports}},
    {.kind = Kind::ScssModuleEvaluate},
    {.kind = Kind::LessModuleEvaluate},
    {.kind = Kind::HashCssModuleClassNames,
     .structural =
         StructuralRow{
             .statement = "rewrites selectors through an explicit identity map",
             .floor = 6,
             .applied_detail = "rewrote CSS Modules class selectors and scope markers through the "
                               "structural IR boundary",
             .rejected_detail =
                 "typed IR transaction rejected the CSS Modules class hashing structural rewrite",
             .entry = hash_css_module_class_names}},
    {.kind = Kind::ResolveCssModulesComposes,
     .structural =
         StructuralRow{
             .statement = "materializes explicit CSS Modules composition resolution",
             .floor = 6,
             .applied_detail =
                 "removed resolved CSS Modules composes declarations using an explicit export set",
             .rejected_detail =
                 "typed IR transaction rejected the CSS Modules composes structural rewrite",
             .entry = resolve_composes}},
    {.kind = Kind::ValueResolution,
     .text_local = TextLocalRow{.message = "resolved whole-value references from unique local "
                                           "literal CSS Modules @value declarations",
                                .window_class = 3,
                                .rewrite_mode = WholeSource,
                                .steps = {resolve_css_modules_values}}},
    {.kind = Kind::StaticVarSubstitution,
     .text_local =
         TextLocalRow{
             .message =
                 "resolved whole-value var() references from unique static :root custom properties",
             .window_class = 3,
             .rewrite_mode = WholeSource,
             .steps = {ignoring_context<
                 domains::custom_property::substitute_static_css_custom_properties_with_lexer>}}},
    {.kind = Kind::TreeShakeClass,
     .structural =
         StructuralRow{
             .statement =
                 "removes class rules only from a closed-world reachability over-approximation",
             .floor = 1,
             .applied_detail = "removed unreachable class-owned selector rules under an explicit "
                               "closed-world bundle",
             .rejected_detail =
                 "typed IR transaction rejected the class tree-shake structural rewrite",
             .entry = shake_class_rules}},
    {.kind = Kind::TreeShakeKeyframes,
     .structural =
         StructuralRow{
             .statement =
                 "removes keyframes only from a closed-world reachability over-approximation",
             .floor = 1,
             .applied_detail =
                 "removed unreferenced @keyframes under an explicit closed-world bundle",
             .rejected_detail =
                 "typed IR transaction rejected the keyframes tree-shake structural rewrite",
             .entry = shake_keyframes}},
    {.kind = Kind::TreeShakeValue,
     .structural = StructuralRow{.statement = "removes CSS Modules values only from a closed-world "
                                              "reachability over-approximation",
                                 .floor = 1,
                                 .applied_detail = "removed unreachable local CSS Modules @value "
                                                   "declarations under an explicit closed-world "
                                                   "bundle",
                                 .rejected_detail = "typed IR transaction rejected the CSS Modules "
                                                    "value tree-shake structural rewrite",
                                 .entry = shake_css_modules_values}},
    {.kind = Kind::TreeShakeCustomProperty,
     .structural =
         StructuralRow{.statement = "removes custom properties only from a closed-world "
                                    "reachability over-approximation",
                       .floor = 1,
                       .applied_detail = "removed unreachable custom-property declarations under "
                                         "an explicit closed-world bundle",
                       .rejected_detail = "typed IR transaction rejected the custom-property "
                                          "tree-shake structural rewrite",
                       .entry = shake_custom_properties}},
    {.kind = Kind::DeadMediaBranchRemoval,
     .structural =
         StructuralRow{
             .statement = "removes only media branches selected by explicit static policy",
             .floor = 4,
             .applied_detail =
                 "removed dead @media branches through the static cascade witness evaluator",
             .rejected_detail = "typed IR transaction rejected the dead media structural rewrite",
             .entry = evaluate_media<true>}},
    {.kind = Kind::DeadSupportsBranchRemoval,
     .structural =
         StructuralRow{
             .statement = "removes only statically decided supports branches",
             .floor = 4,
             .applied_detail =
                 "removed dead @supports branches through the static cascade witness evaluator",
             .rejected_detail =
                 "typed IR transaction rejected the dead supports structural rewrite",
             .entry = evaluate_supports}},
    {.kind = Kind::DesignTokenRouting,
     .structural =
         StructuralRow{
             .statement = "rewrites values through explicit design-token routes",
             .floor = 6,
             .applied_detail =
                 "routed whole-value design-token references through explicit bridge token routes",
             .rejected_detail = "typed IR transaction rejected the design-token structural rewrite",
             .entry = route_design_tokens}},
    {.kind = Kind::PrintCss},
};

// The catalogue's lane of each pass, which the row's lane must match.
constexpr zavel_transform_cst::TransformPassLane CATALOGUE_LANES[] = {
#define ZAVEL_TRANSFORM_PASS(Name, json_name, pass_id, label, Lane, phase, ordinal, ...)           \
  zavel_transform_cst::TransformPassLane::Lane,
#include "zavel-transform-cst/src/pass_kinds.def"
};

// Runs during compilation and compares three things for each position: the kind, the presence of a
// text-local row and the presence of a structural row. The lane tests are equalities and so work
// both ways: a Token pass without a text-local row fails, and so does a Structural pass that has
// one.
constexpr bool rows_cover_every_pass_in_its_lane() {
  // Comes before the loop because equal sizes are what lets any catalogue kind index ROWS later
  // on. A missing last row would otherwise pass, as the loop looks only at rows that exist.
  if (std::size(ROWS) != TRANSFORM_PASS_KIND_COUNT) return false;
  for (std::size_t at = 0; at < std::size(ROWS); ++at) {
    const PassRow& row = ROWS[at];
    const zavel_transform_cst::TransformPassLane lane = CATALOGUE_LANES[at];
    // Equality with the position proves order and uniqueness together. If the rows of CommentStrip
    // and NumberCompression changed places, position 1 would hold kind 2 and the build would stop.
    if (static_cast<std::size_t>(row.kind) != at ||
        row.text_local.has_value() != (lane == zavel_transform_cst::TransformPassLane::Token) ||
        row.structural.has_value() !=
            (lane == zavel_transform_cst::TransformPassLane::Structural)) {
      return false;
    }
  }
  return true;
}
// The lookups by kind further down read ROWS and the derived indexes without comparing kinds
// again, so they are right only while this holds.
static_assert(rows_cover_every_pass_in_its_lane(),
              "ROWS must hold every pass once, in kind order, with the row of its catalogue lane");

// Gives the array sizes of the derived tables, which must be known before the tables are filled.
// The callback may answer 0 or 1 to count rows, or a larger number to count what a row holds, as
// bound_steps does.
template <class Count> constexpr std::size_t count_in_rows(Count count) {
  std::size_t total = 0;
  for (const PassRow& row : ROWS) total += count(row);
  return total;
}

// Answers 2 for StringQuoteNormalize, 1 for a pass such as CommentStrip and 0 for a row outside
// the text-local lane. The cast is there because count_if returns a signed difference.
constexpr std::size_t bound_steps(const PassRow& row) {
  if (!row.text_local) return 0;
  return static_cast<std::size_t>(std::ranges::count_if(
      row.text_local->steps, [](text_local::TextLocalOperation step) { return step != nullptr; }));
}

// A pass outside both tabled lanes counts as bound, since its lane brings a fixed runner and has
// no slot here that could be empty.
constexpr bool is_bound(const PassRow& row) {
  if (row.text_local) return bound_steps(row) > 0;
  if (row.structural) return row.structural->entry != nullptr;
  return true;
}

constexpr auto TEXT_LOCAL_TABLE = [] {
  std::array<text_local::TransformTextLocalDispatchRowV0,
             count_in_rows([](const PassRow& row) { return row.text_local ? 1 : 0; })>
      table{};
  // The loop below must skip the same rows as the count that sized the table. If it took more, the
  // write past the end would fail the constant evaluation; if it took fewer, rows of defaults
  // would be left at the end.
  std::size_t next = 0;
  for (const PassRow& row : ROWS) {
    if (!row.text_local) continue;
    // Rows are appended in the order of ROWS, so the table is sorted by kind, but a position in it
    // is not a kind. TEXT_LOCAL_ROW_BY_KIND makes that translation.
    table[next++] = {.message = row.text_local->message,
                     .kind = row.kind,
                     .window_class = row.text_local->window_class,
                     .rewrite_mode = row.text_local->rewrite_mode};
  }
  return table;
}();

// A pass with two steps binds each; the one with proof candidates is that of
// a pass with one step.
constexpr auto TEXT_LOCAL_BINDINGS = [] {
  // Sized by steps and not by passes, so it can be longer than the dispatch table.
  std::array<text_local::TextLocalOperationBindingV0, count_in_rows(bound_steps)> bindings{};
  std::size_t next = 0;
  for (const PassRow& row : ROWS) {
    // Steps of one pass end up next to each other and in running order, which a reader of the
    // bindings can rely on. StringQuoteNormalize gives two entries in a row, ShorthandCombining a
    // single one that carries both the plain operation and the variant with candidates.
    for (std::size_t step = 0; step < bound_steps(row); ++step) {
      bindings[next++] = {.kind = row.kind,
                          .operation = row.text_local->steps[step],
                          .operation_with_candidates =
                              step == 0 ? row.text_local->step_with_candidates : nullptr};
    }
  }
  return bindings;
}();

constexpr auto STRUCTURAL_TABLE = [] {
  std::array<structural::TransformStructuralDispatchRowV0,
             count_in_rows([](const PassRow& row) { return row.structural ? 1 : 0; })>
      table{};
  // Follows the same scheme as the text-local table: the filter of the count and the filter of the
  // loop have to stay alike.
  std::size_t next = 0;
  for (const PassRow& row : ROWS) {
    if (!row.structural) continue;
    // The kind is stored inside the guarantee and not in the row itself, which is why the index
    // below asks row.kind() here and reads a plain field for the text-local rows.
    table[next++] = {.guarantee = {.statement = row.structural->statement,
                                   .kind = row.kind,
                                   .floor = row.structural->floor},
                     .applied_detail = row.structural->applied_detail,
                     .rejected_detail = row.structural->rejected_detail};
  }
  return table;
}();

constexpr auto STRUCTURAL_ENTRIES = [] {
  std::array<structural::StructuralEntryBindingV0, count_in_rows([](const PassRow& row) {
               return row.structural && row.structural->entry ? 1 : 0;
             })>
      entries{};
  std::size_t next = 0;
  for (const PassRow& row : ROWS) {
    // Leaves out passes without an entry point, so this array may be shorter than STRUCTURAL_TABLE
    // and the two must not be walked side by side. Match them by kind.
    if (!row.structural || !row.structural->entry) continue;
    entries[next++] = {.kind = row.kind,
                       .entry = row.structural->entry,
                       .finds_no_edit = row.structural->finds_no_edit};
  }
  return entries;
}();

// Each pass's row of a lane table, null for a pass outside that lane.
template <class Row, std::size_t size>
constexpr std::array<const Row*, TRANSFORM_PASS_KIND_COUNT>
rows_by_kind(const std::array<Row, size>& table, Kind (*kind_of)(const Row&)) {
  // The empty braces set each pointer to null, and the loop then fills in the kinds the table
  // holds. For TEXT_LOCAL_TABLE the slot of CommentStrip points to its row and the slot of
  // RuleMerging stays null.
  std::array<const Row*, TRANSFORM_PASS_KIND_COUNT> index{};
  // Stores addresses of elements, so the table passed in has to outlive the index. Both tables are
  // constants at namespace scope, which also makes these addresses usable in a constant
  // expression; a local table would not do.
  for (const Row& row : table) index[static_cast<std::size_t>(kind_of(row))] = &row;
  return index;
}

// The plus turns the lambda into a function pointer. Without it the closure type would not match
// the pointer parameter from which Row is also deduced, and the call would not compile.
constexpr auto TEXT_LOCAL_ROW_BY_KIND = rows_by_kind(
    TEXT_LOCAL_TABLE,
    +[](const text_local::TransformTextLocalDispatchRowV0& row) { return row.kind; });
// Covers a structural pass even if it has no entry point, so a non-null row here does not mean
// that the pass can run; is_transform_pass_bound answers that.
constexpr auto STRUCTURAL_ROW_BY_KIND = rows_by_kind(
    STRUCTURAL_TABLE,
    +[](const structural::TransformStructuralDispatchRowV0& row) { return row.kind(); });

// What the admission reads of the catalogue's observation contract (see
// pass_observations.def): a pass touching axis 2 removes, merges, unwraps or
// flattens rules, which the semantic observation then verifies; witness 17
// is the reachability witness of the tree-shaking passes.
template <class... Codes> constexpr bool touches_rule_structure(Codes... axes) {
  // The fold is false for an empty list, so a run that touches no axis is not observed. The codes
  // 1, 2, 5 give true, and 1, 5 give false.
  return ((axes == 2) || ...);
}
// Works on the witness list as the function above does on the axes: one match anywhere in the list
// is enough, and the other codes are of no concern here.
template <class... Codes> constexpr bool witnesses_reachability(Codes... witnesses) {
  return ((witnesses == 17) || ...);
}

// One entry of the contract, reduced to the two answers the admissions need. It speaks for a range
// of kinds from first to last, both included, so the numeric order of the kinds matters here as
// well.
struct ObservationRun {
  Kind first;
  Kind last;
  bool rule_structure;
  bool reachability;
};

// The touched and witnesses arguments arrive as lists in parentheses, which does two jobs: the
// commas inside do not split the macro's arguments, and the list placed after a function name
// forms its call. A list (2, 5) for touched thus expands to touches_rule_structure (2, 5).
constexpr ObservationRun OBSERVATION_RUNS[] = {
#define ZAVEL_PASS_OBSERVATION(first, last, touched, preserved, witnesses)                         \
  {Kind::first, Kind::last, touches_rule_structure touched, witnesses_reachability witnesses},
#include "zavel-transform-cst/src/pass_observations.def"
};

constexpr auto ADMISSIONS = [] {
  // A kind that no run covers keeps the default admission, and if two runs named the same kind,
  // the later one would decide.
  std::array<bindings::TransformPassAdmissionV0, TRANSFORM_PASS_KIND_COUNT> admissions{};
  for (const ObservationRun& run : OBSERVATION_RUNS) {
    // The upper bound is included, so a run whose first and last are the same kind covers that one
    // pass. The counter is a number because the same value indexes both admissions and ROWS.
    for (auto at = static_cast<std::size_t>(run.first); at <= static_cast<std::size_t>(run.last);
         ++at) {
      // Joins two sources: observed and tree_shaking come from the observation contract, flatten
      // and reparses_output from the row. For LayerFlatten the row supplies true for both of its
      // fields, for NestingUnwrap false and true. The assertion above ensures that ROWS[at] is the
      // row of kind at.
      admissions[at] = {.observed = run.rule_structure,
                        .flatten = ROWS[at].flatten,
                        .tree_shaking = run.reachability,
                        .reparses_output = ROWS[at].reparses_output};
    }
  }
  return admissions;
}();

}  // namespace

// The three is_ predicates and observes_reparsed_output of the admission checks come down to this
// read. The kind is an index here, so it has to be one of the catalogue's enumerators.
bindings::TransformPassAdmissionV0 bindings::transform_pass_admission(TransformPassKind kind) {
  return ADMISSIONS[static_cast<std::size_t>(kind)];
}

// Reads ROWS itself instead of a derived table, because the passes without a lane row appear in
// none of them.
bool bindings::is_transform_pass_bound(TransformPassKind kind) {
  return is_bound(ROWS[static_cast<std::size_t>(kind)]);
}

// The span refers to a constant with static storage, so it stays valid for the whole run and can
// be kept by the caller. The same goes for the other spans and row pointers handed out below.
std::span<const text_local::TransformTextLocalDispatchRowV0>
text_local::text_local_dispatch_table() {
  return TEXT_LOCAL_TABLE;
}

// Null for a pass of another lane, which makes this a test of the lane as well as a lookup.
// Callers have to check before they read the row.
const text_local::TransformTextLocalDispatchRowV0*
text_local::text_local_dispatch_row(TransformPassKind kind) {
  return TEXT_LOCAL_ROW_BY_KIND[static_cast<std::size_t>(kind)];
}

// May hold more than one binding for a kind, so a search that stops at the first match would miss
// the second step of StringQuoteNormalize.
std::span<const text_local::TextLocalOperationBindingV0>
text_local::default_text_local_operation_bindings() {
  return TEXT_LOCAL_BINDINGS;
}

// Includes passes without an entry point, so that their statement and floor can be listed although
// nothing is bound to them.
std::span<const structural::TransformStructuralDispatchRowV0>
structural::structural_dispatch_table() {
  return STRUCTURAL_TABLE;
}

// Null outside the structural lane. The row describes the pass, while the function to call is
// found through the entries of the operations below.
const structural::TransformStructuralDispatchRowV0*
structural::structural_dispatch_row(TransformPassKind kind) {
  return STRUCTURAL_ROW_BY_KIND[static_cast<std::size_t>(kind)];
}

// Bundles what a structural run calls, so that a caller may put other operations in its place. The
// composes reader has a field of its own because it leaves the IR alone and answers resolutions,
// which does not fit the signature of an entry point.
structural::StructuralOperationsV0 structural::default_structural_operations() {
  return {.entries = STRUCTURAL_ENTRIES,
          .composes_resolutions = registry::css_module_composes_resolutions_for_ir};
}

}  // namespace zavel_transform_passes::runtime
