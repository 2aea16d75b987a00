/*
 * Checks the JSON form of the Sass exports block in both directions: the exact text written, the
 * value read back from it, and the errors for text that does not fit.
 */
#include "zavel-sif/src/exports.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zavel_sif::exports {
namespace {

std::string json_of(const ZavelSifExportsV1& exports) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, exports);
  return writer.take_text();
}

// Fills each of the five lists, so a key lost or renamed on either side shows up. The text is
// compared whole, which pins key order as well.
TEST(SifExports, WritesEveryKeyAndReadsItBack) {
  const ZavelSifExportsV1 exports{
      .variables = {{.name = "$a", .defaulted = true, .value_repr = "1px"}},
      .mixins =
          {{.name = "m",
            .parameters = {{.name = "$x", .default_value_repr = std::nullopt, .variadic = true}},
            .accepts_content = true}},
      .functions = {{.name = "f", .parameters = {}, .accepts_content = false}},
      .placeholders = {{.name = "%p"}},
      .forwards = {{.canonical_url = "pkg:a", .prefix = "a-*", .show = {"x"}, .hide = {}}}};
  const std::string json = json_of(exports);
  EXPECT_EQ(json,
            R"({"variables":[{"name":"$a","defaulted":true,"valueRepr":"1px"}],)"
            R"("mixins":[{"name":"m","parameters":[{"name":"$x","defaultValueRepr":null,)"
            R"("variadic":true}],"acceptsContent":true}],)"
            R"("functions":[{"name":"f","parameters":[],"acceptsContent":false}],)"
            R"("placeholders":[{"name":"%p"}],)"
            R"("forwards":[{"canonicalUrl":"pkg:a","prefix":"a-*","show":["x"],"hide":[]}]})");
  EXPECT_EQ(read_zavel_sif_exports_json_v1(json), exports);
  // Empty lists are written as "[]" and not left out, which matters because the reader treats a
  // missing list as an error.
  EXPECT_EQ(json_of(ZavelSifExportsV1{}),
            R"({"variables":[],"mixins":[],"functions":[],"placeholders":[],"forwards":[]})");
}

TEST(SifExports, ReadingNamesWhatIsWrong) {
  struct Case {
    std::string_view json;
    std::string_view message;  // a part of the error
  };
  // The cases are a missing list, a repeated key, an array in place of the object, and a missing
  // key one level down in a variable.
  const Case cases[] = {
      {R"({"variables":[],"mixins":[],"functions":[],"placeholders":[]})",
       "missing field `forwards`"},
      {R"({"variables":[],"variables":[]})", "duplicate field `variables`"},
      {R"([])", "struct ZavelSifExportsV1"},
      {R"({"variables":[{"name":"$a"}],"mixins":[],"functions":[],"placeholders":[],"forwards":[]})",
       "missing field `defaulted`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const auto read = read_zavel_sif_exports_json_v1(c.json);
    // Stops the test here on an unexpected success, before `error()` is asked for.
    ASSERT_FALSE(read.has_value());
    EXPECT_NE(read.error().find(c.message), std::string::npos) << read.error();
  }
  // Two tolerances in one text: the unknown key "other" is passed over, and a missing "valueRepr"
  // reads as absent, although a missing "defaulted" is an error above.
  const auto skipped = read_zavel_sif_exports_json_v1(
      R"({"other":1,"variables":[{"name":"$a","defaulted":false}],"mixins":[],"functions":[],)"
      R"("placeholders":[],"forwards":[]})");
  ASSERT_TRUE(skipped.has_value()) << skipped.error();
  EXPECT_EQ(skipped->variables.front().value_repr, std::nullopt);
}

}  // namespace
}  // namespace zavel_sif::exports
