// Test support: the pass runtime as a fake, for this component's tests and
// for those of the components that call the runtime. The planner keeps the
// order it is handed (its build profile "test" lists them so); the executor implements two passes,
// comment-strip (drops every comment) and whitespace-strip (collapses each run of white space to
// one space), both outside quoted strings, and leaves the text as it is for every other pass; a
// continuation is the same execution.
#pragma once

#include "zavel-transform-cst/src/pass_runtime.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_transform_cst::testing {

struct FakeTransformPassRuntime final : pass_runtime::TransformPassRuntime {
  pass_runtime::TransformPassPlanV0
  plan_transform_passes(const std::vector<TransformPassKind>& passes) const override {
    pass_runtime::TransformPassPlanV0 plan{
        .product = "fake.plan",
        .build_profile = pass_descriptor::transform_build_profile_from_passes("test", passes)};
    for (TransformPassKind pass : passes) {
      plan.requested_pass_ids.emplace_back(transform_pass_id(pass));
    }
    plan.ordered_pass_ids = plan.requested_pass_ids;
    plan.all_requested_registered = true;
    return plan;
  }

  pass_runtime::TransformExecutionOutputV0 execute_transform_passes_on_source_with_dialect(
      std::string_view source, zavel_syntax::StyleDialect,
      const std::vector<TransformPassKind>& passes) const override {
    const auto requested = [&](TransformPassKind kind) {
      return std::find(passes.begin(), passes.end(), kind) != passes.end();
    };
    const bool strip_comments = requested(TransformPassKind::CommentStrip);
    const bool collapse_white_space = requested(TransformPassKind::WhitespaceStrip);
    std::string output;
    std::size_t i = 0;
    while (i < source.size()) {
      const char c = source[i];
      if (c == '"' || c == '\'') {
        // A string runs to its unescaped closing quote, or to the end.
        std::size_t end = i + 1;
        while (end < source.size() && source[end] != c) end += source[end] == '\\' ? 2 : 1;
        end = std::min(end + 1, source.size());
        output.append(source.substr(i, end - i));
        i = end;
      } else if (strip_comments && source.substr(i, 2) == "/*") {
        const std::size_t close = source.find("*/", i + 2);
        i = close == std::string_view::npos ? source.size() : close + 2;
      } else if (collapse_white_space && is_white_space(c)) {
        if (output.empty() || output.back() != ' ') output.push_back(' ');
        ++i;
      } else {
        output.push_back(c);
        ++i;
      }
    }
    return {.output_css = std::move(output), .provenance_preserved = true};
  }

  // The fake reads nothing but the text anyway.
  pass_runtime::TransformExecutionOutputV0 continue_transform_execution_on_output(
      std::string_view output, zavel_syntax::StyleDialect dialect,
      const std::vector<TransformPassKind>& passes,
      const std::vector<zavel_parser::parse::SyntaxTokenView>*) const override {
    return execute_transform_passes_on_source_with_dialect(output, dialect, passes);
  }

  std::vector<std::string> implemented_mutation_pass_ids() const override {
    return {std::string(transform_pass_id(TransformPassKind::WhitespaceStrip)),
            std::string(transform_pass_id(TransformPassKind::CommentStrip))};
  }

private:
  static bool is_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
  }
};

}  // namespace zavel_transform_cst::testing
