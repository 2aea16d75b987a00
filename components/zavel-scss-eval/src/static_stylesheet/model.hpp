// The records a whole-stylesheet evaluation ends in: the evaluation itself,
// its native edits, the variable and call replacements that went into it,
// and the value-resolution report with its entries.
//
// Invariant: a record keeps only what cannot be derived; counts, kind texts
// and fixed texts are written from the members when the record is written,
// so they never disagree with the lists they count. Both writers (text and
// value tree) come from one field table per record.
#pragma once

#include "zavel-abstract-value/src/types.hpp"
#include "zavel-scss-eval/src/lib.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scss_arguments.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_scss_eval::static_stylesheet::model {

/// How far a value resolution got.
enum class StaticValueResolutionOutcome : uint8_t {
  Resolved,  // a known abstract value
  Raw,       // kept as its written text
  Top,       // nothing known
};
constexpr std::array<std::string_view, 3> enum_texts(StaticValueResolutionOutcome) {
  return {"resolved", "raw", "top"};
}

/// Why a value resolution stopped where it did.
enum class StaticValueResolutionReason : uint8_t {
  Resolved,             // nothing stopped it
  Cycle,                // it reached a variable already being resolved
  FuelExhausted,        // it ran out of nesting budget
  UnresolvedReference,  // a referenced name has no visible declaration
  UnsupportedDynamic,   // the value holds what is not evaluated statically
};
constexpr std::array<std::string_view, 5> enum_texts(StaticValueResolutionReason) {
  return {"resolved", "cycle", "fuelExhausted", "unresolvedReference", "unsupportedDynamic"};
}

/// What a native edit did.
enum class StaticStylesheetNativeEditKind : uint8_t {
  ValueReplacement,
  StructuralRemoval,
  StructuralReplacement,
};
constexpr std::array<std::string_view, 3> enum_texts(StaticStylesheetNativeEditKind) {
  return {"valueReplacement", "structuralRemoval", "structuralReplacement"};
}

/// The nesting budget of every value resolution, reported with the results.
inline constexpr uint64_t STATIC_VALUE_RESOLUTION_FUEL_LIMIT = 128;

/// One variable reference (or folded call) replaced by its value. `name` is
/// the variable as written with its sigil, or a label such as "function:"
/// and the call's name; offsets are into the evaluated stylesheet.
/// "abstractValueKind" is written from `abstract_value`.
struct ZavelScssEvalResolvedReplacementV0 {
  std::string name{};
  uint64_t start = 0;
  uint64_t end = 0;  // exclusive
  std::string text{};
  std::optional<std::string> rendered_value{};
  zavel_abstract_value::AbstractCssValueV0 abstract_value{};
  bool operator==(const ZavelScssEvalResolvedReplacementV0&) const = default;
};

/// One resolved value of a value-resolution report.
struct ZavelScssEvalStaticValueResolutionV0 {
  std::string name{};
  uint64_t start = 0;
  uint64_t end = 0;  // exclusive
  std::string source_text{};
  std::optional<std::string> rendered_value{};
  zavel_abstract_value::AbstractCssValueV0 abstract_value{};
  StaticValueResolutionOutcome outcome = StaticValueResolutionOutcome::Resolved;
  StaticValueResolutionReason reason = StaticValueResolutionReason::Resolved;
  bool operator==(const ZavelScssEvalStaticValueResolutionV0&) const = default;
};

/// "zavel-scss-eval.static-value-resolution": the values in the caller's
/// order under the caller's dialect text. The counts by outcome and reason
/// are written from `values`; raw and top are counted by the kind of the
/// abstract value, not by the outcome.
struct ZavelScssEvalStaticValueResolutionReportV0 {
  std::string dialect{};
  std::vector<ZavelScssEvalStaticValueResolutionV0> values{};
  bool operator==(const ZavelScssEvalStaticValueResolutionReportV0&) const = default;
};

/// One native edit as reported; only a value replacement carries an
/// abstract value (and with it a kind text).
struct ZavelScssEvalStaticStylesheetNativeEditV0 {
  uint64_t start = 0;
  uint64_t end = 0;  // exclusive
  std::string replacement{};
  StaticStylesheetNativeEditKind edit_kind = StaticStylesheetNativeEditKind::ValueReplacement;
  std::optional<zavel_abstract_value::AbstractCssValueV0> abstract_value{};
  bool operator==(const ZavelScssEvalStaticStylesheetNativeEditV0&) const = default;
};

/// "zavel-scss-eval.static-stylesheet-evaluation": the result of evaluating
/// one stylesheet. The evaluator name follows the dialect (Less has its
/// own); the edit and replacement counts, the unreflected count and the
/// flag whether both outputs agree are written from the members.
/// `reflected_replacement_count` is how many replacements the evaluated CSS
/// reflects, which takes a parse of that CSS and so is counted by the
/// builder.
struct ZavelScssEvalStaticStylesheetEvaluationV0 {
  zavel_syntax::StyleDialect dialect = zavel_syntax::StyleDialect::Scss;
  std::string evaluated_css{};
  std::string native_edit_output{};
  uint64_t reflected_replacement_count = 0;
  // What was left as written.
  uint64_t preserved_dynamic_branch_count = 0;
  uint64_t preserved_dynamic_loop_count = 0;
  uint64_t preserved_raw_call_count = 0;
  uint64_t preserved_raw_include_count = 0;
  uint64_t preserved_dynamic_interpolation_count = 0;
  // The counters of `@if` selection.
  uint64_t control_flow_value_truthiness_count = 0;
  uint64_t control_flow_contextual_truthiness_fallback_count = 0;
  uint64_t control_flow_contextual_truthiness_conflict_count = 0;
  std::vector<ZavelScssEvalResolvedReplacementV0> resolved_replacements{};
  std::vector<ZavelScssEvalStaticStylesheetNativeEditV0> native_edits{};
  ZavelScssEvalStaticValueResolutionReportV0 value_resolution{};
  ZavelScssEvalOracleReportV0 oracle{};
  bool operator==(const ZavelScssEvalStaticStylesheetEvaluationV0&) const = default;
};

/// The product output an evaluation record names, and the evaluator that
/// made it (the Less evaluator for a Less stylesheet).
inline constexpr std::string_view STATIC_STYLESHEET_PRODUCT_OUTPUT_SOURCE = "nativeEditOutput";
std::string_view static_stylesheet_evaluator_name(zavel_syntax::StyleDialect dialect);

/// The counts an evaluation record writes from its members: replacements
/// the evaluated CSS does not reflect, and native edits that replace a
/// value (the others are structural).
uint64_t static_stylesheet_unreflected_replacement_count(
    const ZavelScssEvalStaticStylesheetEvaluationV0& evaluation);
uint64_t static_stylesheet_native_value_edit_count(
    const ZavelScssEvalStaticStylesheetEvaluationV0& evaluation);

/// The counts of a value-resolution report, as it writes them.
struct StaticValueResolutionCounts {
  uint64_t resolved = 0;
  uint64_t raw = 0;  // by the abstract value's kind
  uint64_t top = 0;  // likewise
  uint64_t cycle = 0;
  uint64_t fuel_exhausted = 0;
  uint64_t unresolved_reference = 0;
  uint64_t unsupported_dynamic = 0;
  bool operator==(const StaticValueResolutionCounts&) const = default;
};
StaticValueResolutionCounts
static_value_resolution_counts(const ZavelScssEvalStaticValueResolutionReportV0& report);

/// Both writers of the records, key order fixed, every key written, null
/// for an absent optional.
void write_json(json_writer::JsonSink& sink, const ZavelScssEvalResolvedReplacementV0& record);
void write_json(json_writer::JsonSink& sink, const ZavelScssEvalStaticValueResolutionV0& record);
void write_json(json_writer::JsonSink& sink,
                const ZavelScssEvalStaticValueResolutionReportV0& record);
void write_json(json_writer::JsonSink& sink,
                const ZavelScssEvalStaticStylesheetNativeEditV0& record);
void write_json(json_writer::JsonSink& sink,
                const ZavelScssEvalStaticStylesheetEvaluationV0& record);

/// The text a resolved value would be written as: empty for bottom (present,
/// not absent), the canonical text of an exact value, the first member of a
/// finite set, the text of a raw value; none for top and an empty set.
std::optional<std::string>
rendered_static_value(const zavel_abstract_value::AbstractCssValueV0& value);

// ---- Less mixins ------------------------------------------------------------
// What the Less collectors find in a source and what rendering a call gives.
// Offsets are bytes of the text the collector read; names are written with
// their "#" or "." and compared trimmed.

/// One mixin call statement: `.m(args);`, `.m() !important;` or, through a
/// namespace, `#ns > .m();` and `#ns(args) > .m();`.
struct StaticLessMixinCall {
  std::optional<std::string> namespace_name{};
  std::vector<scss_arguments::StaticScssFunctionArgument> namespace_arguments{};
  std::string name{};
  std::vector<scss_arguments::StaticScssFunctionArgument> arguments{};
  uint64_t start = 0;  // the first token (the namespace's when there is one)
  uint64_t end = 0;    // just after the ";"
  bool important = false;
  bool operator==(const StaticLessMixinCall&) const = default;
};

/// One lookup of a value in a mixin: `.m(args)[@name]` or `.m()[property]`.
struct StaticLessMixinAccessor {
  std::string name{};
  std::string lookup{};  // trimmed: "@name" or a property name
  std::vector<scss_arguments::StaticScssFunctionArgument> arguments{};
  uint64_t start = 0;
  uint64_t end = 0;  // just after the "]"
  bool operator==(const StaticLessMixinAccessor&) const = default;
};

/// One mixin declaration `.m(params) when (guard) { body }`.
struct StaticLessMixinDeclaration {
  std::string name{};
  std::vector<scss_arguments::StaticScssFunctionParameter> parameters{};
  std::optional<std::string> guard{};  // from "when" to the "{", trimmed
  uint64_t start = 0;
  uint64_t end = 0;         // just after the "}"
  uint64_t body_start = 0;  // just after the "{"
  uint64_t body_end = 0;    // at the "}"
  bool operator==(const StaticLessMixinDeclaration&) const = default;
};

/// A rendered call: the declarations it stands for and the mixins expanded
/// to produce them.
struct StaticLessMixinRenderResult {
  std::string text{};
  std::set<std::string> mixin_names{};
  bool operator==(const StaticLessMixinRenderResult&) const = default;
};

/// What rendering one call gives.
struct StaticLessMixinCallRenderOutcome {
  enum class Kind : uint8_t {
    Rendered,       // `result` holds the text
    GuardsFalse,    // every candidate's guard was false; `result.mixin_names` holds them
    Unresolved,     // not decidable statically: the call stays as written
    NoDeclaration,  // no mixin of that name: the call stays as written
    Unsupported,    // outside the supported subset: the caller refuses
  };
  Kind kind = Kind::Unresolved;
  StaticLessMixinRenderResult result{};
  bool operator==(const StaticLessMixinCallRenderOutcome&) const = default;
};

/// What an accessor looks up: the value and the mixin that supplied it.
struct StaticLessMixinAccessorRenderResult {
  std::string value{};
  std::string mixin_name{};
  bool operator==(const StaticLessMixinAccessorRenderResult&) const = default;
};

/// What rendering one accessor gives; `result` is set for `Found` only.
struct StaticLessMixinAccessorRenderOutcome {
  enum class Kind : uint8_t { Found, Unresolved, NoDeclaration, Unsupported };
  Kind kind = Kind::Unresolved;
  std::optional<StaticLessMixinAccessorRenderResult> result{};
  bool operator==(const StaticLessMixinAccessorRenderOutcome&) const = default;
};

// ---- Less detached rulesets -------------------------------------------------
// A variable whose value is a block, `@dr: { ... };`, called as `@dr();` and
// read as `@dr[name]`. Names are written with their "@".

/// One detached ruleset declaration.
struct StaticLessDetachedRulesetDeclaration {
  std::string name{};
  uint64_t scope = 0;       // the innermost scope holding the name
  uint64_t start = 0;       // the name
  uint64_t end = 0;         // just after the ";" that ends the declaration
  uint64_t body_start = 0;  // just after the "{"
  uint64_t body_end = 0;    // at the "}"
  bool operator==(const StaticLessDetachedRulesetDeclaration&) const = default;
};

/// One call statement `@dr();`.
struct StaticLessDetachedRulesetCall {
  std::string name{};
  uint64_t start = 0;
  uint64_t end = 0;  // just after the ";"
  bool operator==(const StaticLessDetachedRulesetCall&) const = default;
};

/// One lookup `@dr[name]` or `@dr[@name]`.
struct StaticLessDetachedRulesetAccessor {
  std::string name{};
  std::string lookup{};  // trimmed text between the brackets
  uint64_t start = 0;
  uint64_t end = 0;  // just after the "]"
  bool operator==(const StaticLessDetachedRulesetAccessor&) const = default;
};

/// A variable declared inside a mixin body, offsets into the body.
struct StaticLessMixinBodyLocalDeclaration {
  std::string name{};
  std::string value{};
  std::vector<std::pair<uint64_t, uint64_t>> ranges{};
  uint64_t position = 0;
  bool operator==(const StaticLessMixinBodyLocalDeclaration&) const = default;
};

}  // namespace zavel_scss_eval::static_stylesheet::model
