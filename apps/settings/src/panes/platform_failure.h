#pragma once
// The one wording of platform failures on a page. The platform answers a failure as a lower-case
// reason of its own ("the network service is not running", "the system bus is not available (No
// such file or directory)", "program \"wpctl\" was not found", a service's or a program's own
// words). A page shows none of that raw text: the reason becomes one of a few kinds, said in plain
// words, and the raw text goes to the log. Errno texts, D-Bus names and a program's multi-line
// output never reach a page.
#include <string>
#include <string_view>

namespace settings::panes {

enum class FailureKind {
  NoBus,                // the message bus itself is not there
  ServiceNotRunning,    // the bus answers but the service is not on it
  ProgramNotInstalled,  // a base-system program the call needs is not installed
  PermissionRefused,    // the service or the system refused the request
  TimedOut,             // the service or program did not answer within its time limit
  Other,
};

// The kind of a platform failure, read from the platform's reason text.
FailureKind classify_failure(std::string_view error);

// The reason in plain, lower-case words without a final period, fit to follow "…: ".
std::string plain_failure(std::string_view error);

// "{what}: {plain reason}" — `what` names what could not be done ("Could not change Wi-Fi power");
// without it, the reason alone with a capital. The raw error is logged with `what`.
std::string failure_sentence(std::string_view what, std::string_view error);

// Whether a text holds what a page must not show: a line break, an errno text ("No such file or
// directory"), a D-Bus name, or the words of a service manager that is not there ("PID 1").
bool holds_raw_platform_text(std::string_view text);

}  // namespace settings::panes
