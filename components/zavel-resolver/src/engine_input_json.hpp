// The step every JSON reader of the resolver takes before it parses: the
// document library parses and frees any nesting, but the readers' own walks
// and copies need a bound, so the text is first checked by the strict pull
// reader, which stops at its nesting cap.
#pragma once

#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace zavel_resolver::engine_input {

/// Succeeds when `json_text` is one JSON value nested no deeper than
/// `json_reader::MAX_NESTING_DEPTH`; otherwise fails with "line L column C:
/// " and the pull reader's reason. Linear in the text; never throws.
tl::expected<void, std::string> check_json_document(std::string_view json_text);

}  // namespace zavel_resolver::engine_input
