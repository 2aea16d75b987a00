/*
 * Tests the conversions between the editor's terms and the server's: file URIs against canonical
 * paths, and line and UTF-16 positions against byte offsets. The path tests use a real temporary
 * directory with symbolic links, because normalize_path follows links and remembers its answers
 * until invalidate_canonical_paths is called. The position tests start from hand-counted values,
 * then compare the line index with a plain scan over every pair of offsets.
 */
#include "zavel-lsp-server/src/protocol.hpp"

#include "zavel-lsp-server/tests/temporary_directory.hpp"

#include "zavel-syntax/src/utf8.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zavel_lsp_server::protocol {
namespace protocol_test {
namespace {

namespace fs = std::filesystem;
using zavel_parser::spans::ParserPositionV0;
using zavel_parser::spans::ParserRangeV0;

using testing_support::TemporaryDirectory;

void touch(const fs::path& path) { std::ofstream(path).put('x'); }

TEST(PercentDecodeUriPath, DecodesEscapesOrRefuses) {
  // A plus sign stays a plus, as form encoding does not apply to paths. `%FF` is a well-formed
  // escape, but its byte is not valid UTF-8, so it is refused like a broken one.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"a%2Fb", "a/b"},      {"%41%6a", "Aj"},       {"a+b", "a+b"},        {"", ""},
      {"a%2", std::nullopt}, {"a%zz", std::nullopt}, {"%FF", std::nullopt}, {"%C3%A9", "\xc3\xa9"},
  };
  for (const auto& [text, decoded] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(percent_decode_uri_path(text), decoded);
  }
}

TEST(NormalizePathLexical, ResolvesDotsWithoutTheFileSystem) {
  // A ".." with nothing left to undo is dropped: in "a/../../b" the first removes "a" and the
  // second has no effect, which leaves "b".
  const std::pair<std::string, std::string> cases[] = {
      {"a/../../b", "b"}, {"/../x", "/x"}, {"/a/./b/../c", "/a/c"}, {"/", "/"}, {"a/b/", "a/b"},
  };
  for (const auto& [path, normalized] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(normalize_path_lexical(path), fs::path(normalized));
  }
}

TEST(FileUris, NameOneFileAcrossSpellingsAndLinks) {
  const TemporaryDirectory directory;
  // The temporary directory may itself lie behind a link, so inputs use the path as given and
  // expectations its canonical form.
  const fs::path root = fs::canonical(directory.path());
  fs::create_directory(root / "a");
  touch(root / "a" / "b.css");
  fs::create_directory_symlink(root / "a", root / "link");
  const std::string base = "file://" + directory.path().string();

  EXPECT_EQ(path_to_file_uri(directory.path() / "a" / "b.css"),
            "file://" + root.string() + "/a/b.css");
  // Left bare, "#" would start a fragment and "%" an escape.
  EXPECT_EQ(path_to_file_uri(directory.path() / "a b#c%.css"),
            "file://" + root.string() + "/a%20b%23c%25.css");
  EXPECT_EQ(path_to_file_uri(directory.path() / "!$&'*+,-.:;=@_~\xc3\xa9"),
            "file://" + root.string() + "/!$&'*+,-.:;=@_~%C3%A9");
  // A path that does not exist yet keeps its missing tail, whose ".." undo
  // the names before them.
  EXPECT_EQ(normalize_path(directory.path() / "new" / "x.css"), root / "new" / "x.css");
  EXPECT_EQ(normalize_path(directory.path() / "new" / ".." / "x.css"), root / "x.css");
  // The link is followed to root/a before ".." takes back the missing "new", so the file ends up
  // in root/a.
  EXPECT_EQ(normalize_path(directory.path() / "link" / "new" / ".." / "b.css"),
            root / "a" / "b.css");

  const std::string spellings[] = {base + "/a/./b.css", base + "/a/%62.css", base + "/link/b.css",
                                   base + "/a/../a/b.css"};
  for (const std::string& spelling : spellings) {
    SCOPED_TRACE(spelling);
    EXPECT_TRUE(file_uri_equivalent(base + "/a/b.css", spelling));
    EXPECT_EQ(canonical_file_uri(spelling), "file://" + root.string() + "/a/b.css");
  }
  EXPECT_FALSE(file_uri_equivalent(base + "/a/b.css", base + "/a/c.css"));
  EXPECT_FALSE(file_uri_equivalent(base + "/a/b.css", "untitled:b.css"));
  // "%zz" cannot be decoded, so this URI yields no path to compare.
  EXPECT_FALSE(file_uri_equivalent(base + "/a/b.css", base + "/a/%zz.css"));
  EXPECT_TRUE(file_uri_equivalent("untitled:b.css", "untitled:b.css"));
}

TEST(FileUris, CanonicalUriOnlyForFileUris) {
  EXPECT_EQ(canonical_file_uri("untitled:Untitled-1"), std::nullopt);
  EXPECT_EQ(canonical_file_uri("https://example.com/a.css"), std::nullopt);
  EXPECT_EQ(canonical_file_uri("file:///a%zz"), std::nullopt);
  EXPECT_EQ(canonical_file_uri("file://"), "file://");
}

TEST(FileLabelFromUri, TakesTheLastSegmentDecoded) {
  // A segment that cannot be decoded is shown raw. With an empty last segment, or without a file
  // URI, the whole URI is the label.
  const std::pair<std::string, std::string> cases[] = {
      {"file:///w/a%20b.css", "a b.css"},
      {"file:///w/a%zz.css", "a%zz.css"},
      {"file:///w/", "file:///w/"},
      {"untitled:x", "untitled:x"},
  };
  for (const auto& [uri, label] : cases) {
    SCOPED_TRACE(uri);
    EXPECT_EQ(file_label_from_uri(uri), label);
  }
}

TEST(NormalizePath, InvalidationReachesEveryThread) {
  const TemporaryDirectory directory;
  const fs::path root = fs::canonical(directory.path());
  touch(root / "target.css");
  const fs::path later = directory.path() / "later.css";

  // The worker fills its memo before the file appears, and looks again after.
  std::promise<void> worker_looked;
  // The two promises fix the order: the worker looks, the link appears, the memos are invalidated,
  // the worker looks again.
  std::promise<void> file_appeared;
  std::future<fs::path> worker_sees = std::async(std::launch::async, [&] {
    EXPECT_EQ(normalize_path(later), root / "later.css");
    worker_looked.set_value();
    file_appeared.get_future().wait();
    return normalize_path(later);
  });
  worker_looked.get_future().wait();
  EXPECT_EQ(normalize_path(later), root / "later.css");

  // The link is made before the invalidation; in the other order, a lookup between the two steps
  // could memoize the old answer again.
  fs::create_symlink(root / "target.css", root / "later.css");
  invalidate_canonical_paths();
  file_appeared.set_value();
  EXPECT_EQ(normalize_path(later), root / "target.css");
  // The worker did not invalidate anything itself, so its new answer shows that the call on this
  // thread reached it.
  EXPECT_EQ(worker_sees.get(), root / "target.css");
}

TEST(TextPositions, CountUtf16UnitsPerLine) {
  const std::string text = "a\n\xF0\x9F\x98\x80";  // a, line feed, U+1F600
  // The code point takes bytes 2 to 5 and counts as two UTF-16 units, so the span ends at
  // character 2.
  EXPECT_EQ(
      parser_range_for_byte_span(text, 2, 6),
      (ParserRangeV0{.start = {.line = 1, .character = 0}, .end = {.line = 1, .character = 2}}));
  // Inside the code point lands after it; past the end is the end.
  EXPECT_EQ(
      parser_range_for_byte_span(text, 3, 99),
      (ParserRangeV0{.start = {.line = 1, .character = 2}, .end = {.line = 1, .character = 2}}));
  EXPECT_EQ(parser_range_for_byte_span("", 0, 5), ParserRangeV0{});

  struct Case {
    ParserPositionV0 position;
    std::optional<uint64_t> offset;
  };
  // This direction is strict: a position that matches no code point boundary gives nothing instead
  // of the nearest offset.
  const Case cases[] = {
      {{0, 0}, 0},
      {{0, 1}, 1},
      {{1, 0}, 2},
      {{1, 2}, 6},
      {{1, 1}, std::nullopt},  // between the halves of the surrogate pair
      {{0, 2}, std::nullopt},  // past the end of the line
      {{2, 0}, std::nullopt},  // past the last line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position.line << ":" << c.position.character);
    EXPECT_EQ(byte_offset_for_parser_position(text, c.position.line, c.position.character),
              c.offset);
  }
}

// The position of `offset` as a walk over whole code points from the start
// of `text` counts it: the one reading of a position that the line index must
// reproduce for every offset.
ParserPositionV0 scanned_position(std::string_view text, uint64_t offset) {
  // The minimum is taken in 64 bits, before the cast, so a huge offset cannot be cut down to a
  // small one.
  const std::size_t end = static_cast<std::size_t>(std::min<uint64_t>(offset, text.size()));
  ParserPositionV0 position;
  // The loop steps by whole code points and may pass `end`. With the text of the test above,
  // offset 3 decodes four bytes from 2, stops at 6 and gives character 2.
  for (std::size_t at = 0; at < end;) {
    const zavel_syntax::utf8::CodePoint code_point = zavel_syntax::utf8::decode(text, at);
    if (code_point.value == '\n') {
      ++position.line;
      position.character = 0;
    } else {
      // The marker for an invalid byte is excluded by name, so such a byte counts one unit
      // whatever the marker's numeric value.
      const bool is_astral =
          code_point.value > 0xFFFF && code_point.value != zavel_syntax::utf8::INVALID_BYTE;
      position.character += is_astral ? 2 : 1;
    }
    at += code_point.length;
  }
  return position;
}

TEST(TextPositions, SpansThroughALineIndexMatchAScanFromTheStart) {
  // Long lines pass the index's checkpoints and line buckets, with code
  // points straddling them.
  std::string long_line;
  // Each round adds 14 bytes but 9 UTF-16 units, so byte and character counts drift apart, to 560
  // and 360 at the end.
  for (int i = 0; i < 40; ++i) long_line += "ab\xC3\xA9\xF0\x9F\x98\x80\xE2\x82\xAC\xED\xA0\x80";
  std::string many_lines;
  for (const char* line : {"x\r\n", "\xC3\xA9y\n", "\r"}) {
    for (int i = 0; i < 20; ++i) many_lines += line;
  }
  const std::string texts[] = {
      "",
      "a",
      "a\r\nb\r\n",
      "a\rb\rc",                             // a carriage return alone ends no line
      "\n\n\xC3\xA9",                        // a two-byte code point at the very end
      "\xED\xA0\x80x\xED\xBF\xBF",           // encoded surrogates: three invalid bytes each
      "\xF0\x9F\x98\x80\n\xF0\x9F\x98",      // an astral code point, then a truncated one
      "\x80\x80\xC3\xA9\x80\xC0\xAF\xFF\n",  // stray continuations, an overlong form, 0xFF
      "\xE2\x82\x61\xE2\x82\xAC",            // a truncated sequence, "a", a whole one
      long_line,
      long_line + "\n" + many_lines + long_line,
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    std::vector<ParserPositionV0> scanned;
    // Two offsets past the end are included to cover the clamping.
    for (uint64_t offset = 0; offset <= text.size() + 2; ++offset) {
      scanned.push_back(scanned_position(text, offset));
    }
    const zavel_parser::public_product::SourceLineIndex lines(text);
    for (uint64_t start = 0; start < scanned.size(); ++start) {
      // The end starts from 0, not from `start`, so reversed spans are checked too: each side is
      // converted on its own.
      for (uint64_t end = 0; end < scanned.size(); ++end) {
        const ParserRangeV0 expected{.start = scanned[start], .end = scanned[end]};
        // The longest text has 1281 bytes and so about 1.6 million pairs; the test stops at the
        // first mismatch instead of reporting each one.
        if (parser_range_for_byte_span(lines, text, start, end) != expected) {
          ADD_FAILURE() << "span " << start << ".." << end;
          return;
        }
      }
      // The overload without an index must agree as well, even with the largest possible end.
      EXPECT_EQ(parser_range_for_byte_span(text, start, UINT64_MAX).start, scanned[start]);
    }
  }
}

}  // namespace
}  // namespace protocol_test
}  // namespace zavel_lsp_server::protocol
