#include "zavel-resolver/src/style_identity.hpp"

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

std::optional<unsigned> hex_digit_value(char digit) {
  if (digit >= '0' && digit <= '9') return static_cast<unsigned>(digit - '0');
  if (digit >= 'a' && digit <= 'f') return static_cast<unsigned>(digit - 'a' + 10);
  if (digit >= 'A' && digit <= 'F') return static_cast<unsigned>(digit - 'A' + 10);
  return std::nullopt;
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
      const std::optional<unsigned> high = hex_digit_value(text[at + 1]);
      const std::optional<unsigned> low = hex_digit_value(text[at + 2]);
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

// Answers by component key in an open-addressed index over a dense list of
// entries: a warm resolution of a large workspace asks for hundreds of
// thousands of distinct paths, and a look-up then costs what its cache
// misses cost. A slot is two words (the hash and the entry's place), so the
// index stays small and a look-up touches one slot, then the entry and its
// key only on a hash match.
class PathAnswerTable {
public:
  /// The answer under `key` (valid until the next insertion), or null.
  const std::optional<std::string>* find(std::string_view key) const {
    if (slots_.empty()) return nullptr;
    const std::size_t hash = std::hash<std::string_view>{}(key);
    for (std::size_t at = hash & mask(); slots_[at].entry != NO_ENTRY; at = (at + 1) & mask()) {
      const Slot& slot = slots_[at];
      if (slot.hash == hash && entries_[slot.entry].key == key) return &entries_[slot.entry].answer;
    }
    return nullptr;
  }

  void insert_or_assign(std::string key, std::optional<std::string> answer) {
    // At most half full, so that probe runs stay short.
    if ((entries_.size() + 1) * 2 > slots_.size()) grow();
    const std::size_t hash = std::hash<std::string_view>{}(key);
    std::size_t at = hash & mask();
    for (; slots_[at].entry != NO_ENTRY; at = (at + 1) & mask()) {
      Entry& entry = entries_[slots_[at].entry];
      if (slots_[at].hash == hash && entry.key == key) {
        entry.answer = std::move(answer);
        return;
      }
    }
    assert(entries_.size() < NO_ENTRY && "more cached paths than an entry index can name");
    slots_[at] = {.hash = hash, .entry = static_cast<uint32_t>(entries_.size())};
    entries_.push_back({.key = std::move(key), .answer = std::move(answer)});
  }

  void clear() {
    slots_.clear();
    entries_.clear();
  }

private:
  static constexpr uint32_t NO_ENTRY = UINT32_MAX;
  struct Slot {
    std::size_t hash = 0;
    uint32_t entry = NO_ENTRY;
  };
  struct Entry {
    std::string key{};
    std::optional<std::string> answer{};
  };

  std::size_t mask() const { return slots_.size() - 1; }

  void grow() {
    slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), Slot{});
    for (uint32_t index = 0; index < entries_.size(); ++index) {
      const std::size_t hash = std::hash<std::string_view>{}(entries_[index].key);
      std::size_t at = hash & mask();
      while (slots_[at].entry != NO_ENTRY) at = (at + 1) & mask();
      slots_[at] = {.hash = hash, .entry = index};
    }
  }

  std::vector<Slot> slots_;  // a power of two in size, or empty
  std::vector<Entry> entries_;
};

// A cache of one kind of file-system answer for the calling thread, and the
// process-wide version it was filled under.
struct IdentityCache {
  std::size_t version = 0;
  PathAnswerTable entries{};
};

std::atomic<std::size_t> STYLE_IDENTITY_CACHE_VERSION{0};
thread_local IdentityCache STYLE_IDENTITY_CANONICALIZE_CACHE;
thread_local IdentityCache STYLE_IDENTITY_READ_LINK_CACHE;

// `cache` once it matches the process-wide version: a thread that finds the
// version advanced drops everything it cached under the old one.
IdentityCache& current(IdentityCache& cache) {
  const std::size_t version = STYLE_IDENTITY_CACHE_VERSION.load(std::memory_order_acquire);
  if (cache.version != version) {
    cache.entries.clear();
    cache.version = version;
  }
  return cache;
}

// The cached answer under `key`, a component key (a view into the cache,
// valid until its next insertion): null when nothing is cached, a pointer
// to none when the cached answer is an absence.
const std::optional<std::string>* cache_find(IdentityCache& cache, std::string_view key) {
  IdentityCache& checked = current(cache);
  return checked.entries.find(key);
}

// The cached answer for `path`, looked up under its component key.
const std::optional<std::string>* cache_lookup(IdentityCache& cache, std::string_view path) {
  if (is_component_key(path)) return cache_find(cache, path);
  return cache_find(cache, component_key(path));
}

void style_identity_canonicalize_cache_insert(std::string_view path,
                                              const std::optional<std::string>& canonical) {
  current(STYLE_IDENTITY_CANONICALIZE_CACHE)
      .entries.insert_or_assign(component_key(path), canonical);
}

void style_identity_read_link_cache_insert(std::string_view prefix,
                                           const std::optional<std::string>& target) {
  current(STYLE_IDENTITY_READ_LINK_CACHE).entries.insert_or_assign(component_key(prefix), target);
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
// or cannot be read.
std::optional<std::string> read_link(std::string_view path) {
  const std::string terminated(path);
  if (terminated.find('\0') != std::string::npos) return std::nullopt;
  std::string target(256, '\0');
  while (true) {
    const ssize_t length = ::readlink(terminated.c_str(), target.data(), target.size());
    if (length < 0) return std::nullopt;
    // A target that fills the buffer may have been cut: ask again with more room.
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

// The link target of `prefix`, a component key, from the calling thread's
// cache or else the operating system.
std::optional<std::string> cached_link_target(std::string_view prefix) {
  if (const std::optional<std::string>* cached =
          cache_find(STYLE_IDENTITY_READ_LINK_CACHE, prefix)) {
    return *cached;
  }
  std::optional<std::string> target = read_link(prefix);
  style_identity_read_link_cache_insert(prefix, target);
  return target;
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
  if (const std::optional<std::string>* cached =
          cache_lookup(STYLE_IDENTITY_CANONICALIZE_CACHE, path)) {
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
  // Built from the root and whole names only, so always a component key.
  std::string walked;
  walked.reserve(inspection.requested_path.size() + 1);
  const auto inspect_prefix = [&inspection, &walked] {
    ++inspection.inspected_component_count;
    std::optional<std::string> target = cached_link_target(walked);
    if (!target) return;
    const bool is_absolute = target->starts_with('/');
    std::string resolved = std::move(*target);
    if (!is_absolute) {
      // Read from the link's directory; a prefix with no parent is the
      // root, whose stored target is used as it is.
      if (const std::optional<std::string> parent = style_path_parent(walked)) {
        resolved = join_style_path(*parent, resolved);
      }
    }
    inspection.links.push_back({.link_path = normalize_style_path(walked),
                                .target_path = normalize_style_path(std::move(resolved)),
                                .target_was_absolute = is_absolute});
  };
  if (inspection.requested_path.starts_with('/')) {
    walked.push_back('/');
    inspect_prefix();
  }
  for_each_component_name(inspection.requested_path, [&](std::string_view name) {
    if (name == ".") return;
    append_component(walked, name);
    inspect_prefix();
  });
  inspection.link_count = inspection.links.size();
  return inspection;
}

bool SymlinkFreeDirectories::path_has_link(std::string_view path) {
  const std::string normalized = normalize_style_path(std::string(path));
  const std::size_t slash = normalized.rfind('/');
  // The prefixes other than the whole path are those of its directory; the
  // root alone has no file name to split off.
  if (normalized.empty() || normalized == "/") {
    return inspect_zavel_resolver_symlink_chain_v0(normalized).link_count > 0;
  }
  const std::string_view directory =
      slash == std::string::npos ? std::string_view()
                                 : std::string_view(normalized).substr(0, slash == 0 ? 1 : slash);
  if (directory.empty() || directories_.contains(std::string(directory))) {
    return cached_link_target(normalized).has_value();
  }
  if (inspect_zavel_resolver_symlink_chain_v0(normalized).link_count > 0) return true;
  directories_.emplace(directory);
  return false;
}

void advance_zavel_resolver_style_identity_cache_version() {
  STYLE_IDENTITY_CACHE_VERSION.fetch_add(1, std::memory_order_acq_rel);
  current(STYLE_IDENTITY_CANONICALIZE_CACHE);
  current(STYLE_IDENTITY_READ_LINK_CACHE);
}

}  // namespace zavel_resolver::style_resolution
