#pragma once
// The one wording of platform failures on a page. The platform answers a failure as a lower-case
// reason of its own ("the network service is not running", "the system bus is not available (No
// such file or directory)", "program \"wpctl\" was not found", a service's or a program's own
// words). A page shows none of that raw text: the reason becomes one of a few kinds, said in plain
// words, and the raw text goes to the log. Errno texts, D-Bus names and a program's multi-line
// output never reach a page.
#include <concepts>
#include <string>
#include <string_view>

#include "orvo_runtime/failure.h"

namespace settings::panes {

using orvo_runtime::Failure;
using orvo_runtime::FailureKind;

// An error that is still only text (a layer that does not yet say its failures' kind).
template <typename T>
concept FailureText = std::convertible_to<const T&, std::string_view> && !std::same_as<T, Failure>;

// The reason of a failure in plain, lower-case words without a final period, fit to follow "…: ":
// said from its kind ("the Bluetooth service is not running", "the program wpctl is not
// installed", "permission was refused"); for another failure, its text when that is plain enough.
std::string plain_failure(const Failure& failure);

// "{what}: {plain reason}" — `what` names what could not be done ("Could not change Wi-Fi power");
// without it, the reason alone with a capital. The raw text is logged with `what`.
std::string failure_sentence(std::string_view what, const Failure& failure);

// For layers that still answer a failure as text only (no kind where it happened): the failure
// with its kind read from the platform's words. The one place that reads an error's words.
Failure failure_from_text(std::string_view error);
template <FailureText Text>
std::string plain_failure(const Text& error) {
  return plain_failure(failure_from_text(error));
}
template <FailureText Text>
std::string failure_sentence(std::string_view what, const Text& error) {
  return failure_sentence(what, failure_from_text(error));
}

// Whether a text holds what a page must not show: a line break, an errno text ("No such file or
// directory"), a D-Bus name, or the words of a service manager that is not there ("PID 1").
bool holds_raw_platform_text(std::string_view text);

}  // namespace settings::panes
