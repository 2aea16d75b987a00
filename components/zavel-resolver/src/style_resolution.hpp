// Resolution of one style-module specifier (as written in an `@use`,
// `@forward`, `@import`, `composes` or `@value` of one style file, the
// importer) to the style file it names, in three stages: candidate paths
// are generated route by route in one fixed order; the first candidate that
// can be confirmed (known to the workspace, known by identity, or present
// on disk, as the options allow) is chosen; the result is classified by the
// route that produced it and annotated with the symbolic-link chain of the
// chosen file. Also the fixed resolution policy as a record, and every
// specifier of one file resolved in a batch.
//
// Invariant: nothing here fails: an unresolvable specifier is an
// "unresolved" or "externalIgnored" record, a file-system error an absence.
// Invariant: the file system is reached only through the identity layer and
// the live-disk step of confirmation (file metadata, when the options ask
// for it); nothing is opened or read, nothing is fetched over the network.
// Invariant: candidates enter a list only through
// `push_style_module_path_candidates` and its two helpers, normalised and
// free of equal strings, the first occurrence keeping its place.
#pragma once

#include "zavel-resolver/src/package_resolution.hpp"
#include "zavel-resolver/src/path_mappings.hpp"
#include "zavel-resolver/src/style_identity.hpp"

#include "base/src/result.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_resolver::style_resolution {

using package_resolution::ZavelResolverStylePackageManifestV0;
using path_mappings::ZavelResolverBundlerPathAliasMappingV0;
using path_mappings::ZavelResolverTsconfigPathMappingV0;

/// A style path that the input producer saw on disk.
struct ZavelResolverStyleModuleDiskCandidateIdentityV0 {
  std::string style_path{};         // the path whose identity is indexed
  std::string metadata_identity{};  // carried; confirmation does not consult it
  bool operator==(const ZavelResolverStyleModuleDiskCandidateIdentityV0&) const = default;
};

/// Known and disk style paths by their identity
/// (`canonicalize_zavel_resolver_style_identity_path`). Built once per set of
/// inputs and reused for every specifier resolved against them; immutable
/// after construction, so threads may share it.
struct ZavelResolverStyleModuleConfirmationIdentityIndexV0 {
  std::map<std::string, std::string> in_graph_identities{};  // identity -> known path
  std::map<std::string, std::string> disk_identities{};      // identity -> disk "stylePath"
  bool operator==(const ZavelResolverStyleModuleConfirmationIdentityIndexV0&) const = default;
};

/// How far confirmation may go beyond the known paths. The defaults are the
/// resolver's own entry points: probe limit 64, no prebuilt index, every
/// switch off.
struct ZavelResolverStyleModuleConfirmationOptionsV0 {
  /// How many leading candidates the disk-based steps examine; 0 counts as 1.
  uint64_t probe_limit = 64;
  /// A prebuilt index, not owned, which must outlive the call; when null
  /// confirmation builds one from its inputs.
  const ZavelResolverStyleModuleConfirmationIdentityIndexV0* identity_index = nullptr;
  bool confirm_disk_identity = false;
  bool confirm_live_disk = false;
  bool accept_unconfirmed_indexable_candidate = false;
};

enum class ZavelResolverStyleModuleConfirmationKindV0 : uint8_t {
  InGraphExact,
  InGraphIdentity,
  DiskIdentity,
  LiveDisk,
  UnconfirmedIndexableCandidate,
  Unresolved,
};
constexpr std::array<std::string_view, 6> enum_texts(ZavelResolverStyleModuleConfirmationKindV0) {
  return {"inGraphExact",
          "inGraphIdentity",
          "diskIdentity",
          "liveDisk",
          "unconfirmedIndexableCandidate",
          "unresolved"};
}

/// The text of `kind`, as listed by `enum_texts`.
std::string_view confirmation_kind_name(ZavelResolverStyleModuleConfirmationKindV0 kind);

/// The outcome of confirmation.
struct ZavelResolverStyleModuleConfirmationV0 {
  std::optional<std::string> confirmed_path{};
  ZavelResolverStyleModuleConfirmationKindV0 kind =
      ZavelResolverStyleModuleConfirmationKindV0::Unresolved;
  uint64_t disk_candidate_identity_count = 0;
  uint64_t candidate_count = 0;
  bool operator==(const ZavelResolverStyleModuleConfirmationV0&) const = default;
};

/// Which route a resolution is credited to; the last two are the outcomes
/// without a path.
enum class ZavelResolverStyleModuleResolutionKindV0 : uint8_t {
  TildeStyleModule,
  BundlerPathStyleModule,
  TsconfigPathStyleModule,
  PackageImportStyleModule,
  LoadPathStyleModule,
  PackageStyleModule,
  RelativeStyleModule,
  ExternalIgnored,
  Unresolved,
};
constexpr std::array<std::string_view, 9> enum_texts(ZavelResolverStyleModuleResolutionKindV0) {
  return {"tildeStyleModule",         "bundlerPathStyleModule", "tsconfigPathStyleModule",
          "packageImportStyleModule", "loadPathStyleModule",    "packageStyleModule",
          "relativeStyleModule",      "externalIgnored",        "unresolved"};
}

/// The text of `kind`, as listed by `enum_texts`.
std::string_view resolution_kind_name(ZavelResolverStyleModuleResolutionKindV0 kind);

/// One specifier resolved.
struct ZavelResolverStyleModuleResolutionV0 {
  std::string schema_version = "0";
  std::string product = "zavel-resolver.style-module-resolution";
  std::string from_style_path{};                     // the importer, unchanged
  std::string source{};                              // the specifier, unchanged (tilde kept)
  std::optional<std::string> resolved_style_path{};  // none when unconfirmed
  uint64_t candidate_count = 0;                      // length of `candidates`
  std::vector<std::string> candidates{};             // in generation order
  ZavelResolverStyleModuleResolutionKindV0 resolution_kind =
      ZavelResolverStyleModuleResolutionKindV0::Unresolved;
  ZavelResolverSymlinkChainInspectionV0 symlink_chain{};
  bool operator==(const ZavelResolverStyleModuleResolutionV0&) const = default;
};

enum class ZavelResolverSpecifierResolutionStatusV0 : uint8_t { Resolved, External, Unresolved };
constexpr std::array<std::string_view, 3> enum_texts(ZavelResolverSpecifierResolutionStatusV0) {
  return {"resolved", "external", "unresolved"};
}

/// The text of `status`, as listed by `enum_texts`.
std::string_view specifier_resolution_status_name(ZavelResolverSpecifierResolutionStatusV0 status);

struct ZavelResolverSpecifierResolutionRuntimeEntryV0 {
  std::string source{};
  std::optional<std::string> resolved_style_path{};
  uint64_t candidate_count = 0;
  ZavelResolverStyleModuleResolutionKindV0 resolution_kind =
      ZavelResolverStyleModuleResolutionKindV0::Unresolved;
  ZavelResolverSpecifierResolutionStatusV0 status =
      ZavelResolverSpecifierResolutionStatusV0::Unresolved;
  bool operator==(const ZavelResolverSpecifierResolutionRuntimeEntryV0&) const = default;
};

/// Every specifier of one importer resolved.
struct ZavelResolverSpecifierResolutionRuntimeV0 {
  std::string schema_version = "0";
  std::string product = "zavel-resolver.specifier-resolution-runtime";
  std::string from_style_path{};
  uint64_t specifier_count = 0;
  uint64_t resolved_specifier_count = 0;
  uint64_t external_specifier_count = 0;
  uint64_t unresolved_specifier_count = 0;
  /// By status name, then by source, both byte-wise; stable.
  std::vector<ZavelResolverSpecifierResolutionRuntimeEntryV0> entries{};
  std::vector<std::string> ready_surfaces{};
  bool operator==(const ZavelResolverSpecifierResolutionRuntimeV0&) const = default;
};

/// One route of the policy, described in words.
struct ZavelResolverStyleResolutionRouteV0 {
  std::string id{};
  std::string applies_to{};
  std::string position{};
  std::string behavior{};
  uint8_t rank = 0;
  bool operator==(const ZavelResolverStyleResolutionRouteV0&) const = default;
};

/// The fixed resolution policy: the routes in the order candidates are
/// generated, and what the resolver is ready to answer.
struct ZavelResolverStyleResolutionPolicyV0 {
  std::string schema_version{};
  std::string product{};
  std::string candidate_selection{};
  std::string network_policy{};
  std::vector<ZavelResolverStyleResolutionRouteV0> routes{};
  std::vector<std::string> ready_surfaces{};
  bool operator==(const ZavelResolverStyleResolutionPolicyV0&) const = default;
};

/// Normalises `path` and appends it unless the same string is in
/// `candidates` already.
void push_style_path_candidate(std::vector<std::string>& candidates, std::string_view path);

/// Appends the partial form of `path`: its file name with a leading "_".
/// Nothing when `path` has no file name, the name is not UTF-8 or already
/// begins with "_".
void push_partial_style_path_candidate(std::vector<std::string>& candidates, std::string_view path);

/// Appends `base` and its partial form; with `add_extensions`, then for each
/// of ".module.scss", ".module.sass", ".module.css", ".module.less",
/// ".scss", ".sass", ".css", ".less" the base text with that suffix (a.css
/// gives a.css.scss) and its partial form. At most 18 candidates.
void push_style_module_path_candidates(std::vector<std::string>& candidates, std::string_view base,
                                       bool add_extensions);

/// What the routes other than the package ones read; each is none unless
/// given. Borrows everything.
struct ZavelResolverStyleModuleRouteInputsV0 {
  std::span<const ZavelResolverBundlerPathAliasMappingV0> bundler_aliases{};
  std::span<const ZavelResolverTsconfigPathMappingV0> tsconfig_mappings{};
  std::span<const std::string> load_path_roots{};
};

/// The candidates of `specifier` from `importer`, route by route: a leading
/// "~/" or "~" (of a specifier longer than "~") is stripped first; an
/// external specifier has none; then bundler aliases, tsconfig paths, the
/// package "imports" of a "#" specifier (which end the list), the
/// importer-relative or absolute path, package manifests with the
/// node_modules fallback (skipped when the package blocks the subpath), and
/// the load-path roots for a load-path shaped specifier. The manifests are
/// indexed by the caller, once for many specifiers.
std::vector<std::string> collect_zavel_resolver_style_module_source_candidates(
    std::string_view importer, std::string_view specifier,
    const package_resolution::PackageManifestIndex& manifests,
    const ZavelResolverStyleModuleRouteInputsV0& routes);

/// With the manifests as given and every route input.
std::vector<std::string> collect_zavel_resolver_style_module_source_candidates_with_load_path_roots(
    std::string_view importer, std::string_view specifier,
    std::span<const ZavelResolverStylePackageManifestV0> manifests,
    std::span<const ZavelResolverBundlerPathAliasMappingV0> bundler_aliases,
    std::span<const ZavelResolverTsconfigPathMappingV0> tsconfig_mappings,
    std::span<const std::string> load_path_roots);
/// With indexed manifests and every route input.
std::vector<std::string> collect_zavel_resolver_style_module_source_candidates_with_load_path_roots(
    std::string_view importer, std::string_view specifier,
    const package_resolution::PackageManifestIndex& manifests,
    std::span<const ZavelResolverBundlerPathAliasMappingV0> bundler_aliases,
    std::span<const ZavelResolverTsconfigPathMappingV0> tsconfig_mappings,
    std::span<const std::string> load_path_roots);

/// The identities of the known paths (taken in order) and of the disk
/// candidates (in input order); where paths share an identity the later one
/// is kept. Reaches the file system once per path and thread per cache
/// version.
ZavelResolverStyleModuleConfirmationIdentityIndexV0
build_zavel_resolver_style_module_confirmation_identity_index(
    const std::set<std::string>& known_style_paths,
    std::span<const ZavelResolverStyleModuleDiskCandidateIdentityV0> disk_identities);

/// The first confirmable candidate, by the first step that confirms one: a
/// known path exactly; a candidate whose identity is a known path's; with
/// the disk-identity switch, an indexable candidate among the first probe
/// limit whose identity is a disk candidate's; with the live-disk switch, an
/// indexable candidate among the first probe limit whose metadata can be
/// read (links followed; directories count); with the last switch, the first
/// indexable candidate as written. Each step scans the whole list (or the
/// probe window) before the next one starts.
ZavelResolverStyleModuleConfirmationV0 confirm_zavel_resolver_style_module_candidate_with_options(
    std::span<const std::string> candidates, const std::set<std::string>& known_style_paths,
    std::span<const ZavelResolverStyleModuleDiskCandidateIdentityV0> disk_identities,
    const ZavelResolverStyleModuleConfirmationOptionsV0& options);

/// What a resolution reads besides the importer, the specifier and the
/// known paths. Each field defaults to what the entry points that do not
/// take it pass: no disk identities, manifests or route inputs, and the
/// default confirmation. Borrows everything.
struct ZavelResolverStyleModuleResolutionOptionsV0 {
  std::span<const ZavelResolverStyleModuleDiskCandidateIdentityV0> disk_identities{};
  std::span<const ZavelResolverStylePackageManifestV0> manifests{};
  ZavelResolverStyleModuleRouteInputsV0 routes{};
  ZavelResolverStyleModuleConfirmationOptionsV0 confirmation{};
};

/// `specifier` resolved from `importer` with `options`: candidates,
/// confirmation, the route credited for a confirmed path, and the first
/// symbolic-link chain with a link among the candidates that share the
/// confirmed path's identity, the confirmed path and every candidate. The
/// entry points below name a few of its options.
ZavelResolverStyleModuleResolutionV0 summarize_zavel_resolver_style_module_resolution(
    std::string_view importer, std::string_view specifier,
    const std::set<std::string>& known_style_paths,
    const ZavelResolverStyleModuleResolutionOptionsV0& options);

/// With every option.
ZavelResolverStyleModuleResolutionV0
summarize_zavel_resolver_style_module_resolution_with_confirmation_inputs(
    std::string_view importer, std::string_view specifier,
    const std::set<std::string>& known_style_paths,
    std::span<const ZavelResolverStyleModuleDiskCandidateIdentityV0> disk_identities,
    std::span<const ZavelResolverStylePackageManifestV0> manifests,
    std::span<const ZavelResolverBundlerPathAliasMappingV0> bundler_aliases,
    std::span<const ZavelResolverTsconfigPathMappingV0> tsconfig_mappings,
    std::span<const std::string> load_path_roots,
    const ZavelResolverStyleModuleConfirmationOptionsV0& options);

/// With no disk identities and the default confirmation.
ZavelResolverStyleModuleResolutionV0
summarize_zavel_resolver_style_module_resolution_with_load_path_roots(
    std::string_view importer, std::string_view specifier,
    const std::set<std::string>& known_style_paths,
    std::span<const ZavelResolverStylePackageManifestV0> manifests,
    std::span<const ZavelResolverBundlerPathAliasMappingV0> bundler_aliases,
    std::span<const ZavelResolverTsconfigPathMappingV0> tsconfig_mappings,
    std::span<const std::string> load_path_roots);

/// With no load-path roots either.
ZavelResolverStyleModuleResolutionV0
summarize_zavel_resolver_style_module_resolution_with_path_mappings(
    std::string_view importer, std::string_view specifier,
    const std::set<std::string>& known_style_paths,
    std::span<const ZavelResolverStylePackageManifestV0> manifests,
    std::span<const ZavelResolverBundlerPathAliasMappingV0> bundler_aliases,
    std::span<const ZavelResolverTsconfigPathMappingV0> tsconfig_mappings);

/// The confirmed path of `specifier` with manifests only, or none.
std::optional<std::string> resolve_zavel_resolver_style_module_source(
    std::string_view importer, std::string_view specifier,
    const std::set<std::string>& known_style_paths,
    std::span<const ZavelResolverStylePackageManifestV0> manifests);

/// Every specifier of `importer` resolved as by
/// `summarize_zavel_resolver_style_module_resolution_with_path_mappings`,
/// the identities of the known paths taken once for the whole batch.
ZavelResolverSpecifierResolutionRuntimeV0
summarize_zavel_resolver_specifier_resolution_runtime_with_path_mappings(
    std::string_view importer, std::span<const std::string> specifiers,
    const std::set<std::string>& known_style_paths,
    std::span<const ZavelResolverStylePackageManifestV0> manifests,
    std::span<const ZavelResolverBundlerPathAliasMappingV0> bundler_aliases,
    std::span<const ZavelResolverTsconfigPathMappingV0> tsconfig_mappings);

/// The policy; every call gives the same record.
ZavelResolverStyleResolutionPolicyV0 summarize_zavel_resolver_style_resolution_policy_v0();

void write_json(json_writer::JsonSink& sink,
                const ZavelResolverStyleModuleResolutionV0& resolution);
void write_json(json_writer::JsonSink& sink,
                const ZavelResolverSpecifierResolutionRuntimeEntryV0& entry);
void write_json(json_writer::JsonSink& sink,
                const ZavelResolverSpecifierResolutionRuntimeV0& runtime);

/// Reads one disk candidate identity, {"stylePath", "metadataIdentity"}
/// (other keys ignored), from a JSON text. Every failure reads "path: reason
/// at line L column C": a value that is no object is expected as "struct
/// ZavelResolverStyleModuleDiskCandidateIdentityV0", a key left out is
/// "missing field `stylePath`", and malformed or too deeply nested text fails
/// where reading stopped.
base::Result<ZavelResolverStyleModuleDiskCandidateIdentityV0>
read_zavel_resolver_style_module_disk_candidate_identity(std::string_view json_text);

/// Reads a JSON array of disk candidate identities, failing as above with
/// the item's place ("[2]: missing field `stylePath` at …"); a value that is
/// no array is expected as "a sequence".
base::Result<std::vector<ZavelResolverStyleModuleDiskCandidateIdentityV0>>
read_zavel_resolver_style_module_disk_candidate_identities(std::string_view json_text);

}  // namespace zavel_resolver::style_resolution
