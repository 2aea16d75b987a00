// What the shell state uses of the language features: telling a document that
// lies inside an installed package (a foreign style document, which the
// server reads but never changes) from the workspace's own, and the colour
// cache that the colour handlers share across threads.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zavel_lsp_server::services::language_features {

/// The package a path lies in below a "node_modules" directory.
struct NodeModulesPackage {
  std::string name{};       // "name" or "@scope/name"
  std::string root_path{};  // the path up to and including the package's directory
  std::string remainder{};  // the rest inside the package, joined with "/"; "." for the root
  bool operator==(const NodeModulesPackage&) const = default;
};

/// The package of the first "node_modules" component of the decoded path
/// `path` (a scope "@s" takes the next component as well); none when no
/// package name follows that component.
std::optional<NodeModulesPackage> node_modules_package_for_path(std::string_view path);

/// Whether `uri` is a "file://" URI of a style module whose decoded path lies
/// inside a package below a "node_modules" directory.
bool is_foreign_style_document_uri(std::string_view uri);

/// The colour entries the colour handlers computed, by document key, as
/// compact JSON text.
using LspDocumentColorCache = std::map<std::string, std::string>;

}  // namespace zavel_lsp_server::services::language_features
