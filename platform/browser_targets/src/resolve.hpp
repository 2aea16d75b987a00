// Browser targets: a browser query (the query language front-end build tools
// share: "> 0.5%, last 2 versions, not dead") resolved to the browser
// versions it names, from browser data compiled into the program. Nothing is
// read from the network or from configuration files at run time, so one query
// always gives one answer, except those read against today's date and
// `current node`. Clauses that need more than the tables (shared
// configurations, custom usage statistics, feature support, baseline)
// resolve as errors.
#pragma once

#include "base/src/result.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace browser_targets {

/// One resolved target: the browser's data name ("chrome", "ios_saf",
/// "and_chr", "ie") and a version text ("17.5", a range "15.2-15.3", "TP").
struct BrowserTarget {
  std::string browser;
  std::string version;
  bool operator==(const BrowserTarget&) const = default;
};

/// The targets `query` names, in the resolver's order (browsers by name,
/// newest version first), or the text of the error that rejects it.
base::Result<std::vector<BrowserTarget>> resolve_browser_targets(std::string_view query);

}  // namespace browser_targets
