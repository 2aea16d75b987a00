#include "zavel-transform-passes/src/domains/keyframes.hpp"

#include "zavel-syntax/src/ident.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/domains/css_modules_classes.hpp"
#include "zavel-transform-passes/src/domains/css_modules_composes.hpp"
#include "zavel-transform-passes/src/domains/reachability.hpp"
#include "zavel-transform-passes/src/helpers/collections.hpp"
#include "zavel-transform-passes/src/helpers/identifiers.hpp"
#include "zavel-transform-passes/src/helpers/values.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/number.hpp"
#include "zavel-value-lattice/src/segments.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

namespace zavel_transform_passes::domains::keyframes {
namespace {

using closed_world_rules::CssModulesScopeWrapperRule;
using helpers::collections::push_unique_string;
using zavel_syntax::keyword::CssKeywordText;
using zavel_syntax::utf8::trim_white_space;
using zavel_transform_cst::transform_ir::IrNodeIdV0;
using zavel_transform_cst::transform_ir::IrNodeKindV0;
using zavel_transform_cst::transform_ir::IrNodeV0;
using zavel_value_lattice::SplitMode;

constexpr std::string_view PASS_ID = "tree-shake-keyframes";
constexpr std::string_view KEYFRAMES_SYMBOL = "keyframes";
constexpr std::string_view REASON = "keyframes name was absent from animation references and the "
                                    "closed-style-world reachable keyframe set";
constexpr uint8_t AT_RULE_TARGET = 1;

// The keywords an animation shorthand takes besides names; a name spelled
// like one must be quoted to count.
constexpr std::array<std::string_view, 18> ANIMATION_KEYWORDS = {
    "none",     "both",      "ease",      "linear",     "normal",      "paused",
    "ease-in",  "reverse",   "running",   "ease-out",   "forwards",    "infinite",
    "step-end", "alternate", "backwards", "step-start", "ease-in-out", "alternate-reverse"};

// The functions an animation value takes: its timing functions.
constexpr std::array<std::string_view, 3> ANIMATION_FUNCTIONS = {"cubic-bezier(", "steps(",
                                                                 "linear("};

// The vendor forms under which an animation property is still read.
constexpr std::array<std::string_view, 3> VENDOR_PREFIXES = {"-webkit-", "-moz-", "-o-"};

// The first "{" of `text` from `from` on outside comments and quoted
// strings; none when a ";" comes first or there is none.
std::optional<std::size_t> prelude_open_brace(std::string_view text, std::size_t from) {
  for (std::size_t at = from; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '{') return at;
    if (c == ';') return std::nullopt;
    if (c == '/' && at + 1 < text.size() && text[at + 1] == '*') {
      const std::size_t close = text.find("*/", at + 2);
      if (close == std::string_view::npos) return std::nullopt;
      at = close + 1;
    } else if (c == '"' || c == '\'') {
      for (++at; at < text.size() && text[at] != c; ++at) {
        if (text[at] == '\\') ++at;
      }
      if (at >= text.size()) return std::nullopt;
    }
  }
  return std::nullopt;
}

// Whether a prelude spells its name through a preprocessor: "#{", "@{" and
// "$" leave the name to the compiler, and the "{" they open ends the scan.
bool prelude_interpolates(std::string_view prelude) {
  return prelude.find_first_of("$@") != std::string_view::npos || prelude.ends_with('#');
}

// Where the text of `text` from `start` to `end` ends once each escape in
// it takes what it escapes: past `end` when its last escape takes the
// white space or "," after it ("\\61 b", "a\\ b", "a\\,b" are one name each).
std::size_t end_past_escapes(std::string_view text, std::size_t start, std::size_t end) {
  std::size_t reach = end;
  for (std::size_t at = start; at < reach; ++at) {
    if (text[at] != '\\') continue;
    const std::optional<std::size_t> escape_end =
        zavel_syntax::ident::css_identifier_escape_sequence_end(text, at);
    if (!escape_end) continue;
    reach = std::max(reach, *escape_end);
    at = *escape_end - 1;
  }
  return reach;
}

// `text` trimmed of White_Space, but for what an escape at its end takes
// ("a\\ " names "a ").
std::string_view trimmed_past_escapes(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  const auto start = static_cast<std::size_t>(trimmed.data() - text.data());
  return text.substr(start, end_past_escapes(text, start, start + trimmed.size()) - start);
}

// The top-level pieces of `text` cut at `mode`'s separators, as views into
// it: the value splitter reads a text as written, so two pieces that a
// separator an escape takes stands between are joined again, and a piece
// keeps the white space an escape at its end takes. None when the text
// cannot be split.
std::optional<std::vector<std::string_view>> pieces_across_escapes(std::string_view text,
                                                                   SplitMode mode) {
  const auto split = zavel_value_lattice::split_top_level_segments(text, 0, mode);
  if (!split) return std::nullopt;
  std::vector<std::string_view> pieces;
  for (std::size_t k = 0; k < split->size();) {
    const std::size_t start = (*split)[k].start;
    std::size_t end = end_past_escapes(text, start, (*split)[k].end);
    // Each escape before `end` is read already: a joined piece is read on
    // from there.
    for (++k; k < split->size() && (*split)[k].start <= end; ++k)
      end = end_past_escapes(text, end, std::max<std::size_t>(end, (*split)[k].end));
    pieces.push_back(text.substr(start, end - start));
  }
  return pieces;
}

// `prelude` without its comments, which name nothing ("/* c */ a" names
// "a"); strings and escaped characters are copied as written.
std::string without_comments(std::string_view prelude) {
  std::string out;
  for (std::size_t at = 0; at < prelude.size(); ++at) {
    const char c = prelude[at];
    if (c == '/' && at + 1 < prelude.size() && prelude[at + 1] == '*') {
      const std::size_t close = prelude.find("*/", at + 2);
      if (close == std::string_view::npos) break;
      at = close + 1;
      continue;
    }
    out += c;
    if (c == '\\' && at + 1 < prelude.size()) {
      out += prelude[++at];
    } else if (c == '"' || c == '\'') {
      for (++at; at < prelude.size(); ++at) {
        out += prelude[at];
        if (prelude[at] == '\\' && at + 1 < prelude.size()) {
          out += prelude[++at];
        } else if (prelude[at] == c) {
          break;
        }
      }
    }
  }
  return out;
}

std::optional<std::string> keyframes_rule_name(std::string_view source, const IrNodeV0& node) {
  if (!zavel_transform_cst::transform_ir::is_text_range(source, node.start, node.end)) {
    return std::nullopt;
  }
  const std::string_view text = trim_white_space(source.substr(node.start, node.end - node.start));
  const std::size_t keyword_end = at_keyword_end(text);
  if (!is_keyframes_at_keyword(text.substr(0, keyword_end))) return std::nullopt;
  const std::optional<std::size_t> brace = prelude_open_brace(text, keyword_end);
  if (!brace) return std::nullopt;
  const std::string written = without_comments(text.substr(keyword_end, *brace - keyword_end));
  const std::string_view prelude = trimmed_past_escapes(written);
  if (prelude.empty()) return std::nullopt;
  if (std::optional<std::string> quoted = helpers::values::static_css_string_value(prelude)) {
    return quoted;
  }
  if (prelude_interpolates(prelude)) return std::nullopt;
  return std::string(prelude);
}

// Whether a component is a call of a function an animation value takes.
bool is_timing_function(std::string_view component) {
  return std::ranges::any_of(ANIMATION_FUNCTIONS, [&](std::string_view function) {
    return CssKeywordText(component).strip_prefix(function).has_value();
  });
}

// Whether a value leaves its names to something other than the sheet as
// written: var(), env() or attr(), or a preprocessor's variables, escapes
// and interpolation.
bool value_is_dynamic(std::string_view value) {
  return zavel_value_lattice::functions::calls_substitution_function(value) ||
         value.find_first_of("$@~") != std::string_view::npos ||
         value.find("#{") != std::string_view::npos;
}

// The value of a declaration without a final "!important".
std::string_view without_important(std::string_view value) {
  const std::size_t bang = value.rfind('!');
  if (bang == std::string_view::npos ||
      !CssKeywordText(trim_white_space(value.substr(bang + 1))).equals("important")) {
    return value;
  }
  return trim_white_space(value.substr(0, bang));
}

// The property of an animation declaration, without its vendor prefix.
enum class AnimationProperty : uint8_t { None, Shorthand, Name };

AnimationProperty animation_property(std::string_view property) {
  for (const std::string_view prefix : VENDOR_PREFIXES) {
    if (const auto rest = CssKeywordText(property).strip_prefix(prefix)) {
      property = *rest;
      break;
    }
  }
  if (CssKeywordText(property).equals("animation")) return AnimationProperty::Shorthand;
  if (CssKeywordText(property).equals("animation-name")) return AnimationProperty::Name;
  return AnimationProperty::None;
}

// The names of one "animation-name" value, added to `names`; false when a
// part cannot be read.
bool add_animation_name_list(std::string_view value, std::vector<std::string>& names) {
  const auto parts = pieces_across_escapes(value, SplitMode::Comma);
  if (!parts) return false;
  for (const std::string_view part : *parts) {
    if (part.find('(') != std::string_view::npos) return false;
    std::optional<AnimationNameCandidate> candidate = static_animation_name_candidate(part);
    if (!candidate || (!candidate->quoted && CssKeywordText(candidate->name).equals("none"))) {
      continue;
    }
    push_unique_string(names, std::move(candidate->name));
  }
  return true;
}

// What one declaration node references: false when a reference there
// cannot be read.
bool add_declaration_references(std::string_view source, const IrNodeV0& node,
                                std::vector<std::string>& names) {
  if (!zavel_transform_cst::transform_ir::is_text_range(source, node.start, node.end)) {
    return true;
  }
  std::string_view text = trimmed_past_escapes(source.substr(node.start, node.end - node.start));
  // Most declarations animate nothing; they are passed over unsplit.
  if (!CssKeywordText(text).contains("animation")) return true;
  while (!text.empty() && text.back() == ';')
    text = trimmed_past_escapes(text.substr(0, text.size() - 1));
  // A comment may stand anywhere in the property or the value.
  if (text.find("/*") != std::string_view::npos) return false;
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return true;
  const std::string_view value = without_important(trimmed_past_escapes(text.substr(colon + 1)));
  const AnimationProperty property = animation_property(trim_white_space(text.substr(0, colon)));
  if (property == AnimationProperty::None || value.empty()) return true;
  // A "!" other than a last "!important" ends no name as written
  // ("spin!1s"): what it means is left unread.
  if (value_is_dynamic(value) || value.find('!') != std::string_view::npos) return false;
  if (property == AnimationProperty::Name) return add_animation_name_list(value, names);
  const std::optional<std::vector<std::string>> shorthand =
      extract_animation_shorthand_name_candidates(value);
  if (!shorthand) return false;
  for (const std::string& name : *shorthand) push_unique_string(names, name);
  return true;
}

// Whether `node` or a node above it is deleted or is a rule the class tree
// shaking deletes (`dead`, by id).
bool lies_in_removed_rule(const TransformIrV0& ir, const IrNodeV0& node,
                          const std::vector<bool>& dead) {
  for (std::optional<IrNodeIdV0> at = node.id; at && *at < ir.nodes.size();
       at = ir.nodes[*at].parent) {
    if (ir.nodes[*at].deleted || (*at < dead.size() && dead[*at])) return true;
  }
  return false;
}

}  // namespace

std::size_t at_keyword_end(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const zavel_syntax::utf8::CodePoint point = zavel_syntax::utf8::decode(text, at);
    if (point.value == '(' || point.value == ';' || point.value == '{' ||
        zavel_syntax::utf8::is_white_space(point.value)) {
      return at;
    }
    at += point.length;
  }
  return at;
}

bool is_keyframes_at_keyword(std::string_view at_keyword) {
  const CssKeywordText text(at_keyword);
  return text.equals("@keyframes") || text.equals("@-webkit-keyframes");
}

bool is_animation_keyword(std::string_view name) {
  return std::ranges::any_of(ANIMATION_KEYWORDS, [&](std::string_view keyword) {
    return CssKeywordText(name).equals(keyword);
  });
}

std::vector<KeyframesRuleSlice> collect_keyframes_rules_from_ir(const TransformIrV0& ir) {
  std::vector<KeyframesRuleSlice> rules;
  for (const IrNodeV0& node : ir.nodes) {
    if (node.deleted || node.kind != IrNodeKindV0::AtRule) continue;
    if (std::optional<std::string> name = keyframes_rule_name(ir.source, node)) {
      rules.push_back({std::move(*name), node.start, node.end});
    }
  }
  std::stable_sort(rules.begin(), rules.end(), [](const auto& a, const auto& b) {
    return std::pair(a.start, a.end) < std::pair(b.start, b.end);
  });
  return rules;
}

std::optional<AnimationNameCandidate> static_animation_name_candidate(std::string_view component) {
  const std::string_view trimmed = trim_white_space(component);
  if (trimmed.empty()) return std::nullopt;
  if (std::optional<std::string> quoted = helpers::values::static_css_string_value(trimmed)) {
    return AnimationNameCandidate{.name = std::move(*quoted), .quoted = true};
  }
  const std::string_view text = trimmed_past_escapes(component);
  if (zavel_value_lattice::number::parse_numeric_value_with_unit(text)) return std::nullopt;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\\') {
      const std::optional<std::size_t> end =
          zavel_syntax::ident::css_identifier_escape_sequence_end(text, at);
      if (!end) return std::nullopt;
      at = *end - 1;
    } else if (std::string_view("'\"/()\t\n\f\r ,;[]{}").find(text[at]) != std::string_view::npos) {
      return std::nullopt;
    }
  }
  return AnimationNameCandidate{.name = std::string(text), .quoted = false};
}

std::optional<std::vector<std::string>>
extract_animation_shorthand_name_candidates(std::string_view value) {
  const auto layers = pieces_across_escapes(value, SplitMode::Comma);
  if (!layers) return std::nullopt;
  std::vector<std::string> names;
  for (const std::string_view layer : *layers) {
    const auto components = pieces_across_escapes(layer, SplitMode::WhiteSpace);
    if (!components) return std::nullopt;
    for (const std::string_view component : *components) {
      if (component.find('(') != std::string_view::npos && !is_timing_function(component)) {
        return std::nullopt;
      }
      std::optional<AnimationNameCandidate> candidate = static_animation_name_candidate(component);
      if (!candidate || (!candidate->quoted && is_animation_keyword(candidate->name))) continue;
      push_unique_string(names, std::move(candidate->name));
    }
  }
  return names;
}

std::optional<std::vector<std::string>>
collect_referenced_keyframe_names_from_ir(const TransformIrV0& ir,
                                          std::span<const std::string> reachable_class_names) {
  // The rules the class tree shaking reads and deletes; every other rule,
  // whatever its body holds, stays and so does what it references.
  std::vector<bool> dead(ir.nodes.size(), false);
  const helpers::identifiers::CssClassNameSet reachable(reachable_class_names);
  const std::vector<CssModulesScopeWrapperRule> blocks =
      css_modules_classes::collect_css_module_scope_blocks_from_ir(ir);
  for (const auto& view : css_modules_composes::collect_css_module_flat_rule_views_from_ir(ir)) {
    if (view.node < dead.size() &&
        !reachability::rule_slice_matches_reachable_class_context(view.rule, blocks, reachable)) {
      dead[view.node] = true;
    }
  }
  return collect_referenced_keyframe_names_outside_removed_rules_from_ir(ir, dead);
}

std::optional<std::vector<std::string>>
collect_referenced_keyframe_names_outside_removed_rules_from_ir(const TransformIrV0& ir,
                                                                const std::vector<bool>& dead) {
  std::vector<const IrNodeV0*> declarations;
  for (const IrNodeV0& node : ir.nodes) {
    if (node.kind == IrNodeKindV0::Declaration && !lies_in_removed_rule(ir, node, dead)) {
      declarations.push_back(&node);
    }
  }
  const auto by_start = [](const IrNodeV0* a, const IrNodeV0* b) { return a->start < b->start; };
  if (!std::is_sorted(declarations.begin(), declarations.end(), by_start)) {
    std::stable_sort(declarations.begin(), declarations.end(), by_start);
  }
  std::vector<std::string> names;
  for (const IrNodeV0* node : declarations) {
    if (!add_declaration_references(ir.source, *node, names)) return std::nullopt;
  }
  return names;
}

std::vector<TransformSemanticRemovalCandidate> collect_tree_shake_css_keyframe_removals_from_ir(
    const TransformIrV0& ir, std::span<const std::string> reachable_keyframe_names,
    std::span<const std::string> reachable_class_names) {
  std::vector<TransformSemanticRemovalCandidate> removals;
  const std::vector<KeyframesRuleSlice> rules = collect_keyframes_rules_from_ir(ir);
  if (rules.empty()) return removals;
  const std::optional<std::vector<std::string>> referenced =
      collect_referenced_keyframe_names_from_ir(ir, reachable_class_names);
  if (!referenced) return removals;
  // Names compare as identifiers: by their decoded forms.
  std::unordered_set<std::string> kept;
  for (const std::string& name : *referenced) {
    kept.insert(helpers::identifiers::decoded_css_identifier(name));
  }
  for (const std::string& name : reachable_keyframe_names) {
    kept.insert(helpers::identifiers::decoded_css_identifier(name));
  }
  for (const KeyframesRuleSlice& rule : rules) {
    if (kept.contains(helpers::identifiers::decoded_css_identifier(rule.name))) continue;
    removals.push_back({.name = rule.name,
                        .symbol_kind = KEYFRAMES_SYMBOL,
                        .reason = REASON,
                        .start = rule.start,
                        .end = rule.end});
  }
  return removals;
}

IrHelperResult<std::vector<TransformSemanticRemovalCandidate>>
delete_css_keyframe_removals_in_ir(TransformIrV0& ir,
                                   std::vector<TransformSemanticRemovalCandidate> removals) {
  if (removals.empty()) return removals;
  // Every target is found before the one commit, so a missing one leaves
  // nothing half deleted.
  std::vector<helpers::ir_transaction::TransformIrSourceReplacementV0> deletions;
  for (const TransformSemanticRemovalCandidate& removal : removals) {
    deletions.push_back({"", removal.start, removal.end, AT_RULE_TARGET});
  }
  const auto at_rules = [](uint8_t) -> std::optional<IrNodeKindV0> { return IrNodeKindV0::AtRule; };
  const IrHelperResult<std::vector<IrNodeIdV0>> found =
      helpers::ir_transaction::IrDeletionTargets(ir, deletions, at_rules).find_all(deletions);
  if (!found) return tl::make_unexpected(found.error());
  std::vector<bool> deleting(ir.nodes.size(), false);
  for (const IrNodeIdV0 id : *found) deleting[id] = true;
  // A rule inside another one deleted goes with it.
  std::vector<IrNodeIdV0> ids;
  for (const IrNodeIdV0 id : *found) {
    bool inside_deleted = false;
    for (std::optional<IrNodeIdV0> above = ir.nodes[id].parent;
         above && *above < ir.nodes.size() && !inside_deleted; above = ir.nodes[*above].parent) {
      inside_deleted = deleting[*above];
    }
    if (!inside_deleted) ids.push_back(id);
  }
  const IrHelperResult<uint64_t> deleted = helpers::ir_transaction::delete_ir_nodes_in_ir(
      ir, PASS_ID, ids, helpers::ir_transaction::OnPrintingFailure::RestoreIr);
  if (!deleted) return tl::make_unexpected(deleted.error());
  return removals;
}

}  // namespace zavel_transform_passes::domains::keyframes
