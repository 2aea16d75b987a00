// The expression-domain flow analysis of engine input after engine input,
// kept incremental between them: per flow graph (one per type fact, keyed
// by its graph id, that is by its file path and expression id) the runtime
// keeps the graph's incremental database, the snapshot its last analysis
// returned and that analysis itself, which the next analysis of the graph
// may hand back as reused. The runner's daemon keeps one runtime for its
// whole life; a one-shot run uses a fresh one.
//
// Invariants: the runtime holds state only for the graph ids of the last
// input it analysed, so a graph missing from one input starts again from an
// empty database; the revision grows by exactly one per call; nothing
// outside the runtime holds references into its state.
//
// Threads: not thread-safe. The runtime is owned by its caller and lent to
// one call at a time; `analyze_input` needs it exclusively for the whole
// call.
#pragma once

#include "zavel-abstract-value/src/flow.hpp"
#include "zavel-incremental/src/lib.hpp"
#include "zavel-incremental/src/store.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine_input_producers {
struct EngineInputV2;
}
namespace json_writer {
class JsonSink;
}

namespace zavel_query_core {

/// One flow graph's analysis, in the order of the input's type facts.
struct ZavelQueryExpressionDomainIncrementalFlowAnalysisEntryV0 {
  std::string graph_id{};
  std::string file_path{};
  zavel_abstract_value::flow::ClassValueFlowIncrementalAnalysisV0 analysis{};
  bool operator==(const ZavelQueryExpressionDomainIncrementalFlowAnalysisEntryV0&) const = default;
};

/// "zavel-query.expression-domain-incremental-flow-analysis": one call's
/// analyses. `revision` is the runtime's revision after the call;
/// `dirty_graph_count` counts the entries whose plan has a dirty node,
/// `reused_graph_count` those that reused the previous analysis.
struct ZavelQueryExpressionDomainIncrementalFlowAnalysisV0 {
  std::string input_version{};
  uint64_t revision = 0;
  uint64_t graph_count = 0;
  uint64_t dirty_graph_count = 0;
  uint64_t reused_graph_count = 0;
  std::vector<ZavelQueryExpressionDomainIncrementalFlowAnalysisEntryV0> analyses{};
  bool operator==(const ZavelQueryExpressionDomainIncrementalFlowAnalysisV0&) const = default;
};

/// The incremental flow state of a sequence of engine inputs. A new runtime
/// has revision 0 and holds no graph. Movable, not copyable (it owns graph
/// stores). Not thread-safe: one caller at a time, exclusively per call.
class ZavelQueryExpressionDomainFlowRuntimeV0 {
public:
  ZavelQueryExpressionDomainFlowRuntimeV0() = default;
  ZavelQueryExpressionDomainFlowRuntimeV0(ZavelQueryExpressionDomainFlowRuntimeV0&&) = default;
  ZavelQueryExpressionDomainFlowRuntimeV0&
  operator=(ZavelQueryExpressionDomainFlowRuntimeV0&&) = default;

  /// Advances the revision by one and analyses every flow graph of `input`
  /// in type-fact order against the state its graph id holds, first
  /// dropping the state of every graph id `input` lacks. Two type facts of
  /// one graph id are analysed one after the other against the same state,
  /// so the second sees what the first left. Never fails: every graph of
  /// the expression domain has one node, so no node id can repeat. Should
  /// a graph's analysis fail all the same, that is a fault of ours: debug
  /// builds stop on an assertion; release builds leave the graph out of the
  /// answer (its count falls short of the type facts') with its state as
  /// it was, and carry on.
  ZavelQueryExpressionDomainIncrementalFlowAnalysisV0
  analyze_input(const engine_input_producers::EngineInputV2& input);

  /// The number of calls of `analyze_input` so far.
  uint64_t revision() const { return revision_; }

  /// The graph ids the runtime holds state for, in byte order. The views
  /// belong to the runtime and last until its next `analyze_input`.
  std::vector<std::string_view> held_graph_ids() const;

  /// The snapshot the last analysis of `graph_id` returned, or none when
  /// the runtime holds no state for it. Owned by the runtime, valid until
  /// its next `analyze_input`.
  const zavel_incremental::IncrementalSnapshotV0* snapshot(std::string_view graph_id) const;

private:
  // Everything kept for one graph id, so that it is created and dropped as
  // one: the graph store, the snapshot the last analysis returned, and that
  // analysis, which the next one is handed as the previous.
  struct GraphState {
    zavel_incremental::ZavelIncrementalDatabaseV0 database{};
    zavel_incremental::IncrementalSnapshotV0 snapshot{};
    std::optional<zavel_abstract_value::flow::ClassValueFlowAnalysisV0> analysis{};
  };

  uint64_t revision_ = 0;
  std::map<std::string, GraphState, std::less<>> graphs_{};
};

void write_json(json_writer::JsonSink& sink,
                const ZavelQueryExpressionDomainIncrementalFlowAnalysisEntryV0& entry);
void write_json(json_writer::JsonSink& sink,
                const ZavelQueryExpressionDomainIncrementalFlowAnalysisV0& analysis);

}  // namespace zavel_query_core
