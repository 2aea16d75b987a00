// Small linker inputs for the linking tests, and one text per link error so
// that tables can compare outcomes as text.
#pragma once

#include "zavel-bundler/src/linker_inputs.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace zavel_bundler::link_fixture {

using linker_inputs::LinkerDependencyEdgeV0;
using linker_inputs::LinkerInputV0;
using linker_inputs::LinkerRuleV0;
using linker_inputs::TransformBundleEdgeKind;
using linker_inputs::TransformBundleLinkErrorV0;
using zavel_parser::closed_world::contract::ModuleInstanceKeyV0;

// A caller that leaves out the configuration gets with:none, the text that marks an unconfigured
// instance.
inline ModuleInstanceKeyV0 key(std::string module, std::string configuration = "with:none") {
  return {.module = {std::move(module)}, .configuration = {std::move(configuration)}};
}

// A null ordinal stays null and is not turned into 0, so tests can tell an edge without position
// from the first one. The name lists are given for compositions and stay empty for other edges.
inline LinkerDependencyEdgeV0 edge(TransformBundleEdgeKind kind, std::string import_source,
                                   std::optional<uint32_t> import_ordinal,
                                   std::vector<std::string> local_names = {},
                                   std::vector<std::string> remote_names = {}) {
  return {.import_source = std::move(import_source),
          .local_names = std::move(local_names),
          .remote_names = std::move(remote_names),
          .import_ordinal = import_ordinal,
          .kind = kind};
}

/// A CSS import of `import_source` at `import_ordinal`.
inline LinkerDependencyEdgeV0 css_import(std::string import_source, uint32_t import_ordinal) {
  return edge(TransformBundleEdgeKind::CssImport, std::move(import_source), import_ordinal);
}

/// The linker input of `path` under `configuration`, with one class rule
/// per name of `rule_names`, at consecutive ranges.
inline LinkerInputV0 module(std::string path, std::vector<LinkerDependencyEdgeV0> dependencies,
                            std::vector<std::string> rule_names = {},
                            std::string configuration = "with:none") {
  // The path is copied, not moved, because linker_path is initialised first and key() still reads
  // the path after it. It is stored as given, so callers pass it in normalised form.
  LinkerInputV0 input{.linker_path = path,
                      .instance = key(path, std::move(configuration)),
                      .dependencies = std::move(dependencies)};
  // Ranges are laid out as if the names stood in one text with a gap of one character, and the end
  // is exclusive: x and y get 0-1 and 2-3.
  uint32_t offset = 0;
  for (std::string& name : rule_names) {
    const auto length = static_cast<uint32_t>(name.size());
    // The copy has to come before the next line moves the name away. Order and repeats are kept,
    // so sorting and removing duplicates is left to the code under test.
    input.class_names.push_back(name);
    input.rules.push_back({.name = std::move(name), .start = offset, .end = offset + length});
    offset += length + 1;
  }
  return input;
}

/// "module|configuration".
inline std::string key_text(const ModuleInstanceKeyV0& instance) {
  // Meant for comparing, not for splitting again, since a configuration such as with|1:x=1:1
  // contains the separator itself.
  return instance.module.value + "|" + instance.configuration.value;
}

/// One line per error: its case and payload.
inline std::string error_text(const TransformBundleLinkErrorV0& error) {
  // The return type is spelled out because std::visit needs the same type from every alternative,
  // while some branches return a string literal and others a std::string.
  return std::visit(
      [](const auto& reason) -> std::string {
        using Reason = std::decay_t<decltype(reason)>;
        if constexpr (std::is_same_v<Reason, TransformBundleLinkErrorV0::UnknownEntrypoint>) {
          return "unknown entrypoint " + reason.path;
        } else if constexpr (std::is_same_v<Reason,
                                            TransformBundleLinkErrorV0::AmbiguousInstance>) {
          return "ambiguous " + reason.path;
        } else if constexpr (std::is_same_v<Reason,
                                            TransformBundleLinkErrorV0::UnresolvedDependency>) {
          return "unresolved " + reason.importer_path + " " + reason.import_source;
        } else if constexpr (std::is_same_v<
                                 Reason, TransformBundleLinkErrorV0::UnresolvedWithoutFallback>) {
          // A missing ordinal is written as a dash, which keeps it distinct from ordinal 0.
          return "unresolved without fallback " + reason.importer_path + " " +
                 reason.import_source + " " +
                 (reason.import_ordinal ? std::to_string(*reason.import_ordinal) : "-");
        } else if constexpr (std::is_same_v<Reason, TransformBundleLinkErrorV0::Message>) {
          return reason.text;
        } else if constexpr (std::is_same_v<Reason,
                                            TransformBundleLinkErrorV0::LocalCompositionInCycle>) {
          return "local composition in a cycle";
        } else {
          // Takes every alternative not named above. A new error case would compile and read as
          // this text until it gets its own branch.
          return "closed-world contract failure";
        }
      },
      error.reason);
}

}  // namespace zavel_bundler::link_fixture
