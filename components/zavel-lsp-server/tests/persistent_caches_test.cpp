/*
 * Pins two behaviours of the server's caches: how initialization options overwrite the storage
 * paths, and when the results derived from a document's text are rebuilt. The storage tests push
 * raw JSON through read_initialize_params and compare the whole config, so a field changed by
 * mistake fails too. The index tests call refresh_document_reusable_indexes on a hand-built
 * document and look at what it leaves there.
 */
#include "zavel-lsp-server/src/services/persistent_caches.hpp"

#include "zavel-parser/src/instrumentation.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_lsp_server::services::persistent_caches {
namespace {

using nlohmann::ordered_json;

// Each path gets a different value, so one that is swapped, cleared or wrongly kept shows in the
// comparison.
LspCacheStorageConfigV0 configured() {
  return {.initialization_global_storage_path = "/g",
          .initialization_workspace_storage_path = "/w",
          .initialization_log_path = "/l",
          .command_line_cache_dir = "/c",
          .cache_location_mode = 1};
}

TEST(CacheStorage, StorageObjectSetsOrClearsEachPath) {
  LspCacheStorageConfigV0 config = configured();
  config.apply_initialization_options(
      workspace_folders::read_initialize_params(
          R"({"initializationOptions": {"storage": {"globalStoragePath": "/g2", "workspaceStoragePath": "", "logPath": 3}}})")
          .initialization_options);
  // A storage object decides all three initialization paths at once: the empty string and the
  // number 3 both clear their path instead of keeping "/w" and "/l".
  LspCacheStorageConfigV0 expected = configured();
  expected.initialization_global_storage_path = "/g2";
  expected.initialization_workspace_storage_path = std::nullopt;
  expected.initialization_log_path = std::nullopt;
  EXPECT_EQ(config, expected);
}

TEST(CacheStorage, ParamsWithoutAStorageObjectChangeNothing) {
  for (const char* text : {R"({})", R"({"initializationOptions": {"storage": "/g"}})",
                           R"({"initializationOptions": []})", R"([])"}) {
    SCOPED_TRACE(text);
    LspCacheStorageConfigV0 config = configured();
    config.apply_initialization_options(
        workspace_folders::read_initialize_params(text).initialization_options);
    EXPECT_EQ(config, configured());
  }
  // The empty text is not valid JSON, yet it must read like params without options.
  LspCacheStorageConfigV0 config = configured();
  config.apply_initialization_options(
      workspace_folders::read_initialize_params("").initialization_options);
  EXPECT_EQ(config, configured());
}

}  // namespace
}  // namespace zavel_lsp_server::services::persistent_caches

namespace zavel_lsp_server::services::persistent_caches {
namespace {

TEST(ReusableIndexes, StyleDocumentsGetTheirSummaryAndOtherDocumentsNone) {
  const std::pair<const char*, std::optional<std::string_view>> cases[] = {
      {"file:///w/a.module.scss", "scss"},
      {"file:///w/a.less", "less"},
      {"file:///w/a.sass", std::nullopt},  // indented Sass is read as a source
      {"file:///w/a.tsx", std::nullopt},
  };
  for (const auto& [uri, language] : cases) {
    SCOPED_TRACE(uri);
    document_state::LspTextDocumentState document{.uri = uri, .text = ".a { color: }"};
    // Planted so that the check below can tell a refresh that drops old feedback from one that
    // ignores it.
    document.optimizing_tier_feedback.emplace();
    refresh_document_reusable_indexes(document, {});
    EXPECT_FALSE(document.optimizing_tier_feedback);
    EXPECT_TRUE(document.text_hash);
    // This asserts because the lines below dereference the summary.
    ASSERT_EQ(document.style_summary.has_value(), language.has_value());
    if (language) {
      EXPECT_EQ(document.style_summary->language, *language);
      EXPECT_EQ(document.style_summary->selector_names, std::vector<std::string>{"a"});
      EXPECT_EQ(document.style_summary->diagnostic_count, 1U);
    }
  }
}

TEST(ReusableIndexes, ARefreshReadsATextOnlyOnce) {
  using zavel_parser::instrumentation::PARSE_INSTRUMENTATION;
  document_state::LspTextDocumentState document{.uri = "file:///w/a.css", .text = ".a { color: }"};
  PARSE_INSTRUMENTATION.emplace();
  refresh_document_reusable_indexes(document, {});
  // A refresh for new resolution inputs: the text is the same.
  refresh_document_reusable_indexes(document, {});
  // Two refreshes, one parse: the second reuses the memo left by the first.
  EXPECT_EQ(PARSE_INSTRUMENTATION->calls, 1u);
  // A text changed with a fresh memo, as a change notification does.
  document.text = ".b {}";
  // The memo still describes `.a`; assigning `text` does not replace it.
  document.memo = {};
  refresh_document_reusable_indexes(document, {});
  EXPECT_EQ(PARSE_INSTRUMENTATION->calls, 2u);
  // The instrumentation outlives this test, so it is emptied for whatever runs next.
  PARSE_INSTRUMENTATION.reset();
  EXPECT_EQ(document.style_summary->selector_names, std::vector<std::string>{"b"});
}

}  // namespace
}  // namespace zavel_lsp_server::services::persistent_caches
