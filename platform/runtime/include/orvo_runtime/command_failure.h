#pragma once
// The kind of a command's failure, from where the command runner met it: a program that is not
// there is not installed, the time limit is a time-out, and a command that ran but ended
// unsuccessfully failed in its own words.
#include <string_view>

#include "orvo_runtime/bounded_command.h"
#include "orvo_runtime/failure.h"

namespace bounded_command {

// NotFound is not installed, TimedOut a time-out (both about "the program NAME"); anything else
// is another failure.
orvo_runtime::Failure failure_of(const Error& error);

// The failure of a command that ran and ended unsuccessfully: its cleaned standard error, else the
// exit code or the signal that ended it. Its kind is Other: the program itself refused or failed.
orvo_runtime::Failure exit_failure(std::string_view program, const Output& output);

}  // namespace bounded_command
