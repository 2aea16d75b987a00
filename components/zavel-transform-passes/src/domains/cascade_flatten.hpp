// Cascade wrappers over a transform IR: "layer-flatten", which replaces a
// top-level named @layer block by its contents, and "scope-flatten", which
// does the same for a top-level @scope block; the proof candidates the
// runtime's proof ledger reads for both, over the IR and over tokens; and
// the pairs of declarations that compete for one property across layers of
// different rank, which any reordering of layers must answer for.
//
// Invariants: a block is unwrapped only when the cascade proof kernel
// accepts its facts. Competitors are counted at any depth outside the
// block: a rule inside @media next to a layer competes with it as much as a
// top-level one, a top-level @import brings rules the sheet does not show,
// and a name-defining at-rule (@keyframes, @font-face, @property…) outside
// a layer wins over the layer's rule of the same name. Peer layers are all
// the other top-level @layer rules, statements included, as they fix the
// layer order. A block whose body would read otherwise at the top level
// (a bare declaration, an @import, an at-rule @scope does not take) stays.
// Each pass commits one transaction and, refused, leaves the IR as it was.
// Inversion pairs are grouped by property first: work grows with the pairs
// of one property, never with the square of the sheet.
// Threading: pure functions; the IR belongs to the caller's thread, token
// lists come from the calling thread's lex cache.
#pragma once

#include "zavel-cascade-proof/src/lib.hpp"
#include "zavel-cascade/src/proofs.hpp"
#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-passes/src/helpers/ir_transaction.hpp"
#include "zavel-transform-passes/src/pass/tokens.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::cascade_flatten {

using helpers::ir_transaction::IrHelperResult;
using helpers::ir_transaction::TransformIrSourceReplacementV0;
using runtime::lex_cache::LexTokenList;
using zavel_syntax::StyleDialect;
using zavel_transform_cst::transform_ir::IrNodeIdV0;
using zavel_transform_cst::transform_ir::IrNodeV0;
using zavel_transform_cst::transform_ir::TransformIrV0;

inline constexpr std::string_view LAYER_KEYWORD = "@layer";
inline constexpr std::string_view SCOPE_KEYWORD = "@scope";

/// A block at-rule as flattening reads it: the node, the prelude (trimmed
/// text between the keyword and the first "{"), the body (trimmed text
/// between that "{" and the last "}") and the node's span. The texts are
/// views into the source read.
struct FlattenAtRuleViewV0 {
  IrNodeIdV0 node = 0;
  std::string_view prelude{};
  std::string_view body{};
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const FlattenAtRuleViewV0&) const = default;
};

/// One top-level @layer block that layer-flatten would unwrap: the kernel's
/// verdict and the facts it was given (`input`, its peer count the real
/// one), the block's single layer name, the style rules directly inside it
/// and its span.
struct LayerFlattenProofCandidateV0 {
  zavel_cascade::proofs::LayerFlattenProofV0 proof{};
  std::optional<std::string> layer_name{};
  uint64_t layered_rule_count = 0;
  zavel_cascade::proofs::LayerFlattenInputV0 input{};
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const LayerFlattenProofCandidateV0&) const = default;
};

/// One top-level @scope block that scope-flatten would unwrap.
struct ScopeFlattenProofCandidateV0 {
  zavel_cascade::proofs::ScopeFlattenInputV0 input{};
  zavel_cascade::proofs::ScopeFlattenProofV0 proof{};
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const ScopeFlattenProofCandidateV0&) const = default;
};

/// Two declarations of different layers that compete for one property,
/// the earlier first; the span runs from the smaller start to the larger
/// end of the two.
struct LayerInversionBundleCandidateV0 {
  std::vector<zavel_cascade_proof::LayerInversionDeclarationV0> declarations{};
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const LayerInversionBundleCandidateV0&) const = default;
};

/// Whether the text of `node`, trimmed at the start, begins with the
/// at-keyword `keyword` (ASCII case folded) as a whole at-keyword.
bool at_rule_keyword_matches_ir(const TransformIrV0& ir, const IrNodeV0& node,
                                std::string_view keyword);

/// The view of `node` read from `source`; none when its text does not begin
/// with `keyword` (ASCII case folded) or has no "{" with a "}" after it.
std::optional<FlattenAtRuleViewV0>
flatten_at_rule_ir_view(std::string_view source, const IrNodeV0& node, std::string_view keyword);

/// The views of the live top-level block at-rules of `keyword`, by span.
std::vector<FlattenAtRuleViewV0> collect_top_level_at_rule_views_from_ir(const TransformIrV0& ir,
                                                                         std::string_view keyword);

/// The trimmed prelude when it names one layer: not empty, no ",", only
/// ASCII letters, digits, "-", "_" and non-ASCII bytes (so no dotted name).
std::optional<std::string_view> parse_single_layer_name(std::string_view prelude);

/// The root and the limit of an @scope prelude: split at the first " to "
/// (exactly so spelt), each part trimmed and stripped of one pair of
/// enclosing parentheses, then trimmed again. The root may be empty.
struct ScopeFlattenPreludeV0 {
  std::string root{};
  std::optional<std::string> limit{};
  bool operator==(const ScopeFlattenPreludeV0&) const = default;
};
ScopeFlattenPreludeV0 parse_scope_flatten_prelude(std::string_view prelude);

/// The important annotations of `text` outside comments and quoted
/// strings: "!", optional white space, "important" (ASCII case folded) not
/// continued by a name byte.
uint64_t count_important_declarations_in_source(std::string_view text);

/// The at-keyword tokens at brace depth 0 that are the six-byte `keyword`,
/// ASCII case folded.
uint64_t count_top_level_at_rules(const LexTokenList& tokens, std::string_view keyword);

/// The candidate of each top-level @layer block of `ir`, by span;
/// `closed_bundle` is the caller's witness that the whole bundle is known.
std::vector<LayerFlattenProofCandidateV0>
collect_layer_flatten_proof_candidates_from_ir(const TransformIrV0& ir, bool closed_bundle);

/// The candidate of each top-level @scope block of `ir`, by span.
std::vector<ScopeFlattenProofCandidateV0>
collect_scope_flatten_proof_candidates_from_ir(const TransformIrV0& ir);

/// The layer candidates of `source` read from its tokens: only the
/// single-token "!important" counts there.
std::vector<LayerFlattenProofCandidateV0>
collect_layer_flatten_proof_candidates_with_lexer(std::string_view source, StyleDialect dialect,
                                                  bool closed_bundle);

/// The scope candidates of `source` read from its tokens.
std::vector<ScopeFlattenProofCandidateV0>
collect_scope_flatten_proof_candidates_with_lexer(std::string_view source, StyleDialect dialect);

/// The whole-node replacements that unwrap the accepted @layer blocks of
/// `ir` (each by its trimmed body), by span.
std::vector<TransformIrSourceReplacementV0>
layer_flatten_replacements_from_ir(const TransformIrV0& ir, bool closed_bundle);

/// The same for the accepted @scope blocks.
std::vector<TransformIrSourceReplacementV0>
scope_flatten_replacements_from_ir(const TransformIrV0& ir);

// -- Layer inversions -------------------------------------------------------------

/// A layered block: its layer's rank (higher is later) and its span.
struct LayeredBlockV0 {
  uint64_t rank = 0;
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const LayeredBlockV0&) const = default;
};

/// One declaration of a rule: its ASCII-lower-cased property and its span.
struct LayerDeclarationIrV0 {
  std::string property{};
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const LayerDeclarationIrV0&) const = default;
};

/// One style rule with declarations: its trimmed selector, its
/// declarations in source order (never none) and its span.
struct LayeredDeclarationRuleIrV0 {
  std::string selector{};
  std::vector<LayerDeclarationIrV0> declarations{};
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const LayeredDeclarationRuleIrV0&) const = default;
};

/// One declaration placed in a layer.
struct CompetingLayerDeclarationV0 {
  std::string selector{};
  std::string property{};
  uint64_t layer_rank = 0;  // of the innermost layered block holding its rule
  uint64_t source_order = 0;
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const CompetingLayerDeclarationV0&) const = default;
};

/// The position of `name` in `names` (byte comparison), appended first
/// when it is not there.
uint64_t layer_rank_for(std::vector<std::string>& names, std::string_view name);

/// The resolved @layer blocks of the layer order of `source` read in
/// `dialect`, with their cascade ranks and spans, when the order is
/// complete; none otherwise.
std::optional<std::vector<LayeredBlockV0>> semantic_layer_blocks(std::string_view source,
                                                                 StyleDialect dialect);

/// Every pair of `declarations` (earlier first, in list order) of one
/// property, different ranks and selectors that may match one element.
std::vector<LayerInversionBundleCandidateV0> layer_inversion_bundles_from_competing_declarations(
    std::span<const CompetingLayerDeclarationV0> declarations);

/// The competing pairs of `ir`, its layers read from the layer order of
/// its dialect or, when that is incomplete, from its top-level @layer rules.
std::vector<LayerInversionBundleCandidateV0>
collect_layer_inversion_declarations_from_ir(const TransformIrV0& ir);

/// The competing pairs of `source` read from its tokens.
std::vector<LayerInversionBundleCandidateV0>
collect_layer_inversion_declarations_with_lexer(std::string_view source, StyleDialect dialect);

}  // namespace zavel_transform_passes::domains::cascade_flatten
