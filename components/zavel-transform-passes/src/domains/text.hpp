// Quotes and keyword text: the quotes of a url() argument that can stand
// unquoted, single-quoted strings written with double quotes, keyword
// declarations in their short or canonical spelling (cursor, position,
// text-align, visibility, user-select, display, font-family, font-weight,
// font-stretch), and a static font-weight or font-stretch that a later one
// of its block overrides.
//
// Invariants: every rewrite keeps what the text means in its dialect; an
// argument whose unquoted form could read differently (white space, quotes,
// parentheses, escapes, control characters, or a preprocessor's variables
// and interpolation) keeps its quotes. None of these rewrites lengthens the
// text. Pure apart from the calling thread's lex cache.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace zavel_transform_passes::domains::text {

using helpers::source_rewrite::RewriteResult;

/// The url-quote-strip pass over `text` lexed in `dialect`: each
/// «url('…')» written with nothing between its tokens and a content that
/// can stand as an unquoted url becomes «url(…)» (the name as written); the
/// count is the number of urls unquoted.
RewriteResult strip_css_url_quotes_with_lexer(std::string_view text,
                                              zavel_syntax::StyleDialect dialect);

/// Each single-quoted string token whose content holds no line break,
/// double quote or backslash written between double quotes; the count is
/// the number of strings rewritten.
RewriteResult normalize_css_string_quotes_with_lexer(std::string_view text,
                                                     zavel_syntax::StyleDialect dialect);

/// Keyword declarations rewritten in their short or canonical form, then
/// each static font-weight or font-stretch removed whose next declaration of
/// the same name in its block is static too and neither is important. The
/// count adds the declarations rewritten and those removed.
RewriteResult normalize_css_font_declarations_with_lexer(std::string_view text,
                                                         zavel_syntax::StyleDialect dialect);

/// The percentage of a font-stretch keyword (trimmed, ASCII
/// case-insensitive: "condensed" is "75%", "normal" "100%"); none otherwise.
std::optional<std::string> normalize_static_font_stretch_value(std::string_view value);

/// Whether `declaration` is a font-weight ("bold", "normal" or a number from
/// 1 to 1000) or a font-stretch (a keyword or a non-negative percentage)
/// whose value is known statically, so that a later one of its kind
/// overrides it whatever the element.
bool is_static_font_override_candidate(
    const helpers::declarations::SimpleDeclarationSlice& declaration);

}  // namespace zavel_transform_passes::domains::text
