#pragma once
// The kind of a failure of the sound server's command-line tools (`wpctl`, `pw-dump`). The runner
// says when a tool is not installed or did not finish; a tool that ran and failed has no code that
// tells a server that is not running from any other refusal, so its own words decide here, and only
// here.
#include <string_view>

#include "orvo_runtime/bounded_command.h"
#include "orvo_runtime/failure.h"

namespace media::audio {

inline constexpr std::string_view kSoundService = "the sound service";

// A tool that could not be run: its runner error with the kind, the words prefixed with `what`.
orvo_runtime::Failure tool_not_run(std::string_view what, const bounded_command::Error& error);
// A tool that ran and ended unsuccessfully: NotRunning when it says it could not reach the server,
// else Other; the words are its standard error (else its exit), prefixed with `what` when given.
orvo_runtime::Failure tool_failed(std::string_view what, std::string_view program, const bounded_command::Output& output);

}  // namespace media::audio
