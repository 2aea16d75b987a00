/*
 * Splits a package specifier into name and subpath, and builds from it the node_modules paths to
 * try above an importer, without checking that they exist. The same parsed form and the ancestor
 * walk also serve the manifest routes, which take their export keys, pattern matches and
 * style-entry test from here. Those routes get manifest text from an index that fills its two maps
 * on first use and keeps them for its lifetime. The index hands out views into the caller's
 * manifests, so their text must stay alive and unchanged while it is in use.
 */
#include "zavel-resolver/src/package_resolution.hpp"

#include "zavel-resolver/src/package_resolution_internal.hpp"
#include "zavel-resolver/src/path_mappings.hpp"
#include "zavel-resolver/src/style_identity.hpp"

#include <filesystem>

namespace zavel_resolver::style_resolution::package_resolution {

// The order matters: "./" pieces go first and slashes second, with no return to the first step.
// ".//a" becomes "a", but "/./a" becomes "./a", and "../a" is left as it is.
std::string_view strip_leading_dot_slashes(std::string_view text) {
  while (text.starts_with("./")) text.remove_prefix(2);
  while (text.starts_with('/')) text.remove_prefix(1);
  return text;
}

std::optional<ParsedPackageStyleSource> parse_package_style_source(std::string_view specifier) {
  ParsedPackageStyleSource parsed;
  if (specifier.starts_with("pkg:")) {
    // Dropped before the checks below, so they judge the rest: "pkg:./a" is refused just as "./a"
    // is.
    specifier.remove_prefix(4);
    parsed.has_pkg_prefix = true;
  }
  if (specifier.empty() || specifier.starts_with('.') || specifier.starts_with('/') ||
      is_external_style_module_source(specifier)) {
    return std::nullopt;
  }
  const std::size_t first_slash = specifier.find('/');
  std::string_view subpath;
  if (specifier.starts_with('@')) {
    // "@scope/name/rest": the scope and the name make the package name.
    if (first_slash == std::string_view::npos || first_slash < 2) return std::nullopt;
    const std::size_t second_slash = specifier.find('/', first_slash + 1);
    // For "@s/n/x" the slashes are at 2 and 4, which gives "n". Without a second slash the length
    // is huge and substr cuts it at the end of the text, so "@s/n" also gives "n".
    const std::string_view name = specifier.substr(first_slash + 1, second_slash - first_slash - 1);
    if (name.empty()) return std::nullopt;
    parsed.package_name = std::string(specifier.substr(0, second_slash));
    if (second_slash != std::string_view::npos) subpath = specifier.substr(second_slash + 1);
  } else {
    if (first_slash == 0) return std::nullopt;
    parsed.package_name = std::string(specifier.substr(0, first_slash));
    if (first_slash != std::string_view::npos) subpath = specifier.substr(first_slash + 1);
  }
  // A trailing slash leaves an empty subpath, so "name/" is treated as the package itself, like
  // "name".
  if (!subpath.empty()) parsed.subpath = std::string(subpath);
  return parsed;
}

// Callers stop at the first key that gives a result, so the spelling as written wins over the ones
// with an added extension. The extensions are added even if one is there: "a.scss" also yields
// "./a.scss.scss".
std::array<std::string, 4> package_export_subpath_keys(std::string_view subpath) {
  const std::string key = "./" + std::string(strip_leading_dot_slashes(subpath));
  return {key, key + ".scss", key + ".sass", key + ".css"};
}

bool is_package_style_export_entry(std::string_view target) {
  std::string_view rest = strip_leading_dot_slashes(target);
  while (rest.ends_with('/')) rest.remove_suffix(1);
  const std::size_t slash = rest.rfind('/');
  const std::string_view file_name =
      slash == std::string_view::npos ? rest : rest.substr(slash + 1);
  // Only the last dot counts and case matters: "theme.min.css" passes, while "theme.js",
  // "theme.CSS" and "theme." do not. ".." needs its own test below because its last dot is at 1,
  // not 0.
  const std::size_t dot = file_name.rfind('.');
  // A name that only begins with its dot ("." and "..", ".scss") has no extension.
  if (dot == std::string_view::npos || dot == 0 || file_name == "..") return true;
  const std::string_view extension = file_name.substr(dot + 1);
  return extension == "scss" || extension == "sass" || extension == "less" || extension == "css";
}

std::string substitute_package_export_pattern(std::string_view target, std::string_view captured) {
  // Package patterns substitute exactly as tsconfig targets do.
  return path_mappings::substitute_tsconfig_target_pattern(target, captured);
}

std::optional<std::string> match_package_export_subpath_pattern(std::string_view key,
                                                                std::string_view subpath) {
  const std::string_view pattern = strip_leading_dot_slashes(key);
  // Exactly one "*": a key without one is an exact key, read elsewhere.
  if (pattern.find('*') == std::string_view::npos) return std::nullopt;
  for (const std::string& subpath_key : package_export_subpath_keys(subpath)) {
    const std::optional<std::string_view> captured =
        path_mappings::match_tsconfig_path_pattern(pattern, strip_leading_dot_slashes(subpath_key));
    // Copied because the capture is only a view, and the key strings live no longer than this
    // loop.
    if (captured) return std::string(*captured);
  }
  return std::nullopt;
}

std::vector<std::string> ancestor_directories(std::string_view path) {
  std::vector<std::filesystem::path> components;
  for (const std::filesystem::path& component : std::filesystem::path(path)) {
    // Repeated and trailing separators show up as empty elements.
    if (component.empty() || component == ".") continue;
    // ".." is kept as an ordinary component, so "a/../b" gives "a/..", "a" and "".
    components.push_back(component);
  }
  const bool is_absolute = !components.empty() && components.front() == "/";
  std::vector<std::string> ancestors;
  // The root has no parent; a relative path's last parent is "".
  const std::size_t shortest = is_absolute ? 1 : 0;
  // The test runs before the decrement, so the full path itself is never listed. "/w/a/b.scss" has
  // 4 components and yields lengths 3, 2 and 1; an empty path stops at once.
  for (std::size_t length = components.size(); length-- > shortest;) {
    std::filesystem::path directory;
    for (std::size_t i = 0; i < length; ++i) directory /= components[i];
    ancestors.push_back(directory.string());
  }
  return ancestors;
}

std::vector<std::string> package_style_module_base_candidates(std::string_view importer,
                                                              std::string_view specifier) {
  const std::optional<ParsedPackageStyleSource> package = parse_package_style_source(specifier);
  if (!package) return {};
  std::vector<std::string> bases;
  for (const std::string& directory : ancestor_directories(importer)) {
    const std::string root =
        join_style_path(join_style_path(directory, "node_modules"), package->package_name);
    if (package->subpath) {
      // The order is the search order: within one level the direct path comes before "src", and a
      // nearer level comes before a farther one. A path already in the list is not added again.
      push_unique_pathbuf(bases, join_style_path(root, *package->subpath));
      push_unique_pathbuf(bases, join_style_path(join_style_path(root, "src"), *package->subpath));
    } else {
      push_unique_pathbuf(bases, root);
      push_unique_pathbuf(bases, join_style_path(root, "index"));
      push_unique_pathbuf(bases, join_style_path(root, "src/index"));
    }
  }
  return bases;
}

// Built on the first call, inside a const method through a mutable member, which is why concurrent
// look-ups need outside locking. Later calls return the same map.
const std::map<std::string, std::string_view>& PackageManifestIndex::by_directory() const {
  if (!by_directory_) {
    std::map<std::string, std::string_view>& map = by_directory_.emplace();
    for (const ZavelResolverStylePackageManifestV0& manifest : manifests_) {
      const std::string directory =
          std::filesystem::path(manifest.manifest_path).parent_path().string();
      // Plain assignment lets the last manifest of a directory win. The key is normalised here and
      // again in manifest_in, so differing spellings of a directory can meet.
      map[normalize_style_path(directory)] = manifest.json_text;
    }
  }
  return *by_directory_;
}

std::optional<std::string_view>
PackageManifestIndex::manifest_in(std::string_view directory) const {
  const auto found = by_directory().find(normalize_style_path(std::string(directory)));
  if (found == by_directory().end()) return std::nullopt;
  return found->second;
}

// Goes from cheap to costly: the first look-up is pure text, the second resolves one path on disk,
// and the last resolves every indexed directory, once. If node_modules/ui links to packages/ui,
// the second step finds a manifest listed under packages/ui; the last is for one listed under yet
// another link to it.
std::optional<std::string_view>
PackageManifestIndex::package_manifest(const std::string& package_directory) const {
  if (const std::optional<std::string_view> text = manifest_in(package_directory)) return text;
  const std::optional<std::string> canonical =
      canonicalize_zavel_resolver_style_identity_existing_path(package_directory);
  if (!canonical) return std::nullopt;
  if (const auto found = by_directory().find(*canonical); found != by_directory().end()) {
    return found->second;
  }
  if (!by_canonical_directory_) {
    std::map<std::string, std::string_view>& map = by_canonical_directory_.emplace();
    for (const auto& [directory, text] : by_directory()) {
      if (std::optional<std::string> identity =
              canonicalize_zavel_resolver_style_identity_existing_path(directory)) {
        // Unlike the assignment in by_directory, try_emplace keeps the first entry. The source map
        // is sorted by path, so the winner does not depend on the order in which the caller listed
        // the manifests. Directories without a canonical path are left out.
        map.try_emplace(std::move(*identity), text);
      }
    }
  }
  const auto found = by_canonical_directory_->find(*canonical);
  if (found == by_canonical_directory_->end()) return std::nullopt;
  return found->second;
}

}  // namespace zavel_resolver::style_resolution::package_resolution
