#include "zavel-transform-passes/src/domains/design_token.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/domains/css_modules_values.hpp"
#include "zavel-transform-passes/src/helpers/caller_values.hpp"
#include "zavel-transform-passes/src/helpers/values.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

namespace zavel_transform_passes::domains::design_token {
namespace {

using helpers::ir_transaction::TransformIrSourceReplacementV0;
using zavel_syntax::keyword::CssKeywordText;
using zavel_syntax::utf8::trim_white_space;
using zavel_transform_cst::transform_ir::IrNodeKindV0;
using zavel_transform_cst::transform_ir::IrNodeV0;
using zavel_transform_cst::transform_ir::is_text_range;
namespace functions = zavel_value_lattice::functions;

constexpr std::string_view PASS_ID = "design-token-routing";
constexpr uint8_t AT_RULE_TARGET = 1;
constexpr uint8_t DECLARATION_TARGET = 3;

// Bounds on routing one value: nested routes, steps and the text written.
constexpr std::size_t MAX_ROUTE_DEPTH = 32;
constexpr std::size_t MAX_ROUTING_STEPS = std::size_t{1} << 20;
constexpr std::size_t MAX_ROUTED_BYTES = 64 * 1024;

constexpr std::array<std::string_view, 4> ROUTED_PRELUDE_AT_KEYWORDS = {
    "@media", "@supports", "@container", "@custom-media"};

bool is_custom_property_name(std::string_view name) {
  return name.size() > 2 && name.starts_with("--");
}

// Whether `byte` continues a name, so that "var(" after it is no call of var.
bool continues_name(char byte) {
  return zavel_syntax::keyword::is_ascii_letter(byte) || (byte >= '0' && byte <= '9') ||
         byte == '-' || byte == '_' || static_cast<unsigned char>(byte) >= 0x80 || byte == '\\';
}

// Where a comment opens outside quoted strings: "/*", or in the dialects
// with line comments "//"; also where a brace stands, when `braces` is set.
bool holds_comment_or_brace(std::string_view text, StyleDialect dialect, bool braces) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char byte = text[at];
    if (byte == '"' || byte == '\'') {
      at = helpers::values::quoted_string_close(text, at);
      continue;
    }
    if (braces && (byte == '{' || byte == '}')) return true;
    if (byte != '/' || at + 1 == text.size()) continue;
    if (text[at + 1] == '*') return true;
    if (text[at + 1] == '/' && dialect != StyleDialect::Css) return true;
  }
  return false;
}

// One routing of one value, with the names being followed and a budget.
class Router {
public:
  Router(const DesignTokenRoutes& routes, std::optional<std::string_view> excluded)
      : routes_(routes), excluded_(excluded) {}

  // The routed value; none when nothing changed or a bound was passed.
  std::optional<std::string> route(std::string_view value) {
    std::optional<std::string> routed = route_references(value, 0);
    if (exhausted_) return std::nullopt;
    return routed;
  }

  std::optional<std::string> resolve(std::string_view value,
                                     std::set<std::string, std::less<>>& visited) {
    std::optional<std::string> resolved = resolve_further(value, visited, 0);
    if (exhausted_) return std::nullopt;
    return resolved;
  }

private:
  bool spend(std::size_t steps) {
    steps_ += steps;
    if (steps_ > MAX_ROUTING_STEPS) exhausted_ = true;
    return !exhausted_;
  }

  // The value routed for `name`, unless it is the excluded name.
  std::optional<std::string_view> route_of(std::string_view name) const {
    if (!is_custom_property_name(name) || name == excluded_) return std::nullopt;
    return routes_.find(name);
  }

  // A reference inside a routed value is not routed again while that value
  // is being followed: it would lead round the same cycle for ever.
  std::optional<std::string_view> routable_value(std::string_view name) const {
    const std::optional<std::string_view> value = route_of(name);
    if (!value || following_.contains(name)) return std::nullopt;
    return value;
  }

  std::optional<std::string> route_references(std::string_view value, std::size_t depth) {
    if (depth > MAX_ROUTE_DEPTH || !spend(value.size() + 1)) return std::nullopt;
    std::string out;
    std::size_t copied = 0;
    bool routed = false;
    for (std::size_t at = 0; at < value.size() && !exhausted_;) {
      const char byte = value[at];
      // Only quotes, escapes and a "v" that may open "var(" matter.
      if (byte != '"' && byte != '\'' && byte != '\\' && byte != 'v' && byte != 'V') {
        ++at;
        continue;
      }
      if (byte == '"' || byte == '\'') {
        at = helpers::values::quoted_string_close(value, at) + 1;
        continue;
      }
      if (byte == '\\') {
        at += 2;
        continue;
      }
      if (!CssKeywordText(value.substr(at, 4)).equals("var(") ||
          (at > 0 && continues_name(value[at - 1]))) {
        ++at;
        continue;
      }
      std::optional<std::string> replacement;
      const std::optional<std::size_t> close = functions::matching_function_call_end(value, at + 3);
      if (close) replacement = route_call(value.substr(at, *close + 1 - at), depth);
      if (!replacement) {
        ++at;
        continue;
      }
      out.append(value.substr(copied, at - copied));
      out += *replacement;
      if (out.size() > MAX_ROUTED_BYTES) {
        exhausted_ = true;
        return std::nullopt;
      }
      routed = true;
      at = *close + 1;
      copied = at;
    }
    if (!routed || exhausted_) return std::nullopt;
    out.append(value.substr(copied));
    return out;
  }

  // The text of one whole `var(...)` call, when it is routed.
  std::optional<std::string> route_call(std::string_view call, std::size_t depth) {
    const std::vector<std::string_view>* arguments =
        call_arguments(call.substr(4, call.size() - 5));
    if (!arguments || arguments->empty()) return std::nullopt;
    const std::string_view name = arguments->front();
    const std::optional<std::string_view> routed_value = routable_value(name);
    if (!routed_value) return std::nullopt;
    const std::string_view value = *routed_value;
    if (arguments->size() > 1) {
      if (const auto target = parse_single_custom_property_var_reference(value)) {
        std::string fallback;
        for (std::size_t i = 1; i < arguments->size(); ++i) {
          if (i > 1) fallback += ", ";
          fallback += (*arguments)[i];
        }
        if (auto routed = route_references(fallback, depth + 1)) fallback = std::move(*routed);
        return "var(" + std::string(*target) + ", " + fallback + ")";
      }
    }
    if (std::ranges::none_of(value, [](char byte) { return byte == 'v' || byte == 'V'; })) {
      // No var() call can stand in the value: following it would only read
      // it once, which is all it costs here.
      if (depth + 2 <= MAX_ROUTE_DEPTH) spend(value.size() + 1);
      return std::string(value);
    }
    const auto followed = following_.emplace(name).first;
    std::set<std::string, std::less<>> visited;
    std::optional<std::string> resolved = resolve_further(value, visited, depth + 1);
    following_.erase(followed);
    return resolved ? std::move(*resolved) : std::string(value);
  }

  std::optional<std::string> resolve_further(std::string_view value,
                                             std::set<std::string, std::less<>>& visited,
                                             std::size_t depth) {
    // A chain of single references is followed in a loop; the text it ends
    // at, when that is no single reference, has its references routed.
    std::optional<std::string_view> reached;
    std::vector<std::string> chain;
    std::string_view current = value;
    std::optional<std::string_view> next;
    while ((next = parse_single_custom_property_var_reference(current))) {
      const std::optional<std::string_view> routed = route_of(*next);
      if (!routed || !spend(1) || !visited.emplace(*next).second) break;
      chain.emplace_back(*next);
      current = *routed;
      reached = current;
    }
    std::optional<std::string> result;
    if (!next) {
      for (const std::string& name : chain) following_.insert(name);
      result = route_references(current, depth + 1);
      for (const std::string& name : chain) following_.erase(name);
    }
    for (const std::string& name : chain) visited.erase(name);
    if (result) return result;
    if (reached) return std::string(*reached);
    return std::nullopt;
  }

  // The top-level arguments of a call's `inner` text as
  // `split_top_level_value_arguments` reads them, into `arguments_`; none
  // when it refuses them. Text of ASCII bytes that open no string or
  // bracket splits at its commas alone, which is most calls, and needs no
  // scan of nesting.
  const std::vector<std::string_view>* call_arguments(std::string_view inner) {
    arguments_.clear();
    const bool flat = std::ranges::none_of(inner, [](char byte) {
      return static_cast<unsigned char>(byte) >= 0x80 || byte == '"' || byte == '\'' ||
             byte == '(' || byte == ')' || byte == '[' || byte == ']' || byte == '{' || byte == '}';
    });
    if (!flat) {
      const auto segments = zavel_value_lattice::split_top_level_value_arguments(inner, 0);
      if (!segments) return nullptr;
      for (const auto& segment : *segments) arguments_.push_back(segment.text);
      return &arguments_;
    }
    for (std::size_t start = 0;;) {
      const std::size_t comma = inner.find(',', start);
      const std::string_view argument = trim_white_space(
          inner.substr(start, comma == std::string_view::npos ? inner.npos : comma - start));
      if (argument.empty()) return nullptr;  // an empty argument is refused
      arguments_.push_back(argument);
      if (comma == std::string_view::npos) return &arguments_;
      start = comma + 1;
    }
  }

  const DesignTokenRoutes& routes_;
  std::optional<std::string_view> excluded_;
  std::vector<std::string_view> arguments_;
  std::set<std::string, std::less<>> following_;
  std::size_t steps_ = 0;
  bool exhausted_ = false;
};

// A live declaration node read for routing.
struct DeclarationView {
  // As written: the IR places a rewritten declaration's value through the
  // text it shares with the old one, which a respelt property would cut.
  std::string_view property{};
  std::string_view value{};
  uint64_t start = 0;  // the trimmed node text
  uint64_t end = 0;
  bool important = false;
};

std::optional<DeclarationView> declaration_view(std::string_view source, const IrNodeV0& node,
                                                StyleDialect dialect) {
  if (!is_text_range(source, node.start, node.end)) return std::nullopt;
  const std::string_view text = source.substr(node.start, node.end - node.start);
  const std::string_view trimmed = trim_white_space(text);
  std::string_view body = trimmed;
  while (!body.empty() && body.back() == ';')
    body = trim_white_space(body.substr(0, body.size() - 1));
  if (holds_comment_or_brace(body, dialect, true)) return std::nullopt;
  const std::size_t colon = body.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view property = trim_white_space(body.substr(0, colon));
  const std::string_view value = trim_white_space(body.substr(colon + 1));
  if (property.empty() || value.empty()) return std::nullopt;
  DeclarationView view{.property = property,
                       .value = value,
                       .start = node.start + static_cast<uint64_t>(trimmed.data() - text.data())};
  view.end = view.start + trimmed.size();
  if (const auto without = declaration_value_without_important(value)) {
    view.value = *without;
    view.important = true;
  }
  return view;
}

// The prelude of a routed at-rule node: from its keyword's end to the first
// ";" or "{" outside strings and comments, or the node's end.
std::optional<std::pair<uint64_t, uint64_t>> prelude_span(std::string_view source,
                                                          const IrNodeV0& node) {
  const auto keyword =
      css_modules_values::ir_at_rule_keyword_with_end(source, node.start, node.end);
  if (!keyword || !at_rule_prelude_can_route_design_tokens(keyword->first)) return std::nullopt;
  for (uint64_t at = keyword->second; at < node.end; ++at) {
    const char byte = source[at];
    if (byte == '"' || byte == '\'') {
      at = helpers::values::quoted_string_close(source.substr(0, node.end), at);
    } else if (byte == '/' && at + 1 < node.end && source[at + 1] == '*') {
      const std::size_t close = source.substr(0, node.end).find("*/", at + 2);
      at = close == std::string_view::npos ? node.end : close + 1;
    } else if (byte == ';' || byte == '{') {
      return std::pair(keyword->second, at);
    }
  }
  return std::pair(keyword->second, node.end);
}

std::vector<TransformIrSourceReplacementV0>
plan_declarations(const TransformIrV0& ir, StyleDialect dialect, const DesignTokenRoutes& routes) {
  std::vector<DeclarationView> views;
  for (const IrNodeV0& node : ir.nodes) {
    if (node.deleted || node.kind != IrNodeKindV0::Declaration) continue;
    if (auto view = declaration_view(ir.source, node, dialect)) views.push_back(std::move(*view));
  }
  // Declarations rarely nest, so node order is mostly this order already.
  const auto by_span = [](const DeclarationView& a, const DeclarationView& b) {
    return std::pair(a.start, a.end) < std::pair(b.start, b.end);
  };
  if (!std::ranges::is_sorted(views, by_span)) std::ranges::sort(views, by_span);
  std::vector<TransformIrSourceReplacementV0> edits;
  for (const DeclarationView& view : views) {
    std::optional<std::string_view> excluded;
    if (is_custom_property_name(view.property)) excluded = view.property;
    std::optional<std::string> routed = Router(routes, excluded).route(view.value);
    if (!routed) continue;
    std::string text;
    text.reserve(view.property.size() + routed->size() + 13);
    text.append(view.property).append(": ").append(*routed);
    if (view.important) text += "!important";
    text += ';';
    edits.push_back({std::move(text), view.start, view.end, DECLARATION_TARGET});
  }
  return edits;
}

std::vector<TransformIrSourceReplacementV0>
plan_preludes(const TransformIrV0& ir, StyleDialect dialect, const DesignTokenRoutes& routes) {
  std::vector<std::tuple<uint64_t, uint64_t, uint64_t>> preludes;  // keyword, prelude start, end
  for (const IrNodeV0& node : ir.nodes) {
    if (node.deleted || node.kind != IrNodeKindV0::AtRule) continue;
    const auto span = prelude_span(ir.source, node);
    if (!span) continue;
    const std::string_view text =
        std::string_view(ir.source).substr(node.start, span->first - node.start);
    const std::size_t keyword = text.find('@');
    if (keyword == std::string_view::npos) continue;
    preludes.emplace_back(node.start + keyword, span->first, span->second);
  }
  std::sort(preludes.begin(), preludes.end());
  std::vector<TransformIrSourceReplacementV0> edits;
  for (const auto& [keyword_start, start, end] : preludes) {
    const std::string_view source = ir.source;
    const std::string_view prelude = source.substr(start, end - start);
    if (holds_comment_or_brace(prelude, dialect, false)) continue;
    std::optional<std::string> routed = Router(routes, std::nullopt).route(prelude);
    if (!routed) continue;
    const bool block = end < source.size() && source[end] == '{';
    const std::string written =
        std::string(source.substr(keyword_start, start - keyword_start)) + *routed;
    if (!helpers::caller_values::at_rule_prelude_reads_cleanly(written, block, dialect)) continue;
    edits.push_back({std::move(*routed), start, end, AT_RULE_TARGET});
  }
  return edits;
}

}  // namespace

DesignTokenRoutes::DesignTokenRoutes(std::span<const TransformDesignTokenRouteV0> routes,
                                     StyleDialect dialect) {
  // At most half full, so that a search meets an empty slot soon.
  std::size_t capacity = 16;
  while (capacity < 2 * routes.size()) capacity *= 2;
  slots_.resize(capacity);
  for (const TransformDesignTokenRouteV0& route : routes) {
    const std::string_view name = trim_white_space(route.token_name);
    const std::string_view value = trim_white_space(route.routed_value);
    if (!is_custom_property_name(name)) continue;
    const std::size_t hash = helpers::collections::TransparentTextHash{}(name);
    const std::size_t slot = slot_of(name, hash);
    if (slots_[slot].entry != 0 ||
        !helpers::caller_values::caller_value_is_spliceable(value, dialect) ||
        !helpers::caller_values::value_reads_as_declaration_value(value, dialect)) {
      continue;
    }
    entries_.emplace_back(name, value);
    slots_[slot] = {static_cast<uint32_t>(hash), static_cast<uint32_t>(entries_.size())};
  }
}

std::size_t DesignTokenRoutes::slot_of(std::string_view name, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const Slot& at = slots_[slot];
    if (at.entry == 0) return slot;
    if (at.hash == static_cast<uint32_t>(hash) && entries_[at.entry - 1].first == name) return slot;
  }
}

std::optional<std::string_view> DesignTokenRoutes::find(std::string_view name) const {
  const Slot& slot = slots_[slot_of(name, helpers::collections::TransparentTextHash{}(name))];
  if (slot.entry == 0) return std::nullopt;
  return entries_[slot.entry - 1].second;
}

std::optional<std::string>
route_design_token_references_in_value(std::string_view value, const DesignTokenRoutes& routes,
                                       std::optional<std::string_view> excluded) {
  return Router(routes, excluded).route(value);
}

std::optional<std::string>
resolve_nested_design_token_route_value(std::string_view value, const DesignTokenRoutes& routes,
                                        std::optional<std::string_view> excluded,
                                        std::set<std::string, std::less<>>& visited) {
  return Router(routes, excluded).resolve(value, visited);
}

std::optional<std::string_view> parse_single_custom_property_var_reference(std::string_view text) {
  const std::optional<std::string_view> inner =
      functions::parse_whole_function_value_inner(text, "var");
  if (!inner) return std::nullopt;
  const auto arguments = zavel_value_lattice::split_top_level_value_arguments(*inner, 0);
  if (!arguments || arguments->size() != 1) return std::nullopt;
  const std::string_view name = trim_white_space(*inner);
  if (!is_custom_property_name(name)) return std::nullopt;
  return name;
}

std::optional<std::string_view> declaration_value_without_important(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  constexpr std::string_view MARKER = "!important";
  if (trimmed.size() >= MARKER.size() &&
      CssKeywordText(trimmed.substr(trimmed.size() - MARKER.size())).equals(MARKER)) {
    return trim_white_space(trimmed.substr(0, trimmed.size() - MARKER.size()));
  }
  constexpr std::string_view SPACED = "! important";
  if (trimmed.size() >= SPACED.size() &&
      CssKeywordText(trimmed.substr(trimmed.size() - SPACED.size())).equals(SPACED)) {
    return trim_white_space(trimmed.substr(0, trimmed.size() - SPACED.size()));
  }
  return std::nullopt;
}

bool at_rule_prelude_can_route_design_tokens(std::string_view at_keyword) {
  const CssKeywordText keyword(at_keyword);
  return std::ranges::any_of(ROUTED_PRELUDE_AT_KEYWORDS,
                             [&](std::string_view name) { return keyword.equals(name); });
}

IrHelperResult<uint64_t> route_design_token_values_with_ir_transaction_on_ir(
    TransformIrV0& ir, StyleDialect dialect, std::span<const TransformDesignTokenRouteV0> routes) {
  // Where the parser recovered, an edit may change how the text around it
  // reads; such a sheet is left as written.
  if (ir.parse_error_count != 0 || !ir.parse_error_spans.empty()) return 0;
  const DesignTokenRoutes index(routes, dialect);
  if (index.empty()) return 0;
  // A prelude and a declaration inside its block cannot be replaced in one
  // transaction (the rule's new text would have to place the changed
  // declaration), so the declarations go first and the preludes are read
  // again from the text they left. Each commit leaves the IR as it was when
  // it fails; a failing prelude commit puts back the IR from before the
  // declarations, which is copied only when there are at-rules whose
  // preludes could be routed: value edits add no node, so without an
  // at-rule before them there is none after.
  using helpers::ir_transaction::OnPrintingFailure;
  const std::vector<TransformIrSourceReplacementV0> declaration_edits =
      plan_declarations(ir, dialect, index);
  const bool may_route_preludes = std::ranges::any_of(ir.nodes, [](const IrNodeV0& node) {
    return !node.deleted && node.kind == IrNodeKindV0::AtRule;
  });
  std::optional<TransformIrV0> before;
  uint64_t total = 0;
  if (!declaration_edits.empty()) {
    if (may_route_preludes) before = ir;
    const auto declarations = helpers::ir_transaction::replace_ir_node_spans_in_ir(
        ir, PASS_ID, declaration_edits, OnPrintingFailure::RestoreIr);
    if (!declarations) return declarations;
    total = *declarations;
  }
  if (!may_route_preludes) return total;
  const std::vector<TransformIrSourceReplacementV0> prelude_edits =
      plan_preludes(ir, dialect, index);
  if (prelude_edits.empty()) return total;
  const auto preludes = helpers::ir_transaction::replace_ir_node_spans_in_ir(
      ir, PASS_ID, prelude_edits, OnPrintingFailure::RestoreIr);
  if (!preludes) {
    if (before) ir = std::move(*before);
    return preludes;
  }
  return total + *preludes;
}

}  // namespace zavel_transform_passes::domains::design_token
