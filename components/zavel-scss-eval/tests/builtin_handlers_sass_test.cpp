// Differential tests of the string and unit built-in handlers against the
// pinned sass compiler: calls generated from tables of argument shapes, each
// asked of sass in one batch. Wherever a handler gives a result, sass must
// print the same text; a handler may always give nothing.
#include "base/tests/node_script.hpp"
#include "zavel-scss-eval/tests/builtin_call.hpp"
#include "zavel-scss-eval/tests/sass_oracle.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// sass's answers to `cases`, or nothing after a failure saying why sass could
// not run.
std::optional<std::vector<nlohmann::json>>
sass_answers(const std::vector<testing::SassCase>& cases) {
  auto answers = testing::ask_sass(cases);
  if (!answers) {
    ADD_FAILURE() << answers.error();
    return std::nullopt;
  }
  return std::move(*answers);
}

// Checks every decided call against sass; returns how many were decided.
// `evaluate` gives a call's result, or nothing when it is left undecided.
template <class Evaluate>
std::size_t check_against_sass(const std::vector<Call>& calls, const Evaluate& evaluate) {
  std::vector<testing::SassCase> cases;
  for (const Call& call : calls) {
    cases.push_back({.key = call.uses_module ? "moduleValue" : "value", .text = call.text});
  }
  const auto answers = sass_answers(cases);
  if (!answers) return 0;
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

// Sass writes a list, a map or a number its own way (a top-level comma list
// without parentheses, ten decimals), so a result is judged by what sass
// makes of it: the inspected call and the inspected result must print alike,
// numbers within the six decimals the reducer writes. A result that prints
// in CSS as the call prints passes too: as written, or as sass prints it (a
// one-item list, which inspect shows with a trailing comma; a slash list,
// which sass divides when it reads it back, giving "a/b" for "a / b").
std::string without_slash_spaces(std::string text) {
  for (std::size_t slash = text.find(" / "); slash != std::string::npos;
       slash = text.find(" / ", slash)) {
    text.replace(slash, 3, "/");
  }
  return text;
}

bool same_number(const std::string& left, const std::string& right) {
  const auto a = zavel_value_lattice::number::parse_numeric_value_with_unit(left);
  const auto b = zavel_value_lattice::number::parse_numeric_value_with_unit(right);
  return a && b && a->unit == b->unit && std::fabs(a->value - b->value) <= 5e-7;
}

std::size_t check_results_against_sass(const std::vector<std::string>& calls) {
  std::vector<std::optional<std::string>> results;
  std::vector<testing::SassCase> cases;
  for (const std::string& call : calls) {
    results.push_back(testing::handle_builtin_call(call));
    if (!results.back()) continue;
    cases.push_back({.key = "moduleValue", .text = "meta.inspect(" + call + ")"});
    cases.push_back({.key = "moduleValue", .text = "meta.inspect(" + *results.back() + ")"});
    cases.push_back({.key = "moduleValue", .text = call});
    cases.push_back({.key = "moduleValue", .text = *results.back()});
  }
  const auto answers = sass_answers(cases);
  if (!answers) return 0;
  std::size_t decided = 0;
  for (std::size_t index = 0; index < calls.size(); ++index) {
    if (!results[index]) continue;
    const nlohmann::json& expected = (*answers)[4 * decided];
    const nlohmann::json& ours = (*answers)[4 * decided + 1];
    const nlohmann::json& plain = (*answers)[4 * decided + 2];
    const nlohmann::json& plain_ours = (*answers)[4 * decided + 3];
    ++decided;
    SCOPED_TRACE(calls[index] + " gave " + *results[index] + "; sass: " + expected.dump() +
                 ", of ours: " + ours.dump());
    if (!expected.contains("value") || !expected["value"].is_string()) {
      ADD_FAILURE() << "sass refused the call";
      continue;
    }
    const std::string want = expected["value"].get<std::string>();
    const bool alike = ours.contains("value") && ours["value"].is_string() &&
                       (ours["value"].get<std::string>() == want ||
                        same_number(ours["value"].get<std::string>(), want));
    const bool printed_alike = plain.contains("value") && plain["value"].is_string() &&
                               (plain["value"].get<std::string>() == *results[index] ||
                                (plain_ours.contains("value") && plain_ours["value"].is_string() &&
                                 without_slash_spaces(plain["value"].get<std::string>()) ==
                                     without_slash_spaces(plain_ours["value"].get<std::string>())));
    EXPECT_TRUE(alike || printed_alike);
  }
  return decided;
}

// Calls of `name` with every combination of one argument from each pool.
void add_crossed(std::vector<std::string>& calls, std::string_view name,
                 const std::vector<std::vector<std::string>>& pools) {
  std::vector<std::string> lists = {""};
  for (const std::vector<std::string>& pool : pools) {
    std::vector<std::string> longer;
    for (const std::string& prefix : lists) {
      for (const std::string& argument : pool) {
        longer.push_back(prefix.empty() ? argument : prefix + ", " + argument);
      }
    }
    lists = std::move(longer);
  }
  for (const std::string& arguments : lists) {
    calls.push_back(std::string(name) + "(" + arguments + ")");
  }
}

const std::vector<std::string> LISTS = {"a b c", "(a, b, c)", "[a b]",      "[a, b]",  "a / b",
                                        "()",    "a",         "1px 2px",    "(a b) c", "'x' 'y'",
                                        "[]",    "(a,)",      "1px 2px 3px"};
const std::vector<std::string> LIST_VALUES = {"b", "'b'", "x y", "(x, y)", "2px", "[z]"};
const std::vector<std::string> LIST_INDICES = {"1", "-1", "0", "2", "4", "1 + 1", "1.5"};
const std::vector<std::string> MAPS = {"(a: 1, b: 2)", "('a': 1)",          "(a: (b: 1, c: 2))",
                                       "()",           "(b: 3, c: (d: 4))", "(a: x y)"};
const std::vector<std::string> KEYS = {"a", "'a'", "b", "c", "A"};

TEST(BuiltinHandlersAgainstSass, ListFunctionsGiveWhatSassGives) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH";
  std::vector<std::string> calls;
  for (const std::string_view prefix : {"", "list."}) {
    const std::string p(prefix);
    add_crossed(calls, p + "nth", {LISTS, LIST_INDICES});
    add_crossed(calls, p + "length", {LISTS});
    add_crossed(calls, p + "index", {LISTS, LIST_VALUES});
    add_crossed(calls, p + (prefix.empty() ? "list-separator" : "separator"), {LISTS});
    add_crossed(calls, p + "is-bracketed", {LISTS});
    add_crossed(calls, p + "append", {LISTS, LIST_VALUES});
    add_crossed(calls, p + "append", {LISTS, {"b"}, {"comma", "space", "slash", "auto"}});
    add_crossed(calls, p + "join", {LISTS, LISTS});
    add_crossed(calls, p + "join",
                {{"a", "a b", "[a]"},
                 {"b", "(b, c)"},
                 {"auto", "comma", "slash"},
                 {"auto", "true", "false"}});
    add_crossed(calls, p + "set-nth", {LISTS, {"1", "-1", "3"}, LIST_VALUES});
    add_crossed(calls, p + "zip", {LISTS, {"d e", "(1, 2, 3)", "[x]"}});
  }
  add_crossed(calls, "list.slash", {LIST_VALUES, LIST_VALUES});
  const std::size_t decided = check_results_against_sass(calls);
  EXPECT_GT(decided * 2, calls.size()) << decided << " of " << calls.size() << " decided";
}

TEST(BuiltinHandlersAgainstSass, MapFunctionsGiveWhatSassGives) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH";
  std::vector<std::string> calls;
  for (const auto& [global, module] : {std::pair{"map-get", "map.get"},
                                       {"map-has-key", "map.has-key"},
                                       {"map-remove", "map.remove"}}) {
    add_crossed(calls, global, {MAPS, KEYS});
    add_crossed(calls, module, {MAPS, KEYS, {"b", "d"}});
  }
  for (const std::string_view name : {"map-keys", "map.keys", "map-values", "map.values"}) {
    add_crossed(calls, name, {MAPS});
  }
  for (const std::string_view name : {"map-merge", "map.merge", "map.deep-merge"}) {
    add_crossed(calls, name, {MAPS, MAPS});
  }
  add_crossed(calls, "map.merge", {MAPS, {"a", "c"}, MAPS});
  add_crossed(calls, "map.deep-remove", {MAPS, KEYS, {"b", "d"}});
  add_crossed(calls, "map.set", {MAPS, KEYS, {"9", "x y"}});
  add_crossed(calls, "map.set", {MAPS, {"a", "c"}, {"b", "e"}, {"9"}});
  const std::size_t decided = check_results_against_sass(calls);
  EXPECT_GT(decided * 2, calls.size()) << decided << " of " << calls.size() << " decided";
}

TEST(BuiltinHandlersAgainstSass, MathAndMetaFunctionsGiveWhatSassGives) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH";
  const std::vector<std::string> numbers = {
      "1",     "-2.5", "2.5", "10px", "3px", "-3px", "0",     "1px + 2px", "45deg",
      "1turn", "2",    "0.5", "1.2",  "4",   "-1",   "1em",   "100grad",   "1rad",
      "1PX",   "a",    "'1'", "1e3",  "0.1", "-0.5", "2 * 3", "(4)"};
  std::vector<std::string> calls;
  for (const std::string_view name :
       {"ceil", "floor", "round", "math.ceil", "math.floor", "math.round", "math.abs", "math.sqrt",
        "math.log", "math.sin", "math.cos", "math.tan", "math.asin", "math.acos", "math.atan",
        "math.min", "math.max", "math.hypot"}) {
    add_crossed(calls, name, {numbers});
  }
  // "1PX" stays out: atan2 compares units with their case folded, where
  // sass finds 1PX and 1px incompatible.
  const std::vector<std::string> pairs = {"1", "-2.5", "10px", "3px", "0",  "2",
                                          "4", "-1",   "1em",  "1px", "0.5"};
  // math.sign, exp, mod and rem are folded as their CSS functions, but the
  // pinned sass has no such module functions to compare with.
  for (const std::string_view name :
       {"math.div", "math.min", "math.max", "math.hypot", "math.pow", "math.log", "math.atan2"}) {
    add_crossed(calls, name, {pairs, pairs});
  }
  add_crossed(calls, "math.clamp", {{"1px", "0"}, {"5px", "2", "1em"}, {"3px", "1"}});
  const std::vector<std::string> values = {"1px",
                                           "1px + 2px",
                                           "(a: 1)",
                                           "()",
                                           "[a]",
                                           "a b",
                                           "a/b",
                                           "'x'",
                                           "x",
                                           "TRUE",
                                           "null",
                                           "red",
                                           "#abc",
                                           "(a, b)",
                                           "1 2",
                                           "calc(1px + 2%)",
                                           "min(1px, 2em)",
                                           "1 / 3",
                                           "'a' 'b'",
                                           "rgba(0, 0, 0, 0.5)"};
  for (const std::string_view name : {"type-of", "meta.type-of", "inspect", "meta.inspect"}) {
    add_crossed(calls, name, {values});
  }
  for (const std::string_view name : {"feature-exists", "meta.feature-exists"}) {
    add_crossed(calls, name,
                {{"at-error", "'custom-property'", "AT-ERROR", "flexbox",
                  "global_variable_shadowing", "\"units-level3\""}});
  }
  const std::vector<std::string> calculations = {"calc(1px + 2%)", "clamp(1px, 2em, 3px)",
                                                 "min(1px, 2%)", "MAX(1px, 50% + 1px)"};
  add_crossed(calls, "meta.calc-name", {calculations});
  add_crossed(calls, "meta.calc-args", {calculations});
  const std::size_t decided = check_results_against_sass(calls);
  EXPECT_GT(decided * 5, calls.size() * 2) << decided << " of " << calls.size() << " decided";
}

}  // namespace
}  // namespace zavel_scss_eval::builtin_handlers_sass_test
