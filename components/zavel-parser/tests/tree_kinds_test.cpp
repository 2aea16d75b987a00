#include "zavel-parser/src/tree_kinds.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace {

using zavel_parser::tree_kinds::fixed_texts;
using zavel_parser::tree_kinds::kind_of;

// Every raw number below this, and a few far beyond, past every kind.
constexpr uint32_t NUMBERS = 1 << 15;
constexpr uint32_t FAR_NUMBERS[] = {NUMBERS * 4, (uint32_t{1} << 31) - 1};

// The tables only spare the walkers a call per node and token: they must
// read every raw number as the kind table does.
TEST(TreeKinds, KindOfReadsEveryNumberAsTheKindTableDoes) {
  for (uint32_t raw = 0; raw < NUMBERS; ++raw) {
    ASSERT_EQ(kind_of(raw), zavel_syntax::from_raw(raw)) << raw;
  }
  for (uint32_t raw : FAR_NUMBERS) ASSERT_EQ(kind_of(raw), zavel_syntax::SyntaxKind::Unknown);
}

TEST(TreeKinds, FixedTextsAreTheKindsStaticTexts) {
  for (uint32_t raw = 0; raw < NUMBERS; ++raw) {
    const std::string_view expected =
        zavel_syntax::static_text(zavel_syntax::from_raw(raw)).value_or(std::string_view());
    ASSERT_EQ(fixed_texts().text(raw), expected) << raw;
    ASSERT_EQ(fixed_texts().length(raw), expected.size()) << raw;
  }
}

}  // namespace
