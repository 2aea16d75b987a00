#include "zavel-transform-passes/src/domains/custom_property.hpp"

#include "zavel-abstract-value/src/value_grammar.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/domains/css_modules_classes.hpp"
#include "zavel-transform-passes/src/domains/css_modules_composes.hpp"
#include "zavel-transform-passes/src/domains/css_modules_values.hpp"
#include "zavel-transform-passes/src/domains/custom_property_icss.hpp"
#include "zavel-transform-passes/src/domains/reachability.hpp"
#include "zavel-transform-passes/src/helpers/collections.hpp"
#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-transform-passes/src/helpers/identifiers.hpp"
#include "zavel-transform-passes/src/helpers/tokens.hpp"
#include "zavel-transform-passes/src/helpers/values.hpp"
#include "zavel-value-lattice/src/functions.hpp"

#include <algorithm>
#include <array>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace zavel_transform_passes::domains::custom_property {
namespace {

using helpers::declarations::SimpleDeclarationBlockReader;
using helpers::declarations::SimpleDeclarationSlice;
using helpers::source_rewrite::SourceReplacement;
using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::CssKeywordText;
using zavel_syntax::utf8::trim_white_space;
namespace functions = zavel_value_lattice::functions;

constexpr std::array<std::string_view, 5> PRELUDE_AT_KEYWORDS = {"@media", "@scope", "@supports",
                                                                 "@container", "@custom-media"};

// The at-rules whose blocks hold rules, or declarations that apply to the
// rule around them: a block of any other at-rule holds descriptors (or a
// preprocessor's body), which take no var() or are not plain CSS.
constexpr std::array<std::string_view, 6> GROUPING_AT_KEYWORDS = {
    "@media", "@supports", "@container", "@layer", "@scope", "@starting-style"};

bool is_name_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9') || c == '-' || c == '_' || byte >= 0x80;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Gives `rule` the value of one descriptor that is not important (its
// property ASCII lower-cased) unless an earlier one of its name did.
void take_registration_descriptor(CustomPropertyRegistrationRule& rule, std::string_view property,
                                  const std::string& value) {
  std::optional<std::string>* field = property == "syntax"          ? &rule.syntax
                                      : property == "inherits"      ? &rule.inherits
                                      : property == "initial-value" ? &rule.initial_value
                                                                    : nullptr;
  if (field && !*field) *field = value;
}

bool is_quote(char c) { return c == '"' || c == '\''; }

// The index just after the string whose opening quote is at `open`; none
// when it does not close.
std::optional<std::size_t> closed_string_end(std::string_view text, std::size_t open) {
  const char quote = text[open];
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == quote) {
      return i + 1;
    }
  }
  return std::nullopt;
}

// `closed_string_end`, or the text's size: a scan skips an open string to
// the end.
std::size_t string_end(std::string_view text, std::size_t open) {
  return closed_string_end(text, open).value_or(text.size());
}

// Whether a call of one of `names` begins anywhere in `text` outside quoted
// strings.
bool calls_any_outside_strings(std::string_view text, std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < text.size();) {
    if (is_quote(text[i])) {
      i = string_end(text, i);
      continue;
    }
    for (const std::string_view name : names) {
      if (css_function_name_starts_at(text, i, name)) return true;
    }
    ++i;
  }
  return false;
}

constexpr std::array<std::string_view, 2> ELEMENT_FUNCTIONS = {"env", "attr"};
constexpr std::array<std::string_view, 3> SUBSTITUTION_FUNCTIONS = {"var", "env", "attr"};

// One var() call found in a text: its start, the index of its "(" and of
// its ")".
struct VarCall {
  std::size_t start = 0;
  std::size_t open = 0;
  std::size_t close = 0;
};

// The calls of var() in a text outside quoted strings, found from left to
// right, each after the one before it. A call that does not
// close ends the scan: everything after its "(" lies inside it.
class VarCallScanner {
public:
  explicit VarCallScanner(std::string_view text) : text_(text) {}

  std::optional<VarCall> next() {
    while (at_ < text_.size()) {
      if (is_quote(text_[at_])) {
        at_ = string_end(text_, at_);
        continue;
      }
      if (!css_function_name_starts_at(text_, at_, "var")) {
        ++at_;
        continue;
      }
      const std::size_t open = at_ + 3;
      const std::optional<std::size_t> close = functions::matching_function_call_end(text_, open);
      if (!close) {
        at_ = text_.size();
        return std::nullopt;
      }
      const VarCall call{.start = at_, .open = open, .close = *close};
      // A call is read whole, nested calls with it; where it is kept as
      // written, so are they, which keeps a scan of deeply nested calls
      // linear.
      at_ = *close + 1;
      return call;
    }
    return std::nullopt;
  }

private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// The parser of static values, which notes when fallbacks nest too deep:
// the whole value is then not static, however the levels above read it.
struct StaticValueParser {
  bool too_deep = false;

  std::optional<CascadeValue> value(std::string_view text, std::size_t depth) {
    const CssKeywordText keyword(trim_white_space(text));
    if (keyword.equals("unset") || keyword.equals("revert") || keyword.equals("revert-layer") ||
        keyword.equals("inherit")) {
      return CascadeValue{CascadeValue::Inherit{}};
    }
    if (keyword.equals("initial")) return CascadeValue{CascadeValue::Initial{}};
    // What env() and attr() give depends on the element and the device.
    if (calls_any_outside_strings(text, ELEMENT_FUNCTIONS)) return std::nullopt;

    if (const auto arguments =
            functions::parse_whole_function_value_arguments(trim_white_space(text), "var")) {
      if (auto whole = var_arguments(*arguments, depth)) return whole;
    }
    if (too_deep) return std::nullopt;

    std::vector<CascadeValue> pieces;
    std::size_t last = 0;
    VarCallScanner calls(text);
    while (const std::optional<VarCall> call = calls.next()) {
      const auto arguments = functions::split_top_level_value_arguments(
          text.substr(call->open + 1, call->close - call->open - 1));
      if (!arguments) continue;
      std::optional<CascadeValue> reference = var_arguments(*arguments, depth);
      if (too_deep) return std::nullopt;
      if (!reference) continue;
      if (call->start > last) {
        pieces.push_back(CascadeValue::literal(std::string(text.substr(last, call->start - last))));
      }
      pieces.push_back(std::move(*reference));
      last = call->close + 1;
    }
    if (pieces.empty()) return CascadeValue::literal(std::string(text));
    if (last < text.size()) pieces.push_back(CascadeValue::literal(std::string(text.substr(last))));
    return CascadeValue::composite(std::move(pieces));
  }

  std::optional<CascadeValue> var_arguments(std::span<const std::string> arguments,
                                            std::size_t depth) {
    if (arguments.empty()) return std::nullopt;
    const std::string& name = arguments.front();
    if (name.size() < 2 || !name.starts_with("--")) return std::nullopt;
    if (arguments.size() == 1) return CascadeValue::var(name);
    if (depth == MAX_STATIC_FALLBACK_DEPTH) {
      too_deep = true;
      return std::nullopt;
    }
    std::string fallback_text = arguments[1];
    for (std::size_t i = 2; i < arguments.size(); ++i)
      fallback_text.append(", ").append(arguments[i]);
    std::optional<CascadeValue> fallback = value(fallback_text, depth + 1);
    if (!fallback) return std::nullopt;
    return CascadeValue::var(name, std::move(*fallback));
  }
};

bool is_grouping_at_keyword(std::string_view at_keyword) {
  const CssKeywordText keyword(at_keyword);
  return std::ranges::any_of(GROUPING_AT_KEYWORDS,
                             [&](std::string_view name) { return keyword.equals(name); });
}

// The index of the first significant token of the prelude of the block
// whose "{" is at `left`: after the nearest ";", "{" or "}" before it.
std::optional<std::size_t> prelude_first_token(const LexTokenList& tokens, std::size_t left) {
  std::optional<std::size_t> first;
  for (std::size_t i = left; i-- > 0;) {
    const SyntaxKind kind = tokens[i].kind;
    if (kind == SyntaxKind::Semicolon || kind == SyntaxKind::LeftBrace ||
        kind == SyntaxKind::RightBrace) {
      break;
    }
    if (!zavel_syntax::is_trivia(kind)) first = i;
  }
  return first;
}

// Whether the block at `left` is a style rule's, a keyframe step's or one of
// a grouping at-rule.
bool block_takes_var(const LexTokenList& tokens, std::size_t left) {
  const std::optional<std::size_t> first = prelude_first_token(tokens, left);
  return !first || tokens[*first].kind != SyntaxKind::AtKeyword ||
         is_grouping_at_keyword(tokens[*first].text);
}

// The index of the next token after `index` that is no trivia; the token
// count when none is.
std::size_t next_significant(const LexTokenList& tokens, std::size_t index) {
  std::size_t i = index + 1;
  while (i < tokens.size() && zavel_syntax::is_trivia(tokens[i].kind)) ++i;
  return i;
}

// Where a sheet declares custom properties: every custom-property name
// token followed by ":", wherever it stands (its start, and its name, a
// view into the token list), and every registration.
struct CustomPropertySites {
  std::vector<std::pair<uint64_t, std::string_view>> declarations{};
  std::vector<CustomPropertyRegistrationRule> registrations{};
};

CustomPropertySites read_custom_property_sites(const LexTokenList& tokens) {
  CustomPropertySites sites;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string_view text = tokens[i].text;
    if (!text.starts_with("--")) continue;
    const std::optional<std::string_view> name =
        helpers::identifiers::normalize_custom_property_name(text);
    if (!name) continue;
    const std::size_t after = next_significant(tokens, i);
    if (after < tokens.size() && tokens[after].kind == SyntaxKind::Colon) {
      sites.declarations.emplace_back(tokens[i].range.start, *name);
    }
  }
  sites.registrations = collect_custom_property_registration_rules(tokens);
  return sites;
}

// The names of `sites`, views into the token list and the registrations.
std::unordered_set<std::string_view> declared_names(const CustomPropertySites& sites) {
  std::unordered_set<std::string_view> names;
  names.reserve(sites.declarations.size() + sites.registrations.size());
  for (const auto& declaration : sites.declarations) names.insert(declaration.second);
  for (const CustomPropertyRegistrationRule& rule : sites.registrations) names.insert(rule.name);
  return names;
}

// Calls `visit(name)` for the name of every var() in `value`, in its
// fallbacks and parts too, until it returns false; false then.
template <class Visit> bool all_var_names(const CascadeValue& value, Visit&& visit) {
  std::vector<const CascadeValue*> pending{&value};
  while (!pending.empty()) {
    const CascadeValue* next = pending.back();
    pending.pop_back();
    if (const auto* composite = std::get_if<CascadeValue::Composite>(&next->variant)) {
      for (const CascadeValue& piece : composite->pieces) pending.push_back(&piece);
    } else if (const auto* reference = std::get_if<CascadeValue::Var>(&next->variant)) {
      if (!visit(std::string_view(reference->name))) return false;
      if (reference->fallback) pending.push_back(reference->fallback.get());
    }
  }
  return true;
}

bool is_universal_syntax(const std::optional<std::string>& syntax) {
  if (!syntax) return false;
  const std::optional<std::string> inner = helpers::values::static_css_string_value(*syntax);
  return inner && trim_white_space(*inner) == "*";
}

bool has_valid_inherits(const std::optional<std::string>& inherits) {
  if (!inherits) return false;
  const CssKeywordText keyword(*inherits);
  return keyword.equals("true") || keyword.equals("false");
}

// Whether two bytes written side by side would lex as one token (or open a
// comment) where a browser keeps the substituted tokens apart.
bool bytes_would_join(char before, char after) {
  if (is_name_byte(before) && is_name_byte(after)) return true;
  if (before == '\\') return true;
  if ((before == '.' || before == '+') && is_digit(after)) return true;
  if (is_digit(before) && (after == '.' || after == '%')) return true;
  if ((before == '#' || before == '@') && is_name_byte(after)) return true;
  if (before == '/' && after == '*') return true;
  if (before == '-' && after == '>') return true;
  if (before == '<' && after == '!') return true;
  if ((before == '$' || before == '^' || before == '~' || before == '|' || before == '*') &&
      after == '=') {
    return true;
  }
  return before == '|' && after == '|';
}

// Whether `replacement` stands on its own where it replaces a call of `text`
// that ends at `end`, after the byte `before` of the text written so far:
// its ends join no byte around it, it holds no substitution call (a value a
// browser reads as invalid), no "!", ";", braces or backslash, and its
// strings, parentheses and brackets close.
bool replacement_stands_alone(std::string_view text, std::size_t end, std::optional<char> before,
                              std::string_view replacement) {
  const std::optional<char> after = end < text.size() ? std::optional(text[end]) : std::nullopt;
  if (replacement.empty()) {
    if (before && after && bytes_would_join(*before, *after)) return false;
  } else {
    if (before && bytes_would_join(*before, replacement.front())) return false;
    if (after && bytes_would_join(replacement.back(), *after)) return false;
  }
  if (calls_any_outside_strings(replacement, SUBSTITUTION_FUNCTIONS)) return false;
  std::vector<char> open;
  for (std::size_t i = 0; i < replacement.size(); ++i) {
    const char c = replacement[i];
    if (is_quote(c)) {
      const std::optional<std::size_t> close = closed_string_end(replacement, i);
      if (!close) return false;
      i = *close - 1;
    } else if (c == '(' || c == '[') {
      open.push_back(c == '(' ? ')' : ']');
    } else if (c == ')' || c == ']') {
      if (open.empty() || open.back() != c) return false;
      open.pop_back();
    } else if (c == '\\' || c == '!' || c == ';' || c == '{' || c == '}') {
      return false;
    }
  }
  return open.empty();
}

// Whether a preprocessor writes `text` out as it is in an ordinary value:
// words, numbers with units, colours and commas, with no function, operator,
// variable, interpolation or keyword of its own language.
bool is_plain_preprocessor_value(std::string_view text) {
  std::size_t word_start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    const bool separates = c == ' ' || c == '\t' || c == '\n' || c == ',';
    if (separates) {
      const CssKeywordText word(text.substr(word_start, i - word_start));
      if (word.equals("and") || word.equals("or") || word.equals("not") || word.equals("null") ||
          word.equals("true") || word.equals("false")) {
        return false;
      }
      word_start = i + 1;
      continue;
    }
    if (c == '-') {
      // A hyphen inside a word or before its first letter; one before a
      // digit may subtract.
      const bool next_is_letter =
          i + 1 < text.size() && is_name_byte(text[i + 1]) && !is_digit(text[i + 1]);
      if (!next_is_letter) return false;
      continue;
    }
    if (c == '#' && i + 1 < text.size() && text[i + 1] == '{') return false;
    if (!is_name_byte(c) && c != '.' && c != '%' && c != '#') return false;
  }
  return true;
}

}  // namespace

// ---- Values -----------------------------------------------------------------

std::optional<CascadeValue> parse_static_custom_property_env_value(std::string_view text) {
  StaticValueParser parser;
  return parser.value(text, 0);
}

std::optional<CascadeValue> parse_static_var_arguments(std::span<const std::string> arguments) {
  StaticValueParser parser;
  return parser.var_arguments(arguments, 0);
}

bool css_function_name_starts_at(std::string_view text, std::size_t position,
                                 std::string_view name) {
  if (position > text.size() || text.size() - position < name.size() + 1) return false;
  if (!CssKeywordText(text.substr(position, name.size())).equals(name)) return false;
  if (text[position + name.size()] != '(') return false;
  return position == 0 || !is_name_byte(text[position - 1]);
}

std::optional<std::string> render_static_cascade_value(const CascadeValue& value) {
  std::string text;
  // Composites nest as deep as the references they were substituted from:
  // walked with a stack of their own.
  std::vector<const CascadeValue*> pending{&value};
  while (!pending.empty()) {
    const CascadeValue* next = pending.back();
    pending.pop_back();
    if (const auto* literal = std::get_if<CascadeValue::Literal>(&next->variant)) {
      text += literal->text;
    } else if (const auto* composite = std::get_if<CascadeValue::Composite>(&next->variant)) {
      for (auto piece = composite->pieces.rbegin(); piece != composite->pieces.rend(); ++piece) {
        pending.push_back(&*piece);
      }
    } else {
      return std::nullopt;
    }
  }
  return text;
}

// ---- The environment ----------------------------------------------------------

std::vector<CustomPropertyRegistrationRule>
collect_custom_property_registration_rules(const LexTokenList& tokens) {
  std::vector<CustomPropertyRegistrationRule> rules;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != SyntaxKind::AtKeyword ||
        !CssKeywordText(tokens[i].text).equals("@property")) {
      continue;
    }
    std::size_t at = i + 1;
    while (at < tokens.size() && tokens[at].kind == SyntaxKind::Whitespace) ++at;
    if (at == tokens.size()) break;
    const std::optional<std::string_view> name =
        helpers::identifiers::normalize_custom_property_name(tokens[at].text);
    if (!name) continue;
    std::size_t left = at + 1;
    while (left < tokens.size() && tokens[left].kind != SyntaxKind::Semicolon &&
           tokens[left].kind != SyntaxKind::LeftBrace &&
           tokens[left].kind != SyntaxKind::RightBrace) {
      ++left;
    }
    if (left == tokens.size() || tokens[left].kind != SyntaxKind::LeftBrace) continue;
    const std::optional<std::size_t> right =
        helpers::tokens::matching_right_brace_index(tokens, left);
    if (!right) continue;
    CustomPropertyRegistrationRule rule{.name = std::string(*name),
                                        .start = tokens[i].range.start,
                                        .end = tokens[*right].range.end};
    for (const SimpleDeclarationSlice& descriptor :
         helpers::declarations::collect_simple_declarations_in_block(tokens, left, *right)) {
      if (!descriptor.important) {
        take_registration_descriptor(rule, descriptor.property, descriptor.value);
      }
    }
    rules.push_back(std::move(rule));
    i = *right;
  }
  return rules;
}

std::vector<std::string> collect_declared_custom_property_names(const LexTokenList& tokens) {
  // The names are views into the sites, which must outlive them.
  const CustomPropertySites sites = read_custom_property_sites(tokens);
  const std::unordered_set<std::string_view> names = declared_names(sites);
  std::vector<std::string> sorted(names.begin(), names.end());
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

namespace {

CustomPropertyEnvironment root_environment(const LexTokenList& tokens,
                                           std::span<const SimpleRuleSlice> rules,
                                           const CustomPropertySites& sites) {
  CustomPropertyEnvironment environment;
  std::unordered_set<std::string_view> poisoned;
  const auto poison = [&](std::string_view name) {
    if (const auto entry = environment.find(name); entry != environment.end()) {
      environment.erase(entry);
    }
    poisoned.insert(name);
  };

  // The declarations of the top-level :root rules, and where their names
  // stand among the tokens (in source order).
  std::vector<SimpleDeclarationSlice> root_declarations;
  std::vector<uint64_t> root_name_starts;
  std::size_t from = 0;
  for (const SimpleRuleSlice& rule : rules) {
    from = helpers::tokens::first_token_starting_from(tokens, from, rule.block_start);
    if (!CssKeywordText(rule.selector).equals(":root") || from == tokens.size()) continue;
    const std::optional<std::size_t> right =
        helpers::tokens::matching_right_brace_index(tokens, from);
    if (!right) continue;
    for (SimpleDeclarationSlice& declaration :
         helpers::declarations::collect_simple_declarations_in_block(tokens, from, *right)) {
      if (!declaration.property.starts_with("--")) continue;
      root_name_starts.push_back(declaration.start);
      root_declarations.push_back(std::move(declaration));
    }
  }
  // Any other declaration of a name may give it another value somewhere.
  for (const auto& [start, name] : sites.declarations) {
    if (!std::binary_search(root_name_starts.begin(), root_name_starts.end(), start)) {
      poisoned.insert(name);
    }
  }

  for (const SimpleDeclarationSlice& declaration : root_declarations) {
    const std::string& name = declaration.property;
    if (declaration.important || environment.contains(name)) {
      poison(name);
      continue;
    }
    if (poisoned.contains(name)) continue;
    if (std::optional<CascadeValue> value =
            parse_static_custom_property_env_value(declaration.value)) {
      environment.emplace(name, std::move(*value));
    } else {
      poison(name);
    }
  }

  std::unordered_set<std::string_view> registered;
  for (const CustomPropertyRegistrationRule& rule : sites.registrations) {
    if (poisoned.contains(rule.name)) continue;
    if (!registered.insert(rule.name).second) {
      poison(rule.name);
      continue;
    }
    // A registration that is not universal checks values against its
    // syntax, and one that does not inherit gives every element but the
    // root its initial value: neither is a text to copy.
    const bool universal = is_universal_syntax(rule.syntax) && has_valid_inherits(rule.inherits);
    if (environment.contains(rule.name)) {
      if (!universal || !CssKeywordText(*rule.inherits).equals("true")) poison(rule.name);
      continue;
    }
    if (!universal || !rule.initial_value) continue;
    if (std::optional<CascadeValue> value =
            parse_static_custom_property_env_value(*rule.initial_value)) {
      environment.emplace(rule.name, std::move(*value));
    }
  }
  return environment;
}

}  // namespace

CustomPropertyEnvironment
collect_static_root_custom_property_env(const LexTokenList& tokens,
                                        std::span<const SimpleRuleSlice> rules) {
  return root_environment(tokens, rules, read_custom_property_sites(tokens));
}

// ---- Substitution ---------------------------------------------------------------

namespace {

// The text each var() call renders to against one resolved environment,
// remembered by the call's text: a sheet calls the same few properties
// over and over.
class CallRenderer {
public:
  /// `declared`, when given, holds the names the sheet declares: one of
  /// them that `resolved` lacks has a value that is not static, so no call
  /// that reaches it renders.
  explicit CallRenderer(const CustomPropertyEnvironment& resolved,
                        const std::unordered_set<std::string_view>* declared = nullptr)
      : resolved_(resolved), declared_(declared) {}

  const std::optional<std::string>& render(std::string_view call, std::string_view arguments) {
    if (const auto known = memo_.find(call); known != memo_.end()) return known->second;
    std::optional<std::string> rendered;
    if (const auto split = functions::split_top_level_value_arguments(arguments)) {
      const std::optional<CascadeValue> reference = parse_static_var_arguments(*split);
      if (reference && all_var_names(*reference, [&](std::string_view name) {
            return !declared_ || resolved_.contains(name) || !declared_->contains(name);
          })) {
        rendered = render_static_cascade_value(
            zavel_cascade::custom_property_least_fixed_point::substitute_custom_properties(
                *reference, resolved_));
      }
    }
    return memo_.emplace(std::string(call), std::move(rendered)).first->second;
  }

private:
  const CustomPropertyEnvironment& resolved_;
  const std::unordered_set<std::string_view>* declared_;
  std::unordered_map<std::string, std::optional<std::string>,
                     helpers::collections::TransparentTextHash, std::equal_to<>>
      memo_;
};

std::optional<std::string> substitute_in_value(std::string_view text, CallRenderer& renderer) {
  if (text.empty()) return std::nullopt;
  std::string out;
  std::size_t last = 0;
  bool replaced = false;
  VarCallScanner calls(text);
  while (const std::optional<VarCall> call = calls.next()) {
    const std::optional<std::string>& rendered =
        renderer.render(text.substr(call->start, call->close + 1 - call->start),
                        text.substr(call->open + 1, call->close - call->open - 1));
    // A replacement right after another one follows its text, not the call's.
    std::optional<char> before;
    if (replaced && call->start == last) {
      if (!out.empty()) before = out.back();
    } else if (call->start > 0) {
      before = text[call->start - 1];
    }
    if (!rendered || !replacement_stands_alone(text, call->close + 1, before, *rendered)) {
      continue;
    }
    out.append(text.substr(last, call->start - last)).append(*rendered);
    last = call->close + 1;
    replaced = true;
  }
  if (!replaced) return std::nullopt;
  out.append(text.substr(last));
  return out;
}

// Whether `text` may call var(): whether "var(" stands in it, ASCII case
// folded. A search for each "(", as most values hold few.
bool may_call_var(std::string_view text) {
  for (std::size_t open = text.find('('); open != std::string_view::npos;
       open = text.find('(', open + 1)) {
    if (open >= 3 && CssKeywordText(text.substr(open - 3, 3)).equals("var")) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string>
substitute_static_custom_property_references_in_value(std::string_view text,
                                                      const CustomPropertyEnvironment& resolved) {
  CallRenderer renderer(resolved);
  return substitute_in_value(text, renderer);
}

bool at_rule_prelude_can_reference_custom_properties(std::string_view at_keyword) {
  const CssKeywordText keyword(at_keyword);
  return std::ranges::any_of(PRELUDE_AT_KEYWORDS,
                             [&](std::string_view name) { return keyword.equals(name); });
}

RewriteResult substitute_static_css_custom_properties_with_lexer(std::string_view source,
                                                                 StyleDialect dialect) {
  // A sheet without a var() call has nothing to substitute, which most
  // sheets show by one search.
  if (!may_call_var(source)) return {.text = std::string(source), .count = 0};
  const runtime::lex_cache::SharedLexTokens shared =
      runtime::lex_cache::active_lex_tokens(source, dialect);
  const LexTokenList& tokens = *shared;
  const CustomPropertySites sites = read_custom_property_sites(tokens);
  CustomPropertyEnvironment environment = root_environment(
      tokens, helpers::rules::collect_top_level_ordinary_rule_slices(source, tokens), sites);
  if (environment.empty()) return {.text = std::string(source), .count = 0};

  // A name the sheet declares without a static value is no undefined
  // property, in the values that refer to it nor at a call: what reaches it
  // stays, fallbacks and all.
  const std::unordered_set<std::string_view> declared = declared_names(sites);
  std::vector<std::string_view> unresolvable;
  for (const auto& [name, value] : environment) {
    all_var_names(value, [&](std::string_view used) {
      if (!environment.contains(used) && declared.contains(used)) unresolvable.push_back(used);
      return true;
    });
  }
  for (const std::string_view name : unresolvable) {
    environment.try_emplace(std::string(name), CascadeValue{CascadeValue::Indeterminate{}});
  }
  CustomPropertyEnvironment resolved = zavel_cascade::custom_property_least_fixed_point::
      resolve_custom_property_env_least_fixed_point(environment);
  if (dialect != StyleDialect::Css) {
    for (auto& [name, value] : resolved) {
      const std::optional<std::string> text = render_static_cascade_value(value);
      if (text && !is_plain_preprocessor_value(*text)) {
        value = CascadeValue{CascadeValue::Indeterminate{}};
      }
    }
  }

  CallRenderer renderer(resolved, &declared);
  std::vector<SourceReplacement> replacements;
  std::string property_scratch;
  std::string value_scratch;
  SimpleDeclarationBlockReader blocks(tokens);
  while (const auto block = blocks.next()) {
    if (!block_takes_var(tokens, block->left)) continue;
    for (std::size_t d = 0; d < block->declarations.size(); ++d) {
      const auto& place = block->declarations[d];
      const std::string_view property =
          helpers::declarations::declaration_property(tokens, place, property_scratch);
      if (property.starts_with("--") ||
          !may_call_var(helpers::declarations::declaration_value(tokens, place, value_scratch))) {
        continue;
      }
      const SimpleDeclarationSlice declaration =
          helpers::declarations::simple_declaration_slice(tokens, place, static_cast<uint32_t>(d));
      const std::optional<std::string> value = substitute_in_value(declaration.value, renderer);
      if (!value) continue;
      const auto verdict = zavel_abstract_value::value_grammar::validate_standard_property_value_v0(
          declaration.property, helpers::declarations::value_without_important(*value));
      if (verdict.verdict ==
          zavel_abstract_value::value_grammar::CssValueGrammarVerdictKindV0::Invalid) {
        continue;
      }
      replacements.push_back({.start = declaration.start,
                              .end = declaration.end,
                              .text = declaration.property + ": " + *value + ";"});
    }
  }
  if (replacements.empty()) return {.text = std::string(source), .count = 0};
  return helpers::source_rewrite::replace_source_ranges(source, replacements, dialect);
}

}  // namespace zavel_transform_passes::domains::custom_property

// ---- Reading a transform IR --------------------------------------------------

namespace zavel_transform_passes::domains::custom_property {
namespace {

using zavel_transform_cst::transform_ir::IrNodeKindV0;
using zavel_transform_cst::transform_ir::IrNodeV0;
using zavel_transform_cst::transform_ir::is_text_range;

constexpr std::string_view REGISTRATION_FACT = "custom-property-registration";
constexpr std::string_view EXPORT_FACT = "custom-property-export";

bool is_live(const TransformIrV0& ir, const IrNodeV0& node) {
  return !zavel_transform_cst::transform_ir::node_is_hidden(ir, node);
}

bool has_important_piece(std::string_view value) {
  constexpr std::string_view SPACE = " \t\n\r\f";
  for (std::size_t at = value.find_first_not_of(SPACE); at != std::string_view::npos;) {
    const std::size_t stop = std::min(value.find_first_of(SPACE, at), value.size());
    if (CssKeywordText(value.substr(at, stop - at)).equals("!important")) return true;
    at = value.find_first_not_of(SPACE, stop);
  }
  return false;
}

// The view of the declaration text on [`start`, `end`) of `source`, read as
// the @value views read theirs.
std::optional<CustomPropertyDeclarationIrViewV0> declaration_view(std::string_view source,
                                                                  uint64_t start, uint64_t end) {
  std::optional<css_modules_values::CssModulesValueDeclarationIrViewV0> read =
      css_modules_values::css_modules_value_declaration_view(source, start, end);
  if (!read) return std::nullopt;
  const bool important = has_important_piece(read->value);
  return CustomPropertyDeclarationIrViewV0{.name = std::move(read->property),
                                           .value = std::move(read->value),
                                           .start = start,
                                           .end = end,
                                           .important = important};
}

void sort_by_start(std::vector<CustomPropertyDeclarationIrViewV0>& views) {
  const auto by_start = [](const auto& a, const auto& b) { return a.start < b.start; };
  if (!std::is_sorted(views.begin(), views.end(), by_start)) {
    std::stable_sort(views.begin(), views.end(), by_start);
  }
}

// Lowering numbers the nodes in pre-order, so their starts never fall from
// one id to the next; a committed transaction may append nodes anywhere in
// the text, after which ids tell nothing about where a node lies.
bool nodes_ascend_by_start(const TransformIrV0& ir) { return ir.revision == 0; }

std::optional<CustomPropertyAtRulePreludeView> at_rule_prelude_view(const TransformIrV0& ir,
                                                                    const IrNodeV0& node) {
  const auto keyword =
      css_modules_values::ir_at_rule_keyword_with_end(ir.source, node.start, node.end);
  if (!keyword) return std::nullopt;
  const auto [at_keyword, keyword_end] = *keyword;
  const std::string_view source = ir.source;
  CustomPropertyAtRulePreludeView view{.keyword = at_keyword, .prelude_start = keyword_end};
  const CustomPropertyAtRulePreludeEnd prelude_end =
      at_rule_prelude_terminator_from_source(source, keyword_end, node.end);
  uint64_t prelude_stop = node.end;
  if (prelude_end.form == CustomPropertyAtRulePreludeForm::Block) {
    const std::size_t close = source.substr(0, node.end).find_last_of('}');
    if (close != std::string_view::npos && close > prelude_end.at) {
      view.form = CustomPropertyAtRulePreludeForm::Block;
      view.block_start = prelude_end.at;
      view.block_end = close + 1;
      prelude_stop = prelude_end.at;
    }
  } else {
    view.form = prelude_end.form;
  }
  view.prelude = source.substr(keyword_end, prelude_stop - keyword_end);
  return view;
}

// The first descriptor of each name that is not important.
void take_registration_descriptors(CustomPropertyRegistrationRule& rule,
                                   std::span<const CustomPropertyDeclarationIrViewV0> views) {
  for (const CustomPropertyDeclarationIrViewV0& view : views) {
    if (!view.important) take_registration_descriptor(rule, view.name, view.value);
  }
}

// `slice` with every position moved by `by`: its block stays a view into
// the text it was read from, which lies at `by` in the source.
SimpleRuleSlice moved_rule_slice(SimpleRuleSlice slice, uint64_t by) {
  for (uint64_t* at : {&slice.start, &slice.end, &slice.block_start, &slice.block_end,
                       &slice.context_start, &slice.context_end}) {
    *at += by;
  }
  return slice;
}

// The registration's descriptors as the semantic check compares them.
std::string registration_fact_value(const CustomPropertyRegistrationRule& rule) {
  return "syntax=" + rule.syntax.value_or("") + ";inherits=" + rule.inherits.value_or("") +
         ";initial=" + rule.initial_value.value_or("");
}

}  // namespace

CustomPropertyDeclarationIndex::CustomPropertyDeclarationIndex(const TransformIrV0& ir)
    : ir_(ir), nodes_ascend_(nodes_ascend_by_start(ir)) {
  if (nodes_ascend_) return;
  for (const IrNodeV0& node : ir.nodes) {
    if (node.kind == IrNodeKindV0::Declaration) by_start_.push_back(node.id);
  }
  std::ranges::stable_sort(by_start_, {}, [&](IrNodeIdV0 id) { return ir.nodes[id].start; });
}

std::vector<CustomPropertyDeclarationIrViewV0>
CustomPropertyDeclarationIndex::between(uint64_t start, uint64_t end) const {
  std::vector<CustomPropertyDeclarationIrViewV0> views;
  const auto read = [&](const IrNodeV0& node) {
    if (node.kind != IrNodeKindV0::Declaration || node.start < start || node.end > end ||
        !is_live(ir_, node)) {
      return;
    }
    if (auto view = declaration_view(ir_.source, node.start, node.end)) {
      views.push_back(std::move(*view));
    }
  };
  // Called once per rule: a search to the first node of the range keeps a
  // sheet's reading linear in its size.
  if (nodes_ascend_) {
    auto at = std::partition_point(ir_.nodes.begin(), ir_.nodes.end(),
                                   [&](const IrNodeV0& node) { return node.start < start; });
    for (; at != ir_.nodes.end() && at->start < end; ++at) read(*at);
  } else {
    auto at = std::partition_point(by_start_.begin(), by_start_.end(),
                                   [&](IrNodeIdV0 id) { return ir_.nodes[id].start < start; });
    for (; at != by_start_.end() && ir_.nodes[*at].start < end; ++at) read(ir_.nodes[*at]);
  }
  sort_by_start(views);
  return views;
}

std::vector<CustomPropertyDeclarationIrViewV0>
collect_simple_declarations_between_from_ir(const TransformIrV0& ir, uint64_t start, uint64_t end) {
  return CustomPropertyDeclarationIndex(ir).between(start, end);
}

CustomPropertyAtRulePreludeEnd at_rule_prelude_terminator_from_source(std::string_view source,
                                                                      uint64_t from, uint64_t end) {
  const uint64_t stop = std::min<uint64_t>(end, source.size());
  std::size_t depth = 0;
  for (uint64_t at = from; at < stop; ++at) {
    const char byte = source[at];
    if (byte == '/' && at + 1 < stop && source[at + 1] == '*') {
      const std::size_t close = source.substr(0, stop).find("*/", at + 2);
      if (close == std::string_view::npos) break;
      at = close + 1;
    } else if (is_quote(byte)) {
      for (++at; at < stop && source[at] != byte; ++at) {
        if (source[at] == '\\') ++at;
      }
    } else if (byte == '(' || byte == '[') {
      ++depth;
    } else if (byte == ')' || byte == ']') {
      depth -= depth > 0 ? 1 : 0;
    } else if (depth == 0 && byte == ';') {
      return {.form = CustomPropertyAtRulePreludeForm::Statement, .at = at};
    } else if (depth == 0 && byte == '{') {
      return {.form = CustomPropertyAtRulePreludeForm::Block, .at = at};
    }
  }
  return {.form = CustomPropertyAtRulePreludeForm::Open, .at = end};
}

std::vector<CustomPropertyAtRulePreludeView>
collect_custom_property_at_rule_preludes_from_ir(const TransformIrV0& ir) {
  std::vector<CustomPropertyAtRulePreludeView> views;
  for (const IrNodeV0& node : ir.nodes) {
    if (node.kind != IrNodeKindV0::AtRule || !is_live(ir, node)) continue;
    if (auto view = at_rule_prelude_view(ir, node)) views.push_back(*view);
  }
  const auto by_prelude = [](const auto& a, const auto& b) {
    return a.prelude_start < b.prelude_start;
  };
  if (!std::is_sorted(views.begin(), views.end(), by_prelude)) {
    std::stable_sort(views.begin(), views.end(), by_prelude);
  }
  return views;
}

std::vector<CustomPropertyRegistrationRule>
collect_custom_property_registration_rules_from_ir(const TransformIrV0& ir) {
  std::vector<CustomPropertyRegistrationRule> rules;
  const CustomPropertyDeclarationIndex declarations(ir);
  for (const IrNodeV0& node : ir.nodes) {
    if (node.kind != IrNodeKindV0::AtRule || !is_live(ir, node)) continue;
    const std::optional<CustomPropertyAtRulePreludeView> view = at_rule_prelude_view(ir, node);
    if (!view || view->form != CustomPropertyAtRulePreludeForm::Block ||
        !CssKeywordText(view->keyword).equals("@property")) {
      continue;
    }
    const std::optional<std::string_view> name =
        helpers::identifiers::normalize_custom_property_name(view->prelude);
    if (!name) continue;
    CustomPropertyRegistrationRule rule{
        .name = std::string(*name),
        .start = static_cast<uint64_t>(view->keyword.data() - ir.source.data()),
        .end = node.end};
    take_registration_descriptors(rule, declarations.between(view->block_start, view->block_end));
    rules.push_back(std::move(rule));
  }
  const auto by_span = [](const auto& a, const auto& b) {
    return std::pair(a.start, a.end) < std::pair(b.start, b.end);
  };
  if (!std::is_sorted(rules.begin(), rules.end(), by_span)) {
    std::stable_sort(rules.begin(), rules.end(), by_span);
  }
  return rules;
}

std::optional<IrSourceSliceTokens> lex_ir_source_slice_with_offset(const TransformIrV0& ir,
                                                                   StyleDialect dialect,
                                                                   uint64_t start, uint64_t end) {
  if (start > end || !is_text_range(ir.source, start, end)) return std::nullopt;
  const std::string_view text = std::string_view(ir.source).substr(start, end - start);
  return IrSourceSliceTokens{.tokens = runtime::lex_cache::active_lex_tokens(text, dialect),
                             .text = text,
                             .offset = start};
}

std::vector<CustomPropertyKeyframeSlice>
collect_keyframe_declaration_rule_slices_from_ir(const TransformIrV0& ir, StyleDialect dialect,
                                                 std::span<const KeyframesRuleSlice> rules) {
  std::vector<CustomPropertyKeyframeSlice> slices;
  for (const KeyframesRuleSlice& rule : rules) {
    const std::optional<IrSourceSliceTokens> lexed =
        lex_ir_source_slice_with_offset(ir, dialect, rule.start, rule.end);
    if (!lexed) continue;
    for (const SimpleRuleSlice& step :
         helpers::rules::collect_declaration_ordinary_rule_slices(lexed->text, *lexed->tokens)) {
      CustomPropertyKeyframeSlice slice{.rule = moved_rule_slice(step, lexed->offset)};
      slice.declarations =
          collect_simple_declarations_from_keyframe_slice(lexed->text, *lexed->tokens, step);
      for (CustomPropertyDeclarationIrViewV0& declaration : slice.declarations) {
        declaration.start += lexed->offset;
        declaration.end += lexed->offset;
      }
      slices.push_back(std::move(slice));
    }
  }
  const auto by_span = [](const auto& a, const auto& b) {
    return std::pair(a.rule.start, a.rule.end) < std::pair(b.rule.start, b.rule.end);
  };
  if (!std::is_sorted(slices.begin(), slices.end(), by_span)) {
    std::stable_sort(slices.begin(), slices.end(), by_span);
  }
  return slices;
}

std::vector<CustomPropertyDeclarationIrViewV0>
collect_simple_declarations_from_keyframe_slice(std::string_view source, const LexTokenList& tokens,
                                                const SimpleRuleSlice& slice) {
  std::vector<CustomPropertyDeclarationIrViewV0> views;
  const std::size_t left = helpers::tokens::first_token_starting_from(tokens, 0, slice.block_start);
  const std::size_t right =
      helpers::tokens::first_token_starting_from(tokens, left, slice.block_end);
  if (right >= tokens.size() || tokens[left].kind != SyntaxKind::LeftBrace ||
      tokens[right].kind != SyntaxKind::RightBrace) {
    return views;
  }
  // The IR's node of a declaration runs from its property to its ";", and
  // the last one without a ";" on to the block's "}".
  for (const SimpleDeclarationSlice& declaration :
       helpers::declarations::collect_simple_declarations_in_block(tokens, left, right)) {
    const bool closed = declaration.end > 0 && declaration.end <= source.size() &&
                        source[declaration.end - 1] == ';';
    const uint64_t end = closed ? declaration.end : slice.block_end;
    if (auto view = declaration_view(source, declaration.start, end)) {
      views.push_back(std::move(*view));
    }
  }
  sort_by_start(views);
  return views;
}

std::vector<CustomPropertySemanticFactV0>
collect_css_custom_property_semantic_facts_from_ir(const TransformIrV0& ir) {
  std::vector<CustomPropertySemanticFactV0> facts;
  for (CustomPropertyRegistrationRule& rule :
       collect_custom_property_registration_rules_from_ir(ir)) {
    facts.push_back({.name = std::move(rule.name),
                     .value = registration_fact_value(rule),
                     .kind = REGISTRATION_FACT,
                     .start = rule.start,
                     .end = rule.end});
  }
  for (custom_property_icss::CustomPropertyIcssExportRule& rule :
       custom_property_icss::collect_custom_property_icss_export_rules_from_ir(ir)) {
    for (custom_property_icss::CustomPropertyIcssExportDeclaration& entry : rule.declarations) {
      facts.push_back({.name = std::move(entry.name),
                       .value = std::move(entry.value),
                       .kind = EXPORT_FACT,
                       .start = entry.start,
                       .end = entry.end});
    }
  }
  std::stable_sort(facts.begin(), facts.end(), [](const auto& a, const auto& b) {
    return std::tie(a.kind, a.name, a.start) < std::tie(b.kind, b.name, b.start);
  });
  return facts;
}

}  // namespace zavel_transform_passes::domains::custom_property

// ---- Reachability ----------------------------------------------------------

namespace zavel_transform_passes::domains::custom_property {
namespace {

constexpr std::array<std::string_view, 5> DESCRIPTOR_AT_KEYWORDS = {
    "@page", "@font-face", "@color-profile", "@counter-style", "@font-palette-values"};

constexpr std::size_t NO_CLOSE = std::string_view::npos;

// Where a scan resumes after the quoted string that opens at `open`: past
// its closing quote, or at the end of `text` when it never closes.
std::size_t string_end_or_end(std::string_view text, std::size_t open) {
  return closed_string_end(text, open).value_or(text.size());
}

// The index of the ")" that closes each "(" of `value` outside quoted
// strings, in the order of the "("s; `NO_CLOSE` for one that never closes.
// From any "(" outside a string this finds what
// `functions::matching_function_call_end` finds, in one pass for all.
std::vector<std::size_t> closing_parentheses(std::string_view value) {
  std::vector<std::size_t> closes;
  std::vector<std::size_t> open;  // indexes into `closes`
  for (std::size_t at = 0; at < value.size(); ++at) {
    const char c = value[at];
    if (is_quote(c)) {
      at = string_end_or_end(value, at) - 1;
    } else if (c == '(') {
      open.push_back(closes.size());
      closes.push_back(NO_CLOSE);
    } else if (c == ')' && !open.empty()) {
      closes[open.back()] = at;
      open.pop_back();
    }
  }
  return closes;
}

// The bracket depths the argument split of a call keeps: parentheses,
// square brackets and braces, each counted on its own.
using BracketDepths = std::array<std::ptrdiff_t, 3>;

std::size_t bracket_kind(char c) { return c == '(' || c == ')' ? 0 : c == '[' || c == ']' ? 1 : 2; }

// One var() call being read: what its argument split has seen so far.
struct OpenVarCall {
  enum class Reading : uint8_t {
    Name,       // the first argument
    Fallbacks,  // the first argument was a name: the others are read
    Nothing,    // it was not, or the arguments do not split: the call gives nothing
  };
  std::size_t close = 0;
  std::size_t piece_start = 0;  // of the argument being read
  std::size_t first_found = 0;  // the number of names found before the call
  BracketDepths depths{};       // right after its "("
  BracketDepths lowest{};       // the least depth any closer inside it left
  Reading reading = Reading::Name;
  bool piece_has_text = false;  // the argument being read is not blank
};

// The names found in the var() calls of one value, read in one pass: a
// call is kept open on a stack until its ")" rather than read again for
// every call around it, and what a call gives is withdrawn when its
// arguments turn out not to split.
class VarReferenceScanner {
public:
  explicit VarReferenceScanner(std::string_view value)
      : value_(value), closes_(closing_parentheses(value)) {}

  std::vector<std::string_view> names() && {
    std::size_t at = 0;
    while (at < value_.size()) at = step(at);
    return std::move(found_);
  }

private:
  // Reads the byte at `at`; answers where to go on.
  std::size_t step(std::size_t at) {
    const char c = value_[at];
    OpenVarCall* call = calls_.empty() ? nullptr : &calls_.back();
    if (is_quote(c)) {
      if (call) call->piece_has_text = true;
      return string_end_or_end(value_, at);
    }
    switch (c) {
    case '(':
      open_parenthesis(at, call);
      return at + 1;
    case ')':
    case ']':
    case '}': {
      const std::size_t kind = bracket_kind(c);
      --depths_[kind];
      if (!call) return at + 1;
      if (kind == 0 && at == call->close) {
        close_call(at);
        return at + 1;
      }
      call->lowest[kind] = std::min(call->lowest[kind], depths_[kind]);
      call->piece_has_text = true;
      return at + 1;
    }
    case '[':
    case '{':
      ++depths_[bracket_kind(c)];
      if (call) call->piece_has_text = true;
      return at + 1;
    case ',':
      if (call && call->reading != OpenVarCall::Reading::Nothing && depths_ == call->depths) {
        end_argument(*call, at);
        call->piece_start = at + 1;
        return at + 1;
      }
      if (call) call->piece_has_text = true;
      return at + 1;
    default:
      break;
    }
    if (!call || call->piece_has_text) return at + 1;
    const auto code_point = zavel_syntax::utf8::decode(value_, at);
    if (!zavel_syntax::utf8::is_white_space(code_point.value)) call->piece_has_text = true;
    return at + std::max<std::size_t>(code_point.length, 1);
  }

  void open_parenthesis(std::size_t at, OpenVarCall* call) {
    const std::size_t close = closes_[next_open_++];
    ++depths_[0];
    if (call) call->piece_has_text = true;
    // Only the fallbacks of a call whose first argument is a name are read;
    // a call that never closes is text, read on from the byte after its
    // "v".
    const bool read = (!call || call->reading == OpenVarCall::Reading::Fallbacks) &&
                      close != NO_CLOSE && at >= 3 &&
                      CssKeywordText(value_.substr(at - 3, 3)).equals("var");
    if (!read) return;
    calls_.push_back({.close = close,
                      .piece_start = at + 1,
                      .first_found = found_.size(),
                      .depths = depths_,
                      .lowest = depths_});
  }

  // Ends the argument of `call` that runs up to `at`.
  void end_argument(OpenVarCall& call, std::size_t at) {
    if (!call.piece_has_text) {
      call.reading = OpenVarCall::Reading::Nothing;
    } else if (call.reading == OpenVarCall::Reading::Name) {
      const auto name = helpers::identifiers::normalize_custom_property_name(
          value_.substr(call.piece_start, at - call.piece_start));
      call.reading = name ? OpenVarCall::Reading::Fallbacks : OpenVarCall::Reading::Nothing;
      if (name) found_.push_back(*name);
    }
    call.piece_has_text = false;
  }

  void close_call(std::size_t at) {
    OpenVarCall call = calls_.back();
    calls_.pop_back();
    if (call.reading != OpenVarCall::Reading::Nothing) end_argument(call, at);
    // The split refuses a closer with none of its kind open and a bracket
    // left open; the parentheses of a matched call balance by themselves.
    bool splits = call.reading == OpenVarCall::Reading::Fallbacks;
    for (std::size_t kind = 1; kind < depths_.size(); ++kind) {
      splits =
          splits && call.lowest[kind] >= call.depths[kind] && depths_[kind] == call.depths[kind];
    }
    if (!splits) found_.resize(call.first_found);
    if (calls_.empty()) return;
    OpenVarCall& outer = calls_.back();
    for (std::size_t kind = 1; kind < depths_.size(); ++kind) {
      outer.lowest[kind] = std::min(outer.lowest[kind], call.lowest[kind]);
    }
  }

  std::string_view value_;
  std::vector<std::size_t> closes_;
  std::size_t next_open_ = 0;  // the index in `closes_` of the next "("
  BracketDepths depths_{};
  std::vector<OpenVarCall> calls_;
  std::vector<std::string_view> found_;
};

// `names` without repetitions, in order of first appearance, copied.
std::vector<std::string> first_appearances(std::span<const std::string_view> names) {
  std::vector<std::string> unique;
  // Most values read a name or two, which a set would cost more to hash
  // than a look through them does.
  constexpr std::size_t FEW = 8;
  if (names.size() <= FEW) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (std::find(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(i), names[i]) ==
          names.begin() + static_cast<std::ptrdiff_t>(i)) {
        unique.emplace_back(names[i]);
      }
    }
    return unique;
  }
  std::unordered_set<std::string_view> seen;
  for (const std::string_view name : names) {
    if (seen.insert(name).second) unique.emplace_back(name);
  }
  return unique;
}

// The names mentioned in the text of one style() query: each "--" outside
// quoted strings followed by at least one identifier byte.
void push_style_query_names(std::string_view query, std::vector<std::string_view>& names) {
  std::size_t at = 0;
  while (at < query.size()) {
    if (is_quote(query[at])) {
      at = string_end_or_end(query, at);
    } else if (query.substr(at, 2) == "--") {
      std::size_t end = at + 2;
      while (end < query.size() && is_name_byte(query[end])) ++end;
      if (end > at + 2) names.push_back(query.substr(at, end - at));
      at = end;
    } else {
      ++at;
    }
  }
}

// The contexts of the flat style rules kept for the reachable classes,
// sorted: an at-rule block that holds one is a condition over kept rules.
class KeptRuleContexts {
public:
  KeptRuleContexts(std::span<const css_modules_composes::CssModuleFlatRuleIrViewV0> views,
                   const std::vector<bool>& kept) {
    for (std::size_t v = 0; v < views.size(); ++v) {
      if (kept[v]) contexts_.emplace_back(views[v].rule.context_start, views[v].rule.context_end);
    }
    std::ranges::sort(contexts_);
  }

  // Whether some context lies within [`start`, `end`). Contexts are the
  // braces of nodes, which nest, so the first one that starts inside
  // almost always ends inside too.
  bool holds_one_within(uint64_t start, uint64_t end) const {
    for (auto at = std::ranges::lower_bound(contexts_, std::pair<uint64_t, uint64_t>(start, 0));
         at != contexts_.end() && at->first < end; ++at) {
      if (at->second <= end) return true;
    }
    return false;
  }

private:
  std::vector<std::pair<uint64_t, uint64_t>> contexts_;
};

// For each of `views`, whether class tree shaking keeps its rule.
std::vector<bool>
kept_rule_views(std::span<const css_modules_composes::CssModuleFlatRuleIrViewV0> views,
                std::span<const CssModulesScopeWrapperRule> blocks,
                const helpers::identifiers::CssClassNameSet& reachable_classes) {
  std::vector<bool> kept(views.size(), false);
  for (std::size_t v = 0; v < views.size(); ++v) {
    kept[v] = reachability::rule_slice_matches_reachable_class_context(views[v].rule, blocks,
                                                                       reachable_classes);
  }
  return kept;
}

// By node id, whether class tree shaking deletes the rule: a flat one it
// does not keep.
std::vector<bool>
removed_rule_nodes(const TransformIrV0& ir,
                   std::span<const css_modules_composes::CssModuleFlatRuleIrViewV0> views,
                   const std::vector<bool>& kept) {
  std::vector<bool> removed(ir.nodes.size(), false);
  for (std::size_t v = 0; v < views.size(); ++v) {
    if (!kept[v] && views[v].node < removed.size()) removed[views[v].node] = true;
  }
  return removed;
}

// The keyframes context, with the rules class tree shaking deletes judged.
CustomPropertyKeyframesContext
keyframes_context_outside(const TransformIrV0& ir, std::span<const std::string> keyframe_names,
                          const std::vector<bool>& removed_rules) {
  CustomPropertyKeyframesContext context{.rules = keyframes::collect_keyframes_rules_from_ir(ir)};
  context.referenced =
      keyframes::collect_referenced_keyframe_names_outside_removed_rules_from_ir(ir, removed_rules);
  if (context.referenced) {
    for (const std::string& name : keyframe_names) {
      helpers::collections::push_unique_string(*context.referenced, name);
    }
  }
  return context;
}

bool is_custom_property_declaration(const CustomPropertyDeclarationIrViewV0& declaration) {
  return declaration.name.size() >= 2 && declaration.name.starts_with("--");
}

// Whether a keyframe step is kept for the reachable classes: none are
// named, it lies in a ":global" block, or its selector keeps a branch.
bool keyframe_step_is_kept(const SimpleRuleSlice& step,
                           std::span<const CssModulesScopeWrapperRule> blocks,
                           const helpers::identifiers::CssClassNameSet& reachable_classes) {
  if (reachable_classes.empty() ||
      css_modules_classes::css_module_span_is_global(blocks, step.start, step.end)) {
    return true;
  }
  const auto plan =
      reachability::selector_list_class_tree_shake_plan(step.selector, reachable_classes);
  return !plan || plan->kept_selector.has_value();
}

// What one IR reads: the names reached directly, what each custom property's
// value reads, and the declaration nodes some view has judged, read or not:
// by their owner (a flat rule) or by their span. Every other declaration
// node is read whole.
class ReachedCustomProperties {
public:
  explicit ReachedCustomProperties(const TransformIrV0& ir)
      : judged_owners_(ir.nodes.size(), false) {}

  void read(std::string_view value) {
    for (std::string& name : collect_custom_property_references_in_value(value)) {
      reachable_.push_back(std::move(name));
    }
  }

  void read_names(std::vector<std::string> names) {
    for (std::string& name : names) reachable_.push_back(std::move(name));
  }

  void add_reachable(std::string name) { reachable_.push_back(std::move(name)); }

  // Repetitions are left in: the closure expands each name once anyway.
  void read_into(const std::string& name, std::string_view value) {
    std::vector<std::string> reads = collect_custom_property_references_in_value(value);
    if (reads.empty()) return;
    std::vector<std::string>& list = dependencies_[name];
    for (std::string& read : reads) list.push_back(std::move(read));
  }

  // The declarations of a kept rule or keyframe step: a custom property's
  // value is read for its name, any other for the sheet.
  void read_kept_rule(std::span<const CustomPropertyDeclarationIrViewV0> declarations) {
    for (const auto& declaration : declarations) {
      if (is_custom_property_declaration(declaration)) {
        read_into(declaration.name, declaration.value);
      } else {
        read(declaration.value);
      }
    }
  }

  void judge_owner(IrNodeIdV0 node) {
    if (node < judged_owners_.size()) judged_owners_[node] = true;
  }

  void judge(uint64_t start, uint64_t end) { judged_spans_.emplace_back(start, end); }

  void judge_all(std::span<const CustomPropertyDeclarationIrViewV0> declarations) {
    for (const auto& declaration : declarations) judge(declaration.start, declaration.end);
  }

  // What no view judged may be read: a declaration of a rule with a nested
  // rule or a comment in or before it, one outside any rule, one that holds
  // a comment. Its whole text is read. Answers their starts, sorted.
  std::vector<uint64_t> read_unjudged_declarations(const TransformIrV0& ir) {
    std::ranges::sort(judged_spans_);
    std::vector<uint64_t> starts;
    for (const IrNodeV0& node : ir.nodes) {
      if (node.deleted || node.kind != IrNodeKindV0::Declaration ||
          (node.parent && *node.parent < judged_owners_.size() && judged_owners_[*node.parent]) ||
          std::ranges::binary_search(judged_spans_, std::pair(node.start, node.end)) ||
          !is_text_range(ir.source, node.start, node.end)) {
        continue;
      }
      read(std::string_view(ir.source).substr(node.start, node.end - node.start));
      starts.push_back(node.start);
    }
    if (!std::ranges::is_sorted(starts)) std::ranges::sort(starts);
    return starts;
  }

  std::vector<std::string> closed() const {
    return helpers::collections::close_name_graph(reachable_, dependencies_);
  }

private:
  std::vector<std::string> reachable_;
  // Hashed: a sheet may declare many thousands of names that share a long
  // prefix, which an ordered map would compare again and again.
  std::unordered_map<std::string, std::vector<std::string>,
                     helpers::collections::TransparentTextHash, std::equal_to<>>
      dependencies_;
  std::vector<bool> judged_owners_;  // by node id
  std::vector<std::pair<uint64_t, uint64_t>> judged_spans_;
};

// For each flat view in order, the keyframes rule around it (the first of
// `rules` that holds it), found by one sweep: views and rules both come in
// source order.
class KeyframesAround {
public:
  explicit KeyframesAround(std::span<const KeyframesRuleSlice> rules) : rules_(rules) {}

  // Asked with views in (start, end) order.
  const KeyframesRuleSlice* of(const SimpleRuleSlice& rule) {
    while (next_ < rules_.size() && rules_[next_].start <= rule.start) open_.push_back(next_++);
    std::erase_if(open_, [&](std::size_t r) { return rules_[r].end < rule.start; });
    for (const std::size_t r : open_) {
      if (rules_[r].end >= rule.end) return &rules_[r];
    }
    return nullptr;
  }

private:
  std::span<const KeyframesRuleSlice> rules_;
  std::size_t next_ = 0;
  std::vector<std::size_t> open_;  // rules started before the last view, in list order
};

bool names_keyframes(std::span<const std::string> names, const KeyframesRuleSlice& rule) {
  return std::ranges::any_of(names, [&](const std::string& name) {
    return helpers::identifiers::css_identifier_names_match(name, rule.name);
  });
}

}  // namespace

std::vector<std::string> collect_custom_property_references_in_value(std::string_view value) {
  if (!may_call_var(value)) return {};
  return first_appearances(VarReferenceScanner(value).names());
}

std::vector<std::string>
collect_custom_property_references_in_container_style_query_prelude(std::string_view prelude) {
  std::vector<std::string_view> names;
  std::size_t at = 0;
  while (at < prelude.size()) {
    if (is_quote(prelude[at])) {
      at = string_end_or_end(prelude, at);
      continue;
    }
    if (!css_function_name_starts_at(prelude, at, "style")) {
      ++at;
      continue;
    }
    // A query that never closes runs to the end of the prelude: whatever
    // it names may be read.
    const std::size_t open = at + 5;
    const std::size_t close =
        functions::matching_function_call_end(prelude, open).value_or(prelude.size());
    push_style_query_names(prelude.substr(open + 1, close - open - 1), names);
    at = close + 1;
  }
  return first_appearances(names);
}

bool descriptor_at_rule_can_reference_custom_properties(std::string_view at_keyword) {
  const CssKeywordText keyword(at_keyword);
  return std::ranges::any_of(DESCRIPTOR_AT_KEYWORDS,
                             [&](std::string_view name) { return keyword.equals(name); });
}

std::vector<std::string> close_custom_property_dependency_graph(
    std::span<const std::string> reachable,
    const std::map<std::string, std::vector<std::string>, std::less<>>& dependencies) {
  return helpers::collections::close_name_graph(reachable, dependencies);
}

CustomPropertyKeyframesContext
custom_property_keyframes_context_from_ir(const TransformIrV0& ir,
                                          std::span<const std::string> keyframe_names,
                                          std::span<const std::string> class_names) {
  const auto views = css_modules_composes::collect_css_module_flat_rule_views_from_ir(ir);
  const std::vector<bool> kept =
      kept_rule_views(views, css_modules_classes::collect_css_module_scope_blocks_from_ir(ir),
                      helpers::identifiers::CssClassNameSet(class_names));
  return keyframes_context_outside(ir, keyframe_names, removed_rule_nodes(ir, views, kept));
}

bool at_rule_block_has_reachable_ordinary_rule_from_ir(
    const TransformIrV0& ir, uint64_t block_start, uint64_t block_end,
    std::span<const std::string> reachable_class_names,
    std::span<const CssModulesScopeWrapperRule> blocks) {
  const auto views = css_modules_composes::collect_css_module_flat_rule_views_from_ir(ir);
  const helpers::identifiers::CssClassNameSet reachable_classes(reachable_class_names);
  return KeptRuleContexts(views, kept_rule_views(views, blocks, reachable_classes))
      .holds_one_within(block_start, block_end);
}

std::vector<std::string>
collect_reachable_custom_property_names_from_ir(const TransformIrV0& ir, StyleDialect dialect,
                                                std::span<const std::string> custom_property_names,
                                                std::span<const std::string> keyframe_names,
                                                std::span<const std::string> class_names) {
  const std::vector<CssModulesScopeWrapperRule> blocks =
      css_modules_classes::collect_css_module_scope_blocks_from_ir(ir);
  const helpers::identifiers::CssClassNameSet reachable_classes(class_names);
  const auto views = css_modules_composes::collect_css_module_flat_rule_views_from_ir(ir);
  const std::vector<bool> kept = kept_rule_views(views, blocks, reachable_classes);
  const KeptRuleContexts kept_contexts(views, kept);
  const CustomPropertyDeclarationIndex declarations(ir);
  // The rules are judged once, for the keyframe references too.
  const CustomPropertyKeyframesContext keyframes_context =
      keyframes_context_outside(ir, keyframe_names, removed_rule_nodes(ir, views, kept));
  ReachedCustomProperties reached(ir);

  for (const std::string& name : custom_property_names) {
    if (const auto custom = helpers::identifiers::normalize_custom_property_name(name)) {
      reached.add_reachable(std::string(*custom));
    }
  }

  const std::vector<CustomPropertyAtRulePreludeView> preludes =
      collect_custom_property_at_rule_preludes_from_ir(ir);
  // Descriptors apply whatever classes are kept.
  for (const CustomPropertyAtRulePreludeView& prelude : preludes) {
    if (prelude.form != CustomPropertyAtRulePreludeForm::Block ||
        !descriptor_at_rule_can_reference_custom_properties(prelude.keyword)) {
      continue;
    }
    const auto descriptors = declarations.between(prelude.block_start, prelude.block_end);
    reached.judge_all(descriptors);
    for (const auto& descriptor : descriptors) reached.read(descriptor.value);
  }

  // A registration's initial value is read only while its name is.
  for (const CustomPropertyRegistrationRule& registration :
       collect_custom_property_registration_rules_from_ir(ir)) {
    reached.judge_all(declarations.between(registration.start, registration.end));
    if (registration.initial_value) {
      reached.read_into(registration.name, *registration.initial_value);
    }
  }

  // A flat rule judges its declarations whether it is kept or not.
  bool exports = false;
  KeyframesAround keyframes_around(keyframes_context.rules);
  for (std::size_t v = 0; v < views.size(); ++v) {
    const SimpleRuleSlice& rule = views[v].rule;
    if (CssKeywordText(trim_white_space(rule.selector)).equals(":export")) {
      exports = true;
      continue;
    }
    reached.judge_owner(views[v].node);
    const KeyframesRuleSlice* around = keyframes_around.of(rule);
    const bool unreferenced_step = around && keyframes_context.referenced &&
                                   !names_keyframes(*keyframes_context.referenced, *around);
    if (!kept[v] || unreferenced_step) continue;
    reached.read_kept_rule(declarations.between(rule.block_start, rule.block_end));
  }

  // An export entry is read when the caller asks for its name.
  if (exports) {
    for (const auto& rule :
         custom_property_icss::collect_custom_property_icss_export_rules_from_ir(ir)) {
      for (const auto& entry : rule.declarations) {
        reached.judge(entry.start, entry.end);
        if (custom_property_icss::custom_property_icss_export_is_reachable(entry.name,
                                                                           custom_property_names)) {
          reached.read(entry.value);
        }
      }
    }
  }

  // The steps of a keyframes rule nothing references are read by no one:
  // what they declare is judged, unread.
  std::vector<KeyframesRuleSlice> read_keyframes;
  for (const KeyframesRuleSlice& rule : keyframes_context.rules) {
    if (!keyframes_context.referenced || names_keyframes(*keyframes_context.referenced, rule)) {
      read_keyframes.push_back(rule);
    } else {
      reached.judge_all(declarations.between(rule.start, rule.end));
    }
  }
  for (const CustomPropertyKeyframeSlice& step :
       collect_keyframe_declaration_rule_slices_from_ir(ir, dialect, read_keyframes)) {
    reached.judge_all(step.declarations);
    if (keyframe_step_is_kept(step.rule, blocks, reachable_classes)) {
      reached.read_kept_rule(step.declarations);
    }
  }

  const std::vector<uint64_t> unjudged = reached.read_unjudged_declarations(ir);

  // A condition counts over a kept rule, and over a declaration no view
  // judges (one of a nested rule, say), which may apply.
  for (const CustomPropertyAtRulePreludeView& prelude : preludes) {
    const bool block = prelude.form == CustomPropertyAtRulePreludeForm::Block;
    if (block && descriptor_at_rule_can_reference_custom_properties(prelude.keyword)) continue;
    const auto unjudged_inside = std::ranges::lower_bound(unjudged, prelude.block_start);
    const bool over_kept_rules =
        block && (kept_contexts.holds_one_within(prelude.block_start, prelude.block_end) ||
                  (unjudged_inside != unjudged.end() && *unjudged_inside < prelude.block_end));
    if (over_kept_rules && CssKeywordText(prelude.keyword).equals("@container")) {
      reached.read_names(
          collect_custom_property_references_in_container_style_query_prelude(prelude.prelude));
    }
    if (at_rule_prelude_can_reference_custom_properties(prelude.keyword) &&
        (over_kept_rules || prelude.form == CustomPropertyAtRulePreludeForm::Statement)) {
      reached.read(prelude.prelude);
    }
  }

  return reached.closed();
}

}  // namespace zavel_transform_passes::domains::custom_property

// ---- Tree shaking ----------------------------------------------------------------

namespace zavel_transform_passes::domains::custom_property {
namespace {

using zavel_transform_cst::transform_ir::IrNodeKindV0;

constexpr std::string_view SHAKING_PASS_ID = "tree-shake-custom-property";

constexpr std::string_view DECLARATION_FAMILY = "customProperty";
constexpr std::string_view REGISTRATION_FAMILY = "customPropertyRegistration";
constexpr std::string_view EXPORT_FAMILY = "customPropertyIcssExport";

constexpr std::string_view UNREAD_DECLARATION_REASON =
    "custom property declaration was absent from transitive var() references and the "
    "closed-style-world reachable custom-property set";
constexpr std::string_view UNREACHABLE_RULE_REASON =
    "custom property declaration belonged to an unreachable closed-style-world rule";
constexpr std::string_view REGISTRATION_REASON =
    "custom-property registration was absent from the closed-style-world reachable "
    "custom-property set";
constexpr std::string_view EXPORT_REASON = "ICSS export declaration was absent from the "
                                           "closed-style-world reachable custom-property "
                                           "export set";

uint8_t shaking_target_number(CustomPropertyEditTarget target) {
  return static_cast<uint8_t>(target);
}

// The node kind a planned deletion's target names.
std::optional<IrNodeKindV0> shaking_target_node_kind(uint8_t target) {
  switch (static_cast<CustomPropertyEditTarget>(target)) {
  case CustomPropertyEditTarget::Declaration:
  case CustomPropertyEditTarget::IcssExportEntry:
    return IrNodeKindV0::Declaration;
  case CustomPropertyEditTarget::Registration:
    return IrNodeKindV0::AtRule;
  case CustomPropertyEditTarget::IcssExportRule:
    return IrNodeKindV0::Rule;
  }
  return std::nullopt;
}

// A planned deletion and the candidates it removes: a run of the plan's
// candidates, which the deletion takes with it when it is dropped.
struct ShakingDeletion {
  TransformIrSourceReplacementV0 deletion{};
  std::size_t first_candidate = 0;
  std::size_t candidate_count = 0;
};

// Whether a rule of the sheet (a flat rule or a keyframe step) is kept: one
// inside a keyframes rule whose references are known is kept with that
// rule's name, whatever its classes; any other by its class context.
class ShakingRuleReachability {
public:
  ShakingRuleReachability(const TransformIrV0& ir, const CustomPropertyKeyframesContext& keyframes,
                          std::span<const std::string> class_names)
      : keyframes_(keyframes),
        blocks_(css_modules_classes::collect_css_module_scope_blocks_from_ir(ir)),
        classes_(class_names) {}

  bool reaches(const SimpleRuleSlice& rule) const {
    if (keyframes_.referenced) {
      const auto inside = std::ranges::find_if(keyframes_.rules, [&](const KeyframesRuleSlice& kf) {
        return kf.start <= rule.start && rule.end <= kf.end;
      });
      if (inside != keyframes_.rules.end()) return names_keyframes(*keyframes_.referenced, *inside);
    }
    return reachability::rule_slice_matches_reachable_class_context(rule, blocks_, classes_);
  }

private:
  const CustomPropertyKeyframesContext& keyframes_;
  std::vector<CssModulesScopeWrapperRule> blocks_;
  helpers::identifiers::CssClassNameSet classes_;
};

// The candidates and deletions of the ICSS export rules: a rule none of
// whose entries the caller names goes whole, else each entry it does not.
void plan_icss_export_deletions(const TransformIrV0& ir,
                                std::span<const std::string> custom_property_names,
                                std::vector<TransformSemanticRemovalCandidate>& candidates,
                                std::vector<ShakingDeletion>& deletions) {
  for (const auto& rule :
       custom_property_icss::collect_custom_property_icss_export_rules_from_ir(ir)) {
    const std::size_t first = candidates.size();
    for (const auto& entry : rule.declarations) {
      if (custom_property_icss::custom_property_icss_export_is_reachable(entry.name,
                                                                         custom_property_names)) {
        continue;
      }
      candidates.push_back({.name = entry.name,
                            .symbol_kind = EXPORT_FAMILY,
                            .reason = EXPORT_REASON,
                            .start = entry.start,
                            .end = entry.end});
    }
    const std::size_t unexported = candidates.size() - first;
    if (unexported == 0) continue;
    if (unexported == rule.declarations.size()) {
      deletions.push_back({{"", rule.start, rule.end,
                            shaking_target_number(CustomPropertyEditTarget::IcssExportRule)},
                           first,
                           unexported});
      continue;
    }
    for (std::size_t i = first; i < candidates.size(); ++i) {
      deletions.push_back({{"", candidates[i].start, candidates[i].end,
                            shaking_target_number(CustomPropertyEditTarget::IcssExportEntry)},
                           i,
                           1});
    }
  }
}

}  // namespace

void push_custom_property_rule_removals_from_declarations(
    std::vector<TransformSemanticRemovalCandidate>& candidates,
    std::span<const CustomPropertyDeclarationIrViewV0> declarations, bool rule_is_reachable,
    std::span<const std::string> reachable_names) {
  for (const CustomPropertyDeclarationIrViewV0& declaration : declarations) {
    if (declaration.name.size() < 2 || !declaration.name.starts_with("--")) continue;
    if (rule_is_reachable &&
        std::binary_search(reachable_names.begin(), reachable_names.end(), declaration.name)) {
      continue;
    }
    const bool listed = std::ranges::any_of(candidates, [&](const auto& candidate) {
      return candidate.start == declaration.start && candidate.end == declaration.end &&
             candidate.symbol_kind == DECLARATION_FAMILY;
    });
    if (listed) continue;
    candidates.push_back(
        {.name = declaration.name,
         .symbol_kind = DECLARATION_FAMILY,
         .reason = rule_is_reachable ? UNREAD_DECLARATION_REASON : UNREACHABLE_RULE_REASON,
         .start = declaration.start,
         .end = declaration.end});
  }
}

CustomPropertyTreeShakePlanV0 collect_tree_shake_css_custom_property_replacements_from_ir(
    const TransformIrV0& ir, StyleDialect dialect,
    std::span<const std::string> custom_property_names, std::span<const std::string> keyframe_names,
    std::span<const std::string> class_names) {
  const std::vector<std::string> reachable = collect_reachable_custom_property_names_from_ir(
      ir, dialect, custom_property_names, keyframe_names, class_names);
  std::vector<TransformSemanticRemovalCandidate> candidates;
  for (auto& registration : collect_custom_property_registration_rules_from_ir(ir)) {
    if (std::binary_search(reachable.begin(), reachable.end(), registration.name)) continue;
    candidates.push_back({.name = std::move(registration.name),
                          .symbol_kind = REGISTRATION_FAMILY,
                          .reason = REGISTRATION_REASON,
                          .start = registration.start,
                          .end = registration.end});
  }
  std::vector<ShakingDeletion> export_deletions;
  plan_icss_export_deletions(ir, custom_property_names, candidates, export_deletions);

  const CustomPropertyKeyframesContext keyframes =
      custom_property_keyframes_context_from_ir(ir, keyframe_names, class_names);
  const ShakingRuleReachability rules(ir, keyframes, class_names);
  const CustomPropertyDeclarationIndex declarations(ir);
  // Flat rules do not nest, so their candidates come by start, and a
  // keyframe step (which may be one of them) can only meet those in its own
  // block: each rule is pushed beside just the candidates it can meet, so
  // that many rules cost a search each rather than a scan of all before.
  const std::size_t flat_first = candidates.size();
  std::vector<TransformSemanticRemovalCandidate> met;
  const auto push_rule = [&](const SimpleRuleSlice& rule,
                             std::span<const CustomPropertyDeclarationIrViewV0> declarations,
                             std::size_t met_last) {
    // Most rules declare no custom property; they need no judging.
    const bool declares = std::ranges::any_of(
        declarations, [](const auto& declaration) { return declaration.name.starts_with("--"); });
    if (!declares) return;
    const auto before = [](const TransformSemanticRemovalCandidate& candidate, uint64_t at) {
      return candidate.start < at;
    };
    const auto last = candidates.begin() + static_cast<std::ptrdiff_t>(met_last);
    const auto first =
        std::lower_bound(candidates.begin() + static_cast<std::ptrdiff_t>(flat_first), last,
                         rule.block_start, before);
    met.assign(first, std::lower_bound(first, last, rule.block_end, before));
    const std::size_t known = met.size();
    push_custom_property_rule_removals_from_declarations(met, declarations, rules.reaches(rule),
                                                         reachable);
    candidates.insert(candidates.end(),
                      std::make_move_iterator(met.begin() + static_cast<std::ptrdiff_t>(known)),
                      std::make_move_iterator(met.end()));
  };
  for (const auto& view : css_modules_composes::collect_css_module_flat_rule_views_from_ir(ir)) {
    push_rule(view.rule, declarations.between(view.rule.block_start, view.rule.block_end),
              flat_first);
  }
  const std::size_t flat_last = candidates.size();
  for (const auto& step :
       collect_keyframe_declaration_rule_slices_from_ir(ir, dialect, keyframes.rules)) {
    push_rule(step.rule, step.declarations, flat_last);
  }

  std::vector<ShakingDeletion> planned;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].symbol_kind == EXPORT_FAMILY) continue;
    const auto target = candidates[i].symbol_kind == REGISTRATION_FAMILY
                            ? CustomPropertyEditTarget::Registration
                            : CustomPropertyEditTarget::Declaration;
    planned.push_back(
        {{"", candidates[i].start, candidates[i].end, shaking_target_number(target)}, i, 1});
  }
  planned.insert(planned.end(), export_deletions.begin(), export_deletions.end());

  // Of deletions that overlap, or share a start, the earlier planned one is
  // made, and only the candidates of those made are reported: the semantic
  // check compares what the pass removes.
  std::stable_sort(planned.begin(), planned.end(), [](const auto& a, const auto& b) {
    return a.deletion.start < b.deletion.start;
  });
  CustomPropertyTreeShakePlanV0 plan;
  std::vector<bool> made(candidates.size(), false);
  uint64_t kept_end = 0;
  for (ShakingDeletion& deletion : planned) {
    if (deletion.deletion.start < kept_end) continue;
    kept_end = std::max(deletion.deletion.start, deletion.deletion.end);
    std::fill_n(made.begin() + static_cast<std::ptrdiff_t>(deletion.first_candidate),
                deletion.candidate_count, true);
    plan.deletions.push_back(std::move(deletion.deletion));
  }
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (made[i]) plan.candidates.push_back(std::move(candidates[i]));
  }
  return plan;
}

IrHelperResult<IrNodeIdV0>
custom_property_deletion_node_id(const TransformIrV0& ir,
                                 const TransformIrSourceReplacementV0& deletion) {
  return helpers::ir_transaction::IrDeletionTargets(ir, {&deletion, 1}, shaking_target_node_kind)
      .find(deletion);
}

IrHelperResult<std::vector<TransformSemanticRemovalCandidate>>
tree_shake_css_custom_properties_with_ir_transaction_on_ir(
    TransformIrV0& ir, StyleDialect dialect, std::span<const std::string> custom_property_names,
    std::span<const std::string> keyframe_names, std::span<const std::string> class_names) {
  CustomPropertyTreeShakePlanV0 plan = collect_tree_shake_css_custom_property_replacements_from_ir(
      ir, dialect, custom_property_names, keyframe_names, class_names);
  if (plan.deletions.empty()) return std::move(plan.candidates);
  // Every target is found before the one commit, so one that is missing
  // leaves nothing half deleted.
  const IrHelperResult<std::vector<IrNodeIdV0>> ids =
      helpers::ir_transaction::IrDeletionTargets(ir, plan.deletions, shaking_target_node_kind)
          .find_all(plan.deletions);
  if (!ids) return tl::make_unexpected(ids.error());
  const IrHelperResult<uint64_t> deleted = helpers::ir_transaction::delete_ir_nodes_in_ir(
      ir, SHAKING_PASS_ID, *ids, helpers::ir_transaction::OnPrintingFailure::RestoreIr);
  if (!deleted) return tl::make_unexpected(deleted.error());
  return std::move(plan.candidates);
}

}  // namespace zavel_transform_passes::domains::custom_property
