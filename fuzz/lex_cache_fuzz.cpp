// Fuzz target for the lex cache splice, the span coordinate map and the IR
// transaction helpers. The
// first byte, modulo 4, picks the dialect; the second, modulo 4, the number
// of edits (one to four), each read from the next three bytes (where, how
// many bytes to delete, what to insert); the rest is the text. The edits are
// applied in two rounds, so that the map sees two passes. A finding is:
//   - a splice that stores a token list other than the full lex of the new
//     text (storing nothing is always allowed);
//   - a map whose segments are not ordered, disjoint and non-empty, or whose
//     segment bytes differ from the initial bytes they claim to copy;
//   - a span helper that, given the edits as replacements of the lowered
//     text, refuses but changes the IR (only a refused printing after the
//     commit may leave it committed), or succeeds with a live node whose
//     span is no range of the printed text.
//
// Build and run: as lex_fuzz.cpp, with the target lex-cache-fuzz.
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/helpers/ir_transaction.hpp"
#include "zavel-transform-passes/src/runtime/coordinate_map.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"
#include "zavel-transform-passes/src/runtime/provenance.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zavel_transform_passes::runtime;
using zavel_syntax::StyleDialect;

// Bytes that move the lexer between states: quotes, comments, braces,
// interpolation, escapes, line breaks and indentation.
constexpr std::string_view INSERTED_BYTES = "\"'/*{}#@()\\\n ;:-.1ae%~`,";

[[noreturn]] void fail(const char* what, std::string_view old_text, std::string_view new_text) {
  std::fprintf(stderr, "lex-cache-fuzz: %s\n", what);
  for (std::string_view text : {old_text, new_text}) {
    for (char c : text) std::fprintf(stderr, "\\x%02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n");
  }
  std::abort();
}

struct Edit {
  uint8_t where = 0;
  uint8_t remove = 0;
  uint8_t insert = 0;
};

// Where an edit lands in `text`, how much it removes and what it inserts.
struct PlacedEdit {
  std::size_t at = 0;
  std::size_t removed = 0;
  std::string inserted;
};

PlacedEdit place_edit(std::string_view text, const Edit& edit) {
  PlacedEdit placed;
  placed.at = text.empty() ? 0 : edit.where % (text.size() + 1);
  placed.removed = std::min<std::size_t>(edit.remove % 4, text.size() - placed.at);
  for (uint8_t i = 0; i < edit.insert % 4; ++i) {
    placed.inserted.push_back(INSERTED_BYTES[(edit.insert / 4 + i * 7) % INSERTED_BYTES.size()]);
  }
  return placed;
}

std::string apply_edit(std::string_view text, const Edit& edit) {
  const PlacedEdit placed = place_edit(text, edit);
  return std::string(text.substr(0, placed.at)) + placed.inserted +
         std::string(text.substr(placed.at + placed.removed));
}

void check_ir_helpers(std::string_view text, StyleDialect dialect, const std::vector<Edit>& edits) {
  namespace ir_transaction = zavel_transform_passes::helpers::ir_transaction;
  auto ir = zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      text, dialect, "fuzz");
  std::vector<ir_transaction::TransformIrSourceReplacementV0> replacements;
  for (const Edit& edit : edits) {
    PlacedEdit placed = place_edit(text, edit);
    replacements.push_back({std::move(placed.inserted), placed.at, placed.at + placed.removed,
                            static_cast<uint8_t>(edit.where % 5)});
  }
  const auto before = ir;
  const auto result = ir_transaction::replace_ir_node_spans_in_ir(ir, "fuzz", replacements);
  if (!result) {
    if (!std::holds_alternative<ir_transaction::MaterializationFailure>(result.error().shape) &&
        ir != before) {
      fail("a refused request changed the IR", text, ir.source);
    }
    return;
  }
  for (const auto& node : ir.nodes) {
    if (!node.deleted && !zavel_transform_cst::transform_ir::is_text_range(ir.source, node.start, node.end)) {
      fail("a live node lies outside the printed text", text, ir.source);
    }
  }
}

void check_map(const coordinate_map::TransformSpanCoordinateMapV0& map, std::string_view initial,
               std::string_view current) {
  uint64_t previous_end = 0;
  for (const auto& segment : map.segments) {
    if (segment.current_start >= segment.current_end || segment.current_start < previous_end ||
        segment.current_end > current.size()) {
      fail("map segments out of order", initial, current);
    }
    const uint64_t length = segment.current_end - segment.current_start;
    if (segment.initial_start + length > initial.size() ||
        current.substr(segment.current_start, length) !=
            initial.substr(segment.initial_start, length)) {
      fail("map segment claims changed bytes", initial, current);
    }
    previous_end = segment.current_end;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto dialect = static_cast<StyleDialect>(data[0] % 4);
  const std::size_t edit_count = data[1] % 4 + 1;
  if (size < 2 + 3 * edit_count) return 0;
  std::vector<Edit> edits;
  for (std::size_t i = 0; i < edit_count; ++i) {
    edits.push_back({data[2 + 3 * i], data[3 + 3 * i], data[4 + 3 * i]});
  }
  const std::string initial(reinterpret_cast<const char*>(data + 2 + 3 * edit_count),
                            size - 2 - 3 * edit_count);
  // An empty text has no segment to map.
  coordinate_map::TransformSpanCoordinateMapV0 map;
  if (!initial.empty()) map.segments.push_back({0, initial.size(), 0});
  lex_cache::with_transform_lex_cache([&] {
    std::string current = initial;
    for (std::size_t round = 0; round < 2; ++round) {
      std::string next = current;
      for (std::size_t i = round; i < edits.size(); i += 2) next = apply_edit(next, edits[i]);
      const auto spans = provenance::derive_transform_mutation_spans(current, next);
      lex_cache::splice_active_lex_cache(dialect, current, next, spans);
      if (const auto cached = lex_cache::cached_lex_tokens(next, dialect)) {
        if (*cached != lex_cache::materialize_lex_tokens(next, dialect)) {
          fail("spliced tokens differ from a full lex", current, next);
        }
      }
      map.apply_mutation_spans(spans);
      check_map(map, initial, next);
      current = std::move(next);
    }
  });
  check_ir_helpers(initial, dialect, edits);
  return 0;
}
