// The records a pass reads from its caller or hands back besides its change
// spans: the texts other layers resolved for it (inlined imports, Less
// inline literals, design-token routes, CSS Modules value resolutions,
// class-name rewrites and composes resolutions), the removal candidates of
// tree shaking and the structural IR transaction counters. They sit in a header of their own so
// that a pass reaches them without the execution records of model.hpp, which includes this header
// and holds the records around them (the context that carries the inputs,
// the summary that reports the results).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::model {

struct TransformSemanticRemovalV0;

// -- What callers resolved for a pass -----------------------------------------------

struct TransformImportInlineV0 {
  std::string import_source{};  // the import as written
  std::string replacement_css{};
  bool operator==(const TransformImportInlineV0&) const = default;
};

/// A Less import inlined as a literal: the comment that stands in for its
/// text while the sheet is evaluated, and the text put back afterwards.
struct TransformLessInlineLiteralPlaceholderV0 {
  std::string marker{};
  std::string literal{};
  bool operator==(const TransformLessInlineLiteralPlaceholderV0&) const = default;
};

struct TransformDesignTokenRouteV0 {
  std::string token_name{};
  std::string routed_value{};
  bool operator==(const TransformDesignTokenRouteV0&) const = default;
};

struct TransformCssModuleValueResolutionV0 {
  std::string local_name{};
  std::string resolved_value{};
  bool operator==(const TransformCssModuleValueResolutionV0&) const = default;
};

struct TransformClassNameRewriteV0 {
  std::string original_name{};
  std::string rewritten_name{};
  bool operator==(const TransformClassNameRewriteV0&) const = default;
};

struct TransformCssModuleComposesResolutionV0 {
  std::string local_class_name{};
  std::vector<std::string> exported_class_names{};
  bool operator==(const TransformCssModuleComposesResolutionV0&) const = default;
};

// -- What a pass hands back ---------------------------------------------------------

/// What a tree-shaking entry point reports for one removed symbol; never
/// written. The kind and reason are fixed texts with static storage.
struct TransformSemanticRemovalCandidate {
  std::string name{};
  std::string_view symbol_kind{};
  std::string_view reason{};
  uint64_t start = 0;
  uint64_t end = 0;

  /// The public record of the removal by `pass_id`; the name moves over.
  TransformSemanticRemovalV0 into_public(std::string_view pass_id) &&;

  bool operator==(const TransformSemanticRemovalCandidate&) const = default;
};

struct TransformStructuralIrTransactionTelemetryV0 {
  uint64_t transaction_commit_count = 0;
  uint64_t ir_metadata_refresh_count = 0;
  uint64_t ir_transaction_commit_count = 0;
  uint64_t ir_materialization_count = 0;
  uint64_t ir_mutation_count = 0;
  bool operator==(const TransformStructuralIrTransactionTelemetryV0&) const = default;
};

}  // namespace zavel_transform_passes::model
