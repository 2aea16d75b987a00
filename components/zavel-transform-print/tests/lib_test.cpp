/*
 * Checks the printer's source maps from the smallest piece up: points and segments for single
 * offsets, the mappings string and JSON built from segments, and the lookup that carries original
 * offsets to printed ones. Segments are then composed in two ways, from the text itself or from
 * the spans that executed passes recorded, and the last tests run the whole path to a print
 * artifact with a fake pass runtime. Expected values are mostly written out by hand, so a change
 * of key order, clamping or sort order shows up as a failed comparison.
 */
#include "zavel-transform-print/src/lib.hpp"

#include "base/tests/node_script.hpp"
#include "json_reader/src/json_reader.hpp"
#include "json_writer/src/json_writer.hpp"
#include "zavel-transform-cst/tests/fake_pass_runtime.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_print {
namespace {

using zavel_syntax::StyleDialect;
using zavel_transform_cst::TransformPassKind;
using zavel_transform_cst::pass_runtime::TransformExecutionOutputV0;
using zavel_transform_cst::pass_runtime::TransformPassProvenanceV0;
using zavel_transform_cst::pass_runtime::TransformProvenanceSpanV0;

// The unqualified write_json call is resolved for T when the template is instantiated, so one
// helper serves maps, segments and artifacts. Compact layout leaves no white space between
// members, which lets the tests compare whole strings, prefixes and suffixes.
template <class T> std::string compact_json(const T& value) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, value);
  return writer.take_text();
}

// Both spans are empty, with end equal to start, so a test has to choose only where a mapping
// begins. The path "a.css" and pass id "print-css" are fixed here and reappear in the expected
// JSON of RecordKeys.
TransformSourceMapSegmentV0 segment_at(std::string_view original, std::string_view generated,
                                       uint64_t original_start, uint64_t generated_start) {
  return source_map_segment("a.css", original, generated,
                            {.source_span_start = original_start,
                             .source_span_end = original_start,
                             .generated_span_start = generated_start,
                             .generated_span_end = generated_start},
                            "print-css");
}

TEST(SourceMapSegment, PointsCountLinesBytesAndUtf16Units) {
  // "😀" is four bytes and two UTF-16 units.
  const std::string_view text = "a{}\nx\xF0\x9F\x98\x80y";
  struct Case {
    uint64_t offset;
    TransformSourceMapPointV0 point;
  };
  const Case cases[] = {
      {0, {.byte_offset = 0, .line = 0, .utf8_column = 0, .utf16_column = 0}},
      {4, {.byte_offset = 4, .line = 1, .utf8_column = 0, .utf16_column = 0}},
      {5, {.byte_offset = 5, .line = 1, .utf8_column = 1, .utf16_column = 1}},
      {9, {.byte_offset = 9, .line = 1, .utf8_column = 5, .utf16_column = 3}},
      {99, {.byte_offset = 10, .line = 1, .utf8_column = 6, .utf16_column = 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    const TransformSourceMapSegmentV0 segment = segment_at(text, text, c.offset, c.offset);
    // The same text and offset are given for both sides, so the original and the generated point
    // have to agree.
    EXPECT_EQ(segment.original_start_point, c.point);
    EXPECT_EQ(segment.generated_start_point, c.point);
    // Offsets stay as given; only the points are clamped.
    EXPECT_EQ(segment.generated_start, c.offset);
  }
}

TEST(SourceMap, MappingsTable) {
  struct Case {
    const char* name;
    std::string_view generated;
    // The original offset comes first in each pair, while the mappings are ordered by the
    // generated offset, the second one.
    std::vector<std::pair<uint64_t, uint64_t>> segments;  // original start, generated start
    std::string_view mappings;
  };
  const std::string_view original = "ab\ncd";
  const Case cases[] = {
      {"no segments leave only the line separators", "x\ny\n", {}, ";;"},
      {"segments on the first line, two line feeds", "ab\n\n", {{0, 0}, {1, 1}}, "AAAA,CAAC;;"},
      {"a repeated mapping is written once", "ab", {{1, 1}, {1, 1}, {0, 0}}, "AAAA,CAAC"},
      {"a new line restarts the column, not the original line",
       "ab\ncd",
       {{1, 1}, {4, 4}},
       "CAAC;CACA"},
      {"a column that goes back is a negative delta", "ba", {{0, 1}, {1, 0}}, "AAAC,CAAD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TransformSourceMapSegmentV0> segments;
    for (const auto& [original_start, generated_start] : c.segments) {
      segments.push_back(segment_at(original, c.generated, original_start, generated_start));
    }
    const TransformSourceMapV3V0 map =
        serialize_transform_source_map_v3("a.css", c.generated, "a.css", original, segments);
    EXPECT_EQ(map.mappings, c.mappings);
    // The count is of the segments passed in, not of the mappings written: the repeated-mapping
    // case passes three and writes two.
    EXPECT_EQ(map.segment_count, segments.size());
    EXPECT_EQ(map.sources, std::vector<std::string>{"a.css"});
  }
}

TEST(SourceMap, RecordKeys) {
  const std::vector<TransformSourceMapSegmentV0> segments = {segment_at("a", "a", 0, 0)};
  // Comparing the whole string pins the order of the keys as well as their values. It also shows
  // that x_zavelLossySourcesContent is left out for a source that is valid UTF-8; the next test
  // has the key present.
  EXPECT_EQ(compact_json(serialize_transform_source_map_v3("out.css", "a", "a.css", "a", segments)),
            R"({"version":3,"file":"out.css","sources":["a.css"],"sourcesContent":["a"],)"
            R"("names":[],"mappings":"AAAA","x_zavelSchemaVersion":"0",)"
            R"("x_zavelProduct":"zavel-transform-print.source-map-v3","x_zavelSegmentCount":1,)"
            R"("x_zavelPassIds":["print-css"]})");
  // A segment's own record uses camelCase keys and gives each of its four offsets both as a number
  // and as a point.
  EXPECT_EQ(compact_json(segments.front()),
            R"({"sourcePath":"a.css","originalStart":0,"originalEnd":0,"generatedStart":0,)"
            R"("generatedEnd":0,"originalStartPoint":{"byteOffset":0,"line":0,"utf8Column":0,)"
            R"("utf16Column":0},"originalEndPoint":{"byteOffset":0,"line":0,"utf8Column":0,)"
            R"("utf16Column":0},"generatedStartPoint":{"byteOffset":0,"line":0,"utf8Column":0,)"
            R"("utf16Column":0},"generatedEndPoint":{"byteOffset":0,"line":0,"utf8Column":0,)"
            R"("utf16Column":0},"passId":"print-css"})");
}

TEST(SourceMap, ContentThatIsNotUtf8IsWrittenAsReplacementCharacters) {
  // A byte that is not UTF-8 inside a string, then a rule after it on the
  // same line, whose columns count that byte as one character.
  const std::string_view text = "a{content:\"\xFF\"} b{color:red}";
  // With no lookup the printed text is taken to be the original, offset for offset. The artifact
  // is empty, so the segments come from the words of the text: one for the rule of "a" and one for
  // the rule of "b".
  const std::vector<TransformSourceMapSegmentV0> segments =
      compose_identity_source_map_segments("a.css", text, text, {}, "print-css", std::nullopt);
  const TransformSourceMapV3V0 map =
      serialize_transform_source_map_v3("a.css", text, "a.css", text, segments);
  // The single byte FF becomes the three bytes EF BF BD, the UTF-8 form of U+FFFD. The stored
  // content is therefore two bytes longer than the source, and byte offsets into one do not fit
  // the other after that place.
  EXPECT_EQ(map.sources_content,
            std::vector<std::string>{"a{content:\"\xEF\xBF\xBD\"} b{color:red}"});
  // The entry is the index of the altered source within the map's sources; the first and only one
  // is 0.
  EXPECT_EQ(map.lossy_sources_content, std::vector<uint64_t>{0});
  const std::string json = compact_json(map);
  EXPECT_TRUE(json_reader::check_json_document(json)) << json;
  EXPECT_TRUE(json.ends_with(R"("x_zavelLossySourcesContent":[0]})")) << json;

  // The skip stands after the checks that need no external program, so those still run and can
  // fail on a machine without node.
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH: the map was not read";
  json_writer::TextWriter reader_case(json_writer::Layout::Compact);
  reader_case.begin_object();
  reader_case.string_member("path", "a.css");
  reader_case.string_member("generated", text);
  reader_case.key("map");
  write_json(reader_case, map);
  reader_case.end_object();
  // The script gets one JSON text per case and returns one answer per case. Here "ok 2" reports
  // the two mappings, one for each word of the text.
  const auto answers = base::testing::run_node_script(
      "components/zavel-transform-print/tests/source_map_reader.mjs", {reader_case.take_text()});
  // Has to be an ASSERT, because the next line dereferences the result.
  ASSERT_TRUE(answers) << answers.error();
  EXPECT_EQ(*answers, std::vector<std::string>{"ok 2"});
}

TEST(GeneratedOffsetLookup, DeletedSubsequenceMapsADeletedCommentToWhereItStood) {
  // The comment fills bytes 2 to 6. Those five offsets and that of "b" all map to 2, where "b" now
  // stands, and the ninth entry maps the end of the original to the end of the output, 3.
  const std::string_view original = "a /*c*/b";
  EXPECT_EQ(generated_offset_lookup_for_deleted_subsequence(original, "a b"),
            (GeneratedOffsetLookupV0{0, 1, 2, 2, 2, 2, 2, 2, 3}));
  // Equal texts give no lookup at all; callers take nullopt to mean that offsets carry over
  // unchanged.
  EXPECT_EQ(generated_offset_lookup_for_print_mode(original, original), std::nullopt);
}

// The lookup matches a word at a time where the texts agree; each entry must
// still be the greedy byte match's, wherever a run starts or ends within a
// word, and for texts that are no deletion of the original.
TEST(GeneratedOffsetLookup, DeletedSubsequenceMatchesByteByByteAcrossWords) {
  // The plain form of the rule, used as the reference. The cursor is recorded before it moves, so
  // a deleted byte gets the position of the next byte still to be matched.
  const auto greedy = [](std::string_view original, std::string_view generated) {
    GeneratedOffsetLookupV0 lookup;
    uint64_t cursor = 0;
    for (const char c : original) {
      lookup.push_back(cursor);
      if (cursor < generated.size() && c == generated[cursor]) ++cursor;
    }
    // The last entry is the size of the generated text, not the cursor. For "abcdefgh" against
    // "abcdefghijklmnop" the cursor stops at 8 but the entry is 16.
    lookup.push_back(generated.size());
    return lookup;
  };
  const std::string_view original = ".alpha{color:red}/* a comment */.beta , .gamma{margin:0 0}";
  // The cases cover equal texts, deletions, replaced bytes and an empty text on either side. In
  // the last one the leading "x" is not found in the original, so the cursor stays at 0: seventeen
  // entries of 0, then 17.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {original, original},
      {original, ".alpha{color:red}.beta,.gamma{margin:0 0}"},
      {original, ".alpha{color:red}/**/.beta , .gamma{margin:0 0}"},
      {original, ".alpha{color:#f00}.beta,.gamma{margin:0}"},
      {original, ""},
      {"", "abc"},
      {"abcdefgh", "abcdefghijklmnop"},
      {"abcdefghijklmnopq", "xbcdefghijklmnopq"},
  };
  for (const auto& [from, to] : cases) {
    SCOPED_TRACE(std::string(to));
    EXPECT_EQ(generated_offset_lookup_for_deleted_subsequence(from, to), greedy(from, to));
  }
}

TEST(IdentitySegments, FallBackToWordsThenToOneEmptySegment) {
  // A default artifact supplies no anchors, which is what forces the fallback to words.
  const zavel_transform_cst::cst_artifact::TransformCstArtifactV0 no_anchors{};
  const auto spans = [](const std::vector<TransformSourceMapSegmentV0>& segments) {
    std::vector<std::pair<uint64_t, uint64_t>> result;
    for (const auto& segment : segments) {
      result.emplace_back(segment.original_start, segment.generated_start);
    }
    return result;
  };
  // The words "ab" and "c" start at bytes 1 and 4 of the original. Entries 1 and 4 of the lookup
  // are 0 and 3, hence {1, 0} and {4, 3}; white space gets no segment.
  EXPECT_EQ(
      spans(compose_identity_source_map_segments("a.css", " ab\tc", "ab c", no_anchors, "print-css",
                                                 GeneratedOffsetLookupV0{0, 0, 1, 2, 3, 4})),
      (std::vector<std::pair<uint64_t, uint64_t>>{{1, 0}, {4, 3}}));
  // An empty original has no words, so one segment stands for the whole text. Its lookup entry, 7,
  // lies beyond the two bytes of "xy" and is clamped to 2.
  EXPECT_EQ(spans(compose_identity_source_map_segments("a.css", "", "xy", no_anchors, "print-css",
                                                       GeneratedOffsetLookupV0{7})),
            (std::vector<std::pair<uint64_t, uint64_t>>{{0, 2}}));
}

// Three passes over "/*c*/a{b:0.50px}", each recording its spans between its
// own input and output: the comment goes, then the number is shortened, then
// a pass that changed nothing spans both whole texts.
const TransformExecutionOutputV0 THREE_PASS_EXECUTION{
    .output_css = "a{b:.5px}",
    .pass_provenance = {{.pass_id = "comment-strip", .spans = {{0, 5, 0, 0}}},
                        {.pass_id = "number-compression", .spans = {{4, 8, 4, 6}}},
                        {.pass_id = "url-quote-strip", .spans = {{0, 9, 0, 9}}}},
    .provenance_preserved = true};

TEST(ExecutionSegments, LeadBackThroughEarlierPassesAndOnThroughLaterOnes) {
  const std::string_view source = "/*c*/a{b:0.50px}";
  const std::string_view printed = THREE_PASS_EXECUTION.output_css;
  // The printed text is the execution's own output, so no further lookup is needed after the last
  // pass.
  const std::vector<TransformSourceMapSegmentV0> segments =
      compose_source_map_segments_from_execution("a.css", source, printed, THREE_PASS_EXECUTION,
                                                 std::nullopt);
  struct Expected {
    std::string_view pass_id;
    std::string_view original;
    std::string_view generated;
  };
  // The number's span is 4 to 8 in the text without the comment. Leading it back over the five
  // deleted bytes gives 9 to 13 in the source, which is "0.50"; the later pass leaves its
  // generated span at 4 to 6, which is ".5".
  const Expected expected[] = {
      {"comment-strip", "/*c*/", ""},
      {"number-compression", "0.50", ".5"},
      // The whole text of the last pass came from the source after the
      // comment: an offset where bytes were deleted carries past them.
      {"url-quote-strip", "a{b:0.50px}", printed},
  };
  // Stops the test on a wrong count, since the loop uses the segment index to read the expected
  // array.
  ASSERT_EQ(segments.size(), std::size(expected));
  for (std::size_t i = 0; i < segments.size(); ++i) {
    SCOPED_TRACE(expected[i].pass_id);
    const TransformSourceMapSegmentV0& segment = segments[i];
    EXPECT_EQ(segment.pass_id, expected[i].pass_id);
    EXPECT_EQ(source.substr(segment.original_start, segment.original_end - segment.original_start),
              expected[i].original);
    EXPECT_EQ(
        printed.substr(segment.generated_start, segment.generated_end - segment.generated_start),
        expected[i].generated);
  }
}

TEST(ExecutionSegments, LieWithinThePrintedTextInEveryMode) {
  // The passes before white-space stripping each spanned the 21 bytes they
  // kept; the printed text has 13.
  const std::string_view spaced = ".a {\n  color: red;\n}\n";
  // Spans that reach byte 21 are valid for the early passes but run past the final 13 bytes unless
  // they are carried on through whitespace-strip.
  const TransformExecutionOutputV0 stripped{
      .output_css = ".a{color:red}",
      .pass_provenance = {{.pass_id = "comment-strip", .spans = {{0, 21, 0, 21}}},
                          {.pass_id = "color-compression", .spans = {{0, 21, 0, 21}}},
                          {.pass_id = "whitespace-strip", .spans = {{2, 21, 2, 13}}},
                          {.pass_id = "print-css", .spans = {{0, 13, 0, 13}}}},
      .provenance_preserved = true};
  const std::pair<std::string_view, const TransformExecutionOutputV0*> executions[] = {
      {spaced, &stripped}, {"/*c*/a{b:0.50px}", &THREE_PASS_EXECUTION}};
  const zavel_transform_cst::testing::FakeTransformPassRuntime runtime;
  for (const auto& [source, execution] : executions) {
    // Each mode can print a text of another length, so the bounds below are checked against the
    // artifact's css and not against the execution's output.
    for (const TransformPrintModeV0 mode :
         {TransformPrintModeV0::AsWritten, TransformPrintModeV0::Pretty,
          TransformPrintModeV0::Minified}) {
      SCOPED_TRACE(std::string(source) + " in mode " + std::to_string(static_cast<int>(mode)));
      const TransformPrintArtifactV0 artifact =
          print_transform_execution_artifact_with_dialect_and_source(
              runtime, "a.css", source, StyleDialect::Css, "sig", {},
              {.emit_source_map = true, .mode = mode}, *execution);
      // Every pass in both executions recorded exactly one span, so the number of segments equals
      // the number of passes.
      ASSERT_EQ(artifact.source_map_segments.size(), execution->pass_provenance.size());
      for (const TransformSourceMapSegmentV0& segment : artifact.source_map_segments) {
        SCOPED_TRACE(segment.pass_id);
        EXPECT_LE(segment.generated_start, segment.generated_end);
        EXPECT_LE(segment.generated_end, artifact.css.size());
        EXPECT_LE(segment.original_start, segment.original_end);
        EXPECT_LE(segment.original_end, source.size());
      }
    }
  }
}

// Holds one source, one execution and the fake runtime for the tests below, which vary only the
// options, the pass list and sometimes the execution.
class PrintArtifact : public ::testing::Test {
protected:
  TransformPrintArtifactV0 print(TransformPrintOptionsV0 options,
                                 std::vector<TransformPassKind> passes,
                                 const TransformExecutionOutputV0& execution) const {
    return print_transform_execution_artifact_with_dialect_and_source(
        runtime_, "a.css", SOURCE, StyleDialect::Css, "sig", passes, options, execution);
  }

  // The declaration "color : red" occupies bytes 5 to 16 here and, with one space fewer before the
  // brace, bytes 4 to 15 of the execution's output. The spans recorded below depend on these
  // positions, so the two texts and the spans must change together.
  static constexpr std::string_view SOURCE = "a  { color : red }";
  // An execution that squeezed the spaces of SOURCE, with one derivation of
  // the declaration.
  const TransformExecutionOutputV0 execution_{
      .output_css = "a { color : red }",
      .pass_provenance = {TransformPassProvenanceV0{
          .pass_id = "whitespace-strip",
          .spans = {TransformProvenanceSpanV0{.source_span_start = 5,
                                              .source_span_end = 16,
                                              .generated_span_start = 4,
                                              .generated_span_end = 15}}}},
      .provenance_preserved = true};
  zavel_transform_cst::testing::FakeTransformPassRuntime runtime_;
};

TEST_F(PrintArtifact, AppendsPrintCssOnlyWhenMissing) {
  // Returns the planned pass ids and checks on the way that the CST artifact lists as many passes
  // as the plan, so an appended print-css has to reach both.
  const auto ids = [&](std::vector<TransformPassKind> passes) {
    const TransformPrintArtifactV0 artifact = print({}, passes, execution_);
    EXPECT_EQ(artifact.pass_plan.requested_pass_ids.size(), artifact.cst_artifact.passes.size());
    return artifact.pass_plan.requested_pass_ids;
  };
  EXPECT_EQ(ids({TransformPassKind::WhitespaceStrip}),
            (std::vector<std::string>{"whitespace-strip", "print-css"}));
  // A print-css already in the list keeps its place, even when it is not last.
  EXPECT_EQ(ids({TransformPassKind::PrintCss, TransformPassKind::WhitespaceStrip}),
            (std::vector<std::string>{"print-css", "whitespace-strip"}));
}

TEST_F(PrintArtifact, ModesAndTheMapFlag) {
  // The options leave the map flag at its default, which is off: neither segments nor a map are
  // built.
  const TransformPrintArtifactV0 plain =
      print({.mode = TransformPrintModeV0::AsWritten}, {}, execution_);
  EXPECT_EQ(plain.css, execution_.output_css);
  EXPECT_TRUE(plain.source_map_segments.empty());
  EXPECT_EQ(plain.source_map_v3, std::nullopt);
  EXPECT_EQ(plain.pretty_format_report, std::nullopt);
  const std::string json = compact_json(plain);
  // Absent optional parts are left out of the JSON altogether and not written as null.
  EXPECT_EQ(json.find("sourceMapV3"), std::string::npos);
  EXPECT_EQ(json.find("prettyFormatReport"), std::string::npos);
  EXPECT_TRUE(json.starts_with(R"({"schemaVersion":"0","product":"zavel-transform-print.artifact",)"
                               R"("sourcePath":"a.css","css":"a { color : red }",)"
                               R"("sourceMapSegments":[],"cstArtifact":{)"));

  // 7 is none of the named modes; such a value is printed as Minified.
  const TransformPrintArtifactV0 seven =
      print({.mode = static_cast<TransformPrintModeV0>(7)}, {}, execution_);
  EXPECT_EQ(seven.css, print({.mode = TransformPrintModeV0::Minified}, {}, execution_).css);
  EXPECT_EQ(seven.css, "a { color : red }");  // the fake runtime only squeezes white space

  const TransformPrintArtifactV0 pretty =
      print({.mode = TransformPrintModeV0::Pretty}, {}, execution_);
  EXPECT_EQ(pretty.css, "a {\n  color: red\n}\n");
  // Guards the dereference below: the report is present for Pretty and was absent for AsWritten.
  ASSERT_TRUE(pretty.pretty_format_report);
  EXPECT_EQ(pretty.pretty_format_report->edit_count, 1u);
}

// A pretty artifact reads its output once for both the CST artifact and the
// printer: each part must be what building it alone gives, for a sheet that
// prints, one that falls back on a parse error, one in indented Sass, and
// one with nesting and a comment.
TEST(PrettyPrintArtifact, IsTheSeparatelyBuiltCstArtifactAndPrettyPrint) {
  const std::pair<std::string_view, StyleDialect> outputs[] = {
      {"a  { color : red }  b{c:d}", StyleDialect::Css},
      {"a { color: red", StyleDialect::Css},
      {"a\n  color: red\n", StyleDialect::Sass},
      {"/* c */ .a { .b { c: d } &:hover { e: f } }", StyleDialect::Scss},
  };
  // print-css is already in the list, so the artifact adds nothing to it and its CST part can
  // equal one built directly from the same passes.
  const std::vector<TransformPassKind> passes = {TransformPassKind::WhitespaceStrip,
                                                 TransformPassKind::PrintCss};
  const zavel_transform_cst::testing::FakeTransformPassRuntime runtime;
  for (const auto& [output, dialect] : outputs) {
    SCOPED_TRACE(output);
    // The same text serves as source and as output, and no pass provenance is given, so only the
    // printing step is under test.
    const TransformPrintArtifactV0 artifact =
        print_transform_execution_artifact_with_dialect_and_source(
            runtime, "a.scss", output, dialect, "sig", passes,
            {.emit_source_map = true, .mode = TransformPrintModeV0::Pretty},
            {.output_css = std::string(output)});
    EXPECT_EQ(artifact.cst_artifact,
              zavel_transform_cst::cst_artifact::build_transform_cst_artifact_with_dialect(
                  output, dialect, "sig", passes));
    // The path and both widths have to match what the artifact call uses internally, or the texts
    // could differ for reasons unrelated to the shared parse.
    const doc_ir::PrettyPrintResultV0 pretty = doc_ir::render_pretty_css_through_transform_ir(
        output, dialect, "a.scss", PRINT_LINE_WIDTH, PRINT_INDENT_WIDTH);
    EXPECT_EQ(artifact.css, pretty.text);
    EXPECT_EQ(artifact.pretty_format_report, pretty.report);
  }
}

TEST_F(PrintArtifact, MapLeadsThroughThePassesToTheSource) {
  const TransformPrintArtifactV0 as_written =
      print({.emit_source_map = true, .mode = TransformPrintModeV0::AsWritten}, {}, execution_);
  ASSERT_EQ(as_written.source_map_segments.size(), 1u);
  EXPECT_EQ(as_written.source_map_segments[0].generated_start, 4u);
  EXPECT_EQ(as_written.source_map_segments[0].generated_end, 15u);
  ASSERT_TRUE(as_written.source_map_v3);
  EXPECT_EQ(as_written.source_map_v3->sources_content,
            std::vector<std::string>{std::string(SOURCE)});
  // The map names the pass whose span gave a segment. The print-css added to the empty pass list
  // recorded no span and is not named.
  EXPECT_EQ(as_written.source_map_v3->pass_ids, std::vector<std::string>{"whitespace-strip"});

  // Pretty output moves "color" to the next line; the map still finds it.
  const TransformPrintArtifactV0 pretty =
      print({.emit_source_map = true, .mode = TransformPrintModeV0::Pretty}, {}, execution_);
  ASSERT_EQ(pretty.source_map_segments.size(), 1u);
  const TransformSourceMapSegmentV0& segment = pretty.source_map_segments[0];
  EXPECT_EQ(pretty.css.substr(segment.generated_start, 5), "color");
  EXPECT_EQ(SOURCE.substr(segment.original_start, 5), "color");
  EXPECT_EQ(segment.generated_start_point.line, 1u);

  // Without pass provenance there is nothing to compose segments from, yet the map is still
  // written and still lists its source. The pretty text has three line feeds, hence three
  // semicolons and no mappings.
  const TransformPrintArtifactV0 no_forest =
      print({.emit_source_map = true, .mode = TransformPrintModeV0::Pretty}, {},
            {.output_css = std::string(SOURCE)});
  EXPECT_TRUE(no_forest.source_map_segments.empty());
  ASSERT_TRUE(no_forest.source_map_v3);
  EXPECT_EQ(no_forest.source_map_v3->sources, std::vector<std::string>{"a.css"});
  EXPECT_EQ(no_forest.source_map_v3->mappings, ";;;");
}

}  // namespace
}  // namespace zavel_transform_print
