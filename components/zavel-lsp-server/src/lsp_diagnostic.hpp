// A diagnostic as the server publishes it, from the handler that finds it
// through the diagnostics schedule, which files it into a tier, to the
// notification that carries it: one record with one field table, written as
// JSON only at output.
#pragma once

#include "zavel-parser/src/spans.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_lsp_server::lsp_diagnostic {

/// The tier a diagnostic is published in.
enum class DiagnosticsPipelineTier : uint8_t { Baseline, Optimizing };
constexpr std::array<std::string_view, 2> enum_texts(DiagnosticsPipelineTier) {
  return {"baseline", "optimizing"};
}

/// The diagnostic's "data": what the query says of it, and the tier the
/// schedule published it in with the evidence for that tier. Members left
/// out are not written.
struct LspDiagnosticDataV0 {
  std::optional<std::string> query_severity{};
  std::optional<std::vector<std::string>> provenance{};
  std::optional<DiagnosticsPipelineTier> pipeline_tier{};
  std::optional<std::string> pipeline_tier_evidence{};
  std::optional<std::string> pipeline_tier_feedback{};  // a baseline one's, from hot feedback
  bool operator==(const LspDiagnosticDataV0&) const = default;
};

/// One diagnostic, its members in the order they are written; those left out
/// are not written, but "data" always is.
struct LspDiagnosticV0 {
  std::optional<zavel_parser::spans::ParserRangeV0> range{};
  std::optional<uint8_t> severity{};  // 1 error, 2 warning, 3 information, 4 hint
  std::optional<std::string> code{};
  std::optional<std::string> source{};
  std::string message{};
  LspDiagnosticDataV0 data{};
  bool operator==(const LspDiagnosticV0&) const = default;
};

void write_json(json_writer::JsonSink& sink, const LspDiagnosticDataV0& data);
void write_json(json_writer::JsonSink& sink, const LspDiagnosticV0& diagnostic);

/// The compact JSON text of `diagnostics`, an array, as the notification
/// carries it.
std::string diagnostics_text(const std::vector<LspDiagnosticV0>& diagnostics);

}  // namespace zavel_lsp_server::lsp_diagnostic
