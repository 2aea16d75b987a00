/*
 * Shortens `animation` and `transition` values and merges runs of their longhands into one
 * shorthand. An existing value is split into layers at its commas, and each layer goes through a
 * single-layer compressor that the merge path uses as well. The merge path first checks names,
 * order, importance and adjacency, then reads one value per longhand, joins them in table order
 * and compresses the joined text. The compressors read components by position, so the longhand
 * tables and the compressors must keep the same order.
 */
#include "zavel-transform-passes/src/domains/shorthand_motion.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-transform-passes/src/domains/shorthand_logical.hpp"
#include "zavel-transform-passes/src/helpers/ascii.hpp"
#include "zavel-transform-passes/src/helpers/collections.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace zavel_transform_passes::domains::shorthand_motion {
namespace {

using helpers::collections::join_with_spaces;
using helpers::declarations::declaration_ranges_are_adjacent;
using zavel_syntax::keyword::CssKeywordText;
using zavel_value_lattice::functions::split_top_level_value_arguments;
using zavel_value_lattice::functions::split_top_level_whitespace_value_components;

// The name comes first, then the other seven in the order `animation_tail_is_default` tests them;
// changing one order without the other would compare values with the wrong defaults.
constexpr std::array<std::string_view, 8> ANIMATION_LONGHANDS{
    "animation-name",      "animation-duration",        "animation-timing-function",
    "animation-delay",     "animation-iteration-count", "animation-direction",
    "animation-fill-mode", "animation-play-state"};

// `compress_single_transition_value` reads the joined values by these positions: property 0,
// duration 1, timing function 2, delay 3.
constexpr std::array<std::string_view, 4> TRANSITION_LONGHANDS{
    "transition-property", "transition-duration", "transition-timing-function", "transition-delay"};

// Keywords of the other animation longhands. A merged `animation` reads
// these before a name, so a keyframes name spelled like one of them would
// move into another longhand.
constexpr std::array<std::string_view, 17> ANIMATION_KEYWORDS_BEFORE_NAME{
    "ease",     "ease-in",   "ease-out", "ease-in-out", "linear",    "step-start",
    "step-end", "infinite",  "normal",   "reverse",     "alternate", "alternate-reverse",
    "forwards", "backwards", "both",     "running",     "paused"};

// Compares the parsed number, not the text, so "0s", "0ms" and "0.0s" are all zero. A bare "0" has
// no unit and is not a time here.
bool is_zero_time(std::string_view component) {
  const std::optional<CssTimeParts> time = css_time_value_parts(component);
  if (!time) return false;
  const std::optional<double> number = zavel_value_lattice::number::parse_decimal(time->number);
  return number && *number == 0;
}

bool keyword_is(std::string_view text, std::string_view keyword) {
  return CssKeywordText(text).equals(keyword);
}

// The single values of a window of `longhands` in canonical order
// (`window_length` of them) that is adjacent and uniform in importance, in
// window order; none when a declaration has no single value.
std::optional<std::vector<std::string>>
motion_longhand_values(const LexTokenList& tokens, std::span<const SimpleDeclarationSlice> window,
                       std::size_t window_length, std::span<const std::string_view> longhands) {
  // `window_length` has to match the table, 8 for animation and 4 for transition; any other length
  // is turned away before names or tokens are looked at.
  if (window_length != longhands.size() ||
      !shorthand_logical::window_names_are(window, longhands) ||
      !shorthand_logical::importance_is_uniform(window) ||
      !declaration_ranges_are_adjacent(tokens, window)) {
    return std::nullopt;
  }
  std::vector<std::string> values;
  values.reserve(window.size());
  for (const SimpleDeclarationSlice& declaration : window) {
    std::optional<std::string> value = single_motion_longhand_value_without_important(declaration);
    // One longhand without a single value ends the whole merge, because leaving it out would shift
    // the later values to wrong positions.
    if (!value) return std::nullopt;
    values.push_back(std::move(*value));
  }
  return values;
}

using LayerCompressor = std::optional<std::string> (*)(std::string_view);

std::optional<std::string> compress_layers(std::string_view value, LayerCompressor compress) {
  const std::optional<std::vector<std::string>> layers = split_top_level_value_arguments(value);
  if (!layers) return std::nullopt;
  std::string joined;
  bool changed = false;
  for (const std::string& layer : *layers) {
    const std::optional<std::string> shortened = compress(layer);
    // One layer the compressor cannot read leaves the whole list as written. For animations that
    // includes a layer already in short form: "fade 2s" has two components, not eight.
    if (!shortened) return std::nullopt;
    // The layer is compared after its whitespace is normalized, so that extra spacing alone does
    // not count as a shortening.
    changed = changed || *shortened != helpers::ascii::normalize_ascii_whitespace(layer);
    if (!joined.empty()) joined += ',';
    joined += *shortened;
  }
  if (!changed) return std::nullopt;
  return joined;
}

}  // namespace

std::optional<CssTimeParts> css_time_value_parts(std::string_view component) {
  const std::optional<std::size_t> end = zavel_value_lattice::number::numeric_prefix_end(component);
  // A number that runs to the end of the text has no unit, and a unit is required. "150ms" splits
  // into number "150" and unit "ms".
  if (!end || *end >= component.size()) return std::nullopt;
  const std::string_view unit = component.substr(*end);
  if (!keyword_is(unit, "s") && !keyword_is(unit, "ms")) return std::nullopt;
  return CssTimeParts{.number = component.substr(0, *end), .unit = unit};
}

// Takes the seven components left once the name is removed: duration, timing function, delay,
// iteration count, direction, fill mode and play state. The count is compared as text, so "1.0" is
// not recognized as the default.
bool animation_tail_is_default(std::span<const std::string> components) {
  return components.size() == 7 && is_zero_time(components[0]) &&
         keyword_is(components[1], "ease") && is_zero_time(components[2]) && components[3] == "1" &&
         keyword_is(components[4], "normal") && keyword_is(components[5], "none") &&
         keyword_is(components[6], "running");
}

std::optional<std::string> compress_single_animation_value(std::string_view layer) {
  const std::optional<std::vector<std::string>> components =
      split_top_level_whitespace_value_components(layer);
  if (!components || components->size() != 8) return std::nullopt;
  const std::span<const std::string> all(*components);
  // The name is looked for only at the two ends. Both "fade 0s ease 0s 1 normal none running" and
  // the same list with "fade" last become "fade"; a single component that is not the default keeps
  // the layer from being shortened.
  if (animation_tail_is_default(all.subspan(1))) return all[0];
  if (animation_tail_is_default(all.first(7))) return all[7];
  return std::nullopt;
}

std::optional<std::string> compress_single_transition_value(std::string_view layer) {
  const std::optional<std::vector<std::string>> components =
      split_top_level_whitespace_value_components(layer);
  if (!components || components->size() != 4) return std::nullopt;
  const std::string& property = (*components)[0];
  const std::string& duration = (*components)[1];
  const std::string& timing = (*components)[2];
  const std::string& delay = (*components)[3];
  // Also guards the order, since a layer with its property or timing function in a time's place
  // fails here. Times written as calc() are not read either.
  if (!css_time_value_parts(duration) || !css_time_value_parts(delay)) return std::nullopt;
  const bool zero_delay = is_zero_time(delay);
  // The property is kept even when it is the initial "all", so the result is never empty: "all 0s
  // ease 0s" becomes "all".
  std::vector<std::string> parts{keyword_is(property, "all") ? std::string("all") : property};
  // CSS reads the first time as the duration and the second as the delay, so a zero duration must
  // stay in front of a nonzero delay. "opacity 0s ease 1s" becomes "opacity 0s 1s"; without the
  // "0s", the delay would turn into a duration.
  if (!is_zero_time(duration) || !zero_delay) parts.push_back(duration);
  if (!keyword_is(timing, "ease")) parts.push_back(timing);
  if (!zero_delay) parts.push_back(delay);
  return join_with_spaces(parts);
}

std::optional<std::string> compress_animation_value(std::string_view value) {
  return compress_layers(value, compress_single_animation_value);
}

std::optional<std::string> compress_transition_value(std::string_view value) {
  return compress_layers(value, compress_single_transition_value);
}

std::optional<std::string>
single_motion_longhand_value_without_important(const SimpleDeclarationSlice& declaration) {
  std::optional<std::string> value = shorthand_logical::single_component_value_without_important(
      declaration.value, declaration.important);
  if (!value) return std::nullopt;
  // "a,b" is one component but two layers: in a shorthand the comma would
  // split every other longhand's value between them.
  const std::optional<std::vector<std::string>> layers = split_top_level_value_arguments(*value);
  if (!layers || layers->size() != 1) return std::nullopt;
  return value;
}

std::optional<SourceReplacement> animation_shorthand_replacement_for_declarations(
    const LexTokenList& tokens, const shorthand_resets::ShorthandBlock& block,
    std::span<const SimpleDeclarationSlice> window, std::size_t window_length) {
  const std::optional<std::vector<std::string>> values =
      motion_longhand_values(tokens, window, window_length, ANIMATION_LONGHANDS);
  // A shorthand also resets longhands it does not list, so matching values are not enough: the
  // block must confirm for this window that those resets are covered.
  if (!values || !block.resets_are_redeclared_later("animation", window)) return std::nullopt;
  const std::string& name = values->front();
  // Only the name needs this test, as the other values are meant to be read as keywords. An
  // animation named "reverse" would be taken for a direction, so its window stays as written.
  if (std::any_of(ANIMATION_KEYWORDS_BEFORE_NAME.begin(), ANIMATION_KEYWORDS_BEFORE_NAME.end(),
                  [&](std::string_view keyword) { return keyword_is(name, keyword); })) {
    return std::nullopt;
  }
  const std::string joined = join_with_spaces(*values);
  const std::optional<std::string> shortened = compress_single_animation_value(joined);
  // When the defaults cannot be dropped, the full eight-value text is still a valid shorthand and
  // is merged as it is: "fade 2s ease 0s 1 normal none running" stays complete.
  return shorthand_logical::merged_declaration(window, "animation", shortened ? *shortened : joined,
                                               window.front().important);
}

std::optional<SourceReplacement> transition_shorthand_replacement_for_declarations(
    const LexTokenList& tokens, const shorthand_resets::ShorthandBlock& block,
    std::span<const SimpleDeclarationSlice> window, std::size_t window_length) {
  const std::optional<std::vector<std::string>> values =
      motion_longhand_values(tokens, window, window_length, TRANSITION_LONGHANDS);
  if (!values || !block.resets_are_redeclared_later("transition", window)) return std::nullopt;
  const std::optional<std::string> value =
      compress_single_transition_value(join_with_spaces(*values));
  // Unlike the animation merge, this one has no fallback to the joined text: a duration or delay
  // that is not a plain time, such as "calc(1s)", keeps the longhands separate.
  if (!value) return std::nullopt;
  return shorthand_logical::merged_declaration(window, "transition", *value,
                                               window.front().important);
}

}  // namespace zavel_transform_passes::domains::shorthand_motion
