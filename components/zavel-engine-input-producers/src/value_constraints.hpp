// The constraint details a type fact's facts state of its value (prefix,
// suffix, length bounds, required and allowed characters), as the rows of
// every query family copy them under the same keys. The constraint kind is
// not among them: each family names it in its own way.
#pragma once

#include "zavel-engine-input-producers/src/engine_input.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace engine_input_producers {

/// A row's copy of the facts' details; an absent detail is left out of the
/// row. Rows hold it as a base, so that their tables lay its keys out in
/// place (`value_constraints_fields.hpp`).
struct ValueConstraintsV0 {
  std::optional<std::string> value_prefix{};
  std::optional<std::string> value_suffix{};
  std::optional<uint64_t> value_min_len{};
  std::optional<uint64_t> value_max_len{};
  std::optional<std::string> value_char_must{};
  std::optional<std::string> value_char_may{};
  std::optional<bool> value_may_include_other_chars{};
  bool operator==(const ValueConstraintsV0&) const = default;
};

/// The details of `facts`, copied byte for byte.
ValueConstraintsV0 value_constraints_of(const StringTypeFactsV2Json& facts);

}  // namespace engine_input_producers
