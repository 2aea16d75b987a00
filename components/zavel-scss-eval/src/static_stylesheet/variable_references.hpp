// Variable references in a value text: "$name" in SCSS and the indented
// syntax; "@name", "@@name" and "$property" in Less. Also the test that a
// variable is really the label of a named argument ("fn($size: 2px)").
//
// Invariants: nothing inside a quoted string is a reference. A collector
// answers the whole list or none: a text that holds a sigil it cannot read
// (an interpolation, a lone "$") is refused whole, never half read. Pure
// functions, any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::variable_references {

/// One reference: its text with the sigil ("$a", "@a", "@@a") and where it
/// stands in the scanned text.
struct StaticStylesheetVariableReference {
  std::string name;
  std::size_t start = 0;  // the sigil
  std::size_t end = 0;    // just after the name
  bool operator==(const StaticStylesheetVariableReference&) const = default;
};

/// The first position at or after `position` whose byte is not an ASCII
/// letter, digit, "-" or "_"; the text length when there is none.
std::size_t static_stylesheet_variable_name_end(std::string_view text, std::size_t position);

/// What a reference scan admits besides plain references.
struct VariableReferenceOptions {
  bool less = false;                 // "@" references, not "$"
  bool admit_include = false;        // SCSS: "@include" and white space is passed over
  bool admit_less_property = false;  // Less: "$property" is passed over, not refused
  bool operator==(const VariableReferenceOptions&) const = default;
};

/// The references in `text`, in order. SCSS skips named-argument labels and
/// module members ("math.$pi"), and refuses any "@" but an admitted
/// "@include". Less takes "@name" (labels skipped) and "@@name", and refuses
/// "@{" and a lone "@"; a "$property" is refused unless admitted. A sigil
/// with no name after it refuses the text.
std::optional<std::vector<StaticStylesheetVariableReference>>
collect_static_stylesheet_variable_references_with_options(std::string_view text,
                                                           VariableReferenceOptions options);

/// Counts "(" and ")" outside quoted strings and comments ("/* */", and "//"
/// to the end of its line outside parentheses where no ":" comes right
/// before it, so that "url(//host/a)" and "http://" stay text) from the
/// start of a text, never below zero, at positions asked
/// in increasing order: asking at every reference of a text costs one pass
/// over it. Borrows the text.
class ParenthesisDepthScanner {
public:
  explicit ParenthesisDepthScanner(std::string_view text) : text_(text) {}
  /// The depth just before byte `position`; a position before the last one
  /// asked restarts the count.
  std::size_t depth_at(std::size_t position);

private:
  std::string_view text_;
  std::size_t position_ = 0;
  std::size_t depth_ = 0;
  char quote_ = 0;
  char comment_ = 0;  // '*' in a block comment, '/' in a line comment
  bool escaped_ = false;
};

/// Whether the reference from `start` to `end` in `text` labels a named
/// argument: after blanks, "(" or "," before it (or ";" inside an open
/// parenthesis, as Less separates arguments), and ":" after it.
bool static_stylesheet_variable_reference_is_named_argument_label(std::string_view text,
                                                                  std::size_t start,
                                                                  std::size_t end);

/// The same, counting parentheses with `depths`, a scanner over `text`.
bool static_stylesheet_variable_reference_is_named_argument_label(std::string_view text,
                                                                  std::size_t start,
                                                                  std::size_t end,
                                                                  ParenthesisDepthScanner& depths);

/// The Less property references ("$color") in `text`; none for a "$" with no
/// name after it.
std::optional<std::vector<StaticStylesheetVariableReference>>
collect_static_less_property_variable_references(std::string_view text);

}  // namespace zavel_scss_eval::static_stylesheet::variable_references
