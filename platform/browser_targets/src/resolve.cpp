#include "browser_targets/src/resolve.hpp"

#include "browser_targets/src/browser_data.hpp"
#include "browser_targets/src/current_node.hpp"
#include "browser_targets/src/query_text.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <unordered_set>

namespace browser_targets {

namespace {

using data::Agent;
using query_text::Scanner;

// Targets travel as "browser version" texts until the end: a target reached
// through two queries (an Electron version and its Chromium) is one text.
using Names = std::vector<std::string>;
using Selected = base::Result<Names>;

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr auto NODE_TIMEOUT = std::chrono::milliseconds(2000);
// The first Chromium release that Android's browser follows, and the first
// Opera Mobile release on Blink: older versions of both are a separate line.
constexpr std::string_view ANDROID_EVERGREEN_FIRST = "37";
constexpr double OPERA_MOBILE_BLINK_FIRST = 14;
// A year as the release-date queries count it, in seconds.
constexpr double YEAR_SECONDS = 365.259641 * 24 * 60 * 60;

tl::unexpected<std::string> error(std::string message) {
  return tl::make_unexpected(std::move(message));
}

// Where the run of digits starting at `at` ends.
std::size_t digits_end(std::string_view text, std::size_t at) {
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  return at;
}

double number_of(std::string_view text) {
  double value = NOT_A_NUMBER;
  if (!text.empty()) std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The number at the start of `text` as JavaScript's parseFloat reads a
// version: digits, then "." and digits; not a number without a digit.
double leading_number(std::string_view text) {
  std::size_t end = digits_end(text, 0);
  if (end < text.size() && text[end] == '.' && digits_end(text, end + 1) > end + 1) {
    end = digits_end(text, end + 1);
  }
  return number_of(text.substr(0, end));
}

// The leading digits of `text` as an integer, as parseInt reads them.
double leading_integer(std::string_view text) {
  return number_of(text.substr(0, digits_end(text, 0)));
}

// The last `count` items of `list`: a count of zero keeps them all, as a
// slice from minus zero does.
template <typename T> std::span<const T> last_items(std::span<const T> list, double count) {
  if (count == 0 || count >= static_cast<double>(list.size())) return list;
  return list.last(static_cast<std::size_t>(count));
}

std::string_view major_of(std::string_view version) { return version.substr(0, version.find('.')); }

// The versions of the last `count` majors of `versions`, oldest first.
std::vector<std::string_view> last_majors(const std::vector<std::string_view>& versions,
                                          double count) {
  std::vector<std::string_view> majors;
  for (const std::string_view version : versions) {
    if (std::find(majors.begin(), majors.end(), major_of(version)) == majors.end()) {
      majors.push_back(major_of(version));
    }
  }
  const auto kept = last_items(std::span<const std::string_view>(majors), count);
  std::vector<std::string_view> result;
  for (const std::string_view version : versions) {
    if (std::find(kept.begin(), kept.end(), major_of(version)) != kept.end()) {
      result.push_back(version);
    }
  }
  return result;
}

std::string join(std::string_view browser, std::string_view version) {
  std::string name(browser);
  name += ' ';
  name += version;
  return name;
}

// --- Browser data -------------------------------------------------------

std::vector<std::string_view> released_versions(const Agent& agent) {
  std::vector<std::string_view> versions;
  for (const auto& row : agent.versions.first(agent.released_count))
    versions.push_back(row.version);
  return versions;
}

const Agent* find_agent(std::string_view typed) {
  static constexpr std::pair<std::string_view, std::string_view> ALIASES[] = {
      {"fx", "firefox"},
      {"ff", "firefox"},
      {"ios", "ios_saf"},
      {"explorer", "ie"},
      {"blackberry", "bb"},
      {"explorermobile", "ie_mob"},
      {"operamini", "op_mini"},
      {"operamobile", "op_mob"},
      {"chromeandroid", "and_chr"},
      {"firefoxandroid", "and_ff"},
      {"ucandroid", "and_uc"},
      {"qqandroid", "and_qq"},
  };
  std::string name = query_text::to_lower(typed);
  for (const auto& [alias, target] : ALIASES) {
    if (name == alias) name = target;
  }
  for (const Agent& agent : data::AGENTS) {
    if (agent.name == name) return &agent;
  }
  return nullptr;
}

base::Result<const Agent*> checked_agent(std::string_view typed) {
  if (const Agent* agent = find_agent(typed)) return agent;
  return error("Unknown browser " + std::string(typed));
}

// The agent's version `version` names: itself, the range it is one end of
// ("15.2" of "15.2-15.3"), or, for a browser with one version in the data
// (the evergreen mobile ones), that version whatever the number.
std::optional<std::string_view> known_version(const Agent& agent, std::string_view version) {
  if (agent.versions.size() == 1) return agent.versions[0].version;
  for (const auto& row : agent.versions) {
    if (row.version == version) return row.version;
  }
  for (const auto& row : agent.versions) {
    const std::size_t dash = row.version.find('-');
    if (dash == std::string_view::npos) continue;
    if (row.version.substr(0, dash) == version || row.version.substr(dash + 1) == version) {
      return row.version;
    }
  }
  return std::nullopt;
}

// The last `count` versions of `versions`, or the versions of its last
// `count` majors.
std::vector<std::string_view> last_of(const std::vector<std::string_view>& versions, double count,
                                      bool majors) {
  if (majors) return last_majors(versions, count);
  const auto kept = last_items(std::span<const std::string_view>(versions), count);
  return {kept.begin(), kept.end()};
}

// Appends the agent's last `count` released versions (or majors) as names.
// Android and Opera Mobile jump from their old line to the Chromium-based one,
// which counts as one version: the jump spans the versions of Chrome that
// Android follows, and the Opera Mobile majors from the first on Blink.
void append_last(Names& names, const Agent& agent, double count, bool majors) {
  std::vector<std::string_view> versions = last_of(released_versions(agent), count, majors);
  double jump = 0;
  if (agent.name == "android") {
    const auto chrome = released_versions(*find_agent("chrome"));
    const auto first = std::find(chrome.begin(), chrome.end(), ANDROID_EVERGREEN_FIRST);
    jump = static_cast<double>(chrome.end() - first);
  } else if (agent.name == "op_mob") {
    jump = leading_integer(major_of(agent.versions[agent.released_count - 1].version)) -
           OPERA_MOBILE_BLINK_FIRST + 1;
  }
  if (jump > 0 && !versions.empty()) {
    versions = last_of(versions, count <= jump ? 1 : count - jump + 1, false);
  }
  for (const std::string_view version : versions) names.push_back(join(agent.name, version));
}

Names last_versions(double count, bool majors) {
  Names names;
  for (const Agent& agent : data::AGENTS) append_last(names, agent, count, majors);
  return names;
}

Selected last_browser_versions(std::string_view browser, double count, bool majors) {
  auto agent = checked_agent(browser);
  if (!agent) return error(agent.error());
  Names names;
  append_last(names, **agent, count, majors);
  return names;
}

Names unreleased(const Agent& agent) {
  Names names;
  for (const auto& row : agent.versions.subspan(agent.released_count)) {
    names.push_back(join(agent.name, row.version));
  }
  return names;
}

std::function<bool(double)> comparison_filter(std::string_view sign, double bound) {
  if (sign == ">") return [bound](double value) { return value > bound; };
  if (sign == ">=") return [bound](double value) { return value >= bound; };
  if (sign == "<") return [bound](double value) { return value < bound; };
  return [bound](double value) { return value <= bound; };
}

Selected browser_ray(std::string_view browser, std::string_view sign, std::string_view version) {
  auto agent = checked_agent(browser);
  if (!agent) return error(agent.error());
  const auto known = known_version(**agent, version);
  const auto keep = comparison_filter(sign, leading_number(known ? *known : version));
  Names names;
  for (const std::string_view released : released_versions(**agent)) {
    if (keep(leading_number(released))) names.push_back(join((*agent)->name, released));
  }
  return names;
}

Selected browser_range(std::string_view browser, std::string_view from, std::string_view to) {
  auto agent = checked_agent(browser);
  if (!agent) return error(agent.error());
  const auto known_from = known_version(**agent, from);
  const auto known_to = known_version(**agent, to);
  const double low = leading_number(known_from ? *known_from : from);
  const double high = leading_number(known_to ? *known_to : to);
  Names names;
  for (const std::string_view released : released_versions(**agent)) {
    const double value = leading_number(released);
    if (value >= low && value <= high) names.push_back(join((*agent)->name, released));
  }
  return names;
}

Selected browser_version(std::string_view browser, std::string_view typed) {
  auto agent = checked_agent(browser);
  if (!agent) return error(agent.error());
  const std::string version = query_text::to_lower(typed) == "tp" ? "TP" : std::string(typed);
  auto known = known_version(**agent, version);
  if (!known) {
    // "4.0" names version 4 and "27" names 27.0.
    std::string other = version;
    if (other.find('.') == std::string::npos) {
      other += ".0";
    } else if (other.ends_with(".0")) {
      other.resize(other.size() - 2);
    }
    known = known_version(**agent, other);
  }
  if (!known) return error("Unknown version " + version + " of " + std::string(browser));
  return Names{join((*agent)->name, *known)};
}

// --- Usage ------------------------------------------------------------------

std::string usage_name(const data::Usage& usage) {
  const Agent& agent = data::AGENTS[usage.agent];
  return join(agent.name, agent.versions[usage.version].version);
}

base::Result<std::span<const data::Usage>> usage_of(std::string_view place) {
  if (place.empty()) return data::GLOBAL_USAGE;
  // Countries are upper case ("US"), continents lower case ("alt-as").
  std::string code(place);
  for (char& c : code) {
    c = static_cast<char>(place.size() == 2 ? std::toupper(static_cast<unsigned char>(c))
                                            : std::tolower(static_cast<unsigned char>(c)));
  }
  const auto found = std::lower_bound(
      data::REGIONS.begin(), data::REGIONS.end(), code,
      [](const data::Region& region, const std::string& key) { return region.code < key; });
  if (found == data::REGIONS.end() || found->code != code) {
    return error("Unknown region name `" + code + "`.");
  }
  return found->usage;
}

Selected popularity(std::string_view sign, std::string_view share, std::string_view place) {
  auto usage = usage_of(place);
  if (!usage) return error(usage.error());
  const auto keep = comparison_filter(sign, leading_number(share));
  Names names;
  for (const data::Usage& entry : *usage) {
    if (keep(entry.share)) names.push_back(usage_name(entry));
  }
  return names;
}

Selected cover(std::string_view share, std::string_view place) {
  auto usage = usage_of(place);
  if (!usage) return error(usage.error());
  std::vector<data::Usage> by_share(usage->begin(), usage->end());
  std::stable_sort(by_share.begin(), by_share.end(),
                   [](const data::Usage& a, const data::Usage& b) { return a.share > b.share; });
  const double coverage = leading_number(share);
  double covered = 0;
  Names names;
  for (const data::Usage& entry : by_share) {
    if (entry.share == 0) break;
    covered += entry.share;
    names.push_back(usage_name(entry));
    if (covered >= coverage) break;
  }
  return names;
}

// --- Release dates ----------------------------------------------------------

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar;
// months past December carry into the next years.
double days_from_civil(double year, double month, double day) {
  year += std::floor((month - 1) / 12);
  month -= 12 * std::floor((month - 1) / 12);
  const double shifted_year = month <= 2 ? year - 1 : year;
  const double era = std::floor(shifted_year / 400);
  const double year_of_era = shifted_year - era * 400;
  const double day_of_year = std::floor((153 * (month + (month > 2 ? -3 : 9)) + 2) / 5) + day - 1;
  const double day_of_era =
      year_of_era * 365 + std::floor(year_of_era / 4) - std::floor(year_of_era / 100) + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

Names released_since(double seconds) {
  Names names;
  for (const Agent& agent : data::AGENTS) {
    for (const auto& row : agent.versions) {
      if (row.release_date && static_cast<double>(*row.release_date) >= seconds) {
        names.push_back(join(agent.name, row.version));
      }
    }
  }
  return names;
}

Names since(double year, double month, double day) {
  // Years 0 to 99 are 1900 to 1999, as a two-digit year.
  if (year >= 0 && year <= 99) year += 1900;
  return released_since(days_from_civil(year, month, day) * 86400);
}

double now_seconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// --- Node.js and Electron ---------------------------------------------------

// Whether `version` is in the line `prefix` names: "18" names 18.20.0.
bool version_matches(std::string_view version, std::string_view prefix) {
  return version.starts_with(prefix) &&
         (version.size() == prefix.size() || version[prefix.size()] == '.');
}

Selected node_version(std::string_view version) {
  for (auto it = data::NODE_RELEASES.rbegin(); it != data::NODE_RELEASES.rend(); ++it) {
    if (version_matches(*it, version)) return Names{join("node", *it)};
  }
  return error("Unknown version " + std::string(version) + " of Node.js");
}

// The numeric parts of a dotted version, parseInt-style; missing ones absent.
std::vector<double> version_parts(std::string_view version) {
  std::vector<double> parts;
  while (true) {
    const std::size_t dot = version.find('.');
    parts.push_back(leading_integer(version.substr(0, dot)));
    if (dot == std::string_view::npos) break;
    version.remove_prefix(dot + 1);
  }
  return parts;
}

// Compares the release `version` with `bound` on the parts `bound` gives
// (major, minor, patch): 0 when they agree on all of them.
int compare_loosely(std::string_view version, std::string_view bound) {
  const auto have = version_parts(version);
  const auto want = version_parts(bound);
  for (std::size_t i = 0; i < 3 && i < want.size(); ++i) {
    const double part = i < have.size() ? have[i] : 0;
    if (part != want[i]) return part > want[i] ? 1 : -1;
  }
  return 0;
}

// Compares two versions on major, minor and patch, missing parts being zero.
int compare_strictly(std::string_view version, std::string_view bound) {
  const auto have = version_parts(version);
  const auto want = version_parts(bound);
  for (std::size_t i = 0; i < 3; ++i) {
    const double a = i < have.size() ? have[i] : 0;
    const double b = i < want.size() ? want[i] : 0;
    if (a != b) return a > b ? 1 : -1;
  }
  return 0;
}

Names node_ray(std::string_view sign, std::string_view version) {
  // The release's order against the version, compared with zero.
  const auto keep = comparison_filter(sign, 0);
  Names names;
  for (const std::string_view release : data::NODE_RELEASES) {
    if (keep(compare_strictly(release, version))) names.push_back(join("node", release));
  }
  return names;
}

Names node_range(std::string_view from, std::string_view to) {
  Names names;
  for (const std::string_view release : data::NODE_RELEASES) {
    if (compare_loosely(release, from) >= 0 && compare_loosely(release, to) <= 0) {
      names.push_back(join("node", release));
    }
  }
  return names;
}

Selected maintained_node_versions() {
  const double today = now_seconds() / 86400;
  Names names;
  for (const data::NodeMajor& major : data::NODE_SCHEDULE) {
    if (today < static_cast<double>(major.start_day) ||
        today >= static_cast<double>(major.end_day)) {
      continue;
    }
    if (auto latest = node_version(major.major)) names.push_back(std::move((*latest)[0]));
  }
  return names;
}

// "1.2.3" names Electron 1.2.
std::string_view electron_line(std::string_view version) {
  const std::size_t first = version.find('.');
  if (first == std::string_view::npos) return version;
  const std::size_t second = version.find('.', first + 1);
  if (second == std::string_view::npos || version.find('.', second + 1) != std::string_view::npos) {
    return version;
  }
  return version.substr(0, second);
}

base::Result<std::string_view> electron_chrome(std::string_view version) {
  const std::string_view line = electron_line(version);
  for (const data::ElectronVersion& electron : data::ELECTRON_VERSIONS) {
    if (electron.version == line) return electron.chrome;
  }
  return error("Unknown version " + std::string(version) + " of electron");
}

Selected electron_range(std::string_view from, std::string_view to) {
  auto low = electron_chrome(from);
  if (!low) return error(low.error());
  auto high = electron_chrome(to);
  if (!high) return error(high.error());
  const double first = leading_number(electron_line(from));
  const double last = leading_number(electron_line(to));
  Names names;
  for (const data::ElectronVersion& electron : data::ELECTRON_VERSIONS) {
    const double value = leading_number(electron.version);
    if (value >= first && value <= last) names.push_back(join("chrome", electron.chrome));
  }
  return names;
}

Names electron_ray(std::string_view sign, std::string_view version) {
  const auto keep = comparison_filter(sign, leading_number(electron_line(version)));
  Names names;
  for (const data::ElectronVersion& electron : data::ELECTRON_VERSIONS) {
    if (keep(leading_number(electron.version))) names.push_back(join("chrome", electron.chrome));
  }
  return names;
}

Names last_electron_versions(double count, bool majors) {
  std::vector<std::string_view> versions;
  for (const data::ElectronVersion& electron : data::ELECTRON_VERSIONS) {
    versions.push_back(electron.version);
  }
  Names names;
  for (const std::string_view version : last_of(versions, count, majors)) {
    names.push_back(join("chrome", *electron_chrome(version)));
  }
  return names;
}

Names last_node_versions(double count, bool majors) {
  const std::vector<std::string_view> versions(data::NODE_RELEASES.begin(),
                                               data::NODE_RELEASES.end());
  Names names;
  for (const std::string_view version : last_of(versions, count, majors)) {
    names.push_back(join("node", version));
  }
  return names;
}

// --- Queries ----------------------------------------------------------------

Selected resolve_names(std::string_view query);

// Clauses of the query language left out here: shared configurations, custom
// usage statistics and feature support need files or data beyond the tables.
constexpr std::string_view UNSUPPORTED_PREFIXES[] = {"extends ", "supports ", "fully supports ",
                                                     "partially supports ", "baseline "};

bool is_all(std::string_view text, bool (*predicate)(char)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), predicate);
}

bool is_version_char(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// A region code as queries write it: two word characters, or "alt-" and two.
bool is_region(std::string_view text) {
  if (text.size() == 6 && query_text::to_lower(text.substr(0, 4)) == "alt-") text.remove_prefix(4);
  return text.size() == 2 && is_all(text, query_text::is_word);
}

// Whether "operamini all" or "op_mini all" stands anywhere in the clause: the
// language accepts it with any text around it.
bool mentions_opera_mini_all(std::string_view body) {
  const std::string lower = query_text::to_lower(body);
  for (const std::string_view name : {"operamini", "op_mini"}) {
    for (std::size_t at = lower.find(name); at != std::string::npos;
         at = lower.find(name, at + 1)) {
      Scanner scanner(std::string_view(lower).substr(at + name.size()));
      if (scanner.spaces() && scanner.literal("all")) return true;
    }
  }
  return false;
}

// A Node.js version as queries write it: a major, major.minor or major.minor.patch.
bool is_node_version(std::string_view text) {
  int dots = 0;
  char previous = '.';
  for (const char c : text) {
    if (c == '.') {
      if (previous == '.' || ++dots > 2) return false;
    } else if (!(c >= '0' && c <= '9')) {
      return false;
    }
    previous = c;
  }
  return previous != '.';
}

Names concatenated(Names (*select)(const Agent&)) {
  Names names;
  for (const Agent& agent : data::AGENTS) {
    const Names more = select(agent);
    names.insert(names.end(), more.begin(), more.end());
  }
  return names;
}

// The targets of one clause (its text without "not "), an error, or nothing
// when no kind of clause matches it. Each kind is a pattern tried in turn; the
// first that matches the whole clause decides.
std::optional<Selected> select_clause(std::string_view body) {
  std::string_view a, b, c;
  const auto matches = [body](auto&& pattern) {
    Scanner scanner(body);
    return pattern(scanner) && scanner.at_end();
  };
  const auto blanks = [](Scanner& s) {
    s.optional_spaces();
    return true;
  };
  const std::string lower = query_text::to_lower(body);
  for (const std::string_view prefix : UNSUPPORTED_PREFIXES) {
    if (lower.starts_with(prefix)) {
      return error("`" + std::string(body) +
                   "` needs configuration files or feature data, which this resolver leaves out");
    }
  }

  for (const bool majors : {true, false}) {
    const auto last = [&](Scanner& s, std::string_view subject) {
      return s.literal("last") && s.spaces() && s.digits(a) && s.spaces() &&
             (subject.empty() || (s.literal(subject) && s.spaces())) &&
             (!majors || (s.literal("major") && s.spaces())) && s.versions_word();
    };
    if (matches([&](Scanner& s) { return last(s, ""); })) {
      return last_versions(leading_integer(a), majors);
    }
    if (matches([&](Scanner& s) { return last(s, "electron"); })) {
      return last_electron_versions(leading_integer(a), majors);
    }
    if (matches([&](Scanner& s) { return last(s, "node"); })) {
      return last_node_versions(leading_integer(a), majors);
    }
    if (matches([&](Scanner& s) {
          return s.literal("last") && s.spaces() && s.digits(a) && s.spaces() && s.word(b) &&
                 s.spaces() && (!majors || (s.literal("major") && s.spaces())) && s.versions_word();
        })) {
      return last_browser_versions(b, leading_integer(a), majors);
    }
  }
  if (matches([&](Scanner& s) {
        return s.literal("unreleased") && s.spaces() && s.literal("versions");
      })) {
    return concatenated(unreleased);
  }
  if (matches([&](Scanner& s) {
        return s.literal("unreleased") && s.spaces() && s.literal("electron") && s.spaces() &&
               s.versions_word();
      })) {
    return Names{};
  }
  if (matches([&](Scanner& s) {
        return s.literal("unreleased") && s.spaces() && s.word(a) && s.spaces() &&
               s.versions_word();
      })) {
    auto agent = checked_agent(a);
    if (!agent) return error(agent.error());
    return unreleased(**agent);
  }
  if (matches([&](Scanner& s) {
        return s.literal("last") && s.spaces() && s.decimal(a) && s.spaces() && s.literal("year") &&
               (s.literal("s") || true);
      })) {
    return released_since(now_seconds() - YEAR_SECONDS * leading_number(a));
  }
  if (matches([&](Scanner& s) {
        b = c = "";
        return s.literal("since ") && s.digits(a) &&
               (!s.literal("-") || (s.digits(b) && (!s.literal("-") || s.digits(c))));
      })) {
    return since(leading_integer(a), b.empty() ? 1 : leading_integer(b),
                 c.empty() ? 1 : leading_integer(c));
  }
  // Usage shares: "> 0.5%", "> 1% in US", "cover 90% in alt-eu".
  if (matches([&](Scanner& s) {
        return s.comparison(a) && blanks(s) && s.share(b) && s.literal("%");
      })) {
    return popularity(a, b, "");
  }
  if (matches([&](Scanner& s) {
        return s.comparison(a) && blanks(s) && s.share(b) && s.literal("%") && s.spaces() &&
               s.literal("in") && s.spaces() && !(c = s.rest()).empty();
      })) {
    if (is_region(c)) return popularity(a, b, c);
  }
  if (matches([&](Scanner& s) {
        return s.literal("cover") && s.spaces() && s.share(a) && s.literal("%");
      })) {
    return cover(a, "");
  }
  if (matches([&](Scanner& s) {
        return s.literal("cover") && s.spaces() && s.share(a) && s.literal("%") && s.spaces() &&
               s.literal("in") && s.spaces() && !(c = s.rest()).empty();
      })) {
    if (is_region(c)) return cover(a, c);
  }
  // Electron, Node.js and browser version ranges, rays and versions.
  const auto range = [&](Scanner& s) {
    return s.version(b) && blanks(s) && s.literal("-") && blanks(s) && s.version(c);
  };
  if (matches([&](Scanner& s) { return s.literal("electron") && s.spaces() && range(s); })) {
    return electron_range(b, c);
  }
  if (matches([&](Scanner& s) { return s.literal("node") && s.spaces() && range(s); })) {
    return node_range(b, c);
  }
  if (matches([&](Scanner& s) { return s.word(a) && s.spaces() && range(s); })) {
    return browser_range(a, b, c);
  }
  const auto ray = [&](Scanner& s) {
    return blanks(s) && s.comparison(b) && blanks(s) && s.version(c);
  };
  if (matches([&](Scanner& s) { return s.literal("electron") && ray(s); })) {
    return electron_ray(b, c);
  }
  if (matches([&](Scanner& s) { return s.literal("node") && ray(s); })) return node_ray(b, c);
  if (matches([&](Scanner& s) { return s.word(a) && ray(s); })) return browser_ray(a, b, c);
  if (matches([&](Scanner& s) {
        return (s.literal("firefox") || s.literal("ff") || s.literal("fx")) && s.spaces() &&
               s.literal("esr");
      })) {
    Names names;
    for (const std::string_view version : data::FIREFOX_ESR) {
      names.push_back(join("firefox", version));
    }
    return names;
  }
  if (mentions_opera_mini_all(body)) return Names{"op_mini all"};
  if (matches([&](Scanner& s) { return s.literal("electron") && s.spaces() && s.version(a); })) {
    auto chrome = electron_chrome(a);
    if (!chrome) return error(chrome.error());
    return Names{join("chrome", *chrome)};
  }
  if (matches([&](Scanner& s) {
        return s.literal("node") && s.spaces() && is_node_version(a = s.rest());
      })) {
    return node_version(a);
  }
  if (matches(
          [&](Scanner& s) { return s.literal("current") && s.spaces() && s.literal("node"); })) {
    auto version = current_node_version(NODE_TIMEOUT);
    if (!version) return error(version.error());
    return Names{join("node", *version)};
  }
  if (matches([&](Scanner& s) {
        return s.literal("maintained") && s.spaces() && s.literal("node") && s.spaces() &&
               s.literal("versions");
      })) {
    return maintained_node_versions();
  }
  // PhantomJS 1.9 and 2.1 ran the WebKit of Safari 5 and 6.
  if (matches([&](Scanner& s) {
        return s.literal("phantomjs") && s.spaces() && (a = s.rest()).size() == 3;
      }) &&
      a[1] != '\n' && a[1] != '\r') {
    if (a[0] == '1' && a[2] == '9') return Names{"safari 5"};
    if (a[0] == '2' && a[2] == '1') return Names{"safari 6"};
  }
  if (matches([&](Scanner& s) {
        return s.word(a) && s.spaces() &&
               (query_text::to_lower(b = s.rest()) == "tp" || is_all(b, is_version_char));
      })) {
    return browser_version(a, b);
  }
  if (matches([&](Scanner& s) { return s.literal("browserslist config"); }) ||
      matches([&](Scanner& s) { return s.literal("defaults"); })) {
    // Without configuration files, the configured browsers are the defaults.
    return resolve_names("> 0.5%, last 2 versions, Firefox ESR, not dead");
  }
  if (matches([&](Scanner& s) { return s.literal("dead"); })) {
    return resolve_names("Baidu >= 0, ie <= 11, ie_mob <= 11, bb <= 10, op_mob <= 12.1, samsung 4");
  }
  return std::nullopt;
}

// Applies the clauses left to right: "or" adds, "and" keeps what both name,
// and "not" takes away.
Selected resolve_names(std::string_view query) {
  const auto clauses = query_text::split_clauses(query);
  Names result;
  for (std::size_t index = 0; index < clauses.size(); ++index) {
    const query_text::Clause& clause = clauses[index];
    if (clause.is_not && index == 0) {
      return error("Write any browsers query (for instance, `defaults`) before `" + clause.text +
                   "`");
    }
    auto selected = select_clause(clause.body);
    if (!selected) return error("Unknown browser query `" + clause.text + "`");
    if (!*selected) return *selected;
    const Names& names = **selected;
    const std::unordered_set<std::string> chosen(names.begin(), names.end());
    if (clause.is_and || clause.is_not) {
      const bool keep_chosen = clause.is_and && !clause.is_not;
      std::erase_if(result,
                    [&](const std::string& name) { return chosen.contains(name) != keep_chosen; });
    } else {
      result.insert(result.end(), names.begin(), names.end());
    }
  }
  return result;
}

// The output order's comparison, a negative number when `a` goes first:
// browsers by name, then versions newest first, part by part. A part that is
// no number ("TP") makes its step undecided and the next part decides, so
// "TP" ties with "27" but not with "26.1": the comparison is no strict order.
double compare_targets(const BrowserTarget& a, const BrowserTarget& b) {
  if (a.browser != b.browser) return a.browser < b.browser ? -1 : 1;
  const auto left = version_parts(std::string_view(a.version).substr(0, a.version.find('-')));
  const auto right = version_parts(std::string_view(b.version).substr(0, b.version.find('-')));
  double order = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const double x = i < left.size() ? left[i] : 0;
    const double y = i < right.size() ? right[i] : 0;
    order = y - x;
    if (order != 0 && !std::isnan(order)) return order;
  }
  return order;
}

// Sorts as the reference engine's sort does, which an order that is not
// strict makes observable: runs of the minimum run length, each started from
// the ascending or (reversed) descending run already there and completed by
// binary insertion, then merged stably. A comparison that is not a number
// counts as neither before nor after.
void sort_targets(std::vector<BrowserTarget>& targets) {
  const std::size_t size = targets.size();
  if (size < 2) return;
  std::size_t minimum_run = size;
  std::size_t odd = 0;
  while (minimum_run >= 64) {
    odd |= minimum_run & 1;
    minimum_run >>= 1;
  }
  minimum_run += odd;
  const auto before = [](const BrowserTarget& a, const BrowserTarget& b) {
    return compare_targets(a, b) < 0;
  };
  std::vector<std::size_t> run_ends;
  for (std::size_t low = 0; low < size;) {
    std::size_t length = 1;
    if (low + 1 < size) {
      const bool descending = before(targets[low + 1], targets[low]);
      for (length = 2; low + length < size; ++length) {
        const double order = compare_targets(targets[low + length], targets[low + length - 1]);
        if (descending ? order >= 0 : order < 0) break;
      }
      if (descending) std::reverse(targets.begin() + low, targets.begin() + low + length);
    }
    const std::size_t end = low + std::max(length, std::min(minimum_run, size - low));
    for (std::size_t next = low + length; next < end; ++next) {
      std::size_t left = low;
      std::size_t right = next;
      while (left < right) {
        const std::size_t middle = left + (right - left) / 2;
        if (before(targets[next], targets[middle])) {
          right = middle;
        } else {
          left = middle + 1;
        }
      }
      std::rotate(targets.begin() + left, targets.begin() + next, targets.begin() + next + 1);
    }
    run_ends.push_back(end);
    low = end;
  }
  for (std::size_t run = 1; run < run_ends.size(); ++run) {
    std::inplace_merge(targets.begin(), targets.begin() + run_ends[run - 1],
                       targets.begin() + run_ends[run], before);
  }
}

}  // namespace

base::Result<std::vector<BrowserTarget>> resolve_browser_targets(std::string_view query) {
  auto names = resolve_names(query);
  if (!names) return tl::make_unexpected(names.error());
  // Duplicates go, the first of each staying; then browsers by name, newest
  // version first.
  std::vector<BrowserTarget> targets;
  std::unordered_set<std::string> seen;
  for (const std::string& name : *names) {
    if (!seen.insert(name).second) continue;
    const std::size_t space = name.find(' ');
    targets.push_back({.browser = name.substr(0, space), .version = name.substr(space + 1)});
  }
  sort_targets(targets);
  return targets;
}

}  // namespace browser_targets
