// The two configured rewrite routes of style-module resolution: bundler
// aliases (a resolve-alias table where the first matching alias wins and a
// trailing "$" marks an exact alias) and tsconfig "paths" mappings (exact and
// single-"*" patterns with several targets, where the most specific pattern
// wins). Each turns a specifier into base paths, which the resolution step
// expands with extensions and partial names; it also uses the two matchers to
// tell which route a confirmed resolution came through.
//
// Invariant: purely lexical: nothing here touches the file system, and no
// operation fails; a mapping that does not fit the specifier contributes
// nothing.
// Invariant: the mappings are produced elsewhere (workspace configuration,
// runner and query inputs) and only interpreted here, in the order given.
#pragma once

#include "base/src/result.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_resolver::style_resolution::path_mappings {

/// One entry of a bundler's resolve-alias table.
struct ZavelResolverBundlerPathAliasMappingV0 {
  std::string pattern{};      // the alias, optionally ending in "$" (exact alias)
  std::string target_path{};  // the directory or file the alias stands for
  bool operator==(const ZavelResolverBundlerPathAliasMappingV0&) const = default;
};

/// One key of a tsconfig "paths" table with its targets.
struct ZavelResolverTsconfigPathMappingV0 {
  std::string base_path{};                     // the directory the targets are relative to
  std::string pattern{};                       // the "paths" key: exact, or with one "*"
  std::vector<std::string> target_patterns{};  // in configuration order
  bool operator==(const ZavelResolverTsconfigPathMappingV0&) const = default;
};

/// The rest of `specifier` after the alias `pattern`, or none when the alias
/// does not apply. An empty pattern matches nothing; "name$" matches only
/// "name" (empty rest); "name" matches "name" (empty rest) and "name/..."
/// (the rest after the slash); a pattern ending in "/" is its own prefix. The
/// view points into `specifier`.
std::optional<std::string_view> match_bundler_path_alias_pattern(std::string_view pattern,
                                                                 std::string_view specifier);

/// The base path of the first alias, in list order, that matches
/// `specifier`: its target joined with the rest, or the target itself when
/// the rest is empty. Empty when no alias matches; never more than one path.
std::vector<std::string> bundler_style_module_base_candidates(
    std::string_view specifier, std::span<const ZavelResolverBundlerPathAliasMappingV0> aliases);

/// The text that the "*" of `pattern` captures in `specifier`, or none. A
/// pattern without "*" captures the empty text from an equal specifier only;
/// a pattern with a second "*" matches nothing; the prefix and suffix around
/// the "*" may not overlap in the specifier. The view points into `specifier`.
std::optional<std::string_view> match_tsconfig_path_pattern(std::string_view pattern,
                                                            std::string_view specifier);

/// `target` with every "*" replaced by `captured` (a target without "*" is
/// returned as it is; an empty capture removes the "*"s).
std::string substitute_tsconfig_target_pattern(std::string_view target, std::string_view captured);

/// The base paths of the most specific matching mappings: exact patterns
/// before wildcards, then the longest prefix, suffix and pattern; every
/// mapping tied with the best one contributes, in list order, each target in
/// order with its "*"s replaced by the capture, joined to the mapping's base
/// path (an absolute target stands alone). Equal paths are kept once.
std::vector<std::string>
tsconfig_style_module_base_candidates(std::string_view specifier,
                                      std::span<const ZavelResolverTsconfigPathMappingV0> mappings);

/// Writes {"pattern", "targetPath"}.
void write_json(json_writer::JsonSink& sink, const ZavelResolverBundlerPathAliasMappingV0& mapping);
/// Writes {"basePath", "pattern", "targetPatterns"}.
void write_json(json_writer::JsonSink& sink, const ZavelResolverTsconfigPathMappingV0& mapping);

/// Reads one mapping from a JSON text. Unknown keys are ignored. Every
/// failure reads "path: reason at line L column C": a value that is no object
/// is expected as "struct ZavelResolverBundlerPathAliasMappingV0" (or
/// "…ZavelResolverTsconfigPathMappingV0"), a member of the wrong shape names
/// its own type, and malformed or too deeply nested text fails where reading
/// stopped.
base::Result<ZavelResolverBundlerPathAliasMappingV0>
read_bundler_path_alias_mapping_json(std::string_view json_text);
base::Result<ZavelResolverTsconfigPathMappingV0>
read_tsconfig_path_mapping_json(std::string_view json_text);

}  // namespace zavel_resolver::style_resolution::path_mappings
