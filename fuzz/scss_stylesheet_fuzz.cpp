// Fuzz target for the static stylesheet evaluator's shared pieces on any
// text: the value reducer with its value kinds and list model, the scope
// tree, the variable reference and declaration collectors, the safety
// predicates and the edits. The first byte picks the dialect (SCSS, the
// indented syntax or Less) and seeds a few edits; the rest is the text.
// Besides crashes, hangs and sanitizer reports, a finding is any break of
// what callers rely on:
//   - a reduced value is trimmed;
//   - scopes nest: a parent comes before its children and holds their range,
//     and the root covers the text;
//   - every reference is the text of its range, inside the text;
//   - declarations are sorted by start and their statements lie in the text;
//   - applied edits change the length by what they insert and remove.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz scss-stylesheet-fuzz
//   build-fuzz/fuzz/scss-stylesheet-fuzz build-fuzz/fuzz/scss-stylesheet-corpus \
//     fuzz/seeds/scss_stylesheet -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
#include "invariants.hpp"

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"
#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scopes.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variable_references.hpp"
#include "zavel-scss-eval/src/value_eval.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace stylesheet = zavel_scss_eval::static_stylesheet;
namespace value_eval = zavel_scss_eval::value_eval;
using zavel_syntax::StyleDialect;

constexpr const char* TARGET = "scss-stylesheet-fuzz";

// Keeps every escaped string, so the Less removal test takes both paths.
class KeepEscapedStrings final : public stylesheet::safety::LessDynamicValues {
public:
  std::optional<std::string>
  preserve_static_less_dynamic_escaped_string_value(std::string_view value) const override {
    if (!value.starts_with("~\"")) return std::nullopt;
    return std::string(value);
  }
};

void check_values(std::string_view text) {
  const std::string reduced = value_eval::reduce_static_scss_value(std::string(text));
  if (zavel_value_lattice::trim_white_space(reduced) != reduced) {
    zavel_fuzz::fail(TARGET, "a reduced value is not trimmed");
  }
  (void)value_eval::static_scss_value_type(text);
  if (const auto list = value_eval::parse_static_scss_list_value(text)) {
    (void)value_eval::static_scss_render_list_value(*list);
  }
  (void)value_eval::static_scss_list_append_item_text(text);
  (void)stylesheet::safety::static_stylesheet_scss_declaration_value_is_removal_safe(text);
  (void)stylesheet::safety::static_stylesheet_less_declaration_value_is_removal_safe(
      text, KeepEscapedStrings());
}

std::optional<std::vector<stylesheet::scopes::StaticStylesheetScope>>
check_scopes(std::string_view text, StyleDialect dialect) {
  auto scopes = stylesheet::scopes::collect_static_stylesheet_scopes(text, dialect);
  if (!scopes) return std::nullopt;
  if (scopes->empty() || (*scopes)[0].parent || (*scopes)[0].start != 0 ||
      (*scopes)[0].end != text.size()) {
    zavel_fuzz::fail(TARGET, "the root scope does not cover the text");
  }
  for (std::size_t index = 1; index < scopes->size(); ++index) {
    const auto& scope = (*scopes)[index];
    if (!scope.parent || *scope.parent >= index) {
      zavel_fuzz::fail(TARGET, "a scope's parent does not come before it");
    }
    const auto& parent = (*scopes)[*scope.parent];
    if (scope.start > scope.end || scope.start < parent.start || scope.end > parent.end) {
      zavel_fuzz::fail(TARGET, "a scope lies outside its parent");
    }
  }
  return scopes;
}

void check_references(std::string_view text) {
  for (const bool less : {false, true}) {
    const auto references =
        stylesheet::variable_references::collect_static_stylesheet_variable_references_with_options(
            text, {.less = less, .admit_include = true, .admit_less_property = true});
    if (!references) continue;
    for (const auto& reference : *references) {
      if (reference.start > reference.end || reference.end > text.size() ||
          text.substr(reference.start, reference.end - reference.start) != reference.name) {
        zavel_fuzz::fail(TARGET, "a reference is not the text of its range");
      }
    }
  }
  (void)stylesheet::variable_references::collect_static_less_property_variable_references(text);
}

void check_declarations(std::string_view text, StyleDialect dialect,
                        const std::vector<stylesheet::scopes::StaticStylesheetScope>& scopes) {
  const auto facts = zavel_parser::parse::collect_style_facts(text, dialect);
  if (dialect == StyleDialect::Less) {
    (void)stylesheet::declarations::collect_static_less_variable_declarations(
        text, facts.variables, scopes, {}, KeepEscapedStrings());
    const auto tokens = zavel_parser::parse::tokenize(text, dialect).tokens;
    (void)stylesheet::declarations::collect_static_less_property_declarations_with_body_start(
        text, tokens, scopes, true);
    return;
  }
  const auto declarations = stylesheet::declarations::collect_static_scss_variable_declarations(
      text, dialect, facts.variables, scopes);
  if (!declarations) return;
  for (std::size_t index = 0; index < declarations->size(); ++index) {
    const auto& declaration = (*declarations)[index].declaration;
    if (declaration.start > declaration.end || declaration.end > text.size() ||
        (index > 0 && (*declarations)[index - 1].declaration.start > declaration.start)) {
      zavel_fuzz::fail(TARGET, "declarations are out of order or outside the text");
    }
  }
}

// A few edits read from the selector byte and the text's length, so that
// overlapping, touching and out-of-range edits all occur.
void check_edits(std::string_view text, uint8_t selector) {
  const std::size_t size = text.size();
  const std::size_t a = selector % (size + 2);
  const std::size_t b = (selector / 3) % (size + 2);
  std::vector<stylesheet::edits::StaticStylesheetEvaluationEdit> edits = {
      {"x", std::min(a, b), std::max(a, b)}, {"", b, b + (selector & 3)}, {"yz", a, a}};
  const auto normalized =
      stylesheet::edits::normalize_static_stylesheet_evaluation_edits(text, edits);
  if (!normalized) return;
  std::size_t expected = size;
  for (const auto& edit : *normalized)
    expected += edit.replacement.size() - (edit.end - edit.start);
  if (stylesheet::edits::apply_normalized_static_stylesheet_evaluation_edits(text, *normalized)
          .size() != expected) {
    zavel_fuzz::fail(TARGET, "applied edits changed the length by more than they say");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr StyleDialect DIALECTS[] = {StyleDialect::Scss, StyleDialect::Sass, StyleDialect::Less};
  const StyleDialect dialect = DIALECTS[data[0] % 3];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  check_values(text);
  check_references(text);
  if (const auto scopes = check_scopes(text, dialect)) check_declarations(text, dialect, *scopes);
  check_edits(text, data[0]);
  return 0;
}
