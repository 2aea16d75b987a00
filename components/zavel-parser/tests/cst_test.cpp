#include "zavel-parser/src/cst.hpp"

#include "green_tree/src/builder.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/tree_kinds.hpp"
#include "zavel-parser/tests/real_world_corpus.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace {

using green_tree::SyntaxNode;
using zavel_parser::cst::AtRuleCstNode;
using zavel_parser::cst::DeclarationCstNode;
using zavel_parser::cst::FunctionCallCstNode;
using zavel_parser::cst::ParsedCst;
using zavel_parser::cst::RuleCstNode;
using zavel_parser::cst::SelectorCstNode;
using zavel_parser::cst::UrlValueCstNode;
using zavel_parser::cst::ValueCstNode;
using zavel_parser::cst::VariableDeclarationCstNode;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;

// Every kind, found by asking for every raw number up to the last block.
std::vector<SyntaxKind> all_kinds() {
  std::vector<SyntaxKind> kinds;
  for (uint32_t raw = 0; raw <= zavel_syntax::into_raw(SyntaxKind::Tombstone); ++raw) {
    if (std::optional<SyntaxKind> kind = zavel_syntax::from_raw_kind(raw)) kinds.push_back(*kind);
  }
  return kinds;
}

std::shared_ptr<const green_tree::SyntaxTree> finish_tree(green_tree::GreenNodeBuilder&& builder) {
  green_tree::GreenNodeBuilder::Finished finished = std::move(builder).finish();
  green_tree::NodeCache::Parts parts = std::move(finished.cache).release();
  return green_tree::SyntaxTree::new_root(
      std::shared_ptr<const green_tree::GreenNode>(std::move(parts.arena), finished.root),
      std::move(parts.interner), zavel_parser::tree_kinds::fixed_texts());
}

// A red tree written as the tree dumps of the parser tests write one:
// Kind(children) for a node and "text" for a token. Tokens get kind `Ident`;
// no view looks at tokens. Lets a test show exactly the shape it walks,
// whatever shapes the parser happens to build.
std::shared_ptr<const green_tree::SyntaxTree> build_tree(std::string_view notation) {
  static const std::map<std::string_view, SyntaxKind> KIND_BY_NAME = [] {
    std::map<std::string_view, SyntaxKind> by_name;
    for (SyntaxKind kind : all_kinds()) by_name.emplace(zavel_syntax::kind_name(kind), kind);
    return by_name;
  }();
  green_tree::GreenNodeBuilder builder;
  std::size_t at = 0;
  while (at < notation.size()) {
    const char c = notation[at];
    if (c == ' ' || c == '\n') {
      ++at;
    } else if (c == ')') {
      builder.finish_node();
      ++at;
    } else if (c == '"') {
      const std::size_t close = notation.find('"', at + 1);
      const std::string_view text = notation.substr(at + 1, close - at - 1);
      builder.token(zavel_syntax::into_raw(SyntaxKind::Ident),
                    builder.interner().get_or_intern(text), static_cast<uint32_t>(text.size()));
      at = close + 1;
    } else {
      const std::size_t open = notation.find('(', at);
      builder.start_node(zavel_syntax::into_raw(KIND_BY_NAME.at(notation.substr(at, open - at))));
      at = open + 1;
    }
  }
  return finish_tree(std::move(builder));
}

template <class Node> std::vector<std::string> texts(const std::vector<Node>& nodes) {
  std::vector<std::string> out;
  for (const Node& node : nodes) out.push_back(node.syntax().text());
  return out;
}

// Node texts without the white space at their ends, which the parser may
// place inside or outside a node.
template <class Node> std::vector<std::string> trimmed_texts(const std::vector<Node>& nodes) {
  std::vector<std::string> out = texts(nodes);
  for (std::string& text : out) {
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
  }
  return out;
}

template <class Node> std::vector<SyntaxKind> kinds(const std::vector<Node>& nodes) {
  std::vector<SyntaxKind> out;
  for (const Node& node : nodes) out.push_back(zavel_syntax::from_raw(node.syntax().kind()));
  return out;
}

TEST(Cst, CastAcceptsExactlyTheKindsOfItsFamily) {
  // One empty node of every kind below the root, plus one raw number that
  // is no kind and so reads as `Unknown`.
  constexpr uint32_t NO_KIND = 3000;
  ASSERT_FALSE(zavel_syntax::from_raw_kind(NO_KIND));
  green_tree::GreenNodeBuilder builder;
  builder.start_node(zavel_syntax::into_raw(SyntaxKind::Root));
  for (SyntaxKind kind : all_kinds()) {
    builder.start_node(zavel_syntax::into_raw(kind));
    builder.finish_node();
  }
  builder.start_node(NO_KIND);
  builder.finish_node();
  builder.finish_node();
  const auto tree = finish_tree(std::move(builder));

  // Told apart by name: the named at-rules, with the SCSS mixin and function
  // declarations, but no style rule, no `@extend`, no indented-syntax rule
  // and no recovery node.
  std::vector<SyntaxKind> expected_at_rules;
  for (SyntaxKind kind : all_kinds()) {
    const std::string_view name = zavel_syntax::kind_name(kind);
    const bool is_named_rule = name.ends_with("Rule") && name != "Rule" &&
                               name != "QualifiedRule" && !name.starts_with("Bogus") &&
                               !name.ends_with("ExtendRule") && name != "SassIndentedRule";
    if (is_named_rule || kind == SyntaxKind::ScssMixinDeclaration ||
        kind == SyntaxKind::ScssFunctionDeclaration) {
      expected_at_rules.push_back(kind);
    }
  }
  EXPECT_EQ(expected_at_rules.size(), 45u);

  std::vector<SyntaxKind> accepted[8];
  for (const SyntaxNode& node : tree->root().children()) {
    const SyntaxKind kind = zavel_syntax::from_raw(node.kind());
    if (DeclarationCstNode::cast(node)) accepted[0].push_back(kind);
    if (RuleCstNode::cast(node)) accepted[1].push_back(kind);
    if (ValueCstNode::cast(node)) accepted[2].push_back(kind);
    if (SelectorCstNode::cast(node)) accepted[3].push_back(kind);
    if (UrlValueCstNode::cast(node)) accepted[4].push_back(kind);
    if (std::optional<AtRuleCstNode> at_rule = AtRuleCstNode::cast(node)) {
      EXPECT_EQ(at_rule->syntax(), node);
      accepted[5].push_back(kind);
    }
    if (FunctionCallCstNode::cast(node)) accepted[6].push_back(kind);
    if (VariableDeclarationCstNode::cast(node)) accepted[7].push_back(kind);
  }
  EXPECT_EQ(accepted[0], std::vector{SyntaxKind::Declaration});
  EXPECT_EQ(accepted[1], std::vector{SyntaxKind::Rule});
  EXPECT_EQ(accepted[2], std::vector{SyntaxKind::Value});
  EXPECT_EQ(accepted[3], std::vector{SyntaxKind::Selector});
  EXPECT_EQ(accepted[4], std::vector{SyntaxKind::UrlValue});
  EXPECT_EQ(accepted[5], expected_at_rules);
  EXPECT_EQ(accepted[6], std::vector{SyntaxKind::FunctionCall});
  EXPECT_EQ(accepted[7], (std::vector{SyntaxKind::ScssVariableDeclaration,
                                      SyntaxKind::LessVariableDeclaration}));
}

TEST(Cst, ViewsListTheirFamilyInPreOrder) {
  const ParsedCst cst(build_tree(R"t(
    Rule(Selector("a") "{"
      Declaration("b" ":" Value("url(" UrlValue("x") ")" Value("y")))
      Rule(Selector("c") "{" Declaration("d" Value("e")) "}")
    "}"
    AtRule(MediaRule("@m" "{" ScssIncludeRule("@i") "}"))
    KeyframesRule("@k" KeyframeBlock("f" "{" AtRule("@n") "}"))
    BogusAtRule("@") ScssExtendRule("@x") LessMixinDeclaration(".l"))
  )t"));

  // The root is a rule itself, and the nested rule comes after it.
  EXPECT_EQ(texts(cst.rules()), (std::vector<std::string>{
                                    R"t(a{b:url(x)yc{de}}@m{@i}@kf{@n}@@x.l)t",
                                    "c{de}",
                                }));
  EXPECT_EQ(texts(cst.selectors()), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(texts(cst.declarations()), (std::vector<std::string>{"b:url(x)y", "de"}));
  EXPECT_EQ(texts(cst.values()), (std::vector<std::string>{"url(x)y", "y", "e"}));
  EXPECT_EQ(texts(cst.url_values()), (std::vector<std::string>{"x"}));
  // A keyframe block is no at-rule, but an at-rule inside one is found.
  EXPECT_EQ(kinds(cst.at_rules()),
            (std::vector{SyntaxKind::AtRule, SyntaxKind::MediaRule, SyntaxKind::ScssIncludeRule,
                         SyntaxKind::KeyframesRule, SyntaxKind::AtRule}));
}

TEST(Cst, ViewsOfATreeWithoutMatchesAreEmpty) {
  const ParsedCst cst(build_tree(R"t(Root(Stylesheet(BogusRule("a" "{"))))t"));
  EXPECT_TRUE(cst.rules().empty());
  EXPECT_TRUE(cst.at_rules().empty());
  EXPECT_TRUE(cst.declarations().empty());
}

TEST(Cst, WalksTreesDeeperThanTheCallStack) {
  constexpr std::size_t DEPTH = 200'000;
  green_tree::GreenNodeBuilder builder;
  for (std::size_t i = 0; i < DEPTH; ++i)
    builder.start_node(zavel_syntax::into_raw(SyntaxKind::Rule));
  builder.token(zavel_syntax::into_raw(SyntaxKind::Semicolon), 0, 1);
  for (std::size_t i = 0; i < DEPTH; ++i) builder.finish_node();
  const ParsedCst cst(finish_tree(std::move(builder)));

  const std::vector<RuleCstNode> rules = cst.rules();
  ASSERT_EQ(rules.size(), DEPTH);
  EXPECT_EQ(rules.front().syntax(), cst.tree()->root());
  EXPECT_EQ(rules[1].syntax().parent(), rules[0].syntax());
  EXPECT_TRUE(rules.back().syntax().children().empty());
}

TEST(Cst, ParsedSourcesGiveTheirNodesInDocumentOrder) {
  struct Case {
    std::string_view source;
    std::vector<std::string> rules;
    std::vector<std::string> declarations;
  };
  const Case cases[] = {
      {"a { color: red; b { top: 0 } }",
       {"a { color: red; b { top: 0 } }", "b { top: 0 }"},
       {"color: red;", "top: 0"}},
      {"@media print { a { color: red } }", {"a { color: red }"}, {"color: red"}},
      {"@keyframes k { from { top: 0 } to { top: 1px } }", {}, {"top: 0", "top: 1px"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const ParsedCst cst =
        zavel_parser::parse::parse(c.source, zavel_syntax::StyleDialect::Css).cst();
    EXPECT_EQ(trimmed_texts(cst.rules()), c.rules);
    EXPECT_EQ(trimmed_texts(cst.declarations()), c.declarations);
  }
}

TEST(Cst, AtRulesOfParsedSourcesAreWholeStatements) {
  // Whether the parser wraps a named at-rule in a generic one is its own
  // business; every at-rule found must span the whole statement, so no
  // keyframe block is among them.
  struct Case {
    std::string_view source;
    SyntaxKind named_kind;
  };
  const Case cases[] = {
      {"@media print { a { color: red } }", SyntaxKind::MediaRule},
      {"@keyframes k { from { top: 0 } to { top: 1px } }", SyntaxKind::KeyframesRule},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const ParsedCst cst =
        zavel_parser::parse::parse(c.source, zavel_syntax::StyleDialect::Css).cst();
    const std::vector<AtRuleCstNode> at_rules = cst.at_rules();
    ASSERT_FALSE(at_rules.empty());
    for (const AtRuleCstNode& at_rule : at_rules) EXPECT_EQ(at_rule.syntax().text(), c.source);
    const std::vector<SyntaxKind> at_rule_kinds = kinds(at_rules);
    EXPECT_NE(std::ranges::find(at_rule_kinds, c.named_kind), at_rule_kinds.end());
  }
}

TEST(Cst, ViewSharesAndKeepsTheParsedTree) {
  std::optional<ParsedCst> cst;
  {
    const zavel_parser::parse::ParseResult result =
        zavel_parser::parse::parse("a { b: c }", zavel_syntax::StyleDialect::Css);
    cst.emplace(result.cst());
    EXPECT_EQ(cst->tree(), result.syntax());
  }
  const std::vector<DeclarationCstNode> declarations = cst->declarations();
  ASSERT_EQ(declarations.size(), 1u);
  EXPECT_EQ(trimmed_texts(declarations), std::vector<std::string>{"b: c"});
}

// Typed nodes borrow the tree, so a view of a temporary would dangle.
template <class Cst>
concept HasViewsOnTemporaries = requires(Cst&& cst) {
  std::move(cst).rules();
};
static_assert(!HasViewsOnTemporaries<ParsedCst>);

// -- The parts of typed nodes ---------------------------------------------------

// A part as text without the white space at its ends; "-" for none.
std::string part(const std::optional<SyntaxNode>& node) {
  if (!node) return "-";
  std::string text = node->text();
  text.erase(0, text.find_first_not_of(" \n"));
  text.erase(text.find_last_not_of(" \n") + 1);
  return text;
}
std::string part(const std::optional<green_tree::SyntaxToken>& token) {
  return token ? std::string(token->text()) : "-";
}
template <class Node> std::string part(const std::optional<Node>& node) {
  return node ? part(std::optional(node->syntax())) : "-";
}

// A source and the parts of every node of one family in its parse: one line
// a node, its parts apart by " | ".
struct PartsCase {
  StyleDialect dialect;
  std::string_view source;
  std::string parts;
};

template <class Node, class Parts>
void check_parts(std::span<const PartsCase> cases, std::vector<Node> (ParsedCst::*view)() const&,
                 Parts&& parts) {
  for (const PartsCase& c : cases) {
    SCOPED_TRACE(c.source);
    const zavel_parser::parse::ParseResult result = zavel_parser::parse::parse(c.source, c.dialect);
    const ParsedCst cst = result.cst();
    std::string out;
    for (const Node& node : (cst.*view)()) {
      const std::vector<std::string> texts = parts(node);
      for (std::size_t i = 0; i < texts.size(); ++i) out += (i == 0 ? "" : " | ") + texts[i];
      out += "\n";
    }
    EXPECT_EQ(out, c.parts);
  }
}

TEST(CstParts, DeclarationsGiveNameValueAndImportance) {
  const PartsCase cases[] = {
      {StyleDialect::Css, "a { color: red !important; top: 0 }",
       "color | red !important | !important\ntop | 0 | -\n"},
      // A custom property's annotation stands among its component values.
      {StyleDialect::Css, "a { --x: 1px !important }", "--x | 1px !important | !important\n"},
      // Damaged declarations lack what they lack, or hold it empty.
      {StyleDialect::Css, "a { : red; color: }", "- | red | -\ncolor |  | -\n"},
  };
  check_parts(cases, &ParsedCst::declarations, [](const DeclarationCstNode& node) {
    return std::vector{part(node.name()), part(node.value()), part(node.important())};
  });
}

TEST(CstParts, RulesGiveSelectorListAndBlock) {
  const PartsCase cases[] = {
      {StyleDialect::Css, "a, .b > c { d: e }", "a, .b > c | d: e\n"},
      {StyleDialect::Scss, "a { &:hover { b: c } }", "a | &:hover { b: c }\n&:hover | b: c\n"},
      // An indented body stands in a block of its own.
      {StyleDialect::Sass, ".a\n  b: c\n", ".a | b: c\n"},
  };
  check_parts(cases, &ParsedCst::rules, [](const RuleCstNode& node) {
    return std::vector{part(node.selector_list()), part(node.block())};
  });
}

TEST(CstParts, AtRulesGiveNamePreludeAndBlockThroughTheirWrapper) {
  // A named at-rule comes with the generic wrapper the grammar puts it in;
  // both give the same parts.
  const PartsCase cases[] = {
      {StyleDialect::Css, "@media screen and (x: 1) { a { b: c } }",
       "@media | screen and (x: 1) | a { b: c }\n@media | screen and (x: 1) | a { b: c }\n"},
      {StyleDialect::Css, "@font-face { a: b }", "@font-face | - | a: b\n@font-face | - | a: b\n"},
      // A statement has no block; keyframe blocks stand flat in their rule.
      {StyleDialect::Css, "@layer x, y;", "@layer | x, y | -\n@layer | x, y | -\n"},
      {StyleDialect::Css, "@keyframes k { from { a: b } }",
       "@keyframes | k | -\n@keyframes | k | -\n"},
      // An at-rule the grammar does not know is generic alone.
      {StyleDialect::Css, "@foo bar;", "@foo | bar | -\n"},
      {StyleDialect::Scss, "@include m { a: b }", "@include | - | a: b\n"},
      {StyleDialect::Sass, "@media print\n  .a\n    b: c\n",
       "@media | print | .a\n    b: c\n@media | print | .a\n    b: c\n"},
      // The indented shorthand of `@mixin` has no at-keyword.
      {StyleDialect::Sass, "=m\n  b: c\n", "- | - | b: c\n"},
  };
  check_parts(cases, &ParsedCst::at_rules, [](const AtRuleCstNode& node) {
    return std::vector{part(node.name()), part(node.prelude()), part(node.block())};
  });
}

TEST(CstParts, CallsGiveNameAndArguments) {
  const PartsCase cases[] = {
      {StyleDialect::Scss, "a { b: calc(1px + 2px) ns.f(1, 2) rgb(1 2 3) url(x) f(g()) }",
       "calc | 1px + 2px\nf | 1, 2\nrgb | 1 2 3\nf | g()\ng | \n"},
  };
  check_parts(cases, &ParsedCst::function_calls, [](const FunctionCallCstNode& node) {
    return std::vector{part(node.name()), part(node.arguments())};
  });
}

TEST(CstParts, VariableDeclarationsGiveNameAndValue) {
  const PartsCase cases[] = {
      {StyleDialect::Scss, "$x: 1px !default;", "$x | 1px !default\n"},
      {StyleDialect::Less, "@x: 1px; @r: { a: b };", "@x | 1px\n@r | -\n"},
  };
  check_parts(cases, &ParsedCst::variable_declarations, [](const VariableDeclarationCstNode& node) {
    return std::vector{part(node.name()), part(node.value())};
  });
}

// In clean published style sheets every node has the parts its shape
// promises: what a table of the grammar's shapes that fell behind the
// grammar would miss.
TEST(CstParts, EveryNodeOfTheCorpusHasItsParts) {
  using namespace zavel_parser::testing;
  const std::vector<CorpusFile> files = real_world_corpus_files();
  if (files.empty()) GTEST_SKIP() << "no corpus under " << corpus_root();
  const std::map<std::string, ListedCorpusFailure> listed = listed_corpus_failures();
  std::size_t missing = 0;
  std::string report;
  const auto expect = [&](bool found, const CorpusFile& file, const SyntaxNode& node,
                          std::string_view what) {
    if (found || ++missing > 20) return;
    report += "\n  " + file.path + " @" + std::to_string(node.text_range().start) + ": " +
              std::string(what);
  };
  for (const CorpusFile& file : files) {
    if (listed.contains(file.path)) continue;
    const std::string source = read_corpus_source(file);
    const zavel_parser::parse::ParseResult result =
        zavel_parser::parse::parse(source, file.dialect);
    const ParsedCst cst = result.cst();
    for (const DeclarationCstNode& node : cst.declarations()) {
      expect(node.name() && node.value(), file, node.syntax(), "declaration name or value");
    }
    for (const RuleCstNode& node : cst.rules()) {
      expect(node.selector_list() && node.block(), file, node.syntax(), "rule selector or block");
    }
    for (const AtRuleCstNode& node : cst.at_rules()) {
      // The indented shorthands of `@mixin` and `@include` have none.
      const std::optional<green_tree::SyntaxElement> first = node.syntax().child_or_token(0);
      const std::optional<green_tree::SyntaxToken> token = first ? first->as_token() : std::nullopt;
      const bool shorthand = token && (token->text() == "=" || token->text() == "+");
      expect(node.name() || shorthand, file, node.syntax(), "at-keyword");
    }
    for (const FunctionCallCstNode& node : cst.function_calls()) {
      const std::optional<green_tree::SyntaxToken> name = node.name();
      const std::optional<SyntaxNode> arguments = node.arguments();
      expect(name && arguments && name->text_range().end + 1 == arguments->text_range().start, file,
             node.syntax(), "call name before the arguments");
    }
    for (const VariableDeclarationCstNode& node : cst.variable_declarations()) {
      expect(node.name().has_value(), file, node.syntax(), "variable name");
    }
  }
  EXPECT_EQ(missing, 0u) << report;
}

}  // namespace
