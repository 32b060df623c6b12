// The fleet check that the Devices & Sync pane runs on the interface thread when it is built: read,
// decode and verify a fleet of 100 certificates and 100 revocations, then list its rows. Target:
// under 25 ms.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "orvo_identity/local_identity.h"
#include "orvo_identity/persist.h"
#include "panes/device_mesh/fleet.h"

namespace {

using namespace orvo_user_identity;
using namespace settings::panes::device_mesh;

// Builds a 32-byte seed with every byte equal to fill; seed 1 signs as the user and seed 2 is
// written as this device's key, so the two never coincide.
Seed seed_of(std::uint8_t fill) {
  std::array<std::uint8_t, 32> bytes;
  bytes.fill(fill);
  return Seed(bytes);
}

// Gives each index its own public key without deriving one from a seed: every byte is the index's
// low byte and byte 31 its next byte, e.g. index 1003 (0x03EB) fills 0xEB and sets byte 31 to
// 0x03, so indexes 0–99 and 1000–1099 never collide.
PublicKey device_key(int index) {
  PublicKey key;
  key.bytes.fill(static_cast<std::uint8_t>(index));
  key.bytes[31] = static_cast<std::uint8_t>(index >> 8);
  return key;
}

class FleetOnDisk {
 public:
  FleetOnDisk() {
    char pattern[] = "/tmp/orvo-fleet-bench-XXXXXX";
    root_ = ::mkdtemp(pattern);
    ::setenv("ORVO_IDENTITY_ROOT", (root_ / "device-root").c_str(), 1);
    ::setenv("ORVO_USER_IDENTITY_DIR", (root_ / "identities").c_str(), 1);
    const Seed user = seed_of(1);
    (void)runtime_identity::unix::store_identity(root_ / "identities", "alice", user, true);
    (void)persist::write_device_key(identity_file_paths(root_ / "device-root").device_key_pair, seed_of(2));
    StoredFleet fleet;
    fleet.identity_id = "alice";
    // Each certificate and revocation is signed by the user seed over its own digest so
    // verification passes, and each revocation names a key (1000+i) that no certificate carries,
    // which is why the check below expects exactly 100 rows.
    for (int i = 0; i < 100; ++i) {
      DeviceCert cert;
      cert.user_public_key = ed25519::public_key(user);
      cert.device_public_key = device_key(i);
      cert.device_label = "Device " + std::to_string(i);
      // Issue times differ by one nanosecond per device, and each revocation is stamped one
      // nanosecond after its certificate.
      cert.issued_at_ns = 1'700'000'000'000'000'000ULL + static_cast<std::uint64_t>(i);
      cert.signature = ed25519::sign(user, cert::device_cert_signing_digest(cert));
      fleet.certificates.push_back(cert);
      RevocationEntry entry{cert.user_public_key, device_key(1000 + i), cert.issued_at_ns + 1, RevocationReason::Retired, {}};
      entry.signature = ed25519::sign(user, revocation::revocation_signing_digest(entry));
      fleet.revocations.push_back(entry);
    }
    std::filesystem::create_directories(root_ / "identities/fleets");
    std::ofstream(root_ / "identities/fleets/alice.json") << encode_fleet(fleet);
  }
  ~FleetOnDisk() { std::filesystem::remove_all(root_); }

 private:
  std::filesystem::path root_;
};

// Every iteration repeats the whole read, decode and verify; a missing result or any count other
// than 100 ends the run with an error rather than timing a failing path.
void BM_CheckFleetIdentity(benchmark::State& state) {
  const FleetOnDisk fleet;
  for (auto _ : state) {
    auto rows = check_fleet_identity();
    if (!rows || rows->size() != 100) {
      state.SkipWithError("fleet check failed");
      break;
    }
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_CheckFleetIdentity)->Unit(benchmark::kMillisecond);

}  // namespace
