// The manifest-reading half of the package routes: everything that looks
// into a parsed "package.json".

#include "zavel-resolver/src/package_resolution.hpp"

#include "json_reader/src/json_reader.hpp"
#include "zavel-resolver/src/package_resolution_internal.hpp"
#include "zavel-resolver/src/path_mappings.hpp"
#include "zavel-resolver/src/style_identity.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <utility>

namespace zavel_resolver::style_resolution::package_resolution {
namespace {

// A manifest is no record: its "exports" and "imports" maps nest to any
// depth, mix strings, arrays, objects and null as the package likes, and are
// asked about out of order ("." before the conditions, exact subpath keys
// before the patterns, patterns by specificity), while anything else in it is
// passed over. So it is read as a value tree, after the pull reader has
// checked the text, and never through field tables. Ordered: conditions are
// tried in document order.
using Json = nlohmann::ordered_json;

/// The outcome of a manifest entry that exists: blocked (the package says
/// there is no such export, or has an "exports" map without a matching style
/// entry) or resolved with a target. An entry that does not apply at all is
/// not one of these: the readers return none for it.
struct PackageJsonEntryResolution {
  std::optional<std::string> resolved_target{};  // none when blocked

  bool is_blocked() const { return !resolved_target.has_value(); }
  /// The resolution with every "*" of its target replaced by `captured`;
  /// blocked stays blocked.
  PackageJsonEntryResolution map_resolved(std::string_view captured) const {
    if (is_blocked()) return *this;
    return {.resolved_target = substitute_package_export_pattern(*resolved_target, captured)};
  }
};

/// The manifest's top-level object, or none for text that is not JSON (only
/// white space may follow the value), nests too deeply, or is no object.
std::optional<Json> parse_manifest(std::string_view text) {
  // The nesting cap keeps trees of hostile depth from ever being built.
  if (!json_reader::check_json_document(text)) return std::nullopt;
  // Parsed in the library's non-throwing mode, so no exception can leave.
  Json document = Json::parse(text, nullptr, false);
  if (document.is_discarded() || !document.is_object()) return std::nullopt;
  return document;
}

const Json* find_member(const Json& object, std::string_view key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

enum class ExportReading : uint8_t {
  SassNode,  // the "pkg:" importer's reading
  Policy,    // the ordinary reading, with its style-only switch
};

/// The first reading of `root` that is not nothing, depth first as the
/// readers nest: an explicit stack, so a deep value cannot exhaust the
/// call stack.
std::optional<PackageJsonEntryResolution> read_export_entry(const Json* root, ExportReading reading,
                                                            bool style_only) {
  struct Pending {
    const Json* value = nullptr;
    bool style_only = false;
  };
  std::vector<Pending> pending;
  if (root != nullptr) pending.push_back({root, style_only});
  while (!pending.empty()) {
    const auto [value, only] = pending.back();
    pending.pop_back();
    if (value->is_null()) return PackageJsonEntryResolution{};
    if (value->is_string()) {
      const std::string& target = value->get_ref<const std::string&>();
      const bool needs_style_entry = reading == ExportReading::SassNode || only;
      if (needs_style_entry && !is_package_style_export_entry(target)) continue;
      return PackageJsonEntryResolution{.resolved_target = target};
    }
    // Pushed in reverse, so that the first candidate is read first.
    const std::size_t first_pushed = pending.size();
    if (value->is_array()) {
      for (const Json& element : *value) pending.push_back({&element, only});
    } else if (value->is_object() && reading == ExportReading::SassNode) {
      for (const std::string_view key : {".", "sass", "style", "default"}) {
        if (const Json* member = find_member(*value, key)) pending.push_back({member, false});
      }
    } else if (value->is_object()) {
      // "." first with the caller's switch; then the style conditions in
      // document order, "default" with the switch on; other keys skipped.
      if (const Json* dot = find_member(*value, ".")) pending.push_back({dot, only});
      for (const auto& [key, member] : value->items()) {
        if (key == "sass" || key == "scss" || key == "style") {
          pending.push_back({&member, false});
        } else if (key == "default") {
          pending.push_back({&member, true});
        }
      }
    }
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first_pushed), pending.end());
  }
  return std::nullopt;
}

/// The members of the JSON object `object` whose key holds exactly one "*",
/// most specific first: by the length before the "*", then by key length,
/// both descending, then in document order. Empty when `object` is no object.
/// The views and pointers refer into `object`.
std::vector<std::pair<std::string_view, const Json*>>
sorted_package_pattern_entries(const Json& object) {
  std::vector<std::pair<std::string_view, const Json*>> entries;
  if (!object.is_object()) return entries;
  for (const auto& [key, value] : object.items()) {
    if (std::ranges::count(key, '*') == 1) entries.emplace_back(key, &value);
  }
  std::ranges::stable_sort(entries, [](const auto& a, const auto& b) {
    const std::size_t a_star = a.first.find('*');
    const std::size_t b_star = b.first.find('*');
    if (a_star != b_star) return a_star > b_star;
    return a.first.size() > b.first.size();
  });
  return entries;
}

/// The Sass "pkg:" importer's reading of an "exports" value: none for no
/// value, a boolean or a number, or a string that is no style entry;
/// blocked for null; an array gives its first element that reads as
/// something; an object its first member among ".", "sass", "style" and
/// "default" (in that order) that does.
std::optional<PackageJsonEntryResolution> read_sass_node_package_export_entry(const Json* value) {
  return read_export_entry(value, ExportReading::SassNode, false);
}

/// The ordinary reading of an "exports" or "imports" value: none for no
/// value, a boolean or a number; blocked for null; a string resolves unless
/// `style_only` is on and it is no style entry; an array gives its first
/// element that reads as something; an object its "." member, else the first
/// member in document order among the conditions "sass", "scss" and "style"
/// (read with the switch off) and "default" (read with the switch on).
std::optional<PackageJsonEntryResolution> read_package_export_entry_with_policy(const Json* value,
                                                                                bool style_only) {
  return read_export_entry(value, ExportReading::Policy, style_only);
}

/// The entry that `package` selects in one node_modules manifest.
std::optional<PackageJsonEntryResolution>
read_package_manifest_entry(const Json& manifest, const ParsedPackageStyleSource& package) {
  const auto read = [&package](const Json* value) {
    return package.has_pkg_prefix ? read_sass_node_package_export_entry(value)
                                  : read_package_export_entry_with_policy(value, true);
  };
  if (const Json* exports = find_member(manifest, "exports")) {
    // An "exports" map is the package's whole public surface: whatever it
    // does not export is blocked.
    const PackageJsonEntryResolution BLOCKED{};
    std::optional<PackageJsonEntryResolution> found;
    if (!package.subpath) {
      found = read(exports);
    } else if (!exports->is_object()) {
      return BLOCKED;
    } else {
      for (const std::string& key : package_export_subpath_keys(*package.subpath)) {
        found = read(find_member(*exports, key));
        if (found) break;
      }
      for (const auto& [key, value] : sorted_package_pattern_entries(*exports)) {
        if (found) break;
        const std::optional<std::string> captured =
            match_package_export_subpath_pattern(key, *package.subpath);
        if (!captured) continue;
        if (const auto resolution = read(value)) found = resolution->map_resolved(*captured);
      }
    }
    return found.value_or(BLOCKED);
  }
  if (package.subpath) return std::nullopt;
  // The "pkg:" importer does not know the "scss" field.
  static constexpr std::array<std::string_view, 3> ORDINARY_ENTRY_FIELDS{"sass", "scss", "style"};
  static constexpr std::array<std::string_view, 2> PKG_ENTRY_FIELDS{"sass", "style"};
  const std::span<const std::string_view> entry_fields =
      package.has_pkg_prefix ? std::span<const std::string_view>(PKG_ENTRY_FIELDS)
                             : std::span<const std::string_view>(ORDINARY_ENTRY_FIELDS);
  for (const std::string_view field : entry_fields) {
    const Json* value = find_member(manifest, field);
    if (value != nullptr && value->is_string()) {
      return PackageJsonEntryResolution{.resolved_target = value->get<std::string>()};
    }
  }
  return std::nullopt;
}

/// The "imports" entry of `manifest` that `specifier` selects: its exact
/// key, else the most specific "*" key whose two sides frame the specifier.
std::optional<PackageJsonEntryResolution> read_package_import_entry(const Json& manifest,
                                                                    std::string_view specifier) {
  const Json* imports = find_member(manifest, "imports");
  if (imports == nullptr || !imports->is_object()) return std::nullopt;
  if (auto exact = read_package_export_entry_with_policy(find_member(*imports, specifier), true)) {
    return exact;
  }
  for (const auto& [key, value] : sorted_package_pattern_entries(*imports)) {
    // The key holds exactly one "*", so the wildcard matcher applies as is.
    const std::optional<std::string_view> captured =
        path_mappings::match_tsconfig_path_pattern(key, specifier);
    if (!captured) continue;
    if (const auto resolution = read_package_export_entry_with_policy(value, true)) {
      return resolution->map_resolved(*captured);
    }
  }
  return std::nullopt;
}

}  // namespace

PackageStyleModuleBaseCandidates package_manifest_style_module_base_candidates(
    std::string_view importer, std::string_view specifier,
    std::span<const ZavelResolverStylePackageManifestV0> manifests) {
  return package_manifest_style_module_base_candidates(importer, specifier,
                                                       PackageManifestIndex(manifests));
}

PackageStyleModuleBaseCandidates
package_manifest_style_module_base_candidates(std::string_view importer, std::string_view specifier,
                                              const PackageManifestIndex& manifests) {
  const std::optional<ParsedPackageStyleSource> package = parse_package_style_source(specifier);
  if (!package) return {};
  PackageStyleModuleBaseCandidates candidates;
  for (const std::string& directory : ancestor_directories(importer)) {
    const std::string package_directory =
        join_style_path(join_style_path(directory, "node_modules"), package->package_name);
    const std::optional<std::string_view> text = manifests.package_manifest(package_directory);
    if (!text) continue;
    const std::optional<Json> manifest = parse_manifest(*text);
    if (!manifest) continue;
    const std::optional<PackageJsonEntryResolution> entry =
        read_package_manifest_entry(*manifest, *package);
    if (!entry) continue;
    // A nearer level's finds are dropped: the package itself forbids the import.
    if (entry->is_blocked()) return {.is_blocked = true};
    push_unique_pathbuf(
        candidates.base_paths,
        join_style_path(package_directory, strip_leading_dot_slashes(*entry->resolved_target)));
  }
  return candidates;
}

PackageStyleModuleBaseCandidates package_import_style_module_base_candidates(
    std::string_view importer, std::string_view specifier,
    std::span<const ZavelResolverStylePackageManifestV0> manifests) {
  return package_import_style_module_base_candidates(importer, specifier,
                                                     PackageManifestIndex(manifests));
}

PackageStyleModuleBaseCandidates
package_import_style_module_base_candidates(std::string_view importer, std::string_view specifier,
                                            const PackageManifestIndex& manifests) {
  for (const std::string& directory : ancestor_directories(importer)) {
    const std::optional<std::string_view> text = manifests.manifest_in(directory);
    if (!text) continue;
    const std::optional<Json> manifest = parse_manifest(*text);
    if (!manifest) continue;
    const std::optional<PackageJsonEntryResolution> entry =
        read_package_import_entry(*manifest, specifier);
    if (!entry) continue;
    if (entry->is_blocked()) return {.is_blocked = true};
    const std::string& target = *entry->resolved_target;
    if (target.starts_with("./")) {
      return {.base_paths = {join_style_path(directory, strip_leading_dot_slashes(target))}};
    }
    // Imports do not chain: a "#" target would be another round of this route.
    if (target.starts_with('#') || is_external_style_module_source(target)) return {};
    PackageStyleModuleBaseCandidates candidates =
        package_manifest_style_module_base_candidates(importer, target, manifests);
    if (candidates.is_blocked) return candidates;
    for (std::string& base : package_style_module_base_candidates(importer, target)) {
      push_unique_pathbuf(candidates.base_paths, base);
    }
    return candidates;
  }
  return {};
}

}  // namespace zavel_resolver::style_resolution::package_resolution
