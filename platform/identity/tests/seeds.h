#pragma once
// Identity seeds for tests: every byte the same, so that each test names its keys by one number.
#include <array>
#include <cstdint>

#include "orvo_identity/keys.h"

namespace orvo_identity_testing {

inline orvo_user_identity::Seed seed_of(std::uint8_t fill) {
  std::array<std::uint8_t, 32> bytes;
  bytes.fill(fill);
  return orvo_user_identity::Seed(bytes);
}

}  // namespace orvo_identity_testing
