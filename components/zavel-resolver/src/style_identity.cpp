#include "zavel-resolver/src/style_identity.hpp"

#include "base/src/hex.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <utility>

#include <unistd.h>

namespace zavel_resolver::style_resolution {
namespace {

namespace utf8 = zavel_syntax::utf8;

// The components of `path` as the path walks see them: whether it starts at
// the root, then its other components in order. Repeated and trailing
// separators make no component; a "." makes one only at the very start of a
// relative path, where it is the one thing that tells ./a from a.
struct PathComponents {
  bool is_rooted = false;
  std::vector<std::string_view> names{};
};

// Calls `visit` with each component name of `path` but the root, in order,
// as `split_components` lists them.
template <class Visit> void for_each_component_name(std::string_view path, Visit visit) {
  const bool is_rooted = path.starts_with('/');
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view name = path.substr(start, end - start);
    const bool is_leading_current = name == "." && start == 0 && !is_rooted && end < path.size();
    if (!name.empty() && (name != "." || is_leading_current)) visit(name);
    start = end + 1;
  }
}

PathComponents split_components(std::string_view path) {
  PathComponents components{.is_rooted = path.starts_with('/')};
  for_each_component_name(
      path, [&components](std::string_view name) { components.names.push_back(name); });
  return components;
}

// The components as one text, separated by single "/".
std::string joined_components(const PathComponents& components) {
  std::string joined = components.is_rooted ? "/" : "";
  for (std::size_t i = 0; i < components.names.size(); ++i) {
    if (i > 0) joined += '/';
    joined += components.names[i];
  }
  return joined;
}

// Whether `path` is already its own component key: no empty component but a
// root, no "." but a leading one of a relative path with more after it.
// Almost every path the resolver handles is, so keys are rarely built.
bool is_component_key(std::string_view path) {
  if (path == "/") return true;
  const bool is_rooted = path.starts_with('/');
  std::size_t start = is_rooted ? 1 : 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view name = path.substr(start, end - start);
    if (name.empty() && !path.empty()) return false;
    if (name == "." && (start != 0 || end == path.size())) return false;
    start = end + 1;
  }
  return true;
}

// One text per component-wise class of paths: a/b, a//b, a/./b and a/b/ all
// give "a/b". Components hold no "/", so joining them keeps classes apart.
std::string component_key(std::string_view path) {
  return joined_components(split_components(path));
}

// Whether `path` needs no rewriting by `normalize_style_path`: a component
// key without "." or ".." components, backslashes, "%" or bytes that are
// not UTF-8.
bool is_normalized(std::string_view path) {
  if (!is_component_key(path) || path.starts_with("./")) return false;
  for (std::size_t at = 0; at < path.size(); ++at) {
    const char byte = path[at];
    if (byte == '\\' || byte == '%' || static_cast<unsigned char>(byte) >= 0x80) return false;
    // A ".." component: two dots between separators or the ends.
    if (byte == '.' && at + 1 < path.size() && path[at + 1] == '.' &&
        (at == 0 || path[at - 1] == '/') && (at + 2 == path.size() || path[at + 2] == '/')) {
      return false;
    }
  }
  return true;
}

// Appends `name` to `path` as one more component.
void append_component(std::string& path, std::string_view name) {
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
}

// `text` with each "%" and two hexadecimal digits decoded, or none when no
// such escape occurs.
std::optional<std::string> percent_decode(std::string_view text) {
  // Most paths hold no "%"; they are not copied.
  if (text.find('%') == std::string_view::npos) return std::nullopt;
  std::string decoded;
  bool was_decoded = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '%' && at + 2 < text.size()) {
      const std::optional<unsigned> high = base::hex_digit_value(text[at + 1]);
      const std::optional<unsigned> low = base::hex_digit_value(text[at + 2]);
      if (high && low) {
        decoded += static_cast<char>(*high * 16 + *low);
        was_decoded = true;
        at += 2;
        continue;
      }
    }
    decoded += text[at];
  }
  if (!was_decoded) return std::nullopt;
  return decoded;
}

// Finds entries by hash in an open-addressed index over a dense list of
// entries kept by its owner: a warm resolution of a large workspace asks for
// hundreds of thousands of distinct paths, and a look-up then costs what its
// cache misses cost. A slot is two words (the hash and the entry's place), so
// the index stays small and a look-up touches one slot, then the entry only
// on a hash match.
class SlotIndex {
public:
  /// The first entry indexed under `hash` that `is_match` accepts.
  template <class IsMatch> std::optional<uint32_t> find(std::size_t hash, IsMatch is_match) const {
    if (slots_.empty()) return std::nullopt;
    for (std::size_t at = hash & mask(); slots_[at].entry != NO_ENTRY; at = (at + 1) & mask()) {
      if (slots_[at].hash == hash && is_match(slots_[at].entry)) return slots_[at].entry;
    }
    return std::nullopt;
  }

  /// Indexes `entry` under `hash`; `find` must not know it yet.
  void insert(std::size_t hash, std::size_t entry) {
    assert(entry < NO_ENTRY && "more cached paths than an entry index can name");
    // At most half full, so that probe runs stay short.
    if ((entry_count_ + 1) * 2 > slots_.size()) grow();
    place({.hash = hash, .entry = static_cast<uint32_t>(entry)});
    ++entry_count_;
  }

  void clear() {
    slots_.clear();
    entry_count_ = 0;
  }

private:
  static constexpr uint32_t NO_ENTRY = UINT32_MAX;
  struct Slot {
    std::size_t hash = 0;
    uint32_t entry = NO_ENTRY;
  };

  std::size_t mask() const { return slots_.size() - 1; }

  void place(Slot slot) {
    std::size_t at = slot.hash & mask();
    while (slots_[at].entry != NO_ENTRY) at = (at + 1) & mask();
    slots_[at] = slot;
  }

  // The slots keep their hashes, so growing reads no entry.
  void grow() {
    const std::vector<Slot> old =
        std::exchange(slots_, std::vector<Slot>(std::max<std::size_t>(64, slots_.size() * 2)));
    for (const Slot& slot : old) {
      if (slot.entry != NO_ENTRY) place(slot);
    }
  }

  std::vector<Slot> slots_;  // a power of two in size, or empty
  std::size_t entry_count_ = 0;
};

// Answers by component key.
class PathAnswerTable {
public:
  /// The answer under `key` (valid until the next insertion), or null.
  const std::optional<std::string>* find(std::string_view key) const {
    const std::optional<uint32_t> entry = index_.find(
        std::hash<std::string_view>{}(key), [&](uint32_t at) { return entries_[at].key == key; });
    return entry ? &entries_[*entry].answer : nullptr;
  }

  void insert_or_assign(std::string key, std::optional<std::string> answer) {
    const std::size_t hash = std::hash<std::string_view>{}(key);
    const std::optional<uint32_t> entry =
        index_.find(hash, [&](uint32_t at) { return entries_[at].key == key; });
    if (entry) {
      entries_[*entry].answer = std::move(answer);
      return;
    }
    index_.insert(hash, entries_.size());
    entries_.push_back({.key = std::move(key), .answer = std::move(answer)});
  }

  void clear() {
    index_.clear();
    entries_.clear();
  }

private:
  struct Entry {
    std::string key{};
    std::optional<std::string> answer{};
  };

  SlotIndex index_;
  std::vector<Entry> entries_;
};

// Answers by path prefix, a prefix being named by the node of the prefix one
// component shorter and its last component: a prefix then costs the bytes of
// its last name, not of its whole text, and extending a walked prefix by one
// name hashes that name alone. Keyed by their text, the prefixes of a path of
// n components would hold and hash O(n²) bytes. Components are compared as
// they are, so prefixes are equal exactly when their component keys are.
class PrefixAnswerTable {
public:
  /// The node of the empty prefix, parent of a path's first component ("/"
  /// for the root); it has no answer.
  static constexpr uint32_t EMPTY_PREFIX = UINT32_MAX;

  /// The node of `parent`'s prefix extended by the component `name`.
  std::optional<uint32_t> find(uint32_t parent, std::string_view name) const {
    return index_.find(hash(parent, name), [&](uint32_t at) {
      return entries_[at].parent == parent && entries_[at].name == name;
    });
  }

  /// The answer of `node` (valid until the next insertion).
  const std::optional<std::string>& answer(uint32_t node) const { return entries_[node].answer; }

  /// Adds the prefix `parent` extended by `name`, which `find` does not know,
  /// with its answer; gives its node.
  uint32_t insert(uint32_t parent, std::string_view name, std::optional<std::string> answer) {
    const std::size_t node = entries_.size();
    index_.insert(hash(parent, name), node);
    entries_.push_back({.parent = parent, .name = std::string(name), .answer = std::move(answer)});
    return static_cast<uint32_t>(node);
  }

  void clear() {
    index_.clear();
    entries_.clear();
  }

private:
  struct Entry {
    uint32_t parent = EMPTY_PREFIX;
    std::string name{};
    std::optional<std::string> answer{};
  };

  static std::size_t hash(uint32_t parent, std::string_view name) {
    // The parent spread over the word by a multiplier with no structure, so
    // that one name under many parents lands in many slots.
    return std::hash<std::string_view>{}(name) ^ (parent * std::size_t{0x9E3779B97F4A7C15});
  }

  SlotIndex index_;
  std::vector<Entry> entries_;
};

// A cache of one kind of file-system answer for the calling thread, and the
// process-wide version it was filled under.
template <class Table> struct IdentityCache {
  std::size_t version = 0;
  Table entries{};
};

std::atomic<std::size_t> STYLE_IDENTITY_CACHE_VERSION{0};
thread_local IdentityCache<PathAnswerTable> STYLE_IDENTITY_CANONICALIZE_CACHE;
thread_local IdentityCache<PrefixAnswerTable> STYLE_IDENTITY_READ_LINK_CACHE;

// `cache` once it matches the process-wide version: a thread that finds the
// version advanced drops everything it cached under the old one.
template <class Table> IdentityCache<Table>& current(IdentityCache<Table>& cache) {
  const std::size_t version = STYLE_IDENTITY_CACHE_VERSION.load(std::memory_order_acquire);
  if (cache.version != version) {
    cache.entries.clear();
    cache.version = version;
  }
  return cache;
}

// The cached canonical answer for `path`, looked up under its component key
// (a view into the cache, valid until its next insertion): null when nothing
// is cached, a pointer to none when the cached answer is an absence.
const std::optional<std::string>* canonicalize_cache_lookup(std::string_view path) {
  IdentityCache<PathAnswerTable>& cache = current(STYLE_IDENTITY_CANONICALIZE_CACHE);
  if (is_component_key(path)) return cache.entries.find(path);
  return cache.entries.find(component_key(path));
}

void style_identity_canonicalize_cache_insert(std::string_view path,
                                              const std::optional<std::string>& canonical) {
  current(STYLE_IDENTITY_CANONICALIZE_CACHE)
      .entries.insert_or_assign(component_key(path), canonical);
}

// Caches `target` for the prefix `parent` extended by `name`, `parent` being
// a node of the link cache under `version`; gives the new node, or none when
// the version has moved on since and `parent` went with the old entries.
std::optional<uint32_t> style_identity_read_link_cache_insert(std::size_t version, uint32_t parent,
                                                              std::string_view name,
                                                              std::optional<std::string> target) {
  IdentityCache<PrefixAnswerTable>& cache = current(STYLE_IDENTITY_READ_LINK_CACHE);
  if (cache.version != version) return std::nullopt;
  return cache.entries.insert(parent, name, std::move(target));
}

// The operating system's canonical path of `path`; none on any failure.
std::optional<std::string> real_path(std::string_view path) {
  const std::string terminated(path);
  // A path with a NUL byte names no file, and the C interface would cut it.
  if (terminated.find('\0') != std::string::npos) return std::nullopt;
  char* resolved = ::realpath(terminated.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string canonical(resolved);
  std::free(resolved);
  return canonical;
}

// The stored target of the symbolic link `path`; none when `path` is no link
// or cannot be read. `path` holds no NUL byte but its terminator.
std::optional<std::string> read_link(const char* path) {
  std::string target(256, '\0');
  while (true) {
    const ssize_t length = ::readlink(path, target.data(), target.size());
    if (length < 0) return std::nullopt;
    // A target that fills the buffer may have been cut: ask again with more room.
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

// Calls `visit` with each component of `path` that extends a walked prefix:
// "/" for a root, then every name but ".".
template <class Visit> void for_each_walked_component(std::string_view path, Visit visit) {
  if (path.starts_with('/')) visit(std::string_view("/"));
  for_each_component_name(path, [&visit](std::string_view name) {
    if (name != ".") visit(name);
  });
}

// Extends `walk` by each component of `path`; whether any prefix it
// reached is a link.
bool walk_finds_link(LinkPrefixWalk& walk, std::string_view path) {
  bool found_link = false;
  for_each_walked_component(path, [&](std::string_view component) {
    found_link = walk.extend(component).has_value() || found_link;
  });
  return found_link;
}

}  // namespace

std::string normalize_style_path(std::string path) {
  if (is_normalized(path)) return path;
  const PathComponents components = split_components(path);
  PathComponents kept{.is_rooted = components.is_rooted};
  kept.names.reserve(components.names.size());
  for (const std::string_view name : components.names) {
    if (name == ".") continue;
    if (name == "..") {
      if (!kept.names.empty()) kept.names.pop_back();
      continue;
    }
    kept.names.push_back(name);
  }

  std::string text = utf8::replace_ill_formed(joined_components(kept));
  for (char& byte : text) {
    if (byte == '\\') byte = '/';
  }
  std::optional<std::string> decoded = percent_decode(text);
  if (!decoded || utf8::find_ill_formed(*decoded)) return text;
  return std::move(*decoded);
}

void push_unique_pathbuf(std::vector<std::string>& paths, std::string_view path) {
  const std::string key = component_key(path);
  for (const std::string& present : paths) {
    if (component_key(present) == key) return;
  }
  paths.emplace_back(path);
}

std::optional<std::string> style_path_parent(std::string_view path) {
  PathComponents components = split_components(path);
  if (components.names.empty()) return std::nullopt;
  components.names.pop_back();
  return joined_components(components);
}

std::string join_style_path(std::string_view base, std::string_view path) {
  if (path.starts_with('/')) return std::string(path);
  std::string joined(base);
  append_component(joined, path);
  return joined;
}

std::optional<StylePathFileName> split_style_path_file_name(std::string_view path) {
  std::string_view rest = path;
  while (true) {
    while (rest.size() > 1 && rest.back() == '/') rest.remove_suffix(1);
    if (!rest.ends_with("/.")) break;
    rest.remove_suffix(1);
  }
  if (rest.empty() || rest == "/" || rest == ".") return std::nullopt;
  const std::size_t slash = rest.rfind('/');
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view name = rest.substr(name_start);
  if (name == "..") return std::nullopt;
  return StylePathFileName{.directory = rest.substr(0, name_start), .name = name};
}

std::optional<std::string_view> style_path_extension(std::string_view path) {
  const std::optional<StylePathFileName> file_name = split_style_path_file_name(path);
  if (!file_name) return std::nullopt;
  const std::string_view name = file_name->name;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

bool is_external_style_module_source(std::string_view specifier) {
  return specifier.starts_with("sass:") || specifier.starts_with("http://") ||
         specifier.starts_with("https://") || specifier.starts_with("file://");
}

bool is_zavel_resolver_indexable_style_module_path(std::string_view path) {
  return path.ends_with(".css") || path.ends_with(".scss") || path.ends_with(".sass") ||
         path.ends_with(".less");
}

bool is_load_path_shaped_style_specifier(std::string_view specifier) {
  if (specifier.starts_with("./") || specifier.starts_with("../")) return false;
  if (specifier.starts_with('#') || specifier.starts_with('/') || specifier.starts_with('@') ||
      specifier.starts_with("pkg:")) {
    return false;
  }
  if (is_external_style_module_source(specifier)) return false;
  if (specifier.find('/') == std::string_view::npos) return false;

  const std::optional<std::string_view> raw_extension = style_path_extension(specifier);
  if (!raw_extension) return false;
  std::string extension(*raw_extension);
  for (char& byte : extension) {
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
  }
  return extension == "css" || extension == "scss" || extension == "sass" || extension == "less";
}

std::optional<std::string>
canonicalize_zavel_resolver_style_identity_existing_path(std::string_view path) {
  if (const std::optional<std::string>* cached = canonicalize_cache_lookup(path)) {
    return *cached;
  }
  std::optional<std::string> canonical;
  if (std::optional<std::string> resolved = real_path(path)) {
    canonical = normalize_style_path(std::move(*resolved));
  }
  style_identity_canonicalize_cache_insert(path, canonical);
  // A canonical path is its own canonical form; caching it so makes the
  // second canonicalisation of a canonical path free.
  if (canonical) style_identity_canonicalize_cache_insert(*canonical, canonical);
  return canonical;
}

std::string canonicalize_zavel_resolver_style_identity_path(std::string_view path) {
  std::string_view rest = path;
  if (rest.starts_with("file://")) {
    rest.remove_prefix(7);
  } else if (rest.starts_with("file:/")) {
    rest.remove_prefix(5);
  }
  if (std::optional<std::string> canonical =
          canonicalize_zavel_resolver_style_identity_existing_path(rest)) {
    return std::move(*canonical);
  }
  return normalize_style_path(std::string(rest));
}

bool style_paths_share_identity(std::string_view left, std::string_view right) {
  if (left == right) return true;
  return canonicalize_zavel_resolver_style_identity_path(left) ==
         canonicalize_zavel_resolver_style_identity_path(right);
}

ZavelResolverSymlinkChainInspectionV0
inspect_zavel_resolver_symlink_chain_v0(std::string_view requested) {
  ZavelResolverSymlinkChainInspectionV0 inspection{
      .requested_path = normalize_style_path(std::string(requested))};
  LinkPrefixWalk walk(inspection.requested_path.size() + 1);
  for_each_walked_component(inspection.requested_path, [&](std::string_view component) {
    ++inspection.inspected_component_count;
    std::optional<std::string> target = walk.extend(component);
    if (!target) return;
    const bool is_absolute = target->starts_with('/');
    std::string resolved = std::move(*target);
    if (!is_absolute) {
      // Read from the link's directory; a prefix with no parent is the
      // root, whose stored target is used as it is.
      if (const std::optional<std::string> parent = style_path_parent(walk.prefix())) {
        resolved = join_style_path(*parent, resolved);
      }
    }
    inspection.links.push_back({.link_path = normalize_style_path(walk.prefix()),
                                .target_path = normalize_style_path(std::move(resolved)),
                                .target_was_absolute = is_absolute});
  });
  inspection.link_count = inspection.links.size();
  return inspection;
}

LinkPrefixWalk::LinkPrefixWalk(std::size_t length)
    : node_(PrefixAnswerTable::EMPTY_PREFIX),
      version_(current(STYLE_IDENTITY_READ_LINK_CACHE).version) {
  prefix_.reserve(length);
}

std::optional<std::string> LinkPrefixWalk::extend(std::string_view component) {
  IdentityCache<PrefixAnswerTable>& cache = current(STYLE_IDENTITY_READ_LINK_CACHE);
  // The cache may have been emptied since the last step, the walk's node
  // with it.
  while (version_ != cache.version) rewalk();
  append_component(prefix_, component);
  has_nul_ = has_nul_ || component.find('\0') != std::string_view::npos;
  if (const std::optional<uint32_t> found = cache.entries.find(node_, component)) {
    node_ = *found;
    return cache.entries.answer(node_);
  }
  // A prefix with a NUL byte names no file, and the C interface would cut it.
  std::optional<std::string> target = has_nul_ ? std::nullopt : read_link(prefix_.c_str());
  const std::optional<uint32_t> node =
      style_identity_read_link_cache_insert(version_, node_, component, target);
  // Without a node the walk is left behind the version, and walks its prefix
  // again at its next step.
  if (node) node_ = *node;
  return target;
}

// The cache was emptied under the walk: its prefix is found, or asked and
// cached, again under the new version.
void LinkPrefixWalk::rewalk() {
  const std::string walked = std::exchange(prefix_, std::string());
  node_ = PrefixAnswerTable::EMPTY_PREFIX;
  version_ = current(STYLE_IDENTITY_READ_LINK_CACHE).version;
  has_nul_ = false;
  for_each_walked_component(walked, [this](std::string_view component) { extend(component); });
}

bool SymlinkFreeDirectories::path_has_link(std::string_view path) {
  const std::string normalized = normalize_style_path(std::string(path));
  // The prefixes other than the whole path are those of its directory.
  const std::size_t slash = normalized.rfind('/');
  const std::string_view directory =
      slash == std::string::npos ? std::string_view()
                                 : std::string_view(normalized).substr(0, slash == 0 ? 1 : slash);
  const std::string_view name =
      std::string_view(normalized).substr(slash == std::string::npos ? 0 : slash + 1);
  auto known = directories_.find(directory);
  if (known == directories_.end()) {
    LinkPrefixWalk walk;
    if (walk_finds_link(walk, directory)) return true;
    known = directories_.emplace(directory, std::move(walk)).first;
  }
  LinkPrefixWalk walk = known->second;
  return walk_finds_link(walk, name);
}

void advance_zavel_resolver_style_identity_cache_version() {
  STYLE_IDENTITY_CACHE_VERSION.fetch_add(1, std::memory_order_acq_rel);
  current(STYLE_IDENTITY_CANONICALIZE_CACHE);
  current(STYLE_IDENTITY_READ_LINK_CACHE);
}

}  // namespace zavel_resolver::style_resolution
