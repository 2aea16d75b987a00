// Fuzz target for the value oracle: the declarations of an evaluated CSS
// text, their abstract values, the match against what the engine renders,
// and the containment and reflection tests. The first input byte picks the
// dialect (its value modulo 4: CSS, SCSS, indented Sass, Less); the rest is
// the source stylesheet, then a NUL byte, then the evaluated CSS (without a
// NUL byte, the one text is both). Any bytes at all. Besides crashes, hangs
// and sanitizer reports, a finding is any break of what callers rely on:
//   - one report value per declaration read, with a property name, and a
//     value that is trimmed and found in the CSS text;
//   - the references among the variable facts are no more than the facts;
//   - a value holds itself as a whole word, and a value that matches is
//     reflected in the CSS it came from;
//   - the report writes as JSON whatever it holds.
//
// Build and run: `make fuzz`, which builds every target with clang in
// build-fuzz/ and runs this one over fuzz/seeds/value_oracle.
#include "invariants.hpp"
#include "json_writer/src/json_writer.hpp"
#include "zavel-scss-eval/src/lib.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using namespace zavel_scss_eval;

constexpr const char* TARGET = "value-oracle-fuzz";

bool is_ascii_space(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto dialect = static_cast<zavel_syntax::StyleDialect>(data[0] % 4);
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t separator = input.find('\0');
  const std::string_view source = input.substr(0, separator);
  const std::string_view legacy =
      separator == std::string_view::npos ? input : input.substr(separator + 1);

  const ZavelScssEvalOracleReportV0 report =
      summarize_zavel_scss_eval_oracle(source, dialect, legacy);
  if (report.source_variable_reference_count > report.source_variable_fact_count) {
    zavel_fuzz::fail(TARGET, "more variable references than variable facts");
  }
  if (report.values.size() != collect_legacy_declaration_values(legacy, dialect).size()) {
    zavel_fuzz::fail(TARGET, "the report and the declarations read disagree in number");
  }
  for (const ZavelScssEvalValueOracleV0& value : report.values) {
    const std::string_view text = value.legacy_value;
    if (value.property_name.empty()) zavel_fuzz::fail(TARGET, "a value without a property name");
    if (!text.empty() && (is_ascii_space(text.front()) || is_ascii_space(text.back()))) {
      zavel_fuzz::fail(TARGET, "a legacy value is not trimmed");
    }
    if (legacy.find(text) == std::string_view::npos) {
      zavel_fuzz::fail(TARGET, "a legacy value is not in the CSS text");
    }
    if (!legacy_declaration_value_contains_rendered_value(text, text)) {
      zavel_fuzz::fail(TARGET, "a legacy value does not hold itself");
    }
  }
  // Reflection parses the CSS again, so only the first value is asked.
  if (!report.values.empty() && report.values.front().matches_legacy &&
      !abstract_css_value_reflected_in_legacy_css(legacy, dialect,
                                                  report.values.front().rendered_value,
                                                  report.values.front().abstract_value)) {
    zavel_fuzz::fail(TARGET, "a matching value is not reflected in its own CSS");
  }
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, report);
  return 0;
}
