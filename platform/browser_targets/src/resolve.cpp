#include "browser_targets/src/resolve.hpp"

namespace browser_targets {

// The query grammar and its data tables come next; until then every query is
// rejected, which callers treat as an unknown target set.
base::Result<std::vector<BrowserTarget>> resolve_browser_targets(std::string_view query) {
  return tl::make_unexpected("unknown browser query `" + std::string(query) + "`");
}

}  // namespace browser_targets
