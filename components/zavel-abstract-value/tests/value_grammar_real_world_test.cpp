/*
 * Runs the standard property validator over declarations taken from real style sheets.
 * for_each_corpus_declaration reads and parses each CSS file, builds a syntax index and hands the
 * declarations with registered properties to a callback. One test checks that every verdict is
 * consistent in itself, without knowing the right answer for any value, and the other prints a
 * ranking of rejected declarations for a person to read.
 */
#include "zavel-abstract-value/src/value_grammar.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/public_product/syntax_index.hpp"
#include "zavel-parser/tests/real_world_corpus.hpp"
#include "zavel-spec-audit/src/lib.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zavel_abstract_value::value_grammar {
namespace {

using zavel_parser::testing::CorpusFile;

/// Calls `visit(property, value)` for each declaration of a standard property
/// (one the registry knows; custom properties never are) in the corpus CSS.
template <class Visit> std::size_t for_each_corpus_declaration(Visit visit) {
  std::size_t count = 0;
  for (const CorpusFile& file : zavel_parser::testing::real_world_corpus_files()) {
    // Files in other dialects are passed over and do not add to the count.
    if (file.dialect != zavel_syntax::StyleDialect::Css) continue;
    const std::string source = zavel_parser::testing::read_corpus_source(file);
    const auto parse = zavel_parser::parse::parse(source, file.dialect);
    const auto index =
        zavel_parser::public_product::syntax_index::ProductSyntaxIndexV0::from_parse(source, parse);
    for (const auto& declaration : index.declarations) {
      if (!zavel_spec_audit::spec_grammar_registry().entry("properties", declaration.property))
        continue;
      visit(declaration.property, declaration.value);
      ++count;
    }
  }
  // Only visited declarations are counted, so zero means the callback never ran.
  return count;
}

TEST(ValueGrammarRealWorld, EveryCorpusDeclarationGetsAVerdict) {
  const std::size_t count =
      for_each_corpus_declaration([](const std::string& property, const std::string& value) {
        const CssValueGrammarVerdictV0 verdict =
            validate_standard_property_value_v0(property, value);
        const bool valid = verdict.verdict == CssValueGrammarVerdictKindV0::Valid;
        // Valid and Matched must imply each other: a valid verdict with another reason fails, and
        // so does a matched reason with another verdict.
        EXPECT_EQ(valid, verdict.reason == CssValueGrammarReasonV0::Matched)
            << property << ": " << value;
        EXPECT_LE(static_cast<int>(verdict.verdict), 2) << property << ": " << value;
      });
  // With no corpus the checks above never ran, so the test is marked as skipped instead of passing
  // with nothing tested.
  if (count == 0) GTEST_SKIP() << "real-world corpus not installed (run scripts/setup)";
}

// Run by hand to review what the grammar rejects in real style sheets.
TEST(ValueGrammarRealWorld, DISABLED_PrintMostFrequentInvalidDeclarations) {
  // The key is the property together with its value, so the same declaration in several files adds
  // to one count.
  std::map<std::pair<std::string, std::string>, int> invalid;
  for_each_corpus_declaration([&](const std::string& property, const std::string& value) {
    if (validate_standard_property_value_v0(property, value).verdict ==
        CssValueGrammarVerdictKindV0::Invalid) {
      ++invalid[{property, value}];
    }
  });
  std::vector<std::pair<int, std::pair<std::string, std::string>>> ranked;
  // The count goes first in the pair because pairs compare by their first member; sorting with
  // greater then puts the most frequent first, and ties fall back to property and value in
  // descending order.
  for (const auto& [declaration, times] : invalid) ranked.emplace_back(times, declaration);
  std::ranges::sort(ranked, std::greater<>());
  for (std::size_t i = 0; i < std::min<std::size_t>(ranked.size(), 40); ++i) {
    std::printf("%5d  %s: %s\n", ranked[i].first, ranked[i].second.first.c_str(),
                ranked[i].second.second.c_str());
  }
}

}  // namespace
}  // namespace zavel_abstract_value::value_grammar
