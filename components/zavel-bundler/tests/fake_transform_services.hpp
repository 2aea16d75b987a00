// Test support: the transform layer as a fake. The IR of a source is the
// list of nodes the test gives; pass ordinals come from a table the test
// gives; the planner keeps the order it is handed.
#pragma once

#include "zavel-bundler/src/transform_services.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_bundler::testing {

using transform_services::TransformIrNodeV0;
using transform_services::TransformIrV0;
using transform_services::TransformPassKind;
using transform_services::TransformPassPlanV0;

struct FakeTransformServices final : transform_services::TransformServices {
  TransformIrV0 ir{};
  std::map<TransformPassKind, uint8_t> ordinals{};  // absent kinds sort by their number

  TransformIrV0 lower_transform_ir_from_source(std::string_view, zavel_syntax::StyleDialect,
                                               std::string_view) const override {
    return ir;
  }

  uint8_t transform_pass_sort_ordinal(TransformPassKind kind) const override {
    const auto found = ordinals.find(kind);
    return found == ordinals.end() ? static_cast<uint8_t>(kind) : found->second;
  }

  TransformPassPlanV0
  plan_transform_passes(const std::vector<TransformPassKind>& passes) const override {
    TransformPassPlanV0 plan{.product = "fake.plan", .build_profile = "test"};
    for (TransformPassKind pass : passes) {
      plan.requested_pass_ids.emplace_back(transform_services::transform_pass_id(pass));
    }
    plan.ordered_pass_ids = plan.requested_pass_ids;
    plan.all_requested_registered = true;
    return plan;
  }
};

}  // namespace zavel_bundler::testing
