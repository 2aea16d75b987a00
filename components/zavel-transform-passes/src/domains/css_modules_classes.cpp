#include "zavel-transform-passes/src/domains/css_modules_classes.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/split.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/helpers/identifiers.hpp"
#include "zavel-transform-passes/src/helpers/values.hpp"

#include <algorithm>
#include <utility>

namespace zavel_transform_passes::domains::css_modules_classes {

namespace transform_ir = zavel_transform_cst::transform_ir;
using transform_ir::IrNodeKindV0;
using transform_ir::is_text_range;
using zavel_syntax::keyword::CssKeywordText;
using zavel_syntax::utf8::trim_white_space;
namespace split = zavel_syntax::split;

// A composes value's words: its pieces between runs of White_Space.
constexpr split::TopLevelSplit WORDS{.separator = split::WHITE_SPACE,
                                     .balance = split::Balance::Lenient,
                                     .empty = split::EmptyPiece::Skipped};

// ---- Views -----------------------------------------------------------------

// The block `node` owns when it is written with braces inside the node: an
// indented Sass block or one the parser closed at the end of the text has
// none to read a selector or body by.
static std::optional<transform_ir::IrBlockSpanV0> braced_block(const TransformIrV0& ir,
                                                               const IrNodeV0& node) {
  const auto block = transform_ir::node_block(ir, node);
  const std::string_view source = ir.source;
  if (!block || block->open_start < node.start || block->open_end != block->open_start + 1 ||
      block->close_start < block->open_end || block->close_end != block->close_start + 1 ||
      block->close_end > node.end || node.end > source.size() || source[block->open_start] != '{' ||
      source[block->close_start] != '}') {
    return std::nullopt;
  }
  return block;
}

std::vector<CssModulesScopeWrapperRule>
collect_css_module_scope_blocks_from_ir(const TransformIrV0& ir) {
  std::vector<CssModulesScopeWrapperRule> blocks;
  for (const IrNodeV0& node : ir.nodes) {
    if (node.deleted || node.kind != IrNodeKindV0::Rule) continue;
    const std::optional<std::string_view> selector = style_rule_selector_from_ir(ir, node);
    if (!selector) continue;
    const bool local = CssKeywordText(*selector).equals(":local");
    const bool global = CssKeywordText(*selector).equals(":global");
    if (!local && !global) continue;
    const std::optional<StyleRuleBodyBounds> body = style_rule_body_bounds_from_ir(ir, node);
    if (!body) continue;
    blocks.push_back({.start = node.start,
                      .end = node.end,
                      .body_start = body->start,
                      .body_end = body->end,
                      .global = global});
  }
  std::ranges::sort(blocks, [](const auto& a, const auto& b) {
    return std::pair(a.start, a.end) < std::pair(b.start, b.end);
  });
  return blocks;
}

std::optional<CssModulesScopeWrapperRule>
innermost_css_module_scope_block(std::span<const CssModulesScopeWrapperRule> blocks, uint64_t start,
                                 uint64_t end) {
  const CssModulesScopeWrapperRule* innermost = nullptr;
  for (const CssModulesScopeWrapperRule& block : blocks) {
    if (block.start > start) break;  // sorted by start: no later block holds the span
    if (block.end < end) continue;
    if (!innermost || block.end - block.start < innermost->end - innermost->start) {
      innermost = &block;
    }
  }
  if (!innermost) return std::nullopt;
  return *innermost;
}

bool css_module_span_is_global(std::span<const CssModulesScopeWrapperRule> blocks, uint64_t start,
                               uint64_t end) {
  const auto innermost = innermost_css_module_scope_block(blocks, start, end);
  return innermost && innermost->global;
}

std::optional<std::string_view> style_rule_selector_from_ir(const TransformIrV0& ir,
                                                            const IrNodeV0& node) {
  const auto block = braced_block(ir, node);
  if (!block || !is_text_range(ir.source, node.start, block->open_start)) {
    return std::nullopt;
  }
  return trim_white_space(
      std::string_view(ir.source).substr(node.start, block->open_start - node.start));
}

std::optional<StyleRuleBodyBounds> style_rule_body_bounds_from_ir(const TransformIrV0& ir,
                                                                  const IrNodeV0& node) {
  const auto block = braced_block(ir, node);
  if (!block || !is_text_range(ir.source, block->open_end, block->close_start)) {
    return std::nullopt;
  }
  return StyleRuleBodyBounds{.start = block->open_end, .end = block->close_start};
}

StyleRuleContext style_rule_context_from_ir(const TransformIrV0& ir,
                                            std::optional<IrNodeIdV0> parent) {
  if (parent && *parent < ir.nodes.size()) {
    if (const auto body = style_rule_body_bounds_from_ir(ir, ir.nodes[*parent])) {
      return {.start = body->start == 0 ? 0 : body->start - 1,
              .end = std::min<uint64_t>(body->end + 1, ir.source.size())};
    }
  }
  return {.start = 0, .end = ir.source.size()};
}

std::optional<SimpleRuleSlice> style_rule_slice_from_ir(const TransformIrV0& ir,
                                                        const IrNodeV0& node) {
  if (node.deleted || node.kind != IrNodeKindV0::Rule) return std::nullopt;
  const std::optional<std::string_view> selector = style_rule_selector_from_ir(ir, node);
  const std::optional<StyleRuleBodyBounds> body = style_rule_body_bounds_from_ir(ir, node);
  if (!selector || selector->empty() || !body) return std::nullopt;
  const StyleRuleContext context = style_rule_context_from_ir(ir, node.parent);
  return SimpleRuleSlice{
      .selector = std::string(*selector),
      .block = trim_white_space(
          std::string_view(ir.source).substr(body->start, body->end - body->start)),
      .start = node.start,
      .end = node.end,
      .block_start = body->start - 1,
      .block_end = body->end,
      .context_start = context.start,
      .context_end = context.end,
  };
}

// ---- composes values -------------------------------------------------------

// A name of a composes value written without escapes.
static bool is_plain_name(std::string_view text) {
  return !text.empty() && helpers::identifiers::css_identifier_text_is_plain(text);
}

std::optional<std::string_view> parse_global_composes_part(std::string_view word) {
  constexpr std::string_view OPEN = "global(";
  if (word.size() < OPEN.size() || !CssKeywordText(word.substr(0, OPEN.size())).equals(OPEN)) {
    return std::nullopt;
  }
  const std::optional<uint64_t> close =
      helpers::values::matching_function_end(word, OPEN.size() - 1);
  if (close != word.size()) return std::nullopt;
  std::string_view name = trim_white_space(word.substr(OPEN.size(), word.size() - 1 - OPEN.size()));
  if (name.starts_with('.')) name.remove_prefix(1);
  if (!is_plain_name(name)) return std::nullopt;
  return name;
}

std::optional<std::vector<ComposesValueWord>> local_composes_value_words(std::string_view value) {
  if (value.find(',') != std::string_view::npos) return std::nullopt;
  std::vector<ComposesValueWord> words;
  bool local = true;
  split::for_each_top_level_piece<WORDS>(value, [&](std::string_view word, std::size_t) {
    if (!local) return;
    if (CssKeywordText(word).equals("from") || CssKeywordText(word).equals("global")) {
      local = false;
      return;
    }
    if (const auto name = parse_global_composes_part(word)) {
      words.push_back({.text = word, .global_name = name});
      return;
    }
    if (!is_plain_name(word) && word.find('\\') == std::string_view::npos) {
      local = false;
      return;
    }
    words.push_back({.text = word});
  });
  if (!local) return std::nullopt;
  return words;
}

}  // namespace zavel_transform_passes::domains::css_modules_classes
