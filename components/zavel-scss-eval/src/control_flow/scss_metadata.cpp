/*
 * Every pass walks the text byte by byte, copying quoted strings untouched. At each position
 * outside them it tries the call table, finds the closing parenthesis, reads the single argument
 * as a name and asks the built-in table or the context about it. A decided call is swapped for its
 * answer and the scan resumes after the ")". An undecided one is copied a byte at a time, so calls
 * nested in its argument still get their turn. Passes repeat over the rewritten text until one
 * changes nothing or the limit is reached.
 */
#include "zavel-scss-eval/src/control_flow/scss_metadata.hpp"

#include "zavel-scss-eval/src/value_eval/equality.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>
#include <array>
#include <cassert>

namespace zavel_scss_eval::scss_metadata {
namespace {

using zavel_syntax::keyword::is_ascii_letter;

// Names are lower case and point at string literals, so a match can hand out the view without
// depending on the scanned text.
struct CallRow {
  std::string_view name;
  ScssMetadataCallKind kind;
};

// Searched in this order: a module-qualified name before the bare one.
constexpr std::array<CallRow, 8> CALL_ROWS = {{
    {"meta.function-exists", ScssMetadataCallKind::Function},
    {"function-exists", ScssMetadataCallKind::Function},
    {"meta.mixin-exists", ScssMetadataCallKind::Mixin},
    {"mixin-exists", ScssMetadataCallKind::Mixin},
    {"meta.variable-exists", ScssMetadataCallKind::Variable},
    {"variable-exists", ScssMetadataCallKind::Variable},
    {"meta.global-variable-exists", ScssMetadataCallKind::GlobalVariable},
    {"global-variable-exists", ScssMetadataCallKind::GlobalVariable},
}};

// The functions sass 1.109 defines globally, sorted. Module-only functions
// (math.div, color.channel, ...) are not among them.
constexpr std::array<std::string_view, 94> GLOBAL_BUILTIN_FUNCTIONS = {
    "abs",
    "adjust-color",
    "adjust-hue",
    "alpha",
    "append",
    "blue",
    "call",
    "ceil",
    "change-color",
    "color",
    "comparable",
    "complement",
    "content-exists",
    "darken",
    "desaturate",
    "fade-in",
    "fade-out",
    "feature-exists",
    "floor",
    "function-exists",
    "get-function",
    "get-mixin",
    "global-variable-exists",
    "grayscale",
    "green",
    "hsl",
    "hsla",
    "hue",
    "hwb",
    "ie-hex-str",
    "if",
    "index",
    "inspect",
    "invert",
    "is-bracketed",
    "is-superselector",
    "join",
    "keywords",
    "lab",
    "lch",
    "length",
    "lighten",
    "lightness",
    "list-separator",
    "map-get",
    "map-has-key",
    "map-keys",
    "map-merge",
    "map-remove",
    "map-values",
    "max",
    "min",
    "mix",
    "mixin-exists",
    "module-functions",
    "module-mixins",
    "module-variables",
    "nth",
    "oklab",
    "oklch",
    "opacify",
    "opacity",
    "percentage",
    "quote",
    "random",
    "red",
    "rgb",
    "rgba",
    "round",
    "saturate",
    "saturation",
    "scale-color",
    "selector-append",
    "selector-extend",
    "selector-nest",
    "selector-parse",
    "selector-replace",
    "selector-unify",
    "set-nth",
    "simple-selectors",
    "str-index",
    "str-insert",
    "str-length",
    "str-slice",
    "to-lower-case",
    "to-upper-case",
    "transparentize",
    "type-of",
    "unique-id",
    "unit",
    "unitless",
    "unquote",
    "variable-exists",
    "zip",
};
// A name added out of order fails the build here. Without the check, binary search could miss a
// listed name, and the question would go to the context instead.
static_assert(std::ranges::is_sorted(GLOBAL_BUILTIN_FUNCTIONS), "looked up by binary search");

// Serves two rules at once: which byte before a name stops a call from beginning there, and which
// callable names may be answered "false". Widening it for one changes the other.
bool is_name_character(char byte) {
  return is_ascii_letter(byte) || (byte >= '0' && byte <= '9') || byte == '-' || byte == '_';
}

// Sass treats "-" and "_" in names as equal, so both sides of a lookup are brought to the hyphen
// form the built-in table uses. Letter case is kept.
std::string metadata_name(std::string_view text) {
  std::string name(text);
  std::ranges::replace(name, '_', '-');
  return name;
}

// The row whose name (ASCII case folded) and "(" begin `rest`.
const CallRow* call_row_at(std::string_view rest) {
  for (const CallRow& row : CALL_ROWS) {
    // The size must exceed the name's, not just reach it, so that the byte after the name can be
    // read. "function-exists" is 15 bytes long, so a rest of exactly 15 bytes is skipped before
    // index 15 is touched, and "function-exists (" fails because that index holds a space.
    if (rest.size() > row.name.size() && rest[row.name.size()] == '(' &&
        zavel_syntax::keyword::CssKeywordText(rest.substr(0, row.name.size())).equals(row.name)) {
      return &row;
    }
  }
  return nullptr;
}

// "true" or "false" for the call, or none when it stays as written.
std::optional<std::string_view> decide_call(ScssMetadataCallKind kind, std::string_view arguments,
                                            const ScssMetadataContext& context) {
  // Only the one-argument form is decided. A call with a second argument stays as written, as does
  // one whose arguments cannot be split.
  const auto split = zavel_value_lattice::functions::split_top_level_value_arguments(arguments);
  if (!split || split->size() != 1) return std::nullopt;
  const auto name = parse_static_scss_metadata_name_argument((*split)[0]);
  if (!name) return std::nullopt;
  MetadataExistence existence = MetadataExistence::Unknown;
  switch (kind) {
  case ScssMetadataCallKind::Function:
    // The built-in table is asked first, so a context that answers `NotFound` for "darken" cannot
    // turn the call into "false", and it is not queried for such names at all.
    existence = static_scss_known_global_builtin_function_exists(*name)
                    ? MetadataExistence::Found
                    : context.function_exists(*name);
    break;
  case ScssMetadataCallKind::Mixin:
    existence = context.mixin_exists(*name);
    break;
  case ScssMetadataCallKind::Variable:
    existence = context.variable_exists(*name);
    break;
  case ScssMetadataCallKind::GlobalVariable:
    existence = context.global_variable_exists(*name);
    break;
  }
  // A callable whose name is not plain could be declared under a spelling
  // the context does not compare with it.
  const bool is_callable =
      kind == ScssMetadataCallKind::Function || kind == ScssMetadataCallKind::Mixin;
  // Only the negative answer is withheld. For the quoted name "a b", `Found` still gives "true",
  // while `NotFound` leaves the call as written. Variable queries are not held to this rule.
  if (existence == MetadataExistence::NotFound && is_callable &&
      !static_scss_metadata_name_is_safe(*name)) {
    return std::nullopt;
  }
  switch (existence) {
  case MetadataExistence::Found:
    return "true";
  case MetadataExistence::NotFound:
    return "false";
  case MetadataExistence::Unknown:
    return std::nullopt;
  }
  // Reached only by a value outside the three enumerators. With assertions disabled, the call is
  // then left as written.
  assert(false && "unhandled MetadataExistence");
  return std::nullopt;
}

// A decided call that begins at a position: what replaces it, and where its
// ")" stands.
struct DecidedCall {
  std::string_view replacement;
  // An index into the whole scanned text, not an offset from the start of the call.
  std::size_t close = 0;
};

// The table name has the same length as the name in the text, so adding it to `position` lands on
// the "(". In "if(function-exists(a), 1, 2)" at position 3, `open` is 18 and `close` is 20, and
// the argument is the one byte at 19. Failure at any step gives none, and the caller copies the
// byte.
std::optional<DecidedCall> decided_call_at(std::string_view text, std::size_t position,
                                           const ScssMetadataContext& context) {
  const auto match = static_scss_metadata_call_at(text, position);
  if (!match) return std::nullopt;
  const std::size_t open = position + match->name.size();
  const auto close = zavel_value_lattice::functions::matching_function_call_end(text, open);
  if (!close) return std::nullopt;
  const auto replacement =
      decide_call(match->kind, text.substr(open + 1, *close - open - 1), context);
  if (!replacement) return std::nullopt;
  return DecidedCall{.replacement = *replacement, .close = *close};
}

// One pass over `text`: the rewritten text, or none when no call was
// decided.
std::optional<std::string> rewrite_pass(std::string_view text, const ScssMetadataContext& context) {
  std::string out;
  bool replaced = false;
  char quote = 0;  // the quote of the string the scan is in, or 0
  for (std::size_t position = 0; position < text.size(); ++position) {
    const char byte = text[position];
    if (quote != 0) {
      out += byte;
      // A backslash takes the next byte with it, so an escaped quote does not end the string. If
      // the string is never closed, the rest of the text is copied unchanged.
      if (byte == '\\' && position + 1 < text.size()) {
        out += text[++position];
      } else if (byte == quote) {
        quote = 0;
      }
      continue;
    }
    if (byte == '"' || byte == '\'') {
      quote = byte;
      out += byte;
      continue;
    }
    const auto call = decided_call_at(text, position, context);
    if (!call) {
      out += byte;
      continue;
    }
    out += call->replacement;
    replaced = true;
    // The loop's increment then steps past the ")". The inserted answer is not scanned again in
    // this pass.
    position = call->close;
  }
  // None, rather than an identical copy, is what tells the pass loop to stop.
  if (!replaced) return std::nullopt;
  return out;
}

}  // namespace

// A context that overrides nothing can still see function calls decided, because the built-in
// table is consulted before this query. For mixins and variables, the default leaves the calls as
// written.
MetadataExistence ScssMetadataContext::function_exists(std::string_view) const {
  return MetadataExistence::Unknown;
}
MetadataExistence ScssMetadataContext::mixin_exists(std::string_view) const {
  return MetadataExistence::Unknown;
}
MetadataExistence ScssMetadataContext::variable_exists(std::string_view) const {
  return MetadataExistence::Unknown;
}
MetadataExistence ScssMetadataContext::global_variable_exists(std::string_view) const {
  return MetadataExistence::Unknown;
}

std::optional<ScssMetadataCallMatch> static_scss_metadata_call_at(std::string_view text,
                                                                  std::size_t position) {
  if (position > 0) {
    const char before = text[position - 1];
    if (is_name_character(before) || before == '.') return std::nullopt;
  }
  if (position >= text.size()) return std::nullopt;
  const CallRow* row = call_row_at(text.substr(position));
  if (row == nullptr) return std::nullopt;
  return ScssMetadataCallMatch{.name = row->name, .kind = row->kind};
}

std::optional<std::string> parse_static_scss_metadata_name_argument(std::string_view argument) {
  const std::string_view trimmed = zavel_value_lattice::trim_white_space(argument);
  // The length test keeps a lone quote character from counting as both the opening and the closing
  // quote. Two quotes with nothing between them give an empty name, not none, and `decide_call`
  // then refuses to answer "false" for a callable of that name.
  if (trimmed.size() >= 2 && (trimmed.front() == '"' || trimmed.front() == '\'') &&
      trimmed.back() == trimmed.front()) {
    // Sass looks the characters up as they are, spaces and all.
    const std::string_view inside = trimmed.substr(1, trimmed.size() - 2);
    // Escapes are not resolved here, so the characters Sass would look up are unknown and the call
    // stays undecided.
    if (inside.find('\\') != std::string_view::npos) return std::nullopt;
    return metadata_name(inside);
  }
  if (!value_eval::equality::static_scss_text_is_unquoted_string(trimmed)) return std::nullopt;
  return metadata_name(trimmed);
}

bool static_scss_metadata_name_is_safe(std::string_view name) {
  // `all_of` is true for an empty range, so the empty name needs its own test.
  return !name.empty() && std::ranges::all_of(name, is_name_character);
}

bool static_scss_known_global_builtin_function_exists(std::string_view name) {
  // The name is folded again for callers that pass it raw; one already folded by the argument
  // parser comes through unchanged.
  return std::ranges::binary_search(GLOBAL_BUILTIN_FUNCTIONS, metadata_name(name));
}

std::span<const std::string_view> static_scss_global_builtin_function_names() {
  return GLOBAL_BUILTIN_FUNCTIONS;
}

std::optional<std::string>
reduce_static_scss_metadata_with_context(std::string_view text,
                                         const ScssMetadataContext& context) {
  std::optional<std::string> result;
  // An outer call is tried before the calls in its argument are rewritten, so it sees their
  // answers only in the next pass. On reaching the limit, the text is returned as far as it got.
  for (std::size_t pass = 0; pass < MAX_METADATA_PASSES; ++pass) {
    // The view into `result` is used only while the pass builds a separate string; `result` is
    // replaced after that.
    auto rewritten = rewrite_pass(result ? std::string_view(*result) : text, context);
    if (!rewritten) break;
    result = std::move(rewritten);
  }
  return result;
}

}  // namespace zavel_scss_eval::scss_metadata
