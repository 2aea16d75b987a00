// A small arithmetic term language for the e-graph's tests, benchmark and
// fuzz target: signed 64-bit numbers, symbols and a few operators of fixed
// arity. A leaf that reads as a number is kept in canonical decimal, so "+5"
// and "5" are one node.
#pragma once

#include "base/src/result.hpp"
#include "egraph/src/egraph.hpp"
#include "egraph/src/rewrite.hpp"
#include "egraph/src/term.hpp"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace egraph::testing {

enum ArithOp : Op { NUM, SYMBOL, ADD, SUB, MUL, NEG };

struct ArithOperator {
  ArithOp op;
  std::string_view text;
  std::size_t arity;
};

inline constexpr std::array<ArithOperator, 4> ARITH_OPERATORS{{
    {ADD, "+", 2},
    {SUB, "-", 2},
    {MUL, "*", 2},
    {NEG, "neg", 1},
}};

/// The value of a leaf written as an optional sign and decimal digits that
/// fits 64 bits.
inline std::optional<int64_t> arith_number(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    digits.remove_prefix(1);
  }
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  // from_chars takes a "-" but no "+".
  const std::string_view signed_text = text.front() == '+' ? digits : text;
  int64_t value = 0;
  const auto [end, error] =
      std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), value);
  if (error != std::errc{} || end != signed_text.data() + signed_text.size()) {
    return std::nullopt;
  }
  return value;
}

class ArithLanguage final : public Language {
public:
  base::Result<NodeHead> read_node(std::string_view text, std::size_t child_count) const override {
    if (child_count == 0) {
      if (const std::optional<int64_t> number = arith_number(text)) {
        return NodeHead{.op = NUM, .leaf = std::to_string(*number)};
      }
      return NodeHead{.op = SYMBOL, .leaf = std::string(text)};
    }
    for (const ArithOperator& row : ARITH_OPERATORS) {
      if (row.text == text && row.arity == child_count) {
        return NodeHead{.op = row.op, .leaf = {}};
      }
    }
    return tl::make_unexpected("no operator \"" + std::string(text) + "\" with " +
                               std::to_string(child_count) + " children");
  }

  std::string_view node_text(Op op, std::string_view leaf) const override {
    for (const ArithOperator& row : ARITH_OPERATORS) {
      if (row.op == op) {
        return row.text;
      }
    }
    return leaf;
  }
};

/// Folds a sum of two numbers: reads "?a" and "?b", takes the first number
/// e-node of each class, and merges the matched class with their sum. A sum
/// past 64 bits, or a class without a number, changes nothing.
class ArithFoldApplier final : public Applier {
public:
  std::vector<std::string> variables() const override { return {"?a", "?b"}; }

  std::vector<ClassId> apply_one(EGraph& graph, ClassId matched,
                                 std::span<const ClassId> bound) const override {
    std::optional<int64_t> operands[2];
    for (std::size_t i = 0; i < 2; ++i) {
      for (const NodeId node : graph.class_nodes(bound[i])) {
        if (graph.node(node).op == NUM) {
          operands[i] = arith_number(graph.node(node).leaf);
          break;
        }
      }
    }
    int64_t sum = 0;
    if (!operands[0] || !operands[1] || __builtin_add_overflow(*operands[0], *operands[1], &sum)) {
      return {};
    }
    const ClassId result = graph.add(NUM, std::to_string(sum));
    if (!graph.union_classes(matched, result)) {
      return {};
    }
    return {graph.find(matched)};
  }
};

/// "(neg (neg ... x))" with `depth` negations: deep enough to show that a
/// walk keeps its stack on the heap.
inline std::string nested_negations(int depth) {
  std::string text;
  text.reserve(6 * static_cast<std::size_t>(depth) + 1);
  for (int i = 0; i < depth; ++i) {
    text += "(neg ";
  }
  text += "x";
  text.append(static_cast<std::size_t>(depth), ')');
  return text;
}

/// One instance serves every test: the language is immutable.
inline const ArithLanguage ARITH_LANGUAGE;

}  // namespace egraph::testing
