// The printers over the real-world corpus: pretty output reads back with no
// new diagnostic, with the same tokens, and is its own pretty form; the
// pretty lookup carries every token to its printed text, and the source map
// built from it leads each mapping to the same word when an independent
// reader (npm's source-map-js) reads it; minified output keeps the tokens.
#include "zavel-transform-print/src/doc_ir.hpp"
#include "zavel-transform-print/src/lib.hpp"

#include "base/tests/node_script.hpp"
#include "json_writer/src/json_writer.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/tests/real_world_corpus.hpp"
#include "zavel-transform-cst/tests/fake_pass_runtime.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_print::real_world_round_trip_test {
namespace {

using zavel_parser::testing::CorpusFile;
using zavel_syntax::StyleDialect;

constexpr uint64_t LINE_WIDTH = 100;
constexpr uint64_t INDENT_WIDTH = 2;

// A sheet that falls back prints unchanged and so passes every check of the
// round trip: a printer that fell back everywhere would pass it. Of the
// corpus's 4,803 files 4,282 print pretty; the others are indented Sass,
// sheets with parse errors and sheets without a top-level rule (variables
// or mixins only), which fall back by design. The floor stands a little
// below that count.
constexpr std::size_t PRETTY_PRINTED_FLOOR = 4'250;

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

// One case for source_map_reader.mjs: the map of the pretty printing step,
// built from the stable IR's anchors of `source`.
std::string source_map_reader_case(const CorpusFile& file, std::string_view source,
                                   const doc_ir::PrettyPrintResultV0& printed) {
  const auto artifact =
      zavel_transform_cst::cst_artifact::build_transform_cst_artifact_with_dialect(
          source, file.dialect, "", {});
  const std::vector<TransformSourceMapSegmentV0> segments = compose_identity_source_map_segments(
      file.path, source, printed.text, artifact, "print-css", printed.lookup);
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  writer.begin_object();
  writer.string_member("path", file.path);
  writer.string_member("generated", printed.text);
  writer.key("map");
  write_json(writer, serialize_transform_source_map_v3(file.path, printed.text, file.path, source,
                                                       segments));
  writer.end_object();
  return writer.take_text();
}

TEST(RealWorldRoundTrip, PrettyPrintingKeepsEveryRule) {
  const std::vector<CorpusFile> files = zavel_parser::testing::real_world_corpus_files();
  if (files.empty()) GTEST_SKIP() << "the corpus is not installed (scripts/setup installs it)";
  std::vector<std::string> broken;
  std::vector<std::string> map_cases;
  for (const CorpusFile& file : files) {
    const std::string source = zavel_parser::testing::read_corpus_source(file);
    const doc_ir::PrettyPrintResultV0 printed = doc_ir::render_pretty_css_through_transform_ir(
        source, file.dialect, file.path, LINE_WIDTH, INDENT_WIDTH);
    if (const std::string rule = broken_pretty_rule(file, source, printed); !rule.empty()) {
      broken.push_back(file.path + ": " + rule);
    }
    if (printed.report.fallback_reasons.empty()) {
      map_cases.push_back(source_map_reader_case(file, source, printed));
    }
  }
  std::printf("%zu of %zu files printed pretty\n", map_cases.size(), files.size());
  EXPECT_EQ(broken, std::vector<std::string>{});
  EXPECT_GE(map_cases.size(), PRETTY_PRINTED_FLOOR) << "files fell back instead of printing";

  if (!base::testing::node_on_path()) {
    GTEST_SKIP() << "node is not on PATH: the source maps were not read back";
  }
  const auto answers = base::testing::run_node_script(
      "components/zavel-transform-print/tests/source_map_reader.mjs", map_cases);
  ASSERT_TRUE(answers) << answers.error();
  ASSERT_EQ(answers->size(), map_cases.size());
  std::vector<std::string> misleading;
  std::size_t mapping_count = 0;
  for (const std::string& answer : *answers) {
    if (answer.starts_with("ok ")) {
      mapping_count += std::stoull(answer.substr(3));
    } else {
      misleading.push_back(answer);
    }
  }
  std::printf("%zu mappings read back\n", mapping_count);
  EXPECT_EQ(misleading, std::vector<std::string>{});
  // Maps with nothing in them would pass the check above, as would no map at
  // all (the printed-files floor guards that). The floor sits a little under
  // what the corpus read back when it was set (1,675,496 mappings), so that
  // only a real loss fails.
  constexpr std::size_t MIN_MAPPINGS_READ_BACK = 1'640'000;
  EXPECT_GE(mapping_count, MIN_MAPPINGS_READ_BACK) << "maps lost their mappings";
}

// Minified through the fake runtime, which strips block comments and
// squeezes white space. Clean CSS only: the fake does not know line comments, and
// squeezing the line feed after one would comment out what follows.
TEST(RealWorldRoundTrip, MinifiedPrintingKeepsTheTokens) {
  const std::vector<CorpusFile> files = zavel_parser::testing::real_world_corpus_files();
  if (files.empty()) GTEST_SKIP() << "the corpus is not installed (scripts/setup installs it)";
  const zavel_transform_cst::testing::FakeTransformPassRuntime runtime;
  std::vector<std::string> broken;
  for (const CorpusFile& file : files) {
    if (file.dialect != StyleDialect::Css) continue;
    const std::string source = zavel_parser::testing::read_corpus_source(file);
    // Squeezing the line break out of an invalid text can change its tokens.
    if (!zavel_parser::parse::parse(source, file.dialect).diagnostics.empty()) continue;
    const PrintedCssV0 printed =
        render_css_for_print_mode(runtime, source, file.dialect, file.path,
                                  TransformPrintModeV0::Minified, LINE_WIDTH, INDENT_WIDTH);
    const zavel_parser::lex::LexResult source_lexed =
        zavel_parser::parse::lex(source, file.dialect);
    const zavel_parser::lex::LexResult printed_lexed =
        zavel_parser::parse::lex(printed.text, file.dialect);
    const std::vector<std::string_view> source_tokens = non_trivia_texts(source_lexed);
    const std::vector<std::string_view> printed_tokens = non_trivia_texts(printed_lexed);
    if (printed_tokens != source_tokens) {
      broken.push_back(file.path + ": minified output has " +
                       first_token_difference(printed_tokens, source_tokens));
    }
  }
  EXPECT_EQ(broken, std::vector<std::string>{});
}

}  // namespace
}  // namespace zavel_transform_print::real_world_round_trip_test
