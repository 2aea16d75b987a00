// Keyframes rules: which at-keywords open one, which rules a transform IR
// holds and which names its kept rules animate with, and "tree-shake-keyframes",
// which deletes the rules no kept rule and no closed-world entry names.
//
// Invariants: a name is read only where it is written statically; one
// reference that cannot be read (a var() or preprocessor value, a function
// no animation value takes, a comment or a "!" other than a last
// "!important" in an animation declaration) keeps every keyframes rule of
// the sheet. References count in every rule the
// class tree shaking keeps, whatever its body holds, and under the
// "-webkit-", "-moz-" and "-o-" forms of the animation properties. Names
// match as identifiers, escapes decoded. The pass deletes in one
// transaction and, refused, leaves the IR as it found it.
// Threading: pure functions; the IR belongs to the caller's thread.
#pragma once

#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-passes/src/helpers/ir_transaction.hpp"
#include "zavel-transform-passes/src/pass/records.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::keyframes {

using helpers::ir_transaction::IrHelperResult;
using model::TransformSemanticRemovalCandidate;
using zavel_transform_cst::transform_ir::TransformIrV0;

/// Where the at-keyword that starts `text` ends: at white space (ASCII or
/// not), "(", ";" or "{", or the end.
std::size_t at_keyword_end(std::string_view text);

/// True exactly for "@keyframes" and "@-webkit-keyframes", ASCII
/// case-insensitively. Other vendor forms ("@-moz-keyframes") are left out:
/// the passes that ask rewrite or read only rules every engine still parses.
bool is_keyframes_at_keyword(std::string_view at_keyword);

/// One @keyframes rule of an IR: its name (the inside of a prelude that is
/// one plain quoted string, otherwise the trimmed prelude as written; its
/// comments left out either way) and its node's span.
struct KeyframesRuleSlice {
  std::string name{};
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const KeyframesRuleSlice&) const = default;
};

/// The live keyframes at-rules of `ir` at any depth, in source order: the
/// keyword (`is_keyframes_at_keyword`) ends at white space, "(", ";" or
/// "{"; a "{" outside comments and strings follows before any ";", and the
/// prelude before it is not blank. A prelude that interpolates ("#{", "@{",
/// "$") names no rule a sheet could be read to reference.
std::vector<KeyframesRuleSlice> collect_keyframes_rules_from_ir(const TransformIrV0& ir);

/// A name one component of an animation value may stand for.
struct AnimationNameCandidate {
  std::string name{};
  bool quoted = false;
  bool operator==(const AnimationNameCandidate&) const = default;
};

/// The trimmed `component` as a name: the inside of a plain quoted string
/// (quoted), or the text as written (with the white space an escape at its
/// end takes) when it is no number with a unit and, outside its escapes,
/// holds no quote, "/", parenthesis, white space, ",", ";", bracket, brace
/// or backslash that starts no valid escape. None otherwise.
std::optional<AnimationNameCandidate> static_animation_name_candidate(std::string_view component);

/// Whether `name` is one of the keywords an "animation" value takes besides
/// names ("none", "ease-in", "infinite", ...), ASCII case folded.
bool is_animation_keyword(std::string_view name);

/// The names an "animation" value references, each once, in order: the
/// name candidates of its top-level components that are quoted or no
/// animation keyword. A white space or "," an escape takes separates
/// nothing ("\\61 b" is one component). None when the value cannot be split or calls a
/// function other than a timing function (cubic-bezier(), steps(),
/// linear()), which some compiler or a newer syntax may resolve to a name.
std::optional<std::vector<std::string>>
extract_animation_shorthand_name_candidates(std::string_view value);

/// The keyframe names the rules of `ir` kept for `reachable_class_names`
/// reference in the animation and animation-name properties (also
/// vendor-prefixed), each once, in order of first appearance; none when one
/// reference cannot be read statically.
std::optional<std::vector<std::string>>
collect_referenced_keyframe_names_from_ir(const TransformIrV0& ir,
                                          std::span<const std::string> reachable_class_names);

/// The same with the rules class tree shaking deletes given, by node id
/// (`removed_rules[id]`), for a caller that has judged them already.
std::optional<std::vector<std::string>>
collect_referenced_keyframe_names_outside_removed_rules_from_ir(
    const TransformIrV0& ir, const std::vector<bool>& removed_rules);

/// One candidate per keyframes rule of `ir`, in source order, whose name is
/// neither referenced nor among `reachable_keyframe_names`; none at all when
/// the references cannot be read.
std::vector<TransformSemanticRemovalCandidate> collect_tree_shake_css_keyframe_removals_from_ir(
    const TransformIrV0& ir, std::span<const std::string> reachable_keyframe_names,
    std::span<const std::string> reachable_class_names);

/// Deletes the keyframes rules `removals` (collected from `ir` as it is)
/// under "tree-shake-keyframes" in one transaction; answers them. A removal
/// without its live at-rule node refuses before anything is deleted; any
/// refusal leaves the IR and the transaction telemetry as they were.
IrHelperResult<std::vector<TransformSemanticRemovalCandidate>>
delete_css_keyframe_removals_in_ir(TransformIrV0& ir,
                                   std::vector<TransformSemanticRemovalCandidate> removals);

}  // namespace zavel_transform_passes::domains::keyframes
