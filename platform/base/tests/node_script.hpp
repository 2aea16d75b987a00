// Test support: runs one of the Node.js scripts beside the tests, which ask
// the reference tools from npm (parsers, compilers, the browser query
// resolver) about corpus files or cases.
#pragma once

#include "base/src/result.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace base::testing {

/// Whether `node` is on `PATH`.
inline bool node_on_path() { return std::system("command -v node >/dev/null 2>&1") == 0; }

/// Runs `node SCRIPT LIST`, SCRIPT a path from the repository root and LIST a temporary file
/// holding `list_lines`, one a line; returns what the script writes to standard output, split into
/// lines, or a message saying why it could not run.
inline base::Result<std::vector<std::string>>
run_node_script(std::string_view script, const std::vector<std::string>& list_lines) {
  namespace fs = std::filesystem;
  const fs::path list =
      fs::temp_directory_path() / ("zavel-node-list-" + std::to_string(getpid()) + ".txt");
  {
    std::ofstream out(list);
    for (const std::string& line : list_lines) out << line << '\n';
  }
  const std::string command = "node '" + std::string(ZAVEL_SOURCE_DIR) + "/" + std::string(script) +
                              "' '" + list.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  if (pipe != nullptr) {
    char buffer[1 << 16];
    while (const std::size_t size = std::fread(buffer, 1, sizeof buffer, pipe)) {
      output.append(buffer, size);
    }
  }
  const int status = pipe == nullptr ? -1 : pclose(pipe);
  fs::remove(list);
  if (status != 0) {
    const int exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : status;
    return tl::make_unexpected("`" + command + "` failed (exit code " + std::to_string(exit_code) +
                               "); it needs Node.js on PATH and the npm packages of scripts/setup");
  }
  std::vector<std::string> lines;
  std::size_t line_start = 0;
  while (line_start < output.size()) {
    std::size_t line_end = output.find('\n', line_start);
    if (line_end == std::string::npos) line_end = output.size();
    lines.push_back(output.substr(line_start, line_end - line_start));
    line_start = line_end + 1;
  }
  return lines;
}

}  // namespace base::testing
