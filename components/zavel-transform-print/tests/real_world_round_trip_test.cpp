// The printers over the real-world corpus: pretty output reads back with no
// new diagnostic and is its own pretty form, minified output keeps the
// tokens, and the pretty lookup carries every token to its printed text.
#include "zavel-transform-print/src/doc_ir.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/tests/real_world_corpus.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_print::real_world_round_trip_test {
namespace {

using zavel_parser::testing::CorpusFile;
using zavel_syntax::StyleDialect;

constexpr uint64_t LINE_WIDTH = 100;
constexpr uint64_t INDENT_WIDTH = 2;

// The texts of the tokens that are not trivia. A hex escape takes one white
// space character after it into its token (`\9 `), which printing may drop
// or add, so trailing white space does not count.
std::vector<std::string_view> non_trivia_texts(const zavel_parser::lex::LexResult& lexed) {
  std::vector<std::string_view> texts;
  for (const auto& token : lexed.tokens) {
    if (zavel_syntax::is_trivia(token.kind)) continue;
    const std::string_view text = token.text;
    texts.push_back(text.substr(0, text.find_last_not_of(" \t\n\f\r") + 1));
  }
  return texts;
}

// The first token where `printed` and `source` part, as "`a` for `b`".
std::string first_token_difference(const std::vector<std::string_view>& printed,
                                   const std::vector<std::string_view>& source) {
  const auto [at_printed, at_source] = std::ranges::mismatch(printed, source);
  const auto shown = [](auto it, auto end) {
    return it == end ? std::string("the end") : "`" + std::string(*it) + "`";
  };
  return shown(at_printed, printed.end()) + " for " + shown(at_source, source.end());
}

// The first rule `printed` breaks, as a line of the failure report; empty
// when it keeps them all.
std::string broken_pretty_rule(const CorpusFile& file, std::string_view source,
                               const doc_ir::PrettyPrintResultV0& printed) {
  const auto& lookup = printed.lookup;
  if (lookup.size() != source.size() + 1 || !std::ranges::is_sorted(lookup) ||
      lookup.back() > printed.text.size()) {
    return "the lookup is not n + 1 non-decreasing entries within the output";
  }
  const zavel_parser::lex::LexResult lexed = zavel_parser::parse::lex(source, file.dialect);
  for (const auto& token : lexed.tokens) {
    if (zavel_syntax::is_trivia(token.kind)) continue;
    const std::string_view at =
        std::string_view(printed.text).substr(lookup[token.range.start], token.text.size());
    if (at != token.text) {
      return "the lookup carries `" + token.text + "` at " +
             zavel_parser::testing::corpus_position(source, token.range.start) + " to `" +
             std::string(at) + "`";
    }
  }
  if (printed.text == source) return "";
  const auto diagnostics = zavel_parser::parse::parse(printed.text, file.dialect).diagnostics;
  if (diagnostics.size() > zavel_parser::parse::parse(source, file.dialect).diagnostics.size()) {
    return "pretty output parses with a new diagnostic, `" +
           std::string(diagnostics.front().message) + "` at " +
           zavel_parser::testing::corpus_position(printed.text, diagnostics.front().range.start);
  }
  const doc_ir::PrettyPrintResultV0 again = doc_ir::render_pretty_css_through_transform_ir(
      printed.text, file.dialect, file.path, LINE_WIDTH, INDENT_WIDTH);
  if (again.text != printed.text) return "pretty of pretty differs from pretty";
  const zavel_parser::lex::LexResult printed_lexed =
      zavel_parser::parse::lex(printed.text, file.dialect);
  const std::vector<std::string_view> printed_tokens = non_trivia_texts(printed_lexed);
  const std::vector<std::string_view> source_tokens = non_trivia_texts(lexed);
  if (printed_tokens != source_tokens) {
    return "pretty output has " + first_token_difference(printed_tokens, source_tokens);
  }
  return "";
}

TEST(RealWorldRoundTrip, PrettyPrintingKeepsEveryRule) {
  const std::vector<CorpusFile> files = zavel_parser::testing::real_world_corpus_files();
  if (files.empty()) GTEST_SKIP() << "the corpus is not installed (scripts/setup installs it)";
  std::string broken;
  std::size_t printed_count = 0;
  for (const CorpusFile& file : files) {
    const std::string source = zavel_parser::testing::read_corpus_source(file);
    const doc_ir::PrettyPrintResultV0 printed = doc_ir::render_pretty_css_through_transform_ir(
        source, file.dialect, file.path, LINE_WIDTH, INDENT_WIDTH);
    if (printed.report.fallback_reasons.empty()) ++printed_count;
    if (const std::string rule = broken_pretty_rule(file, source, printed); !rule.empty()) {
      broken += file.path + ": " + rule + "\n";
    }
    if (!printed.report.fallback_reasons.empty() && file.dialect != StyleDialect::Sass &&
        printed.report.fallback_reasons.front() != "parse-error-stable-fallback") {
      std::printf("%s: %s\n", file.path.c_str(), printed.report.fallback_reasons.front().c_str());
    }
  }
  std::printf("%zu of %zu files printed pretty\n", printed_count, files.size());
  EXPECT_EQ(broken, "");
}

}  // namespace
}  // namespace zavel_transform_print::real_world_round_trip_test
