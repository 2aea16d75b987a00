/*
 * Checks two stylesheet clean-up passes, one deleting repeated rules and overridden declarations
 * and one deleting empty rules, along with the small text readers they rest on. Sheets are lowered
 * to an IR, a pass edits that IR in place, and the printed source is compared together with the
 * deletion count. Empty-rule removal is also run against a slow reference model written here,
 * which deletes and looks again until nothing is left to delete. The transaction telemetry is
 * shared between calls, so tests that count commits reset it first and read it before any other
 * pass runs.
 */
#include "zavel-transform-passes/src/domains/rule_cleanup.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/domains/keyframes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zavel_transform_passes::domains::rule_cleanup {
namespace rule_cleanup_test {
namespace {

using helpers::ir_transaction::NoReplacementTarget;
using zavel_syntax::StyleDialect;
using zavel_transform_cst::transform_ir::IrNodeKindV0;
using zavel_transform_cst::transform_ir::IrNodeV0;
namespace transaction = helpers::ir_transaction;

TransformIrV0 lower(std::string_view source, StyleDialect dialect = StyleDialect::Css) {
  return zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      source, dialect, "test");
}

// The counter is cumulative across passes, so an absolute expectation holds only after a telemetry
// reset in the same test.
uint64_t commits() {
  return transaction::structural_ir_transaction_telemetry().transaction_commit_count;
}

// What a pass leaves of `source`: its text and its count.
struct Cleaned {
  std::string text{};
  uint64_t count = 0;
  // Text and count compare together, so a pass that prints the right sheet but miscounts its
  // deletions still fails.
  bool operator==(const Cleaned&) const = default;
};

// GoogleTest finds this operator by argument-dependent lookup and prints the text and count on a
// mismatch instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Cleaned& cleaned) {
  return out << '"' << cleaned.text << "\" (" << cleaned.count << ")";
}

// Runs the pass on a fresh IR, so calls never see each other's edits. A refused pass is recorded
// as a non-fatal failure and then reported as count 0 beside whatever text the IR holds, which
// lets the remaining table rows run.
Cleaned dedupe(std::string_view source, StyleDialect dialect = StyleDialect::Css) {
  TransformIrV0 ir = lower(source, dialect);
  const IrHelperResult<uint64_t> count =
      dedupe_exact_css_rules_with_ir_transaction_on_ir(ir, dialect);
  EXPECT_TRUE(count) << source;
  return {ir.source, count.value_or(0)};
}

Cleaned remove_empty(std::string_view source, StyleDialect dialect = StyleDialect::Css) {
  TransformIrV0 ir = lower(source, dialect);
  const IrHelperResult<uint64_t> count =
      remove_empty_css_rules_with_ir_transaction_on_ir(ir, dialect);
  EXPECT_TRUE(count) << source;
  return {ir.source, count.value_or(0)};
}

// -- The iterated definition of empty-rule removal, which the pass computes
// in one walk: delete the rules empty now, print, look again.

bool inside_keyframes(const TransformIrV0& ir, const IrNodeV0& node) {
  // The climb starts at the parent, so the node's own keyword is never considered, and it goes on
  // to the root: a step stays protected even when other rules lie between it and the keyframes
  // block.
  for (std::optional<IrNodeIdV0> at = node.parent; at; at = ir.nodes[*at].parent) {
    const IrNodeV0& above = ir.nodes[*at];
    if (above.kind != IrNodeKindV0::AtRule) continue;
    const std::string_view text =
        std::string_view(ir.source).substr(above.start, above.end - above.start);
    // With no brace, find gives npos and substr keeps the whole text, so statement at-rules are
    // read too. With one, cutting there keeps keywords in the body from being taken for the rule's
    // own.
    const auto keyword = first_significant_at_keyword(text.substr(0, text.find('{')));
    if (keyword && keyframes::is_keyframes_at_keyword(*keyword)) return true;
  }
  return false;
}

// The names an @layer rule of `text` mentions, qualified by the @layer
// blocks around it; none when a rule around it is no named @layer block.
std::optional<std::vector<std::string>>
qualified_layer_names(const TransformIrV0& ir, const IrNodeV0& node, bool* unconditional) {
  // Two results must be kept apart: nullopt says the rule is no @layer at all, while an empty list
  // says it is an @layer without a name.
  const auto prelude_names = [&](const IrNodeV0& rule) -> std::optional<std::vector<std::string>> {
    const std::string_view text =
        std::string_view(ir.source).substr(rule.start, rule.end - rule.start);
    const auto keyword = first_significant_at_keyword(text.substr(0, text.find('{')));
    if (rule.kind != IrNodeKindV0::AtRule || !keyword ||
        !zavel_syntax::keyword::CssKeywordText(*keyword).equals("@layer")) {
      return std::nullopt;
    }
    // The pointer subtraction is valid because the keyword is a view into this same text; a
    // keyword copied elsewhere would make the offset meaningless.
    const std::size_t from =
        static_cast<std::size_t>(keyword->data() + keyword->size() - text.data());
    const std::size_t to = std::min(text.find_first_of("{;"), text.size());
    std::vector<std::string> names;
    std::string_view prelude = text.substr(from, to - from);
    // The comma position is set in the body before the step reads it. For " a, b" the first turn
    // finds it at 2, takes "a" and drops 3 bytes; the second finds none, so it becomes the size 2,
    // takes "b", and the clamp stops the removal at the end.
    for (std::size_t comma; !prelude.empty();
         prelude.remove_prefix(std::min(comma + 1, prelude.size()))) {
      comma = std::min(prelude.find(','), prelude.size());
      const std::string_view name = zavel_syntax::utf8::trim_white_space(prelude.substr(0, comma));
      if (!name.empty()) names.emplace_back(name);
    }
    return names;
  };
  std::optional<std::vector<std::string>> names = prelude_names(node);
  // The flag is left untouched on this path, so callers initialise it to false.
  if (!names) return std::nullopt;
  *unconditional = true;
  // Climbing from the inside out puts outer names in front: b inside a becomes "a.b", and inside a
  // further x it becomes "x.a.b".
  for (std::optional<IrNodeIdV0> at = node.parent; at; at = ir.nodes[*at].parent) {
    const std::optional<std::vector<std::string>> around = prelude_names(ir.nodes[*at]);
    // An enclosing rule that is no @layer, such as @media, marks the mention as conditional but
    // does not end the climb, so layers further out still add their prefixes.
    if (!around) {
      *unconditional = false;
      continue;
    }
    // An enclosing layer with no name, or with a list of them, gives no single prefix. The empty
    // list tells the caller that the names cannot be qualified.
    if (around->size() != 1) return std::vector<std::string>{};
    for (std::string& name : *names) name = around->front() + "." + name;
  }
  return names;
}

// Decides whether deleting an empty layer block would leave the layer order as it is. The first
// mention of a name fixes its place in that order, so a named block may go only if an earlier rule
// already mentions it. The block must contain an opening brace, which the caller checks
// beforehand, and the keyword is known to exist once names were returned.
bool layer_block_may_go(const TransformIrV0& ir, const IrNodeV0& block) {
  bool unconditional = false;
  const auto names = qualified_layer_names(ir, block, &unconditional);
  if (!names) return true;  // no @layer block
  const std::string_view text =
      std::string_view(ir.source).substr(block.start, block.end - block.start);
  const auto keyword = first_significant_at_keyword(text);
  const std::string_view prelude = zavel_syntax::utf8::trim_white_space(text.substr(
      static_cast<std::size_t>(keyword->data() + keyword->size() - text.data()),
      text.find('{') - static_cast<std::size_t>(keyword->data() + keyword->size() - text.data())));
  // An unnamed block that is empty has no styles to order, and no other rule can refer to it.
  if (prelude.empty()) return true;
  // A prelude without usable names means the block sits in a layer that cannot be named, so no
  // earlier mention can be proved and the block stays.
  if (names->empty()) return false;
  // A block listing several names needs an earlier mention for each of them; one that is missing
  // keeps the block.
  for (const std::string& name : *names) {
    bool found = false;
    for (const IrNodeV0& other : ir.nodes) {
      bool other_unconditional = false;
      // Comparing starts strictly excludes the block itself along with later rules. Enclosing
      // layer blocks start earlier and therefore do count as mentions.
      if (other.deleted || other.start >= block.start) continue;
      const auto mentioned = qualified_layer_names(ir, other, &other_unconditional);
      // A mention under a condition may not apply, so it settles no order: in "@media print{
      // @layer a; } @layer a{}" the last block stays.
      if (!mentioned || !other_unconditional) continue;
      for (const std::string& m : *mentioned) {
        // Mentioning "a.b" also creates "a", so "@layer a.b; @layer a{}" loses its block, while
        // "a" does not create "a.b". The added dot keeps a name like "ab" from matching "a".
        found = found || m == name || m.starts_with(name + ".");
      }
    }
    if (!found) return false;
  }
  return true;
}

// Reference model for the pass, favouring plainness over speed. For "@media print { .a {} }" the
// first round deletes .a, the second finds the @media body blank and deletes it, and the third
// finds nothing and stops with a count of 2.
Cleaned remove_empty_iterated(std::string_view source) {
  TransformIrV0 ir = lower(source);
  Cleaned cleaned;
  for (;;) {
    struct Candidate {
      uint64_t start, end;
      IrNodeIdV0 id;
    };
    // Candidates are gathered anew in each round, because a deletion changes the source and the
    // spans and can make a parent empty.
    std::vector<Candidate> candidates;
    for (const IrNodeV0& node : ir.nodes) {
      if (node.deleted || node.start == node.end ||
          (node.kind != IrNodeKindV0::Rule && node.kind != IrNodeKindV0::AtRule)) {
        continue;
      }
      const std::string_view text =
          std::string_view(ir.source).substr(node.start, node.end - node.start);
      // The first opening and last closing brace bound the outermost body, so nested braces count
      // as content. Statement rules such as "@layer a;" have no braces and are skipped.
      const std::size_t open = text.find('{');
      const std::size_t close = text.rfind('}');
      if (open == std::string_view::npos || close == std::string_view::npos || close < open ||
          !rule_body_is_empty(text.substr(open + 1, close - open - 1))) {
        continue;
      }
      // Keyframe steps such as "from {}" are rule nodes as well, but an empty step still belongs
      // to its animation and must survive.
      if (node.kind == IrNodeKindV0::Rule && inside_keyframes(ir, node)) continue;
      if (node.kind == IrNodeKindV0::AtRule) {
        const auto keyword = first_significant_at_keyword(text.substr(0, open));
        if (!keyword || !is_empty_removable_group_at_keyword(*keyword) ||
            !layer_block_may_go(ir, node)) {
          continue;
        }
      }
      candidates.push_back({node.start, node.end, node.id});
    }
    // Ordering by start, with the longer span first on a tie, puts an enclosing node ahead of a
    // node that begins at the same place, which the overlap filter below relies on.
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
      return a.start != b.start ? a.start < b.start : a.end > b.end;
    });
    std::vector<IrNodeIdV0> kept;
    uint64_t kept_end = 0;
    for (const Candidate& candidate : candidates) {
      // A candidate starting before the last kept end overlaps a node that is going already;
      // deleting both would count the same text twice.
      if (!kept.empty() && candidate.start < kept_end) continue;
      kept.push_back(candidate.id);
      kept_end = candidate.end;
    }
    const auto deleted = transaction::delete_ir_nodes_in_ir(ir, "empty-rule-removal", kept);
    EXPECT_TRUE(deleted);
    // This is the loop's only exit. A round without candidates passes an empty list, which has to
    // succeed with 0; a failed deletion also leaves here, after being reported, instead of looping
    // forever.
    if (!deleted || *deleted == 0) break;
    cleaned.count += *deleted;
  }
  cleaned.text = ir.source;
  return cleaned;
}

// A last commit that refuses, as a commit whose target is gone does.
IrHelperResult<uint64_t> refuse(TransformIrV0&, std::string_view, std::span<const IrNodeIdV0>) {
  // The error is returned without touching the IR, so any change seen after a refused pass comes
  // from the pass's own earlier commits.
  return tl::make_unexpected(transaction::IrTransactionHelperError{NoReplacementTarget{}});
}

// A row without a name expects no declaration to be read, as with a comment or brace in the value,
// or a missing name or value. Ordinary names are lowered while custom properties keep their case.
// The separating colon is the first one outside brackets, and the value keeps its importance
// marker: "!importantly" counts as important, "!imp" does not.
TEST(RuleCleanupReading, ReadsDeclarationsAsTheOverrideCheckDoes) {
  const struct {
    std::string_view text;
    std::optional<std::string_view> name;
    std::string_view value;
    bool important;
  } cases[] = {
      {" Color : red ;; ", "color", "red", false},
      {"--Gap: 4px", "--Gap", "4px", false},
      {"color: red ! IMPORTANT", "color", "red ! IMPORTANT", true},
      {"color: red !importantly", "color", "red !importantly", true},
      {"color: red !imp", "color", "red !imp", false},
      {"background: url(a:b) x", "background", "url(a:b) x", false},
      {"[a:b]: c", "[a:b]", "c", false},
      {"content: \"}\"", "content", "\"}\"", false},
      {"color: /* x */ red", std::nullopt, "", false},
      {"color: {red}", std::nullopt, "", false},
      {"color:", std::nullopt, "", false},
      {": red", std::nullopt, "", false},
      {"  ;", std::nullopt, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<RuleDedupDeclarationV0> read =
        rule_dedup_declaration(c.text, 0, c.text.size());
    ASSERT_EQ(read.has_value(), c.name.has_value());
    // The assertion above has matched both sides, so past this point the expected name exists and
    // may be dereferenced.
    if (!read) continue;
    EXPECT_EQ(read->name, *c.name);
    EXPECT_EQ(read->value, c.value);
    EXPECT_EQ(read->important, c.important);
    // The span is the one passed in, not the trimmed one, so deleting by it also takes the
    // surrounding blanks and semicolons.
    EXPECT_EQ(std::pair(read->start, read->end), std::pair(uint64_t{0}, uint64_t{c.text.size()}));
  }
}

TEST(RuleCleanupReading, KnowsTheWordsThePassesGoBy) {
  for (const std::string_view opacity :
       {"opacity", "fill-opacity", "stop-opacity", "flood-opacity", "stroke-opacity"}) {
    EXPECT_FALSE(same_property_override_can_dedupe(opacity)) << opacity;
  }
  EXPECT_TRUE(same_property_override_can_dedupe("color"));
  EXPECT_TRUE(same_property_override_can_dedupe("Opacity"));  // bytes: read names are lower case

  // Keywords match in any letter case but need their at sign, hence the plain "media" row.
  const struct {
    std::string_view keyword;
    bool removable;
  } keywords[] = {{"@media", true},      {"@MEDIA", true},      {"@layer", true},
                  {"@scope", true},      {"@supports", true},   {"@container", true},
                  {"@font-face", false}, {"@keyframes", false}, {"@page", false},
                  {"media", false}};
  for (const auto& k : keywords) {
    EXPECT_EQ(is_empty_removable_group_at_keyword(k.keyword), k.removable) << k.keyword;
  }

  // Leading blanks and both comment styles are skipped. An unterminated comment hides everything
  // after it, and a no-break space counts as white space, so it ends a keyword as well.
  const struct {
    std::string_view text;
    std::optional<std::string_view> keyword;
  } texts[] = {
      {"  @media screen", "@media"},
      {"/* a */ // b\n\t@supports(x)", "@supports"},
      {"@layer;", "@layer"},
      {"\u00a0@scope{", "@scope"},
      {"@media\u00a0print", "@media"},
      {"/* open @media", std::nullopt},
      {"// no line end @media", std::nullopt},
      {".a @media", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& t : texts) {
    EXPECT_EQ(first_significant_at_keyword(t.text), t.keyword) << t.text;
  }

  // Unicode blanks leave a body empty, but a comment does not, which is why rules holding just a
  // note are kept.
  const struct {
    std::string_view text;
    bool blank;
  } bodies[] = {{"", true}, {" \n\t", true}, {"\u3000\u00a0", true}, {"/**/", false}, {"x", false}};
  for (const auto& b : bodies) EXPECT_EQ(rule_body_is_empty(b.text), b.blank) << b.text;

  // Braces and comment openers inside strings do not count. An escaped quote does not close its
  // string, so in the seventh row the brace is still quoted, while in the last row the string has
  // ended and the brace counts.
  const struct {
    std::string_view block;
    bool nested;
  } blocks[] = {
      {"color: red", false},        {"a { b: c }", true},        {"x: y }", true},
      {"/* c */ x: y", true},       {"content: \"{/*\"", false}, {"content: 'a\\'{'", false},
      {"content: \"a\\\"}", false}, {"content: \"a\" }", true}};
  for (const auto& b : blocks) {
    EXPECT_EQ(block_contains_nested_or_comment(b.block), b.nested) << b.block;
  }
}

TEST(RuleCleanupReading, ReadsRulesWithTheirContexts) {
  const std::string source = ".a { color: red } @media print { .a{x:1} .b{} }";
  const TransformIrV0 ir = lower(source);
  // Two views come from three style rules: the empty .b yields none.
  const std::vector<RuleDedupViewV0> views = collect_rule_dedup_views_from_ir(ir);
  ASSERT_EQ(views.size(), 2u);
  // Block offsets point at the braces themselves, 3 and 16, while the block text between them is
  // trimmed. The end, 17, is exclusive. A top-level rule has the whole sheet as its context.
  EXPECT_EQ(views[0], (RuleDedupViewV0{.selector = ".a",
                                       .block = "color: red",
                                       .start = 0,
                                       .end = 17,
                                       .block_start = 3,
                                       .block_end = 16,
                                       .context = {0, source.size()}}));
  // Searching from 18, where "@media" begins, passes over the first rule's brace. The nested
  // context runs from this brace to just past the closing one, which is why two rules with the
  // same selector in different groups are never taken for copies.
  const std::size_t media_open = source.find('{', 18);
  EXPECT_EQ(views[1].selector, ".a");
  EXPECT_EQ(views[1].block, "x:1");
  EXPECT_EQ(views[1].context, (RuleContextV0{media_open, source.size()}));
}

// The "dedup" rows: what each sheet keeps.
TEST(RuleDeduplication, DeletesOverriddenDeclarationsAndEarlierCopies) {
  // Declarations compete only at equal importance: in the third row green drops the red before it,
  // and blue stays. Differing vendor-prefixed values stay as fallbacks. Rules are copies only if
  // their block text matches exactly, so "color: red" and "color:red" differ. In ".a{x:1;x:2}
  // .a{x:2}" deleting x:1 first makes the two rules equal, and the earlier one then goes too,
  // giving 2.
  const struct {
    std::string_view source;
    Cleaned expected;
  } cases[] = {
      {".a{color:red;color:blue}", {".a{color:blue}", 1}},
      {".a{color:red !important;color:blue}", {".a{color:red !important;color:blue}", 0}},
      {".a{color:red !important;color:blue;color:green!important}",
       {".a{color:blue;color:green!important}", 1}},
      {".a{opacity:0;opacity:1}", {".a{opacity:0;opacity:1}", 0}},
      {".a{composes:x;composes:y}", {".a{composes:x;composes:y}", 0}},
      {".a{display:-webkit-box;display:flex}", {".a{display:-webkit-box;display:flex}", 0}},
      {".a{display:flex;display:-ms-flexbox}", {".a{display:flex;display:-ms-flexbox}", 0}},
      {".a{Color:red;color:blue}", {".a{color:blue}", 1}},
      {".a{--x:1;--X:2}", {".a{--x:1;--X:2}", 0}},
      {":export{a:1;a:2}", {":export{a:1;a:2}", 0}},
      {":import(\"x\"){a:b;a:c}", {":import(\"x\"){a:b;a:c}", 0}},
      {".a{color:red} .a{color:red}", {" .a{color:red}", 1}},
      {".a{color: red} .a{color:red}", {".a{color: red} .a{color:red}", 0}},
      {"@media print{.a{x:1}} @media screen{.a{x:1}}",
       {"@media print{.a{x:1}} @media screen{.a{x:1}}", 0}},
      {"@media print{.a{x:1} .a{x:1}}", {"@media print{ .a{x:1}}", 1}},
      {".a{x:1;x:2} .a{x:2}", {" .a{x:2}", 2}},
      {".a{x:1} .b{x:1} .a{x:1}", {" .b{x:1} .a{x:1}", 1}},
      {".a{x:1 /* c */} .a{x:1 /* c */}", {".a{x:1 /* c */} .a{x:1 /* c */}", 0}},
      {".a{color:red}", {".a{color:red}", 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dedupe(c.source), c.expected) << c.source;
  }
}

// A preprocessor may read a variable where it stands: an assignment a
// later one repeats is not dead there.
TEST(RuleDeduplication, KeepsPreprocessorVariables) {
  // Here width reads the value 1 before the second assignment, so dropping the first would change
  // the output even though the name is repeated.
  const std::string_view scss = ".a{$x:1;width:$x;$x:2;height:$x}";
  EXPECT_EQ(dedupe(scss, StyleDialect::Scss), (Cleaned{std::string(scss), 0}));
  const std::string_view less = ".a{@x:1;width:@x;@x:2}";
  EXPECT_EQ(dedupe(less, StyleDialect::Less), (Cleaned{std::string(less), 0}));
}

TEST(RuleDeduplication, ResolvesDeletionsToLiveNodesOfTheirKind) {
  const std::string source = ".a{x:1} .b{y:2}";
  TransformIrV0 ir = lower(source);
  // The sheet's rules span 0 to 7 and 8 to 15, and the first declaration 3 to 6. A deletion is
  // found by its exact span together with its kind.
  const IrHelperResult<IrNodeIdV0> rule =
      rule_dedup_deletion_node_id(ir, {"", 8, 15, STYLE_RULE_TARGET});
  ASSERT_TRUE(rule);
  EXPECT_EQ(ir.nodes[*rule].kind, IrNodeKindV0::Rule);
  EXPECT_EQ(std::pair(ir.nodes[*rule].start, ir.nodes[*rule].end),
            std::pair(uint64_t{8}, uint64_t{15}));
  const IrHelperResult<IrNodeIdV0> declaration =
      rule_dedup_deletion_node_id(ir, {"", 3, 6, DECLARATION_TARGET});
  ASSERT_TRUE(declaration);
  EXPECT_EQ(ir.nodes[*declaration].kind, IrNodeKindV0::Declaration);

  // A span no live rule has: the error lists the live rules' spans.
  ir.nodes[*rule].deleted = true;
  // Marking the node deleted leaves the source text alone, so the span still covers real text but
  // no live rule. The one remaining candidate is the first rule.
  const IrHelperResult<IrNodeIdV0> gone =
      rule_dedup_deletion_node_id(ir, {"", 8, 15, STYLE_RULE_TARGET});
  ASSERT_FALSE(gone);
  const auto* missing = std::get_if<NoReplacementTarget>(&gone.error().shape);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->candidates, (std::vector<transaction::IrByteSpanV0>{{0, 7}}));
  EXPECT_EQ(std::tuple(missing->start, missing->end, missing->target_kind),
            std::tuple(uint64_t{8}, uint64_t{15}, STYLE_RULE_TARGET));

  // A kind the pass plans no deletion of names no node.
  const IrHelperResult<IrNodeIdV0> other = rule_dedup_deletion_node_id(ir, {"", 0, 7, 1});
  ASSERT_FALSE(other);
  EXPECT_TRUE(std::get<NoReplacementTarget>(other.error().shape).candidates.empty());
}

// The "empty rules" rows, each also against the iterated definition.
TEST(EmptyRuleRemoval, RemovesEmptyRulesAsRepeatedDeletionWould) {
  // Deleting a child can empty its parent, and counts include both: the nested @container row
  // removes .x and .y, three groups and .z, making 6. An early "@layer base{}" stays because it
  // places base before theme, and removing it would let the later base block come after theme and
  // win.
  const struct {
    std::string_view source;
    Cleaned expected;
  } cases[] = {
      {".a {}", {"", 1}},
      {".a { }", {"", 1}},
      {".a { /* note */ }", {".a { /* note */ }", 0}},
      {"@keyframes k { from { } to { opacity: 1 } }",
       {"@keyframes k { from { } to { opacity: 1 } }", 0}},
      {"@media print { .a {} }", {"", 2}},
      {"@font-face {}", {"@font-face {}", 0}},
      {"@layer base;", {"@layer base;", 0}},
      {"@layer base{} @layer theme{.a{color:red}} @layer base{.a{color:blue}}",
       {"@layer base{} @layer theme{.a{color:red}} @layer base{.a{color:blue}}", 0}},
      {"@layer {}", {"", 1}},
      {"@layer a; @layer a{}", {"@layer a; ", 1}},
      {"@layer a{} @layer a{}", {"@layer a{} ", 1}},
      {"@layer a.b; @layer a{}", {"@layer a.b; ", 1}},
      {"@layer a; @layer a.b{}", {"@layer a; @layer a.b{}", 0}},
      {"@layer a{ @layer b; } @layer a.b{}", {"@layer a{ @layer b; } ", 1}},
      {"@media print{ @layer a; } @layer a{}", {"@media print{ @layer a; } @layer a{}", 0}},
      {"@layer x{ @layer {} .a{} }", {"@layer x{   }", 2}},  // x is named here first
      {"@media a { @supports (b) { @container c { .x {} .y { } } } } .z{}", {" ", 6}},
      {"@media a { .x {} /* c */ }", {"@media a {  /* c */ }", 1}},
      {"@media a { .x {} .y { z: 1 } }", {"@media a {  .y { z: 1 } }", 1}},
      {"@media a { @font-face {} }", {"@media a { @font-face {} }", 0}},
      {".a { .b {} }", {"", 2}},
      {".a { color: red; .b {} }", {".a { color: red;  }", 1}},
      {"@-webkit-keyframes k { 0% {} }", {"@-webkit-keyframes k { 0% {} }", 0}},
      {"@media print { @keyframes k { from {} } }",
       {"@media print { @keyframes k { from {} } }", 0}},
      {"@scope (.a) { }", {"", 1}},
      {".a{color:red}", {".a{color:red}", 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(remove_empty(c.source), c.expected) << c.source;
    // Running the model on the same row checks the expected value as well as the pass; a mistake
    // in the table shows up as both lines failing.
    EXPECT_EQ(remove_empty_iterated(c.source), c.expected) << c.source;
  }
}

// Less calls any rule as a mixin and Sass extends it: their empty rules
// stay, their empty group rules go.
TEST(EmptyRuleRemoval, KeepsTheStyleRulesOfPreprocessorSheets) {
  // In the last row .m stays as a possible mixin, so its @media is not empty and stays too,
  // whereas the blank @media in the row above it goes.
  const struct {
    std::string_view source;
    StyleDialect dialect;
    Cleaned expected;
  } cases[] = {
      {".m {} .a { .m; }", StyleDialect::Less, {".m {} .a { .m; }", 0}},
      {"%p {} .a { @extend %p; }", StyleDialect::Scss, {"%p {} .a { @extend %p; }", 0}},
      {"@media print { } .a { }", StyleDialect::Scss, {" .a { }", 1}},
      {"@media print { .m {} }", StyleDialect::Less, {"@media print { .m {} }", 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(remove_empty(c.source, c.dialect), c.expected) << c.source;
  }
}

// Sixty nested groups around two empty rules give 62 deletions. Deleting level by level would take
// 61 rounds, so a single commit shows that the pass settles all levels in one walk.
TEST(EmptyRuleRemoval, CommitsOnceForDeepNesting) {
  std::string source;
  constexpr int LEVELS = 60;
  for (int i = 0; i < LEVELS; ++i) source += "@media (min-width: 1px) { ";
  source += ".a {} .b{}";
  for (int i = 0; i < LEVELS; ++i) source += " }";
  source += " .c { d: e }";
  transaction::reset_structural_ir_transaction_telemetry();
  EXPECT_EQ(remove_empty(source), (Cleaned{" .c { d: e }", LEVELS + 2}));
  // Read before the model runs, since its repeated deletions go through the same transaction
  // layer.
  EXPECT_EQ(commits(), 1u);
  EXPECT_EQ(remove_empty_iterated(source), (Cleaned{" .c { d: e }", LEVELS + 2}));
}

TEST(RuleCleanup, NothingToDeleteMakesNoTransaction) {
  for (const std::string_view source :
       {".a{color:red}", "", "@media print{.a{x:1}}", "a\n  b: c"}) {
    // The last sheet relies on indentation instead of braces, so it has to be lowered as Sass.
    const StyleDialect dialect = source == "a\n  b: c" ? StyleDialect::Sass : StyleDialect::Css;
    transaction::reset_structural_ir_transaction_telemetry();
    EXPECT_EQ(dedupe(source, dialect), (Cleaned{std::string(source), 0})) << source;
    EXPECT_EQ(remove_empty(source, dialect), (Cleaned{std::string(source), 0})) << source;
    // The reset comes before both passes, so zero here covers the two of them: neither may open an
    // empty transaction.
    EXPECT_EQ(commits(), 0u) << source;
  }
}

// A pass whose later commit refuses leaves the IR, the transaction
// counter and the span batches as it found them, also after its first
// commit stood.
TEST(RuleCleanup, APassRefusedLateLeavesEverythingAsItWas) {
  // The sheet gives both passes work: a repeated declaration and a rule copy for one, an empty
  // rule and a group that becomes empty for the other.
  const std::string_view source = ".a{x:1;x:2} .a{x:2} .b{} @media print{.c{}}";
  using Pass =
      IrHelperResult<uint64_t> (*)(TransformIrV0&, StyleDialect, const RuleCleanupDeletion&);
  for (const Pass pass : {Pass{dedupe_exact_css_rules_with_ir_transaction_on_ir},
                          Pass{remove_empty_css_rules_with_ir_transaction_on_ir}}) {
    TransformIrV0 ir = lower(source);
    // A full copy, so the comparison after the refusal covers the nodes as well as the source.
    const TransformIrV0 before = ir;
    transaction::reset_structural_ir_transaction_telemetry();
    // Taken before the pass runs, so that the second take below can find nothing but batches the
    // pass itself left behind.
    const auto earlier = transaction::take_structural_ir_transaction_mutation_span_batches();
    const IrHelperResult<uint64_t> refused = pass(ir, StyleDialect::Css, refuse);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(std::holds_alternative<NoReplacementTarget>(refused.error().shape));
    EXPECT_EQ(ir, before);
    EXPECT_EQ(commits(), 0u);
    EXPECT_TRUE(transaction::take_structural_ir_transaction_mutation_span_batches().empty());
    EXPECT_TRUE(earlier.empty());
  }
  // Unrefused, the same sheet is cleaned in two commits and in one.
  transaction::reset_structural_ir_transaction_telemetry();
  // The first commit deletes x:1 and the second the .a rule that has thereby become a copy, which
  // is the order a late refusal has to undo.
  EXPECT_EQ(dedupe(source), (Cleaned{" .a{x:2} .b{} @media print{.c{}}", 2}));
  EXPECT_EQ(commits(), 2u);
  // Starts again from the original sheet, not from the deduplicated one. It deletes .b, .c and the
  // emptied @media in one commit, and since the counter was not reset, the total goes from 2 to 3.
  EXPECT_EQ(remove_empty(source), (Cleaned{".a{x:1;x:2} .a{x:2}  ", 3}));
  EXPECT_EQ(commits(), 3u);
}

}  // namespace
}  // namespace rule_cleanup_test
}  // namespace zavel_transform_passes::domains::rule_cleanup
