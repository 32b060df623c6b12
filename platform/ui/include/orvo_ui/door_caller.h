#pragma once
// Whom a client that opens a connection for each request (a command-line tool run by a script)
// sends its requests for, so that the door takes one script's runs for one caller.
#include <sys/types.h>

#include <string>

namespace orvo_ui::door {

// Names for the door's `caller` and `continues` fields ("process:PID:START", START the process's
// start time in clock ticks since boot, so that a process id used again later names someone else).
struct CallingProgram {
  // The program that ran the client: its parent, past the wrappers that only ran it (a process
  // whose command line ends with the whole command line of the one it ran, as `timeout 5 tool`,
  // `time tool`, and a shell whose command text is that command alone, as `sh -c "tool …"`, which
  // Debian's sh runs as its child), which start afresh for every run and are no caller of their own.
  std::string caller;
  // The topmost of those processes (the client itself when nothing wraps it). A shell runs its
  // last command in its own place, so that run's parent is the shell's parent: when the door has
  // heard from this name, the shell's earlier runs came from it, and this run goes on for them.
  std::string continues;
};

// For the process `self` (this process unless a test says otherwise), read from the process
// table (system_paths::proc()). Without a readable table: the parent process id alone, and no
// `continues`.
CallingProgram calling_program(pid_t self);
CallingProgram calling_program();

}  // namespace orvo_ui::door
