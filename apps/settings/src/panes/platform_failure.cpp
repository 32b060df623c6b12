/*
 * Turns error text from system calls and services into a Failure, then into a short sentence a
 * person can read. failure_from_text classifies the trimmed text by lower-case substrings in a
 * fixed order, where the first match wins, and may pick out a subject such as a program name.
 * plain_failure words each kind. For unclassified text it keeps the text only when it is short and
 * single-line, and still holds no raw platform detail once repeated errno phrases are cut.
 * failure_sentence logs the raw failure and joins the reason to what was being attempted.
 */
#include "panes/platform_failure.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "orvo_log/log.h"

namespace settings::panes {
namespace {

// Unclassified reasons longer than this many characters are replaced by kUnexplained.
constexpr std::size_t kLongestKeptReason = 200;
constexpr std::string_view kUnexplained = "the system reported an error; the details are in the log";

// The system's texts that say something a person can act on, in plain words.
struct KnownPhrase {
  std::string_view phrase;  // lower case
  std::string_view plain;
};
// Checked in array order against the lowered text; the first contained phrase wins.
constexpr KnownPhrase kKnownPhrases[] = {
    {"host is down", "the other device did not answer"},
    {"no route to host", "the other device could not be reached"},
    {"network is unreachable", "the network could not be reached"},
    {"connection refused", "the other side refused the connection"},
    {"connection reset by peer", "the other side closed the connection"},
    {"device or resource busy", "the device is busy"},
    {"no space left on device", "the disk is full"},
    {"read-only file system", "the disk is read-only"},
};

std::string lower(std::string_view text) {
  std::string out(text);
  // Each byte goes through unsigned char because std::tolower needs a value representable as
  // unsigned char.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool contains_any(const std::string& lowered, std::initializer_list<std::string_view> needles) {
  return std::any_of(needles.begin(), needles.end(),
                     [&lowered](std::string_view needle) { return lowered.find(needle) != std::string::npos; });
}

// The system's errno descriptions ("No such file or directory"), lower case, longest first so that
// a phrase is found before a shorter one inside it.
const std::vector<std::string>& errno_phrases() {
  // Built once, on first use. Error numbers 1 through 255 are asked for their descriptions, and
  // empty or null ones are skipped.
  static const std::vector<std::string> phrases = [] {
    std::vector<std::string> found;
    for (int error = 1; error < 256; ++error) {
      const char* description = strerrordesc_np(error);
      if (description == nullptr || *description == '\0') continue;
      found.push_back(lower(description));
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
  }();
  return phrases;
}

// Returns the position of the first listed phrase found, which is the longest that matches, and
// optionally that phrase.
std::size_t find_errno_phrase(const std::string& lowered, std::string* phrase) {
  for (const auto& candidate : errno_phrases()) {
    const auto at = lowered.find(candidate);
    if (at == std::string::npos) continue;
    if (phrase) *phrase = candidate;
    return at;
  }
  return std::string::npos;
}

bool holds_bus_name(std::string_view text) {
  // Matches a dotted name beginning org., net. or fi. with at least three parts, not preceded by a
  // name character.
  static const std::regex name(R"((^|[^A-Za-z0-9_.])(org|net|fi)\.[A-Za-z0-9_]+\.[A-Za-z0-9_]+)");
  return std::regex_search(text.begin(), text.end(), name);
}

// Strips leading whitespace, and trailing whitespace and periods. "  Disk full.\n" becomes "Disk
// full". Text made only of these characters becomes empty.
std::string trimmed(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  const auto end = text.find_last_not_of(" \t\r\n.");
  return std::string(text.substr(begin, end == std::string_view::npos || end < begin ? 0 : end - begin + 1));
}

// The name inside `program "NAME"` of the command runner's reasons.
std::optional<std::string> quoted_program(std::string_view text) {
  // Group 2 is the last path component inside the quotes: `program "/usr/bin/tool" was not found`
  // gives "tool".
  static const std::regex quoted(R"re("([^"\s/]*/)*([^"\s/]+)")re");
  std::match_results<std::string_view::const_iterator> match;
  if (!std::regex_search(text.begin(), text.end(), match, quoted)) return std::nullopt;
  return match[2].str();
}

// The text with errno phrases cut out where they only repeat the reason ("… (no such file or
// directory)", "…: permission denied"); none when one stays inside the sentence.
std::optional<std::string> without_errno_phrases(std::string text) {
  // Each pass removes one phrase, either " (phrase)" followed by ')' anywhere, or ": phrase" at
  // the very end. "Could not open (no such file or directory)" becomes "Could not open". Any other
  // placement returns none, and so does still finding phrases after eight passes.
  for (int guard = 0; guard < 8; ++guard) {
    std::string phrase;
    const auto at = find_errno_phrase(lower(text), &phrase);
    if (at == std::string::npos) return text;
    const auto end = at + phrase.size();
    if (at >= 2 && text.compare(at - 2, 2, " (") == 0 && end < text.size() && text[end] == ')') {
      text.erase(at - 2, phrase.size() + 3);
    } else if (at >= 2 && text.compare(at - 2, 2, ": ") == 0 && end == text.size()) {
      text.erase(at - 2, phrase.size() + 2);
    } else {
      return std::nullopt;
    }
    text = trimmed(text);
  }
  return std::nullopt;
}

}  // namespace

Failure failure_from_text(std::string_view error) {
  const std::string raw = trimmed(error);
  const std::string text = lower(raw);
  // The bus checks come before the not-running list, which also contains "failed to connect to",
  // so bus failures are classified first.
  if (contains_any(text, {"bus is not available", "failed to connect to bus", "not been booted with systemd",
                          "dbus.error.noserver", "failed to open bus"})) {
    return {FailureKind::NoBus, raw,
            text.find("session bus") != std::string::npos ? "the session message bus" : "the system message bus"};
  }
  if (text.find("program \"") != std::string::npos && text.find("\" was not found") != std::string::npos) {
    const auto program = quoted_program(raw);
    return {FailureKind::NotInstalled, raw, program ? "the program " + *program : std::string()};
  }
  if (contains_any(text, {" is not running", "serviceunknown", "namehasnoowner", "not provided by any .service",
                          "unit dbus-org", "is not activatable", "could not connect to", "failed to connect to"})) {
    // The platform's own words ("the network service is not running"), also inside a longer text.
    static const std::regex service(R"((^|[^A-Za-z])(the [A-Za-z0-9 '\-]{1,60}) is not running([^A-Za-z]|$))");
    std::smatch match;
    std::string subject;
    // The subject is kept only when it contains no raw platform text such as a bus name; an empty
    // subject later reads "the service".
    if (std::regex_search(raw, match, service) && !holds_raw_platform_text(match[2].str())) subject = match[2].str();
    return {FailureKind::NotRunning, raw, std::move(subject)};
  }
  if (contains_any(text, {"not authorized", "notauthorized", "accessdenied", "access denied", "permission denied",
                          "not permitted", "interactiveauthorizationrequired", "authentication is required",
                          "authorization failed", "not privileged"})) {
    return {FailureKind::Refused, raw, {}};
  }
  if (contains_any(text, {"did not answer in time", "did not finish within", "timed out", "noreply",
                          "dbus.error.timeout"})) {
    std::string subject;
    // Only "did not finish within" texts name a program; other timeouts keep no subject.
    if (text.find("did not finish within") != std::string::npos) {
      if (const auto program = quoted_program(raw)) subject = "the program " + *program;
    }
    return {FailureKind::TimedOut, raw, std::move(subject)};
  }
  return {FailureKind::Other, raw, {}};
}

// Example: NotRunning with subject "the network service" gives "the network service is not
// running"; without a subject it gives "the service is not running".
std::string plain_failure(const Failure& failure) {
  const auto subject_or = [&failure](std::string_view fallback) {
    return failure.subject.empty() ? std::string(fallback) : failure.subject;
  };
  switch (failure.kind) {
    case FailureKind::NoBus: return subject_or("the system message bus") + " is not running";
    case FailureKind::NotRunning: return subject_or("the service") + " is not running";
    case FailureKind::NotInstalled:
      return failure.subject.empty() ? "a program it needs is not installed" : failure.subject + " is not installed";
    case FailureKind::Refused: return "permission was refused";
    case FailureKind::TimedOut:
      return failure.subject.empty() ? "the service did not answer in time" : failure.subject + " did not finish in time";
    case FailureKind::Stopped: return subject_or("the service") + " stopped before it answered";
    case FailureKind::Other: break;
  }
  // For Other, the checks run in order: unusable text, then known phrases, then errno cutting,
  // then the raw-text test. "connect: Connection refused" matches a known phrase and gives "the
  // other side refused the connection".
  const std::string text = trimmed(failure.text);
  if (text.empty() || text.find_first_of("\r\n") != std::string::npos || text.size() > kLongestKeptReason) {
    return std::string(kUnexplained);
  }
  const std::string lowered = lower(text);
  for (const auto& known : kKnownPhrases) {
    if (lowered.find(known.phrase) != std::string::npos) return std::string(known.plain);
  }
  auto kept = without_errno_phrases(text);
  if (!kept || kept->empty() || holds_raw_platform_text(*kept)) return std::string(kUnexplained);
  return *kept;
}

// Logs on every call with the raw text. Without `what`, the reason's first letter is capitalised.
// Otherwise the result reads like "Could not restart: the service is not running".
std::string failure_sentence(std::string_view what, const Failure& failure) {
  orvo_log::warn("platform failure", {{"what", std::string(what)},
                                      {"kind", std::string(orvo_runtime::to_string(failure.kind))},
                                      {"error", failure.text}});
  std::string reason = plain_failure(failure);
  if (what.empty()) {
    if (!reason.empty()) reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
    return reason;
  }
  return std::string(what) + ": " + reason;
}

// True for line breaks, the listed init-system phrases, a bus name, or any errno phrase anywhere.
// Within plain_failure this runs after errno cutting, so any errno phrase still left causes the
// text to be rejected.
bool holds_raw_platform_text(std::string_view text) {
  if (text.find_first_of("\r\n") != std::string_view::npos) return true;
  const std::string lowered = lower(text);
  if (contains_any(lowered, {"pid 1", "can't operate", "booted with systemd"})) return true;
  if (holds_bus_name(text)) return true;
  return find_errno_phrase(lowered, nullptr) != std::string::npos;
}

}  // namespace settings::panes
