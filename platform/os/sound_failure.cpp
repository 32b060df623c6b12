/*
 * Wraps runner failures from the sound tools with an optional caller prefix. A tool that ran but
 * exited unsuccessfully becomes NotRunning, with kSoundService as its subject, when its standard
 * error names a failed connection; otherwise it keeps the kind given by exit_failure.
 */
#include "sound_failure.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "orvo_runtime/command_failure.h"

namespace media::audio {
namespace {

// The two are joined with no separator, so `what` must carry its own: "Volume: " plus "x" gives
// "Volume: x". An empty `what` returns the text as it is.
std::string prefixed(std::string_view what, std::string text) {
  if (what.empty()) return text;
  return std::string(what) + text;
}

// The tools' words when the server is not there: "Could not connect to PipeWire", "can't connect:
// Connection refused", "failed to connect".
bool says_no_server(std::string_view standard_error) {
  // The copy is lowercased, so "Could not connect" matches "could not connect". Casting through
  // unsigned char keeps tolower defined for bytes above 127.
  std::string lowered(standard_error);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const std::string_view phrase : {"could not connect", "can't connect", "cannot connect", "failed to connect"}) {
    if (lowered.find(phrase) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

orvo_runtime::Failure tool_not_run(std::string_view what, const bounded_command::Error& error) {
  auto failure = bounded_command::failure_of(error);
  failure.text = prefixed(what, std::move(failure.text));
  return failure;
}

orvo_runtime::Failure tool_failed(std::string_view what, std::string_view program, const bounded_command::Output& output) {
  auto failure = bounded_command::exit_failure(program, output);
  failure.text = prefixed(what, std::move(failure.text));
  if (says_no_server(output.standard_error)) {
    failure.kind = orvo_runtime::FailureKind::NotRunning;
    failure.subject = std::string(kSoundService);
  }
  return failure;
}

}  // namespace media::audio
