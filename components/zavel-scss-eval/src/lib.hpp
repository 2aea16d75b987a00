// The value oracle: what this engine makes of every declaration value of a
// CSS text that an older evaluator produced from the same stylesheet, and
// whether a value the engine rendered shows up in such a text. The
// stylesheet evaluation uses it to check its own output against the older
// one before the older one is retired.
//
// Invariant: pure functions of their arguments, callable from any thread;
// nothing fails (a text with syntax errors gives what the recovering parser
// builds).
#pragma once

#include "zavel-abstract-value/src/types.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_scss_eval {

/// One declaration value of the older output and what the engine makes of
/// it; "abstractValueKind" is written from `abstract_value`.
struct ZavelScssEvalValueOracleV0 {
  std::string property_name{};
  std::string legacy_value{};
  zavel_abstract_value::AbstractCssValueV0 abstract_value{};
  std::string rendered_value{};
  bool matches_legacy = false;
  bool operator==(const ZavelScssEvalValueOracleV0&) const = default;
};

/// "zavel-scss-eval.oracle": the values of one older output in document
/// order. The counts by kind, the divergence count and the preserved flag
/// are written from `values`; finite sets are counted under no kind.
struct ZavelScssEvalOracleReportV0 {
  zavel_syntax::StyleDialect dialect = zavel_syntax::StyleDialect::Css;
  uint64_t source_variable_fact_count = 0;
  uint64_t source_variable_reference_count = 0;
  std::vector<ZavelScssEvalValueOracleV0> values{};
  bool operator==(const ZavelScssEvalOracleReportV0&) const = default;
};

/// The values of `report` whose rendering does not match the older output;
/// with none, every older declaration value is preserved.
uint64_t zavel_scss_eval_oracle_divergence_count(const ZavelScssEvalOracleReportV0& report);

/// A property name and its value text, read from an older output.
struct LegacyDeclarationValue {
  std::string property_name{};
  std::string value{};
  bool operator==(const LegacyDeclarationValue&) const = default;
};

/// The kind every record writes of an abstract value: "bottom", "exact",
/// "finiteSet", "raw" or "top"; static text.
std::string_view
abstract_css_value_kind_label(const zavel_abstract_value::AbstractCssValueV0& value);

/// Both writers of the records, key order fixed, every key written.
void write_json(json_writer::JsonSink& sink, const ZavelScssEvalValueOracleV0& value);
void write_json(json_writer::JsonSink& sink, const ZavelScssEvalOracleReportV0& report);

/// The oracle report of `legacy_css`, the older output of `source`: the
/// variable facts of `source` are counted (references are the odd kinds),
/// and every declaration value of `legacy_css` is judged in order. Both
/// texts are read in `dialect`. An empty `legacy_css` gives no values.
ZavelScssEvalOracleReportV0 summarize_zavel_scss_eval_oracle(std::string_view source,
                                                             zavel_syntax::StyleDialect dialect,
                                                             std::string_view legacy_css);

/// The declarations of `legacy_css`, parsed in `dialect`, in document order
/// (a declaration nested in another comes after it): ordinary, custom
/// property and composes declarations. An ordinary property name is ASCII
/// lower-cased, a custom one kept as written; the value is the whole text of
/// the first value node, trimmed. A declaration without a property name or a
/// value, or with a comment anywhere in its value, is left out: a comment
/// would be compared as part of the value.
std::vector<LegacyDeclarationValue>
collect_legacy_declaration_values(std::string_view legacy_css, zavel_syntax::StyleDialect dialect);

/// What the engine makes of one older declaration value: its abstract value
/// (from the text), the text it would write for it ("<top>" for top, the
/// members joined by " | " for a finite set) and whether that matches.
ZavelScssEvalValueOracleV0 evaluate_legacy_declaration_value(LegacyDeclarationValue declaration);

/// Whether `rendered` for `value` matches the older `legacy_value` (trimmed):
/// bottom matches only an empty text; exact matches byte for byte or when
/// both texts are canonically equal; a finite set when a member is
/// canonically equal; raw only byte for byte; top never.
bool abstract_css_value_matches_legacy(std::string_view legacy_value, std::string_view rendered,
                                       const zavel_abstract_value::AbstractCssValueV0& value);

/// Whether some declaration value of `legacy_css` (parsed in `dialect`,
/// property names not looked at) matches `rendered` or contains it as a
/// whole word.
bool abstract_css_value_reflected_in_legacy_css(
    std::string_view legacy_css, zavel_syntax::StyleDialect dialect, std::string_view rendered,
    const zavel_abstract_value::AbstractCssValueV0& value);

/// The same over `declarations`, collected once from such a CSS, for a
/// caller that asks about many rendered values.
bool abstract_css_value_reflected_in_legacy_declarations(
    std::span<const LegacyDeclarationValue> declarations, std::string_view rendered,
    const zavel_abstract_value::AbstractCssValueV0& value);

/// Whether `legacy_value` holds `rendered` (both trimmed) with no word
/// character (ASCII letters and digits, "#", "%", "-", ".", "_") directly
/// before or after it: 10px is in `0 10px auto` but not in 110px or
/// 10px-wide. An empty `rendered` is held only by an empty `legacy_value`.
bool legacy_declaration_value_contains_rendered_value(std::string_view legacy_value,
                                                      std::string_view rendered);

}  // namespace zavel_scss_eval
