// The verdicts that a compiler's script beside the oracle tests prints
// (less_verdicts.mjs, sass_verdicts.mjs): one JSON line a file, with its
// "path" and "accepted", "rejected" or "failed".
#pragma once

#include "base/src/result.hpp"
#include "base/tests/node_script.hpp"

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_parser::testing {

/// The compiler's verdict on one file: it accepts the file when `rejection`
/// and `failure` are both empty; `rejection` is its error as "LINE:COLUMN
/// MESSAGE"; `failure` says why it gave no verdict.
struct CompilerVerdict {
  std::string rejection;
  std::string failure;
};

/// Runs `script` (from the repository root) over `paths` and gives its
/// verdicts by the path each line names; an error when the script fails or
/// prints a line that is no JSON object naming a path.
inline base::Result<std::map<std::string, CompilerVerdict>>
ask_compiler_verdicts(std::string_view script, const std::vector<std::string>& paths) {
  const auto output = base::testing::run_node_script(script, paths);
  if (!output) return tl::make_unexpected(output.error());
  std::map<std::string, CompilerVerdict> verdicts;
  for (const std::string& text : *output) {
    const nlohmann::json line = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!line.is_object() || !line.contains("path") || !line["path"].is_string()) {
      return tl::make_unexpected("unreadable line: " + text);
    }
    CompilerVerdict& verdict = verdicts[line["path"].get<std::string>()];
    if (line.contains("rejected")) verdict.rejection = line["rejected"].get<std::string>();
    if (line.contains("failed")) verdict.failure = line["failed"].get<std::string>();
  }
  return verdicts;
}

}  // namespace zavel_parser::testing
