#include "zavel-transform-passes/src/domains/rule_cleanup.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/domains/css_modules_values.hpp"
#include "zavel-transform-passes/src/domains/keyframes.hpp"
#include "zavel-transform-passes/src/helpers/ascii.hpp"
#include "zavel-transform-passes/src/helpers/values.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace zavel_transform_passes::domains::rule_cleanup {
namespace {

using zavel_syntax::keyword::CssKeywordText;
using zavel_syntax::utf8::trim_white_space;
using zavel_transform_cst::transform_ir::IrNodeKindV0;
using zavel_transform_cst::transform_ir::IrNodeV0;
using zavel_transform_cst::transform_ir::is_text_range;
using zavel_transform_cst::transform_ir::node_children;

constexpr std::string_view DEDUP_PASS_ID = "rule-deduplication";
constexpr std::string_view EMPTY_RULES_PASS_ID = "empty-rule-removal";

// Properties whose repeated declarations are fallbacks: engines that read
// only one number form (a percentage, say) keep the earlier one.
constexpr std::array<std::string_view, 5> OPACITY_PROPERTIES = {
    "opacity", "fill-opacity", "stop-opacity", "flood-opacity", "stroke-opacity"};

// A value naming a vendor form is a fallback for the engines that read it.
constexpr std::array<std::string_view, 4> VENDOR_FRAGMENTS = {"-webkit-", "-moz-", "-ms-", "-o-"};

// The bytes the scan for nested blocks and comments acts on: quotes,
// braces and a comment's "/".
constexpr std::array<bool, 256> NESTED_OR_COMMENT_SCAN_BYTES = [] {
  std::array<bool, 256> bytes{};
  for (const unsigned char byte : std::string_view("\"'{}/")) bytes[byte] = true;
  return bytes;
}();

constexpr std::array<std::string_view, 5> REMOVABLE_GROUP_KEYWORDS = {"@layer", "@media", "@scope",
                                                                      "@supports", "@container"};

std::string_view node_text(const TransformIrV0& ir, const IrNodeV0& node) {
  if (!is_text_range(ir.source, node.start, node.end)) return {};
  return std::string_view(ir.source).substr(node.start, node.end - node.start);
}

// The first `wanted` of `text` from `from` on outside strings, parentheses
// and brackets.
std::optional<std::size_t> top_level_byte(std::string_view text, char wanted,
                                          std::size_t from = 0) {
  int depth = 0;
  for (std::size_t at = from; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"' || c == '\'') {
      at = helpers::values::quoted_string_close(text, at);
    } else if (c == '(' || c == '[') {
      ++depth;
    } else if ((c == ')' || c == ']') && depth > 0) {
      --depth;
    } else if (c == wanted && depth == 0) {
      return at;
    }
  }
  return std::nullopt;
}

bool holds_vendor_fragment(std::string_view value) {
  return std::ranges::any_of(VENDOR_FRAGMENTS, [&](std::string_view fragment) {
    return value.find(fragment) != std::string_view::npos;
  });
}

// Whether a declaration may override or be overridden. A preprocessor
// variable is read where it stands by some compilers, so a later
// assignment does not make an earlier one dead.
bool may_take_part_in_override(std::string_view name, std::string_view value) {
  return !CssKeywordText(name).equals("composes") && same_property_override_can_dedupe(name) &&
         !holds_vendor_fragment(value) && !name.starts_with('$') && !name.starts_with('@');
}

// A declaration's name and value as `rule_dedup_declaration` reads them,
// as views into the source, the name as written.
struct DeclarationText {
  std::string_view name{};
  std::string_view value{};
  uint64_t start = 0;
  uint64_t end = 0;
};

std::optional<DeclarationText> declaration_text(std::string_view source, uint64_t start,
                                                uint64_t end) {
  if (!is_text_range(source, start, end)) return std::nullopt;
  std::string_view text = trim_white_space(source.substr(start, end - start));
  while (text.ends_with(';')) text = trim_white_space(text.substr(0, text.size() - 1));
  if (text.empty() || block_contains_nested_or_comment(text)) return std::nullopt;
  const std::optional<std::size_t> colon = top_level_byte(text, ':');
  if (!colon) return std::nullopt;
  const std::string_view name = trim_white_space(text.substr(0, *colon));
  const std::string_view value = trim_white_space(text.substr(*colon + 1));
  if (name.empty() || value.empty()) return std::nullopt;
  return DeclarationText{.name = name, .value = value, .start = start, .end = end};
}

// Whether the override check compares `name` as written: a custom
// property's name is case-sensitive, and most names are written in lower
// case already.
bool name_is_its_key(std::string_view name) {
  return name.starts_with("--") ||
         std::ranges::none_of(name, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The selectors of the ICSS blocks, which hold no declarations to override.
bool is_icss_selector(std::string_view selector) {
  return CssKeywordText(selector).equals(":export") || selector.starts_with(":import");
}

// A rule view and the node it was read from.
struct RuleAtNode {
  RuleDedupViewV0 view{};
  IrNodeIdV0 node = 0;
};

std::vector<RuleAtNode> rules_at_nodes(const TransformIrV0& ir) {
  std::vector<RuleAtNode> rules;
  for (const IrNodeV0& node : ir.nodes) {
    if (node.deleted || node.kind != IrNodeKindV0::Rule) continue;
    const std::string_view text = node_text(ir, node);
    const std::size_t open = text.find('{');
    const std::size_t close = text.rfind('}');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
      continue;
    }
    const std::string_view selector = trim_white_space(text.substr(0, open));
    const std::string_view block = trim_white_space(text.substr(open + 1, close - open - 1));
    if (selector.empty() || block.empty() || block_contains_nested_or_comment(block)) continue;
    rules.push_back({.view = {.selector = selector,
                              .block = block,
                              .start = node.start,
                              .end = node.end,
                              .block_start = node.start + open,
                              .block_end = node.start + close,
                              .context = rule_context_from_ir(ir, node.id)},
                     .node = node.id});
  }
  // Lowered nodes stand in document order, so the sort is rarely needed.
  const auto by_span = [](const RuleAtNode& a, const RuleAtNode& b) {
    return std::pair(a.view.start, a.view.end) < std::pair(b.view.start, b.view.end);
  };
  if (!std::is_sorted(rules.begin(), rules.end(), by_span)) {
    std::stable_sort(rules.begin(), rules.end(), by_span);
  }
  return rules;
}

// The declarations of rule `node`, by start, into `declarations`.
void read_rule_declarations(const TransformIrV0& ir, IrNodeIdV0 node,
                            std::vector<DeclarationText>& declarations) {
  declarations.clear();
  for (const IrNodeIdV0 child : node_children(ir, ir.nodes[node])) {
    const IrNodeV0& declaration = ir.nodes[child];
    if (declaration.deleted || declaration.kind != IrNodeKindV0::Declaration) continue;
    if (const std::optional<DeclarationText> text =
            declaration_text(ir.source, declaration.start, declaration.end)) {
      declarations.push_back(*text);
    }
  }
  const auto by_start = [](const DeclarationText& a, const DeclarationText& b) {
    return a.start < b.start;
  };
  if (!std::is_sorted(declarations.begin(), declarations.end(), by_start)) {
    std::stable_sort(declarations.begin(), declarations.end(), by_start);
  }
}

// Which declarations of one rule a later one overrides. Its buffers are
// reused from rule to rule, so that a block costs no allocation.
class OverrideFinder {
public:
  // Of `declarations`, in order, those a later one of the same name (ASCII
  // lower-cased unless a custom property) and importance overrides.
  const std::vector<bool>& overridden(std::span<const DeclarationText> declarations) {
    keys_.clear();
    lowered_.clear();
    for (std::size_t d = 0; d < declarations.size(); ++d) {
      std::string_view name = declarations[d].name;
      if (!name_is_its_key(name))
        name = lowered_.emplace_back(helpers::ascii::ascii_lowercase(name));
      if (!may_take_part_in_override(name, declarations[d].value)) continue;
      keys_.push_back({name, declaration_value_is_important(declarations[d].value), d});
    }
    // One is overridden when a later one has its name and importance: all
    // but the last of each such run of the sorted keys.
    std::sort(keys_.begin(), keys_.end());
    overridden_.assign(declarations.size(), false);
    for (std::size_t k = 0; k + 1 < keys_.size(); ++k) {
      overridden_[keys_[k].index] =
          keys_[k].name == keys_[k + 1].name && keys_[k].important == keys_[k + 1].important;
    }
    return overridden_;
  }

private:
  // A declaration that may override or be overridden, as the check
  // compares it, and its place in its rule.
  struct OverrideKey {
    std::string_view name{};
    bool important = false;
    std::size_t index = 0;
    auto operator<=>(const OverrideKey&) const = default;
  };

  std::vector<OverrideKey> keys_;
  std::vector<bool> overridden_;
  std::deque<std::string> lowered_;  // the keys of names written with capitals
};

// The declarations of `ir` a later one of the same rule overrides.
std::vector<TransformIrSourceReplacementV0> overridden_declarations(const TransformIrV0& ir) {
  std::vector<TransformIrSourceReplacementV0> deletions;
  const std::vector<RuleAtNode> rules = rules_at_nodes(ir);
  std::vector<DeclarationText> declarations;  // reused from rule to rule
  OverrideFinder finder;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const RuleDedupViewV0& rule = rules[i].view;
    if (is_icss_selector(rule.selector)) continue;
    // Of rules on one span, the first in node order is the one read.
    if (i > 0 && rules[i - 1].view.start == rule.start && rules[i - 1].view.end == rule.end) {
      continue;
    }
    read_rule_declarations(ir, rules[i].node, declarations);
    const std::vector<bool>& overridden = finder.overridden(declarations);
    for (std::size_t d = 0; d < declarations.size(); ++d) {
      if (overridden[d]) {
        deletions.push_back({"", declarations[d].start, declarations[d].end, DECLARATION_TARGET});
      }
    }
  }
  return deletions;
}

std::optional<IrNodeKindV0> node_kind_of_target(uint8_t target_kind) {
  if (target_kind == STYLE_RULE_TARGET) return IrNodeKindV0::Rule;
  if (target_kind == DECLARATION_TARGET) return IrNodeKindV0::Declaration;
  return std::nullopt;
}

// The nodes `deletions` name, as `rule_dedup_deletion_node_id` finds them,
// all found before anything is deleted.
IrHelperResult<std::vector<IrNodeIdV0>>
deletion_node_ids(const TransformIrV0& ir,
                  std::span<const TransformIrSourceReplacementV0> deletions) {
  if (deletions.empty()) return std::vector<IrNodeIdV0>{};
  return helpers::ir_transaction::IrDeletionTargets(ir, deletions, node_kind_of_target)
      .find_all(deletions);
}

// What makes two rules copies: selector, block and context.
struct RuleKey {
  std::string_view selector{};
  std::string_view block{};
  RuleContextV0 context{};
  bool operator==(const RuleKey&) const = default;
};

struct RuleKeyHash {
  std::size_t operator()(const RuleKey& key) const {
    const std::hash<std::string_view> text;
    return text(key.selector) ^ (text(key.block) * 0x9E3779B97F4A7C15ULL) ^
           std::hash<uint64_t>{}(key.context.start ^ (key.context.end << 1));
  }
};

// The deletions of the rules of `rules` (sorted views) a later one repeats.
std::vector<TransformIrSourceReplacementV0>
repeated_rule_deletions(std::span<const RuleDedupViewV0> rules) {
  // From the last rule back: a rule is a copy when a later one was seen.
  std::unordered_set<RuleKey, RuleKeyHash> later;
  std::vector<bool> repeated(rules.size(), false);
  for (std::size_t i = rules.size(); i-- > 0;) {
    const RuleDedupViewV0& rule = rules[i];
    repeated[i] = !later.insert({rule.selector, rule.block, rule.context}).second;
  }
  std::vector<TransformIrSourceReplacementV0> deletions;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (repeated[i]) deletions.push_back({"", rules[i].start, rules[i].end, STYLE_RULE_TARGET});
  }
  return deletions;
}

// -- Empty rules ----------------------------------------------------------------------

// The layer names an @layer prelude names, trimmed.
std::vector<std::string_view> layer_names(std::string_view prelude) {
  std::vector<std::string_view> names;
  for (std::size_t from = 0; from <= prelude.size();) {
    const std::size_t comma = std::min(prelude.find(',', from), prelude.size());
    if (const std::string_view name = trim_white_space(prelude.substr(from, comma - from));
        !name.empty()) {
      names.push_back(name);
    }
    from = comma + 1;
  }
  return names;
}

// What the rules around a node mean for it: whether one is a keyframes
// rule; the layer names its @layer ancestors give it (none inside an
// anonymous layer, whose names nothing else can mention); whether every
// ancestor is a named @layer block, so that an @layer rule there fixes the
// layer order wherever the sheet applies.
struct Surroundings {
  bool in_keyframes = false;
  std::optional<std::string> layer_path = std::string();
  bool unconditional = true;
};

// The layer order a sheet has fixed up to a point: where each layer name
// (and each name a dotted name implies) is first mentioned.
class LayerMentions {
public:
  void mention(const std::string& qualified, uint64_t at) {
    for (std::size_t dot = qualified.find('.'); dot != std::string::npos;
         dot = qualified.find('.', dot + 1)) {
      first_.try_emplace(qualified.substr(0, dot), at);
    }
    first_.try_emplace(qualified, at);
  }
  bool mentioned_before(const std::string& qualified, uint64_t at) const {
    const auto found = first_.find(qualified);
    return found != first_.end() && found->second < at;
  }

private:
  std::unordered_map<std::string, uint64_t> first_;
};

std::string qualified_layer_name(const std::string& path, std::string_view name) {
  return path.empty() ? std::string(name) : path + "." + std::string(name);
}

// One node as the empty-rule walk reads it.
struct EmptyRuleFacts {
  Surroundings inside{};  // what its children have around them
  bool eligible = false;  // a rule or at-rule that may go once blank
  bool removable = false;
  bool blank = false;  // its text is white space once its removable descendants go
};

// Whether [`from`, `to`) of the source is white space once the live
// children of `node` inside it that go are cut out; a child reaching
// past either end keeps it.
bool blank_without_removed(const TransformIrV0& ir, std::span<const IrNodeIdV0> children,
                           const std::vector<EmptyRuleFacts>& facts, uint64_t from, uint64_t to) {
  const std::string_view source = ir.source;
  uint64_t at = from;
  for (const IrNodeIdV0 id : children) {
    const IrNodeV0& child = ir.nodes[id];
    if (child.deleted || child.end <= from || child.start >= to) continue;
    if (child.start < from || child.end > to) return false;
    if (child.start > at && !rule_body_is_empty(source.substr(at, child.start - at))) return false;
    if (!facts[id].removable && !facts[id].blank) return false;
    at = std::max(at, child.end);
  }
  return at >= to || rule_body_is_empty(source.substr(at, to - at));
}

// Reads node `id` on the way down: what its children have around them and
// whether it may go at all, given what it has around it.
void read_going_down(const TransformIrV0& ir, zavel_syntax::StyleDialect dialect, IrNodeIdV0 id,
                     const Surroundings& around, LayerMentions& mentions,
                     std::vector<EmptyRuleFacts>& facts) {
  const IrNodeV0& node = ir.nodes[id];
  EmptyRuleFacts& fact = facts[id];
  fact.inside = around;
  if (node.kind == IrNodeKindV0::Rule) {
    // A preprocessor reads an empty rule too: Less calls any rule as a
    // mixin, Sass extends it, and either fails when it is gone.
    fact.eligible = !around.in_keyframes && dialect == zavel_syntax::StyleDialect::Css;
    fact.inside.unconditional = false;
    return;
  }
  if (node.kind != IrNodeKindV0::AtRule) return;
  const std::string_view text = node_text(ir, node);
  const std::size_t open = text.find('{');
  const std::optional<std::string_view> keyword =
      first_significant_at_keyword(text.substr(0, open));
  if (!keyword) {
    fact.inside.unconditional = false;
    return;
  }
  if (keyframes::is_keyframes_at_keyword(*keyword)) fact.inside.in_keyframes = true;
  if (!CssKeywordText(*keyword).equals("@layer")) {
    fact.eligible = is_empty_removable_group_at_keyword(*keyword);
    fact.inside.unconditional = false;
    return;
  }
  const std::size_t keyword_end =
      static_cast<std::size_t>(keyword->data() + keyword->size() - text.data());
  const std::size_t prelude_end = open == std::string_view::npos ? text.find(';') : open;
  const std::vector<std::string_view> names =
      layer_names(text.substr(keyword_end, std::min(prelude_end, text.size()) - keyword_end));
  if (open != std::string_view::npos && names.empty()) {
    // An anonymous layer holds the only rules that can be in it.
    fact.eligible = true;
    fact.inside.layer_path.reset();
    return;
  }
  std::vector<std::string> qualified;
  if (around.layer_path) {
    for (const std::string_view name : names) {
      qualified.push_back(qualified_layer_name(*around.layer_path, name));
    }
  }
  fact.eligible = open != std::string_view::npos && around.layer_path &&
                  std::ranges::all_of(qualified, [&](const std::string& name) {
                    return mentions.mentioned_before(name, node.start);
                  });
  if (around.unconditional) {
    for (const std::string& name : qualified) mentions.mention(name, node.start);
  }
  if (open == std::string_view::npos) return;
  if (qualified.size() == 1) {
    fact.inside.layer_path = qualified.front();
  } else {
    fact.inside.layer_path.reset();
  }
}

// Reads node `id` on the way up, its children read: whether it goes.
void read_going_up(const TransformIrV0& ir, IrNodeIdV0 id, std::vector<EmptyRuleFacts>& facts,
                   std::vector<IrNodeIdV0>& scratch) {
  const IrNodeV0& node = ir.nodes[id];
  const std::span<const IrNodeIdV0> children =
      zavel_transform_cst::transform_ir::in_document_order(ir, node_children(ir, node), scratch);
  EmptyRuleFacts& fact = facts[id];
  if (fact.eligible && node.start < node.end) {
    const std::string_view text = node_text(ir, node);
    const std::size_t open = text.find('{');
    const std::size_t close = text.rfind('}');
    fact.removable =
        open != std::string_view::npos && close != std::string_view::npos && open < close &&
        blank_without_removed(ir, children, facts, node.start + open + 1, node.start + close);
  }
  fact.blank = fact.removable || blank_without_removed(ir, children, facts, node.start, node.end);
}

}  // namespace

IrHelperResult<uint64_t> delete_rule_cleanup_nodes(TransformIrV0& ir, std::string_view pass_id,
                                                   std::span<const IrNodeIdV0> ids) {
  return helpers::ir_transaction::delete_ir_nodes_in_ir(
      ir, pass_id, ids, helpers::ir_transaction::OnPrintingFailure::RestoreIr);
}

bool block_contains_nested_or_comment(std::string_view block) {
  for (std::size_t at = 0; at < block.size(); ++at) {
    // Most of a block is text the scan passes over.
    while (at < block.size() &&
           !NESTED_OR_COMMENT_SCAN_BYTES[static_cast<unsigned char>(block[at])])
      ++at;
    if (at == block.size()) break;
    const char c = block[at];
    if (c == '"' || c == '\'') {
      at = helpers::values::quoted_string_close(block, at);
    } else if (c == '{' || c == '}' ||
               (c == '/' && at + 1 < block.size() && block[at + 1] == '*')) {
      return true;
    }
  }
  return false;
}

RuleContextV0 rule_context_from_ir(const TransformIrV0& ir, IrNodeIdV0 id) {
  const std::optional<IrNodeIdV0> parent = ir.nodes[id].parent;
  if (!parent || *parent >= ir.nodes.size()) return {0, ir.source.size()};
  const IrNodeV0& node = ir.nodes[*parent];
  const std::string_view text = node_text(ir, node);
  const std::size_t open = text.find('{');
  const std::size_t close = text.rfind('}');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    return {node.start, node.end};
  }
  return {node.start + open, node.start + close + 1};
}

std::string block_as_deduplicated(std::string_view block) {
  // The block's top-level declarations, each the text between two ";".
  std::vector<std::pair<std::size_t, std::size_t>> pieces;
  std::size_t from = 0;
  for (std::optional<std::size_t> semicolon = top_level_byte(block, ';'); semicolon;
       semicolon = top_level_byte(block, ';', from)) {
    pieces.emplace_back(from, *semicolon);
    from = *semicolon + 1;
  }
  pieces.emplace_back(from, block.size());
  std::vector<DeclarationText> declarations;
  std::vector<std::size_t> piece_of_declaration;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    if (const auto declaration = declaration_text(block, pieces[p].first, pieces[p].second)) {
      declarations.push_back(*declaration);
      piece_of_declaration.push_back(p);
    }
  }
  OverrideFinder finder;
  const std::vector<bool>& overridden = finder.overridden(declarations);
  if (std::ranges::find(overridden, true) == overridden.end()) return std::string(block);
  std::vector<bool> dropped(pieces.size(), false);
  for (std::size_t d = 0; d < declarations.size(); ++d) {
    if (overridden[d]) dropped[piece_of_declaration[d]] = true;
  }
  std::string kept;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    const std::string_view piece =
        trim_white_space(block.substr(pieces[p].first, pieces[p].second - pieces[p].first));
    if (dropped[p] || piece.empty()) continue;
    if (!kept.empty()) kept += ';';
    kept += piece;
  }
  return kept;
}

std::vector<RuleDedupViewV0> collect_rule_dedup_views_from_ir(const TransformIrV0& ir) {
  std::vector<RuleDedupViewV0> views;
  for (const RuleAtNode& rule : rules_at_nodes(ir)) views.push_back(rule.view);
  return views;
}

std::optional<RuleDedupDeclarationV0> rule_dedup_declaration(std::string_view source,
                                                             uint64_t start, uint64_t end) {
  const std::optional<DeclarationText> text = declaration_text(source, start, end);
  if (!text) return std::nullopt;
  return RuleDedupDeclarationV0{.name = text->name.starts_with("--")
                                            ? std::string(text->name)
                                            : helpers::ascii::ascii_lowercase(text->name),
                                .value = std::string(text->value),
                                .start = start,
                                .end = end,
                                .important = declaration_value_is_important(text->value)};
}

bool declaration_value_is_important(std::string_view value) {
  const std::size_t bang = value.find('!');
  if (bang == std::string_view::npos) return false;
  std::size_t at = bang + 1;
  while (at < value.size()) {
    const zavel_syntax::utf8::CodePoint point = zavel_syntax::utf8::decode(value, at);
    if (!zavel_syntax::utf8::is_white_space(point.value)) break;
    at += point.length;
  }
  constexpr std::string_view IMPORTANT = "important";
  return value.size() - at >= IMPORTANT.size() &&
         CssKeywordText(value.substr(at, IMPORTANT.size())).equals(IMPORTANT);
}

bool same_property_override_can_dedupe(std::string_view property) {
  return std::ranges::find(OPACITY_PROPERTIES, property) == OPACITY_PROPERTIES.end();
}

std::vector<TransformIrSourceReplacementV0>
collect_duplicate_ordinary_rule_replacements_from_rules(std::span<const RuleDedupViewV0> rules) {
  return repeated_rule_deletions(rules);
}

IrHelperResult<IrNodeIdV0> rule_dedup_deletion_node_id(const TransformIrV0& ir,
                                                       const TransformIrSourceReplacementV0& edit) {
  return helpers::ir_transaction::IrDeletionTargets(ir, {&edit, 1}, node_kind_of_target).find(edit);
}

IrHelperResult<uint64_t>
dedupe_exact_css_rules_with_ir_transaction_on_ir(TransformIrV0& ir, zavel_syntax::StyleDialect,
                                                 const RuleCleanupDeletion& last_commit) {
  const IrHelperResult<std::vector<IrNodeIdV0>> overridden =
      deletion_node_ids(ir, overridden_declarations(ir));
  if (!overridden) return tl::make_unexpected(overridden.error());
  // The copies are read from the rules as the first commit left them.
  const auto delete_copies = [&](TransformIrV0& changed) -> IrHelperResult<uint64_t> {
    const IrHelperResult<std::vector<IrNodeIdV0>> copies = deletion_node_ids(
        changed, repeated_rule_deletions(collect_rule_dedup_views_from_ir(changed)));
    if (!copies) return tl::make_unexpected(copies.error());
    if (copies->empty()) return 0;
    return last_commit(changed, DEDUP_PASS_ID, *copies);
  };
  if (overridden->empty()) return delete_copies(ir);
  return helpers::ir_transaction::delete_ir_nodes_then_in_ir(ir, DEDUP_PASS_ID, *overridden,
                                                             delete_copies);
}

bool rule_body_is_empty(std::string_view text) { return trim_white_space(text).empty(); }

std::optional<std::string_view> first_significant_at_keyword(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const zavel_syntax::utf8::CodePoint point = zavel_syntax::utf8::decode(text, at);
    if (zavel_syntax::utf8::is_white_space(point.value)) {
      at += point.length;
    } else if (text.substr(at).starts_with("/*")) {
      const std::size_t close = text.find("*/", at + 2);
      if (close == std::string_view::npos) return std::nullopt;
      at = close + 2;
    } else if (text.substr(at).starts_with("//")) {
      const std::size_t line_end = text.find('\n', at + 2);
      if (line_end == std::string_view::npos) return std::nullopt;
      at = line_end + 1;
    } else {
      break;
    }
  }
  if (at >= text.size() || text[at] != '@') return std::nullopt;
  const std::string_view rest = text.substr(at);
  return rest.substr(0, keyframes::at_keyword_end(rest));
}

bool is_empty_removable_group_at_keyword(std::string_view keyword) {
  return std::ranges::any_of(REMOVABLE_GROUP_KEYWORDS, [&](std::string_view removable) {
    return CssKeywordText(keyword).equals(removable);
  });
}

std::vector<IrNodeIdV0> collect_empty_rule_removals_from_ir(const TransformIrV0& ir,
                                                            zavel_syntax::StyleDialect dialect) {
  // One walk in document order: down, each node learns what surrounds it
  // (the @layer rules before it among them); up, in the reverse order,
  // each node's children are read before it.
  std::vector<EmptyRuleFacts> facts(ir.nodes.size());
  LayerMentions mentions;
  const std::vector<IrNodeIdV0> order = css_modules_values::live_nodes_in_document_order(ir);
  for (const IrNodeIdV0 id : order) {
    const std::optional<IrNodeIdV0> parent = ir.nodes[id].parent;
    const Surroundings around =
        parent && *parent < ir.nodes.size() ? facts[*parent].inside : Surroundings{};
    read_going_down(ir, dialect, id, around, mentions, facts);
  }
  std::vector<IrNodeIdV0> scratch;
  std::vector<IrNodeIdV0> removals;
  for (std::size_t i = order.size(); i-- > 0;) {
    read_going_up(ir, order[i], facts, scratch);
    if (facts[order[i]].removable) removals.push_back(order[i]);
  }
  std::sort(removals.begin(), removals.end());
  return removals;
}

IrHelperResult<uint64_t> remove_empty_css_rules_with_ir_transaction_on_ir(
    TransformIrV0& ir, zavel_syntax::StyleDialect dialect, const RuleCleanupDeletion& last_commit) {
  const std::vector<IrNodeIdV0> removals = collect_empty_rule_removals_from_ir(ir, dialect);
  if (removals.empty()) return 0;
  return last_commit(ir, EMPTY_RULES_PASS_ID, removals);
}

}  // namespace zavel_transform_passes::domains::rule_cleanup
