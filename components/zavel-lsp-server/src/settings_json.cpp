#include "zavel-lsp-server/src/settings.hpp"

#include "json_record/src/record.hpp"

namespace zavel_lsp_server::settings {

using json_record::field;
using json_writer::JsonSink;

static constexpr auto FEATURES =
    json_record::table<LspFeatureSettings>(field("definition", &LspFeatureSettings::definition),
                                           field("hover", &LspFeatureSettings::hover),
                                           field("completion", &LspFeatureSettings::completion),
                                           field("references", &LspFeatureSettings::references),
                                           field("rename", &LspFeatureSettings::rename));

static constexpr auto DIAGNOSTICS = json_record::table<LspDiagnosticSettings>(
    field("severity", &LspDiagnosticSettings::severity),
    field("deepAnalysis", &LspDiagnosticSettings::deep_analysis));

static constexpr auto RESOLUTION = json_record::table<LspResolutionSettings>(
    field("packageManifestPaths", &LspResolutionSettings::package_manifest_paths));

void write_json(JsonSink& sink, const LspFeatureSettings& features) {
  json_record::write_object(sink, features, FEATURES);
}

void write_json(JsonSink& sink, const LspDiagnosticSettings& diagnostics) {
  json_record::write_object(sink, diagnostics, DIAGNOSTICS);
}

void write_json(JsonSink& sink, const LspResolutionSettings& resolution) {
  json_record::write_object(sink, resolution, RESOLUTION);
}

}  // namespace zavel_lsp_server::settings
