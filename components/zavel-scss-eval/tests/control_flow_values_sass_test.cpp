// The value analysis and the prune against the Sass compiler, on small
// generated programs whose every block carries a marker rule: a block whose
// marker sass prints is never reported unreachable, a decided condition
// agrees with what sass ran, and a loop's exact or finite value set is the
// set of values sass printed for it.
#include "zavel-scss-eval/src/control_flow/prune_reachability.hpp"
#include "zavel-scss-eval/src/control_flow/value_analysis.hpp"

#include "zavel-abstract-value/src/property_value.hpp"
#include "zavel-scss-eval/tests/sass_oracle.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace zavel_scss_eval::control_flow::value_analysis {
namespace {

using zavel_scss_eval::testing::SassCase;

// One block of a generated program, numbered as the graph numbers blocks
// (document order), with what its check needs.
struct GeneratedBlock {
  bool is_loop = false;
  bool is_chain_head = true;                 // an @if or a loop
  std::vector<uint32_t> earlier_in_chain{};  // for an @else
  uint32_t head = 0;                         // the block whose pre-marker it shares
};

// The entry at index n of `blocks` describes the block whose markers carry the number n, and the
// test uses the same n to index the analysis results, so the entries have to stay in document
// order.
struct Program {
  std::string source;
  std::vector<GeneratedBlock> blocks;
};

// Writes the source and the block records side by side in one depth-first walk, so a block gets
// its number just before its header is written. A seed fixes the choices within one build, which
// makes a failing program repeatable.
class ProgramGenerator {
public:
  explicit ProgramGenerator(uint32_t seed) : random_(seed) {}

  Program generate() {
    program_ = Program{.source = "$a: 1; $b: false; $c: null; $d: 3;\n", .blocks = {}};
    statements(0);
    return std::move(program_);
  }

private:
  // Gives a number from 0 to count - 1, so pick(3) is 0, 1 or 2. A count of 0 would wrap the upper
  // bound round to the largest uint32_t, so callers pass at least 1.
  uint32_t pick(uint32_t count) {
    return std::uniform_int_distribution<uint32_t>(0, count - 1)(random_);
  }

  std::string condition() {
    static const char* const CONDITIONS[] = {"true",   "false", "null",    "1 < 2",
                                             "$a",     "$b",    "$c",      "$a == 1",
                                             "not $b", "2 > 3", "$d >= 3", "$a != $d"};
    return CONDITIONS[pick(std::size(CONDITIONS))];
  }

  // The id is the position the record takes, so a block must be opened before the blocks nested in
  // it and after those that precede it in the source.
  uint32_t open_block(GeneratedBlock block) {
    const auto id = static_cast<uint32_t>(program_.blocks.size());
    if (block.is_chain_head) block.head = id;
    program_.blocks.push_back(std::move(block));
    return id;
  }

  void marker(uint32_t id) { program_.source += ".m" + std::to_string(id) + " { x: y }\n"; }

  void chain(std::size_t depth) {
    std::string& out = program_.source;
    // Taken before `open_block`, so it equals the id that call hands out. The `.p` rule stands
    // before the whole chain and shows whether control got there, whichever branch is then taken.
    const uint32_t head = static_cast<uint32_t>(program_.blocks.size());
    out += ".p" + std::to_string(head) + " { x: y }\n";
    std::vector<uint32_t> members{open_block({})};
    out += "@if " + condition() + " {\n";
    marker(members.back());
    statements(depth + 1);
    out += "}\n";
    const uint32_t else_ifs = pick(3);
    const bool plain_else = pick(2) == 0;
    for (uint32_t at = 0; at < else_ifs + (plain_else ? 1 : 0); ++at) {
      // `members` is copied before this block joins it, so an @else knows exactly the branches
      // ahead of it. Ids in a chain may have gaps: an @if with id 0 that holds one loop with id 1
      // is followed by an @else with id 2.
      const uint32_t id = open_block(
          {.is_loop = false, .is_chain_head = false, .earlier_in_chain = members, .head = head});
      out += at < else_ifs ? "@else if " + condition() + " {\n" : std::string("@else {\n");
      marker(id);
      statements(depth + 1);
      out += "}\n";
      members.push_back(id);
    }
  }

  void loop(std::size_t depth) {
    std::string& out = program_.source;
    const uint32_t id = static_cast<uint32_t>(program_.blocks.size());
    const std::string variable = "$v" + std::to_string(id);
    out += ".p" + std::to_string(id) + " { x: y }\n";
    open_block({.is_loop = true});
    const std::string loop_marker = ".m" + std::to_string(id) + "-#{" + variable + "} { x: y }\n";
    switch (pick(4)) {
    case 0:
      // Equal bounds run once with `through` and not at all with `to`, and a start above the end
      // counts down, so 3 to 1 yields 3 and 2.
      out += "@for " + variable + " from " + std::to_string(pick(4)) +
             (pick(2) ? " through " : " to ") + std::to_string(pick(4)) + " {\n" + loop_marker;
      break;
    case 1:
      out += "@each " + variable + " in " + (pick(2) ? "a, b, c" : "x y") + " {\n" + loop_marker;
      break;
    default:
      // The marker comes before the increment, so it prints the values the condition accepted:
      // start 1, `<= 4` and step 2 print 1 and 3. The step is at least 1, so the loop ends.
      out += variable + ": " + std::to_string(pick(3)) + ";\n@while " + variable +
             (pick(2) ? " < " : " <= ") + std::to_string(pick(5)) + " {\n" + loop_marker +
             variable + ": " + variable + " + " + std::to_string(1 + pick(2)) + ";\n";
      break;
    }
    statements(depth + 1);
    out += "}\n";
  }

  void statements(std::size_t depth) {
    // Nesting stops after three levels. The top level gets 1 to 3 statements, so no program is
    // without blocks, and a nested body gets 0 or 1, which keeps programs small.
    if (depth >= 3) return;
    const uint32_t count = pick(depth == 0 ? 3 : 2) + (depth == 0 ? 1 : 0);
    for (uint32_t at = 0; at < count; ++at) {
      if (pick(3) == 0) {
        loop(depth);
      } else {
        chain(depth);
      }
    }
  }

  std::mt19937 random_;
  Program program_;
};

bool prints(const std::string& css, const std::string& selector) {
  // The trailing ` {` keeps `.m1` from matching `.m10` or the loop marker `.m1-2`.
  return css.find(selector + " {") != std::string::npos;
}

// The values sass printed for loop `id`: the suffixes of its «.m<id>-» markers.
std::set<std::string> printed_loop_values(const std::string& css, uint32_t id) {
  const std::string prefix = ".m" + std::to_string(id) + "-";
  std::set<std::string> values;
  // The hyphen closing the prefix keeps loop 1 apart from loop 11. A value ends at the next space,
  // and repeats from an enclosing loop collapse in the set.
  for (std::size_t at = css.find(prefix); at != std::string::npos; at = css.find(prefix, at + 1)) {
    const std::size_t start = at + prefix.size();
    values.insert(css.substr(start, css.find(' ', start) - start));
  }
  return values;
}

TEST(ControlFlowValuesSass, GeneratedProgramsAgreeWithSass) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on the path";
  std::vector<Program> programs;
  std::vector<SassCase> cases;
  for (uint32_t seed = 1; seed <= 120; ++seed) {
    programs.push_back(ProgramGenerator(seed).generate());
    cases.push_back({"source", programs.back().source});
  }
  const auto answers = zavel_scss_eval::testing::ask_sass(cases);
  ASSERT_TRUE(answers) << answers.error();

  std::size_t decided = 0;
  std::size_t loops_compared = 0;
  for (std::size_t index = 0; index < programs.size(); ++index) {
    const Program& program = programs[index];
    SCOPED_TRACE(program.source);
    ASSERT_TRUE((*answers)[index].contains("css")) << (*answers)[index].dump();
    const std::string css = (*answers)[index]["css"];
    const auto analysis =
        analyze_scss_control_flow_values(program.source, zavel_syntax::StyleDialect::Scss);
    const auto prune = prune_reachability::summarize_scss_control_flow_prune_reachability(
        program.source, zavel_syntax::StyleDialect::Scss);
    ASSERT_TRUE(analysis && prune);
    ASSERT_EQ(analysis->blocks.size(), program.blocks.size());
    const std::set<uint32_t> unreachable(prune->unreachable_block_ids.begin(),
                                         prune->unreachable_block_ids.end());
    for (uint32_t id = 0; id < program.blocks.size(); ++id) {
      SCOPED_TRACE("block " + std::to_string(id));
      const GeneratedBlock& block = program.blocks[id];
      const auto& record = analysis->blocks[id];
      const bool ran = block.is_loop ? !printed_loop_values(css, id).empty()
                                     : prints(css, ".m" + std::to_string(id));
      if (ran) {
        EXPECT_FALSE(unreachable.contains(id)) << "sass ran a block reported dead";
      }
      // Control got to this header if the chain's `.p` rule was printed and no earlier branch ran.
      // Inside a loop an earlier branch may have run in another pass; the block then counts as not
      // reached, and the checks that need it are skipped.
      const bool reached = prints(css, ".p" + std::to_string(block.head)) &&
                           std::ranges::none_of(block.earlier_in_chain, [&](uint32_t earlier) {
                             return prints(css, ".m" + std::to_string(earlier));
                           });
      if (block.is_loop) {
        // A loop that control never got to prints nothing, which is no evidence about the values
        // it would have had.
        if (!reached || record.loop_carried_binding_values.size() != 1) continue;
        const auto& value = record.loop_carried_binding_values[0].value;
        if (value.shape.index() != 1 && value.shape.index() != 2) continue;  // exact, finite set
        const auto texts = zavel_abstract_value::property_value::flatten_css_value_set(value);
        EXPECT_EQ(printed_loop_values(css, id), std::set<std::string>(texts.begin(), texts.end()));
        ++loops_compared;
        continue;
      }
      if (!record.transfer_truthiness) continue;
      ++decided;
      // A falsey block must not run whether or not control gets to it, while a truthy one is
      // expected to run just when it is reached.
      if (*record.transfer_truthiness == "falsey") {
        EXPECT_FALSE(ran) << "a falsey block ran";
      }
      if (*record.transfer_truthiness == "truthy" && reached) {
        EXPECT_TRUE(ran) << "a truthy block did not";
      }
    }
  }
  // The programs decide many conditions and enumerate many loops, so the
  // comparison is never vacuous.
  EXPECT_GT(decided, 100u);
  EXPECT_GT(loops_compared, 20u);
}

}  // namespace
}  // namespace zavel_scss_eval::control_flow::value_analysis
