// The exports block of an interface summary: what a style module offers the
// modules that import it, as the Sass dialects have it (variables, mixins,
// functions, placeholder selectors, forwarded modules), and the records of
// its elements.
//
// Invariant: records are values; each is written and read through one field
// table, keys in the order below, every key always written, null for an
// absent optional. Knows nothing of how a module's exports are found.
#pragma once

#include "base/src/result.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_sif::exports {

/// A parameter of a mixin or function.
struct ZavelSifParameterV1 {
  std::string name{};  // with its sigil ("$a", "@a")
  std::optional<std::string> default_value_repr{};
  bool variadic = false;
  bool operator==(const ZavelSifParameterV1&) const = default;
};

/// An exported Sass variable.
struct ZavelSifVariableExportV1 {
  std::string name{};
  bool defaulted = false;  // declared with "!default"
  std::optional<std::string> value_repr{};
  bool operator==(const ZavelSifVariableExportV1&) const = default;
};

/// An exported Sass mixin or function.
struct ZavelSifCallableExportV1 {
  std::string name{};
  std::vector<ZavelSifParameterV1> parameters{};  // in declaration order
  bool accepts_content = false;                   // always false for a function
  bool operator==(const ZavelSifCallableExportV1&) const = default;
};

/// An exported placeholder selector.
struct ZavelSifPlaceholderExportV1 {
  std::string name{};  // with its "%"
  bool operator==(const ZavelSifPlaceholderExportV1&) const = default;
};

/// A forwarded module.
struct ZavelSifForwardExportV1 {
  std::string canonical_url{};
  std::optional<std::string> prefix{};  // ends in "*" when present
  std::vector<std::string> show{};
  std::vector<std::string> hide{};
  bool operator==(const ZavelSifForwardExportV1&) const = default;
};

/// The five lists of the exports block.
struct ZavelSifExportsV1 {
  std::vector<ZavelSifVariableExportV1> variables{};
  std::vector<ZavelSifCallableExportV1> mixins{};
  std::vector<ZavelSifCallableExportV1> functions{};
  std::vector<ZavelSifPlaceholderExportV1> placeholders{};
  std::vector<ZavelSifForwardExportV1> forwards{};
  bool operator==(const ZavelSifExportsV1&) const = default;
};

/// Keys "name", "defaultValueRepr", "variadic".
void write_json(json_writer::JsonSink& sink, const ZavelSifParameterV1& parameter);
/// Keys "name", "defaulted", "valueRepr".
void write_json(json_writer::JsonSink& sink, const ZavelSifVariableExportV1& variable);
/// Keys "name", "parameters", "acceptsContent".
void write_json(json_writer::JsonSink& sink, const ZavelSifCallableExportV1& callable);
/// Key "name".
void write_json(json_writer::JsonSink& sink, const ZavelSifPlaceholderExportV1& placeholder);
/// Keys "canonicalUrl", "prefix", "show", "hide".
void write_json(json_writer::JsonSink& sink, const ZavelSifForwardExportV1& forward);
/// Keys "variables", "mixins", "functions", "placeholders", "forwards".
void write_json(json_writer::JsonSink& sink, const ZavelSifExportsV1& exports);
/// The five keys of `exports` inside an object the caller has opened.
void write_zavel_sif_exports_members(json_writer::JsonSink& sink, const ZavelSifExportsV1& exports);

/// The exports block of `json_text`: the five keys are read, any other key
/// is skipped. Fails with the reader's message ("missing field `x`",
/// "duplicate field `x`", "invalid type: ..., expected struct ...").
base::Result<ZavelSifExportsV1> read_zavel_sif_exports_json_v1(std::string_view json_text);

}  // namespace zavel_sif::exports
