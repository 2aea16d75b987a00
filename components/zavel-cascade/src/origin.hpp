// Where cascade keys come from: the serialised origin of a style sheet, level
// names read back into levels, and the driver census, a document built into
// the library that states which cascade levels and which axes of the cascade
// key the system's producers actually drive, which producers build keys and
// how they fill the scope-proximity axis, and how far each axis of the CSS
// cascade is modelled.
//
// Invariants: the census is parsed at most once per process, on first use,
// and never changes afterwards; the readers may be called from any thread.
// An unreadable census drives nothing: both readers answer with empty lists
// rather than fail, so the tests hold the built-in document to its content.
#pragma once

#include "base/src/result.hpp"
#include "zavel-cascade/src/model.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_cascade::origin {

/// The origin of a style sheet. Written as its name: "userAgent", "user",
/// "author", "inline".
enum class CascadeOriginV0 : uint8_t { UserAgent = 0, User = 1, Author = 2, Inline = 3 };

constexpr std::array<std::string_view, 4> enum_texts(CascadeOriginV0) {
  return {"userAgent", "user", "author", "inline"};
}

/// The origin's JSON name.
std::string_view cascade_origin_name(CascadeOriginV0 origin);

/// Reads an origin from the JSON text of its name, either the plain string
/// ("author") or the one-key object with a null value ({"author": null}).
/// Names match exactly; any other name fails with "unknown variant `…`,
/// expected one of `userAgent`, `user`, `author`, `inline`", any other shape
/// or malformed JSON with a message saying what was found.
[[nodiscard]] base::Result<CascadeOriginV0> read_cascade_origin_v0(std::string_view json);

void write_json(json_writer::JsonSink& sink, CascadeOriginV0 origin);

/// The level named exactly (case-sensitively) by one of the ten level names,
/// "userAgentNormal" (0) through "transition" (9); none for any other text,
/// a different case or surrounding spaces included.
std::optional<model::CascadeLevel> cascade_level_from_name_v0(std::string_view name);

/// One axis of the cascade key, in key order.
enum class CascadeWinnerAxisV0 : uint8_t {
  CascadeLevel = 0,
  LayerRank = 1,
  ScopeProximity = 2,
  Specificity = 3,
  SourceOrder = 4,
};

constexpr std::array<std::string_view, 5> enum_texts(CascadeWinnerAxisV0) {
  return {"cascadeLevel", "layerRank", "scopeProximity", "specificity", "sourceOrder"};
}

/// How a driven axis is driven.
enum class CascadeDriverAxisStatusV0 : uint8_t { Driven = 0, AutomaticProductDriver = 1 };

constexpr std::array<std::string_view, 2> enum_texts(CascadeDriverAxisStatusV0) {
  return {"driven", "automaticProductDriver"};
}

/// The stand-in that drives an axis the products do not reach themselves.
enum class CascadeAxisNamedDriverV0 : uint8_t { LegacySelectorContextFallback = 0 };

constexpr std::array<std::string_view, 1> enum_texts(CascadeAxisNamedDriverV0) {
  return {"legacySelectorContextFallback"};
}

/// Where a key producer takes its scope proximity from.
enum class CascadeScopeProximitySourceV0 : uint8_t {
  ConstantZero = 0,
  LegacySelectorContextFallback = 1,
  CallerSupplied = 2,
  GeneratedValue = 3,
};

constexpr std::array<std::string_view, 4> enum_texts(CascadeScopeProximitySourceV0) {
  return {"constantZero", "legacySelectorContextFallback", "callerSupplied", "generatedValue"};
}

/// What kind of code builds a key.
enum class CascadeKeyProducerDispositionV0 : uint8_t {
  AutomaticProductDerived = 0,
  CallerSuppliedBoundary = 1,
  Conformance = 2,
  Generated = 3,
  Fixture = 4,
};

constexpr std::array<std::string_view, 5> enum_texts(CascadeKeyProducerDispositionV0) {
  return {"automaticProductDerived", "callerSuppliedBoundary", "conformance", "generated",
          "fixture"};
}

/// Why an axis of the CSS cascade lies outside what is modelled.
enum class CascadeAxisOutOfFragmentReasonV0 : uint8_t {
  ShadowTreeEncapsulationContextUnmodeled = 0
};

constexpr std::array<std::string_view, 1> enum_texts(CascadeAxisOutOfFragmentReasonV0) {
  return {"shadowTreeEncapsulationContextUnmodeled"};
}

/// How far one axis of the CSS cascade is modelled.
struct CascadeAxisReachStatusV0 {
  struct Modeled {
    bool operator==(const Modeled&) const = default;
  };
  struct NotReachedByProduct {
    CascadeAxisNamedDriverV0 named_driver = CascadeAxisNamedDriverV0::LegacySelectorContextFallback;
    bool operator==(const NotReachedByProduct&) const = default;
  };
  struct OutOfFragment {
    CascadeAxisOutOfFragmentReasonV0 reason =
        CascadeAxisOutOfFragmentReasonV0::ShadowTreeEncapsulationContextUnmodeled;
    bool operator==(const OutOfFragment&) const = default;
  };
  std::variant<Modeled, NotReachedByProduct, OutOfFragment> variant{Modeled{}};
  bool operator==(const CascadeAxisReachStatusV0&) const = default;
};

/// One cascade level as the census states it. `level` and `status` are kept
/// as written: a row naming no known level, or with any status but "driven",
/// drives nothing.
struct CascadeDriverLevelV0 {
  std::string level{};
  std::string status{};
  std::vector<std::string> driver_inputs{};
  std::optional<std::string> follow_up{};
  bool operator==(const CascadeDriverLevelV0&) const = default;
};

struct CascadeDriverAxisV0 {
  CascadeWinnerAxisV0 axis = CascadeWinnerAxisV0::CascadeLevel;
  CascadeDriverAxisStatusV0 status = CascadeDriverAxisStatusV0::Driven;
  std::optional<CascadeAxisNamedDriverV0> named_driver{};
  bool operator==(const CascadeDriverAxisV0&) const = default;
};

/// One place in the system that builds cascade keys.
struct CascadeKeyProducerV0 {
  std::string path{};       // source file, relative to the repository root
  std::string symbol{};     // qualified name of the producer
  uint64_t occurrence = 1;  // which key construction inside `symbol`, from 1
  CascadeKeyProducerDispositionV0 disposition = CascadeKeyProducerDispositionV0::Fixture;
  CascadeScopeProximitySourceV0 scope_proximity_source =
      CascadeScopeProximitySourceV0::ConstantZero;
  bool operator==(const CascadeKeyProducerV0&) const = default;
};

/// The reach of each axis of the CSS cascade, in the cascade's order.
struct CascadeAxisReachDisclosureV0 {
  CascadeAxisReachStatusV0 origin_and_importance{};
  CascadeAxisReachStatusV0 encapsulation_context{};
  CascadeAxisReachStatusV0 style_attribute{};
  CascadeAxisReachStatusV0 layers{};
  CascadeAxisReachStatusV0 specificity{};
  CascadeAxisReachStatusV0 scope_proximity{};
  CascadeAxisReachStatusV0 order_of_appearance{};
  bool operator==(const CascadeAxisReachDisclosureV0&) const = default;
};

/// The driver census, as read; rows in the document's order.
struct CascadeDriverCensusV0 {
  std::string schema_version{};
  std::string product{};
  std::vector<CascadeDriverLevelV0> levels{};
  std::vector<CascadeDriverAxisV0> winner_axes{};
  std::vector<CascadeKeyProducerV0> cascade_key_producers{};
  CascadeAxisReachDisclosureV0 spec_axis_reach{};
  bool operator==(const CascadeDriverCensusV0&) const = default;
};

/// Reads a census document. Keys the records do not name are ignored;
/// "followUp" and "namedDriver" may be missing or null. A missing key, a value
/// of the wrong type, an unknown enumeration name or reach status fails with a
/// message naming the path of the bad value.
[[nodiscard]] base::Result<CascadeDriverCensusV0>
read_cascade_driver_census_v0(std::string_view json);

/// The census document built into the library (static storage).
extern const std::string_view EMBEDDED_CASCADE_DRIVER_CENSUS;

/// The built-in census as read on the first call: the record, or the reader's
/// message. Thread-safe; every caller sees the same object, which lives as
/// long as the process.
const base::Result<CascadeDriverCensusV0>& embedded_cascade_driver_census_v0();

/// The levels of `census` whose status is exactly "driven" and whose name
/// `cascade_level_from_name_v0` knows, in census order; none for an unreadable
/// census.
std::vector<model::CascadeLevel> driven_levels(const base::Result<CascadeDriverCensusV0>& census);

/// The axis of every "winnerAxes" row of `census`, in census order, whatever
/// its status (which says how an axis is driven, not whether); none for an
/// unreadable census.
std::vector<CascadeWinnerAxisV0>
driven_winner_axes(const base::Result<CascadeDriverCensusV0>& census);

/// `driven_levels` of the built-in census: the eight levels but animation and
/// transition. A fresh list per call; thread-safe.
std::vector<model::CascadeLevel> cascade_driven_levels_v0();

/// `driven_winner_axes` of the built-in census: cascade level, layer rank,
/// specificity, scope proximity, source order. A fresh list per call;
/// thread-safe.
std::vector<CascadeWinnerAxisV0> cascade_driven_winner_axes_v0();

}  // namespace zavel_cascade::origin
