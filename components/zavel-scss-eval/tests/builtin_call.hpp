// Test support: hands one built-in call to the handler of its row in the
// value reducer's built-in function table, as the reducer would, checks
// tables of calls with their expected results, and builds the argument
// lists of generated calls.
#pragma once

#include "zavel-scss-eval/src/value_eval.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::testing {

/// The handler's text for `call`, whose function name runs up to its first
/// "("; nothing when the handler gives nothing or no row has that name.
inline std::optional<std::string> handle_builtin_call(std::string_view call) {
  const std::string_view name = call.substr(0, call.find('('));
  const auto row = value_eval::static_scss_builtin_function_table().find(name);
  if (!row) return std::nullopt;
  return row->handler(call);
}

/// One built-in call and the handler's expected text, or nothing.
struct BuiltinCallCase {
  std::string_view call;
  std::optional<std::string_view> expected;
};

inline void expect_builtin_call_results(std::span<const BuiltinCallCase> cases) {
  for (const BuiltinCallCase& c : cases) {
    SCOPED_TRACE(c.call);
    const auto result = handle_builtin_call(c.call);
    if (c.expected) {
      EXPECT_EQ(result, std::string(*c.expected));
    } else {
      EXPECT_EQ(result, std::nullopt);
    }
  }
}

/// Every argument list of `left` followed by one of `right`, joined by ", ",
/// in the order of `left`, then `right`.
inline std::vector<std::string> cross(const std::vector<std::string>& left,
                                      const std::vector<std::string>& right) {
  std::vector<std::string> lists;
  for (const std::string& a : left) {
    for (const std::string& b : right) lists.push_back(a + ", " + b);
  }
  return lists;
}

}  // namespace zavel_scss_eval::testing
