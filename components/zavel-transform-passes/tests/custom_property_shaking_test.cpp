/*
 * Checks that shaking a sheet deletes the custom property declarations, registrations and ICSS
 * export entries that nothing kept can read, and reports the removals with family and reason. A
 * plan first lists the candidates to report and the byte spans to delete; each span is then
 * resolved to a node, and all are committed in one transaction. The tests follow that path from
 * whole sheets down to the plan, the listing for a single rule and the lookup of single nodes.
 * Commit counts come from shared telemetry, which is reset before a measured pass.
 */
#include "zavel-transform-passes/src/domains/custom_property.hpp"

#include "zavel-transform-cst/src/transform_ir/lowering.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zavel_transform_passes::domains::custom_property {
namespace custom_property_shaking_test {
namespace {

namespace transaction = helpers::ir_transaction;
using zavel_transform_cst::transform_ir::IrByteSpanV0;
using zavel_transform_cst::transform_ir::IrNodeKindV0;
using Names = std::vector<std::string>;

// Families and reasons are compared letter for letter with what the pass reports, so rewording one
// there means changing it here.
constexpr std::string_view DECLARATION = "customProperty";
constexpr std::string_view REGISTRATION = "customPropertyRegistration";
constexpr std::string_view EXPORT = "customPropertyIcssExport";
constexpr std::string_view UNREAD =
    "custom property declaration was absent from transitive var() references and the "
    "closed-style-world reachable custom-property set";
constexpr std::string_view IN_UNREACHABLE_RULE =
    "custom property declaration belonged to an unreachable closed-style-world rule";
constexpr std::string_view UNREGISTERED = "custom-property registration was absent from the "
                                          "closed-style-world reachable custom-property set";
constexpr std::string_view UNEXPORTED = "ICSS export declaration was absent from the "
                                        "closed-style-world reachable custom-property export set";

TransformIrV0 lower(std::string_view source) {
  return zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      source, StyleDialect::Css, "test");
}

// A removal as the tests read it: with the text of its span.
struct Removed {
  std::string name;
  // The two views need characters that outlive the Removed holding them, whereas name and text are
  // copies.
  std::string_view family;
  std::string_view reason;
  std::string text;
  // Offsets are not part of the comparison: two removals with the same text at different places
  // count as equal.
  bool operator==(const Removed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Removed& removed) {
  return out << removed.name << " " << removed.family << " «" << removed.text << "» ("
             << removed.reason << ")";
}

// Candidate spans are offsets, with an exclusive end, into the sheet as it was before the shake,
// so source has to be that text and not the shaken one.
std::vector<Removed> removed_of(std::string_view source,
                                std::span<const TransformSemanticRemovalCandidate> candidates) {
  std::vector<Removed> removed;
  for (const auto& candidate : candidates) {
    removed.push_back(
        {candidate.name, candidate.symbol_kind, candidate.reason,
         std::string(source.substr(candidate.start, candidate.end - candidate.start))});
  }
  return removed;
}

TEST(CustomPropertyTreeShake, DeletesWhatTheClosedWorldCannotRead) {
  struct Case {
    std::string_view name;
    std::string_view source;
    std::string_view shaken;
    std::vector<Removed> removed;
    Names custom_properties = {};
    // Unless a case says otherwise, .x is kept and .y is out of reach, while :root stays because
    // no class decides about it.
    Names classes = {"x"};
    Names keyframes = {};
  };
  // A span includes the semicolon where there is one; --b:2 has none, so :root{--a:1;} remains.
  // Being read elsewhere does not save a declaration in an unreachable rule: .y{--a:1} becomes
  // .y{} although .x reads --a. In :export{--a:1;b:2} with b kept, --a is unwanted both as a
  // declaration and as an export entry; both deletions start at one offset, and only the
  // declaration is deleted and reported. With no entry kept the whole rule goes, and its entries
  // are what is reported.
  const Case cases[] = {
      {"nothing unreachable",
       ":root{--a:1} .x{color:var(--a)}",
       ":root{--a:1} .x{color:var(--a)}",
       {}},
      {"an unread declaration of a kept rule",
       ":root{--a:1;--b:2} .x{color:var(--a)}",
       ":root{--a:1;} .x{color:var(--a)}",
       {{"--b", DECLARATION, UNREAD, "--b:2"}}},
      {"a declaration of an unreachable rule, its name read elsewhere",
       ".y{--a:1} :root{--a:2} .x{color:var(--a)}",
       ".y{} :root{--a:2} .x{color:var(--a)}",
       {{"--a", DECLARATION, IN_UNREACHABLE_RULE, "--a:1"}}},
      {"a registration out of reach",
       "@property --z{syntax:'*';inherits:false} .x{color:red}",
       " .x{color:red}",
       {{"--z", REGISTRATION, UNREGISTERED, "@property --z{syntax:'*';inherits:false}"}}},
      {"an export rule the caller names nothing of",
       "a{}:export{a:1;b:2}",
       "a{}",
       {{"a", EXPORT, UNEXPORTED, "a:1;"}, {"b", EXPORT, UNEXPORTED, "b:2"}}},
      {"an export entry the caller does not name",
       ":export{a:1;b:2}",
       ":export{a:1;}",
       {{"b", EXPORT, UNEXPORTED, "b:2"}},
       {"a"}},
      {"inside referenced keyframes, by name alone",
       "@keyframes spin{from{--k:1;--j:2}} .x{animation:spin 1s}",
       "@keyframes spin{from{--k:1;}} .x{animation:spin 1s}",
       {{"--j", DECLARATION, UNREAD, "--j:2"}},
       {"--k"}},
      {"inside unreferenced keyframes, all of them",
       "@keyframes spin{from{--k:1;--j:2}} .x{color:red}",
       "@keyframes spin{from{}} .x{color:red}",
       {{"--k", DECLARATION, IN_UNREACHABLE_RULE, "--k:1;"},
        {"--j", DECLARATION, IN_UNREACHABLE_RULE, "--j:2"}},
       {"--k"}},
      {"keyframes the caller names",
       "@keyframes spin{from{--k:1;--j:2}} .x{color:red}",
       "@keyframes spin{from{--k:1;}} .x{color:red}",
       {{"--j", DECLARATION, UNREAD, "--j:2"}},
       {"--k"},
       {"x"},
       {"spin"}},
      {"two deletions with one start: the earlier planned one",
       ":export{--a:1;b:2}",
       ":export{b:2}",
       {{"--a", DECLARATION, UNREAD, "--a:1;"}},
       {"b"}},
      {"a whole export rule takes the declarations inside it",
       ":export{--a:1}",
       "",
       {{"--a", EXPORT, UNEXPORTED, "--a:1"}}},
      {"what a rule the views cannot judge reads stays",
       ":root{--brand:blue} /* btn */ .btn{color:var(--brand)}",
       ":root{--brand:blue} /* btn */ .btn{color:var(--brand)}",
       {},
       {},
       {"btn"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TransformIrV0 ir = lower(c.source);
    // Planned before the pass runs, because the pass rewrites ir in place and the shaken sheet
    // would no longer give the same plan.
    const CustomPropertyTreeShakePlanV0 plan =
        collect_tree_shake_css_custom_property_replacements_from_ir(
            ir, StyleDialect::Css, c.custom_properties, c.keyframes, c.classes);
    // The telemetry outlives a case, so without the reset the commit count could include earlier
    // ones.
    transaction::reset_structural_ir_transaction_telemetry();
    const auto removals = tree_shake_css_custom_properties_with_ir_transaction_on_ir(
        ir, StyleDialect::Css, c.custom_properties, c.keyframes, c.classes);
    ASSERT_TRUE(removals);
    EXPECT_EQ(removed_of(c.source, *removals), c.removed);
    EXPECT_EQ(ir.source, c.shaken);
    // What the semantic check projects is what the pass removed, in one
    // transaction, and none without a deletion.
    EXPECT_EQ(plan.candidates, *removals);
    // Compared for emptiness only, since one deletion can stand for several removals: the export
    // rule holding a and b is one span but two candidates.
    EXPECT_EQ(plan.deletions.empty(), c.removed.empty());
    EXPECT_EQ(transaction::structural_ir_transaction_telemetry().transaction_commit_count,
              c.removed.empty() ? 0u : 1u);
  }
}

TEST(CustomPropertyTreeShake, ResolvesEveryTargetBeforeItCommits) {
  TransformIrV0 ir = lower(".y{--a:1} @property --r{syntax:'*';inherits:true}");
  // A registration node that starts before its keyword, as a recovered
  // parse may leave it: planned by its keyword, it resolves to no node,
  // while the declaration before it would.
  for (auto& node : ir.nodes) {
    // Moves the node off the offset its deletion is planned at, so the registration finds no match
    // while the declaration in .y still does. Were edits applied as they are resolved, .y could
    // already have lost its --a:1 when the error comes up.
    if (node.kind == IrNodeKindV0::AtRule) node.start -= 1;
  }
  const TransformIrV0 before = ir;
  transaction::reset_structural_ir_transaction_telemetry();
  const auto removals = tree_shake_css_custom_properties_with_ir_transaction_on_ir(
      ir, StyleDialect::Css, {}, {}, Names{"x"});
  ASSERT_FALSE(removals);
  const auto* missing = std::get_if<transaction::NoReplacementTarget>(&removals.error().shape);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->target_kind, static_cast<uint8_t>(CustomPropertyEditTarget::Registration));
  // A failure leaves no trace: the tree equals the copy taken after the shift, and neither a
  // commit nor a changed span is recorded.
  EXPECT_EQ(ir, before);
  EXPECT_EQ(transaction::structural_ir_transaction_telemetry().transaction_commit_count, 0u);
  EXPECT_TRUE(transaction::take_structural_ir_transaction_mutation_span_batches().empty());
}

TEST(CustomPropertyTreeShake, PlansDeletionsApartAndByStart) {
  const TransformIrV0 ir =
      lower(":export{--a:1;b:2} @property --r{syntax:'*';inherits:true} .y{--c:3}");
  // Naming b keeps the export rule and its b:2, which leaves --a as a deletion of its own.
  // Deletions are ordered by start across all kinds, whereas candidates keep the order of
  // planning.
  const CustomPropertyTreeShakePlanV0 plan =
      collect_tree_shake_css_custom_property_replacements_from_ir(ir, StyleDialect::Css, Names{"b"},
                                                                  {}, Names{"x"});
  std::vector<std::pair<std::string, uint8_t>> deletions;
  for (const auto& deletion : plan.deletions) {
    EXPECT_TRUE(deletion.text.empty());
    deletions.emplace_back(ir.source.substr(deletion.start, deletion.end - deletion.start),
                           deletion.target_kind);
  }
  EXPECT_EQ(deletions, (std::vector<std::pair<std::string, uint8_t>>{
                           {"--a:1;", static_cast<uint8_t>(CustomPropertyEditTarget::Declaration)},
                           {"@property --r{syntax:'*';inherits:true}",
                            static_cast<uint8_t>(CustomPropertyEditTarget::Registration)},
                           {"--c:3", static_cast<uint8_t>(CustomPropertyEditTarget::Declaration)},
                       }));
  // The registration comes first among the candidates, as planned.
  EXPECT_EQ(removed_of(ir.source, plan.candidates),
            (std::vector<Removed>{
                {"--r", REGISTRATION, UNREGISTERED, "@property --r{syntax:'*';inherits:true}"},
                {"--a", DECLARATION, UNREAD, "--a:1;"},
                {"--c", DECLARATION, IN_UNREACHABLE_RULE, "--c:3"},
            }));
}

TEST(CustomPropertyTreeShake, PushesTheRemovalsOfOneRule) {
  const auto view = [](std::string name, uint64_t start) {
    // Each span is four bytes long whatever the name, just enough to tell the declarations apart
    // by their starts at 0, 4, 8, 12 and 16.
    return CustomPropertyDeclarationIrViewV0{
        .name = std::move(name), .value = "1", .start = start, .end = start + 4};
  };
  // The names color and - lack the two leading hyphens and are not pushed even from an unreachable
  // rule. A bare -- does count as a custom property here, so it has to be in the reachable list to
  // be spared.
  const std::vector<CustomPropertyDeclarationIrViewV0> declarations = {
      view("color", 0), view("-", 4), view("--", 8), view("--a", 12), view("--b", 16)};
  const TransformSemanticRemovalCandidate listed{
      .name = "--b", .symbol_kind = DECLARATION, .reason = UNREAD, .start = 16, .end = 20};
  // Same name and span as listed, but under the export family. Duplicates are told by family as
  // well as by span, so this entry does not hold back the declaration removal of --b.
  const TransformSemanticRemovalCandidate other_family{
      .name = "--b", .symbol_kind = EXPORT, .reason = UNEXPORTED, .start = 16, .end = 20};
  struct Case {
    std::string_view name;
    bool rule_is_reachable;
    Names reachable;
    std::vector<TransformSemanticRemovalCandidate> before;
    Names pushed;
    std::string_view reason;
  };
  const Case cases[] = {
      {"a kept rule: its unread names", true, {"--", "--a"}, {}, {"--b"}, UNREAD},
      {"an unreachable rule: every custom property",
       false,
       {"--", "--a", "--b"},
       {},
       {"--", "--a", "--b"},
       IN_UNREACHABLE_RULE},
      {"a span listed already", true, {"--", "--a"}, {listed}, {}, UNREAD},
      {"a span listed under another family", true, {"--", "--a"}, {other_family}, {"--b"}, UNREAD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TransformSemanticRemovalCandidate> candidates = c.before;
    push_custom_property_rule_removals_from_declarations(candidates, declarations,
                                                         c.rule_is_reachable, c.reachable);
    // A shortened list would leave the loop below without a turn, and the case that expects no
    // pushes would pass by mistake.
    ASSERT_GE(candidates.size(), c.before.size());
    Names pushed;
    for (std::size_t i = c.before.size(); i < candidates.size(); ++i) {
      pushed.push_back(candidates[i].name);
      EXPECT_EQ(candidates[i].symbol_kind, DECLARATION);
      EXPECT_EQ(candidates[i].reason, c.reason);
      EXPECT_EQ(candidates[i].end - candidates[i].start, 4u);
    }
    EXPECT_EQ(pushed, c.pushed);
  }
}

TEST(CustomPropertyTreeShake, ResolvesADeletionToTheFirstLiveNodeOnItsSpan) {
  const TransformIrV0 ir = lower(":root{--a:1} @property --r{syntax:'*'} :export{b:2}");
  std::vector<IrByteSpanV0> declarations;
  // Collects --a:1, syntax:'*' and b:2 in node order. The last check drops the first of them and
  // so relies on --a:1 leading the list.
  for (const auto& node : ir.nodes) {
    if (node.kind == IrNodeKindV0::Declaration) declarations.emplace_back(node.start, node.end);
  }
  ASSERT_EQ(declarations.size(), 3u);
  // Takes the first occurrence, so the text of a case has to be in the sheet, and its first match
  // has to be the one meant.
  const auto span_of = [&](std::string_view text) {
    const uint64_t at = ir.source.find(text);
    return std::pair(at, at + text.size());
  };
  const auto target = [](CustomPropertyEditTarget kind) { return static_cast<uint8_t>(kind); };
  struct Case {
    std::string_view text;
    uint8_t target_kind;
    std::optional<IrNodeKindV0> found;  // else the target error
    std::vector<IrByteSpanV0> candidates = {};
  };
  // Both ends and the kind have to fit. The text --a: covers 6 to 10 where the node covers 6 to
  // 11, so it fails, and the error lists every declaration of the sheet. The full --a:1 asked for
  // as a registration lists the one at-rule instead. The kinds given as bare numbers fail with an
  // empty list.
  const Case cases[] = {
      {"--a:1", target(CustomPropertyEditTarget::Declaration), IrNodeKindV0::Declaration},
      {"b:2", target(CustomPropertyEditTarget::IcssExportEntry), IrNodeKindV0::Declaration},
      {"@property --r{syntax:'*'}", target(CustomPropertyEditTarget::Registration),
       IrNodeKindV0::AtRule},
      {":export{b:2}", target(CustomPropertyEditTarget::IcssExportRule), IrNodeKindV0::Rule},
      {"--a:1", 3, std::nullopt},
      {"--a:1", 9, std::nullopt},
      {"--a:", target(CustomPropertyEditTarget::Declaration), std::nullopt, declarations},
      {"--a:1",
       target(CustomPropertyEditTarget::Registration),
       std::nullopt,
       {span_of("@property --r{syntax:'*'}")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " as " + std::to_string(c.target_kind));
    const auto [start, end] = span_of(c.text);
    const TransformIrSourceReplacementV0 deletion{"", start, end, c.target_kind};
    const IrHelperResult<IrNodeIdV0> id = custom_property_deletion_node_id(ir, deletion);
    if (c.found) {
      ASSERT_TRUE(id);
      EXPECT_EQ(ir.nodes[*id].kind, *c.found);
      EXPECT_EQ(ir.nodes[*id].start, start);
      EXPECT_EQ(ir.nodes[*id].end, end);
      continue;
    }
    ASSERT_FALSE(id);
    // The error is compared whole: it carries the requested span and kind next to the candidates,
    // which tells a caller which deletion failed.
    EXPECT_EQ(id.error(), (transaction::IrTransactionHelperError{
                              transaction::NoReplacementTarget{.candidates = c.candidates,
                                                               .start = start,
                                                               .end = end,
                                                               .target_kind = c.target_kind}}));
  }

  // A deleted node is none to resolve to, nor to list.
  TransformIrV0 edited = ir;
  const auto [start, end] = span_of("--a:1");
  for (auto& node : edited.nodes) {
    // The node is only flagged and stays in the list with its span, so the lookup has to heed the
    // flag; matching by span and kind alone would still find it.
    if (node.kind == IrNodeKindV0::Declaration && node.start == start) node.deleted = true;
  }
  const TransformIrSourceReplacementV0 deletion{"", start, end,
                                                target(CustomPropertyEditTarget::Declaration)};
  const IrHelperResult<IrNodeIdV0> gone = custom_property_deletion_node_id(edited, deletion);
  ASSERT_FALSE(gone);
  const auto* missing = std::get_if<transaction::NoReplacementTarget>(&gone.error().shape);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->candidates,
            std::vector<IrByteSpanV0>(declarations.begin() + 1, declarations.end()));
}

}  // namespace
}  // namespace custom_property_shaking_test
}  // namespace zavel_transform_passes::domains::custom_property
