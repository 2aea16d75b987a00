#include "egraph/src/rewrite.hpp"

#include "egraph/src/sexpr.hpp"

#include <cassert>
#include <utility>

namespace egraph {

namespace {

// A pattern compiled against one e-graph: registers hold classes, register 0
// the root. `Bind` picks, one after another, each e-node of a register's class
// with the right operator, leaf and arity, writing its children to the
// registers from `out` on; `Compare` demands that two registers hold one
// class, which is how a repeated variable binds a single class.
struct Instruction {
  enum class Kind : uint8_t { Bind, Compare };
  Kind kind = Kind::Bind;
  uint32_t in = 0;     // Bind: the register of the class; Compare: the first register
  uint32_t other = 0;  // Compare: the second register
  Op op = 0;
  std::string_view leaf;
  uint32_t arity = 0;
  uint32_t out = 0;
};

struct Program {
  std::vector<Instruction> instructions;
  std::vector<uint32_t> variable_registers;  // one per pattern variable
  uint32_t register_count = 1;
};

// Absent when a constant leaf of the pattern appears nowhere in the e-graph,
// so nothing can match.
std::optional<Program> compile(const EGraph& graph, const Pattern& pattern) {
  const Term& term = pattern.term();
  Program program;
  constexpr uint32_t UNSEEN = UINT32_MAX;
  program.variable_registers.assign(pattern.variables().size(), UNSEEN);
  // Top-down, children left to right: each entry is a pattern node and the
  // register its class sits in.
  std::vector<std::pair<Term::Index, uint32_t>> stack{{term.root(), 0}};
  while (!stack.empty()) {
    const auto [node, reg] = stack.back();
    stack.pop_back();
    if (const std::optional<uint32_t> variable = pattern.variable_at(node)) {
      uint32_t& bound = program.variable_registers[*variable];
      if (bound == UNSEEN) {
        bound = reg;
      } else {
        program.instructions.push_back(Instruction{.kind = Instruction::Kind::Compare,
                                                   .in = bound,
                                                   .other = reg,
                                                   .op = 0,
                                                   .leaf = {},
                                                   .arity = 0,
                                                   .out = 0});
      }
      continue;
    }
    const std::string_view leaf = term.leaf(node);
    if (!graph.find_text(leaf)) {
      return std::nullopt;
    }
    const std::span<const Term::Index> children = term.children(node);
    const uint32_t out = program.register_count;
    program.register_count += static_cast<uint32_t>(children.size());
    program.instructions.push_back(Instruction{.kind = Instruction::Kind::Bind,
                                               .in = reg,
                                               .op = term.op(node),
                                               .leaf = leaf,
                                               .arity = static_cast<uint32_t>(children.size()),
                                               .out = out});
    for (std::size_t i = children.size(); i-- > 0;) {
      stack.emplace_back(children[i], out + static_cast<uint32_t>(i));
    }
  }
  return program;
}

// Runs the program on each root class in turn, with an explicit stack of
// choice points, and appends the matches, stopping once `matches` holds more
// than `limit`. The registers and the stack serve every root.
void run(const EGraph& graph, const Program& program, std::span<const ClassId> roots,
         std::size_t limit, std::vector<Match>& matches) {
  struct Choice {
    uint32_t pc = 0;
    uint32_t next = 0;  // the position in the class to try next
  };
  std::vector<ClassId> regs(program.register_count);
  std::vector<Choice> choices;

  // Binds the first fitting e-node at or after `from`, leaving a choice point.
  auto bind = [&](uint32_t pc, uint32_t from) {
    const Instruction& instruction = program.instructions[pc];
    const std::span<const NodeId> nodes = graph.class_nodes(regs[instruction.in]);
    for (uint32_t position = from; position < nodes.size(); ++position) {
      const ENodeView node = graph.node(nodes[position]);
      if (node.op != instruction.op || node.children.size() != instruction.arity ||
          node.leaf != instruction.leaf) {
        continue;
      }
      for (uint32_t i = 0; i < instruction.arity; ++i) {
        regs[instruction.out + i] = graph.find(node.children[i]);
      }
      choices.push_back(Choice{.pc = pc, .next = position + 1});
      return true;
    }
    return false;
  };
  // Resumes the latest choice point that has another e-node to offer; false
  // when none is left.
  auto backtrack = [&](uint32_t& pc) {
    while (!choices.empty()) {
      const Choice choice = choices.back();
      choices.pop_back();
      if (bind(choice.pc, choice.next)) {
        pc = choice.pc + 1;
        return true;
      }
    }
    return false;
  };

  // Whether the matches of `root` took `matches` past the limit.
  auto match_root = [&](ClassId root) {
    regs[0] = root;
    choices.clear();
    uint32_t pc = 0;
    while (true) {
      bool ok = true;
      if (pc == program.instructions.size()) {
        Match match{.eclass = root, .substitution = {}};
        match.substitution.reserve(program.variable_registers.size());
        for (const uint32_t reg : program.variable_registers) {
          match.substitution.push_back(regs[reg]);
        }
        matches.push_back(std::move(match));
        if (matches.size() > limit) {
          return true;
        }
        ok = false;
      } else {
        const Instruction& instruction = program.instructions[pc];
        switch (instruction.kind) {
        case Instruction::Kind::Compare:
          ok = regs[instruction.in] == regs[instruction.other];
          break;
        case Instruction::Kind::Bind:
          ok = bind(pc, 0);
          break;
        }
        if (ok) {
          ++pc;
        }
      }
      if (!ok && !backtrack(pc)) {
        return false;
      }
    }
  };

  for (const ClassId root : roots) {
    if (match_root(root)) {
      return;
    }
  }
}

}  // namespace

std::vector<Match> search_pattern(const EGraph& graph, const Pattern& pattern,
                                  std::optional<std::size_t> limit) {
  std::vector<Match> matches;
  const std::optional<Program> program = compile(graph, pattern);
  if (!program) {
    return matches;
  }
  run(graph, *program, graph.classes(), limit.value_or(SIZE_MAX - 1), matches);
  return matches;
}

std::vector<Match> search_class(const EGraph& graph, const Pattern& pattern, ClassId eclass) {
  std::vector<Match> matches;
  if (const std::optional<Program> program = compile(graph, pattern)) {
    const ClassId root = graph.find(eclass);
    run(graph, *program, std::span<const ClassId>(&root, 1), SIZE_MAX - 1, matches);
  }
  return matches;
}

ClassId instantiate_pattern(EGraph& graph, const Pattern& pattern,
                            std::span<const ClassId> substitution) {
  assert(substitution.size() == pattern.variables().size() && "one class per variable");
  const Term& term = pattern.term();
  std::vector<ClassId> class_of(term.size());
  std::vector<ClassId> children;
  for (Term::Index node = 0; node < term.size(); ++node) {
    if (const std::optional<uint32_t> variable = pattern.variable_at(node)) {
      class_of[node] = substitution[*variable];
      continue;
    }
    children.clear();
    for (const Term::Index child : term.children(node)) {
      children.push_back(class_of[child]);
    }
    class_of[node] = graph.add(term.op(node), term.leaf(node), children);
  }
  return class_of[term.root()];
}

std::vector<ClassId> Rule::apply(EGraph& graph, const Match& match) const {
  std::vector<ClassId> bound;
  bound.reserve(variable_slots_.size());
  for (const uint32_t slot : variable_slots_) {
    bound.push_back(match.substitution[slot]);
  }
  if (const auto* right = std::get_if<Pattern>(&applier_)) {
    const ClassId result = instantiate_pattern(graph, *right, bound);
    if (graph.union_classes(match.eclass, result)) {
      return {graph.find(match.eclass)};
    }
    return {};
  }
  return std::get<std::shared_ptr<const Applier>>(applier_)->apply_one(graph, match.eclass, bound);
}

namespace {

// Each name's index among the searcher's variables, or the error naming the
// first one the searcher leaves unbound.
base::Result<std::vector<uint32_t>> variable_slots(const std::string& rule, const Pattern& searcher,
                                                   std::span<const std::string> names) {
  std::vector<uint32_t> slots;
  for (const std::string& name : names) {
    const std::optional<uint32_t> slot = searcher.variable_index(name);
    if (!slot) {
      return tl::make_unexpected("rule " + rule + ": variable " + name +
                                 " is not bound by the searcher");
    }
    slots.push_back(*slot);
  }
  return slots;
}

}  // namespace

base::Result<Rule> Rule::assemble(std::string name, Pattern searcher,
                                  std::variant<Pattern, std::shared_ptr<const Applier>> applier,
                                  base::Result<std::vector<uint32_t>> slots) {
  if (!slots) {
    return tl::make_unexpected(std::move(slots.error()));
  }
  Rule rule;
  rule.name_ = std::move(name);
  rule.searcher_ = std::move(searcher);
  rule.applier_ = std::move(applier);
  rule.variable_slots_ = std::move(*slots);
  return rule;
}

base::Result<Rule> make_rule(std::string name, Pattern searcher, Pattern right) {
  base::Result<std::vector<uint32_t>> slots = variable_slots(name, searcher, right.variables());
  return Rule::assemble(std::move(name), std::move(searcher), std::move(right), std::move(slots));
}

base::Result<Rule> make_rule(std::string name, Pattern searcher,
                             std::shared_ptr<const Applier> applier) {
  assert(applier && "a custom applier is not null");
  base::Result<std::vector<uint32_t>> slots = variable_slots(name, searcher, applier->variables());
  return Rule::assemble(std::move(name), std::move(searcher), std::move(applier), std::move(slots));
}

base::Result<Rule> read_rule(const Language& language, std::string name, std::string_view searcher,
                             std::string_view right) {
  base::Result<Pattern> left_pattern = read_pattern(language, searcher);
  if (!left_pattern) {
    return tl::make_unexpected("rule " + name + ": searcher: " + left_pattern.error());
  }
  base::Result<Pattern> right_pattern = read_pattern(language, right);
  if (!right_pattern) {
    return tl::make_unexpected("rule " + name + ": right-hand side: " + right_pattern.error());
  }
  return make_rule(std::move(name), std::move(*left_pattern), std::move(*right_pattern));
}

}  // namespace egraph
