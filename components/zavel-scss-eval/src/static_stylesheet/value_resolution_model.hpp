// The answer every static value resolver gives: not yes or no, but an
// abstract value with the text it would be written as, how far the
// resolution got and why it stopped, so that variable, function and Less
// resolutions report in one vocabulary.
//
// Invariant: pure functions, any thread; the constructors never fail.
#pragma once

#include "zavel-abstract-value/src/types.hpp"
#include "zavel-scss-eval/src/static_stylesheet/model.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::value_resolution_model {

/// One resolver's answer. Three shapes occur: resolved (an abstract value
/// other than raw, reason `Resolved`); raw (a raw value, `rendered_value`
/// its text, reason as a rule `UnsupportedDynamic`); top (a top value, no
/// rendered value, the reason that stopped it). Resolvers build top
/// directly and the other two through the constructors below.
struct StaticStylesheetAbstractResolution {
  zavel_abstract_value::AbstractCssValueV0 abstract_value{};
  std::optional<std::string> rendered_value{};
  model::StaticValueResolutionOutcome outcome = model::StaticValueResolutionOutcome::Resolved;
  model::StaticValueResolutionReason reason = model::StaticValueResolutionReason::Resolved;
  bool operator==(const StaticStylesheetAbstractResolution&) const = default;
};

/// `text` kept as written: raw, rendered as `text`, with `reason`.
StaticStylesheetAbstractResolution
raw_static_abstract_value(std::string_view text, model::StaticValueResolutionReason reason);

/// Nothing known, for `reason`: top, no rendered value.
StaticStylesheetAbstractResolution
top_static_abstract_value(model::StaticValueResolutionReason reason);

/// The answer for a value text: bottom (rendered empty) for a blank text,
/// exact with its canonical text for a text that canonicalises, else raw
/// with the trimmed text, outcome raw and reason unsupported-dynamic.
StaticStylesheetAbstractResolution resolved_static_abstract_value(std::string_view value);

/// The text of `start`..`end` of `source`, a report entry's source text;
/// empty when that is no range of it.
std::string static_value_resolution_source_text(std::string_view source, std::size_t start,
                                                std::size_t end);

/// The report entry of `answer` for `name` at `start`..`end`, resolved from
/// `source_text`.
model::ZavelScssEvalStaticValueResolutionV0
static_value_resolution_record(std::string name, uint64_t start, uint64_t end,
                               std::string source_text, StaticStylesheetAbstractResolution answer);

}  // namespace zavel_scss_eval::static_stylesheet::value_resolution_model
