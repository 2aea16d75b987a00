// The resolver boundary summary: one engine input's counts across the
// module graph index, the runtime query boundary, the source resolution
// runtime index and the producer signal, with the products the resolver owns
// and those it delegates.
//
// Invariant: the lists are constants; only the counts and the input version
// depend on the input. Pure; nothing fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_resolver::engine_input {
struct EngineInputV2;
class EngineInputProducersV0;
}  // namespace zavel_resolver::engine_input

namespace zavel_resolver::boundary {

inline constexpr std::string_view BOUNDARY_PRODUCT = "zavel-resolver.boundary";

struct ZavelResolverBoundarySummaryV0 {
  std::string input_version{};  // the engine input's
  uint64_t source_resolution_query_count = 0;
  uint64_t source_resolution_candidate_count = 0;
  uint64_t source_resolution_evaluator_candidate_count = 0;
  uint64_t module_graph_module_count = 0;
  uint64_t module_graph_source_expression_edge_count = 0;
  uint64_t runtime_query_module_count = 0;
  uint64_t runtime_query_ready_module_count = 0;
  uint64_t source_resolution_runtime_expression_count = 0;
  uint64_t source_resolution_runtime_resolved_expression_count = 0;
  bool operator==(const ZavelResolverBoundarySummaryV0&) const = default;
};

/// Computes the producer signal, the module graph index, its runtime query
/// boundary and the source resolution runtime index of `input`, and counts
/// them. Pure; never fails; thread-safe when the producers are.
ZavelResolverBoundarySummaryV0
summarize_zavel_resolver_boundary(const engine_input::EngineInputV2& input,
                                  const engine_input::EngineInputProducersV0& producers);

/// Writes the summary with its constant header and lists around the counts.
void write_json(json_writer::JsonSink& sink, const ZavelResolverBoundarySummaryV0& summary);

}  // namespace zavel_resolver::boundary
