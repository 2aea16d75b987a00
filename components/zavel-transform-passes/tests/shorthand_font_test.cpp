#include "zavel-transform-passes/src/domains/shorthand_font.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace zavel_transform_passes::domains::shorthand_font {
namespace shorthand_font_test {
namespace {

TEST(FontFamilyNames, UnquoteOnlyWhatNamesTheSameFamily) {
  struct Case {
    std::string_view content;
    std::optional<std::string_view> expected;
  };
  const Case cases[] = {
      {"Open Sans", "Open Sans"},
      {"Arial", "Arial"},
      {"--brand-font", "--brand-font"},
      {"-apple-system", "-apple-system"},
      {"_x1", "_x1"},
      {"serif", std::nullopt},
      {"Sans-Serif", std::nullopt},
      {"default", std::nullopt},
      {"Inherit", std::nullopt},
      {"Font 2", std::nullopt},
      {"My  Font", std::nullopt},
      {" Font", std::nullopt},
      {"My\tFont", std::nullopt},
      {"-1x", std::nullopt},
      {"--", std::nullopt},
      {"caf\xC3\xA9", std::nullopt},
      {"a\\62", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    const auto got = unquote_static_font_family_name(c.content);
    EXPECT_EQ(got ? std::optional<std::string_view>(*got) : std::nullopt, c.expected);
  }
}

TEST(FontFamilyNames, NormalizeAFamilyList) {
  struct Case {
    std::string_view value;
    std::string_view expected;
  };
  const Case cases[] = {
      {"'Open Sans', 'serif'", "Open Sans,'serif'"},
      {"\"Helvetica Neue\", Arial, sans-serif", "Helvetica Neue,Arial,sans-serif"},
      {"'My  Font', serif", "'My  Font',serif"},
      {"'a\\'b', serif", "'a\\'b',serif"},
      {"var(--font)", "var(--font)"},
      {"'unclosed", "'unclosed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(normalize_font_family_value(c.value), c.expected);
  }
}

}  // namespace
}  // namespace shorthand_font_test
}  // namespace zavel_transform_passes::domains::shorthand_font
