// Fuzz target for the structural passes: static @media, @supports and
// @container evaluation and @import inlining. The first byte picks the
// dialect (its low two bits) and the dark-mode flag (bit 2); the rest, any
// bytes, is a style sheet. Its text is also read as a media condition, a
// container condition and an @import statement, and it is inlined against
// records made from its own @import sources. Besides crashes, hangs, stack
// exhaustion and sanitizer reports, a finding is any break of what callers
// rely on:
//   - a pass that fails leaves the IR exactly as it was;
//   - a pass that succeeds leaves a sheet with no more parse errors than it
//     had, and a sheet without the pass's at-keyword unchanged.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz structural-passes-fuzz
//   build-fuzz/fuzz/structural-passes-fuzz build-fuzz/fuzz/structural-passes-corpus \
//     fuzz/seeds/structural_passes -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
#include "invariants.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/domains/import_inline.hpp"
#include "zavel-transform-passes/src/domains/static_eval.hpp"
#include "zavel-transform-passes/src/helpers/ascii.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace static_eval = zavel_transform_passes::domains::static_eval;
namespace import_inline = zavel_transform_passes::domains::import_inline;
using zavel_syntax::StyleDialect;
using zavel_transform_cst::transform_ir::TransformIrV0;

constexpr const char* TARGET = "structural-passes-fuzz";
constexpr std::array<StyleDialect, 4> DIALECTS = {StyleDialect::Css, StyleDialect::Scss,
                                                  StyleDialect::Sass, StyleDialect::Less};

TransformIrV0 lower(std::string_view sheet, StyleDialect dialect) {
  return zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(sheet, dialect,
                                                                                     "fuzz");
}

// Runs `pass` on a copy of `ir` and checks what a pass promises.
template <class Pass>
void check_pass(const TransformIrV0& ir, StyleDialect dialect, std::string_view at_keyword,
                Pass pass) {
  TransformIrV0 edited = ir;
  const auto count = pass(edited);
  if (!count) {
    if (edited != ir) zavel_fuzz::fail(TARGET, "a refused pass changed the IR");
    return;
  }
  if (!zavel_syntax::keyword::CssKeywordText(ir.source).contains(at_keyword) &&
      edited.source != ir.source) {
    zavel_fuzz::fail(TARGET, "a pass changed a sheet without its at-rule");
  }
  if (lower(edited.source, dialect).parse_error_count > ir.parse_error_count) {
    zavel_fuzz::fail(TARGET, "a pass left more parse errors than it found");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const StyleDialect dialect = DIALECTS[data[0] & 3];
  const bool drop_dark_mode = (data[0] & 4) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::string condition = zavel_transform_passes::helpers::ascii::normalize_ascii_whitespace(text);
  for (char& byte : condition) byte = zavel_syntax::keyword::fold_ascii(byte);
  (void)static_eval::evaluate_static_media_condition(condition, drop_dark_mode);
  (void)static_eval::evaluate_static_container_condition(
      static_eval::strip_static_container_name(text));
  (void)static_eval::normalize_simple_media_range_features(text);
  const auto rule = import_inline::parse_css_import_rule(text);
  if (rule) (void)import_inline::normalize_css_passthrough_import_rule(*rule);

  const TransformIrV0 ir = lower(text, dialect);
  check_pass(ir, dialect, "@media", [&](TransformIrV0& edited) {
    return static_eval::evaluate_static_media_rules_with_ir_transaction_on_ir(edited, dialect,
                                                                              drop_dark_mode);
  });
  check_pass(ir, dialect, "@supports", [&](TransformIrV0& edited) {
    return static_eval::evaluate_static_supports_rules_with_ir_transaction_on_ir(edited, dialect,
                                                                                 std::nullopt);
  });
  check_pass(ir, dialect, "@container", [&](TransformIrV0& edited) {
    return static_eval::evaluate_static_container_rules_with_ir_transaction_on_ir(edited, dialect);
  });
  (void)static_eval::collect_static_supports_proof_candidates_from_ir(ir, std::nullopt);
  (void)static_eval::collect_static_supports_proof_candidates_with_lexer(text, dialect,
                                                                         std::nullopt);

  // Every source the sheet imports gets a record: a small rule, or for the
  // token variant the sheet before the statement, which may be anything.
  std::vector<import_inline::TransformImportInlineV0> records;
  std::vector<import_inline::TransformImportInlineV0> pieces;
  for (std::size_t at = text.find("@import"); at != std::string_view::npos;
       at = text.find("@import", at + 1)) {
    const auto statement =
        import_inline::parse_css_import_rule(text.substr(at, text.find(';', at) - at));
    if (!statement) continue;
    records.push_back({statement->source, ".r{}"});
    pieces.push_back({statement->source, std::string(text.substr(0, at))});
  }
  std::vector<import_inline::TransformLessInlineLiteralPlaceholderV0> placeholders;
  const auto lexed =
      import_inline::inline_css_imports_with_lexer_mode(text, dialect, pieces, &placeholders);
  (void)import_inline::restore_less_inline_literal_placeholders(lexed.text, placeholders);
  check_pass(ir, dialect, "@import", [&](TransformIrV0& edited) {
    return import_inline::inline_css_imports_with_ir_transaction_on_ir(edited, dialect, records);
  });
  return 0;
}
