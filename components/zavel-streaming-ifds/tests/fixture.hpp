// Builders shared by the tests of fact propagation: class values and
// hyperedge rows in one line each.
#pragma once

#include "zavel-streaming-ifds/src/lib.hpp"

#include <string>
#include <vector>

namespace zavel_streaming_ifds::fixture {

using Ids = std::vector<std::string>;
using Value = AbstractClassValueV0;

inline Value exact(std::string text) { return Value{Value::Exact{std::move(text)}}; }
inline Value finite_set(Ids values) { return Value{Value::FiniteSet{std::move(values)}}; }

/// A row whose two ids are `id`.
inline UnifiedHypergraphHyperedgeV0
row(std::string id, Ids sources, std::string target,
    HypergraphEdgeKindV0 kind = HypergraphEdgeKindV0::ComposesLocal) {
  return {.hyperedge_id = id,
          .edge_id = id,
          .source_node_ids = std::move(sources),
          .target_node_id = std::move(target),
          .edge_kind = kind};
}

}  // namespace zavel_streaming_ifds::fixture
