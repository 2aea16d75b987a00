/*
 * Maps a transform pass kind to its fixed id; the returned view points at a string literal and so
 * stays valid for the whole run.
 */
#include "zavel-bundler/src/transform_services.hpp"

#include <cassert>

namespace zavel_bundler::transform_services {

std::string_view transform_pass_id(TransformPassKind kind) {
  switch (kind) {
  case TransformPassKind::ImportInline:
    return "import-inline";
  case TransformPassKind::ScssModuleEvaluate:
    return "scss-module-evaluate";
  case TransformPassKind::LessModuleEvaluate:
    return "less-module-evaluate";
  case TransformPassKind::CssModulesClassHashing:
    return "css-modules-class-hashing";
  case TransformPassKind::ComposesResolution:
    return "composes-resolution";
  case TransformPassKind::ValueResolution:
    return "value-resolution";
  }
  // No listed enumerator gets here; with asserts compiled out, the result is the import-inline id.
  assert(false && "unknown transform pass kind");
  return "import-inline";
}

}  // namespace zavel_bundler::transform_services
