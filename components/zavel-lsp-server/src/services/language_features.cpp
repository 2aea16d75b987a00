#include "zavel-lsp-server/src/services/language_features.hpp"

#include "zavel-lsp-server/src/protocol.hpp"
#include "zavel-query/src/style/language.hpp"

#include <vector>

namespace zavel_lsp_server::services::language_features {

namespace {

constexpr std::string_view FILE_SCHEME = "file://";

std::string join(const std::vector<std::string_view>& parts, std::size_t begin, std::size_t end) {
  std::string joined;
  for (std::size_t i = begin; i < end; ++i) {
    if (i > begin) joined += '/';
    joined += parts[i];
  }
  return joined;
}

}  // namespace

std::optional<NodeModulesPackage> node_modules_package_for_path(std::string_view path) {
  // Components split at "/", keeping an empty first one for an absolute path
  // so that joining them gives the path back.
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == path.npos ? path.npos : slash - start));
    if (slash == path.npos) break;
    start = slash + 1;
  }
  std::size_t index = 0;
  while (index < parts.size() && parts[index] != "node_modules") ++index;
  std::size_t name_end = index + 2;
  if (name_end <= parts.size() && parts[index + 1].starts_with('@')) ++name_end;
  if (name_end > parts.size() || parts[name_end - 1].empty()) return std::nullopt;
  const std::string remainder = join(parts, name_end, parts.size());
  return NodeModulesPackage{.name = join(parts, index + 1, name_end),
                            .root_path = join(parts, 0, name_end),
                            .remainder = remainder.empty() ? "." : remainder};
}

bool is_foreign_style_document_uri(std::string_view uri) {
  if (!uri.starts_with(FILE_SCHEME) || !zavel_query::style::language::from_module_path(uri)) {
    return false;
  }
  const std::optional<std::string> path =
      protocol::percent_decode_uri_path(uri.substr(FILE_SCHEME.size()));
  return path && node_modules_package_for_path(*path).has_value();
}

}  // namespace zavel_lsp_server::services::language_features
