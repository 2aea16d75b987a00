#include "zavel-transform-cst/src/transform_ir.hpp"

#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>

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

std::vector<IrNodeIdV0> nodes_in_document_order(const TransformIrV0& ir,
                                                std::vector<IrNodeIdV0> ids) {
  std::stable_sort(ids.begin(), ids.end(), [&ir](IrNodeIdV0 a, IrNodeIdV0 b) {
    const IrNodeV0& left = ir.nodes[a];
    const IrNodeV0& right = ir.nodes[b];
    return std::pair(left.start, left.order_key) < std::pair(right.start, right.order_key);
  });
  return ids;
}

bool is_text_range(std::string_view text, uint64_t start, uint64_t end) {
  return start <= end && end <= text.size() && zavel_syntax::utf8::is_boundary(text, start) &&
         zavel_syntax::utf8::is_boundary(text, end);
}

}  // namespace zavel_transform_cst::transform_ir
