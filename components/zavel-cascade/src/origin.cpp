#include "zavel-cascade/src/origin.hpp"

#include "base/src/enum_text.hpp"

#include <mutex>

namespace zavel_cascade::origin {

std::string_view cascade_origin_name(CascadeOriginV0 origin) { return base::enum_text(origin); }

std::optional<model::CascadeLevel> cascade_level_from_name_v0(std::string_view name) {
  for (std::size_t number = 0; number < model::CASCADE_LEVEL_COUNT; ++number) {
    const auto level = static_cast<model::CascadeLevel>(number);
    if (model::cascade_level_name(level) == name) return level;
  }
  return std::nullopt;
}

const base::Result<CascadeDriverCensusV0>& embedded_cascade_driver_census_v0() {
  // Parsed under a one-time guard, so that concurrent first callers parse the
  // document once; read without a lock afterwards, since it never changes.
  static std::once_flag parsed;
  static std::optional<base::Result<CascadeDriverCensusV0>> census;
  std::call_once(parsed,
                 [] { census = read_cascade_driver_census_v0(EMBEDDED_CASCADE_DRIVER_CENSUS); });
  return *census;
}

std::vector<model::CascadeLevel> driven_levels(const base::Result<CascadeDriverCensusV0>& census) {
  std::vector<model::CascadeLevel> levels;
  if (!census) return levels;
  for (const CascadeDriverLevelV0& row : census->levels) {
    if (row.status != "driven") continue;
    if (const auto level = cascade_level_from_name_v0(row.level)) levels.push_back(*level);
  }
  return levels;
}

std::vector<CascadeWinnerAxisV0>
driven_winner_axes(const base::Result<CascadeDriverCensusV0>& census) {
  std::vector<CascadeWinnerAxisV0> axes;
  if (!census) return axes;
  for (const CascadeDriverAxisV0& row : census->winner_axes) axes.push_back(row.axis);
  return axes;
}

std::vector<model::CascadeLevel> cascade_driven_levels_v0() {
  return driven_levels(embedded_cascade_driver_census_v0());
}

std::vector<CascadeWinnerAxisV0> cascade_driven_winner_axes_v0() {
  return driven_winner_axes(embedded_cascade_driver_census_v0());
}

}  // namespace zavel_cascade::origin
