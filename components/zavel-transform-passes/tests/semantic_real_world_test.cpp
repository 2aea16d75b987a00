// The semantic comparison over the real-world corpus: every CSS file and its
// pretty-printed form observe the same, so a printer that only lays text out
// never reads as a change of meaning.
#include "zavel-transform-passes/src/runtime/semantic_preservation.hpp"

#include "zavel-parser/tests/real_world_corpus.hpp"
#include "zavel-transform-print/src/doc_ir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zavel_transform_passes::runtime::semantic_preservation {
namespace semantic_real_world_test {
namespace {

using zavel_parser::testing::CorpusFile;

TEST(SemanticRealWorld, PrettyPrintingPreservesEveryCssFile) {
  const std::vector<CorpusFile> files = zavel_parser::testing::real_world_corpus_files();
  if (files.empty()) GTEST_SKIP() << "the corpus is not installed (scripts/setup installs it)";
  std::vector<std::string> mismatched;
  std::size_t compared = 0;
  uint64_t entries = 0;
  for (const CorpusFile& file : files) {
    if (file.dialect != zavel_syntax::StyleDialect::Css) continue;
    const std::string source = zavel_parser::testing::read_corpus_source(file);
    const auto printed = zavel_transform_print::doc_ir::render_pretty_css_through_transform_ir(
        source, file.dialect, file.path, 100, 2);
    const TransformSemanticPreservationDecisionV0 decision =
        compare_transform_css_semantics_v0(source, printed.text, file.dialect);
    ++compared;
    entries += decision.input_entry_count;
    if (!decision.preserved) {
      mismatched.push_back(file.path + ": " + std::to_string(decision.mismatch_count) + " of " +
                           std::to_string(decision.input_entry_count) + " entries differ");
    }
  }
  std::printf("%zu CSS files compared, %llu entries observed\n", compared,
              static_cast<unsigned long long>(entries));
  EXPECT_EQ(mismatched, std::vector<std::string>{});
}

}  // namespace
}  // namespace semantic_real_world_test
}  // namespace zavel_transform_passes::runtime::semantic_preservation
