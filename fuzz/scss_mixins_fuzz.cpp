// Fuzz target for loop unrolling and mixin rendering of one SCSS or
// indented-syntax stylesheet: the loop edits, the mixin edits (every include
// rendered, declarations removed) and the `@if` decisions of the text as a
// mixin body. The first byte picks the dialect; the rest is the text.
// Besides crashes, hangs and sanitizer reports, a finding is any break of
// what callers rely on:
//   - every edit lies inside the text, and the loop and mixin edits apply;
//   - an unrolled loop holds no "$" and no SCSS control word;
//   - a text without "@if" comes back from the chain decisions unchanged.
//
// Build and run:
//   make fuzz-configure && ninja -C build-fuzz scss-mixins-fuzz
//   build-fuzz/fuzz/scss-mixins-fuzz build-fuzz/fuzz/scss-mixins-corpus \
//     fuzz/seeds/scss_mixins -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
#include "invariants.hpp"

#include "zavel-scss-eval/tests/scss_stylesheet_fixture.hpp"

#include "zavel-scss-eval/src/scss/scss_mixin_control_flow.hpp"
#include "zavel-syntax/src/keyword.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

namespace stylesheet = zavel_scss_eval::static_stylesheet;
using zavel_syntax::StyleDialect;

constexpr const char* TARGET = "scss-mixins-fuzz";

void check_edits(std::string_view text,
                 const std::vector<stylesheet::edits::StaticStylesheetEvaluationEdit>& edits) {
  for (const auto& edit : edits) {
    if (edit.start > edit.end || edit.end > text.size()) {
      zavel_fuzz::fail(TARGET, "an edit lies outside the text");
    }
  }
  if (!stylesheet::edits::apply_static_stylesheet_evaluation_edits(text, edits)) {
    zavel_fuzz::fail(TARGET, "the edits of one step do not apply together");
  }
}

void check_chains(std::string_view text, StyleDialect dialect) {
  const auto decided = stylesheet::scss_mixin_control_flow::render_static_scss_mixin_control_flow_body(
      text, dialect, {{"a", "1"}});
  if (!zavel_syntax::keyword::CssKeywordText(text).contains("@if") &&
      (!decided || decided->text != text)) {
    zavel_fuzz::fail(TARGET, "a text without @if changed");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const StyleDialect dialect = data[0] % 2 == 0 ? StyleDialect::Scss : StyleDialect::Sass;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  check_chains(text, dialect);
  const zavel_scss_eval::testing::ScssStylesheet sheet(text, dialect);
  if (!sheet.valid) return 0;
  const auto loops = sheet.loop_edits();
  check_edits(sheet.source, loops.edits);
  for (const auto& edit : loops.edits) {
    if (!stylesheet::scss_loop_control_flow::static_scss_loop_replacement_is_static_css_subset(
            edit.replacement)) {
      zavel_fuzz::fail(TARGET, "an unrolled loop is not plain CSS");
    }
  }
  if (const auto mixins = sheet.mixin_edits()) check_edits(sheet.source, mixins->edits);
  return 0;
}
