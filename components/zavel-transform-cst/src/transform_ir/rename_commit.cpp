#include "zavel-transform-cst/src/transform_ir/rename_commit.hpp"

#include "base/src/saturating.hpp"
#include "zavel-syntax/src/ident.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-cst/src/transform_ir/materialize.hpp"
#include "zavel-transform-cst/src/transform_ir/sealed_metadata_refresh.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace zavel_transform_cst::transform_ir {
namespace {

// Where offsets of the source go once the renames are written: each moves
// by what the renames ending at or before it gained; one inside a renamed
// name has no place. Offsets are asked mostly ascending and near the one
// before, so the search steps on from a hint.
class RenameShift {
public:
  explicit RenameShift(std::span<const IrClassNameRenameV0> renames) : renames_(renames) {
    gained_.reserve(renames.size() + 1);
    gained_.push_back(0);
    for (const IrClassNameRenameV0& rename : renames) {
      gained_.push_back(gained_.back() + static_cast<int64_t>(rename.text.size()) -
                        static_cast<int64_t>(rename.end - rename.start));
    }
  }

  // The first rename ending after `offset`, searched from `from`, which
  // must end at or before it (0 always does).
  std::size_t first_ending_after(std::size_t from, uint64_t offset) const {
    for (const std::size_t near = std::min(renames_.size(), from + 4); from < near; ++from) {
      if (renames_[from].end > offset) return from;
    }
    return static_cast<std::size_t>(
        std::partition_point(renames_.begin() + static_cast<std::ptrdiff_t>(from), renames_.end(),
                             [offset](const IrClassNameRenameV0& r) { return r.end <= offset; }) -
        renames_.begin());
  }

  // `offset` moved, `k` being `first_ending_after(…, offset)`; none inside
  // a name.
  std::optional<uint64_t> moved(std::size_t k, uint64_t offset) const {
    if (k < renames_.size() && renames_[k].start < offset) return std::nullopt;
    return static_cast<uint64_t>(static_cast<int64_t>(offset) + gained_[k]);
  }

  // What all the renames gained.
  int64_t gained_by_all() const { return gained_.back(); }

private:
  std::span<const IrClassNameRenameV0> renames_;
  std::vector<int64_t> gained_;  // [k]: by the renames before k
};

// Whether each rename is one the commit takes by itself, in order.
bool renames_are_in_place(std::string_view source, std::span<const IrClassNameRenameV0> renames) {
  uint64_t previous_end = 0;
  for (const IrClassNameRenameV0& rename : renames) {
    if (rename.start < previous_end || !is_in_place_class_name_rename(source, rename)) return false;
    previous_end = rename.end;
  }
  return true;
}

bool is_ascii_name_byte(char c) {
  return c == '-' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9');
}

// A byte that goes on with a name, or starts an escape that would: the
// tokenizer reads U+0000 as a name code point too.
bool continues_name(char c) {
  return is_ascii_name_byte(c) || c == '\\' || c == '\0' || static_cast<unsigned char>(c) >= 0x80;
}

// Whether `text` is an identifier of ASCII name bytes alone, which no
// number reading takes ("-1a").
bool is_ascii_name(std::string_view text) {
  return zavel_syntax::ident::is_safe_css_identifier(text) &&
         std::ranges::all_of(text, is_ascii_name_byte);
}

// Whether `text` reads as one identifier token: a name from its first
// byte to its last, in well-formed UTF-8, that no number reading takes
// ("-1a").
bool reads_as_one_name(std::string_view text) {
  if (zavel_syntax::ident::class_selector_name_end(text, 0) != text.size()) return false;
  if (text[0] == '-' && (text.size() == 1 || (text[1] >= '0' && text[1] <= '9'))) return false;
  return !zavel_syntax::utf8::find_ill_formed(text);
}

// Whether the name `text`, written before `next`, would take some of it
// in: only one ending in an escape can, as the name it replaces took in
// nothing of it.
bool takes_in_next(std::string_view text, std::string_view next) {
  if (text.find('\\') == std::string_view::npos) return false;
  std::string joined(text);
  joined += next.substr(0, 2);  // a hex escape takes at most a CR LF after it
  return zavel_syntax::ident::class_selector_name_end(joined, 0) != text.size();
}

}  // namespace

bool is_in_place_class_name_rename(std::string_view source, const IrClassNameRenameV0& rename) {
  const auto [start, end] = std::pair(rename.start, rename.end);
  if (start == 0 || start >= end || end > source.size() || source[start - 1] != '.') return false;
  const std::string_view old_text = source.substr(start, end - start);
  // Most names are plain ASCII, which reads as a name wherever it stands.
  if (is_ascii_name(old_text) && is_ascii_name(rename.text)) {
    return end == source.size() || !continues_name(source[end]);
  }
  return zavel_syntax::ident::class_selector_name_end(source, start) == end &&
         reads_as_one_name(old_text) && reads_as_one_name(rename.text) &&
         !takes_in_next(rename.text, source.substr(end));
}

bool commit_class_name_renames_in_place(TransformIrV0& ir,
                                        std::span<const IrClassNameRenameV0> renames) {
  const std::string_view source = ir.source;
  const std::size_t count = ir.nodes.size();
  if (renames.empty() || !ir.source_parses_cleanly || ir.parse_error_count != 0 ||
      !ir.parse_error_spans.empty() || !reads_blocks_by_braces(ir.language) ||
      ir.origins.size() != count || !ir.replacement_texts.empty() || !ir.producer_labels.empty() ||
      !renames_are_in_place(source, renames)) {
    return false;
  }
  const RenameShift shift(renames);

  // Every node's new span, found before any is written, so that a refusal
  // leaves the IR as it was.
  std::vector<IrByteSpanV0> spans(count);
  std::size_t from = 0;
  uint64_t previous_start = 0;
  uint64_t visible = 0;
  for (std::size_t id = 0; id < count; ++id) {
    const IrNodeV0& node = ir.nodes[id];
    const auto* origin = std::get_if<OriginalTextOriginV0>(&ir.origins[id]);
    if (node.id != id || node.dirty || node.replacement_index || node.origin != id ||
        origin == nullptr || origin->start != node.start || origin->end != node.end ||
        node.start > node.end || node.end > source.size()) {
      return false;
    }
    if (node.start < previous_start) from = 0;
    previous_start = node.start;
    from = shift.first_ending_after(from, node.start);
    const std::optional<uint64_t> start = shift.moved(from, node.start);
    const std::optional<uint64_t> end =
        shift.moved(shift.first_ending_after(from, node.end), node.end);
    if (!start || !end) return false;
    spans[id] = {*start, *end};
    visible += node.deleted ? 0 : 1;
  }
  std::vector<IrBlockSpanV0> blocks;
  blocks.reserve(ir.block_spans.size());
  from = 0;
  previous_start = 0;
  for (const IrBlockSpanV0& block : ir.block_spans) {
    if (block.start < previous_start) from = 0;
    previous_start = block.start;
    from = shift.first_ending_after(from, block.start);
    IrBlockSpanV0 moved;
    for (const auto& [old_offset, new_offset] :
         {std::pair(block.start, &moved.start), std::pair(block.open_start, &moved.open_start),
          std::pair(block.open_end, &moved.open_end),
          std::pair(block.close_start, &moved.close_start),
          std::pair(block.close_end, &moved.close_end)}) {
      const std::optional<uint64_t> offset =
          shift.moved(shift.first_ending_after(from, old_offset), old_offset);
      if (!offset) return false;
      *new_offset = *offset;
    }
    blocks.push_back(moved);
  }

  // Nothing can fail from here on.
  std::string renamed;
  renamed.reserve(
      static_cast<std::size_t>(static_cast<int64_t>(source.size()) + shift.gained_by_all()));
  uint64_t copied = 0;
  for (const IrClassNameRenameV0& rename : renames) {
    renamed.append(source, copied, rename.start - copied);
    renamed += rename.text;
    copied = rename.end;
  }
  renamed.append(source, copied);
  for (std::size_t id = 0; id < count; ++id) {
    std::tie(ir.nodes[id].start, ir.nodes[id].end) = spans[id];
    ir.origins[id] = OriginalTextOriginV0{.start = spans[id].first, .end = spans[id].second};
  }
  ir.block_spans = std::move(blocks);
  ir.source = std::move(renamed);
  ir.source_len = ir.source.size();
  ir.revision = base::saturating_increment(ir.revision);
  ir.original_node_count = visible;
  ir.synthesized_node_count = 0;
  count_committed_and_materialised(renames.size());
  return true;
}

}  // namespace zavel_transform_cst::transform_ir
