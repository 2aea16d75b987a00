// The browser query resolver: its grammar and errors on tables of queries
// whose answers the pinned browser data fixes, and a comparison with the
// reference resolver from npm over the same data (browserslist_oracle.mjs).
#include "browser_targets/src/resolve.hpp"

#include "base/tests/node_script.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace browser_targets {
namespace resolve_test {
namespace {

// A resolved query as one text: "chrome 100, chrome 99", or "error: ...".
std::string show(std::string_view query) {
  const auto targets = resolve_browser_targets(query);
  if (!targets) return "error: " + targets.error();
  std::string text;
  for (const BrowserTarget& target : *targets) {
    if (!text.empty()) text += ", ";
    text += target.browser + " " + target.version;
  }
  return text;
}

struct Case {
  std::string_view query;
  std::string_view expected;
};

TEST(Resolve, NamesTheVersionsOfTheGrammar) {
  const Case cases[] = {
      // Versions, their aliases and the browsers' alias names.
      {"chrome 100", "chrome 100"},
      {"Chrome 100", "chrome 100"},
      {"chrome 4.0", "chrome 4"},
      {"ios_saf 27", "ios_saf 27.0"},
      {"ios 15.2", "ios_saf 15.2-15.3"},
      {"fx 100", "firefox 100"},
      {"explorer 11", "ie 11"},
      {"safari tp", "safari TP"},
      {"and_chr 100", "and_chr 159"},
      {"op_mini 5", "op_mini all"},
      {"kaios 3", "kaios 3.0-3.1"},
      // Ranges and rays cover released versions only.
      {"ios 15.2-15.4", "ios_saf 15.4, ios_saf 15.2-15.3"},
      {"ie 5.5-11", "ie 11, ie 10, ie 9, ie 8, ie 7, ie 6, ie 5.5"},
      {"chrome >= 157", "chrome 159, chrome 158, chrome 157"},
      {"CHROME>158", "chrome 159"},
      {"chrome >= 161", ""},
      {"and_chr < 100", ""},
      {"android 37-40", ""},
      // The last versions of each browser, where Android and Opera Mobile
      // count their whole old line as one step back.
      {"last 2 chrome versions", "chrome 159, chrome 158"},
      {"last 2 android versions", "android 159"},
      {"last 200 op_mob versions",
       "op_mob 80, op_mob 12.1, op_mob 12, op_mob 11.5, op_mob 11.1, op_mob 11, op_mob 10"},
      {"last 100 ie major versions", "ie 11, ie 10, ie 9, ie 8, ie 7, ie 6, ie 5.5"},
      {"last 1 safari major versions", "safari 27.3, safari 27.2, safari 27.1, safari 27"},
      {"unreleased chrome versions", "chrome 162, chrome 161, chrome 160"},
      {"unreleased electron versions", ""},
      // Node.js and Electron.
      {"node 18", "node 18.20.0"},
      {"node 18.2", "node 18.2.0"},
      {"electron 1.2-1.4", "chrome 53, chrome 52, chrome 51"},
      {"electron 1.2.3", "chrome 51"},
      {"last 2 electron versions", "chrome 160, chrome 156"},
      // Named sets.
      {"firefox esr", "firefox 153"},
      {"xx op_mini all yy", "op_mini all"},
      {"phantomjs 2.1", "safari 6"},
      {"dead",
       "baidu 13.52, bb 10, bb 7, ie 11, ie 10, ie 9, ie 8, ie 7, ie 6, ie 5.5, ie_mob 11, ie_mob "
       "10, op_mob 12.1, op_mob 12, op_mob 11.5, op_mob 11.1, op_mob 11, op_mob 10, samsung 4"},
      {"cover 0.5% in US", "and_chr 159"},
      // Combinations, left to right; duplicates go.
      {"", ""},
      {"chrome 100 or chrome 101, chrome 100", "chrome 101, chrome 100"},
      {"chrome 100 , chrome 101 ", "chrome 101, chrome 100"},
      {"chrome 100 and not dead", "chrome 100"},
      {"chrome 100 AND chrome 101", ""},
      {"ie 11 or ie 10, not dead", ""},
      {"ie 11, ie 10, not  ie 10", "ie 11"},
      {"chrome 100 and chrome 101 or chrome 102", "chrome 102"},
      // A version with no number, ties with some versions and not others;
      // the order is the reference sort's on the order the clauses give.
      {"safari tp, safari >= 26",
       "safari 27.3, safari 27.2, safari 27.1, safari 27, safari 26.6, safari 26.5, safari 26.4, "
       "safari 26.3, safari 26.2, safari 26.1, safari TP, safari 26.0"},
      {"safari >= 26, safari tp",
       "safari 27.3, safari 27.2, safari 27.1, safari 27, safari 26.6, safari 26.5, safari 26.4, "
       "safari 26.3, safari 26.2, safari 26.1, safari 26.0, safari TP"},
  };
  for (const Case& c : cases) EXPECT_EQ(show(c.query), c.expected) << c.query;
}

TEST(Resolve, RejectsWhatItCannotResolve) {
  const Case cases[] = {
      {"foo 3", "error: Unknown browser foo"},
      {"last 2 foo versions", "error: Unknown browser foo"},
      {"chrome 1000", "error: Unknown version 1000 of chrome"},
      {"Chrome 1000", "error: Unknown version 1000 of Chrome"},
      {"chrome tp", "error: Unknown version TP of chrome"},
      {"android 100", "error: Unknown version 100 of android"},
      {"node 27", "error: Unknown version 27 of Node.js"},
      {"electron 20", "error: Unknown version 20 of electron"},
      {"electron 1.2-99", "error: Unknown version 99 of electron"},
      {"> 1% in xx", "error: Unknown region name `XX`."},
      {"not dead", "error: Write any browsers query (for instance, `defaults`) before `not dead`"},
      {"chrome 100, not foo", "error: Unknown browser query `not foo`"},
      {"chrome 100,,chrome 101", "error: Unknown browser query ``"},
      {"NOT dead", "error: Unknown browser query `NOT dead`"},
      {"chrome", "error: Unknown browser query `chrome`"},
      {"> 1%%", "error: Unknown browser query `> 1%%`"},
      {"last -2 versions", "error: Unknown browser query `last -2 versions`"},
  };
  for (const Case& c : cases) EXPECT_EQ(show(c.query), c.expected) << c.query;
  // Queries that need configuration files or feature data are left out.
  for (const std::string_view query :
       {"extends browserslist-config-foo", "supports es6-module", "fully supports css-grid",
        "baseline widely available", "> 1% in my stats", "cover 50% in my stats"}) {
    EXPECT_FALSE(resolve_browser_targets(query)) << query;
  }
}

TEST(Resolve, CurrentNodeAsksTheNodeOnPath) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH";
  const auto targets = resolve_browser_targets("current node");
  ASSERT_TRUE(targets) << targets.error();
  ASSERT_EQ(targets->size(), 1u);
  EXPECT_EQ((*targets)[0].browser, "node");
  EXPECT_NE((*targets)[0].version.find('.'), std::string::npos) << (*targets)[0].version;

  const std::string path = std::getenv("PATH");
  setenv("PATH", "/nonexistent", 1);
  const auto without_node = resolve_browser_targets("current node");
  setenv("PATH", path.c_str(), 1);
  EXPECT_FALSE(without_node);
}

// A query as a JSON string, the oracle's list format.
std::string json_string(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      constexpr char HEX[] = "0123456789abcdef";
      json += "\\u00";
      json += HEX[(c >> 4) & 0xf];
      json += HEX[c & 0xf];
    } else {
      json += c;
    }
  }
  return json + "\"";
}

// Our answer in the oracle's line format, an error without its message.
std::string oracle_line(std::string_view query) {
  const auto targets = resolve_browser_targets(query);
  if (!targets) return "error";
  std::string line = "targets";
  for (const BrowserTarget& target : *targets) line += "\t" + target.browser + " " + target.version;
  return line;
}

TEST(Resolve, AgreesWithTheReferenceResolver) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "the reference resolver needs Node.js";
  const std::vector<std::string> queries = {
      // Versions, ranges and rays.
      "chrome 100", "ios_saf 15.2-15.4", "safari 27.0", "safari TP", "firefox 3.7", "ie 5",
      "chrome 100-300", "android >= 4", "op_mob >= 12", "op_mini >= 5", "and_chr 100-120",
      "kaios 3", "baidu 1", "node >= 24", "node < 0.6", "node 18-99", "electron >= 44",
      "electron 99-100",
      // Last versions.
      "last 2 versions", "last 1 versions", "last 30 versions", "last 0 versions",
      "last 2 major versions", "last 5 major versions", "Last 2 Versions", "last 3 ios versions",
      "last 2 node versions", "last 2 node major versions", "last 2 electron major versions",
      "unreleased versions", "unreleased foo versions",
      // Usage shares and coverage.
      "> 0.5%", ">= 1%", "< 1%", "<= 0%", "> .5%", "> 5% in US", "> 1% IN us", "> 1% in alt-as",
      "> 1% in alt-xx", "cover 50%", "cover 0%", "cover 101%", "cover 99.5% in DE",
      // Release dates and the Node.js schedule, both read against today.
      "last 2 years", "last 0.5 years", "since 2026", "since 2026-06-15", "since 1999-13",
      "since 0", "maintained node versions",
      // Named sets and combinations.
      "defaults", "browserslist config", "dead", "FIREFOX ESR", "operamini all",
      "> 0.5%, last 2 versions, not dead", "defaults, not ie 11", "last 1 versions and > 1%",
      "> 1%, not chrome > 100", "ie 11 or dead", "last 2 versions, not op_mini all",
      "< 1%, safari tp", "safari tp, < 1%", "unreleased versions, safari >= 18",
      "safari 27, safari 27.0, safari tp", "last 2 major versions and > 1%",
      // Unknown browsers and malformed text.
      "foo 3", "foo > 2", "chrome", ",", ", chrome 100", "chrome 100,", "and", "not", "not  dead",
      "chrome  100", "chrome\t100", "chrome 100\nchrome 101", "chrome 100,\nchrome 101", "chrome 100, chrome 101\n", "last versions", "> 1", "cover",
      "chrome >= ", "since 2020-", "node 18.", "electron", "chrome 100 or", "or chrome 100",
      "chrome 100 and and chrome 100", "phantomjs 1x9", "not not dead"};
  std::vector<std::string> list;
  for (const std::string& query : queries) list.push_back(json_string(query));
  const auto answers = base::testing::run_node_script(
      "platform/browser_targets/tests/browserslist_oracle.mjs", list);
  ASSERT_TRUE(answers) << answers.error();
  ASSERT_EQ(answers->size(), queries.size());
  for (std::size_t i = 0; i < queries.size(); ++i) {
    std::string expected = (*answers)[i];
    if (expected.starts_with("error")) expected = "error";
    EXPECT_EQ(oracle_line(queries[i]), expected) << queries[i];
  }
}

}  // namespace
}  // namespace resolve_test
}  // namespace browser_targets
