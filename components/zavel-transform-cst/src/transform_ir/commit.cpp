#include "zavel-transform-cst/src/transform_ir/commit.hpp"

#include "base/src/saturating.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-cst/src/transform_ir/sealed_metadata_refresh.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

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
    for (IrNodeIdV0 child : node_children(ir, node)) {
      if (child >= count) return refuse(Kind::DanglingLink, {node.id, child});
    }
  }
  return {};
}

IrTransactionResultV0<void> check_link_consistency(const TransformIrV0& ir) {
  // Whether each node is listed by its own parent, found in one pass over
  // the child lists rather than by searching the parent's list per node.
  // The ids are in range: `check_link_range` came first.
  std::vector<bool> listed_by_parent(ir.nodes.size());
  for (const IrNodeV0& node : ir.nodes) {
    for (IrNodeIdV0 child : node_children(ir, node)) {
      if (ir.nodes[child].parent == node.id) listed_by_parent[child] = true;
    }
  }
  for (const IrNodeV0& node : ir.nodes) {
    if (node.parent && (*node.parent == node.id || !listed_by_parent[node.id])) {
      return refuse(Kind::InconsistentLink, {node.id, *node.parent});
    }
    for (IrNodeIdV0 child : node_children(ir, node)) {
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
  const std::optional<IrBlockSpanV0> enclosing = node_enclosing_block(ir, declaration);
  if (declaration.parent || !enclosing) return false;
  const IrBlockSpanV0& block = *enclosing;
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

// Sorts `keys`, which after a splice are mostly a few ascending runs: the
// nodes that were there, then the copies appended in key order. A few runs
// are merged in linear time; many are sorted.
void sort_ascending_runs(std::vector<std::pair<uint64_t, IrNodeIdV0>>& keys) {
  constexpr std::size_t MAX_MERGED_RUNS = 8;
  std::vector<std::size_t> run_starts{0};
  for (std::size_t at = 1; at < keys.size(); ++at) {
    if (keys[at] >= keys[at - 1]) continue;
    if (run_starts.size() == MAX_MERGED_RUNS) {
      std::ranges::sort(keys);
      return;
    }
    run_starts.push_back(at);
  }
  for (std::size_t run = 1; run < run_starts.size(); ++run) {
    const auto first = keys.begin();
    std::inplace_merge(first, first + static_cast<std::ptrdiff_t>(run_starts[run]),
                       run + 1 < run_starts.size()
                           ? first + static_cast<std::ptrdiff_t>(run_starts[run + 1])
                           : keys.end());
  }
}

IrTransactionResultV0<void> check_order_keys(const TransformIrV0& ir) {
  // Keys that rise with the ids (as lowering and printing leave them) repeat
  // none, which one look tells without sorting.
  std::optional<uint64_t> previous_key;
  const bool rising = std::ranges::all_of(ir.nodes, [&](const IrNodeV0& node) {
    if (node.deleted) return true;
    const bool above = !previous_key || node.order_key > *previous_key;
    previous_key = node.order_key;
    return above;
  });
  if (rising) return {};
  // The visible nodes by key, then id: a node that repeats the key before
  // it in this order repeats a key of a lower id, and the lowest such id is
  // where a walk in id order would first meet a repeated key. One sort
  // instead of a tree node per key.
  std::vector<std::pair<uint64_t, IrNodeIdV0>> keys;
  keys.reserve(ir.nodes.size());
  for (const IrNodeV0& node : ir.nodes) {
    if (!node.deleted) keys.emplace_back(node.order_key, node.id);
  }
  sort_ascending_runs(keys);
  std::optional<std::pair<IrNodeIdV0, uint64_t>> first_repeat;  // id, key
  for (size_t at = 1; at < keys.size(); ++at) {
    if (keys[at].first != keys[at - 1].first) continue;
    if (!first_repeat || keys[at].second < first_repeat->first) {
      first_repeat = std::pair(keys[at].second, keys[at].first);
    }
  }
  if (first_repeat) return refuse(Kind::DuplicateOrderKey, {first_repeat->second});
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
        valid = node.replacement_index.has_value();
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

/// Whether `byte` belongs to a word that a parse error is widened to.
bool is_parse_error_word_byte(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  return (value >= 'a' && value <= 'z') || (value >= 'A' && value <= 'Z') ||
         (value >= '0' && value <= '9') || byte == '#' || byte == '$' || byte == '%' ||
         byte == '-' || byte == '.' || byte == '/' || byte == '@' || byte == '\\' || byte == '_';
}

/// Whether a replaced node keeps the text of the parse error [`error_start`,
/// `error_end`), widened to whole words inside the node, verbatim.
bool keeps_flagged_text(const TransformIrV0& ir, const IrNodeV0& node, uint64_t error_start,
                        uint64_t error_end) {
  const bool inside = node.start <= error_start && error_end <= node.end;
  if (!inside) return false;
  const std::optional<IrByteSpanV0> widened =
      parse_error_context_span(ir.source, node.start, node.end, error_start, error_end);
  if (!widened || !is_text_range(ir.source, widened->first, widened->second)) return false;
  const std::string_view flagged =
      std::string_view(ir.source).substr(widened->first, widened->second - widened->first);
  return node_replacement_text(ir, node)->find(flagged) != std::string_view::npos;
}

/// Whether the mutation of `node` may touch the parse error [`error_start`,
/// `error_end`) that overlaps it.
bool may_touch_parse_error(const TransformIrV0& ir, const IrNodeV0& node, uint64_t error_start,
                           uint64_t error_end) {
  if (!node.deleted) {
    return node.replacement_index && keeps_flagged_text(ir, node, error_start, error_end);
  }
  // Only a plain deletion of a whole rule, at-rule or declaration around the
  // error removes it without cutting into it.
  const std::optional<std::string_view> replacement = node_replacement_text(ir, node);
  const bool is_plain_deletion = replacement && replacement->empty();
  const bool is_statement = node.kind == IrNodeKindV0::Rule || node.kind == IrNodeKindV0::AtRule ||
                            node.kind == IrNodeKindV0::Declaration;
  return is_plain_deletion && is_statement && node.start <= error_start && error_end <= node.end;
}

/// The parse error spans of an IR sorted by start, so that the errors
/// overlapping a node are found without testing every error.
class ParseErrorIndex {
public:
  explicit ParseErrorIndex(std::vector<IrByteSpanV0> spans) : spans_(std::move(spans)) {
    std::ranges::sort(spans_);
    ends_before_.reserve(spans_.size() + 1);
    ends_before_.push_back(0);
    for (const IrByteSpanV0& span : spans_) {
      ends_before_.push_back(std::max(ends_before_.back(), span.second));
    }
  }

  /// Calls `visit(start, end)` for every error that overlaps [`start`,
  /// `end`), until it returns false; returns whether it never did.
  template <class Visit> bool all_overlapping(uint64_t start, uint64_t end, Visit visit) const {
    // Errors that start at or after `end` lie after it; the errors before
    // the first whose running end passes `start` all end before it.
    const auto last = std::ranges::lower_bound(spans_, end, {}, &IrByteSpanV0::first);
    const auto first_reaching = std::ranges::upper_bound(ends_before_, start);
    auto at = spans_.begin() + (first_reaching - ends_before_.begin() - 1);
    for (; at < last; ++at) {
      if (at->first < end && start < at->second && !visit(at->first, at->second)) return false;
    }
    return true;
  }

private:
  std::vector<IrByteSpanV0> spans_;
  std::vector<uint64_t> ends_before_;  // [i]: the greatest end among spans_[0, i)
};

IrTransactionResultV0<void> check_parse_errors(const TransformIrV0& ir,
                                               const std::vector<IrNodeIdV0>& mutated) {
  if (mutated.empty() || ir.parse_error_spans.empty()) return {};
  const ParseErrorIndex errors(ir.parse_error_spans);
  for (IrNodeIdV0 id : mutated) {
    const IrNodeV0& node = ir.nodes[id];
    const bool may_touch_all =
        errors.all_overlapping(node.start, node.end, [&](uint64_t error_start, uint64_t error_end) {
          return may_touch_parse_error(ir, node, error_start, error_end);
        });
    if (!may_touch_all) return refuse(Kind::ParseErrorOverlap, {id});
  }
  return {};
}

/// Whether every check passes, found in two passes over the nodes rather
/// than one per check (a commit of a large IR reads the node list from
/// memory each time): false also when some check might refuse, and then the
/// checks are run one by one to find the first refusal. Stricter than they
/// are where it is simpler: every visible declaration must have a rule,
/// at-rule or selector above it, keys must rise with the ids or lie below
/// a few times the node count (so that a bit per key tells a repeat: a
/// splice leaves its copies last with low keys), and mutated nodes near
/// parse errors are left to the full check.
bool passes_every_check(const TransformIrV0& ir, const std::vector<IrNodeIdV0>& mutated,
                        uint64_t window_start, uint64_t window_end) {
  if (!mutated.empty() && !ir.parse_error_spans.empty()) return false;
  const uint64_t count = ir.nodes.size();
  constexpr uint64_t KEY_ROOM_PER_NODE = 4;
  // Bytes rather than bits: a large IR's commit reads and sets one per node.
  std::vector<uint8_t> keys_seen;
  // Every child names its parent; then each node is listed by its parent.
  std::vector<uint8_t> listed_by_parent(count);
  for (const IrNodeV0& node : ir.nodes) {
    if (node.parent && *node.parent >= count) return false;
    for (IrNodeIdV0 child : node_children(ir, node)) {
      if (child >= count || ir.nodes[child].parent != node.id) return false;
      listed_by_parent[child] = 1;
    }
  }
  std::optional<uint64_t> previous_key;
  for (std::size_t at = 0; at < count; ++at) {
    const IrNodeV0& node = ir.nodes[at];
    if (node.parent &&
        (*node.parent == node.id || node.id >= count || listed_by_parent[node.id] == 0))
      return false;
    if (node.deleted) continue;
    if (previous_key && node.order_key <= *previous_key && keys_seen.empty()) {
      // Out of order: the keys so far rise, so marking them is enough to
      // tell a repeat from here on.
      if (count > UINT64_MAX / KEY_ROOM_PER_NODE || *previous_key >= count * KEY_ROOM_PER_NODE) {
        return false;
      }
      keys_seen.resize(count * KEY_ROOM_PER_NODE);
      for (std::size_t earlier = 0; earlier < at; ++earlier) {
        if (!ir.nodes[earlier].deleted) keys_seen[ir.nodes[earlier].order_key] = 1;
      }
    }
    if (!keys_seen.empty()) {
      if (node.order_key >= keys_seen.size() || keys_seen[node.order_key] != 0) return false;
      keys_seen[node.order_key] = 1;
    }
    previous_key = node.order_key;
    if (node.origin >= ir.origins.size()) return false;
    if (const auto* original = std::get_if<OriginalTextOriginV0>(&ir.origins[node.origin])) {
      if (!is_text_range(ir.source, original->start, original->end)) return false;
    } else if (!node.replacement_index) {
      return false;
    }
    if (node.kind != IrNodeKindV0::Declaration) continue;
    bool placed = false;
    std::optional<IrNodeIdV0> ancestor = node.parent;
    for (size_t steps = 0; ancestor && !placed && steps < count; ++steps) {
      const IrNodeV0& above = ir.nodes[*ancestor];
      placed = above.kind == IrNodeKindV0::Rule || above.kind == IrNodeKindV0::AtRule ||
               above.kind == IrNodeKindV0::Selector;
      ancestor = above.parent;
    }
    if (!placed) return false;
  }
  return std::ranges::all_of(mutated, [&](IrNodeIdV0 id) {
    return id < count && ir.nodes[id].start >= window_start && ir.nodes[id].end <= window_end;
  });
}

}  // namespace

IrTransactionResultV0<void> check_transform_ir_commit(const TransformIrV0& working,
                                                      const std::vector<IrNodeIdV0>& mutated,
                                                      uint64_t window_start, uint64_t window_end) {
  if (passes_every_check(working, mutated, window_start, window_end)) return {};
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
  // The replaced IR stays here until the transaction goes, for
  // `take_replaced_ir`.
  std::swap(*base_, working_);
  committed_ = true;
  label_.clear();
  mutated_.clear();
  return {};
}

TransformIrV0 IrTransactionV0::take_replaced_ir() && {
  if (!committed_) return {};
  committed_ = false;
  return std::move(working_);
}

}  // namespace zavel_transform_cst::transform_ir

namespace zavel_transform_cst::transform_ir {
namespace {

using lowering::block_spans_for_ir_text;
using zavel_syntax::utf8::trim_white_space;

tl::unexpected<IrRenderErrorV0> unplaced(IrNodeIdV0 parent, IrNodeIdV0 child) {
  return tl::make_unexpected(
      IrRenderErrorV0{.kind = IrRenderErrorKindV0::UnplacedChild, .numbers = {parent, child}});
}

/// Where the first of `blocks`, the blocks of a text, opens; none without
/// blocks.
std::optional<uint64_t> first_block_open(std::span<const IrBlockSpanV0> blocks) {
  if (blocks.empty()) return std::nullopt;
  uint64_t open = blocks.front().open_start;
  for (const IrBlockSpanV0& block : blocks) open = std::min(open, block.open_start);
  return open;
}

/// Where the first of the blocks of `text` opens, as `first_block_open` of
/// `block_spans_for_ir_text(language, text)` tells, from the tokens alone:
/// the tree a parse builds holds every token the lexer gives, in order, so
/// the tree's root takes the text's first `{` token as its own, and no
/// block opens before it; the root has a block exactly when a `}` token
/// starts at or after that `{` ends, and any node with a block implies one.
/// None for a language that is no dialect, which has no blocks.
std::optional<uint64_t> first_block_open_of_text(std::string_view language, std::string_view text) {
  using zavel_syntax::SyntaxKind;
  const std::optional<zavel_syntax::StyleDialect> dialect =
      lowering::dialect_of_ir_language(language);
  if (!dialect) return std::nullopt;
  using zavel_parser::lex::RangeToken;
  using zavel_parser::lex::RangeTokenSink;
  // Printing a sheet reads every rule's new text this way, one after
  // another: the ranges and kinds go into storage the thread keeps, not a
  // list of tokens with their texts made for each rule.
  thread_local std::vector<RangeToken> storage;
  constexpr std::size_t KEPT_TOKEN_CAPACITY = 1 << 16;
  const RangeTokenSink::Grow grow = [](void* owner, RangeToken* tokens, std::size_t made,
                                       std::size_t capacity) {
    auto& kept = *static_cast<std::vector<RangeToken>*>(owner);
    assert((made == 0 || tokens == kept.data()) && "the tokens lie in the kept storage");
    // Growing keeps the `made` tokens at the front, where they are.
    if (kept.size() < capacity) kept.resize(capacity);
    return kept.data();
  };
  zavel_parser::lex::Tokenizer<zavel_parser::extension::BuiltinDialectExtension, RangeTokenSink>
      tokenizer(text, *dialect, nullptr, zavel_parser::lex::SourceStart::Statements,
                RangeTokenSink(&storage, grow));
  tokenizer.tokenize();
  const std::span<const RangeToken> tokens(tokenizer.tokens().data(), tokenizer.tokens().size());
  const auto open = std::ranges::find(tokens, SyntaxKind::LeftBrace, &RangeToken::kind);
  // Some `}` comes after the `{` exactly when the last one does; a rule's
  // last `}` is among its last tokens, so it is sought from the end.
  const auto last_close =
      std::ranges::find(tokens.rbegin(), tokens.rend(), SyntaxKind::RightBrace, &RangeToken::kind);
  const bool closes =
      open != tokens.end() && last_close != tokens.rend() && std::prev(last_close.base()) > open;
  const std::optional<uint64_t> start =
      closes ? std::optional<uint64_t>(open->range.start) : std::nullopt;
  // Storage grown large (by one huge rule) is let go of, so that what the
  // thread keeps stays small. (Assigning `{}` would keep the capacity.)
  if (storage.capacity() > KEPT_TOKEN_CAPACITY) storage = std::vector<RangeToken>();
  return start;
}

/// The nearest rule above `id`, not counting `id` itself. A parent chain
/// longer than the node list is a cycle and yields none.
std::optional<IrNodeIdV0> nearest_rule_ancestor(const TransformIrV0& ir, IrNodeIdV0 id) {
  std::optional<IrNodeIdV0> ancestor = ir.nodes[id].parent;
  for (size_t steps = 0; ancestor && steps < ir.nodes.size(); ++steps) {
    if (ir.nodes[*ancestor].kind == IrNodeKindV0::Rule) return ancestor;
    ancestor = ir.nodes[*ancestor].parent;
  }
  return std::nullopt;
}

/// `selector` nested in `parent_selector`: each `&` stands for the parent;
/// without one, the selector is a descendant of it.
std::string join_nested_selector(std::string_view parent_selector, std::string_view selector) {
  if (selector.find('&') == std::string_view::npos) {
    return std::string(parent_selector) + " " + std::string(selector);
  }
  std::string joined;
  for (char byte : selector) {
    if (byte == '&') {
      joined += parent_selector;
    } else {
      joined += byte;
    }
  }
  return joined;
}

/// A declaration's value as the text between the first `:` of `text` and
/// the next `;`.
std::optional<IrByteSpanV0> value_between_colon_and_semicolon(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const size_t semicolon = text.find(';', colon + 1);
  if (semicolon == std::string_view::npos || semicolon == colon + 1 ||
      !is_text_range(text, colon + 1, semicolon)) {
    return std::nullopt;
  }
  return IrByteSpanV0{colon + 1, semicolon};
}

/// What `render` gives for `id`, in `storage` or, for an untouched node
/// without children, viewed in the source: such a node renders as its
/// source text, and placing the children of a printed subtree asks that of
/// every leaf, which a copy each would cost more than the search.
IrRenderResultV0<std::string_view> rendered_child_text(const TransformIrV0& ir, IrNodeIdV0 id,
                                                       RenderNodeTextFn render,
                                                       std::string& storage) {
  const IrNodeV0& node = ir.nodes[id];
  if (is_untouched_leaf(node) && is_text_range(ir.source, node.start, node.end)) {
    return std::string_view(ir.source).substr(node.start, node.end - node.start);
  }
  IrRenderResultV0<std::string> rendered = render(ir, id);
  if (!rendered) return tl::make_unexpected(std::move(rendered.error()));
  storage = std::move(*rendered);
  return std::string_view(storage);
}

/// Where child `child` of `id` sits in `region`, the printed text of `id`,
/// searching from `cursor`; relative to the region.
IrRenderResultV0<IrByteSpanV0> locate_child_in_region(const TransformIrV0& ir, IrNodeIdV0 id,
                                                      IrNodeIdV0 child, std::string_view region,
                                                      NewTextBlocks& region_blocks, uint64_t cursor,
                                                      RenderNodeTextFn render) {
  std::string storage;
  const IrRenderResultV0<std::string_view> rendered =
      rendered_child_text(ir, child, render, storage);
  if (!rendered) return tl::make_unexpected(rendered.error());
  if (zavel_syntax::utf8::is_boundary(region, cursor)) {
    if (const std::optional<uint64_t> at = find_text_from(region, *rendered, cursor)) {
      return IrByteSpanV0{*at, *at + rendered->size()};
    }
  }
  const IrNodeV0& node = ir.nodes[id];
  const IrNodeV0& located = ir.nodes[child];
  // An at-rule a rewrite dropped from the text leaves an empty span.
  if (located.kind == IrNodeKindV0::AtRule && region.find(*rendered) == std::string_view::npos) {
    return IrByteSpanV0{cursor, cursor};
  }
  std::optional<IrByteSpanV0> found;
  if (located.kind == IrNodeKindV0::Rule) {
    found = style_rule_offsets_by_nested_selector_chunk(ir, node_children(ir, node), child, region,
                                                        cursor);
  } else if (node.kind == IrNodeKindV0::Rule && located.kind == IrNodeKindV0::Selector) {
    found = region_blocks.selectors().locate(child, cursor);
  } else if (located.kind == IrNodeKindV0::Declaration) {
    found =
        declaration_offsets_by_property(ir.source, {located.start, located.end}, region, cursor);
  } else if (node.kind == IrNodeKindV0::Declaration && located.kind == IrNodeKindV0::Value) {
    found = value_between_colon_and_semicolon(region);
  } else if (node.kind == IrNodeKindV0::Selector && located.kind == IrNodeKindV0::Selector) {
    found = cursor > 0 ? IrByteSpanV0{cursor, cursor} : IrByteSpanV0{0, region.size()};
  }
  if (!found) return unplaced(id, child);
  return *found;
}

/// Places rule `id` at the block its expanded selector opens in
/// `replacement`, searched from `from`; none when it opens none.
std::optional<IrRenderResultV0<void>>
place_rule_by_expanded_selector(const TransformIrV0& ir, IrNodeIdV0 id, uint64_t printed_start,
                                std::string_view replacement,
                                std::span<const IrBlockSpanV0> replacement_blocks, uint64_t from,
                                RenderedSpanTableV0& spans, RenderNodeTextFn render) {
  const std::optional<std::string> selector = expanded_style_rule_selector(ir, id);
  if (!selector) return std::nullopt;
  const std::optional<uint64_t> at = find_text_from(replacement, *selector, from);
  if (!at) return std::nullopt;
  const std::optional<IrBlockSpanV0> block =
      block_with_prelude_at(replacement_blocks, replacement, *at);
  if (!block) return std::nullopt;
  // The rule is placed within the replacement text first, then moved to
  // where that text was printed.
  RenderedSpanTableV0 local(ir.nodes.size());
  if (auto placed =
          assign_rendered_subtree_spans(ir, id, *at, block->close_end, replacement, local, render);
      !placed) {
    return placed;
  }
  for (size_t node = 0; node < local.size(); ++node) {
    if (!local[node]) continue;
    spans[node] =
        IrByteSpanV0{printed_start + local[node]->first, printed_start + local[node]->second};
  }
  return IrRenderResultV0<void>{};
}

}  // namespace

std::optional<IrBlockSpanV0> block_with_prelude_at(std::span<const IrBlockSpanV0> blocks,
                                                   std::string_view text, uint64_t at) {
  for (const IrBlockSpanV0& block : blocks) {
    if (!is_text_range(text, block.start, block.open_start)) continue;
    const std::string_view prelude = text.substr(block.start, block.open_start - block.start);
    if (block.start + leading_white_space_length(prelude) == at &&
        !trim_white_space(prelude).empty()) {
      return block;
    }
  }
  return std::nullopt;
}

std::optional<IrByteSpanV0> parse_error_context_span(std::string_view source, uint64_t node_start,
                                                     uint64_t node_end, uint64_t error_start,
                                                     uint64_t error_end) {
  if (error_start > error_end || error_end > source.size()) return std::nullopt;
  while (error_start > node_start && is_parse_error_word_byte(source[error_start - 1])) {
    --error_start;
  }
  while (error_end < node_end && error_end < source.size() &&
         is_parse_error_word_byte(source[error_end])) {
    ++error_end;
  }
  if (error_start == error_end) return std::nullopt;
  return IrByteSpanV0{error_start, error_end};
}

std::optional<uint64_t> project_text_offset(TextProjectionV0 projection, uint64_t offset) {
  if (offset <= projection.prefix_len) return offset;
  if (offset >= projection.old_suffix_start) {
    return offset - projection.old_suffix_start + projection.new_suffix_start;
  }
  return std::nullopt;
}

std::optional<uint64_t> project_source_offset(TextProjectionV0 projection, uint64_t source_start,
                                              uint64_t offset) {
  if (offset < source_start) return std::nullopt;
  return project_text_offset(projection, offset - source_start);
}

bool is_unedited_twin_of(const TransformIrV0& ir, IrNodeIdV0 earlier, IrNodeIdV0 child,
                         SubtreeMutationAnswers* answers) {
  const IrNodeV0& first = ir.nodes[earlier];
  const IrNodeV0& second = ir.nodes[child];
  return first.start < first.end && first.start == second.start && first.end == second.end &&
         !node_subtree_has_mutation(ir, earlier, answers) &&
         !node_subtree_has_mutation(ir, child, answers);
}

void assign_deleted_subtree_spans(const TransformIrV0& ir, IrNodeIdV0 id, uint64_t position,
                                  RenderedSpanTableV0& spans) {
  assert(spans.size() == ir.nodes.size() && "one span table entry per node");
  spans[id] = IrByteSpanV0{position, position};
  for (IrNodeIdV0 child : node_children(ir, ir.nodes[id])) {
    assign_deleted_subtree_spans(ir, child, position, spans);
  }
}

IrRenderResultV0<void> assign_direct_original_subtree_spans(const TransformIrV0& ir, IrNodeIdV0 id,
                                                            uint64_t printed_start,
                                                            uint64_t source_start,
                                                            RenderedSpanTableV0& spans) {
  assert(spans.size() == ir.nodes.size() && "one span table entry per node");
  const IrNodeV0& node = ir.nodes[id];
  if (node.start < source_start || node.end < source_start) return unplaced(id, id);
  spans[id] = IrByteSpanV0{printed_start + (node.start - source_start),
                           printed_start + (node.end - source_start)};
  std::vector<IrNodeIdV0> sorted;
  for (IrNodeIdV0 child : in_document_order(ir, node_children(ir, node), sorted)) {
    if (auto placed =
            assign_direct_original_subtree_spans(ir, child, printed_start, source_start, spans);
        !placed) {
      return placed;
    }
  }
  return {};
}

IrRenderResultV0<void>
assign_projected_original_subtree_spans(const TransformIrV0& ir, IrNodeIdV0 id,
                                        uint64_t printed_start, TextProjectionV0 projection,
                                        uint64_t source_start, std::string_view replacement,
                                        std::span<const IrBlockSpanV0> replacement_blocks,
                                        RenderedSpanTableV0& spans, RenderNodeTextFn render) {
  assert(spans.size() == ir.nodes.size() && "one span table entry per node");
  const IrNodeV0& node = ir.nodes[id];
  const std::optional<uint64_t> start = project_source_offset(projection, source_start, node.start);
  const std::optional<uint64_t> end = project_source_offset(projection, source_start, node.end);
  if (start && end) {
    if (*end > replacement.size() || *end < *start) return unplaced(id, id);
    spans[id] = IrByteSpanV0{printed_start + *start, printed_start + *end};
    std::vector<IrNodeIdV0> sorted;
    for (IrNodeIdV0 child : in_document_order(ir, node_children(ir, node), sorted)) {
      if (auto placed = assign_projected_original_subtree_spans(
              ir, child, printed_start, projection, source_start, replacement, replacement_blocks,
              spans, render);
          !placed) {
        return placed;
      }
    }
    return {};
  }
  // A selector the rewrite moved is what comes before the first block.
  if (node.kind == IrNodeKindV0::Selector) {
    const std::optional<uint64_t> open = first_block_open(replacement_blocks);
    if (open && *open > 0 && zavel_syntax::utf8::is_boundary(replacement, *open)) {
      spans[id] = IrByteSpanV0{printed_start, printed_start + *open};
      return {};
    }
  }
  // Past the shared prefix, the node's own text may still occur unchanged.
  const uint64_t from = std::min({projection.prefix_len, projection.new_suffix_start,
                                  static_cast<uint64_t>(replacement.size())});
  const IrRenderResultV0<std::string> rendered = render(ir, id);
  if (!rendered) return tl::make_unexpected(rendered.error());
  const std::optional<uint64_t> at = rendered->empty()
                                         ? std::optional<uint64_t>(from)
                                         : find_text_from(replacement, *rendered, from);
  if (at)
    return assign_direct_original_subtree_spans(ir, id, printed_start + *at, node.start, spans);
  if (node.kind == IrNodeKindV0::Rule) {
    if (auto placed = place_rule_by_expanded_selector(ir, id, printed_start, replacement,
                                                      replacement_blocks, from, spans, render)) {
      return *placed;
    }
  }
  return unplaced(id, id);
}

IrRenderResultV0<void> assign_rendered_subtree_spans(const TransformIrV0& ir, IrNodeIdV0 id,
                                                     uint64_t start, uint64_t end,
                                                     std::string_view printed,
                                                     RenderedSpanTableV0& spans,
                                                     RenderNodeTextFn render) {
  assert(spans.size() == ir.nodes.size() && "one span table entry per node");
  if (end < start || end > printed.size()) return unplaced(id, id);
  spans[id] = IrByteSpanV0{start, end};
  if (ir.nodes[id].child_list.count == 0) return {};
  const std::string_view region = printed.substr(start, end - start);
  NewTextBlocks region_blocks(ir, id, region, true, render);
  uint64_t cursor = 0;
  std::optional<std::pair<IrNodeIdV0, IrByteSpanV0>> previous;
  std::vector<IrNodeIdV0> sorted;
  for (IrNodeIdV0 child : in_document_order(ir, node_children(ir, ir.nodes[id]), sorted)) {
    IrRenderResultV0<IrByteSpanV0> located =
        locate_child_in_region(ir, id, child, region, region_blocks, cursor, render);
    if (!located && previous && is_unedited_twin_of(ir, previous->first, child, render.answers())) {
      located = previous->second;
    }
    if (!located) return tl::make_unexpected(located.error());
    previous = std::pair(child, *located);
    if (auto placed = assign_rendered_subtree_spans(
            ir, child, start + located->first, start + located->second, printed, spans, render);
        !placed) {
      return placed;
    }
    cursor = located->second;
  }
  return {};
}

std::optional<std::string_view> trimmed_source_prelude(const TransformIrV0& ir, IrNodeIdV0 id) {
  const IrNodeV0& node = ir.nodes[id];
  const std::optional<IrBlockSpanV0> block = node_block(ir, node);
  if (!block || !is_text_range(ir.source, node.start, block->open_start)) return std::nullopt;
  return trim_white_space(
      std::string_view(ir.source).substr(node.start, block->open_start - node.start));
}

std::optional<std::string> expanded_style_rule_selector(const TransformIrV0& ir, IrNodeIdV0 id) {
  const IrNodeV0& node = ir.nodes[id];
  if (node.kind != IrNodeKindV0::Rule) return std::nullopt;
  const std::optional<std::string_view> prelude = trimmed_source_prelude(ir, id);
  if (!prelude || prelude->empty()) return std::nullopt;
  if (!node.parent) return std::string(*prelude);
  const IrNodeV0& parent = ir.nodes[*node.parent];
  std::optional<std::string> parent_selector;
  switch (parent.kind) {
  case IrNodeKindV0::Rule:
    parent_selector = expanded_style_rule_selector(ir, parent.id);
    break;
  case IrNodeKindV0::AtRule:
    parent_selector = expanded_nest_at_rule_selector(ir, parent.id);
    if (!parent_selector) {
      if (const std::optional<IrNodeIdV0> rule = nearest_rule_ancestor(ir, parent.id)) {
        parent_selector = expanded_style_rule_selector(ir, *rule);
      }
    }
    break;
  case IrNodeKindV0::Declaration:
  case IrNodeKindV0::Selector:
  case IrNodeKindV0::Value:
  case IrNodeKindV0::UrlValue:
    return std::string(*prelude);
  }
  if (!parent_selector) return std::nullopt;
  return join_nested_selector(*parent_selector, *prelude);
}

std::optional<std::string> expanded_nest_at_rule_selector(const TransformIrV0& ir, IrNodeIdV0 id) {
  const IrNodeV0& node = ir.nodes[id];
  if (node.kind != IrNodeKindV0::AtRule || !node.parent) return std::nullopt;
  const std::optional<std::string_view> prelude = trimmed_source_prelude(ir, id);
  if (!prelude || prelude->size() <= 4 || !prelude->starts_with("@nest")) return std::nullopt;
  const std::string_view selector = trim_white_space(prelude->substr(5));
  if (selector.empty()) return std::nullopt;
  const std::optional<IrNodeIdV0> rule = nearest_rule_ancestor(ir, id);
  if (!rule) return std::nullopt;
  const std::optional<std::string> rule_selector = expanded_style_rule_selector(ir, *rule);
  if (!rule_selector) return std::nullopt;
  return join_nested_selector(*rule_selector, selector);
}

std::optional<IrByteSpanV0> declaration_offsets_by_property(std::string_view source,
                                                            IrByteSpanV0 declaration,
                                                            std::string_view text,
                                                            uint64_t cursor) {
  if (!is_text_range(source, declaration.first, declaration.second)) return std::nullopt;
  const std::string_view written =
      source.substr(declaration.first, declaration.second - declaration.first);
  const std::string_view property = trim_white_space(written.substr(0, written.find(':')));
  if (property.empty()) return std::nullopt;
  const std::optional<uint64_t> at = find_text_from(text, property, cursor);
  if (!at) return std::nullopt;
  const size_t semicolon = text.find(';', *at + property.size());
  if (semicolon == std::string_view::npos) return std::nullopt;
  return IrByteSpanV0{*at, semicolon + 1};
}

const RuleSelectorLocator::Prelude& RuleSelectorLocator::prelude() {
  if (prelude_) return *prelude_;
  prelude_ = Prelude{};
  const std::optional<uint64_t> open = first_open_;
  if (!open || *open == 0 || !is_text_range(rule_text_, 0, *open)) return *prelude_;
  prelude_->open = open;
  prelude_->head = trim_white_space(rule_text_.substr(0, *open));
  // A rule with no parent stands for its written prelude, compared in place
  // rather than copied: printing a sheet asks this of every rule.
  std::optional<std::string> expanded;
  if (ir_.nodes[rule_].parent) expanded = expanded_style_rule_selector(ir_, rule_);
  const std::optional<std::string_view> expected =
      expanded ? std::optional<std::string_view>(*expanded) : trimmed_source_prelude(ir_, rule_);
  prelude_->has_expected = expected.has_value();
  prelude_->expected_is_head = expected && *expected == prelude_->head;
  const std::span<const IrNodeIdV0> siblings = node_children(ir_, ir_.nodes[rule_]);
  prelude_->keeps_nested_rules =
      std::any_of(siblings.begin(), siblings.end(), [this](IrNodeIdV0 sibling) {
        return ir_.nodes[sibling].kind == IrNodeKindV0::Rule && !ir_.nodes[sibling].deleted;
      });
  return *prelude_;
}

std::span<const IrBlockSpanV0> NewTextBlocks::get() {
  if (!blocks_) {
    blocks_ =
        reads_blocks_ ? block_spans_for_ir_text(ir_.language, text_) : std::vector<IrBlockSpanV0>();
  }
  return *blocks_;
}

RuleSelectorLocator& NewTextBlocks::selectors() {
  if (!selectors_) {
    std::optional<uint64_t> open;
    if (blocks_) {
      open = first_block_open(*blocks_);
    } else if (reads_blocks_) {
      open =
          written_first_open_ ? written_first_open_ : first_block_open_of_text(ir_.language, text_);
    }
    selectors_.emplace(ir_, id_, text_, open, render_);
  }
  return *selectors_;
}

std::optional<IrByteSpanV0> RuleSelectorLocator::locate(IrNodeIdV0 id, uint64_t cursor) {
  const IrNodeV0& selector = ir_.nodes[id];
  if (!is_text_range(ir_.source, selector.start, selector.end)) return std::nullopt;
  const std::string_view written = trim_white_space(
      std::string_view(ir_.source).substr(selector.start, selector.end - selector.start));
  // CSS Modules scope markers print nothing of their own.
  if (written == ":global" || written == ":local") return IrByteSpanV0{cursor, cursor};
  if (selector.parent != rule_) return std::nullopt;
  const Prelude& rule = prelude();
  if (!rule.open || *rule.open < cursor) return std::nullopt;
  if (rule.has_expected) {
    // An unchanged prelude is the first selector's place; the selectors after
    // it in a list sit, empty, where the cursor stands.
    if (rule.expected_is_head && cursor == 0) return IrByteSpanV0{0, *rule.open};
    // A changed prelude keeps no text of the selector once the cursor moved
    // past it, or when nested rules carry the selector on.
    return IrByteSpanV0{cursor, cursor > 0 || rule.keeps_nested_rules ? cursor : *rule.open};
  }
  const IrRenderResultV0<std::string> rendered = render_(ir_, id);
  if (rendered && trim_white_space(*rendered) == rule.head) return IrByteSpanV0{0, *rule.open};
  return std::nullopt;
}

std::optional<IrByteSpanV0>
style_rule_offsets_by_nested_selector_chunk(const TransformIrV0& ir,
                                            std::span<const IrNodeIdV0> siblings, IrNodeIdV0 id,
                                            std::string_view text, uint64_t cursor) {
  const std::optional<std::string> selector = expanded_style_rule_selector(ir, id);
  if (!selector) return std::nullopt;
  const std::optional<uint64_t> at = find_text_from(text, *selector, cursor);
  if (!at) return std::nullopt;
  const IrNodeV0& rule = ir.nodes[id];
  uint64_t chunk_end = text.size();
  for (IrNodeIdV0 sibling : siblings) {
    const IrNodeV0& later = ir.nodes[sibling];
    if (sibling == id || later.parent != rule.parent || later.order_key <= rule.order_key) {
      continue;
    }
    const std::optional<std::string> later_selector = expanded_style_rule_selector(ir, sibling);
    if (!later_selector) continue;
    if (const std::optional<uint64_t> next =
            find_text_from(text, *later_selector, *at + selector->size())) {
      chunk_end = std::min(chunk_end, *next);
    }
  }
  const std::string_view chunk = trim_white_space(text.substr(*at, chunk_end - *at));
  if (chunk.empty()) return std::nullopt;
  return IrByteSpanV0{*at, static_cast<uint64_t>(chunk.data() - text.data()) + chunk.size()};
}

std::optional<uint64_t> rendered_node_start_hint(const TransformIrV0& ir, IrNodeIdV0 id,
                                                 std::string_view text, uint64_t cursor) {
  std::optional<std::string> selector;
  switch (ir.nodes[id].kind) {
  case IrNodeKindV0::Rule:
    selector = expanded_style_rule_selector(ir, id);
    break;
  case IrNodeKindV0::AtRule:
    selector = expanded_nest_at_rule_selector(ir, id);
    break;
  case IrNodeKindV0::Declaration:
  case IrNodeKindV0::Selector:
  case IrNodeKindV0::Value:
  case IrNodeKindV0::UrlValue:
    return std::nullopt;
  }
  if (!selector) {
    const std::optional<std::string_view> prelude = trimmed_source_prelude(ir, id);
    if (!prelude) return std::nullopt;
    selector = std::string(*prelude);
  }
  return find_text_from(text, *selector, cursor);
}

}  // namespace zavel_transform_cst::transform_ir
