#include "zavel-transform-cst/src/transform_ir.hpp"

namespace zavel_transform_cst::transform_ir {

uint8_t lowering_rank(IrNodeKindV0 kind) {
  switch (kind) {
  case IrNodeKindV0::Rule:
    return 0;
  case IrNodeKindV0::AtRule:
    return 1;
  case IrNodeKindV0::Selector:
    return 2;
  case IrNodeKindV0::Declaration:
    return 3;
  case IrNodeKindV0::Value:
    return 4;
  case IrNodeKindV0::UrlValue:
    return 5;
  }
  return 5;
}

}  // namespace zavel_transform_cst::transform_ir
