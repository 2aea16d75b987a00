// Differential tests of the string and unit built-in handlers against the
// pinned sass compiler: calls generated from tables of argument shapes, each
// asked of sass in one batch. Wherever a handler gives a result, sass must
// print the same text; a handler may always give nothing.
#include "base/tests/node_script.hpp"
#include "zavel-scss-eval/tests/builtin_call.hpp"
#include "zavel-scss-eval/tests/sass_oracle.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::builtin_handlers_sass_test {
namespace {

using testing::cross;

struct Call {
  std::string text;
  bool uses_module = false;  // a "string." or "math." name, asked after @use
};

// Each name crossed with each argument list, under both its global and its
// module name.
void add_calls(std::vector<Call>& calls, std::string_view global_name, std::string_view module_name,
               const std::vector<std::string>& argument_lists) {
  for (const std::string& arguments : argument_lists) {
    calls.push_back({.text = std::string(global_name) + "(" + arguments + ")"});
    calls.push_back(
        {.text = std::string(module_name) + "(" + arguments + ")", .uses_module = true});
  }
}

// Sass writes a quoted string in single quotes when it holds a double quote
// and no single quote; the handlers always use double quotes. Both spell the
// same string, so sass's spelling is turned into the double-quoted one.
std::string with_double_quotes(const std::string& printed) {
  if (printed.size() < 2 || printed.front() != '\'' || printed.back() != '\'') return printed;
  std::string requoted = "\"";
  for (const char c : printed.substr(1, printed.size() - 2)) {
    if (c == '"') requoted += '\\';
    requoted += c;
  }
  return requoted + "\"";
}

// Checks every decided call against sass; returns how many were decided.
// `evaluate` gives a call's result, or nothing when it is left undecided.
template <class Evaluate>
std::size_t check_against_sass(const std::vector<Call>& calls, const Evaluate& evaluate) {
  std::vector<testing::SassCase> cases;
  for (const Call& call : calls) {
    cases.push_back({.key = call.uses_module ? "moduleValue" : "value", .text = call.text});
  }
  const auto answers = testing::ask_sass(cases);
  if (!answers) {
    ADD_FAILURE() << answers.error();
    return 0;
  }
  std::size_t decided = 0;
  for (std::size_t index = 0; index < calls.size(); ++index) {
    const std::optional<std::string> result = evaluate(calls[index].text);
    if (!result) continue;
    ++decided;
    SCOPED_TRACE(calls[index].text + " gave " + *result + "; sass: " + (*answers)[index].dump());
    const nlohmann::json& answer = (*answers)[index];
    if (!answer.contains("value")) {
      ADD_FAILURE() << "sass refused the call";
    } else if (answer["value"].is_null()) {
      // Sass prints no declaration for null and for an empty unquoted string.
      EXPECT_TRUE(*result == "null" || result->empty());
    } else {
      EXPECT_EQ(*result, with_double_quotes(answer["value"].get<std::string>()));
    }
  }
  return decided;
}

const std::vector<std::string> STRINGS = {
    "'abc'",   "abc",    "\"a b\"", R"('a\'b')", R"('a"b')", R"("a'b\"c")", R"("\41 b")",
    "'héllo'", "'ÄB'",   "''",      "a-b_c",     "-foo",     "ABC",         "red",
    "null",    "1px",    "a b",     "(a)",       "'#{1}'",   R"("a\\b")",   "'a\\\nb'",
    R"('\0')", "'a\tb'", "héllo",   "tRue",      "'1 + 2'",  "'null'",      "'a(b)'",
};
const std::vector<std::string> INDICES = {"1",   "-1",  "0",  "2",   "-2",     "3",   "5",
                                          "99",  "-99", "-5", "-6",  "-7",     "1.5", "1 + 1",
                                          "2px", "(2)", "+2", "2.0", "abs(-2)"};

TEST(BuiltinHandlersAgainstSass, StringFunctionsPrintWhatSassPrints) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH";
  std::vector<Call> calls;
  const std::vector<std::string> one = STRINGS;
  add_calls(calls, "quote", "string.quote", one);
  add_calls(calls, "unquote", "string.unquote", one);
  add_calls(calls, "str-length", "string.length", one);
  add_calls(calls, "to-upper-case", "string.to-upper-case", one);
  add_calls(calls, "to-lower-case", "string.to-lower-case", one);
  add_calls(calls, "str-index", "string.index",
            cross({"'abcabc'", "abc", "'héllo'", "''", "'a b'"},
                  {"'c'", "b", "'z'", "''", "'l'", "'lo'", "' '", "red"}));
  add_calls(
      calls, "str-insert", "string.insert",
      cross(cross({"'abcd'", "abc", "''", "'héllo'"}, {"'X'", "'X Y'", "Z", "'('"}), INDICES));
  std::vector<std::string> slices = cross({"'abcd'", "abcd", "''", "'héllo'"}, INDICES);
  const std::vector<std::string> with_end =
      cross(cross({"'abcd'", "abcd"}, {"1", "2", "-2", "3", "0", "9"}),
            {"1", "2", "3", "-1", "-3", "-9", "0", "9", "1.5"});
  slices.insert(slices.end(), with_end.begin(), with_end.end());
  add_calls(calls, "str-slice", "string.slice", slices);

  const std::size_t decided = check_against_sass(calls, testing::handle_builtin_call);
  // Most shapes above are static strings: a handler that decides little is
  // broken, not cautious.
  EXPECT_GT(decided * 5, calls.size() * 3) << decided << " of " << calls.size() << " decided";
}

TEST(BuiltinHandlersAgainstSass, UnitFunctionsPrintWhatSassPrints) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH";
  const std::vector<std::string> numbers = {
      "10px",  "50%",       "3",           "10PX",      "1e3px",   ".5",
      "-0",    "0.5",       "1/3",         "1px + 2px", "(2)",     "calc(1px + 2px)",
      "5.px",  "a",         "1em",         "0.1 + 0.2", "1e25",    "2 * 3px",
      "-1.25", "1e-7",      "0.333333333", "'1px'",     "1px 2px", "min(1px, 2px)",
      "1Hz",   "12345678.9"};
  const std::vector<std::string> units = {"1px", "2",    "1in",   "1cm", "1q",  "1Q",  "1em",
                                          "1%",  "1deg", "1turn", "1s",  "1ms", "1Hz", "1kHz",
                                          "1hz", "1dpi", "1dppx", "1x",  "1PX", "1foo"};
  std::vector<Call> calls;
  add_calls(calls, "unit", "math.unit", numbers);
  add_calls(calls, "unitless", "math.is-unitless", numbers);
  add_calls(calls, "percentage", "math.percentage", numbers);
  add_calls(calls, "comparable", "math.compatible", cross(units, units));

  const std::size_t decided = check_against_sass(calls, testing::handle_builtin_call);
  EXPECT_GT(decided * 5, calls.size() * 4) << decided << " of " << calls.size() << " decided";
}

TEST(BuiltinHandlersAgainstSass, NestedCallsReduceToWhatSassPrints) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH";
  const std::vector<Call> calls = {
      {.text = "to-upper-case(str-slice('abcd', 2))"},
      {.text = "str-length(quote(abc)) + 1"},
      {.text = "percentage(str-length('ab') / 4)"},
      {.text = "unit(percentage(0.5))"},
      {.text = "str-insert(to-lower-case('ABC'), unquote('x'), str-length('ab'))"},
      {.text = "comparable(percentage(0.5), 1%)"},
      {.text = "string.slice(string.quote(abc), string.length('ab'))", .uses_module = true},
      {.text = "str-index(to-upper-case(abc), B) * 2px"},
      {.text = "unitless(str-length('abc'))"},
      {.text = "a quote(b) str-length('cd')"},
  };
  // The reducer always gives a text; one that still holds a call is only
  // partly reduced, and left undecided.
  const auto reduce = [](const std::string& call) -> std::optional<std::string> {
    std::string reduced = value_eval::reduce_static_scss_value(call);
    if (reduced.find('(') != std::string::npos) return std::nullopt;
    return reduced;
  };
  const std::size_t decided = check_against_sass(calls, reduce);
  EXPECT_GT(decided * 5, calls.size() * 4) << decided << " of " << calls.size() << " decided";
}

}  // namespace
}  // namespace zavel_scss_eval::builtin_handlers_sass_test
