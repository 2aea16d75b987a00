// Test support: the IR lowering as a fake. The IR of a source is the list of
// nodes the test gives.
#pragma once

#include "zavel-bundler/src/transform_services.hpp"

#include <string_view>

namespace zavel_bundler::testing {

using transform_services::TransformIrNodeV0;
using transform_services::TransformIrV0;

struct FakeTransformServices final : transform_services::TransformServices {
  TransformIrV0 ir{};

  TransformIrV0 lower_transform_ir_from_source(std::string_view, zavel_syntax::StyleDialect,
                                               std::string_view) const override {
    return ir;
  }
};

}  // namespace zavel_bundler::testing
