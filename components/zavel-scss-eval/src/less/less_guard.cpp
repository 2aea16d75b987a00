/*
 * Decides a Less condition from its text by recursive descent over views of that text. The entry
 * points that take a condition each build an `Evaluator` on a context; its `evaluate` peels a
 * group, splits at "," and then at "and", negates, and hands what is left to a type test,
 * `default()` or one comparison. Operands are resolved through the context's bindings and module
 * first, and a comparison is then rebuilt as text for the truthiness reader to judge. The
 * functions after those entry points read text alone and need no context.
 */
#include "zavel-scss-eval/src/less/less_guard.hpp"

#include "zavel-scss-eval/src/less/less_detached_rulesets.hpp"
#include "zavel-scss-eval/src/less/less_predicates.hpp"
#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"
#include "zavel-scss-eval/src/value_eval/truthiness.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/split.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-value-lattice/src/color.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <array>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::less_guard {
namespace {

namespace split = zavel_syntax::split;
using Outcome = StaticLessGuardOutcome;
using zavel_syntax::keyword::CssKeywordText;

std::string_view trim(std::string_view text) { return zavel_syntax::utf8::trim_white_space(text); }

// The bounds test comes first, so an offset at the end of `text` answers false and nothing is
// decoded there. A bare "not", whose rest is empty, depends on this.
bool is_white_space_at(std::string_view text, std::size_t at) {
  return at < text.size() &&
         zavel_syntax::utf8::is_white_space(zavel_syntax::utf8::decode(text, at).value);
}

// Walks `text` outside quoted strings and tracks bracket depths; calls
// `visit(index)` at each byte that stands at depth zero outside quotes and
// may stop the walk by answering false. False when a ")" or "]" closes
// nothing or a string stays open.
template <class Visit> bool walk_top_level(std::string_view text, Visit&& visit) {
  char quote = 0;
  std::size_t parentheses = 0;
  std::size_t brackets = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char byte = text[at];
    if (quote) {
      if (byte == '\\') {
        // Steps over the escaped byte, so an escaped quote does not close the string. A backslash
        // as the last byte leaves `quote` set, and the walk fails.
        ++at;
      } else if (byte == quote) {
        quote = 0;
      }
      continue;
    }
    switch (byte) {
    case '"':
    case '\'':
      quote = byte;
      continue;
    case '(':
      ++parentheses;
      continue;
    case '[':
      ++brackets;
      continue;
    case ')':
      if (parentheses == 0) return false;
      --parentheses;
      // The depth is lowered before the test, so the ")" that closes an outermost group is itself
      // visited, while its "(" is not. The group check in `evaluate_trimmed` relies on seeing that
      // ")". A closing "]" is not visited.
      if (parentheses == 0 && brackets == 0 && !visit(at)) return true;
      continue;
    case ']':
      if (brackets == 0) return false;
      --brackets;
      continue;
    default:
      break;
    }
    if (parentheses == 0 && brackets == 0 && !visit(at)) return true;
  }
  // Only an open string fails here; a "(" or "[" that is never closed passes. A visitor that stops
  // the walk gets true as well, with the rest of the text unread, so a caller that stops in order
  // to refuse must keep a flag of its own.
  return quote == 0;
}

// Guards as `walk_top_level` reads them: alternatives joined by ",", each a
// conjunction joined by "and". An empty part fails the split.
constexpr uint8_t GUARD_NESTING = split::PARENTHESES | split::BRACKETS | split::STRINGS;
constexpr split::TopLevelSplit ALTERNATIVES{.separator = ',',
                                            .nesting = GUARD_NESTING,
                                            .balance = split::Balance::OpenBracketsRun,
                                            .empty = split::EmptyPiece::Fails};
constexpr split::TopLevelSplit CONJUNCTS{.word = "and",
                                         .nesting = GUARD_NESTING,
                                         .balance = split::Balance::OpenBracketsRun,
                                         .empty = split::EmptyPiece::Fails};

// The parts are views into `text` and live no longer than it does. Text without the separator
// comes back as a single part, which is why the callers test for two or more.
template <split::TopLevelSplit HOW>
std::optional<std::vector<std::string_view>> split_top_level(std::string_view text) {
  std::vector<std::string_view> parts;
  if (!split::for_each_top_level_piece<HOW>(
          text, [&](std::string_view part, std::size_t) { parts.push_back(part); })) {
    return std::nullopt;
  }
  return parts;
}

Outcome from_bool(bool value) { return value ? Outcome::True : Outcome::False; }

class Evaluator {
public:
  explicit Evaluator(const StaticLessGuardContext& context) : context_(context) {}

  // Groups, list parts and "not" all recurse through here and not through `evaluate_trimmed`, so
  // each level is counted. `step` lives until the nested evaluation has returned; a new recursive
  // path that bypassed it would escape the depth limit.
  Outcome evaluate(std::string_view condition) {
    const less_variables::StaticLessDepthStep step(depth_, STATIC_LESS_GUARD_DEPTH_LIMIT);
    if (!step.entered()) return Outcome::Undecided;
    return evaluate_trimmed(trim(condition));
  }

private:
  // The order of the tests is the precedence: "," binds loosest, then "and", then "not". `not
  // (@a), (@b) and (@c)` becomes the alternatives `not (@a)` and `(@b) and (@c)`, and only the
  // second is split again.
  Outcome evaluate_trimmed(std::string_view text) {
    if (text.empty()) return Outcome::Undecided;
    if (CssKeywordText(text).equals("true")) return Outcome::True;
    if (CssKeywordText(text).equals("false")) return Outcome::False;
    if (text.front() == '(') {
      std::optional<std::size_t> close;
      // Because the text starts with "(", the first byte visited is the ")" that matches it. If it
      // has none, `close` stays empty and the text goes on to the splits below.
      if (!walk_top_level(text, [&](std::size_t at) {
            if (text[at] != ')') return true;
            close = at;
            return false;
          })) {
        return Outcome::Undecided;
      }
      // The group is peeled only when its ")" is the last byte. In `(@a) and (@b)` the first group
      // closes at offset 3, so the text stays whole for the splits. `()` leaves an empty
      // condition, which is undecided.
      if (close == text.size() - 1) return evaluate(text.substr(1, text.size() - 2));
    }
    const auto alternatives = split_top_level<ALTERNATIVES>(text);
    if (!alternatives) return Outcome::Undecided;
    if (alternatives->size() >= 2) return combine(*alternatives, Outcome::True);
    const auto conjuncts = split_top_level<CONJUNCTS>(text);
    if (!conjuncts) return Outcome::Undecided;
    if (conjuncts->size() >= 2) return combine(*conjuncts, Outcome::False);
    // A blank or "(" must follow, so that a word merely beginning with "not" is not negated.
    // Negation swaps true and false and passes undecided through.
    if (const auto rest = CssKeywordText(text).strip_prefix("not")) {
      if (is_white_space_at(*rest, 0) || trim(*rest).starts_with('(')) {
        switch (evaluate(*rest)) {
        case Outcome::True:
          return Outcome::False;
        case Outcome::False:
          return Outcome::True;
        case Outcome::Undecided:
          return Outcome::Undecided;
        }
      }
    }
    if (const auto tested = type_check(text)) return *tested;
    // With an undecided `default_state` the call falls through to `comparison`, which finds no
    // operator in it and answers undecided too.
    if (is_default_call(text) && context_.default_state != Outcome::Undecided) {
      return context_.default_state;
    }
    return comparison(text);
  }

  // `decisive` ends the walk at once (true for "," and false for "and");
  // otherwise undecided wins over the other value.
  Outcome combine(const std::vector<std::string_view>& parts, Outcome decisive) {
    bool undecided = false;
    for (const std::string_view part : parts) {
      const Outcome outcome = evaluate(part);
      if (outcome == decisive) return decisive;
      undecided = undecided || outcome == Outcome::Undecided;
    }
    if (undecided) return Outcome::Undecided;
    return decisive == Outcome::True ? Outcome::False : Outcome::True;
  }

  // Resolves one side of a comparison or one argument of a type test to its text, looking at the
  // call's bindings, the outer ones and the module. An empty result makes the caller give no
  // answer of its own.
  std::optional<std::string> operand(std::string_view text) const {
    auto value = less_mixin_values::resolve_static_less_mixin_value_text_with_bindings(
        trim(text), context_.bindings, context_.outer_bindings, context_.scope, context_.module);
    // An escape is a string to Less's type tests (`iscolor(e("red"))` is
    // false), which the tests below would read as the word it spells.
    if (!value || value->escaped) return std::nullopt;
    return std::move(value->text);
  }

  // White space is allowed before and inside the parentheses, but an argument is not. The size
  // test keeps a lone "(" from counting as both the opening and the closing one.
  static bool is_default_call(std::string_view text) {
    const auto rest = CssKeywordText(text).strip_prefix("default");
    if (!rest) return false;
    const std::string_view call = trim(*rest);
    return call.size() >= 2 && call.front() == '(' && call.back() == ')' &&
           trim(call.substr(1, call.size() - 2)).empty();
  }

  // An empty result means that `text` is no test that can be decided here, not that the test is
  // false. The caller then tries `default()` and the comparison; a failed `iscolor(@x)` has no
  // operator outside its parentheses and so ends undecided.
  std::optional<Outcome> type_check(std::string_view text) const {
    using zavel_value_lattice::functions::parse_whole_function_value_arguments;
    struct Row {
      std::string_view name;
      std::size_t arguments;
    };
    static constexpr std::array<Row, 11> ROWS = {{{"iscolor", 1},
                                                  {"isnumber", 1},
                                                  {"ispixel", 1},
                                                  {"ispercentage", 1},
                                                  {"isem", 1},
                                                  {"isunit", 2},
                                                  {"isdefined", 1},
                                                  {"isruleset", 1},
                                                  {"isurl", 1},
                                                  {"isstring", 1},
                                                  {"iskeyword", 1}}};
    for (const Row& row : ROWS) {
      const auto arguments = parse_whole_function_value_arguments(text, row.name);
      // A wrong argument count is treated like a wrong name: `isunit(1px)` has one argument where
      // the row wants two, so it is never answered with false.
      if (!arguments || arguments->size() != row.arguments) continue;
      // Handled before the arguments are resolved, because a name that has no value must still be
      // able to answer false here.
      if (row.name == "isdefined") {
        if (const auto defined = is_defined(trim((*arguments)[0]))) return from_bool(*defined);
        continue;
      }
      std::vector<std::string> values;
      for (const std::string& argument : *arguments) {
        auto value = operand(argument);
        if (!value) break;
        values.push_back(std::move(*value));
      }
      // The loop above stops at the first argument without a value, which leaves `values` short.
      // The predicates below therefore never see a partial list.
      if (values.size() != arguments->size()) continue;
      if (row.name == "isruleset") return from_bool(names_detached_ruleset(values[0]));
      if (const auto matches =
              less_predicates::static_less_value_type_test_matches(row.name, values)) {
        return from_bool(*matches);
      }
    }
    return std::nullopt;
  }

  // Works on the resolved operand, so a value that does not start with "@" after resolving is no
  // ruleset. `is_defined` passes the name as written instead.
  bool names_detached_ruleset(std::string_view value) const {
    const std::string_view name = trim(value);
    return name.starts_with('@') &&
           less_detached_rulesets::find_static_less_detached_ruleset_declaration(
               name, context_.scope, context_.module.scopes, context_.module.detached_rulesets);
  }

  // isdefined() reads its argument as written: a name is looked up, any
  // other text is defined; an unsafe name is no test at all.
  std::optional<bool> is_defined(std::string_view argument) const {
    if (argument.starts_with('$')) {
      if (!safety::static_stylesheet_property_name_is_safe(argument.substr(1))) return std::nullopt;
      return less_variables::find_static_less_property_declaration(context_.module, context_.scope,
                                                                   argument) != nullptr;
    }
    if (argument.starts_with('@')) {
      if (!safety::static_less_variable_name_is_safe(argument)) return std::nullopt;
      return context_.bindings.contains(argument) || context_.outer_bindings.contains(argument) ||
             less_variables::find_static_less_variable_declaration(context_.module, context_.scope,
                                                                   argument) != nullptr ||
             names_detached_ruleset(argument);
    }
    return true;
  }

  // Splits at the single operator outside quotes and brackets, resolves both sides and judges the
  // rebuilt text. For `@a =< 3` with `@a` bound to 2, the operator is found at offset 3 and the
  // text judged is `2 <= 3`.
  Outcome comparison(std::string_view text) const {
    // `normal` is the form the truthiness reads; an operator the compiler
    // does not read so has none and leaves the guard undecided: it parses
    // "=>" but matches it with nothing, and refuses "==" and "!=".
    struct Operator {
      std::string_view written;
      std::optional<std::string_view> normal;
    };
    // The first match wins, so the two-byte spellings must stand before "=", "<" and ">".
    // Otherwise `<=` would match as "<" and leave "=" to be taken for a second operator.
    static constexpr std::array<Operator, 9> OPERATORS = {{{"==", std::nullopt},
                                                           {"!=", std::nullopt},
                                                           {"<=", "<="},
                                                           {"=<", "<="},
                                                           {">=", ">="},
                                                           {"=>", std::nullopt},
                                                           {"=", "=="},
                                                           {"<", "<"},
                                                           {">", ">"}}};
    std::optional<std::pair<std::size_t, const Operator*>> found;
    bool refused = false;
    std::size_t skip_to = 0;
    const bool ok = walk_top_level(text, [&](std::size_t at) {
      // Passes over the second byte of an operator already matched; without this the "=" of `>=`
      // would count as another operator and refuse the comparison.
      if (at < skip_to) return true;
      const Operator* match = nullptr;
      for (const Operator& candidate : OPERATORS) {
        if (text.compare(at, candidate.written.size(), candidate.written) == 0) {
          match = &candidate;
          break;
        }
      }
      if (!match) {
        // A "!" that does not begin "!=" refuses the whole text. The flag is needed because the
        // walk answers true when it is stopped.
        if (text[at] == '!') refused = true;
        return !refused;
      }
      // A second operator, as in `1 < 2 < 3`, makes the text no single comparison, so it is
      // refused.
      if (found) {
        refused = true;
        return false;
      }
      found = std::pair{at, match};
      skip_to = at + match->written.size();
      return true;
    });
    if (!ok || refused || !found || !found->second->normal) return Outcome::Undecided;
    const auto [at, op] = *found;
    const std::string_view left = trim(text.substr(0, at));
    const std::string_view right = trim(text.substr(at + op->written.size()));
    if (left.empty() || right.empty()) return Outcome::Undecided;
    const auto left_value = operand(left);
    const auto right_value = operand(right);
    if (!left_value || !right_value) return Outcome::Undecided;
    // `1px = 1` stops here, while `1px = 1em` has a unit on both sides and goes on. The check
    // applies to equality alone; the ordering operators go straight to the truthiness reader.
    if (op->normal == "==" && unit_against_unitless(*left_value, *right_value)) {
      // Less compares a number with a unitless one by value; the reading
      // below calls them unequal.
      return Outcome::Undecided;
    }
    const auto truth = value_eval::truthiness::static_scss_literal_truthiness(
        *left_value + " " + std::string(*op->normal) + " " + *right_value);
    if (!truth) return Outcome::Undecided;
    return from_bool(*truth);
  }

  static bool unit_against_unitless(std::string_view left, std::string_view right) {
    const auto a = zavel_value_lattice::number::parse_numeric_value_with_unit(left);
    const auto b = zavel_value_lattice::number::parse_numeric_value_with_unit(right);
    return a && b && a->unit.empty() != b->unit.empty();
  }

  // Borrowed, so the context must outlive the evaluator. The entry points keep to this by using a
  // temporary evaluator within one call.
  const StaticLessGuardContext& context_;
  std::size_t depth_ = 0;
};

}  // namespace

// The keyword must open the trimmed guard. `when(@a)` passes on `(@a)`, and a bare `when` passes
// on an empty condition, which is undecided.
StaticLessGuardOutcome static_less_mixin_guard_matches(std::string_view guard,
                                                       const StaticLessGuardContext& context) {
  const std::string_view text = trim(guard);
  if (text.size() < 4 || !CssKeywordText(text.substr(0, 4)).equals("when") ||
      !zavel_syntax::utf8::is_boundary(text, 4)) {
    return Outcome::Undecided;
  }
  return Evaluator(context).evaluate(text.substr(4));
}

StaticLessGuardOutcome static_less_guard_expression_matches(std::string_view condition,
                                                            const StaticLessGuardContext& context) {
  return Evaluator(context).evaluate(condition);
}

StaticLessGuardOutcome static_less_value_condition_matches(std::string_view condition) {
  // The context holds references to the bindings, so these empty tables must outlive it. Being
  // constant, they can be shared by all calls.
  static const less_mixin_values::StaticLessBindings NO_BINDINGS;
  static const declarations::StaticLessVariableDeclarationMap NO_VARIABLES;
  static const declarations::StaticLessPropertyDeclarationMap NO_PROPERTIES;
  const StaticLessGuardContext context{
      .bindings = NO_BINDINGS,
      .outer_bindings = NO_BINDINGS,
      .module = {.scopes = {}, .variables = NO_VARIABLES, .properties = NO_PROPERTIES},
      .scope = 0,
      .default_state = Outcome::False};
  return Evaluator(context).evaluate(condition);
}

// Scans the text without evaluating it, so no context is needed. Unlike
// `static_less_mixin_guard_matches`, it accepts text before the first "when": `.m() when
// (default())` gives true. Text without "when" gives false.
bool static_less_mixin_guard_depends_on_default(std::string_view guard) {
  const CssKeywordText text(guard);
  const auto when = text.find("when");
  if (!when) return false;
  const std::string_view rest = guard.substr(*when + 4);
  const auto next = CssKeywordText(rest).find("when");
  return CssKeywordText(rest.substr(0, next.value_or(rest.size()))).contains("default(");
}

// Whatever is accepted here stops being a keyword, since `static_less_guard_value_is_keyword` asks
// this function. Adding a reader changes both answers.
bool static_less_guard_value_is_color(std::string_view value) {
  namespace color = zavel_value_lattice::color;
  return color::parse_static_srgb_color_with_alpha(value) ||
         color::parse_static_rgb_function_color_with_alpha(value) ||
         color::parse_static_hsl_function_color_with_alpha(value) ||
         color::parse_static_hwb_function_color_with_alpha(value) ||
         color::parse_color_function_value(value) || color::parse_color_mix_value(value) ||
         color::parse_oklab_oklch_value(value);
}

// The name test alone would let `10px` and `red` through, as both consist of letters and digits;
// the number and colour readers exclude them.
bool static_less_guard_value_is_keyword(std::string_view value) {
  const std::string_view text = trim(value);
  if (!safety::static_less_mixin_name_part_is_safe(text) ||
      static_less_guard_value_is_color(text) ||
      zavel_value_lattice::number::parse_numeric_value_with_unit(text)) {
    return false;
  }
  const CssKeywordText keyword(text);
  return !keyword.equals("null") && !keyword.equals("true") && !keyword.equals("false");
}

// In `"a\"b" c` the escaped quote at offset 3 is skipped and the one at 5 closes, so the answer is
// 6. A string left open, or ending in a backslash, has no end.
std::optional<std::size_t> static_less_guard_quoted_string_end(std::string_view text) {
  if (text.size() < 2 || (text[0] != '"' && text[0] != '\'')) return std::nullopt;
  for (std::size_t at = 1; at < text.size(); ++at) {
    if (text[at] == '\\') {
      ++at;
    } else if (text[at] == text[0]) {
      return at + 1;
    }
  }
  return std::nullopt;
}

std::optional<std::string> static_less_guard_unit_text(std::string_view text) {
  const std::string_view trimmed = trim(text);
  if (trimmed == "%") return std::string(trimmed);
  // The string must span the whole text: `"px"` ends at 4, its size, and gives `px`, while `"px"
  // x` is refused. An empty string gives an empty unit, which is not the same as none. Escapes in
  // the content stay as written.
  if (static_less_guard_quoted_string_end(trimmed) == trimmed.size()) {
    return std::string(trimmed.substr(1, trimmed.size() - 2));
  }
  if (safety::static_less_mixin_name_part_is_safe(trimmed)) return std::string(trimmed);
  return std::nullopt;
}

}  // namespace zavel_scss_eval::static_stylesheet::less_guard
