/*
 * Checks the two kinds of configured path mapping that turn a specifier into base paths, and the
 * JSON form of their records. Bundler aliases are ordered and the first match alone decides, while
 * tsconfig patterns are ranked by how specific they are and equally ranked ones all contribute.
 * For both, the matcher is tested first and then the step that joins its capture to the target.
 * The last tests write records, read them back and compare complete reader errors.
 */
#include "zavel-resolver/src/path_mappings.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zavel_resolver::style_resolution::path_mappings {
namespace {

using Paths = std::vector<std::string>;

// An alias matches its own name or a path below it, so "@styles" does not catch "@stylesheet". A
// trailing "$" asks for the exact name and is not itself part of it. An alias that ends in a slash
// matches only paths below it. An empty rest means the alias itself was named, which differs from
// no match, and an empty pattern matches nothing, not even an empty specifier.
TEST(PathMappings, BundlerAliasMatchesItsNameOrDirectory) {
  struct Case {
    std::string pattern;
    std::string specifier;
    std::optional<std::string> rest;
  };
  const Case cases[] = {
      {"@styles", "@styles", ""},
      {"@styles", "@styles/a.scss", "a.scss"},
      {"@styles", "@stylesheet", std::nullopt},
      {"@styles", "@style", std::nullopt},
      {"@styles/", "@styles/a", "a"},
      {"@styles/", "@styles", std::nullopt},
      {"theme$", "theme", ""},
      {"theme$", "theme/x", std::nullopt},
      {"theme$", "theme$", std::nullopt},
      {"", "", std::nullopt},
      {"", "a", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern + " against " + c.specifier);
    const std::optional<std::string_view> rest =
        match_bundler_path_alias_pattern(c.pattern, c.specifier);
    // The matcher returns a view; it is copied into a string so that both sides of the comparison
    // have the same type while a missing match stays distinct from an empty one.
    EXPECT_EQ(rest ? std::optional<std::string>(*rest) : std::nullopt, c.rest);
  }
}

TEST(PathMappings, FirstMatchingBundlerAliasGivesTheOnlyBase) {
  // Order is the point of this list: "@styles" stands before "@styles/deep" and also matches what
  // the longer alias would, so /w/never must not turn up in a result.
  const std::vector<ZavelResolverBundlerPathAliasMappingV0> aliases = {
      {.pattern = "theme$", .target_path = "/w/t.scss"},
      {.pattern = "@styles", .target_path = "/w/src/styles"},
      {.pattern = "@styles/deep", .target_path = "/w/never"},
      {.pattern = "abs", .target_path = "/w/abs"},
  };
  struct Case {
    std::string specifier;
    Paths bases;
  };
  const Case cases[] = {
      {"@styles", {"/w/src/styles"}},
      {"@styles/a.scss", {"/w/src/styles/a.scss"}},
      // The later, longer alias would also match; only the first one counts.
      {"@styles/deep/b", {"/w/src/styles/deep/b"}},
      {"@stylesheet", {}},
      {"theme", {"/w/t.scss"}},
      {"theme/x", {}},
      {"nothing", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.specifier);
    EXPECT_EQ(bundler_style_module_base_candidates(c.specifier, aliases), c.bases);
  }
}

// A pattern may hold at most one star; "a*b*" matches nothing. Without a star the whole specifier
// has to be equal and the capture is empty. Prefix and suffix need room of their own, so "a*a"
// refuses "a" but takes "aa" with an empty capture.
TEST(PathMappings, TsconfigPatternCapturesBetweenPrefixAndSuffix) {
  struct Case {
    std::string pattern;
    std::string specifier;
    std::optional<std::string> captured;
  };
  const Case cases[] = {
      {"@app/*", "@app/styles/a", "styles/a"},
      {"@app/*", "@app/", ""},
      {"@app/*", "@ap", std::nullopt},
      {"*.scss", "a.scss", "a"},
      {"exact", "exact", ""},
      {"exact", "exact/x", std::nullopt},
      // Prefix and suffix may not overlap in the specifier.
      {"a*a", "a", std::nullopt},
      {"a*a", "aa", ""},
      {"a*b*", "axb", std::nullopt},
      {"*", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern + " against " + c.specifier);
    const std::optional<std::string_view> captured =
        match_tsconfig_path_pattern(c.pattern, c.specifier);
    EXPECT_EQ(captured ? std::optional<std::string>(*captured) : std::nullopt, c.captured);
  }
}

// Ranking goes by exact match, then by prefix length, then by suffix length. For "@app/styles/a"
// the prefix "@app/styles/" with 12 characters beats "@app/" with 5, and the losing mapping is not
// kept as a fallback. Mappings that tie on all counts add their targets in list order.
TEST(PathMappings, MostSpecificTsconfigPatternsContribute) {
  struct Case {
    std::string name;
    std::vector<ZavelResolverTsconfigPathMappingV0> mappings;
    std::string specifier;
    Paths bases;
  };
  const Case cases[] = {
      {"the longer prefix wins",
       {{"/w", "@app/*", {"src/app/*", "lib/*"}}, {"/w", "@app/styles/*", {"styles/*"}}},
       "@app/styles/a",
       {"/w/styles/a"}},
      {"equal patterns from two configurations both count, in list order",
       {{"/w/one", "@x/*", {"a/*", "b/*"}}, {"/w/two", "@x/*", {"c/*"}}},
       "@x/m",
       {"/w/one/a/m", "/w/one/b/m", "/w/two/c/m"}},
      {"an exact pattern outranks every wildcard",
       {{"/w", "@app/styles/*", {"wild/*"}}, {"/w", "@app/styles/a", {"exact.scss"}}},
       "@app/styles/a",
       {"/w/exact.scss"}},
      {"the longer suffix breaks a prefix tie",
       {{"/w", "@x/*", {"plain/*"}}, {"/w", "@x/*.scss", {"styled/*.scss"}}},
       "@x/a.scss",
       {"/w/styled/a.scss"}},
      {"targets without a star, absolute targets and an empty capture",
       {{"/w", "@c/*", {"fixed.scss", "/abs/*", "dir/*"}}},
       "@c/",
       // The expansion step normalises the trailing separators away.
       {"/w/fixed.scss", "/abs/", "/w/dir/"}},
      {"equal paths are kept once",
       {{"/w", "@d/*", {"s/*", "s//*"}}, {"/w/", "@d/*", {"./s/*"}}},
       "@d/k",
       {"/w/s/k"}},
      {"nothing matches", {{"/w", "@app/*", {"src/*"}}}, "other", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tsconfig_style_module_base_candidates(c.specifier, c.mappings), c.bases);
  }
}

// Takes either mapping record; the record's type selects the write_json overload, and the compact
// layout matches the expected strings below.
std::string compact(const auto& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

TEST(PathMappings, RecordsReadBackWhatTheyWrite) {
  const ZavelResolverBundlerPathAliasMappingV0 alias{.pattern = "theme$",
                                                     .target_path = "/w/t.scss"};
  const ZavelResolverTsconfigPathMappingV0 tsconfig{
      .base_path = "/w", .pattern = "@app/*", .target_patterns = {"src/*", "lib/*"}};
  // The literal text is checked besides the round trip, because a key misspelt in both the writer
  // and the reader would still read back equal.
  EXPECT_EQ(compact(alias), R"({"pattern":"theme$","targetPath":"/w/t.scss"})");
  EXPECT_EQ(compact(tsconfig),
            R"({"basePath":"/w","pattern":"@app/*","targetPatterns":["src/*","lib/*"]})");
  EXPECT_EQ(read_bundler_path_alias_mapping_json(compact(alias)), alias);
  EXPECT_EQ(read_tsconfig_path_mapping_json(compact(tsconfig)), tsconfig);
}

// The same text goes to both readers, so a key that one requires is unknown to the other. That is
// why "targetPatterns":"x" is accepted by the alias reader, which skips the key without judging
// its shape, and refused by the tsconfig reader.
TEST(PathMappings, ReadersIgnoreUnknownKeysAndNameTheWrongShape) {
  const std::string alias = "struct ZavelResolverBundlerPathAliasMappingV0";
  const std::string tsconfig = "struct ZavelResolverTsconfigPathMappingV0";
  struct Case {
    std::string json;
    std::string alias_error;     // empty when the alias reader accepts it
    std::string tsconfig_error;  // empty when the tsconfig reader accepts it
  };
  std::string deep_path;
  // Reading stops at the 128th open bracket, after 127 entered arrays, so the path has 127 indexes
  // although the input nests 100000 deep.
  for (int i = 0; i < 127; ++i) deep_path += "[0]";
  const std::string deep_error = deep_path + ": recursion limit exceeded at line 1 column 128";
  // The columns show how far reading got. A wrong value is reported at its last character, as with
  // the 1 in column 12 after "pattern":, and a missing field at the closing brace of the record.
  // In the row with trailing text the brace is in column 33 and the stray x in column 35.
  const Case cases[] = {
      {R"({"extra":[1],"targetPath":"/t","pattern":"p"})", "",
       "missing field `basePath` at line 1 column 45"},
      {R"({"basePath":"/b","pattern":"p","targetPatterns":[],"x":{}})",
       "missing field `targetPath` at line 1 column 58", ""},
      {R"("text")", "invalid type: string \"text\", expected " + alias + " at line 1 column 6",
       "invalid type: string \"text\", expected " + tsconfig + " at line 1 column 6"},
      {R"(["p","/t"])", "invalid type: array, expected " + alias + " at line 1 column 10",
       "invalid type: array, expected " + tsconfig + " at line 1 column 10"},
      {R"(null)", "invalid type: null, expected " + alias + " at line 1 column 4",
       "invalid type: null, expected " + tsconfig + " at line 1 column 4"},
      {R"({"pattern":1,"targetPath":"/t","basePath":"/b","targetPatterns":[]})",
       "pattern: invalid type: integer `1`, expected a string at line 1 column 12",
       "pattern: invalid type: integer `1`, expected a string at line 1 column 12"},
      {R"({"basePath":"/b","pattern":"p","targetPatterns":"x","targetPath":"/t"})", "",
       "targetPatterns: invalid type: string \"x\", expected a sequence at line 1 column 51"},
      {R"({"basePath":"/b","pattern":"p","targetPatterns":[true],"targetPath":"/t"})", "",
       "targetPatterns[0]: invalid type: boolean `true`, expected a string at line 1 column 53"},
      {R"({"pattern":)", "pattern: EOF while parsing a value at line 1 column 11",
       "pattern: EOF while parsing a value at line 1 column 11"},
      // Reading stops at the first fault: the tsconfig reader misses a key
      // before it reaches the trailing text.
      {R"({"pattern":"p","targetPath":"/t"} x)", "trailing characters at line 1 column 35",
       "missing field `basePath` at line 1 column 33"},
      {std::string(100000, '[') + std::string(100000, ']'), deep_error, deep_error},
  };
  for (const Case& c : cases) {
    // Only the start of the input goes into the trace, as the last row is 200000 characters long.
    SCOPED_TRACE(c.json.substr(0, 60));
    const auto read_alias = read_bundler_path_alias_mapping_json(c.json);
    // A successful read is turned into an empty string, so acceptance and refusal go through one
    // comparison and error() is called only after a failed read.
    EXPECT_EQ(read_alias ? std::string() : read_alias.error(), c.alias_error);
    const auto read_tsconfig = read_tsconfig_path_mapping_json(c.json);
    EXPECT_EQ(read_tsconfig ? std::string() : read_tsconfig.error(), c.tsconfig_error);
  }
}

}  // namespace
}  // namespace zavel_resolver::style_resolution::path_mappings
