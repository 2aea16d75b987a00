#include "zavel-semantic/src/types.hpp"

#include <cassert>

namespace zavel_semantic::types {

std::string_view context_kind_name(StyleContextKind kind) {
  switch (kind) {
  case StyleContextKind::Layer:
    return "layer";
  case StyleContextKind::Container:
    return "container";
  case StyleContextKind::Scope:
    return "scope";
  }
  assert(false && "every context kind is named above");
  return {};
}

}  // namespace zavel_semantic::types
