#include "zavel-syntax/src/lib.hpp"

#include <array>
#include <cassert>
#include <cstdint>
#include <iterator>

namespace zavel_syntax {
namespace {

struct KindInfo {
  std::string_view name;
  std::optional<std::string_view> text;  // none: tokens of the kind carry their own text
};

// One entry per kind, in the order of ALL_SYNTAX_KINDS.
constexpr KindInfo KINDS[] = {
#define ZAVEL_KIND(Name, raw) {#Name, std::nullopt},
#define ZAVEL_FIXED_TEXT_KIND(Name, raw, text) {#Name, std::string_view(text)},
#include "zavel-syntax/src/kinds.def"
};
static_assert(std::size(KINDS) == SYNTAX_KIND_COUNT);

constexpr bool kinds_ascend() {
  for (std::size_t i = 1; i < SYNTAX_KIND_COUNT; ++i) {
    if (into_raw(ALL_SYNTAX_KINDS[i - 1]) >= into_raw(ALL_SYNTAX_KINDS[i])) return false;
  }
  return true;
}
static_assert(kinds_ascend(), "kinds.def lists every raw number once, in ascending order");

constexpr bool recovery_kinds_are_the_bogus_ones() {
  for (std::size_t i = 0; i < SYNTAX_KIND_COUNT; ++i) {
    if (is_recovery_kind(into_raw(ALL_SYNTAX_KINDS[i])) != KINDS[i].name.starts_with("Bogus")) {
      return false;
    }
  }
  return true;
}
static_assert(recovery_kinds_are_the_bogus_ones(),
              "is_recovery_kind holds for the kinds named Bogus… and no others");

constexpr uint16_t NO_KIND = UINT16_MAX;
static_assert(SYNTAX_KIND_COUNT < NO_KIND, "kind positions fit the index table");

// The position in KINDS of the kind of every raw number, NO_KIND for numbers
// that are no kind: conversion is one load instead of a search of the blocks.
// Two bytes a number (17 KiB); the token kinds, the ones looked up per token,
// share the first cache lines.
constexpr std::array<uint16_t, SYNTAX_KIND_RAW_LIMIT> KIND_POSITIONS = [] {
  std::array<uint16_t, SYNTAX_KIND_RAW_LIMIT> positions{};
  positions.fill(NO_KIND);
  for (std::size_t i = 0; i < SYNTAX_KIND_COUNT; ++i)
    positions[into_raw(ALL_SYNTAX_KINDS[i])] = static_cast<uint16_t>(i);
  return positions;
}();

bool is_kind(uint32_t raw) { return raw < SYNTAX_KIND_RAW_LIMIT && KIND_POSITIONS[raw] != NO_KIND; }

const KindInfo& info(SyntaxKind kind) {
  assert(is_kind(into_raw(kind)) && "a SyntaxKind value always has a table entry");
  return KINDS[KIND_POSITIONS[into_raw(kind)]];
}

}  // namespace

std::optional<SyntaxKind> from_raw_kind(uint32_t raw) {
  if (!is_kind(raw)) return std::nullopt;
  return static_cast<SyntaxKind>(raw);
}

SyntaxKind from_raw(uint32_t raw) { return from_raw_kind(raw).value_or(SyntaxKind::Unknown); }

std::optional<std::string_view> static_text(SyntaxKind kind) { return info(kind).text; }

std::string_view kind_name(SyntaxKind kind) { return info(kind).name; }

std::string_view dialect_name(StyleDialect dialect) {
  switch (dialect) {
  case StyleDialect::Css:
    return "css";
  case StyleDialect::Scss:
    return "scss";
  case StyleDialect::Sass:
    return "sass";
  case StyleDialect::Less:
    return "less";
  }
  assert(false && "unhandled StyleDialect");
  return "css";
}

StyleDialect dialect_for_path(std::string_view path) {
  if (path.ends_with(".sass")) return StyleDialect::Sass;
  if (path.ends_with(".scss")) return StyleDialect::Scss;
  if (path.ends_with(".less")) return StyleDialect::Less;
  return StyleDialect::Css;
}

}  // namespace zavel_syntax
