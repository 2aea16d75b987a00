// The result of an operation that can fail with a message, for every library
// of the engine to share one spelling of it.
//
// Invariant: header-only and depends on nothing of ours, so that the lowest
// library can use it.
#pragma once

#include <string>

#include <tl/expected.hpp>

namespace base {

/// The value of an operation that succeeded, or the message saying why it
/// failed. The message names the bad input and stays stable, because callers
/// print it. An error that callers tell apart by kind, or that carries more
/// than text (a position, a list of causes), gets its own type in a
/// `tl::expected` instead.
template <class T> using Result = tl::expected<T, std::string>;

}  // namespace base
