// Static evaluation of @supports conditions: whether a rule's condition is
// always true, always false or unknown for the browsers a build targets,
// either any modern browser or a stated set of capabilities. The answer comes
// with a witness record whose reason text names the construct that decided.
//
// Invariants: "unknown" is the only answer given where the condition's shape
// or the targets leave doubt, so a caller may drop a block only on
// "alwaysFalse" and unwrap it only on "alwaysTrue"; a capability that is
// false never makes a declaration "alwaysFalse", only "-ms-" legacy syntax and
// obsolete font formats do. Evaluation never recurses or peels parentheses
// deeper than `MAX_STATIC_SUPPORTS_DEPTH` levels, whatever the input: a
// condition nested deeper is "unknown" there, which keeps the work linear in
// the text times that depth. Every function is pure and may be called from
// any thread.
#pragma once

#include "base/src/result.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace json_reader {
class JsonReader;
}  // namespace json_reader

namespace json_writer {
class JsonSink;
}

namespace zavel_cascade::supports {

/// What the targeted browsers are known to support. A false flag means "not
/// known to", never "known not to".
struct SupportsTargetCapabilityV0 {
  bool supports_light_dark = false;
  bool supports_color_mix = false;
  bool supports_oklch_oklab = false;
  bool supports_color_function = false;
  bool supports_relative_color = false;
  bool supports_logical_properties = false;
  // The last three are carried for callers; no declaration test reads them.
  bool supports_css_nesting = false;
  bool supports_css_scope = false;
  bool supports_cascade_layers = false;
  bool operator==(const SupportsTargetCapabilityV0&) const = default;
};

/// The capability flags with their JSON keys, in the order they are written;
/// the reader and the writer both walk this one list. The first six are
/// indexed by `SupportsFeature`.
inline constexpr std::array<std::pair<std::string_view, bool SupportsTargetCapabilityV0::*>, 9>
    SUPPORTS_TARGET_CAPABILITY_FIELDS{{
        {"supportsLightDark", &SupportsTargetCapabilityV0::supports_light_dark},
        {"supportsColorMix", &SupportsTargetCapabilityV0::supports_color_mix},
        {"supportsOklchOklab", &SupportsTargetCapabilityV0::supports_oklch_oklab},
        {"supportsColorFunction", &SupportsTargetCapabilityV0::supports_color_function},
        {"supportsRelativeColor", &SupportsTargetCapabilityV0::supports_relative_color},
        {"supportsLogicalProperties", &SupportsTargetCapabilityV0::supports_logical_properties},
        {"supportsCssNesting", &SupportsTargetCapabilityV0::supports_css_nesting},
        {"supportsCssScope", &SupportsTargetCapabilityV0::supports_css_scope},
        {"supportsCascadeLayers", &SupportsTargetCapabilityV0::supports_cascade_layers},
    }};

/// The assumption that every current browser engine is targeted: whatever is
/// not legacy or obsolete syntax is supported. Written "modernBrowser".
struct ModernBrowser {
  bool operator==(const ModernBrowser&) const = default;
};

/// Written as "modernBrowser" or {"targetCapability": {...}}.
using StaticSupportsAssumptionV0 = std::variant<ModernBrowser, SupportsTargetCapabilityV0>;

/// Written "alwaysTrue", "alwaysFalse", "unknown".
enum class StaticSupportsEvalVerdictV0 : uint8_t { AlwaysTrue = 0, AlwaysFalse = 1, Unknown = 2 };

constexpr std::array<std::string_view, 3> enum_texts(StaticSupportsEvalVerdictV0) {
  return {"alwaysTrue", "alwaysFalse", "unknown"};
}

/// The verdict of a condition and why: `reason` is one of the fixed reason
/// texts (static storage, never dangling).
struct StaticSupportsDecision {
  StaticSupportsEvalVerdictV0 verdict = StaticSupportsEvalVerdictV0::Unknown;
  std::string_view reason{};
  bool operator==(const StaticSupportsDecision&) const = default;
};

/// The answer for one @supports prelude, as a product record
/// ("zavel-cascade.supports-static-eval").
struct StaticSupportsEvalWitnessV0 {
  std::string condition{};  // after white-space normalisation
  StaticSupportsAssumptionV0 assumption{};
  StaticSupportsEvalVerdictV0 verdict = StaticSupportsEvalVerdictV0::Unknown;
  std::string reason{};
  bool provenance_preserved = false;  // true unless the verdict is unknown
  bool operator==(const StaticSupportsEvalWitnessV0&) const = default;
};

/// Deepest nesting evaluated: each pair of parentheses peeled and each step
/// into a part of "or", "and" or "not" is one level. A sub-condition below
/// it is unknown with "unsupported supports condition shape"; the levels
/// above still combine it, so "(a: b) or <too deep>" stays alwaysTrue.
/// Hand-written conditions nest a few levels; every level costs a scan of
/// the text, so the cap bounds the work at that many scans.
inline constexpr std::size_t MAX_STATIC_SUPPORTS_DEPTH = 32;

/// Evaluates the prelude of an @supports rule (any text, any bytes) under
/// `assumption` and builds its witness from the normalised text.
StaticSupportsEvalWitnessV0
evaluate_static_supports_condition(std::string_view condition,
                                   const StaticSupportsAssumptionV0& assumption);

/// The verdict and reason of a condition whose white space is already
/// normalised (see `normalize_ascii_whitespace`); on other text the result is
/// still defined, but a white-space character other than a space counts as
/// part of a word.
StaticSupportsDecision
evaluate_static_supports_condition_with_assumption(std::string_view normalized_condition,
                                                   const StaticSupportsAssumptionV0& assumption);

/// `text` with every run of Unicode white space (not only ASCII) replaced by
/// one space, and none at either end. Bytes that are not UTF-8 are kept as
/// they are and are no white space.
std::string normalize_ascii_whitespace(std::string_view text);

/// Whether `keyword` (lower-case ASCII) stands at byte `at` of `text` as a
/// whole word: equal ignoring ASCII case, and neither the byte before nor the
/// byte after it is an ASCII letter, digit or "-".
bool supports_keyword_at(std::string_view text, std::size_t at, std::string_view keyword);

/// The parts of `text` around each whole-word `keyword` ("or" or "and") at
/// parenthesis depth 0, trimmed (views into `text`); none when the keyword
/// does not occur there or any part is empty. A ")" without an open "(" does
/// not take the depth below 0.
std::optional<std::vector<std::string_view>>
parse_static_supports_logical_parts(std::string_view text, std::string_view keyword);

/// The trimmed argument (a view into `text`) of `text` read as a call of
/// `function_name` (ASCII case-insensitive), such as "selector(:has(a))":
/// the name must not run on into a longer word, only white space may stand
/// between it and "(", and the parentheses must enclose the whole rest. None
/// when the text is no such call, the argument is empty, or it holds "{",
/// "}" or ";".
std::optional<std::string_view> parse_supports_function_argument(std::string_view text,
                                                                 std::string_view function_name);

/// A "(property: value)" condition split at its first colon; views into the
/// text given to `parse_simple_supports_declaration`.
struct SimpleSupportsDeclaration {
  std::string_view property{};
  std::string_view value{};
  bool operator==(const SimpleSupportsDeclaration&) const = default;
};

/// `text` read as "(property: value)": none unless it starts with "(" and
/// ends with ")", both sides of the first colon are non-empty once trimmed,
/// the property holds only ASCII letters, digits, "-" and "_", and the value
/// holds no "{", "}" or ";" and balances its parentheses.
std::optional<SimpleSupportsDeclaration> parse_simple_supports_declaration(std::string_view text);

/// Whether every ")" of `value` closes an earlier "(" and every "(" is
/// closed.
bool supports_declaration_value_has_balanced_parentheses(std::string_view value);

/// The declaration's verdict under "modernBrowser": alwaysFalse for legacy
/// syntax (its property or value starts with "-ms-", ignoring ASCII case),
/// which no current engine accepts; alwaysTrue otherwise.
StaticSupportsEvalVerdictV0
evaluate_modern_simple_supports_declaration(const SimpleSupportsDeclaration& declaration);

/// The capability a declaration depends on; the first six index
/// `SUPPORTS_TARGET_CAPABILITY_FIELDS`.
enum class SupportsFeature : uint8_t {
  LightDark = 0,
  ColorMix = 1,
  OklchOklab = 2,
  ColorFunction = 3,
  RelativeColor = 4,
  LogicalProperties = 5,
  None = 6,
};

/// The one feature a declaration is judged by, tested in a fixed order
/// (logical property names, then relative colour syntax, light-dark(),
/// color-mix(), OKLCH/OKLab, color()); the first that matches wins.
SupportsFeature
target_supports_feature_for_simple_declaration(const SimpleSupportsDeclaration& declaration);

/// The verdict on one declaration from its `modern` verdict (see
/// `evaluate_modern_simple_supports_declaration`) and `feature`: legacy
/// syntax is always false; otherwise true under "modernBrowser", and under a
/// target capability true when the needed flag is set, unknown when it is not
/// or no flag applies.
StaticSupportsEvalVerdictV0
target_conditioned_static_supports_leaf(StaticSupportsEvalVerdictV0 modern, SupportsFeature feature,
                                        const StaticSupportsAssumptionV0& assumption);

/// "alwaysTrue", "alwaysFalse" or "unknown".
std::string_view static_supports_verdict_name(StaticSupportsEvalVerdictV0 verdict);

void write_json(json_writer::JsonSink& sink, const SupportsTargetCapabilityV0& capability);
void write_json(json_writer::JsonSink& sink, const StaticSupportsAssumptionV0& assumption);
void write_json(json_writer::JsonSink& sink, const StaticSupportsEvalWitnessV0& witness);

/// Reads a capability object. Every flag must be present and boolean; keys
/// it does not know are ignored. The message names the first bad key.
void read_json(json_reader::JsonReader& reader, SupportsTargetCapabilityV0& capability);
base::Result<SupportsTargetCapabilityV0>
read_supports_target_capability_v0(std::string_view json_text);

/// Reads "modernBrowser" or {"targetCapability": {...}}.
base::Result<StaticSupportsAssumptionV0>
read_static_supports_assumption_v0(std::string_view json_text);

}  // namespace zavel_cascade::supports
