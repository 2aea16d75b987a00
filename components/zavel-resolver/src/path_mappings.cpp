/*
 * Turns a style-module specifier into base paths by comparing and cutting strings. The alias route
 * stops at the first alias that matches, while the tsconfig route collects every match, ranks them
 * and keeps the targets of the best rank. Both matchers return a view into the specifier, where an
 * empty view means "matched with nothing left over" and nullopt means "no match", so callers must
 * test the optional before the text. The match records also point into the caller's mappings, so
 * they must not outlive the call that builds them.
 */
#include "zavel-resolver/src/path_mappings.hpp"

#include "zavel-resolver/src/style_identity.hpp"

#include <algorithm>
#include <cstddef>
#include <tuple>

namespace zavel_resolver::style_resolution::path_mappings {
namespace {

/// A mapping whose pattern matched, with what ranks it against the others.
struct TsconfigPathMatch {
  const ZavelResolverTsconfigPathMappingV0* mapping = nullptr;
  bool is_exact = false;
  std::size_t prefix_length = 0;  // the whole pattern for an exact one
  std::size_t suffix_length = 0;  // 0 for an exact one
  std::size_t pattern_length = 0;
  std::string_view captured{};

  // The rank: more specific first. The position in the list is not part of
  // it; a stable sort keeps list order among equals.
  auto specificity() const {
    return std::tuple(is_exact, prefix_length, suffix_length, pattern_length);
  }
};

}  // namespace

std::optional<std::string_view> match_bundler_path_alias_pattern(std::string_view pattern,
                                                                 std::string_view specifier) {
  if (pattern.empty()) return std::nullopt;
  // Tested before plain equality, so the "$" is never compared as a literal character: "ui$"
  // matches "ui" but not the specifier "ui$".
  if (pattern.ends_with('$')) {
    if (specifier == pattern.substr(0, pattern.size() - 1)) return specifier.substr(0, 0);
    return std::nullopt;
  }
  if (specifier == pattern) return specifier.substr(0, 0);
  const bool ends_with_slash = pattern.ends_with('/');
  // The slash is counted as part of the prefix whether or not the pattern writes it. Both "ui" and
  // "ui/" give 3, so "ui/button" leaves "button" in either case.
  const std::size_t prefix_length = pattern.size() + (ends_with_slash ? 0 : 1);
  // For a pattern without a trailing slash, the length test also keeps the index on the next line
  // in range. With "ui", the specifier "uix" passes here and is refused there because its third
  // character is no slash.
  if (specifier.size() < prefix_length || !specifier.starts_with(pattern)) return std::nullopt;
  if (!ends_with_slash && specifier[pattern.size()] != '/') return std::nullopt;
  return specifier.substr(prefix_length);
}

std::vector<std::string> bundler_style_module_base_candidates(
    std::string_view specifier, std::span<const ZavelResolverBundlerPathAliasMappingV0> aliases) {
  // List order alone decides: with "ui" listed before "ui/icons", the specifier "ui/icons/x" goes
  // to the target of "ui" with the rest "icons/x".
  for (const ZavelResolverBundlerPathAliasMappingV0& alias : aliases) {
    const std::optional<std::string_view> rest =
        match_bundler_path_alias_pattern(alias.pattern, specifier);
    if (!rest) continue;
    // Joining an empty rest would add a trailing separator; the target stands alone.
    if (rest->empty()) return {alias.target_path};
    return {join_style_path(alias.target_path, *rest)};
  }
  return {};
}

std::string substitute_tsconfig_target_pattern(std::string_view target, std::string_view captured) {
  std::string out;
  out.reserve(target.size() + captured.size());
  for (const char c : target) {
    if (c == '*') {
      out.append(captured);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::optional<std::string_view> match_tsconfig_path_pattern(std::string_view pattern,
                                                            std::string_view specifier) {
  const std::size_t star = pattern.find('*');
  if (star == std::string_view::npos) {
    if (specifier == pattern) return specifier.substr(0, 0);
    return std::nullopt;
  }
  const std::string_view prefix = pattern.substr(0, star);
  const std::string_view suffix = pattern.substr(star + 1);
  if (suffix.find('*') != std::string_view::npos) return std::nullopt;
  // Keeps the prefix and suffix from sharing characters. "aba" both starts with "ab" and ends with
  // "ba", but for "ab*ba" it is shorter than 2 + 2 and is refused; without this test the unsigned
  // subtraction in the return would wrap.
  if (specifier.size() < prefix.size() + suffix.size()) return std::nullopt;
  if (!specifier.starts_with(prefix) || !specifier.ends_with(suffix)) return std::nullopt;
  return specifier.substr(prefix.size(), specifier.size() - prefix.size() - suffix.size());
}

std::vector<std::string> tsconfig_style_module_base_candidates(
    std::string_view specifier, std::span<const ZavelResolverTsconfigPathMappingV0> mappings) {
  std::vector<TsconfigPathMatch> matches;
  for (const ZavelResolverTsconfigPathMappingV0& mapping : mappings) {
    const std::optional<std::string_view> captured =
        match_tsconfig_path_pattern(mapping.pattern, specifier);
    if (!captured) continue;
    const std::size_t star = mapping.pattern.find('*');
    const bool is_exact = star == std::string::npos;
    matches.push_back({.mapping = &mapping,
                       .is_exact = is_exact,
                       .prefix_length = is_exact ? mapping.pattern.size() : star,
                       .suffix_length = is_exact ? 0 : mapping.pattern.size() - star - 1,
                       .pattern_length = mapping.pattern.size(),
                       .captured = *captured});
  }
  std::ranges::stable_sort(matches, [](const TsconfigPathMatch& a, const TsconfigPathMatch& b) {
    return a.specificity() > b.specificity();
  });
  std::vector<std::string> bases;
  for (const TsconfigPathMatch& match : matches) {
    // The matches are sorted best first, so the first different rank ends the tied group.
    // Wildcards that match one specifier with equal prefix and suffix lengths have the same text,
    // so tied mappings differ only in base path or targets. A best mapping without targets still
    // shuts out the lower ranks, and with no matches the loop body, and so front(), is never
    // reached.
    if (match.specificity() != matches.front().specificity()) break;
    for (const std::string& target : match.mapping->target_patterns) {
      // An absolute target replaces the base path.
      push_unique_pathbuf(
          bases, join_style_path(match.mapping->base_path,
                                 substitute_tsconfig_target_pattern(target, match.captured)));
    }
  }
  return bases;
}

}  // namespace zavel_resolver::style_resolution::path_mappings
