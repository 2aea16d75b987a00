// Hand-written style sheets of everyday code in each dialect: valid input
// must parse without a single diagnostic and keep every byte.
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/tests/tree_dump.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using zavel_syntax::StyleDialect;

std::string read_corpus_file(std::string_view name) {
  std::ifstream in(std::string(ZAVEL_SOURCE_DIR) +
                       "/components/zavel-parser/tests/fixtures/corpus/" + std::string(name),
                   std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Corpus, ValidStyleSheetsParseCleanly) {
  const std::pair<std::string_view, StyleDialect> files[] = {
      {"modern.css", StyleDialect::Css},
      {"components.scss", StyleDialect::Scss},
      {"layout.sass", StyleDialect::Sass},
      {"theme.less", StyleDialect::Less},
  };
  for (auto [name, dialect] : files) {
    SCOPED_TRACE(name);
    const std::string source = read_corpus_file(name);
    ASSERT_FALSE(source.empty());
    const auto result = zavel_parser::parse::parse(source, dialect);
    EXPECT_EQ(zavel_parser::testing::diagnostics_text(result), "");
    EXPECT_EQ(result.syntax()->root().text(), source);
  }
}

}  // namespace
