#include "zavel-lsp-server/src/services/language_features.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <utility>

namespace zavel_lsp_server::services::language_features {
namespace {

TEST(NodeModulesPackage, NamesThePackageBelowTheFirstNodeModules) {
  const std::pair<std::string_view, std::optional<NodeModulesPackage>> cases[] = {
      {"/w/node_modules/pkg/dist/a.css",
       NodeModulesPackage{"pkg", "/w/node_modules/pkg", "dist/a.css"}},
      {"/w/node_modules/@s/pkg/a.css",
       NodeModulesPackage{"@s/pkg", "/w/node_modules/@s/pkg", "a.css"}},
      {"/w/node_modules/pkg", NodeModulesPackage{"pkg", "/w/node_modules/pkg", "."}},
      {"/w/node_modules/a/node_modules/b/x.css",
       NodeModulesPackage{"a", "/w/node_modules/a", "node_modules/b/x.css"}},
      {"node_modules/pkg/x.css", NodeModulesPackage{"pkg", "node_modules/pkg", "x.css"}},
      {"/w/node_modules", std::nullopt},
      {"/w/node_modules/@s", std::nullopt},
      {"/w/my_node_modules/pkg/a.css", std::nullopt},
      {"/w/src/a.css", std::nullopt},
  };
  for (const auto& [path, package] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(node_modules_package_for_path(path), package);
  }
}

TEST(ForeignStyleDocument, IsAStyleModuleFileInsideAnInstalledPackage) {
  const std::pair<std::string_view, bool> cases[] = {
      {"file:///w/node_modules/pkg/a.css", true},
      {"file:///w/node_modules/%40s/pkg/a.scss", true},
      {"file:///w/node_modules/pkg/index.js", false},
      {"file:///w/src/a.css", false},
      {"untitled:/w/node_modules/pkg/a.css", false},
      {"file:///w/node_modules/pkg/%zz.css", false},
  };
  for (const auto& [uri, is_foreign] : cases) {
    SCOPED_TRACE(uri);
    EXPECT_EQ(is_foreign_style_document_uri(uri), is_foreign);
  }
}

}  // namespace
}  // namespace zavel_lsp_server::services::language_features
