// The version of the Node.js on PATH, asked of `node -v` itself: the one query
// whose answer comes from outside the compiled-in data.
#pragma once

#include "base/src/result.hpp"

#include <chrono>
#include <string>

namespace browser_targets {

/// The version `node -v` prints without its "v" ("20.11.1"). Runs `node` from
/// PATH with that one argument and no shell, and kills it once `timeout` has
/// passed; an error when node is absent, fails, is too slow or prints no
/// version.
base::Result<std::string> current_node_version(std::chrono::milliseconds timeout);

}  // namespace browser_targets
