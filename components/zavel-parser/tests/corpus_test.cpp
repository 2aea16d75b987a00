// Hand-written style sheets of everyday code in each dialect: valid input
// must parse without a single diagnostic and keep every byte.
#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/tests/corpus_file.hpp"
#include "zavel-parser/tests/tree_dump.hpp"

#include <gtest/gtest.h>

namespace {

using zavel_syntax::StyleDialect;

using zavel_parser::testing::read_corpus_file;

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

// Every sheet read in every dialect, fitting or not, must yield a fact set
// whose counts match its lists; read in its own dialect it declares selectors.
TEST(Corpus, FactsOfEverySheetInEveryDialect) {
  const std::pair<std::string_view, StyleDialect> files[] = {
      {"modern.css", StyleDialect::Css},
      {"components.scss", StyleDialect::Scss},
      {"layout.sass", StyleDialect::Sass},
      {"theme.less", StyleDialect::Less},
  };
  for (auto [name, own_dialect] : files) {
    const std::string source = read_corpus_file(name);
    for (const StyleDialect dialect :
         {StyleDialect::Css, StyleDialect::Scss, StyleDialect::Sass, StyleDialect::Less}) {
      SCOPED_TRACE(std::string(name) + " as " + std::string(zavel_syntax::dialect_name(dialect)));
      const auto facts = zavel_parser::parse::collect_style_facts(source, dialect);
      if (dialect == own_dialect) {
        EXPECT_FALSE(facts.selectors.empty());
      }
      zavel_parser::facts::for_each_fact_list(
          facts, [&](std::size_t index, std::string_view list_name, const auto& list) {
            EXPECT_EQ(facts.fact_counts[index], list.size()) << list_name;
          });
    }
  }
}

}  // namespace
