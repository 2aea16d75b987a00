#include "zavel-transform-passes/src/runtime/text_local.hpp"

#include "base/src/saturating.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/domains/calc.hpp"
#include "zavel-transform-passes/src/domains/color.hpp"
#include "zavel-transform-passes/src/domains/color_lowering.hpp"
#include "zavel-transform-passes/src/domains/css_modules_values.hpp"
#include "zavel-transform-passes/src/domains/logical.hpp"
#include "zavel-transform-passes/src/domains/selector.hpp"
#include "zavel-transform-passes/src/domains/shorthand.hpp"
#include "zavel-transform-passes/src/domains/text.hpp"
#include "zavel-transform-passes/src/domains/trivia.hpp"
#include "zavel-transform-passes/src/domains/unit.hpp"
#include "zavel-transform-passes/src/domains/vendor_prefix.hpp"
#include "zavel-transform-passes/src/runtime/provenance.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <array>
#include <iterator>

namespace zavel_transform_passes::runtime::text_local {
namespace {

using helpers::source_rewrite::TransformTextLocalWindowRewriteV0;
using zavel_syntax::SyntaxKind;
using zavel_transform_cst::transform_ir::IrNodeKindV0;
using Kind = TransformPassKind;
using enum TextLocalRewriteMode;

constexpr std::array<TransformTextLocalDispatchRowV0, 20> TABLE{{
    {"normalized lexer trivia where adjacent token boundaries remain unambiguous",
     Kind::WhitespaceStrip, 0, WholeSource},
    {"removed CSS block comments outside string literals", Kind::CommentStrip, 0, WholeSource},
    {"compressed lexer numeric tokens without touching identifiers or strings",
     Kind::NumberCompression, 3, PerWindow},
    {"normalized zero length units and known CSS unit casing inside declaration contexts",
     Kind::UnitNormalization, 3, PerWindow},
    {"compressed static declaration color values and hex color tokens", Kind::ColorCompression, 3,
     PerWindow},
    {"stripped quotes from safe url() string arguments", Kind::UrlQuoteStrip, 3, PerWindow},
    {"normalized safe CSS string tokens, declaration-scoped font family strings, and static font "
     "keyword aliases",
     Kind::StringQuoteNormalize, 3, PerWindow},
    {"compressed :is/:where selector functions and keyframe selector aliases only when matching "
     "semantics are preserved",
     Kind::SelectorIsWhereCompression, 1, WholeSource},
    {"combined safe shorthand declarations and adjacent longhands only with cascade-preserving "
     "proofs",
     Kind::ShorthandCombining, 2, PerWindow},
    {"inserted target-aware vendor-prefixed declaration synonyms when absent",
     Kind::VendorPrefixing, 2, WholeSource},
    {"removed explicit stale prefixed declarations only when an exact unprefixed peer proves "
     "equivalence",
     Kind::StalePrefixRemoval, 2, PerWindow},
    {"lowered light-dark() color references into dark media branches", Kind::LightDarkLowering, 3,
     PerWindow},
    {"lowered static srgb color-mix() references with static color operands",
     Kind::ColorMixLowering, 3, PerWindow},
    {"lowered in-gamut oklab()/oklch() color references to srgb", Kind::OklchOklabLowering, 3,
     PerWindow},
    {"lowered static color(...) references with static channels", Kind::ColorFunctionLowering, 3,
     PerWindow},
    {"lowered static rgb(from ...) relative-color references to absolute srgb",
     Kind::RelativeColorLowering, 3, PerWindow},
    {"lowered logical properties only under static horizontal writing direction",
     Kind::LogicalToPhysical, 2, PerWindow},
    {"resolved whole-value references from unique local literal CSS Modules @value declarations",
     Kind::ValueResolution, 3, WholeSource},
    {"resolved whole-value var() references from unique static :root custom properties",
     Kind::StaticVarSubstitution, 3, WholeSource},
    {"reduced whole-value CSS math functions with static same-unit arithmetic and identity "
     "operations",
     Kind::CalcReduction, 3, PerWindow},
}};

// The rows by pass kind; the kinds of the lane are all below 36.
constexpr std::array<const TransformTextLocalDispatchRowV0*, 36> ROW_BY_KIND = [] {
  std::array<const TransformTextLocalDispatchRowV0*, 36> index{};
  for (const TransformTextLocalDispatchRowV0& row : TABLE) {
    index[static_cast<std::size_t>(row.kind)] = &row;
  }
  return index;
}();

// The domain passes take no pass-specific input from the context.
template <RewriteResult (*pass)(std::string_view, StyleDialect)>
RewriteResult ignoring_context(std::string_view source, StyleDialect dialect,
                               const TransformExecutionContextV0&) {
  return pass(source, dialect);
}

RewriteResult compress_numbers(std::string_view source, StyleDialect dialect,
                               const TransformExecutionContextV0&) {
  // Most windows hold no literal to shorten, which a search for a few bytes
  // tells without their tokens.
  if (!zavel_value_lattice::number::may_hold_compressible_numeric_token(source)) {
    return {.text = std::string(source)};
  }
  return helpers::source_rewrite::rewrite_lexer_tokens(source, dialect);
}

// A colour function lowering with the table and nesting rule of its pass.
template <Kind kind>
RewriteResult lower_color_functions(std::string_view source, StyleDialect dialect,
                                    const TransformExecutionContextV0&) {
  static const std::optional<domains::color_lowering::ColorFunctionLowering> lowering =
      domains::color_lowering::color_function_lowering_for_pass(
          zavel_transform_cst::transform_pass_id(kind));
  if (!lowering) return {.text = std::string(source)};
  return domains::color_lowering::lower_static_color_function_references_with_lexer(
      source, dialect, *lowering->table, lowering->skip_nested_blocks);
}

// Vendor prefixing under the context's policy; a context without one asks
// for every prefix.
RewriteResult run_vendor_prefixing_text_local(std::string_view source, StyleDialect dialect,
                                              const TransformExecutionContextV0& context) {
  return domains::vendor_prefix::add_css_vendor_prefixes_with_lexer_and_policy(
      source, dialect,
      context.vendor_prefix_policy.value_or(
          model::TransformVendorPrefixPolicyV0{.webkit = true, .moz = true, .ms = true}));
}

RewriteResult resolve_css_modules_values(std::string_view source, StyleDialect dialect,
                                         const TransformExecutionContextV0& context) {
  return domains::css_modules_values::resolve_static_css_modules_values_with_lexer(
      source, dialect, context.css_module_value_resolutions);
}

// A pass and the candidates it read, as a step hands them on.
TextLocalCandidateStepV0 remove_stale_prefixes_with_candidates(std::string_view source,
                                                               StyleDialect dialect,
                                                               const TransformExecutionContextV0&) {
  domains::vendor_prefix::StalePrefixRemovalV0 removal =
      domains::vendor_prefix::remove_stale_css_vendor_prefixes_with_candidates(source, dialect);
  return {.rewrite = std::move(removal.rewrite),
          .candidates = {.stale_prefixes = std::move(removal.candidates)}};
}

TextLocalCandidateStepV0 combine_shorthands_with_candidates(std::string_view source,
                                                            StyleDialect dialect,
                                                            const TransformExecutionContextV0&) {
  domains::shorthand::ShorthandCombinationV0 combination =
      domains::shorthand::combine_css_shorthands_with_candidates(source, dialect);
  return {.rewrite = std::move(combination.rewrite),
          .candidates = {.longhand_merges = std::move(combination.candidates)}};
}

constexpr std::array<TextLocalOperationBindingV0, 20> DEFAULT_BINDINGS{{
    {Kind::WhitespaceStrip, ignoring_context<domains::trivia::normalize_css_whitespace_with_lexer>},
    {Kind::CommentStrip, ignoring_context<domains::trivia::strip_css_comments_with_lexer>},
    {Kind::NumberCompression, compress_numbers},
    {Kind::UnitNormalization, ignoring_context<domains::unit::normalize_css_units_with_lexer>},
    {Kind::CalcReduction, ignoring_context<domains::calc::reduce_css_calc_with_lexer>},
    {Kind::ColorCompression, ignoring_context<domains::color::compress_css_colors_with_lexer>},
    {Kind::LightDarkLowering,
     ignoring_context<domains::color_lowering::lower_css_light_dark_with_lexer>},
    {Kind::ColorMixLowering, lower_color_functions<Kind::ColorMixLowering>},
    {Kind::OklchOklabLowering, lower_color_functions<Kind::OklchOklabLowering>},
    {Kind::ColorFunctionLowering, lower_color_functions<Kind::ColorFunctionLowering>},
    {Kind::RelativeColorLowering, lower_color_functions<Kind::RelativeColorLowering>},
    {Kind::UrlQuoteStrip, ignoring_context<domains::text::strip_css_url_quotes_with_lexer>},
    {Kind::StringQuoteNormalize,
     ignoring_context<domains::text::normalize_css_font_declarations_with_lexer>},
    {Kind::StringQuoteNormalize,
     ignoring_context<domains::text::normalize_css_string_quotes_with_lexer>},
    {Kind::SelectorIsWhereCompression,
     ignoring_context<domains::selector::compress_css_is_where_selectors_with_lexer>},
    {Kind::VendorPrefixing, run_vendor_prefixing_text_local},
    {Kind::StalePrefixRemoval,
     ignoring_context<domains::vendor_prefix::remove_stale_css_vendor_prefixes_with_lexer>,
     remove_stale_prefixes_with_candidates},
    {Kind::LogicalToPhysical,
     ignoring_context<domains::logical::lower_css_logical_to_physical_with_lexer>},
    {Kind::ShorthandCombining,
     ignoring_context<domains::shorthand::combine_css_shorthands_with_lexer>,
     combine_shorthands_with_candidates},
    {Kind::ValueResolution, resolve_css_modules_values},
}};

// Runs every step over `text`, each on the previous one's output.
RewriteResult run_steps(std::span<const TextLocalOperation> operations, std::string_view text,
                        StyleDialect dialect, const TransformExecutionContextV0& context) {
  if (operations.empty()) return {.text = std::string(text)};
  // The first step reads the text in place, where the lex cache reads its
  // tokens out of the current text's list: a copy of it would be lexed
  // again.
  RewriteResult result = operations.front()(text, dialect, context);
  for (const TextLocalOperation operation : operations.subspan(1)) {
    RewriteResult step = operation(result.text, dialect, context);
    result.text = std::move(step.text);
    result.count = base::saturating_add(result.count, step.count);
  }
  return result;
}

// The candidates of a window moved into whole-source offsets.
void move_into_source(TextLocalProofCandidatesV0& candidates, uint64_t by) {
  for (auto& candidate : candidates.stale_prefixes) {
    candidate.prefixed_start += by;
    candidate.prefixed_end += by;
    candidate.peer_start += by;
    candidate.peer_end += by;
  }
  for (auto& candidate : candidates.longhand_merges) {
    candidate.start += by;
    candidate.end += by;
  }
}

template <class T> void append(std::vector<T>& to, std::vector<T>& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// Runs `row` over `source` with `rewrite(text, offset)` rewriting the whole
// source (offset 0) or each window (at its start).
template <class Rewrite>
TransformTextLocalRunOutputV0 run_pass(const TransformTextLocalDispatchRowV0& row,
                                       std::span<const TransformTextLocalWindowV0> windows,
                                       std::string_view source, Rewrite rewrite) {
  TransformTextLocalRunOutputV0 run{.input_byte_len = source.size()};
  if (row.rewrite_mode == WholeSource) {
    RewriteResult result = rewrite(source, 0);
    run.mutation_spans = provenance::derive_transform_mutation_spans(source, result.text);
    run.output = std::move(result.text);
    run.mutation_count = result.count;
    return run;
  }
  std::vector<TransformTextLocalWindowRewriteV0> rewrites;
  for (const TransformTextLocalWindowV0& window : windows) {
    const std::string_view text = text_local_window_text(source, window);
    RewriteResult result = rewrite(text, window.start);
    if (result.count != 0 || result.text != text) {
      rewrites.push_back({std::move(result.text), window.start, window.end});
    }
    run.mutation_count = base::saturating_add(run.mutation_count, result.count);
  }
  run.output = helpers::source_rewrite::apply_text_local_window_rewrites(source, rewrites);
  run.mutation_spans = provenance::derive_text_local_window_mutation_spans(source, rewrites);
  return run;
}

}  // namespace

std::span<const TextLocalOperationBindingV0> default_text_local_operation_bindings() {
  return DEFAULT_BINDINGS;
}

std::vector<TextLocalOperation>
text_local_operations_of(TransformPassKind kind,
                         std::span<const TextLocalOperationBindingV0> bindings) {
  std::vector<TextLocalOperation> operations;
  for (const TextLocalOperationBindingV0& binding : bindings) {
    if (binding.kind == kind && binding.operation) operations.push_back(binding.operation);
  }
  return operations;
}

TextLocalCandidateOperation
text_local_candidate_operation_of(TransformPassKind kind,
                                  std::span<const TextLocalOperationBindingV0> bindings) {
  const auto is_of_kind = [kind](const TextLocalOperationBindingV0& binding) {
    return binding.kind == kind;
  };
  if (std::ranges::count_if(bindings, is_of_kind) != 1) return nullptr;
  return std::ranges::find_if(bindings, is_of_kind)->operation_with_candidates;
}

std::span<const TransformTextLocalDispatchRowV0> text_local_dispatch_table() { return TABLE; }

const TransformTextLocalDispatchRowV0* text_local_dispatch_row(TransformPassKind kind) {
  const auto at = static_cast<std::size_t>(kind);
  return at < ROW_BY_KIND.size() ? ROW_BY_KIND[at] : nullptr;
}

std::vector<TransformTextLocalWindowV0> text_local_windows(const TransformIrV0& ir,
                                                           uint8_t window_class) {
  if (window_class < 2) return {{0, ir.source.size()}};
  std::vector<TransformTextLocalWindowV0> roots;
  for (const uint64_t root : ir.roots) {
    if (root >= ir.nodes.size()) continue;
    const auto& node = ir.nodes[root];
    if (node.kind != IrNodeKindV0::Rule && node.kind != IrNodeKindV0::AtRule) continue;
    roots.push_back({node.start, node.end});
  }
  return text_local_windows_of_roots(std::move(roots), ir.source.size());
}

std::vector<TransformTextLocalWindowV0>
text_local_windows_of_roots(std::vector<TransformTextLocalWindowV0> windows, uint64_t source_size) {
  const TransformTextLocalWindowV0 whole{0, source_size};
  const auto before = [](const auto& l, const auto& r) {
    return std::pair(l.start, l.end) < std::pair(r.start, r.end);
  };
  // The walk over a text's tokens finds its roots in order: thousands of
  // them for each pass that reads windows, which a merge sort would copy
  // into a buffer and back even so.
  if (!std::is_sorted(windows.begin(), windows.end(), before)) {
    std::stable_sort(windows.begin(), windows.end(), before);
  }
  for (std::size_t i = 1; i < windows.size(); ++i) {
    if (windows[i - 1].end > windows[i].start) return {whole};
  }
  if (windows.empty()) return {whole};
  return windows;
}

std::string_view text_local_window_text(std::string_view source,
                                        TransformTextLocalWindowV0 window) {
  if (window.start > window.end || window.end > source.size() ||
      !zavel_syntax::utf8::is_char_boundary(source, window.start) ||
      !zavel_syntax::utf8::is_char_boundary(source, window.end)) {
    return {};
  }
  return source.substr(window.start, window.end - window.start);
}

TransformTextLocalRunOutputV0
run_text_local_pass(const TransformTextLocalDispatchRowV0& row,
                    std::span<const TextLocalOperation> operations,
                    std::span<const TransformTextLocalWindowV0> windows, std::string_view source,
                    const TransformExecutionContextV0& context, StyleDialect dialect) {
  return run_pass(row, windows, source, [&](std::string_view text, uint64_t) {
    return run_steps(operations, text, dialect, context);
  });
}

TransformTextLocalRunOutputV0 run_text_local_pass_with_candidates(
    const TransformTextLocalDispatchRowV0& row, TextLocalCandidateOperation operation,
    std::span<const TransformTextLocalWindowV0> windows, std::string_view source,
    const TransformExecutionContextV0& context, StyleDialect dialect) {
  TextLocalProofCandidatesV0 candidates;
  TransformTextLocalRunOutputV0 run =
      run_pass(row, windows, source, [&](std::string_view text, uint64_t offset) {
        TextLocalCandidateStepV0 step = operation(text, dialect, context);
        move_into_source(step.candidates, offset);
        append(candidates.stale_prefixes, step.candidates.stale_prefixes);
        append(candidates.longhand_merges, step.candidates.longhand_merges);
        return std::move(step.rewrite);
      });
  run.proof_candidates = std::move(candidates);
  return run;
}

}  // namespace zavel_transform_passes::runtime::text_local
