// Test support: a stand-in for the Less evaluator's answer about escaped
// strings, for tests of what asks it through `LessDynamicValues`.
#pragma once

#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace zavel_scss_eval::testing {

/// Keeps an escaped string ("~" and a double-quoted string) whose content
/// interpolates; nothing else.
class FakeLessDynamicValues final : public static_stylesheet::safety::LessDynamicValues {
public:
  std::optional<std::string>
  preserve_static_less_dynamic_escaped_string_value(std::string_view value) const override {
    if (value.starts_with("~\"") && value.ends_with('"') &&
        value.find("@{") != std::string_view::npos) {
      return std::string(value);
    }
    return std::nullopt;
  }
};

}  // namespace zavel_scss_eval::testing
