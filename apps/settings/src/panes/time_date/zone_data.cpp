/*
 * Works out the zone in effect, the zone list the pane offers and the map's entries from the
 * installed tz database. The zone comes from the time service, then /etc/timezone, then the
 * /etc/localtime link, then kFallbackZone. Zone-table text goes through a process-wide cache keyed
 * on the directory and both tables' file stamps, so pages made later share one read until a table
 * changes. parse_zone_table turns that text into entries by splitting lines into tab fields and
 * parsing ISO 6709 positions, keeping only zones the caller lists.
 */
#include "panes/time_date/zone_data.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <mutex>
#include <unordered_set>

#include "orvo_runtime/capped_read.h"
#include "orvo_runtime/system_paths.h"
#include "orvo_runtime/text.h"

namespace settings::panes::time_date {

namespace {

namespace text = orvo_runtime::text;

// "/etc/timezone" holds one name; a zone table is about 20 KiB.
constexpr std::size_t kMaxZoneFileBytes = 4 * 1024;
constexpr std::size_t kMaxTableBytes = 1024 * 1024;

// The file as UTF-8 text; none when unreadable or not valid UTF-8.
std::optional<std::string> read_utf8(const std::filesystem::path& path, std::size_t cap, std::string_view what) {
  // Comparing with the lossy decoding works as a validity check: any invalid sequence would be
  // replaced, making the two strings differ.
  auto bytes = orvo_runtime::read_foreign(path, cap, what);
  if (!bytes || text::decode_utf8_lossy(*bytes) != *bytes) return std::nullopt;
  return bytes;
}

std::optional<std::string> zone_from_timezone_file() {
  auto content = read_utf8(system_paths::etc() / "timezone", kMaxZoneFileBytes, "time zone name");
  if (!content) return std::nullopt;
  // A file holding only whitespace gives an empty name here; zone_from_system_files then moves on
  // to the link.
  return std::string(text::trim_unicode_whitespace(*content));
}

std::optional<std::string> zone_from_localtime_link() {
  const std::string link = (system_paths::etc() / "localtime").string();
  std::array<char, 4096> target{};
  // readlink writes no terminator, so only the returned length is used; a plain file or a missing
  // link gives -1 and no zone.
  const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
  if (length <= 0) return std::nullopt;
  const std::string decoded = text::decode_utf8_lossy(std::string_view(target.data(), static_cast<std::size_t>(length)));
  constexpr std::string_view kMarker = "zoneinfo/";
  const auto at = decoded.find(kMarker);
  if (at == std::string::npos) return std::nullopt;
  // Everything after the first "zoneinfo/" is the name, e.g. "../usr/share/zoneinfo/Europe/Paris"
  // gives "Europe/Paris".
  return decoded.substr(at + kMarker.size());
}

std::string replace_all(std::string value, std::string_view from, std::string_view to) {
  // The next search starts after the inserted text, so a `to` that contains `from` is not replaced
  // again.
  for (std::size_t at = value.find(from); at != std::string::npos; at = value.find(from, at + to.size())) {
    value.replace(at, from.size(), to);
  }
  return value;
}

std::optional<unsigned> two_digits(std::string_view text) {
  // Despite the name, any run of digits is read, which lets the three-digit longitude degrees pass
  // through here.
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

// One part of an ISO 6709 position: sign, `degree_digits` of degrees, minutes, optional seconds.
std::optional<std::int32_t> parse_angle(std::string_view part, std::size_t degree_digits, unsigned limit) {
  // A latitude "+4030" is 1 + 2 + 2 = 5 characters and "+403015" adds seconds for 7; a longitude
  // "-07400" is 6 or 8.
  const std::size_t short_form = 1 + degree_digits + 2;
  if (part.size() != short_form && part.size() != short_form + 2) return std::nullopt;
  if (part[0] != '+' && part[0] != '-') return std::nullopt;
  const auto degrees = two_digits(part.substr(1, degree_digits));
  const auto minutes = two_digits(part.substr(1 + degree_digits, 2));
  const auto seconds = part.size() > short_form ? two_digits(part.substr(short_form, 2)) : std::optional<unsigned>(0);
  if (!degrees || !minutes || !seconds) return std::nullopt;
  if (*degrees > limit || *minutes >= 60 || *seconds >= 60) return std::nullopt;
  double value = *degrees + *minutes / 60.0 + *seconds / 3600.0;
  // Degrees at the limit still pass the check above, so 90°30' is rejected only here.
  if (value > limit) return std::nullopt;
  if (part[0] == '-') value = -value;
  // "+4030" gives 40 + 30/60 = 40.5, stored as 40500000; seven digits of precision fit easily in
  // int32 for ±180°.
  return static_cast<std::int32_t>(std::llround(value * 1'000'000.0));
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  // A trailing separator yields an empty last field, and text without a separator yields one field
  // holding all of it.
  for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
    fields.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  fields.push_back(text.substr(start));
  return fields;
}

}  // namespace

std::optional<std::string> zone_from_system_files() {
  if (auto zone = zone_from_timezone_file(); zone && !zone->empty()) return zone;
  if (auto zone = zone_from_localtime_link(); zone && !zone->empty()) return zone;
  return std::nullopt;
}

std::string current_zone(const std::optional<std::string>& service_zone, const std::optional<std::string>& file_zone) {
  // An empty answer counts as no answer, so the result always names a zone.
  if (service_zone && !service_zone->empty()) return *service_zone;
  if (file_zone && !file_zone->empty()) return *file_zone;
  return std::string(kFallbackZone);
}

std::string current_zone(const std::optional<std::string>& service_zone) {
  if (service_zone && !service_zone->empty()) return *service_zone;
  // The system files are read only when the service gives no zone.
  return current_zone(std::nullopt, zone_from_system_files());
}

std::vector<std::string> zone_list(std::vector<std::string> service_zones, std::string_view current) {
  // A list that already holds the current zone comes back in the service's order, unsorted.
  if (std::find(service_zones.begin(), service_zones.end(), current) != service_zones.end()) return service_zones;
  service_zones.emplace_back(current);
  std::sort(service_zones.begin(), service_zones.end());
  return service_zones;
}

std::optional<Coordinates> parse_coordinates(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // The search starts at 1 so the latitude's own sign is skipped; the next sign starts the
  // longitude.
  const auto split_at = text.find_first_of("+-", 1);
  if (split_at == std::string_view::npos) return std::nullopt;
  const auto latitude = parse_angle(text.substr(0, split_at), 2, 90);
  const auto longitude = parse_angle(text.substr(split_at), 3, 180);
  if (!latitude || !longitude) return std::nullopt;
  return Coordinates{*latitude, *longitude};
}

std::vector<TimeZoneEntry> parse_zone_table(std::string_view table, const std::vector<std::string>& zones) {
  const std::unordered_set<std::string_view> listed(zones.begin(), zones.end());
  std::unordered_set<std::string> taken;
  std::vector<TimeZoneEntry> entries;
  for (const std::string_view line : split(table, '\n')) {
    const std::string_view trimmed = text::trim_unicode_whitespace(line);
    // Comments are recognised only when '#' is the first character, as the tz tables write them.
    if (trimmed.empty() || line.starts_with('#')) continue;
    const auto fields = split(line, '\t');
    if (fields.size() < 3) continue;
    // The name is the third field; a carriage return of a CRLF line belongs to no name.
    std::string_view name = fields[2];
    // Only when the name is the last field does it carry the CRLF line's '\r'.
    if (fields.size() == 3 && name.ends_with('\r')) name.remove_suffix(1);
    // Zones the caller did not list are left out, and a name seen again keeps its first line.
    if (!listed.contains(name) || taken.contains(std::string(name))) continue;
    const auto position = parse_coordinates(fields[1]);
    if (!position) continue;
    const auto slash = name.find('/');
    // Names without a region such as "UTC" cannot be split into region and place, so they stay off
    // the map.
    if (slash == std::string_view::npos) continue;
    taken.emplace(name);
    entries.push_back(TimeZoneEntry{
        .name = std::string(name),
        .region = replace_all(std::string(name.substr(0, slash)), "_", " "),
        .place = replace_all(replace_all(std::string(name.substr(slash + 1)), "_", " "), "/", " · "),
        .latitude_e6 = position->latitude_e6,
        .longitude_e6 = position->longitude_e6,
    });
  }
  // Orders west to east, then north to south, then by name, so equal positions still sort the same
  // every time.
  std::sort(entries.begin(), entries.end(), [](const TimeZoneEntry& a, const TimeZoneEntry& b) {
    if (a.longitude_e6 != b.longitude_e6) return a.longitude_e6 < b.longitude_e6;
    if (a.latitude_e6 != b.latitude_e6) return a.latitude_e6 > b.latitude_e6;
    return a.name < b.name;
  });
  return entries;
}

std::shared_ptr<const std::optional<std::string>> shared_zone_table_text() {
  // Read once and shared by every page made, until the table changes. Kept for the life of the
  // process (never destroyed): the page's worker may still read while it exits.
  struct Cache {
    std::mutex mutex;
    std::filesystem::path read_from;
    std::vector<std::optional<orvo_runtime::FileStamp>> read_at;
    std::shared_ptr<const std::optional<std::string>> table;
  };
  // Allocated and never freed, so the cache outlives static destruction while a worker may still
  // be reading.
  static Cache& cache = *new Cache;
  auto& [mutex, read_from, read_at, table] = cache;
  const auto directory = system_paths::usr_share() / "zoneinfo";
  constexpr std::array<const char*, 2> kTables{"zone1970.tab", "zone.tab"};
  std::vector<std::optional<orvo_runtime::FileStamp>> stamps;
  // Stamps are taken before locking, so callers that find the cache current wait only for the
  // comparison.
  for (const char* file : kTables) stamps.push_back(orvo_runtime::file_stamp(directory / file));
  std::lock_guard lock(mutex);
  // Both a different directory and any change in either table's stamp, including its appearance or
  // removal, force a new read.
  if (table && directory == read_from && stamps == read_at) return table;
  std::optional<std::string> text;
  for (const char* file : kTables) {
    // zone1970.tab is preferred; zone.tab is read only when the first cannot be read as UTF-8.
    if ((text = read_utf8(directory / file, kMaxTableBytes, "time zone table"))) break;
  }
  // A failed read is cached too, so nothing is tried again until a stamp changes.
  table = std::make_shared<const std::optional<std::string>>(std::move(text));
  read_from = directory;
  read_at = std::move(stamps);
  return table;
}

std::optional<std::string> read_zone_table_text() { return *shared_zone_table_text(); }

std::vector<TimeZoneEntry> read_zone_table(const std::vector<std::string>& zones) {
  const auto table = read_zone_table_text();
  return table ? parse_zone_table(*table, zones) : std::vector<TimeZoneEntry>{};
}

}  // namespace settings::panes::time_date
