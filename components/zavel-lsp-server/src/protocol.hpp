// The small pure helpers between the editor protocol and the engine: "file://"
// URIs and file-system paths, request parameters, location keys, and byte
// offsets against the protocol's line and UTF-16 character positions.
//
// Invariant: the one piece of state is the canonicalisation memo of
// `normalize_path`, one per thread, which a process-wide version counter
// invalidates on every thread at once; everything else is a pure function.
#pragma once

#include "zavel-parser/src/public_product.hpp"
#include "zavel-parser/src/spans.hpp"

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace json_reader {
class JsonReader;
}

namespace zavel_lsp_server::protocol {

// Paths and URIs.

/// The canonical form of `path`: the file system's real path with symbolic
/// links resolved; for a path that does not exist (yet), its nearest existing
/// ancestor's real path followed by the missing names (a trailing ".." adds
/// none), so an unsaved file and its saved self give one path; `path` itself
/// when no ancestor exists. Then "." and ".." are resolved lexically. Never
/// fails. Answers repeated paths from this thread's memo, which
/// `invalidate_canonical_paths` clears. Thread-safe.
std::filesystem::path normalize_path(const std::filesystem::path& path);

/// Makes every thread forget the paths it canonicalised: each clears its memo
/// before its next look-up. Called when the file system may have changed
/// under a known path (a document closed, watched files changed). A thread in
/// the middle of a look-up may still answer once from its old memo.
/// Thread-safe.
void invalidate_canonical_paths();

/// `path` with "." components dropped and each ".." removing the component
/// before it (none at the start of a relative path; a root stays a root).
/// No file-system access.
std::filesystem::path normalize_path_lexical(const std::filesystem::path& path);

/// "file://" and the percent-encoded text of `normalize_path(path)`: ASCII
/// letters, digits and !$&'*+,-./:;=@_~ stay, every other byte becomes "%XX"
/// (bytes that are not UTF-8 as the bytes of U+FFFD).
std::string path_to_file_uri(const std::filesystem::path& path);

/// `text` with "%XX" escapes (hexadecimal digits of either case) decoded and
/// every other byte ("+" too) kept; none when a "%" is not followed by two
/// hexadecimal digits or the result is not UTF-8.
std::optional<std::string> percent_decode_uri_path(std::string_view text);

/// The canonical URI of the file a "file://" URI names (`path_to_file_uri` of
/// its decoded path); none for another scheme or an undecodable path.
std::optional<std::string> canonical_file_uri(std::string_view uri);

/// Whether two URIs name one file: byte-identical, or both "file://" URIs
/// whose decoded paths normalise to one path.
bool file_uri_equivalent(std::string_view a, std::string_view b);

/// A short label for messages: the URI's last "/"-separated segment (the
/// whole URI when it has no "/" or ends with one), percent-decoded when it
/// decodes.
std::string file_label_from_uri(std::string_view uri);

// Members of a JSON value held as a tree, as the location keys read them:
// each reads past members that are missing or of the wrong type.

/// Member `key` of `object`; null when `object` is null or no object, or
/// lacks the member. Chains: `member(member(params, "a"), "b")`.
const nlohmann::ordered_json* member(const nlohmann::ordered_json* object, const char* key);

/// `value` when it is an integer from 0 to the largest unsigned 64-bit
/// value; none for null, a fraction or any other type.
std::optional<uint64_t> non_negative_integer(const nlohmann::ordered_json* value);

// The records that params are read into (`json_record::read_lenient_value`):
// the editor's members are taken where they have their form, and one of
// another form counts as absent.

/// A position; readable only when "line" and "character" are both
/// non-negative integers.
struct LspPosition {
  uint64_t line = 0;
  uint64_t character = 0;
  bool operator==(const LspPosition&) const = default;
};

/// A range; readable only when "start" and "end" are both readable.
struct LspRange {
  LspPosition start{};
  LspPosition end{};
  bool operator==(const LspRange&) const = default;
};

bool read_lenient_json(json_reader::JsonReader& reader, LspPosition& position);
bool read_lenient_json(json_reader::JsonReader& reader, LspRange& range);

/// `range` in the engine's terms.
zavel_parser::spans::ParserRangeV0 parser_range(const LspRange& range);

/// What location lists are sorted by (stably): the URI (empty when absent or
/// not a string), byte-wise, then the start line and character, an absent
/// number before any present one.
struct LocationSortKey {
  std::string uri;
  std::optional<uint64_t> start_line;
  std::optional<uint64_t> start_character;
  auto operator<=>(const LocationSortKey&) const = default;
};

/// What tells duplicate locations apart: the sort key's fields and the end's.
struct LocationIdentityKey {
  std::string uri;
  std::optional<uint64_t> start_line;
  std::optional<uint64_t> start_character;
  std::optional<uint64_t> end_line;
  std::optional<uint64_t> end_character;
  auto operator<=>(const LocationIdentityKey&) const = default;
};

LocationSortKey location_sort_key(const nlohmann::ordered_json& location);
LocationIdentityKey location_identity_key(const nlohmann::ordered_json& location);

// Text positions. A line counts line feeds; a character counts UTF-16 code
// units from the line start (two for a code point above U+FFFF, one for a
// byte that is not UTF-8).

/// The positions of byte offsets `start` and `end` of `text`, each clamped to
/// its length; an offset inside a multi-byte code point lands after it.
/// `lines` is the line index of `text`, so that the many spans of one text
/// cost a search each rather than a scan of the text.
zavel_parser::spans::ParserRangeV0
parser_range_for_byte_span(const zavel_parser::public_product::SourceLineIndex& lines,
                           std::string_view text, uint64_t start, uint64_t end);

/// The same through a line index built for this one span.
zavel_parser::spans::ParserRangeV0 parser_range_for_byte_span(std::string_view text, uint64_t start,
                                                              uint64_t end);

/// The byte offset of position (`line`, `character`) of `text`; none past the
/// end of its line, between the halves of a surrogate pair, or past the last
/// line.
std::optional<uint64_t> byte_offset_for_parser_position(std::string_view text, uint64_t line,
                                                        uint64_t character);

}  // namespace zavel_lsp_server::protocol
