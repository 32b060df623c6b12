#pragma once
// Captured outputs of the system's tools that the readers are tested on (the fixtures folder).
#include <string>

#include "orvo_testing/temp_dir.h"

namespace os_actions_testing {

// The text of one captured output.
inline std::string fixture(const char* name) {
  return orvo_testing::read_file(std::string(ORVO_OS_FIXTURES) + "/" + name);
}

}  // namespace os_actions_testing
