/*
 * Finds a pass by comparing the given id with the catalogue's ids in kind order until one matches.
 */
#include "zavel-transform-cst/src/pass_runtime.hpp"

namespace zavel_transform_cst::pass_runtime {

std::optional<TransformPassKind> transform_pass_kind_from_id(std::string_view pass_id) {
  for (TransformPassKind kind : TRANSFORM_PASS_KINDS) {
    if (transform_pass_id(kind) == pass_id) return kind;
  }
  return std::nullopt;
}

}  // namespace zavel_transform_cst::pass_runtime
