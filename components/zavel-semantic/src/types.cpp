/*
 * Gives context kinds their text through the shared enum helper, keeping no second list.
 */
#include "zavel-semantic/src/types.hpp"

#include "base/src/enum_text.hpp"

namespace zavel_semantic::types {

std::string_view context_kind_name(StyleContextKind kind) { return base::enum_text(kind); }

}  // namespace zavel_semantic::types
