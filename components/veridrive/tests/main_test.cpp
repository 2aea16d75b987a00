/*
 * Drives the runner's entry point inside the test process, handing it arguments and streams and
 * checking its exit status, standard output and standard error. Many tests go through check_run,
 * which uses string streams. The later ones put a failing buffer or a real descriptor under a
 * stream to reach errors that a string stream does not produce. Failed runs are expected to return
 * 1 and to explain themselves on standard error, either as a quoted message or in the shape that
 * read_error_text builds.
 */
#include "veridrive/src/main.hpp"

#include "descriptor_io/src/descriptor_io.hpp"
#include "json_reader/tests/caret_fixture.hpp"
#include "veridrive/src/main/modes.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using json_reader::testing::split_caret;

// What one run leaves behind, including whether it read its input to the end.
struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
  bool is_input_consumed = false;
};

// Runs the entry point over string streams. The run finishes before the result is built, because
// the output streams hold the full text only then.
Outcome check_run(const std::vector<std::string>& args, std::string_view input) {
  std::istringstream in{std::string(input)};
  std::ostringstream out;
  std::ostringstream err;
  const int status = veridrive::main::run(args, in, out, err);
  // The end of input is checked on the stream's buffer, not on the stream, so the eof and fail
  // flags left by the run do not matter: sgetc gives eof only when no byte remains.
  return Outcome{
      .status = status,
      .out = out.str(),
      .err = err.str(),
      .is_input_consumed = in.rdbuf()->sgetc() == std::char_traits<char>::eof(),
  };
}

std::string read_error_text(std::string_view reason, uint64_t line, uint64_t column) {
  return "Error: Error(\"" + std::string(reason) + "\", line: " + std::to_string(line) +
         ", column: " + std::to_string(column) + ")\n";
}

// The arguments for tests that need a working mode but are not about choosing one.
const std::vector<std::string> LEX = {"zavel-parser-lex"};
// A complete record with a one-letter style text. Other tests use it where the input must not be
// the cause of a failure.
constexpr std::string_view MINIMAL_INPUT = R"({"styleSource":"a","dialect":"css"})";

// One row per mode of the table: a tiny input, and members the report must
// hold, in the report's order (the products' own tests check the rest).
struct ModeCase {
  std::string_view mode;
  std::string_view input;
  // A JSON object used as a filter as well as the expected value, see members_named_in.
  std::string_view members;
};

// An object here may name just some of the report's keys, but an array must list all its elements,
// since arrays are compared whole. Token ranges exclude their end: `a{}` gives 0 to 1, 1 to 2 and
// 2 to 3.
constexpr ModeCase MODE_CASES[] = {
    {"zavel-parser-lex", R"({"styleSource":"a{}","dialect":"scss"})",
     R"({"schemaVersion": "0", "product": "zavel-parser.lex-result", "dialect": "scss",
         "tokens": [{"kind": "Ident", "text": "a", "start": 0, "end": 1},
                    {"kind": "LeftBrace", "text": "{", "start": 1, "end": 2},
                    {"kind": "RightBrace", "text": "}", "start": 2, "end": 3}],
         "parserErrorCount": 0})"},
    {"zavel-parser-style-facts", R"({"styleSource":".a{} .a{} #b{}","dialect":"scss"})",
     R"({"schemaVersion": "0", "product": "zavel-query.zavel-parser-style-facts",
         "dialect": "scss", "classSelectorNames": ["a", "a"], "idSelectorNames": ["b"],
         "parserErrorCount": 0})"},
    {"zavel-parser-css-modules-intermediate",
     R"({"styleSource":"@value a: 1px; .x { width: a }","dialect":"less"})",
     R"({"schemaVersion": "0", "language": "less", "selectors": {"names": ["x"]},
         "values": {"declNames": ["a"], "refNames": ["a"]}})"},
};

// `report` cut down to the members that `shape` names, at every depth and in
// the report's order; arrays and plain values are kept whole.
nlohmann::ordered_json members_named_in(const nlohmann::ordered_json& report,
                                        const nlohmann::ordered_json& shape) {
  // Without an object on both sides there are no keys to filter by. Returning the value whole lets
  // a difference in type show up in the caller's comparison.
  if (!report.is_object() || !shape.is_object()) return report;
  nlohmann::ordered_json kept = nlohmann::ordered_json::object();
  // Walking the report rather than the shape keeps the report's key order, which counts when
  // ordered_json values are compared. A key that the report lacks stays absent, so the comparison
  // fails. With shape `{"a":1}`, report `{"b":2,"a":1}` is cut down to `{"a":1}`.
  for (const auto& [key, value] : report.items()) {
    if (shape.contains(key)) kept[key] = members_named_in(value, shape[key]);
  }
  return kept;
}

TEST(Run, EveryModeWritesItsReportAsPrettyJson) {
  for (const ModeCase& c : MODE_CASES) {
    SCOPED_TRACE(c.mode);
    const Outcome outcome = check_run({std::string(c.mode)}, c.input);
    // A failed run must stop the test here, because parsing an empty output would throw.
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    const auto report = nlohmann::ordered_json::parse(outcome.out);
    // Two-space indentation and nothing after the closing bracket.
    EXPECT_EQ(outcome.out, report.dump(2));
    const auto members = nlohmann::ordered_json::parse(c.members);
    EXPECT_EQ(members_named_in(report, members), members);
  }
  // Goes through the mode table in the other direction, so that a mode added without a row in
  // MODE_CASES fails the test.
  for (const veridrive::main::modes::Mode& mode : veridrive::main::modes::all_modes()) {
    EXPECT_TRUE(
        std::ranges::any_of(MODE_CASES, [&](const ModeCase& c) { return c.mode == mode.name; }))
        << "no case for mode " << mode.name;
  }
}

// The record is well formed and only the capital S in `Scss` is wrong, so the failure must come
// from the dialect check. The empty standard output shows that no part of a report was written
// before it.
TEST(Run, EveryParserModeRefusesAnUnknownDialect) {
  for (const ModeCase& c : MODE_CASES) {
    SCOPED_TRACE(c.mode);
    const Outcome outcome =
        check_run({std::string(c.mode)}, R"({"styleSource":"a{}","dialect":"Scss"})");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "Error: \"unsupported zavel parser style dialect: Scss\"\n");
  }
}

// Compares a whole report byte for byte, so key order, indentation and empty arrays count too. The
// style text has a `composes` without a source, a `$b` that is never declared and a `@forward`
// without a prefix; importSource, declarationKind and forwardPrefix must then be written as null,
// not left out.
TEST(Run, WritesAbsentStyleFactsAsNull) {
  const Outcome outcome =
      check_run({"zavel-parser-style-facts"},
                R"({"styleSource":".x { color: $b; composes: y; } @forward \"f\";",)"
                R"("dialect":"scss"})");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, R"({
  "schemaVersion": "0",
  "product": "zavel-query.zavel-parser-style-facts",
  "dialect": "scss",
  "classSelectorNames": [
    "x"
  ],
  "idSelectorNames": [],
  "placeholderSelectorNames": [],
  "keyframeNames": [],
  "animationReferenceNames": [],
  "cssModuleValueDefinitionNames": [],
  "cssModuleValueReferenceNames": [],
  "cssModuleValueImportSources": [],
  "cssModuleValueImportEdges": [],
  "cssModuleValueDefinitionEdges": [],
  "cssModuleComposesTargetNames": [
    "y"
  ],
  "cssModuleComposesImportSources": [],
  "cssModuleComposesEdges": [
    {
      "kind": "local",
      "ownerSelectorNames": [
        "x"
      ],
      "targetNames": [
        "y"
      ],
      "importSource": null
    }
  ],
  "icssExportNames": [],
  "icssImportLocalNames": [],
  "icssImportRemoteNames": [],
  "icssImportSources": [],
  "icssImportEdges": [],
  "icssExportEdges": [],
  "variableNames": [
    "$b"
  ],
  "sassSymbolDeclarationNames": [],
  "sassSymbolReferenceNames": [
    "b"
  ],
  "sassSymbolFacts": [
    {
      "kind": "sassVariableReference",
      "symbolKind": "variable",
      "name": "b",
      "role": "reference",
      "namespace": null
    }
  ],
  "sassSymbolResolution": {
    "schemaVersion": "0",
    "product": "zavel-query.sass-symbol-same-file-resolution",
    "resolutionScope": "same-file",
    "declarationCount": 0,
    "referenceCount": 1,
    "resolvedReferenceCount": 0,
    "unresolvedReferenceCount": 1,
    "edges": [
      {
        "symbolKind": "variable",
        "name": "b",
        "namespace": null,
        "referenceKind": "sassVariableReference",
        "referenceRole": "reference",
        "referenceSourceOrder": 0,
        "declarationKind": null,
        "declarationSourceOrder": null,
        "status": "unresolved"
      }
    ],
    "capabilities": {
      "sameFileLexicalResolutionReady": true,
      "declarationBeforeReferenceReady": true,
      "unresolvedReferenceReportingReady": true,
      "crossFileModuleResolutionReady": false
    }
  },
  "sassModuleUseSources": [],
  "sassModuleForwardSources": [
    "f"
  ],
  "sassModuleImportSources": [],
  "sassModuleEdges": [
    {
      "kind": "sassForward",
      "source": "f",
      "namespaceKind": null,
      "namespace": null,
      "forwardPrefix": null,
      "visibilityFilterKind": null,
      "visibilityFilterNames": []
    }
  ],
  "customPropertyNames": [],
  "customPropertyDeclNames": [],
  "customPropertyRefNames": [],
  "atRuleNames": [
    "@forward"
  ],
  "parserErrorCount": 0
})");
}

TEST(Run, AcceptsTheSameRecordWrittenInEveryAllowedWay) {
  // The report of the plainest spelling; the variants below must reproduce it byte for byte.
  const Outcome baseline = check_run(LEX, MINIMAL_INPUT);
  ASSERT_EQ(baseline.status, 0) << baseline.err;
  struct Case {
    std::vector<std::string> args;
    std::string_view input;
  };
  // In order: extra arguments after the mode, which are ignored even when one is `--daemon`;
  // whitespace after the record; whitespace inside it with the keys swapped and `a` written as an
  // escape; and unknown keys. The unknown `x` appears twice, so only known keys are refused when
  // repeated.
  const Case cases[] = {
      {{"zavel-parser-lex", "--daemon", "other"}, MINIMAL_INPUT},
      {LEX, "{\"styleSource\":\"a\",\"dialect\":\"css\"}\n\n \r\n\t\n"},
      {LEX, " \r\n\t{ \"dialect\" : \"css\" , \"styleSource\" : \"\\u0061\" }"},
      {LEX, R"({"x":1,"styleSource":"a","x":[true,null,{"y":-1.5e3}],"dialect":"css","z":{}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const Outcome outcome = check_run(c.args, c.input);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, baseline.out);
  }
}

// These failures are printed as one quoted string, without a line or column.
TEST(Run, FailsWithRunnerMessagesAfterReadingAllInput) {
  struct Case {
    std::vector<std::string> args;
    std::string_view input;
    std::string_view message;
  };
  // Only the first argument selects the mode, and letter case counts: `nope` fails although a
  // valid mode follows it. An empty mode or dialect is named as it is, so the message then ends
  // after the colon and the space.
  const Case cases[] = {
      {{"Zavel-parser-lex"}, MINIMAL_INPUT, "unsupported veridrive mode: Zavel-parser-lex"},
      {{"zavel-parser-LEX"}, "", "unsupported veridrive mode: zavel-parser-LEX"},
      {{""}, MINIMAL_INPUT, "unsupported veridrive mode: "},
      {{"nope", "zavel-parser-lex"}, MINIMAL_INPUT, "unsupported veridrive mode: nope"},
      {LEX, R"({"styleSource":"a","dialect":"SCSS"})",
       "unsupported zavel parser style dialect: SCSS"},
      {LEX, R"({"styleSource":"a","dialect":""})", "unsupported zavel parser style dialect: "},
      {{}, MINIMAL_INPUT, "veridrive needs a mode argument"},
      {{"--daemon"}, "", "veridrive --daemon is not available in this build"},
      // Standard input is read before the mode is looked at.
      {{"nope"}, "\xc0\x80", "standard input is not valid UTF-8: invalid byte at offset 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome outcome = check_run(c.args, c.input);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "Error: \"" + std::string(c.message) + "\"\n");
    // Holds for an unknown or absent mode as well, where the input is of no use to the run.
    EXPECT_TRUE(outcome.is_input_consumed);
  }
}

TEST(Run, RefusesInputThatIsNotUtf8) {
  struct Case {
    std::string_view input;
    std::size_t offset;
  };
  // Offsets count bytes from zero and name the start of the ill-formed sequence, not the byte that
  // broke it. In the first row `{"styleSource":"` fills bytes 0 to 15, so 0xff is at 16. In the
  // last row the two bytes of `é` come first, and the sequence that `(` cuts short starts at 2.
  const Case cases[] = {
      {"{\"styleSource\":\"\xff\",\"dialect\":\"css\"}", 16},
      {"\x80", 0},              // a continuation byte without a lead
      {"\xe0\x80\x80", 0},      // an overlong form
      {"\xed\xa0\x80", 0},      // a surrogate
      {"\xf4\x90\x80\x80", 0},  // beyond U+10FFFF
      {"ab\xe2\x82", 2},        // cut short by the end
      {"\xc3\xa9\xc3(", 2},     // cut short by an ASCII byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    const Outcome outcome = check_run(LEX, c.input);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "Error: \"standard input is not valid UTF-8: invalid byte at offset " +
                               std::to_string(c.offset) + "\"\n");
  }
  // Well-formed characters of two, three and four bytes must pass the same check.
  const Outcome wide = check_run(LEX, "{\"styleSource\":\"é€😀\",\"dialect\":\"css\"}");
  EXPECT_EQ(wide.status, 0) << wide.err;
}

TEST(Run, FailsWithReadErrorsWhereReadingStopped) {
  struct Case {
    // The input with a `^` where reading is expected to stop. split_caret yields the text to run
    // and the line and column of that place.
    std::string_view marked;
    std::string_view reason;
  };
  // The position depends on the kind of failure. A repeated key is refused right after the key,
  // before its value: `"styleSource"^:1` reports the duplicate, not the integer. A missing key is
  // known only at the closing brace, and a value of the wrong type is reported at its end, as in
  // `5^` or `{"a":[1]}^`.
  const Case cases[] = {
      {"^", "EOF while parsing a value"},
      {" \n ^", "EOF while parsing a value"},
      {R"({"styleSource":"a","dialect":"css"} x^)", "trailing characters"},
      {"{\"styleSource\":\"a\",\"dialect\":\"css\"}\n\n{^}", "trailing characters"},
      {R"({"styleSource":"éé","dialect":"css"} x^)", "trailing characters"},
      {R"({"styleSource":"a","dialect":"css","dialect"^:"scss"})", "duplicate field `dialect`"},
      {R"({"styleSource":"a","styleSource"^:1})", "duplicate field `styleSource`"},
      {R"({"styleSource":"a"}^)", "missing field `dialect`"},
      {"{\n  \"dialect\": \"css\"\n}^", "missing field `styleSource`"},
      {R"({"styleSource":5^,"dialect":"css"})", "invalid type: integer `5`, expected a string"},
      {R"({"styleSource":"a","dialect":null^})", "invalid type: null, expected a string"},
      {R"({"styleSource":{"a":[1]}^,"dialect":"css"})", "invalid type: object, expected a string"},
      {R"(["a"]^)", "invalid type: array, expected an object"},
      // Values of unknown keys are still checked.
      {R"({"styleSource":"a","dialect":"css","extra":[1,]^})", "trailing comma"},
      // A malformed record fails before its dialect is looked at.
      {R"({"styleSource":"a","dialect":"CSS"^)", "EOF while parsing an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marked);
    const auto fixture = split_caret(c.marked);
    const Outcome outcome = check_run(LEX, fixture.text);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, read_error_text(c.reason, fixture.line, fixture.column));
  }
}

// The object and 126 arrays make 127 levels and pass; one more array makes 128 and fails. The
// arrays sit under an unknown key, so the limit also covers values that the record does not keep.
TEST(Run, AcceptsNestingUpTo127Levels) {
  const auto with_nested_arrays = [](std::size_t depth) {
    return R"({"styleSource":"a","dialect":"css","deep":)" + std::string(depth, '[') +
           std::string(depth, ']') + "}";
  };
  // The record's own object is the first level.
  const Outcome deepest = check_run(LEX, with_nested_arrays(126));
  EXPECT_EQ(deepest.status, 0) << deepest.err;

  const std::string too_deep = with_nested_arrays(127);
  const Outcome outcome = check_run(LEX, too_deep);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  // The zero-based index of the first `]` equals the one-based column of the `[` just before it,
  // which is the bracket that goes over the limit.
  EXPECT_EQ(outcome.err, read_error_text("recursion limit exceeded", 1, too_deep.find(']')));
}

TEST(Run, EscapesRenderedErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string_view input;
    std::string_view err;
  };
  // The first row puts each escaped character into a message, and byte 0x01, which has no escape
  // and is written raw. In the second, the reason quotes the decoded string, and rendering escapes
  // the reason once as a whole. Its column counts the input as written, with two bytes for each
  // escape: 1+1+2+1+2+1+2+2+1 = 13.
  const Case cases[] = {
      {{"a\"b\\c\nd\te\rf\x01g"},
       "",
       "Error: \"unsupported veridrive mode: a\\\"b\\\\c\\nd\\te\\rf\x01g\"\n"},
      {LEX, R"("q\"b\\c\n\t")",
       R"(Error: Error("invalid type: string \"q\"b\\c\n\t\", expected an object", line: 1, column: 13))"
       "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const Outcome outcome = check_run(c.args, c.input);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, c.err);
  }
}

// A stream buffer whose every read or write fails with `error_` in errno.
class FailingBuffer : public std::streambuf {
public:
  explicit FailingBuffer(int error) : error_(error) {}

protected:
  // Throwing makes the istream set badbit. Returning eof instead would look like an ordinary end
  // of input, and the run would go on with an empty text.
  int_type underflow() override {
    errno = error_;
    throw std::runtime_error("read failed");
  }
  // Returning eof tells the ostream that the byte was not taken. Both write functions fail alike,
  // so it does not matter which one a write reaches.
  int_type overflow(int_type) override {
    errno = error_;
    return traits_type::eof();
  }
  // A count below the requested size makes the ostream set badbit.
  std::streamsize xsputn(const char*, std::streamsize) override {
    errno = error_;
    return 0;
  }

private:
  int error_;
};

TEST(Run, ReportsAFailedWriteInTheShapeOfAReadError) {
  struct Case {
    int error;
    std::string reason;
  };
  // With errno at zero the system has no reason to give, and a fixed text is expected in its
  // place.
  const Case cases[] = {
      {ENOSPC, std::system_category().message(ENOSPC)},
      {0, "failed to write standard output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    std::istringstream in{std::string(MINIMAL_INPUT)};
    FailingBuffer buffer(c.error);
    std::ostream out(&buffer);
    std::ostringstream err;
    EXPECT_EQ(veridrive::main::run(LEX, in, out, err), 1);
    EXPECT_EQ(err.str(), read_error_text(c.reason, 0, 0));
  }
}

// A report many times the writer's buffer, and what a string stream gets of it.
std::string large_input() {
  std::string input = R"({"styleSource":")";
  // The C++ literal leaves the JSON escapes `\"` and `\n` in the input, so the style text itself
  // holds a quote and a line feed each round. A round is 23 bytes, and 20000 of them make 460000
  // bytes of input.
  for (int i = 0; i < 20000; ++i) input += ".a-\\\"b { color: red }\\n";
  return input + R"(","dialect":"css"})";
}

// What the program writes standard output through: the whole report, and a
// descriptor that cannot be written fails the run with the system's reason.
TEST(Run, WritesStandardOutputThroughItsDescriptor) {
  const std::string input = large_input();
  const Outcome expected = check_run(LEX, input);
  ASSERT_EQ(expected.status, 0) << expected.err;
  // Guards the test's purpose: a report over 1 MiB cannot reach the descriptor in one small piece.
  ASSERT_GT(expected.out.size(), std::size_t{1} << 20);

  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    // The inner scope ends the stream and its buffer before the file is read back.
    std::istringstream in{input};
    descriptor_io::DescriptorOutputBuffer buffer(::fileno(file));
    std::ostream out(&buffer);
    std::ostringstream err;
    EXPECT_EQ(veridrive::main::run(LEX, in, out, err), 0) << err.str();
  }
  // One byte more than expected, so that surplus output raises the count pread returns instead of
  // going unnoticed. Reading at offset 0 with pread does not depend on the file position, which
  // the writes have moved.
  std::string written(expected.out.size() + 1, '\0');
  ASSERT_EQ(::pread(::fileno(file), written.data(), written.size(), 0),
            static_cast<ssize_t>(expected.out.size()));
  written.resize(expected.out.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of over a megabyte
  // each.
  EXPECT_TRUE(written == expected.out);
  std::fclose(file);
}

TEST(Run, ReportsAFailedWriteOfItsDescriptor) {
  // As in the program, a pipe without a reader fails the write instead of
  // ending the process.
  const auto previous_handler = std::signal(SIGPIPE, SIG_IGN);
  int ends[2];
  // The read end is closed before any write, so writing to ends[1] fails with EPIPE.
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  // This device can be opened, but writes to it fail with ENOSPC, as on a full disk.
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  struct Case {
    int descriptor;
    int error;
    std::string input;
  };
  const Case cases[] = {
      {ends[1], EPIPE, std::string(MINIMAL_INPUT)},
      {full, ENOSPC, std::string(MINIMAL_INPUT)},
      // Fails at the first piece of the report, long before its end.
      {full, ENOSPC, large_input()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    std::istringstream in{c.input};
    descriptor_io::DescriptorOutputBuffer buffer(c.descriptor);
    std::ostream out(&buffer);
    std::ostringstream err;
    EXPECT_EQ(veridrive::main::run(LEX, in, out, err), 1);
    EXPECT_EQ(err.str(), read_error_text(std::system_category().message(c.error), 0, 0));
  }
  ::close(ends[1]);
  ::close(full);
  // Signal handling belongs to the whole process, so the earlier handler is put back for the tests
  // that follow.
  std::signal(SIGPIPE, previous_handler);
}

TEST(Run, ReportsAFailedReadOfStandardInput) {
  // The buffer sets EIO and throws on the first read. That errno value has to last until the
  // message is built, and the message is a quoted string, unlike the one for a failed write.
  FailingBuffer buffer(EIO);
  std::istream in(&buffer);
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(veridrive::main::run(LEX, in, out, err), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "Error: \"failed to read standard input: " +
                           std::system_category().message(EIO) + "\"\n");
}

// What the program reads standard input through: the whole of what the
// descriptor gives, and a descriptor that cannot be read is a failed read
// with the system's reason, never an empty input.
TEST(Run, ReadsStandardInputThroughItsDescriptor) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // The record is small enough for the pipe to hold, so this write finishes before anything reads.
  // The write end must be closed before the run, which would otherwise wait for more input and
  // never see the end.
  ASSERT_EQ(::write(ends[1], MINIMAL_INPUT.data(), MINIMAL_INPUT.size()),
            static_cast<ssize_t>(MINIMAL_INPUT.size()));
  ::close(ends[1]);
  descriptor_io::DescriptorBuffer buffer(ends[0]);
  std::istream in(&buffer);
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(veridrive::main::run(LEX, in, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("\"zavel-parser.lex-result\""), std::string::npos);
  ::close(ends[0]);
}

TEST(Run, ReportsAnUnreadableStandardInputDescriptor) {
  // A directory can be opened for reading, but read(2) on it fails with EISDIR.
  const int directory = ::open(ZAVEL_SOURCE_DIR, O_RDONLY);
  ASSERT_GE(directory, 0);
  // Duplicating and then closing gives a number that is known to be unused, so reading from it
  // fails with EBADF. Nothing may open a descriptor between the close and the run, or the number
  // could be taken again.
  const int closed = ::dup(directory);
  ASSERT_GE(closed, 0);
  ::close(closed);
  struct Case {
    int descriptor;
    int error;
  };
  const Case cases[] = {{directory, EISDIR}, {closed, EBADF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    descriptor_io::DescriptorBuffer buffer(c.descriptor);
    std::istream in(&buffer);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(veridrive::main::run(LEX, in, out, err), 1);
    EXPECT_EQ(err.str(), "Error: \"failed to read standard input: " +
                             std::system_category().message(c.error) + "\"\n");
  }
  ::close(directory);
}

}  // namespace
