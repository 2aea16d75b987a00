#include "zavel-transform-cst/src/transform_ir/commit.hpp"

#include "base/src/saturating.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-cst/src/transform_ir/sealed_metadata_refresh.hpp"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>
#include <variant>

namespace zavel_transform_cst::transform_ir {
namespace {

using Kind = IrTransactionErrorKindV0;

tl::unexpected<IrTransactionErrorV0> refuse(Kind kind, std::vector<uint64_t> numbers) {
  return tl::make_unexpected(IrTransactionErrorV0{.kind = kind, .numbers = std::move(numbers)});
}

IrTransactionResultV0<void> check_link_range(const TransformIrV0& ir) {
  const uint64_t count = ir.nodes.size();
  for (const IrNodeV0& node : ir.nodes) {
    if (node.parent && *node.parent >= count) {
      return refuse(Kind::DanglingLink, {node.id, *node.parent});
    }
    for (IrNodeIdV0 child : node.children) {
      if (child >= count) return refuse(Kind::DanglingLink, {node.id, child});
    }
  }
  return {};
}

IrTransactionResultV0<void> check_link_consistency(const TransformIrV0& ir) {
  for (const IrNodeV0& node : ir.nodes) {
    if (node.parent) {
      const std::vector<IrNodeIdV0>& siblings = ir.nodes[*node.parent].children;
      const bool listed = std::find(siblings.begin(), siblings.end(), node.id) != siblings.end();
      if (*node.parent == node.id || !listed) {
        return refuse(Kind::InconsistentLink, {node.id, *node.parent});
      }
    }
    for (IrNodeIdV0 child : node.children) {
      if (ir.nodes[child].parent != node.id) {
        return refuse(Kind::InconsistentLink, {node.id, child});
      }
    }
  }
  return {};
}

bool is_ascii_white_space(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r';
}

bool is_identifier_byte(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  return (value >= 'a' && value <= 'z') || (value >= 'A' && value <= 'Z') ||
         (value >= '0' && value <= '9') || byte == '_' || byte == '-' || byte == '\\';
}

/// Whether `prelude` opens a Less mixin definition with parameters: `.` or
/// `#`, a name, optional white space and `(`.
bool is_less_mixin_definition(std::string_view prelude) {
  size_t at = 0;
  while (at < prelude.size() && is_ascii_white_space(prelude[at])) ++at;
  if (prelude.size() - at < 2 || (prelude[at] != '.' && prelude[at] != '#')) return false;
  ++at;
  while (at < prelude.size() && is_identifier_byte(prelude[at])) {
    at += prelude[at] == '\\' ? 2 : 1;  // an escape takes the byte after it along
  }
  while (at < prelude.size() && is_ascii_white_space(prelude[at])) ++at;
  return at < prelude.size() && prelude[at] == '(';
}

/// Whether a declaration with no rule, at-rule or selector above it may stay
/// where it is: as a root in an ICSS block, or in a Less mixin definition.
bool is_accepted_orphan_declaration(const TransformIrV0& ir, const IrNodeV0& declaration) {
  if (declaration.parent || !declaration.enclosing_block) return false;
  const IrBlockSpanV0& block = *declaration.enclosing_block;
  if (!is_text_range(ir.source, block.start, block.open_start)) return false;
  const std::string_view prelude =
      std::string_view(ir.source).substr(block.start, block.open_start - block.start);
  const std::string_view trimmed = zavel_syntax::utf8::trim_white_space(prelude);
  if (trimmed == ":export" || (trimmed.size() > 7 && trimmed.starts_with(":import("))) {
    return true;
  }
  return ir.language == "less" && is_less_mixin_definition(prelude);
}

IrTransactionResultV0<void> check_declaration_placement(const TransformIrV0& ir) {
  for (const IrNodeV0& node : ir.nodes) {
    if (node.kind != IrNodeKindV0::Declaration || node.deleted) continue;
    bool placed = false;
    // A parent chain longer than the node list is a cycle; it places nothing.
    std::optional<IrNodeIdV0> ancestor = node.parent;
    for (size_t steps = 0; ancestor && !placed && steps < ir.nodes.size(); ++steps) {
      const IrNodeV0& above = ir.nodes[*ancestor];
      placed = above.kind == IrNodeKindV0::Rule || above.kind == IrNodeKindV0::AtRule ||
               above.kind == IrNodeKindV0::Selector;
      ancestor = above.parent;
    }
    if (!placed && !is_accepted_orphan_declaration(ir, node)) {
      return refuse(Kind::OrphanDeclaration, {node.id});
    }
  }
  return {};
}

IrTransactionResultV0<void> check_order_keys(const TransformIrV0& ir) {
  std::set<uint64_t> keys;
  for (const IrNodeV0& node : ir.nodes) {
    if (node.deleted) continue;
    if (!keys.insert(node.order_key).second)
      return refuse(Kind::DuplicateOrderKey, {node.order_key});
  }
  return {};
}

IrTransactionResultV0<void> check_origins(const TransformIrV0& ir) {
  for (const IrNodeV0& node : ir.nodes) {
    if (node.deleted) continue;
    bool valid = node.origin < ir.origins.size();
    if (valid) {
      if (const auto* original = std::get_if<OriginalTextOriginV0>(&ir.origins[node.origin])) {
        valid = is_text_range(ir.source, original->start, original->end);
      } else {
        valid = node.replacement_text.has_value();
      }
    }
    if (!valid) return refuse(Kind::InvalidOrigin, {node.id});
  }
  return {};
}

IrTransactionResultV0<void> check_window(const TransformIrV0& ir,
                                         const std::vector<IrNodeIdV0>& mutated,
                                         uint64_t window_start, uint64_t window_end) {
  for (IrNodeIdV0 id : mutated) {
    if (id >= ir.nodes.size()) return refuse(Kind::NodeOutOfRange, {id});
    const IrNodeV0& node = ir.nodes[id];
    if (node.start < window_start || node.end > window_end) {
      return refuse(Kind::OutsideWindow, {id, window_start, window_end});
    }
  }
  return {};
}

/// Whether `byte` belongs to a word that a parse error is widened to, so that
/// a rewrite must keep a flagged token whole, not a piece of it.
bool is_word_byte(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  return (value >= 'a' && value <= 'z') || (value >= 'A' && value <= 'Z') ||
         (value >= '0' && value <= '9') || byte == '#' || byte == '$' || byte == '%' ||
         byte == '-' || byte == '.' || byte == '/' || byte == '@' || byte == '\\' || byte == '_';
}

/// Whether a replaced node keeps the text of the parse error [`error_start`,
/// `error_end`), widened to whole words inside the node, verbatim.
bool keeps_flagged_text(const TransformIrV0& ir, const IrNodeV0& node, uint64_t error_start,
                        uint64_t error_end) {
  const bool inside = node.start <= error_start && error_start <= error_end &&
                      error_end <= node.end && error_end <= ir.source.size();
  if (!inside) return false;
  while (error_start > node.start && is_word_byte(ir.source[error_start - 1])) --error_start;
  while (error_end < node.end && is_word_byte(ir.source[error_end])) ++error_end;
  if (error_start == error_end || !is_text_range(ir.source, error_start, error_end)) return false;
  const std::string_view flagged =
      std::string_view(ir.source).substr(error_start, error_end - error_start);
  return node.replacement_text->find(flagged) != std::string::npos;
}

/// Whether the mutation of `node` may touch the parse error [`error_start`,
/// `error_end`) that overlaps it.
bool may_touch_parse_error(const TransformIrV0& ir, const IrNodeV0& node, uint64_t error_start,
                           uint64_t error_end) {
  if (!node.deleted) {
    return node.replacement_text && keeps_flagged_text(ir, node, error_start, error_end);
  }
  // Only a plain deletion of a whole rule, at-rule or declaration around the
  // error removes it without cutting into it.
  const bool is_plain_deletion = node.replacement_text && node.replacement_text->empty();
  const bool is_statement = node.kind == IrNodeKindV0::Rule || node.kind == IrNodeKindV0::AtRule ||
                            node.kind == IrNodeKindV0::Declaration;
  return is_plain_deletion && is_statement && node.start <= error_start && error_end <= node.end;
}

IrTransactionResultV0<void> check_parse_errors(const TransformIrV0& ir,
                                               const std::vector<IrNodeIdV0>& mutated) {
  for (IrNodeIdV0 id : mutated) {
    const IrNodeV0& node = ir.nodes[id];
    for (const auto& [error_start, error_end] : ir.parse_error_spans) {
      const bool overlaps = error_start < node.end && node.start < error_end;
      if (overlaps && !may_touch_parse_error(ir, node, error_start, error_end)) {
        return refuse(Kind::ParseErrorOverlap, {id});
      }
    }
  }
  return {};
}

}  // namespace

IrTransactionResultV0<void> check_transform_ir_commit(const TransformIrV0& working,
                                                      const std::vector<IrNodeIdV0>& mutated,
                                                      uint64_t window_start, uint64_t window_end) {
  // Link checks come first: the later ones follow links.
  return check_link_range(working)
      .and_then([&] { return check_link_consistency(working); })
      .and_then([&] { return check_declaration_placement(working); })
      .and_then([&] { return check_order_keys(working); })
      .and_then([&] { return check_origins(working); })
      .and_then([&] { return check_window(working, mutated, window_start, window_end); })
      .and_then([&] { return check_parse_errors(working, mutated); });
}

IrTransactionResultV0<void> IrTransactionV0::commit() && {
  if (auto checked = check_transform_ir_commit(working_, mutated_, window_start_, window_end_);
      !checked) {
    return checked;
  }
  count_transform_ir_event(TransformIrTelemetryCounter::TransactionCommits);
  refresh_transform_ir_metadata(working_);
  working_.revision = base::saturating_increment(base_->revision);
  *base_ = std::move(working_);
  label_.clear();
  mutated_.clear();
  return {};
}

}  // namespace zavel_transform_cst::transform_ir
