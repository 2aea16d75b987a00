/*
 * Builds the rewrite rules that one pass gives to the e-graph. rewrite_rules_for_pass picks a
 * group by pass id; most rules are rows of constant text read by egraph::read_rule, while those
 * that need arithmetic or a look inside a class go through applier_rule with an applier object.
 * Both appliers end in merge_with_number, which adds the result as a node and merges it with the
 * matched class. The order of names in an applier's variables() is the order in which its
 * apply_one indexes `bound`, so the two must change together.
 */
#include "zavel-transform-egraph/src/rules.hpp"

#include "egraph/src/sexpr.hpp"
#include "zavel-transform-egraph/src/language.hpp"

#include <cassert>
#include <memory>
#include <utility>

namespace zavel_transform_egraph::rules {

namespace {

using egraph::ClassId;
using egraph::EGraph;
using language::CssRewriteKind;
using language::op_of;

// The first node of `kind` in the class holding `id`, in class order.
std::optional<egraph::NodeId> first_node_of_kind(const EGraph& graph, ClassId id,
                                                 CssRewriteKind kind) {
  // The id may have been merged into another class since it was bound, so find resolves it before
  // the nodes are listed.
  for (const egraph::NodeId node : graph.class_nodes(graph.find(id))) {
    if (graph.node(node).op == op_of(kind)) return node;
  }
  return std::nullopt;
}

// A class can hold several equal forms, so an operand written as "(+ 1 2)" also yields a number
// once 3 has been merged into its class.
std::optional<int64_t> first_number(const EGraph& graph, ClassId id) {
  const std::optional<egraph::NodeId> node = first_node_of_kind(graph, id, CssRewriteKind::Num);
  if (!node) return std::nullopt;
  const std::optional<int64_t> value = language::read_number_leaf(graph.node(*node).leaf);
  assert(value && "a number node whose text is no number");
  return value;
}

// Merges `matched` with the number `value`, under the unit class `unit` when
// given; the matched class when that changed anything.
std::vector<ClassId> merge_with_number(EGraph& graph, ClassId matched, int64_t value,
                                       std::optional<ClassId> unit) {
  ClassId result = graph.add(op_of(CssRewriteKind::Num), std::to_string(value));
  if (unit) {
    // The number comes first and the unit second, the child order that SelfSubtractionApplier
    // relies on when it reads children[1].
    const ClassId children[] = {result, *unit};
    result = graph.add(op_of(CssRewriteKind::Unit), "", children);
  }
  if (!graph.union_classes(matched, result)) return {};
  // Resolved again, because the union may have made another id the representative.
  return {graph.find(matched)};
}

// "(- ?a ?a)": zero, of the unit of the operand's class when it holds a
// number with a unit, since "5px - 5px" is "0px", not the plain number 0.
class SelfSubtractionApplier final : public egraph::Applier {
public:
  [[nodiscard]] std::vector<std::string> variables() const override { return {"?a"}; }

  std::vector<ClassId> apply_one(EGraph& graph, ClassId matched,
                                 std::span<const ClassId> bound) const override {
    // For "(- (unit 5 px) (unit 5 px))" the class of ?a holds a Unit node whose second child is
    // px, which gives "(unit 0 px)". For "(- 5 5)" there is no Unit node and the result is the
    // plain 0.
    std::optional<ClassId> unit;
    if (const auto node = first_node_of_kind(graph, bound[0], CssRewriteKind::Unit)) {
      unit = graph.node(*node).children[1];
    }
    return merge_with_number(graph, matched, 0, unit);
  }
};

// None covers both failures, a searcher that does not read and a rule that make_rule refuses, so
// the caller decides whether to go on without the rule.
std::optional<egraph::Rule> applier_rule(std::string name, std::string_view searcher,
                                         std::shared_ptr<const egraph::Applier> applier) {
  base::Result<egraph::Pattern> pattern =
      egraph::read_pattern(language::css_rewrite_language(), searcher);
  if (!pattern) return std::nullopt;
  base::Result<egraph::Rule> rule =
      egraph::make_rule(std::move(name), std::move(*pattern), std::move(applier));
  if (!rule) return std::nullopt;
  return std::move(*rule);
}

struct PatternRow {
  std::string_view name;
  std::string_view searcher;
  std::string_view right;
};

// Appends in row order, on which the fixed rule order of each pass rests.
void add_pattern_rules(std::vector<egraph::Rule>& rules, std::span<const PatternRow> rows) {
  for (const PatternRow& row : rows) {
    base::Result<egraph::Rule> rule = egraph::read_rule(
        language::css_rewrite_language(), std::string(row.name), row.searcher, row.right);
    assert(rule && "a constant rule that does not read");
    rules.push_back(std::move(*rule));
  }
}

// A repeated variable must match the same class at each place. "(box4 1 2 3 2)" fits only the last
// row and gives "(box3 1 2 3)", while "(box4 1 1 1 1)" fits all three searchers, as ?a and ?b may
// match the same class.
constexpr PatternRow SHORTHAND_RULES[] = {
    {"box4-all-equal", "(box4 ?a ?a ?a ?a)", "(box1 ?a)"},
    {"box4-vertical-horizontal", "(box4 ?a ?b ?a ?b)", "(box2 ?a ?b)"},
    {"box4-horizontal-pair", "(box4 ?a ?b ?c ?b)", "(box3 ?a ?b ?c)"},
};

// :is() takes its specificity from its argument, so one argument can stand alone. :where() always
// has specificity zero, so its rule removes the duplicate but keeps the wrapper.
constexpr PatternRow SELECTOR_RULES[] = {
    {"single-is-selector", "(is ?a)", "?a"},
    {"nested-is-selector", "(is (is ?a))", "?a"},
    {"duplicate-is-selector", "(is (list ?a ?a))", "?a"},
    {"duplicate-where-selector", "(where (list ?a ?a))", "(where ?a)"},
};

// The calc() rules before "self-sub", which is written as code, and those
// between it and the folding rules.
constexpr PatternRow CALC_IDENTITY_RULES[] = {
    {"unwrap-calc", "(calc ?a)", "?a"},
    {"add-zero-right", "(+ ?a 0)", "?a"},
    {"add-zero-left", "(+ 0 ?a)", "?a"},
    {"sub-zero-right", "(- ?a 0)", "?a"},
};

// Patterns match by position, so each product identity is stated for both operand orders. Division
// has only the right-hand form, since 1 divided by a value is not that value.
constexpr PatternRow CALC_PRODUCT_RULES[] = {
    {"mul-one-right", "(* ?a 1)", "?a"}, {"mul-one-left", "(* 1 ?a)", "?a"},
    {"mul-zero-right", "(* ?a 0)", "0"}, {"mul-zero-left", "(* 0 ?a)", "0"},
    {"div-one-right", "(/ ?a 1)", "?a"},
};

// ?p, the prefixed property, is absent on the right: the peer's property, the value and the
// importance are what remain.
constexpr PatternRow STALE_PREFIX_RULES[] = {
    {"stale-prefix-exact-peer", "(stale-prefix-decl ?p ?u ?v ?i)", "(decl ?u ?v ?i)"},
};

// `same_unit` decides whether "?u" is passed on as a third variable, so it must be true exactly
// for the searchers that contain ?u.
struct FoldRow {
  std::string_view name;
  std::string_view searcher;
  bool subtract;
  bool same_unit;
};

// The plain rows also match operands with units, but then change nothing where the operand classes
// hold no Num. For "(+ (unit 5 px) (unit 3 px))" it is the same-unit row that binds 5, 3 and px
// and adds "(unit 8 px)".
constexpr FoldRow FOLD_RULES[] = {
    {"constfold-add-number", "(+ ?a ?b)", false, false},
    {"constfold-add-same-unit", "(+ (unit ?a ?u) (unit ?b ?u))", false, true},
    {"constfold-sub-number", "(- ?a ?b)", true, false},
    {"constfold-sub-same-unit", "(- (unit ?a ?u) (unit ?b ?u))", true, true},
};

// The order is four identities, self-sub, five product and division rules, then four folds,
// fourteen in all.
std::vector<egraph::Rule> calc_rules() {
  std::vector<egraph::Rule> rules;
  add_pattern_rules(rules, CALC_IDENTITY_RULES);
  if (auto self_sub =
          applier_rule("self-sub", "(- ?a ?a)", std::make_shared<SelfSubtractionApplier>())) {
    rules.push_back(std::move(*self_sub));
  }
  add_pattern_rules(rules, CALC_PRODUCT_RULES);
  for (const FoldRow& row : FOLD_RULES) {
    // A rule that cannot be formed is left out and the others stay.
    if (auto rule =
            calc_const_fold_rule(std::string(row.name), row.searcher, row.subtract,
                                 row.same_unit ? std::optional<std::string>("?u") : std::nullopt)) {
      rules.push_back(std::move(*rule));
    }
  }
  return rules;
}

}  // namespace

// The names serve only variables(); apply_one works by position and never looks at them.
ConstFoldSameUnitApplier::ConstFoldSameUnitApplier(std::string first_operand,
                                                   std::string second_operand,
                                                   std::optional<std::string> unit, bool subtract)
    : first_operand_(std::move(first_operand)), second_operand_(std::move(second_operand)),
      unit_(std::move(unit)), subtract_(subtract) {}

std::vector<std::string> ConstFoldSameUnitApplier::variables() const {
  std::vector<std::string> names{first_operand_, second_operand_};
  if (unit_) names.push_back(*unit_);
  return names;
}

// bound[2] exists only when a unit variable was named, so it is read only under that condition.
std::vector<ClassId> ConstFoldSameUnitApplier::apply_one(EGraph& graph, ClassId matched,
                                                         std::span<const ClassId> bound) const {
  const std::optional<int64_t> first = first_number(graph, bound[0]);
  if (!first) return {};
  const std::optional<int64_t> second = first_number(graph, bound[1]);
  if (!second) return {};
  int64_t result = 0;
  const bool overflowed = subtract_ ? __builtin_sub_overflow(*first, *second, &result)
                                    : __builtin_add_overflow(*first, *second, &result);
  // For 9223372036854775807 plus 1 the matched class stays as it was and the sum remains unfolded.
  if (overflowed) return {};
  return merge_with_number(graph, matched, result,
                           unit_ ? std::optional<ClassId>(bound[2]) : std::nullopt);
}

std::optional<egraph::Rule> calc_const_fold_rule(std::string name, std::string_view searcher,
                                                 bool subtract,
                                                 std::optional<std::string> unit_variable) {
  return applier_rule(
      std::move(name), searcher,
      std::make_shared<ConstFoldSameUnitApplier>("?a", "?b", std::move(unit_variable), subtract));
}

std::optional<std::vector<egraph::Rule>> rewrite_rules_for_pass(std::string_view pass_id) {
  std::vector<egraph::Rule> rules;
  if (pass_id == "shorthand-combining") {
    add_pattern_rules(rules, SHORTHAND_RULES);
  } else if (pass_id == "selector-is-where-compression") {
    add_pattern_rules(rules, SELECTOR_RULES);
  } else if (pass_id == "calc-reduction") {
    rules = calc_rules();
  } else if (pass_id == "stale-prefix-removal") {
    add_pattern_rules(rules, STALE_PREFIX_RULES);
  } else {
    // An unknown id gives no list at all, which a caller can tell apart from a pass with an empty
    // list.
    return std::nullopt;
  }
  return rules;
}

}  // namespace zavel_transform_egraph::rules
