#include "zavel-transform-passes/src/domains/custom_property.hpp"

#include "zavel-abstract-value/src/value_grammar.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/domains/css_modules_values.hpp"
#include "zavel-transform-passes/src/domains/custom_property_icss.hpp"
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

// Whether neither `node` nor an ancestor of it is deleted: a deletion takes
// the node's subtree with it.
bool is_live(const TransformIrV0& ir, const IrNodeV0& node) {
  const IrNodeV0* at = &node;
  // A parent chain is never longer than the node list; the bound keeps a
  // malformed IR from looping.
  for (std::size_t steps = 0; steps <= ir.nodes.size(); ++steps) {
    if (at->deleted) return false;
    if (!at->parent || *at->parent >= ir.nodes.size()) return true;
    at = &ir.nodes[*at->parent];
  }
  return false;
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

std::vector<CustomPropertyDeclarationIrViewV0>
collect_simple_declarations_between_from_ir(const TransformIrV0& ir, uint64_t start, uint64_t end) {
  std::vector<CustomPropertyDeclarationIrViewV0> views;
  const auto read = [&](const IrNodeV0& node) {
    if (node.kind != IrNodeKindV0::Declaration || node.start < start || node.end > end ||
        !is_live(ir, node)) {
      return;
    }
    if (auto view = declaration_view(ir.source, node.start, node.end)) {
      views.push_back(std::move(*view));
    }
  };
  if (nodes_ascend_by_start(ir)) {
    // Called once per rule: a search to the first node of the range keeps a
    // sheet's reading linear in its size.
    auto at = std::partition_point(ir.nodes.begin(), ir.nodes.end(),
                                   [&](const IrNodeV0& node) { return node.start < start; });
    for (; at != ir.nodes.end() && at->start < end; ++at) read(*at);
  } else {
    for (const IrNodeV0& node : ir.nodes) read(node);
  }
  sort_by_start(views);
  return views;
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
    take_registration_descriptors(
        rule, collect_simple_declarations_between_from_ir(ir, view->block_start, view->block_end));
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
