/*
 * Folds calls that derive one colour from another into finished colour text. The one-argument
 * handlers at the end supply a literal function name, and where needed a sign, to shared
 * operations that bind the arguments, read the colour and amounts, compute, and print. Work on
 * hue, saturation or lightness goes through an HSL copy and render_hsl, which gives up on a
 * translucent result, while alpha moves and inversion stay in sRGB. A failed step comes back as an
 * empty optional, so a partly edited colour is never printed.
 */
#include "zavel-scss-eval/src/value_eval/color_adjust.hpp"

#include "zavel-scss-eval/src/value_eval.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/lib.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace zavel_scss_eval::value_eval::color_adjust {
namespace {

using color::StaticScssHslColorValue;
using color::StaticScssSrgbColorValue;
using zavel_value_lattice::trim_white_space;
using zavel_value_lattice::number::parse_decimal;

using BoundArguments = std::vector<std::optional<std::string>>;

// The arguments of a whole call of `name` bound to `parameters`.
template <std::size_t N>
std::optional<BoundArguments> bind_call(std::string_view call, std::string_view name,
                                        const std::array<std::string_view, N>& parameters,
                                        std::size_t positional_count) {
  // Two steps can fail here: splitting the call, and binding its arguments. On success the slots
  // follow the order of `parameters`, and an argument that was not given is an empty slot, so
  // callers must test a slot before they dereference it.
  const auto arguments =
      zavel_value_lattice::functions::parse_whole_function_value_arguments(call, name);
  if (!arguments) return std::nullopt;
  return color::bind_static_scss_color_arguments(*arguments, parameters, positional_count);
}

// Reducing comes before parsing, so the colour parser sees the reduced text and not the argument
// as it was written. Amounts do not pass through here.
std::optional<StaticScssSrgbColorValue> read_color(std::string_view text) {
  return color::parse_static_scss_srgb_color_argument(reduce_static_scss_value(std::string(text)));
}

// Saturation, lightness and alpha are fractions in this code, so 1 stands for 100%. The red, green
// and blue channels run to 255 and must not be passed here.
double clamp_unit(double value) { return std::clamp(value, 0.0, 1.0); }

double wrap_degrees(double degrees) {
  // fmod keeps the sign of its dividend, so a negative angle needs one more turn: 750 gives 30,
  // while -30 stays -30 and then becomes 330.
  const double wrapped = std::fmod(degrees, 360);
  return wrapped < 0 ? wrapped + 360 : wrapped;
}

// The printer takes alpha separately from the colour; passing the colour's own alpha keeps the two
// in agreement.
std::string render(StaticScssSrgbColorValue color) {
  return color::render_static_scss_sass_color_constructor(color, color.alpha);
}

// A colour computed through hsl() or weighed by mix() has channels that are
// no exact bytes. Translucent, sass writes them as percentages of its own
// arithmetic, which no fold matches digit for digit: it is left to sass.
std::optional<std::string> render_opaque(StaticScssSrgbColorValue color) {
  // Alpha is compared with a tolerance because it may come out of arithmetic, where a value meant
  // to be 1 can miss it by a rounding step.
  if (std::abs(color.alpha - 1) > color::COLOR_EPSILON) return std::nullopt;
  return render(color);
}

// The exit shared by the operations that edit HSL. The opacity test sees the alpha after the edit,
// so a translucent input can still be folded if the edit makes it opaque.
std::optional<std::string> render_hsl(const StaticScssHslColorValue& hsl) {
  return render_opaque(hsl.to_srgb());
}

// A percent amount that may only move one way: 0% to 100%.
std::optional<double> parse_unsigned_percent_adjustment(std::string_view text) {
  // This adds just the sign check to the shared reader. The amount is a fraction, not a
  // percentage: 20% arrives as 0.2, ready to be added to an HSL channel.
  const auto amount = parse_static_scss_percent_adjustment(text);
  if (!amount || *amount < 0) return std::nullopt;
  return amount;
}

// A weight of mix(): a percentage from 0% to 100%, "%" required.
std::optional<double> parse_mix_weight(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (!trimmed.ends_with('%')) return std::nullopt;
  // Unlike the other percent readers used here, this one keeps the percent scale, so 25% gives 25
  // and the mixing code divides by 100 itself.
  const auto weight = parse_decimal(trim_white_space(trimmed.substr(0, trimmed.size() - 1)));
  if (!weight || *weight < 0 || *weight > 100) return std::nullopt;
  return weight;
}

// A channel scaled a fraction `x` of the way to its bound: up towards 1 when
// positive, down towards 0 when negative.
double scale_towards_bound(double value, double x) {
  // The factor is the room left in the chosen direction. From 0.4, x = 0.5 gives 0.4 + 0.5 * 0.6 =
  // 0.7, and x = -0.5 gives 0.4 - 0.5 * 0.4 = 0.2. With x from -1 to 1 the bound is reached but
  // not passed; the clamp absorbs rounding.
  return clamp_unit(value + x * (x < 0 ? value : 1 - value));
}

// Selects how edit_channels combines an amount with the old channel: Adjust adds it, Change
// replaces the channel, Scale moves it by a share of the remaining room. The choice also decides
// which reader the alpha text goes to.
enum class ChannelEdit : uint8_t { Adjust, Change, Scale };

// adjust, change and scale: the named channels applied to the colour's HSL
// in the order hue, saturation, lightness, alpha; the first that its reader
// refuses refuses the call.
std::optional<std::string> edit_channels(std::string_view call, std::string_view name,
                                         ChannelEdit edit) {
  const auto arguments =
      zavel_value_lattice::functions::parse_whole_function_value_arguments(call, name);
  if (!arguments) return std::nullopt;
  const auto bound = parse_static_scss_color_named_channel_arguments(*arguments);
  // A call that names no channel is left as written, even though it would not alter the colour.
  if (!bound || (!bound->hue && !bound->saturation && !bound->lightness && !bound->alpha)) {
    return std::nullopt;
  }
  // Hue is an angle without a bound to scale towards, so this combination is turned away before
  // the colour is read.
  if (edit == ChannelEdit::Scale && bound->hue) return std::nullopt;
  const auto color = read_color(bound->color);
  if (!color) return std::nullopt;
  // The edits work on this copy, and alpha travels with it. Returning early part way through
  // therefore discards the earlier edits.
  StaticScssHslColorValue hsl = color::static_scss_srgb_to_hsl(*color);
  if (bound->hue) {
    const auto degrees = color::parse_static_scss_hue_degrees(*bound->hue);
    if (!degrees) return std::nullopt;
    // Both forms are wrapped, since a given angle may itself lie outside one turn. Adjusting hue
    // 350 by 20 gives 370 and then 10; changing it to -90 gives 270.
    hsl.hue = wrap_degrees(edit == ChannelEdit::Adjust ? hsl.hue + *degrees : *degrees);
  }
  // The pairs hold pointers so that writes land in `hsl` and the texts are not copied. Saturation
  // comes first, but neither channel's new value depends on the other.
  for (auto [text, channel] : {std::pair{&bound->saturation, &hsl.saturation},
                               std::pair{&bound->lightness, &hsl.lightness}}) {
    // One dereference reaches the optional, the second its text. A channel that was not named
    // keeps the value from the conversion.
    if (!*text) continue;
    const auto amount = parse_static_scss_percent_adjustment(**text);
    if (!amount) return std::nullopt;
    switch (edit) {
    case ChannelEdit::Adjust:
      *channel += *amount;
      break;
    // A negative percentage can get this far, because the reader is shared with Adjust; the range
    // test after the switch then refuses it.
    case ChannelEdit::Change:
      *channel = *amount;
      break;
    case ChannelEdit::Scale:
      *channel = scale_towards_bound(*channel, *amount);
      break;
    }
    // sass keeps a saturation or lightness beyond its range and prints the
    // colour in hsl() with it; clamping would print another colour.
    if (*channel < 0 || *channel > 1) return std::nullopt;
  }
  // Alpha has a separate reader for each edit, because Adjust takes a plain number and Scale a
  // percentage.
  if (bound->alpha) {
    switch (edit) {
    case ChannelEdit::Adjust: {
      const auto amount = parse_static_scss_alpha_adjustment(*bound->alpha);
      if (!amount) return std::nullopt;
      // Alpha is clamped where saturation and lightness refuse: 0.8 adjusted by 0.5 becomes 1, and
      // the call is still folded.
      hsl.alpha = clamp_unit(hsl.alpha + *amount);
      break;
    }
    case ChannelEdit::Change: {
      const auto alpha = color::parse_static_scss_alpha_channel(*bound->alpha);
      if (!alpha) return std::nullopt;
      hsl.alpha = *alpha;
      break;
    }
    case ChannelEdit::Scale: {
      const auto amount = parse_static_scss_alpha_scale_percent(*bound->alpha);
      if (!amount) return std::nullopt;
      hsl.alpha = scale_towards_bound(hsl.alpha, *amount);
      break;
    }
    }
  }
  // Lowering the alpha of an opaque colour ends in a refusal here: 1 adjusted by -0.5 is 0.5,
  // which render_opaque does not print.
  return render_hsl(hsl);
}

// The $color and $amount of a whole call of `name`.
std::optional<StaticScssColorAmountArguments> bind_amount_call(std::string_view call,
                                                               std::string_view name) {
  const auto arguments =
      zavel_value_lattice::functions::parse_whole_function_value_arguments(call, name);
  if (!arguments) return std::nullopt;
  // Both texts are present once this succeeds, so callers test just the outer optional.
  return parse_static_scss_color_alpha_amount_arguments(*arguments);
}

// lighten, darken, saturate and desaturate: one HSL channel moved by a 0% to
// 100% amount in the direction of `sign`, clamped.
std::optional<std::string> move_hsl_channel(std::string_view call, std::string_view name, int sign,
                                            double StaticScssHslColorValue::*channel) {
  // The member pointer selects the channel, which lets lightness and saturation share this body.
  // The caller's sign carries the direction, since the amount itself may not be negative.
  const auto bound = bind_amount_call(call, name);
  if (!bound) return std::nullopt;
  const auto color = read_color(bound->color);
  const auto amount = parse_unsigned_percent_adjustment(bound->amount);
  if (!color || !amount) return std::nullopt;
  StaticScssHslColorValue hsl = color::static_scss_srgb_to_hsl(*color);
  // Overshoot is cut off here, where edit_channels would refuse it: lightness 0.9 raised by 20% is
  // 1.1 and becomes 1; lowered by 100% it becomes 0.
  hsl.*channel = clamp_unit(hsl.*channel + sign * *amount);
  return render_hsl(hsl);
}

// The order fixes both the positional order and the slot indexes read after binding, so moving a
// name means changing those indexes too.
constexpr std::array<std::string_view, 2> AMOUNT_PARAMETERS = {"color", "amount"};
constexpr std::array<std::string_view, 5> CHANNEL_PARAMETERS = {"color", "hue", "saturation",
                                                                "lightness", "alpha"};

}  // namespace

std::optional<StaticScssColorChannelArguments>
parse_static_scss_color_named_channel_arguments(const std::vector<std::string>& arguments) {
  // The 1 lets just the colour be positional. A second unnamed argument refuses the call instead
  // of being taken as the hue.
  auto bound = color::bind_static_scss_color_arguments(arguments, CHANNEL_PARAMETERS, 1);
  if (!bound || !(*bound)[0]) return std::nullopt;
  // Moving the texts out is fine because `bound` is a local that is not read again. Channels that
  // were not given stay empty optionals, which edit_channels tells apart from a given value.
  return StaticScssColorChannelArguments{.color = std::move(*(*bound)[0]),
                                         .hue = std::move((*bound)[1]),
                                         .saturation = std::move((*bound)[2]),
                                         .lightness = std::move((*bound)[3]),
                                         .alpha = std::move((*bound)[4])};
}

std::optional<StaticScssColorAmountArguments>
parse_static_scss_color_alpha_amount_arguments(const std::vector<std::string>& arguments) {
  auto bound = color::bind_static_scss_color_arguments(arguments, AMOUNT_PARAMETERS, 2);
  // Neither argument has a default, so a missing amount refuses the call instead of counting as
  // zero.
  if (!bound || !(*bound)[0] || !(*bound)[1]) return std::nullopt;
  return StaticScssColorAmountArguments{.color = std::move(*(*bound)[0]),
                                        .amount = std::move(*(*bound)[1])};
}

std::optional<StaticScssSrgbColorValue>
parse_static_scss_single_color_function_argument(std::string_view call, std::string_view name) {
  constexpr std::array<std::string_view, 1> PARAMETERS = {"color"};
  const auto bound = bind_call(call, name, PARAMETERS, 1);
  if (!bound || !(*bound)[0]) return std::nullopt;
  return read_color(*(*bound)[0]);
}

std::optional<double> parse_static_scss_alpha_adjustment(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.find('%') != std::string_view::npos) return std::nullopt;
  const auto amount = parse_decimal(trimmed);
  // The sign is kept, since Adjust may lower alpha. Callers that fix the direction themselves,
  // such as the fade functions, must also reject negatives.
  if (!amount || std::abs(*amount) > 1) return std::nullopt;
  return amount;
}

std::optional<double> parse_static_scss_alpha_scale_percent(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (!trimmed.ends_with('%')) return std::nullopt;
  const std::string_view number = trimmed.substr(0, trimmed.size() - 1);
  // One percent sign has been removed, so another one left over, as in "50%%", refuses the text.
  if (number.find('%') != std::string_view::npos) return std::nullopt;
  const auto percent = parse_decimal(number);
  if (!percent || std::abs(*percent / 100) > 1) return std::nullopt;
  // The result is the signed fraction that scale_towards_bound expects: -25% becomes -0.25.
  return *percent / 100;
}

std::optional<std::string>
parse_static_scss_lightness_delta_value(std::string_view call, std::string_view name, int sign) {
  return move_hsl_channel(call, name, sign, &StaticScssHslColorValue::lightness);
}

std::optional<std::string>
parse_static_scss_saturation_delta_value(std::string_view call, std::string_view name, int sign) {
  return move_hsl_channel(call, name, sign, &StaticScssHslColorValue::saturation);
}

std::optional<std::string>
parse_static_scss_color_alpha_delta_value(std::string_view call, std::string_view name, int sign) {
  const auto bound = bind_amount_call(call, name);
  if (!bound) return std::nullopt;
  auto color = read_color(bound->color);
  const auto amount = parse_static_scss_alpha_adjustment(bound->amount);
  // The shared reader accepts -1 to 1, so the negative half is cut off here; otherwise a negative
  // amount would reverse the direction given by `sign`.
  if (!color || !amount || *amount < 0) return std::nullopt;
  color->alpha = clamp_unit(color->alpha + sign * *amount);
  // Plain render is enough because red, green and blue were not recomputed, so a translucent
  // result can be printed. Alpha 0.8 with sign -1 and amount 0.5 gives 0.3.
  return render(*color);
}

std::optional<std::string> parse_static_scss_adjust_hue_value(std::string_view call) {
  constexpr std::array<std::string_view, 2> PARAMETERS = {"color", "degrees"};
  const auto bound = bind_call(call, "adjust-hue", PARAMETERS, 2);
  // Both arguments are required, unlike the weight of the inversion, which may be left out.
  if (!bound || !(*bound)[0] || !(*bound)[1]) return std::nullopt;
  const auto color = read_color(*(*bound)[0]);
  const auto degrees = color::parse_static_scss_hue_degrees(*(*bound)[1]);
  if (!color || !degrees) return std::nullopt;
  StaticScssHslColorValue hsl = color::static_scss_srgb_to_hsl(*color);
  // The angle may be negative: hue 10 turned by -30 is -20, which wraps to 340.
  hsl.hue = wrap_degrees(hsl.hue + *degrees);
  return render_hsl(hsl);
}

std::optional<std::string> parse_static_scss_complement_value_with_name(std::string_view call,
                                                                        std::string_view name) {
  const auto color = parse_static_scss_single_color_function_argument(call, name);
  if (!color) return std::nullopt;
  // The turn is made in HSL, so saturation, lightness and alpha carry over unchanged.
  StaticScssHslColorValue hsl = color::static_scss_srgb_to_hsl(*color);
  // Without chroma the decomposition gives saturation 0, and only then.
  hsl.hue = wrap_degrees(hsl.saturation == 0 ? 180 : hsl.hue + 180);
  return render_hsl(hsl);
}

std::optional<std::string> parse_static_scss_grayscale_value_with_name(std::string_view call,
                                                                       std::string_view name) {
  const auto color = parse_static_scss_single_color_function_argument(call, name);
  if (!color) return std::nullopt;
  StaticScssHslColorValue hsl = color::static_scss_srgb_to_hsl(*color);
  // Lightness is kept, so the grey is the one with the same HSL lightness. The hue may stay as it
  // is, since it has no effect at zero saturation.
  hsl.saturation = 0;
  return render_hsl(hsl);
}

std::optional<std::string> parse_static_scss_invert_value_with_name(std::string_view call,
                                                                    std::string_view name) {
  constexpr std::array<std::string_view, 2> PARAMETERS = {"color", "weight"};
  const auto bound = bind_call(call, name, PARAMETERS, 2);
  if (!bound || !(*bound)[0]) return std::nullopt;
  auto color = read_color(*(*bound)[0]);
  // A missing weight means full inversion, while a weight that is given but cannot be read leaves
  // an empty optional and refuses the call.
  const auto weight = (*bound)[1] ? parse_unsigned_percent_adjustment(*(*bound)[1]) : 1.0;
  if (!color || !weight) return std::nullopt;
  // Each channel is blended in place between its inverse and itself, and alpha is not touched. Red
  // 200 at weight 0.25 gives 55 * 0.25 + 200 * 0.75 = 163.75; at weight 1 it gives 55.
  for (double* channel : {&color->red, &color->green, &color->blue}) {
    *channel = (255 - *channel) * *weight + *channel * (1 - *weight);
  }
  return render(*color);
}

std::optional<std::string> parse_static_scss_color_mix_value_with_name(std::string_view call,
                                                                       std::string_view name) {
  constexpr std::array<std::string_view, 3> PARAMETERS = {"color1", "color2", "weight"};
  const auto bound = bind_call(call, name, PARAMETERS, 3);
  if (!bound || !(*bound)[0] || !(*bound)[1]) return std::nullopt;
  const auto first = read_color(*(*bound)[0]);
  if (!first) return std::nullopt;
  const auto second = read_color(*(*bound)[1]);
  // The default is 50 and not 0.5, because parse_mix_weight returns percentages.
  const auto weight = (*bound)[2] ? parse_mix_weight(*(*bound)[2]) : 50.0;
  if (!second || !weight) return std::nullopt;
  // The weight moves towards the more opaque colour, as sass weighs it.
  const double p = *weight / 100;
  // The weight is moved to the range -1 to 1, where 0 is an even mix, so that it can be combined
  // with the alpha difference, which has the same range.
  const double w = 2 * p - 1;
  const double a = first->alpha - second->alpha;
  const double denominator = a * w + 1;
  // The denominator vanishes when one colour is opaque, the other fully transparent, and the whole
  // weight lies on the transparent one; the plain weight then avoids dividing by zero. Otherwise,
  // alphas 1 and 0.5 at 50% give w = 0, a = 0.5 and t = 0.5, so w1 is 0.75 and w2 is 0.25.
  const double t = std::abs(denominator) <= color::COLOR_EPSILON ? w : (w + a) / denominator;
  const double w1 = (t + 1) * 0.5;
  const double w2 = 1 - w1;
  // A weight that is not finite would spread to the channels, so the call is refused before
  // anything is blended.
  if (!std::isfinite(p) || !std::isfinite(1 - p) || !std::isfinite(w1) || !std::isfinite(w2)) {
    return std::nullopt;
  }
  // Alpha is blended with the plain p, not with w1. Alphas 1 and 0.5 at 50% thus give 0.75, and
  // the mix is refused as translucent; two opaque colours have a = 0, so w1 equals p.
  return render_opaque({.red = first->red * w1 + second->red * w2,
                        .green = first->green * w1 + second->green * w2,
                        .blue = first->blue * w1 + second->blue * w2,
                        .alpha = first->alpha * p + second->alpha * (1 - p)});
}

std::optional<std::string> parse_static_scss_color_adjust_value(std::string_view call,
                                                                std::string_view name) {
  return edit_channels(call, name, ChannelEdit::Adjust);
}

std::optional<std::string> parse_static_scss_color_change_value(std::string_view call,
                                                                std::string_view name) {
  return edit_channels(call, name, ChannelEdit::Change);
}

std::optional<std::string> parse_static_scss_color_scale_value(std::string_view call,
                                                               std::string_view name) {
  return edit_channels(call, name, ChannelEdit::Scale);
}

std::optional<std::string> parse_static_scss_global_mix_value(std::string_view call) {
  return parse_static_scss_color_mix_value_with_name(call, "mix");
}

std::optional<std::string> parse_static_scss_color_mix_value(std::string_view call) {
  // The same operation as the global name; the name is passed along because the text of the call
  // has to match it.
  return parse_static_scss_color_mix_value_with_name(call, "color.mix");
}

std::optional<std::string> parse_static_scss_transparentize_value(std::string_view call) {
  // The amount is always written as a positive number, so the -1 here is what makes the colour
  // more transparent.
  return parse_static_scss_color_alpha_delta_value(call, "transparentize", -1);
}

std::optional<std::string> parse_static_scss_fade_out_value(std::string_view call) {
  // This must behave exactly as transparentize does, so the two differ in nothing but the name.
  return parse_static_scss_color_alpha_delta_value(call, "fade-out", -1);
}

std::optional<std::string> parse_static_scss_opacify_value(std::string_view call) {
  return parse_static_scss_color_alpha_delta_value(call, "opacify", 1);
}

std::optional<std::string> parse_static_scss_fade_in_value(std::string_view call) {
  return parse_static_scss_color_alpha_delta_value(call, "fade-in", 1);
}

std::optional<std::string> parse_static_scss_color_adjust_alias_value(std::string_view call) {
  return parse_static_scss_color_adjust_value(call, "color.adjust");
}

std::optional<std::string> parse_static_scss_adjust_color_value(std::string_view call) {
  return parse_static_scss_color_adjust_value(call, "adjust-color");
}

std::optional<std::string> parse_static_scss_color_change_alias_value(std::string_view call) {
  return parse_static_scss_color_change_value(call, "color.change");
}

std::optional<std::string> parse_static_scss_change_color_value(std::string_view call) {
  return parse_static_scss_color_change_value(call, "change-color");
}

std::optional<std::string> parse_static_scss_color_scale_alias_value(std::string_view call) {
  // A hue argument is refused here, although the adjust and change handlers accept one.
  return parse_static_scss_color_scale_value(call, "color.scale");
}

std::optional<std::string> parse_static_scss_scale_color_value(std::string_view call) {
  return parse_static_scss_color_scale_value(call, "scale-color");
}

std::optional<std::string> parse_static_scss_complement_value(std::string_view call) {
  return parse_static_scss_complement_value_with_name(call, "complement");
}

std::optional<std::string> parse_static_scss_color_complement_value(std::string_view call) {
  return parse_static_scss_complement_value_with_name(call, "color.complement");
}

std::optional<std::string> parse_static_scss_lighten_value(std::string_view call) {
  return parse_static_scss_lightness_delta_value(call, "lighten", 1);
}

std::optional<std::string> parse_static_scss_darken_value(std::string_view call) {
  return parse_static_scss_lightness_delta_value(call, "darken", -1);
}

std::optional<std::string> parse_static_scss_saturate_value(std::string_view call) {
  // The CSS filter form saturate(50%) binds no amount, so it is refused and stays in the output as
  // written.
  return parse_static_scss_saturation_delta_value(call, "saturate", 1);
}

std::optional<std::string> parse_static_scss_desaturate_value(std::string_view call) {
  return parse_static_scss_saturation_delta_value(call, "desaturate", -1);
}

std::optional<std::string> parse_static_scss_grayscale_value(std::string_view call) {
  return parse_static_scss_grayscale_value_with_name(call, "grayscale");
}

std::optional<std::string> parse_static_scss_color_grayscale_value(std::string_view call) {
  return parse_static_scss_grayscale_value_with_name(call, "color.grayscale");
}

std::optional<std::string> parse_static_scss_invert_value(std::string_view call) {
  return parse_static_scss_invert_value_with_name(call, "invert");
}

std::optional<std::string> parse_static_scss_color_invert_value(std::string_view call) {
  // The optional weight works under this name as well, since the binding happens in the shared
  // operation.
  return parse_static_scss_invert_value_with_name(call, "color.invert");
}

}  // namespace zavel_scss_eval::value_eval::color_adjust
