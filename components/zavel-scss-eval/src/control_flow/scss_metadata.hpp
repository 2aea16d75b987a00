// The existence built-ins of SCSS (function-exists, mixin-exists,
// variable-exists, global-variable-exists, bare or under "meta."), answered
// before any other evaluation where a context knows the declarations visible
// at a place: each decided call in a value text is rewritten to "true" or
// "false", and the text goes on to truthiness and value reduction.
//
// Invariants: a call is decided only from what is certain. A function is
// found when the context finds it or sass defines it globally; a callable is
// absent only when the context answers "not found", which a context may do
// only when it sees every declaration that could be visible (its source
// loads nothing with @use, @forward or @import); an unknown answer leaves
// the call as written. Nothing inside a quoted string is rewritten. At most
// `MAX_METADATA_PASSES` passes. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zavel_scss_eval::scss_metadata {

/// What an existence call asks about.
enum class ScssMetadataCallKind : uint8_t { Function, Mixin, Variable, GlobalVariable };

/// An existence call found in a text: the function's name as the table
/// spells it ("meta.function-exists"; as long as the name in the text) and
/// its kind.
struct ScssMetadataCallMatch {
  std::string_view name;  // static
  ScssMetadataCallKind kind = ScssMetadataCallKind::Function;
  bool operator==(const ScssMetadataCallMatch&) const = default;
};

/// A context's answer to whether a declaration exists.
enum class MetadataExistence : uint8_t { Unknown, Found, NotFound };

/// The declarations visible at one place of a source, which its owner fixes
/// when it makes the context. Each query gets a metadata name ("_" already
/// replaced by "-") and answers `Unknown` unless the context overrides it.
/// `NotFound` for a function or mixin claims that no module the source loads
/// could declare it. Read only, by one rewrite at a time or concurrently if
/// the implementation allows it.
class ScssMetadataContext {
public:
  virtual ~ScssMetadataContext() = default;
  virtual MetadataExistence function_exists(std::string_view name) const;
  virtual MetadataExistence mixin_exists(std::string_view name) const;
  virtual MetadataExistence variable_exists(std::string_view name) const;
  virtual MetadataExistence global_variable_exists(std::string_view name) const;
};

/// How many rewrite passes run at most, each over the previous result.
inline constexpr std::size_t MAX_METADATA_PASSES = 8;

/// The existence call whose name begins at byte `position` of `text`: the
/// name (ASCII case folded) followed directly by "(", and not preceded by a
/// letter, digit, "-", "." or "_" (so neither "xfunction-exists(" nor the
/// "function-exists(" inside "meta.function-exists(" is a call). None
/// otherwise, also past the end.
std::optional<ScssMetadataCallMatch> static_scss_metadata_call_at(std::string_view text,
                                                                  std::size_t position);

/// The name an existence call's one argument asks about, "_" replaced by
/// "-": the characters inside a quoted string without backslash, or an
/// identifier sass reads as an unquoted string (not a colour, a number,
/// true, false, null or not: sass refuses those). None for anything else, a
/// variable included.
std::optional<std::string> parse_static_scss_metadata_name_argument(std::string_view argument);

/// Whether `name` is not empty and only ASCII letters, digits, "-" and "_":
/// a name no declaration may be missed under.
bool static_scss_metadata_name_is_safe(std::string_view name);

/// Whether sass defines a global function of the name `name`, "_" read as
/// "-" and every other character compared exactly (" darken" is none).
bool static_scss_known_global_builtin_function_exists(std::string_view name);

/// The names of sass's global functions, sorted; a static table.
std::span<const std::string_view> static_scss_global_builtin_function_names();

/// `text` with every existence call that `context` decides replaced by
/// "true" or "false"; none when no call was replaced.
std::optional<std::string>
reduce_static_scss_metadata_with_context(std::string_view text, const ScssMetadataContext& context);

}  // namespace zavel_scss_eval::scss_metadata
