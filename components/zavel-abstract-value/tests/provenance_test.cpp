/*
 * Checks how an abstract class value is explained as a provenance tree, first as short readable
 * text and then as the JSON record that is written out. The tests feed JSON values through
 * value_of, build the tree with summarize_abstract_class_value_provenance_tree and compare the
 * outcome with a table row. tree_text and node_line show the shape of the tree, while compact_json
 * shows the full record with its reason sentences. The middle test leaves the shape aside and
 * looks at the root operation for one tag after another.
 */
#include "zavel-abstract-value/src/provenance.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zavel_abstract_value::provenance {
namespace {

using Value = AbstractClassValueV0;

// Values are given as their JSON form, which the reader takes as written.
Value value_of(std::string_view json) {
  base::Result<Value> value = read_abstract_class_value(json);
  if (!value) {
    // Records the failure without leaving the function, as the fatal gtest macros cannot be used
    // where a value is returned. The caller goes on with a default value, so a bad row may report
    // twice but does not stop the table.
    ADD_FAILURE() << json << ": " << value.error();
    return {};
  }
  return *std::move(value);
}

// One line per node: operation, result kind, <provenance>, {detail}; children
// indented under the root.
std::string node_line(const AbstractClassValueProvenanceNodeV0& node) {
  std::string line = std::string(node.operation) + " " + std::string(node.result_kind);
  // The optional parts have brackets of their own, so a missing provenance and a missing detail
  // look different in the text. A detail that is present but empty still prints as {}.
  if (node.result_provenance)
    line += " <" + std::string(provenance_name(*node.result_provenance)) + ">";
  if (node.detail) line += " {" + *node.detail + "}";
  return line;
}

// Goes one level below the root. Children of a child would not show here, so a match of this text
// says nothing about them; the JSON comparison does, as each node writes its own children there.
std::string tree_text(std::string_view value_json) {
  const AbstractClassValueProvenanceTreeV0 tree =
      summarize_abstract_class_value_provenance_tree(value_of(value_json));
  std::string text = node_line(tree.root);
  for (const AbstractClassValueProvenanceNodeV0& child : tree.root.children) {
    text += "\n  " + node_line(child);
  }
  return text;
}

// Without a tag the root operation follows the value kind, as in topDomain; with one it follows
// the tag, as in unconstrainedInput. Constraint kinds hang what they keep below the root, while
// exact, finite and automaton values put it into the root's detail.
TEST(ProvenanceTree, ExplainsEachKindWithItsKeptConstraints) {
  struct Case {
    std::string_view value;
    std::string_view tree;
  };
  // Children come in a fixed order: prefix, suffix, length, must and may characters. The automaton
  // key 2:0:1:0:a:1 follows the JSON fields: two states, start 0, accepting 1, then the transition
  // from 0 on a to 1. Without accepting states and transitions the separators stay, as in 1:0::.
  const Case cases[] = {
      {R"({"kind":"bottom"})", "bottomDomain bottom"},
      {R"({"kind":"exact","value":"btn"})", "exactLiteral exact {value=btn}"},
      {R"({"kind":"finiteSet","values":["a","b","c"]})",
       "finiteSetDomain finiteSet {valueCount=3}"},
      {R"({"kind":"automaton","automaton":{"stateCount":2,"startState":0,"acceptStates":[1],)"
       R"("transitions":[{"from":0,"symbol":"a","to":1}]}})",
       "automatonDomain automaton {stateCount=2,transitionCount=1,key=automaton:2:0:1:0:a:1}"},
      // A tag names the operation, and an automaton keeps its detail.
      {R"({"kind":"automaton","automaton":{"stateCount":1,"startState":0,"acceptStates":[],)"
       R"("transitions":[]},"provenance":"automatonJoin"})",
       "automatonJoin automaton <automatonJoin> "
       "{stateCount=1,transitionCount=0,key=automaton:1:0::}"},
      {R"({"kind":"prefix","prefix":"btn-","provenance":"prefixJoinLcp"})",
       "prefixJoinLongestCommonPrefix prefix <prefixJoinLcp>\n"
       "  prefixConstraint constraint {prefix=btn-}"},
      {R"({"kind":"suffix","suffix":"-lg"})",
       "constraintDomain suffix\n  suffixConstraint constraint {suffix=-lg}"},
      {R"({"kind":"prefixSuffix","prefix":"a-","suffix":"-z","minLength":5})",
       "constraintDomain prefixSuffix\n"
       "  prefixConstraint constraint {prefix=a-}\n"
       "  suffixConstraint constraint {suffix=-z}\n"
       "  lengthConstraint constraint {minLength=5}"},
      {R"({"kind":"charInclusion","mustChars":"","mayChars":"","mayIncludeOtherChars":true})",
       "constraintDomain charInclusion"},
      // An empty allowed set still excludes every character.
      {R"({"kind":"charInclusion","mustChars":"","mayChars":""})",
       "constraintDomain charInclusion\n  characterMayConstraint constraint {mayChars=}"},
      {R"({"kind":"charInclusion","mustChars":"-","mayChars":"-ab"})",
       "constraintDomain charInclusion\n"
       "  characterMustConstraint constraint {mustChars=-}\n"
       "  characterMayConstraint constraint {mayChars=-ab}"},
      {R"({"kind":"composite","minLength":4,"mustChars":"","mayChars":"",)"
       R"("mayIncludeOtherChars":true})",
       "constraintDomain composite\n  lengthConstraint constraint {minLength=4}"},
      {R"({"kind":"composite","prefix":"p","suffix":"s","minLength":3,"mustChars":"x",)"
       R"("mayChars":"psx","provenance":"compositeJoin"})",
       "reducedProductJoin composite <compositeJoin>\n"
       "  prefixConstraint constraint {prefix=p}\n"
       "  suffixConstraint constraint {suffix=s}\n"
       "  lengthConstraint constraint {minLength=3}\n"
       "  characterMustConstraint constraint {mustChars=x}\n"
       "  characterMayConstraint constraint {mayChars=psx}"},
      {R"({"kind":"top","provenance":"unconstrainedInput"})",
       "unconstrainedInput top <unconstrainedInput>"},
      {R"({"kind":"top"})", "topDomain top"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(tree_text(c.value), c.tree);
  }
}

// Catches a tag paired with its neighbour's operation.
TEST(ProvenanceTree, NamesTheOperationOfEveryTag) {
  struct Case {
    std::string_view tag;
    std::string_view operation;
  };
  // Several tags share an operation, such as the three for finiteSetWidening. The test does not
  // compare the table with the full set of tags, so a new tag is covered once it has a row here.
  const Case cases[] = {
      {"finiteSetWideningChars", "finiteSetWidening"},
      {"finiteSetWideningComposite", "finiteSetWidening"},
      {"finiteSetWideningAutomaton", "finiteSetWidening"},
      {"automatonJoin", "automatonJoin"},
      {"automatonConcat", "automatonConcat"},
      {"prefixJoinLcp", "prefixJoinLongestCommonPrefix"},
      {"suffixJoinLcs", "suffixJoinLongestCommonSuffix"},
      {"prefixSuffixJoin", "reducedProductJoin"},
      {"compositeJoin", "reducedProductJoin"},
      {"compositeConcat", "reducedProductConcat"},
      {"unconstrainedInput", "unconstrainedInput"},
      {"automatonStateLimit", "automatonStateWidening"},
      {"flowIterationLimit", "flowIterationWidening"},
      {"missingFlowPredecessor", "missingFlowPredecessor"},
      {"joinUnrepresentable", "unrepresentableJoin"},
      {"concatenationUnrepresentable", "unrepresentableConcatenation"},
      {"reducedProductUnconstrained", "reducedProductUnconstrained"},
      {"automatonLanguageCardinalityLimit", "automatonLanguageCardinalityWidening"},
      {"automatonMaterializedByteLimit", "automatonMaterializedByteWidening"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    // The tag sits on a top value, where it alone decides the operation: without it the same value
    // gives topDomain.
    const AbstractClassValueProvenanceTreeV0 tree = summarize_abstract_class_value_provenance_tree(
        value_of(R"({"kind":"top","provenance":")" + std::string(c.tag) + R"("})"));
    EXPECT_EQ(tree.root.operation, c.operation);
  }
}

std::string compact_json(const AbstractClassValueProvenanceTreeV0& tree) {
  // Compact layout adds no spaces or line breaks, so the comparison is exact down to the key
  // order.
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, tree);
  return writer.take_text();
}

TEST(ProvenanceTree, WritesTheRecordWithTheValueAndItsReasons) {
  struct Case {
    std::string_view value;
    std::string_view json;
  };
  // A tag appears in three places: inside the value, as valueProvenance and as the root's
  // resultProvenance. The prefix row has all three, while the constraint below its root has no
  // provenance of its own.
  const Case cases[] = {
      {R"({"kind":"prefix","prefix":"btn-","provenance":"prefixJoinLcp"})",
       R"({"schemaVersion":"0","product":"zavel-abstract-value.provenance-tree",)"
       R"("valueKind":"prefix","value":{"kind":"prefix","prefix":"btn-",)"
       R"("provenance":"prefixJoinLcp"},"valueProvenance":"prefixJoinLcp",)"
       R"("root":{"operation":"prefixJoinLongestCommonPrefix","resultKind":"prefix",)"
       R"("resultProvenance":"prefixJoinLcp",)"
       R"("reason":"branch merge retained the meaningful longest common prefix",)"
       R"("children":[{"operation":"prefixConstraint","resultKind":"constraint",)"
       R"("detail":"prefix=btn-","reason":"constraint retained by the abstract value domain",)"
       R"("children":[]}]}})"},
      // No provenance and no detail are left out; children are always written.
      {R"({"kind":"bottom"})",
       R"({"schemaVersion":"0","product":"zavel-abstract-value.provenance-tree",)"
       R"("valueKind":"bottom","value":{"kind":"bottom"},)"
       R"("root":{"operation":"bottomDomain","resultKind":"bottom",)"
       R"("reason":"no class value can satisfy the current constraints","children":[]}})"},
      {R"({"kind":"exact","value":"btn"})",
       R"({"schemaVersion":"0","product":"zavel-abstract-value.provenance-tree",)"
       R"("valueKind":"exact","value":{"kind":"exact","value":"btn"},)"
       R"("root":{"operation":"exactLiteral","resultKind":"exact","detail":"value=btn",)"
       R"("reason":"the class value is known exactly","children":[]}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(compact_json(summarize_abstract_class_value_provenance_tree(value_of(c.value))),
              c.json);
  }
}

}  // namespace
}  // namespace zavel_abstract_value::provenance
