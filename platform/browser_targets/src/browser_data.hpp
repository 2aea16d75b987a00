// The browser tables the resolver reads, generated at build time by
// scripts/gen-browser-data from the pinned npm packages caniuse-lite,
// node-releases and electron-to-chromium (see data/README.md). Every table
// keeps its package's order, since the order of usage entries decides which
// of two equal shares a coverage query takes first.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace browser_targets::data {

/// One version of an agent and its release date in seconds since the epoch;
/// no date for a version not yet released.
struct AgentVersion {
  std::string_view version;
  std::optional<int64_t> release_date;
};

/// A browser: its data name and its versions, oldest first, of which the
/// first `released_count` are released.
struct Agent {
  std::string_view name;
  std::span<const AgentVersion> versions;
  std::size_t released_count = 0;
};

/// A usage share in percent of one version (`AGENTS[agent].versions[version]`).
struct Usage {
  uint8_t agent = 0;
  uint16_t version = 0;
  double share = 0;
};

/// The usage of one region, by its code ("US", "alt-as"): only versions with
/// a share.
struct Region {
  std::string_view code;
  std::span<const Usage> usage;
};

/// A Node.js major ("18", "0.10") and the days since the epoch its support
/// starts and ends on.
struct NodeMajor {
  std::string_view major;
  int64_t start_day = 0;
  int64_t end_day = 0;
};

/// An Electron version ("22.0") and the Chromium major it ships ("108").
struct ElectronVersion {
  std::string_view version;
  std::string_view chrome;
};

extern const std::span<const Agent> AGENTS;
/// Global usage, agent by agent, each in the order of its package's keys.
extern const std::span<const Usage> GLOBAL_USAGE;
/// Regions sorted by code.
extern const std::span<const Region> REGIONS;
/// Node.js release versions, oldest first.
extern const std::span<const std::string_view> NODE_RELEASES;
extern const std::span<const NodeMajor> NODE_SCHEDULE;
/// Electron versions, oldest first.
extern const std::span<const ElectronVersion> ELECTRON_VERSIONS;
/// The Firefox versions with extended support, kept by hand in data/browser-data.json.
extern const std::span<const std::string_view> FIREFOX_ESR;

}  // namespace browser_targets::data
