// What a bundle build asks of the transform IR's lowering: the IR of one
// source, only its node kinds, deletion marks and byte spans. The bundler
// sees it through `TransformServices`; the lowering implements it, tests use
// a fake. Pass kinds, their order and the planner come from
// `zavel-transform-cst` itself.
//
// Invariant: records only and one abstract class; no IR logic lives here.
#pragma once

#include "zavel-syntax/src/lib.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace zavel_bundler::transform_services {

/// The IR node kinds the bundler tells apart; every other kind is `Other`.
enum class TransformIrNodeKind : uint8_t {
  Other = 0,
  /// A `url(` value: its span begins with the four bytes "url(" and ends
  /// with its closing parenthesis.
  UrlValue = 1,
};

/// One node of the transform IR.
struct TransformIrNodeV0 {
  TransformIrNodeKind kind = TransformIrNodeKind::Other;
  bool deleted = false;  // removed by a pass; still listed
  uint32_t start = 0;    // byte span [start, end) over the lowered source
  uint32_t end = 0;
  bool operator==(const TransformIrNodeV0&) const = default;
};

/// The transform IR of one source: its nodes in IR order.
struct TransformIrV0 {
  std::vector<TransformIrNodeV0> nodes{};
  bool operator==(const TransformIrV0&) const = default;
};

/// The IR lowering as the bundler calls it. Implementations must be pure
/// functions of their arguments; none of them fails.
class TransformServices {
public:
  virtual ~TransformServices() = default;

  /// The IR of `source`, read in `dialect`; `path` names the source.
  virtual TransformIrV0 lower_transform_ir_from_source(std::string_view source,
                                                       zavel_syntax::StyleDialect dialect,
                                                       std::string_view path) const = 0;
};

}  // namespace zavel_bundler::transform_services
