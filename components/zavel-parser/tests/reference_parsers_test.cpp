// A differential test against the reference parsers from npm (postcss,
// postcss-scss, postcss-less): over the real-world corpus, each file must hold
// as many style rules, nested ones included, and as many declarations in our
// tree as in theirs, starting at the same places, unless the file is listed with the reason why the
// two readings differ. The indented Sass files have no reference parser and are left out.
// `reference_counts.mjs` beside this file does the counting on their side;
// `scripts/regenerate-lists` rewrites the list with the current differences.
#include "base/src/result.hpp"
#include "base/tests/node_script.hpp"
#include "zavel-parser/tests/real_world_corpus.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

using namespace zavel_parser::testing;
using base::testing::run_node_script;
using zavel_parser::parse::ParseResult;
using zavel_parser::public_product::NodeVisit;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;
namespace fs = std::filesystem;

/// Where the style rules and the declarations of one file start: byte
/// offsets into the file, in document order.
struct StyleNodeStarts {
  std::vector<uint32_t> rules;
  std::vector<uint32_t> declarations;
};

/// Whether both readings find the same rules and declarations: the same
/// number of each, starting at the same offsets, so that a rule one side
/// misses cannot hide behind one that only the other side sees.
bool same_starts(StyleNodeStarts left, StyleNodeStarts right) {
  for (StyleNodeStarts* starts : {&left, &right}) {
    std::ranges::sort(starts->rules);
    std::ranges::sort(starts->declarations);
  }
  return left.rules == right.rules && left.declarations == right.declarations;
}

/// "RULES/DECLARATIONS", the form counts take in messages and in the list.
std::string counts_text(const StyleNodeStarts& starts) {
  return std::to_string(starts.rules.size()) + "/" + std::to_string(starts.declarations.size());
}

// A child node of `node` of kind `kind`, if any.
const green_tree::GreenNode* child_node(const green_tree::GreenNode& node, SyntaxKind kind) {
  for (const green_tree::GreenChild& child : node.children()) {
    const green_tree::GreenNode* inner = child.as_node();
    if (inner != nullptr && zavel_syntax::from_raw(inner->kind()) == kind) return inner;
  }
  return nullptr;
}

// Whether a nested property has a value of its own (`font: 12px { … }`)
// rather than only a block (`font: { … }`).
bool has_own_value(const green_tree::GreenNode& property) {
  const green_tree::GreenNode* value = child_node(property, SyntaxKind::Value);
  if (value == nullptr) return false;
  return std::ranges::any_of(value->children(), [](const green_tree::GreenChild& child) {
    return child.as_node() != nullptr ||
           !zavel_syntax::is_trivia(zavel_syntax::from_raw(child.kind()));
  });
}

/// What the reference parsers count, mapped onto our node kinds. The two
/// models share rules and declarations but part ways on the dialects' own
/// statements, which the reference parsers read as whichever of their few
/// node types the statement looks like:
///
/// A style rule is a `Rule` (placeholder rules `%p {}` included); a
/// `KeyframeBlock` (`from {}`, `50% {}`); a Less `LessMixinDeclaration`
/// (`.m() {}`, guarded or not), whose head they read as a selector; the
/// `:export {}` and `:import("x") {}` blocks of CSS Modules, but not the
/// `@value` statements that share their kinds; and an SCSS
/// `ScssNestedProperty` with only a block (`font: { family: x }`), which
/// they read as a rule with the selector `font:`.
///
/// A declaration is a `Declaration` or `CustomPropertyDeclaration`; a
/// `CssModuleComposesDeclaration`; an `ScssVariableDeclaration` (`$v: x`),
/// which they read as a declaration of the property `$v`; an
/// `ScssNestedProperty` with a value (`font: 12px { family: x }`), a
/// declaration with declarations inside; and a `LessExtendStatement`
/// (`&:extend(.x);`), a declaration of the property `&`.
///
/// Not counted: at-rules of every kind, SCSS includes and extends, Less mixin
/// calls (`.m();`) and detached ruleset calls, which they read as at-rules;
/// Less variables, detached rulesets among them (`@r: { … }`), which they
/// read as at-rules, though what a detached ruleset holds counts. Nodes
/// inside recovery nodes count as anywhere else.
StyleNodeStarts count_style_nodes(const ParseResult& result) {
  zavel_parser::public_product::SubtreeWalker walker(result.token_texts());
  struct Counter {
    StyleNodeStarts starts;
    bool enter(const NodeVisit& node) {
      switch (node.kind) {
      case SyntaxKind::Rule:
      case SyntaxKind::KeyframeBlock:
      case SyntaxKind::LessMixinDeclaration:
        starts.rules.push_back(node.start);
        break;
      case SyntaxKind::CssModuleExportBlock:
      case SyntaxKind::CssModuleImportBlock:
        if (child_node(*node.green, SyntaxKind::SelectorList) != nullptr) {
          starts.rules.push_back(node.start);
        }
        break;
      case SyntaxKind::ScssNestedProperty:
        (has_own_value(*node.green) ? starts.declarations : starts.rules).push_back(node.start);
        break;
      case SyntaxKind::Declaration:
      case SyntaxKind::CustomPropertyDeclaration:
      case SyntaxKind::CssModuleComposesDeclaration:
      case SyntaxKind::ScssVariableDeclaration:
      case SyntaxKind::LessExtendStatement:
        starts.declarations.push_back(node.start);
        break;
      default:
        break;
      }
      return true;
    }
    void leave(const NodeVisit&) {}
  } counter;
  walker.walk_nodes(zavel_parser::public_product::root_node_visit(result), counter);
  return std::move(counter.starts);
}

StyleNodeStarts count_style_nodes(std::string_view source, StyleDialect dialect) {
  return count_style_nodes(zavel_parser::parse::parse(source, dialect));
}

// ---------------------------------------------------------------------------
// The reference side

/// The reference parser's reading of one file: where its rules and
/// declarations start, or why it rejected the file.
struct ReferenceReading {
  StyleNodeStarts starts;
  std::optional<std::string> error;
};

std::string_view reference_dialect_name(StyleDialect dialect) {
  switch (dialect) {
  case StyleDialect::Css:
    return "css";
  case StyleDialect::Scss:
    return "scss";
  case StyleDialect::Less:
    return "less";
  case StyleDialect::Sass:
    break;
  }
  return {};
}

/// Runs `reference_counts.mjs` with `node` from `PATH` over `files`, which
/// must have a reference parser each; returns its reading of each file by
/// path, or a message saying why it could not run.
base::Result<std::map<std::string, ReferenceReading>>
read_with_reference_parsers(const std::vector<CorpusFile>& files) {
  std::vector<std::string> list;
  for (const CorpusFile& file : files) {
    list.push_back(std::string(reference_dialect_name(file.dialect)) + ' ' + file.path);
  }
  const auto output = run_node_script("components/zavel-parser/tests/reference_counts.mjs", list);
  if (!output) return tl::make_unexpected(output.error());

  std::map<std::string, ReferenceReading> readings;
  for (const std::string& text : *output) {
    const nlohmann::json line = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (line.is_discarded() || !line.contains("path")) {
      return tl::make_unexpected("unreadable line: " + line.dump());
    }
    ReferenceReading& reading = readings[line["path"].get<std::string>()];
    if (line.contains("error")) {
      reading.error = line["error"].get<std::string>();
    } else {
      reading.starts.rules = line["rules"].get<std::vector<uint32_t>>();
      reading.starts.declarations = line["declarations"].get<std::vector<uint32_t>>();
    }
  }
  return readings;
}

// ---------------------------------------------------------------------------
// The list of known differences

/// One line of the list: a corpus file whose counts differ for a reason that
/// is no fault of ours, with the counts of both sides when it was listed.
struct ListedDifference {
  std::string ours;       // "RULES/DECLARATIONS"
  std::string reference;  // "RULES/DECLARATIONS", or "rejected"
  std::string reason;
};

constexpr std::string_view DIFFERENCES_LIST = "reference_differences.txt";

fs::path differences_list_path() { return test_list_path(DIFFERENCES_LIST); }

/// The committed list by path: "PATH  OURS  REFERENCE  REASON" lines, fields
/// apart by two spaces; "#" starts a comment line.
std::map<std::string, ListedDifference> listed_differences() {
  std::ifstream in(differences_list_path());
  std::map<std::string, ListedDifference> listed;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.starts_with('#')) continue;
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (fields.size() < 3) {
      const std::size_t gap = line.find("  ", start);
      if (gap == std::string::npos) break;
      fields.push_back(line.substr(start, gap - start));
      start = gap + 2;
    }
    fields.push_back(line.substr(start));
    fields.resize(4);
    listed[fields[0]] = {fields[1], fields[2], fields[3]};
  }
  return listed;
}

// The first few places where one side has a rule or a declaration that the
// other lacks, as "LINE:COLUMN a rule only we see | source line".
std::vector<std::string> first_differences(std::string_view source, const StyleNodeStarts& ours,
                                           const StyleNodeStarts& reference) {
  struct Place {
    uint32_t offset;
    std::string what;
  };
  std::vector<Place> places;
  auto add_unmatched = [&](std::vector<uint32_t> left, std::vector<uint32_t> right,
                           std::string_view what) {
    std::ranges::sort(left);
    std::ranges::sort(right);
    std::vector<uint32_t> only;
    std::ranges::set_difference(left, right, std::back_inserter(only));
    for (uint32_t offset : only) places.push_back({offset, std::string(what)});
  };
  add_unmatched(ours.rules, reference.rules, "a rule only we see");
  add_unmatched(reference.rules, ours.rules, "a rule only the reference sees");
  add_unmatched(ours.declarations, reference.declarations, "a declaration only we see");
  add_unmatched(reference.declarations, ours.declarations, "a declaration only the reference sees");
  std::ranges::stable_sort(places, {}, &Place::offset);
  if (places.size() > 3) places.resize(3);

  std::vector<std::string> lines;
  for (const Place& place : places) {
    const std::size_t line_start = source.rfind('\n', place.offset == 0 ? 0 : place.offset - 1);
    const std::size_t from = line_start == std::string_view::npos ? 0 : line_start + 1;
    const std::string_view text =
        source.substr(from, std::min<std::size_t>(source.find('\n', from) - from, 120));
    lines.push_back(corpus_position(source, place.offset) + " " + place.what + " | " +
                    std::string(text));
  }
  return lines;
}

// ---------------------------------------------------------------------------
// Tests

TEST(ReferenceParsers, CountsMapTheirNodeTypesOntoOurKinds) {
  // Each count is what the reference parser of the dialect reports.
  struct Case {
    StyleDialect dialect;
    std::string_view source;
    std::size_t rules;
    std::size_t declarations;
  };
  const Case cases[] = {
      {StyleDialect::Css, "a{b:c; --d: {e:f}} @media x{g{h:i}}", 2, 3},
      {StyleDialect::Css, "@keyframes k{from{a:b} 50%{c:d}}", 2, 2},
      {StyleDialect::Css, "@page{margin:0; @top-left{content:'x'}}", 0, 2},
      {StyleDialect::Css, "a{b:c; d{e:f} &:hover{g:h}}", 3, 3},
      {StyleDialect::Css, ":export{x:y} :import('a'){b:c} @value v: 1; a{composes: b from 'c'}", 3,
       3},
      {StyleDialect::Scss, "$v: 1; a{ $w: 2 !default; @include m { b: c } @extend %p; }", 1, 3},
      {StyleDialect::Scss, "%p{a:b} a{ #{$x}: y; &-x{c:d} }", 3, 3},
      {StyleDialect::Scss, "a{ font: { family: x; size: y } }", 2, 2},
      {StyleDialect::Scss, "a{ font: 12px { family: x } }", 1, 2},
      {StyleDialect::Scss, "@mixin m($a){a:b} @if $a {b:c} @else {d:e} @function f(){@return 1}", 0,
       3},
      {StyleDialect::Less, "@v: x; @r: { a: b; c{d:e} } .m() {c:d} .n(@a) when (@a > 1) {e:f}", 3,
       4},
      {StyleDialect::Less, "a { .m(); #ns > .m(); @r(); @p: z; @{p}-x: y; &:extend(.x); }", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const StyleNodeStarts starts = count_style_nodes(c.source, c.dialect);
    EXPECT_EQ(starts.rules.size(), c.rules);
    EXPECT_EQ(starts.declarations.size(), c.declarations);
  }
}

TEST(ReferenceParsers, CorpusCountsAgreeWithTheReferenceParsers) {
  std::vector<CorpusFile> files = real_world_corpus_files();
  ASSERT_FALSE(files.empty()) << "no corpus under " << corpus_root()
                              << "; scripts/setup installs it";
  std::erase_if(files, [](const CorpusFile& f) { return f.dialect == StyleDialect::Sass; });
  // A file byte for byte the same as one before it (antd and vant ship their sources twice,
  // highlight.js its themes under two names) gets the same reading from both sides again, so
  // only the first is compared: the reference parsers are the slow half of this test.
  std::unordered_set<std::string> sources;
  std::erase_if(files,
                [&](const CorpusFile& f) { return !sources.insert(read_corpus_source(f)).second; });

  const auto readings = read_with_reference_parsers(files);
  ASSERT_TRUE(readings) << readings.error();
  const std::map<std::string, ReferenceReading>& reference = *readings;
  const std::map<std::string, ListedDifference> listed = listed_differences();

  std::vector<std::string> failures;
  std::string current_list;  // every difference of this run, in the form of the list
  for (const CorpusFile& file : files) {
    const auto found = reference.find(file.path);
    if (found == reference.end()) {
      failures.push_back(file.path + ": the reference parser gave no reading");
      continue;
    }
    const std::string source = read_corpus_source(file);
    const StyleNodeStarts ours = count_style_nodes(source, file.dialect);
    const ReferenceReading& theirs = found->second;
    const std::string ours_text = counts_text(ours);
    const std::string theirs_text = theirs.error ? "rejected" : counts_text(theirs.starts);
    const auto entry = listed.find(file.path);
    if (!theirs.error && same_starts(ours, theirs.starts)) {
      if (entry != listed.end()) {
        failures.push_back(file.path + ": listed, but both sides now find the same " + ours_text +
                           " (rules/declarations); take it off the list");
      }
      continue;
    }

    std::string difference = "ours " + ours_text + ", reference " + theirs_text;
    if (theirs.error) {
      difference += " (" + *theirs.error + ")";
    } else {
      for (const std::string& place : first_differences(source, ours, theirs.starts)) {
        difference += "\n      " + place;
      }
    }
    current_list += file.path + "  " + ours_text + "  " + theirs_text + "  " +
                    (entry != listed.end() ? entry->second.reason : "?") + "\n";
    if (entry == listed.end()) {
      failures.push_back(file.path + ": " + difference);
    } else if (entry->second.ours != ours_text || entry->second.reference != theirs_text) {
      failures.push_back(file.path + ": listed as ours " + entry->second.ours + ", reference " +
                         entry->second.reference + ", now " + difference);
    }
  }
  for (const auto& [path, difference] : listed) {
    if (!reference.contains(path)) failures.push_back(path + ": listed, but not in the corpus");
  }

  write_current_list(DIFFERENCES_LIST, current_list);
  std::string report;
  for (const std::string& failure : failures) report += "\n  " + failure;
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << files.size()
                                << " files differ from the list of " << differences_list_path()
                                << " (counts as rules/declarations):" << report;
}

}  // namespace
