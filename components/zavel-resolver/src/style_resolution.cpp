/*
 * Turns an importer path and a style specifier into an ordered list of candidate paths, then
 * confirms one of them against known paths, disk identities or the live file system. Candidate
 * order is precedence: the collector appends route by route, and each confirmation pass takes the
 * first candidate that fits. The confirmed path is then credited to a route and a symlink chain is
 * inspected for the result. Single calls and the batch share summarize_resolution and differ in
 * how the ConfirmationLookup is prepared. The closing policy summary is a fixed description that
 * the resolving code does not read.
 */
#include "zavel-resolver/src/style_resolution.hpp"

#include "base/src/enum_text.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <sys/stat.h>

namespace zavel_resolver::style_resolution {
namespace {

using ConfirmationKind = ZavelResolverStyleModuleConfirmationKindV0;
using ResolutionKind = ZavelResolverStyleModuleResolutionKindV0;
using Status = ZavelResolverSpecifierResolutionStatusV0;

// The suffixes a base without extension is tried with, CSS Modules forms
// first, each followed by its partial form.
constexpr std::array<std::string_view, 8> STYLE_MODULE_SUFFIXES{
    ".module.scss", ".module.sass", ".module.css", ".module.less",
    ".scss",        ".sass",        ".css",        ".less",
};

// Copied as it stands into every batch report; it does not depend on which mappings or manifests
// were passed.
constexpr std::array<std::string_view, 6> RUNTIME_READY_SURFACES{
    "specifierResolutionRuntime", "batchStyleModuleResolution", "bundlerPathAliasMapping",
    "tsconfigPathMapping",        "packageManifestResolution",  "externalSpecifierFiltering",
};

// A specifier after its webpack-style "~" is dropped: "~/x" loses two bytes,
// "~x" one; a lone "~" is kept as written.
struct TildeStripped {
  // A view into the caller's text, so that text must outlive this value.
  std::string_view specifier;
  bool had_tilde = false;
};

TildeStripped strip_tilde(std::string_view specifier) {
  // Tested before the bare "~" form: otherwise "~/a.scss" would become "/a.scss", which
  // importer_relative_base takes for an absolute path.
  if (specifier.starts_with("~/")) return {specifier.substr(2), true};
  if (specifier.size() >= 2 && specifier.starts_with('~')) return {specifier.substr(1), true};
  return {specifier, false};
}

// The base of the importer-relative route: an absolute specifier stands
// alone; otherwise it is read from the importer's directory.
std::string importer_relative_base(std::string_view importer, std::string_view specifier) {
  // Returned without looking at the importer, so "/styles/a.scss" gives the same base for every
  // importer.
  if (specifier.starts_with('/')) return std::string(specifier);
  if (const std::optional<std::string> parent = style_path_parent(importer)) {
    return join_style_path(*parent, specifier);
  }
  // An importer without a parent leaves nothing to join with, so the specifier is used as written.
  return std::string(specifier);
}

void push_each_base(std::vector<std::string>& candidates, std::span<const std::string> bases,
                    bool add_extensions) {
  // All forms of one base are appended before the next base is looked at, so a suffixed form of
  // the first base outranks the plain form of the second.
  for (const std::string& base : bases) {
    push_style_module_path_candidates(candidates, base, add_extensions);
  }
}

// Appends the candidates of the load-path roots, each root joined with the
// specifier and expanded without extensions; none unless some root is given
// and the specifier is load-path shaped.
void push_load_path_candidates(std::vector<std::string>& candidates, std::string_view specifier,
                               std::span<const std::string> load_path_roots) {
  // Leaving the list untouched matters to classify_confirmed, which reads an empty result as "the
  // load-path route does not apply".
  if (load_path_roots.empty() || !is_load_path_shaped_style_specifier(specifier)) return;
  for (const std::string& root : load_path_roots) {
    push_style_module_path_candidates(candidates, join_style_path(root, specifier), false);
  }
}

// A plain function over std::string, so that confirm_candidate can hand it to find_if as a
// predicate.
bool is_indexable(const std::string& candidate) {
  return is_zavel_resolver_indexable_style_module_path(candidate);
}

// Whether the operating system can give the metadata of `path`, links
// followed; a directory counts.
bool has_live_metadata(const std::string& path) {
  // stat reads a C string and would stop at the first NUL, so "a.scss\0x" would be answered for
  // the different path "a.scss".
  if (path.find('\0') != std::string::npos) return false;
  struct stat status {};
  // Every failure of stat reads as "no metadata", a denied directory as much as an absent file.
  return ::stat(path.c_str(), &status) == 0;
}

// Linear, and by identity rather than by text, so a differently spelled path can still match.
bool any_shares_identity(std::span<const std::string> paths, std::string_view path) {
  return std::ranges::any_of(paths, [path](const std::string& candidate) {
    return style_paths_share_identity(candidate, path);
  });
}

// The route a confirmed path is credited to: the first that applies, in a
// fixed order that follows the specifier as written.
ResolutionKind classify_confirmed(std::string_view importer, std::string_view specifier,
                                  const std::string& confirmed_path,
                                  const ZavelResolverStyleModuleRouteInputsV0& routes) {
  // This test needs the specifier as written, since the candidates were collected from the
  // stripped one. From here on the specifier has no prefix to drop, so the later tests may use it
  // directly.
  if (strip_tilde(specifier).had_tilde) return ResolutionKind::TildeStyleModule;
  // Only the pattern is compared with the specifier; the confirmed path plays no part. A specifier
  // that matches an alias is therefore credited to the alias even when a later route supplied the
  // candidate that was confirmed.
  if (std::ranges::any_of(routes.bundler_aliases, [specifier](const auto& alias) {
        return path_mappings::match_bundler_path_alias_pattern(alias.pattern, specifier)
            .has_value();
      })) {
    return ResolutionKind::BundlerPathStyleModule;
  }
  // Reached only when no bundler alias matches, which mirrors the order in which the collector
  // appends the two kinds of base.
  if (std::ranges::any_of(routes.tsconfig_mappings, [specifier](const auto& mapping) {
        return path_mappings::match_tsconfig_path_pattern(mapping.pattern, specifier).has_value();
      })) {
    return ResolutionKind::TsconfigPathStyleModule;
  }
  if (specifier.starts_with('#')) return ResolutionKind::PackageImportStyleModule;
  std::vector<std::string> load_path;
  // Rebuilds just the load-path candidates, because the collected list does not record which route
  // each entry came from.
  push_load_path_candidates(load_path, specifier, routes.load_path_roots);
  if (!load_path.empty()) {
    std::vector<std::string> relative;
    push_style_module_path_candidates(relative, importer_relative_base(importer, specifier), false);
    // The relative route is collected earlier and so wins a tie: with importer "src/a.scss",
    // specifier "b/c.scss" and root "src", both routes yield "src/b/c.scss", and the path is not
    // credited to the load path.
    if (!any_shares_identity(relative, confirmed_path) &&
        any_shares_identity(load_path, confirmed_path)) {
      return ResolutionKind::LoadPathStyleModule;
    }
  }
  // Decided from the shape of the specifier alone, after the load-path test, so a package-shaped
  // specifier found under a load-path root is still credited to the load path.
  if (package_resolution::parse_package_style_source(specifier)) {
    return ResolutionKind::PackageStyleModule;
  }
  return ResolutionKind::RelativeStyleModule;
}

// The first inspection with a link among `paths`, each inspected once per
// call; none when no path has a link.
class SymlinkChainSearch {
public:
  std::optional<ZavelResolverSymlinkChainInspectionV0>
  first_with_link(std::span<const std::string> paths) {
    for (const std::string& path : paths) {
      // The insert comes first and does two jobs: it skips a path seen in an earlier call on this
      // object and records a new one. The full inspection runs only for a path that is reported to
      // have a link.
      if (!inspected_.insert(path).second || !free_directories_.path_has_link(path)) continue;
      return inspect_zavel_resolver_symlink_chain_v0(path);
    }
    return std::nullopt;
  }

private:
  // Paths already inspected without a link; inspecting them again could only
  // give the same answer.
  std::unordered_set<std::string> inspected_;
  // Belongs to the search rather than to one call, so the passes of symlink_chain_of share one
  // instance.
  SymlinkFreeDirectories free_directories_;
};

ZavelResolverSymlinkChainInspectionV0
symlink_chain_of(std::span<const std::string> candidates,
                 const std::optional<std::string>& confirmed_path) {
  // One search serves all the passes below; their path lists overlap, and a path met in an earlier
  // pass is skipped in a later one.
  SymlinkChainSearch search;
  if (confirmed_path) {
    // `style_paths_share_identity` with the confirmed side's identity taken
    // once.
    const std::string confirmed_identity =
        canonicalize_zavel_resolver_style_identity_path(*confirmed_path);
    std::vector<std::string> sharing;
    for (const std::string& candidate : candidates) {
      // The text comparison comes first and spares canonicalising a candidate that is already the
      // confirmed path.
      if (candidate == *confirmed_path ||
          canonicalize_zavel_resolver_style_identity_path(candidate) == confirmed_identity) {
        sharing.push_back(candidate);
      }
    }
    // An array of one, so that the confirmed path can be passed as a span like the other two
    // lists.
    const std::string confirmed[] = {*confirmed_path};
    // Order of preference: candidates that name the confirmed file, then the confirmed path
    // itself, which may be a known spelling absent from the candidates, then every candidate. A
    // link on the way to the confirmed file thus wins over a link on some unrelated candidate.
    for (std::span<const std::string> paths :
         {std::span<const std::string>(sharing), std::span<const std::string>(confirmed),
          candidates}) {
      if (auto inspection = search.first_with_link(paths)) return std::move(*inspection);
    }
    // No path had a link, so the confirmed path is inspected anyway and the caller still gets a
    // filled inspection.
    return inspect_zavel_resolver_symlink_chain_v0(*confirmed_path);
  }
  // An external specifier has no candidates. This must come before the use of front(), which is
  // undefined on an empty span.
  if (candidates.empty()) return inspect_zavel_resolver_symlink_chain_v0("");
  if (auto inspection = search.first_with_link(candidates)) return std::move(*inspection);
  return inspect_zavel_resolver_symlink_chain_v0(candidates.front());
}

// Appends `normalized` unless the same string is in `candidates` already;
// the first occurrence keeps its place.
void push_unique_candidate(std::vector<std::string>& candidates, std::string normalized) {
  // A byte comparison over the whole list: callers pass text that is already normalised, or two
  // spellings of one path would both stay. A set would be no substitute, because the order of the
  // list is the precedence.
  if (std::ranges::find(candidates, normalized) != candidates.end()) return;
  candidates.push_back(std::move(normalized));
}

// `path` with "_" before its file name, not normalised; none when it has no
// file name, the name is not UTF-8 or already begins with "_".
std::optional<std::string> partial_style_path(std::string_view path) {
  const std::optional<StylePathFileName> file_name = split_style_path_file_name(path);
  // The UTF-8 test looks at the file name only; ill-formed bytes in the directory part do not
  // prevent a partial form.
  if (!file_name || file_name->name.starts_with('_') ||
      zavel_syntax::utf8::find_ill_formed(file_name->name)) {
    return std::nullopt;
  }
  // The pieces are joined without adding a separator, so `directory` has to bring its own:
  // "styles/" and "button.scss" give "styles/_button.scss".
  std::string partial(file_name->directory);
  partial += '_';
  partial += file_name->name;
  return partial;
}

using IdentityIndex = ZavelResolverStyleModuleConfirmationIdentityIndexV0;
using DiskIdentity = ZavelResolverStyleModuleDiskCandidateIdentityV0;

// Where confirmation looks paths up: the known paths and the identity index
// as given (the index built on first need when none is given), or hashed
// views of both, which a batch builds once so that a look-up costs the same
// however many paths the workspace has. The inputs must outlive it.
class ConfirmationLookup {
public:
  // Keeps references and does no work; `index` may be null. A given index should be built from the
  // same known paths, since exact look-ups read the set and identity look-ups read the index.
  ConfirmationLookup(const std::set<std::string>& known_style_paths,
                     std::span<const DiskIdentity> disk_identities, const IdentityIndex* index)
      : known_(known_style_paths), disk_(disk_identities), index_(index) {}
  // Not copyable because index_ may point into this object's own built_index_, and a copied
  // pointer would still refer to the source object.
  ConfirmationLookup(const ConfirmationLookup&) = delete;
  ConfirmationLookup& operator=(const ConfirmationLookup&) = delete;

  /// Builds the hashed views; later look-ups go through them.
  void hash_views() {
    // hashed_known_ is the switch that is_known reads, so from here on exact look-ups use the hash
    // set. Its entries are views of the strings in the set, which must not lose elements while
    // this object is in use.
    hashed_known_.emplace();
    hashed_known_->reserve(known_.size());
    for (const std::string& path : known_) hashed_known_->insert(path);
    // Calling index() here builds the index if none was given, so that cost falls on this call and
    // not on the first look-up.
    hashed_in_graph_.emplace(hash_map(index().in_graph_identities));
    hashed_disk_.emplace(hash_map(index().disk_identities));
  }

  std::size_t disk_identity_count() const { return disk_.size(); }

  bool is_known(const std::string& path) const {
    return hashed_known_ ? hashed_known_->contains(path) : known_.contains(path);
  }

  /// The known path with `identity`, or null.
  const std::string* in_graph_path(const std::string& identity) {
    // index() is evaluated even when the hashed view answers; by then it only returns the stored
    // pointer.
    return find(hashed_in_graph_, index().in_graph_identities, identity);
  }

  /// The disk path with `identity`, or null.
  const std::string* disk_path(const std::string& identity) {
    return find(hashed_disk_, index().disk_identities, identity);
  }

private:
  using HashedPaths = std::unordered_map<std::string_view, const std::string*>;

  // Keys are views of the map's keys and values point at its mapped strings. Map nodes stay in
  // place, so both hold as long as the map keeps those entries; no path is copied.
  static HashedPaths hash_map(const std::map<std::string, std::string>& paths) {
    HashedPaths hashed;
    hashed.reserve(paths.size());
    for (const auto& [identity, path] : paths) hashed.emplace(identity, &path);
    return hashed;
  }

  static const std::string* find(const std::optional<HashedPaths>& hashed,
                                 const std::map<std::string, std::string>& paths,
                                 const std::string& identity) {
    // With a hashed view `paths` is not consulted. The two hold the same entries, so the answer is
    // the same and only the cost differs.
    if (hashed) {
      const auto found = hashed->find(identity);
      return found == hashed->end() ? nullptr : found->second;
    }
    const auto found = paths.find(identity);
    return found == paths.end() ? nullptr : &found->second;
  }

  // Builds at most once: afterwards index_ points at built_index_ and the null test fails. A given
  // index is used as it is and never rebuilt.
  const IdentityIndex& index() {
    if (index_ == nullptr) {
      built_index_ = build_zavel_resolver_style_module_confirmation_identity_index(known_, disk_);
      index_ = &*built_index_;
    }
    return *index_;
  }

  const std::set<std::string>& known_;
  // Also the source of disk_identity_count, whatever a separately given index contains.
  std::span<const DiskIdentity> disk_;
  // Null until an index is given or built; refers either to the caller's index or to built_index_.
  const IdentityIndex* index_;
  std::optional<IdentityIndex> built_index_;
  std::optional<std::unordered_set<std::string_view>> hashed_known_;
  std::optional<HashedPaths> hashed_in_graph_;
  std::optional<HashedPaths> hashed_disk_;
};

ZavelResolverStyleModuleConfirmationV0
confirm_candidate(std::span<const std::string> candidates, ConfirmationLookup& lookup,
                  const ZavelResolverStyleModuleConfirmationOptionsV0& options) {
  // Both counts are set up front, so they are filled in on every return, including the one without
  // a confirmed path.
  ZavelResolverStyleModuleConfirmationV0 confirmation{.disk_candidate_identity_count =
                                                          lookup.disk_identity_count(),
                                                      .candidate_count = candidates.size()};
  // Sets kind and path together and returns a copy of the captured confirmation, so a pass can end
  // the function with one call.
  const auto confirm = [&confirmation](ConfirmationKind kind, std::string path) {
    confirmation.kind = kind;
    confirmation.confirmed_path = std::move(path);
    return confirmation;
  };

  // Runs over all candidates before any identity is compared: if the third candidate is known
  // exactly and the first only by identity, the third wins. An exact hit also returns before an
  // identity index has to be built.
  for (const std::string& candidate : candidates) {
    if (lookup.is_known(candidate)) return confirm(ConfirmationKind::InGraphExact, candidate);
  }
  for (const std::string& candidate : candidates) {
    if (const std::string* known =
            lookup.in_graph_path(canonicalize_zavel_resolver_style_identity_path(candidate))) {
      // The known spelling is returned, not the candidate's, so the result is a path that the
      // workspace already uses.
      return confirm(ConfirmationKind::InGraphIdentity, *known);
    }
  }

  // Limits only the two disk passes; the passes over known paths see every candidate. A limit of 0
  // counts as 1: with 18 candidates, a limit of 0 probes one and a limit of 4 probes four. With no
  // candidates the span is empty.
  const std::span<const std::string> probed = candidates.first(
      std::min<std::size_t>(candidates.size(), std::max<uint64_t>(options.probe_limit, 1)));
  // The count comes from the disk identities passed in, so without them this pass is skipped even
  // when a given index has disk entries.
  if (options.confirm_disk_identity && lookup.disk_identity_count() > 0) {
    for (const std::string& candidate : probed) {
      if (!is_indexable(candidate)) continue;
      if (const std::string* disk =
              lookup.disk_path(canonicalize_zavel_resolver_style_identity_path(candidate))) {
        return confirm(ConfirmationKind::DiskIdentity, *disk);
      }
    }
  }
  if (options.confirm_live_disk) {
    for (const std::string& candidate : probed) {
      // The name test runs first and spares a system call for paths that could not be accepted. It
      // also narrows what a directory can match, since has_live_metadata accepts directories.
      if (is_indexable(candidate) && has_live_metadata(candidate)) {
        return confirm(ConfirmationKind::LiveDisk, normalize_style_path(candidate));
      }
    }
  }
  // Last resort, and over all candidates rather than the probed ones. Nothing shows that the path
  // exists; callers can tell by the kind.
  if (options.accept_unconfirmed_indexable_candidate) {
    const auto found = std::ranges::find_if(candidates, is_indexable);
    if (found != candidates.end()) {
      return confirm(ConfirmationKind::UnconfirmedIndexableCandidate, *found);
    }
  }
  // Nothing fitted: kind keeps its default and confirmed_path stays empty.
  return confirmation;
}

ZavelResolverStyleModuleResolutionV0
summarize_resolution(std::string_view importer, std::string_view specifier,
                     ConfirmationLookup& lookup,
                     const package_resolution::PackageManifestIndex& manifests,
                     const ZavelResolverStyleModuleRouteInputsV0& routes,
                     const ZavelResolverStyleModuleConfirmationOptionsV0& options) {
  ZavelResolverStyleModuleResolutionV0 resolution{
      .from_style_path = std::string(importer),
      .source = std::string(specifier),
      .candidates = collect_zavel_resolver_style_module_source_candidates(importer, specifier,
                                                                          manifests, routes)};
  resolution.candidate_count = resolution.candidates.size();
  // Only the path is kept. The kind of confirmation is dropped here; a caller that needs it has to
  // call the confirmation function itself.
  resolution.resolved_style_path =
      confirm_candidate(resolution.candidates, lookup, options).confirmed_path;
  // The external test can wait until after confirmation, because an external specifier yields no
  // candidates and so can never have a resolved path. When neither branch applies, resolution_kind
  // keeps its default.
  if (resolution.resolved_style_path) {
    resolution.resolution_kind =
        classify_confirmed(importer, specifier, *resolution.resolved_style_path, routes);
  } else if (is_external_style_module_source(strip_tilde(specifier).specifier)) {
    resolution.resolution_kind = ResolutionKind::ExternalIgnored;
  }
  // Needs the confirmed path, so it comes after confirmation; with none it searches the candidates
  // alone.
  resolution.symlink_chain =
      symlink_chain_of(resolution.candidates, resolution.resolved_style_path);
  return resolution;
}

}  // namespace

std::string_view confirmation_kind_name(ConfirmationKind kind) { return base::enum_text(kind); }

std::string_view resolution_kind_name(ResolutionKind kind) { return base::enum_text(kind); }

// The batch sorts its entries by this text, so renaming a status can also change the order of the
// report.
std::string_view specifier_resolution_status_name(Status status) { return base::enum_text(status); }

void push_style_path_candidate(std::vector<std::string>& candidates, std::string_view path) {
  // Normalising before the duplicate check lets a plain string comparison find duplicates that
  // were spelled differently.
  push_unique_candidate(candidates, normalize_style_path(std::string(path)));
}

void push_partial_style_path_candidate(std::vector<std::string>& candidates,
                                       std::string_view path) {
  // The underscore is inserted into the path as given and the result normalised afterwards. A path
  // without a partial form adds nothing.
  if (std::optional<std::string> partial = partial_style_path(path)) {
    push_style_path_candidate(candidates, *partial);
  }
}

// Plain form first, then partial, then the same pair for each suffix in array order. For "a/b"
// that is "a/b", "a/_b", "a/b.module.scss", "a/_b.module.scss" and so on: 2 + 8 * 2 = 18 entries
// if none is in the list already.
void push_style_module_path_candidates(std::vector<std::string>& candidates, std::string_view base,
                                       bool add_extensions) {
  push_style_path_candidate(candidates, base);
  push_partial_style_path_candidate(candidates, base);
  if (!add_extensions) return;
  const std::optional<StylePathFileName> file_name = split_style_path_file_name(base);
  // Compares addresses: the name is a view into `base`, so equal end pointers mean that nothing
  // follows the name. Both views must therefore refer to the same buffer.
  if (!file_name || file_name->name.data() + file_name->name.size() != base.data() + base.size()) {
    // A base that ends in a separator or a "." component: the suffix makes
    // a new name of its own, so each text is normalised as it is.
    std::string with_suffix;
    for (const std::string_view suffix : STYLE_MODULE_SUFFIXES) {
      // assign drops the previous suffix, so each round starts again from the bare base and reuses
      // the buffer.
      with_suffix.assign(base);
      with_suffix += suffix;
      push_style_path_candidate(candidates, with_suffix);
      push_partial_style_path_candidate(candidates, with_suffix);
    }
    return;
  }
  // A suffix begins with "." and is ASCII: appended to a base that ends in a
  // name, it only lengthens that name, so it meets no ".." or separator,
  // starts no "%" escape and neither mends nor breaks UTF-8. Normalising the
  // suffixed text is then normalising the base and appending the suffix, and
  // the partial form exists for the suffixed text exactly when it does for
  // the base; each is normalised once rather than once per suffix.
  const std::string normalized = normalize_style_path(std::string(base));
  // Taken from the raw base, as push_partial_style_path_candidate does, so that both branches give
  // the same candidates for the same text.
  std::optional<std::string> normalized_partial = partial_style_path(base);
  if (normalized_partial) normalized_partial = normalize_style_path(std::move(*normalized_partial));
  for (const std::string_view suffix : STYLE_MODULE_SUFFIXES) {
    // Goes straight to push_unique_candidate because the text is already normalised; calling
    // push_style_path_candidate would repeat that work for every suffix.
    push_unique_candidate(candidates, normalized + std::string(suffix));
    if (normalized_partial)
      push_unique_candidate(candidates, *normalized_partial + std::string(suffix));
  }
}

std::vector<std::string> collect_zavel_resolver_style_module_source_candidates_with_load_path_roots(
    std::string_view importer, std::string_view specifier,
    std::span<const ZavelResolverStylePackageManifestV0> manifests,
    std::span<const ZavelResolverBundlerPathAliasMappingV0> bundler_aliases,
    std::span<const ZavelResolverTsconfigPathMappingV0> tsconfig_mappings,
    std::span<const std::string> load_path_roots) {
  // Builds a manifest index for this one call. A caller with many specifiers can build it once and
  // use the overload that takes an index.
  return collect_zavel_resolver_style_module_source_candidates(
      importer, specifier, package_resolution::PackageManifestIndex(manifests),
      {bundler_aliases, tsconfig_mappings, load_path_roots});
}

std::vector<std::string> collect_zavel_resolver_style_module_source_candidates_with_load_path_roots(
    std::string_view importer, std::string_view specifier,
    const package_resolution::PackageManifestIndex& manifests,
    std::span<const ZavelResolverBundlerPathAliasMappingV0> bundler_aliases,
    std::span<const ZavelResolverTsconfigPathMappingV0> tsconfig_mappings,
    std::span<const std::string> load_path_roots) {
  return collect_zavel_resolver_style_module_source_candidates(
      importer, specifier, manifests, {bundler_aliases, tsconfig_mappings, load_path_roots});
}

std::vector<std::string> collect_zavel_resolver_style_module_source_candidates(
    std::string_view importer, std::string_view written_specifier,
    const package_resolution::PackageManifestIndex& manifests,
    const ZavelResolverStyleModuleRouteInputsV0& routes) {
  // Every route below reads the stripped specifier, so "~pkg/a" and "pkg/a" give the same
  // candidates; only the credited route differs.
  const std::string_view specifier = strip_tilde(written_specifier).specifier;
  std::vector<std::string> candidates;
  // The empty list is what keeps external references away from the disk passes, since confirmation
  // then has nothing to probe.
  if (is_external_style_module_source(specifier)) return candidates;

  // The order of the calls from here to the end is the precedence of the routes, because
  // confirmation prefers earlier candidates. Moving a block can change which file a specifier
  // resolves to.
  push_each_base(
      candidates,
      path_mappings::bundler_style_module_base_candidates(specifier, routes.bundler_aliases), true);
  push_each_base(
      candidates,
      path_mappings::tsconfig_style_module_base_candidates(specifier, routes.tsconfig_mappings),
      true);
  // A "#" specifier names a package import and nothing else: no relative,
  // package or load-path fallback.
  if (specifier.starts_with('#')) {
    const package_resolution::PackageStyleModuleBaseCandidates imports =
        package_resolution::package_import_style_module_base_candidates(importer, specifier,
                                                                        manifests);
    // A blocked import adds nothing, but alias and tsconfig candidates appended above remain in
    // the result.
    if (!imports.is_blocked) push_each_base(candidates, imports.base_paths, true);
    return candidates;
  }

  // With an extension, as in "./a.scss", only the plain and partial forms are added; "./a" is also
  // tried with every suffix.
  push_style_module_path_candidates(candidates, importer_relative_base(importer, specifier),
                                    !style_path_extension(specifier).has_value());

  const package_resolution::PackageStyleModuleBaseCandidates manifest_bases =
      package_resolution::package_manifest_style_module_base_candidates(importer, specifier,
                                                                        manifests);
  // A block stops the manifest bases and the general package bases alike, so the second group
  // cannot bring back what the manifest withheld. The relative candidates above and the load-path
  // ones below are not affected.
  if (!manifest_bases.is_blocked) {
    push_each_base(candidates, manifest_bases.base_paths, true);
    push_each_base(candidates,
                   package_resolution::package_style_module_base_candidates(importer, specifier),
                   true);
  }

  // Appended last, so a load-path file is chosen within a pass only when no earlier route has a
  // match there.
  push_load_path_candidates(candidates, specifier, routes.load_path_roots);
  return candidates;
}

ZavelResolverStyleModuleConfirmationIdentityIndexV0
build_zavel_resolver_style_module_confirmation_identity_index(
    const std::set<std::string>& known_style_paths,
    std::span<const ZavelResolverStyleModuleDiskCandidateIdentityV0> disk_identities) {
  // Inserting in input order with overwrite keeps the last path of each
  // identity, as a stable sort by identity before insertion would.
  ZavelResolverStyleModuleConfirmationIdentityIndexV0 index;
  // A set iterates in sorted order, so when two known paths share an identity the one that sorts
  // last is kept.
  for (const std::string& path : known_style_paths) {
    index.in_graph_identities.insert_or_assign(
        canonicalize_zavel_resolver_style_identity_path(path), path);
  }
  // Here the caller's order decides: a later entry replaces an earlier one with the same identity.
  for (const ZavelResolverStyleModuleDiskCandidateIdentityV0& disk : disk_identities) {
    index.disk_identities.insert_or_assign(
        canonicalize_zavel_resolver_style_identity_path(disk.style_path), disk.style_path);
  }
  return index;
}

ZavelResolverStyleModuleConfirmationV0 confirm_zavel_resolver_style_module_candidate_with_options(
    std::span<const std::string> candidates, const std::set<std::string>& known_style_paths,
    std::span<const ZavelResolverStyleModuleDiskCandidateIdentityV0> disk_identities,
    const ZavelResolverStyleModuleConfirmationOptionsV0& options) {
  // The hashed views are not built for a single confirmation; look-ups use the set and the maps
  // directly. Without a given index, one is built on the first identity look-up.
  ConfirmationLookup lookup(known_style_paths, disk_identities, options.identity_index);
  return confirm_candidate(candidates, lookup, options);
}

ZavelResolverStyleModuleResolutionV0 summarize_zavel_resolver_style_module_resolution(
    std::string_view importer, std::string_view specifier,
    const std::set<std::string>& known_style_paths,
    const ZavelResolverStyleModuleResolutionOptionsV0& options) {
  ConfirmationLookup lookup(known_style_paths, options.disk_identities,
                            options.confirmation.identity_index);
  // The manifest index is a temporary that lives until the call returns.
  return summarize_resolution(importer, specifier, lookup,
                              package_resolution::PackageManifestIndex(options.manifests),
                              options.routes, options.confirmation);
}

ZavelResolverStyleModuleResolutionV0
summarize_zavel_resolver_style_module_resolution_with_confirmation_inputs(
    std::string_view importer, std::string_view specifier,
    const std::set<std::string>& known_style_paths,
    std::span<const ZavelResolverStyleModuleDiskCandidateIdentityV0> disk_identities,
    std::span<const ZavelResolverStylePackageManifestV0> manifests,
    std::span<const ZavelResolverBundlerPathAliasMappingV0> bundler_aliases,
    std::span<const ZavelResolverTsconfigPathMappingV0> tsconfig_mappings,
    std::span<const std::string> load_path_roots,
    const ZavelResolverStyleModuleConfirmationOptionsV0& options) {
  // The three route spans are positional, so their order must follow the fields of the route
  // inputs.
  return summarize_zavel_resolver_style_module_resolution(
      importer, specifier, known_style_paths,
      {.disk_identities = disk_identities,
       .manifests = manifests,
       .routes = {bundler_aliases, tsconfig_mappings, load_path_roots},
       .confirmation = options});
}

ZavelResolverStyleModuleResolutionV0
summarize_zavel_resolver_style_module_resolution_with_load_path_roots(
    std::string_view importer, std::string_view specifier,
    const std::set<std::string>& known_style_paths,
    std::span<const ZavelResolverStylePackageManifestV0> manifests,
    std::span<const ZavelResolverBundlerPathAliasMappingV0> bundler_aliases,
    std::span<const ZavelResolverTsconfigPathMappingV0> tsconfig_mappings,
    std::span<const std::string> load_path_roots) {
  // Disk identities stay empty and the confirmation options keep their defaults.
  return summarize_zavel_resolver_style_module_resolution(
      importer, specifier, known_style_paths,
      {.manifests = manifests, .routes = {bundler_aliases, tsconfig_mappings, load_path_roots}});
}

ZavelResolverStyleModuleResolutionV0
summarize_zavel_resolver_style_module_resolution_with_path_mappings(
    std::string_view importer, std::string_view specifier,
    const std::set<std::string>& known_style_paths,
    std::span<const ZavelResolverStylePackageManifestV0> manifests,
    std::span<const ZavelResolverBundlerPathAliasMappingV0> bundler_aliases,
    std::span<const ZavelResolverTsconfigPathMappingV0> tsconfig_mappings) {
  // As the variant with load-path roots, but with none given, so push_load_path_candidates adds
  // nothing.
  return summarize_zavel_resolver_style_module_resolution(
      importer, specifier, known_style_paths,
      {.manifests = manifests,
       .routes = {.bundler_aliases = bundler_aliases, .tsconfig_mappings = tsconfig_mappings}});
}

std::optional<std::string> resolve_zavel_resolver_style_module_source(
    std::string_view importer, std::string_view specifier,
    const std::set<std::string>& known_style_paths,
    std::span<const ZavelResolverStylePackageManifestV0> manifests) {
  // An external specifier and one that was not found both give an empty result; the full summary
  // tells them apart by its kind.
  return summarize_zavel_resolver_style_module_resolution(importer, specifier, known_style_paths,
                                                          {.manifests = manifests})
      .resolved_style_path;
}

ZavelResolverSpecifierResolutionRuntimeV0
summarize_zavel_resolver_specifier_resolution_runtime_with_path_mappings(
    std::string_view importer, std::span<const std::string> specifiers,
    const std::set<std::string>& known_style_paths,
    std::span<const ZavelResolverStylePackageManifestV0> manifests,
    std::span<const ZavelResolverBundlerPathAliasMappingV0> bundler_aliases,
    std::span<const ZavelResolverTsconfigPathMappingV0> tsconfig_mappings) {
  // One identity index, one set of hashed views and one manifest index for
  // the batch: built per specifier, their cost would grow with the number of
  // known paths or manifests times the number of specifiers.
  const IdentityIndex index =
      build_zavel_resolver_style_module_confirmation_identity_index(known_style_paths, {});
  // The disk identities are empty, so the disk identity pass never runs for a batch. `index` is
  // declared first because the lookup keeps a pointer to it.
  ConfirmationLookup lookup(known_style_paths, {}, &index);
  // Has to run before the loop: without it each look-up would search the ordered set and maps.
  lookup.hash_views();
  const package_resolution::PackageManifestIndex manifest_index(manifests);
  // identity_index stays unset without effect, since confirmation reads the index through
  // `lookup`.
  const ZavelResolverStyleModuleConfirmationOptionsV0 options{};

  ZavelResolverSpecifierResolutionRuntimeV0 runtime{
      .from_style_path = std::string(importer),
      .ready_surfaces = {RUNTIME_READY_SURFACES.begin(), RUNTIME_READY_SURFACES.end()}};
  runtime.entries.reserve(specifiers.size());
  // Repeated specifiers are resolved again and each gets an entry of its own, so the entry count
  // equals the input count.
  for (const std::string& specifier : specifiers) {
    ZavelResolverStyleModuleResolutionV0 resolution = summarize_resolution(
        importer, specifier, lookup, manifest_index,
        {.bundler_aliases = bundler_aliases, .tsconfig_mappings = tsconfig_mappings}, options);
    // External is told by the kind, not by the absent path, which an unresolved specifier shares.
    const Status status = resolution.resolution_kind == ResolutionKind::ExternalIgnored
                              ? Status::External
                          : resolution.resolved_style_path ? Status::Resolved
                                                           : Status::Unresolved;
    // Only the number of candidates is carried over; the list itself and the symlink chain go away
    // with `resolution`.
    runtime.entries.push_back({.source = std::move(resolution.source),
                               .resolved_style_path = std::move(resolution.resolved_style_path),
                               .candidate_count = resolution.candidate_count,
                               .resolution_kind = resolution.resolution_kind,
                               .status = status});
  }
  // Groups entries by status text and orders each group by source, so the result does not follow
  // the input order. The stable sort keeps repeated specifiers in the order they were given.
  std::ranges::stable_sort(runtime.entries, [](const auto& left, const auto& right) {
    const std::string_view left_status = specifier_resolution_status_name(left.status);
    const std::string_view right_status = specifier_resolution_status_name(right.status);
    if (left_status != right_status) return left_status < right_status;
    return left.source < right.source;
  });

  runtime.specifier_count = runtime.entries.size();
  for (const ZavelResolverSpecifierResolutionRuntimeEntryV0& entry : runtime.entries) {
    runtime.resolved_specifier_count += entry.status == Status::Resolved ? 1 : 0;
    runtime.external_specifier_count += entry.status == Status::External ? 1 : 0;
  }
  // Whatever is neither resolved nor external: 5 entries with 3 resolved and 1 external leave 1.
  // Each entry has one status, so the subtraction cannot go below zero.
  runtime.unresolved_specifier_count =
      runtime.specifier_count - runtime.resolved_specifier_count - runtime.external_specifier_count;
  return runtime;
}

// Returns literals only and takes no input. A change to the order of routes in the collector does
// not show up here by itself; this text has to be edited along with it.
ZavelResolverStyleResolutionPolicyV0 summarize_zavel_resolver_style_resolution_policy_v0() {
  // The route entries are positional aggregates, so each value's place decides which field it
  // fills. Their closing numbers rise with the order of the list, from 0 to 70.
  return {
      .schema_version = "0",
      .product = "zavel-resolver.style-resolution-policy",
      .candidate_selection = "orderedFirstExistingCandidate",
      .network_policy = "neverFetch",
      .routes =
          {
              {"externalUrlBoundary", "http/https/protocol-relative references",
               "blocked before local candidate generation",
               "network references are external boundaries and are never fetched", 0},
              {"bundlerPathMapping", "configured bundler resolve.alias mappings",
               "before tsconfig paths and package resolution",
               "webpack-compatible first matching alias, with `$` exact aliases", 10},
              {"tsconfigPathMapping", "configured tsconfig paths mappings",
               "after bundler aliases, before package resolution",
               "TypeScript-compatible exact and wildcard path candidates from configured base "
               "paths",
               20},
              {"sassPkgImporter", "explicit pkg: Sass package importer specifiers",
               "exclusive package-import route",
               "package exports/style/sass candidates are generated and no local fallback is "
               "attempted",
               30},
              {"fileRelativeOrAbsolute", "relative, parent-relative, and absolute style specifiers",
               "before package-manifest and node package fallback",
               "extension and Sass partial candidates are generated relative to the importer", 40},
              {"packageManifestSubpath",
               "path-shaped package subpaths with available package manifests",
               "after file-relative candidates, before node package fallback",
               "package.json exports/imports/style/sass candidates are appended when not blocked",
               50},
              {"nodePackageFallback", "bare package-style specifiers",
               "after package-manifest subpath candidates",
               "node_modules-style package candidates are appended as filesystem candidates", 60},
              {"sassLoadPathRoot",
               "path-shaped non-relative specifiers with explicit style extensions",
               "last local fallback",
               "dart-sass load-path candidates are appended only when relative/package routes did "
               "not already win",
               70},
          },
      .ready_surfaces = {"resolutionPolicyReport", "bundlerAliasBeforeTsconfig",
                         "webpackFirstAliasMatch", "tsconfigPathMapping", "sassPkgImporterBoundary",
                         "sassLoadPathFallback", "networkFetchForbidden"},
  };
}

}  // namespace zavel_resolver::style_resolution
