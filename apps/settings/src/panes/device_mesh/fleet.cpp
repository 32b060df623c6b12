/*
 * Loads the signed device fleet of the active user identity and turns it into rows for display.
 * check_fleet_identity chains the steps: it finds the identity directory and active identity from
 * the environment, reads the fleet file under a size cap and decodes it, requires schema version 1
 * and a matching identity id, and verifies every certificate and revocation. It then rejects any
 * entry whose user public key is not the identity's, and marks which row is this device by reading
 * the local device key. Each step returns the first error it meets, so one bad entry fails the
 * whole load.
 */
#include "panes/device_mesh/fleet.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "orvo_identity/persist.h"
#include "orvo_json/json.h"
#include "orvo_runtime/capped_read.h"
#include "services/mesh_files.h"
#include "settings_store/json_document.h"

namespace settings::panes::device_mesh {

namespace {

// A fleet of a few hundred devices is well under this; the file is read on the interface thread.
constexpr std::size_t kFleetCap = 16 * 1'048'576;
// Number of leading public-key bytes shown as the fingerprint of each row.
constexpr std::size_t kFingerprintBytes = 6;

}  // namespace

// The brace initializer fills IdentityFilePaths in its member order, so these four paths must stay
// in the order the struct declares its members.
IdentityFilePaths identity_file_paths(const std::filesystem::path& identity_root) {
  return {identity_root / "user-identity" / "pubkey.bin", identity_root / "user-identity" / "privkey.bin",
          identity_root / "device-private" / "keypair.bin", identity_root / "device" / "cert.bin"};
}

std::string encode_fleet(const StoredFleet& fleet) {
  return settings_store::json_document::pretty(orvo_json::encode_value(fleet));
}

// For identity id "abc" this gives <identity_dir>/fleets/abc.json; the id is used as the file name
// just as given.
std::filesystem::path fleet_path(const std::filesystem::path& identity_dir, std::string_view identity_id) {
  return identity_dir / "fleets" / (std::string(identity_id) + ".json");
}

std::expected<StoredFleet, IoError> load_verified_fleet(const std::filesystem::path& identity_dir,
                                                        std::string_view identity_id) {
  // A file over kFleetCap or one that cannot be read ends the load with the reader's own error,
  // unchanged.
  auto text = orvo_runtime::read_capped(fleet_path(identity_dir, identity_id), kFleetCap);
  if (!text) return std::unexpected(text.error());
  auto fleet = orvo_json::decode<StoredFleet>(*text);
  if (!fleet) return std::unexpected(IoError::invalid_data(fleet.error().text()));
  // Comparing the id stored inside the file with the one asked for keeps a fleet file placed under
  // another identity's name from being taken as this one's.
  if (fleet->schema_version != 1 || fleet->identity_id != identity_id) {
    return std::unexpected(IoError::invalid_data("device fleet identity/schema mismatch"));
  }
  // A single certificate that fails verification rejects the whole fleet, carrying the verifier's
  // message.
  for (const auto& cert : fleet->certificates) {
    if (auto ok = orvo_user_identity::cert::verify_device_cert(cert); !ok) {
      return std::unexpected(IoError::invalid_data(ok.error()));
    }
  }
  for (const auto& entry : fleet->revocations) {
    if (auto ok = orvo_user_identity::revocation::verify_revocation_entry(entry); !ok) {
      return std::unexpected(IoError::invalid_data(ok.error()));
    }
  }
  return std::move(*fleet);
}

// The directory found first is the one the identity is resolved in, and both are returned
// together.
std::expected<ActiveIdentity, IoError> active_identity() {
  auto dir = runtime_identity::unix::identity_dir_from_env();
  if (!dir) return std::unexpected(dir.error());
  auto identity = runtime_identity::unix::resolve_active_identity(*dir);
  if (!identity) return std::unexpected(identity.error());
  return ActiveIdentity{std::move(*dir), std::move(*identity)};
}

std::expected<PublicKey, IoError> device_public_key() {
  // The device key is read under the identity root from services, not under the active identity's
  // directory.
  const auto path = identity_file_paths(services::identity_root()).device_key_pair;
  auto key = orvo_user_identity::persist::read_device_key(path);
  if (!key) return std::unexpected(IoError::other(key.error().text));
  return key->public_key();
}

// Gives one row per certificate, in certificate order. A row is revoked when any revocation names
// the same device public key. Revocations that match no certificate add no row. The fingerprint is
// the first kFingerprintBytes of the key in upper-case hex, joined by spaces, so each key must
// hold at least that many bytes.
std::vector<FleetDeviceRow> fleet_device_rows(const std::vector<DeviceCert>& certificates, const PublicKey& this_device,
                                              const std::vector<RevocationEntry>& revocations) {
  std::vector<FleetDeviceRow> rows;
  rows.reserve(certificates.size());
  for (const auto& cert : certificates) {
    const auto& key = cert.device_public_key;
    const bool revoked = std::any_of(revocations.begin(), revocations.end(),
                                     [&](const RevocationEntry& e) { return e.revoked_device_public_key == key; });
    rows.push_back({cert.device_label,
                    orvo_user_identity::hex_upper(std::span(key.bytes).first(kFingerprintBytes), " "), key,
                    key == this_device, revoked, cert.capabilities.can_act_as_host});
  }
  return rows;
}

std::expected<std::vector<FleetDeviceRow>, IoError> check_fleet_identity() {
  auto active = active_identity();
  if (!active) return std::unexpected(active.error());
  auto fleet = load_verified_fleet(active->identity_dir, active->identity.id);
  if (!fleet) return std::unexpected(fleet.error());
  const auto& owner = active->identity.user_public_key;
  // Each entry verified on its own above, yet a certificate or revocation made for another user
  // public key still marks the fleet as foreign and fails it.
  const bool foreign =
      std::any_of(fleet->certificates.begin(), fleet->certificates.end(),
                  [&](const DeviceCert& c) { return c.user_public_key != owner; }) ||
      std::any_of(fleet->revocations.begin(), fleet->revocations.end(),
                  [&](const RevocationEntry& e) { return e.user_public_key != owner; });
  if (foreign) return std::unexpected(IoError::invalid_data("device fleet contains another identity"));
  // The device key is read last, so a fleet error is reported before any device key error.
  auto device_key = device_public_key();
  if (!device_key) return std::unexpected(device_key.error());
  return fleet_device_rows(fleet->certificates, *device_key, fleet->revocations);
}

}  // namespace settings::panes::device_mesh
