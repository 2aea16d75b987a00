// The source resolution runtime index: per class-expression query of the
// source-resolution producers, whether selector names were resolved for it.
//
// Invariant: entries keep the producers' query-fragment order; a query
// without a candidate is data ("missingTypeFacts"), never an error.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_resolver::engine_input {
struct EngineInputV2;
class EngineInputProducersV0;
struct SourceResolutionQueryFragmentV0;
struct SourceResolutionCandidateV0;
struct SourceResolutionCanonicalProducerSignalV0;
}  // namespace zavel_resolver::engine_input

namespace zavel_resolver::source_runtime {

inline constexpr std::string_view SOURCE_RESOLUTION_RUNTIME_INDEX_PRODUCT =
    "zavel-resolver.source-resolution-runtime-index";

/// The producer whose signal the index is built from.
inline constexpr std::string_view CANONICAL_PRODUCER_PRODUCT =
    "engine-input-producers.source-resolution-canonical-producer";

enum class SourceResolutionStatusV0 : uint8_t { Resolved, UnresolvedSelectorSet, MissingTypeFacts };
constexpr std::array<std::string_view, 3> enum_texts(SourceResolutionStatusV0) {
  return {"resolved", "unresolvedSelectorSet", "missingTypeFacts"};
}

/// The text of `status`, as listed by `enum_texts`.
std::string_view source_resolution_status_name(SourceResolutionStatusV0 status);

struct ZavelResolverSourceResolutionRuntimeEntryV0 {
  std::string query_id{};
  std::string expression_id{};
  std::string expression_kind{};
  std::string style_file_path{};
  std::vector<std::string> selector_names{};
  std::optional<std::vector<std::string>> finite_values{};
  std::string selector_certainty{};
  std::optional<std::string> value_certainty{};
  std::string selector_certainty_shape_kind{};
  std::string value_certainty_shape_kind{};
  bool has_selector_match = false;
  bool has_finite_values = false;  // present and not empty
  bool can_resolve_source_expression = false;
  SourceResolutionStatusV0 status = SourceResolutionStatusV0::MissingTypeFacts;
  bool operator==(const ZavelResolverSourceResolutionRuntimeEntryV0&) const = default;
};

struct ZavelResolverSourceResolutionRuntimeIndexV0 {
  std::string input_version{};  // the producer signal's
  uint64_t expression_count = 0;
  uint64_t resolved_expression_count = 0;
  uint64_t unresolved_expression_count = 0;
  /// "emptySourceResolutionRuntimeIndex" without entries,
  /// "unresolvedSourceExpressions" when some entry is unresolved.
  std::vector<std::string> blocking_gaps{};
  std::vector<ZavelResolverSourceResolutionRuntimeEntryV0> entries{};
  bool operator==(const ZavelResolverSourceResolutionRuntimeIndexV0&) const = default;
};

/// The entry of `fragment` with what `candidate` resolved; without a
/// candidate the certainty is "unresolved" and both shape kinds
/// "missingTypeFacts". Resolved exactly when there are selector names.
ZavelResolverSourceResolutionRuntimeEntryV0 runtime_source_resolution_entry_from_fragment(
    const engine_input::SourceResolutionQueryFragmentV0& fragment,
    const engine_input::SourceResolutionCandidateV0* candidate);

/// One entry per query fragment of `signal`'s canonical bundle, each paired
/// with the last candidate of its expression id. Pure; never fails.
ZavelResolverSourceResolutionRuntimeIndexV0 summarize_zavel_resolver_source_resolution_runtime(
    const engine_input::SourceResolutionCanonicalProducerSignalV0& signal);

/// The same over the canonical producer signal of `input`, which a caller
/// that has the signal already passes instead.
ZavelResolverSourceResolutionRuntimeIndexV0 summarize_zavel_resolver_source_resolution_runtime(
    const engine_input::EngineInputV2& input,
    const engine_input::EngineInputProducersV0& producers);

/// Writers of the JSON forms, keys in field order, absent lists and texts as
/// null; the index starts with "schemaVersion" "0", its product and its
/// input product.
void write_json(json_writer::JsonSink& sink,
                const ZavelResolverSourceResolutionRuntimeEntryV0& entry);
void write_json(json_writer::JsonSink& sink,
                const ZavelResolverSourceResolutionRuntimeIndexV0& index);

}  // namespace zavel_resolver::source_runtime
