#include "zavel-scss-eval/src/static_stylesheet/variable_references.hpp"

#include "zavel-syntax/src/keyword.hpp"

namespace zavel_scss_eval::static_stylesheet::variable_references {
namespace {

bool is_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

bool is_blank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// Where a scan outside strings goes on after the quote at `open`: past the
// closing quote, or none when a backslash is the text's last byte (the scan
// ends there). A string that never closes runs to the end.
std::optional<std::size_t> after_string(std::string_view text, std::size_t open) {
  const char quote = text[open];
  for (std::size_t at = open + 1; at < text.size(); ++at) {
    if (text[at] == '\\') {
      if (++at == text.size()) return std::nullopt;
    } else if (text[at] == quote) {
      return at + 1;
    }
  }
  return text.size();
}

bool starts_include(std::string_view text, std::size_t at) {
  constexpr std::string_view INCLUDE = "@include";
  const auto rest = zavel_syntax::keyword::CssKeywordText(text.substr(at)).strip_prefix(INCLUDE);
  return rest && !rest->empty() && is_blank(rest->front());
}

using References = std::vector<StaticStylesheetVariableReference>;

// Walks `text` outside quoted strings: at each byte there `visit(at,
// references)` gives where to go on, or none to refuse the text. A backslash
// ending the text inside a string ends the walk with what was found.
template <class Visit>
std::optional<References> collect_outside_strings(std::string_view text, const Visit& visit) {
  References references;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '"' || text[at] == '\'') {
      const auto after = after_string(text, at);
      if (!after) return references;
      at = *after;
      continue;
    }
    const auto next = visit(at, references);
    if (!next) return std::nullopt;
    at = *next;
  }
  return references;
}

void append_reference(References& references, std::string_view text, std::size_t start,
                      std::size_t end) {
  references.push_back(
      {.name = std::string(text.substr(start, end - start)), .start = start, .end = end});
}

}  // namespace

std::size_t static_stylesheet_variable_name_end(std::string_view text, std::size_t position) {
  if (position >= text.size()) return text.size();
  std::size_t at = position;
  while (at < text.size() && is_name_byte(text[at])) ++at;
  return at;
}

std::size_t ParenthesisDepthScanner::depth_at(std::size_t position) {
  if (position < position_) *this = ParenthesisDepthScanner(text_);
  for (; position_ < position && position_ < text_.size(); ++position_) {
    const char c = text_[position_];
    const char next = position_ + 1 < text_.size() ? text_[position_ + 1] : 0;
    if (comment_ == '*') {
      if (c == '*' && next == '/') {
        comment_ = 0;
        ++position_;
      }
    } else if (comment_ == '/') {
      if (c == '\n') comment_ = 0;
    } else if (quote_ != 0) {
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
      } else if (c == quote_) {
        quote_ = 0;
      }
    } else if (c == '/' && next == '*') {
      comment_ = '*';
      ++position_;
    } else if (c == '/' && next == '/' && depth_ == 0 &&
               (position_ == 0 || text_[position_ - 1] != ':')) {
      comment_ = '/';
      ++position_;
    } else if (c == '"' || c == '\'') {
      quote_ = c;
    } else if (c == '(') {
      ++depth_;
    } else if (c == ')' && depth_ > 0) {
      --depth_;
    }
  }
  return depth_;
}

bool static_stylesheet_variable_reference_is_named_argument_label(std::string_view text,
                                                                  std::size_t start,
                                                                  std::size_t end) {
  ParenthesisDepthScanner depths(text);
  return static_stylesheet_variable_reference_is_named_argument_label(text, start, end, depths);
}

bool static_stylesheet_variable_reference_is_named_argument_label(std::string_view text,
                                                                  std::size_t start,
                                                                  std::size_t end,
                                                                  ParenthesisDepthScanner& depths) {
  std::size_t before = std::min(start, text.size());
  while (before > 0 && is_blank(text[before - 1])) --before;
  if (before == 0) return false;
  const char previous = text[before - 1];
  if (previous != '(' && previous != ',' && !(previous == ';' && depths.depth_at(start) > 0)) {
    return false;
  }
  if (end >= text.size()) return false;
  std::size_t after = end;
  while (after < text.size() && is_blank(text[after])) ++after;
  return after < text.size() && text[after] == ':';
}

std::optional<References>
collect_static_stylesheet_variable_references_with_options(std::string_view text,
                                                           VariableReferenceOptions options) {
  ParenthesisDepthScanner depths(text);
  const auto is_label = [&](std::size_t start, std::size_t end) {
    return static_stylesheet_variable_reference_is_named_argument_label(text, start, end, depths);
  };
  return collect_outside_strings(
      text, [&](std::size_t at, References& references) -> std::optional<std::size_t> {
        const char c = text[at];
        if (c == '$' && !options.less) {
          const std::size_t end = static_stylesheet_variable_name_end(text, at + 1);
          if (end == at + 1) return std::nullopt;
          const bool module_member = at > 0 && text[at - 1] == '.';
          if (!module_member && !is_label(at, end)) append_reference(references, text, at, end);
          return end;
        }
        if (c == '@' && !options.less) {
          if (!options.admit_include || !starts_include(text, at)) return std::nullopt;
          return at + 8;
        }
        if (c == '@') {
          // "@@name" names a variable by the value of another; it is never a label.
          const bool indirect = text.substr(at).starts_with("@@");
          const std::size_t name_start = at + (indirect ? 2 : 1);
          const std::size_t end = static_stylesheet_variable_name_end(text, name_start);
          if (end == name_start) return std::nullopt;
          if (indirect || !is_label(at, end)) append_reference(references, text, at, end);
          return end;
        }
        if (c == '$') {
          const std::size_t end = static_stylesheet_variable_name_end(text, at + 1);
          if (!options.admit_less_property || end == at + 1) return std::nullopt;
          return end;
        }
        return at + 1;
      });
}

std::optional<References> collect_static_less_property_variable_references(std::string_view text) {
  return collect_outside_strings(
      text, [&](std::size_t at, References& references) -> std::optional<std::size_t> {
        if (text[at] != '$') return at + 1;
        const std::size_t end = static_stylesheet_variable_name_end(text, at + 1);
        if (end == at + 1) return std::nullopt;
        append_reference(references, text, at, end);
        return end;
      });
}

}  // namespace zavel_scss_eval::static_stylesheet::variable_references
