#include "zavel-lsp-server/src/protocol.hpp"

#include "base/src/hex.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <atomic>
#include <map>
#include <system_error>
#include <vector>

namespace zavel_lsp_server::protocol {

namespace fs = std::filesystem;
using zavel_parser::public_product::SourceLineIndex;
using zavel_parser::spans::ParserRangeV0;

namespace {

// Raised to make every thread's memo stale at once; a thread compares it
// with its memo's version before each look-up, which costs one atomic load
// instead of a lock.
std::atomic<uint64_t> canonical_paths_version{0};

// What one thread learnt of the file system: for an input path, its
// canonical path, or none when no ancestor of it exists.
struct CanonicalPathMemo {
  uint64_t version = 0;
  std::map<fs::path, std::optional<fs::path>> results;
};

CanonicalPathMemo& current_memo() {
  thread_local CanonicalPathMemo memo;
  const uint64_t version = canonical_paths_version.load(std::memory_order_acquire);
  if (memo.version != version) {
    memo.results.clear();
    memo.version = version;
  }
  return memo;
}

// The components of `path` as the walk up to an existing ancestor removes
// them: no "." but a leading one, and no empty name after a trailing "/".
std::vector<fs::path> walk_components(const fs::path& path) {
  std::vector<fs::path> components;
  for (const fs::path& component : path) {
    if (component.empty() || (component == "." && !components.empty())) continue;
    components.push_back(component);
  }
  return components;
}

// The real path of the nearest existing ancestor of `path` (itself
// included), followed by the components below it. Nothing below that
// ancestor exists, so no link can lie there, and its "." and ".." resolve
// by their text: "missing/../b.css" is "b.css", never "missing/b.css".
std::optional<fs::path> canonicalize_nearest(const fs::path& path) {
  const std::vector<fs::path> components = walk_components(path);
  for (std::size_t kept = components.size(); kept > 0; --kept) {
    fs::path ancestor;
    for (std::size_t i = 0; i < kept; ++i) ancestor /= components[i];
    std::error_code error;
    fs::path canonical = fs::canonical(ancestor, error);
    if (error) continue;
    for (std::size_t i = kept; i < components.size(); ++i) canonical /= components[i];
    return normalize_path_lexical(canonical);
  }
  return std::nullopt;
}

bool is_uri_path_byte(unsigned char byte) {
  static constexpr std::string_view KEPT = "!$&'*+,-./:;=@_~";
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9') || KEPT.find(static_cast<char>(byte)) != KEPT.npos;
}

constexpr std::string_view FILE_SCHEME = "file://";

uint64_t utf16_length(zavel_syntax::utf8::CodePoint code_point) {
  return code_point.value > 0xFFFF && code_point.value != zavel_syntax::utf8::INVALID_BYTE ? 2 : 1;
}

// `offset`, clamped to the text, or the end of the code point it falls
// inside: where a walk over whole code points from the start gets to first.
// The line index would count the bytes before it instead.
uint64_t code_point_boundary_at_or_after(std::string_view text, uint64_t offset) {
  std::size_t at = static_cast<std::size_t>(std::min<uint64_t>(offset, text.size()));
  while (!zavel_syntax::utf8::is_boundary(text, at)) ++at;
  return at;
}

}  // namespace

fs::path normalize_path(const fs::path& path) {
  CanonicalPathMemo& memo = current_memo();
  std::optional<fs::path> canonical;
  if (const auto found = memo.results.find(path); found != memo.results.end()) {
    canonical = found->second;
  } else {
    canonical = canonicalize_nearest(path);
    memo.results.emplace(path, canonical);
    // The canonical path is the one callers pass on: make it a hit too.
    if (canonical) memo.results.emplace(*canonical, canonical);
  }
  return normalize_path_lexical(canonical ? *canonical : path);
}

void invalidate_canonical_paths() {
  canonical_paths_version.fetch_add(1, std::memory_order_acq_rel);
}

fs::path normalize_path_lexical(const fs::path& path) {
  fs::path normalized;
  for (const fs::path& component : path) {
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (normalized.has_relative_path()) normalized = normalized.parent_path();
      continue;
    }
    normalized /= component;
  }
  return normalized;
}

std::string path_to_file_uri(const fs::path& path) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  const std::string text = zavel_syntax::utf8::replace_ill_formed(normalize_path(path).string());
  std::string uri(FILE_SCHEME);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_uri_path_byte(byte)) {
      uri.push_back(c);
    } else {
      uri += {'%', HEX[byte >> 4], HEX[byte & 0xF]};
    }
  }
  return uri;
}

std::optional<std::string> percent_decode_uri_path(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '%') {
      decoded.push_back(text[at]);
      continue;
    }
    if (text.size() - at < 3) return std::nullopt;
    const std::optional<unsigned> high = base::hex_digit_value(text[at + 1]);
    const std::optional<unsigned> low = base::hex_digit_value(text[at + 2]);
    if (!high || !low) return std::nullopt;
    decoded.push_back(static_cast<char>(*high << 4 | *low));
    at += 2;
  }
  if (zavel_syntax::utf8::find_ill_formed(decoded)) return std::nullopt;
  return decoded;
}

std::optional<std::string> canonical_file_uri(std::string_view uri) {
  if (!uri.starts_with(FILE_SCHEME)) return std::nullopt;
  const std::optional<std::string> path = percent_decode_uri_path(uri.substr(FILE_SCHEME.size()));
  if (!path) return std::nullopt;
  return path_to_file_uri(*path);
}

bool file_uri_equivalent(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (!a.starts_with(FILE_SCHEME) || !b.starts_with(FILE_SCHEME)) return false;
  const std::optional<std::string> path_a = percent_decode_uri_path(a.substr(FILE_SCHEME.size()));
  const std::optional<std::string> path_b = percent_decode_uri_path(b.substr(FILE_SCHEME.size()));
  if (!path_a || !path_b) return false;
  return normalize_path(*path_a) == normalize_path(*path_b);
}

std::string file_label_from_uri(std::string_view uri) {
  const std::size_t slash = uri.rfind('/');
  const std::string_view segment =
      slash == uri.npos || slash + 1 == uri.size() ? uri : uri.substr(slash + 1);
  return percent_decode_uri_path(segment).value_or(std::string(segment));
}

ParserRangeV0 parser_range_for_byte_span(const SourceLineIndex& lines, std::string_view text,
                                         uint64_t start, uint64_t end) {
  return lines.range_for_span(text, code_point_boundary_at_or_after(text, start),
                              code_point_boundary_at_or_after(text, end));
}

ParserRangeV0 parser_range_for_byte_span(std::string_view text, uint64_t start, uint64_t end) {
  return parser_range_for_byte_span(SourceLineIndex(text), text, start, end);
}

std::optional<uint64_t> byte_offset_for_parser_position(std::string_view text, uint64_t line,
                                                        uint64_t character) {
  uint64_t current_line = 0;
  uint64_t column = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (current_line == line && column == character) return at;
    const zavel_syntax::utf8::CodePoint code_point = zavel_syntax::utf8::decode(text, at);
    if (code_point.value == '\n') {
      if (current_line == line) return std::nullopt;
      ++current_line;
      column = 0;
    } else {
      column += utf16_length(code_point);
      // Past the requested character: it lies between a surrogate pair.
      if (current_line == line && column > character) return std::nullopt;
    }
    at += code_point.length;
  }
  if (current_line == line && column == character) return text.size();
  return std::nullopt;
}

zavel_parser::spans::ParserRangeV0 parser_range(const LspRange& range) {
  return {.start = {.line = range.start.line, .character = range.start.character},
          .end = {.line = range.end.line, .character = range.end.character}};
}

}  // namespace zavel_lsp_server::protocol
