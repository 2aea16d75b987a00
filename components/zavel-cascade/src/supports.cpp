/*
 * Decides @supports conditions from their text alone, by recursive descent over string views. The
 * witness entry point normalises white space and passes the text to a depth-limited evaluator,
 * which peels outer parentheses, splits at top-level "or", then "and", then tries a leading "not".
 * Text that matches none of these is read as a selector() or font function call, or as a
 * "(property: value)" declaration. Verdicts are combined on the way back up, and each level takes
 * its reason from one table by construct and verdict. Parsed parts are views, so the text they
 * came from must outlive them.
 */
#include "zavel-cascade/src/supports.hpp"

#include "base/src/enum_text.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <cassert>
#include <span>

namespace zavel_cascade::supports {
namespace {

using Verdict = StaticSupportsEvalVerdictV0;
using zavel_syntax::keyword::CssKeywordText;

// What decided a verdict: picks the row of the reason table.
enum class Construct : uint8_t {
  // The order of these values must match the rows of `REASONS`, because `decide` uses the value as
  // the row index.
  Disjunction,
  Conjunction,
  Negation,
  Selector,
  FontFeature,
  SimpleDeclaration,
  Shape,
};

// Rows by `Construct`, columns by verdict. The shape row has no definite
// answers: a condition whose shape is not understood is never decided.
constexpr std::array<std::array<std::string_view, 3>, 7> REASONS{{
    {"static supports assumption accepts a true simple declaration inside disjunction",
     "static supports assumption rejects all simple declarations inside disjunction",
     "unsupported supports disjunction member"},
    {"static supports assumption accepts all simple declarations inside conjunction",
     "static supports assumption rejects a false simple declaration inside conjunction",
     "unsupported supports conjunction member"},
    {"static supports assumption accepts negated unsupported condition queries",
     "static supports assumption rejects negated supported condition queries",
     "unsupported negated supports condition shape"},
    {"static supports assumption accepts selector() feature queries",
     "static supports assumption rejects known obsolete selector() feature queries",
     "unsupported selector() feature query"},
    {"static supports assumption accepts known font feature queries",
     "static supports assumption rejects known obsolete font feature queries",
     "unsupported font feature query"},
    {"static supports assumption accepts simple declaration feature queries",
     "static supports assumption rejects known obsolete declaration feature queries",
     "unsupported simple declaration feature query"},
    {"", "", "unsupported supports condition shape"},
}};

StaticSupportsDecision decide(Construct construct, Verdict verdict) {
  // The verdict's number is the column: AlwaysTrue 0, AlwaysFalse 1, Unknown 2. Conjunction with
  // AlwaysFalse therefore reads row 1, column 1, "rejects a false simple declaration inside
  // conjunction".
  const std::string_view reason =
      REASONS[static_cast<std::size_t>(construct)][static_cast<std::size_t>(verdict)];
  // The empty texts of the shape row trip this in builds that keep assertions, should a caller
  // pair `Shape` with a definite verdict.
  assert(!reason.empty() && "a construct decided a verdict it has no reason text for");
  return {.verdict = verdict, .reason = reason};
}

// `back()` relies on the shape row staying last in the table.
constexpr StaticSupportsDecision UNSUPPORTED_SHAPE{.verdict = Verdict::Unknown,
                                                   .reason = REASONS.back()[2]};

// Bytes that continue a word, so a keyword touching one is part of a longer
// name ("order", "-and-").
constexpr bool is_word_byte(char byte) {
  // "_" is not a word byte here; the declaration parser admits it separately for property names.
  return zavel_syntax::keyword::is_ascii_letter(byte) || (byte >= '0' && byte <= '9') ||
         byte == '-';
}

constexpr bool is_ascii_white_space(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f';
}

// Returns a view into the same text, so nothing is copied; text that is all white space gives an
// empty view, which callers test for.
std::string_view trim(std::string_view text) {
  while (!text.empty() && is_ascii_white_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_white_space(text.back())) text.remove_suffix(1);
  return text;
}

// Whether `text` holds "{", "}" or ";", which end a condition in a style
// sheet and so never belong to one.
bool holds_block_punctuation(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char byte) { return byte == '{' || byte == '}' || byte == ';'; });
}

bool starts_with_legacy_prefix(std::string_view text) {
  return CssKeywordText(text).strip_prefix("-ms-").has_value();
}

std::string ascii_lower_case(std::string text) {
  for (char& byte : text) byte = zavel_syntax::keyword::fold_ascii(byte);
  return text;
}

// Compares bytes exactly, so the name has to be in lower case already to match the tables.
bool contains(std::span<const std::string_view> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether the "(" that opens `text` is closed before its last byte, as in
// "(a) and (b)": then the outer pair is no pair.
bool first_parenthesis_closes_early(std::string_view text) {
  std::size_t depth = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '(') {
      // The `depth > 0` test runs before the decrement, so a stray ")" cannot wrap the unsigned
      // counter.
      ++depth;
    } else if (text[at] == ')' && depth > 0 && --depth == 0) {
      // In "(a) and (b)" the depth returns to 0 at index 2, and 3 is less than 11, so the answer
      // is true. In "((a) or (b))" it first returns to 0 at the last byte, so the answer is false.
      return at + 1 < text.size();
    }
  }
  // Reached when the first "(" never closes, as in "((a)"; the balance check in `evaluate_at` then
  // stops the peeling.
  return false;
}

Verdict invert(Verdict verdict) {
  switch (verdict) {
  case Verdict::AlwaysTrue:
    return Verdict::AlwaysFalse;
  case Verdict::AlwaysFalse:
    return Verdict::AlwaysTrue;
  // An undecided condition stays undecided when negated, so "not" can never turn doubt into a
  // definite answer.
  case Verdict::Unknown:
    return Verdict::Unknown;
  }
  assert(false && "a verdict without an inverse");
  return Verdict::Unknown;
}

// "or" and "and" differ only in which verdict decides the whole at once
// (`absorbing`) and which one all parts must share for the opposite answer.
struct LogicalConstruct {
  // Must be lower case, because the splitter compares its first letter with the folded text byte.
  std::string_view keyword;
  Construct construct;
  Verdict absorbing;
  Verdict unanimous;
};

// "or" first: it binds more loosely than "and".
constexpr std::array<LogicalConstruct, 2> LOGICAL_CONSTRUCTS{{
    {"or", Construct::Disjunction, Verdict::AlwaysTrue, Verdict::AlwaysFalse},
    {"and", Construct::Conjunction, Verdict::AlwaysFalse, Verdict::AlwaysTrue},
}};

// The spans do not own their names; they refer to the constant arrays below, which live as long as
// the program.
struct FontFunction {
  std::string_view name;
  std::span<const std::string_view> known;
  std::span<const std::string_view> obsolete;
};

constexpr std::string_view FONT_TECHNOLOGIES[] = {
    "palettes",     "color-svg",    "color-cbdt",   "color-sbix",        "variations",
    "color-colrv0", "color-colrv1", "features-aat", "features-graphite", "features-opentype"};
constexpr std::string_view FONT_FORMATS[] = {"woff", "woff2", "opentype", "truetype", "collection"};
constexpr std::string_view OBSOLETE_FONT_FORMATS[] = {"svg", "embedded-opentype"};

constexpr std::array<FontFunction, 2> FONT_FUNCTIONS{{
    {"font-tech", FONT_TECHNOLOGIES, {}},
    {"font-format", FONT_FORMATS, OBSOLETE_FONT_FORMATS},
}};

// Colour functions whose relative form ("rgb(from red r g b)") is a feature
// of its own, apart from the function itself.
constexpr std::string_view RELATIVE_COLOR_FUNCTIONS[] = {
    "color(", "rgb(", "rgba(", "hsl(", "hsla(", "hwb(", "lab(", "lch(", "oklab(", "oklch("};

Verdict font_feature_verdict(const FontFunction& function, std::string_view argument,
                             bool is_modern_browser) {
  std::string value = ascii_lower_case(normalize_ascii_whitespace(argument));
  // The size test keeps a lone quote mark from counting as both ends of a pair. The quotes must be
  // of the same kind: "'WOFF2'" becomes "woff2", already lower-cased above.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  // Only a single bare name is judged. A list such as "woff, woff2" holds a comma and a space and
  // stays unknown, as does an empty pair of quotes.
  if (value.empty() || value.find_first_of(" (),;{}") != std::string::npos) return Verdict::Unknown;
  if (contains(function.known, value)) {
    // The capability set has no flag for fonts, so a known name is confirmed only under the
    // modern-browser assumption.
    return is_modern_browser ? Verdict::AlwaysTrue : Verdict::Unknown;
  }
  // Obsolete names are false under either assumption, since this test does not look at
  // `is_modern_browser`.
  if (contains(function.obsolete, value)) return Verdict::AlwaysFalse;
  if (value.size() < 4) return Verdict::Unknown;
  return starts_with_legacy_prefix(value) ? Verdict::AlwaysFalse : Verdict::Unknown;
}

// The function-call and declaration leaves; none when `text` is neither.
std::optional<StaticSupportsDecision> evaluate_leaf(std::string_view text,
                                                    const StaticSupportsAssumptionV0& assumption) {
  const bool is_modern_browser = std::holds_alternative<ModernBrowser>(assumption);
  if (const auto argument = parse_supports_function_argument(text, "selector")) {
    // The prefix counts anywhere in the argument, as in "selector(:-ms-input-placeholder)", and
    // makes the query false under either assumption.
    if (CssKeywordText(*argument).contains("-ms-")) {
      return decide(Construct::Selector, Verdict::AlwaysFalse);
    }
    return decide(Construct::Selector, is_modern_browser ? Verdict::AlwaysTrue : Verdict::Unknown);
  }
  for (const FontFunction& function : FONT_FUNCTIONS) {
    if (const auto argument = parse_supports_function_argument(text, function.name)) {
      return decide(Construct::FontFeature,
                    font_feature_verdict(function, *argument, is_modern_browser));
    }
  }
  // A declaration must start with "(" and the calls above must start with their name, so no text
  // can match both kinds of leaf.
  if (const auto declaration = parse_simple_supports_declaration(text)) {
    // For "(color: light-dark(red, blue))" the modern verdict is AlwaysTrue and the feature is
    // LightDark. The result is AlwaysTrue under modern browsers or when that flag is set, and
    // Unknown otherwise.
    return decide(Construct::SimpleDeclaration,
                  target_conditioned_static_supports_leaf(
                      evaluate_modern_simple_supports_declaration(*declaration),
                      target_supports_feature_for_simple_declaration(*declaration), assumption));
  }
  return std::nullopt;
}

// `depth` counts the levels entered above `text`; each peeled pair of
// parentheses and each step into a sub-condition adds one.
StaticSupportsDecision evaluate_at(std::string_view text,
                                   const StaticSupportsAssumptionV0& assumption,
                                   std::size_t depth) {
  // Checked before any scan of the text, so recursion ends here for the steps that pass `depth +
  // 1`.
  if (depth > MAX_STATIC_SUPPORTS_DEPTH) return UNSUPPORTED_SHAPE;
  while (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
    // A declaration keeps its own parentheses: peeling "(a: b)" would leave "a: b", which no leaf
    // parser accepts. A first pair that closes early is not an outer pair, so it stays too.
    if (parse_simple_supports_declaration(text) || first_parenthesis_closes_early(text)) break;
    const std::string_view inner = trim(text.substr(1, text.size() - 2));
    // "()" and unbalanced text such as "((a)" are left unpeeled and go on to the tests below as
    // they stand.
    if (inner.empty() || !supports_declaration_value_has_balanced_parentheses(inner)) break;
    // Peeled pairs share the budget with recursion. For "((a: b) or (c: d))" at depth 0, peeling
    // raises the depth to 1 and the two parts are evaluated at 2.
    if (++depth > MAX_STATIC_SUPPORTS_DEPTH) return UNSUPPORTED_SHAPE;
    text = inner;
  }

  // Splitting at "or" first makes "(a: b) and (c: d) or (e: f)" two parts, "(a: b) and (c: d)" and
  // "(e: f)"; the recursion then splits the first at "and".
  for (const LogicalConstruct& logical : LOGICAL_CONSTRUCTS) {
    const auto parts = parse_static_supports_logical_parts(text, logical.keyword);
    if (!parts) continue;
    // Holds unless some part disagrees. Two "-ms-" declarations joined by "or" both give
    // AlwaysFalse, so the whole is AlwaysFalse.
    Verdict verdict = logical.unanimous;
    for (const std::string_view part : *parts) {
      // Only the verdict of a part is used; its reason is dropped, so the final reason names the
      // outermost construct.
      const Verdict part_verdict = evaluate_at(part, assumption, depth + 1).verdict;
      if (part_verdict == logical.absorbing) {
        verdict = logical.absorbing;
        break;
      }
      // The loop goes on after an unknown part, because a later absorbing one still decides the
      // whole: Unknown "or" AlwaysTrue is AlwaysTrue.
      if (part_verdict != logical.unanimous) verdict = Verdict::Unknown;
    }
    return decide(logical.construct, verdict);
  }

  // Tested after the split, so "not" covers just its own part: in "not (a: b) and (c: d)" it
  // negates "(a: b)" alone. "not(" without a space also counts, as "(" is no word byte.
  if (supports_keyword_at(text, 0, "not")) {
    const std::string_view rest = trim(text.substr(3));
    // A bare "not" has nothing to negate and falls through to the unsupported shape.
    if (!rest.empty()) {
      return decide(Construct::Negation, invert(evaluate_at(rest, assumption, depth + 1).verdict));
    }
  }

  return evaluate_leaf(text, assumption).value_or(UNSUPPORTED_SHAPE);
}

}  // namespace

StaticSupportsEvalWitnessV0
evaluate_static_supports_condition(std::string_view condition,
                                   const StaticSupportsAssumptionV0& assumption) {
  std::string normalized = normalize_ascii_whitespace(condition);
  const StaticSupportsDecision decision =
      evaluate_static_supports_condition_with_assumption(normalized, assumption);
  // Moving the string here leaves `decision.reason` valid, because that view refers to the
  // constant reason table and not to the normalised text.
  return {.condition = std::move(normalized),
          .assumption = assumption,
          .verdict = decision.verdict,
          .reason = std::string(decision.reason),
          .provenance_preserved = decision.verdict != Verdict::Unknown};
}

StaticSupportsDecision
evaluate_static_supports_condition_with_assumption(std::string_view normalized_condition,
                                                   const StaticSupportsAssumptionV0& assumption) {
  return evaluate_at(normalized_condition, assumption, 0);
}

std::string normalize_ascii_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Copies each run between white space whole, one space before all but the
  // first; nearly every byte is ASCII and is judged without decoding.
  std::size_t run_start = 0;
  const auto append_run = [&](std::size_t run_end) {
    // Neighbouring white-space characters leave an empty run between them; skipping it is what
    // collapses them to one space and drops leading ones. "  (a:\n b) " becomes "(a: b)".
    if (run_start == run_end) return;
    if (!out.empty()) out += ' ';
    out.append(text.substr(run_start, run_end - run_start));
  };
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const zavel_syntax::utf8::CodePoint code_point =
        byte < 0x80 ? zavel_syntax::utf8::CodePoint{byte, 1} : zavel_syntax::utf8::decode(text, at);
    if (zavel_syntax::utf8::is_white_space(code_point.value)) {
      append_run(at);
      // The next run starts after the whole encoded character, so no trailing bytes of a
      // multi-byte space are copied.
      run_start = at + code_point.length;
    }
    at += code_point.length;
  }
  // Copies the run that reaches the end of the text, which no white space has closed; after
  // trailing white space it is empty and adds nothing.
  append_run(text.size());
  return out;
}

bool supports_keyword_at(std::string_view text, std::size_t at, std::string_view keyword) {
  // The first test must come before the subtraction, which would wrap for a position past the end.
  if (at > text.size() || text.size() - at < keyword.size()) return false;
  const std::size_t end = at + keyword.size();
  // Parentheses are no word bytes, so "and" is found in "(a)and(b)" but not in "brand" or "-and-".
  return CssKeywordText(text.substr(at, keyword.size())).equals(keyword) &&
         (at == 0 || !is_word_byte(text[at - 1])) &&
         (end == text.size() || !is_word_byte(text[end]));
}

std::optional<std::vector<std::string_view>>
parse_static_supports_logical_parts(std::string_view text, std::string_view keyword) {
  std::vector<std::string_view> parts;
  std::size_t depth = 0;
  std::size_t part_start = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '(') {
      ++depth;
    } else if (text[at] == ')') {
      if (depth > 0) --depth;
    } else if (depth == 0 && zavel_syntax::keyword::fold_ascii(text[at]) == keyword.front() &&
               (at == 0 || !is_word_byte(text[at - 1])) && supports_keyword_at(text, at, keyword)) {
      // In "(a) or (b)" the keyword is found at 4, so the first part is "(a)" and the next one
      // starts at 6.
      parts.push_back(trim(text.substr(part_start, at - part_start)));
      part_start = at + keyword.size();
      // One less than the next part's start, because the loop's own increment follows.
      at = part_start - 1;
    }
  }
  if (parts.empty()) return std::nullopt;
  parts.push_back(trim(text.substr(part_start)));
  for (const std::string_view part : parts) {
    // A missing operand, as in "or (a)" or "(a) or or (b)", rejects the whole split, and the
    // evaluator then goes on to its next test.
    if (part.empty()) return std::nullopt;
  }
  return parts;
}

std::optional<std::string_view> parse_supports_function_argument(std::string_view text,
                                                                 std::string_view function_name) {
  const auto after_name = CssKeywordText(text).strip_prefix(function_name);
  // Rejects a longer name: after "selector" is stripped from "selectors(a)", the "s" that follows
  // is a word byte.
  if (!after_name || (!after_name->empty() && is_word_byte(after_name->front()))) {
    return std::nullopt;
  }
  std::string_view call = *after_name;
  while (!call.empty() && is_ascii_white_space(call.front())) call.remove_prefix(1);
  if (call.size() < 2 || call.front() != '(' || call.back() != ')') return std::nullopt;
  const std::string_view inside = call.substr(1, call.size() - 2);
  // Depth 1 is inside the call's own parentheses; a ")" there would end the
  // call before the last byte.
  std::size_t depth = 1;
  for (const char byte : inside) {
    if (byte == '(') {
      ++depth;
    } else if (byte == ')') {
      // "selector(a) and selector(b)" starts and ends like one call, but its first ")" arrives at
      // depth 1, so it is not read as a call.
      if (depth == 1) return std::nullopt;
      --depth;
    }
  }
  const std::string_view argument = trim(inside);
  // A depth other than 1 means a nested "(" was left open inside the call.
  if (depth != 1 || argument.empty() || holds_block_punctuation(argument)) {
    return std::nullopt;
  }
  return argument;
}

std::optional<SimpleSupportsDeclaration> parse_simple_supports_declaration(std::string_view text) {
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') return std::nullopt;
  const std::string_view inner = trim(text.substr(1, text.size() - 2));
  // Later colons stay in the value, so "(a: b:c)" gives property "a" and value "b:c".
  const std::size_t colon = inner.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view property = trim(inner.substr(0, colon));
  const std::string_view value = trim(inner.substr(colon + 1));
  if (property.empty() || value.empty()) return std::nullopt;
  for (const char byte : property) {
    // This also keeps groups from passing as declarations: "((a: b) or (c: d))" would have the
    // property "(a", and its "(" is refused.
    if (!is_word_byte(byte) && byte != '_') return std::nullopt;
  }
  // "(a: b) or (c: d)" would give the value "b) or (c: d", whose first ")" has no opener, so the
  // balance test refuses it.
  if (holds_block_punctuation(value) ||
      !supports_declaration_value_has_balanced_parentheses(value)) {
    return std::nullopt;
  }
  return SimpleSupportsDeclaration{.property = property, .value = value};
}

bool supports_declaration_value_has_balanced_parentheses(std::string_view value) {
  std::size_t depth = 0;
  for (const char byte : value) {
    if (byte == '(') {
      ++depth;
    } else if (byte == ')') {
      // Order matters as well as number: ")(" fails here although its counts are equal.
      if (depth == 0) return false;
      --depth;
    }
  }
  return depth == 0;
}

StaticSupportsEvalVerdictV0
evaluate_modern_simple_supports_declaration(const SimpleSupportsDeclaration& declaration) {
  // The prefix is looked for only at the start of each side, as in "-ms-flex: 1" or "display:
  // -ms-grid".
  return starts_with_legacy_prefix(declaration.property) ||
                 starts_with_legacy_prefix(declaration.value)
             ? Verdict::AlwaysFalse
             : Verdict::AlwaysTrue;
}

SupportsFeature
target_supports_feature_for_simple_declaration(const SimpleSupportsDeclaration& declaration) {
  const CssKeywordText property(declaration.property);
  // Matches names such as "margin-inline-start" and "padding-block"; the value is then not
  // examined.
  if (property.contains("-inline") || property.contains("-block")) {
    return SupportsFeature::LogicalProperties;
  }
  // Normalising again lets callers pass values with tabs or line breaks, since the "from " test
  // below expects a plain space.
  const std::string value = ascii_lower_case(normalize_ascii_whitespace(declaration.value));
  const std::string_view view = value;
  for (const std::string_view function : RELATIVE_COLOR_FUNCTIONS) {
    const std::size_t at = view.find(function);
    if (at == std::string_view::npos) continue;
    std::string_view after = view.substr(at + function.size());
    while (after.starts_with(' ')) after.remove_prefix(1);
    // The trailing space makes "from" a whole word: "rgb(from red r g b)" matches, while a longer
    // word starting with "from" does not.
    if (after.starts_with("from ")) {
      return SupportsFeature::RelativeColor;
    }
  }
  if (view.find("light-dark(") != std::string_view::npos) return SupportsFeature::LightDark;
  if (view.find("color-mix(") != std::string_view::npos) return SupportsFeature::ColorMix;
  if (view.find("oklch(") != std::string_view::npos ||
      view.find("oklab(") != std::string_view::npos) {
    return SupportsFeature::OklchOklab;
  }
  // The "(" is part of the search text, so "color-mix(" does not match it.
  if (view.find("color(") != std::string_view::npos) return SupportsFeature::ColorFunction;
  return SupportsFeature::None;
}

StaticSupportsEvalVerdictV0
target_conditioned_static_supports_leaf(StaticSupportsEvalVerdictV0 modern, SupportsFeature feature,
                                        const StaticSupportsAssumptionV0& assumption) {
  if (modern == Verdict::AlwaysFalse) return Verdict::AlwaysFalse;
  const auto* capability = std::get_if<SupportsTargetCapabilityV0>(&assumption);
  // No capability set means modern browsers are assumed, and their verdict stands without looking
  // at the feature.
  if (!capability) return modern;
  // Must come before the lookup: `None` is 6, which would index the nesting flag, the seventh
  // entry of the list.
  if (feature == SupportsFeature::None) return Verdict::Unknown;
  const auto flag = SUPPORTS_TARGET_CAPABILITY_FIELDS[static_cast<std::size_t>(feature)].second;
  // A clear flag gives Unknown and not AlwaysFalse; otherwise a surrounding "not" would turn
  // missing knowledge into AlwaysTrue.
  return capability->*flag ? Verdict::AlwaysTrue : Verdict::Unknown;
}

std::string_view static_supports_verdict_name(StaticSupportsEvalVerdictV0 verdict) {
  return base::enum_text(verdict);
}

}  // namespace zavel_cascade::supports
