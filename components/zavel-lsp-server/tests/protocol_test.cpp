#include "zavel-lsp-server/src/protocol.hpp"

#include "zavel-lsp-server/tests/temporary_directory.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>

namespace zavel_lsp_server::protocol {
namespace protocol_test {
namespace {

namespace fs = std::filesystem;
using zavel_parser::spans::ParserPositionV0;
using zavel_parser::spans::ParserRangeV0;

using testing_support::TemporaryDirectory;

void touch(const fs::path& path) { std::ofstream(path).put('x'); }

TEST(PercentDecodeUriPath, DecodesEscapesOrRefuses) {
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
  const fs::path root = fs::canonical(directory.path());
  fs::create_directory(root / "a");
  touch(root / "a" / "b.css");
  fs::create_directory_symlink(root / "a", root / "link");
  const std::string base = "file://" + directory.path().string();

  EXPECT_EQ(path_to_file_uri(directory.path() / "a" / "b.css"),
            "file://" + root.string() + "/a/b.css");
  EXPECT_EQ(path_to_file_uri(directory.path() / "a b#c%.css"),
            "file://" + root.string() + "/a%20b%23c%25.css");
  EXPECT_EQ(path_to_file_uri(directory.path() / "!$&'*+,-.:;=@_~\xc3\xa9"),
            "file://" + root.string() + "/!$&'*+,-.:;=@_~%C3%A9");
  // A path that does not exist yet keeps its missing tail, whose ".." undo
  // the names before them.
  EXPECT_EQ(normalize_path(directory.path() / "new" / "x.css"), root / "new" / "x.css");
  EXPECT_EQ(normalize_path(directory.path() / "new" / ".." / "x.css"), root / "x.css");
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
  std::promise<void> file_appeared;
  std::future<fs::path> worker_sees = std::async(std::launch::async, [&] {
    EXPECT_EQ(normalize_path(later), root / "later.css");
    worker_looked.set_value();
    file_appeared.get_future().wait();
    return normalize_path(later);
  });
  worker_looked.get_future().wait();
  EXPECT_EQ(normalize_path(later), root / "later.css");

  fs::create_symlink(root / "target.css", root / "later.css");
  invalidate_canonical_paths();
  file_appeared.set_value();
  EXPECT_EQ(normalize_path(later), root / "target.css");
  EXPECT_EQ(worker_sees.get(), root / "target.css");
}

TEST(TextPositions, CountUtf16UnitsPerLine) {
  const std::string text = "a\n\xF0\x9F\x98\x80";  // a, line feed, U+1F600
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

}  // namespace
}  // namespace protocol_test
}  // namespace zavel_lsp_server::protocol
