#include "zavel-transform-cst/src/transform_ir/materialize.hpp"

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/transform_ir/clean_splice.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-cst/src/transform_ir/render.hpp"
#include "zavel-transform-cst/src/transform_ir/sealed_metadata_refresh.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace zavel_transform_cst::transform_ir {
namespace {

tl::unexpected<IrRenderErrorV0> render_error(IrRenderErrorKindV0 kind,
                                             std::vector<uint64_t> numbers) {
  return tl::make_unexpected(IrRenderErrorV0{.kind = kind, .numbers = std::move(numbers)});
}

/// Whether each node or one of its ancestors is deleted. A parent chain
/// longer than the node list is a cycle; its nodes count as visible.
std::vector<bool> hidden_nodes(const TransformIrV0& ir) {
  // Without a deleted node nothing is hidden, and no chain need be walked.
  if (std::ranges::none_of(ir.nodes, &IrNodeV0::deleted)) {
    return std::vector<bool>(ir.nodes.size());
  }
  enum class State : uint8_t { Unknown, Visible, Hidden };
  std::vector<State> states(ir.nodes.size(), State::Unknown);
  std::vector<IrNodeIdV0> chain;
  for (const IrNodeV0& node : ir.nodes) {
    // A root, or a node whose parent is decided (lowering lists every
    // parent first), is decided without a walk.
    if (states[node.id] == State::Unknown &&
        (!node.parent || states[*node.parent] != State::Unknown)) {
      states[node.id] = node.deleted || (node.parent && states[*node.parent] == State::Hidden)
                            ? State::Hidden
                            : State::Visible;
      continue;
    }
    chain.clear();
    std::optional<IrNodeIdV0> at = node.id;
    State found = State::Visible;
    while (at && states[*at] == State::Unknown && chain.size() <= ir.nodes.size()) {
      if (ir.nodes[*at].deleted) {
        found = State::Hidden;
        break;
      }
      chain.push_back(*at);
      at = ir.nodes[*at].parent;
    }
    if (at && states[*at] != State::Unknown) found = states[*at];
    for (IrNodeIdV0 id : chain) states[id] = found;
    if (at && ir.nodes[*at].deleted) states[*at] = State::Hidden;
  }
  std::vector<bool> hidden(ir.nodes.size());
  for (size_t id = 0; id < states.size(); ++id) hidden[id] = states[id] == State::Hidden;
  return hidden;
}

/// The node whose printed text carries the parse error [`start`, `end`):
/// the shortest rewritten or deleted node holding it, else the shortest
/// untouched one; the lowest id on ties.
std::optional<IrNodeIdV0> parse_error_carrier(const TransformIrV0& ir, uint64_t start,
                                              uint64_t end) {
  // Ranked by (untouched, length, id): edited nodes first, then the shortest.
  std::optional<std::tuple<bool, uint64_t, IrNodeIdV0>> best;
  for (const IrNodeV0& node : ir.nodes) {
    if (node.start > start || end > node.end) continue;
    const std::tuple rank{!(node.dirty || node.deleted), node.end - node.start, node.id};
    if (!best || rank < *best) best = rank;
  }
  if (!best) return std::nullopt;
  return std::get<2>(*best);
}

/// Where the parse error [`start`, `end`) inside the rewritten node `id`
/// lands in its replacement text: through the node's projection, else where
/// the flagged text, widened to whole words, occurs.
std::optional<IrByteSpanV0> parse_error_in_replacement(const TransformIrV0& ir, IrNodeIdV0 id,
                                                       uint64_t start, uint64_t end) {
  const IrNodeV0& node = ir.nodes[id];
  const std::optional<std::string_view> replacement = node_replacement_text(ir, node);
  if (!replacement) return std::nullopt;
  const IrRenderResultV0<TextProjectionV0> projection =
      dirty_node_text_projection(ir, id, *replacement);
  if (!projection) return std::nullopt;
  const std::optional<uint64_t> mapped_start = project_text_offset(*projection, start - node.start);
  const std::optional<uint64_t> mapped_end = project_text_offset(*projection, end - node.start);
  if (mapped_start && mapped_end) return IrByteSpanV0{*mapped_start, *mapped_end};
  const std::optional<IrByteSpanV0> widened =
      parse_error_context_span(ir.source, node.start, node.end, start, end);
  if (!widened || !is_text_range(ir.source, widened->first, widened->second)) return std::nullopt;
  const size_t at = replacement->find(
      std::string_view(ir.source).substr(widened->first, widened->second - widened->first));
  if (at == std::string_view::npos) return std::nullopt;
  const uint64_t moved_start = at + (start - widened->first);
  return IrByteSpanV0{moved_start, moved_start + (end - start)};
}

/// The parse error spans of `ir` moved into `printed`, given every node's
/// final span; none when one cannot be carried. Errors in hidden nodes are
/// dropped, and so are those a rewrite moved out of reach.
std::optional<std::vector<IrByteSpanV0>>
carry_parse_errors(const TransformIrV0& ir, const std::vector<IrByteSpanV0>& final_spans,
                   const std::vector<bool>& hidden, std::string_view printed) {
  std::vector<IrByteSpanV0> carried;
  for (const auto& [start, end] : ir.parse_error_spans) {
    if (!is_text_range(ir.source, start, end)) return std::nullopt;
    const std::optional<IrNodeIdV0> carrier = parse_error_carrier(ir, start, end);
    if (!carrier) return std::nullopt;
    if (hidden[*carrier]) continue;
    const IrNodeV0& node = ir.nodes[*carrier];
    const uint64_t printed_start = final_spans[*carrier].first;
    if (!node.dirty) {
      const IrByteSpanV0 moved{printed_start + (start - node.start),
                               printed_start + (end - node.start)};
      if (!is_text_range(printed, moved.first, moved.second)) return std::nullopt;
      carried.push_back(moved);
      continue;
    }
    const std::optional<IrByteSpanV0> inside = parse_error_in_replacement(ir, *carrier, start, end);
    if (!inside) continue;
    const IrByteSpanV0 moved{printed_start + inside->first, printed_start + inside->second};
    if (is_text_range(printed, moved.first, moved.second)) carried.push_back(moved);
  }
  return carried;
}

/// Whether `language` names a dialect whose text can be parsed again.
bool is_dialect_language(std::string_view language) {
  using zavel_syntax::StyleDialect;
  constexpr std::array dialects{StyleDialect::Css, StyleDialect::Scss, StyleDialect::Sass,
                                StyleDialect::Less};
  return std::ranges::any_of(dialects, [language](StyleDialect dialect) {
    return zavel_syntax::dialect_name(dialect) == language;
  });
}

bool is_statement_kind(IrNodeKindV0 kind) {
  return kind == IrNodeKindV0::Rule || kind == IrNodeKindV0::AtRule ||
         kind == IrNodeKindV0::Declaration;
}

bool is_white_space(std::string_view text) {
  return text.find_first_not_of(" \t\n\f\r") == std::string_view::npos;
}

/// The stretches of the source that `printed` keeps, as
/// `lowering::blocks_of_edited_ir_text` takes them: runs of visible roots
/// that printed their own text unchanged, joined over the unchanged text
/// between them. The roots stand for the statements of the sheet's top level
/// when all of them are rules, at-rules or declarations (or stand on one span
/// with one); otherwise nothing is known to be kept. A root is known to
/// start a statement where only white space stands between it and the
/// start, or a root before it that ends in the `}` of a block, and to end
/// one where it ends in such a `}` itself; a run starts and ends only there.
std::vector<lowering::IrKeptTextV0> kept_source_text(const TransformIrV0& ir,
                                                     std::span<const IrByteSpanV0> final_spans,
                                                     const std::vector<bool>& hidden,
                                                     std::string_view printed) {
  const std::string_view source = ir.source;
  std::vector<uint64_t> block_ends;
  block_ends.reserve(ir.block_spans.size());
  for (const IrBlockSpanV0& block : ir.block_spans) block_ends.push_back(block.close_end);
  std::ranges::sort(block_ends);
  const auto ends_block = [&](const IrNodeV0& node) {
    return node.end > node.start && source[node.end - 1] == '}' &&
           std::ranges::binary_search(block_ends, node.end);
  };

  const std::vector<IrNodeIdV0> roots = nodes_in_document_order(ir, ir.roots);
  std::vector<lowering::IrKeptTextV0> kept;
  // The run being made, and how far it may be kept: to its last root that
  // ends a block.
  std::optional<lowering::IrKeptTextV0> run;
  uint64_t run_kept_length = 0;
  const auto close_run = [&] {
    if (run && run_kept_length > 0) {
      kept.push_back({run->old_start, run->new_start, run_kept_length});
    }
    run.reset();
  };
  // Where the roots so far end in the source, and whether the last of them
  // to end there ends in a block's `}`.
  uint64_t old_end = 0;
  bool after_block = true;
  for (std::size_t first = 0; first < roots.size();) {
    const IrNodeV0& root = ir.nodes[roots[first]];
    // The roots on this one span.
    std::size_t last = first + 1;
    bool is_statement = is_statement_kind(root.kind);
    while (last < roots.size() && ir.nodes[roots[last]].start == root.start &&
           ir.nodes[roots[last]].end == root.end) {
      is_statement = is_statement || is_statement_kind(ir.nodes[roots[last]].kind);
      ++last;
    }
    first = last;
    if (root.start == root.end) continue;
    if (!is_statement) return {};
    if (root.start < old_end || root.end > source.size()) {
      close_run();
      continue;
    }
    const bool starts_statement =
        after_block && is_white_space(source.substr(old_end, root.start - old_end));
    old_end = root.end;
    after_block = ends_block(root);
    const auto [new_start, new_end] = final_spans[root.id];
    const uint64_t length = root.end - root.start;
    if (hidden[root.id] || new_end - new_start != length || new_end > printed.size() ||
        source.substr(root.start, length) != printed.substr(new_start, length)) {
      close_run();
      continue;
    }
    if (run) {
      const uint64_t gap = root.start - (run->old_start + run->length);
      if (new_start >= run->new_start + run->length &&
          new_start - (run->new_start + run->length) == gap &&
          source.substr(run->old_start + run->length, gap) ==
              printed.substr(run->new_start + run->length, gap)) {
        run->length = root.end - run->old_start;
        if (after_block) run_kept_length = run->length;
        continue;
      }
      close_run();
    }
    if (!starts_statement) continue;
    run = lowering::IrKeptTextV0{.old_start = root.start, .new_start = new_start, .length = length};
    run_kept_length = after_block ? length : 0;
  }
  close_run();
  return kept;
}

// What each byte is to the checks of a rewritten value. A table, since every
// byte of every rewritten value is asked.
enum ByteClass : uint8_t {
  WORD = 1,       // ASCII letters and digits, `-` and `_`
  NOT_DASH = 2,   // a word byte other than `-`
  SPACE = 4,      // space, tab, newline, form feed, carriage return
  CONTAINED = 8,  // word bytes, space, tab, `,`, `#`, `.`, `%`: of a self-contained value
  ENDS = 16,      // `;` and `}`, which end a statement
};

constexpr std::array<uint8_t, 256> BYTE_CLASSES = [] {
  std::array<uint8_t, 256> classes{};
  for (int byte = 0; byte < 256; ++byte) {
    const bool word = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                      (byte >= '0' && byte <= '9') || byte == '-' || byte == '_';
    uint8_t kind = 0;
    if (word) kind |= WORD | CONTAINED;
    if (word && byte != '-') kind |= NOT_DASH;
    if (byte == ' ' || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r') kind |= SPACE;
    if (byte == ' ' || byte == '\t' || byte == ',' || byte == '#' || byte == '.' || byte == '%') {
      kind |= CONTAINED;
    }
    if (byte == ';' || byte == '}') kind |= ENDS;
    classes[static_cast<std::size_t>(byte)] = kind;
  }
  return classes;
}();

bool has_class(char byte, uint8_t kind) {
  return (BYTE_CLASSES[static_cast<unsigned char>(byte)] & kind) != 0;
}

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

/// The first offset of `text` at or after `at` whose byte is not of `kind`,
/// or the text's size. Four bytes a step, as the scanners below meet every
/// byte of every rewritten value here.
template <uint8_t KIND>
[[gnu::always_inline]] inline std::size_t end_of_run(std::string_view text, std::size_t at) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  for (; at + 4 <= size; at += 4) {
    if (!has_class(data[at], KIND)) return at;
    if (!has_class(data[at + 1], KIND)) return at + 1;
    if (!has_class(data[at + 2], KIND)) return at + 2;
    if (!has_class(data[at + 3], KIND)) return at + 3;
  }
  while (at < size && has_class(data[at], KIND)) ++at;
  return at;
}

/// Where the value of `text` that starts at `from` ends: the first `;` or
/// `}` after it, or the end of `text`. One pass that also asks whether the
/// value, its white space trimmed, is plain words that no context can read
/// as more than that: words of letters, digits, `-` and `_` (each with a
/// letter or digit), a `#` only at a word's start, a `.` only before a
/// digit, a `%` only after one, one space between words. Such a text lexes
/// to words and numbers alone, opens nothing that a later byte could close,
/// and gives no declaration an empty or bogus value. None when it is not.
[[gnu::always_inline]] inline std::optional<std::size_t> plain_word_value_end(std::string_view text,
                                                                              std::size_t from) {
  const std::size_t size = text.size();
  std::size_t at = end_of_run<SPACE>(text, from);
  bool has_alphanumeric = false;  // in the current word
  bool word_start = true;
  while (at < size) {
    const char byte = text[at];
    const uint8_t kind = BYTE_CLASSES[static_cast<unsigned char>(byte)];
    if ((kind & WORD) != 0) {
      // The run of word bytes at once; it has a letter or digit unless it
      // is dashes alone, which its first bytes mostly tell.
      const std::size_t run_end = end_of_run<WORD>(text, at + 1);
      for (std::size_t k = at; !has_alphanumeric && k < run_end; ++k) {
        has_alphanumeric = text[k] != '-';
      }
      word_start = false;
      at = run_end;
      continue;
    }
    if ((kind & SPACE) != 0) {
      const std::size_t run_end = end_of_run<SPACE>(text, at + 1);
      // White space before the value's end is trimmed; between words, one
      // space after a word with a letter or digit.
      if (run_end == size || has_class(text[run_end], ENDS)) {
        at = run_end;
        break;
      }
      if (run_end != at + 1 || byte != ' ' || !has_alphanumeric) return std::nullopt;
      has_alphanumeric = false;
      word_start = true;
      at = run_end;
      continue;
    }
    if ((kind & ENDS) != 0) break;
    if (byte == '#') {
      if (!word_start) return std::nullopt;
    } else if (byte == '.') {
      if (at + 1 == size || !is_digit(text[at + 1])) return std::nullopt;
    } else if (byte == '%') {
      if (word_start || !is_digit(text[at - 1])) return std::nullopt;
    } else {
      return std::nullopt;
    }
    word_start = false;
    ++at;
  }
  if (!has_alphanumeric) return std::nullopt;
  return at;
}

/// Where the value of `text` that starts at `from` ends, as
/// `plain_word_value_end` finds it, when that value, its white space
/// trimmed, holds nothing that pairs with text around it: no brace, quote,
/// comment opener, escape or at-sign, and parentheses that close inside it
/// in order (so a `url(` ends inside too). None otherwise.
[[gnu::always_inline]] inline std::optional<std::size_t>
self_contained_value_end(std::string_view text, std::size_t from) {
  const std::size_t size = text.size();
  std::size_t at = end_of_run<SPACE>(text, from);
  if (at == size || has_class(text[at], ENDS)) return std::nullopt;  // no value
  int depth = 0;
  for (;; ++at) {
    at = end_of_run<CONTAINED>(text, at);
    if (at == size) break;
    if (text[at] == '(') {
      ++depth;
    } else if (text[at] == ')') {
      if (--depth < 0) return std::nullopt;
    } else {
      break;
    }
  }
  // Past the value's bytes only white space that trimming drops.
  at = end_of_run<SPACE>(text, at);
  if ((at < size && !has_class(text[at], ENDS)) || depth != 0) return std::nullopt;
  return at;
}

using ValueEdit = IrValueEditV0;

/// The first byte of `text` at or after `from` that is no white space; none
/// when only white space follows. Read near `from`, not to the text's end.
std::optional<char> first_visible_from(std::string_view text, std::size_t from) {
  for (; from < text.size(); ++from) {
    if (!has_class(text[from], SPACE)) return text[from];
  }
  return std::nullopt;
}

/// The last byte of `text` before `end` that is no white space; none when
/// only white space precedes.
std::optional<char> last_visible_before(std::string_view text, std::size_t end) {
  for (; end > 0; --end) {
    if (!has_class(text[end - 1], SPACE)) return text[end - 1];
  }
  return std::nullopt;
}

/// `whole_value_edit` of a declaration without a block, its spans checked.
/// Each text is read once: the name of both together, the old value to
/// its end, and the new value only up to where the old text's rest would
/// stand in the new text, which is where it must end.
std::optional<IrValueEditV0> whole_declaration_value_edit(std::string_view source,
                                                          const IrNodeV0& node,
                                                          IrByteSpanV0 printed_span,
                                                          std::string_view printed) {
  const auto [new_start, new_end] = printed_span;
  const std::string_view old_text(source.data() + node.start, node.end - node.start);
  const std::string_view new_text(printed.data() + new_start, new_end - new_start);
  // The property's name: word bytes up to the first `:`, the same in both.
  const std::size_t shorter = std::min(old_text.size(), new_text.size());
  const std::size_t colon = end_of_run<WORD>(old_text.substr(0, shorter), 0);
  if (colon == 0 || colon == shorter || old_text[colon] != ':' || new_text[colon] != ':' ||
      std::memcmp(old_text.data(), new_text.data(), colon) != 0) {
    return std::nullopt;
  }
  const std::size_t value_start = colon + 1;
  // The old value up to the `;` or `}` that ends it, or the text's end.
  const std::optional<std::size_t> old_value_end = self_contained_value_end(old_text, value_start);
  if (!old_value_end) return std::nullopt;
  const std::size_t rest = old_text.size() - *old_value_end;
  // The new value ends where the rest of the old text starts, or, for a
  // value that ran to the declaration's end, at the `;` that closes it.
  // Its end as `plain_word_value_end` finds it in the whole new text is
  // there exactly when a prefix ending there is plain words to its end,
  // since the rest starts with `;` or `}` (or is empty).
  const auto plain_words_up_to = [&](std::size_t end) {
    return end >= value_start &&
           plain_word_value_end(std::string_view(new_text.data(), end), value_start) == end;
  };
  bool closes_value = false;
  std::size_t new_value_end = new_text.size() - std::min(rest, new_text.size());
  if (rest == 0) {
    // A `;` cannot stand in plain words: a new text that ends in one, white
    // space after it allowed, has a value that ends before it.
    std::size_t closing = new_text.size();
    while (closing > value_start && has_class(new_text[closing - 1], SPACE)) --closing;
    closes_value = closing > value_start && new_text[closing - 1] == ';';
    if (closes_value) new_value_end = closing - 1;
  } else if (rest > new_text.size() ||
             !new_text.ends_with(std::string_view(old_text.data() + *old_value_end, rest))) {
    return std::nullopt;
  }
  if (!plain_words_up_to(new_value_end)) return std::nullopt;
  // The value stands between the `:` and the statement's end: a rest that
  // starts with `;` or `}` ends it; else what follows the declaration must.
  // A `;` gained only where the block closes next, so that no empty
  // statement comes of it.
  if (rest == 0) {
    const std::optional<char> tail = first_visible_from(source, node.end);
    if (closes_value ? tail != '}' : (tail && *tail != ';' && *tail != '}')) return std::nullopt;
  }
  return ValueEdit{node.start + value_start, node.start + *old_value_end, new_start + value_start,
                   closes_value ? new_end : new_start + new_value_end};
}

}  // namespace

bool reads_blocks_by_braces(std::string_view language) {
  return is_dialect_language(language) &&
         language != zavel_syntax::dialect_name(zavel_syntax::StyleDialect::Sass);
}

std::optional<IrValueEditV0> whole_value_edit(const TransformIrV0& ir, const IrNodeV0& node,
                                              IrByteSpanV0 printed_span, std::string_view printed) {
  const std::string_view source = ir.source;
  const auto [new_start, new_end] = printed_span;
  if (node.start > node.end || node.end > source.size() || new_start > new_end ||
      new_end > printed.size()) {
    return std::nullopt;
  }
  // The spans are checked: views by pointer, without `substr`'s checks.
  const auto view = [](std::string_view text, uint64_t from, uint64_t to) {
    return std::string_view(text.data() + from, to - from);
  };
  if (node.kind == IrNodeKindV0::Declaration) {
    if (node.block_index) return std::nullopt;
    return whole_declaration_value_edit(source, node, printed_span, printed);
  }
  ValueEdit edit{node.start, node.end, new_start, new_end};
  if (node.kind == IrNodeKindV0::Value && node.parent) {
    const IrNodeV0& declaration = ir.nodes[*node.parent];
    const std::string_view old_value = view(source, node.start, node.end);
    const std::string_view new_value = view(printed, new_start, new_end);
    if (declaration.kind != IrNodeKindV0::Declaration || declaration.block_index ||
        self_contained_value_end(old_value, 0) != old_value.size() ||
        plain_word_value_end(new_value, 0) != new_value.size()) {
      return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  // The value stands between the `:` and the statement's end.
  const std::optional<char> lead = last_visible_before(source, edit.old_start);
  const std::optional<char> tail = first_visible_from(source, edit.old_end);
  if (lead != ':' || (tail && *tail != ';' && *tail != '}')) return std::nullopt;
  return edit;
}

namespace {

/// The blocks of `printed` when it differs from the source only in the
/// whole values of declarations (the value alone between the `:` and the
/// `;` or `}` that ends the declaration, of a declaration without a block
/// of its own), each a self-contained text rewritten to plain words: then
/// every block, brace and statement stays where it was, only shifted by the
/// length the values before it gained or lost, and a sheet that read
/// cleanly still does. None otherwise.
std::optional<std::vector<IrBlockSpanV0>>
blocks_after_value_word_edits(const TransformIrV0& ir, std::span<const IrByteSpanV0> final_spans,
                              const std::vector<bool>& hidden, std::string_view printed) {
  const std::string_view source = ir.source;
  std::vector<ValueEdit> edits;
  for (const IrNodeV0& node : ir.nodes) {
    if (node.deleted) {
      if (!node.parent || !hidden[*node.parent]) return std::nullopt;
      continue;
    }
    if (!node.dirty || hidden[node.id]) continue;
    bool inside_edit = false;
    uint64_t steps = 0;
    for (std::optional<IrNodeIdV0> up = node.parent; up && !inside_edit;
         up = ir.nodes[*up].parent) {
      if (++steps > ir.nodes.size()) return std::nullopt;
      inside_edit = ir.nodes[*up].dirty;
    }
    if (inside_edit) continue;
    const std::optional<ValueEdit> edit = whole_value_edit(ir, node, final_spans[node.id], printed);
    if (!edit) return std::nullopt;
    edits.push_back(*edit);
  }
  if (!std::ranges::is_sorted(edits, {}, &ValueEdit::old_start)) {
    std::ranges::sort(edits, {}, &ValueEdit::old_start);
  }
  // Everything between the values printed as it stood.
  uint64_t old_at = 0;
  uint64_t new_at = 0;
  const auto same_up_to = [&](uint64_t old_end, uint64_t new_end) {
    return old_end >= old_at && new_end >= new_at && old_end - old_at == new_end - new_at &&
           source.substr(old_at, old_end - old_at) == printed.substr(new_at, new_end - new_at);
  };
  for (const ValueEdit& edit : edits) {
    if (!same_up_to(edit.old_start, edit.new_start)) return std::nullopt;
    old_at = edit.old_end;
    new_at = edit.new_end;
  }
  if (!same_up_to(source.size(), printed.size())) return std::nullopt;

  // An offset at or after a value's end moves by what the values up to it
  // gained; none falls inside a value, which holds no brace.
  std::vector<int64_t> shift_after(edits.size());
  int64_t shift = 0;
  for (std::size_t k = 0; k < edits.size(); ++k) {
    shift += static_cast<int64_t>(edits[k].new_end - edits[k].new_start) -
             static_cast<int64_t>(edits[k].old_end - edits[k].old_start);
    shift_after[k] = shift;
  }
  bool inside_value = false;
  // The blocks come by start, and their other offsets mostly lie near it:
  // each search first looks where the last one ended and a few edits on.
  std::size_t last = 0;  // the first edit after the offset last asked
  const auto first_after = [&](uint64_t offset) {
    const auto starts_after = [&](std::size_t k) { return edits[k].old_start > offset; };
    std::size_t low = 0;
    std::size_t high = edits.size();
    if (last == edits.size() || starts_after(last)) {
      if (last == 0 || !starts_after(last - 1)) return last;
      high = last - 1;
    } else {
      low = last + 1;
      for (const std::size_t near = std::min(high, low + 8); low < near; ++low) {
        if (starts_after(low)) return last = low;
      }
    }
    const auto found =
        std::upper_bound(edits.begin() + static_cast<std::ptrdiff_t>(low),
                         edits.begin() + static_cast<std::ptrdiff_t>(high), offset,
                         [](uint64_t at, const ValueEdit& edit) { return at < edit.old_start; });
    return last = static_cast<std::size_t>(found - edits.begin());
  };
  const auto moved = [&](uint64_t offset) {
    const auto next = edits.begin() + static_cast<std::ptrdiff_t>(first_after(offset));
    if (next == edits.begin()) return offset;
    const std::size_t k = static_cast<std::size_t>(next - edits.begin()) - 1;
    if (offset > edits[k].old_start && offset < edits[k].old_end) inside_value = true;
    if (offset < edits[k].old_end) return k == 0 ? offset : offset + shift_after[k - 1];
    return offset + shift_after[k];
  };
  std::vector<IrBlockSpanV0> blocks;
  blocks.reserve(ir.block_spans.size());
  for (const IrBlockSpanV0& block : ir.block_spans) {
    blocks.push_back({.start = moved(block.start),
                      .open_start = moved(block.open_start),
                      .open_end = moved(block.open_end),
                      .close_start = moved(block.close_start),
                      .close_end = moved(block.close_end)});
  }
  if (inside_value) return std::nullopt;
  return blocks;
}

/// Whether every node keeps the block indices it has when its span becomes
/// `final_spans` and the blocks become `shifted`, the blocks of the source
/// shifted past rewritten values (`blocks_after_value_word_edits`): each
/// endpoint of a node and of a block moves by the same shift, so what holds
/// what stays, and with it the innermost body around each node (the blocks
/// of a clean sheet nest). What may change is what is told apart by length:
/// a node owning a block other than on its very span owns the shortest
/// block inside it, and lengths change. So every node must own no block or
/// one on its very span, before and after, and no span may become empty or
/// stop being so (an empty span has no blocks).
bool block_indices_survive_shift(const TransformIrV0& ir, std::span<const IrByteSpanV0> final_spans,
                                 std::span<const IrBlockSpanV0> shifted) {
  if (shifted.size() != ir.block_spans.size()) return false;
  for (const IrNodeV0& node : ir.nodes) {
    const auto [start, end] = final_spans[node.id];
    if (node.deleted || (node.start == node.end) != (start == end)) return false;
    if (node.enclosing_block_index && *node.enclosing_block_index >= shifted.size()) return false;
    if (!node.block_index) continue;
    const IrBlockIndexV0 index = *node.block_index;
    if (index >= shifted.size()) return false;
    const IrBlockSpanV0& before = ir.block_spans[index];
    const IrBlockSpanV0& after = shifted[index];
    if (before.start != node.start || before.close_end != node.end || after.start != start ||
        after.close_end != end) {
      return false;
    }
  }
  return true;
}

/// Gives every visible node its own and its enclosing block in the printed
/// text, as lowering does, from `block_spans` the blocks of that text.
void reassign_blocks(TransformIrV0& ir) {
  std::vector<IrByteSpanV0> spans;
  std::vector<IrNodeIdV0> ids;
  for (IrNodeV0& node : ir.nodes) {
    node.block_index.reset();
    node.enclosing_block_index.reset();
    if (node.deleted) continue;
    spans.emplace_back(node.start, node.end);
    ids.push_back(node.id);
  }
  const std::vector<lowering::IrBlockIndicesV0> blocks =
      lowering::block_indices_for_spans(spans, ir.block_spans);
  for (size_t at = 0; at < ids.size(); ++at) {
    ir.nodes[ids[at]].block_index = blocks[at].block;
    ir.nodes[ids[at]].enclosing_block_index = blocks[at].enclosing_block;
  }
}

/// Whether each node or one of its ancestors is deleted, as `hidden_nodes`
/// tells, a byte each: the splice's checks read it of every node. A node
/// listed after its parent (as lowering and splicing list them) is told
/// from its parent's answer.
std::vector<uint8_t> hidden_node_bytes(const TransformIrV0& ir) {
  std::vector<uint8_t> hidden(ir.nodes.size(), 0);
  for (std::size_t id = 0; id < ir.nodes.size(); ++id) {
    const IrNodeV0& node = ir.nodes[id];
    if (node.parent && *node.parent >= id) {
      const std::vector<bool> walked = hidden_nodes(ir);
      std::ranges::copy(walked, hidden.begin());
      return hidden;
    }
    hidden[id] = node.deleted || (node.parent && hidden[*node.parent] != 0) ? 1 : 0;
  }
  return hidden;
}

/// Puts each rule or at-rule printed from a replacement text that ends in
/// its block's `}` on that text without the white space around it, as a
/// lowering of the printed text reads it: a splice's roots carry the white
/// space up to the next root (`spliced_root_text_span`), which belongs to no
/// statement. Only where blocks are read by braces, and only when every
/// child still lies inside.
void narrow_printed_statements(const TransformIrV0& ir, const std::vector<bool>& hidden,
                               std::string_view printed, std::vector<IrByteSpanV0>& final_spans) {
  if (!reads_blocks_by_braces(ir.language)) return;
  constexpr std::string_view BLANK = " \t\n\f\r";
  for (const IrNodeV0& node : ir.nodes) {
    if (!node.dirty || hidden[node.id] ||
        (node.kind != IrNodeKindV0::Rule && node.kind != IrNodeKindV0::AtRule)) {
      continue;
    }
    IrByteSpanV0& span = final_spans[node.id];
    if (!is_text_range(printed, span.first, span.second)) continue;
    const std::string_view text = printed.substr(span.first, span.second - span.first);
    const std::size_t first = text.find_first_not_of(BLANK);
    if (first == std::string_view::npos) continue;
    const std::size_t last = text.find_last_not_of(BLANK);
    if (text[last] != '}' || (first == 0 && last + 1 == text.size())) continue;
    const IrByteSpanV0 narrowed{span.first + first, span.first + last + 1};
    if (std::ranges::all_of(node_children(ir, node), [&](IrNodeIdV0 child) {
          return hidden[child] || (final_spans[child].first >= narrowed.first &&
                                   final_spans[child].second <= narrowed.second);
        })) {
      span = narrowed;
    }
  }
}

/// The printed text and the rebased IR that printing `ir` gives, found
/// without printing it, when the only edits since it was last materialised
/// are the splices of `spliced` (`IrTransactionV0::spliced`), each of a
/// clean fragment before a rule or at-rule it deleted, in a sheet that read
/// cleanly: the printed text is the source with each fragment's text in its
/// anchor's place, the untouched nodes and blocks move by what the
/// fragments before them added, the copies and their blocks stand where
/// their fragment's text put them, and the blocks of the text are those of
/// the source and of the fragments (the text of a fragment that reads
/// cleanly alone reads so where a statement ending in `}` stood). None,
/// and `ir` as it was, where any of that is not known to hold; printing
/// then finds it all the long way.
std::optional<std::string> materialize_clean_splices(TransformIrV0& ir,
                                                     std::span<const IrSplicedFragmentV0> spliced,
                                                     const IrParsedTextV0* parsed) {
  const std::string_view source = ir.source;
  const uint64_t count = ir.nodes.size();
  if (spliced.empty() || !reads_blocks_by_braces(ir.language) || !ir.source_parses_cleanly ||
      ir.parse_error_count != 0 || !ir.parse_error_spans.empty() ||
      ir.source_len != source.size()) {
    return std::nullopt;
  }
  // The splices: disjoint anchors by start, each deleted and ending in its
  // own block, their copies one run up to the last node.
  const IrNodeIdV0 first_copy = spliced.front().first_copy;
  std::vector<IrByteSpanV0> anchors;
  anchors.reserve(spliced.size());
  std::vector<bool> is_anchor(first_copy);
  IrNodeIdV0 next_copy = first_copy;
  for (const IrSplicedFragmentV0& splice : spliced) {
    if (splice.anchor >= first_copy || splice.first_copy != next_copy ||
        splice.fragment == nullptr || splice.count == 0 ||
        splice.count != splice.fragment->nodes.size() ||
        !is_clean_fragment(*splice.fragment, ir.language)) {
      return std::nullopt;
    }
    next_copy += splice.count;
    const IrNodeV0& anchor = ir.nodes[splice.anchor];
    if (!anchor.deleted || anchor.id != splice.anchor || anchor.start >= anchor.end ||
        anchor.end > source.size() || (!anchors.empty() && anchor.start < anchors.back().second) ||
        !owns_block_on_its_span(ir, anchor)) {
      return std::nullopt;
    }
    anchors.emplace_back(anchor.start, anchor.end);
    is_anchor[splice.anchor] = true;
  }
  if (next_copy != count) return std::nullopt;

  // Where each fragment's text starts in the printed text; an offset of the
  // source outside every anchor moves by what the fragments before it added.
  std::vector<uint64_t> printed_at(spliced.size());
  std::vector<int64_t> shift_after(spliced.size());  // [k]: added by splices 0..k
  int64_t shift = 0;
  for (std::size_t k = 0; k < spliced.size(); ++k) {
    printed_at[k] = static_cast<uint64_t>(static_cast<int64_t>(anchors[k].first) + shift);
    shift += static_cast<int64_t>(spliced[k].fragment->source.size()) -
             static_cast<int64_t>(anchors[k].second - anchors[k].first);
    shift_after[k] = shift;
  }
  AnchorSearch search(anchors);

  // The nodes before the copies: untouched but for the deleted anchors,
  // whose subtrees are hidden; no visible one inside an anchor, and one
  // around an anchor only as its ancestor, owning a block whose body holds
  // the anchor.
  const std::vector<uint8_t> hidden = hidden_node_bytes(ir);
  std::vector<uint32_t> anchors_below(first_copy, 0);
  for (const IrSplicedFragmentV0& splice : spliced) {
    std::optional<IrNodeIdV0> up = ir.nodes[splice.anchor].parent;
    for (uint64_t steps = 0; up; ++steps) {
      if (steps > count || *up >= first_copy) return std::nullopt;
      ++anchors_below[*up];
      up = ir.nodes[*up].parent;
    }
  }
  for (IrNodeIdV0 id = 0; id < first_copy; ++id) {
    const IrNodeV0& node = ir.nodes[id];
    if (node.id != id || (node.deleted && !is_anchor[id])) return std::nullopt;
    if (hidden[id]) continue;
    if (node.dirty || node.deleted || node.start > node.end ||
        !is_text_range(source, node.start, node.end)) {
      return std::nullopt;
    }
    const std::size_t lo = search.first_ending_after(node.start);
    if (node.start == node.end) {
      if (lo < anchors.size() && anchors[lo].first <= node.start) return std::nullopt;
      if (anchors_below[id] != 0) return std::nullopt;
      continue;
    }
    const std::size_t hi = search.first_from(node.end);
    const std::size_t around = hi > lo ? hi - lo : 0;
    if (around != anchors_below[id]) return std::nullopt;
    if (around == 0) continue;
    if (anchors[lo].first <= node.start || anchors[hi - 1].second > node.end ||
        !owns_block_on_its_span(ir, node)) {
      return std::nullopt;
    }
    const IrBlockSpanV0& block = ir.block_spans[*node.block_index];
    if (anchors[lo].first < block.open_end || anchors[hi - 1].second > block.close_start) {
      return std::nullopt;
    }
  }
  // Every list of visible nodes prints its nodes in order, each inside its
  // parent after the one before (twins on one span aside), as untouched
  // text does.
  if (!prints_in_order(ir, ir.roots, 0, source.size())) return std::nullopt;
  // Each anchor's list holds it once, its copies' roots once each, right
  // before it, and no other copy.
  std::vector<uint32_t> splice_of(first_copy, 0);  // an anchor's splice + 1
  std::vector<std::optional<IrNodeIdV0>> lists;
  for (std::size_t k = 0; k < spliced.size(); ++k) {
    splice_of[spliced[k].anchor] = static_cast<uint32_t>(k + 1);
    lists.push_back(ir.nodes[spliced[k].anchor].parent);
  }
  std::ranges::sort(lists);
  lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
  std::vector<uint8_t> listed(count - first_copy, 0);
  std::vector<uint8_t> anchor_listed(spliced.size(), 0);
  for (const std::optional<IrNodeIdV0> parent : lists) {
    const std::span<const IrNodeIdV0> list =
        parent ? node_children(ir, ir.nodes[*parent]) : std::span<const IrNodeIdV0>(ir.roots);
    for (std::size_t at = 0; at < list.size(); ++at) {
      const IrNodeIdV0 id = list[at];
      if (id >= count) return std::nullopt;
      if (id >= first_copy) {
        if (listed[id - first_copy]++ != 0) return std::nullopt;
        continue;
      }
      if (splice_of[id] == 0) continue;
      const std::size_t k = splice_of[id] - 1;
      const std::span<const IrNodeIdV0> roots = spliced[k].fragment->roots;
      if (anchor_listed[k]++ != 0 || at < roots.size()) return std::nullopt;
      for (std::size_t r = 0; r < roots.size(); ++r) {
        if (list[at - roots.size() + r] != spliced[k].first_copy + roots[r]) return std::nullopt;
      }
    }
  }
  for (std::size_t k = 0; k < spliced.size(); ++k) {
    if (anchor_listed[k] == 0) return std::nullopt;
    const IrSplicedFragmentV0& splice = spliced[k];
    std::size_t root = 0;
    const std::span<const IrNodeIdV0> roots = splice.fragment->roots;
    for (std::size_t j = 0; j < splice.count; ++j) {
      const bool is_root = root < roots.size() && roots[root] == j;
      if (is_root) ++root;
      if (listed[splice.first_copy - first_copy + j] != (is_root ? 1 : 0)) return std::nullopt;
    }
  }
  for (IrNodeIdV0 id = 0; id < first_copy; ++id) {
    const IrNodeV0& node = ir.nodes[id];
    if (!hidden[id] && !prints_in_order(ir, node_children(ir, node), node.start, node.end)) {
      return std::nullopt;
    }
  }

  // The copies: each the copy of the node of its fragment at the same
  // place, with the text of that node (a root's reaching to the next root),
  // found where that text puts it when printing looks for it from where its
  // previous sibling ended, on its own span.
  std::vector<IrByteSpanV0> final_spans(count);
  for (std::size_t k = 0; k < spliced.size(); ++k) {
    const IrSplicedFragmentV0& splice = spliced[k];
    const TransformIrV0& fragment = *splice.fragment;
    const IrNodeV0& anchor = ir.nodes[splice.anchor];
    const std::string_view text = fragment.source;
    const std::span<IrByteSpanV0> spans =
        std::span(final_spans).subspan(splice.first_copy, fragment.nodes.size());
    if (!spliced_fragment_spans(fragment, spans)) return std::nullopt;
    std::size_t root = 0;
    for (std::size_t j = 0; j < fragment.nodes.size(); ++j) {
      const IrNodeV0& from = fragment.nodes[j];
      const IrNodeIdV0 id = splice.first_copy + j;
      const IrNodeV0& copy = ir.nodes[id];
      if (copy.id != id || copy.kind != from.kind || !copy.dirty || copy.deleted ||
          copy.start != anchor.start || copy.end != anchor.start ||
          copy.origin >= ir.origins.size() ||
          !std::holds_alternative<SynthesizedTextOriginV0>(ir.origins[copy.origin]) ||
          copy.parent !=
              (from.parent ? std::optional(splice.first_copy + *from.parent) : anchor.parent)) {
        return std::nullopt;
      }
      if (!from.parent && (root == fragment.roots.size() || fragment.roots[root] != j)) {
        return std::nullopt;
      }
      const auto [start, end] =
          from.parent ? spans[j] : spliced_root_text_span(fragment, fragment.roots, root++);
      const std::optional<std::string_view> replacement = node_replacement_text(ir, copy);
      if (!replacement || *replacement != text.substr(start, end - start)) return std::nullopt;
      const std::span<const IrNodeIdV0> children = node_children(ir, copy);
      const std::span<const IrNodeIdV0> originals = node_children(fragment, from);
      if (!std::ranges::equal(children, originals, {}, {},
                              [&](IrNodeIdV0 child) { return splice.first_copy + child; })) {
        return std::nullopt;
      }
    }
    for (std::size_t j = 0; j < fragment.nodes.size(); ++j) {
      IrByteSpanV0& span = final_spans[splice.first_copy + j];
      span = {printed_at[k] + span.first, printed_at[k] + span.second};
    }
  }

  // Hidden nodes lie, empty, where their anchor printed nothing: past its
  // fragment's text.
  AnchorSearch end_search(anchors);
  for (IrNodeIdV0 id = 0; id < first_copy; ++id) {
    if (hidden[id] == 0) {
      final_spans[id] = {search.moved(ir.nodes[id].start, shift_after),
                         end_search.moved(ir.nodes[id].end, shift_after)};
    }
  }
  std::vector<IrNodeIdV0> pending;
  for (std::size_t k = 0; k < spliced.size(); ++k) {
    const uint64_t at = printed_at[k] + spliced[k].fragment->source.size();
    pending.assign(1, spliced[k].anchor);
    for (uint64_t steps = 0; !pending.empty(); ++steps) {
      if (steps > count) return std::nullopt;
      const IrNodeIdV0 id = pending.back();
      pending.pop_back();
      final_spans[id] = {at, at};
      const std::span<const IrNodeIdV0> children = node_children(ir, ir.nodes[id]);
      pending.insert(pending.end(), children.rbegin(), children.rend());
    }
  }

  // The printed text.
  std::string printed;
  printed.reserve(static_cast<std::size_t>(static_cast<int64_t>(source.size()) + shift));
  uint64_t copied = 0;
  for (std::size_t k = 0; k < spliced.size(); ++k) {
    printed.append(source, copied, anchors[k].first - copied);
    printed += spliced[k].fragment->source;
    copied = anchors[k].second;
  }
  printed.append(source, copied);

  // The blocks of the printed text, found as printing finds them.
  lowering::IrTextBlocksV0 text_blocks;
  if (parsed != nullptr && parsed->language == ir.language && parsed->text == printed) {
    text_blocks = {.block_spans = {parsed->block_spans.begin(), parsed->block_spans.end()},
                   .parses_cleanly = parsed->parses_cleanly};
  } else {
    const std::vector<bool> hidden_bits(hidden.begin(), hidden.end());
    const std::vector<lowering::IrKeptTextV0> kept =
        kept_source_text(ir, final_spans, hidden_bits, printed);
    text_blocks = lowering::blocks_of_edited_ir_text(
        ir.language, {ir.block_spans, ir.source_parses_cleanly}, source, printed, kept);
  }
  const std::vector<IrBlockSpanV0>& blocks = text_blocks.block_spans;
  std::vector<CleanSpliceBlocksV0> placements;
  placements.reserve(spliced.size());
  for (std::size_t k = 0; k < spliced.size(); ++k) {
    placements.push_back(
        {.fragment = spliced[k].fragment,
         .printed_at = printed_at[k],
         .anchor_enclosing_block = ir.nodes[spliced[k].anchor].enclosing_block_index});
  }
  std::optional<SplicedBlockMap> block_map = SplicedBlockMap::make(
      ir.block_spans, source.size(), anchors, placements, shift_after, blocks);
  if (!block_map) return std::nullopt;
  std::vector<lowering::IrBlockIndicesV0> indices(count);
  std::vector<IrNodeIdV0> searched;
  for (IrNodeIdV0 id = 0; id < first_copy; ++id) {
    const IrNodeV0& node = ir.nodes[id];
    // An empty span is placed in no block.
    if (hidden[id] != 0 || node.start == node.end) continue;
    if (!block_map->carry(node, indices[id])) searched.push_back(id);
  }
  std::vector<std::size_t> searched_copies;
  for (std::size_t k = 0; k < spliced.size(); ++k) {
    const IrSplicedFragmentV0& splice = spliced[k];
    const std::size_t size = splice.fragment->nodes.size();
    searched_copies.clear();
    block_map->place_copies(k, std::span(final_spans).subspan(splice.first_copy, size),
                            std::span(indices).subspan(splice.first_copy, size), searched_copies);
    for (const std::size_t j : searched_copies) searched.push_back(splice.first_copy + j);
  }
  std::vector<IrByteSpanV0> searched_spans;
  searched_spans.reserve(searched.size());
  for (const IrNodeIdV0 id : searched) searched_spans.push_back(final_spans[id]);
  std::vector<lowering::IrBlockIndicesV0> found(searched.size());
  search_block_indices(searched_spans, blocks, found);
  for (std::size_t at = 0; at < searched.size(); ++at) indices[searched[at]] = found[at];

  // Nothing can fail from here on.
  std::vector<NodeTextOriginV0>& origins = ir.origins;
  origins.resize(count);
  for (std::size_t at = 0; at < count; ++at) {
    IrNodeV0& node = ir.nodes[at];
    std::tie(node.start, node.end) = final_spans[at];
    origins[at] = OriginalTextOriginV0{.start = node.start, .end = node.end};
    node.origin = at;
    node.dirty = false;
    node.deleted = hidden[at] != 0;
    node.replacement_index.reset();
    node.block_index = indices[at].block;
    node.enclosing_block_index = indices[at].enclosing_block;
  }
  ir.replacement_texts.clear();
  ir.producer_labels.clear();
  ir.block_spans = std::move(text_blocks.block_spans);
  ir.source_parses_cleanly = text_blocks.parses_cleanly;
  ir.source = printed;
  ir.source_len = ir.source.size();
  ir.parse_error_count = 0;
  return printed;
}

}  // namespace

IrRenderResultV0<std::string> materialize_transform_ir_printed_source_without_metadata_refresh(
    TransformIrV0& ir, const IrParsedTextV0* parsed, std::span<const IrSplicedFragmentV0> spliced) {
  const uint64_t parse_error_count =
      std::max<uint64_t>(ir.parse_error_count, ir.parse_error_spans.size());
  if (ir.parse_error_count != 0 && ir.parse_error_spans.empty()) {
    return render_error(IrRenderErrorKindV0::UnprojectedParseErrors, {parse_error_count});
  }
  if (auto valid = validate_node_origins(ir); !valid) return tl::make_unexpected(valid.error());
  if (std::optional<std::string> printed = materialize_clean_splices(ir, spliced, parsed)) {
    return std::move(*printed);
  }

  RenderedSpanTableV0 spans(ir.nodes.size());
  IrRenderResultV0<std::string> printed = std::string();
  printed->reserve(ir.source.size());
  if (auto rendered = render_roots_with_spans(ir, *printed, spans); !rendered) {
    return tl::make_unexpected(rendered.error());
  }

  const std::vector<bool> hidden = hidden_nodes(ir);
  std::vector<IrByteSpanV0> final_spans(ir.nodes.size());
  for (const IrNodeV0& node : ir.nodes) {
    if (spans[node.id]) {
      final_spans[node.id] = *spans[node.id];
    } else if (!hidden[node.id]) {
      return render_error(IrRenderErrorKindV0::UnrenderedNode, {node.id});
    }
  }
  narrow_printed_statements(ir, hidden, *printed, final_spans);
  std::optional<std::vector<IrByteSpanV0>> parse_errors =
      carry_parse_errors(ir, final_spans, hidden, *printed);
  if (!parse_errors) {
    return render_error(IrRenderErrorKindV0::UnprojectedParseErrors, {parse_error_count});
  }

  const bool reads_blocks = is_dialect_language(ir.language);
  const bool source_changed = ir.source != *printed;
  // A text the owner parsed already is not parsed again.
  const bool parsed_already = reads_blocks && source_changed && parsed != nullptr &&
                              parsed->language == ir.language && parsed->text == *printed;
  // Indented Sass reads statements by their lines, which the words of a
  // value do not show; it is parsed.
  std::optional<std::vector<IrBlockSpanV0>> shifted_blocks;
  if (source_changed && !parsed_already && ir.source_parses_cleanly &&
      reads_blocks_by_braces(ir.language)) {
    shifted_blocks = blocks_after_value_word_edits(ir, final_spans, hidden, *printed);
  }
  // Shifted blocks leave the nodes' block indices as they are, so they are
  // not searched for again.
  const bool keeps_block_indices =
      shifted_blocks && block_indices_survive_shift(ir, final_spans, *shifted_blocks);
  std::vector<lowering::IrKeptTextV0> kept;
  if (reads_blocks && source_changed && !parsed_already && ir.source_parses_cleanly &&
      !shifted_blocks) {
    kept = kept_source_text(ir, final_spans, hidden, *printed);
  }

  // Nothing can fail from here on: the IR is rebased in place, its origin
  // list too (one per node, in id order), so that a large IR asks for no
  // fresh pages.
  std::vector<NodeTextOriginV0>& origins = ir.origins;
  origins.resize(ir.nodes.size());
  for (std::size_t at = 0; at < ir.nodes.size(); ++at) {
    IrNodeV0& node = ir.nodes[at];
    std::tie(node.start, node.end) = final_spans[node.id];
    origins[at] = OriginalTextOriginV0{.start = node.start, .end = node.end};
    node.origin = at;
    node.dirty = false;
    node.deleted = hidden[node.id];
    node.replacement_index.reset();
  }
  // Every origin is original now: no replacement text or producer label is
  // referred to any more.
  ir.replacement_texts.clear();
  ir.producer_labels.clear();
  // `block_spans` are the blocks of the source, and a printed text equal to
  // it has the same ones, so a pass that changed nothing costs no parse; a
  // clean source's unchanged statements keep theirs.
  if (parsed_already) {
    ir.block_spans.assign(parsed->block_spans.begin(), parsed->block_spans.end());
    ir.source_parses_cleanly = parsed->parses_cleanly;
  } else if (shifted_blocks) {
    ir.block_spans = std::move(*shifted_blocks);
  } else if (reads_blocks && source_changed) {
    lowering::IrTextBlocksV0 blocks = lowering::blocks_of_edited_ir_text(
        ir.language, {std::move(ir.block_spans), ir.source_parses_cleanly}, ir.source, *printed,
        kept);
    ir.block_spans = std::move(blocks.block_spans);
    ir.source_parses_cleanly = blocks.parses_cleanly;
  } else if (source_changed) {
    ir.source_parses_cleanly = false;
  }
  ir.source = *printed;
  ir.source_len = ir.source.size();
  ir.parse_error_count = parse_errors->size();
  ir.parse_error_spans = std::move(*parse_errors);
  if (reads_blocks && !keeps_block_indices) reassign_blocks(ir);
  return printed;
}

IrRenderResultV0<std::string>
materialize_transform_ir_printed_source(TransformIrV0& ir, const IrParsedTextV0* parsed,
                                        std::span<const IrSplicedFragmentV0> spliced) {
  IrRenderResultV0<std::string> printed =
      materialize_transform_ir_printed_source_without_metadata_refresh(ir, parsed, spliced);
  if (!printed) return printed;
  count_transform_ir_event(TransformIrTelemetryCounter::Materializations);
  refresh_transform_ir_metadata(ir);
  return printed;
}

}  // namespace zavel_transform_cst::transform_ir
