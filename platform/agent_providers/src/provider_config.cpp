/*
 * Builds, checks, loads and saves the provider configuration. Hosted profiles get a random id that
 * begins with the protocol id, and the protocol's public endpoint. The local vLLM profile gets a
 * fixed id and starts disabled. check_details tests the label, endpoint and model text, taking the
 * endpoint's scheme, host and port apart by hand; kept_details trims the values first and then
 * checks them. try_load treats only a missing file as an empty configuration. save needs a
 * ProviderConfigWriteLock, which is built on one process-wide mutex, and it merges into the file
 * text already stored. find, upsert and remove work on profiles by id.
 */
#include "agent_provider_config/provider_config.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <utility>

#include <uuid/uuid.h>

#include "orvo_json/unknown_members.h"
#include "orvo_log/log.h"
#include "orvo_runtime/atomic_file.h"
#include "orvo_runtime/text.h"
#include "settings_store/settings_path.h"

namespace agent_provider_config {
namespace {

// The file is readable and writable by its owner only; the round-trip test checks this mode.
constexpr mode_t kConfigFileMode = 0600;
constexpr std::string_view kNoConfigDir = "no config dir";

// uuid_unparse_lower writes 36 characters and a terminating NUL, hence 37 bytes. The id is the
// protocol id, a hyphen and the random UUID, so two calls for one protocol give different ids.
std::string fresh_id(ProviderProtocol protocol) {
  uuid_t raw;
  uuid_generate_random(raw);
  char text[37];
  uuid_unparse_lower(raw, text);
  return std::string(protocol_id(protocol)) + "-" + text;
}

// Every protocol other than Anthropic gets the OpenAI endpoint.
std::string_view public_endpoint(ProviderProtocol protocol) {
  return protocol == ProviderProtocol::Anthropic ? "https://api.anthropic.com" : "https://api.openai.com/v1";
}

// Only ASCII space, tab, CR and LF count as blank, and an empty string is blank.
bool is_blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

constexpr std::string_view kBadHost = "the endpoint's host must be a host name or an IP address";
constexpr std::string_view kBadPort = "the endpoint's port must be a number from 1 to 65535";
constexpr std::size_t kMaxHostNameBytes = 253;
constexpr std::size_t kMaxHostLabelBytes = 63;

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// inet_pton needs a NUL-terminated string, hence the copy. The 16 bytes fit an IPv6 address, the
// larger of the two families. Only a return of 1 means the text parsed.
bool is_address(int family, std::string_view text) {
  unsigned char address[16];
  return ::inet_pton(family, std::string(text).c_str(), address) == 1;
}

// 1 to 63 letters, digits and hyphens, with no hyphen at either end.
bool is_host_label(std::string_view label) {
  // For example, "my-host" passes, while "-x", a 64-byte label and an empty label (from "a..b" or
  // a leading dot) fail. Only ASCII letters count, so an underscore fails.
  if (label.empty() || label.size() > kMaxHostLabelBytes || label.front() == '-' || label.back() == '-') return false;
  return std::all_of(label.begin(), label.end(), [](char c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// Dot-separated labels, 253 bytes in all, with one final dot allowed. A name whose last label is a
// number is an IPv4 address, and must be a whole one ("10.0.0.1", not "10.0.0.300").
bool is_host_name_or_ipv4(std::string_view host) {
  // Only one final dot is dropped: "a.b.." keeps an empty last label and fails.
  if (host.ends_with('.')) host.remove_suffix(1);
  if (host.empty() || host.size() > kMaxHostNameBytes) return false;
  std::string_view label;
  // After the loop, `label` holds the last label, which the digit test below needs.
  for (std::size_t start = 0;;) {
    const auto dot = host.find('.', start);
    label = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (!is_host_label(label)) return false;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (std::all_of(label.begin(), label.end(), is_ascii_digit)) return is_address(AF_INET, host);
  return true;
}

// Why the authority of an http(s) address ("host", "host:port", "[IPv6]", "[IPv6]:port") names no
// place to connect to; none when it names one.
std::optional<std::string_view> authority_problem(std::string_view authority) {
  std::optional<std::string_view> port;
  // For "[::1]:8080", close is 4, the address tested is "::1" and the port is "8080". "[]" gives
  // an empty address, which inet_pton refuses.
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos || !is_address(AF_INET6, authority.substr(1, close - 1))) return kBadHost;
    const auto after = authority.substr(close + 1);
    // Text after ']' must be ":port", so "[::1]x" names no host.
    if (!after.empty() && !after.starts_with(':')) return kBadHost;
    if (!after.empty()) port = after.substr(1);
  } else {
    // The split is at the first colon, so an unbracketed IPv6 address such as "::1" leaves an
    // empty host and is refused. Without a colon, substr(0, npos) tests the whole authority.
    const auto colon = authority.find(':');
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
    if (!is_host_name_or_ipv4(authority.substr(0, colon))) return kBadHost;
  }
  if (!port) return std::nullopt;
  // "host:" gives an empty port and is refused. The 5-digit cap keeps stoi within int range. "0"
  // and "70000" fail the range test, while "00080" reads as 80 and passes.
  if (port->empty() || port->size() > 5 || !std::all_of(port->begin(), port->end(), is_ascii_digit)) return kBadPort;
  const int number = std::stoi(std::string(*port));
  if (number < 1 || number > 65535) return kBadPort;
  return std::nullopt;
}

}  // namespace

// The display name is copied from the id before the id is moved into `model.id`; the other order
// would copy a moved-from string.
ModelDescriptor ModelDescriptor::named(std::string id) {
  ModelDescriptor model;
  model.display_name = id;
  model.id = std::move(id);
  return model;
}

// Models and the selected model keep their defaults, empty and none, as the hosted-profile test
// expects.
ProviderProfile ProviderProfile::hosted(ProviderProtocol protocol) {
  ProviderProfile profile;
  profile.id = fresh_id(protocol);
  profile.label = std::string(display_name(protocol));
  profile.endpoint = std::string(public_endpoint(protocol));
  profile.protocol = protocol;
  profile.enabled = true;
  profile.kind = ProviderKind::Hosted;
  return profile;
}

// Every call gives the same fixed id and a disabled profile pointing at port 8000 on the loopback
// address.
std::optional<ProviderProfile> ProviderProfile::local_vllm() {
  ProviderProfile profile;
  profile.id = std::string(kLocalVllmProviderId);
  profile.label = "This device";
  profile.endpoint = "http://127.0.0.1:8000/v1";
  profile.protocol = ProviderProtocol::OpenAiCompatible;
  profile.enabled = false;
  profile.kind = ProviderKind::ThisDevice;
  return profile;
}

// Both the kind and the fixed id must match: a ThisDevice profile with another id is not the
// candidate.
bool ProviderProfile::is_local_vllm_candidate() const {
  return kind == ProviderKind::ThisDevice && id == kLocalVllmProviderId;
}

// A label of only white space falls back to the protocol's display name.
std::string ProviderProfile::display_label() const {
  if (!is_blank(label)) return label;
  return std::string(display_name(protocol));
}

// Checks run in a fixed order and the first refusal is returned, so a bad name hides a bad
// endpoint.
std::optional<std::string> check_details(std::string_view label, std::string_view endpoint,
                                         std::optional<std::string_view> model) {
  namespace text = orvo_runtime::text;
  // The refusal names what it found: a character the person may not know is there.
  const auto refusal = text::written_name_refusal;
  if (auto refused = refusal("the provider name", label)) return refused;
  // The limit counts characters, not bytes: the text is too long when its first
  // kMaxLabelCharacters characters do not cover all of its bytes.
  if (text::first_characters(label, kMaxLabelCharacters).size() != label.size()) {
    return "the provider name is longer than " + std::to_string(kMaxLabelCharacters) + " characters";
  }
  if (auto refused = refusal("the endpoint", endpoint)) return refused;
  if (text::first_characters(endpoint, kMaxEndpointCharacters).size() != endpoint.size()) {
    return "the endpoint is longer than " + std::to_string(kMaxEndpointCharacters) + " characters";
  }
  const auto trimmed = text::trim_unicode_whitespace(endpoint);
  const auto scheme_end = trimmed.find("://");
  std::string scheme(trimmed.substr(0, scheme_end == std::string_view::npos ? 0 : scheme_end));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto rest = scheme_end == std::string_view::npos ? std::string_view() : trimmed.substr(scheme_end + 3);
  if ((scheme != "http" && scheme != "https") || rest.empty() || rest.front() == '/') {
    return std::string("the endpoint must be an http:// or https:// address");
  }
  // The authority ends at the path, the query or the fragment.
  const auto authority = rest.substr(0, rest.find_first_of("/?#"));
  // "user:pass@host"
  if (authority.find('@') != std::string_view::npos) return std::string(kCredentialsInAddress);
  if (const auto problem = authority_problem(authority)) return std::string(*problem);
  // Without a model, the model checks are skipped.
  if (model) {
    if (auto refused = refusal("the model id", *model)) return refused;
    if (text::first_characters(*model, kMaxModelCharacters).size() != model->size()) {
      return "the model id is longer than " + std::to_string(kMaxModelCharacters) + " characters";
    }
  }
  return std::nullopt;
}

// The returned details hold the trimmed text. A model that is blank after trimming becomes none
// rather than a refusal.
std::expected<ProviderDetails, std::string> kept_details(std::string_view label, std::string_view endpoint,
                                                         std::optional<std::string_view> model) {
  namespace text = orvo_runtime::text;
  ProviderDetails details{std::string(text::trim_unicode_whitespace(label)),
                          std::string(text::trim_unicode_whitespace(endpoint)), std::nullopt};
  if (model && !text::trim_unicode_whitespace(*model).empty()) {
    details.model = std::string(text::trim_unicode_whitespace(*model));
  }
  if (auto refused = check_details(details.label, details.endpoint, details.model)) {
    return std::unexpected(std::move(*refused));
  }
  return details;
}

// The model id must match exactly.
bool ProviderProfile::has_model(std::string_view model_id) const {
  return std::any_of(models.begin(), models.end(), [&](const ModelDescriptor& m) { return m.id == model_id; });
}

namespace {

std::mutex& writer_mutex() {
  // Never destroyed: a worker may still hold it while the process exits.
  static auto* mutex = new std::mutex;
  return *mutex;
}

}  // namespace

// Blocks until no other write lock holds the process-wide mutex.
ProviderConfigWriteLock::ProviderConfigWriteLock() : lock_(writer_mutex()) {}

// Returns none at once, without waiting, when another write lock is held.
std::optional<ProviderConfigWriteLock> ProviderConfigWriteLock::try_take() {
  std::unique_lock lock(writer_mutex(), std::try_to_lock);
  if (!lock.owns_lock()) return std::nullopt;
  return ProviderConfigWriteLock(std::move(lock));
}

std::optional<std::filesystem::path> ProviderConfig::path() {
  return settings_store::config_path(kProviderConfigFileName);
}

// There are three outcomes. No configuration directory gives "no config dir". A missing file gives
// an empty configuration. A read or decode failure gives an error prefixed "could not read
// provider settings: ".
std::expected<ProviderConfig, std::string> ProviderConfig::try_load() {
  const auto file = path();
  if (!file) return std::unexpected(std::string(kNoConfigDir));
  auto bytes = atomic_file::read_existing(*file);
  if (!bytes) return std::unexpected("could not read provider settings: " + bytes.error());
  if (!bytes->has_value()) return ProviderConfig{};
  auto config = orvo_json::decode<ProviderConfig>(**bytes);
  if (!config) return std::unexpected("could not read provider settings: " + config.error().text());
  return std::move(*config);
}

// Any error is logged and ends as an empty configuration, which callers cannot tell apart from a
// missing file.
ProviderConfig ProviderConfig::load() {
  auto config = try_load();
  if (config) return std::move(*config);
  orvo_log::warn("provider settings unavailable", {{"error", config.error()}});
  return {};
}

// The lock is only required, not used. When the stored file is missing or unreadable, the
// configuration is encoded against empty text.
std::expected<void, std::string> ProviderConfig::save(const ProviderConfigWriteLock&) const {
  const auto file = path();
  if (!file) return std::unexpected(std::string(kNoConfigDir));
  // Keys a newer version may have written are kept. (A change loads the file strictly first, so
  // one that cannot be read has stopped it already.)
  auto stored = atomic_file::read_existing(*file);
  const std::string_view existing = stored && stored->has_value() ? std::string_view(**stored) : std::string_view();
  const std::string text = orvo_json::encode_keeping_unknown(*this, existing);
  return atomic_file::write_creating_parent_with_mode(*file, text, kConfigFileMode);
}

// Each error pairs a profile id with its message; the default-provider error has an empty id.
std::vector<std::pair<std::string, std::string>> ProviderConfig::validation_errors() const {
  std::vector<std::pair<std::string, std::string>> errors;
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    const ProviderProfile& profile = profiles[i];
    if (is_blank(profile.label)) errors.emplace_back(profile.id, "provider " + profile.id + " has no name");
    if (is_blank(profile.endpoint)) errors.emplace_back(profile.id, "provider " + profile.id + " has no endpoint");
    // Only later repeats are flagged: for ids [a, b, a], the first match for index 2 is index 0,
    // so only the profile at index 2 gets the message.
    const auto first = std::find_if(profiles.begin(), profiles.end(),
                                    [&](const ProviderProfile& other) { return other.id == profile.id; });
    if (static_cast<std::size_t>(first - profiles.begin()) != i) {
      errors.emplace_back(profile.id, "provider id " + profile.id + " is used more than once");
    }
  }
  if (default_provider && find(*default_provider) == nullptr) {
    errors.emplace_back("", "the default provider " + *default_provider + " is not configured");
  }
  return errors;
}

// Returns the first profile with the id. The pointer is invalidated by any change to `profiles`
// that reallocates or erases.
ProviderProfile* ProviderConfig::find(std::string_view id) {
  for (auto& profile : profiles) {
    if (profile.id == id) return &profile;
  }
  return nullptr;
}

// Reuses the non-const search and returns its result as const.
const ProviderProfile* ProviderConfig::find(std::string_view id) const {
  return const_cast<ProviderConfig*>(this)->find(id);
}

// An existing id is replaced in place, so the profile keeps its position; a new id is appended at
// the end.
void ProviderConfig::upsert(ProviderProfile profile) {
  if (ProviderProfile* stored = find(profile.id)) {
    *stored = std::move(profile);
    return;
  }
  profiles.push_back(std::move(profile));
}

// Every profile with the id is erased. The default is cleared only when something was removed and
// it named that id.
bool ProviderConfig::remove(std::string_view id) {
  const auto removed = std::erase_if(profiles, [&](const ProviderProfile& p) { return p.id == id; });
  if (removed > 0 && default_provider == id) default_provider.reset();
  return removed > 0;
}

}  // namespace agent_provider_config
