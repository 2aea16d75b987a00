// Package-style specifiers turned into base candidate paths the way a style
// toolchain reads package manifests: the "exports" map with style
// conditions, the "imports" map for "#" specifiers, the top-level "sass",
// "scss" and "style" entry fields, the "pkg:" importer form, and a plain
// node_modules fallback. Every base path is later expanded with extensions
// and partial names by the resolution step.
//
// Invariant: manifests are never read from disk: the caller passes their
// text. The only file-system access is the canonical-path look-up of the
// identity layer, used to find a node_modules directory's manifest through
// symbolic links.
// Invariant: nothing fails. A manifest that is not JSON, nests too deeply, or
// whose top level is not an object is passed over as if it had no entry;
// "blocked" is an outcome (the package says there is no such export), not an
// error.
// Invariant: no walk here recurses with the input: manifest text is turned
// away above a fixed nesting depth before it is parsed, and nested export
// conditions are read with an explicit stack.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_resolver::style_resolution::package_resolution {

/// One package manifest as the query layer supplies it.
struct ZavelResolverStylePackageManifestV0 {
  std::string manifest_path{};  // the "package.json" path
  std::string json_text{};      // its text, unparsed
  bool operator==(const ZavelResolverStylePackageManifestV0&) const = default;
};

/// A specifier read as a package name and an optional subpath.
struct ParsedPackageStyleSource {
  std::string package_name{};            // "name" or "@scope/name"
  std::optional<std::string> subpath{};  // absent when empty
  bool has_pkg_prefix = false;           // written as "pkg:..."
  bool operator==(const ParsedPackageStyleSource&) const = default;
};

/// Base paths of a manifest-driven route, or blocked: a blocked result makes
/// the caller skip the routes that would follow.
struct PackageStyleModuleBaseCandidates {
  std::vector<std::string> base_paths{};  // ordered, free of equal paths; empty when blocked
  bool is_blocked = false;
  bool operator==(const PackageStyleModuleBaseCandidates&) const = default;
};

/// `specifier` read as a package: a leading "pkg:" is dropped and
/// remembered; then nothing when the rest is empty, begins with "." or "/",
/// or is external; "@scope/name[/subpath]" needs a scope of at least two
/// bytes and a non-empty name; otherwise the name runs to the first "/".
std::optional<ParsedPackageStyleSource> parse_package_style_source(std::string_view specifier);

/// The four "exports" keys tried for `subpath`, with leading "./" and then
/// "/" stripped to t: "./t", "./t.scss", "./t.sass", "./t.css".
std::array<std::string, 4> package_export_subpath_keys(std::string_view subpath);

/// Whether an export target may name a style file: after leading "./" and
/// "/" are stripped, it has no extension, or "scss", "sass", "less" or
/// "css" exactly.
bool is_package_style_export_entry(std::string_view target);

/// `target` with every "*" replaced by `captured`.
std::string substitute_package_export_pattern(std::string_view target, std::string_view captured);

/// What the "*" of the "exports" pattern `key` captures from the first of
/// `subpath`'s four export keys that fits it (both sides stripped of leading
/// "./" and "/"), or none; a key without exactly one "*" fits nothing, and
/// the prefix and suffix around the "*" may not overlap.
std::optional<std::string> match_package_export_subpath_pattern(std::string_view key,
                                                                std::string_view subpath);

/// The directories above `path`, nearest first, as `std::filesystem::path`
/// walks them: "/w/a/b.scss" gives "/w/a", "/w", "/"; "a/b.scss" gives "a"
/// and "" (the current directory). Empty for "", "/" and any root.
std::vector<std::string> ancestor_directories(std::string_view path);

/// The node_modules fallback: for each directory above the importer, nearest
/// first, D/node_modules/name/subpath and D/node_modules/name/src/subpath, or
/// without a subpath D/node_modules/name, .../name/index and
/// .../name/src/index. Empty when the specifier is no package or the importer
/// has no parent. The "pkg:" form counts like the plain one.
std::vector<std::string> package_style_module_base_candidates(std::string_view importer,
                                                              std::string_view specifier);

/// The manifests of a workspace, indexed once for any number of resolutions
/// and only when a resolution first asks: by the normalised path of their
/// directory (a later manifest of one directory replaces an earlier one) and
/// by that directory's canonical path. Borrows `manifests`, which must
/// outlive it. One thread at a time.
class PackageManifestIndex {
public:
  explicit PackageManifestIndex(std::span<const ZavelResolverStylePackageManifestV0> manifests)
      : manifests_(manifests) {}

  /// The manifest text of the directory `directory`, by its normalised path.
  std::optional<std::string_view> manifest_in(std::string_view directory) const;

  /// The manifest text of the package directory `package_directory`: by its
  /// normalised path, else by its canonical path, else the first manifest
  /// directory (in path order) that shares that canonical path.
  std::optional<std::string_view> package_manifest(const std::string& package_directory) const;

private:
  const std::map<std::string, std::string_view>& by_directory() const;

  std::span<const ZavelResolverStylePackageManifestV0> manifests_;
  mutable std::optional<std::map<std::string, std::string_view>> by_directory_;
  mutable std::optional<std::map<std::string, std::string_view>> by_canonical_directory_;
};

/// For each directory D above the importer, nearest first, the entry of the
/// manifest of D/node_modules/<name> (found by its normalised path, else
/// through canonical paths) that the specifier selects: "exports" (subpath
/// keys, then patterns; a present map without a match blocks), else the
/// top-level "sass", "scss" and "style" fields ("pkg:" skips "scss"). Each
/// resolved level contributes its target joined to that node_modules
/// directory; a blocked level blocks the whole route at once. Empty when the
/// specifier is no package or the importer has no parent.
PackageStyleModuleBaseCandidates package_manifest_style_module_base_candidates(
    std::string_view importer, std::string_view specifier,
    std::span<const ZavelResolverStylePackageManifestV0> manifests);
PackageStyleModuleBaseCandidates
package_manifest_style_module_base_candidates(std::string_view importer, std::string_view specifier,
                                              const PackageManifestIndex& manifests);

/// The "imports" route of a "#" specifier: the nearest manifest above the
/// importer whose "imports" entry decides: a "./" target joined to the
/// manifest's directory, nothing for a "#" or external target, the package
/// routes of a bare package target; a null entry blocks.
PackageStyleModuleBaseCandidates package_import_style_module_base_candidates(
    std::string_view importer, std::string_view specifier,
    std::span<const ZavelResolverStylePackageManifestV0> manifests);
PackageStyleModuleBaseCandidates
package_import_style_module_base_candidates(std::string_view importer, std::string_view specifier,
                                            const PackageManifestIndex& manifests);

}  // namespace zavel_resolver::style_resolution::package_resolution
