// Pattern search and rewrite rules over an e-graph.
//
// A search runs a pattern against classes and yields matches: the matched
// class and a substitution, one class per pattern variable. A rule joins a
// name, a searcher pattern and an applier: either a right-hand pattern,
// instantiated under the substitution and merged with the matched class, or a
// custom applier of the caller's.
//
// Invariants: matching keeps an explicit stack of choice points, never
// recurses; matches come in ascending class id, and within a class in node
// order (see egraph.hpp), so a run is the same every time.
#pragma once

#include "base/src/result.hpp"
#include "egraph/src/egraph.hpp"
#include "egraph/src/term.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace egraph {

/// One way a pattern matched: the class holding the pattern's root and the
/// class bound to each variable, indexed as `Pattern::variables()`.
struct Match {
  ClassId eclass = 0;
  std::vector<ClassId> substitution;
  bool operator==(const Match&) const = default;
};

/// Every match of `pattern` in a rebuilt e-graph, classes ascending. With a
/// limit, stops once more than `limit` matches were found (so the result has
/// `limit + 1` when the limit was passed), which is all a caller that bans
/// busy rules needs to know.
[[nodiscard]] std::vector<Match> search_pattern(const EGraph& graph, const Pattern& pattern,
                                                std::optional<std::size_t> limit = std::nullopt);

/// The matches of `pattern` whose root is the class `eclass`, in node order.
[[nodiscard]] std::vector<Match> search_class(const EGraph& graph, const Pattern& pattern,
                                              ClassId eclass);

/// Adds the pattern under a substitution (indexed as `Pattern::variables()`,
/// one class per variable, asserted) and returns the class of its root.
ClassId instantiate_pattern(EGraph& graph, const Pattern& pattern,
                            std::span<const ClassId> substitution);

/// A rule's right-hand side written as code. Immutable after construction;
/// one rule list may serve many e-graphs, one after another.
class Applier {
public:
  virtual ~Applier() = default;

  /// The variables the applier reads, by name ("?a"); each must occur in the
  /// rule's searcher pattern.
  [[nodiscard]] virtual std::vector<std::string> variables() const = 0;

  /// Applies the rule to one match: `matched` is the matched class and
  /// `bound[i]` the class of `variables()[i]`. Returns the classes it changed
  /// (empty when it changed nothing). The e-graph is not rebuilt meanwhile:
  /// ids may lag earlier unions, and `find` gives their canonical classes.
  virtual std::vector<ClassId> apply_one(EGraph& graph, ClassId matched,
                                         std::span<const ClassId> bound) const = 0;
};

/// A named rewrite: where the searcher matches, the applier acts. Made only by
/// `make_rule`, which checks that the applier reads only bound variables.
class Rule {
public:
  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] const Pattern& searcher() const { return searcher_; }

  /// Applies the rule to one match of its searcher and returns the classes it
  /// changed: for a right-hand pattern, the matched class when the union
  /// merged two classes.
  std::vector<ClassId> apply(EGraph& graph, const Match& match) const;

private:
  friend base::Result<Rule> make_rule(std::string name, Pattern searcher, Pattern right);
  friend base::Result<Rule> make_rule(std::string name, Pattern searcher,
                                      std::shared_ptr<const Applier> applier);
  Rule() = default;
  // The rule, or the error of the slot lookup that failed.
  static base::Result<Rule> assemble(std::string name, Pattern searcher,
                                     std::variant<Pattern, std::shared_ptr<const Applier>> applier,
                                     base::Result<std::vector<uint32_t>> slots);

  std::string name_;
  Pattern searcher_;
  std::variant<Pattern, std::shared_ptr<const Applier>> applier_;
  // For each applier variable, its index among the searcher's variables.
  std::vector<uint32_t> variable_slots_;
};

/// A rule with a right-hand pattern. Fails when the right-hand side uses a
/// variable the searcher does not bind, naming the rule and the variable.
[[nodiscard]] base::Result<Rule> make_rule(std::string name, Pattern searcher, Pattern right);

/// A rule with a custom applier (not null, asserted). Fails when the applier
/// reads a variable the searcher does not bind, naming the rule and the
/// variable.
[[nodiscard]] base::Result<Rule> make_rule(std::string name, Pattern searcher,
                                           std::shared_ptr<const Applier> applier);

/// Reads both patterns and makes the rule; errors name the rule and the side
/// that failed to read.
[[nodiscard]] base::Result<Rule> read_rule(const Language& language, std::string name,
                                           std::string_view searcher, std::string_view right);

}  // namespace egraph
