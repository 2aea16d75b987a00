/*
 * Checks the ending rule case by case: a ".module" part is ignored, upper case and ".css.map" give
 * none, and the dot is required, so ".css" alone is a style path while "css" is not.
 */
#include "zavel-query/src/style/language.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <utility>

namespace zavel_query::style::language {
namespace {

TEST(StyleLanguage, ComesFromTheExactEndingOfThePath) {
  const std::pair<std::string_view, std::optional<StyleLanguage>> cases[] = {
      {"/w/a.css", StyleLanguage::Css},
      {"/w/a.module.scss", StyleLanguage::Scss},
      {"/w/a.module.css", StyleLanguage::Css},
      {"/w/a.LESS", std::nullopt},
      {"a.less", StyleLanguage::Less},
      {".css", StyleLanguage::Css},
      {"/w/a.sass", std::nullopt},
      {"/w/a.CSS", std::nullopt},
      {"/w/a.css.map", std::nullopt},
      {"css", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [path, language] : cases) {
    // Adds the path to a failure message, since all cases share one expectation.
    SCOPED_TRACE(path);
    EXPECT_EQ(from_module_path(path), language);
  }
}

}  // namespace
}  // namespace zavel_query::style::language
