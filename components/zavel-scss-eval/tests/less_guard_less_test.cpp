// The comparison operators of guards, each with a bound value below, at and
// above the other side, decided by us and compiled by the pinned Less
// compiler in one batch. A guard we decide must match where the compiler's
// does; an operator the compiler reads otherwise than its spelling says
// ("=>", which it never matches, and "==" and "!=", which it refuses) is
// undecided, so that the call stays as written.
#include "zavel-scss-eval/src/less/less_guard.hpp"
#include "zavel-scss-eval/tests/less_module.hpp"
#include "zavel-scss-eval/tests/less_oracle.hpp"

#include "base/tests/node_script.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::less_guard {
namespace {

using O = StaticLessGuardOutcome;

// What the compiler does with the guarded call.
enum class CompilerAnswer : uint8_t { Matches, DoesNotMatch, Refuses };

struct OperatorCase {
  std::string_view op;
  std::string_view value;  // bound to @a, compared with 2
  O ours;
  CompilerAnswer less;
};

constexpr OperatorCase OPERATOR_CASES[] = {
    {"<", "1", O::True, CompilerAnswer::Matches},
    {"<", "2", O::False, CompilerAnswer::DoesNotMatch},
    {"<", "3", O::False, CompilerAnswer::DoesNotMatch},
    {"=<", "1", O::True, CompilerAnswer::Matches},
    {"=<", "2", O::True, CompilerAnswer::Matches},
    {"=<", "3", O::False, CompilerAnswer::DoesNotMatch},
    {"<=", "1", O::True, CompilerAnswer::Matches},
    {"<=", "2", O::True, CompilerAnswer::Matches},
    {"<=", "3", O::False, CompilerAnswer::DoesNotMatch},
    {">", "1", O::False, CompilerAnswer::DoesNotMatch},
    {">", "2", O::False, CompilerAnswer::DoesNotMatch},
    {">", "3", O::True, CompilerAnswer::Matches},
    {">=", "1", O::False, CompilerAnswer::DoesNotMatch},
    {">=", "2", O::True, CompilerAnswer::Matches},
    {">=", "3", O::True, CompilerAnswer::Matches},
    {"=>", "1", O::Undecided, CompilerAnswer::DoesNotMatch},
    {"=>", "2", O::Undecided, CompilerAnswer::DoesNotMatch},
    {"=>", "3", O::Undecided, CompilerAnswer::DoesNotMatch},
    {"=", "1", O::False, CompilerAnswer::DoesNotMatch},
    {"=", "2", O::True, CompilerAnswer::Matches},
    {"=", "3", O::False, CompilerAnswer::DoesNotMatch},
    {"==", "1", O::Undecided, CompilerAnswer::Refuses},
    {"==", "2", O::Undecided, CompilerAnswer::Refuses},
    {"==", "3", O::Undecided, CompilerAnswer::Refuses},
    {"!=", "1", O::Undecided, CompilerAnswer::Refuses},
    {"!=", "2", O::Undecided, CompilerAnswer::Refuses},
    {"!=", "3", O::Undecided, CompilerAnswer::Refuses},
};

TEST(LessGuardOperatorsAgainstLess, EachOperatorBelowAtAndAboveItsBound) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH";
  const testing::LessModule module{""};
  ASSERT_TRUE(module.ok);
  const less_mixin_values::StaticLessBindings none;
  std::vector<std::string> sources;
  for (const OperatorCase& c : OPERATOR_CASES) {
    const std::string guard = "when (@a " + std::string(c.op) + " 2)";
    sources.push_back(".m(@a) " + guard + " { y: yes; }\n.m(@a) when (default()) { y: no; }\n" +
                      ".c { .m(" + std::string(c.value) + "); }");
    const less_mixin_values::StaticLessBindings bindings{{"@a", {std::string(c.value)}}};
    const StaticLessGuardContext context{.bindings = bindings,
                                         .outer_bindings = none,
                                         .module = module.context(),
                                         .scope = 0,
                                         .default_state = O::Undecided};
    SCOPED_TRACE(guard + " with @a " + std::string(c.value));
    EXPECT_EQ(static_cast<int>(static_less_mixin_guard_matches(guard, context)),
              static_cast<int>(c.ours));
    // What we decide, the compiler decides alike.
    if (c.ours == O::True) {
      EXPECT_EQ(c.less, CompilerAnswer::Matches);
    } else if (c.ours == O::False) {
      EXPECT_EQ(c.less, CompilerAnswer::DoesNotMatch);
    }
  }
  const auto answers = testing::ask_less(sources);
  ASSERT_TRUE(answers.has_value()) << answers.error();
  ASSERT_EQ(answers->size(), std::size(OPERATOR_CASES));
  for (std::size_t at = 0; at < std::size(OPERATOR_CASES); ++at) {
    SCOPED_TRACE(sources[at]);
    const nlohmann::json& answer = (*answers)[at];
    CompilerAnswer less = CompilerAnswer::Refuses;
    if (answer.contains("css")) {
      const std::string css = answer["css"].get<std::string>();
      less = css.find("y: yes") != std::string::npos ? CompilerAnswer::Matches
                                                     : CompilerAnswer::DoesNotMatch;
    }
    EXPECT_EQ(static_cast<int>(less), static_cast<int>(OPERATOR_CASES[at].less)) << answer.dump();
  }
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::less_guard
