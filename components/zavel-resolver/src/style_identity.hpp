// The path layer of style-module resolution: lexical normalisation of
// candidate paths, the predicates that sort specifiers and paths, the
// canonical identity of a style file, and the inspection of the symbolic
// links met along a path.
//
// Invariant: these functions and the confirmation step of resolution are the
// resolver's only file-system access. They ask for canonical paths
// (`realpath`) and for the targets of symbolic links (`readlink`), never open
// or read a file, and never report a file-system error: a failure is an
// absence.
// Invariant: every canonical-path and link-target answer, negative ones
// included, is cached per thread and kept until the process-wide cache
// version changes; the version counter is the only state shared between
// threads, so nothing here takes a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_resolver::style_resolution {

/// One prefix of an inspected path that is a symbolic link.
struct ZavelResolverSymlinkChainLinkV0 {
  std::string link_path{};    // the normalised prefix
  std::string target_path{};  // normalised; a relative target is joined to the link's parent
  bool target_was_absolute = false;
  bool operator==(const ZavelResolverSymlinkChainLinkV0&) const = default;
};

/// The symbolic links met along one path, found without following any.
struct ZavelResolverSymlinkChainInspectionV0 {
  std::string schema_version = "0";
  std::string product = "zavel-resolver.symlink-chain-inspection";
  std::string requested_path{};  // after `normalize_style_path`
  uint64_t inspected_component_count = 0;
  uint64_t link_count = 0;                               // length of `links`
  std::vector<ZavelResolverSymlinkChainLinkV0> links{};  // in path order
  bool operator==(const ZavelResolverSymlinkChainInspectionV0&) const = default;
};

/// `path` normalised lexically: "." components dropped, ".." removing the
/// component before it (nothing at the start of a relative path or after
/// the root), repeated and trailing separators gone; bytes that are not
/// UTF-8 become U+FFFD; then every backslash becomes "/" (so backslash
/// ".." segments stay), and "%" with two hexadecimal digits is decoded when
/// the decoded text is valid UTF-8. Decoded text is not normalised again.
/// Unlike `std::filesystem::path::lexically_normal`, a trailing separator
/// never survives and ".." never stays. Never fails; the empty path gives "".
std::string normalize_style_path(std::string path);

/// Appends `path` to `paths` unless an equal path is there already, paths
/// being compared component by component (a/b, a//b and a/./b are equal).
void push_unique_pathbuf(std::vector<std::string>& paths, std::string_view path);

/// The directory part of `path`: all its components but the last. None
/// when it has no component besides a root (the root, the empty path); ""
/// for a single relative component.
std::optional<std::string> style_path_parent(std::string_view path);

/// `path` appended to `base` as further components; an absolute `path`
/// stands alone, and an empty `base` adds nothing.
std::string join_style_path(std::string_view base, std::string_view path);

/// The last component of `path` when it is a name, and the text before it.
struct StylePathFileName {
  std::string_view directory{};  // everything before `name`: "", or ending in "/"
  std::string_view name{};
  bool operator==(const StylePathFileName&) const = default;
};

/// The file name of `path` (views into it): none for the root, the empty
/// path, a last component ".." and a lone "."; trailing separators and "."
/// components are passed over (a/b/./ has the name b). Allocates nothing.
std::optional<StylePathFileName> split_style_path_file_name(std::string_view path);

/// The text after the last "." of the file name (a view into `path`); none
/// when the name has no ".", or its only "." starts it.
std::optional<std::string_view> style_path_extension(std::string_view path);

/// Whether `specifier` leaves the workspace: it begins with "sass:",
/// "http://", "https://" or "file://" (case-sensitive).
bool is_external_style_module_source(std::string_view specifier);

/// Whether `path` ends with ".css", ".scss", ".sass" or ".less"
/// (case-sensitive; the ".module." forms included).
bool is_zavel_resolver_indexable_style_module_path(std::string_view path);

/// Whether `specifier` could name a file below a load-path root: not
/// relative ("./", "../"), not beginning with "#", "/", "@" or "pkg:", not
/// external, containing "/", and with a style extension in any ASCII case.
bool is_load_path_shaped_style_specifier(std::string_view specifier);

/// The canonical path of `path` on disk (links, "." and ".." resolved by the
/// operating system, then normalised), or none when it cannot be had, the
/// path not existing for one. Answers from, and fills, the calling thread's
/// cache; a canonical result is also cached as its own key.
std::optional<std::string>
canonicalize_zavel_resolver_style_identity_existing_path(std::string_view path);

/// The identity of a style file: after a leading "file://" (or "file:" that
/// a "/" follows) is stripped, the canonical path of the rest when it exists,
/// else its normalised text. The one key under which style paths are
/// compared across files.
std::string canonicalize_zavel_resolver_style_identity_path(std::string_view path);

/// Whether `left` and `right` are byte-equal or share an identity.
bool style_paths_share_identity(std::string_view left, std::string_view right);

/// The symbolic links among the prefixes of `requested` after normalisation:
/// each component extends the walked prefix ("." skipped, ".." appended as
/// it is) and every prefix is looked up once; links are recorded, never
/// followed, so the walk ends after as many look-ups as there are
/// components. The empty path inspects nothing.
ZavelResolverSymlinkChainInspectionV0
inspect_zavel_resolver_symlink_chain_v0(std::string_view requested);

/// Used by the thread that made it only, as it holds a place in that
/// thread's link cache. A walk down the prefixes of one path, extended in
/// place one component at a time, each prefix's link target answered by the
/// link cache, or else by the operating system and then cached. The walk
/// holds its prefix's node in that cache, so that a step costs the hash of
/// one name and at most one system call however long the prefix is: keyed
/// by their text, the prefixes of a path of n components would hold and
/// hash O(n²) bytes. A walk that outlives a cache version walks its prefix
/// again at its next step.
class LinkPrefixWalk {
public:
  /// A walk of no component yet, with room for a prefix of `length` bytes.
  explicit LinkPrefixWalk(std::size_t length = 0);

  /// Extends the prefix by `component`, "/" first for a root, else a name
  /// other than "" and ".", and gives the new prefix's link target as the
  /// link stores it; none when the prefix is no link or cannot be read.
  std::optional<std::string> extend(std::string_view component);

  /// The prefix walked so far, built from the root and whole names, so its
  /// own component key; a view of it dies with the walk.
  const std::string& prefix() const& { return prefix_; }
  const std::string& prefix() const&& = delete;

private:
  void rewalk();

  std::string prefix_;
  uint32_t node_;         // of `prefix_` in the link cache
  std::size_t version_;   // the cache version `node_` belongs to
  bool has_nul_ = false;  // whether `prefix_` holds a NUL byte, which names no file
};

/// Answers whether inspecting a path would record a link, for many paths in
/// few directories: a directory whose prefixes were all found to be no links
/// is remembered with the walk that reached it, so a later path in it costs
/// one look-up of its own name instead of one per prefix. Answers as the
/// link cache does; meant for one resolution on one thread, within which the
/// cache version does not matter.
class SymlinkFreeDirectories {
public:
  /// Whether `inspect_zavel_resolver_symlink_chain_v0(path)` has a link.
  bool path_has_link(std::string_view path);

private:
  // Looks directories up by view, so that asking allocates nothing.
  struct DirectoryHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view directory) const {
      return std::hash<std::string_view>{}(directory);
    }
  };

  // Normalised directories, every prefix no link, each with its walk.
  std::unordered_map<std::string, LinkPrefixWalk, DirectoryHash, std::equal_to<>> directories_;
};

/// Advances the process-wide cache version (an atomic add) and empties the
/// calling thread's caches; every other thread empties its own at its next
/// look-up. Any thread may call it.
///
/// A long-lived process must call it whenever files may have changed: the
/// language server when a document closes or watched files change, and the
/// runner's daemon loop before every request. Without it a negative answer
/// (a path that did not exist, a prefix that was no link) would outlive the
/// request that cached it, and a file created later would never resolve.
void advance_zavel_resolver_style_identity_cache_version();

void write_json(json_writer::JsonSink& sink, const ZavelResolverSymlinkChainLinkV0& link);
void write_json(json_writer::JsonSink& sink,
                const ZavelResolverSymlinkChainInspectionV0& inspection);

}  // namespace zavel_resolver::style_resolution
