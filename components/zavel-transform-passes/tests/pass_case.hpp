// Test support: one case of a token-window pass (a text in a dialect, the
// text expected back and, when it matters, the change count) and its check.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zavel_transform_passes::testing {

struct PassCase {
  std::string_view source;
  std::string_view expected;
  std::optional<uint64_t> count = std::nullopt;  // checked when given
  zavel_syntax::StyleDialect dialect = zavel_syntax::StyleDialect::Css;
};

inline void check_pass_case(
    helpers::source_rewrite::RewriteResult (*pass)(std::string_view, zavel_syntax::StyleDialect),
    const PassCase& c) {
  SCOPED_TRACE(std::string(c.source) + " in " + std::string(zavel_syntax::dialect_name(c.dialect)));
  const helpers::source_rewrite::RewriteResult result = pass(c.source, c.dialect);
  EXPECT_EQ(result.text, c.expected);
  if (c.count) {
    EXPECT_EQ(result.count, *c.count);
  }
}

}  // namespace zavel_transform_passes::testing
