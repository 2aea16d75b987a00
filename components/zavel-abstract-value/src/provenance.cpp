/*
 * Explains an abstract class value as a small tree: a root telling how the value came about, and
 * one child for each explicit constraint it keeps. The root's wording comes from one of two
 * constant tables, by provenance tag when the value has one and by kind otherwise. A visitor over
 * the value's shape then appends the children, while a separate helper gives the root a detail for
 * shapes that are better summed up by a text or a count. The tables are indexed by enumerator
 * value, so their row order has to follow the enumerations.
 */
#include "zavel-abstract-value/src/provenance.hpp"

#include "zavel-abstract-value/src/automaton.hpp"

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>

namespace zavel_abstract_value::provenance {
namespace {

using Value = AbstractClassValueV0;
using Node = AbstractClassValueProvenanceNodeV0;
using Provenance = AbstractClassValueProvenanceV0;

// Both views point at string literals, which last for the whole program, so steps can be copied
// freely.
struct Step {
  std::string_view operation;
  std::string_view reason;
};

// Indexed by the tag's enumerator value.
constexpr std::array<Step, 19> STEP_OF_PROVENANCE = {{
    {"finiteSetWidening", "large finite set widened to character constraints"},
    {"finiteSetWidening", "large finite set widened to preserved edge and character constraints"},
    {"finiteSetWidening", "large finite set widened to a bounded deterministic string automaton"},
    {"automatonJoin", "finite string languages were merged through automaton union"},
    {"automatonConcat", "finite string languages were concatenated through automaton composition"},
    {"prefixJoinLongestCommonPrefix", "branch merge retained the meaningful longest common prefix"},
    {"suffixJoinLongestCommonSuffix", "branch merge retained the meaningful longest common suffix"},
    {"reducedProductJoin", "reduced product combined compatible constraints from multiple domains"},
    {"reducedProductJoin", "reduced product combined compatible constraints from multiple domains"},
    {"reducedProductConcat",
     "reduced product concatenated compatible constraints without widening to top"},
    {"unconstrainedInput", "the producing input did not provide a finite class-value constraint"},
    {"automatonStateWidening", "the finite language exceeded the bounded automaton state limit"},
    {"flowIterationWidening", "the class-value flow did not converge within its iteration limit"},
    {"missingFlowPredecessor", "a referenced flow predecessor was unavailable"},
    {"unrepresentableJoin",
     "the joined class-value constraints had no sound bounded representation"},
    {"unrepresentableConcatenation",
     "the concatenated class-value constraints had no sound bounded representation"},
    {"reducedProductUnconstrained", "the reduced product retained no constraining axis"},
    {"automatonLanguageCardinalityWidening",
     "the finite language exceeded the preconstruction cardinality limit"},
    {"automatonMaterializedByteWidening",
     "the finite language exceeded the preconstruction materialized-byte limit"},
}};
// Compares the size only, not the order: a row belongs at its enumerator's position, since a row
// in the wrong place still compiles and gives another tag's explanation.
static_assert(STEP_OF_PROVENANCE.size() ==
                  static_cast<std::size_t>(Provenance::AutomatonMaterializedByteLimit) + 1,
              "one step per provenance tag");

// Shared by five kinds, at indexes 4 to 8. Their roots read alike apart from the kind label, and
// the children tell which constraints hold.
constexpr Step CONSTRAINT_DOMAIN_STEP = {
    "constraintDomain", "the class value is represented by explicit domain constraints"};

// Indexed by `AbstractClassValueKind`: the root of a value without a tag.
constexpr std::array<Step, 10> STEP_OF_KIND = {{
    {"bottomDomain", "no class value can satisfy the current constraints"},
    {"exactLiteral", "the class value is known exactly"},
    {"finiteSetDomain", "the class value is one of a bounded set"},
    {"automatonDomain",
     "the class value is represented by a bounded deterministic string automaton"},
    CONSTRAINT_DOMAIN_STEP,
    CONSTRAINT_DOMAIN_STEP,
    CONSTRAINT_DOMAIN_STEP,
    CONSTRAINT_DOMAIN_STEP,
    CONSTRAINT_DOMAIN_STEP,
    {"topDomain", "the class value is unconstrained"},
}};
// Ties the table to the label list, so a kind added there without a row here stops the build. As
// above, the order is not checked.
static_assert(STEP_OF_KIND.size() == CLASS_VALUE_KIND_LABELS.size(), "one step per kind");

// Takes the place of a class value kind in the children, which describe one constraint and not a
// whole value.
constexpr std::string_view CONSTRAINT_KIND = "constraint";
constexpr std::string_view CONSTRAINT_REASON = "constraint retained by the abstract value domain";

// The children of each shape, appended to `out`.
class ConstraintChildren {
public:
  // Keeps a reference and only appends, so the vector must outlive the visitor and must not be
  // moved from during the visit.
  explicit ConstraintChildren(std::vector<Node>& out) : out_(out) {}

  void operator()(const Value::Prefix& prefix) { add_prefix(prefix.prefix); }
  void operator()(const Value::Suffix& suffix) { add_suffix(suffix.suffix); }
  // The length is added unconditionally here, unlike in a composite. Prefix "btn-", suffix "-lg"
  // and minimum 7 give "prefix=btn-", "suffix=-lg" and "minLength=7", in that order.
  void operator()(const Value::PrefixSuffix& affixes) {
    add_prefix(affixes.prefix);
    add_suffix(affixes.suffix);
    add_min_length(affixes.min_length);
  }
  void operator()(const Value::CharInclusion& inclusion) {
    add_chars(inclusion.must_chars, inclusion.may_chars, inclusion.may_include_other_chars);
  }
  // The first three tests ask whether a constraint is present, not whether it says much: a minimum
  // length set to 0 still gives "minLength=0".
  void operator()(const Value::Composite& composite) {
    if (composite.prefix) add_prefix(*composite.prefix);
    if (composite.suffix) add_suffix(*composite.suffix);
    if (composite.min_length) add_min_length(*composite.min_length);
    add_chars(composite.must_chars, composite.may_chars, composite.may_include_other_chars);
  }
  // Bottom, exact, finite sets, automata and top keep no explicit constraint.
  template <class Shape> void operator()(const Shape&) {}

private:
  // The detail is built as an owned string, so `value` may be a temporary, as it is for the
  // length. The other texts passed on are literals or constants.
  void add(std::string_view operation, std::string_view name, std::string_view value) {
    out_.push_back({.operation = operation,
                    .result_kind = CONSTRAINT_KIND,
                    .detail = std::string(name).append("=").append(value),
                    .reason = CONSTRAINT_REASON});
  }
  void add_prefix(std::string_view prefix) { add("prefixConstraint", "prefix", prefix); }
  void add_suffix(std::string_view suffix) { add("suffixConstraint", "suffix", suffix); }
  void add_min_length(uint64_t min_length) {
    add("lengthConstraint", "minLength", std::to_string(min_length));
  }
  // The allowed set is a constraint even when empty: it then admits only
  // strings of no character.
  void add_chars(std::string_view must_chars, std::string_view may_chars,
                 bool may_include_other_chars) {
    // An empty required set demands nothing, so it gets no node. The allowed set is left out when
    // other characters may occur, because it then rules nothing out. With both sets empty and no
    // others allowed, the one node reads "mayChars=".
    if (!must_chars.empty()) add("characterMustConstraint", "mustChars", must_chars);
    if (!may_include_other_chars) add("characterMayConstraint", "mayChars", may_chars);
  }

  std::vector<Node>& out_;
};

// Covers the shapes whose content would otherwise not show in the tree, as they add no children. A
// finite set of three texts gives "valueCount=3", without listing them.
std::optional<std::string> root_detail(const Value& value) {
  if (const auto* exact = std::get_if<Value::Exact>(&value.shape)) return "value=" + exact->value;
  if (const auto* set = std::get_if<Value::FiniteSet>(&value.shape)) {
    return "valueCount=" + std::to_string(set->values.size());
  }
  if (const auto* automaton = std::get_if<Value::Automaton>(&value.shape)) {
    const AbstractStringAutomatonV0& language = automaton->automaton;
    // Sizes first, then the key of the language itself: 3 states and 2 transitions start with
    // "stateCount=3,transitionCount=2,key=".
    return "stateCount=" + std::to_string(language.state_count) +
           ",transitionCount=" + std::to_string(language.transitions.size()) +
           ",key=" + automaton::automaton_key(language);
  }
  // The constraint shapes end here because their children carry the content; bottom and top have
  // nothing further to tell.
  return std::nullopt;
}

}  // namespace

AbstractClassValueProvenanceTreeV0
summarize_abstract_class_value_provenance_tree(const AbstractClassValueV0& value) {
  const AbstractClassValueKind kind = class_value_kind(value);
  const std::optional<Provenance> tag = class_value_provenance(value);
  // The tag wins over the kind because it says why the value has its shape. A top value tagged
  // AutomatonMaterializedByteLimit takes row 18, the byte limit explanation, while its result kind
  // is still the label for top; untagged, it would read "topDomain".
  const Step step = tag ? STEP_OF_PROVENANCE[static_cast<std::size_t>(*tag)]
                        : STEP_OF_KIND[static_cast<std::size_t>(kind)];
  Node root{.operation = step.operation,
            .result_kind = class_value_kind_label(kind),
            .result_provenance = tag,
            .detail = root_detail(value),
            .reason = step.reason};
  // Fills the children in place, so it has to run before `root` is moved into the result.
  std::visit(ConstraintChildren(root.children), value.shape);
  return {.value_kind = kind, .value = value, .value_provenance = tag, .root = std::move(root)};
}

}  // namespace zavel_abstract_value::provenance
