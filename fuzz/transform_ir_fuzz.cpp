// Fuzz target for transform IR edits, commits and printed-source
// materialisation. The first input byte picks the dialect (byte modulo 4:
// Css, Scss, Sass, Less); the source runs from there to the first NUL byte
// (or the end); what follows is a list of edits, each an operation byte, a
// node byte (modulo the node count), a length byte and that many bytes of
// text (fewer at the end of the input). The operation, modulo 4:
//   0  replaces the node's text with the given text;
//   1  deletes the node;
//   2  replaces the node's text with its own source text with the given text
//      inserted at (length modulo its size + 1), so its children can still
//      be found;
//   3  splices the roots of the given text, lowered in the same dialect,
//      before the node.
// All edits go into one transaction, which is committed and then
// materialised. The splices alone, by their nodes' starts and apart, are
// also committed in place (`commit_clean_splices_in_place`, handed the
// printed text lowered whole) and through a transaction that deletes their
// nodes. Besides crashes and sanitizer reports, a finding is any break of:
//   - a refused commit or a refused materialisation leaves the IR as it was;
//   - materialising with the transaction's splices handed in gives the same
//     text and IR as without;
//   - a splice commit in place leaves the IR and the telemetry as that
//     transaction, its commit and materialisation do, and a refused one
//     leaves the IR as it was;
//   - after materialisation the printed text is the IR's source, no node is
//     dirty, and, when the source and every text the edits brought in are
//     well-formed UTF-8, every visible node's rendering is its span of that
//     source.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz transform-ir-fuzz
//   build-fuzz/fuzz/transform-ir-fuzz build-fuzz/fuzz/transform-ir-corpus \
//     fuzz/seeds/transform_ir -max_len=4096 -timeout=10 -max_total_time=600 \
//     -artifact_prefix=build-fuzz/fuzz/
#include "invariants.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-cst/src/transform_ir/materialize.hpp"
#include "zavel-transform-cst/src/transform_ir/render.hpp"
#include "zavel-transform-cst/src/transform_ir/sealed_metadata_refresh.hpp"
#include "zavel-transform-cst/src/transform_ir/splice_commit.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace ir = zavel_transform_cst::transform_ir;
using zavel_syntax::StyleDialect;

constexpr const char* TARGET = "transform-ir-fuzz";

bool is_well_formed(std::string_view text) {
  return !zavel_syntax::utf8::find_ill_formed(text).has_value();
}

/// Reads the edits from `input` and applies them to `transaction`; refused
/// edits are skipped, as a transform would drop them. Returns whether every
/// text the edits brought in is well-formed UTF-8.
bool apply_edits(ir::IrTransactionV0& transaction, std::string_view input, StyleDialect dialect,
                 std::deque<ir::TransformIrV0>& fragments) {
  bool well_formed = true;
  while (input.size() >= 3) {
    const auto operation = static_cast<uint8_t>(input[0]);
    const auto node_byte = static_cast<uint8_t>(input[1]);
    const auto length = static_cast<uint8_t>(input[2]);
    const std::string_view text = input.substr(3, length);
    input.remove_prefix(std::min<size_t>(input.size(), 3 + length));
    const ir::TransformIrV0& working = transaction.working();
    if (working.nodes.empty()) break;
    const ir::IrNodeIdV0 id = node_byte % working.nodes.size();
    switch (operation % 4) {
    case 0:
      well_formed = well_formed && is_well_formed(text);
      (void)transaction.mark_node_synthesized(id, std::string(text), false);
      break;
    case 1:
      (void)transaction.delete_node(id);
      break;
    case 2: {
      const ir::IrNodeV0& node = working.nodes[id];
      if (!ir::is_text_range(working.source, node.start, node.end)) break;
      std::string edited = working.source.substr(node.start, node.end - node.start);
      edited.insert(length % (edited.size() + 1), text);
      well_formed = well_formed && is_well_formed(edited);
      (void)transaction.mark_node_synthesized(id, std::move(edited), false);
      break;
    }
    case 3:
      well_formed = well_formed && is_well_formed(text);
      fragments.push_back(ir::lowering::lower_transform_ir_from_source(text, dialect, "splice"));
      (void)transaction.insert_ir_roots_before(id, fragments.back());
      break;
    }
  }
  return well_formed;
}

/// Prints which node broke an invariant of the rebased IR, then stops.
[[noreturn]] void fail_at(const ir::IrNodeV0& node, const char* what) {
  std::fprintf(
      stderr, "%s: node %llu (%llu..%llu)\n", TARGET, static_cast<unsigned long long>(node.id),
      static_cast<unsigned long long>(node.start), static_cast<unsigned long long>(node.end));
  zavel_fuzz::fail(TARGET, what);
}

/// `checks_spans`: whether every text that went into `printed` was
/// well-formed UTF-8. Where one was not, joining pieces can fuse a stray lead
/// byte with stray continuation bytes, so a span's ends may stop being
/// character boundaries; that is the input's doing, not the printer's.
void check_rebased(const ir::TransformIrV0& rebased, std::string_view printed, bool checks_spans) {
  if (rebased.source != printed || rebased.source_len != printed.size()) {
    zavel_fuzz::fail(TARGET, "the printed text is not the rebased IR's source");
  }
  for (const ir::IrNodeV0& node : rebased.nodes) {
    if (node.dirty) fail_at(node, "a node is still dirty after materialisation");
    if (node.deleted || !checks_spans) continue;
    if (!ir::is_text_range(rebased.source, node.start, node.end)) {
      fail_at(node, "a visible node's span is no range of the printed text");
    }
    const ir::IrRenderResultV0<std::string> rendered = ir::render_node_css(rebased, node.id);
    if (!rendered || *rendered != printed.substr(node.start, node.end - node.start)) {
      fail_at(node, "a visible node does not render to its span");
    }
  }
}

/// The splices of `input` (edits of operation 3) on `lowered`, by their
/// nodes' starts and apart, committed in place and through a transaction
/// deleting their nodes, compared.
void check_splice_commit(const ir::TransformIrV0& lowered, std::string_view input,
                         StyleDialect dialect) {
  if (lowered.nodes.empty()) return;
  std::deque<ir::TransformIrV0> fragments;
  std::vector<ir::IrRootSpliceV0> splices;
  while (input.size() >= 3) {
    const auto operation = static_cast<uint8_t>(input[0]);
    const ir::IrNodeIdV0 id = static_cast<uint8_t>(input[1]) % lowered.nodes.size();
    const std::string_view text = input.substr(3, static_cast<uint8_t>(input[2]));
    input.remove_prefix(std::min<size_t>(input.size(), 3 + static_cast<uint8_t>(input[2])));
    if (operation % 4 != 3) continue;
    fragments.push_back(ir::lowering::lower_transform_ir_from_source(text, dialect, "splice"));
    splices.push_back({id, &fragments.back()});
  }
  const auto start_of = [&](const ir::IrRootSpliceV0& splice) {
    return lowered.nodes[splice.anchor].start;
  };
  std::ranges::stable_sort(splices, {}, start_of);
  std::string whole;
  uint64_t copied = 0;
  std::erase_if(splices, [&](const ir::IrRootSpliceV0& splice) {
    const ir::IrNodeV0& anchor = lowered.nodes[splice.anchor];
    if (anchor.start < copied || anchor.start >= anchor.end ||
        !ir::is_text_range(lowered.source, anchor.start, anchor.end)) {
      return true;
    }
    whole.append(lowered.source, copied, anchor.start - copied);
    whole += splice.fragment->source;
    copied = anchor.end;
    return false;
  });
  if (splices.empty()) return;
  whole.append(lowered.source, copied);
  const ir::TransformIrV0 printed =
      ir::lowering::lower_transform_ir_from_source(whole, dialect, "whole");
  const ir::IrParsedTextV0 parsed{.language = printed.language,
                                  .text = printed.source,
                                  .block_spans = printed.block_spans,
                                  .parses_cleanly = printed.source_parses_cleanly};
  ir::reset_transform_ir_metadata_telemetry();
  ir::TransformIrV0 in_place = lowered;
  if (!ir::commit_clean_splices_in_place(in_place, splices, &parsed)) {
    if (in_place != lowered) zavel_fuzz::fail(TARGET, "a refused splice commit changed the IR");
    return;
  }
  const ir::TransformIrMetadataTelemetryV0 in_place_telemetry =
      ir::transform_ir_metadata_telemetry_snapshot();
  ir::reset_transform_ir_metadata_telemetry();
  ir::TransformIrV0 through = lowered;
  ir::IrTransactionV0 transaction(through, "edit", 0, UINT64_MAX);
  bool applied = static_cast<bool>(transaction.insert_ir_roots_before_each(splices));
  for (const ir::IrRootSpliceV0& splice : splices) {
    applied = applied && transaction.delete_node(splice.anchor);
  }
  applied = applied && std::move(transaction).commit() &&
            ir::materialize_transform_ir_printed_source(through, &parsed, transaction.spliced());
  if (!applied) zavel_fuzz::fail(TARGET, "a splice committed in place fails the transaction");
  if (in_place != through || in_place_telemetry != ir::transform_ir_metadata_telemetry_snapshot()) {
    zavel_fuzz::fail(TARGET, "a splice committed in place differs from the transaction's");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto dialect = static_cast<StyleDialect>(static_cast<uint8_t>(input[0]) % 4);
  const std::string_view rest = input.substr(1);
  const size_t separator = std::min(rest.find('\0'), rest.size());
  const std::string_view source = rest.substr(0, separator);
  const std::string_view edits = rest.substr(std::min(rest.size(), separator + 1));

  ir::TransformIrV0 transform_ir =
      ir::lowering::lower_transform_ir_from_source(source, dialect, "fuzz");
  const ir::TransformIrV0 lowered = transform_ir;
  check_splice_commit(lowered, edits, dialect);
  ir::IrTransactionV0 transaction(transform_ir, "edit", 0, UINT64_MAX);
  std::deque<ir::TransformIrV0> fragments;  // the splices' records point into them
  const bool edits_well_formed = apply_edits(transaction, edits, dialect, fragments);
  if (!std::move(transaction).commit()) {
    if (transform_ir != lowered) zavel_fuzz::fail(TARGET, "a refused commit changed the IR");
    return 0;
  }
  const ir::TransformIrV0 committed = transform_ir;
  const ir::IrRenderResultV0<std::string> printed =
      ir::materialize_transform_ir_printed_source(transform_ir);
  ir::TransformIrV0 carried = committed;
  const ir::IrRenderResultV0<std::string> carried_printed =
      ir::materialize_transform_ir_printed_source(carried, nullptr, transaction.spliced());
  if (carried_printed != printed || carried != transform_ir) {
    zavel_fuzz::fail(TARGET, "the carried splices print otherwise than printing finds");
  }
  if (!printed) {
    if (transform_ir != committed) {
      zavel_fuzz::fail(TARGET, "a refused materialisation changed the IR");
    }
    return 0;
  }
  check_rebased(transform_ir, *printed, is_well_formed(source) && edits_well_formed);
  return 0;
}
